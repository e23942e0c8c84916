// The Git worker, the documents' Git state and the change marks in real windows, with jobs answered
// without git (or by the scripted fake git), a clock moved by the test and timers fired by it.
#include <gtest/gtest.h>

#include <thread>

#include "git/GitWindowSupport.h"
#include "large/HexView.h"
#include "shell/App.h"
#include "text/Compare.h"

using gittest::GitWindowTest;
using gittest::ScopedVariable;
using gittest::WriteBytes;

namespace {

const std::string kHead = "one\ntwo\nthree\nfour\nfive\nsix\n";

class GitDocState : public GitWindowTest {
protected:
    void SetUp() override {
        GitWindowTest::SetUp();
        ASSERT_TRUE(EnsureFolder(dir_ / L"repo\\.git"));
    }
    std::wstring InRepo(const std::wstring& name) const { return dir_ / (L"repo\\" + name); }

    // Opens a file of the repository (written with the bytes) in the window's active pane.
    Document* Show(Frame* frame, const std::wstring& name, const std::string& bytes = kHead) {
        return WriteAndShow(frame, InRepo(name), bytes);
    }
    // What a switch, save or similar does, up to the refresh 60 ms later.
    static void Update(Frame* frame) {
        ext::GitUpdate(frame);
        if (git::WorkerWindow()) Fire(git::kTimerRefresh);
    }
    static size_t HeadJobsFor(const Document* doc) {
        std::lock_guard<std::mutex> lock(JobsLock());
        size_t n = 0;
        for (const Asked& job : Jobs()) n += job.kind == git::kHeadJob && job.docId == doc->id;
        return n;
    }
    // Waits until the worker has taken n jobs in all (it is then held at the closed gate).
    static bool Taken(size_t n) {
        return Until([n] {
            std::lock_guard<std::mutex> lock(JobsLock());
            return Jobs().size() >= n;
        });
    }

    testsupport::TempDir dir_;
};

}  // namespace

TEST_F(GitDocState, SwitchesWithin2000MsAskGitOnce) {
    CountJobs(kHead);
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* a = Show(frame, L"a.txt");
    Document* b = Show(frame, L"b.txt");
    LetRealTimePass();  // the refresh that showing b armed is not due until the test says so
    // t = 0: both asked; 500 and 1000: switching back and forth asks nothing; 2001: a again.
    struct Step {
        uint64_t at;
        Document* doc;
        size_t headJobsA, headJobsB;
    };
    const Step steps[] = {{0, a, 1, 0}, {0, b, 1, 1}, {500, a, 1, 1}, {1000, b, 1, 1}, {1999, a, 1, 1}, {2001, a, 2, 1}};
    const uint64_t start = Now();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at);
        Now() = start + step.at;
        frame->ActivateDoc(step.doc);
        Update(frame);
        ASSERT_TRUE(Until(Settled));
        EXPECT_EQ(HeadJobsFor(a), step.headJobsA);
        EXPECT_EQ(HeadJobsFor(b), step.headJobsB);
    }
    // The second HEAD job of a knew its blob, so its text stayed the one it had.
    ASSERT_NE(a->git, nullptr);
    EXPECT_EQ(*a->git->headText, kHead);
}

