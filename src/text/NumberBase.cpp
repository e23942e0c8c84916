/*
 * Turns the number under the caret or in the selection into decimal, hexadecimal, octal and
 * binary, and evaluates expressions in the text. The converter reads the text into one unsigned
 * 64-bit value, formats it per base, shows the forms in a dialog and may write one back over the
 * number. Evaluation strips the text to a bare expression, has it computed, then replaces a
 * selection with the result or appends the result to the caret's line. The dialog's last choice is
 * kept between runs in a variable of this namespace.
 */
#include "text/NumberBase.h"

#include <string>
#include <vector>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Form.h"
#include "document/EditorView.h"
#include "scripting/LuaEvaluate.h"
#include "shell/Host.h"
#include "text/TextLines.h"
#include "text/Transform.h"

namespace ted {
namespace {

// The converter's last choice: 0 decimal, 1 hexadecimal, 2 octal, 3 binary, 4 nothing.
int g_replaceWith = 0;
constexpr int kReplaceNothing = 4;

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    // Above every base in use, so the reading loop stops at such a character. Capitals land here
    // too: callers must pass lower case, as ReadNumber does.
    return 99;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The digits read as the C library's strtoull does, but wrapping a negative value and saturating.
uint64_t ReadDigits(std::string_view text, int base) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // A second "0x" is skipped only when a hexadecimal digit follows. This serves signed input:
    // "-0x1f" does not start with "0x" in ReadNumber, arrives whole with base 16 because of its
    // "f", and is read here as minus 31.
    if (base == 16 && text.substr(i, 2) == "0x" && i + 2 < text.size() && DigitValue(text[i + 2]) < 16) i += 2;
    uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i]);
        if (digit >= base) break;
        // Tests before multiplying, so the test itself cannot wrap. In base 10 with value
        // 1844674407370955161, a digit 5 still fits (exactly UINT64_MAX) while a 6 sets the flag.
        // The flag stays set, as later digits work on a wrapped value.
        if (value > (UINT64_MAX - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base)) overflow = true;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
    if (overflow) return UINT64_MAX;
    // Two's complement: "-1" gives UINT64_MAX, shown as sixteen F digits in hexadecimal.
    return negative ? 0 - value : value;
}

bool IsLineBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result is a view into the argument's characters, so it lasts only as long as they do.
std::string_view TrimLine(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && IsLineBlank(text[b])) ++b;
    while (e > b && IsLineBlank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

// The expression of a line or selection: trimmed, without the "=" and spaces that end it.
std::string_view ExpressionOf(std::string_view text) {
    std::string_view expression = TrimLine(text);
    // For "2*3 = " the trim takes the last space, then this loop takes "=" and the space before
    // it, leaving "2*3".
    while (!expression.empty() && (expression.back() == '=' || expression.back() == ' '))
        expression.remove_suffix(1);
    return expression;
}

// The value of the expression as text; false after saying why there is none.
bool ValueOf(std::string_view expression, std::string& result) {
    std::string error;
    EvaluateOutcome outcome;
    {
        // The inner block ends the wait cursor before a message is shown.
        dialogs::WaitCursor wait;
        outcome = EvaluateInChild(expression, result, error);
    }
    if (outcome == EvaluateOutcome::GaveUp) {
        Notify(Tr(L"Gave up on the expression: it took too long and was stopped."));
        return false;
    }
    if (outcome != EvaluateOutcome::Done) {
        Notify(Format(L"Could not evaluate: {0}", ToWide(error)));
        return false;
    }
    return true;
}

}  // namespace

std::string ToBase(uint64_t value, int base) {
    static const char kDigits[] = "0123456789ABCDEF";
    if (base < 2 || base > 16) base = 10;
    std::string digits;
    // The body runs once even for zero, which gives "0" rather than an empty text. Digits come
    // lowest first, hence the insertion at the front: 10 in base 2 builds "0", "10", "010",
    // "1010".
    do {
        digits.insert(digits.begin(), kDigits[value % static_cast<uint64_t>(base)]);
        value /= static_cast<uint64_t>(base);
    } while (value);
    return digits;
}

uint64_t ReadNumber(std::string_view raw) {
    std::string text(TrimLine(raw));
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const std::string_view t = text;
    if (t.substr(0, 2) == "0x") return ReadDigits(t.substr(2), 16);
    if (t.substr(0, 2) == "0b") return ReadDigits(t.substr(2), 2);
    if (t.substr(0, 2) == "0o") return ReadDigits(t.substr(2), 8);
    // Without a prefix, one letter from a to f makes the number hexadecimal: "1f" is 31, "12" is
    // twelve. The prefixes are tested first, so "0b1" is binary 1 and not hexadecimal B1.
    return ReadDigits(t, t.find_first_of("abcdef") != std::string_view::npos ? 16 : 10);
}

