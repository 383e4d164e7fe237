# drift_make_offline(TARGET SITE_DIR): after each link of the page, tools/offline_site.py puts
# the manifest and icons in the site and writes its service worker, whose cache name is a hash
# of every file there, so the page installs to a home screen and starts without a network. A
# changed index.html (copied at configure time) links the page again, so the hash sees it.
find_program(DRIFT_PYTHON NAMES python3 REQUIRED)
function(drift_make_offline target site)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${DRIFT_PYTHON}" "${PROJECT_SOURCE_DIR}/tools/offline_site.py" "${site}"
    COMMENT "Making the site installable and offline")
  file(GLOB icons CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/web/icons/*.png")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
    "${PROJECT_SOURCE_DIR}/web/manifest.webmanifest" "${PROJECT_SOURCE_DIR}/web/service-worker.js"
    "${PROJECT_SOURCE_DIR}/tools/offline_site.py" "${PROJECT_SOURCE_DIR}/web/index.html" ${icons})
endfunction()
