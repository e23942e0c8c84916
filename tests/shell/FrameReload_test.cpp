// Reloading and noticing changes on disk from real windows under Wine: files behind open documents
// are rewritten, deleted, moved away or locked, the window checks the disk, and every question is
// answered by a stand-in. Afterwards the document's text, state and path and every view's place are
// checked.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include <scintilla/Scintilla.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/HeldInput.h"
#include "dialogs/Progress.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "git/Git.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Frame.h"
#include "shell/SaveDialogs.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"
#include "text/TextTestSupport.h"

namespace {

using testsupport::Pump;

// What the stand-in dialogs were asked, and how they answer.
struct Questions {
    std::vector<std::wstring> asked;  // instruction + "|" + content
    std::vector<std::vector<std::wstring>> buttons;
    std::vector<Document*> activeWhenAsked;
    std::vector<int> answers;  // answered in order; -1 (Cancel) when they run out
    std::vector<std::wstring> errors;
    int saveQuestions = 0;
    Frame* frame = nullptr;       // the window whose active document is noted at each question
    bool checkAgainWhileAsking = false;
};
Questions* g_q = nullptr;

const std::wstring kHasNoChanges = L"The file has no unsaved changes in Orvane.";
const std::wstring kDiscards = L"Reloading discards your unsaved changes.";

class FrameReloadTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        TheSettings.DetectChanges = true;
        TheSettings.AutoReload = false;
        TheSettings.RestoreSession = false;
        g_q = &q_;
        savedlg::Hooks& hooks = savedlg::CurrentHooks();
        hooks.ask = [](HWND, const std::wstring& instruction, const std::wstring& content,
                       const std::vector<std::wstring>& buttons, int) {
            g_q->asked.push_back(instruction + L"|" + content);
            g_q->buttons.push_back(buttons);
            if (g_q->frame) g_q->activeWhenAsked.push_back(g_q->frame->ActiveDoc());
            // A second check while this question is open must not ask anything.
            if (g_q->checkAgainWhileAsking && g_q->frame) {
                g_q->checkAgainWhileAsking = false;
                g_q->frame->CheckDisk(nullptr);
            }
            if (g_q->answers.empty()) return -1;
            const int answer = g_q->answers.front();
            g_q->answers.erase(g_q->answers.begin());
            return answer;
        };
        hooks.showError = [](HWND, const std::wstring& instruction, const std::wstring& content) {
            g_q->errors.push_back(instruction + L"|" + content);
        };
        hooks.askSave = [](Frame*, Document*) {
            ++g_q->saveQuestions;
            return IDNO;
        };
    }

    void TearDown() override {
        savedlg::CurrentHooks().askSave = [](Frame*, Document*) { return IDNO; };
        DestroyWindows();
        savedlg::ResetHooks();
        ForgetDocuments();
        g_q = nullptr;
    }

    Frame* NewFrame() {
        Frame* frame = TheApp.NewFrame(UiMode::Advanced);
        EXPECT_NE(frame, nullptr);
        if (frame) SetWindowPos(frame->hwnd, nullptr, 0, 0, 900, 600, SWP_NOZORDER | SWP_NOMOVE);
        q_.frame = frame;
        return frame;
    }

    Document* OpenFile(Frame* frame, const std::wstring& name, const std::string& bytes) {
        return WriteAndShow(frame, temp_ / name, bytes);
    }

    // Another program rewrites the file; its time stamp moves on even when the size stays.
    static void Rewrite(const std::wstring& path, const std::string& bytes) {
        WIN32_FILE_ATTRIBUTE_DATA before{};
        GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &before);
        ASSERT_TRUE(WriteWholeFile(path, bytes));
        ULARGE_INTEGER t{};
        t.LowPart = before.ftLastWriteTime.dwLowDateTime;
        t.HighPart = before.ftLastWriteTime.dwHighDateTime;
        t.QuadPart += 10ull * 10000000ull;  // ten seconds later
        FILETIME later{t.LowPart, t.HighPart};
        HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        SetFileTime(file, nullptr, nullptr, &later);
        CloseHandle(file);
    }

    // Types into the document through the window, so it has unsaved changes.
    static void Edit(Frame* frame, const char* text) {
        EditorView& view = frame->panes[frame->activePane].view;
        view.Call(SCI_DOCUMENTEND);
        view.Call(SCI_REPLACESEL, 0, reinterpret_cast<sptr_t>(text));
        Pump();
    }

    static std::string Text(Document* doc) { return doc->Utf8Text(); }

    static std::string Numbered(int lines, const char* word) {
        std::string text;
        for (int i = 0; i < lines; ++i) text += std::string(word) + " " + std::to_string(i) + "\n";
        return text;
    }

    Questions q_;
    testsupport::TempDir temp_;
};

