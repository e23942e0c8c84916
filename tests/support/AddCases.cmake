# How the cases of a test program become ctest tests.
#
# After a test program is built, tests/support/ListCases.cmake asks it for its cases and writes one
# ctest test per case, "<sub>.<Suite>.<Case>", and a few runners, "<sub>.run_cases_<n>" (label
# "batch"). A runner starts the program once for a share of its cases (tests/support/run_cases.sh)
# and keeps each case's verdict and output; each case's test then reports that verdict with the case's
# own output (tests/support/run_case.sh), so ctest still shows every case by name with its verdict and
# failure text, while Wine starts a program a few times instead of once per case.
#
# A case's test runs the case alone, in a process of its own, when no runner of the same ctest run gave
# it a verdict: when a filter selects the case but not its runner (ctest -R 'shell\.Frame'), when the
# runners are left out (ctest -LE batch runs every case alone), and for the cases that must have a
# process of their own (ORVANE_OWN_PROCESS in the test source, see tests/support/TestSupport.h).
#
# Properties: a source tests/<sub>/<Name>_test.cpp whose text mentions the clipboard runs its cases
# under RESOURCE_LOCK clipboard, one that gives keys to the system's input (SendInput) runs them
# RUN_SERIAL, and ORVANE_TEST_PROPERTIES_<sub>_<Name>_test (set by a
# tests/<sub>/Fixtures.cmake) gives all its cases more properties; the runner of such cases carries the
# same properties (the cases of one source with properties share runners only with sources that have
# the same properties).
set(ORVANE_CASES_PER_RUN 40 CACHE STRING "Test cases that one runner runs in one process")

function(orvane_add_cases target sub)
  set(plan ${CMAKE_CURRENT_BINARY_DIR}/${target}_plan.cmake)
  set(text "# written by tests/support/AddCases.cmake\n")
  string(APPEND text "set(SUB [==[${sub}]==])\nset(TARGET [==[${target}]==])\n")
  string(APPEND text "set(EMULATOR [==[${CMAKE_CROSSCOMPILING_EMULATOR}]==])\n")
  string(APPEND text "set(SUPPORT [==[${CMAKE_CURRENT_SOURCE_DIR}/support]==])\n")
  string(APPEND text "set(WORKDIR [==[${CMAKE_BINARY_DIR}/tests]==])\n")
  string(APPEND text "set(PER_RUN ${ORVANE_CASES_PER_RUN})\n")
  foreach(src ${ARGN})
    get_filename_component(name ${src} NAME_WE)
    set(props "${ORVANE_TEST_PROPERTIES_${sub}_${name}}")   # quoted: a value may hold an escaped ";"
    # The desktop has one clipboard: the cases that may use it run one program at a time.
    file(READ ${src} source)
    if(source MATCHES "Clipboard")
      list(APPEND props RESOURCE_LOCK clipboard)
    endif()
    # Keys given to the system's input (SendInput) reach whichever window has the focus, and every other
    # window test takes it now and then: the cases that press keys that way run alone.
    if(source MATCHES "SendInput")
      list(APPEND props RUN_SERIAL TRUE)
    endif()
    string(APPEND text "set(PROPS_${name} [==[${props}]==])\n")
  endforeach()
  file(WRITE ${plan}.new "${text}")
  file(COPY_FILE ${plan}.new ${plan} ONLY_IF_DIFFERENT)
  set(cases ${CMAKE_CURRENT_BINARY_DIR}/${target}_cases.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D PLAN=${plan} -D EXE=$<TARGET_FILE:${target}> -D OUT=${cases}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/support/ListCases.cmake
    BYPRODUCTS ${cases}
    VERBATIM)
  # ctest reads the cases from the file the build wrote; before the program is built there is one
  # failing test in their place.
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(WRITE ${include}
    "if(EXISTS [==[${cases}]==])\n  include([==[${cases}]==])\nelse()\n"
    "  add_test([==[${sub}.NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()
