#include "base/DroppedFiles.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A shell file list in global memory as Explorer makes it: the header, then the paths each ended by a
// NUL and the list by another, in UTF-16 or (wide false) in the ANSI code page.
HDROP MakeList(const std::vector<std::wstring>& paths, bool wide) {
    std::wstring list;
    for (const std::wstring& path : paths) list += path + L'\0';
    list += L'\0';
    std::string bytes;
    if (wide) {
        bytes.assign(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(wchar_t));
    } else {
        for (wchar_t c : list) bytes += static_cast<char>(c);
    }
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + bytes.size());
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = wide ? TRUE : FALSE;
    memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), bytes.data(), bytes.size());
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

}  // namespace

// Every path comes back whole and in order, however long, in either form of the list.
TEST(DroppedPaths, ReadsEveryPathInOrder) {
    const std::wstring longPath = L"C:\\deep\\" + std::wstring(400, L'x') + L".txt";
    struct Case {
        const char* name;
        std::vector<std::wstring> paths;
        bool wide;
    } cases[] = {
        {"one file", {L"C:\\w\\a.txt"}, true},
        {"files and a folder, in order", {L"C:\\w\\b.txt", L"C:\\w", L"C:\\w\\a.txt"}, true},
        {"a path longer than MAX_PATH", {L"C:\\a", longPath, L"C:\\b"}, true},
        {"names outside ASCII", {L"C:\\w\\\u00e9t\u00e9.txt", L"C:\\w\\\u4e2d.txt"}, true},
        {"an ANSI list", {L"C:\\w\\a.txt", L"C:\\w\\b c.txt"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HDROP drop = MakeList(c.paths, c.wide);
        EXPECT_EQ(DroppedPaths(drop), c.paths);
        GlobalFree(drop);
    }
}
