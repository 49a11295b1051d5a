# Each top-level folder of src/ is one layer: it may include the folders below it, never one that includes it
# back. Fails, naming each such pair with one include either way, when two top-level folders include each other.
# Tests and what only they use may reach across: *_test.cpp, *test_support*.h, testing/ and testdata/ folders.
#
#   cmake -DSOURCE_DIR=<repository>/src -P cmake/check_layers.cmake
if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "check_layers: SOURCE_DIR is not a folder: '${SOURCE_DIR}'")
endif()

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.hpp" "${SOURCE_DIR}/*.c"
     "${SOURCE_DIR}/*.cpp")
set(edges)
set(read 0)
foreach(file IN LISTS files)
  if(file MATCHES "_test\\.cpp$" OR file MATCHES "test_support[^/]*\\.h$"
     OR file MATCHES "(^|/)(testing|testdata|node_modules)/")
    continue()
  endif()
  if(NOT file MATCHES "^([^/]+)/")
    continue()
  endif()
  set(from "${CMAKE_MATCH_1}")
  math(EXPR read "${read} + 1")
  file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "\"(([^\"/]+)/[^\"]*)\"" quoted "${line}")
    set(to "${CMAKE_MATCH_2}")
    if(to STREQUAL from OR NOT IS_DIRECTORY "${SOURCE_DIR}/${to}" OR DEFINED "first_${from}_${to}")
      continue()
    endif()
    # The first include that makes the edge, to name in the message.
    set("first_${from}_${to}" "${file} includes \"${CMAKE_MATCH_1}\"")
    list(APPEND edges "${from}>${to}")
  endforeach()
endforeach()

set(pairs)
foreach(edge IN LISTS edges)
  string(REPLACE ">" ";" ends "${edge}")
  list(GET ends 0 from)
  list(GET ends 1 to)
  if(from STRLESS to AND DEFINED "first_${to}_${from}")
    string(APPEND pairs "\n  ${from} and ${to} include each other:\n"
           "    ${first_${from}_${to}}\n    ${first_${to}_${from}}")
  endif()
endforeach()
if(pairs)
  message(FATAL_ERROR "Top-level folders of src/ that include each other (a folder may only include the layers "
                      "below it; move the code to the layer it belongs to):${pairs}")
endif()
message(STATUS "check_layers: no two top-level folders of src/ include each other (${read} files read)")
