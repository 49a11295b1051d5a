# The program of an installed desktop entry's Exec= line. Bare: xdg-open's own reading of the line takes its
# first word as it stands, quotes included, and cannot start a quoted program. Quoted only when the path holds a
# character the desktop entry format reserves (a space, say), as the format then asks.
function(pictavo_desktop_exec out path)
  if(path MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
    set(${out} "\"${path}\"" PARENT_SCOPE)
  else()
    set(${out} "${path}" PARENT_SCOPE)
  endif()
endfunction()
