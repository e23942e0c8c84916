// Text clips and templates: the default files, the ".clips" reader, the expansion of bodies, Tab
// expansion in a real window, the Text Clips panel and new documents from templates.
#define access orvane_io_access
#include <gtest/gtest.h>
#undef access

#include <scintilla/Scintilla.h>

#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/Text.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "panels/Clips.h"
#include "panels/PanelHost.h"
#include "shell/App.h"
#include "shell/Frame.h"
#include "shell/Startup.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using testsupport::Pump;

// ---- Default files, built here from their header lines and entries ----

struct Entry {
    // The whole header line of a clip as the file holds it, marker included: "== name |
    // description".
    const char* line;
    const char* body;  // body lines joined by "\r\n"
};

// A library as it stands in the file: every line, the last body line too, ends in CR LF.
std::string LibraryFile(const char* name, const char* languages, const std::vector<Entry>& entries) {
    // The two header lines come first, then each entry as its line and its body. For "#name: A",
    // "#language:" and one entry {"== x | y", "z"} the result is "#name: A\r\n#language:\r\n== x |
    // y\r\nz\r\n".
    std::string file = std::string(name) + "\r\n" + languages + "\r\n";
    for (const Entry& entry : entries) file += std::string(entry.line) + "\r\n" + entry.body + "\r\n";
    return file;
}

struct Expected {
    const wchar_t* name;
    // The full contents, compared as a string, so a changed line end or a missing last CR LF fails
    // the test just as a changed word does.
    std::string bytes;
};

// The window tests lean on these counts too: a Python document is expected to list 10 clips, 5
// from General, whose language list is empty, and 5 from Python. Adding or removing a default clip
// therefore means changing those numbers as well.
std::vector<Expected> ExpectedClipFiles() {
    return {
        {L"General.clips",
         LibraryFile("#name: General", "#language:",
                     {{"== date | Today's date", "${DATE}"},
                      {"== time | Current time", "${TIME}"},
                      {"== lorem | Lorem ipsum paragraph",
                       "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut "
                       "labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco "
                       "laboris nisi ut aliquip ex ea commodo consequat."},
                      {"== sig | Signature", "--\r\nBest regards,\r\n$|"},
                      {"== todo | TODO note", "TODO(${DATE}): $|"}})},
        {L"C-Cpp.clips",
         LibraryFile("#name: C / C++", "#language: c,cpp,cuda,arduino,objc,objcpp",
                     {{"== for | for loop", "for (int i = 0; i < $|; ++i) {\r\n\t${SEL}\r\n}"},
                      {"== if | if block", "if ($|) {\r\n\t${SEL}\r\n}"},
                      {"== main | main function", "int main(int argc, char *argv[]) {\r\n\t$|\r\n\treturn 0;\r\n}"},
                      {"== class | class", "class $| {\r\npublic:\r\n\r\nprivate:\r\n};"},
                      {"== inc | #include", "#include <$|>"},
                      {"== guard | include guard", "#pragma once\r\n$|"},
                      {"== cout | print a line", "std::cout << $| << '\\n';"}})},
        {L"Python.clips",
         LibraryFile("#name: Python", "#language: python",
                     {{"== def | function", "def $|():\r\n    pass"},
                      {"== class | class", "class $|:\r\n    def __init__(self):\r\n        pass"},
                      {"== main | main guard", "if __name__ == \"__main__\":\r\n    $|"},
                      {"== for | for loop", "for item in $|:\r\n    pass"},
                      {"== with | open a file", "with open($|) as f:\r\n    data = f.read()"}})},
        {L"Web.clips",
         LibraryFile("#name: HTML / Web", "#language: html,php,asp,aspnet,jsp,vue,svelte,xml,javascript,typescript,css",
                     {{"== html | HTML5 page",
                       "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n\t<meta charset=\"utf-8\">\r\n\t<meta "
                       "name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n\t<title>$|</title>\r\n"
                       "</head>\r\n<body>\r\n\r\n</body>\r\n</html>"},
                      {"== a | link", "<a href=\"$|\">${SEL}</a>"},
                      {"== div | div with class", "<div class=\"$|\">\r\n\t${SEL}\r\n</div>"},
                      {"== img | image", "<img src=\"$|\" alt=\"\">"},
                      {"== fn | JavaScript function", "function $|() {\r\n\t\r\n}"},
                      {"== log | console.log", "console.log($|);"}})},
        {L"Markdown.clips",
         LibraryFile("#name: Markdown", "#language: markdown",
                     {{"== link | link", "[${SEL}]($|)"},
                      {"== img | image", "![$|](url)"},
                      {"== code | code block", "```$|\r\n${SEL}\r\n```"},
                      {"== table | table", "| Column | Column |\r\n| ------ | ------ |\r\n| $|     |        |"},
                      {"== task | task list item", "- [ ] $|"}})},
    };
}

