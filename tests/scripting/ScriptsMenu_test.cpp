// Tools > Scripts: the scripts folder with its samples, the menu's entries and their order, running a
// script file or a registered command as one undo step, running the current document, a new script,
// and reloading from inside a script.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ScriptTest.h"
#include "scripting/Scripting.h"
#include "shell/CommandTable.h"
#include "support/TestSupport.h"

namespace {

using scripttest::Eval;
using scripttest::ScriptTest;

class ScriptsMenuTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        ClearScripts();
    }
    void TearDown() override {
        ScriptTest::TearDown();
        ClearScripts();
    }

    // Empties the scripts folder.
    static void ClearScripts() {
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW(JoinPath(ScriptsPath(), L"*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileW(JoinPath(ScriptsPath(), found.cFileName).c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
    }

    static void WriteScript(const std::wstring& name, const std::string& bytes) {
        EnsureFolder(ScriptsPath());
        WriteWholeFile(JoinPath(ScriptsPath(), name), bytes);
    }

    // Runs the menu entry with that label, as a click on it does; false when the menu lacks it.
    static bool RunEntry(Frame* frame, const std::wstring& label) {
        const std::vector<std::wstring> items = ScriptMenuItems();
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i] != label) continue;
            frame->RunCommand(5950 + static_cast<int>(i));
            testsupport::Pump();
            return true;
        }
        return false;
    }

    static std::string Today() {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        char text[16];
        snprintf(text, sizeof text, "%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
        return text;
    }
};

// A new scripts folder holds exactly the two samples; a folder that exists gets nothing, even when the
// samples were deleted. The samples' registered command and script run from the menu.
TEST_F(ScriptsMenuTest, TheSamples) {
    const std::string startup =
        "-- startup.lua runs when Orvane starts (Expert mode scripting).\r\n"
        "-- Register commands that appear in Tools > Scripts:\r\n"
        "orvane.register(\"Insert ISO date\", function()\r\n"
        "  editor:ReplaceSel(os.date(\"%Y-%m-%d\"))\r\n"
        "end)\r\n"
        "-- React to events (\"open\", \"save\", \"switch\"):\r\n"
        "-- orvane.on(\"save\", function(path) orvane.message(\"Saved \" .. path) end)\r\n";
    const std::string bold =
        "-- Example: wraps the selection in a <b> tag; appears in Tools > Scripts.\r\n"
        "local s = editor:GetSelText()\r\n"
        "editor:ReplaceSel(\"<b>\" .. s .. \"</b>\")\r\n";
    EXPECT_EQ(startup.size(), 337u);
    EXPECT_EQ(bold.size(), 147u);
    testsupport::TempDir temp;
    const std::wstring folder = temp / L"new\\scripts";
    MakeScriptsFolder(folder);
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(JoinPath(folder, L"*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Bold selection (HTML).lua", L"startup.lua"}));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(JoinPath(folder, L"startup.lua"), bytes));
    EXPECT_EQ(bytes, startup);
    ASSERT_TRUE(ReadWholeFile(JoinPath(folder, L"Bold selection (HTML).lua"), bytes));
    EXPECT_EQ(bytes, bold);
    DeleteFileW(JoinPath(folder, L"startup.lua").c_str());
    MakeScriptsFolder(folder);
    EXPECT_FALSE(FileExists(JoinPath(folder, L"startup.lua")));

    WriteScript(L"startup.lua", startup);
    WriteScript(L"Bold selection (HTML).lua", bold);
    Frame* frame = ExpertWindow();  // starts scripting: startup.lua runs
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(ScriptMenuItems(),
              (std::vector<std::wstring>{L"Bold selection (HTML)", L"Insert ISO date  (registered)"}));
    const std::string today = Today();
    ShowMarked(frame, "text", "a|");
    ASSERT_TRUE(RunEntry(frame, L"Insert ISO date  (registered)"));
    EXPECT_EQ(MarkedText(frame), std::string("a").append(today).append("|"));
    ActiveView(frame).SetSel(0, 1);
    ASSERT_TRUE(RunEntry(frame, L"Bold selection (HTML)"));
    EXPECT_EQ(ActiveView(frame).Text(), std::string("<b>a</b>").append(today));
}

// The entries: files in the shell's order without their extension, never startup.lua in any case,
// then the registered commands; an index that names nothing runs nothing.
TEST_F(ScriptsMenuTest, EntriesAndTheirOrder) {
    for (const wchar_t* name : {L"script10.lua", L"script9.lua", L"STARTUP.LUA", L"Beta.lua", L"alpha.lua", L"notes.txt"})
        WriteScript(name, "editor:AddText('" + ToUtf8(FileStem(name)) + "')");
    WriteScript(L"startup.lua", "orvane.register('Later', function() editor:AddText('later') end)");
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(ScriptMenuItems(), (std::vector<std::wstring>{L"alpha", L"Beta", L"script9", L"script10",
                                                            L"Later  (registered)"}));
    ShowMarked(frame, "text", "");
    ASSERT_TRUE(RunEntry(frame, L"script10"));
    ASSERT_TRUE(RunEntry(frame, L"Later  (registered)"));
    frame->RunCommand(5950 + 5);
    RunScript(frame, -1);
    testsupport::Pump();
    EXPECT_EQ(ActiveView(frame).Text(), "script10later");
}

