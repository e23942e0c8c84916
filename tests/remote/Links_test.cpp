// The sink that brings workers' results to the user-interface thread, and the links to servers against
// OpenSSH's server of the fixture (tests/remote/ssh_fixture.sh).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Credentials.h"
#include "base/Text.h"
#include "document/Document.h"
#include "remote/Links.h"
#include "remote/Remote.h"
#include "remote/RemoteFile.h"
#include "remote/SshSession.h"
#include "support/TestSupport.h"

using namespace remote;

namespace {

struct Server {
    int port = 0;
    std::string user, password, error;
};

const Server& TheServer() {
    static const Server server = [] {
        Server s;
        const std::wstring folder = testsupport::TestBinFolder() + L"\\ssh_fixture\\";
        std::string ports;
        if (!ReadWholeFile(folder + L"ports", ports) || !ReadWholeFile(folder + L"user", s.user) ||
            !ReadWholeFile(folder + L"password", s.password)) {
            s.error = "the SSH fixture is missing: run the tests through ctest (tests/remote/Fixtures.cmake)";
            return s;
        }
        std::istringstream in(ports);
        std::string name;
        int port = 0;
        while (in >> name >> port)
            if (name == "sshd") s.port = port;
        return s;
    }();
    return server;
}

// Takes one WM_APP+2 from the sink's queue and runs it; false when none was waiting.
bool DispatchOne() {
    MSG msg;
    if (!PeekMessageW(&msg, SinkWindow(), WM_APP + 2, WM_APP + 2, PM_REMOVE)) return false;
    DispatchMessageW(&msg);
    return true;
}

// Runs the thread's messages until the workers made the condition true, within a generous limit.
template <class Condition>
bool PumpUntil(Condition done, DWORD limitMs = 90000) {
    const ULONGLONG start = GetTickCount64();
    while (!done()) {
        if (GetTickCount64() - start > limitMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    return true;
}

Saved Conn(std::string user, std::string host, int port, int how = 0) {
    Saved s;
    s.user = std::move(user);
    s.host = std::move(host);
    s.port = port;
    s.how = how;
    return s;
}

// A document bound to a file of the server, in the open documents for the scope's life.
struct BoundDocument {
    Document* doc = nullptr;
    explicit BoundDocument(const Saved& conn) {
        auto made = std::make_unique<Document>();
        made->remote = std::make_shared<RemoteFile>();
        made->remote->user = conn.user;
        made->remote->host = conn.host;
        made->remote->port = conn.port;
        made->remote->path = "/tmp/x";
        made->remote->connected = true;
        doc = made.get();
        OpenDocuments().push_back(std::move(made));
    }
    ~BoundDocument() {
        std::erase_if(OpenDocuments(), [&](const auto& d) { return d.get() == doc; });
        UpdateLinkUse();
    }
};

}  // namespace

TEST(RemoteSink, OneMessageForABurstAndWhatAFailedPostLeaves) {
    MakeSink();
    ASSERT_TRUE(SinkWindow());
    wchar_t name[64] = {};
    GetClassNameW(SinkWindow(), name, 64);
    EXPECT_STREQ(name, L"OrvaneRemoteSink");
    while (DispatchOne()) {
    }
    std::atomic<int> posts{0};
    std::atomic<bool> failPosts{false};
    SetSinkPostForTests([&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
        ++posts;
        return failPosts ? FALSE : PostMessageW(hwnd, message, wParam, lParam);
    });
    std::vector<int> ran;

    // Three results from a worker: one message, run in posting order.
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) Post([&ran, i] { ran.push_back(i); });
    });
    worker.join();
    EXPECT_EQ(posts, 1);
    EXPECT_TRUE(DispatchOne());
    EXPECT_FALSE(DispatchOne());
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));

    // What the sink's own work posts runs in the next pass.
    ran.clear();
    Post([&ran] {
        ran.push_back(1);
        Post([&ran] { ran.push_back(2); });
    });
    ASSERT_TRUE(DispatchOne());
    EXPECT_EQ(ran, (std::vector<int>{1}));
    ASSERT_TRUE(DispatchOne());
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));

    // Failed posts: each later post tries again, and the timer takes what was left behind.
    ran.clear();
    posts = 0;
    failPosts = true;
    Post([&ran] { ran.push_back(1); });
    Post([&ran] { ran.push_back(2); });
    EXPECT_EQ(posts, 2);
    EXPECT_FALSE(DispatchOne());
    EXPECT_TRUE(ran.empty());
    failPosts = false;
    SendMessageW(SinkWindow(), WM_TIMER, 1, 0);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    Post([&ran] { ran.push_back(3); });  // and a post that works brings the next message again
    EXPECT_EQ(posts, 3);
    EXPECT_TRUE(DispatchOne());
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    SetSinkPostForTests(nullptr);
}

