// What the buttons of the Manage Plugins dialog do: install or update from the catalogue, install from a
// folder, turn off or on, remove; and the question every installation asks first.
#include <windows.h>
#include <commctrl.h>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "plugins/Catalogue.h"
#include "plugins/ManagePlugins.h"
#include "plugins/PluginPackage.h"
#include "plugins/Plugins.h"

namespace plugins {

namespace {

// Null outside tests, and then ConfirmInstall shows the real task dialog.
ConfirmAnswer g_confirm = nullptr;

// The folder last picked with Install from Folder in this run.
std::wstring& PickedFolder() {
    // Lives until the program ends, so the next folder picker is given the last choice even after
    // the dialog was closed and opened again.
    static std::wstring folder;
    return folder;
}

}  // namespace

void SetConfirmInstallForTests(ConfirmAnswer answer) { g_confirm = answer; }

// Builds the texts from the package itself, not from the catalogue's claims about it: the contents
// are counted from its files. `same` is the installed plug-in of the same id, or null.
InstallQuestion MakeInstallQuestion(const Package& package, bool fromCatalogue, const Installed* same) {
    const Manifest& m = package.manifest;
    const Contents contents = CountContents(package);
    InstallQuestion q;
    q.warning = contents.code;
    // Code from outside the catalogue makes Cancel the default, so pressing Enter doesn't install
    // it. Code from the catalogue still gets the warning icon, but keeps Install as the default.
    q.cancelIsDefault = contents.code && !fromCatalogue;
    q.instruction = Format(L"Install {0}?", DisplayName(m));
    std::wstring& c = q.content;
    if (!m.author.empty()) c += Format(L"By {0}.", m.author) + L" ";
    c += m.description;
    // The blank line is added only when an author or a description stands above it.
    if (!c.empty()) c += L"\n\n";
    c += DescribeContents(contents) + L"\n\n";
    c += contents.code ? Tr(L"Its Lua code runs with your rights: it can read and change any file you can, run "
                            L"programs and use the internet.")
                       : Tr(L"It runs no code: it brings only themes, clips or templates.");
    c += L"\n\n";
    c += fromCatalogue ? Tr(L"It was reviewed for Orvane's catalogue.")
                       : Tr(L"It isn't from Orvane's catalogue, so nobody has checked it. Install it only if you "
                            L"trust where it came from.");
    // An installed plug-in whose record has an error isn't mentioned as replaced, and its version
    // isn't compared.
    if (same && same->error.empty()) {
        c += L"\n\n";
        // Installing from a folder takes the id off the "Catalogue" list in InstallAndRecord, so
        // the user is told here that catalogue updates end.
        if (FromCatalogue(same->manifest.id) && !fromCatalogue)
            c += Format(L"It replaces {0}, from Orvane's catalogue, which then no longer updates from the catalogue.",
                        DisplayName(same->manifest));
        else
            c += Format(L"It replaces {0}.", DisplayName(same->manifest));
        if (update::CompareVersions(m.version, same->manifest.version) < 0)
            c += std::wstring(L" ") + Tr(L"This is an older version than the one it replaces.");
    }
    for (const auto& [path, text] : package.files) {
        if (!q.footer.empty()) q.footer += L"\n";
        q.footer += Utf8ToWide(path) + L"  (" + FormatSize(text.size()) + L")";
    }
    return q;
}

bool ConfirmInstall(HWND owner, const Package& package, bool fromCatalogue, const Installed* same) {
    // The config below holds bare pointers into q and the local strings, so all of them must live
    // until the dialog returns.
    const InstallQuestion q = MakeInstallQuestion(package, fromCatalogue, same);
    if (g_confirm) return g_confirm(owner, q);
    constexpr int kInstall = 100;
    const std::wstring install = Tr(L"Install");
    const std::wstring hide = Tr(L"Hide its files"), show = Tr(L"Show its files");
    const TASKDIALOG_BUTTON buttons[] = {{kInstall, install.c_str()}};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = owner;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_EXPAND_FOOTER_AREA | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.pszWindowTitle = L"Orvane";
    config.pszMainIcon = q.warning ? TD_WARNING_ICON : TD_INFORMATION_ICON;
    config.pszMainInstruction = q.instruction.c_str();
    config.pszContent = q.content.c_str();
    config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    config.cButtons = 1;
    config.pButtons = buttons;
    config.nDefaultButton = q.cancelIsDefault ? IDCANCEL : kInstall;
    config.pszExpandedInformation = q.footer.c_str();
    config.pszExpandedControlText = hide.c_str();
    config.pszCollapsedControlText = show.c_str();
    // Starts as Cancel and is looked at only when the dialog call succeeded, so a dialog that
    // couldn't be shown counts as a refusal.
    int pressed = IDCANCEL;
    return SUCCEEDED(dialogs::ShowTaskDialog(config, &pressed)) && pressed == kInstall;
}

bool InstallAndRecord(HWND owner, const Package& package, bool fromCatalogue) {
    std::wstring error;
    // The lists are touched only after the files are in place, so a failed installation leaves
    // both as they were.
    if (!Install(package, PluginsFolder(), error)) {
        dialogs::ShowError(owner, Format(L"{0} couldn't be installed", package.manifest.name), error);
        return false;
    }
    // A plug-in from a folder stops updating from the catalogue; whatever is installed is on.
    SetInList(L"Catalogue", package.manifest.id, fromCatalogue);
    SetInList(L"Off", package.manifest.id, false);
    // Comes after both lists are written, so that the change is applied with the new records.
    ApplyChanges();
    return true;
}

DownloadAsk AskRuleFor(const Installed* existing, const Package& package) {
    // A broken installed plug-in counts as none, so replacing it asks like a first installation.
    if (!existing || !existing->error.empty()) return DownloadAsk::NewInstall;
    // An update goes in without a question unless it brings a main.lua to a plug-in that had no
    // code, such as a themes-only one: its user never agreed to run code.
    if (!existing->code && CountContents(package).code) return DownloadAsk::UpdateAddingCode;
    return DownloadAsk::Update;
}

// ---- The dialog's actions ----

void PluginsDialog::StartDownload() {
    const Row* row = Selected();
    // The fetch and the downloads share one thread object. While it is joinable, its work is
    // running or its end message hasn't been handled yet, and assigning a new thread to it would
    // end the program.
    if (!row || worker.joinable()) return;
    std::optional<Entry> chosen;
    // An update for an installed plug-in comes first; the row's own entry is used only when there
    // is none and the row can be installed.
    if (const Installed* plugin = InstalledOf(*row)) chosen = UpdateFor(*plugin);
    if (!chosen && CanInstall(*row)) chosen = row->entry;
    if (!chosen) return;
    // Set before the thread starts, because the worker reads this member.
    entry = std::move(*chosen);
    downloading = true;
    // The results of the previous download are cleared before the worker can write new ones.
    downloaded = cancelled = false;
    error.clear();
    UpdateButtons();
    SetStatus(Format(L"Downloading {0}...", DisplayName(entry.manifest)));
    // Copied into the lambda, so the worker posts to this handle without reading the dialog's
    // member.
    const HWND target = dialog;
    const bool started = StartPluginsWorker(worker, [this, target] {
        // The worker fills locals and moves them into the members at the end. The window thread
        // must leave those members alone until OnDownloaded has joined.
        Package result;
        bool wasCancelled = false;
        std::wstring message;
        const bool ok = Download(entry, &cancel, result, wasCancelled, message);
        package = std::move(result);
        cancelled = wasCancelled;
        error = std::move(message);
        downloaded = ok;
        // Posted last, after the results are stored, and on success, failure and cancellation
        // alike, since OnDownloaded is what joins the thread.
        PostMessageW(target, kDownloadEnded, 0, 0);
    });
    if (!started) {
        // Nothing runs: the buttons are usable again and the status line says why.
        downloading = false;
        UpdateButtons();
        SetStatus(Format(L"{0} couldn't be downloaded: {1}", entry.manifest.name,
                         Tr(L"Windows couldn't start a new thread for it.")));
    }
}

void PluginsDialog::OnDownloaded() {
    // The join makes the worker's writes visible here and frees the thread object for the next
    // start, so it comes before any result is read.
    if (worker.joinable()) worker.join();
    downloading = false;
    // The dialog was asked to close during the download: it ends now that no thread uses it, and
    // the package is dropped.
    if (closing) {
        EndDialog(dialog, IDCANCEL);
        return;
    }
    SetStatus({});
    UpdateButtons();
    // A cancelled download ends quietly, without an error box.
    if (cancelled) return;
    if (!downloaded) {
        dialogs::ShowError(dialog, Format(L"{0} couldn't be downloaded", entry.manifest.name), error);
        return;
    }
    // Looked up by the id in the downloaded package, which is what gets installed, not by the
    // selected row.
    const Installed* existing = LastInstalledWithId(package.manifest.id);
    const DownloadAsk rule = AskRuleFor(existing, package);
    if (Asks(rule) && !ConfirmInstall(dialog, package, true, existing)) return;
    if (!InstallAndRecord(dialog, package, true)) return;
    const std::wstring name = DisplayName(package.manifest);
    SetStatus(rule == DownloadAsk::NewInstall ? Format(L"{0} is installed.", name) : Format(L"{0} is updated.", name));
    Refresh(package.manifest.id);
}

void PluginsDialog::InstallFromFolder() {
    const std::wstring folder = dialogs::PickFolder(dialog, PickedFolder(), Tr(L"Install Plugin from Folder"));
    if (folder.empty()) return;
    // Remembered before the folder is read, so after a failure the picker is given the same folder
    // again.
    PickedFolder() = folder;
    Package read;
    std::wstring message;
    if (!ReadPackageFolder(folder, read, message)) {
        dialogs::ShowError(dialog, Format(L"{0} isn't a plugin Orvane can install", folder), message);
        return;
    }
    // This path asks each time, even for an update without code, because the package doesn't come
    // from the catalogue.
    if (!ConfirmInstall(dialog, read, false, LastInstalledWithId(read.manifest.id))) return;
    if (!InstallAndRecord(dialog, read, false)) return;
    SetStatus(Format(L"{0} is installed.", DisplayName(read.manifest)));
    Refresh(read.manifest.id);
}

void PluginsDialog::ToggleOn() {
    const Row* row = Selected();
    if (!row || !InstalledOf(*row)) return;
    // The id and name are copied, so the messages and Refresh below don't depend on the row
    // pointer once the lists have changed.
    const std::string id = row->id;
    const std::wstring name = row->name;
    const bool wasOn = IsOn(id);
    // Being on means being absent from "Off": a plug-in that was on is added to it, one that was
    // off is taken out.
    SetInList(L"Off", id, wasOn);
    ApplyChanges();
    SetStatus(wasOn ? Format(L"{0} is off.", name) : Format(L"{0} is on.", name));
    Refresh(id);
}

void PluginsDialog::RemoveSelected() {
    const Row* row = Selected();
    const Installed* plugin = row ? InstalledOf(*row) : nullptr;
    if (!plugin) return;
    const std::string id = row->id;
    const std::wstring name = row->name;
    // Ask adds the common Cancel button itself.
    if (dialogs::Ask(dialog, Format(L"Remove {0}?", name), Format(L"Its folder is deleted: {0}", plugin->folder),
                     {Tr(L"Remove")}) != 0)
        return;
    std::wstring message;
    // When the folder can't be removed, both lists stay as they are.
    if (!Remove(PluginsFolder(), id, message)) {
        dialogs::ShowError(dialog, Format(L"{0} couldn't be removed", name), message);
        return;
    }
    // Neither list keeps an id whose folder is gone.
    SetInList(L"Off", id, false);
    SetInList(L"Catalogue", id, false);
    ApplyChanges();
    SetStatus(Format(L"{0} is removed.", name));
    Refresh(id);
}

}  // namespace plugins