// The position of an entry matters, because the folder test reads README.md as element 4. Unlike
// the clip bodies, these strings carry their own final CR LF, since no helper adds one.
std::vector<Expected> ExpectedTemplates() {
    return {
        {L"HTML5 page.html",
         "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n\t<meta charset=\"utf-8\">\r\n\t<meta name=\"viewport\" "
         "content=\"width=device-width, initial-scale=1\">\r\n\t<title>Untitled</title>\r\n\t<style>\r\n\t\tbody { "
         "font-family: system-ui, sans-serif; margin: 2rem; }\r\n\t</style>\r\n</head>\r\n<body>\r\n\t<h1>Hello</h1>"
         "\r\n\t$|\r\n</body>\r\n</html>\r\n"},
        {L"C++ program.cpp",
         "// ${FILE} - created ${DATE}\r\n#include <iostream>\r\n\r\nint main() {\r\n\tstd::cout << \"Hello, "
         "world!\\n\";\r\n\t$|\r\n\treturn 0;\r\n}\r\n"},
        {L"Python script.py",
         "#!/usr/bin/env python3\r\n\"\"\"Created ${DATE}.\"\"\"\r\n\r\n\r\ndef main():\r\n    $|\r\n\r\n\r\nif "
         "__name__ == \"__main__\":\r\n    main()\r\n"},
        {L"PowerShell script.ps1",
         "<#\r\n.SYNOPSIS\r\n    Created ${DATE}.\r\n#>\r\nparam()\r\n\r\nSet-StrictMode -Version Latest\r\n"
         "$ErrorActionPreference = 'Stop'\r\n\r\n$|\r\n"},
        {L"README.md", "# Project name\r\n\r\nShort description.\r\n\r\n## Usage\r\n\r\n$|\r\n\r\n## License\r\n"},
        {L"Batch file.cmd", "@echo off\r\nsetlocal\r\nrem Created ${DATE}\r\n\r\n$|\r\n\r\nendlocal\r\n"},
    };
}

// Points the clips and templates folders into a folder of its own for the scope.
class ClipFolderScope {
public:
    // The call hands back the folder that was set before, which is kept for the destructor. It can
    // use dir_ here only because dir_ is declared, and so constructed, ahead of previous_.
    ClipFolderScope() : previous_(SetClipDataFolderForTests(dir_.Path())) {}
    // The old folder is set again first, then the global library and template lists are emptied,
    // so a later test cannot see entries that were loaded from this scope's folder. Members are
    // destroyed after the body, so dir_ still exists while this runs.
    ~ClipFolderScope() {
        SetClipDataFolderForTests(previous_);
        ClipLibraries().libraries.clear();
        TemplatePaths().clear();
    }
    const testsupport::TempDir& Dir() const { return dir_; }

private:
    // Must stay above previous_: members are initialized in the order of declaration, and the
    // initializer of previous_ needs the path of dir_.
    testsupport::TempDir dir_;
    std::wstring previous_;
};

// A failed read is reported with the path but does not stop the test, so a loop over several files
// goes on and names each one that is missing.
std::string Read(const std::wstring& path) {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes)) << ToUtf8(path);
    return bytes;
}

