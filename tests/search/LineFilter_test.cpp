// The line filter through the bar's record and a hidden editing control: passes on the user-interface
// thread and on the pool, slices, the last line, CSV headers, log levels, caret keeping, and shown-line
// counts against grep and Python.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "support/WindowTest.h"

#include <atomic>
#include <sstream>
#include <string>
#include <vector>

#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Languages.h"
#include "search/Filter.h"
#include "support/TestSupport.h"
#include "text/TextTestSupport.h"

using namespace filter;

namespace {

std::atomic<int64_t> fakeNow{0};
int64_t FakeClock() { return fakeNow += 1000; }  // a millisecond passes at every reading
bool InputAlwaysWaits() { return true; }

// A filter bar record over a hidden editing control, as the bar's window will drive it.
class LineFilterTest : public texttest::HiddenViewTest {
protected:
    void SetUp() override {
        HiddenViewTest::SetUp();
        MoveWindow(view_.hwnd, 0, 0, 880, 660, FALSE);
        bar_.view = &view_;
        bar_.hwnd = CreateWindowExW(0, L"STATIC", L"bar", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        FilterBars().push_back(&bar_);
    }
    void TearDown() override {
        SetClockForTests(nullptr);
        SetInputPendingForTests(nullptr);
        std::erase(FilterBars(), &bar_);
        bar_.job.reset();
        DestroyWindow(bar_.hwnd);
        HiddenViewTest::TearDown();
        docs_.clear();
        DestroyWindows();
        ForgetDocuments();
    }

    Document& Show(const std::string& text, const char* language = "text") {
        docs_.push_back(Document::FromBytes(text, Languages::Find(language)));
        Document& doc = *docs_.back();
        doc.filter = std::make_shared<LineFilter>();
        view_.Attach(&doc);
        return doc;
    }
    // Applies the document's choices and pumps the pass to its end.
    void Filter(Document& doc) {
        Apply(&doc);
        PumpToEnd();
    }
    void PumpToEnd() {
        for (int i = 0; i < 200000 && bar_.job; ++i) {
            if (!bar_.Pump()) Sleep(0);
        }
        ASSERT_FALSE(bar_.job) << "the pass did not end";
    }
    // '1' for each line the control shows, '0' for each hidden one.
    std::string Visible() {
        std::string out;
        for (int64_t l = 0; l < view_.Call(SCI_GETLINECOUNT); ++l) out += view_.Call(SCI_GETLINEVISIBLE, l) ? '1' : '0';
        return out;
    }
    std::string ResultBits() {
        std::string out;
        for (uint8_t r : bar_.results) out += (r & kLineShown) ? '1' : '0';
        return out;
    }

    EditorView& view_ = view;
    FilterBar bar_;
    std::vector<std::unique_ptr<Document>> docs_;
};

TEST(FilterPoolTest, ThreadCountFromHardwareThreads) {
    const struct {
        unsigned hardware, threads;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {8, 7}, {9, 8}, {16, 8}, {64, 8}};
    for (const auto& c : cases) EXPECT_EQ(Pool::ThreadsFor(c.hardware), c.threads) << c.hardware;
    EXPECT_GE(Pool::Get().Threads(), 1u);
    EXPECT_LE(Pool::Get().Threads(), 8u);
}

// Abandoning a pass drops its queued items (their chunks count as done, untested) and keeps the order
// of the others, which the threads then scan.
TEST(FilterPoolTest, CancellingDropsQueuedItems) {
    Pool& pool = Pool::Get();
    pool.HoldForTests(true);
    auto matcher = std::make_shared<const Matcher>(Criteria{.text = L"b"});
    CancelFlag a = std::make_shared<std::atomic<bool>>(false), b = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::shared_ptr<Chunk>> chunks;
    for (int i = 0; i < 6; ++i) {
        auto chunk = std::make_shared<Chunk>();
        chunk->text = i % 2 ? "b\na\nab" : "a\nb";
        chunks.push_back(chunk);
        pool.Queue({matcher, i % 2 ? b : a, chunk});
    }
    const size_t before = pool.QueuedForTests();
    pool.Drop(a);
    EXPECT_EQ(pool.QueuedForTests(), before - 3);
    for (int i = 0; i < 6; i += 2) {
        EXPECT_TRUE(chunks[i]->done.load());
        EXPECT_TRUE(chunks[i]->results.empty());
    }
    EXPECT_FALSE(chunks[1]->done.load());
    pool.HoldForTests(false);
    for (int i = 1; i < 6; i += 2) {
        for (int wait = 0; wait < 10000 && !chunks[i]->done.load(); ++wait) Sleep(1);
        ASSERT_TRUE(chunks[i]->done.load());
        EXPECT_EQ(chunks[i]->results, (std::vector<uint8_t>{1, 0, 1}));
        EXPECT_TRUE(chunks[i]->text.empty());
    }
}

TEST_F(LineFilterTest, ShowsTheMatchingLinesAndTheirCount) {
    Document& doc = Show("alpha\nbeta\ngamma\nalphabet\n\ndelta");
    doc.filter->text = L"ALPHA";
    Filter(doc);
    EXPECT_EQ(ResultBits(), "100100");
    EXPECT_EQ(Visible(), "100100");
    EXPECT_EQ(bar_.shownCount, 2);
    EXPECT_TRUE(bar_.applied);

    doc.filter->hideMatching = true;
    Filter(doc);
    EXPECT_EQ(Visible(), "011011");
    EXPECT_EQ(bar_.shownCount, 4);

    doc.filter->text.clear();
    Filter(doc);  // no matcher: every line shows again
    EXPECT_EQ(Visible(), "111111");
    EXPECT_FALSE(bar_.applied);
    EXPECT_FALSE(doc.filter->matcher);
}

TEST_F(LineFilterTest, AnInvalidExpressionKeepsThePreviousMatcher) {
    Document& doc = Show("ab\ncd\nab");
    doc.filter->text = L"c";
    EXPECT_TRUE(IsStale(doc));
    Filter(doc);
    EXPECT_FALSE(IsStale(doc));
    const auto before = doc.filter->matcher;
    doc.filter->text = L"a(";
    doc.filter->regex = true;
    EXPECT_TRUE(IsStale(doc));
    Filter(doc);
    EXPECT_TRUE(bar_.invalidRegex);
    EXPECT_EQ(doc.filter->matcher, before);
    EXPECT_EQ(Visible(), "010");
    doc.filter->text = L"a.";
    EXPECT_TRUE(IsStale(doc));
    Filter(doc);
    EXPECT_FALSE(bar_.invalidRegex);
    EXPECT_EQ(Visible(), "101");
}

// The last line is tested by Finish: an empty one always shows, a one-line document never makes a chunk;
// a CSV header row stays; log levels keep continuation lines with their entry.
TEST_F(LineFilterTest, LastLinesHeadersAndLevels) {
    struct Case {
        const char* name;
        const char* text;
        const char* language;
        const wchar_t* filter;
        int column;
        uint8_t level;
        const char* shown;  // by the bar's results
    } cases[] = {
        {"ends with a line end", "x\ny\n", "text", L"x", -1, 0, "101"},
        {"one line", "only", "text", L"nl", -1, 0, "1"},
        {"one line hidden", "only", "text", L"zz", -1, 0, "0"},
        {"last line tested", "a\nb\nab", "text", L"a", -1, 0, "101"},
        {"csv header", "name,qty\nab,1\ncd,20\nef,300\n", "csv", L">= 10", 1, 0, "10111"},
        {"csv header, text", "name,qty\nab,1\ncd,20\n", "csv", L"zz", -1, 0, "1001"},
        {"log levels", "2024-01-01 10:00:00 INFO a\n2024-01-01 10:00:01 ERROR b\n  at c\nmore\n2024-01-01 10:00:02 WARN d\n2024-01-01 10:00:03 INFO e",
         "log", L"", -1, 3, "011110"},
        {"log levels and text", "ERROR one\nat x\nERROR two\nplain", "log", L"two", -1, 3, "0010"},
        {"level ignored outside logs", "ERROR one\nINFO two", "text", L"", -1, 3, "11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document& doc = Show(c.text, c.language);
        doc.filter->text = c.filter;
        doc.filter->column = c.column;
        doc.filter->level = c.level;
        Filter(doc);
        if (!doc.filter->matcher) {
            EXPECT_TRUE(bar_.results.empty());
            EXPECT_EQ(std::string(c.shown), std::string(strlen(c.shown), '1'));
            continue;
        }
        EXPECT_EQ(ResultBits(), c.shown);
        EXPECT_EQ(Visible().substr(1), std::string(c.shown).substr(1));  // the control never hides line 0
    }
}

// 2,097,152 bytes are filtered on the user-interface thread, one byte more on the pool; both give the
// lines a per-line test gives.
TEST_F(LineFilterTest, PoolAboveTwoMebibytes) {
    for (int64_t size : {int64_t{2'097'152}, int64_t{2'097'153}}) {
        SCOPED_TRACE(size);
        std::string text;
        std::string expected;
        for (int i = 0; static_cast<int64_t>(text.size()) < size - 40; ++i) {
            const bool keep = i % 7 == 3 || i % 11 == 0;
            text += "line " + std::to_string(i) + (keep ? " keep\n" : " drop\r\n");
            expected += keep ? '1' : '0';
        }
        const std::string tail = "keep " + std::string(static_cast<size_t>(size) - text.size() - 5, 'z');
        text += tail;
        expected += '1';
        ASSERT_EQ(static_cast<int64_t>(text.size()), size);
        Document& doc = Show(text);
        doc.filter->text = L"keep";
        SetInputPendingForTests(InputAlwaysWaits);
        Apply(&doc);
        ASSERT_TRUE(bar_.job);
        EXPECT_EQ(bar_.job->usePool, size > kPoolThreshold);
        SetInputPendingForTests(nullptr);
        PumpToEnd();
        EXPECT_EQ(ResultBits(), expected);
        EXPECT_EQ(Visible().substr(1), expected.substr(1));
    }
}

// A regular expression is tested on the pool whatever the document's size: the window's thread only
// applies the results. A line whose work has no end (a lookahead through all of it at every place)
// gives up within the engine's bound and stays shown and counted, where it once took minutes and
// was hidden as not matching. An insertion of many bytes under a regular expression goes to the pool
// too instead of being tested at once.
TEST_F(LineFilterTest, RegularExpressionsAreTestedOffTheWindowsThread) {
    std::string code;
    while (code.size() < 30'000) code += "if (value == other) { total += value; } ";
    Document& doc = Show("first 1\nsecond\n" + code + "\nlast 3");
    doc.filter->text = L"(?=.*\\d)";
    doc.filter->regex = true;
    Pool& pool = Pool::Get();
    pool.HoldForTests(true);
    Apply(&doc);
    ASSERT_TRUE(bar_.job);
    EXPECT_TRUE(bar_.job->usePool);
    EXPECT_FALSE(bar_.Pump());
    EXPECT_EQ(Visible(), "1111");  // nothing tested here
    pool.HoldForTests(false);
    PumpToEnd();
    EXPECT_EQ(Visible(), "1011");
    EXPECT_TRUE(bar_.tooComplexSeen);
    EXPECT_EQ(bar_.shownCount, 3);

    pool.HoldForTests(true);
    const std::string pasted = std::string(70'000, 'z') + "\n";
    view_.Call(SCI_INSERTTEXT, 0, reinterpret_cast<sptr_t>(pasted.c_str()));
    bar_.OnEdit(0, static_cast<int64_t>(pasted.size()), true);
    EXPECT_TRUE(bar_.job);  // the pass starts again, on the pool
    pool.HoldForTests(false);
    PumpToEnd();
    EXPECT_EQ(Visible().substr(1), "1011");
}

// A slice ends at once while a key or mouse button waits, and at the clock's deadline (read every 512
// lines while applying); the pass then resumes where it stopped and ends as an uninterrupted one does.
TEST_F(LineFilterTest, SlicesEndWhenInputWaitsAndAtTheDeadline) {
    std::string text;
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        text += i % 3 ? "hay\n" : "needle\n";
        expected += i % 3 ? '0' : '1';
    }
    expected += '1';  // the empty last line
    Document& doc = Show(text);
    doc.filter->text = L"needle";

    SetInputPendingForTests(InputAlwaysWaits);
    Apply(&doc);
    ASSERT_TRUE(bar_.job);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(bar_.Pump());
    EXPECT_EQ(bar_.shownCount, 20001);  // nothing applied yet
    EXPECT_EQ(Visible(), std::string(20001, '1'));
    SetInputPendingForTests(nullptr);

    SetClockForTests(FakeClock);
    EXPECT_FALSE(bar_.Pump());
    ASSERT_TRUE(bar_.job);
    const uint64_t applied = bar_.job->applyPos;
    EXPECT_GT(applied, 0u);
    EXPECT_EQ(applied % kClockLines, 0u);
    EXPECT_LT(applied, 20000u);
    EXPECT_EQ(ResultBits().substr(0, applied), expected.substr(0, applied));
    EXPECT_EQ(ResultBits().substr(applied), std::string(20001 - applied, '1'));  // untouched so far

    // A new pass (here: match case turned on) abandons the running one; what it hid stays hidden until
    // the new pass reaches it.
    const std::string before = Visible();
    doc.filter->matchCase = true;
    SetInputPendingForTests(InputAlwaysWaits);
    Apply(&doc);
    ASSERT_TRUE(bar_.job);
    EXPECT_EQ(bar_.job->applyPos, 0u);
    EXPECT_EQ(Visible(), before);
    SetInputPendingForTests(nullptr);

    int slices = 1;
    while (bar_.job && slices < 1000) {
        bar_.Pump();
        ++slices;
    }
    EXPECT_GT(slices, 2);
    EXPECT_FALSE(bar_.job);
    EXPECT_EQ(ResultBits(), expected);
    EXPECT_EQ(bar_.shownCount, static_cast<int64_t>(std::count(expected.begin(), expected.end(), '1')));
}

// The caret leaves a hidden line for the nearest shown one; closing the filter brings it back unless the
// user moved it meanwhile.
TEST_F(LineFilterTest, CaretKeeping) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += (i % 2 ? "odd " : "even ") + std::to_string(i) + "\n";
    for (bool userMoves : {false, true}) {
        SCOPED_TRACE(userMoves);
        Document& doc = Show(text);
        const int64_t start = view_.Call(SCI_POSITIONFROMLINE, 51) + 2;
        view_.Call(SCI_SETEMPTYSELECTION, start);
        doc.filter->text = L"even";
        Filter(doc);
        EXPECT_EQ(view_.Call(SCI_GETCURRENTPOS), view_.Call(SCI_POSITIONFROMLINE, 52));  // a tie goes down
        int64_t moved = -1;
        if (userMoves) {
            moved = view_.Call(SCI_POSITIONFROMLINE, 100) + 1;
            view_.Call(SCI_SETEMPTYSELECTION, moved);
        }
        doc.filter->text.clear();
        Filter(doc);
        EXPECT_EQ(view_.Call(SCI_GETCURRENTPOS), userMoves ? moved : start);
        EXPECT_EQ(Visible(), std::string(201, '1'));
    }
}

// Shown-line counts against grep -c -F (with -i and -v) and, for non-ASCII text without case, Python, on
// a document of about 3 MiB, which the pool filters.
TEST_F(LineFilterTest, CountsAgreeWithGrepAndPython) {
    const std::string text = testsupport::ReadBuiltFixture(L"filter", L"lines.txt");
    std::istringstream counts(testsupport::ReadBuiltFixture(L"filter", L"counts.tsv"));
    ASSERT_GT(text.size(), static_cast<size_t>(kPoolThreshold));
    Document& doc = Show(text);
    std::string row;
    int cases = 0;
    while (std::getline(counts, row)) {
        const size_t tab1 = row.find('\t'), tab2 = row.rfind('\t');
        ASSERT_NE(tab1, tab2) << row;
        const std::string flags = row.substr(0, tab1);
        const std::string needle = row.substr(tab1 + 1, tab2 - tab1 - 1);
        const int64_t expected = std::stoll(row.substr(tab2 + 1));
        SCOPED_TRACE(row);
        doc.filter->text = ToWide(needle);
        doc.filter->matchCase = flags.find('i') == std::string::npos && flags != "u";
        doc.filter->hideMatching = flags.find('v') != std::string::npos;
        Filter(doc);
        EXPECT_EQ(bar_.shownCount, expected + 1);  // and the empty line after the last line end
        ++cases;
    }
    EXPECT_GT(cases, 0);
}

}  // namespace
