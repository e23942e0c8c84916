/*
 * Turns a catalogue package's JSON text or a folder on disk into a checked Package.
 * ReadPackageText and ReadPackageFolder collect the files, passing each through CheckFile for its
 * place, name and encoding; CheckPackage then judges them together, reads the manifest and sorts
 * them. FileKind is the one rule for which paths a plug-in may have, and CountContents uses it
 * again to tell what a package brings. The output is written only when all checks have passed. Two
 * function pointers let tests stand in for the file system's links and upper-casing.
 */
#include "plugins/PluginPackage.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <set>

#include "base/Json.h"
#include "base/Text.h"
#include "base/Translate.h"

namespace plugins {

namespace {

LinkProbe linkProbe = nullptr;

// Changes only A to Z, so the bytes of multi-byte UTF-8 characters stay as they are and the result
// doesn't depend on the locale.
std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Whether Windows takes a name for a device: it drops the spaces and dots at the end of the name and the
// spaces at the end of its stem (the part before the first dot), so "con .lua" and "aux.txt." open
// devices as "con.lua" does; the superscript digits 1, 2 and 3 count as digits after "com" and "lpt".
bool IsDeviceName(std::string_view name) {
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.remove_suffix(1);
    // Without a dot, find gives npos and the stem is the whole name. For "con .lua" it is "con "
    // until the loop below drops the space.
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    const std::string lower = AsciiLower(stem);
    for (std::string_view device : {"con", "prn", "aux", "nul", "conin$", "conout$"})
        if (lower == device) return true;
    if (lower.size() < 4 || (lower.substr(0, 3) != "com" && lower.substr(0, 3) != "lpt")) return false;
    // What follows "com" or "lpt" must be exactly one digit: "com1" is a device, "com10" and
    // "common" aren't. The superscripts are two bytes each in UTF-8, so they are compared as
    // strings.
    const std::string_view digit = std::string_view(lower).substr(3);
    return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xC2\xB9" || digit == "\xC2\xB2" ||
           digit == "\xC2\xB3";
}

// Asks for the length first, then converts. If either call fails, the text comes back unchanged,
// so names are then compared with their case.
std::wstring SystemUpcase(std::wstring_view text) {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    const int needed =
        LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.data(), length, nullptr, 0, nullptr, nullptr, 0);
    if (needed <= 0) return std::wstring(text);
    std::wstring upper(static_cast<size_t>(needed), L'\0');
    const int written = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.data(), length, upper.data(),
                                      needed, nullptr, nullptr, 0);
    if (written <= 0) return std::wstring(text);
    upper.resize(static_cast<size_t>(written));
    return upper;
}

// Null outside tests; when set, it takes the place of SystemUpcase in FileSystemKey.
Upcase upcase = nullptr;

// Takes the part from the last dot, dot included: "a.b.lua" gives ".lua", and a name without a dot
// gives an empty string. Its comparisons in FileKind need a name already in lower case.
std::string Extension(std::string_view lowerName) {
    const size_t dot = lowerName.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(lowerName.substr(dot));
}

std::wstring KindNoneMessage(std::string_view path) {
    return FillMessage(Tr(L"A plugin can't have {0}. It may have plugin.json, Lua files, themes\\*.ini, "
                          L"clips\\*.clips, templates\\*, and README or licence text."),
                       ShownName(path));
}

// Walks a folder by recursion: Read lists one folder and Entry judges each item, calling Read
// again for a subfolder. All levels add to the same package and total, and the first failure stops
// the whole walk with its reason in `error`.
struct FolderReader {
    Package package;
    int64_t total = 0;
    std::wstring error;

