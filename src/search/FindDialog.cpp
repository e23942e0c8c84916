/*
 * Shows one modeless search dialog whose four tabs are different selections from a single set of
 * child controls. ShowFindDialog records the owner window and the tab in the shared state g,
 * creates the dialog on first use, sizes it and fills its boxes from the editor. LayoutFindDialog
 * decides from the tab, the owner's mode, the font and the DPI in g what is visible and where, so
 * those values have to be set before it runs. Button clicks pass through FindDialogProc to
 * RunFindCommand, while ReadFindDialog copies the controls into the search options, the settings
 * and the histories. Closing hides the dialog, so its contents are still there at the next
 * showing.
 */
#include "search/FindDialog.h"

#include <commctrl.h>

#include <algorithm>
#include <initializer_list>

#include <scintilla/Scintilla.h>

#include "base/DarkMode.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "dialogs/DialogTemplate.h"
#include "dialogs/Dialogs.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "panels/Access.h"
#include "search/Find.h"
#include "search/FindInFiles.h"
#include "search/Search.h"
#include "shell/App.h"
#include "shell/BarDrawing.h"
#include "shell/Host.h"

namespace {

// The dialog of the process; the handle is set on WM_INITDIALOG and cleared on WM_DESTROY.
struct FindDialogState {
    HWND dialog = nullptr;
    WindowHost* owner = nullptr;  // the window that showed the dialog last
    // Zero-based, and equal to the tab button's id minus kFindTabFirst. It also indexes kTitles
    // and kDefaultButtons, so it has to stay within 0 to 3.
    int tab = kFindTabFind;
    // Owned here: made in CreateFindControls, renewed on a DPI change and deleted on WM_NCDESTROY.
    // The controls and the layout's text measuring share it.
    HFONT font = nullptr;
    UINT dpi = 96;  // the DPI the dialog is laid out for
} g;

constexpr UINT_PTR kTabSubclass = 1;
constexpr size_t kPrefillLimit = 1000;   // a longer find text from the editor is not taken
constexpr int kTabCaptionMax = 63;
constexpr BYTE kActiveAlpha = 255, kInactiveAlpha = 215;
constexpr const wchar_t* kSection = L"Find";

// BS_PUSHLIKE makes a radio button look like a push button, so the tabs get one-of-many checking
// and arrow-key movement from the dialog manager.
constexpr DWORD kTabStyle = WS_VISIBLE | WS_TABSTOP | BS_PUSHLIKE | BS_AUTORADIOBUTTON;
constexpr DWORD kComboStyle = WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_NOINTEGRALHEIGHT;
constexpr DWORD kCheckStyle = WS_TABSTOP | BS_AUTOCHECKBOX;

// One child control to create. Position and size are absent because LayoutFindDialog works them
// out.
struct ControlSpec {
    int id;
    const wchar_t* cls;
    const wchar_t* text;  // English, translated when made ("..." stays as it is)
    DWORD style;          // beyond WS_CHILD
};

// The order here is the keyboard order, since the children are created in this sequence and later
// moved with SWP_NOZORDER. WS_GROUP starts a radio group that lasts until the next WS_GROUP: the
// four tabs end at the "Find what:" label, and the search modes start at kFindNormal. A row
// without WS_VISIBLE stays hidden until the layout shows it.
const ControlSpec kControls[] = {
    {kFindTabFirst + 0, L"Button", L"Find", kTabStyle | WS_GROUP},
    {kFindTabFirst + 1, L"Button", L"Replace", kTabStyle},
    {kFindTabFirst + 2, L"Button", L"Find in Files", kTabStyle},
    {kFindTabFirst + 3, L"Button", L"Mark", kTabStyle},
    {kFindWhatLabel, L"Static", L"Find what:", WS_VISIBLE | WS_GROUP},
    {kFindWhat, L"ComboBox", L"", WS_VISIBLE | kComboStyle},
    {kFindWithLabel, L"Static", L"Replace with:", 0},
    {kFindWith, L"ComboBox", L"", kComboStyle},
    {kFindFolderLabel, L"Static", L"Directory:", 0},
    {kFindFolder, L"ComboBox", L"", kComboStyle},
    {kFindBrowse, L"Button", L"...", WS_TABSTOP},
    {kFindFilterLabel, L"Static", L"Filters:", 0},
    {kFindFilter, L"ComboBox", L"", kComboStyle},
    {kFindMatchCase, L"Button", L"Match &case", WS_VISIBLE | kCheckStyle},
    {kFindWholeWord, L"Button", L"Match &whole word only", WS_VISIBLE | kCheckStyle},
    {kFindWrap, L"Button", L"Wra&p around", WS_VISIBLE | kCheckStyle},
    {kFindInSelection, L"Button", L"In &selection", WS_VISIBLE | kCheckStyle},
    {kFindBookmark, L"Button", L"&Bookmark lines", kCheckStyle},
    {kFindClearMarks, L"Button", L"&Clear previous marks", kCheckStyle},
    {kFindSubfolders, L"Button", L"Include s&ubfolders", kCheckStyle},
    {kFindHidden, L"Button", L"Include &hidden files", kCheckStyle},
    {kFindModeLabel, L"Static", L"Search mode:", WS_VISIBLE},
    {kFindNormal, L"Button", L"&Normal", WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON},
    {kFindExtended, L"Button", L"E&xtended (\\n, \\t, \\x..)", WS_VISIBLE | BS_AUTORADIOBUTTON},
    {kFindRegex, L"Button", L"Re&gular expression", WS_VISIBLE | BS_AUTORADIOBUTTON},
    {kFindNext, L"Button", L"Find &Next", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {kFindPrevious, L"Button", L"Find &Previous", WS_TABSTOP},
    {kFindCount, L"Button", L"Coun&t", WS_TABSTOP},
    {kFindAllCurrent, L"Button", L"Find All in Current &Document", WS_TABSTOP},
    {kFindAllOpen, L"Button", L"Find All in All &Open Documents", WS_TABSTOP},
    {kFindReplace, L"Button", L"&Replace", WS_TABSTOP},
    {kFindReplaceAll, L"Button", L"Replace &All", WS_TABSTOP},
    {kFindReplaceAllOpen, L"Button", L"Replace All in All Op&en Documents", WS_TABSTOP},
    {kFindInFilesAll, L"Button", L"Find &All", WS_TABSTOP},
    {kFindReplaceInFiles, L"Button", L"Replace in &Files", WS_TABSTOP},
    {kFindStopInFiles, L"Button", L"&Stop", WS_TABSTOP | WS_DISABLED},
    {kFindMarkAll, L"Button", L"&Mark All", WS_TABSTOP},
    {kFindClearAll, L"Button", L"C&lear All Marks", WS_TABSTOP},
    {kFindClose, L"Button", L"Close", WS_VISIBLE | WS_TABSTOP},
    // A find text in the status line is shown as typed, "&" included.
    {kFindStatus, L"Static", L"", WS_VISIBLE | SS_ENDELLIPSIS | SS_NOPREFIX},
};

// The layout's column orders.
constexpr int kCheckOrder[] = {kFindMatchCase, kFindWholeWord, kFindWrap,     kFindInSelection,
                               kFindSubfolders, kFindHidden,   kFindBookmark, kFindClearMarks};
// Top-to-bottom order of the right-hand column. Buttons that are not on the current tab take no
// space, so one list serves all four tabs.
constexpr int kButtonOrder[] = {kFindNext,      kFindPrevious,       kFindReplace,    kFindReplaceAll,
                                kFindReplaceAllOpen, kFindCount,     kFindAllCurrent, kFindAllOpen,
                                kFindInFilesAll, kFindReplaceInFiles, kFindStopInFiles, kFindMarkAll,
                                kFindClearAll,  kFindClose};
constexpr const wchar_t* kTitles[] = {L"Find", L"Replace", L"Find in Files", L"Mark"};
// Indexed by tab like kTitles. The Replace tab has Find Next as its default, so Enter there
// searches and does not replace.
constexpr int kDefaultButtons[] = {kFindNext, kFindNext, kFindInFilesAll, kFindMarkAll};

// Whether the owner window is in Simple mode; no owner counts as Simple.
bool SimpleMode() {
    // FindDialogOwner falls back to the latest window, so a null here means that there was no live
    // owner and no fallback either.
    WindowHost* owner = FindDialogOwner();
    return !owner || owner->Mode() == UiMode::Simple;
}

bool OnTabs(int tab, std::initializer_list<int> tabs) { return std::find(tabs.begin(), tabs.end(), tab) != tabs.end(); }

// Whether the control belongs on the tab.
bool ShownOn(int id, int tab, bool simple) {
    // Ids without a case, such as the find box, the search modes, Close and the status line, are
    // on every tab. For example, kFindReplaceAllOpen on the Replace tab is shown in the full mode
    // but hidden in Simple mode, while kFindReplaceAll is shown in both.
    switch (id) {
        case kFindTabFirst + 2:
        case kFindTabFirst + 3: return !simple;
        case kFindWithLabel:
        case kFindWith: return OnTabs(tab, {kFindTabReplace, kFindTabFiles});
        case kFindFolderLabel:
        case kFindFolder:
        case kFindBrowse:
        case kFindFilterLabel:
        case kFindFilter:
        case kFindSubfolders:
        case kFindHidden:
        case kFindInFilesAll:
        case kFindReplaceInFiles:
        case kFindStopInFiles: return tab == kFindTabFiles;
        case kFindWrap:
        case kFindNext: return OnTabs(tab, {kFindTabFind, kFindTabReplace});
        case kFindInSelection: return OnTabs(tab, {kFindTabFind, kFindTabReplace, kFindTabMark});
        case kFindBookmark:
        case kFindClearMarks:
        case kFindMarkAll:
        case kFindClearAll: return tab == kFindTabMark;
        case kFindPrevious:
        case kFindCount: return tab == kFindTabFind;
        case kFindAllCurrent:
        case kFindAllOpen: return tab == kFindTabFind && !simple;
        case kFindReplace:
        case kFindReplaceAll: return tab == kFindTabReplace;
        case kFindReplaceAllOpen: return tab == kFindTabReplace && !simple;
        default: return true;
    }
}

// GetDpiForWindow gives 0 for an invalid window. Returning 96 then keeps the scaling at 100
// percent instead of reducing sizes to zero.
UINT WindowDpi(HWND window) {
    const UINT dpi = window ? GetDpiForWindow(window) : 0;
    return dpi ? dpi : 96;
}

// Converts a length designed for 96 DPI to the dialog's DPI, rounded to the nearest pixel: 12 at
// 144 DPI gives 18. It reads g.dpi, so a DPI change has to be stored there before anything is laid
// out or painted.
int Scale(int value) { return MulDiv(value, static_cast<int>(g.dpi), 96); }

std::wstring ControlText(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    // The extra character is room for the terminating null. The reported length may be larger than
    // the real text, so the string is cut to the count that GetWindowTextW actually copied. A
    // missing control gives an empty string.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

// The combo box's list becomes the history, newest first; the text typed in it stays.
void FillHistoryCombo(HWND dialog, int id, const std::vector<std::wstring>& history) {
    HWND combo = GetDlgItem(dialog, id);
    // CB_RESETCONTENT clears the edit field together with the list, so the typed text is saved
    // here and put back once the list is filled.
    const std::wstring kept = ControlText(dialog, id);
    SendMessageW(combo, WM_SETREDRAW, FALSE, 0);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const std::wstring& entry : history) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    SendMessageW(combo, WM_SETREDRAW, TRUE, 0);
    dialogs::FitComboDrop(combo);
    SetWindowTextW(combo, kept.c_str());
    // Turning WM_SETREDRAW back on does not repaint what changed while it was off, so the combo
    // box is invalidated explicitly.
    InvalidateRect(combo, nullptr, TRUE);
}

// ---- The tab buttons ----

void PaintFindTab(HWND button, HDC dc) {
    RECT r{};
    GetClientRect(button, &r);
    const Theme& theme = CurrentTheme();
    const bool dark = theme.dark;
    // The highlight follows g.tab and not the button's check state. Whoever changes g.tab
    // therefore has to repaint the buttons, which LayoutFindDialog does through InvalidateTabs.
    const bool current = GetDlgCtrlID(button) - kFindTabFirst == g.tab;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // The corners outside the rounded shape keep this colour, so it is filled first over the whole
    // client area to match the dialog's background.
    FillSolid(dc, r, dark ? theme.WindowBack : face);
    COLORREF fill = theme.Accent, edge = theme.Accent;
    if (!current && dark) {
        fill = theme.HoverBack;
        edge = theme.Border;
    } else if (!current) {
        fill = BlendColor(face, RGB(0, 0, 0), 6);
        edge = BlendColor(face, RGB(0, 0, 0), 18);
    }
    FillRoundRect(dc, r, Scale(8), fill, edge);
    wchar_t caption[kTabCaptionMax + 1] = {};
    GetWindowTextW(button, caption, kTabCaptionMax + 1);
    HGDIOBJ oldFont = SelectObject(dc, g.font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, current ? theme.AccentText : dark ? theme.WindowText : GetSysColor(COLOR_BTNTEXT));
    DrawTextW(dc, caption, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The shared font is deselected before returning, because a font still selected into a device
    // context cannot be deleted properly.
    SelectObject(dc, oldFont);
    if (GetFocus() == button) {
        RECT focus = r;
        InflateRect(&focus, -Scale(3), -Scale(3));
        DrawFocusRect(dc, &focus);
    }
}

// Replaces the drawing of the tab buttons and leaves their behaviour to the standard button.
// Messages that change focus, text, check or pressed state go to the button first and then cause a
// repaint, so the new state is what gets drawn.
LRESULT CALLBACK FindTabProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
    switch (message) {
        case WM_PAINT: {
            BufferedPaint paint(button);
            PaintFindTab(button, paint.Dc());
            return 0;
        }
        case WM_PRINTCLIENT: PaintFindTab(button, reinterpret_cast<HDC>(wParam)); return 0;
        // PaintFindTab covers the whole client area, so reporting the background as erased avoids
        // a flash before each paint.
        case WM_ERASEBKGND: return 1;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_ENABLE:
        case WM_SETTEXT:
        case WM_UPDATEUISTATE:
        case BM_SETCHECK:
        case BM_SETSTATE: {
            // The button draws itself on some of these without WM_PAINT: paint over it afterwards.
            const LRESULT result = DefSubclassProc(button, message, wParam, lParam);
            InvalidateRect(button, nullptr, FALSE);
            return result;
        }
        // The subclass is removed with the window's last message, which then still goes on to the
        // default handling below.
        case WM_NCDESTROY: RemoveWindowSubclass(button, FindTabProc, id); break;
        default: break;
    }
    return DefSubclassProc(button, message, wParam, lParam);
}

void InvalidateTabs(HWND dialog) {
    for (int i = 0; i < 4; ++i) InvalidateRect(GetDlgItem(dialog, kFindTabFirst + i), nullptr, FALSE);
}

// ---- Creation, showing and placing ----

void CreateFindControls(HWND dialog) {
    if (g.font) DeleteObject(g.font);
    g.dpi = WindowDpi(dialog);
    g.font = CreateUiFont(g.dpi, 0, false);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    for (const ControlSpec& c : kControls) {
        const wchar_t* text = wcscmp(c.text, L"...") == 0 || !*c.text ? c.text : Tr(c.text);
        HWND control = CreateWindowExW(0, c.cls, text, WS_CHILD | c.style, 0, 0, 10, 10, dialog,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance, nullptr);
        if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(g.font), FALSE);
    }
    access::SetAccessibleName(GetDlgItem(dialog, kFindBrowse), Tr(L"Browse"));
    // A layered window is not drawn until its attributes have been set, so this has to happen
    // before the dialog is first shown.
    SetLayeredWindowAttributes(dialog, 0, kActiveAlpha, LWA_ALPHA);

    // In selection, Bookmark lines and Clear previous marks are not restored from the settings, so
    // they start unchecked in a new dialog.
    const Settings& s = TheSettings;
    Check(dialog, kFindMatchCase, s.MatchCase);
    Check(dialog, kFindWholeWord, s.WholeWord);
    Check(dialog, kFindWrap, s.Wrap);
    Check(dialog, kFindSubfolders, s.Recursive);
    Check(dialog, kFindHidden, s.Hidden);
    // The stored mode is an offset from kFindNormal, which requires the three mode ids to be
    // consecutive. An out-of-range setting is clamped first: a stored 5 becomes 2 and checks
    // kFindNormal + 2.
    CheckRadioButton(dialog, kFindNormal, kFindRegex, kFindNormal + std::clamp(s.Mode, 0, 2));

    FillHistoryCombo(dialog, kFindWhat, s.FindHistory);
    FillHistoryCombo(dialog, kFindWith, s.ReplaceHistory);
    FillHistoryCombo(dialog, kFindFolder, s.DirHistory);
    FillHistoryCombo(dialog, kFindFilter, s.FilterHistory);
    // Filling a list leaves the edit field as it was, which is empty in a new dialog. The filter
    // and folder boxes are therefore given their newest entry explicitly, while the find and
    // replace boxes stay empty.
    SetDlgItemTextW(dialog, kFindFilter, s.FilterHistory.empty() ? L"*.*" : s.FilterHistory.front().c_str());
    if (!s.DirHistory.empty()) SetDlgItemTextW(dialog, kFindFolder, s.DirHistory.front().c_str());

    const bool dark = IsDarkTheme();
    SetDarkTitleBar(dialog, dark);
    EnumChildWindows(dialog, ThemeChildProc, dark ? 1 : 0);
    for (int i = 0; i < 4; ++i) SetWindowSubclass(GetDlgItem(dialog, kFindTabFirst + i), FindTabProc, kTabSubclass, 0);
}

// Where a new dialog goes: the saved position, or near the owner's top-right corner; a position on
// no monitor (one since disconnected) gives a spot inside the owner.
void PlaceNewDialog(HWND dialog, WindowHost* owner) {
    RECT around{}, self{};
    GetWindowRect(owner->Window(), &around);
    GetWindowRect(dialog, &self);
    const int ownerDpi = static_cast<int>(WindowDpi(owner->Window()));
    // The default depends on the dialog's width, so the dialog must have its final size by now.
    // With the owner's right edge at 1600, a dialog 700 wide and 96 DPI, x is 1600 - 700 - 40 =
    // 860.
    int x = SettingsFile.GetInt(kSection, L"X", around.right - (self.right - self.left) - MulDiv(40, ownerDpi, 96));
    int y = SettingsFile.GetInt(kSection, L"Y", around.top + MulDiv(110, ownerDpi, 96));
    // Testing a 50 by 50 square at the top-left corner, not the whole dialog, requires that the
    // corner with the start of the title bar be on or near the screen. Some monitor has to overlap
    // the square for the position to be kept.
    const RECT square{x, y, x + 50, y + 50};
    if (!MonitorFromRect(&square, MONITOR_DEFAULTTONULL)) {
        x = around.left + 60;
        y = around.top + 100;
    }
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// On the Find in Files tab an empty folder box takes the folder of the window's saved document.
void FillFolderFromDocument(HWND dialog, WindowHost* owner) {
    if (g.tab != kFindTabFiles || !owner || !ControlText(dialog, kFindFolder).empty()) return;
    Document* doc = owner->ActiveDoc();
    // A document without a path leaves the box empty. The text check above keeps a folder that is
    // already in the box from being replaced.
    if (doc && !doc->path.empty()) SetDlgItemTextW(dialog, kFindFolder, ParentFolder(doc->path).c_str());
}

// Gives null unless the view has both a window and a document, so callers can test the one pointer
// before they use either.
EditorView* ActiveViewOf(WindowHost* window) {
    if (!window) return nullptr;
    EditorView& view = window->ActiveView();
    return view.hwnd && view.doc ? &view : nullptr;
}

INT_PTR CALLBACK FindDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // The control-colour messages, in a dark theme.
    if (HBRUSH brush = nullptr; DarkCtlColor(message, reinterpret_cast<HDC>(wParam), &brush))
        return reinterpret_cast<INT_PTR>(brush);
    switch (message) {
        case WM_INITDIALOG:
            g.dialog = dialog;
            // The layout below is the only DPI handling.
            dialogs::SetDialogDpiChangeBehaviorIfPresent(dialog, DDC_DISABLE_ALL, DDC_DISABLE_ALL);
            CreateFindControls(dialog);
            // The Stop button is created disabled, but a search in files may already be running
            // when the dialog is made, so its state is brought up to date here.
            UpdateFindStopButton();
            return FALSE;  // ShowFindDialog sets the focus
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            // IDOK stands for whatever button is the default on the current tab, which
            // LayoutFindDialog sets with DM_SETDEFID. The low word of the DM_GETDEFID answer is
            // that id.
            if (id == IDOK) {
                RunFindCommand(LOWORD(SendMessageW(dialog, DM_GETDEFID, 0, 0)));
                return TRUE;
            }
            // Esc and the title bar's close button arrive as IDCANCEL. Focus then goes back to the
            // owner's editor so that typing can continue there.
            if (id == IDCANCEL || id == kFindClose) {
                ShowWindow(dialog, SW_HIDE);
                if (EditorView* view = ActiveViewOf(FindDialogOwner())) SetFocus(view->hwnd);
                return TRUE;
            }
            if (id >= kFindTabFirst && id < kFindTabFirst + 4) {
                // The tab is stored before the resize, because the layout reads g.tab to choose
                // the visible controls, the title and the default button.
                g.tab = id - kFindTabFirst;
                ResizeFindDialog(dialog);
                FillFolderFromDocument(dialog, FindDialogOwner());
                InvalidateTabs(dialog);
                return TRUE;
            }
            if (id == kFindBrowse) {
                const std::wstring folder = dialogs::PickFolder(dialog, ControlText(dialog, kFindFolder), Tr(L"Find in Folder"));
                if (!folder.empty()) SetDlgItemTextW(dialog, kFindFolder, folder.c_str());
                return TRUE;
            }
            // Tested before the range of command ids below, so a click on Stop cancels the running
            // search and does not reach RunFindCommand.
            if (id == kFindStopInFiles && HIWORD(wParam) == BN_CLICKED) {
                CancelFindInFiles();
                return TRUE;
            }
            // The control ids double as command ids. This relies on the action buttons having ids
            // between kFindNext and kFindClearAll.
            if (id >= kFindNext && id <= kFindClearAll && HIWORD(wParam) == BN_CLICKED) {
                RunFindCommand(static_cast<unsigned>(id));
                return TRUE;
            }
            return FALSE;
        }
        case WM_MOVE: {
            RECT r{};
            // The outer rectangle is saved, not the client position in lParam, because
            // PlaceNewDialog passes the values to SetWindowPos, which takes the outer corner.
            // Mixing the two would shift the dialog by its frame at each reopening.
            GetWindowRect(dialog, &r);
            SettingsFile.SetInt(kSection, L"X", r.left);
            SettingsFile.SetInt(kSection, L"Y", r.top);
            return FALSE;
        }
        case WM_ACTIVATE:
            SetLayeredWindowAttributes(dialog, 0, LOWORD(wParam) == WA_INACTIVE ? kInactiveAlpha : kActiveAlpha,
                                       LWA_ALPHA);
            return FALSE;  // the dialog's own handling keeps the focus
        case WM_DPICHANGED:
            // The new DPI goes into g before the font is refreshed and the layout computed, since
            // both depend on it. The layout's result is then combined with the rectangle the
            // system suggests in lParam.
            g.dpi = HIWORD(wParam) ? HIWORD(wParam) : 96;
            dialogs::RefreshFont(dialog, g.font, g.dpi);
            return dialogs::ApplyDpiRect(dialog, *reinterpret_cast<const RECT*>(lParam), LayoutFindDialog(dialog));
        case WM_DESTROY:
            // With the handle out of the list and g.dialog null, the other functions here treat
            // the dialog as absent, and the next ShowFindDialog builds a new one.
            std::erase(TheApp.modelessDialogs, dialog);
            g.dialog = nullptr;
            return FALSE;
        case WM_NCDESTROY:
            // After the children: none of them uses the font any more.
            if (g.font) DeleteObject(g.font);
            g.font = nullptr;
            return FALSE;
        default: return FALSE;
    }
}

}  // namespace

