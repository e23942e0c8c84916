/*
 * Tells the user about a pending version and carries out the answer, runs a check on demand, and
 * reports at the next start how a setup ended. CheckForUpdates fetches a manifest behind a
 * progress dialog, stores a newer one in PendingUpdate and passes it to ShowUpdateDialog, which
 * skips the version, hands over to Install or opens a web page. These steps share UpdateBusy,
 * which must be false whenever one hands over to the next. ReportInstall reads the Installing and
 * Log settings that Install leaves behind.
 */
#include "plugins/UpdateDialogs.h"

#include <commctrl.h>

#include "base/Product.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/About.h"
#include "dialogs/Dialogs.h"
#include "plugins/Plugins.h"
#include "plugins/UpdateInstall.h"
#include "plugins/Workers.h"
#include "shell/Host.h"

namespace update {

namespace {

// Kept apart from the common ids the same dialog can return, such as IDCANCEL (2) and IDCLOSE (8).
constexpr int kInstallButton = 100, kSkipButton = 101;

std::function<int(const UpdateDialogTexts&)> g_dialogForTests;

HWND OwnerOf(WindowHost* window) { return host::Alive(window) ? window->Window() : nullptr; }

}  // namespace

// The task dialog would turn "<a" into a link, so a zero-width space splits it and the notes show
// as plain text. "a < b" stays as it is, since a space follows the sign, and a "<" at the very end
// has no next character to look at.
std::wstring NotesWithoutLinks(std::wstring_view notes) {
    std::wstring out;
    out.reserve(notes.size());
    for (size_t i = 0; i < notes.size(); ++i) {
        out += notes[i];
        if (notes[i] == L'<' && i + 1 < notes.size() && (notes[i + 1] == L'a' || notes[i + 1] == L'A')) out += L'\x200B';
    }
    return out;
}

UpdateDialogTexts UpdateDialogContent(const Manifest& manifest, int installKind) {
    UpdateDialogTexts texts;
    texts.instruction = Format(L"Orvane {0} is available", manifest.version);
    texts.content = Format(L"You have Orvane {0}.", ThisVersion());
    if (installKind == kPortable)
        texts.content += L" " + std::wstring(Tr(L"This is a portable copy, so it doesn't update itself: download the new "
                                                L"zip and unpack it over this folder."));
    else if (installKind == kUnpacked)
        texts.content += L" " + std::wstring(Tr(L"This copy wasn't installed by Orvane's setup, so it can't update itself."));
    if (!manifest.notes.empty()) texts.content += L"\n\n" + NotesWithoutLinks(manifest.notes);
    if (!manifest.page.empty())
        texts.footer = L"<a href=\"" + manifest.page + L"\">" + Format(L"More about Orvane {0}", manifest.version) + L"</a>";
    texts.install = Tr(installKind == kBySetup ? L"Install and Restart" : L"Open the Download Page");
    texts.skip = Tr(L"Skip This Version");
    return texts;
}

int UpdateDialog(WindowHost* window, const Manifest& manifest, int installKind) {
    const UpdateDialogTexts texts = UpdateDialogContent(manifest, installKind);
    if (g_dialogForTests) return g_dialogForTests(texts);
    const TASKDIALOG_BUTTON buttons[] = {{kInstallButton, texts.install.c_str()}, {kSkipButton, texts.skip.c_str()}};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = OwnerOf(window);
    config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION |
                     (config.hwndParent ? TDF_POSITION_RELATIVE_TO_WINDOW : 0);
    config.dwCommonButtons = TDCBF_CLOSE_BUTTON;
    config.pszWindowTitle = L"Orvane";
    config.pszMainIcon = TD_INFORMATION_ICON;
    config.pszMainInstruction = texts.instruction.c_str();
    config.pszContent = texts.content.c_str();
    if (!texts.footer.empty()) config.pszFooter = texts.footer.c_str();
    config.cButtons = 2;
    config.pButtons = buttons;
    config.nDefaultButton = kInstallButton;
    config.pfCallback = dialogs::AboutLinkCallback;
    int pressed = 0;
    // 8 is IDCLOSE, so a dialog that fails to show counts as one that was closed: nothing is
    // skipped or installed.
    if (FAILED(dialogs::ShowTaskDialog(config, &pressed))) return 8;
    return pressed;
}

void ShowUpdateDialog(WindowHost* window, const Manifest& manifest) {
    if (UpdateBusy) return;
    // Read once, so that the button's text and what the button does below go by the same kind.
    const int kind = InstallKind();
    UpdateBusy = true;
    const int result = UpdateDialog(window, manifest, kind);
    // Cleared before the answer is handled: Install returns at once while the flag is set.
    UpdateBusy = false;
    if (result == kSkipButton) {
        // The version is read before PendingUpdate is reset, which matters if manifest refers to
        // the value held there.
        SettingsFile.SetString(L"Update", L"Skip", manifest.version);
        SaveSettings();
        PendingUpdate.reset();
        LayoutAllFrames();
        return;
    }
    DismissUpdateBar();
    if (result != kInstallButton) return;
    if (kind == kBySetup) Install(window, manifest);
    else ShellRun(manifest.page.empty() ? std::wstring(product::kDownloadPage) : manifest.page);
}

void ShowStoreUpdates(WindowHost* window) {
    if (ShellStart(OwnerOf(window), L"", L"ms-windows-store://downloadsandupdates", L"", L"")) return;
    dialogs::ShowInfo(OwnerOf(window), Tr(L"The Microsoft Store updates this copy of Orvane"),
                      Tr(L"It says whether there is a newer version, but Windows couldn't open it."));
}

std::wstring UpToDateContent(const Manifest& manifest) {
    // CheckForUpdates comes here only when the manifest isn't newer, so different numbers mean
    // this program is ahead: 2.1 running against a released 2.0 gives the first text.
    if (CompareVersions(manifest.numbers, plugins::ProgramVersion()) != 0)
        return Format(L"It's newer than the latest release, {0}.", manifest.version);
    return Tr(L"It's the latest version.");
}

void ReportInstall() {
    const std::wstring installing = SettingsFile.GetString(L"Update", L"Installing", L"");
    if (installing.empty()) return;
    const std::wstring log = SettingsFile.GetString(L"Update", L"Log", L"");
    // Removed and saved before the outcome is judged, so the report comes once whatever follows.
    SettingsFile.RemoveKey(L"Update", L"Installing");
    SettingsFile.RemoveKey(L"Update", L"Log");
    SaveSettings();
    WindowHost* window = host::Latest();
    const std::optional<VersionNumbers> numbers = ParseVersion(ToUtf8(installing));
    // A running version above the noted one counts as updated too; a noted version that can't be
    // parsed counts as failed. The folder is emptied only on success, because the failure message
    // points to the log inside it.
    if (numbers && CompareVersions(plugins::ProgramVersion(), *numbers) >= 0) {
        CleanUpdateFolder();
        if (window) window->Notify(Format(L"Orvane was updated to {0}.", ThisVersion()), 15000);
        return;
    }
    dialogs::ShowError(window ? window->Window() : nullptr, Format(L"Orvane wasn't updated to {0}", installing),
                       Format(L"This is still Orvane {0}. What the setup did is in its log, {1}. Help > Check for "
                              L"Updates can try again.",
                              ThisVersion(), log));
}

void SetUpdateDialogForTests(std::function<int(const UpdateDialogTexts&)> answer) { g_dialogForTests = std::move(answer); }

}  // namespace update

