// Carrying out a start's command line with real windows: which window each path goes to, where the
// caret lands, what is reported for paths that cannot be opened, starts without paths, and the
// recent-files list.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "shell/App.h"

#include <scintilla/Scintilla.h>

#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "dialogs/Dialogs.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "panels/FileBrowser.h"
#include "panels/PanelHost.h"
#include "panels/ProjectPanel.h"
#include "shell/CommandLine.h"
#include "shell/Frame.h"
#include "shell/SaveDialogs.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using testsupport::Pump;

struct Reported {
    std::wstring instruction, content;
};
std::vector<Reported> reports;
void Record(dialogs::MessageKind, HWND, const std::wstring& instruction, const std::wstring& content) {
    reports.push_back({instruction, content});
}
std::vector<std::wstring> questions;
int RecordQuestion(HWND, const std::wstring& instruction, const std::wstring&, const std::vector<std::wstring>&) {
    questions.push_back(instruction);
    return -1;
}
const dialogs::Hooks recording{RecordQuestion, Record, nullptr};

class AppOpenTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        TheApp.noSession = false;
        TheApp.sessionLoaded = false;
        reports.clear();
        questions.clear();
        dialogs::SetHooksForTests(&recording);
        std::string text;
        for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + " with some text\r\n";
        for (const wchar_t* name : {L"a.txt", L"b.txt", L"c.cpp", L"d.cpp"}) WriteWholeFile(temp_ / name, text);
    }
    void TearDown() override {
        dialogs::SetHooksForTests(nullptr);
        savedlg::ResetHooks();
        DestroyWindows();
        ForgetDocuments();
    }

    // The command line as a start in the temp folder would give it.
    void Open(const std::vector<std::wstring>& args) {
        TheApp.Open(ParseCommandLine(args, temp_.Path()), nullptr);
        Pump();
    }

    static std::vector<std::wstring> Names(Frame* frame) {
        std::vector<std::wstring> out;
        for (Frame::Pane& pane : frame->panes)
            for (Frame::Tab& tab : pane.tabs) out.push_back(tab.doc->DisplayName());
        return out;
    }
    static std::vector<UiMode> Modes() {
        std::vector<UiMode> out;
        for (Frame* frame : TheApp.frames) out.push_back(frame->mode);
        return out;
    }
    static std::pair<sptr_t, sptr_t> Caret(Frame* frame) {
        EditorView& view = frame->panes[frame->activePane].view;
        const sptr_t pos = view.Call(SCI_GETCURRENTPOS);
        return {view.Call(SCI_LINEFROMPOSITION, pos) + 1, view.Call(SCI_GETCOLUMN, pos) + 1};
    }

    testsupport::TempDir temp_;
};

TEST_F(AppOpenTest, FilesWithLineAndColumn) {
    // The first start opens the file; each later one finds it open, activates it and moves the caret.
    struct Case {
        std::vector<std::wstring> args;
        sptr_t line, column;
    };
    const Case cases[] = {
        {{L"-n", L"0", L"a.txt"}, 1, 1},  // no position: the caret stays at the start
        {{L"a.txt:12:5"}, 12, 5},
        {{L"a.txt:7"}, 7, 1},
        {{L"-n", L"3", L"-c", L"9", L"a.txt"}, 3, 9},
        {{L"-n5", L"a.txt:7"}, 7, 5},
        {{L"a.txt:500:2"}, 31, 1},  // past the end: the last line (which is empty)
    };
    for (const Case& c : cases) {
        Open(c.args);
        ASSERT_EQ(TheApp.frames.size(), 1u) << std::string(ToUtf8(c.args.back()));
        Frame* frame = TheApp.frames[0];
        EXPECT_EQ(frame->ActiveDoc()->DisplayName(), L"a.txt");
        EXPECT_EQ(Caret(frame), std::make_pair(c.line, c.column)) << std::string(ToUtf8(c.args.back()));
    }
    EXPECT_EQ(OpenDocuments().size(), 1u);
    EXPECT_TRUE(reports.empty());

    // An open document in another spelling is activated, not opened again; the caret still moves.
    Open({L"b.txt"});
    ASSERT_EQ(TheApp.frames.size(), 2u);  // a Simple window of its own
    std::wstring upper = FullPath(temp_ / L"a.txt");
    CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    Open({upper + L":4:2"});
    EXPECT_EQ(OpenDocuments().size(), 2u);
    EXPECT_EQ(TheApp.frames.size(), 2u);
    EXPECT_EQ(Caret(TheApp.frames[0]), std::make_pair(sptr_t{4}, sptr_t{2}));
}

