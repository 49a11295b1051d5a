# Captures mixed with the application's own windows opening, closing and sliding, on the kinds of X11 desktop and
# on headless sway (the desktop and the mix come from the tests' own support).
pkg_check_modules(PICTAVO_OWN_WINDOWS_MIX_WAYLAND REQUIRED IMPORTED_TARGET wayland-client)
pictavo_add_benchmark(own_windows_mix_bench
  SOURCES own_windows_mix_bench.cpp ${PICTAVO_BENCH_APP_DESK_SOURCES} ${PICTAVO_BENCH_TEST_DISPLAY_SOURCES}
          "${PROJECT_SOURCE_DIR}/src/platform/testing/wayland_session.cpp"
          "${PROJECT_SOURCE_DIR}/src/platform/testing/virtual_pointer.cpp"
  LIBS pictavo_app Qt6::Gui PkgConfig::PICTAVO_BENCH_APP_DESK_XCB PkgConfig::PICTAVO_OWN_WINDOWS_MIX_WAYLAND)
if(TARGET Pictavo)
  add_dependencies(own_windows_mix_bench Pictavo)
endif()
