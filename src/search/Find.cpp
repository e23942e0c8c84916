/*
 * Repeats searches and jumps to places in the active view, and reads the numbers typed into the
 * jump prompts. The two search commands share TheSearchOptions: FindAgain refreshes it from the
 * dialog while that is shown, and FindSelection overwrites its text and mode. Both offer the
 * search to LargeFile::Find first and turn to FindNextInView only when that returns false.
 * GoToLineOrOffset hands large files over in the same way and otherwise passes the prompt's text
 * to ParseLineColumn or ParseOffset, which both rest on ReadNumber.
 */
#include "search/Find.h"

#include <algorithm>
#include <cwctype>
#include <limits>
#include <string>

#include <scintilla/Scintilla.h>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/TextDialogs.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "large/LargeFile.h"
#include "search/FindDialog.h"
#include "search/Search.h"
#include "shell/Host.h"

namespace {

constexpr int kFailureNoticeMs = 5000;
constexpr int kNotFoundNoticeMs = 3000;

// Null when there is no window, or when its active view lacks a control or a document, so callers
// need only one test.
EditorView* ActiveView(WindowHost* window) {
    if (!window) return nullptr;
    EditorView& view = window->ActiveView();
    return view.hwnd && view.doc ? &view : nullptr;
}

int DigitValue(wchar_t c, int base) {
    int digit = -1;
    if (c >= L'0' && c <= L'9') digit = c - L'0';
    else if (c >= L'a' && c <= L'f') digit = c - L'a' + 10;
    else if (c >= L'A' && c <= L'F') digit = c - L'A' + 10;
    // The base is checked last: "a" gives 10, which is a digit in base 16 and -1 in base 10.
    return digit < base ? digit : -1;
}

// Reads an optional sign and the digits of the base at i, as strtoll does (saturating); false, with i
// where it was, when no digit follows.
bool ReadNumber(std::wstring_view text, size_t& i, int base, int64_t& value) {
    size_t at = i;
    bool negative = false;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) negative = text[at++] == L'-';
    // The prefix is skipped only when a hexadecimal digit follows. In "0xg" the number is the 0,
    // and reading stops at the x.
    if (base == 16 && at + 2 < text.size() && text[at] == L'0' && (text[at + 1] == L'x' || text[at + 1] == L'X') &&
        DigitValue(text[at + 2], 16) >= 0)
        at += 2;
    // A negative number may reach 2^63, one more than the largest positive value.
    const uint64_t limit = negative ? uint64_t{1} << 63 : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    uint64_t magnitude = 0;
    const size_t first = at;
    for (int digit; at < text.size() && (digit = DigitValue(text[at], base)) >= 0; ++at) {
        const auto d = static_cast<uint64_t>(digit);
        const auto b = static_cast<uint64_t>(base);
        // The test comes before the multiplication, so nothing wraps. After 922337203685477580 a
        // positive number can still take a 7, while an 8 gives the limit; once there, further
        // digits leave it there.
        magnitude = magnitude > (limit - d) / b ? limit : magnitude * b + d;
    }
    if (at == first) return false;
    i = at;
    // The negation is done unsigned, because 2^63 itself does not fit in int64_t.
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

void SkipSpace(std::wstring_view text, size_t& i) {
    while (i < text.size() && std::iswspace(text[i])) ++i;
}

}  // namespace

bool FindAgain(WindowHost* window, bool backward) {
    if (FindDialogShown()) ReadFindDialog();
    if (TheSearchOptions.what.empty()) {
        ShowFindDialog(window, 0);
        return false;
    }
    // True ends the command here, without a notice from this function.
    if (LargeFile::Find(window, TheSearchOptions, backward, false)) return true;
    EditorView* view = ActiveView(window);
    if (!view) return false;
    std::wstring message;
    const bool found = FindNextInView(*view, TheSearchOptions, backward, TheSearchOptions.wrap, false, &message);
    if (!found) {
        // A message from the search explains a failure other than a plain miss, and stays longer.
        if (!message.empty()) window->Notify(message, kFailureNoticeMs);
        else window->Notify(Format(L"Can't find \"{0}\"", ToWide(TheSearchOptions.what)), kNotFoundNoticeMs);
    }
    return found;
}

