// A result put into the editor in pieces (dialogs::Landing): Esc, or a window asked to close, while it
// goes in takes back what went in, so the text is as it was or the whole result, never a half, and the
// undo history is as before: nothing to redo, the earlier steps and the saved state kept.
#include <gtest/gtest.h>

#include <windows.h>

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/HeldInput.h"
#include "dialogs/CopyEdit.h"
#include "shell/CommandTable.h"
#include "document/LongLines.h"
#include "shell/SaveDialogs.h"
#include "support/CallRecorder.h"
#include "support/HeldMemory.h"
#include "support/HostedView.h"
#include "text/TextTestSupport.h"

void PrintTo(const ViewState& place, std::ostream* out) {
    *out << (place.rectangular ? "rectangle" : "stream") << " main " << place.mainSelection << " first line "
         << place.firstLine;
    for (const auto& [anchor, caret] : place.selections) *out << " (" << anchor << ", " << caret << ")";
}

namespace {

// Lines enough for several pieces of a few MiB each.
std::string ManyLines(char letter, size_t bytes = size_t{6} << 20) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i) text += letter + std::to_string(i) + "\n";
    return text;
}

class LandingTest : public texttest::TextWindowTest {
protected:
    void SetUp() override {
        TextWindowTest::SetUp();
        TheSettings.RestoreSession = false;
        savedlg::CurrentHooks().askSave = [](Frame*, Document*) { return IDNO; };
    }
    void TearDown() override {
        savedlg::ResetHooks();
        TextWindowTest::TearDown();
    }
};

TEST_F(LandingTest, EscOrACloseTakesBackWhatWentIn) {
    const std::string before = ManyLines('a');
    const std::string after = ManyLines('B');
    struct Case {
        const char* name;
        UINT message;  // posted to the editor before the landing, or sent to the window as it goes in
        WPARAM key;
        bool lands;
    } cases[] = {
        {"nothing given", 0, 0, true},
        {"Esc", WM_KEYDOWN, VK_ESCAPE, false},
        {"a key that is no stop", WM_KEYDOWN, 'X', true},
        {"a close", WM_CLOSE, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorView& view = View();
        view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(""));
        view.Call(SCI_EMPTYUNDOBUFFER);
        // An earlier step, saved: the landing leaves it to undo, and the saved state where it was.
        view.Call(SCI_APPENDTEXT, before.size(), reinterpret_cast<sptr_t>(before.data()));
        view.Call(SCI_SETSAVEPOINT);
        const HWND window = frame->hwnd;
        if (c.message == WM_KEYDOWN) PostMessageW(view.hwnd, WM_KEYDOWN, c.key, 0);
        bool put = false;
        {
            dialogs::Landing landing(view);
            // Two spans, the later first, as the commands put theirs; a close comes as the first goes in.
            const size_t half = before.size() / 2;
            if (c.message == WM_CLOSE) {
                // Sent from outside while the pieces go in: answered between two of them.
                HANDLE sender = CreateThread(
                    nullptr, 0,
                    [](void* w) -> DWORD {
                        SendMessageW(static_cast<HWND>(w), WM_CLOSE, 0, 0);
                        return 0;
                    },
                    window, 0, nullptr);
                while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE)) Sleep(1);
                put = landing.Put(static_cast<int64_t>(half), static_cast<int64_t>(before.size()), after.substr(half));
                WaitForSingleObject(sender, INFINITE);
                CloseHandle(sender);
            } else {
                put = landing.Put(static_cast<int64_t>(half), static_cast<int64_t>(before.size()), after.substr(half));
            }
            put = landing.Put(0, static_cast<int64_t>(half), after.substr(0, half)) && put;
            EXPECT_EQ(landing.Stopped(), !c.lands);
        }
        EXPECT_EQ(put, c.lands);
        const std::string text = view.Text();
        EXPECT_TRUE(text == (c.lands ? after : before)) << "a half: " << text.size() << " bytes";
        EXPECT_FALSE(view.Call(SCI_CANREDO));
        EXPECT_EQ(view.Call(SCI_GETMODIFY) != 0, c.lands);
        view.Call(SCI_UNDO);
        EXPECT_TRUE(view.Text() == (c.lands ? before : std::string())) << "one step, the earlier one kept";
        // What the user gave meanwhile: a key is carried out after it, a close closes the window then.
        EXPECT_EQ(held::Any(), c.key == 'X' || c.message == WM_CLOSE);
        testsupport::RunLikeTheMainLoop();
        if (c.message == WM_CLOSE) {
            EXPECT_FALSE(IsWindow(window));
            frame = NewFrameWithUntitled(UiMode::Expert);
        }
    }
}

