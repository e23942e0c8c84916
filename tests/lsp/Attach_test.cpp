// Which documents get a server and how their text reaches it, through real windows: rows of
// "lsp.ini" running the scripted tests/helpers/fakels.exe, whose log of received messages is the
// record, on the test's clock.
#include <gtest/gtest.h>

#include <scintilla/Scintilla.h>

#include "base/IniFile.h"
#include "base/Settings.h"
#include "large/HexView.h"
#include "lsp/Attach.h"
#include "lsp/Lsp.h"
#include "lsp/Requests.h"
#include "lsp/Uri.h"
#include "lsp/WorkerSupport.h"
#include "shell/CommandTable.h"
#include "support/WindowTest.h"

using lsptest::FakeServer;
using lsptest::FakeTime;
using lsptest::Notices;

namespace {

// A file tree under a temporary folder; the test names files and folders relative to it.
class Tree {
public:
    std::wstring operator/(const std::wstring& relative) const { return dir_ / relative; }
    const std::wstring& Root() const { return dir_.Path(); }
    // Makes the missing parent folders first, so a test can name a deep path in one call. The
    // default content "x" isn't valid JSON, which is enough for a marker that only has to exist.
    // An ASSERT in here ends this helper alone; the calling test runs on with the failure
    // recorded.
    void File(const std::wstring& relative, const std::string& bytes = "x") const {
        const std::wstring path = dir_ / relative;
        EnsureFolder(ParentFolder(path));
        ASSERT_TRUE(WriteWholeFile(path, bytes));
    }
    void Folder(const std::wstring& relative) const { ASSERT_TRUE(EnsureFolder(dir_ / relative)); }
    // Gives a file a last-write time, in minutes after a fixed day.
    void Stamp(const std::wstring& relative, int minutes) const {
        // OPEN_EXISTING means the file must have been made with File first. Setting times needs no
        // more access than FILE_WRITE_ATTRIBUTES.
        HANDLE file = CreateFileW((dir_ / relative).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        ULARGE_INTEGER t;
        // A FILETIME counts units of 100 ns, so one minute is 600,000,000 of them; minute 20 lies
        // 6,000,000,000 units after minute 10.
        t.QuadPart = 133000000000000000ULL + static_cast<uint64_t>(minutes) * 600000000ULL;
        FILETIME time{t.LowPart, t.HighPart};
        // The two null pointers leave the creation and access times as they are; only the last
        // write changes.
        EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
        CloseHandle(file);
    }

private:
    testsupport::TempDir dir_;
};

}  // namespace

TEST(LspFindWorkspace, NearestMarkerUpwards) {
    struct Case {
        const char* name;
        // Lays out the files and folders before the lookup runs.
        std::function<void(const Tree&)> make;
        std::wstring file;  // relative to the tree
        std::wstring folder;
        // Relative to the tree as well; empty where no folder with compile_commands.json should be
        // found.
        std::wstring commands;
    };
    const Case cases[] = {
        {"the build subfolder written last, debug newer",
         [](const Tree& t) {
             t.File(L"p\\build\\debug\\compile_commands.json");
             t.File(L"p\\build\\release\\compile_commands.json");
             // The stamps contradict the order of creation: release is written second, yet debug
             // carries the later time (20 against 10) and has to win.
             t.Stamp(L"p\\build\\debug\\compile_commands.json", 20);
             t.Stamp(L"p\\build\\release\\compile_commands.json", 10);
         },
         L"p\\src\\main.cpp", L"p", L"p\\build\\debug"},
        {"the build subfolder written last, release newer",
         [](const Tree& t) {
             t.File(L"p\\build\\debug\\compile_commands.json");
             t.File(L"p\\build\\release\\compile_commands.json");
             t.Stamp(L"p\\build\\debug\\compile_commands.json", 10);
             t.Stamp(L"p\\build\\release\\compile_commands.json", 20);
             // A subfolder without the file, made last of all, must neither be chosen nor upset
             // the choice between the other two.
             t.Folder(L"p\\build\\empty");
         },
         L"p\\src\\main.cpp", L"p", L"p\\build\\release"},
        {"equal times keep the first found",
         [](const Tree& t) {
             t.File(L"p\\build\\a\\compile_commands.json");
             t.File(L"p\\build\\b\\compile_commands.json");
             // Both files carry minute 10, so the time can't decide between them and build\a is
             // expected to stay chosen.
             t.Stamp(L"p\\build\\a\\compile_commands.json", 10);
             t.Stamp(L"p\\build\\b\\compile_commands.json", 10);
         },
         L"p\\main.cpp", L"p", L"p\\build\\a"},
        {"the folder's own file before build's",
         [](const Tree& t) {
             t.File(L"p\\compile_commands.json");
             t.File(L"p\\build\\compile_commands.json");
         },
         L"p\\main.cpp", L"p", L"p"},
        {"build's own file before its subfolders",
         [](const Tree& t) {
             t.File(L"p\\build\\compile_commands.json");
             t.File(L"p\\build\\debug\\compile_commands.json");
         },
         L"p\\main.cpp", L"p", L"p\\build"},
        {"a folder named like the file is no file",
         [](const Tree& t) {
             // The .git folder gives p a real marker, so the folder comes out as p either way. The
             // empty commands value is what shows that the lookalike folder was passed over.
             t.Folder(L"p\\compile_commands.json");
             t.Folder(L"p\\.git");
         },
         L"p\\main.cpp", L"p", L""},
        {".git three levels up",
         [](const Tree& t) {
             // The walk starts in repo\a\b\c and has to pass b and a, which hold no marker, before
             // it reaches repo.
             t.Folder(L"repo\\.git");
             t.File(L"repo\\a\\b\\c\\tool.py");
         },
         L"repo\\a\\b\\c\\tool.py", L"repo", L""},
        {"a .git file (a worktree) counts too",
         [](const Tree& t) { t.File(L"wt\\.git", "gitdir: elsewhere\n"); },
         L"wt\\src\\tool.py", L"wt", L""},
        {"the nearer marker wins over a farther one",
         [](const Tree& t) {
             // Both folders lie above x.c and both hold a marker, but of different kinds, so
             // distance has to decide and not the kind.
             t.Folder(L"outer\\.git");
             t.File(L"outer\\inner\\compile_commands.json");
         },
         L"outer\\inner\\x.c", L"outer\\inner", L"outer\\inner"},
        {"no marker: the file's own folder", [](const Tree& t) { t.Folder(L"lone\\deep"); }, L"lone\\deep\\x.py",
         L"lone\\deep", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new temporary tree for each case keeps one case's markers out of the next one's
        // search.
        Tree tree;
        c.make(tree);
        // Many of the looked-up files, such as p\src\main.cpp, are never created: the lookup has
        // to work from the path alone.
        const lsp::Workspace found = lsp::FindWorkspace(tree / c.file);
        EXPECT_EQ(ToUtf8(found.folder), ToUtf8(tree / c.folder));
        // An empty expectation is compared as it is, because joining it to the tree would name the
        // tree's root instead of nothing.
        EXPECT_EQ(ToUtf8(found.compileCommandsDir), c.commands.empty() ? std::string() : ToUtf8(tree / c.commands));
    }

    // A drive root keeps its backslash and ends the walk; a bare name has no folder at all.
    const std::pair<std::wstring, std::wstring> roots[] = {{L"Q:\\x.cpp", L"Q:\\"}, {L"x.cpp", L""}};
    // "Q:\x.cpp" must give "Q:\" and not "Q:", which Windows would read as the current folder of
    // that drive.
    for (const auto& [path, folder] : roots) {
        const lsp::Workspace found = lsp::FindWorkspace(path);
        EXPECT_EQ(ToUtf8(found.folder), ToUtf8(folder)) << ToUtf8(path);
        EXPECT_EQ(found.compileCommandsDir, L"");
    }
}

namespace {

// The wording of the notice. The reason given by WhyUnavailable is a shorter sentence, so the
// first test spells that one out separately.
const char kOffHere[] =
    "Fake is off in this folder, because a language server can run a project's code. Tools > Language Server > Start "
    "Here turns it on.";

// Windows with rows of "lsp.ini" on fakels. The rows' folders and the documents live in a temporary
// tree; each row has its script and its log.
class LspAttach : public testsupport::WindowTest {
protected:
    // As it stands, a row is a Python server with no folders, which means it is off everywhere
    // until a test fills in folders or uses Start Here.
    struct Row {
        std::wstring name = L"Fake";
        std::wstring languages = L"python";
        // Lines for the fake server; left empty, it answers with its default capabilities.
        std::string script;
        std::vector<std::wstring> folders;  // relative to the tree
        std::wstring program;               // empty: fakels
    };

    // Points the client at the tree's own "lsp.ini" and empties the global table and the record of
    // shown notices, so that nothing from an earlier test decides what happens here.
    void SetUp() override {
        WindowTest::SetUp();
        TheSettings.LspEnabled = true;
        lsp::SetServersPathForTests(tree_ / L"lsp.ini");
        lsp::Servers = lsp::ServerTable();
        lsp::ShownNotices.clear();
        // Pauses inside the client spend the fake clock's time, so they cost the test no real
        // waiting.
        lsp::SetPauseForTests([](unsigned ms) { FakeTime::Pass(ms); });
    }
    // The order matters: windows go first, then the servers, then the documents they served. The
    // fakes go last, since running servers were started with their script and log paths.
    void TearDown() override {
        DestroyWindows();
        // The worker window may not exist in a test that never started the client's machinery, and
        // then there is nothing to shut down.
        if (lsp::WorkerWindow()) ext::LspShutdown();
        ForgetDocuments();
        HexView::ForgetFlagsForTests();
        lsp::SetPauseForTests(nullptr);
        lsp::SetServersPathForTests(L"");
        lsp::Servers = lsp::ServerTable();
        lsp::ShownNotices.clear();
        fakes_.clear();
    }

    // Writes "lsp.ini" with the rows; fake i serves row i.
    void WriteTable(const std::vector<Row>& rows) {
        IniFile ini;
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row& row = rows[i];
            // The fake has to exist before the arguments are written, as they hold its script and
            // log paths. Because fakes are appended, "fake i serves row i" holds for one call of
            // WriteTable in a test.
            fakes_.push_back(std::make_unique<FakeServer>(row.script));
            const std::wstring section = L"Server" + std::to_wstring(i);
            ini.SetString(section, L"Name", row.name);
            ini.SetString(section, L"Program",
                          row.program.empty() ? testsupport::TestBinFolder() + L"\\fakels.exe" : row.program);
            // The script comes first and the log second. Each is quoted by itself, so a temporary
            // path with spaces stays one argument.
            ini.SetString(section, L"Arguments",
                          proc::QuoteArg(fakes_.back()->ScriptPath()) + L" " + proc::QuoteArg(fakes_.back()->LogPath()));
            ini.SetString(section, L"Languages", row.languages);
            std::vector<std::wstring> folders;
            for (const std::wstring& folder : row.folders) folders.push_back(tree_ / folder);
            // Stored as full paths, although the tests name folders relative to the tree.
            ini.SetList(section, L"Folder", folders);
        }
        ASSERT_TRUE(ini.Save(tree_ / L"lsp.ini"));
        // Drops the table held in memory, so that the rows just saved are the ones in use.
        lsp::Servers = lsp::ServerTable();
    }

    Frame* NewFrame(UiMode mode = UiMode::Advanced) { return NewFrameWithUntitled(mode); }

    // Writes the file into the tree and shows it in the window.
    Document* Show(Frame* frame, const std::wstring& relative, const std::string& text) {
        // The empty file is written first for the sake of its parent folders; WriteAndShow then
        // puts the real text in its place.
        tree_.File(relative, "");
        return WriteAndShow(frame, tree_ / relative, text);
    }

    // Lets the sync pass run and waits for what it started.
    bool Settle(const std::function<bool()>& done) {
        // Two kinds of waiting: the fake clock jumps over the sync delay at once, then Until waits
        // for what a real process has to answer. The result is false if the condition never came
        // true.
        time_.Advance(lsp::kSyncDelayMs);
        return time_.Until(done);
    }
    static bool Serving(Document* doc) {
        // A running server isn't enough: it may serve other documents already while this one
        // hasn't been opened on it yet, hence the check of "opened".
        return doc->lsp && doc->lsp->server && doc->lsp->server->state == lsp::State::Running && doc->lsp->opened;
    }

    // Summaries of what fake i received: "method uri vN text" for document messages, "method" else.
    std::vector<std::string> DocMessages(size_t fake = 0, bool withText = false) {
        std::vector<std::string> out;
        for (const json::Value& m : fakes_[fake]->Received()) {
            const std::string& method = m.Get("method").text;
            // rfind with start 0 can match only at the beginning, so this is a prefix test. It
            // leaves out initialize and other messages that aren't about a document.
            if (method.rfind("textDocument/", 0) != 0) continue;
            const json::Value& doc = m.Get("params").Get("textDocument");
            // The bare file name keeps the temporary folder out of the expected strings.
            std::string line = method + " " + FileName(lsp::UriToPath(doc.Get("uri").text));
            // didSave and didClose come without a version here, so their lines end with the file
            // name, as in "textDocument/didClose a.py".
            if (doc.Has("version")) line += " v" + std::to_string(doc.Get("version").integer);
            // didOpen carries its text inside textDocument, didChange in contentChanges. Reading
            // the first change is enough where the whole text is sent as one change.
            if (withText && doc.Has("text")) line += " " + doc.Get("text").text;
            else if (withText && m.Get("params").Has("contentChanges"))
                line += " " + m.Get("params").Get("contentChanges").At(0).Get("text").text;
            out.push_back(line);
        }
        return out;
    }
    // Without a separator find_last_of gives npos, and npos + 1 wraps round to 0, so the whole
    // string is kept.
    static std::string FileName(const std::wstring& path) { return ToUtf8(path.substr(path.find_last_of(L"\\/") + 1)); }
    size_t Initializes(size_t fake = 0) {
        size_t n = 0;
        for (const json::Value& m : fakes_[fake]->Received()) n += m.Get("method").text == "initialize";
        return n;
    }
    // Asks the Scintilla control itself; 0 means the margin for problems isn't visible.
    static int MarginWidth(Frame* frame, int pane = 0) {
        return static_cast<int>(frame->panes[pane].view.Call(SCI_GETMARGINWIDTHN, EditorView::kMarginDiagnostics));
    }
    std::vector<std::wstring> NoticeTexts() const {
        std::vector<std::wstring> texts;
        for (const Notices::Notice& n : Notices::Shown()) texts.push_back(n.text);
        return texts;
    }

    // Members are destroyed from the last to the first, so the fakes go before the tree, and the
    // clock goes after everything else.
    FakeTime time_;
    Notices notices_;
    Tree tree_;
    std::vector<std::unique_ptr<FakeServer>> fakes_;
};

}  // namespace

// The default row lists no folder, so the language matches but the folder isn't allowed yet. The
// test follows both documents from waiting to being served by one process.
TEST_F(LspAttach, OffInAFolderUntilStartHere) {
    WriteTable({Row{}});
    Frame* frame = NewFrame();
    Document* a = Show(frame, L"proj\\a.py", "import os\n");
    ASSERT_TRUE(Settle([&] { return a->lsp && a->lsp->status == lsp::State::OffHere; }));
    EXPECT_EQ(NoticeTexts(), std::vector<std::wstring>{ToWide(kOffHere)});
    EXPECT_EQ(Notices::Shown()[0].ms, 15000u);
    EXPECT_EQ(ToUtf8(lsp::WhyUnavailable(frame, a)),
              "Fake is off in this folder. Tools > Language Server > Start Here turns it on.");
    EXPECT_EQ(MarginWidth(frame), 0);
    // Off means that no server object was even made, not that one was made and kept quiet.
    EXPECT_TRUE(lsp::ServerList.empty());

    // A second file of the folder waits too, without a second notice.
    Document* b = Show(frame, L"proj\\b.py", "print(1)\n");
    ASSERT_TRUE(Settle([&] { return b->lsp && b->lsp->status == lsp::State::OffHere; }));
    EXPECT_EQ(Notices::Shown().size(), 1u);

    // Start Here writes the folder into the row and both documents get one server.
    frame->ActivateDoc(a);
    ASSERT_TRUE(ext::LspCommand(frame, cmd::CodeStartServerHere));
    IniFile saved;
    ASSERT_TRUE(saved.Load(tree_ / L"lsp.ini"));
    // The tree has no marker above a.py, so its workspace is the file's own folder, and that is
    // the path that goes into the row.
    EXPECT_EQ(saved.GetList(L"Server0", L"Folder"), std::vector<std::wstring>{tree_ / L"proj"});
    ASSERT_TRUE(time_.Until([&] { return Serving(a) && Serving(b); }));
    // Same row and same workspace folder, hence one shared server; b gets it although the command
    // was given for a.
    EXPECT_EQ(a->lsp->server, b->lsp->server);
    EXPECT_EQ(lsp::ServerList.size(), 1u);
    ASSERT_TRUE(time_.Until([&] { return DocMessages(0).size() == 2; }));
    // Sorted because the order in which the two waiting documents are opened isn't part of what is
    // checked.
    std::vector<std::string> opened = DocMessages(0, true);
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<std::string>{"textDocument/didOpen a.py v1 import os\n",
                                                "textDocument/didOpen b.py v1 print(1)\n"}));
    // The window that shows the served document (a is in the background now) shows margin 5.
    time_.Advance(lsp::kSyncDelayMs);
    // The width is 12 pixels at 96 DPI and grows with the pane's own DPI: at 144 DPI it is 18.
    EXPECT_EQ(MarginWidth(frame), MulDiv(12, frame->panes[0].view.dpi, 96));
    EXPECT_TRUE(frame->panes[0].view.diagnosticMarks);
    // Both masks hold one bit per feature, so the test looks at the language server's bit and
    // ignores the others.
    EXPECT_TRUE(frame->panes[0].view.dwellMask & EditorView::kFeatureLsp);
    EXPECT_TRUE(frame->panes[0].view.noteMask & EditorView::kFeatureLsp);
    EXPECT_EQ(frame->panes[0].view.Call(SCI_EOLANNOTATIONGETVISIBLE), EOLANNOTATION_STANDARD);
}