// ---- A changed file ----

struct ChangeCase {
    const char* name;
    bool autoReload;
    bool modified;                 // unsaved changes in the window before the check
    std::vector<int> answers;      // to the question, when one comes
    bool expectQuestion;
    const std::wstring* content;   // the question's content line
    bool expectReloaded;
};

TEST_F(FrameReloadTest, AChangedFileIsReloadedOrKeptAsAnsweredAndReportedOnce) {
    const ChangeCase cases[] = {
        {"auto reload, no changes", true, false, {}, false, nullptr, true},
        {"no changes, Reload", false, false, {0}, true, &kHasNoChanges, true},
        {"no changes, Keep my version", false, false, {1}, true, &kHasNoChanges, false},
        {"no changes, Cancel", false, false, {-1}, true, &kHasNoChanges, false},
        {"auto reload, unsaved changes, Reload", true, true, {0}, true, &kDiscards, true},
        {"auto reload, unsaved changes, Keep my version", true, true, {1}, true, &kDiscards, false},
        {"unsaved changes, Cancel", false, true, {-1}, true, &kDiscards, false},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        q_ = Questions{};
        TheSettings.AutoReload = c.autoReload;
        Frame* frame = NewFrame();
        Document* doc = OpenFile(frame, L"a.txt", "one\ntwo\n");
        if (c.modified) Edit(frame, "mine\n");
        const std::string before = Text(doc);
        Rewrite(doc->path, "one\nTWO\nthree\n");
        q_.answers = c.answers;

        frame->CheckDisk(nullptr);

        if (c.expectQuestion) {
            ASSERT_EQ(q_.asked.size(), 1u);
            EXPECT_EQ(q_.asked[0], L"a.txt was changed by another program. Reload it?|" + *c.content);
            EXPECT_EQ(q_.buttons[0], (std::vector<std::wstring>{L"&Reload", L"&Keep my version"}));
        } else {
            EXPECT_TRUE(q_.asked.empty());
        }
        EXPECT_EQ(Text(doc), c.expectReloaded ? "one\nTWO\nthree\n" : before);
        EXPECT_EQ(doc->modified, c.modified && !c.expectReloaded);
        EXPECT_FALSE(frame->checkingDisk);
        EXPECT_TRUE(q_.errors.empty());

        // The same change is not reported again, neither by a direct check nor by the posted ones.
        const size_t asked = q_.asked.size();
        frame->CheckDisk(nullptr);
        PostMessageW(frame->hwnd, kMsgCheckDisk, 0, 0);
        PostMessageW(frame->hwnd, kMsgCheckDisk, 1, 0);
        Pump();
        EXPECT_EQ(q_.asked.size(), asked);

        // A further change is, or is reloaded quietly.
        const bool quiet = c.autoReload && !doc->modified;
        Rewrite(doc->path, "again\n");
        q_.answers = {0};
        frame->CheckDisk(doc);
        EXPECT_EQ(q_.asked.size(), asked + (quiet ? 0 : 1));
        EXPECT_EQ(Text(doc), "again\n");
        TearDown();
        SetUp();
    }
}

TEST_F(FrameReloadTest, NothingIsCheckedWhileDetectionIsOffOrAnotherCheckIsAsking) {
    TheSettings.AutoReload = false;
    Frame* frame = NewFrame();
    Document* a = OpenFile(frame, L"a.txt", "a\n");
    Document* b = OpenFile(frame, L"b.txt", "b\n");
    Rewrite(a->path, "a2\n");
    Rewrite(b->path, "b2\n");

    TheSettings.DetectChanges = false;
    frame->CheckDisk(nullptr);
    EXPECT_TRUE(q_.asked.empty());

    // The questions come one after the other, in tab order, each with its document's tab active;
    // a check started while one is open does nothing.
    TheSettings.DetectChanges = true;
    q_.checkAgainWhileAsking = true;
    q_.answers = {0, 0};
    frame->CheckDisk(nullptr);
    ASSERT_EQ(q_.asked.size(), 2u);
    EXPECT_EQ(q_.asked[0], L"a.txt was changed by another program. Reload it?|" + kHasNoChanges);
    EXPECT_EQ(q_.asked[1], L"b.txt was changed by another program. Reload it?|" + kHasNoChanges);
    EXPECT_EQ(q_.activeWhenAsked, (std::vector<Document*>{a, b}));
    EXPECT_EQ(Text(a), "a2\n");
    EXPECT_EQ(Text(b), "b2\n");
    EXPECT_FALSE(frame->checkingDisk);
}

