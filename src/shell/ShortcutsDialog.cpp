/*
 * Runs a modal dialog in which a key press is captured, checked against the present holders, and
 * then stored as a shortcut of the selected command. The dialog procedure routes button clicks and
 * list notifications to the state object, whose pointer it keeps in the window's user data. Each
 * edit goes through the shared shortcut tables and then ApplyChanges, which saves, rebuilds menus
 * and tool bars, and refills the list. Refilling selects a row, and that notification clears the
 * captured keys, so a combination belongs to one selection. Edits keep a combination with one
 * command by taking it from its holder before giving it away.
 */
#include "shell/ShortcutsDialog.h"

#include <commctrl.h>

#include <algorithm>

#include "base/DarkMode.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/DialogTemplate.h"
#include "dialogs/Dialogs.h"
#include "panels/Access.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Frame.h"

namespace {

// The three modifier bits as they are down now.
uint8_t ModifiersDown() {
    uint8_t mods = 0;
    // A key that is down sets the high bit, which makes the value negative. GetKeyState follows
    // the messages this thread has read, so the bits fit the key press being handled even if the
    // key was released since.
    if (GetKeyState(VK_MENU) < 0) mods |= kShortcutAlt;
    if (GetKeyState(VK_CONTROL) < 0) mods |= kShortcutCtrl;
    if (GetKeyState(VK_SHIFT) < 0) mods |= kShortcutShift;
    return mods;
}

int TextWidth(HDC dc, const wchar_t* text) {
    RECT r{};
    // DT_CALCRECT measures without drawing, in the font selected into the device context.
    DrawTextW(dc, text, -1, &r, DT_CALCRECT | DT_SINGLELINE);
    return r.right - r.left;
}

void Place(HWND window, int x, int y, int width, int height) {
    // The z-order stays as it is because it is also the Tab order, which comes from the order of
    // creation.
    SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Shift, Ctrl and Alt have consecutive codes, so one range covers them. Pressing Ctrl, Shift and
// then K gives one capture, at K, with both modifier bits.
bool IsModifierKey(WPARAM vk) { return (vk >= VK_SHIFT && vk <= VK_MENU) || vk == VK_LWIN || vk == VK_RWIN; }

// Turns the edit control into a key catcher: key presses go to Capture, which sets the text, and
// character messages are swallowed so that nothing is typed. The extra data is the dialog's state,
// which must outlive the box.
LRESULT CALLBACK KeyBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* state = reinterpret_cast<ShortcutsDialog*>(data);
    switch (message) {
    case WM_GETDLGCODE: {
        // Plain Tab, Shift+Tab and Esc keep moving the focus and closing the dialog; every other key,
        // Enter and Ctrl+Tab among them, comes to the box.
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        // Shift is left out of the mask, so Shift+Tab still moves backwards, while Ctrl+Tab falls
        // through and can be captured. The message pointer may be null when the dialog manager
        // asks in general.
        if (msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_TAB || msg->wParam == VK_ESCAPE) &&
            !(ModifiersDown() & (kShortcutCtrl | kShortcutAlt)))
            return DefSubclassProc(window, message, wParam, lParam);
        return DLGC_WANTALLKEYS;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        // Alt combinations arrive as WM_SYSKEYDOWN. Returning 0 without the default handling means
        // that Alt+F4 is captured here and does not close the dialog.
        if (!IsModifierKey(wParam)) state->Capture(Shortcut{static_cast<uint16_t>(wParam), ModifiersDown()});
        // The dialog manager reads the Alt character of this key press as a button's access key before
        // the box could swallow it, so Alt+D would press Add at once: drop it from the queue here.
        MSG pending;
        while (PeekMessageW(&pending, window, WM_SYSCHAR, WM_SYSDEADCHAR, PM_REMOVE)) {
        }
        return 0;
    }
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR:
        return 0;
    default:
        return DefSubclassProc(window, message, wParam, lParam);
    }
}

}  // namespace

// Gives an empty text for a command without shortcuts. The list column and the search filter both
// use it, so what can be found by keys is what the column shows.
std::wstring ShortcutsTextOf(int32_t id) {
    std::wstring text;
    for (const Shortcut& s : ShortcutsOf(id)) {
        if (!text.empty()) text += L"  /  ";
        text += ShortcutText(s, true);
    }
    return text;
}

