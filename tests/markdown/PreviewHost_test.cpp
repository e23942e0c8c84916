// The answers of the preview's virtual origin and its "/file/" addresses.
#include "markdown/PreviewHost.h"

#include <gtest/gtest.h>

#include <string>

#include "base/Text.h"

namespace {

// Table paths are appended to this origin as they stand, so each one begins with "/".
const std::wstring kOrigin = preview::kOriginW;

// Puts a small asset tree on disk and points the preview at it for as long as the object lives. It
// has to be declared before the first Decide call of a test that asks for "/assets/" paths. Don't
// copy it: each copy's destructor would reset the root and delete the files.
struct AssetFolder {
    std::wstring root;
    AssetFolder() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // GetTempPathW returns a path ending in a backslash, so the folder name follows directly.
        // The process id keeps test processes running at the same time out of each other's folder.
        root = FullPath(std::wstring(temp) + L"orvane-assets-" + std::to_wstring(GetCurrentProcessId()));
        // This one call has to create both levels, since the next write goes straight into the
        // root.
        EnsureFolder(root + L"\\fonts");
        WriteWholeFile(root + L"\\katex.min.js", "k");
        WriteWholeFile(root + L"\\fonts\\a.woff2", "f");
        preview::SetAssetRootForTests(root);
    }
    ~AssetFolder() {
        // The root is reset before the files go, so the preview no longer points at a folder that
        // is being deleted.
        preview::SetAssetRootForTests({});
        // RemoveDirectoryW removes only empty folders, hence files first, then "fonts", then the
        // root. A file added in the constructor needs its own delete here, or the folder stays
        // behind in temp.
        DeleteFileW((root + L"\\katex.min.js").c_str());
        DeleteFileW((root + L"\\fonts\\a.woff2").c_str());
        RemoveDirectoryW((root + L"\\fonts").c_str());
        RemoveDirectoryW(root.c_str());
    }
};

}  // namespace