TEST(ClipFiles, DefaultsAreWrittenByteForByteOnlyIntoMissingFolders) {
    ClipFolderScope scope;
    EnsureClipFolders();
    for (const Expected& file : ExpectedClipFiles())
        EXPECT_EQ(Read(JoinPath(ClipsFolder(), file.name)), file.bytes) << ToUtf8(file.name);
    for (const Expected& file : ExpectedTemplates())
        EXPECT_EQ(Read(JoinPath(TemplatesFolder(), file.name)), file.bytes) << ToUtf8(file.name);

    // A deleted default stays deleted while its folder exists; a missing folder gets all of them again.
    ASSERT_TRUE(DeleteFileW(JoinPath(ClipsFolder(), L"General.clips").c_str()));
    // One folder is now present but incomplete and the other is gone, so the single call that
    // follows meets both cases at once.
    testsupport::TempDir::RemoveTree(TemplatesFolder());
    EnsureClipFolders();
    EXPECT_FALSE(FileExists(JoinPath(ClipsFolder(), L"General.clips")));
    // Element 4 of the expected templates is README.md; one file stands for the rewritten folder
    // here, since the full set was compared above.
    EXPECT_EQ(Read(JoinPath(TemplatesFolder(), L"README.md")), ExpectedTemplates()[4].bytes);
}

// ---- The ".clips" reader ----

struct ParseCase {
    const char* name;
    // The raw bytes of a file, before a byte-order mark is dropped or any text is decoded.
    std::string bytes;
    std::wstring library;                 // the library's name
    // The ids expected in file order, lowered and trimmed: "C, Cpp ,," becomes "c" and "cpp", and
    // the empty pieces leave nothing.
    std::vector<std::string> languages;
    std::vector<std::vector<std::string>> clips;  // name, description, body
};