// Null before the first showing and after destruction, but valid while the dialog is merely
// hidden. Use FindDialogShown to ask about visibility.
HWND FindDialogWindow() { return g.dialog; }
int FindDialogTab() { return g.tab; }

WindowHost* FindDialogOwner() {
    // The remembered window may have been closed since, so the pointer is checked with host::Alive
    // before it is handed out.
    if (g.owner && host::Alive(g.owner)) return g.owner;
    return host::Latest();
}

void SetFindStatus(const std::wstring& text) {
    if (g.dialog) SetDlgItemTextW(g.dialog, kFindStatus, text.c_str());
}

void UpdateFindStopButton() {
    if (g.dialog) EnableWindow(GetDlgItem(g.dialog, kFindStopInFiles), FindInFilesRunning());
}

// Proposes a find text from the editor: the selection if it lies within one line, otherwise the
// word at the caret when nothing is selected. A caret outside a word gives equal start and end and
// so an empty text. Lengths are in bytes and the limit is exclusive: 999 bytes are taken, 1000 are
// not.
FindPrefill PrefillFromView(EditorView& view) {
    FindPrefill prefill;
    int64_t start = 0, end = 0;
    if (view.SelectionEmpty()) {
        const auto caret = static_cast<uptr_t>(view.Call(SCI_GETCURRENTPOS));
        start = view.Call(SCI_WORDSTARTPOSITION, caret, 1);
        end = view.Call(SCI_WORDENDPOSITION, caret, 1);
    } else {
        start = view.Call(SCI_GETSELECTIONSTART);
        end = view.Call(SCI_GETSELECTIONEND);
        // A selection over several lines is taken as the area to search, not as the text to find.
        // Selecting one whole line with its line end also counts, because the end position is then
        // on the next line.
        if (view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(start)) !=
            view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(end))) {
            prefill.inSelection = true;
            return prefill;
        }
    }
    // The length is known before the text is read: a long selection is never copied.
    if (end > start && static_cast<size_t>(end - start) < kPrefillLimit) prefill.text = view.TextRange(start, end);
    return prefill;
}

