/*
 * Draws a one-row bar of text parts and turns mouse and accessibility input into calls to its
 * listener. Layout is the centre: it measures the texts and fills partRects, which painting, hit
 * testing, tooltips and accessible items then read by the same index as parts. Changes to the
 * parts, the dpi or the window size therefore run Layout before the repaint. Mouse moves keep the
 * hovered index in hot, and a button release acts on that index. An accessible default action is
 * posted to the window and ends in the same ClickPart.
 */
#include "shell/StatusBar.h"

#include <oleacc.h>
#include <windowsx.h>

#include <algorithm>

#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"

namespace {

constexpr wchar_t kClassName[] = L"OrvaneStatusBar";

// Lengths at 96 dpi.
constexpr int kHeight = 24;
constexpr int kRightMargin = 6;
constexpr int kFirstLeft = 4;
// Added on both sides of the text for the parts after the first, but only once for the first part,
// which is drawn left-aligned.
constexpr int kPartPadding = 10;
constexpr int kBadgeInset = 3;


}  // namespace

StatusBar::~StatusBar() {
    DestroyBarWindow(hwnd);
    // WM_DESTROY also deletes the font and sets it to null, so this deletes it only when that
    // handler has not.
    if (font) DeleteObject(font);
}

bool StatusBar::Create(HWND parent) {
    if (!CreateBarWindow(kClassName, StatusBar::StaticWndProc, parent, this) || !hwnd) return false;
    // The tooltip has to exist before UpdateDpi, which themes it and, through Layout, gives it its
    // first rectangles.
    tooltip = CreateTooltip(hwnd);
    UpdateDpi();
    return true;
}

int StatusBar::Height() const { return ScaleLength(kHeight, dpi); }

void StatusBar::UpdateDpi() { ApplyDpi(DpiOf(hwnd)); }

void StatusBar::ApplyDpi(int newDpi) {
    // A dpi of zero or less falls back to 96, so lengths are not scaled to nothing.
    dpi = newDpi > 0 ? newDpi : 96;
    if (font) DeleteObject(font);
    // The new font must be in place before Layout, which measures the texts with it.
    font = CreateUiFont(static_cast<UINT>(dpi), 0, false);
    ThemeTooltip(tooltip);
    Layout();
    Repaint();
}

void StatusBar::Repaint() {
    // No background erase is asked for, because Paint fills the whole client area itself.
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
}

void StatusBar::SetParts(std::vector<Part> newParts) {
    parts = std::move(newParts);
    // The old index could point to a different part or past the end of the new list; the next
    // mouse move finds the hovered part again.
    hot = -1;
    Layout();
    Repaint();
    if (hwnd) NotifyWinEvent(EVENT_OBJECT_REORDER, hwnd, OBJID_CLIENT, CHILDID_SELF);
}