// Two rows that differ in capabilities share folder p, so the same actions on both documents show
// what depends on the server and what doesn't.
TEST_F(LspAttach, TextReachesTheServerAsTheRulesSay) {
    // Python's server asks for didSave and offers hover; Ruby's has the default capabilities.
    Row python;
    python.folders = {L"p"};
    // "change":1 asks for the whole text with every change, and the presence of "save" asks for
    // didSave.
    python.script =
        "reply initialize {\"capabilities\":{\"hoverProvider\":true,\"textDocumentSync\":{\"openClose\":true,"
        "\"change\":1,\"save\":{}}}}\n";
    Row ruby;
    ruby.name = L"Plain";
    ruby.languages = L"ruby";
    ruby.folders = {L"p"};
    WriteTable({python, ruby});
    Frame* frame = NewFrame();
    Document* py = Show(frame, L"p\\a.py", "x = 1\n");
    ASSERT_TRUE(Settle([&] { return Serving(py); }));
    Document* rb = Show(frame, L"p\\b.rb", "y = 2\n");
    ASSERT_TRUE(Settle([&] { return Serving(rb); }));
    // Both documents lie in p, but they belong to different rows, and a server is never shared
    // between rows.
    EXPECT_EQ(lsp::ServerList.size(), 2u);

    // Changes waiting behind a busy writer go out as one didChange with the newest text.
    EditorView& view = frame->panes[0].view;
    // The pane shows b.rb after the second Show; without this the text below would go into the
    // wrong document.
    frame->ActivateDoc(py);
    lsp::Transport* transport = py->lsp->server->TransportForTests();
    ASSERT_TRUE(transport);
    // While the writer is held, nothing leaves for the process, so the three syncs below have to
    // meet in the queue.
    transport->HoldWriterForTests(true);
    for (const char* text : {"x = 2\n", "x = 3\n", "x = 4\n"}) {
        view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text));
        py->lsp->server->SyncIfChanged(py);
    }
    // If this call did count as a change, "x = 4" would go out again as v5 and the saved text
    // would become v6, which the list below would show.
    py->lsp->server->SyncIfChanged(py);  // nothing new: nothing sent
    transport->HoldWriterForTests(false);
    // Saving sends the unsent text first, then didSave where the capabilities ask for it.
    view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("x = 5\n"));
    // No sync is asked for between the edit and the save, so the save itself has to bring out v5
    // before didSave.
    ASSERT_TRUE(frame->SaveDoc(py, false, false, false));
    frame->ActivateDoc(rb);
    view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("y = 3\n"));
    ASSERT_TRUE(frame->SaveDoc(rb, false, false, false));
    // Four messages are an open, two changes and a save; two are an open and a change, as the Ruby
    // server never asked for didSave.
    ASSERT_TRUE(time_.Until([&] { return DocMessages(0).size() == 4 && DocMessages(1).size() == 2; }));
    // The jump from v1 to v4 is right: versions 2 and 3 were given to texts that a newer one
    // replaced before they were written.
    EXPECT_EQ(DocMessages(0, true), (std::vector<std::string>{
                                        "textDocument/didOpen a.py v1 x = 1\n",
                                        "textDocument/didChange a.py v4 x = 4\n",
                                        "textDocument/didChange a.py v5 x = 5\n",
                                        "textDocument/didSave a.py",
                                    }));
    EXPECT_EQ(DocMessages(1, true), (std::vector<std::string>{
                                        "textDocument/didOpen b.rb v1 y = 2\n",
                                        "textDocument/didChange b.rb v2 y = 3\n",
                                    }));

    // A feature's request goes after the text on screen.
    frame->ActivateDoc(py);
    view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("x = 6\n"));
    // Asking for the server has a side effect: it sends the pending text, which is why v6 appears
    // below without any sync call.
    EXPECT_EQ(lsp::ServerFor(frame, py, &lsp::ServerCaps::hover), py->lsp->server.get());
    // The same server lacks this capability, so the caller gets null and the user gets the notice.
    EXPECT_EQ(lsp::ServerFor(frame, py, &lsp::ServerCaps::definition), nullptr);
    EXPECT_EQ(NoticeTexts().back(), L"Fake can't do that.");
    ASSERT_TRUE(time_.Until([&] { return DocMessages(0).size() == 5; }));
    EXPECT_EQ(DocMessages(0, true).back(), "textDocument/didChange a.py v6 x = 6\n");

    // Another language without a row: didClose at the next sync, and the margin goes.
    frame->SetLanguage(py, Languages::Find("text"));
    ASSERT_TRUE(Settle([&] { return DocMessages(0).size() == 6; }));
    EXPECT_EQ(DocMessages(0).back(), "textDocument/didClose a.py");
    EXPECT_FALSE(py->lsp);
    EXPECT_EQ(MarginWidth(frame), 0);

    // Turning the client off closes the rest and shuts every server down.
    TheSettings.LspEnabled = false;
    ext::LspSettingsChanged();
    // The attachment is gone as soon as the call returns, without waiting for a sync pass.
    EXPECT_FALSE(rb->lsp);
    ASSERT_TRUE(time_.Until([&] { return DocMessages(1).size() == 3; }));
    EXPECT_EQ(DocMessages(1).back(), "textDocument/didClose b.rb");
    for (const auto& server : lsp::ServerList) EXPECT_TRUE(server->stopping);
    // One more sync pass runs with the client off, and it must not attach the document again.
    time_.Advance(lsp::kSyncDelayMs);
    EXPECT_FALSE(rb->lsp);
}