namespace ext {

void CheckForUpdates(WindowHost* window) {
    using namespace update;
    if (UpdateBusy) return;
    if (InstallKind() == kStorePackage) {
        ShowStoreUpdates(window);
        return;
    }
    UpdateBusy = true;
    UpdateProgress progress;
    progress.instruction = Tr(L"Checking for updates");
    const std::wstring address = UpdateUrl();
    const KeyList keys = UpdateKeys();
    Check check;
    std::wstring threadError;
    const bool ran = RunWithProgress(window ? window->Window() : nullptr, progress,
                                     [&] { check = Fetch(address, keys, &progress.cancel); }, threadError);
    // Cleared here because ShowUpdateDialog refuses to open while it is set.
    UpdateBusy = false;
    if (!ran) {
        check.error = threadError;
    } else if (progress.cancelled.load() || check.cancelled) {
        // Cancelling ends without a message; so does a fetch that threw, as the worker then sets
        // cancelled.
        return;
    }
    // The progress dialog ran a message loop, during which the window may have gone.
    window = host::Alive(window) ? window : nullptr;
    HWND owner = window ? window->Window() : nullptr;
    // No time is recorded when the worker thread couldn't start, since nothing was checked.
    if (ran) RecordCheckTime(check.ok, false);
    if (!check.ok) {
        dialogs::ShowError(owner, Tr(L"Orvane couldn't find out whether there is a new version"), check.error);
        return;
    }
    if (check.manifest.IsNewer()) {
        PendingUpdate = check.manifest;
        ShowUpdateDialog(window, check.manifest);
        if (PendingUpdate) DismissUpdateBar();
        return;
    }
    dialogs::ShowInfo(owner, Format(L"Orvane {0} is up to date", ThisVersion()), UpToDateContent(check.manifest));
}

}  // namespace ext
