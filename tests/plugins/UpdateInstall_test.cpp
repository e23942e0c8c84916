// The update information and the installation for real, against the loopback stand-in of Orvane's web
// service (tests/ai/claude_test_server.py, whose update.json is signed with a key it makes when it starts)
// and the stand-in setup (tests/helpers/fake_setup.cpp), with real windows.
#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <thread>

#include "base/Http.h"
#include "base/Json.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "dialogs/DialogTestSupport.h"
#include "dialogs/Dialogs.h"
#include "document/Document.h"
#include "plugins/LinkSupport.h"
#include "plugins/PluginPackage.h"
#include "plugins/UpdateInstall.h"
#include "plugins/Workers.h"
#include "remote/RemoteDocs.h"
#include "remote/RemoteFile.h"
#include "shell/SaveDialogs.h"
#include "plugins/UpdateServerSupport.h"
#include "support/WindowTest.h"

namespace {

using namespace updateserver;

const std::wstring kUnreadable = L"The update information (update.json) can't be read.";
const std::wstring kNotTheFile =
    L"The download isn't the file Orvane's website announced, so it wasn't used. Try again later.";

// One message the program would have shown, as the message hook received it.
struct Box {
    std::wstring instruction, content;
};
// Filled by the hook that SetUp installs. It is global so that the hook needs no capture, and it
// is cleared before each test and each case that counts messages.
std::vector<Box> g_boxes;

// Processes whose program has this file name.
int RunningCopies(const std::wstring& exeName) {
    int count = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    // The structure's size must be set before the first call, or Process32FirstW fails.
    PROCESSENTRY32W entry{sizeof(entry)};
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (EqualsNoCase(entry.szExeFile, exeName)) ++count;
    CloseHandle(snapshot);
    return count;
}

// Runs the messages until the work has finished, as the progress dialog's own loop would.
void WaitFinished(update::UpdateProgress& progress) {
    // The 10 ms limit matters because finished is a flag that may be set without a message
    // arriving. Pumping in between keeps this thread's windows answering while the work runs
    // elsewhere.
    while (!progress.finished.load()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        testsupport::Pump();
    }
}

// Points everything an installation touches at places of this test: settings file, temporary
// folder, uninstall key, message boxes and the window that is told of the result. Tests get a
// manifest with FetchFrom or ManifestFor, run the code under test, then look at g_boxes,
// WorkerTold and the files in Folder. TearDown runs even when an assertion in SetUp fails, so it
// must cope with a fixture that is half set up.
class UpdateServer : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_NE(ServerPort(), 0) << "claude_test_server.port is missing: run the tests through ctest, whose "
                                      "fixture starts tests/ai/claude_test_server.py";
        const http::Response key = Get(Origin() + L"/key");
        ASSERT_EQ(key.status, 200);
        // The server makes its key when it starts, so the key has to be asked for in each run. It
        // counts because the server's address is on the loopback.
        TheSettings.TestKey = ToWide(key.body);
        TheSettings.RestoreSession = false;
        SetSettingsPathForTests(temp_ / L"Orvane.ini");
        update::SetTempFolderForTests(temp_.Path());
        // The process id in the name keeps test processes that run at the same time out of each
        // other's registry entry.
        update::SetUninstallKeyForTests(L"Software\\OrvaneTests\\Setup-" + std::to_wstring(GetCurrentProcessId()));
        // Makes the running program look installed for this user in its own folder. This has to
        // follow the line above, because SetEntry deletes and writes whatever key UninstallKey
        // names at that moment.
        SetEntry(ExeFolder().c_str());
        g_boxes.clear();
        // The hooks are handed over by address, so they are static to outlive SetUp.
        static dialogs::Hooks hooks;
        hooks.message = [](dialogs::MessageKind, HWND, const std::wstring& instruction, const std::wstring& content) {
            g_boxes.push_back({instruction, content});
        };
        dialogs::SetHooksForTests(&hooks);
        // A message-only window is enough to receive the posted result, and the STATIC class needs
        // no registration.
        worker_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        UpdateWorkerWindow = worker_;
    }
    void TearDown() override {
        UpdateWorkerWindow = nullptr;
        DestroyWindow(worker_);
        // A successful installation leaves closingAll set; without this it would carry over into
        // the next test.
        TheApp.CancelClose();
        DestroyWindows();
        ForgetDocuments();
        // After a successful installation the setup can't be deleted while the program runs. It is
        // let go here, before temp_ is destroyed, which happens after TearDown.
        update::ReleaseSetupForTests();
        update::SetProgressPlayerForTests({});
        update::SetTempFolderForTests(L"");
        // Removes this test's entry while UninstallKey still names it, so this must stay before
        // the key's name is reset on the next line.
        SetEntry(nullptr);
        update::SetUninstallKeyForTests(L"");
        dialogs::SetHooksForTests(nullptr);
        savedlg::ResetHooks();
        plugins::SetLinkProbeForTests(nullptr);
        SetSettingsPathForTests(L"");
        // Installing and Log may still be in the settings held in memory, and other tests check
        // that they are absent.
        SettingsFile.RemoveSection(L"Update");
        ResetSettings();
    }

    // The per-user uninstall entry of this test naming the folder (null: none).
    void SetEntry(const wchar_t* location) {
        const std::wstring key = update::UninstallKey();
        // Deleting first makes each call start from no entry, and a missing key is no error here.
        // The 64-bit view is named in both calls, so a 32-bit build deletes and writes in the same
        // place as a 64-bit one.
        RegDeleteKeyExW(HKEY_CURRENT_USER, key.c_str(), KEY_WOW64_64KEY, 0);
        if (!location) return;
        HKEY handle = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY,
                                  nullptr, &handle, nullptr),
                  ERROR_SUCCESS);
        // The size is in bytes and includes the terminating null, as a REG_SZ value requires.
        RegSetValueExW(handle, L"InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(location),
                       static_cast<DWORD>((wcslen(location) + 1) * sizeof(wchar_t)));
        RegCloseKey(handle);
    }

    update::Check FetchFrom(const std::wstring& base) {
        // The address must be set before the next line, because both UpdateUrl and UpdateKeys
        // depend on it: the server's key is in the list for a loopback address.
        TheSettings.Url = base + L"/orvane/update.json";
        return update::Fetch(update::UpdateUrl(), update::UpdateKeys(), nullptr);
    }

    // The manifest of a good update.json for the version.
    update::Manifest ManifestFor(const std::string& version, const std::string& scenario = "update") {
        // The session's name joins the two, as in "update:9.0.1". A failed fetch is reported but
        // doesn't end the test, since this method has to return a manifest.
        const update::Check check = FetchFrom(NewSession(scenario + ":" + version));
        EXPECT_TRUE(check.ok) << ToUtf8(check.error);
        return check.manifest;
    }

    bool WorkerTold() {
        MSG msg;
        // Doesn't wait: it answers whether the message has been posted by now, and takes it out of
        // the queue, so a second call is true only if it was posted twice.
        return PeekMessageW(&msg, worker_, WM_APP + 3, WM_APP + 3, PM_REMOVE) != 0;
    }

    // The folder that UpdateFolder gives once temp_ stands in for the temporary folder.
    std::wstring Folder() const { return temp_ / L"Orvane update"; }

    testsupport::TempDir temp_;
    HWND worker_ = nullptr;
};

}  // namespace

