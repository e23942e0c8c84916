// The form builder: its number parsing, control ids and pages as plain functions; real forms run
// modally under Wine and answered by a watcher thread as a user would; and forms made modeless on this
// thread to check their layout against texts measured in their own font.
#include "support/RecordingPropServices.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "base/DarkMode.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "dialogs/DialogTemplate.h"
#include "dialogs/DialogTestSupport.h"
#include "dialogs/Form.h"

// Rectangles compared and printed as such.
bool operator==(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }
// RECT is a global type, so this printer and the comparison above must stay outside the unnamed
// namespace: googletest finds both by argument-dependent lookup, which searches the namespace of
// the type. Without the printer a failed comparison would show raw bytes instead of the four
// edges.
void PrintTo(const RECT& r, std::ostream* out) { *out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}"; }

namespace {

using dialogs::Form;
using dialogtest::RunActed;
using dialogtest::WindowText;

TEST(FormNumber, ParsesLikeTheCLibraryAndClampsToTheBounds) {
    // 62 zeros and "12" make 64 characters. The 63 that count end with the 1, so the last case
    // expects 1; reading the whole text would give 12.
    const std::wstring longZeros = std::wstring(62, L'0') + L"12";  // only the first 63 characters count
    struct Case {
        std::wstring text;
        int min, max;
        int expected;
    } cases[] = {
        {L"250", 1, 100, 100},
        {L"-5", 1, 100, 1},
        {L"abc", 1, 100, 1},  // no digits: 0, then the nearest bound
        {L"", 1, 100, 1},
        {L" 42x", 1, 100, 42},
        {L"\t+7", 1, 100, 7},
        {L"- 3", -10, 10, 0},  // a sign must be followed by digits
        {L"-0012", INT_MIN, INT_MAX, -12},
        {L"2147483647", INT_MIN, INT_MAX, INT_MAX},
        {L"2147483648", INT_MIN, INT_MAX, INT_MAX},
        {L"99999999999999999999999", INT_MIN, INT_MAX, INT_MAX},
        {L"-2147483648", INT_MIN, INT_MAX, INT_MIN},
        {L"-99999999999999999999999", INT_MIN, INT_MAX, INT_MIN},
        {L"99999999999", 0, 5000, 5000},
        {longZeros, INT_MIN, INT_MAX, 1},
    };
    // The text goes into the failure message as UTF-8 because googletest's message stream takes
    // narrow characters.
    for (const Case& c : cases) EXPECT_EQ(dialogs::ParseNumber(c.text, c.min, c.max), c.expected) << ToUtf8(c.text);
}

// Pairs of neighbours fix the exact ends: INT64_MAX itself is not clamped, one more is, and the
// same holds for INT64_MIN.
TEST(FormNumber, A64BitNumberSaturatesBeyond64BitsAndTellsWhatWasClamped) {
    struct Case {
        std::wstring text;
        int64_t min, max;
        int64_t expected;
        // True when the result differs from the number read. That covers "abc" too: it reads as 0,
        // which lies below the minimum 1 and is raised to it.
        bool clamped;
    } cases[] = {
        {L"3000000000", INT64_MIN, INT64_MAX, 3000000000, false},
        {L"-3000000000", INT64_MIN, INT64_MAX, -3000000000, false},
        {L"9223372036854775807", INT64_MIN, INT64_MAX, INT64_MAX, false},
        {L"9223372036854775808", INT64_MIN, INT64_MAX, INT64_MAX, true},
        {L"-9223372036854775808", INT64_MIN, INT64_MAX, INT64_MIN, false},
        {L"-9223372036854775809", INT64_MIN, INT64_MAX, INT64_MIN, true},
        {L"18446744073709551617", INT64_MIN, INT64_MAX, INT64_MAX, true},  // 2^64 + 1 does not wrap to 1
        {L"-99999999999999999999999", INT64_MIN, INT64_MAX, INT64_MIN, true},
        {L"abc", 1, 100, 1, true},  // no digits: 0, then the nearest bound
        {L" 42x", 1, 100, 42, false},
        {L"250", 1, 100, 100, true},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so a call that left the flag unwritten would
        // fail the case.
        bool clamped = !c.clamped;
        EXPECT_EQ(dialogs::ParseNumber64(c.text, c.min, c.max, &clamped), c.expected) << ToUtf8(c.text);
        EXPECT_EQ(clamped, c.clamped) << ToUtf8(c.text);
    }
}

// The argument is the first id the last field did not use. The cases follow (id / 100 + 1) * 100:
// 1151 gives 1200, and an exact hundred moves on as well, so 1100 gives 1200 and not 1100.
TEST(FormIds, EachFieldStartsAtTheNextHundred) {
    struct Case {
        int idAfterLast, next;
    } cases[] = {{1001, 1100}, {1002, 1100}, {1099, 1100}, {1100, 1200}, {1151, 1200}, {1199, 1200}, {1200, 1300}};
    for (const Case& c : cases) EXPECT_EQ(dialogs::NextFieldId(c.idAfterLast), c.next) << c.idAfterLast;
}

TEST(FormPages, FieldsBeforeTheFirstPageGoOnIt) {
    int n = 0;
    Form paged(L"Paged", 400);
    paged.AddText(L"before any page");
    paged.AddPage(L"General");
    paged.AddNumber(L"Tab width", &n, 1, 16);
    paged.AddPage(L"Files");
    paged.AddNote(L"on the second page");
    std::vector<int> added;
    for (const Form::Field& f : paged.fields) added.push_back(f.page);
    // Until the pages are normalised, -1 marks a field added before the first AddPage; later
    // fields carry the zero-based index of the page added last.
    EXPECT_EQ(added, (std::vector<int>{-1, 0, 1}));
    paged.NormalisePages();
    std::vector<int> normalised;
    for (const Form::Field& f : paged.fields) normalised.push_back(f.page);
    EXPECT_EQ(normalised, (std::vector<int>{0, 0, 1}));

    // Without pages every field is on the one page, whatever a caller put in.
    Form plain(L"Plain", 400);
    plain.AddText(L"a");
    plain.AddText(L"b");
    // Set directly, past the builder's methods, to give the field a page number no AddPage call
    // stands behind.
    plain.fields[1].page = 3;
    plain.NormalisePages();
    EXPECT_EQ(plain.fields[0].page, 0);
    EXPECT_EQ(plain.fields[1].page, 0);
}

// The caller's variables of the form below.
struct Values {
    // The order of the members matters: the test of OK and Cancel fills an expected Values by
    // position, so a member added or moved here must be added or moved there too.
    std::wstring name = L"notes";
    std::wstring secret = L"hunter2";
    int count = 5;
    bool wrap = true;
    // Radio groups and drop-down lists store the zero-based index of the option, so 1 stands for
    // "Centre" here and the encoding 2 for "ANSI".
    int align = 1;
    int encoding = 2;
    std::wstring separator = L";";
    // No item can match this, as its list is empty. OK turns it into -1, while Cancel leaves the
    // 7.
    int empty = 7;
};

// A form with every kind of field, bound to the values.
void Build(Form& form, Values& v) {
    // The order of these calls gives the field indexes the tests use: 0 text, 1 name, 2 password,
    // 3 count, 4 check box, 5 radio group, 6 encoding, 7 separator, 8 empty list, 9 note. A field
    // put in between shifts those after it.
    form.AddText(L"Every kind of field.");
    form.AddEdit(L"Name", &v.name);
    form.AddEdit(L"Password", &v.secret, true);
    form.AddNumber(L"Count", &v.count, 1, 100);
    form.AddCheck(L"Wrap long lines", &v.wrap);
    form.AddRadio(L"Align", {L"Left", L"Centre", L"Right"}, &v.align);
    form.AddChoice(L"Encoding", {L"UTF-8", L"UTF-16 LE", L"ANSI"}, &v.encoding);
    form.AddCombo(L"Separator", {L",", L";", L"Tab"}, &v.separator);
    form.AddChoice(L"Nothing to choose", {}, &v.empty);
    form.AddNote(L"A note at the end.");
}

// The input (last window) of field i while the dialog runs.
HWND Input(const Form& form, size_t i) { return form.fields[i].controls.back(); }

// BM_SETCHECK changes this one button and leaves the rest of a radio group alone, so a caller that
// moves the choice must clear the old option as well as set the new one.
void Check(HWND box, bool on) { SendMessageW(box, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }

TEST(FormRun, ShowsTheVariablesAndWritesThemBackOnlyOnOk) {
    struct Case {
        const char* name;
        WPARAM pressed;
        bool result;
    } cases[] = {{"OK", IDOK, true}, {"Cancel", IDCANCEL, false}};
    for (const Case& c : cases) {
        Values v;
        Form form(L"All fields", 480);
        Build(form, v);
        // Preset to the wrong answer, so the later comparison passes only if Run's return value
        // was stored.
        bool result = !c.result;
        std::vector<std::wstring> shown;
        LONG_PTR passwordStyle = 0;
        // -2 is neither an item index nor CB_ERR, which is -1, so a selection that was never read
        // cannot pass for "nothing chosen".
        LRESULT radio[3] = {}, choice = -2, emptyChoice = -2;
        LRESULT wrapped = 0;
        // The first lambda stays inside Run until the dialog closes; the second gets the open
        // dialog and must finish by closing it, or Run would not return. Controls can be read only
        // in the second one, so what they show is copied into locals and compared afterwards.
        ASSERT_TRUE(RunActed([&] { result = form.Run(nullptr); },
                             [&](HWND dialog) {
                                 // Collected in the order of the expected list below: caption,
                                 // text, name, count, separator and finally the label window of
                                 // the name field. That label is compared with "Name:", since the
                                 // form adds the colon to the caller's "Name".
                                 shown = {WindowText(dialog), WindowText(Input(form, 0)), WindowText(Input(form, 1)),
                                          WindowText(Input(form, 3)), WindowText(Input(form, 7)),
                                          WindowText(form.fields[1].controls[0])};
                                 passwordStyle = GetWindowLongPtrW(Input(form, 2), GWL_STYLE);
                                 wrapped = SendMessageW(Input(form, 4), BM_GETCHECK, 0, 0);
                                 // The group's label is controls[0], so option i is controls[i +
                                 // 1].
                                 for (int i = 0; i < 3; ++i)
                                     radio[i] = SendMessageW(form.fields[5].controls[static_cast<size_t>(i) + 1], BM_GETCHECK, 0, 0);
                                 choice = SendMessageW(Input(form, 6), CB_GETCURSEL, 0, 0);
                                 emptyChoice = SendMessageW(Input(form, 8), CB_GETCURSEL, 0, 0);
                                 // The user changes everything.
                                 SetWindowTextW(Input(form, 1), L"report");
                                 SetWindowTextW(Input(form, 2), L"swordfish");
                                 // Above the field's maximum of 100, so OK must store 100.
                                 SetWindowTextW(Input(form, 3), L"250");
                                 Check(Input(form, 4), false);
                                 // Moves the choice from "Centre", controls[2], to "Right",
                                 // controls[3]; the stored index goes from 1 to 2.
                                 Check(form.fields[5].controls[2], false);
                                 Check(form.fields[5].controls[3], true);
                                 SendMessageW(Input(form, 6), CB_SETCURSEL, 0, 0);
                                 // Not one of the listed separators: the combo box takes free text
                                 // and must hand it back as typed.
                                 SetWindowTextW(Input(form, 7), L"|");
                                 // Posted rather than sent, so this lambda can return without
                                 // waiting for the dialog to act on the button. A zero high word
                                 // in wParam is BN_CLICKED, hence the bare id is enough.
                                 PostMessageW(dialog, WM_COMMAND, c.pressed, 0);
                             }))
            << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(shown, (std::vector<std::wstring>{L"All fields", L"Every kind of field.", L"notes", L"5", L";", L"Name:"}))
            << c.name;
        EXPECT_TRUE(passwordStyle & ES_PASSWORD);
        EXPECT_EQ(wrapped, BST_CHECKED);
        // Only the option at the stored index 1 may be checked when the form opens.
        EXPECT_EQ((std::vector<LRESULT>{radio[0], radio[1], radio[2]}), (std::vector<LRESULT>{0, BST_CHECKED, 0}));
        EXPECT_EQ(choice, 2);
        EXPECT_EQ(emptyChoice, CB_ERR);
        EXPECT_EQ(form.font, nullptr);  // deleted when the form ended
        // Left at its defaults for Cancel: these are the values the form started with, so the
        // comparisons below then prove that nothing was written.
        Values expected;
        if (c.result) {
            expected = Values{L"report", L"swordfish", 100, false, 2, 0, L"|", -1};  // an empty Choice gives -1
        }
        EXPECT_EQ(v.name, expected.name) << c.name;
        EXPECT_EQ(v.secret, expected.secret) << c.name;
        EXPECT_EQ(v.count, expected.count) << c.name;
        EXPECT_EQ(v.wrap, expected.wrap) << c.name;
        EXPECT_EQ(v.align, expected.align) << c.name;
        EXPECT_EQ(v.encoding, expected.encoding) << c.name;
        EXPECT_EQ(v.separator, expected.separator) << c.name;
        EXPECT_EQ(v.empty, expected.empty) << c.name;
    }
}

// A field bound to a 64-bit variable shows it whole and takes back what is typed; a value beyond 64
// bits comes back as the nearest end, and the caller is told.
TEST(FormRun, A64BitNumberFieldShowsAndTakesBackTheWholeValue) {
    // A null text leaves the field as it opened, which tests the round trip of the shown value.
    // Twenty nines exceed INT64_MAX, 9223372036854775807, and come back as that end with the flag
    // set.
    struct Case {
        const wchar_t* typed;
        int64_t expected;
        bool clamped;
    } cases[] = {{nullptr, 3000000000, false},
                 {L"-5000000000", -5000000000, false},
                 {L"99999999999999999999", INT64_MAX, true}};
    for (const Case& c : cases) {
        // Larger than INT_MAX, 2147483647, so passing through a 32-bit int anywhere on the way
        // would change it.
        int64_t value = 3000000000;
        // The opposite of the expected flag: OK has to write it even when nothing was clamped.
        bool clamped = !c.clamped;
        Form form(L"Wide", 400);
        form.AddNumber(L"Start", &value, INT64_MIN, INT64_MAX, &clamped);
        std::wstring shown;
        ASSERT_TRUE(RunActed([&] { EXPECT_TRUE(form.Run(nullptr)); },
                             [&](HWND dialog) {
                                 shown = WindowText(Input(form, 0));
                                 if (c.typed) SetWindowTextW(Input(form, 0), c.typed);
                                 PostMessageW(dialog, WM_COMMAND, IDOK, 0);
                             }));
        EXPECT_EQ(shown, L"3000000000");
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(clamped, c.clamped);
    }
}

// A stored value the list has no item for shows nothing chosen; OK keeps it unless an item was chosen.
TEST(FormRun, AChoiceOutsideItsListKeepsItsValueUntilAnItemIsChosen) {
    struct Case {
        const char* name;
        // The list has items 0 to 2, so 7 and -3 lie outside it on either side.
        int stored;
        int picked;  // the item the user chooses; -1 none
        int result;
    } cases[] = {{"left alone", 7, -1, 7}, {"left alone, negative", -3, -1, -3}, {"an item chosen", 7, 1, 1}};
    for (const Case& c : cases) {
        int engine = c.stored;
        Form form(L"Engine", 420);
        form.AddChoice(L"Engine", {L"Automatic", L"WebView2", L"Internet Explorer"}, &engine);
        // A value that is neither an index nor CB_ERR, so the check below cannot pass unless the
        // selection was read.
        LRESULT shown = -2;
        ASSERT_TRUE(RunActed([&] { EXPECT_TRUE(form.Run(nullptr)) << c.name; },
                             [&](HWND dialog) {
                                 shown = SendMessageW(Input(form, 0), CB_GETCURSEL, 0, 0);
                                 if (c.picked >= 0) SendMessageW(Input(form, 0), CB_SETCURSEL, c.picked, 0);
                                 PostMessageW(dialog, WM_COMMAND, IDOK, 0);
                             }));
        // Nothing is selected for an unknown value. If the form fell back to the first item
        // instead, an OK without any change would overwrite the stored number with 0.
        EXPECT_EQ(shown, CB_ERR) << c.name;
        EXPECT_EQ(engine, c.result) << c.name;
    }
}

TEST(FormRun, ARejectedOkFollowedByCancelLeavesTheVariablesAsTheyWere) {
    Values v;
    Form form(L"Checked", 420);
    Build(form, v);
    std::vector<std::wstring> seen;  // what `check` found in the variables
    int checks = 0;
    // Runs on OK after the controls were read into the variables, so it can judge v itself instead
    // of the windows. Returning false keeps the dialog open.
    form.check = [&](HWND dialog) {
        seen.push_back(v.name + L" " + std::to_wstring(v.count) + (v.wrap ? L" wrap" : L" nowrap"));
        EXPECT_NE(dialog, nullptr);
        return ++checks > 1;  // rejects the first OK only
    };
    // Starts true so that the false expected below can only come from Run.
    bool result = true;
    ASSERT_TRUE(RunActed([&] { result = form.Run(nullptr); },
                         [&](HWND dialog) {
                             SetWindowTextW(Input(form, 1), L"first try");
                             SetWindowTextW(Input(form, 3), L"-5");
                             Check(Input(form, 4), false);
                             // Sent, not posted: the call returns once the OK has been handled and
                             // rejected, so the Cancel after it meets a dialog that is still open.
                             SendMessageW(dialog, WM_COMMAND, IDOK, 0);  // rejected: the dialog stays open
                             SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                         }));
    EXPECT_FALSE(result);
    // A single entry shows that Cancel does not call the check. The count reads 1, not -5, because
    // the value is clamped to 1..100 before the check sees it.
    EXPECT_EQ(seen, std::vector<std::wstring>{L"first try 1 nowrap"});
    // The user cancelled: nothing of what was shown stays in the caller's variables.
    EXPECT_EQ(v.name, L"notes");
    // The rejected OK had put 1 here for the check to see; the cancel has to bring back the 5 from
    // before the form opened.
    EXPECT_EQ(v.count, 5);
    EXPECT_TRUE(v.wrap);

    // Rejected, then accepted: the values of the accepted OK stay.
    Values w;
    Form again(L"Checked", 420);
    Build(again, w);
    // Both checks count in the same variable, so it must return to 0 or the first OK of the second
    // form would be accepted.
    checks = 0;
    again.check = [&](HWND) { return ++checks > 1; };
    ASSERT_TRUE(RunActed([&] { result = again.Run(nullptr); },
                         [&](HWND dialog) {
                             // The name is changed again after the rejection, which tells the two
                             // reads apart: "second try" can only come from the accepted OK.
                             SetWindowTextW(Input(again, 1), L"first try");
                             SendMessageW(dialog, WM_COMMAND, IDOK, 0);
                             SetWindowTextW(Input(again, 1), L"second try");
                             SendMessageW(dialog, WM_COMMAND, IDOK, 0);
                         }));
    EXPECT_TRUE(result);
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(w.name, L"second try");
}

TEST(FormRun, AButtonActionSeesTheValuesInTheControls) {
    std::wstring host = L"example.org";
    int port = 22;
    std::vector<std::wstring> seen;
    Form form(L"Connection", 420);
    form.AddEdit(L"Host", &host);
    form.AddNumber(L"Port", &port, 1, 65535);
    // The form is captured by reference and firstId is looked up when the button is pressed, as
    // control ids are handed out only when the form runs. The input of a labelled field is firstId
    // + 1, since the label takes firstId.
    form.AddButton(L"Test connection", [&](HWND dialog) {
        seen.push_back(host + L":" + std::to_wstring(port));
        // The action may work on the dialog's controls too.
        SetWindowTextW(GetDlgItem(dialog, form.fields[1].firstId + 1), L"2222");
    });
    bool result = true;
    ASSERT_TRUE(RunActed([&] { result = form.Run(nullptr); },
                         [&](HWND dialog) {
                             SetWindowTextW(Input(form, 0), L"files.example.org");
                             SetWindowTextW(Input(form, 1), L"0");
                             // The same message a real click sends: id and BN_CLICKED in wParam,
                             // the button's window in lParam. Being sent, it returns after the
                             // action has run, so the Cancel posted next cannot overtake it.
                             SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(form.fields[2].firstId, BN_CLICKED),
                                          reinterpret_cast<LPARAM>(Input(form, 2)));
                             PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                         }));
    EXPECT_FALSE(result);
    // The typed 0 lies below the minimum port 1, so the action already sees the clamped value.
    EXPECT_EQ(seen, std::vector<std::wstring>{L"files.example.org:1"});
    // A Button action reads the values back for good, even when the form is then cancelled.
    EXPECT_EQ(host, L"files.example.org");
    // Still 1, not 2222: the action wrote 2222 into the control after the values were read, and
    // Cancel does not read the controls again.
    EXPECT_EQ(port, 1);
}

TEST(FormRun, TheFirstInputOfTheFirstPageHasTheFocus) {
    struct Case {
        const char* name;
        int kind;  // 0: text then edit, 1: text then check, 2: paged, the edit on page 2
    } cases[] = {{"edit", 0}, {"check box", 1}, {"paged", 2}};
    for (const Case& c : cases) {
        std::wstring text = L"selected.txt";
        bool flag = false;
        int number = 3;
        Form form(L"Focus", 400);
        if (c.kind == 2) form.AddPage(L"First");
        // Takes index 0 in each kind of form, so the input that should have the focus is always
        // field 1. In the paged form that is the number on the first page, not the edit on the
        // second.
        form.AddText(L"Static texts never take the focus.");
        if (c.kind == 0) form.AddEdit(L"", &text);
        if (c.kind == 1) form.AddCheck(L"Option", &flag);
        if (c.kind == 2) {
            form.AddNumber(L"Number", &number, 0, 9);
            form.AddPage(L"Second");
            form.AddEdit(L"Name", &text);
        }
        HWND focus = nullptr, expected = nullptr;
        DWORD selection = 0;
        ASSERT_TRUE(RunActed([&] { form.Run(nullptr); },
                             [&](HWND dialog) {
                                 // Asked through a helper because the dialog belongs to another
                                 // thread than this lambda: GetFocus reports only the focus of the
                                 // calling thread.
                                 focus = dialogtest::FocusOf(dialog);
                                 expected = Input(form, 1);
                                 // Start and end are fetched by two calls and then packed, start
                                 // in the low word and end in the high word. The variable holds
                                 // the start alone until the MAKELONG below.
                                 SendMessageW(focus, EM_GETSEL, reinterpret_cast<WPARAM>(&selection), 0);
                                 DWORD end = 0;
                                 SendMessageW(focus, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&end));
                                 selection = MAKELONG(selection, end);
                                 PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                             }))
            << c.name;
        EXPECT_EQ(focus, expected) << c.name;
        // The check box case has no text to select, so only its focus is compared.
        if (c.kind == 0) {
            // "selected.txt" has 12 characters, so 0 to 12 means the whole text is selected and
            // typing replaces it. The number 3 of the paged form gives 0 to 1 in the same way.
            EXPECT_EQ(selection, static_cast<DWORD>(MAKELONG(0, 12))) << c.name;
        } else if (c.kind == 2) {
            EXPECT_EQ(selection, static_cast<DWORD>(MAKELONG(0, 1))) << c.name;
        }
    }
}

