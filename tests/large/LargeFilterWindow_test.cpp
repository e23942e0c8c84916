// A filtered large file in a window: the view shows only the shown lines with their own numbers, goes
// back to the caret's line with the caret's row kept once the filter gets there, carries out a go-to
// that waited for the filter, and follows the end.
#include "LargeTestSupport.h"

#include "LargeFileHelpers.h"

#include "large/LargeFilter.h"
#include "large/LargeSearch.h"
#include "languages/LogLines.h"
#include "search/Filter.h"
#include "shell/CommandTable.h"
#include "search/LineMatcher.h"
#include "shell/Startup.h"

#include <atomic>
#include <thread>

using namespace largetest;

namespace {

class LargeFilterWindowTest : public LargeWindowTest {
protected:
    static inline uint64_t now = 0;
    static inline uint64_t step = 0;  // milliseconds the clock moves on at each look
    LargeFile::TickSource savedTicks = LargeFile::filteredTicks;
    void SetUp() override {
        LargeWindowTest::SetUp();
        now = 1000;
        step = 0;
        LargeFile::filteredTicks = [] { return now += step; };
    }
    void TearDown() override {
        LargeFile::filteredTicks = savedTicks;
        LargeWindowTest::TearDown();
    }

    // Writes the file, shows it and counts its lines.
    Shown ShowCounted(const std::wstring& name, const std::string& text) {
        Shown s = WriteAndShowLarge(name, text);
        if (s.lf) CountAll(*s.lf);
        return s;
    }
    // Filters the document by the text and waits until the run has merged everything.
    static void FilterBy(Shown& s, const wchar_t* text, bool finish = true) {
        filter::Criteria c;
        c.text = text;
        FilterWith(s, c, finish);
    }
    // Filters the document; with finish, waits until the run has merged everything.
    static void FilterWith(Shown& s, const filter::Criteria& c, bool finish = true) {
        s.doc->filter = std::make_shared<LineFilter>();
        s.doc->filter->matcher = std::make_shared<const filter::Matcher>(c);
        LargeFile::FilterChanged(s.doc);
        if (finish) Finish(s);
    }
    static void Unfilter(Shown& s) {
        s.doc->filter->matcher = nullptr;
        LargeFile::FilterChanged(s.doc);
    }
    // Waits for the run's workers, then merges only the segments before `from`, holding back the rest
    // as if they were still being scanned, and refreshes the view.
    static std::shared_ptr<FilterRun> HoldBack(Shown& s, uint64_t from) {
        for (int i = 0; i < 60000 && s.lf->filterRun->activeWorkers.load() > 0; ++i) Sleep(1);
        auto run = s.lf->filterRun;
        for (uint64_t k = from; k < run->segmentCount; ++k) run->segments[k].done = false;
        EXPECT_TRUE(s.lf->MergeFilter());
        s.lf->RefreshFiltered(*s.view, true);
        return run;
    }
    // The held-back segments arrive.
    static void Release(Shown& s, FilterRun& run, uint64_t from) {
        for (uint64_t k = from; k < run.segmentCount; ++k) run.segments[k].done = true;
        EXPECT_TRUE(s.lf->MergeFilter());
    }
    static void Finish(Shown& s) {
        for (int i = 0; i < 60000 && s.lf->filterRun && s.lf->filterRun->activeWorkers.load() > 0; ++i) Sleep(1);
        now += 1000;
        s.lf->OnFilterProgress();
        ASSERT_TRUE(s.lf->FilterComplete());
    }
};

}  // namespace

