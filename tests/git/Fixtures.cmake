# The Git runner's tests against real git reach it through the test relay (tests/lsp/Fixtures.cmake). The
# repositories that GitRelay_test.cpp only reads are made natively before it runs
# (tests/git/relay_repositories.sh): through the relay each git command to make them would start Wine.
add_test(NAME fixtures.git_repositories
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/relay_repositories.sh ${CMAKE_BINARY_DIR}/tests/relay-repositories)
add_test(NAME fixtures.git_repositories.remove
         COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/tests/relay-repositories)
set_tests_properties(fixtures.git_repositories PROPERTIES FIXTURES_SETUP git_repositories TIMEOUT 120)
set_tests_properties(fixtures.git_repositories.remove PROPERTIES FIXTURES_CLEANUP git_repositories TIMEOUT 60)
# One property with both fixtures: the escaped ";" keeps the two names one value through
# tests/support/AddCases.cmake.
set(ORVANE_TEST_PROPERTIES_git_GitRelay_test FIXTURES_REQUIRED "relay\\;git_repositories")
set(ORVANE_TEST_PROPERTIES_git_GitMarksRelay_test FIXTURES_REQUIRED relay)
set(ORVANE_TEST_PROPERTIES_git_GitBlameRelay_test FIXTURES_REQUIRED relay)
