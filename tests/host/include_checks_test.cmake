# cmake -DSOURCE=<source tree> -DWORK=<scratch folder> -P include_checks_test.cmake
#
# Runs cmake/CheckLayers.cmake and cmake/CheckIncludeCircles.cmake on small trees
# written into WORK: each must pass or fail as stated, naming the files at fault.
cmake_minimum_required(VERSION 3.20)
set(failures 0)

# A fresh tree from pairs (file, what it includes: ',' between several, '-' nothing).
function(write_tree tree)
  file(REMOVE_RECURSE ${WORK}/${tree})
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs file includes)
    string(REPLACE "," ";" includes "${includes}")
    list(REMOVE_ITEM includes -)
    set(text "#pragma once\n")
    foreach(header IN LISTS includes)
      string(APPEND text "#include \"${header}\"\n")
    endforeach()
    file(WRITE ${WORK}/${tree}/${file} "${text}")
  endwhile()
endfunction()

# `expect` is pass or fail; the output must match every further argument.
function(expect_check script tree expect)
  set(stamp ${WORK}/${tree}.stamp)
  file(REMOVE ${stamp})
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK}/${tree} -DSTAMP=${stamp}
                          -P ${SOURCE}/cmake/${script}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(passed FALSE)
  if(rc EQUAL 0 AND EXISTS ${stamp})
    set(passed TRUE)
  endif()
  set(ok TRUE)
  if((expect STREQUAL "pass") AND NOT passed OR (expect STREQUAL "fail") AND passed)
    set(ok FALSE)
  endif()
  foreach(pattern ${ARGN})
    if(NOT out MATCHES "${pattern}")
      set(ok FALSE)
    endif()
  endforeach()
  if(NOT ok)
    message("${tree}: ${script} should ${expect} and say ${ARGN}; it said (exit ${rc}):\n${out}")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
  endif()
endfunction()

# Every allowed direction of the patch/ folders, with a diamond (no circle).
write_tree(allowed
  app/Version.h -
  patch/lists/List.h app/Version.h
  patch/log/Log.h patch/lists/List.h
  patch/trust/Key.h patch/lists/List.h
  patch/plan/Plan.h "patch/trust/Key.h,patch/log/Log.h,patch/lists/List.h"
  patch/progress/Watch.h -
  patch/expand/Expand.h -
  patch/win/Engine.h "patch/plan/Plan.h,patch/progress/Watch.h,patch/expand/Expand.h"
  tools/Tool.cpp "patch/trust/Key.h,patch/progress/Watch.h"
  tests/host/Test.cpp "patch/plan/Plan.h,patch/expand/Expand.h")
expect_check(CheckLayers.cmake allowed pass)
expect_check(CheckIncludeCircles.cmake allowed pass)

# A direct circle, one through three files (one named beside its includer) that a
# file only leads into, and a header that includes itself.
write_tree(circles
  net/A.h net/B.h
  net/B.h net/A.h
  ui/Zz.cpp ui/X.h
  ui/X.h ui/Y.h
  ui/Y.h "Z.h,app/Leaf.h"
  ui/Z.h ui/X.h
  app/Leaf.h -
  tools/Self.h tools/Self.h)
expect_check(CheckIncludeCircles.cmake circles fail
  "include circle: net/A\\.h -> net/B\\.h -> net/A\\.h\n"
  "include circle: ui/X\\.h -> ui/Y\\.h -> ui/Z\\.h -> ui/X\\.h\n"
  "include circle: tools/Self\\.h -> tools/Self\\.h\n"
  "3 include circle")

# Each folder of patch/ reaching where it may not, and a file directly in patch/.
write_tree(against
  patch/lists/List.h patch/trust/Key.h
  patch/trust/Key.h "patch/progress/Watch.h,patch/log/Log.h"
  patch/log/Log.h patch/plan/Plan.h
  patch/plan/Plan.h patch/expand/Expand.h
  patch/progress/Watch.h patch/lists/List.h
  patch/expand/Expand.h patch/win/Engine.h
  patch/win/Engine.h -
  patch/Loose.h -)
expect_check(CheckLayers.cmake against fail
  "patch/lists/List\\.h: includes \"patch/trust/Key\\.h\""
  "patch/trust/Key\\.h: includes \"patch/progress/Watch\\.h\""
  "patch/trust/Key\\.h: includes \"patch/log/Log\\.h\""
  "patch/log/Log\\.h: includes \"patch/plan/Plan\\.h\""
  "patch/plan/Plan\\.h: includes \"patch/expand/Expand\\.h\""
  "patch/progress/Watch\\.h: includes \"patch/lists/List\\.h\""
  "patch/expand/Expand\\.h: includes \"patch/win/Engine\\.h\""
  "patch/Loose\\.h: sits directly in patch/"
  "8 file")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include check case(s) failed")
endif()
