# The game's own float trigonometry (src/core/float_functions.h) under the C library's names,
# linked into every program that links the core: the game, its tests and its benchmarks. The
# objects go straight onto each link line, so no archive can leave them out.
add_library(drift_float_functions OBJECT
  ${CMAKE_SOURCE_DIR}/src/core/float_functions.cpp
  ${CMAKE_SOURCE_DIR}/src/core/c_float_functions.cpp)
target_include_directories(drift_float_functions PRIVATE ${CMAKE_SOURCE_DIR}/src)
# No fused multiply-adds: they would round differently from the separate operations.
target_compile_options(drift_float_functions PRIVATE -ffp-contract=off)
target_link_libraries(drift_core INTERFACE $<TARGET_OBJECTS:drift_float_functions>)
