# pictavo_add_library: one library per subsystem folder, its tests beside it; static, or shared where
# PICTAVO_SHARED_LIBRARIES says so.
#
#   pictavo_add_library(<target>
#     [SHARED]                 always a shared library (the telemetry library)
#     [STATIC]                 always a static library: test support beside GoogleTest, which each test program
#                              links once (a shared copy would hold a second registry of tests)
#     [NO_PCH]                 no precompiled Qt headers (libraries that do not use Qt)
#     [LIBS <libs>...]         public link dependencies
#     [PRIVATE_LIBS <libs>...] private link dependencies
#     [TEST_LIBS <libs>...]    extra libraries for the test executables (which also link the private ones:
#                              a test reaches into what its library uses)
#     [EXCLUDE <regex>...]     sources to leave out)
#
# Sources are every *.cpp/*.c below the calling folder, except tests, benchmarks and folders that have a
# CMakeLists.txt of their own. Tests are the *_test.cpp files: those ending in _x11_test.cpp run on a private
# Xvfb display, those ending in _wm_test.cpp on one with a window manager, the rest offscreen.

# The one precompiled header, reused by every target that is not NO_PCH.
add_library(pictavo_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/pictavo_pch.cpp)
target_link_libraries(pictavo_pch PRIVATE Qt6::Widgets nlohmann_json::nlohmann_json GTest::gmock)
target_precompile_headers(pictavo_pch PRIVATE ${CMAKE_CURRENT_LIST_DIR}/pictavo_pch.h)
set_target_properties(pictavo_pch PROPERTIES UNITY_BUILD OFF)

# AUTOMOC only where a source declares a meta-object: an empty moc unit still costs a whole translation unit
# with the precompiled header (seconds of CPU each).
function(_pictavo_set_automoc target)
  set(moc OFF)
  foreach(f IN LISTS ARGN)
    file(STRINGS ${f} hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
    if(hits)
      set(moc ON)
      break()
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC ${moc})
endfunction()

