// Go to Time: what a typed time means against the document's first time, the halving search over
// lines with unstamped lines and stamps of other kinds, and the command on real windows, for ordinary
// documents and for documents in large-file mode.
#include "languages/GoToTime.h"

#include "large/LargeTestSupport.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/Dialogs.h"
#include "dialogs/Form.h"
#include "shell/CommandTable.h"

using namespace logs;
using testsupport::Pump;

namespace {

// The int arithmetic stays small, at most 86399 seconds for a time within one day, and 1000LL
// widens it before the milliseconds are added. The false flag marks a stamp without a date, so its
// ms counts from midnight: TimeOnly(0, 10) is 600000.
Stamp TimeOnly(int h, int m, int s = 0, int ms = 0) { return {((h * 60 + m) * 60 + s) * 1000LL + ms, false}; }
// Builds on TimeOnly for the part within the day and adds whole days in front of it. The true flag
// keeps such a stamp apart from a time-only one even where the ms happen to match, and the search
// skips stamps whose flag differs from the first time's.
Stamp Dated(int64_t year, int month, int day, int h, int m, int s = 0, int ms = 0) {
    return {DaysFromCivil(year, month, day) * kMsPerDay + TimeOnly(h, m, s, ms).ms, true};
}

}  // namespace

// ---- The typed time ----

