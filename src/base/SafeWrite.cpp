#include "base/SafeWrite.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

#include "base/FileIdentity.h"
#include "base/Text.h"

namespace {

std::mutex g_journalLock;
std::wstring g_journalFolder;
std::atomic<SaveStopper> g_stopper{nullptr};
std::atomic<SaveWriteLimiter> g_limiter{nullptr};
std::atomic<NewFileRefusal> g_refusal{nullptr};

// A number for the next temporary name: different across processes and calls.
unsigned NextTemporaryNumber() {
    static std::atomic<unsigned> counter{0};
    return (GetCurrentProcessId() * 2654435761u) ^ (GetTickCount() << 8) ^ counter.fetch_add(1);
}

constexpr std::wstring_view kTemporarySuffix = L".orvane-tmp";

// A temporary file beside `target`: in its folder, named "~", eight hex digits and ".orvane-tmp", short
// and of the program's own whatever the length of the target's name, so that a name near the file
// system's limit is replaced as safely as any.
HANDLE CreateTemporary(const std::wstring& target, std::wstring& name, DWORD& error) {
    constexpr int kTries = 64;
    const std::optional<size_t> separator = LastSeparator(target);
    const std::wstring folder = separator ? target.substr(0, *separator + 1) : std::wstring();
    for (int attempt = 0; attempt < kTries; ++attempt) {
        name = folder + Sprintf(L"~%08x", NextTemporaryNumber()) + std::wstring(kTemporarySuffix);
        if (const NewFileRefusal refusal = g_refusal.load()) {
            if ((error = refusal(name)) != 0) break;
        }
        HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    return INVALID_HANDLE_VALUE;
}

bool StopsAt(SaveStep step, const std::wstring& target) {
    const SaveStopper stopper = g_stopper.load();
    return stopper && stopper(step, target);
}

// Cuts an open file to half of what was written to it, as a write ended part-way leaves it.
void CutToHalf(HANDLE file) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) return;
    LARGE_INTEGER half{};
    half.QuadPart = size.QuadPart / 2;
    if (SetFilePointerEx(file, half, nullptr, FILE_BEGIN)) SetEndOfFile(file);
}

// The attributes a replacing file takes over from the file it replaces. Read-only is not among them:
// a read-only target is refused before anything is written.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// What the write needs to know of the file it replaces.
struct TargetLook {
    bool present = false;
    DWORD attributes = 0;
    DWORD links = 1;
    FILETIME created{};
};

TargetLook LookAt(const std::wstring& path) {
    TargetLook look;
    HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return look;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(handle, &info)) {
        look.present = true;
        look.attributes = info.dwFileAttributes;
        look.links = std::max<DWORD>(info.nNumberOfLinks, 1);
        look.created = info.ftCreationTime;
    }
    CloseHandle(handle);
    return look;
}

std::wstring JournalFolder() {
    std::lock_guard<std::mutex> lock(g_journalLock);
    return g_journalFolder;
}

constexpr char kTargetKey[] = "target=";
constexpr char kTemporaryKey[] = "temporary=";
constexpr char kCompleteLine[] = "complete";
constexpr char kInPlaceLine[] = "in place";

bool IsLowerHex(std::wstring_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'); });
}

// Whether the name is one JournalNote gives its notes: eight hex digits, "-", eight more and ".txt".
bool IsNoteName(std::wstring_view name) {
    return name.size() == 21 && IsLowerHex(name.substr(0, 8)) && name[8] == L'-' && IsLowerHex(name.substr(9, 8)) &&
           name.substr(17) == L".txt";
}

// Whether the target is a full path whose last name is a file's (not empty, "." or "..", no stream
// after a ":", no NUL that would cut the path short), so that a temporary file of its write lies beside
// it in its folder.
bool IsFullFilePath(std::wstring_view target) {
    const bool drive = target.size() > 3 && target[1] == L':' && (target[2] == L'\\' || target[2] == L'/') &&
                       ((target[0] >= L'A' && target[0] <= L'Z') || (target[0] >= L'a' && target[0] <= L'z'));
    const bool unc = target.starts_with(L"\\\\");
    const std::optional<size_t> separator = LastSeparator(target);
    if ((!drive && !unc) || !separator || target.find(L'\0') != std::wstring_view::npos) return false;
    const std::wstring_view name = target.substr(*separator + 1);
    return !name.empty() && name != L"." && name != L".." && name.find(L':') == std::wstring_view::npos;
}

