// The About box: its content and footer, the suffix of the kind of installation, translated
// paragraphs, the link callback, and the real task dialog shown under Wine.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/About.h"
#include "dialogs/DialogTestSupport.h"
#include "dialogs/Dialogs.h"
#include "remote/Remote.h"
#include "support/TestSupport.h"

namespace {

// Splits at each blank line and returns at least one element, even for an empty text, so back() on
// the result has something to return. "a\n\nb" gives "a" and "b"; a text ending in a blank line
// gives an empty last paragraph.
std::vector<std::wstring> Paragraphs(const std::wstring& content) {
    std::vector<std::wstring> out;
    size_t start = 0;
    for (;;) {
        size_t end = content.find(L"\n\n", start);
        out.push_back(content.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos) return out;
        start = end + 2;
    }
}

// Filled by position: swapping the two flags in AboutFacts would still compile and mix up the
// suffixes. The library text is fixed here, so the paragraph on remote files doesn't depend on
// what is linked.
dialogs::AboutFacts Facts(bool portable, bool packaged) {
    return {L"C:\\Tools\\Orvane", portable, packaged, L"libssh2 1.10.0, OpenSSL 3.0.20"};
}

TEST(About, ContentHasFiveParagraphsWithTheLinkedVersions) {
    const std::vector<std::wstring> p = Paragraphs(dialogs::AboutContent(Facts(false, false)));
    // Must stop the test on failure, since the lines below index up to p[4].
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0], L"Version " + dialogs::VersionText() + L" (64-bit)");
    // Written out on purpose: a new version number has to be entered here as well.
    EXPECT_EQ(dialogs::VersionText(), L"1.4.2");
    EXPECT_NE(p[1].find(L"Simple"), std::wstring::npos);
    EXPECT_NE(p[1].find(L"Expert"), std::wstring::npos);
    // The versions of what is linked, not fixed texts.
    EXPECT_EQ(p[2].rfind(L"Built with Scintilla 5.3.3 and Lexilla 5.2.2", 0), 0u) << p[2];
    EXPECT_NE(p[2].find(L"Lua 5.4.4"), std::wstring::npos) << p[2];
    EXPECT_NE(p[2].find(L"PCRE2 10.42 (under the BSD licence)"), std::wstring::npos) << p[2];
    EXPECT_EQ(p[3], L"Remote files use libssh2 1.10.0, OpenSSL 3.0.20.");
    EXPECT_EQ(p[4], L"Settings folder: C:\\Tools\\Orvane");
}

// The rows are all four combinations of the two flags; with both set, the portable suffix is the
// one shown.
TEST(About, SettingsFolderLineNamesTheKindOfInstallation) {
    struct Case {
        const char* name;
        bool portable, packaged;
        const wchar_t* last;
    } cases[] = {
        {"installed", false, false, L"Settings folder: C:\\Tools\\Orvane"},
        {"portable", true, false, L"Settings folder: C:\\Tools\\Orvane (portable)"},
        {"store package", false, true, L"Settings folder: C:\\Tools\\Orvane (Microsoft Store)"},
        {"portable wins", true, true, L"Settings folder: C:\\Tools\\Orvane (portable)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Paragraphs(dialogs::AboutContent(Facts(c.portable, c.packaged))).back(), c.last) << c.name;
}

TEST(About, SftpLineNamesLibssh2AndOpenSsl) {
    const std::wstring line = sftp::VersionText();
    // rfind from position 0 can match only at the very start, so a result of 0 means "begins
    // with". Just the major versions are pinned, which lets minor updates pass.
    EXPECT_EQ(line.rfind(L"libssh2 1.", 0), 0u) << line;
    EXPECT_NE(line.find(L", OpenSSL 3."), std::wstring::npos) << line;
}

TEST(About, FooterLinksTheServiceNameToASecureAddress) {
    const std::wstring footer = dialogs::AboutFooter();
    const std::wstring open = std::wstring(L"<a href=\"") + dialogs::kDonationAddress + L"\">";
    EXPECT_NE(footer.find(open + L"Liberapay</a>"), std::wstring::npos) << footer;
    // AboutLinkCallback opens nothing but https addresses, so with another scheme the link in the
    // footer would do nothing.
    EXPECT_EQ(std::wstring(dialogs::kDonationAddress).rfind(L"https://", 0), 0u);
}

TEST(About, ParagraphsAndFooterAreTranslated) {
    ASSERT_TRUE(LoadPoFile(testsupport::FixturePath(L"dialogs\\about-de.po")));
    const std::vector<std::wstring> p = Paragraphs(dialogs::AboutContent(Facts(true, false)));
    const std::wstring footer = dialogs::AboutFooter();
    // Comes after both texts are fetched and before the first assertion on them: a failed
    // ASSERT_EQ leaves the test at once, and the German table would stay loaded for the tests that
    // follow.
    LoadTranslations(L"en");
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0], L"Version " + dialogs::VersionText() + L" (64 Bit)");
    EXPECT_EQ(p[1].rfind(L"Ein Editor", 0), 0u);
    // The translation puts the placeholders in its own order.
    EXPECT_EQ(p[2], L"Lua 5.4.4, PCRE2 10.42, Scintilla 5.3.3 und Lexilla 5.2.2 stecken darin.");
    EXPECT_EQ(p[3], L"Entfernte Dateien nutzen libssh2 1.10.0, OpenSSL 3.0.20.");
    EXPECT_EQ(p[4], L"Einstellungsordner: C:\\Tools\\Orvane (portabel)");
    EXPECT_NE(footer.find(L"Unterstützen Sie es auf <a href="), std::wstring::npos) << footer;
}