// A reader on another thread that, once the take-back began, asks the editor again and again whether
// there is something to redo: there is only half way through taking a landing back.
testsupport::AskAgainAndAgain* g_reader = nullptr;

// The take-back's clock: each reading a second on, so that each slice is one change; the first starts
// the reader, and each is read once the reader's question waits, for the window to answer between the
// slices. (Only the take-back reads it: before, nothing asks.)
uint64_t SliceClock() {
    static uint64_t now = 0;
    g_reader->Begin();
    for (int i = 0; i < 10000 && !(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE); ++i) Sleep(1);
    return now += 1000;
}

// Esc while a result of several MiB goes in: what went in is taken back a slice at a time, the window
// answering between the slices as it did between the pieces (taken back in one call, a result of
// 87 MB held the window for 15 s). The text, the undo history and the saved state are as before.
TEST_F(LandingTest, EscTakesBackInSlicesWhileTheWindowAnswers) {
    const std::string before = ManyLines('a');
    const std::string after = ManyLines('B') + ManyLines('c');
    EditorView& view = View();
    view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(""));
    view.Call(SCI_EMPTYUNDOBUFFER);
    view.Call(SCI_APPENDTEXT, before.size(), reinterpret_cast<sptr_t>(before.data()));
    view.Call(SCI_SETSAVEPOINT);
    ASSERT_FALSE(view.Call(SCI_CANREDO));

    std::atomic<int> redoSeen{0};
    testsupport::AskAgainAndAgain reader(view.hwnd, SCI_CANREDO, [&](LRESULT redo) {
        if (redo) ++redoSeen;
    });
    ASSERT_TRUE(reader.Started());
    g_reader = &reader;
    dialogs::SetLandingClockForTests(SliceClock);
    // Esc as the keyboard posts it, once the first piece went in: taken between the pieces.
    texttest::EscOnceChanged esc(view.hwnd);
    ASSERT_TRUE(esc.Started());
    bool put = true;
    {
        dialogs::Landing landing(view);
        put = landing.Put(0, static_cast<int64_t>(before.size()), after);
        EXPECT_TRUE(landing.Stopped());
    }
    dialogs::SetLandingClockForTests(nullptr);
    g_reader = nullptr;
    reader.Stop();
    EXPECT_TRUE(esc.Stop());

    EXPECT_FALSE(put);
    EXPECT_GT(redoSeen, 0) << "the window did not answer while the landing was taken back";
    EXPECT_TRUE(view.Text() == before) << view.Call(SCI_GETLENGTH) << " bytes";
    EXPECT_FALSE(view.Call(SCI_CANREDO));
    EXPECT_FALSE(view.Call(SCI_GETMODIFY));
    view.Call(SCI_UNDO);
    EXPECT_TRUE(view.Text().empty()) << "the earlier step kept";
    EXPECT_FALSE(held::Any());
}

