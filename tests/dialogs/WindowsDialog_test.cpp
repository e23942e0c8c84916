// The Windows dialog over a real window: its rows, sorting, activating and closing tabs, driven while
// the modal dialog runs.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "dialogs/WindowsDialog.h"

#include <commctrl.h>
#include <shlwapi.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/DialogTestSupport.h"
#include "document/Document.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/CommonControls6.h"
#include "shell/Frame.h"
#include "shell/Startup.h"
#include "support/WindowTest.h"

namespace {

const bool kCommonControls6 = testsupport::UseCommonControls6();

using testsupport::Pump;
using testsupport::TempDir;
using namespace windows_ids;

std::wstring Cell(HWND list, int row, int column) { return dialogtest::ListText(list, row, column); }

int Rows(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

std::vector<std::wstring> Column(HWND list, int column) {
    std::vector<std::wstring> texts;
    for (int row = 0; row < Rows(list); ++row) texts.push_back(Cell(list, row, column));
    return texts;
}

std::vector<int> SelectedRows(HWND list) {
    std::vector<int> rows;
    for (int row = -1; (row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, row, LVNI_SELECTED))) >= 0;)
        rows.push_back(row);
    return rows;
}

// Selects exactly the rows whose names are given.
void SelectNames(HWND list, const std::vector<std::wstring>& names) {
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
    for (int row = 0; row < Rows(list); ++row) {
        for (const std::wstring& name : names) {
            if (Cell(list, row, 0) != name) continue;
            LVITEMW on{};
            on.stateMask = LVIS_SELECTED;
            on.state = LVIS_SELECTED;
            SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&on));
        }
    }
}

void ClickColumn(HWND dialog, int column) {
    NMLISTVIEW notice{};
    notice.hdr.hwndFrom = GetDlgItem(dialog, kList);
    notice.hdr.idFrom = kList;
    notice.hdr.code = LVN_COLUMNCLICK;
    notice.iItem = -1;
    notice.iSubItem = column;
    SendMessageW(dialog, WM_NOTIFY, kList, reinterpret_cast<LPARAM>(&notice));
}

class WindowsDialogTest : public testsupport::WindowTest {
protected:
    void TearDown() override {
        SetSaveQuestionForTests(nullptr);
        DestroyWindows();
        ForgetDocuments();
    }

    // Runs the dialog for the window; `act` gets it on another thread and must end it.
    static bool RunDialog(Frame* frame, const std::function<void(HWND dialog)>& act) {
        return dialogtest::RunActed([&] { ShowWindowsDialog(frame); }, act);
    }

    // A new untitled document shown in the window (a window's first, pristine one goes when a file opens).
    static Document* AddUntitled(Frame* frame) {
        Document* doc = TheApp.NewUntitled();
        frame->ShowDoc(doc, true, -1, false);
        Pump();
        return doc;
    }

    TempDir dir;
};

TEST_F(WindowsDialogTest, RowsShowNameFolderAndState) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    Document* plain = WriteAndShow(frame, dir / L"plain.txt", "a\n");
    Document* changed = WriteAndShow(frame, dir / L"changed.txt", "b\n");
    Document* locked = WriteAndShow(frame, dir / L"locked.txt", "c\n");
    ASSERT_TRUE(plain && changed && locked);
    const std::wstring untitled = Format(L"Untitled {0}", AddUntitled(frame)->untitledNumber);
    changed->modified = true;
    locked->readOnly = true;
    frame->ActivateDoc(plain);
    Pump();

    std::vector<std::wstring> names, folders, states, headers;
    std::vector<int> selected;
    HWND focus = nullptr, list = nullptr;
    int folderWidth = 0;
    std::wstring title, defaultButton;
    ASSERT_TRUE(RunDialog(frame, [&](HWND dialog) {
        list = GetDlgItem(dialog, kList);
        names = Column(list, 0);
        folders = Column(list, 1);
        states = Column(list, 2);
        selected = SelectedRows(list);
        focus = dialogtest::FocusOf(dialog);
        folderWidth = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0));
        title = dialogtest::WindowText(dialog);
        const LRESULT id = SendMessageW(dialog, DM_GETDEFID, 0, 0);
        defaultButton = dialogtest::WindowText(GetDlgItem(dialog, LOWORD(id)));
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }));
    EXPECT_EQ(title, L"Windows");
    EXPECT_EQ(defaultButton, L"&Activate");
    EXPECT_EQ(names, (std::vector<std::wstring>{L"plain.txt", L"changed.txt", L"locked.txt", untitled}));
    EXPECT_EQ(folders, (std::vector<std::wstring>{dir.Path(), dir.Path(), dir.Path(), L""}));
    EXPECT_EQ(states, (std::vector<std::wstring>{L"", L"Modified", L"Read-only", L""}));
    // Only the active document's row is selected, and the list has the keyboard focus.
    EXPECT_EQ(selected, std::vector<int>{0});
    EXPECT_EQ(focus, list);
    EXPECT_GE(folderWidth, 360);
    // Closing changed nothing.
    EXPECT_EQ(frame->ActiveDoc(), plain);
}