// The caret's line is shown: the view goes back to it, the caret on the same row, and shows only the
// shown lines with their own numbers.
TEST_F(LargeFilterWindowTest, ShowsTheShownLinesAndGoesBackToTheCaretsLine) {
    Shown s = ShowCounted(L"numbered.log", HitEveryTenthLine());
    ASSERT_TRUE(s.lf);
    LargeFile::GoToLineNumber(s.frame, *s.view, *s.lf, 30000, 0);
    const sptr_t caretLine = s.view->Call(SCI_LINEFROMPOSITION, s.view->Call(SCI_GETCURRENTPOS));
    ASSERT_EQ(s.lf->EntryLine(static_cast<uint64_t>(caretLine)), 30000u);
    const sptr_t row = caretLine - s.view->Call(SCI_GETFIRSTVISIBLELINE);

    FilterBy(s, L"hit");
    EXPECT_EQ(s.lf->shownLines, 6000u);
    const sptr_t line = s.view->Call(SCI_LINEFROMPOSITION, s.view->Call(SCI_GETCURRENTPOS));
    EXPECT_EQ(LineWithEnd(*s.view, line), "line 30000 hit\n");
    EXPECT_EQ(MarginText(*s.view, line), "30000");
    EXPECT_EQ(MarginText(*s.view, line + 1), "30010");
    EXPECT_EQ(line - s.view->Call(SCI_GETFIRSTVISIBLELINE), row);
    for (size_t i = 0; i < s.lf->entries.size(); ++i)
        ASSERT_NE(LineWithEnd(*s.view, static_cast<int64_t>(i)).find(" hit"), std::string::npos) << i;
    std::wstring status;
    bool longText = false;
    EXPECT_TRUE(LargeFile::FilterStatus(s.doc, status, longText));
    // The empty remainder after the final break is a line, as the status bar counts it.
    EXPECT_EQ(status, L"6,000 of 60,001 lines");
    std::wstring position, extra;
    ASSERT_TRUE(LargeFile::StatusFields(s.frame, position, extra));
    EXPECT_NE(extra.find(L"Lines 60,001"), std::wstring::npos) << ToUtf8(extra);

    // The scroll bar's drag works in shown lines, near and far.
    for (uint64_t rank : {2990u, 4000u, 5999u, 70000u}) {
        s.lf->ScrollToRank(*s.view, rank);
        const uint64_t expected = std::min<uint64_t>(rank, 5999) * 10 + 10;
        EXPECT_EQ(LineWithEnd(*s.view, s.view->Call(SCI_DOCLINEFROMVISIBLE, s.view->Call(SCI_GETFIRSTVISIBLELINE)))
                      .substr(0, 11),
                  ("line " + std::to_string(expected) + "      ").substr(0, 11))
            << rank;
    }

    // Go to a line that is not shown: the next shown one; the end, and back unfiltered at the caret.
    LargeFile::GoToLineNumber(s.frame, *s.view, *s.lf, 45001, 0);
    EXPECT_EQ(LineWithEnd(*s.view, s.view->Call(SCI_LINEFROMPOSITION, s.view->Call(SCI_GETCURRENTPOS))),
              "line 45010 hit\n");
    s.lf->GoEnd(*s.view);
    EXPECT_EQ(LineWithEnd(*s.view, s.view->Call(SCI_LINEFROMPOSITION, s.view->Call(SCI_GETCURRENTPOS))),
              "line 60000 hit");
    LargeFile::GoToLineNumber(s.frame, *s.view, *s.lf, 20000, 0);
    Unfilter(s);
    const sptr_t back = s.view->Call(SCI_LINEFROMPOSITION, s.view->Call(SCI_GETCURRENTPOS));
    EXPECT_EQ(LineWithEnd(*s.view, back), "line 20000 hit\n");
    EXPECT_EQ(s.lf->EntryLine(static_cast<uint64_t>(back)), 20000u);
}

