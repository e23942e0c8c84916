/*
 * Builds the submenu of external tools for the active document's language, runs the entry picked
 * from it, and shows the modal dialogs that edit the tool list and run a typed command. Building
 * the submenu records which list entry each item stands for, and RunTool goes back through that
 * map. The tools dialog edits its own copy of the list, held in a state on ExternalToolsDialog's
 * stack that the window reaches through a property. ReadBack carries the fields into that copy and
 * Select carries them out; only OK moves the copy into ToolList. Tools and typed commands both go
 * through SaveBeforeRun first.
 */
#include "scripting/ToolsMenu.h"

#include <algorithm>
#include <string>

#include "base/DarkMode.h"
#include "base/KeptFile.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/DialogTemplate.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Form.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "panels/Access.h"
#include "scripting/Scripting.h"
#include "scripting/ToolRun.h"
#include "shell/App.h"
#include "shell/Host.h"

std::vector<int> ToolMenuMap;

namespace {

// Compares by code unit, without the rules of a locale, so ids match alike whatever the user's
// language. The lengths are passed along, so neither view needs a terminator.
bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// A tool with no languages fits any document. Otherwise one trimmed piece must equal the
// document's id, so "python; cpp" fits cpp.
bool AppliesTo(const Tool& tool, const std::wstring& language) {
    if (tool.languages.empty()) return true;
    for (const std::wstring& piece : Split(tool.languages, L';', true)) {
        const std::wstring id = Trim(piece);
        // Blank pieces are skipped because a document without a language has an empty id, which
        // the blank in "python; ;cpp" would otherwise match.
        if (!id.empty() && EqualsIgnoringCase(id, language)) return true;
    }
    return false;
}

// A single ampersand in a menu label marks the access key and is not drawn; a doubled one shows as
// one. "R&D" becomes "R&&D".
std::wstring DoubleAmpersands(const std::wstring& name) {
    std::wstring label;
    for (wchar_t c : name) {
        label += c;
        if (c == L'&') label += L'&';
    }
    return label;
}

}  // namespace

std::vector<std::wstring> ToolMenuItems(Document* doc) {
    LoadTools();
    ToolMenuMap.clear();
    // With no document or no language the id is empty, and only tools without a languages list are
    // offered.
    const std::wstring language = doc && doc->language ? ToWide(doc->language->id) : std::wstring();
    std::vector<std::wstring> labels;
    // The limit counts the labels made, not the tools looked at, so tools for other languages take
    // up no room.
    for (size_t i = 0; i < ToolList.size() && labels.size() < kToolMenuLimit; ++i) {
        if (!AppliesTo(ToolList[i], language)) continue;
        labels.push_back(DoubleAmpersands(ToolList[i].name));
        // Pushed together with the label, so both lists stay the same length. With three tools of
        // which the second does not apply, two labels come out and the map is {0, 2}.
        ToolMenuMap.push_back(static_cast<int>(i));
    }
    return labels;
}

bool SaveBeforeRun(WindowHost* frame, int save) {
    if (!frame) return true;
    if (save == kToolSaveCurrent) {
        Document* doc = frame->ActiveDoc();
        // A document without a path is saved even when unmodified, because there is no file yet
        // for a tool to work on. An unmodified one with a path needs nothing.
        if (doc && (doc->modified || doc->path.empty())) return frame->SaveDoc(doc);
        return true;
    }
    if (save == kToolSaveAll) return frame->SaveAll();
    return true;
}