TEST(GoToTimeParseTest, TypedTimesArePlacedAgainstTheFirstTime) {
    const Stamp dated = Dated(2026, 10, 29, 8, 0);
    // kYearUnwritten takes the place of the year, so day arithmetic still works on stamps that
    // show only month and day. A roll past 31 December is then expected as kYearUnwritten + 1.
    const Stamp noYear = Dated(kYearUnwritten, 12, 31, 23, 59);
    const Stamp autumnNoYear = Dated(kYearUnwritten, 10, 29, 8, 0);
    const Stamp lateNight = TimeOnly(23, 50);
    // A typed time is moved forward only as far as needed to stop being earlier than the first
    // time. Against 23:50 (85800000 ms), 00:10 is 600000 ms and gains kMsPerDay, while 23:55:30 is
    // already later and stays. The step is a day for a bare time and a year for a date whose year
    // was not written. A full date against a full date is never moved.
    struct Case {
        const char* name;
        const wchar_t* typed;
        Stamp first;
        std::optional<Stamp> expected;
    } cases[] = {
        {"after midnight rolls to the next day", L"00:10", lateNight, Stamp{kMsPerDay + TimeOnly(0, 10).ms, false}},
        {"later the same night stays", L"23:55:30", lateNight, TimeOnly(23, 55, 30)},
        {"a date typed against times only keeps its time", L"2026-10-29 09:00", TimeOnly(8, 0), TimeOnly(9, 0)},
        {"New Year without a year", L"Jan 1 00:05", noYear, Dated(kYearUnwritten + 1, 1, 1, 0, 5)},
        {"dated first, earlier time only: next day", L"07:00", dated, Dated(2026, 10, 30, 7, 0)},
        {"dated first, later time only: same day", L"14:30:05.250", dated, Dated(2026, 10, 29, 14, 30, 5, 250)},
        {"bracketed time", L"[14:30]", dated, Dated(2026, 10, 29, 14, 30)},
        {"blanks around a bracketed time", L" \t[ 14:30 ]\r\n", dated, Dated(2026, 10, 29, 14, 30)},
        {"a word after the time is refused", L"14:30 foo", dated, std::nullopt},
        {"empty text is refused", L"   ", dated, std::nullopt},
        {"not a time", L"soon", dated, std::nullopt},
        {"a typed year replaced by the first time's", L"2025-11-02 10:00", autumnNoYear,
         Dated(kYearUnwritten, 11, 2, 10, 0)},
        {"a replaced year before the first time moves on a year", L"2025-03-01 10:00", autumnNoYear,
         Dated(kYearUnwritten + 1, 3, 1, 10, 0)},
        {"a full date against a full date is kept, even before it", L"2025-01-01 10:00", dated,
         Dated(2025, 1, 1, 10, 0)},
        {"a date without a year takes the first time's year", L"Oct 30 14:30", dated, Dated(2026, 10, 30, 14, 30)},
        {"a date without a year before the first time: next year", L"Oct 28 14:30", dated,
         Dated(2027, 10, 28, 14, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares optionals, so a refusal (nullopt) and a stamp with the wrong dated flag both
        // fail here, not only a wrong time.
        EXPECT_EQ(ParseUserTime(c.typed, c.first), c.expected);
    }
}

// ---- The halving search ----

namespace {

// A document in memory that counts how often its lines are fetched, so that a test can check the
// cost of a search as well as its answer.
struct Lines {
    std::vector<std::string> text;
    int reads = 0;
    // The returned function holds a pointer to this object, so the Lines must outlive it. It
    // counts repeated reads of the same line again, and it does no range check: the search must
    // ask only for lines that exist.
    LineHeads Heads() {
        return [this](int64_t line) {
            ++reads;
            return text[static_cast<size_t>(line)];
        };
    }
};

// The first line at or after the target by reading every line, as the search must answer.
int64_t LinearAnswer(const std::vector<std::string>& lines, const Stamp& first, const Stamp& target) {
    // Lines without a stamp, and stamps that RollForward cannot place against the first time, are
    // passed over. The first remaining stamp that is not less than the target wins, so among equal
    // stamps the topmost line is the answer.
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::optional<Stamp> s = StampOf(lines[i]);
        const std::optional<Stamp> rolled = s ? RollForward(*s, first) : std::nullopt;
        if (rolled && !(*rolled < target)) return static_cast<int64_t>(i);
    }
    // The same value FindTimeLine gives when no line is late enough, so the two results can be
    // compared directly.
    return -1;
}

}  // namespace

TEST(GoToTimeSearchTest, FindsTheFirstLineAtOrAfterTheTarget) {
    Lines lines{{
        "log header without a time",            // 0
        "2026-10-29 08:00:00 INFO start",       // 1
        "    at com.example.Main(Main.java:1)", // 2
        "2026-10-29 09:00:00 INFO b",           // 3
        "10:30:00 a stamp of another kind",     // 4: time only, ignored against a full date
        "2026-10-29 10:00:00 INFO c",           // 5
        "no time here",                         // 6
        "2026-10-29 11:00:00 INFO d",           // 7
        "trailing detail",                      // 8
    }};
    const Stamp first = Dated(2026, 10, 29, 8, 0);
    struct Case {
        const char* name;
        Stamp target;
        int64_t line;
    } cases[] = {
        {"before every stamp", Dated(2026, 10, 29, 7, 0), 1},
        {"on a stamp", Dated(2026, 10, 29, 9, 0), 3},
        {"between stamps, past the other kind", Dated(2026, 10, 29, 9, 30), 5},
        {"just before the last", Dated(2026, 10, 29, 10, 59, 59, 999), 7},
        {"on the last", Dated(2026, 10, 29, 11, 0), 7},
        {"after the last", Dated(2026, 10, 29, 11, 0, 0, 1), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stamp found;
        EXPECT_EQ(FindTimeLine(lines.Heads(), 1, 7, first, c.target, found), c.line);
        // The found stamp has to be the rolled stamp of the returned line. It is not looked at
        // when the result is -1.
        if (c.line >= 0) { EXPECT_EQ(found, *RollForward(*StampOf(lines.text[static_cast<size_t>(c.line)]), first)); }
    }
}

TEST(GoToTimeSearchTest, TimesPastMidnightStayInOrder) {
    Lines lines{{"23:50:00 a", "23:59:59 b", "x", "00:05:00 c", "00:10:00 d"}};
    const Stamp first = TimeOnly(23, 50);
    Stamp found;
    EXPECT_EQ(FindTimeLine(lines.Heads(), 0, 4, first, *ParseUserTime(L"00:07", first), found), 4);
    EXPECT_EQ(FindTimeLine(lines.Heads(), 0, 4, first, *ParseUserTime(L"23:59", first), found), 1);
}

TEST(GoToTimeSearchTest, AgreesWithAScanOfEveryLineAndReadsFewOfThem) {
    // 4000 lines: runs of unstamped lines, some time-only stamps, and equal stamps side by side.
    Lines lines;
    int64_t minute = 0;
    for (int i = 0; i < 4000; ++i) {
        if (i % 7 == 3 || i % 11 == 5) {
            lines.text.push_back("    detail " + std::to_string(i));
        } else if (i % 13 == 0) {
            lines.text.push_back("12:00:00 other kind");
        } else {
            if (i % 5 != 0) ++minute;
            const int h = static_cast<int>(minute / 60) % 24, m = static_cast<int>(minute % 60);
            // Minutes run on past midnight: minute 1440 is written as 2026-11-02 00:00:00. The
            // dated stamps therefore never go backwards, which the halving needs.
            const int day = 1 + static_cast<int>(minute / 1440);
            char line[64];
            snprintf(line, sizeof line, "2026-11-%02d %02d:%02d:00 INFO %d", day, h, m, i);
            lines.text.push_back(line);
        }
    }
    const Stamp first = *StampOf(lines.text[1]);
    // Walks back over lines without a stamp so that the range given to the search ends on a
    // stamped line, just as it begins on one.
    int64_t lastLine = static_cast<int64_t>(lines.text.size()) - 1;
    while (!StampOf(lines.text[static_cast<size_t>(lastLine)])) --lastLine;
    for (int64_t m = -5; m <= minute + 5; m += 37) {
        const Stamp target{first.ms + m * 60000, true};
        // Reset for each target, so the limit of 200 applies to a single search over about 4000
        // lines. LinearAnswer reads the text directly and adds nothing to the count.
        lines.reads = 0;
        Stamp found;
        const int64_t line = FindTimeLine(lines.Heads(), 1, lastLine, first, target, found);
        ASSERT_EQ(line, LinearAnswer(lines.text, first, target)) << "minute " << m;
        EXPECT_LT(lines.reads, 200) << "minute " << m;
    }
}

// ---- The command on real windows ----

namespace {

// What the test answers to the prompt, and what it saw of it.
struct FormSeen {
    std::vector<std::wstring> answers;  // typed in turn until one is accepted; empty: Cancel
    std::vector<std::wstring> texts;    // the Text and Note fields
    std::wstring title, okCaption, initial;
    int shown = 0;
    std::vector<std::wstring> errors;   // the error boxes' instructions
    // Set only when a refused answer is followed by another one to type, so a test needs at least
    // two answers to see it.
    bool leftOpenAfterRefusal = false;
    std::function<void()> whileOpen;    // what happens elsewhere while the prompt is open
};
// The hooks are built once and outlive each test, so they reach the current fixture's record
// through this pointer. The form and message hooks use it unchecked: it must be set for as long as
// they are installed.
FormSeen* g_form = nullptr;

const dialogs::Hooks& FormHooks() {
    // Built on the first call and kept, so the address handed to SetHooksForTests stays valid
    // across tests.
    static const dialogs::Hooks hooks = [] {
        dialogs::Hooks h;
        // Stands in for the user at the prompt: notes what the form shows, then types the answers
        // in turn until the form's own check accepts one. Returning true means the form was
        // accepted, false that it was cancelled.
        h.form = [](HWND, dialogs::Form& form) {
            FormSeen& seen = *g_form;
            ++seen.shown;
            seen.title = form.title;
            seen.okCaption = form.okCaption;
            // Only the texts of the latest prompt are kept, while the shown count and the errors
            // add up over a whole test.
            seen.texts.clear();
            std::wstring* edit = nullptr;
            for (dialogs::Form::Field& field : form.fields) {
                if (field.kind == dialogs::Form::Kind::Text || field.kind == dialogs::Form::Kind::Note) seen.texts.push_back(field.label);
                // Points at the string the form itself uses, so writing an answer through it is
                // what typing would do, and the check then sees that answer.
                if (field.kind == dialogs::Form::Kind::Edit) edit = field.text;
            }
            if (!edit) return false;
            seen.initial = *edit;
            // Runs after the first and last times were put in the form but before an answer is
            // checked, so a change made here happens in the middle of the prompt.
            if (seen.whileOpen) seen.whileOpen();
            for (size_t i = 0; i < seen.answers.size(); ++i) {
                *edit = seen.answers[i];
                if (!form.check || form.check(nullptr)) return true;
                if (i + 1 < seen.answers.size()) seen.leftOpenAfterRefusal = true;
            }
            // Reached when there are no answers, and also when the last one was refused; either
            // way the command sees a Cancel.
            return false;
        };
        h.message = [](dialogs::MessageKind, HWND, const std::wstring& instruction, const std::wstring&) {
            g_form->errors.push_back(instruction);
        };
        return h;
    }();
    return hooks;
}

class GoToTimeWindowTest : public largetest::LargeWindowTest {
protected:
    FormSeen seen;
    Frame* frame = nullptr;

    // The record and hooks are in place before the frame exists, so nothing the frame does can
    // reach a hook without a record.
    void SetUp() override {
        LargeWindowTest::SetUp();
        g_form = &seen;
        dialogs::SetHooksForTests(&FormHooks());
        frame = NewFrameWithUntitled(UiMode::Advanced);
    }
    void TearDown() override {
        // The hooks go first and the pointer after them, because a hook called in between would
        // otherwise use a null pointer.
        dialogs::SetHooksForTests(nullptr);
        g_form = nullptr;
        LargeWindowTest::TearDown();
    }

    EditorView& View() { return ActiveView(frame); }
    int64_t CaretLine() {
        return View().Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(View().Call(SCI_GETCURRENTPOS)));
    }
    // Runs the command with the answers typed in turn.
    void GoTo(std::vector<std::wstring> answers) {
        // Stored before the command runs, because the form hook reads them as soon as the prompt
        // opens. An empty list means Cancel.
        seen.answers = std::move(answers);
        frame->RunCommand(cmd::SearchGoToTime);
        Pump();
    }
};

const char kLog[] =
    "Service log\n"                            // 0
    "2026-10-29 08:00:00 INFO start\n"         // 1
    "2026-10-29 08:30:00 WARN slow\n"          // 2
    "    at Worker.run\n"                      // 3
    "09:15:00 time only, not of the kind\n"    // 4
    "2026-10-29 09:00:00 INFO a\n"             // 5
    "2026-10-29 10:00:00 ERROR b\n"            // 6
    "2026-10-29 11:00:00 INFO c\n"             // 7
    "2026-10-29 12:00:00 INFO d\n"             // 8
    "tail";                                    // 9

}  // namespace

TEST_F(GoToTimeWindowTest, EnabledOnlyWithStampsInTheFirst64Lines) {
    // Sixty-four plain lines push the stamp to the 65th line, one beyond the part that is looked
    // at. Log Highlights does not depend on stamps and stays enabled.
    const std::string plain = testsupport::NumberedLines("plain ", 0, 64);
    ShowMarked(frame, "text", plain + "2026-10-29 08:00:00 INFO late\n");
    EXPECT_FALSE(frame->IsEnabled(cmd::SearchGoToTime));
    EXPECT_TRUE(frame->IsEnabled(cmd::ViewLogHighlights));
    // Running the command although it is disabled must open no prompt and must leave a notice
    // instead.
    GoTo({L"08:00"});
    EXPECT_EQ(seen.shown, 0);
    EXPECT_EQ(frame->noticeText, L"This document has no times that Go to Time understands.");

    // A stamp on line 64 (the 64th line) enables it once the text changed.
    View().Call(SCI_DELETERANGE, 0, View().Call(SCI_POSITIONFROMLINE, 1));
    Pump();
    EXPECT_TRUE(frame->IsEnabled(cmd::SearchGoToTime));
    ShowMarked(frame, "text", "no times at all\n");
    EXPECT_FALSE(frame->IsEnabled(cmd::SearchGoToTime));
}

TEST_F(GoToTimeWindowTest, ThePromptShowsTheFirstAndLastTimesAndATimeAboveTheCaret) {
    std::string marked = kLog;
    marked.insert(marked.find("    at Worker"), "|");
    ShowMarked(frame, "text", marked);
    GoTo({});
    ASSERT_EQ(seen.shown, 1);
    EXPECT_EQ(seen.title, L"Go to Time");
    EXPECT_EQ(seen.okCaption, L"Go");
    EXPECT_EQ(seen.texts, (std::vector<std::wstring>{L"First time: 2026-10-29 08:00:00", L"Last time: 2026-10-29 12:00:00",
                                                     L"For example 14:30, 14:30:05.250, 2026-10-29 14:30 or Oct 29 "
                                                     L"14:30. A time without a date is on the day of the first time."}));
    EXPECT_EQ(seen.initial, L"2026-10-29 08:30:00");  // the stamp above the caret
    EXPECT_EQ(CaretLine(), 3);                        // Cancel moves nothing

    View().Call(SCI_GOTOPOS, 0);
    GoTo({});
    EXPECT_EQ(seen.initial, L"2026-10-29 08:00:00");  // above the first stamped line: the first time
}

TEST_F(GoToTimeWindowTest, TheCaretGoesToTheLineAndPastHiddenLines) {
    ShowMarked(frame, "text", kLog);
    struct Case {
        const wchar_t* typed;
        int64_t line;
    } cases[] = {{L"2026-10-29 07:00", 1}, {L"08:00", 1}, {L"08:45", 5}, {L"10:00", 6}, {L"[10:30]", 7}, {L"2026-10-29 12:00", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.typed));
        View().Call(SCI_GOTOPOS, 0);
        GoTo({c.typed});
        EXPECT_EQ(CaretLine(), c.line);
        EXPECT_EQ(testsupport::FocusOnceActive(frame->hwnd), View().hwnd);
    }

    // The found line and the one after it hidden (folded away or filtered out): the next shown line.
    View().Call(SCI_HIDELINES, 6, 7);
    GoTo({L"10:00"});
    EXPECT_EQ(CaretLine(), 8);
    View().Call(SCI_SHOWLINES, 6, 7);
}

