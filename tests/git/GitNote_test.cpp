// The last-change note, the hover tip and the Git commands in real windows, with jobs answered
// without git (HEAD text and blame given by the test), a clock moved by the test and timers fired
// by it.
#include <gtest/gtest.h>

#include "git/GitWindowSupport.h"
#include "large/HexView.h"
#include "document/Styling.h"
#include "lsp/Lsp.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "text/Compare.h"

using gittest::GitWindowTest;
using gittest::ScopedVariable;
using gittest::WriteBytes;

namespace {

const std::string kHead = "one\ntwo\nthree\nfour\nfive\nsix\n";
// The text shown: "typed" added as line 1, so lines 2 to 7 are HEAD's 1 to 6.
const std::string kTyped = "one\ntyped\ntwo\nthree\nfour\nfive\nsix\n";
constexpr int64_t kNow = 1704164645;
const std::string kIdA = "aaaaaaa111111111111111111111111111111111";
const std::string kIdB = "bbbbbbb222222222222222222222222222222222";

int64_t FixedNow() { return kNow; }

// HEAD lines 0 to 2 by Ann two days ago, 3 to 5 by Bob without an author time.
std::shared_ptr<git::Blame> TwoCommits(std::wstring summaryA = L"First words") {
    auto blame = std::make_shared<git::Blame>();
    blame->commits.push_back({kIdA, L"Ann Example", std::move(summaryA), kNow - 2 * 86400});
    blame->commits.push_back({kIdB, L"Bob", L"Later words", 0});
    blame->lineCommit = {0, 0, 0, 1, 1, 1};
    return blame;
}

class GitNote : public GitWindowTest {
protected:
    void SetUp() override {
        GitWindowTest::SetUp();
        git::SetNowForTests(&FixedNow);
        ASSERT_TRUE(EnsureFolder(dir_ / L"repo\\.git"));
        CountJobs(kHead);
        BlameAnswer() = TwoCommits();
    }
    void TearDown() override {
        lsp::ClientStarted = false;
        for (const auto& doc : OpenDocuments()) doc->lsp = nullptr;
        GitWindowTest::TearDown();
        git::SetNowForTests(nullptr);
    }
    std::wstring InRepo(const std::wstring& name) const { return dir_ / (L"repo\\" + name); }

    // Opens the file in the window and waits for its HEAD text and current marks.
    Document* ShowTracked(Frame* frame, const std::wstring& name, const std::string& bytes = kTyped) {
        Document* doc = WriteAndShow(frame, InRepo(name), bytes);
        if (!doc) return nullptr;
        ext::GitUpdate(frame);
        if (git::WorkerWindow()) Fire(git::kTimerRefresh);
        EXPECT_TRUE(Until([&] { return doc->git && doc->git->headText && MarksCurrent(doc); }));
        return doc;
    }
    // The caret moves to the line (the window takes the note away at once), rests there, and the
    // window's note timer fires.
    static void RestOn(Frame* frame, int64_t line) {
        EditorView& view = ActiveView(frame);
        view.GoToLine(line);
        UpdateWindow(view.hwnd);
        testsupport::Pump();
        Fire(git::LastChangeNote(frame).timer);
    }
    static bool BlameIn(const Document* doc) { return Settled() && doc->git && doc->git->blame; }
    // The end-of-line notes of the view's document, by line.
    static std::map<int64_t, std::string> Notes(const EditorView& view) {
        std::map<int64_t, std::string> notes;
        const int64_t lines = view.Call(SCI_GETLINECOUNT);
        for (int64_t line = 0; line < lines; ++line) {
            const auto length = view.Call(SCI_EOLANNOTATIONGETTEXT, static_cast<uptr_t>(line), 0);
            if (length <= 0) continue;
            std::string text(static_cast<size_t>(length) + 1, '\0');
            view.Call(SCI_EOLANNOTATIONGETTEXT, static_cast<uptr_t>(line), reinterpret_cast<sptr_t>(text.data()));
            text.resize(static_cast<size_t>(length));
            notes[line] = text;
        }
        return notes;
    }
    // A problem the language server published for the line (no server runs: the state is made here).
    static void AddProblem(Document* doc, int32_t line) {
        TheSettings.LspEnabled = true;
        lsp::ClientStarted = true;
        auto state = std::make_shared<LspDoc>();
        state->docId = doc->id;
        lsp::DocDiagnostic problem;
        problem.line = line;
        problem.severity = 1;
        problem.message = L"expected ';'";
        state->diagnostics.push_back(problem);
        doc->lsp = state;
    }
    static void RemoveProblems(Document* doc) {
        doc->lsp = nullptr;
        lsp::ClientStarted = false;
        TheSettings.LspEnabled = false;
    }

