// The SFTP file operations and the connection's worker against OpenSSH's server, on the files that
// tests/remote/make_sftp_files.py makes in the test user's home at each start of the fixture.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <libssh2.h>
#include <libssh2_sftp.h>

#include "base/Text.h"
#include "remote/SshSession.h"
#include "support/TestSupport.h"

using namespace sftp;

namespace {

struct Server {
    std::map<std::string, int> ports;  // "sshd" OpenSSH's, "files" the scripted SFTP server without OpenSSH's
                                       // extensions, "norename" OpenSSH refusing posix-rename, "norenames"
                                       // refusing every rename, "short" answering reads with at most 4000
                                       // bytes, "full" OpenSSH over a folder with little room
    int port = 0;       // OpenSSH's
    int filesPort = 0;  // the scripted SFTP server
    std::string user, password, keyscan, error;
};

const Server& TheServer() {
    static const Server server = [] {
        Server s;
        const std::wstring folder = testsupport::TestBinFolder() + L"\\ssh_fixture\\";
        std::string ports;
        if (!ReadWholeFile(folder + L"ports", ports) || !ReadWholeFile(folder + L"user", s.user) ||
            !ReadWholeFile(folder + L"password", s.password) || !ReadWholeFile(folder + L"keyscan_ed25519", s.keyscan)) {
            s.error = "the SSH fixture is missing: run the tests through ctest (tests/remote/Fixtures.cmake)";
            return s;
        }
        std::istringstream in(ports);
        std::string name;
        int port = 0;
        while (in >> name >> port) s.ports[name] = port;
        s.port = s.ports["sshd"];
        s.filesPort = s.ports["files"];
        return s;
    }();
    return server;
}

// Waits, with a generous limit, for a condition that worker threads make true.
struct Waiter {
    std::mutex lock;
    std::condition_variable changed;
    template <class Condition>
    bool WaitFor(Condition condition, std::chrono::seconds limit = std::chrono::seconds(60)) {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, limit, condition);
    }
    template <class Change>
    void Do(Change change) {
        std::lock_guard<std::mutex> hold(lock);
        change();
        changed.notify_all();
    }
    std::vector<bool> states;  // the session's open and close reports
};

// Options that reach the fixture server without a question: its key on record, its password saved.
struct Known {
    testsupport::TempDir dir;
    std::wstring file = dir / L"known_hosts";
    // Shared with the worker, which may report a close after the test let go of the connection.
    std::shared_ptr<Waiter> watch = std::make_shared<Waiter>();
    Options Make(bool safeSave = true) {
        // Every port of OpenSSH's server shows the same key.
        const std::string key = TheServer().keyscan.substr(TheServer().keyscan.find(' '));
        std::string lines;
        for (const char* name : {"sshd", "norename", "norenames", "short", "full"})
            lines += "[127.0.0.1]:" + std::to_string(TheServer().ports.at(name)) + key + (key.back() == '\n' ? "" : "\n");
        WriteWholeFile(file, lines);
        Options options;
        options.knownHostsFiles = {file};
        options.ownKnownHosts = file;
        options.savedPassword = [] { return TheServer().password; };
        options.stateChanged = [watch = watch](bool open) { watch->Do([&] { watch->states.push_back(open); }); };
        options.safeSave = safeSave;
        return options;
    }
};

// Stops the connection when the test ends, however it ends, and waits for its worker to let go of it, so
// that no callback of the worker outlives what the test's callbacks refer to.
struct StopOnExit {
    std::shared_ptr<Connection>& connection;
    ~StopOnExit() {
        connection->Stop();
        for (int i = 0; i < 600 && connection.use_count() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
};

std::string Describe(const Error& e) { return "kind " + std::to_string(e.kind) + (e.damaged ? " damaged" : ""); }

// Runs a step on an open session and gives its error, if any.
template <class Step>
std::string Try(Step step) {
    try {
        step();
        return "ok";
    } catch (const Error& e) {
        return Describe(e);
    }
}

// Sets the file's permission bits on the server.
void SetMode(Session& session, const std::string& path, uint32_t mode) {
    LIBSSH2_SFTP_ATTRIBUTES attributes{};
    attributes.flags = LIBSSH2_SFTP_ATTR_PERMISSIONS;
    attributes.permissions = mode;
    session.SetDeadline(20000);
    ASSERT_EQ(session.Retry([&] {
        return libssh2_sftp_stat_ex(session.channel, path.data(), static_cast<unsigned>(path.size()),
                                    LIBSSH2_SFTP_SETSTAT, &attributes);
    }), 0) << path;
}

std::string ReadBack(Session& session, const std::string& path) {
    Session::Handle handle = session.OpenHandle(path, 1 /* read */, 0, 0 /* file */);
    Attrs attrs;
    std::string bytes;
    session.UseHandle(handle, [&] { bytes = session.ReadAll(handle, 16 << 20, attrs); });
    return bytes;
}

class SftpFiles : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(TheServer().error, "");
        connection = std::make_unique<Connection>(TheServer().user, "127.0.0.1", TheServer().port, known.Make());
        session = std::make_unique<Session>(connection.get());
        ASSERT_EQ(Try([&] { session->Open(); }), "ok");
    }
    Known known;
    std::unique_ptr<Connection> connection;
    std::unique_ptr<Session> session;
};

}  // namespace

