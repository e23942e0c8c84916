// Lines of a mebibyte and more, and braces far apart (document/LongLines.h): what a view asks of its
// editing control for them stays bounded by what is on screen, however long the line.
#include "document/LongLines.h"

#include <gtest/gtest.h>

#include <SciLexer.h>
#include <scintilla/Scintilla.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/Theme.h"
#include "document/ControlDocument.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Languages.h"
#include "support/CallRecorder.h"
#include "support/HeldMemory.h"
#include "support/HostedView.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

std::string LexerOf(const EditorView& view) {
    char name[64] = "";
    view.Call(SCI_GETLEXERLANGUAGE, 0, reinterpret_cast<sptr_t>(name));
    return name;
}

// JSON of one line of at least the given length.
std::string JsonLine(size_t length) {
    std::string text = "[";
    for (int i = 0; text.size() < length; ++i) text += "{\"id\":" + std::to_string(i) + ",\"name\":\"x(y)\"},";
    text.back() = ']';
    return text;
}

class LongLinesTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(hosted.Make());
    }
    // What the control gets before it paints.
    void Paint() { SendMessageW(view.hwnd, WM_PAINT, 0, 0); }

    testsupport::HostedView hosted;
    HWND& parent = hosted.parent;
    EditorView& view = hosted.view;
};

// The first long line found by jumping a line's worth at a time is the first a walk over every line
// finds, on texts of lines of every length around the limit, from every line start to every end.
TEST_F(LongLinesTest, TheFirstLongLineIsTheOneAWalkFinds) {
    auto doc = Document::FromBytes("", nullptr);
    view.Attach(doc.get());
    std::mt19937 random(5);
    for (int round = 0; round < 40; ++round) {
        std::string text;
        std::vector<int64_t> starts;
        const int lines = 1 + static_cast<int>(random() % 30);
        for (int i = 0; i < lines; ++i) {
            starts.push_back(static_cast<int64_t>(text.size()));
            text += std::string(random() % 40, 'x');
            if (i + 1 < lines) text += random() % 4 ? "\n" : "\r\n";
        }
        view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str()));
        const int64_t bytes = 8 + static_cast<int64_t>(random() % 30);
        for (size_t from = 0; from < starts.size(); ++from) {
            for (int64_t to : {starts[from] + 1, static_cast<int64_t>(text.size()) / 2, static_cast<int64_t>(text.size())}) {
                int64_t walked = -1;
                for (size_t i = from; i < starts.size() && starts[i] < to && walked < 0; ++i)
                    if (view.Call(SCI_LINELENGTH, i) >= bytes) walked = starts[i];
                EXPECT_EQ(longline::NextLongLine(view, starts[from], to, bytes), walked)
                    << "round " << round << ", from line " << from << " to " << to << ", " << bytes << " bytes";
            }
        }
    }
}

// Within its reach the brace match finds what the control's own finds: the nearest partner of the
// brace's style at the same depth, none where the text ends first; beyond the reach it says so.
TEST_F(LongLinesTest, TheBraceMatchFindsWhatTheControlFindsWithinItsReach) {
    auto doc = Document::FromBytes("", Languages::Find("cpp"));
    view.Attach(doc.get());
    const std::string text = "int f(int a[2]) { if (a[0] == ')') { g(\"(}\"); } /* { */ return (a[1]); }\n"
                             "x = ((y) + [z]); ]) (( {";
    view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str()));
    view.Call(SCI_COLOURISE, 0, -1);
    for (size_t at = 0; at < text.size(); ++at) {
        if (std::string_view("()[]{}").find(text[at]) == std::string_view::npos) continue;
        const auto brace = static_cast<int64_t>(at);
        EXPECT_EQ(longline::MatchBrace(view, brace), view.Call(SCI_BRACEMATCH, at, 0)) << "at " << at;
        // A reach of a few bytes: the partner within it, the text's end, or neither.
        const int64_t partner = view.Call(SCI_BRACEMATCH, at, 0);
        const bool opener = std::string_view("([{").find(text[at]) != std::string_view::npos;
        const int64_t end = opener ? static_cast<int64_t>(text.size()) - 1 : 0;
        const int64_t reach = 6;
        int64_t expected = longline::kBeyondReach;
        if (partner >= 0 && std::abs(partner - brace) <= reach) expected = partner;
        else if (std::abs(end - brace) <= reach) expected = -1;
        EXPECT_EQ(longline::MatchBrace(view, brace, reach), expected) << "at " << at << " within " << reach;
    }
}

