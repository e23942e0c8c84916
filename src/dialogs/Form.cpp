/*
 * Builds a modal dialog at run time from a list of fields bound to the caller's variables, and
 * turns typed text into numbers within bounds. The Add methods only record fields; Run shows an
 * empty template, and its WM_INITDIALOG makes the controls, lays them out and shows the first
 * page. OK goes through Accept, which reads every control back into the variables, asks the
 * optional check and restores the old values if it refuses. The bound variables must therefore
 * outlive Run. Prompt is a small form with one text and one edit box.
 */
#include "dialogs/Form.h"

#include <algorithm>
#include <cwctype>

#include "base/DarkMode.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "dialogs/DialogTemplate.h"
#include "dialogs/Dialogs.h"
#include "panels/Access.h"

namespace dialogs {

namespace {

// The layout's lengths at 96 DPI.
constexpr int kMargin = 14, kGap = 8, kRowHeight = 26, kBoxMinHeight = 22, kButtonHeight = 30;
// Most of these are lower bounds that Layout raises to fit longer texts; kNumberWidth is instead
// an upper bound, cut down when the input column is narrower.
constexpr int kLabelColumn = 150, kNumberWidth = 110, kButtonFieldWidth = 160, kPageListWidth = 150;
constexpr int kPageListMinHeight = 200, kOkWidth = 92, kButtonFieldHeight = 28, kRadioIndent = 12;

// These kinds put their label in a column to the left of the input. A radio group has its label
// above the options, and the other kinds carry their text in the control itself.
bool HasLabelColumn(Form::Kind kind) {
    return kind == Form::Kind::Edit || kind == Form::Kind::Number || kind == Form::Kind::Choice ||
           kind == Form::Kind::Combo;
}

// Used both to create the label and to measure it, so the column width includes the colon.
std::wstring LabelText(const Form::Field& field) { return Format(L"{0}:", field.label); }

// The buffer has one extra character for the terminating null. The reported length may be larger
// than the text, so the string is cut to the count actually copied, which is 0 for an empty
// window.
std::wstring WindowTextOf(HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The comparison ignores case, because the system's registered spelling of a class can differ from
// the one passed in. If the name cannot be read the buffer stays empty and matches no real class.
bool IsClass(HWND window, const wchar_t* name) {
    wchar_t cls[64] = {};
    GetClassNameW(window, cls, 64);
    return _wcsicmp(cls, name) == 0;
}

// Measures texts in the form's font on the dialog's DC.
class Measure {
public:
    Measure(HWND dialog, HFONT font) : dialog_(dialog), dc_(GetDC(dialog)), old_(SelectObject(dc_, font)) {}
    // The old font goes back into the DC before the release, so the form's font is no longer
    // selected when it is later deleted.
    ~Measure() {
        SelectObject(dc_, old_);
        ReleaseDC(dialog_, dc_);
    }
    // A copy would release the same DC twice.
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;

    int Width(const std::wstring& text) const {
        SIZE size{};
        GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }
    // The height of the text word-wrapped at the width; 0 for an empty text.
    int WrappedHeight(const std::wstring& text, int width) const {
        if (text.empty()) return 0;
        // Callers subtract indents from the content width, so a narrow form can ask for zero or
        // less; one pixel is the least used.
        RECT r{0, 0, std::max(width, 1), 0};
        DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK);
        return r.bottom - r.top;
    }

private:
    // The declaration order matters: dc_ is obtained from the window and old_ by selecting into
    // dc_, and members are initialised in this order.
    HWND dialog_;
    HDC dc_;
    HGDIOBJ old_;
};

// What a field's variable held before a read-back, to put back when OK is rejected.
struct Saved {
    // Accept fills only the members whose pointer the field has bound, and tests the same pointers
    // when it puts them back; the rest keep their defaults.
    std::wstring text;
    int number = 0;
    int64_t number64 = 0;
    bool flag = false;
    bool clamped = false;
};

}  // namespace

// The width is the client width at 96 DPI without a page list. Layout scales it and widens it for
// the page list and for long labels.
Form::Form(std::wstring title, int width) : title(std::move(title)), okCaption(Tr(L"OK")), width(width) {}

// The field joins the page added last. Before the first AddPage that gives page -1, which
// NormalisePages later turns into 0. The Add methods finish the returned field before another one
// is added.
Form::Field& Form::Add(Kind kind, std::wstring label) {
    Field field;
    field.kind = kind;
    field.label = std::move(label);
    field.page = static_cast<int>(pages.size()) - 1;
    fields.push_back(std::move(field));
    return fields.back();
}

void Form::AddPage(std::wstring name) { pages.push_back(std::move(name)); }

void Form::AddText(std::wstring text) { Add(Kind::Text, std::move(text)); }

void Form::AddNote(std::wstring text) { Add(Kind::Note, std::move(text)); }

// The variable supplies the starting text when the dialog opens and takes the result on read-back.
// A null pointer gives an empty box whose text is not stored.
void Form::AddEdit(std::wstring label, std::wstring* value, bool password) {
    Field& field = Add(Kind::Edit, std::move(label));
    field.text = value;
    field.password = password;
}

// The bounds are kept as 64-bit values, so both number overloads share one parsing path and differ
// only in which pointer is set.
void Form::AddNumber(std::wstring label, int* value, int min, int max) {
    Field& field = Add(Kind::Number, std::move(label));
    field.number = value;
    field.min = min;
    field.max = max;
}

// When given, `clamped` tells the caller after read-back whether the typed number had to be moved
// into the range.
void Form::AddNumber(std::wstring label, int64_t* value, int64_t min, int64_t max, bool* clamped) {
    Field& field = Add(Kind::Number, std::move(label));
    field.number64 = value;
    field.min = min;
    field.max = max;
    field.clamped = clamped;
}

void Form::AddCheck(std::wstring caption, bool* value) { Add(Kind::Check, std::move(caption)).flag = value; }

void Form::AddRadio(std::wstring label, std::vector<std::wstring> options, int* selected) {
    Field& field = Add(Kind::Radio, std::move(label));
    field.options = std::move(options);
    field.number = selected;
}

void Form::AddChoice(std::wstring label, std::vector<std::wstring> options, int* selected) {
    Field& field = Add(Kind::Choice, std::move(label));
    field.options = std::move(options);
    field.number = selected;
}

// Unlike AddChoice this binds the text and not an index, so the value may be one that is not among
// the options.
void Form::AddCombo(std::wstring label, std::vector<std::wstring> options, std::wstring* value) {
    Field& field = Add(Kind::Combo, std::move(label));
    field.options = std::move(options);
    field.text = value;
}

void Form::AddButton(std::wstring caption, std::function<void(HWND dialog)> action) {
    Add(Kind::Button, std::move(caption)).action = std::move(action);
}

// Fields added before the first page land on page 0. For example, a text, then AddPage twice, then
// an edit box gives pages -1 and 1, which become 0 and 1. ShowPage compares page numbers exactly,
// so this has to run before the controls are shown.
void Form::NormalisePages() {
    for (Field& field : fields)
        if (pages.empty() || field.page < 0) field.page = 0;
}

// The pages are settled before the hook is asked, so a test sees the same page numbers as the real
// dialog. A dialog that cannot be created returns something other than IDOK and counts as
// cancelled.
bool Form::Run(HWND owner) {
    NormalisePages();
    if (const Hooks* hooks = CurrentHooks(); hooks && hooks->form) return hooks->form(owner, *this);
    std::vector<WORD> words = MakeTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    // The template holds no fields; `this` travels as the init parameter, and CreateControls adds
    // the controls from it.
    const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(words.data()),
                                                   owner, DialogProc, reinterpret_cast<LPARAM>(this));
    // The controls draw with this font, so it is deleted only after the modal call has returned
    // and they are gone.
    if (font) DeleteObject(font);
    font = nullptr;
    pageList = nullptr;
    // The handles are dead now. Clearing them leaves the form ready for another Run, and Layout
    // and ReadBack skip fields without controls.
    for (Field& field : fields) field.controls.clear();
    return result == IDOK;
}

