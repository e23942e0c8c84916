// The editor object: what it sends to the editing control for each form of call (a recording stand-in
// installed as the view's direct function), and what it reads back from a real control.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ScriptTest.h"
#include "scripting/EditorObject.h"
#include "scripting/SciApi.h"
#include "support/TestSupport.h"

namespace {

using scripttest::ScriptTest;

// Runs the chunk in the shared state: "ok" and the results as tostring shows them (", " between), or
// "error: " and the message.
std::string Outcome(const std::string& code) {
    if (!LuaState()) return "<no state>";
    lua_State* L = ExistingLuaState();
    const int base = lua_gettop(L);
    std::string out;
    if (luaL_loadbufferx(L, code.data(), code.size(), "=t", "t") != LUA_OK || lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
        out = std::string("error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
    } else {
        out = "ok";
        for (int i = base + 1; i <= lua_gettop(L); ++i) {
            size_t length = 0;
            const char* text = luaL_tolstring(L, i, &length);
            out += (i == base + 1 ? " " : ", ") + std::string(text, length);
            lua_pop(L, 1);
        }
    }
    lua_settop(L, base);
    return out;
}

// Records what reaches the control: "message wParam lParam", a string parameter in quotes (by the
// length where the row reads one), a buffer to fill as "buf". It answers the numbers and texts it is
// given; its string results count their NUL in the answer where the row takes the buffer's length, as
// older controls do, when countNul is set.
struct Recorder {
    std::vector<std::string> sent;
    std::map<unsigned, sptr_t> answers;
    std::map<unsigned, std::string> texts;
    bool countNul = false;
};

// The text in quotes, a NUL byte written as \0.
std::string Quoted(const char* text, size_t length) {
    std::string out = "'";
    for (size_t i = 0; i < length; ++i) out += text[i] ? std::string(1, text[i]) : std::string("\\0");
    return out + "'";
}

sptr_t Record(sptr_t pointer, unsigned int message, uptr_t wParam, sptr_t lParam) {
    auto* recorder = reinterpret_cast<Recorder*>(pointer);
    const SciApiRow* row = FindSciMessage(message);
    const bool lengthRow = row && (row->flags & kSciLengthArgument);
    std::string w = std::to_string(static_cast<intptr_t>(wParam));
    if (row && row->wParam == kSciString) w = Quoted(reinterpret_cast<const char*>(wParam), std::strlen(reinterpret_cast<const char*>(wParam)));
    std::string l = std::to_string(lParam);
    sptr_t answer = recorder->answers.count(message) ? recorder->answers[message] : 0;
    if (row && row->lParam == kSciString) {
        const char* text = reinterpret_cast<const char*>(lParam);
        l = Quoted(text, lengthRow ? wParam : std::strlen(text));
    } else if (row && row->lParam == kSciStringResult) {
        const std::string& text = recorder->texts[message];
        const bool counts = recorder->countNul && lengthRow;
        if (lParam == 0) {
            answer = static_cast<sptr_t>(text.size() + (counts ? 1 : 0));
        } else {
            l = "buf";
            auto* buffer = reinterpret_cast<char*>(lParam);
            size_t n = text.size();
            if (lengthRow) n = std::min<size_t>(n, counts ? wParam - 1 : wParam);
            std::memcpy(buffer, text.data(), n);
            if (lengthRow) buffer[n] = '\0';
        }
    }
    recorder->sent.push_back(std::to_string(message) + " " + w + " " + l);
    return answer;
}

class EditorObjectTest : public ScriptTest {
protected:
    Recorder recorder_;
    EditorView* view_ = nullptr;
    SciFnDirect savedFunction_ = nullptr;
    sptr_t savedPointer_ = 0;

    void Install(Frame* frame) {
        view_ = &ActiveView(frame);
        savedFunction_ = view_->directFunction;
        savedPointer_ = view_->directPointer;
        view_->directFunction = Record;
        view_->directPointer = reinterpret_cast<sptr_t>(&recorder_);
    }
    void TearDown() override {
        if (view_) {
            view_->directFunction = savedFunction_;
            view_->directPointer = savedPointer_;
        }
        ScriptTest::TearDown();
    }
    std::string Sent() {
        std::string all;
        for (const std::string& one : recorder_.sent) all += (all.empty() ? "" : "; ") + one;
        recorder_.sent.clear();
        return all;
    }
};

// Each form of call against the recording stand-in: what is sent and what the script gets. An error
// case gives a part of its message.
TEST_F(EditorObjectTest, CallsSendWhatTheirRowsSay) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    Install(frame);
    recorder_.answers = {{SCI_GETLENGTH, 42}, {SCI_STYLEGETFORE, 255}, {SCI_LINESONSCREEN, 17},
                         {SCI_GETDOCPOINTER, 4096}, {SCI_GETREADONLY, 1}, {SCI_SEARCHINTARGET, -1}};
    recorder_.texts = {{SCI_GETLEXERLANGUAGE, "cpp"}, {SCI_GETPROPERTY, "1"}, {SCI_GETTEXT, "whole text"},
                       {SCI_GETCURLINE, "line\n"}, {SCI_GETWORDCHARS, ""}};
    struct Case {
        const char* code;
        const char* sent;
        const char* outcome;  // the outcome, or for an error "error: " and a part of its message
    } cases[] = {
        // AddText's three forms: the string alone stands for its length; a length and the string; an
        // explicit nil after the string is an argument, so the string must be the length.
        {"editor:AddText('abc')", "2001 3 'abc'", "ok"},
        {"editor:AddText(2, 'abc')", "2001 2 'ab'", "ok"},
        {"editor:AddText('abc', nil)", "", "error: number expected, got string"},
        {"editor.AddText('abc')", "2001 3 'abc'", "ok"},
        {"editor:AddText('a\\0b')", "2001 3 'a\\0b'", "ok"},
        // A length past the end of its text would make the control read past the string.
        {"editor:AddText(5, 'abc')", "", "error: AddText: the length 5 is outside its text of 3 bytes"},
        {"editor:AddText(-1, 'abc')", "", "error: AddText: the length -1 is outside"},
        // The shortcut only where the integer is the string's length.
        {"editor:InsertText('abc')", "", "error: number expected, got string"},
        {"editor:InsertText(4, 'abc')", "2003 4 'abc'", "ok"},
        {"editor:MarginSetText('abcd')", "", "error: number expected, got string"},
        {"editor:SetKeyWords('abcdefg')", "", "error: number expected, got string"},
        {"editor:InsertText(4)", "", "error: string expected, got no value"},
        // Properties: boolean parameters use Lua truth; indexed ones go through a proxy.
        {"editor.ReadOnly = 0", "2171 1 0", "ok"},
        {"editor.ReadOnly = nil", "2171 0 0", "ok"},
        {"return editor.ReadOnly", "2140 0 0", "ok true"},
        {"editor.StyleFore[5] = 255", "2051 5 255", "ok"},
        {"return editor.StyleFore[5]", "2481 5 0", "ok 255"},
        {"editor.Property['fold'] = '1'", "4004 'fold' '1'", "ok"},
        {"return editor.Property['fold']", "4008 'fold' 0; 4008 'fold' buf", "ok 1"},
        {"return editor.KeyWords[0]", "", "ok nil"},
        {"editor.KeyWords[0] = 'if else'", "4005 0 'if else'", "ok"},
        {"editor.CurrentPos = 7", "2141 7 0", "ok"},
        {"return editor.LexerLanguage", "4012 0 0; 4012 0 buf", "ok cpp"},
        {"return editor.WordChars", "2646 0 0; 2646 0 buf", "ok "},
        {"return type(editor.CallTipPosStart)", "", "ok function"},
        {"editor.CallTipPosStart = 5", "2214 5 0", "ok"},
        {"return type(editor.LinesOnScreen)", "", "ok function"},
        {"return editor:LinesOnScreen()", "2370 0 0", "ok 17"},
        {"return editor.Length", "2006 0 0", "ok 42"},
        {"return editor.GetLength(), editor:GetLength()", "2006 0 0; 2006 0 0", "ok 42, 42"},
        {"return editor.getlength", "", "ok nil"},
        {"return editor[1]", "", "ok nil"},
        {"return editor[{}]", "", "error: string expected, got table"},
        {"return editor.GetLength == editor.GetLength, next(editor)", "", "ok false, nil"},
        // Assignments that cannot be made.
        {"editor.Length = 1", "", "error: t:1: editor.Length cannot be set"},
        {"editor.getlength = 1", "", "error: editor.getlength cannot be set"},
        {"editor.GetLength = 1", "", "error: editor.GetLength cannot be set"},
        {"editor.HotspotActiveBack = 1", "",
         "error: editor.HotspotActiveBack is indexed; use editor.HotspotActiveBack[index] = value"},
        {"editor.DocPointer = 0", "", "error: this Scintilla function takes a structure or pointer"},
        // Structures and pointers are refused; a pointer result is a number.
        {"editor:SetDocPointer(0)", "", "error: this Scintilla function takes a structure or pointer"},
        {"editor:GetTextRange(0)", "", "error: this Scintilla function takes a structure or pointer"},
        {"return editor:GetDocPointer()", "2357 0 0", "ok 4096"},
        // Hand-written methods read from position 2: the dot form misses its argument.
        {"editor.SetText('x')", "", "error: string expected, got no value"},
        {"editor:SetText('a\\0b')", "2006 0 0; 2686 0 42; 2194 3 'a\\0b'", "ok"},
        {"return editor:Find('x', 4, 1)", "2006 0 0; 2198 4 0; 2686 1 42; 2197 1 'x'", "ok"},
        {"return editor:Find('y', 0, 0, 3)", "2198 0 0; 2686 0 3; 2197 1 'y'", "ok"},
        // Send goes by its message's row.
        {"return editor:Send(2006)", "2006 0 0", "ok 42"},
        {"return editor:Send(2001, 3, 'abc')", "2001 3 'abc'", "ok 0"},
        {"return editor:Send(2182, 1000, 'x')", "2182 1000 0; 2182 10 buf", "ok whole text"},
        {"return editor:Send(2001, 1000, 'x')", "", "error: AddText: the length 1000 is outside its text of 1 bytes"},
        {"return editor:Send(2001, 'abc')", "", "error: string expected, got no value"},
        {"return editor:Send(2003, 0, 12345)", "2003 0 '12345'", "ok 0"},
        {"return editor:Send(2150, 0, 12345)", "", "error: this Scintilla function takes a structure or pointer"},
        {"return editor:Send(2358, 0, 0)", "", "error: this Scintilla function takes a structure or pointer"},
        {"return editor:Send(12, 0, 0)", "", "error: editor:Send: 12 is not a Scintilla message"},
        {"return editor:Send(2024, 5, true)", "2024 5 1", "ok 0"},
        {"return editor:Send(4008, 'fold')", "4008 'fold' 0; 4008 'fold' buf", "ok 1"},
    };
    for (const Case& c : cases) {
        const std::string outcome = Outcome(c.code);
        EXPECT_EQ(Sent(), c.sent) << c.code;
        if (std::strncmp(c.outcome, "error: ", 7) == 0)
            EXPECT_NE(outcome.find(c.outcome + 7), std::string::npos) << c.code << " gave " << outcome;
        else
            EXPECT_EQ(outcome, c.outcome) << c.code;
    }
}

// A string result is the control's text exactly, whether or not its length answer counts the NUL.
TEST_F(EditorObjectTest, StringResultsHoldNoNul) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    Install(frame);
    recorder_.texts = {{SCI_GETCURLINE, "line\n"}, {SCI_GETTEXT, ""}};
    for (bool countNul : {false, true}) {
        recorder_.countNul = countNul;
        EXPECT_EQ(Outcome("local s = editor:GetCurLine() return #s, s == 'line\\n'"), "ok 5, true") << countNul;
        EXPECT_EQ(Outcome("return #editor:Send(2182)"), "ok 0") << countNul;
        Sent();
    }
}

