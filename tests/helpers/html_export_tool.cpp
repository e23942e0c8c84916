// Test helper for check_html_export.sh: writes OUT\light.html and OUT\dark.html, the exported page of a
// small document (a title with "<" and "&", a table, code, a task list, maths and a diagram) with the
// built-in theme's sheet, as File > Export Markdown as HTML writes it.
//   html_export_tool OUT_FOLDER
#include <windows.h>

#include <string>

#include "base/Text.h"
#include "base/Theme.h"
#include "markdown/MarkdownToHtml.h"
#include "markdown/PageStyle.h"
#include "markdown/Preview.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 99;
    const std::wstring folder = argv[1];
    const char text[] =
        "# Fish <&> chips\n\n"
        "Some *text* with `code`, a [link](https://example.com/) and <b>raw</b> HTML.\n\n"
        "- [x] done\n- [ ] to do\n\n"
        "| Key | Command |\n|:---|---:|\n| Ctrl+E | Preview |\n\n"
        "```cpp\nint main() { return 0; }\n```\n\n"
        "$$\nx^2\n$$\n\n"
        "```mermaid\ngraph TD; A-->B\n```\n\n"
        "> quoted[^1]\n\n[^1]: A note.\n";
    MarkdownOptions options;
    options.highlight = [](const std::string& word, const std::string& code) { return HighlightCode(word, code); };
    options.maths = true;
    options.rawHtml = options.images = options.diagrams = true;
    const MarkdownResult result = MarkdownToHtml(text, options);
    int failures = 0;
    for (auto [which, name] : {std::pair{BuiltInTheme::Light, L"light"}, std::pair{BuiltInTheme::Dark, L"dark"}}) {
        const std::string page = preview::HtmlExportText(result.title, PageCss(MakeBuiltInTheme(which), true), result.html);
        if (!WriteWholeFile(folder + L"\\" + name + L".html", page)) ++failures;
    }
    return failures ? 3 : 0;
}
