/*
 * Builds the terminal panel around an editing control and drives the life of its shell. Create
 * sets up the control and a screen holding a hint; focus then sets a timer that leads to
 * StartShell, which makes a session sharing that screen. Wake-up messages and timers call Refresh
 * to bring the control up to the screen, and size, theme or zoom changes lead to FitToWindow. The
 * shell state moves from None to Started to Ended, and ShellEnded drops the session and writes the
 * closing message into the screen.
 */
#include "terminal/Terminal.h"

#include <commctrl.h>
#include <scintilla/Scintilla.h>

#include <algorithm>

#include "base/DarkMode.h"
#include "base/IniFile.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "panels/Access.h"
#include "panels/PanelHost.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/Host.h"

namespace {

constexpr int kHistoryMin = 1000;
constexpr int kHistoryMax = 100000;

// Offers each message to the panel first and passes on what it leaves unhandled. The id 1 must
// match the one used in Create and in the destructor, or the removal finds nothing.
LRESULT CALLBACK TerminalSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR data) {
    auto* panel = reinterpret_cast<TerminalPanel*>(data);
    // The subclass has to come off before the window is gone, and the panel is not consulted for
    // this last message.
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(window, TerminalSubclassProc, 1);
        return DefSubclassProc(window, message, wParam, lParam);
    }
    bool handled = false;
    const LRESULT result = panel->ControlMessage(window, message, wParam, lParam, handled);
    return handled ? result : DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

int TerminalPanel::HistoryLines(int setting) { return std::clamp(setting, kHistoryMin, kHistoryMax); }

TerminalPanel::~TerminalPanel() {
    auto& panels = TerminalPanels();
    panels.erase(std::remove(panels.begin(), panels.end(), this), panels.end());
    // The subclass holds a plain pointer to this panel, so it must not outlive it.
    if (view.hwnd) RemoveWindowSubclass(view.hwnd, TerminalSubclassProc, 1);
    term::DropSession(std::move(session));
}

const wchar_t* TerminalPanel::Title() const { return Tr(L"Terminal"); }

WindowHost* TerminalPanel::Host() const { return hwnd ? host::Of(hwnd) : nullptr; }

bool TerminalPanel::Create(HWND parent) {
    if (!MakeWindow(parent)) return false;
    if (!view.Create(hwnd, 1, true)) return false;
    access::SetAccessibleName(view.hwnd, Tr(L"Terminal"));
    SetExplorerTheme(view.hwnd, CurrentTheme().dark);
    view.lineNumbers = false;
    view.UpdateLineNumberWidth();
    // FitToWindow subtracts just the text margins and the scroll bar from the width, so a margin
    // with a width of its own would make it count too many columns.
    for (uptr_t margin = 0; margin <= 5; ++margin) view.Call(SCI_SETMARGINWIDTHN, margin, 0);
    view.Call(SCI_SETMODEVENTMASK, SC_MOD_NONE);
    // The document mirrors the screen, so undo would take it out of step and keep every redraw in
    // memory.
    view.Call(SCI_SETUNDOCOLLECTION, 0);
    view.Call(SCI_SETCODEPAGE, SC_CP_UTF8);
    view.Call(SCI_SETEOLMODE, SC_EOL_LF);
    // Each screen line has to stay one document line, since the mirror maps them one to one.
    view.Call(SCI_SETWRAPMODE, SC_WRAP_NONE);
    view.Call(SCI_SETHSCROLLBAR, 0);
    view.Call(SCI_SETSCROLLWIDTHTRACKING, 0);
    view.Call(SCI_SETSCROLLWIDTH, 1);
    view.Call(SCI_SETENDATLASTLINE, 1);
    view.Call(SCI_SETCARETLINEVISIBLE, 0);
    view.Call(SCI_SETCARETSTYLE, CARETSTYLE_BLOCK);
    view.Call(SCI_SETVIRTUALSPACEOPTIONS, SCVS_RECTANGULARSELECTION | SCVS_USERACCESSIBLE);
    // Code that edits the document must lift this first and set it again afterwards.
    view.Call(SCI_SETREADONLY, 1);
    Restyle();
    SetWindowSubclass(view.hwnd, TerminalSubclassProc, 1, reinterpret_cast<DWORD_PTR>(this));

    // A provisional size. The columns and rows members stay 0, so the first successful fit counts
    // as a change and resizes the screen.
    screen = std::make_shared<term::Screen>(80, 24, HistoryLines(TheSettings.History));
    FeedOwn(ToUtf8(Format(L"Click here or press {0} to start the shell.", CommandShortcutText(cmd::PanelTerminal))));
    TerminalPanels().push_back(this);
    return true;
}