TEST(RemoteLinks, ReusedRebuiltAndTheirPasswords) {
    const Server& s = TheServer();
    ASSERT_TRUE(s.error.empty()) << s.error;
    const Saved automatic = Conn(s.user, "127.0.0.1", s.port, 0);
    const std::wstring key = PasswordKey(automatic);
    DeleteCredential(key);
    BoundDocument bound(automatic);

    // The same sign-in reuses the link, whatever the start folder.
    Link* first = GetLink(automatic);
    Saved otherFolder = automatic;
    otherFolder.folder = "/srv";
    EXPECT_EQ(GetLink(otherFolder), first);
    const std::shared_ptr<sftp::Connection> oldConnection = first->connection;
    UpdateLinkUse();
    EXPECT_TRUE(oldConnection->inUse);

    // Jobs held behind the first one's question (nobody runs the sink yet); another sign-in rebuilds the
    // link: the old queue fails with kind 1 and the document is no longer connected.
    std::mutex lock;
    std::vector<int> kinds(3, 0);
    for (int i = 0; i < 3; ++i)
        oldConnection->Post([](sftp::Session&) {}, [&, i](const sftp::Error& e) {
            std::lock_guard<std::mutex> hold(lock);
            kinds[i] = e.kind;
        }, false);
    const Saved byPassword = Conn(s.user, "127.0.0.1", s.port, 1);
    Link* second = GetLink(byPassword);
    EXPECT_NE(second->connection, oldConnection);
    EXPECT_EQ(FindLink(byPassword), second);
    EXPECT_EQ(std::count_if(Links().begin(), Links().end(), [&](Link* l) { return l->conn == byPassword; }), 1);
    EXPECT_EQ(second->conn.how, 1);
    EXPECT_FALSE(bound.doc->remote->connected);
    ASSERT_TRUE(PumpUntil([&] {
        std::lock_guard<std::mutex> hold(lock);
        return std::all_of(kinds.begin(), kinds.end(), [](int k) { return k != 0; });
    }));
    EXPECT_EQ(kinds[1], 1);
    EXPECT_EQ(kinds[2], 1);

    // A typed password is remembered only when the user asked for it.
    for (const bool remember : {true, false}) {
        SCOPED_TRACE(remember);
        DeleteCredential(key);
        DropLink(byPassword);
        Link* link = GetLink(byPassword);
        SetQuestionAnswerForTests([&](const PendingQuestion& q) {
            sftp::Answer a;
            a.accepted = q.question.kind == 0 || q.question.kind == 2;  // trusts the fixture's key
            if (q.question.kind == 2) {
                a.responses = {s.password};
                if (Link* asking = FindLink({q.user, q.host, q.port})) asking->rememberPassword = remember;
            }
            return a;
        });
        std::atomic<int> state{0};
        link->connection->Stat(".", [&](const sftp::Attrs&, bool) { state = 1; }, [&](const sftp::Error& e) {
            state = 100 + e.kind;
        }, false);
        ASSERT_TRUE(PumpUntil([&] { return state != 0 && link->connected; })) << state;
        EXPECT_EQ(state, 1);
        EXPECT_TRUE(bound.doc->remote->connected);
        std::optional<std::string> stored = LoadCredential(key);
        EXPECT_EQ(stored.has_value(), remember);
        if (stored) {
            EXPECT_EQ(*stored, s.password);
        }
        SetQuestionAnswerForTests(nullptr);
    }
    DropLink(byPassword);
    EXPECT_FALSE(bound.doc->remote->connected);
    DeleteCredential(key);
}

TEST(RemoteLinks, TheRememberCallbackAsksTheLink) {
    // The worker half of the callback, as the session calls it after the server took a typed password.
    std::vector<std::wstring> notices;
    SetNoticeForTests([&](const std::wstring& text) { notices.push_back(text); });
    const struct {
        const char* what;
        bool flag;
        bool dropFirst;
        size_t bytes;
        bool stored;
    } cases[] = {
        {"asked for", true, false, 12, true},
        {"not asked for", false, false, 12, false},
        {"link dropped before the answer", true, true, 12, false},
        {"too long for the store", true, false, 3000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        notices.clear();
        const Saved conn = Conn("someone", "nowhere.invalid", 2222, 1);
        DeleteCredential(PasswordKey(conn));
        Link* link = GetLink(conn);
        link->rememberPassword = c.flag;
        const std::shared_ptr<sftp::Connection> connection = link->connection;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            connection->options.rememberPassword(sftp::Secret(std::string(c.bytes, 'p')));
            done = true;
        });
        if (c.dropFirst) DropLink(conn);
        ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
        worker.join();
        ASSERT_TRUE(PumpUntil([&] { return !c.flag || c.dropFirst || c.stored || !notices.empty(); }));
        std::optional<std::string> stored = LoadCredential(PasswordKey(conn));
        EXPECT_EQ(stored.has_value(), c.stored);
        if (stored) {
            EXPECT_EQ(*stored, std::string(c.bytes, 'p'));
        }
        EXPECT_EQ(notices.size(), c.bytes > kMaxCredentialBytes ? 1u : 0u);
        if (!notices.empty()) {
            EXPECT_EQ(notices[0], L"The password for someone@nowhere.invalid:2222 couldn't be remembered.");
        }
        DropLink(conn);
        DeleteCredential(PasswordKey(conn));
    }
    SetNoticeForTests(nullptr);
}

TEST(RemoteSecrets, WipedWhenMovedAssignedAndDestroyed) {
    // A short secret lives inside the string object: a plain move would leave its bytes behind.
    sftp::Secret a(std::string("hunter2"));
    const char* inside = a.str().data();
    sftp::Secret b(std::move(a));
    EXPECT_EQ(b.str(), "hunter2");
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(std::string(inside, 7), std::string(7, '\0'));
    std::string source = "swordfish";
    const char* sourceBytes = source.data();
    sftp::Secret c(std::move(source));
    EXPECT_EQ(std::string(sourceBytes, 9), std::string(9, '\0'));
    sftp::Answer answer{true, {c, b}};
    const char* response = answer.responses[0].str().data();
    answer.Wipe();
    EXPECT_TRUE(answer.responses.empty());
    (void)response;  // freed by the wipe; its bytes were zeroed first
}
