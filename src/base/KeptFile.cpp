#include "base/KeptFile.h"

#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "base/AnswerOutside.h"
#include "base/IniFile.h"
#include "base/SafeWrite.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"

namespace {

// The pause between reads of a file another program holds.
constexpr DWORD kReadWaitMs = 100;

void (*g_sleep)(DWORD) = nullptr;

// What the run knows of one file.
struct Known {
    bool spoiled = false;  // it was there and not read whole (not for being held): never written now
    bool held = false;     // its last read found another program holding it
    KeptRead problem;      // why it is not written
};

// A reader waiting for a file another program held.
struct Waiter {
    std::wstring path;
    std::function<void()> reader;
};

struct Record {
    std::mutex lock;
    std::unordered_map<std::wstring, Known> files;  // by KeyOf
    std::set<std::wstring> told;                     // by KeyOf
    std::vector<std::wstring> untold;
    KeptTeller teller = nullptr;
    std::map<std::wstring, Waiter> waiters;          // by KeyOf
};

KeptAsker g_asker = nullptr;

// Never destroyed: a worker thread (the macros' start-up reading) may still read while the process ends.
Record& TheRecord() {
    static Record* const record = new Record;
    return *record;
}

std::wstring KeyOf(const std::wstring& path) { return Lower(FullPath(path)); }

void Note(const std::wstring& path, const KeptRead& read) {
    Record& r = TheRecord();
    std::lock_guard<std::mutex> hold(r.lock);
    Known& known = r.files[KeyOf(path)];
    switch (read.status) {
        case KeptRead::Whole:
        case KeptRead::Absent: known.held = false; break;
        case KeptRead::Held:
            known.held = true;
            if (!known.spoiled) known.problem = read;
            break;
        default:
            known.held = false;
            if (!known.spoiled) known.problem = read;
            known.spoiled = true;
            break;
    }
}

bool HeldError(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

KeptRead OpenProblem(DWORD error) {
    KeptRead read;
    read.error = error;
    read.status = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? KeptRead::Absent
                  : HeldError(error)                                              ? KeptRead::Held
                                                                                  : KeptRead::Unreadable;
    return read;
}

KeptRead ReadOnce(const std::wstring& path, std::string& bytes, uint64_t limit) {
    // One byte past the limit tells a file that is larger.
    const uint64_t most = limit == UINT64_MAX ? limit : limit + 1;
    DWORD error = 0;
    if (!ReadWholeFile(path, bytes, &error, most)) {
        bytes.clear();
        KeptRead read = OpenProblem(error);
        // A file that went between its opening and its reading is one that could not be read, and so is
        // a folder in the file's place (refused like a held file, but held by nobody).
        if (read.status == KeptRead::Absent && FileExists(path)) read.status = KeptRead::Unreadable;
        if (read.status == KeptRead::Held && FolderExists(path)) read.status = KeptRead::Unreadable;
        return read;
    }
    KeptRead read;
    read.status = KeptRead::Whole;
    read.size = bytes.size();
    if (bytes.size() > limit) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
            read.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        read.status = KeptRead::TooLarge;
        read.limit = limit;
        bytes.clear();
    }
    return read;
}

// Reads until the file is not held, or the attempts are spent.
KeptRead ReadWaiting(const std::wstring& path, std::string& bytes, const KeptReadOptions& options) {
    for (int attempt = 1;; ++attempt) {
        const KeptRead read = ReadOnce(path, bytes, options.limit);
        if (read.status != KeptRead::Held || attempt >= options.attempts) return read;
        if (g_sleep) g_sleep(kReadWaitMs);
        else Sleep(kReadWaitMs);
    }
}

bool IsUtf8Text(std::string_view text) {
    if (text.empty()) return true;
    if (text.find('\0') != std::string_view::npos) return false;
    if (text.size() > static_cast<size_t>(INT_MAX)) return false;
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0) >
           0;
}