TEST_F(AppOpenTest, PathsThatCannotBeOpened) {
    // A missing file in an existing folder: an empty document with that path, no error, and no report
    // that it was deleted: it never existed. Arguments the command line does not read as a path with a
    // line and column are file names too.
    TheSettings.DetectChanges = true;
    for (const wchar_t* name : {L"new.txt", L"plain.txt:-1", L"plain.txt::5", L"-"}) {
        SCOPED_TRACE(ToUtf8(name));
        Open({name});
        ASSERT_EQ(TheApp.frames.size(), 1u);
        Frame* frame = TheApp.frames[0];
        Document* fresh = frame->ActiveDoc();
        ASSERT_NE(fresh, nullptr);
        EXPECT_TRUE(EqualsNoCase(fresh->path, FullPath(temp_ / name))) << ToUtf8(fresh->path);
        EXPECT_FALSE(FileExists(temp_ / name));
        frame->CheckDisk(nullptr);
        PostMessageW(frame->hwnd, kMsgCheckDisk, 0, 0);
        Pump();
        EXPECT_TRUE(questions.empty()) << ToUtf8(questions.empty() ? L"" : questions[0]);
        EXPECT_TRUE(reports.empty());
        DestroyWindows();
        ForgetDocuments();
    }
    TheSettings.DetectChanges = false;

    // A missing folder: one report per path, the other paths still open.
    Open({L"nowhere\\x.txt", L"b.txt", L"nowhere2\\y.txt"});
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].instruction, L"Could not open x.txt");
    EXPECT_EQ(reports[0].content, L"The folder " + FullPath(temp_ / L"nowhere") + L" does not exist.");
    EXPECT_EQ(reports[1].instruction, L"Could not open y.txt");
    ASSERT_EQ(TheApp.frames.size(), 1u);
    EXPECT_EQ(TheApp.frames[0]->ActiveDoc()->DisplayName(), L"b.txt");
}

TEST_F(AppOpenTest, ChoosingTheWindow) {
    struct Case {
        const char* name;
        bool singleInstance, simpleOwnWindow;
        std::vector<std::wstring> args;
        std::vector<std::vector<std::wstring>> windows;  // the tabs of each window, in order
        std::vector<UiMode> modes;
    };
    const Case cases[] = {
        {"simple files get windows of their own", true, true, {L"a.txt", L"b.txt"},
         {{L"a.txt"}, {L"b.txt"}}, {UiMode::Simple, UiMode::Simple}},
        {"without SimpleOwnWindow they share the latest", true, false, {L"a.txt", L"b.txt"},
         {{L"a.txt", L"b.txt"}}, {UiMode::Simple}},
        {"code files share an Advanced window", true, true, {L"c.cpp", L"d.cpp"},
         {{L"c.cpp", L"d.cpp"}}, {UiMode::Advanced}},
        {"without SingleInstance every path has a window", false, true, {L"c.cpp", L"d.cpp"},
         {{L"c.cpp"}, {L"d.cpp"}}, {UiMode::Advanced, UiMode::Advanced}},
        {"a new window is asked for", true, true, {L"-nw", L"c.cpp", L"d.cpp"},
         {{L"c.cpp"}, {L"d.cpp"}}, {UiMode::Advanced, UiMode::Advanced}},
        {"a mode for the whole start", true, true, {L"-m", L"expert", L"a.txt", L"c.cpp"},
         {{L"a.txt", L"c.cpp"}}, {UiMode::Expert}},
    };
    for (const Case& c : cases) {
        TheSettings.SingleInstance = c.singleInstance;
        TheSettings.SimpleOwnWindow = c.simpleOwnWindow;
        Open(c.args);
        std::vector<std::vector<std::wstring>> windows;
        for (Frame* frame : TheApp.frames) windows.push_back(Names(frame));
        EXPECT_EQ(windows, c.windows) << c.name;
        EXPECT_EQ(Modes(), c.modes) << c.name;
        DestroyWindows();
        EXPECT_TRUE(OpenDocuments().empty()) << c.name;
    }
}

