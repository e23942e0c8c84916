#include "base/KeptFile.h"

#include <mutex>
#include <set>
#include <unordered_map>

#include "base/IniFile.h"
#include "base/SafeWrite.h"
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

struct Record {
    std::mutex lock;
    std::unordered_map<std::wstring, Known> files;  // by KeyOf
    std::set<std::wstring> told;                     // by KeyOf
    std::vector<std::wstring> untold;
    KeptTeller teller = nullptr;
};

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
        // A file that went between its opening and its reading is one that could not be read.
        if (read.status == KeptRead::Absent && FileExists(path)) read.status = KeptRead::Unreadable;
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

}  // namespace

KeptRead ReadKeptBytes(const std::wstring& path, std::string& bytes, const KeptReadOptions& options) {
    const KeptRead read = ReadWaiting(path, bytes, options);
    Note(path, read);
    return read;
}

KeptRead ReadKeptText(const std::wstring& path, std::string& utf8, const KeptReadOptions& options) {
    std::string bytes;
    KeptRead read = ReadWaiting(path, bytes, options);
    if (read.status == KeptRead::Whole) {
        std::string_view text = bytes;
        if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        if (IsUtf8Text(text)) utf8.assign(text);
        else read.status = KeptRead::NotUtf8;
    }
    Note(path, read);
    return read;
}

KeptRead ReadKeptIni(const std::wstring& path, IniFile& ini, const KeptReadOptions& options) {
    std::string bytes;
    KeptRead read = ReadWaiting(path, bytes, options);
    if (read.status == KeptRead::Whole) {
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
    Note(path, read);
    return read;
}

KeptRead ReadKeptLines(const std::wstring& path, const IniFile::LineSink& sink, const KeptReadOptions& options) {
    KeptRead read;
    for (int attempt = 1;; ++attempt) {
        IniFile::ReadResult how;
        IniFile::ReadLines(path, sink, &how);
        switch (how.status) {
            case IniFile::ReadResult::Read: read.status = KeptRead::Whole; break;
            case IniFile::ReadResult::UnknownEncoding: read.status = KeptRead::UnknownEncoding; break;
            default: read = OpenProblem(how.error); break;
        }
        if (read.status == KeptRead::Whole && how.unreadLine && !options.keepsUnreadLines) {
            read.status = KeptRead::UnreadLine;
            read.line = how.unreadLine;
            read.nul = how.unreadNul;
        }
        // Again only while the sink has seen nothing.
        if (read.status != KeptRead::Held || how.size || attempt >= options.attempts) break;
        if (g_sleep) g_sleep(kReadWaitMs);
        else Sleep(kReadWaitMs);
    }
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

bool WriteKeptFile(const std::wstring& path, std::string_view bytes, DWORD* error) {
    if (!KeptFileWritable(path)) {
        if (error) *error = ERROR_FILE_INVALID;
        SetLastError(ERROR_FILE_INVALID);
        return false;
    }
    return WriteWholeFileSafely(path, bytes, error);
}

bool SaveKeptIni(const std::wstring& path, const IniFile& ini) {
    if (!KeptFileWritable(path)) {
        SetLastError(ERROR_FILE_INVALID);
        return false;
    }
    return ini.Save(path);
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
        return Format(L"{0} could not be read: {1} It is left as it is, and read again before Orvane writes to it.",
                      path, KeptReadProblem(read));
    return Format(L"{0} could not be read: {1} It is left as it is; what changes in this run is not saved to it.",
                  path, KeptReadProblem(read));
}

void TellKeptRead(const std::wstring& path, const KeptRead& read) {
    if (read.Usable()) return;
    Record& r = TheRecord();
    KeptTeller teller = nullptr;
    {
        std::lock_guard<std::mutex> hold(r.lock);
        if (!r.told.insert(KeyOf(path)).second) return;
        teller = r.teller;
    }
    const std::wstring notice = KeptReadNotice(path, read);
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
}

void SetKeptReadSleepForTests(void (*sleep)(DWORD)) { g_sleep = sleep; }