// The status bar of a filtered view names the caret's own line, whether the count of the file's lines
// was merged before the filter or arrives while the view is filtered.
TEST_F(LargeFilterWindowTest, TheStatusBarNamesTheShownLine) {
    for (const bool countedFirst : {true, false}) {
        SCOPED_TRACE(countedFirst ? "counted before the filter" : "counted while filtered");
        Shown s = WriteAndShowLarge(L"status" + std::to_wstring(countedFirst) + L".log", HitEveryTenthLine());
        ASSERT_TRUE(s.lf);
        WaitForCounters(*s.lf);
        HostTimer(LargeFile::kTimerTick);
        ASSERT_TRUE(s.lf->CountingComplete());
        if (!countedFirst) {
            // Counted again, and merged by the tick only once the view is filtered.
            s.lf->StartCounting(0);
            WaitForCounters(*s.lf);
        }
        FilterBy(s, L"hit");
        if (!countedFirst) {
            ASSERT_FALSE(s.lf->CountingComplete());
            HostTimer(LargeFile::kTimerTick);
            ASSERT_TRUE(s.lf->CountingComplete());
        }
        SetFocus(s.view->hwnd);
        for (int i = 0; i < 2; ++i) PostMessageW(s.view->hwnd, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(s.view->hwnd, WM_KEYDOWN, VK_END, 0);
        testsupport::RunLikeTheMainLoop();
        const sptr_t caretLine = s.view->Call(SCI_LINEFROMPOSITION, s.view->Call(SCI_GETCURRENTPOS));
        EXPECT_EQ(LineWithEnd(*s.view, caretLine), "line 30 hit\n");
        const StatusBar::Part* part = nullptr;
        for (const StatusBar::Part& p : s.frame->statusBar.parts)
            if (p.kind == kStatusPosition) part = &p;
        ASSERT_TRUE(part);
        EXPECT_EQ(part->text, L"Ln 30, Col 12");
        DestroyWindows();
        ForgetDocuments();
    }
}

// Filter Lines on a file whose shown lines lie far apart, each in a group of its own: the view's window
// is gathered over turns of the window's thread, each reading the file a bounded number of times, and
// for a bounded time, however many lines the window wants, and the window answers what another thread
// sends it between the turns.
TEST_F(LargeFilterWindowTest, AFilteredWindowIsGatheredInBoundedTurns) {
    FilterSizes sizes(64 << 10, large::filterReadBytes);
    struct TurnReads {
        uint64_t saved = large::filteredTurnReads;
        ~TurnReads() { large::filteredTurnReads = saved; }
    } turnReads;
    std::string text;
    for (int i = 1; i <= 26000; ++i)
        text += "line " + std::to_string(i) + (i % 65 == 0 ? " hit\n" : " plain text, long enough for a file of 1 MiB\n");
    struct Case {
        const char* name;
        uint64_t reads;  // the bound on a turn's reads
        uint64_t step;   // the clock's move at each look: each read takes that long
        uint64_t most;   // the most reads a turn may make
    } cases[] = {
        // A load and a refill near the window's edge, each reading lines and then their text, and the
        // anchor's line.
        {"by its reads", 8, 0, 4 * 8},
        // Reads of 10 ms each: a few of them a turn, whatever the bound on their number.
        {"by its time", 1'000'000, 10, 4 * (large::kFilteredTurnMs / 10 + 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        large::filteredTurnReads = c.reads;
        Shown s = ShowCounted(L"sparse.log", text);
        ASSERT_TRUE(s.lf);

        // Another program asks the window something over and over.
        std::atomic<bool> stop{false}, stopped{false};
        std::atomic<uint64_t> answers{0};
        const HWND window = s.frame->hwnd;
        std::thread sender([&] {
            while (!stop) {
                DWORD_PTR result = 0;
                if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &result)) ++answers;
            }
            stopped = true;
        });
        // Answers the next message sent to the window.
        auto answerOne = [&] {
            const uint64_t had = answers;
            for (int i = 0; i < 2000 && answers == had; ++i) {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
                MSG msg;
                PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            }
            return answers > had;
        };

        filter::Criteria criteria;
        criteria.text = L"hit";
        s.doc->filter = std::make_shared<LineFilter>();
        s.doc->filter->matcher = std::make_shared<const filter::Matcher>(criteria);
        step = c.step;
        LargeFile::FilterChanged(s.doc);
        uint64_t turns = 0, readingTurns = 0, most = 0, answeredBetween = 0;
        for (int i = 0; i < 20000 && (!s.lf->FilterComplete() || s.lf->growFiltered || s.lf->entries.size() < 400); ++i) {
            now += 1000;  // every tick is past the refresh throttle
            PostMessageW(LargeFile::HostWindow(), WM_TIMER, LargeFile::kTimerTick, 0);
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                const uint64_t reads = LargeFile::chunkReads;
                HandleMessage(msg);
                const uint64_t made = LargeFile::chunkReads - reads;
                ++turns;
                most = std::max(most, made);
                if (made == 0) continue;
                ++readingTurns;
                if (s.lf->growFiltered && answerOne()) ++answeredBetween;
            }
            if (!s.lf->FilterComplete()) Sleep(1);
        }
        step = 0;
        stop = true;
        while (!stopped) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        sender.join();

        ASSERT_EQ(s.lf->shownLines, 400u);
        ASSERT_EQ(s.lf->entries.size(), 400u);
        EXPECT_FALSE(s.lf->growFiltered);
        EXPECT_EQ(LineWithEnd(*s.view, 0), "line 65 hit\n");
        EXPECT_EQ(MarginText(*s.view, 0), "65");
        EXPECT_EQ(LineWithEnd(*s.view, 399), "line 26000 hit");
        EXPECT_EQ(MarginText(*s.view, 399), "26000");
        // Not once per shown line: 400 lines took many turns, and the window answered between them.
        EXPECT_LE(most, c.most) << turns << " turns";
        EXPECT_GE(readingTurns, 400 / c.most);
        EXPECT_GE(answeredBetween, 400 / c.most / 2);
        Unfilter(s);
        DestroyWindows();
        ForgetDocuments();
    }
}

