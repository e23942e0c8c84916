// Formatting, definitions and references, and rename through real windows whose documents are served
// by the scripted fakels.exe, on the test's clock, with the dialogs answered by the test.
#include <gtest/gtest.h>

#include <algorithm>

#include <scintilla/Scintilla.h>

#include "lsp/Commands.h"
#include "lsp/FeatureSupport.h"
#include "lsp/Locations.h"
#include "panels/FindResults.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/Features.h"
#include "shell/Frame.h"

using lsptest::Notices;
using testsupport::Pump;

namespace {

std::string RangeJson(int l1, int c1, int l2, int c2) {
    return "{\"start\":{\"line\":" + std::to_string(l1) + ",\"character\":" + std::to_string(c1) +
           "},\"end\":{\"line\":" + std::to_string(l2) + ",\"character\":" + std::to_string(c2) + "}}";
}
std::string LocationJson(const std::string& uri, int l1, int c1, int l2, int c2) {
    return "{\"uri\":\"" + uri + "\",\"range\":" + RangeJson(l1, c1, l2, c2) + "}";
}

class LspFeatures : public lsptest::FeatureTest {
protected:
    static EditorView& View(Frame* frame) { return frame->panes[frame->activePane].view; }
    static void Type(Frame* frame, const char* text) {
        View(frame).Call(SCI_ADDTEXT, strlen(text), reinterpret_cast<sptr_t>(text));
    }
    static std::string PanelText(Frame* frame) {
        FindResultsPanel* panel = FindResultsPanelOf(frame, false);
        return panel ? panel->view.Text() : std::string();
    }
};

}  // namespace