// The index is a position in the submenu, not in ToolList. Both steps of the lookup are
// range-checked, since the list can have become shorter after the map was built.
void RunTool(WindowHost* frame, int index) {
    LoadTools();
    if (index < 0 || index >= static_cast<int>(ToolMenuMap.size())) return;
    const int entry = ToolMenuMap[static_cast<size_t>(index)];
    if (entry < 0 || entry >= static_cast<int>(ToolList.size())) return;
    // A copy: saving can run scripts, and a script can change the list.
    const Tool tool = ToolList[static_cast<size_t>(entry)];
    if (!SaveBeforeRun(frame, tool.save)) return;
    // The whole languages field is compared, not its pieces: "Lua" runs the current script here,
    // while "lua;python" goes on to ExpandAndStartTool with its empty program.
    if (tool.command.empty() && EqualsIgnoringCase(tool.languages, L"lua")) {
        RunCurrentScript(frame);
        return;
    }
    ExpandAndStartTool(frame, tool.name, tool.command, tool.arguments, tool.folder, tool.input, tool.output);
}

// ---- The External Tools dialog ----

namespace {

constexpr wchar_t kStateProperty[] = L"Orvane.ToolsDialog";
constexpr int kFieldLimit = 32767;
// Limits only the name copied into the list while it is being typed; ReadBack reads the name up to
// kFieldLimit.
constexpr int kNameLimit = 255;
const wchar_t kToolsNoteText[] =
    L"Variables: $(FULL_CURRENT_PATH) $(CURRENT_DIRECTORY) $(FILE_NAME) $(NAME_PART) $(EXT_PART) $(CURRENT_WORD) "
    L"$(CURRENT_LINE) $(CURRENT_COLUMN) $(SELECTION) $(PROJECT_DIR) $(ORVANE_DIRECTORY). Languages: ids such as "
    L"python;cpp (empty = all). Lua tools with an empty program run the current file in Orvane.";
const wchar_t* const kRowLabels[kToolRows] = {L"Name:",      L"Program:", L"Arguments:", L"Folder:",
                                              L"Languages:", L"Input:",   L"Output:",    L"Before running:"};
// Rows run in the same order here, in kRowLabels and in ToolsLayout. The first five are edit
// fields and the last three drop-down lists; Create and ToolsDialogLayout rely on that split
// through i < 5 and i - 5.
const int kFieldIds[kToolRows] = {kToolName,      kToolProgram,    kToolArguments, kToolFolder,
                                  kToolLanguages, kToolInputBox,   kToolOutputBox, kToolSaveBox};
const int kEditIds[] = {kToolName, kToolProgram, kToolArguments, kToolFolder, kToolLanguages};
// Same order as comboHeights in the layout texts and as the option lists in Create.
const int kListIds[] = {kToolInputBox, kToolOutputBox, kToolSaveBox};

// Null before Create has set the property and after WM_DESTROY has removed it, so the dialog
// procedure tests the result.
ToolsDialogState* StateOf(HWND dialog) { return static_cast<ToolsDialogState*>(GetPropW(dialog, kStateProperty)); }

// The buffer has room for the terminator that GetDlgItemTextW writes. The count it returns leaves
// the terminator out, so the resize drops it; an empty field gives an empty string, and longer
// text is cut at the limit.
std::wstring FieldText(HWND dialog, int id, int limit) {
    std::wstring text(static_cast<size_t>(limit) + 1, L'\0');
    text.resize(static_cast<size_t>(GetDlgItemTextW(dialog, id, text.data(), limit + 1)));
    return text;
}

// The font is selected first because the DC would otherwise measure with its own; the old one goes
// back before the DC is released.
int TextWidth(HWND dialog, HFONT font, const std::wstring& text) {
    HDC dc = GetDC(dialog);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    return size.cx;
}

int WrappedHeight(HWND dialog, HFONT font, const std::wstring& text, int width) {
    RECT measured{0, 0, width, 0};
    HDC dc = GetDC(dialog);
    HGDIOBJ old = SelectObject(dc, font);
    // DT_CALCRECT draws nothing: it only moves the bottom of the rectangle to fit the text wrapped
    // at the given width.
    DrawTextW(dc, text.c_str(), -1, &measured, DT_CALCRECT | DT_WORDBREAK);
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    return measured.bottom - measured.top;
}

// The z-order is left alone because it is also the tab order of the dialog.
void PlaceRect(HWND window, const RECT& r) {
    SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Measures the translated texts, has ToolsDialogLayout compute the rectangles and moves the
// controls there. The font and DPI in the state must already belong together. The window itself is
// not resized; the caller does that with the returned client size.
SIZE LayOut(HWND dialog, ToolsDialogState& s) {
    ToolsLayoutTexts texts;
    for (const wchar_t* caption : {L"Add", L"Remove", L"Up", L"Down"})
        texts.listButtons = std::max(texts.listButtons, TextWidth(dialog, s.font, Tr(caption)));
    for (const wchar_t* label : kRowLabels) texts.labels = std::max(texts.labels, TextWidth(dialog, s.font, Tr(label)));
    texts.ok = TextWidth(dialog, s.font, Tr(L"OK"));
    texts.cancel = TextWidth(dialog, s.font, Tr(L"Cancel"));
    const std::wstring note = Tr(kToolsNoteText);
    // A callback, because the note's width is only known once the layout has settled the label
    // column. It captures locals by reference, so it must not outlive this function.
    texts.noteHeight = [&](int width) { return WrappedHeight(dialog, s.font, note, width); };
    for (int i = 0; i < 3; ++i) texts.comboHeights[i] = dialogs::ComboDropHeight(GetDlgItem(dialog, kListIds[i]), s.dpi);
    const ToolsLayout layout = ToolsDialogLayout(s.dpi, texts);
    PlaceRect(GetDlgItem(dialog, kToolsList), layout.list);
    // Relies on the ids from kToolsAdd to kToolsDown being consecutive and in the order of
    // layout.buttons.
    for (int j = 0; j < 4; ++j) PlaceRect(GetDlgItem(dialog, kToolsAdd + j), layout.buttons[j]);
    for (int i = 0; i < kToolRows; ++i) {
        PlaceRect(s.labels[i], layout.labels[i]);
        PlaceRect(GetDlgItem(dialog, kFieldIds[i]), layout.fields[i]);
    }
    PlaceRect(GetDlgItem(dialog, kToolBrowse), layout.browse);
    PlaceRect(GetDlgItem(dialog, kToolsNote), layout.note);
    PlaceRect(GetDlgItem(dialog, IDOK), layout.ok);
    PlaceRect(GetDlgItem(dialog, IDCANCEL), layout.cancel);
    return layout.client;
}

// Shows one tool in the fields. It does not store what the fields held before, so a caller that
// wants to keep those edits runs ReadBack first. An index out of range becomes -1, which clears
// the list's selection and disables the fields.
void Select(HWND dialog, ToolsDialogState& s, int index) {
    const bool valid = index >= 0 && index < static_cast<int>(s.tools.size());
    s.selected = valid ? index : -1;
    SendDlgItemMessageW(dialog, kToolsList, LB_SETCURSEL, static_cast<WPARAM>(s.selected), 0);
    for (int id : kFieldIds) EnableWindow(GetDlgItem(dialog, id), valid);
    EnableWindow(GetDlgItem(dialog, kToolBrowse), valid);
    if (!valid) return;
    const Tool& tool = s.tools[static_cast<size_t>(index)];
    // Setting the name sends EN_CHANGE before the call returns; with the flag up, OnCommand does
    // not take it for typing and rewrite the list row.
    s.filling = true;
    SetDlgItemTextW(dialog, kToolName, tool.name.c_str());
    SetDlgItemTextW(dialog, kToolProgram, tool.command.c_str());
    SetDlgItemTextW(dialog, kToolArguments, tool.arguments.c_str());
    SetDlgItemTextW(dialog, kToolFolder, tool.folder.c_str());
    SetDlgItemTextW(dialog, kToolLanguages, tool.languages.c_str());
    // A stored number outside a list shows nothing chosen.
    SendDlgItemMessageW(dialog, kToolInputBox, CB_SETCURSEL, static_cast<WPARAM>(tool.input), 0);
    SendDlgItemMessageW(dialog, kToolOutputBox, CB_SETCURSEL, static_cast<WPARAM>(tool.output), 0);
    SendDlgItemMessageW(dialog, kToolSaveBox, CB_SETCURSEL, static_cast<WPARAM>(tool.save), 0);
    s.filling = false;
}

// Rebuilds the rows from the working copy. The list box has no sorting style, so row k stays tool
// k. Resetting the content also loses the selection, which Select then sets again.
void Refill(HWND dialog, ToolsDialogState& s, int index) {
    SendDlgItemMessageW(dialog, kToolsList, LB_RESETCONTENT, 0, 0);
    for (const Tool& tool : s.tools)
        SendDlgItemMessageW(dialog, kToolsList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(tool.name.c_str()));
    Select(dialog, s, index);
}

// Stores the fields in the tool that s.selected names, so it has to run before the selection or
// the order of the tools changes. With nothing selected it does nothing.
void ReadBack(HWND dialog, ToolsDialogState& s) {
    if (s.selected < 0 || s.selected >= static_cast<int>(s.tools.size())) return;
    Tool& tool = s.tools[static_cast<size_t>(s.selected)];
    tool.name = FieldText(dialog, kToolName, kFieldLimit);
    tool.command = FieldText(dialog, kToolProgram, kFieldLimit);
    tool.arguments = FieldText(dialog, kToolArguments, kFieldLimit);
    tool.folder = FieldText(dialog, kToolFolder, kFieldLimit);
    tool.languages = FieldText(dialog, kToolLanguages, kFieldLimit);
    // A drop-down list with nothing chosen gives CB_ERR, which is -1, and that is the number
    // stored.
    tool.input = static_cast<int>(SendDlgItemMessageW(dialog, kToolInputBox, CB_GETCURSEL, 0, 0));
    tool.output = static_cast<int>(SendDlgItemMessageW(dialog, kToolOutputBox, CB_GETCURSEL, 0, 0));
    tool.save = static_cast<int>(SendDlgItemMessageW(dialog, kToolSaveBox, CB_GETCURSEL, 0, 0));
}

// The order matters: the DPI decides the font, the controls are made with that font, and the
// layout measures with it. The controls are also made in tab order.
void Create(HWND dialog, ToolsDialogState& s) {
    SetPropW(dialog, kStateProperty, &s);
    SetWindowTextW(dialog, Tr(L"External Tools"));
    // Turns off the system's own rescaling of the dialog, since WM_DPICHANGED is answered here
    // with a new font and layout.
    dialogs::SetDialogDpiChangeBehaviorIfPresent(dialog, DDC_DISABLE_ALL, DDC_DISABLE_ALL);
    const UINT dpi = GetDpiForWindow(dialog);
    s.dpi = dpi ? dpi : 96;
    s.font = CreateUiFont(s.dpi, 0, false);
    const auto make = [&](const wchar_t* cls, const wchar_t* text, DWORD style, int id) {
        return CreateControl(dialog, cls, text, style, id, s.font);
    };
    HWND list = make(L"ListBox", L"", WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY, kToolsList);
    access::SetAccessibleName(list, Tr(L"Tools"));
    make(L"Button", Tr(L"Add"), WS_TABSTOP, kToolsAdd);
    make(L"Button", Tr(L"Remove"), WS_TABSTOP, kToolsRemove);
    make(L"Button", Tr(L"Up"), WS_TABSTOP, kToolsUp);
    make(L"Button", Tr(L"Down"), WS_TABSTOP, kToolsDown);
    // An option's position is the number kept in the tool, because Select and ReadBack pass the
    // list index straight through. Reordering the options would change what stored tools mean.
    const std::vector<const wchar_t*> options[3] = {
        {L"None", L"Selection", L"Whole document"},
        {L"Output panel", L"Replace the input", L"New document", L"Run in its own window"},
        {L"Do nothing", L"Save the current file", L"Save all files"},
    };
    for (int i = 0; i < kToolRows; ++i) {
        s.labels[i] = make(L"Static", Tr(kRowLabels[i]), SS_CENTERIMAGE, -1);
        if (i < 5) {
            make(L"Edit", L"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, kFieldIds[i]);
        } else {
            HWND combo = make(L"ComboBox", L"", WS_VSCROLL | WS_TABSTOP | CBS_NOINTEGRALHEIGHT | CBS_DROPDOWNLIST,
                              kFieldIds[i]);
            for (const wchar_t* option : options[i - 5])
                SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(Tr(option))));
        }
        if (kFieldIds[i] == kToolProgram) {
            // Made right after the program field so that Tab reaches it before the arguments.
            HWND browse = make(L"Button", L"...", WS_TABSTOP, kToolBrowse);
            access::SetAccessibleName(browse, Tr(L"Browse"));
        }
    }
    make(L"Static", Tr(kToolsNoteText), 0, kToolsNote);
    make(L"Button", Tr(L"OK"), BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK);
    make(L"Button", Tr(L"Cancel"), WS_TABSTOP, IDCANCEL);
    const SIZE client = LayOut(dialog, s);
    // Sized for the layout, centred across the owner a third down, in the theme's look.
    PlaceDialog(dialog, GetWindow(dialog, GW_OWNER), client.cx, client.cy, s.dpi);
    Refill(dialog, s, s.tools.empty() ? -1 : 0);
    SetFocus(list);
}

void OnCommand(HWND dialog, ToolsDialogState& s, int id, int code) {
    switch (id) {
    case IDOK:
        ReadBack(dialog, s);
        EndDialog(dialog, IDOK);
        return;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return;
    case kToolsList:
        if (code != LBN_SELCHANGE) return;
        // The list box has already moved to the new row, but s.selected still names the old tool,
        // which is the one the fields belong to.
        ReadBack(dialog, s);
        Select(dialog, s, static_cast<int>(SendDlgItemMessageW(dialog, kToolsList, LB_GETCURSEL, 0, 0)));
        return;
    case kToolsAdd: {
        ReadBack(dialog, s);
        Tool tool;
        tool.name = Tr(L"New tool");
        // The quotes keep a path with spaces together as one argument.
        tool.arguments = L"\"$(FULL_CURRENT_PATH)\"";
        tool.folder = L"$(CURRENT_DIRECTORY)";
        tool.save = kToolSaveCurrent;
        s.tools.push_back(std::move(tool));
        Refill(dialog, s, static_cast<int>(s.tools.size()) - 1);
        SetFocus(GetDlgItem(dialog, kToolName));
        return;
    }
    case kToolsRemove:
        // No ReadBack here: the fields belong to the tool being removed. The first remaining tool
        // is selected afterwards, or none when the list is empty.
        if (s.selected < 0) return;
        s.tools.erase(s.tools.begin() + s.selected);
        s.selected = -1;
        Refill(dialog, s, s.tools.empty() ? -1 : 0);
        return;
    case kToolsUp:
    case kToolsDown: {
        if (s.selected < 0) return;
        ReadBack(dialog, s);
        // Up from row 0 gives -1 and Down from the last row gives the size; both leave the order
        // as it is, though the edits have been stored by then.
        const int target = s.selected + (id == kToolsUp ? -1 : 1);
        if (target < 0 || target >= static_cast<int>(s.tools.size())) return;
        std::swap(s.tools[static_cast<size_t>(s.selected)], s.tools[static_cast<size_t>(target)]);
        // Selects the new place, so the selection follows the moved tool and pressing again moves
        // it further.
        Refill(dialog, s, target);
        return;
    }
    case kToolBrowse: {
        const std::vector<std::wstring> chosen = dialogs::OpenFiles(dialog, L"", false, nullptr, Tr(L"Choose Program"),
                                                                    Tr(L"Programs"), L"*.exe;*.bat;*.cmd;*.com");
        // Only the field changes; the tool takes the program at the next ReadBack. A cancelled
        // choice leaves the field alone.
        if (!chosen.empty()) SetDlgItemTextW(dialog, kToolProgram, chosen[0].c_str());
        return;
    }
    case kToolName: {
        if (code != EN_CHANGE || s.filling || s.selected < 0) return;
        // The list follows the typing; the tool takes the name when it is read back.
        const std::wstring name = FieldText(dialog, kToolName, kNameLimit);
        const auto index = static_cast<WPARAM>(s.selected);
        // A list box cannot change a row's text in place, so the row is deleted and inserted again
        // at the same index. That drops the selection, and LB_SETCURSEL restores it without
        // sending LBN_SELCHANGE, so the fields are not reloaded during typing.
        SendDlgItemMessageW(dialog, kToolsList, LB_DELETESTRING, index, 0);
        SendDlgItemMessageW(dialog, kToolsList, LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(name.c_str()));
        SendDlgItemMessageW(dialog, kToolsList, LB_SETCURSEL, index, 0);
        return;
    }
    default: return;
    }
}

}  // namespace

