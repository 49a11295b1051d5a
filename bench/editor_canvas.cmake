# The editor canvas following the pointer over a 4K capture with 200 annotations.
pictavo_add_benchmark(editor_canvas_bench SOURCES editor_canvas_bench.cpp LIBS pictavo_editor_canvas Qt6::Widgets)
