// The log lexer through hidden editing controls and real windows: base, span and band styles, line
// states, continuation lines, long lines, and rule changes pushed to every open log document.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "languages/LogLexer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Languages.h"
#include "support/WindowTest.h"

using namespace logs;

namespace {

// The lexer is reached as the program reaches it: the application registers it with the language
// registry when the program is loaded, and a log document's view makes it through MakeLexer.
class LogLexerTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        savedSettings_ = SettingsFile;
        SettingsFile.Parse("");
        ForgetRulesForTests();
        parent_ = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 900, 700, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_TRUE(parent_);
        ASSERT_TRUE(view_.Create(parent_, 1, false));
        MoveWindow(view_.hwnd, 0, 0, 880, 660, FALSE);
    }
    void TearDown() override {
        view_.Attach(nullptr);
        DestroyWindow(parent_);
        docs_.clear();
        DestroyWindows();
        ForgetDocuments();
        ForgetRulesForTests();
        SettingsFile = savedSettings_;
    }

    // A log document shown in the hidden view, styled whole.
    EditorView& ShowLog(const std::string& text) {
        docs_.push_back(Document::FromBytes(text, Languages::Find("log")));
        view_.Attach(docs_.back().get());
        view_.Call(SCI_COLOURISE, 0, -1);
        return view_;
    }

    static void SetRules(std::vector<RuleEntry> rules) {
        LoadRules();  // the settings are read first, so they do not overwrite these later
        RuleList() = std::move(rules);
        CompileRules();
        PushRules();
    }

    // The styles of a line with its end, as runs: "1*19 3 2*5" (a run of one shows no count).
    static std::string Runs(const EditorView& view, int64_t line) {
        const int64_t start = view.Call(SCI_POSITIONFROMLINE, line);
        const int64_t end = line + 1 < view.Call(SCI_GETLINECOUNT) ? view.Call(SCI_POSITIONFROMLINE, line + 1)
                                                                   : view.Call(SCI_GETLENGTH);
        std::string out;
        for (int64_t p = start; p < end;) {
            const int style = static_cast<int>(view.Call(SCI_GETSTYLEAT, p));
            int64_t q = p;
            while (q < end && view.Call(SCI_GETSTYLEAT, q) == style) ++q;
            if (!out.empty()) out += ' ';
            out += std::to_string(style);
            if (q - p > 1) out += '*' + std::to_string(q - p);
            p = q;
        }
        return out;
    }

    HWND parent_ = nullptr;
    EditorView view_;
    std::vector<std::unique_ptr<Document>> docs_;

private:
    IniFile savedSettings_;
};

const char kLog[] =
    "plain start\n"
    "2026-10-29 14:30:05 ERROR boom\n"
    "\tat com.example.Foo(Foo.java:10)\n"
    "java.lang.IllegalStateException: x\r\n"
    "2026-10-29 14:30:06 WARN disk\n"
    "2026-10-29 14:30:07 INFO up\n"
    "2026-10-29 14:30:08 DEBUG x\n"
    "2026-10-29 14:30:09 nothing here\n"
    "[2026-10-29 14:30:10] ERROR x";

}  // namespace

TEST_F(LogLexerTest, BaseAndSpanStylesAndLineStates) {
    EditorView& view = ShowLog(kLog);
    struct Line {
        const char* runs;
        int state;
    } lines[] = {
        {"0*12", 0},
        {"1*19 3 2*5 3*6", 4 | kLineStateStamped},
        {"3*33", 4 | kLineStateStamped},  // a stack-trace line under an error line
        {"3*36", 4 | kLineStateStamped},  // an unstamped line after stamped ones continues the entry
        {"1*19 5 4*4 5*6", 3 | kLineStateStamped},
        {"1*19 0 6*4 0*4", 2 | kLineStateStamped},
        {"1*19 7*9", 1 | kLineStateStamped},
        {"1*19 0*14", kLineStateStamped},
        {"1*21 3 2*5 3*2", 4 | kLineStateStamped},  // the stamp's brackets belong to its span
    };
    ASSERT_EQ(view.Call(SCI_GETLINECOUNT), static_cast<sptr_t>(std::size(lines)));
    for (int i = 0; i < static_cast<int>(std::size(lines)); ++i) {
        EXPECT_EQ(Runs(view, i), lines[i].runs) << "line " << i;
        EXPECT_EQ(view.Call(SCI_GETLINESTATE, i), lines[i].state) << "line " << i;
    }
}

