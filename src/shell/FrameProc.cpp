// The window procedure of a Frame: closing and tearing down, the splitters, painting, the keyboard
// focus, the active pane and the timers.
#include <scintilla/Scintilla.h>
#include <windowsx.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "base/DarkMode.h"
#include "base/HeldInput.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "document/Document.h"
#include "panels/PanelHost.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Frame.h"
#include "shell/FrameLayout.h"
#include "shell/SaveDialogs.h"
#include "shell/Startup.h"

namespace {

// Waiting time in milliseconds between the latest change of a setting and its save;
// SettingsChanged starts it again on each call, so a burst of changes ends in one save.
constexpr UINT kSettingsSaveDelayMs = 1000;
// Read when the timer is set, so a save already pending keeps the delay it was started with.
UINT g_settingsSaveDelayMs = kSettingsSaveDelayMs;
// A coalesced save failed and the user was told; told again only after one succeeded.
bool g_settingsSaveFailureTold = false;

// Takes the settings that SettingsWatch compares. A setting left out here can change under a watch
// without bringing about a save.
SettingsWatch::Marks MarksOf(const Settings& s) {
    SettingsWatch::Marks marks;
    marks.layouts = s.Layouts;
    marks.theme = s.Theme;
    marks.fontFace = s.FontFace;
    marks.fontSize = s.FontSize;
    marks.alwaysOnTop = s.AlwaysOnTop;
    marks.opacity = s.Opacity;
    marks.lastMode = s.LastMode;
    return marks;
}

}  // namespace

// Zero puts the normal delay back.
void SetSettingsSaveDelayForTests(UINT milliseconds) {
    g_settingsSaveDelayMs = milliseconds ? milliseconds : kSettingsSaveDelayMs;
}

SettingsWatch::SettingsWatch(Frame* frame) : frame_(frame), before_(MarksOf(TheSettings)) {}

// Compares the settings with those taken at construction, so a change undone within the watch's
// lifetime saves nothing. The window may have been destroyed meanwhile, which is why it is tested
// before use; the latest window then takes over the pending save.
SettingsWatch::~SettingsWatch() {
    if (MarksOf(TheSettings) == before_) return;
    Frame* frame = host::Alive(frame_) ? frame_ : TheApp.LatestFrame();
    // With no window left, the last one saved them as it went.
    if (frame) frame->SettingsChanged();
}

