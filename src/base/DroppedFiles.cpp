/*
 * Asks the shell for the number of paths, then for each one's length and text, with room for the
 * terminating null; the handle is not released.
 */
#include "base/DroppedFiles.h"

std::vector<std::wstring> DroppedPaths(HDROP drop) {
    std::vector<std::wstring> paths;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path(length + 1, L'\0');
        const UINT read = DragQueryFileW(drop, i, path.data(), length + 1);
        path.resize(read < length ? read : length);
        paths.push_back(std::move(path));
    }
    return paths;
}
