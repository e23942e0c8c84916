// The filter bar window: the strip of controls in which the user sets a pane's line filter, its
// layout into one or two rows, the count of shown lines, its timers and its painting.
#include <windows.h>
#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>
#include <map>

#include "base/DarkMode.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "dialogs/DialogTemplate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Languages.h"
#include "languages/CsvFormat.h"
#include "large/LargeFile.h"
#include "panels/Access.h"
#include "search/Filter.h"
#include "shell/BarDrawing.h"
#include "shell/Host.h"

namespace filter {

// The large-file test comes first, so such a document waits 400 ms whatever its size. Otherwise up
// to and including 1,048,576 bytes gives 0 (apply at once), one byte more gives 150, and
// 67,108,864 bytes or more gives 250.
UINT DebounceMs(int64_t bytes, bool largeFile) {
    if (largeFile) return 400;
    if (bytes <= kDebounceBytes) return 0;
    return bytes >= kLongDebounceBytes ? 250 : 150;
}

std::wstring EditText(HWND window) {
    const int n = GetWindowTextLengthW(window);
    // GetWindowTextW writes a terminating null, hence one character more than the length. The
    // string is then cut to the count really copied, which may be smaller than the length asked
    // for first.
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), n + 1)));
    if (const size_t end = text.find(L"\r\n"); end != std::wstring::npos) text.resize(end);
    return text;
}

// Adds up the one-row arrangement of LayOut and must change with it. The five gaps follow the text
// box, the mode combo, the two check boxes and the status; the level and column combos bring their
// own gap, and a width of 0 means they are hidden.
int FixedWidth(const BarMetrics& m) {
    int fixed = m.close + 5 * m.gap + 2 * m.pad + m.status + m.regex + m.matchCase + m.mode + m.label + m.x4;
    if (m.level > 0) fixed += m.level + m.gap;
    if (m.column > 0) fixed += m.column + m.gap;
    return fixed;
}

// Pure arithmetic without any window. With the default metrics the fixed part is 20 + 40 + 8 + 4 =
// 72, so 212 pixels (72 + 140) is the narrowest bar that keeps one row and 211 gives two. Boxes of
// hidden combos stay empty.
BarLayout LayOut(const BarMetrics& m, int width) {
    BarLayout out;
    width = std::max(width, 0);
    const int fixed = FixedWidth(m);
    out.rows = width < fixed + m.editMin ? 2 : 1;
    auto place = [&](int id, int x, int row, int w) {
        // Row 0 starts at pad and row 1 at 2 * pad + rowHeight, the same steps BarHeightFor
        // counts. With the defaults row 1 spans 28 to 48 and the bar is 53 high: 4 pixels of
        // padding and the bottom line remain.
        const int y = m.pad + row * (m.pad + m.rowHeight);
        out.boxes[id - kLabelId] = RECT{x, y, x + std::max(w, 0), y + m.rowHeight};
    };
    place(kLabelId, m.pad, 0, m.label);
    // The close button is tied to the right end of the first row in both arrangements.
    place(kCloseId, width - m.pad - m.close, 0, m.close);
    const int editX = m.pad + m.label + m.x4;
    // The controls after the text box, gap apart, from x on the row; answers the next free x.
    auto follow = [&](int x, int row) {
        place(kMatchCaseId, x, row, m.matchCase);
        x += m.matchCase + m.gap;
        place(kRegexId, x, row, m.regex);
        x += m.regex + m.gap;
        if (m.level > 0) {
            place(kLevelId, x, row, m.level);
            x += m.level + m.gap;
        }
        if (m.column > 0) {
            place(kColumnId, x, row, m.column);
            x += m.column + m.gap;
        }
        return x;
    };
    if (out.rows == 1) {
        // One row was chosen only when at least editMin is left, so the lower bound agrees with
        // that test. With the default metrics a width of 600 leaves 528, which is cut to 420.
        const int edit = std::clamp(width - fixed, m.editMin, m.editMax);
        place(kEditId, editX, 0, edit);
        int x = editX + edit + m.gap;
        place(kModeId, x, 0, m.mode);
        x = follow(x + m.mode + m.gap, 0);
        // The status is placed from the right, next to the close button, so width the capped text
        // box leaves unused falls before it. The max keeps it from sliding over the controls on
        // its left.
        place(kStatusId, std::max(x, width - m.pad - m.close - m.status - m.gap), 0, m.status);
    } else {
        // On two rows the text box takes all that the label, mode combo and close button leave,
        // without the editMax cap. With the default metrics and a width of 200 that is 200 - 4 -
        // 16 - 8 - 20 = 152; half of editMin is the floor.
        const int edit = std::max(m.editMin / 2, width - m.pad - 2 * m.gap - editX - m.close - m.mode);
        place(kEditId, editX, 0, edit);
        place(kModeId, editX + edit + m.gap, 0, m.mode);
        const int x = follow(m.pad, 1);
        // The status comes last on the second row and shrinks to the space left there, down to an
        // empty box.
        place(kStatusId, x, 1, std::max(0, std::min(m.status, width - m.pad - x)));
    }
    return out;
}