// Pure arithmetic on its arguments: the list with its buttons on the left, the rows and the note
// on the right, OK and Cancel at the bottom right. Fixed lengths are written for 96 DPI and scaled
// by px; the measured texts are already in pixels and are not scaled again.
ToolsLayout ToolsDialogLayout(UINT dpi, const ToolsLayoutTexts& texts) {
    const auto px = [dpi](int v) { return MulDiv(v, static_cast<int>(dpi), 96); };
    const auto rect = [](int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; };
    ToolsLayout l;
    const int m = px(12);
    const int b = texts.listButtons + px(6);
    const int labelW = std::max(texts.labels + px(6), px(92));
    // Wide enough for four buttons and the three gaps of 6 between them. At 96 DPI a widest
    // caption of 60 gives b = 66 and a list of 4 * 66 + 18 = 282; a caption of 30 would need 162,
    // so the minimum of 210 holds and the buttons grow to 48.
    const int listW = std::max(px(210), 4 * b + px(18));
    l.list = rect(m, m, listW, px(300));
    const int buttonW = (listW - px(18)) / 4;
    for (int j = 0; j < 4; ++j) l.buttons[j] = rect(m + j * (buttonW + px(6)), m + px(306), buttonW, px(28));
    const int x0 = m + listW + px(16);
    const int fieldW = px(330);
    int y = m;
    for (int i = 0; i < kToolRows; ++i) {
        l.labels[i] = rect(x0, y, labelW, px(26));
        const bool program = kFieldIds[i] == kToolProgram;
        // A drop-down list gets the height it has when open, which reaches over the rows below;
        // the next row still starts 32 further down.
        const int height = i < 5 ? px(26) : texts.comboHeights[i - 5];
        // The program field gives up 36: 32 for the browse button and 4 for the gap between them.
        l.fields[i] = rect(x0 + labelW, y, program ? fieldW - px(36) : fieldW, height);
        if (program) l.browse = rect(x0 + labelW + fieldW - px(32), y, px(32), px(26));
        y += px(32);
    }
    const int noteW = labelW + fieldW;
    const int noteH = std::max(texts.noteHeight ? texts.noteHeight(noteW) : 0, px(74));
    l.note = rect(x0, y, noteW, noteH);
    // The buttons clear both columns. At 96 DPI the rows end at 268, so the smallest note, 74
    // high, puts them at 268 + 74 + 16 = 358, the same as 12 + 346. A note 100 high moves them to
    // 384.
    const int rowY = std::max(m + px(346), y + noteH + px(16));
    const int okW = std::max(texts.ok, texts.cancel) + px(24);
    const int right = x0 + noteW;
    l.cancel = rect(right - px(4) - okW, rowY, okW, px(30));
    l.ok = rect(l.cancel.left - px(8) - okW, rowY, okW, px(30));
    // With the smallest columns at 96 DPI (list 210, labels 92, fields 330) and the smallest note,
    // the client area is 672 by 400.
    l.client = SIZE{right + m, rowY + px(30) + m};
    return l;
}

