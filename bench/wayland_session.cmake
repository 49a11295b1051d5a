# The built application on a private headless Wayland desktop, driven from outside; the desktop and the private
# home come from the tests' own support, compiled in rather than linked with its main().
pkg_check_modules(PICTAVO_WAYLAND_SESSION_BENCH_XCB REQUIRED IMPORTED_TARGET xcb)
pictavo_add_benchmark(wayland_session_bench
  SOURCES wayland_session_bench.cpp
          ${PROJECT_SOURCE_DIR}/src/platform/testing/wayland_session.cpp
          ${PROJECT_SOURCE_DIR}/src/platform/testing/test_display.cpp
          ${PROJECT_SOURCE_DIR}/src/platform/testing/child_process.cpp
          ${PROJECT_SOURCE_DIR}/src/platform/testing/other_x_client.cpp
  LIBS pictavo_app Qt6::Core Qt6::Gui PkgConfig::PICTAVO_WAYLAND_SESSION_BENCH_XCB)
if(TARGET Pictavo)
  add_dependencies(wayland_session_bench Pictavo)
endif()