// The numbers of the shown lines, from the merged groups.
std::vector<uint64_t> ShownNumbers(const LargeFile& lf) {
    std::vector<uint64_t> out;
    for (const FilterGroup& g : lf.groups)
        for (uint64_t j = 0; j < 64; ++j)
            if (g.mask >> j & 1) out.push_back(g.line + j);
    return out;
}

std::vector<uint64_t> NumbersIn(const std::string& text) {
    std::vector<uint64_t> out;
    for (size_t i = 0; i < text.size();) {
        const size_t end = text.find('\n', i);
        if (end != i) out.push_back(std::stoull(text.substr(i, end - i)));
        if (end == text.npos) break;
        i = end + 1;
    }
    return out;
}

// Against tools of the build machine on files of many segments: the counts of `grep -c -F`, `grep -v -c
// -F` and `wc -l` (one more line without a final break), the lines an awk state machine puts at the
// warning level or above (continuation lines inherit), and the CSV rows awk finds with a size of 30 or
// more, with the header row that a CSV document always shows.
TEST_F(LargeFilterWindowTest, AgreesWithGrepWcAndAwk) {
    FilterSizes sizes(64 << 10, 4096);
    auto reference = [](const wchar_t* name) { return testsupport::ReadBuiltFixture(L"largefilter", name); };
    auto number = [&](const wchar_t* name) { return std::stoull(reference(name)); };
    filter::Criteria needle;
    needle.text = L"needle";
    filter::Criteria hidden = needle;
    hidden.hideMatching = true;
    filter::Criteria warnings;
    warnings.minLevel = 3;
    filter::Criteria big;
    big.text = L">= 30";
    big.column = 1;

    for (const wchar_t* name : {L"app", L"app-open"}) {
        SCOPED_TRACE(ToUtf8(name));
        const std::wstring base = std::wstring(L"fixtures\\largefilter\\") + name;
        Shown s = ShowLarge(testsupport::TestBinFolder() + L"\\" + base + L".log");
        ASSERT_TRUE(s.lf);
        // The breaks counted, and the line after the last one (empty when the file ends with a break), as
        // the editor counts lines.
        const uint64_t total = number((std::wstring(name) + L".lines").c_str()) + 1;
        for (const auto& [criteria, count] : {std::pair{needle, L".shown"}, std::pair{hidden, L".hidden"}}) {
            FilterWith(s, criteria);
            ASSERT_GT(s.lf->filterRun->segmentCount, 10u);
            const uint64_t shown = number((std::wstring(name) + count).c_str());
            EXPECT_EQ(s.lf->shownLines, shown) << ToUtf8(count);
            std::wstring status;
            bool longText = false;
            EXPECT_TRUE(LargeFile::FilterStatus(s.doc, status, longText));
            EXPECT_EQ(status, Format(L"{0} of {1} lines", FormatNumber(static_cast<int64_t>(shown)),
                                     FormatNumber(static_cast<int64_t>(total))));
        }
        if (name == std::wstring(L"app")) {
            FilterWith(s, warnings);
            EXPECT_EQ(ShownNumbers(*s.lf), NumbersIn(reference(L"app.warnings")));
        }
        Unfilter(s);
    }

    Shown s = ShowLarge(testsupport::TestBinFolder() + L"\\fixtures\\largefilter\\table.csv");
    ASSERT_TRUE(s.lf);
    ASSERT_TRUE(s.lf->CsvHeader());
    FilterWith(s, big);
    EXPECT_EQ(ShownNumbers(*s.lf), NumbersIn(reference(L"table.big")));
    Unfilter(s);
}

