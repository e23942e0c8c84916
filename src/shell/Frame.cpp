/*
 * Makes top-level editor windows, ties each native window to its Frame object and arranges the
 * bars, panels and panes inside it. Frame::Create hands the object to CreateWindowExW,
 * StaticWndProc stores it in the window's user data, and later messages find it there until
 * WM_NCDESTROY deletes it. Mode, theme and split changes store their state first and then end in a
 * layout or a repaint. Layout cuts the client area down from the outside in: tool and status bar,
 * the parts' bands, panels, then the panes. The flag inLayout keeps that pass from starting again
 * inside itself.
 */
#include "shell/Frame.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "base/DarkMode.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/LongLines.h"
#include "document/Marks.h"
#include "panels/PanelHost.h"
#include "shell/App.h"
#include "shell/DropTarget.h"
#include "shell/CommandTable.h"
#include "shell/FrameLayout.h"

namespace {

constexpr wchar_t kFrameClass[] = L"OrvaneFrame";

// The window being made by Frame::Create, and whether its object went with a failed creation.
Frame* g_creating = nullptr;
// StaticWndProc sets this just before it deletes the object, because Create's own pointer may
// dangle by then and cannot be asked.
bool g_creatingDeleted = false;

void RegisterFrameClass() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // The braces set the size member and zero the rest. The background brush thus stays null, so
    // the system does not erase the client area with a class brush.
    WNDCLASSEXW wc{sizeof(wc)};
    // Without this style the window would get no double-click messages.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = Frame::StaticWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kFrameClass;
    RegisterClassExW(&wc);
}

const wchar_t* ModeNotice(UiMode mode) {
    switch (mode) {
        case UiMode::Simple: return L"Simple mode: a clean, fast notepad.";
        case UiMode::Advanced: return L"Advanced mode: tabs, split view, find in files, macros, panels and more.";
        default:
            return L"Expert mode: everything, including text tools, projects, external tools, compare, hex and Lua "
                   L"scripts.";
    }
}

// A null handle is skipped, so the pane layout can also run while a child window does not exist.
void Move(HWND window, const WindowBox& box) {
    if (window) MoveWindow(window, box.x, box.y, box.width, box.height, TRUE);
}

}  // namespace

Frame::Pane::Pane() = default;
Frame::Pane::~Pane() = default;

// The result points into the tabs vector, so it must not be kept across adding or removing tabs.
// With no tabs, an index of -1 and one of 0 both give null.
Frame::Tab* Frame::Pane::CurrentTab() {
    if (activeTab < 0 || activeTab >= static_cast<int>(tabs.size())) return nullptr;
    return &tabs[activeTab];
}

// Defaulted here rather than in the header, where PanelHost is only declared: its unique_ptr needs
// the complete type to delete it.
Frame::Frame() = default;
Frame::~Frame() = default;

// ---- Creation and destruction ----