TEST_F(GitDocState, JobsRunInOrderAndArriveInOneBatch) {
    CountJobs(kHead);
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* a = Show(frame, L"a.txt");
    Document* b = Show(frame, L"b.txt");
    ext::GitUpdate(frame);  // starts the worker
    ASSERT_NE(git::CurrentWorker(), nullptr);
    Hold();
    git::RequestDiff(a, true);
    git::RequestDiff(b, true);
    ASSERT_TRUE(Taken(1));
    Release();
    // Both finish without this thread taking its messages: one message waits for the two results.
    git::Worker* worker = git::CurrentWorker();
    for (const ULONGLONG end = GetTickCount64() + 60000; GetTickCount64() < end;) {
        std::lock_guard<std::mutex> lock(worker->mutex);
        if (worker->results.size() == 2) break;
    }
    int posted = 0;
    MSG msg;
    while (PeekMessageW(&msg, git::WorkerWindow(), git::kMsgResults, git::kMsgResults, PM_REMOVE)) ++posted;
    EXPECT_EQ(posted, 1);
    {
        std::lock_guard<std::mutex> lock(JobsLock());
        ASSERT_EQ(Jobs().size(), 2u);
        EXPECT_EQ(Jobs()[0].docId, a->id);
        EXPECT_EQ(Jobs()[1].docId, b->id);
    }
    SendMessageW(git::WorkerWindow(), git::kMsgResults, 0, 0);
    EXPECT_NE(a->git->headText, nullptr);
    EXPECT_NE(b->git->headText, nullptr);
    EXPECT_FALSE(a->git->headBusy);
    EXPECT_FALSE(b->git->headBusy);
}

TEST_F(GitDocState, ClosingTheLastWindowStopsTheWorkerWhileAJobRuns) {
    CountJobs(kHead);
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* a = Show(frame, L"a.txt");
    Document* b = Show(frame, L"b.txt");
    ext::GitUpdate(frame);
    // The refresh armed while the documents opened never comes; whatever was asked is done first.
    Disarm(git::kTimerRefresh);
    ASSERT_TRUE(Until(Settled));
    const size_t before = JobTotal();
    Hold();
    git::RequestDiff(a, true);
    git::RequestDiff(b, true);
    ASSERT_TRUE(Taken(before + 1));
    Frame* second = NewFrameWithUntitled(UiMode::Advanced);
    DestroyWindow(second->hwnd);  // not the last window: the worker goes on
    testsupport::Pump();
    EXPECT_NE(git::CurrentWorker(), nullptr);
    DestroyWindows();  // the running job is aborted, the thread joined, the queued job dropped
    EXPECT_EQ(git::CurrentWorker(), nullptr);
    EXPECT_EQ(git::WorkerWindow(), nullptr);
    EXPECT_EQ(JobTotal(), before + 1);
}

TEST_F(GitDocState, StaleAndOrphanResultsAreDropped) {
    CountJobs(kHead);
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* doc = Show(frame, L"a.txt");
    Update(frame);
    ASSERT_TRUE(Until([&] { return MarksCurrent(doc); }));
    EditorView& view = ActiveView(frame);

    // Typing while a marks job runs: its result is for an older text and is dropped, and exactly one
    // more job follows.
    const size_t marksBefore = JobCount(git::kMarksJob);
    Hold();
    size_t taken = JobTotal();
    view.InsertText(0, "new\n");
    FireDocTimer(doc);
    ASSERT_TRUE(Taken(taken + 1));
    for (int i = 0; i < 3; ++i) {
        view.InsertText(0, "more\n");
        FireDocTimer(doc);
    }
    Allow(1);  // the first job ends; the one asked again is taken and waits
    ASSERT_TRUE(Taken(taken + 2));
    EXPECT_TRUE(doc->git->marksBusy);
    EXPECT_NE(doc->git->marksChangeCount, doc->changeCount);
    EXPECT_TRUE(GitMarkers(view).empty()) << "the stale result was shown";
    Release();
    ASSERT_TRUE(Until([&] { return MarksCurrent(doc); }));
    EXPECT_EQ(JobCount(git::kMarksJob), marksBefore + 2);
    EXPECT_EQ(GitMarkers(view), (marks::MarkerList{{0, git::kMarkerAdded},
                                                   {1, git::kMarkerAdded},
                                                   {2, git::kMarkerAdded},
                                                   {3, git::kMarkerAdded}}));

    // A document closed while its HEAD job runs: the result finds no document and is dropped.
    Document* other = Show(frame, L"b.txt");
    const int otherId = other->id;
    Hold();
    taken = JobTotal();
    git::RequestDiff(other, true);
    ASSERT_TRUE(Taken(taken + 1));
    frame->CloseDoc(other, false);
    Release();
    ASSERT_TRUE(Until(Settled));
    for (const auto& open : OpenDocuments()) EXPECT_NE(open->id, otherId);

    // A result for a document whose state went meanwhile is dropped too.
    Hold();
    taken = JobTotal();
    git::RequestDiff(doc, true);
    ASSERT_TRUE(Taken(taken + 1));
    Disarm(git::kTimerRefresh);  // no refresh makes a new state meanwhile
    git::Forget(doc);
    Release();
    ASSERT_TRUE(Until(Settled));
    EXPECT_EQ(doc->git, nullptr);
    EXPECT_TRUE(GitMarkers(view).empty());
}

