// Paths and file: addresses of the preview, and the mapping of a previewed document's destinations.
#include "markdown/PreviewPaths.h"

#include <gtest/gtest.h>

#include <string>

#include "base/Text.h"
#include "markdown/Preview.h"
#include "support/FakeBrowser.h"

using namespace std::literals;

// Runs tables of cases through the path helpers and through MapUrl, which turns a link or image
// destination of a previewed document into what the page gets. PercentDecode and the two file
// address conversions are pure functions, checked by their answers alone. MapUrl also takes the
// folder of the document and an engine. Two fake engines, differing only in their modern flag,
// stand in for the two kinds of browser, and their FileUrl supplies the address images are loaded
// from. An empty answer from a conversion means there is no usable path or address.
TEST(PreviewPaths, PercentDecode) {
    struct Case {
        // The row with an embedded NUL needs the s suffix on its literal: a plain literal would
        // end at the NUL and compare one byte instead of three.
        std::string text, decoded;
    } cases[] = {
        {"", ""},
        {"a%20b", "a b"},
        {"%41%4a%4A", "AJJ"},
        {"%2520", "%20"},           // decoded once
        {"%e2%82%ac%C3%A9", "\xE2\x82\xAC\xC3\xA9"},
        {"%ff%00x", "\xff\0x"s},  // invalid UTF-8 and NUL come out as bytes
        {"a+b", "a+b"},
        {"50%", "50%"},
        {"%4", "%4"},
        {"x%4", "x%4"},
        {"%zz%g1%1g", "%zz%g1%1g"},
        {"%%41", "%A"},
    };
    // An escape without two hex digits stays as written and reading goes on at the next character:
    // in "%%41" the first percent is kept, then %41 becomes A, giving "%A".
    for (const Case& c : cases) EXPECT_EQ(PercentDecode(c.text), c.decoded) << c.text;
}