// Esc while a command's result goes into a document of one long line: taken back, the line is as the
// editing control had laid it out before the command. Nothing it needs for that line changed meanwhile,
// so showing it again costs the control a look over it rather than a layout of it anew (seconds for tens
// of MB): no colouring came on for the result's short lines, and the line numbers' width, each new one
// of which has the control lay out every line again, stayed as it was.
TEST_F(LandingTest, ATakeBackLeavesWhatALongLineNeedsAsItWas) {
    std::string line = "[";
    while (line.size() < longline::kLongLineBytes + 1000) line += "{\"id\":1,\"tags\":[2,3]},";
    line.back() = ']';
    // The formatted text: many short lines, several pieces of a few MiB.
    std::string result;
    while (result.size() < (6u << 20)) result += "    {\n        \"id\": 1\n    },\n";
    ShowMarked(frame, "json", "|" + line);
    EditorView& view = View();
    view.Call(SCI_EMPTYUNDOBUFFER);
    testsupport::Pump();
    const sptr_t width = view.Call(SCI_GETMARGINWIDTHN, EditorView::kMarginLineNumbers);
    ASSERT_GT(width, 0);

    testsupport::CallRecorder calls(view);
    PostMessageW(view.hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    {
        dialogs::Landing landing(view);
        EXPECT_FALSE(landing.Put(1, static_cast<int64_t>(line.size()), result));
    }
    testsupport::Pump();
    EXPECT_TRUE(view.Text() == line);
    for (const auto& sent : calls.Of(SCI_SETMARGINWIDTHN))
        if (sent.w == EditorView::kMarginLineNumbers) { EXPECT_EQ(sent.l, width); }
    EXPECT_EQ(view.Call(SCI_GETMARGINWIDTHN, EditorView::kMarginLineNumbers), width);
    EXPECT_TRUE(calls.Of(SCI_SETILEXER).empty());
    char lexer[32] = "";
    view.Call(SCI_GETLEXERLANGUAGE, 0, reinterpret_cast<sptr_t>(lexer));
    EXPECT_STREQ(lexer, "");
}

// The longest run of one style in [from, to) of the view's text.
int64_t LongestStyleRun(EditorView& view, int64_t from, int64_t to) {
    int64_t longest = 0, run = 0;
    int last = -1;
    for (int64_t at = from; at < to; ++at) {
        const int style = static_cast<int>(view.Call(SCI_GETSTYLEAT, static_cast<uptr_t>(at)));
        run = style == last ? run + 1 : 1;
        last = style;
        longest = std::max(longest, run);
    }
    return longest;
}

// The SCI_SETSTYLING calls with which the view's paint styles its text: none when it was styled before.
size_t StylingAtPaint(EditorView& view) {
    testsupport::CallRecorder calls(view);
    InvalidateRect(view.hwnd, nullptr, FALSE);
    UpdateWindow(view.hwnd);
    testsupport::Pump();
    return calls.Of(SCI_SETSTYLING).size();
}

// A result that makes one long line is styled as its pieces go in, in the short stretches such a line
// is shown in, and so is the text an Undo and a Redo of it put back in slices: the paint after any of
// them has nothing to style. (Styled at the paint, as it was, a line of 175 MB held the window for
// seconds after the command had ended.)
TEST_F(LandingTest, ALongLineIsStyledAsItsPiecesGoIn) {
    std::string line;
    while (line.size() < (size_t{3} << 20)) line += "word(12345) ";
    std::string result;
    while (result.size() < (size_t{5} << 20)) result += "V09SRCgxMjM0NSkg";
    ShowMarked(frame, "text", "|" + line);
    EditorView& view = View();
    view.Call(SCI_EMPTYUNDOBUFFER);
    testsupport::Pump();
    ASSERT_TRUE(view.doc->longLines);
    StylingAtPaint(view);
    ASSERT_EQ(view.Call(SCI_GETENDSTYLED), static_cast<sptr_t>(line.size()));
    {
        dialogs::Landing landing(view);
        ASSERT_TRUE(landing.Put(0, static_cast<int64_t>(line.size()), result));
    }
    ASSERT_TRUE(view.Text() == result);
    EXPECT_EQ(view.Call(SCI_GETENDSTYLED), static_cast<sptr_t>(result.size()));
    // Stretches as the line's own: a run no longer than two of them where two pieces meet.
    EXPECT_LE(LongestStyleRun(view, 0, static_cast<int64_t>(result.size())), 2 * longline::kStretchBytes);
    EXPECT_EQ(StylingAtPaint(view), 0u);
    for (const int id : {cmd::EditUndo, cmd::EditRedo}) {
        SCOPED_TRACE(id == cmd::EditUndo ? "Undo" : "Redo");
        frame->RunCommand(id);
        const std::string& text = id == cmd::EditUndo ? line : result;
        ASSERT_TRUE(view.Text() == text);
        EXPECT_EQ(view.Call(SCI_GETENDSTYLED), static_cast<sptr_t>(text.size()));
        EXPECT_EQ(StylingAtPaint(view), 0u);
    }
}

// The same where the result makes one line of many after a first line it keeps (Join Lines of a whole
// document): the line is styled with its pieces, its start with them, and so is it when a Redo puts it back.
TEST_F(LandingTest, LinesMadeOneLongLineAreStyledAsTheirPiecesGoIn) {
    const std::string first = "first line\n";
    std::string lines, joined;
    for (int i = 0; lines.size() < (size_t{3} << 20); ++i) {
        const std::string word = "word(" + std::to_string(i) + ")";
        lines += word + "\n";
        joined += word + " ";
    }
    ShowMarked(frame, "text", "|" + first + lines);
    EditorView& view = View();
    view.Call(SCI_EMPTYUNDOBUFFER);
    testsupport::Pump();
    ASSERT_FALSE(view.doc->longLines);
    {
        dialogs::Landing landing(view);
        ASSERT_TRUE(landing.Put(static_cast<int64_t>(first.size()), static_cast<int64_t>(first.size() + lines.size()), joined));
    }
    const std::string result = first + joined;
    ASSERT_TRUE(view.Text() == result);
    ASSERT_TRUE(view.doc->longLines);
    EXPECT_EQ(view.Call(SCI_GETENDSTYLED), static_cast<sptr_t>(result.size()));
    EXPECT_EQ(StylingAtPaint(view), 0u);
    frame->RunCommand(cmd::EditUndo);
    ASSERT_TRUE(view.Text() == first + lines);
    testsupport::Pump();
    frame->RunCommand(cmd::EditRedo);
    ASSERT_TRUE(view.Text() == result);
    EXPECT_EQ(view.Call(SCI_GETENDSTYLED), static_cast<sptr_t>(result.size()));
    EXPECT_EQ(StylingAtPaint(view), 0u);
}

// Where a view stands, as a tab keeps it: its selections, which is the main one, whether they make a
// rectangle, and its first visible line.
ViewState PlaceOf(EditorView& view) {
    ViewState place;
    view.SaveViewState(place);
    return place;
}

// Esc while a result goes in takes the text back, and every view of it stands where it stood: the
// caret, each selection (a rectangle as one, the main one as main) and the first visible line. Taken back
// by undoing the pieces, the carets went to where the change began and a selection of the whole text
// kept only what the pieces had not reached.
TEST_F(LandingTest, EscLeavesEveryViewAsItStood) {
    // Halves of more than a piece each.
    const std::string before = ManyLines('a', size_t{3} << 20);
    const std::string after = ManyLines('B', size_t{3} << 20);
    const int64_t length = static_cast<int64_t>(before.size());
    const int64_t late = length - 4000;  // within the first piece from either end
    struct Case {
        const char* name;
        std::function<void(EditorView&)> select;
    } cases[] = {
        {"a caret", [&](EditorView& v) { v.Call(SCI_SETEMPTYSELECTION, static_cast<uptr_t>(late)); }},
        {"the whole text", [](EditorView& v) { v.Call(SCI_SELECTALL); }},
        {"two selections, the first main",
         [&](EditorView& v) {
             v.Call(SCI_SETSELECTION, 2000, 1000);
             v.Call(SCI_ADDSELECTION, static_cast<uptr_t>(late), late - 50);
             v.Call(SCI_SETMAINSELECTION, 0);
         }},
        {"a rectangle",
         [&](EditorView& v) {
             const int64_t line = v.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(late));
             const int64_t anchor = v.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line - 3)) + 1;
             v.Call(SCI_SETEMPTYSELECTION, static_cast<uptr_t>(anchor));
             v.Call(SCI_SETRECTANGULARSELECTIONANCHOR, static_cast<uptr_t>(anchor));
             v.Call(SCI_SETRECTANGULARSELECTIONCARET, static_cast<uptr_t>(late));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorView& view = View();
        view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(before.c_str()));
        view.Call(SCI_EMPTYUNDOBUFFER);
        view.Call(SCI_SETSAVEPOINT);
        c.select(view);
        view.Call(SCI_SETFIRSTVISIBLELINE, static_cast<uptr_t>(view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(late)) - 5));
        const ViewState stood = PlaceOf(view);
        {
            // The later half lands whole; Esc, pressed before the earlier one goes in, takes back both.
            dialogs::Landing landing(view);
            const size_t half = before.size() / 2;
            EXPECT_TRUE(landing.Put(static_cast<int64_t>(half), length, after.substr(half)));
            PostMessageW(view.hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
            EXPECT_FALSE(landing.Put(0, static_cast<int64_t>(half), after.substr(0, half)));
        }
        EXPECT_TRUE(view.Text() == before);
        EXPECT_EQ(PlaceOf(view), stood);
    }
}

