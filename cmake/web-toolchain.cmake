# The web build: Debian's emscripten, with the libraries scripts/setup web built into the
# cache folder (Bullet, SDL2, GoogleTest). The web preset names this file.

set(DRIFT_WEB_CACHE "$ENV{DRIFT_WEB_CACHE}")
if(NOT DRIFT_WEB_CACHE)
  if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(DRIFT_WEB_CACHE "$ENV{XDG_CACHE_HOME}/drift/web")
  else()
    set(DRIFT_WEB_CACHE "$ENV{HOME}/.cache/drift/web")
  endif()
endif()
if(NOT EXISTS "${DRIFT_WEB_CACHE}/prefix/lib/libBulletDynamics.a")
  message(FATAL_ERROR "${DRIFT_WEB_CACHE}: the web libraries are not built; run scripts/setup web")
endif()

execute_process(COMMAND em-config EMSCRIPTEN_ROOT OUTPUT_VARIABLE DRIFT_EMSCRIPTEN_ROOT
  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE em_config_failed)
if(em_config_failed)
  message(FATAL_ERROR "em-config not found: run scripts/setup web")
endif()
include("${DRIFT_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")

# emcc's optimiser needs acorn from Debian's node modules, and -fwasm-exceptions needs system
# library variants that only a writable copy of emscripten's cache can hold.
set(drift_emcc_environment env "NODE_PATH=/usr/share/nodejs" "EM_CACHE=${DRIFT_WEB_CACHE}/em-cache")
set(CMAKE_CXX_COMPILER_LAUNCHER ${drift_emcc_environment})
set(CMAKE_CXX_LINKER_LAUNCHER ${drift_emcc_environment})
set(CMAKE_C_COMPILER_LAUNCHER ${drift_emcc_environment})
set(CMAKE_C_LINKER_LAUNCHER ${drift_emcc_environment})

# Node 20's fetch would make the loader ask for the .wasm over the network.
set(CMAKE_CROSSCOMPILING_EMULATOR node --no-experimental-fetch)

# The cache's libraries are found where they are, beside emscripten's own sysroot.
list(APPEND CMAKE_PREFIX_PATH "${DRIFT_WEB_CACHE}/prefix")
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} "${DRIFT_WEB_CACHE}/prefix/lib/pkgconfig")
