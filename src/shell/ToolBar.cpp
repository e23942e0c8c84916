/*
 * Draws and runs a row of command buttons in a child window and posts the chosen command to the
 * parent as WM_COMMAND. SetCommands or SetButtons fills the list, where id 0 marks a separator,
 * and Layout gives each entry a rectangle. An empty rectangle means the entry did not fit:
 * painting and hit testing pass over it, and the chevron's menu offers it instead. Screen readers
 * see no separators, so their child numbers differ from positions in the list and have to be
 * converted.
 */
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
constexpr int kChevronWidth = 24;
constexpr int kRightMargin = 2;
constexpr wchar_t kChevronGlyph = 0xE70D;


}  // namespace

// WM_DESTROY clears iconFont after deleting it, so this deletes the font only if that handler has
// not.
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
    // Button rectangles are stored already scaled, so a new DPI makes them all stale.
    Layout();
    Repaint();
}

void ToolBar::Repaint() {
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
}

// Builds the row from command ids. Id 0 is kept as a separator; an id that is unknown or has no
// glyph is dropped, so the row may be shorter than the list passed in.
void ToolBar::SetCommands(std::span<const int32_t> ids) {
    buttons.clear();
    for (int32_t id : ids) {
        Button button;
        button.id = id;
        if (const Command* command = FindCommand(id)) {
            button.glyph = static_cast<wchar_t>(command->glyph);
            button.label = PlainMenuLabel(command->label ? command->label : L"");
            button.shortcut = CommandShortcutText(id);
            // The tooltip falls back to the label, and the shortcut follows in brackets: "Save"
            // with Ctrl+S gives "Save (Ctrl+S)".
            button.tooltip = command->tooltip && *command->tooltip ? std::wstring(command->tooltip) : button.label;
            if (!button.shortcut.empty()) button.tooltip += L" (" + button.shortcut + L")";
        }
        if (id == 0 || button.glyph != 0) buttons.push_back(std::move(button));
    }
    // Both are positions in the old list and could point at a different button in the new one.
    hot = pressed = -1;
    Layout();
    Repaint();
    if (hwnd) NotifyWinEvent(EVENT_OBJECT_REORDER, hwnd, OBJID_CLIENT, CHILDID_SELF);
}

// Takes the buttons as they are, without the glyph filter of SetCommands; their rectangles are
// overwritten by Layout.
void ToolBar::SetButtons(std::vector<Button> newButtons) {
    buttons = std::move(newButtons);
    hot = pressed = -1;
    Layout();
    Repaint();
    if (hwnd) NotifyWinEvent(EVENT_OBJECT_REORDER, hwnd, OBJID_CLIENT, CHILDID_SELF);
}

// The index must be valid. The event's child id counts the real buttons up to and including this
// one, starting at 1: with ids 10, 0, 20, position 2 is child 2.
void ToolBar::ButtonChanged(size_t index) {
    if (!hwnd) return;
    InvalidateRect(hwnd, &buttons[index].rect, FALSE);
    int child = 0;
    for (size_t i = 0; i <= index; ++i)
        if (buttons[i].id != 0) ++child;
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd, OBJID_CLIENT, child);
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, hwnd, OBJID_CLIENT, child);
}

// Also clears the check mark, so a button is skipped only if its enabled state matches and it is
// not checked. The loop goes on after a match, because an id may appear more than once.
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
        // A button that is not yet a toggle goes through even when both flags match, since
        // becoming one changes its accessible role.
        if (b.id != id || (b.enabled == enabled && b.checked == checked && b.toggle)) continue;
        b.enabled = enabled;
        b.checked = checked;
        b.toggle = true;
        ButtonChanged(i);
    }
}

