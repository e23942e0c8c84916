// The expression evaluator of the text tools (Evaluate Expression): a Lua expression computed in a
// sandbox of its own, apart from the scripts' state. Expressions come from documents, which may be
// downloaded: the sandbox holds only math, string, table, utf8 and harmless base functions (nothing
// that loads code, touches files or the system), and every evaluation is bounded in instructions and
// memory. Work inside Lua's C functions escapes the instruction count, so the window evaluates in a
// child process of the program's own that is ended past a time limit (EvaluateInChild).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Evaluates the UTF-8 expression. True with the value's text in result (numbers written with
// "%.15g"); false with Lua's message in error (empty when no Lua state could be made).
bool LuaEvaluate(std::string_view expression, std::string& result, std::string& error);

// The bounds of one evaluation: Lua instructions, and the bytes the evaluator's state may hold.
constexpr long long kEvaluateInstructionLimit = 20'000'000;
constexpr size_t kEvaluateMemoryLimit = 64u << 20;

// ---- Evaluating in a child process ----

// The hidden switch that makes the program an evaluator: "Orvane.exe --evaluate-expression" reads one
// UTF-8 expression on its standard input, writes its answer on its standard output and ends.
constexpr wchar_t kEvaluateSwitch[] = L"--evaluate-expression";
// The body of such a run; returns the process's exit code.
int EvaluateChildMain();

enum class EvaluateOutcome { Done, Failed, GaveUp };
struct EvaluateLimits {
    uint32_t startMs = 15000;  // for the child to start and take the expression
    uint32_t runMs = 2000;     // for the expression, from then on
};
// The limits EvaluateInChild uses unless it is given others; tests lower them.
extern EvaluateLimits evaluateLimits;

// Evaluates the expression as LuaEvaluate does, in a child process started from the program's own file
// with kEvaluateSwitch and held in a job object. Done with the value's text in result; Failed with the
// evaluator's message in error; GaveUp when the child did not answer within the limits, after its job
// was ended, so that no work goes on.
EvaluateOutcome EvaluateInChild(std::string_view expression, std::string& result, std::string& error);
EvaluateOutcome EvaluateInChild(std::string_view expression, std::string& result, std::string& error,
                                const EvaluateLimits& limits);
