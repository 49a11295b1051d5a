# The road of one screen recording in the built application, driven from outside on a private display;
# the display and the user come from the tests' own support.
pkg_check_modules(PICTAVO_RECORDING_SESSION_BENCH_XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-keysyms)
pictavo_add_benchmark(recording_session_bench
  SOURCES recording_session_bench.cpp
          ${PICTAVO_BENCH_TEST_DISPLAY_SOURCES}
  LIBS pictavo_app Qt6::Core PkgConfig::PICTAVO_RECORDING_SESSION_BENCH_XCB)
if(TARGET Pictavo)
  add_dependencies(recording_session_bench Pictavo)
endif()
