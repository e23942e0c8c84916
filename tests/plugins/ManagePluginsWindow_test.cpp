// The Manage Plugins dialog driven as a user would, against the loopback stand-in of Orvane's web service
// (tests/ai/claude_test_server.py): the catalogue fetched when the dialog opens, installing, turning off and
// removing, the failures and their boxes, a held fetch, a download cancelled by closing, a folder install,
// and a system that refuses the worker thread.
#include "support/RecordingPropServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "base/Http.h"
#include "base/Json.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "dialogs/DialogTestSupport.h"
#include "dialogs/Dialogs.h"
#include "plugins/Catalogue.h"
#include "plugins/ManagePlugins.h"
#include "plugins/Plugins.h"
#include "scripting/ScriptTest.h"
#include "scripting/Scripting.h"
#include "shell/CommandTable.h"
#include "support/TestSupport.h"
#include "support/ClaudeServer.h"

namespace {

using namespace plugins;

using claudeserver::ServerPort;
using claudeserver::Origin;

// Opens the dialog through the frame's command and works its controls with window messages, while
// a local HTTP server answers from a scripted session. A test asks for a session, stores its
// catalogue address in the settings and then calls Run, whose callback acts on the open dialog
// from a watcher's thread. Hooks set in SetUp stand in for message boxes, questions, the folder
// picker and accessibility alerts, and write what they were given to one shared record. That
// record is guarded by a mutex because the dialog's thread fills it while the watcher reads. SetUp
// empties it, so a test sees only its own entries.
http::Response Send(const std::wstring& url, const std::string& body = {}) {
    http::Request request;
    request.url = url;
    // The body decides the method, so a POST with nothing to say still has to send something, as
    // the release of a held fetch does with "{}".
    request.method = body.empty() ? L"GET" : L"POST";
    request.body = body;
    return http::Send(request);
}

std::wstring NewSession(const std::string& scenarios) {
    // The scenarios are pasted into a JSON array, so the caller's text brings its own quotes:
    // "held" with its quotes becomes {"scenarios":["held"]}.
    const http::Response r = Send(Origin() + L"/control", R"({"scenarios":[)" + scenarios + "]}");
    const std::optional<json::Value> answer = json::Parse(r.body);
    // An answer that is not JSON gives an empty address.
    return answer ? Origin() + L"/session/" + ToWide(answer->Get("session").text) : std::wstring();
}

// How many requests of the session asked for a path ending in the text.
size_t Requests(const std::wstring& base, const std::string& ending) {
    // The log is fetched anew on each call, so the count can be polled. A log that cannot be
    // parsed counts as 0.
    const std::optional<json::Value> log = json::Parse(Send(base + L"/log").body);
    size_t count = 0;
    for (size_t i = 0; log && i < log->Size(); ++i) {
        const std::string path = log->At(i).Get("path").text;
        // The size is compared first because the subtraction would wrap around for a path shorter
        // than the ending.
        if (path.size() >= ending.size() && path.compare(path.size() - ending.size(), ending.size(), ending) == 0)
            ++count;
    }
    return count;
}

// Waits for the condition on the watcher's thread; bounded only so that a fault fails instead of hanging.
bool WaitFor(const std::function<bool()>& done) {
    // 3000 turns of 20 ms make at least 60 seconds before the failure is recorded. Callers still
    // have to check the result to stop their own steps.
    for (int i = 0; i < 3000; ++i) {
        if (done()) return true;
        Sleep(20);
    }
    ADD_FAILURE() << "the dialog did not get there";
    return false;
}

// What the dialog's questions and boxes were asked, from the dialog's thread.
struct Recorded {
    std::mutex mutex;
    std::vector<InstallQuestion> questions;
    // What the replaced installation question returns: true installs, false declines.
    bool answer = true;
    std::vector<std::pair<std::wstring, std::wstring>> boxes;  // instruction, content
    std::vector<std::wstring> askButtons, askInstructions;
    std::vector<std::wstring> picks, pickStarts;              // answers of the folder picker, in turn
    // Filled together with announced, so the same index in both belongs to the same alert.
    std::vector<HWND> alerts;
    std::vector<std::wstring> announced;  // the status line's text at each of its alerts
    // Atomic because the message hook counts without taking the mutex. The first counts only the
    // messages that arrived while the dialog was still visible.
    std::atomic<int> downloadEndsSeenOpen{0}, downloadEndsSeen{0};
};
// The replacement hooks capture nothing, so they reach the record through this function.
Recorded& Rec() {
    static Recorded recorded;
    return recorded;
}

// The status line's texts announced so far.
std::vector<std::wstring> Announced() {
    // The copy is made under the lock, so the caller can index it while the dialog's thread adds
    // more.
    std::lock_guard<std::mutex> lock(Rec().mutex);
    return Rec().announced;
}

// Runs when the hooked thread takes a message from its queue. Checking for PM_REMOVE keeps a
// message that is first peeked at and later removed from being counted twice. Visibility is read
// before the message is dispatched, so it tells whether the dialog was still open when the
// download reported its end.
LRESULT CALLBACK WatchMessages(int code, WPARAM wParam, LPARAM lParam) {
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && msg->message == kDownloadEnded) {
        ++Rec().downloadEndsSeen;
        if (IsWindowVisible(msg->hwnd)) ++Rec().downloadEndsSeenOpen;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A view of the open dialog that keeps nothing but the window handle, so its answers come fresh
// from the controls. Its messages go through SendMessageW, which returns only after the dialog's
// thread has handled them. What a handler does directly can therefore be checked right after the
// call, while the work of a worker thread has to be waited for.
struct Dialog {
    HWND w;
    HWND Item(int id) const { return GetDlgItem(w, id); }
    std::wstring Text(int id) const { return dialogtest::WindowText(Item(id)); }
    std::wstring Status() const { return Text(kPluginsStatus); }
    bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }
    // Sends the command itself instead of clicking the control, so it reaches the dialog even when
    // the button is disabled. Tests that care check Enabled as well.
    void Press(int id) const { SendMessageW(w, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id))); }
    int Rows() const { return static_cast<int>(SendMessageW(Item(kPluginsList), LVM_GETITEMCOUNT, 0, 0)); }
    std::wstring Cell(int row, int column) const { return dialogtest::ListText(Item(kPluginsList), row, column); }
    std::vector<std::wstring> Row(int row) const {
        return {Cell(row, 0), Cell(row, 1), Cell(row, 2), Cell(row, 3)};
    }
    // Compares the name column exactly and gives -1 when no row matches. Row numbers can change
    // when the list is filled again, so tests look a row up after an action.
    int Find(const std::wstring& name) const {
        for (int i = 0; i < Rows(); ++i)
            if (Cell(i, 0) == name) return i;
        return -1;
    }
    int SelectedRow() const {
        // Starting at -1 searches from the first row. The result is -1 when nothing is selected.
        return static_cast<int>(SendMessageW(Item(kPluginsList), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    }
    void Select(const std::wstring& name) const {
        const int row = Find(name);
        // A missing name ends only this function, so the test goes on with the old selection and
        // the failure recorded.
        ASSERT_GE(row, 0) << ToUtf8(name);
        LVITEMW state{};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(Item(kPluginsList), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
    }
    // Waits only for the fetching text to go away. It is true after a failed fetch too, so the
    // test has to check the status or the rows to know how the fetch went.
    bool FetchEnded() const {
        return WaitFor([&] { return Status() != L"Getting Orvane's plugin catalogue..."; });
    }
};

// Gives a test its own plugins folder, clean plug-in settings and replaced dialogs. The settings,
// the known catalogue and the hooks live outside the fixture, so they are reset here and would
// otherwise carry over from one test to the next.
class ManagePluginsWindow : public scripttest::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // A fatal failure in SetUp makes gtest skip the test's body, so a missing server gives
        // this message instead of a series of timeouts.
        ASSERT_NE(ServerPort(), 0) << "claude_test_server.port is missing: run the tests through ctest, whose "
                                      "fixture starts tests/ai/claude_test_server.py";
        // The server's key is asked for anew for each test, and TearDown clears it again.
        TheSettings.TestKey = ToWide(Send(Origin() + L"/key").body);
        SettingsFile.RemoveSection(L"Plugins");
        SetPluginsFolder(root.Path());
        // A catalogue kept by an earlier test would fill the list before this test's own fetch has
        // ended.
        ForgetCatalogueForTests();
        Recorded& r = Rec();
        r.questions.clear();
        r.answer = true;
        r.boxes.clear();
        r.askButtons.clear();
        r.askInstructions.clear();
        r.picks.clear();
        r.pickStarts.clear();
        r.alerts.clear();
        r.announced.clear();
        r.downloadEndsSeen = r.downloadEndsSeenOpen = 0;
        // Static because only its address is handed over, and the hooks are called long after
        // SetUp has returned.
        static dialogs::Hooks hooks;
        // Recording instead of showing matters here: a real box would wait for a user and stop the
        // dialog's thread.
        hooks.message = [](dialogs::MessageKind, HWND, const std::wstring& instruction, const std::wstring& content) {
            std::lock_guard<std::mutex> lock(Rec().mutex);
            Rec().boxes.emplace_back(instruction, content);
        };
        hooks.ask = [](HWND, const std::wstring& instruction, const std::wstring&, const std::vector<std::wstring>& buttons) {
            std::lock_guard<std::mutex> lock(Rec().mutex);
            Rec().askInstructions.push_back(instruction);
            Rec().askButtons = buttons;
            // Answers with the first button, index 0. For the removal question that is Remove, so
            // the removal goes ahead.
            return 0;
        };
        hooks.pickFolder = [](HWND, const std::wstring& start, const std::wstring& title) {
            EXPECT_EQ(title, L"Install Plugin from Folder");
            std::lock_guard<std::mutex> lock(Rec().mutex);
            Rec().pickStarts.push_back(start);
            // With no picks left the picker answers as if cancelled, just as it does for an empty
            // entry in the list.
            if (Rec().picks.empty()) return std::wstring();
            std::wstring pick = Rec().picks.front();
            Rec().picks.erase(Rec().picks.begin());
            return pick;
        };
        dialogs::SetHooksForTests(&hooks);
        SetConfirmInstallForTests([](HWND, const InstallQuestion& question) {
            std::lock_guard<std::mutex> lock(Rec().mutex);
            Rec().questions.push_back(question);
            return Rec().answer;
        });
        // The text is read while the alert is being raised, so a status that is replaced a moment
        // later is still recorded.
        SetWinEventSinkForTests([](DWORD event, HWND window, LONG object, LONG child) {
            EXPECT_EQ(event, static_cast<DWORD>(EVENT_SYSTEM_ALERT));
            EXPECT_EQ(object, OBJID_CLIENT);
            EXPECT_EQ(child, CHILDID_SELF);
            std::lock_guard<std::mutex> lock(Rec().mutex);
            Rec().alerts.push_back(window);
            Rec().announced.push_back(dialogtest::WindowText(window));
        });
    }
    void TearDown() override {
        SetConfirmInstallForTests(nullptr);
        SetWinEventSinkForTests(nullptr);
        // Worker threads must be able to start again for the next test.
        FailWorkerStartsForTests(false);
        ScriptTest::TearDown();
        TheSettings.TestKey.clear();
        SettingsFile.RemoveSection(L"Plugins");
        SetPluginsFolder(L"");
        ForgetCatalogueForTests();
        PluginsDisabled = false;
    }
    // Has to be called before Run, because the dialog reads the address for the fetch it starts on
    // opening.
    void UseCatalogueAt(const std::wstring& base) {
        SettingsFile.SetString(L"Plugins", L"Url", base + L"/orvane/plugins.json");
    }
    // The command returns once the dialog has closed, so each callback here ends by sending
    // IDCANCEL. A failed ASSERT inside a callback leaves only the callback.
    bool Run(Frame* frame, const std::function<void(const Dialog&)>& act) {
        return dialogtest::RunActed([&] { frame->RunCommand(cmd::PluginsManage); },
                                    [&](HWND window) { act(Dialog{window}); });
    }
    // The names are not sorted, which is enough while a test expects at most one folder.
    std::vector<std::wstring> FolderNames() const {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW fd;
        HANDLE find = FindFirstFileW((root.Path() + L"\\*").c_str(), &fd);
        if (find == INVALID_HANDLE_VALUE) return names;
        do {
            if (wcscmp(fd.cFileName, L".") && wcscmp(fd.cFileName, L"..")) names.push_back(fd.cFileName);
        } while (FindNextFileW(find, &fd));
        FindClose(find);
        return names;
    }
    testsupport::TempDir root;
};