TEST_F(FrameReloadTest, ATabSwitchChecksTheNewTabAndActivationChecksEveryDocument) {
    Frame* frame = NewFrame();
    Document* a = OpenFile(frame, L"a.txt", "a\n");
    Document* b = OpenFile(frame, L"b.txt", "b\n");
    Document* c = OpenFile(frame, L"c.txt", "c\n");
    Pump();
    Rewrite(a->path, "a2\n");
    Rewrite(b->path, "b2\n");
    Rewrite(c->path, "c2\n");

    // The tab switch posts a check of the new tab alone. (Checks of every document that the window's
    // own activation may have posted meanwhile are left out.)
    q_.answers = {1};
    frame->ActivateTab(0, frame->TabIndexOf(0, b), false);
    MSG msg;
    int posted = 0;
    while (PeekMessageW(&msg, frame->hwnd, kMsgCheckDisk, kMsgCheckDisk, PM_REMOVE))
        if (msg.wParam == 1) {
            ++posted;
            DispatchMessageW(&msg);
        }
    EXPECT_EQ(posted, 1);
    ASSERT_EQ(q_.asked.size(), 1u);
    EXPECT_EQ(q_.asked[0].substr(0, 6), L"b.txt ");

    q_.answers = {1, 1};
    SendMessageW(frame->hwnd, kMsgCheckDisk, 0, 0);
    ASSERT_EQ(q_.asked.size(), 3u);
    EXPECT_EQ(q_.asked[1].substr(0, 6), L"a.txt ");
    EXPECT_EQ(q_.asked[2].substr(0, 6), L"c.txt ");
}

// ---- Views keep their place ----

TEST_F(FrameReloadTest, EveryViewOfEveryWindowKeepsCaretSelectionScrollAndFolds) {
    TheSettings.AutoReload = true;
    // A C++ file with two foldable blocks and enough lines to scroll.
    std::string text = "int a() {\n" + Numbered(20, "  x") + "}\n" + "int b() {\n" + Numbered(20, "  y") + "}\n" +
                       Numbered(60, "z");
    Frame* first = NewFrame();
    Document* doc = OpenFile(first, L"keep.cpp", text);
    first->MoveToOtherView(true);
    Pump();
    Frame* second = NewFrame();
    second->ShowDoc(doc, true, -1, false);
    Pump();
    ASSERT_TRUE(first->split);

    struct Place {
        EditorView* view;
        int64_t anchor, caret, firstLine;
        int foldLine;  // -1 none
    };
    std::vector<Place> places = {
        {&first->panes[0].view, 30, 40, 25, 0},
        {&first->panes[1].view, 250, 240, 50, -1},
        {&second->panes[0].view, 5, 5, 0, 22},
    };
    for (const Place& p : places) {
        ASSERT_EQ(p.view->doc, doc);
        p.view->Call(SCI_COLOURISE, 0, -1);
        if (p.foldLine >= 0) {
            ASSERT_TRUE(p.view->Call(SCI_GETFOLDLEVEL, p.foldLine) & SC_FOLDLEVELHEADERFLAG);
            p.view->Call(SCI_FOLDLINE, p.foldLine, SC_FOLDACTION_CONTRACT);
        }
        p.view->Call(SCI_SETSEL, p.anchor, p.caret);
        p.view->Call(SCI_SETFIRSTVISIBLELINE, p.view->Call(SCI_VISIBLEFROMDOCLINE, p.firstLine));
    }
    // Folds belong to each view: a fold in one view is not one in another.
    ASSERT_FALSE(first->panes[0].view.Call(SCI_GETFOLDEXPANDED, 0));
    ASSERT_TRUE(second->panes[0].view.Call(SCI_GETFOLDEXPANDED, 0));

    // The same lines with a change near the end.
    Rewrite(doc->path, text + "tail\n");
    first->CheckDisk(nullptr);
    ASSERT_TRUE(q_.asked.empty());
    ASSERT_EQ(Text(doc), text + "tail\n");

    for (const Place& p : places) {
        SCOPED_TRACE(p.anchor);
        EXPECT_EQ(p.view->Call(SCI_GETANCHOR), p.anchor);
        EXPECT_EQ(p.view->Call(SCI_GETCURRENTPOS), p.caret);
        EXPECT_EQ(p.view->Call(SCI_DOCLINEFROMVISIBLE, p.view->Call(SCI_GETFIRSTVISIBLELINE)), p.firstLine);
        for (int line : {0, 22})
            EXPECT_EQ(p.view->Call(SCI_GETFOLDEXPANDED, line) == 0, line == p.foldLine) << line;
    }
}

