// The plug-ins' Lua code with real Lua in plug-in folders made for each case: the environments, register,
// require with its name rule and cache, byte-order marks, precompiled chunks and the errors' chunk names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
#include <lualib.h>
}

#include "ScriptTest.h"
#include "base/Theme.h"
#include "panels/Clips.h"
#include "panels/PanelHost.h"
#include "plugins/Plugins.h"
#include "scripting/PluginScripts.h"
#include "scripting/QueueWatch.h"
#include "scripting/Scripting.h"
#include "support/TestSupport.h"

namespace {

using scripttest::Eval;
using scripttest::ScriptTest;

// Gives each case a fresh plug-ins folder and an empty "Plugins" settings section. Most cases
// write their plug-ins first and then call ExpertWindow(), because the Lua results are read right
// after it; a plug-in added later needs LuaReload() or ApplyChanges() to show.
class PluginScriptsTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // Cases put ids in the "Off" list of this section, so an entry left behind would keep a
        // plug-in of the same id from running in the next case.
        SettingsFile.RemoveSection(L"Plugins");
        plugins::SetPluginsFolder(root.Path());
    }
    void TearDown() override {
        ScriptTest::TearDown();
        plugins::SetPluginsFolder(L"");
        SettingsFile.RemoveSection(L"Plugins");
    }

    // A plug-in with the files (path with "\", bytes).
    void Plugin(const std::string& id, const std::vector<std::pair<std::wstring, std::string>>& files) {
        const std::wstring folder = root / ToWide(id);
        EnsureFolder(folder);
        // The id is pasted into the JSON unescaped, so it must hold no quotes or backslashes. For
        // "alpha" the name becomes "N alpha", the prefix the expected command labels carry.
        WriteWholeFile(JoinPath(folder, L"plugin.json"),
                       R"({"id":")" + id + R"(","name":"N )" + id + R"(","version":"1.0","orvane":"1.0"})");
        for (const auto& [path, bytes] : files) {
            const std::wstring full = JoinPath(folder, path);
            EnsureFolder(full.substr(0, full.rfind(L'\\')));
            WriteWholeFile(full, bytes);
        }
    }

    // Members are destroyed after TearDown(), so the plug-ins folder no longer points here when
    // this goes.
    testsupport::TempDir root;
};

// Compiles in a throwaway Lua state and returns the binary chunk. The code must compile, because
// lua_dump takes the function that loading leaves on top of the stack.
std::string Precompiled(const char* code) {
    lua_State* L = luaL_newstate();
    std::string bytes;
    luaL_loadstring(L, code);
    // Lua hands the chunk over in pieces, so the writer appends, and by size, since the bytes may
    // contain zeros. Returning 0 tells Lua to go on; the last argument, 0, keeps the debug
    // information.
    lua_dump(
        L,
        [](lua_State*, const void* p, size_t size, void* out) {
            static_cast<std::string*>(out)->append(static_cast<const char*>(p), size);
            return 0;
        },
        &bytes, 0);
    lua_close(L);
    return bytes;
}

