/*
 * Runs the modal dialog in which the user edits the table of language servers. It works on a copy
 * of the rows, and the real table is replaced and saved only after OK. The edit fields show one
 * row at a time: they are read back into that row before another is shown or the dialog is
 * accepted, and then filled from the new one. The list box keeps the same order as the rows, so
 * one index serves both. Controls are created and placed in code, which lets the same layout run
 * again when the DPI changes.
 */
#include "lsp/ServersDialog.h"

#include <algorithm>
#include <cwctype>
#include <string>

#include "base/DarkMode.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "dialogs/DialogTemplate.h"
#include "dialogs/Dialogs.h"
#include "lsp/Commands.h"
#include "lsp/Lsp.h"
#include "panels/Access.h"
#include "shell/App.h"
#include "shell/Host.h"

namespace lsp {

namespace {

constexpr wchar_t kStateProperty[] = L"Orvane.ServersDialog";
constexpr int kFieldLimit = 2048;
constexpr int kNameLimit = 255;
const wchar_t kHelpText[] =
    L"Languages: ids such as rust;go. A server you add never starts by itself: a language server can run a project's "
    L"code, so you turn it on for each folder with Tools > Language Server > Start Here. clangd is built in and has "
    L"its own setting in Preferences.";
// The order matches the label texts in OnInit and the label handles in the state; both loops over
// the four fields depend on it.
const int kFieldIds[] = {kServerName, kServerProgram, kServerArguments, kServerLanguages};

// Null before OnInit has set the property and after WM_DESTROY has removed it, so the dialog
// procedure checks it before use.
ServersDialog* StateOf(HWND dialog) { return static_cast<ServersDialog*>(GetPropW(dialog, kStateProperty)); }

// Sizes are written for 96 dpi: 12 becomes 18 at 144 dpi.
int Scale(int value, int dpi) { return MulDiv(value, dpi, 96); }

std::wstring FieldText(HWND dialog, int id, int limit) {
    // One character more than the limit, for the terminating null that the call writes. Longer
    // text is cut at the limit, and the returned length then trims the buffer to what was copied.
    std::wstring text(static_cast<size_t>(limit) + 1, L'\0');
    text.resize(static_cast<size_t>(GetDlgItemTextW(dialog, id, text.data(), limit + 1)));
    return text;
}

// Trimmed of white space at both ends, as iswspace knows it.
std::wstring TrimSpace(std::wstring text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::iswspace(text[begin])) ++begin;
    while (end > begin && std::iswspace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

SIZE TextSize(HWND dialog, HFONT font, const std::wstring& text) {
    HDC dc = GetDC(dialog);
    // The device context starts with its own default font; without selecting the dialog's, the
    // widths would not fit the text as drawn. The old font goes back in before the context is
    // released.
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    return size;
}

void Place(HWND dialog, int id, int x, int y, int w, int h) {
    SetWindowPos(GetDlgItem(dialog, id), nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Writes the fields into the selected row, and does nothing when none is selected. The row's
// folders and its fromFile mark have no field here and stay untouched. Call it before anything
// that changes the selection or refills the fields, or the user's typing is lost.
void ReadBack(HWND dialog, ServersDialog& s) {
    if (s.selected < 0 || s.selected >= static_cast<int>(s.rows.size())) return;
    ServerSpec& row = s.rows[static_cast<size_t>(s.selected)];
    row.name = TrimSpace(FieldText(dialog, kServerName, kFieldLimit));
    row.program = TrimSpace(FieldText(dialog, kServerProgram, kFieldLimit));
    row.arguments = TrimSpace(FieldText(dialog, kServerArguments, kFieldLimit));
    row.languages.clear();
    for (const std::wstring& piece : Split(TrimSpace(FieldText(dialog, kServerLanguages, kFieldLimit)), L';', true)) {
        std::wstring id = TrimSpace(piece);
        if (!id.empty()) row.languages.push_back(ToUtf8(id));
    }
}

void ShowRow(HWND dialog, ServersDialog& s, int index) {
    const bool valid = index >= 0 && index < static_cast<int>(s.rows.size());
    // An index outside the rows becomes -1, which also clears the selection in the list box and
    // disables the fields, Browse and Remove.
    s.selected = valid ? index : -1;
    SendDlgItemMessageW(dialog, kServersList, LB_SETCURSEL, static_cast<WPARAM>(s.selected), 0);
    for (int id : {kServerName, kServerProgram, kServerBrowse, kServerArguments, kServerLanguages, kServersRemove})
        EnableWindow(GetDlgItem(dialog, id), valid);
    if (!valid) return;
    const ServerSpec& row = s.rows[static_cast<size_t>(index)];
    std::wstring languages;
    for (const std::string& id : row.languages) languages += (languages.empty() ? L"" : L";") + ToWide(id);
    // Setting the text of an edit control sends EN_CHANGE during the call. The flag keeps the name
    // handler from taking this for typing and rewriting the list entry.
    s.filling = true;
    SetDlgItemTextW(dialog, kServerName, row.name.c_str());
    SetDlgItemTextW(dialog, kServerProgram, row.program.c_str());
    SetDlgItemTextW(dialog, kServerArguments, row.arguments.c_str());
    SetDlgItemTextW(dialog, kServerLanguages, languages.c_str());
    s.filling = false;
}

// The list box is created without sorting, so entries stay in the order of the rows. A sorted list
// would make the selected index point at the wrong row.
void FillList(HWND dialog, ServersDialog& s, int select) {
    SendDlgItemMessageW(dialog, kServersList, LB_RESETCONTENT, 0, 0);
    for (const ServerSpec& row : s.rows)
        SendDlgItemMessageW(dialog, kServersList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.name.c_str()));
    ShowRow(dialog, s, select);
}

void OnInit(HWND dialog, ServersDialog& s) {
    SetPropW(dialog, kStateProperty, &s);
    SetWindowTextW(dialog, Tr(L"Language Servers"));
    // The system's own rescaling of dialogs is turned off, as WM_DPICHANGED does the font and
    // layout here; both together would scale twice.
    dialogs::SetDialogDpiChangeBehaviorIfPresent(dialog, DDC_DISABLE_ALL, DDC_DISABLE_ALL);
    const UINT dpi = GetDpiForWindow(dialog);
    s.dpi = dpi ? static_cast<int>(dpi) : 96;
    s.font = CreateUiFont(static_cast<UINT>(s.dpi), 0, false);
    const auto make = [&](const wchar_t* cls, const wchar_t* text, DWORD style, int id) {
        return CreateControl(dialog, cls, text, style, id, s.font);
    };
    HWND list = make(L"ListBox", L"", WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY, kServersList);
    access::SetAccessibleName(list, Tr(L"Language servers"));
    make(L"Button", Tr(L"Add"), WS_TABSTOP, kServersAdd);
    make(L"Button", Tr(L"Remove"), WS_TABSTOP, kServersRemove);
    const wchar_t* labels[] = {L"Name:", L"Program:", L"Arguments:", L"Languages:"};
    for (int i = 0; i < 4; ++i) {
        // All labels share the id -1 and cannot be looked up by it, so their handles are kept for
        // the layout.
        s.labels[i] = make(L"Static", Tr(labels[i]), SS_CENTERIMAGE, -1);
        make(L"Edit", L"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, kFieldIds[i]);
        if (kFieldIds[i] == kServerProgram) {
            // Created right after its edit field because the Tab key follows the order of
            // creation.
            HWND browse = make(L"Button", L"...", WS_TABSTOP, kServerBrowse);
            access::SetAccessibleName(browse, Tr(L"Browse"));
        }
    }
    make(L"Static", Tr(kHelpText), 0, kServersHelp);
    make(L"Button", Tr(L"OK"), BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK);
    make(L"Button", Tr(L"Cancel"), WS_TABSTOP, IDCANCEL);
    const SIZE client = LayOutServersDialog(dialog, s);
    // Sized for the layout, centred across the owner a third down, in the theme's look.
    PlaceDialog(dialog, GetWindow(dialog, GW_OWNER), client.cx, client.cy, static_cast<UINT>(s.dpi));
    FillList(dialog, s, s.rows.empty() ? -1 : 0);
    SetFocus(list);
}

void OnCommand(HWND dialog, ServersDialog& s, int id, int code) {
    switch (id) {
    case IDOK:
        ReadBack(dialog, s);
        EndDialog(dialog, IDOK);
        return;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return;
    case kServersList:
        if (code != LBN_SELCHANGE) return;
        // The list box has already moved on, but s.selected still names the old row, so the fields
        // go back to the row they belong to. ShowRow then changes the index.
        ReadBack(dialog, s);
        ShowRow(dialog, s, static_cast<int>(SendDlgItemMessageW(dialog, kServersList, LB_GETCURSEL, 0, 0)));
        return;
    case kServersAdd: {
        // The typing in the current row is stored first, since showing the new row overwrites the
        // fields.
        ReadBack(dialog, s);
        ServerSpec row;
        row.name = Tr(L"New server");
        row.fromFile = true;
        s.rows.push_back(std::move(row));
        FillList(dialog, s, static_cast<int>(s.rows.size()) - 1);
        SetFocus(GetDlgItem(dialog, kServerName));
        return;
    }
    case kServersRemove:
        if (s.selected < 0) return;
        s.rows.erase(s.rows.begin() + s.selected);
        // The fields still hold the removed row's text. With no row selected, nothing can write
        // them into the row that moved into its place.
        s.selected = -1;
        FillList(dialog, s, s.rows.empty() ? -1 : 0);
        return;
    case kServerBrowse: {
        const std::vector<std::wstring> chosen =
            dialogs::OpenFiles(dialog, L"", false, nullptr, Tr(L"Choose Program"), Tr(L"Programs"), L"*.exe;*.bat;*.cmd");
        // Only the field changes here; the row gets the path when the fields are next read back.
        // An empty choice leaves the field alone.
        if (!chosen.empty()) SetDlgItemTextW(dialog, kServerProgram, chosen[0].c_str());
        return;
    }
    case kServerName: {
        if (code != EN_CHANGE || s.filling || s.selected < 0) return;
        // The list follows the typing; the row takes the name when it is read back.
        const std::wstring name = FieldText(dialog, kServerName, kNameLimit);
        const auto index = static_cast<WPARAM>(s.selected);
        // A list box has no message to change an entry's text, so the entry is deleted, inserted
        // at the same index and selected again. Selecting by message sends no LBN_SELCHANGE, so
        // this does not run the handler above.
        SendDlgItemMessageW(dialog, kServersList, LB_DELETESTRING, index, 0);
        SendDlgItemMessageW(dialog, kServersList, LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(name.c_str()));
        SendDlgItemMessageW(dialog, kServersList, LB_SETCURSEL, index, 0);
        return;
    }
    default: return;
    }
}

}  // namespace

// Places the controls for the current DPI and font and returns the client size they need, leaving
// the window itself to the caller. Both s.dpi and s.font must be set before the call.
SIZE LayOutServersDialog(HWND dialog, ServersDialog& s) {
    const int dpi = s.dpi;
    auto px = [dpi](int v) { return Scale(v, dpi); };
    const int m = px(12);
    const int bw = std::max(TextSize(dialog, s.font, Tr(L"Add")).cx, TextSize(dialog, s.font, Tr(L"Remove")).cx) + px(16);
    int lw = px(84);
    for (HWND label : s.labels) {
        const int length = GetWindowTextLengthW(label);
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        text.resize(static_cast<size_t>(GetWindowTextW(label, text.data(), length + 1)));
        lw = std::max(lw, static_cast<int>(TextSize(dialog, s.font, text).cx) + px(6));
    }
    // Wide enough for two buttons of the wider text with a gap between, so a long translation
    // widens the list and shifts the right column.
    const int listW = std::max(px(170), 2 * bw + px(6));
    Place(dialog, kServersList, m, m, listW, px(216));
    const int half = (listW - px(6)) / 2;
    Place(dialog, kServersAdd, m, m + px(222), half, px(28));
    Place(dialog, kServersRemove, m + half + px(6), m + px(222), half, px(28));

    const int x0 = m + listW + px(16);
    const int editW = px(320);
    int y = m;
    for (int i = 0; i < 4; ++i) {
        SetWindowPos(s.labels[i], nullptr, x0, y, lw, px(26), SWP_NOZORDER | SWP_NOACTIVATE);
        const bool program = kFieldIds[i] == kServerProgram;
        // The program field gives up room for its button: at 96 dpi, 284 for the field, 4 of gap
        // and 32 for the button make up the 320 of the other fields.
        Place(dialog, kFieldIds[i], x0 + lw, y, program ? editW - px(36) : editW, px(26));
        if (program) Place(dialog, kServerBrowse, x0 + lw + editW - px(32), y, px(32), px(26));
        y += px(32);
    }
    RECT measured{0, 0, lw + editW, 0};
    {
        HDC dc = GetDC(dialog);
        HGDIOBJ old = SelectObject(dc, s.font);
        const std::wstring help = Tr(kHelpText);
        // With DT_CALCRECT nothing is drawn: the text is wrapped at the given width and the
        // rectangle's bottom moves to the height needed.
        DrawTextW(dc, help.c_str(), -1, &measured, DT_CALCRECT | DT_WORDBREAK);
        SelectObject(dc, old);
        ReleaseDC(dialog, dc);
    }
    const int helpH = std::max(px(100), static_cast<int>(measured.bottom - measured.top));
    Place(dialog, kServersHelp, x0, y, lw + editW, helpH);

    // The buttons go below the taller column. At 96 dpi the left one ends at 262, giving 274 with
    // the margin; the fields end at 140, so help text higher than 118 pushes the buttons further
    // down.
    const int yb = std::max(px(262) + m, y + helpH + px(16));
    const int bb = std::max({px(92), static_cast<int>(TextSize(dialog, s.font, Tr(L"OK")).cx) + px(24),
                             static_cast<int>(TextSize(dialog, s.font, Tr(L"Cancel")).cx) + px(24)});
    const int right = x0 + lw + editW;
    Place(dialog, IDCANCEL, right - px(4) - bb, yb, bb, px(30));
    Place(dialog, IDOK, right - px(4) - 2 * bb - px(8), yb, bb, px(30));
    return SIZE{right + m, yb + px(30) + m};
}

INT_PTR CALLBACK ServersDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (INT_PTR result = 0; DialogCtlColor(message, wParam, &result)) return result;
    ServersDialog* s = StateOf(dialog);
    switch (message) {
    // FALSE tells the dialog manager to leave the focus where OnInit put it, on the list.
    case WM_INITDIALOG: OnInit(dialog, *reinterpret_cast<ServersDialog*>(lParam)); return FALSE;
    case WM_COMMAND:
        if (s) OnCommand(dialog, *s, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_DPICHANGED:
        if (!s) return FALSE;
        s->dpi = HIWORD(wParam);
        // The font comes before the layout, which measures texts with it.
        dialogs::RefreshFont(dialog, s->font, static_cast<UINT>(s->dpi));
        return dialogs::ApplyDpiRect(dialog, *reinterpret_cast<const RECT*>(lParam), LayOutServersDialog(dialog, *s));
    case WM_DESTROY:
        if (s && s->font) {
            DeleteObject(s->font);
            // Cleared so that the handle cannot be deleted or used again through the state, which
            // outlives the window.
            s->font = nullptr;
        }
        RemovePropW(dialog, kStateProperty);
        return FALSE;
    default: return FALSE;
    }
}

void ConfigureServers(WindowHost* frame) {
    LoadServers();
    ServersDialog state;
    // Editing a copy means Cancel, or a dialog that could not be opened, leaves the table as it
    // was.
    state.rows = Servers.rows;
    const std::vector<WORD> dialogTemplate =
        dialogs::MakeTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    const INT_PTR result =
        DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()),
                                frame ? frame->Window() : nullptr, ServersDialogProc, reinterpret_cast<LPARAM>(&state));
    if (result != IDOK) return;
    std::vector<ServerSpec> rows;
    // Reading stops at the first section without a name, so an unnamed row would hide those after
    // it: of "a", "" and "b" only "a" would load again. Such rows are dropped before saving.
    for (ServerSpec& row : state.rows)
        if (!row.name.empty()) rows.push_back(std::move(row));
    Servers.rows = std::move(rows);
    Servers.loaded = true;
    if (DWORD error = SaveServers()) {
        // The table in memory is the edited one all the same; the file is as it was.
        if (frame && host::Alive(frame))
            dialogs::ShowError(frame->Window(), Format(L"Could not save {0}", ServersPath()), SaveServersProblem(error));
    } else if (Servers.waiting && frame && host::Alive(frame)) {
        frame->Notify(Format(L"{0} is held by another program: the servers are saved to it as soon as it lets go.",
                             ServersPath()),
                      8000);
    }
    // Reached after a failed or waiting save too, because the table in memory has already changed
    // and the servers follow that one.
    ext::LspSettingsChanged();
}

}  // namespace lsp