// Esc given while the last piece of a result goes in (a piece that holds the window for a while on a
// busy machine) stops the landing as one given between the pieces does: what went in is taken back and
// the text, every view of it and the undo history are as before. Seen only after the landing, it left
// the result standing, a command that Esc was given to stop having changed the text. The same holds for
// a landing of one span and for Move Line Up, whose result goes in through RunCopyEdit.
TEST_F(LandingTest, EscWhileTheLastPieceGoesInTakesItBack) {
    const std::string before = ManyLines('a');
    // Move Line Up of every line but the first: the first line goes to the end.
    const size_t firstBreak = before.find('\n') + 1;
    const std::string moved = before.substr(firstBreak) + before.substr(0, firstBreak);
    struct Case {
        const char* name;
        std::string result;
        std::function<void(EditorView&)> select;
        std::function<void(EditorView&, const std::string& result)> run;
    } cases[] = {
        {"a landing", ManyLines('B') + ManyLines('c'),
         [](EditorView& v) { v.SetSel(70000, 70010); },
         [&](EditorView& v, const std::string& result) {
             dialogs::Landing landing(v);
             EXPECT_FALSE(landing.Put(0, static_cast<int64_t>(before.size()), result));
         }},
        {"Move Line Up", moved,
         [&](EditorView& v) { v.SetSel(static_cast<int64_t>(firstBreak), static_cast<int64_t>(before.size())); },
         [&](EditorView&, const std::string&) { frame->RunCommand(cmd::LineMoveUp); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorView& view = View();
        view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(""));
        view.Call(SCI_EMPTYUNDOBUFFER);
        // An earlier step, saved: it stays the one to undo.
        view.Call(SCI_APPENDTEXT, before.size(), reinterpret_cast<sptr_t>(before.data()));
        view.Call(SCI_SETSAVEPOINT);
        c.select(view);
        view.Call(SCI_SETFIRSTVISIBLELINE, 9000);
        testsupport::Pump();
        const ViewState stood = PlaceOf(view);
        // Esc as the keyboard posts it, once the text is the whole result: while the last piece went in
        // (seen from the control's notes of the change, before the piece's call returns).
        bool pressed = false;
        {
            testsupport::CallRecorder calls(view);
            auto range = [&](size_t from, size_t length) {
                std::string text(length, '\0');
                Sci_TextRangeFull part{{static_cast<Sci_Position>(from), static_cast<Sci_Position>(from + length)}, text.data()};
                calls.Real(SCI_GETTEXTRANGEFULL, 0, reinterpret_cast<sptr_t>(&part));
                return text;
            };
            calls.AfterEach([&] {
                if (pressed || calls.Of(SCI_REPLACETARGET).empty() ||
                    static_cast<size_t>(calls.Real(SCI_GETLENGTH)) != c.result.size() ||
                    range(0, 64) != c.result.substr(0, 64) || range(0, c.result.size()) != c.result)
                    return;
                pressed = true;
                PostMessageW(view.hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
            });
            c.run(view, c.result);
        }
        EXPECT_TRUE(pressed);
        testsupport::Pump();
        EXPECT_TRUE(view.Text() == before) << (view.Text() == c.result ? "the result stood" : "a half");
        EXPECT_EQ(PlaceOf(view), stood);
        EXPECT_FALSE(view.Call(SCI_CANREDO));
        EXPECT_FALSE(view.Call(SCI_GETMODIFY));
        view.Call(SCI_UNDO);
        EXPECT_TRUE(view.Text().empty()) << "the earlier step kept";
        EXPECT_FALSE(held::Any());
    }
}

// The pieces go in from the end where the control's gap (the room in its buffers where it makes its
// changes) is after the span, as it is once the text was read in or copied out, and so are taken back
// from the other end: the gap moves a piece at a time. Put in from the start, the first piece moved it
// across the whole text, which in a document of 130 MB held the window for two seconds. Each of the
// control's steps moves the gap within two pieces at most, the one just put in and the next (a piece is
// at most 4 MiB, a quarter more where it is stretched to a line's end): far less than the text.
TEST_F(LandingTest, TheGapMovesAPieceAtATime) {
    const std::string before = ManyLines('a', size_t{12} << 20) + ManyLines('b', size_t{12} << 20);
    const std::string after = ManyLines('C', size_t{12} << 20) + ManyLines('d', size_t{12} << 20);
    const int64_t length = static_cast<int64_t>(before.size());
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "taken back" : "landed");
        EditorView& view = View();
        view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(""));
        view.Call(SCI_APPENDTEXT, before.size(), reinterpret_cast<sptr_t>(before.data()));
        view.Call(SCI_EMPTYUNDOBUFFER);
        view.Call(SCI_SETSAVEPOINT);
        ASSERT_EQ(view.Call(SCI_GETGAPPOSITION), length);
        // Where the gap is after each thing the landing asks of the control.
        std::vector<LRESULT> gaps{length};
        std::optional<testsupport::CallRecorder> calls(std::in_place, view);
        calls->AfterEach([&] {
            const LRESULT gap = calls->Real(SCI_GETGAPPOSITION);
            if (gap != gaps.back()) gaps.push_back(gap);
        });
        std::optional<texttest::EscOnceChanged> esc;
        if (stopped) esc.emplace(view.hwnd);
        {
            dialogs::Landing landing(view);
            EXPECT_NE(landing.Put(0, length, after), stopped);
        }
        calls.reset();
        if (esc) { EXPECT_TRUE(esc->Stop()); }
        EXPECT_TRUE(view.Text() == (stopped ? before : after));
        gaps.push_back(view.Call(SCI_GETGAPPOSITION));
        if (!stopped) { EXPECT_GE(gaps.size(), 4u) << "the result went in in fewer pieces than the test needs"; }
        LRESULT farthest = 0;
        for (size_t i = 1; i < gaps.size(); ++i) farthest = std::max(farthest, std::abs(gaps[i] - gaps[i - 1]));
        EXPECT_LE(farthest, LRESULT{10} << 20) << ::testing::PrintToString(gaps);
    }
}

