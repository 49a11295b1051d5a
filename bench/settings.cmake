pictavo_add_benchmark(settings_bench SOURCES settings_bench.cpp LIBS pictavo_settings Qt6::Widgets)