    testsupport::TempDir dir_;
};

using NoteMap = std::map<int64_t, std::string>;

}  // namespace

TEST_F(GitNote, TheNoteFollowsTheRestingCaret) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* doc = ShowTracked(frame, L"a.txt");
    ASSERT_NE(doc, nullptr);
    EditorView& view = ActiveView(frame);
    EolNote& slot = git::LastChangeNote(frame);

    // A typed line needs no blame.
    RestOn(frame, 1);
    EXPECT_EQ(Notes(view), (NoteMap{{1, "Not committed yet"}}));
    EXPECT_EQ(slot.docId, doc->id);
    EXPECT_EQ(slot.line, 1);

    // A committed line below the typed one: its HEAD line's commit, once the blame is there.
    RestOn(frame, 3);
    ASSERT_TRUE(Until([&] { return BlameIn(doc); }));
    EXPECT_EQ(Notes(view), (NoteMap{{3, "Ann Example, 2 days ago - First words"}}));
    // Without an author time the age counts from 1970.
    RestOn(frame, 5);
    EXPECT_EQ(Notes(view), (NoteMap{{5, "Bob, 54 years ago - Later words"}}));
    // One blame per commit.
    RestOn(frame, 2);
    EXPECT_EQ(Notes(view), (NoteMap{{2, "Ann Example, 2 days ago - First words"}}));
    EXPECT_EQ(JobCount(git::kBlameJob), 1u);

    // Typing on the line: the note waits for the new marks, then says so.
    view.InsertText(view.Call(SCI_POSITIONFROMLINE, 2), "x");
    git::ShowLastChange(frame);
    EXPECT_EQ(Notes(view), (NoteMap{{2, "Ann Example, 2 days ago - First words"}}));
    FireDocTimer(doc);
    ASSERT_TRUE(Until([&] { return MarksCurrent(doc); }));
    EXPECT_EQ(Notes(view), (NoteMap{{2, "Not committed yet"}}));

    // The line after the last line end is in no blame.
    RestOn(frame, view.Call(SCI_GETLINECOUNT) - 1);
    EXPECT_TRUE(Notes(view).empty());
    EXPECT_EQ(slot.docId, 0);
}

