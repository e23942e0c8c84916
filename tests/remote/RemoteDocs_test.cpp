// Remote documents in real windows against the scripted SFTP server "files" of the fixture
// (tests/remote/ssh_fixture.sh), whose files the tests also reach through Z:\: opening in each
// encoding, saving back, the questions after a failed save, the short wait and folder listings. The
// main paths of opening, saving and checking run against OpenSSH's server as well (RemoteDocsBoth).
#include <gtest/gtest.h>
#include <windows.h>

#include <libssh2.h>
#include <libssh2_sftp.h>
#include <scintilla/Scintilla.h>

#include <atomic>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/Text.h"
#include "dialogs/DialogTestSupport.h"
#include "dialogs/Dialogs.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "remote/Links.h"
#include "remote/Remote.h"
#include "remote/RemotePending.h"
#include "dialogs/Form.h"
#include "shell/CommandTable.h"
#include "remote/RemoteDocs.h"
#include "remote/RemoteFile.h"
#include "remote/Saved.h"
#include "remote/SshSession.h"
#include "shell/Features.h"
#include "shell/SaveDialogs.h"
#include "shell/StatusBar.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

using namespace remote;
using testsupport::Pump;

namespace {

sftp::Error Err(int kind, const char* detail, bool damaged) {
    sftp::Error e;
    e.kind = kind;
    e.detail = detail;
    e.damaged = damaged;
    return e;
}

// A port of the fixture's servers by name ("files" the scripted SFTP server, "sshd" OpenSSH's).
int FixturePort(const std::string& wanted) {
    std::string ports;
    if (!ReadWholeFile(testsupport::TestBinFolder() + L"\\ssh_fixture\\ports", ports)) return 0;
    std::istringstream in(ports);
    std::string name;
    int p = 0;
    while (in >> name >> p)
        if (name == wanted) return p;
    return 0;
}
int FilesPort() {
    static const int port = FixturePort("files");
    return port;
}

// What the fixture left about its OpenSSH server: the test user, the password, and the folder of its
// documents (the same ones as the scripted server's, owned by the test user).
std::string FixtureText(const wchar_t* name) {
    std::string text;
    ReadWholeFile(testsupport::TestBinFolder() + L"\\ssh_fixture\\" + name, text);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

Saved FilesServer() {
    Saved s;
    s.user = "anyone";
    s.host = "127.0.0.1";
    s.port = FilesPort();
    return s;
}


// Runs every message of the thread until the workers made the condition true, within a generous limit.
template <class Condition>
bool PumpUntil(Condition done, DWORD limitMs = 60000) {
    const ULONGLONG start = GetTickCount64();
    while (!done()) {
        if (GetTickCount64() - start > limitMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    return true;
}

// What the stand-in dialogs saw, and how they answer.
struct Seen {
    std::vector<std::wstring> errors;  // instruction " / " content
    struct Question {
        std::wstring instruction, content;
        std::vector<std::wstring> buttons;
        int defaultButton = 0;
        HWND owner = nullptr;
    };
    std::vector<Question> questions;
    std::vector<int> answers;  // in order; -1 (Cancel) once they run out
    std::function<void()> whileAsking;
    std::wstring copyPath;  // the Save a Copy As dialog's answer
    std::vector<std::wstring> copyTitles;
    std::vector<std::pair<std::string, bool>> events;  // event, modified when fired
    std::vector<std::wstring> forms;                    // titles of the forms shown
    std::wstring typedPath;                             // typed into Save to Server's path; empty cancels
    std::vector<std::wstring> saveQuestions;
};
Seen* seen = nullptr;

void Message(dialogs::MessageKind, HWND, const std::wstring& instruction, const std::wstring& content) {
    seen->errors.push_back(instruction + L" / " + content);
}
int AskWithDefault(HWND owner, const std::wstring& instruction, const std::wstring& content,
                   const std::vector<std::wstring>& buttons, int defaultButton) {
    seen->questions.push_back({instruction, content, buttons, defaultButton, owner});
    if (seen->whileAsking) seen->whileAsking();
    if (seen->answers.empty()) return -1;
    const int answer = seen->answers.front();
    seen->answers.erase(seen->answers.begin());
    return answer;
}

bool RunForm(HWND, dialogs::Form& form) {
    seen->forms.push_back(form.title);
    if (form.title == L"Save to Server") {
        for (dialogs::Form::Field& f : form.fields)
            if (f.text && f.label == L"&Path on the server") *f.text = seen->typedPath;
        return !seen->typedPath.empty();
    }
    return true;  // Connect to a Server: OK with what it proposes
}

class RemoteDocsTest : public testsupport::WindowTest {
protected:
    // The server of the documents: the scripted one, unless a test of RemoteDocsBoth chose OpenSSH's.
    Saved Server() const {
        if (!openssh_) return FilesServer();
        Saved s;
        s.user = FixtureText(L"user");
        s.host = "127.0.0.1";
        s.port = FixturePort(sshPort_);
        s.how = 1;
        return s;
    }
    // A document's path on the server, and the same file as the test reaches it (through Z:\).
    std::string Remote(const std::string& name) const { return (openssh_ ? FixtureText(L"sshd_docs") : "/docs") + "/" + name; }
    std::wstring Local(const std::string& name) const {
        if (!openssh_) return testsupport::TestBinFolder() + L"\\ssh_fixture\\files\\docs\\" + ToWide(name);
        std::wstring folder = L"Z:" + ToWide(FixtureText(L"sshd_docs"));
        for (wchar_t& c : folder)
            if (c == L'/') c = L'\\';
        return folder + L"\\" + ToWide(name);
    }
    std::string LocalBytes(const std::string& name) const {
        std::string bytes;
        ReadWholeFile(Local(name), bytes);
        return bytes;
    }

    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_NE(FilesPort(), 0) << "the SSH fixture is missing: run the tests through ctest";
        TheSettings.RestoreSession = false;
        seen = &seen_;
        hooks_.message = Message;
        hooks_.askWithDefault = AskWithDefault;
        hooks_.form = RunForm;
        dialogs::SetHooksForTests(&hooks_);
        savedlg::CurrentHooks().askSave = [](Frame*, Document* doc) {
            seen->saveQuestions.push_back(doc->DisplayName());
            return IDCANCEL;
        };
        savedlg::CurrentHooks().saveAs = [](HWND, Document*, const std::wstring& title) {
            seen->copyTitles.push_back(title);
            return seen->copyPath;
        };
        SetSavedFileForTests(temp_ / L"remote.ini");
        SetSaveEventForTests([](const char* event, Document* doc) { seen->events.push_back({event, doc->modified}); });
        // The fixture's servers make new keys at each start: trust them; OpenSSH's asks for the password.
        SetQuestionAnswerForTests([](const PendingQuestion& q) {
            if (q.question.kind == 2) return sftp::Answer{true, {FixtureText(L"password")}};
            return sftp::Answer{q.question.kind == 0, {}};
        });
        frame_ = NewFrameWithUntitled(UiMode::Advanced);
    }
    void TearDown() override {
        DropLink(Server());
        DropLink(FilesServer());
        Pump();
        SetSaveStepForTests(nullptr);
        SetQuestionAnswerForTests(nullptr);
        SetSaveEventForTests(nullptr);
        SetSaveEndForTests(nullptr);
        SetDecodeForTests(nullptr);
        SetWaitClockForTests(nullptr);
        SetStatusMenuForTests(nullptr);
        SetSavedFileForTests(std::wstring());
        savedlg::ResetHooks();
        dialogs::SetHooksForTests(nullptr);
        DestroyWindows();
        ForgetDocuments();
        seen = nullptr;
    }

    // Reads the file into the window and waits for its document (or an error box).
    Document* Open(const std::string& path, Frame* frame = nullptr) {
        const size_t errors = seen_.errors.size();
        ReadAndOpen((frame ? frame : frame_)->hwnd, Server(), path, 1 << 20);
        EXPECT_TRUE(PumpUntil([&] { return FindRemoteDocument(Server(), path) || seen_.errors.size() > errors; }));
        return FindRemoteDocument(Server(), path);
    }

    // Saves in the background and waits until no save of the document runs any more.
    void SaveAndWait(Document* doc, bool overwrite = false) {
        std::shared_ptr<RemoteFile> file = doc->remote;
        SaveInBackground(frame_->hwnd, doc, overwrite);
        ASSERT_TRUE(PumpUntil([&] { return file->savingCount == 0; }));
        Pump();
    }

    // Waits until the server's connection has run every job queued before this call, and the results
    // those jobs posted have run.
    void Settle() {
        std::atomic<bool> done{false};
        GetLink(Server())->connection->Stat("/", [&](const sftp::Attrs&, bool) { done = true; },
                                                 [&](const sftp::Error&) { done = true; }, false);
        ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
        Pump();
    }

    void Type(Document* doc, const std::string& text) {
        frame_->ActivateDoc(doc);
        EditorView& view = ActiveView(frame_);
        ASSERT_EQ(view.doc, doc);
        view.Call(SCI_DOCUMENTEND);
        view.Call(SCI_ADDTEXT, text.size(), reinterpret_cast<sptr_t>(text.c_str()));
    }

    static std::string Encoded(const Document* doc) {
        std::string bytes;
        EXPECT_TRUE(doc->EncodedText(bytes));
        return bytes;
    }

    // The connection drops once at the named step of the next save, which is made in the background;
    // its failure question is answered with Cancel.
    void SaveCut(Document* doc, const char* step) {
        cut_->step = step;
        cut_->armed = true;
        seen_.questions.clear();
        seen_.answers = {-1};
        SaveAndWait(doc);
        EXPECT_FALSE(cut_->armed) << "the save never reached " << step;
    }
    void ArmCuts() {
        SetSaveStepForTests([cut = cut_](sftp::Session& session, std::string_view reached) {
            if (cut->armed && reached == cut->step && cut->armed.exchange(false))
                shutdown(static_cast<SOCKET>(session.socket), 2);  // both ways
        });
    }

    // The temporary files of our saves in the documents' folder, by name.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW(Local(".orvane-*").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE) return names;
        do names.push_back(ToUtf8(found.cFileName));
        while (FindNextFileW(find, &found));
        FindClose(find);
        return names;
    }
    void DropLeftovers() const {
        for (const std::string& name : Leftovers()) DeleteFileW(Local(name).c_str());
    }

    // Opens "private.txt", made anew with the text "before" and mode 0600, with nothing of our saves beside it.
    Document* OpenPrivate() {
        DropLeftovers();
        WriteWholeFile(Local("private.txt"), "before\n");
        SetRemoteMode(Remote("private.txt"), 0600);
        return Open(Remote("private.txt"));
    }

    // Closes the document and its connection, and binds a new one with the same text from the session
    // text, as a restart does.
    Document* Restart(Document* doc, const std::wstring& text) {
        const std::string bytes = Encoded(doc);
        frame_->CloseDoc(doc, false);
        DropLink(Server());
        Pump();
        Document* restored = TheApp.AddDoc(Document::FromBytes(bytes, nullptr));
        ext::RemoteSessionRestore(restored, text);
        EXPECT_NE(restored->remote, nullptr) << ToUtf8(text);
        frame_->ShowDoc(restored, true, -1, false);
        return restored;
    }

    // The permission bits of a file on the server (0 when it cannot be looked at), and setting them.
    uint32_t RemoteMode(const std::string& path) {
        auto mode = std::make_shared<std::atomic<uint32_t>>(0);
        auto done = std::make_shared<std::atomic<bool>>(false);
        GetLink(Server())->connection->Stat(
            path,
            [mode, done](const sftp::Attrs& attrs, bool) {
                *mode = attrs.permissions & 07777;
                *done = true;
            },
            [done](const sftp::Error&) { *done = true; }, false);
        EXPECT_TRUE(PumpUntil([&] { return done->load(); }));
        return mode->load();
    }
    void SetRemoteMode(const std::string& path, uint32_t mode) {
        auto result = std::make_shared<std::atomic<int>>(1);
        auto done = std::make_shared<std::atomic<bool>>(false);
        GetLink(Server())->connection->Post(
            [path, mode, result, done](sftp::Session& session) {
                LIBSSH2_SFTP_ATTRIBUTES attributes{};
                attributes.flags = LIBSSH2_SFTP_ATTR_PERMISSIONS;
                attributes.permissions = mode;
                session.SetDeadline(20000);
                *result = session.Retry([&] {
                    return libssh2_sftp_stat_ex(session.channel, path.data(), static_cast<unsigned>(path.size()),
                                                LIBSSH2_SFTP_SETSTAT, &attributes);
                });
                *done = true;
            },
            [done](const sftp::Error&) { *done = true; }, false);
        EXPECT_TRUE(PumpUntil([&] { return done->load(); }));
        EXPECT_EQ(result->load(), 0) << path;
    }

    testsupport::TempDir temp_;
    Seen seen_;
    dialogs::Hooks hooks_;
    Frame* frame_ = nullptr;
    bool openssh_ = false;
    const char* sshPort_ = "sshd";  // the port of OpenSSH's server by its name in the fixture
    struct Cut {
        std::atomic<bool> armed{false};
        std::string step;
    };
    std::shared_ptr<Cut> cut_ = std::make_shared<Cut>();
};

// The tests against OpenSSH's server alone.
class RemoteDocsOpenSsh : public RemoteDocsTest {
protected:
    void SetUp() override {
        openssh_ = true;
        RemoteDocsTest::SetUp();
        ASSERT_FALSE(FixtureText(L"sshd_docs").empty()) << "the SSH fixture is missing";
    }
};

// The same tests against the scripted server and against OpenSSH's.
class RemoteDocsBoth : public RemoteDocsTest, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        openssh_ = std::string(GetParam()) == "openssh";
        RemoteDocsTest::SetUp();
        if (openssh_) {
            ASSERT_FALSE(FixtureText(L"sshd_docs").empty()) << "the SSH fixture is missing";
        }
    }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Servers, RemoteDocsBoth, testing::Values("scripted", "openssh"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_P(RemoteDocsBoth, OpensEachEncodingWithItsReadOnlyRules) {
    const std::string utf8 = LocalBytes("utf8.txt");
    ASSERT_FALSE(utf8.empty());
    struct Case {
        const char* name;
        Encoding encoding;
        bool sameText;  // decodes to the UTF-8 text that iconv started from
        bool readOnly, binary;
        const char* language;
    } cases[] = {
        {"utf8.txt", {kCpUtf8, false}, true, false, false, "text"},
        {"utf16.txt", {kCpUtf16Le, true}, true, false, false, "text"},
        {"cp1252.txt", {1252, false}, true, false, false, "text"},
        {"read-only.txt", {kCpUtf8, false}, true, true, false, "text"},
        {"noperm.txt", {kCpUtf8, false}, true, false, false, "text"},  // no permissions reported (scripted)
        {"program.bin", {kCpLatin1, false}, false, true, true, "text"},
        {"script", {kCpUtf8, false}, false, false, false, "python"},  // by its first line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool noPermissions = !openssh_ && std::string(c.name) == "noperm.txt";
        const std::string path = Remote(c.name);
        Document* doc = Open(path);
        ASSERT_NE(doc, nullptr) << (seen_.errors.empty() ? "" : ToUtf8(seen_.errors.back()));
        EXPECT_EQ(frame_->ActiveDoc(), doc);
        EXPECT_EQ(doc->encoding.codePage, c.encoding.codePage);
        EXPECT_EQ(doc->encoding.bom, c.encoding.bom);
        if (c.sameText) {
            EXPECT_EQ(doc->Utf8Text(), utf8);
            EXPECT_EQ(doc->eolMode, SC_EOL_CRLF);
        }
        EXPECT_EQ(doc->readOnly, c.readOnly);
        EXPECT_EQ(doc->binary, c.binary);
        ASSERT_NE(doc->language, nullptr);
        EXPECT_EQ(doc->language->id, c.language);
        EXPECT_FALSE(doc->modified);
        EXPECT_EQ(doc->preferredMode, 1);
        EXPECT_TRUE(doc->path.empty());
        const RemoteFile& file = *doc->remote;
        EXPECT_TRUE(file.statKnown);
        EXPECT_TRUE(file.connected);
        EXPECT_EQ(file.attrs.size, LocalBytes(c.name).size());
        EXPECT_EQ(file.attrs.permissions == 0, noPermissions);
        EXPECT_EQ(file.name, ToWide(c.name));
        EXPECT_EQ(doc->DisplayName(), file.name);
        EXPECT_EQ(file.hostText, L"127.0.0.1");
        const std::wstring full = Label(Server()) + L":" + ToWide(path);
        EXPECT_EQ(file.fullText, full);
        EXPECT_EQ(frame_->noticeText, L"Opened " + full);
        const std::vector<RecentEntry> recent = RecentFiles();
        ASSERT_FALSE(recent.empty());
        EXPECT_EQ(recent.front().path, path);
        EXPECT_EQ(recent.front().conn.port, Server().port);
    }
    EXPECT_TRUE(seen_.errors.empty());
}

TEST_F(RemoteDocsTest, OpenAgainFailuresAndAClosedAskingWindow) {
    WriteWholeFile(Local("again.txt"), "first\n");
    Document* first = Open("/docs/again.txt");
    ASSERT_NE(first, nullptr);
    Open("/docs/utf8.txt");
    ASSERT_NE(frame_->ActiveDoc(), first);
    const size_t count = OpenDocuments().size();

    // Read again after someone changed it: the open document is only activated, its text kept.
    WriteWholeFile(Local("again.txt"), "changed on the server\n");
    frame_->Notify(L"", 0);
    ReadAndOpen(frame_->hwnd, FilesServer(), "/docs/again.txt", 1 << 20);
    ASSERT_TRUE(PumpUntil([&] { return frame_->ActiveDoc() == first; }));
    EXPECT_EQ(first->Utf8Text(), "first\n");
    EXPECT_EQ(OpenDocuments().size(), count);
    EXPECT_EQ(frame_->noticeText, L"");

    // A read the server refuses, and bytes that cannot be decoded: an error and no document.
    struct Failure {
        const char* path;
        bool decodeFails;
        const wchar_t* error;
    } failures[] = {
        {"/docs/missing.txt", false, L"Could not open missing.txt / It isn't on the server."},
        {"/docs/save-utf8.txt", true, L"Could not open save-utf8.txt / The file could not be decoded as Code page 60123."},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.path);
        seen_.errors.clear();
        std::function<bool(std::string&&, DecodedFile&, std::wstring&)> decode;
        if (f.decodeFails)
            decode = [](std::string&&, DecodedFile&, std::wstring& error) {
                error = L"The file could not be decoded as Code page 60123.";
                return false;
            };
        SetDecodeForTests(decode);
        EXPECT_EQ(Open(f.path), nullptr);
        ASSERT_EQ(seen_.errors.size(), 1u);
        EXPECT_EQ(seen_.errors[0], f.error);
        EXPECT_EQ(OpenDocuments().size(), count);
    }
    SetDecodeForTests(nullptr);

    // A cancelled read says nothing: the next read, queued behind it, is the sign that it has ended.
    seen_.errors.clear();
    ReadAndOpen(frame_->hwnd, FilesServer(), "/stall", 1 << 20);
    FindLink(FilesServer())->connection->Cancel();
    EXPECT_NE(Open("/docs/cp1252.txt"), nullptr);
    EXPECT_TRUE(seen_.errors.empty());
    EXPECT_EQ(FindRemoteDocument(FilesServer(), "/stall"), nullptr);

    // The asking window closed before the file arrived: the latest window takes it.
    Frame* asking = NewFrameWithUntitled(UiMode::Advanced);
    ReadAndOpen(asking->hwnd, FilesServer(), "/docs/utf16.txt", 1 << 20);
    DestroyWindow(asking->hwnd);
    ASSERT_TRUE(PumpUntil([&] { return FindRemoteDocument(FilesServer(), "/docs/utf16.txt") != nullptr; }));
    EXPECT_TRUE(frame_->HasDoc(FindRemoteDocument(FilesServer(), "/docs/utf16.txt")));
}

TEST_P(RemoteDocsBoth, SavesBackInEachEncoding) {
    for (const char* name : {"save-utf8.txt", "save-utf16.txt", "save-cp1252.txt"}) {
        SCOPED_TRACE(name);
        const std::string path = Remote(name);
        Document* doc = Open(path);
        ASSERT_NE(doc, nullptr);
        seen_.events.clear();

        // Unedited: the same bytes go back and the document stays unmodified.
        const std::string before = LocalBytes(name);
        SaveAndWait(doc);
        EXPECT_EQ(LocalBytes(name), before);
        EXPECT_FALSE(doc->modified);

        // Edited: the server holds the document's encoded text, byte for byte.
        Type(doc, "mehr: \xC3\xA4\xC3\xB6 \xE2\x82\xAC\r\n");
        EXPECT_TRUE(doc->modified);
        frame_->Notify(L"", 0);
        SaveAndWait(doc);
        EXPECT_FALSE(doc->modified);
        EXPECT_EQ(LocalBytes(name), Encoded(doc));
        EXPECT_NE(LocalBytes(name), before);
        EXPECT_EQ(doc->remote->attrs.size, Encoded(doc).size());
        EXPECT_EQ(frame_->noticeText, L"Saved " + ToWide(name));
        const ULONGLONG left = frame_->noticeExpiry - GetTickCount64();
        EXPECT_GT(left, 3000u);
        EXPECT_LE(left, 5000u);
        // "save" once for each save, after the document became unmodified.
        EXPECT_EQ(seen_.events, (std::vector<std::pair<std::string, bool>>{{"save", false}, {"save", false}}));
        EXPECT_TRUE(seen_.questions.empty());
    }
}

TEST_P(RemoteDocsBoth, TypingDuringASaveAndASaveAskedMeanwhile) {
    for (const bool again : {true, false}) {
        SCOPED_TRACE(again);
        WriteWholeFile(Local("typing.txt"), "start\n");
        const std::string path = Remote("typing.txt");
        Document* doc = Open(path);
        ASSERT_NE(doc, nullptr);
        seen_.events.clear();
        Type(doc, "one\n");
        std::shared_ptr<RemoteFile> file = doc->remote;
        SaveInBackground(frame_->hwnd, doc, false);
        // The save is on its way (its completion waits for the sink): type more, and ask again as the
        // window's save does while one runs.
        Type(doc, "two\n");
        file->saveAgain = again;
        ASSERT_TRUE(PumpUntil([&] { return file->savingCount == 0 && seen_.events.size() == (again ? 2u : 1u); }));
        Pump();
        if (again) {
            EXPECT_EQ(seen_.events, (std::vector<std::pair<std::string, bool>>{{"save", true}, {"save", false}}));
            EXPECT_FALSE(doc->modified);
            EXPECT_EQ(LocalBytes("typing.txt"), "start\none\ntwo\n");
        } else {
            EXPECT_EQ(seen_.events, (std::vector<std::pair<std::string, bool>>{{"save", true}}));
            EXPECT_TRUE(doc->modified);
            EXPECT_EQ(LocalBytes("typing.txt"), "start\none\n");
        }
        EXPECT_FALSE(file->saveAgain);
        frame_->CloseDoc(doc, false);
    }
}

TEST_P(RemoteDocsBoth, AFileChangedOnTheServer) {
    struct Case {
        const char* what;
        int answer;  // to "{0} has changed on the server."
        bool closeWhileAsking;
        bool overwritten, copied, modified;
    } cases[] = {
        {"Cancel", -1, false, false, false, true},
        {"Overwrite", 0, false, true, false, false},
        {"Save a Copy", 1, false, false, true, true},
        {"closed while asked, then Overwrite", 0, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteWholeFile(Local("conflict.txt"), "ours\n");
        Document* doc = Open(Remote("conflict.txt"));
        ASSERT_NE(doc, nullptr);
        std::shared_ptr<RemoteFile> file = doc->remote;
        const std::string theirs = "someone else's longer text\n";
        WriteWholeFile(Local("conflict.txt"), theirs);
        Type(doc, "edited\n");
        seen_.questions.clear();
        seen_.events.clear();
        seen_.answers = {c.answer};
        seen_.copyPath = temp_ / L"copy.txt";
        DeleteFileW(seen_.copyPath.c_str());
        seen_.whileAsking = [&] {
            if (c.closeWhileAsking) frame_->CloseDoc(doc, false);
        };
        SaveAndWait(doc);
        // The second save of an overwrite is started from the first one's completion.
        ASSERT_TRUE(PumpUntil([&] { return file->savingCount == 0; }));
        seen_.whileAsking = nullptr;

        ASSERT_EQ(seen_.questions.size(), 1u);
        const Seen::Question& q = seen_.questions[0];
        EXPECT_EQ(q.instruction, L"conflict.txt has changed on the server.");
        EXPECT_EQ(q.content, L"Someone else saved it after you opened it.");
        EXPECT_EQ(q.buttons, (std::vector<std::wstring>{L"&Overwrite", L"Save a &Copy"}));
        EXPECT_EQ(q.defaultButton, dialogs::kAskCancelDefault);
        if (c.closeWhileAsking) {
            EXPECT_EQ(FindRemoteDocument(Server(), Remote("conflict.txt")), nullptr);
            EXPECT_EQ(LocalBytes("conflict.txt"), theirs);
            EXPECT_TRUE(file->changedOnServer);
            continue;
        }
        EXPECT_EQ(LocalBytes("conflict.txt"), c.overwritten ? Encoded(doc) : theirs);
        EXPECT_EQ(doc->modified, c.modified);
        EXPECT_EQ(file->changedOnServer, !c.overwritten);
        EXPECT_EQ(seen_.events.size(), c.overwritten ? 1u : 0u);
        std::string copy;
        EXPECT_EQ(ReadWholeFile(seen_.copyPath, copy), c.copied);
        if (c.copied) {
            EXPECT_EQ(copy, "ours\nedited\n");
            EXPECT_EQ(seen_.copyTitles.back(), L"Save a Copy As");
        }
        frame_->CloseDoc(doc, false);
    }
}

TEST_F(RemoteDocsTest, TheQuestionsAfterAFailedSave) {
    Document* doc = TheApp.AddDoc(Document::FromBytes("text\n", nullptr));
    doc->remote = MakeRemoteFile(ServerKey("ann", "example.org", 22), "/srv/notes.txt");
    frame_->ShowDoc(doc, true, -1, false);
    const std::wstring safe = L"Your text is safe here.\n\n";
    const std::wstring damage = L"\n\nThe copy on the server may be damaged, because it was being written over.";
    const std::vector<std::wstring> retryOrCopy{L"&Try Again", L"Save a &Copy"};
    sftp::Error left = Err(2, "", false);
    left.leftovers = {"/srv/.orvane-0123456789abcdef"};
    struct Case {
        const char* what;
        sftp::Error error;
        int answer;
        bool asked;
        std::wstring instruction, content;
        std::vector<std::wstring> buttons;
        int defaultButton;
        int result;
        bool copied;
    } cases[] = {
        {"cancelled", Err(1, "", false), 0, false, L"", L"", {}, 0, 0, false},
        {"cancelled while written over", Err(1, "", true), 0, true, L"Could not save notes.txt",
         safe + L"Cancelled." + damage, retryOrCopy, 0, 1, false},
        {"lost, Try Again", Err(2, "", false), 0, true, L"Could not save notes.txt", safe + L"The connection was lost.",
         retryOrCopy, 0, 1, false},
        {"other failure, Save a Copy", Err(13, "disk full", false), 1, true, L"Could not save notes.txt",
         safe + L"disk full", retryOrCopy, 0, 0, true},
        {"lost, Cancel", Err(2, "", false), -1, true, L"Could not save notes.txt", safe + L"The connection was lost.",
         retryOrCopy, 0, 0, false},
        {"host key refused", Err(4, "", false), 0, true, L"Could not save notes.txt",
         safe + L"The server's key wasn't accepted, so nothing was sent to it.", {L"Save a &Copy"}, 0, 0, true},
        {"renaming refused", Err(9, "rename", false), 0, true, L"Could not save notes.txt",
         safe + L"The server refuses to rename files.", retryOrCopy, 0, 1, false},
        {"a temporary copy left", left, 0, true, L"Could not save notes.txt",
         safe + L"The connection was lost.\n\nA temporary copy may be left beside it on the server: "
                L".orvane-0123456789abcdef. The next save removes it.",
         retryOrCopy, 0, 1, false},
        {"changed, Overwrite", Err(10, "", false), 0, true, L"notes.txt has changed on the server.",
         L"Someone else saved it after you opened it.", {L"&Overwrite", L"Save a &Copy"}, dialogs::kAskCancelDefault, 2,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen_.questions.clear();
        seen_.copyTitles.clear();
        seen_.answers = {c.answer};
        seen_.copyPath = temp_ / L"notes-copy.txt";
        DeleteFileW(seen_.copyPath.c_str());
        EXPECT_EQ(AskAfterSaveFailure(frame_, doc, c.error), c.result);
        ASSERT_EQ(seen_.questions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(seen_.questions[0].instruction, c.instruction);
            EXPECT_EQ(seen_.questions[0].content, c.content);
            EXPECT_EQ(seen_.questions[0].buttons, c.buttons);
            EXPECT_EQ(seen_.questions[0].defaultButton, c.defaultButton);
        }
        EXPECT_EQ(FileExists(seen_.copyPath), c.copied);
        EXPECT_EQ(doc->remote->changedOnServer, c.error.kind == 10);
    }
    // Save a Copy after the document was closed at the question: nothing is written.
    seen_.answers = {1};
    seen_.whileAsking = [&] { frame_->CloseDoc(doc, false); };
    EXPECT_EQ(AskAfterSaveFailure(frame_, doc, Err(2, "", false)), 0);
    EXPECT_FALSE(FileExists(seen_.copyPath));
    EXPECT_TRUE(seen_.copyTitles.empty());
}

// A save that fails once our own writing reached the server: the failure says what it may have left,
// and neither the check nor the next save (Try Again) takes that for someone else's change.
TEST_P(RemoteDocsBoth, AFailedSaveIsNotSomeoneElsesChange) {
    ArmCuts();
    struct Case {
        const char* what;
        const char* file;     // opened and saved
        const char* written;  // the file that holds its text (a link's target)
        const char* step;     // where the connection drops
        bool scriptedOnly;    // the renames of a server without posix-rename
        const wchar_t* note;  // in the failure question after the error's text
        bool checked;         // the check still asks the server
        const wchar_t* sessionMark;
    } cases[] = {
        {"cut once the new file took its place", "failed.txt", "failed.txt", "replaced", false, L"", true, L":13:"},
        {"cut while writing over a link's target", "link.txt", "target.txt", "in place writing", false,
         L"The copy on the server may be damaged", true, L"::"},
        {"cut between the renames", "failed.txt", "failed.txt", "renamed aside", true,
         L"It may be missing on the server now: its old text is kept as .orvane-", true, L":g,o"},
    };
    for (const Case& c : cases) {
        if (c.scriptedOnly && openssh_) continue;
        SCOPED_TRACE(c.what);
        WriteWholeFile(Local(c.written), "before\n");
        Document* doc = Open(Remote(c.file));
        ASSERT_NE(doc, nullptr);
        std::shared_ptr<RemoteFile> file = doc->remote;
        Type(doc, "typed\n");
        SaveCut(doc, c.step);
        ASSERT_EQ(seen_.questions.size(), 1u);
        EXPECT_EQ(seen_.questions[0].instruction, L"Could not save " + ToWide(c.file));
        const std::wstring& content = seen_.questions[0].content;
        EXPECT_EQ(content.rfind(L"Your text is safe here.\n\nThe connection was lost.", 0), 0u) << ToUtf8(content);
        EXPECT_NE(content.find(c.note), std::wstring::npos) << ToUtf8(content);
        EXPECT_TRUE(doc->modified);

        // Connected again, the check asks nothing about what our save left (a write in place cut off
        // is looked at as soon as the server answers again).
        Settle();
        EXPECT_FALSE(file->ownUnknown);
        EXPECT_NE(ext::RemoteSessionText(doc).find(c.sessionMark), std::wstring::npos) << ToUtf8(ext::RemoteSessionText(doc));
        seen_.questions.clear();
        file->lastCheck = 0;
        ext::RemoteCheck(frame_);
        Settle();
        EXPECT_TRUE(seen_.questions.empty());
        EXPECT_EQ(file->lastCheck != 0, c.checked);

        // Saving again writes the text without a conflict.
        SaveAndWait(doc);
        EXPECT_TRUE(seen_.questions.empty());
        EXPECT_FALSE(doc->modified);
        EXPECT_EQ(LocalBytes(c.written), Encoded(doc));
        EXPECT_TRUE(file->ownAttrs.empty() && !file->ownGone && !file->ownUnknown);
        frame_->CloseDoc(doc, false);
        DropLeftovers();
    }

    // After a failed save, a change that really is someone else's is asked about, with keeping the
    // unsaved text as the default.
    WriteWholeFile(Local("failed.txt"), "before\n");
    Document* doc = Open(Remote("failed.txt"));
    ASSERT_NE(doc, nullptr);
    Type(doc, "typed\n");
    SaveCut(doc, "temp writing");
    ASSERT_EQ(seen_.questions.size(), 1u);
    WriteWholeFile(Local("failed.txt"), "someone else's longer text\n");
    Settle();
    seen_.questions.clear();
    seen_.answers = {-1};
    doc->remote->lastCheck = 0;
    ext::RemoteCheck(frame_);
    Settle();
    ASSERT_EQ(seen_.questions.size(), 1u);
    EXPECT_EQ(seen_.questions[0].instruction, L"failed.txt was changed on the server. Reload it?");
    EXPECT_EQ(seen_.questions[0].content, L"Reloading discards your unsaved changes.");
    EXPECT_EQ(seen_.questions[0].defaultButton, 1);
    EXPECT_EQ(doc->Utf8Text(), "before\ntyped\n");
    DropLeftovers();
}

// A save cut off on OpenSSH's server: the failure question names each temporary file it left; saving
// again (at once, or after a restart that keeps the binding in the session) removes them, and a file
// that the cut save left moved aside is made again with the mode it had, private here.
TEST_F(RemoteDocsOpenSsh, WhatACutSaveLeavesIsNamedThenRemovedAndTheFileStaysPrivate) {
    ArmCuts();
    struct Case {
        const char* what;
        const char* port;  // "norename" refuses posix-rename: the file is renamed aside first
        const char* step;
        bool restart;  // saved again from the binding that the session file gives back
    } cases[] = {
        {"cut during the temporary write", "sshd", "temp writing", false},
        {"cut as the rename goes out", "sshd", "renaming", false},
        {"cut between the renames", "norename", "renamed aside", false},
        {"cut between the renames, saved again after a restart", "norename", "renamed aside", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sshPort_ = c.port;
        Document* doc = OpenPrivate();
        ASSERT_NE(doc, nullptr);
        Type(doc, "typed\n");
        SaveCut(doc, c.step);
        ASSERT_EQ(seen_.questions.size(), 1u);
        const std::wstring& content = seen_.questions[0].content;
        const std::vector<std::string> left = Leftovers();
        EXPECT_FALSE(left.empty());
        for (const std::string& name : left) EXPECT_NE(content.find(ToWide(name)), std::wstring::npos) << name;

        if (c.restart) {
            doc = Restart(doc, ext::RemoteSessionText(doc));
            ASSERT_NE(doc->remote, nullptr);
        }
        seen_.questions.clear();
        SaveAndWait(doc);
        EXPECT_TRUE(seen_.questions.empty());
        EXPECT_FALSE(doc->modified);
        EXPECT_EQ(LocalBytes("private.txt"), Encoded(doc));
        EXPECT_EQ(RemoteMode(Remote("private.txt")), 0600u);
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
        EXPECT_TRUE(doc->remote->leftovers.empty());
        frame_->CloseDoc(doc, false);
        DropLink(Server());
        Pump();
    }
    sshPort_ = "sshd";
}

// A server that renames nothing is written in place, as a folder we may not write to: the save works
// and keeps the file's mode, and one cut off says the copy may be damaged.
TEST_F(RemoteDocsOpenSsh, AServerThatRenamesNothingIsWrittenInPlace) {
    ArmCuts();
    sshPort_ = "norenames";
    Document* doc = OpenPrivate();
    ASSERT_NE(doc, nullptr);
    Type(doc, "typed\n");
    seen_.answers = {-1};
    SaveAndWait(doc);
    EXPECT_TRUE(seen_.questions.empty()) << ToUtf8(seen_.questions.empty() ? L"" : seen_.questions[0].content);
    EXPECT_FALSE(doc->modified);
    EXPECT_EQ(LocalBytes("private.txt"), "before\ntyped\n");
    EXPECT_EQ(RemoteMode(Remote("private.txt")), 0600u);
    EXPECT_TRUE(Leftovers().empty());

    Type(doc, "more\n");
    SaveCut(doc, "in place writing");
    ASSERT_EQ(seen_.questions.size(), 1u);
    EXPECT_EQ(seen_.questions[0].content,
              L"Your text is safe here.\n\nThe connection was lost.\n\nThe copy on the server may be damaged, because it "
              L"was being written over.");
    EXPECT_TRUE(Leftovers().empty());
    seen_.questions.clear();
    SaveAndWait(doc);
    EXPECT_TRUE(seen_.questions.empty());
    EXPECT_EQ(LocalBytes("private.txt"), "before\ntyped\nmore\n");
    sshPort_ = "sshd";
}

// After a write in place of ours was cut off where nothing could be read back, the file's attributes
// are read as soon as the server answers again and taken as ours: a colleague's repair after that is
// someone else's change, which the check and the next save ask about, also after a restart.
TEST_F(RemoteDocsOpenSsh, ARepairAfterADamagedSaveIsNotOverwritten) {
    ArmCuts();
    const std::string repair = "repaired by a colleague, with more text than before\n";
    struct Case {
        const char* what;
        bool restart;  // restored from the session text written before the server answered again
    } cases[] = {{"the same run", false}, {"after a restart", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteWholeFile(Local("target.txt"), "before\n");
        Document* doc = Open(Remote("link.txt"));
        ASSERT_NE(doc, nullptr);
        Type(doc, "typed\n");
        if (c.restart) {
            // The binding as a session file keeps it after such a cut, when the restart came first.
            WriteWholeFile(Local("target.txt"), "damaged");
            doc = Restart(doc, ext::RemoteSessionText(doc) + L":u");
            ASSERT_NE(doc->remote, nullptr);
            ASSERT_TRUE(doc->remote->ownUnknown);
        } else {
            SaveCut(doc, "in place writing");
            ASSERT_EQ(seen_.questions.size(), 1u);
            EXPECT_NE(seen_.questions[0].content.find(L"may be damaged"), std::wstring::npos);
        }
        // The server answers again (here for another file), and then the colleague repairs it.
        Settle();
        EXPECT_TRUE(PumpUntil([&] { return !doc->remote->ownUnknown; }));
        WriteWholeFile(Local("target.txt"), repair);
        seen_.questions.clear();
        seen_.answers = {-1};
        if (!c.restart) {
            doc->remote->lastCheck = 0;
            ext::RemoteCheck(frame_);
            Settle();
            ASSERT_EQ(seen_.questions.size(), 1u);
            EXPECT_EQ(seen_.questions[0].instruction, L"link.txt was changed on the server. Reload it?");
            EXPECT_EQ(doc->remote->attrs.size, repair.size());  // kept: this version is not asked about again
            frame_->CloseDoc(doc, false);
            continue;
        }
        SaveAndWait(doc);
        ASSERT_EQ(seen_.questions.size(), 1u);
        EXPECT_EQ(seen_.questions[0].instruction, L"link.txt has changed on the server.");
        EXPECT_EQ(LocalBytes("target.txt"), repair);
        frame_->CloseDoc(doc, false);
    }
}

// After a write in place of ours was cut off where nothing could be read back, a change that someone
// else makes before the server answers again is no doing of ours: the next save asks about it and
// leaves it as it is, in the same run (where the file is known by what the cut write sent) as after a
// restart (where the program knows only what it last saw of the file).
TEST_F(RemoteDocsOpenSsh, AChangeAfterACutWriteInPlaceIsAskedAbout) {
    ArmCuts();
    const std::string repair = "repaired by a colleague\n";
    for (const bool restart : {true, false}) {
        SCOPED_TRACE(restart ? "after a restart" : "the same run");
        WriteWholeFile(Local("target.txt"), "before\n");
        Document* doc = Open(Remote("link.txt"));
        ASSERT_NE(doc, nullptr);
        Type(doc, "typed\n");
        if (restart) {
            // The session file says a write in place was cut off; the colleague came before the restart.
            WriteWholeFile(Local("target.txt"), repair);
            doc = Restart(doc, ext::RemoteSessionText(doc) + L":u");
            ASSERT_NE(doc->remote, nullptr);
            ASSERT_TRUE(doc->remote->ownUnknown);
        } else {
            // The failure reaches the window only after the colleague repaired the file.
            std::vector<std::function<void()>> ends;
            SetSaveEndForTests([&](std::function<void()> end) { ends.push_back(std::move(end)); });
            cut_->step = "in place writing";
            cut_->armed = true;
            seen_.questions.clear();
            seen_.answers = {-1};
            SaveInBackground(frame_->hwnd, doc, false);
            ASSERT_TRUE(PumpUntil([&] { return !ends.empty(); }));
            SetSaveEndForTests(nullptr);
            EXPECT_FALSE(cut_->armed);
            WriteWholeFile(Local("target.txt"), repair);
            ends[0]();
            Pump();
            ASSERT_EQ(seen_.questions.size(), 1u);
            EXPECT_NE(seen_.questions[0].content.find(L"may be damaged"), std::wstring::npos);
            Settle();  // the server answered again and what it holds was looked at
            EXPECT_FALSE(doc->remote->ownUnknown);
        }
        seen_.questions.clear();
        seen_.answers = {-1};
        SaveAndWait(doc);
        ASSERT_EQ(seen_.questions.size(), 1u);
        EXPECT_EQ(seen_.questions[0].instruction, L"link.txt has changed on the server.");
        EXPECT_EQ(LocalBytes("target.txt"), repair);
        frame_->CloseDoc(doc, false);
    }
}

TEST_F(RemoteDocsTest, CancelledSavesWithAndWithoutDamage) {
    // Bound by hand: reading a "stall" file never ends either.
    Document* doc = TheApp.AddDoc(Document::FromBytes("text\n", nullptr));
    doc->remote = MakeRemoteFile(FilesServer(), "/docs/stall-write");
    frame_->ShowDoc(doc, true, -1, false);
    Type(doc, "more\n");
    std::shared_ptr<RemoteFile> file = doc->remote;

    // Queued behind a read that stalls and cancelled before it began: nothing written, nothing asked.
    ReadAndOpen(frame_->hwnd, FilesServer(), "/stall", 1 << 20);
    SaveInBackground(frame_->hwnd, doc, false);
    FindLink(FilesServer())->connection->Cancel();
    ASSERT_TRUE(PumpUntil([&] { return file->savingCount == 0; }));
    Pump();
    EXPECT_TRUE(seen_.questions.empty());
    EXPECT_TRUE(seen_.errors.empty());
    EXPECT_TRUE(doc->modified);

    // Cancelled while the file is written over: the copy on the server may be damaged.
    const std::wstring writing = Local("stall-write.writing");
    DeleteFileW(writing.c_str());
    SaveInBackground(frame_->hwnd, doc, false);
    // The server leaves a sign once the write has reached it (a bounded poll for that sign).
    for (int i = 0; i < 1200 && !FileExists(writing); ++i) {
        Pump();
        Sleep(50);
    }
    ASSERT_TRUE(FileExists(writing));
    FindLink(FilesServer())->connection->Cancel();
    ASSERT_TRUE(PumpUntil([&] { return file->savingCount == 0; }));
    ASSERT_EQ(seen_.questions.size(), 1u);
    EXPECT_EQ(seen_.questions[0].instruction, L"Could not save stall-write");
    EXPECT_EQ(seen_.questions[0].content,
              L"Your text is safe here.\n\nCancelled.\n\nThe copy on the server may be damaged, because it was "
              L"being written over.");
    EXPECT_TRUE(doc->modified);
}

TEST_F(RemoteDocsTest, WaitWithPumpRunsTheSinkThenShowsItsDialog) {
    MakeSink();
    // A window of the test whose messages must wait while only the sink's run.
    static int otherMessages = 0;
    otherMessages = 0;
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_APP + 7) ++otherMessages;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    };
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"OrvaneTestWaitOther";
    RegisterClassW(&wc);
    HWND other = CreateWindowW(L"OrvaneTestWaitOther", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(other);

    // Quick: the sink's result ends the wait before any dialog; the clock stands still meanwhile.
    SetWaitClockForTests([] { return ULONGLONG{1000}; });
    bool done = false;
    PostMessageW(other, WM_APP + 7, 0, 0);
    Post([&] { done = true; });
    bool dialogSeen = false;
    dialogtest::RunActed([&] { EXPECT_TRUE(WaitWithPump(frame_->hwnd, L"Saving quick.txt", [&] { return done; })); },
                         [&](HWND) { dialogSeen = true; });
    EXPECT_FALSE(dialogSeen);
    EXPECT_EQ(otherMessages, 0);
    Pump();
    EXPECT_EQ(otherMessages, 1);

    // Slow: past half a second the progress dialog appears; it closes itself once finished, and Cancel
    // gives up the wait.
    struct Case {
        const char* what;
        bool finishes;
        bool result;
    } cases[] = {{"finished", true, true}, {"cancelled", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ULONGLONG now = 1000;
        SetWaitClockForTests([&now] { return now += 100; });
        std::atomic<bool> finished{false};
        std::vector<std::wstring> texts;
        bool result = !c.result;
        const bool shown = dialogtest::RunActed(
            [&] { result = WaitWithPump(frame_->hwnd, L"Saving slow.txt", [&] { return finished.load(); }); },
            [&](HWND dialog) {
                texts = dialogtest::ChildTexts(dialog);
                texts.push_back(dialogtest::WindowText(dialog));
                if (c.finishes) finished = true;
                else PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            });
        EXPECT_TRUE(shown);
        EXPECT_EQ(result, c.result);
        std::wstring all;
        for (const std::wstring& t : texts) all += t + L"|";
        EXPECT_NE(all.find(L"Saving slow.txt"), std::wstring::npos) << ToUtf8(all);
        EXPECT_NE(all.find(L"Orvane"), std::wstring::npos) << ToUtf8(all);
    }
    DestroyWindow(other);
}

TEST_F(RemoteDocsTest, BrowseCallsOneCallbackWhileItsWindowLives) {
    struct Case {
        const char* what;
        const char* folder;
        bool closeWindow, cancel;
        std::string outcome;
    } cases[] = {
        {"listed", "/docs", false, false, "done /docs"},
        {"missing", "/docs/none", false, false, "failed It isn't on the server. 0"},
        {"window closed", "/docs", true, false, ""},
        {"cancelled", "/stall-folder", false, true, "failed Cancelled. 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND window = CreateWindowW(L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        std::vector<std::string> calls;
        bool sawUtf8 = false;
        if (c.cancel) ReadAndOpen(frame_->hwnd, FilesServer(), "/stall", 1 << 20);  // holds the queue
        Browse(window, FilesServer(), c.folder,
               [&](sftp::Listing&& listing, std::string&& folder) {
                   calls.push_back("done " + folder);
                   for (const sftp::Entry& e : listing.entries) sawUtf8 = sawUtf8 || e.name == "utf8.txt";
               },
               [&](const std::wstring& text, bool cancelled) {
                   calls.push_back("failed " + ToUtf8(text) + " " + (cancelled ? "1" : "0"));
               });
        if (c.closeWindow) DestroyWindow(window);
        if (c.cancel) FindLink(FilesServer())->connection->Cancel();
        // A listing queued behind it: once it is back, the one under test has ended.
        bool behind = false;
        HWND witness = CreateWindowW(L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        Browse(witness, FilesServer(), "/", [&](sftp::Listing&&, std::string&&) { behind = true; },
               [&](const std::wstring&, bool) { behind = true; });
        ASSERT_TRUE(PumpUntil([&] { return behind; }));
        DestroyWindow(witness);
        ASSERT_EQ(calls.size(), c.outcome.empty() ? 0u : 1u);
        if (!c.outcome.empty()) {
            EXPECT_EQ(calls[0], c.outcome);
        }
        EXPECT_EQ(sawUtf8, c.outcome == "done /docs");
        if (!c.closeWindow) DestroyWindow(window);
    }
}

TEST_F(RemoteDocsTest, SessionTextAndRestore) {
    Document* doc = TheApp.AddDoc(Document::FromBytes("text\n", nullptr));
    doc->remote = MakeRemoteFile(ServerKey("ann", "server", 22), "/srv/a b.txt");
    EXPECT_EQ(ext::RemoteSessionText(doc), L"ann:server:22:/srv/a%20b.txt::");
    doc->remote->attrs.size = 120;
    doc->remote->attrs.mtime = 300;
    doc->remote->statKnown = true;
    EXPECT_EQ(ext::RemoteSessionText(doc), L"ann:server:22:/srv/a%20b.txt:120:300");

    struct Case {
        const wchar_t* text;
        bool bound;
        const char *user, *host;
        int port;
        const char* path;
        bool known;
        uint64_t size, mtime;
    } cases[] = {
        {L"ann:server:22:/srv/a%20b.txt:120:300", true, "ann", "server", 22, "/srv/a b.txt", true, 120, 300},
        {L"ann:server:22:/srv/a%20b.txt::", true, "ann", "server", 22, "/srv/a b.txt", false, 0, 0},
        {L"a%3Ab%40c:server:2222:/p:1:2:more", true, "a:b@c", "server", 2222, "/p", true, 1, 2},
        {L"ann%zz:server:22x:/p%2:7:", true, "ann%zz", "server", 22, "/p%2", true, 7, 0},
        {L"ann:server:0:/p::", false},
        {L"ann:server:70000:/p::", false},
        {L"ann::22:/p::", false},
        {L":server:22:/p::", false},
        {L"ann:server:22:::", false},
        {L"ann:server:22:/p:", false},
        {L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        Document* restored = TheApp.AddDoc(Document::FromBytes("text\n", nullptr));
        restored->path = L"C:\\old.txt";
        restored->untitledNumber = 3;
        ext::RemoteSessionRestore(restored, c.text);
        ASSERT_EQ(restored->remote != nullptr, c.bound);
        if (!c.bound) {
            EXPECT_EQ(restored->path, L"C:\\old.txt");
            continue;
        }
        const RemoteFile& file = *restored->remote;
        EXPECT_EQ(file.user, c.user);
        EXPECT_EQ(file.host, c.host);
        EXPECT_EQ(file.port, c.port);
        EXPECT_EQ(file.path, c.path);
        EXPECT_EQ(file.statKnown, c.known);
        EXPECT_EQ(file.unverified, !c.known);
        EXPECT_EQ(file.attrs.size, c.size);
        EXPECT_EQ(file.attrs.mtime, c.mtime);
        EXPECT_FALSE(file.connected);
        EXPECT_TRUE(restored->path.empty());
        EXPECT_EQ(restored->untitledNumber, 0);
        // Written again, the binding gives back its own text.
        if (c.known && c.port == 22 && std::string(c.user) == "ann") { EXPECT_EQ(ext::RemoteSessionText(restored), c.text); }
    }

    // What failed saves of ours left travels with the binding after the six fields: "u" (a write in
    // place cut off), "g" (maybe moved aside), then the size and time of each copy they may have left.
    struct Trace {
        const wchar_t* text;
        bool unknown, gone;
        std::vector<std::pair<uint64_t, uint64_t>> own;
    } traces[] = {
        {L"ann:server:22:/p:1:2:ug:5:6:7:8", true, true, {{5, 6}, {7, 8}}},
        {L"ann:server:22:/p:1:2::5:6", false, false, {{5, 6}}},
        {L"ann:server:22:/p:1:2:g", false, true, {}},
    };
    for (const Trace& t : traces) {
        SCOPED_TRACE(ToUtf8(t.text));
        Document* restored = TheApp.AddDoc(Document::FromBytes("text\n", nullptr));
        ext::RemoteSessionRestore(restored, t.text);
        ASSERT_NE(restored->remote, nullptr);
        EXPECT_EQ(restored->remote->ownUnknown, t.unknown);
        EXPECT_EQ(restored->remote->ownGone, t.gone);
        std::vector<std::pair<uint64_t, uint64_t>> own;
        for (const sftp::Attrs& a : restored->remote->ownAttrs) own.push_back({a.size, a.mtime});
        EXPECT_EQ(own, t.own);
        EXPECT_EQ(ext::RemoteSessionText(restored), t.text);
    }

    // And the temporary files they left beside it, "o" the old file moved aside: only names of our own
    // beside the file are taken back, so that a session file can never name another file to remove.
    Document* restored = TheApp.AddDoc(Document::FromBytes("text\n", nullptr));
    ext::RemoteSessionRestore(restored, L"ann:server:22:/srv/p:1:2:g,o0123456789abcdef,t../../../etc/pas,"
                                        L"tFEDCBA9876543210,t0123456789abcdeg,tfedcba9876543210:5:6");
    ASSERT_NE(restored->remote, nullptr);
    EXPECT_EQ(restored->remote->leftovers,
              (std::vector<std::string>{"/srv/.orvane-0123456789abcdef", "/srv/.orvane-fedcba9876543210"}));
    EXPECT_EQ(restored->remote->keptOld, "/srv/.orvane-0123456789abcdef");
    EXPECT_TRUE(restored->remote->ownGone);
    EXPECT_EQ(ext::RemoteSessionText(restored), L"ann:server:22:/srv/p:1:2:g,o0123456789abcdef,tfedcba9876543210:5:6");
}

TEST_P(RemoteDocsBoth, TheWindowSavesWaitsAndShowsTheServer) {
    WriteWholeFile(Local("window.txt"), "start\n");
    Document* doc = Open(Remote("window.txt"));
    ASSERT_NE(doc, nullptr);
    std::shared_ptr<RemoteFile> file = doc->remote;
    EXPECT_EQ(ext::RemoteStatus(frame_), Label(Server()));

    // File.Save three times while a save runs: one more save, not three.
    seen_.events.clear();
    Type(doc, "one\n");
    EXPECT_TRUE(frame_->SaveDoc(doc, false, false, true));
    EXPECT_EQ(ext::RemoteStatus(frame_), L"Saving...");
    Type(doc, "two\n");
    EXPECT_TRUE(frame_->SaveDoc(doc, false, false, true));
    EXPECT_TRUE(frame_->SaveDoc(doc, false, false, true));
    EXPECT_TRUE(ext::RemoteMayClose(frame_, nullptr));  // waits for the saves of the window
    ASSERT_TRUE(PumpUntil([&] { return file->savingCount == 0 && seen_.events.size() == 2; }));
    Pump();
    EXPECT_EQ(seen_.events.size(), 2u);
    EXPECT_FALSE(doc->modified);
    EXPECT_EQ(LocalBytes("window.txt"), "start\none\ntwo\n");

    // A save that waits: done when it returns.
    Type(doc, "three\n");
    EXPECT_TRUE(frame_->SaveDoc(doc));
    EXPECT_EQ(file->savingCount, 0);
    EXPECT_FALSE(doc->modified);
    EXPECT_EQ(LocalBytes("window.txt"), "start\none\ntwo\nthree\n");
    EXPECT_TRUE(seen_.questions.empty());

    // A binding restored without attributes asks before its first save writes over the server's file.
    WriteWholeFile(Local("restored.txt"), "the server's text\n");
    Document* restored = TheApp.AddDoc(Document::FromBytes("restored text\n", nullptr));
    ext::RemoteSessionRestore(restored, ToWide(sftp::PercentEncode(Server().user) + ":127.0.0.1:" +
                                              std::to_string(Server().port) + ":" +
                                              sftp::PercentEncode(Remote("restored.txt")) + "::"));
    ASSERT_NE(restored->remote, nullptr);
    frame_->ShowDoc(restored, true, -1, false);
    EXPECT_EQ(ext::RemoteStatus(frame_), L"Not connected");
    seen_.answers = {-1};
    EXPECT_FALSE(frame_->SaveDoc(restored));
    ASSERT_EQ(seen_.questions.size(), 1u);
    EXPECT_EQ(seen_.questions[0].instruction, L"restored.txt has changed on the server.");
    EXPECT_EQ(LocalBytes("restored.txt"), "the server's text\n");
    // Overwrite writes it, and the binding is checked from then on.
    seen_.answers = {0};
    EXPECT_TRUE(frame_->SaveDoc(restored));
    EXPECT_EQ(LocalBytes("restored.txt"), "restored text\n");
    EXPECT_FALSE(restored->remote->unverified);
    EXPECT_TRUE(restored->remote->statKnown);
}

TEST_P(RemoteDocsBoth, ChecksAgainstTheServer) {
    WriteWholeFile(Local("check.txt"), "first\n");
    Document* doc = Open(Remote("check.txt"));
    ASSERT_NE(doc, nullptr);
    RemoteFile& file = *doc->remote;

    // At most one check every 5 s per binding, whichever window asks.
    file.lastCheck = 0;
    ext::RemoteCheck(frame_);
    const uint64_t first = file.lastCheck;
    EXPECT_NE(first, 0u);
    Frame* other = NewFrameWithUntitled(UiMode::Advanced);
    other->ShowDoc(doc, true, -1, false);
    ext::RemoteCheck(other);
    ext::RemoteCheck(frame_);
    EXPECT_EQ(file.lastCheck, first);
    Settle();
    EXPECT_TRUE(seen_.questions.empty());

    // Never checked: not connected, saving, or with a conflict pending.
    struct Skip {
        const char* what;
        bool connected;
        int saving;
        bool conflict;
    } skips[] = {{"not connected", false, 0, false}, {"saving", true, 1, false}, {"conflict", true, 0, true}};
    for (const Skip& k : skips) {
        SCOPED_TRACE(k.what);
        file.lastCheck = 0;
        file.connected = k.connected;
        file.savingCount = k.saving;
        file.changedOnServer = k.conflict;
        ext::RemoteCheck(frame_);
        EXPECT_EQ(file.lastCheck, 0u);
    }
    file.connected = true;
    file.savingCount = 0;
    file.changedOnServer = false;

    // Changed on the server: kept once, not asked again; then reloaded when asked.
    struct Change {
        const char* what;
        const char* text;
        int answer;
        bool autoReload;
        bool asked;
        const char* after;
    } changes[] = {
        {"keep my version", "second version\n", 1, false, true, "first\n"},
        {"kept version not asked again", nullptr, 1, false, false, "first\n"},
        {"reload", "third version, longer!\n", 0, false, true, "third version, longer!\n"},
        {"reloads by itself", "the fourth and last version\n", -1, true, false, "the fourth and last version\n"},
    };
    // (Each version has a length of its own: the server's times are in whole seconds.)
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        if (c.text) WriteWholeFile(Local("check.txt"), c.text);
        TheSettings.AutoReload = c.autoReload;
        seen_.questions.clear();
        seen_.answers = {c.answer};
        file.lastCheck = 0;
        ext::RemoteCheck(frame_);
        Settle();
        Settle();  // a reload's read
        ASSERT_EQ(seen_.questions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(seen_.questions[0].instruction, L"check.txt was changed on the server. Reload it?");
            EXPECT_EQ(seen_.questions[0].content, L"The file has no unsaved changes in Orvane.");
            EXPECT_EQ(seen_.questions[0].buttons, (std::vector<std::wstring>{L"&Reload", L"&Keep my version"}));
        }
        EXPECT_EQ(doc->Utf8Text(), c.after);
        EXPECT_FALSE(doc->modified);
    }
    TheSettings.AutoReload = false;

    // Deleted: asked once; Keep leaves it modified. Then the Close of a modified one asks to save.
    DeleteFileW(Local("check.txt").c_str());
    for (int round = 0; round < 2; ++round) {
        seen_.questions.clear();
        seen_.answers = {0};
        file.lastCheck = 0;
        ext::RemoteCheck(frame_);
        Settle();
        ASSERT_EQ(seen_.questions.size(), round == 0 ? 1u : 0u);
        if (round == 0) { EXPECT_EQ(seen_.questions[0].instruction, L"check.txt was deleted or moved."); }
        EXPECT_TRUE(doc->modified);
        EXPECT_TRUE(doc->goneNoticed);
    }
    // (Shown in one window only: another window that shows it keeps it without a question.)
    DestroyWindow(other->hwnd);
    Pump();
    doc->goneNoticed = false;
    seen_.answers = {1};
    file.lastCheck = 0;
    ext::RemoteCheck(frame_);
    Settle();
    EXPECT_EQ(seen_.saveQuestions, (std::vector<std::wstring>{L"check.txt"}));
    EXPECT_EQ(FindRemoteDocument(Server(), Remote("check.txt")), doc);  // the save question was cancelled
}

TEST_P(RemoteDocsBoth, AReloadWhileTypingIsDropped) {
    WriteWholeFile(Local("reload.txt"), "server text\n");
    Document* doc = Open(Remote("reload.txt"));
    ASSERT_NE(doc, nullptr);
    WriteWholeFile(Local("reload.txt"), "newer server text\n");
    EXPECT_TRUE(frame_->ReloadDoc(doc, std::nullopt, false));
    Type(doc, "typed\n");
    Settle();
    EXPECT_EQ(doc->Utf8Text(), "server text\ntyped\n");
    EXPECT_EQ(frame_->noticeText, L"reload.txt wasn't reloaded, because it changed while the server was reading it.");
    EXPECT_TRUE(frame_->ReloadDoc(doc, std::nullopt, false));
    Settle();
    EXPECT_EQ(doc->Utf8Text(), "newer server text\n");
    EXPECT_FALSE(doc->modified);
}

TEST_F(RemoteDocsTest, OpenFileLimits) {
    const std::string mib(1048576, 'x');
    WriteWholeFile(Local("one-mib.txt"), mib);
    WriteWholeFile(Local("one-mib-and-one.txt"), mib + "y");
    struct Case {
        const char* path;
        int largeFileMB;
        bool opens;
        const wchar_t* error;
    } cases[] = {
        {"/docs/one-mib.txt", 1, true, nullptr},
        {"/docs/one-mib-and-one.txt", 1, false, L"Could not open one-mib-and-one.txt / The file is too large to open from a server."},
        {"/docs/one-mib-and-one.txt", 0, false, L"Could not open one-mib-and-one.txt / The file is too large to open from a server."},
        {"/docs/one-mib-and-one.txt", -5, false, L"Could not open one-mib-and-one.txt / The file is too large to open from a server."},
        {"/docs", 1, false, nullptr},  // a folder: nothing at all
        {"/docs/one-mib-and-one.txt", 2, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.largeFileMB));
        TheSettings.LargeFileMB = c.largeFileMB;
        seen_.errors.clear();
        OpenFile(frame_, FilesServer(), c.path);
        Settle();
        Settle();
        EXPECT_EQ(FindRemoteDocument(FilesServer(), c.path) != nullptr, c.opens);
        ASSERT_EQ(seen_.errors.size(), c.error ? 1u : 0u);
        if (c.error) { EXPECT_EQ(seen_.errors[0], c.error); }
    }
    // Above 32 MiB it asks first; Cancel reads nothing.
    TheSettings.LargeFileMB = 64;
    {
        HANDLE h = CreateFileW(Local("big.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        LARGE_INTEGER size;
        size.QuadPart = 33554433;
        SetFilePointerEx(h, size, nullptr, FILE_BEGIN);
        SetEndOfFile(h);
        CloseHandle(h);
    }
    seen_.questions.clear();
    seen_.answers = {-1};
    OpenFile(frame_, FilesServer(), "/docs/big.bin");
    Settle();
    ASSERT_EQ(seen_.questions.size(), 1u);
    EXPECT_EQ(seen_.questions[0].instruction, L"big.bin is " + FormatSize(33554433) + L".");
    EXPECT_EQ(seen_.questions[0].buttons, (std::vector<std::wstring>{L"&Open"}));
    EXPECT_EQ(FindRemoteDocument(FilesServer(), "/docs/big.bin"), nullptr);
    DeleteFileW(Local("big.bin").c_str());
}

TEST_F(RemoteDocsTest, CommandsStatesAndSaveToServer) {
    EXPECT_EQ(ProposedPath(Saved{}, L"a.txt"), L"./a.txt");
    Saved srv;
    srv.folder = "/srv/";
    EXPECT_EQ(ProposedPath(srv, L"a.txt"), L"/srv/a.txt");
    srv.folder = "/srv";
    EXPECT_EQ(ProposedPath(srv, L"a.txt"), L"/srv/a.txt");

    // Turned off, Open from and Save to Server do nothing and count as handled.
    TheSettings.RemoteEnabled = false;
    EXPECT_TRUE(ext::RemoteCommand(frame_, cmd::RemoteOpenFromServer));
    EXPECT_TRUE(ext::RemoteCommand(frame_, cmd::RemoteSaveToServer));
    EXPECT_TRUE(seen_.forms.empty());
    TheSettings.RemoteEnabled = true;
    EXPECT_FALSE(ext::RemoteCommand(frame_, cmd::FileSave));

    // Enabled states by the active document.
    WriteWholeFile(Local("states.txt"), "x\n");
    Document* remoteDoc = Open("/docs/states.txt");
    ASSERT_NE(remoteDoc, nullptr);
    struct State {
        const char* what;
        std::function<void()> arrange;
        std::optional<bool> reload, saveTo, reconnect, disconnect;
    } states[] = {
        {"connected", [&] { frame_->ActivateDoc(remoteDoc); }, true, true, true, true},
        {"saving", [&] { remoteDoc->remote->savingCount = 1; }, true, false, true, true},
        {"not connected", [&] {
             remoteDoc->remote->savingCount = 0;
             remoteDoc->remote->connected = false;
         }, true, true, true, false},
        {"local", [&] { frame_->ShowDoc(TheApp.NewUntitled(), true, -1, false); }, std::nullopt, true, false, false},
    };
    for (const State& st : states) {
        SCOPED_TRACE(st.what);
        st.arrange();
        EXPECT_EQ(ext::RemoteCommandState(frame_, cmd::FileReload), st.reload);
        EXPECT_EQ(ext::RemoteCommandState(frame_, cmd::RemoteSaveToServer), st.saveTo);
        EXPECT_EQ(ext::RemoteCommandState(frame_, cmd::RemoteReconnect), st.reconnect);
        EXPECT_EQ(ext::RemoteCommandState(frame_, cmd::RemoteDisconnect), st.disconnect);
        EXPECT_EQ(ext::RemoteCommandState(frame_, cmd::RemoteOpenFromServer), std::nullopt);
    }
    remoteDoc->remote->connected = true;

    // Save to Server of a local document: a new file saves without asking, an existing one asks, and a
    // failed save gives the document its path back.
    ASSERT_TRUE(StoreSaved({FilesServer()}));
    Document* local = WriteAndShow(frame_, temp_ / L"local.txt", "local text\n");
    ASSERT_NE(local, nullptr);
    DeleteFileW(Local("saved-to.txt").c_str());
    struct Save {
        const char* what;
        const wchar_t* path;
        int answer;
        bool asked, bound;
        const char* onServer;
    } saves[] = {
        {"new file", L"/docs/saved-to.txt", -1, false, true, "local text\n"},
        {"existing, cancelled", L"/docs/window-exists.txt", -1, true, false, "theirs\n"},
        {"existing, replaced", L"/docs/window-exists.txt", 0, true, true, "local text\n"},
        {"missing folder", L"/docs/no-folder/x.txt", -1, false, false, nullptr},
    };
    WriteWholeFile(Local("window-exists.txt"), "theirs\n");
    for (const Save& sv : saves) {
        SCOPED_TRACE(sv.what);
        local->remote.reset();
        local->path = temp_ / L"local.txt";
        seen_.questions.clear();
        seen_.errors.clear();
        seen_.answers = {sv.answer};
        seen_.typedPath = sv.path;
        frame_->ActivateDoc(local);
        EXPECT_TRUE(ext::RemoteCommand(frame_, cmd::RemoteSaveToServer));
        Settle();
        ASSERT_TRUE(PumpUntil([&] { return !local->remote || local->remote->savingCount == 0; }));
        Pump();
        ASSERT_EQ(seen_.questions.size(), sv.asked ? 1u : 0u);
        EXPECT_EQ(local->remote != nullptr, sv.bound);
        EXPECT_EQ(local->path.empty(), sv.bound);
        if (sv.onServer) {
            std::string name = ToUtf8(sv.path);
            EXPECT_EQ(LocalBytes(name.substr(6)), sv.onServer);
        } else {
            ASSERT_EQ(seen_.errors.size(), 1u);
            EXPECT_EQ(seen_.errors[0], L"Could not save local.txt / It isn't on the server.");
        }
    }

    // Open from Server: the connection chosen in the Connect dialog waits for the Server Files panel,
    // and its link is there.
    DropLink(FilesServer());
    TakePendingSelections();
    seen_.forms.clear();
    EXPECT_TRUE(ext::RemoteCommand(frame_, cmd::RemoteOpenFromServer));
    EXPECT_EQ(seen_.forms, (std::vector<std::wstring>{L"Connect to a Server"}));
    const std::vector<Saved> pending = TakePendingSelections();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0], FilesServer());
    EXPECT_NE(FindLink(FilesServer()), nullptr);

    // Reconnect to a file deleted on the server: no message.
    DeleteFileW(Local("states.txt").c_str());
    frame_->ActivateDoc(remoteDoc);
    seen_.errors.clear();
    EXPECT_TRUE(ext::RemoteCommand(frame_, cmd::RemoteReconnect));
    Settle();
    EXPECT_TRUE(seen_.errors.empty());
}

TEST_F(RemoteDocsTest, TheStatusMenuAndGivingUpAWait) {
    WriteWholeFile(Local("menu.txt"), "menu\n");
    Document* doc = Open("/docs/menu.txt");
    ASSERT_NE(doc, nullptr);
    std::shared_ptr<RemoteFile> file = doc->remote;

    // The menu's items and states; Disconnect runs as the command and drops the link.
    struct Item {
        UINT id;
        std::wstring text;
        bool grayed;
    };
    std::vector<Item> items;
    int choice = 0;
    SetStatusMenuForTests([&](HMENU menu) {
        items.clear();
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            wchar_t text[64] = {};
            GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
            items.push_back({GetMenuItemID(menu, i), text, (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED) != 0});
        }
        return choice;
    });
    ext::RemoteStatusMenu(frame_, POINT{10, 10});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, 1361u);
    EXPECT_EQ(items[0].text, L"&Reconnect");
    EXPECT_FALSE(items[1].grayed);
    file->savingCount = 1;
    file->connected = false;
    ext::RemoteStatusMenu(frame_, POINT{10, 10});
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[1].grayed);
    EXPECT_EQ(items[2].id, 1u);
    EXPECT_EQ(items[2].text, L"&Cancel");
    file->savingCount = 0;
    file->connected = true;
    choice = 1362;
    ext::RemoteStatusMenu(frame_, POINT{10, 10});
    EXPECT_EQ(FindLink(FilesServer()), nullptr);
    EXPECT_FALSE(file->connected);
    SetStatusMenuForTests(nullptr);

    // A waiting save whose progress dialog is cancelled twice gives up; when the save then fails, the
    // failure is still told in the latest window. The write stalls on the server, so it fails by the
    // cancel, after the file was being written over. The save's end is held until the test lets it go,
    // so it can neither close a progress dialog by itself nor be told before SaveDoc returned.
    Document* stalled = TheApp.AddDoc(Document::FromBytes("text\n", nullptr));
    stalled->remote = MakeRemoteFile(FilesServer(), "/docs/stall-wait");
    frame_->ShowDoc(stalled, true, -1, false);
    const std::wstring writing = Local("stall-wait.writing");
    DeleteFileW(writing.c_str());
    // The clock makes each wait show its dialog at once.
    ULONGLONG now = 0;
    SetWaitClockForTests([&now] { return now += 1000; });
    std::atomic<int> dialogs{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> returned{false};
    std::atomic<bool> writtenAtCancel{false};
    std::vector<std::function<void()>> heldEnds;
    SetSaveEndForTests([&](std::function<void()> end) { heldEnds.push_back(std::move(end)); });
    bool askedAfterReturn = false;
    seen_.whileAsking = [&] { askedAfterReturn = returned.load(); };
    const DWORD uiThread = GetCurrentThreadId();
    std::thread presser([&] {
        while (!stop) {
            Sleep(5);
            HWND dialog = dialogtest::VisibleDialogOf(uiThread);
            if (!dialog) continue;
            // The first Cancel once the write has reached the server (so the cancel leaves it damaged;
            // a bounded poll for the server's sign), the second at once.
            if (dialogs == 0) {
                for (int i = 0; i < 2400 && !FileExists(writing); ++i) Sleep(25);
                writtenAtCancel = FileExists(writing);
            }
            ++dialogs;
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            while (!stop && IsWindow(dialog)) Sleep(2);
        }
    });
    bool saved = true;
    saved = frame_->SaveDoc(stalled);
    returned = true;
    stop = true;
    presser.join();
    EXPECT_FALSE(saved);
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(writtenAtCancel);
    // The stopped save ends on its own; nothing is asked while its end is held.
    ASSERT_TRUE(PumpUntil([&] { return !heldEnds.empty(); }));
    Pump();
    ASSERT_EQ(heldEnds.size(), 1u);
    EXPECT_TRUE(seen_.questions.empty());
    EXPECT_EQ(stalled->remote->savingCount, 1);
    SetSaveEndForTests(nullptr);
    std::exchange(heldEnds, {})[0]();
    ASSERT_TRUE(PumpUntil([&] { return stalled->remote->savingCount == 0 && !seen_.questions.empty(); }));
    ASSERT_EQ(seen_.questions.size(), 1u);
    EXPECT_EQ(seen_.questions[0].instruction, L"Could not save stall-wait");
    EXPECT_NE(seen_.questions[0].content.find(L"may be damaged"), std::wstring::npos);
    EXPECT_EQ(seen_.questions[0].owner, TheApp.LatestFrame()->hwnd);
    EXPECT_TRUE(askedAfterReturn);
}

// Closing a document's last tab or a window waits for the running saves of its remote documents;
// merging the windows moves the documents, whose saves go on, and waits for nothing.
TEST_F(RemoteDocsTest, ClosesWaitForTheirSavesAndMergingDoesNot) {
    // Each save's end is held until the wait's clock is read: a close that waits for the save reads the
    // clock, which lets the end go (and stands still, so no progress dialog comes); one that does not
    // wait never reads it.
    std::vector<std::function<void()>> heldEnds;
    bool waited = false;
    SetSaveEndForTests([&](std::function<void()> end) { heldEnds.push_back(std::move(end)); });
    SetWaitClockForTests([&] {
        waited = true;
        for (std::function<void()>& end : std::exchange(heldEnds, {})) end();
        return ULONGLONG(0);
    });
    struct Case {
        const char* what;
        bool otherWindow;  // the document is in a second window, which the case closes
        bool waits;
    } cases[] = {
        {"the document's last tab", false, true},
        {"the window", true, true},
        {"merging the windows", true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "closing-" + std::to_string(++n) + ".txt";
        WriteWholeFile(Local(name), "before\n");
        Frame* other = c.otherWindow ? NewFrameWithUntitled(UiMode::Advanced) : nullptr;
        Document* doc = Open(Remote(name), other);
        ASSERT_NE(doc, nullptr);
        std::shared_ptr<RemoteFile> file = doc->remote;
        waited = false;
        SaveInBackground((other ? other : frame_)->hwnd, doc, false);
        ASSERT_EQ(file->savingCount, 1);

        if (!other) frame_->CloseDoc(doc, false);
        else if (c.waits) SendMessageW(other->hwnd, WM_CLOSE, 0, 0);
        else frame_->MergeAllWindows();
        EXPECT_EQ(waited, c.waits);
        if (other) {
            EXPECT_FALSE(TheApp.HasFrame(other));
        }
        if (c.waits) {
            // Closed once the save had ended.
            EXPECT_EQ(file->savingCount, 0);
            EXPECT_EQ(FindRemoteDocument(Server(), Remote(name)), nullptr);
        } else {
            // Moved into this window while its save goes on there.
            EXPECT_EQ(file->savingCount, 1);
            EXPECT_TRUE(frame_->HasDoc(doc));
            ASSERT_TRUE(PumpUntil([&] { return !heldEnds.empty(); }));
            for (std::function<void()>& end : std::exchange(heldEnds, {})) end();
            EXPECT_EQ(file->savingCount, 0);
        }
    }
}

// The window's status bar shows the active document's server, a click on it opens the server's menu,
// and the window's command states and runner reach the remote commands.
TEST_F(RemoteDocsTest, TheWindowShowsTheServerAndRunsTheRemoteCommands) {
    WriteWholeFile(Local("status.txt"), "status\n");
    Document* doc = Open("/docs/status.txt");
    ASSERT_NE(doc, nullptr);
    std::shared_ptr<RemoteFile> file = doc->remote;
    // The server's part of the status bar as the window fills it: its index, -1 when it has none.
    auto serverPart = [&] {
        frame_->UpdateStatus();
        const std::vector<StatusBar::Part>& parts = frame_->statusBar.parts;
        for (size_t i = 0; i < parts.size(); ++i)
            if (parts[i].kind == 12) return static_cast<int>(i);
        return -1;
    };
    auto serverText = [&] {
        const int part = serverPart();
        return part < 0 ? std::wstring(L"(none)") : frame_->statusBar.parts[static_cast<size_t>(part)].text;
    };

    EXPECT_EQ(serverText(), Label(Server()));
    EXPECT_TRUE(frame_->IsEnabled(cmd::FileReload));
    EXPECT_TRUE(frame_->IsEnabled(cmd::RemoteDisconnect));
    file->savingCount = 1;
    EXPECT_EQ(serverText(), L"Saving...");
    EXPECT_FALSE(frame_->IsEnabled(cmd::RemoteSaveToServer));
    file->savingCount = 0;
    EXPECT_TRUE(frame_->IsEnabled(cmd::RemoteSaveToServer));

    // A click on the part opens its menu, whose Disconnect runs as the window's command.
    int menus = 0;
    SetStatusMenuForTests([&](HMENU) {
        ++menus;
        return 1362;
    });
    frame_->statusBar.ClickPart(serverPart());
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(FindLink(FilesServer()), nullptr);
    EXPECT_EQ(serverText(), L"Not connected");
    EXPECT_FALSE(frame_->IsEnabled(cmd::RemoteDisconnect));
    SetStatusMenuForTests(nullptr);

    // Reconnect from the window's runner connects again.
    frame_->RunCommand(cmd::RemoteReconnect);
    ASSERT_TRUE(PumpUntil([&] { return file->connected; }));
    EXPECT_EQ(serverText(), Label(Server()));

    // A local document leaves the part empty; Simple mode has none.
    frame_->ShowDoc(TheApp.NewUntitled(), true, -1, false);
    EXPECT_EQ(serverText(), L"");
    EXPECT_FALSE(frame_->IsEnabled(cmd::RemoteDisconnect));
    frame_->SetMode(UiMode::Simple);
    EXPECT_EQ(serverPart(), -1);
}

// The program's end stops every server connection.
TEST_F(RemoteDocsTest, TheProgramsEndStopsTheConnections) {
    WriteWholeFile(Local("end.txt"), "end\n");
    Document* doc = Open("/docs/end.txt");
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->remote->connected);
    Feature* feature = Features().Find("remote");
    ASSERT_NE(feature, nullptr);
    feature->Shutdown();
    // Each session closes: the documents bound to it say so.
    EXPECT_TRUE(PumpUntil([&] { return !doc->remote->connected; }));
}
