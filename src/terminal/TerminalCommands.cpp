// The terminal's commands, its context menu, and the questions it asks while programs still run in
// the shell.
#include <scintilla/Scintilla.h>

#include <algorithm>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "document/Document.h"
#include "panels/PanelHost.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/Host.h"
#include "terminal/Terminal.h"

namespace {

// Asks whether the programs still running may end with the action; true when none run or the user
// chose the action's button.
bool AgreeToEnd(TerminalPanel& panel, const wchar_t* content, const wchar_t* button) {
    const std::wstring names = panel.RunningNames();
    if (names.empty()) return true;
    WindowHost* window = panel.Host();
    HWND owner = window ? window->Window() : panel.hwnd;
    return dialogs::Ask(owner, Format(L"{0} is still running in the terminal.", names), Tr(content), {Tr(button)}) == 0;
}

// The window's terminal when it has the keyboard focus.
TerminalPanel* Focused(WindowHost* window) {
    TerminalPanel* panel = ext::TerminalOf(window);
    return panel && panel->view.hwnd && GetFocus() == panel->view.hwnd ? panel : nullptr;
}

}  // namespace

// Joins the names of the shell's child processes for the question. They are sorted first because
// std::unique drops only adjacent duplicates: children b, a, b give "a, b". Without a session the
// result is empty, which AgreeToEnd takes as nothing to ask about.
std::wstring TerminalPanel::RunningNames() {
    if (!session) return {};
    std::vector<std::wstring> names = session->process->ChildNames();
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::wstring joined;
    for (const std::wstring& name : names) {
        if (!joined.empty()) joined += L", ";
        joined += name;
    }
    return joined;
}

// Only asks, and ends nothing itself; with no child running it returns true without showing a
// dialog.
bool TerminalPanel::MayClose() {
    return AgreeToEnd(*this, L"Closing the window ends it, unless it has a window of its own.", L"&Close Anyway");
}

void TerminalPanel::EndShell() {
    if (!session) return;
    // A refusal leaves the shell untouched. After the kill the session is kept: Refresh calls
    // ShellEnded once the session's ended flag is set and its remaining output has been mirrored.
    if (!AgreeToEnd(*this, L"Ending the shell ends it too, unless it has a window of its own.", L"&End Shell")) return;
    session->process->Kill();
}

// Also reached from KeyDown, when Return is pressed after the shell has ended. With no session
// there is nothing to ask, and a new shell starts at once.
void TerminalPanel::RestartShell() {
    if (session) {
        if (!AgreeToEnd(*this, L"Restarting the shell ends it too, unless it has a window of its own.",
                        L"&Restart Shell"))
            return;
        term::DropSession(std::move(session));
        // Moving from the pointer need not empty it if the callee takes a reference, so the reset
        // makes sure no old session is left when StartShell runs.
        session.reset();
    }
    KillTimer(hwnd, kTimerRefresh);
    if (screen) screen->Restart();
    // Back to None before the start: in that state, with no session yet, Send queues input in
    // pendingInput instead of dropping it.
    shell = ShellState::None;
    StartShell();
}

// Copies the mirrored document, not the screen itself, so it refreshes first. TextBetween joins
// wrapped lines, so a long line arrives in the new document in one piece.
void TerminalPanel::OpenHistory() {
    WindowHost* window = Host();
    if (!window) return;
    Refresh();
    std::string text = TextBetween(0, view.Call(SCI_GETLENGTH));
    // Drops blank lines and spaces after the last output: "ab \r\n\r\n" becomes "ab", and text
    // made only of blanks becomes empty.
    const size_t keep = text.find_last_not_of("\r\n ");
    text.resize(keep == std::string::npos ? 0 : keep + 1);
    Document* doc = TheApp.NewUntitled();
    if (!doc) return;
    doc->SetTextNoUndo(text);
    // An empty history opens as an untouched untitled document, with no edit noted.
    if (!text.empty()) TheApp.NoteEdit(doc);
    window->ShowDoc(doc, true, -1, true);
}

// An id of 0 stands for a separator, which ContextMenu relies on. Paste stays enabled before the
// shell has started, since Send keeps such input until then.
std::vector<TerminalMenuEntry> TerminalPanel::ContextMenuEntries() {
    return {{cmd::EditCopy, !view.SelectionEmpty()},
            {cmd::EditPaste, shell != ShellState::Ended},
            {cmd::EditSelectAll, true},
            {0, true},
            {cmd::TerminalOpenHistory, true},
            {cmd::TerminalClearHistory, true},
            {0, true},
            {cmd::TerminalRestartShell, true},
            {cmd::TerminalEndShell, session != nullptr}};
}