// Whether `temporary` is a name CreateTemporary gives a write of `target`: in the target's folder, "~",
// eight hex digits and ".orvane-tmp". Writes of earlier versions named it by the target's full path
// followed by ".orvane-tmp", or by a dot, eight hex digits and ".orvane-tmp": their notes are still
// offered.
bool IsOwnTemporary(std::wstring_view target, std::wstring_view temporary) {
    if (!IsFullFilePath(target) || !temporary.ends_with(kTemporarySuffix)) return false;
    temporary.remove_suffix(kTemporarySuffix.size());
    const auto numbered = [](std::wstring_view number, wchar_t mark) {
        return number.size() == 9 && number[0] == mark && IsLowerHex(number.substr(1));
    };
    const size_t folder = *LastSeparator(target) + 1;  // the folder with its separator
    if (temporary.substr(0, folder) == target.substr(0, folder) && numbered(temporary.substr(folder), L'~'))
        return true;
    return temporary.starts_with(target) &&
           (temporary.size() == target.size() || numbered(temporary.substr(target.size()), L'.'));
}

// One running write's note in the journal: made when the write starts, held open (so that a scan knows
// the write still runs) and removed when it ends; an ended process leaves it for the next start.
class JournalNote {
public:
    explicit JournalNote(const std::wstring& target) {
        const std::wstring folder = JournalFolder();
        if (folder.empty() || !EnsureFolder(folder) || !IsPlainFolder(folder)) return;
        for (int attempt = 0; attempt < 16 && file_ == INVALID_HANDLE_VALUE; ++attempt) {
            path_ = JoinPath(folder, Sprintf(L"%08x-%08x.txt", GetCurrentProcessId(), NextTemporaryNumber()));
            file_ = CreateFileW(path_.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
        }
        if (file_ == INVALID_HANDLE_VALUE) return;
        Line(kTargetKey + ToUtf8(target));
    }
    ~JournalNote() {
        if (file_ == INVALID_HANDLE_VALUE) return;
        // Through the handle: whatever was put under the note's name meanwhile stays.
        if (!left_) DeleteOpenedFile(file_);
        CloseHandle(file_);
    }
    JournalNote(const JournalNote&) = delete;
    JournalNote& operator=(const JournalNote&) = delete;

    void Line(const std::string& line) {
        if (file_ == INVALID_HANDLE_VALUE) return;
        const std::string text = line + "\n";
        DWORD wrote = 0;
        // Not flushed: what an ended process wrote stays for the next start; a note lost with the
        // system only leaves a temporary file unoffered.
        WriteFile(file_, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr);
    }
    // The write stops here as an ended process stops: the note stays for the next start.
    void Leave() { left_ = true; }

private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
    std::wstring path_;
    bool left_ = false;
};

// Writes the target itself through `write`, from its start, and cuts what is left of the old text.
// The complete temporary file (of `length` bytes) stays until this worked; room for it is reserved
// first, so that a full disk leaves the target as it was.
void WriteInPlace(const std::wstring& target, uint64_t length, const std::function<bool(HANDLE, DWORD&)>& write,
                  JournalNote& note, SafeWriteResult& result) {
    HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Nothing of the target was touched.
        result.error = GetLastError();
        result.outcome = SafeWriteResult::ReplaceFailed;
        return;
    }
    if (DWORD error = 0; !ReserveLength(file, length, error)) {
        CloseHandle(file);
        result.error = error;
        result.outcome = SafeWriteResult::ReplaceFailed;
        return;
    }
    note.Line(kInPlaceLine);
    DWORD error = 0;
    bool ok = write(file, error);
    if (ok && StopsAt(SaveStep::kInPlacePartWritten, target)) {
        CutToHalf(file);
        CloseHandle(file);
        note.Leave();
        result.outcome = SafeWriteResult::Stopped;
        return;
    }
    if (ok && !SetEndOfFile(file)) ok = false, error = GetLastError();
    if (ok && !FlushFileBuffers(file)) ok = false, error = GetLastError();
    if (!CloseHandle(file) && ok) ok = false, error = GetLastError();
    if (!ok) {
        result.error = error ? error : ERROR_WRITE_FAULT;
        result.outcome = SafeWriteResult::TemporaryLeft;
        return;
    }
    DeleteFileW(result.temporary.c_str());
    result.error = 0;
    result.inPlace = true;
    result.outcome = SafeWriteResult::Replaced;
}

}  // namespace

bool IsHeldFileError(DWORD code) {
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION || code == ERROR_ACCESS_DENIED;
}

