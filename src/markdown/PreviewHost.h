// The virtual origin that the WebView2 preview's page loads everything from: the page itself with its
// Content-Security-Policy, the page script, the KaTeX and Mermaid files beside the program, and the
// document's local images and media. The decision for one address is a pure function; the WebView2
// glue (PreviewHostWebView.cpp) turns it into a response.
#pragma once
#include <string>
#include <string_view>

namespace preview {

// The scheme and host of the page, without a trailing solidus.
inline constexpr char kOrigin[] = "https://orvane.preview";
inline constexpr wchar_t kOriginW[] = L"https://orvane.preview";

// One answer of the host. A file answer names the file (opened as a stream by the glue, 404 when it
// can't be opened); any other answer carries its bytes.
struct HostAnswer {
    int status = 404;
    std::wstring reason = L"Not Found";
    std::wstring headers;  // "Name: value\r\n" lines, in order
    std::string bytes;
    std::wstring file;
};

// What an answer depends on besides the address: the page's style sheet and the shown document (a
// network share is served only to a document on that share).
struct HostRequest {
    std::wstring_view url;
    std::string_view css;
    std::wstring_view documentPath;
};

HostAnswer Decide(const HostRequest& request);
// The "/index.html" page and its policy.
std::string PageHtml(std::string_view css);
std::string PagePolicy();
// The "/file/" address of a local path; empty for a relative one.
std::string VirtualFileUrl(std::wstring_view path);
// The local path of the text after "/file/"; empty when it names none.
std::wstring VirtualFilePath(std::wstring_view rest);
// The file under the asset root for the text after "/assets/"; empty when it leaves the root.
std::wstring AssetPath(std::wstring_view rest);
// The MIME type of a file answered under "/file/" or "/assets/"; empty when that type is not served.
std::wstring FileType(std::wstring_view extension);
std::wstring AssetType(std::wstring_view extension);
// The page script: resource RT_RCDATA 1 of the program, empty when missing.
std::string PageScript();
// The folder "preview" beside the program, unless a test put another one in its place.
std::wstring AssetRoot();
void SetAssetRootForTests(std::wstring root);

}  // namespace preview
