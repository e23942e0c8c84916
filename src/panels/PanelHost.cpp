/*
 * Keeps the docked panels of one window in three regions, left, right and bottom, each with a
 * header of tabs above the active panel. Show and ApplyMode compare or change the panel mask of
 * the current mode, make panels on demand through Get and edit a region's tab list; Select then
 * decides which panel window is visible. Layout cuts the regions out of the window's area and
 * PlaceRegion moves headers and panels there. The tab list is the shared state: painting, clicks
 * and accessibility read it together with the rectangles from MeasureTabs. Show does not move the
 * regions, so the window's Layout has to follow it.
 */
#include "panels/PanelHost.h"

#include <oleacc.h>
#include <windowsx.h>

#include <algorithm>
#include <utility>

#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "shell/BarDrawing.h"
#include "shell/Host.h"

namespace panels {

// A kind has at most one tab per list. The new one goes to the end and is not made active; callers
// do that through Select.
bool AddTab(TabList& list, int kind) {
    if (std::find(list.tabs.begin(), list.tabs.end(), kind) != list.tabs.end()) return false;
    list.tabs.push_back(kind);
    return true;
}

bool RemoveTab(TabList& list, int kind) {
    const auto removed = std::erase(list.tabs, kind);
    if (removed == 0) return false;
    // When the active tab goes, the last remaining one takes over: {7, 8, 10} with 8 active
    // becomes {7, 10} with 10 active. An emptied list has -1. Removing another tab leaves the
    // active one alone.
    if (list.active == kind) list.active = list.tabs.empty() ? -1 : list.tabs.back();
    return true;
}

// The range test comes first because it also keeps the shift valid. With mask 0x102 (kinds 1 and
// 8) in Advanced mode, Output is wanted, but Project is not, since its lowest mode is Expert. The
// comparison relies on the UiMode values rising from Simple to Expert.
bool PanelWanted(int panelsMask, int kind, UiMode mode) {
    if (kind < 0 || kind >= kPanelKindCount || !(panelsMask & (1 << kind))) return false;
    return mode != UiMode::Simple && mode >= PanelLowestMode(kind);
}

// Clears the bits of the shown kinds and leaves the rest, so a panel that is set but not shown
// keeps its bit: 0x102 with only kind 8 shown gives 0x002.
int MaskAfterHideAll(int panelsMask, const std::vector<int>& shownKinds) {
    for (int kind : shownKinds)
        if (kind >= 0 && kind < kPanelKindCount) panelsMask &= ~(1 << kind);
    return panelsMask;
}

// Cuts the regions off the area one after another, and the order shapes the result: left and right
// take the full height, then the bottom takes what lies between them. Stored sizes are in 96-DPI
// units and are scaled here. A side without tabs takes no space and has no splitter.
RegionLayout LayoutRegions(RECT area, const bool hasTabs[3], const ModeLayout& sizes, int dpi) {
    RegionLayout out;
    const int s = MulDiv(kSplitterSize, dpi, 96);
    if (hasTabs[0]) {
        // At most half the width goes to the region, so the editor keeps some room in a small
        // window. For an area 1000 wide at 96 DPI, a LeftWidth of 700 is held to 500.
        const int w = std::min(static_cast<int>(area.right - area.left) / 2, MulDiv(sizes.LeftWidth, dpi, 96));
        out.regions[0] = {area.left, area.top, area.left + w, area.bottom};
        out.splitters[0] = {area.left + w, area.top, area.left + w + s, area.bottom};
        area.left += w + s;
    }
    if (hasTabs[1]) {
        // Half of what the left region and its splitter have left over, not half of the original
        // width.
        const int w = std::min(static_cast<int>(area.right - area.left) / 2, MulDiv(sizes.RightWidth, dpi, 96));
        out.regions[1] = {area.right - w, area.top, area.right, area.bottom};
        out.splitters[1] = {area.right - w - s, area.top, area.right - w, area.bottom};
        area.right -= w + s;
    }
    if (hasTabs[2]) {
        // The bottom may take up to two thirds: in an area 600 high, a BottomHeight of 500 is held
        // to 400.
        const int h = std::min(static_cast<int>(area.bottom - area.top) * 2 / 3, MulDiv(sizes.BottomHeight, dpi, 96));
        out.regions[2] = {area.left, area.bottom - h, area.right, area.bottom};
        out.splitters[2] = {area.left, area.bottom - h - s, area.right, area.bottom - h};
        area.bottom -= h + s;
    }
    out.rest = area;
    return out;
}

// Lays the tabs from left to right after the margin and pins the close button to the right edge.
// The result has one rectangle per label, in the same order, which lets callers use one index for
// both.
HeaderTabs MeasureHeaderTabs(const std::vector<int>& labelWidths, int clientWidth, int clientHeight, int dpi) {
    HeaderTabs out;
    std::vector<int> widths;
    int64_t sum = 0;
    for (int text : labelWidths) {
        widths.push_back(text + MulDiv(kTabPadding, dpi, 96));
        sum += widths.back();
    }
    const int margin = MulDiv(kTabStripMargin, dpi, 96);
    const int closeWidth = MulDiv(kCloseWidth, dpi, 96);
    const int avail = std::max(0, clientWidth - margin - closeWidth);
    // Tabs that do not fit shrink in proportion to their width, but not below the minimum. With
    // 200 pixels available, widths of 100, 150 and 150 become 50, 75 and 75 if the minimum allows.
    // The product is taken in 64 bits so that it cannot overflow, and the test of sum keeps the
    // division from zero.
    if (avail < sum && sum > 0) {
        const int minimum = MulDiv(kTabMinWidth, dpi, 96);
        for (int& w : widths) w = std::max<int>(minimum, static_cast<int>(static_cast<int64_t>(avail) * w / sum));
    }
    int x = margin;
    for (int w : widths) {
        out.tabs.push_back({x, 0, x + w, clientHeight});
        x += w;
    }
    out.close = {clientWidth - closeWidth, 0, clientWidth, clientHeight};
    return out;
}

}  // namespace panels

