// The update schedule's decisions, the update bar and the texts of the update dialogs and reports, with a
// clock of the test's own and real windows where the bar is concerned.
#include <gtest/gtest.h>

#include "base/Settings.h"
#include "base/Text.h"
#include "dialogs/Dialogs.h"
#include "plugins/UpdateBar.h"
#include "plugins/UpdateDialogs.h"
#include "plugins/UpdateInstall.h"
#include "plugins/Workers.h"
#include "shell/Startup.h"
#include "support/WindowTest.h"

namespace {

// The time TestClock hands out, in seconds. The clock is installed as a plain function that takes
// no state, so a test moves time by assigning this variable.
int64_t g_now = 0;
int64_t TestClock() { return g_now; }

// The version must parse: the result of ParseVersion is dereferenced unchecked. Notes and page
// stay empty unless a test needs them.
update::Manifest ManifestOf(const std::wstring& version, const std::wstring& notes = L"",
                            const std::wstring& page = L"") {
    update::Manifest m;
    m.version = version;
    m.numbers = *update::ParseVersion(ToUtf8(version));
    m.notes = notes;
    m.page = page;
    return m;
}

struct Box {
    dialogs::MessageKind kind;
    std::wstring instruction, content;
};
// Filled by the message hooks of two tests in place of real boxes. Nothing empties it by itself,
// so a test clears it before the step whose boxes it counts.
std::vector<Box> g_boxes;

}  // namespace

// A stored time counts as recent while it lies less than 86,400 seconds back or at most 86,400
// ahead. The slack ahead bears a clock set back by a day; beyond it the time is taken as useless,
// like a missing or unreadable one, and the check is due. Without that limit, a time far in the
// future would hold back checks until then.
TEST(UpdateSchedule, DueDecisionsForBothChecks) {
    const int64_t now = 1800000000;
    struct Case {
        const char* what;
        std::wstring lastCheck;  // empty: missing
        bool due;
    } cases[] = {
        {"86,399 seconds ago", std::to_wstring(now - 86399), false},
        {"86,400 seconds ago", std::to_wstring(now - 86400), true},
        {"86,400 seconds ahead", std::to_wstring(now + 86400), false},
        {"86,401 seconds ahead", std::to_wstring(now + 86401), true},
        {"just now", std::to_wstring(now), false},
        {"missing", L"", true},
        {"not a number", L"yesterday", true},
        {"a number with a tail", std::to_wstring(now) + L"x", true},
    };
    ResetSettings();
    g_now = now;
    update::SetClockForTests(TestClock);
    for (const wchar_t* section : {L"Update", L"Plugins"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in " + ToUtf8(section));
            // A missing time is made by removing the key, because the case before it has left a
            // value there.
            if (c.lastCheck.empty()) SettingsFile.RemoveKey(section, L"LastCheck");
            else SettingsFile.SetString(section, L"LastCheck", c.lastCheck);
            EXPECT_EQ(update::CheckDue(update::ReadLastCheck(section), now), c.due);
        }
    }

    // A failed automatic check at T is due again at the first tick an hour later; a manual one a day later.
    testsupport::TempDir temp;
    // RecordCheckTime saves the settings, so they go to a file of this test's own, which is read
    // back below.
    SetSettingsPathForTests(temp / L"Orvane.ini");
    struct Record {
        bool ok, automatic;
        int64_t tick;
        bool due;
    } records[] = {
        {false, true, now + 3599, false}, {false, true, now + 3600, true},  {true, true, now + 3600, false},
        {true, true, now + 86400, true},  {false, false, now + 3600, false}, {false, false, now + 86400, true},
    };
    // The clock goes back to the moment of the check before each record, since the case before
    // left it at its tick. CheckDue without arguments then reads the moved clock: a failed
    // automatic check is not due at +3,599 but is at +3,600, while a failed manual one is still
    // not due at +3,600.
    for (const Record& r : records) {
        g_now = now;
        update::RecordCheckTime(r.ok, r.automatic);
        g_now = r.tick;
        EXPECT_EQ(update::CheckDue(), r.due) << r.ok << r.automatic << " at +" << r.tick - now;
    }
    IniFile saved;
    ASSERT_TRUE(saved.Load(temp / L"Orvane.ini"));
    // The last record was a failed manual check, which stores the plain time of the check. The
    // clock stands at now + 86,400 by this line, so a time written during CheckDue instead of
    // RecordCheckTime would show here.
    EXPECT_EQ(saved.GetString(L"Update", L"LastCheck", L""), std::to_wstring(now));
    // The path, the clock and the settings are shared by the whole process, so they are put back
    // for the tests that follow.
    SetSettingsPathForTests(L"");
    update::SetClockForTests(nullptr);
    SettingsFile.RemoveSection(L"Update");
    SettingsFile.RemoveSection(L"Plugins");
}

