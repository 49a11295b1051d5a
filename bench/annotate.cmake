pictavo_add_benchmark(annotate_bench SOURCES annotate_bench.cpp LIBS pictavo_annotate Qt6::Gui)