namespace {

constexpr wchar_t kHeaderClass[] = L"OrvanePanelHeader";
constexpr wchar_t kCloseGlyph = 0xE8BB;

}  // namespace

LRESULT CALLBACK PanelHeaderWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The user data holds the host, not the region, so the region is found by its header handle.
    // During creation neither is set yet, and messages take the default path.
    auto* host = reinterpret_cast<PanelHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (host)
        for (PanelHost::Region& region : host->regions)
            if (region.header == window) return host->HeaderMessage(region, message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

// ---- Making and tearing down ----

PanelHost::PanelHost(WindowHost* owner) : frame(owner) {
    for (int side = 0; side < 3; ++side) {
        regions[side].host = this;
        regions[side].side = side;
    }
    // Sets dpi as well as the fonts, both of which the headers need for measuring and painting.
    UpdateFonts(true);
    RegisterPanelClass(kHeaderClass, PanelHeaderWindowProc);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HWND parent = frame ? frame->Window() : nullptr;
    // Without a parent window the headers stay null, which the methods using them test for.
    if (!parent) return;
    for (Region& region : regions) {
        region.header = CreateWindowExW(0, kHeaderClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent, nullptr,
                                        instance, nullptr);
        if (region.header) SetWindowLongPtrW(region.header, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
}

PanelHost::~PanelHost() {
    // Windows first, so that no panel's destructor sees a live window.
    for (auto& panel : panels_)
        if (panel && panel->hwnd) DestroyWindow(panel->hwnd);
    // The handle is cleared after DestroyWindow, because WM_DESTROY must still find its region to
    // detach the accessibility object.
    for (Region& region : regions) {
        if (region.header) DestroyWindow(region.header);
        region.header = nullptr;
    }
    if (headerFont_) DeleteObject(headerFont_);
    if (iconFont_) DeleteObject(iconFont_);
    headerFont_ = iconFont_ = nullptr;
    // The windows are gone and WM_NCDESTROY has cleared each hwnd, so ~Panel has nothing left to
    // destroy.
    for (auto& panel : panels_) panel.reset();
}

int PanelHost::WindowDpi() const {
    // The window keeps its DPI, also across WM_DPICHANGED.
    if (frame && frame->Window()) return frame->Dpi() > 0 ? frame->Dpi() : 96;
    return DpiOf(nullptr);
}

void PanelHost::UpdateFonts(bool force) {
    // Refreshed even when the fonts are kept, since the layout and painting code scales by this
    // value.
    dpi = WindowDpi();
    if (!force && headerFont_ && iconFont_ && dpi == fontDpi_) return;
    if (headerFont_) DeleteObject(headerFont_);
    if (iconFont_) DeleteObject(iconFont_);
    headerFont_ = CreateUiFont(static_cast<UINT>(dpi), 0, false);
    iconFont_ = CreateIconFont(dpi, 9);
    fontDpi_ = dpi;
}

// ---- Panels and tabs ----

Panel* PanelHost::Get(int kind, bool create) {
    if (kind < 0 || kind >= kPanelKindCount) return nullptr;
    auto& slot = panels_[static_cast<size_t>(kind)];
    if (!slot && create) {
        std::unique_ptr<Panel> panel = CreatePanel(kind);
        if (!panel) return nullptr;
        // Set before Create, so that the panel can reach its window while it builds its controls.
        panel->frame = frame;
        if (!panel->Create(frame ? frame->Window() : nullptr)) {
            // Destroyed while the panel object is still whole, so its own HandleMessage can see
            // the closing messages.
            if (panel->hwnd) DestroyWindow(panel->hwnd);
            return nullptr;
        }
        ShowWindow(panel->hwnd, SW_HIDE);
        // Stored only after Create has succeeded. A failed panel leaves the slot empty, and the
        // next call with create tries again.
        slot = std::move(panel);
    }
    return slot.get();
}

// True for a panel that has a tab, also when another tab covers it; it does not mean visible on
// screen.
bool PanelHost::IsShown(int kind) const {
    if (kind < 0 || kind >= kPanelKindCount || !panels_[static_cast<size_t>(kind)]) return false;
    const auto& tabs = regions[static_cast<size_t>(PanelRegionOf(kind))].list.tabs;
    return std::find(tabs.begin(), tabs.end(), kind) != tabs.end();
}

// Makes a tab the active one and shows its panel window while hiding the others of the region. It
// neither adds a tab nor moves the focus, nor does it call Shown; SelectTab and Show add those
// steps.
void PanelHost::Select(int side, int kind) {
    if (side < 0 || side > 2) return;
    Region& region = regions[static_cast<size_t>(side)];
    region.list.active = kind;
    for (int k : region.list.tabs)
        if (Panel* panel = Get(k, false); panel && panel->hwnd) ShowWindow(panel->hwnd, k == kind ? SW_SHOW : SW_HIDE);
    if (!region.header) return;
    InvalidateRect(region.header, nullptr, FALSE);
    const auto& tabs = region.list.tabs;
    const auto at = std::find(tabs.begin(), tabs.end(), kind);
    if (at == tabs.end()) return;
    // Accessibility child ids start at 1, so the tab at index 2 is child 3. The call below takes
    // an index from 0 instead, and the close button's index equals the number of tabs.
    NotifyWinEvent(EVENT_OBJECT_SELECTION, region.header, OBJID_CLIENT, static_cast<LONG>(at - tabs.begin()) + 1);
    access::ItemChanged(region.header, static_cast<int>(tabs.size()));  // the close button names the panel
}

// The path of a tab chosen by mouse or screen reader: besides Select, the panel is told that it is
// visible and gets the focus.
void PanelHost::SelectTab(int side, int index) {
    if (side < 0 || side > 2) return;
    const auto& tabs = regions[static_cast<size_t>(side)].list.tabs;
    if (index < 0 || static_cast<size_t>(index) >= tabs.size()) return;
    const int kind = tabs[static_cast<size_t>(index)];
    Select(side, kind);
    if (Panel* panel = Get(kind, false)) {
        panel->Shown();
        Focus(kind, panel);
    }
}

void PanelHost::Focus(int kind, Panel* panel) {
    panel->Focus();
    // While another window is active, the kind is remembered so that RestoreFocus can return the
    // focus to this panel.
    if (frame && GetActiveWindow() != frame->Window()) focusKind_ = kind;
}

namespace {

bool HoldsFocus(const Panel* panel, HWND focus) {
    return panel && panel->hwnd && focus && (focus == panel->hwnd || IsChild(panel->hwnd, focus));
}

}  // namespace

// Remembers which shown panel contains the focus window given, or -1 when none does, for
// RestoreFocus to use.
void PanelHost::Deactivated(HWND focus) {
    focusKind_ = -1;
    for (int kind = 0; kind < kPanelKindCount; ++kind)
        if (IsShown(kind) && HoldsFocus(Get(kind, false), focus)) focusKind_ = kind;
}

bool PanelHost::RestoreFocus() {
    // Reading the kind also clears it, so one record restores the focus at most once.
    const int kind = std::exchange(focusKind_, -1);
    if (kind < 0 || !IsShown(kind)) return false;
    Panel* panel = Get(kind, false);
    if (!panel || !panel->hwnd || !IsWindowVisible(panel->hwnd)) return false;
    panel->Focus();
    // Checked afterwards because a panel's Focus may do nothing, as the base version does. True
    // therefore means that the focus really is in the panel.
    return HoldsFocus(panel, GetFocus());
}

// Has to run after each change to a tab list: it shows or hides the header, since an empty region
// has none, and measures the tabs again. The old count comes from the caller, so showing a panel
// that already had its tab sends no reorder event.
void PanelHost::TabsChanged(Region& region, size_t oldCount) {
    if (region.header) ShowWindow(region.header, region.list.tabs.empty() ? SW_HIDE : SW_SHOWNA);
    MeasureTabs(region.side);
    if (region.header && region.list.tabs.size() != oldCount)
        NotifyWinEvent(EVENT_OBJECT_REORDER, region.header, OBJID_CLIENT, CHILDID_SELF);
}

// Carries out a request to open or close one panel and records it in the mask of the current mode,
// so the choice lasts. For kind 8 the bit is 256. Opening a panel that already has a tab just
// selects it again.
void PanelHost::Show(int kind, bool show, bool focus) {
    if (kind < 0 || kind >= kPanelKindCount || !frame) return;
    int& mask = TheSettings.Layouts[frame->Mode()].Panels;
    const int bit = 1 << kind;
    Region& region = regions[static_cast<size_t>(PanelRegionOf(kind))];
    const size_t oldCount = region.list.tabs.size();
    if (show) {
        mask |= bit;
        Panel* panel = Get(kind, true);
        if (!panel) {
            // The panel could not be made, so its bit is taken back and the user is told.
            mask &= ~bit;
            frame->Notify(Format(L"{0} is not available in this build.", PanelTabLabel(kind)), 5000);
            return;
        }
        panels::AddTab(region.list, kind);
        Select(region.side, kind);
        panel->Shown();
        // Documents switched while the panel was hidden did not reach it, so it is given the
        // active one now.
        panel->ActiveDocumentChanged(frame->ActiveDoc());
        if (focus) Focus(kind, panel);
    } else {
        mask &= ~bit;
        // Read before RemoveTab, which already moves active to another tab.
        const bool wasActive = region.list.active == kind;
        panels::RemoveTab(region.list, kind);
        if (Panel* panel = Get(kind, false); panel && panel->hwnd) {
            // The keyboard focus leaves a panel that goes out of sight.
            const bool hadFocus = HoldsFocus(panel, GetFocus());
            ShowWindow(panel->hwnd, SW_HIDE);
            if (hadFocus) SetFocus(frame->FocusTarget());
        }
        if (wasActive && region.list.active >= 0) Select(region.side, region.list.active);
    }
    TabsChanged(region, oldCount);
}

// Brings the tabs in line with the mask of the mode just entered. Unlike Show, it reads the mask
// without changing it, and it gives no panel the focus. Kinds that already match are skipped, so
// their tabs and panels stay untouched.
void PanelHost::ApplyMode() {
    if (!frame) return;
    const int mask = TheSettings.Layouts[frame->Mode()].Panels;
    for (int kind = 0; kind < kPanelKindCount; ++kind) {
        const bool wanted = panels::PanelWanted(mask, kind, frame->Mode());
        if (wanted == IsShown(kind)) continue;
        Region& region = regions[static_cast<size_t>(PanelRegionOf(kind))];
        const size_t oldCount = region.list.tabs.size();
        if (wanted) {
            Panel* panel = Get(kind, true);
            if (!panel) continue;  // tried again at the next change of mode; the bit stays
            panels::AddTab(region.list, kind);
            Select(region.side, kind);
            panel->Shown();
            panel->ActiveDocumentChanged(frame->ActiveDoc());
        } else {
            const bool wasActive = region.list.active == kind;
            panels::RemoveTab(region.list, kind);
            if (Panel* panel = Get(kind, false); panel && panel->hwnd) ShowWindow(panel->hwnd, SW_HIDE);
            if (wasActive && region.list.active >= 0) Select(region.side, region.list.active);
        }
        TabsChanged(region, oldCount);
    }
}

void PanelHost::HideAll() {
    // Going through Show also clears the mask bits and takes the focus out of a panel being
    // hidden.
    for (int kind = 0; kind < kPanelKindCount; ++kind)
        if (IsShown(kind)) Show(kind, false);
}

// A panel behind another tab is not visible and misses this call. When its tab is clicked it gets
// only Shown, so that is where it has to catch up.
void PanelHost::ActiveDocumentChanged(Document* doc) {
    ForEachPanel([doc](Panel& panel) {
        if (panel.hwnd && IsWindowVisible(panel.hwnd)) panel.ActiveDocumentChanged(doc);
    });
}

// Has no visibility test, since a hidden panel may hold a pointer to the document too.
void PanelHost::DocumentClosed(Document* doc) {
    ForEachPanel([doc](Panel& panel) { panel.DocumentClosed(doc); });
}

// ---- Layout and measuring ----

void PanelHost::Layout(RECT& area, RECT& leftSplitter, RECT& rightSplitter, RECT& bottomSplitter) {
    UpdateFonts(false);
    ShowRegions(true);
    const bool hasTabs[3] = {!regions[0].list.tabs.empty(), !regions[1].list.tabs.empty(),
                             !regions[2].list.tabs.empty()};
    const panels::RegionLayout layout = panels::LayoutRegions(area, hasTabs, TheSettings.Layouts[frame->Mode()], dpi);
    for (int side = 0; side < 3; ++side)
        if (hasTabs[side]) PlaceRegion(side, layout.regions[side]);
    if (hasTabs[0]) leftSplitter = layout.splitters[0];
    if (hasTabs[1]) rightSplitter = layout.splitters[1];
    if (hasTabs[2]) bottomSplitter = layout.splitters[2];
    area = layout.rest;
}

// Off hides headers and panels but leaves the tab lists and the mask alone, so turning it on again
// brings back the same active panels. SW_SHOWNA shows them without activating anything.
void PanelHost::ShowRegions(bool on) {
    for (Region& region : regions) {
        const bool shown = on && !region.list.tabs.empty();
        if (region.header) ShowWindow(region.header, shown ? SW_SHOWNA : SW_HIDE);
        for (int kind : region.list.tabs)
            if (Panel* panel = Get(kind, false); panel && panel->hwnd)
                ShowWindow(panel->hwnd, shown && kind == region.list.active ? SW_SHOWNA : SW_HIDE);
    }
}

void PanelHost::PlaceRegion(int side, const RECT& rect) {
    if (side < 0 || side > 2) return;
    Region& region = regions[static_cast<size_t>(side)];
    region.area = rect;
    const int headerHeight = MulDiv(panels::kHeaderHeight, dpi, 96);
    const int width = rect.right - rect.left;
    if (region.header) MoveWindow(region.header, rect.left, rect.top, width, headerHeight, TRUE);
    // Called directly because a header moved without a change of size gets no WM_SIZE.
    MeasureTabs(side);
    const int height = std::max(0, static_cast<int>(rect.bottom - rect.top) - headerHeight);
    // Panels behind other tabs are placed too, so that Select can show them without a new layout.
    for (int kind : region.list.tabs)
        if (Panel* panel = Get(kind, false); panel && panel->hwnd)
            MoveWindow(panel->hwnd, rect.left, rect.top + headerHeight, width, height, TRUE);
}

// Rebuilds the tab rectangles to match list.tabs index by index. Between a change of the list and
// this call the two can differ in length, which is why painting and hit testing stop at the
// shorter one.
void PanelHost::MeasureTabs(int side) {
    if (side < 0 || side > 2) return;
    Region& region = regions[static_cast<size_t>(side)];
    region.tabRects.clear();
    if (!region.header) return;
    RECT client{};
    GetClientRect(region.header, &client);
    std::vector<int> widths;
    HDC dc = GetDC(region.header);
    // Widths have to be taken in the font that PaintHeader draws with. The old font goes back
    // before the DC is released.
    HGDIOBJ old = SelectObject(dc, headerFont_);
    for (int kind : region.list.tabs) {
        const std::wstring_view label = PanelTabLabel(kind);
        SIZE size{};
        GetTextExtentPoint32W(dc, label.data(), static_cast<int>(label.size()), &size);
        widths.push_back(size.cx);
    }
    SelectObject(dc, old);
    ReleaseDC(region.header, dc);
    panels::HeaderTabs tabs = panels::MeasureHeaderTabs(widths, client.right, client.bottom, dpi);
    region.tabRects = std::move(tabs.tabs);
    region.closeRect = tabs.close;
    InvalidateRect(region.header, nullptr, FALSE);
}

void PanelHost::PaintHeader(int side, HDC dc, const RECT& client) {
    if (side < 0 || side > 2) return;
    const Region& region = regions[static_cast<size_t>(side)];
    const Theme& theme = CurrentTheme();
    FillSolid(dc, client, theme.PanelBack);
    FillSolid(dc, RECT{client.left, client.bottom - 1, client.right, client.bottom}, theme.Border);
    HGDIOBJ oldFont = SelectObject(dc, headerFont_);
    SetBkMode(dc, TRANSPARENT);
    const int inset = MulDiv(panels::kLabelInset, dpi, 96);
    const size_t count = std::min(region.list.tabs.size(), region.tabRects.size());
    for (size_t i = 0; i < count; ++i) {
        const int kind = region.list.tabs[i];
        const bool active = kind == region.list.active;
        const RECT& r = region.tabRects[i];
        if (region.hot == static_cast<int>(i) && !active) FillSolid(dc, r, theme.HoverBack);
        SetTextColor(dc, active ? theme.PanelText : theme.DimText);
        RECT text{r.left + inset, r.top, r.right - inset, r.bottom};
        DrawTextW(dc, PanelTabLabel(kind), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        // Drawn after the border, so the accent underline covers the border line beneath the
        // active tab.
        if (active) {
            const int underlineInset = MulDiv(panels::kUnderlineInset, dpi, 96);
            FillSolid(dc,
                      RECT{r.left + underlineInset, r.bottom - MulDiv(panels::kUnderlineHeight, dpi, 96),
                           r.right - underlineInset, r.bottom},
                      theme.Accent);
        }
    }
    if (region.hot == -2) FillSolid(dc, region.closeRect, theme.HoverBack);
    SelectObject(dc, oldFont);
    DrawGlyph(dc, iconFont_, kCloseGlyph, region.closeRect, theme.DimText);
}

// ---- The header windows ----

void PanelHost::CloseFromHeader(int kind) {
    // Show changes the tabs only. The window's Layout then gives a closed region's space to the
    // rest, and the tool bar is brought up to date last.
    Show(kind, false);
    frame->Layout();
    frame->UpdateToolBar();
}

LRESULT PanelHost::HeaderMessage(Region& region, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND header = region.header;
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // The first tab rectangle holding the point, -1 when none.
    auto tabAt = [&region](POINT p) {
        const size_t count = std::min(region.tabRects.size(), region.list.tabs.size());
        for (size_t i = 0; i < count; ++i)
            if (PtInRect(&region.tabRects[i], p)) return static_cast<int>(i);
        return -1;
    };
    switch (message) {
        case WM_DESTROY: access::Detach(header); return 0;
        case WM_PAINT: {
            BufferedPaint paint(header);
            PaintHeader(region.side, paint.Dc(), paint.Client());
            return 0;
        }
        // Reports the background as erased, because the buffered paint fills the whole client area
        // anyway; a separate erase would flicker.
        case WM_ERASEBKGND: return 1;
        case WM_GETOBJECT:
            // A zero result means the request was not answered here, and the default procedure
            // takes it.
            if (LRESULT result = access::OnGetObject(header, wParam, lParam, &region)) return result;
            break;
        case WM_MOUSEMOVE: {
            TrackMouseLeave(header, region.tracking);
            // In hot, -2 stands for the close button, -1 for nothing, and 0 upwards for a tab
            // index. The header is repainted only when this value changes.
            int hot = PtInRect(&region.closeRect, point) ? -2 : -1;
            for (size_t i = 0; i < region.tabRects.size(); ++i)
                if (PtInRect(&region.tabRects[i], point)) hot = static_cast<int>(i);
            if (hot != region.hot) {
                region.hot = hot;
                InvalidateRect(header, nullptr, FALSE);
            }
            return 0;
        }
        case WM_LBUTTONUP:
            // The close button is tested before the tabs, so it wins where the two overlap. It
            // closes the active panel.
            if (PtInRect(&region.closeRect, point)) {
                if (region.list.active >= 0) CloseFromHeader(region.list.active);
            } else if (const int i = tabAt(point); i >= 0) {
                SelectTab(region.side, i);
            }
            return 0;
        case WM_MBUTTONUP:
            // A middle click closes the tab under the pointer, whether or not it is active.
            if (const int i = tabAt(point); i >= 0) CloseFromHeader(region.list.tabs[static_cast<size_t>(i)]);
            return 0;
        case WM_MOUSELEAVE:
            // Leave tracking ends with this message, so the flag is reset for the next mouse move
            // to start it again.
            region.tracking = false;
            region.hot = -1;
            InvalidateRect(header, nullptr, FALSE);
            return 0;
        case WM_DPICHANGED_AFTERPARENT:
            UpdateFonts(false);
            MeasureTabs(region.side);
            return 0;
        case WM_SIZE: MeasureTabs(region.side); return 0;
        case kBarDefaultAction: {
            const int index = static_cast<int>(wParam);
            // The index is the one posted by DoDefault. With three tabs, 0 to 2 switch to a tab
            // and 3, the close button, closes the active panel.
            if (index >= 0 && static_cast<size_t>(index) < region.list.tabs.size()) SelectTab(region.side, index);
            else if (region.list.active >= 0) CloseFromHeader(region.list.active);
            return 0;
        }
        default: break;
    }
    return DefWindowProcW(header, message, wParam, lParam);
}

// ---- A region as a screen reader sees it ----

int PanelHost::Region::Role() { return ROLE_SYSTEM_PAGETABLIST; }

std::wstring PanelHost::Region::Name() {
    static const wchar_t* const kNames[3] = {L"Left panels", L"Right panels", L"Bottom panels"};
    return Tr(kNames[side >= 0 && side < 3 ? side : 0]);
}

// The tabs plus the close button, which comes last; a region without tabs has a hidden header and
// reports nothing.
int PanelHost::Region::Count() { return list.tabs.empty() ? 0 : static_cast<int>(list.tabs.size()) + 1; }

access::Item PanelHost::Region::Item(int index) {
    access::Item item;
    if (index >= 0 && static_cast<size_t>(index) < list.tabs.size()) {
        const int kind = list.tabs[static_cast<size_t>(index)];
        item.name = PanelTabLabel(kind);
        item.role = ROLE_SYSTEM_PAGETAB;
        item.state = STATE_SYSTEM_SELECTABLE | (kind == list.active ? STATE_SYSTEM_SELECTED : 0);
        if (static_cast<size_t>(index) < tabRects.size()) item.location = tabRects[static_cast<size_t>(index)];
        item.action = Tr(L"Switch");
        return item;
    }
    // Indexes past the tabs describe the close button, named after the active panel so a listener
    // knows what it would close.
    item.name = list.active < 0 ? std::wstring(Tr(L"Close")) : Format(L"Close {0}", PanelTabLabel(list.active));
    item.role = ROLE_SYSTEM_PUSHBUTTON;
    item.location = closeRect;
    item.action = Tr(L"Press");
    return item;
}

void PanelHost::Region::DoDefault(int index) {
    // Run from the header's own message, never inside the accessibility call.
    if (header) PostMessageW(header, kBarDefaultAction, static_cast<WPARAM>(index), 0);
}

bool PanelHost::OwnsKey(const MSG& msg) const {
    if (msg.message != WM_KEYDOWN || !msg.hwnd) return false;
    // IsChild covers controls nested at any depth but not the panel window itself. Panel windows
    // are siblings, so the first match is the only one possible.
    for (const auto& panel : panels_)
        if (panel && panel->hwnd && IsChild(panel->hwnd, msg.hwnd)) return panel->OwnsKey(msg);
    return false;
}