// A window at the top that holds all a load there would take is left alone as more results arrive: it
// is not built again at every refresh of a long run (a marker on one of its lines stays).
TEST_F(LargeFilterWindowTest, AFullWindowIsNotReloadedAsResultsArrive) {
    FilterSizes sizes(64 << 10, large::filterReadBytes);
    Shown s = ShowCounted(L"numbered.log", HitEveryTenthLine());
    ASSERT_TRUE(s.lf);
    FilterBy(s, L"hit", false);
    auto run = HoldBack(s, 8);
    ASSERT_GT(run->segmentCount, 12u);
    ASSERT_GT(s.lf->shownLines, LargeFile::kSideLines);
    for (int turn = 0; turn < 100 && (s.lf->growFiltered || s.lf->entries.size() < LargeFile::kSideLines); ++turn) {
        now += 1000;
        s.lf->RefreshFiltered(*s.view, false);
    }
    ASSERT_EQ(s.lf->entries.size(), LargeFile::kSideLines);
    ASSERT_EQ(s.view->Call(SCI_GETFIRSTVISIBLELINE), 0);
    s.view->Call(SCI_MARKERADD, 3, 1);

    for (uint64_t k = 8; k < run->segmentCount; ++k) {
        run->segments[k].done = true;
        ASSERT_TRUE(s.lf->MergeFilter());
        now += 1000;
        s.lf->RefreshFiltered(*s.view, true);
    }
    EXPECT_TRUE(s.lf->FilterComplete());
    EXPECT_EQ(s.lf->shownLines, 6000u);
    EXPECT_EQ(s.view->Call(SCI_MARKERGET, 3), 2);
    EXPECT_EQ(MarginText(*s.view, 0), "10");
    Unfilter(s);
}

// While the filter has not reached the caret's line, the first results show from the top; a go-to
// beyond the filter's progress waits and is carried out once the filter gets there.
TEST_F(LargeFilterWindowTest, FirstResultsFromTheTopAndAGoToThatWaits) {
    FilterSizes sizes(64 << 10, large::filterReadBytes);
    Shown s = ShowCounted(L"numbered.log", HitEveryTenthLine());
    ASSERT_TRUE(s.lf);
    LargeFile::GoToLineNumber(s.frame, *s.view, *s.lf, 50000, 0);
    FilterBy(s, L"hit", false);
    // Only the first segment merged so far: the others are held back.
    auto run = HoldBack(s, 1);
    ASSERT_GT(run->segmentCount, 10u);
    EXPECT_EQ(MarginText(*s.view, 0), "10");  // the first shown lines, from the top
    EXPECT_FALSE(s.lf->viewMoved);
    LargeFile::GoToLineNumber(s.frame, *s.view, *s.lf, 55555, 3);
    EXPECT_EQ(s.lf->pendingLine, 55555u);

    // The rest arrives: first the caret's line, then the waiting go-to.
    Release(s, *run, 1);
    s.lf->RefreshFiltered(*s.view, true);
    EXPECT_TRUE(s.lf->viewMoved);
    EXPECT_EQ(LineWithEnd(*s.view, s.view->Call(SCI_LINEFROMPOSITION, s.view->Call(SCI_GETCURRENTPOS))),
              "line 50000 hit\n");
    s.lf->RefreshFiltered(*s.view, false);
    EXPECT_EQ(s.lf->pendingLine, 0u);
    const sptr_t caret = s.view->Call(SCI_GETCURRENTPOS);
    const sptr_t line = s.view->Call(SCI_LINEFROMPOSITION, caret);
    EXPECT_EQ(LineWithEnd(*s.view, line), "line 55560 hit\n");
    EXPECT_EQ(caret - s.view->Call(SCI_POSITIONFROMLINE, line), 2);
    Unfilter(s);
}

