// The mark commands and smart highlighting on hidden editing controls: what each style marks, clearing
// one style or all, marks moving with edits, the search cap, and which occurrences of a selected word
// are highlighted, in small and in large documents.
// GoogleTest includes io.h, whose POSIX name `access` clashes with the accessibility namespace.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "text/MarkCommands.h"

#include <commctrl.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "document/Styling.h"
#include "search/Search.h"
#include "shell/CommandTable.h"
#include "text/TextCommands.h"
#include "text/TextTestSupport.h"

namespace {

using namespace texttest;
using Ranges = std::vector<std::pair<int64_t, int64_t>>;

// The stretches the indicator covers, as (start, end).
Ranges Marked(const EditorView& view, int indicator) {
    Ranges ranges;
    const int64_t length = view.Call(SCI_GETLENGTH);
    for (int64_t pos = 0; pos < length;) {
        const int64_t end = view.Call(SCI_INDICATOREND, static_cast<uptr_t>(indicator), pos);
        if (end <= pos) break;
        if (view.Call(SCI_INDICATORVALUEAT, static_cast<uptr_t>(indicator), pos)) ranges.emplace_back(pos, end);
        pos = end;
    }
    return ranges;
}

class MarksTest : public texttest::HiddenViewTest {
protected:
    void Run(int id) { EXPECT_TRUE(text::Run(nullptr, view, id)); }
};

TEST_F(MarksTest, StylesMarkTheCaretsWholeWordOrTheSelectedText) {
    //                          0         1
    //                          0123456789012345678
    const std::string text = "cat concat Cat cat\ncat\ncat";
    struct Case {
        const char* name;
        int64_t anchor, caret;
        Ranges marked;
    } cases[] = {
        {"caret in cat: whole words with case", 1, 1, {{0, 3}, {15, 18}, {19, 22}, {23, 26}}},
        {"cat selected: inside words too, still with case", 0, 3, {{0, 3}, {7, 10}, {15, 18}, {19, 22}, {23, 26}}},
        {"a selection over a line break", 15, 22, {}},
        {"caret just after a word", 14, 14, {{11, 14}}},
    };
    for (const Case& c : cases) {
        SetText(view, text);
        view.SetSel(c.anchor, c.caret);
        Run(cmd::MarkStyle2);
        EXPECT_EQ(Marked(view, kIndicatorMark1 + 1), c.marked) << c.name;
        for (int style = 0; style < 5; ++style)
            if (style != 1) { EXPECT_TRUE(Marked(view, kIndicatorMark1 + style).empty()) << c.name; }
    }
}

TEST_F(MarksTest, MarksAddUpPerStyleAndClearOneStyleOrAll) {
    SetText(view, "one two one two three");
    view.SetSel(0, 0);
    Run(cmd::MarkStyle1);
    Run(cmd::MarkStyle1);  // the same word twice: one set of marks
    view.SetSel(4, 4);
    Run(cmd::MarkStyle1);  // another word adds to them
    const Ranges style1 = {{0, 3}, {4, 7}, {8, 11}, {12, 15}};
    EXPECT_EQ(Marked(view, kIndicatorMark1), style1);
    for (int id = cmd::MarkStyle2; id <= cmd::MarkStyle1 + 4; ++id) {
        view.SetSel(16, 16);
        Run(id);
    }
    Run(cmd::MarkClear3);
    for (int style = 0; style < 5; ++style) {
        const Ranges expected = style == 0 ? style1 : Ranges{{16, 21}};
        EXPECT_EQ(Marked(view, kIndicatorMark1 + style), style == 2 ? Ranges{} : expected) << style;
    }
    Run(cmd::MarkClearAll);
    for (int style = 0; style < 5; ++style) EXPECT_TRUE(Marked(view, kIndicatorMark1 + style).empty()) << style;
}

TEST_F(MarksTest, MarksMoveWithEditsElsewhereAndGoWithTheirText) {
    SetText(view, "key a key b key");
    Run(cmd::MarkStyle4);
    view.InsertText(0, "xx ");
    view.Call(SCI_DELETERANGE, 7, 2);  // "a " between the first two
    EXPECT_EQ(TextOf(view), "xx key key b key");
    EXPECT_EQ(Marked(view, kIndicatorMark1 + 3), (Ranges{{3, 6}, {7, 10}, {13, 16}}));
    view.Call(SCI_DELETERANGE, 13, 3);
    EXPECT_EQ(Marked(view, kIndicatorMark1 + 3), (Ranges{{3, 6}, {7, 10}}));
}

TEST_F(MarksTest, OneCallStopsAfterAHundredThousandSearches) {
    std::string text;
    for (int i = 0; i < 150000; ++i) text += "a ";
    SetText(view, text);
    text::MarkAll(view, kIndicatorMark1, "a", SCFIND_WHOLEWORD | SCFIND_MATCHCASE, 0, view.Call(SCI_GETLENGTH), -1);
    const Ranges marked = Marked(view, kIndicatorMark1);
    ASSERT_EQ(marked.size(), 100000u);
    EXPECT_EQ(marked.back(), (std::pair<int64_t, int64_t>{199998, 199999}));
}

// The changes of an indicator the view is told of, counted at its parent.
class IndicatorChanges {
public:
    explicit IndicatorChanges(EditorView& view) : view_(view.hwnd), mask_(view.Call(SCI_GETMODEVENTMASK)) {
        view.Call(SCI_SETMODEVENTMASK, static_cast<uptr_t>(mask_ | SC_MOD_CHANGEINDICATOR));
        SetWindowSubclass(GetParent(view_), Proc, kSubclass, reinterpret_cast<DWORD_PTR>(this));
    }
    ~IndicatorChanges() {
        RemoveWindowSubclass(GetParent(view_), Proc, kSubclass);
        SendMessageW(view_, SCI_SETMODEVENTMASK, static_cast<WPARAM>(mask_), 0);
    }
    int told = 0;

private:
    static constexpr UINT_PTR kSubclass = 0x4943;
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
        auto* self = reinterpret_cast<IndicatorChanges*>(data);
        const auto* n = reinterpret_cast<const SCNotification*>(lParam);
        if (message == WM_NOTIFY && n->nmhdr.hwndFrom == self->view_ && n->nmhdr.code == SCN_MODIFIED &&
            (n->modificationType & SC_MOD_CHANGEINDICATOR))
            ++self->told;
        return DefSubclassProc(window, message, wParam, lParam);
    }
    HWND view_;
    sptr_t mask_;
};