void ToolBar::Layout() {
    auto S = [this](int v) { return ScaleLength(v, dpi); };
    RECT client{};
    if (hwnd) GetClientRect(hwnd, &client);
    int x = S(kLeftMargin);
    for (Button& b : buttons) {
        const int width = b.id != 0 ? S(kButtonWidth) : S(kSeparator);
        b.rect = RECT{x, S(kButtonTop), x + width, S(kButtonBottom)};
        // A separator has no gap after it. At 96 dpi a first button spans 6 to 38, a separator
        // after it 39 to 48, and the next button starts at 48.
        x += width + (b.id != 0 ? S(kGap) : 0);
    }
    // Buttons that would be cut by the bar's right edge go into the chevron button's menu, with every one
    // after them; a separator left at the end of the row goes too. A bar not laid out yet (no width)
    // shows them all.
    chevron = RECT{};
    const int limit = client.right - S(kRightMargin);
    // The last button is tested against the full width, so the chevron takes room only when it is
    // needed.
    if (client.right > 0 && !buttons.empty() && buttons.back().rect.right > limit) {
        chevron = RECT{limit - S(kChevronWidth), S(kButtonTop), limit, S(kButtonBottom)};
        // With a client 200 wide at 96 dpi the chevron spans 174 to 198, so buttons must end by
        // 173. Five plain buttons fit, the fifth ending at 170; a sixth would end at 203 and is
        // hidden.
        size_t shown = 0;
        while (shown < buttons.size() && buttons[shown].rect.right <= chevron.left - S(kGap)) ++shown;
        while (shown > 0 && buttons[shown - 1].id == 0) --shown;
        for (size_t i = shown; i < buttons.size(); ++i) buttons[i].rect = RECT{};
    }
    std::vector<TipRect> tips;
    tips.reserve(buttons.size() + 1);
    // Separators and hidden buttons get an empty text.
    for (const Button& b : buttons)
        tips.push_back(TipRect{b.rect, b.id != 0 && !IsRectEmpty(&b.rect) ? b.tooltip : std::wstring()});
    if (Overflowing()) tips.push_back(TipRect{chevron, Tr(L"More buttons")});
    SyncTooltips(tooltip, hwnd, tips);
}

// Hidden buttons need no test of their own, because PtInRect is false for an empty rectangle.
int ToolBar::HitTest(POINT point) const {
    if (PtInRect(&chevron, point)) return kChevron;
    int found = -1;
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].id != 0 && PtInRect(&buttons[i].rect, point)) found = static_cast<int>(i);
    return found;
}

// Lists the hidden buttons. A separator is only noted and then added before the next button, so
// none ends up first, last or doubled: hidden separator, A, separator, separator, B gives A, one
// separator, B.
HMENU ToolBar::BuildOverflowMenu() const {
    HMENU menu = CreatePopupMenu();
    bool separatorDue = false;
    int items = 0;
    for (size_t i = 0; i < buttons.size(); ++i) {
        const Button& b = buttons[i];
        if (!IsRectEmpty(&b.rect)) continue;
        if (b.id == 0) {
            separatorDue = items > 0;
            continue;
        }
        if (separatorDue) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        separatorDue = false;
        std::wstring text = ReplaceAll(b.label.empty() ? b.tooltip : b.label, L"&", L"&&");
        if (!b.shortcut.empty()) text += L"\t" + b.shortcut;
        const UINT flags = MF_STRING | (b.enabled ? 0 : MF_GRAYED) | (b.checked ? MF_CHECKED : 0);
        // The id is the position plus 1, not the command id, because 0 is what TrackPopupMenu
        // returns for no choice.
        AppendMenuW(menu, flags, i + 1, text.c_str());
        ++items;
    }
    return menu;
}

void ToolBar::ShowOverflow() {
    if (!hwnd || !Overflowing()) return;
    HMENU menu = BuildOverflowMenu();
    POINT corner{chevron.right, chevron.bottom};
    ClientToScreen(hwnd, &corner);
    const int chosen = static_cast<int>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTALIGN, corner.x, corner.y, 0, hwnd, nullptr));
    DestroyMenu(menu);
    // The menu runs its own message loop, so the buttons or the window may have changed by now;
    // range, enabled state and hwnd are checked again.
    if (chosen > 0 && chosen <= static_cast<int>(buttons.size()) && buttons[chosen - 1].enabled && hwnd)
        PostMessageW(GetParent(hwnd), WM_COMMAND, static_cast<WPARAM>(buttons[chosen - 1].id), 0);
}