bool FindSelection(WindowHost* window, bool backward) {
    EditorView* view = ActiveView(window);
    if (!view) return false;
    const std::string text = view->SelectionOrWord();
    if (text.empty()) return false;
    // Changes the shared options, not a copy, so that a later FindAgain repeats this search.
    TheSearchOptions.what = text;
    TheSearchOptions.mode = SearchMode::Normal;
    const std::wstring wide = ToWide(text);
    PushHistory(TheSettings.FindHistory, wide);
    // FindAgain reads the dialog back while it is shown, so its box must hold the new text too.
    SetFindDialogText(wide);
    if (view->SelectionEmpty()) {
        const uptr_t caret = static_cast<uptr_t>(view->Call(SCI_GETCURRENTPOS));
        view->SetSel(view->Call(SCI_WORDSTARTPOSITION, caret, 1), view->Call(SCI_WORDENDPOSITION, caret, 1));
    }
    // Wrapping is set in a copy; the user's own wrap setting stays as it was.
    SearchOptions wrapping = TheSearchOptions;
    wrapping.wrap = true;
    if (LargeFile::Find(window, wrapping, backward, false)) return true;
    return FindNextInView(*view, TheSearchOptions, backward, true, false, nullptr);
}

void GoToLineOrOffset(WindowHost* window, bool offset) {
    EditorView* view = ActiveView(window);
    if (!view) return;
    if (view->doc->largeFile) {
        LargeFile::GoTo(window, *view, *view->doc->largeFile, offset);
        return;
    }
    if (offset) {
        std::wstring value = Sprintf(L"%lld", static_cast<long long>(view->Call(SCI_GETCURRENTPOS)));
        if (!dialogs::Prompt(window->Window(), Tr(L"Go to Offset"),
                             Tr(L"Byte offset in the document (decimal, or hex like 0x1F0):"), value))
            return;
        // Out-of-range input goes to the nearest end, and unreadable text parses as 0, the start
        // of the document.
        const int64_t n = std::clamp<int64_t>(ParseOffset(value), 0, view->Call(SCI_GETLENGTH));
        view->Call(SCI_GOTOPOS, static_cast<uptr_t>(n));
        view->Call(SCI_CHOOSECARETX);
    } else {
        const int64_t count = view->Call(SCI_GETLINECOUNT);
        const int64_t caretLine = view->Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(view->Call(SCI_GETCURRENTPOS)));
        std::wstring value = Sprintf(L"%lld", static_cast<long long>(caretLine + 1));
        const std::wstring text =
            Sprintf(Tr(L"Line number (1 - %lld). Use line:column to jump to a column:"), static_cast<long long>(count));
        if (!dialogs::Prompt(window->Window(), Tr(L"Go To Line"), text, value)) return;
        int64_t line = 0, column = 0;
        if (!ParseLineColumn(value, line, column)) return;
        // With 100 lines, -1 becomes 100, and GoToLine gets the zero-based 99.
        if (line < 0) line += count + 1;  // -1 is the last line
        view->GoToLine(line - 1);
        if (column > 0) {
            // The line GoToLine went to, after clamping.
            const int64_t target = view->Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(view->Call(SCI_GETCURRENTPOS)));
            // The control counts columns from 0 and takes tab widths into account; a column beyond
            // the line gives the line's end.
            const int64_t position = view->Call(SCI_FINDCOLUMN, static_cast<uptr_t>(target), column - 1);
            view->SetSel(position, position);
        }
    }
    SetFocus(view->hwnd);
}

// Leaves both outputs untouched on failure. "12:34" gives 12 and 34, "12:" gives 12 and 0, and so
// does "12 :5", since the colon must follow the digits directly.
bool ParseLineColumn(std::wstring_view text, int64_t& line, int64_t& column) {
    size_t i = 0;
    SkipSpace(text, i);
    int64_t readLine = 0;
    if (!ReadNumber(text, i, 10, readLine)) return false;
    line = readLine;
    column = 0;
    if (i < text.size() && text[i] == L':') {
        ++i;
        SkipSpace(text, i);
        int64_t readColumn = 0;
        if (ReadNumber(text, i, 10, readColumn)) column = readColumn;
    }
    return true;
}

int64_t ParseOffset(std::wstring_view text) {
    size_t i = 0;
    SkipSpace(text, i);
    // After the sign, "0x" and a hexadecimal digit make the number hexadecimal; any other digits are
    // decimal, a leading 0 included.
    const size_t digits = i < text.size() && (text[i] == L'+' || text[i] == L'-') ? i + 1 : i;
    const bool hex = digits + 2 < text.size() && text[digits] == L'0' &&
                     (text[digits + 1] == L'x' || text[digits + 1] == L'X') && DigitValue(text[digits + 2], 16) >= 0;
    int64_t value = 0;
    return ReadNumber(text, i, hex ? 16 : 10, value) ? value : 0;
}
