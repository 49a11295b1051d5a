pictavo_add_benchmark(video_editor_bench SOURCES video_editor_bench.cpp LIBS pictavo_video_editor pictavo_capture_recording pictavo_capture_store
                      Qt6::Widgets)
target_compile_definitions(video_editor_bench PRIVATE PICTAVO_BENCH_FIXTURES="${CMAKE_BINARY_DIR}/bench-fixtures")
