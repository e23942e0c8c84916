// Replacing a file whole through a temporary file beside it, so that the target is either the old
// file or the new one, never half of each: document saving and Replace in Files write this way. A
// target that is a link (or lies in a linked folder) is followed: the file it leads to is replaced and
// the link stays a link.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

struct SafeWriteResult {
    enum Outcome {
        Replaced,       // the target now holds what was written
        NoTemporary,    // no temporary file could be made beside the target; nothing was written
        WriteFailed,    // writing the temporary file failed; it was deleted and the target is untouched
        ReplaceFailed,  // the target could not be replaced; the complete temporary file is still there
        TemporaryLeft,  // the target could be neither replaced nor moved over; the temporary file stays
        Unresolved,     // the target is a link that leads nowhere; nothing was written
    };
    Outcome outcome = NoTemporary;
    DWORD error = 0;        // the system's error code of the step that failed
    std::wstring temporary; // the temporary file's path (made or last tried)
    std::wstring written;   // the file that was (or was to be) replaced: the target, links followed
};

// The file that writing `target` replaces: the final path of what is there, so that a link or a
// junction is followed and the file it leads to is written, or `target` itself when nothing is there
// yet. False, with ERROR_CANT_RESOLVE_FILENAME in `error`, when something is there that cannot be
// followed (a link whose target is gone): replacing it would put a plain file in the link's place.
bool ResolveWriteTarget(const std::wstring& target, std::wstring& resolved, DWORD& error);

// Writes through `write` (given the open temporary file; false with `error` set when it failed) into
// a new temporary file beside the file `target` leads to (ResolveWriteTarget), then puts it in the target's place with ReplaceFileW, which
// keeps the target's attributes, creation time and security, or, where that cannot move the
// replacement, with a move over the target. The temporary file is made with CREATE_NEW, so it never
// truncates or follows an entry that is already there: it is named by the target followed by
// ".orvane-tmp", or, when that name is taken, by the target, a number and ".orvane-tmp".
// With ReplaceFailed the caller decides what becomes of the temporary file (DeleteFileW when done).
SafeWriteResult ReplaceThroughTemporary(const std::wstring& target,
                                        const std::function<bool(HANDLE file, DWORD& error)>& write);

// Writes the bytes into a new temporary file beside `target`, made and named as ReplaceThroughTemporary
// makes its own, and gives its path; the caller moves it where it belongs. False with `error` set (never
// 0) when it could not be made or written, and then nothing is left behind.
bool WriteTemporaryBeside(const std::wstring& target, std::string_view bytes, std::wstring& temporary, DWORD& error);

// Writes all the bytes to the open file, in pieces of at most 64 MiB; false with `error` set (never 0)
// when a write failed or fell short.
bool WriteAllBytes(HANDLE file, std::string_view bytes, DWORD& error);

// The bytes as the whole new content of `target`, through ReplaceThroughTemporary: the target is the
// old file or the new one, never a mix. A target that does not exist yet is made by moving the
// complete temporary file to its name (never over a file that appeared meanwhile). False when the
// target was not written, with the system's error code in `error` and as the last error; no
// temporary file stays behind.
bool WriteWholeFileSafely(const std::wstring& target, std::string_view bytes, DWORD* error = nullptr);
