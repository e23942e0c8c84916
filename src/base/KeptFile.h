// The one road of the files Orvane keeps for the user: the settings, the session and its backups,
// macros, tools, projects, themes, the user dictionary, saved connections and the server table. A
// read says whether the file was read whole, could not be read (another program holds it, its
// encoding is not one Orvane reads, it is damaged or too large) or is absent, and the run remembers
// it: a file that was there and was not read whole is never written in that run. One that another
// program held is the exception: it is read again before the first write, and written once it reads
// whole. The user is told once which file could not be read and why.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/IniFile.h"

// How reading a kept file went.
struct KeptRead {
    enum Status {
        Whole,            // read whole
        Absent,           // nothing is there (nor, it may be, the folder it would be in)
        Held,             // another program holds it (open without sharing, or locked); `error` says how
        Unreadable,       // it could not be opened or read for another reason; `error` says why
        TooLarge,         // larger than its reader takes: `size` bytes, at most `limit` taken
        UnknownEncoding,  // its bytes are in an encoding not read (UTF-16 without a byte-order mark, UTF-32)
        NotUtf8,          // a text file whose bytes are not UTF-8 text
        Damaged,          // read, but nothing in it reads as what such a file holds
        UnreadLine,       // read, but its line `line` cannot be read (a NUL, or bytes that are text in no
                          // encoding), and its writer would not keep that line
    };
    Status status = Absent;
    DWORD error = 0;
    uint64_t size = 0;
    uint64_t limit = 0;
    size_t line = 0;
    bool nul = false;  // UnreadLine: the line holds a NUL byte

    // Whether a writer may go ahead: the file was read whole, or there is none.
    bool Usable() const { return status == Whole || status == Absent; }
    // Whether the reader has what the file says: all of it, or all but the lines it cannot read (which
    // a crash may leave; the rest is worth showing, though the file is not written).
    bool Readable() const { return status == Whole || status == UnreadLine; }
};

struct KeptReadOptions {
    // Reads while another program holds the file, a short pause between them: start-up, before any
    // window shows, may wait a moment for a backup or a virus scanner; a window's thread never does.
    int attempts = 1;
    // The largest file that is read.
    uint64_t limit = UINT64_MAX;
    // INI files: the writer changes the file in place and keeps the lines it could not read, so such
    // lines leave the file whole for it.
    bool keepsUnreadLines = false;
};

// The options of an INI file's reader whose writer changes the file in place (IniFile::Bytes).
constexpr KeptReadOptions kKeptIniInPlace{1, UINT64_MAX, true};

// The bytes of the file as they are.
KeptRead ReadKeptBytes(const std::wstring& path, std::string& bytes, const KeptReadOptions& options = {});
// A text file of lines in UTF-8 (its byte-order mark, when it has one, taken off): bytes that are not
// UTF-8 text (UTF-16 or UTF-32, with or without a mark, another code page, NULs) are NotUtf8.
KeptRead ReadKeptText(const std::wstring& path, std::string& utf8, const KeptReadOptions& options = {});
// An INI file into the document (left as it was unless the file is Readable): one in an encoding
// IniFile does not read, or with lines and no entry or section, is not read whole.
KeptRead ReadKeptIni(const std::wstring& path, IniFile& ini, const KeptReadOptions& options = {});
// An INI file read a piece at a time, its lines handed to the sink (IniFile::ReadLines), for a reader
// that stops once it has seen enough; whether its lines say anything is the reader's to judge. The
// limit is not applied.
KeptRead ReadKeptLines(const std::wstring& path, const IniFile::LineSink& sink, const KeptReadOptions& options = {});

// ---- What the run knows of a file ----

// Whether the file may be written now: it was read whole or absent at every read of this run, a file
// another program held counting only from the read after it let go.
bool KeptFileWritable(const std::wstring& path);
// Whether the last read of the file found another program holding it: it is read again before a write.
bool KeptFileHeld(const std::wstring& path);
// Why the file is not written, for the user; empty when it may be.
std::wstring KeptFileRefusal(const std::wstring& path);
// WriteWholeFileSafely and IniFile::Save, when KeptFileWritable; otherwise nothing is written and
// the result is false with ERROR_FILE_INVALID (also as the last error).
bool WriteKeptFile(const std::wstring& path, std::string_view bytes, DWORD* error = nullptr);
bool SaveKeptIni(const std::wstring& path, const IniFile& ini);

// ---- Telling ----

// Why the file could not be read, translated, to follow "<file> could not be read: ". Empty for a
// file read whole or absent.
std::wstring KeptReadProblem(const KeptRead& read);
// What the user is told: the file, why it could not be read, and that it is left as it is.
std::wstring KeptReadNotice(const std::wstring& path, const KeptRead& read);
// Tells the user KeptReadNotice once in the run for each file (nothing for a file read whole or
// absent): through the teller, or kept for it until one is set.
void TellKeptRead(const std::wstring& path, const KeptRead& read);
// The shell's way of telling: true when the user was told (a window showed it).
using KeptTeller = bool (*)(const std::wstring& notice);
void SetKeptTeller(KeptTeller teller);
// The notices no teller took yet, in order; they are not kept further.
std::vector<std::wstring> TakeUntoldKeptNotices();

// Tests: the run starts afresh (nothing read, nothing told), and the pauses between reads of a held
// file go through `sleep` (null restores Sleep).
void ForgetKeptFilesForTests();
void SetKeptReadSleepForTests(void (*sleep)(DWORD milliseconds));
