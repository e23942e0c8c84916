// The Language Servers dialog driven as a user would: a watcher thread works its controls while it
// runs modally from Code > Configure Servers; OK writes "lsp.ini", Cancel leaves it alone.
#include "support/RecordingPropServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/IniFile.h"
#include "dialogs/DialogTestSupport.h"
#include "dialogs/Dialogs.h"
#include "lsp/Lsp.h"
#include "lsp/ServersDialog.h"
#include "lsp/Worker.h"
#include "shell/CommandTable.h"
#include "support/WindowTest.h"

namespace {

// A window handle with shorthands for what a user does and sees. The calls come from the watcher
// thread while the dialog's own thread runs its loop: SendMessageW returns only after the dialog
// has handled the message, so a check right after Press or Pick sees the result.
struct Dialog {
    HWND window;

    HWND Item(int id) const { return GetDlgItem(window, id); }
    // Sends the notification straight to the dialog instead of clicking, so the handler also runs
    // for a disabled button; the press of Remove on an empty list depends on that.
    void Press(int id) const {
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
    }
    void Type(int id, const wchar_t* text) const { SetWindowTextW(Item(id), text); }
    void Pick(int index) const {
        SendMessageW(Item(lsp::kServersList), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        // LB_SETCURSEL does not notify the parent, so LBN_SELCHANGE is sent by hand; without it
        // the fields would go on showing the row left.
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(lsp::kServersList, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(Item(lsp::kServersList)));
    }
    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names;
        HWND list = Item(lsp::kServersList);
        const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // LB_GETTEXTLEN leaves out the terminating null that LB_GETTEXT writes, hence one
            // more: "gopls" gets a buffer of 6 and is cut to the 5 characters reported.
            std::wstring text(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
            text.resize(static_cast<size_t>(SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
            names.push_back(text);
        }
        return names;
    }
    int Selected() const { return static_cast<int>(SendMessageW(Item(lsp::kServersList), LB_GETCURSEL, 0, 0)); }
    std::wstring Text(int id) const { return dialogtest::WindowText(Item(id)); }
    bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }
    RECT Rect(int id) const {
        RECT r{};
        GetWindowRect(Item(id), &r);
        // The rectangle is mapped as two points, its corners, into the dialog's client area, so
        // positions stay comparable after the window has moved.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
};

class LspServersDialog : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        TheSettings.LspEnabled = true;
        lsp::SetServersPathForTests(dir_ / L"lsp.ini");
        lsp::Servers = lsp::ServerTable();
        frame_ = NewFrameWithUntitled(UiMode::Expert);
    }
    void TearDown() override {
        DestroyWindows();
        // The worker is shut down only if a test caused it to start, and before the documents are
        // forgotten and the path is reset.
        if (lsp::WorkerWindow()) ext::LspShutdown();
        ForgetDocuments();
        lsp::SetServersPathForTests(L"");
        lsp::Servers = lsp::ServerTable();
    }
    void WriteTable(const std::string& text) {
        ASSERT_TRUE(WriteWholeFile(dir_ / L"lsp.ini", text));
        lsp::Servers = lsp::ServerTable();
    }
    std::string FileText() const {
        std::string bytes;
        ReadWholeFile(dir_ / L"lsp.ini", bytes);
        return bytes;
    }
    // The command returns when the modal dialog is closed, so each act has to end by pressing IDOK
    // or IDCANCEL.
    bool Run(const std::function<void(const Dialog&)>& act) {
        return dialogtest::RunActed([&] { frame_->RunCommand(cmd::CodeConfigureServers); },
                                    [&](HWND window) { act(Dialog{window}); });
    }
    // Each section's name, program and languages as read back from the file.
    std::vector<std::wstring> Rows() const {
        // Read with a separate IniFile and not through LoadServers, so a save is not judged by the
        // table's own reading. The loop stops at the first number without a Name, the same rule
        // the table follows.
        IniFile ini;
        EXPECT_TRUE(ini.Load(dir_ / L"lsp.ini"));
        std::vector<std::wstring> rows;
        for (int i = 0; ini.Has(L"Server" + std::to_wstring(i), L"Name"); ++i) {
            const std::wstring section = L"Server" + std::to_wstring(i);
            rows.push_back(ini.GetString(section, L"Name", L"") + L"|" + ini.GetString(section, L"Program", L"") + L"|" +
                           ini.GetString(section, L"Languages", L""));
        }
        return rows;
    }

    testsupport::TempDir dir_;
    Frame* frame_ = nullptr;
};

// Only the first row has a folder. The dialog has no control for folders, so Folder0 shows whether
// a save keeps what the user cannot see there.
const char kTwoRows[] =
    "[Server0]\nName=pylsp\nProgram=pylsp.exe\nLanguages=python\nFolder0=C:\\work\n"
    "[Server1]\nName=gopls\nProgram=gopls.exe\nLanguages=go\n";

}  // namespace

