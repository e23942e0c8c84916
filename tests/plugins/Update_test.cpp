/*
 * Checks how the updater tells what kind of copy is running, and what follows from that for the
 * daily check and for the setup's command line. The kind is drawn from the uninstall entries, the
 * package name, the portable state and a marker in the settings, and the tests replace each of
 * these with values of their own. Those replacements hold for the whole process, so they are
 * undone after use, the registry part by a destructor that also runs when an assertion ends the
 * test early.
 */
#include "plugins/Update.h"

#include <gtest/gtest.h>

#include "base/Settings.h"
#include "base/Text.h"
#include "plugins/UpdateInstall.h"
#include "support/TestSupport.h"

// The copy under test must be of kind 2, where the daily check is off until chosen; on kind 0 or 1
// the first expectation about it would not hold. An explicit 1 turns it on even here, and 0 turns
// it off.
TEST(UpdateSettings, DailyCheckFollowsTheSettingAndTheInstallation) {
    ResetSettings();
    ASSERT_FALSE(IsPortable());
    EXPECT_EQ(update::InstallKind(), 2);
    EXPECT_FALSE(update::DailyCheck());  // not chosen, and not installed by the setup
    TheSettings.Automatic = 1;
    EXPECT_TRUE(update::DailyCheck());
    TheSettings.Automatic = 0;
    EXPECT_FALSE(update::DailyCheck());
    ResetSettings();
}

