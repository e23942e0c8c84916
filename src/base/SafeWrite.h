// Replacing a file whole through a temporary file beside it, so that the target is either the old
// file or the new one at every moment, never half of each: document saving, their backup copies and
// Replace in Files write this way. A target that is a link (or lies in a linked folder) is followed:
// the file it leads to is replaced and the link stays a link. A file with more than one name (hard
// links) is written in place, so that every name sees the new text. Each write is noted in a journal
// while it runs, so that the next start can offer the temporary file of a write that never finished.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The last-write time and size of a file as read or written, by which a writer tells whether another
// program changed it since.
struct DiskStamp {
    bool present = false;  // a file was there
    FILETIME time{};
    uint64_t size = 0;
};
// The stamp of what is at the path now (links followed); not present when nothing, or a folder, is.
DiskStamp StampOf(const std::wstring& path);
bool SameStamp(const DiskStamp& a, const DiskStamp& b);

struct SafeWriteResult {
    enum Outcome {
        Replaced,       // the target now holds what was written
        NoTemporary,    // no temporary file could be made beside the target; nothing was written
        WriteFailed,    // writing the temporary file failed; it was deleted and the target is untouched
        ReplaceFailed,  // the target could not be replaced and is untouched; the complete temporary file is
                        // there (none for a read-only target, refused before one was made)
        TemporaryLeft,  // writing the target in place failed part-way; the complete temporary file stays
        Unresolved,     // the target is a link that leads nowhere; nothing was written
        Changed,        // the target is not the file the caller expected (another program wrote it); untouched
        Stopped,        // a test stopped the write at a step, as an ended process would leave it
    };
    Outcome outcome = NoTemporary;
    DWORD error = 0;        // the system's error code of the step that failed
    std::wstring temporary; // the temporary file's path (made or last tried)
    std::wstring written;   // the file that was (or was to be) replaced: the target, links followed
    bool inPlace = false;   // Replaced by writing the target itself (it has other names, or is held open)
};

// Whether a failure to replace or write a file is one of a file another program holds open, or of a
// folder that lets the file be written but not replaced.
bool IsHeldFileError(DWORD code);

// Whether a failure to make a new file is one of a folder that refuses new files (the files already
// there may still be written).
bool IsNewFileRefusal(DWORD code);

// Whether a failure is one of a disk with no room (no free block, or no free inode for a new file,
// while the files already there can still be written), or of a user's quota on it.
bool IsDiskFullError(DWORD code);

// Makes room in the open file (written and read-attribute access) for `length` bytes before it is
// written over from its start, where writing a file in place is the only road: a file shorter than
// that, but not empty, first grows to it with zeros written out beyond its old end, so that a full
// disk stops the write there rather than part-way through the old bytes. The file position is then
// at its start. False, with the system's error code, when the room could not be had: the file is cut
// back to its old length and given back its last-write time, its bytes as they were.
bool ReserveLength(HANDLE file, uint64_t length, DWORD& error);

struct SafeWriteOptions {
    // The stamp the target had when the caller read it: a target that has another one now (or that
    // has gone, or appeared) was changed by another program and is left alone (Changed). Null: no check.
    const DiskStamp* expected = nullptr;
    // A target that another program holds open cannot be renamed over: it is then written in place,
    // the complete temporary file kept until that worked.
    bool inPlaceWhenHeld = false;
    // The name itself is replaced: a link there is replaced by the new file rather than followed, and a
    // file there with other names is not written through them (backup copies, whose names anyone who
    // can write in the folder may have planted).
    bool replaceName = false;
};

// The file that writing `target` replaces: the final path of what is there, so that a link or a
// junction is followed and the file it leads to is written, or `target` itself when nothing is there
// yet. False, with ERROR_CANT_RESOLVE_FILENAME in `error`, when something is there that cannot be
// followed (a link whose target is gone): replacing it would put a plain file in the link's place.
bool ResolveWriteTarget(const std::wstring& target, std::wstring& resolved, DWORD& error);

// Writes through `write` (given the open file; false with `error` set when it failed) into a new
// temporary file beside the file `target` leads to, flushes it, gives it the target's attributes and
// creation time, and puts it in the target's place with one rename, which is atomic: the target's name
// holds the old file or the new one at every moment. A target that does not exist yet is made by the
// rename too (never over a file that appeared meanwhile). A target with more than one name, or one held
// open with `inPlaceWhenHeld`, is instead written in place through `write` again, and the temporary file
// goes once that worked (room for the new text is reserved first: a full disk then leaves the target
// as it was, ReplaceFailed). The temporary file is made with CREATE_NEW, so it never truncates or follows
// an entry that is already there: in the target's folder, named "~", eight hex digits and ".orvane-tmp",
// a short name whatever the length of the target's (named in the journal's note of the write). With
// ReplaceFailed the caller decides what becomes of the temporary file (DeleteFileW when done).
SafeWriteResult ReplaceThroughTemporary(const std::wstring& target,
                                        const std::function<bool(HANDLE file, DWORD& error)>& write,
                                        const SafeWriteOptions& options = {});