namespace {

constexpr wchar_t kClassName[] = L"OrvaneFilterBar";
constexpr wchar_t kCloseGlyph = 0xE8BB;

// Solid brushes, one per colour, kept for the life of the program.
HBRUSH BrushOf(COLORREF color) {
    // The map is allocated once and not deleted, so no destructor runs at exit. The WM_CTLCOLOR
    // replies hand these brushes to the system, which goes on using them after BarProc returns, so
    // a brush must not be deleted here.
    static std::map<COLORREF, HBRUSH>* brushes = new std::map<COLORREF, HBRUSH>();
    // A new colour enters the map as a null brush. If creating the brush fails the entry stays
    // null, and the next call tries again.
    HBRUSH& brush = (*brushes)[color];
    if (!brush) brush = CreateSolidBrush(color);
    return brush;
}

const Theme& Colours() {
    // An empty name is taken to mean that no theme has been resolved yet, so a bar that asks for
    // colours early resolves it first.
    if (CurrentTheme().name.empty()) ResolveTheme();
    return CurrentTheme();
}

COLORREF ErrorColour() {
    const Theme& theme = Colours();
    const COLORREF error = theme.StyleOf(StyleRole::Error).fore;
    // A theme may leave the Error style without a text colour; the editor's text colour then
    // stands in.
    return error != kNoColor ? error : theme.EditorFore;
}

int TextWidthOf(HDC dc, const std::wstring& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

int ComboWidth(HDC dc, HWND combo, int dpi) {
    int widest = 0;
    const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const int length = static_cast<int>(SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0));
        // CB_GETLBTEXTLEN answers a negative value on failure, and that item is left out of the
        // measuring. The buffer below has room for the terminating null that CB_GETLBTEXT writes.
        if (length < 0) continue;
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(length));
        widest = std::max(widest, TextWidthOf(dc, text));
    }
    // Besides the widest item there must be room for the borders and the drop-down arrow, which is
    // taken to be as wide as a vertical scroll bar at this DPI.
    return widest + MulDiv(14, dpi, 96) + GetSystemMetricsForDpi(SM_CXVSCROLL, static_cast<UINT>(dpi));
}