TEST_F(GoToTimeWindowTest, ATimeAfterTheLastGoesToTheEndWithANotice) {
    ShowMarked(frame, "text", kLog);
    GoTo({L"13:00"});
    EXPECT_EQ(CaretLine(), 9);
    EXPECT_EQ(frame->noticeText, L"No line is at or after 2026-10-29 13:00:00: the last time is 2026-10-29 12:00:00.");
}

// A followed log keeps growing, or is reloaded, while the prompt is open: the line is found in the text
// as it is when the prompt closes.
TEST_F(GoToTimeWindowTest, TheLinesAreTakenAfterThePrompt) {
    struct Case {
        const char* name;
        std::string grown;  // the text once the prompt closes
        const wchar_t* typed;
        int64_t line;
    };
    const Case cases[] = {
        {"lines appended", std::string(kLog) + "\n2026-10-29 13:00:00 INFO e\n2026-10-29 14:00:00 INFO f\n", L"13:30",
         11},
        {"reloaded without its first lines", "2026-10-29 11:00:00 INFO c\n2026-10-29 12:00:00 INFO d\n", L"11:00", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowMarked(frame, "text", kLog);
        // The frame is used for both cases, so an old notice has to go before the check that none
        // appeared.
        frame->noticeText.clear();
        seen.whileOpen = [&] { View().Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(c.grown.c_str())); };
        GoTo({c.typed});
        // The function refers to the loop's case and must not stay behind once that case is over.
        seen.whileOpen = nullptr;
        EXPECT_EQ(CaretLine(), c.line);
        EXPECT_EQ(frame->noticeText, L"");
    }
}