Frame* Frame::Create(UiMode mode) {
    // A program that makes windows registers the features first (RegisterFeatures): a window without
    // them would be missing half the editor without a word.
    if (Features().Empty()) {
        OutputDebugStringW(L"Orvane: a window was made before the features were registered.\n");
        std::abort();
    }
    // The marks of the document layer reach a window's views through the host.
    marks::SetWindowSeam({[](WindowHost* window, int pane) { return &window->View(pane); },
                          [](const WindowHost* window) { return host::Alive(window); }});
    RegisterFrameClass();
    auto* frame = new Frame();
    frame->mode = mode;

    const ModePlacement& saved = TheSettings.Placements[mode];
    const int s = DpiOf(nullptr);
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    SIZE size = DefaultFrameSize(mode, s);
    RECT rect = saved.Rect;
    // A saved rectangle counts only when it still touches a monitor. One left on a screen that has
    // since been disconnected is dropped for the default size and a position the system picks.
    const bool usable = !IsRectEmpty(&rect) && MonitorFromRect(&rect, MONITOR_DEFAULTTONULL) != nullptr;
    if (usable) {
        std::vector<POINT> corners;
        // The new frame is not in this list yet, since the caller adds it after Create returns, so
        // only the other windows' corners are collected.
        for (Frame* other : TheApp.frames) {
            RECT r{};
            if (other->hwnd && GetWindowRect(other->hwnd, &r)) corners.push_back({r.left, r.top});
        }
        rect = CascadeRect(rect, corners, s);
        x = rect.left;
        y = rect.top;
        size = {rect.right - rect.left, rect.bottom - rect.top};
    }

    // Set only around the CreateWindowExW call, so that a WM_NCDESTROY arriving during it can be
    // told from the end of a window that was already running.
    g_creating = frame;
    g_creatingDeleted = false;
    HWND window = CreateWindowExW(WS_EX_ACCEPTFILES, kFrameClass, L"Orvane", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x, y,
                                  size.cx, size.cy, nullptr, nullptr, GetModuleHandleW(nullptr), frame);
    g_creating = nullptr;
    if (!window) {
        // A window that got as far as WM_NCCREATE took its object with it.
        if (!g_creatingDeleted) delete frame;
        return nullptr;
    }
    // Maximized is honoured for any saved rectangle that is not empty, even one rejected above for
    // lying off every monitor.
    ShowWindow(window, saved.Maximized && !IsRectEmpty(&saved.Rect) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    // Posted rather than sent, so it is handled when messages are next pumped and not inside this
    // call, before the caller has the frame.
    if (mode != UiMode::Simple && TheSettings.Layouts[mode].Panels != 0) PostMessageW(window, kMsgPanelsChanged, 0, 0);
    return frame;
}

// Messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO, find no stored object and go
// to the default procedure. WM_NCCREATE itself is passed on to WndProc once hwnd is set, so
// WndProc can rely on hwnd.
LRESULT CALLBACK Frame::StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Frame* frame = nullptr;
    if (message == WM_NCCREATE) {
        frame = static_cast<Frame*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        if (frame) {
            frame->hwnd = window;
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(frame));
        }
    } else {
        frame = reinterpret_cast<Frame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    if (!frame) return DefWindowProcW(window, message, wParam, lParam);
    // This is the last message a window gets. The user data is cleared first so that nothing can
    // reach the object afterwards, and the result is kept in a local because the frame is gone by
    // the return. A live window's frame is therefore freed by destroying the window, not by
    // deleting the object.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        LRESULT result = DefWindowProcW(window, message, wParam, lParam);
        if (frame == g_creating) g_creatingDeleted = true;
        delete frame;
        return result;
    }
    return frame->WndProc(message, wParam, lParam);
}

void Frame::OnCreate() {
    // An editor that does not wrap a document's long line as asked says so in its window.
    longline::OnWrapHeld([](EditorView& view) {
        if (WindowHost* host = host::Of(view.hwnd)) host->Notify(Tr(L"Lines of a mebibyte or more are not wrapped."), 5000);
    });
    dpi = DpiOf(hwnd);
    const bool dark = CurrentTheme().dark;
    SetDarkTitleBar(hwnd, dark);
    toolBar.Create(hwnd);
    statusBar.listener = this;
    statusBar.Create(hwnd);
    // Both panes get their windows up front. Turning the split on or off later only shows, hides
    // and moves them.
    for (int i = 0; i < 2; ++i) {
        Pane& pane = panes[i];
        pane.tabBar.listener = this;
        pane.tabBar.paneIndex = i;
        pane.tabBar.Create(hwnd);
        pane.view.Create(hwnd, 100 + i, i == 0);
        EditorDropTarget::Install(pane.view.hwnd, this);
        SetExplorerTheme(pane.view.hwnd, dark);
    }
    ShowWindow(panes[1].tabBar.hwnd, SW_HIDE);
    ShowWindow(panes[1].view.hwnd, SW_HIDE);
    // Made ahead of the parts, so that Panels() already returns it if a part asks while it is
    // being attached.
    panelHost = std::make_unique<PanelHost>(this);
    AttachParts();
    RebuildMenu();
    toolBar.SetCommands(ToolBarIds(mode));
    UpdateToolBar();
    BuildStatusParts();
    // This ends in the first full Layout, so the bars, views, panel host and parts must exist by
    // now.
    ApplyModeLayout();
    if (TheSettings.AlwaysOnTop) SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (TheSettings.Opacity < 100) {
        // The layered style has to be on the window before SetLayeredWindowAttributes, which fails
        // without it. At an opacity of 100 the window stays unlayered.
        SetWindowLongPtrW(hwnd, GWL_EXSTYLE, GetWindowLongPtrW(hwnd, GWL_EXSTYLE) | WS_EX_LAYERED);
        SetLayeredWindowAttributes(hwnd, 0, OpacityAlpha(TheSettings.Opacity), LWA_ALPHA);
    }
    SetTimer(hwnd, kTimerTick, 1000, nullptr);
}