TEST_F(LspFeatures, Formatting) {
    const std::string fix = "[{\"range\":" + RangeJson(1, 0, 1, 2) + ",\"newText\":\"\\t\"}]";
    WriteTable({
        {L"Fake", L"python",
         "reply initialize {\"capabilities\":{\"documentFormattingProvider\":true,\"documentRangeFormattingProvider\":true}}\n"
         "reply textDocument/formatting null\n"
         "reply textDocument/rangeFormatting " + fix + "\n"},
        {L"Other", L"ruby",
         "reply initialize {\"capabilities\":{\"documentFormattingProvider\":true}}\n"
         "reply textDocument/formatting [{\"range\":" + RangeJson(40, 0, 40, 0) + ",\"newText\":\"x\"}]\n"},
        {L"Slow", L"lua",
         "reply initialize {\"capabilities\":{\"documentFormattingProvider\":true}}\n"
         "reply textDocument/formatting []\n"
         "delay textDocument/formatting 300\n"},
        // A move of two lines to the end whose insertion can't be read: its deletion alone is no move.
        {L"Mover", L"cpp",
         "reply initialize {\"capabilities\":{\"documentFormattingProvider\":true}}\n"
         "reply textDocument/formatting [{\"range\":" + RangeJson(0, 0, 2, 0) +
             ",\"newText\":\"\"},{\"range\":{\"start\":{\"line\":3,\"character\":0.5},\"end\":{\"line\":3,"
             "\"character\":0}},\"newText\":\"a;\\nb;\\n\"}]\n"},
    });
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* py = Serve(frame, L"p\\a.py", "def f():\n  return 1\n");
    ASSERT_TRUE(py);
    EditorView& view = View(frame);
    view.Call(SCI_SETTABWIDTH, 3);
    view.Call(SCI_SETUSETABS, 1);
    view.Call(SCI_EMPTYUNDOBUFFER);

    // Nothing selected: the whole document, with the view's tab options; null leaves undo alone.
    size_t shown = Notices::Shown().size();
    ASSERT_TRUE(ext::LspCommand(frame, cmd::CodeFormat));
    EXPECT_EQ(ToUtf8(NextNotice(shown)), "Already formatted.");
    EXPECT_EQ(Notices::Shown()[shown].ms, 5000u);
    EXPECT_FALSE(view.Call(SCI_CANUNDO));
    std::vector<json::Value> asked = ReceivedOf("textDocument/formatting");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0].Get("params").Has("range"));
    EXPECT_EQ(asked[0].Get("params").Get("options").Get("tabSize"), json::Value(int64_t{3}));
    EXPECT_EQ(asked[0].Get("params").Get("options").Get("insertSpaces"), json::Value(false));

    // A selection, even within one line: that range, and the edit in one undo step.
    view.Call(SCI_SETUSETABS, 0);
    view.Call(SCI_SETSEL, 9, 14);
    shown = Notices::Shown().size();
    ASSERT_TRUE(ext::LspCommand(frame, cmd::CodeFormat));
    EXPECT_EQ(ToUtf8(NextNotice(shown)), "Formatted.");
    EXPECT_EQ(view.Text(), "def f():\n\treturn 1\n");
    asked = ReceivedOf("textDocument/rangeFormatting");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Get("params").Get("range"), lsptest::Parsed(RangeJson(1, 0, 1, 5)));
    EXPECT_EQ(asked[0].Get("params").Get("options").Get("insertSpaces"), json::Value(true));
    view.Call(SCI_UNDO);
    EXPECT_EQ(view.Text(), "def f():\n  return 1\n");
    EXPECT_FALSE(view.Call(SCI_CANUNDO));

    // Edits that don't fit change nothing and say why; a missing capability asks nothing.
    Document* rb = Serve(frame, L"p\\b.rb", "x = 1\n");
    ASSERT_TRUE(rb);
    shown = Notices::Shown().size();
    ASSERT_TRUE(ext::LspCommand(frame, cmd::CodeFormat));
    EXPECT_EQ(ToUtf8(NextNotice(shown)), "The changes don't fit b.rb, so nothing was changed.");
    EXPECT_EQ(Notices::Shown()[shown].ms, 15000u);
    EXPECT_EQ(rb->Utf8Text(), "x = 1\n");
    View(frame).Call(SCI_SETSEL, 0, 1);
    shown = Notices::Shown().size();
    ASSERT_TRUE(ext::LspCommand(frame, cmd::CodeFormat));
    EXPECT_EQ(ToUtf8(NextNotice(shown)), "Other can't do that.");
    EXPECT_TRUE(ReceivedOf("textDocument/rangeFormatting", 1).empty());

    // Typing before the answer comes drops it without a word; asking again gets [] as formatted.
    Document* lua = Serve(frame, L"p\\c.lua", "a=1\n");
    ASSERT_TRUE(lua);
    shown = Notices::Shown().size();
    ASSERT_TRUE(ext::LspCommand(frame, cmd::CodeFormat));
    Type(frame, "-");
    ASSERT_TRUE(ext::LspCommand(frame, cmd::CodeFormat));
    EXPECT_EQ(ToUtf8(NextNotice(shown)), "Already formatted.");
    ASSERT_TRUE(time_.Until([&] { return ReceivedOf("textDocument/formatting", 2).size() == 2; }));
    EXPECT_EQ(Notices::Shown().size(), shown + 1);
    // One edit of the list can't be read: none is made.
    Document* cpp = Serve(frame, L"p\\d.cpp", "a;\nb;\nc;\n");
    ASSERT_TRUE(cpp);
    shown = Notices::Shown().size();
    ASSERT_TRUE(ext::LspCommand(frame, cmd::CodeFormat));
    EXPECT_EQ(ToUtf8(NextNotice(shown)), "The language server sent a change Orvane can't read, so nothing was changed.");
    EXPECT_EQ(Notices::Shown()[shown].ms, 15000u);
    EXPECT_EQ(cpp->Utf8Text(), "a;\nb;\nc;\n");
    // Read-only: no request.
    View(frame).Call(SCI_SETREADONLY, 1);
    shown = Notices::Shown().size();
    ASSERT_TRUE(ext::LspCommand(frame, cmd::CodeFormat));
    EXPECT_EQ(ToUtf8(NextNotice(shown)), "This document is read-only.");
    View(frame).Call(SCI_SETREADONLY, 0);
}

