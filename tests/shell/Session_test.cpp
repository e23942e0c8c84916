// The session file and the backups of unsaved documents: the records and names, a save and restore of
// real windows, damaged session files and ones that cannot be read, the backup timer and a backup that
// cannot be written, what a save deletes (never through a link), sessions of other processes on the
// same data folder, and real starts of Orvane.exe killed without a clean exit.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "panels/ProjectPanel.h"
#include "shell/Session.h"

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/IniFile.h"
#include "base/KeptFile.h"
#include "base/Process.h"
#include "base/SafeWrite.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "dialogs/Dialogs.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Frame.h"
#include "shell/SaveDialogs.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using testsupport::Pump;
using Names = std::vector<std::wstring>;

std::string Read(const std::wstring& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

std::wstring TabRecord(const IniFile& ini, int window, const wchar_t* key) {
    return ini.GetString(L"Window" + std::to_wstring(window), key, L"<none>");
}

std::wstring Field(const std::wstring& record, size_t index) {
    const auto fields = Split(record, L'|');
    return index < fields.size() ? fields[index] : L"<none>";
}

TEST(SessionNames, BackupNamesAndTabRecords) {
    Document doc;
    doc.id = 3;
    // id x 0x9E3779B1 kept to 32 bits, XOR the tick's low 32 bits.
    const uint32_t mixed = 3u * 0x9E3779B1u;
    EXPECT_EQ(BackupName(doc, 0), Sprintf(L"untitled-%08x.txt", mixed));
    EXPECT_EQ(BackupName(doc, 0x1'0000'00ffull), Sprintf(L"untitled-%08x.txt", mixed ^ 0xffu));

    struct Case {
        std::wstring path, stem;
    };
    const std::wstring long70(70, L'x');
    std::wstring surrogate(63, L'y');
    surrogate += L"\U0001F600z";  // the pair takes units 64 and 65
    const Case cases[] = {
        {L"C:\\dir\\notes.md", L"notes.md"},
        {L"C:/dir/other.txt", L"other.txt"},
        {L"C:\\dir\\" + long70, std::wstring(64, L'x')},
        {L"C:\\dir\\" + surrogate, std::wstring(63, L'y')},
    };
    for (const Case& c : cases) {
        doc.path = c.path;
        EXPECT_EQ(BackupName(doc, 0), Sprintf(L"%s-%08x.txt", c.stem.c_str(), mixed)) << c.path;
    }

    // A record: read-only only when no task holds the document; remote text only for bound documents.
    doc.path = L"C:\\a.txt";
    doc.snapshotFile = L"a.txt-0000abcd.txt";
    doc.untitledNumber = 0;
    doc.eolMode = 2;
    doc.language = Languages::Find("cpp");
    doc.readOnly = true;
    doc.modified = true;
    ViewState state;
    state.selections = {{10, 12}, {20, 21}};
    state.firstLine = 4;
    const std::wstring utf8 = EncodingId(Encoding{});
    EXPECT_EQ(FormatTabRecord(doc, state, true),
              L"C:\\a.txt|a.txt-0000abcd.txt|0|" + utf8 + L"|2|" + (doc.language ? L"cpp" : L"text") +
                  L"|10|12|4|1|1|0");
    doc.locked = true;
    doc.monitoring = true;
    EXPECT_EQ(FormatTabRecord(doc, ViewState{}, false),
              L"C:\\a.txt||0|" + utf8 + L"|2|" + (doc.language ? L"cpp" : L"text") + L"|0|0|0|0|1|1");
    doc.language = nullptr;
    EXPECT_EQ(Field(FormatTabRecord(doc, state, false), 5), L"text");
}

class SessionTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        TheApp.noSession = false;
        TheApp.sessionLoaded = false;
        TheApp.sessionSaved = true;
        EnsureFolder(data_.Path());
        SetSessionFolderForTests(data_.Path());
        ForgetKeptFilesForTests();
        SetKeptReadSleepForTests(testsupport::HeldFile::Pause);
        std::string text;
        for (int i = 1; i <= 40; ++i) text += "line " + std::to_string(i) + " of the file\r\n";
        for (const wchar_t* name : {L"a.txt", L"b.txt", L"c.cpp", L"d.txt", L"e.txt"})
            ASSERT_TRUE(WriteWholeFile(files_ / name, text));
    }
    void TearDown() override {
        CloseEverything();
        testsupport::HeldFile::LetGo();
        SetKeptReadSleepForTests(nullptr);
        ForgetKeptFilesForTests();
        // Lets go of the backups this process holds, so that the folder can be removed.
        SetSessionFolderForTests(data_.Path());
    }

    // What the end of a run leaves: no window, no document.
    static void CloseEverything() {
        DestroyWindows();
        ForgetDocuments();
        TheApp.sessionLoaded = false;
    }

    Document* Open(const std::wstring& name) { return OpenAsDocument(files_ / name); }

    // Types at the end of the text of the pane's current document through its editor.
    static void Type(Frame* frame, int pane, const std::string& text) {
        EditorView& view = frame->panes[pane].view;
        view.Call(SCI_DOCUMENTEND);
        view.Call(SCI_ADDTEXT, text.size(), reinterpret_cast<sptr_t>(text.data()));
        Pump();
        ASSERT_TRUE(view.doc && view.doc->modified);
    }

    static Names TabNames(Frame* frame, int pane) {
        Names out;
        for (Frame::Tab& tab : frame->panes[pane].tabs) out.push_back(tab.doc->DisplayName());
        return out;
    }

    std::wstring SessionFile() const { return data_ / L"session.ini"; }
    // The program's own session file beside it, which takes the windows while session.ini cannot be
    // written over.
    std::wstring OwnSessionFile() const { return data_ / L"session-backups.ini"; }
    // The texts of the first tab of every window, sorted.
    static std::vector<std::string> FirstTabTexts() {
        std::vector<std::string> texts;
        for (Frame* f : TheApp.frames) texts.push_back(f->panes[0].tabs.at(0).doc->Utf8Text());
        std::sort(texts.begin(), texts.end());
        return texts;
    }
    // The session file held open by another program (one that does not let it be replaced), so that
    // writing it fails until the handle is closed.
    HANDLE HoldSessionFile() const {
        HANDLE held = CreateFileW(SessionFile().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(held, INVALID_HANDLE_VALUE);
        return held;
    }
    std::wstring Backup(const std::wstring& name) const { return JoinPath(BackupFolder(), name); }

    testsupport::TempDir data_;
    testsupport::TempDir files_;
};

