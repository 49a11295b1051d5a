# Text recognition: rendered screenshots, a scrolling capture, grabs of a terminal (read from the checkout's test
# data) and a real xterm on a private display, in process, through the helper child and through the recogniser's own
# command line on the same images.
set(_source_path ${PROJECT_SOURCE_DIR}/src/platform/testing/source_path.cpp)
pkg_check_modules(PICTAVO_RECOGNITION_BENCH_XCB REQUIRED IMPORTED_TARGET xcb)
pictavo_add_benchmark(recognition_bench SOURCES recognition_bench.cpp ${_source_path} ${PICTAVO_BENCH_TEST_DISPLAY_SOURCES}
                      LIBS pictavo_recognition_testing Qt6::Gui PkgConfig::PICTAVO_RECOGNITION_BENCH_XCB)
set_source_files_properties(${_source_path} TARGET_DIRECTORY recognition_bench PROPERTIES
  COMPILE_DEFINITIONS "PICTAVO_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\"" SKIP_PRECOMPILE_HEADERS ON
  SKIP_UNITY_BUILD_INCLUSION ON)
add_dependencies(recognition_bench Pictavo)
