// Long work on a thread of its own while a task dialog shows how far it got, with a Cancel button: the
// window that asked for it keeps painting, and the user can stop it. Hash Files uses it.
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
constexpr DWORD kProgressQuietMs = 300;

// Runs work on a thread of its own. Unless it ends within kProgressQuietMs, a modal task dialog owned
// by owner shows the instruction, a bar of done against total and "{0} of {1}" in bytes, and a Cancel
// button (also Esc and the close box), which sets cancelled and then waits, greyed, for the work to
// return; the dialog looks at the record on the task dialog's timer (about five times a second).
// Returns once the work has returned: true when it was neither cancelled nor ended by an exception.
// Without a thread the work runs here; without task dialogs the thread is waited for.
bool RunWithProgress(HWND owner, Progress& progress, const std::function<void(Progress&)>& work);

}  // namespace dialogs