    // `prefix` is the path inside the plug-in, either empty or ending in "/", and `level` is the
    // number of folders below the root, which is 0.
    bool Read(const std::wstring& folder, const std::string& prefix, int level) {
        WIN32_FIND_DATAW fd;
        HANDLE find = FindFirstFileW(JoinPath(folder, L"*").c_str(), &fd);
        if (find == INVALID_HANDLE_VALUE) {
            error = FillMessage(Tr(L"{0} can't be read."), folder);
            return false;
        }
        bool ok = true;
        do {
            // Passes over "." and "..", which would make the walk endless, and also names such as
            // ".git", which are left out of the package rather than refused.
            if (fd.cFileName[0] == L'.') continue;
            const std::wstring full = folder + L"\\" + fd.cFileName;
            const std::string path = prefix + WideToUtf8(fd.cFileName);
            // A failure ends the loop through `ok` instead of returning, so that the search handle
            // is still closed.
            ok = Entry(full, path, fd, level);
        } while (ok && FindNextFileW(find, &fd));
        FindClose(find);
        return ok;
    }

    bool Entry(const std::wstring& full, const std::string& path, const WIN32_FIND_DATAW& fd, int level) {
        // Comes before the folder test, so a linked folder is refused and never entered; it could
        // lead outside the plug-in or back into itself.
        if (IsLink(full, fd.dwFileAttributes)) {
            error = FillMessage(Tr(L"{0} is a link, and a plugin has only its own files."), full);
            return false;
        }
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Three folders below the root is the deepest, as in "a/b/c/x.lua", which matches the
            // four pieces FileKind accepts.
            if (level + 1 > 3) {
                error = FillMessage(Tr(L"{0} is in too many folders for a plugin."), full);
                return false;
            }
            return Read(full, path + "/", level + 1);
        }
        if (FileKind(path) == Kind::None) {
            error = KindNoneMessage(path);
            return false;
        }
        // The size comes as two 32-bit halves; the high one is widened before the shift so that
        // its bits aren't lost.
        const int64_t size = (static_cast<int64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
        // Judged by the listed size before the file is opened, so an oversized folder is refused
        // without reading the file that exceeds the limit.
        if (total + size > kMaxFilesBytes) {
            error = Tr(L"A plugin's files are at most 1 MB together.");
            return false;
        }
        if (package.files.size() >= kMaxFiles) {
            error = FillMessage(Tr(L"A plugin has at most {0} files."), std::to_wstring(kMaxFiles));
            return false;
        }
        std::string text;
        if (!ReadSmallFile(full, text, kMaxFilesBytes)) {
            error = FillMessage(Tr(L"{0} can't be read."), full);
            return false;
        }
        if (!CheckFile(path, text, error)) return false;
        // Counts the bytes really read, because the file may have changed since it was listed.
        // CheckPackage adds up the total again.
        total += static_cast<int64_t>(text.size());
        package.files.emplace_back(path, std::move(text));
        return true;
    }
};

}  // namespace

bool IsLink(const std::wstring& path, uint32_t attributes) {
    // The test probe can only add links; it can't hide a reparse point that the attributes show.
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) || (linkProbe && linkProbe(path));
}

void SetLinkProbeForTests(LinkProbe probe) {
    linkProbe = probe;
}

// Paths that differ only in case, such as "Main.lua" and "main.lua", get the same key, as they
// would name one file on Windows.
std::wstring FileSystemKey(std::string_view path) {
    const std::wstring wide = Utf8ToWide(path);
    return upcase ? upcase(wide) : SystemUpcase(wide);
}

void SetUpcaseForTests(Upcase stand) {
    upcase = stand;
}

bool IsFileName(std::string_view piece) {
    // The limit is 64 bytes of UTF-8, not characters. Refusing an empty piece also rules out a
    // leading, trailing or doubled slash in a path.
    if (piece.empty() || piece.size() > 64 || piece == "." || piece == "..") return false;
    // Windows drops dots and spaces at the end of a name, so such a file would be stored under
    // another name than the one checked.
    if (piece.front() == '.' || piece.front() == ' ' || piece.back() == '.' || piece.back() == ' ') return false;
    // Unsigned matters: as a signed char, each byte of a non-ASCII character would be negative and
    // refused by the control character test.
    for (unsigned char c : piece) {
        if (c < 0x20 || c == 0x7F) return false;
        // The slashes and the colon are in this set, so a piece can't hold a further folder, a
        // drive or a stream name.
        if (std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos) return false;
    }
    if (IsDeviceName(piece)) return false;
    return IsUtf8Text(piece);
}