void ToolBar::Paint(HDC dc, const RECT& client) {
    const Theme& t = CurrentTheme();
    auto S = [this](int v) { return ScaleLength(v, dpi); };
    FillSolid(dc, client, t.WindowBack);
    for (size_t i = 0; i < buttons.size(); ++i) {
        const Button& b = buttons[i];
        const RECT& r = b.rect;
        if (IsRectEmpty(&r)) continue;  // in the chevron button's menu
        if (b.id == 0) {
            int x = (r.left + r.right) / 2;
            FillSolid(dc, RECT{x, r.top + S(kSeparatorInset), x + 1, r.bottom - S(kSeparatorInset)}, t.Border);
            continue;
        }
        // A disabled button is never drawn as hot, which also rules out the pressed look.
        bool isHot = hot == static_cast<int>(i) && b.enabled;
        COLORREF back = kNoColor;
        // The pressed look needs the mouse still over the button, so sliding off shows that a
        // release will do nothing. A checked button comes before hover and keeps its background
        // under the mouse.
        if (pressed == static_cast<int>(i) && isHot) back = t.PressedBack;
        else if (b.checked) back = t.PressedBack;
        else if (isHot) back = t.HoverBack;
        if (back != kNoColor) FillRoundRect(dc, r, S(kCorner), back, back);
        COLORREF glyph = !b.enabled ? BlendColor(t.WindowBack, t.DimText, 55) : b.checked ? t.Accent : t.WindowText;
        std::wstring initial = b.label.empty() ? std::wstring() : std::wstring(1, b.label[0]);
        DrawGlyph(dc, iconFont, b.glyph, r, glyph, initial);
    }
    if (Overflowing()) {
        if (hot == kChevron) FillRoundRect(dc, chevron, S(kCorner), t.HoverBack, t.HoverBack);
        DrawGlyph(dc, iconFont, kChevronGlyph, chevron, t.WindowText);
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
        if (hot == kChevron) {
            ShowOverflow();
            return 0;
        }
        if (hot >= 0 && hot < static_cast<int>(buttons.size()) && buttons[hot].enabled) {
            pressed = hot;
            // Capture keeps mouse moves coming from outside the bar, so hot stays current until
            // the button is released.
            SetCapture(hwnd);
            Repaint();
        }
        return 0;
    case WM_LBUTTONUP: {
        if (GetCapture() == hwnd) ReleaseCapture();
        int was = pressed;
        pressed = -1;
        Repaint();
        // The command goes out only if the release is over the button that was pressed and it is
        // still enabled.
        if (was >= 0 && was < static_cast<int>(buttons.size()) && was == hot && buttons[was].enabled)
            PostMessageW(GetParent(hwnd), WM_COMMAND, static_cast<WPARAM>(buttons[was].id), 0);
        return 0;
    }
    case WM_MOUSELEAVE:
        tracking = false;
        hot = -1;
        Repaint();
        return 0;
    case WM_SIZE:
        Layout();
        Repaint();
        return 0;
    case kBarDefaultAction:
        // Posted by DoDefault for the chevron alone; ordinary buttons send their command straight
        // to the parent.
        ShowOverflow();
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

// Turns a zero-based child number into a position in buttons by skipping separators. With ids 10,
// 0, 20, child 1 is position 2 and child 2 gives -1, which callers then compare with the chevron's
// number.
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
    return n + (Overflowing() ? 1 : 0);  // the chevron button comes last
}

access::Item ToolBar::AccessibleItem(int index) {
    access::Item result;
    int i = ButtonOfChild(index);
    if (i < 0) {
        // Any number that is neither a button nor the chevron returns the default item.
        if (!Overflowing() || index != Count() - 1) return result;
        result.name = Tr(L"More buttons");
        result.role = ROLE_SYSTEM_BUTTONMENU;
        result.location = chevron;
        result.action = Tr(L"Open");
        return result;
    }
    const Button& b = buttons[i];
    result.name = b.label.empty() ? b.tooltip : b.label;
    result.description = b.shortcut;
    result.role = b.toggle ? ROLE_SYSTEM_CHECKBUTTON : ROLE_SYSTEM_PUSHBUTTON;
    if (b.checked) result.state |= STATE_SYSTEM_CHECKED;
    if (!b.enabled) result.state |= STATE_SYSTEM_UNAVAILABLE;
    // A hidden button stays a child, so child numbers do not shift when the bar is resized; it is
    // only marked as not visible.
    if (IsRectEmpty(&b.rect)) result.state |= STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN;
    result.location = b.rect;
    result.action = Tr(L"Press");
    return result;
}

void ToolBar::DoDefault(int index) {
    int i = ButtonOfChild(index);
    if (i < 0 && Overflowing() && index == Count() - 1 && hwnd) {
        PostMessageW(hwnd, kBarDefaultAction, 0, 0);  // the menu is modal: not inside the caller's call
        return;
    }
    // Nothing here looks at the rectangle, so a button hidden in the chevron's menu can still be
    // invoked by a screen reader.
    if (i < 0 || !buttons[i].enabled || !hwnd) return;
    PostMessageW(GetParent(hwnd), WM_COMMAND, static_cast<WPARAM>(buttons[i].id), 0);
}