// Builds the controls in code, since the template has none. The font must exist before the
// controls, and the controls with their texts before Layout measures them.
void ShortcutsDialog::Create(HWND window) {
    dialog = window;
    SetWindowTextW(window, Tr(L"Keyboard Shortcuts"));
    // Switches off the system's own rescaling of the dialog and its controls, because the
    // WM_DPICHANGED handler does that work through Layout.
    dialogs::SetDialogDpiChangeBehaviorIfPresent(window, DDC_DISABLE_ALL, DDC_DISABLE_ALL);
    dpi = GetDpiForWindow(window);
    if (!dpi) dpi = 96;
    font = CreateUiFont(dpi, 0, false);

    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);

    using namespace shortcuts_ids;
    // Creation order is Tab order, and a label's access key moves to the control after it, so each
    // label must come directly before its edit box.
    searchLabel = CreateControl(window, L"Static", Tr(L"&Search:"), SS_CENTERIMAGE, -1, font);
    search = CreateControl(window, L"Edit", L"", WS_TABSTOP | ES_AUTOHSCROLL, kSearch, font, WS_EX_CLIENTEDGE);
    SendMessageW(search, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(Tr(L"command name or shortcut")));
    list = CreateControl(window, WC_LISTVIEWW, L"",
                         WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, kList, font);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER,
                 LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    keyLabel = CreateControl(window, L"Static", Tr(L"&New shortcut:"), SS_CENTERIMAGE, -1, font);
    keyBox = CreateControl(window, L"Edit", L"", WS_TABSTOP | ES_AUTOHSCROLL, kKeyBox, font, WS_EX_CLIENTEDGE);
    SendMessageW(keyBox, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(Tr(L"press keys here")));
    CreateControl(window, L"Button", Tr(L"&Assign"), WS_TABSTOP, kAssign, font);
    CreateControl(window, L"Button", Tr(L"A&dd"), WS_TABSTOP, kAdd, font);
    CreateControl(window, L"Button", Tr(L"&Clear"), WS_TABSTOP, kClear, font);
    CreateControl(window, L"Button", Tr(L"&Reset"), WS_TABSTOP, kReset, font);
    status = CreateControl(window, L"Static", L"", SS_ENDELLIPSIS, kStatus, font);
    CreateControl(window, L"Button", Tr(L"Reset A&ll..."), WS_TABSTOP, kResetAll, font);
    CreateControl(window, L"Button", Tr(L"Close"), WS_TABSTOP | BS_DEFPUSHBUTTON, IDCANCEL, font);

    access::SetAccessibleName(list, Tr(L"Commands"));
    const wchar_t* titles[] = {Tr(L"Command"), Tr(L"Shortcut"), Tr(L"Command Id"), Tr(L"Mode")};
    for (int i = 0; i < 4; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_SUBITEM;
        column.pszText = const_cast<wchar_t*>(titles[i]);
        column.iSubItem = i;
        SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    SetWindowSubclass(keyBox, KeyBoxProc, 1, reinterpret_cast<DWORD_PTR>(this));

    // The size depends on the translated texts, so the window can be placed only after Layout has
    // measured them.
    SIZE client = Layout();
    PlaceDialog(window, owner ? owner->hwnd : nullptr, client.cx, client.cy, dpi);
    Fill(0);
    SetFocus(search);
}

