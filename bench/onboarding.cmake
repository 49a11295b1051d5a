pictavo_add_benchmark(onboarding_bench SOURCES onboarding_bench.cpp LIBS pictavo_onboarding Qt6::Widgets)