// A text of many more lines than the one it replaces grows the control's index of line starts in memory
// a worker made ready, of the size the control asks for whether its positions take 4 bytes or (in a
// document made for more than a GiB) 8: the first touch of that memory on the window's thread held the
// window for half a second at 5,000,000 lines.
TEST(ReplaceInPieces, MoreLinesTakeAnIndexMadeReadyOffTheWindowsThread) {
    ASSERT_TRUE(testsupport::RegisterEditingControl());
    testsupport::HostedView hosted;
    ASSERT_TRUE(hosted.Make());
    EditorView& view = hosted.view;
    const std::string text(size_t{3} << 20, '\n');  // 3,145,728 line breaks: an index of 12 MiB or 24
    for (const int options : {SC_DOCUMENTOPTION_DEFAULT, SC_DOCUMENTOPTION_TEXT_LARGE}) {
        SCOPED_TRACE(options);
        const sptr_t document = view.Call(SCI_CREATEDOCUMENT, 0, options);
        view.Call(SCI_SETDOCPOINTER, 0, document);
        view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("x\ny"));
        const int taken = testsupport::WarmBlocksTakenDuring([&] { EXPECT_TRUE(dialogs::ReplaceInPieces(view, 0, 3, text)); });
        EXPECT_EQ(taken, 1);
        EXPECT_EQ(view.Call(SCI_GETLINECOUNT), static_cast<sptr_t>(text.size() + 1));
        view.Call(SCI_SETDOCPOINTER, 0, 0);
        view.Call(SCI_RELEASEDOCUMENT, 0, document);
    }
}