TEST_F(WindowsDialogTest, SortsByEachColumnStably) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    TempDir other;
    Document* ten = WriteAndShow(frame, other / L"note10.txt", "");
    Document* two = WriteAndShow(frame, dir / L"note2.txt", "");
    Document* alpha = WriteAndShow(frame, dir / L"alpha.txt", "");
    Document* locked = WriteAndShow(frame, other / L"zeta.txt", "");
    ASSERT_TRUE(ten && two && alpha && locked);
    const std::wstring untitled = Format(L"Untitled {0}", AddUntitled(frame)->untitledNumber);
    ten->modified = true;
    alpha->modified = true;
    locked->readOnly = true;

    std::vector<std::wstring> byName, byFolder, byState, byStateAgain;
    ASSERT_TRUE(RunDialog(frame, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kList);
        ClickColumn(dialog, 0);
        byName = Column(list, 0);
        ClickColumn(dialog, 2);
        byState = Column(list, 0);
        ClickColumn(dialog, 2);
        byStateAgain = Column(list, 0);
        ClickColumn(dialog, 1);
        byFolder = Column(list, 0);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }));
    // Digits compare as numbers: note2 before note10.
    EXPECT_EQ(byName, (std::vector<std::wstring>{L"alpha.txt", L"note2.txt", L"note10.txt", untitled, L"zeta.txt"}));
    // Modified last, the name order kept within each group; read-only sorts with the unmodified.
    EXPECT_EQ(byState, (std::vector<std::wstring>{L"note2.txt", untitled, L"zeta.txt", L"alpha.txt", L"note10.txt"}));
    EXPECT_EQ(byStateAgain, byState);
    // The untitled document has no folder and sorts first; equal folders keep the order before.
    const bool dirFirst = StrCmpLogicalW(dir.Path().c_str(), other.Path().c_str()) < 0;
    const std::vector<std::wstring> inDir{L"note2.txt", L"alpha.txt"}, inOther{L"zeta.txt", L"note10.txt"};
    std::vector<std::wstring> expected{untitled};
    for (const auto* group : dirFirst ? std::vector{&inDir, &inOther} : std::vector{&inOther, &inDir})
        expected.insert(expected.end(), group->begin(), group->end());
    EXPECT_EQ(byFolder, expected);
}

TEST_F(WindowsDialogTest, EnterAndDoubleClickActivate) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    Document* first = WriteAndShow(frame, dir / L"first.txt", "1\n");
    Document* second = WriteAndShow(frame, dir / L"second.txt", "2\n");
    ASSERT_TRUE(first && second);
    ASSERT_EQ(frame->ActiveDoc(), second);

    // Enter activates the first selected row and closes the dialog.
    ASSERT_TRUE(RunDialog(frame, [&](HWND dialog) {
        SelectNames(GetDlgItem(dialog, kList), {L"first.txt", L"second.txt"});
        dialogtest::PressKey(dialog, VK_RETURN);
    }));
    EXPECT_EQ(frame->ActiveDoc(), first);

    // With nothing selected Enter only closes it.
    ASSERT_TRUE(RunDialog(frame, [&](HWND dialog) {
        SelectNames(GetDlgItem(dialog, kList), {});
        dialogtest::PressKey(dialog, VK_RETURN);
    }));
    EXPECT_EQ(frame->ActiveDoc(), first);

    // A double-click on a row activates it.
    ASSERT_TRUE(RunDialog(frame, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kList);
        SelectNames(list, {L"second.txt"});
        RECT item{LVIR_LABEL};
        SendMessageW(list, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
        const LPARAM at = MAKELPARAM(item.left + 4, (item.top + item.bottom) / 2);
        PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        PostMessageW(list, WM_LBUTTONUP, 0, at);
        dialogtest::IdleWatch::UntilIdle();
        if (IsWindow(dialog)) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }));
    EXPECT_EQ(frame->ActiveDoc(), second);
}