TEST(FormRun, IdsOfAFieldWithManyOptions) {
    std::vector<std::wstring> options;
    // More options than the hundred ids a field normally spans: a label and 150 options need 151
    // ids, so the next field must skip a further hundred.
    for (int i = 0; i < 150; ++i) options.push_back(L"Option " + std::to_wstring(i));
    int chosen = 149, after = 0;
    Form form(L"Many", 400);
    form.AddRadio(L"Pick one", options, &chosen);
    form.AddNumber(L"After", &after, 0, 10);
    std::vector<int> ids;
    ASSERT_TRUE(RunActed([&] { form.Run(nullptr); },
                         [&](HWND dialog) {
                             // The group's 151 ids fill places 0 to 150; the three pushed after
                             // them land at 151 (first id of the next field), 152 (its input) and
                             // 153 (the OK button).
                             for (HWND control : form.fields[0].controls) ids.push_back(GetDlgCtrlID(control));
                             ids.push_back(form.fields[1].firstId);
                             ids.push_back(GetDlgCtrlID(Input(form, 1)));
                             ids.push_back(GetDlgCtrlID(GetDlgItem(dialog, IDOK)));
                             PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                         }));
    ASSERT_EQ(ids.size(), 151u + 3u);
    EXPECT_EQ(ids[0], 1000);    // the label
    EXPECT_EQ(ids[1], 1001);    // the first option
    EXPECT_EQ(ids[150], 1150);  // the last option
    // The group ends at 1150, so the first free id is 1151 and the next hundred is 1200. With a
    // fixed step of 100 the field would start at 1100, inside the group.
    EXPECT_EQ(ids[151], 1200);  // the next field
    EXPECT_EQ(ids[152], 1201);
    EXPECT_EQ(ids[153], IDOK);
}

