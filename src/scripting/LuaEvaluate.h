// The expression evaluator of the text tools (Evaluate Expression): a Lua expression computed in a
// sandbox of its own, apart from the scripts' state. Expressions come from documents, which may be
// downloaded: the sandbox holds only math, string, table, utf8 and harmless base functions (nothing
// that loads code, touches files or the system), and every evaluation is bounded in instructions and
// memory, so an endless or huge expression ends in an error instead of freezing the window.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Evaluates the UTF-8 expression. True with the value's text in result (numbers written with
// "%.15g"); false with Lua's message in error (empty when no Lua state could be made).
bool LuaEvaluate(std::string_view expression, std::string& result, std::string& error);

// The bounds of one evaluation: Lua instructions, and the bytes the evaluator's state may hold.
constexpr long long kEvaluateInstructionLimit = 20'000'000;
constexpr size_t kEvaluateMemoryLimit = 64u << 20;