INT_PTR CALLBACK ToolsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (INT_PTR result = 0; DialogCtlColor(message, wParam, &result)) return result;
    ToolsDialogState* s = StateOf(dialog);
    switch (message) {
    // The state arrives as the parameter given to DialogBoxIndirectParamW. FALSE keeps the focus
    // Create has set; TRUE would let the system choose the first control.
    case WM_INITDIALOG: Create(dialog, *reinterpret_cast<ToolsDialogState*>(lParam)); return FALSE;
    case WM_COMMAND:
        if (s) OnCommand(dialog, *s, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_DPICHANGED:
        if (!s) return FALSE;
        // DPI, then font, then layout: LayOut measures with the new font, and its result is ready
        // before ApplyDpiRect gets the suggested rectangle.
        s->dpi = HIWORD(wParam);
        dialogs::RefreshFont(dialog, s->font, s->dpi);
        return dialogs::ApplyDpiRect(dialog, *reinterpret_cast<const RECT*>(lParam), LayOut(dialog, *s));
    case WM_DESTROY:
        // The dialog owns its font and frees it here. The property goes too, because the state it
        // points to ends with the caller's stack frame.
        if (s && s->font) {
            DeleteObject(s->font);
            s->font = nullptr;
        }
        RemovePropW(dialog, kStateProperty);
        return FALSE;
    default: return FALSE;
    }
}

