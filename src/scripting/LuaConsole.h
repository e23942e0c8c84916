// The Lua console (bottom region, Expert mode): a read-only output above a one-line input. A line typed
// there runs in the shared Lua state and the values it returns are printed; print, orvane.output and
// every Lua error write here, in the most recently active window's console.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "document/EditorView.h"
#include "panels/Panel.h"

class WindowHost;

// Shows the console of the latest window (raising the window to Expert mode when needed) and appends the
// UTF-8 text unchanged. Nothing without a window.
void LuaConsoleWrite(std::string_view text);

class LuaConsolePanel final : public Panel {
public:
    EditorView output;
    HWND input = nullptr;
    HFONT inputFont = nullptr;
    // The lines run from this panel, oldest first, and the browsing position (history.size(): the empty
    // line after the newest).
    std::vector<std::wstring> history;
    size_t historyPos = 0;

    ~LuaConsolePanel() override;
    int Kind() const override { return kPanelLuaConsole; }
    const wchar_t* Title() const override;
    bool Create(HWND parent) override;
    void ThemeChanged() override;
    void DpiChanged(int dpi) override;
    void Focus() override;
    void Layout(int width, int height) override;

    // Adds UTF-8 text at the end of the output and scrolls to it.
    void Append(std::string_view text);
    void SetInputFont(int dpi);
    // Enter in the input: the line goes to the history, is echoed and run.
    void Submit();
    // Up (-1) or Down (+1) through the history.
    void Browse(int step);
    // Runs one console line in the window's shared state: an expression prints its values.
    static void Run(WindowHost* frame, const std::string& line);
};