// Works from top to bottom in units of 1/96 inch scaled to the DPI: 12 becomes 18 at 144 DPI.
// Widths are minimums that grow with longer translations. At 96 DPI, with a content width of 720,
// the client area is 744 by 522: 720 plus two margins of 12, and 482 + 28 + 12.
SIZE ShortcutsDialog::Layout() {
    auto S = [this](int n) { return MulDiv(n, static_cast<int>(dpi), 96); };
    const int m = S(12), h = S(28), g = S(6);
    FontDc fd(dialog, font);
    HDC dc = fd.Dc();
    auto buttonText = [&](int id) { return fd.TextWidth(GetDlgItem(dialog, id)); };

    using namespace shortcuts_ids;
    int searchLabelW = std::max(S(60), fd.TextWidth(searchLabel) + S(4));
    int keyLabelW = std::max(S(96), fd.TextWidth(keyLabel) + S(4));
    // The four buttons share the width of the widest text, so the row can be computed as 4 * b + 3
    // * g.
    int b = std::max({buttonText(kAssign), buttonText(kAdd), buttonText(kClear), buttonText(kReset)}) + S(12);
    b = std::max(S(80), b);
    int resetAllW = std::max(S(110), buttonText(kResetAll) + S(12));
    int closeW = std::max(S(100), buttonText(IDCANCEL) + S(12));

    int columns[4] = {std::max(S(270), TextWidth(dc, Tr(L"Command")) + S(12)),
                      std::max(S(170), TextWidth(dc, Tr(L"Shortcut")) + S(12)),
                      std::max(S(180), TextWidth(dc, Tr(L"Command Id")) + S(12)),
                      std::max(S(80), TextWidth(dc, Tr(L"Mode")) + S(12))};
    for (UiMode mode : {UiMode::Simple, UiMode::Advanced, UiMode::Expert})
        columns[3] = std::max(columns[3], TextWidth(dc, ModeName(mode).c_str()) + S(20));

    // The widest row decides. The columns get room for the border and a vertical scroll bar, so
    // they fit without scrolling sideways; the last term keeps Reset All and Close apart.
    int W = std::max({S(720),
                      columns[0] + columns[1] + columns[2] + columns[3] + S(2) +
                          GetSystemMetricsForDpi(SM_CXVSCROLL, dpi),
                      keyLabelW + S(4) + S(200) + S(12) + 4 * b + 3 * g, S(12) + resetAllW + closeW});

    Place(searchLabel, m, m, searchLabelW, h);
    Place(search, m + searchLabelW + S(4), m, W - searchLabelW - S(4), h);

    Place(list, m, m + h + S(8), W, S(360));
    for (int i = 0; i < 4; ++i) SendMessageW(list, LVM_SETCOLUMNWIDTH, i, columns[i]);

    int y3 = m + h + S(8) + S(360) + S(10);
    Place(keyLabel, m, y3, keyLabelW, h);
    int keyBoxX = m + keyLabelW + S(4);
    Place(keyBox, keyBoxX, y3, S(200), h);
    int x = keyBoxX + S(200) + S(12);
    for (int id : {int(kAssign), int(kAdd), int(kClear), int(kReset)}) {
        Place(GetDlgItem(dialog, id), x, y3, b, h);
        x += b + g;
    }

    Place(status, m, y3 + h + S(6), W, S(22));

    int y5 = y3 + h + S(6) + S(30);
    Place(GetDlgItem(dialog, kResetAll), m, y5, resetAllW, h);
    Place(GetDlgItem(dialog, IDCANCEL), m + W - closeW, y5, closeW, h);
    return SIZE{W + 2 * m, y5 + h + m};
}

// Rebuilds the rows from the command table and the search text, then selects the command with the
// given id. An id that is not among the rows selects the first one, which is what callers passing
// 0 rely on.
void ShortcutsDialog::Fill(int32_t selectId) {
    wchar_t buffer[256] = {};
    GetWindowTextW(search, buffer, 256);
    const std::wstring needle = Lower(Trim(buffer));

    shown.clear();
    for (const Command& c : CommandTable) {
        // Commands without a label have nothing to show and are left out even when the search is
        // empty.
        if (!c.label || !*c.label) continue;
        if (!needle.empty()) {
            // Label, shortcuts and command name are searched as one lower-cased text, so the
            // needle may match in any of them.
            const std::wstring hay = Lower(PlainMenuLabel(c.label) + L' ' + ShortcutsTextOf(c.id) + L' ' + ToWide(c.name));
            if (hay.find(needle) == std::wstring::npos) continue;
        }
        shown.push_back(&c);
    }

    // Redrawing is off while the rows are replaced, to avoid flicker; the list must be invalidated
    // after it is switched on again.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    for (size_t i = 0; i < shown.size(); ++i) {
        const Command& c = *shown[i];
        std::wstring texts[4] = {PlainMenuLabel(c.label), ShortcutsTextOf(c.id), ToWide(c.name),
                                 ModeName(static_cast<UiMode>(c.minMode))};
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(i);
        item.pszText = texts[0].data();
        // Rows are added in the order of the vector and the list does not sort, which keeps row
        // numbers usable as indexes into it.
        int index = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        for (int sub = 1; sub < 4; ++sub) {
            LVITEMW subItem{};
            subItem.iSubItem = sub;
            subItem.pszText = texts[sub].data();
            SendMessageW(list, LVM_SETITEMTEXTW, index, reinterpret_cast<LPARAM>(&subItem));
        }
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);

    if (!shown.empty()) {
        int index = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            if (shown[i]->id == selectId) {
                index = static_cast<int>(i);
                break;
            }
        }
        LVITEMW state{};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        // This sends LVN_ITEMCHANGED before it returns, and the dialog procedure then empties the
        // captured combination and the key box. A refill with at least one row therefore discards
        // what was captured, also when it was caused by typing in the search box.
        SendMessageW(list, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&state));
        SendMessageW(list, LVM_ENSUREVISIBLE, index, FALSE);
    }
    // Needed when no command matches: no row is selected then, so no notification updates the
    // text.
    UpdateStatus();
}