TEST_F(LspFeatures, FailuresSayWhatDidNotHappen) {
    const std::string formats = "reply initialize {\"capabilities\":{\"documentFormattingProvider\":true}}\n";
    WriteTable({
        {L"Mute", L"python", formats + "ignore textDocument/formatting\n"},
        {L"Strung", L"ruby", formats + "reply textDocument/formatting []\nretype textDocument/formatting string\n"},
        {L"Floaty", L"lua", formats + "reply textDocument/formatting []\nretype textDocument/formatting float\n"},
    });
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    // An answer whose id is written as a string or with a fraction is not taken; the request fails at
    // once, and says so, instead of failing unseen half a minute later.
    const std::pair<const wchar_t*, std::string> mismatched[] = {{L"p\\b.rb", "Strung"}, {L"p\\c.lua", "Floaty"}};
    for (const auto& [relative, name] : mismatched) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(Serve(frame, relative, "x = 1\n"));
        const size_t shown = Notices::Shown().size();
        ASSERT_TRUE(ext::LspCommand(frame, cmd::CodeFormat));
        EXPECT_EQ(ToUtf8(NextNotice(shown)),
                  name + ": Format got an answer Orvane can't match to its question, so it was not used.");
        EXPECT_EQ(Notices::Shown()[shown].ms, 15000u);
    }
    // No answer at all: after the notice that it is late, the end of the wait is said too.
    ASSERT_TRUE(Serve(frame, L"p\\a.py", "x = 1\n"));
    const size_t shown = Notices::Shown().size();
    ASSERT_TRUE(ext::LspCommand(frame, cmd::CodeFormat));
    ASSERT_TRUE(Received("textDocument/formatting"));
    time_.Advance(lsp::kRequestLimitMs + 1000);
    const std::vector<std::wstring> texts = NoticeTexts();
    EXPECT_EQ(std::vector<std::wstring>(texts.begin() + static_cast<ptrdiff_t>(shown), texts.end()),
              (std::vector<std::wstring>{L"Mute hasn't answered yet.", L"Mute: Format got no answer within 30 seconds."}));
}

TEST_F(LspFeatures, DefinitionAndReferences) {
    File(L"p\\lib.py", "def helper():\n    return 1\nvalue = helper\n");
    File(L"p\\data.bin", std::string("\0\1\2helper\0", 10));
    std::wstring upper = Path(L"p\\LIB.py");
    const std::string refs = "[" + LocationJson(Uri(L"p\\main.py"), 0, 6, 0, 12) + "," +
                             LocationJson(Uri(L"p\\main.py"), 0, 0, 0, 3) + "," +
                             LocationJson(lsp::PathToUri(upper), 2, 8, 2, 14) + "," +
                             LocationJson(Uri(L"p\\lib.py"), 0, 4, 1, 2) + "," +
                             LocationJson(Uri(L"p\\data.bin"), 0, 3, 0, 9) + "," +
                             LocationJson(Uri(L"p\\missing.py"), 0, 0, 0, 1) + "]";
    WriteTable({{L"Fake", L"python",
                 "reply initialize {\"capabilities\":{\"definitionProvider\":true,\"referencesProvider\":true}}\n"
                 "reply textDocument/definition " + LocationJson(Uri(L"p\\lib.py"), 2, 8, 2, 14) + "\n"
                 "reply textDocument/references " + refs + "\n"}});
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* main = Serve(frame, L"p\\main.py", "fn = helper()\nprint(fn)\n");
    ASSERT_TRUE(main);
    View(frame).Call(SCI_GOTOPOS, 7);

    // References: grouped per file whatever the letter case of the path, lines of open documents
    // from their text, unreadable and binary files left out, a range over lines marked to its line's end.
    size_t shown = Notices::Shown().size();
    ASSERT_TRUE(ext::LspCommand(frame, cmd::CodeFindReferences));
    EXPECT_EQ(ToUtf8(NextNotice(shown)), "4 hits in 2 files.");
    const std::string panel = PanelText(frame);
    EXPECT_NE(panel.find("References to \"helper\"  (4 hits in 2 documents)"), std::string::npos) << panel;
    EXPECT_NE(panel.find("Line 1: fn = helper()"), std::string::npos) << panel;
    EXPECT_NE(panel.find("Line 1: def helper():"), std::string::npos) << panel;
    EXPECT_NE(panel.find("Line 3: value = helper"), std::string::npos) << panel;
    EXPECT_EQ(panel.find("data.bin"), std::string::npos) << panel;
    EXPECT_EQ(panel.find("missing.py"), std::string::npos) << panel;
    FindResultsPanel* results = FindResultsPanelOf(frame, false);
    ASSERT_TRUE(results);
    int hitLines = 0;
    for (const FindResultsPanel::Entry& e : results->entries) hitLines += e.kind == FindResultsPanel::kHitLine;
    EXPECT_EQ(hitLines, 4);
    ASSERT_TRUE(main->lsp);

    // One definition in a file that is not open: a new tab with the caret on it.
    shown = Notices::Shown().size();
    ASSERT_TRUE(ext::LspCommand(frame, cmd::CodeGoToDefinition));
    ASSERT_TRUE(time_.Until([&] { return View(frame).doc && View(frame).doc != main; }));
    Document* lib = View(frame).doc;
    EXPECT_TRUE(EqualsNoCase(lib->path, Path(L"p\\lib.py")));
    EXPECT_EQ(View(frame).Call(SCI_GETCURRENTPOS), View(frame).Call(SCI_POSITIONFROMLINE, 2) + 8);
    EXPECT_EQ(View(frame).Call(SCI_GETANCHOR), View(frame).Call(SCI_GETCURRENTPOS));
}