void ExternalToolsDialog(WindowHost* frame) {
    LoadTools();
    // May live on the stack because the call that shows the dialog returns only after it has
    // closed.
    ToolsDialogState state;
    state.tools = ToolList;
    const std::vector<WORD> dialogTemplate =
        dialogs::MakeTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    const INT_PTR result =
        DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()),
                                frame ? frame->Window() : nullptr, ToolsDialogProc, reinterpret_cast<LPARAM>(&state));
    // Cancel and a dialog that could not be created both end here, with ToolList untouched.
    if (result != IDOK) return;
    ToolList = std::move(state.tools);
    ToolsLoaded = true;
    // The list in memory stays as confirmed even when the file cannot be written.
    const bool saved = SaveTools();
    // The dialog ran a message loop of its own, so the frame is checked again before it shows any
    // message.
    if (!frame || !host::Alive(frame)) return;
    if (!saved) {
        // Read before the calls below can overwrite it. A refusal text goes before the system's
        // error text, and without either the detail stays empty.
        const DWORD error = GetLastError();
        const std::wstring refusal = KeptFileRefusal(ToolsFilePath());
        dialogs::ShowError(frame->Window(), Format(L"Could not save {0}", ToolsFilePath()),
                           !refusal.empty() ? refusal : error ? ErrorText(error) : std::wstring());
    } else if (ToolsWaitForFile()) {
        frame->Notify(Format(L"{0} is held by another program: the tools are saved to it as soon as it lets go.",
                             ToolsFilePath()),
                      8000);
    }
}