const std::wstring kNotNamed =
    L"The download isn't the plugin Orvane's catalogue names, so it wasn't used. Try again later.";

TEST_F(ManagePluginsWindow, InstallTurnOffAndRemoveFromTheCatalogue) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    UseCatalogueAt(NewSession(R"("catalogue")"));

    ASSERT_TRUE(Run(frame, [&](const Dialog& d) {
        ASSERT_TRUE(d.FetchEnded());
        EXPECT_EQ(d.Status(), L"");
        // The expected rows are in alphabetical order and compared by position, so this also
        // checks the sorting of the list.
        const std::wstring names[] = {L"Plugin changed", L"Plugin longer",  L"Plugin slow", L"Plugin stray",
                                      L"Plugin theme",   L"Plugin version", L"Word Count"};
        ASSERT_EQ(d.Rows(), static_cast<int>(std::size(names)));
        for (int i = 0; i < d.Rows(); ++i)
            EXPECT_EQ(d.Row(i), (std::vector<std::wstring>{names[i], L"1.2", L"Not installed", L"Catalogue"}));
        EXPECT_EQ(d.SelectedRow(), 0);
        EXPECT_TRUE(d.Enabled(kPluginsInstall));

        // A tampered package and one holding a file no plug-in may hold: their boxes, nothing written.
        d.Select(L"Plugin changed");
        // The count before the press is the index of the first announcement after it: with two so
        // far, the new one is at [2].
        const size_t announced = Announced().size();
        d.Press(kPluginsInstall);
        // The download may end (and clear the status line) before this thread looks: the status shown
        // is read from its announcement, made as it was shown.
        ASSERT_GT(Announced().size(), announced);
        EXPECT_EQ(Announced()[announced], L"Downloading Plugin changed 1.2...");
        ASSERT_TRUE(WaitFor([] { std::lock_guard<std::mutex> l(Rec().mutex); return Rec().boxes.size() == 1; }));
        d.Select(L"Plugin stray");
        // The box is recorded before the dialog has finished with the failed download, so the next
        // press has to wait until Install is usable again.
        ASSERT_TRUE(WaitFor([&] { return d.Enabled(kPluginsInstall); }));
        d.Press(kPluginsInstall);
        ASSERT_TRUE(WaitFor([] { std::lock_guard<std::mutex> l(Rec().mutex); return Rec().boxes.size() == 2; }));
        ASSERT_TRUE(WaitFor([&] { return d.Enabled(kPluginsInstall); }));
        // A failed download is told in its box and leaves no text in the status line.
        EXPECT_EQ(d.Status(), L"");

        d.Select(L"Word Count");
        d.Press(kPluginsInstall);
        ASSERT_TRUE(WaitFor([&] { return d.Status() == L"Word Count 1.2 is installed."; }));
        // The row is looked up again because the installation changes the list, and the selection
        // has to follow the plug-in.
        const int row = d.Find(L"Word Count");
        EXPECT_EQ(d.Row(row), (std::vector<std::wstring>{L"Word Count", L"1.2", L"On", L"Catalogue"}));
        EXPECT_EQ(d.SelectedRow(), row);
        EXPECT_EQ(d.Text(kPluginsToggle), L"Turn O&ff");
        EXPECT_TRUE(d.Enabled(kPluginsRemove));
        d.Press(IDCANCEL);
    }));
    {
        Recorded& r = Rec();
        // The record is read without the lock from here on, as the dialog has closed and its
        // callback is done.
        ASSERT_EQ(r.boxes.size(), 2u);
        EXPECT_EQ(r.boxes[0], std::make_pair(std::wstring(L"Plugin changed couldn't be downloaded"), kNotNamed));
        EXPECT_EQ(r.boxes[1].first, L"Plugin stray couldn't be downloaded");
        // The text has to name the file that caused the refusal.
        EXPECT_NE(r.boxes[1].second.find(L"tools/run.exe"), std::wstring::npos) << ToUtf8(r.boxes[1].second);
        // Three installations were tried but only one question was asked: the two bad packages
        // were refused before the user had to decide.
        ASSERT_EQ(r.questions.size(), 1u);
        EXPECT_EQ(r.questions[0].instruction, L"Install Word Count 1.2?");
        EXPECT_TRUE(r.questions[0].warning);
        // Cancel is not the default for a catalogue plug-in with code. The folder test below
        // expects the opposite.
        EXPECT_FALSE(r.questions[0].cancelIsDefault);
        EXPECT_NE(r.questions[0].content.find(L"It was reviewed for Orvane's catalogue."), std::wstring::npos);
        // Every status text was announced, on the status line.
        ASSERT_FALSE(r.alerts.empty());
    }
    // The whole list is compared, so a working folder or a trace of the two refused packages would
    // fail here too.
    EXPECT_EQ(FolderNames(), std::vector<std::wstring>{L"word-count"});
    const std::wstring folder = root.Path() + L"\\word-count\\";
    const struct {
        const wchar_t* file;
        const char* bytes;
    } files[] = {
        {L"plugin.json", R"({"id": "word-count", "name": "Word Count", "version": "1.2", "orvane": "1.0"})"},
        {L"main.lua", "orvane.register('Count', function() end)\n"},
        {L"themes\\paper.ini", "[Theme]\nName=Paper\n"},
    };
    for (const auto& f : files) {
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(folder + f.file, bytes)) << ToUtf8(f.file);
        EXPECT_EQ(bytes, f.bytes) << ToUtf8(f.file);
    }
    // The settings remember which plug-ins came from the catalogue. The list of those turned off
    // must stay empty, since a new plug-in starts on.
    EXPECT_EQ(ReadList(L"Catalogue"), std::vector<std::string>{"word-count"});
    EXPECT_TRUE(ReadList(L"Off").empty());
    // Only its presence is checked, not its value.
    EXPECT_FALSE(SettingsFile.GetString(L"Plugins", L"LastCheck", L"").empty());
    // The command is there as soon as the dialog has closed, its name led by the plug-in's.
    EXPECT_EQ(RegisteredScriptCommands(), std::vector<std::wstring>{L"Word Count: Count"});

    // Turned off: stored, and its command goes.
    ASSERT_TRUE(Run(frame, [&](const Dialog& d) {
        ASSERT_TRUE(d.FetchEnded());
        d.Select(L"Word Count");
        d.Press(kPluginsToggle);
        // Needs no waiting: turning a plug-in off is finished when the press returns, unlike a
        // download.
        EXPECT_EQ(d.Status(), L"Word Count is off.");
        EXPECT_EQ(d.Cell(d.SelectedRow(), 2), L"Off");
        EXPECT_EQ(d.Text(kPluginsToggle), L"Turn O&n");
        d.Press(IDCANCEL);
    }));
    EXPECT_EQ(SettingsFile.GetString(L"Plugins", L"Off", L""), L"word-count");
    EXPECT_TRUE(RegisteredScriptCommands().empty());

    // Removed: both lists forget it; the catalogue's row stays, selected.
    ASSERT_TRUE(Run(frame, [&](const Dialog& d) {
        ASSERT_TRUE(d.FetchEnded());
        d.Select(L"Word Count");
        d.Press(kPluginsRemove);
        EXPECT_EQ(d.Status(), L"Word Count is removed.");
        const int row = d.SelectedRow();
        // The plug-in is still in the catalogue, so its row turns back to Not installed instead of
        // going away.
        EXPECT_EQ(d.Row(row), (std::vector<std::wstring>{L"Word Count", L"1.2", L"Not installed", L"Catalogue"}));
        d.Press(IDCANCEL);
    }));
    EXPECT_EQ(Rec().askInstructions, std::vector<std::wstring>{L"Remove Word Count?"});
    EXPECT_EQ(Rec().askButtons, std::vector<std::wstring>{L"Remove"});
    EXPECT_TRUE(FolderNames().empty());
    // With "(none)" as the default, a key that is gone can be told from one left behind with an
    // empty value.
    EXPECT_EQ(SettingsFile.GetString(L"Plugins", L"Off", L"(none)"), L"(none)");
    EXPECT_EQ(SettingsFile.GetString(L"Plugins", L"Catalogue", L"(none)"), L"(none)");
}