// Each row feeds the reader a byte string and compares the whole library. In the first row the two
// empty lines before x and those after y go, while the one between them stays, giving "x\n\ny". A
// clip without a description repeats its name there. In the row with "\xEF\xBC\xA1" the bytes are
// the letter U+FF21, so that line does not begin with "== " and starts no entry.
TEST(ClipFiles, ParserFollowsTheFormat) {
    const ParseCase cases[] = {
        {"leading empty lines vanish, inner ones stay", "== a\n\n\nx\n\ny\n\n\n", L"file", {}, {{"a", "a", "x\n\ny"}}},
        {"CR LF lines and a description", "== sig | Sign off \r\n--\r\nme\r\n", L"file", {}, {{"sig", "Sign off", "--\nme"}}},
        {"an entry right after an entry is empty", "== a\n== b\nz", L"file", {}, {{"a", "a", ""}, {"b", "b", "z"}}},
        {"\"== \" alone: empty name and description", "== \nbody", L"file", {}, {{"", "", "body"}}},
        {"\"==x\" is ignored before the first entry and body text after it", "==x\n== a\n==x", L"file", {},
         {{"a", "a", "==x"}}},
        {"languages lowered, trimmed, empty pieces skipped", "#language: C, Cpp ,,\n", L"file", {"c", "cpp"}, {}},
        {"a later header line replaces the earlier one", "#name: One\n#language: a\n#name:  Two \n#language: b",
         L"Two", {"b"}, {}},
        {"header lines after the first entry are body text", "#name: Lib\n== a\n#name: Other\n#language: x",
         L"Lib", {}, {{"a", "a", "#name: Other\n#language: x"}}},
        {"other # lines and text before an entry are ignored", "# note\nstray\n== a\nb", L"file", {}, {{"a", "a", "b"}}},
        {"a byte-order mark is dropped", "\xEF\xBB\xBF#name: Bom\n== a\nb", L"Bom", {}, {{"a", "a", "b"}}},
        {"a first character that starts with 0xEF is kept", "\xEF\xBC\xA1== a\n== b\nc", L"file", {},
         {{"b", "b", "c"}}},
        {"placeholders are body text", "== p\n${SEL} $| ${X", L"file", {}, {{"p", "p", "${SEL} $| ${X"}}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Name and path are passed in, so no file has to exist. L"file" is what the library is
        // called when no "#name:" line replaces it, which is why most rows expect it.
        const ClipLibrary library = ParseClipLibrary(c.bytes, L"file", L"C:\\x\\file.clips");
        EXPECT_EQ(library.name, c.library);
        EXPECT_EQ(library.path, L"C:\\x\\file.clips");
        EXPECT_EQ(library.languages, c.languages);
        // Stops the case when the counts differ, because the loop below indexes library.clips by
        // the expected count.
        ASSERT_EQ(library.clips.size(), c.clips.size());
        for (size_t i = 0; i < c.clips.size(); ++i) {
            // Names and descriptions are wide strings and are converted for the comparison; the
            // body is already a narrow string and is compared as it is, with LF line ends whatever
            // the file used.
            EXPECT_EQ(ToUtf8(library.clips[i].name), c.clips[i][0]);
            EXPECT_EQ(ToUtf8(library.clips[i].description), c.clips[i][1]);
            EXPECT_EQ(library.clips[i].body, c.clips[i][2]);
        }
    }
}

// ---- Expansion ----

struct ExpandCase {
    const char* name;
    const char* body;
    // The line end of the target document, which replaces those of the body and of the clipboard
    // text.
    const char* eol;
    // Added after each line end that comes from the body. A line end inside the selection gets
    // none: with an indentation of two spaces, a selection ending in "\r\nz" comes out unchanged.
    const char* indent;
    const char* selection;
    // Placeholders in this text stay as they are and only its line ends change: "$|a\n${SEL}" goes
    // into a CR LF document as "$|a\r\n${SEL}".
    const char* clipboard;
    const char* expected;  // "|" marks the caret
};

// The caret is the place of the first mark in the body itself: "x$|y$|" gives the text "xy$|" with
// the caret at 1. Without a mark in the body the caret goes to the end, even if the inserted
// selection contains one.
TEST(ClipExpansion, PlaceholdersLineEndsIndentationAndCaret) {
    const ExpandCase cases[] = {
        {"LF document: only the first caret mark counts", "x$|y$|", "\n", "", "", "", "x|y$|"},
        {"CR document", "a\nb$|", "\r", "", "", "", "a\rb|"},
        {"CR LF document, CRs of the body dropped", "a\r\nb", "\r\n", "", "", "", "a\r\nb|"},
        {"two TABs of indentation after every line end", "if {\n$|\n}", "\r\n", "\t\t", "", "",
         "if {\r\n\t\t|\r\n\t\t}"},
        {"one line: no indentation", "one$|", "\r\n", "\t\t", "", "", "one|"},
        {"program placeholders", "${DATE} ${TIME} ${FILE}", "\n", "", "", "", "2026-03-04 05:06 Untitled 3|"},
        {"the selection goes in as it is", "<b>${SEL}</b>$|", "\n", "  ", "${DATE}$|${FILE}\r\nz", "",
         "<b>${DATE}$|${FILE}\r\nz</b>|"},
        {"the clipboard goes in as it is, before the caret, with the document's line ends", "[${CLIP}]$|", "\r\n",
         "", "", "$|a\n${SEL}", "[$|a\r\n${SEL}]|"},
        {"the clipboard's CR LF, LF and lone CR in an LF document", "<${CLIP}>", "\n", "", "", "a\r\nb\nc\rd\r\n",
         "<a\nb\nc\nd\n>|"},
        {"the clipboard's line ends in a CR document", "${CLIP}", "\r", "", "", "a\r\nb\n", "a\rb\r|"},
        {"a caret mark only in the selection is no caret", "(${SEL})", "\n", "", "$|", "", "($|)|"},
        {"shorter than a mark", "$", "\n", "", "", "", "$|"},
    };
    for (const ExpandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Date, time and file name are fixed here, so the expected strings do not depend on the
        // clock or on an open document.
        ClipContext context;
        context.date = "2026-03-04";
        context.time = "05:06";
        context.file = "Untitled 3";
        context.clipboard = c.clipboard;
        context.eol = c.eol;
        context.indent = c.indent;
        const ExpandedClip result = ExpandClipBody(c.body, context, c.selection);
        // Has to hold before the next line, since substr throws when its start lies past the end
        // of the string.
        ASSERT_LE(result.caret, result.text.size());
        // Puts a "|" in at the caret so that one comparison covers both text and position: "xy$|"
        // with the caret at 1 becomes "x|y$|".
        EXPECT_EQ(result.text.substr(0, result.caret) + "|" + result.text.substr(result.caret), c.expected);
    }
}

// ---- In real windows ----

std::string DateNow() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char text[16];
    snprintf(text, sizeof(text), "%04d-%02d-%02d", now.wYear, now.wMonth, now.wDay);
    return text;
}

class ClipsWindowTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        // The base set-up runs first and the settings are changed after it, but before a test
        // creates its first window.
        WindowTest::SetUp();
        TheSettings.RestoreSession = false;
        // Turned off in each mode's layout, because an open Scintilla completion list takes Tab as
        // its own key and the clip tests need that key.
        for (ModeLayout& layout : TheSettings.Layouts) layout.AutoComplete = false;
    }
    void TearDown() override {
        // Windows go before the documents they show. The panel factory is reset last, which undoes
        // the recorder one test installs and changes nothing for the others.
        DestroyWindows();
        ForgetDocuments();
        SetPanelFactoryForTests(nullptr);
    }

    static EditorView& View(Frame* frame) { return ActiveView(frame); }

    // The marked text shown with the end-of-line mode, and nothing to undo yet.
    static Document* Show(Frame* frame, const char* language, int eolMode, const std::string& marked) {
        Document* doc = ShowMarked(frame, language, marked, eolMode);
        // Without this, putting in the text could itself be an undo step, and a test could not
        // tell that one undo takes back exactly the expansion.
        View(frame).Call(SCI_EMPTYUNDOBUFFER);
        return doc;
    }

    static std::string Marked(Frame* frame) { return MarkedText(frame); }

    // Tab through the main loop's steps (its pre-translation, then translation and dispatch), which
    // turn the key into a character too: an expansion that did not use the key up would be followed
    // by a tab. TabKey_test presses it on the real keyboard path.
    static void PressTab(Frame* frame) {
        MSG msg{View(frame).hwnd, WM_KEYDOWN, VK_TAB, 1, 0, {}};
        // A true result means the key has been used up, so it is neither translated nor
        // dispatched, as in a real message loop.
        if (!PreTranslateMessage(TheApp, msg)) {
            // Posts the WM_CHAR that belongs to the key. It waits in the queue until the Pump
            // below delivers it, so a stray tab character would be in the text before the test
            // looks.
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Pump();
    }

    // Googletest builds a new fixture object for each test, so the folder is in place before SetUp
    // runs and is given back only after TearDown has destroyed the windows.
    ClipFolderScope folders_;
};

// Documents need the editing control, which the window fixture registers.
TEST_F(ClipsWindowTest, LibrariesApplyByLanguageId) {
    // A library with no languages at all, like any here, applies to every document and also when
    // there is none.
    ClipLibrary any, python;
    // The "text" id is what makes this library match a null document further down; "python" alone
    // would not show that rule.
    python.languages = {"python", "text"};
    Document* cpp = TheApp.NewUntitled();
    cpp->language = Languages::Find("cpp");
    Document* py = TheApp.NewUntitled();
    py->language = Languages::Find("python");
    EXPECT_TRUE(any.AppliesTo(nullptr));
    EXPECT_TRUE(any.AppliesTo(cpp));
    EXPECT_TRUE(python.AppliesTo(py));
    EXPECT_FALSE(python.AppliesTo(cpp));
    EXPECT_TRUE(python.AppliesTo(nullptr));  // no document counts as "text"
}