void Form::CreateControls(HWND dialog) {
    SetWindowTextW(dialog, title.c_str());
    // The form lays itself out for a new DPI; the dialog manager must not scale it as well.
    SetDialogDpiChangeBehaviorIfPresent(dialog, DDC_DISABLE_ALL, DDC_DISABLE_ALL);
    dpi = GetDpiForWindow(dialog);
    if (!dpi) dpi = GetDpiForSystem();
    if (!dpi) dpi = 96;
    if (font) DeleteObject(font);
    font = CreateUiFont(dpi, 0, false);

    HINSTANCE instance = GetModuleHandleW(nullptr);
    // Position and size are placeholders until Layout runs. Creation order is also the tab order,
    // which is why the page list comes first and OK and Cancel last.
    auto make = [&](DWORD exStyle, const wchar_t* cls, const std::wstring& text, DWORD style, int id) {
        HWND control = CreateWindowExW(exStyle, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, dialog,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return control;
    };

    pageList = nullptr;
    if (!pages.empty()) {
        pageList = make(WS_EX_CLIENTEDGE, L"ListBox", std::wstring(),
                        WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, kPageListId);
        for (const std::wstring& name : pages) SendMessageW(pageList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        SendMessageW(pageList, LB_SETCURSEL, 0, 0);
        access::SetAccessibleName(pageList, Tr(L"Pages"));
    }

    int id = kFirstFieldId;
    for (Field& field : fields) {
        field.firstId = id;
        field.controls.clear();
        // Each control takes the next id, so a labelled radio group with three options uses four
        // consecutive ids from firstId on.
        auto add = [&](DWORD exStyle, const wchar_t* cls, const std::wstring& text, DWORD style) {
            HWND control = make(exStyle, cls, text, style, id++);
            field.controls.push_back(control);
            return control;
        };
        // The label is created before the input. Layout and ReadBack depend on this: they take the
        // last control as the input, and more than one control means that there is a label.
        if (HasLabelColumn(field.kind) && !field.label.empty())
            add(0, L"Static", LabelText(field), SS_LEFT | SS_CENTERIMAGE);
        switch (field.kind) {
        case Kind::Text:
        case Kind::Note: add(0, L"Static", field.label, SS_LEFT); break;
        case Kind::Edit:
            add(WS_EX_CLIENTEDGE, L"Edit", field.text ? *field.text : std::wstring(),
                WS_TABSTOP | ES_AUTOHSCROLL | (field.password ? ES_PASSWORD : 0));
            break;
        case Kind::Number:
            // The 64-bit variable is looked at first, then the int one; an unbound field shows 0.
            add(WS_EX_CLIENTEDGE, L"Edit",
                std::to_wstring(field.number64 ? *field.number64 : field.number ? *field.number : 0),
                WS_TABSTOP | ES_AUTOHSCROLL);
            break;
        case Kind::Check: {
            HWND box = add(0, L"Button", field.label, WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE);
            if (field.flag && *field.flag) SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
            break;
        }
        case Kind::Radio: {
            if (!field.label.empty()) add(0, L"Static", LabelText(field), SS_LEFT);
            for (size_t i = 0; i < field.options.size(); ++i) {
                // WS_GROUP on the first option starts a new group, so checking an option clears
                // only its siblings and not those of another radio field.
                HWND option = add(0, L"Button", field.options[i],
                                  WS_TABSTOP | BS_AUTORADIOBUTTON | BS_MULTILINE | (i == 0 ? WS_GROUP : 0));
                // An index outside the options leaves all of them unchecked, and ReadBack then
                // leaves the variable as it was.
                if (field.number && *field.number == static_cast<int>(i)) SendMessageW(option, BM_SETCHECK, BST_CHECKED, 0);
            }
            break;
        }
        case Kind::Choice:
        case Kind::Combo: {
            const bool choice = field.kind == Kind::Choice;
            HWND combo = add(0, L"ComboBox", std::wstring(),
                             WS_TABSTOP | WS_VSCROLL | CBS_NOINTEGRALHEIGHT |
                                 (choice ? CBS_DROPDOWNLIST : CBS_DROPDOWN | CBS_AUTOHSCROLL));
            // Drawing is off while the options go in, so a long list is not repainted for each
            // one.
            SendMessageW(combo, WM_SETREDRAW, FALSE, 0);
            for (const std::wstring& option : field.options)
                SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(option.c_str()));
            SendMessageW(combo, WM_SETREDRAW, TRUE, 0);
            // A choice is set by index, and an index beyond the list selects nothing. A combo
            // shows its text whether or not it is an option.
            if (choice)
                SendMessageW(combo, CB_SETCURSEL, field.number ? static_cast<WPARAM>(*field.number) : 0, 0);
            else if (field.text)
                SetWindowTextW(combo, field.text->c_str());
            break;
        }
        case Kind::Button: add(0, L"Button", field.label, WS_TABSTOP | BS_PUSHBUTTON); break;
        }
        id = NextFieldId(id);
    }

    make(0, L"Button", okCaption, WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK);
    make(0, L"Button", Tr(L"Cancel"), WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL);

    // Over the owner's rectangle, or the work area: centred across, a third of the way down.
    const SIZE outer = WindowSizeForClient(dialog, Layout(dialog));
    RECT area{};
    // For a popup window GetParent returns the owner.
    HWND owner = GetParent(dialog);
    if (!owner || !GetWindowRect(owner, &area)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    // With an owner 1000 wide and 900 high at (100, 0) and a dialog of 440 by 300, the corner is
    // 100 + 560 / 2 = 380 across and 600 / 3 = 200 down.
    SetWindowPos(dialog, nullptr, area.left + (area.right - area.left - outer.cx) / 2,
                 area.top + (area.bottom - area.top - outer.cy) / 3, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);

    // All controls were created visible, and selecting a list item by message sends no
    // LBN_SELCHANGE, so the other pages have to be hidden here.
    ShowPage(0);

    const bool dark = IsDarkTheme();
    SetDarkTitleBar(dialog, dark);
    // This reaches only children that already exist, so it follows the creation of every control.
    EnumChildWindows(dialog, ThemeChildProc, dark ? 1 : 0);

    // The first input of the first page takes the focus; an edit box's text is selected for typing over.
    for (const Field& field : fields) {
        if (field.page != 0) continue;
        // Labels are Static controls and take no input; a field that consists only of text is
        // passed over.
        auto input = std::find_if(field.controls.begin(), field.controls.end(),
                                  [](HWND control) { return !IsClass(control, L"Static"); });
        if (input == field.controls.end()) continue;
        if (IsClass(*input, L"Edit")) SendMessageW(*input, EM_SETSEL, 0, -1);
        SetFocus(*input);
        break;
    }
}

// Places every control for the current dpi and font and returns the client size that holds them;
// the caller sizes the window. It measures all texts first, because the column widths are shared
// by all pages.
SIZE Form::Layout(HWND dialog) {
    const int d = static_cast<int>(dpi ? dpi : 96);
    auto scale = [d](int length) { return MulDiv(length, d, 96); };
    const int margin = scale(kMargin), gap = scale(kGap), row = scale(kRowHeight), boxMin = scale(kBoxMinHeight);
    const int boxIndent = scale(6) + GetSystemMetricsForDpi(SM_CXMENUCHECK, static_cast<UINT>(d));
    Measure measure(dialog, font);

    int labelColumn = scale(kLabelColumn), buttonWidth = scale(kButtonFieldWidth);
    bool labelled = false;
    for (const Field& field : fields) {
        if (HasLabelColumn(field.kind) && !field.label.empty()) {
            labelled = true;
            labelColumn = std::max(labelColumn, scale(4) + measure.Width(LabelText(field)));
        }
        if (field.kind == Kind::Button) buttonWidth = std::max(buttonWidth, scale(24) + measure.Width(field.label));
    }
    int pageListWidth = 0;
    if (pageList) {
        pageListWidth = scale(kPageListWidth);
        for (const std::wstring& name : pages) pageListWidth = std::max(pageListWidth, scale(16) + measure.Width(name));
    }
    const int okWidth = std::max({scale(kOkWidth), scale(24) + measure.Width(okCaption), scale(24) + measure.Width(Tr(L"Cancel"))});
    const int left = margin + (pageList ? pageListWidth + margin : 0);
    int content = scale(width) - 2 * margin;
    // The form grows by what the label column gained, so the inputs keep their width. At 96 DPI
    // and width 440 the content is 412; a column of 200 instead of 150 makes it 462, and the input
    // is 462 - 200 - 8 = 254, the same as 412 - 150 - 8.
    if (labelled) content += labelColumn - scale(kLabelColumn);
    content = std::max(content, 0);
    const int inputX = labelled ? left + labelColumn + scale(8) : left;
    const int inputWidth = labelled ? content - labelColumn - scale(8) : content;

    // One running top per page. The pages lie over each other in the same area, so each starts at
    // the margin and grows on its own.
    std::vector<int> ys(std::max<size_t>(pages.size(), 1), margin);
    for (Field& field : fields) {
        if (field.controls.empty()) continue;
        int& y = ys[static_cast<size_t>(std::clamp(field.page, 0, static_cast<int>(ys.size()) - 1))];
        auto place = [](HWND control, int x, int top, int w, int h) { MoveWindow(control, x, top, w, h, TRUE); };
        switch (field.kind) {
        case Kind::Text:
        case Kind::Note: {
            const int height = measure.WrappedHeight(field.label, content);
            place(field.controls[0], left, y, content, height);
            y += height + gap;
            break;
        }
        case Kind::Check: {
            const int height = std::max(boxMin, scale(6) + measure.WrappedHeight(field.label, content - boxIndent));
            place(field.controls[0], left, y, content, height);
            y += height + scale(4);
            break;
        }
        case Kind::Radio: {
            size_t next = 0;
            if (!field.label.empty()) {
                const int height = std::max(scale(20), measure.WrappedHeight(LabelText(field), content));
                place(field.controls[next++], left, y, content, height);
                y += height + scale(2);
            }
            const int indent = scale(kRadioIndent);
            // `next` counts controls and `i` options; they differ by one when the label has taken
            // the first control.
            for (size_t i = 0; i < field.options.size() && next < field.controls.size(); ++i, ++next) {
                const int height =
                    std::max(boxMin, scale(6) + measure.WrappedHeight(field.options[i], content - indent - boxIndent));
                place(field.controls[next], left + indent, y, content - indent, height);
                y += height + scale(2);
            }
            y += gap;
            break;
        }
        case Kind::Button:
            place(field.controls[0], left, y, buttonWidth, scale(kButtonFieldHeight));
            y += scale(kButtonFieldHeight) + gap;
            break;
        case Kind::Edit:
        case Kind::Number:
        case Kind::Choice:
        case Kind::Combo: {
            // An input without a label still starts at inputX, in line with the labelled ones.
            if (field.controls.size() > 1) place(field.controls[0], left, y, labelColumn, row);
            HWND input = field.controls.back();
            if (field.kind == Kind::Edit) {
                place(input, inputX, y, inputWidth, row);
                y += row;
            } else if (field.kind == Kind::Number) {
                place(input, inputX, y, std::min(scale(kNumberWidth), inputWidth), row);
                y += row;
            } else {
                // The height given to a combo box includes its drop-down list, while its window
                // rectangle covers only the closed box. Advancing by the drop height would leave a
                // large hole below it.
                RECT closed{};
                GetWindowRect(input, &closed);
                const int closedHeight = closed.bottom - closed.top;
                place(input, inputX, y, inputWidth, ComboDropHeight(input, static_cast<UINT>(d)));
                y += std::max(row, closedHeight);
            }
            y += gap;
            break;
        }
        }
    }

    // The tallest page sets the height, so the window and the buttons stay put when the page
    // changes.
    int bottom = *std::max_element(ys.begin(), ys.end());
    if (pageList) {
        MoveWindow(pageList, margin, margin, pageListWidth, std::max(scale(kPageListMinHeight), bottom - margin), TRUE);
        // If the fields end at 120 at 96 DPI, the list is still 200 high from 14 down, so the
        // bottom becomes 214 and the buttons start at 220.
        bottom = std::max(bottom, margin + scale(kPageListMinHeight));
    }
    const int clientWidth = left + content + margin;
    const int buttonTop = bottom + scale(6), buttonHeight = scale(kButtonHeight);
    // Both buttons are placed from the right edge. With a client width of 440 and buttons of 92,
    // Cancel starts at 334 and OK at 234, which leaves 8 between them.
    MoveWindow(GetDlgItem(dialog, IDOK), clientWidth - 2 * okWidth - margin - scale(8), buttonTop, okWidth, buttonHeight, TRUE);
    MoveWindow(GetDlgItem(dialog, IDCANCEL), clientWidth - okWidth - margin, buttonTop, okWidth, buttonHeight, TRUE);
    return SIZE{clientWidth, buttonTop + buttonHeight + margin};
}

// Hidden controls keep their contents, so ReadBack can read the fields of every page whichever one
// is showing.
void Form::ShowPage(int page) {
    for (const Field& field : fields)
        for (HWND control : field.controls) ShowWindow(control, field.page == page ? SW_SHOW : SW_HIDE);
}

// Copies the controls into the bound variables without asking the check; unbound fields are
// skipped. Accept and the button fields both call it.
void Form::ReadBack() {
    for (Field& field : fields) {
        if (field.controls.empty()) continue;
        HWND input = field.controls.back();
        switch (field.kind) {
        case Kind::Edit:
        case Kind::Combo:
            if (field.text) *field.text = WindowTextOf(input);
            break;
        case Kind::Number: {
            bool clamped = false;
            // The box itself keeps the typed text; only the variable gets the value moved into the
            // range.
            const int64_t value = ParseNumber64(WindowTextOf(input), field.min, field.max, &clamped);
            if (field.number) *field.number = static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
            if (field.number64) *field.number64 = value;
            if (field.clamped) *field.clamped = clamped;
            break;
        }
        case Kind::Check:
            if (field.flag) *field.flag = SendMessageW(input, BM_GETCHECK, 0, 0) == BST_CHECKED;
            break;
        case Kind::Radio: {
            int position = 0;
            for (HWND control : field.controls) {
                // The label is not a Button and must not count. With a label and the options A, B,
                // C and B checked, A raises the position to 1 and B stores it.
                if (!IsClass(control, L"Button")) continue;
                if (field.number && SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED) {
                    *field.number = position;
                    break;
                }
                ++position;
            }
            break;
        }
        case Kind::Choice:
            // A drop-down list can only be set, never cleared: nothing chosen means the variable held
            // a value outside the list and the user left it alone.
            if (field.number) {
                const int chosen = static_cast<int>(SendMessageW(input, CB_GETCURSEL, 0, 0));
                // A list without options has no selection, so its variable becomes -1.
                if (chosen >= 0 || field.options.empty()) *field.number = chosen;
            }
            break;
        case Kind::Text:
        case Kind::Note:
        case Kind::Button: break;
        }
    }
}

void Form::Accept(HWND dialog) {
    // Everything is saved before the first variable is overwritten, so two fields bound to the
    // same variable both restore its original value.
    std::vector<Saved> saved(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].text) saved[i].text = *fields[i].text;
        if (fields[i].number) saved[i].number = *fields[i].number;
        if (fields[i].number64) saved[i].number64 = *fields[i].number64;
        if (fields[i].clamped) saved[i].clamped = *fields[i].clamped;
        if (fields[i].flag) saved[i].flag = *fields[i].flag;
    }
    ReadBack();
    // The check runs after the read-back, so it can judge the caller's variables directly. It gets
    // the dialog's window, which it can use as owner for a message.
    if (!check || check(dialog)) {
        EndDialog(dialog, IDOK);
        return;
    }
    // The dialog stays open and may still be cancelled: the caller's variables must not keep values
    // the user never confirmed.
    for (size_t i = 0; i < fields.size(); ++i) {
        // Only the variables go back; the controls keep what the user typed, so it can be
        // corrected.
        if (fields[i].text) *fields[i].text = std::move(saved[i].text);
        if (fields[i].number) *fields[i].number = saved[i].number;
        if (fields[i].number64) *fields[i].number64 = saved[i].number64;
        if (fields[i].clamped) *fields[i].clamped = saved[i].clamped;
        if (fields[i].flag) *fields[i].flag = saved[i].flag;
    }
}