TEST_F(GitNote, WhereNoNoteIsShown) {
    Frame* frame = NewFrameWithUntitled(UiMode::Expert);
    Document* doc = ShowTracked(frame, L"a.txt");
    ASSERT_NE(doc, nullptr);
    EditorView& view = ActiveView(frame);
    RestOn(frame, 3);
    ASSERT_TRUE(Until([&] { return BlameIn(doc); }));
    const NoteMap shown{{3, "Ann Example, 2 days ago - First words"}};
    ASSERT_EQ(Notes(view), shown);
    auto at = [&](int line) { return view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line)); };

    struct Case {
        const char* what;
        std::function<void()> apply;
        std::function<void()> undo;
    };
    const Case cases[] = {
        {"two carets",
         [&] {
             view.Call(SCI_SETSELECTION, static_cast<uptr_t>(at(3)), at(3));
             view.Call(SCI_ADDSELECTION, static_cast<uptr_t>(at(1)), at(1));
         },
         [&] { view.GoToLine(3); }},
        {"a selection over two lines", [&] { view.SetSel(at(3), at(4) + 2); }, [&] { view.GoToLine(3); }},
        {"Simple mode", [&] { frame->mode = UiMode::Simple; }, [&] { frame->mode = UiMode::Expert; }},
        {"distraction-free view", [&] { frame->distractionFree = true; }, [&] { frame->distractionFree = false; }},
        {"the setting off", [&] { TheSettings.Blame = false; }, [&] { TheSettings.Blame = true; }},
        {"a hex view", [&] { HexView::Toggle(frame); }, [&] { HexView::Toggle(frame); }},
        {"a problem on the line", [&] { AddProblem(doc, 3); }, [&] { RemoveProblems(doc); }},
        {"a comparison",
         [&] { CompareWithHead(frame, doc, *doc->git->headText); },
         [&] {
             frame->RunCommand(cmd::CompareClear);
             frame->ActivateDoc(doc);
             ActiveView(frame).GoToLine(3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.apply();
        git::ShowLastChange(frame);
        EXPECT_TRUE(Notes(ActiveView(frame)).empty());
        EXPECT_EQ(git::LastChangeNote(frame).docId, 0);
        c.undo();
        git::ShowLastChange(frame);
        EXPECT_EQ(Notes(ActiveView(frame)), shown);
    }
    // A problem on another line leaves the note alone.
    AddProblem(doc, 4);
    git::ShowLastChange(frame);
    EXPECT_EQ(Notes(view), shown);
}

TEST_F(GitNote, NarrowWindowsAndTwoWindows) {
    BlameAnswer() = TwoCommits(L"A summary long enough that a window of ordinary width cannot show all of it after "
                               L"the line, so the note is cut where the text area ends and ends in three dots");
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced, 900, 500);
    Document* doc = ShowTracked(frame, L"a.txt");
    ASSERT_NE(doc, nullptr);
    EditorView& view = ActiveView(frame);
    RestOn(frame, 3);
    ASSERT_TRUE(Until([&] { return BlameIn(doc); }));
    std::string note = Notes(view)[3];
    EXPECT_EQ(note.rfind("Ann Example, 2 days ago - A summary", 0), 0u) << note;
    EXPECT_EQ(note.substr(note.size() - 3), "...");
    EXPECT_LE(view.Call(SCI_TEXTWIDTH, kNoteStyle, reinterpret_cast<sptr_t>(note.c_str())), view.TextAreaWidth());

    // Too narrow for even a part of it: no note.
    SetWindowPos(frame->hwnd, nullptr, 0, 0, 160, 500, SWP_NOZORDER | SWP_NOMOVE);
    testsupport::Pump();
    git::ShowLastChange(frame);
    EXPECT_TRUE(Notes(view).empty());
    SetWindowPos(frame->hwnd, nullptr, 0, 0, 900, 500, SWP_NOZORDER | SWP_NOMOVE);
    testsupport::Pump();
    git::ShowLastChange(frame);
    note = Notes(view)[3];
    ASSERT_FALSE(note.empty());

    // A second window on the same document and line shows the same one annotation; when its caret
    // moves on, the first window's note stays.
    Frame* second = NewFrameWithUntitled(UiMode::Advanced, 900, 500);
    second->ShowDoc(doc, true, -1, false);
    testsupport::Pump();
    RestOn(second, 3);
    EXPECT_EQ(Notes(view), (NoteMap{{3, note}}));
    EXPECT_EQ(git::LastChangeNote(second).line, 3);
    RestOn(second, 1);
    EXPECT_EQ(Notes(view), (NoteMap{{1, "Not committed yet"}, {3, note}}));
    EXPECT_EQ(git::LastChangeNote(frame).line, 3);
    EXPECT_EQ(git::LastChangeNote(second).line, 1);
    // Closing the second window takes its note and leaves the first one's.
    DestroyWindow(second->hwnd);
    testsupport::Pump();
    EXPECT_EQ(Notes(view), (NoteMap{{3, note}}));
}

TEST_F(GitNote, TheHoverTip) {
    TheSettings.Blame = false;  // no note, which would ask for the blame first
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* doc = ShowTracked(frame, L"a.txt");
    ASSERT_NE(doc, nullptr);
    EditorView& view = ActiveView(frame);
    int gitMargin = 0;
    for (int m = 0; m < EditorView::kMarginGit; ++m)
        gitMargin += static_cast<int>(view.Call(SCI_GETMARGINWIDTHN, static_cast<uptr_t>(m)));
    ASSERT_GT(view.Call(SCI_GETMARGINWIDTHN, EditorView::kMarginGit), 0);
    const int y = static_cast<int>(view.Call(SCI_POINTYFROMPOSITION, 0, view.Call(SCI_POSITIONFROMLINE, 3))) + 2;

    // The first rest over the margin asks for the blame; the tip comes when it arrives.
    ASSERT_FALSE(doc->git->blameBusy || doc->git->blame);
    ASSERT_EQ(JobCount(git::kBlameJob), 0u);
    // The worker thread counts a job only once it takes it, which may be after DwellStart returns:
    // the request is seen at once in the document's state, and counted once the worker is settled.
    marks::DwellStart(frame, frame->activePane, gitMargin + 1, y, -1);
    EXPECT_EQ(marks::HoverTipView(), nullptr);
    EXPECT_TRUE(doc->git->blameBusy);
    ASSERT_TRUE(Until([&] { return BlameIn(doc); }));
    EXPECT_EQ(JobCount(git::kBlameJob), 1u);
    EXPECT_EQ(marks::HoverTipView(), &view);
    EXPECT_TRUE(view.Call(SCI_CALLTIPACTIVE));
    marks::DwellEnd(&view);

    const git::Commit ann = TwoCommits()->commits[0];
    struct Case {
        const char* what;
        int64_t line;
        int margin;
        bool onNote;
        bool problem;
        std::wstring tip;
    };
    const Case cases[] = {
        {"margin, typed line", 1, EditorView::kMarginGit, false, false, L"Not committed yet"},
        {"margin, committed line", 3, EditorView::kMarginGit, false, false, git::BlameTip(ann)},
        {"note", 3, -1, true, false, git::BlameTip(ann)},
        {"text", 3, -1, false, false, L""},
        {"line numbers", 3, EditorView::kMarginLineNumbers, false, false, L""},
        {"below the text", -1, EditorView::kMarginGit, false, false, L""},
        {"note with a problem on the line", 3, -1, true, true, L""},
        {"margin with a problem on the line", 3, EditorView::kMarginGit, false, true, git::BlameTip(ann)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.problem) AddProblem(doc, 3);
        marks::Hover hover;
        hover.frame = frame;
        hover.pane = frame->activePane;
        hover.doc = doc;
        hover.line = c.line;
        hover.margin = c.margin;
        hover.onNote = c.onNote;
        EXPECT_EQ(git::HoverText(hover), c.tip);
        RemoveProblems(doc);
    }
}

TEST_F(GitNote, NextChangeWhileTheMarksAreRecomputed) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* doc = ShowTracked(frame, L"a.txt", kHead);
    ASSERT_NE(doc, nullptr);
    EditorView& view = ActiveView(frame);
    // A first edit whose marks job is held, then a second edit further down.
    Hold();
    const size_t taken = JobTotal();
    view.InsertText(view.Call(SCI_POSITIONFROMLINE, 1), "first\n");
    FireDocTimer(doc);
    ASSERT_TRUE(Until([&] { return JobTotal() > taken; }));
    view.ReplaceRange(view.Call(SCI_POSITIONFROMLINE, 1), view.Call(SCI_POSITIONFROMLINE, 2), "");
    view.InsertText(view.Call(SCI_POSITIONFROMLINE, 4), "second\n");
    view.GoToLine(0);
    frame->RunCommand(cmd::GitNextChange);
    EXPECT_TRUE(doc->git->pending);
    Release();
    ASSERT_TRUE(Until([&] { return !doc->git->pending && Settled(); }));
    EXPECT_EQ(view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(view.Call(SCI_GETCURRENTPOS))), 4);
    EXPECT_EQ(frame->noticeText, L"Change 1 of 1");
}

