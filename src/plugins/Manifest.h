// A plug-in's description ("plugin.json") and the records the plug-in code passes around: the id rule, the
// reading and checking of a description, whether a plug-in fits this program's version, and the small text
// helpers of plug-in messages.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "plugins/Signed.h"

namespace plugins {

using update::VersionNumbers;

// The contents of one plugin.json.
struct Manifest {
    std::string id;             // compared byte for byte; names the plug-in's folder
    std::wstring name;
    std::wstring versionText;   // "version" as written
    std::wstring author;        // empty when absent
    std::wstring description;   // empty when absent
    VersionNumbers version;
    VersionNumbers oldest;      // "orvane": the oldest program version it works with
    VersionNumbers newest;      // "orvaneMax": the newest, empty when absent
};

// What a plug-in brings, counted from its files.
struct Contents {
    bool code = false;  // a top-level "main.lua"
    int32_t themes = 0;
    int32_t clips = 0;
    int32_t templates = 0;
};

// A plug-in's files in memory: (path, text) with "/" between folders; sorted by path once checked.
struct Package {
    Manifest manifest;
    std::vector<std::pair<std::string, std::string>> files;
};

// One plug-in the catalogue offers, with what it says the package brings.
struct Entry {
    Manifest manifest;
    bool code = false;
    int32_t themes = 0;
    int32_t clips = 0;
    int32_t templates = 0;
    update::Package package;
};

// The outcome of fetching the catalogue.
struct Check {
    bool ok = false;
    bool cancelled = false;  // `error` is empty then
    std::wstring error;      // translated; empty when ok
    std::vector<Entry> entries;
};

// UTF-8 <-> UTF-16; bad sequences and lone surrogates become U+FFFD.
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

// Fills the first "{0}" and the first "{1}" of a translated message in one pass, so that an argument
// holding "{1}" (a path may) stays as it is. Later placeholders stay.
std::wstring FillMessage(std::wstring_view message, std::wstring_view first, std::wstring_view second = {});

// A name from a package for a message: its UTF-8 as text, with every control character (a NUL among
// them) written as a \xNN escape, so that the message shows the whole name and nothing it could hide.
std::wstring ShownName(std::string_view utf8);

// Well-formed UTF-8 without NUL bytes (empty counts).
bool IsUtf8Text(std::string_view bytes);

// 2 to 40 bytes of a-z, 0-9 and "-", beginning with a letter, not ending in "-", no device name.
bool IsPluginId(std::string_view id);

// Reads a plugin.json object into `out` (only on success); else `error` names the first key that fails.
bool ReadManifest(const json::Value& value, Manifest& out, std::wstring& error);
// The same from the file's text; a leading byte-order mark is dropped, and a key given twice is refused.
bool ReadManifestText(std::string_view text, Manifest& out, std::wstring& error);

// "1.4.2", "2".
std::wstring VersionText(const VersionNumbers& numbers);

// Why the plug-in does not fit the program's version, translated; empty when it fits.
std::wstring Incompatibility(const Manifest& manifest, const VersionNumbers& program);

}  // namespace plugins
