// The About box: a task dialog with the version, what the program is, the libraries it is built with,
// the SFTP library, the settings folder with the kind of installation, and a footer that links to the
// donation page. Help > About Orvane shows it over the window.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>

namespace dialogs {

// What the content names of the surroundings; tests put their own in.
struct AboutFacts {
    std::wstring dataFolder;   // DataFolder()
    bool portable = false;     // IsPortable()
    bool packaged = false;     // a non-empty PackageFamilyName()
    std::wstring sftpLibrary;  // sftp::VersionText()
};
AboutFacts SystemAboutFacts();

// The program's version, "major.minor.patch".
std::wstring VersionText();
// The five paragraphs of the content, separated by blank lines.
std::wstring AboutContent(const AboutFacts& facts);
// The footer: the invitation to support the program, the donation service's name as a link.
std::wstring AboutFooter();
// The donation page.
constexpr const wchar_t kDonationAddress[] = L"https://liberapay.com/orvane";

// The task dialog callback: a clicked link is opened when its address starts with "https://" in any
// letter case; any other address is ignored. S_OK for every notification.
HRESULT CALLBACK AboutLinkCallback(HWND window, UINT notification, WPARAM wParam, LPARAM lParam, LONG_PTR data);
// Replaces how a link is opened (ShellExecuteW), for tests; null restores it.
void SetLinkOpenerForTests(void (*open)(const wchar_t* address));

// Shows the About box modally over the owner (the `about` test hook of Dialogs.h stands in for it).
void About(HWND owner);

}  // namespace dialogs