TEST_F(LspAttach, OneServerPerRowAndFolder) {
    Row row;
    row.folders = {L"one", L"two"};
    WriteTable({row});
    // The .git folders make "one" and "two" the workspaces. Without the first, one\sub\b.py would
    // count as its own folder one\sub and not share a's server.
    tree_.Folder(L"one\\.git");
    tree_.Folder(L"two\\.git");
    Frame* frame = NewFrame();
    // Each is attached when it is shown; the other tabs keep theirs.
    Document* a = Show(frame, L"one\\a.py", "a\n");
    ASSERT_TRUE(Settle([&] { return Serving(a); }));
    Document* b = Show(frame, L"one\\sub\\b.py", "b\n");
    ASSERT_TRUE(Settle([&] { return Serving(b); }));
    EXPECT_TRUE(Serving(a));
    Document* c = Show(frame, L"two\\c.py", "c\n");
    ASSERT_TRUE(Settle([&] { return Serving(c); }));
    EXPECT_EQ(a->lsp->server, b->lsp->server);
    EXPECT_NE(a->lsp->server, c->lsp->server);
    ASSERT_EQ(lsp::ServerList.size(), 2u);
    std::vector<std::string> roots;
    // Both processes come from one row and so write to the same log; the rootUri of each
    // initialize tells them apart.
    for (const json::Value& m : fakes_[0]->Received())
        if (m.Get("method").text == "initialize") roots.push_back(m.Get("params").Get("rootUri").text);
    std::sort(roots.begin(), roots.end());
    EXPECT_EQ(roots, (std::vector<std::string>{lsp::PathToUri(tree_ / L"one"), lsp::PathToUri(tree_ / L"two")}));

    // The last document of a server closed: it stops 30 s later unless a document comes back.
    std::shared_ptr<lsp::Server> second = c->lsp->server;
    // The shared pointer was taken before this because the closed document, and its attachment
    // with it, can't be asked any more.
    ASSERT_TRUE(frame->CloseDoc(c, false));
    // Zero stands for "in use"; any other value is the time at which the server lost its last
    // document.
    EXPECT_NE(second->idleSince, 0u);
    time_.Advance(29000);
    EXPECT_FALSE(second->stopping);
    Document* again = Show(frame, L"two\\c.py", "c\n");
    ASSERT_TRUE(Settle([&] { return Serving(again); }));
    EXPECT_EQ(again->lsp->server, second);
    EXPECT_EQ(second->idleSince, 0u);
    // With the 29 s before, this is well past 30 s since the first close, so a wait that wasn't
    // called off would show here.
    time_.Advance(31000);
    EXPECT_FALSE(second->stopping);
    ASSERT_TRUE(frame->CloseDoc(again, false));
    time_.Advance(29000);
    EXPECT_FALSE(second->stopping);
    time_.Advance(2000);  // the once-a-second tick sees the 30 s pass
    EXPECT_TRUE(second->stopping);
    // The stopping flag only says that the shutdown began; the process ends in its own time.
    ASSERT_TRUE(time_.Until([&] { return !second->ProcessRunning(); }));
    // One more tick lets the ended server leave the list, which then holds the server of folder
    // "one" alone.
    time_.Advance(1000);
    EXPECT_EQ(lsp::ServerList.size(), 1u);

    // A window that closes before its sync pass leaves the waiting list.
    Frame* other = NewFrame();
    ext::LspSync(other);
    // (the first window may join the list after it too, as the activation moves between the two)
    ASSERT_EQ(std::count(lsp::PendingSyncFrames.begin(), lsp::PendingSyncFrames.end(), other), 1);
    DestroyWindow(other->hwnd);
    testsupport::Pump();
    // The window is gone by now, so the pointer is compared as a value and never followed.
    EXPECT_EQ(std::count(lsp::PendingSyncFrames.begin(), lsp::PendingSyncFrames.end(), other), 0);
    // The pass that was due still runs, now without the destroyed window to work on.
    time_.Advance(lsp::kSyncDelayMs);
}

