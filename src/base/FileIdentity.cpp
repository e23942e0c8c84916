#include "base/FileIdentity.h"

#include "base/Text.h"

namespace {

// A handle that only looks: no access to the data, every kind of sharing, folders included.
HANDLE OpenToLook(std::wstring_view path) {
    const std::wstring name(path);
    return CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// "\\?\C:\x" gives "C:\x", "\\?\UNC\server\share" gives "\\server\share".
std::wstring PlainPath(std::wstring path) {
    if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\" + path.substr(7);
    if (path.starts_with(L"\\\\?\\")) return path.substr(4);
    return path;
}

std::wstring FinalPathOf(HANDLE handle) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD n = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            return PlainPath(std::move(buffer));
        }
        buffer.assign(n + 1, L'\0');
    }
    return {};
}

FileId IdOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    FileId id;
    // Without a volume serial number (Wine has none for its drive of the whole Unix tree, whose mounts
    // each number their files from 1) a file index tells nothing: the final path does the comparing.
    if (!GetFileInformationByHandle(handle, &info) || info.dwVolumeSerialNumber == 0) return id;
    id.volume = info.dwVolumeSerialNumber;
    id.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.valid = true;
    return id;
}

// The final path of the nearest folder of `full` that can be opened, followed by the names below it as
// given; `full` itself when none can.
std::wstring ResolvedFromFolders(const std::wstring& full) {
    std::wstring folder = full;
    for (;;) {
        const std::wstring parent = ParentFolder(folder);
        if (parent.empty() || parent.size() >= folder.size()) return full;
        folder = parent;
        const std::wstring final = FinalPath(folder);
        if (final.empty()) continue;
        std::wstring_view rest = std::wstring_view(full).substr(folder.size());
        while (!rest.empty() && (rest.front() == L'\\' || rest.front() == L'/')) rest.remove_prefix(1);
        return JoinPath(final, rest);
    }
}

}  // namespace

std::wstring FinalPath(std::wstring_view path) {
    if (path.empty()) return {};
    HANDLE handle = OpenToLook(path);
    if (handle == INVALID_HANDLE_VALUE) return {};
    std::wstring final = FinalPathOf(handle);
    CloseHandle(handle);
    return final;
}

std::wstring ResolvedPath(std::wstring_view path) { return KeyOf(path).resolved; }

FileKey KeyOf(std::wstring_view path) {
    FileKey key;
    if (path.empty()) return key;
    const std::wstring full = FullPath(path);
    HANDLE handle = OpenToLook(full);
    if (handle != INVALID_HANDLE_VALUE) {
        key.id = IdOf(handle);
        key.resolved = FinalPathOf(handle);
        CloseHandle(handle);
        // A file system that cannot tell the final path still gives the file's identity.
        if (key.resolved.empty()) key.resolved = full;
        return key;
    }
    key.resolved = ResolvedFromFolders(full);
    return key;
}

bool SameFile(const FileKey& a, const FileKey& b) {
    if (a.id == b.id) return true;
    return !a.resolved.empty() && EqualsNoCase(a.resolved, b.resolved);
}

bool SameFile(std::wstring_view a, std::wstring_view b) {
    if (EqualsNoCase(FullPath(a), FullPath(b))) return true;
    return SameFile(KeyOf(a), KeyOf(b));
}

bool UnresolvableEntry(std::wstring_view path) {
    const std::wstring name(path);
    if (name.empty() || name.find_first_of(L"*?") != std::wstring::npos) return false;
    HANDLE handle = OpenToLook(name);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return false;
    }
    // Windows shows a link whose target is gone with the link's own attributes.
    if (GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    // Wine shows it nowhere, not even in its folder's listing; only making a new file of that name fails.
    // The file made when nothing is there goes again as its handle closes.
    HANDLE probe = CreateFileW(name.c_str(), DELETE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        return false;
    }
    const DWORD error = GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

HANDLE OpenPlainFile(const std::wstring& path, DWORD access, DWORD share) {
    if (path.empty()) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    const std::wstring full = FullPath(path);
    HANDLE handle = CreateFileW(full.c_str(), access | FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return handle;
    BY_HANDLE_FILE_INFORMATION info{};
    bool plain = GetFileInformationByHandle(handle, &info) &&
                 !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
                 info.nNumberOfLinks == 1;
    if (plain) {
        // The name itself, in the folder's final spelling: a link followed ends elsewhere.
        const std::wstring folder = FinalPath(ParentFolder(full));
        const std::wstring final = FinalPathOf(handle);
        plain = !folder.empty() && !final.empty() && EqualsNoCase(final, JoinPath(folder, FileName(full)));
    }
    if (plain) return handle;
    CloseHandle(handle);
    SetLastError(ERROR_CANT_ACCESS_FILE);
    return INVALID_HANDLE_VALUE;
}

bool IsPlainFileInPlace(const std::wstring& path) {
    HANDLE handle = OpenPlainFile(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (handle == INVALID_HANDLE_VALUE) return false;
    CloseHandle(handle);
    return true;
}

bool IsPlainFolder(const std::wstring& folder) {
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool DeleteOpenedFile(HANDLE file) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof(disposition)) != FALSE;
}

bool DeletePlainFile(const std::wstring& path) {
    HANDLE handle = OpenPlainFile(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool deleted = DeleteOpenedFile(handle);
    CloseHandle(handle);
    return deleted;
}