void NumberBaseConverter(WindowHost* frame, EditorView& view) {
    // One number and one choice: the pieces of a rectangular or multiple selection would all become
    // the one number, and what lies between them would go too.
    if (view.Call(SCI_GETSELECTIONS) >= 2) {
        Notify(Tr(L"Number Base Converter works on one selection at a time."));
        return;
    }
    const std::string_view number = TrimLine(view.SelectionOrWord());
    if (number.empty()) {
        Notify(Tr(L"Select a number first."));
        return;
    }
    const uint64_t value = ReadNumber(number);
    const std::wstring forms[] = {ToWide(std::to_string(value)), ToWide(ToBase(value, 16)), ToWide(ToBase(value, 8)),
                                  ToWide(ToBase(value, 2))};
    dialogs::Form form(Tr(L"Number Base Converter"), 460);
    form.AddNote(Format(L"Decimal:      {0}\nHexadecimal:  0x{1}\nOctal:        0o{2}\nBinary:       0b{3}", forms[0],
                        forms[1], forms[2], forms[3]));
    form.AddRadio(Tr(L"Replace the selection with"),
                  {Tr(L"Decimal"), Tr(L"Hexadecimal (0x...)"), Tr(L"Octal (0o...)"), Tr(L"Binary (0b...)"),
                   Tr(L"Nothing (just show)")},
                  &g_replaceWith);
    // The range check also guards the two arrays indexed by the choice below, which have no entry
    // for "Nothing".
    if (!form.Run(frame ? frame->Window() : nullptr) || g_replaceWith < 0 || g_replaceWith >= kReplaceNothing) return;
    static const char* const kPrefixes[] = {"", "0x", "0o", "0b"};
    const std::string replacement = kPrefixes[g_replaceWith] + ToUtf8(forms[g_replaceWith]);
    // The number was the caret's word, so that word is selected to give the replacement its range.
    if (view.SelectionEmpty()) {
        const sptr_t caret = view.Call(SCI_GETCURRENTPOS);
        view.SetSel(view.Call(SCI_WORDSTARTPOSITION, static_cast<uptr_t>(caret), 1),
                    view.Call(SCI_WORDENDPOSITION, static_cast<uptr_t>(caret), 1));
    }
    text::ReplaceRange(view, view.Call(SCI_GETSELECTIONSTART), view.Call(SCI_GETSELECTIONEND), replacement, true);
}

std::string EvaluationSuffix(std::string_view line, std::string_view result) {
    const bool endsWithEquals =
        (!line.empty() && line.back() == '=') || (line.size() >= 2 && line.substr(line.size() - 2) == "= ");
    // The spacing follows what the line already ends with: "1+2" gets " = 3", "1+2=" gets " 3" and
    // "1+2= " gets "3".
    std::string suffix = !endsWithEquals ? " = " : line.back() == ' ' ? "" : " ";
    suffix += result;
    return suffix;
}

void Evaluate(EditorView& view) {
    const bool onLine = view.SelectionEmpty();
    if (!onLine && view.Call(SCI_GETSELECTIONS) >= 2) {
        // Each piece of a rectangular or multiple selection is an expression of its own; one that
        // cannot be evaluated leaves every piece as it was.
        TransformSelections(view, [](std::string& text) {
            const std::string_view expression = ExpressionOf(text);
            if (expression.empty()) return true;  // a blank piece stays as it is
            std::string result;
            if (!ValueOf(expression, result)) return false;
            // The expression is a view into this text, so the text may be overwritten only once
            // the evaluation is over.
            text = std::move(result);
            return true;
        });
        return;
    }
    std::string source;
    int64_t lineEnd = 0;
    if (onLine) {
        const sptr_t line = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(view.Call(SCI_GETCURRENTPOS)));
        lineEnd = view.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(line));
        source = view.TextRange(view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line)), lineEnd);
    } else {
        source = view.SelText();
    }
    const std::string_view expression = ExpressionOf(source);
    if (expression.empty()) return;
    std::string result;
    if (!ValueOf(expression, result)) return;
    if (!onLine) {
        text::ReplaceRange(view, view.Call(SCI_GETSELECTIONSTART), view.Call(SCI_GETSELECTIONEND), result, true);
        return;
    }
    if (view.ReadOnly()) return;
    // Takes the untrimmed line, since the suffix depends on a trailing "=" or space that the
    // expression has lost.
    const std::string suffix = EvaluationSuffix(source, result);
    view.InsertText(lineEnd, suffix);
    const int64_t after = lineEnd + static_cast<int64_t>(suffix.size());
    view.SetSel(after, after);
}

}  // namespace ted
