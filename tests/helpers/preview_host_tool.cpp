// Test helper for check_page_script.sh: answers a list of addresses of the preview's virtual origin
// exactly as the program does and writes the answers down, so that a browser can be served the very
// bytes and headers; also writes the light and dark page sheets and a rendered sample document.
//   preview_host_tool OUT_FOLDER ASSET_ROOT DOCUMENT_PATH ADDRESS_LIST
// OUT\index.txt holds "n address" a line; OUT\n.head the status, a space, the reason and a line feed,
// then the header lines as sent; OUT\n.body the body.
#include <windows.h>

#include <string>

#include "base/Text.h"
#include "base/Theme.h"
#include "markdown/MarkdownToHtml.h"
#include "markdown/PageStyle.h"
#include "markdown/PreviewHost.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) return 99;
    const std::wstring folder = argv[1];
    preview::SetAssetRootForTests(argv[2]);
    const std::wstring document = argv[3];
    std::string list;
    if (!ReadWholeFile(argv[4], list)) return 2;

    const std::string light = PageCss(MakeBuiltInTheme(BuiltInTheme::Light), false);
    const std::string dark = PageCss(MakeBuiltInTheme(BuiltInTheme::Dark), false);
    int failures = 0;
    if (!WriteWholeFile(folder + L"\\light.css", light) || !WriteWholeFile(folder + L"\\dark.css", dark)) ++failures;

    const char sample[] =
        "# Preview sample\n\nSome *text*, `code` and a [link](https://example.com/).\n\n"
        "## Tasks\n\n- [x] done\n- [ ] to do\n\n"
        "| Key | Command |\n|:---|---:|\n| Ctrl+E | Preview |\n| F12 | Reading view |\n\n"
        "```cpp\nint main() { return 0; }\n```\n\n"
        "Inline $e^{i\\pi} + 1 = 0$ and display:\n\n$$\n\\sum_{k=1}^{n} k = \\frac{n(n+1)}{2}\n$$\n\n"
        "```mermaid\ngraph LR; A[Edit] --> B[Render]; B --> C[Show]\n```\n";
    MarkdownOptions options;
    options.highlight = [](const std::string& word, const std::string& code) { return HighlightCode(word, code); };
    options.maths = true;
    options.rawHtml = options.images = options.diagrams = true;
    if (!WriteWholeFile(folder + L"\\sample.html", MarkdownToHtml(sample, options).html)) ++failures;

    std::string index;
    int n = 0;
    for (const std::string& line : Split(std::string_view(list), '\n', true)) {
        const std::string address = Trim(line);
        if (address.empty()) continue;
        ++n;
        const std::wstring wide = ToWide(address);
        preview::HostAnswer answer = preview::Decide({wide, light, document});
        std::string body = answer.bytes;
        // The program streams a file answer; one that can't be opened is answered 404.
        if (!answer.file.empty() && !ReadWholeFile(answer.file, body)) answer = preview::HostAnswer{};
        const std::wstring base = folder + L"\\" + std::to_wstring(n);
        if (!WriteWholeFile(base + L".head",
                            std::to_string(answer.status) + " " + ToUtf8(answer.reason) + "\n" + ToUtf8(answer.headers)) ||
            !WriteWholeFile(base + L".body", body))
            ++failures;
        index += std::to_string(n) + " " + address + "\n";
    }
    if (!WriteWholeFile(folder + L"\\index.txt", index)) ++failures;
    return failures ? 3 : 0;
}
