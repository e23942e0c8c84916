// The automatic and the manual update check, the start-up plug-in check and the close for the setup, for
// real against the loopback stand-in of Orvane's web service, with real windows and the worker window
// start-up makes ("Delay" 1: its first tick a second after it is made).
#include <gtest/gtest.h>

#include <chrono>

#include "base/Settings.h"
#include "base/Text.h"
#include "dialogs/Dialogs.h"
#include "plugins/Plugins.h"
#include "plugins/StartupCheck.h"
#include "plugins/UpdateBar.h"
#include "plugins/UpdateDialogs.h"
#include "plugins/UpdateInstall.h"
#include "plugins/UpdateServerSupport.h"
#include "plugins/Workers.h"
#include "shell/CommandTable.h"
#include "shell/Features.h"
#include "shell/Startup.h"
#include "support/WindowTest.h"

namespace {

using namespace updateserver;

struct Box {
    dialogs::MessageKind kind;
    std::wstring instruction, content;
};
std::vector<Box> g_boxes;
std::vector<std::wstring> g_dialogs;  // the instruction of each update dialog shown
int g_dialogAnswer = 2;
int g_alerts = 0;

class UpdateCheck : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_NE(ServerPort(), 0) << "claude_test_server.port is missing: run the tests through ctest";
        const http::Response key = Get(Origin() + L"/key");
        ASSERT_EQ(key.status, 200);
        TheSettings.TestKey = ToWide(key.body);
        TheSettings.Automatic = 1;
        TheSettings.Delay = 1;
        TheSettings.RestoreSession = false;
        SetSettingsPathForTests(temp_ / L"Orvane.ini");
        update::SetTempFolderForTests(temp_.Path());
        g_boxes.clear();
        g_dialogs.clear();
        g_alerts = 0;
        g_dialogAnswer = 2;
        static dialogs::Hooks hooks;
        hooks.message = [](dialogs::MessageKind kind, HWND, const std::wstring& instruction,
                           const std::wstring& content) { g_boxes.push_back({kind, instruction, content}); };
        dialogs::SetHooksForTests(&hooks);
        update::SetAlertHookForTests([](HWND) { ++g_alerts; });
        update::SetUpdateDialogForTests([](const update::UpdateDialogTexts& texts) {
            g_dialogs.push_back(texts.instruction);
            return g_dialogAnswer;
        });
        update::SetProgressPlayerForTests([this](HWND, update::UpdateProgress& progress) {
            if (cancelProgress_) {
                progress.cancelled = true;
                progress.cancel.Abort();
            }
            while (!progress.finished.load()) {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
                testsupport::Pump();
            }
        });
    }
    void TearDown() override {
        ext::StopUpdateWorker(UpdateWorkerWindow);
        ext::StopPluginsWorker();
        plugins::ResetStartupNoticeForTests();
        plugins::SetPluginsFolder(L"");
        update::PendingUpdate.reset();
        update::UpdateBarDismissed = false;
        update::SetAlertHookForTests({});
        update::SetUpdateDialogForTests({});
        update::SetProgressPlayerForTests({});
        update::SetTempFolderForTests(L"");
        dialogs::SetHooksForTests(nullptr);
        TheApp.CancelClose();
        DestroyWindows();
        ForgetDocuments();
        SetSettingsPathForTests(L"");
        SettingsFile.RemoveSection(L"Update");
        SettingsFile.RemoveSection(L"Plugins");
        ResetSettings();
    }

    // Points the update address at a new session of the scenario.
    std::wstring UseSession(const std::string& scenario) {
        const std::wstring base = NewSession(scenario);
        TheSettings.Url = base + L"/orvane/update.json";
        return base;
    }

    // Runs messages until the condition holds; bounded so that a silent server fails the test.
    template <typename Condition>
    static bool PumpUntil(Condition condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            testsupport::Pump();
        }
        return true;
    }

    static bool BarShown(Frame* frame) {
        HWND bar = ext::UpdateBarOf(frame);
        return bar && IsWindowVisible(bar);
    }

    testsupport::TempDir temp_;
    bool cancelProgress_ = false;
};

}  // namespace

