/*
 * Checks the conversions between Windows paths and file URIs in both directions, then the stricter
 * rules for a URI that names a file on a server's behalf. Literal tables pin one rule per row, and
 * a fixture runs the same two conversions over a bulk list of pairs. A refused URI shows up in the
 * returned path itself, so rejection rows sit in the same tables as successful ones. The tests
 * share no state and can run in any order.
 */
#include "lsp/Uri.h"

#include <gtest/gtest.h>

#include <tuple>

#include "base/Text.h"
#include "support/TestSupport.h"

namespace {

// The fixture's lines split at their first tab.
std::vector<std::pair<std::string, std::string>> TabbedLines(const std::string& bytes) {
    std::vector<std::pair<std::string, std::string>> lines;
    for (const std::string& line : Split(bytes, '\n', true)) {
        const size_t tab = line.find('\t');
        // Only the first tab splits, so "a\tb\tc" gives "a" and "b\tc". A line without a tab is
        // dropped silently, so callers must check how many pairs they got.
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
        // Escaping works on UTF-8 bytes, not characters: U+00E9 becomes the two bytes C3 A9 and so
        // %C3%A9. U+1F600 is a surrogate pair in Windows wide strings and must be joined before
        // encoding to give its four bytes.
        EXPECT_EQ(lsp::PathToUri(c.path), c.uri);
        // Forward slashes and paths without a drive do not come back as they went.
        const std::wstring path = c.path;
        // Decoding writes backslashes, so "C:/mixed\\slashes" could not return unchanged. The
        // second character picks out drive and share paths, and the length test must precede
        // reading it.
        if (path.find(L'/') == std::wstring::npos && path.size() > 1 && (path[1] == L':' || path[1] == L'\\')) {
            EXPECT_EQ(lsp::UriToPath(c.uri), path);
        }
    }
}

TEST(LspUri, UrisBecomeDriveOrUncPathsOrNothing) {
    // Escapes are decoded before slashes are turned round, so "a%2Fb" yields two path components.
    // Each percent sign needs two hex digits of either case, which is why "%%41" fails. "%00" is
    // well formed but still refused, since a NUL would end the path early in C string calls.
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
    // Stops the test here, because the loop below would pass without checking anything if the
    // fixture were empty or had lost its tabs.
    ASSERT_GE(lines.size(), 400u);
    for (const auto& [path, uri] : lines) {
        const std::wstring wide = ToWide(path);
        EXPECT_EQ(lsp::PathToUri(wide), uri) << path;
        // Decodes the fixture's URI rather than the result above, so matching mistakes in both
        // directions cannot cancel out. Fixture paths must therefore use backslashes.
        EXPECT_EQ(lsp::UriToPath(uri), wide) << uri;
    }
}

TEST(LspUri, ServersNameOnlyPlainFilesOfThisMachineOrItsShare) {
    struct Case {
        const char* uri;
        const wchar_t* workspace;
        const wchar_t* path;  // empty: refused
    };
    // Reserved names match a whole component up to its first dot, ignoring trailing spaces: "nul
    // .txt" is refused, while "console.py" and "com10.py" pass. "%C2%B9" is a superscript one,
    // which Windows accepts as a port digit.
    const Case cases[] = {
        // Made full: "." and "..", also escaped, are resolved (whether the result may be changed is the
        // caller's question).
        {"file:///C:/ws/a/../b.py", L"C:\\ws", L"C:\\ws\\b.py"},
        {"file:///C:/ws/./%2E%2E/x.py", L"C:\\ws", L"C:\\x.py"},
        {"file:///C:/ws/console.py", L"C:\\ws", L"C:\\ws\\console.py"},
        {"file:///C:/ws/com10.py", L"C:\\ws", L"C:\\ws\\com10.py"},
        // Devices, in any folder, with any extension, dots or spaces.
        {"file:///C:/ws/con/x.py", L"C:\\ws", L""},
        {"file:///C:/ws/nul%20.txt", L"C:\\ws", L""},
        {"file:///C:/ws/PRN.a.b", L"C:\\ws", L""},
        {"file:///C:/ws/LPT%C2%B9.txt", L"C:\\ws", L""},
        {"file:///C:/ws/CONOUT$", L"C:\\ws", L""},
        {"file://./C:/ws/a.py", L"C:\\ws", L""},
        {"file://%3F/C:/ws/a.py", L"C:\\ws", L""},
        {"file:///C:/ws/a.py:x", L"C:\\ws", L""},
        {"file:///C:/ws/a%3F.py", L"C:\\ws", L""},
        {"file:///C:/ws/a%09.py", L"C:\\ws", L""},
        // A share only when the workspace lies on it.
        {"file://srv/share/ws/a.py", L"\\\\srv\\share\\ws", L"\\\\srv\\share\\ws\\a.py"},
        {"file://SRV/Share/other/a.py", L"\\\\srv\\share\\ws", L"\\\\SRV\\Share\\other\\a.py"},
        {"file://srv/other/a.py", L"\\\\srv\\share\\ws", L""},
        {"file://srv/share/a.py", L"C:\\ws", L""},
        {"file://srv/share/nul", L"\\\\srv\\share\\ws", L""},
        {"file://srv/", L"\\\\srv\\share\\ws", L""},
    };
    // Server and share compare without regard to case, but the result keeps the URI's spelling. A
    // file elsewhere on the share is accepted, so this does not replace InsideFolder.
    for (const Case& c : cases) EXPECT_EQ(lsp::ServerFilePath(c.uri, c.workspace), c.path) << c.uri;

    // The prefix must end at a separator, so "C:\\wsx" is not inside "C:\\ws". The folder is not
    // inside itself, and a root such as "C:\\" already carries its separator.
    const std::tuple<const wchar_t*, const wchar_t*, bool> inside[] = {
        {L"C:\\ws\\a.py", L"C:\\ws", true},   {L"C:\\WS\\sub\\a.py", L"c:\\ws\\", true},
        {L"C:\\wsx\\a.py", L"C:\\ws", false}, {L"C:\\ws", L"C:\\ws", false},
        {L"C:\\a.py", L"C:\\", true},         {L"D:\\ws\\a.py", L"C:\\ws", false},
    };
    for (const auto& [path, folder, expected] : inside) EXPECT_EQ(lsp::InsideFolder(path, folder), expected) << path;
}