TEST_F(SessionTest, WindowsComeBackAsTheyWereWritten) {
    // Window 0, Advanced: [a.txt, Untitled 1 untouched, b.txt (changed, active), c.cpp], and in the second
    // pane (split, side by side at 300) a changed untitled document in LF with windows-1252, active pane.
    Frame* first = TheApp.NewFrame(UiMode::Advanced);
    ASSERT_NE(first, nullptr);
    Document* a = Open(L"a.txt");
    Document* b = Open(L"b.txt");
    Document* c = Open(L"c.cpp");
    first->ShowDoc(a, true, 0, false);
    first->ShowDoc(TheApp.NewUntitled(), true, 0, false);
    first->ShowDoc(b, true, 0, false);
    first->ShowDoc(c, true, 0, false);
    first->ActivateTab(0, 2, false);
    Type(first, 0, "changed b\r\n");
    first->panes[0].view.SetSel(5, 9);
    first->SetSplit(true);
    first->splitHorizontal = true;
    first->splitRatio = 300;
    Document* fresh = TheApp.NewUntitled();
    fresh->encoding = *ParseEncoding(L"windows-1252");
    first->ShowDoc(fresh, true, 1, false);
    fresh->eolMode = 2;
    first->panes[1].view.Call(SCI_SETEOLMODE, 2);
    Type(first, 1, "fresh one\ntwo");
    ASSERT_EQ(first->activePane, 1);

    // Window 1, Expert: a read-only followed file. Window 2, Simple: never part of the session.
    Frame* second = TheApp.NewFrame(UiMode::Expert);
    ASSERT_NE(second, nullptr);
    Document* d = Open(L"d.txt");
    d->readOnly = true;
    d->monitoring = true;
    second->ShowDoc(d, true, 0, false);
    const std::wstring project = files_ / L"work.ovproj";
    ASSERT_TRUE(WriteWholeFile(project, "[Items]\r\nItem0=file|a.txt\r\n"));
    ASSERT_TRUE(OpenProject(second, project));
    Frame* simple = TheApp.NewFrame(UiMode::Simple);
    ASSERT_NE(simple, nullptr);
    simple->ShowDoc(Open(L"e.txt"), true, 0, false);
    Pump();

    TheApp.sessionLoaded = true;
    TheApp.SaveSession();
    ASSERT_TRUE(TheApp.sessionSaved);
    IniFile ini;
    ASSERT_TRUE(ini.Load(SessionFile()));
    EXPECT_EQ(ini.GetInt(L"Session", L"Windows", 0), 2);
    EXPECT_EQ(ini.SectionNames(), (Names{L"Window0", L"Window1", L"Session"}));
    EXPECT_EQ(TabRecord(ini, 0, L"Mode"), L"Advanced");
    EXPECT_EQ(TabRecord(ini, 1, L"Mode"), L"Expert");
    EXPECT_EQ(TabRecord(ini, 1, L"Project"), project);
    EXPECT_FALSE(ini.Has(L"Window0", L"Project"));
    EXPECT_EQ(TabRecord(ini, 0, L"Split"), L"1");
    EXPECT_EQ(TabRecord(ini, 0, L"SplitHorizontal"), L"1");
    EXPECT_EQ(TabRecord(ini, 0, L"SplitRatio"), L"300");
    EXPECT_EQ(TabRecord(ini, 0, L"ActivePane"), L"1");
    EXPECT_EQ(TabRecord(ini, 0, L"Owner"), SessionOwnerTag());
    // The untouched untitled tab is not written, so b.txt is the second written tab.
    EXPECT_EQ(TabRecord(ini, 0, L"Pane0.Active"), L"1");
    EXPECT_TRUE(EqualsNoCase(Field(TabRecord(ini, 0, L"Pane0.Tab0"), 0), a->path));
    EXPECT_EQ(Field(TabRecord(ini, 0, L"Pane0.Tab0"), 1), L"");
    const std::wstring bRecord = TabRecord(ini, 0, L"Pane0.Tab1");
    EXPECT_TRUE(EqualsNoCase(Field(bRecord, 0), b->path));
    EXPECT_EQ(Field(bRecord, 1), b->snapshotFile);
    EXPECT_EQ(Field(bRecord, 6), L"5");
    EXPECT_EQ(Field(bRecord, 7), L"9");
    EXPECT_EQ(Field(bRecord, 10), L"1");
    EXPECT_EQ(TabRecord(ini, 0, L"Pane0.Tab1.Disk"),
              Sprintf(L"%llu,%llu",
                      (static_cast<unsigned long long>(b->diskTime.dwHighDateTime) << 32) | b->diskTime.dwLowDateTime,
                      static_cast<unsigned long long>(b->diskSize)));
    EXPECT_EQ(TabRecord(ini, 0, L"Pane0.Tab3"), L"<none>");
    EXPECT_EQ(Field(TabRecord(ini, 0, L"Pane1.Tab0"), 1), fresh->snapshotFile);
    EXPECT_EQ(TabRecord(ini, 1, L"Pane0.Tab0"), FormatTabRecord(*d, second->panes[0].tabs[0].state, false));
    // The backups hold the texts in UTF-8 with the documents' own line ends.
    EXPECT_EQ(Read(Backup(fresh->snapshotFile)), "fresh one\ntwo");
    EXPECT_EQ(Read(Backup(b->snapshotFile)), Read(b->path) + "changed b\r\n");
    const std::wstring freshBackup = fresh->snapshotFile;

    // The next run.
    CloseEverything();
    ASSERT_TRUE(TheApp.LoadSession());
    ASSERT_EQ(TheApp.frames.size(), 2u);
    Frame* one = TheApp.frames[0];
    Frame* two = TheApp.frames[1];
    EXPECT_EQ(one->mode, UiMode::Advanced);
    EXPECT_EQ(two->mode, UiMode::Expert);
    EXPECT_EQ(ProjectPath(two), project) << "the window reopens its project";
    EXPECT_EQ(ProjectPath(one), L"");
    EXPECT_TRUE(one->split);
    EXPECT_TRUE(one->splitHorizontal);
    EXPECT_EQ(one->splitRatio, 300);
    EXPECT_EQ(TabNames(one, 0), (Names{L"a.txt", L"b.txt", L"c.cpp"}));
    EXPECT_EQ(TabNames(one, 1), (Names{L"Untitled 2"}));
    EXPECT_EQ(one->activePane, 1);
    EXPECT_EQ(one->panes[0].activeTab, 1);

    Document* b2 = one->panes[0].tabs[1].doc;
    EXPECT_TRUE(b2->modified);
    EXPECT_EQ(b2->Utf8Text(), Read(files_ / L"b.txt") + "changed b\r\n");
    EXPECT_FALSE(b2->ChangedOnDisk());
    EXPECT_EQ(one->panes[0].view.Call(SCI_GETANCHOR), 5);
    EXPECT_EQ(one->panes[0].view.Call(SCI_GETCURRENTPOS), 9);
    EXPECT_FALSE(one->panes[0].tabs[0].doc->modified);

    Document* fresh2 = one->panes[1].tabs[0].doc;
    EXPECT_TRUE(fresh2->path.empty());
    EXPECT_EQ(fresh2->untitledNumber, 2);
    EXPECT_EQ(fresh2->Utf8Text(), "fresh one\ntwo");
    EXPECT_EQ(fresh2->eolMode, 2);
    EXPECT_EQ(fresh2->encoding, *ParseEncoding(L"windows-1252"));
    EXPECT_TRUE(fresh2->modified);
    EXPECT_EQ(fresh2->snapshotFile, freshBackup);

    ASSERT_EQ(TabNames(two, 0), (Names{L"d.txt"}));
    EXPECT_TRUE(two->panes[0].tabs[0].doc->readOnly);
    EXPECT_TRUE(two->panes[0].tabs[0].doc->monitoring);
    // The windows' places went to the stored placements of their modes.
    EXPECT_FALSE(IsRectEmpty(&TheSettings.Placements[UiMode::Advanced].Rect));

    // Saving again keeps the restored backups; a saved document's backup goes at the next save.
    std::wstring error;
    ASSERT_TRUE(b2->Save(b2->path, error)) << ToUtf8(error);
    const std::wstring bBackup = b2->snapshotFile;
    TheApp.SaveSession();
    EXPECT_FALSE(FileExists(Backup(bBackup)));
    EXPECT_TRUE(FileExists(Backup(freshBackup)));
}