// Undo and Redo of a step of much text: a landing's, as the commands leave them.
class UndoTest : public LandingTest {
protected:
    // The view shows before, saved, with the caret and first line somewhere in the middle (where the
    // command finds it); after lands as one step, and the command leaves the view elsewhere.
    void Land(const std::string& before, const std::string& after) {
        EditorView& view = View();
        view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(""));
        view.Call(SCI_APPENDTEXT, before.size(), reinterpret_cast<sptr_t>(before.data()));
        view.Call(SCI_EMPTYUNDOBUFFER);
        view.Call(SCI_SETSAVEPOINT);
        view.SetSel(70000, 70010);
        view.Call(SCI_SETFIRSTVISIBLELINE, 9000);
        found = PlaceOf(view);
        {
            dialogs::Landing landing(view);
            ASSERT_TRUE(landing.Put(0, static_cast<int64_t>(before.size()), after));
        }
        view.SetSel(300, 200);
        view.Call(SCI_SETFIRSTVISIBLELINE, 40);
        left = PlaceOf(view);
        testsupport::Pump();
    }
    ViewState found, left;
};

// The undo's clock: each reading a second on, so that each slice is one change; each is read once the
// question of the reader (started at the first) waits, for the window to answer between the slices.
testsupport::AskAgainAndAgain* g_asker = nullptr;
uint64_t ChangeClock() {
    static uint64_t now = 0;
    g_asker->Begin();
    for (int i = 0; i < 10000 && !(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE); ++i) Sleep(1);
    return now += 1000;
}