// Empty pieces are kept, so "a//b" gives "a", "" and "b", and IsFileName can refuse the path. The
// result has at least one piece, which FileKind's front() and back() rely on.
std::vector<std::string> SplitPath(std::string_view path) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        pieces.emplace_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return pieces;
}

// Decides by the path alone, ignoring the case of ASCII letters. Kind::None means that a plug-in
// can't have the file, and both ways of reading a package then refuse the whole package.
Kind FileKind(std::string_view path) {
    if (path.empty() || path.size() > 160) return Kind::None;
    const std::vector<std::string> pieces = SplitPath(path);
    if (pieces.size() > 4) return Kind::None;
    for (const std::string& piece : pieces)
        if (!IsFileName(piece)) return Kind::None;
    const std::string last = AsciiLower(pieces.back());
    const std::string extension = Extension(last);
    if (pieces.size() == 1) {
        if (last == "plugin.json") return Kind::Manifest;
        if (extension == ".lua") return Kind::Lua;
        if (extension == ".md" || extension == ".txt") return Kind::Text;
        if (last == "license" || last == "licence" || last == "copying") return Kind::Text;
        return Kind::None;
    }
    const std::string first = AsciiLower(pieces.front());
    if (first == "themes") return pieces.size() == 2 && extension == ".ini" ? Kind::Theme : Kind::None;
    if (first == "clips") return pieces.size() == 2 && extension == ".clips" ? Kind::Clips : Kind::None;
    // A template may have any extension, or none, but must lie directly in its folder.
    if (first == "templates") return pieces.size() == 2 ? Kind::Template : Kind::None;
    // Other folders may hold only Lua files: "lib/util.lua" is accepted and "lib/notes.txt" isn't.
    // The three folders above never hold Lua as code, so "themes/x.lua" is refused.
    return extension == ".lua" ? Kind::Lua : Kind::None;
}

bool CheckFile(std::string_view path, std::string_view text, std::wstring& error) {
    if (FileKind(path) == Kind::None) {
        error = KindNoneMessage(path);
        return false;
    }
    if (!IsUtf8Text(text)) {
        error = FillMessage(Tr(L"{0} isn't text in UTF-8, and a plugin has only text."), ShownName(path));
        return false;
    }
    return true;
}

bool ReadPackageText(std::string_view text, Package& out, std::wstring& error) {
    error.clear();
    const std::wstring unreadable = Tr(L"The plugin's package can't be read.");
    // Checked before parsing, so an oversized text costs no parsing work.
    if (static_cast<int64_t>(text.size()) > kMaxPackageText) {
        error = unreadable;
        return false;
    }
    const std::optional<json::Value> root = json::Parse(text);
    if (!root || !root->IsObject()) {
        error = unreadable;
        return false;
    }
    const json::Value& format = root->Get("format");
    // A missing or non-integer "format" gets the same message as a higher number.
    if (!format.IsInt() || format.integer != 1) {
        error = Tr(L"The plugin's package is in a newer form than this Orvane reads.");
        return false;
    }
    const json::Value& files = root->Get("files");
    if (!files.IsObject()) {
        error = unreadable;
        return false;
    }
    Package package;
    for (const json::Member& member : files.members) {
        if (!member.value.IsString()) {
            error = unreadable;
            return false;
        }
        if (!CheckFile(member.name, member.value.text, error)) return false;
        package.files.emplace_back(member.name, member.value.text);
    }
    if (!CheckPackage(package, error)) return false;
    out = std::move(package);
    return true;
}

