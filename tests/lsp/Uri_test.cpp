#include "lsp/Uri.h"

#include <gtest/gtest.h>

#include "base/Text.h"
#include "support/TestSupport.h"

namespace {

// The fixture's lines split at their first tab.
std::vector<std::pair<std::string, std::string>> TabbedLines(const std::string& bytes) {
    std::vector<std::pair<std::string, std::string>> lines;
    for (const std::string& line : Split(bytes, '\n', true)) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) lines.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return lines;
}

}  // namespace

TEST(LspUri, PathsBecomeEscapedUrisThatDecodeBack) {
    struct Case {
        const wchar_t* path;
        const char* uri;
    } cases[] = {
        {L"C:\\My Projects\\a.cpp", "file:///C:/My%20Projects/a.cpp"},
        {L"\\\\server\\share\\x", "file://server/share/x"},
        {L"D:\\notes\\#1 100%.txt", "file:///D:/notes/%231%20100%25.txt"},
        {L"C:\\caf\u00e9\\\u65e5.h", "file:///C:/caf%C3%A9/%E6%97%A5.h"},
        {L"C:\\\U0001F600.md", "file:///C:/%F0%9F%98%80.md"},
        // Kept as they are: letters, digits, "-._~", the colon and the separators.
        {L"c:\\A-z_0.9~\\x:y", "file:///c:/A-z_0.9~/x:y"},
        // No normalisation: case, "." and ".." pass through.
        {L"C:\\a\\..\\B\\.\\c", "file:///C:/a/../B/./c"},
        {L"C:\\", "file:///C:/"},
        {L"C:/mixed\\slashes", "file:///C:/mixed/slashes"},
        {L"a+b&c=d;e,f'g(h)[i]!@$", "file:///a%2Bb%26c%3Dd%3Be%2Cf%27g%28h%29%5Bi%5D%21%40%24"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        EXPECT_EQ(lsp::PathToUri(c.path), c.uri);
        // Forward slashes and paths without a drive do not come back as they went.
        const std::wstring path = c.path;
        if (path.find(L'/') == std::wstring::npos && path.size() > 1 && (path[1] == L':' || path[1] == L'\\')) {
            EXPECT_EQ(lsp::UriToPath(c.uri), path);
        }
    }
}

TEST(LspUri, UrisBecomeDriveOrUncPathsOrNothing) {
    struct Case {
        const char* uri;
        const wchar_t* path;  // empty: not a usable file URI
    } cases[] = {
        {"file:///C:/My%20Projects/a.cpp", L"C:\\My Projects\\a.cpp"},
        {"FILE:///c:/caf%c3%a9/%e6%97%a5.h", L"c:\\caf\u00e9\\\u65e5.h"},
        {"File:///C:/caf%C3%A9/%E6%97%A5.h", L"C:\\caf\u00e9\\\u65e5.h"},
        {"file://localhost/C:/x.txt", L"C:\\x.txt"},
        {"file://LocalHost/d:/x", L"d:\\x"},
        {"file://server/share/x", L"\\\\server\\share\\x"},
        // The authority is taken as written, the path decoded.
        {"file://my%20host/sh%20are", L"\\\\my%20host\\sh are"},
        {"file:///C:", L"C:"},
        {"file:///C:/a/../b", L"C:\\a\\..\\b"},
        {"file:///C:/a%2Fb", L"C:\\a\\b"},
        // Malformed UTF-8 becomes U+FFFD.
        {"file:///C:/%FF.txt", L"C:\\\uFFFD.txt"},
        // Not usable.
        {"file:///home/user/a.cpp", L""},
        {"file://localhost/usr/x", L""},
        {"file:///1:/x", L""},
        {"file:///C", L""},
        {"file:///", L""},
        {"file://", L""},
        {"file:", L""},
        {"", L""},
        {"file://server", L""},
        {"http://server/C:/x", L""},
        {"untitled:Untitled-1", L""},
        {"file:///C:/a%2", L""},
        {"file:///C:/a%zz", L""},
        {"file:///C:/a%", L""},
        {"file:///C:/a%00b", L""},
        {"file:///C:/%%41", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(lsp::UriToPath(c.uri), c.path) << c.uri;
}

TEST(LspUri, AgreesWithPythonQuoteAndRoundTrips) {
    const auto lines = TabbedLines(testsupport::ReadBuiltFixture(L"lsp", L"uris.txt"));
    ASSERT_GE(lines.size(), 400u);
    for (const auto& [path, uri] : lines) {
        const std::wstring wide = ToWide(path);
        EXPECT_EQ(lsp::PathToUri(wide), uri) << path;
        EXPECT_EQ(lsp::UriToPath(uri), wide) << uri;
    }
}