TEST(SftpPaths, JoinNameFolderAndOrder) {
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
    } cases[] = {
        {"/home/u/file.txt", "file.txt", "/home/u"}, {"/file", "file", "/"},   {"file", "file", "."},
        {"", "", "."},                               {"/home/u/dir/", "dir", "/home/u"},
        {"/", "", "/"},                              {"//", "", "/"},        {"a/b//", "b", "a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RemoteName(c.path), c.name) << c.path;
        EXPECT_EQ(RemoteFolder(c.path), c.folder) << c.path;
    }
    EXPECT_EQ(RemoteJoin("/home/u", "f"), "/home/u/f");
    EXPECT_EQ(RemoteJoin("/home/u/", "f"), "/home/u/f");
    EXPECT_EQ(RemoteJoin("", "f"), "/f");

    auto entry = [](std::string name, bool folder) { return Entry{std::move(name), Attrs{0, 0, folder ? 0x41EDu : 0x81A4u}}; };
    std::vector<Entry> entries = {entry("b", false), entry("A", false), entry("a", false), entry("z", true),
                                  entry("ab", false), entry(std::string("a\0b", 3), false), entry("Ab", false)};
    std::sort(entries.begin(), entries.end(), ListingOrder);
    std::vector<std::string> names;
    for (const Entry& e : entries) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"z", "A", "a", std::string("a\0b", 3), "Ab", "ab", "b"}));
}

TEST_F(SftpFiles, ReadingWithinTheLimitAndLinks) {
    struct Case {
        const char* name;
        uint64_t limit;
        std::string result;
    } cases[] = {{"exactly the limit", 100000, "ok"}, {"one byte over", 99999, "kind 11"}};
    for (const Case& c : cases) {
        std::string bytes;
        Attrs attrs;
        std::string got = Try([&] {
            Session::Handle handle = session->OpenHandle("fixture/read/limit", 1, 0, 0);
            session->UseHandle(handle, [&] { bytes = session->ReadAll(handle, c.limit, attrs); });
        });
        EXPECT_EQ(got, c.result) << c.name;
        if (got == "ok") {
            EXPECT_EQ(bytes.size(), 100000u) << c.name;
            EXPECT_EQ(attrs.size, 100000u) << c.name;
            EXPECT_EQ(static_cast<unsigned char>(bytes[300]), 300 % 251) << c.name;
        }
        EXPECT_TRUE(session->IsOpen()) << c.name;  // neither leaves the session unusable
    }
    // A read that gives up on a cancel request still closes its handle, with the request set aside for
    // the close and back afterwards: the close completed, so the session stays usable.
    Session::Handle handle = session->OpenHandle("fixture/read/limit", 1, 0, 0);
    connection->cancelRequested = true;
    std::string got = Try([&] {
        Attrs attrs;
        session->UseHandle(handle, [&] {
            session->CheckStop();
            session->ReadAll(handle, 1 << 20, attrs);
        });
    });
    EXPECT_EQ(got, "kind 1");
    EXPECT_TRUE(connection->cancelRequested.load());
    EXPECT_FALSE(session->inWait);
    EXPECT_FALSE(session->Unusable(Error{1}));
    connection->cancelRequested = false;

    Attrs link = session->Stat("fixture/read/to-folder", true);
    EXPECT_TRUE(IsLink(link));
    EXPECT_TRUE(IsFolder(session->Stat("fixture/read/to-folder", false)));
    EXPECT_EQ(Try([&] { session->Stat("fixture/read/broken", false); }), "kind 8");
    EXPECT_EQ(Try([&] { session->Stat("fixture/read/no-such-file", true); }), "kind 8");

    // Following links: the server says "no such file" for a loop as for a missing target; only the
    // loop is called one.
    struct Follow {
        const char* path;
        std::string result;
    } follows[] = {
        {"fixture/read/to-folder", "folder, a link"},
        {"fixture/read/limit", "file"},
        {"fixture/read/broken", "kind 8"},
        {"fixture/read/no-such-file", "kind 8"},
        {"fixture/read/loop", "kind 8, a loop"},
        {"fixture/read/loop-a", "kind 8, a loop"},
    };
    for (const Follow& f : follows) {
        std::string got;
        try {
            bool isLink = false;
            const Attrs attrs = session->StatFollowing(f.path, isLink);
            got = std::string(IsFolder(attrs) ? "folder" : "file") + (isLink ? ", a link" : "");
        } catch (const Error& e) {
            got = Describe(e) + (e.detail == "loop" ? ", a loop" : "");
        }
        EXPECT_EQ(got, f.result) << f.path;
    }
    std::string real;
    Error listed;
    EXPECT_EQ(Try([&] {
        try {
            session->List("fixture/read/loop-b", real);
        } catch (const Error& e) {
            listed = e;
            throw;
        }
    }), "kind 8");
    EXPECT_EQ(listed.detail, "loop");
    EXPECT_TRUE(session->IsOpen());
}

