# Fixtures of the base tests that run natively beside the Windows test programs:
# node's RegExp answers the regular-expression dialect table, Python's json module writes the
# reference results of the JSON tests, and a small Python HTTP server on 127.0.0.1 serves the HTTP
# client's tests.
set(ORVANE_TESTS_OUT ${CMAKE_BINARY_DIR}/tests)

find_program(ORVANE_NODE NAMES node nodejs)
if(ORVANE_NODE)
  add_test(NAME fixtures.regex_reference
           COMMAND ${ORVANE_NODE} ${CMAKE_CURRENT_LIST_DIR}/regex_reference.js
                   ${CMAKE_CURRENT_LIST_DIR}/../data/base/regex_dialect.json ${ORVANE_TESTS_OUT}/regex_reference.txt)
  set_tests_properties(fixtures.regex_reference PROPERTIES FIXTURES_SETUP regex_reference TIMEOUT 60)
  set(ORVANE_TEST_PROPERTIES_base_Regex_test FIXTURES_REQUIRED regex_reference)
else()
  message(WARNING "node is missing: the regular-expression dialect test will fail")
endif()

find_program(ORVANE_PYTHON3 NAMES python3)
if(NOT ORVANE_PYTHON3)
  message(WARNING "python3 is missing: the JSON reference and HTTP client tests will fail")
  return()
endif()

add_test(NAME fixtures.json_reference
         COMMAND ${ORVANE_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/json_reference.py
                 ${ORVANE_TESTS_OUT}/json_reference.txt)
set_tests_properties(fixtures.json_reference PROPERTIES FIXTURES_SETUP json_reference TIMEOUT 120)
set(ORVANE_TEST_PROPERTIES_base_Json_test FIXTURES_REQUIRED json_reference)

add_test(NAME fixtures.http_server.start
         COMMAND ${ORVANE_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/http_test_server.py start
                 ${ORVANE_TESTS_OUT}/http_test_server.port)
add_test(NAME fixtures.http_server.stop
         COMMAND ${ORVANE_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/http_test_server.py stop
                 ${ORVANE_TESTS_OUT}/http_test_server.port)
set_tests_properties(fixtures.http_server.start PROPERTIES FIXTURES_SETUP http_server TIMEOUT 60)
set_tests_properties(fixtures.http_server.stop PROPERTIES FIXTURES_CLEANUP http_server TIMEOUT 60)
set(ORVANE_TEST_PROPERTIES_base_Http_test FIXTURES_REQUIRED http_server)