void TerminalPanel::FeedOwn(std::string_view bytes) {
    if (screen) screen->Feed(bytes, 0);
}

void TerminalPanel::Shown() {
    FitToWindow();
    Refresh();
}

void TerminalPanel::ThemeChanged() {
    if (!view.hwnd) return;
    SetExplorerTheme(view.hwnd, CurrentTheme().dark);
    Restyle();
    // Setting a timer under a running id restarts it, so a burst of changes, such as dragging a
    // border, ends in one fit 100 ms after the last.
    SetTimer(hwnd, kTimerFit, 100, nullptr);
}

void TerminalPanel::DpiChanged(int dpi) {
    view.dpi = dpi;
    Restyle();
    Relayout();
}

void TerminalPanel::Focus() {
    if (view.hwnd) SetFocus(view.hwnd);
    // The start waits for a timer, so it runs after the current focus handling. A shell that has
    // ended is not restarted by focus, because the state is then no longer None.
    if (shell == ShellState::None && !session) SetTimer(hwnd, kTimerStart, 1, nullptr);
}

void TerminalPanel::Layout(int width, int height) {
    if (view.hwnd) MoveWindow(view.hwnd, 0, 0, width, height, TRUE);
    SetTimer(hwnd, kTimerFit, 100, nullptr);
}

LRESULT TerminalPanel::OnNotify(NMHDR* header) {
    if (header && header->hwndFrom == view.hwnd && header->code == SCN_ZOOM) SetTimer(hwnd, kTimerFit, 100, nullptr);
    return 0;
}

LRESULT TerminalPanel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER:
            switch (wParam) {
                // This timer keeps repeating until ShellEnded stops it; the other three are killed
                // as they fire and so run once per request.
                case kTimerRefresh: Refresh(); break;
                case kTimerRetry:
                    KillTimer(hwnd, kTimerRetry);
                    Refresh();
                    break;
                case kTimerFit:
                    KillTimer(hwnd, kTimerFit);
                    FitToWindow();
                    break;
                case kTimerStart:
                    KillTimer(hwnd, kTimerStart);
                    StartShell();
                    break;
                default: KillTimer(hwnd, wParam); break;
            }
            return 0;
        case term::kWakeMessage: Refresh(true); return 0;
        case WM_SHOWWINDOW:
            // Hidden by a direct call (lParam 0), not because a parent changed. The focus must
            // move on, or keys would keep going to an invisible control.
            if (!wParam && lParam == 0 && view.hwnd && GetFocus() == view.hwnd) {
                holdsFocus = false;
                WindowHost* window = Host();
                HWND target = window ? window->FocusTarget() : nullptr;
                if (target && target != view.hwnd) SetFocus(target);
                else if (window) SetFocus(window->Window());
            }
            return Panel::HandleMessage(message, wParam, lParam);
        default: return Panel::HandleMessage(message, wParam, lParam);
    }
}

// ---- The shell ----

void TerminalPanel::StartShell() {
    // From Ended the state has to be put back to None before a new shell can start.
    if (session || shell != ShellState::None) return;
    const proc::PseudoConsoleFunctions& api = proc::PseudoConsoleApi();
    if (!api.create || !api.resize || !api.close) {
        shell = ShellState::Ended;
        FeedOwn("\r\n" + ToUtf8(Tr(L"The terminal needs Windows 10 version 1809 or later.")) + "\r\n");
        Refresh();
        return;
    }
    // Measured before the session exists, so the shell starts at the real size. A hidden panel
    // cannot be measured and falls back to 80 by 24.
    FitToWindow();
    session = std::make_shared<term::Session>(hwnd, screen);
    // Handed over before the launch thread exists, so no lock is needed yet.
    session->pendingInput = std::exchange(pendingInput, {});
    shell = ShellState::Started;
    if (!session->StartLaunchThread(TheSettings.Shell, TheSettings.Program, StartFolders(), columns ? columns : 80,
                                    rows ? rows : 24)) {
        // Leaves the same marks as a failed Launch: a name, an error and then ended.
        std::lock_guard<std::mutex> lock(session->mutex);
        session->name = Tr(L"The shell");
        session->error = ErrorText(ERROR_NOT_ENOUGH_MEMORY);
        session->ended = true;
    }
    // Also picks up changes whose wake-up message could not be posted.
    SetTimer(hwnd, kTimerRefresh, 250, nullptr);
    Refresh();
}