bool IsNewFileRefusal(DWORD code) { return code == ERROR_ACCESS_DENIED || code == ERROR_NETWORK_ACCESS_DENIED; }

bool IsDiskFullError(DWORD code) {
    constexpr DWORD kQuotaExceeded = 1295;  // ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack
    return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL || code == kQuotaExceeded;
}

bool ReserveLength(HANDLE file, uint64_t length, DWORD& error) {
    error = 0;
    LARGE_INTEGER size{};
    FILETIME written{};
    if (!GetFileSizeEx(file, &size) || !GetFileTime(file, nullptr, nullptr, &written)) {
        error = GetLastError();
        return false;
    }
    const uint64_t old = static_cast<uint64_t>(size.QuadPart);
    // An empty file has nothing to lose; one as long as the new text is only written over.
    if (old == 0 || old >= length) {
        if (SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN)) return true;
        error = GetLastError();
        return false;
    }
    // Zeros written out take the room for good (a file merely made longer may be sparse and take none).
    static const std::string zeros(size_t{256} << 10, '\0');
    bool ok = SetFilePointerEx(file, size, nullptr, FILE_BEGIN) != FALSE;
    if (!ok) error = GetLastError();
    for (uint64_t left = length - old; ok && left > 0;) {
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(left, zeros.size()));
        ok = WriteAllBytes(file, std::string_view(zeros.data(), piece), error);
        left -= piece;
    }
    if (ok) {
        if (SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN)) return true;
        error = GetLastError();
    }
    // Back to the file as it was: its old length and last-write time.
    SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    SetFileTime(file, nullptr, nullptr, &written);
    if (!error) error = ERROR_DISK_FULL;
    return false;
}

DiskStamp StampOf(const std::wstring& path) {
    DiskStamp stamp;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path.empty() || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return stamp;
    stamp.present = true;
    stamp.time = data.ftLastWriteTime;
    stamp.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return stamp;
}

bool SameStamp(const DiskStamp& a, const DiskStamp& b) {
    if (a.present != b.present) return false;
    return !a.present || (CompareFileTime(&a.time, &b.time) == 0 && a.size == b.size);
}

bool ResolveWriteTarget(const std::wstring& target, std::wstring& resolved, DWORD& error) {
    error = 0;
    resolved = FinalPath(target);
    if (!resolved.empty()) return true;
    if (UnresolvableEntry(target)) {
        error = ERROR_CANT_RESOLVE_FILENAME;
        return false;
    }
    resolved = target;
    return true;
}