// A message passes up to four stages, each of which can end it: the stop of long work, the dark
// menu bar, the window's parts, then the switch. Cases that break instead of returning go on to
// DefWindowProcW.
LRESULT Frame::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Asked to close while long work of this thread runs (a text command, a script, a search, a result
    // going in): the work stops, leaving the text as it was, and the close comes after it, with its
    // questions. Asked to end the session, the answer is not now; after the work the program closes its
    // windows as Exit does, asking about unsaved changes, unless the session went on after all.
    if (held::Busy() && (message == WM_CLOSE || message == WM_QUERYENDSESSION)) {
        held::AskStop(true);
        if (message == WM_CLOSE) held::Keep(MSG{hwnd, WM_CLOSE, 0, 0, 0, {}});
        else held::KeepSessionEnd(hwnd, cmd::FileExit);
        // Zero refuses the end of the session for WM_QUERYENDSESSION; for WM_CLOSE it keeps
        // DefWindowProcW from destroying the window at once.
        return 0;
    }
    LRESULT darkResult = 0;
    if (DarkMenuBarMessage(hwnd, message, wParam, lParam, &darkResult)) return darkResult;
    LRESULT partResult = 0;
    // The first part that returns true ends the message with its own result: later parts and the
    // switch below do not see it.
    for (WindowPart* part : takers_[static_cast<int>(HotHook::kMessage)])
        if (part->Message(message, wParam, lParam, partResult)) return partResult;
    switch (message) {
        case WM_CREATE: OnCreate(); return 0;
        case WM_DESTROY: OnDestroy(); return 0;
        case WM_SIZE:
            // A minimized window has an empty client area, so the layout it had is left alone
            // until it is restored.
            if (wParam != SIZE_MINIMIZED) Layout();
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                if (panelHost) panelHost->Deactivated(GetFocus());
            } else {
                lastActivation = GetTickCount64();
                // The settings thus hold the mode of the window activated last.
                TheSettings.LastMode = mode;
                // A nonzero high word means the window is activated while minimized, and the focus
                // is left alone. Otherwise a panel may take it back first, and only without one
                // does it go to FocusTarget.
                if (HIWORD(wParam) == 0 && !(panelHost && panelHost->RestoreFocus())) SetFocus(FocusTarget());
                // Posted, not called, so the activation is finished before the check can open a
                // question. The zero wParam asks for all documents, not just the active one.
                PostMessageW(hwnd, kMsgCheckDisk, 0, 0);
                EachPart([](WindowPart& part) { part.ContextChanged(); });
            }
            return 0;
        case WM_SETFOCUS: SetFocus(FocusTarget()); return 0;
        case WM_PAINT: OnPaint(); return 0;
        case WM_CLOSE:
            OnClose();
            return 0;
        case WM_ENABLE:
            if (wParam) HandOversMayRun();
            break;
        // A yes is not yet the end: Windows also asks other programs, and WM_ENDSESSION brings the
        // outcome. CancelClose therefore runs here after a refusal, and there when the session
        // goes on although this window agreed.
        case WM_QUERYENDSESSION: {
            TheApp.closingAll = true;
            if (TheSettings.RestoreSession) TheApp.SaveSession();
            const bool agreed = QueryClose(true);
            if (!agreed) TheApp.CancelClose();
            return agreed ? 1 : 0;
        }
        // Claims the background as erased, since OnPaint fills the client area itself; erasing it
        // first would flicker.
        case WM_ERASEBKGND: return 1;
        case WM_ENDSESSION:
            // Windows may end the process as soon as this returns, without WM_DESTROY, so the
            // settings are saved here and not left to the timer.
            if (wParam) {
                SaveSettings();
            } else {
                // The sign-out was cancelled: the windows stay, with every unsaved change still unsaved,
                // and the Exit kept for it while long work ran is not carried out.
                held::DropSessionEnd();
                TheApp.CancelClose();
            }
            return 0;
        case WM_SETTINGCHANGE:
            // The string names what changed and may be null. A light or dark switch of Windows
            // matters only while the theme setting follows the system.
            if (lParam && std::wstring_view(reinterpret_cast<const wchar_t*>(lParam)) == L"ImmersiveColorSet" &&
                EqualsNoCase(TheSettings.Theme, L"System"))
                TheApp.ApplyTheme();
            break;
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT) {
                POINT point{};
                GetCursorPos(&point);
                ScreenToClient(hwnd, &point);
                // HitSplitter is given the rectangles by position alone, so their order must stay
                // the same here and in OnSplitterMouse.
                const RECT rects[4] = {paneSplitter, leftSplitter, rightSplitter, bottomSplitter};
                const SplitterKind kind = HitSplitter(point, rects);
                if (kind != kSplitterNone) {
                    SetCursor(LoadCursorW(nullptr, SplitterCursor(kind, splitHorizontal)));
                    // A nonzero result ends the handling; DefWindowProcW would otherwise set the
                    // class cursor again.
                    return 1;
                }
            }
            break;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            // The smallest size is given for 96 dpi and scaled: at 144 dpi, 360 by 240 becomes 540
            // by 360.
            info->ptMinTrackSize = {MulDiv(360, dpi, 96), MulDiv(240, dpi, 96)};
            return 0;
        }
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            const int pane = PaneOfView(header->hwndFrom);
            // Other controls send WM_NOTIFY with different structures, so lParam is read as an
            // SCNotification only when the sender is one of the panes' views.
            if (pane >= 0) OnEditorNotify(pane, reinterpret_cast<SCNotification*>(lParam));
            return 0;
        }
        case WM_CONTEXTMENU:
            // The coordinates are read as signed: they are negative on a monitor left of or above
            // the primary one, and both are -1 when the menu was asked for from the keyboard.
            ShowEditorMenu(reinterpret_cast<HWND>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        case WM_COMMAND:
            // Menus and shortcuts come with a zero lParam. From a control, a high word of 0 is a
            // button click; other notification codes, such as a change in an edit field, are
            // mostly above 1 and must not run a command.
            if (lParam == 0 || HIWORD(wParam) == 0 || HIWORD(wParam) == 1) {
                RunCommand(LOWORD(wParam));
                return 0;
            }
            break;
        case WM_TIMER: OnTimer(wParam); return 0;
        case WM_INITMENUPOPUP: OnInitMenuPopup(reinterpret_cast<HMENU>(wParam)); return 0;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP: OnSplitterMouse(message, lParam); return 0;
        case WM_DROPFILES: OnDropFiles(reinterpret_cast<HDROP>(wParam)); return 0;
        case WM_DPICHANGED: {
            // Stored before the resize, because SetWindowPos sends WM_SIZE before it returns and
            // the Layout run by it needs the new value.
            dpi = HIWORD(wParam);
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            for (Pane& pane : panes) {
                pane.view.dpi = dpi;
                pane.view.ApplyMarginSettings(TheSettings.Layouts[mode]);
                pane.view.Restyle(true);
            }
            Layout();
            return 0;
        }
        case kMsgCheckDisk:
            // A check of the active document only never widens to all of them when none is active.
            if (wParam != 1) CheckDisk(nullptr);
            else if (Document* active = ActiveDoc()) CheckDisk(active);
            return 0;
        case kMsgPanelsChanged:
            if (panelHost) panelHost->ApplyMode();
            Layout();
            UpdateToolBar();
            return 0;
        default: break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void Frame::OnClose() {
    // A disabled window has a modal dialog open over it, and closing now would pull the window
    // from under that dialog.
    if (!IsWindowEnabled(hwnd)) return;
    // With the answer already given, no question is asked again.
    if (closing || closeApproved) {
        closing = true;
        DestroyWindow(hwnd);
        return;
    }
    // Set before the questions: they run message loops in which a disk check can arrive, and
    // CheckDisk then only notes that it waits.
    closing = true;
    // The parts are asked first; once they refuse, the questions about unsaved documents are
    // skipped.
    const bool agreed = AskParts([](WindowPart& part) { return part.MayClose(false); }) &&
                        QueryClose(TheApp.closingAll);
    if (agreed) {
        DestroyWindow(hwnd);
        return;
    }
    closing = false;
    // Makes up for a check put off during the questions. If another question is still open, the
    // flag stays set for later.
    if (diskCheckWaiting && !savedlg::QuestionOpen()) {
        diskCheckWaiting = false;
        PostMessageW(hwnd, kMsgCheckDisk, 0, 0);
    }
}

// The order matters: parts and features hear of the closing while documents and panels still
// exist, the views let go of their documents before these are released, and the window leaves the
// list before it is judged whether it was the last.
void Frame::OnDestroy() {
    SavePlacement();
    KillTimer(hwnd, kTimerTick);
    closing = true;

    for (WindowPart* part : PartsIn(Hook::kClosing)) part->WindowClosing();
    // This window is still in the list here, so a count of one means it is the last.
    if (TheApp.frames.size() <= 1)
        for (Feature* feature : Features().All()) feature->LastWindowClosed();

    for (int p = 1; p >= 0; --p) {
        Pane& pane = panes[p];
        std::vector<Document*> noted;
        for (Tab& tab : pane.tabs) {
            --tab.doc->viewCount;
            if (panelHost) panelHost->ForEachPanel([&](Panel& panel) { panel.DocumentClosed(tab.doc); });
            // Collected so that ReleaseDoc runs only after the tabs are cleared and the control
            // has dropped the document.
            noted.push_back(tab.doc);
        }
        pane.tabs.clear();
        pane.activeTab = -1;
        pane.view.doc = nullptr;
        if (pane.view.hwnd) {
            if (!pane.view.isMap) {
                pane.view.Call(SCI_SETMARGINTYPEN, 0, SC_MARGIN_NUMBER);
                pane.view.Call(SCI_SETVSCROLLBAR, 1);
            }
            // With a null pointer Scintilla gives up its reference to the shared document and
            // makes an empty one of its own.
            pane.view.Call(SCI_SETDOCPOINTER, 0, 0);
        }
        for (Document* doc : noted) TheApp.ReleaseDoc(doc);
    }
    panelHost.reset();
    DropParts();

    // A save of changed settings still to come is made now; the last window saves them below.
    const bool settingsToSave = KillTimer(hwnd, kTimerSaveSettings) != FALSE;
    auto& frames = TheApp.frames;
    frames.erase(std::remove(frames.begin(), frames.end(), this), frames.end());
    if (settingsToSave && !frames.empty()) SaveSettings();
    // True when the last window outside Simple mode goes, even if Simple windows remain: this
    // window is already off the list, and none_of holds for an empty one.
    if (mode != UiMode::Simple &&
        std::none_of(frames.begin(), frames.end(), [](Frame* f) { return f->mode != UiMode::Simple; }))
        TheApp.sessionLoaded = false;
    if (frames.empty()) {
        SaveSettings();
        PostQuitMessage(0);
    }
    if (menu) {
        // Windows destroys a menu still attached to a window along with it; detached first, it is
        // destroyed once, here.
        SetMenu(hwnd, nullptr);
        DestroyMenu(menu);
        menu = nullptr;
    }
}

void Frame::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client{};
    GetClientRect(hwnd, &client);
    PaintBackground(dc, client);
    EndPaint(hwnd, &ps);
}

