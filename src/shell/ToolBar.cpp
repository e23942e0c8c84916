#include "shell/ToolBar.h"

#include <oleacc.h>
#include <windowsx.h>

#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "shell/Commands.h"

namespace {

constexpr wchar_t kClassName[] = L"OrvaneToolBar";

// Lengths at 96 dpi.
constexpr int kHeight = 34;
constexpr int kLeftMargin = 6;
constexpr int kButtonWidth = 32;
constexpr int kButtonTop = 3;
constexpr int kButtonBottom = 31;
constexpr int kGap = 1;
constexpr int kSeparator = 9;
constexpr int kSeparatorInset = 5;
constexpr int kCorner = 6;
constexpr int kGlyphSize = 15;


}  // namespace

ToolBar::~ToolBar() {
    DestroyBarWindow(hwnd);
    if (iconFont) DeleteObject(iconFont);
}

bool ToolBar::Create(HWND parent) {
    if (!CreateBarWindow(kClassName, ToolBar::StaticWndProc, parent, this) || !hwnd) return false;
    tooltip = CreateTooltip(hwnd);
    UpdateDpi();
    return true;
}

int ToolBar::Height() const { return ScaleLength(kHeight, dpi); }

void ToolBar::UpdateDpi() { ApplyDpi(DpiOf(hwnd)); }

void ToolBar::ApplyDpi(int newDpi) {
    dpi = newDpi > 0 ? newDpi : 96;
    if (iconFont) DeleteObject(iconFont);
    iconFont = CreateIconFont(dpi, kGlyphSize);
    ThemeTooltip(tooltip);
    Layout();
    Repaint();
}

void ToolBar::Repaint() {
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
}

void ToolBar::SetCommands(std::span<const int32_t> ids) {
    buttons.clear();
    for (int32_t id : ids) {
        Button button;
        button.id = id;
        if (const Command* command = FindCommand(id)) {
            button.glyph = static_cast<wchar_t>(command->glyph);
            button.label = PlainMenuLabel(command->label ? command->label : L"");
            button.shortcut = CommandShortcutText(id);
            button.tooltip = command->tooltip && *command->tooltip ? std::wstring(command->tooltip) : button.label;
            if (!button.shortcut.empty()) button.tooltip += L" (" + button.shortcut + L")";
        }
        if (id == 0 || button.glyph != 0) buttons.push_back(std::move(button));
    }
    hot = pressed = -1;
    Layout();
    Repaint();
    if (hwnd) NotifyWinEvent(EVENT_OBJECT_REORDER, hwnd, OBJID_CLIENT, CHILDID_SELF);
}

void ToolBar::SetButtons(std::vector<Button> newButtons) {
    buttons = std::move(newButtons);
    hot = pressed = -1;
    Layout();
    Repaint();
    if (hwnd) NotifyWinEvent(EVENT_OBJECT_REORDER, hwnd, OBJID_CLIENT, CHILDID_SELF);
}

void ToolBar::ButtonChanged(size_t index) {
    if (!hwnd) return;
    InvalidateRect(hwnd, &buttons[index].rect, FALSE);
    int child = 0;
    for (size_t i = 0; i <= index; ++i)
        if (buttons[i].id != 0) ++child;
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd, OBJID_CLIENT, child);
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, hwnd, OBJID_CLIENT, child);
}

void ToolBar::SetEnabled(int id, bool enabled) {
    for (size_t i = 0; i < buttons.size(); ++i) {
        Button& b = buttons[i];
        if (b.id != id || (b.enabled == enabled && !b.checked)) continue;
        b.enabled = enabled;
        b.checked = false;
        ButtonChanged(i);
    }
}

void ToolBar::SetState(int id, bool enabled, bool checked) {
    for (size_t i = 0; i < buttons.size(); ++i) {
        Button& b = buttons[i];
        if (b.id != id || (b.enabled == enabled && b.checked == checked && b.toggle)) continue;
        b.enabled = enabled;
        b.checked = checked;
        b.toggle = true;
        ButtonChanged(i);
    }
}

void ToolBar::Layout() {
    auto S = [this](int v) { return ScaleLength(v, dpi); };
    int x = S(kLeftMargin);
    std::vector<TipRect> tips;
    tips.reserve(buttons.size());
    for (Button& b : buttons) {
        if (b.id != 0) {
            b.rect = RECT{x, S(kButtonTop), x + S(kButtonWidth), S(kButtonBottom)};
            x += S(kButtonWidth) + S(kGap);
        } else {
            b.rect = RECT{x, S(kButtonTop), x + S(kSeparator), S(kButtonBottom)};
            x += S(kSeparator);
        }
        tips.push_back(TipRect{b.rect, b.id != 0 ? b.tooltip : std::wstring()});
    }
    SyncTooltips(tooltip, hwnd, tips);
}

