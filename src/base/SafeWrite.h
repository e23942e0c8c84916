// Replacing a file whole through a temporary file beside it, so that the target is either the old
// file or the new one, never half of each: document saving and Replace in Files write this way.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

struct SafeWriteResult {
    enum Outcome {
        Replaced,       // the target now holds what was written
        NoTemporary,    // no temporary file could be made beside the target; nothing was written
        WriteFailed,    // writing the temporary file failed; it was deleted and the target is untouched
        ReplaceFailed,  // the target could not be replaced; the complete temporary file is still there
        TemporaryLeft,  // the target could be neither replaced nor moved over; the temporary file stays
    };
    Outcome outcome = NoTemporary;
    DWORD error = 0;        // the system's error code of the step that failed
    std::wstring temporary; // the temporary file's path (made or last tried)
};

// Writes through `write` (given the open temporary file; false with `error` set when it failed) into
// a new temporary file beside `target`, then puts it in the target's place with ReplaceFileW, which
// keeps the target's attributes, creation time and security, or, where that cannot move the
// replacement, with a move over the target. The temporary file is made with CREATE_NEW, so it never
// truncates or follows an entry that is already there: it is named by the target followed by
// ".orvane-tmp", or, when that name is taken, by the target, a number and ".orvane-tmp".
// With ReplaceFailed the caller decides what becomes of the temporary file (DeleteFileW when done).
SafeWriteResult ReplaceThroughTemporary(const std::wstring& target,
                                        const std::function<bool(HANDLE file, DWORD& error)>& write);
