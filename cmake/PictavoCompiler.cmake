# Compiler settings shared by every target: warnings, ccache, sanitizers, unity builds and the one shared
# precompiled header.
#
# Build time matters: a source that includes Qt, nlohmann/json and GoogleTest costs seconds of CPU. So every
# target is a unity build, and every Qt target reuses one precompiled header (pictavo_pch). GCC only accepts a
# precompiled header when the macros and code-model flags match exactly, so the Qt module macros and -fPIC are
# set the same way for every target, and a mismatch is an error rather than a silent slowdown.

find_program(PICTAVO_CCACHE ccache)
if(PICTAVO_CCACHE)
  set(_launcher ${CMAKE_COMMAND} -E env
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      # Paths relative to the checkout, so a fresh clone in another folder (as CI makes) hits the cache.
      # The prefix map below makes the output the same from folder to folder, so its folder-named option is not
      # hashed.
      "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" "CCACHE_NOHASHDIR=1" "CCACHE_IGNOREOPTIONS=-ffile-prefix-map=*"
      ${PICTAVO_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

# Whether the build type optimises (`make run`, `make bench`, the package); the tests' build does not.
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(PICTAVO_OPTIMISED ON)
else()
  set(PICTAVO_OPTIMISED OFF)
endif()

# AUTOMOC is switched on per target by pictavo_add_library and friends, only where a source needs moc.
set(CMAKE_AUTOMOC OFF)
set(CMAKE_UNITY_BUILD ON)
set(CMAKE_UNITY_BUILD_BATCH_SIZE 32)
# Qt wants position-independent code (not PIE) everywhere; one flag for all keeps the shared header valid.
set(CMAKE_POSITION_INDEPENDENT_CODE OFF)
add_compile_options(-fPIC)

# Sources are named relative to the checkout in __FILE__ (every test assertion has one) and in debug
# information, so a clone in another folder compiles to the same objects and hits the cache.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
# Aggregates are written with only the members that differ from their defaults: the language value-initialises
# the rest, so a warning for each left-out member says nothing.
add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers -fno-omit-frame-pointer)
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Werror=invalid-pch>)
# GCC 12's flow warnings misfire once it inlines at -O2: an engaged std::optional read as uninitialised, libstdc++'s
# string concatenation given impossible sizes and overlaps, Qt's QByteArrayView impossible bounds, its own AVX-512
# intrinsics' unset lanes. Every one of them in an optimised build was of that kind, in system headers or on
# optional values read after a check.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  foreach(_misfiring maybe-uninitialized stringop-overflow array-bounds restrict)
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-Wno-${_misfiring}>)
  endforeach()
endif()
add_compile_definitions(QT_NO_KEYWORDS GTEST_HAS_PTHREAD=1
  QT_CORE_LIB QT_GUI_LIB QT_WIDGETS_LIB QT_NETWORK_LIB QT_WEBSOCKETS_LIB QT_DBUS_LIB
  QT_PRINTSUPPORT_LIB QT_SVG_LIB QT_CONCURRENT_LIB)

# mold links a sanitised test executable in a fifth of the CPU of the default linker. --no-fork keeps its
# work inside the build step; one thread, because ninja already links in parallel.
find_program(PICTAVO_MOLD mold)
if(PICTAVO_MOLD)
  add_link_options(-fuse-ld=mold LINKER:--no-fork LINKER:--threads=1)
endif()

# Every undefined-behaviour check but two: GCC guards each memory access for `null` and `alignment`, which took a
# third of the tests' compile time. A null dereference faults and AddressSanitizer reports it with its stack;
# x86-64 loads and stores at any alignment.
if(PICTAVO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=null,alignment -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Tests build at -O0 with line tables only: compiling dominates the test run.
set(CMAKE_C_FLAGS_DEBUG "-g1")
set(CMAKE_CXX_FLAGS_DEBUG "-g1")