TEST_F(PluginScriptsTest, EachPluginRunsInItsOwnEnvironment) {
    // A plain assignment such as shared stays in the plug-in's environment, while a write through
    // _G reaches the table Eval reads; that is how the scripts hand out results. The second
    // 'Count' replaces the first one's function, and the number 7 is accepted as a label.
    Plugin("alpha", {{L"main.lua",
                      "shared = 'alpha'\n"
                      "_G.alphaPlugin = plugin.id .. ' ' .. plugin.name .. ' ' .. plugin.version\n"
                      "_G.alphaDir = plugin.dir\n"
                      "_G.alphaVersion = orvane.version\n"
                      "orvane.register('Count', function() _G.ran = 'first' end)\n"
                      "orvane.register('Count', function() _G.ran = 'second' end)\n"
                      "orvane.register(7, function() end)\n"}});
    // pcall returns false and then the message, so select(2, ...) keeps just the message about the
    // missing function.
    Plugin("beta", {{L"main.lua",
                     "_G.betaSaw = tostring(shared)\n"
                     "orvane.register('Count', function() _G.ran = 'beta' end)\n"
                     "_G.badRegister = select(2, pcall(orvane.register, 'x'))\n"}});
    Plugin("gamma", {{L"other.lua", "_G.gammaRan = true"}});  // no main.lua: nothing runs
    WriteStartup("startupSaw = tostring(shared)\n");
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);

    EXPECT_EQ(Eval("startupSaw"), "nil");
    EXPECT_EQ(Eval("betaSaw"), "nil");
    EXPECT_EQ(Eval("shared"), "nil");
    EXPECT_EQ(Eval("gammaRan"), "nil");
    EXPECT_EQ(Eval("alphaPlugin"), "alpha N alpha 1.0");
    EXPECT_EQ(Eval("alphaDir"), ToUtf8(root / L"alpha"));
    EXPECT_EQ(Eval("alphaVersion"), Eval("orvane.version"));
    EXPECT_EQ(Eval("orvane.register == nil"), "false");  // the shared module keeps its own register
    EXPECT_NE(Eval("badRegister").find("bad argument #2"), std::string::npos) << Eval("badRegister");

    // One entry per label and plug-in; the same label from two plug-ins stays two entries.
    ASSERT_EQ(LoadedPlugins.size(), 2u);
    // The order matters, as RunPluginCommand below takes an index into this list: 0 is alpha's
    // Count, 1 is its 7 and 2 is beta's Count. Replacing a function keeps the entry's place.
    EXPECT_EQ(RegisteredScriptCommands(), (std::vector<std::wstring>{L"N alpha: Count", L"N alpha: 7", L"N beta: Count"}));
    RunPluginCommand(frame, 0);
    EXPECT_EQ(Eval("ran"), "second");
    RunPluginCommand(frame, 2);
    EXPECT_EQ(Eval("ran"), "beta");

    // Turned off: gone after the rebuild, with its command.
    plugins::SetInList(L"Off", "alpha", true);
    // The reload starts from new globals, so alphaPlugin, set by the earlier run, is gone too.
    LuaReload();
    EXPECT_EQ(RegisteredScriptCommands(), (std::vector<std::wstring>{L"N beta: Count"}));
    EXPECT_EQ(Eval("alphaPlugin"), "nil");
}

TEST_F(PluginScriptsTest, RequireLoadsThePluginsModulesOnce) {
    // The files a.lua, a\b.lua and the one with 101 letters exist on purpose: a looser name rule
    // could find them and pcall would then report true. The message is searched as plain text,
    // because dots in the names would otherwise act as patterns.
    Plugin("alpha", {{L"main.lua",
                      "local util = require('lib.util')\n"
                      "_G.sameTable = tostring(util == require('lib.util'))\n"
                      "_G.utilFrom = util.from\n"
                      "_G.silent = tostring(require('silent'))\n"
                      "require('silent')\n"
                      "_G.silentLoads = silentLoads\n"
                      "_G.moduleArg = moduleArg\n"
                      "_G.globalString = tostring(require('string') == string)\n"
                      "_G.refused = {}\n"
                      "for _, name in ipairs({'', '.a', 'a.', 'a..b', string.rep('a', 101), 'a/b'}) do\n"
                      "  local ok, message = pcall(require, name)\n"
                      "  _G.refused[#_G.refused + 1] = tostring(ok) .. ':' .. tostring(message:find(\"module '\" .. name .. \"' not found\", 1, true) ~= nil)\n"
                      "end\n"
                      "_G.refused = table.concat(_G.refused, ',')\n"
                      "_G.longest = require(string.rep('b', 100))\n"
                      "_G.badModule = select(2, pcall(require, 'bad'))\n"},
                     {L"lib\\util.lua", "return { from = 'file' }"},
                     {L"lib\\util\\init.lua", "return { from = 'folder' }"},
                     {L"silent.lua", "silentLoads = (silentLoads or 0) + 1\nmoduleArg = ...\n"},
                     {L"a.lua", "return 'wrong'"},
                     {L"a\\b.lua", "return 'wrong'"},
                     {ToWide(std::string(101, 'a')) + L".lua", "return 'wrong'"},
                     {ToWide(std::string(100, 'b')) + L".lua", "return 'long'"},
                     {L"bad.lua", "return = 1"}});
    // Has only the init.lua form, which is used when there is no util.lua. It also shows that the
    // cache belongs to one plug-in, as alpha's lib.util is a different table.
    Plugin("beta", {{L"main.lua", "_G.betaUtil = require('lib.util').from"}, {L"lib\\util\\init.lua", "return { from = 'folder' }"}});
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);

    EXPECT_EQ(Eval("sameTable"), "true");
    EXPECT_EQ(Eval("utilFrom"), "file");
    EXPECT_EQ(Eval("betaUtil"), "folder");
    EXPECT_EQ(Eval("silent"), "true");
    // silent.lua returns nothing, so require yields true and caches that; the second require does
    // not run the file again. main.lua can read silentLoads because a module shares its plug-in's
    // environment.
    EXPECT_EQ(Eval("silentLoads"), "1");
    EXPECT_EQ(Eval("moduleArg"), "silent");
    EXPECT_EQ(Eval("globalString"), "true");
    // One pair for each refused name: the call failed, and the message quotes the name as not
    // found. The name with 100 letters loads below, so 100 is the longest allowed.
    EXPECT_EQ(Eval("refused"), "false:true,false:true,false:true,false:true,false:true,false:true");
    EXPECT_EQ(Eval("longest"), "long");
    EXPECT_NE(Eval("badModule").find("alpha/bad.lua:1:"), std::string::npos) << Eval("badModule");
}

