# Text recognition: rendered screenshots, a scrolling capture and grabs of a terminal (read from the checkout's
# test data), in process, through the helper child and through the recogniser's own command line on the same images.
set(_source_path ${PROJECT_SOURCE_DIR}/src/platform/testing/source_path.cpp)
pictavo_add_benchmark(recognition_bench SOURCES recognition_bench.cpp ${_source_path}
                      LIBS pictavo_recognition_testing Qt6::Gui)
set_source_files_properties(${_source_path} TARGET_DIRECTORY recognition_bench PROPERTIES
  COMPILE_DEFINITIONS "PICTAVO_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\"" SKIP_PRECOMPILE_HEADERS ON
  SKIP_UNITY_BUILD_INCLUSION ON)
add_dependencies(recognition_bench Pictavo)
