# The built application's memory over a scripted hour of use, driven from outside on a private display.
pkg_check_modules(PICTAVO_MEMORY_BENCH_XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-keysyms xcb-xfixes)
pictavo_add_benchmark(memory_hour_bench SOURCES memory_hour_bench.cpp
  LIBS Qt6::Core PkgConfig::PICTAVO_MEMORY_BENCH_XCB)
if(TARGET Pictavo)
  add_dependencies(memory_hour_bench Pictavo)
endif()