TEST_F(LspAttach, WhatNeverGetsAServer) {
    Row row;
    // Folder p is allowed, so a refusal below can't come from the folder being off.
    row.folders = {L"p"};
    WriteTable({row});
    // Grows line by line until it first exceeds 9 MiB, which is 9,437,184 bytes.
    std::string big;
    while (big.size() <= 9u * 1024 * 1024) big += "value = 'a line of python to fill nine mebibytes'\n";
    struct Case {
        const char* name;
        UiMode mode;
        bool enabled;
        bool untitled;
        // A pointer, so the cases share the text and the 9 MiB aren't copied into the table.
        const std::string* text;
    };
    const std::string small = "x = 1\n";
    const Case cases[] = {
        {"9 MiB", UiMode::Advanced, true, false, &big},
        {"untitled", UiMode::Advanced, true, true, &small},
        {"Simple mode", UiMode::Simple, true, false, &small},
        {"the client off", UiMode::Advanced, false, false, &small},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TheSettings.LspEnabled = c.enabled;
        Frame* frame = NewFrame(c.mode);
        Document* doc = nullptr;
        if (c.untitled) {
            // The untitled document gets Python as its language, so the missing file is what sets
            // it apart from a served one.
            doc = ShowMarked(frame, "python", *c.text);
        } else {
            doc = Show(frame, L"p\\doc.py", *c.text);
        }
        ASSERT_TRUE(doc);
        ext::LspSync(frame);
        time_.Advance(lsp::kSyncDelayMs);
        // When nothing is supposed to happen there is no event to wait for, so the condition is
        // one that holds at once.
        time_.Until([] { return true; });
        EXPECT_FALSE(doc->lsp);
        EXPECT_EQ(MarginWidth(frame), 0);
        EXPECT_TRUE(lsp::ServerList.empty());
        // Clears up as TearDown does, but between cases: the cases reuse p\doc.py and must not
        // find a document or server left by the one before.
        DestroyWindows();
        if (lsp::WorkerWindow()) ext::LspShutdown();
        ForgetDocuments();
    }
    // None of these refusals is announced; the user hasn't asked for anything yet.
    EXPECT_TRUE(Notices::Shown().empty());
}

