# Text recognition: rendered screenshots and a scrolling capture, in process, through the helper child and
# through the recogniser's own command line on the same images.
pictavo_add_benchmark(recognition_bench SOURCES recognition_bench.cpp LIBS pictavo_recognition_testing Qt6::Gui)
add_dependencies(recognition_bench Pictavo)
