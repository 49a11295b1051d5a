# Captures mixed with the application's own windows opening, closing and sliding, on the kinds of X11 desktop.
pictavo_add_benchmark(own_windows_mix_bench SOURCES own_windows_mix_bench.cpp ${PICTAVO_BENCH_APP_DESK_SOURCES}
  LIBS Qt6::Gui PkgConfig::PICTAVO_BENCH_APP_DESK_XCB)
if(TARGET Pictavo)
  add_dependencies(own_windows_mix_bench Pictavo)
endif()
