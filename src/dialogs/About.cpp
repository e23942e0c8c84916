/*
 * Builds the About box's text and shows it as a task dialog. About gathers the surroundings with
 * SystemAboutFacts, turns them into text with AboutContent and AboutFooter, and hands both to the
 * dialog along with AboutLinkCallback, which receives the clicks on the footer's link. The content
 * depends on the facts passed in and on the loaded translation, so it can be built without a
 * window. The link opener is the one piece of state kept between calls.
 */
#include "dialogs/About.h"

#include <lua.h>
#include <shellapi.h>

#include "Versions.h"
#include "base/Product.h"
#include "base/Regex.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "remote/Remote.h"

namespace dialogs {

namespace {

// Null means that links go to ShellExecuteW.
void (*g_openLink)(const wchar_t*) = nullptr;

constexpr int kProgramIcon = 1;  // the icon group of the program's resources
constexpr wchar_t kSecurePrefix[] = L"https://";
// The characters of kSecurePrefix without its terminating null; the two must change together.
constexpr size_t kSecurePrefixLength = 8;

// The version of the Lua linked in, from its own header ("5.4.4").
std::wstring LuaVersion() { return ToWide(LUA_VERSION_MAJOR "." LUA_VERSION_MINOR "." LUA_VERSION_RELEASE); }

}  // namespace

AboutFacts SystemAboutFacts() {
    // Filled by position: the order must match the fields of AboutFacts.
    return {DataFolder(), IsPortable(), !PackageFamilyName().empty(), sftp::VersionText()};
}

std::wstring VersionText() { return product::VersionText(); }

std::wstring AboutContent(const AboutFacts& facts) {
    std::wstring suffix;
    // Portable wins when both facts are true; with neither, the suffix stays empty and the folder
    // ends its paragraph.
    if (facts.portable) suffix = Tr(L" (portable)");
    else if (facts.packaged) suffix = Tr(L" (Microsoft Store)");
    const std::wstring paragraphs[] = {
        Substitute(Tr(L"Version {0} (64-bit)"), {VersionText()}),
        Tr(L"A text and source-code editor with three modes: Simple for notes, Advanced for code, Expert for "
           L"everything else."),
        Substitute(Tr(L"Built with Scintilla {0} and Lexilla {1} (both under the Historical Permission Notice and "
                      L"Disclaimer licence), Lua {2} (under the MIT licence) and PCRE2 {3} (under the BSD licence)."),
                   {ORVANE_SCINTILLA_VERSION, ORVANE_LEXILLA_VERSION, LuaVersion(), regex::EngineVersion()}),
        Substitute(Tr(L"Remote files use {0}."), {facts.sftpLibrary}),
        Substitute(Tr(L"Settings folder: {0}"), {facts.dataFolder}) + suffix,
    };
    std::wstring content;
    for (const std::wstring& paragraph : paragraphs) {
        if (!content.empty()) content += L"\n\n";
        content += paragraph;
    }
    return content;
}

std::wstring AboutFooter() {
    // The link's tags are arguments, so a translation can place the linked word anywhere between
    // {0} and {1} without holding the address.
    return Substitute(Tr(L"Orvane is free. If it helps you, you can support it on {0}Liberapay{1}."),
                      {std::wstring(L"<a href=\"") + kDonationAddress + L"\">", L"</a>"});
}

HRESULT CALLBACK AboutLinkCallback(HWND, UINT notification, WPARAM, LPARAM lParam, LONG_PTR) {
    if (notification != TDN_HYPERLINK_CLICKED || !lParam) return S_OK;
    // For this notification lParam carries the href text of the clicked link.
    const wchar_t* address = reinterpret_cast<const wchar_t*>(lParam);
    // Only secure web addresses are opened: a link can never start a program or open a file.
    if (wcslen(address) < kSecurePrefixLength || _wcsnicmp(address, kSecurePrefix, kSecurePrefixLength) != 0)
        return S_OK;
    if (g_openLink) g_openLink(address);
    else ShellExecuteW(nullptr, nullptr, address, nullptr, nullptr, SW_SHOWNORMAL);
    return S_OK;
}

void SetLinkOpenerForTests(void (*open)(const wchar_t*)) { g_openLink = open; }

void About(HWND owner) {
    if (const Hooks* hooks = CurrentHooks(); hooks && hooks->about) {
        hooks->about(owner);
        return;
    }
    // The config holds bare pointers into these three strings, so they must live until the dialog
    // has closed.
    const std::wstring title = Tr(L"About Orvane");
    const std::wstring content = AboutContent(SystemAboutFacts());
    const std::wstring footer = AboutFooter();
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = owner;
    config.hInstance = GetModuleHandleW(nullptr);
    // Without the hyperlink flag the footer would show its tags as plain text and no click would
    // reach the callback.
    config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszWindowTitle = title.c_str();
    config.pszMainIcon = MAKEINTRESOURCEW(kProgramIcon);
    config.pszMainInstruction = L"Orvane";
    config.pszContent = content.c_str();
    config.pszFooter = footer.c_str();
    config.pfCallback = AboutLinkCallback;
    ShowTaskDialog(config);
}

}  // namespace dialogs