// At namespace scope, so that the opener below can be a lambda without captures.
std::vector<std::wstring> g_opened;

TEST(About, LinkCallbackOpensOnlySecureWebAddresses) {
    g_opened.clear();
    // Stands in for the real opener, so that no browser starts during the test.
    dialogs::SetLinkOpenerForTests([](const wchar_t* address) { g_opened.push_back(address); });
    struct Case {
        const wchar_t* address;
        bool opened;
    } cases[] = {
        {L"https://liberapay.com/orvane", true},
        {L"HTTPS://EXAMPLE.ORG/", true},
        {L"HtTpS://x", true},
        {L"https://", true},
        {L"https:/", false},
        {L"http://example.org/", false},
        {L"file:///C:/Windows/notepad.exe", false},
        {L"C:\\Windows\\notepad.exe", false},
        {L"javascript:alert(1)", false},
        {L"", false},
    };
    for (const Case& c : cases) {
        // Emptied for each row, so the count is 0 or 1 for this address alone.
        g_opened.clear();
        EXPECT_EQ(dialogs::AboutLinkCallback(nullptr, TDN_HYPERLINK_CLICKED, 0, reinterpret_cast<LPARAM>(c.address), 0),
                  S_OK);
        EXPECT_EQ(g_opened.size(), c.opened ? 1u : 0u) << ToUtf8(c.address);
    }
    // Other notifications are left to the dialog.
    g_opened.clear();
    const wchar_t* address = L"https://example.org/";
    // The address would pass, but the notification is not a link click, so it must not be opened.
    // S_OK lets the button close the dialog.
    EXPECT_EQ(dialogs::AboutLinkCallback(nullptr, TDN_BUTTON_CLICKED, IDOK, reinterpret_cast<LPARAM>(address), 0), S_OK);
    // A link click without an address must be ignored, not read through a null pointer.
    EXPECT_EQ(dialogs::AboutLinkCallback(nullptr, TDN_HYPERLINK_CLICKED, 0, 0, 0), S_OK);
    EXPECT_TRUE(g_opened.empty());
    dialogs::SetLinkOpenerForTests(nullptr);
}

TEST(About, ShowsTheTaskDialogTitledAboutOrvane) {
    std::wstring caption;
    std::vector<std::wstring> texts;
    // The dialog is modal and About returns only once it is closed, so the second function has to
    // read the texts and close it while it is open.
    ASSERT_TRUE(dialogtest::RunActed([] { dialogs::About(nullptr); },
                                     [&](HWND dialog) {
                                         caption = dialogtest::WindowText(dialog);
                                         texts = dialogtest::ChildTexts(dialog);
                                         // Posted, not sent: the dialog handles it after this
                                         // function has returned, with the texts already read.
                                         PostMessageW(dialog, WM_COMMAND, IDOK, 0);
                                     }));
    EXPECT_EQ(caption, L"About Orvane");
}

}  // namespace
