/*
 * Puts a read-only Scintilla output above an edit control and runs what is typed there in the
 * shared Lua state. The subclassed input sends Enter to Submit, which records and echoes the line
 * and hands it to Run. Run compiles it, gives it the console environment, calls it and passes its
 * results to print. Text from elsewhere arrives through LuaConsoleWrite, which finds the latest
 * window's console and appends to it.
 */
#include "scripting/LuaConsole.h"

#include <commctrl.h>

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <memory>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "base/DarkMode.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "panels/Access.h"
#include "panels/PanelHost.h"
#include "scripting/LuaHost.h"
#include "shell/App.h"
#include "shell/Host.h"

namespace {

constexpr int kOutputId = 1;
constexpr int kInputId = 2;
constexpr UINT_PTR kInputSubclass = 1;
constexpr int kInputHeight = 26;  // pixels at 96 dpi

// Reading a name finds the global first, then the field of math (sqrt, pi, floor); every assignment goes
// to the global table.
constexpr char kConsoleEnvSource[] =
    "return setmetatable({}, {__index = function(_, k) local v = _G[k] if v == nil then v = math[k] end return v "
    "end, __newindex = _G})";
constexpr char kConsoleEnvKey[] = "orvane.consoleenv";

LRESULT CALLBACK LuaConsoleInputProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* panel = reinterpret_cast<LuaConsolePanel*>(data);
    if (message == WM_KEYDOWN && wParam == VK_RETURN) {
        panel->Submit();
        return 0;
    }
    if (message == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN)) {
        panel->Browse(wParam == VK_UP ? -1 : 1);
        return 0;
    }
    // Without this the control beeps at Enter.
    if (message == WM_CHAR && wParam == L'\r') return 0;
    return DefSubclassProc(window, message, wParam, lParam);
}

// Pushes the console environment, made on the first line of a state.
bool PushConsoleEnvironment(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kConsoleEnvKey);
    if (lua_istable(L, -1)) return true;
    lua_pop(L, 1);
    if (luaL_loadbufferx(L, kConsoleEnvSource, sizeof(kConsoleEnvSource) - 1, "=consoleenv", "t") != LUA_OK ||
        lua_pcall(L, 0, 1, 0) != LUA_OK || !lua_istable(L, -1)) {
        // One value is on the stack whichever step failed, an error message or a result that is no
        // table, so a single pop restores the caller's stack.
        lua_pop(L, 1);
        return false;
    }
    // lua_setfield pops what it stores; the copy leaves one environment on the stack for the
    // caller.
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, kConsoleEnvKey);
    return true;
}

}  // namespace

void LuaConsoleWrite(std::string_view text) {
    WindowHost* frame = host::Latest();
    if (!frame || !frame->Panels()) return;
    if (!frame->Panels()->IsShown(kPanelLuaConsole)) {
        if (frame->Mode() < UiMode::Expert) frame->SetMode(UiMode::Expert);
        // Shown to show what a script wrote: the keyboard focus stays where the user has it.
        frame->Panels()->Show(kPanelLuaConsole, true, false);
        frame->Layout();
        frame->UpdateToolBar();
    }
    if (auto* console = dynamic_cast<LuaConsolePanel*>(frame->Panels()->Get(kPanelLuaConsole, true))) console->Append(text);
}

LuaConsolePanel::~LuaConsolePanel() {
    if (inputFont) DeleteObject(inputFont);
}

const wchar_t* LuaConsolePanel::Title() const { return Tr(L"Lua Console"); }

bool LuaConsolePanel::Create(HWND parent) {
    if (!MakeWindow(parent)) return false;
    const bool dark = CurrentTheme().dark;
    if (!output.Create(hwnd, kOutputId, true)) return false;
    SetExplorerTheme(output.hwnd, dark);
    output.lineNumbers = false;
    output.UpdateLineNumberWidth();
    for (int margin : {1, 2, 3}) output.Call(SCI_SETMARGINWIDTHN, static_cast<uptr_t>(margin), 0);
    output.Call(SCI_SETCODEPAGE, SC_CP_UTF8);
    // With undo collection on, Scintilla would also keep every appended text in its undo history.
    output.Call(SCI_SETUNDOCOLLECTION, 0);
    // Read-only mode refuses appended text too, so Append lifts it for the moment of writing.
    output.Call(SCI_SETREADONLY, 1);
    output.Restyle(true);

    input = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 0,
                            0, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kInputId)), GetModuleHandleW(nullptr),
                            nullptr);
    if (input) {
        SetInputFont(Dpi());
        SendMessageW(input, EM_SETCUEBANNER, TRUE,
                     reinterpret_cast<LPARAM>(
                         Tr(L"Lua: e.g. editor:GotoLine(10) or = 6*7   (Enter runs, Up/Down history)")));
        access::SetAccessibleName(input, Tr(L"Lua command"));
        // The input procedure casts this pointer back to the panel, so the panel must stay alive
        // as long as the input can receive messages.
        SetWindowSubclass(input, LuaConsoleInputProc, kInputSubclass, reinterpret_cast<DWORD_PTR>(this));
    }
    EnumChildWindows(hwnd, ThemeChildProc, dark ? 1 : 0);
    Append(ToUtf8(Substitute(Tr(L"Orvane Lua {0} console. Objects: editor (Scintilla API), orvane (application)."),
                             {ToWide(LUA_VERSION_MAJOR "." LUA_VERSION_MINOR)})) +
           "\r\n");
    return true;
}

