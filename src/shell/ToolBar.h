// The custom-drawn tool bar: a row of icon buttons, each a command; a click posts the command to the
// parent window.
#pragma once
#include <windows.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "shell/BarDrawing.h"

class ToolBar : public BarItems {
public:
    struct Button {
        int id = 0;  // 0 makes the entry a separator
        wchar_t glyph = 0;  // icon-font character, 0 = none
        std::wstring tooltip;
        bool enabled = true;
        bool checked = false;
        RECT rect{};  // set by Layout
        std::wstring label;  // the command's menu label as plain text
        std::wstring shortcut;
        bool toggle = false;  // shows a checked state (set by SetState)
    };

    ToolBar() = default;
    ~ToolBar() override;
    ToolBar(const ToolBar&) = delete;
    ToolBar& operator=(const ToolBar&) = delete;

    // Registers "OrvaneToolBar" once, creates the bar in the parent with its tooltip window.
    bool Create(HWND parent);
    int Height() const;
    void UpdateDpi();
    void ApplyDpi(int newDpi);
    // Buttons from command ids (0 = separator); commands without a glyph are left out.
    void SetCommands(std::span<const int32_t> ids);
    void SetButtons(std::vector<Button> newButtons);
    void SetEnabled(int id, bool enabled);
    void SetState(int id, bool enabled, bool checked);
    void Layout();
    void Paint(HDC dc, const RECT& client);
    // The last command button (not a separator) under a client point, -1 for none.
    int HitTest(POINT point) const;

    static LRESULT CALLBACK StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);

    // access::Items
    int Role() override;
    std::wstring Name() override;
    int Count() override;
    void DoDefault(int index) override;

    HWND hwnd = nullptr;
    std::vector<Button> buttons;
    HFONT iconFont = nullptr;
    HWND tooltip = nullptr;
    int dpi = 96;
    int hot = -1;
    int pressed = -1;
    bool tracking = false;

protected:
    access::Item AccessibleItem(int index) override;

private:
    void Repaint();
    void ButtonChanged(size_t index);
    // The index in `buttons` of child n (0-based among the non-separators), -1 when none.
    int ButtonOfChild(int child) const;
};