void Frame::PaintBackground(HDC dc, const RECT& client) {
    const Theme& theme = CurrentTheme();
    // The stock brush and pen take their colours from the device context, so nothing is created or
    // has to be deleted; only the previous pen must be selected back.
    HBRUSH brush = static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
    SetDCBrushColor(dc, theme.WindowBack);
    FillRect(dc, &client, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(DC_PEN));
    SetDCPenColor(dc, theme.Border);
    for (const RECT& splitter : {paneSplitter, leftSplitter, rightSplitter, bottomSplitter}) {
        // An empty rectangle is a splitter not in use at present.
        if (IsRectEmpty(&splitter)) continue;
        FillRect(dc, &splitter, brush);
        POINT from{}, to{};
        SplitterGrip(splitter, from, to);
        MoveToEx(dc, from.x, from.y, nullptr);
        LineTo(dc, to.x, to.y);
    }
    SelectObject(dc, oldPen);
}

// A drag starts with the button press on a splitter, which records the point and the value there;
// moves compute the new size from both, and the release ends it and saves a changed region size.
void Frame::OnSplitterMouse(UINT message, LPARAM lParam) {
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ModeLayout& layout = TheSettings.Layouts[mode];
    if (message == WM_LBUTTONDOWN) {
        const RECT rects[4] = {paneSplitter, leftSplitter, rightSplitter, bottomSplitter};
        const SplitterKind kind = HitSplitter(point, rects);
        if (kind == kSplitterNone) return;
        dragKind = kind;
        dragPoint = point;
        dragValue = kind == kSplitterPanes  ? splitRatio
                    : kind == kSplitterLeft ? layout.LeftWidth
                    : kind == kSplitterRight ? layout.RightWidth
                                             : layout.BottomHeight;
        // Keeps the moves and the release coming when the pointer leaves the window.
        SetCapture(hwnd);
    } else if (message == WM_MOUSEMOVE) {
        // If something else has taken the capture, moves no longer resize anything.
        if (dragKind == kSplitterNone || GetCapture() != hwnd) return;
        // Measured from the press, not from the previous move, so rounding and limits do not add
        // up: pressed at x 200 and now at 230, dx is 30 however many moves came between.
        const int dx = point.x - dragPoint.x, dy = point.y - dragPoint.y;
        switch (dragKind) {
            case kSplitterPanes: {
                const int extent = splitHorizontal ? panes[1].editorRect.bottom - panes[0].tabRect.top
                                                   : panes[1].editorRect.right - panes[0].tabRect.left;
                // Without a result the ratio stays as it was.
                if (auto ratio = DraggedSplitRatio(dragValue, splitHorizontal ? dy : dx, extent)) splitRatio = *ratio;
                break;
            }
            case kSplitterLeft: layout.LeftWidth = DraggedRegionSize(kSplitterLeft, dragValue, dx, dy, dpi); break;
            case kSplitterRight: layout.RightWidth = DraggedRegionSize(kSplitterRight, dragValue, dx, dy, dpi); break;
            case kSplitterBottom:
                layout.BottomHeight = DraggedRegionSize(kSplitterBottom, dragValue, dx, dy, dpi);
                break;
            default: break;
        }
        Layout();
        // Paints at once; WM_PAINT waits behind other messages and would lag during a quick drag.
        UpdateWindow(hwnd);
    } else if (message == WM_LBUTTONUP) {
        if (dragKind == kSplitterNone) return;
        // Cleared before ReleaseCapture, which sends a message of its own before it returns.
        const int kind = std::exchange(dragKind, kSplitterNone);
        ReleaseCapture();
        // A region's size is the mode's, kept in the settings.
        const int now = kind == kSplitterLeft ? layout.LeftWidth : kind == kSplitterRight ? layout.RightWidth
                      : kind == kSplitterBottom ? layout.BottomHeight : dragValue;
        // For the pane splitter both values are equal, so its ratio starts no save. A left region
        // dragged from 240 to 300 does; one brought back to 240 does not.
        if (now != dragValue) SettingsChanged();
    }
}

