# What the include checks (CheckLayers.cmake, CheckIncludeCircles.cmake) read: the
# sources and headers of the launcher, its tests and tools, and the quoted includes
# of one file, and the end of a check. Included by both scripts and by Layers.cmake.

# The files, relative to `root`; further arguments go to file(GLOB_RECURSE).
function(zr_checked_files out root)
  set(globs "")
  foreach(dir app net patch ui framework tools tests)
    list(APPEND globs ${root}/${dir}/*.h ${root}/${dir}/*.cpp)
  endforeach()
  file(GLOB_RECURSE files ${ARGN} RELATIVE ${root} ${globs})
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# The names a file includes with quotes, in order: "a/b.h" for #include "a/b.h".
function(zr_quoted_includes out path)
  file(STRINGS ${path} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  set(headers "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
    list(APPEND headers ${header})
  endforeach()
  set(${out} ${headers} PARENT_SCOPE)
endfunction()

# Ends a check: fails with "<count> <what>" when it found anything, else writes the
# stamp file STAMP that tells the build the check passed.
function(zr_check_verdict count what)
  if(count GREATER 0)
    message(FATAL_ERROR "${count} ${what}")
  endif()
  file(WRITE ${STAMP} "ok\n")
endfunction()
