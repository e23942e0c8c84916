// The SSH session against real servers on 127.0.0.1 (tests/remote/ssh_fixture.sh): Debian's OpenSSH
// server with password and keyboard-interactive sign-in through PAM, and scripted servers for what
// OpenSSH never does (no sign-in method at all, garbage, a stalled key exchange, falling silent).
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Text.h"
#include "remote/KnownHosts.h"
#include "remote/SshSession.h"
#include "remote/SshFixture.h"
#include "support/TestSupport.h"

using namespace sftp;
using namespace sshtest;

namespace {

// Puts the real name lookup back however the test ends.
struct ResolverScope {
    // Installing a resolver replaces the one in place, so a second scope made while the first is
    // alive takes over from that point on.
    explicit ResolverScope(Resolver resolver) { SetResolverForTests(std::move(resolver)); }
    // This installs an empty resolver and does not bring back an earlier one. When scopes nest,
    // the end of the inner scope therefore uninstalls the outer one's resolver too.
    ~ResolverScope() { SetResolverForTests({}); }
};

// Each test gets a temporary folder of its own with two known-hosts paths in it, the user's file
// and the program's own. A test scripts the answers in a Script, opens a Session with TryOpen,
// then compares the error text and the questions the Script collected. Questions and errors number
// their kinds separately: question kind 1 reports a refused host key, while error kind 1 is a
// cancelled sign-in.
class SshSession : public testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against
    // servers that did not start. It also means TheServers() has been called before a test starts
    // threads.
    void SetUp() override { ASSERT_EQ(TheServers().error, ""); }
    // Declared before the two paths because members are initialised in order and both paths are
    // built from it.
    testsupport::TempDir dir;
    const std::wstring userFile = dir / L"user\\known_hosts";
    const std::wstring ownFile = dir / L"data\\known_hosts";
    // Replaces the file's whole text, so a table test can call it again in every round. The ASSERT
    // leaves this helper alone and not the calling test, which goes on after a failed write.
    void Record(const std::wstring& file, const std::string& text) {
        // The result is ignored because the folder already exists from the second call on.
        // CreateDirectoryW makes one level, which is enough here: "user" and "data" sit directly
        // in the temporary folder.
        CreateDirectoryW(ParentFolder(file).c_str(), nullptr);
        ASSERT_TRUE(WriteWholeFile(file, text));
    }
};

}  // namespace

// A plain TEST without the fixture: these functions work on values alone and need no server.
TEST(SshSessionMethods, PreferencesAndMethodLists) {
    // The order when nothing is known about the host. RSA appears with its SHA-2 signatures alone;
    // plain ssh-rsa is not in the list.
    const std::string all =
        "ssh-ed25519,ecdsa-sha2-nistp521,ecdsa-sha2-nistp384,ecdsa-sha2-nistp256,rsa-sha2-512,rsa-sha2-256";
    // Known types move their methods to the front and the rest keep the default order. Type 1
    // brings both RSA methods forward, since one RSA key serves either. For {3, 6} the P-256
    // method comes before Ed25519, as in the known list, although the default order has them the
    // other way round.
    struct Case {
        std::vector<int> known;
        std::string preference;
    } cases[] = {
        {{}, all},
        {{1}, "rsa-sha2-512,rsa-sha2-256,ssh-ed25519,ecdsa-sha2-nistp521,ecdsa-sha2-nistp384,ecdsa-sha2-nistp256"},
        {{3, 6}, "ecdsa-sha2-nistp256,ssh-ed25519,ecdsa-sha2-nistp521,ecdsa-sha2-nistp384,rsa-sha2-512,rsa-sha2-256"},
        {{2, 0, 9}, all},  // DSS and unknown types are never offered
    };
    for (const Case& c : cases) EXPECT_EQ(HostKeyPreference(c.known), c.preference) << c.known.size();
    EXPECT_EQ(std::string(kCipherPreference).find("cbc"), std::string::npos);

    // A name must match a whole entry between commas, with the same case. "passwords" therefore
    // does not offer "password", and neither does "Password".
    struct MethodCase {
        const char* list;
        const char* name;
        bool has;
    } methods[] = {
        {"publickey,password,keyboard-interactive", "password", true},
        {"publickey,password,keyboard-interactive", "keyboard-interactive", true},
        {"publickey,password,keyboard-interactive", "publickey", true},
        {"publickey,keyboard-interactive", "password", false},
        {"passwords", "password", false},
        {"", "password", false},
        {"Password", "password", false},
    };
    for (const MethodCase& c : methods) EXPECT_EQ(HasMethod(c.list, c.name), c.has) << c.list << " / " << c.name;

    // The same numbers arrive as keyType in a host key question. Type 2 is named "unknown" just
    // like 0, which fits the preference list leaving it out.
    const std::pair<int, const char*> names[] = {{1, "ssh-rsa"},  {2, "unknown"},     {3, "ecdsa-sha2-nistp256"},
                                                 {5, "ecdsa-sha2-nistp521"}, {6, "ssh-ed25519"}, {0, "unknown"}};
    for (const auto& [type, name] : names) EXPECT_STREQ(KeyTypeName(type), name) << type;
}

