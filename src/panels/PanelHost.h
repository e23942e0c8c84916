// The docked panels of a window, as the main window sees them. Until the panels exist a window's
// host shows none: its regions take no room and it has no splitters.
#pragma once
#include <windows.h>

#include <array>
#include <memory>

class Frame;
class Document;

// The kinds of docked panel; bit n of ModeLayout::Panels shows the panel of kind n.
enum PanelKind : int {
    kPanelFileBrowser = 0,
    kPanelProject = 1,
    kPanelFunctionList = 2,
    kPanelClips = 3,
    kPanelClipboard = 4,
    kPanelCharMap = 5,
    kPanelDocumentMap = 6,
    kPanelFindResults = 7,
    kPanelOutput = 8,
    kPanelLuaConsole = 9,
    kPanelTerminal = 10,
    kPanelServerFiles = 11,
};
constexpr int kPanelKindCount = 12;

// The base of every docked panel.
class Panel {
public:
    virtual ~Panel() = default;
    HWND hwnd = nullptr;
    virtual void ViewUpdated() {}
    virtual void DocumentModified(Document*) {}
    virtual void DocumentClosed(Document*) {}
    virtual void Tick() {}
    virtual void ThemeChanged() {}
};

// The owner of a window's panels, in a left, a right and a bottom region.
class PanelHost {
public:
    explicit PanelHost(Frame* frame);
    ~PanelHost();
    PanelHost(const PanelHost&) = delete;
    PanelHost& operator=(const PanelHost&) = delete;

    void Show(PanelKind kind, bool show);
    Panel* Get(PanelKind kind, bool create);
    bool IsShown(PanelKind kind) const;
    void HideAll();
    // Shows and hides the panels for the window's current mode.
    void ApplyMode();
    void ActiveDocumentChanged(Document* doc);
    void DocumentClosed(Document* doc);
    // Takes the panel regions out of the area and gives the splitter rectangles.
    void Layout(RECT& area, RECT& leftSplitter, RECT& rightSplitter, RECT& bottomSplitter);
    void UpdateFonts(bool force);
    void MeasureTabs(int region);
    // Every panel that exists, in kind order (null slots left out).
    template <typename F>
    void ForEachPanel(F f) {
        for (auto& p : panels_)
            if (p) f(*p);
    }

private:
    Frame* frame_;
    std::array<std::unique_ptr<Panel>, kPanelKindCount> panels_;
};