// Lexing again from an edited line carries the entry's level on through its continuation lines.
TEST_F(LogLexerTest, AnEditRecoloursTheEntrysContinuationLines) {
    EditorView& view = ShowLog(kLog);
    const int64_t at = view.Call(SCI_POSITIONFROMLINE, 1) + 20;
    view.Call(SCI_SETTARGETRANGE, at, at + 5);
    view.Call(SCI_REPLACETARGET, 5, reinterpret_cast<sptr_t>("DEBUG"));
    view.Call(SCI_COLOURISE, 0, -1);
    EXPECT_EQ(Runs(view, 1), "1*19 7*12");
    EXPECT_EQ(Runs(view, 2), "7*33");
    EXPECT_EQ(Runs(view, 3), "7*36");
    EXPECT_EQ(Runs(view, 4), "1*19 5 4*4 5*6");
}

TEST_F(LogLexerTest, RuleBandsReplaceTheBaseStyles) {
    SetRules({{L"plain", false, false, 1}, {L"boom", false, false, 2}, {L"WA+RN", true, true, 4}, {L"disk", false, false, 0}});
    EditorView& view = ShowLog(kLog);
    EXPECT_EQ(Runs(view, 0), "11*12");
    EXPECT_EQ(Runs(view, 1), "57*19 59 58*5 59*6");
    EXPECT_EQ(Runs(view, 2), "3*33");
    EXPECT_EQ(Runs(view, 4), "73*19 77 76*4 77*6") << "the earlier of two matching rules wins";
    EXPECT_EQ(Runs(view, 5), "1*19 0 6*4 0*4");

    // The band styles copy the base style's look over the band's background, to the end of the line
    // (their colours are the subject of TextOnEveryBandIsReadable).
    const Theme& theme = CurrentTheme();
    for (int k : {0, 2, 5}) {
        for (int s : {0, 1, 3}) {
            const int t = BandStyle(s, k);
            EXPECT_EQ(static_cast<COLORREF>(view.Call(SCI_STYLEGETBACK, t)), BandBackground(theme, k)) << t;
            EXPECT_EQ(view.Call(SCI_STYLEGETBOLD, t), view.Call(SCI_STYLEGETBOLD, s)) << t;
            EXPECT_EQ(view.Call(SCI_STYLEGETEOLFILLED, t), 1) << t;
        }
    }
}

// The contrast ratio of the accessibility guidelines, from the relative luminances of two colours.
double Contrast(COLORREF a, COLORREF b) {
    auto luminance = [](COLORREF c) {
        auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(GetRValue(c)) + 0.7152 * channel(GetGValue(c)) + 0.0722 * channel(GetBValue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every text the log lexer draws on a band (the default text, stamps, the level words and the lines of
// each level) stands out from it by at least 4.5:1 in the light and the dark theme. A colour that does
// so already is kept; one that does not keeps as much of its own colour as it can (red error text on the
// dark theme's yellow band measured 2.6:1 when band styles simply copied the base colours).
TEST_F(LogLexerTest, TextOnEveryBandIsReadable) {
    struct Row {
        const wchar_t* theme;
        int band;
    };
    std::vector<Row> rows;
    for (const wchar_t* theme : {L"Light", L"Dark"})
        for (int band = 0; band < kRuleColourCount; ++band) rows.push_back({theme, band});
    testsupport::TempDir themes;
    SetUserThemesFolder(themes.Path());
    const wchar_t* shown = nullptr;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << ToUtf8(row.theme) << " band " << ToUtf8(RuleColours[row.band].name));
        if (shown != row.theme) {
            SetThemeName(row.theme);
            ShowLog(kLog);
            shown = row.theme;
        }
        for (int s = 0; s <= 7; ++s) {
            const int t = BandStyle(s, row.band);
            const auto base = static_cast<COLORREF>(view_.Call(SCI_STYLEGETFORE, s));
            const auto fore = static_cast<COLORREF>(view_.Call(SCI_STYLEGETFORE, t));
            const auto back = static_cast<COLORREF>(view_.Call(SCI_STYLEGETBACK, t));
            EXPECT_GE(Contrast(fore, back), 4.5) << "style " << s << ": " << ToUtf8(ColorText(fore)) << " on "
                                                 << ToUtf8(ColorText(back));
            if (Contrast(base, back) >= 4.5) {
                EXPECT_EQ(fore, base) << "style " << s << " needs no change";
            } else {
                EXPECT_LT(Contrast(fore, back), 5.0) << "style " << s << " moved no further than needed";
            }
        }
    }
    SetThemeName(L"Light");
    SetUserThemesFolder(L"");
}

// Styles longer than the writer's buffer, and one line longer than the buffer itself.
TEST_F(LogLexerTest, LongLinesAndLongDocuments) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "2026-10-29 14:30:05 WARN line " + std::to_string(i) + "\n";
    text += "2026-10-29 14:30:06 ERROR " + std::string(40000, 'x') + "\n";
    text += "2026-10-29 14:30:07 INFO after";
    SetRules({{L"line 1999", false, false, 3}});
    EditorView& view = ShowLog(text);
    EXPECT_EQ(Runs(view, 0), "1*19 5 4*4 5*8");
    EXPECT_EQ(Runs(view, 1999), "65*19 69 68*4 69*11");
    EXPECT_EQ(Runs(view, 2000), "1*19 3 2*5 3*40002");
    EXPECT_EQ(Runs(view, 2001), "1*19 0 6*4 0*6");
}

TEST_F(LogLexerTest, OnlyTheRulesPropertyIsKnown) {
    Scintilla::ILexer5* lexer = MakeLexer("orvane.log");
    ASSERT_NE(lexer, nullptr);
    EXPECT_STREQ(lexer->GetName(), "orvane.log");
    EXPECT_EQ(lexer->GetIdentifier(), kLogLexerId);
    EXPECT_EQ(lexer->PropertySet(kRulesProperty, "1"), 0);
    EXPECT_EQ(lexer->PropertySet(kRulesProperty, "1"), -1) << "the same value twice";
    EXPECT_STREQ(lexer->PropertyGet(kRulesProperty), "1");
    EXPECT_EQ(lexer->PropertySet(kRulesProperty, nullptr), 0);
    EXPECT_EQ(lexer->PropertySet(kRulesProperty, ""), -1) << "no value counts as empty";
    EXPECT_EQ(lexer->PropertySet("fold", "1"), -1);
    EXPECT_STREQ(lexer->PropertyGet("fold"), "");
    lexer->Release();
}

// A catastrophic expression on a long line leaves the window responsive: the search gives up and the
// line gets no band.
TEST_F(LogLexerTest, CatastrophicRuleOnALongLine) {
    SetRules({{L"(a|aa)*[bc]", true, false, 1}, {L"(a|aa)*c", true, false, 2}});
    const auto start = std::chrono::steady_clock::now();
    EditorView& view = ShowLog("2026-10-29 14:30:05 INFO " + std::string(20000, 'a') + "\nac\n");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 3.0);
    EXPECT_EQ(Runs(view, 0), "1*19 0 6*4 0*20002");
    EXPECT_EQ(Runs(view, 1), "11*3") << "a continuation line of an info entry, in band 1";
}