// The kinds are those of InstallKind: 0 has a matching uninstall entry, 1 is a marked portable
// copy, 2 is neither and 3 is a store package. With -1, not chosen, kinds 0 and 1 may work by
// themselves and 2 may not; 1 lets kind 2 in as well, but not 3. The values 0 and 2 refuse, and
// being busy refuses even where the setting allows.
TEST(UpdateSchedule, GateByKindSettingAndBusy) {
    struct Case {
        int kind, automatic;
        bool busy, allowed;
    } cases[] = {
        {0, -1, false, true}, {1, -1, false, true}, {2, -1, false, false}, {3, -1, false, false},
        {0, 0, false, false}, {1, 0, false, false}, {2, 1, false, true},   {3, 1, false, false},
        {1, 1, false, true},  {0, 2, false, false}, {2, 2, false, false},  {0, 1, true, false},
        {0, -1, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(update::AutomaticWorkAllowed(c.kind, c.automatic, c.busy), c.allowed)
            << "kind " << c.kind << ", Automatic " << c.automatic << ", busy " << c.busy;

    // The delay is held between 1 second and an hour: -5 becomes 1 and 5000 becomes 3600.
    struct Delay {
        int setting, seconds;
    } delays[] = {{0, 1}, {-5, 1}, {1, 1}, {60, 60}, {3600, 3600}, {5000, 3600}};
    for (const Delay& d : delays) EXPECT_EQ(UpdateDelaySeconds(d.setting), d.seconds) << d.setting;
}

TEST(UpdateBarLayout, GeometryFromMeasuredTexts) {
    // The places are worked out from the right. At 96 dpi and 800 wide, Not Now ends at 800 - 6 =
    // 794 and starts 76 earlier at 718; a gap of 8 puts the action's right edge at 710 and its
    // left at 634; another 8 ends the label at 626. The height is 6 + 26 + 6 + 1 = 39, and that
    // last 1 doesn't grow with the dpi: 9 + 39 + 9 + 1 = 58 at 144.
    struct Case {
        int width, dpi, textHeight, actionText, notNowText;
        int height;
        RECT label, action, notNow;
    } cases[] = {
        // Buttons at their least width (76) when their texts are short.
        {800, 96, 15, 40, 40, 39, {6, 11, 626, 26}, {634, 6, 710, 32}, {718, 6, 794, 32}},
        // Long texts widen the buttons by their room of 24.
        {800, 96, 15, 100, 60, 39, {6, 11, 570, 26}, {578, 6, 702, 32}, {710, 6, 794, 32}},
        // At 144 dpi every length grows by half.
        {800, 144, 22, 40, 40, 58, {9, 17, 539, 39}, {551, 9, 665, 48}, {677, 9, 791, 48}},
        // A text taller than the buttons sets the height.
        {800, 96, 30, 40, 40, 43, {6, 4, 626, 34}, {634, 6, 710, 32}, {718, 6, 794, 32}},
        // Too narrow for the label: its width is 0, never negative.
        {150, 96, 15, 40, 40, 39, {6, 11, 6, 26}, {-16, 6, 60, 32}, {68, 6, 144, 32}},
    };
    // The label is centred on the buttons, not on the bar: a text 30 high beside buttons 26 high
    // starts at 6 - 2 = 4. In the narrow case the label would end at -16 - 8 = -24, so its right
    // edge is held at its left edge, 6.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " at " << c.dpi);
        const update::UpdateBarPlaces p =
            update::UpdateBarGeometry(c.width, c.dpi, c.textHeight, c.actionText, c.notNowText);
        EXPECT_EQ(p.height, c.height);
        // RECT has no comparison of its own, so the four edges are compared one by one.
        auto same = [](const RECT& a, const RECT& b) {
            return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
        };
        EXPECT_TRUE(same(p.label, c.label)) << p.label.left << "," << p.label.top << "," << p.label.right << ","
                                            << p.label.bottom;
        EXPECT_TRUE(same(p.action, c.action)) << p.action.left << "," << p.action.right;
        EXPECT_TRUE(same(p.notNow, c.notNow)) << p.notNow.left << "," << p.notNow.right;
    }
    EXPECT_EQ(update::UpdateBarText(L"1.5"), L"Orvane 1.5 is available. You have 1.4.2.");
}

TEST(UpdateTexts, DialogContentByKind) {
    const std::wstring notes = L"Faster <a href=\"x\">start</a> and <A HREF=\"y\">more</A>; <b>bold</b> and a < b.";
    // A zero-width space after the "<" keeps an opening link tag in the notes from becoming a link
    // in the dialog, in small letters or capitals. Closing tags, other tags and a lone "<" stay as
    // they are. The literals are split after \x200B because "a" and "A" are hexadecimal digits and
    // would be read as part of the escape.
    const std::wstring safe = L"Faster <\x200B" L"a href=\"x\">start</a> and <\x200B" L"A HREF=\"y\">more</A>; "
                              L"<b>bold</b> and a < b.";
    struct Case {
        int kind;
        update::Manifest manifest;
        std::wstring content, footer, install;
    } cases[] = {
        {0, ManifestOf(L"1.5", notes, L"https://orvane.org/1.5"), L"You have Orvane 1.4.2.\n\n" + safe,
         L"<a href=\"https://orvane.org/1.5\">More about Orvane 1.5</a>", L"Install and Restart"},
        {1, ManifestOf(L"1.5"),
         L"You have Orvane 1.4.2. This is a portable copy, so it doesn't update itself: download the new zip and "
         L"unpack it over this folder.",
         L"", L"Open the Download Page"},
        {2, ManifestOf(L"1.5", L"Fixes."),
         L"You have Orvane 1.4.2. This copy wasn't installed by Orvane's setup, so it can't update itself.\n\nFixes.",
         L"", L"Open the Download Page"},
    };
    // Only the first case has a page, and so a footer. The second has no notes, and its content
    // must end without the blank line that otherwise comes before them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const update::UpdateDialogTexts texts = update::UpdateDialogContent(c.manifest, c.kind);
        EXPECT_EQ(texts.instruction, L"Orvane 1.5 is available");
        EXPECT_EQ(texts.content, c.content);
        EXPECT_EQ(texts.footer, c.footer);
        EXPECT_EQ(texts.install, c.install);
        EXPECT_EQ(texts.skip, L"Skip This Version");
    }

    struct UpToDate {
        const wchar_t* announced;
        std::wstring content;
    } upToDate[] = {
        {L"1.4", L"It's newer than the latest release, 1.4."},
        {L"1.4.2.0", L"It's the latest version."},
        {L"1.4.2", L"It's the latest version."},
        {L"1.4.1.9", L"It's newer than the latest release, 1.4.1.9."},
    };
    for (const UpToDate& u : upToDate) EXPECT_EQ(update::UpToDateContent(ManifestOf(u.announced)), u.content);
}