void StatusBar::Layout() {
    partRects.resize(parts.size());
    RECT client{};
    if (hwnd) GetClientRect(hwnd, &client);
    const int height = client.bottom;
    const int left = ScaleLength(kFirstLeft, dpi);
    int right = client.right - ScaleLength(kRightMargin, dpi);
    std::vector<int> widths(parts.size(), 0);
    int messageWidth = 0;
    {
        FontDc dc(hwnd, font);
        auto measure = [&dc](const std::wstring& shown) {
            // Measures the same DrawableText result that Paint draws, so the widths match what
            // appears.
            const std::wstring text = DrawableText(dc.Dc(), shown);
            SIZE size{};
            if (!text.empty()) GetTextExtentPoint32W(dc.Dc(), text.c_str(), static_cast<int>(text.size()), &size);
            return static_cast<int>(size.cx);
        };
        // The wider of padded text and minimum wins: at 96 dpi a 40-pixel text needs 40 + 20 = 60,
        // so a minWidth of 80 gives 80. The first part is left out because it takes whatever room
        // remains.
        for (size_t i = 1; i < parts.size(); ++i)
            widths[i] = std::max(measure(parts[i].text) + ScaleLength(2 * kPartPadding, dpi),
                                 ScaleLength(parts[i].minWidth, dpi));
        if (!parts.empty() && !parts[0].text.empty()) messageWidth = measure(parts[0].text) + ScaleLength(kPartPadding, dpi);
    }
    // While the first part shows a text wider than the room left to it, the parts to its right give way,
    // nearest first, until the text fits whole.
    int othersWidth = 0;
    for (size_t i = 1; i < parts.size(); ++i) othersWidth += widths[i];
    size_t firstShown = 1;
    // Example at 96 dpi: a client 400 wide gives left 4 and right 394. With others of 100 and 80,
    // the room is 210; a message of 250 drops the 100, leaving 310, and the loop stops. An empty
    // first part has messageWidth 0 and pushes nothing out.
    while (messageWidth > 0 && firstShown < parts.size() && right - left - othersWidth < messageWidth)
        othersWidth -= widths[firstShown++];
    // Places the parts from the right edge inwards. One that gave way keeps its entry with zero
    // width, so indexes still match parts; in the example above, part 2 spans 314 to 394, part 1
    // is empty at 314 and part 0 gets 4 to 314.
    for (size_t i = parts.size(); i-- > 1;) {
        const int width = i >= firstShown ? widths[i] : 0;
        partRects[i] = RECT{right - width, 0, right, height};
        right -= width;
    }
    if (!parts.empty()) partRects[0] = RECT{left, 0, right, height};
    // A text that does not fit even so ends in an ellipsis and is given whole as the part's tooltip.
    messageCut = messageWidth > right - left;

    std::vector<TipRect> tips;
    for (size_t i = 0; i < parts.size(); ++i) {
        const RECT& r = partRects[i];
        const bool shown = r.right > r.left;
        // A hidden part gets an empty tip, and a cut message replaces the first part's own
        // tooltip.
        tips.push_back(TipRect{r, !shown ? std::wstring() : i == 0 && messageCut ? parts[0].text : parts[i].tooltip});
    }
    SyncTooltips(tooltip, hwnd, tips);
}

// Changes the first part with this kind and ignores an unknown kind. Omitting spokenText clears an
// earlier spoken name. When both strings are unchanged it returns early, without a repaint or an
// accessibility event.
void StatusBar::SetText(int kind, const std::wstring& text, const std::wstring& spokenText) {
    auto it = std::find_if(parts.begin(), parts.end(), [kind](const Part& p) { return p.kind == kind; });
    if (it == parts.end()) return;
    if (it->text == text && it->spoken == spokenText) return;
    bool lengthChanged = it->text.size() != text.size();
    it->text = text;
    it->spoken = spokenText;
    int index = static_cast<int>(it - parts.begin());
    // The first part's text decides whether the others give way to it.
    if (index == 0 || lengthChanged) Layout();
    Repaint();
    access::ItemChanged(hwnd, index);
}

void StatusBar::ClickPart(int index) {
    if (index < 0 || index >= static_cast<int>(parts.size()) || index >= static_cast<int>(partRects.size())) return;
    POINT corner{partRects[index].left, partRects[index].top};
    if (hwnd) ClientToScreen(hwnd, &corner);
    // The listener is called last and kind is passed by value, so nothing here reads parts after
    // the listener may have replaced them.
    if (listener) listener->Clicked(parts[index].kind, corner);
}

int StatusBar::HitTest(POINT point) const {
    int found = -1;
    // Parts that gave way cannot match, since PtInRect finds no point in an empty rectangle.
    for (size_t i = 0; i < parts.size() && i < partRects.size(); ++i)
        if ((parts[i].clickable || parts[i].badge) && PtInRect(&partRects[i], point)) found = static_cast<int>(i);
    return found;
}