// SetTimer repeats until stopped, so the one-time timers stop themselves when they fire; only the
// tick goes on.
void Frame::OnTimer(UINT_PTR id) {
    switch (id) {
        case kTimerNotice:
            KillTimer(hwnd, kTimerNotice);
            UpdateStatus();
            break;
        case kTimerHighlight: {
            KillTimer(hwnd, kTimerHighlight);
            EditorView& view = panes[activePane].view;
            if (!view.hwnd) break;
            EachPart([](WindowPart& part) { part.ViewSettled(); });
            break;
        }
        case kTimerSaveSettings: SaveChangedSettings(); break;
        case kTimerTick:
            // The error box of a failed reload runs its own message loop, in which this timer fires
            // again: while one check or follow is under way, the next tick follows nothing.
            if (!checkingDisk) {
                // CheckDisk also returns while this is set, so it cannot start a second reload
                // from within the error box.
                checkingDisk = true;
                for (Document* doc : OpenDocs()) {
                    // The window was destroyed while a box was open: no member may be touched any
                    // more, not even to clear the flag.
                    if (!TheApp.HasFrame(this)) return;
                    if (!HasDoc(doc)) continue;  // closed while an earlier error was shown
                    // A followed file that disappeared is left to the disk check, which asks about it
                    // once; reloading it could only fail, every second.
                    if (doc->monitoring && !doc->Paged() && !doc->modified && doc->ChangedOnDisk() &&
                        FileExists(doc->path)) {
                        bool appended = false;
                        // Once a part has taken in the growth, the others are not asked; if none
                        // does, the whole file is read again.
                        EachPart([&](WindowPart& part) { appended = appended || part.FollowedFileGrew(doc); });
                        if (!appended) ReloadDoc(doc, doc->encoding, false);
                    }
                }
                if (!TheApp.HasFrame(this)) return;
                checkingDisk = false;
            }
            if (panelHost)
                panelHost->ForEachPanel([](Panel& panel) {
                    if (panel.hwnd && IsWindowVisible(panel.hwnd)) panel.Tick();
                });
            EachPart([](WindowPart& part) { part.Tick(); });
            break;
        default: break;
    }
}