// The bytes of the file as an INI document, judged as ReadKeptIni says.
// Judges bytes read whole as an INI file, as ReadKeptIni says.
void JudgeIni(const std::string& bytes, KeptRead& read, IniFile& ini, const KeptReadOptions& options) {
    try {
        IniFile parsed;
        if (!parsed.Parse(bytes)) {
            read.status = KeptRead::UnknownEncoding;
        } else if (parsed.ReadAsEmpty()) {
            read.status = KeptRead::Damaged;
        } else {
            if (!options.keepsUnreadLines && !parsed.UnreadLines().empty()) {
                const IniFile::UnreadLine& first = parsed.UnreadLines().front();
                read.status = KeptRead::UnreadLine;
                read.line = first.number;
                read.nul = first.why == IniFile::UnreadLine::Nul;
            }
            ini = std::move(parsed);
        }
    } catch (const std::bad_alloc&) {
        read.status = KeptRead::Unreadable;
        read.error = ERROR_NOT_ENOUGH_MEMORY;
    }
}

// Judges bytes read whole as a text file in UTF-8, as ReadKeptText says; `utf8` the text without its mark.
void JudgeText(const std::string& bytes, KeptRead& read, std::string_view& utf8) {
    std::string_view text = bytes;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (IsUtf8Text(text)) utf8 = text;
    else read.status = KeptRead::NotUtf8;
}

// The bytes of the file as an INI document, judged as ReadKeptIni says.
KeptRead ParseKeptIni(const std::wstring& path, IniFile& ini, const KeptReadOptions& options) {
    std::string bytes;
    KeptRead read = ReadWaiting(path, bytes, options);
    if (read.status == KeptRead::Whole) JudgeIni(bytes, read, ini, options);
    return read;
}

// The size of the file when it is larger than the limit, else 0.
uint64_t SizeOver(const std::wstring& path, uint64_t limit) {
    if (limit == UINT64_MAX) return 0;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    const uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return size > limit ? size : 0;
}

KeptRead ReadLinesWaiting(const std::wstring& path, const IniFile::LineSink& sink, const KeptReadOptions& options) {
    KeptRead read;
    if (const uint64_t size = SizeOver(path, options.limit)) {
        read.status = KeptRead::TooLarge;
        read.size = size;
        read.limit = options.limit;
        return read;
    }
    for (int attempt = 1;; ++attempt) {
        IniFile::ReadResult how;
        IniFile::ReadLines(path, sink, &how);
        switch (how.status) {
            case IniFile::ReadResult::Read: read.status = KeptRead::Whole; break;
            case IniFile::ReadResult::UnknownEncoding: read.status = KeptRead::UnknownEncoding; break;
            default: read = OpenProblem(how.error); break;
        }
        if (read.status == KeptRead::Held && FolderExists(path)) read.status = KeptRead::Unreadable;
        if (read.status == KeptRead::Whole && how.unreadLine && !options.keepsUnreadLines) {
            read.status = KeptRead::UnreadLine;
            read.line = how.unreadLine;
            read.nul = how.unreadNul;
        }
        // Again only while the sink has seen nothing.
        if (read.status != KeptRead::Held || how.size || attempt >= options.attempts) return read;
        if (g_sleep) g_sleep(kReadWaitMs);
        else Sleep(kReadWaitMs);
    }
}

// Runs the reading on a worker while the calling thread answers its windows: a kept file is read
// within its limit, but a disk or a share may be slow.
void OffTheThread(const std::function<void()>& reading) {
    AnswerOutsideWhile([&](const OnWaitingThread&) { reading(); });
}

}  // namespace

KeptRead ReadKeptBytes(const std::wstring& path, std::string& bytes, const KeptReadOptions& options) {
    KeptRead read;
    OffTheThread([&] {
        read = ReadWaiting(path, bytes, options);
    });
    Note(path, read);
    return read;
}

KeptRead ReadKeptText(const std::wstring& path, std::string& utf8, const KeptReadOptions& options) {
    KeptRead read;
    OffTheThread([&] {
        std::string bytes;
        read = ReadWaiting(path, bytes, options);
        std::string_view text;
        if (read.status == KeptRead::Whole) JudgeText(bytes, read, text);
        if (read.status == KeptRead::Whole) utf8.assign(text);
    });
    Note(path, read);
    return read;
}