// Copies the file `from` as it is to `backup` the way a save writes: a new temporary file beside the
// backup's name, then one rename over that name, which replaces a link there instead of following it.
// Replaced when the copy is in place; nothing of it is left beside the name otherwise.
SafeWriteResult WriteBackupCopy(const std::wstring& from, const std::wstring& backup);

// Writes the bytes into a new temporary file beside `target`, made and named as ReplaceThroughTemporary
// makes its own, and gives its path; the caller moves it where it belongs. False with `error` set (never
// 0) when it could not be made or written, and then nothing is left behind.
bool WriteTemporaryBeside(const std::wstring& target, std::string_view bytes, std::wstring& temporary, DWORD& error);

// Writes all the bytes to the open file, in pieces of at most 64 MiB; false with `error` set (never 0)
// when a write failed or fell short. A write that took fewer bytes than it was given is a full disk
// (ERROR_DISK_FULL), whatever an earlier call left as the last error.
bool WriteAllBytes(HANDLE file, std::string_view bytes, DWORD& error);

// Test seam: lets tests make every write of a file through WriteAllBytes fail part-way, as a full disk
// does. Given the bytes already in the file and the size of the next piece, returns how many bytes of
// that piece to write; null (the default) writes all.
using SaveWriteLimiter = size_t (*)(uint64_t written, size_t piece);
void SetSaveWriteLimiterForTests(SaveWriteLimiter limiter);

// Test seam: asked with the name of each temporary file before it is made; an error code other than 0
// is the answer instead of the file system's, as a disk with no free inode answers ERROR_DISK_FULL to
// a new file while its files can still be written. Null (the default) makes every file.
using NewFileRefusal = DWORD (*)(const std::wstring& path);
void SetNewFileRefusalForTests(NewFileRefusal refusal);

// The bytes as the whole new content of `target`, through ReplaceThroughTemporary: the target is the
// old file or the new one, never a mix. False when the target was not written, with the system's error
// code in `error` and as the last error; no temporary file stays behind, unless a target with other
// names was written in place part-way, where the temporary file holds the only whole copy.
bool WriteWholeFileSafely(const std::wstring& target, std::string_view bytes, DWORD* error = nullptr);

// ---- Writes that never finished ----

// The folder in which each running write notes its target and temporary file (one small file per
// write, named by the process and a number, held open while it runs and removed when it ends); empty
// (the default) keeps no notes. A folder that is a link or a junction is not followed: no note is
// written there, and nothing in it is read or removed.
void SetSaveJournalFolder(const std::wstring& folder);

// A write that an ended process left: its temporary file is still there.
struct LeftSave {
    enum State {
        Incomplete,  // the temporary file may hold only part of the new text
        Complete,    // the temporary file holds the whole new text; the target was not replaced
        InPlace,     // the whole new text is in the temporary file; the target was being written in place
    };
    enum TargetState { TargetMissing, TargetOlder, TargetNewer };
    std::wstring note;       // the journal's note of the write
    std::wstring target;
    std::wstring temporary;
    FILETIME written{};      // when the temporary file was last written
    State state = Incomplete;
    TargetState targetState = TargetMissing;
};

// The writes of ended processes whose temporary files are still there, in the journal's order. Only
// files of the journal's own note names are read, and only where each is a plain file with one name
// in its place (a note that is a link, or another name of a file elsewhere, is left alone, unread);
// anything else in the folder is left alone. Notes of writes that are still running (in this process
// or another) are passed over. A note whose temporary file is gone, or is not one the write made (in
// the target's folder "~", eight hex digits and ".orvane-tmp", or as earlier versions named it, the
// target's name followed by ".orvane-tmp", or by a dot, eight hex digits and ".orvane-tmp"; a plain
// file with one name: never a link), is removed: a note is a file anyone who
// can write in the folder may have put there, and names nothing that is acted on. No temporary file
// is touched. Runs for long with many notes: call it off the window's thread.
std::vector<LeftSave> FindLeftSaves();
// Removes the journal's note of a left write (its temporary file stays as it is): the note's own name,
// and only while it is a plain file in its place.
void ForgetLeftSave(const LeftSave& left);
// Removes the temporary file of a left write: its own name, while it is still a plain file with one
// name in its place (never what a link put there leads to). False, with nothing removed, otherwise.
bool RemoveLeftTemporary(const LeftSave& left);

// The steps of a write at which a test may stop it.
enum class SaveStep {
    kTemporaryMade,         // the temporary file exists, empty
    kTemporaryPartWritten,  // half of the new text is in the temporary file
    kTemporaryWritten,      // the whole new text is in the temporary file, flushed
    kReplaced,              // the temporary file was renamed over the target
    kInPlacePartWritten,    // a target written in place holds half of the new text
};
// Test seam: asked at each step with the name being written (the target, or a backup's name); true
// stops the write there as an ended process would stop it: what it made stays, its journal note stays,
// and it reports Stopped. Null (the default) stops nothing.
using SaveStopper = bool (*)(SaveStep step, const std::wstring& target);
void SetSaveStopperForTests(SaveStopper stopper);