TEST_F(ClipsWindowTest, TabExpandsAClipOnlyWhenAllConditionsHold) {
    Frame* frame = TheApp.NewFrame(UiMode::Expert);
    ASSERT_NE(frame, nullptr);
    TheSettings.SnippetTabExpand = true;

    // The caret stands right behind "date", a clip of the General library. The words and TABs in
    // front of it must survive, which shows that only the last word is replaced.
    Show(frame, "text", SC_EOL_CRLF, "\t\tsay date|");
    const std::string date = DateNow();
    PressTab(frame);
    EXPECT_EQ(Marked(frame), "\t\tsay " + date + "|");
    View(frame).Call(SCI_UNDO);  // one undo step gives the word back
    EXPECT_EQ(View(frame).Text(), "\t\tsay date");

    // The word is compared exactly: the Tab reaches the editor.
    Show(frame, "text", SC_EOL_LF, "Date|");
    PressTab(frame);
    EXPECT_EQ(Marked(frame), "Date\t|");

    // An indented line gets the indentation on every inserted line after the first.
    Show(frame, "cpp", SC_EOL_CRLF, "\t\tif|");
    PressTab(frame);
    // The body is "if ($|) {", a TAB with ${SEL}, and "}". Nothing is selected, so the middle line
    // keeps just its own TAB behind the two of the indentation, three in all, and the closing
    // brace gets two.
    EXPECT_EQ(Marked(frame), "\t\tif (|) {\r\n\t\t\t\r\n\t\t}");

    // Each row breaks exactly one condition and keeps the others, so a row that expands points to
    // the check that failed.
    struct Blocked {
        const char* name;
        UiMode mode;
        bool setting;
        bool readOnly;
    };
    for (const Blocked& b : {Blocked{"Advanced mode", UiMode::Advanced, true, false},
                             Blocked{"the setting off", UiMode::Expert, false, false},
                             Blocked{"a read-only document", UiMode::Expert, true, true}}) {
        SCOPED_TRACE(b.name);
        frame->SetMode(b.mode);
        TheSettings.SnippetTabExpand = b.setting;
        Show(frame, "text", SC_EOL_LF, "date|");
        // Set only after Show, which has to be able to put its text into the document.
        View(frame).Call(SCI_SETREADONLY, b.readOnly);
        PressTab(frame);
        // Only the word is compared, because a Tab that is not used for the expansion may still
        // add a character behind it. An expansion would have put digits in its place.
        EXPECT_EQ(View(frame).Text().substr(0, 4), "date");
        View(frame).Call(SCI_SETREADONLY, 0);
    }
    // Mode and setting are put back so that in the next case the second selection alone can be
    // what prevents the expansion.
    frame->SetMode(UiMode::Expert);
    TheSettings.SnippetTabExpand = true;

    // Two selections: no expansion.
    Show(frame, "text", SC_EOL_LF, "date|");
    // Adds an empty selection at position 0 to the caret at 4. The plain Tab is then typed at both
    // places and gives "\tdate\t", so the word is found at 1.
    View(frame).Call(SCI_ADDSELECTION, 0, 0);
    PressTab(frame);
    EXPECT_EQ(View(frame).Text().find("date"), 1u);
}