// The result points into the command table and not into the row vector, so callers may keep using
// it after Fill has rebuilt the rows.
const Command* ShortcutsDialog::Selected() const {
    if (!list) return nullptr;
    int index = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    return index >= 0 && static_cast<size_t>(index) < shown.size() ? shown[index] : nullptr;
}

// Tells beforehand what Assign or Add would do with the captured keys. A holder of 0 means that no
// command has them.
void ShortcutsDialog::UpdateStatus() {
    const Command* selected = Selected();
    std::wstring text;
    if (!selected) {
        text = Tr(L"Select a command.");
    } else if (captured.key == 0) {
        text = Tr(L"Click the box and press the keys you want, then choose Assign or Add.");
    } else {
        std::wstring keys = ShortcutText(captured, true);
        int32_t holder = CommandOfShortcut(captured);
        if (holder == selected->id) {
            text = Format(L"{0} already runs this command.", keys);
        } else if (holder == 0) {
            text = Format(L"{0} is free.", keys);
        } else {
            const Command* other = FindCommand(holder);
            std::wstring name = other ? PlainMenuLabel(other->label) : std::wstring(Tr(L"another command"));
            text = Format(L"{0} is used by \u201C{1}\u201D. Assigning it here removes it there.", keys, name);
        }
    }
    SetWindowTextW(status, text.c_str());
}

// Changes no shortcut yet; a further key press simply replaces the combination until Assign or Add
// is chosen.
void ShortcutsDialog::Capture(Shortcut shortcut) {
    captured = shortcut;
    SetWindowTextW(keyBox, ShortcutText(shortcut, true).c_str());
    UpdateStatus();
}

namespace {
// The list without any occurrence of the shortcut.
ShortcutList Without(const ShortcutList& list, Shortcut shortcut) {
    ShortcutList rest;
    for (const Shortcut& s : list)
        if (!(s == shortcut)) rest.push_back(s);
    return rest;
}

// Takes the shortcut from the command that holds it first, unless that is `keeper` or nobody.
void TakeFromHolder(Shortcut shortcut, int32_t keeper) {
    // The keeper's own entry is left alone, because the caller rewrites that command's list
    // itself.
    int32_t holder = CommandOfShortcut(shortcut);
    if (holder != 0 && holder != keeper) SetShortcuts(holder, Without(ShortcutsOf(holder), shortcut));
}
}  // namespace

// Add keeps the command's other shortcuts, Assign replaces them. With F6 and F7 present and F8
// captured, Add gives F8, F6, F7 and Assign gives F8 alone; adding F7 again leaves the list and
// its order as they were.
void ShortcutsDialog::Assign(bool add) {
    const Command* selected = Selected();
    if (!selected) return;
    // With nothing captured the focus goes to the key box, so that the next key press supplies the
    // combination.
    if (captured.key == 0) {
        SetFocus(keyBox);
        UpdateStatus();
        return;
    }
    // Must come before the new list is stored: the lookup has to find the old holder while it is
    // still the one that has the keys.
    TakeFromHolder(captured, selected->id);
    ShortcutList fresh = add ? ShortcutsOf(selected->id) : ShortcutList{};
    if (std::find(fresh.begin(), fresh.end(), captured) == fresh.end()) fresh.insert(fresh.begin(), captured);
    SetShortcuts(selected->id, std::move(fresh));
    ApplyChanges(selected->id);
}

// Leaves the command with no shortcut at all, unlike Reset, which brings its defaults back.
void ShortcutsDialog::Clear() {
    const Command* selected = Selected();
    if (!selected) return;
    SetShortcuts(selected->id, {});
    ApplyChanges(selected->id);
}

void ShortcutsDialog::Reset() {
    const Command* selected = Selected();
    if (!selected) return;
    ShortcutList defaults = DefaultShortcuts(selected->id);
    // A default may have been given to another command meanwhile. It is taken back from there
    // first, so that command loses it.
    for (const Shortcut& s : defaults) TakeFromHolder(s, selected->id);
    SetShortcuts(selected->id, std::move(defaults));
    ApplyChanges(selected->id);
}

