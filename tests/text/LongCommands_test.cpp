// The commands that change a whole document, on a document of a million lines, through the one
// mechanism that runs them on a copy (dialogs/CopyEdit.h): the window answers what is sent to it while
// they run, Esc stops them and leaves the text as it was, keys typed meanwhile wait for the end, a
// document changed meanwhile is left alone, and a change lands as one replacement of only what changed.
// The clock of the progress dialog stands still, so no dialog shows; a hook of the wait looks at the
// window between the looks at its queue.
// GoogleTest includes io.h, whose POSIX name `access` clashes with the accessibility namespace.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "base/Settings.h"
#include "base/Text.h"
#include "dialogs/CopyEdit.h"
#include "dialogs/Progress.h"
#include "support/HeldMemory.h"
#include "support/ScreenReader.h"
#include "languages/CsvColumns.h"
#include "shell/CommandTable.h"
#include "text/Occurrences.h"
#include "text/TextCommands.h"
#include "text/TextTestSupport.h"

namespace {

using namespace texttest;

uint64_t StillClock() { return 0; }

// Looks waited through for the sent message to arrive before the test gives up on it.
constexpr int kMostLooks = 1000;

// What the hook does at each look, and what it saw.
struct Watcher {
    std::function<bool(int look)> look;
    int looks = 0;
};
Watcher* g_watcher = nullptr;

bool Look(int look) {
    g_watcher->looks = look;
    return g_watcher->look ? g_watcher->look(look) : false;
}

// A million lines of a word, a number and a field, with two blanks at the end: every family below has
// something to change in each line.
const std::string& MillionLines() {
    static const std::string text = [] {
        std::string t;
        t.reserve(16u << 20);
        for (uint64_t i = 0; i < 1'000'000; ++i) {
            t += "w";
            t += std::to_string(i * 7919 % 1'000'003);
            t += ",b  \n";
        }
        return t;
    }();
    return text;
}

// One line of JSON, an array of a million numbers: Format and Minify work on one long line.
const std::string& OneLineOfJson() {
    static const std::string text = [] {
        std::string t = "[";
        t.reserve(8u << 20);
        for (uint64_t i = 0; i < 1'000'000; ++i) {
            if (i) t += ',';
            t += std::to_string(i * 7919 % 1'000'003);
        }
        return t + "]";
    }();
    return text;
}

// Lines of words of every length, for Split Lines at Edge: indented by spaces and tabs, with tabs and runs
// of blanks inside, letters beyond ASCII, words longer than the edge, blanks at the end, a control
// character and a byte that is no UTF-8 here and there, and empty lines.
const std::string& LinesToSplit() {
    static const std::string text = [] {
        std::string t;
        uint32_t seed = 160;
        const auto next = [&](uint32_t below) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % below;
        };
        const char* extras[] = {"\xC3\xA9t\xC3\xA9", "\xE2\x80\x94", "na\xC3\xAFve", "\x01", "\xFF", "\t", "  "};
        while (t.size() < (size_t{3} << 19)) {
            const uint32_t indent = next(6);
            if (indent == 1) t += "\t";
            else if (indent == 2) t += std::string(next(12), ' ');
            const uint32_t words = next(70);
            for (uint32_t w = 0; w < words; ++w) {
                if (w) t += next(9) == 0 ? "  " : " ";
                const uint32_t kind = next(40);
                if (kind < static_cast<uint32_t>(std::size(extras))) t += extras[kind];
                const uint32_t length = kind == 39 ? 150 : 1 + next(12);
                for (uint32_t i = 0; i < length; ++i) t += static_cast<char>((i == 0 && next(5) == 0 ? 'A' : 'a') + next(26));
            }
            if (next(7) == 0) t += "   ";
            t += "\n";
        }
        return t;
    }();
    return text;
}

class LongCommandsTest : public StandInTest {
protected:
    void SetUp() override {
        StandInTest::SetUp();
        dialogs::SetProgressClockForTests(StillClock);
        dialogs::SetProgressLookHookForTests(Look);
        g_watcher = &watcher;
    }
    void TearDown() override {
        dialogs::SetProgressLookHookForTests(nullptr);
        dialogs::SetProgressClockForTests(nullptr);
        g_watcher = nullptr;
        StandInTest::TearDown();
    }
    Watcher watcher;
};

// One command of each family, as the user starts it.
struct Family {
    const char* name;
    std::function<void(Frame*, EditorView&, StandIn&)> run;
    const std::string& (*text)() = MillionLines;
};

