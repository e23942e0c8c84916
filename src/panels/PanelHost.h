// The docked panels of a window: the twelve panel objects of a window (made on first use), its left,
// right and bottom regions with a header strip of tabs each ("OrvanePanelHeader"), and the per-mode
// record of the shown panels and the region sizes in the mode's ModeLayout. The window calls it for
// its layout, mode changes, document events and panel commands.
#pragma once
#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "panels/Access.h"
#include "panels/Panel.h"

class Document;
class WindowHost;

namespace panels {

// ---- The rules of a region's tab list and of the "Panels" bits, apart from any window ----

// The kinds shown in a region in tab order (order of showing) and the visible one (-1: none).
struct TabList {
    std::vector<int> tabs;
    int active = -1;
};
// Appends the kind when it is not listed; true when it was appended.
bool AddTab(TabList& list, int kind);
// Removes every occurrence of the kind; when it was the active one the last remaining tab becomes
// active (-1 when none remain). True when it was listed.
bool RemoveTab(TabList& list, int kind);
// Whether a kind whose bit the mask holds is shown in the mode (never in Simple; the Expert kinds only
// in Expert).
bool PanelWanted(int panelsMask, int kind, UiMode mode);
// The mask after Hide All: the bits of the shown kinds cleared, every other bit kept.
int MaskAfterHideAll(int panelsMask, const std::vector<int>& shownKinds);

// ---- The arithmetic of the regions and the header tabs (lengths at 96 DPI, scaled) ----

constexpr int kSplitterSize = 5;
constexpr int kHeaderHeight = 28;
constexpr int kCloseWidth = 28;
constexpr int kTabStripMargin = 6;
constexpr int kTabPadding = 20;
constexpr int kTabMinWidth = 40;
constexpr int kLabelInset = 4;
constexpr int kUnderlineHeight = 2;
constexpr int kUnderlineInset = 6;

// The regions carved out of an area. A region without tabs takes no room, and its rectangle and
// splitter stay empty.
struct RegionLayout {
    RECT regions[3]{};    // left, right, bottom
    RECT splitters[3]{};  // left, right, bottom
    RECT rest{};          // what is left for the panes
};
// Left first (at most half the width), then right (at most half of what is left), then bottom (at
// most two thirds of the height, between the side regions); sizes from the layout at 96 DPI.
RegionLayout LayoutRegions(RECT area, const bool hasTabs[3], const ModeLayout& sizes, int dpi);

// The tab rectangles of a header strip and its close button.
struct HeaderTabs {
    std::vector<RECT> tabs;
    RECT close{};
};
// labelWidths: the measured text width of each tab's label. Tabs that do not fit before the close
// button shrink in proportion, to no less than the minimum width.
HeaderTabs MeasureHeaderTabs(const std::vector<int>& labelWidths, int clientWidth, int clientHeight, int dpi);

}  // namespace panels

class PanelHost {
public:
    // One docking region: its tabs, its header window and its rectangles; a screen reader sees the
    // header as a tab list with a close button after the tabs.
    class Region : public access::Items {
    public:
        PanelHost* host = nullptr;
        int side = 0;  // 0 left, 1 right, 2 bottom
        panels::TabList list;
        HWND header = nullptr;
        RECT area{};  // in the window's client coordinates
        std::vector<RECT> tabRects;  // header client coordinates
        RECT closeRect{};
        int hot = -1;  // a tab index, -2 the close button, -1 none
        bool tracking = false;

        int Role() override;
        std::wstring Name() override;
        int Count() override;
        access::Item Item(int index) override;
        void DoDefault(int index) override;
    };

    explicit PanelHost(WindowHost* frame);
    ~PanelHost();
    PanelHost(const PanelHost&) = delete;
    PanelHost& operator=(const PanelHost&) = delete;

    // The panel of the kind; with create it is made (and its window created, hidden) when missing.
    // Null for a kind outside 0-11, a kind this build lacks, or a panel whose window failed.
    Panel* Get(int kind, bool create);
    // The kind is in its region's tabs and its panel exists.
    bool IsShown(int kind) const;
    // Shows (or hides) the kind in its region and sets (or clears) its bit in the mode's "Panels". A
    // kind that cannot be made gets the notice "{0} is not available in this build.". A panel shown
    // takes the keyboard focus, unless focus is false (it is shown only to show what it was given). The
    // caller lays the window out afterwards.
    void Show(int kind, bool show, bool focus = true);
    // Makes the visible panel of the region the kind's.
    void Select(int region, int kind);
    // Select of the tab at the index, then the panel's Shown and Focus.
    void SelectTab(int region, int index);
    // Shows what the current mode's "Panels" bits and the mode allow; the bits stay as they are.
    void ApplyMode();
    // The keyboard focus across the window's activation: the panel that has it when the window is
    // deactivated, or that is given it while the window is not active (the focus cannot move then),
    // gets it back when the window is activated. Deactivated is given the focus of that moment;
    // RestoreFocus is true when a panel took the focus back.
    void Deactivated(HWND focus);
    bool RestoreFocus();
    // Hides every shown panel, clearing their bits.
    void HideAll();
    // Takes the regions out of the area and gives their splitter rectangles.
    void Layout(RECT& area, RECT& leftSplitter, RECT& rightSplitter, RECT& bottomSplitter);
    void PlaceRegion(int region, const RECT& rect);
    // Hides the headers and panels of every region (distraction-free), or shows each region's header
    // and active panel again while it has tabs.
    void ShowRegions(bool on);
    void MeasureTabs(int region);
    void PaintHeader(int region, HDC dc, const RECT& client);
    // Makes the fonts again for the window's DPI (forced: even when the DPI did not change).
    void UpdateFonts(bool force);
    // ActiveDocumentChanged of every panel whose window is visible.
    void ActiveDocumentChanged(Document* doc);
    // DocumentClosed of every existing panel.
    void DocumentClosed(Document* doc);
    // Whether a key message belongs to the panel whose window holds its window, as one of the keys the
    // panel acts on itself (Panel::OwnsKey): the window's shortcuts leave it to the panel's control.
    bool OwnsKey(const MSG& msg) const;
    // Every panel that exists, in kind order.
    template <typename F>
    void ForEachPanel(F f) {
        for (auto& p : panels_)
            if (p) f(*p);
    }

    WindowHost* frame;
    std::array<Region, 3> regions;
    int dpi = 96;

private:
    friend LRESULT CALLBACK PanelHeaderWindowProc(HWND, UINT, WPARAM, LPARAM);
    LRESULT HeaderMessage(Region& region, UINT message, WPARAM wParam, LPARAM lParam);
    // After a change of a region's tabs: the header shown while it has tabs, the tabs measured again,
    // the reorder event when the count changed.
    void TabsChanged(Region& region, size_t oldCount);
    void CloseFromHeader(int kind);
    int WindowDpi() const;
    // The panel's Focus; remembered for the next activation while the window is not active.
    void Focus(int kind, Panel* panel);

    std::array<std::unique_ptr<Panel>, kPanelKindCount> panels_;
    HFONT headerFont_ = nullptr;
    HFONT iconFont_ = nullptr;
    int fontDpi_ = 0;
    int focusKind_ = -1;  // the panel to focus at the next activation, or -1
};