TEST_F(UpdateServer, FetchVariants) {
    struct Case {
        const char* scenario;
        std::wstring error;  // empty: read
    } cases[] = {
        {"update", L""},
        {"exact", L""},
        {"format2", L"The update information is in a newer form than this Orvane reads. Download the new version "
                    L"from Orvane's website."},
        {"changed", L"The update information isn't signed with Orvane's key, so it may not come from Orvane's "
                    L"makers. Nothing was downloaded."},
        {"otherkey", L"The update information isn't signed with Orvane's key, so it may not come from Orvane's "
                     L"makers. Nothing was downloaded."},
        {"product_case", kUnreadable},
        {"beta", kUnreadable},
        {"noportable", kUnreadable},
        {"big", kUnreadable},
        {"status:204", L"Orvane's website answered with HTTP status 204."},
        {"status:304", L"Orvane's website answered with HTTP status 304."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        // Each row gets a session of its own, and the base address it returns is also the start of
        // the page address expected below.
        const std::wstring base = NewSession(c.scenario);
        const update::Check check = FetchFrom(base);
        EXPECT_EQ(check.ok, c.error.empty());
        EXPECT_EQ(check.error, c.error);
        if (!check.ok) continue;
        EXPECT_EQ(check.manifest.version, L"9.0.1");
        EXPECT_TRUE(check.manifest.IsNewer());
        EXPECT_EQ(check.manifest.notes, L"Faster start.\nFewer crashes.");
        EXPECT_EQ(check.manifest.page, base + L"/page");
    }

    // The downloads of the setup.
    struct Download {
        const char* file;
        std::wstring error;
    } downloads[] = {
        {"good", L""},
        {"longer", kNotTheFile},
        {"rehash", kNotTheFile},
        {"missing", L"Orvane's website answered with HTTP status 404."},
    };
    for (const Download& d : downloads) {
        SCOPED_TRACE(d.file);
        // Apart from "good", the row's name is itself the scenario. The manifest must be read
        // without error in all four rows, so that the failure belongs to the download.
        update::Manifest manifest = ManifestFor("9.0.1", d.file == std::string("good") ? "update" : d.file);
        const std::wstring path = temp_ / L"setup.exe";
        HANDLE out = nullptr;
        std::wstring error;
        EXPECT_EQ(update::Download(manifest.setup, path, nullptr, {}, out, error), d.error.empty());
        EXPECT_EQ(error, d.error);
        EXPECT_EQ(FileExists(path), d.error.empty());
        if (d.error.empty()) {
            // The open handle keeps the file from being deleted, so it is closed first; the next
            // row uses the same path.
            CloseHandle(out);
            DeleteFileW(path.c_str());
        }
    }

    // A slow download cancelled from another thread once its body has begun: nothing stays.
    const std::wstring base = NewSession("slow");
    const update::Check check = FetchFrom(base);
    ASSERT_TRUE(check.ok);
    http::Cancel cancel;
    HANDLE out = nullptr;
    std::wstring error = L"old";
    bool ok = true;
    const std::wstring path = temp_ / L"slow.exe";
    // The thread writes ok, out and error without a lock, so they are read only after join.
    std::thread worker([&] { ok = update::Download(check.manifest.setup, path, &cancel, {}, out, error); });
    bool begun = false;
    // Bounded only so that a silent server fails the test instead of hanging it.
    for (int i = 0; i < 600 && !begun; ++i) {
        // The session's log reaches two entries when the setup is asked for, the first being
        // update.json. The loop waits about 30 seconds at most, 600 times 50 ms.
        const std::optional<json::Value> seen = json::Parse(Get(base + L"/log").body);
        begun = seen && seen->Size() == 2;
        if (!begun) Sleep(50);
    }
    // Abort and join come before the assertion on begun: it returns from the test when it fails,
    // and destroying a thread that is still joinable ends the whole process.
    cancel.Abort();
    worker.join();
    ASSERT_TRUE(begun);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, L"");
    EXPECT_FALSE(FileExists(path));
}

