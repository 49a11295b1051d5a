# The built application's memory over a scripted hour of use, driven from outside on a private display.
pictavo_add_benchmark(memory_hour_bench SOURCES memory_hour_bench.cpp ${PICTAVO_BENCH_APP_DESK_SOURCES}
  LIBS Qt6::Core PkgConfig::PICTAVO_BENCH_APP_DESK_XCB)
if(TARGET Pictavo)
  add_dependencies(memory_hour_bench Pictavo)
endif()