// Lists the active document's folder ahead of the workspace roots; Launch takes the first that
// exists.
std::vector<std::wstring> TerminalPanel::StartFolders() {
    std::vector<std::wstring> folders;
    if (WindowHost* window = Host()) {
        if (Document* doc = window->ActiveDoc(); doc && !doc->path.empty()) {
            if (const auto at = LastSeparator(doc->path)) {
                // C:\notes.txt has its separator at 2 and keeps it, giving C:\, because a bare C:
                // means the drive's current folder. C:\work\a.txt gives C:\work.
                const bool driveRoot = *at == 2 && doc->path[1] == L':';
                folders.push_back(doc->path.substr(0, driveRoot ? *at + 1 : *at));
            }
        }
    }
    for (std::wstring& root : SettingsFile.GetList(L"Workspace", L"Root")) folders.push_back(std::move(root));
    return folders;
}

void TerminalPanel::FitToWindow() {
    if (!hwnd || !view.hwnd || !(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VISIBLE)) return;
    RECT box{};
    GetWindowRect(view.hwnd, &box);
    UINT dpi = GetDpiForWindow(hwnd);
    if (dpi == 0) dpi = 96;
    // The scroll bar's width is taken off whether or not it shows, so the column count does not
    // jump when it appears. A control 1000 wide with margins of 1 and a bar of 17 leaves 981,
    // which is 122 columns of 8.
    const int width = (box.right - box.left) - 2 * static_cast<int>(view.Call(SCI_GETMARGINLEFT)) -
                      GetSystemMetricsForDpi(SM_CXVSCROLL, dpi);
    const int height = box.bottom - box.top;
    const int cell = static_cast<int>(view.Call(SCI_TEXTWIDTH, STYLE_DEFAULT, reinterpret_cast<sptr_t>("M")));
    const int line = static_cast<int>(view.Call(SCI_TEXTHEIGHT, 0));
    if (width < 1 || height < 1 || cell < 1 || line < 1) return;
    // The upper limit keeps both numbers within the 16-bit casts below.
    const int newColumns = std::clamp(width / cell, 2, 32767);
    const int newRows = std::clamp(height / line, 1, 32767);
    // Without a change in whole cells neither the screen nor the shell is told.
    if (newColumns == columns && newRows == rows) return;
    columns = newColumns;
    rows = newRows;
    // The screen is resized first, so what the shell redraws for the new size meets a screen that
    // already has it.
    screen->Resize(columns, rows);
    if (session) session->process->Resize(static_cast<int16_t>(columns), static_cast<int16_t>(rows));
    Refresh();
}

void TerminalPanel::ShellEnded() {
    std::wstring name, error;
    {
        // Needs a session. The texts are copied in a scope of their own, so the lock is released
        // before the session that owns the mutex is let go.
        std::lock_guard<std::mutex> lock(session->mutex);
        name = session->name;
        error = session->error;
    }
    std::wstring message;
    if (!error.empty()) {
        if (name.empty()) name = Tr(L"The shell");
        message = Format(L"{0} didn't start: {1}", name, Trim(error)) + L" " + Tr(L"Press Enter to try again.");
    } else {
        message = Format(L"Shell ended (exit code {0}). Press Enter for a new one.",
                         std::to_wstring(session->exitCode.load()));
    }
    term::DropSession(std::move(session));
    session.reset();
    shell = ShellState::Ended;
    KillTimer(hwnd, kTimerRefresh);
    // Leaves the alternate screen first, so the message lands in the normal one, then resets
    // colours and shows the cursor, which a killed program may have left hidden. The message
    // itself is dim.
    FeedOwn("\x1b[?1049l\x1b[0m\x1b[?25h\r\n\r\n\x1b[2m" + ToUtf8(message) + "\x1b[0m\r\n");
}

std::vector<TerminalPanel*>& TerminalPanels() {
    static std::vector<TerminalPanel*> panels;
    return panels;
}

namespace ext {
std::vector<ShellChoice> TerminalShellChoices() {
    std::vector<ShellChoice> choices{{L"", Tr(L"Automatic")}};
    // Runs the finders on each call, so the list follows what is installed now, at the price of
    // disk and PATH lookups.
    for (const term::ShellEntry& entry : term::ShellTable())
        if (!entry.finder(TheSettings.Program).empty()) choices.push_back({entry.id, Tr(entry.name)});
    return choices;
}
TerminalPanel* TerminalOf(WindowHost* window) {
    PanelHost* panels = window ? window->Panels() : nullptr;
    // The cast also gives null when the host returns no panel.
    return panels ? dynamic_cast<TerminalPanel*>(panels->Get(kPanelTerminal, false)) : nullptr;
}
}  // namespace ext