// ---- Run Command ----

std::pair<std::wstring, std::wstring> SplitCommandLine(const std::wstring& line) {
    const std::wstring t = Trim(line);
    if (!t.empty() && t[0] == L'"') {
        const size_t close = t.size() < 2 ? std::wstring::npos : t.find(L'"', 1);
        if (close == std::wstring::npos) return {t.substr(1), L""};
        // "C:\My App\a.exe" -x 1, with those quotes, gives C:\My App\a.exe and -x 1. A closing
        // quote at the very end leaves an empty rest.
        return {t.substr(1, close - 1), Trim(std::wstring_view(t).substr(close + 1))};
    }
    const size_t space = t.find(L' ');
    if (space == std::wstring::npos) return {t, L""};
    // Quotes further on stay in the arguments: python "a b.py" gives python and "a b.py" with its
    // quotes.
    return {t.substr(0, space), Trim(std::wstring_view(t).substr(space + 1))};
}

void RememberCommand(std::vector<std::wstring>& history, const std::wstring& command) {
    // Taken out before it is put in front, so a repeated command moves instead of appearing twice:
    // b run again turns {a, b, c} into {b, a, c}.
    std::erase(history, command);
    history.insert(history.begin(), command);
    if (history.size() > kCommandHistoryLimit) history.resize(kCommandHistoryLimit);
}