// ---- Accessors ----

Document* Frame::ActiveDoc() {
    Tab* tab = panes[activePane].CurrentTab();
    return tab ? tab->doc : nullptr;
}

// Compares by pointer and returns the first match; -1 stands for both a missing document and a
// pane other than 0 or 1.
int Frame::TabIndexOf(int pane, const Document* doc) {
    if (pane < 0 || pane > 1) return -1;
    const auto& tabs = panes[pane].tabs;
    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].doc == doc) return static_cast<int>(i);
    return -1;
}

bool Frame::HasDoc(const Document* doc) { return TabIndexOf(0, doc) >= 0 || TabIndexOf(1, doc) >= 0; }

// Lists each document once, in the order first met: panes holding A, B and B, C give A, B, C. The
// set only detects repeats, while the vector keeps the order.
std::vector<Document*> Frame::OpenDocs() {
    std::vector<Document*> docs;
    std::unordered_set<const Document*> listed;
    for (const Pane& pane : panes)
        for (const Tab& tab : pane.tabs)
            if (listed.insert(tab.doc).second) docs.push_back(tab.doc);
    return docs;
}

// Counts tabs, not documents, so one shown in both panes counts twice: A, B and B, C give 4, where
// OpenDocs returns 3.
int Frame::TabCount() const { return static_cast<int>(panes[0].tabs.size() + panes[1].tabs.size()); }

// ---- Modes, layouts and themes ----

void Frame::SetMode(UiMode newMode) {
    const bool same = newMode == mode;
    // Choosing the current mode again does nothing once a menu exists; without a menu the whole
    // setup still runs.
    if (same && menu) return;
    // Must come before the mode changes, because the placement is stored under the mode the window
    // is in at that moment.
    SavePlacement();
    mode = newMode;
    TheSettings.LastMode = newMode;
    if (newMode == UiMode::Expert) {
        TheApp.StartExpertServices();
    } else if (newMode == UiMode::Simple) {
        bool keep = false;
        // One part that wants the split is enough to keep it. After the first yes the remaining
        // parts are no longer asked.
        EachPart([&keep](WindowPart& part) { keep = keep || part.KeepsSplit(); });
        if (split && !keep) SetSplit(false);
        if (fullScreen || distractionFree) {
            SetDistractionFree(false);
            SetFullScreen(false);
        }
    }
    RebuildMenu();
    toolBar.SetCommands(ToolBarIds(mode));
    UpdateToolBar();
    BuildStatusParts();
    ApplyModeLayout();
    if (panelHost) panelHost->ApplyMode();
    // ApplyModeLayout has already laid the window out, but the panel host took on the new mode
    // only after that, so the places are worked out again.
    Layout();
    UpdateStatus();
    EachPart([](WindowPart& part) { part.ContextChanged(); });
    if (!same) Notify(Tr(ModeNotice(mode)), 6000);
}