void StatusBar::Paint(HDC dc, const RECT& client) {
    const Theme& t = CurrentTheme();
    FillSolid(dc, client, t.StatusBack);
    FillSolid(dc, RECT{0, 0, client.right, 1}, t.Border);
    HGDIOBJ oldFont = SelectObject(dc, font);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < parts.size() && i < partRects.size(); ++i) {
        const Part& part = parts[i];
        const std::wstring text = DrawableText(dc, part.text);
        RECT r = partRects[i];
        if (i > 0 && r.right <= r.left) continue;  // gave way to the first part
        bool isHot = static_cast<int>(i) == hot;
        if (part.badge) {
            int inset = ScaleLength(kBadgeInset, dpi);
            RECT pill = r;
            InflateRect(&pill, -inset, -inset);
            COLORREF fill = isHot ? BlendColor(t.Accent, t.dark ? RGB(255, 255, 255) : RGB(0, 0, 0), 15) : t.Accent;
            // The pill's own height is the corner size: a bar 24 high at 96 dpi, inset by 3 above
            // and below, gives 18.
            FillRoundRect(dc, pill, pill.bottom - pill.top, fill, fill);
            SetTextColor(dc, t.AccentText);
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &pill,
                      DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        } else {
            // Starts at y = 1 to keep the border line along the top edge visible.
            if (part.clickable && isHot) FillSolid(dc, RECT{r.left, 1, r.right, r.bottom}, t.HoverBack);
            SetTextColor(dc, i == 0 ? t.DimText : t.StatusText);
            UINT format = DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | (i == 0 ? 0 : DT_CENTER);
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
        }
    }
    SetBkMode(dc, oldMode);
    // Puts the old font back so that ours is not left selected in the DC, where a later
    // DeleteObject on it would fail.
    SelectObject(dc, oldFont);
}

LRESULT CALLBACK StatusBar::StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return BarWindowProc<StatusBar>(window, message, wParam, lParam);
}

LRESULT StatusBar::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (LRESULT result; HandleBarMessage(*this, message, wParam, lParam, &result)) return result;
    switch (message) {
    case WM_MOUSEMOVE: {
        TrackMouseLeave(hwnd, tracking);
        int newHot = HitTest(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (newHot != hot) {
            hot = newHot;
            Repaint();
        }
        // WM_SETCURSOR arrives before the mouse move it belongs to and so still sees the previous
        // hot; setting the cursor here corrects it at once.
        SetCursor(LoadCursorW(nullptr, hot >= 0 ? IDC_HAND : IDC_ARROW));
        return 0;
    }
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT) {
            SetCursor(LoadCursorW(nullptr, hot >= 0 ? IDC_HAND : IDC_ARROW));
            return TRUE;
        }
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        // Acts on the part found by the last mouse move, not on the coordinates of this message.
        if (hot >= 0 && hot < static_cast<int>(parts.size())) ClickPart(hot);
        return 0;
    case WM_MOUSELEAVE:
        // Cleared so that the next mouse move can ask for a leave message again.
        tracking = false;
        hot = -1;
        Repaint();
        return 0;
    case WM_SIZE:
        Layout();
        Repaint();
        return 0;
    case kBarDefaultAction: {
        int index = static_cast<int>(wParam);
        // Checked on arrival because the message was posted, and the parts may have changed since
        // then.
        if (index >= 0 && index < static_cast<int>(parts.size()) && (parts[index].clickable || parts[index].badge))
            ClickPart(index);
        return 0;
    }
    case WM_DESTROY:
        access::Detach(hwnd);
        if (font) DeleteObject(font);
        // Null keeps the destructor from deleting the same font again.
        font = nullptr;
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

int StatusBar::Role() { return ROLE_SYSTEM_STATUSBAR; }
std::wstring StatusBar::Name() { return {}; }
int StatusBar::Count() { return static_cast<int>(parts.size()); }

access::Item StatusBar::AccessibleItem(int index) {
    access::Item result;
    if (index < 0 || index >= static_cast<int>(parts.size())) return result;
    const Part& part = parts[index];
    // The spoken text replaces the visible one for screen readers, while the tooltip serves as the
    // description.
    result.name = part.spoken.empty() ? part.text : part.spoken;
    result.description = part.tooltip;
    if (index < static_cast<int>(partRects.size())) {
        result.location = partRects[index];
        // A part that gave way stays in the count and keeps its index, but is reported as
        // invisible.
        if (index > 0 && result.location.right <= result.location.left) result.state |= STATE_SYSTEM_INVISIBLE;
    }
    // A clickable part without a name is reported as static text and offers no action.
    if ((part.clickable || part.badge) && !result.name.empty()) {
        result.role = ROLE_SYSTEM_PUSHBUTTON;
        result.action = Tr(L"Press");
    } else {
        result.role = ROLE_SYSTEM_STATICTEXT;
    }
    return result;
}

void StatusBar::DoDefault(int index) {
    // Posted rather than called, so the accessibility caller gets its answer without waiting for
    // what the listener does.
    if (hwnd) PostMessageW(hwnd, kBarDefaultAction, static_cast<WPARAM>(index), 0);
}
