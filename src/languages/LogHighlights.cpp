/*
 * Runs the modal dialog that edits the log highlight rules, and stores the list when it is
 * accepted. LogHighlights fills a HighlightsDialog with a copy of the rules; that state belongs to
 * the caller, outlives the window and is found again by the dialog procedure through a window
 * property. The controls on the right show one rule at a time: ReadBack copies them into the
 * selected rule, and Select fills them from another. ReadBack therefore has to run before the
 * selection or the order of the rules changes, or the last edits would be lost or land in the
 * wrong rule. Cancel simply drops the copy.
 */
#include "languages/LogHighlights.h"

#include <algorithm>

#include "base/DarkMode.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "dialogs/DialogTemplate.h"
#include "dialogs/Dialogs.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "panels/Access.h"
#include "shell/Host.h"

namespace logs {

namespace {

constexpr wchar_t kStateProperty[] = L"Orvane.LogHighlights";
constexpr int kListItemHeight = 24;
constexpr int kComboItemHeight = 22;

// Null until OnInit has set the property and again after WM_DESTROY, so the dialog procedure tests
// it before use.
HighlightsDialog* StateOf(HWND dialog) {
    return static_cast<HighlightsDialog*>(GetPropW(dialog, kStateProperty));
}

std::wstring WindowText(HWND window) {
    // One more character than the text, because GetWindowTextW also writes a terminating null. The
    // second resize cuts the string to what was really copied, as the reported length may be too
    // large.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Lengths are given for 96 DPI; at 144 DPI a length of 24 becomes 36.
int Scale(int length, int dpi) { return MulDiv(length, dpi, 96); }

// Moves without repainting; Layout invalidates the whole dialog once at its end.
void Move(HWND window, int x, int y, int width, int height) {
    MoveWindow(window, x, y, width, height, FALSE);
}

int TextWidthOf(HDC dc, const wchar_t* text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
    return size.cx;
}

void SetItemHeights(HighlightsDialog& s) {
    SendMessageW(s.list, LB_SETITEMHEIGHT, 0, Scale(kListItemHeight, s.dpi));
    // Index -1 is the closed combo's selection field and 0 sets the height of the items in its
    // drop-down list, so both are needed.
    SendMessageW(s.colourCombo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), Scale(kComboItemHeight, s.dpi));
    SendMessageW(s.colourCombo, CB_SETITEMHEIGHT, 0, Scale(kComboItemHeight, s.dpi));
}

// Places every control for the DPI and returns the client size.
SIZE Layout(HWND dialog, HighlightsDialog& s) {
    const auto S = [&](int length) { return Scale(length, s.dpi); };
    const auto item = [&](int id) { return GetDlgItem(dialog, id); };
    FontDc dc(dialog, s.font);
    const int m = S(12), gap = S(6);

    int buttonWidth = 0;
    // The four buttons are reached by counting up from kHighlightsAdd, here and where they are
    // placed, so their ids must stay consecutive and in this order.
    for (int id = kHighlightsAdd; id <= kHighlightsDown; ++id)
        buttonWidth = std::max(buttonWidth, std::max(dc.TextWidth(item(id)) + S(16), S(60)));
    // Four buttons of the widest one's size and the three gaps must fit under the list.
    const int listWidth = std::max(S(250), 4 * buttonWidth + 3 * gap);

    const int labelWidth = std::max(S(60), std::max(dc.TextWidth(s.textLabel), dc.TextWidth(s.colourLabel)) + S(6));
    int widestColour = 0;
    // The translated names are measured, so a language with longer colour names widens the combo
    // box and, if needed, the whole column.
    for (const RuleColour& colour : RuleColours) widestColour = std::max(widestColour, TextWidthOf(dc.Dc(), Tr(colour.name)));
    const int comboWidth = std::max(S(150), S(70) + widestColour);
    int column = std::max(S(320), labelWidth + comboWidth);
    const int checkMark = GetSystemMetricsForDpi(SM_CXMENUCHECK, static_cast<UINT>(s.dpi));
    for (int id : {kHighlightsRegex, kHighlightsMatchCase})
        column = std::max(column, dc.TextWidth(item(id)) + S(4) + S(6) + checkMark);

    const int rx = m + listWidth + S(16);
    int y = m;
    Move(s.textLabel, rx, y, labelWidth, S(26));
    Move(item(kHighlightsText), rx + labelWidth, y, column - labelWidth, S(26));
    y += S(26) + S(10);
    Move(item(kHighlightsRegex), rx, y, column, S(24));
    y += S(26);
    Move(item(kHighlightsMatchCase), rx, y, column, S(24));
    y += S(34);
    Move(s.colourLabel, rx, y, labelWidth, S(26));
    // The height given to a combo box includes its drop-down list. The closed height is read back
    // from the window below, so that the note starts right under it.
    Move(s.colourCombo, rx + labelWidth, y, comboWidth, dialogs::ComboDropHeight(s.colourCombo, s.dpi));
    RECT combo{};
    GetWindowRect(s.colourCombo, &combo);
    y += std::max<int>(S(26), combo.bottom - combo.top) + S(16);
    HWND note = item(kHighlightsNote);
    // The column width is final by now, so DT_CALCRECT can wrap the note to it and put the needed
    // height into bottom.
    RECT wrapped{0, 0, column, 0};
    const std::wstring noteText = WindowText(note);
    DrawTextW(dc.Dc(), noteText.c_str(), -1, &wrapped, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    Move(note, rx, y, column, wrapped.bottom);
    const int rightBottom = y + wrapped.bottom;

    // The list and the right column both start at the top margin, so the list is stretched to end
    // at least as low as the note.
    const int listHeight = std::max(S(230), rightBottom - m);
    Move(s.list, m, m, listWidth, listHeight);
    // Never narrower than buttonWidth, since listWidth has room for four of those. The division
    // may leave a few pixels over at the right.
    const int each = (listWidth - 3 * gap) / 4;
    const int by = m + listHeight + gap;
    for (int i = 0; i < 4; ++i) Move(item(kHighlightsAdd + i), m + i * (each + gap), by, each, S(28));
    const int bottom = std::max(by + S(28), rightBottom) + S(16);

    const int right = rx + column;
    const int cancelWidth = std::max(S(92), dc.TextWidth(item(IDCANCEL)) + S(24));
    const int okWidth = std::max(S(92), dc.TextWidth(item(IDOK)) + S(24));
    Move(item(IDCANCEL), right - cancelWidth, bottom, cancelWidth, S(28));
    Move(item(IDOK), right - cancelWidth - S(8) - okWidth, bottom, okWidth, S(28));
    InvalidateRect(dialog, nullptr, TRUE);
    return SIZE{right + m, bottom + S(28) + m};
}

// Copies the editing controls into the selected rule.
void ReadBack(HWND dialog, HighlightsDialog& s) {
    // With no rule selected the controls are blank and disabled, and there is nothing to copy them
    // into.
    if (s.selected < 0 || s.selected >= static_cast<int>(s.rules.size())) return;
    RuleEntry& rule = s.rules[static_cast<size_t>(s.selected)];
    rule.text = WindowText(GetDlgItem(dialog, kHighlightsText));
    rule.regex = IsDlgButtonChecked(dialog, kHighlightsRegex) == BST_CHECKED;
    rule.matchCase = IsDlgButtonChecked(dialog, kHighlightsMatchCase) == BST_CHECKED;
    const LRESULT colour = SendMessageW(s.colourCombo, CB_GETCURSEL, 0, 0);
    // The combo box answers -1 when nothing is chosen, and the rule then keeps its colour.
    if (colour >= 0 && colour < kRuleColourCount) rule.colour = static_cast<int>(colour);
}

// An index out of range, such as -1, clears and disables the editing controls. The rule shown
// before is not saved here; callers that want its edits call ReadBack first.
void Select(HWND dialog, HighlightsDialog& s, int index) {
    const bool valid = index >= 0 && index < static_cast<int>(s.rules.size());
    s.selected = valid ? index : -1;
    for (int id : {kHighlightsRemove, kHighlightsUp, kHighlightsDown, kHighlightsText, kHighlightsRegex,
                   kHighlightsMatchCase, kHighlightsColour})
        EnableWindow(GetDlgItem(dialog, id), valid);
    EnableWindow(s.textLabel, valid);
    EnableWindow(s.colourLabel, valid);
    SendMessageW(s.list, LB_SETCURSEL, valid ? static_cast<WPARAM>(index) : static_cast<WPARAM>(-1), 0);
    // Setting the text sends EN_CHANGE at once. Unguarded, that would make OnCommand read the
    // previous rule's check boxes and colour into the newly selected rule.
    s.filling = true;
    const RuleEntry empty;
    const RuleEntry& rule = valid ? s.rules[static_cast<size_t>(index)] : empty;
    SetDlgItemTextW(dialog, kHighlightsText, rule.text.c_str());
    CheckDlgButton(dialog, kHighlightsRegex, rule.regex ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kHighlightsMatchCase, rule.matchCase ? BST_CHECKED : BST_UNCHECKED);
    SendMessageW(s.colourCombo, CB_SETCURSEL, valid ? static_cast<WPARAM>(rule.colour) : static_cast<WPARAM>(-1), 0);
    s.filling = false;
}

// Rebuilds the list from the rules in their order. The list box does not sort, so a list index is
// also an index into s.rules, which Select, ReadBack and DrawItem depend on.
void Refresh(HWND dialog, HighlightsDialog& s, int index) {
    SendMessageW(s.list, LB_RESETCONTENT, 0, 0);
    for (const RuleEntry& rule : s.rules)
        SendMessageW(s.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(RuleLabel(rule).c_str()));
    s.selected = -1;
    Select(dialog, s, index);
}

void OnInit(HWND dialog, HighlightsDialog& s) {
    // Comes before any control is made, because owner-drawn controls send messages to the dialog
    // while they are being created.
    SetPropW(dialog, kStateProperty, &s);
    SetWindowTextW(dialog, Tr(L"Log Highlights"));
    // The system's own scaling of the dialog is switched off, since WM_DPICHANGED lays everything
    // out anew and the two would work against each other.
    dialogs::SetDialogDpiChangeBehaviorIfPresent(dialog, DDC_DISABLE_ALL, DDC_DISABLE_ALL);
    const UINT dpi = GetDpiForWindow(dialog);
    s.dpi = dpi ? static_cast<int>(dpi) : 96;
    s.font = CreateUiFont(static_cast<UINT>(s.dpi), 0, false);
    const auto make = [&](const wchar_t* cls, const wchar_t* text, DWORD style, int id) {
        return CreateControl(dialog, cls, text, style, id, s.font);
    };
    s.list = make(L"ListBox", L"",
                  LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER |
                      WS_TABSTOP,
                  kHighlightsList);
    access::SetAccessibleName(s.list, Tr(L"Rules"));
    make(L"Button", Tr(L"&Add"), WS_TABSTOP, kHighlightsAdd);
    make(L"Button", Tr(L"&Remove"), WS_TABSTOP, kHighlightsRemove);
    make(L"Button", Tr(L"&Up"), WS_TABSTOP, kHighlightsUp);
    make(L"Button", Tr(L"&Down"), WS_TABSTOP, kHighlightsDown);
    // Controls are created in tab order. A label must come right before its control, because its
    // access key moves the focus to the next control that can take it.
    s.textLabel = make(L"Static", Tr(L"&Text:"), SS_CENTERIMAGE, -1);
    make(L"Edit", L"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, kHighlightsText);
    make(L"Button", Tr(L"Regular e&xpression"), BS_AUTOCHECKBOX | WS_TABSTOP, kHighlightsRegex);
    make(L"Button", Tr(L"Match &case"), BS_AUTOCHECKBOX | WS_TABSTOP, kHighlightsMatchCase);
    s.colourLabel = make(L"Static", Tr(L"C&olour:"), SS_CENTERIMAGE, -1);
    s.colourCombo = make(L"ComboBox", L"",
                         CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | CBS_NOINTEGRALHEIGHT | WS_VSCROLL |
                             WS_TABSTOP,
                         kHighlightsColour);
    // Added in the order of RuleColours, so the combo box's selection index is the rule's colour
    // number.
    for (const RuleColour& colour : RuleColours)
        SendMessageW(s.colourCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Tr(colour.name)));
    make(L"Static",
         Tr(L"Lines of log files that contain a rule's text get its colour behind them. When several rules match a "
            L"line, the first one in the list wins."),
         0, kHighlightsNote);
    make(L"Button", Tr(L"OK"), BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK);
    make(L"Button", Tr(L"Cancel"), WS_TABSTOP, IDCANCEL);
    // Must come before Layout, which measures the combo box's height.
    SetItemHeights(s);
    const SIZE client = Layout(dialog, s);
    PlaceDialog(dialog, GetWindow(dialog, GW_OWNER), client.cx, client.cy, static_cast<UINT>(s.dpi));
    Refresh(dialog, s, s.rules.empty() ? -1 : 0);
    // Without rules the other editing controls are disabled, so the focus starts on Add.
    SetFocus(s.rules.empty() ? GetDlgItem(dialog, kHighlightsAdd) : s.list);
}

void Add(HWND dialog, HighlightsDialog& s) {
    ReadBack(dialog, s);
    RuleEntry rule;
    // The suggestion serves only the first rule added. It is cleared because a moved-from string
    // may hold anything.
    rule.text = std::move(s.suggestion);
    s.suggestion.clear();
    // Taken from the number of rules before this one is added: the first rule gets colour 0, the
    // second colour 1, and after the last colour the count starts over.
    rule.colour = static_cast<int>(s.rules.size() % kRuleColourCount);
    s.rules.push_back(std::move(rule));
    Refresh(dialog, s, static_cast<int>(s.rules.size()) - 1);
    HWND edit = GetDlgItem(dialog, kHighlightsText);
    SetFocus(edit);
    // Selects the whole text, so typing replaces a suggestion.
    SendMessageW(edit, EM_SETSEL, 0, -1);
}

// Needs no ReadBack, since the controls show the very rule that goes.
void Remove(HWND dialog, HighlightsDialog& s) {
    if (s.selected < 0) return;
    const int old = s.selected;
    s.rules.erase(s.rules.begin() + old);
    s.selected = -1;
    // The rule that moved up into the gap is selected, or the new last one: removing index 2 of
    // three gives min(2, 1) = 1. Removing the only rule gives -1, which clears the controls.
    Refresh(dialog, s, std::min(old, static_cast<int>(s.rules.size()) - 1));
}

void MoveRule(HWND dialog, HighlightsDialog& s, int step) {
    if (s.selected < 0) return;
    // The edits must be in the rule before the swap, and Refresh then shows the rule at its new
    // place.
    ReadBack(dialog, s);
    const int other = s.selected + step;
    // The first rule cannot go up nor the last one down.
    if (other < 0 || other >= static_cast<int>(s.rules.size())) return;
    std::swap(s.rules[static_cast<size_t>(s.selected)], s.rules[static_cast<size_t>(other)]);
    Refresh(dialog, s, other);
}

// OK: empty rules go, every regular expression must compile.
void Accept(HWND dialog, HighlightsDialog& s) {
    ReadBack(dialog, s);
    // Runs after ReadBack, so a rule whose text was just deleted goes too. The rules behind it
    // move up and s.selected may no longer fit, which does no harm: either the dialog ends or
    // Refresh selects anew.
    std::erase_if(s.rules, [](const RuleEntry& rule) { return rule.text.empty(); });
    for (size_t i = 0; i < s.rules.size(); ++i) {
        if (!s.rules[i].regex) continue;
        std::wstring error;
        // Only regular expressions are compiled; plain text cannot fail. The first bad one is
        // selected with its error shown, and the dialog stays open.
        if (CompileRegex(s.rules[i], &error)) continue;
        Refresh(dialog, s, static_cast<int>(i));
        dialogs::ShowError(dialog, Format(L"\u201C{0}\u201D is not a regular expression Orvane can use.", s.rules[i].text),
                           error);
        SetFocus(GetDlgItem(dialog, kHighlightsText));
        return;
    }
    EndDialog(dialog, IDOK);
}

void OnCommand(HWND dialog, HighlightsDialog& s, int id, int code) {
    switch (id) {
        case kHighlightsList:
            if (code == LBN_SELCHANGE) {
                // s.selected still names the rule being left, although the list box has already
                // moved on, so the edits go to the right rule.
                ReadBack(dialog, s);
                Select(dialog, s, static_cast<int>(SendMessageW(s.list, LB_GETCURSEL, 0, 0)));
            }
            break;
        case kHighlightsAdd: Add(dialog, s); break;
        case kHighlightsRemove: Remove(dialog, s); break;
        case kHighlightsUp: MoveRule(dialog, s, -1); break;
        case kHighlightsDown: MoveRule(dialog, s, 1); break;
        case kHighlightsText:
            if (code == EN_CHANGE && !s.filling && s.selected >= 0) {
                ReadBack(dialog, s);
                const auto index = static_cast<WPARAM>(s.selected);
                // A list box has no message to change an item's text, so the label is deleted and
                // inserted again while the user types. Deleting also drops the selection, which is
                // why it is set again.
                SendMessageW(s.list, LB_DELETESTRING, index, 0);
                SendMessageW(s.list, LB_INSERTSTRING, index,
                             reinterpret_cast<LPARAM>(RuleLabel(s.rules[index]).c_str()));
                SendMessageW(s.list, LB_SETCURSEL, index, 0);
            }
            break;
        case kHighlightsRegex:
        case kHighlightsMatchCase:
            if (code == BN_CLICKED && !s.filling) ReadBack(dialog, s);
            break;
        case kHighlightsColour:
            if (code == CBN_SELCHANGE && !s.filling) {
                ReadBack(dialog, s);
                // The label stays the same, but the swatch in the list has to be painted in the
                // new colour.
                InvalidateRect(s.list, nullptr, TRUE);
            }
            break;
        case IDOK: Accept(dialog, s); break;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); break;
        default: break;
    }
}

// Paints the rows of both the list and the colour combo box. A list row takes its colour from the
// rule at that index, while in the combo box the index is the colour.
void DrawItem(const HighlightsDialog& s, const DRAWITEMSTRUCT& d) {
    const Theme& theme = CurrentTheme();
    const bool dark = theme.dark;
    const bool selected = (d.itemState & ODS_SELECTED) != 0;
    const bool disabled = (d.itemState & ODS_DISABLED) != 0;
    COLORREF back, text;
    const COLORREF dim = dark ? theme.DimText : GetSysColor(COLOR_GRAYTEXT);
    // Tested before selected, so a disabled combo box is not drawn highlighted.
    if (disabled) {
        back = dark ? theme.WindowBack : GetSysColor(COLOR_BTNFACE);
        text = dim;
    } else if (selected) {
        back = dark ? theme.Selection : GetSysColor(COLOR_HIGHLIGHT);
        text = dark ? theme.InputText : GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else {
        back = dark ? theme.InputBack : GetSysColor(COLOR_WINDOW);
        text = dark ? theme.InputText : GetSysColor(COLOR_WINDOWTEXT);
    }
    HDC dc = d.hDC;
    RECT r = d.rcItem;
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(dc, &r, brush);
    DeleteObject(brush);

    const bool isList = d.CtlID == kHighlightsList;
    const int count = isList ? static_cast<int>(s.rules.size()) : kRuleColourCount;
    const int index = static_cast<int>(d.itemID);
    // The item is -1 when the control is empty or has no selection; only the background is painted
    // then.
    if (static_cast<int>(d.itemID) < 0 || index >= count) return;

    const int u = Scale(4, s.dpi);
    const int height = (r.bottom - u) - (r.top + u);
    // One and a half times as wide as high: at 96 DPI a list row of 24 leaves 16 between the
    // margins of 4, so the swatch is 24 wide.
    RECT swatch{r.left + 2 * u, r.top + u, r.left + 2 * u + height * 3 / 2, r.bottom - u};
    const int colour = isList ? s.rules[static_cast<size_t>(index)].colour : index;
    const COLORREF band = BandBackground(theme, colour);
    HBRUSH edge = CreateSolidBrush(BlendColor(band, theme.EditorFore, 40));
    FillRect(dc, &swatch, edge);
    DeleteObject(edge);
    // One pixel smaller on each side, which leaves the blended colour showing as a border.
    RECT inner{swatch.left + 1, swatch.top + 1, swatch.right - 1, swatch.bottom - 1};
    HBRUSH fill = CreateSolidBrush(band);
    FillRect(dc, &inner, fill);
    DeleteObject(fill);

    const std::wstring label = isList ? RuleLabel(s.rules[static_cast<size_t>(index)]) : Tr(RuleColours[index].name);
    RECT textRect{swatch.right + 2 * u, r.top, r.right - u, r.bottom};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, text);
    DrawTextW(dc, label.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if ((d.itemState & ODS_FOCUS) && !(d.itemState & ODS_NOFOCUSRECT)) DrawFocusRect(dc, &r);
}

}  // namespace

std::wstring RuleLabel(const RuleEntry& rule) { return rule.text.empty() ? Tr(L"(new rule)") : rule.text; }

INT_PTR CALLBACK HighlightsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Colour messages are answered first, because for them a dialog procedure returns the brush
    // itself and not TRUE.
    if (INT_PTR result = 0; DialogCtlColor(message, wParam, &result)) return result;
    HighlightsDialog* s = StateOf(dialog);
    switch (message) {
        case WM_INITDIALOG:
            OnInit(dialog, *reinterpret_cast<HighlightsDialog*>(lParam));
            // FALSE keeps the focus OnInit has set; TRUE would let the system move it to the first
            // control.
            return FALSE;
        case WM_COMMAND:
            if (s) OnCommand(dialog, *s, LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            const UINT windowDpi = GetDpiForWindow(dialog);
            const int dpi = s ? s->dpi : (windowDpi ? static_cast<int>(windowDpi) : 96);
            m->itemHeight = static_cast<UINT>(
                Scale(m->CtlID == kHighlightsList ? kListItemHeight : kComboItemHeight, dpi));
            return TRUE;
        }
        case WM_DRAWITEM:
            if (s) DrawItem(*s, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_DPICHANGED:
            if (!s) return FALSE;
            // The DPI, the font and the item heights are renewed in this order before Layout,
            // which measures text and the combo box with them.
            s->dpi = HIWORD(wParam);
            dialogs::RefreshFont(dialog, s->font, static_cast<UINT>(s->dpi));
            SetItemHeights(*s);
            return dialogs::ApplyDpiRect(dialog, *reinterpret_cast<const RECT*>(lParam), Layout(dialog, *s));
        case WM_DESTROY:
            if (s) {
                if (s->font) DeleteObject(s->font);
                // The state outlives the window, so it must not keep a handle to the deleted font.
                s->font = nullptr;
            }
            RemovePropW(dialog, kStateProperty);
            return FALSE;
        default: return FALSE;
    }
}

bool RunHighlightsDialog(HWND owner, HighlightsDialog& state) {
    const std::vector<WORD> dialogTemplate =
        dialogs::MakeTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                                                   reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()), owner,
                                                   HighlightsDialogProc, reinterpret_cast<LPARAM>(&state));
    // Cancel and a dialog that could not be created (-1) both come back as false, and the caller
    // then stores nothing.
    return result == IDOK;
}

void LogHighlights(WindowHost* window) {
    LoadRules();
    HighlightsDialog state;
    state.rules = RuleList();
    if (window) {
        EditorView& view = window->ActiveView();
        const Document* doc = window->ActiveDoc();
        if (doc && view.doc == doc && view.hwnd) {
            // A selection is offered as the text of the next new rule only if it is short and
            // within one line, as rules are matched against single lines.
            const std::string selection = view.SelText();
            if (!selection.empty() && selection.size() <= kSuggestionMaxBytes &&
                selection.find_first_of("\r\n") == std::string::npos)
                state.suggestion = ToWide(selection);
        }
    }
    if (!RunHighlightsDialog(window ? window->Window() : nullptr, state)) return;
    const std::wstring problem = SaveRules(std::move(state.rules));
    // The window may have been closed while the dialog was open, so it is checked before the
    // problem is shown in it.
    if (!problem.empty() && host::Alive(window)) window->Notify(problem, 5000);
}

}  // namespace logs
