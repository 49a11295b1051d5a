# Picture against sound over a long recording, on a private display and sound server;
# the display and the sound server come from the tests' own support.
pkg_check_modules(PICTAVO_AV_SYNC_BENCH REQUIRED IMPORTED_TARGET xcb libpulse)
pictavo_add_benchmark(recording_av_sync_bench
  SOURCES recording_av_sync_bench.cpp
          ${PICTAVO_BENCH_TEST_DISPLAY_SOURCES}
  LIBS pictavo_capture_recording Qt6::Core ${PICTAVO_AV_SYNC_BENCH_LINK_LIBRARIES})