// A filtered view at the end of a growing log stays at the end: the new part is filtered from the
// segment that held the old end, the segments before it kept.
TEST_F(LargeFilterWindowTest, AFilteredViewFollowsTheEndOfAGrowingFile) {
    FilterSizes sizes(64 << 10, large::filterReadBytes);
    Shown s = ShowCounted(L"growing.log", HitEveryTenthLine());
    ASSERT_TRUE(s.lf);
    FilterBy(s, L"hit");
    s.lf->GoEnd(*s.view);
    const uint64_t segments = s.lf->mergedFilterSegments;

    HANDLE h = CreateFileW((dir / L"growing.log").c_str(), FILE_APPEND_DATA,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::string more;
    for (int i = 60001; i <= 60100; ++i) more += "line " + std::to_string(i) + (i % 10 == 0 ? " hit\n" : " plain text\n");
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, more.data(), static_cast<DWORD>(more.size()), &written, nullptr));
    CloseHandle(h);
    s.lf->PollDisk();
    EXPECT_EQ(s.lf->mergedFilterSegments, segments - 1);  // only the last segment is filtered again
    Finish(s);
    EXPECT_EQ(s.lf->shownLines, 6010u);
    EXPECT_EQ(LineWithEnd(*s.view, s.view->Call(SCI_LINEFROMPOSITION, s.view->Call(SCI_GETCURRENTPOS))),
              "line 60100 hit");
    std::wstring status;
    bool longText = false;
    EXPECT_TRUE(LargeFile::FilterStatus(s.doc, status, longText));
    EXPECT_EQ(status, L"6,010 of 60,101 lines");  // the grown file ends with a line break too
    Unfilter(s);
}

// A filtered view of a file rewritten on disk is filtered anew: it shows only the new file's shown
// lines, with their numbers, not the new file's lines unfiltered.
TEST_F(LargeFilterWindowTest, AFilteredViewOfARewrittenFileIsFilteredAnew) {
    FilterSizes sizes(64 << 10, large::filterReadBytes);
    Shown s = ShowCounted(L"rewritten.log", HitEveryTenthLine());
    ASSERT_TRUE(s.lf);
    FilterBy(s, L"hit");
    LargeFile::GoToLineNumber(s.frame, *s.view, *s.lf, 500, 0);
    for (int i = 0; i < 100 && s.lf->growFiltered; ++i) {  // the window gathered whole
        now += 1000;
        s.lf->RefreshFiltered(*s.view, false);
    }
    ASSERT_FALSE(s.lf->growFiltered);

    std::string text;
    for (int i = 1; i <= 50000; ++i) text += "row " + std::to_string(i) + (i % 5 == 0 ? " a hit\n" : " no match here\n");
    ASSERT_TRUE(WriteWholeFile(dir / L"rewritten.log", text));
    s.lf->PollDisk();
    Finish(s);
    EXPECT_EQ(s.lf->shownLines, 10000u);
    ASSERT_FALSE(s.lf->entries.empty());
    for (size_t i = 0; i < s.lf->entries.size(); ++i) {
        const std::string line = LineWithEnd(*s.view, static_cast<int64_t>(i));
        ASSERT_NE(line.find(" a hit"), std::string::npos) << i << ": " << line;
        ASSERT_EQ(MarginText(*s.view, static_cast<int64_t>(i)), line.substr(4, line.find(' ', 4) - 4)) << i;
    }
    Unfilter(s);
}