const Family kFamilies[] = {
    {"sort", [](Frame* f, EditorView& v, StandIn&) { text::Run(f, v, cmd::LineSortAsc); }},
    {"whitespace", [](Frame* f, EditorView& v, StandIn&) { text::Run(f, v, cmd::BlankTrimTrailing); }},
    {"case",
     [](Frame* f, EditorView& v, StandIn&) {
         v.Call(SCI_SELECTALL);
         text::Run(f, v, cmd::CaseUpper);
     }},
    {"codec", [](Frame* f, EditorView& v, StandIn&) { text::Run(f, v, cmd::CodeBase64Encode); }},
    {"filter",
     [](Frame* f, EditorView& v, StandIn& user) {
         user.answer = [](dialogs::Form& form) {
             *FieldOf(form, L"Lines containing").text = L"w1";
             return true;
         };
         text::Run(f, v, cmd::TextFilter);
     }},
    {"column editor",
     [](Frame* f, EditorView&, StandIn& user) {
         user.answer = [](dialogs::Form& form) {
             *FieldOf(form, L"Insert").number = 1;
             return true;
         };
         f->RunCommand(cmd::EditColumnEditor);
     }},
    {"CSV align", [](Frame* f, EditorView& v, StandIn&) { csv::AlignColumns(v, f->ActiveDoc(), true); }},
    {"format JSON", [](Frame* f, EditorView& v, StandIn&) { text::Run(f, v, cmd::FormatJsonPretty); }, OneLineOfJson},
    {"join",
     [](Frame* f, EditorView& v, StandIn&) {
         v.Call(SCI_SELECTALL);
         text::Run(f, v, cmd::LineJoin);
     }},
    {"indent",
     [](Frame* f, EditorView& v, StandIn&) {
         v.Call(SCI_SELECTALL);
         text::Run(f, v, cmd::EditIndent);
     }},
    {"duplicate",
     [](Frame* f, EditorView& v, StandIn&) {
         v.Call(SCI_SELECTALL);
         text::Run(f, v, cmd::LineDuplicate);
     }},
    // A rectangle over 5,000 lines, and 10,000 selections, each its own insertion for the control.
    {"duplicate a rectangle",
     [](Frame* f, EditorView& v, StandIn&) {
         v.Call(SCI_SETRECTANGULARSELECTIONANCHOR, 1);
         v.Call(SCI_SETRECTANGULARSELECTIONCARET, static_cast<uptr_t>(v.Call(SCI_POSITIONFROMLINE, 4999) + 4));
         text::Run(f, v, cmd::LineDuplicate);
     }},
    {"duplicate many selections",
     [](Frame* f, EditorView& v, StandIn&) {
         v.SetSel(0, 3);
         for (int64_t line = 100; line < 1'000'000; line += 100) {
             const int64_t at = v.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
             v.Call(SCI_ADDSELECTION, static_cast<uptr_t>(at + 3), at);
         }
         text::Run(f, v, cmd::LineDuplicate);
     }},
    {"split at edge",
     [](Frame* f, EditorView& v, StandIn&) {
         v.Call(SCI_SELECTALL);
         text::Run(f, v, cmd::LineSplit);
     },
     LinesToSplit},
    {"remove unmarked lines", [](Frame* f, EditorView& v, StandIn&) { text::Run(f, v, cmd::BookmarkDeleteUnmarked); }},
    {"move lines up",
     [](Frame* f, EditorView& v, StandIn&) {
         v.SetSel(v.Call(SCI_POSITIONFROMLINE, 1), v.Call(SCI_GETLENGTH));
         text::Run(f, v, cmd::LineMoveUp);
     }},
    {"line comments",
     [](Frame* f, EditorView& v, StandIn&) {
         f->SetLanguage(f->ActiveDoc(), Languages::Find("cpp"));
         v.Call(SCI_SELECTALL);
         text::Run(f, v, cmd::EditToggleComment);
     }},
    {"block comment",
     [](Frame* f, EditorView& v, StandIn&) {
         f->SetLanguage(f->ActiveDoc(), Languages::Find("cpp"));
         v.Call(SCI_SELECTALL);
         text::Run(f, v, cmd::EditBlockComment);
     }},
};