TEST_F(SshSession, BadHostNamesFailBeforeAnyLookup) {
    int lookups = 0;
    // An empty optional stands for a name the lookup does not know. The counter shows whether a
    // host name got as far as the lookup at all.
    ResolverScope resolver([&](const std::wstring&, const std::wstring&) {
        ++lookups;
        return std::optional<std::vector<Address>>();
    });
    // Besides the empty and the 256-character name, several of these hold characters with a
    // meaning in a known_hosts line: * is a pattern, a comma separates names, # starts a comment
    // and brackets enclose a host that has a port. The bytes \xc3\xb6 are one non-ASCII letter in
    // UTF-8.
    for (const std::string& host : {std::string(), std::string(256, 'a'), std::string("two words"),
                                    std::string("user@127.0.0.1"), std::string("*.example"), std::string("h\xc3\xb6st"),
                                    std::string("a,b"), std::string("[::1]"), std::string("a\\b"), std::string("a#b")}) {
        Script script;
        Connection connection(TheServers().user, host, 22, MakeOptions(script, userFile, ownFile));
        Session session(&connection);
        std::optional<Error> error = TryOpen(session);
        EXPECT_EQ(Describe(error), "kind 3 \"host\"") << host;
        // The state callback reports true on opening and false on closing, so an attempt that
        // fails this early must report nothing.
        EXPECT_TRUE(script.states.empty()) << host;
    }
    EXPECT_EQ(lookups, 0);

    // A name the lookup does not know, and one without addresses.
    Script script;
    // The same Session is opened twice below, so a failed attempt must leave it fit for another.
    Connection unknown(TheServers().user, "no-such-host.example", 22, MakeOptions(script, userFile, ownFile));
    Session session(&unknown);
    EXPECT_EQ(Describe(TryOpen(session)), "kind 3 \"name\"");
    EXPECT_EQ(lookups, 1);
    // The optional holds a value here, an empty list: the name is known but has no address. The
    // session gets past the lookup and fails with "connect" instead of "name". This lookup does
    // not touch the counter.
    ResolverScope none([](const std::wstring&, const std::wstring&) { return std::optional(std::vector<Address>()); });
    EXPECT_EQ(Describe(TryOpen(session)), "kind 3 \"connect\"");
}