TEST_F(FrameReloadTest, AFollowedFileIsReloadedWithoutAskingAndShowsItsEnd) {
    Frame* frame = NewFrame();
    Document* doc = OpenFile(frame, L"log.txt", Numbered(50, "line"));
    doc->monitoring = true;
    EditorView& view = frame->panes[0].view;
    view.Call(SCI_GOTOPOS, 0);

    // Grown, only the new lines are appended and the reader keeps the place; rewritten, the whole file is
    // read again and shown from its end.
    struct Step {
        const char* name;
        std::string disk;
        bool atEnd;
    };
    const Step steps[] = {
        {"grown", Numbered(50, "line") + Numbered(30, "more"), false},
        {"rewritten", Numbered(10, "new"), true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        Rewrite(doc->path, s.disk);
        frame->CheckDisk(nullptr);
        EXPECT_TRUE(q_.asked.empty());
        EXPECT_EQ(Text(doc), s.disk);
        EXPECT_EQ(view.Call(SCI_GETCURRENTPOS), s.atEnd ? view.Call(SCI_GETLENGTH) : 0);
    }

    // The once-a-second follow works even while detection is off: a file that grew is appended to,
    // keeping the reader's place, and one rewritten is read again.
    TheSettings.DetectChanges = false;
    view.Call(SCI_GOTOPOS, 0);
    Rewrite(doc->path, Numbered(10, "new") + Numbered(5, "tock"));
    SendMessageW(frame->hwnd, WM_TIMER, kTimerTick, 0);
    EXPECT_EQ(Text(doc), Numbered(10, "new") + Numbered(5, "tock"));
    EXPECT_EQ(view.Call(SCI_GETCURRENTPOS), 0) << "appended, not read again";
    Rewrite(doc->path, "tick\n");
    SendMessageW(frame->hwnd, WM_TIMER, kTimerTick, 0);
    EXPECT_EQ(Text(doc), "tick\n");

    // A file that cannot be opened at the moment is left as it is, without an error; once it can be
    // opened again the next tick follows it.
    Rewrite(doc->path, "opened\n");
    HANDLE lock = CreateFileW(doc->path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    SendMessageW(frame->hwnd, WM_TIMER, kTimerTick, 0);
    EXPECT_TRUE(q_.errors.empty());
    EXPECT_EQ(Text(doc), "tick\n");
    CloseHandle(lock);
    SendMessageW(frame->hwnd, WM_TIMER, kTimerTick, 0);
    EXPECT_TRUE(q_.errors.empty());
    EXPECT_EQ(Text(doc), "opened\n");

    // A followed file that disappeared is not reloaded every second: it keeps its text, and the
    // disk check reports it once.
    DeleteFileW(doc->path.c_str());
    SendMessageW(frame->hwnd, WM_TIMER, kTimerTick, 0);
    SendMessageW(frame->hwnd, WM_TIMER, kTimerTick, 0);
    EXPECT_TRUE(q_.errors.empty());
    EXPECT_EQ(Text(doc), "opened\n");
    TheSettings.DetectChanges = true;
    frame->CheckDisk(nullptr);
    ASSERT_EQ(q_.asked.size(), 1u);
    EXPECT_EQ(q_.asked[0].substr(0, q_.asked[0].find(L'|')), L"log.txt was deleted or moved.");
}

// ---- Unsaved changes are never silently replaced ----

TEST_F(FrameReloadTest, UnsavedChangesAreAskedAboutEvenWhenFollowedOrAutoReloading) {
    TheSettings.AutoReload = true;
    Frame* frame = NewFrame();
    Document* doc = OpenFile(frame, L"mine.txt", "disk\n");
    doc->monitoring = true;
    Edit(frame, "edit\n");
    ASSERT_TRUE(doc->modified);
    Rewrite(doc->path, "disk\nother\n");

    // Neither the timer nor a check reloads it behind the user's back.
    SendMessageW(frame->hwnd, WM_TIMER, kTimerTick, 0);
    EXPECT_EQ(Text(doc), "disk\nedit\n");
    q_.answers = {1};
    frame->CheckDisk(nullptr);
    ASSERT_EQ(q_.asked.size(), 1u);
    EXPECT_EQ(q_.asked[0], L"mine.txt was changed by another program. Reload it?|" + kDiscards);
    EXPECT_EQ(Text(doc), "disk\nedit\n");
    EXPECT_TRUE(doc->modified);
}

// ---- A file that disappeared ----

TEST_F(FrameReloadTest, ADeletedFileIsReportedOnceAndKeptAsUnsaved) {
    struct GoneCase {
        const char* name;
        int answer;    // 0 Keep, -1 Cancel
        bool canSave;  // the file's folder is still there
        void (*remove)(const std::wstring& folder, const std::wstring& path);
    };
    const GoneCase cases[] = {
        {"deleted, Keep", 0, true, [](const std::wstring&, const std::wstring& path) { DeleteFileW(path.c_str()); }},
        {"folder moved away, Cancel", -1, false,
         [](const std::wstring& folder, const std::wstring&) {
             MoveFileW(folder.c_str(), (folder + L"-moved").c_str());
         }},
        {"replaced by a folder, Keep", 0, true,
         [](const std::wstring&, const std::wstring& path) {
             DeleteFileW(path.c_str());
             CreateDirectoryW(path.c_str(), nullptr);
         }},
    };
    for (const GoneCase& c : cases) {
        SCOPED_TRACE(c.name);
        q_ = Questions{};
        Frame* frame = NewFrame();
        const std::wstring folder = temp_ / L"sub";
        CreateDirectoryW(folder.c_str(), nullptr);
        const std::wstring path = folder + L"\\gone.txt";
        WriteWholeFile(path, "kept text\n");
        OpenRequest request;
        request.path = path;
        std::wstring error;
        Document* doc = TheApp.OpenPath(request, error);
        ASSERT_NE(doc, nullptr);
        frame->ShowDoc(doc, true, -1, false);
        OpenFile(frame, L"other.txt", "other\n");  // the deleted one's tab is not the active one
        c.remove(folder, path);
        q_.answers = {c.answer};

        frame->CheckDisk(nullptr);
        ASSERT_EQ(q_.asked.size(), 1u);
        EXPECT_EQ(q_.asked[0],
                  L"gone.txt was deleted or moved.|Keep it open in Orvane? You can save it again to recreate the file.");
        EXPECT_EQ(q_.buttons[0], (std::vector<std::wstring>{L"&Keep", L"&Close"}));
        EXPECT_EQ(q_.activeWhenAsked, std::vector<Document*>{doc});
        EXPECT_EQ(Text(doc), "kept text\n");
        EXPECT_EQ(doc->path, path);
        EXPECT_TRUE(doc->modified);
        EXPECT_TRUE(doc->forceModified);
        EXPECT_TRUE(doc->goneNoticed);

        frame->CheckDisk(nullptr);
        PostMessageW(frame->hwnd, kMsgCheckDisk, 0, 0);
        Pump();
        EXPECT_EQ(q_.asked.size(), 1u);

        // Saving writes the file again.
        if (c.canSave) {
            if (FolderExists(path)) RemoveDirectoryW(path.c_str());
            EXPECT_TRUE(frame->SaveDoc(doc));
            std::string bytes;
            EXPECT_TRUE(ReadWholeFile(path, bytes));
            EXPECT_EQ(bytes, "kept text\n");
            EXPECT_FALSE(doc->modified);
        }
        TearDown();
        testsupport::TempDir::RemoveTree(folder);
        testsupport::TempDir::RemoveTree(folder + L"-moved");
        SetUp();
    }
}

// "&Close" closes the deleted document's tabs in this window; a modified document that only this
// window shows closes through the save question, so its unsaved text is not lost unasked.
TEST_F(FrameReloadTest, CloseClosesTheDeletedDocumentsTabsInThisWindowOnly) {
    Frame* other = NewFrame();
    Frame* frame = NewFrame();
    Document* doc = OpenFile(frame, L"gone.txt", "text\n");
    Edit(frame, "unsaved\n");
    frame->MoveToOtherView(true);
    other->ShowDoc(doc, true, -1, false);
    Pump();
    ASSERT_EQ(frame->TabIndexOf(1, doc), 0);
    // One with unsaved changes that only this window shows: asked about first ("Don't Save" here).
    frame->FocusPane(0);
    Document* solo = OpenFile(frame, L"solo.txt", "solo\n");
    Edit(frame, "unsaved\n");
    ASSERT_TRUE(solo->modified);
    DeleteFileW(doc->path.c_str());
    DeleteFileW(solo->path.c_str());

    q_.answers = {1, 1};
    frame->CheckDisk(nullptr);
    ASSERT_EQ(q_.asked.size(), 2u);
    EXPECT_EQ(q_.asked[1].substr(0, 28), L"solo.txt was deleted or move");
    EXPECT_EQ(q_.saveQuestions, 1);
    EXPECT_FALSE(frame->HasDoc(doc));
    EXPECT_FALSE(frame->HasDoc(solo));
    ASSERT_TRUE(other->HasDoc(doc));
    EXPECT_EQ(Text(doc), "text\nunsaved\n");
    for (const auto& open : OpenDocuments()) EXPECT_NE(open.get(), solo);

    // The other window was told already: it does not ask again.
    q_.frame = other;
    other->CheckDisk(nullptr);
    EXPECT_EQ(q_.asked.size(), 2u);

    // Cancel at the save question keeps the document open with its text.
    q_.frame = frame;
    Document* kept = OpenFile(frame, L"kept.txt", "kept\n");
    Edit(frame, "unsaved\n");
    DeleteFileW(kept->path.c_str());
    q_.answers = {1};
    savedlg::CurrentHooks().askSave = [](Frame*, Document*) {
        ++g_q->saveQuestions;
        return IDCANCEL;
    };
    frame->CheckDisk(nullptr);
    EXPECT_EQ(q_.saveQuestions, 2);
    ASSERT_TRUE(frame->HasDoc(kept));
    EXPECT_EQ(Text(kept), "kept\nunsaved\n");
}

// ---- Reload from Disk and reopening ----

TEST_F(FrameReloadTest, ReloadFromDiskAsksOnlyAboutUnsavedChanges) {
    struct ReloadCase {
        const char* name;
        bool modified;
        int answer;
        bool expectQuestion;
        bool expectReloaded;
    };
    const ReloadCase cases[] = {
        {"no changes", false, -1, false, true},
        {"unsaved changes, Reload", true, 0, true, true},
        {"unsaved changes, Cancel", true, -1, true, false},
    };
    for (const ReloadCase& c : cases) {
        SCOPED_TRACE(c.name);
        q_ = Questions{};
        Frame* frame = NewFrame();
        Document* doc = OpenFile(frame, L"r.txt", "old\n");
        if (c.modified) Edit(frame, "mine\n");
        const std::string before = Text(doc);
        Rewrite(doc->path, "new\n");
        q_.answers = {c.answer};

        EXPECT_EQ(frame->ReloadDoc(doc, std::nullopt, true), c.expectReloaded);
        if (c.expectQuestion) {
            ASSERT_EQ(q_.asked.size(), 1u);
            EXPECT_EQ(q_.asked[0], L"Reload r.txt from disk?|Your unsaved changes will be lost.");
            EXPECT_EQ(q_.buttons[0], std::vector<std::wstring>{L"&Reload"});
        } else {
            EXPECT_TRUE(q_.asked.empty());
        }
        EXPECT_EQ(Text(doc), c.expectReloaded ? "new\n" : before);
        EXPECT_EQ(doc->modified, !c.expectReloaded);
        EXPECT_EQ(doc->ChangedOnDisk(), !c.expectReloaded);
        TearDown();
        SetUp();
    }

    // Nothing to reload for a document without a file.
    q_ = Questions{};
    Frame* frame = NewFrame();
    Document* untitled = TheApp.NewUntitled();
    frame->ShowDoc(untitled, true, -1, false);
    EXPECT_FALSE(frame->ReloadDoc(untitled, std::nullopt, true));
    EXPECT_FALSE(frame->ReloadDoc(nullptr, std::nullopt, true));
    EXPECT_TRUE(q_.asked.empty());
    EXPECT_TRUE(q_.errors.empty());
}

int g_looks = 0;
bool CountLook(int) {
    ++g_looks;
    return false;
}

// Reload from Disk of a text of many MiB: the file is read and decoded on a worker and its text lands a
// piece at a time while the window answers, the history emptied and the saved state at the new text as
// before. Esc, while the file is read or while the text lands, leaves the text, its history, its saved
// state and the view as they were, with nothing said. (The text went in with one call, which held the
// window for seconds at 130 MB, and Esc did nothing.)
TEST_F(FrameReloadTest, ReloadOfMuchTextKeepsTheWindowAnsweringAndStopsOnEsc) {
    const std::string old = Numbered(500000, "old");
    const std::string fresh = Numbered(500000, "fresh");
    enum class Esc { None, WhileReading, WhileLanding };
    const struct Case {
        const char* name;
        Esc esc;
    } cases[] = {{"nothing pressed", Esc::None}, {"Esc while it reads", Esc::WhileReading},
                 {"Esc while the text lands", Esc::WhileLanding}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        q_ = Questions{};
        // The window's own look at the disk, as it is activated again when a progress window that a slow
        // machine shows closes, would ask about the change that a stopped reload leaves: not looked at here.
        TheSettings.DetectChanges = false;
        Frame* frame = NewFrame();
        Document* doc = OpenFile(frame, L"big.txt", old);
        EditorView& view = frame->panes[0].view;
        // An edit saved: something to undo, and the saved state at it.
        view.Call(SCI_INSERTTEXT, 0, reinterpret_cast<sptr_t>("x"));
        view.Call(SCI_SETSAVEPOINT);
        Pump();
        ASSERT_FALSE(doc->modified);
        view.SetSel(1000, 2000);
        view.Call(SCI_SETFIRSTVISIBLELINE, 3000);
        ViewState before;
        view.SaveViewState(before);
        Rewrite(doc->path, fresh);
        if (c.esc == Esc::WhileReading) PostMessageW(view.hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
        std::optional<texttest::EscOnceChanged> esc;
        if (c.esc == Esc::WhileLanding) esc.emplace(view.hwnd);
        g_looks = 0;
        dialogs::SetProgressLookHookForTests(CountLook);
        frame->RunCommand(cmd::FileReload);
        dialogs::SetProgressLookHookForTests(nullptr);
        if (esc) {
            EXPECT_TRUE(esc->Stop()) << "the text landed before Esc could be given";
        }
        Pump();
        EXPECT_TRUE(q_.asked.empty()) << (q_.asked.empty() ? "" : ToUtf8(q_.asked[0]));
        EXPECT_TRUE(q_.errors.empty());
        EXPECT_FALSE(held::Any());
        EXPECT_FALSE(doc->modified);
        EXPECT_FALSE(view.Call(SCI_GETMODIFY));
        if (c.esc == Esc::None) {
            EXPECT_GT(g_looks, 0) << "the window's thread read the file without answering";
            EXPECT_TRUE(Text(doc) == fresh) << Text(doc).size() << " bytes";
            EXPECT_FALSE(view.Call(SCI_CANUNDO));
            EXPECT_FALSE(doc->ChangedOnDisk());
        } else {
            EXPECT_TRUE(Text(doc) == "x" + old) << Text(doc).size() << " bytes";
            EXPECT_TRUE(view.Call(SCI_CANUNDO));
            EXPECT_FALSE(view.Call(SCI_CANREDO));
            EXPECT_TRUE(doc->ChangedOnDisk());
            ViewState after;
            view.SaveViewState(after);
            EXPECT_EQ(after.selections, before.selections);
            EXPECT_EQ(after.firstLine, before.firstLine);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(FrameReloadTest, ReopeningWithAnEncodingReadsTheFileAgainInIt) {
    Frame* frame = NewFrame();
    Document* doc = OpenFile(frame, L"latin.txt", "caf\xC3\xA9\n");  // UTF-8 bytes of "café"
    doc->forceModified = true;
    frame->ReopenWithEncoding(doc, Encoding{1252, false}, true);
    EXPECT_EQ(doc->encoding.codePage, 1252u);
    EXPECT_EQ(Text(doc), "caf\xC3\x83\xC2\xA9\n");  // each byte read as its own character
    EXPECT_FALSE(doc->forceModified);
    EXPECT_FALSE(doc->modified);
}

// Reload from Disk keeps an encoding the user chose for the file: a Big5 file stays Big5, so that a Big5
// character typed afterwards is saved in Big5 without a question (read again as the ANSI code page, the
// question's default wrote every Big5 character double-encoded).
TEST_F(FrameReloadTest, ReloadFromDiskKeepsTheEncodingTheUserChose) {
    const std::string text = "\xE4\xB8\xAD\xE6\x96\x87 text\n";  // two Chinese characters
    std::string big5;
    ASSERT_TRUE(EncodeText(text, Encoding{950, false}, big5));
    Frame* frame = NewFrame();
    Document* doc = OpenFile(frame, L"big5.txt", big5);
    frame->ReopenWithEncoding(doc, Encoding{950, false}, true);
    ASSERT_EQ(doc->encoding, (Encoding{950, false}));
    EXPECT_TRUE(frame->ReloadDoc(doc, std::nullopt, true));
    EXPECT_EQ(doc->encoding, (Encoding{950, false}));
    EXPECT_EQ(Text(doc), text);
    frame->panes[0].view.Call(SCI_INSERTTEXT, 0, reinterpret_cast<sptr_t>("\xE4\xB8\xAD"));
    EXPECT_TRUE(frame->SaveDoc(doc));
    EXPECT_TRUE(q_.asked.empty());
    std::string want;
    ASSERT_TRUE(EncodeText("\xE4\xB8\xAD" + text, Encoding{950, false}, want));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(doc->path, bytes));
    EXPECT_EQ(bytes, want);
}

TEST_F(FrameReloadTest, AFailedReloadSaysWhyAndKeepsEverythingUntilItWorks) {
    TheSettings.AutoReload = true;
    Frame* frame = NewFrame();
    Document* doc = OpenFile(frame, L"locked.txt", Numbered(80, "old"));
    EditorView& view = frame->panes[0].view;
    view.Call(SCI_SETSEL, 100, 120);
    view.Call(SCI_SETFIRSTVISIBLELINE, 30);
    doc->forceModified = true;
    Rewrite(doc->path, "new\n");
    HANDLE lock = CreateFileW(doc->path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);

    frame->CheckDisk(nullptr);
    ASSERT_EQ(q_.errors.size(), 1u);
    const std::wstring instruction = L"Could not reload locked.txt|";
    EXPECT_EQ(q_.errors[0].substr(0, instruction.size()), instruction);
    EXPECT_GT(q_.errors[0].size(), instruction.size());  // with the reason
    EXPECT_EQ(Text(doc), Numbered(80, "old"));
    EXPECT_TRUE(doc->forceModified);
    EXPECT_EQ(view.Call(SCI_GETANCHOR), 100);
    EXPECT_EQ(view.Call(SCI_GETCURRENTPOS), 120);
    EXPECT_EQ(view.Call(SCI_GETFIRSTVISIBLELINE), 30);

    // The change is still pending: once the file can be read the next check reloads it.
    CloseHandle(lock);
    frame->CheckDisk(nullptr);
    EXPECT_EQ(q_.errors.size(), 1u);
    EXPECT_EQ(Text(doc), "new\n");
    EXPECT_FALSE(doc->forceModified);
}

TEST_F(FrameReloadTest, AReadOnlyFileIsReloadedAndItsAttributeTaken) {
    TheSettings.AutoReload = true;
    Frame* frame = NewFrame();
    Document* doc = OpenFile(frame, L"ro.txt", "before\n");
    ASSERT_FALSE(doc->readOnlyOnDisk);
    Rewrite(doc->path, "after\n");
    ASSERT_TRUE(SetFileAttributesW(doc->path.c_str(), FILE_ATTRIBUTE_READONLY));

    frame->CheckDisk(nullptr);
    EXPECT_TRUE(q_.asked.empty());
    EXPECT_TRUE(q_.errors.empty());
    EXPECT_EQ(Text(doc), "after\n");
    EXPECT_TRUE(doc->readOnlyOnDisk);
    SetFileAttributesW(doc->path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// ---- A file read elsewhere ----

TEST_F(FrameReloadTest, AppliedTextKeepsTheViewsAndAsksForNewChangeMarks) {
    Frame* frame = NewFrame();
    Document* doc = OpenFile(frame, L"applied.txt", Numbered(40, "a"));
    doc->git = std::make_shared<GitState>();
    doc->git->headText = std::make_shared<const std::string>(Numbered(40, "a"));
    doc->git->marksChangeCount = doc->changeCount;
    doc->forceModified = true;
    EditorView& view = frame->panes[0].view;
    view.Call(SCI_SETSEL, 50, 60);
    const int64_t changes = doc->changeCount;

    DecodedFile decoded;
    decoded.encoding = doc->encoding;
    decoded.text = Numbered(40, "b");
    decoded.eol = 2;
    frame->ApplyReloaded(doc, decoded);

    EXPECT_EQ(Text(doc), Numbered(40, "b"));
    EXPECT_FALSE(doc->modified);
    EXPECT_FALSE(doc->forceModified);
    EXPECT_GT(doc->changeCount, changes);
    EXPECT_EQ(doc->git->marksChangeCount, -1);
    EXPECT_EQ(view.Call(SCI_GETANCHOR), 50);
    EXPECT_EQ(view.Call(SCI_GETCURRENTPOS), 60);
    EXPECT_EQ(view.Call(SCI_GETEOLMODE), SC_EOL_LF);
}

}  // namespace