INT_PTR CALLBACK Form::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (INT_PTR brush = 0; DialogCtlColor(message, wParam, &brush)) return brush;
    // Null until WM_INITDIALOG has stored the pointer. Messages that arrive earlier must not touch
    // the form, hence the tests below.
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        reinterpret_cast<Form*>(lParam)->CreateControls(dialog);
        return FALSE;  // the focus is set
    case WM_COMMAND: {
        if (!form) return FALSE;
        const int id = LOWORD(wParam);
        if (id == IDOK) {
            form->Accept(dialog);
            return TRUE;
        }
        // Esc and the close box arrive here as IDCANCEL too, through the dialog manager.
        if (id == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        if (id == kPageListId) {
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                const auto page = static_cast<int>(SendMessageW(form->pageList, LB_GETCURSEL, 0, 0));
                if (page >= 0) form->ShowPage(page);
            }
            return TRUE;
        }
        for (Field& field : form->fields) {
            if (field.kind != Kind::Button || !field.action || field.controls.empty() ||
                GetDlgCtrlID(field.controls[0]) != id)
                continue;
            // The action sees in the bound variables what the controls show at this moment.
            form->ReadBack();
            // The copy stays alive even if the action changes the form's fields, and the loop is
            // left right after the call.
            const std::function<void(HWND)> action = field.action;
            action(dialog);
            return TRUE;
        }
        return FALSE;
    }
    case WM_DPICHANGED: {
        if (!form) return FALSE;
        // The new dpi comes first, since the font and the layout both depend on it; Layout then
        // measures with the renewed font.
        form->dpi = HIWORD(wParam) ? HIWORD(wParam) : 96;
        RefreshFont(dialog, form->font, form->dpi);
        const SIZE client = form->Layout(dialog);
        return ApplyDpiRect(dialog, *reinterpret_cast<const RECT*>(lParam), client);
    }
    default: return FALSE;
    }
}