// Checks what can't be seen from one file: the count, names that collide, the total size and the
// description. It expects each file to have passed CheckFile already and doesn't repeat that test.
// On success it fills the manifest and sorts the files.
bool CheckPackage(Package& package, std::wstring& error) {
    if (package.files.size() > kMaxFiles) {
        error = FillMessage(Tr(L"A plugin has at most {0} files."), std::to_wstring(kMaxFiles));
        return false;
    }
    std::set<std::wstring> seen;
    const std::string* description = nullptr;
    int64_t total = 0;
    for (const auto& [path, text] : package.files) {
        // insert reports false when the key is already there, so "Lib/a.lua" and "lib/A.lua" are
        // refused; on disk one would overwrite the other.
        if (!seen.insert(FileSystemKey(path)).second) {
            error = FillMessage(Tr(L"{0} is in the plugin twice."), ShownName(path));
            return false;
        }
        // Keeps a pointer into package.files, so the files must not be moved before the manifest
        // is read from it.
        if (AsciiLower(path) == "plugin.json") description = &text;
        total += static_cast<int64_t>(text.size());
    }
    if (total > kMaxFilesBytes) {
        error = Tr(L"A plugin's files are at most 1 MB together.");
        return false;
    }
    if (!description) {
        error = Tr(L"The plugin has no plugin.json.");
        return false;
    }
    // An installed plug-in's description is read up to this size; a larger one would install and then
    // not be usable.
    if (static_cast<int64_t>(description->size()) > kMaxManifestBytes) {
        error = FillMessage(Tr(L"The plugin's plugin.json is larger than {0} bytes."),
                            std::to_wstring(kMaxManifestBytes));
        return false;
    }
    Manifest manifest;
    if (!ReadManifestText(*description, manifest, error)) return false;
    package.manifest = std::move(manifest);
    // Must stay after ReadManifestText: sorting moves the strings, and `description` could then
    // point at another file's text. The order is by the bytes of the path, so upper case comes
    // before lower case.
    std::sort(package.files.begin(), package.files.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return true;
}

bool ReadPackageFolder(const std::wstring& folder, Package& out, std::wstring& error) {
    error.clear();
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = FillMessage(Tr(L"{0} isn't a folder."), folder);
        return false;
    }
    FolderReader reader;
    if (!reader.Read(folder, "", 0)) {
        error = std::move(reader.error);
        return false;
    }
    // The reader has already held each file to the rules; this adds the checks of the package as a
    // whole and fills in the manifest.
    if (!CheckPackage(reader.package, error)) return false;
    out = std::move(reader.package);
    return true;
}

Contents CountContents(const Package& package) {
    Contents contents;
    for (const auto& [path, text] : package.files) {
        switch (FileKind(path)) {
        case Kind::Lua:
            // The whole path is compared, so "lib/main.lua" doesn't count as code of its own.
            if (AsciiLower(path) == "main.lua") contents.code = true;
            break;
        case Kind::Theme: ++contents.themes; break;
        case Kind::Clips: ++contents.clips; break;
        case Kind::Template: ++contents.templates; break;
        default: break;
        }
    }
    return contents;
}

// Reads the whole file, or returns false and leaves `bytes` unchanged. A file of exactly `largest`
// bytes is still accepted.
bool ReadSmallFile(const std::wstring& path, std::string& bytes, int64_t largest) {
    // Sharing for writing lets the file be read while another program, such as an editor, has it
    // open for writing.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= largest;
    if (ok) {
        std::string data(static_cast<size_t>(size.QuadPart), '\0');
        DWORD read = 0;
        // An empty file succeeds without a read. Otherwise a read that returns fewer bytes than
        // the size fails, so a file cut short in between isn't taken for whole.
        ok = data.empty() ||
             (ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &read, nullptr) && read == data.size());
        if (ok) bytes = std::move(data);
    }
    CloseHandle(file);
    return ok;
}

}  // namespace plugins
