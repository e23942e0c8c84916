/*
 * Runs a modal dialog that lists a window's open documents and activates, saves, closes or sorts
 * them. ShowWindowsDialog puts a WindowsDialog on its stack, and WindowsDialogProc finds it
 * through DWLP_USER and hands each command to it. The documents vector and the list rows run in
 * parallel: row i shows documents[i], and Fill rebuilds the rows whenever the vector changes.
 * Saving and closing may run nested message loops, so documents are held as KeptDoc and looked up
 * again before use. Layout measures with the current font, which therefore has to be made before
 * it is called.
 */
#include "dialogs/WindowsDialog.h"

#include <commctrl.h>
#include <shlwapi.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/DarkMode.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "dialogs/DialogTemplate.h"
#include "document/Document.h"
#include "panels/Access.h"
#include "shell/Host.h"

namespace {

using namespace windows_ids;

// In order from top to bottom. Layout places them with a loop that counts to 4, so the two must
// change together.
constexpr int kButtons[] = {kActivate, kSave, kCloseTabs, IDCANCEL};

// Measures in pixels with whatever font is selected into the device context, so the caller selects
// the dialog's font first.
int TextWidth(HDC dc, const std::wstring& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

void Place(HWND window, int x, int y, int width, int height) {
    SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Controls start with no size, and Layout places them. Each is a tab stop, so Tab moves in the
// order of creation: the list, then the buttons.
HWND MakeControl(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id, HFONT font) {
    HWND control = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 0, 0, 0, 0, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                   nullptr);
    if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

}  // namespace

std::wstring WindowsDialog::NameText(const Document* doc) { return doc->DisplayName(); }

std::wstring WindowsDialog::FolderText(const Document* doc) { return ParentFolder(doc->path); }

std::wstring WindowsDialog::StateText(const Document* doc) {
    // Modified wins over read-only when both hold; a document that is neither gets an empty cell.
    if (doc->modified) return Tr(L"Modified");
    if (doc->readOnly) return Tr(L"Read-only");
    return {};
}

// Names and folders compare with digits taken as numbers, so "file2" comes before "file10". For
// the state only modified counts: "0" sorts before "1", and a read-only document ranks with the
// unmodified ones.
bool WindowsDialog::ColumnLess(int column, Document* a, Document* b) {
    auto key = [column](const Document* d) -> std::wstring {
        if (column == 0) return NameText(d);
        if (column == 1) return FolderText(d);
        return d->modified ? L"1" : L"0";
    };
    return StrCmpLogicalW(key(a).c_str(), key(b).c_str()) < 0;
}

// The order matters: the font comes before the controls that take it, the controls before Layout
// measures and places them, and all of them before the theme is applied to the children.
void WindowsDialog::Init(HWND dialog) {
    SetWindowTextW(dialog, Tr(L"Windows"));
    dialogs::SetDialogDpiChangeBehaviorIfPresent(dialog, DDC_DISABLE_ALL, DDC_DISABLE_ALL);
    UINT dpi = GetDpiForWindow(dialog);
    if (!dpi) dpi = 96;
    font = CreateUiFont(dpi, 0, false);

    // Registers the list view's window class, without which creating the list would fail.
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    HWND list = MakeControl(dialog, WC_LISTVIEWW, L"", WS_BORDER | LVS_SHOWSELALWAYS | LVS_REPORT, kList, font);
    // The first value is the mask of styles to change, the second their new settings.
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT,
                 LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT);
    // The list has no visible label, so a screen reader gets its name from here.
    access::SetAccessibleName(list, Tr(L"Documents"));
    const wchar_t* titles[] = {Tr(L"Name"), Tr(L"Folder"), Tr(L"State")};
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_SUBITEM;
        // The structure's text pointer is not const because it also serves for reading columns
        // back; inserting only reads it.
        column.pszText = const_cast<wchar_t*>(titles[i]);
        column.iSubItem = i;
        SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    MakeControl(dialog, L"Button", Tr(L"&Activate"), BS_DEFPUSHBUTTON, kActivate, font);
    MakeControl(dialog, L"Button", Tr(L"&Save"), BS_PUSHBUTTON, kSave, font);
    MakeControl(dialog, L"Button", Tr(L"&Close Tabs"), BS_PUSHBUTTON, kCloseTabs, font);
    MakeControl(dialog, L"Button", Tr(L"Close"), BS_PUSHBUTTON, IDCANCEL, font);
    // Makes Enter press Activate while the list has the focus.
    SendMessageW(dialog, DM_SETDEFID, kActivate, 0);

    // Layout places the controls and reports the client size they need, from which the outer
    // window size follows.
    const SIZE client = Layout(dialog);
    const SIZE outer = dialogs::WindowSizeForClient(dialog, client);
    RECT owner{};
    if (!frame || !GetWindowRect(frame->Window(), &owner)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &owner, 0);
    const int x = owner.left + (owner.right - owner.left - outer.cx) / 2;
    // Centred across the owner but set near its top: 80 pixels down at 96 DPI, 120 at 144.
    const int y = owner.top + MulDiv(80, static_cast<int>(dpi), 96);
    SetWindowPos(dialog, nullptr, x, y, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);

    const bool dark = CurrentTheme().dark;
    SetDarkTitleBar(dialog, dark);
    EnumChildWindows(dialog, ThemeChildProc, dark ? 1 : 0);

    Fill(dialog, true);
    SetFocus(list);
}

// Runs at creation and again after each DPI change. Widths come from the translated texts, with
// fixed minimums, so longer translations widen the dialog instead of being cut off.
SIZE WindowsDialog::Layout(HWND dialog) {
    UINT dpi = GetDpiForWindow(dialog);
    if (!dpi) dpi = 96;
    auto S = [dpi](int n) { return MulDiv(n, static_cast<int>(dpi), 96); };
    FontDc fd(dialog, font);
    HDC dc = fd.Dc();

    int buttonWidth = S(110);
    for (int id : kButtons) buttonWidth = std::max(buttonWidth, fd.TextWidth(GetDlgItem(dialog, id)) + S(12));
    const int name = std::max(S(180), TextWidth(dc, Tr(L"Name")) + S(12));
    const int folder = std::max(S(360), TextWidth(dc, Tr(L"Folder")) + S(12));
    // The column has room for each state text as well as its title, because its width isn't
    // adjusted when a document's state changes.
    const int state = std::max({S(80), TextWidth(dc, Tr(L"State")) + S(12), TextWidth(dc, Tr(L"Modified")) + S(20),
                                TextWidth(dc, Tr(L"Read-only")) + S(20)});
    // Leaves room for the vertical scroll bar, so that its appearance doesn't force a horizontal
    // one. At 96 DPI with the minimum columns and a 17-pixel bar the sum is 180 + 360 + 80 + 17 +
    // 2 = 639, and the minimum of 640 applies.
    const int listWidth =
        std::max(S(640), name + folder + state + GetSystemMetricsForDpi(SM_CXVSCROLL, dpi) + S(2));
    const int listHeight = S(360);

    HWND list = GetDlgItem(dialog, kList);
    Place(list, S(12), S(12), listWidth, listHeight);
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, name);
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, folder);
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 2, state);
    // Buttons are 30 high and 36 apart: at 96 DPI their tops lie at 12, 48, 84 and 120.
    for (int k = 0; k < 4; ++k)
        Place(GetDlgItem(dialog, kButtons[k]), S(12) + listWidth + S(12), S(12) + k * S(36), buttonWidth, S(30));
    // With all minimums at 96 DPI this is 786 x 384.
    return SIZE{S(12) + listWidth + S(12) + buttonWidth + S(12), S(12) + listHeight + S(12)};
}

