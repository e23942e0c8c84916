// The Document Map: where the map's top goes by table, then the panel beside a long C file in a real
// Frame under Wine: the marked range with folded lines, centring the pointed line, the drag with its
// capture, keys and clicks ignored, the wheel passed to the editor, the colours of the marked range,
// and an empty map once its document closes.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "panels/DocMap.h"

#include <string>

#include "base/Theme.h"
#include "document/Document.h"
#include "panels/PanelHost.h"
#include "shell/CommandTable.h"
#include "shell/Frame.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using testsupport::Pump;

TEST(DocMapScroll, TheMapsFirstLineFollowsTheEditorInProportion) {
    struct Case {
        const char* name;
        int64_t first, onScreen, editorTotal, mapOnScreen, mapTotal, expected;
    } cases[] = {
        {"a document shorter than the map", 5, 30, 60, 200, 60, 0},
        {"the whole document in the editor", 0, 50, 40, 30, 40, 0},
        {"the top of a long document", 0, 40, 1000, 300, 1000, 0},
        {"the bottom of a long document", 960, 40, 1000, 300, 1000, 700},
        {"half way", 480, 40, 1000, 300, 1000, 350},
        {"truncated toward zero", 1, 40, 43, 10, 12, 0},  // 1/3 * 2
        {"two thirds truncated", 2, 40, 43, 10, 12, 1},   // 2/3 * 2
    };
    for (const Case& c : cases)
        EXPECT_EQ(docmap::MapFirstLine(c.first, c.onScreen, c.editorTotal, c.mapOnScreen, c.mapTotal), c.expected)
            << c.name;
}

class DocMapTest : public testsupport::WindowTest {
protected:
    void TearDown() override {
        SetThemeName(L"Light");
        DestroyWindows();
        ForgetDocuments();
    }

    // A window showing a long C file with the map beside it.
    DocMapPanel* ShowWithLongFile(int lines = 600) {
        frame_ = NewFrameWithUntitled(UiMode::Advanced, 1000, 700);
        std::string text;
        for (int i = 0; i < lines; ++i) text += "int f" + std::to_string(i) + "(void) { return " + std::to_string(i) + "; }\n";
        doc_ = ShowMarked(frame_, "c", "|" + text);
        frame_->RunCommand(cmd::PanelDocumentMap);
        Pump();
        auto* panel = static_cast<DocMapPanel*>(frame_->panelHost->Get(kPanelDocumentMap, false));
        EXPECT_NE(panel, nullptr);
        if (panel) { EXPECT_EQ(panel->view.doc, doc_); }
        return panel;
    }
    EditorView& Editor() { return ActiveView(frame_); }
    // The map's marked range as (first line, last line).
    static std::pair<int64_t, int64_t> Marked(DocMapPanel* panel) {
        const EditorView& v = panel->view;
        return {v.Call(SCI_LINEFROMPOSITION, v.Call(SCI_GETANCHOR)), v.Call(SCI_LINEFROMPOSITION, v.Call(SCI_GETCURRENTPOS))};
    }
    static LPARAM At(int y) { return MAKELPARAM(1, static_cast<WORD>(y)); }
    // A mouse message at map coordinate y with the cursor put there first: while the map holds the
    // capture, mouse moves that Wine makes up when other programs' windows come and go reach it with
    // the real cursor's place.
    static void Mouse(HWND map, UINT message, WPARAM keys, int y) {
        POINT screen{1, y};
        ClientToScreen(map, &screen);
        SetCursorPos(screen.x, screen.y);
        SendMessageW(map, message, keys, At(y));
    }
    // The map's y of the middle of a line.
    static int YOfLine(DocMapPanel* panel, int64_t line) {
        const EditorView& v = panel->view;
        return static_cast<int>(v.Call(SCI_POINTYFROMPOSITION, 0, v.Call(SCI_POSITIONFROMLINE, line)) +
                                v.Call(SCI_TEXTHEIGHT, line) / 2);
    }

    Frame* frame_ = nullptr;
    Document* doc_ = nullptr;
};