void Frame::SettingsChanged() {
    // Setting a timer under an id already in use restarts it, which moves the save to after the
    // latest change.
    if (hwnd) SetTimer(hwnd, kTimerSaveSettings, g_settingsSaveDelayMs, nullptr);
}

// Tries the save once and does not repeat it after a failure; the next change starts another
// attempt. A run of failures is told once, until a save succeeds.
void Frame::SaveChangedSettings() {
    KillTimer(hwnd, kTimerSaveSettings);
    const std::optional<SettingsSaveFailure> failure = TrySaveSettings();
    if (!failure) {
        g_settingsSaveFailureTold = false;
        return;
    }
    // A file that could not be read at start was named then, with the word that changes are not saved.
    if (failure->toldAtStart || std::exchange(g_settingsSaveFailureTold, true)) return;
    Notify(Format(L"Could not save the settings: {0}", failure->reason), 5000);
}

void Frame::FocusPane(int pane) {
    // A pane without a current tab cannot become active.
    if (pane < 0 || pane > 1 || pane == activePane || !panes[pane].CurrentTab()) return;
    // Changed before the updates, since ActiveDoc and what they show depend on it.
    activePane = pane;
    SetActivePaneFlags();
    UpdateTitle();
    UpdateStatus();
    UpdateToolBar();
    if (panelHost) panelHost->ActiveDocumentChanged(ActiveDoc());
    Document* active = ActiveDoc();
    EachPart([active](WindowPart& part) { part.ActiveDocumentChanged(active); });
}

// The first part that names a window wins; otherwise the focus belongs to the active pane's
// editor.
HWND Frame::FocusTarget() {
    for (WindowPart* part : PartsIn(Hook::kFocus))
        if (HWND target = part->FocusTarget()) return target;
    return panes[activePane].view.hwnd;
}