TEST_F(LspAttach, HexViewKeepsButNeverMakesAnAttachment) {
    Row row;
    row.folders = {L"p"};
    WriteTable({row});
    Frame* frame = NewFrame(UiMode::Expert);  // the hex view's mode
    Document* a = Show(frame, L"p\\a.py", "a = 1\n");
    ASSERT_TRUE(Settle([&] { return Serving(a); }));
    HexView::Toggle(frame);
    // Makes sure that the hex view really came up, as the checks below would otherwise pass on a
    // plain text view.
    ASSERT_TRUE(HexView::WindowOf(frame, 0));
    ext::LspSync(frame);
    time_.Advance(lsp::kSyncDelayMs);
    // The sync pass has run while the pane showed hex, and the attachment survived it.
    EXPECT_TRUE(Serving(a));
    // Commands are refused all the same: being attached and being usable in this view are separate
    // questions.
    EXPECT_EQ(ToUtf8(lsp::WhyUnavailable(frame, a)),
              "Language servers don't work with an Untitled, binary or large document, or in the hex view.");

    // A document first shown as hex gets nothing until it is shown as text.
    Document* b = Show(frame, L"p\\b.py", "b = 1\n");
    // The switch comes before the clock has moved by the sync delay, so when the pass runs it
    // finds b in the hex view.
    HexView::Toggle(frame);
    ASSERT_TRUE(HexView::WindowOf(frame, 0));
    time_.Advance(lsp::kSyncDelayMs);
    time_.Until([] { return true; });
    EXPECT_FALSE(b->lsp);
    HexView::Toggle(frame);
    ext::LspSync(frame);
    ASSERT_TRUE(Settle([&] { return Serving(b); }));
}

