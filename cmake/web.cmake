# What the web build adds to the project: flags for emscripten, the header-only libraries
# Debian ships (seen through folders of their own, so that the host's /usr/include stays out of
# the search path), and the epoxy stand-in.

# Exceptions in wasm's own form: nlohmann-json throws, and a throw must reach its catch.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# Only clang 14 warns that the coroutine fallback header uses the experimental one.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-sALLOW_MEMORY_GROWTH=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
# Node reads the assets and writes the store and the report through the host's file system, and
# exits when main returns. The page (a target with DRIFT_PAGE set, cmake/web-page.cmake) has
# neither: its files are preloaded and its main loop outlives main.
set(drift_not_page "$<NOT:$<BOOL:$<TARGET_PROPERTY:DRIFT_PAGE>>>")
add_link_options("$<${drift_not_page}:-sNODERAWFS=1>" "$<${drift_not_page}:-sEXIT_RUNTIME=1>")

set(drift_web_headers "${CMAKE_BINARY_DIR}/web-headers")
file(MAKE_DIRECTORY "${drift_web_headers}")
foreach(folder nlohmann stb tiny_gltf.h)
  if(NOT EXISTS "/usr/include/${folder}")
    message(FATAL_ERROR "/usr/include/${folder} is missing: run scripts/setup")
  endif()
  file(CREATE_LINK "/usr/include/${folder}" "${drift_web_headers}/${folder}" SYMBOLIC)
endforeach()
include_directories(SYSTEM "${drift_web_headers}")

# The names the project's CMake looks for: nlohmann_json as a package, epoxy through pkg-config.
set(drift_web_packages "${CMAKE_BINARY_DIR}/web-packages")
file(WRITE "${drift_web_packages}/nlohmann_json/nlohmann_jsonConfig.cmake"
  "add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)\n")
file(WRITE "${drift_web_packages}/nlohmann_json/nlohmann_jsonConfigVersion.cmake"
  "set(PACKAGE_VERSION 3)\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
set(nlohmann_json_DIR "${drift_web_packages}/nlohmann_json" CACHE PATH "" FORCE)
file(WRITE "${drift_web_packages}/pkgconfig/epoxy.pc"
  "Name: epoxy\nDescription: OpenGL ES 3.0 as WebGL 2\nVersion: 1.5\nCflags: -I${CMAKE_SOURCE_DIR}/cmake/web/include\nLibs:\n")
set(ENV{PKG_CONFIG_LIBDIR} "$ENV{PKG_CONFIG_LIBDIR}:${drift_web_packages}/pkgconfig")