// OpenSSH's server, and a second one whose only host key is RSA (offered with SHA-2, as OpenSSH 8.8 and
// later do): the new key is asked about, recorded as ssh-keyscan shows it, and known the next time, when
// the preference sent starts with the methods of that key's type.
TEST_F(SshSession, ANewKeyTrustedIsRecordedAsSshKeyscanShowsIt) {
    // keyscan is the complete text expected in the program's file, while preferred is just the
    // start of the preference list.
    struct Case {
        const char* server;
        int keyType;
        const char* keyTypeName;
        std::string keyscan;
        const char* preferred;
    } cases[] = {
        {"sshd", 6, "ssh-ed25519", TheServers().keyscan, "ssh-ed25519,"},
        {"rsa", 1, "ssh-rsa", TheServers().keyscanRsa, "rsa-sha2-512,rsa-sha2-256,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        DeleteFileW(ownFile.c_str());
        const int port = Port(c.server);
        Script first;
        first.saved = TheServers().password;  // never offered to a host trusted only now
        first.passwords = {TheServers().password};
        {
            Connection connection(TheServers().user, "127.0.0.1", port, MakeOptions(first, userFile, ownFile));
            // The session is given the connection's address, so the connection is declared first
            // and destroyed last.
            Session session(&connection);
            ASSERT_EQ(Describe(TryOpen(session)), "opened");
            EXPECT_TRUE(session.IsOpen());
            EXPECT_FALSE(session.hostKnown);
            session.Close();
            EXPECT_FALSE(session.IsOpen());
        }
        // Kind 0 is the question about a new host key and kind 2 the one for a password. The
        // password is asked for although one is saved, because the host was not known when the
        // connection began.
        EXPECT_EQ(Kinds(first), (std::vector<int>{0, 2}));
        // Fatal, because front() on an empty vector is undefined.
        ASSERT_FALSE(first.asked.empty());
        const Question& keyQuestion = first.asked.front();
        EXPECT_EQ(keyQuestion.keyType, c.keyType);
        EXPECT_EQ(keyQuestion.keyTypeName, c.keyTypeName);
        // Status 1 is a key with nothing on record. The test of refused keys below meets 2 for a
        // changed key and 3 for a revoked one.
        EXPECT_EQ(keyQuestion.status, 1);
        EXPECT_EQ(first.savedAsked, 0);
        // The typed password is handed over to be remembered once it has signed in. Refused
        // passwords are not, as the sign-in table below shows.
        EXPECT_EQ(first.remembered, std::vector<std::string>{TheServers().password});
        EXPECT_EQ(first.states, (std::vector<bool>{true, false}));
        std::string recorded;
        ReadWholeFile(ownFile, recorded);
        EXPECT_EQ(recorded, c.keyscan);
        EXPECT_FALSE(FileExists(userFile));
        // rfind with position 0 can match at the start alone, so a result of 0 means "starts
        // with". After the RSA server's key is recorded, the list must begin with
        // "rsa-sha2-512,rsa-sha2-256,".
        EXPECT_EQ(HostKeyPreference(KnownKeyTypes({userFile, ownFile}, "127.0.0.1", port)).rfind(c.preferred, 0), 0u);

        // The next connection knows the host: the saved password goes first, and nothing is asked.
        Script second;
        second.saved = TheServers().password;
        Connection connection(TheServers().user, "127.0.0.1", port, MakeOptions(second, userFile, ownFile));
        Session session(&connection);
        ASSERT_EQ(Describe(TryOpen(session)), "opened");
        EXPECT_TRUE(session.hostKnown);
        EXPECT_TRUE(second.asked.empty());
        EXPECT_EQ(second.savedAsked, 1);
        // A password that came from the store is not handed back to it.
        EXPECT_TRUE(second.remembered.empty());
    }
}

TEST_F(SshSession, ANewKeyRefusedCancels) {
    Script script;
    script.trustKey = false;
    script.passwords = {TheServers().password};
    Connection connection(TheServers().user, "127.0.0.1", Port("sshd"), MakeOptions(script, userFile, ownFile));
    Session session(&connection);
    EXPECT_EQ(Describe(TryOpen(session)), "kind 1 \"\"");
    // The refusal ends the attempt before sign-in: the scripted password is there, but no question
    // of kind 2 follows.
    EXPECT_EQ(Kinds(script), std::vector<int>{0});
    EXPECT_FALSE(FileExists(ownFile));
    EXPECT_FALSE(session.IsOpen());
    // A failed open must also give its socket back, not merely report itself closed.
    EXPECT_EQ(session.socket, Session::kNoSocket);

    // Without anyone to ask, the answer is no.
    Options options = MakeOptions(script, userFile, ownFile);
    // With no callback to put the question to, a new key has to count as refused. Taking it as
    // accepted would trust an unknown host silently.
    options.ask = nullptr;
    Connection silent(TheServers().user, "127.0.0.1", Port("sshd"), std::move(options));
    Session quiet(&silent);
    EXPECT_EQ(Describe(TryOpen(quiet)), "kind 1 \"\"");
}

TEST_F(SshSession, ChangedAndRevokedKeysAreRefusedWithoutAChoice) {
    const int port = Port("sshd");
    std::string otherKey = testsupport::ReadBuiltFixture(L"knownhosts", L"ed_a.pub");
    // Keeps the first two fields, so "type key comment" becomes "type key". Without a second space
    // find gives npos and substr keeps the whole line.
    otherKey = otherKey.substr(0, otherKey.find(' ', otherKey.find(' ') + 1));
    const std::string otherFingerprint = Trim(testsupport::ReadBuiltFixture(L"knownhosts", L"ed_a.fp"));
    // The known_hosts form for a port other than 22: the host in brackets, then a colon and the
    // port.
    const std::string name = "[127.0.0.1]:" + std::to_string(port);
    // In the second case the same key is revoked in one file and trusted in the other, and the
    // revocation must win.
    struct Case {
        const char* name;
        std::string userText, ownText;
        std::string error;
        int status;
        bool inUserFile;
        std::string fingerprint;
    } cases[] = {
        {"another key on record", name + " " + otherKey + "\n", "", "kind 4 \"changed\"", 2, true, otherFingerprint},
        {"revoked in the user's file, trusted in ours", "@revoked " + RecordedLine(port), RecordedLine(port),
         "kind 4 \"revoked\"", 3, true, ""},
    };
    for (const Case& c : cases) {
        Record(userFile, c.userText);
        Record(ownFile, c.ownText);
        Script script;
        script.trustKey = true;  // even a yes does not let it through
        script.passwords = {TheServers().password};
        Connection connection(TheServers().user, "127.0.0.1", port, MakeOptions(script, userFile, ownFile));
        Session session(&connection);
        EXPECT_EQ(Describe(TryOpen(session)), c.error) << c.name;
        // Kind 1 tells the user about the refusal. It must be the single question, with no
        // password asked after it, and the checks below index asked[0], hence the ASSERT.
        ASSERT_EQ(Kinds(script), std::vector<int>{1}) << c.name;
        EXPECT_EQ(script.asked[0].status, c.status) << c.name;
        EXPECT_EQ(script.asked[0].knownFile, c.inUserFile ? userFile : ownFile) << c.name;
        EXPECT_EQ(script.asked[0].knownFingerprint, c.fingerprint) << c.name;
        std::string own;
        ReadWholeFile(ownFile, own);
        // The scripted yes must not add or replace a line in the program's file.
        EXPECT_EQ(own, c.ownText) << c.name;
    }
}

TEST_F(SshSession, PasswordAndKeyboardInteractiveSignIn) {
    const std::string right = TheServers().password, wrong = "not-" + TheServers().password;
    // "sshd" offers passwords and prompts; "prompts" the keyboard-interactive prompts alone.
    struct Case {
        const char* name;
        const char* server;
        // Empty when the store holds nothing for this host, which is different from a saved
        // password that fails.
        std::optional<std::string> saved;
        std::vector<std::string> passwords, promptAnswers;
        // When every method is used up, the error is kind 5 with the server's method list as its
        // detail. A question the user cancels gives kind 1 instead.
        std::string result;
        // Kind 2 asks for a password, kind 4 passes on the server's own prompts. Three wrong
        // passwords end the first method and lead to the prompts, which get three rounds too: {2,
        // 2, 2, 4, 4, 4}. A failed saved password already makes the first typed question a retry.
        std::vector<int> kinds;
        std::vector<bool> retries;  // of the password questions
        std::vector<std::string> remembered;
        // Counts how often the store is consulted, not how often it has something: it is 1 even
        // where nothing is saved. It stays 0 on "prompts", where a password is saved but the
        // server does not take passwords.
        int savedAsked;
    } cases[] = {
        {"saved password of a known host", "sshd", right, {}, {}, "opened", {}, {}, {}, 1},
        {"a failing saved password, then a typed one", "sshd", wrong, {right}, {}, "opened", {2}, {true}, {right}, 1},
        {"a typed password after a wrong one", "sshd", std::nullopt, {wrong, right}, {}, "opened", {2, 2},
         {false, true}, {right}, 1},
        {"the password question cancelled", "sshd", std::nullopt, {}, {}, "kind 1 \"\"", {2}, {false}, {}, 1},
        {"three wrong passwords, then the prompts cancelled", "sshd", std::nullopt, {wrong, wrong, wrong}, {},
         "kind 1 \"\"", {2, 2, 2, 4}, {false, true, true}, {}, 1},
        {"three wrong passwords, then three wrong prompt answers", "sshd", std::nullopt, {wrong, wrong, wrong},
         {wrong, wrong, wrong}, "kind 5 \"publickey,password,keyboard-interactive\"", {2, 2, 2, 4, 4, 4},
         {false, true, true}, {}, 1},
        {"prompts answered", "prompts", right, {}, {right}, "opened", {4}, {}, {}, 0},
        {"prompts answered on the second round", "prompts", std::nullopt, {}, {wrong, right}, "opened", {4, 4}, {}, {},
         0},
    };
    // The server makes every wrong answer wait seconds (PAM's delay, and OpenSSH's own after it), and
    // each case signs in on a connection of its own: the cases run side by side, each with a known-hosts
    // file of its own, and are checked in order once all have ended.
    struct Outcome {
        std::string result;
        bool open = false;
        Script script;
    };
    // Sized before the threads start, so each thread can hold a reference to its own element while
    // the others write to theirs.
    std::vector<Outcome> outcomes(std::size(cases));
    // Filled completely in a loop of its own, because a push_back while threads read the vector
    // could move its elements.
    std::vector<std::wstring> ownFiles;
    for (size_t i = 0; i < std::size(cases); ++i) {
        ownFiles.push_back(dir / (L"data" + std::to_wstring(i) + L"\\known_hosts"));
        Record(ownFiles.back(), RecordedLine(Port(cases[i].server)));  // a known host: the saved password may go first
    }
    std::vector<std::thread> runs;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The index is captured by value since the loop changes it while the threads run.
        // Everything else is captured by reference and outlives the threads, which are joined
        // below.
        runs.emplace_back([&, i] {
            const Case& c = cases[i];
            Outcome& out = outcomes[i];
            out.script.saved = c.saved;
            out.script.passwords = c.passwords;
            out.script.promptAnswers = c.promptAnswers;
            Connection connection(TheServers().user, "127.0.0.1", Port(c.server),
                                  MakeOptions(out.script, userFile, ownFiles[i]));
            Session session(&connection);
            out.result = Describe(TryOpen(session));
            // Taken inside the thread because the session is gone when the lambda returns.
            out.open = session.IsOpen();
        });
    }
    // The results are read only after every thread has ended, so they need no lock.
    for (std::thread& run : runs) run.join();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Script& script = outcomes[i].script;
        EXPECT_EQ(outcomes[i].result, c.result) << c.name;
        EXPECT_EQ(outcomes[i].open, c.result == "opened") << c.name;
        EXPECT_EQ(Kinds(script), c.kinds) << c.name;
        std::vector<bool> retries;
        for (const Question& q : script.asked)
            if (q.kind == 2) retries.push_back(q.retry);
        EXPECT_EQ(retries, c.retries) << c.name;
        for (const Question& q : script.asked) {
            if (q.kind != 4) continue;
            // Fatal because the next line reads prompts[0]. That prompt asks for a password, so
            // the server must have marked it as not to be shown while typing.
            ASSERT_FALSE(q.prompts.empty()) << c.name;
            EXPECT_FALSE(q.prompts[0].echo) << c.name;
        }
        EXPECT_EQ(script.remembered, c.remembered) << c.name;
        EXPECT_EQ(script.savedAsked, c.savedAsked) << c.name;
    }
}

