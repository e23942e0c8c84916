// The custom-drawn tool bar: a row of icon buttons, each a command; a click posts the command to the
// parent window. Buttons that do not fit the bar's width go into a chevron button at its end, which
// drops them down as a menu.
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
        RECT rect{};  // set by Layout; empty while the button is in the overflow menu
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
    // The last command button (not a separator) under a client point, kChevron over the chevron
    // button, -1 for none.
    int HitTest(POINT point) const;
    // Whether some buttons did not fit and are in the chevron button's menu.
    bool Overflowing() const { return !IsRectEmpty(&chevron); }
    // The chevron button's menu of the buttons that did not fit, by their names (ids: index + 1);
    // the caller destroys it.
    HMENU BuildOverflowMenu() const;
    // Drops the menu down from the chevron button; a chosen enabled button posts its command.
    void ShowOverflow();

    static constexpr int kChevron = -2;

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
    RECT chevron{};  // the chevron button while some buttons do not fit, else empty

protected:
    access::Item AccessibleItem(int index) override;

private:
    void Repaint();
    void ButtonChanged(size_t index);
    // The index in `buttons` of child n (0-based among the non-separators), -1 when none.
    int ButtonOfChild(int child) const;
};