TEST_F(ManagePluginsWindow, FailedAndHeldFetchesAndClosingDuringADownload) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);

    // A 404: the status says so and the list stays empty.
    UseCatalogueAt(NewSession(R"("status:404")"));
    ASSERT_TRUE(Run(frame, [&](const Dialog& d) {
        ASSERT_TRUE(d.FetchEnded());
        EXPECT_EQ(d.Status(),
                  L"Orvane's plugin catalogue couldn't be fetched: Orvane's website answered with HTTP status 404.");
        EXPECT_EQ(d.Rows(), 0);
        EXPECT_EQ(d.Text(kPluginsAbout),
                  L"No plugins are installed. Those in Orvane's catalogue appear here once it has been fetched.");
        EXPECT_FALSE(d.Enabled(kPluginsInstall));
        // Installing from a folder needs no catalogue, so it stays usable after a failed fetch.
        EXPECT_TRUE(d.Enabled(kPluginsFromFolder));
        d.Press(IDCANCEL);
    }));
    // A failed fetch must not leave an empty catalogue behind as if one had been received.
    EXPECT_FALSE(LastCatalogue().has_value());

    // A catalogue known from earlier in the run; the dialog's own fetch is held by the server.
    const std::wstring earlier = NewSession(R"("catalogue")");
    UseCatalogueAt(earlier);
    // Fetched directly, without the dialog, and kept below, so the next dialog has rows to select
    // while its own fetch is still running.
    Check check = Fetch(CatalogueUrl(), update::TrustedKeys(CatalogueUrl()), nullptr);
    ASSERT_TRUE(check.ok);
    KeepCatalogue(std::move(check.entries));
    const std::wstring held = NewSession(R"("held")");
    // The address changes only after the first fetch, so the dialog asks the held session and not
    // the earlier one.
    UseCatalogueAt(held);
    // The hook covers this thread's messages only, which works because the dialog runs on the
    // thread that calls Run.
    const HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, WatchMessages, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    ASSERT_TRUE(Run(frame, [&](const Dialog& d) {
        // Once the server has logged the request, the fetch is known to be waiting there and the
        // status below cannot change by itself.
        ASSERT_TRUE(WaitFor([&] { return Requests(held, "/orvane/plugins.json") == 1; }));
        EXPECT_EQ(d.Status(), L"Getting Orvane's plugin catalogue...");
        d.Select(L"Plugin slow");
        EXPECT_TRUE(d.Enabled(kPluginsInstall));
        d.Press(kPluginsInstall);  // the fetch still runs: nothing happens
        EXPECT_EQ(d.Status(), L"Getting Orvane's plugin catalogue...");
        EXPECT_TRUE(d.Enabled(kPluginsFromFolder));
        // Lets the held answer go, and the fetch can end.
        Send(held + L"/release", "{}");
        ASSERT_TRUE(d.FetchEnded());
        // Shows that the press made during the fetch was dropped and not kept for later.
        EXPECT_EQ(Requests(held, "/p/slow"), 0u);

        // Esc while the slow package arrives: the dialog waits for the download to report.
        d.Select(L"Plugin slow");
        d.Press(kPluginsInstall);
        EXPECT_EQ(d.Status(), L"Downloading Plugin slow 1.2...");
        EXPECT_FALSE(d.Enabled(kPluginsFromFolder));
        // Closing before the request has arrived would test a download that had not begun, so the
        // log is watched first.
        ASSERT_TRUE(WaitFor([&] { return Requests(held, "/p/slow") == 1; }));
        SendMessageW(d.w, WM_COMMAND, IDCANCEL, 0);
    }));
    UnhookWindowsHookEx(hook);
    // Exactly one end was reported, and the dialog was still visible when it came. Had the window
    // closed at once, the second count would be 0.
    EXPECT_EQ(Rec().downloadEndsSeen.load(), 1);
    EXPECT_EQ(Rec().downloadEndsSeenOpen.load(), 1);
    // A cancelled download is no failure to tell the user about: no box, no question and nothing
    // in the plugins folder.
    EXPECT_TRUE(Rec().boxes.empty());
    EXPECT_TRUE(Rec().questions.empty());
    EXPECT_TRUE(FolderNames().empty());
}

