pictavo_add_benchmark(library_bench SOURCES library_bench.cpp LIBS pictavo_library Qt6::Widgets)
