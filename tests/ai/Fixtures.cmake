# The stand-in of the Claude Messages API that the AI client's tests talk to: a small Python server on
# 127.0.0.1, started before them and stopped after them like the HTTP client's test server.
set(ORVANE_TESTS_OUT ${CMAKE_BINARY_DIR}/tests)
find_program(ORVANE_PYTHON3 NAMES python3)
if(NOT ORVANE_PYTHON3)
  message(WARNING "python3 is missing: the Claude client's server tests will fail")
  return()
endif()
add_test(NAME fixtures.claude_server.start
         COMMAND ${ORVANE_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/claude_test_server.py start
                 ${ORVANE_TESTS_OUT}/claude_test_server.port)
add_test(NAME fixtures.claude_server.stop
         COMMAND ${ORVANE_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/claude_test_server.py stop
                 ${ORVANE_TESTS_OUT}/claude_test_server.port)
set_tests_properties(fixtures.claude_server.start PROPERTIES FIXTURES_SETUP claude_server TIMEOUT 60)
set_tests_properties(fixtures.claude_server.stop PROPERTIES FIXTURES_CLEANUP claude_server TIMEOUT 60)
set(ORVANE_TEST_PROPERTIES_ai_ClaudeServer_test FIXTURES_REQUIRED claude_server)
set(ORVANE_TEST_PROPERTIES_ai_AiJobs_test FIXTURES_REQUIRED claude_server)
# The plug-in catalogue and its packages, and the update information with the stand-in setup, come from the
# same stand-in.
set(ORVANE_TEST_PROPERTIES_plugins_CatalogueServer_test FIXTURES_REQUIRED claude_server)
# The Manage Plugins dialog fetches and downloads from it too, and runs plug-ins' Lua code beside the
# scripting tests' data.
set(ORVANE_TEST_PROPERTIES_plugins_ManagePluginsWindow_test FIXTURES_REQUIRED claude_server
    RESOURCE_LOCK orvane_scripts_data)
set(ORVANE_TEST_PROPERTIES_plugins_UpdateInstall_test FIXTURES_REQUIRED claude_server)
set(ORVANE_TEST_PROPERTIES_ai_AiCommandWindow_test FIXTURES_REQUIRED claude_server)
set(ORVANE_TEST_PROPERTIES_plugins_UpdateCheck_test FIXTURES_REQUIRED claude_server)