function(_pictavo_collect_sources out_sources out_tests)
  cmake_parse_arguments(C "" "" "EXCLUDE" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE all CONFIGURE_DEPENDS
       ${dir}/*.cpp ${dir}/*.c ${dir}/*.h ${dir}/*.hpp)
  file(GLOB_RECURSE nested CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
  set(sources)
  set(tests)
  foreach(f IN LISTS all)
    set(skip FALSE)
    foreach(n IN LISTS nested)
      get_filename_component(ndir ${n} DIRECTORY)
      string(FIND "${f}" "${ndir}/" pos)
      if(pos EQUAL 0)
        set(skip TRUE)
      endif()
    endforeach()
    foreach(rx IN LISTS C_EXCLUDE)
      if(f MATCHES "${rx}")
        set(skip TRUE)
      endif()
    endforeach()
    if(skip OR f MATCHES "/testdata/")
      continue()
    endif()
    if(f MATCHES "_test\\.cpp$")
      list(APPEND tests ${f})
    elseif(NOT f MATCHES "_bench\\.cpp$")
      list(APPEND sources ${f})
    endif()
  endforeach()
  set(${out_sources} ${sources} PARENT_SCOPE)
  set(${out_tests} ${tests} PARENT_SCOPE)
endfunction()

function(pictavo_add_library target)
  cmake_parse_arguments(L "SHARED;STATIC;NO_PCH" "" "LIBS;PRIVATE_LIBS;TEST_LIBS;EXCLUDE" ${ARGN})
  _pictavo_collect_sources(sources tests EXCLUDE ${L_EXCLUDE})
  if(L_SHARED OR (PICTAVO_SHARED_LIBRARIES AND NOT L_STATIC))
    add_library(${target} SHARED ${sources})
    # Every symbol from the libraries named: a use of one not named fails to link, as it would statically.
    target_link_options(${target} PRIVATE LINKER:-z,defs)
  else()
    add_library(${target} STATIC ${sources})
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${L_LIBS} PRIVATE ${L_PRIVATE_LIBS})
  _pictavo_set_automoc(${target} ${sources})
  if(NOT L_NO_PCH)
    target_precompile_headers(${target} REUSE_FROM pictavo_pch)
  endif()
  set_property(GLOBAL APPEND PROPERTY PICTAVO_LIBRARIES ${target})

  if(PICTAVO_BUILD_TESTS AND tests)
    set(plain)
    set(x11)
    set(wm)
    set(wayland)
    foreach(t IN LISTS tests)
      if(t MATCHES "_x11_test\\.cpp$")
        list(APPEND x11 ${t})
      elseif(t MATCHES "_wayland_test\\.cpp$")
        list(APPEND wayland ${t})
      elseif(t MATCHES "_wm_test\\.cpp$")
        list(APPEND wm ${t})
      else()
        list(APPEND plain ${t})
      endif()
    endforeach()
    foreach(kind IN ITEMS plain x11 wm wayland)
      if(${kind})
        if(kind STREQUAL "plain")
          set(exe ${target}_tests)
          set(display offscreen)
        else()
          set(exe ${target}_${kind}_tests)
          set(display ${kind})
        endif()
        pictavo_add_test_executable(${exe} DISPLAY ${display} NO_PCH ${L_NO_PCH}
          SOURCES ${${kind}} LIBS ${target} ${L_PRIVATE_LIBS} ${L_TEST_LIBS})
      endif()
    endforeach()
  endif()
endfunction()

# pictavo_add_module(<target> [LIBS <libs>...]): the code of a heavy library that the idle application never uses, as
# a module it opens on first use (`modules::entry`, src/platform/modules/), built into the build's module folder and
# installed into the private library folder (cmake/PictavoInstall.cmake): the sources below the calling folder,
# linked to system and Qt libraries only (a project library linked in would be a second copy of its state). The
# libraries that use it depend on it, so that whatever links them finds it built.
function(pictavo_add_module target)
  cmake_parse_arguments(M "" "" "LIBS" ${ARGN})
  _pictavo_collect_sources(sources tests)
  add_library(${target} MODULE ${sources})
  target_link_options(${target} PRIVATE LINKER:-z,defs)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PRIVATE ${M_LIBS})
  _pictavo_set_automoc(${target} ${sources})
  target_precompile_headers(${target} REUSE_FROM pictavo_pch)
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PICTAVO_MODULE_DIR})
  set_property(GLOBAL APPEND PROPERTY PICTAVO_MODULES ${target})
endfunction()

# pictavo_test_support(<target>...): support only tests and benchmarks use; a build without tests makes it only
# where a benchmark asks for it, so an installed build compiles what ships.
function(pictavo_test_support)
  if(NOT PICTAVO_BUILD_TESTS)
    set_target_properties(${ARGN} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()

# pictavo_add_test_executable(<exe> DISPLAY offscreen|x11|wm|wayland SOURCES ... LIBS ...)
# Every test runs in a process of its own with a private HOME and XDG folders (see platform/testing). ctest runs
# the executable in shards: each shard starts the executable and its display once and forks a child per test,
# so a shard costs one start, not one per test. Shards are small enough to spread over the cores. A shard with a
# window manager keeps about one core busy (the test, the application and the X server mostly wait on each
# other), so it counts as one processor: counted as two, on a two-core machine it ran alone beside an idle core.
# So does a whole desktop: the application's desktop shard kept 0.63 of a core busy over its 217 s on two cores.
function(pictavo_add_test_executable exe)
  cmake_parse_arguments(T "" "DISPLAY;NO_PCH" "SOURCES;LIBS" ${ARGN})
  add_executable(${exe} ${T_SOURCES})
  target_link_libraries(${exe} PRIVATE ${T_LIBS} pictavo_test_main GTest::gmock)
  _pictavo_set_automoc(${exe} ${T_SOURCES})
  # A position-dependent executable starts without applying a million relative relocations.
  target_link_options(${exe} PRIVATE -no-pie)
  if(NOT T_NO_PCH)
    target_precompile_headers(${exe} REUSE_FROM pictavo_pch)
  endif()

  # Tests counted from the sources; parameterised ones count once, which only makes their shard longer.
  set(count 0)
  foreach(f IN LISTS T_SOURCES)
    file(STRINGS ${f} hits REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
    list(LENGTH hits n)
    math(EXPR count "${count} + ${n}")
  endforeach()
  # weight: a test's usual seconds against an offscreen one's (0.5 s offscreen, 2 s on a bare display, 7 s with
  # a window manager, 5 s on a desktop: the application's desktop shard of 6 tests took 31 s, and counted as
  # 1.5 s a test it started last of all, ending a fresh tree's run alone).
  if(T_DISPLAY STREQUAL "offscreen")
    set(per_shard 40)
    set(processors 1)
    set(weight 1)
  elseif(T_DISPLAY STREQUAL "x11")
    set(per_shard 12)
    set(processors 1)
    set(weight 4)
  elseif(T_DISPLAY STREQUAL "wm")
    set(per_shard 6)
    set(processors 1)
    set(weight 15)
  else()
    set(per_shard 100)
    set(processors 1)
    set(weight 10)
  endif()
  math(EXPR shards "(${count} + ${per_shard} - 1) / ${per_shard}")
  if(shards LESS 1)
    set(shards 1)
  endif()
  math(EXPR last "${shards} - 1")
  # ctest starts the costliest first, so the long shards do not end the run alone.
  math(EXPR cost "${count} * ${weight} / ${shards}")
  # OpenMP reads its settings when the program loads, before the test main could set any: given here, the
  # threads of a test process's OpenMP teams (libimagequant's) sleep while they wait instead of spinning, which
  # took half the CPU of some shards from every other test on a small machine. The teams keep their size.
  foreach(i RANGE ${last})
    add_test(NAME ${exe}/${i} COMMAND ${exe})
    set_tests_properties(${exe}/${i} PROPERTIES
      ENVIRONMENT "PICTAVO_TEST_DISPLAY=${T_DISPLAY};PICTAVO_TEST_SHARD=${i}/${shards};OMP_WAIT_POLICY=passive"
      LABELS "${T_DISPLAY}"
      PROCESSORS ${processors}
      COST ${cost}
      TIMEOUT 1500)
    # The wlroots portal writes every screenshot to one fixed file in /tmp, which the application removes once
    # read: two Wayland sessions at once would read or remove each other's.
    if(T_DISPLAY STREQUAL "wayland")
      set_tests_properties(${exe}/${i} PROPERTIES RESOURCE_LOCK wlroots_portal_screenshot)
    endif()
  endforeach()
endfunction()

# pictavo_add_benchmark(<name> SOURCES ... LIBS ...): a Google Benchmark program under bench/. With
# PICTAVO_BENCHMARKS_CHECK_ONLY its sources are only checked (compiled without code, nothing linked): a few
# seconds a program instead of a sanitised build and link of one that the tests never run.
function(pictavo_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(PICTAVO_BENCHMARKS_CHECK_ONLY)
    add_library(${name} OBJECT ${B_SOURCES})
    set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER ${PROJECT_SOURCE_DIR}/cmake/check-only-compile)
  else()
    add_executable(${name} ${B_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  _pictavo_set_automoc(${name} ${B_SOURCES})
  # Only checked, a program reads a precompiled header (the shared one without GoogleTest) instead of parsing
  # Qt and nlohmann/json again, unless a library it names brings flags of its own (pkg-config's -pthread), which
  # the header would not match.
  if(PICTAVO_BENCHMARKS_CHECK_ONLY)
    if(NOT TARGET pictavo_bench_pch)
      add_library(pictavo_bench_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pictavo_pch.cpp)
      target_link_libraries(pictavo_bench_pch PRIVATE Qt6::Widgets nlohmann_json::nlohmann_json)
      target_precompile_headers(pictavo_bench_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pictavo_bench_pch.h)
      set_target_properties(pictavo_bench_pch PROPERTIES UNITY_BUILD OFF)
    endif()
    set(own_flags OFF)
    foreach(lib IN LISTS B_LIBS)
      if(TARGET ${lib})
        get_target_property(opts ${lib} INTERFACE_COMPILE_OPTIONS)
        get_target_property(defs ${lib} INTERFACE_COMPILE_DEFINITIONS)
        if("${opts};${defs}" MATCHES "-pthread|_REENTRANT")
          set(own_flags ON)
        endif()
      endif()
    endforeach()
    if(NOT own_flags)
      target_precompile_headers(${name} REUSE_FROM pictavo_bench_pch)
    endif()
  endif()
endfunction()