TEST_F(SessionTest, DamagedSessionFilesRestoreWhatTheyCan) {
    // A file outside the backup folder that a crafted record points at.
    ASSERT_TRUE(WriteWholeFile(data_ / L"secret.txt", "not for the editor"));
    EnsureFolder(BackupFolder());
    ASSERT_TRUE(WriteWholeFile(Backup(L"kept-00000001.txt"), "kept text"));
    const std::wstring a = files_ / L"a.txt";
    struct Case {
        const char* name;
        std::string text;
        bool restored;
        Names tabs;      // of the first window's first pane
        int ratio = 500;
        size_t windows = 1;  // restored
    };
    const std::string utf8 = ToUtf8(EncodingId(Encoding{}));
    const std::string aPath = ToUtf8(a);
    const Case cases[] = {
        {"empty", "", false, {}},
        {"binary", std::string("\0\xff\xfe[\x01\x02=\x03", 9), false, {}},
        {"no windows", "[Session]\r\nWindows=0\r\n", false, {}},
        {"negative count", "[Session]\r\nWindows=-3\r\n", false, {}},
        {"count without sections", "[Session]\r\nWindows=1000\r\n", false, {}},
        // The count is what the file claims: the sections below it that exist are read, in the order of
        // their numbers, and a missing one is passed over.
        {"count far beyond its one section",
         "[Window0]\r\nPane0.Tab0=" + aPath + "||0|utf-8|0|text|0|0|0|0|0|0\r\n[Session]\r\nWindows=2147483647\r\n",
         true, {L"a.txt"}},
        {"the first window's section missing",
         "[Window1]\r\nPane0.Tab0=" + aPath + "||0|utf-8|0|text|0|0|0|0|0|0\r\n[Session]\r\nWindows=2\r\n",
         true, {L"a.txt"}},
        {"a gap is passed over",
         "[Window2]\r\nPane0.Tab0=" + aPath + "||0|utf-8|0|text|0|0|0|0|0|0\r\n[Window0]\r\nPane0.Tab0=" + aPath +
             "||0|utf-8|0|text|0|0|0|0|0|0\r\n[Window3]\r\nPane0.Tab0=" + aPath +
             "||0|utf-8|0|text|0|0|0|0|0|0\r\n[Session]\r\nWindows=3\r\n",
         true, {L"a.txt"}, 500, 2},
        {"a number written with a leading zero names no window",
         "[Window01]\r\nPane0.Tab0=" + aPath + "||0|utf-8|0|text|0|0|0|0|0|0\r\n[Session]\r\nWindows=2\r\n",
         false, {}},
        // What a crash left: the lines around it are restored (and the file is not written over).
        {"a line a crash left NULs in",
         "[Window0]\r\nPane0.Tab0=" + aPath + "||0|utf-8|0|text|0|0|0|0|0|0\r\nPane0.Tab1=" +
             std::string(12, '\0') + "\r\n[Session]\r\nWindows=1\r\n",
         true, {L"a.txt"}},
        {"short record",
         "[Window0]\r\nPane0.Tab0=" + aPath + "|x|0\r\n[Session]\r\nWindows=1\r\n", true, {L"Untitled 1"}},
        {"gone file and gone backup",
         "[Window0]\r\nPane0.Tab0=C:\\gone\\x.txt|gone-1.txt|0|utf-8|0|text|0|0|0|0|1|0\r\n"
         "[Session]\r\nWindows=1\r\n",
         true, {L"Untitled 1"}},
        {"backup outside the folder",
         "[Window0]\r\nPane0.Tab0=|..\\secret.txt|4|utf-8|0|text|0|0|0|0|1|0\r\n"
         "Pane0.Tab1=|C:" + ToUtf8(data_ / L"secret.txt").substr(2) + "|5|utf-8|0|text|0|0|0|0|1|0\r\n"
         "[Session]\r\nWindows=1\r\n",
         true, {L"Untitled 1"}},
        {"wild numbers",
         "[Window0]\r\nMode=nonsense\r\nPlacement=1,2,x\r\nSplitRatio=50\r\nPane0.Active=99\r\n"
         "Pane0.Tab0=" + aPath + "||-7|bogus|9|nolang|-5|99999999999999999999|abc|2|0|1\r\n"
         "Pane0.Tab1=|kept-00000001.txt|0|" + utf8 + "|77|text|3|3|0|0|1|0\r\n"
         "[Session]\r\nWindows=1\r\n",
         true, {L"a.txt", L"Untitled 1"}, 100},
        {"ratio above the range", "[Window0]\r\nSplitRatio=1000\r\nPane0.Tab0=" + aPath +
                                      "||0|utf-8|0|text|0|0|0|0|0|0\r\n[Session]\r\nWindows=1\r\n",
         true, {L"a.txt"}, 900},
        {"a placement no screen can hold",
         "[Window0]\r\nPlacement=-2147483648,-2147483648,2147483647,2147483647,0\r\nPane0.Tab0=" + aPath +
             "||0|utf-8|0|text|0|0|0|0|0|0\r\n[Session]\r\nWindows=1\r\n",
         true, {L"a.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteWholeFile(SessionFile(), c.text));
        TheSettings.Placements[UiMode::Advanced] = ModePlacement{};  // a closed window stored its own
        EXPECT_EQ(TheApp.LoadSession(), c.restored);
        EXPECT_TRUE(TheApp.sessionLoaded);
        if (c.restored) {
            ASSERT_EQ(TheApp.frames.size(), c.windows);
            Frame* frame = TheApp.frames[0];
            EXPECT_EQ(frame->mode, UiMode::Advanced);
            EXPECT_EQ(TabNames(frame, 0), c.tabs);
            EXPECT_EQ(frame->splitRatio, c.ratio);
            for (const auto& doc : OpenDocuments()) EXPECT_NE(doc->Utf8Text(), "not for the editor");
            EXPECT_GE(frame->panes[0].activeTab, 0);
            // No placement was usable: the window has its default size, not the least Windows allows.
            EXPECT_TRUE(IsRectEmpty(&TheSettings.Placements[UiMode::Advanced].Rect));
            RECT r{};
            GetWindowRect(frame->hwnd, &r);
            EXPECT_GE(r.right - r.left, 300);
            EXPECT_GE(r.bottom - r.top, 200);
        } else {
            EXPECT_TRUE(TheApp.frames.empty());
        }
        CloseEverything();
    }
}

// What a session names and cannot bring back (files and projects that no longer exist, unsaved
// documents whose backup is gone) is named in a notice of the window; a session of tens of thousands
// of such tabs restores in one pass over its keys.
TEST_F(SessionTest, WhatASessionCannotRestoreIsNamedInANotice) {
    const std::string a = ToUtf8(files_ / L"a.txt");
    auto tab = [](int t, const std::string& path, const std::string& backup = "", int untitled = 0) {
        return "Pane0.Tab" + std::to_string(t) + "=" + path + "|" + backup + "|" + std::to_string(untitled) +
               "|utf-8|0|text|0|0|0|0|0|0\r\n";
    };
    std::string many;
    for (int t = 0; t < 20000; ++t) many += tab(t, "C:\\gone\\x" + std::to_string(t) + ".txt");
    many += tab(20000, a);
    struct Case {
        const char* name;
        std::string window;
        Names tabs;
        std::wstring notice;
    } cases[] = {
        {"one file", tab(0, "C:\\gone\\x.txt") + tab(1, a), {L"a.txt"},
         L"The session could not restore x.txt: it no longer exists."},
        {"an unsaved document and the project",
         tab(0, "", "gone-00000001.txt", 3) + "Project=C:\\gone\\p.ovproj\r\n", {L"Untitled 1"},
         L"The session could not restore 2 items that no longer exist: Untitled 3, p.ovproj."},
        {"twenty thousand files", many, {L"a.txt"},
         L"The session could not restore 20,000 items that no longer exist: x0.txt, x1.txt, x2.txt and 19,997 more."},
        {"everything there", tab(0, a), {L"a.txt"}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteWholeFile(SessionFile(), "[Window0]\r\nMode=Expert\r\n" + c.window + "[Session]\r\nWindows=1\r\n"));
        EXPECT_TRUE(TheApp.LoadSession());
        ASSERT_EQ(TheApp.frames.size(), 1u);
        EXPECT_EQ(TabNames(TheApp.frames[0], 0), c.tabs);
        EXPECT_EQ(TheApp.frames[0]->noticeText, c.notice);
        CloseEverything();
    }
}

// A window section with a project and no tab is a window to bring back, with its project and an
// untitled document; one with neither is nothing to restore.
TEST_F(SessionTest, AWindowWithAProjectAndNoTabsComesBack) {
    const std::wstring project = files_ / L"work.ovproj";
    ASSERT_TRUE(WriteWholeFile(project, "[Items]\r\nItem0=file|a.txt\r\n"));
    struct Case {
        const char* name;
        std::string window;
        bool waits;  // a start would restore it
        std::wstring project, notice;
    } cases[] = {
        {"a project", "Project=" + ToUtf8(project) + "\r\n", true, project, L""},
        {"a project that is gone", "Project=C:\\gone\\p.ovproj\r\n", true, L"",
         L"The session could not restore p.ovproj: it no longer exists."},
        {"neither project nor tab", "Split=1\r\n", false, L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new start: nothing of the file taken over yet.
        SetSessionFolderForTests(data_.Path());
        ASSERT_TRUE(
            WriteWholeFile(SessionFile(), "[Window0]\r\nMode=Expert\r\n" + c.window + "[Session]\r\nWindows=1\r\n"));
        EXPECT_EQ(TheApp.SessionHasTabs(), c.waits);
        EXPECT_EQ(TheApp.LoadSession(), c.waits);
        if (c.waits) {
            ASSERT_EQ(TheApp.frames.size(), 1u);
            Frame* frame = TheApp.frames[0];
            EXPECT_EQ(frame->mode, UiMode::Expert);
            EXPECT_EQ(TabNames(frame, 0), (Names{L"Untitled 1"}));
            EXPECT_EQ(ProjectPath(frame), c.project);
            EXPECT_EQ(frame->noticeText, c.notice);
        } else {
            EXPECT_TRUE(TheApp.frames.empty());
        }
        CloseEverything();
    }
}

TEST_F(SessionTest, TheTimerBacksUpChangedDocumentsOnly) {
    Frame* frame = TheApp.NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    Document* doc = TheApp.NewUntitled();
    frame->ShowDoc(doc, true, 0, false);
    TheApp.sessionLoaded = true;

    TheApp.BackupTick();  // nothing changed: nothing written
    EXPECT_FALSE(FileExists(SessionFile()));
    Type(frame, 0, "first");
    TheApp.BackupTick();
    ASSERT_FALSE(doc->snapshotFile.empty());
    EXPECT_EQ(Read(Backup(doc->snapshotFile)), "first");
    EXPECT_EQ(doc->snapshotCount, doc->changeCount);

    // An unchanged document is not written again; a changed one is.
    ASSERT_TRUE(DeleteFileW(SessionFile().c_str()));
    TheApp.BackupTick();
    EXPECT_FALSE(FileExists(SessionFile()));
    Type(frame, 0, " second");
    TheApp.BackupTick();
    EXPECT_EQ(Read(Backup(doc->snapshotFile)), "first second");

    // With either setting off the timer does nothing.
    for (bool* setting : {&TheSettings.RememberUnsaved, &TheSettings.RestoreSession}) {
        *setting = false;
        Type(frame, 0, "!");
        TheApp.BackupTick();
        EXPECT_EQ(Read(Backup(doc->snapshotFile)), "first second") << (setting == &TheSettings.RestoreSession);
        *setting = true;
    }
    TheApp.BackupTick();
    EXPECT_EQ(Read(Backup(doc->snapshotFile)), "first second!!");

    // A session file that could not be written leaves the windows to the file beside it, and is written
    // again at the next tick, with nothing changed.
    HANDLE held = HoldSessionFile();
    Type(frame, 0, "?");
    TheApp.BackupTick();
    EXPECT_TRUE(TheApp.sessionSaved);
    IniFile aside;
    ASSERT_TRUE(aside.Load(OwnSessionFile()));
    EXPECT_EQ(Read(Backup(Field(TabRecord(aside, 0, L"Pane0.Tab0"), 1))), "first second!!?");
    CloseHandle(held);
    ASSERT_TRUE(DeleteFileW(SessionFile().c_str()));
    TheApp.BackupTick();
    EXPECT_TRUE(TheApp.sessionSaved);
    IniFile written;
    ASSERT_TRUE(written.Load(SessionFile()));
    EXPECT_EQ(Read(Backup(Field(TabRecord(written, 0, L"Pane0.Tab0"), 1))), "first second!!?");
    EXPECT_FALSE(FileExists(OwnSessionFile())) << "the file beside it goes once session.ini holds the windows";

    // Without RememberUnsaved a changed untitled document is not written at all.
    TheSettings.RememberUnsaved = false;
    TheApp.SaveSession();
    IniFile ini;
    ASSERT_TRUE(ini.Load(SessionFile()));
    EXPECT_EQ(TabRecord(ini, 0, L"Pane0.Tab0"), L"<none>");
    TheSettings.RememberUnsaved = true;

    // Only Simple windows: the session file is left as it was.
    DestroyWindow(frame->hwnd);
    Pump();
    Frame* simple = TheApp.NewFrame(UiMode::Simple);
    ASSERT_NE(simple, nullptr);
    simple->ShowDoc(TheApp.NewUntitled(), true, 0, false);
    Type(simple, 0, "simple");
    const std::string before = Read(SessionFile());
    TheApp.BackupTick();
    TheApp.SaveSession();
    EXPECT_EQ(Read(SessionFile()), before);
}

// A save deletes the backups this process made or restored that nothing needs any more, and nothing
// else: not what it finds in the folder by a name like a backup's, not another process's backups.
TEST_F(SessionTest, ASaveDeletesOnlyBackupsNobodyNeeds) {
    Frame* frame = TheApp.NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    Document* doc = TheApp.NewUntitled();
    frame->ShowDoc(doc, true, 0, false);
    Document* other = TheApp.NewUntitled();
    frame->ShowDoc(other, true, 0, false);
    Type(frame, 0, "then thrown away");
    frame->ShowDoc(doc, true, 0, false);
    Type(frame, 0, "mine");
    EnsureFolder(BackupFolder());
    ASSERT_TRUE(WriteWholeFile(Backup(L"stray-00000001.txt"), "stray"));
    ASSERT_TRUE(WriteWholeFile(Backup(L"notes.dat"), "not a backup"));
    // A backup that another running process holds (as every process holds its own).
    ASSERT_TRUE(WriteWholeFile(Backup(L"other-00000002.txt"), "another process's text"));
    HANDLE held = CreateFileW(Backup(L"other-00000002.txt").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    TheApp.sessionLoaded = true;
    TheApp.SaveSession();
    ASSERT_TRUE(TheApp.sessionSaved);
    const Names all{L"notes.dat", L"other-00000002.txt", L"stray-00000001.txt", doc->snapshotFile, other->snapshotFile};
    Names sorted = all;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(testsupport::FileNames(BackupFolder()), sorted);
    CloseHandle(held);
    // The other document's changes are undone: its backup is this process's, and nothing needs it.
    other->modified = false;
    TheApp.SaveSession();
    std::erase(sorted, other->snapshotFile);
    EXPECT_EQ(testsupport::FileNames(BackupFolder()), sorted);

    // A failed write of the session file deletes nothing that it still names.
    Type(frame, 0, " more");
    const std::wstring mine = doc->snapshotFile;
    doc->modified = false;
    HANDLE heldSession = HoldSessionFile();
    TheApp.SaveSession();
    EXPECT_TRUE(FileExists(OwnSessionFile()));
    EXPECT_TRUE(FileExists(Backup(mine)));
    CloseHandle(heldSession);
    doc->modified = true;

    // Closing a document that is no longer changed deletes its backup at once.
    const std::wstring name = doc->snapshotFile;
    std::wstring error;
    ASSERT_TRUE(doc->Save(files_ / L"saved.txt", error));
    frame->CloseDoc(doc, false);
    EXPECT_FALSE(FileExists(Backup(name)));
}

// An earlier run's session that this run did not restore (a start in Simple mode, or with -nosession)
// stays as it is; this run's unsaved documents are still backed up and written beside it.
TEST_F(SessionTest, AnUnrestoredSessionStaysAndNewWorkIsStillBackedUp) {
    EnsureFolder(BackupFolder());
    ASSERT_TRUE(WriteWholeFile(Backup(L"untitled-0badcafe.txt"), "earlier run"));
    const std::string earlier =
        "[Window0]\r\nMode=Advanced\r\nPane0.Active=0\r\n"
        "Pane0.Tab0=|untitled-0badcafe.txt|1|utf-8|0|text|0|0|0|0|1|0\r\n"
        "[Session]\r\nWindows=1\r\n";
    ASSERT_TRUE(WriteWholeFile(SessionFile(), earlier));
    EXPECT_TRUE(TheApp.SessionHasTabs());

    Frame* frame = TheApp.NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    Document* doc = TheApp.NewUntitled();
    frame->ShowDoc(doc, true, 0, false);
    Type(frame, 0, "this run");
    TheApp.BackupTick();
    EXPECT_FALSE(TheApp.sessionLoaded);
    ASSERT_TRUE(TheApp.sessionSaved);
    ASSERT_FALSE(doc->snapshotFile.empty());
    EXPECT_EQ(Read(Backup(doc->snapshotFile)), "this run");
    EXPECT_EQ(Read(Backup(L"untitled-0badcafe.txt")), "earlier run");
    IniFile ini;
    ASSERT_TRUE(ini.Load(SessionFile()));
    EXPECT_EQ(ini.GetInt(L"Session", L"Windows", 0), 2);
    EXPECT_EQ(Field(TabRecord(ini, 0, L"Pane0.Tab0"), 1), doc->snapshotFile);
    EXPECT_EQ(TabRecord(ini, 1, L"Pane0.Tab0"), L"|untitled-0badcafe.txt|1|utf-8|0|text|0|0|0|0|1|0");
    // The next tick, after more typing, still leaves the earlier session alone.
    Type(frame, 0, " and more");
    TheApp.BackupTick();
    ASSERT_TRUE(ini.Load(SessionFile()));
    EXPECT_EQ(ini.GetInt(L"Session", L"Windows", 0), 2);
    EXPECT_TRUE(TheApp.SessionHasTabs());

    // A later start restores both.
    CloseEverything();
    ASSERT_TRUE(TheApp.LoadSession());
    ASSERT_EQ(TheApp.frames.size(), 2u);
    std::vector<std::string> texts;
    for (Frame* f : TheApp.frames) texts.push_back(f->panes[0].tabs.at(0).doc->Utf8Text());
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"earlier run", "this run and more"}));
    // Once restored, they are this run's windows: a save writes each once.
    TheApp.SaveSession();
    ASSERT_TRUE(ini.Load(SessionFile()));
    EXPECT_EQ(ini.GetInt(L"Session", L"Windows", 0), 2);
}

// While an earlier session waits, closing asks about unsaved documents; the answers are what the next
// start sees: a saved document comes back from its file, a thrown-away one not at all.
TEST_F(SessionTest, AnswersAtClosingDecideWhatTheNextStartBringsBack) {
    ASSERT_TRUE(WriteWholeFile(SessionFile(), "[Window0]\r\nMode=Advanced\r\nPane0.Tab0=" + ToUtf8(files_ / L"b.txt") +
                                                  "|||utf-8|0|text|0|0|0|0|0|0\r\n[Session]\r\nWindows=1\r\n"));
    ASSERT_TRUE(TheApp.SessionHasTabs());
    Frame* frame = TheApp.NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    Document* kept = Open(L"a.txt");
    frame->ShowDoc(kept, true, -1, false);
    Type(frame, 0, "kept");
    static Document* thrown;
    thrown = TheApp.NewUntitled();
    frame->ShowDoc(thrown, true, -1, true);
    Type(frame, 0, "thrown away");
    TheApp.BackupTick();
    const std::wstring thrownBackup = thrown->snapshotFile, keptBackup = kept->snapshotFile;
    ASSERT_TRUE(FileExists(Backup(thrownBackup)));
    ASSERT_TRUE(FileExists(Backup(keptBackup)));

    // Cancelled at the second question: the window stays and so does every backup.
    savedlg::CurrentHooks().askSave = [](Frame*, Document* asked) { return asked == thrown ? IDNO : IDCANCEL; };
    EXPECT_FALSE(frame->QueryClose(false));
    EXPECT_TRUE(thrown->modified);
    EXPECT_TRUE(FileExists(Backup(thrownBackup)));

    savedlg::CurrentHooks().askSave = [](Frame*, Document* asked) { return asked == thrown ? IDNO : IDYES; };
    EXPECT_TRUE(frame->QueryClose(false));
    savedlg::ResetHooks();
    EXPECT_FALSE(FileExists(Backup(thrownBackup)));
    EXPECT_FALSE(FileExists(Backup(keptBackup)));
    IniFile ini;
    ASSERT_TRUE(ini.Load(SessionFile()));
    EXPECT_EQ(Field(TabRecord(ini, 0, L"Pane0.Tab0"), 0), kept->path);
    EXPECT_EQ(Field(TabRecord(ini, 0, L"Pane0.Tab0"), 1), L"");
    EXPECT_EQ(TabRecord(ini, 0, L"Pane0.Tab1"), L"<none>");
    // The earlier session still waits for its start.
    EXPECT_EQ(ini.GetInt(L"Session", L"Windows", 0), 2);
}

// Windows asks at sign-out whether it may go on, and the user throws the changes of a document away;
// then the sign-out is cancelled. The window stays with the edited text, which is still unsaved: it is
// marked so, backed up again, takes further typing as changes and is asked about at the next close.
TEST_F(SessionTest, ACancelledSignOutLeavesThrownAwayChangesUnsaved) {
    // An earlier session waits for its start, so the sign-out asks instead of leaving the text to backups.
    ASSERT_TRUE(WriteWholeFile(SessionFile(), "[Window0]\r\nMode=Advanced\r\nPane0.Tab0=" + ToUtf8(files_ / L"b.txt") +
                                                  "|||utf-8|0|text|0|0|0|0|0|0\r\n[Session]\r\nWindows=1\r\n"));
    Frame* frame = TheApp.NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    Document* doc = Open(L"a.txt");
    frame->ShowDoc(doc, true, -1, false);
    Type(frame, 0, "typed");
    TheApp.BackupTick();
    const std::wstring backup = doc->snapshotFile;
    ASSERT_TRUE(FileExists(Backup(backup)));

    static int questions;
    questions = 0;
    savedlg::CurrentHooks().askSave = [](Frame*, Document*) {
        ++questions;
        return IDNO;
    };
    EXPECT_EQ(SendMessageW(frame->hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), 1);
    EXPECT_EQ(questions, 1);
    // Thrown away: the session no longer brings the text back.
    EXPECT_FALSE(FileExists(Backup(backup)));
    IniFile ini;
    ASSERT_TRUE(ini.Load(SessionFile()));
    EXPECT_EQ(Field(TabRecord(ini, 0, L"Pane0.Tab0"), 1), L"");

    SendMessageW(frame->hwnd, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    Pump();
    EXPECT_FALSE(TheApp.closingAll);
    EXPECT_TRUE(doc->modified);
    EXPECT_EQ(testsupport::WindowText(frame->hwnd).substr(0, 1), L"*");
    ASSERT_FALSE(doc->snapshotFile.empty());
    EXPECT_NE(Read(Backup(doc->snapshotFile)).find("typed"), std::string::npos);
    ASSERT_TRUE(ini.Load(SessionFile()));
    EXPECT_EQ(Field(TabRecord(ini, 0, L"Pane0.Tab0"), 1), doc->snapshotFile);

    const int64_t changes = doc->changeCount;
    Type(frame, 0, " and more");
    EXPECT_GT(doc->changeCount, changes);
    savedlg::CurrentHooks().askSave = [](Frame*, Document*) {
        ++questions;
        return IDCANCEL;
    };
    EXPECT_FALSE(frame->QueryClose(false));
    EXPECT_EQ(questions, 2);
    savedlg::ResetHooks();
}

// A session.ini that cannot be written (made read-only) leaves the windows and their backups to the
// program's own file beside it, and the window says so; the exit has nothing to tell. When that file
// cannot be written either, the exit tells it, as the settings file's failure is told: in an error box
// owned by no window, naming the file and why. Once session.ini is written again there is nothing to
// tell, and the file beside it goes.
TEST_F(SessionTest, ASessionFileThatCannotBeWrittenLeavesTheWindowsToTheFileBesideIt) {
    ASSERT_TRUE(WriteWholeFile(SessionFile(), "[Session]\r\nWindows=0\r\n"));
    ASSERT_TRUE(SetFileAttributesW(SessionFile().c_str(), FILE_ATTRIBUTE_READONLY));
    Frame* frame = TheApp.NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    frame->ShowDoc(Open(L"a.txt"), true, -1, false);
    Type(frame, 0, "typed");
    static std::wstring told;
    told.clear();
    savedlg::CurrentHooks().showError = [](HWND owner, const std::wstring& instruction, const std::wstring& content) {
        told += (owner ? L"owned: " : L"") + instruction + L"\n" + content + L"\n";
    };
    TheApp.sessionLoaded = true;
    TheApp.BackupTick();
    EXPECT_TRUE(TheApp.sessionSaved);
    const std::wstring notice = L"Could not write " + SessionFile() + L": " + ErrorText(ERROR_ACCESS_DENIED) +
                                L" Unsaved text is still backed up in " + BackupFolder() + L", listed in " +
                                OwnSessionFile() + L"; Orvane writes " + SessionFile() + L" again as soon as it can.";
    EXPECT_EQ(TakeUntoldKeptNotices(), std::vector<std::wstring>{notice});
    IniFile aside;
    ASSERT_TRUE(aside.Load(OwnSessionFile()));
    EXPECT_EQ(Read(Backup(Field(TabRecord(aside, 0, L"Pane0.Tab0"), 1))), Read(files_ / L"a.txt") + "typed");
    EXPECT_EQ(Read(SessionFile()), "[Session]\r\nWindows=0\r\n");
    EXPECT_TRUE(TellSessionNotSavedAtExit());
    EXPECT_EQ(told, L"");

    // The file beside it cannot be written either.
    ASSERT_TRUE(SetFileAttributesW(OwnSessionFile().c_str(), FILE_ATTRIBUTE_READONLY));
    savedlg::CurrentHooks().askSave = [](Frame*, Document*) { return IDNO; };
    EXPECT_TRUE(frame->QueryClose(false));  // the last window closes, and writes the session
    EXPECT_FALSE(TheApp.sessionSaved);
    EXPECT_EQ(told, L"") << "told at exit, once";
    EXPECT_FALSE(TellSessionNotSavedAtExit());
    EXPECT_EQ(told, L"Could not save " + SessionFile() + L"\n" + ErrorText(ERROR_ACCESS_DENIED) +
                        L" The windows and tabs open at the end of this run are not brought back at the next start.\n");

    ASSERT_TRUE(SetFileAttributesW(SessionFile().c_str(), FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(SetFileAttributesW(OwnSessionFile().c_str(), FILE_ATTRIBUTE_NORMAL));
    told.clear();
    TheApp.SaveSession();
    EXPECT_TRUE(TheApp.sessionSaved);
    EXPECT_TRUE(TellSessionNotSavedAtExit());
    EXPECT_EQ(told, L"");
    EXPECT_FALSE(FileExists(OwnSessionFile()));
    savedlg::ResetHooks();
}

// A backup folder, or a data folder, that is a link to a folder of the user's: backups are written
// through it as it stands, and what this run recorded making is deleted there once nothing needs it,
// the file known by its identity however the folder is reached; the user's files stay.
TEST_F(SessionTest, OnlyTheRunsOwnBackupsAreDeletedThroughALinkedFolder) {
    const std::wstring links = testsupport::LinkFolder(L"SessionBackupLink");
    struct Case {
        const char* name;
        std::wstring data, letters;
    };
    const Case cases[] = {
        {"the backup folder is a link", links + L"\\data", links + L"\\letters"},
        {"the data folder is a link", links + L"\\linked", links + L"\\real\\backup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetSessionFolderForTests(c.data);
        Frame* frame = TheApp.NewFrame(UiMode::Advanced);
        ASSERT_NE(frame, nullptr);
        Document* doc = TheApp.NewUntitled();
        frame->ShowDoc(doc, true, 0, false);
        TheApp.sessionLoaded = true;
        Type(frame, 0, "typed");
        TheApp.BackupTick();
        ASSERT_TRUE(TheApp.sessionSaved);
        ASSERT_FALSE(doc->snapshotFile.empty());
        EXPECT_EQ(Read(JoinPath(c.letters, doc->snapshotFile)), "typed") << "written where the link leads";
        // Saved: the backup is no longer needed.
        const std::wstring backup = doc->snapshotFile;
        std::wstring error;
        ASSERT_TRUE(doc->Save(files_ / L"typed.txt", error));
        TheApp.SaveSession();
        ASSERT_TRUE(TheApp.sessionSaved);
        EXPECT_EQ(Read(JoinPath(c.letters, L"letter.txt")), "Dear Ann,\r\n");
        EXPECT_EQ(Read(JoinPath(c.letters, L"list.txt")), "milk\r\nbread\r\n");
        EXPECT_FALSE(FileExists(JoinPath(c.letters, backup))) << "the run's own backup does not pile up";
        EXPECT_EQ(testsupport::FileNames(c.letters), (Names{L"letter.txt", L"list.txt"}));
        CloseEverything();
        DeleteFileW(JoinPath(c.letters, backup).c_str());
        DeleteFileW(JoinPath(c.data, L"session.ini").c_str());
    }
    SetSessionFolderForTests(data_.Path());
}

// After a crash the session file names a backup of unsaved text; then the session file cannot be read
// whole (another program rewrote it in UTF-16 without a byte-order mark, or it holds no session, or a
// power cut left NUL bytes in a line). It is left byte for byte, and no backup it names is deleted; the
// user is told once which file and why, that unsaved text is still backed up and where, and what to do.
// The backups go on, named in the program's own file beside it, so that closing asks nothing and a kill
// loses nothing: the next start restores from both files, each window once.
TEST_F(SessionTest, ASessionFileThatCannotBeReadIsLeftAsItIsAndTheBackupsGoOnBesideIt) {
    const std::string session =
        "[Window0]\r\nMode=Advanced\r\nPane0.Active=0\r\n"
        "Pane0.Tab0=|untitled-0badcafe.txt|1|utf-8|0|text|0|0|0|0|1|0\r\n"
        "[Session]\r\nWindows=1\r\n";
    const std::wstring wide = L"its encoding is not one Orvane reads (UTF-8, or UTF-16 with a byte-order mark).";
    const std::wstring notes = L"none of its lines reads as a section or a key, so it is not a file Orvane understands.";
    const std::wstring nul = L"its line 5 cannot be read (a NUL byte).";
    struct Case {
        const char* name;
        std::string file;
        std::wstring why;
        bool readable;  // the rest of it is read: its window comes back in this run
    };
    const Case cases[] = {
        {"UTF-16 without a byte-order mark", testsupport::Utf16File(session, false).substr(2), wide, false},
        {"text that is no session", "Window0: Advanced\r\nuntitled-0badcafe.txt\r\n", notes, false},
        {"a line a power cut filled with NULs", ReplaceAll(session, "[Session]", std::string(261, '\0') + "\r\n[Session]"),
         nul, true},
        {"a NUL in a line", ReplaceAll(session, "[Session]", std::string("Pane0.Tab1=\0\r\n[Session]", 23)),
         nul, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetSessionFolderForTests(data_.Path());
        ForgetKeptFilesForTests();
        DeleteFileW(OwnSessionFile().c_str());
        EnsureFolder(BackupFolder());
        ASSERT_TRUE(WriteWholeFile(Backup(L"untitled-0badcafe.txt"), "precious unsaved text"));
        ASSERT_TRUE(WriteWholeFile(SessionFile(), c.file));

        EXPECT_EQ(TheApp.LoadSession(), c.readable);
        EXPECT_EQ(TakeUntoldKeptNotices(),
                  std::vector<std::wstring>{SessionFile() + L" could not be read: " + c.why +
                                            L" It is left as it is. Unsaved text is still backed up in " +
                                            BackupFolder() + L", listed in " + OwnSessionFile() +
                                            L", and the next start brings back what both files list. To have Orvane "
                                            L"use " + SessionFile() + L" again, mend it in a text editor or move it "
                                            L"elsewhere."});

        // The user types into a new window and the timer backs it up.
        Frame* frame = TheApp.NewFrame(UiMode::Advanced);
        ASSERT_NE(frame, nullptr);
        Document* typed = TheApp.NewUntitled();
        frame->ShowDoc(typed, true, 0, false);
        Type(frame, 0, "new");
        TheApp.BackupTick();
        EXPECT_TRUE(TheApp.sessionSaved);
        ASSERT_FALSE(typed->snapshotFile.empty());
        EXPECT_EQ(Read(Backup(typed->snapshotFile)), "new");
        IniFile aside;
        ASSERT_TRUE(aside.Load(OwnSessionFile()));
        EXPECT_EQ(aside.GetInt(L"Session", L"Windows", 0), c.readable ? 2 : 1);
        EXPECT_TRUE(TakeUntoldKeptNotices().empty()) << "told once";
        EXPECT_EQ(Read(Backup(L"untitled-0badcafe.txt")), "precious unsaved text");
        EXPECT_EQ(Read(SessionFile()), c.file);

        // Closing leaves the unsaved text to the backups; nothing to ask, nothing to tell at exit.
        static int questions;
        questions = 0;
        savedlg::CurrentHooks().askSave = [](Frame*, Document*) {
            ++questions;
            return IDNO;
        };
        Type(frame, 0, " and more");
        TheApp.BackupTick();
        EXPECT_TRUE(frame->QueryClose(true));
        savedlg::ResetHooks();
        EXPECT_EQ(questions, 0);
        EXPECT_TRUE(TellSessionNotSavedAtExit());
        EXPECT_EQ(Read(SessionFile()), c.file) << "byte for byte";

        // The next start restores what both files list, each once.
        CloseEverything();
        ASSERT_TRUE(TheApp.LoadSession());
        EXPECT_EQ(FirstTabTexts(), c.readable ? (std::vector<std::string>{"new and more", "precious unsaved text"})
                                              : std::vector<std::string>{"new and more"});
        EXPECT_EQ(Read(Backup(L"untitled-0badcafe.txt")), "precious unsaved text");
        CloseEverything();
    }
}

// A session.ini another program holds at start (a backup or sync tool) is waited for a moment; held
// longer, the start goes on, the user is told that its windows come back once it can be read, the
// backups of this run go to the file beside it, and once that program lets go the windows come back in
// this run and session.ini is written with all of them.
TEST_F(SessionTest, ASessionFileHeldAtStartIsRestoredOnceItIsLetGo) {
    const std::string session =
        "[Window0]\r\nMode=Advanced\r\nPane0.Active=0\r\n"
        "Pane0.Tab0=|untitled-0badcafe.txt|1|utf-8|0|text|0|0|0|0|1|0\r\n"
        "[Session]\r\nWindows=1\r\n";
    using testsupport::HeldFile;
    for (const bool moment : {true, false}) {
        SCOPED_TRACE(moment ? "held for a moment" : "held longer");
        SetSessionFolderForTests(data_.Path());
        ForgetKeptFilesForTests();
        EnsureFolder(BackupFolder());
        ASSERT_TRUE(WriteWholeFile(Backup(L"untitled-0badcafe.txt"), "precious unsaved text"));
        ASSERT_TRUE(WriteWholeFile(SessionFile(), session));
        ASSERT_TRUE(HeldFile::Hold(SessionFile(), moment ? 3 : 0));
        EXPECT_EQ(TheApp.LoadSession(), moment);
        if (moment) {
            EXPECT_EQ(FirstTabTexts(), std::vector<std::string>{"precious unsaved text"});
            EXPECT_TRUE(TakeUntoldKeptNotices().empty());
            CloseEverything();
            continue;
        }
        EXPECT_EQ(TakeUntoldKeptNotices(),
                  std::vector<std::wstring>{SessionFile() + L" could not be read: " +
                                            ErrorText(ERROR_SHARING_VIOLATION) +
                                            L" Until that program lets go of it, unsaved text is still backed up in " +
                                            BackupFolder() + L", listed in " + OwnSessionFile() +
                                            L". The windows and tabs it lists are brought back as soon as it can be "
                                            L"read."});
        Frame* frame = TheApp.NewFrame(UiMode::Advanced);
        ASSERT_NE(frame, nullptr);
        frame->ShowDoc(TheApp.NewUntitled(), true, 0, false);
        Type(frame, 0, "new");
        TheApp.BackupTick();
        EXPECT_TRUE(TheApp.sessionSaved);
        EXPECT_TRUE(FileExists(OwnSessionFile()));
        RetryHeldKeptFiles();
        EXPECT_EQ(TheApp.frames.size(), 1u) << "still held";

        HeldFile::LetGo();
        RetryHeldKeptFiles();
        EXPECT_EQ(FirstTabTexts(), (std::vector<std::string>{"new", "precious unsaved text"}));
        EXPECT_FALSE(FileExists(OwnSessionFile()));
        IniFile written;
        ASSERT_TRUE(written.Load(SessionFile()));
        EXPECT_EQ(written.GetInt(L"Session", L"Windows", 0), 2);

        CloseEverything();
        ASSERT_TRUE(TheApp.LoadSession());
        EXPECT_EQ(FirstTabTexts(), (std::vector<std::string>{"new", "precious unsaved text"}));
        CloseEverything();
    }
}

// A saved document's backup leaves the session at once: a kill at any moment after the save brings
// the file back as saved, never the older text of the backup as changes, and the file is not taken for
// one another program changed.
TEST_F(SessionTest, AKillAfterASaveBringsTheSavedFileBack) {
    Frame* frame = TheApp.NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    Document* doc = Open(L"c.cpp");
    frame->ShowDoc(doc, true, 0, false);
    TheApp.sessionLoaded = true;
    Type(frame, 0, "// backed up\r\n");
    TheApp.BackupTick();
    const std::wstring backup = doc->snapshotFile;
    ASSERT_TRUE(FileExists(Backup(backup)));
    Type(frame, 0, "// and saved\r\n");
    ASSERT_TRUE(frame->SaveDoc(doc));
    const std::string saved = Read(files_ / L"c.cpp");
    EXPECT_NE(saved.find("// and saved"), std::string::npos);
    EXPECT_FALSE(FileExists(Backup(backup)));
    IniFile ini;
    ASSERT_TRUE(ini.Load(SessionFile()));
    EXPECT_EQ(Field(TabRecord(ini, 0, L"Pane0.Tab0"), 1), L"") << "no backup named";

    // Killed: nothing of the shutdown runs.
    CloseEverything();
    ASSERT_TRUE(TheApp.LoadSession());
    Document* back = TheApp.frames.at(0)->panes[0].tabs.at(0).doc;
    EXPECT_FALSE(back->modified);
    EXPECT_EQ(back->Utf8Text(), saved);
    EXPECT_FALSE(back->ChangedOnDisk());
}

// A backup that cannot be written (the data disk is full) is told when it first fails, once until a
// backup is written again, and again when it fails anew; once backups are written again the notice goes.
TEST_F(SessionTest, ABackupThatCannotBeWrittenIsToldWhenItFirstFails) {
    Frame* frame = TheApp.NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    Document* doc = TheApp.NewUntitled();
    frame->ShowDoc(doc, true, 0, false);
    TheApp.sessionLoaded = true;
    struct FullDisk {
        FullDisk() {
            SetSaveWriteLimiterForTests([](uint64_t written, size_t piece) {
                return written >= 4 ? size_t{0} : std::min<size_t>(piece, 4);
            });
        }
        ~FullDisk() { SetSaveWriteLimiterForTests(nullptr); }
    };
    auto told = [&] { return L"Could not back up unsaved text to " + Backup(doc->snapshotFile) + L": " +
                             ErrorText(ERROR_DISK_FULL) +
                             L" Orvane tries again; until it can, save your documents to keep their changes."; };
    {
        FullDisk full;
        Type(frame, 0, "unsaved text");
        TheApp.BackupTick();
        EXPECT_FALSE(FileExists(Backup(doc->snapshotFile)));
        EXPECT_EQ(frame->noticeText, told());
        frame->noticeText.clear();
        Type(frame, 0, " and more");
        TheApp.BackupTick();
        EXPECT_EQ(frame->noticeText, L"") << "told once";
    }
    TheApp.BackupTick();
    EXPECT_EQ(Read(Backup(doc->snapshotFile)), "unsaved text and more");
    EXPECT_TRUE(TheApp.sessionSaved);
    EXPECT_EQ(frame->noticeText, L"");
    {
        FullDisk full;
        Type(frame, 0, "!");
        TheApp.BackupTick();
        EXPECT_EQ(frame->noticeText, told()) << "failing anew";
    }
    EXPECT_EQ(Read(Backup(doc->snapshotFile)), "unsaved text and more");
    // Written again: the notice that said it could not be goes.
    TheApp.BackupTick();
    EXPECT_EQ(Read(Backup(doc->snapshotFile)), "unsaved text and more!");
    EXPECT_EQ(frame->noticeText, L"");
}

// Sections written by another process that still runs are carried on by saves and never restored here;
// once that process ended they are restored like any session.
TEST_F(SessionTest, SectionsOfARunningProcessAreLeftToIt) {
    const std::wstring helper = JoinPath(testsupport::TestBinFolder(), L"sleeper.exe");
    std::wstring command = L"\"" + helper + L"\" 20000";
    STARTUPINFOW si{sizeof(si)};
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(proc::CreateChildProcess(helper.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                         &si, &pi));
    FILETIME created{}, exited{}, kernel{}, user{};
    ASSERT_TRUE(GetProcessTimes(pi.hProcess, &created, &exited, &kernel, &user));
    const std::wstring owner =
        Sprintf(L"%lu-%016llx-0", pi.dwProcessId,
                (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime);
    EXPECT_TRUE(SessionOwnerLive(owner));
    EXPECT_FALSE(SessionOwnerLive(L"garbage"));
    EXPECT_TRUE(SessionOwnerLive(SessionOwnerTag()));

    EnsureFolder(BackupFolder());
    ASSERT_TRUE(WriteWholeFile(Backup(L"untitled-00000aaa.txt"), "the other process's text"));
    ASSERT_TRUE(WriteWholeFile(SessionFile(), "[Window0]\r\nMode=Expert\r\n"
                                              "Pane0.Tab0=|untitled-00000aaa.txt|1|utf-8|0|text|0|0|0|0|1|0\r\nOwner=" +
                                                  ToUtf8(owner) + "\r\n[Session]\r\nWindows=1\r\n"));
    EXPECT_FALSE(TheApp.LoadSession());
    EXPECT_TRUE(TheApp.frames.empty());

    Frame* frame = TheApp.NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    frame->ShowDoc(TheApp.NewUntitled(), true, 0, false);
    Type(frame, 0, "mine");
    TheApp.BackupTick();
    IniFile ini;
    ASSERT_TRUE(ini.Load(SessionFile()));
    EXPECT_EQ(ini.GetInt(L"Session", L"Windows", 0), 2);
    EXPECT_EQ(TabRecord(ini, 1, L"Owner"), owner);
    EXPECT_TRUE(FileExists(Backup(L"untitled-00000aaa.txt")));

    // The other process ends; the next start takes its window over, and this one's.
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 5000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    EXPECT_FALSE(SessionOwnerLive(owner));
    CloseEverything();
    ASSERT_TRUE(TheApp.LoadSession());
    ASSERT_EQ(TheApp.frames.size(), 2u);
    EXPECT_EQ(TheApp.frames[0]->panes[0].tabs.at(0).doc->Utf8Text(), "mine");
    EXPECT_EQ(TheApp.frames[1]->mode, UiMode::Expert);
    Document* taken = TheApp.frames[1]->panes[0].tabs.at(0).doc;
    EXPECT_EQ(taken->Utf8Text(), "the other process's text");
    EXPECT_EQ(taken->DisplayName(), L"Untitled 2");  // number 1 was taken by the first window's document
}


// ---- Real starts of Orvane.exe, ended without a clean exit ----

using testsupport::Child;
using testsupport::WindowText;

// The visible main windows of a process, waiting up to 20 s for at least the given number.
std::vector<HWND> MainWindows(const Child& child, size_t atLeast) {
    std::vector<HWND> found;
    for (ULONGLONG end = GetTickCount64() + 20000; GetTickCount64() < end; Sleep(50)) {
        found = testsupport::MainWindowsOf(child.pi.dwProcessId);
        if (found.size() >= atLeast) break;
    }
    return found;
}

BOOL CALLBACK FindEditor(HWND window, LPARAM param) {
    wchar_t cls[32] = {};
    GetClassNameW(window, cls, 32);
    if (std::wstring(cls) == L"Scintilla" && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(param) = window;
        return FALSE;
    }
    return TRUE;
}

// The editor that shows the window's current document.
HWND EditorOf(HWND frame) {
    HWND editor = nullptr;
    EnumChildWindows(frame, FindEditor, reinterpret_cast<LPARAM>(&editor));
    return editor;
}

void TypeInto(HWND frame, const std::wstring& text) {
    HWND editor = EditorOf(frame);
    ASSERT_NE(editor, nullptr);
    SendMessageW(editor, SCI_DOCUMENTEND, 0, 0);
    for (wchar_t ch : text) SendMessageW(editor, WM_CHAR, ch, 0);
}

std::wstring EditorText(HWND frame) {
    HWND editor = EditorOf(frame);
    if (!editor) return L"<no editor>";
    wchar_t buffer[4096] = {};
    SendMessageW(editor, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

// Waits until the title says the text: the window's current document changed to what was asked.
bool WaitForTitle(HWND frame, const std::wstring& title) {
    for (ULONGLONG end = GetTickCount64() + 10000; GetTickCount64() < end; Sleep(50))
        if (WindowText(frame) == title) return true;
    return false;
}

// The backup texts the session file refers to, sorted, once they are the expected ones: a backup timer
// that fires while a text is typed saves a part of it, and the next backup brings the rest. After 15
// seconds, the texts as they stand.
std::vector<std::string> WaitForBackups(const std::wstring& folder, std::vector<std::string> expected) {
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> texts;
    for (ULONGLONG end = GetTickCount64() + 15000; GetTickCount64() < end; Sleep(100)) {
        texts.clear();
        IniFile ini;
        if (!ini.Load(JoinPath(folder, L"session.ini"))) continue;
        for (const std::wstring& section : ini.SectionNames())
            for (const auto& [key, value] : ini.Entries(section)) {
                const std::wstring backup = Field(value, 1);
                if (key.find(L".Tab") == std::wstring::npos || key.find(L".Disk") != std::wstring::npos ||
                    backup.empty() || backup == L"<none>")
                    continue;
                texts.push_back(Read(JoinPath(folder, L"backup\\" + backup)));
            }
        std::sort(texts.begin(), texts.end());
        if (texts == expected) break;
    }
    return texts;
}

// A portable copy of the program in a folder of its own, backing up every 2 seconds and starting in
// Advanced mode, with a file to change.
class KilledRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring built = JoinPath(testsupport::TestBinFolder(), L"..\\bin\\Orvane.exe");
        ASSERT_TRUE(FileExists(built)) << "Orvane.exe is built with the tests";
        exe_ = folder_ / L"Orvane.exe";
        ASSERT_TRUE(CopyFileW(built.c_str(), exe_.c_str(), FALSE));
        ASSERT_TRUE(WriteWholeFile(folder_ / L"portable", ""));
        ASSERT_TRUE(WriteWholeFile(folder_ / L"Orvane.ini",
                                   "[Windows]\r\nBackupInterval=2\r\nStartupMode=1\r\n[Update]\r\nAutomatic=0\r\n"));
        ASSERT_TRUE(WriteWholeFile(folder_ / L"kept.cpp", "int main() {}\r\n"));
    }
    // Every start is "-multi": the test must never hand over to an instance of another test.
    bool Start(Child& child, const std::wstring& args = L"") { return child.Start(exe_, L"-multi " + args, folder_.Path()); }

    testsupport::TempDir folder_;
    std::wstring exe_;
};

TEST_F(KilledRunTest, UnsavedWorkComesBackAfterTheProcessWasKilled) {
    Child first;
    ASSERT_TRUE(Start(first, L"kept.cpp"));
    std::vector<HWND> windows = MainWindows(first, 1);
    ASSERT_EQ(windows.size(), 1u);
    HWND frame = windows[0];
    ASSERT_TRUE(WaitForTitle(frame, L"kept.cpp - Orvane"));
    TypeInto(frame, L"// more");
    ASSERT_TRUE(WaitForTitle(frame, L"*kept.cpp - Orvane"));
    PostMessageW(frame, WM_COMMAND, cmd::FileNew, 0);
    ASSERT_TRUE(WaitForTitle(frame, L"Untitled 1 - Orvane"));
    TypeInto(frame, L"never saved");
    ASSERT_TRUE(WaitForTitle(frame, L"*Untitled 1 - Orvane"));
    const std::vector<std::string> backups{"int main() {}\r\n// more", "never saved"};
    EXPECT_EQ(WaitForBackups(folder_.Path(), backups), backups);
    first.Kill();

    Child second;
    ASSERT_TRUE(Start(second));
    windows = MainWindows(second, 1);
    ASSERT_EQ(windows.size(), 1u);
    frame = windows[0];
    ASSERT_TRUE(WaitForTitle(frame, L"*Untitled 1 - Orvane"));
    EXPECT_EQ(EditorText(frame), L"never saved");
    PostMessageW(frame, WM_COMMAND, cmd::WindowNextTab, 0);
    ASSERT_TRUE(WaitForTitle(frame, L"*kept.cpp - Orvane"));
    EXPECT_EQ(EditorText(frame), L"int main() {}\r\n// more");
    // The file on disk was never touched.
    EXPECT_EQ(Read(folder_ / L"kept.cpp"), "int main() {}\r\n");
}

// Changed, backed up, changed again and saved, then killed: the next start shows the file as saved,
// with no older text from the backup and no question about another program's change.
TEST_F(KilledRunTest, AKillAfterASaveBringsTheSavedFileBack) {
    Child first;
    ASSERT_TRUE(Start(first, L"kept.cpp"));
    std::vector<HWND> windows = MainWindows(first, 1);
    ASSERT_EQ(windows.size(), 1u);
    HWND frame = windows[0];
    ASSERT_TRUE(WaitForTitle(frame, L"kept.cpp - Orvane"));
    TypeInto(frame, L"// backed up");
    const std::vector<std::string> backedUp{"int main() {}\r\n// backed up"};
    ASSERT_EQ(WaitForBackups(folder_.Path(), backedUp), backedUp);
    TypeInto(frame, L" and saved");
    PostMessageW(frame, WM_COMMAND, cmd::FileSave, 0);
    ASSERT_TRUE(WaitForTitle(frame, L"kept.cpp - Orvane"));
    first.Kill();
    EXPECT_EQ(Read(folder_ / L"kept.cpp"), "int main() {}\r\n// backed up and saved");

    Child second;
    ASSERT_TRUE(Start(second));
    windows = MainWindows(second, 1);
    ASSERT_EQ(windows.size(), 1u);
    ASSERT_TRUE(WaitForTitle(windows[0], L"kept.cpp - Orvane")) << ToUtf8(WindowText(windows[0]));
    EXPECT_EQ(EditorText(windows[0]), L"int main() {}\r\n// backed up and saved");
    EXPECT_EQ(testsupport::FileNames(folder_ / L"backup"), std::vector<std::wstring>{});
}

TEST_F(KilledRunTest, TwoProcessesOnOneDataFolderKeepEachOthersWork) {
    Child first;
    ASSERT_TRUE(Start(first));
    std::vector<HWND> windows = MainWindows(first, 1);
    ASSERT_EQ(windows.size(), 1u);
    ASSERT_TRUE(WaitForTitle(windows[0], L"Untitled 1 - Orvane"));
    TypeInto(windows[0], L"from the first");
    const std::vector<std::string> firstOnly{"from the first"};
    ASSERT_EQ(WaitForBackups(folder_.Path(), firstOnly), firstOnly);

    // The second process does not take the first one's window over, and its saves keep its backup.
    Child second;
    ASSERT_TRUE(Start(second));
    windows = MainWindows(second, 1);
    ASSERT_EQ(windows.size(), 1u);
    ASSERT_TRUE(WaitForTitle(windows[0], L"Untitled 1 - Orvane"));
    TypeInto(windows[0], L"from the second");
    const std::vector<std::string> both{"from the first", "from the second"};
    EXPECT_EQ(WaitForBackups(folder_.Path(), both), both);
    // A save of the first process now, with the second one's backup in the folder, keeps it too.
    TypeInto(MainWindows(first, 1).at(0), L" again");
    const std::vector<std::string> bothAgain{"from the first again", "from the second"};
    EXPECT_EQ(WaitForBackups(folder_.Path(), bothAgain), bothAgain);
    EXPECT_EQ(testsupport::FileNames(JoinPath(folder_.Path(), L"backup")).size(), 2u);
    first.Kill();
    second.Kill();

    Child third;
    ASSERT_TRUE(Start(third));
    windows = MainWindows(third, 2);
    ASSERT_EQ(windows.size(), 2u);
    std::vector<std::wstring> texts;
    const std::wstring untitled = L"*Untitled ";
    for (HWND window : windows) {
        for (ULONGLONG end = GetTickCount64() + 10000; GetTickCount64() < end; Sleep(50))
            if (WindowText(window).compare(0, untitled.size(), untitled) == 0) break;
        EXPECT_EQ(WindowText(window).substr(0, untitled.size()), untitled);
        texts.push_back(EditorText(window));
    }
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"from the first again", L"from the second"}));
}

}  // namespace