TEST_F(GitDocState, AHungGitIsStoppedByThePoll) {
    // The real jobs against the fake git, whose rev-parse never ends; the clock jumps instead of
    // waiting a minute.
    const std::wstring event = L"OrvaneGitPollHang" + std::to_wstring(GetCurrentProcessId());
    HANDLE hung = CreateEventW(nullptr, TRUE, FALSE, event.c_str());
    ScopedVariable revParse(L"ORVANE_FAKE_GIT_REV_PARSE", L"hang=" + event);
    TheSettings.Program = testsupport::TestBinFolder() + L"\\fake_git.exe";
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* doc = Show(frame, L"a.txt");
    Update(frame);
    ASSERT_EQ(WaitForSingleObject(hung, 60000), WAIT_OBJECT_0);
    CloseHandle(hung);
    git::Worker* worker = git::CurrentWorker();
    ASSERT_NE(worker, nullptr);
    auto running = [worker] {
        std::lock_guard<std::mutex> lock(worker->mutex);
        return worker->current != nullptr && !worker->current->Cancelled();
    };

    Now() += git::kHangMs;  // not more than the limit yet
    Fire(git::kTimerPoll);
    EXPECT_TRUE(running());
    Now() += 1;
    Fire(git::kTimerPoll);
    ASSERT_TRUE(Until([&] { return Settled() && doc->git && !doc->git->headBusy; }));
    EXPECT_EQ(doc->git->status, git::kGitFailed);
    EXPECT_EQ(doc->git->headText, nullptr);

    // With nothing left to do the poll stops at its next tick.
    Fire(git::kTimerPoll);
    EXPECT_FALSE(IsArmed(git::kTimerPoll));
}

TEST_F(GitDocState, TimerIdsAndStatusTexts) {
    Frame* first = NewFrameWithUntitled(UiMode::Advanced);
    Frame* second = NewFrameWithUntitled(UiMode::Expert);
    const UINT_PTR one = git::LastChangeNote(first).timer;
    const UINT_PTR two = git::LastChangeNote(second).timer;
    EXPECT_GE(one, git::kNoteTimerBase);
    EXPECT_GE(two, git::kNoteTimerBase);
    EXPECT_NE(one, two);
    EXPECT_EQ(git::LastChangeNote(first).timer, one);
    EXPECT_EQ(git::NoteOwner(one), first);
    EXPECT_EQ(git::NoteOwner(two), second);

    Document* doc = Show(first, L"notes.txt");
    GitState state;
    struct Case {
        int status;
        std::wstring message;
        std::wstring text;
    };
    const Case cases[] = {
        {git::kNotInRepository, L"", L"notes.txt isn't in a Git repository."},
        {git::kGitMissing, L"", L"Git isn't installed, or Orvane can't find it. Preferences > Git can say where it is."},
        {git::kNotTracked, L"", L"Git isn't tracking notes.txt, or the repository has no commits yet."},
        {git::kNotText, L"", L"The last commit of notes.txt isn't text: it is a binary file, or a Git LFS pointer."},
        {git::kTooLarge, L"", L"notes.txt is too large to compare with its last commit."},
        {git::kGitFailed, L"fatal: bad object", L"Git says: fatal: bad object"},
        {git::kGitFailed, L"fatal:\x1b[31m red\u202e", L"Git says: fatal:[31m red"},
        {git::kGitFailed, L"", L"Git could not read notes.txt."},
        {git::kGitFailed, L"\t \r\n", L"Git could not read notes.txt."},
    };
    for (const Case& c : cases) {
        state.status = c.status;
        state.message = c.message;
        EXPECT_EQ(git::StatusText(doc, state), c.text) << c.status;
    }
}