// The column of a position on a long line, counted on from marks along it, is the control's own column,
// with tabs and characters of several bytes on the way; asked again near it, the count starts at the
// nearest mark and the control counts no more than a mark's worth of the line.
TEST_F(LongLinesTest, ALongLinesColumnIsCountedFromTheNearestMark) {
    std::string line;
    for (int i = 0; line.size() < 3 * longline::kColumnMarkBytes; ++i) line += i % 7 ? "ab\xC3\xA9" "c " : "\tx\xE2\x82\xAC\t";
    auto doc = Document::FromBytes("short\tline\n" + line + "\nend", nullptr);
    view.Attach(doc.get());
    const int64_t start = view.Call(SCI_POSITIONFROMLINE, 1);
    const int64_t end = view.Call(SCI_GETLINEENDPOSITION, 1);
    for (int64_t position : {end, start, start + 1, start + 3, end - 1, start + longline::kColumnMarkBytes + 7,
                             start + 2 * longline::kColumnMarkBytes - 1, int64_t{3}, int64_t{6}}) {
        position = view.Call(SCI_POSITIONBEFORE, position + 1);
        EXPECT_EQ(longline::Column(view, position), view.Call(SCI_GETCOLUMN, position)) << position;
    }
    // Asked again near the end, the control counts from the last mark on only.
    const int64_t nearEnd = view.Call(SCI_POSITIONBEFORE, end - 100);
    const int64_t expected = view.Call(SCI_GETCOLUMN, nearEnd);
    testsupport::CallRecorder calls(view);
    EXPECT_EQ(longline::Column(view, nearEnd), expected);
    EXPECT_TRUE(calls.Of(SCI_GETCOLUMN).empty());
    int64_t counted = 0;
    for (const auto& sent : calls.Of(SCI_COUNTCHARACTERS)) counted += sent.l - static_cast<int64_t>(sent.w);
    EXPECT_LE(counted, longline::kColumnMarkBytes);
}

// A line of a mebibyte turns colouring off before the control styles or draws it, and back on once
// no such line is left; an undo that brings it back turns it off again. Meanwhile the text's styles
// all look like the default one.
TEST_F(LongLinesTest, ALongLineTurnsColouringOffUntilItGoes) {
    const std::string line = JsonLine(longline::kLongLineBytes + 100);
    auto doc = Document::FromBytes(line, Languages::Find("json"));
    view.Attach(doc.get());
    EXPECT_EQ(LexerOf(view), "");
    for (int style : {SCE_JSON_STRING, SCE_JSON_NUMBER, longline::kStretchStyle})
        EXPECT_EQ(view.Call(SCI_STYLEGETFORE, style), view.Call(SCI_STYLEGETFORE, 0)) << style;

    // Cut in two: no long line is left.
    const std::string cut = "\n";
    view.Call(SCI_INSERTTEXT, line.size() / 2, reinterpret_cast<sptr_t>(cut.c_str()));
    Paint();
    EXPECT_EQ(LexerOf(view), "json");
    EXPECT_NE(view.Call(SCI_STYLEGETFORE, SCE_JSON_STRING), view.Call(SCI_STYLEGETFORE, 0));
    view.Call(SCI_UNDO);
    Paint();
    EXPECT_EQ(LexerOf(view), "");

    // Another view attached to a document with no long line colours it as before.
    auto other = Document::FromBytes("{\"a\": 1}\n", Languages::Find("json"));
    view.Attach(other.get());
    EXPECT_EQ(LexerOf(view), "json");
    EXPECT_NE(view.Call(SCI_STYLEGETFORE, SCE_JSON_STRING), view.Call(SCI_STYLEGETFORE, 0));
}

// The memory of a long line's layout, and of the room the text is given to grow by typing, is made
// ready off the window's thread when its document is attached: the control's three arrays of the line
// (its bytes, styles and positions) and its two of the text (bytes and styles) are taken from there,
// none allocated afresh by the window's thread.
TEST_F(LongLinesTest, AttachingTakesTheLayoutsMemoryMadeReady) {
    std::string text(9 << 20, 'x');
    text += "\nend\n";
    auto doc = Document::FromBytes(text, nullptr);
    EXPECT_EQ(testsupport::WarmBlocksTakenDuring([&] { view.Attach(doc.get()); }), 5);
    // Laid out already: asked where the line ends, the control lays nothing out again.
    EXPECT_EQ(testsupport::WarmBlocksTakenDuring([&] { view.Call(SCI_POINTXFROMPOSITION, 0, 9 << 20); }), 0);
}