TEST(FormRun, OpensOverItsOwnerAThirdOfTheWayDown) {
    // Position 60, 80 and size 900 by 700 give the rectangle 60, 80, 960, 780 used as the
    // surroundings in the first case; change them together.
    HWND owner = CreateWindowExW(0, L"Static", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 80, 900, 700, nullptr,
                                 nullptr, nullptr, nullptr);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    struct Case {
        HWND owner;
        // Without an owner the form is placed in the same way within the work area of the primary
        // monitor, which leaves out the taskbar.
        RECT around;
    } cases[] = {{owner, RECT{60, 80, 960, 780}}, {nullptr, work}};
    for (const Case& c : cases) {
        std::wstring value;
        Form form(L"Placed", 400);
        form.AddEdit(L"Value", &value);
        RECT window{};
        ASSERT_TRUE(RunActed([&] { form.Run(c.owner); },
                             [&](HWND dialog) {
                                 GetWindowRect(dialog, &window);
                                 PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                             }));
        const int w = window.right - window.left, h = window.bottom - window.top;
        EXPECT_EQ(window.left, c.around.left + (c.around.right - c.around.left - w) / 2);
        // A third of the free height goes above the window and half of the free width to its left.
        // A window 400 wide and 100 high over this owner would start at 60 + 500 / 2 = 310 and 80
        // + 600 / 3 = 280.
        EXPECT_EQ(window.top, c.around.top + (c.around.bottom - c.around.top - h) / 3);
    }
    DestroyWindow(owner);
}