class UpdateReport : public testsupport::WindowTest {};

// ReportInstall compares the version noted under "Installing" with the running 1.4.2. If the
// running one is at least as new, the frame gets a notice and the setup file is deleted; if not,
// or if the note is no version, a message box names the log and the file stays. Both keys go in
// either case, which is what makes the report come once.
TEST_F(UpdateReport, OnceAfterTheSetupRan) {
    testsupport::TempDir temp;
    SetSettingsPathForTests(temp / L"Orvane.ini");
    update::SetTempFolderForTests(temp.Path());
    // Static, because only its address is handed over: an ASSERT in the loop leaves the test
    // before the hooks are taken back, and the address must still be valid then.
    static dialogs::Hooks hooks;
    hooks.message = [](dialogs::MessageKind kind, HWND, const std::wstring& instruction, const std::wstring& content) {
        g_boxes.push_back({kind, instruction, content});
    };
    dialogs::SetHooksForTests(&hooks);
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    const std::wstring log = temp / L"Orvane update\\Orvane-1.5-setup.log";
    struct Case {
        const wchar_t* installing;  // null: no key
        bool updated;
        bool reported;
    } cases[] = {{L"1.4.2", true, true}, {L"1.4", true, true}, {L"1.5", false, true},
                 {L"soon", false, true}, {nullptr, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.installing ? ToUtf8(c.installing) : "none");
        g_boxes.clear();
        frame->noticeText.clear();
        EnsureFolder(temp / L"Orvane update");
        // Written again for every case, since a successful report deletes it.
        WriteWholeFile(temp / L"Orvane update\\Orvane-1.5-setup.exe", "setup");
        if (c.installing) {
            SettingsFile.SetString(L"Update", L"Installing", c.installing);
            SettingsFile.SetString(L"Update", L"Log", log);
        }
        update::ReportInstall();
        // The default "-" tells a removed key from one that is there but empty.
        EXPECT_EQ(SettingsFile.GetString(L"Update", L"Installing", L"-"), L"-");
        EXPECT_EQ(SettingsFile.GetString(L"Update", L"Log", L"-"), L"-");
        // The notice names the running version, not the noted one: with "1.4" under Installing it
        // still says 1.4.2.
        EXPECT_EQ(frame->noticeText, c.updated ? L"Orvane was updated to 1.4.2." : L"");
        EXPECT_EQ(FileExists(temp / L"Orvane update\\Orvane-1.5-setup.exe"), !c.updated);
        // The test of reported also keeps the null of the last case from reaching the std::wstring
        // made below.
        if (c.reported && !c.updated) {
            ASSERT_EQ(g_boxes.size(), 1u);
            EXPECT_EQ(g_boxes[0].instruction, L"Orvane wasn't updated to " + std::wstring(c.installing));
            EXPECT_EQ(g_boxes[0].content, L"This is still Orvane 1.4.2. What the setup did is in its log, " + log +
                                              L". Help > Check for Updates can try again.");
        } else {
            EXPECT_TRUE(g_boxes.empty());
        }
        // Reported once: a second start says nothing.
        g_boxes.clear();
        frame->noticeText.clear();
        update::ReportInstall();
        EXPECT_TRUE(g_boxes.empty());
        EXPECT_EQ(frame->noticeText, L"");
    }
    dialogs::SetHooksForTests(nullptr);
    update::SetTempFolderForTests(L"");
    SetSettingsPathForTests(L"");
    SettingsFile.RemoveSection(L"Update");
    DestroyWindows();
    ForgetDocuments();
}

