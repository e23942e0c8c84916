// Test helper that renders Markdown files with MarkdownToHtml, for checks by native tools
// (check_commonmark.sh):
//   markdown_tool FLAGS IN_FOLDER OUT_FOLDER
// renders every IN_FOLDER\*.md to OUT_FOLDER\<same name>.html. FLAGS picks the options that are on:
// "r" raw HTML, "i" images, "m" maths, "d" diagrams, "s" source lines ("-" for none).
#include <windows.h>

#include <string>

#include "base/Text.h"
#include "markdown/MarkdownToHtml.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 99;
    const std::wstring flags = argv[1];
    MarkdownOptions options;
    options.rawHtml = flags.find(L'r') != std::wstring::npos;
    options.images = flags.find(L'i') != std::wstring::npos;
    options.maths = flags.find(L'm') != std::wstring::npos;
    options.diagrams = flags.find(L'd') != std::wstring::npos;
    options.sourceLines = flags.find(L's') != std::wstring::npos;
    const std::wstring in = argv[2], out = argv[3];
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((in + L"\\*.md").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return 2;
    int failures = 0;
    do {
        const std::wstring name = found.cFileName;
        std::string text;
        if (!ReadWholeFile(in + L"\\" + name, text)) {
            ++failures;
            continue;
        }
        const MarkdownResult result = MarkdownToHtml(text, options);
        if (!WriteWholeFile(out + L"\\" + name.substr(0, name.size() - 3) + L".html", result.html)) ++failures;
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return failures ? 3 : 0;
}