TEST_F(AppOpenTest, ASimpleWindowWithAnUntouchedTabIsReused) {
    Open({});
    ASSERT_EQ(TheApp.frames.size(), 1u);
    EXPECT_EQ(Names(TheApp.frames[0]), std::vector<std::wstring>{L"Untitled 1"});
    Open({L"a.txt"});
    ASSERT_EQ(TheApp.frames.size(), 1u);
    EXPECT_EQ(Names(TheApp.frames[0]), std::vector<std::wstring>{L"a.txt"});
    // A window that holds a file is not pristine: the next file gets its own.
    Open({L"b.txt"});
    EXPECT_EQ(TheApp.frames.size(), 2u);
}

// A window disabled under a modal dialog of its own takes no files: the dialog may hold its views and
// documents. Files go to another window; one it already shows is not activated there.
TEST_F(AppOpenTest, AWindowUnderADialogTakesNoFiles) {
    struct Case {
        const char* name;
        std::vector<std::wstring> first;   // opened before the window is disabled
        std::vector<std::wstring> handed;  // handed over while it is
        std::vector<std::vector<std::wstring>> windows;
    };
    const Case cases[] = {
        {"a code file", {L"c.cpp"}, {L"d.cpp"}, {{L"c.cpp"}, {L"d.cpp"}}},
        {"a plain file next to an untouched untitled tab", {}, {L"a.txt"}, {{L"Untitled 1"}, {L"a.txt"}}},
        {"a file the window shows", {L"c.cpp", L"d.cpp"}, {L"c.cpp"}, {{L"c.cpp", L"d.cpp"}, {L"c.cpp"}}},
    };
    for (const Case& c : cases) {
        Open(c.first);
        ASSERT_EQ(TheApp.frames.size(), 1u) << c.name;
        Frame* busy = TheApp.frames[0];
        Document* active = busy->ActiveDoc();
        EnableWindow(busy->hwnd, FALSE);
        Open(c.handed);
        EnableWindow(busy->hwnd, TRUE);
        std::vector<std::vector<std::wstring>> windows;
        for (Frame* frame : TheApp.frames) windows.push_back(Names(frame));
        EXPECT_EQ(windows, c.windows) << c.name;
        EXPECT_EQ(busy->ActiveDoc(), active) << c.name;
        DestroyWindows();
        ForgetDocuments();
    }
}

TEST_F(AppOpenTest, StartsWithoutPaths) {
    TheSettings.StartupMode = 1;
    Open({});
    ASSERT_EQ(TheApp.frames.size(), 1u);
    EXPECT_EQ(TheApp.frames[0]->mode, UiMode::Advanced);
    EXPECT_EQ(TheApp.frames[0]->TabCount(), 1);
    // With a window open, a start without paths only brings it to the front...
    Open({});
    EXPECT_EQ(TheApp.frames.size(), 1u);
    // ...unless a new window is asked for, here in the mode given.
    Open({L"-nw", L"-simple"});
    ASSERT_EQ(TheApp.frames.size(), 2u);
    EXPECT_EQ(TheApp.frames[1]->mode, UiMode::Simple);
    // The last mode is used when no start mode is set; -nosession is remembered for the run.
    for (Frame* frame : std::vector<Frame*>(TheApp.frames)) DestroyWindow(frame->hwnd);
    Pump();
    TheSettings.StartupMode = -1;
    TheSettings.LastMode = 2;
    Open({L"-nosession"});
    ASSERT_EQ(TheApp.frames.size(), 1u);
    EXPECT_EQ(TheApp.frames[0]->mode, UiMode::Expert);
    EXPECT_TRUE(TheApp.noSession);
}