class UpdateBars : public testsupport::WindowTest {
protected:
    // Runs after a failed ASSERT as well, so neither a pending update nor a dismissal reaches the
    // next test, where it would change which bars show.
    void TearDown() override {
        update::PendingUpdate.reset();
        update::UpdateBarDismissed = false;
        DestroyWindows();
        ForgetDocuments();
    }
    // False both for a frame that has no bar and for one whose bar is hidden. IsWindowVisible
    // looks at the parents too, so the frame itself must be visible.
    static bool Shown(Frame* frame) {
        HWND bar = ext::UpdateBarOf(frame);
        return bar && IsWindowVisible(bar);
    }
};

TEST_F(UpdateBars, ShownInEveryWindowButDistractionFreeUntilNotNow) {
    Frame* first = NewFrameWithUntitled(UiMode::Advanced);
    Frame* second = NewFrameWithUntitled(UiMode::Simple);
    Frame* quiet = NewFrameWithUntitled(UiMode::Advanced);
    quiet->distractionFree = true;
    // Laid out once with nothing pending, to show that the bars seen later come from the pending
    // update.
    update::LayoutAllFrames();
    EXPECT_FALSE(Shown(first) || Shown(second) || Shown(quiet));

    update::PendingUpdate = ManifestOf(L"1.5");
    update::LayoutAllFrames();
    EXPECT_TRUE(Shown(first));
    EXPECT_TRUE(Shown(second));
    EXPECT_FALSE(Shown(quiet));
    HWND bar = ext::UpdateBarOf(first);
    wchar_t text[200] = {};
    // In the bar, 100 is the label, 101 the action button and 102 Not Now.
    GetWindowTextW(GetDlgItem(bar, 100), text, 200);
    EXPECT_STREQ(text, L"Orvane 1.5 is available. You have 1.4.2.");
    GetWindowTextW(GetDlgItem(bar, 101), text, 200);
    EXPECT_STREQ(text, L"Details...");  // not installed by the setup
    GetWindowTextW(bar, text, 200);
    EXPECT_STREQ(text, L"Update available");
    // The bar takes the top of the area below the tool bar: the editor starts below it.
    RECT barRect, editorRect;
    GetWindowRect(bar, &barRect);
    // Both rectangles are in screen coordinates, so they can be compared though the windows have
    // different parents.
    GetWindowRect(first->panes[0].view.hwnd, &editorRect);
    EXPECT_GE(editorRect.top, barRect.bottom);

    // "Not Now" in one window hides every bar for the rest of the run.
    SendMessageW(bar, WM_COMMAND, MAKEWPARAM(102, 0), reinterpret_cast<LPARAM>(GetDlgItem(bar, 102)));
    EXPECT_TRUE(update::UpdateBarDismissed);
    EXPECT_FALSE(Shown(first) || Shown(second) || Shown(quiet));
    // A window closed forgets its bar.
    DestroyWindow(second->hwnd);
    testsupport::Pump();
    EXPECT_EQ(ext::UpdateBarOf(second), nullptr);
}

