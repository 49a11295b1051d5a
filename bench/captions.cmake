# Captions: a minute of synthetic speech transcribed beside the recogniser's own command line, and the caption
# picture of a thousand frames at 1080p and 2160p.
pictavo_add_benchmark(captions_bench SOURCES captions_bench.cpp LIBS pictavo_captions Qt6::Gui)