// Answers null until WM_NCCREATE has stored the record, and again once Destroy or WM_NCDESTROY has
// cleared it.
FilterBar* BarOf(HWND window) { return reinterpret_cast<FilterBar*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

// The close button remembers the mouse over it.
LRESULT CALLBACK CloseHoverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* bar = reinterpret_cast<FilterBar*>(data);
    // The flag lets only the first move repaint the button. TrackMouseEvent reports a single leave
    // and then stops, so the request is made anew each time the mouse comes back.
    if (message == WM_MOUSEMOVE && !bar->closeHot) {
        bar->closeHot = true;
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window, 0};
        TrackMouseEvent(&track);
        InvalidateRect(window, nullptr, FALSE);
    } else if (message == WM_MOUSELEAVE) {
        bar->closeHot = false;
        InvalidateRect(window, nullptr, FALSE);
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

// Each focusable control tells the bar when it takes the focus and when the focus leaves the bar.
LRESULT CALLBACK FocusProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* bar = reinterpret_cast<FilterBar*>(data);
    if (message == WM_SETFOCUS) {
        bar->lastFocus = window;
    } else if (message == WM_KILLFOCUS) {
        // WM_KILLFOCUS names the window that gets the focus, or null. Only a move to another child
        // of the same main window, outside the bar, forgets the control; switching to another
        // program or top-level window keeps lastFocus.
        const HWND to = reinterpret_cast<HWND>(wParam);
        if (to && bar->window && IsChild(bar->window->Window(), to) && !IsChild(bar->hwnd, to) && to != bar->hwnd)
            bar->lastFocus = nullptr;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

void DrawCloseButton(FilterBar& bar, const DRAWITEMSTRUCT& item) {
    const Theme& theme = Colours();
    HDC dc = item.hDC;
    const RECT& box = item.rcItem;
    FillSolid(dc, box, theme.WindowBack);
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    // A pressed button takes the pressed colour even while the mouse is over it; closeHot is kept
    // up to date by CloseHoverProc.
    if (pressed || bar.closeHot) {
        const RECT inner{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
        const COLORREF fill = pressed ? theme.PressedBack : theme.HoverBack;
        FillRoundRect(dc, inner, MulDiv(4, bar.Dpi(), 96), fill, fill);
    }
    DrawGlyph(dc, bar.glyphFont, kCloseGlyph, box, theme.WindowText, L"x");
    // Windows sets ODS_NOFOCUSRECT while focus cues are hidden. CycleFocus clears that state, so
    // the rectangle appears once the user moves with the keyboard.
    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
        RECT focus{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
        DrawFocusRect(dc, &focus);
    }
}

LRESULT CALLBACK BarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        // The last argument of CreateWindowExW in FilterBar::Create arrives here as
        // lpCreateParams. Later messages find their FilterBar through this slot, and without it
        // they get default handling.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(window, message, wParam, lParam);
    }
    FilterBar* bar = BarOf(window);
    if (!bar) return DefWindowProcW(window, message, wParam, lParam);
    const Theme& theme = Colours();
    switch (message) {
    case WM_COMMAND:
        bar->OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_TIMER:
        switch (wParam) {
        case kTimerDebounce: {
            // Windows timers repeat until killed, while the typing pause must fire once. The
            // document is looked up again because the pane may show another one, or one without a
            // filter, by now.
            KillTimer(window, kTimerDebounce);
            Document* doc = bar->PaneDoc();
            if (doc && doc->filter) Apply(doc);
            return 0;
        }
        case kTimerPump:
            // A pass belongs to the document the bar was attached to. When the pane no longer
            // shows it, the job is dropped, which abandons its queued chunks, and the timer stops.
            if (!bar->job || !bar->IsCurrent()) {
                bar->job.reset();
                KillTimer(window, kTimerPump);
            } else if (bar->Pump()) {
                KillTimer(window, kTimerPump);
            }
            return 0;
        case kTimerLargeStatus: {
            Document* doc = bar->PaneDoc();
            // The status is refreshed even on the tick that ends the timer, so the text does not
            // keep showing a large-file filter that is gone.
            if (!doc || !doc->filter || !doc->filter->matcher || !doc->largeFile) KillTimer(window, kTimerLargeStatus);
            bar->UpdateStatus();
            return 0;
        }
        case kTimerRehide:
            // The timer ends itself on the first tick at which the results no longer apply to what
            // the pane shows.
            if (bar->applied && bar->IsCurrent()) bar->Rehide(false);
            else KillTimer(window, kTimerRehide);
            return 0;
        }
        break;
    case kMsgRelayout:
        if (bar->window) bar->window->Layout();
        return 0;
    case kMsgRehide: {
        const bool moved = bar->caretMoved;
        // Both flags are cleared before the call, so a selection change or request recorded while
        // Rehide runs is kept for the next message instead of being wiped afterwards.
        bar->updatePending = bar->caretMoved = false;
        bar->Rehide(moved);
        return 0;
    }
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(window, &client);
        // The whole background is filled here, so WM_PAINT needs to draw only the border line.
        // That line is the last pixel row, the extra 1 in BarHeightFor.
        FillRect(reinterpret_cast<HDC>(wParam), &client, BrushOf(theme.WindowBack));
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        client.top = client.bottom - 1;
        FillRect(dc, &client, BrushOf(theme.Border));
        EndPaint(window, &paint);
        return 0;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->hwndItem != bar->closeButton) break;
        DrawCloseButton(*bar, *item);
        return TRUE;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, theme.InputText);
        SetBkColor(dc, theme.InputBack);
        return reinterpret_cast<LRESULT>(BrushOf(theme.InputBack));
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        // The status text turns to the error colour for an invalid expression and for long
        // messages. UpdateStatus therefore has to set longStatus before it invalidates the
        // control.
        const bool error = reinterpret_cast<HWND>(lParam) == bar->status && (bar->invalidRegex || bar->longStatus);
        SetTextColor(dc, error ? ErrorColour() : theme.WindowText);
        SetBkColor(dc, theme.WindowBack);
        return reinterpret_cast<LRESULT>(BrushOf(theme.WindowBack));
    }
    case WM_DPICHANGED_BEFOREPARENT:
    case WM_DPICHANGED_AFTERPARENT:
        // Only the fonts are renewed here; the controls get new boxes when Flow next moves them.
        bar->ApplyFont();
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        // The record outlives its window, so it must not keep a dead handle. When Destroy is the
        // cause, the slot is already cleared, this case is not reached, and Destroy resets the
        // handle itself.
        bar->hwnd = nullptr;
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterBarClass() {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = BarProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        // A class that is already registered counts as success. The answer is kept for the life of
        // the process, so a failed attempt is not repeated.
        return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

}  // namespace
}  // namespace filter

