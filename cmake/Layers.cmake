# The include checks: run cmake/CheckLayers.cmake and cmake/CheckIncludeCircles.cmake
# whenever a source or header of the launcher, its tests or tools changes, before any
# layer library is compiled. A file that includes a header its layer may not see, or
# files that include each other in a circle, fail the build.
include(${CMAKE_SOURCE_DIR}/cmake/TreeIncludes.cmake)
zr_checked_files(ZR_LAYERED_FILES ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS)
list(TRANSFORM ZR_LAYERED_FILES PREPEND ${CMAKE_SOURCE_DIR}/)
set(ZR_INCLUDE_STAMPS "")
foreach(check Layers IncludeCircles)
  set(stamp ${CMAKE_BINARY_DIR}/include-check-${check}.ok)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DSTAMP=${stamp}
            -P ${CMAKE_SOURCE_DIR}/cmake/Check${check}.cmake
    DEPENDS ${ZR_LAYERED_FILES} ${CMAKE_SOURCE_DIR}/cmake/Check${check}.cmake
            ${CMAKE_SOURCE_DIR}/cmake/TreeIncludes.cmake
    COMMENT "Checking the includes (cmake/Check${check}.cmake)"
    VERBATIM)
  list(APPEND ZR_INCLUDE_STAMPS ${stamp})
endforeach()
add_custom_target(zr_layers DEPENDS ${ZR_INCLUDE_STAMPS})
add_dependencies(zr_core zr_layers)
if(WIN32)
  add_dependencies(zr_framework zr_layers)
  add_dependencies(zr_platform zr_layers)
  add_dependencies(zr_ui zr_layers)
endif()