TEST_F(UpdateServer, InstallStartsTheSetupAndClosesUp) {
    // Two windows in different modes, since the installation has to get approval to close from
    // each, and not just from the one it was started in.
    Frame* first = NewFrameWithUntitled(UiMode::Advanced);
    Frame* second = NewFrameWithUntitled(UiMode::Simple);
    const update::Manifest manifest = ManifestFor("9.0.1");
    // The real progress dialogs: each closes by itself once its work has returned.
    update::Install(first, manifest);
    EXPECT_TRUE(WorkerTold());
    EXPECT_TRUE(g_boxes.empty()) << ToUtf8(g_boxes.empty() ? L"" : g_boxes[0].content);
    const std::wstring setup = Folder() + L"\\Orvane-9.0.1-setup.exe", log = Folder() + L"\\Orvane-9.0.1-setup.log";
    EXPECT_TRUE(FileExists(setup));
    std::string logged;
    ASSERT_TRUE(ReadWholeFile(log, logged));
    EXPECT_EQ(logged, ToUtf8(update::SetupCommandLine(setup, {true, false}, GetCurrentProcessId(), log)) + "\n");
    // The setup stays as it was checked until the program ends.
    EXPECT_FALSE(DeleteFileW(setup.c_str()));
    // Asked once: closing now asks nothing more.
    EXPECT_TRUE(TheApp.closingAll);
    EXPECT_TRUE(first->closeApproved && second->closeApproved);
    // No window may stay disabled once the progress dialogs have closed.
    EXPECT_TRUE(IsWindowEnabled(second->hwnd));
    EXPECT_FALSE(update::UpdateBusy);
    IniFile saved;
    // Read back from the disk, because settings held only in memory would be lost when the program
    // closes for the setup.
    ASSERT_TRUE(saved.Load(temp_ / L"Orvane.ini"));
    EXPECT_EQ(saved.GetString(L"Update", L"Installing", L""), L"9.0.1");
    EXPECT_EQ(saved.GetString(L"Update", L"Log", L""), log);
}