namespace {

// An uninstall entry of this test's own under both roots, removed at the end.
class TestEntries {
public:
    // The process id in the key's name keeps test programs running at the same time from removing
    // each other's entries.
    TestEntries() : key_(L"Software\\OrvaneTests\\Uninstall-" + std::to_wstring(GetCurrentProcessId())) {
        update::SetUninstallKeyForTests(key_);
    }
    ~TestEntries() {
        Set(HKEY_CURRENT_USER, nullptr);
        Set(HKEY_LOCAL_MACHINE, nullptr);
        update::SetUninstallKeyForTests(L"");
        // Undoes the folder and portable state which the test sets for its cases, not this class.
        update::SetInstallFolderForTests(L"", std::nullopt);
    }
    // Writes "InstallLocation", or removes the key for null; false when the root cannot be written.
    bool Set(HKEY root, const wchar_t* location) {
        // Removed first in every call, so nothing of the case before is left; that there may be no
        // key yet is no error. The flag picks the 64-bit view of the registry, and the creation
        // below must use the same one or the two would work on different keys.
        RegDeleteKeyExW(root, key_.c_str(), KEY_WOW64_64KEY, 0);
        if (!location) return true;
        HKEY key = nullptr;
        if (RegCreateKeyExW(root, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            return false;
        // The size is in bytes and includes the closing null: "C:\A" has 4 characters and takes (4
        // + 1) * 2 = 10.
        const LONG status = RegSetValueExW(key, L"InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(location),
                                           static_cast<DWORD>((wcslen(location) + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
        return status == ERROR_SUCCESS;
    }

private:
    std::wstring key_;
};

}  // namespace

TEST(UpdateInstallKind, ByTheUninstallEntryThePackageAndTheMarker) {
    // A long name's short form is a hash of it, which Wine finds again by hashing the names beside it;
    // among the many test folders in the shared temporary folder two now and then share one. The folders
    // here sit in one whose name is short already: only their own names are shortened.
    wchar_t tempBase[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, tempBase);
    std::wstring own;
    // Starts from the low 20 bits of the process id and tries up to 64 names. CreateDirectoryW
    // fails for a folder that exists, so the one taken is new. Process 4660, 0x1234, tries OV01234
    // and then OV01235; the second mask keeps five digits when the count passes FFFFF. Seven
    // characters need no shortening.
    for (unsigned n = GetCurrentProcessId() & 0xFFFFF; own.empty() && n < (GetCurrentProcessId() & 0xFFFFF) + 64; ++n) {
        wchar_t name[16];
        _snwprintf(name, 16, L"OV%05X", n & 0xFFFFF);
        if (CreateDirectoryW((std::wstring(tempBase) + name).c_str(), nullptr)) own = std::wstring(tempBase) + name;
    }
    ASSERT_FALSE(own.empty());
    // Made only once the folder is known to exist, and removes it with all its contents however
    // the test ends.
    struct RemoveOwn {
        std::wstring path;
        ~RemoveOwn() { testsupport::TempDir::RemoveTree(path); }
    } removeOwn{own};
    const std::wstring folder = own + L"\\Program Folder With A Long Name";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring other = own + L"\\Another Folder";
    ASSERT_TRUE(CreateDirectoryW(other.c_str(), nullptr));
    wchar_t shortBuffer[MAX_PATH] = {};
    // GetShortPathNameW returns 0 when it fails, which leaves this empty; the loop below reports
    // that.
    const std::wstring shortForm(shortBuffer, GetShortPathNameW(folder.c_str(), shortBuffer, MAX_PATH));
    ResetSettings();
    TestEntries entries;
    std::wstring upper = folder;
    for (wchar_t& c : upper) c = static_cast<wchar_t>(towupper(c));

    // No value means no key, while an empty text means a key with an empty location; neither
    // matches. The package decides first, then an entry for this very folder, then the marker
    // together with the portable state, and 2 is what remains. The last case has all of them, and
    // the package wins.
    struct Case {
        const char* what;
        std::optional<std::wstring> user, machine;
        bool portable = false;
        const wchar_t* marker = nullptr;
        const wchar_t* package = nullptr;
        int kind;
        bool allUsers = false;
    } cases[] = {
        {"no entry", {}, {}, false, nullptr, nullptr, 2},
        {"per user", folder, {}, false, nullptr, nullptr, 0},
        {"per user with a trailing backslash", folder + L"\\", {}, false, nullptr, nullptr, 0},
        {"per user in other case", upper, {}, false, nullptr, nullptr, 0},
        {"per user in the short form", shortForm, {}, false, nullptr, nullptr, 0},
        {"for all users", other, folder + L"/", false, nullptr, nullptr, 0, true},
        {"both match: per user wins", folder, folder, false, nullptr, nullptr, 0, false},
        {"the parent folder", own, {}, false, nullptr, nullptr, 2},
        {"a longer name", folder + L"x", {}, false, nullptr, nullptr, 2},
        {"an empty location", L"", L"", false, nullptr, nullptr, 2},
        {"portable with the marker", {}, {}, true, L"portable", nullptr, 1},
        {"portable with the marker in capitals", {}, {}, true, L"PORTABLE", nullptr, 1},
        {"portable without the marker", {}, {}, true, nullptr, nullptr, 2},
        {"the marker without being portable", {}, {}, false, L"portable", nullptr, 2},
        {"the entry beats the marker", folder, {}, true, L"portable", nullptr, 0},
        {"a store package", folder, {}, true, L"portable", L"Orvane_abc123", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without a distinct short form the case would only repeat the plain one and pass for
        // nothing, so it is reported as a failure and left out.
        if (std::string(c.what) == "per user in the short form" && (shortForm.empty() || shortForm == folder)) {
            ADD_FAILURE() << "the system gave no short form of the folder";
            continue;
        }
        // Both roots are set in every case, since null is also what removes the entry of the case
        // before.
        ASSERT_TRUE(entries.Set(HKEY_CURRENT_USER, c.user ? c.user->c_str() : nullptr));
        ASSERT_TRUE(entries.Set(HKEY_LOCAL_MACHINE, c.machine ? c.machine->c_str() : nullptr))
            << "the machine's part of the registry cannot be written here";
        update::SetInstallFolderForTests(folder, c.portable);
        if (c.marker) SettingsFile.SetString(L"Update", L"Package", c.marker);
        else SettingsFile.RemoveKey(L"Update", L"Package");
        if (c.package) SetPackageFamilyNameForTests(c.package);
        // Starts with both true, so a field that InstallKind leaves untouched shows up in the
        // cases that expect false.
        update::InstallInfo info{true, true};
        EXPECT_EQ(update::InstallKind(&info), c.kind);
        EXPECT_EQ(info.found, c.kind == 0);
        EXPECT_EQ(info.allUsers, c.allUsers);
        SetPackageFamilyNameForTests(nullptr);
    }
    SettingsFile.RemoveKey(L"Update", L"Package");

    EXPECT_EQ(update::LongFolderPath(shortForm + L"\\"), folder);
    // A folder that doesn't exist has no long form to look up, but the backslashes at its end
    // still go, here two of them.
    EXPECT_EQ(update::LongFolderPath(L"Q:\\missing\\folder\\\\"), L"Q:\\missing\\folder");
    // An empty path is no folder, which is why an entry with an empty location matches nothing.
    EXPECT_FALSE(update::SameFolder(std::wstring(), folder));
}

// The paths are quoted because "Orvane update" holds a space; for the log only the value after
// /LOG= is. The scope found with the uninstall entry picks /ALLUSERS or /CURRENTUSER, and the rest
// of the line is the same for both.
TEST(UpdateSetup, CommandLineForBothScopes) {
    const std::wstring setup = L"C:\\Users\\Ann\\AppData\\Local\\Temp\\Orvane update\\Orvane-1.5-setup.exe";
    const std::wstring log = L"C:\\Users\\Ann\\AppData\\Local\\Temp\\Orvane update\\Orvane-1.5-setup.log";
    struct Case {
        bool allUsers;
        std::wstring line;
    } cases[] = {
        {false, L"\"" + setup + L"\" /SILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS /CURRENTUSER /UPDATE=4242 "
                                L"/LOG=\"" + log + L"\""},
        {true, L"\"" + setup + L"\" /SILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS /ALLUSERS /UPDATE=4242 "
                               L"/LOG=\"" + log + L"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(update::SetupCommandLine(setup, update::InstallInfo{true, c.allUsers}, 4242, log), c.line);
    // The number given after /UPDATE= is also the end of the event's name, so the name can be
    // formed from the command line alone. "Local\" keeps the event within the user's session.
    EXPECT_EQ(update::SetupEventName(4242), L"Local\\Orvane-update-4242");
}
