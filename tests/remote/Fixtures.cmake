# The SSH servers of the remote tests (tests/remote/ssh_fixture.sh): OpenSSH's server and the scripted
# servers beside it, on 127.0.0.1, started before the session tests and stopped after them. Their ports,
# the test user and its password, and the ports of the SSH agents, land in the folder "ssh_fixture"
# beside the test programs.
find_program(ORVANE_BASH bash)
set(ORVANE_SSH_FIXTURE_DIR ${CMAKE_BINARY_DIR}/tests/ssh_fixture)
add_test(NAME fixtures.ssh_server.start
         COMMAND ${ORVANE_BASH} ${CMAKE_CURRENT_LIST_DIR}/ssh_fixture.sh start ${ORVANE_SSH_FIXTURE_DIR})
add_test(NAME fixtures.ssh_server.stop
         COMMAND ${ORVANE_BASH} ${CMAKE_CURRENT_LIST_DIR}/ssh_fixture.sh stop ${ORVANE_SSH_FIXTURE_DIR})
set_tests_properties(fixtures.ssh_server.start PROPERTIES FIXTURES_SETUP ssh_server TIMEOUT 120)
set_tests_properties(fixtures.ssh_server.stop PROPERTIES FIXTURES_CLEANUP ssh_server TIMEOUT 60)
set(ORVANE_TEST_PROPERTIES_remote_SshSession_test FIXTURES_REQUIRED ssh_server)
set(ORVANE_TEST_PROPERTIES_remote_SftpFiles_test FIXTURES_REQUIRED ssh_server)
# The agent tests serve the OpenSSH agent's named pipe, which every automatic sign-in of the links
# (and of the Server Files panel's listing) and remote documents would find: they never run beside the agent tests.
set(ORVANE_TEST_PROPERTIES_remote_Links_test FIXTURES_REQUIRED ssh_server RESOURCE_LOCK ssh_agent_pipe)
set(ORVANE_TEST_PROPERTIES_remote_Agent_test FIXTURES_REQUIRED ssh_server RESOURCE_LOCK ssh_agent_pipe)
set(ORVANE_TEST_PROPERTIES_remote_RemoteDocs_test FIXTURES_REQUIRED ssh_server RESOURCE_LOCK ssh_agent_pipe)
set(ORVANE_TEST_PROPERTIES_remote_RemotePanel_test FIXTURES_REQUIRED ssh_server RESOURCE_LOCK ssh_agent_pipe)
