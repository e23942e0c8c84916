// Signing in with the identities of an SSH agent: real ssh-agents (tests/remote/agent_relay.py, started
// with the SSH servers by tests/remote/ssh_fixture.sh) reached through the named pipe that
// tests/helpers/agent_pipe.exe serves, against OpenSSH's server of the fixture.
//
// The agents, by name, list: "signer" a6; "fifth" a1 a2 a3 a4 a6; "seven" a1 to a7; "three" a1 a2 a3;
// "four" a1 to a4; "empty" nothing; "rsa" the RSA key ar. The server takes a6, a7 and ar only.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "base/Text.h"
#include "remote/SshFixture.h"
#include "remote/SshSession.h"
#include "support/TestSupport.h"

using namespace sftp;
using namespace sshtest;

namespace {

// The port of the fixture's agent of that name; "hangs up" a port where nothing listens, so that the
// pipe takes each client and lets it go at once.
int AgentPort(const std::string& name) {
    if (name == "hangs up") return ClosedPort();
    static const std::map<std::string, int> ports = [] {
        std::map<std::string, int> read;
        std::string text;
        if (ReadWholeFile(testsupport::TestBinFolder() + L"\\ssh_fixture\\agents", text)) {
            std::istringstream in(text);
            std::string agent;
            int port = 0;
            while (in >> agent >> port) read[agent] = port;
        }
        return read;
    }();
    return ports.count(name) ? ports.at(name) : 0;
}

// The named pipe served for the scope's life, passing its clients on to the port (an agent's, see
// AgentPort); SIGNAL, when given, is made once a request went on.
class AgentPipe {
public:
    AgentPipe(const std::wstring& pipe, int port, const std::wstring& signal = L"") {
        if (port == 0) return;
        const std::wstring helper = JoinPath(testsupport::TestBinFolder(), L"agent_pipe.exe");
        std::wstring args = pipe + L" " + std::to_wstring(port) + L" " + std::to_wstring(GetCurrentProcessId());
        if (!signal.empty()) args += L" \"" + signal + L"\"";
        if (!child_.Start(helper, args, testsupport::TestBinFolder())) return;
        // Waits for the helper to serve its pipe (a start under a loaded Wine takes a while).
        for (int i = 0; i < 600 && !serving_; ++i) {
            serving_ = WaitNamedPipeW(pipe.c_str(), 1) || GetLastError() == ERROR_SEM_TIMEOUT;
            if (!serving_ && WaitForSingleObject(child_.pi.hProcess, 50) == WAIT_OBJECT_0) break;
        }
    }
    bool Serving() const { return serving_; }

private:
    testsupport::Child child_;
    bool serving_ = false;
};

// SSH_AUTH_SOCK for the scope (none for nullptr), set the way a program's start sets it: both the
// system's copy, which the session reads, and the C library's, which libssh2 reads.
class AgentVariable {
public:
    explicit AgentVariable(const wchar_t* value) {
        if (const char* old = getenv("SSH_AUTH_SOCK")) previous_ = old;
        Set(value ? ToUtf8(value) : std::string());
    }
    ~AgentVariable() { Set(previous_.value_or("")); }

private:
    static void Set(const std::string& value) { _putenv(("SSH_AUTH_SOCK=" + value).c_str()); }  // empty: none
    std::optional<std::string> previous_;
};

class SshAgent : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(TheServers().error, "");
        ASSERT_NE(AgentPort("signer"), 0) << "the agents of the SSH fixture are missing (tests/remote/ssh_fixture.sh)";
        CreateDirectoryW((dir / L"data").c_str(), nullptr);
        // Default key files: "id_ed25519" a key the server does not take, "id_ecdsa" one it takes.
        CreateDirectoryW(defaults.c_str(), nullptr);
        std::string stranger, taken;
        ASSERT_TRUE(ReadWholeFile(keys + L"stranger", stranger));
        ASSERT_TRUE(ReadWholeFile(keys + L"ec_pem", taken));
        ASSERT_TRUE(WriteWholeFile(defaults + L"\\id_ed25519", stranger));
        ASSERT_TRUE(WriteWholeFile(defaults + L"\\id_ecdsa", taken));
        // A folder whose first key file asks for a passphrase.
        CreateDirectoryW(protectedDefaults.c_str(), nullptr);
        std::string protectedKey;
        ASSERT_TRUE(ReadWholeFile(keys + L"ed_pass", protectedKey));
        ASSERT_TRUE(WriteWholeFile(protectedDefaults + L"\\id_ed25519", protectedKey));
    }

    // Opens a session to OpenSSH's server with automatic sign-in (or none) and the default key files
    // of the folder; the questions asked go into `script`.
    std::string Open(Script& script, bool automatic, const std::wstring& sshFolder) {
        const int port = Port("sshd");
        EXPECT_TRUE(WriteWholeFile(ownFile, RecordedLine(port)));
        Options options = MakeOptions(script, dir / L"user_known_hosts", ownFile);
        options.automatic = automatic;
        options.sshFolder = sshFolder;
        Connection connection(TheServers().user, "127.0.0.1", port, options);
        Session session(&connection);
        return Describe(TryOpen(session));
    }

    testsupport::TempDir dir;
    const std::wstring ownFile = dir / L"data\\known_hosts";
    const std::wstring keys = testsupport::TestBinFolder() + L"\\ssh_fixture\\keys\\";
    const std::wstring defaults = dir / L"ssh";
    const std::wstring protectedDefaults = dir / L"ssh_protected";
};

