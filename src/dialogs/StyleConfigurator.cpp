/*
 * Builds a themed modal dialog in code and maps one list index to either a style slot or a single
 * editor colour of the current theme. Create makes the controls and fills them; from then on
 * Command turns clicks into edits, ApplyTheme pushes each edit to the program, and Refresh reads
 * the theme back into the controls. The current theme, the settings and the unsaved flag are the
 * shared state. Whatever would drop edits, closing or switching themes, goes through MayProceed
 * first.
 */
#include "dialogs/StyleConfigurator.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "base/DarkMode.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/DialogTemplate.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Form.h"
#include "document/Styling.h"
#include "panels/Access.h"
#include "shell/App.h"
#include "shell/Host.h"

namespace styles {

namespace {

// Pairs a list label with a pointer to a Theme member, so one row serves to read that colour from
// one theme object and to write it in another.
struct EditorColourEntry {
    const wchar_t* label;
    COLORREF Theme::*colour;
};
// Entries 53 to 75 in list order.
const EditorColourEntry kEditorColours[] = {
    {L"Background", &Theme::EditorBack},
    {L"Text", &Theme::EditorFore},
    {L"Caret", &Theme::Caret},
    {L"Selection", &Theme::Selection},
    {L"Selection (inactive window)", &Theme::SelectionInactive},
    {L"Current line", &Theme::CaretLine},
    {L"Whitespace symbols", &Theme::Whitespace},
    {L"Indent guides", &Theme::IndentGuide},
    {L"Line numbers", &Theme::LineNumberFore},
    {L"Line number margin", &Theme::LineNumberBack},
    {L"Fold margin", &Theme::FoldMarginBack},
    {L"Fold symbols", &Theme::FoldFore},
    {L"Edge line", &Theme::Edge},
    {L"Matching brace", &Theme::BraceFore},
    {L"Matching brace background", &Theme::BraceBack},
    {L"Unmatched brace", &Theme::BraceBad},
    {L"Search marks", &Theme::FindMark},
    {L"Smart highlighting", &Theme::SmartHighlight},
    {L"Bookmarks", &Theme::Bookmark},
    {L"Compare: added lines", &Theme::DiffAdded},
    {L"Compare: removed lines", &Theme::DiffRemoved},
    {L"Compare: changed lines", &Theme::DiffChanged},
    {L"Spelling mistakes", &Theme::SpellError},
};
// Keeps the table in step with the list: 53 style roles plus 23 rows here make the 76 entries.
// Adding or removing a row without changing kEntryCount stops the build, where otherwise the index
// arithmetic below could run past the table.
static_assert(kStyleEntries + sizeof(kEditorColours) / sizeof(kEditorColours[0]) == kEntryCount);

// Compared without regard to case in SuggestedThemeName, so that edits to one of these are offered
// under a new name.
const wchar_t* const kBuiltInThemes[] = {L"Light", L"Dark", L"Monokai", L"Solarized Light"};

// When set, it stands in for the system colour dialog in ChooseColourDialog; null means the real
// dialog.
bool (*g_chooseColour)(HWND, COLORREF&) = nullptr;

}  // namespace

// Style roles come first, so an editor colour's row is its entry minus kStyleEntries: entry 54
// gives row 1, "Editor · Text". An index outside the list, such as -1 for no selection, gives an
// empty string.
std::wstring EntryText(int entry) {
    if (entry >= 0 && entry < kStyleEntries) return Tr(StyleRoleName(entry));
    if (entry < kStyleEntries || entry >= kEntryCount) return {};
    return Format(L"Editor · {0}", Tr(kEditorColours[entry - kStyleEntries].label));
}

// Null doubles as the test for "not an editor colour": Refresh, ChooseColour and both drawing
// methods branch on it, and -1 from Selected lands there too.
COLORREF Theme::*EntryColour(int entry) {
    if (entry < kStyleEntries || entry >= kEntryCount) return nullptr;
    return kEditorColours[entry - kStyleEntries].colour;
}

// The Get macros take the channels apart because a COLORREF holds red in its lowest byte. Printing
// the raw number in hex would give the order BBGGRR.
std::wstring SwatchText(COLORREF colour) {
    return Sprintf(L"  #%02X%02X%02X", GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// With edits, "Mine" is suggested as "Mine" again, while "Dark" becomes "Dark (custom)". Without
// edits both get the suffix, since saving then means making a copy.
std::wstring SuggestedThemeName(const std::wstring& themeName, bool unsaved) {
    const bool builtIn = std::any_of(std::begin(kBuiltInThemes), std::end(kBuiltInThemes),
                                     [&](const wchar_t* name) { return EqualsNoCase(themeName, name); });
    if (unsaved && !builtIn) return themeName;
    return Format(L"{0} (custom)", std::wstring(Tr(themeName.c_str())));
}

// Tenths of a point: 55 becomes 60 (6 pt), 1000 becomes 720 (72 pt), and 105 (10.5 pt) stays.
int ClampFontSize(int tenths) { return std::max(60, std::min(tenths, 720)); }

void SetColourChooserForTests(bool (*choose)(HWND, COLORREF&)) { g_chooseColour = choose; }

}  // namespace styles

using namespace styles;

namespace {

// The colour dialog's custom colours, shared by every opening while the program runs.
COLORREF g_customColours[16] = {};

// Converts a length given for 96 dpi to the dialog's dpi, rounded to the nearest pixel: 6 at 144
// dpi gives 9.
int Scale(int value, int dpi) { return MulDiv(value, dpi, 96); }

// Must hold before an entry is used as an index into Theme::styles; it turns away both -1 and the
// editor colours.
bool IsStyleEntry(int entry) { return entry >= 0 && entry < kStyleEntries; }

std::wstring EditorFaceSetting() {
    return TheSettings.FontFace.empty() ? std::wstring(L"Consolas") : TheSettings.FontFace;
}

// Colour is both input and output: it preselects the dialog's colour and is overwritten on OK. On
// Cancel, or when the dialog fails, it keeps its value and the result is false.
bool ChooseColourDialog(HWND owner, COLORREF& colour) {
    if (g_chooseColour) return g_chooseColour(owner, colour);
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof(cc);
    cc.hwndOwner = owner;
    cc.rgbResult = colour;
    cc.lpCustColors = g_customColours;
    // CC_RGBINIT makes the dialog start from rgbResult; without it the colour passed in would be
    // ignored.
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (!ChooseColorW(&cc)) return false;
    colour = cc.rgbResult;
    return true;
}

// Re-themes the dialog's children and title bar for the current theme and repaints it.
void RethemeDialog(HWND dialog) {
    if (!dialog) return;
    const bool dark = IsDarkTheme();
    EnumChildWindows(dialog, ThemeChildProc, dark ? 1 : 0);
    SetDarkTitleBar(dialog, dark);
    InvalidateRect(dialog, nullptr, TRUE);
}

// Skips an id that has no control. Moves without repainting, as Layout invalidates the whole
// dialog once at its end.
void Place(HWND dialog, int id, int x, int y, int w, int h) {
    if (HWND control = GetDlgItem(dialog, id)) MoveWindow(control, x, y, w, h, FALSE);
}

}  // namespace

// LB_GETCURSEL answers LB_ERR, which is -1, when nothing is selected, so callers check the range
// before indexing.
int StyleConfigurator::Selected() const {
    if (!styleList) return -1;
    return static_cast<int>(SendMessageW(styleList, LB_GETCURSEL, 0, 0));
}

// The combo shows translated names but keeps the order of ThemeNames, as it has no sort style.
// Command relies on that to turn the selected index back into an untranslated name.
void StyleConfigurator::FillThemes(HWND) {
    if (!themeCombo) return;
    SendMessageW(themeCombo, CB_RESETCONTENT, 0, 0);
    const std::vector<std::wstring> names = ThemeNames();
    // An empty setting counts as "System". If no name matches the setting, the first entry stays
    // selected.
    const std::wstring wanted = TheSettings.Theme.empty() ? std::wstring(L"System") : TheSettings.Theme;
    int selected = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        SendMessageW(themeCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Tr(names[i].c_str())));
        if (selected == 0 && EqualsNoCase(names[i], wanted)) selected = static_cast<int>(i);
    }
    // Setting the selection by message sends no CBN_SELCHANGE, so refilling from inside Command
    // does not start another theme switch.
    SendMessageW(themeCombo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// Reads everything from the current theme and settings and writes nothing back, so it can be
// called after any change. CheckDlgButton raises no BN_CLICKED, so setting the boxes here is not
// taken for an edit.
void StyleConfigurator::Refresh(HWND dialog) {
    if (!dialog) return;
    const int entry = Selected();
    const Theme& theme = CurrentTheme();
    const bool style = IsStyleEntry(entry);
    // An empty slot stands in for editor colours and for no selection, so the lines below need no
    // separate path.
    const ThemeStyle none{};
    const ThemeStyle& slot = style ? theme.styles[static_cast<size_t>(entry)] : none;
    CheckDlgButton(dialog, kTextDefault, style && slot.fore == kNoColor ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kBackDefault, style && slot.back == kNoColor ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kBold, style && slot.bold ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kItalic, style && slot.italic ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kUnderline, style && slot.underline ? BST_CHECKED : BST_UNCHECKED);
    // Relies on the ids being consecutive. The range 4203 to 4208 takes in kBackColour as well, so
    // an editor colour greys the Background button and leaves kTextColour as the one button that
    // edits it.
    for (int id = kTextDefault; id <= kUnderline; ++id) EnableWindow(GetDlgItem(dialog, id), style);
    SetDlgItemTextW(dialog, kTextColour, EntryColour(entry) ? Tr(L"Colour...") : Tr(L"Text colour..."));
    SetDlgItemTextW(dialog, kFont,
                    Sprintf(Tr(L"Font: %s %g pt..."), EditorFaceSetting().c_str(), TheSettings.FontSize / 10.0).c_str());
    // These controls are drawn by the dialog from the theme, so they show a new colour only after
    // being invalidated.
    for (int id : {kTextColour, kBackColour, kPreview}) InvalidateRect(GetDlgItem(dialog, id), nullptr, TRUE);
}

// The common end of every colour or attribute edit, called once the theme already holds the new
// value. Paths that save, discard or switch call TheApp.ApplyTheme directly, because this one
// would mark the theme as edited again.
void StyleConfigurator::ApplyTheme(HWND dialog) {
    unsaved = true;
    TheApp.ApplyTheme();
    RethemeDialog(dialog);
    Refresh(dialog);
}

bool StyleConfigurator::MayProceed(HWND dialog, bool closing) {
    if (!unsaved) return true;
    // Ask adds the common Cancel itself.
    const int answer = dialogs::Ask(dialog, Tr(L"Save your colour changes as a theme?"),
                                    closing ? Tr(L"Unsaved changes are lost when Orvane closes.")
                                            : Tr(L"Switching themes discards them otherwise."),
                                    {Tr(L"Save as Theme..."), Tr(L"Discard Changes")});
    // Going on depends on the save: if the user cancels the name prompt or the file can't be
    // written, the result is false, the dialog stays open and the edits are kept.
    if (answer == 0) return SaveAsTheme(dialog);
    // Neither button was chosen, so the caller must stop.
    if (answer != 1) return false;
    // Edits live in the loaded theme itself, so discarding means reading the themes again and
    // resolving the current one before the windows are updated.
    LoadThemes();
    ResolveTheme();
    TheApp.ApplyTheme();
    unsaved = false;
    RethemeDialog(dialog);
    Refresh(dialog);
    return true;
}

// Each early return leaves the unsaved flag and the theme setting as they were, so a failed or
// abandoned save loses no edits.
bool StyleConfigurator::SaveAsTheme(HWND dialog) {
    const std::wstring current = CurrentTheme().name;
    const std::wstring currentFile = CurrentTheme().file;
    // Prompt edits this string in place, so the suggestion is what the user sees first.
    std::wstring name = SuggestedThemeName(current, unsaved);
    if (!dialogs::Prompt(dialog, Tr(L"Save Theme"), Tr(L"Theme name:"), name)) return false;
    name = Trim(name);
    if (name.empty()) return false;
    // The setting uses this name for following Windows (see FillThemes), so a theme saved under it
    // could not be told apart from that choice.
    if (EqualsNoCase(name, L"System")) {
        dialogs::ShowError(dialog, Tr(L"A theme can't be called “System”."),
                           Tr(L"“System” follows the light or dark mode of Windows. Choose another name."));
        return false;
    }
    // Any other theme of that name, built in or not, and any file in the way, is replaced only with the
    // user's word; the edited theme's own file is written again without a question.
    const std::wstring path = ThemeSavePath(name);
    // True when the name is unchanged and leads to the very file the theme came from. Editing
    // "Mine" and saving as "mine" counts, as both comparisons ignore case; a theme without a file
    // never does.
    const bool ownFile = EqualsNoCase(name, current) && !currentFile.empty() && EqualsNoCase(path, currentFile);
    if (!ownFile && (FindLoadedTheme(name) || FileExists(path)) &&
        dialogs::Ask(dialog, Substitute(Tr(L"A theme named “{0}” exists already. Replace it?"), {name}), path,
                     {Tr(L"&Replace")}) != 0)
        return false;
    if (!SaveTheme(CurrentTheme(), name)) {
        // Taken before anything else runs, since building and showing the message could overwrite
        // the thread's last error.
        const DWORD error = GetLastError();
        dialogs::ShowError(dialog, Tr(L"Could not save the theme."), ErrorText(error));
        return false;
    }
    // From here the program uses the saved theme. The combo is refilled as well, because the name
    // may be new to the list.
    TheSettings.Theme = name;
    unsaved = false;
    TheApp.ApplyTheme();
    RethemeDialog(dialog);
    FillThemes(dialog);
    Refresh(dialog);
    if (owner) owner->Notify(Substitute(Tr(L"Theme “{0}” saved."), {name}), 5000);
    return true;
}

// The text flag tells which button was pressed. For an editor colour the first button edits that
// colour and the second does nothing; for a style they edit the text and background slots.
void StyleConfigurator::ChooseColour(HWND dialog, bool text) {
    const int entry = Selected();
    COLORREF Theme::*editor = EntryColour(entry);
    if ((editor && !text) || (!editor && !IsStyleEntry(entry))) return;
    // The slot the button edits in a theme (taken afresh after the dialog: the list may be read again).
    auto slotIn = [&](Theme& theme) -> COLORREF& {
        if (editor) return theme.*editor;
        ThemeStyle& style = theme.styles[static_cast<size_t>(entry)];
        return text ? style.fore : style.back;
    };
    const Theme& theme = CurrentTheme();
    COLORREF chosen = slotIn(EditableCurrentTheme());
    // A slot that follows the default holds no colour to start from, so the dialog opens on the
    // one the slot shows now.
    if (chosen == kNoColor) chosen = text ? theme.EditorFore : theme.EditorBack;
    if (!ChooseColourDialog(dialog, chosen)) return;
    // Writes the colour even if it equals the default, so the slot then has a colour of its own
    // and its Default box is cleared by Refresh.
    slotIn(EditableCurrentTheme()) = chosen;
    ApplyTheme(dialog);
}

// The font belongs to the settings and not to the theme, so the edit is pushed through TheApp
// directly and leaves the unsaved flag alone.
void StyleConfigurator::ChooseEditorFont(HWND dialog) {
    std::wstring face = TheSettings.FontFace.empty() ? ToWide(EditorFontName()) : TheSettings.FontFace;
    int size = TheSettings.FontSize;
    if (!dialogs::ChooseFont(dialog, face, size)) return;
    TheSettings.FontFace = face;
    TheSettings.FontSize = ClampFontSize(size);
    TheApp.ApplyTheme();
    Refresh(dialog);
}

// Handles notifications from the controls. Those that also send other codes, the combo, the list
// and the check boxes, are filtered by code so that focus changes and the like do nothing.
void StyleConfigurator::Command(HWND dialog, int id, int code) {
    switch (id) {
        // No control here has the id IDOK, but the dialog manager can send it for Enter; it closes
        // just as Close, Esc and the close box do.
        case IDOK:
        case IDCANCEL:
            if (MayProceed(dialog, true)) EndDialog(dialog, id);
            return;
        case kThemeCombo: {
            if (code != CBN_SELCHANGE) return;
            const std::vector<std::wstring> names = ThemeNames();
            const int chosen = static_cast<int>(SendMessageW(themeCombo, CB_GETCURSEL, 0, 0));
            // MayProceed comes last, so the question is asked only for a usable selection. The
            // names were read before it, so the index still means what the user picked even if
            // saving adds a theme.
            if (chosen >= 0 && chosen < static_cast<int>(names.size()) && MayProceed(dialog, false)) {
                TheSettings.Theme = names[static_cast<size_t>(chosen)];
                TheApp.ApplyTheme();
                RethemeDialog(dialog);
            }
            // Runs even when the switch was refused: the combo already shows the user's pick and
            // has to go back to the theme still in use.
            FillThemes(dialog);
            Refresh(dialog);
            return;
        }
        case kStyleList:
            if (code == LBN_SELCHANGE) Refresh(dialog);
            return;
        case kTextColour: ChooseColour(dialog, true); return;
        case kBackColour: ChooseColour(dialog, false); return;
        case kTextDefault:
        case kBackDefault:
        case kBold:
        case kItalic:
        case kUnderline: {
            const int entry = Selected();
            if (code != BN_CLICKED || !IsStyleEntry(entry)) return;
            Theme& theme = EditableCurrentTheme();
            ThemeStyle& slot = theme.styles[static_cast<size_t>(entry)];
            // An automatic check box has changed its mark before BN_CLICKED arrives, so this reads
            // the new state.
            const bool on = IsDlgButtonChecked(dialog, id) == BST_CHECKED;
            // Ticking Default clears the slot to kNoColor, so it follows the theme. Clearing the
            // box writes the editor's present text colour into the slot: nothing looks different
            // at first, but the slot no longer follows later changes of that colour.
            if (id == kTextDefault) slot.fore = on ? kNoColor : slot.fore != kNoColor ? slot.fore : theme.EditorFore;
            else if (id == kBackDefault) slot.back = on ? kNoColor : theme.EditorBack;
            else if (id == kBold) slot.bold = on;
            else if (id == kItalic) slot.italic = on;
            else slot.underline = on;
            ApplyTheme(dialog);
            return;
        }
        case kFont: ChooseEditorFont(dialog); return;
        case kSaveAs: SaveAsTheme(dialog); return;
        default: return;
    }
}

// Picks the colour by the same rules as ChooseColour: the style's own, else the editor default, or
// the editor colour itself on the first button. Then paints the face, frame, swatch and caption.
void StyleConfigurator::DrawColourButton(const DRAWITEMSTRUCT& item) {
    const Theme& theme = CurrentTheme();
    const int entry = Selected();
    COLORREF colour = theme.EditorBack;
    if (item.CtlID == static_cast<UINT>(kBackColour)) {
        if (IsStyleEntry(entry) && theme.styles[static_cast<size_t>(entry)].back != kNoColor)
            colour = theme.styles[static_cast<size_t>(entry)].back;
    } else if (COLORREF Theme::*editor = EntryColour(entry)) {
        colour = theme.*editor;
    } else {
        colour = theme.EditorFore;
        if (IsStyleEntry(entry) && theme.styles[static_cast<size_t>(entry)].fore != kNoColor)
            colour = theme.styles[static_cast<size_t>(entry)].fore;
    }
    const bool enabled = !(item.itemState & ODS_DISABLED);
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    HBRUSH back = CreateSolidBrush((item.itemState & ODS_SELECTED) ? theme.PressedBack : theme.WindowBack);
    FillRect(dc, &r, back);
    DeleteObject(back);
    HBRUSH border = CreateSolidBrush(theme.Border);
    FrameRect(dc, &r, border);

    const int pad = Scale(6, dpi);
    int textLeft = r.left + pad;
    if (enabled) {
        // A square as high as the button less the padding: at 96 dpi a button 32 high with padding
        // 6 gives 20 by 20. A disabled button gets neither swatch nor colour code.
        RECT swatch{r.left + pad, r.top + pad, r.left + pad + (r.bottom - r.top - 2 * pad), r.bottom - pad};
        // Filling with the border colour, shrinking by a pixel and filling again leaves a frame
        // one pixel wide.
        FillRect(dc, &swatch, border);
        InflateRect(&swatch, -1, -1);
        HBRUSH fill = CreateSolidBrush(colour);
        FillRect(dc, &swatch, fill);
        DeleteObject(fill);
        // The added 1 makes up for the pixel InflateRect took off the right edge.
        textLeft = swatch.right + 1 + pad;
    }
    DeleteObject(border);

    wchar_t caption[64] = {};
    GetWindowTextW(item.hwndItem, caption, 64);
    std::wstring text = caption;
    if (enabled) text += SwatchText(colour);
    HGDIOBJ previous = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, enabled ? theme.WindowText : theme.DimText);
    RECT textRect{textLeft, r.top, r.right - pad, r.bottom};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
              DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    // Puts the earlier font back, so the borrowed device context does not keep the dialog's font
    // selected.
    SelectObject(dc, previous);
}

// Shows a style in its own colours and attributes, or an editor colour as a swatch beside plain
// sample text, both in the editor's font at its set size.
void StyleConfigurator::DrawPreview(const DRAWITEMSTRUCT& item) {
    const Theme& theme = CurrentTheme();
    const int entry = Selected();
    COLORREF back = theme.EditorBack, fore = theme.EditorFore;
    ThemeStyle slot{};
    if (IsStyleEntry(entry)) {
        slot = theme.styles[static_cast<size_t>(entry)];
        if (slot.back != kNoColor) back = slot.back;
        if (slot.fore != kNoColor) fore = slot.fore;
    }
    HDC dc = item.hDC;
    RECT strip = item.rcItem;
    HBRUSH fill = CreateSolidBrush(back);
    FillRect(dc, &strip, fill);
    DeleteObject(fill);

    // The size is in tenths of a point and an inch has 720 of those: 100 (10 pt) at 96 dpi gives
    // 13 pixels. The minus sign asks for character height instead of cell height.
    HFONT previewFont = CreateFontW(-MulDiv(TheSettings.FontSize, dpi, 720), 0, 0, 0, slot.bold ? 700 : 400,
                                    slot.italic, slot.underline, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                    CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH,
                                    MonospaceFace(EditorFaceSetting()).c_str());
    const int ten = Scale(10, dpi);
    RECT text{strip.left + ten, strip.top, strip.right - ten, strip.bottom};
    if (COLORREF Theme::*editor = EntryColour(entry)) {
        const COLORREF colour = theme.*editor;
        // At 96 dpi the swatch takes 10 to 66 from the strip's left edge, and the sample text then
        // starts at 76.
        RECT swatch{text.left, strip.top + ten, text.left + Scale(56, dpi), strip.bottom - ten};
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &swatch, brush);
        text.left = swatch.right + ten;
        if (editor == &Theme::EditorBack) FillRect(dc, &text, brush);
        if (editor == &Theme::EditorFore) fore = colour;
        DeleteObject(brush);
    }
    const std::wstring sample =
        IsStyleEntry(entry) ? Format(L"{0}:  The quick brown fox 0123456789 {}", std::wstring(Tr(StyleRoleName(entry))))
                            : std::wstring(Tr(L"The quick brown fox jumps over the lazy dog"));
    HGDIOBJ previous = SelectObject(dc, previewFont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, fore);
    DrawTextW(dc, sample.c_str(), static_cast<int>(sample.size()), &text,
              DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    // The font must be out of the device context before it is deleted on the next line.
    SelectObject(dc, previous);
    DeleteObject(previewFont);

    HBRUSH border = CreateSolidBrush(theme.Border);
    RECT top{strip.left, strip.top, strip.right, strip.top + 1};
    RECT bottom{strip.left, strip.bottom - 1, strip.right, strip.bottom};
    FillRect(dc, &top, border);
    FillRect(dc, &bottom, border);
    DeleteObject(border);
}

// Sizes columns by the translated captions in the current font, so long translations widen the
// dialog. Column W holds the themes and list, column R the settings. Dpi, font and captions must
// be up to date before the call.
SIZE StyleConfigurator::Layout(HWND dialog) {
    auto s = [this](int v) { return Scale(v, dpi); };
    FontDc measure(dialog, font);
    auto width = [&](const std::wstring& text) {
        SIZE size{};
        GetTextExtentPoint32W(measure.Dc(), text.c_str(), static_cast<int>(text.size()), &size);
        return static_cast<int>(size.cx);
    };
    auto controlWidth = [&](int id) { return measure.TextWidth(GetDlgItem(dialog, id)); };

    const int m = s(12), h = s(28);
    const int c = s(6) + GetSystemMetricsForDpi(SM_CXMENUCHECK, static_cast<UINT>(dpi));
    const int L = std::max(s(56), measure.TextWidth(themeLabel) + s(4));
    int W = std::max(s(250), L + s(124));
    const int scroll = GetSystemMetricsForDpi(SM_CXVSCROLL, static_cast<UINT>(dpi));
    // Wide enough for the longest entry plus padding and a scroll bar, as the list does not scroll
    // sideways.
    for (int entry = 0; entry < kEntryCount; ++entry) W = std::max(W, width(EntryText(entry)) + s(12) + scroll);
    int Cb = s(230);
    // Measures every caption the colour buttons can show, with a sample code after it. The 38 is
    // what DrawColourButton needs around the text at 96 dpi: padding 6, swatch 20, padding 6 and
    // padding 6 on the right.
    for (const wchar_t* caption : {L"Text colour...", L"Colour...", L"Background..."})
        Cb = std::max(Cb, width(std::wstring(Tr(caption)) + L"  #DDDDDD") + s(38));
    const int D = std::max({s(90), controlWidth(kTextDefault) + c, controlWidth(kBackDefault) + c});
    const int B = std::max(s(90), controlWidth(kBold) + c);
    const int I = std::max(s(90), controlWidth(kItalic) + c);
    const int U = std::max(s(120), controlWidth(kUnderline) + c);
    const int S = std::max(s(150), controlWidth(kSaveAs) + s(12));
    const int K = std::max(s(100), controlWidth(IDCANCEL) + s(12));
    const int F = controlWidth(kFont) + s(12);
    // The widest row decides. With the smallest widths at 96 dpi the colour row needs 230 + 10 +
    // 90 = 330 and the check boxes 90 + 90 + 120 + 20 = 320, so R is 330.
    const int R = std::max({s(330), Cb + s(10) + D, B + I + U + s(20), F, S, K});
    const int x = m + W + s(14);

    if (themeLabel) MoveWindow(themeLabel, m, m, L, h, FALSE);
    // For a drop-down combo the height given covers the opened list, not the closed box.
    if (themeCombo) MoveWindow(themeCombo, m + L + s(4), m, W - L - s(4), s(300), FALSE);
    Place(dialog, kSaveAs, x, m, S, h);

    const int y1 = m + h + s(10);
    Place(dialog, kTextColour, x, y1, Cb, h + s(4));
    Place(dialog, kTextDefault, x + Cb + s(10), y1 + s(2), D, h);
    const int y2 = y1 + h + s(12);
    Place(dialog, kBackColour, x, y2, Cb, h + s(4));
    Place(dialog, kBackDefault, x + Cb + s(10), y2 + s(2), D, h);
    const int y3 = y2 + h + s(16);
    Place(dialog, kBold, x, y3, B, h);
    Place(dialog, kItalic, x + B + s(10), y3, I, h);
    Place(dialog, kUnderline, x + B + I + s(20), y3, U, h);
    Place(dialog, kPreview, x, y3 + h + s(16), R, s(64));
    const int y4 = y3 + h + s(16) + s(64) + s(16);
    Place(dialog, kFont, x, y4, R, h);

    int hintHeight = s(80);
    if (hint) {
        std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hint)) + 1, L'\0');
        text.resize(static_cast<size_t>(GetWindowTextW(hint, text.data(), static_cast<int>(text.size()))));
        RECT calc{0, 0, R, 0};
        // DT_CALCRECT draws nothing; it grows the rectangle's bottom to the height of the text
        // wrapped at width R.
        DrawTextW(measure.Dc(), text.c_str(), static_cast<int>(text.size()), &calc, DT_CALCRECT | DT_WORDBREAK);
        hintHeight = std::max(hintHeight, static_cast<int>(calc.bottom));
        MoveWindow(hint, x, y4 + h + s(14), R, hintHeight, FALSE);
    }
    const int hintBottom = y4 + h + s(14) + hintHeight;
    // The list reaches at least as far down as the hint. At 96 dpi with an 80 pixel hint, y1 is 50
    // and the hint ends at 380, so 330 is needed and the minimum of 380 holds; Close then sits at
    // 442 and the client is 482 high.
    const int listHeight = std::max(s(380), hintBottom - y1);
    if (styleList) MoveWindow(styleList, m, y1, W, listHeight, FALSE);
    Place(dialog, IDCANCEL, x + R - K, y1 + listHeight + s(12), K, h);
    InvalidateRect(dialog, nullptr, TRUE);
    return SIZE{x + R + m, y1 + listHeight + s(12) + h + m};
}

