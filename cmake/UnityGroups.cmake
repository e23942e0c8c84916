# orvane_unity_groups(OUT SIZE <n> INCLUDE <folder>... SOURCES <source>...)
# Gives each source its UNITY_GROUP, or has it compiled alone, for the targets of the calling folder
# that compile in groups (UNITY_BUILD_MODE GROUP): tests/support/unity_groups.py puts together, at most
# SIZE a unit, only sources of one folder whose file-scope names cannot meet, also through the project
# headers they include (looked up in the INCLUDE folders); OUT is the file of CMake commands it writes.
# The grouping is asked again whenever one of the sources changes.
function(orvane_unity_groups out)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SIZE" "INCLUDE;SOURCES")
  set(script ${CMAKE_SOURCE_DIR}/tests/support/unity_groups.py)
  set(command python3 ${script} --size ${arg_SIZE} --out ${out})
  foreach(folder ${arg_INCLUDE})
    list(APPEND command --include ${folder})
  endforeach()
  execute_process(COMMAND ${command} ${arg_SOURCES} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "tests/support/unity_groups.py failed (${status})")
  endif()
  include(${out})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${arg_SOURCES} ${script})
endfunction()
