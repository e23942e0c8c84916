// The number base converter and the evaluation of an expression in place.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

class EditorView;
class WindowHost;

namespace ted {
// Convert.NumberBase (1243): the selected number (or the word at the caret) in bases 10, 16, 8 and
// 2, and on OK the selection replaced by the chosen form.
void NumberBaseConverter(WindowHost* frame, EditorView& view);
// Text.Evaluate (1216): the selection or the caret's line evaluated, the result put beside it.
void Evaluate(EditorView& view);

// The value's digits in the base (2 to 16), most significant first, upper-case, without prefix.
std::string ToBase(uint64_t value, int base);
// The number a text stands for: "0x", "0b" or "0o" choose the base, else a letter a-f makes it
// hexadecimal, else decimal (capitals count as small letters). Reading stops at the first character
// that is no digit of the base; a minus sign negates modulo 2^64; too many digits give 2^64 - 1.
uint64_t ReadNumber(std::string_view text);
// What Evaluate appends to a line (as it stood, without its break) that gave the result.
std::string EvaluationSuffix(std::string_view line, std::string_view result);
}  // namespace ted