TEST_F(GitDocState, OnlyQualifyingDocumentsGetTheMargin) {
    CountJobs(kHead);
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_TRUE(WriteBytes(InRepo(L"locked.txt"), kHead));
    SetFileAttributesW(InRepo(L"locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    std::string big(git::kBlobCap + 1, 'x');
    for (size_t i = 99; i < big.size(); i += 100) big[i] = '\n';
    struct Case {
        const char* what;
        std::function<Document*()> make;
        bool usable;
    };
    const Case cases[] = {
        {"a committed text file", [&] { return Show(frame, L"plain.txt"); }, true},
        {"untitled",
         [&] {
             Document* doc = TheApp.NewUntitled();
             frame->ShowDoc(doc, true, -1, false);
             return doc;
         },
         false},
        {"read-only on disk",
         [&] {
             Document* doc = OpenAsDocument(InRepo(L"locked.txt"));
             frame->ShowDoc(doc, true, -1, false);
             return doc;
         },
         false},
        {"virtual",
         [&] {
             Document* doc = Show(frame, L"virtual.txt");
             doc->isVirtual = true;
             return doc;
         },
         false},
        {"binary", [&] { return Show(frame, L"binary.bin", std::string("a\0b\0c\0\x01\x02", 9)); }, false},
        {"over 32 MiB", [&] { return Show(frame, L"big.txt", big); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document* doc = c.make();
        ASSERT_NE(doc, nullptr);
        Update(frame);
        ASSERT_TRUE(Until(Settled));
        EditorView& view = ActiveView(frame);
        EXPECT_EQ(git::Usable(frame, frame->activePane), c.usable);
        EXPECT_EQ(doc->git != nullptr, c.usable);
        EXPECT_EQ(view.gitMarks, c.usable);
        EXPECT_EQ(view.Call(SCI_GETMARGINWIDTHN, EditorView::kMarginGit) > 0, c.usable);
    }
    SetFileAttributesW(InRepo(L"locked.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(GitDocState, WhereTheStateStaysAndWhereItGoes) {
    CountJobs(kHead);
    Frame* frame = NewFrameWithUntitled(UiMode::Expert);
    Document* doc = Show(frame, L"a.txt");
    Update(frame);
    ASSERT_TRUE(Until([&] { return MarksCurrent(doc); }));
    EditorView& view = ActiveView(frame);
    ASSERT_TRUE(view.gitMarks);

    // Distraction-free view hides the margin and the notes; the state stays.
    frame->distractionFree = true;
    Update(frame);
    EXPECT_FALSE(view.gitMarks);
    EXPECT_EQ(view.noteMask & EditorView::kFeatureGit, 0);
    EXPECT_NE(doc->git, nullptr);
    frame->distractionFree = false;
    Update(frame);
    EXPECT_TRUE(view.gitMarks);
    EXPECT_NE(view.noteMask & EditorView::kFeatureGit, 0);

    // A visible hex view (Expert mode) keeps the state; hidden again, the document qualifies again.
    HexView::Toggle(frame);
    ASSERT_NE(HexView::WindowOf(frame, frame->activePane), nullptr);
    Update(frame);
    EXPECT_NE(doc->git, nullptr);
    HexView::Toggle(frame);
    Update(frame);
    EXPECT_NE(doc->git, nullptr);

    // The same document in a Simple window and in this one keeps its state.
    Frame* simple = NewFrameWithUntitled(UiMode::Simple);
    simple->ShowDoc(doc, true, -1, false);
    Update(simple);
    EXPECT_NE(doc->git, nullptr);
    DestroyWindow(simple->hwnd);
    testsupport::Pump();

    // Save As into another repository: the state starts again for the new file.
    ASSERT_TRUE(EnsureFolder(dir_ / L"other\\.git"));
    std::wstring error;
    ASSERT_TRUE(doc->Save(dir_ / L"other\\a.txt", error)) << ToUtf8(error);
    HeadAnswer().text = std::make_shared<const std::string>("other\n");
    HeadAnswer().blob = "1111111111111111111111111111111111111111";
    Update(frame);
    EXPECT_EQ(doc->git->path, dir_ / L"other\\a.txt");
    EXPECT_EQ(doc->git->headText, nullptr);
    EXPECT_TRUE(doc->git->hunks.empty());
    ASSERT_TRUE(Until([&] { return MarksCurrent(doc); }));
    EXPECT_EQ(*doc->git->headText, "other\n");

    // Both settings off: every state goes at the next refresh, and with it the margin.
    TheSettings.Marks = false;
    TheSettings.Blame = false;
    ext::GitApplySettings();
    Fire(git::kTimerRefresh);
    EXPECT_EQ(doc->git, nullptr);
    EXPECT_FALSE(view.gitMarks);
    EXPECT_EQ(view.Call(SCI_GETMARGINWIDTHN, EditorView::kMarginGit), 0);
}

TEST_F(GitDocState, AComparisonHidesTheMarginAndKeepsTheState) {
    CountJobs(kHead);
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* doc = Show(frame, L"a.txt", "one\nTWO\nthree\n");
    Update(frame);
    ASSERT_TRUE(Until([&] { return MarksCurrent(doc); }));
    ASSERT_TRUE(ActiveView(frame).gitMarks);
    CompareWithHead(frame, doc, *doc->git->headText);
    ASSERT_NE(ComparedDocs(frame), nullptr);
    // The comparison tells the window's features as it opens, after its panes were shown: the margin
    // goes at once.
    for (int pane = 0; pane < 2; ++pane) EXPECT_FALSE(frame->panes[pane].view.gitMarks) << pane;
    Update(frame);
    EXPECT_NE(doc->git, nullptr);
    for (int pane = 0; pane < 2; ++pane) EXPECT_FALSE(frame->panes[pane].view.gitMarks) << pane;

    // Closed, it is back.
    CloseComparison(frame, 0);
    ASSERT_EQ(ComparedDocs(frame), nullptr);
    EXPECT_EQ(ActiveView(frame).doc, doc);
    EXPECT_TRUE(ActiveView(frame).gitMarks);
}

TEST_F(GitDocState, GoToChange) {
    CountJobs(kHead);
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    // Changes at lines 1 (changed), 3 (deleted "four", the line now there) and 5 (added at the end).
    Document* doc = Show(frame, L"a.txt", "one\nTWO\nthree\nfive\nsix\nseven\n");
    Update(frame);
    ASSERT_TRUE(Until([&] { return MarksCurrent(doc); }));
    ASSERT_EQ(doc->git->hunks.size(), 3u);
    EditorView& view = ActiveView(frame);
    struct Case {
        int caret;
        bool backwards;
        int line;
        const wchar_t* notice;
    };
    const Case cases[] = {
        {0, false, 1, L"Change 1 of 3"},
        {1, false, 3, L"Change 2 of 3"},  // on a change: the next one
        {4, false, 5, L"Change 3 of 3"},
        {5, false, 1, L"Change 1 of 3  (wrapped around)"},
        {6, false, 1, L"Change 1 of 3  (wrapped around)"},
        {6, true, 5, L"Change 3 of 3"},
        {3, true, 1, L"Change 1 of 3"},
        {1, true, 5, L"Change 3 of 3  (wrapped around)"},
        {0, true, 5, L"Change 3 of 3  (wrapped around)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.caret << (c.backwards ? " back" : " on"));
        view.GoToLine(c.caret);
        git::GoToChange(frame, *doc->git, c.backwards);
        EXPECT_EQ(view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(view.Call(SCI_GETCURRENTPOS))), c.line);
        EXPECT_EQ(frame->noticeText, c.notice);
    }
    GitState none;
    git::GoToChange(frame, none, false);
    EXPECT_EQ(frame->noticeText, L"No changes since the last commit.");
}