// A folder opens a window above Simple mode. That window never shows an editor without a document:
// it has its untitled one, so what is typed there is asked about at closing like any other text.
TEST_F(AppOpenTest, FoldersOpenInAWindowAboveSimple) {
    Open({L"."});
    ASSERT_EQ(TheApp.frames.size(), 1u);
    Frame* frame = TheApp.frames[0];
    EXPECT_EQ(frame->mode, UiMode::Advanced);
    ASSERT_EQ(frame->TabCount(), 1);
    Document* untitled = frame->ActiveDoc();
    ASSERT_NE(untitled, nullptr);
    EXPECT_TRUE(untitled->IsPristine());
    EditorView& view = frame->panes[0].view;
    EXPECT_EQ(view.doc, untitled);
    view.Call(SCI_ADDTEXT, 5, reinterpret_cast<sptr_t>("typed"));
    Pump();
    EXPECT_TRUE(untitled->modified);
    static int asked;
    asked = 0;
    savedlg::CurrentHooks().askSave = [](Frame*, Document*) {
        ++asked;
        return IDCANCEL;
    };
    TheSettings.RestoreSession = false;
    EXPECT_FALSE(frame->QueryClose(false));
    EXPECT_EQ(asked, 1);
    savedlg::ResetHooks();
    DestroyWindows();

    Open({L"-m", L"expert", temp_.Path()});
    ASSERT_EQ(TheApp.frames.size(), 1u);
    EXPECT_EQ(TheApp.frames[0]->mode, UiMode::Expert);
    EXPECT_EQ(TheApp.frames[0]->TabCount(), 1);
    EXPECT_TRUE(reports.empty());
}

// A folder goes to the Folder Workspace of a window above Simple mode (Expert when the start asks for
// it), a project file (its extension in any case) to the project panel of an Expert window, and a
// folder named like a project file is a folder. A window made for them alone gets its untitled
// document; an open one takes them as it is, raised to the mode they need. Neither is a recent file.
TEST_F(AppOpenTest, FoldersAndProjectFilesGoToTheirPanels) {
    TheSettings.RestoreSession = false;
    EnsureFolder(temp_ / L"work");
    EnsureFolder(temp_ / L"odd.ovproj");
    ASSERT_TRUE(WriteWholeFile(temp_ / L"Work.OVPROJ", "[Items]\r\nItem0=file|a.txt\r\n"));
    const std::wstring work = FullPath(temp_ / L"work"), odd = FullPath(temp_ / L"odd.ovproj"),
                       project = FullPath(temp_ / L"Work.OVPROJ");
    struct Case {
        const char* name;
        std::vector<std::wstring> before;  // opened by an earlier start
        std::vector<std::wstring> args;
        std::vector<std::vector<std::wstring>> windows;  // the tabs of each window, in order
        std::vector<UiMode> modes;
        std::wstring root, project;  // the last window's workspace folder and project
    };
    const Case cases[] = {
        {"a folder", {}, {L"work"}, {{L"Untitled 1"}}, {UiMode::Advanced}, work, L""},
        {"a folder, Simple mode asked for", {}, {L"-m", L"simple", L"work"}, {{L"Untitled 1"}}, {UiMode::Advanced},
         work, L""},
        {"a folder, Expert mode asked for", {}, {L"-m", L"expert", L"work"}, {{L"Untitled 1"}}, {UiMode::Expert}, work,
         L""},
        {"a folder named like a project file", {}, {L"odd.ovproj"}, {{L"Untitled 1"}}, {UiMode::Advanced}, odd, L""},
        {"a folder beside a Simple window", {L"a.txt"}, {L"work"}, {{L"a.txt"}, {L"Untitled 1"}},
         {UiMode::Simple, UiMode::Advanced}, work, L""},
        {"a folder into an Advanced window", {L"c.cpp"}, {L"work"}, {{L"c.cpp"}}, {UiMode::Advanced}, work, L""},
        {"a project file", {}, {L"Work.OVPROJ"}, {{L"Untitled 1"}}, {UiMode::Expert}, L"", project},
        {"a project file into an Advanced window", {L"c.cpp"}, {L"Work.OVPROJ"}, {{L"c.cpp"}}, {UiMode::Expert}, L"",
         project},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFile.SetList(L"Workspace", L"Root", {});
        TheSettings.RecentFiles.clear();
        TheSettings.RecentProjects.clear();
        if (!c.before.empty()) Open(c.before);
        const std::vector<std::wstring> recent = TheSettings.RecentFiles;
        Open(c.args);
        std::vector<std::vector<std::wstring>> windows;
        for (Frame* frame : TheApp.frames) windows.push_back(Names(frame));
        EXPECT_EQ(windows, c.windows);
        EXPECT_EQ(Modes(), c.modes);
        ASSERT_FALSE(TheApp.frames.empty());
        Frame* last = TheApp.frames.back();
        auto* workspace = static_cast<FileBrowserPanel*>(last->panelHost->Get(kPanelFileBrowser, false));
        EXPECT_EQ(workspace ? workspace->Roots() : std::vector<std::wstring>{},
                  c.root.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.root});
        EXPECT_EQ(ProjectPath(last), c.project);
        EXPECT_EQ(TheSettings.RecentProjects,
                  c.project.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.project});
        EXPECT_EQ(TheSettings.RecentFiles, recent);
        EXPECT_TRUE(reports.empty());
        DestroyWindows();
        ForgetDocuments();
    }
}