TEST_F(PluginScriptsTest, MainFilesWithAMarkLoadAndBrokenOnesAreReportedByName) {
    // Valid code in binary form: it is refused for its format alone, since plug-in files are
    // loaded as text.
    Plugin("binary", {{L"main.lua", Precompiled("_G.binaryRan = true")}});
    // The last hex escape ends at the underscore; a hex digit right after it would be read as part
    // of the escape.
    Plugin("bom", {{L"main.lua", "\xEF\xBB\xBF_G.bomRan = true"}});
    Plugin("broken", {{L"main.lua", "x = = 1"}});
    Plugin("failing", {{L"main.lua", "\n\nerror('boom')"}});
    Plugin("zzz", {{L"main.lua", "_G.lastRan = true"}});
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);

    EXPECT_EQ(Eval("binaryRan"), "nil");
    EXPECT_EQ(Eval("bomRan"), "true");
    EXPECT_EQ(Eval("lastRan"), "true");
    const std::string console = ConsoleText(frame);
    for (const char* expected : {"Lua error: attempt to load a binary chunk (mode is 't')", "Lua error: broken/main.lua:1:",
                                 "Lua error: failing/main.lua:3: boom"})
        EXPECT_NE(console.find(expected), std::string::npos) << expected << "\n" << console;
    // rfind with position 0 tests only the start of the text, so this is a prefix check.
    EXPECT_EQ(frame->noticeText.rfind(L"Lua error: ", 0), 0u);

    // "-noplugins": nothing of them runs.
    plugins::PluginsDisabled = true;
    LuaReload();
    // The switch is global, so it goes back at once for later cases; the state just built stays
    // without plug-ins.
    plugins::PluginsDisabled = false;
    EXPECT_EQ(Eval("bomRan"), "nil");
    EXPECT_TRUE(LoadedPlugins.empty());
}

uint64_t g_now = 0;
// Each reading moves time on by 40 ms, so a limit of 5 seconds is reached after 125 readings
// without any real waiting.
uint64_t StepClock() { return g_now += 40; }