TEST_F(LspFeatures, GoToDefinitionKeyIsTakenOnlyInTheActiveEditor) {
    File(L"p\\lib.py", "def helper():\n    return 1\n");
    WriteTable({{L"Fake", L"python",
                 "reply initialize {\"capabilities\":{\"definitionProvider\":true}}\n"
                 "reply textDocument/definition " + LocationJson(Uri(L"p\\lib.py"), 0, 4, 0, 10) + "\n"}});
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* main = Serve(frame, L"p\\main.py", "fn = helper()\n");
    ASSERT_TRUE(main);
    View(frame).Call(SCI_GOTOPOS, 7);
    Feature* client = Features().Find("lsp");
    ASSERT_TRUE(client);
    LoadShortcuts();  // the key is found among the shortcuts, as after start-up
    // Left to the accelerators: the key outside the editor, other keys, the key going up.
    const MSG left[] = {
        {frame->hwnd, WM_KEYDOWN, VK_F12, 0},
        {View(frame).hwnd, WM_KEYDOWN, VK_F11, 0},
        {View(frame).hwnd, WM_KEYUP, VK_F12, 0},
    };
    for (MSG msg : left) EXPECT_FALSE(client->PreTranslate(msg)) << msg.message << " " << msg.wParam;
    EXPECT_EQ(View(frame).doc, main);
    // In the editor of a document with a server: the definition opens.
    MSG key{View(frame).hwnd, WM_KEYDOWN, VK_F12, 0};
    EXPECT_TRUE(client->PreTranslate(key));
    ASSERT_TRUE(time_.Until([&] { return View(frame).doc && View(frame).doc != main; }));
    EXPECT_TRUE(EqualsNoCase(View(frame).doc->path, Path(L"p\\lib.py")));
}