TEST_F(ManagePluginsWindow, FromAFolderWithoutAWorkerThreadNamesAndDpi) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    testsupport::RecordingPropServices services;
    // In place before the dialog opens, so that the names it gives its controls are recorded.
    testsupport::PropServicesScope scope(&services);
    // Makes both the fetch on opening and the later download fail to start.
    FailWorkerStartsForTests(true);
    Entry fresh;
    fresh.manifest.id = "fresh";
    fresh.manifest.name = L"Fresh";
    fresh.manifest.versionText = L"1.0";
    fresh.manifest.version = {1, 0};
    fresh.manifest.oldest = {1, 0};
    // Kept by hand because the fetch cannot run, so there is still one catalogue row to press
    // Install on.
    KeepCatalogue({fresh});
    testsupport::TempDir source;
    const std::wstring bad = JoinPath(source.Path(), L"empty");
    const std::wstring good = JoinPath(source.Path(), L"local");
    EnsureFolder(bad);
    EnsureFolder(good);
    WriteWholeFile(JoinPath(good, L"plugin.json"), R"({"id":"local","name":"Local","version":"1.0","orvane":"1.0"})");
    WriteWholeFile(JoinPath(good, L"main.lua"), "orvane.register('Hi', function() end)\n");
    // One answer for each of the three presses below: cancelled, a folder without plugin.json, and
    // a valid plug-in.
    Rec().picks = {L"", bad, good};

    ASSERT_TRUE(Run(frame, [&](const Dialog& d) {
        EXPECT_EQ(dialogtest::WindowText(d.w), L"Plugins");
        const std::wstring* listName = services.Text(d.Item(kPluginsList), PROPID_ACC_NAME);
        const std::wstring* aboutName = services.Text(d.Item(kPluginsAbout), PROPID_ACC_NAME);
        ASSERT_TRUE(listName && aboutName);
        EXPECT_EQ(*listName, L"Plugins");
        EXPECT_EQ(*aboutName, L"About the plugin");

        // No thread for the fetch: said in the status line, every button usable.
        EXPECT_EQ(d.Status(), L"Orvane's plugin catalogue couldn't be fetched: Windows couldn't start a new thread "
                              L"for it.");
        EXPECT_EQ(d.Row(0), (std::vector<std::wstring>{L"Fresh", L"1.0", L"Not installed", L"Catalogue"}));
        d.Press(kPluginsInstall);
        EXPECT_EQ(d.Status(), L"Fresh couldn't be downloaded: Windows couldn't start a new thread for it.");
        EXPECT_TRUE(d.Enabled(kPluginsInstall));
        EXPECT_TRUE(d.Enabled(kPluginsFromFolder));

        // The picker cancelled: nothing at all.
        size_t alerts = Rec().alerts.size();
        d.Press(kPluginsFromFolder);
        EXPECT_EQ(Rec().alerts.size(), alerts);
        EXPECT_TRUE(Rec().boxes.empty());
        // Not a plug-in: its box.
        d.Press(kPluginsFromFolder);
        ASSERT_EQ(Rec().boxes.size(), 1u);
        EXPECT_EQ(Rec().boxes[0].first, bad + L" isn't a plugin Orvane can install");
        // A plug-in with Lua code: asked with Cancel first, installed, not from the catalogue.
        d.Press(kPluginsFromFolder);
        EXPECT_EQ(d.Status(), L"Local 1.0 is installed.");
        // One more alert after both presses: the refused folder gave only a box, and the
        // installation gave the status.
        EXPECT_EQ(Rec().alerts.size(), alerts + 1);
        EXPECT_EQ(Rec().alerts.back(), d.Item(kPluginsStatus));
        const int row = d.SelectedRow();
        EXPECT_EQ(d.Row(row), (std::vector<std::wstring>{L"Local", L"1.0", L"On", L"Folder, not reviewed"}));

        // At 144 DPI the fixed lengths grow by half and the window goes where it is told.
        RECT list96{};
        GetWindowRect(d.Item(kPluginsList), &list96);
        // WM_DPICHANGED carries the suggested window rectangle in lParam. The dialog has to take
        // its position from there, which the last checks compare with 100, 100.
        RECT suggested{100, 100, 1500, 1000};
        SendMessageW(d.w, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
        RECT list{}, about{}, install{}, status{}, close{}, folder{};
        GetWindowRect(d.Item(kPluginsList), &list);
        GetWindowRect(d.Item(kPluginsAbout), &about);
        GetWindowRect(d.Item(kPluginsInstall), &install);
        GetWindowRect(d.Item(kPluginsStatus), &status);
        GetWindowRect(d.Item(IDCANCEL), &close);
        GetWindowRect(d.Item(kPluginsFromFolder), &folder);
        // The dialog has to open at 96 DPI for this height. 144 / 96 is 1.5, so 220 becomes 330,
        // and the lengths below scale alike, such as a 28 pixel button becoming 42.
        EXPECT_EQ(list96.bottom - list96.top, 220);
        EXPECT_EQ(list.bottom - list.top, 330);
        EXPECT_EQ(about.top - list.bottom, 12);
        EXPECT_EQ(about.bottom - about.top, 156);
        EXPECT_EQ(install.top - about.bottom, 15);
        EXPECT_EQ(install.bottom - install.top, 42);
        EXPECT_EQ(folder.right, list.right);
        EXPECT_EQ(close.right, list.right);
        EXPECT_EQ(status.top - install.bottom, 18);
        RECT placed{};
        GetWindowRect(d.w, &placed);
        EXPECT_EQ(placed.left, 100);
        EXPECT_EQ(placed.top, 100);
        d.Press(IDCANCEL);
    }));
    // The picker starts in the folder picked last. Cancelling leaves the start as it was, while
    // the refused folder is still remembered for the third press.
    EXPECT_EQ(Rec().pickStarts, (std::vector<std::wstring>{L"", L"", bad}));
    ASSERT_EQ(Rec().questions.size(), 1u);
    EXPECT_EQ(Rec().questions[0].instruction, L"Install Local 1.0?");
    EXPECT_TRUE(Rec().questions[0].warning);
    // A plug-in from a folder was not reviewed, so pressing Enter without reading must not install
    // it.
    EXPECT_TRUE(Rec().questions[0].cancelIsDefault);
    // A folder installation must not enter the list of catalogue plug-ins, although its command is
    // registered in the same way.
    EXPECT_TRUE(ReadList(L"Catalogue").empty());
    EXPECT_EQ(RegisteredScriptCommands(), std::vector<std::wstring>{L"Local: Hi"});
}

}  // namespace