void LuaConsolePanel::ThemeChanged() {
    const bool dark = CurrentTheme().dark;
    SetExplorerTheme(output.hwnd, dark);
    if (hwnd) EnumChildWindows(hwnd, ThemeChildProc, dark ? 1 : 0);
    if (output.hwnd) output.Restyle(true);
}

void LuaConsolePanel::DpiChanged(int dpi) {
    Panel::DpiChanged(dpi);
    SetInputFont(dpi);
}

void LuaConsolePanel::Focus() {
    if (input) SetFocus(input);
}

void LuaConsolePanel::Layout(int width, int height) {
    const int h = MulDiv(kInputHeight, Dpi(), 96);
    // A panel lower than the input would give a negative height: at 144 dpi the input takes 39
    // pixels, so a height of 30 gives -11, raised to 0.
    const int outputHeight = std::max(height - h - 2, 0);
    if (output.hwnd) MoveWindow(output.hwnd, 0, 0, width, outputHeight, TRUE);
    if (input) MoveWindow(input, 0, height - h, width, h, TRUE);
}

void LuaConsolePanel::Append(std::string_view text) {
    if (!output.hwnd || text.empty()) return;
    output.Call(SCI_SETREADONLY, 0);
    output.Call(SCI_APPENDTEXT, text.size(), reinterpret_cast<sptr_t>(text.data()));
    output.Call(SCI_SETREADONLY, 1);
    output.Call(SCI_GOTOPOS, static_cast<uptr_t>(output.Call(SCI_GETLENGTH)));
    output.Call(SCI_SCROLLCARET);
}

void LuaConsolePanel::SetInputFont(int dpi) {
    if (!input) return;
    LOGFONTW lf{};
    // A negative height asks for the character height without internal leading: 10 points at 96
    // dpi give -13.
    lf.lfHeight = -MulDiv(10, dpi, 72);
    wcscpy_s(lf.lfFaceName, L"Consolas");
    HFONT font = CreateFontIndirectW(&lf);
    // The control goes on using the handle it was given, so it gets the new font before the old
    // one is deleted.
    SendMessageW(input, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (inputFont) DeleteObject(inputFont);
    inputFont = font;
}

void LuaConsolePanel::Submit() {
    if (!input) return;
    // The extra character is room for the terminating null; the count GetWindowTextW returns
    // excludes it, and the resize cuts the string to that.
    std::wstring line(static_cast<size_t>(GetWindowTextLengthW(input)) + 1, L'\0');
    line.resize(static_cast<size_t>(GetWindowTextW(input, line.data(), static_cast<int>(line.size()))));
    if (line.empty()) return;
    history.push_back(line);
    historyPos = history.size();
    SetWindowTextW(input, L"");
    const std::string utf8 = ToUtf8(line);
    Append("> " + utf8 + "\r\n");
    // Run comes last and is static, so nothing here touches the panel after the line has had its
    // chance to close the window.
    Run(frame, utf8);
}

void LuaConsolePanel::Browse(int step) {
    if (!input || history.empty()) return;
    // With two lines the position starts at 2, the empty line; Up goes to 1, then 0 and stays
    // there, and Down stops at 2 again.
    if (step < 0 && historyPos > 0) --historyPos;
    if (step > 0 && historyPos < history.size()) ++historyPos;
    const std::wstring text = historyPos < history.size() ? history[historyPos] : std::wstring();
    SetWindowTextW(input, text.c_str());
    const auto length = static_cast<WPARAM>(text.size());
    SendMessageW(input, EM_SETSEL, length, static_cast<LPARAM>(length));
}

void LuaConsolePanel::Run(WindowHost* frame, const std::string& line) {
    if (!LuaState()) return;
    lua_State* L = ExistingLuaState();
    // Holds back a reload the line asks for until this function returns, so L stays valid
    // throughout.
    LuaRunScope run;
    const std::string source = !line.empty() && line[0] == '=' ? "return " + line.substr(1) : line;
    // "x = 1" does not compile as "return x = 1" and is then compiled as typed. "= 6*7" has
    // already become a return statement, so the doubled return fails and the second attempt takes
    // it.
    const std::string asExpression = "return " + source;
    int status = luaL_loadbufferx(L, asExpression.data(), asExpression.size(), "=console", "t");
    if (status != LUA_OK) {
        lua_pop(L, 1);
        status = luaL_loadbufferx(L, source.data(), source.size(), "=console", "t");
    }
    if (!LuaReportError(status)) return;
    if (!PushConsoleEnvironment(L)) {
        lua_pop(L, 1);
        return;
    }
    // The first upvalue of a loaded chunk is its _ENV, so this changes where the line finds its
    // globals; the call also pops the environment.
    lua_setupvalue(L, -2, 1);
    // The stack height beneath the chunk. The call replaces the chunk with its results, which
    // therefore start at base + 1.
    const int base = lua_gettop(L) - 1;
    bool ran = false;
    {
        // The frame is looked up again: a window may be gone by the time a nested run ends.
        std::unique_ptr<ScriptUndo> undo;
        if (frame && host::Alive(frame)) undo = std::make_unique<ScriptUndo>(frame->ActiveView());
        ran = LuaCall(0, LUA_MULTRET);
    }
    if (!ran) return;
    const int results = lua_gettop(L) - base;
    if (results <= 0) return;
    lua_getglobal(L, "print");
    // Moves print beneath its arguments: results a, b followed by print become print, a, b.
    lua_insert(L, base + 1);
    // A value's __tostring is Lua code too, bounded like the line itself.
    if (LuaProtectedCall(results, 0, 0) != LUA_OK) lua_pop(L, 1);
}