KeptRead ReadKeptIni(const std::wstring& path, IniFile& ini, const KeptReadOptions& options) {
    KeptRead read;
    OffTheThread([&] {
        read = ParseKeptIni(path, ini, options);
    });
    Note(path, read);
    return read;
}

KeptRead ReadKeptLines(const std::wstring& path, const IniFile::LineSink& sink, const KeptReadOptions& options) {
    KeptRead read;
    OffTheThread([&] {
        read = ReadLinesWaiting(path, sink, options);
    });
    Note(path, read);
    return read;
}

bool KeptFileWritable(const std::wstring& path) {
    Record& r = TheRecord();
    std::lock_guard<std::mutex> hold(r.lock);
    const auto found = r.files.find(KeyOf(path));
    return found == r.files.end() || (!found->second.spoiled && !found->second.held);
}

bool KeptFileHeld(const std::wstring& path) {
    Record& r = TheRecord();
    std::lock_guard<std::mutex> hold(r.lock);
    const auto found = r.files.find(KeyOf(path));
    return found != r.files.end() && found->second.held && !found->second.spoiled;
}

std::wstring KeptFileRefusal(const std::wstring& path) {
    KeptRead problem;
    {
        Record& r = TheRecord();
        std::lock_guard<std::mutex> hold(r.lock);
        const auto found = r.files.find(KeyOf(path));
        if (found == r.files.end() || (!found->second.spoiled && !found->second.held)) return {};
        problem = found->second.problem;
    }
    return KeptReadNotice(path, problem);
}

namespace {

// What the run wrote is the file now: whoever held it let go.
void NoteWritten(const std::wstring& path) {
    Record& r = TheRecord();
    std::lock_guard<std::mutex> hold(r.lock);
    r.files[KeyOf(path)].held = false;
}

}  // namespace

bool WriteKeptFile(const std::wstring& path, std::string_view bytes, DWORD* error) {
    if (!KeptFileWritable(path)) {
        if (error) *error = ERROR_FILE_INVALID;
        SetLastError(ERROR_FILE_INVALID);
        return false;
    }
    if (!WriteWholeFileSafely(path, bytes, error)) return false;
    NoteWritten(path);
    return true;
}

bool SaveKeptIni(const std::wstring& path, const IniFile& ini) {
    if (!KeptFileWritable(path)) {
        SetLastError(ERROR_FILE_INVALID);
        return false;
    }
    if (!ini.Save(path)) return false;
    NoteWritten(path);
    return true;
}

// ---- Kinds ----

const std::vector<KeptKindInfo>& KeptKinds() {
    static const std::vector<KeptKindInfo> kinds{
        {KeptKind::Settings, L"settings"},       {KeptKind::Session, L"session"},
        {KeptKind::Backup, L"backup"},           {KeptKind::Macros, L"macros"},
        {KeptKind::Tools, L"tools"},             {KeptKind::Dictionary, L"dictionary"},
        {KeptKind::Servers, L"servers"},         {KeptKind::Connections, L"connections"},
        {KeptKind::Theme, L"theme"},             {KeptKind::ClipLibrary, L"clip library"},
        {KeptKind::Project, L"project"},
    };
    return kinds;
}

uint64_t KeptLimit(KeptKind kind) {
    constexpr uint64_t kMiB = 1u << 20;
    switch (kind) {
        case KeptKind::Settings: return kSettingsFileLimit;
        // Thousands of windows and tabs, each a line or a few.
        case KeptKind::Session: return 16 * kMiB;
        // A document above the large-file limit is not backed up at all.
        case KeptKind::Backup: return static_cast<uint64_t>(std::max(1, TheSettings.LargeFileMB)) * kMiB;
        // Many macros of up to their longest.
        case KeptKind::Macros: return 16 * kMiB;
        case KeptKind::Dictionary: return 8 * kMiB;
        case KeptKind::ClipLibrary: return 8 * kMiB;
        // The longest list of paths a project gathers, with room for folders and names; it is read a
        // piece at a time.
        case KeptKind::Project: return 32 * kMiB;
        // Tables that a person fills in by hand or in a dialog.
        case KeptKind::Tools:
        case KeptKind::Servers:
        case KeptKind::Connections:
        case KeptKind::Theme: return kMiB;
    }
    return kMiB;
}