// The two windows show different languages, so their panels list different clips although both
// draw on the same loaded libraries.
TEST_F(ClipsWindowTest, PanelListsChoosesInsertsAndReloadsEveryWindow) {
    Frame* first = TheApp.NewFrame(UiMode::Expert);
    Frame* second = TheApp.NewFrame(UiMode::Expert);
    ASSERT_TRUE(first && second);
    Show(first, "python", SC_EOL_LF, "name|");
    Show(second, "cpp", SC_EOL_LF, "");
    first->ShowPanel(kPanelClips, true);
    second->ShowPanel(kPanelClips, true);
    auto* panel = static_cast<ClipsPanel*>(first->panelHost->Get(kPanelClips, false));
    auto* other = static_cast<ClipsPanel*>(second->panelHost->Get(kPanelClips, false));
    ASSERT_TRUE(panel && other && panel->combo && panel->list);
    EXPECT_EQ(OpenClipsPanels().size(), 2u);

    auto items = [](HWND control, UINT countMessage, UINT textMessage) {
        std::vector<std::wstring> texts;
        const int count = static_cast<int>(SendMessageW(control, countMessage, 0, 0));
        for (int i = 0; i < count; ++i) {
            // Neither CB_GETLBTEXT nor LB_GETTEXT is told the size of the buffer, so it must be
            // longer than the longest item.
            wchar_t text[512] = {};
            SendMessageW(control, textMessage, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            texts.push_back(text);
        }
        return texts;
    };
    // The combo: the current language, then the libraries as loaded (the file system's order).
    std::vector<std::wstring> combo = items(panel->combo, CB_GETCOUNT, CB_GETLBTEXT);
    // One entry for the current language and five libraries. The ASSERT also guards the begin() +
    // 1 below.
    ASSERT_EQ(combo.size(), 6u);
    EXPECT_EQ(combo[0], L"Clips for the current language");
    std::vector<std::wstring> names(combo.begin() + 1, combo.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"C / C++", L"General", L"HTML / Web", L"Markdown", L"Python"}));

    // A Python document: the General and Python clips, nothing else.
    std::vector<std::wstring> listed = items(panel->list, LB_GETCOUNT, LB_GETTEXT);
    ASSERT_EQ(listed.size(), 10u);
    EXPECT_NE(std::find(listed.begin(), listed.end(), L"date  \u2014  Today's date"), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), L"with  \u2014  open a file"), listed.end());
    EXPECT_EQ(std::find(listed.begin(), listed.end(), L"inc  \u2014  #include"), listed.end());

    // Choosing a library lists only its clips.
    const int markdown = static_cast<int>(std::find(combo.begin(), combo.end(), L"Markdown") - combo.begin());
    // CB_SETCURSEL sends no CBN_SELCHANGE to the parent, so the test has to deliver the
    // notification itself on the next line. The same holds for LB_SETCURSEL and LBN_SELCHANGE.
    SendMessageW(panel->combo, CB_SETCURSEL, static_cast<WPARAM>(markdown), 0);
    panel->OnCommand(ClipsPanel::kComboId, CBN_SELCHANGE, panel->combo);
    listed = items(panel->list, LB_GETCOUNT, LB_GETTEXT);
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_EQ(listed[0], L"link  \u2014  link");

    // The preview shows the selected body with CR LF; a double-click wraps the selection.
    SendMessageW(panel->list, LB_SETCURSEL, 2, 0);
    panel->OnCommand(ClipsPanel::kListId, LBN_SELCHANGE, panel->list);
    wchar_t preview[256] = {};
    GetWindowTextW(panel->preview, preview, 256);
    EXPECT_STREQ(preview, L"```$|\r\n${SEL}\r\n```");
    SendMessageW(panel->list, LB_SETCURSEL, 0, 0);
    // Selects "name", so "[${SEL}]($|)" expands to "[name]()" with the caret between the
    // parentheses.
    View(first).SetSel(0, 4);
    panel->OnCommand(ClipsPanel::kListId, LBN_DBLCLK, panel->list);
    EXPECT_EQ(Marked(first), "[name](|)");

    // Reload in one window refills the panel of the other from the new libraries.
    WriteWholeFile(JoinPath(ClipsFolder(), L"Extra.clips"), "#name: Extra\n== zz | sleep\nz");
    // With the defaults this is 12, made up of 5 General and 7 C / C++ clips, and the reload
    // raises it to 13.
    const size_t before = other->shown.size();
    panel->RunMenuCommand(ClipsPanel::kMenuReload);
    EXPECT_EQ(other->shown.size(), before + 1);
    EXPECT_EQ(items(other->combo, CB_GETCOUNT, CB_GETLBTEXT).size(), 7u);
    EXPECT_EQ(SendMessageW(other->combo, CB_GETCURSEL, 0, 0), 0);
    // The shown list holds pointers to clips of the libraries, which the reload replaces. Reading
    // a name through each pointer checks that the other panel was refilled and does not keep old
    // ones.
    for (const Clip* clip : other->shown) EXPECT_FALSE(clip->name.empty());
}

// What the folder workspace was asked to show.
std::vector<std::wstring> g_workspaceFolders;

// Takes the place of the folder workspace. It creates a real window, because the request to show a
// folder arrives as a window message.
class WorkspaceRecorder final : public Panel {
public:
    int Kind() const override { return kPanelFileBrowser; }
    const wchar_t* Title() const override { return PanelTitle(kPanelFileBrowser); }
    bool Create(HWND parent) override { return MakeWindow(parent); }
    void ThemeChanged() override {}
    void Layout(int, int) override {}
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The lParam points to the folder's path as a wide string. It is copied into the list, so
        // nothing depends on the sender's buffer after the message returns.
        if (message == WM_APP + 4) g_workspaceFolders.push_back(reinterpret_cast<const wchar_t*>(lParam));
        return Panel::HandleMessage(message, wParam, lParam);
    }
};

// Supplies the recorder and the real clips panel, the only two kinds this test needs; for any
// other kind it returns null.
std::unique_ptr<Panel> MakePanelsWithRecorder(int kind) {
    if (kind == kPanelFileBrowser) return std::make_unique<WorkspaceRecorder>();
    if (kind == kPanelClips) return std::make_unique<ClipsPanel>();
    return nullptr;
}