// A marking of many occurrences tells the view once for them all: told of each, the view asked the
// system to redraw each time, which under Wine goes to the display server, and marking 100,000
// occurrences on one line held the window for ten seconds. The style marks and the Find dialog's Mark
// All alike.
TEST_F(MarksTest, ManyMarksAreToldToTheViewAtOnce) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "cat ";
    struct Case {
        const char* name;
        int indicator;
        std::function<void()> mark;
    } cases[] = {
        {"a style", kIndicatorMark1, [&] {
             view.SetSel(1, 1);
             Run(cmd::MarkStyle1);
         }},
        {"Mark All", kFindMarkIndicator, [&] {
             TheSearchOptions = SearchOptions{};
             TheSearchOptions.what = "cat";
             TheSearchOptions.matchCase = true;
             int64_t stopLine = -1;
             EXPECT_EQ(MarkAllInView(view, false, false, stopLine), 5000);
             TheSearchOptions = SearchOptions{};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetText(view, text);
        IndicatorChanges changes(view);
        c.mark();
        const Ranges marked = Marked(view, c.indicator);
        ASSERT_EQ(marked.size(), 5000u);
        EXPECT_EQ(marked.back(), (std::pair<int64_t, int64_t>{19996, 19999}));
        EXPECT_EQ(changes.told, 1);
    }
}

TEST_F(MarksTest, HighlightPaintsTheOtherOccurrencesOfOneSelectedWord) {
    //                       0         1         2
    //                       012345678901234567890123456
    const std::string text = "foo bar foo foobar foo\nfoo " + std::string(201, 'f') + " " + std::string(201, 'f');
    const Ranges others = {{8, 11}, {19, 22}, {23, 26}};
    struct Case {
        const char* name;
        int64_t anchor, caret;
        bool on;
        Ranges painted;
    } cases[] = {
        {"a whole word", 0, 3, true, others},
        {"selected backwards", 3, 0, true, others},
        {"the same word elsewhere", 19, 22, true, {{0, 3}, {8, 11}, {23, 26}}},
        {"switched off", 0, 3, false, {}},
        {"part of a word", 0, 2, true, {}},
        {"two words", 0, 7, true, {}},
        {"a word of 201 bytes", 27, 228, true, {}},
        {"nothing selected", 1, 1, true, {}},
        {"a line break", 19, 26, true, {}},
    };
    for (const Case& c : cases) {
        SetText(view, text);
        view.SetSel(8, 11);  // an earlier highlight, which every call clears first
        text::HighlightWord(view, true);
        ASSERT_FALSE(Marked(view, kIndicatorSmartHighlight).empty());
        view.SetSel(c.anchor, c.caret);
        text::HighlightWord(view, c.on);
        EXPECT_EQ(Marked(view, kIndicatorSmartHighlight), c.painted) << c.name;
    }
    // Two selections of the same word paint nothing.
    SetText(view, text);
    view.SetSel(0, 3);
    view.Call(SCI_ADDSELECTION, 11, 8);
    text::HighlightWord(view, true);
    EXPECT_TRUE(Marked(view, kIndicatorSmartHighlight).empty());
}

TEST_F(MarksTest, HighlightCoversOnlyTheLinesOnScreenAbove2MiB) {
    SetWindowPos(view.hwnd, nullptr, 0, 0, 500, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    const int64_t onScreen = view.Call(SCI_LINESONSCREEN);
    ASSERT_GT(onScreen, 5);
    std::string text = "needle\n";
    const int64_t lines = 120000;  // about 3 MB
    for (int64_t line = 1; line < lines; ++line) {
        const bool needle = line == 4 || line == onScreen + 2 || line == onScreen + 3 || line == 100000;
        text += needle ? "a needle in a line\n" : "nothing but filler text\n";
    }
    ASSERT_GT(text.size(), 2097152u);
    SetText(view, text);
    const auto needleAt = [&](int64_t line) {
        const int64_t start = LineStart(view, line) + 2;
        return std::pair<int64_t, int64_t>{start, start + 6};
    };
    view.SetSel(0, 6);
    text::HighlightWord(view, true);
    // The lines on screen and two more; the line after those and the far one stay unpainted.
    EXPECT_EQ(Marked(view, kIndicatorSmartHighlight), (Ranges{needleAt(4), needleAt(onScreen + 2)}));

    view.Call(SCI_SETFIRSTVISIBLELINE, 99995);
    EXPECT_EQ(Marked(view, kIndicatorSmartHighlight).size(), 2u) << "scrolling alone changes nothing";
    text::HighlightWord(view, true);
    EXPECT_EQ(Marked(view, kIndicatorSmartHighlight), Ranges{needleAt(100000)});
}

// The window marks the selected word when its active view comes to rest (the highlight timer), as the
// mode's switch says; Simple mode marks nothing. Turning the switch marks or clears at once.
class WindowHighlightTest : public texttest::TextWindowTest {
protected:
    void SetUp() override {
        TextWindowTest::SetUp();
        layouts_ = TheSettings.Layouts;
    }
    void TearDown() override {
        TextWindowTest::TearDown();
        TheSettings.Layouts = layouts_;
    }
    Ranges Settled(const std::string& text) {
        SetText(View(), text);
        View().SetSel(0, 5);
        SendMessageW(frame->hwnd, WM_TIMER, kTimerHighlight, 0);
        return Marked(View(), kIndicatorSmartHighlight);
    }

private:
    decltype(TheSettings.Layouts) layouts_;
};

TEST_F(WindowHighlightTest, TheSelectedWordIsMarkedWhenTheViewSettlesAndWhenTheSwitchTurns) {
    const std::string text = "alpha beta alpha\n";
    const struct Case {
        const char* name;
        UiMode mode;
        bool on;
        Ranges painted;
    } cases[] = {
        {"switched on", UiMode::Expert, true, {{11, 16}}},
        {"switched off", UiMode::Expert, false, {}},
        {"Simple mode", UiMode::Simple, true, {}},
    };
    for (const Case& c : cases) {
        frame->SetMode(c.mode);
        TheSettings.Layouts[static_cast<int>(c.mode)].SmartHighlight = c.on;
        EXPECT_EQ(Settled(text), c.painted) << c.name;
    }

    frame->SetMode(UiMode::Expert);
    TheSettings.Layouts[static_cast<int>(UiMode::Expert)].SmartHighlight = false;
    ASSERT_TRUE(Settled(text).empty());
    frame->RunCommand(cmd::ViewSmartHighlight);
    EXPECT_EQ(Marked(View(), kIndicatorSmartHighlight), (Ranges{{11, 16}}));
    frame->RunCommand(cmd::ViewSmartHighlight);
    EXPECT_TRUE(Marked(View(), kIndicatorSmartHighlight).empty());
}

}  // namespace