using namespace filter;

int FilterBar::Dpi() const { return DpiOf(hwnd ? hwnd : window ? window->Window() : nullptr); }

// Can be called repeatedly: an existing window is kept. The bar is made hidden and without a size,
// as are the positions of its controls, which Flow supplies later.
bool FilterBar::Create() {
    if (hwnd) return true;
    if (!window || !window->Window() || !RegisterBarClass()) return false;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    hwnd = CreateWindowExW(WS_EX_CONTROLPARENT, kClassName, Tr(L"Filter Lines"), WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                           0, 0, 0, 0, window->Window(), nullptr, instance, this);
    if (!hwnd) return false;
    auto make = [&](const wchar_t* cls, const wchar_t* text, DWORD style, int id) {
        // For a child window the menu argument carries the control id, which WM_COMMAND later
        // passes to OnCommand.
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, hwnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    };
    constexpr DWORD kCombo = CBS_DROPDOWNLIST | CBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP;
    // Buttons report BN_SETFOCUS only with BS_NOTIFY. OnCommand needs that report to make the
    // bar's pane the active one.
    constexpr DWORD kCheck = BS_AUTOCHECKBOX | BS_NOTIFY | WS_TABSTOP;
    label = make(L"Static", Tr(L"Filter:"), SS_CENTERIMAGE | SS_NOPREFIX, kLabelId);
    edit = make(L"Edit", L"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, kEditId);
    modeCombo = make(L"ComboBox", L"", kCombo, kModeId);
    matchCaseBox = make(L"Button", Tr(L"Match case"), kCheck, kMatchCaseId);
    regexBox = make(L"Button", Tr(L"Regular expression"), kCheck, kRegexId);
    levelCombo = make(L"ComboBox", L"", kCombo, kLevelId);
    columnCombo = make(L"ComboBox", L"", kCombo, kColumnId);
    status = make(L"Static", L"", SS_ENDELLIPSIS | SS_CENTERIMAGE | SS_NOPREFIX, kStatusId);
    // The caption is not painted, since DrawCloseButton draws a glyph instead, but it remains the
    // window text that assistive tools can read.
    closeButton = make(L"Button", Tr(L"Close filter"), BS_ICON | BS_OWNERDRAW | BS_NOTIFY | WS_TABSTOP, kCloseId);
    // Shown only for the languages they serve (FilterBar::Load).
    ShowWindow(levelCombo, SW_HIDE);
    ShowWindow(columnCombo, SW_HIDE);

    // TRUE keeps the hint visible while the empty box has the focus.
    SendMessageW(edit, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(Tr(L"Text the lines contain")));
    auto fill = [](HWND combo, std::initializer_list<const wchar_t*> items) {
        SendMessageW(combo, WM_SETREDRAW, FALSE, 0);
        for (const wchar_t* item : items) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Tr(item)));
        SendMessageW(combo, CB_SETCURSEL, 0, 0);
        SendMessageW(combo, WM_SETREDRAW, TRUE, 0);
    };
    // The order of the items is part of the logic: OnCommand and Load take index 1 as "hide
    // matching", and the level items must stay in step with kLevels.
    fill(modeCombo, {L"Show matching", L"Hide matching"});
    fill(levelCombo, {L"All levels", L"Info and above", L"Warnings and above", L"Errors only"});
    access::SetAccessibleName(modeCombo, Tr(L"Matching lines"));
    access::SetAccessibleName(levelCombo, Tr(L"Level"));
    access::SetAccessibleName(columnCombo, Tr(L"Column"));

    SetWindowSubclass(closeButton, CloseHoverProc, 1, reinterpret_cast<DWORD_PTR>(this));
    // The close button carries both subclass procedures, told apart by procedure and id. Each
    // holds a pointer to this record, so the record must live at least as long as the controls.
    for (HWND control : {edit, modeCombo, levelCombo, columnCombo, matchCaseBox, regexBox, closeButton})
        SetWindowSubclass(control, FocusProc, 2, reinterpret_cast<DWORD_PTR>(this));

    tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd, nullptr, instance, nullptr);
    if (tooltip) {
        if (Colours().dark) SetWindowTheme(tooltip, L"DarkMode_Explorer", nullptr);
        TTTOOLINFOW info{};
        info.cbSize = sizeof(info);
        // With these flags uId is the button's window handle, and the tooltip watches the button's
        // mouse messages by itself, so BarProc relays nothing.
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        info.hwnd = hwnd;
        info.uId = reinterpret_cast<UINT_PTR>(closeButton);
        info.lpszText = const_cast<wchar_t*>(Tr(L"Close the filter and show every line (Esc)"));
        SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    }
    // The fonts are set before anything is measured, because Measure takes the row height from the
    // mode combo's real height, which follows its font.
    ApplyFont();
    EnumChildWindows(hwnd, ThemeChildProc, Colours().dark ? 1 : 0);
    return true;
}