void Frame::ApplyModeLayout() {
    const ModeLayout& layout = TheSettings.Layouts[mode];
    for (Pane& pane : panes) {
        pane.view.ApplyEditorSettings();
        pane.view.ApplyMarginSettings(layout);
    }
    EachPart([](WindowPart& part) { part.ViewSettingsApplied(); });
    // Full screen hides the tool bar but leaves the status bar, while distraction-free hides both.
    // Layout works out the same two conditions and shows or hides the bars again, so a change here
    // must be made there too.
    const bool toolBarShown = layout.Toolbar && !fullScreen && !distractionFree;
    if (toolBar.hwnd) ShowWindow(toolBar.hwnd, toolBarShown ? SW_SHOW : SW_HIDE);
    const bool statusShown = layout.StatusBar && !distractionFree;
    if (statusBar.hwnd) ShowWindow(statusBar.hwnd, statusShown ? SW_SHOW : SW_HIDE);
    UpdateTabBars();
    Layout();
}

void Frame::ApplyTheme() {
    const bool dark = CurrentTheme().dark;
    SetDarkTitleBar(hwnd, dark);
    const ModeLayout& layout = TheSettings.Layouts[mode];
    for (Pane& pane : panes) {
        SetExplorerTheme(pane.view.hwnd, dark);
        pane.view.Restyle(true);
        pane.view.ApplyMarginSettings(layout);
        pane.tabBar.UpdateDpi();
    }
    toolBar.UpdateDpi();
    statusBar.UpdateDpi();
    if (panelHost) {
        panelHost->UpdateFonts(true);
        // Measured after UpdateFonts, so that the tab sizes of the three regions follow the
        // renewed fonts.
        for (int region = 0; region < 3; ++region) panelHost->MeasureTabs(region);
        panelHost->ForEachPanel([](Panel& panel) { panel.ThemeChanged(); });
    }
    EachPart([](WindowPart& part) { part.ThemeChanged(); });
    DrawMenuBar(hwnd);
    // Moves and resizes nothing; SWP_FRAMECHANGED makes the system recalculate the window frame
    // after the title bar's change.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void Frame::UpdateTabBars() {
    const bool shown0 = TabBarVisible(distractionFree, mode, panes[0].tabs.size());
    // The second pane's bar also needs the split, whatever tabs that pane holds.
    const bool shown1 = split && TabBarVisible(distractionFree, mode, panes[1].tabs.size());
    const bool changed = shown0 != panes[0].tabBarShown || shown1 != panes[1].tabBarShown;
    panes[0].tabBarShown = shown0;
    panes[1].tabBarShown = shown1;
    // The flags are stored first because LayoutPane reads them. During a running layout no second
    // one is started.
    if (changed && !inLayout) Layout();
}

void Frame::Layout() {
    // Moving child windows and calling the parts can lead back here, and the flag turns such a
    // nested call into a no-op. A minimized window is skipped because its client area has no
    // useful size, and the last places stay as they were.
    if (!hwnd || inLayout || IsIconic(hwnd)) return;
    inLayout = true;
    RECT client{};
    GetClientRect(hwnd, &client);
    const int width = client.right, height = client.bottom;
    const ModeLayout& layout = TheSettings.Layouts[mode];
    const bool toolBarShown = layout.Toolbar && !fullScreen && !distractionFree;
    const bool statusShown = layout.StatusBar && !distractionFree;

    int top = 0;
    if (toolBar.hwnd) {
        if (toolBarShown) {
            top = toolBar.Height();
            MoveWindow(toolBar.hwnd, 0, 0, width, top, TRUE);
        }
        ShowWindow(toolBar.hwnd, toolBarShown ? SW_SHOWNA : SW_HIDE);
    }
    int bottom = height;
    if (statusBar.hwnd) {
        if (statusShown) {
            const int h = statusBar.Height();
            MoveWindow(statusBar.hwnd, 0, height - h, width, h, TRUE);
            bottom = height - h;
        }
        ShowWindow(statusBar.hwnd, statusShown ? SW_SHOWNA : SW_HIDE);
    }

    RECT area{0, top, width, bottom};
    // Emptied on each pass, so a splitter that is not placed this time leaves no stale rectangle
    // behind.
    paneSplitter = leftSplitter = rightSplitter = bottomSplitter = RECT{};
    // The parts share one rectangle by reference, so what one takes is gone for the next. The -1
    // says that the band belongs to no single pane. With a client height of 700, a tool bar of 30
    // and a status bar of 20, they start from 30 to 680.
    EachPart([&area](WindowPart& part) { part.TakeRoom(Band::kAboveRegions, -1, area); });
    if (panelHost && !distractionFree) panelHost->Layout(area, leftSplitter, rightSplitter, bottomSplitter);
    else if (panelHost) panelHost->ShowRegions(false);

    for (WindowPart* part : PartsIn(Hook::kAbovePanes)) part->TakeRoom(Band::kAbovePanes, -1, area);

    // The splitter is 5 pixels thick at 96 DPI and scales with rounding: 8 at 144 DPI, 10 at 192.
    const PaneSplit parts = SplitPaneArea(area, split, splitHorizontal, splitRatio, MulDiv(5, dpi, 96));
    if (split) {
        paneSplitter = parts.splitter;
        LayoutPane(0, parts.first);
        LayoutPane(1, parts.second);
        ShowWindow(panes[1].view.hwnd, SW_SHOWNA);
    } else {
        LayoutPane(0, parts.first);
        ShowWindow(panes[1].tabBar.hwnd, SW_HIDE);
        ShowWindow(panes[1].view.hwnd, SW_HIDE);
    }


    // Both of these hooks run while inLayout is still set, so a part that calls Layout from them
    // gets no effect.
    EachPart([](WindowPart& part) { part.Placed(); });

    EachPart([](WindowPart& part) { part.ViewsMoved(); });
    inLayout = false;
    InvalidateRect(hwnd, nullptr, FALSE);
}