TEST_F(GitNote, WhoChangedThisLine) {
    TheSettings.Blame = false;  // only the command asks for blame
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* doc = ShowTracked(frame, L"a.txt");
    Document* failing = ShowTracked(frame, L"b.txt");
    ASSERT_TRUE(doc && failing);
    const git::Commit ann = TwoCommits()->commits[0];
    struct Case {
        const char* what;
        Document* doc;
        int64_t line;
        std::wstring notice;
    };
    const Case cases[] = {
        {"a typed line", doc, 1, L"Not committed yet"},
        {"a committed line", doc, 3, git::BlameLineText(ann)},
        {"past the blame", doc, 7, L"This line has no commit."},
        {"a blame that fails", failing, 3, L"Git could not say who changed this line."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard<std::mutex> lock(JobsLock());
            BlameAnswer() = c.doc == failing ? nullptr : TwoCommits();
        }
        frame->ActivateDoc(c.doc);
        EditorView& view = ActiveView(frame);
        view.GoToLine(c.line);
        UpdateWindow(view.hwnd);
        testsupport::Pump();
        frame->noticeText.clear();
        frame->RunCommand(cmd::GitWhoChangedThisLine);
        ASSERT_TRUE(Until([&] { return !c.doc->git->pending && Settled(); }));
        EXPECT_EQ(frame->noticeText, c.notice);
        // A tip at the caret (whether it is still up depends on the focus, which other windows on
        // the test display may take).
        EXPECT_EQ(CallTipView(), &view);
        EXPECT_EQ(view.Call(SCI_CALLTIPPOSSTART), view.Call(SCI_GETCURRENTPOS));
        view.CancelCallTip();
    }
    EXPECT_EQ(git::BlameLineText(ann).substr(0, 22), L"aaaaaaa  Ann Example  ");
}

