pictavo_add_benchmark(pins_bench SOURCES pins_bench.cpp LIBS pictavo_pins Qt6::Widgets)
