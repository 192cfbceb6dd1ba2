# cmake -DSOURCE=<source tree> -DWORK=<empty scratch folder> -P include_checks_test.cmake
#
# Runs cmake/CheckIncludeCircles.cmake and cmake/CheckLayers.cmake on small trees
# written into WORK: each tree must pass or fail as stated, with the files named.
cmake_minimum_required(VERSION 3.20)
set(failures 0)

# Writes a fresh tree: pairs of (file, what it includes: ',' between several, '-' for
# nothing).
function(write_tree tree)
  file(REMOVE_RECURSE ${WORK}/${tree})
  set(pairs ${ARGN})
  list(LENGTH pairs count)
  math(EXPR last "${count} - 2")
  foreach(i RANGE 0 ${last} 2)
    list(GET pairs ${i} file)
    math(EXPR next "${i} + 1")
    list(GET pairs ${next} includes)
    set(text "#pragma once\n")
    string(REPLACE "," ";" includes "${includes}")
    list(REMOVE_ITEM includes -)
    foreach(header IN LISTS includes)
      string(APPEND text "#include \"${header}\"\n")
    endforeach()
    file(WRITE ${WORK}/${tree}/${file} "${text}int unused_${i};\n")
  endforeach()
endfunction()

# Runs a check on a tree; `expect` is "pass" or "fail"; the output must match every
# further argument.
function(expect_check script tree expect)
  set(stamp ${WORK}/${tree}.stamp)
  file(REMOVE ${stamp})
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK}/${tree} -DSTAMP=${stamp}
                          -P ${SOURCE}/cmake/${script}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(ok TRUE)
  if(expect STREQUAL "pass" AND (NOT rc EQUAL 0 OR NOT EXISTS ${stamp}))
    set(ok FALSE)
  elseif(expect STREQUAL "fail" AND (rc EQUAL 0 OR EXISTS ${stamp}))
    set(ok FALSE)
  endif()
  foreach(pattern ${ARGN})
    if(NOT out MATCHES "${pattern}")
      message("${tree}: no \"${pattern}\" in the output")
      set(ok FALSE)
    endif()
  endforeach()
  if(NOT ok)
    message("${tree}: ${script} should ${expect}; it said (exit ${rc}):\n${out}")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
  endif()
endfunction()

# Circles. A diamond (two paths to one header) is no circle.
write_tree(diamond
  patch/lists/A.h "patch/lists/B.h,patch/lists/C.h"
  patch/lists/B.h patch/lists/D.h
  patch/lists/C.h patch/lists/D.h
  patch/lists/D.h -
  patch/lists/A.cpp "patch/lists/A.h,patch/lists/D.h")
expect_check(CheckIncludeCircles.cmake diamond pass)

write_tree(direct
  patch/lists/A.h patch/lists/B.h
  patch/lists/B.h patch/lists/A.h)
expect_check(CheckIncludeCircles.cmake direct fail
  "include circle: patch/lists/A\\.h -> patch/lists/B\\.h -> patch/lists/A\\.h"
  "1 include circle")

# Through three files, one of them named beside its includer; a file that only leads
# into the circle is not part of it, and one the circle includes is not either.
write_tree(through
  app/Entry.cpp patch/trust/A.h
  patch/trust/A.h "patch/trust/B.h,app/Leaf.h"
  patch/trust/B.h C.h
  patch/trust/C.h patch/trust/A.h
  app/Leaf.h -)
expect_check(CheckIncludeCircles.cmake through fail
  "include circle: patch/trust/A\\.h -> patch/trust/B\\.h -> patch/trust/C\\.h -> patch/trust/A\\.h\n"
  "1 include circle")

# Two circles apart, and a header that includes itself.
write_tree(several
  net/A.h net/B.h
  net/B.h net/A.h
  ui/X.h ui/Y.h
  ui/Y.h "ui/Z.h,net/A.h"
  ui/Z.h ui/X.h
  tools/Self.h tools/Self.h)
expect_check(CheckIncludeCircles.cmake several fail
  "net/A\\.h -> net/B\\.h -> net/A\\.h"
  "ui/X\\.h -> ui/Y\\.h -> ui/Z\\.h -> ui/X\\.h"
  "tools/Self\\.h -> tools/Self\\.h"
  "3 include circle")

# The folders of patch/: plan above trust and log, both above lists; the portable core
# below the platform; tools and host tests see the core.
write_tree(layered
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
expect_check(CheckLayers.cmake layered pass)

write_tree(upward
  patch/lists/List.h patch/trust/Key.h
  patch/trust/Key.h "patch/progress/Watch.h,patch/log/Log.h"
  patch/log/Log.h patch/plan/Plan.h
  patch/plan/Plan.h patch/expand/Expand.h
  patch/progress/Watch.h patch/lists/List.h
  patch/expand/Expand.h patch/win/Engine.h
  patch/win/Engine.h -
  tools/Tool.cpp patch/win/Engine.h)
expect_check(CheckLayers.cmake upward fail
  "patch/lists/List\\.h: includes \"patch/trust/Key\\.h\""
  "patch/trust/Key\\.h: includes \"patch/progress/Watch\\.h\""
  "patch/trust/Key\\.h: includes \"patch/log/Log\\.h\""
  "patch/log/Log\\.h: includes \"patch/plan/Plan\\.h\""
  "patch/plan/Plan\\.h: includes \"patch/expand/Expand\\.h\""
  "patch/progress/Watch\\.h: includes \"patch/lists/List\\.h\""
  "patch/expand/Expand\\.h: includes \"patch/win/Engine\\.h\""
  "tools/Tool\\.cpp: includes \"patch/win/Engine\\.h\""
  "8 file")

write_tree(flat
  patch/Loose.h -
  patch/lists/List.h -)
expect_check(CheckLayers.cmake flat fail "patch/Loose\\.h: sits directly in patch/" "1 file")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include check case(s) failed")
endif()
message("include checks: every case as expected")