SafeWriteResult ReplaceThroughTemporary(const std::wstring& given,
                                        const std::function<bool(HANDLE file, DWORD& error)>& write,
                                        const SafeWriteOptions& options) {
    SafeWriteResult result;
    if (options.replaceName) {
        result.written = given;
    } else if (!ResolveWriteTarget(given, result.written, result.error)) {
        result.outcome = SafeWriteResult::Unresolved;
        return result;
    }
    const std::wstring& target = result.written;
    const TargetLook look = options.replaceName ? TargetLook{} : LookAt(target);
    const auto changed = [&] { return options.expected && !SameStamp(StampOf(target), *options.expected); };
    if (changed()) {
        result.outcome = SafeWriteResult::Changed;
        return result;
    }
    // A read-only file is not replaced, as Windows refuses to (a rename over it would not refuse everywhere).
    if (look.present && (look.attributes & FILE_ATTRIBUTE_READONLY)) {
        result.error = ERROR_ACCESS_DENIED;
        result.outcome = SafeWriteResult::ReplaceFailed;
        return result;
    }

    JournalNote note(target);
    HANDLE file = CreateTemporary(target, result.temporary, result.error);
    if (file == INVALID_HANDLE_VALUE) {
        result.outcome = SafeWriteResult::NoTemporary;
        return result;
    }
    note.Line(kTemporaryKey + ToUtf8(result.temporary));
    const auto stop = [&](SaveStep step, HANDLE open) {
        if (!StopsAt(step, target)) return false;
        if (step == SaveStep::kTemporaryPartWritten) CutToHalf(open);
        if (open != INVALID_HANDLE_VALUE) CloseHandle(open);
        note.Leave();
        result.outcome = SafeWriteResult::Stopped;
        return true;
    };
    if (stop(SaveStep::kTemporaryMade, file)) return result;

    DWORD writeError = 0;
    bool written = write(file, writeError);
    if (written && stop(SaveStep::kTemporaryPartWritten, file)) return result;
    // The new text reaches the disk before the name does: a crash after the rename finds it whole.
    if (written && !FlushFileBuffers(file)) written = false, writeError = GetLastError();
    LARGE_INTEGER length{};
    if (written && !GetFileSizeEx(file, &length)) written = false, writeError = GetLastError();
    if (written && look.present) SetFileTime(file, &look.created, nullptr, nullptr);
    if (!CloseHandle(file) && written) writeError = GetLastError();
    if (!written || writeError) {
        DeleteFileW(result.temporary.c_str());
        result.outcome = SafeWriteResult::WriteFailed;
        result.error = writeError ? writeError : ERROR_WRITE_FAULT;
        return result;
    }
    if (look.present && (look.attributes & kKeptAttributes))
        SetFileAttributesW(result.temporary.c_str(), look.attributes & kKeptAttributes);
    note.Line(kCompleteLine);
    if (stop(SaveStep::kTemporaryWritten, INVALID_HANDLE_VALUE)) return result;

    // The last look before the target goes: another program may have written it while this one wrote.
    if (changed()) {
        DeleteFileW(result.temporary.c_str());
        result.outcome = SafeWriteResult::Changed;
        return result;
    }
    // A rename would give only this name the new text; the file's other names would keep the old one.
    if (look.present && look.links > 1) {
        WriteInPlace(target, static_cast<uint64_t>(length.QuadPart), write, note, result);
        return result;
    }
    // A new file is never put over one that appeared meanwhile.
    const DWORD flags = (look.present || options.replaceName ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH;
    if (MoveFileExW(result.temporary.c_str(), target.c_str(), flags)) {
        if (stop(SaveStep::kReplaced, INVALID_HANDLE_VALUE)) return result;
        result.outcome = SafeWriteResult::Replaced;
        result.error = 0;
        return result;
    }
    result.error = GetLastError();
    result.outcome = SafeWriteResult::ReplaceFailed;
    if (options.inPlaceWhenHeld && look.present && IsHeldFileError(result.error))
        WriteInPlace(target, static_cast<uint64_t>(length.QuadPart), write, note, result);
    return result;
}

SafeWriteResult WriteBackupCopy(const std::wstring& from, const std::wstring& backup) {
    SafeWriteResult result;
    HANDLE source = CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (source == INVALID_HANDLE_VALUE) {
        result.error = GetLastError();
        result.outcome = SafeWriteResult::NoTemporary;
        return result;
    }
    std::string buffer(size_t{1} << 20, '\0');
    result = ReplaceThroughTemporary(
        backup,
        [&](HANDLE file, DWORD& error) {
            for (;;) {
                DWORD got = 0;
                if (!ReadFile(source, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
                    error = GetLastError();
                    return false;
                }
                if (got == 0) return true;
                if (!WriteAllBytes(file, std::string_view(buffer.data(), got), error)) return false;
            }
        },
        {.replaceName = true});
    CloseHandle(source);
    if (result.outcome == SafeWriteResult::ReplaceFailed) DeleteFileW(result.temporary.c_str());
    return result;
}

bool WriteTemporaryBeside(const std::wstring& target, std::string_view bytes, std::wstring& temporary, DWORD& error) {
    error = 0;
    HANDLE file = CreateTemporary(target, temporary, error);
    if (file == INVALID_HANDLE_VALUE) {
        if (!error) error = ERROR_CANNOT_MAKE;
        return false;
    }
    error = 0;  // a name found taken on the way is no failure
    const bool written = WriteAllBytes(file, bytes, error);
    if (!CloseHandle(file) && written) error = GetLastError();
    if (written && !error) return true;
    DeleteFileW(temporary.c_str());
    if (!error) error = ERROR_WRITE_FAULT;
    return false;
}

bool WriteAllBytes(HANDLE file, std::string_view bytes, DWORD& error) {
    constexpr size_t kPiece = size_t{64} << 20;
    const SaveWriteLimiter limiter = g_limiter.load();
    for (size_t done = 0; done < bytes.size();) {
        const size_t piece = std::min(bytes.size() - done, kPiece);
        size_t want = piece;
        if (limiter) {
            LARGE_INTEGER at{};
            SetFilePointerEx(file, LARGE_INTEGER{}, &at, FILE_CURRENT);
            want = std::min(piece, limiter(static_cast<uint64_t>(at.QuadPart), piece));
        }
        DWORD wrote = 0;
        if (want > 0 && !WriteFile(file, bytes.data() + done, static_cast<DWORD>(want), &wrote, nullptr)) {
            error = GetLastError();
            if (!error) error = ERROR_DISK_FULL;
            return false;
        }
        // A write that succeeds with fewer bytes than it was given leaves the last error as an earlier
        // call set it (opening an existing file leaves "File already exists"): the disk is full.
        if (wrote != piece) {
            error = ERROR_DISK_FULL;
            return false;
        }
        done += wrote;
    }
    return true;
}

bool WriteWholeFileSafely(const std::wstring& target, std::string_view bytes, DWORD* error) {
    const SafeWriteResult result =
        ReplaceThroughTemporary(target, [&](HANDLE file, DWORD& code) { return WriteAllBytes(file, bytes, code); });
    const bool written = result.outcome == SafeWriteResult::Replaced;
    DWORD code = result.error;
    // The target is untouched: the temporary file has nothing the target lacks.
    if (result.outcome == SafeWriteResult::ReplaceFailed) DeleteFileW(result.temporary.c_str());
    if (!written && !code) code = ERROR_WRITE_FAULT;
    if (error) *error = written ? 0 : code;
    SetLastError(written ? 0 : code);
    return written;
}

// ---- Writes that never finished ----

void SetSaveJournalFolder(const std::wstring& folder) {
    std::lock_guard<std::mutex> lock(g_journalLock);
    g_journalFolder = folder;
}

void SetSaveStopperForTests(SaveStopper stopper) { g_stopper.store(stopper); }

void SetSaveWriteLimiterForTests(SaveWriteLimiter limiter) { g_limiter.store(limiter); }

void SetNewFileRefusalForTests(NewFileRefusal refusal) { g_refusal.store(refusal); }

std::vector<LeftSave> FindLeftSaves() {
    std::vector<LeftSave> found;
    const std::wstring folder = JournalFolder();
    if (folder.empty() || !IsPlainFolder(folder)) return found;
    std::vector<std::wstring> notes;
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileExW(JoinPath(folder, L"*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) return found;
    do {
        if (!(entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
            IsNoteName(entry.cFileName))
            notes.push_back(JoinPath(folder, entry.cFileName));
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    std::sort(notes.begin(), notes.end());

    constexpr DWORD kNoteLimit = 65536;  // a note holds two paths and a word
    std::string text(kNoteLimit, '\0');
    for (const std::wstring& path : notes) {
        // A write that still runs holds its note open: it cannot be opened alone. A note is read only
        // where it is a plain file with one name in its place: a link, or another name of a file
        // elsewhere, is left as it is, unread.
        HANDLE file = OpenPlainFile(path, GENERIC_READ | DELETE, 0);
        if (file == INVALID_HANDLE_VALUE) continue;
        DWORD got = 0;
        const bool read = ReadFile(file, text.data(), kNoteLimit, &got, nullptr) != FALSE;
        if (!read) {
            CloseHandle(file);
            continue;
        }
        LeftSave left;
        left.note = path;
        for (const std::string& line : Split(std::string_view(text.data(), got), '\n')) {
            if (line.starts_with(kTargetKey)) left.target = ToWide(line.substr(sizeof(kTargetKey) - 1));
            else if (line.starts_with(kTemporaryKey)) left.temporary = ToWide(line.substr(sizeof(kTemporaryKey) - 1));
            else if (line == kCompleteLine) left.state = LeftSave::Complete;
            else if (line == kInPlaceLine) left.state = LeftSave::InPlace;
        }
        // The write made its temporary file new, under its own name: a link there, or a file with
        // another name elsewhere, is not that file.
        const DiskStamp temporary = IsOwnTemporary(left.target, left.temporary) && IsPlainFileInPlace(left.temporary)
                                        ? StampOf(left.temporary)
                                        : DiskStamp{};
        if (!temporary.present) DeleteOpenedFile(file);
        CloseHandle(file);
        if (!temporary.present) continue;
        const DiskStamp target = StampOf(left.target);
        left.written = temporary.time;
        left.targetState = !target.present                                     ? LeftSave::TargetMissing
                           : CompareFileTime(&target.time, &temporary.time) <= 0 ? LeftSave::TargetOlder
                                                                                 : LeftSave::TargetNewer;
        found.push_back(std::move(left));
    }
    return found;
}

void ForgetLeftSave(const LeftSave& left) {
    if (!left.note.empty()) DeletePlainFile(left.note);
}

bool RemoveLeftTemporary(const LeftSave& left) {
    return IsOwnTemporary(left.target, left.temporary) && DeletePlainFile(left.temporary);
}