TEST(Prompt, IsA440WideFormThatReplacesTheValueOnlyOnOk) {
    struct Case {
        WPARAM pressed;
        // The empty text with OK is a case of its own: it counts as an answer and replaces the
        // value, and the result is still true.
        const wchar_t* typed;
        bool result;
        const wchar_t* value;
    } cases[] = {
        {IDOK, L"renamed.txt", true, L"renamed.txt"},
        {IDOK, L"", true, L""},
        {IDCANCEL, L"ignored", false, L"start.txt"},
    };
    for (const Case& c : cases) {
        std::wstring value = L"start.txt";
        bool result = !c.result;
        std::wstring caption, label, initial;
        // Neither number is the expected one, 0 and 9, so a selection that was not fetched fails
        // the test.
        DWORD start = 1, end = 0;
        RECT client{};
        ASSERT_TRUE(RunActed([&] { result = dialogs::Prompt(nullptr, L"Rename", L"New file name:", &value); },
                             [&](HWND dialog) {
                                 caption = WindowText(dialog);
                                 label = WindowText(GetDlgItem(dialog, dialogs::kPromptText));
                                 HWND edit = GetDlgItem(dialog, dialogs::kPromptEdit);
                                 initial = WindowText(edit);
                                 // EM_GETSEL fills both numbers through pointers, which works from
                                 // another thread because the dialog lives in the same process.
                                 SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
                                 GetClientRect(dialog, &client);
                                 SetWindowTextW(edit, c.typed);
                                 PostMessageW(dialog, WM_COMMAND, c.pressed, 0);
                             }));
        EXPECT_EQ(result, c.result) << c.pressed;
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(caption, L"Rename");
        EXPECT_EQ(label, L"New file name:");
        EXPECT_EQ(initial, L"start.txt");
        EXPECT_EQ(start, 0u);
        // The length of "start.txt": the whole initial text is selected when the prompt opens.
        EXPECT_EQ(end, 9u);
        EXPECT_EQ(client.right, 440);  // no label column: the form is as wide as asked
        // These constants must agree with the ids a form hands out: the text is the first field
        // and starts at 1000, the edit is the second and starts at the next hundred. It has no
        // label, so it takes that first id itself.
        EXPECT_EQ(dialogs::kPromptText, 1000);
        EXPECT_EQ(dialogs::kPromptEdit, 1100);
    }
}

