# The road of one screenshot in the built application, driven from outside on a private display.
pictavo_add_benchmark(screenshot_session_bench SOURCES screenshot_session_bench.cpp ${PICTAVO_BENCH_APP_DESK_SOURCES}
  LIBS Qt6::Gui PkgConfig::PICTAVO_BENCH_APP_DESK_XCB)
if(TARGET Pictavo)
  add_dependencies(screenshot_session_bench Pictavo)
endif()
