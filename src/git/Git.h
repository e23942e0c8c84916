// The Git integration as the main window and the documents see it: each document's Git state, the
// refresh of the windows that changed, the Git margin of the views and the change marks against
// HEAD. Everything here runs on the user-interface thread; git itself runs on the Git worker
// (git/GitWorker.h).
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "document/Encoding.h"
#include "git/GitRunner.h"
#include "text/Diff.h"

class WindowHost;
class Document;
struct EolNote;
namespace marks {
struct Hover;
}

// A document's Git state (held by the document through a shared pointer, made by git::StateOf).
struct GitState {
    std::wstring path;          // the document path the state belongs to
    uint64_t lastRequest = 0;   // tick of the last HEAD job asked for; 0 none
    bool headBusy = false;      // a HEAD job is queued or running
    bool marksBusy = false;     // a marks job is queued or running
    bool marksAgain = false;    // marks were asked for again meanwhile
    bool blameBusy = false;
    int status = 0;             // of the last applied HEAD job (git::HeadStatus)
    std::wstring message;
    std::string commit;
    std::string blob;
    Encoding encoding{};        // the document's encoding when the HEAD text was asked for
    std::shared_ptr<const std::string> headText;  // null: nothing to compare with
    std::vector<DiffHunk> hunks;
    int64_t marksChangeCount = -1;  // the change count the hunks belong to; -1 stale
    bool marksShown = false;        // Git markers are placed in the document
    std::shared_ptr<const git::Blame> blame;
    bool blameFailed = false;
    int pendingCommand = 0;  // a Git command that waits for data
    WindowHost* pendingFrame = nullptr;
    int64_t pendingLine = -1;
    bool pending = false;
};

namespace ext {
bool GitCommand(WindowHost* frame, int id);
std::optional<bool> GitCommandState(WindowHost* frame, int id);
std::optional<bool> GitToggleState(WindowHost* frame, int id);
void GitOnUpdateUI(WindowHost* frame);
// After a switch, save, mode change and the like: the window's views are updated and the window is
// refreshed 60 ms after the last call.
void GitUpdate(WindowHost* frame);
// Applies the settings Git Marks and Git Blame to every document and window.
void GitApplySettings();
}  // namespace ext

namespace git {

// Marker numbers of the Git margin and their mask (markers 10 to 12).
constexpr int kMarkerDeleted = 10;
constexpr int kMarkerChanged = 11;
constexpr int kMarkerAdded = 12;
constexpr unsigned kMarkerMask = 7168;
constexpr uint64_t kRequestThrottleMs = 2000;

// The document's Git state, made on first use.
GitState& StateOf(Document* doc);
// Asks for a HEAD job, at most one each 2000 ms unless now.
void RequestDiff(Document* doc, bool now);
void ApplyHead(Document* doc, GitState& state, const Result& result);
// Drops the document's Git state, its markers and its notes.
void Forget(Document* doc);
// Whether the pane's document qualifies for Git.
bool Usable(WindowHost* frame, int pane);
void UpdatePaneView(WindowHost* frame, int pane);
void UpdateDocViews(Document* doc);
// The windows that the next refresh looks at.
std::set<WindowHost*>& RefreshSet();
// Timer 1 of the worker window.
void Refresh();
std::wstring StatusText(const Document* doc, const GitState& state);
// After the document's Git data changed.
void Changed(Document* doc);

// Change marks.
void RequestMarks(Document* doc);
void ApplyMarks(Document* doc, GitState& state, const Result& result);
void ClearMarks(Document* doc, GitState& state);
void GoToChange(WindowHost* frame, const GitState& state, bool backwards);

// Blame of one line: maps the document's line to its line at HEAD through the current hunks and
// looks it up in the blame of the HEAD commit, asking for whatever is missing.
enum BlameAnswer { kBlameAsked = 0, kBlameNothing = 1, kBlameNotCommitted = 2, kBlameFound = 3 };
int BlameLine(Document* doc, int64_t line, Commit* commit);
// Queues a blame job for the document's HEAD commit unless one is on its way.
void RequestBlame(Document* doc);
// "3 days ago" and the like; both times in seconds since 1970.
std::wstring RelativeTime(int64_t time, int64_t now);
// The user's short date and time without seconds, in local time; empty when a conversion fails.
std::wstring AbsoluteTime(int64_t time);
// The same with the date and time formats and the time zone given (null: the user's own).
struct TimeFormats {
    const wchar_t* date = nullptr;
    const wchar_t* time = nullptr;
    const TIME_ZONE_INFORMATION* zone = nullptr;
};
std::wstring AbsoluteTime(int64_t time, const TimeFormats& formats);
// "1a2b3c4  author  date" and the summary, on two lines for a tip and on one for a notice.
std::wstring BlameTip(const Commit& commit);
std::wstring BlameLineText(const Commit& commit);
// Shows, keeps or removes the note after the caret line of the window's active view.
void ShowLastChange(WindowHost* frame);
// The hover provider of the Git margin and of the note.
std::wstring HoverText(const marks::Hover& hover);
// Runs the document's waiting Git command once its data is there.
void RunPending(Document* doc);
// The seconds since 1970 that the note counts from (the system clock unless a test replaced it).
int64_t Now();
void SetNowForTests(int64_t (*now)());

// The Git worker's message-only window; null while no worker runs.
HWND WorkerWindow();
// A window is being destroyed (still listed): its refresh, its note and its waiting command go.
void WindowClosing(WindowHost* frame);

// The window's slot for the caret line's last-change note; each slot has a timer id of its own from
// 2^30 up, given when the slot is first used.
EolNote& LastChangeNote(WindowHost* frame);
// The slot as Git's part of the window keeps it (in use or not), or null for a window without the part.
EolNote* PartNote(WindowHost* window);
// The window whose note slot has the timer id, or null.
WindowHost* NoteOwner(UINT_PTR timer);
// Removes the slot's note, unless another window's slot shows the same one.
void ClearNote(EolNote& slot);
// The window's slot when it is in use, else null.
EolNote* FindNote(WindowHost* frame);
// Forgets the window's note slot (its timer killed, its note cleared).
void DropNote(WindowHost* frame);

// The current tick (GetTickCount64 unless a test replaced it).
uint64_t Tick();

}  // namespace git
