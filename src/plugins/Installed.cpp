/*
 * Lists, installs and removes the plug-in folders on disk. Scan makes a record for a folder even
 * when its plugin.json fails a check, with the reason in it, so the dialog can still show it.
 * Install and Remove work under names that begin with a dot, which Scan skips, and bring a plug-in
 * in or out of sight by renaming its folder; DeleteTree clears those working folders. Nothing is
 * kept in memory between calls and no lock is taken, so two changes to the same id must not
 * overlap.
 */
#include "plugins/Installed.h"

#include <windows.h>

#include <algorithm>

#include "base/Text.h"
#include "base/Translate.h"
#include "plugins/PluginPackage.h"

namespace plugins {

namespace {

// A failed query counts as absence, whatever its reason; files and folders both count as present.
bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A folder that happens to be called main.lua gives false here, so Scan doesn't take it for code.
bool IsPlainFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates the file as a new one and writes the bytes exactly.
bool WriteNewFile(const std::wstring& path, std::string_view bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    while (ok && !bytes.empty()) {
        // Pieces of at most 1 MiB keep the size within a DWORD: 2,500,000 bytes go out as
        // 1,048,576, 1,048,576 and 402,848. Empty text skips the loop and still leaves an empty
        // file.
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1 << 20));
        DWORD written = 0;
        ok = WriteFile(file, bytes.data(), piece, &written, nullptr) && written == piece;
        bytes.remove_prefix(piece);
    }
    // CloseHandle stands first so that the handle is closed after a failed write too.
    ok = CloseHandle(file) && ok;
    return ok;
}

// Stops at the first failure and leaves what it has written; Install then deletes the whole
// working folder.
bool WriteFiles(const Package& package, const std::wstring& working) {
    for (const auto& [path, text] : package.files) {
        if (FileKind(path) == Kind::None) return false;
        const std::vector<std::string> pieces = SplitPath(path);
        std::wstring target = working;
        // The last piece is the file name, so folders are made for those before it. The pieces
        // themes and dark.ini create themes; a second file there finds the folder and goes on.
        for (size_t i = 0; i + 1 < pieces.size(); ++i) {
            target += L"\\" + Utf8ToWide(pieces[i]);
            const DWORD attributes = GetFileAttributesW(target.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
            if (!CreateDirectoryW(target.c_str(), nullptr)) return false;
        }
        if (!WriteNewFile(target + L"\\" + Utf8ToWide(pieces.back()), text)) return false;
    }
    return true;
}

}  // namespace

// A missing folder counts as 0, so Scan can ask about themes, clips and templates without checking
// for them. Subfolders are not entered.
int32_t CountFiles(const std::wstring& folder, const std::wstring& pattern) {
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((folder + L"\\" + pattern).c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return 0;
    int32_t count = 0;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && fd.cFileName[0] != L'.') ++count;
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    return count;
}

