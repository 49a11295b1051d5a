pictavo_add_benchmark(guides_bench SOURCES guides_bench.cpp LIBS pictavo_guides_editor pictavo_guides Qt6::Widgets)
