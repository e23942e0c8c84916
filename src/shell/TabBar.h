// The custom-drawn tab bar of a pane: tabs with close boxes, a modified dot and a read-only lock,
// reordering and dragging out by mouse, a list button when the tabs do not fit, wheel scrolling.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "shell/BarDrawing.h"

class TabBar : public BarItems {
public:
    // One tab.
    struct Item {
        std::wstring text;
        std::wstring tooltip;
        bool modified = false;
        bool readOnly = false;
        int width = 0;  // measured by the bar's layout; 0 until then, and again when the fonts change
    };

    // What the bar tells its owner. Every call receives the reporting bar.
    class Listener {
    public:
        // The user chose a tab (click, wheel, list menu, screen reader).
        virtual void Selected(TabBar* bar, int index) = 0;
        // Close box clicked or middle click; false: the close was cancelled.
        virtual bool CloseRequested(TabBar* bar, int index) = 0;
        // The bar has already moved the item while dragging.
        virtual void Moved(TabBar* bar, int from, int to) = 0;
        // Right button released over a tab; the point is in screen coordinates.
        virtual void ContextMenu(TabBar* bar, int index, POINT screen) = 0;
        // Double click on the empty part of the bar.
        virtual void NewTab(TabBar* bar) = 0;
        // A tab was dragged and released well above or below the bar.
        virtual void DraggedOut(TabBar* bar, int index, POINT screen) = 0;

    protected:
        ~Listener() = default;
    };

    TabBar() = default;
    ~TabBar() override;
    TabBar(const TabBar&) = delete;
    TabBar& operator=(const TabBar&) = delete;

    // Registers "OrvaneTabBar" once and creates the bar as a child of the parent, with its tooltip
    // window; paneIndex and listener should be set before. True when the window exists.
    bool Create(HWND parent);

    int Height() const;
    // Takes the window's DPI, re-creates the fonts, re-themes the tooltip, lays out and repaints.
    void UpdateDpi();
    // The same for a given DPI.
    void ApplyDpi(int newDpi);

    void Insert(int index, Item item);
    void Remove(int index);
    void SetItem(int index, const Item& item);
    void Move(int from, int to);
    void Select(int index);
    // Sets activePane and repaints when it changed.
    void SetActivePane(bool active);

    void Layout();
    void EnsureVisible(int index);
    // The tab under a client point: its index, -2 for the list button, -1 for none; *onClose tells
    // whether the point is in that tab's close box.
    int HitTest(POINT point, bool* onClose = nullptr) const;
    // The list menu of every tab; reports Selected for the chosen one.
    void ShowList();
    // The popup menu that ShowList shows (ids: index + 1); the caller destroys it.
    HMENU BuildListMenu() const;
    // Draws the bar into a DC (client rectangle).
    void Paint(HDC dc, const RECT& client);

    // Geometry, in client coordinates.
    RECT ScrolledRect(int index) const;
    RECT CloseBoxRect(int index) const;
    // The list button's left edge while overflowing, else the client width.
    int VisibleLimit() const;
    int ClientWidth() const;

    static LRESULT CALLBACK StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);

    // access::Items
    int Role() override;
    std::wstring Name() override;
    int Count() override;
    void DoDefault(int index) override;

    HWND hwnd = nullptr;
    int paneIndex = 0;
    std::vector<Item> items;
    std::vector<RECT> tabRects;  // unscrolled, x from 0 at the first tab
    Listener* listener = nullptr;
    HWND tooltip = nullptr;
    HFONT textFont = nullptr;
    HFONT iconFont = nullptr;
    int dpi = 96;
    int selected = -1;
    int hot = -1;  // -2: the list button
    int pressedClose = -1;
    bool hotClose = false;
    bool tracking = false;
    bool activePane = true;
    bool dragging = false;
    bool pressing = false;
    int dragIndex = -1;
    POINT pressPoint{};
    int scroll = 0;
    int totalWidth = 0;
    bool overflow = false;
    RECT listButton{};
    bool tipsPending = false;  // the tooltips are refreshed by a posted message, once for many changes

protected:
    access::Item AccessibleItem(int index) override;

private:
    // Asks for the tooltips to follow the tabs: once, when the bar's messages run next, however many
    // tabs were added, moved or scrolled meanwhile (a thousand files open at once).
    void SyncTips();
    void SyncTipsNow();
    void Repaint();
    void Reordered();
    int TabWidth(HDC dc, const Item& item) const;
};
