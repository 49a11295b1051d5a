# The road of one screenshot in the built application, driven from outside on a private display.
pkg_check_modules(PICTAVO_SESSION_BENCH_XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-keysyms xcb-xfixes)
pictavo_add_benchmark(screenshot_session_bench SOURCES screenshot_session_bench.cpp
  LIBS Qt6::Core PkgConfig::PICTAVO_SESSION_BENCH_XCB)
if(TARGET Pictavo)
  add_dependencies(screenshot_session_bench Pictavo)
endif()
