# The web's preloaded fonts, cut down by tools/subset_fonts.py to the glyphs the renderer bakes:
# most of the page's download otherwise. The desktop keeps the full fonts in assets/fonts.
# drift_use_web_fonts(TARGET) preloads them at /assets/fonts in place of the full ones.
set(drift_web_fonts "${CMAKE_BINARY_DIR}/web-fonts")
file(GLOB drift_font_files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/assets/fonts/*")
file(GLOB drift_scene_files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/assets/scenes/*.json")
set(drift_web_font_outputs)
foreach(font ${drift_font_files})
  get_filename_component(name "${font}" NAME)
  list(APPEND drift_web_font_outputs "${drift_web_fonts}/${name}")
endforeach()
find_program(DRIFT_PYTHON NAMES python3 REQUIRED)
add_custom_command(OUTPUT ${drift_web_font_outputs}
  COMMAND "${DRIFT_PYTHON}" "${PROJECT_SOURCE_DIR}/tools/subset_fonts.py" "${drift_web_fonts}"
  DEPENDS "${PROJECT_SOURCE_DIR}/tools/subset_fonts.py"
    "${PROJECT_SOURCE_DIR}/src/platform/render/font.cpp" ${drift_font_files} ${drift_scene_files}
  COMMENT "Subsetting the fonts for the web")
add_custom_target(drift_web_fonts DEPENDS ${drift_web_font_outputs})

function(drift_use_web_fonts target)
  add_dependencies(${target} drift_web_fonts)
  target_link_options(${target} PRIVATE
    "SHELL:--exclude-file ${PROJECT_SOURCE_DIR}/assets/fonts/*"
    "SHELL:--preload-file ${drift_web_fonts}@/assets/fonts")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${drift_web_font_outputs})
endfunction()