// A text longer than a line of the prompt wraps onto more lines above the field, which the prompt grows
// to hold: the whole text stays visible and the prompt keeps its width.
TEST(Prompt, FitsItsText) {
    // Ordered from short to long. The loop compares each height with the one before it and the
    // last check compares the ends of the list, so a new text must be put in its place by length.
    const std::wstring texts[] = {
        L"New file name:",
        L"Line number (1 - 12345). Use line:column to jump to a column:",
        std::wstring(L"A rather long explanation of what to type. ") + L"It goes on and on, well past the widest "
            L"prompt, so that it has to wrap onto a second and a third line before the field.",
    };
    std::vector<int> labelHeights;
    int lastHeight = 0;
    for (const std::wstring& text : texts) {
        SCOPED_TRACE(ToUtf8(text));
        RECT client{}, label{}, edit{}, ok{};
        RECT need{};
        std::wstring value;
        ASSERT_TRUE(RunActed([&] { dialogs::Prompt(nullptr, L"Prompt", text, value); },
                             [&](HWND dialog) {
                                 GetClientRect(dialog, &client);
                                 HWND labelWindow = GetDlgItem(dialog, dialogs::kPromptText);
                                 GetWindowRect(labelWindow, &label);
                                 GetWindowRect(GetDlgItem(dialog, dialogs::kPromptEdit), &edit);
                                 GetWindowRect(GetDlgItem(dialog, IDOK), &ok);
                                 // A fresh device context has the system font selected, so the
                                 // label's own font is put in before measuring; otherwise the
                                 // lines would break at other places than in the label. The old
                                 // font goes back before the context is released.
                                 HDC dc = GetDC(labelWindow);
                                 HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(labelWindow, WM_GETFONT, 0, 0)));
                                 // The width is the label's, the height is left for DrawText to
                                 // compute. With DT_CALCRECT nothing is drawn, and the rectangle
                                 // becomes wider only if a single word does not fit, which the
                                 // first check after the dialog would catch.
                                 need = RECT{0, 0, label.right - label.left, 0};
                                 DrawTextW(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK);
                                 SelectObject(dc, old);
                                 ReleaseDC(labelWindow, dc);
                                 PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                             }));
        EXPECT_LE(need.right, label.right - label.left);
        EXPECT_LE(need.bottom, label.bottom - label.top);
        // The rectangles of the label, the edit and the OK button are all in screen coordinates,
        // so they can be compared directly: text above field above button, with no overlap.
        EXPECT_GE(edit.top, label.bottom);
        EXPECT_GE(ok.top, edit.bottom);
        // The prompt is 440 wide at 96 DPI and scales with the system: 660 at 144 DPI. Its width
        // does not depend on the length of the text.
        EXPECT_EQ(client.right, MulDiv(440, static_cast<int>(GetDpiForSystem()), 96));
        EXPECT_GE(client.bottom, lastHeight);
        lastHeight = client.bottom;
        labelHeights.push_back(label.bottom - label.top);
    }
    // The longest text takes more than one line.
    EXPECT_GT(labelHeights.back(), labelHeights.front());
}

