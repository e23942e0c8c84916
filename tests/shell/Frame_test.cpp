// Real windows under Wine: a Frame is made, documents go into its tabs, tabs are moved, cloned and
// closed, the second pane is turned on and off, the window is resized and its splitter dragged; the
// state is checked through the program's own objects and through the windows' texts.
// GoogleTest includes io.h, whose POSIX name `access` clashes with the accessibility namespace of the
// window bars: io.h's declaration gets another name here, before anything else is included.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "shell/Frame.h"

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "scripting/LuaHost.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/FrameLayout.h"
#include "shell/SaveDialogs.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using testsupport::Pump;

// Pumps messages for a while (timers fire only while messages are taken).
void PumpFor(DWORD milliseconds) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    while (GetTickCount64() < end) {
        Pump();
        Sleep(10);
    }
    Pump();
}

using testsupport::WindowText;

std::wstring StatusText(Frame* frame, int kind) {
    for (const StatusBar::Part& part : frame->statusBar.parts)
        if (part.kind == kind) return part.text;
    return L"<none>";
}

std::vector<std::wstring> TabTexts(Frame* frame, int pane) {
    std::vector<std::wstring> out;
    for (const TabBar::Item& item : frame->panes[pane].tabBar.items) out.push_back(item.text);
    return out;
}

std::vector<std::wstring> DocNames(Frame* frame, int pane) {
    std::vector<std::wstring> out;
    for (const Frame::Tab& tab : frame->panes[pane].tabs) out.push_back(tab.doc->DisplayName());
    return out;
}

bool IsOpen(const Document* doc) {
    const auto& docs = OpenDocuments();
    return std::any_of(docs.begin(), docs.end(), [&](const auto& d) { return d.get() == doc; });
}

// The tabs of a pane and its bar agree, and each document's count equals the tabs that hold it.
void ExpectConsistent(Frame* frame) {
    for (int p = 0; p < 2; ++p) {
        Frame::Pane& pane = frame->panes[p];
        ASSERT_EQ(pane.tabs.size(), pane.tabBar.items.size()) << "pane " << p;
        EXPECT_EQ(pane.activeTab, pane.tabBar.selected) << "pane " << p;
        for (size_t i = 0; i < pane.tabs.size(); ++i)
            EXPECT_EQ(pane.tabBar.items[i].text, frame->MakeTabItem(pane.tabs[i].doc).text);
        Frame::Tab* tab = pane.CurrentTab();
        if (tab && p == frame->activePane) {
            EXPECT_EQ(pane.view.doc, tab->doc);
        }
    }
    for (const auto& doc : OpenDocuments()) {
        int held = 0;
        for (Frame* f : TheApp.frames)
            for (Frame::Pane& pane : f->panes)
                for (Frame::Tab& tab : pane.tabs) held += tab.doc == doc.get();
        EXPECT_EQ(doc->viewCount, held) << std::string(ToUtf8(doc->DisplayName()));
    }
}

class FrameTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        TheApp.ClosedFiles.clear();
    }

    void TearDown() override {
        SetSaveQuestionForTests(nullptr);
        savedlg::ResetHooks();
        DestroyWindows();
        EXPECT_TRUE(TheApp.frames.empty());
        // Every document went with the last tab that showed it.
        EXPECT_TRUE(OpenDocuments().empty());
        ForgetDocuments();
    }

    Frame* NewFrame(UiMode mode, int width = 1000, int height = 700) {
        return NewFrameWithUntitled(mode, width, height);
    }

    // A file on disk opened as a document of the application.
    Document* OpenFile(const std::wstring& name, const std::string& text = "text\r\n") {
        return WriteAndOpen(temp_ / name, text);
    }

    testsupport::TempDir temp_;
};

