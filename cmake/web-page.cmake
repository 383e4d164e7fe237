# The page a browser opens: build/web/site/ holds our index.html, drift.js, drift.wasm and
# drift.data (the assets, preloaded at /assets where the page's main looks for them, with the
# demo replay among them). Any static file server can host the folder. The headless drift.js for
# node is a target of its own and stays as it was.
set(drift_site "${CMAKE_BINARY_DIR}/site")
set(drift_web_dir "${PROJECT_SOURCE_DIR}/web")

add_executable(drift_page
  ${PROJECT_SOURCE_DIR}/src/app/browser_main.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/window/browser/browser_canvas.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/window/browser/page_hold.cpp
)
target_link_libraries(drift_page PRIVATE drift_app)
set_target_properties(drift_page PROPERTIES OUTPUT_NAME drift SUFFIX ".js" DRIFT_PAGE ON
  RUNTIME_OUTPUT_DIRECTORY "${drift_site}")
target_link_options(drift_page PRIVATE
  -lidbfs.js
  -sENVIRONMENT=web
  -sEXPORTED_FUNCTIONS=_main,_drift_report
  "SHELL:--js-library ${drift_web_dir}/drift-library.js"
  "SHELL:--pre-js ${drift_web_dir}/drift-page.js"
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets"
  # A phone's GPU draws the full cars as quickly: the far models would only lengthen the download.
  "SHELL:--exclude-file ${PROJECT_SOURCE_DIR}/assets/models/far/*"
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/docs/demo.replay@/assets/replays/demo.replay"
)
# The data file is made at link time: a changed asset or script links the page again.
file(GLOB_RECURSE drift_page_assets CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/assets/*")
set_property(TARGET drift_page APPEND PROPERTY LINK_DEPENDS ${drift_page_assets}
  "${PROJECT_SOURCE_DIR}/docs/demo.replay" "${drift_web_dir}/drift-page.js"
  "${drift_web_dir}/drift-library.js")
configure_file("${drift_web_dir}/index.html" "${drift_site}/index.html" COPYONLY)
# Fonts cut down to what the game draws, and the manifest, icons and service worker.
include(${PROJECT_SOURCE_DIR}/cmake/web-fonts.cmake)
include(${PROJECT_SOURCE_DIR}/cmake/web-offline.cmake)
drift_use_web_fonts(drift_page)
drift_make_offline(drift_page "${drift_site}")
