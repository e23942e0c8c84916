// The application record: every window, every owned document, untitled numbers, the closed-files
// list, and the operations where windows and documents meet.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Settings.h"
#include "document/Document.h"
#include "shell/CommandLine.h"

class Frame;

// A document kept across a modal wait. A question or dialog runs a message loop of its own, in which
// the document may be closed and freed (a check of the disk, another window, a script); Get() finds it
// again among the open documents by its pointer and its id, and is null once it is gone.
class KeptDoc {
public:
    explicit KeptDoc(Document* doc) : doc_(doc), id_(doc ? doc->id : 0) {}
    Document* Get() const;

private:
    Document* doc_;
    int id_;
};

class App {
public:
    HINSTANCE instance = nullptr;
    std::vector<Frame*> frames;             // in the order the windows were registered
    std::vector<std::wstring> ClosedFiles;  // paths of recently closed tabs, oldest first
    bool closingAll = false;
    bool sessionLoaded = false;
    bool noSession = false;
    bool sessionSaved = true;
    HWND ipcWindow = nullptr;
    std::vector<HWND> modelessDialogs;
    // Ids of the documents whose changes the user threw away ("Don't Save") at the questions of a close
    // under way: the session keeps no backup of them and no other window asks about them again. The
    // documents themselves stay modified until they are gone, so a cancelled close leaves them as they were.
    std::vector<int> discardedDocs;

    // Process-wide values: the next document id and the Expert services.
    int nextDocId = 1;
    bool expertStarted = false;  // the features heard ExpertStarted
    bool clipboardListener = false;

    // Gives the document its id and takes it into OpenDocuments.
    Document* AddDoc(std::unique_ptr<Document> doc);
    // The smallest number from 1 up that no open document without a path uses.
    int NextUntitledNumber() const;
    Document* NewUntitled();
    // The open document of the file the path names, other than `other`: one whose path equals it
    // ignoring case, else one whose file is the same (FileIdentity's SameFile: the same volume and
    // file index, or the same final path, which is how files that do not exist yet compare). Null for
    // an empty path.
    Document* FindDoc(std::wstring_view path, const Document* other = nullptr) const;
    // Turns a path into a document (an open one, a new file in an existing folder, or the file read).
    Document* OpenPath(const OpenRequest& request, std::wstring& error);
    // Destroys a document that no tab holds any more.
    void ReleaseDoc(Document* doc);
    // Refreshes the document's tabs in every window that has one.
    void RefreshDoc(Document* doc);
    // After a change made to a document that may not be on screen: counts it and refreshes its tabs.
    void NoteEdit(Document* doc);

    // Carries out what a start (or a second start) asks for: opens its paths, or shows a window.
    void Open(const LaunchArgs& args, Frame* preferred);
    // The window that shows a document of a mode other than Simple: the preferred one, the latest
    // such window, a restored session's, or a new one; raised to the mode when lower. A window disabled
    // under a modal dialog of its own is never chosen: the dialog may hold its views and documents.
    Frame* WindowFor(UiMode mode, Frame* preferred);

    // Makes a window of the mode and lists it.
    Frame* NewFrame(UiMode mode);
    // The window activated last among those not closing; with takingDocuments, among those that may
    // take documents now (not disabled under a modal dialog of their own).
    Frame* LatestFrame(bool takingDocuments = false) const;
    // Whether the pointer is a window of the list (a pointer kept across a wait is checked first).
    bool HasFrame(const Frame* frame) const;
    // Starts the services of Expert mode once: scripts, and the clipboard listener of the IPC window.
    void StartExpertServices();

    void CloseAll();
    // A close of all windows (or a sign-out) was refused or cancelled: the close-all state is cleared and
    // what was thrown away at its questions counts as unsaved again (ForgetDiscarded).
    void CancelClose();
    // Whether the user threw the document's changes away at a question of the close under way.
    bool Discarded(const Document* doc) const;
    // Forgets what was thrown away at the questions of a close that did not happen; the session is written
    // again when that brings backups back.
    void ForgetDiscarded();
    // The theme setting resolved again and applied to every window.
    void ApplyTheme();
    // The settings applied again to every window (layout, menus, tool bars, editor styles), and the
    // backup timer restarted.
    void ApplySettings();
    // Writes the session file with the backups of unsaved documents, and deletes backups nobody needs
    // (shell/Session.cpp).
    void SaveSession();
    // Restores the session's windows; false when none was restored.
    bool LoadSession();
    // Whether the session file holds tabs or a project of a session that was not restored in this run.
    bool SessionHasTabs();
    // The backup timer's tick: saves the session when an unsaved document changed since its backup.
    void BackupTick();
    // A document's text is its file's again (it was saved): when the session named a backup of it, the
    // session is written again at once without it (and the backup goes), so that no crash after the
    // save brings its older text back.
    void TakeSavedBackup(Document* doc);
};

// The one application record.
extern App TheApp;

// Puts a path at the front of the recent-files list (once, compared as open documents are: ignoring
// case), keeps at most the setting Recent/Max entries and tells the shell (on a thread of its own, the
// latest 30 of a burst of paths). Nothing when Max is 0.
void AddRecentFile(const std::wstring& path);

// Appends a path to the closed-files list, once (compared ignoring case) and at its end, keeping at most 30
// paths.
void RememberClosedFile(std::vector<std::wstring>& list, const std::wstring& path);
constexpr size_t kClosedFilesMax = 30;

// Whether an extension (lower case, no dot) is in a ";"-separated list (pieces trimmed, one leading "."
// dropped, compared ignoring case).
bool ExtensionInList(std::wstring_view ext, std::wstring_view list);
// The mode a window should have to show a file: Expert and Simple by the extension lists, Expert for a
// binary document, Advanced for a language with a lexer, else Simple.
UiMode PreferredModeFor(std::wstring_view path, const Document* doc);
