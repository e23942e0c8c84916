// Keeping the preview page in step with the editor: the line and position mapping over a page's marks,
// and the scroll state that reads the marks lazily and does not report its own scrolls back.
#include "markdown/ScrollMarks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

struct Mark {
    int line = 0;
    int top = 0;  // in page coordinates
};

// A page of marks: reads of lines and positions are counted, and positions come back as the element's
// client rectangle would give them (relative to the scroll position).
class FakeDom final : public preview::PageDom {
public:
    std::vector<Mark> marks;
    std::vector<bool> unreadableLine;
    int top = 0, height = 0, client = 100;
    int lineReads = 0, topReads = 0, takes = 0;

    int ScrollTop() override { return top; }
    void SetScrollTop(int value) override { top = std::clamp(value, 0, std::max(0, height - client)); }
    int ScrollHeight() override { return height; }
    int ClientHeight() override { return client; }
    int TakeMarks() override {
        ++takes;
        return static_cast<int>(marks.size());
    }
    std::optional<int> ReadMarkLine(int i) override {
        ++lineReads;
        if (i < static_cast<int>(unreadableLine.size()) && unreadableLine[i]) return std::nullopt;
        return marks[i].line;
    }
    std::optional<int> ReadMarkTop(int i) override {
        ++topReads;
        return marks[i].top - top;
    }
};

// The marks of a table line as a source of the pure mapping.
class TableMarks final : public preview::MarkSource {
public:
    std::vector<double> lines, tops;
    double height = 0;
    int MarkCount() override { return static_cast<int>(lines.size()); }
    double MarkLine(int i) override { return lines[i]; }
    double MarkTop(int i) override { return tops[i]; }
    double EndTop() override { return height; }
};

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t bar = line.find(" | ", start);
        fields.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return fields;
        start = bar + 3;
    }
}

}  // namespace

TEST(ScrollMarks, LinesAndPositionsFollowTheSharedTable) {
    std::string text;
    ASSERT_TRUE(ReadWholeFile(testsupport::FixturePath(L"markdown\\scroll_marks.txt"), text));
    std::istringstream in(text);
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = Fields(line);
        ASSERT_EQ(f.size(), 7u) << line;
        TableMarks marks;
        if (f[1] != "-") {
            std::istringstream list(f[1]);
            std::string mark;
            while (list >> mark) {
                const size_t at = mark.find('@');
                marks.lines.push_back(std::stod(mark.substr(0, at)));
                marks.tops.push_back(std::stod(mark.substr(at + 1)));
            }
        }
        marks.height = std::stod(f[2]);
        const double argument = std::stod(f[4]), end = std::stod(f[5]), expected = std::stod(f[6]);
        ASSERT_TRUE(f[3] == "top" || f[3] == "line") << line;
        const double answer = f[3] == "top" ? preview::TopForLine(marks, argument, end)
                                            : preview::LineForTop(marks, argument, end);
        EXPECT_NEAR(answer, expected, 1e-6) << f[0];
        ++cases;
    }
    EXPECT_GT(cases, 0);
}

TEST(ScrollMarks, PageScrollReportsOnlyTheUsersScrolling) {
    FakeDom dom;
    dom.marks = {{2, 100}, {10, 500}, {20, 900}};
    dom.height = 1300;  // scrolls up to 1200
    preview::PageScroll scroll;
    scroll.Attach(&dom);

    // The program's own scroll is not reported back.
    scroll.ScrollTo(15, 30);
    EXPECT_EQ(dom.top, 700);
    EXPECT_EQ(scroll.Poll(30), std::nullopt);

    struct Case {
        const char* name;
        int top;
        std::optional<double> reported;
    } cases[] = {
        {"unchanged", 700, std::nullopt},
        {"between marks", 500, 10.0},
        {"still there", 500, std::nullopt},
        {"at the top", 0, 0.0},
        {"at the bottom", 1200, 30.0},
        {"a pixel above the bottom", 1199, 30.0},
        {"after the last mark", 1050, 23.75},  // the end lies at the page height, 1300
    };
    for (const Case& c : cases) {
        dom.top = c.top;
        EXPECT_EQ(scroll.Poll(30), c.reported) << c.name;
    }

    // The ends of the document go to the ends of the page whatever the marks say.
    scroll.ScrollTo(0, 30);
    EXPECT_EQ(dom.top, 0);
    scroll.ScrollTo(-3, 30);
    EXPECT_EQ(dom.top, 0);
    scroll.ScrollTo(31, 30);
    EXPECT_EQ(dom.top, 1200);
    EXPECT_EQ(scroll.Poll(30), std::nullopt);

    // Without a page nothing scrolls and nothing is reported.
    scroll.Attach(nullptr);
    dom.top = 300;
    scroll.ScrollTo(10, 30);
    EXPECT_EQ(dom.top, 300);
    EXPECT_EQ(scroll.Poll(30), std::nullopt);
}

TEST(ScrollMarks, MarksAreReadLazilyAndForgottenWhenThePageChanges) {
    FakeDom dom;
    for (int i = 0; i < 4096; ++i) dom.marks.push_back({i * 2 + 1, i * 40 + 10});
    dom.height = 4096 * 40 + 100;
    preview::PageScroll scroll;
    scroll.Attach(&dom);

    scroll.ScrollTo(4001, 8192);
    EXPECT_EQ(dom.top, 2000 * 40 + 10);
    EXPECT_LE(dom.lineReads, 16);  // a bisection's worth, not the whole page
    EXPECT_LE(dom.topReads, 2);

    // Positions already measured are kept while the page height stays.
    const int topReads = dom.topReads, lineReads = dom.lineReads;
    scroll.ScrollTo(4001, 8192);
    EXPECT_EQ(dom.topReads, topReads);
    EXPECT_EQ(dom.lineReads, lineReads);
    EXPECT_EQ(dom.takes, 1);

    // Images loaded: the page grew, positions are measured again, lines stay.
    for (Mark& m : dom.marks) m.top += 50;
    dom.height += 50;
    scroll.ScrollTo(4001, 8192);
    EXPECT_EQ(dom.top, 2000 * 40 + 60);
    EXPECT_GT(dom.topReads, topReads);
    EXPECT_EQ(dom.lineReads, lineReads);

    // New content: the marks are taken again.
    scroll.Invalidate();
    dom.marks.resize(10);
    scroll.ScrollTo(5, 100);
    EXPECT_EQ(dom.takes, 2);
}

TEST(ScrollMarks, UnreadableMarksCountAsLineMinusOneAndTopZero) {
    FakeDom dom;
    dom.marks = {{4, 200}, {8, 400}};
    dom.unreadableLine = {true, false};
    dom.height = 1000;
    preview::PageScroll scroll;
    scroll.Attach(&dom);
    // The first mark reads as line -1 at 200: line 6 lies between it and line 8 at 400.
    scroll.ScrollTo(6, 20);
    EXPECT_EQ(dom.top, 200 + 200 * 7 / 9);
}