// A plug-in whose start never ends is stopped at the limit on the test's clock and named in the notice;
// the plug-ins after it and "startup.lua" still run, at the program's start and when plug-ins change.
TEST_F(PluginScriptsTest, APluginThatNeverEndsItsStartIsStoppedAndNamed) {
    Plugin("a-first", {{L"main.lua", "orvane.register('First', function() end)"}});
    // The inner pcall catches an ordinary error and the outer loop starts over, so the stop has to
    // get past pcall to end this script.
    Plugin("endless", {{L"main.lua", "while true do pcall(function() while true do end end) end"}});
    Plugin("later", {{L"main.lua", "orvane.register('Later', function() end)"}});
    WriteStartup("startupRan = true");
    g_now = 0;
    SetWorkClockForTests(StepClock);
    // A failed ASSERT returns from the test early; the destructor still puts the normal clock
    // back.
    struct Restore {
        ~Restore() { SetWorkClockForTests(nullptr); }
    } restore;

    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    for (const char* when : {"at the start", "after a change of plug-ins"}) {
        SCOPED_TRACE(when);
        if (std::string(when) != "at the start") {
            // Starts the count again so that the bounds below measure this round alone.
            g_now = 0;
            plugins::ApplyChanges();
        }
        EXPECT_GE(g_now, kLuaAutomaticLimitMs);
        // Allows 400 ms, ten readings, beyond the limit for everything else that reads the clock.
        // A script that survived the stop and used up a second limit would go past it.
        EXPECT_LE(g_now, kLuaAutomaticLimitMs + 400);
        EXPECT_EQ(RegisteredScriptCommands(), (std::vector<std::wstring>{L"N a-first: First", L"N later: Later"}));
        EXPECT_EQ(Eval("startupRan"), "true");
        EXPECT_EQ(frame->noticeText, L"The plug-in N endless took more than 5 seconds to start and was stopped.");
        const std::string console = ConsoleText(frame);
        EXPECT_NE(console.find("Lua error: endless/main.lua:1: the script ran for more than 5 seconds and was stopped"),
                  std::string::npos)
            << console;
        // Clears the notice so the second round cannot pass on the text left by the first.
        frame->Notify(L"", 0);
    }
}

// After a change of plug-in state the window follows: the Plugins menu, the theme list and the clips.
TEST_F(PluginScriptsTest, ApplyChangesReloadsWhatPluginsBring) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    // Fetched before the plug-in exists, so the checks below show that a panel already there gets
    // its list refreshed.
    auto* clips = dynamic_cast<ClipsPanel*>(frame->panelHost->Get(kPanelClips, true));
    ASSERT_NE(clips, nullptr);
    auto comboHas = [&](const wchar_t* name) {
        // Index -1 searches the list from its start, and the whole name has to match, regardless
        // of case.
        return SendMessageW(clips->combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name)) !=
               CB_ERR;
    };
    auto hasTheme = [](const wchar_t* name) {
        for (const std::wstring& theme : ThemeNames())
            if (theme == name) return true;
        return false;
    };
    EXPECT_TRUE(RegisteredScriptCommands().empty());

    // Installed while the program runs: nothing until the change is applied.
    Plugin("extras", {{L"main.lua", "orvane.register('Hello', function() end)"},
                      {L"themes\\paper.ini", "[Theme]\nName=Paper From Extras\n"},
                      {L"clips\\extras.clips", "#name: Extras Clips\n== hi\nHello\n"}});
    EXPECT_FALSE(hasTheme(L"Paper From Extras"));
    plugins::ApplyChanges();
    EXPECT_EQ(RegisteredScriptCommands(), std::vector<std::wstring>{L"N extras: Hello"});
    EXPECT_TRUE(hasTheme(L"Paper From Extras"));
    bool found = false;
    // Looks at the loaded libraries; the combo check after it covers what the panel shows, which
    // could lag behind.
    for (const ClipLibrary& library : ClipLibraries().libraries) found = found || library.name == L"Extras Clips";
    EXPECT_TRUE(found);
    EXPECT_TRUE(comboHas(L"Extras Clips"));

    // Turned off: its command, theme and clips go.
    plugins::SetInList(L"Off", "extras", true);
    plugins::ApplyChanges();
    EXPECT_TRUE(RegisteredScriptCommands().empty());
    EXPECT_FALSE(hasTheme(L"Paper From Extras"));
    EXPECT_FALSE(comboHas(L"Extras Clips"));
    // With the section gone extras is no longer off, so this last change switches it on again.
    SettingsFile.RemoveSection(L"Plugins");
    plugins::ApplyChanges();
}

}  // namespace