// A form made modeless on this thread, so that its layout can be asked directly.
struct Modeless {
    // The form must be complete before it comes here: fields, pages and captions are used while
    // the dialog is created, and the layout is ready to be measured when the constructor ends.
    explicit Modeless(Form& f) : form(f) {
        // Settles the page of each field before the dialog is made, so that none is still marked
        // -1 when the controls are laid out.
        form.NormalisePages();
        // The form travels as the last parameter, which Windows hands to the dialog procedure with
        // WM_INITDIALOG. On failure the window is null, so tests check it before measuring.
        dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(words.data()),
                                            nullptr, Form::DialogProc, reinterpret_cast<LPARAM>(&form));
    }
    ~Modeless() {
        // The window goes first, because its controls still use the font. A font the form holds
        // after that is deleted here, and the handle is cleared since the form outlives this
        // object.
        if (dialog) DestroyWindow(dialog);
        if (form.font) DeleteObject(form.font);
        form.font = nullptr;
    }
    RECT Rect(HWND control) const {
        RECT r{};
        GetWindowRect(control, &r);
        // Turns screen coordinates into the dialog's client coordinates, in which the layout is
        // expressed. The rectangle is passed as two points, its top left and bottom right corners.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    int TextWidth(const std::wstring& text) const {
        HDC dc = GetDC(dialog);
        // The form's font has to be selected, as the context starts with the system font and would
        // give widths that do not match the controls.
        HGDIOBJ old = SelectObject(dc, form.font);
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(dialog, dc);
        return size.cx;
    }
    int WrappedHeight(const std::wstring& text, int width) const {
        HDC dc = GetDC(dialog);
        HGDIOBJ old = SelectObject(dc, form.font);
        RECT r{0, 0, width, 0};
        DrawTextW(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK);
        SelectObject(dc, old);
        ReleaseDC(dialog, dc);
        // The rectangle starts at 0, so its bottom edge is the height of the wrapped text.
        return r.bottom;
    }
    SIZE Client() const {
        RECT r{};
        GetClientRect(dialog, &r);
        return SIZE{r.right, r.bottom};
    }

    Form& form;
    // Members are initialised in the order of their declaration, before the constructor's body
    // runs, so the template is ready when the dialog is created from it.
    std::vector<WORD> words = dialogs::MakeTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    HWND dialog = nullptr;
};

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

TEST(FormLayout, FollowsTheMeasuredTexts) {
    const std::wstring longLabel = L"A rather long label for a field that needs a wide column";
    struct Case {
        const char* name;
        std::wstring label;
    } cases[] = {{"short label", L"Name"}, {"long label", longLabel}};
    for (const Case& c : cases) {
        std::wstring name;
        int size = 10;
        Form form(L"Layout", 400);
        const std::wstring intro = L"A text long enough to wrap across more than one line of this form, so that its "
                                   L"height is measured and the next field starts below it.";
        form.AddText(intro);
        form.AddEdit(c.label, &name);
        form.AddNumber(L"Size", &size, 1, 72);
        // Long enough to push the buttons past their minimum width; it must be set before the
        // dialog is made.
        form.okCaption = L"Apply these changes now";
        Modeless m(form);
        ASSERT_NE(m.dialog, nullptr);
        // The lengths below are written for 96 DPI; on a differently scaled system the test stops
        // here rather than report wrong positions.
        ASSERT_EQ(form.dpi, 96u);
        // The column is at least 150 wide and otherwise 4 wider than the label with its colon.
        const int labelColumn = std::max(150, 4 + m.TextWidth(c.label + L":"));
        // 400 less the two margins of 14 leaves 372, plus what the column grew beyond 150. A label
        // measuring 300 gives a column of 304, a content of 372 + 154 = 526 and a client width of
        // 554.
        const int content = 400 - 28 + (labelColumn - 150);
        const SIZE client = m.Client();
        EXPECT_EQ(client.cx, 14 + content + 14) << c.name;  // a wide label widens the form by as much

        const RECT text = m.Rect(form.fields[0].controls[0]);
        const int textHeight = m.WrappedHeight(intro, content);
        EXPECT_GT(textHeight, m.WrappedHeight(L"A", content));  // it did wrap
        EXPECT_EQ(text, (RECT{14, 14, 14 + content, 14 + textHeight})) << c.name;

        // Top margin, height of the wrapped text, then the gap of 8 between rows.
        const int editTop = 14 + textHeight + 8;
        EXPECT_EQ(m.Rect(form.fields[1].controls[0]), (RECT{14, editTop, 14 + labelColumn, editTop + 26})) << c.name;
        const int inputX = 14 + labelColumn + 8;
        // The right edge comes out at 14 + content whatever the label's width. With the smallest
        // column the input runs from 172 to 172 + 372 - 150 - 8 = 386, the form's right margin.
        EXPECT_EQ(m.Rect(form.fields[1].controls[1]), (RECT{inputX, editTop, inputX + content - labelColumn - 8, editTop + 26}))
            << c.name;
        const int numberTop = editTop + 26 + 8;
        // A number field keeps a fixed width of 110 instead of filling the row.
        EXPECT_EQ(m.Rect(form.fields[2].controls[1]), (RECT{inputX, numberTop, inputX + 110, numberTop + 26})) << c.name;

        const int bottom = numberTop + 26 + 8;
        // Both buttons are as wide as the wider caption needs, with 24 added to the text and 92 as
        // the least.
        const int okWidth = std::max({92, 24 + m.TextWidth(L"Apply these changes now"), 24 + m.TextWidth(L"Cancel")});
        // Guards the test itself: were the caption to fit into 92, the growth of the buttons would
        // go untested.
        EXPECT_GT(okWidth, 92);
        const RECT ok = m.Rect(GetDlgItem(m.dialog, IDOK)), cancel = m.Rect(GetDlgItem(m.dialog, IDCANCEL));
        // Placed from the right: margin 14, Cancel, gap 8, OK. With a client width of 400 and
        // buttons 150 wide, Cancel runs from 236 to 386 and OK from 78 to 228.
        EXPECT_EQ(ok, (RECT{client.cx - 2 * okWidth - 14 - 8, bottom + 6, client.cx - okWidth - 14 - 8, bottom + 36}));
        EXPECT_EQ(cancel, (RECT{client.cx - okWidth - 14, bottom + 6, client.cx - 14, bottom + 36}));
        EXPECT_EQ(client.cy, bottom + 6 + 30 + 14) << c.name;
    }
}

