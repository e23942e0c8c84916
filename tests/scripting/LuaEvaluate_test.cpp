// The expression evaluator: arithmetic as Lua computes it (check_evaluate_reference.sh compares it
// with lua5.4 itself), the sandbox, which keeps expressions from a document away from files,
// programs and code loading, and ends endless or huge ones with an error, and the child process
// (this test program started with the evaluator's switch) that is ended when an expression runs on
// inside Lua's own functions.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <string>

#include "scripting/LuaEvaluate.h"

namespace {

TEST(LuaEvaluate, ValuesAndTheirText) {
    struct Case {
        const char* expression;
        const char* result;
    } cases[] = {
        {"1 + 2", "3"},
        {"2^10", "1024"},
        {"1/3", "0.333333333333333"},
        {"7 // 2", "3"},
        {"math.sqrt(2)", "1.4142135623731"},
        {"math.pi * 2", "6.28318530717959"},
        {"0x10 + 1", "17"},
        {"#\"abc\"", "3"},
        {"string.upper(\"ab\") .. \"c\"", "ABc"},
        {"1 < 2", "true"},
        {"nil", "nil"},
        {"utf8.char(233)", "\xc3\xa9"},
        {"table.concat({1, 2}, \"-\")", "1-2"},
        {"(\"x\"):rep(3)", "xxx"},
        {"tonumber(\"12\") + select(\"#\", 1, 2)", "14"},
        {"1e300 * 1e10", "inf"},
        {"1/0", "inf"},
        {"0.1 + 0.2", "0.3"},
        {"1/8", "0.125"},
        // Integers in all their digits; strings that read as numbers as those numbers' floats.
        {"math.maxinteger", "9223372036854775807"},
        {"2^63", "9.22337203685478e+18"},
        {"'10'", "10"},
        {"'1e2'", "100"},
        {"'0x10'", "16"},
        {"'ten'", "ten"},
        // String methods come from the sandbox's copy of the library, which has no dump.
        {"(\"\").dump == nil and (\"\").rep == string.rep", "true"},
    };
    for (const Case& c : cases) {
        std::string result, error;
        EXPECT_TRUE(LuaEvaluate(c.expression, result, error)) << c.expression << ": " << error;
        EXPECT_EQ(result, c.result) << c.expression;
        EXPECT_TRUE(error.empty()) << c.expression;
    }
}

TEST(LuaEvaluate, TheSandboxRefusesAndTheEvaluatorGoesOn) {
    struct Case {
        const char* expression;
        const char* error;  // a part of the message
    } cases[] = {
        {"1 +", "unexpected symbol"},
        {"os.execute(\"x\")", "os"},
        {"io.open(\"x\")", "io"},
        {"require(\"os\")", "require"},
        {"load(\"return 1\")()", "load"},
        {"dofile(\"x\")", "dofile"},
        {"loadstring", ""},  // nil, not an error: nothing of that name
        {"debug.getinfo(1)", "debug"},
        {"package.loaded", "package"},
        {"_G.os", "_G"},
        {"getmetatable(\"\").__index", "getmetatable"},
        {"string.dump(print)", "dump"},
        {"string.rep(\"x\", 1e10)", "too large"},
        {"string.rep(\"x\", 1e9)", "not enough memory"},
        {"(\"x\"):rep(2^20):rep(2^10)", "not enough memory"},
        {"(function() while true do end end)()", "takes too long"},
        {"(function(f) return f(f) end)(function(f) return f(f) end)", ""},
        {"pcall(function() while true do end end) and 1", "takes too long"},
        {"while true do end", "unexpected symbol"},
    };
    for (const Case& c : cases) {
        std::string result, error;
        const bool ok = LuaEvaluate(c.expression, result, error);
        if (std::string(c.expression) == "loadstring") {
            EXPECT_TRUE(ok);
            EXPECT_EQ(result, "nil");
            continue;
        }
        EXPECT_FALSE(ok) << c.expression << " gave " << result;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.expression << ": " << error;
        EXPECT_TRUE(result.empty()) << c.expression;
    }
    // Nothing one expression does stays for the next.
    std::string result, error;
    EXPECT_TRUE(LuaEvaluate("rawequal(math.floor, math.floor) and math.floor(2.5)", result, error));
    EXPECT_EQ(result, "2");
    EXPECT_FALSE(LuaEvaluate("(function() math.floor = nil end)() or x.y", result, error));
    EXPECT_TRUE(LuaEvaluate("math.floor(2.5)", result, error)) << error;
    EXPECT_EQ(result, "2");
}

// The evaluators this process started that still run: its children started from its own file.
int RunningEvaluators() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const wchar_t* name = wcsrchr(self, L'\\') ? wcsrchr(self, L'\\') + 1 : self;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    int count = 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (entry.th32ParentProcessID == GetCurrentProcessId() && _wcsicmp(entry.szExeFile, name) == 0) ++count;
    CloseHandle(snapshot);
    return count;
}

TEST(EvaluateInChild, AnswersRefusalsAndStopsWhatNeverEnds) {
    struct Case {
        const char* expression;
        EvaluateOutcome outcome;
        const char* text;  // the result, or a part of the error
    } cases[] = {
        {"(\"\xc3\xa9\"):rep(2) .. 7 * 6", EvaluateOutcome::Done, "\xc3\xa9\xc3\xa9" "42"},
        {"1 +", EvaluateOutcome::Failed, "unexpected symbol"},
    };
    for (const Case& c : cases) {
        std::string result, error;
        EXPECT_EQ(EvaluateInChild(c.expression, result, error), c.outcome) << c.expression << ": " << error;
        EXPECT_NE((c.outcome == EvaluateOutcome::Done ? result : error).find(c.text), std::string::npos)
            << c.expression << ": " << result << error;
    }

    // Work inside Lua's C functions that the instruction count never sees: each runs for seconds or
    // without end. The limit is lowered for the test; the child's job is ended.
    EvaluateLimits limits;
    limits.runMs = 300;
    const char* endless[] = {
        "(''):rep(1e15)",
        "table.move({}, 1, 1e15, 2)",
        "('a'):rep(60):find(('a-'):rep(6) .. 'b')",
    };
    for (const char* expression : endless) {
        std::string result = "stale", error = "stale";
        EXPECT_EQ(EvaluateInChild(expression, result, error, limits), EvaluateOutcome::GaveUp) << expression;
        EXPECT_TRUE(result.empty() && error.empty()) << expression;
        EXPECT_EQ(RunningEvaluators(), 0) << expression;
    }
}

}  // namespace
