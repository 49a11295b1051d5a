# The editor canvas's picture of what is visible, as a drag-out takes it, at 100 % and 800 %.
pictavo_add_benchmark(editor_snapshot_bench SOURCES editor_snapshot_bench.cpp LIBS pictavo_editor_canvas Qt6::Widgets)