TEST(FormLayout, BoxesButtonsAndDropDowns) {
    bool flag = false;
    int radio = 0, choice = 0;
    Form form(L"Boxes", 420);
    form.AddCheck(L"A check box", &flag);
    form.AddRadio(L"Group", {L"One", L"Two"}, &radio);
    form.AddButton(L"A button whose caption is rather long for its field", [](HWND) {});
    form.AddChoice(L"", {L"a", L"b", L"c"}, &choice);
    Modeless m(form);
    ASSERT_NE(m.dialog, nullptr);
    // Unlabelled: the inputs take the full width.
    const int content = 420 - 28;
    // The caption of a check box wraps in what the box itself and a gap of 6 leave of the width,
    // so its height is measured with the narrower figure.
    const int indent = 6 + GetSystemMetricsForDpi(SM_CXMENUCHECK, 96);
    const int checkHeight = std::max(22, 6 + m.WrappedHeight(L"A check box", content - indent));
    EXPECT_EQ(m.Rect(form.fields[0].controls[0]), (RECT{14, 14, 14 + content, 14 + checkHeight}));
    int y = 14 + checkHeight + 4;
    // A group's label has a line of its own across the full width, not a place in the label
    // column, and is at least 20 high.
    const int groupHeight = std::max(20, m.WrappedHeight(L"Group:", content));
    EXPECT_EQ(m.Rect(form.fields[1].controls[0]), (RECT{14, y, 14 + content, y + groupHeight}));
    y += groupHeight + 2;
    // Starts at 1 because controls[0] is the group's label.
    for (size_t i = 1; i <= 2; ++i) {
        const RECT option = m.Rect(form.fields[1].controls[i]);
        EXPECT_EQ(option.left, 26);
        EXPECT_EQ(option.top, y);
        EXPECT_EQ(Width(option), content - 12);
        // The height is taken from the option itself, so this loop checks where the options stand
        // and how wide they are, but not how tall each one is.
        y += Height(option) + 2;
    }
    // The row gap comes on top of the 2 already added after the last option, so 10 separate it
    // from the button.
    y += 8;
    const int buttonWidth = std::max(160, 24 + m.TextWidth(L"A button whose caption is rather long for its field"));
    EXPECT_EQ(m.Rect(form.fields[2].controls[0]), (RECT{14, y, 14 + buttonWidth, y + 28}));
    y += 28 + 8;
    HWND combo = form.fields[3].controls[0];
    // The closed height of a drop-down is set by the system from its font, so it is read back. The
    // row below reserves at least 26 and more if the control is taller.
    const RECT closed = m.Rect(combo);
    EXPECT_EQ(closed.left, 14);
    EXPECT_EQ(closed.top, y);
    EXPECT_EQ(Width(closed), content);
    y += std::max(26, Height(closed)) + 8;
    EXPECT_EQ(m.Rect(GetDlgItem(m.dialog, IDOK)).top, y + 6);
}

