/*
 * Draws and runs a strip of document tabs in one child window and describes the same tabs to
 * screen readers. Layout turns items into unscrolled rectangles, the overflow state, the list
 * button and a limited scroll; painting, hit testing and accessibility read those results, so a
 * change to items has to be laid out before they run. Clicks, wheel and menu choices go to the
 * listener and leave the selection alone; selected changes through Select, or shifts with its tab
 * in Insert, Remove and Move. Dragging differs: the bar moves the tab itself and reports it
 * afterwards.
 */
#include "shell/TabBar.h"

#include <oleacc.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"

namespace {

constexpr wchar_t kClassName[] = L"OrvaneTabBar";

// Lengths at 96 dpi.
constexpr int kHeight = 32;
constexpr int kTextMargin = 12;
constexpr int kCloseColumn = 20;
constexpr int kLockColumn = 14;
// TabWidth clamps to this range; text that no longer fits is cut with an ellipsis in Paint.
constexpr int kMinTab = 70;
constexpr int kMaxTab = 240;
constexpr int kListButton = 28;
constexpr int kStrip = 2;
constexpr int kSeparatorInset = 8;
constexpr int kDot = 8;
constexpr int kCloseCorner = 4;
constexpr int kGlyphSize = 9;
constexpr int kChevronSize = 10;

// Private use code points, which have no shape of their own in Unicode, so they are drawn with an
// icon font and not with textFont.
constexpr wchar_t kLockGlyph = 0xE72E;
constexpr wchar_t kCloseGlyph = 0xE8BB;
constexpr wchar_t kChevronGlyph = 0xE70D;


// The signed macros matter: while the mouse is captured, points left of or above the bar are
// negative, and LOWORD would turn -5 into 65531.
POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

}  // namespace

// The WM_DESTROY handler also deletes the fonts and clears the handles, so the null checks here
// keep a font from being deleted twice.
TabBar::~TabBar() {
    DestroyBarWindow(hwnd);
    if (textFont) DeleteObject(textFont);
    if (iconFont) DeleteObject(iconFont);
}

// The window comes first because the tooltip needs it as owner and UpdateDpi reads its DPI; the
// tooltip precedes UpdateDpi, which themes it and runs the first layout.
bool TabBar::Create(HWND parent) {
    if (!CreateBarWindow(kClassName, TabBar::StaticWndProc, parent, this) || !hwnd) return false;
    tooltip = CreateTooltip(hwnd);
    UpdateDpi();
    return true;
}

int TabBar::Height() const { return ScaleLength(kHeight, dpi); }

void TabBar::UpdateDpi() { ApplyDpi(DpiOf(hwnd)); }

void TabBar::ApplyDpi(int newDpi) {
    dpi = newDpi > 0 ? newDpi : 96;
    if (textFont) DeleteObject(textFont);
    if (iconFont) DeleteObject(iconFont);
    textFont = CreateUiFont(static_cast<UINT>(dpi), 0, false);
    iconFont = CreateIconFont(dpi, kGlyphSize);
    for (Item& item : items) item.width = 0;  // measured again in the new fonts
    ThemeTooltip(tooltip);
    // Layout has to follow the new fonts, since it measures the cleared tabs with textFont.
    Layout();
    Repaint();
}

// Gives 0 while there is no window, so a layout before Create still works but counts any tab as
// overflowing.
int TabBar::ClientWidth() const {
    RECT client{};
    if (hwnd) GetClientRect(hwnd, &client);
    return client.right - client.left;
}

int TabBar::VisibleLimit() const { return overflow ? listButton.left : ClientWidth(); }

// Width is the scaled fixed parts plus the text, then clamped. At 96 dpi, text 100 wide gives 24 +
// 20 + 100 = 144, or 158 with the lock; text 10 wide gives 54, raised to 70. The caller must have
// selected textFont into the DC.
int TabBar::TabWidth(HDC dc, const Item& item) const {
    SIZE size{};
    if (!item.text.empty()) GetTextExtentPoint32W(dc, item.text.c_str(), static_cast<int>(item.text.size()), &size);
    int width = 2 * kTextMargin + (item.readOnly ? kLockColumn : 0) + kCloseColumn;
    width = ScaleLength(width, dpi) + size.cx;
    return std::clamp(width, ScaleLength(kMinTab, dpi), ScaleLength(kMaxTab, dpi));
}