// With no window to act on, reading methods give empty text, rows raise "no editor" before reading
// their arguments, and assignments are dropped.
TEST_F(EditorObjectTest, WithoutAnEditor) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    Install(frame);
    frame->closing = true;
    struct Case {
        const char* code;
        const char* outcome;
    } cases[] = {
        {"return editor:GetText(), editor:GetSelText(), editor:GetLine({}), editor:TextRange(0, 5)", "ok , , , "},
        {"return editor:GetLength()", "error: t:1: no editor"},
        {"return editor:AddText({})", "error: t:1: no editor"},
        {"return editor.Length", "error: t:1: no editor"},
        {"editor.ReadOnly = true return 1", "ok 1"},
        {"return editor:Find('x'), editor:Send(2006), editor:ReplaceSel({})", "ok nil, nil"},
        {"editor:SetText({})", "error: t:1: bad argument #1 to 'SetText' (string expected, got table)"},
        {"editor.Length = 1", "error: t:1: editor.Length cannot be set"},
    };
    for (const Case& c : cases) EXPECT_EQ(Outcome(c.code), c.outcome) << c.code;
    EXPECT_EQ(Sent(), "");
    frame->closing = false;
}

// Against the real editing control of a window.
TEST_F(EditorObjectTest, RealControl) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    ShowMarked(frame, "cpp", "");
    const EditorView& view = ActiveView(frame);
    struct Case {
        const char* code;
        const char* outcome;
        std::string_view text;  // the document afterwards
    } cases[] = {
        {"editor:SetText('a\\0b') return #editor:GetText(), editor:GetText() == 'a\\0b'", "ok 3, true",
         std::string_view("a\0b", 3)},
        {"editor:SetText('one two three') return editor:Find('t[a-z]+e', SCFIND_REGEXP)", "ok 8, 13", "one two three"},
        {"return editor:Find('(?<=o )t\\\\w+', SCFIND_REGEXP)", "ok 8, 13", "one two three"},
        {"return editor:Find('(?<=e )t\\\\w+', SCFIND_REGEXP)", "ok 4, 7", "one two three"},
        {"return editor:Find('zzz')", "ok", "one two three"},
        {"return editor:Find('T', SCFIND_MATCHCASE)", "ok", "one two three"},
        {"editor:SetText('first\\nsecond') editor:GotoPos(8) return editor:GetCurLine()", "ok second", "first\nsecond"},
        {"editor:GotoPos(2) local s = editor:GetCurLine() return s == 'first\\n'", "ok true", "first\nsecond"},
        {"return editor:GetLine(0), editor:GetLine(1), editor:GetLine(2), editor:GetLine(-1)", "ok first, second, , ",
         "first\nsecond"},
        {"return editor:TextRange(3, 1000000000000), editor:TextRange(-5, 2)", "ok st\nsecond, fi", "first\nsecond"},
        {"editor.WordChars = 'x' return editor.WordChars", "ok x", "first\nsecond"},
        {"editor.Property['fold'] = '1' return editor.Property['fold'], editor:GetProperty('fold')", "ok 1, 1",
         "first\nsecond"},
        {"return editor.LexerLanguage", "ok cpp", "first\nsecond"},
        {"return editor:StyleGetFont(0) == editor:StyleGetFont(0):gsub('%z', '')", "ok true", "first\nsecond"},
        {"editor:SetSel(0, 5) editor:ReplaceSel('1st') return editor:GetSelText()", "ok ", "1st\nsecond"},
        {"return editor:Send(2182, 1000, 'x')", "ok 1st\nsecond", "1st\nsecond"},
        {"return editor:Send(2001, 1000, 'x')", "error: AddText: the length 1000 is outside", "1st\nsecond"},
        {"return editor:InsertText('abc')", "error: number expected, got string", "1st\nsecond"},
        {"return editor:Send(2150, 0, 12345)", "error: structure or pointer", "1st\nsecond"},
        {"return editor:Send(12, 0, 0)", "error: is not a Scintilla message", "1st\nsecond"},
        {"editor:AppendText('!') return editor.Length", "ok 11", "1st\nsecond!"},
    };
    for (const Case& c : cases) {
        const std::string outcome = Outcome(c.code);
        if (std::strncmp(c.outcome, "error: ", 7) == 0)
            EXPECT_NE(outcome.find(c.outcome + 7), std::string::npos) << c.code << " gave " << outcome;
        else
            EXPECT_EQ(outcome, c.outcome) << c.code;
        EXPECT_EQ(view.Text(), std::string(c.text)) << c.code;
    }
}

}  // namespace