TEST_F(UpdateServer, InstallStopsAndKeepsTheWindows) {
    // What is prepared before the installation starts; each value other than kNone has its own
    // block in the loop below.
    enum Setting { kNone, kModified, kModal, kJunction, kMarkedLink };
    struct Case {
        const char* what;
        const char* version;
        const char* scenario;
        Setting setting;
        bool cancelStart;
        std::vector<std::wstring> box;  // instruction and content; empty for none
        // True in the rows where the setup was started, whether it then ended by itself or was
        // cancelled. In the others the installation stopped earlier and must leave no setup
        // behind.
        bool setupKept;
    } cases[] = {
        {"a modified document, its question cancelled", "9.0.1", "update", kModified, false, {}, false},
        {"another window in a modal dialog", "9.0.1", "update", kModal, false,
         {L"Orvane 9.0.1 couldn't be installed", L"Another Orvane window is waiting for an answer. Answer it first."},
         false},
        {"the setup ends with 3", "9.0.3", "update", kNone, false,
         {L"Orvane 9.0.3 couldn't be installed", L"Orvane's setup stopped before it started updating. (It ended with 3; "
                                                 L"its log is <log>.)"},
         true},
        {"Cancel while the setup starts", "9.0.7", "update", kNone, true, {}, true},
        {"a download one byte too long", "9.0.1", "longer", kNone, false,
         {L"Orvane 9.0.1 couldn't be downloaded", kNotTheFile}, false},
        {"a junction at the update folder's place", "9.0.3", "update", kJunction, false,
         {L"Orvane 9.0.3 couldn't be installed", L"Orvane's setup stopped before it started updating. (It ended with 3; "
                                                 L"its log is <log>.)"},
         true},
        {"a link that cannot be removed at its place", "9.0.1", "update", kMarkedLink, false,
         {L"Orvane 9.0.1 couldn't be downloaded", L"The download can't be saved in <setup>."}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frame* first = NewFrameWithUntitled(UiMode::Advanced);
        Frame* second = NewFrameWithUntitled(UiMode::Advanced);
        const std::wstring version = ToWide(c.version);
        const std::wstring setup = Folder() + L"\\Orvane-" + version + L"-setup.exe";
        const std::wstring log = Folder() + L"\\Orvane-" + version + L"-setup.log";
        const std::wstring victim = temp_ / L"victim";
        int asked = 0;
        // Answers each question about saving with Cancel and counts it; a question is expected in
        // the row with the modified document and in no other.
        savedlg::CurrentHooks().askSave = [&](Frame*, Document*) {
            ++asked;
            return IDCANCEL;
        };
        if (c.setting == kModified) {
            // The changed document is in the second window while Install gets the first, so the
            // question has to reach beyond the window that started the installation.
            ActiveView(second).Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("changed"));
            testsupport::Pump();
        }
        // A disabled window is what the owner of a modal dialog looks like to the rest of the
        // program.
        if (c.setting == kModal) EnableWindow(second->hwnd, FALSE);
        if (c.setting == kJunction || c.setting == kMarkedLink) {
            // An earlier row may have left a real folder here, and a junction can't be made until
            // that place is free.
            testsupport::TempDir::RemoveTree(Folder());
            RemoveDirectoryW(Folder().c_str());
            CreateDirectoryW(victim.c_str(), nullptr);
            ASSERT_TRUE(WriteWholeFile(victim + L"\\precious.txt", "keep me"));
            if (c.setting == kJunction && !testlinks::MakeJunction(Folder(), victim)) {
                std::printf("this system makes no junctions: the marked-link case stands in\n");
                continue;
            }
            if (c.setting == kMarkedLink) {
                // An ordinary folder with a file in it, which the probe below reports as a link.
                // Because it isn't empty it can't be removed as a link would be, so the download
                // has no place to go.
                CreateDirectoryW(Folder().c_str(), nullptr);
                WriteWholeFile(Folder() + L"\\precious.txt", "keep me");
                plugins::SetLinkProbeForTests([](const std::wstring& path) {
                    return EqualsNoCase(FileName(path), L"Orvane update");
                });
            }
        }
        update::SetProgressPlayerForTests([&](HWND, update::UpdateProgress& progress) {
            // The player is called for each stage of the work, and the instruction tells them
            // apart. A change of this text in the program would leave the cancellation untested
            // until the checks below fail.
            if (c.cancelStart && progress.instruction == L"Starting Orvane's setup") {
                // Cancel once the setup runs (it has written its log).
                while (!FileExists(log) && !progress.finished.load()) {
                    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
                    testsupport::Pump();
                }
                progress.cancelled = true;
                progress.cancel.Abort();
            }
            // The player returns only when the work has finished, in the cancelled row too, since
            // the work still uses progress until then.
            WaitFinished(progress);
        });
        g_boxes.clear();
        update::Install(first, ManifestFor(c.version, c.scenario));
        // Taken away before the checks, so that they and the next row see the folder as it is.
        plugins::SetLinkProbeForTests(nullptr);

        EXPECT_FALSE(WorkerTold());
        if (c.box.empty()) {
            // The text after the check is built only when the check fails, and then there is a
            // first box to show.
            EXPECT_TRUE(g_boxes.empty()) << ToUtf8(g_boxes[0].instruction + L": " + g_boxes[0].content);
        } else {
            ASSERT_EQ(g_boxes.size(), 1u);
            EXPECT_EQ(g_boxes[0].instruction, c.box[0]);
            // The table can't know the temporary folder, so its placeholders are filled in here
            // with this row's paths.
            EXPECT_EQ(g_boxes[0].content, ReplaceAll(ReplaceAll(c.box[1], L"<log>", log), L"<setup>", setup));
        }
        EXPECT_EQ(asked, c.setting == kModified ? 1 : 0);
        EXPECT_TRUE(TheApp.HasFrame(first) && TheApp.HasFrame(second));
        EXPECT_FALSE(TheApp.closingAll);
        EXPECT_FALSE(first->closeApproved || second->closeApproved);
        // The window that was disabled from outside must still be disabled: the installation may
        // enable again only what it disabled itself.
        EXPECT_EQ(IsWindowEnabled(second->hwnd) != 0, c.setting != kModal);
        // The default "-" is returned when the entry is absent, which tells a missing entry from
        // one that is there but empty.
        EXPECT_EQ(SettingsFile.GetString(L"Update", L"Installing", L"-"), L"-");
        EXPECT_EQ(SettingsFile.GetString(L"Update", L"Log", L"-"), L"-");
        EXPECT_EQ(FileExists(setup), c.setupKept);
        EXPECT_FALSE(update::UpdateBusy);
        // The version in the name limits the count to this row's setup. After Cancel it must be
        // gone as well, not left running behind the windows that were kept.
        EXPECT_EQ(RunningCopies(L"Orvane-" + version + L"-setup.exe"), 0);
        if (c.setting == kJunction || c.setting == kMarkedLink) {
            std::string kept;
            EXPECT_TRUE(ReadWholeFile(victim + L"\\precious.txt", kept));
            EXPECT_EQ(kept, "keep me");
        }
        if (c.setting == kJunction) {
            // The junction has been replaced by a real folder, and the check after it shows that
            // the setup wasn't written through the junction into its target.
            const DWORD attributes = GetFileAttributesW(Folder().c_str());
            EXPECT_TRUE((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT));
            EXPECT_FALSE(FileExists(victim + L"\\Orvane-9.0.3-setup.exe"));
        }
        if (c.setting == kMarkedLink) {
            std::string kept;
            EXPECT_TRUE(ReadWholeFile(Folder() + L"\\precious.txt", kept));
            EXPECT_FALSE(FileExists(setup));
        }
        // The next installation empties the folder again.
        EnableWindow(second->hwnd, TRUE);
        // The hook refers to asked, which ends with this round, so it is dropped before the
        // windows are destroyed.
        savedlg::ResetHooks();
        DestroyWindows();
        ForgetDocuments();
    }
}

