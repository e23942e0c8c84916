// The one road of the files Orvane keeps for the user: the settings, the session and its backups,
// macros, tools, projects, themes, the user dictionary, saved connections, the server table and the
// clip libraries. A read says whether the file was read whole, could not be read (another program
// holds it, its encoding is not one Orvane reads, it is damaged or too large) or is absent, and the
// run remembers it: a file that was there and was not read whole is never written in that run. One
// that another program held is the exception: it is read again as soon as it can be (the shell's
// timer asks, RetryHeldKeptFiles), and written once it reads whole. Every kind of file has a size
// limit, and is read on a worker while the calling thread answers its windows. A writer compares the
// file as it is with what it read of it, and merges what another program changed meanwhile entry by
// entry, asking the user where both changed one entry. The user is told once which file could not be
// read and why.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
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

// ---- The kinds of kept files ----

// Every kind of file the program keeps for the user.
enum class KeptKind {
    Settings,     // Orvane.ini
    Session,      // session.ini, and the program's own session file beside it
    Backup,       // the text of an unsaved document, in the backup folder
    Macros,       // macros.ini
    Tools,        // tools.ini
    Dictionary,   // the user's words of spell checking
    Servers,      // lsp.ini
    Connections,  // remote.ini
    Theme,        // a colour theme of the user's
    ClipLibrary,  // a clip library
    Project,      // a project file
};
struct KeptKindInfo {
    KeptKind kind;
    const wchar_t* name;  // for tests and logs
};
// The inventory: every kind, once.
const std::vector<KeptKindInfo>& KeptKinds();
// The largest file of the kind that is read: a larger one is TooLarge, told and left alone. A backup
// may be as large as a document that is still backed up (below the large-file limit).
uint64_t KeptLimit(KeptKind kind);
// The options of a reader of the kind: its limit, `attempts` reads while another program holds it,
// and whether its writer keeps the lines it could not read (an INI file changed in place).
KeptReadOptions KeptOptions(KeptKind kind, int attempts = 1, bool keepsUnreadLines = false);
// Start-up's reads of the files it cannot go on without (the settings, the session) wait a moment for
// a program that holds the file briefly: this many reads, 100 ms apart.
constexpr int kKeptStartAttempts = 20;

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

// ---- Merging what another program changed ----

// One entry of a kept file as a merge sees it: the key that names it (compared exactly; a reader gives
// keys of names that compare without case in one case), all it holds, and how the user knows it.
struct KeptEntry {
    std::wstring key;
    std::wstring value;
    std::wstring label;  // empty: the key
    bool operator==(const KeptEntry& other) const { return key == other.key && value == other.value; }
};
using KeptEntries = std::vector<KeptEntry>;

// Asked when this run and another program changed one entry each their own way: the file and the
// labels of those entries. True keeps this run's version of them, false the file's.
using KeptAsker = bool (*)(const std::wstring& path, const std::vector<std::wstring>& labels);
void SetKeptAsker(KeptAsker asker);

// What this run changed from `base` (the entries as it last read or wrote them) to `mine`, made on
// `theirs` (the entries as the file holds them now), entry by entry: an entry only one side changed
// takes that side's change; one changed both ways is asked about (without an asker, the file's version
// stays). An entry one side removed and the other changed stays, changed. The order is the file's, an
// entry this run added following the one it follows in `mine`. Linear in the entries.
KeptEntries MergeKeptEntries(const std::wstring& path, const KeptEntries& base, const KeptEntries& mine,
                             const KeptEntries& theirs);

// How a writer's entries are read from and written into the file's bytes.
struct KeptFormat {
    // The entries a file's bytes hold; false when they cannot be taken as such a file.
    std::function<bool(std::string_view bytes, KeptEntries& entries)> parse;
    // The bytes of a file holding the entries; `onto` is what the file holds now (empty when there is
    // none), for a writer that changes the file in place.
    std::function<std::string(const KeptEntries& entries, std::string_view onto)> build;
    // How the file is judged when it is read again before a write, as ReadKeptIni, ReadKeptText or
    // ReadKeptBytes judge it.
    enum Shape { Bytes, Text, Ini } shape = Ini;
};
// The parse of a format kept as an INI file: the entries `of` finds in the file, or false for bytes that
// are not such a file (IniFile::Parse does not take them, or they read as empty).
std::function<bool(std::string_view bytes, KeptEntries& entries)> ParseIniEntries(
    std::function<KeptEntries(const IniFile& file)> of);

enum class KeptWrite {
    Written,  // the file holds `mine`
    Waiting,  // another program holds the file: nothing written; ReadKeptFileWhenLetGo asks again
    NotRead,  // the file was not read whole in this run, or cannot be read now: left as it is
    Failed,   // writing failed (the old file is whole); `error` says why
};
// Writes this run's entries over the file: the file is read again first, and when its entries are no
// longer `base` (another program changed it since the writer read it, or it appeared), this run's
// changes are merged with them (MergeKeptEntries). `mine` then holds what was written, and so does
// `base`: the next write merges from there. Each holder of a base of the file keeps its own.
KeptWrite WriteKeptEntries(const std::wstring& path, const KeptFormat& format, const KeptReadOptions& options,
                           KeptEntries& base, KeptEntries& mine, DWORD* error = nullptr);

// ---- Files another program held ----

// Runs `reader` (on the thread of RetryHeldKeptFiles, the window's) once the file, which another
// program held at its last read, can be opened again; the reader reads it through this road. A later
// call for the file replaces the reader. Nothing is run for a file that is no longer held.
void ReadKeptFileWhenLetGo(const std::wstring& path, std::function<void()> reader);
// Tries each file waited for, and runs the readers of those that can be opened now.
void RetryHeldKeptFiles();
// Whether a reader waits for a file.
bool KeptFilesWaited();

// ---- Telling ----

// Why the file could not be read, translated, to follow "<file> could not be read: ". Empty for a
// file read whole or absent.
std::wstring KeptReadProblem(const KeptRead& read);
// What the user is told: the file, why it could not be read, and that it is left as it is.
std::wstring KeptReadNotice(const std::wstring& path, const KeptRead& read);
// Tells the user KeptReadNotice once in the run for each file (nothing for a file read whole or
// absent): through the teller, or kept for it until one is set.
void TellKeptRead(const std::wstring& path, const KeptRead& read);
// Tells a notice of a reader's own words about the file the same way, once in the run for the file.
void TellKeptNotice(const std::wstring& path, const std::wstring& notice);
// The shell's way of telling: true when the user was told (a window showed it).
using KeptTeller = bool (*)(const std::wstring& notice);
void SetKeptTeller(KeptTeller teller);
// The notices no teller took yet, in order; they are not kept further.
std::vector<std::wstring> TakeUntoldKeptNotices();

// Tests: the run starts afresh (nothing read, nothing told, no reader waiting), and the pauses
// between reads of a held file go through `sleep` (null restores Sleep).
void ForgetKeptFilesForTests();
void SetKeptReadSleepForTests(void (*sleep)(DWORD milliseconds));
