# The road of one screen recording in the built application, driven from outside on a private display; the
# display and the user come from the tests' own support, compiled in rather than linked with its main().
pkg_check_modules(PICTAVO_RECORDING_SESSION_BENCH_XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-keysyms)
pictavo_add_benchmark(recording_session_bench
  SOURCES recording_session_bench.cpp
          ${PROJECT_SOURCE_DIR}/src/platform/testing/test_display.cpp
          ${PROJECT_SOURCE_DIR}/src/platform/testing/child_process.cpp
          ${PROJECT_SOURCE_DIR}/src/platform/testing/other_x_client.cpp
  LIBS pictavo_app Qt6::Core PkgConfig::PICTAVO_RECORDING_SESSION_BENCH_XCB)
if(TARGET Pictavo)
  add_dependencies(recording_session_bench Pictavo)
endif()
