# Spoken labels: from the end of the audio to the finished text on this computer, with the recogniser loading
# or already caught up, beside the recogniser's own command line on the same sound; the CPU a listening or
# transcribing capsule costs on screen.
pictavo_add_benchmark(voice_bench SOURCES voice_bench.cpp LIBS pictavo_voice pictavo_speech Qt6::Widgets)