TEST_F(LspAttach, MissingProgramIsToldOncePerName) {
    Row row;
    // The tree never gets a folder "missing", so the search for the program has to fail.
    row.program = tree_ / L"missing\\server.exe";
    row.folders = {L"p"};
    WriteTable({row});
    Frame* frame = NewFrame();
    Document* a = Show(frame, L"p\\a.py", "a\n");
    Document* b = Show(frame, L"p\\b.py", "b\n");
    // A document is attached when it is shown. The second pane brings a back on screen, so that
    // one window waits for both.
    frame->SetSplit(true);
    frame->ShowDoc(a, true, 1, false);
    ext::LspSync(frame);
    // Said when the wait fails: how far each document got, and whether another sync pass is still due.
    const auto states = [&] {
        const auto of = [](const Document* doc) {
            return doc->lsp ? std::to_string(static_cast<int>(doc->lsp->status)) : std::string("detached");
        };
        return "a " + of(a) + ", b " + of(b) + ", sync pass " + (time_.IsArmed(lsp::kTimerAttach) ? "due" : "not due");
    };
    // ... and then, whether a finished search's result was only waiting for the worker window's wake-up.
    const auto byHand = [&] {
        // Runs the waiting results directly, so a state that changes afterwards points at a
        // wake-up that never came.
        lsp::RunResults();
        return states();
    };
    // The messages after the macro are built only on failure, from left to right, so the first one
    // shows the state before byHand changes it.
    ASSERT_TRUE(Settle([&] {
        return a->lsp && a->lsp->status == lsp::State::NotInstalled && b->lsp && b->lsp->status == lsp::State::NotInstalled;
    })) << states() << "; after running the waiting results by hand: " << byHand();
    const std::wstring told =
        L"Fake isn't installed, or Orvane can't find it, so Python has no language server. Preferences > Language "
        L"Servers can say where it is.";
    // Two documents failed for the same row, yet the user is told once.
    EXPECT_EQ(NoticeTexts(), std::vector<std::wstring>{told});
    EXPECT_EQ(MarginWidth(frame, 0), 0);
    EXPECT_EQ(MarginWidth(frame, 1), 0);

    // Restart looks again, and may tell again; a second look without it does not.
    lsp::Restart(b);
    ASSERT_TRUE(time_.Until([&] { return b->lsp && b->lsp->status == lsp::State::NotInstalled; }));
    EXPECT_EQ(NoticeTexts(), (std::vector<std::wstring>{told, told}));
    // Throwing away the attachment makes the next pass start from nothing for a, as if it had just
    // been shown.
    a->lsp.reset();
    ext::LspSync(frame);
    ASSERT_TRUE(Settle([&] { return a->lsp && a->lsp->status == lsp::State::NotInstalled; }));
    EXPECT_EQ(Notices::Shown().size(), 2u);
}
