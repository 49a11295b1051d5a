# Bounded JSON reads of outside files: 400,000 caption lines, a 100 MB guide-shaped document and the text of a
# caption line of 10,000 rows; time and peak memory.
pictavo_add_benchmark(bounded_json_bench SOURCES bounded_json_bench.cpp LIBS pictavo_captions pictavo_platform)