// Bars are kept by window: one left behind by a closed window would be handed, gone with it, to the next
// window made at the same address.
TEST_F(UpdateBars, AWindowClosedWhileItsBarShowsLeavesNoneBehind) {
    // Set before the frame is made, so the new window shows its bar without a call of
    // LayoutAllFrames.
    update::PendingUpdate = ManifestOf(L"1.5");
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_TRUE(Shown(frame));
    DestroyWindow(frame->hwnd);
    testsupport::Pump();
    EXPECT_EQ(ext::UpdateBarOf(frame), nullptr);
}

// On the bar's buttons, before the accelerators: Tab goes to the other button, Esc back to the editor, and
// Enter presses the button (here Not Now, which hides every bar).
TEST_F(UpdateBars, KeysOnTheButtons) {
    update::PendingUpdate = ManifestOf(L"1.5");
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_TRUE(Shown(frame));
    HWND bar = ext::UpdateBarOf(frame);
    HWND action = GetDlgItem(bar, 101), notNow = GetDlgItem(bar, 102);
    // Hands the key straight to PreTranslateMessage, past the message queue; true means the key
    // was taken there and goes no further.
    auto press = [](HWND to, WPARAM key) {
        MSG msg{to, WM_KEYDOWN, key, 0};
        return PreTranslateMessage(TheApp, msg);
    };
    // Where the keys leave the focus is looked at while another test's program may take the activation,
    // and this thread's focus with it: a try in which that happened is made again.
    testsupport::AgainIfAnotherProgramCameInFront([&] {
        // Each try starts by giving the focus to the action button, so the steps can be repeated.
        // Enter is pressed outside, since it dismisses the bar and a second try would find no
        // button to focus.
        ASSERT_EQ(testsupport::GiveFocus(frame->hwnd, action), action);
        EXPECT_TRUE(press(action, VK_TAB));
        EXPECT_EQ(GetFocus(), notNow);
        EXPECT_TRUE(press(notNow, VK_ESCAPE));
        EXPECT_EQ(GetFocus(), frame->panes[frame->activePane].view.hwnd);
    });
    // Tab and Esc only move the focus; the bar is still up for the Enter that follows.
    EXPECT_FALSE(update::UpdateBarDismissed);
    EXPECT_TRUE(press(notNow, VK_RETURN));
    EXPECT_TRUE(update::UpdateBarDismissed);
    EXPECT_FALSE(Shown(frame));
}

