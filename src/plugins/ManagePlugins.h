// The Manage Plugins dialog and what its buttons do: the list of installed plug-ins and of the catalogue's,
// the text about the selected one, the catalogue fetched afresh on a worker thread each time the dialog
// opens, and installing from the catalogue or a folder, updating, turning off or on and removing.
//
// The dialog's decisions are plain functions of their inputs (the rows, the cells, the about text, the
// buttons, the install question and whether an update asks), so they are tested without a window.
#pragma once
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/Http.h"
#include "plugins/Installed.h"
#include "plugins/Manifest.h"

class WindowHost;

namespace plugins {

// Control ids of the dialog.
enum PluginsDialogControl : int {
    kPluginsList = 4300,
    kPluginsAbout = 4301,
    kPluginsInstall = 4302,
    kPluginsToggle = 4303,
    kPluginsRemove = 4304,
    kPluginsFromFolder = 4305,
    kPluginsStatus = 4306,
};
// Posted to the dialog when the catalogue fetch ended and when a download ended.
constexpr UINT kFetchEnded = WM_APP + 21;
constexpr UINT kDownloadEnded = WM_APP + 22;

// ---- The install question ----

// What the question before an installation shows.
struct InstallQuestion {
    bool warning = false;        // the warning icon (Lua code) rather than the information icon
    bool cancelIsDefault = false;
    std::wstring instruction;
    std::wstring content;
    std::wstring footer;         // the package's files, one per line
};
InstallQuestion MakeInstallQuestion(const Package& package, bool fromCatalogue, const Installed* same);
// Asks before installing the package; true only when the user pressed Install.
bool ConfirmInstall(HWND owner, const Package& package, bool fromCatalogue, const Installed* same);
// Tests answer the question in place of the user (null: the task dialog again).
using ConfirmAnswer = bool (*)(HWND owner, const InstallQuestion& question);
void SetConfirmInstallForTests(ConfirmAnswer answer);

// Installs the package into the plugins folder and records it: in "Catalogue" exactly when it came from
// there, never "Off"; then the change is applied. On failure an error box says why and nothing is recorded.
bool InstallAndRecord(HWND owner, const Package& package, bool fromCatalogue);

// Whether a downloaded package is installed at once or asks first, given the installed plug-in of its id.
enum class DownloadAsk { NewInstall, Update, UpdateAddingCode };
DownloadAsk AskRuleFor(const Installed* existing, const Package& package);
inline bool Asks(DownloadAsk rule) { return rule != DownloadAsk::Update; }

// ---- The dialog ----

struct PluginsDialog {
    struct Row {
        std::string id;
        std::wstring name;
        int installed = -1;  // index into `installed`, -1 when not installed
        std::optional<Entry> entry;
    };
    // What the four action buttons and the about box show for a selection.
    struct Buttons {
        std::wstring installText;
        bool installEnabled = false;
        std::wstring toggleText;
        bool toggleEnabled = false;
        bool removeEnabled = false;
        bool folderEnabled = false;
        std::wstring about;
    };

    WindowHost* owner = nullptr;
    HFONT font = nullptr;
    UINT dpi = 96;
    HWND dialog = nullptr, list = nullptr, aboutBox = nullptr, statusLine = nullptr;
    std::vector<Installed> installed;
    std::vector<Row> rows;
    std::thread worker;
    http::Cancel cancel;  // shared by the fetch and the downloads
    Check fetched;
    bool downloading = false;
    bool closing = false;
    Entry entry;
    Package package;
    bool downloaded = false, cancelled = false;
    std::wstring error;

    // ---- Decisions ----
    // The rows for the installed plug-ins and the catalogue (when there is one), sorted by name.
    static std::vector<Row> MakeRows(const std::vector<Installed>& installed,
                                     const std::optional<std::vector<Entry>>& catalogue);
    static std::wstring VersionText(const Row& row, const std::vector<Installed>& installed);
    static std::wstring StatusText(const Row& row, const std::vector<Installed>& installed);
    static std::wstring FromText(const Row& row);
    static std::wstring AboutText(const Row& row, const std::vector<Installed>& installed);
    static bool CanInstall(const Row& row);
    static Buttons ButtonsFor(const Row* selected, bool listEmpty, const std::vector<Installed>& installed,
                              bool downloading);
    static std::wstring ColumnTitle(int column);

    // ---- The window ----
    void Build();
    SIZE Layout();
    void Refresh(const std::string& selectId);
    const Row* Selected() const;
    void UpdateButtons();
    void SetStatus(const std::wstring& text);
    void StartFetch();
    void OnFetched();
    void Close();

    // ---- The actions ----
    void StartDownload();
    void OnDownloaded();
    void ToggleOn();
    void RemoveSelected();
    void InstallFromFolder();

private:
    const Installed* InstalledOf(const Row& row) const;
    const Installed* LastInstalledWithId(const std::string& id) const;
};

// Starts the dialog's one worker thread; false when the system refused it.
bool StartPluginsWorker(std::thread& worker, std::function<void()> work);

INT_PTR CALLBACK PluginsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Layout ----

// What the layout measures, in pixels of the dialog's font at its DPI.
struct PluginsLayoutTexts {
    int titles[4] = {};   // the four column titles
    int statusTexts = 0;  // the widest of the Status column's long texts
    int fromTexts = 0;    // the widest of the From column's texts
    int install = 0;      // the widest of button 4302's current text, "&Update" and "&Install"
    int toggle = 0;       // the widest of button 4303's current text, "Turn O&n" and "Turn O&ff"
    int remove = 0, fromFolder = 0, close = 0;
    int scrollBar = 0;    // a vertical scroll bar's width
    int lineHeight = 0;   // one line of text
};
struct PluginsLayout {
    int columns[4] = {};
    RECT list{}, about{};
    RECT install{}, toggle{}, remove{}, fromFolder{};
    RECT status{}, close{};
    SIZE client{};
};
PluginsLayout PluginsDialogLayout(UINT dpi, const PluginsLayoutTexts& texts);

// ---- Test seams ----

// Raises the accessibility event of the status line; tests count the calls.
using WinEventSink = void (*)(DWORD event, HWND window, LONG object, LONG child);
void SetWinEventSinkForTests(WinEventSink sink);
// Makes the next starts of the dialog's worker thread fail, as when the system refuses a new thread.
void FailWorkerStartsForTests(bool fail);
// Forgets the catalogue fetched in this run.
void ForgetCatalogueForTests();

}  // namespace plugins