TEST_F(FrameTest, CreatesTheWindowWithItsBarsAndAnUntitledTab) {
    Frame* frame = NewFrame(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    wchar_t cls[64] = {};
    GetClassNameW(frame->hwnd, cls, 64);
    EXPECT_STREQ(cls, L"OrvaneFrame");
    EXPECT_EQ(WindowText(frame->hwnd), L"Untitled 1 - Orvane");
    EXPECT_TRUE(GetWindowLongPtrW(frame->hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    EXPECT_EQ(GetParent(frame->panes[0].view.hwnd), frame->hwnd);
    EXPECT_EQ(GetDlgCtrlID(frame->panes[0].view.hwnd), 100);
    EXPECT_EQ(GetDlgCtrlID(frame->panes[1].view.hwnd), 101);
    EXPECT_NE(frame->menu, nullptr);
    EXPECT_EQ(GetMenu(frame->hwnd), frame->menu);
    EXPECT_NE(frame->panelHost, nullptr);

    // The tool bar holds the mode's commands that have an icon, separators included.
    std::vector<int> expected;
    for (int32_t id : ToolBarIds(UiMode::Advanced)) {
        const Command* command = FindCommand(id);
        if (id == 0 || (command && command->glyph)) expected.push_back(id);
    }
    std::vector<int> actual;
    for (const ToolBar::Button& b : frame->toolBar.buttons) actual.push_back(b.id);
    EXPECT_EQ(actual, expected);

    EXPECT_EQ(TabTexts(frame, 0), (std::vector<std::wstring>{L"Untitled 1"}));
    EXPECT_TRUE(IsWindowVisible(frame->panes[0].tabBar.hwnd));
    EXPECT_FALSE(IsWindowVisible(frame->panes[1].tabBar.hwnd));
    EXPECT_FALSE(IsWindowVisible(frame->panes[1].view.hwnd));
    EXPECT_EQ(StatusText(frame, kStatusPosition), L"Ln 1, Col 1");
    EXPECT_EQ(StatusText(frame, kStatusLength), L"Length 0  Lines 1");
    EXPECT_EQ(StatusText(frame, kStatusLanguage), L"Normal Text");
    EXPECT_EQ(StatusText(frame, kStatusEncoding), L"UTF-8");
    EXPECT_EQ(StatusText(frame, kStatusZoom), L"100%");
    EXPECT_EQ(StatusText(frame, kStatusOvertype), L"INS");
    EXPECT_EQ(StatusText(frame, kStatusMode), L"Advanced \x25BE");

    // Layout: tool bar at the top, status bar at the bottom, the tab bar and the editor between.
    RECT client{};
    GetClientRect(frame->hwnd, &client);
    const int toolHeight = frame->toolBar.Height(), statusHeight = frame->statusBar.Height();
    EXPECT_EQ(frame->panes[0].tabRect.top, toolHeight);
    EXPECT_EQ(frame->panes[0].tabRect.bottom, toolHeight + frame->panes[0].tabBar.Height());
    EXPECT_EQ(frame->panes[0].editorRect.bottom, client.bottom - statusHeight);
    EXPECT_EQ(frame->panes[0].editorRect.right, client.right);
    RECT status{};
    GetWindowRect(frame->statusBar.hwnd, &status);
    MapWindowPoints(nullptr, frame->hwnd, reinterpret_cast<POINT*>(&status), 2);
    EXPECT_EQ(status.bottom, client.bottom);
    EXPECT_EQ(status.top, client.bottom - statusHeight);
    ExpectConsistent(frame);

    MINMAXINFO info{};
    SendMessageW(frame->hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, MulDiv(360, frame->dpi, 96));
    EXPECT_EQ(info.ptMinTrackSize.y, MulDiv(240, frame->dpi, 96));
}

TEST_F(FrameTest, OpeningReplacesOnlyAnUntouchedUntitledTab) {
    Frame* frame = NewFrame(UiMode::Advanced);
    Document* untitled = frame->ActiveDoc();
    Document* a = OpenFile(L"a.txt");
    frame->ShowDoc(a, true, -1, true);
    // The lone untouched untitled tab gave its place, and its document is gone.
    EXPECT_EQ(TabTexts(frame, 0), (std::vector<std::wstring>{L"a.txt"}));
    EXPECT_FALSE(IsOpen(untitled));
    EXPECT_EQ(frame->ActiveDoc(), a);
    EXPECT_EQ(WindowText(frame->hwnd), L"a.txt - Orvane");
    EXPECT_EQ(frame->panes[0].tabBar.items[0].tooltip, a->path);

    // An untitled tab with typed and undone text is not untouched: the next file gets a tab of its own.
    frame->RunCommand(cmd::FileNew);
    EditorView& view = frame->panes[0].view;
    view.Call(SCI_ADDTEXT, 2, reinterpret_cast<sptr_t>("hi"));
    view.Call(SCI_UNDO);
    Pump();
    Document* typed = frame->ActiveDoc();
    EXPECT_GT(typed->changeCount, 0);
    EXPECT_FALSE(typed->modified);
    frame->CloseTab(0, frame->TabIndexOf(0, a), false);
    ASSERT_EQ(frame->TabCount(), 1);
    Document* b = OpenFile(L"b.txt");
    frame->ShowDoc(b, true, -1, true);
    EXPECT_EQ(frame->TabCount(), 2);
    EXPECT_TRUE(IsOpen(typed));
    ExpectConsistent(frame);
}

TEST_F(FrameTest, ShowingADocumentAlreadyInThePaneWithoutActivating) {
    Frame* frame = NewFrame(UiMode::Advanced);
    Document* a = OpenFile(L"a.txt");
    Document* b = OpenFile(L"b.txt");
    frame->ShowDoc(a, true, -1, true);
    frame->ShowDoc(b, true, -1, true);
    EXPECT_EQ(frame->ActiveDoc(), b);
    frame->ShowDoc(a, false, -1, true);
    EXPECT_EQ(frame->ActiveDoc(), b);
    EXPECT_EQ(frame->panes[0].tabs.size(), 2u);
    // A new document without activation is appended and the bar keeps the current selection.
    Document* c = OpenFile(L"c.txt");
    frame->ShowDoc(c, false, -1, true);
    EXPECT_EQ(frame->ActiveDoc(), b);
    EXPECT_EQ(frame->panes[0].tabBar.selected, 1);
    EXPECT_EQ(a->viewCount, 1);
    frame->ActivateDoc(c);
    EXPECT_EQ(frame->ActiveDoc(), c);
    EXPECT_EQ(WindowText(frame->hwnd), L"c.txt - Orvane");
    ExpectConsistent(frame);
}

TEST_F(FrameTest, ClosingTabs) {
    Frame* frame = NewFrame(UiMode::Advanced);
    Document* docs[4];
    for (int i = 0; i < 4; ++i) {
        docs[i] = OpenFile(std::wstring(1, static_cast<wchar_t>(L'a' + i)) + L".txt");
        frame->ShowDoc(docs[i], true, -1, true);
    }
    ASSERT_EQ(TabTexts(frame, 0), (std::vector<std::wstring>{L"a.txt", L"b.txt", L"c.txt", L"d.txt"}));

    // Closing the active tab activates the tab to its right ...
    frame->ActivateTab(0, 1, true);
    EXPECT_TRUE(frame->CloseTab(0, 1, true));
    EXPECT_EQ(frame->ActiveDoc(), docs[2]);
    EXPECT_EQ(WindowText(frame->hwnd), L"c.txt - Orvane");
    // ... or the new last tab when it was the last one.
    frame->ActivateTab(0, 2, true);
    EXPECT_TRUE(frame->CloseTab(0, 2, true));
    EXPECT_EQ(frame->ActiveDoc(), docs[2]);
    // Closing a tab before the active one keeps the same document active.
    EXPECT_TRUE(frame->CloseTab(0, 0, true));
    EXPECT_EQ(frame->ActiveDoc(), docs[2]);
    EXPECT_EQ(frame->panes[0].activeTab, 0);
    EXPECT_FALSE(frame->CloseTab(0, 5, true));
    EXPECT_FALSE(frame->CloseTab(2, 0, true));

    // The closed files were remembered in order; the last tab gives way to a new untitled document.
    EXPECT_TRUE(frame->CloseTab(0, 0, true));
    EXPECT_EQ(TheApp.ClosedFiles.size(), 4u);
    EXPECT_EQ(FileName(TheApp.ClosedFiles[0]), L"b.txt");
    EXPECT_EQ(FileName(TheApp.ClosedFiles[3]), L"c.txt");
    EXPECT_EQ(TabTexts(frame, 0), (std::vector<std::wstring>{L"Untitled 1"}));
    EXPECT_EQ(OpenDocuments().size(), 1u);
    ExpectConsistent(frame);
}

TEST_F(FrameTest, TheSaveQuestionOfClosing) {
    // Unsaved documents are asked about when they are not kept in the session.
    TheSettings.RememberUnsaved = false;
    Frame* frame = NewFrame(UiMode::Advanced);
    Document* doc = frame->ActiveDoc();
    frame->panes[0].view.Call(SCI_ADDTEXT, 3, reinterpret_cast<sptr_t>("abc"));
    Pump();
    ASSERT_TRUE(doc->modified);
    EXPECT_EQ(WindowText(frame->hwnd), L"*Untitled 1 - Orvane");
    EXPECT_TRUE(frame->panes[0].tabBar.items[0].modified);

    static int asked;
    static int answer;
    asked = 0;
    SetSaveQuestionForTests([](Frame*, Document*) {
        ++asked;
        return answer;
    });
    answer = IDCANCEL;
    EXPECT_FALSE(frame->CloseTab(0, 0, true));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(IsOpen(doc));
    // The window asks the same question; a cancel keeps it open and usable.
    SendMessageW(frame->hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(IsWindow(frame->hwnd));
    EXPECT_FALSE(frame->closing);
    // Saving an untitled document asks for a file name; a cancelled dialog closes nothing.
    savedlg::CurrentHooks().saveAs = [](HWND, Document*, const std::wstring&) { return std::wstring(); };
    answer = IDYES;
    EXPECT_FALSE(frame->CloseTab(0, 0, true));
    EXPECT_TRUE(IsOpen(doc));
    // Don't Save closes it; without asking nothing is asked.
    answer = IDNO;
    EXPECT_TRUE(frame->CloseTab(0, 0, true));
    EXPECT_EQ(asked, 4);
    EXPECT_FALSE(IsOpen(doc));
    ExpectConsistent(frame);
}

TEST_F(FrameTest, SplitCloneAndMove) {
    Frame* frame = NewFrame(UiMode::Advanced);
    Document* a = OpenFile(L"a.txt");
    Document* b = OpenFile(L"b.txt");
    frame->ShowDoc(a, true, -1, true);
    frame->ShowDoc(b, true, -1, true);

    // Cloning turns the split on and shows the document in the second pane as well.
    frame->MoveToOtherView(true);
    EXPECT_TRUE(frame->split);
    EXPECT_EQ(frame->activePane, 1);
    EXPECT_EQ(DocNames(frame, 0), (std::vector<std::wstring>{L"a.txt", L"b.txt"}));
    EXPECT_EQ(DocNames(frame, 1), (std::vector<std::wstring>{L"b.txt"}));
    EXPECT_EQ(b->viewCount, 2);
    EXPECT_TRUE(IsWindowVisible(frame->panes[1].view.hwnd));
    EXPECT_TRUE(IsWindowVisible(frame->panes[1].tabBar.hwnd));
    EXPECT_TRUE(frame->panes[1].tabBar.activePane);
    EXPECT_FALSE(frame->panes[0].tabBar.activePane);
    EXPECT_FALSE(IsRectEmpty(&frame->paneSplitter));
    // Side by side: the splitter stands between the panes.
    EXPECT_EQ(frame->panes[0].editorRect.right, frame->paneSplitter.left);
    EXPECT_EQ(frame->panes[1].editorRect.left, frame->paneSplitter.right);
    // The tool bar's split button shows the state.
    for (const ToolBar::Button& button : frame->toolBar.buttons) {
        if (button.id == cmd::ViewSplit) {
            EXPECT_TRUE(button.checked);
        }
    }

    // Moving a tab into a pane that already shows the document only activates it there.
    frame->ActivateTab(0, 1, true);
    frame->MoveToOtherView(false);
    EXPECT_EQ(frame->activePane, 1);
    EXPECT_EQ(frame->panes[0].tabs.size(), 2u);
    EXPECT_EQ(frame->panes[1].tabs.size(), 1u);

    // Moving a.txt leaves the first pane and joins the second.
    frame->ActivateTab(0, 0, true);
    frame->MoveToOtherView(false);
    EXPECT_EQ(DocNames(frame, 0), (std::vector<std::wstring>{L"b.txt"}));
    EXPECT_EQ(DocNames(frame, 1), (std::vector<std::wstring>{L"b.txt", L"a.txt"}));
    EXPECT_EQ(frame->ActiveDoc(), a);
    EXPECT_EQ(a->viewCount, 1);
    ExpectConsistent(frame);

    // Turning the split off brings the second pane's tabs into the first; a document shown in both
    // is kept once and loses a count.
    frame->SetSplit(false);
    EXPECT_FALSE(frame->split);
    EXPECT_EQ(DocNames(frame, 0), (std::vector<std::wstring>{L"b.txt", L"a.txt"}));
    EXPECT_TRUE(frame->panes[1].tabs.empty());
    EXPECT_TRUE(frame->panes[1].tabBar.items.empty());
    EXPECT_EQ(b->viewCount, 1);
    EXPECT_EQ(frame->activePane, 0);
    EXPECT_FALSE(IsWindowVisible(frame->panes[1].view.hwnd));
    EXPECT_FALSE(IsWindowVisible(frame->panes[1].tabBar.hwnd));
    EXPECT_TRUE(IsRectEmpty(&frame->paneSplitter));
    EXPECT_EQ(frame->panes[1].view.doc, nullptr);
    ExpectConsistent(frame);
}

TEST_F(FrameTest, MovingTheOnlyTabOfTheFirstPaneClonesIt) {
    Frame* frame = NewFrame(UiMode::Advanced);
    Document* a = OpenFile(L"a.txt");
    frame->ShowDoc(a, true, -1, true);
    frame->MoveToOtherView(false);
    // The first pane is never left empty by a move.
    EXPECT_TRUE(frame->split);
    EXPECT_EQ(DocNames(frame, 0), (std::vector<std::wstring>{L"a.txt"}));
    EXPECT_EQ(DocNames(frame, 1), (std::vector<std::wstring>{L"a.txt"}));
    EXPECT_EQ(a->viewCount, 2);
    EXPECT_EQ(frame->activePane, 1);
    // Both panes show the same text.
    EXPECT_EQ(frame->panes[0].view.Call(SCI_GETDOCPOINTER), frame->panes[1].view.Call(SCI_GETDOCPOINTER));
    // The focus moves between the panes through the editor's own notification.
    frame->FocusPane(0);
    EXPECT_EQ(frame->activePane, 0);
    EXPECT_TRUE(frame->panes[0].tabBar.activePane);
    EXPECT_FALSE(frame->panes[1].tabBar.activePane);
    // Turning the split off keeps one tab of the document.
    frame->SetSplit(false);
    EXPECT_EQ(DocNames(frame, 0), (std::vector<std::wstring>{L"a.txt"}));
    EXPECT_EQ(a->viewCount, 1);
    ExpectConsistent(frame);
}

TEST_F(FrameTest, ClosingTheLastTabOfAPane) {
    Frame* frame = NewFrame(UiMode::Advanced);
    Document* a = OpenFile(L"a.txt");
    Document* b = OpenFile(L"b.txt");
    frame->ShowDoc(a, true, -1, true);
    frame->ShowDoc(b, true, -1, true);
    frame->MoveToOtherView(false);  // b into the second pane
    ASSERT_TRUE(frame->split);
    ASSERT_EQ(DocNames(frame, 1), (std::vector<std::wstring>{L"b.txt"}));

    // The second pane's last tab closes: the split goes off.
    EXPECT_TRUE(frame->CloseTab(1, 0, true));
    EXPECT_FALSE(frame->split);
    EXPECT_EQ(frame->activePane, 0);
    EXPECT_EQ(frame->ActiveDoc(), a);
    EXPECT_EQ(WindowText(frame->hwnd), L"a.txt - Orvane");
    EXPECT_FALSE(IsOpen(b));

    // The first pane's last tab closes while the second pane has tabs: they all move into the first.
    Document* c = OpenFile(L"c.txt");
    Document* d = OpenFile(L"d.txt");
    frame->ShowDoc(c, true, -1, true);
    frame->MoveToOtherView(false);
    frame->ShowDoc(d, true, -1, true);  // into the active (second) pane
    ASSERT_EQ(DocNames(frame, 0), (std::vector<std::wstring>{L"a.txt"}));
    ASSERT_EQ(DocNames(frame, 1), (std::vector<std::wstring>{L"c.txt", L"d.txt"}));
    EXPECT_TRUE(frame->CloseTab(0, 0, true));
    EXPECT_FALSE(frame->split);
    EXPECT_EQ(DocNames(frame, 0), (std::vector<std::wstring>{L"c.txt", L"d.txt"}));
    EXPECT_EQ(frame->ActiveDoc(), c);
    EXPECT_EQ(frame->activePane, 0);
    ExpectConsistent(frame);
}

TEST_F(FrameTest, DraggedTabsFollowTheirRecords) {
    Frame* frame = NewFrame(UiMode::Advanced);
    for (const wchar_t* name : {L"a.txt", L"b.txt", L"c.txt"}) frame->ShowDoc(OpenFile(name), true, -1, true);
    TabBar& bar = frame->panes[0].tabBar;
    ASSERT_EQ(frame->panes[0].activeTab, 2);
    // The bar moves its item first, then reports the move.
    bar.Move(2, 0);
    frame->OnTabMoved(&bar, 2, 0);
    EXPECT_EQ(DocNames(frame, 0), (std::vector<std::wstring>{L"c.txt", L"a.txt", L"b.txt"}));
    EXPECT_EQ(frame->panes[0].activeTab, 0);
    EXPECT_EQ(frame->ActiveDoc()->DisplayName(), L"c.txt");
    frame->OnTabMoved(&bar, 0, 7);  // out of range: nothing
    EXPECT_EQ(DocNames(frame, 0), (std::vector<std::wstring>{L"c.txt", L"a.txt", L"b.txt"}));
    // Selecting through the bar activates the tab.
    frame->OnTabSelected(&bar, 2);
    EXPECT_EQ(frame->ActiveDoc()->DisplayName(), L"b.txt");
    ExpectConsistent(frame);
}

// What the drop seam answers: the window under each point the test drops on (none elsewhere).
struct DropTarget {
    POINT point;
    HWND window;
};
std::vector<DropTarget> dropTargets;

HWND WindowUnderDrop(POINT screen) {
    for (const DropTarget& target : dropTargets)
        if (target.point.x == screen.x && target.point.y == screen.y) return target.window;
    return nullptr;
}

TEST_F(FrameTest, DraggingATabOutOfTheWindow) {
    // Other test programs put windows of their own on the same display at any moment, so the window
    // under a drop point comes from the seam; it answers with the pane's editor, a child window.
    SetWindowUnderPointForTests(WindowUnderDrop);
    struct Restore {
        ~Restore() {
            SetWindowUnderPointForTests(nullptr);
            dropTargets.clear();
        }
    } restore;
    Frame* first = NewFrame(UiMode::Advanced);
    SetWindowPos(first->hwnd, nullptr, 0, 0, 600, 500, SWP_NOZORDER);
    Frame* second = NewFrame(UiMode::Advanced);
    SetWindowPos(second->hwnd, nullptr, 760, 400, 500, 450, SWP_NOZORDER);
    Pump();
    Document* a = OpenFile(L"a.txt");
    Document* b = OpenFile(L"b.txt");
    first->ShowDoc(a, true, -1, true);
    first->ShowDoc(b, true, -1, true);
    const POINT drop{810, 450};
    const POINT inside{20, 40};
    dropTargets = {{drop, second->panes[0].view.hwnd}, {inside, first->panes[0].view.hwnd}};

    // Dropped on another window: the document moves there (into its untouched untitled tab).
    first->OnTabDraggedOut(&first->panes[0].tabBar, 1, drop);
    EXPECT_EQ(DocNames(first, 0), (std::vector<std::wstring>{L"a.txt"}));
    EXPECT_EQ(DocNames(second, 0), (std::vector<std::wstring>{L"b.txt"}));
    EXPECT_EQ(b->viewCount, 1);
    EXPECT_EQ(TheApp.frames.size(), 2u);

    // Dropped where no window is: a new window of the same mode opens there with the document.
    const POINT desktop{300, 700};
    first->OnTabDraggedOut(&first->panes[0].tabBar, 0, desktop);
    ASSERT_EQ(TheApp.frames.size(), 3u);
    Frame* third = TheApp.frames.back();
    EXPECT_EQ(third->mode, UiMode::Advanced);
    EXPECT_EQ(DocNames(third, 0), (std::vector<std::wstring>{L"a.txt"}));
    RECT placed{};
    GetWindowRect(third->hwnd, &placed);
    EXPECT_EQ(placed.left, desktop.x - 60);
    EXPECT_EQ(placed.top, desktop.y - 20);
    // The first window is never left without a tab.
    EXPECT_EQ(TabTexts(first, 0), (std::vector<std::wstring>{L"Untitled 1"}));

    // Dropped on its own window outside the other pane: nothing happens.
    first->OnTabDraggedOut(&first->panes[0].tabBar, 0, inside);
    EXPECT_EQ(TheApp.frames.size(), 3u);
    EXPECT_EQ(first->TabCount(), 1);
    for (Frame* f : TheApp.frames) ExpectConsistent(f);
}

TEST_F(FrameTest, DraggingATabOntoTheOtherPaneMovesIt) {
    Frame* frame = NewFrame(UiMode::Advanced);
    Document* a = OpenFile(L"a.txt");
    Document* b = OpenFile(L"b.txt");
    Document* c = OpenFile(L"c.txt");
    frame->ShowDoc(a, true, -1, true);
    frame->ShowDoc(b, true, -1, true);
    frame->MoveToOtherView(true);
    frame->ActivateTab(0, 0, true);
    frame->ShowDoc(c, true, 0, true);
    RECT editor = frame->panes[1].editorRect;
    POINT point{editor.left + 30, editor.top + 30};
    ClientToScreen(frame->hwnd, &point);
    frame->OnTabDraggedOut(&frame->panes[0].tabBar, 2, point);
    EXPECT_EQ(DocNames(frame, 0), (std::vector<std::wstring>{L"a.txt", L"b.txt"}));
    EXPECT_EQ(DocNames(frame, 1), (std::vector<std::wstring>{L"b.txt", L"c.txt"}));
    EXPECT_EQ(frame->ActiveDoc(), c);
    ExpectConsistent(frame);
}

TEST_F(FrameTest, ResizingLaysOutAndMinimizingDoesNot) {
    Frame* frame = NewFrame(UiMode::Advanced, 800, 600);
    frame->MoveToOtherView(true);
    SetWindowPos(frame->hwnd, nullptr, 0, 0, 1100, 750, SWP_NOZORDER | SWP_NOMOVE);
    Pump();
    RECT client{};
    GetClientRect(frame->hwnd, &client);
    const int top = frame->toolBar.Height();
    const int bottom = client.bottom - frame->statusBar.Height();
    const int d = MulDiv(5, frame->dpi, 96);
    const int x = client.right * 500 / 1000 - d / 2;
    EXPECT_EQ(frame->paneSplitter.left, x);
    EXPECT_EQ(frame->paneSplitter.right, x + d);
    EXPECT_EQ(frame->paneSplitter.top, top);
    EXPECT_EQ(frame->paneSplitter.bottom, bottom);
    EXPECT_EQ(frame->panes[1].editorRect.right, client.right);
    // The editor windows stand where the layout put them.
    RECT editor{};
    GetWindowRect(frame->panes[1].view.hwnd, &editor);
    MapWindowPoints(nullptr, frame->hwnd, reinterpret_cast<POINT*>(&editor), 2);
    EXPECT_TRUE(EqualRect(&editor, &frame->panes[1].editorRect));

    // One above the other.
    frame->RunCommand(cmd::ViewSplitHorizontal);
    EXPECT_TRUE(frame->splitHorizontal);
    EXPECT_EQ(frame->paneSplitter.left, 0);
    EXPECT_EQ(frame->paneSplitter.right, client.right);
    EXPECT_EQ(frame->paneSplitter.top, top + (bottom - top) * 500 / 1000 - d / 2);

    const RECT before = frame->panes[0].editorRect;
    ShowWindow(frame->hwnd, SW_MINIMIZE);
    Pump();
    EXPECT_TRUE(EqualRect(&before, &frame->panes[0].editorRect));
    ShowWindow(frame->hwnd, SW_RESTORE);
    Pump();
    EXPECT_FALSE(IsIconic(frame->hwnd));
    EXPECT_GT(frame->panes[0].editorRect.bottom, frame->panes[0].editorRect.top);
}

TEST_F(FrameTest, DraggingThePaneSplitter) {
    Frame* frame = NewFrame(UiMode::Advanced, 1000, 600);
    frame->MoveToOtherView(true);
    Pump();
    const RECT s = frame->paneSplitter;
    const int y = (s.top + s.bottom) / 2, x = (s.left + s.right) / 2;
    const int extent = frame->panes[1].editorRect.right - frame->panes[0].tabRect.left;
    auto send = [&](UINT message, int px, int py) {
        SendMessageW(frame->hwnd, message, message == WM_MOUSEMOVE ? 0 : MK_LBUTTON, MAKELPARAM(px, py));
    };
    // The cursor over the splitter is the left-right one. The mouse position is shared by every program
    // on the display: another test may move it in between, so the check is tried again.
    POINT screen{x, y};
    ClientToScreen(frame->hwnd, &screen);
    LRESULT handled = 0;
    for (int attempt = 0; attempt < 20 && !handled; ++attempt) {
        SetCursorPos(screen.x, screen.y);
        handled =
            SendMessageW(frame->hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(frame->hwnd), MAKELPARAM(HTCLIENT, 0));
        if (!handled) Sleep(50);
    }
    EXPECT_EQ(handled, 1);

    send(WM_LBUTTONDOWN, x, y);
    EXPECT_EQ(frame->dragKind, kSplitterPanes);
    EXPECT_EQ(GetCapture(), frame->hwnd);
    send(WM_MOUSEMOVE, x + 100, y);
    EXPECT_EQ(frame->splitRatio, 500 + 100 * 1000 / extent);
    send(WM_MOUSEMOVE, x + 5000, y);
    EXPECT_EQ(frame->splitRatio, 900);
    send(WM_MOUSEMOVE, x - 5000, y);
    EXPECT_EQ(frame->splitRatio, 100);
    EXPECT_EQ(frame->paneSplitter.left, frame->panes[0].editorRect.right);
    send(WM_LBUTTONUP, x - 5000, y);
    EXPECT_EQ(frame->dragKind, kSplitterNone);
    EXPECT_NE(GetCapture(), frame->hwnd);
    // A press away from the splitters starts nothing, and moves without a drag change nothing.
    send(WM_LBUTTONDOWN, 5, 5);
    EXPECT_EQ(frame->dragKind, kSplitterNone);
    send(WM_MOUSEMOVE, 500, 300);
    EXPECT_EQ(frame->splitRatio, 100);
}

TEST_F(FrameTest, SimpleModeShowsTheTabBarOnlyForTwoTabs) {
    Frame* frame = NewFrame(UiMode::Simple);
    EXPECT_FALSE(frame->panes[0].tabBarShown);
    EXPECT_FALSE(IsWindowVisible(frame->panes[0].tabBar.hwnd));
    EXPECT_EQ(frame->panes[0].tabRect.bottom, frame->panes[0].tabRect.top);
    frame->RunCommand(cmd::FileNew);
    EXPECT_TRUE(frame->panes[0].tabBarShown);
    EXPECT_TRUE(IsWindowVisible(frame->panes[0].tabBar.hwnd));
    EXPECT_EQ(frame->panes[0].editorRect.top, frame->panes[0].tabRect.top + frame->panes[0].tabBar.Height());
    EXPECT_EQ(TabTexts(frame, 0), (std::vector<std::wstring>{L"Untitled 1", L"Untitled 2"}));
    frame->RunCommand(cmd::FileClose);
    EXPECT_FALSE(frame->panes[0].tabBarShown);
    EXPECT_FALSE(IsWindowVisible(frame->panes[0].tabBar.hwnd));
    // Simple mode has no Length, Overtype or server parts; their texts go nowhere.
    EXPECT_EQ(StatusText(frame, kStatusLength), L"<none>");
    EXPECT_EQ(StatusText(frame, kStatusMode), L"Simple \x25BE");
    // Split view is above Simple mode: the command is refused with a notice.
    frame->RunCommand(cmd::ViewSplit);
    EXPECT_FALSE(frame->split);
    EXPECT_FALSE(frame->noticeText.empty());
}

TEST_F(FrameTest, SwitchingModes) {
    Frame* frame = NewFrame(UiMode::Advanced);
    frame->MoveToOtherView(true);
    ASSERT_TRUE(frame->split);
    const std::wstring before = frame->noticeText;
    frame->SetMode(UiMode::Advanced);  // the same mode: nothing at all
    EXPECT_EQ(frame->noticeText, before);

    frame->SetMode(UiMode::Simple);
    EXPECT_EQ(frame->mode, UiMode::Simple);
    EXPECT_FALSE(frame->split);
    EXPECT_EQ(TheSettings.LastMode, UiMode::Simple);
    EXPECT_EQ(StatusText(frame, kStatusMessage), L"Simple mode: a clean, fast notepad.");
    EXPECT_EQ(StatusText(frame, kStatusMode), L"Simple \x25BE");
    EXPECT_EQ(frame->statusBar.parts.size(), 8u);
    EXPECT_FALSE(frame->panes[0].tabBarShown);  // one tab left
    std::vector<int> ids;
    for (const ToolBar::Button& b : frame->toolBar.buttons) ids.push_back(b.id);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), cmd::ViewSplit), 0);

    frame->SetMode(UiMode::Expert);
    EXPECT_EQ(StatusText(frame, kStatusMessage),
              L"Expert mode: everything, including text tools, projects, external tools, compare, hex and Lua scripts.");
    EXPECT_TRUE(ScriptsStarted);
    EXPECT_EQ(frame->statusBar.parts.size(), 12u);
    EXPECT_TRUE(frame->panes[0].tabBarShown);
    // The placement of the mode left was saved.
    EXPECT_FALSE(IsRectEmpty(&TheSettings.Placements[UiMode::Simple].Rect));
}

TEST_F(FrameTest, NoticesExpire) {
    Frame* frame = NewFrame(UiMode::Advanced);
    frame->Notify(L"first", 5000);
    EXPECT_EQ(StatusText(frame, kStatusMessage), L"first");
    frame->UpdateStatus();
    EXPECT_EQ(StatusText(frame, kStatusMessage), L"first");
    // A later notice replaces it and lasts its own time; after it the normal texts come back.
    frame->Notify(L"second", 100);
    EXPECT_EQ(StatusText(frame, kStatusMessage), L"second");
    PumpFor(400);
    EXPECT_EQ(StatusText(frame, kStatusMessage), L"");
    EXPECT_TRUE(frame->noticeText.empty());
    EXPECT_EQ(frame->noticeExpiry, 0u);
}

// At the size a window of each mode first opens with, and in a narrow window, its mode's notice is
// readable whole in the status bar and every tool-bar button can be reached: shown whole inside the
// bar, or named in the chevron button's menu.
TEST_F(FrameTest, NoticesAndButtonsAtTheFirstStartSize) {
    struct Case {
        UiMode mode;
        const wchar_t* notice;
        bool narrow;
    } cases[] = {
        {UiMode::Simple, L"Simple mode: a clean, fast notepad.", false},
        {UiMode::Advanced, L"Advanced mode: tabs, split view, find in files, macros, panels and more.", false},
        {UiMode::Expert, L"Expert mode: everything, including text tools, projects, external tools, compare, hex and Lua scripts.", false},
        {UiMode::Expert, L"Expert mode: everything, including text tools, projects, external tools, compare, hex and Lua scripts.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << (c.narrow ? " narrow" : ""));
        const SIZE first = DefaultFrameSize(c.mode, DpiOf(nullptr));
        Frame* frame = NewFrame(c.mode, c.narrow ? first.cx / 2 : first.cx, first.cy);
        frame->Notify(c.notice, 6000);
        const StatusBar& status = frame->statusBar;
        FontDc dc(status.hwnd, status.font);
        SIZE text{};
        GetTextExtentPoint32W(dc.Dc(), c.notice, static_cast<int>(wcslen(c.notice)), &text);
        EXPECT_GE(status.partRects[0].right - status.partRects[0].left, text.cx) << "the notice is cut";
        EXPECT_FALSE(status.messageCut);

        const ToolBar& bar = frame->toolBar;
        RECT client{};
        GetClientRect(bar.hwnd, &client);
        const RECT edge = bar.Overflowing() ? bar.chevron : client;
        HMENU menu = bar.BuildOverflowMenu();
        for (size_t i = 0; i < bar.buttons.size(); ++i) {
            const ToolBar::Button& b = bar.buttons[i];
            if (b.id == 0) continue;
            const bool inMenu = GetMenuState(menu, static_cast<UINT>(i + 1), MF_BYCOMMAND) != static_cast<UINT>(-1);
            if (IsRectEmpty(&b.rect)) {
                EXPECT_TRUE(inMenu) << ToUtf8(b.label) << " cannot be reached";
            } else {
                EXPECT_FALSE(inMenu) << ToUtf8(b.label);
                EXPECT_LE(b.rect.right, bar.Overflowing() ? edge.left : edge.right) << ToUtf8(b.label) << " is cut";
            }
        }
        DestroyMenu(menu);
        DestroyWindow(frame->hwnd);
        Pump();
    }
}

TEST_F(FrameTest, StatusTextsFollowTheEditor) {
    Frame* frame = NewFrame(UiMode::Advanced);
    EditorView& view = frame->panes[0].view;
    std::string text = "first line\r\n" + std::string(1230, 'x') + "\r\nthird";
    view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str()));
    // A single selection of 1234 characters over two lines.
    view.SetSel(0, 1234);
    frame->UpdateStatus();
    EXPECT_EQ(StatusText(frame, kStatusSelection), L"Sel 1,234 | 2 lines");
    EXPECT_EQ(StatusText(frame, kStatusPosition), L"Ln 2, Col 1223");
    EXPECT_EQ(StatusText(frame, kStatusLength), L"Length 1,249  Lines 3");
    // A rectangular selection over three lines is three selections.
    view.Call(SCI_SETRECTANGULARSELECTIONANCHOR, 2);
    view.Call(SCI_SETRECTANGULARSELECTIONCARET, view.Call(SCI_FINDCOLUMN, 2, 4));
    frame->UpdateStatus();
    EXPECT_EQ(StatusText(frame, kStatusSelection), L"3 selections");
    view.Call(SCI_SETEMPTYSELECTION, 0);
    view.Call(SCI_SETZOOM, 1);
    view.Call(SCI_SETOVERTYPE, 1);
    frame->UpdateStatus();
    EXPECT_EQ(StatusText(frame, kStatusSelection), L"");
    EXPECT_EQ(StatusText(frame, kStatusZoom), L"110%");
    EXPECT_EQ(StatusText(frame, kStatusOvertype), L"OVR");
    frame->RunCommand(cmd::ViewZoomReset);
    EXPECT_EQ(StatusText(frame, kStatusZoom), L"100%");

    // Undo and Save follow the document.
    auto button = [&](int id) {
        for (const ToolBar::Button& b : frame->toolBar.buttons)
            if (b.id == id) return b;
        return ToolBar::Button{};
    };
    frame->UpdateToolBar();
    EXPECT_TRUE(button(cmd::EditUndo).enabled);
    EXPECT_TRUE(button(cmd::FileSave).enabled);
    view.Call(SCI_EMPTYUNDOBUFFER);
    frame->UpdateToolBar();
    EXPECT_FALSE(button(cmd::EditUndo).enabled);
}

