# Folders with links (tests/support/make_link_folders.sh), made anew for every run before the tests
# that use them: the sources that call testsupport::LinkFolder are listed here.
add_test(NAME fixtures.link_folders
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/make_link_folders.sh ${CMAKE_BINARY_DIR}/tests/links
                 ${CMAKE_CURRENT_LIST_DIR}/..)
set_tests_properties(fixtures.link_folders PROPERTIES FIXTURES_SETUP link_folders TIMEOUT 60)
foreach(source base_FileIdentity_test base_SafeWrite_test document_Document_test shell_AppFindDoc_test
               shell_LeftSaves_test shell_Session_test lsp_EditLinks_test search_FileSearchLinks_test)
  list(APPEND ORVANE_TEST_PROPERTIES_${source} FIXTURES_REQUIRED link_folders)
endforeach()