std::vector<Installed> Scan(const std::wstring& pluginsFolder) {
    std::vector<Installed> records;
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((pluginsFolder + L"\\*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return records;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || fd.cFileName[0] == L'.') continue;
        Installed record;
        const std::wstring name = fd.cFileName;
        record.folder = pluginsFolder + L"\\" + name;
        // The record starts with what the folder name tells, and the manifest read from the file
        // replaces that only in the last branch. A folder that fails a check still has an id to
        // sort and select it by.
        record.manifest.id = WideToUtf8(Lower(name));
        record.manifest.name = name;

        std::string text;
        Manifest manifest;
        if (!ReadSmallFile(record.folder + L"\\plugin.json", text, kMaxManifestBytes)) {
            record.error = Tr(L"Its plugin.json can't be read.");
        } else if (!ReadManifestText(text, manifest, record.error)) {
            // the error says why
        } else if (!IsPluginId(record.manifest.id) || record.manifest.id != manifest.id) {
            // Remove finds a folder by its id, so the two must agree: the folder Clock fits the id
            // clock, clock-old doesn't.
            record.error = FillMessage(Tr(L"Its folder is named {0}, and its plugin.json says it is {1}."), name,
                                       Utf8ToWide(manifest.id));
        } else {
            record.manifest = std::move(manifest);
        }
        record.code = IsPlainFile(record.folder + L"\\main.lua");
        record.themes = CountFiles(record.folder + L"\\themes", L"*.ini");
        record.clips = CountFiles(record.folder + L"\\clips", L"*.clips");
        record.templates = CountFiles(record.folder + L"\\templates", L"*");
        records.push_back(std::move(record));
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    std::stable_sort(records.begin(), records.end(),
                     [](const Installed& a, const Installed& b) { return a.manifest.id < b.manifest.id; });
    return records;
}

bool Install(const Package& package, const std::wstring& pluginsFolder, std::wstring& error) {
    error.clear();
    const std::wstring id = Utf8ToWide(package.manifest.id);
    const std::wstring target = pluginsFolder + L"\\" + id;
    const std::wstring saved = FillMessage(Tr(L"The plugin couldn't be saved in {0}."), target);
    // The id becomes part of paths that are deleted below, so it is checked before the disk is
    // touched.
    if (!IsPluginId(package.manifest.id)) {
        error = saved;
        return false;
    }
    // This fails when the folder is already there, so the result is ignored; a real failure shows
    // when the working folder is created.
    CreateDirectoryW(pluginsFolder.c_str(), nullptr);
    // For the id clock these are .clock.new and .clock.old, beside the target so that a rename
    // moves the whole folder without copying.
    const std::wstring working = pluginsFolder + L"\\." + id + L".new";
    const std::wstring old = pluginsFolder + L"\\." + id + L".old";
    DeleteTree(working);
    // A leftover old copy with no copy in its place is the installed plug-in an earlier installation could
    // not move back: put it back rather than delete it.
    if (Exists(old) && !Exists(target)) MoveFileW(old.c_str(), target.c_str());
    DeleteTree(old);
    if (!CreateDirectoryW(working.c_str(), nullptr) || !WriteFiles(package, working)) {
        DeleteTree(working);
        error = saved;
        return false;
    }
    const bool hadCopy = Exists(target);
    // MoveFileW doesn't replace an existing folder, so the installed copy has to step aside first.
    // Up to here a failure leaves it in place.
    if (hadCopy && !MoveFileW(target.c_str(), old.c_str())) {
        DeleteTree(working);
        error = saved;
        return false;
    }
    if (MoveFileW(working.c_str(), target.c_str())) {
        DeleteTree(old);
        return true;
    }
    DeleteTree(working);
    error = saved;
    // The swap failed, so the earlier copy goes back. If that fails too, it stays in the .old
    // folder and the next Install of this id tries to restore it.
    if (hadCopy && !MoveFileW(old.c_str(), target.c_str()))
        error += L"\n" + FillMessage(Tr(L"The plugin installed before is in {0}."), old);
    return false;
}

bool Remove(const std::wstring& pluginsFolder, std::string_view id, std::wstring& error) {
    error.clear();
    const std::wstring name = Utf8ToWide(id);
    const std::wstring target = pluginsFolder + L"\\" + name;
    const std::wstring removed = pluginsFolder + L"\\." + name + L".removed";
    const std::wstring message = FillMessage(Tr(L"The plugin couldn't be removed from {0}."), target);
    if (!IsPluginId(id)) {
        error = message;
        return false;
    }
    if (!Exists(target)) return true;
    // What an earlier removal left under this name would make the rename fail.
    DeleteTree(removed);
    if (!MoveFileW(target.c_str(), removed.c_str())) {
        error = message;
        return false;
    }
    // The rename has already hidden the plug-in from Scan, so the removal counts as done even when
    // a file in use stays behind.
    DeleteTree(removed);
    return true;
}

bool DeleteTree(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Absence is success, so callers needn't check first; after another error, such as denied
        // access, something may still be there.
        const DWORD code = GetLastError();
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
        // DeleteFileW refuses a read-only file. When that was the one attribute set, 0 remains and
        // FILE_ATTRIBUTE_NORMAL is passed instead.
        SetFileAttributesW(path.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        // Listing a link would delete the contents of the folder it points to; RemoveDirectoryW
        // takes away just the link.
        if (!IsLink(path, attributes)) {
            WIN32_FIND_DATAW fd;
            HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &fd);
            if (find != INVALID_HANDLE_VALUE) {
                do {
                    const std::wstring name = fd.cFileName;
                    if (name == L"." || name == L"..") continue;
                    // The result can be ignored: whatever stays behind makes RemoveDirectoryW
                    // below fail, and that gives false.
                    DeleteTree(path + L"\\" + name);
                } while (FindNextFileW(find, &fd));
                FindClose(find);
            }
        }
        return RemoveDirectoryW(path.c_str()) != FALSE;
    }
    return DeleteFileW(path.c_str()) != FALSE;
}

}  // namespace plugins