TEST_F(FrameTest, TitleOfTheActiveDocument) {
    Frame* frame = NewFrame(UiMode::Advanced);
    Document* doc = OpenFile(L"named.txt");
    frame->ShowDoc(doc, true, -1, true);
    EXPECT_EQ(WindowText(frame->hwnd), L"named.txt - Orvane");
    TheSettings.FullPathInTitle = true;
    frame->UpdateTitle();
    EXPECT_EQ(WindowText(frame->hwnd), doc->path + L" - Orvane");
    doc->readOnly = true;
    doc->modified = true;
    frame->RefreshDoc(doc);
    EXPECT_EQ(WindowText(frame->hwnd), L"*" + doc->path + L" [Read-Only] - Orvane");
    EXPECT_TRUE(frame->panes[0].tabBar.items[0].readOnly);
    doc->modified = false;
    doc->goneNoticed = true;
    frame->RefreshDoc(doc);
    EXPECT_EQ(frame->panes[0].tabBar.items[0].tooltip, doc->path + L"\n(deleted from disk)");

    // A modified untitled document with the full path setting on shows its name: it has no path.
    frame->RunCommand(cmd::FileNew);
    frame->panes[0].view.Call(SCI_ADDTEXT, 1, reinterpret_cast<sptr_t>("x"));
    Pump();
    EXPECT_EQ(WindowText(frame->hwnd), L"*Untitled 1 - Orvane");
    frame->ActiveDoc()->title = L"Answer";
    frame->RefreshDoc(frame->ActiveDoc());
    EXPECT_EQ(frame->panes[0].tabBar.items[1].text, L"Answer");
    EXPECT_EQ(frame->panes[0].tabBar.items[1].tooltip, L"Answer");
    frame->CloseTab(0, 1, false);
}

