// The fixture of the scripting tests: real windows, the dialogs recorded instead of shown, and a fresh
// Lua state and start of scripting for every case.
#pragma once
#include <windows.h>

#include <scintilla/Scintilla.h>

#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "base/Settings.h"
#include "base/Text.h"
#include "dialogs/Dialogs.h"
#include "panels/PanelHost.h"
#include "scripting/LuaConsole.h"
#include "scripting/LuaHost.h"
#include "scripting/LuaModule.h"
#include "shell/App.h"
#include "shell/Frame.h"
#include "shell/SaveDialogs.h"
#include "support/WindowTest.h"

namespace scripttest {

// The message boxes the dialogs module was asked to show: their main instructions.
inline std::vector<std::wstring>& Boxes() {
    static std::vector<std::wstring> boxes;
    return boxes;
}

// The prompts asked for ("title|text|initial value") and the answer the next ones give (none: Cancel).
inline std::vector<std::wstring>& Prompts() {
    static std::vector<std::wstring> prompts;
    return prompts;
}
inline std::optional<std::wstring>& PromptAnswer() {
    static std::optional<std::wstring> answer;
    return answer;
}

// Compiles and runs the chunk in the shared state as a script would run; false when it failed
// (the failure reported as every Lua error is).
inline bool RunLua(const std::string& code) {
    if (!LuaState()) return false;
    LuaRunScope run;
    lua_State* L = ExistingLuaState();
    if (!LuaReportError(luaL_loadbufferx(L, code.data(), code.size(), "=test", "t"))) return false;
    return LuaCall(0, 0);
}

// The value of a Lua expression as tostring shows it.
inline std::string Eval(const std::string& expression) {
    if (!LuaState()) return "<no state>";
    lua_State* L = ExistingLuaState();
    const std::string code = "return tostring(" + expression + ")";
    if (luaL_loadbufferx(L, code.data(), code.size(), "=eval", "t") != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
        std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
        return "<error: " + error + ">";
    }
    std::string value = lua_tostring(L, -1);
    lua_pop(L, 1);
    return value;
}

class ScriptTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        TheSettings.RestoreSession = false;
        Boxes().clear();
        Prompts().clear();
        PromptAnswer().reset();
        static dialogs::Hooks hooks = [] {
            dialogs::Hooks h;
            h.message = [](dialogs::MessageKind, HWND, const std::wstring& instruction, const std::wstring&) {
                Boxes().push_back(instruction);
            };
            h.prompt = [](HWND, const std::wstring& title, const std::wstring& text, std::wstring& value) {
                Prompts().push_back(title + L"|" + text + L"|" + value);
                if (!PromptAnswer()) return false;
                value = *PromptAnswer();
                return true;
            };
            return h;
        }();
        dialogs::SetHooksForTests(&hooks);
        // A document without a path is not saved: the Save As dialog is cancelled.
        savedlg::CurrentHooks().saveAs = [](HWND, Document*, const std::wstring&) { return std::wstring(); };
        savedlg::CurrentHooks().askSave = [](Frame*, Document*) { return IDNO; };
        EnsureFolder(ScriptsPath());
        DeleteFileW(StartupPath().c_str());
        // As in a new process: the next Expert window starts scripting.
        ScriptsStarted = false;
        TheApp.expertStarted = false;
    }

    void TearDown() override {
        DestroyWindows();
        LuaShutdown();
        ForgetDocuments();
        DeleteFileW(StartupPath().c_str());
        ScriptsStarted = false;
        TheApp.expertStarted = false;
        SetLuaPluginLoaderForTests(nullptr);
        savedlg::ResetHooks();
        dialogs::SetHooksForTests(nullptr);
    }

    static std::wstring ScriptsPath() { return JoinPath(DataFolder(), L"scripts"); }
    static std::wstring StartupPath() { return JoinPath(ScriptsPath(), L"startup.lua"); }
    static void WriteStartup(const std::string& bytes) { WriteWholeFile(StartupPath(), bytes); }

    static LuaConsolePanel* Console(Frame* frame) {
        return frame && frame->panelHost
                   ? dynamic_cast<LuaConsolePanel*>(frame->panelHost->Get(kPanelLuaConsole, false))
                   : nullptr;
    }

    // The text of the window's console output; empty when it has no console.
    static std::string ConsoleText(Frame* frame) {
        LuaConsolePanel* console = Console(frame);
        return console ? console->output.Text() : std::string();
    }

    // Runs the console line in the window and answers what it added to the console.
    static std::string RunLine(Frame* frame, const std::string& line) {
        const size_t before = ConsoleText(frame).size();
        LuaConsolePanel::Run(frame, line);
        const std::string after = ConsoleText(frame);
        return after.size() >= before ? after.substr(before) : after;
    }

    static Frame* ExpertWindow() {
        Frame* frame = NewFrameWithUntitled(UiMode::Expert);
        if (frame) frame->lastActivation = GetTickCount64() + 1000;
        return frame;
    }
};

}  // namespace scripttest