void FilterBar::ApplyFont() {
    if (!hwnd) return;
    const int dpi = Dpi();
    HFONT font = UiFont(static_cast<UINT>(dpi));
    for (HWND control : {label, edit, modeCombo, matchCaseBox, regexBox, levelCombo, columnCombo, status, closeButton})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    HFONT old = glyphFont;
    // The new font is in place before the old one is deleted, so glyphFont does not name a deleted
    // font. A 10-point glyph is 13 pixels at 96 DPI. The shared interface font above is not
    // deleted here.
    glyphFont = CreateIconFont(dpi, MulDiv(10, 96, 72));
    if (old) DeleteObject(old);
}

void FilterBar::Destroy() {
    if (hwnd) {
        // The link is cut first, so messages sent to the bar window during DestroyWindow get
        // default handling and do not reach a record that is being taken down.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        DestroyWindow(hwnd);
        hwnd = nullptr;
    }
    if (glyphFont) DeleteObject(glyphFont);
    glyphFont = nullptr;
}

// Copies the document's choices into the controls. The answer is true only when the set of visible
// combos or the column names changed, that is when the layout may need redoing; new text or checks
// alone give false.
bool FilterBar::Load(Document* document) {
    if (!hwnd || !document || !document->filter) return false;
    const LineFilter& f = *document->filter;
    const std::string key = LanguageIs(*document, "log") ? "log" : LanguageIs(*document, "csv") ? "csv" : "";
    bool changed = false;
    // languageKey starts as "-", which matches no real key, so the first load always sets the
    // visibility of both combos.
    if (key != languageKey) {
        languageKey = key;
        ShowWindow(levelCombo, key == "log" ? SW_SHOWNA : SW_HIDE);
        ShowWindow(columnCombo, key == "csv" ? SW_SHOWNA : SW_HIDE);
        changed = true;
    }
    // SetWindowTextW makes the text box send EN_CHANGE at once. Without this flag OnCommand would
    // treat the program's own change as typing and apply the filter again.
    syncing = true;
    if (key == "csv" && FillColumns(document)) changed = true;
    // Equal text is left alone, since setting it would throw the caret back to the start of the
    // box while the user types.
    if (EditText(edit) != f.text) SetWindowTextW(edit, f.text.c_str());
    SendMessageW(modeCombo, CB_SETCURSEL, f.hideMatching ? 1 : 0, 0);
    SendMessageW(matchCaseBox, BM_SETCHECK, f.matchCase ? BST_CHECKED : BST_UNCHECKED, 0);
    SendMessageW(regexBox, BM_SETCHECK, f.regex ? BST_CHECKED : BST_UNCHECKED, 0);
    const auto level = std::find(std::begin(kLevels), std::end(kLevels), f.level);
    SendMessageW(levelCombo, CB_SETCURSEL, level == std::end(kLevels) ? 0 : level - std::begin(kLevels), 0);
    // Item 0 is "Any column", so column c sits at item c + 1. With three names column 2 selects
    // item 3, while column 3 no longer exists and shows item 0; the filter's own value is not
    // changed.
    const bool columnKnown = f.column >= 0 && static_cast<size_t>(f.column) + 1 <= columnNames.size();
    SendMessageW(columnCombo, CB_SETCURSEL, columnKnown ? f.column + 1 : 0, 0);
    syncing = false;
    loadedDocId = document->id;
    return changed;
}

