// A filtered large file in a window: the view shows only the shown lines with their own numbers, goes
// back to the caret's line with the caret's row kept once the filter gets there, carries out a go-to
// that waited for the filter, and follows the end.
#include "LargeTestSupport.h"

#include "large/LargeFilter.h"
#include "search/Filter.h"
#include "search/LineMatcher.h"

using namespace largetest;

namespace {

class LargeFilterWindowTest : public LargeWindowTest {
protected:
    static inline uint64_t now = 0;
    LargeFile::TickSource savedTicks = LargeFile::filteredTicks;
    void SetUp() override {
        LargeWindowTest::SetUp();
        now = 1000;
        LargeFile::filteredTicks = [] { return now; };
    }
    void TearDown() override {
        LargeFile::filteredTicks = savedTicks;
        LargeWindowTest::TearDown();
    }

    // Filters the document by the text and waits until the run has merged everything.
    static void FilterBy(Shown& s, const wchar_t* text) {
        filter::Criteria c;
        c.text = text;
        s.doc->filter = std::make_shared<LineFilter>();
        s.doc->filter->matcher = std::make_shared<const filter::Matcher>(c);
        LargeFile::FilterChanged(s.doc);
        Finish(s);
    }
    static void Finish(Shown& s) {
        for (int i = 0; i < 60000 && s.lf->filterRun && s.lf->filterRun->activeWorkers.load() > 0; ++i) Sleep(1);
        now += 1000;
        s.lf->OnFilterProgress();
        ASSERT_TRUE(s.lf->FilterComplete());
    }
};

// 60,000 lines "line N ...", every tenth one holding "hit".
std::string Numbered() {
    std::string text;
    for (int i = 1; i <= 60000; ++i) text += "line " + std::to_string(i) + (i % 10 == 0 ? " hit\n" : " plain text\n");
    return text;
}

}  // namespace

// The caret's line is shown: the view goes back to it, the caret on the same row, and shows only the
// shown lines with their own numbers.
TEST_F(LargeFilterWindowTest, ShowsTheShownLinesAndGoesBackToTheCaretsLine) {
    Shown s = WriteAndShowLarge(L"numbered.log", Numbered());
    ASSERT_TRUE(s.lf);
    CountAll(*s.lf);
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
    EXPECT_EQ(status, L"6,000 of 60,000 lines");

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
    s.doc->filter->matcher = nullptr;
    LargeFile::FilterChanged(s.doc);
    const sptr_t back = s.view->Call(SCI_LINEFROMPOSITION, s.view->Call(SCI_GETCURRENTPOS));
    EXPECT_EQ(LineWithEnd(*s.view, back), "line 20000 hit\n");
    EXPECT_EQ(s.lf->EntryLine(static_cast<uint64_t>(back)), 20000u);
}

// While the filter has not reached the caret's line, the first results show from the top; a go-to
// beyond the filter's progress waits and is carried out once the filter gets there.
TEST_F(LargeFilterWindowTest, FirstResultsFromTheTopAndAGoToThatWaits) {
    const uint64_t savedSegment = large::filterSegmentBytes;
    large::filterSegmentBytes = 64 << 10;
    Shown s = WriteAndShowLarge(L"numbered.log", Numbered());
    ASSERT_TRUE(s.lf);
    CountAll(*s.lf);
    LargeFile::GoToLineNumber(s.frame, *s.view, *s.lf, 50000, 0);
    filter::Criteria c;
    c.text = L"hit";
    s.doc->filter = std::make_shared<LineFilter>();
    s.doc->filter->matcher = std::make_shared<const filter::Matcher>(c);
    LargeFile::FilterChanged(s.doc);
    for (int i = 0; i < 60000 && s.lf->filterRun->activeWorkers.load() > 0; ++i) Sleep(1);
    // Only the first segment merged so far: the others are held back.
    auto run = s.lf->filterRun;
    ASSERT_GT(run->segmentCount, 10u);
    for (uint64_t k = 1; k < run->segmentCount; ++k) run->segments[k].done = false;
    ASSERT_TRUE(s.lf->MergeFilter());
    s.lf->RefreshFiltered(*s.view, true);
    EXPECT_EQ(MarginText(*s.view, 0), "10");  // the first shown lines, from the top
    EXPECT_FALSE(s.lf->viewMoved);
    LargeFile::GoToLineNumber(s.frame, *s.view, *s.lf, 55555, 3);
    EXPECT_EQ(s.lf->pendingLine, 55555u);

    // The rest arrives: first the caret's line, then the waiting go-to.
    for (uint64_t k = 1; k < run->segmentCount; ++k) run->segments[k].done = true;
    ASSERT_TRUE(s.lf->MergeFilter());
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
    s.doc->filter->matcher = nullptr;
    LargeFile::FilterChanged(s.doc);
    large::filterSegmentBytes = savedSegment;
}

// A filtered view at the end of a growing log stays at the end: the new part is filtered from the
// segment that held the old end, the segments before it kept.
TEST_F(LargeFilterWindowTest, AFilteredViewFollowsTheEndOfAGrowingFile) {
    const uint64_t savedSegment = large::filterSegmentBytes;
    large::filterSegmentBytes = 64 << 10;
    Shown s = WriteAndShowLarge(L"growing.log", Numbered());
    ASSERT_TRUE(s.lf);
    CountAll(*s.lf);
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
    EXPECT_EQ(status, L"6,010 of 60,100 lines");
    s.doc->filter->matcher = nullptr;
    LargeFile::FilterChanged(s.doc);
    large::filterSegmentBytes = savedSegment;
}
