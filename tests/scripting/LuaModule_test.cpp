/*
 * Runs small Lua chunks against the orvane functions and checks both what Lua gets back and what
 * the program did with its windows, documents, notices, boxes, commands and handlers. Each test
 * opens a window first, then uses RunLua to learn whether a chunk succeeded and Eval to read an
 * expression's value as text. Tables of cases run in order on one window, so a row can start from
 * what the rows before it left. Recorded state such as the notice or the list of boxes is
 * therefore cleared between cases wherever an old entry could pass for a new one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptTest.h"
#include "document/Languages.h"
#include "support/TestSupport.h"

namespace {

using scripttest::Boxes;
using scripttest::Eval;
using scripttest::RunLua;
using scripttest::ScriptTest;

class LuaModuleTest : public ScriptTest {
protected:
    // gtest constructs the fixture anew for each test, so this member is new each time too.
    testsupport::TempDir temp_;

    // A saved file shown in the window, then changed.
    Document* ModifiedFile(Frame* frame, const std::wstring& name) {
        // Null when the file could not be shown; callers assert on the result before they use it.
        Document* doc = WriteAndShow(frame, temp_ / name, "text");
        if (!doc) return nullptr;
        // SCI_APPENDTEXT takes the length in bytes, here 1, and does not look for a terminator.
        ActiveView(frame).Call(SCI_APPENDTEXT, 1, reinterpret_cast<sptr_t>("!"));
        testsupport::Pump();
        return doc;
    }
};

// orvane.command takes dotted names in any case and integer ids; a float, 0 or an unknown name is a Lua error
// naming the argument.
TEST_F(LuaModuleTest, CommandRunsNamesAndIntegerIds) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    struct Case {
        const char* call;
        bool saves;
        // Null means the call must succeed, so this field also gives the result expected of
        // RunLua.
        const char* error;  // the notice when it fails
    };
    // 1007 and 1007.0 are equal numbers in Lua but differ in subtype: the integer runs the same
    // save as the name, while the float is turned down and keeps its ".0" in the message. A table
    // is not a name at all and gets the usual argument error instead.
    const Case cases[] = {
        {"orvane.command('file.save')", true, nullptr},
        {"orvane.command(1007)", true, nullptr},
        {"orvane.command(1007.0)",
         false, "Lua error: test:1: unknown command '1007.0' (use names like \"File.Save\" or \"Line.SortAsc\")"},
        {"orvane.command(0)", false, "Lua error: test:1: unknown command '0' (use names like \"File.Save\" or \"Line.SortAsc\")"},
        {"orvane.command('No.Such')",
         false, "Lua error: test:1: unknown command 'No.Such' (use names like \"File.Save\" or \"Line.SortAsc\")"},
        {"orvane.command({})", false, "Lua error: test:1: bad argument #1 to 'command' (string expected, got table)"},
    };
    // Numbers the files c0.txt to c5.txt, so each case starts from a document that no earlier case
    // has saved.
    int n = 0;
    for (const Case& c : cases) {
        Document* doc = ModifiedFile(frame, L"c" + std::to_wstring(n++) + L".txt");
        ASSERT_NE(doc, nullptr);
        // Without a modified document to start from, the check for a save below would pass even if
        // nothing had been saved.
        ASSERT_TRUE(doc->modified) << c.call;
        // Keeps the notice of one failing case from satisfying the next, as several of them expect
        // similar text.
        frame->noticeText.clear();
        EXPECT_EQ(RunLua(c.call), c.error == nullptr) << c.call;
        EXPECT_EQ(!doc->modified, c.saves) << c.call;
        if (c.error) { EXPECT_EQ(frame->noticeText, ToWide(c.error)) << c.call; }
    }
}

// Script.Reload asked for by a script waits until the script has returned.
TEST_F(LuaModuleTest, AReloadFromAScriptWaitsForTheScript) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    // The print comes after the reload command in the same chunk, so it shows "old" only if the
    // state and its globals are still there when the command returns.
    ASSERT_TRUE(RunLua("marker = 'old' orvane.command('Script.Reload') print(marker)"));
    EXPECT_NE(ConsoleText(frame).find("old\r\n"), std::string::npos);
    // Once the chunk has ended the reload has taken place, and the global went with the old state.
    EXPECT_EQ(Eval("marker"), "nil");
}

// One window is carried through all the steps, and their order matters: the document names, the
// language and the list of prompts build on the calls before them.
TEST_F(LuaModuleTest, ModesAndTheActiveDocumentsFacts) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    // The tick count is in milliseconds, so this stamp lies a second ahead and is later than one
    // another window would take now.
    frame->lastActivation = GetTickCount64() + 1000;
    struct ModeCase {
        const char* call;
        const char* mode;
    };
    // Words count in any case and may be cut to a first letter, and 2 stands for expert. An
    // unknown word is no error: after 'nothing' the mode is still the expert of the row before.
    const ModeCase modes[] = {
        {"orvane.setMode('s')", "simple"},   {"orvane.setMode(2)", "expert"},   {"orvane.setMode('advanced')", "advanced"},
        {"orvane.setMode('EXPERT')", "expert"}, {"orvane.setMode('e')", "expert"}, {"orvane.setMode('nothing')", "expert"},
    };
    for (const ModeCase& c : modes) {
        EXPECT_TRUE(RunLua(c.call)) << c.call;
        EXPECT_EQ(Eval("orvane.mode()"), c.mode) << c.call;
    }
    // Leaving the argument out is an error, unlike passing an unknown word.
    EXPECT_FALSE(RunLua("orvane.setMode()"));

    // The second untitled document, then a file.
    ASSERT_TRUE(RunLua("orvane.new()"));
    // An untitled document has an empty path, which is why two bars meet after the name.
    EXPECT_EQ(Eval("orvane.fileName() .. '|' .. orvane.filePath() .. '|' .. orvane.language() .. '|' .. orvane.encoding()"),
              "Untitled 2||text|utf-8");
    Document* file = WriteAndShow(frame, temp_ / L"data.csv", "a,b\n");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Eval("orvane.fileName()"), "data.csv");
    EXPECT_EQ(ToWide(Eval("orvane.filePath()")), file->path);
    EXPECT_EQ(Eval("orvane.language()"), "csv");
    // 'LOG' is found whatever its case, and the unknown name after it raises no error and leaves
    // the language at log.
    ASSERT_TRUE(RunLua("orvane.setLanguage('LOG') orvane.setLanguage('nolanguage')"));
    EXPECT_EQ(Eval("orvane.language()"), "log");
    EXPECT_EQ(ToWide(Eval("orvane.dataDir()")), DataFolder());

    // Lua's .. turns the number into text, an explicit nil counts as no second argument, and the
    // later message takes the place of the earlier one in the notice.
    ASSERT_TRUE(RunLua("orvane.message('note ' .. 1) orvane.message('later', nil)"));
    EXPECT_EQ(frame->noticeText, L"later");
    EXPECT_FALSE(RunLua("orvane.message('x', 1.5)"));

    // The prompt's title and text default to "Input"; Cancel gives nothing.
    scripttest::PromptAnswer() = L"typed";
    EXPECT_EQ(Eval("orvane.prompt()"), "typed");
    EXPECT_EQ(Eval("orvane.prompt('Name?', 'init')"), "typed");
    scripttest::PromptAnswer().reset();
    // select('#') counts results, so "0" tells a call that returns nothing from one that returns
    // nil, which would count 1.
    EXPECT_EQ(Eval("select('#', orvane.prompt())"), "0");
    // Each entry is title, text and initial value. The second shows that a title given alone is
    // used for the text as well.
    EXPECT_EQ(scripttest::Prompts(), (std::vector<std::wstring>{L"Input|Input|", L"Name?|Name?|init", L"Input|Input|"}));

    ASSERT_TRUE(RunLua("orvane.setClipboard('clip ' .. 1)"));
    EXPECT_EQ(Eval("orvane.clipboard()"), "clip 1");
}

// orvane.new: empty and unmodified without text, the whole text otherwise.
TEST_F(LuaModuleTest, NewMakesAnUntitledDocumentWithTheText) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    struct Case {
        const char* call;
        std::string text;
        bool modified;
    };
    // The number arrives as its text, and a table counts as no text without an error. The last row
    // carries a zero byte: its expected string needs the explicit length 3, as a plain literal
    // would end after "a".
    const Case cases[] = {
        {"orvane.new()", "", false},
        {"orvane.new('')", "", false},
        {"orvane.new(42)", "42", true},
        {"orvane.new({})", "", false},
        {"orvane.new('a\\0b')", std::string("a\0b", 3), true},
    };
    for (const Case& c : cases) {
        // Documents of earlier cases stay open, so the count is taken afresh and each call must
        // add exactly one.
        const size_t docs = OpenDocuments().size();
        ASSERT_TRUE(RunLua(c.call)) << c.call;
        EXPECT_EQ(OpenDocuments().size(), docs + 1) << c.call;
        Document* doc = frame->ActiveDoc();
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(doc->path.empty()) << c.call;
        EXPECT_EQ(ActiveView(frame).Text(), c.text) << c.call;
        EXPECT_EQ(doc->modified, c.modified) << c.call;
    }
}

// orvane.open answers whether the path ended shown; a failure keeps its error box.
TEST_F(LuaModuleTest, OpenAnswersWhetherThePathWasOpened) {
    Frame* frame = NewFrameWithUntitled(UiMode::Simple);
    ASSERT_NE(frame, nullptr);
    frame->lastActivation = GetTickCount64() + 1000;
    WriteWholeFile(temp_ / L"there.txt", "there");
    struct Case {
        std::wstring path;
        const char* result;
        const wchar_t* box;  // the error box, if any
        bool shown;          // the active document has the path afterwards
    };
    // A path that does not exist yet still opens, as long as its folder does. The folder row
    // answers true although no document has that path afterwards, so the result and the shown flag
    // are checked apart.
    const Case cases[] = {
        {temp_ / L"there.txt", "true", nullptr, true},
        {temp_ / L"new.txt", "true", nullptr, true},
        {temp_ / L"no folder\\x.txt", "false", L"Could not open x.txt", false},
        {temp_.Path(), "true", nullptr, false},  // a folder in a Simple window is passed over
    };
    for (const Case& c : cases) {
        Boxes().clear();
        const std::string path = ToUtf8(c.path);
        // A long bracket string leaves the backslashes of a Windows path alone, where a quoted one
        // would read them as escapes.
        EXPECT_EQ(Eval("orvane.open([[" + path + "]])"), c.result) << path;
        if (c.box) EXPECT_EQ(Boxes(), std::vector<std::wstring>{c.box}) << path;
        else EXPECT_TRUE(Boxes().empty()) << path;
        Document* active = frame->ActiveDoc();
        EXPECT_EQ(active && EqualsNoCase(active->path, c.path), c.shown) << path;
    }
    EXPECT_FALSE(RunLua("orvane.open()"));
}

// register replaces by exact label and keeps the place; on appends every time.
TEST_F(LuaModuleTest, RegisterReplacesByLabelAndOnAppends) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    // The literals join into one line, and Lua needs no separator between statements, so
    // "end)orvane" still parses.
    ASSERT_TRUE(RunLua("orvane.register('Go', function() return 'first' end)"
                       "orvane.register('Other', function() return 'other' end)"
                       "orvane.register('Go', function() return 'second' end)"
                       "orvane.register('go', function() return 'lower' end)"
                       "local function h(p) count = (count or 0) + 1 end "
                       "orvane.on('save', h) orvane.on('save', h) orvane.on('close', h)"));
    // An assertion that ends the test, since the loop below indexes three entries.
    ASSERT_EQ(ScriptCommands.size(), 3u);
    // "second" comes first: the new function took over the place of the one it replaced, and 'go'
    // with a small letter got an entry of its own.
    const char* results[] = {"second", "other", "lower"};
    const wchar_t* labels[] = {L"Go", L"Other", L"go"};
    lua_State* L = ExistingLuaState();
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ScriptCommands[i].label, labels[i]);
        // The ref is a key in Lua's registry; this pushes the function stored there, ready for the
        // call.
        lua_rawgeti(L, LUA_REGISTRYINDEX, ScriptCommands[i].ref);
        ASSERT_TRUE(LuaCall(0, 1));
        EXPECT_STREQ(lua_tostring(L, -1), results[i]);
        // Popped only after the comparison, because the string pointer is valid just while its
        // value is on the stack.
        lua_pop(L, 1);
    }
    EXPECT_EQ(EventHandlers["save"].size(), 2u);
    Document* doc = ModifiedFile(frame, L"saved.txt");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Eval("orvane.save()"), "true");
    EXPECT_EQ(Eval("count"), "2");  // "close" is never fired

    struct Bad {
        const char* call;
        const char* notice;
    };
    // Lua tells an argument left out ("no value") from a nil that was passed.
    const Bad bad[] = {
        {"orvane.register('x')", "Lua error: test:1: bad argument #2 to 'register' (function expected, got no value)"},
        {"orvane.on('save', 5)", "Lua error: test:1: bad argument #2 to 'on' (function expected, got number)"},
        {"orvane.on(nil, print)", "Lua error: test:1: bad argument #1 to 'on' (string expected, got nil)"},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(RunLua(b.call)) << b.call;
        EXPECT_EQ(frame->noticeText, ToWide(b.notice)) << b.call;
    }
    // Saving an untitled document asks for a path; cancelled, the answer is false.
    ASSERT_TRUE(RunLua("orvane.new('x')"));
    EXPECT_EQ(Eval("orvane.save()"), "false");
}

// orvane.documents lists every open document once, whichever window shows it.
TEST_F(LuaModuleTest, DocumentsListsTheDocumentsOfEveryWindow) {
    Frame* first = ExpertWindow();
    Frame* second = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    Document* a = WriteAndShow(first, temp_ / L"a.txt", "a");
    Document* b = ModifiedFile(second, L"b.txt");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    second->ShowDoc(a, true, -1, false);  // shown in both windows, listed once
    ASSERT_TRUE(RunLua("list = {} for i, d in ipairs(orvane.documents()) do "
                       "list[i] = d.title .. '|' .. d.path .. '|' .. tostring(d.modified) end "
                       "text = table.concat(list, '\\n')"));
    // Built in the order of OpenDocuments, so the comparison covers the order of the Lua list too.
    std::string expected;
    for (const auto& doc : OpenDocuments()) {
        if (!expected.empty()) expected += "\n";
        expected += ToUtf8(doc->DisplayName()) + "|" + ToUtf8(doc->path) + "|" + (doc->modified ? "true" : "false");
    }
    EXPECT_EQ(Eval("text"), expected);
    EXPECT_EQ(Eval("#orvane.documents()"), std::to_string(OpenDocuments().size()));
    EXPECT_NE(expected.find("b.txt|" + ToUtf8(b->path) + "|true"), std::string::npos);
}

// With every window closing the functions fall back to their defaults; setMode still checks its argument.
TEST_F(LuaModuleTest, WithEveryWindowClosing) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(LuaState());
    // Only the flag is set and the window itself stays, so the test can clear it again at the end.
    frame->closing = true;
    struct Case {
        const char* expression;
        const char* value;
    };
    // With no window these calls return before they check arguments: orvane.open() is an error
    // while a window is there, but gives no results here. The two setters still raise, which pcall
    // reports as false.
    const Case cases[] = {
        {"orvane.mode()", "simple"},
        {"orvane.encoding()", "utf-8"},
        {"orvane.language()", "text"},
        {"orvane.filePath() .. orvane.fileName()", ""},
        {"orvane.save()", "false"},
        {"select('#', orvane.open())", "0"},
        {"select('#', orvane.message())", "0"},
        {"select('#', orvane.command())", "0"},
        {"select('#', orvane.new('x'))", "0"},
        {"pcall(orvane.setMode)", "false"},
        {"pcall(orvane.setLanguage)", "false"},
    };
    // Shows that orvane.new('x') among the cases made no document.
    const size_t docs = OpenDocuments().size();
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    EXPECT_EQ(OpenDocuments().size(), docs);
    ASSERT_TRUE(RunLua("orvane.alert('Heads up', 'detail')"));
    // The single entry also shows that none of the cases above raised a box.
    EXPECT_EQ(Boxes(), std::vector<std::wstring>{L"Heads up"});
    frame->closing = false;
}

}  // namespace