TEST_F(AppOpenTest, RecentFiles) {
    TheSettings.RecentMax = 3;
    auto& list = TheSettings.RecentFiles;
    AddRecentFile(L"C:\\w\\a.txt");
    AddRecentFile(L"C:\\w\\b.txt");
    AddRecentFile(L"c:\\W\\A.TXT");  // the same file as documents compare paths: moved to the front once
    EXPECT_EQ(list, (std::vector<std::wstring>{L"c:\\W\\A.TXT", L"C:\\w\\b.txt"}));
    AddRecentFile(L"C:\\w\\c.txt");
    AddRecentFile(L"C:\\w\\d.txt");
    EXPECT_EQ(list, (std::vector<std::wstring>{L"C:\\w\\d.txt", L"C:\\w\\c.txt", L"c:\\W\\A.TXT"}));
    AddRecentFile(L"");
    EXPECT_EQ(list.size(), 3u);
    // Max 0 records nothing.
    TheSettings.RecentMax = 0;
    AddRecentFile(L"C:\\w\\e.txt");
    EXPECT_EQ(list.front(), L"C:\\w\\d.txt");

    // Opening a file from the command line records it.
    TheSettings.RecentMax = 16;
    list.clear();
    Open({L"a.txt"});
    EXPECT_EQ(list, std::vector<std::wstring>{FullPath(temp_ / L"a.txt")});
}

TEST_F(AppOpenTest, EditsOfDocumentsOffScreen) {
    Open({L"a.txt", L"c.cpp"});
    ASSERT_EQ(TheApp.frames.size(), 2u);
    Document* shown = TheApp.frames[1]->ActiveDoc();
    auto hidden = Document::NewUntitled(0);
    hidden->path = temp_ / L"hidden.txt";
    Document* off = TheApp.AddDoc(std::move(hidden));

    // A document on screen is counted by its view's own notifications.
    const int64_t count = shown->changeCount;
    TheApp.NoteEdit(shown);
    EXPECT_EQ(shown->changeCount, count);
    // One that no view shows is counted and marked modified, unless it is virtual.
    TheApp.NoteEdit(off);
    EXPECT_EQ(off->changeCount, 1);
    EXPECT_TRUE(off->modified);
    off->modified = false;
    off->isVirtual = true;
    TheApp.NoteEdit(off);
    EXPECT_EQ(off->changeCount, 2);
    EXPECT_FALSE(off->modified);
    TheApp.ReleaseDoc(off);
}

TEST_F(AppOpenTest, ApplyingSettingsRestylesEveryView) {
    Open({L"c.cpp"});
    ASSERT_EQ(TheApp.frames.size(), 1u);
    Frame* frame = TheApp.frames[0];
    for (Frame::Pane& pane : frame->panes) pane.view.styledThemeGen = -1;
    TheSettings.Layouts[UiMode::Advanced].LineNumbers = false;
    TheApp.ApplySettings();
    EditorView& active = frame->panes[frame->activePane].view;
    EXPECT_EQ(active.styledThemeGen, ThemeGeneration());
    ASSERT_NE(active.styledLanguage, nullptr);
    EXPECT_EQ(active.styledLanguage->id, "cpp");
    EXPECT_GT(active.styledDpi, 0);
    // The other pane shows nothing: Normal Text.
    EditorView& other = frame->panes[1 - frame->activePane].view;
    EXPECT_EQ(other.styledLanguage, Languages::all.front().get());
    EXPECT_EQ(active.Call(SCI_GETMARGINWIDTHN, 0), 0);  // the mode's layout applied again
}

}  // namespace