// A rule change reaches every open log document: the shown ones are re-coloured at once, the others
// when they are next lexed; documents of other languages are left alone.
TEST_F(LogLexerTest, RuleChangesArePushedToEveryLogDocument) {
    testsupport::TempDir dir;
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    Document* hidden = WriteAndShow(frame, dir / L"hidden.log", "2026-10-29 14:30:05 INFO disk full\n");
    Document* text = WriteAndShow(frame, dir / L"notes.txt", "disk full\n");
    Document* shown = WriteAndShow(frame, dir / L"shown.log", kLog);
    ASSERT_TRUE(hidden && text && shown);
    EditorView& view = frame->panes[frame->activePane].view;
    ASSERT_EQ(view.doc, shown);
    view.Call(SCI_COLOURISE, 0, -1);
    ASSERT_EQ(Runs(view, 1), "1*19 3 2*5 3*6");

    SetRules({{L"boom", false, false, 2}});
    EXPECT_EQ(Runs(view, 1), "57*19 59 58*5 59*6") << "re-coloured by the push itself";
    EXPECT_EQ(static_cast<COLORREF>(view.Call(SCI_STYLEGETBACK, 57)), BandBackground(CurrentTheme(), 2));

    const std::string generation = std::to_string(RulesGeneration());
    auto property = [](Document* doc) {
        HostLease lease(*doc);
        char value[32] = {};
        lease.View().Call(SCI_GETPROPERTY, reinterpret_cast<uptr_t>(kRulesProperty), reinterpret_cast<sptr_t>(value));
        return std::string(value);
    };
    EXPECT_EQ(property(shown), generation);
    EXPECT_EQ(property(hidden), generation);
    EXPECT_EQ(property(text), "");

    SetRules({{L"disk", false, false, 5}});
    EXPECT_EQ(property(hidden), std::to_string(RulesGeneration()));
    {
        HostLease lease(*hidden);
        lease.View().Call(SCI_COLOURISE, 0, -1);
        EXPECT_EQ(Runs(lease.View(), 0), "81*19 15 86*4 15*11");
    }
    EXPECT_EQ(Runs(view, 1), "1*19 3 2*5 3*6") << "the old band is gone";
    EXPECT_EQ(Runs(view, 4), "81*19 85 84*4 85*6");
}