// Shows, hides and places the controls for the current tab and returns the client size they need,
// without resizing the dialog itself. Widths are measured over the controls of all tabs, hidden
// ones included, so switching tabs changes the height but not the width.
SIZE LayoutFindDialog(HWND dialog) {
    const bool simple = SimpleMode();
    const int tab = g.tab;
    auto S = [](int v) { return Scale(v); };
    auto item = [dialog](int id) { return GetDlgItem(dialog, id); };
    FontDc fontDc(dialog, g.font);
    // The widest caption of the controls plus the padding, at least the minimum.
    auto widest = [&](std::initializer_list<int> ids, int minimum, int padding) {
        int width = minimum;
        for (int id : ids) width = std::max(width, padding + fontDc.TextWidth(item(id)));
        return width;
    };
    // Hidden controls keep their old place. The result tells the caller whether to move down,
    // which is how columns close up without gaps.
    auto place = [&](int id, int x, int y, int w, int h) {
        HWND control = item(id);
        const bool shown = ShownOn(id, tab, simple);
        if (shown) SetWindowPos(control, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(control, shown ? SW_SHOWNA : SW_HIDE);
        return shown;
    };
    const int check = GetSystemMetricsForDpi(SM_CXMENUCHECK, g.dpi);

    // Widths.
    const int m = S(12);
    const int L = widest({kFindWhatLabel, kFindWithLabel, kFindFolderLabel, kFindFilterLabel}, S(96), S(6));
    const int W = widest({kFindTabFirst, kFindTabFirst + 1, kFindTabFirst + 2, kFindTabFirst + 3}, S(110), S(16));
    const int K = widest({kFindMatchCase, kFindWholeWord, kFindWrap, kFindInSelection, kFindBookmark, kFindClearMarks,
                          kFindSubfolders, kFindHidden},
                         S(210), S(6) + check);
    const int ML = widest({kFindModeLabel}, S(200), S(4));
    const int R = widest({kFindNormal, kFindExtended, kFindRegex}, S(200), S(6) + check);
    const int MX = m + K + S(22);
    // The field width is the largest of three needs: its own minimum, the row of four tabs, and
    // the check box and mode columns side by side. At 96 DPI with every caption within its
    // minimum, these are 352, 440 + 6 - 96 = 350 and 208 + 244 - 96 - 12 = 344, so C is 352.
    const int C = std::max({S(352), 4 * W + 3 * S(2) - L, std::max(ML, R + S(8)) + MX - L - m});
    const int B = widest({kFindNext, kFindPrevious, kFindCount, kFindAllCurrent, kFindAllOpen, kFindReplace,
                          kFindReplaceAll, kFindReplaceAllOpen, kFindInFilesAll, kFindReplaceInFiles, kFindStopInFiles,
                          kFindMarkAll, kFindClearAll, kFindClose},
                         S(196), S(12));
    // With the same minimum widths, the buttons start at 12 + 96 + 352 + 14 = 474, and the client
    // width returned at the end is 474 + 196 + 12 = 682.
    const int BX = m + L + C + S(14);

    // Tab buttons.
    for (int i = 0; i < 4; ++i) place(kFindTabFirst + i, m + i * (W + S(2)), m, W, S(28));
    // ShowFindDialog can change the tab without a click, so the checked button is matched to g.tab
    // here.
    CheckRadioButton(dialog, kFindTabFirst, kFindTabFirst + 3, kFindTabFirst + tab);
    int y = m + S(40);

    // Field rows.
    auto row = [&](int label, int combo, int width) {
        const bool shown = place(label, m, y + S(4), L, S(20));
        place(combo, m + L, y, width, dialogs::ComboDropHeight(item(combo), g.dpi));
        // The browse button takes the right end of the field column. The folder box is made 36
        // units narrower for it, which leaves a gap of 4 beside the 32-unit button.
        if (combo == kFindFolder) place(kFindBrowse, m + L + C - S(32), y, S(32), S(26));
        // A hidden row takes no height. At 96 DPI the Find tab has one row and y goes from 52 to
        // 82; the Find in Files tab has four and reaches 172.
        if (shown) y += S(30);
    };
    row(kFindWhatLabel, kFindWhat, C);
    row(kFindWithLabel, kFindWith, C);
    row(kFindFolderLabel, kFindFolder, C - S(36));
    row(kFindFilterLabel, kFindFilter, C);

    // Check boxes and the mode column.
    const int T = y + S(6);
    int b1 = T;
    for (int id : kCheckOrder)
        if (place(id, m, b1, K, S(22))) b1 += S(24);
    place(kFindModeLabel, MX, T - S(2), ML, S(20));
    int b2 = T + S(22);
    for (int id : {kFindNormal, kFindExtended, kFindRegex})
        if (place(id, MX + S(8), b2, R, S(22))) b2 += S(24);

    // Buttons.
    int by = m + S(40);
    for (int id : kButtonOrder)
        if (place(id, BX, by, B, S(28))) by += S(6) + S(28);

    // The status line goes below the tallest of the three columns. On the Find tab in full mode at
    // 96 DPI, the check boxes end at 184, the modes at 182 and six buttons at 256, so the line is
    // at 260 and the client height is 288.
    y = S(4) + std::max({b1, b2, by});
    place(kFindStatus, m, y, BX + B - m, S(22));
    y += S(28);

    SendMessageW(dialog, DM_SETDEFID, static_cast<WPARAM>(kDefaultButtons[tab]), 0);
    SetWindowTextW(dialog, Tr(kTitles[tab]));
    InvalidateTabs(dialog);
    return SIZE{BX + B + m, y};
}

// Fits the outer window to the client size the layout asks for, keeping the top-left corner where
// it is.
void ResizeFindDialog(HWND dialog) {
    const SIZE size = dialogs::WindowSizeForClient(dialog, LayoutFindDialog(dialog));
    SetWindowPos(dialog, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ShowFindDialog(WindowHost* window, int tab) {
    if (!window) return;
    // The owner is set before any layout, because SimpleMode looks it up to decide which controls
    // are shown.
    g.owner = window;
    tab = std::clamp(tab, 0, 3);
    // Simple mode hides the last two tab buttons, so a request for one of those tabs opens Replace
    // instead.
    if (window->Mode() == UiMode::Simple && tab > kFindTabReplace) tab = kFindTabReplace;
    g.tab = tab;
    if (g.dialog) {
        // For a popup window, this index changes the owner and not a parent. The existing dialog
        // thus stays above the window that asked for it now, and not above the earlier one.
        SetWindowLongPtrW(g.dialog, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(window->Window()));
    } else {
        std::vector<WORD> dialogTemplate = dialogs::MakeTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
                                                                 WS_EX_TOOLWINDOW | WS_EX_LAYERED);
        // WM_INITDIALOG is handled inside this call, so g.dialog and the child controls exist by
        // the time it returns.
        HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                                 reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()), window->Window(),
                                                 FindDialogProc, 0);
        if (!dialog) return;
        TheApp.modelessDialogs.push_back(dialog);
        // Sized before being placed, because the default position is measured back from the
        // owner's right edge by the dialog's width.
        ResizeFindDialog(dialog);
        PlaceNewDialog(dialog, window);
    }
    HWND dialog = g.dialog;
    // A dialog that already exists may come up with another tab or for a window in another mode,
    // so the layout is redone at every showing.
    ResizeFindDialog(dialog);

    if (EditorView* view = ActiveViewOf(window)) {
        const FindPrefill prefill = PrefillFromView(*view);
        // In selection stays checked until the user clears it.
        if (prefill.inSelection) Check(dialog, kFindInSelection, true);
        // Without a text from the editor, the box keeps the previous search.
        if (!prefill.text.empty()) SetDlgItemTextW(dialog, kFindWhat, ToWide(prefill.text).c_str());
    }
    FillFolderFromDocument(dialog, window);

    SetFindStatus(L"");
    ShowWindow(dialog, SW_SHOW);
    SetForegroundWindow(dialog);
    HWND findBox = GetDlgItem(dialog, kFindWhat);
    // WM_NEXTDLGCTL moves the focus through the dialog manager, which keeps the default button's
    // state right; a plain SetFocus would not. Selecting all the text afterwards lets the user
    // type straight over it.
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(findBox), TRUE);
    SendMessageW(findBox, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
}