// A byte-order mark before a menu script is dropped; a first byte 0xEF alone stays, and the script
// then fails to compile. Script files compile as text only, never as precompiled chunks.
TEST_F(ScriptsMenuTest, ByteOrderMarkAndChunkMode) {
    WriteScript(L"marked.lua", "\xEF\xBB\xBF" "editor:AddText('marked')");
    WriteScript(L"partial.lua", "\xEF" "editor:AddText('partial')");
    WriteScript(L"binary.lua", std::string("\x1bLua\x54\x00", 6) + "rest");
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    ShowMarked(frame, "text", "");
    ASSERT_TRUE(RunEntry(frame, L"marked"));
    EXPECT_EQ(ActiveView(frame).Text(), "marked");
    frame->noticeText.clear();
    ASSERT_TRUE(RunEntry(frame, L"partial"));
    EXPECT_EQ(frame->noticeText.rfind(L"Lua error: partial.lua:1:", 0), 0u) << ToUtf8(frame->noticeText);
    frame->noticeText.clear();
    ASSERT_TRUE(RunEntry(frame, L"binary"));
    EXPECT_NE(frame->noticeText.find(L"attempt to load a binary chunk"), std::wstring::npos)
        << ToUtf8(frame->noticeText);
    EXPECT_EQ(ActiveView(frame).Text(), "marked");

    // The current document, too, is text only.
    ShowMarked(frame, "text", std::string("\x1bLua", 4));
    frame->noticeText.clear();
    frame->RunCommand(cmd::ScriptRunCurrent);
    EXPECT_NE(frame->noticeText.find(L"attempt to load a binary chunk"), std::wstring::npos)
        << ToUtf8(frame->noticeText);
}

// A script run from the menu is one undo step; the current document run as a script is one step per
// change, and its errors name the document.
TEST_F(ScriptsMenuTest, UndoStepsFromTheMenuAndTheCurrentDocument) {
    // Changes apart from each other, which the control never merges into one step by itself.
    WriteScript(L"twice.lua", "editor:InsertText(0, 'b') editor:AppendText('a')");
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    ShowMarked(frame, "text", "x|");
    ActiveView(frame).Call(SCI_EMPTYUNDOBUFFER);
    ASSERT_TRUE(RunEntry(frame, L"twice"));
    EXPECT_EQ(ActiveView(frame).Text(), "bxa");
    ActiveView(frame).Call(SCI_UNDO);
    EXPECT_EQ(ActiveView(frame).Text(), "x");

    const std::string script = "editor:InsertText(0, 'b') editor:AppendText('a')";
    ShowMarked(frame, "lua", script);
    ActiveView(frame).Call(SCI_EMPTYUNDOBUFFER);
    frame->RunCommand(cmd::ScriptRunCurrent);
    EXPECT_EQ(ActiveView(frame).Text(), "b" + script + "a");
    ActiveView(frame).Call(SCI_UNDO);
    EXPECT_EQ(ActiveView(frame).Text(), "b" + script);

    ShowMarked(frame, "lua", "error('boom')");
    frame->RunCommand(cmd::ScriptRunCurrent);
    EXPECT_EQ(frame->noticeText, L"Lua error: " + TheApp.LatestFrame()->ActiveDoc()->DisplayName() + L":1: boom");
}

// Script.Reload from inside a script waits for the script to end, and says so at once.
TEST_F(ScriptsMenuTest, ReloadFromAScriptIsDeferred) {
    WriteScript(L"reload.lua",
                "marker = 'old' orvane.command('Script.Reload') editor:AddText(marker)");
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    ShowMarked(frame, "text", "");
    frame->noticeText.clear();
    ASSERT_TRUE(RunEntry(frame, L"reload"));
    EXPECT_EQ(ActiveView(frame).Text(), "old");  // the state lived on until the script ended
    EXPECT_EQ(frame->noticeText, L"Scripts reloaded.");
    EXPECT_EQ(Eval("marker"), "nil");  // then it was made anew

    frame->noticeText.clear();
    frame->RunCommand(cmd::ScriptReload);
    EXPECT_EQ(frame->noticeText, L"Scripts reloaded.");
}

// Script.New: an untitled Lua document holding the template, and a notice naming the folder.
TEST_F(ScriptsMenuTest, NewScriptFromTheTemplate) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    frame->RunCommand(cmd::ScriptNew);
    Document* doc = frame->ActiveDoc();
    ASSERT_NE(doc, nullptr);
    const std::string text = ActiveView(frame).Text();
    EXPECT_EQ(text.size(), 540u);
    EXPECT_EQ(text.substr(0, 22), "-- Orvane Lua script\r\n");
    EXPECT_NE(text.find("\r\n\r\nlocal text = editor:GetSelText()\r\n"), std::string::npos);
    const std::string end = "else\r\n  editor:ReplaceSel(text:upper())\r\nend\r\n";
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
    EXPECT_EQ(text, std::string(NewScriptText()));
    EXPECT_TRUE(doc->path.empty());
    ASSERT_NE(doc->language, nullptr);
    EXPECT_EQ(doc->language->id, "lua");
    EXPECT_EQ(frame->noticeText, L"Save the script in " + ScriptsPath() + L" to see it in Tools > Scripts.");
    EXPECT_EQ(ActiveView(frame).Call(SCI_CANUNDO), 0);
    // Run as it stands, it asks for a selection first.
    frame->RunCommand(cmd::ScriptRunCurrent);
    EXPECT_EQ(frame->noticeText, L"Select some text first");
}

}  // namespace