// A server may answer a read with fewer bytes than asked (the port "short" answers at most 4000 bytes
// at a time): the file is still read whole, in order, and its limit still holds.
TEST(SftpShortAnswers, AFileIsReadWholeWithinItsLimit) {
    ASSERT_EQ(TheServer().error, "");
    Known known;
    Connection connection(TheServer().user, "127.0.0.1", TheServer().ports.at("short"), known.Make());
    Session session(&connection);
    ASSERT_EQ(Try([&] { session.Open(); }), "ok");
    struct Case {
        const char* name;
        uint64_t limit;
        std::string result;
    } cases[] = {{"well within the limit", 1 << 20, "ok"}, {"exactly the limit", 100000, "ok"},
                 {"one byte over", 99999, "kind 11"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        Attrs attrs;
        EXPECT_EQ(Try([&] {
                      Session::Handle handle = session.OpenHandle("fixture/read/limit", 1, 0, 0);
                      session.UseHandle(handle, [&] { bytes = session.ReadAll(handle, c.limit, attrs); });
                  }),
                  c.result);
        if (c.result == "ok") {
            ASSERT_EQ(bytes.size(), 100000u);
            size_t wrong = 0;
            for (size_t i = 0; i < bytes.size(); ++i) wrong += static_cast<unsigned char>(bytes[i]) != i % 251;
            EXPECT_EQ(wrong, 0u);
        }
        EXPECT_TRUE(session.IsOpen());
    }
}

TEST_F(SftpFiles, ListingsAreCappedAndInTheReferenceOrder) {
    // 10,005 entries: reading ends at the one after the 10,000 kept, which says there are more; a
    // folder of exactly 10,000 has none.
    std::string real;
    Listing many = session->List("fixture/many", real);
    EXPECT_EQ(many.entries.size(), kListingLimit);
    EXPECT_TRUE(many.more);
    EXPECT_EQ(RemoteName(real), "many");
    EXPECT_EQ(real.front(), '/');
    Listing exact = session->List("fixture/exact", real);
    EXPECT_EQ(exact.entries.size(), kListingLimit);
    EXPECT_FALSE(exact.more);

    Listing order = session->List("fixture/order", real);
    EXPECT_FALSE(order.more);
    std::string names;
    for (const Entry& e : order.entries) names += e.name + "\n";
    EXPECT_EQ(names, ReadBack(*session, "fixture/order.expected"));
}

TEST_F(SftpFiles, SavingKeepsModesLinksAndOwners) {
    const std::string long_ = std::string(5000, 'L') + "\n", short_ = "short\n";
    struct Case {
        const char* name;
        std::string path;
        std::string result;
        std::vector<bool> inPlace;  // of the long and the short content
        uint32_t mode;              // permission bits afterwards
    } cases[] = {
        {"regular file, replaced", "fixture/save/plain", "ok", {false, false}, 0640},
        {"through a link, in place", "fixture/save/link", "ok", {true, true}, 0644},
        {"another user's file, in place", "fixture/save/foreign", "ok", {true, true}, 0666},
        {"in a folder we may not write, in place", "fixture/locked/doc", "ok", {true, true}, 0644},
        {"read-only target", "fixture/save/read-only", "kind 9", {}, 0444},
        {"a new file: made in place, then replaced", "fixture/save/new-file", "ok", {true, false}, 0644},
    };
    for (const Case& c : cases) {
        for (size_t i = 0; i < 2; ++i) {
            const std::string& content = i == 0 ? long_ : short_;
            SaveRequest request{c.path, content, std::nullopt, true};
            SaveResult result;
            EXPECT_EQ(Try([&] { result = session->Save(request); }), c.result) << c.name;
            if (c.result != "ok") continue;
            EXPECT_EQ(result.inPlace, c.inPlace[i]) << c.name;
            // The result is the file now on the server, and shorter content leaves none of the old bytes.
            const Attrs now = session->Stat(c.path, false);
            EXPECT_EQ(result.attrs.size, content.size()) << c.name;
            EXPECT_EQ(now.size, result.attrs.size) << c.name;
            EXPECT_EQ(now.mtime, result.attrs.mtime) << c.name;
            EXPECT_EQ(ReadBack(*session, c.path), content) << c.name;
        }
        Attrs after = session->Stat(c.path, false);
        EXPECT_EQ(after.permissions & 07777, c.mode) << c.name;
    }
    EXPECT_TRUE(IsLink(session->Stat("fixture/save/link", true)));
    EXPECT_EQ(ReadBack(*session, "fixture/save/target"), short_);
    EXPECT_EQ(ReadBack(*session, "fixture/save/read-only"), "read-only\n");
    std::string real;
    for (const char* folder : {"fixture/save", "fixture/locked"})
        for (const Entry& e : session->List(folder, real).entries) EXPECT_NE(e.name.rfind(".orvane-", 0), 0u) << e.name;
}

namespace {

// What the failure-point test makes happen at a save's step.
enum class Act {
    None,
    Cut,      // the connection drops
    Replace,  // someone else saves the file
    Trail,    // the server writes more of `trail` at the file's end, as it goes on writing what a write
              // in place that was cut off had sent it
};

// A save against one of OpenSSH's ports, made to fail at a named step, and what the server then holds.
class SaveFailures : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(TheServer().error, ""); }

    // A session on the port whose saves call `act` at `step`.
    std::unique_ptr<Session> Open(const char* port, std::string step, Act act, std::string theirs = {}) {
        Options options = known.Make();
        options.deadlines.exchangeMs = 5000;
        options.stepForTests = [this, step, act, theirs](Session& session, std::string_view reached) {
            if (reached != step || acted) return;
            acted = true;
            if (act == Act::Cut) {
                // The connection drops: the server sees it end, our next call fails.
                shutdown(static_cast<SOCKET>(session.socket), 2);  // both ways
            } else if (act == Act::Replace) {
                // Someone else saves the file meanwhile (replacing it, as our own saves do).
                other->Save(SaveRequest{target, theirs, std::nullopt, true});
            } else if (act == Act::Trail) {
                const uint64_t at = other->Stat(target, false).size;
                const std::string more = trail.substr(std::min<size_t>(at, trail.size()), 100000);
                Session::Handle handle = other->OpenHandle(target, LIBSSH2_FXF_WRITE, 0, LIBSSH2_SFTP_OPENFILE);
                other->UseHandle(handle, [&] {
                    libssh2_sftp_seek64(handle, at);
                    other->WriteAll(handle, more);
                });
            }
        };
        connections.push_back(std::make_unique<Connection>(TheServer().user, "127.0.0.1", TheServer().ports.at(port),
                                                           std::move(options)));
        auto session = std::make_unique<Session>(connections.back().get());
        session->Open();
        return session;
    }

    // The names in the file's folder of the temporary files our saves make.
    std::vector<std::string> Leftovers(Session& session) {
        std::string real;
        std::vector<std::string> names;
        for (const Entry& e : session.List(RemoteFolder(target), real).entries)
            if (e.name.rfind(".orvane-", 0) == 0) names.push_back(e.name);
        return names;
    }

    // Which of the texts the file holds: "old", "new", "theirs", "missing", or its size.
    std::string Held(Session& session, const std::string& path) {
        try {
            const std::string bytes = ReadBack(session, path);
            for (const auto& [name, text] : texts)
                if (bytes == text) return name;
            return std::to_string(bytes.size()) + " other bytes";
        } catch (const Error& e) {
            return e.kind == 8 ? "missing" : Describe(e);
        }
    }

    std::map<std::string, std::string> texts;
    Known known;
    std::vector<std::unique_ptr<Connection>> connections;
    std::unique_ptr<Session> other;
    std::string target;
    std::string trail;  // what Act::Trail writes more of
    bool acted = false;
};

}  // namespace

