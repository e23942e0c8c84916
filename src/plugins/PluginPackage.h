// Plug-in packages: which files a plug-in may hold and where, the package text (one JSON object with every
// file as a string), the checks every package passes before it is installed, the reading of a plug-in
// folder into the same form, and the count of what a package brings. Nothing here writes to disk.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/Manifest.h"

namespace plugins {

enum class Kind : int { None = 0, Manifest = 1, Lua = 2, Theme = 3, Clips = 4, Template = 5, Text = 6 };

constexpr int64_t kMaxPackageText = 3 * 1024 * 1024;
constexpr size_t kMaxFiles = 200;
constexpr int64_t kMaxFilesBytes = 1024 * 1024;
// The scan of installed plug-ins reads at most this much of a plugin.json, so a package may hold no more.
constexpr int64_t kMaxManifestBytes = 65536;

// One folder or file name of a plug-in path.
bool IsFileName(std::string_view piece);
// The pieces between "/", empty ones kept.
std::vector<std::string> SplitPath(std::string_view path);
Kind FileKind(std::string_view path);
// A path of a kind other than None whose text is UTF-8; else false with the message in `error`.
bool CheckFile(std::string_view path, std::string_view text, std::wstring& error);
// Reads and checks a package text; `out` is written only on success.
bool ReadPackageText(std::string_view text, Package& out, std::wstring& error);
// A path as the file system compares names: upper-cased by its own table (LCMapStringEx with
// LCMAP_UPPERCASE and no linguistic casing), so two paths that NTFS takes for one file have one key.
std::wstring FileSystemKey(std::string_view path);
// Tests stand in for the system's upper-casing table (null: the system's).
using Upcase = std::wstring (*)(std::wstring_view text);
void SetUpcaseForTests(Upcase upcase);
// Checks a package whose files each passed CheckFile: the limits, no path twice (as the file system
// compares names), its plugin.json. Fills the manifest and sorts the files by path.
bool CheckPackage(Package& package, std::wstring& error);
// Reads a plug-in folder (entries beginning with "." skipped, no links, at most three folder levels) and
// checks it; `out` is written only on success.
bool ReadPackageFolder(const std::wstring& folder, Package& out, std::wstring& error);
Contents CountContents(const Package& package);
// A whole file of at most `largest` bytes; false when missing, larger or not read whole.
bool ReadSmallFile(const std::wstring& path, std::string& bytes, int64_t largest);

// Whether a file or folder with these attributes is a link (any reparse point): plug-in folders never hold
// one, and deleting a tree removes a link without entering it.
bool IsLink(const std::wstring& path, uint32_t attributes);
// Tests on a system that cannot make a link mark the paths to take for links.
using LinkProbe = bool (*)(const std::wstring& path);
void SetLinkProbeForTests(LinkProbe probe);

}  // namespace plugins