// Rebuilds everything derived from items and the client width. Calling it again without a change
// is cheap and harmless, so the wheel handler uses it just to bring scroll back into range.
void TabBar::Layout() {
    bool oldOverflow = overflow;
    tabRects.clear();
    tabRects.reserve(items.size());
    // Each tab is measured once: a layout after one more tab measures that tab only.
    HDC dc = nullptr;
    HGDIOBJ old = nullptr;
    int x = 0, height = Height();
    for (Item& item : items) {
        if (item.width <= 0) {
            // The DC is fetched at the first unmeasured tab, so a layout after a scroll or resize
            // needs none.
            if (!dc) {
                dc = GetDC(hwnd);
                old = SelectObject(dc, textFont);
            }
            item.width = TabWidth(dc, item);
        }
        tabRects.push_back(RECT{x, 0, x + item.width, height});
        x += item.width;
    }
    if (dc) {
        SelectObject(dc, old);
        ReleaseDC(hwnd, dc);
    }
    totalWidth = x;
    int cw = ClientWidth();
    // Tabs that exactly fill the client do not overflow; the list button takes space only once
    // they are wider.
    overflow = cw < totalWidth;
    if (overflow) listButton = RECT{cw - ScaleLength(kListButton, dpi), 0, cw, height};
    else listButton = RECT{cw, 0, cw, height};
    int lw = overflow ? ScaleLength(kListButton, dpi) : 0;
    // The furthest scroll puts the last tab's right edge at the list button. With tabs 1000 wide,
    // a client of 400 and a button of 28, the limit is 628, and 1000 - 628 = 372 = 400 - 28. The
    // inner max keeps the upper bound from falling below 0 when the tabs fit.
    scroll = std::clamp(scroll, 0, std::max(0, totalWidth + lw - cw));
    SyncTips();
    // The list button counts as one more accessible child, so its coming or going changes the
    // child list even when the tabs stay the same.
    if (overflow != oldOverflow && hwnd) NotifyWinEvent(EVENT_OBJECT_REORDER, hwnd, OBJID_CLIENT, CHILDID_SELF);
}

void TabBar::SyncTips() {
    if (!hwnd || !tooltip) return;
    if (!tipsPending) PostMessageW(hwnd, kBarSyncTips, 0, 0);
    tipsPending = true;
}

void TabBar::SyncTipsNow() {
    // Cleared before the work, so that a later change posts a new request.
    tipsPending = false;
    std::vector<TipRect> tips;
    tips.reserve(items.size());
    // Rectangles are taken with the scroll of this moment, which is why scrolling has to ask for
    // new tooltips too.
    for (size_t i = 0; i < items.size() && i < tabRects.size(); ++i)
        tips.push_back(TipRect{ScrolledRect(static_cast<int>(i)), items[i].tooltip});
    SyncTooltips(tooltip, hwnd, tips);
}

void TabBar::Repaint() {
    // No background erase is requested, because Paint fills the whole client area itself.
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
}

void TabBar::Reordered() {
    Layout();
    Repaint();
    if (hwnd) NotifyWinEvent(EVENT_OBJECT_REORDER, hwnd, OBJID_CLIENT, CHILDID_SELF);
}

// An index out of range is clamped, so a large one appends. The selection stays on the same tab:
// with selected 2, inserting at 1 makes it 3. The first tab put into an empty bar becomes selected
// without a call to the listener.
void TabBar::Insert(int index, Item item) {
    int count = static_cast<int>(items.size());
    index = std::clamp(index, 0, count);
    items.insert(items.begin() + index, std::move(item));
    if (selected >= index) ++selected;
    else if (selected == -1) selected = 0;
    Reordered();
}

void TabBar::Remove(int index) {
    if (index < 0 || index >= static_cast<int>(items.size())) return;
    items.erase(items.begin() + index);
    // Two cases move the selection down by one: a tab before it went away, or the selected tab was
    // the last one. If the selected tab had a successor, the number stays and now means that
    // successor.
    if (index < selected || selected >= static_cast<int>(items.size())) --selected;
    if (items.empty()) selected = -1;
    // The old hover index may now name another tab or none; the next mouse move finds it again.
    hot = -1;
    Reordered();
}