// While each command runs, a message another thread sends to the view is answered; Esc typed after
// that leaves the text as it was, with no undo step.
TEST_F(LongCommandsTest, EachFamilyAnswersWhileItRunsAndStopsOnEsc) {
    for (const Family& family : kFamilies) {
        const std::string& original = family.text();
        SetText(View(), original);
        const HWND target = View().hwnd;
        std::atomic<bool> answered{false};
        std::thread sender;
        bool escTyped = false;
        watcher.looks = 0;
        frame->noticeText.clear();
        watcher.look = [&](int look) {
            if (look == 1) {
                sender = std::thread([&] {
                    DWORD_PTR length = 0;
                    if (SendMessageTimeoutW(target, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 60000, &length))
                        answered = true;
                });
            }
            if (!answered && look < kMostLooks) {
                // Until the sent message is answered (at this look or a later one) the work goes on.
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_SENDMESSAGE);
                return true;
            }
            if (!escTyped) PostMessageW(target, WM_KEYDOWN, VK_ESCAPE, 0);
            escTyped = true;
            return false;
        };
        family.run(frame, View(), user);
        if (sender.joinable()) sender.join();
        EXPECT_GE(watcher.looks, 1) << family.name << ": the command did not wait answering";
        EXPECT_TRUE(answered) << family.name;
        EXPECT_TRUE(escTyped) << family.name;
        EXPECT_TRUE(TextOf(View()) == original) << family.name;
        EXPECT_FALSE(View().Call(SCI_CANUNDO)) << family.name;
        EXPECT_EQ(frame->noticeText, L"") << family.name;
        user.answer = nullptr;
    }
}

// A tool that walks the whole window while a command runs (the MSAA tree, and the text of every child
// window, as long as each says its text is) is answered while the work goes on: the editor's window text
// is the whole document, its length counted and its text converted as far as the buffer goes, and the
// editor's accessible object carries a name and no text. The system's proxy took the name from the
// window text, and the control copied the whole document at every read of it, however little was asked.
TEST_F(LongCommandsTest, AWalkOfTheWholeWindowIsAnsweredAndReadsTheEditorsWholeText) {
    constexpr int kMostWalkLooks = 5000;
    // No node of the tree holds anything as long as a document.
    constexpr size_t kLongestNodeText = 1000;
    SetText(View(), MillionLines());
    testsupport::WindowWalk walk;
    std::thread walker;
    bool walkedMeanwhile = false;
    watcher.look = [&](int look) {
        if (look == 1) walker = std::thread([&] { testsupport::WalkLikeAnExplorer(frame->hwnd, walk); });
        // Until the walk is over the work goes on.
        if (walk.done) walkedMeanwhile = true;
        return !walk.done && look < kMostWalkLooks;
    };
    text::Run(frame, View(), cmd::LineSortAsc);
    if (walker.joinable()) walker.join();
    EXPECT_TRUE(walkedMeanwhile);
    EXPECT_NE(TextOf(View()), MillionLines());  // the command went on to the end
    EXPECT_GT(walk.nodes, 1);
    EXPECT_LT(walk.longestName, kLongestNodeText);
    EXPECT_LT(walk.longestValue, kLongestNodeText);
    const std::wstring whole = ToWide(MillionLines());
    int editors = 0;
    for (const testsupport::WindowWalk::Text& read : walk.texts) {
        if (read.window != View().hwnd) continue;
        ++editors;
        EXPECT_EQ(read.length, static_cast<LRESULT>(whole.size()));
        EXPECT_TRUE(read.text == whole) << read.text.size() << " code units";
    }
    EXPECT_EQ(editors, 1);
}