int ToolBar::HitTest(POINT point) const {
    int found = -1;
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].id != 0 && PtInRect(&buttons[i].rect, point)) found = static_cast<int>(i);
    return found;
}

void ToolBar::Paint(HDC dc, const RECT& client) {
    const Theme& t = CurrentTheme();
    auto S = [this](int v) { return ScaleLength(v, dpi); };
    FillSolid(dc, client, t.WindowBack);
    for (size_t i = 0; i < buttons.size(); ++i) {
        const Button& b = buttons[i];
        const RECT& r = b.rect;
        if (b.id == 0) {
            int x = (r.left + r.right) / 2;
            FillSolid(dc, RECT{x, r.top + S(kSeparatorInset), x + 1, r.bottom - S(kSeparatorInset)}, t.Border);
            continue;
        }
        bool isHot = hot == static_cast<int>(i) && b.enabled;
        COLORREF back = kNoColor;
        if (pressed == static_cast<int>(i) && isHot) back = t.PressedBack;
        else if (b.checked) back = t.PressedBack;
        else if (isHot) back = t.HoverBack;
        if (back != kNoColor) FillRoundRect(dc, r, S(kCorner), back, back);
        COLORREF glyph = !b.enabled ? BlendColor(t.WindowBack, t.DimText, 55) : b.checked ? t.Accent : t.WindowText;
        std::wstring initial = b.label.empty() ? std::wstring() : std::wstring(1, b.label[0]);
        DrawGlyph(dc, iconFont, b.glyph, r, glyph, initial);
    }
}

LRESULT CALLBACK ToolBar::StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return BarWindowProc<ToolBar>(window, message, wParam, lParam);
}

LRESULT ToolBar::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (LRESULT result; HandleBarMessage(*this, message, wParam, lParam, &result)) return result;
    switch (message) {
    case WM_MOUSEMOVE: {
        TrackMouseLeave(hwnd, tracking);
        int newHot = HitTest(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (newHot != hot) {
            hot = newHot;
            Repaint();
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (hot >= 0 && hot < static_cast<int>(buttons.size()) && buttons[hot].enabled) {
            pressed = hot;
            SetCapture(hwnd);
            Repaint();
        }
        return 0;
    case WM_LBUTTONUP: {
        if (GetCapture() == hwnd) ReleaseCapture();
        int was = pressed;
        pressed = -1;
        Repaint();
        if (was >= 0 && was < static_cast<int>(buttons.size()) && was == hot && buttons[was].enabled)
            PostMessageW(GetParent(hwnd), WM_COMMAND, static_cast<WPARAM>(buttons[was].id), 0);
        return 0;
    }
    case WM_MOUSELEAVE:
        tracking = false;
        hot = -1;
        Repaint();
        return 0;
    case WM_DESTROY:
        access::Detach(hwnd);
        if (iconFont) DeleteObject(iconFont);
        iconFont = nullptr;
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

int ToolBar::ButtonOfChild(int child) const {
    int n = 0;
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i].id == 0) continue;
        if (n == child) return static_cast<int>(i);
        ++n;
    }
    return -1;
}

int ToolBar::Role() { return ROLE_SYSTEM_TOOLBAR; }
std::wstring ToolBar::Name() { return Tr(L"Toolbar"); }

int ToolBar::Count() {
    int n = 0;
    for (const Button& b : buttons)
        if (b.id != 0) ++n;
    return n;
}

access::Item ToolBar::AccessibleItem(int index) {
    access::Item result;
    int i = ButtonOfChild(index);
    if (i < 0) return result;
    const Button& b = buttons[i];
    result.name = b.label.empty() ? b.tooltip : b.label;
    result.description = b.shortcut;
    result.role = b.toggle ? ROLE_SYSTEM_CHECKBUTTON : ROLE_SYSTEM_PUSHBUTTON;
    if (b.checked) result.state |= STATE_SYSTEM_CHECKED;
    if (!b.enabled) result.state |= STATE_SYSTEM_UNAVAILABLE;
    result.location = b.rect;
    result.action = Tr(L"Press");
    return result;
}

void ToolBar::DoDefault(int index) {
    int i = ButtonOfChild(index);
    if (i < 0 || !buttons[i].enabled || !hwnd) return;
    PostMessageW(GetParent(hwnd), WM_COMMAND, static_cast<WPARAM>(buttons[i].id), 0);
}
