// Test helper that runs the text tools' formatters, evaluator and number reader over files, for
// checks by native tools (check_format_reference.sh, check_evaluate_reference.sh):
//   format_tool json-pretty UNIT IN OUT    Format JSON with UNIT spaces (0: a tab), LF line breaks
//   format_tool json-minify IN OUT
//   format_tool xml-pretty IN OUT          two spaces, LF
//   format_tool xml-minify IN OUT
//   format_tool evaluate IN OUT            each line of IN evaluated, one result (or "error") a line
//   format_tool number IN OUT              each line of IN read as a number: decimal, hex, octal, binary
// Exits with 1 when a formatter refuses.
//   format_tool batch LIST
// runs each line of the UTF-8 file LIST as one of the commands above, its words separated by tabs, all
// in this one process (a start of Wine takes far longer than a document's formatting). A line that
// fails is named on stderr, the others still run, and the exit status is the first failing line's.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "base/Text.h"
#include "scripting/LuaEvaluate.h"
#include "text/Formatting.h"
#include "text/NumberBase.h"
#include "text/TextLines.h"

namespace {

int Run(const std::vector<std::wstring>& args) {
    if (args.size() < 3) return 99;
    const std::wstring& mode = args[0];
    const bool withUnit = mode == L"json-pretty";
    if (withUnit && args.size() < 4) return 99;
    const int spaces = withUnit ? _wtoi(args[1].c_str()) : 0;
    const std::wstring& in = args[withUnit ? 2 : 1];
    const std::wstring& outPath = args[withUnit ? 3 : 2];
    std::string input;
    if (!ReadWholeFile(in, input)) return 2;
    std::string out;
    bool ok = true;
    if (mode == L"json-pretty") {
        ok = ted::FormatJson(input, out, true, spaces ? std::string(static_cast<size_t>(spaces), ' ') : "\t", "\n");
    } else if (mode == L"json-minify") {
        ok = ted::FormatJson(input, out, false, " ", "\n");
    } else if (mode == L"xml-pretty" || mode == L"xml-minify") {
        ok = ted::FormatXml(input, out, mode == L"xml-pretty", "  ", "\n");
    } else if (mode == L"evaluate" || mode == L"number") {
        for (const std::string& line : text::SplitLines(input)) {
            if (line.empty()) continue;
            if (mode == L"number") {
                const uint64_t value = ted::ReadNumber(line);
                out += std::to_string(value) + " " + ted::ToBase(value, 16) + " " + ted::ToBase(value, 8) + " " +
                       ted::ToBase(value, 2) + "\n";
                continue;
            }
            std::string result, error;
            out += (LuaEvaluate(line, result, error) ? result : "error") + "\n";
        }
    } else {
        return 99;
    }
    if (!ok) return 1;
    return WriteWholeFile(outPath, out) ? 0 : 3;
}

int RunBatch(const std::wstring& listPath) {
    std::string list;
    if (!ReadWholeFile(listPath, list)) return 2;
    int first = 0;
    size_t number = 0;
    for (const std::string& line : text::SplitLines(list)) {
        ++number;
        if (line.empty()) continue;
        const int status = Run(Split(ToWide(line), L'\t'));
        if (status == 0) continue;
        std::fprintf(stderr, "format_tool: line %zu (%s) ended with %d\n", number, line.c_str(), status);
        if (!first) first = status;
    }
    return first;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"batch") return RunBatch(argv[2]);
    return Run(std::vector<std::wstring>(argv + 1, argv + argc));
}