KeptReadOptions KeptOptions(KeptKind kind, int attempts, bool keepsUnreadLines) {
    return {attempts, KeptLimit(kind), keepsUnreadLines};
}

// ---- Merging ----

void SetKeptAsker(KeptAsker asker) { g_asker = asker; }

KeptEntries MergeKeptEntries(const std::wstring& path, const KeptEntries& base, const KeptEntries& mine,
                             const KeptEntries& theirs) {
    using Index = std::unordered_map<std::wstring_view, const KeptEntry*>;
    auto index = [](const KeptEntries& entries) {
        Index found;
        found.reserve(entries.size());
        for (const KeptEntry& entry : entries) found.emplace(entry.key, &entry);  // the first of a key counts
        return found;
    };
    const Index b = index(base), m = index(mine), t = index(theirs);
    auto in = [](const Index& side, std::wstring_view key) -> const KeptEntry* {
        const auto it = side.find(key);
        return it == side.end() ? nullptr : it->second;
    };
    auto same = [](const KeptEntry* x, const KeptEntry* y) { return x == y || (x && y && x->value == y->value) || (!x && !y); };

    // Each key's outcome: this run's entry, the file's, or none. Both changed it their own ways: asked.
    enum Side { Mine, Theirs };
    std::unordered_map<std::wstring_view, Side> side;
    std::vector<std::wstring_view> clashes;
    auto decide = [&](std::wstring_view key) {
        if (side.count(key)) return;
        const KeptEntry *was = in(b, key), *ours = in(m, key), *file = in(t, key);
        Side chosen = Theirs;
        if (same(ours, was)) chosen = Theirs;
        else if (same(file, was)) chosen = Mine;
        else if (same(ours, file)) chosen = Mine;
        else if (was && !ours) chosen = Theirs;  // removed here, changed there: the change stays
        else if (was && !file) chosen = Mine;    // changed here, removed there
        else clashes.push_back(key);
        side.emplace(key, chosen);
    };
    for (const KeptEntry& entry : theirs) decide(entry.key);
    for (const KeptEntry& entry : mine) decide(entry.key);
    for (const KeptEntry& entry : base) decide(entry.key);
    if (!clashes.empty() && g_asker) {
        std::vector<std::wstring> labels;
        for (std::wstring_view key : clashes) {
            const KeptEntry* entry = in(m, key) ? in(m, key) : in(t, key);
            labels.push_back(entry && !entry->label.empty() ? entry->label : std::wstring(key));
        }
        if (g_asker(path, labels))
            for (std::wstring_view key : clashes) side[key] = Mine;
    }
    auto result = [&](std::wstring_view key) { return side[key] == Mine ? in(m, key) : in(t, key); };

    // The file's order; an entry only this run has follows the entry it follows here (or leads, when
    // it leads here).
    std::unordered_map<std::wstring_view, std::vector<const KeptEntry*>> after;
    std::vector<const KeptEntry*> leading;
    std::wstring_view previous;
    bool havePrevious = false;
    for (const KeptEntry& entry : mine) {
        const bool placed = in(t, entry.key) != nullptr;
        if (!placed && in(m, entry.key) == &entry && result(entry.key) == &entry) {
            if (havePrevious) after[previous].push_back(&entry);
            else leading.push_back(&entry);
        }
        // Anchored at the last entry the file has, or at one anchored itself.
        previous = placed ? entry.key : (havePrevious ? previous : std::wstring_view());
        havePrevious = havePrevious || placed;
    }
    KeptEntries merged;
    merged.reserve(theirs.size() + mine.size());
    std::unordered_set<std::wstring_view> emitted;
    auto emitFollowers = [&](std::wstring_view key) {
        const auto it = after.find(key);
        if (it == after.end()) return;
        for (const KeptEntry* follower : it->second)
            if (emitted.insert(follower->key).second) merged.push_back(*follower);
    };
    auto emitLeading = [&] {
        for (const KeptEntry* entry : leading)
            if (emitted.insert(entry->key).second) merged.push_back(*entry);
    };
    // Entries that lead here lead the file too, unless nothing here is in the file: then they follow it.
    if (havePrevious) emitLeading();
    for (const KeptEntry& entry : theirs) {
        if (in(t, entry.key) != &entry) continue;  // a repeated key of the file
        if (const KeptEntry* chosen = result(entry.key); chosen && emitted.insert(entry.key).second) merged.push_back(*chosen);
        emitFollowers(entry.key);
    }
    if (!havePrevious) emitLeading();
    return merged;
}