TEST_F(SshSession, AServerThatLetsEveryoneInOpensWithoutAQuestion) {
    Script script;
    Connection connection("anyone", "127.0.0.1", Port("nomethod"), MakeOptions(script, userFile, ownFile));
    Session session(&connection);
    ASSERT_EQ(Describe(TryOpen(session)), "opened");
    EXPECT_TRUE(session.IsOpen());
    // No password or prompt question may appear, as the server accepts the user without any
    // method.
    EXPECT_EQ(Kinds(script), std::vector<int>{0});  // the new host key only
    EXPECT_EQ(script.asked[0].keyTypeName, "ecdsa-sha2-nistp256");
    EXPECT_EQ(script.savedAsked, 0);
}

TEST_F(SshSession, BrokenServersFailWithinTheirDeadlines) {
    struct Case {
        const char* name;
        const char* server;
        bool cancelled;
        // Compared as a prefix: "kind 3" leaves the detail open for garbage, while the other two
        // cases fix it.
        std::string error;
    } cases[] = {
        {"garbage instead of SSH", "garbage", false, "kind 3"},
        {"a key exchange that stalls", "stall", false, "kind 2 \"timed out\""},
        {"a cancel request while waiting", "stall", true, "kind 1 \"\""},
    };
    for (const Case& c : cases) {
        Script script;
        Options options = MakeOptions(script, userFile, ownFile);
        // Shortens the wait for the stalled server to 1.5 seconds. The bound of 10 seconds below
        // leaves room for a slow machine and still catches an open that hangs.
        options.deadlines.exchangeMs = 1500;
        Connection connection(TheServers().user, "127.0.0.1", Port(c.server), std::move(options));
        // Set before the open begins. The server stalls just as in the case above, so kind 1
        // instead of the timeout shows that the request was noticed.
        connection.cancelRequested = c.cancelled;
        Session session(&connection);
        const auto start = std::chrono::steady_clock::now();
        const std::string got = Describe(TryOpen(session));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(got.substr(0, c.error.size()), c.error) << c.name << ": " << got;
        EXPECT_LT(took, std::chrono::seconds(10)) << c.name;
        // All three fail before a host key has been verified, so there is nothing to ask the user
        // yet.
        EXPECT_TRUE(script.asked.empty()) << c.name;
        EXPECT_FALSE(session.IsOpen()) << c.name;
        EXPECT_EQ(session.socket, Session::kNoSocket) << c.name;
    }
}