TEST_F(DocMapTest, TheMarkedRangeAndTheMapsScrollFollowTheEditor) {
    DocMapPanel* panel = ShowWithLongFile();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->view.Call(SCI_GETZOOM), -10);
    EXPECT_TRUE(panel->view.isMap);
    const int64_t onScreen = Editor().Call(SCI_LINESONSCREEN);
    ASSERT_GT(onScreen, 5);
    panel->SyncRange();
    EXPECT_EQ(Marked(panel), (std::pair<int64_t, int64_t>{0, onScreen - 1}));
    EXPECT_EQ(panel->view.Call(SCI_GETFIRSTVISIBLELINE), 0);

    // At the bottom the map shows its last page.
    Editor().Call(SCI_SETFIRSTVISIBLELINE, 600);
    panel->SyncRange();
    const int64_t first = Editor().Call(SCI_GETFIRSTVISIBLELINE);
    EXPECT_EQ(Marked(panel).first, first);
    const int64_t mapOnScreen = panel->view.Call(SCI_LINESONSCREEN);
    const int64_t mapTotal = panel->view.Call(SCI_VISIBLEFROMDOCLINE, panel->view.Call(SCI_GETLINECOUNT));
    ASSERT_LT(mapOnScreen, mapTotal);
    EXPECT_EQ(panel->view.Call(SCI_GETFIRSTVISIBLELINE),
              docmap::MapFirstLine(first, onScreen, Editor().Call(SCI_VISIBLEFROMDOCLINE, 601), mapOnScreen, mapTotal));
    EXPECT_GT(panel->view.Call(SCI_GETFIRSTVISIBLELINE), 0);

    // Folded lines: the range runs from the first to the last document line on screen.
    Editor().Call(SCI_SETFIRSTVISIBLELINE, 0);
    Editor().Call(SCI_HIDELINES, 3, 52);
    panel->SyncRange();
    EXPECT_EQ(Marked(panel), (std::pair<int64_t, int64_t>{0, onScreen - 1 + 50}));
}

TEST_F(DocMapTest, ADocumentShorterThanTheMapIsMarkedWhole) {
    DocMapPanel* panel = ShowWithLongFile(5);
    ASSERT_NE(panel, nullptr);
    panel->SyncRange();
    EXPECT_EQ(panel->view.Call(SCI_GETFIRSTVISIBLELINE), 0);
    EXPECT_EQ(Marked(panel), (std::pair<int64_t, int64_t>{0, 5}));  // the last, empty line included
}

TEST_F(DocMapTest, PressingAndDraggingCentresThePointedLine) {
    DocMapPanel* panel = ShowWithLongFile();
    ASSERT_NE(panel, nullptr);
    HWND map = panel->view.hwnd;
    const int64_t half = Editor().Call(SCI_LINESONSCREEN) / 2;
    const int64_t mapFirst = panel->view.Call(SCI_GETFIRSTVISIBLELINE);

    Mouse(map, WM_LBUTTONDOWN, MK_LBUTTON, YOfLine(panel, mapFirst + 100));
    EXPECT_EQ(GetCapture(), map);
    EXPECT_TRUE(panel->dragging);
    int64_t pointed = panel->view.Call(SCI_LINEFROMPOSITION, panel->view.Call(SCI_POSITIONFROMPOINT, 1, YOfLine(panel, mapFirst + 100)));
    EXPECT_EQ(Editor().Call(SCI_GETFIRSTVISIBLELINE), pointed - half);

    const int64_t mapFirstNow = panel->view.Call(SCI_GETFIRSTVISIBLELINE);
    const int y = YOfLine(panel, mapFirstNow + 5);
    pointed = panel->view.Call(SCI_LINEFROMPOSITION, panel->view.Call(SCI_POSITIONFROMPOINT, 1, y));
    Mouse(map, WM_MOUSEMOVE, MK_LBUTTON, y);
    EXPECT_EQ(Editor().Call(SCI_GETFIRSTVISIBLELINE), std::max<int64_t>(0, pointed - half));

    Mouse(map, WM_LBUTTONUP, 0, y);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(panel->dragging);
    EXPECT_EQ(testsupport::FocusOnceActive(frame_->hwnd), Editor().hwnd);
    // Moving without the button does nothing; the map never keeps the focus.
    const int64_t before = Editor().Call(SCI_GETFIRSTVISIBLELINE);
    SendMessageW(map, WM_MOUSEMOVE, 0, At(YOfLine(panel, mapFirstNow + 40)));
    EXPECT_EQ(Editor().Call(SCI_GETFIRSTVISIBLELINE), before);
    SetFocus(map);
    EXPECT_EQ(testsupport::FocusOnceActive(frame_->hwnd), Editor().hwnd);
}