void WindowsDialog::Fill(HWND dialog, bool reload) {
    if (reload) {
        documents.clear();
        for (Document* doc : frame->OpenDocs()) documents.emplace_back(doc);
    }
    // Runs before the rows are made: the loop below uses each pointer without a test, and row
    // numbers must match vector positions.
    std::erase_if(documents, [](const KeptDoc& kept) { return !kept.Get(); });
    HWND list = GetDlgItem(dialog, kList);
    // Painting is off while the rows are replaced, which avoids flicker; it is turned on again at
    // the end, followed by a full repaint.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    Document* active = nullptr;
    active = frame->TabDoc(frame->ActivePane(), frame->ActiveTab(frame->ActivePane()));
    for (size_t i = 0; i < documents.size(); ++i) {
        Document* doc = documents[i].Get();
        std::wstring texts[3] = {NameText(doc), FolderText(doc), StateText(doc)};
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(i);
        // The list view copies the text, so these buffers need to last only for this pass.
        item.pszText = texts[0].data();
        const int row = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        // Inserting an item can set only its first column; the others are set once the row exists.
        for (int column = 1; column < 3; ++column) {
            LVITEMW sub{};
            sub.iSubItem = column;
            sub.pszText = texts[column].data();
            SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&sub));
        }
        // Deleting the rows dropped the selection, so every refill starts again with the active
        // document selected and scrolled into view.
        if (doc == active) {
            LVITEMW state{};
            state.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
            state.state = LVIS_FOCUSED | LVIS_SELECTED;
            SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
            SendMessageW(list, LVM_ENSUREVISIBLE, row, FALSE);
        }
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

// Returns copies of the entries, so callers can go on through them while saving or closing changes
// the list or the documents.
std::vector<KeptDoc> WindowsDialog::SelectedDocuments(HWND dialog) const {
    std::vector<KeptDoc> selected;
    HWND list = GetDlgItem(dialog, kList);
    // Starting from -1 searches from the first row; the message returns -1 after the last selected
    // one, which ends the loop.
    for (int row = -1; (row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, row, LVNI_SELECTED))) >= 0;)
        if (row < static_cast<int>(documents.size())) selected.push_back(documents[static_cast<size_t>(row)]);
    return selected;
}