// Whatever fails, the server keeps a whole copy of the old text or of the new one; the error says what
// our own writing may have left, so that saving again does not take it for someone else's change, and
// names every temporary file it left, which saving again removes. The file stays private throughout.
TEST_F(SaveFailures, TheServerKeepsAWholeCopy) {
    const std::string old = "the old text\n", fresh = std::string(3 << 20, 'n') + "\n", theirs = "someone else's\n";
    texts = {{"old", old}, {"new", fresh}, {"theirs", theirs}};
    struct Case {
        const char* name;
        const char* port;
        const char* file;  // in fixture/failures; "link" writes through fixture/failures/link in place
        const char* step;
        Act act;
        std::string result;
        const char* held;  // what the file holds afterwards: "old", "new", "theirs" or "missing"
        bool ownNew;       // the error names the new text's attributes as possibly ours
        bool stranded;     // both copies named: the old text aside, the new beside it
        size_t leftovers;  // temporary files left in the folder
    } cases[] = {
        {"replaced by posix-rename", "sshd", "f-plain", "", Act::None, "ok", "new", false, false, 0},
        {"posix-rename refused: renamed aside", "norename", "f-aside", "", Act::None, "ok", "new", false, false, 0},
        {"cut during the temporary write", "sshd", "f-cut-write", "temp writing", Act::Cut, "kind 2", "old", false, false, 1},
        {"cut after the temporary write", "sshd", "f-cut-written", "temp written", Act::Cut, "kind 2", "old", false, false, 1},
        {"cut as the rename goes out", "sshd", "f-cut-rename", "renaming", Act::Cut, "kind 2", "old", true, false, 1},
        {"cut between the renames", "norename", "f-cut-aside", "renamed aside", Act::Cut, "kind 2", "missing", true, true, 2},
        {"someone else's save before the rename", "sshd", "f-theirs-before", "temp written", Act::Replace, "kind 10",
         "theirs", false, false, 0},
        {"someone else's save after the rename", "sshd", "f-theirs-after", "replaced", Act::Replace, "kind 10", "theirs",
         false, false, 0},
        {"someone else's save during a write in place", "sshd", "link", "in place written", Act::Replace, "kind 10",
         "theirs", false, false, 0},
        {"cut during a write in place", "sshd", "link", "in place writing", Act::Cut, "kind 2 damaged", "", false, false, 0},
        {"no renames at all: written in place", "norenames", "f-no-renames", "", Act::None, "ok", "new", false, false, 0},
        {"no renames at all, cut during the write in place", "norenames", "f-no-renames-cut", "in place writing",
         Act::Cut, "kind 2 damaged", "", false, false, 0},
    };
    // Only the save under test needs a session of its own in each case: the file is written beforehand,
    // replaced by someone else and looked at afterwards through one session that all cases share.
    other = Open("sshd", "", Act::None);
    Session& look = *other;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool link = std::string(c.file) == "link";
        target = std::string("fixture/failures/") + (link ? "target" : c.file);
        const std::string path = std::string("fixture/failures/") + c.file;
        acted = false;
        other->Save(SaveRequest{target, old, std::nullopt, true});
        SetMode(look, target, 0600);
        const Attrs before = other->Stat(path, false);

        std::unique_ptr<Session> session = Open(c.port, c.step, c.act, theirs);
        Error error;
        const std::string got = Try([&] {
            try {
                session->Save(SaveRequest{path, fresh, before, true});
            } catch (const Error& e) {
                error = e;
                throw;
            }
        });
        EXPECT_EQ(got, c.result);
        EXPECT_EQ(acted, c.act != Act::None);

        if (*c.held) {
            EXPECT_EQ(Held(look, path), c.held);
        }
        EXPECT_EQ(Leftovers(look).size(), c.leftovers);
        EXPECT_EQ(!error.ownAttrs.empty() && error.ownAttrs.front().size == fresh.size(), c.ownNew);
        EXPECT_EQ(error.mayBeGone, c.stranded);
        if (c.stranded) {
            EXPECT_EQ(Held(look, error.oldCopy), "old");
            EXPECT_EQ(Held(look, error.newCopy), "new");
        }
        // Each temporary file left behind is named.
        std::vector<std::string> named;
        for (const std::string& leftover : error.leftovers) named.push_back(RemoteName(leftover));
        std::sort(named.begin(), named.end());
        EXPECT_EQ(named, Leftovers(look));
        if (c.result == "ok" || c.result == "kind 10") {
            if (c.result == "ok") { EXPECT_EQ(look.Stat(target, false).permissions & 07777, 0600u); }
            continue;
        }

        // Saving again, expecting what the file had before or what our failed save may have left, is
        // no conflict (a write in place cut off is known by what it wrote, also while the server still
        // writes what it was sent). A file that our save moved aside is made again with the mode it
        // had, and what the failed save left goes.
        EXPECT_EQ(error.cutWrite != nullptr, error.damaged);
        SaveRequest again{path, fresh, before, true};
        again.alsoExpected = error.ownAttrs;
        again.goneExpected = error.mayBeGone;
        again.leftovers = error.leftovers;
        again.keptOld = error.oldCopy;
        again.cutWrite = error.cutWrite;
        SaveResult saved;
        EXPECT_EQ(Try([&] { saved = look.Save(again); }), "ok");
        EXPECT_EQ(Held(look, path), "new");
        EXPECT_EQ(look.Stat(target, false).permissions & 07777, 0600u);
        EXPECT_TRUE(Leftovers(look).empty());
        EXPECT_TRUE(saved.leftovers.empty());
    }
}

