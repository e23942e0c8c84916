// The form builder behind the program's small dialogs (Preferences, Go to Time, the text-tool and
// connection options, every one-line question): a modal dialog described as a list of fields bound
// to the caller's own variables.
//
// Using a form:
//     dialogs::Form form(Tr(L"Number Lines"), 420);       // title, width at 96 DPI (usually 380 to 600)
//     form.AddNumber(Tr(L"Start at"), &start, 0, 1000000); // fields appear in the order added
//     form.AddCheck(Tr(L"Pad with zeros"), &pad);
//     form.check = [&](HWND dialog) { ... return ok; };    // optional validation of OK
//     if (form.Run(owner)) Apply(start, pad);
//
// - Binding: each adder takes a pointer to the caller's variable (it must outlive Run). The form shows
//   the variable's value and writes the control's state back only when OK is pressed or a Button
//   field's action is about to run (ReadBack); Cancel, Esc and the close box change nothing. A null
//   pointer shows a default (empty, unticked, first item, 0) and is never written.
// - Field kinds: Text and Note (a wrapped static text), Edit (one line, optionally a password), Number
//   (decimal, bound to an int or an int64_t, clamped to its bounds, never rejected: text without
//   digits is 0 and then the nearest bound; a caller that must not take a clamped value for the one
//   typed asks to be told through `clamped`), Check, Radio (one button per option; the int is the
//   chosen index), Choice (drop-down list; the int is the selected index, -1 when the list is empty;
//   a value outside the list shows nothing chosen and stays as it was unless the user chooses an
//   item), Combo (editable drop-down bound to a string), Button (runs its action with the dialog
//   window, after the values were read back).
//   Edit, Number, Choice and Combo fields with a label get it in a left column ("{0}:"); the column
//   grows with the widest label.
// - Pages: AddPage starts a page; a list at the left (control id 900) switches between them. Fields
//   added before the first AddPage go on the first page.
// - Validation: `check` runs on OK after the read-back, with the dialog window (the owner of an error
//   box); false keeps the dialog open and puts every bound variable back to what it held before that
//   read-back, so a later Cancel leaves the caller's state as it was.
// - Control ids: OK is IDOK, Cancel IDCANCEL, the page list kPageListId; each field's windows take
//   consecutive ids from Field::firstId (1000 for the first field, then NextFieldId). A Button action
//   or `check` can reach the controls through Field::controls or GetDlgItem.
// - Layout: all lengths are at 96 DPI scaled to the dialog's DPI; the dialog lays itself out again on
//   WM_DPICHANGED. It opens over its owner (or the work area), themed for the current theme, with the
//   focus on the first input of the first page (an edit box's text selected).
#pragma once
#include <windows.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dialogs {

class Form {
public:
    enum class Kind { Text = 0, Edit = 1, Number = 2, Check = 3, Radio = 4, Choice = 5, Combo = 6, Button = 7, Note = 8 };

    struct Field {
        Kind kind = Kind::Text;
        // The text of a Text or Note field, the caption of a Check or Button field, the label of the
        // others (may be empty: then no label window).
        std::wstring label;
        std::wstring* text = nullptr;  // Edit, Combo
        int* number = nullptr;         // Number; the selected index of Radio and Choice
        int64_t* number64 = nullptr;   // Number bound to a 64-bit variable (then `number` is null)
        bool* clamped = nullptr;       // Number: set at read-back to whether the typed value lay past a bound
        bool* flag = nullptr;          // Check
        std::vector<std::wstring> options;  // Radio, Choice, Combo, in display order
        int64_t min = INT_MIN, max = INT_MAX;  // Number
        bool password = false;              // Edit
        int page = 0;                       // index into `pages`
        std::function<void(HWND dialog)> action;  // Button
        // While the dialog runs: the field's windows in creation order (the input is the last one),
        // and the id of the first.
        std::vector<HWND> controls;
        int firstId = 0;
    };