TEST_F(GitNote, ShowChangedLinesOffAndOnAgain) {
    Frame* first = NewFrameWithUntitled(UiMode::Advanced);
    Document* a = ShowTracked(first, L"a.txt");
    Frame* second = NewFrameWithUntitled(UiMode::Advanced);
    Document* b = ShowTracked(second, L"b.txt");
    ASSERT_TRUE(a && b);
    const marks::MarkerList typed{{1, git::kMarkerAdded}};
    ASSERT_EQ(GitMarkers(ActiveView(first)), typed);
    ASSERT_EQ(GitMarkers(ActiveView(second)), typed);
    EXPECT_EQ(ext::GitToggleState(first, cmd::GitShowChangedLines), true);

    // Off: the markers go at once in every window.
    first->RunCommand(cmd::GitShowChangedLines);
    EXPECT_FALSE(TheSettings.Marks);
    EXPECT_EQ(ext::GitToggleState(second, cmd::GitShowChangedLines), false);
    EXPECT_TRUE(GitMarkers(ActiveView(first)).empty());
    EXPECT_TRUE(GitMarkers(ActiveView(second)).empty());

    // On again: the next refresh asks git without the 2000 ms wait (the clock has not moved).
    const size_t heads = JobCount(git::kHeadJob);
    first->RunCommand(cmd::GitShowChangedLines);
    EXPECT_TRUE(TheSettings.Marks);
    Fire(git::kTimerRefresh);
    ASSERT_TRUE(Until([&] { return MarksCurrent(a) && MarksCurrent(b); }));
    EXPECT_EQ(JobCount(git::kHeadJob), heads + 2);
    EXPECT_EQ(GitMarkers(ActiveView(first)), typed);
    EXPECT_EQ(GitMarkers(ActiveView(second)), typed);

    // The other toggle.
    EXPECT_EQ(ext::GitToggleState(first, cmd::GitShowLastChange), true);
    first->RunCommand(cmd::GitShowLastChange);
    EXPECT_EQ(ext::GitToggleState(first, cmd::GitShowLastChange), false);
    EXPECT_EQ(ext::GitToggleState(first, cmd::FileNew), std::nullopt);
}

TEST_F(GitNote, BothSettingsOffACommandStillStartsTheWorker) {
    TheSettings.Marks = false;
    TheSettings.Blame = false;
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* a = WriteAndShow(frame, InRepo(L"a.txt"), kTyped);
    Document* b = WriteAndShow(frame, InRepo(L"b.txt"), kHead);
    ASSERT_TRUE(a && b);
    ext::GitUpdate(frame);
    frame->ActivateDoc(a);
    ext::GitUpdate(frame);
    EXPECT_EQ(git::WorkerWindow(), nullptr);
    EXPECT_EQ(JobTotal(), 0u);

    frame->RunCommand(cmd::GitNextChange);
    EXPECT_NE(git::WorkerWindow(), nullptr);
    ASSERT_TRUE(Until([&] { return a->git && !a->git->pending && Settled(); }));
    EXPECT_EQ(frame->noticeText, L"Change 1 of 1");
    EXPECT_EQ(ActiveView(frame).Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(ActiveView(frame).Call(SCI_GETCURRENTPOS))), 1);
}