TEST(SftpCutWrites, WhatACutWriteInPlaceMayLeave) {
    const CutWrite cut{"the new text, longer\n", 8};  // over an old file of 8 bytes
    struct Case {
        const char* name;
        std::string now;
        bool ours;
    } cases[] = {
        {"the start of the new text, past the old end", "the new te", true},
        {"the start reaching the old end", "the new ", true},
        {"all of the new text", "the new text, longer\n", true},
        {"nothing of it arrived, and the old file was empty", "", false},
        {"the start, then old bytes", "the neOLD", false},
        {"another text", "the old text\n", false},
        {"the new text and more", "the new text, longer\nmore", false},
        {"shorter than the old file", "the", false},
    };
    for (const Case& c : cases) EXPECT_EQ(LeftByCutWrite(c.now, cut), c.ours) << c.name;
    const CutWrite shorter{"new\n", 20};  // cut to its length once written
    EXPECT_TRUE(LeftByCutWrite("new\n", shorter));
    EXPECT_FALSE(LeftByCutWrite("new\nold text of 20 b", shorter));
    EXPECT_TRUE(LeftByCutWrite("", CutWrite{"made anew\n", 0}));
    EXPECT_TRUE(LeftByCutWrite("made", CutWrite{"made anew\n", 0}));
}

// After a write in place of ours was cut off, the server may go on writing what it was sent: that is
// still our doing, also while the next save runs, which writes over it. Anything else at the path is
// someone else's change, which the next save leaves and reports.
TEST_F(SaveFailures, AfterAWriteInPlaceWasCutOff) {
    const std::string old = "the old text\n", fresh = std::string(3 << 20, 'n') + "\n", theirs = "someone else's\n";
    texts = {{"old", old}, {"new", fresh}, {"theirs", theirs}};
    struct Case {
        const char* name;
        const char* file;  // in fixture/cut; "link" writes through fixture/cut/link in place
        Act then;          // what happens to the file while the next save runs (after its temporary file
                           // is written, or as it starts writing in place)
        std::string result;
        const char* held;
    } cases[] = {
        {"the server goes on writing during the next save", "trails", Act::Trail, "ok", "new"},
        {"the server goes on writing during the next write in place", "link", Act::Trail, "ok", "new"},
        {"someone else saves it after the cut", "theirs", Act::Replace, "kind 10", "theirs"},
    };
    other = Open("sshd", "", Act::None);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool link = std::string(c.file) == "link";
        target = std::string("fixture/cut/") + (link ? "target" : c.file);
        const std::string path = std::string("fixture/cut/") + c.file;
        acted = false;
        other->Save(SaveRequest{target, old, std::nullopt, true});
        const Attrs before = other->Stat(path, false);

        // Written in place (through the link, or by a server that renames nothing), the connection
        // dropping meanwhile.
        std::unique_ptr<Session> cutSession = Open(link ? "sshd" : "norenames", "in place writing", Act::Cut);
        Error error;
        try {
            cutSession->Save(SaveRequest{path, fresh, before, true});
        } catch (const Error& e) {
            error = e;
        }
        ASSERT_EQ(Describe(error), "kind 2 damaged");
        ASSERT_NE(error.cutWrite, nullptr);
        EXPECT_TRUE(error.ownAttrs.empty());
        if (c.then == Act::Replace) {
            // Someone else's save once the server is done writing what the cut write sent: until then
            // their save finds the file changed since it looked (kind 10) and writes nothing.
            auto save = [&] { other->Save(SaveRequest{target, theirs, std::nullopt, true}); };
            std::string saved;
            for (int i = 0; i < 200 && (saved = Try(save)) == "kind 10"; ++i) Sleep(50);
            ASSERT_EQ(saved, "ok");
        }

        acted = false;
        trail = fresh;
        const char* during = c.then != Act::Trail ? "" : link ? "in place writing" : "temp written";
        std::unique_ptr<Session> session = Open("sshd", during, c.then == Act::Trail ? Act::Trail : Act::None);
        SaveRequest again{path, fresh, before, true};
        again.cutWrite = error.cutWrite;
        EXPECT_EQ(Try([&] { session->Save(again); }), c.result);
        EXPECT_EQ(acted, c.then == Act::Trail);
        EXPECT_EQ(Held(*other, path), c.held);
        EXPECT_TRUE(Leftovers(*other).empty());
    }
}