void Frame::LayoutPane(int i, const RECT& area) {
    Pane& pane = panes[i];
    const int tabHeight = pane.tabBarShown ? pane.tabBar.Height() : 0;
    // What the features' bars take of the pane below its tab bar: at its top, and at its editor's right.
    RECT below{area.left, area.top + tabHeight, area.right, area.bottom};
    // Copied before the parts take anything from the top. Only its right edge is read afterwards,
    // so the two bands do not affect each other.
    RECT right = below;
    EachPart([&](WindowPart& part) {
        part.TakeRoom(Band::kPaneTop, i, below);
        part.TakeRoom(Band::kPaneRight, i, right);
    });
    // What the parts took is the distance an edge has moved. With the area's top at 100 and a tab
    // bar of 30, a top edge now at 154 means 24 taken; a right edge moved from 800 to 780 gives a
    // bar width of 20.
    const int filterHeight = static_cast<int>(below.top - (area.top + tabHeight));
    const int barWidth = static_cast<int>(area.right - right.right);
    const PaneBoxes boxes = LayoutPaneBoxes(area, tabHeight, filterHeight, barWidth);
    pane.tabRect = boxes.tabRect;
    pane.editorRect = boxes.editorRect;
    Move(pane.tabBar.hwnd, boxes.tabBar);
    if (pane.tabBar.hwnd) ShowWindow(pane.tabBar.hwnd, pane.tabBarShown ? SW_SHOWNA : SW_HIDE);
    Move(pane.view.hwnd, boxes.editor);
}

void Frame::SavePlacement() {
    // In full screen the window's bounds are not the ones to come back to, so the placement saved
    // earlier is kept.
    if (!hwnd || fullScreen) return;
    WINDOWPLACEMENT placement{sizeof(placement)};
    if (!GetWindowPlacement(hwnd, &placement)) return;
    ModePlacement& saved = TheSettings.Placements[mode];
    // This is the restored rectangle even while the window is maximized, so both the normal size
    // and the maximized state survive. A minimized window is saved as not maximized.
    saved.Rect = placement.rcNormalPosition;
    saved.Maximized = placement.showCmd == SW_SHOWMAXIMIZED;
}

bool IsWordChar(unsigned ch) {
    // Bytes of multi-byte UTF-8 characters are all 128 or more, so accented and other non-ASCII
    // letters count as word characters byte by byte. A negative char converted to unsigned becomes
    // a huge value and lands here as well.
    if (ch >= 128) return true;
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || ch == '_' || (ch >= 'a' && ch <= 'z');
}
