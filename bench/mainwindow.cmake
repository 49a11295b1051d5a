pictavo_add_benchmark(mainwindow_bench SOURCES mainwindow_bench.cpp LIBS pictavo_mainwindow Qt6::Widgets)