TEST_F(WindowsDialogTest, CloseTabsAsksOnlyForLastViews) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    Document* a = WriteAndShow(frame, dir / L"a.txt", "a\n");
    Document* b = WriteAndShow(frame, dir / L"b.txt", "b\n");
    Document* c = WriteAndShow(frame, dir / L"c.txt", "c\n");
    Document* both = WriteAndShow(frame, dir / L"both.txt", "d\n");
    ASSERT_TRUE(a && b && c && both);
    // "both.txt" is shown in the second pane as well, and modified.
    frame->MoveToOtherView(true);
    Pump();
    ASSERT_GE(frame->TabIndexOf(1, both), 0);
    ASSERT_GE(frame->TabIndexOf(0, both), 0);
    b->modified = true;
    both->modified = true;

    static std::vector<std::wstring> asked;
    asked.clear();
    SetSaveQuestionForTests([](Frame*, Document* doc) {
        asked.push_back(doc->DisplayName());
        return doc->DisplayName() == L"b.txt" ? IDCANCEL : IDNO;
    });

    std::vector<std::wstring> afterFirst, afterSecond;
    ASSERT_TRUE(RunDialog(frame, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kList);
        SelectNames(list, {L"a.txt", L"b.txt", L"c.txt"});
        SendMessageW(dialog, WM_COMMAND, kCloseTabs, 0);
        afterFirst = Column(list, 0);
        SelectNames(list, {L"both.txt"});
        SendMessageW(dialog, WM_COMMAND, kCloseTabs, 0);
        afterSecond = Column(list, 0);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }));
    // The modified document shown once was asked about; its Cancel kept it while the others closed.
    EXPECT_EQ(afterFirst, (std::vector<std::wstring>{L"b.txt", L"both.txt"}));
    // The document in both panes lost both tabs and was asked about once, at its last tab.
    EXPECT_EQ(afterSecond, (std::vector<std::wstring>{L"b.txt"}));
    EXPECT_EQ(asked, (std::vector<std::wstring>{L"b.txt", L"both.txt"}));
    EXPECT_EQ(frame->TabIndexOf(0, b) >= 0, true);
    EXPECT_EQ(frame->panes[1].tabs.size(), 0u);
    b->modified = false;
}

// While the dialog is open its window is disabled: a file handed over by a second start waits for the
// dialog to end instead of replacing the untouched untitled document the dialog lists, and a tab
// closed meanwhile (by a script, say) leaves the list at its next sort, never read again.
TEST_F(WindowsDialogTest, DocumentsGoneOrComingWhileOpenAreNeverReadFreed) {
    static const wchar_t kIpcClass[] = L"OrvaneIpcWindowsDialogTest";
    WNDCLASSW wc{};
    wc.lpfnWndProc = IpcWndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kIpcClass;
    RegisterClassW(&wc);
    HWND ipc = CreateWindowExW(0, kIpcClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(ipc, nullptr);
    ASSERT_TRUE(WriteWholeFile(dir / L"handed.txt", "handed\n"));
    const std::wstring payload = BuildHandOverPayload(dir.Path(), {L"handed.txt"});

    Frame* frame = NewFrameWithUntitled(UiMode::Simple);
    ASSERT_NE(frame, nullptr);
    Document* untitled = frame->ActiveDoc();
    const std::wstring untitledName = untitled->DisplayName();
    std::vector<std::wstring> afterHandOver;
    ASSERT_TRUE(RunDialog(frame, [&](HWND dialog) {
        COPYDATASTRUCT data{};
        data.dwData = kHandOverMagic;
        data.cbData = static_cast<DWORD>(payload.size() * sizeof(wchar_t));
        data.lpData = const_cast<wchar_t*>(payload.data());
        SendMessageW(ipc, WM_COPYDATA, reinterpret_cast<WPARAM>(dialog), reinterpret_cast<LPARAM>(&data));
        dialogtest::IdleWatch::UntilIdle();  // the hand-over is carried out by the dialog's message loop
        ClickColumn(dialog, 0);
        afterHandOver = Column(GetDlgItem(dialog, kList), 0);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }));
    EXPECT_EQ(afterHandOver, std::vector<std::wstring>{untitledName});
    // The dialog ended: the file handed over meanwhile opens now, in the window the dialog was over.
    testsupport::Pump();
    DestroyWindow(ipc);
    ASSERT_EQ(TheApp.frames.size(), 1u);
    ASSERT_NE(frame->ActiveDoc(), nullptr);
    EXPECT_EQ(frame->ActiveDoc()->DisplayName(), L"handed.txt");

    Frame* advanced = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(advanced, nullptr);
    ASSERT_TRUE(WriteAndShow(advanced, dir / L"b.txt", "b\n") && WriteAndShow(advanced, dir / L"a.txt", "a\n"));
    std::vector<std::wstring> afterClose;
    ASSERT_TRUE(RunDialog(advanced, [&](HWND dialog) {
        SendMessageW(advanced->hwnd, WM_COMMAND, cmd::FileClose, 0);  // closes a.txt, the active tab
        ClickColumn(dialog, 0);
        afterClose = Column(GetDlgItem(dialog, kList), 0);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }));
    EXPECT_EQ(afterClose, std::vector<std::wstring>{L"b.txt"});
}

TEST_F(WindowsDialogTest, SaveWritesTheSelectedDocuments) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    Document* doc = WriteAndShow(frame, dir / L"saved.txt", "old\n");
    ASSERT_NE(doc, nullptr);
    frame->panes[frame->activePane].view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("new\n"));
    Pump();
    ASSERT_TRUE(doc->modified);

    std::wstring state;
    ASSERT_TRUE(RunDialog(frame, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, kList);
        SelectNames(list, {L"saved.txt"});
        SendMessageW(dialog, WM_COMMAND, kSave, 0);
        state = Cell(list, 1, 2);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(dir / L"saved.txt", bytes));
    EXPECT_EQ(bytes, "new\n");
    EXPECT_EQ(state, L"");
    EXPECT_FALSE(doc->modified);
}

}  // namespace
