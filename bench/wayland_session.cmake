# The built application on a private headless Wayland desktop, driven from outside;
# the desktop and the private home come from the tests' own support.
pkg_check_modules(PICTAVO_WAYLAND_SESSION_BENCH_XCB REQUIRED IMPORTED_TARGET xcb)
pictavo_add_benchmark(wayland_session_bench
  SOURCES wayland_session_bench.cpp
          ${PROJECT_SOURCE_DIR}/src/platform/testing/wayland_session.cpp
          ${PICTAVO_BENCH_TEST_DISPLAY_SOURCES}
  LIBS pictavo_app Qt6::Core Qt6::Gui PkgConfig::PICTAVO_WAYLAND_SESSION_BENCH_XCB)
if(TARGET Pictavo)
  add_dependencies(wayland_session_bench Pictavo)
endif()