// A file that is not there is made with the mode the save names, else with that of the old file a
// failed save moved aside, else 0644. Only temporary files of ours beside the file are ever removed.
TEST_F(SaveFailures, MadeAgainWithItsModeAndOnlyOurLeftoversRemoved) {
    target = "fixture/made/made-again";
    std::unique_ptr<Session> session = Open("sshd", "", Act::None);
    const std::string folder = RemoteFolder(target);
    const std::string aside = RemoteJoin(folder, ".orvane-00112233aabbccdd");
    const std::string notOurs = RemoteJoin(folder, "keep.txt");
    const std::string elsewhere = "fixture/.orvane-00112233aabbccdd";
    struct Case {
        const char* name;
        uint32_t createMode;
        bool keptAside;  // the old file moved aside (mode 0640) is named
        uint32_t mode;
    } cases[] = {
        {"nothing known", 0, false, 0644},
        {"the mode it had", 0600, false, 0600},
        {"the mode of the old file moved aside", 0, true, 0640},
        {"the mode it had before that of the old file", 0604, true, 0604},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session->Remove(target);
        for (const std::string& path : {aside, notOurs, elsewhere}) {
            session->Save(SaveRequest{path, "kept\n", std::nullopt, true});
            SetMode(*session, path, 0640);
        }
        SaveRequest request{target, "made\n", std::nullopt, true};
        request.createMode = c.createMode;
        if (c.keptAside) request.keptOld = aside;
        request.leftovers = {aside, notOurs, elsewhere, target};
        SaveResult saved;
        ASSERT_EQ(Try([&] { saved = session->Save(request); }), "ok");
        EXPECT_TRUE(saved.inPlace);
        EXPECT_EQ(session->Stat(target, false).permissions & 07777, c.mode);
        EXPECT_EQ(ReadBack(*session, target), "made\n");
        EXPECT_EQ(Try([&] { session->Stat(aside, true); }), "kind 8");
        EXPECT_EQ(ReadBack(*session, notOurs), "kept\n");
        EXPECT_EQ(ReadBack(*session, elsewhere), "kept\n");
    }
    session->Remove(notOurs);
    session->Remove(elsewhere);
}

// A disk without room for the new text beside the old: the save fails before the file is touched, says
// so readably, and leaves nothing behind; a text that fits is saved.
TEST_F(SaveFailures, AFullDisk) {
    target = "fixture/full/doc";
    std::unique_ptr<Session> session = Open("full", "", Act::None);
    const std::string old(40 << 10, 'o');
    session->Save(SaveRequest{target, old, std::nullopt, true});
    const Attrs before = session->Stat(target, false);
    Error error;
    EXPECT_EQ(Try([&] {
                  try {
                      session->Save(SaveRequest{target, std::string(100 << 10, 'b'), before, true});
                  } catch (const Error& e) {
                      error = e;
                      throw;
                  }
              }),
              "kind 13");
    EXPECT_EQ(error.detail, "FXP write failed");
    EXPECT_TRUE(error.ownAttrs.empty());
    EXPECT_FALSE(session->Unusable(error));
    EXPECT_EQ(ReadBack(*session, target), old);
    EXPECT_TRUE(Leftovers(*session).empty());

    const std::string fits(48 << 10, 'f');
    SaveResult result;
    EXPECT_EQ(Try([&] { result = session->Save(SaveRequest{target, fits, before, true}); }), "ok");
    EXPECT_FALSE(result.inPlace);
    EXPECT_EQ(ReadBack(*session, target), fits);
}

TEST_F(SftpFiles, ASaveChecksWhatItExpects) {
    SaveRequest first{"fixture/checked/checked", "one\n", std::nullopt, true};
    SaveResult saved = session->Save(first);
    struct Case {
        const char* name;
        Attrs expected;
        std::string result;
    } cases[] = {
        {"unchanged", saved.attrs, "ok"},
        {"another size", Attrs{saved.attrs.size + 1, saved.attrs.mtime}, "kind 10"},
        {"another time", Attrs{saved.attrs.size, saved.attrs.mtime + 5}, "kind 10"},
    };
    for (const Case& c : cases) {
        SaveRequest request{"fixture/checked/checked", "two\n", c.expected, true};
        EXPECT_EQ(Try([&] { session->Save(request); }), c.result) << c.name;
        EXPECT_EQ(ReadBack(*session, "fixture/checked/checked"), c.result == "ok" ? "two\n" : "one\n") << c.name;
        if (c.result == "ok") session->Save(first);
    }
    SaveRequest gone{"fixture/checked/never-there", "x", saved.attrs, true};
    EXPECT_EQ(Try([&] { session->Save(gone); }), "kind 10");
    EXPECT_EQ(Try([&] { session->Stat("fixture/checked/never-there", true); }), "kind 8");
}

TEST(SftpWorker, JobsRunInOrderOnOneSession) {
    ASSERT_EQ(TheServer().error, "");
    Known known;
    auto connection = Connection::Make(TheServer().user, "127.0.0.1", TheServer().port, known.Make());
    Waiter& waiter = *known.watch;
    std::vector<std::string> events;
    auto note = [&](std::string what) { waiter.Do([&] { events.push_back(what); }); };
    // Only if open, with nothing open: fails at once without a connection.
    StopOnExit stopOnExit{connection};
    connection->Stat("fixture", [&](const Attrs&, bool) { note("stat open"); },
                     [&](const Error& e) { note("only-if-open " + Describe(e)); }, true);
    connection->Stat("fixture/read/to-folder", [&](const Attrs& a, bool link) {
        note(std::string("stat ") + (IsFolder(a) ? "folder" : "?") + (link ? " link" : ""));
    }, [&](const Error& e) { note("stat " + Describe(e)); }, false);
    connection->Read("fixture/read/missing", 100, [&](std::string&&, const Attrs&) { note("read missing"); },
                     [&](const Error& e) { note("missing " + Describe(e)); });
    connection->Read("fixture/read/limit", 100000, [&](std::string&& bytes, const Attrs&) {
        note("read " + std::to_string(bytes.size()));
    }, [&](const Error& e) { note("read " + Describe(e)); });
    connection->List("fixture/read", [&](Listing&& listing, std::string&&) {
        note("list " + std::to_string(listing.entries.size()));
    }, [&](const Error& e) { note("list " + Describe(e)); });
    ASSERT_TRUE(waiter.WaitFor([&] { return events.size() == 5; }));
    EXPECT_EQ(events, (std::vector<std::string>{"only-if-open kind 2", "stat folder link", "missing kind 8",
                                                "read 100000", "list 8"}));
    EXPECT_EQ(waiter.states, std::vector<bool>{true});  // one session for all, kept after kind 8
    connection->Stop();
    ASSERT_TRUE(waiter.WaitFor([&] { return waiter.states.size() == 2; }));
}