// Replaces a tab's data and does just the work the difference calls for: new text or a changed
// lock needs measuring and layout, a new tooltip needs only the tooltips.
void TabBar::SetItem(int index, const Item& item) {
    if (index < 0 || index >= static_cast<int>(items.size())) return;
    Item& current = items[index];
    bool widthChanged = current.text != item.text || current.readOnly != item.readOnly;
    bool tipChanged = current.tooltip != item.tooltip;
    bool changed = widthChanged || tipChanged || current.modified != item.modified;
    // The measured width belongs to the bar, so the width in the caller's item is ignored: the old
    // one is kept, or 0 asks Layout to measure again.
    const int width = current.width;
    current = item;
    current.width = widthChanged ? 0 : width;
    if (widthChanged) Layout();
    else if (tipChanged) SyncTips();  // a new path under the same name must not leave the old tooltip
    Repaint();
    if (changed) access::ItemChanged(hwnd, index);
}

// Here to is the tab's final index, after it has been taken out, so no correction is needed when
// moving right.
void TabBar::Move(int from, int to) {
    int count = static_cast<int>(items.size());
    if (from == to || from < 0 || to < 0 || from >= count || to >= count) return;
    Item item = std::move(items[from]);
    items.erase(items.begin() + from);
    items.insert(items.begin() + to, std::move(item));
    // Keeps the same tab selected. Moving 1 to 3 shifts tabs 2 and 3 left, so selected 2 becomes
    // 1; moving 3 to 1 shifts 1 and 2 right, so selected 2 becomes 3.
    if (selected == from) selected = to;
    else if (from < selected && selected <= to) --selected;
    else if (to <= selected && selected < from) ++selected;
    Reordered();
}

// Does not call the listener, so an owner can call it from Selected without a loop. An index of -1
// clears the selection: EnsureVisible ignores it and no event is sent.
void TabBar::Select(int index) {
    bool changed = index != selected;
    selected = index;
    EnsureVisible(index);
    Repaint();
    // Accessible child ids start at 1, since 0 is CHILDID_SELF, the bar itself.
    if (changed && index >= 0 && hwnd) NotifyWinEvent(EVENT_OBJECT_SELECTION, hwnd, OBJID_CLIENT, index + 1);
}

void TabBar::SetActivePane(bool active) {
    if (active == activePane) return;
    activePane = active;
    Repaint();
}

// Scrolls by the least amount that shows the tab. With a client of 400 and a list button of 28, a
// tab ending at 500 needs scroll 500 + 28 - 400 = 128, which puts its right edge at 372. It relies
// on tabRects being current.
void TabBar::EnsureVisible(int index) {
    if (index < 0 || index >= static_cast<int>(tabRects.size())) return;
    int lw = overflow ? ScaleLength(kListButton, dpi) : 0;
    int cw = ClientWidth();
    const RECT& tab = tabRects[index];
    int before = scroll;
    if (tab.left < scroll) scroll = tab.left;
    else if (tab.right > cw + scroll - lw) scroll = tab.right + lw - cw;
    if (scroll < 0) scroll = 0;
    SyncTips();
    if (scroll != before) Repaint();
}

// The index must be valid for tabRects; it is not checked here.
RECT TabBar::ScrolledRect(int index) const {
    RECT r = tabRects[index];
    OffsetRect(&r, -scroll, 0);
    return r;
}

RECT TabBar::CloseBoxRect(int index) const {
    RECT r = ScrolledRect(index);
    int right = r.right - ScaleLength(4, dpi);
    return RECT{right - ScaleLength(kCloseColumn, dpi), r.top + ScaleLength(6, dpi), right,
                r.bottom - ScaleLength(6, dpi)};
}

int TabBar::HitTest(POINT point, bool* onClose) const {
    if (onClose) *onClose = false;
    // Tested before the tabs, because scrolled tabs can extend beneath the list button and would
    // otherwise take its clicks.
    if (overflow && PtInRect(&listButton, point)) return -2;
    for (int i = 0; i < static_cast<int>(tabRects.size()); ++i) {
        RECT r = ScrolledRect(i);
        if (PtInRect(&r, point)) {
            if (onClose) {
                RECT box = CloseBoxRect(i);
                *onClose = PtInRect(&box, point) != FALSE;
            }
            return i;
        }
    }
    return -1;
}

