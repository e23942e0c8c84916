// The "Text Clips" panel: a combo of libraries, the list of their clips and a preview of the body.
#include <windowsx.h>

#include <algorithm>

#include "base/DarkMode.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "dialogs/DialogTemplate.h"
#include "document/EditorView.h"
#include "panels/Access.h"
#include "panels/Clips.h"
#include "shell/Host.h"

// The list is built on the first call and holds plain pointers that own nothing. The constructor
// and destructor keep it exact, so a panel is listed for as long as it exists, even before it has
// a window.
std::vector<ClipsPanel*>& OpenClipsPanels() {
    static std::vector<ClipsPanel*> panels;
    return panels;
}

ClipsPanel::ClipsPanel() { OpenClipsPanels().push_back(this); }

ClipsPanel::~ClipsPanel() {
    auto& panels = OpenClipsPanels();
    // The panel leaves the list before its window goes, so code that walks the list can't reach it
    // half destroyed. The font goes last, because the preview control uses it until its window is
    // gone.
    panels.erase(std::remove(panels.begin(), panels.end(), this), panels.end());
    if (hwnd) DestroyWindow(hwnd);
    if (previewFont) DeleteObject(previewFont);
}

bool ClipsPanel::Create(HWND parent) {
    if (!MakeWindow(parent)) return false;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    auto child = [&](const wchar_t* cls, DWORD style, int id) {
        return CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, hwnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    };
    combo = child(L"ComboBox", WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_NOINTEGRALHEIGHT, kComboId);
    list = child(L"ListBox", WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, kListId);
    preview = child(L"Edit", WS_VSCROLL | ES_READONLY | ES_MULTILINE, kPreviewId);
    // The controls start at zero size and get their places in Layout. On failure the panel window
    // stays in hwnd for the destructor to destroy. Reload comes at the end because Refill and
    // FillClipList need the combo and the list.
    if (!combo || !list || !preview) return false;
    HFONT font = UiFont(static_cast<UINT>(Dpi()));
    SendMessageW(combo, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    MakePreviewFont(Dpi());
    access::SetAccessibleName(combo, Tr(L"Clip library"));
    access::SetAccessibleName(list, Tr(L"Clips"));
    access::SetAccessibleName(preview, Tr(L"Clip preview"));
    ThemeChanged();
    Reload();
    return true;
}

void ClipsPanel::MakePreviewFont(int dpi) {
    LOGFONTW lf{};
    // A negative height asks for the character height without internal leading. Nine points give
    // -12 at 96 dpi and -18 at 144 dpi.
    lf.lfHeight = -MulDiv(9, dpi, 72);
    wcscpy_s(lf.lfFaceName, MonospaceFace(L"Consolas").c_str());
    HFONT font = CreateFontIndirectW(&lf);
    // The control gets the new font before the old one is deleted, since WM_SETFONT passes a
    // handle that the control goes on using but doesn't own.
    if (preview) SendMessageW(preview, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (previewFont) DeleteObject(previewFont);
    previewFont = font;
}

void ClipsPanel::ThemeChanged() {
    if (hwnd) EnumChildWindows(hwnd, ThemeChildProc, CurrentTheme().dark ? 1 : 0);
}

void ClipsPanel::DpiChanged(int dpi) {
    Panel::DpiChanged(dpi);
    MakePreviewFont(dpi);
}

void ClipsPanel::Focus() {
    if (list) SetFocus(list);
}

void ClipsPanel::Layout(int width, int height) {
    if (!combo) return;
    const int dpi = Dpi();
    const int m = MulDiv(4, dpi, 96), top = MulDiv(26, dpi, 96);
    // The preview takes 130 scaled units but at most a third of the panel. At 96 dpi and height
    // 300, p is 100 and the list runs from 34 to 196, which leaves a margin of 4 above the preview
    // at 200.
    const int p = std::min(MulDiv(130, dpi, 96), height / 3);
    // The height given to a drop-down combo includes its opened list, not just the closed field.
    MoveWindow(combo, m, m, width - 2 * m, dialogs::ComboDropHeight(combo, static_cast<UINT>(dpi)), TRUE);
    MoveWindow(preview, 0, height - p, width, p, TRUE);
    const int listHeight = height - 3 * m - p - top;
    MoveWindow(list, 0, top + 2 * m, width, listHeight < 1 ? 0 : listHeight, TRUE);
}

void ClipsPanel::Reload() {
    LoadClipLibraries();  // refills every open panel, this one too
}

void ClipsPanel::Refill() {
    if (!combo) return;
    SendMessageW(combo, WM_SETREDRAW, FALSE, 0);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    // This extra first entry shifts the libraries by one: library i sits at combo index i + 1, and
    // the readers of the selection subtract 1 again.
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Tr(L"Clips for the current language")));
    for (const ClipLibrary& library : ClipLibraries().libraries)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(library.name.c_str()));
    SendMessageW(combo, WM_SETREDRAW, TRUE, 0);
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the list has to be filled by hand.
    FillClipList();
}

