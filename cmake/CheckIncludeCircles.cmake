# cmake -DROOT=<source tree> -DSTAMP=<file> -P CheckIncludeCircles.cmake
#
# Fails when files of the tree include each other in a loop, directly (a.h includes
# b.h, b.h includes a.h) or through others (a.h, b.h, c.h, back to a.h). Every
# quoted include is followed: first beside the including file, then from the root of
# the tree; headers found in neither place (system, third-party, generated) are not
# part of the graph. Each circle is printed as the chain of its files; the check
# writes STAMP when there is none.
#
# How: files that include nothing of the graph cannot be on a circle, so they are
# taken out, and with them every include that points at them; whatever is left when
# nothing more can be taken out lies on a circle or leads into one. From a file left,
# following any include to another file left must come back to a file already
# passed: that loop is printed, its files taken out like the others, and the search
# goes on until no file is left.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/TreeIncludes.cmake)
zr_checked_files(files ${ROOT})

# edges_<file>: the files it includes; from_<file>: the files that include it;
# left_<file>: how many of its includes point at files not yet taken out.
foreach(file ${files})
  set(edges_${file} "")
  set(from_${file} "")
endforeach()
foreach(file ${files})
  get_filename_component(dir ${file} DIRECTORY)
  zr_quoted_includes(headers ${ROOT}/${file})
  foreach(header IN LISTS headers)
    set(target "")
    if(dir AND EXISTS ${ROOT}/${dir}/${header})
      file(RELATIVE_PATH target ${ROOT} ${ROOT}/${dir}/${header})
    elseif(EXISTS ${ROOT}/${header})
      file(RELATIVE_PATH target ${ROOT} ${ROOT}/${header})
    endif()
    if(target AND DEFINED edges_${target} AND NOT target IN_LIST edges_${file})
      list(APPEND edges_${file} ${target})
      list(APPEND from_${target} ${file})
    endif()
  endforeach()
  list(LENGTH edges_${file} left_${file})
endforeach()

set(queue "")
foreach(file ${files})
  if(left_${file} EQUAL 0)
    set(gone_${file} TRUE)
    list(APPEND queue ${file})
  endif()
endforeach()

# Takes out the files in `queue`, and every file whose includes all point at files
# taken out.
macro(drain)
  while(queue)
    list(POP_FRONT queue file)
    foreach(includer IN LISTS from_${file})
      if(NOT gone_${includer})
        math(EXPR left_${includer} "${left_${includer}} - 1")
        if(left_${includer} EQUAL 0)
          set(gone_${includer} TRUE)
          list(APPEND queue ${includer})
        endif()
      endif()
    endforeach()
  endwhile()
endmacro()
drain()

set(circles 0)
foreach(start ${files})
  if(gone_${start})
    continue()
  endif()
  set(path ${start})
  set(file ${start})
  while(TRUE)
    set(next "")
    foreach(candidate IN LISTS edges_${file})
      if(NOT gone_${candidate})
        set(next ${candidate})
        break()
      endif()
    endforeach()
    list(FIND path ${next} seen)
    if(NOT seen EQUAL -1)
      break()
    endif()
    list(APPEND path ${next})
    set(file ${next})
  endwhile()
  list(SUBLIST path ${seen} -1 circle)
  list(APPEND circle ${next})
  list(JOIN circle " -> " text)
  message("include circle: ${text}")
  math(EXPR circles "${circles} + 1")
  list(REMOVE_AT circle -1)
  foreach(file ${circle})
    set(gone_${file} TRUE)
  endforeach()
  set(queue ${circle})
  drain()
endforeach()

zr_check_verdict(${circles} "include circle(s) among the tree's files (see cmake/CheckIncludeCircles.cmake)")
