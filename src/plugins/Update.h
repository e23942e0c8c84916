// The update information of Orvane's web service ("update.json", a signed envelope), the settings of
// section "Update", and how this copy was installed. Fetching blocks: callers run it on a worker thread.
// The download and installation of a new version are in UpdateInstall.h.
#pragma once
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "plugins/Signed.h"

namespace http {
class Cancel;
}

namespace update {

// The largest update.json read, the largest setup or portable file it may name, and the notes kept.
constexpr size_t kUpdateInfoLimit = 262144;
constexpr int64_t kUpdateFileLimit = 1073741824;
constexpr size_t kNotesLimit = 8000;

// One verified update.json.
struct Manifest {
    std::wstring version;  // as written
    VersionNumbers numbers;
    std::wstring date, notes, page;  // empty when missing; page only when it may be fetched
    Package setup, portable;

    // Whether this is a later version than the running program.
    bool IsNewer() const;
};

// The outcome of one fetch of update.json.
struct Check {
    bool ok = false;
    bool cancelled = false;  // stopped by the cancel token; `error` is empty then
    std::wstring error;      // translated, when neither ok nor cancelled
    Manifest manifest;       // meaningful only when ok
};

// The setting Update/Url, else the built-in address of update.json. Not checked here.
std::wstring UpdateUrl();
// The keys trusted for update.json from UpdateUrl(). Both read the settings: user-interface thread.
KeyList UpdateKeys();
// Fetches update.json (at most kUpdateInfoLimit bytes, one minute for the answer) and reads it.
Check Fetch(const std::wstring& address, const KeyList& keys, const http::Cancel* cancel);
// Opens the envelope, verifies it and reads the manifest; `out` is written only on success, `error`
// is cleared first and set on failure.
bool ReadManifest(std::string_view text, const KeyList& keys, Manifest& out, std::wstring& error);

// ---- How this copy is installed ----

// 0 by Orvane's setup program (its uninstall entry names the program's folder), 1 a portable copy
// marked Update/Package=portable, 2 anything else, 3 a store package.
enum InstallKinds : int { kBySetup = 0, kPortable = 1, kUnpacked = 2, kStorePackage = 3 };

// Filled for kind 0: the uninstall entry was found, under HKEY_LOCAL_MACHINE (for all users) or not.
struct InstallInfo {
    bool found = false;
    bool allUsers = false;
};

int InstallKind(InstallInfo* info = nullptr);

// "InstallLocation" of the setup's uninstall entry under the root (64-bit view), at most 520
// characters, trailing "\" and "/" removed; empty when missing.
std::wstring SetupInstallLocation(HKEY root);
// The long form of a path (unchanged when the system has none that fits), trailing "\" and "/" removed.
std::wstring LongFolderPath(const std::wstring& path);
// Both non-empty and the same folder by their long forms, ignoring case.
bool SameFolder(const std::wstring& a, const std::wstring& b);

// Whether the daily check for new versions is on: the setting Update/Automatic when the user chose (1 or
// 0), else on unless the copy was not installed by the setup program; never for a store package.
bool DailyCheck();

// Tests point the uninstall entry at a key of their own under either root (empty: the setup's real
// key), and give the program's folder and whether it is portable (empty and none: the real ones).
void SetUninstallKeyForTests(std::wstring subKey);
void SetInstallFolderForTests(std::wstring exeFolder, std::optional<bool> portable);
// The key SetupInstallLocation reads.
std::wstring UninstallKey();

}  // namespace update