TEST_F(GitNote, DocumentsTheCommandsCannotServe) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_TRUE(WriteBytes(InRepo(L"locked.txt"), kHead));
    SetFileAttributesW(InRepo(L"locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    std::string big(git::kBlobCap + 1, 'x');
    for (size_t i = 99; i < big.size(); i += 100) big[i] = '\n';
    const std::wstring notice =
        L"The Git commands aren't available for an Untitled, binary or large-file document, or in the hex view.";
    struct Case {
        const char* what;
        std::function<Document*()> make;
        bool menuEnabled;
    };
    const Case cases[] = {
        {"untitled",
         [&] {
             Document* doc = TheApp.NewUntitled();
             frame->ShowDoc(doc, true, -1, false);
             return doc;
         },
         false},
        {"binary", [&] { return WriteAndShow(frame, InRepo(L"binary.bin"), std::string("a\0b\0c\0\x01\x02", 9)); }, false},
        // These pass the menu's test; the command itself refuses them at once.
        {"read-only on disk",
         [&] {
             Document* doc = OpenAsDocument(InRepo(L"locked.txt"));
             frame->ShowDoc(doc, true, -1, false);
             return doc;
         },
         true},
        {"virtual",
         [&] {
             Document* doc = WriteAndShow(frame, InRepo(L"virtual.txt"), kHead);
             LetRealTimePass();  // the refresh armed while it was still a file on disk never comes
             doc->isVirtual = true;
             return doc;
         },
         true},
        {"over 32 MiB", [&] { return WriteAndShow(frame, InRepo(L"big.txt"), big); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document* doc = c.make();
        ASSERT_NE(doc, nullptr);
        for (int id = cmd::GitDiffAgainstGit; id <= cmd::GitWhoChangedThisLine; ++id) {
            SCOPED_TRACE(id);
            EXPECT_EQ(frame->IsEnabled(id), c.menuEnabled);
            frame->noticeText.clear();
            EXPECT_TRUE(ext::GitCommand(frame, id));
            EXPECT_EQ(frame->noticeText, notice);
            EXPECT_TRUE(!doc->git || !doc->git->pending);
        }
    }
    EXPECT_EQ(JobTotal(), 0u);
    EXPECT_EQ(ext::GitCommandState(frame, cmd::GitShowChangedLines), std::nullopt);
    SetFileAttributesW(InRepo(L"locked.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(GitNote, ClosingWindowsWhileGitHangs) {
    git::SetJobRunnerForTests(nullptr);
    const std::wstring event = L"OrvaneGitCloseHang" + std::to_wstring(GetCurrentProcessId());
    HANDLE hung = CreateEventW(nullptr, TRUE, FALSE, event.c_str());
    ScopedVariable revParse(L"ORVANE_FAKE_GIT_REV_PARSE", L"hang=" + event);
    TheSettings.Program = testsupport::TestBinFolder() + L"\\fake_git.exe";
    Frame* first = NewFrameWithUntitled(UiMode::Advanced);
    Document* doc = WriteAndShow(first, InRepo(L"a.txt"), kHead);
    ASSERT_NE(doc, nullptr);
    Frame* second = NewFrameWithUntitled(UiMode::Advanced);
    second->ShowDoc(doc, true, -1, false);
    first->RunCommand(cmd::GitDiffAgainstGit);
    ASSERT_EQ(WaitForSingleObject(hung, 60000), WAIT_OBJECT_0);
    CloseHandle(hung);
    EXPECT_TRUE(doc->git->pending);

    DestroyWindow(second->hwnd);
    testsupport::Pump();
    EXPECT_NE(git::CurrentWorker(), nullptr);
    EXPECT_TRUE(doc->git->pending) << "the command's own window is still open";

    DestroyWindows();  // the last window: the hung git is stopped and the thread joined
    EXPECT_EQ(git::CurrentWorker(), nullptr);
    EXPECT_EQ(git::WorkerWindow(), nullptr);
}