TEST_F(LspServersDialog, EditsReachTheFileOnOk) {
    struct Case {
        const char* name;
        std::function<void(const Dialog&)> act;
        std::vector<std::wstring> rows;
    };
    // A name of three blanks counts as empty, so that row goes and gopls is written as Server0. In
    // the third case "  python ;; cython; " splits into four pieces, of which the trimmed "python"
    // and "cython" remain; the tidied text shows when the row is picked again. In the last case
    // the first Remove moves the selection to gopls, the second empties the list, and the fields
    // still show gopls.
    const Case cases[] = {
        {"Add and OK: a row named New server",
         [](const Dialog& d) {
             d.Press(lsp::kServersAdd);
             EXPECT_EQ(d.Selected(), 2);
             d.Press(IDOK);
         },
         {L"pylsp|pylsp.exe|python", L"gopls|gopls.exe|go", L"New server||"}},
        {"a cleared name drops the row",
         [](const Dialog& d) {
             d.Type(lsp::kServerName, L"   ");
             d.Press(IDOK);
         },
         {L"gopls|gopls.exe|go"}},
        {"the list follows the typing; rows keep their edits when left",
         [](const Dialog& d) {
             d.Type(lsp::kServerName, L"pyright");
             EXPECT_EQ(d.Names(), (std::vector<std::wstring>{L"pyright", L"gopls"}));
             EXPECT_EQ(d.Selected(), 0);
             d.Type(lsp::kServerLanguages, L"  python ;; cython; ");
             d.Pick(1);
             EXPECT_EQ(d.Text(lsp::kServerName), L"gopls");
             d.Type(lsp::kServerProgram, L"  C:\\go\\bin\\gopls.exe ");
             d.Pick(0);
             EXPECT_EQ(d.Text(lsp::kServerLanguages), L"python;cython");
             d.Press(IDOK);
         },
         {L"pyright|pylsp.exe|python;cython", L"gopls|C:\\go\\bin\\gopls.exe|go"}},
        {"removing every row leaves the fields disabled with their text",
         [](const Dialog& d) {
             d.Press(lsp::kServersRemove);
             d.Press(lsp::kServersRemove);
             EXPECT_TRUE(d.Names().empty());
             EXPECT_EQ(d.Selected(), -1);
             for (int id : {lsp::kServerName, lsp::kServerProgram, lsp::kServerBrowse, lsp::kServerArguments,
                            lsp::kServerLanguages, lsp::kServersRemove})
                 EXPECT_FALSE(d.Enabled(id)) << id;
             EXPECT_EQ(d.Text(lsp::kServerName), L"gopls");
             d.Press(lsp::kServersRemove);  // nothing selected: nothing happens
             d.Press(IDOK);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTable(kTwoRows);
        ASSERT_TRUE(Run(c.act));
        EXPECT_EQ(Rows(), c.rows);
        // The folders of the rows kept stay with them.
        if (!c.rows.empty() && c.rows[0].rfind(L"py", 0) == 0) {
            IniFile ini;
            ASSERT_TRUE(ini.Load(dir_ / L"lsp.ini"));
            EXPECT_EQ(ini.GetList(L"Server0", L"Folder"), std::vector<std::wstring>{L"C:\\work"});
        }
        EXPECT_TRUE(lsp::Servers.loaded);
    }
}

TEST_F(LspServersDialog, CancelChangesNothing) {
    WriteTable(kTwoRows);
    ASSERT_TRUE(Run([](const Dialog& d) {
        EXPECT_EQ(d.Names(), (std::vector<std::wstring>{L"pylsp", L"gopls"}));
        EXPECT_EQ(d.Text(lsp::kServerProgram), L"pylsp.exe");
        d.Type(lsp::kServerName, L"changed");
        d.Press(lsp::kServersAdd);
        d.Press(IDCANCEL);
    }));
    EXPECT_EQ(FileText(), kTwoRows);
    // A table already read is kept by LoadServers, so edits that had reached it despite Cancel
    // would show in the two checks below.
    lsp::LoadServers();
    ASSERT_EQ(lsp::Servers.rows.size(), 2u);
    EXPECT_EQ(lsp::Servers.rows[0].name, L"pylsp");
}

TEST_F(LspServersDialog, LayoutNamesAndDpi) {
    WriteTable(kTwoRows);
    // Records the accessible names given to controls. It has to be in place before the dialog is
    // created, as the names are looked up once it is open.
    testsupport::RecordingPropServices services;
    testsupport::PropServicesScope scope(&services);
    ASSERT_TRUE(Run([&](const Dialog& d) {
        EXPECT_EQ(dialogtest::WindowText(d.window), L"Language Servers");
        const std::wstring* listName = services.Text(d.Item(lsp::kServersList), PROPID_ACC_NAME);
        const std::wstring* browseName = services.Text(d.Item(lsp::kServerBrowse), PROPID_ACC_NAME);
        ASSERT_TRUE(listName && browseName);
        EXPECT_EQ(*listName, L"Language servers");
        EXPECT_EQ(*browseName, L"Browse");

        // The tab order is the creation order.
        std::vector<int> order;
        // Siblings come in z-order, which is also the order Tab follows. Children without a
        // positive id are passed over.
        for (HWND child = GetWindow(d.window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (GetDlgCtrlID(child) > 0) order.push_back(GetDlgCtrlID(child));
        EXPECT_EQ(order, (std::vector<int>{lsp::kServersList, lsp::kServersAdd, lsp::kServersRemove, lsp::kServerName,
                                           lsp::kServerProgram, lsp::kServerBrowse, lsp::kServerArguments,
                                           lsp::kServerLanguages, lsp::kServersHelp, IDOK, IDCANCEL}));

        // Relations of the layout, at 96 DPI and again after a move to 144 DPI.
        auto check = [&](const char* when) {
            SCOPED_TRACE(when);
            const RECT list = d.Rect(lsp::kServersList), add = d.Rect(lsp::kServersAdd), remove = d.Rect(lsp::kServersRemove);
            const RECT name = d.Rect(lsp::kServerName), program = d.Rect(lsp::kServerProgram);
            const RECT browse = d.Rect(lsp::kServerBrowse), help = d.Rect(lsp::kServersHelp);
            const RECT ok = d.Rect(IDOK), cancel = d.Rect(IDCANCEL);
            // Edges are compared with each other and not with fixed numbers, so the same checks
            // serve both scales.
            EXPECT_EQ(add.left, list.left);
            EXPECT_EQ(remove.right, list.right);
            EXPECT_EQ(add.right - add.left, remove.right - remove.left);
            EXPECT_GT(add.top, list.bottom);
            EXPECT_GT(name.left, list.right);
            EXPECT_EQ(program.left, name.left);
            EXPECT_LT(program.right, browse.left);
            EXPECT_EQ(browse.right, name.right);
            EXPECT_EQ(help.right, name.right);
            EXPECT_GT(ok.top, help.bottom);
            EXPECT_LT(ok.right, cancel.left);
            EXPECT_LT(cancel.right, name.right);
            RECT client{};
            GetClientRect(d.window, &client);
            EXPECT_GT(client.right, cancel.right);
            EXPECT_GT(client.bottom, cancel.bottom);
            return name.bottom - name.top;
        };
        const int height96 = check("96 DPI");
        LOGFONTW before{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(d.Item(lsp::kServerName), WM_GETFONT, 0, 0)), sizeof(before), &before);
        // The message is sent by hand, so no second monitor is needed: both halves of wParam carry
        // the new DPI and lParam the rectangle Windows would suggest, of which only the top left
        // corner is compared.
        RECT suggested{100, 100, 1300, 900};
        SendMessageW(d.window, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
        const int height144 = check("144 DPI");
        // 144 is one and a half times 96: a field 22 pixels high has to become 33.
        EXPECT_EQ(height144, height96 * 3 / 2);
        LOGFONTW after{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(d.Item(lsp::kServerName), WM_GETFONT, 0, 0)), sizeof(after), &after);
        // lfHeight is negative when it gives the character height, so the sizes are compared
        // without their sign.
        EXPECT_GT(std::abs(after.lfHeight), std::abs(before.lfHeight));
        RECT window{};
        GetWindowRect(d.window, &window);
        EXPECT_EQ(window.left, 100);
        EXPECT_EQ(window.top, 100);
        d.Press(IDCANCEL);
    }));
}

TEST_F(LspServersDialog, AFailedSaveIsShownAndTheRowsStay) {
    WriteTable(kTwoRows);
    // Read while the path is still good: the dialog then opens on these two rows and OK has a
    // third to save.
    lsp::LoadServers();
    // The file's folder is gone by the time OK is pressed: the save fails.
    lsp::SetServersPathForTests(dir_ / L"gone\\lsp.ini");
    static std::vector<std::wstring> shown;
    shown.clear();
    dialogs::Hooks hooks;
    hooks.message = [](dialogs::MessageKind, HWND, const std::wstring& instruction, const std::wstring&) {
        shown.push_back(instruction);
    };
    dialogs::SetHooksForTests(&hooks);
    // The result is kept and asserted only after the hooks are taken back: ASSERT_TRUE returns at
    // once, which would leave the dialogs with a pointer to a local that is gone.
    const bool ran = Run([](const Dialog& d) {
        d.Press(lsp::kServersAdd);
        d.Press(IDOK);
    });
    dialogs::SetHooksForTests(nullptr);
    ASSERT_TRUE(ran);
    EXPECT_EQ(shown, std::vector<std::wstring>{L"Could not save " + (dir_ / L"gone\\lsp.ini")});
    // The added row stays in memory though nothing was written, so the user's edit is not lost
    // with the failed save.
    ASSERT_EQ(lsp::Servers.rows.size(), 3u);
    EXPECT_EQ(lsp::Servers.rows[2].name, L"New server");
    EXPECT_EQ(FileText(), kTwoRows);
}