// A long line's layout is made once for its document: a second view of it (Split View) takes the first
// view's, and a view showing it again (back to its tab) takes the one it had, neither taking new memory
// for it nor laying the line out anew; a view of other measures (another zoom) makes its own, leaving
// the first view's as it was. A layout no view shows is kept for the latest document only.
TEST_F(LongLinesTest, ALongLinesLayoutIsMadeOnceForItsDocument) {
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    testsupport::HostedView second;
    ASSERT_TRUE(second.Make());
    auto doc = Document::FromBytes(std::string(9 << 20, 'x') + "\nend\n", nullptr);
    auto other = Document::FromBytes(std::string(9 << 20, 'y'), nullptr);
    auto small = Document::FromBytes("short\n", nullptr);
    view.Attach(doc.get());
    control::HeldLayout layout = control::LineLayoutOf(view, 0);
    ASSERT_NE(layout, nullptr);
    const sptr_t x = view.Call(SCI_POINTXFROMPOSITION, 0, 5000);

    EXPECT_EQ(testsupport::WarmBlocksTakenDuring([&] { second.view.Attach(doc.get()); }), 0);
    EXPECT_EQ(control::LineLayoutOf(second.view, 0), layout);
    EXPECT_EQ(second.view.Call(SCI_POINTXFROMPOSITION, 0, 5000), x);
    // The second view let go of it: the first view's layout stands.
    second.view.Attach(nullptr);
    SendMessageW(view.hwnd, WM_PAINT, 0, 0);
    EXPECT_EQ(control::LineLayoutOf(view, 0), layout);

    // Away to another document and back: the line's layout is the one it had.
    view.Attach(small.get());
    EXPECT_EQ(testsupport::WarmBlocksTakenDuring([&] { view.Attach(doc.get()); }), 0);
    EXPECT_EQ(control::LineLayoutOf(view, 0), layout);
    EXPECT_EQ(view.Call(SCI_POINTXFROMPOSITION, 0, 5000), x);

    // Another zoom places the characters elsewhere: that view lays the line out for itself.
    second.view.Call(SCI_SETZOOM, 6);
    second.view.Attach(doc.get());
    control::HeldLayout own = control::LineLayoutOf(second.view, 0);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, layout);
    EXPECT_GT(second.view.Call(SCI_POINTXFROMPOSITION, 0, 5000), x);
    EXPECT_EQ(control::LineLayoutOf(view, 0), layout);
    EXPECT_EQ(view.Call(SCI_POINTXFROMPOSITION, 0, 5000), x);
    second.view.Attach(nullptr);

    // Two documents' layouts hidden in turn: the earlier one is let go.
    const std::weak_ptr<void> first = layout;
    const std::weak_ptr<void> zoomed = own;
    layout.reset();
    own.reset();
    view.Attach(other.get());
    const std::weak_ptr<void> others = control::LineLayoutOf(view, 0);
    view.Attach(small.get());
    EXPECT_TRUE(first.expired() && zoomed.expired());
    EXPECT_FALSE(others.expired());
    other.reset();
    EXPECT_TRUE(others.expired());
}

// Word Wrap asked for a document with a long line leaves its lines unwrapped (the control would cut the
// line into rows at a cost that grows with their square) and says so once; once no long line is left
// the lines are wrapped, and an undo that brings the line back unwraps them again.
TEST_F(LongLinesTest, ALongLineIsNotWrapped) {
    static int told = 0;
    told = 0;
    longline::OnWrapHeld([](EditorView&) { ++told; });
    auto doc = Document::FromBytes(std::string(longline::kLongLineBytes + 100, 'x') + "\nend\n", nullptr);
    view.Attach(doc.get());
    view.SetWrap(true);
    EXPECT_EQ(view.Call(SCI_GETWRAPMODE), SC_WRAP_NONE);
    EXPECT_EQ(told, 1);
    view.Call(SCI_INSERTTEXT, longline::kLongLineBytes / 2, reinterpret_cast<sptr_t>("\n"));
    Paint();
    EXPECT_EQ(view.Call(SCI_GETWRAPMODE), SC_WRAP_WORD);
    view.Call(SCI_UNDO);
    Paint();
    EXPECT_EQ(view.Call(SCI_GETWRAPMODE), SC_WRAP_NONE);
    view.SetWrap(false);
    EXPECT_EQ(view.Call(SCI_GETWRAPMODE), SC_WRAP_NONE);
    EXPECT_EQ(told, 2);
    longline::OnWrapHeld(nullptr);
}