// Escapes are decoded before the path is judged: "/assets/fonts%2Fa.woff2" must name
// root\fonts\a.woff2, while "%2E%2E" is refused just like "..". A query or fragment is ignored,
// but page names are case-sensitive. The "/file/" rows expect 200 for files this test never
// creates, so that answer follows from the address and the document, not from the disk.
TEST(PreviewHost, Routes) {
    AssetFolder assets;
    const std::string css = "body{color:red}";
    const std::wstring doc = L"C:\\notes\\a.md";
    // Upper case on purpose: a request for srv/share must match this document's share regardless
    // of case, and the answer keeps the spelling of the request.
    const std::wstring shareDoc = L"\\\\SRV\\Share\\notes\\a.md";
    // An empty type means 404; "bytes" means an answer carrying its bytes, else the file it names.
    struct Case {
        std::wstring path;
        // Decides which network share may be read. "unc/srv/share" is answered only for a document
        // on that share; a local or empty document gives 404, and so does "srv/shared", so a mere
        // prefix match is not enough.
        std::wstring document;
        int status;
        std::wstring type;
        std::wstring file;
    } cases[] = {
        {L"/index.html", doc, 200, L"text/html; charset=utf-8", L""},
        {L"/index.html?x=1", doc, 200, L"text/html; charset=utf-8", L""},
        {L"/index.html#top", doc, 200, L"text/html; charset=utf-8", L""},
        {L"/INDEX.HTML", doc, 404, L"", L""},
        {L"/page.js", doc, 200, L"text/javascript; charset=utf-8", L""},
        {L"/Page.js", doc, 404, L"", L""},
        {L"/", doc, 404, L"", L""},
        {L"/other", doc, 404, L"", L""},
        {L"/assets/katex.min.js", doc, 200, L"text/javascript; charset=utf-8", assets.root + L"\\katex.min.js"},
        {L"/assets/fonts/a.woff2", doc, 200, L"font/woff2", assets.root + L"\\fonts\\a.woff2"},
        {L"/assets/fonts%2Fa.woff2", doc, 200, L"font/woff2", assets.root + L"\\fonts\\a.woff2"},
        {L"/assets/katex.min.txt", doc, 404, L"", L""},
        {L"/assets/%2E%2E/x.js", doc, 404, L"", L""},
        {L"/assets/../x.js", doc, 404, L"", L""},
        {L"/assets/fonts/%2e%2e/%2e%2e/x.js", doc, 404, L"", L""},
        {L"/assets/C%3A/x.js", doc, 404, L"", L""},
        {L"/assets/%2Fx.js", doc, 404, L"", L""},
        {L"/assets//x.js", doc, 404, L"", L""},
        {L"/assets/%5Cx.js", doc, 404, L"", L""},
        {L"/assets/a%5C..%5C..%5Cx.js", doc, 404, L"", L""},
        {L"/assets/x%2.js", doc, 404, L"", L""},
        {L"/assets/x%zz.js", doc, 404, L"", L""},
        {L"/assets/%C0%AE%C0%AE/x.js", doc, 404, L"", L""},  // overlong dots
        {L"/assets/x%00.js", doc, 404, L"", L""},
        {L"/assets/", doc, 404, L"", L""},
        {L"/file/C/notes/a%20b.png", doc, 200, L"image/png", L"C:\\notes\\a b.png"},
        {L"/file/C/notes/a%20b.PNG", doc, 200, L"image/png", L"C:\\notes\\a b.PNG"},
        {L"/file/d/clip.webm", doc, 200, L"video/webm", L"d:\\clip.webm"},
        {L"/file/C/notes/a.txt", doc, 404, L"", L""},
        {L"/file/C/notes/a", doc, 404, L"", L""},
        {L"/file/C/notes/%2E%2E/a.png", doc, 404, L"", L""},
        {L"/file/C/notes/a%3Ab.png", doc, 404, L"", L""},
        {L"/file/C%3A/a.png", doc, 404, L"", L""},
        {L"/file//C/a.png", doc, 404, L"", L""},
        {L"/file/1/a.png", doc, 404, L"", L""},
        {L"/file/unc/srv/share/pic.jpg", shareDoc, 200, L"image/jpeg", L"\\\\srv\\share\\pic.jpg"},
        {L"/file/unc/srv/share/pic.jpg", doc, 404, L"", L""},
        {L"/file/unc/other/share/pic.jpg", shareDoc, 404, L"", L""},
        {L"/file/unc/srv/shared/pic.jpg", shareDoc, 404, L"", L""},
        {L"/file/unc/srv/share/..%2Fc%24/pic.jpg", shareDoc, 404, L"", L""},
        {L"/file/unc/srv/share/pic.jpg", L"", 404, L"", L""},
        {L"/file/UNC/srv/share/pic.jpg", shareDoc, 404, L"", L""},
    };
    for (const Case& c : cases) {
        const preview::HostAnswer answer = preview::Decide({kOrigin + c.path, css, c.document});
        SCOPED_TRACE(c.path);
        EXPECT_EQ(answer.status, c.status);
        // Checked ahead of the 404 branch, so a refused request must not name a file either.
        EXPECT_EQ(answer.file, c.file);
        if (c.status == 404) {
            EXPECT_EQ(answer.reason, L"Not Found");
            EXPECT_EQ(answer.headers, L"");
            EXPECT_EQ(answer.bytes, "");
            continue;
        }
        EXPECT_EQ(answer.reason, L"OK");
        // Every answer, the script's included, says no-store.
        EXPECT_TRUE(answer.headers.starts_with(L"Content-Type: " + c.type + L"\r\nCache-Control: no-store\r\n"))
            << ToUtf8(answer.headers);
    }

    const preview::HostAnswer page = preview::Decide({kOrigin + L"/index.html", css, doc});
    EXPECT_EQ(page.bytes, preview::PageHtml(css));
    // Compared in full, because the loop checks only how the headers start and would miss the
    // policy line.
    EXPECT_EQ(page.headers, L"Content-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                            L"Content-Security-Policy: " + ToWide(preview::PagePolicy()) + L"\r\n");
    // This test program carries the page script as the program does.
    const preview::HostAnswer script = preview::Decide({kOrigin + L"/page.js", css, doc});
    // Guards the next comparison, which would also pass if both scripts were empty.
    EXPECT_NE(script.bytes.find("'use strict'"), std::string::npos);
    EXPECT_EQ(script.bytes, preview::PageScript());
}

TEST(PreviewHost, PageAndPolicy) {
    // The css goes in unescaped after a line break, and its own final newline is the one before
    // the closing style tag.
    EXPECT_EQ(preview::PageHtml("p{}\n"),
              "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title id=\"ov-title\"></title>"
              "<base href=\"https://orvane.preview/\"><style id=\"ov-style\">\np{}\n</style></head><body>"
              "<div id=\"ov-content\"></div><script src=\"https://orvane.preview/page.js\"></script></body></html>\n");
    // With default-src 'none', a kind of load not listed here is blocked. Inline styles are
    // allowed but inline scripts are not, so script in a rendered document doesn't run. base-uri
    // and form-action don't fall back to default-src and must be spelled out.
    EXPECT_EQ(preview::PagePolicy(),
              "default-src 'none'; script-src https://orvane.preview/page.js https://orvane.preview/assets/; "
              "style-src 'unsafe-inline' https://orvane.preview/assets/; "
              "img-src https: http: data: https://orvane.preview/file/; "
              "media-src https: https://orvane.preview/file/; font-src https://orvane.preview/assets/; "
              "base-uri https://orvane.preview/; form-action 'none'");
}

TEST(PreviewHost, VirtualFileAddresses) {
    struct Case {
        std::wstring path;
        // Empty when the path has no address: relative, a bare drive or an empty string.
        std::string url;
        std::wstring back;  // VirtualFilePath of the text after "/file/"
    } cases[] = {
        {L"C:\\notes\\a b.png", "https://orvane.preview/file/C/notes/a%20b.png", L"C:\\notes\\a b.png"},
        {L"d:\\x~y_z-1.2\\", "https://orvane.preview/file/d/x~y_z-1.2/", L""},  // a folder ends in "/"
        {L"C:\\a/b.png", "https://orvane.preview/file/C/a%2Fb.png", L"C:\\a\\b.png"},
        {L"C:\\caf\u00E9 & co\\#1%.png", "https://orvane.preview/file/C/caf%C3%A9%20%26%20co/%231%25.png",
         L"C:\\caf\u00E9 & co\\#1%.png"},
        {L"\\\\srv\\s\\p.jpg", "https://orvane.preview/file/unc/srv/s/p.jpg", L"\\\\srv\\s\\p.jpg"},
        {L"notes\\a.png", "", L""},
        {L"C:", "", L""},
        {L"", "", L""},
    };
    // Cuts the address down to what VirtualFilePath takes, such as "C/notes/a%20b.png".
    const size_t prefix = std::string("https://orvane.preview/file/").size();
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        const std::string url = preview::VirtualFileUrl(c.path);
        EXPECT_EQ(url, c.url);
        // substr would throw std::out_of_range on an empty address.
        if (!url.empty()) {
            EXPECT_EQ(preview::VirtualFilePath(ToWide(url.substr(prefix))), c.back);
        }
    }
    // Incomplete or malformed addresses give an empty path: no file after the drive or "unc",
    // "Unc" not in lower case, "%G0" not hexadecimal, and "%ff" not valid UTF-8.
    for (const wchar_t* rest : {L"", L"C", L"C/", L"unc", L"unc/", L"Unc/srv/s/a.png", L"C/%G0.png", L"C/a%ff.png"})
        EXPECT_EQ(preview::VirtualFilePath(rest), L"") << ToUtf8(rest);
}