TEST_F(ClipsWindowTest, EditClipLibraryWithAnEmptyClipsFolderOpensTheFolder) {
    // The folder is created empty before any window exists. Defaults are written only into a
    // missing folder, so none appear and the panel starts without libraries.
    ASSERT_TRUE(EnsureFolder(ClipsFolder()));
    g_workspaceFolders.clear();
    // Installed before the frame is made, so that its panels come from this factory.
    SetPanelFactoryForTests(MakePanelsWithRecorder);
    Frame* frame = TheApp.NewFrame(UiMode::Expert);
    ASSERT_NE(frame, nullptr);
    Show(frame, "text", SC_EOL_LF, "");
    frame->ShowPanel(kPanelClips, true);
    auto* panel = static_cast<ClipsPanel*>(frame->panelHost->Get(kPanelClips, false));
    ASSERT_NE(panel, nullptr);
    // Just the entry for the current language is left in the combo, as no library was loaded.
    EXPECT_EQ(SendMessageW(panel->combo, CB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageW(panel->list, LB_GETCOUNT, 0, 0), 0);
    panel->RunMenuCommand(ClipsPanel::kMenuInsert);  // nothing selected: nothing happens
    panel->RunMenuCommand(ClipsPanel::kMenuEdit);
    // Comparing the whole list also shows that the folder was requested once and that the Insert
    // command before it sent nothing.
    EXPECT_EQ(g_workspaceFolders, std::vector<std::wstring>{ClipsFolder()});
}

// ---- Templates ----

TEST_F(ClipsWindowTest, TemplatesListInShellOrderAndOpenWhatTheMenuShowed) {
    Frame* frame = TheApp.NewFrame(UiMode::Expert);
    ASSERT_NE(frame, nullptr);
    Show(frame, "text", SC_EOL_CRLF, "");
    std::vector<std::wstring> names = ListTemplates();
    ASSERT_EQ(names.size(), 6u);
    // Ordered by name, "Batch file.cmd" comes first and the C++ template second, which is why
    // index 1 is opened below.
    EXPECT_EQ(names[1], L"C++ program.cpp");

    // The C++ template: its language, its first line, the caret after the TAB of the empty line.
    const std::string date = DateNow();
    NewFromTemplate(frame, 1);
    Document* doc = frame->ActiveDoc();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->language, nullptr);
    EXPECT_EQ(doc->language->id, "cpp");
    const std::string marked = Marked(frame);
    // ${FILE} must have become the display name of the new document itself, and ${DATE} the date
    // taken before the call.
    EXPECT_EQ(marked.substr(0, marked.find("\r\n")), "// " + ToUtf8(doc->DisplayName()) + " - created " + date);
    EXPECT_NE(marked.find("world!\\n\";\r\n\t|\r\n\treturn 0;"), std::string::npos) << marked;
    // Filling in the template must leave no undo step, or an undo would empty the new document.
    EXPECT_EQ(View(frame).Call(SCI_CANUNDO), 0);

    // A hidden file is listed, a folder is not.
    const std::wstring hidden = JoinPath(TemplatesFolder(), L"0 hidden.txt");
    WriteWholeFile(hidden, "\xEF\xBC\xA1 secret $|");  // starts with U+FF21, not with a byte-order mark
    SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
    // Its name would sort among the first entries, so a listed folder would change both the count
    // and the indexes used below.
    CreateDirectoryW(JoinPath(TemplatesFolder(), L"0 folder").c_str(), nullptr);
    names = ListTemplates();
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(names[0], L"0 hidden.txt");

    // The menu was built; then a template is added and another removed: the chosen id opens the file
    // the menu showed, or nothing when it is gone.
    WriteWholeFile(JoinPath(TemplatesFolder(), L"00 new.txt"), "new");
    const size_t docs = OpenDocuments().size();
    NewFromTemplate(frame, 0);
    ASSERT_EQ(OpenDocuments().size(), docs + 1);
    // The first character is intact and the caret mark is gone from the text, so the file was read
    // whole and expanded.
    EXPECT_EQ(View(frame).Text(), "\xEF\xBC\xA1 secret ");
    SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(DeleteFileW(hidden.c_str()));
    // Index 0 still means the deleted file, so no document may open, and the next template must
    // not be taken in its place.
    NewFromTemplate(frame, 0);
    // The list holds seven names with indexes 0 to 6, so 7 is the first invalid one.
    NewFromTemplate(frame, 7);  // past the list
    EXPECT_EQ(OpenDocuments().size(), docs + 1);
}

}  // namespace
