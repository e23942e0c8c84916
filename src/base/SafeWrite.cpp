#include "base/SafeWrite.h"

#include <algorithm>
#include <atomic>

#include "base/FileIdentity.h"
#include "base/Text.h"

namespace {

// A number for the next temporary name: different across processes and calls.
unsigned NextTemporaryNumber() {
    static std::atomic<unsigned> counter{0};
    return (GetCurrentProcessId() * 2654435761u) ^ (GetTickCount() << 8) ^ counter.fetch_add(1);
}

HANDLE CreateTemporary(const std::wstring& target, std::wstring& name, DWORD& error) {
    constexpr int kTries = 64;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        name = attempt == 0 ? target + L".orvane-tmp"
                            : target + Sprintf(L".%08x", NextTemporaryNumber()) + L".orvane-tmp";
        HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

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
                                        const std::function<bool(HANDLE file, DWORD& error)>& write) {
    SafeWriteResult result;
    if (!ResolveWriteTarget(given, result.written, result.error)) {
        result.outcome = SafeWriteResult::Unresolved;
        return result;
    }
    const std::wstring& target = result.written;
    HANDLE file = CreateTemporary(target, result.temporary, result.error);
    if (file == INVALID_HANDLE_VALUE) {
        result.outcome = SafeWriteResult::NoTemporary;
        return result;
    }
    DWORD writeError = 0;
    const bool written = write(file, writeError);
    if (!CloseHandle(file) && written) writeError = GetLastError();
    if (!written || writeError) {
        DeleteFileW(result.temporary.c_str());
        result.outcome = SafeWriteResult::WriteFailed;
        result.error = writeError ? writeError : ERROR_WRITE_FAULT;
        return result;
    }
    if (ReplaceFileW(target.c_str(), result.temporary.c_str(), nullptr,
                     REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr)) {
        result.outcome = SafeWriteResult::Replaced;
        result.error = 0;
        return result;
    }
    result.error = GetLastError();
    if (result.error != ERROR_UNABLE_TO_MOVE_REPLACEMENT && result.error != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        result.outcome = SafeWriteResult::ReplaceFailed;
        return result;
    }
    if (MoveFileExW(result.temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        result.outcome = SafeWriteResult::Replaced;
        result.error = 0;
        return result;
    }
    result.error = GetLastError();
    result.outcome = SafeWriteResult::TemporaryLeft;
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
    for (size_t done = 0; done < bytes.size();) {
        const DWORD want = static_cast<DWORD>(std::min(bytes.size() - done, kPiece));
        DWORD wrote = 0;
        if (!WriteFile(file, bytes.data() + done, want, &wrote, nullptr) || wrote != want) {
            error = GetLastError();
            if (!error) error = ERROR_DISK_FULL;
            return false;
        }
        done += wrote;
    }
    return true;
}

bool WriteWholeFileSafely(const std::wstring& target, std::string_view bytes, DWORD* error) {
    const SafeWriteResult result =
        ReplaceThroughTemporary(target, [&](HANDLE file, DWORD& code) { return WriteAllBytes(file, bytes, code); });
    bool written = result.outcome == SafeWriteResult::Replaced;
    DWORD code = result.error;
    const bool temporaryMade =
        result.outcome == SafeWriteResult::ReplaceFailed || result.outcome == SafeWriteResult::TemporaryLeft;
    const std::wstring& replaced = result.written;
    if (result.outcome == SafeWriteResult::ReplaceFailed && GetFileAttributesW(replaced.c_str()) == INVALID_FILE_ATTRIBUTES &&
        GetLastError() == ERROR_FILE_NOT_FOUND) {
        written = MoveFileExW(result.temporary.c_str(), replaced.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
        if (!written) code = GetLastError();
    }
    if (!written && temporaryMade) DeleteFileW(result.temporary.c_str());
    if (!written && !code) code = ERROR_WRITE_FAULT;
    if (error) *error = written ? 0 : code;
    SetLastError(written ? 0 : code);
    return written;
}