// Skips leading spaces, takes one optional sign and reads digits up to the first other character.
// "12px" gives 12, "1,000" gives 1, and a text without digits gives 0. The range applies
// afterwards, so an empty text with the range 1 to 10 gives 1 and reports it as clamped.
int64_t ParseNumber64(std::wstring_view text, int64_t min, int64_t max, bool* clamped) {
    text = text.substr(0, 63);
    size_t i = 0;
    while (i < text.size() && std::iswspace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    // The magnitude, saturating one past the lowest value's, which is far enough to tell either end.
    constexpr uint64_t kPast = static_cast<uint64_t>(INT64_MAX) + 2;
    uint64_t magnitude = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        const auto digit = static_cast<uint64_t>(text[i] - L'0');
        // The test comes before the multiplication, so the product cannot overflow. Once the
        // magnitude has reached kPast, further digits leave it there.
        magnitude = magnitude > (kPast - digit) / 10 ? kPast : magnitude * 10 + digit;
    }
    int64_t value = 0;
    bool outside = false;
    if (negative) {
        // The negative side reaches one further: 9223372036854775808 is valid with a minus sign
        // and too large without one.
        outside = magnitude > static_cast<uint64_t>(INT64_MAX) + 1;
        // Negating in unsigned arithmetic also works for the lowest value, whose magnitude has no
        // positive int64_t.
        value = outside ? INT64_MIN : static_cast<int64_t>(0 - magnitude);
    } else {
        outside = magnitude > static_cast<uint64_t>(INT64_MAX);
        value = outside ? INT64_MAX : static_cast<int64_t>(magnitude);
    }
    if (value < min) {
        value = min;
        outside = true;
    }
    if (value > max) {
        value = max;
        outside = true;
    }
    if (clamped) *clamped = outside;
    return value;
}

// The cast loses nothing, because the result lies between two int bounds.
int ParseNumber(std::wstring_view text, int min, int max) { return static_cast<int>(ParseNumber64(text, min, max)); }

bool Prompt(HWND owner, const wchar_t* title, const wchar_t* text, std::wstring* value) {
    if (const Hooks* hooks = CurrentHooks(); hooks && hooks->prompt) {
        // The hook works on a copy, so the caller's value changes only when it answers OK, as with
        // the real dialog.
        std::wstring answer = value ? *value : std::wstring();
        const bool ok = hooks->prompt(owner, title ? title : L"", text ? text : L"", answer);
        if (ok && value) *value = answer;
        return ok;
    }
    Form form(title ? title : L"", 440);
    form.AddText(text ? text : L"");
    // The empty label makes no label control, so the box spans the full width below the text.
    form.AddEdit(std::wstring(), value, false);
    return form.Run(owner);
}

bool Prompt(HWND owner, const std::wstring& title, const std::wstring& text, std::wstring& value) {
    return Prompt(owner, title.c_str(), text.c_str(), &value);
}

}  // namespace dialogs