TEST_F(FrameTest, FollowsTheTheme) {
    Frame* frame = NewFrame(UiMode::Advanced, 900, 600);
    frame->MoveToOtherView(true);
    for (const wchar_t* name : {L"Dark", L"Light"}) {
        TheSettings.Theme = name;
        TheApp.ApplyTheme();
        const Theme& theme = CurrentTheme();
        EXPECT_EQ(theme.dark, std::wstring(name) == L"Dark");
        for (Frame::Pane& pane : frame->panes)
            EXPECT_EQ(static_cast<COLORREF>(pane.view.Call(SCI_STYLEGETBACK, STYLE_DEFAULT)), theme.EditorBack) << name;
        // The window paints the splitter itself: the theme's window colour with a grip line in the border colour.
        RECT client{};
        GetClientRect(frame->hwnd, &client);
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
        HGDIOBJ old = SelectObject(dc, bitmap);
        frame->PaintBackground(dc, client);
        const RECT s = frame->paneSplitter;
        ASSERT_FALSE(IsRectEmpty(&s));
        const int y = (s.top + s.bottom) / 2;
        EXPECT_EQ(GetPixel(dc, (s.left + s.right) / 2, y), theme.Border) << name;
        EXPECT_EQ(GetPixel(dc, s.left, y), theme.WindowBack) << name;
        EXPECT_EQ(GetPixel(dc, s.right - 1, s.top + 1), theme.WindowBack) << name;
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
    }
}