// Order matters: dpi comes before the font, the font before the controls, and FillThemes and
// Refresh before Layout, which measures the captions they set, such as the font button's.
void StyleConfigurator::Create(HWND dialog) {
    // Until this is set DialogProc finds a null pointer, and so ignores commands and drawing that
    // arrive earlier.
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(this));
    SetWindowTextW(dialog, Tr(L"Style Configurator"));
    // Turns off the system's own rescaling of dialogs, which would compete with the WM_DPICHANGED
    // handling here.
    dialogs::SetDialogDpiChangeBehaviorIfPresent(dialog, DDC_DISABLE_ALL, DDC_DISABLE_ALL);
    dpi = static_cast<int>(GetDpiForWindow(dialog));
    if (dpi == 0) dpi = 96;
    font = CreateUiFont(static_cast<UINT>(dpi), 0, false);

    themeLabel = CreateControl(dialog, L"STATIC", Tr(L"&Theme:"), SS_CENTERIMAGE, -1, font);
    themeCombo = CreateControl(dialog, WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, kThemeCombo, font);
    CreateControl(dialog, L"BUTTON", Tr(L"&Save as Theme..."), BS_PUSHBUTTON | WS_TABSTOP, kSaveAs, font);
    styleList = CreateControl(dialog, L"LISTBOX", L"", WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY,
                              kStyleList, font, WS_EX_CLIENTEDGE);
    CreateControl(dialog, L"BUTTON", Tr(L"Text colour..."), BS_OWNERDRAW | WS_TABSTOP, kTextColour, font);
    CreateControl(dialog, L"BUTTON", Tr(L"Default"), BS_AUTOCHECKBOX | WS_TABSTOP, kTextDefault, font);
    CreateControl(dialog, L"BUTTON", Tr(L"Background..."), BS_OWNERDRAW | WS_TABSTOP, kBackColour, font);
    CreateControl(dialog, L"BUTTON", Tr(L"Default"), BS_AUTOCHECKBOX | WS_TABSTOP, kBackDefault, font);
    CreateControl(dialog, L"BUTTON", Tr(L"&Bold"), BS_AUTOCHECKBOX | WS_TABSTOP, kBold, font);
    CreateControl(dialog, L"BUTTON", Tr(L"&Italic"), BS_AUTOCHECKBOX | WS_TABSTOP, kItalic, font);
    CreateControl(dialog, L"BUTTON", Tr(L"&Underline"), BS_AUTOCHECKBOX | WS_TABSTOP, kUnderline, font);
    CreateControl(dialog, L"STATIC", L"", SS_OWNERDRAW, kPreview, font);
    CreateControl(dialog, L"BUTTON", Tr(L"&Font..."), BS_PUSHBUTTON | WS_TABSTOP, kFont, font);
    hint = CreateControl(dialog, L"STATIC",
                         Tr(L"Changes show immediately in every window. Default colours follow the theme's text and "
                            L"background. Save as Theme to keep your changes; themes are stored in the themes folder "
                            L"of Orvane's settings."),
                         SS_LEFT, kHint, font);
    CreateControl(dialog, L"BUTTON", Tr(L"Close"), BS_DEFPUSHBUTTON | WS_TABSTOP, IDCANCEL, font);

    FillThemes(dialog);
    // Entries are added in index order to a list without a sort style, so a row's position is its
    // entry number.
    for (int entry = 0; entry < kEntryCount; ++entry)
        SendMessageW(styleList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(EntryText(entry).c_str()));
    SendMessageW(styleList, LB_SETCURSEL, 0, 0);
    access::SetAccessibleName(styleList, Tr(L"Styles"));
    Refresh(dialog);
    const SIZE client = Layout(dialog);
    PlaceDialog(dialog, owner ? owner->Window() : nullptr, client.cx, client.cy, static_cast<UINT>(dpi));
    SetFocus(styleList);
}