TEST_F(SshSession, AnAddressThatRefusesGivesWayToTheNext) {
    const int port = Port("sshd"), closed = ClosedPort();
    // The key is on record under the port the connection names, which lets the saved password sign
    // in without a question.
    Record(ownFile, RecordedLine(port));
    struct Case {
        const char* name;
        std::vector<int> ports;
        std::string result;
    } cases[] = {
        {"the first refuses, the second answers", {closed, port}, "opened"},
        {"every address refuses", {closed, closed}, "kind 3 \"connect\""},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> seen;
        // The addresses carry ports of their own, so a closed port can stand in for a host that
        // refuses. The connection still names the real port, and that is the one the lookup must
        // receive.
        ResolverScope resolver([&](const std::wstring& host, const std::wstring& portText) {
            seen.push_back(host + L":" + portText);
            std::vector<Address> addresses;
            for (int p : c.ports) addresses.push_back(Loopback(p));
            return std::optional(addresses);
        });
        Script script;
        script.saved = TheServers().password;
        Connection connection(TheServers().user, "127.0.0.1", port, MakeOptions(script, userFile, ownFile));
        Session session(&connection);
        EXPECT_EQ(Describe(TryOpen(session)), c.result) << c.name;
        // One lookup serves all addresses: moving on to the second must not ask for the name
        // again.
        EXPECT_EQ(seen, std::vector<std::wstring>{L"127.0.0.1:" + std::to_wstring(port)}) << c.name;
    }
}

