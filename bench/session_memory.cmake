# Memory of the built application over a compressed hour of use on a private display.
pkg_check_modules(PICTAVO_SESSION_MEMORY_XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-keysyms xcb-xfixes)
pictavo_add_benchmark(session_memory_bench SOURCES session_memory_bench.cpp
  LIBS Qt6::Core PkgConfig::PICTAVO_SESSION_MEMORY_XCB)
if(TARGET Pictavo)
  add_dependencies(session_memory_bench Pictavo)
endif()
