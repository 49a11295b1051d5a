pictavo_add_benchmark(phone_bench SOURCES phone_bench.cpp LIBS pictavo_phone Qt6::Gui)