TEST(SftpWorker, CancelAndStopFailTheQueue) {
    ASSERT_EQ(TheServer().error, "");
    Known known;
    auto connection = Connection::Make(TheServer().user, "127.0.0.1", TheServer().port, known.Make());
    Waiter& waiter = *known.watch;
    std::vector<std::string> events;
    const DWORD caller = GetCurrentThreadId();
    auto failedAs = [&](std::string name) {
        return [&, name](const Error& e) {
            waiter.Do([&] { events.push_back(name + " " + Describe(e) + (GetCurrentThreadId() == caller ? " here" : " worker")); });
        };
    };
    // A long read of a sparse 200 MiB file, then two queued jobs: Cancel fails those here at once and the
    // read at its next step. (Nothing big is written anywhere: the file has no data.)
    StopOnExit stopOnExit{connection};
    connection->Read("fixture/read/sparse", 300u << 20, [&](std::string&&, const Attrs&) { waiter.Do([&] { events.push_back("read done"); }); },
                     failedAs("read"));
    connection->Stat("fixture", nullptr, failedAs("stat"), false);
    connection->Stat("fixture", nullptr, failedAs("stat2"), false);
    ASSERT_TRUE(waiter.WaitFor([&] { return !waiter.states.empty(); }));
    connection->Cancel();
    ASSERT_TRUE(waiter.WaitFor([&] { return events.size() == 3; }));
    EXPECT_EQ(events, (std::vector<std::string>{"stat kind 1 here", "stat2 kind 1 here", "read kind 1 worker"}));

    // Later jobs run normally; then Stop fails three queued jobs in order on the worker.
    events.clear();
    connection->Stat("fixture", [&](const Attrs&, bool) { waiter.Do([&] { events.push_back("stat ok"); }); },
                     failedAs("stat"), false);
    ASSERT_TRUE(waiter.WaitFor([&] { return events.size() == 1; }));
    EXPECT_EQ(events[0], "stat ok");
    events.clear();
    connection->Read("fixture/read/sparse", 300u << 20, nullptr, failedAs("long"));
    for (const char* name : {"one", "two", "three"}) connection->Stat("fixture", nullptr, failedAs(name), false);
    connection->Stop();
    ASSERT_TRUE(waiter.WaitFor([&] { return events.size() == 4; }));
    EXPECT_EQ(events, (std::vector<std::string>{"long kind 1 worker", "one kind 1 worker", "two kind 1 worker",
                                                "three kind 1 worker"}));
}

TEST(SftpWorker, IdleSessionsCloseUnlessInUse) {
    ASSERT_EQ(TheServer().error, "");
    Known known;
    Options options = known.Make();
    options.idleCloseSeconds = 1;
    options.keepAliveSeconds = 1;
    auto connection = Connection::Make(TheServer().user, "127.0.0.1", TheServer().port, std::move(options));
    Waiter& waiter = *known.watch;
    int done = 0;
    StopOnExit stopOnExit{connection};
    connection->Stat("fixture", [&](const Attrs&, bool) { waiter.Do([&] { ++done; }); }, nullptr, false);
    ASSERT_TRUE(waiter.WaitFor([&] { return done == 1; }));
    auto states = [&] { return waiter.states; };
    ASSERT_TRUE(waiter.WaitFor([&] { return states().size() == 2; }, std::chrono::seconds(30)));
    EXPECT_EQ(states(), (std::vector<bool>{true, false}));

    // In use: it stays open across several idle periods (the keep-alive keeps the server's side alive).
    connection->inUse = true;
    connection->Stat("fixture", [&](const Attrs&, bool) { waiter.Do([&] { ++done; }); }, nullptr, false);
    ASSERT_TRUE(waiter.WaitFor([&] { return done == 2; }));
    EXPECT_FALSE(waiter.WaitFor([&] { return states().size() > 3; }, std::chrono::seconds(4)));
    EXPECT_EQ(states(), (std::vector<bool>{true, false, true}));
    connection->Stop();
}