// Stopped, a command leaves the selection as it was, whenever the Esc comes: Uppercase of the caret's
// word used to leave the word selected, and Uppercase of the whole text stopped while its result went
// in left a selection of only the part the result had not reached.
TEST_F(LongCommandsTest, AStoppedCommandLeavesTheSelectionAsItWas) {
    struct Case {
        const char* name;
        std::function<void(EditorView&)> select;
        bool whileItLands;  // Esc once the result began to go in, else while the work runs
    } cases[] = {
        {"the caret in a word, Esc while it works", [](EditorView& v) { v.SetSel(1, 1); }, false},
        {"the whole text, Esc while it lands", [](EditorView& v) { v.Call(SCI_SELECTALL); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetText(View(), MillionLines());
        c.select(View());
        const Sel before = Selection(View());
        std::optional<EscOnceChanged> esc;
        if (c.whileItLands) esc.emplace(View().hwnd);
        const HWND editor = View().hwnd;
        watcher.look = [&](int look) {
            if (!c.whileItLands && look == 1) PostMessageW(editor, WM_KEYDOWN, VK_ESCAPE, 0);
            return false;
        };
        text::Run(frame, View(), cmd::CaseUpper);
        if (esc) { EXPECT_TRUE(esc->Stop()); }
        EXPECT_TRUE(TextOf(View()) == MillionLines());
        EXPECT_FALSE(View().Call(SCI_CANUNDO));
        EXPECT_EQ(View().Call(SCI_GETSELECTIONS), 1);
        EXPECT_EQ(Selection(View()), before);
    }
}

// A key typed while the command runs does not reach the document until the command has landed.
TEST_F(LongCommandsTest, KeysTypedMeanwhileWaitForTheEnd) {
    SetText(View(), "b\na\n");
    View().SetSel(4, 4);
    watcher.look = [&](int look) {
        if (look == 1) PostMessageW(View().hwnd, WM_CHAR, 'x', 0);
        // The key is in the queue before the work may end.
        return look < 2;
    };
    text::Run(frame, View(), cmd::LineSortAsc);
    EXPECT_EQ(TextOf(View()), "a\nb\n");
    testsupport::RunLikeTheMainLoop();
    EXPECT_EQ(TextOf(View()), "xa\nb\n");  // typed at the caret, which the sort put at the start
}

// A document that changed while the work ran is left as it is then, and the user is told.
TEST_F(LongCommandsTest, ADocumentChangedMeanwhileIsLeftAlone) {
    SetText(View(), "b\na\n");
    watcher.look = [&](int look) {
        if (look == 1) View().InsertText(0, "c\n");  // a script, a reload or a log that grew
        return false;
    };
    text::Run(frame, View(), cmd::LineSortAsc);
    EXPECT_EQ(TextOf(View()), "c\nb\na\n");
    EXPECT_EQ(frame->noticeText, L"The document changed while the command worked on it; it was left as it is.");
    EXPECT_EQ(user.beeps, 1);
}

// Only the lines that changed are replaced, in one replacement: bookmarks on the lines around them stay
// (a replacement of the whole text gathers them on its first line), and one undo step gives the text
// back. Trimming used to delete the blanks of each line apart.
TEST_F(LongCommandsTest, OnlyTheChangedSpanIsReplacedInOneStep) {
    struct Case {
        const char* name;
        int id;
        const char* text;
        const char* result;
    } cases[] = {
        {"tabs to spaces", cmd::BlankTabToSpace, "keep\n\tmid\nkeep\n", "keep\n    mid\nkeep\n"},
        {"trim trailing", cmd::BlankTrimTrailing, "keep\na \nb\t\nc  \nkeep\n", "keep\na\nb\nc\nkeep\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetText(View(), c.text);
        View().Call(SCI_SETTABWIDTH, 4);
        const int64_t last = View().Call(SCI_GETLINECOUNT) - 2;
        View().Call(SCI_MARKERADD, 0, 20);
        View().Call(SCI_MARKERADD, static_cast<uptr_t>(last), 20);
        testsupport::TextChangeCount count(View().hwnd);
        text::Run(frame, View(), c.id);
        EXPECT_EQ(TextOf(View()), c.result);
        EXPECT_LE(count.changes, 2);  // one deletion and one insertion
        EXPECT_EQ(View().Call(SCI_MARKERNEXT, 0, 1 << 20), 0);
        EXPECT_EQ(View().Call(SCI_MARKERNEXT, 1, 1 << 20), last);
        View().Call(SCI_UNDO);
        EXPECT_EQ(TextOf(View()), c.text);
        EXPECT_FALSE(View().Call(SCI_CANUNDO));
    }
}

// A text that grows past what the control holds takes buffers whose memory a worker made ready: the first
// touch of that much fresh memory on the window's thread, inside the control's one step that grows them,
// left the window unanswered for half a second (Hex Encode of 25 MB). So does the copy of the text the
// work reads.
TEST_F(LongCommandsTest, AGrowingTextTakesBuffersMadeReadyOffTheWindowsThread) {
    SetText(View(), MillionLines());
    const int taken = testsupport::WarmBlocksTakenDuring([&] { text::Run(frame, View(), cmd::CodeBase64Encode); });
    EXPECT_GT(TextOf(View()).size(), MillionLines().size());
    EXPECT_EQ(taken, 3);  // the copy, the text's buffer and its styles'
}

// Move Line Up and Down of lines that hold much text give the text and the selection the control's own
// move gives, the last line's missing break included, as one undo step.
TEST_F(LongCommandsTest, MovingLinesOfMuchTextGivesTheControlsOwnResultInOneStep) {
    const std::string longLine(size_t{3} << 19, 'x');
    struct Case {
        const char* name;
        std::string text;
        int64_t anchorLine, caretLine;  // the selection from the start of one line to the start of another
        int64_t caretColumn;             // added to the caret
        int id;
    } cases[] = {
        {"the long line up", "a\n" + longLine + "\nb\nc\n", 1, 1, 2, cmd::LineMoveUp},
        {"the long line down", "a\n" + longLine + "\nb\nc\n", 1, 1, 2, cmd::LineMoveDown},
        {"the last line, without a break, up", "a\nb\n" + longLine, 2, 2, 0, cmd::LineMoveUp},
        {"down past the last line", "a\n" + longLine + "\nb", 1, 1, 5, cmd::LineMoveDown},
        {"two lines selected up", "a\nb\n" + longLine + "\nc\n", 1, 3, 0, cmd::LineMoveUp},
        {"two lines selected down", "a\n" + longLine + "\nb\nc\nd", 0, 1, 3, cmd::LineMoveDown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto select = [&] {
            SetText(View(), c.text);
            View().SetSel(LineStart(View(), c.anchorLine), LineStart(View(), c.caretLine) + c.caretColumn);
        };
        select();
        View().Call(c.id == cmd::LineMoveUp ? SCI_MOVESELECTEDLINESUP : SCI_MOVESELECTEDLINESDOWN);
        const std::string own = TextOf(View());
        const Sel ownSelection = Selection(View());
        ASSERT_NE(own, c.text);
        select();
        watcher.looks = 0;
        text::Run(frame, View(), c.id);
        EXPECT_GE(watcher.looks, 1) << "moved on the window's thread";
        EXPECT_TRUE(TextOf(View()) == own);
        EXPECT_EQ(Selection(View()), ownSelection);
        View().Call(SCI_UNDO);
        EXPECT_TRUE(TextOf(View()) == c.text);
        EXPECT_FALSE(View().Call(SCI_CANUNDO));
    }
}

// Select All Occurrences searches a copy of the text off the window's thread, and Esc meanwhile leaves the
// selection as it was. Of more occurrences than the control can take selections for, it selects the first
// ones and says so: the control, given one selection at a time, ran over all it had at each one, which for
// the word of a million lines held the window for minutes.
TEST_F(LongCommandsTest, SelectAllOccurrencesSearchesOffTheWindowsThreadAndStopsOnEsc) {
    std::string text;
    for (int i = 0; i < 30000; ++i) text += "w" + std::to_string(i) + ",b  \n";
    const int64_t word = 3;  // the caret in line 0's "b"
    for (const bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc" : "to the end");
        SetText(View(), text);
        View().SetSel(word, word);
        frame->noticeText.clear();
        watcher.looks = 0;
        const HWND editor = View().hwnd;
        watcher.look = [&](int look) {
            if (esc && look == 1) PostMessageW(editor, WM_KEYDOWN, VK_ESCAPE, 0);
            return false;
        };
        text::Run(frame, View(), cmd::SelectAllOccurrences);
        EXPECT_GE(watcher.looks, 1) << "searched on the window's thread";
        if (esc) {
            EXPECT_EQ(View().Call(SCI_GETSELECTIONS), 1);
            EXPECT_EQ(Selection(View()), Sel(word, word));
            EXPECT_EQ(frame->noticeText, L"");
            continue;
        }
        ASSERT_EQ(View().Call(SCI_GETSELECTIONS), static_cast<sptr_t>(text::kMostSelections));
        EXPECT_EQ(View().Call(SCI_GETSELECTIONNANCHOR, 0), word);
        EXPECT_EQ(View().Call(SCI_GETSELECTIONNCARET, 0), word + 1);
        for (sptr_t i = 1; i < View().Call(SCI_GETSELECTIONS); i += 997)
            EXPECT_EQ(View().TextRange(View().Call(SCI_GETSELECTIONNSTART, i), View().Call(SCI_GETSELECTIONNEND, i)), "b");
        EXPECT_NE(frame->noticeText.find(L"30,000"), std::wstring::npos) << ToUtf8(frame->noticeText);
        EXPECT_TRUE(TextOf(View()) == text);
    }
}

// Split Lines at Edge of much text is worked out on a copy off the window's thread from the widths the
// control measures, and gives the text the control's own split gives, in a monospaced and a
// proportional font, with the wrap symbols shown or not; one undo step takes it back. The control's own
// split laid the lines out on the window's thread, minutes at 130 MB.
TEST_F(LongCommandsTest, SplitLinesAtEdgeGivesWhatTheControlsOwnSplitGives) {
    struct Case {
        const char* name;
        const char* font;
        int symbols;
    } cases[] = {
        {"a monospaced font", "DejaVu Sans Mono", 0},
        {"a proportional font", "DejaVu Sans", 0},
        {"a proportional font, the wrap symbols shown", "DejaVu Sans", SC_WRAPVISUALFLAG_END | SC_WRAPVISUALFLAG_START},
    };
    const std::string& text = LinesToSplit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View().Call(SCI_STYLESETFONT, STYLE_DEFAULT, reinterpret_cast<sptr_t>(c.font));
        View().Call(SCI_STYLECLEARALL);
        View().Call(SCI_SETWRAPVISUALFLAGS, static_cast<uptr_t>(c.symbols));
        const int edge = TheSettings.Layouts[frame->Mode()].EdgeColumn;
        const sptr_t width = View().Call(SCI_TEXTWIDTH, STYLE_DEFAULT, reinterpret_cast<sptr_t>("0")) * std::max(edge, 10);
        // The control's own split, in a control of its own that the window's features do not watch (they
        // make each of its many insertions slow).
        EditorView bare;
        ASSERT_TRUE(bare.Create(frame->hwnd, 999, false));
        const std::pair<unsigned, unsigned> settings[] = {
            {SCI_SETTABWIDTH, SCI_GETTABWIDTH},
            {SCI_SETWRAPINDENTMODE, SCI_GETWRAPINDENTMODE},
            {SCI_SETWRAPVISUALFLAGS, SCI_GETWRAPVISUALFLAGS},
            {SCI_SETZOOM, SCI_GETZOOM},
            {SCI_SETTECHNOLOGY, SCI_GETTECHNOLOGY},
            {SCI_SETCODEPAGE, SCI_GETCODEPAGE}};
        for (const auto& [set, get] : settings) bare.Call(set, static_cast<uptr_t>(View().Call(get)));
        bare.Call(SCI_STYLESETFONT, STYLE_DEFAULT, reinterpret_cast<sptr_t>(c.font));
        bare.Call(SCI_STYLESETSIZEFRACTIONAL, STYLE_DEFAULT, View().Call(SCI_STYLEGETSIZEFRACTIONAL, STYLE_DEFAULT));
        bare.Call(SCI_STYLECLEARALL);
        ASSERT_EQ(bare.Call(SCI_TEXTWIDTH, STYLE_DEFAULT, reinterpret_cast<sptr_t>("0123 abc")),
                  View().Call(SCI_TEXTWIDTH, STYLE_DEFAULT, reinterpret_cast<sptr_t>("0123 abc")));
        SetText(bare, text);
        bare.Call(SCI_SETTARGETRANGE, 0, bare.Call(SCI_GETLENGTH));
        bare.Call(SCI_LINESSPLIT, static_cast<uptr_t>(width));
        const std::string own = TextOf(bare);
        DestroyWindow(bare.hwnd);
        ASSERT_GT(own.size(), text.size() + 1000);
        SetText(View(), text);
        View().Call(SCI_SELECTALL);
        watcher.looks = 0;
        text::Run(frame, View(), cmd::LineSplit);
        EXPECT_GE(watcher.looks, 1) << "split on the window's thread";
        const std::string got = TextOf(View());
        const auto differ = std::mismatch(got.begin(), got.end(), own.begin(), own.end());
        const size_t at = static_cast<size_t>(differ.first - got.begin());
        EXPECT_TRUE(got == own) << "first difference at " << at << ": \"" << got.substr(at > 60 ? at - 60 : 0, 120)
                                << "\" against \"" << own.substr(at > 60 ? at - 60 : 0, 120) << "\"";
        View().Call(SCI_UNDO);
        EXPECT_TRUE(TextOf(View()) == text);
        EXPECT_FALSE(View().Call(SCI_CANUNDO));
    }
}

}  // namespace