std::function<bool(std::string_view bytes, KeptEntries& entries)> ParseIniEntries(
    std::function<KeptEntries(const IniFile& file)> of) {
    return [of = std::move(of)](std::string_view bytes, KeptEntries& entries) {
        IniFile file;
        if (!file.Parse(bytes) || file.ReadAsEmpty()) return false;
        entries = of(file);
        return true;
    };
}

KeptWrite WriteKeptEntries(const std::wstring& path, const KeptFormat& format, const KeptReadOptions& options,
                           KeptEntries& base, KeptEntries& mine, DWORD* error) {
    if (error) *error = 0;
    if (!KeptFileHeld(path) && !KeptFileWritable(path)) {
        if (error) *error = ERROR_FILE_INVALID;
        return KeptWrite::NotRead;
    }
    // The file as it is now, compared with what the writer read of it: what a writer in place writes
    // onto, and what is merged with when another program changed it (or it appeared) since. It is judged
    // as its reader judges it: one that is not such a file any more is left alone.
    std::string now;
    KeptRead read;
    OffTheThread([&] {
        read = ReadWaiting(path, now, {1, options.limit, options.keepsUnreadLines});
        if (read.status != KeptRead::Whole) return;
        if (format.shape == KeptFormat::Ini) {
            IniFile ini;
            JudgeIni(now, read, ini, options);
        } else if (format.shape == KeptFormat::Text) {
            std::string_view text;
            JudgeText(now, read, text);
        }
    });
    Note(path, read);
    if (read.status == KeptRead::Held) {
        if (error) *error = read.error;
        return KeptWrite::Waiting;
    }
    if (!read.Usable()) {
        TellKeptRead(path, read);
        if (error) *error = read.error ? read.error : ERROR_FILE_INVALID;
        return KeptWrite::NotRead;
    }
    // A file that went since the read holds no entry: what this run did not add goes with it.
    KeptEntries written = mine, theirs;
    if (read.status == KeptRead::Whole) {
        if (!format.parse(now, theirs)) {
            KeptRead damaged;
            damaged.status = KeptRead::Damaged;
            Note(path, damaged);
            TellKeptRead(path, damaged);
            if (error) *error = ERROR_FILE_INVALID;
            return KeptWrite::NotRead;
        }
    }
    if (theirs != base) written = MergeKeptEntries(path, base, mine, theirs);
    // Nothing to add to what the file holds: it stays as it is.
    if (read.status == KeptRead::Whole && written == theirs) {
        base = written;
        mine = std::move(written);
        return KeptWrite::Written;
    }
    DWORD failure = 0;
    if (!WriteKeptFile(path, format.build(written, now), &failure)) {
        if (error) *error = failure ? failure : ERROR_WRITE_FAULT;
        return KeptWrite::Failed;
    }
    base = written;
    mine = std::move(written);
    return KeptWrite::Written;
}

// ---- Files another program held ----