void WindowsDialog::ActivateSelected(HWND dialog) {
    for (const KeptDoc& kept : SelectedDocuments(dialog)) {
        // Takes the first selected document that still exists and still belongs to this window.
        // The dialog ends even when there is none.
        if (Document* doc = kept.Get(); doc && frame->HasDoc(doc)) {
            frame->ActivateDoc(doc);
            break;
        }
    }
    EndDialog(dialog, 0);
}

void WindowsDialog::SaveSelected(HWND dialog) {
    for (const KeptDoc& kept : SelectedDocuments(dialog))
        if (Document* doc = kept.Get()) frame->SaveDoc(doc);
    // Saving can change names, folders and states, so all are read again. This also puts the rows
    // back in tab order, undoing a sort.
    Fill(dialog, true);
}

void WindowsDialog::CloseSelected(HWND dialog) {
    for (const KeptDoc& kept : SelectedDocuments(dialog)) {
        // The second pane's tab first: closing the first pane's last tab moves the second pane's tabs
        // over. CloseTab asks about unsaved changes only for the document's last view; a document freed
        // by its last close is not looked at again.
        Document* doc = kept.Get();
        // When CloseTab returns false for the second pane, the document's tab in the first pane is
        // left open too.
        if (doc && frame->TabIndexOf(1, doc) >= 0 && !frame->CloseTab(1, frame->TabIndexOf(1, doc), true)) continue;
        // Looked up again because the close above may have freed the document.
        doc = kept.Get();
        if (doc && frame->TabIndexOf(0, doc) >= 0) frame->CloseTab(0, frame->TabIndexOf(0, doc), true);
    }
    Fill(dialog, true);
}

// The sort is stable: clicking Name and then Folder lists the names in order within each folder.
// Clicking the same column again doesn't reverse it.
void WindowsDialog::SortBy(HWND dialog, int column) {
    // Each document is looked up once here, so the comparison works on plain pointers; entries
    // whose document is gone drop out.
    std::vector<std::pair<Document*, KeptDoc>> rows;
    for (const KeptDoc& kept : documents)
        if (Document* doc = kept.Get()) rows.emplace_back(doc, kept);
    std::stable_sort(rows.begin(), rows.end(),
                     [column](const auto& a, const auto& b) { return ColumnLess(column, a.first, b.first); });
    documents.clear();
    for (const auto& row : rows) documents.push_back(row.second);
    // No reload, as reading the documents from the window again would lose the new order.
    Fill(dialog, false);
}

INT_PTR CALLBACK WindowsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* context = reinterpret_cast<WindowsDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        // Stored before Init, whose own calls already send messages to this procedure.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        reinterpret_cast<WindowsDialog*>(lParam)->Init(dialog);
        // FALSE keeps the focus that Init gave to the list.
        return FALSE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!context || header->idFrom != static_cast<UINT_PTR>(kList)) break;
        if (header->code == NM_DBLCLK) {
            // Goes through WM_COMMAND, so a double click and the Activate button share one path.
            SendMessageW(dialog, WM_COMMAND, kActivate, 0);
            return TRUE;
        }
        if (header->code == LVN_COLUMNCLICK) {
            context->SortBy(dialog, reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem);
            return TRUE;
        }
        break;
    }
    case WM_COMMAND:
        if (!context) break;
        switch (LOWORD(wParam)) {
        case IDOK:
        case kActivate: context->ActivateSelected(dialog); return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case kSave: context->SaveSelected(dialog); return TRUE;
        case kCloseTabs: context->CloseSelected(dialog); return TRUE;
        default: break;
        }
        break;
    case WM_DPICHANGED:
        if (!context) break;
        // The font is replaced before Layout runs in the next statement, since Layout measures the
        // texts with it.
        dialogs::RefreshFont(dialog, context->font, HIWORD(wParam));
        return dialogs::ApplyDpiRect(dialog, *reinterpret_cast<const RECT*>(lParam), context->Layout(dialog));
    case WM_DESTROY:
        if (context && context->font) {
            DeleteObject(context->font);
            // The context outlives the window, so the deleted handle is cleared.
            context->font = nullptr;
        }
        break;
    default: {
        INT_PTR result = 0;
        if (DialogCtlColor(message, wParam, &result)) return result;
        break;
    }
    }
    return FALSE;
}

INT_PTR ShowWindowsDialog(WindowHost* frame) {
    if (!frame) return 0;
    WindowsDialog context;
    context.frame = frame;
    // Template and context are locals that stay alive throughout, because the modal call returns
    // only once the dialog has ended.
    const std::vector<WORD> dialogTemplate =
        dialogs::MakeTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(dialogTemplate.data()),
                            frame->Window(), WindowsDialogProc, reinterpret_cast<LPARAM>(&context));
    return 0;
}