TEST(FormLayout, PagesHaveAListAndTheirOwnRows) {
    testsupport::RecordingPropServices services;
    // Must be in place before the form is created, as the list's accessible name is set during
    // creation. Being declared first, the services and the scope also outlive the form and its
    // window.
    testsupport::PropServicesScope scope(&services);
    std::wstring a, b;
    Form form(L"Preferences", 400);
    form.AddPage(L"General");
    form.AddEdit(L"Name", &a);
    form.AddPage(L"A page with a rather long name");
    form.AddText(L"Second page");
    form.AddEdit(L"Other", &b);
    Modeless m(form);
    ASSERT_NE(form.pageList, nullptr);
    // Below 1000, where the ids of the fields begin, so the list cannot collide with a field.
    EXPECT_EQ(GetDlgCtrlID(form.pageList), 900);
    EXPECT_EQ(SendMessageW(form.pageList, LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(form.pageList, LB_GETCURSEL, 0, 0), 0);
    ASSERT_NE(services.Text(form.pageList, PROPID_ACC_NAME), nullptr);
    EXPECT_EQ(*services.Text(form.pageList, PROPID_ACC_NAME), L"Pages");

    // As wide as the longest page name plus 16, but at least 150.
    const int listWidth = std::max(150, 16 + m.TextWidth(L"A page with a rather long name"));
    const int left = 14 + listWidth + 14;
    // Both pages start at the top.
    EXPECT_EQ(m.Rect(form.fields[0].controls[0]).left, left);
    // The second page does not continue below the first: the pages share the same space and only
    // one is shown at a time.
    EXPECT_EQ(m.Rect(form.fields[0].controls[0]).top, 14);
    EXPECT_EQ(m.Rect(form.fields[1].controls[0]).top, 14);
    const RECT list = m.Rect(form.pageList);
    EXPECT_EQ(list, (RECT{14, 14, 14 + listWidth, 14 + 200}));  // at least 200 high
    // The list is taller than the rows of either page here, so it decides where the buttons go.
    EXPECT_EQ(m.Rect(GetDlgItem(m.dialog, IDOK)).top, 14 + 200 + 6);
    // The page keeps the full width asked for, and the list is added to it. With a list 200 wide,
    // left is 228 and the client width 228 + 372 + 14 = 614.
    EXPECT_EQ(m.Client().cx, left + 400 - 28 + 14);

    // Looks at the control's own style bit. IsWindowVisible would also ask for a visible dialog,
    // and the style given to the template does not contain WS_VISIBLE.
    auto visible = [&](size_t field) { return (GetWindowLongW(form.fields[field].controls.back(), GWL_STYLE) & WS_VISIBLE) != 0; };
    EXPECT_TRUE(visible(0));
    EXPECT_FALSE(visible(1));
    EXPECT_FALSE(visible(2));
    SendMessageW(form.pageList, LB_SETCURSEL, 1, 0);
    // LB_SETCURSEL does not notify the parent, so the selection change is sent by hand, as the
    // list box would do after a click.
    SendMessageW(m.dialog, WM_COMMAND, MAKEWPARAM(900, LBN_SELCHANGE), reinterpret_cast<LPARAM>(form.pageList));
    EXPECT_FALSE(visible(0));
    EXPECT_TRUE(visible(1));
    EXPECT_TRUE(visible(2));
    // The buttons belong to no page and stay when the page changes.
    EXPECT_TRUE(GetWindowLongW(GetDlgItem(m.dialog, IDOK), GWL_STYLE) & WS_VISIBLE);
}

TEST(FormLayout, ADpiChangeLaysTheFormOutAgainAtTheSuggestedCorner) {
    std::wstring name = L"x";
    int choice = 0;
    Form form(L"Scaled", 400);
    form.AddEdit(L"Name", &name);
    form.AddChoice(L"Pick", {L"a", L"b"}, &choice);
    Modeless m(form);
    // Keeps the handle so that it can be checked after the form has replaced its font.
    HFONT before = form.font;
    const LONG height96 = MessageFont(96).lfHeight;
    // Its size, 10 by 10, could not hold the form. That is deliberate input: only the corner may
    // be used, and the size has to come from the new layout.
    RECT suggested{123, 77, 123 + 10, 77 + 10};
    // The message Windows sends when a window moves to a monitor of another scale, with the new
    // DPI in both halves of wParam. Sending it directly tests the change without such a monitor.
    SendMessageW(m.dialog, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(form.dpi, 144u);
    EXPECT_EQ(GetObjectType(before), 0u);  // the old font is gone
    LOGFONTW lf{};
    GetObjectW(form.font, sizeof(lf), &lf);
    EXPECT_EQ(lf.lfHeight, MessageFont(144).lfHeight);
    // Makes the comparison above meaningful: if both sizes had the same height, an unchanged font
    // would pass too.
    EXPECT_NE(lf.lfHeight, height96);
    EXPECT_EQ(SendMessageW(form.fields[0].controls[1], WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(form.font));

    // Every control placed for 144 DPI: the lengths of the layout one and a half times as long.
    const int labelColumn = std::max(225, 6 + m.TextWidth(L"Name:"));
    // The margin of 14 becomes 21 and the row height of 26 becomes 39; the gap of 8 in the next
    // two checks becomes 12.
    EXPECT_EQ(m.Rect(form.fields[0].controls[0]), (RECT{21, 21, 21 + labelColumn, 21 + 39}));
    EXPECT_EQ(m.Rect(form.fields[0].controls[1]).left, 21 + labelColumn + 12);
    EXPECT_EQ(m.Rect(form.fields[1].controls[1]).top, 21 + 39 + 12);
    const RECT ok = m.Rect(GetDlgItem(m.dialog, IDOK));
    EXPECT_EQ(Height(ok), 45);
    // At least the scaled minimum, 92 * 1.5 = 138; a wider caption may exceed it.
    EXPECT_GE(Width(ok), 138);

    RECT window{};
    GetWindowRect(m.dialog, &window);
    // The layout fixes the client area, so the expected outer size is worked out from it with the
    // frame and caption added.
    const SIZE outer = dialogs::WindowSizeForClient(m.dialog, m.Client());
    EXPECT_EQ(window.left, 123);
    EXPECT_EQ(window.top, 77);
    EXPECT_EQ(window.right - window.left, outer.cx);
    EXPECT_EQ(window.bottom - window.top, outer.cy);
    // The same sum as at 96 DPI: 400 becomes 600 and the two margins 42. With the smallest label
    // column this gives 21 + 558 + 21 = 600.
    EXPECT_EQ(m.Client().cx, 21 + (600 - 42 + labelColumn - 225) + 21);
}

TEST(FormTheme, ADarkFormAnswersTheColourMessagesWithTheThemesBrushes) {
    // Set before the form is made, and put back at the end, because both settings outlive the form
    // and would otherwise reach the tests that run after this one.
    SetThemeName(L"Dark");
    ApplyAppDarkMode(true);
    std::wstring name;
    Form form(L"Themed", 400);
    form.AddEdit(L"Name", &name);
    {
        // The inner block destroys the dialog while the dark theme is still set, before the
        // settings are put back.
        Modeless m(form);
        HDC dc = GetDC(m.dialog);
        // For the colour messages a dialog procedure's return value is the brush itself, so the
        // result of SendMessage can be compared with the theme's brush handle.
        const auto dialogBrush = SendMessageW(m.dialog, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), 0);
        const auto labelBrush = SendMessageW(m.dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                             reinterpret_cast<LPARAM>(form.fields[0].controls[0]));
        const auto editBrush = SendMessageW(m.dialog, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                            reinterpret_cast<LPARAM>(form.fields[0].controls[1]));
        // Read after the edit's message, the last of the three, so it is the colour set for
        // inputs. Another order of the calls would leave another control's colour in the context.
        const COLORREF text = GetTextColor(dc);
        ReleaseDC(m.dialog, dc);
        EXPECT_EQ(dialogBrush, reinterpret_cast<LRESULT>(WindowBrush()));
        EXPECT_EQ(labelBrush, reinterpret_cast<LRESULT>(WindowBrush()));
        EXPECT_EQ(editBrush, reinterpret_cast<LRESULT>(InputBrush()));
        EXPECT_EQ(text, CurrentTheme().InputText);
    }
    ApplyAppDarkMode(false);
    SetThemeName(L"Light");
}

}  // namespace