namespace {
std::vector<std::wstring> g_started;
bool g_shellAgrees = true;
// Takes the place of the shell: it notes what would be opened, starts nothing, and answers as
// g_shellAgrees says, so a refusal by Windows can be played too.
bool RecordStart(std::wstring_view, std::wstring_view file, std::wstring_view, std::wstring_view) {
    g_started.emplace_back(file);
    return g_shellAgrees;
}
}  // namespace

TEST_F(UpdateReport, DownloadPageAndStoreCopy) {
    testsupport::TempDir temp;
    SetSettingsPathForTests(temp / L"Orvane.ini");
    static dialogs::Hooks hooks;
    hooks.message = [](dialogs::MessageKind kind, HWND, const std::wstring& instruction, const std::wstring& content) {
        g_boxes.push_back({kind, instruction, content});
    };
    dialogs::SetHooksForTests(&hooks);
    SetShellStarterForTests(RecordStart);
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);

    // Not installed by the setup: the first button opens the release's page, else the download page.
    struct Case {
        int answer;
        std::wstring page;
        std::vector<std::wstring> started;
        bool skipped;
    } cases[] = {
        {100, L"https://orvane.org/orvane/1.5", {L"https://orvane.org/orvane/1.5"}, false},
        {100, L"", {L"https://orvane.org/orvane/"}, false},
        {101, L"https://orvane.org/orvane/1.5", {}, true},
        {8, L"", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        g_started.clear();
        update::UpdateBarDismissed = false;
        update::PendingUpdate = ManifestOf(L"1.5", L"", c.page);
        SettingsFile.RemoveKey(L"Update", L"Skip");
        static int answer;
        answer = c.answer;
        update::SetUpdateDialogForTests([](const update::UpdateDialogTexts& texts) {
            EXPECT_EQ(texts.install, L"Open the Download Page");
            return answer;
        });
        update::ShowUpdateDialog(frame, *update::PendingUpdate);
        EXPECT_EQ(g_started, c.started);
        EXPECT_EQ(SettingsFile.GetString(L"Update", L"Skip", L""), c.skipped ? L"1.5" : L"");
        // Skipping stores the version and drops the pending update, so the bar has nothing left to
        // show and needs no dismissal. Opening the page, or leaving with 8, keeps the update
        // pending and dismisses the bar instead.
        EXPECT_EQ(update::PendingUpdate.has_value(), !c.skipped);
        EXPECT_EQ(update::UpdateBarDismissed, !c.skipped);
        EXPECT_FALSE(update::UpdateBusy);
    }
    update::SetUpdateDialogForTests({});
    update::PendingUpdate.reset();
    update::UpdateBarDismissed = false;

    // A store copy: Check for Updates opens the Store's page, and says so when it cannot.
    SetPackageFamilyNameForTests(L"Orvane_abc123");
    for (bool agrees : {true, false}) {
        g_started.clear();
        g_boxes.clear();
        g_shellAgrees = agrees;
        ext::CheckForUpdates(frame);
        EXPECT_EQ(g_started, std::vector<std::wstring>{L"ms-windows-store://downloadsandupdates"});
        if (agrees) {
            EXPECT_TRUE(g_boxes.empty());
        } else {
            ASSERT_EQ(g_boxes.size(), 1u);
            EXPECT_EQ(g_boxes[0].kind, dialogs::MessageKind::Info);
            EXPECT_EQ(g_boxes[0].instruction, L"The Microsoft Store updates this copy of Orvane");
            EXPECT_EQ(g_boxes[0].content, L"It says whether there is a newer version, but Windows couldn't open it.");
        }
    }
    // Handing over to the Store is no check of the updater's own, so no time is recorded.
    EXPECT_EQ(SettingsFile.GetString(L"Update", L"LastCheck", L"-"), L"-");
    // The loop ends with the refusing shell, so the default is put back.
    g_shellAgrees = true;
    SetPackageFamilyNameForTests(nullptr);
    SetShellStarterForTests(nullptr);
    dialogs::SetHooksForTests(nullptr);
    SetSettingsPathForTests(L"");
    SettingsFile.RemoveSection(L"Update");
    DestroyWindows();
    ForgetDocuments();
}
