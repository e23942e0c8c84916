# The references of the terminal's capture and key tests, made natively in the test step: pyte, an
# emulator of its own, replays the recorded captures of tests/data/terminal, and infocmp gives the
# xterm-256color key sequences. Debian's python3 carries pyte (python3-pyte).
find_program(ORVANE_PYTE_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT ORVANE_PYTE_PYTHON)
  message(WARNING "/usr/bin/python3 is missing: the terminal capture and key tests will fail")
  return()
endif()
add_test(NAME fixtures.terminal_reference
         COMMAND ${ORVANE_PYTE_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/terminal_reference.py
                 ${CMAKE_CURRENT_LIST_DIR}/../data/terminal ${CMAKE_BINARY_DIR}/tests/fixtures/terminal)
set_tests_properties(fixtures.terminal_reference PROPERTIES FIXTURES_SETUP terminal_reference TIMEOUT 120)
set(ORVANE_TEST_PROPERTIES_terminal_ScreenCapture_test FIXTURES_REQUIRED terminal_reference)
set(ORVANE_TEST_PROPERTIES_terminal_ScreenKeys_test FIXTURES_REQUIRED terminal_reference)