INT_PTR CALLBACK StyleConfigurator::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<StyleConfigurator*>(GetWindowLongPtrW(dialog, DWLP_USER));
    INT_PTR colours = 0;
    // Colour messages are answered before the state is looked at; for these a dialog procedure
    // returns the brush itself as its result.
    if (DialogCtlColor(message, wParam, &colours)) return colours;
    switch (message) {
        case WM_INITDIALOG:
            // The state comes from lParam here, because Create is what stores it in the dialog's
            // user data.
            reinterpret_cast<StyleConfigurator*>(lParam)->Create(dialog);
            // FALSE keeps the focus on the list, where Create put it; TRUE would let the dialog
            // manager choose a control.
            return FALSE;
        case WM_COMMAND:
            if (self) self->Command(dialog, LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (!self || !item) return FALSE;
            if (item->CtlID == static_cast<UINT>(kPreview)) self->DrawPreview(*item);
            else if (item->CtlID == static_cast<UINT>(kTextColour) || item->CtlID == static_cast<UINT>(kBackColour))
                self->DrawColourButton(*item);
            else return FALSE;
            return TRUE;
        }
        case WM_DPICHANGED: {
            if (!self) return FALSE;
            self->dpi = HIWORD(wParam);
            // Font and dpi are renewed before Layout, since it measures with one and scales by the
            // other.
            dialogs::RefreshFont(dialog, self->font, static_cast<UINT>(self->dpi));
            const SIZE client = self->Layout(dialog);
            return dialogs::ApplyDpiRect(dialog, *reinterpret_cast<const RECT*>(lParam), client);
        }
        case WM_DESTROY:
            // The dialog owns its control font; clearing the handle guards against deleting it
            // twice.
            if (self && self->font) {
                DeleteObject(self->font);
                self->font = nullptr;
            }
            return FALSE;
        default: return FALSE;
    }
}

// The state can live on the stack because the modal call returns only after the dialog has ended.
// The template gives just the window styles; Create adds the controls.
void ShowStyleConfigurator(WindowHost* frame) {
    StyleConfigurator state;
    state.owner = frame;
    const std::vector<WORD> dialogTemplate =
        dialogs::MakeTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(dialogTemplate.data()),
                            frame ? frame->Window() : nullptr, StyleConfigurator::DialogProc,
                            reinterpret_cast<LPARAM>(&state));
}