// Copy, Ctrl+Home and Go to Offset in a filtered view. Line 20 is 1.5 MiB long: the view shows its
// first 1 MiB in pieces and the copy ends it with the document's line break; lines the filter hides
// are left out of the copy even though the file has them between the selection's ends.
TEST_F(LargeFilterWindowTest, CopyHomeAndGoToOffsetWhileFiltered) {
    FilterSizes sizes(64 << 10, large::filterReadBytes);
    std::string text = HitEveryTenthLine();
    const std::string longLine = "line 20 hit " + std::string(3 * kMiB / 2, 'x');
    const size_t at = text.find("line 20 hit\n");
    text.replace(at, 11, longLine);
    Shown s = ShowCounted(L"filtered.log", text);
    ASSERT_TRUE(s.lf);
    FilterBy(s, L"hit");

    // Ctrl+Home from the end: the first shown line.
    s.lf->GoEnd(*s.view);
    s.lf->GoStart(*s.view);
    EXPECT_EQ(s.view->Call(SCI_GETCURRENTPOS), 0);
    EXPECT_EQ(LineWithEnd(*s.view, 0), "line 10 hit\n");
    EXPECT_EQ(MarginText(*s.view, 0), "10");

    sptr_t line30 = -1;
    for (sptr_t k = 0; k < static_cast<sptr_t>(s.lf->entries.size()) && line30 < 0; ++k)
        if (LineWithEnd(*s.view, k) == "line 30 hit\n") line30 = k;
    ASSERT_GT(line30, 3);
    s.view->SetSel(0, s.view->Call(SCI_GETLINEENDPOSITION, line30));
    EXPECT_TRUE(LargeFile::Command(s.frame, cmd::EditCopy));
    const std::string eol = s.doc->eolMode == SC_EOL_CRLF ? "\r\n" : s.doc->eolMode == SC_EOL_CR ? "\r" : "\n";
    const std::string copied = ToUtf8(GetClipboardText(s.frame->hwnd));
    const std::string expected = "line 10 hit\n" + longLine.substr(0, large::kShownLineBytes) + eol + "line 30 hit";
    EXPECT_EQ(copied.size(), expected.size());
    EXPECT_TRUE(copied == expected);

    // Go to Offset: a hidden line's offset goes to the next shown line, a shown line's offset to itself.
    auto caretText = [&] { return LineWithEnd(*s.view, s.view->Call(SCI_LINEFROMPOSITION, s.view->Call(SCI_GETCURRENTPOS))); };
    s.lf->GoToOffset(s.frame, *s.view, text.find("line 45001 "));
    EXPECT_EQ(caretText(), "line 45010 hit\n");
    s.lf->GoToOffset(s.frame, *s.view, text.find("line 33330 hit") + 6);
    EXPECT_EQ(caretText(), "line 33330 hit\n");

    // While the filter has merged only its first segment, an offset beyond it waits with a notice.
    FilterBy(s, L"00 hit", false);
    const uint64_t merged = text.find("line 30000 ") / large::filterSegmentBytes;
    auto run = HoldBack(s, merged);
    s.lf->GoStart(*s.view);
    s.frame->noticeText.clear();
    s.lf->GoToOffset(s.frame, *s.view, text.find("line 50001 "));
    EXPECT_EQ(s.frame->noticeText, L"The filter hasn't got that far yet.");
    EXPECT_EQ(caretText(), "line 100 hit\n");
    Release(s, *run, merged);
    s.lf->GoToOffset(s.frame, *s.view, text.find("line 50001 "));
    EXPECT_EQ(caretText(), "line 50100 hit\n");

    Unfilter(s);
}

// Go to Time in a filtered view: the first shown line at or after the time's line, or a notice while
// the filter has not got there yet.
TEST_F(LargeFilterWindowTest, GoToTimeWhileFiltered) {
    FilterSizes sizes(64 << 10, large::filterReadBytes);
    std::string text;
    char stamp[32];
    for (int i = 1; i <= 60000; ++i) {
        snprintf(stamp, sizeof stamp, "2024-05-01 %02d:%02d:%02d", i / 3600, i / 60 % 60, i % 60);
        text += std::string(stamp) + " line " + std::to_string(i) + (i % 10 == 0 ? " hit\n" : " plain\n");
    }
    Shown s = ShowCounted(L"stamped.log", text);
    ASSERT_TRUE(s.lf);
    auto at = [](int line) { return logs::Stamp{logs::DaysFromCivil(2024, 5, 1) * logs::kMsPerDay + line * 1000, true}; };
    auto caretText = [&] { return LineWithEnd(*s.view, s.view->Call(SCI_LINEFROMPOSITION, s.view->Call(SCI_GETCURRENTPOS))); };

    FilterBy(s, L"hit", false);
    const uint64_t merged = text.find(" line 30000 ") / large::filterSegmentBytes;
    auto run = HoldBack(s, merged);
    s.frame->noticeText.clear();
    EXPECT_TRUE(s.lf->GoToStamp(s.frame, *s.view, at(45001)));
    EXPECT_EQ(s.frame->noticeText, L"The filter hasn't got that far yet.");
    EXPECT_TRUE(s.lf->GoToStamp(s.frame, *s.view, at(20001)));
    EXPECT_EQ(caretText(), "2024-05-01 05:33:30 line 20010 hit\n");

    Release(s, *run, merged);
    EXPECT_TRUE(s.lf->GoToStamp(s.frame, *s.view, at(45001)));
    EXPECT_EQ(caretText(), "2024-05-01 12:30:10 line 45010 hit\n");
    Unfilter(s);
}
