// Test helper that runs the text tools' formatters, evaluator and number reader over files, for
// checks by native tools (check_format_reference.sh, check_evaluate_reference.sh):
//   format_tool json-pretty UNIT IN OUT    Format JSON with UNIT spaces (0: a tab), LF line breaks
//   format_tool json-minify IN OUT
//   format_tool xml-pretty IN OUT          two spaces, LF
//   format_tool xml-minify IN OUT
//   format_tool evaluate IN OUT            each line of IN evaluated, one result (or "error") a line
//   format_tool number IN OUT              each line of IN read as a number: decimal, hex, octal, binary
// Exits with 1 when a formatter refuses.
#include <windows.h>

#include <cwchar>
#include <string>

#include "base/Text.h"
#include "scripting/LuaEvaluate.h"
#include "text/Formatting.h"
#include "text/NumberBase.h"
#include "text/TextLines.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 99;
    const std::wstring mode = argv[1];
    const bool withUnit = mode == L"json-pretty";
    if (withUnit && argc < 5) return 99;
    const int spaces = withUnit ? _wtoi(argv[2]) : 0;
    const wchar_t* in = argv[withUnit ? 3 : 2];
    const wchar_t* outPath = argv[withUnit ? 4 : 3];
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