// Drive and share paths pass through with their slashes unchanged, file addresses are decoded and
// get backslashes, and the rest, relative paths included, gives an empty path.
TEST(PreviewPaths, FileUrlToPathAndBack) {
    struct Case {
        std::wstring address, path;
    } cases[] = {
        {L"C:", L""},
        {L"C:\\docs\\a.md", L"C:\\docs\\a.md"},
        {L"C:/docs/a.md", L"C:/docs/a.md"},
        {L"\\\\server\\share\\a.md", L"\\\\server\\share\\a.md"},
        {L"\\\\", L"\\\\"},
        {L"docs\\a.md", L""},
        {L"", L""},
        {L"file", L""},
        {L"FILE:///C:/My%20Docs/a.md", L"C:\\My Docs\\a.md"},
        {L"file:///C:/docs/a.md", L"C:\\docs\\a.md"},
        {L"https://example.com/a.md", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(FileUrlToPath(c.address), c.path) << c.address;

    EXPECT_EQ(PathToFileUrl(L"C:\\docs\\a.md"), L"file:///C:/docs/a.md");
    // The space checks that what one direction escapes the other restores.
    EXPECT_EQ(FileUrlToPath(PathToFileUrl(L"C:\\docs\\a b.md")), L"C:\\docs\\a b.md");
    // Both directions answer an empty string on overflow, not a cut-off address that would name a
    // different file.
    EXPECT_EQ(PathToFileUrl(L"C:\\" + std::wstring(5000, L'a')), L"");  // longer than the buffer
    EXPECT_EQ(FileUrlToPath(L"file:///C:/" + std::wstring(5000, L'a')), L"");

    const std::wstring temp = PreviewTempFolder();
    // The last seven characters are the separator and the folder name, so the path must come
    // without a trailing separator.
    EXPECT_EQ(temp.substr(temp.size() - 7), L"\\Orvane");
    EXPECT_TRUE(FolderExists(temp));
}

TEST(PreviewPaths, MapUrlRewritesDestinations) {
    preview::RecordingEvents events;
    preview::Fake modern(events), ie(events);
    ie.modern = false;
    // The base is the document's folder, not its file: "../other.md" climbs from notes to docs.
    const std::wstring base = L"C:\\docs\\notes";
    const std::string file = "https://orvane.preview/file/";  // what the fake's FileUrl answers
    struct Case {
        std::string url;
        bool image;
        std::string forModern, forIe;
    } cases[] = {
        {"", true, "", ""},
        {"#sec", false, "#sec", "#sec"},
        {"mailto:a@b.c", false, "mailto:a@b.c", "mailto:a@b.c"},
        {"ftp://h/x.png", true, "ftp://h/x.png", "ftp://h/x.png"},
        {"https://h/x.png?q#f", true, "https://h/x.png?q#f", "https://h/x.png?q#f"},
        {"web+x:abc", false, "web+x:abc", "web+x:abc"},
        {"//cdn.example/x.png", true, "https://cdn.example/x.png", "https://cdn.example/x.png"},
        {"//cdn.example/x", false, "https://cdn.example/x", "https://cdn.example/x"},
        {"my%20pic.png", true, file + "C:/docs/notes/my pic.png", file + "C:/docs/notes/my pic.png"},
        {"img/p.png?v=2#f", true, file + "C:/docs/notes/img/p.png", file + "C:/docs/notes/img/p.png"},
        {"../other.md#sec", false, "file:///C:/docs/other.md#sec", "file:///C:/docs/other.md#sec"},
        {"/root/a.md?q=1", false, "file:///C:/root/a.md?q=1", "file:///C:/root/a.md?q=1"},
        {"./sub/../a.md", false, "file:///C:/docs/notes/a.md", "file:///C:/docs/notes/a.md"},
        {"D:/pics/x.png", true, file + "D:/pics/x.png", file + "D:/pics/x.png"},
        {"file:///C:/x.png", true, file + "C:/x.png", "file:///C:/x.png"},
        {"FILE:///C:/x.png", true, "FILE:///C:/x.png", "FILE:///C:/x.png"},
        {"file:///C:/x.md", false, "file:///C:/x.md", "file:///C:/x.md"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Preview::MapUrl(base, modern, c.url, c.image), c.forModern) << c.url;
        EXPECT_EQ(Preview::MapUrl(base, ie, c.url, c.image), c.forIe) << c.url;
        // A document without a path keeps every destination.
        EXPECT_EQ(Preview::MapUrl(L"", modern, c.url, c.image), c.url);
    }

    // An engine that can't address the file leaves the image as written.
    modern.fileUrlPrefix.clear();
    EXPECT_EQ(Preview::MapUrl(base, modern, "pic.png", true), "pic.png");
    EXPECT_EQ(Preview::MapUrl(base, modern, "file:///C:/x.png", true), "file:///C:/x.png");
    // Malformed and overlong destinations give an answer, never a crash.
    EXPECT_EQ(Preview::MapUrl(base, ie, "%zz.md", false), "file:///C:/docs/notes/%25zz.md");
    // Only an empty answer is ruled out here; the text returned for an overlong link is left open.
    EXPECT_FALSE(Preview::MapUrl(base, ie, std::string(40000, 'a'), false).empty());
}

TEST(PreviewPaths, ImagesOnOtherComputersLoadNothing) {
    preview::RecordingEvents events;
    preview::Fake modern(events), ie(events);
    ie.modern = false;
    const std::string file = "https://orvane.preview/file/";
    struct Case {
        std::wstring base;
        std::string url;
        bool image;
        std::string expected;
    } cases[] = {
        // Images naming another computer would make Windows contact it with the user's credentials.
        {L"C:\\docs", "file://evil/share/x.png", true, "about:blank"},
        {L"C:\\docs", "FILE://evil/share/x.png", true, "about:blank"},
        {L"C:\\docs", "file:////evil/share/x.png", true, "about:blank"},
        {L"C:\\docs", "file://evil", true, "about:blank"},
        {L"C:\\docs", "file://localhost/C:/x.png", true, "file://localhost/C:/x.png"},
        {L"\\\\srv\\share\\docs", "file://evil/share/x.png", true, "about:blank"},
        {L"\\\\srv\\share\\docs", "file://srv/other/x.png", true, "about:blank"},
        // Links stay links: they are followed only when clicked.
        {L"C:\\docs", "file://evil/share/x.md", false, "file://evil/share/x.md"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Preview::MapUrl(c.base, ie, c.url, c.image), c.expected) << c.url;
        // Refusals must hold for both engines. Rows that keep their address are checked with the
        // older one only, since the modern one may move a file image to its own address.
        if (c.expected == "about:blank") {
            EXPECT_EQ(Preview::MapUrl(c.base, modern, c.url, c.image), c.expected) << c.url;
        }
    }
    // A document on a share may show the images beside it.
    EXPECT_EQ(Preview::MapUrl(L"\\\\srv\\share\\docs", modern, "pic.png", true), file + "//srv/share/docs/pic.png");
    // Server and share compare without regard to case, and both must match: another share on the
    // same server is refused in the table above.
    EXPECT_EQ(Preview::MapUrl(L"\\\\SRV\\Share\\docs", modern, "file://srv/share/pic.png", true),
              file + "//srv/share/pic.png");
}