void ClipsPanel::FillClipList() {
    if (!list) return;
    // The entries point into the clip vectors of the shared library set. After any change to those
    // vectors the list must be filled again before an entry is used.
    shown.clear();
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    // Index 0 becomes -1 and selects by the document's language, as does CB_ERR, which becomes -2.
    // Index 3 becomes 2 and shows all of library 2, whatever languages it lists.
    const int k = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)) - 1;
    Document* doc = frame ? frame->ActiveDoc() : nullptr;
    const auto& libraries = ClipLibraries().libraries;
    for (size_t i = 0; i < libraries.size(); ++i) {
        const bool included = k < 0 ? libraries[i].AppliesTo(doc) : static_cast<int>(i) == k;
        if (!included) continue;
        for (const Clip& clip : libraries[i].clips) {
            // The list box has no LBS_SORT, so LB_ADDSTRING appends and item i stays shown[i]. A
            // sorted list or a skipped clip would break that match.
            shown.push_back(&clip);
            const std::wstring item = clip.name + L"  \u2014  " + clip.description;
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        }
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    // The reset has removed the selection, so the old preview text no longer belongs to any item.
    SetWindowTextW(preview, L"");
}

namespace {
// The list's selection when it names a shown clip; -1 otherwise.
int SelectedIndex(HWND list, size_t count) {
    // LB_GETCURSEL gives LB_ERR, which is -1, when nothing is selected.
    const LRESULT i = SendMessageW(list, LB_GETCURSEL, 0, 0);
    return i >= 0 && static_cast<size_t>(i) < count ? static_cast<int>(i) : -1;
}
}  // namespace

void ClipsPanel::ShowPreview() {
    const int i = SelectedIndex(list, shown.size());
    if (i < 0) return;
    // A multi-line edit control breaks lines at CR LF. Existing pairs are reduced to LF first,
    // otherwise "a\r\nb" would turn into "a\r\r\nb".
    std::wstring text = ReplaceAll(ToWide(shown[static_cast<size_t>(i)]->body), L"\r\n", L"\n");
    text = ReplaceAll(std::move(text), L"\n", L"\r\n");
    SetWindowTextW(preview, text.c_str());
}

void ClipsPanel::InsertSelected() {
    const int i = SelectedIndex(list, shown.size());
    if (i < 0 || !frame) return;
    EditorView& view = frame->ActiveView();
    // The selected text is asked for only when the view has a window; without one an empty
    // selection is passed on.
    InsertClip(frame, *shown[static_cast<size_t>(i)], view.hwnd ? view.SelText() : std::string());
}

void ClipsPanel::OnCommand(int id, int code, HWND) {
    if (id == kComboId && code == CBN_SELCHANGE) FillClipList();
    else if (id == kListId && code == LBN_SELCHANGE) ShowPreview();
    else if (id == kListId && code == LBN_DBLCLK) InsertSelected();
}

void ClipsPanel::RunMenuCommand(int id) {
    switch (id) {
        case kMenuInsert: InsertSelected(); break;
        case kMenuEdit: {
            const int k = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)) - 1;
            const auto& libraries = ClipLibraries().libraries;
            std::wstring path = ClipsFolder();
            // A chosen library opens its own file. The language entry, where k is -1, opens the
            // first library, and the folder path remains only when no library is loaded.
            if (k >= 0 && static_cast<size_t>(k) < libraries.size()) path = libraries[static_cast<size_t>(k)].path;
            else if (!libraries.empty()) path = libraries.front().path;
            if (frame) frame->OpenPaths({path}, true);
            break;
        }
        case kMenuOpenFolder: ShellStart(hwnd, L"open", ClipsFolder(), L"", L""); break;
        case kMenuReload:
            Reload();
            Relayout();
            break;
        default: break;
    }
}

LRESULT ClipsPanel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_CONTEXTMENU) return Panel::HandleMessage(message, wParam, lParam);
    // The macros keep the sign, which matters on monitors left of or above the primary one, where
    // screen coordinates are negative.
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RunMenuCommand(TrackPanelMenu(hwnd, at,
                                  {{kMenuInsert, L"&Insert"},
                                   {kMenuEdit, L"&Edit Clip Library"},
                                   {kMenuOpenFolder, L"&Open Clips Folder"},
                                   {kMenuReload, L"&Reload"}}));
    return 0;
}