TEST_F(SshSession, ClosingReturnsAtOnceWhenTheServerFallsSilent) {
    Script script;
    script.passwords = {TheServers().password};
    Connection connection(TheServers().user, "127.0.0.1", Port("relay"), MakeOptions(script, userFile, ownFile));
    Session session(&connection);
    ASSERT_EQ(Describe(TryOpen(session)), "opened");

    // The relay in front of the server stops passing anything on, in either direction.
    SOCKET control = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    Address address = Loopback(Port("control"));
    ASSERT_EQ(connect(control, reinterpret_cast<const sockaddr*>(address.bytes.data()), address.length), 0);
    // Seven bytes are the six letters and the newline; the terminating NUL is not sent.
    send(control, "freeze\n", 7, 0);
    // Zeroed, and recv is given one byte less than its size, so the reply ends in a NUL whatever
    // arrives.
    char reply[16] = {};
    recv(control, reply, sizeof reply - 1, 0);
    closesocket(control);
    // Waiting for the confirmation makes sure the relay has stopped before Close begins. Otherwise
    // the goodbye could still get through and the test would prove nothing.
    ASSERT_STREQ(reply, "frozen\n");

    const auto start = std::chrono::steady_clock::now();
    session.Close();
    // Half the library's one-second limit, so a Close that waited for the goodbye itself would
    // fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_FALSE(session.IsOpen());
    EXPECT_EQ(script.states, (std::vector<bool>{true, false}));
    // The goodbye gives up on its own after the library's one-second limit.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // Polls every 50 ms and gives up after 15 seconds, so a goodbye that never ends fails the
    // check below instead of hanging the test.
    while (GoodbyeThreadsRunning() > 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(GoodbyeThreadsRunning(), 0);
}

TEST_F(SshSession, PublicKeySignInWithKeyFiles) {
    const std::wstring keys = testsupport::TestBinFolder() + L"\\ssh_fixture\\keys\\";
    std::string phrase;
    // The file's whole content is used as the passphrase, without trimming, so it must not end in
    // a newline.
    ASSERT_TRUE(ReadWholeFile(keys + L"ed_pass.phrase", phrase));
    const std::wstring edPass = keys + L"ed_pass", ecPem = keys + L"ec_pem";
    // A folder of default key files: a text where id_ed25519 should be, the ECDSA key as id_ecdsa.
    const std::wstring defaults = dir / L"defaults";
    CreateDirectoryW(defaults.c_str(), nullptr);
    std::string ecText;
    ASSERT_TRUE(ReadWholeFile(ecPem, ecText));
    ASSERT_TRUE(WriteWholeFile(defaults + L"\\id_ed25519", "not a key at all\n"));
    ASSERT_TRUE(WriteWholeFile(defaults + L"\\id_ecdsa", ecText));
    // The same text file serves two cases. Among the default files it is skipped and the next key
    // is tried; as the configured file it is an error, kind 6.
    const std::wstring textFile = defaults + L"\\id_ed25519";
    // Questions carry the key file's path as UTF-8, whereas the options take it as a wide string.
    const std::string keyFileName = ToUtf8(edPass);

    struct Case {
        const char* name;
        std::wstring keyFile;      // configured; empty: the default files of `defaults`
        std::vector<std::string> passphrases;
        std::string result;
        // Kind 3 asks for a passphrase, and three wrong ones end with error kind 7. Unprotected
        // keys must open without any question.
        std::vector<int> kinds;    // of the questions asked
        std::vector<bool> retries; // of the passphrase questions
    } cases[] = {
        {"protected Ed25519 key", edPass, {phrase}, "opened", {3}, {false}},
        {"right passphrase on the third ask", edPass, {"no", "nope", phrase}, "opened", {3, 3, 3}, {false, true, true}},
        {"three wrong passphrases", edPass, {"a", "b", "c"}, "kind 7 \"\"", {3, 3, 3}, {false, true, true}},
        {"passphrase question cancelled", edPass, {}, "kind 1 \"\"", {3}, {false}},
        {"unprotected ECDSA PEM key", ecPem, {}, "opened", {}, {}},
        // RSA keys sign with SHA-2, the only way the server takes them
        {"RSA key in OpenSSH's format", keys + L"rsa", {}, "opened", {}, {}},
        {"RSA key in PEM", keys + L"rsa_pem", {}, "opened", {}, {}},
        {"configured file missing", keys + L"no_such_key", {}, "kind 6 \"unreadable\"", {}, {}},
        {"configured file holds no key", textFile, {}, "kind 6 \"kind\"", {}, {}},
        {"default files: the text skipped, the ECDSA key signs in", L"", {}, "opened", {}, {}},
    };
    const int port = Port("sshd");
    for (const Case& c : cases) {
        // With the host on record no question of kind 0 appears, so the expected lists hold
        // passphrase questions alone.
        Record(ownFile, RecordedLine(port));
        Script script;
        script.passphrases = c.passphrases;
        Options options = MakeOptions(script, userFile, ownFile);
        options.keyFile = c.keyFile;
        // Set just for the case without a configured file, which is the one that looks through the
        // default names.
        if (c.keyFile.empty()) options.sshFolder = defaults;
        Connection connection(TheServers().user, "127.0.0.1", port, options);
        Session session(&connection);
        EXPECT_EQ(Describe(TryOpen(session)), c.result) << c.name;
        EXPECT_EQ(Kinds(script), c.kinds) << c.name;
        std::vector<bool> retries;
        for (const Question& q : script.asked) {
            if (q.kind != 3) continue;
            retries.push_back(q.retry);
            EXPECT_EQ(q.keyFile, keyFileName) << c.name;
        }
        EXPECT_EQ(retries, c.retries) << c.name;
    }
}