    static constexpr int kPageListId = 900;
    static constexpr int kFirstFieldId = 1000;

    // The title is shown as given (callers translate it); OK is captioned Tr("OK").
    Form(std::wstring title, int width);
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Starts a page: fields added afterwards go on it.
    void AddPage(std::wstring name);
    void AddText(std::wstring text);
    void AddNote(std::wstring text);
    void AddEdit(std::wstring label, std::wstring* value, bool password = false);
    void AddNumber(std::wstring label, int* value, int min, int max);
    // A number of the whole 64-bit range or any part of it; *clamped, when given, tells on OK whether
    // the typed value lay past a bound (beyond 64 bits, say) and was clamped.
    void AddNumber(std::wstring label, int64_t* value, int64_t min, int64_t max, bool* clamped = nullptr);
    void AddCheck(std::wstring caption, bool* value);
    void AddRadio(std::wstring label, std::vector<std::wstring> options, int* selected);
    void AddChoice(std::wstring label, std::vector<std::wstring> options, int* selected);
    void AddCombo(std::wstring label, std::vector<std::wstring> options, std::wstring* value);
    void AddButton(std::wstring caption, std::function<void(HWND dialog)> action);

    // Shows the form modally over the owner (may be null). True when it ended with OK. Tests stand in
    // for the user with the `form` hook of Dialogs.h.
    bool Run(HWND owner);

    // Run on OK after the read-back; false keeps the dialog open (and puts the variables back).
    std::function<bool(HWND dialog)> check;
    std::wstring title;
    std::wstring okCaption;
    int width;
    std::vector<Field> fields;
    std::vector<std::wstring> pages;
    // While the dialog runs: its UI font (owned by the form), the page list, and the DPI it is laid
    // out for.
    HFONT font = nullptr;
    HWND pageList = nullptr;
    UINT dpi = 96;

    // ---- The dialog's own steps (public for the dialog procedure and for tests) ----

    // Puts fields before the first page, or every field of a form without pages, on page 0.
    void NormalisePages();
    // At WM_INITDIALOG: creates, lays out, places, themes and focuses the controls.
    void CreateControls(HWND dialog);
    // Places every control for `dpi` and returns the client size the form needs.
    SIZE Layout(HWND dialog);
    // Shows the windows of the page's fields and hides the others.
    void ShowPage(int page);
    // Copies every input's state into the variable it is bound to.
    void ReadBack();
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

private:
    Field& Add(Kind kind, std::wstring label);
    // The OK button: read back, then `check`; a rejection restores the variables.
    void Accept(HWND dialog);
};

// The value of a Number field's text: the first 63 characters read as a decimal integer as the C
// library does (leading white space, an optional sign, digits up to the first other character, 0
// without digits, saturating beyond 64 bits), then clamped to min..max. *clamped, when given, tells
// whether the value read lay outside min..max (or beyond 64 bits).
int64_t ParseNumber64(std::wstring_view text, int64_t min, int64_t max, bool* clamped = nullptr);
// The same for a field bound to an int.
int ParseNumber(std::wstring_view text, int min, int max);
// The id of the next field's first window, given the id after the last window of a field.
constexpr int NextFieldId(int idAfterLast) { return (idAfterLast / 100 + 1) * 100; }

// A one-line question: a 440-wide form with the text and an edit box holding *value, fully selected.
// True on OK with *value replaced; false (unchanged) on Cancel, Esc or closing. Replaced by the
// `prompt` hook of Dialogs.h in tests.
bool Prompt(HWND owner, const wchar_t* title, const wchar_t* text, std::wstring* value);
bool Prompt(HWND owner, const std::wstring& title, const std::wstring& text, std::wstring& value);
// The control ids of the prompt's text and of its edit box.
constexpr int kPromptText = Form::kFirstFieldId;
constexpr int kPromptEdit = NextFieldId(Form::kFirstFieldId + 1);

}  // namespace dialogs