// A save to a server still running in a window is waited for before any window is asked to close: giving
// the wait up stops the installation, with every window kept and nothing asked.
TEST_F(UpdateServer, InstallWaitsForSavesToServersFirst) {
    Frame* first = NewFrameWithUntitled(UiMode::Advanced);
    Frame* second = NewFrameWithUntitled(UiMode::Advanced);
    Document* saving = second->ActiveDoc();
    ASSERT_NE(saving, nullptr);
    saving->remote = std::make_shared<RemoteFile>();
    saving->remote->path = "/docs/saving.txt";
    // Nothing in the test brings this count down, so the wait can't end with the save finished,
    // and giving it up is the one way out.
    saving->remote->savingCount = 1;
    int asked = 0;
    savedlg::CurrentHooks().askSave = [&](Frame*, Document*) {
        ++asked;
        return IDCANCEL;
    };
    update::SetProgressPlayerForTests([](HWND, update::UpdateProgress& progress) { WaitFinished(progress); });
    ULONGLONG now = 1000;
    // Each reading moves the clock on by 100, so time passes for the wait however quickly the test
    // runs.
    remote::SetWaitClockForTests([&now] { return now += 100; });
    const update::Manifest manifest = ManifestFor("9.0.1");
    // Install blocks while the waiting dialog is open, so the second function acts on the dialog
    // from inside. It posts the Cancel instead of sending it, which lets that function return
    // before the dialog closes.
    const bool waited = dialogtest::RunActed([&] { update::Install(first, manifest); },
                                             [](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); });
    // The clock refers to the local variable now and must not outlive it. The made-up remote file
    // goes too, so that closing the windows in TearDown doesn't find a save still running.
    remote::SetWaitClockForTests(nullptr);
    saving->remote.reset();

    EXPECT_TRUE(waited);
    EXPECT_FALSE(WorkerTold());
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(TheApp.HasFrame(first) && TheApp.HasFrame(second));
    EXPECT_FALSE(TheApp.closingAll);
    EXPECT_FALSE(first->closeApproved || second->closeApproved);
    // No setup may be there: the wait comes early enough that giving it up leaves nothing in the
    // update folder.
    EXPECT_FALSE(FileExists(Folder() + L"\\Orvane-9.0.1-setup.exe"));
    EXPECT_FALSE(update::UpdateBusy);
}