TEST_F(FrameTest, WindowsColourModeReThemesOnlyTheSystemTheme) {
    Frame* frame = NewFrame(UiMode::Advanced);
    const auto colourModeChanged = [&](const wchar_t* what) {
        SendMessageW(frame->hwnd, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(what));
    };
    const int before = ThemeGeneration();
    TheSettings.Theme = L"Dark";
    colourModeChanged(L"ImmersiveColorSet");
    EXPECT_EQ(ThemeGeneration(), before);
    TheSettings.Theme = L"system";
    colourModeChanged(L"ImmersiveColorSetting");
    colourModeChanged(L"Immersive");
    EXPECT_EQ(ThemeGeneration(), before);
    colourModeChanged(L"ImmersiveColorSet");
    EXPECT_GT(ThemeGeneration(), before);
    EXPECT_EQ(CurrentTheme().dark, SystemPrefersDark());
}

TEST_F(FrameTest, DistractionFreeAndFullScreen) {
    Frame* frame = NewFrame(UiMode::Advanced);
    RECT normal{};
    GetWindowRect(frame->hwnd, &normal);
    frame->SetDistractionFree(true);
    EXPECT_TRUE(frame->fullScreen);
    EXPECT_FALSE(IsWindowVisible(frame->toolBar.hwnd));
    EXPECT_FALSE(IsWindowVisible(frame->statusBar.hwnd));
    EXPECT_FALSE(IsWindowVisible(frame->panes[0].tabBar.hwnd));
    EXPECT_EQ(GetMenu(frame->hwnd), nullptr);
    EXPECT_FALSE(GetWindowLongPtrW(frame->hwnd, GWL_STYLE) & WS_CAPTION);
    RECT client{};
    GetClientRect(frame->hwnd, &client);
    EXPECT_TRUE(EqualRect(&frame->panes[0].editorRect, &client));
    EXPECT_GE(frame->panes[0].view.Call(SCI_GETMARGINLEFT), 0);
    EXPECT_EQ(frame->panes[0].view.Call(SCI_GETMARGINLEFT), frame->panes[0].view.Call(SCI_GETMARGINRIGHT));

    frame->SetDistractionFree(false);
    EXPECT_FALSE(frame->fullScreen);
    EXPECT_TRUE(IsWindowVisible(frame->toolBar.hwnd));
    EXPECT_TRUE(IsWindowVisible(frame->statusBar.hwnd));
    EXPECT_TRUE(IsWindowVisible(frame->panes[0].tabBar.hwnd));
    EXPECT_EQ(GetMenu(frame->hwnd), frame->menu);
    EXPECT_TRUE(GetWindowLongPtrW(frame->hwnd, GWL_STYLE) & WS_CAPTION);
    EXPECT_EQ(frame->panes[0].view.Call(SCI_GETMARGINLEFT), 0);
    RECT restored{};
    GetWindowRect(frame->hwnd, &restored);
    EXPECT_TRUE(EqualRect(&normal, &restored));

    // Full screen alone keeps the status bar and hides the tool bar.
    frame->SetFullScreen(true);
    EXPECT_FALSE(IsWindowVisible(frame->toolBar.hwnd));
    EXPECT_TRUE(IsWindowVisible(frame->statusBar.hwnd));
    EXPECT_EQ(StatusText(frame, kStatusMessage), L"Full screen - press F11 to exit.");
    // Switching to Simple leaves full screen.
    frame->SetMode(UiMode::Simple);
    EXPECT_FALSE(frame->fullScreen);
}