TEST_F(LspFeatures, LocationsOpenOnlyFilesAndOutliveNoWindow) {
    File(L"p\\tool.ovproj", "<project/>\nline two\n");
    lsp::EnsureWorker();  // a server's answer would have made it
    Frame* frame = NewFrameWithUntitled(UiMode::Expert);
    const UiMode mode = frame->mode;
    const std::wstring folder = Path(L"p");
    // A project file named by a server opens as text: no project is loaded.
    lsp::OpenLocation(frame, lsp::Location{Uri(L"p\\tool.ovproj"), {{1, 5}, {1, 8}}}, lsp::Units::Utf16, folder);
    ASSERT_TRUE(View(frame).doc);
    EXPECT_TRUE(EqualsNoCase(View(frame).doc->path, Path(L"p\\tool.ovproj")));
    EXPECT_EQ(View(frame).doc->Utf8Text(), "<project/>\nline two\n");
    EXPECT_EQ(View(frame).Call(SCI_GETCURRENTPOS), 16);
    EXPECT_EQ(frame->mode, mode);
    // A folder, a URI that names no file, and every name of something that is not a plain file of this
    // machine open nothing, even where a file of that name exists.
    std::string tool = ToUtf8(Path(L"p\\tool.ovproj"));
    std::replace(tool.begin(), tool.end(), '\\', '/');
    const std::pair<std::string, const char*> refused[] = {
        {Uri(L"p"), "folder"},
        {"https://example.com/x.py", "web"},
        {Uri(L"p\\nul"), "a device"},
        {Uri(L"p\\COM1.txt"), "a device with an extension"},
        {Uri(L"p\\Nul .py"), "a device with a space before its extension"},
        {Uri(L"p\\aux."), "a device with a trailing dot"},
        {"file://?/" + tool, "a \\\\?\\ path"},
        {"file://./" + tool, "a \\\\.\\ path"},
        {"file://./nul", "the device path of nul"},
        {"file://server/share/tool.ovproj", "another machine's share"},
        {Uri(L"p\\tool.ovproj") + ":hidden", "a stream"},
        {Uri(L"p\\to<ol.ovproj"), "a name Windows refuses"},
    };
    for (const auto& [uri, name] : refused) {
        SCOPED_TRACE(name);
        const size_t shown = Notices::Shown().size();
        Document* before = View(frame).doc;
        lsp::OpenLocation(frame, lsp::Location{uri, {}}, lsp::Units::Utf16, folder);
        EXPECT_EQ(ToUtf8(NextNotice(shown)), "The language server named a file Orvane can't open.");
        EXPECT_EQ(View(frame).doc, before);
    }

    // A window closed before the background job ends gets nothing; the other still gets its list.
    Frame* closing = NewFrameWithUntitled(UiMode::Advanced);
    const std::vector<lsp::Location> one{{Uri(L"p\\tool.ovproj"), {{0, 1}, {0, 8}}}};
    lsp::ListLocations(closing, L"Gone", one, lsp::Units::Utf16, folder);
    DestroyWindow(closing->hwnd);
    Pump();
    const size_t shown = Notices::Shown().size();
    lsp::ListLocations(frame, L"Here", one, lsp::Units::Utf16, folder);
    EXPECT_EQ(ToUtf8(NextNotice(shown)), "1 hit in 1 file.");
    EXPECT_NE(PanelText(frame).find("Here  (1 hit in 1 document)"), std::string::npos) << PanelText(frame);
    // Every file skipped: plural forms with nothing counted. A file that is there but named as a device
    // path, or on a share, is never read.
    lsp::ListLocations(frame, L"None",
                       {{Uri(L"p\\nothing.py"), {}}, {"file://?/" + tool, {}}, {"file://./" + tool, {}},
                        {"file://server/share/tool.ovproj", {}}},
                       lsp::Units::Utf16, folder);
    EXPECT_EQ(ToUtf8(NextNotice(shown + 1)), "0 hits in 0 files.");
    Pump();
    EXPECT_EQ(Notices::Shown().size(), shown + 2);
}

TEST_F(LspFeatures, HitsOnALongLineKeepOnlyWhatThePanelShows) {
    // A thousand references on a line of 200 KB: each hit holds the window of the line around it that
    // the panel shows, not the line, and the panel shows what it shows for the whole line.
    std::string line;
    while (line.size() < 200000) line += "abc needle \xC3\xA9 ";
    lsp::FileHits file;
    file.path = Path(L"p\\long.txt");
    file.text = std::make_shared<const std::string>("first\n" + line + "\r\nlast");
    for (int i = 0; i < 1000; ++i) {
        const int at = i * 190 + 4;
        file.ranges.push_back(lsp::Range{{1, at}, {1, at + 6}});
    }
    file.ranges.push_back(lsp::Range{{1, 2}, {2, 1}});  // to the end of the line
    file.Read(lsp::Units::Utf8);
    ASSERT_EQ(file.hits.size(), 1001u);
    EXPECT_EQ(file.text, nullptr) << "the text goes once read";
    size_t held = 0;
    for (const lsp::Hit& hit : file.hits) held += hit.text.size();
    EXPECT_LE(held, 1001u * 404);

    Frame* frame = NewFrameWithUntitled(UiMode::Advanced, 1000, 700);
    lsp::ShowHits(frame, L"Long", {file});
    FindResultsPanel* panel = FindResultsPanelOf(frame, false);
    ASSERT_TRUE(panel);
    for (const size_t k : {size_t{0}, size_t{1}, size_t{500}, size_t{999}, size_t{1000}}) {
        const lsp::Hit& hit = file.hits[k];
        const std::string expected = "    Line 2: " + findresults::CutAroundHit(line, hit.start).text;
        int64_t row = -1;
        for (size_t i = 0; i < panel->entries.size(); ++i)
            if (panel->entries[i].kind == FindResultsPanel::kHitLine && panel->entries[i].start == hit.start &&
                panel->entries[i].end == hit.end)
                row = static_cast<int64_t>(i);
        ASSERT_GE(row, 0) << k;
        std::string shown = panel->view.LineText(row);
        while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
        EXPECT_EQ(shown, expected) << k;
    }
    EXPECT_EQ(file.hits[1000].end, static_cast<int64_t>(line.size()));
}

