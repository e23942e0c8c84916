# The loopback relay through which Windows test programs run Linux programs (tests/lsp/relay.py):
# started once per run on 127.0.0.1, its port and token in "relay.port" beside the test programs,
# stopped at the end of the run (and by itself after a time limit). It runs only the programs named
# here: the language servers that the client's tests talk to (and the checkers their reports are
# compared with), and git for the Git runner's tests
# (tests/git: relay.exe copied as git.exe stands for Git for Windows).
find_program(ORVANE_PYTHON3 NAMES python3)
if(NOT ORVANE_PYTHON3)
  message(WARNING "python3 is missing: the tests against real language servers will fail")
  return()
endif()

set(ORVANE_RELAY_PORT_FILE ${CMAKE_BINARY_DIR}/tests/relay.port)
# git runs for the Git tests; clang-14, pyflakes, clang-format-14 and autopep8 only give the reference of what the
# servers report and make.
set(ORVANE_RELAY_PROGRAMS --allow clangd:lsp --allow pylsp:lsp --allow git:raw --allow clang-14:raw
                          --allow pyflakes=/usr/bin/python3:raw
                          --allow clang-format-14:raw --allow autopep8=/usr/bin/python3:raw)
add_test(NAME fixtures.relay.start
         COMMAND ${ORVANE_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/relay.py start ${ORVANE_RELAY_PORT_FILE}
                 ${ORVANE_RELAY_PROGRAMS})
add_test(NAME fixtures.relay.stop
         COMMAND ${ORVANE_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/relay.py stop ${ORVANE_RELAY_PORT_FILE})
set_tests_properties(fixtures.relay.start PROPERTIES FIXTURES_SETUP relay TIMEOUT 60)
set_tests_properties(fixtures.relay.stop PROPERTIES FIXTURES_CLEANUP relay TIMEOUT 60)
set(ORVANE_TEST_PROPERTIES_lsp_RealServers_test FIXTURES_REQUIRED relay)
# The Git tests' properties, with the relay among their fixtures, are set in tests/git/Fixtures.cmake.