void TerminalPanel::ContextMenu(POINT screenPoint) {
    // Windows reports -1, -1 when the menu was asked for by keyboard; it then opens 8 pixels
    // inside the control's top left corner.
    if (screenPoint.x == -1 && screenPoint.y == -1) {
        RECT box{};
        GetWindowRect(view.hwnd, &box);
        screenPoint = {box.left + 8, box.top + 8};
    }
    HMENU menu = CreatePopupMenu();
    for (const TerminalMenuEntry& entry : ContextMenuEntries()) {
        if (entry.id == 0) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        const Command* command = FindCommand(entry.id);
        AppendMenuW(menu, MF_STRING | (entry.enabled ? 0 : MF_GRAYED), static_cast<UINT_PTR>(entry.id),
                    command ? Tr(command->label) : L"");
    }
    // TPM_RETURNCMD gives back the chosen id instead of sending WM_COMMAND, and 0 when the menu
    // was dismissed, in which case no command runs.
    const int chosen = static_cast<int>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screenPoint.x, screenPoint.y, 0, hwnd, nullptr));
    DestroyMenu(menu);
    if (WindowHost* window = chosen ? Host() : nullptr) ext::TerminalCommand(window, chosen);
}

namespace ext {

// True means the command was the terminal's, even when no panel exists and nothing was done; false
// means it was not.
bool TerminalCommand(WindowHost* window, int id) {
    TerminalPanel* panel = TerminalOf(window);
    switch (id) {
        case cmd::EditCopy:
        case cmd::EditPaste:
        case cmd::EditSelectAll: {
            TerminalPanel* focused = Focused(window);
            // The edit commands belong to the terminal only while its control has the focus.
            if (!focused) return false;
            if (id == cmd::EditCopy) focused->Copy();
            else if (id == cmd::EditPaste) focused->Paste();
            else focused->view.Call(SCI_SELECTALL);
            return true;
        }
        case cmd::PanelTerminal:
            // A toggle by focus, not by visibility: a focused terminal is hidden, while one that
            // shows without the focus goes through the show branch again.
            if (Focused(window)) {
                window->ShowPanel(kPanelTerminal, false);
            } else if (window && window->Panels()) {
                if (window->Mode() == UiMode::Simple) window->SetMode(UiMode::Advanced);
                window->Panels()->Show(kPanelTerminal, true);
                window->Layout();
                window->UpdateToolBar();
            }
            return true;
        case cmd::TerminalOpenHistory:
            if (panel) panel->OpenHistory();
            return true;
        case cmd::TerminalClearHistory:
            if (panel && panel->screen) {
                {
                    // The lock covers only the clearing. It is released before Refresh, which goes
                    // back to the screen through Changes and then edits the document.
                    std::lock_guard<std::mutex> lock(panel->screen->mutex);
                    panel->screen->ClearHistory();
                }
                panel->Refresh();
            }
            return true;
        case cmd::TerminalRestartShell:
            if (panel) panel->RestartShell();
            return true;
        case cmd::TerminalEndShell:
            if (panel) panel->EndShell();
            return true;
        default: return false;
    }
}

// An empty optional means the terminal has no say about the command; true or false decides whether
// it is enabled.
std::optional<bool> TerminalCommandState(WindowHost* window, int id) {
    TerminalPanel* panel = TerminalOf(window);
    switch (id) {
        case cmd::EditCopy:
            if (TerminalPanel* focused = Focused(window)) return !focused->view.SelectionEmpty();
            return std::nullopt;
        case cmd::EditPaste:
        case cmd::EditSelectAll:
            if (Focused(window)) return true;
            return std::nullopt;
        case cmd::TerminalOpenHistory:
        case cmd::TerminalClearHistory:
        // These need only a panel, so they stay available after the shell has ended.
        case cmd::TerminalRestartShell: return panel != nullptr;
        case cmd::TerminalEndShell:
            return panel && panel->session && panel->shell == TerminalPanel::ShellState::Started;
        default: return std::nullopt;
    }
}

bool TerminalMayClose(WindowHost* window) {
    TerminalPanel* panel = TerminalOf(window);
    return !panel || panel->MayClose();
}

}  // namespace ext