namespace {

struct DialogLog {
    std::vector<std::wstring> offered;  // initial values of the prompts
    std::wstring answer = L"Beta";      // what the prompt gives back
    std::wstring instruction;
    std::wstring content;
    int asks = 0;
    std::function<void()> whileAsking;
};
DialogLog g_dialogs;

const dialogs::Hooks kRenameHooks = [] {
    dialogs::Hooks hooks;
    hooks.prompt = [](HWND, const std::wstring&, const std::wstring&, std::wstring& value) {
        g_dialogs.offered.push_back(value);
        value = g_dialogs.answer;
        return true;
    };
    hooks.ask = [](HWND, const std::wstring& instruction, const std::wstring& content, const std::vector<std::wstring>&) {
        ++g_dialogs.asks;
        g_dialogs.instruction = instruction;
        g_dialogs.content = content;
        if (g_dialogs.whileAsking) g_dialogs.whileAsking();
        return 0;
    };
    return hooks;
}();

}  // namespace

TEST_F(LspFeatures, Rename) {
    // The server renames in main.py (open) and in 14 files that are not open.
    std::string changes = "{\"changes\":{\"" + Uri(L"p\\main.py") + "\":[{\"range\":" + RangeJson(0, 0, 0, 5) +
                          ",\"newText\":\"Beta\"},{\"range\":" + RangeJson(1, 6, 1, 11) + ",\"newText\":\"Beta\"}]";
    for (int i = 1; i <= 14; ++i) {
        const std::wstring name = Format(L"p\\f{0}.py", i < 10 ? L"0" + std::to_wstring(i) : std::to_wstring(i));
        File(name, "import alpha\n");
        changes += ",\"" + Uri(name) + "\":[{\"range\":" + RangeJson(0, 7, 0, 12) + ",\"newText\":\"Beta\"}]";
    }
    changes += "}}";
    WriteTable({
        {L"Fake", L"python",
         "reply initialize {\"capabilities\":{\"renameProvider\":{\"prepareProvider\":true}}}\n"
         "reply textDocument/prepareRename {\"range\":" + RangeJson(0, 0, 0, 5) + ",\"placeholder\":\"Alpha\"}\n"
         "reply textDocument/rename " + changes + "\n"},
        {L"Plain", L"ruby", "reply initialize {\"capabilities\":{\"renameProvider\":true}}\nreply textDocument/rename null\n"},
        {L"Nul", L"lua",
         "reply initialize {\"capabilities\":{\"renameProvider\":{\"prepareProvider\":true}}}\n"
         "reply textDocument/prepareRename null\n"},
        {L"Broken", L"cpp",
         "reply initialize {\"capabilities\":{\"renameProvider\":true}}\n"
         "reply textDocument/rename {\"changes\":{\"" + Uri(L"p\\e.cpp") + "\":[{\"range\":" + RangeJson(0, 0, 0, 1) +
             ",\"newText\":\"Beta\"},{\"range\":" + RangeJson(0, 5, 0, 4) + ",\"newText\":\"Beta\"}]}}\n"},
    });
    g_dialogs = DialogLog{};
    dialogs::SetHooksForTests(&kRenameHooks);
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* main = Serve(frame, L"p\\main.py", "alpha = 1\nprint(alpha)\n");
    ASSERT_TRUE(main);
    View(frame).Call(SCI_GOTOPOS, 2);
    unsigned outcomeMs = 0;
    auto rename = [&](size_t shown) {
        EXPECT_TRUE(ext::LspCommand(frame, cmd::CodeRenameSymbol));
        const Notices::Notice outcome = NextOutcome(shown);
        outcomeMs = outcome.ms;
        return ToUtf8(outcome.text);
    };

    // An unchanged name (spaces at its ends don't count) asks nothing more.
    g_dialogs.answer = L"  Alpha ";
    EXPECT_TRUE(ext::LspCommand(frame, cmd::CodeRenameSymbol));
    ASSERT_TRUE(time_.Until([&] { return g_dialogs.offered.size() == 1; }));
    Pump();
    EXPECT_EQ(g_dialogs.offered[0], L"Alpha") << "the placeholder, not the word at the caret";
    EXPECT_TRUE(ReceivedOf("textDocument/rename").empty());

    // Typing while the question is open makes Rename do nothing.
    g_dialogs.answer = L"Beta";
    g_dialogs.whileAsking = [&] { Type(frame, "#"); };
    EXPECT_TRUE(ext::LspCommand(frame, cmd::CodeRenameSymbol));
    ASSERT_TRUE(time_.Until([&] { return g_dialogs.asks == 1; }));
    Pump();
    EXPECT_EQ(TheApp.FindDoc(Path(L"p\\f01.py")), nullptr);
    EXPECT_EQ(main->Utf8Text(), "al#pha = 1\nprint(alpha)\n");
    View(frame).Call(SCI_UNDO);
    g_dialogs.whileAsking = nullptr;

    // An open file the server never saw in its changed state refuses the whole rename.
    Document* f14 = WriteAndShow(frame, Path(L"p\\f14.py"), "import alpha\n");
    Type(frame, " ");  // not sent yet: the send waits for the test's clock
    frame->ActivateDoc(main);
    View(frame).Call(SCI_GOTOPOS, 2);
    size_t shown = Notices::Shown().size();
    EXPECT_EQ(rename(shown), "f14.py has changed since the language server looked at it, so nothing was changed.");
    EXPECT_EQ(outcomeMs, 15000u);
    EXPECT_EQ(main->Utf8Text(), "alpha = 1\nprint(alpha)\n");
    EXPECT_EQ(TheApp.FindDoc(Path(L"p\\f01.py")), nullptr);
    frame->CloseDoc(f14, false);

    // Confirmed: 12 names and "and 3 more", then every file changed, unopened ones as changed tabs.
    shown = Notices::Shown().size();
    EXPECT_EQ(rename(shown), "Renamed Alpha to Beta in 15 files.");
    EXPECT_EQ(g_dialogs.instruction, L"Rename Alpha to Beta?");
    std::wstring expected = L"16 changes in 15 files:\nmain.py";
    for (int i = 1; i <= 11; ++i) expected += Format(L"\nf{0}.py", i < 10 ? L"0" + std::to_wstring(i) : std::to_wstring(i));
    expected += L"\nand 3 more\n\nFiles that aren't open open as changed tabs. Nothing is saved until you save them.";
    EXPECT_EQ(g_dialogs.content, expected);
    EXPECT_EQ(main->Utf8Text(), "Beta = 1\nprint(Beta)\n");
    EXPECT_EQ(frame->panes[frame->activePane].CurrentTab()->doc, main);
    Document* f01 = TheApp.FindDoc(Path(L"p\\f01.py"));
    ASSERT_TRUE(f01);
    EXPECT_TRUE(frame->HasDoc(f01));
    EXPECT_TRUE(f01->modified);
    EXPECT_EQ(f01->Utf8Text(), "import Beta\n");
    EXPECT_EQ(Disk(L"p\\f01.py"), "import alpha\n");

    // Without prepareRename: between words there is no name; a null answer renames nothing.
    Document* rb = Serve(frame, L"p\\b.rb", "a  b\n");
    ASSERT_TRUE(rb);
    View(frame).Call(SCI_GOTOPOS, 2);
    const size_t prompts = g_dialogs.offered.size();
    EXPECT_EQ(rename(Notices::Shown().size()), "There is no name at the caret.");
    EXPECT_EQ(g_dialogs.offered.size(), prompts);
    View(frame).Call(SCI_GOTOPOS, 0);
    EXPECT_EQ(rename(Notices::Shown().size()), "There is nothing to rename.");
    // A null prepareRename refuses for 15 seconds.
    ASSERT_TRUE(Serve(frame, L"p\\c.lua", "x = 1\n"));
    shown = Notices::Shown().size();
    EXPECT_EQ(rename(shown), "This can't be renamed.");
    EXPECT_EQ(outcomeMs, 15000u);
    // A rename with an edit that can't be read is refused before the question, and changes nothing.
    Document* broken = Serve(frame, L"p\\e.cpp", "x = x;\n");
    ASSERT_TRUE(broken);
    const int asks = g_dialogs.asks;
    shown = Notices::Shown().size();
    EXPECT_EQ(rename(shown), "The language server sent a change Orvane can't read, so nothing was changed.");
    EXPECT_EQ(outcomeMs, 15000u);
    EXPECT_EQ(g_dialogs.asks, asks);
    EXPECT_EQ(broken->Utf8Text(), "x = x;\n");
}