const std::wstring kOwnPipe = L"\\\\.\\pipe\\orvane-agent-" + std::to_wstring(GetCurrentProcessId());

}  // namespace

// Every identity offered counts, with the default key files after them, five in all; a password is
// asked (and refused here) once none of them let the user in.
TEST_F(SshAgent, IdentitiesAndDefaultKeyFilesShareFiveTries) {
    AgentVariable variable(kOwnPipe.c_str());
    struct Case {
        const char* name;
        const char* agent;  // nullptr: nothing serves the pipe
        bool automatic;
        std::wstring sshFolder;
        std::string result;
        std::vector<int> asked;
    } cases[] = {
        {"the agent's identity signs in before any key file", "signer", true, protectedDefaults, "opened", {}},
        {"the fifth identity is tried", "fifth", true, L"", "opened", {}},
        {"an RSA identity signs with SHA-2", "rsa", true, L"", "opened", {}},
        {"seven identities: five tried, then no key file", "seven", true, defaults, "kind 1 \"\"", {2}},
        {"three identities leave two tries for the key files", "three", true, defaults, "opened", {}},
        {"four identities leave one try: the refused key file", "four", true, defaults, "kind 1 \"\"", {2}},
        {"an agent without identities", "empty", true, defaults, "opened", {}},
        {"no agent on the pipe: the key files", nullptr, true, defaults, "opened", {}},
        {"an agent that hangs up: the key files", "hangs up", true, defaults, "opened", {}},
        {"no agent and no key file", nullptr, true, L"", "kind 1 \"\"", {2}},
        {"sign-in not automatic: the agent is not asked", "signer", false, L"", "kind 1 \"\"", {2}},
    };
    for (const Case& c : cases) {
        std::optional<AgentPipe> pipe;
        if (c.agent) {
            pipe.emplace(kOwnPipe, AgentPort(c.agent));
            ASSERT_TRUE(pipe->Serving()) << c.name;
        }
        Script script;
        EXPECT_EQ(Open(script, c.automatic, c.sshFolder), c.result) << c.name;
        EXPECT_EQ(Kinds(script), c.asked) << c.name;
    }
}

// SSH_AUTH_SOCK naming no pipe (a Unix socket of a Linux or Cygwin shell) means the OpenSSH agent of
// Windows; one naming a pipe is taken as it is.
TEST_F(SshAgent, FindsTheAgentFromSshAuthSock) {
    AgentPipe windowsAgent(L"\\\\.\\pipe\\openssh-ssh-agent", AgentPort("signer"));
    ASSERT_TRUE(windowsAgent.Serving()) << "is another program serving the OpenSSH agent's pipe?";
    const std::wstring nobody = kOwnPipe + L"-nobody";
    struct Case {
        const wchar_t* variable;
        std::string result;
        std::vector<int> asked;
    } cases[] = {
        {nullptr, "opened", {}},
        {L"/tmp/ssh-XXXXkq3b/agent.4711", "opened", {}},
        {nobody.c_str(), "kind 1 \"\"", {2}},
    };
    for (const Case& c : cases) {
        const std::string name = c.variable ? ToUtf8(c.variable) : "(not set)";
        AgentVariable variable(c.variable);
        Script script;
        EXPECT_EQ(Open(script, true, L""), c.result) << name;
        EXPECT_EQ(Kinds(script), c.asked) << name;
    }
}

// libssh2 waits for the agent's pipe without a limit: an agent that takes a request and never answers
// (the fixture's server that stalls every connection) still gives way to a cancel request and to the
// sign-in deadline.
TEST_F(SshAgent, AnAgentThatNeverAnswersGivesWayToCancelAndTheDeadline) {
    AgentVariable variable(kOwnPipe.c_str());
    const std::wstring signal = dir / L"agent_asked";
    AgentPipe pipe(kOwnPipe, Port("stall"), signal);
    ASSERT_TRUE(pipe.Serving());
    struct Case {
        const char* name;
        bool cancel;  // once the agent has the request
        unsigned signInMs;
        std::string result;
    } cases[] = {
        {"cancelled while the agent is asked", true, 90000, "kind 1 \"\""},
        {"the sign-in deadline passes", false, 2500, "kind 2 \"timed out\""},
    };
    const int port = Port("sshd");
    ASSERT_TRUE(WriteWholeFile(ownFile, RecordedLine(port)));
    for (const Case& c : cases) {
        DeleteFileW(signal.c_str());
        // Left for good when the session never returns: its thread still uses them.
        auto* script = new Script;
        Options options = MakeOptions(*script, dir / L"user_known_hosts", ownFile);
        options.automatic = true;
        options.deadlines.signInMs = c.signInMs;
        auto* connection = new Connection(TheServers().user, "127.0.0.1", port, options);
        auto* session = new Session(connection);
        auto result = std::make_shared<std::promise<std::string>>();
        std::future<std::string> done = result->get_future();
        std::thread([result, session] { result->set_value(Describe(TryOpen(*session))); }).detach();
        if (c.cancel) {
            for (int i = 0; i < 1200 && GetFileAttributesW(signal.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
            ASSERT_NE(GetFileAttributesW(signal.c_str()), INVALID_FILE_ATTRIBUTES) << c.name << ": the agent was never asked";
            connection->cancelRequested = true;
        }
        if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << c.name << ": the sign-in still waits for the agent";
            continue;
        }
        EXPECT_EQ(done.get(), c.result) << c.name;
        EXPECT_NE(GetFileAttributesW(signal.c_str()), INVALID_FILE_ATTRIBUTES) << c.name << ": the agent was never asked";
        delete session;
        delete connection;
        delete script;
    }
}