// Undo of a command's result of several MiB, then its Redo: each carried out a slice at a time, the window
// answering between the slices (done in one call, the Undo of a whole document of 130 MB held the window
// for a second), as one step that leaves the saved state where it was; undone, the view stands where the
// command found it, and redone, where the command left it (the control put the caret at the end of the
// text and the view with it).
TEST_F(UndoTest, UndoAndRedoOfMuchTextAnswerAndPutTheViewBack) {
    const std::string before = ManyLines('a');
    const std::string after = ManyLines('B') + ManyLines('c');
    Land(before, after);
    EditorView& view = View();
    // A reader that asks the length again and again: half way, it is neither text's.
    std::atomic<int> halfWay{0};
    testsupport::AskAgainAndAgain reader(view.hwnd, SCI_GETLENGTH, [&](LRESULT length) {
        if (length != static_cast<LRESULT>(before.size()) && length != static_cast<LRESULT>(after.size())) ++halfWay;
    });
    ASSERT_TRUE(reader.Started());
    g_asker = &reader;
    dialogs::SetLandingClockForTests(ChangeClock);
    for (const int id : {cmd::EditUndo, cmd::EditRedo}) {
        SCOPED_TRACE(id == cmd::EditUndo ? "Undo" : "Redo");
        halfWay = 0;
        frame->RunCommand(id);
        EXPECT_GT(halfWay, 0) << "the window did not answer half way through";
        const bool undone = id == cmd::EditUndo;
        EXPECT_TRUE(view.Text() == (undone ? before : after)) << view.Call(SCI_GETLENGTH) << " bytes";
        EXPECT_EQ(PlaceOf(view), undone ? found : left);
        EXPECT_EQ(view.Call(SCI_GETMODIFY) != 0, !undone);
        EXPECT_EQ(view.Call(SCI_CANUNDO) != 0, !undone);
        EXPECT_EQ(view.Call(SCI_CANREDO) != 0, undone);
    }
    dialogs::SetLandingClockForTests(nullptr);
    g_asker = nullptr;
    reader.Stop();
    EXPECT_FALSE(held::Any());
}

