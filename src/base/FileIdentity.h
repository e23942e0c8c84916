// What a path finally names: links, junctions and short (8.3) names resolved through a handle opened
// on the path, so that one file is one file however it is spelled. Finding an open document, writing
// through a link and checking that a path stays inside a folder all go through here.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

// The volume serial number and file index of an opened file or folder; `valid` is false when the
// path could not be opened.
struct FileId {
    DWORD volume = 0;
    uint64_t index = 0;
    bool valid = false;

    bool operator==(const FileId& other) const {
        return valid && other.valid && volume == other.volume && index == other.index;
    }
};

// How a path is known when it is compared with another: its identity when something is there, and
// its resolved path (see ResolvedPath) in every case.
struct FileKey {
    FileId id;
    std::wstring resolved;
};

// The final path of the file or folder the path names, with links and junctions followed and every
// name in its long form, as a plain drive or UNC path ("\\?\" taken off); empty when nothing can be
// opened there (nothing exists, or a link leads nowhere).
std::wstring FinalPath(std::wstring_view path);

// The full path of `path` with what exists of it resolved: the final path of the file when it
// exists, else the final path of its nearest existing folder followed by the rest of the names as
// they were given. A path none of whose folders can be opened stays its full path.
std::wstring ResolvedPath(std::wstring_view path);

// The key of a path (one handle opened for an existing file, more for one that does not exist yet).
FileKey KeyOf(std::wstring_view path);

// Whether two keys name one file: the same identity, or the same resolved path (letter case aside),
// which is how files that do not exist yet compare.
bool SameFile(const FileKey& a, const FileKey& b);
bool SameFile(std::wstring_view a, std::wstring_view b);

// Whether something is at the path that a program cannot open to follow it: a link whose target is
// gone. A path where nothing is gives false (found out, where nothing else tells, by making a file of
// that name that goes again at once).
bool UnresolvableEntry(std::wstring_view path);

// Opens the file at `path` itself with `access` (its attributes can always be read) and `share`, only
// when it is a plain file with one name in its place: not a link, a junction or a folder, and no other
// name of a file elsewhere (a hard link). INVALID_HANDLE_VALUE otherwise, with ERROR_CANT_ACCESS_FILE
// as the last error when something else than such a file is there. Wine shows a Unix symbolic link
// as a plain file and follows it whatever the flags say; the handle's final path, which Wine resolves,
// then names another file than `path`, and that tells the two apart.
HANDLE OpenPlainFile(const std::wstring& path, DWORD access, DWORD share);

// Whether `path` is a plain file with one name in its place (OpenPlainFile).
bool IsPlainFileInPlace(const std::wstring& path);

// Whether `folder` is a folder of its own: not a link or a junction that leads to another (Wine shows
// a Unix symbolic link to a folder with the reparse-point attribute). Nothing in a folder that is a
// link is cleaned up: its files are another folder's.
bool IsPlainFolder(const std::wstring& folder);

// Deletes the file an open handle (with delete access) names, as it was opened: its name goes when
// the last handle closes.
bool DeleteOpenedFile(HANDLE file);

// Deletes the name `path` when it is a plain file with one name in its place, through the handle on
// which that was checked, so that nothing a link leads to is ever deleted, not even one put in its
// place meanwhile; false, with nothing deleted, otherwise.
bool DeletePlainFile(const std::wstring& path);