// Ids start at 1 because TrackPopupMenu returns 0 when nothing is chosen. An ampersand is doubled,
// since a menu would take a single one as a mnemonic mark: "R&D" becomes "R&&D".
HMENU TabBar::BuildListMenu() const {
    HMENU menu = CreatePopupMenu();
    for (size_t i = 0; i < items.size(); ++i) {
        std::wstring text = ReplaceAll(items[i].text, L"&", L"&&");
        if (items[i].modified) text += L" \x25CF";
        UINT flags = MF_STRING | (static_cast<int>(i) == selected ? MF_CHECKED : 0);
        AppendMenuW(menu, flags, i + 1, text.c_str());
    }
    return menu;
}

void TabBar::ShowList() {
    HMENU menu = BuildListMenu();
    POINT corner{listButton.right, listButton.bottom};
    ClientToScreen(hwnd, &corner);
    // With TPM_RETURNCMD the call waits for the menu to close and returns the id, so the choice
    // goes to the listener and not out as WM_COMMAND.
    int chosen = static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTALIGN, corner.x,
                                                 corner.y, 0, hwnd, nullptr));
    DestroyMenu(menu);
    if (chosen > 0 && listener) listener->Selected(this, chosen - 1);
}

void TabBar::Paint(HDC dc, const RECT& client) {
    const Theme& t = CurrentTheme();
    auto S = [this](int v) { return ScaleLength(v, dpi); };
    FillSolid(dc, client, t.TabBarBack);
    FillSolid(dc, RECT{client.left, client.bottom - 1, client.right, client.bottom}, t.Border);

    HGDIOBJ oldFont = SelectObject(dc, textFont);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    int limit = VisibleLimit();
    int saved = SaveDC(dc);
    // Tabs are clipped at the list button's edge. SaveDC comes before the clip so that RestoreDC
    // can remove it before the button is drawn.
    IntersectClipRect(dc, 0, 0, limit, client.bottom);
    for (int i = 0; i < static_cast<int>(items.size()) && i < static_cast<int>(tabRects.size()); ++i) {
        RECT r = ScrolledRect(i);
        if (r.right <= 0 || r.left >= limit) continue;
        const Item& item = items[i];
        bool isSelected = i == selected;
        bool isHot = i == hot;
        if (isSelected) {
            // The selected tab fills its full height and so covers the bar's bottom line, while a
            // hovered one stops a pixel short and leaves the line visible.
            FillSolid(dc, r, t.TabActiveBack);
            FillSolid(dc, RECT{r.left, r.top, r.right, r.top + S(kStrip)}, activePane ? t.Accent : t.Border);
            FillSolid(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, t.Border);
            FillSolid(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, t.Border);
        } else {
            if (isHot) FillSolid(dc, RECT{r.left, r.top, r.right, r.bottom - 1}, t.HoverBack);
            FillSolid(dc, RECT{r.right - 1, r.top + S(kSeparatorInset), r.right, r.bottom - S(kSeparatorInset)},
                      t.Border);
        }
        int textLeft = r.left + S(kTextMargin);
        if (item.readOnly) {
            DrawGlyph(dc, iconFont, kLockGlyph, RECT{textLeft, r.top, textLeft + S(kLockColumn), r.bottom},
                      t.DimText);
            textLeft += S(kLockColumn);
        }
        COLORREF c = isSelected ? t.TabActiveText : t.TabText;
        RECT textRect{textLeft, r.top, r.right - S(6) - S(kCloseColumn), r.bottom};
        SetTextColor(dc, c);
        DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &textRect,
                  DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);

        // The close column shows one thing at a time: the close glyph under the mouse, else the
        // dot of a modified tab, else the glyph on the selected tab. Other tabs leave it empty.
        RECT box = CloseBoxRect(i);
        if (!isHot) {
            if (item.modified) {
                int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2, d = S(kDot);
                HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(DC_BRUSH));
                HGDIOBJ oldPen = SelectObject(dc, GetStockObject(DC_PEN));
                SetDCBrushColor(dc, c);
                SetDCPenColor(dc, c);
                // The far edges are the near ones plus d, so an odd size survives the halving: d =
                // 9 runs from -4 to +5.
                Ellipse(dc, cx - d / 2, cy - d / 2, cx - d / 2 + d, cy - d / 2 + d);
                SelectObject(dc, oldPen);
                SelectObject(dc, oldBrush);
            } else if (isSelected) {
                DrawGlyph(dc, iconFont, kCloseGlyph, box, c);
            }
        } else {
            if (hotClose) FillRoundRect(dc, box, S(kCloseCorner), t.PressedBack, t.PressedBack);
            DrawGlyph(dc, iconFont, kCloseGlyph, box, c);
        }
    }
    RestoreDC(dc, saved);
    if (overflow) {
        if (hot == -2) FillSolid(dc, listButton, t.HoverBack);
        HFONT chevron = CreateIconFont(dpi, kChevronSize);
        DrawGlyph(dc, chevron, kChevronGlyph, listButton, t.WindowText);
        DeleteObject(chevron);
    }
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