TEST_F(DocMapTest, LosingTheCaptureEndsTheDrag) {
    DocMapPanel* panel = ShowWithLongFile();
    ASSERT_NE(panel, nullptr);
    HWND map = panel->view.hwnd;
    Mouse(map, WM_LBUTTONDOWN, MK_LBUTTON, YOfLine(panel, panel->view.Call(SCI_GETFIRSTVISIBLELINE) + 100));
    ASSERT_TRUE(panel->dragging);
    ReleaseCapture();  // another window or a menu took the mouse before the release
    EXPECT_FALSE(panel->dragging);
    // Later moves over the map without the button scroll nothing.
    const int64_t before = Editor().Call(SCI_GETFIRSTVISIBLELINE);
    Mouse(map, WM_MOUSEMOVE, 0, YOfLine(panel, panel->view.Call(SCI_GETFIRSTVISIBLELINE) + 2));
    EXPECT_EQ(Editor().Call(SCI_GETFIRSTVISIBLELINE), before);
}

TEST_F(DocMapTest, KeysAndOtherClicksAreIgnoredAndTheWheelScrollsTheEditor) {
    DocMapPanel* panel = ShowWithLongFile();
    ASSERT_NE(panel, nullptr);
    HWND map = panel->view.hwnd;
    const std::string text = Editor().Text();
    Editor().Call(SCI_SETFIRSTVISIBLELINE, 100);
    struct Press {
        const char* name;
        UINT message;
        WPARAM wParam;
    } presses[] = {
        {"a key", WM_KEYDOWN, VK_NEXT},   {"a character", WM_CHAR, 'x'},      {"Delete", WM_KEYDOWN, VK_DELETE},
        {"a double-click", WM_LBUTTONDBLCLK, MK_LBUTTON}, {"a right click", WM_RBUTTONDOWN, MK_RBUTTON},
        {"its release", WM_RBUTTONUP, 0}, {"a middle click", WM_MBUTTONDOWN, MK_MBUTTON},
        {"the context menu", WM_CONTEXTMENU, 0},
    };
    for (const Press& p : presses) {
        SendMessageW(map, p.message, p.wParam, At(YOfLine(panel, 300)));
        Pump();
        EXPECT_EQ(Editor().Call(SCI_GETFIRSTVISIBLELINE), 100) << p.name;
        EXPECT_EQ(Editor().Text(), text) << p.name;
        EXPECT_EQ(GetCapture(), nullptr) << p.name;
    }
    RECT box{};
    GetWindowRect(map, &box);
    SendMessageW(map, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
                 MAKELPARAM(box.left + 5, box.top + 5));
    EXPECT_GT(Editor().Call(SCI_GETFIRSTVISIBLELINE), 100);
}

TEST_F(DocMapTest, TheMarkedRangesColourInLightAndDark) {
    DocMapPanel* panel = ShowWithLongFile(20);
    ASSERT_NE(panel, nullptr);
    auto colour = [&](int element) { return static_cast<uint32_t>(panel->view.Call(SCI_GETELEMENTCOLOUR, element)); };
    const uint32_t light = (static_cast<uint32_t>(CurrentTheme().Accent) & 0xFFFFFF) | 0x30000000u;
    EXPECT_EQ(colour(SC_ELEMENT_SELECTION_BACK), light);
    EXPECT_EQ(colour(SC_ELEMENT_SELECTION_INACTIVE_BACK), light);
    SetThemeName(L"Dark");
    panel->ThemeChanged();
    EXPECT_EQ(colour(SC_ELEMENT_SELECTION_BACK), 0x28FFFFFFu);
    EXPECT_EQ(colour(SC_ELEMENT_SELECTION_INACTIVE_BACK), 0x28FFFFFFu);
    EXPECT_EQ(panel->view.Call(SCI_GETSELECTIONLAYER), SC_LAYER_UNDER_TEXT);
    EXPECT_EQ(panel->view.Call(SCI_GETCARETLINEVISIBLE), 0);
}

TEST_F(DocMapTest, ClosingItsDocumentLeavesTheMapEmpty) {
    DocMapPanel* panel = ShowWithLongFile(50);
    ASSERT_NE(panel, nullptr);
    Document* shown = doc_;
    panel->DocumentClosed(shown);
    EXPECT_EQ(panel->view.doc, nullptr);
    EXPECT_EQ(panel->view.Call(SCI_GETLENGTH), 0);
    EXPECT_GT(Editor().Call(SCI_GETLENGTH), 0);  // the document itself keeps its text
    // The next active document fills it again; a real close passes through the window as well.
    panel->ViewUpdated();
    EXPECT_EQ(panel->view.doc, shown);
    frame_->ShowDoc(TheApp.NewUntitled(), true, -1, false);
    frame_->ActivateDoc(shown);
    Pump();
    ASSERT_EQ(panel->view.doc, shown);
    ASSERT_TRUE(frame_->CloseDoc(shown, false));
    Pump();
    EXPECT_NE(panel->view.doc, shown);
    EXPECT_EQ(panel->view.Call(SCI_GETLENGTH), 0);
}

}  // namespace