// Esc half way through such an Undo takes back what it did, in slices too: the text, the view, the
// undo history (the step still to undo, nothing to redo) and the saved state are as before it. Undone
// again, it is whole.
TEST_F(UndoTest, EscStopsAnUndoLeavingAllAsItWas) {
    const std::string before = ManyLines('a');
    const std::string after = ManyLines('B') + ManyLines('c');
    Land(before, after);
    EditorView& view = View();
    std::atomic<bool> pressed{false};
    testsupport::AskAgainAndAgain esc(view.hwnd, SCI_GETLENGTH, [&](LRESULT length) {
        if (length != static_cast<LRESULT>(after.size()) && !pressed.exchange(true))
            PostMessageW(view.hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    ASSERT_TRUE(esc.Started());
    g_asker = &esc;
    dialogs::SetLandingClockForTests(ChangeClock);
    frame->RunCommand(cmd::EditUndo);
    dialogs::SetLandingClockForTests(nullptr);
    g_asker = nullptr;
    esc.Stop();
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(view.Text() == after) << view.Call(SCI_GETLENGTH) << " bytes";
    EXPECT_EQ(PlaceOf(view), left);
    EXPECT_TRUE(view.Call(SCI_GETMODIFY));
    EXPECT_TRUE(view.Call(SCI_CANUNDO));
    EXPECT_FALSE(view.Call(SCI_CANREDO));
    frame->RunCommand(cmd::EditUndo);
    EXPECT_TRUE(view.Text() == before);
    EXPECT_EQ(PlaceOf(view), found);
    EXPECT_FALSE(view.Call(SCI_GETMODIFY));
}

// A step of little text is the control's own Undo and Redo, as it always was: the caret and the view go
// where the control puts them, a landing's as a typed word's.
TEST_F(UndoTest, ASmallStepIsTheControlsOwn) {
    const std::string text = ManyLines('a', 200000);
    struct Case {
        const char* name;
        std::function<void(EditorView&)> change;
    } cases[] = {
        {"a small landing",
         [](EditorView& v) {
             dialogs::Landing landing(v);
             EXPECT_TRUE(landing.Put(100000, 100400, "a result of its own\n"));
         }},
        {"typed words", [](EditorView& v) { v.ReplaceSel("typed words"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same change undone and redone by the control itself, and by Edit > Undo and Redo.
        std::vector<ViewState> places[2];
        for (const bool own : {true, false}) {
            EditorView& view = View();
            view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str()));
            view.Call(SCI_EMPTYUNDOBUFFER);
            view.SetSel(150000, 150000);
            c.change(view);
            view.SetSel(10, 10);
            view.Call(SCI_SETFIRSTVISIBLELINE, 3);
            if (own) view.Call(SCI_UNDO);
            else frame->RunCommand(cmd::EditUndo);
            places[own].push_back(PlaceOf(view));
            if (own) view.Call(SCI_REDO);
            else frame->RunCommand(cmd::EditRedo);
            places[own].push_back(PlaceOf(view));
        }
        EXPECT_EQ(places[0], places[1]);
    }
}

}  // namespace
