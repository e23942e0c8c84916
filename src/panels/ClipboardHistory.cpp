/*
 * Keeps the texts copied during this run in one shared list, newest first, and gives them back
 * through a popup menu at the caret and a list panel. New texts enter through
 * AddToClipboardHistory, which then refreshes the registered panels, so that item i of a list box
 * stays entry i of the history. Both ways of pasting use that index to fetch the whole entry; the
 * shortened labels are for display. A panel registers itself at the end of Create and gives up its
 * slot in its destructor, and code that changes the history must call RefreshClipboardPanels
 * afterwards.
 */
#include "panels/ClipboardHistory.h"

#include <windowsx.h>

#include <algorithm>

#include <scintilla/Scintilla.h>

#include "base/DarkMode.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "document/EditorView.h"
#include "panels/Access.h"
#include "shell/Host.h"

namespace {

constexpr size_t kMaxEntryLength = 1048576;
constexpr size_t kPanelTextLength = 120;
constexpr size_t kMenuTextLength = 70;

// The first line of an entry cut to at most max characters, and whether anything was cut.
std::wstring FirstLine(const std::wstring& entry, size_t max, bool& cut) {
    // With no line break find_first_of gives npos and the whole entry is taken. "one\r\ntwo" gives
    // "one" with cut set, and so does "one\n", because the line is shorter than the entry.
    std::wstring line = entry.substr(0, entry.find_first_of(L"\r\n"));
    cut = line.size() < entry.size();
    if (line.size() > max) {
        line.resize(max);
        cut = true;
    }
    return line;
}

// Null stands for both a missing frame and a view without a window, so callers test one pointer
// before they use the view.
EditorView* ActiveView(WindowHost* frame) {
    if (!frame) return nullptr;
    EditorView& view = frame->ActiveView();
    return view.hwnd ? &view : nullptr;
}

}  // namespace

namespace ext {

std::vector<std::wstring>& ClipboardHistory() {
    static std::vector<std::wstring> history;
    return history;
}

void AddToClipboardHistory(const std::wstring& text) {
    if (text.empty() || text.size() > kMaxEntryLength) return;
    auto& history = ClipboardHistory();
    // Dropping the equal entry before the insertion keeps the list free of duplicates: adding "a"
    // to {b, a} gives {a, b}, not {a, b, a}.
    history.erase(std::remove(history.begin(), history.end(), text), history.end());
    history.insert(history.begin(), text);
    // A negative Max from a hand-edited settings file keeps nothing, as 0 does.
    const size_t max = static_cast<size_t>(std::max(TheSettings.ClipboardMax, 0));
    if (history.size() > max) history.resize(max);
    RefreshClipboardPanels();
}

std::wstring ClipboardPanelText(const std::wstring& entry) {
    bool cut = false;
    std::wstring line = FirstLine(entry, kPanelTextLength, cut);
    if (cut) line += L"  \u2026";
    return line;
}

std::wstring ClipboardMenuText(const std::wstring& entry, size_t index) {
    bool cut = false;
    std::wstring line = FirstLine(entry, kMenuTextLength, cut);
    if (cut) line += L" \u2026";
    // The doubling comes after the cut, so the 70 characters count what the user sees and no "&&"
    // is cut in half. "a & b" at index 0 becomes "&1  a && b"; from index 9 on, spaces take the
    // place of the digit.
    line = ReplaceAll(line, L"&", L"&&");
    if (index < 9) return L"&" + std::to_wstring(index + 1) + L"  " + line;
    return L"    " + line;
}

// The caller owns the menu and must destroy it. Entry i gets the id 6450 + i, so the last possible
// one, entry 19, has 6469.
HMENU BuildClipboardHistoryMenu() {
    const auto& history = ClipboardHistory();
    HMENU menu = CreatePopupMenu();
    for (size_t i = 0; i < history.size() && i < kHistoryMenuEntries; ++i)
        AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(kFirstHistoryMenuId + static_cast<int>(i)),
                    ClipboardMenuText(history[i], i).c_str());
    return menu;
}

void ShowClipboardHistoryMenu(WindowHost* frame) {
    if (!frame) return;
    if (ClipboardHistory().empty()) {
        frame->Notify(Tr(L"The clipboard history is empty. Copy something first."), 5000);
        return;
    }
    EditorView* view = ActiveView(frame);
    if (!view) return;
    HMENU menu = BuildClipboardHistoryMenu();
    const sptr_t caret = view->Call(SCI_GETCURRENTPOS);
    const sptr_t line = view->Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(caret));
    // One text height is added to the caret's y so that the menu opens below the line and leaves
    // it readable. Scintilla answers in client coordinates, while TrackPopupMenu wants screen
    // ones.
    POINT at{static_cast<LONG>(view->Call(SCI_POINTXFROMPOSITION, 0, caret)),
             static_cast<LONG>(view->Call(SCI_POINTYFROMPOSITION, 0, caret) +
                               view->Call(SCI_TEXTHEIGHT, static_cast<uptr_t>(line)))};
    ClientToScreen(view->hwnd, &at);
    const int chosen = static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, frame->Window(), nullptr));
    DestroyMenu(menu);
    // The history may have changed while the menu was open (a copy in another program).
    const auto& history = ClipboardHistory();
    // TPM_RETURNCMD makes the call return the chosen id, or 0 when the menu is dismissed. Id 6452
    // leads to entry 2.
    const int i = chosen - kFirstHistoryMenuId;
    if (chosen != 0 && i >= 0 && static_cast<size_t>(i) < history.size())
        view->ReplaceSel(ToUtf8(history[static_cast<size_t>(i)]));
}

}  // namespace ext