void ShortcutsDialog::ResetAll() {
    // Read before the question so that the same command can be selected again after the refill.
    const Command* selected = Selected();
    int answer = dialogs::Ask(dialog, Tr(L"Reset every keyboard shortcut to Orvane's defaults?"), std::wstring(),
                              {Tr(L"Reset All"), Tr(L"Cancel")});
    // The answer is the index of the button, so 0 is Reset All; with another answer nothing
    // changes.
    if (answer != 0) return;
    ResetAllShortcuts();
    ApplyChanges(selected ? selected->id : 0);
}

// Common end of every edit; the tables must already hold the new shortcuts. The refill comes last
// and applies the search again, so a command found by a shortcut it has just lost disappears and
// the first row is selected.
void ShortcutsDialog::ApplyChanges(int32_t selectId) {
    SaveShortcuts();
    for (Frame* frame : TheApp.frames) {
        frame->RebuildMenu();
        frame->toolBar.SetCommands(ToolBarIds(frame->mode));
        frame->UpdateToolBar();
    }
    Fill(selectId);
}

INT_PTR CALLBACK ShortcutsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (INT_PTR brush = 0; DialogCtlColor(message, wParam, &brush)) return brush;
    if (message == WM_INITDIALOG) {
        auto* state = reinterpret_cast<ShortcutsDialog*>(lParam);
        // Stored before Create runs, because filling the list sends notifications back to this
        // procedure, which need the pointer.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        state->Create(dialog);
        return FALSE;  // the focus stays in the search box
    }
    auto* state = reinterpret_cast<ShortcutsDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    // Some messages arrive before WM_INITDIALOG, when there is no state yet.
    if (!state) return FALSE;
    using namespace shortcuts_ids;
    switch (message) {
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        int code = HIWORD(wParam);
        switch (id) {
        // Esc and the Close button send IDCANCEL. There is nothing to confirm or undo, since each
        // edit was saved when it was made, so both ids just end the dialog.
        case IDOK:
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        case kSearch:
            // The search box is created before the list, so a change reported in between is
            // ignored. Otherwise the selected command stays selected as long as it still matches.
            if (code == EN_CHANGE && state->list) {
                const Command* selected = state->Selected();
                state->Fill(selected ? selected->id : 0);
            }
            return TRUE;
        case kAssign:
        case kAdd:
            if (code == BN_CLICKED) state->Assign(id == kAdd);
            return TRUE;
        case kClear:
            if (code == BN_CLICKED) state->Clear();
            return TRUE;
        case kReset:
            if (code == BN_CLICKED) state->Reset();
            return TRUE;
        case kResetAll:
            if (code == BN_CLICKED) state->ResetAll();
            return TRUE;
        }
        return FALSE;
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->hwndFrom != state->list) return FALSE;
        if (header->code == LVN_ITEMCHANGED) {
            const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
            // Moving the selection also reports the row that lost it; that notification is
            // skipped. The captured keys are dropped so that a combination pressed for one command
            // is not given to the next by accident.
            if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED)) {
                state->captured = Shortcut{};
                SetWindowTextW(state->keyBox, L"");
                state->UpdateStatus();
            }
        } else if (header->code == NM_DBLCLK) {
            // Lets the user double-click a command and press the new keys right away.
            SetFocus(state->keyBox);
        }
        return FALSE;
    }
    case WM_DPICHANGED: {
        state->dpi = HIWORD(wParam) ? HIWORD(wParam) : 96;
        // The new font must be in place before Layout, which measures the texts with it. The
        // resulting client size is then combined with the window rectangle the system suggests.
        dialogs::RefreshFont(dialog, state->font, state->dpi);
        SIZE client = state->Layout();
        dialogs::ApplyDpiRect(dialog, *reinterpret_cast<const RECT*>(lParam), client);
        return TRUE;
    }
    case WM_DESTROY:
        if (state->font) DeleteObject(state->font);
        state->font = nullptr;
        return FALSE;
    }
    return FALSE;
}

// The state can live on the stack because the modal call returns after the dialog is gone. The
// template holds just the window styles, and the frame may be null.
void ShowShortcutsDialog(Frame* frame) {
    std::vector<WORD> dialogTemplate =
        dialogs::MakeTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    ShortcutsDialog state;
    state.owner = frame;
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()),
                            frame ? frame->hwnd : nullptr, ShortcutsDlgProc, reinterpret_cast<LPARAM>(&state));
}