void RunCommandDialog(WindowHost* frame) {
    std::vector<std::wstring> history = SettingsFile.GetList(L"Run", L"Command");
    // The last command is offered again. The form gets pointers to this string and to the two
    // flags, so they must outlive form.Run.
    std::wstring command = history.empty() ? std::wstring() : history.front();
    bool capture = SettingsFile.GetBool(L"Run", L"Capture", true);
    bool saveFirst = SettingsFile.GetBool(L"Run", L"SaveFirst", true);
    dialogs::Form form(Tr(L"Run Command"), 600);
    form.AddCombo(Tr(L"Command"), history, &command);
    form.AddCheck(Tr(L"Show the output in Orvane's Output panel"), &capture);
    form.AddCheck(Tr(L"Save the current file first"), &saveFirst);
    form.AddNote(Tr(L"Variables: $(FULL_CURRENT_PATH)  $(CURRENT_DIRECTORY)  $(FILE_NAME)  $(NAME_PART)  $(EXT_PART)  "
                    L"$(CURRENT_WORD)  $(CURRENT_LINE)  $(CURRENT_COLUMN)  $(SELECTION)  $(ORVANE_DIRECTORY)\n"
                    L"Example: python \"$(FULL_CURRENT_PATH)\"  or  cmd /c dir \"$(CURRENT_DIRECTORY)\""));
    form.okCaption = Tr(L"Run");
    if (!form.Run(frame ? frame->Window() : nullptr)) return;
    // A blank command is neither remembered nor run. The trimming is only for this test; the
    // history keeps the text as typed.
    if (Trim(command).empty()) return;

    // Remembered as typed, before anything can stop the run.
    RememberCommand(history, command);
    SettingsFile.SetList(L"Run", L"Command", history);
    SettingsFile.SetInt(L"Run", L"Capture", capture ? 1 : 0);
    SettingsFile.SetInt(L"Run", L"SaveFirst", saveFirst ? 1 : 0);

    if (saveFirst && !SaveBeforeRun(frame, kToolSaveCurrent)) return;
    // Split before the variables are put in, so that a value holding spaces or quotes cannot move where
    // the program ends; each value is then checked as a tool's would be. Facts are gathered after the
    // save, so a document saved under a new name gives its new path.
    const auto [program, arguments] = SplitCommandLine(command);
    // Facts are gathered only when the command holds a "$(", since otherwise there is nothing to
    // fill in.
    const bool hasVariables = command.find(L"$(") != std::wstring::npos;
    const ToolFacts facts = hasVariables ? GatherToolFacts(frame) : ToolFacts{};
    Document* doc = frame ? frame->ActiveDoc() : nullptr;
    // The command is given the active document's folder, read after the save; a document still
    // without a path gives an empty one.
    const std::wstring folder = doc && !doc->path.empty() ? ParentFolder(doc->path) : std::wstring();
    const ExpandedTool texts = ExpandToolTexts(facts, program, arguments, folder, false);
    if (!texts.refused.empty()) {
        if (frame)
            frame->Notify(Format(L"{0} was not run: the value of {1} cannot be put safely into its command line.",
                                 texts.command, texts.refused),
                          8000);
        return;
    }
    Start(frame, texts.command, texts.arguments, folder, kToolInputNone,
          capture ? kToolOutputPanel : kToolOutputOwnWindow, texts.command, texts.line);
}
