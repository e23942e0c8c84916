// Test helper for the native checks of the preview page protocol (check_preview_json.sh):
//   preview_json_tool write IN OUT  every line of IN is a text in hexadecimal UTF-8; OUT gets, a line
//                                   each, the messages made from it (the numbers come from its line index)
//   preview_json_tool read IN OUT   every line of IN is a JSON object and the member names to read, split
//                                   by tabs; OUT gets a line each: the values read, as hexadecimal UTF-16
//                                   code units separated by spaces, split by tabs
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/Text.h"
#include "markdown/PreviewBrowser.h"

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        items.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return items;
        start = end + 1;
    }
}

std::string FromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 99;
    const std::wstring mode = argv[1];
    std::string input;
    if (!ReadWholeFile(argv[2], input)) return 2;
    std::vector<std::string> lines = Split(input, '\n');
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string out;
    if (mode == L"write") {
        out += preview::CopyMessage() + "\n" + preview::SelectAllMessage() + "\n";
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string text = FromHex(lines[i]);
            size_t half = text.size() / 2;  // at the start of a character
            while (half > 0 && (static_cast<unsigned char>(text[half]) & 0xC0) == 0x80) --half;
            preview::Content content;
            content.html = text;
            content.title = text.substr(0, half);
            content.newDoc = i % 2 == 1;
            content.follow = i % 3 == 0;
            content.line = static_cast<double>(i) * 1.25;
            content.end = static_cast<double>(i) / 7.0;
            out += preview::CssMessage(text) + "\n";
            out += preview::ContentMessage(i * 1000003ull, content, text.substr(half)) + "\n";
            out += preview::ScrollMessage(-content.line, content.end) + "\n";
            out += preview::AnchorMessage(text) + "\n";
            out += preview::ExportMessage(-static_cast<int32_t>(i), text) + "\n";
        }
    } else if (mode == L"read") {
        for (const std::string& line : lines) {
            const std::vector<std::string> parts = Split(line, '\t');
            const std::wstring json = ToWide(parts[0]);
            for (size_t k = 1; k < parts.size(); ++k) {
                if (k > 1) out += '\t';
                const std::wstring value = preview::JsonField(json, ToWide(parts[k]));
                for (size_t u = 0; u < value.size(); ++u) {
                    char unit[8];
                    std::snprintf(unit, sizeof unit, u ? " %x" : "%x", static_cast<unsigned>(value[u]));
                    out += unit;
                }
            }
            out += '\n';
        }
    } else {
        return 99;
    }
    return WriteWholeFile(argv[3], out) ? 0 : 3;
}