// A long line of plain text is laid out in one pass where the control would place it: each character
// where the control's own layout of the line puts it, with the line's stretches of two styles.
TEST_F(LongLinesTest, APlainLongLineIsLaidOutWhereTheControlLaysItOut) {
    std::string line;
    for (int i = 0; line.size() < longline::kLongLineBytes + 1000; ++i) line += "word(" + std::to_string(i) + ") ";
    auto doc = Document::FromBytes("short\n" + line + "\nend\n", nullptr);
    view.Attach(doc.get());
    const int64_t start = view.Call(SCI_POSITIONFROMLINE, 1);
    longline::StyleUnlexed(view, view.Call(SCI_GETLENGTH));
    ASSERT_TRUE(control::LayOutPlainLine(view, 1));
    const std::vector<int64_t> positions = {start, start + 1, start + 299, start + 300, start + 12345,
                                            view.Call(SCI_GETLINEENDPOSITION, 1)};
    std::vector<sptr_t> ours;
    for (int64_t p : positions) ours.push_back(view.Call(SCI_POINTXFROMPOSITION, 0, p));
    // Every layout dropped: the control lays the line out itself.
    view.Call(SCI_SETVIEWEOL, 1);
    view.Call(SCI_SETVIEWEOL, 0);
    for (size_t i = 0; i < positions.size(); ++i)
        EXPECT_EQ(view.Call(SCI_POINTXFROMPOSITION, 0, positions[i]), ours[i]) << positions[i] - start;
}

// A letter typed at the end of a long line goes in without the control making the line's layout anew:
// the layout was given room to grow when the document was attached and is laid out again in place.
TEST_F(LongLinesTest, ALetterTypedIntoALongLineKeepsItsLayout) {
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    auto doc = Document::FromBytes(std::string(2 * longline::kLongLineBytes, 'x'), nullptr);
    view.Attach(doc.get());
    const int64_t room = control::LineLayoutRoom(view, 0);
    EXPECT_GT(room, 2 * longline::kLongLineBytes);
    view.Call(SCI_DOCUMENTEND);
    for (char c : {'a', 'b'}) {
        SendMessageW(view.hwnd, WM_CHAR, static_cast<WPARAM>(c), 1);
        Paint();
        EXPECT_EQ(control::LineLayoutRoom(view, 0), room) << c;
    }
    EXPECT_EQ(view.Call(SCI_GETLENGTH), 2 * longline::kLongLineBytes + 2);
}

// A selection set on a long line that changed (a command's result) has the line styled and laid out as
// a paint lays it out, with room to grow, before the control scrolls to the caret: to find where the
// caret is, the control would lay the whole line out its own way (in an entry of exactly the line's
// length, its styling still to come), several times as long, and the paint after would do it again.
TEST_F(LongLinesTest, ASelectionOnALongLineHasItLaidOutAsAPaintDoes) {
    auto doc = Document::FromBytes(std::string(2 * longline::kLongLineBytes, 'x'), nullptr);
    view.Attach(doc.get());
    const std::string longer(3 * longline::kLongLineBytes, 'y');
    view.ReplaceRange(0, view.Call(SCI_GETLENGTH), longer);
    const int64_t length = static_cast<int64_t>(longer.size());
    ASSERT_LT(control::LineLayoutRoom(view, 0), length);
    view.SetSel(0, length);
    EXPECT_EQ(view.Call(SCI_GETENDSTYLED), length);
    EXPECT_GT(control::LineLayoutRoom(view, 0), length);
    EXPECT_EQ(view.Call(SCI_GETCURRENTPOS), length);
    EXPECT_EQ(view.Call(SCI_GETANCHOR), 0);
}

