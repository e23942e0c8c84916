// Making a junction for the tests of plug-in folders; Wine may not make one, and the tests then mark the
// folder as a link through the plug-in code's link probe instead.
#pragma once
#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <string>

namespace testlinks {

// A junction at `link` (a new folder) to the folder `target`; false when the system cannot make one.
inline bool MakeJunction(const std::wstring& link, const std::wstring& target) {
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    HANDLE h = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        RemoveDirectoryW(link.c_str());
        return false;
    }
    const std::wstring substitute = L"\\??\\" + target;
    struct {
        DWORD tag;
        WORD dataLength, reserved;
        WORD substituteOffset, substituteLength, printOffset, printLength;
        WCHAR paths[2048];
    } buffer{};
    buffer.tag = IO_REPARSE_TAG_MOUNT_POINT;
    buffer.substituteLength = static_cast<WORD>(substitute.size() * sizeof(WCHAR));
    buffer.printOffset = static_cast<WORD>(buffer.substituteLength + sizeof(WCHAR));
    buffer.printLength = static_cast<WORD>(target.size() * sizeof(WCHAR));
    std::memcpy(buffer.paths, substitute.data(), buffer.substituteLength);
    std::memcpy(reinterpret_cast<char*>(buffer.paths) + buffer.printOffset, target.data(), buffer.printLength);
    buffer.dataLength = static_cast<WORD>(8 + buffer.printOffset + buffer.printLength + sizeof(WCHAR));
    DWORD returned = 0;
    const BOOL ok = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, &buffer, buffer.dataLength + 8, nullptr, 0,
                                    &returned, nullptr);
    CloseHandle(h);
    const DWORD attributes = GetFileAttributesW(link.c_str());
    if (!ok || attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        RemoveDirectoryW(link.c_str());
        return false;
    }
    return true;
}

}  // namespace testlinks