void ReadKeptFileWhenLetGo(const std::wstring& path, std::function<void()> reader) {
    Record& r = TheRecord();
    std::lock_guard<std::mutex> hold(r.lock);
    r.waiters[KeyOf(path)] = Waiter{path, std::move(reader)};
}

bool KeptFilesWaited() {
    Record& r = TheRecord();
    std::lock_guard<std::mutex> hold(r.lock);
    return !r.waiters.empty();
}

void RetryHeldKeptFiles() {
    std::vector<Waiter> ready;
    {
        Record& r = TheRecord();
        std::lock_guard<std::mutex> hold(r.lock);
        for (auto it = r.waiters.begin(); it != r.waiters.end();) {
            // Opened as a reader opens it: another program that shares it with nobody still holds it.
            HANDLE file = CreateFileW(it->second.path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
            if (file == INVALID_HANDLE_VALUE && HeldError(GetLastError())) {
                ++it;
                continue;
            }
            if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
            ready.push_back(std::move(it->second));
            it = r.waiters.erase(it);
        }
    }
    // Outside the lock: a reader reads through this road, and may wait again.
    for (Waiter& waiter : ready) waiter.reader();
}

std::wstring KeptReadProblem(const KeptRead& read) {
    switch (read.status) {
        case KeptRead::Whole:
        case KeptRead::Absent: return {};
        case KeptRead::TooLarge:
            return Format(L"it is {0}, and Orvane reads such a file only up to {1}.", FormatSize(read.size),
                          FormatSize(read.limit));
        case KeptRead::UnknownEncoding:
            return Tr(L"its encoding is not one Orvane reads (UTF-8, or UTF-16 with a byte-order mark).");
        case KeptRead::NotUtf8: return Tr(L"its bytes are not UTF-8 text, the only encoding Orvane reads in it.");
        case KeptRead::Damaged:
            return Tr(L"none of its lines reads as a section or a key, so it is not a file Orvane understands.");
        case KeptRead::UnreadLine:
            return read.nul ? Format(L"its line {0} cannot be read (a NUL byte).", read.line)
                            : Format(L"its line {0} cannot be read (bytes that are text in no encoding).", read.line);
        default: return ErrorText(read.error);
    }
}

std::wstring KeptReadNotice(const std::wstring& path, const KeptRead& read) {
    if (read.Usable()) return {};
    if (read.status == KeptRead::Held)
        return Format(L"{0} could not be read: {1} It is left as it is; Orvane reads it again as soon as that program "
                      L"lets go of it, and saves then what you change meanwhile.",
                      path, KeptReadProblem(read));
    return Format(L"{0} could not be read: {1} It is left as it is; what changes in this run is not saved to it.",
                  path, KeptReadProblem(read));
}

void TellKeptRead(const std::wstring& path, const KeptRead& read) {
    if (read.Usable()) return;
    TellKeptNotice(path, KeptReadNotice(path, read));
}

void TellKeptNotice(const std::wstring& path, const std::wstring& notice) {
    Record& r = TheRecord();
    KeptTeller teller = nullptr;
    {
        std::lock_guard<std::mutex> hold(r.lock);
        if (!r.told.insert(KeyOf(path)).second) return;
        teller = r.teller;
    }
    if (teller && teller(notice)) return;
    std::lock_guard<std::mutex> hold(r.lock);
    r.untold.push_back(notice);
}

void SetKeptTeller(KeptTeller teller) {
    Record& r = TheRecord();
    std::lock_guard<std::mutex> hold(r.lock);
    r.teller = teller;
}

std::vector<std::wstring> TakeUntoldKeptNotices() {
    Record& r = TheRecord();
    std::lock_guard<std::mutex> hold(r.lock);
    return std::exchange(r.untold, {});
}

void ForgetKeptFilesForTests() {
    Record& r = TheRecord();
    std::lock_guard<std::mutex> hold(r.lock);
    r.files.clear();
    r.told.clear();
    r.untold.clear();
    r.waiters.clear();
}

void SetKeptReadSleepForTests(void (*sleep)(DWORD)) { g_sleep = sleep; }