TEST_F(GoToTimeWindowTest, ARefusedInputKeepsTheFormOpen) {
    ShowMarked(frame, "text", kLog);
    GoTo({L"  14:30 foo ", L"11:00"});
    EXPECT_TRUE(seen.leftOpenAfterRefusal);
    EXPECT_EQ(seen.errors, (std::vector<std::wstring>{L"\u201C14:30 foo\u201D is not a time Go to Time understands."}));
    EXPECT_EQ(CaretLine(), 7);
}

TEST_F(GoToTimeWindowTest, LargeFileModeScansTheFileOnDisk) {
    // More than 1 MiB of one-second steps: large-file mode with the limit lowered to 1 MiB.
    std::string text = "header\n";
    for (int i = 0; i < 30000; ++i) {
        // Entry i is i seconds after 08:00:00, so the last one, 29999, is at second 58799 of the
        // day, which is 16:19:59.
        const int s = 8 * 3600 + i;
        char line[80];
        snprintf(line, sizeof line, "2026-10-29 %02d:%02d:%02d INFO entry %d padding padding\n", s / 3600, s / 60 % 60,
                 s % 60, i);
        text += line;
    }
    largetest::Shown s = WriteAndShowLarge(L"big.log", text);
    ASSERT_NE(s.lf, nullptr);
    // GoTo and CaretLine work on this member, so it must follow the window that shows the large
    // file.
    frame = s.frame;
    GoTo({L"10:00:00"});
    ASSERT_EQ(seen.shown, 1);
    EXPECT_EQ(seen.texts[0], L"First time: 2026-10-29 08:00:00");
    EXPECT_EQ(seen.texts[1], L"Last time: 2026-10-29 16:19:59");
    EXPECT_EQ(seen.initial, L"2026-10-29 08:00:00");
    const std::string line = largetest::LineWithEnd(*s.view, CaretLine());
    EXPECT_EQ(line.substr(0, 19), "2026-10-29 10:00:00") << line;

    // After the last time the view shows the end of the file, with the shorter notice.
    GoTo({L"17:00"});
    EXPECT_EQ(frame->noticeText, L"No line is at or after 2026-10-29 17:00:00.");

    largetest::Shown none = WriteAndShowLarge(L"plain.txt", testsupport::NumberedLines("plain line ", 0, 80000));
    ASSERT_NE(none.lf, nullptr);
    frame = none.frame;
    // Earlier prompts in this test have already raised the count, so the check compares with the
    // count before the command instead of with 0.
    const int shown = seen.shown;
    GoTo({L"10:00"});
    EXPECT_EQ(seen.shown, shown);
    EXPECT_EQ(frame->noticeText, L"This file has no times that Go to Time understands.");
}
