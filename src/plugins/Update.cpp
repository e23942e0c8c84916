/*
 * Fetches and reads the signed update information, and works out how this copy was installed.
 * Fetch gathers the answer under a size limit and hands it to ReadManifest, which opens the
 * envelope with the caller's keys before it reads any member. InstallKind compares the folder in
 * the setup's uninstall entry with the program's own, and DailyCheck takes its default from that.
 * The overrides for tests are plain variables without a lock, so set them before other threads use
 * these functions.
 */
#include "plugins/Update.h"

#include <windows.h>

#include "base/Http.h"
#include "base/Json.h"
#include "base/Product.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "plugins/Manifest.h"
#include "plugins/Plugins.h"

namespace update {

namespace {

std::wstring Unreadable() { return Tr(L"The update information (update.json) can't be read."); }

// The string member, or null when it is missing or of another kind.
const json::String* StringMember(const json::Value& object, const char* name) {
    const json::Value& value = object.Get(name);
    return value.IsString() ? &value.text : nullptr;
}

std::wstring g_uninstallKeyForTests;
std::wstring g_exeFolderForTests;
std::optional<bool> g_portableForTests;

std::wstring WithoutTrailingSeparators(std::wstring path) {
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path;
}

}  // namespace

// Compares number by number, so 1.4.0 is not newer than 1.4.
bool Manifest::IsNewer() const { return CompareVersions(numbers, plugins::ProgramVersion()) > 0; }

std::wstring UpdateUrl() { return TheSettings.Url.empty() ? std::wstring(product::kUpdateInfoUrl) : TheSettings.Url; }

// The trusted keys depend on the address, so pass Fetch the same UpdateUrl() that these were made
// for.
KeyList UpdateKeys() { return TrustedKeys(UpdateUrl()); }

bool ReadManifest(std::string_view text, const KeyList& keys, Manifest& out, std::wstring& error) {
    error.clear();
    std::string inner;
    // From here on only `inner`, the text whose signature was verified, is parsed; nothing else
    // from the envelope is used.
    switch (OpenSigned(text, keys, inner)) {
        case kSignedGood: break;
        case kSignedNewer:
            error = Tr(L"The update information is in a newer form than this Orvane reads. Download the new version "
                       L"from Orvane's website.");
            return false;
        case kSignedUntrusted:
            error = Tr(L"The update information isn't signed with Orvane's key, so it may not come from Orvane's "
                       L"makers. Nothing was downloaded.");
            return false;
        default: error = Unreadable(); return false;
    }
    const std::optional<json::Value> root = json::Parser(inner).Parse();
    Manifest m;
    // Each step yields null when the one before it failed, so text that is no object, another
    // product and a malformed version all end in the single test of `numbers`. Past that test,
    // root and version are known to be set.
    const json::String* product = root && root->IsObject() ? StringMember(*root, "product") : nullptr;
    const json::String* version = product && *product == "Orvane" ? StringMember(*root, "version") : nullptr;
    std::optional<VersionNumbers> numbers = version ? ParseVersion(*version) : std::nullopt;
    if (!numbers) {
        error = Unreadable();
        return false;
    }
    m.version = plugins::Utf8ToWide(*version);
    m.numbers = *numbers;
    if (const json::String* date = StringMember(*root, "date")) m.date = plugins::Utf8ToWide(*date);
    // The notes are cut by bytes: a character cut in two becomes U+FFFD.
    if (const json::String* notes = StringMember(*root, "notes"))
        m.notes = plugins::Utf8ToWide(std::string_view(*notes).substr(0, kNotesLimit));
    if (const json::String* page = StringMember(*root, "page")) m.page = plugins::Utf8ToWide(*page);
    // Both packages are required. ReadPackage may fill its target even when it fails, which is why
    // the work is done in the local `m` and `out` is assigned only at the end.
    if (!ReadPackage(root->Get("setup"), m.setup, kUpdateFileLimit) ||
        !ReadPackage(root->Get("portable"), m.portable, kUpdateFileLimit)) {
        error = Unreadable();
        return false;
    }
    // A page address that may not be fetched is dropped without rejecting the update.
    if (!m.page.empty() && !UrlAllowed(m.page)) m.page.clear();
    out = std::move(m);
    return true;
}

Check Fetch(const std::wstring& address, const KeyList& keys, const http::Cancel* cancel) {
    Check result;
    http::Request request;
    request.url = address;
    request.method = L"GET";
    request.headers = {{L"Accept", L"application/json"}, {L"Cache-Control", L"no-cache"}};
    request.responseTimeout = 60000;
    std::string body;
    bool tooBig = false;
    const http::Response response = http::Send(request, cancel, [&](std::string_view piece) {
        // Subtracting avoids an overflowing sum, and body never grows past the limit, so the
        // difference can't wrap. With 262000 bytes held, a piece of 144 still fits and one of 145
        // stops the transfer.
        if (piece.size() > kUpdateInfoLimit - body.size()) {
            tooBig = true;
            return false;
        }
        body.append(piece);
        return true;
    });
    // tooBig keeps the stop made by the callback from passing for a cancel. It is tested after the
    // status, so an oversized 404 page is reported as a 404.
    if (response.stopped && !tooBig) {
        result.cancelled = true;
    } else if (response.status == 0) {
        result.error = response.error;
    } else if (response.status != 200) {
        result.error =
            plugins::FillMessage(Tr(L"Orvane's website answered with HTTP status {0}."), std::to_wstring(response.status));
    } else if (tooBig) {
        result.error = Unreadable();
    } else if (!response.error.empty()) {
        result.error = response.error;
    } else {
        result.ok = ReadManifest(body, keys, result.manifest, result.error);
    }
    return result;
}

// ---- How this copy is installed ----

std::wstring UninstallKey() {
    if (!g_uninstallKeyForTests.empty()) return g_uninstallKeyForTests;
    return std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + product::kSetupAppId + L"_is1";
}

void SetUninstallKeyForTests(std::wstring subKey) { g_uninstallKeyForTests = std::move(subKey); }

void SetInstallFolderForTests(std::wstring exeFolder, std::optional<bool> portable) {
    g_exeFolderForTests = std::move(exeFolder);
    g_portableForTests = portable;
}

std::wstring SetupInstallLocation(HKEY root) {
    HKEY key = nullptr;
    // Asks for the 64-bit view by name, since a 32-bit process would otherwise be given the 32-bit
    // one.
    if (RegOpenKeyExW(root, UninstallKey().c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return {};
    // One character more than the query is told of, which leaves room for the closing NUL. A
    // longer value makes the query fail and gives an empty result.
    wchar_t buffer[521] = {};
    DWORD type = 0, size = 520 * sizeof(wchar_t);
    const LONG status =
        RegQueryValueExW(key, L"InstallLocation", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) return {};
    // The value need not end in a NUL of its own.
    buffer[std::min<DWORD>(size / sizeof(wchar_t), 520)] = L'\0';
    return WithoutTrailingSeparators(buffer);
}

std::wstring LongFolderPath(const std::wstring& path) {
    wchar_t buffer[520];
    // The result is 0 on failure and the needed size when the buffer is too small; in both cases
    // the path is kept as it was given.
    const DWORD length = GetLongPathNameW(path.c_str(), buffer, 520);
    return WithoutTrailingSeparators(length > 0 && length < 520 ? std::wstring(buffer, length) : path);
}

bool SameFolder(const std::wstring& a, const std::wstring& b) {
    // A missing uninstall entry gives an empty location, which must not match anything.
    if (a.empty() || b.empty()) return false;
    const std::wstring la = LongFolderPath(a), lb = LongFolderPath(b);
    return CompareStringOrdinal(la.c_str(), static_cast<int>(la.size()), lb.c_str(), static_cast<int>(lb.size()),
                                TRUE) == CSTR_EQUAL;
}

// The first match wins: store package, setup for this user, setup for all users, marked portable
// copy, then unpacked. `info` is reset at once and stays at its defaults unless the result is
// kBySetup.
int InstallKind(InstallInfo* info) {
    if (info) *info = InstallInfo{};
    if (!PackageFamilyName().empty()) return kStorePackage;
    const std::wstring exe = g_exeFolderForTests.empty() ? ExeFolder() : g_exeFolderForTests;
    if (SameFolder(SetupInstallLocation(HKEY_CURRENT_USER), exe)) {
        if (info) info->found = true;
        return kBySetup;
    }
    if (SameFolder(SetupInstallLocation(HKEY_LOCAL_MACHINE), exe)) {
        if (info) *info = InstallInfo{true, true};
        return kBySetup;
    }
    DataFolder();  // works out IsPortable
    const bool portable = g_portableForTests ? *g_portableForTests : IsPortable();
    // Being portable is not enough: without the Package mark in the settings the copy counts as
    // unpacked.
    if (portable && EqualsNoCase(SettingsFile.GetString(L"Update", L"Package", L""), L"portable")) return kPortable;
    return kUnpacked;
}

bool DailyCheck() {
    const int kind = InstallKind();
    if (kind == kStorePackage) return false;
    if (TheSettings.Automatic == 1) return true;
    if (TheSettings.Automatic == 0) return false;
    // Reached when the setting is neither 0 nor 1: on for setup and for marked portable copies,
    // off for unpacked ones.
    return kind != kUnpacked;
}

}  // namespace update
