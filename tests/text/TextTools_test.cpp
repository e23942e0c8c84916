// The text tools dispatcher on the active view of a real window: every id of both tables reaching
// its handler, quoting, Paste as Quoted, ROT13 against tr, and the JSON and XML group's language.
// The program uses the desktop's clipboard and runs alone among the tests that do.
// GoogleTest includes io.h, whose POSIX name `access` clashes with the accessibility namespace.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "text/TextTools.h"

#include <set>
#include <string>

#include "base/Text.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Progress.h"
#include "shell/CommandTable.h"
#include "text/Formatting.h"
#include "text/TextCommands.h"
#include "text/TextTestSupport.h"

namespace {

using namespace texttest;

// Every dialog a tool may show answers Cancel at once.
const dialogs::Hooks kCancelDialogs = [] {
    dialogs::Hooks h;
    h.ask = [](HWND, const std::wstring&, const std::wstring&, const std::vector<std::wstring>&) { return -1; };
    h.openFiles = [](HWND, const std::wstring&, bool, std::optional<Encoding>*) { return std::vector<std::wstring>{}; };
    h.form = [](HWND, dialogs::Form&) { return false; };
    h.showText = [](HWND, const std::wstring&, const std::wstring&) {};
    return h;
}();

// The dialog hooks go in once the base class has set the window up, and come out again before it
// takes the window down. They are installed by address, so the object behind them has to live
// until TearDown.
class TextToolsTest : public texttest::TextWindowTest {
protected:
    void SetUp() override {
        TextWindowTest::SetUp();
        dialogs::SetHooksForTests(&kCancelDialogs);
    }
    void TearDown() override {
        dialogs::SetHooksForTests(nullptr);
        TextWindowTest::TearDown();
    }
    // The result says whether the id belongs to the tools, not whether the text changed: a tool
    // that refuses or finds the document read-only still returns true.
    bool Run(int id) { return ted::Run(frame, View(), id); }
};

// The ids of the two tables, as runs.
constexpr std::pair<int, int> kTextCommandIds[] = {
    {cmd::LineDuplicate, cmd::SelectParagraph}, {cmd::SearchMatchingBrace, cmd::SearchSelectToBrace},
    {cmd::MarkStyle1, cmd::BookmarkInvert},     {cmd::FoldAll, cmd::UnfoldLevel8},
    {cmd::TextStatistics, cmd::TextStatistics}, {cmd::SpellAddWord, cmd::SpellIgnore},
};
// Both ends of a run count, so a new id between them is expected to have a handler, and one
// outside has to be added here.
constexpr std::pair<int, int> kTextToolIds[] = {
    {cmd::TextSort, cmd::TextAlign}, {cmd::TextEvaluate, cmd::TextRepeat}, {cmd::CodeBase64Encode, cmd::HashFiles}};

// Both ends are inclusive, so a run such as {TextStatistics, TextStatistics} holds exactly one id.
template <size_t N>
bool InRuns(const std::pair<int, int> (&runs)[N], int id) {
    for (const auto& [first, last] : runs)
        if (id >= first && id <= last) return true;
    return false;
}

// Goes through the whole command table, so ids outside both lists are checked too: both
// dispatchers must answer false for them. ted::Run takes the tools alone, while text::Run takes
// the tools and the text commands, so each tool runs twice here.
TEST_F(TextToolsTest, EveryIdOfBothTablesReachesItsHandler) {
    for (const Command& command : CommandTable) {
        const int id = command.id;
        // Pasting reads the clipboard, and comes later with its own test.
        if (id == cmd::TextPasteQuoted) continue;
        frame->noticeText.clear();
        const bool tool = InRuns(kTextToolIds, id);
        EXPECT_EQ(ted::Run(frame, View(), id), tool) << command.name;
        EXPECT_EQ(text::Run(frame, View(), id), tool || InRuns(kTextCommandIds, id)) << command.name;
    }
}

// Quoting puts "> " before a line, but a bare ">" before an empty line or one that is quoted
// already, so "> b" becomes ">> b". Unquoting takes off one ">" and at most one space after it: ">
// > d" becomes "> d", ">b" becomes "b", and "plain" stays.
TEST_F(TextToolsTest, QuoteAndUnquoteOneLevelALine) {
    struct Case {
        int id;
        const char* text;
        const char* result;
    } cases[] = {
        {cmd::TextQuote, "a\n\n> b\n", "> a\n>\n>> b\n"},
        {cmd::TextQuote, "", ">"},
        {cmd::TextUnquote, "> a\n>b\n>> c\n> > d\nplain\n>\n\n", "a\nb\n> c\n> d\nplain\n\n\n"},
        {cmd::TextUnquote, ">\r\n> x", "\r\nx"},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        // The document's line break mode follows the case's own text, so the CR LF case is not run
        // in an LF document.
        SetText(View(), text, text.find('\r') != std::string::npos ? SC_EOL_CRLF : SC_EOL_LF);
        EXPECT_TRUE(Run(c.id));
        EXPECT_EQ(TextOf(View()), c.result) << c.text;
    }
    // Only the selected lines, selected afterwards.
    SetText(View(), "one\ntwo\nthree\n");
    // From inside "two" (offset 5) to the start of "three" (offset 8). A selection that ends at
    // column 0 does not take in that line, so "three" stays unquoted. Afterwards 4 to 9 covers ">
    // two" without its line break.
    View().SetSel(5, LineStart(View(), 2));
    EXPECT_TRUE(Run(cmd::TextQuote));
    EXPECT_EQ(TextOf(View()), "one\n> two\nthree\n");
    EXPECT_EQ(Selection(View()), Sel(4, 9));
}

// The clipboard's CR LF breaks become the LF of the document. A break at the end of the clipboard
// text is kept without starting another quoted line, and a line that begins with ">" gets no
// space, so ">two" becomes ">>two".
TEST_F(TextToolsTest, PasteAsQuotedUsesTheDocumentsLineBreak) {
    struct Case {
        const wchar_t* clip;
        const char* result;
    } cases[] = {
        {L"one\r\ntwo\r\n", "x\n> one\n> two\n"},
        {L"one\r\n\r\n>two", "x\n> one\n>\n>>two"},
        {L"", "x\n"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SetClipboardText(frame->hwnd, c.clip));
        SetText(View(), "x\n");
        View().SetSel(2, 2);
        EXPECT_TRUE(Run(cmd::TextPasteQuoted));
        EXPECT_EQ(TextOf(View()), c.result);
    }
    // In place of the selection; a read-only document stays as it is.
    ASSERT_TRUE(SetClipboardText(frame->hwnd, L"new"));
    SetText(View(), "old text", SC_EOL_CRLF);
    View().SetSel(0, 3);
    EXPECT_TRUE(Run(cmd::TextPasteQuoted));
    EXPECT_EQ(TextOf(View()), "> new text");
    View().Call(SCI_SETREADONLY, 1);
    EXPECT_TRUE(Run(cmd::TextPasteQuoted));
    EXPECT_EQ(TextOf(View()), "> new text");
    View().Call(SCI_SETREADONLY, 0);
    SetClipboardText(frame->hwnd, L"");
}

TEST_F(TextToolsTest, Rot13TurnsOnlyAsciiLettersAndTwiceGivesTheTextBack) {
    std::string input;
    std::string expected;
    const std::wstring folder = testsupport::TestBinFolder() + L"\\fixtures\\rot13\\";
    ASSERT_TRUE(ReadWholeFile(folder + L"rot13_input.txt", input));
    ASSERT_TRUE(ReadWholeFile(folder + L"rot13_expected.txt", expected));
    // ROT13 swaps letters one for one, so fixtures of different sizes cannot belong together, and
    // the comparisons below would say little.
    ASSERT_EQ(input.size(), expected.size());
    SetText(View(), input);
    EXPECT_TRUE(Run(cmd::CodeRot13));
    EXPECT_EQ(TextOf(View()), expected);
    EXPECT_TRUE(Run(cmd::CodeRot13));
    EXPECT_EQ(TextOf(View()), input);

    // A selection alone.
    SetText(View(), "Hello, World!");
    // Offsets 0 to 5 hold "Hello", which turns into "Uryyb"; "World" lies outside the selection
    // and keeps its letters.
    View().SetSel(0, 5);
    EXPECT_TRUE(Run(cmd::CodeRot13));
    EXPECT_EQ(TextOf(View()), "Uryyb, World!");
}

// The language changes only for a document that was plain text, and only with the pretty commands;
// minifying or an existing language leaves it alone. All cases share one JSON text, the XML ones
// too, so the new language comes from the command and not from the content.
TEST_F(TextToolsTest, PrettyFormattingGivesPlainTextTheJsonOrXmlLanguage) {
    struct Case {
        int id;
        const char* before;
        const char* after;
    } cases[] = {
        {cmd::FormatJsonPretty, "text", "json"},
        {cmd::FormatXmlPretty, "text", "xml"},
        {cmd::FormatJsonMinify, "text", "text"},
        {cmd::FormatXmlMinify, "text", "text"},
        {cmd::FormatJsonPretty, "cpp", "cpp"},
        {cmd::FormatXmlPretty, "json", "json"},
    };
    for (const Case& c : cases) {
        Document* doc = frame->ActiveDoc();
        frame->SetLanguage(doc, Languages::Find(c.before));
        SetText(View(), "{\"a\": [1, 2]}");
        EXPECT_TRUE(Run(c.id));
        // Stops the test here on a null language, since the next line reads its id.
        ASSERT_NE(doc->language, nullptr);
        EXPECT_EQ(doc->language->id, c.after) << c.id << " " << c.before;
        // Compares pointers: the view has to be styled with the very language object the document
        // holds.
        EXPECT_EQ(View().styledLanguage, doc->language) << c.id << " " << c.before;
    }
}

TEST_F(TextToolsTest, AFormatterRefusalSaysWhyAndLeavesTheText) {
    // The brackets balance, so the text is refused for its depth alone: 2000 levels against the
    // 1000 that the notice names.
    const std::string deep = std::string(2000, '[') + std::string(2000, ']');
    struct Case {
        int id;
        std::string text;
        const wchar_t* notice;
    } cases[] = {
        {cmd::FormatJsonPretty, "[1, [2]", L"The text is not well-formed JSON (unbalanced brackets or an unterminated string)."},
        {cmd::FormatJsonPretty, deep,
         L"The JSON text is nested too deeply to format: more than 1000 levels, or too large once indented."},
        {cmd::FormatXmlPretty, "<a><b></a>", L"The text is not well-formed XML."},
        {cmd::FormatXmlPretty, "<a>" + std::string(20, ' ') + "<a></a></a>", L""},
    };
    for (const Case& c : cases) {
        SetText(View(), c.text);
        frame->noticeText.clear();
        EXPECT_TRUE(Run(c.id));
        EXPECT_EQ(frame->noticeText, c.notice) << c.text.substr(0, 20);
        // Only a refusal has to leave the text as it was; where no notice is expected, the
        // formatter may rewrite it.
        if (*c.notice) { EXPECT_EQ(TextOf(View()), c.text); }
    }
}

// What the stand-in for the progress dialog saw, and whether it plays Cancel.
struct FormatProgressSeen {
    int shown = 0;
    bool cancel = false;
    // True when the hook ran on the thread that owns the dialog's owner window.
    bool onWindowThread = false;
    uint64_t total = 0;
    uint64_t done = 0;
};
// Lets the one shared hook write into the record of the current case. The hook uses it without a
// null check, so it must be set before a command that may show progress.
FormatProgressSeen* g_formatProgress = nullptr;

// A large text is formatted on a thread of its own while the window goes on answering, with a
// progress dialog that counts the passes over it; Cancel leaves the text as it was, without a
// notice, even when the formatter had already finished.
TEST_F(TextToolsTest, ALargeTextIsFormattedOffTheWindowsThread) {
    // Static because the hooks stay installed until TearDown, which runs after this function's
    // locals are gone.
    static const dialogs::Hooks hooks = [] {
        dialogs::Hooks h = kCancelDialogs;
        h.progress = [](HWND owner, dialogs::Progress& progress) {
            FormatProgressSeen& seen = *g_formatProgress;
            ++seen.shown;
            seen.onWindowThread = GetWindowThreadProcessId(owner, nullptr) == GetCurrentThreadId();
            // Cancelling is a request: the loop below still waits for finished, so the progress
            // object is not left while the work goes on.
            if (seen.cancel) progress.cancelled = true;
            while (!progress.finished) Sleep(1);
            // Read after finished is set, so these are the final counts.
            seen.total = progress.total;
            seen.done = progress.done;
        };
        return h;
    }();
    dialogs::SetHooksForTests(&hooks);
    std::string json = "[", xml = "<list>";
    // Only the JSON is measured, up to 3 MiB. The XML gains more bytes for each number
    // ("<n>7</n><e/>" against ",7"), so it ends up larger still.
    for (int i = 0; json.size() < (3u << 20); ++i) {
        json += (i ? "," : "") + std::to_string(i);
        xml += "<n>" + std::to_string(i) + "</n><e/>";
    }
    json += "]";
    xml += "</list>";
    struct Case {
        int id;
        const std::string& text;
        bool cancel;
        const char* starts;  // the formatted text's start
    } cases[] = {
        {cmd::FormatJsonPretty, json, false, "[\n    0,\n    1,"},
        {cmd::FormatJsonMinify, json, true, nullptr},
        {cmd::FormatXmlPretty, xml, false, "<list>\n    <n>0</n>\n    <e/>"},
        {cmd::FormatXmlMinify, xml, true, nullptr},
    };
    for (const Case& c : cases) {
        FormatProgressSeen seen;
        seen.cancel = c.cancel;
        g_formatProgress = &seen;
        SetText(View(), c.text);
        // The expected starts are indented by four spaces, and the formatter takes its indentation
        // from the view.
        View().Call(SCI_SETUSETABS, 0);
        View().Call(SCI_SETINDENT, 4);
        frame->noticeText.clear();
        EXPECT_TRUE(Run(c.id));
        g_formatProgress = nullptr;
        EXPECT_EQ(seen.shown, 1) << c.id;
        EXPECT_TRUE(seen.onWindowThread) << c.id;
        EXPECT_EQ(frame->noticeText, L"") << c.id;
        const std::string now = TextOf(View());
        if (c.cancel) {
            EXPECT_EQ(now, c.text) << c.id;
        } else {
            EXPECT_TRUE(now.starts_with(c.starts)) << c.id << ": " << now.substr(0, 40);
            // The total counts more than one pass over the text, so it exceeds the text's size,
            // and finished work must have reached it.
            EXPECT_GT(seen.total, c.text.size()) << c.id;
            EXPECT_EQ(seen.done, seen.total) << c.id;
        }
    }
}

// With tabs on, the unit is a single tab whatever the widths are. With tabs off it is as many
// spaces as the indent, so 2 gives two, and an indent of 0 with a tab width of 3 gives three.
TEST_F(TextToolsTest, TheIndentationUnitFollowsTheView) {
    struct Case {
        bool tabs;
        int indent;
        int tabWidth;
        const char* unit;
    } cases[] = {
        {true, 2, 8, "\t"},
        {false, 2, 8, "  "},
        {false, 0, 3, "   "},  // no width of its own: the tab width
    };
    for (const Case& c : cases) {
        View().Call(SCI_SETUSETABS, c.tabs);
        View().Call(SCI_SETINDENT, static_cast<uptr_t>(c.indent));
        View().Call(SCI_SETTABWIDTH, static_cast<uptr_t>(c.tabWidth));
        EXPECT_EQ(ted::IndentUnit(View()), c.unit);
    }
}

}  // namespace
