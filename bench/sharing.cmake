pictavo_add_benchmark(sharing_bench
  SOURCES sharing_bench.cpp ${PROJECT_SOURCE_DIR}/src/platform/testing/event_loop.cpp
  LIBS pictavo_sharing)
