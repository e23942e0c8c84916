// Long work on a thread of its own while the window that asked for it keeps answering and, once the work
// has taken a moment, a task dialog shows how far it got, with a Cancel button. Hash Files, the JSON and
// XML formatters and every command that changes a document on a copy of its text (dialogs/CopyEdit.h)
// use it.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace dialogs {

// What the work and the dialog share. The work adds to done and looks at cancelled between its steps;
// the dialog reads them on its timer.
struct Progress {
    std::wstring instruction;             // the dialog's main instruction
    std::atomic<uint64_t> done{0};        // bytes (or other units) done so far
    std::atomic<uint64_t> total{0};       // in all; 0 shows a bar that only moves
    std::atomic<bool> cancelled{false};   // Cancel was pressed: the work returns at its next step
    std::atomic<bool> finished{false};    // the work has returned
};

// Work that ends within this long shows no dialog at all.
constexpr uint64_t kProgressQuietMs = 800;
// How often the window's thread looks at its queue until the dialog shows.
constexpr DWORD kProgressLookMs = 50;

// Runs work on a thread of its own. Until it ends, or for kProgressQuietMs, the window's thread waits
// answering: messages sent to its windows (a screen reader's questions among them) are answered at
// once, posted messages and painting go on every kProgressLookMs, and what the user gives meanwhile is
// kept for after the work (base/HeldInput.h: keys, clicks, commands posted or sent to the windows,
// closes), to be carried out by the program's loop as if given then; Esc sets cancelled, and so does a
// window asked to close, the program asked to quit or the session to end (the close is carried out
// after the work), so nothing changes what the work reads. After kProgressQuietMs a modal task dialog
// owned by owner shows the instruction, a bar of done against total and "{0} of {1}" in bytes (for a
// total of 0, not known, a bar that only moves and no count; one known later makes the bar count),
// and a Cancel button (also Esc and the close box), which sets cancelled and then waits, greyed, for the work
// to return; the dialog looks at the record on the task dialog's timer (about five times a second).
// While it shows, it takes only its own clicks and Esc: keys typed meanwhile, and clicks in the owner
// (which stays enabled under it), are kept as before.
// Returns once the work has returned: true when it was neither cancelled nor ended by an exception.
// Without a thread the work runs here; without task dialogs the thread is waited for.
bool RunWithProgress(HWND owner, Progress& progress, const std::function<void(Progress&)>& work);

// On the thread of RunWithProgress's work: its record; null on every other thread.
Progress* WorkerProgress();
// Whether the work on this thread was asked to stop (false outside RunWithProgress's work). Cheap: a
// loop may ask once per line.
bool StopAsked();
// Thrown by StopPoint: work deep in a library call (a sort's comparison) ends with it, and
// RunWithProgress takes it as a stop.
struct WorkStopped {};
// Throws WorkStopped when the work was asked to stop; looks only every so many calls, so a comparison
// may call it each time.
void StopPoint();

// Tests: the millisecond clock of the wait before the dialog (null: GetTickCount64), and a hook called
// on the window's thread just before each look at the queue with the number of the look (from 1), so
// what it posts is seen at that look, and at each tick of the dialog's timer while it shows; while it
// answers true the work counts as still running, so a test can look at the window meanwhile.
void SetProgressClockForTests(uint64_t (*clock)());
void SetProgressLookHookForTests(bool (*hook)(int look));

}  // namespace dialogs