bool FilterBar::FillColumns(Document* document) {
    if (!columnCombo || !document) return false;
    const std::vector<std::wstring>& names = csv::FormatFor(document, View()).columnNames;
    // The item count is compared as well: a combo that was never filled has 0 items, and an empty
    // list of names would otherwise look up to date without its "Any column" entry.
    if (names == columnNames && SendMessageW(columnCombo, CB_GETCOUNT, 0, 0) == static_cast<LRESULT>(names.size() + 1))
        return false;
    columnNames = names;
    // Load calls this with syncing already on. Restoring the earlier value, not plain false, keeps
    // Load's protection in force for the controls it sets afterwards.
    const bool wasSyncing = syncing;
    syncing = true;
    SendMessageW(columnCombo, WM_SETREDRAW, FALSE, 0);
    SendMessageW(columnCombo, CB_RESETCONTENT, 0, 0);
    SendMessageW(columnCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Tr(L"Any column")));
    int widest = 0;
    {
        FontDc dc(columnCombo, UiFont(static_cast<UINT>(Dpi())));
        for (const std::wstring& name : names) {
            SendMessageW(columnCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
            widest = std::max(widest, TextWidthOf(dc.Dc(), name));
        }
    }
    const int column = document->filter ? document->filter->column : -1;
    SendMessageW(columnCombo, CB_SETCURSEL, column >= 0 && static_cast<size_t>(column) + 1 <= names.size() ? column + 1 : 0, 0);
    // The open list may be wider than the closed combo, whose width Measure limits, so long column
    // names can still be read there.
    SendMessageW(columnCombo, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(widest + 32), 0);
    SendMessageW(columnCombo, WM_SETREDRAW, TRUE, 0);
    dialogs::FitComboDrop(columnCombo);
    syncing = wasSyncing;
    return true;
}

BarMetrics FilterBar::Measure() {
    BarMetrics m;
    const int dpi = Dpi();
    auto scale = [dpi](int value) { return MulDiv(value, dpi, 96); };
    m.pad = scale(4);
    m.gap = scale(8);
    m.x4 = scale(4);
    m.editMin = scale(140);
    m.editMax = scale(420);
    // Without a window there is nothing to measure, so only the scaled constants are given and the
    // text widths stay 0.
    if (!hwnd) {
        m.rowHeight = m.close = scale(20);
        return m;
    }
    RECT combo{};
    GetWindowRect(modeCombo, &combo);
    m.rowHeight = std::max<int>(combo.bottom - combo.top, scale(20));
    m.close = m.rowHeight;
    FontDc dc(hwnd, UiFont(static_cast<UINT>(dpi)));
    m.label = dc.TextWidth(label) + 2;
    const int check = GetSystemMetricsForDpi(SM_CXMENUCHECK, static_cast<UINT>(dpi));
    m.matchCase = 6 + check + dc.TextWidth(matchCaseBox) + 4;
    m.regex = 6 + check + dc.TextWidth(regexBox) + 4;
    m.mode = ComboWidth(dc.Dc(), modeCombo, dpi);
    m.level = languageKey == "log" ? ComboWidth(dc.Dc(), levelCombo, dpi) : 0;
    // Column names come from the document and can have any length, so the width is held between
    // 110 and 220 pixels at 96 DPI.
    m.column = languageKey == "csv" ? std::clamp(ComboWidth(dc.Dc(), columnCombo, dpi), scale(110), scale(220)) : 0;
    // Room is reserved for seven-digit counts, so the controls do not shift while the numbers
    // grow. A longer current statusText widens the box further, which is why UpdateStatus stores
    // the text before it calls Flow.
    const std::wstring big = FormatNumber(8888888);
    int widest = TextWidthOf(dc.Dc(), Format(L"{0} of {1} lines", big, big));
    widest = std::max(widest, TextWidthOf(dc.Dc(), Format(L"{0} lines so far\u2026", big)));
    widest = std::max(widest, TextWidthOf(dc.Dc(), Tr(L"Not a valid regular expression")));
    widest = std::max(widest, TextWidthOf(dc.Dc(), statusText));
    m.status = widest + 4;
    return m;
}