TEST_F(FrameTest, WindowOptionsAndPlacement) {
    TheSettings.Opacity = 50;
    TheSettings.AlwaysOnTop = true;
    Frame* layered = NewFrame(UiMode::Advanced);
    EXPECT_TRUE(GetWindowLongPtrW(layered->hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    // (Always on top is asked for too, but Wine places a window that owns topmost tooltips after them
    // instead of marking it topmost, so its extended style cannot tell here.)
    BYTE alpha = 0;
    DWORD flags = 0;
    if (GetLayeredWindowAttributes(layered->hwnd, nullptr, &alpha, &flags)) {
        EXPECT_EQ(alpha, 127);
    }
    DestroyWindow(layered->hwnd);
    Pump();

    TheSettings.Opacity = 100;
    TheSettings.AlwaysOnTop = false;
    // A saved placement on a monitor that is not there is ignored: the mode's default size.
    TheSettings.Placements[UiMode::Advanced].Rect = {-30000, -30000, -29000, -29500};
    Frame* lost = TheApp.NewFrame(UiMode::Advanced);
    ASSERT_NE(lost, nullptr);
    EXPECT_FALSE(GetWindowLongPtrW(lost->hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    RECT r{};
    GetWindowRect(lost->hwnd, &r);
    const int s = DpiOf(nullptr);
    EXPECT_EQ(r.right - r.left, MulDiv(1240, s, 96));
    EXPECT_EQ(r.bottom - r.top, MulDiv(820, s, 96));
    DestroyWindow(lost->hwnd);
    Pump();

    // A second and third window of the mode cascade from the saved corner.
    TheSettings.Placements[UiMode::Advanced].Rect = {100, 80, 700, 480};
    Frame* a = TheApp.NewFrame(UiMode::Advanced);
    Frame* b = TheApp.NewFrame(UiMode::Advanced);
    Frame* c = TheApp.NewFrame(UiMode::Advanced);
    const int step = MulDiv(26, s, 96);
    for (auto [frame, k] : {std::pair{a, 0}, std::pair{b, 1}, std::pair{c, 2}}) {
        GetWindowRect(frame->hwnd, &r);
        EXPECT_EQ(r.left, 100 + k * step);
        EXPECT_EQ(r.top, 80 + k * step);
        EXPECT_EQ(r.right - r.left, 600);
    }
    // Each new window needs a tab so that teardown finds its documents.
    for (Frame* f : {a, b, c}) f->ShowDoc(TheApp.NewUntitled(), true, -1, false);
}

TEST_F(FrameTest, ClosingWindowsReleasesTheirDocuments) {
    Frame* first = NewFrame(UiMode::Advanced);
    Frame* second = NewFrame(UiMode::Advanced);
    Document* shared = OpenFile(L"shared.txt");
    first->ShowDoc(shared, true, -1, true);
    second->ShowDoc(shared, true, -1, true);
    first->ShowDoc(OpenFile(L"own.txt"), true, -1, true);
    EXPECT_EQ(shared->viewCount, 2);
    const size_t before = OpenDocuments().size();

    SendMessageW(first->hwnd, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_EQ(TheApp.frames, (std::vector<Frame*>{second}));
    EXPECT_TRUE(IsOpen(shared));
    EXPECT_EQ(shared->viewCount, 1);
    EXPECT_EQ(OpenDocuments().size(), before - 1);  // own.txt went with its window
    EXPECT_EQ(TheApp.LatestFrame(), second);
    ExpectConsistent(second);

    // Activation stamps the window for App::LatestFrame.
    SendMessageW(second->hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_GT(second->lastActivation, 0u);
}

TEST_F(FrameTest, CommandsRefusedAboveTheMode) {
    Frame* frame = NewFrame(UiMode::Simple);
    frame->RunCommand(cmd::ViewCloneToOther);
    EXPECT_FALSE(frame->split);
    EXPECT_EQ(frame->noticeText, CommandRefusedNotice(cmd::ViewCloneToOther));
    // Through the window procedure as a menu command.
    SendMessageW(frame->hwnd, WM_COMMAND, MAKEWPARAM(cmd::ModeAdvanced, 0), 0);
    EXPECT_EQ(frame->mode, UiMode::Advanced);
    SendMessageW(frame->hwnd, WM_COMMAND, MAKEWPARAM(cmd::ViewCloneToOther, 1), 0);
    EXPECT_TRUE(frame->split);
    // The menu bar of the mode is rebuilt with the mode item at its right end.
    const int count = GetMenuItemCount(frame->menu);
    ASSERT_GT(count, 0);
    wchar_t text[64] = {};
    GetMenuStringW(frame->menu, count - 1, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"Advanced");
}

}  // namespace