// While the control does not draw (a change put in and taken back in pieces turns drawing off), the
// line numbers' width waits for its next paint: the control never gets a width that the change taken
// back makes wrong again (each new width has it lay out every line again).
TEST_F(LongLinesTest, TheLineNumbersWidthWaitsWhileTheControlDoesNotDraw) {
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    auto doc = Document::FromBytes("a\nb\n", nullptr);
    view.Attach(doc.get());
    view.UpdateLineNumberWidth();
    const sptr_t width = view.Call(SCI_GETMARGINWIDTHN, EditorView::kMarginLineNumbers);
    std::string lines;
    for (int i = 0; i < 200000; ++i) lines += "line\n";

    SendMessageW(view.hwnd, WM_SETREDRAW, FALSE, 0);
    view.Call(SCI_APPENDTEXT, lines.size(), reinterpret_cast<sptr_t>(lines.data()));
    view.UpdateLineNumberWidth();
    EXPECT_EQ(view.Call(SCI_GETMARGINWIDTHN, EditorView::kMarginLineNumbers), width);
    view.Call(SCI_UNDO);
    view.UpdateLineNumberWidth();
    SendMessageW(view.hwnd, WM_SETREDRAW, TRUE, 0);
    Paint();
    EXPECT_EQ(view.Call(SCI_GETMARGINWIDTHN, EditorView::kMarginLineNumbers), width);

    // Lines that stay are counted at the next paint; while the control draws, at once.
    SendMessageW(view.hwnd, WM_SETREDRAW, FALSE, 0);
    view.Call(SCI_APPENDTEXT, lines.size(), reinterpret_cast<sptr_t>(lines.data()));
    view.UpdateLineNumberWidth();
    SendMessageW(view.hwnd, WM_SETREDRAW, TRUE, 0);
    Paint();
    const sptr_t wider = view.Call(SCI_GETMARGINWIDTHN, EditorView::kMarginLineNumbers);
    EXPECT_GT(wider, width);
    view.Call(SCI_APPENDTEXT, lines.size() * 5, reinterpret_cast<sptr_t>((lines + lines + lines + lines + lines).data()));
    view.UpdateLineNumberWidth();
    EXPECT_GT(view.Call(SCI_GETMARGINWIDTHN, EditorView::kMarginLineNumbers), wider);
}

// A stand-in between a view and its control (one that writes down what the view sends, or one that
// answers for itself) leaves the view's direct pointer pointing at the stand-in: what reaches into the
// control's insides asks the control itself, or reaches nothing, and a paint of a long line never faults.
TEST_F(LongLinesTest, AStandInBetweenAViewAndItsControlIsNeverTakenForTheControl) {
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    auto doc = Document::FromBytes(std::string(2 * longline::kLongLineBytes, 'x') + "\n\tend", nullptr);
    view.Attach(doc.get());
    const int64_t room = control::LineLayoutRoom(view, 0);
    ASSERT_GT(room, 2 * longline::kLongLineBytes);
    const int64_t end = view.Call(SCI_GETLENGTH);
    {
        // Passed on to the control: the control itself is reached, as without it.
        testsupport::CallRecorder calls(view);
        view.Call(SCI_DOCUMENTEND);
        SendMessageW(view.hwnd, WM_CHAR, 'a', 1);
        Paint();
        EXPECT_FALSE(calls.Of(SCI_GETDOCPOINTER).empty());
        EXPECT_EQ(control::LineLayoutRoom(view, 0), room);
        EXPECT_TRUE(control::LayOutPlainLine(view, 0));
        EXPECT_EQ(control::CountCharacters(view, 0, end + 1), end + 1);
        EXPECT_EQ(control::ColumnAfter(view, end - 4, end + 1, 0), view.Call(SCI_GETCOLUMN, end + 1));
    }
    {
        // Answering for itself, with a document of its own: nothing of the control is reached.
        struct Own {
            static sptr_t Call(sptr_t, unsigned int msg, uptr_t, sptr_t) { return msg == SCI_GETDOCPOINTER ? 4096 : 0; }
        };
        const SciFnDirect real = view.directFunction;
        const sptr_t realPointer = view.directPointer;
        view.directFunction = Own::Call;
        view.directPointer = 4096;
        Paint();
        EXPECT_EQ(control::LineLayoutRoom(view, 0), -1);
        EXPECT_EQ(control::ReserveLineLayout(view, 0, room * 2), -1);
        EXPECT_FALSE(control::LayOutPlainLine(view, 0));
        control::CheckLineLayout(view, 0);
        EXPECT_EQ(control::TextRoom(view), 0);
        view.directFunction = real;
        view.directPointer = realPointer;
    }
    EXPECT_EQ(control::LineLayoutRoom(view, 0), room);
    EXPECT_EQ(view.Call(SCI_GETLENGTH), end + 1);
}

}  // namespace