TEST(SftpWorker, AServerWithoutExtensionsAndAReplyThatStalls) {
    ASSERT_EQ(TheServer().error, "");
    testsupport::TempDir dir;
    auto watch = std::make_shared<Waiter>();
    Options options;
    options.knownHostsFiles = {dir / L"known_hosts"};
    options.ownKnownHosts = dir / L"known_hosts";
    options.ask = [](const Question& q) { return Answer{q.kind == 0, {}}; };  // trusts its key
    options.stateChanged = [watch](bool open) { watch->Do([&] { watch->states.push_back(open); }); };
    options.deadlines.exchangeMs = 1500;
    auto connection = Connection::Make("anyone", "127.0.0.1", TheServer().filesPort, std::move(options));
    Waiter& waiter = *watch;
    std::vector<std::string> events;
    auto note = [&](std::string what) { waiter.Do([&] { events.push_back(std::move(what)); }); };
    auto failed = [&](const char* what) {
        return [&, what](const Error& e) { note(std::string(what) + " " + Describe(e) + " " + e.detail); };
    };
    // No fsync: no error. A new file is made in place; without posix-rename, an existing one is replaced
    // by renaming it aside, the new one into its place, and removing the old.
    StopOnExit stopOnExit{connection};
    auto saved = [&](const SaveResult& r) { note("saved " + std::to_string(r.attrs.size) + (r.inPlace ? " in place" : "")); };
    connection->Save(SaveRequest{"/saved", "old\n", std::nullopt, true}, saved, failed("save"));
    connection->Save(SaveRequest{"/saved", "content\n", std::nullopt, true}, saved, failed("save"));
    connection->Read("/saved", 100, [&](std::string&& bytes, const Attrs&) { note("read " + bytes); }, failed("read"));
    connection->List("/", [&](Listing&& listing, std::string&&) {
        std::string names;
        for (const Entry& e : listing.entries) names += e.name + ",";
        note("list " + names);
    }, failed("list"));
    // A reply that never comes: kind 2 closes the session, the next job opens a new one.
    connection->Read("/stall", 100, [&](std::string&&, const Attrs&) { note("stall read"); }, failed("stall"));
    connection->Stat("/saved", [&](const Attrs& a, bool) { note("stat " + std::to_string(a.size)); }, failed("stat"),
                     false);
    // A write in place (through a link) that never ends may have left the file half written: damaged.
    connection->Save(SaveRequest{"/stall-link", "new content\n", std::nullopt, true}, [&](const SaveResult&) { note("saved"); },
                     failed("stalled save"));
    ASSERT_TRUE(waiter.WaitFor([&] { return events.size() == 7; }));
    EXPECT_EQ(events, (std::vector<std::string>{"saved 4 in place", "saved 8", "read content\n",
                                                "list docs,saved,stall,stall-link,", "stall kind 2 timed out", "stat 8",
                                                "stalled save kind 2 damaged timed out"}));
    EXPECT_EQ(waiter.states, (std::vector<bool>{true, false, true, false}));

    // Cancelled while writing in place: damaged as well, and the session is closed.
    const std::wstring writing = testsupport::TestBinFolder() + L"\\ssh_fixture\\files\\stall-cancel.writing";
    DeleteFileW(writing.c_str());
    connection->Save(SaveRequest{"/stall-cancel", "x\n", std::nullopt, true}, [&](const SaveResult&) { note("saved"); },
                     failed("cancelled save"));
    // The server leaves a sign once the write has reached it (a bounded poll for that sign).
    for (int i = 0; i < 1200 && !FileExists(writing); ++i) Sleep(50);
    ASSERT_TRUE(FileExists(writing));
    connection->Cancel();
    ASSERT_TRUE(waiter.WaitFor([&] { return events.size() == 8; }));
    EXPECT_EQ(events.back(), "cancelled save kind 1 damaged ");
    ASSERT_TRUE(waiter.WaitFor([&] { return waiter.states.size() == 6; }));
    EXPECT_EQ(waiter.states.back(), false);
}

// A listing never reads a huge folder to its end, and a slow one ends with what came in time: either
// way the session stays, and the next job runs on it.
TEST(SftpWorker, LongListingsEndEarlyAndKeepTheSession) {
    ASSERT_EQ(TheServer().error, "");
    const std::wstring served = testsupport::TestBinFolder() + L"\\ssh_fixture\\huge.served";
    struct Case {
        const char* folder;  // on the scripted server (tests/remote/scripted_ssh_server.py)
        unsigned folderMs;
        bool full;  // the listing holds as many as it keeps
    } cases[] = {
        {"/huge", 60000, true},  // a million entries
        {"/slow", 400, false},   // 200 entries, 16 every quarter of a second
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        auto watch = std::make_shared<Waiter>();
        Options options;
        options.knownHostsFiles = {dir / L"known_hosts"};
        options.ownKnownHosts = dir / L"known_hosts";
        options.ask = [](const Question& q) { return Answer{q.kind == 0, {}}; };  // trusts its key
        options.stateChanged = [watch](bool open) { watch->Do([&] { watch->states.push_back(open); }); };
        options.deadlines.folderMs = c.folderMs;
        auto connection = Connection::Make("anyone", "127.0.0.1", TheServer().filesPort, std::move(options));
        StopOnExit stopOnExit{connection};
        Waiter& waiter = *watch;
        std::vector<std::string> events;
        size_t listed = 0;
        bool more = false;
        DeleteFileW(served.c_str());
        connection->List(c.folder, [&](Listing&& listing, std::string&&) {
            waiter.Do([&] {
                listed = listing.entries.size();
                more = listing.more;
                events.push_back("listed");
            });
        }, [&](const Error& e) { waiter.Do([&] { events.push_back("list " + Describe(e) + " " + e.detail); }); });
        connection->Stat("/", [&](const Attrs& a, bool) { waiter.Do([&] { events.push_back(IsFolder(a) ? "stat folder" : "stat"); }); },
                         [&](const Error& e) { waiter.Do([&] { events.push_back("stat " + Describe(e)); }); }, false);
        ASSERT_TRUE(waiter.WaitFor([&] { return events.size() == 2; })) << c.folder;
        EXPECT_EQ(events, (std::vector<std::string>{"listed", "stat folder"})) << c.folder;
        EXPECT_TRUE(more) << c.folder;
        if (c.full) {
            EXPECT_EQ(listed, kListingLimit) << c.folder;
        } else {
            EXPECT_GT(listed, 0u) << c.folder;
            EXPECT_LT(listed, 200u) << c.folder;
        }
        EXPECT_EQ(waiter.states, std::vector<bool>{true}) << c.folder << ": one session for both jobs";
        if (c.full) {
            // The server handed out the names 16 at a time: no more were asked for than the batch that
            // held the one after the 10,000.
            std::string count;
            ASSERT_TRUE(ReadWholeFile(served, count));
            EXPECT_LE(std::stoul(count), kListingLimit + 16) << c.folder;
        }
    }
}