TEST_F(UpdateCheck, TheScheduleFindsANewerVersionAndShowsItsBar) {
    Frame* first = NewFrameWithUntitled(UiMode::Advanced);
    Frame* second = NewFrameWithUntitled(UiMode::Expert);
    UseSession("update:9.0.1");
    ASSERT_NE(CreateUpdateWorkerWindow(), nullptr);
    ASSERT_TRUE(PumpUntil([] { return update::PendingUpdate.has_value(); }));
    EXPECT_EQ(update::PendingUpdate->version, L"9.0.1");
    EXPECT_TRUE(BarShown(first));
    EXPECT_TRUE(BarShown(second));
    EXPECT_EQ(g_alerts, 1);
    EXPECT_FALSE(update::ReadLastCheck(L"Update") == 0);

    // The next day's check finds it again: no second alert.
    update::StartAutoCheck();
    const int64_t recorded = update::ReadLastCheck(L"Update");
    SettingsFile.SetString(L"Update", L"LastCheck", L"0");
    ASSERT_TRUE(PumpUntil([] { return update::ReadLastCheck(L"Update") != 0; }));
    EXPECT_GE(update::ReadLastCheck(L"Update"), recorded);
    EXPECT_EQ(g_alerts, 1);

    // Skip This Version from the bar: the bars go, the next automatic check shows nothing, and Help > Check
    // for Updates still offers it.
    g_dialogAnswer = 101;
    HWND bar = ext::UpdateBarOf(first);
    SendMessageW(bar, WM_COMMAND, MAKEWPARAM(101, 0), reinterpret_cast<LPARAM>(GetDlgItem(bar, 101)));
    EXPECT_EQ(g_dialogs, std::vector<std::wstring>{L"Orvane 9.0.1 is available"});
    EXPECT_EQ(SettingsFile.GetString(L"Update", L"Skip", L""), L"9.0.1");
    EXPECT_FALSE(update::PendingUpdate.has_value());
    EXPECT_FALSE(BarShown(first) || BarShown(second));
    SettingsFile.SetString(L"Update", L"LastCheck", L"0");
    update::StartAutoCheck();
    ASSERT_TRUE(PumpUntil([] { return update::ReadLastCheck(L"Update") != 0; }));
    EXPECT_FALSE(update::PendingUpdate.has_value());
    g_dialogAnswer = 2;
    ext::CheckForUpdates(first);
    EXPECT_EQ(g_dialogs.size(), 2u);
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(UpdateCheck, CheckForUpdatesOutcomes) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    struct Case {
        const char* scenario;
        bool cancel;
        std::wstring instruction;  // of the box; empty for none
        std::wstring content;
        bool dialog;
        bool recorded;
    } cases[] = {
        {"changed", false, L"Orvane couldn't find out whether there is a new version",
         L"The update information isn't signed with Orvane's key, so it may not come from Orvane's makers. Nothing "
         L"was downloaded.",
         false, true},
        {"update:1.4", false, L"Orvane 1.4.2 is up to date", L"It's newer than the latest release, 1.4.", false, true},
        {"update:1.4.2.0", false, L"Orvane 1.4.2 is up to date", L"It's the latest version.", false, true},
        {"update:9.0.1", false, L"", L"", true, true},
        {"slow_info", true, L"", L"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        g_boxes.clear();
        g_dialogs.clear();
        SettingsFile.RemoveKey(L"Update", L"LastCheck");
        update::PendingUpdate.reset();
        update::UpdateBarDismissed = false;
        cancelProgress_ = c.cancel;
        UseSession(c.scenario);
        frame->RunCommand(cmd::HelpCheckForUpdates);  // Help > Check for Updates...
        cancelProgress_ = false;
        EXPECT_FALSE(update::UpdateBusy);
        if (c.instruction.empty()) {
            EXPECT_TRUE(g_boxes.empty());
        } else {
            ASSERT_EQ(g_boxes.size(), 1u);
            EXPECT_EQ(g_boxes[0].instruction, c.instruction);
            EXPECT_EQ(g_boxes[0].content, c.content);
        }
        EXPECT_EQ(g_dialogs.size(), c.dialog ? 1u : 0u);
        EXPECT_EQ(update::ReadLastCheck(L"Update") != 0, c.recorded);
        // Left without skipping: the version stays pending, its bar dismissed.
        if (c.dialog) {
            EXPECT_TRUE(update::PendingUpdate && update::UpdateBarDismissed && !BarShown(frame));
        }
    }
}

TEST_F(UpdateCheck, PluginUpdatesGiveOneNoticeInAnExpertWindow) {
    Frame* advanced = NewFrameWithUntitled(UiMode::Advanced);
    Frame* expert = NewFrameWithUntitled(UiMode::Expert);
    // An older "word-count" from the catalogue, and a plug-in of the user's own.
    testsupport::TempDir plugins;
    plugins::SetPluginsFolder(plugins.Path());
    for (const char* id : {"word-count", "mine"}) {
        EnsureFolder(plugins / ToWide(id));
        WriteWholeFile(plugins / (ToWide(id) + L"\\plugin.json"),
                       std::string(R"({"id":")") + id + R"(","name":"N","version":"1.0","orvane":"1.0"})");
    }
    plugins::SetInList(L"Catalogue", "word-count", true);

    // Turned off for the run: no check and no worker window.
    plugins::PluginsDisabled = true;
    plugins::StartupCheck();
    EXPECT_EQ(plugins::PluginsWorkerWindow(), nullptr);
    plugins::PluginsDisabled = false;

    // A failed check at T is tried again at the first tick an hour later, and tells nothing.
    static int64_t now;
    now = 1800000000;
    update::SetClockForTests([] { return now; });
    SettingsFile.SetString(L"Plugins", L"Url", NewSession("status:500") + L"/orvane/plugins.json");
    plugins::StartupCheck();
    ASSERT_TRUE(PumpUntil([] { return update::ReadLastCheck(L"Plugins") != 0; }));
    EXPECT_EQ(update::ReadLastCheck(L"Plugins"), now - 82800);
    EXPECT_FALSE(update::CheckDue(update::ReadLastCheck(L"Plugins"), now + 3599));
    EXPECT_TRUE(update::CheckDue(update::ReadLastCheck(L"Plugins"), now + 3600));
    EXPECT_EQ(expert->noticeText, L"");
    update::SetClockForTests(nullptr);
    SettingsFile.RemoveKey(L"Plugins", L"LastCheck");

    SettingsFile.SetString(L"Plugins", L"Url", NewSession("catalogue") + L"/orvane/plugins.json");
    UseSession("update:1.4");
    ASSERT_NE(CreateUpdateWorkerWindow(), nullptr);
    ASSERT_TRUE(PumpUntil([] { return update::ReadLastCheck(L"Plugins") != 0; }));
    EXPECT_EQ(expert->noticeText, L"Plugin updates are waiting: Tools > Plugins > Manage Plugins.");
    EXPECT_EQ(advanced->noticeText, L"");
    ASSERT_TRUE(plugins::LastCatalogue().has_value());

    // Once per run: a later check finding updates again says nothing.
    expert->noticeText.clear();
    SettingsFile.RemoveKey(L"Plugins", L"LastCheck");
    plugins::StartupCheck();
    ASSERT_TRUE(PumpUntil([] { return update::ReadLastCheck(L"Plugins") != 0; }));
    EXPECT_EQ(expert->noticeText, L"");
}

// The worker belongs to the editor's run: a program that only makes windows (a test, a helper) gets none,
// whose first message would report an installation and whose timer would check for updates at a moment of
// its own. The editor's message loop makes it, and shutting down stops it.
TEST_F(UpdateCheck, TheWorkerComesWithTheEditorsLoopAndGoesAtShutdown) {
    Feature* updates = Features().Find("updates");
    ASSERT_NE(updates, nullptr);
    ASSERT_NE(NewFrameWithUntitled(UiMode::Advanced), nullptr);
    EXPECT_EQ(UpdateWorkerWindow, nullptr);
    updates->LoopStarting();
    HWND worker = UpdateWorkerWindow;
    ASSERT_NE(worker, nullptr);
    updates->Shutdown();
    EXPECT_EQ(UpdateWorkerWindow, nullptr);
    EXPECT_FALSE(IsWindow(worker));
}

TEST_F(UpdateCheck, ClosingForTheSetupAndLeavingDuringASlowCheck) {
    Frame* main = NewFrameWithUntitled(UiMode::Advanced);
    Frame* single = NewFrameWithUntitled(UiMode::Simple);
    main->lastActivation = 10;
    single->lastActivation = 20;
    TheSettings.LastMode = UiMode::Simple;
    for (Frame* frame : TheApp.frames) frame->closeApproved = true;
    HWND worker = CreateUpdateWorkerWindow();
    ASSERT_NE(worker, nullptr);
    SendMessageW(worker, WM_APP + 3, 0, 0);
    testsupport::Pump();
    EXPECT_TRUE(TheApp.frames.empty());
    EXPECT_EQ(TheSettings.LastMode, static_cast<int>(UiMode::Advanced));

    // Leaving while a check waits for a slow server returns at once.
    UseSession("slow_info");
    update::StartAutoCheck();
    const auto start = std::chrono::steady_clock::now();
    ext::StopUpdateWorker(worker);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(UpdateWorkerWindow, nullptr);
    EXPECT_EQ(update::ReadLastCheck(L"Update"), 0);
}
