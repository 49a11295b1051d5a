pictavo_add_benchmark(scrolling_bench SOURCES scrolling_bench.cpp LIBS pictavo_capture_scrolling Qt6::Gui)