std::array<ClipboardPanel*, 16>& OpenClipboardPanels() {
    static std::array<ClipboardPanel*, 16> panels{};
    return panels;
}

void RefreshClipboardPanels() {
    for (ClipboardPanel* panel : OpenClipboardPanels())
        if (panel) panel->Refresh();
}

ClipboardPanel::~ClipboardPanel() {
    // The slot is emptied before the window goes, so a refresh can no longer reach this panel
    // through the shared array.
    for (ClipboardPanel*& slot : OpenClipboardPanels())
        if (slot == this) slot = nullptr;
    if (hwnd) DestroyWindow(hwnd);
}

bool ClipboardPanel::Create(HWND parent) {
    if (!MakeWindow(parent)) return false;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // LBS_NOTIFY is what makes the list box report the double-clicks OnCommand waits for. There is
    // no LBS_SORT, because sorting would break the match between item and history index. The size
    // stays zero until Layout runs.
    list = CreateWindowExW(0, L"ListBox", L"",
                           WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0, 0,
                           0, 0, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), instance, nullptr);
    status = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, hwnd, nullptr, instance, nullptr);
    if (!list || !status) return false;
    HFONT font = UiFont(static_cast<UINT>(Dpi()));
    SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(status, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    access::SetAccessibleName(list, Tr(L"Clipboard history"));
    ThemeChanged();
    for (ClipboardPanel*& slot : OpenClipboardPanels())
        if (!slot) {
            slot = this;
            break;
        }
    Refresh();
    return true;
}

void ClipboardPanel::ThemeChanged() {
    if (hwnd) EnumChildWindows(hwnd, ThemeChildProc, CurrentTheme().dark ? 1 : 0);
}

void ClipboardPanel::Focus() {
    if (list) SetFocus(list);
}

void ClipboardPanel::Layout(int width, int height) {
    if (!list) return;
    const int dpi = Dpi();
    // The strip under the list is 38 pixels high at 96 DPI and 57 at 144. With a height of 300 at
    // 96 DPI the list gets 262, and the status line starts at 264 and is 34 high.
    const int s = MulDiv(38, dpi, 96);
    const int listHeight = height - s;
    MoveWindow(list, 0, 0, width, listHeight < 1 ? 0 : listHeight, TRUE);
    MoveWindow(status, MulDiv(6, dpi, 96), height - s + MulDiv(2, dpi, 96), width - MulDiv(12, dpi, 96),
               s - MulDiv(4, dpi, 96), TRUE);
}

void ClipboardPanel::Refresh() {
    if (!list) return;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    // Resetting the content also drops the selection, so after a refresh SelectedEntry gives -1
    // until the user picks an item again. Redrawing is off meanwhile to avoid flicker.
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const std::wstring& entry : ext::ClipboardHistory())
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ext::ClipboardPanelText(entry).c_str()));
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    SetWindowTextW(status, TheSettings.CaptureAll ? Tr(L"Recording copies from all apps. Double-click to paste.")
                                                  : Tr(L"Recording copies made in Orvane. Double-click to paste."));
}

int ClipboardPanel::SelectedEntry() const {
    if (!list) return -1;
    // LB_GETCURSEL answers LB_ERR, which is -1, when nothing is selected; the test below turns
    // that and an index past the end into -1.
    const auto i = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
    return i >= 0 && static_cast<size_t>(i) < ext::ClipboardHistory().size() ? i : -1;
}

void ClipboardPanel::PasteSelected() {
    const int i = SelectedEntry();
    EditorView* view = ActiveView(frame);
    if (i < 0 || !view) return;
    view->ReplaceSel(ToUtf8(ext::ClipboardHistory()[static_cast<size_t>(i)]));
    SetFocus(view->hwnd);
}

void ClipboardPanel::RunMenuCommand(int id) {
    auto& history = ext::ClipboardHistory();
    const int i = SelectedEntry();
    switch (id) {
        case kMenuPaste: PasteSelected(); break;
        case kMenuCopy:
            if (i >= 0) SetClipboardText(hwnd, history[static_cast<size_t>(i)]);
            break;
        case kMenuDelete:
            // Without a selection i is -1, which must not reach the iterator arithmetic below.
            if (i < 0) break;
            history.erase(history.begin() + i);
            // Every panel shows the change: item i of each must stay entry i of the history.
            RefreshClipboardPanels();
            break;
        case kMenuClear:
            history.clear();
            RefreshClipboardPanels();
            break;
        default: break;
    }
}

void ClipboardPanel::OnCommand(int id, int code, HWND) {
    if (id == kListId && code == LBN_DBLCLK) PasteSelected();
}

LRESULT ClipboardPanel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_CONTEXTMENU) return Panel::HandleMessage(message, wParam, lParam);
    // The macros keep the sign, which matters on monitors left of or above the primary one, where
    // screen coordinates are negative.
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RunMenuCommand(TrackPanelMenu(hwnd, at,
                                  {{kMenuPaste, L"&Paste"},
                                   {kMenuCopy, L"&Copy to Clipboard"},
                                   {kMenuDelete, L"&Delete"},
                                   {0, nullptr},
                                   {kMenuClear, L"C&lear History"}}));
    return 0;
}
