# cmake -DROOT=<source tree> -DSTAMP=<file> -P CheckLayers.cmake
#
# Which headers of the tree each folder may include, lowest layer first:
#   core      app/ net/ (files directly there) and the folders of patch/ by concern:
#             portable headers of the core; app/ none of net/ or patch/, net/ none of
#             patch/. Each folder of patch/ sees app/ and itself, and of the others:
#               lists/     none (list.inf, the catalogue, names and their checks)
#               progress/  none (bars, captions, redraws, the stall bound)
#               expand/    none (bzip2 expansion)
#               log/       lists/ (the patch log, install names)
#               trust/     lists/ (manifests, signatures, hashes, keys, the verifier)
#               plan/      lists/ log/ trust/ (repair plan, version space)
#             No source sits directly in patch/.
#   framework framework/: framework/ only
#   platform  app/win/ net/win/ patch/win/: the core, the framework and win/ headers;
#             net/win/ none of patch/; patch/win/source/ (the engine's sources of
#             bytes) none of patch/win/ but the worker (BlockingCall) and the
#             reporter it pumps through
#   ui        ui/: everything above
#   entry     app/exe/ and app/win/UpdateApp.cpp, which create the main dialog
#   tools, tests/host: the core and their own folder; tests/win, tests/bench: all
# Every violation is listed; the check fails when there is one, and writes STAMP
# when there is none. Include circles are checked by CheckIncludeCircles.cmake.
set(name "[A-Za-z0-9_]+\\.h")
set(concerns "lists|progress|expand|log|trust|plan")
set(core "((app|net)/${name}|patch/(${concerns})/${name})")
set(platform "(app|net)/(win/)?${name}|patch/(${concerns}|win|win/source)/${name}|framework/")
set(sourceSees "(app|net)/(win/)?${name}|patch/(${concerns}|win/source)/${name}|patch/win/(BlockingCall|PatchReporter)\\.h|framework/${name}")
set(rules
  "^framework/;^framework/"
  "^app/exe/;."
  "^app/win/UpdateApp\\.cpp$;."
  "^app/win/;^(${platform})"
  "^net/win/;^(${platform})"
  "^patch/win/source/;^(${sourceSees})$"
  "^patch/win/;^(${platform})"
  "^app/[^/]+$;^app/${name}$"
  "^net/[^/]+$;^(app|net)/${name}$"
  "^patch/lists/;^(app/${name}|patch/lists/${name})$"
  "^patch/progress/;^(app/${name}|patch/progress/${name})$"
  "^patch/expand/;^(app/${name}|patch/expand/${name})$"
  "^patch/log/;^(app/${name}|patch/(lists|log)/${name})$"
  "^patch/trust/;^(app/${name}|patch/(lists|trust)/${name})$"
  "^patch/plan/;^(app/${name}|patch/(lists|log|trust|plan)/${name})$"
  "^ui/;^(${platform}|ui/)"
  "^tools/;^(${core}$|tools/)"
  "^tests/host/;^(${core}$|tests/host/)"
  "^tests/;.")
list(LENGTH rules ruleCount)
math(EXPR lastRule "${ruleCount} - 2")

include(${CMAKE_CURRENT_LIST_DIR}/TreeIncludes.cmake)
zr_checked_files(files ${ROOT})

set(failures 0)
foreach(file ${files})
  if(file MATCHES "^patch/[^/]+$")
    message("${file}: sits directly in patch/; it belongs in the folder of its concern")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  # The rules are pairs (files, headers they may include); the first match counts.
  set(allowed "")
  foreach(i RANGE 0 ${lastRule} 2)
    list(GET rules ${i} where)
    if(file MATCHES "${where}")
      math(EXPR next "${i} + 1")
      list(GET rules ${next} allowed)
      break()
    endif()
  endforeach()
  if(allowed STREQUAL "")
    continue()
  endif()
  zr_quoted_includes(headers ${ROOT}/${file})
  foreach(header IN LISTS headers)
    # Headers of the tree are named from its root; others (e.g. resource.h of a
    # tool) are not layered.
    if(NOT header MATCHES "^(app|net|patch|ui|framework|tools|tests)/")
      continue()
    endif()
    set(bad FALSE)
    if(NOT header MATCHES "${allowed}")
      set(bad TRUE)
    elseif(file MATCHES "^net/win/" AND header MATCHES "^patch/")
      # The engine takes the driver's replies; the driver never calls the engine.
      set(bad TRUE)
    endif()
    if(bad)
      message("${file}: includes \"${header}\", which its layer may not see")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()

zr_check_verdict(${failures} "file(s) or include(s) against the layers (see cmake/CheckLayers.cmake)")