LRESULT CALLBACK TabBar::StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return BarWindowProc<TabBar>(window, message, wParam, lParam);
}

LRESULT TabBar::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages the bars have in common are tried first; result is used only when the helper
    // reports that it handled the message.
    if (LRESULT result; HandleBarMessage(*this, message, wParam, lParam, &result)) return result;
    int count = static_cast<int>(items.size());
    switch (message) {
    case WM_MOUSEMOVE: {
        TrackMouseLeave(hwnd, tracking);
        POINT pt = PointOf(lParam);
        if (pressing && GetCapture() == hwnd) {
            if (!dragging) {
                // A press becomes a drag only past the system's drag distance, so a slightly shaky
                // click does not reorder tabs.
                if (std::abs(pt.x - pressPoint.x) > GetSystemMetricsForDpi(SM_CXDRAG, static_cast<UINT>(dpi)) ||
                    std::abs(pt.y - pressPoint.y) > GetSystemMetricsForDpi(SM_CYDRAG, static_cast<UINT>(dpi)))
                    dragging = true;
            }
            if (dragging) {
                int height = Height();
                // More than one bar height above or below counts as outside. At a height of 32
                // that is y < -32 or y > 64; the tab keeps its last place there, and the button-up
                // case uses the same limits to report DraggedOut.
                if (pt.y < -height || pt.y > 2 * height) {
                    SetCursor(LoadCursorW(nullptr, IDC_SIZEALL));
                    return 0;
                }
                SetCursor(LoadCursorW(nullptr, IDC_ARROW));
                int target = -1;
                for (int i = 0; i < count; ++i) {
                    RECT r = ScrolledRect(i);
                    if (r.left <= pt.x && pt.x < r.right) target = i;
                }
                // Left of the bar means the first place, and past the last tab means the last.
                if (pt.x < 0) target = 0;
                else if (target < 0) target = count - 1;
                if (target >= 0 && dragIndex >= 0 && target != dragIndex) {
                    int from = dragIndex;
                    Move(from, target);
                    // dragIndex follows the tab, so the next mouse move compares with its new
                    // place and does not move it again.
                    dragIndex = target;
                    if (listener) listener->Moved(this, from, target);
                }
                return 0;
            }
        }
        bool onClose = false;
        int newHot = HitTest(pt, &onClose);
        if (newHot != hot || onClose != hotClose) {
            hot = newHot;
            hotClose = onClose;
            Repaint();
        }
        return 0;
    }
    case WM_LBUTTONDOWN: {
        POINT pt = PointOf(lParam);
        bool onClose = false;
        int hit = HitTest(pt, &onClose);
        if (hit == -2) {
            ShowList();
        } else if (hit >= 0) {
            if (onClose) {
                // A press on a close box only remembers the tab; the close is requested on release
                // over the same box, so sliding off cancels it.
                pressedClose = hit;
            } else {
                if (listener) listener->Selected(this, hit);
                dragging = false;
                pressing = true;
                dragIndex = hit;
                pressPoint = pt;
            }
            SetCapture(hwnd);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        POINT pt = PointOf(lParam);
        // The press state is copied and cleared before the capture is released, because
        // ReleaseCapture sends WM_CAPTURECHANGED, whose handler resets it as well.
        int closeIndex = pressedClose, draggedIndex = dragIndex;
        bool wasDragging = dragging;
        pressedClose = -1;
        pressing = dragging = false;
        dragIndex = -1;
        if (GetCapture() == hwnd) ReleaseCapture();
        if (closeIndex < 0) {
            int height = Height();
            if (wasDragging && draggedIndex >= 0 && (pt.y < -height || pt.y > 2 * height) && listener) {
                POINT screen = pt;
                ClientToScreen(hwnd, &screen);
                listener->DraggedOut(this, draggedIndex, screen);
            }
        } else {
            bool onClose = false;
            if (HitTest(pt, &onClose) == closeIndex && onClose && listener) listener->CloseRequested(this, closeIndex);
        }
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        if (HitTest(PointOf(lParam)) == -1 && listener) listener->NewTab(this);
        return 0;
    case WM_RBUTTONUP: {
        POINT pt = PointOf(lParam);
        int hit = HitTest(pt);
        if (hit >= 0 && listener) {
            POINT screen = pt;
            ClientToScreen(hwnd, &screen);
            listener->ContextMenu(this, hit, screen);
        }
        return 0;
    }
    case WM_MBUTTONUP: {
        int hit = HitTest(PointOf(lParam));
        if (hit >= 0 && listener) listener->CloseRequested(this, hit);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        int delta = GET_WHEEL_DELTA_WPARAM(wParam);
        if (overflow) {
            // One wheel notch is 120, so it scrolls 60 pixels; Layout then limits the result and
            // refreshes the tooltips.
            scroll -= delta / 2;
            Layout();
            Repaint();
        } else if (count > 1 && listener) {
            // Wheel up goes to the previous tab, wheel down to the next, both wrapping. With 5
            // tabs and the last selected, down gives (4 + 2 + 4) % 5 = 0; from tab 0, up gives 4.
            // Adding count - 1 avoids a negative remainder.
            listener->Selected(this, (selected + (delta < 1 ? 2 : 0) + count - 1) % count);
        }
        return 0;
    }
    // Also arrives when another window takes the capture, which ends a press or drag without
    // reporting it.
    case WM_CAPTURECHANGED:
        pressing = dragging = false;
        pressedClose = -1;
        return 0;
    case WM_MOUSELEAVE:
        hotClose = tracking = false;
        hot = -1;
        Repaint();
        return 0;
    case WM_SIZE:
        Layout();
        EnsureVisible(selected);
        Repaint();
        return 0;
    case kBarSyncTips:
        SyncTipsNow();
        return 0;
    case kBarDefaultAction: {
        // The message was posted, so the tabs may have changed since; the index is checked against
        // the current count, where count itself means the list button.
        int index = static_cast<int>(wParam);
        if (index >= 0 && index < count) {
            if (listener) listener->Selected(this, index);
        } else if (index == count && overflow) {
            ShowList();
        }
        return 0;
    }
    case WM_DESTROY:
        access::Detach(hwnd);
        if (textFont) DeleteObject(textFont);
        if (iconFont) DeleteObject(iconFont);
        textFont = iconFont = nullptr;
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

int TabBar::Role() { return ROLE_SYSTEM_PAGETABLIST; }
std::wstring TabBar::Name() { return Tr(L"Documents"); }
int TabBar::Count() { return static_cast<int>(items.size()) + (overflow ? 1 : 0); }

access::Item TabBar::AccessibleItem(int index) {
    access::Item result;
    int count = static_cast<int>(items.size());
    if (index >= 0 && index < count && index < static_cast<int>(tabRects.size())) {
        const Item& item = items[index];
        if (item.modified && item.readOnly) result.name = Format(L"{0}, modified, read-only", item.text);
        else if (item.modified) result.name = Format(L"{0}, modified", item.text);
        else if (item.readOnly) result.name = Format(L"{0}, read-only", item.text);
        else result.name = item.text;
        result.description = item.tooltip;
        result.role = ROLE_SYSTEM_PAGETAB;
        result.location = ScrolledRect(index);
        if (index == selected) result.state |= STATE_SYSTEM_SELECTED;
        // The same test Paint uses to skip a tab that is scrolled out or lies wholly behind the
        // list button.
        if (result.location.right < 1 || result.location.left >= VisibleLimit()) result.state |= STATE_SYSTEM_OFFSCREEN;
        result.action = Tr(L"Switch");
    } else if (index == count && overflow) {
        result.name = Tr(L"List all documents");
        result.location = listButton;
        result.role = ROLE_SYSTEM_PUSHBUTTON;
        result.action = Tr(L"Press");
    }
    return result;
}

// Posting lets the caller return at once, before the listener or the modal list menu runs.
void TabBar::DoDefault(int index) {
    if (hwnd) PostMessageW(hwnd, kBarDefaultAction, static_cast<WPARAM>(index), 0);
}