bool FindDialogShown() { return g.dialog && IsWindowVisible(g.dialog); }

// Takes over what the controls say, including those hidden on the current tab. Without a dialog it
// returns false and leaves the options and settings as they were.
bool ReadFindDialog() {
    HWND dialog = g.dialog;
    if (!dialog) return false;
    SearchOptions& o = TheSearchOptions;
    const std::wstring what = ControlText(dialog, kFindWhat);
    const std::wstring with = ControlText(dialog, kFindWith);
    o.what = ToUtf8(what);
    o.with = ToUtf8(with);
    o.matchCase = Checked(dialog, kFindMatchCase);
    o.wholeWord = Checked(dialog, kFindWholeWord);
    o.wrap = Checked(dialog, kFindWrap);
    o.inSelection = Checked(dialog, kFindInSelection);
    o.mode = Checked(dialog, kFindRegex)      ? SearchMode::RegularExpression
             : Checked(dialog, kFindExtended) ? SearchMode::Extended
                                              : SearchMode::Normal;
    FindFolder = ControlText(dialog, kFindFolder);
    FindFilters = ControlText(dialog, kFindFilter);

    Settings& s = TheSettings;
    s.MatchCase = o.matchCase;
    s.WholeWord = o.wholeWord;
    s.Wrap = o.wrap;
    // Stored as a number that CreateFindControls later adds to kFindNormal, so the SearchMode
    // values have to follow the order of the mode buttons.
    s.Mode = static_cast<int>(o.mode);
    s.Recursive = Checked(dialog, kFindSubfolders);
    s.Hidden = Checked(dialog, kFindHidden);

    PushHistory(s.FindHistory, what);
    // A text enters a history only if its box is on the current tab, so leftovers in hidden boxes
    // are not recorded by a search that did not use them.
    if (g.tab == kFindTabReplace || g.tab == kFindTabFiles) PushHistory(s.ReplaceHistory, with);
    if (g.tab == kFindTabFiles) {
        PushHistory(s.DirHistory, FindFolder);
        PushHistory(s.FilterHistory, FindFilters);
    }
    // The lists are refilled after the histories have changed, so the newest entries can be picked
    // at once. FillHistoryCombo keeps the typed texts.
    FillHistoryCombo(dialog, kFindWhat, s.FindHistory);
    FillHistoryCombo(dialog, kFindWith, s.ReplaceHistory);
    FillHistoryCombo(dialog, kFindFolder, s.DirHistory);
    FillHistoryCombo(dialog, kFindFilter, s.FilterHistory);
    return true;
}

void SetFindDialogText(std::wstring_view text) {
    if (!g.dialog) return;
    FillHistoryCombo(g.dialog, kFindWhat, TheSettings.FindHistory);
    // The view need not end in a null character, so it is copied into a string before being passed
    // to the Windows call. The text is set after the refill, which would otherwise put the old one
    // back.
    SetDlgItemTextW(g.dialog, kFindWhat, std::wstring(text).c_str());
}