int FilterBar::Flow(int width, bool move) {
    const BarMetrics m = Measure();
    const BarLayout layout = LayOut(m, width);
    // Without the move this only answers how many rows the width would need. The member rows is
    // not updated here; callers compare it with the answer.
    if (!move || !hwnd) return layout.rows;
    // The order must follow the control ids from 100 to 108, because box i belongs to id 100 + i.
    const HWND controls[9] = {label, edit, modeCombo, matchCaseBox, regexBox, levelCombo, columnCombo, status, closeButton};
    HDWP batch = BeginDeferWindowPos(9);
    for (int i = 0; i < 9; ++i) {
        if (!controls[i]) continue;
        const RECT& box = layout.boxes[i];
        int h = box.bottom - box.top;
        // A combo's window height includes its opened list, so the row height from the layout
        // would leave no room for the items.
        if (controls[i] == modeCombo || controls[i] == levelCombo || controls[i] == columnCombo)
            h = dialogs::ComboDropHeight(controls[i], static_cast<UINT>(Dpi()));
        if (batch)
            batch = DeferWindowPos(batch, controls[i], nullptr, box.left, box.top, box.right - box.left, h, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // DeferWindowPos may return another handle, or null on failure; only the latest one may be
    // used, and a null one must not be ended.
    if (batch) EndDeferWindowPos(batch);
    return layout.rows;
}

void FilterBar::UpdateStatus() {
    Document* d = PaneDoc();
    EditorView* v = View();
    if (!status || !d || !d->filter || !v) return;
    std::wstring t;
    bool isLong = false;
    // The order decides which message wins: an invalid expression, then the large file's own
    // status, then a running pass, and last the final count.
    if (invalidRegex) {
        t = Tr(L"Not a valid regular expression");
    } else if (d->largeFile) {
        LargeFile::FilterStatus(d, t, isLong);
    } else if (job) {
        t = job->shownLines == 1 ? std::wstring(Tr(L"1 line so far\u2026")) : Format(L"{0} lines so far\u2026", FormatNumber(job->shownLines));
    } else {
        // Lines as the editor counts them (the status bar's count): an empty last line after the final
        // line end is one. That line stays shown whatever the filter, and is not counted among the
        // lines the filter shows.
        const int64_t w = v->Call(SCI_GETLINECOUNT);
        const int64_t last = w - 1;
        const bool lastEmpty = v->Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(last)) == v->Call(SCI_GETLENGTH);
        if (applied && IsCurrent()) {
            int64_t k = shownCount;
            // For "a\nb\n" the editor counts 3 lines and the last starts at the end of the text.
            // If only "a" matches, shownCount is 2 and the status says 1 of 3. The size test comes
            // before back(), so results of another length are not consulted.
            if (lastEmpty && static_cast<int64_t>(results.size()) == w && (results.back() & kLineShown)) --k;
            k = std::max<int64_t>(k, 0);
            t = w == 1 ? Format(L"{0} of 1 line", FormatNumber(k)) : Format(L"{0} of {1} lines", FormatNumber(k), FormatNumber(w));
            if (tooComplexSeen && tooComplexCount > 0) {
                // Lines are stored from 0 and shown from 1.
                t = TooComplexMessage(t, tooComplexCount, firstTooComplex + 1);
                isLong = true;
            }
        } else {
            t = w == 1 ? std::wstring(Tr(L"1 line")) : Format(L"{0} lines", FormatNumber(w));
        }
    }
    const bool longChanged = isLong != longStatus;
    longStatus = isLong;
    // An unchanged text is not set again, which avoids flicker, but a change of longStatus alone
    // still goes on because the colour depends on it.
    if (t == statusText && !longChanged) return;
    statusText = t;
    SetWindowTextW(status, t.c_str());
    InvalidateRect(status, nullptr, TRUE);
    RECT box{};
    GetClientRect(status, &box);
    FontDc dc(status, UiFont(static_cast<UINT>(Dpi())));
    const bool tooWide = TextWidthOf(dc.Dc(), t) > box.right - box.left;
    if ((longChanged || tooWide) && IsWindowVisible(hwnd)) {
        RECT client{};
        GetClientRect(hwnd, &client);
        // A different number of rows changes the bar's height, which only the main window's layout
        // can grant. The request is posted, so that layout runs after this call has returned.
        if (Flow(client.right, true) != rows) PostMessageW(hwnd, kMsgRelayout, 0, 0);
    }
}

void FilterBar::OnCommand(int id, int code) {
    // Focus reports are handled before the syncing test, so the pane becomes active even when the
    // document has no filter to change.
    if (code == EN_SETFOCUS || code == CBN_SETFOCUS || code == BN_SETFOCUS) {
        if (window) window->FocusPane(pane);
        return;
    }
    Document* d = PaneDoc();
    if (syncing || !d || !d->filter) return;
    LineFilter& f = *d->filter;
    bool textChange = false;
    if (id == kEditId && code == EN_CHANGE) {
        f.text = EditText(edit);
        textChange = true;
    } else if (id == kModeId && code == CBN_SELCHANGE) {
        f.hideMatching = SendMessageW(modeCombo, CB_GETCURSEL, 0, 0) == 1;
    } else if (id == kMatchCaseId && code == BN_CLICKED) {
        f.matchCase = SendMessageW(matchCaseBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
    } else if (id == kRegexId && code == BN_CLICKED) {
        f.regex = SendMessageW(regexBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
    } else if (id == kLevelId && code == CBN_SELCHANGE) {
        const LRESULT selection = SendMessageW(levelCombo, CB_GETCURSEL, 0, 0);
        // CB_GETCURSEL answers -1 when nothing is selected; the clamp turns that into item 0, all
        // levels.
        f.level = kLevels[std::clamp<LRESULT>(selection, 0, 3)];
    } else if (id == kColumnId && code == CBN_DROPDOWN) {
        // The names are read again as the list opens, since the document may have been edited.
        // This changes no choice, so the method returns without applying anything.
        if (FillColumns(d)) {
            RECT client{};
            GetClientRect(hwnd, &client);
            Flow(client.right, true);
        }
        return;
    } else if (id == kColumnId && code == CBN_SELCHANGE) {
        const LRESULT selection = SendMessageW(columnCombo, CB_GETCURSEL, 0, 0);
        f.column = selection <= 0 ? -1 : static_cast<int32_t>(selection - 1);
    } else if (id == kCloseId && code == BN_CLICKED) {
        Close();
        // Close releases the filter that f refers to, so f must not be used after it.
        return;
    } else {
        return;
    }
    // Two panes can show the same document and share one filter. The other bars copy the new
    // choices here, and the single Apply below restarts them all.
    for (FilterBar* other : FilterBars()) {
        if (other != this && other->hwnd && other->PaneDoc() == d) other->Load(d);
    }
    // Each keystroke starts the pause anew. A click on another control ends it and applies at
    // once, taking along the typed text, which is already stored in the filter.
    KillTimer(hwnd, kTimerDebounce);
    const int64_t bytes = d->largeFile ? kDebounceBytes + 1 : (View() ? View()->Call(SCI_GETLENGTH) : 0);
    const UINT wait = textChange ? DebounceMs(bytes, d->largeFile != nullptr) : 0;
    if (wait) SetTimer(hwnd, kTimerDebounce, wait, nullptr);
    else Apply(d);
}

void FilterBar::Close() {
    Document* d = PaneDoc();
    if (!d || !d->filter) return;
    // Every bar on this document is cleared while the filter still exists. Hidden lines are
    // brought back only where the bar's results belong to the document shown, and pending timers
    // are stopped so that none fires for the closed filter.
    for (FilterBar* bar : FilterBars()) {
        if (!bar->hwnd || bar->PaneDoc() != d) continue;
        KillTimer(bar->hwnd, kTimerDebounce);
        KillTimer(bar->hwnd, kTimerLargeStatus);
        if (bar->IsCurrent()) bar->ShowAll();
        // Forgetting the remembered positions with -1 keeps a later filter from starting out with
        // the caret row or scroll place of this one.
        bar->lastFirstLine = bar->lastCaret = bar->anchorPos = -1;
        bar->invalidRegex = false;
    }
    d->filter.reset();
    // A large file filters the file on disk by itself: without this it would go on showing only the
    // lines of a filter no bar shows any more.
    if (d->largeFile) LargeFile::FilterChanged(d);
    RefreshAll();
    if (EditorView* v = View(); v && v->hwnd) SetFocus(v->hwnd);
}

std::vector<HWND> FilterBar::TabOrder() const {
    std::vector<HWND> order = {edit, modeCombo, matchCaseBox, regexBox};
    // The control's own style bit is read because IsWindowVisible would also answer no while the
    // bar or a parent window is hidden.
    if (levelCombo && (GetWindowLongPtrW(levelCombo, GWL_STYLE) & WS_VISIBLE)) order.push_back(levelCombo);
    if (columnCombo && (GetWindowLongPtrW(columnCombo, GWL_STYLE) & WS_VISIBLE)) order.push_back(columnCombo);
    order.push_back(closeButton);
    return order;
}

void FilterBar::CycleFocus(HWND from, bool backwards) {
    const std::vector<HWND> order = TabOrder();
    auto at = std::find(order.begin(), order.end(), from);
    // A window that is not in the order counts as index 0, the text box: Tab then goes to the mode
    // combo and Shift+Tab to the editor.
    const int index = at == order.end() ? 0 : static_cast<int>(at - order.begin());
    SendMessageW(hwnd, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    const int next = index + (backwards ? -1 : 1);
    // The order does not wrap round. Going past either end returns the focus to the editing view.
    if (next < 0 || next >= static_cast<int>(order.size())) {
        if (EditorView* v = View(); v && v->hwnd) SetFocus(v->hwnd);
        return;
    }
    SetFocus(order[static_cast<size_t>(next)]);
    // The whole text is selected on arrival, so that typing replaces it.
    if (order[static_cast<size_t>(next)] == edit) SendMessageW(edit, EM_SETSEL, 0, -1);
}
