// The Output panel: the message shapes that name a file and line (on real tool messages), the
// caret that follows the output only from its end, the colouring, and opening a location from the
// view into the window.
#define access orvane_io_access
#include <gtest/gtest.h>
#undef access

#include <windows.h>

#include <lexilla/SciLexer.h>
#include <scintilla/Scintilla.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/Text.h"
#include "dialogs/Dialogs.h"
#include "document/Languages.h"
#include "panels/Output.h"
#include "panels/PanelHost.h"
#include "panels/ProjectPanel.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using testsupport::Pump;
using testsupport::TempDir;

// ---- The message shapes ----

class OutputLocations : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureFolder(temp_ / L"src"));
        ASSERT_TRUE(EnsureFolder(temp_ / L"lib"));
        ASSERT_TRUE(EnsureFolder(temp_ / L"app"));
        for (const wchar_t* name : {L"src\\main.c", L"tool.py", L"app\\x.js", L"notes.txt"})
            ASSERT_TRUE(WriteWholeFile(temp_ / name, "x\n"));
    }
    TempDir temp_;
};

TEST_F(OutputLocations, RealMessagesFindTheirFileLineAndColumn) {
    const std::wstring root = temp_.Path();
    struct Case {
        std::wstring line;
        std::wstring base;  // the folder the tool ran in
        std::wstring path;  // expected, relative to the temporary folder; empty: no location
        int line_, column, shape;
    } cases[] = {
        // MSVC-style, relative to the tool's folder.
        {L"src\\main.c(12,5): error C2065: 'x': undeclared identifier", root, L"src\\main.c", 12, 5, 1},
        {L"  src\\main.c(7) : warning C4996: 'strcpy': This function may be unsafe.", root, L"src\\main.c", 7, 0, 1},
        // A Python traceback line: a quoted path and a line, never a column.
        {L"  File \"" + root + L"\\tool.py\", line 7, in <module>", L"", L"tool.py", 7, 0, 2},
        // A node stack frame: the drive letter belongs to the path.
        {L"    at Object.<anonymous> (" + root + L"\\app\\x.js:10:4)", L"", L"app\\x.js", 10, 4, 3},
        {L"    at " + root + L"\\app\\x.js:3:9", L"", L"app\\x.js", 3, 9, 3},
        // gcc, relative; and an absolute path with a line only.
        {L"src/main.c:12:5: error: 'x' undeclared (first use in this function)", root, L"src\\main.c", 12, 5, 4},
        {root + L"\\notes.txt:3", L"", L"notes.txt", 3, 0, 4},
        // A shape whose path is a folder gives way to the next shape.
        {L"lib(3): see File \"" + root + L"\\tool.py\", line 8", root, L"tool.py", 8, 0, 2},
        {L"lib:4: in app\\x.js(2,1): note", root, L"", 0, 0, 0},
        // Nothing that exists, or nothing that looks like a place.
        {L"src\\missing.c(1,1): error", root, L"", 0, 0, 0},
        {L"Build succeeded.", root, L"", 0, 0, 0},
        {L"", root, L"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto found = output::FindLocation(c.line, c.base);
        if (c.path.empty()) {
            EXPECT_FALSE(found.has_value()) << ToUtf8(c.line) << " -> " << (found ? ToUtf8(found->path) : "");
            continue;
        }
        ASSERT_TRUE(found.has_value()) << ToUtf8(c.line);
        EXPECT_TRUE(EqualsNoCase(found->path, FullPath(temp_ / c.path))) << ToUtf8(found->path);
        EXPECT_EQ(found->line, c.line_) << ToUtf8(c.line);
        EXPECT_EQ(found->column, c.column) << ToUtf8(c.line);
        EXPECT_EQ(found->shape, c.shape) << ToUtf8(c.line);
    }
}

TEST_F(OutputLocations, LinesOfTwentyThousandCharactersEndInAnAnswer) {
    const std::wstring root = temp_.Path();
    const std::wstring tail(20000, L'x');
    struct Case {
        std::wstring line;
        bool found;
    } cases[] = {
        {std::wstring(20000, L'a'), false},
        {[] {
             std::wstring at;
             while (at.size() < 20000) at += L"at (";
             return at;
         }(),
         false},
        {[] {
             std::wstring parens;
             while (parens.size() < 20000) parens += L"x(1";
             return parens;
         }(),
         false},
        {std::wstring(20000, L' ') + L"x:", false},
        {L"src\\main.c(12,5): error " + tail, true},
        {L"src/main.c:12:5: " + tail, true},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const auto found = output::FindLocation(c.line, root);
        EXPECT_EQ(found.has_value(), c.found) << ToUtf8(c.line.substr(0, 40));
        if (found) { EXPECT_EQ(found->line, 12); }
        // Not a timing test: a generous bound that only a runaway search would pass.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    }
}

// ---- The panel in a window ----

std::vector<std::wstring> g_errors;
void MessageHook(dialogs::MessageKind, HWND, const std::wstring& instruction, const std::wstring&) {
    g_errors.push_back(instruction);
}

class OutputPanelTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        TheSettings.RestoreSession = false;
        g_errors.clear();
        hooks_.message = MessageHook;
        dialogs::SetHooksForTests(&hooks_);
    }
    void TearDown() override {
        DestroyWindows();
        ForgetDocuments();
        dialogs::SetHooksForTests(nullptr);
        ResetSettings();
    }
    static int64_t CaretLine(const OutputPanel& panel) {
        return panel.view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(panel.view.Call(SCI_GETCURRENTPOS)));
    }
    // Double-clicks the panel's line as the view reports it.
    static void DoubleClick(OutputPanel& panel, int64_t line) {
        SCNotification notification{};
        notification.nmhdr.hwndFrom = panel.view.hwnd;
        notification.nmhdr.code = SCN_DOUBLECLICK;
        notification.position = panel.view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
        panel.OnNotify(reinterpret_cast<NMHDR*>(&notification));
    }

    dialogs::Hooks hooks_;
    TempDir temp_;
};

TEST_F(OutputPanelTest, ShowingMakesASimpleWindowAdvancedAndTheViewIsReadOnlyAndColoured) {
    Frame* frame = NewFrameWithUntitled(UiMode::Simple);
    EXPECT_EQ(OutputPanelOf(frame, false), nullptr);  // never made without being asked to show
    OutputPanel* panel = OutputPanelOf(frame, true);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(frame->mode, UiMode::Advanced);
    EXPECT_TRUE(frame->panelHost->IsShown(kPanelOutput));
    EXPECT_EQ(OutputPanelOf(frame, false), panel);
    EXPECT_NE(panel->view.Call(SCI_GETREADONLY), 0);
    EXPECT_EQ(panel->view.languageOverride, OutputLanguage());
    EXPECT_EQ(OutputLanguage()->lexer, "errorlist");

    panel->Append("main.c:3:1: error: expected ';'\nmain.c:4:1: warning: unused\nplain text\n");
    panel->view.Call(SCI_COLOURISE, 0, -1);
    const auto styleAt = [&](int64_t line) {
        return panel->view.Call(SCI_GETSTYLEAT, static_cast<uptr_t>(panel->view.Call(SCI_POSITIONFROMLINE, line)));
    };
    EXPECT_EQ(styleAt(0), SCE_ERR_GCC);
    EXPECT_EQ(styleAt(2), SCE_ERR_DEFAULT);
    // The message styles have colours of their own.
    EXPECT_NE(panel->view.Call(SCI_STYLEGETFORE, SCE_ERR_GCC), panel->view.Call(SCI_STYLEGETFORE, SCE_ERR_DEFAULT));
}

TEST_F(OutputPanelTest, TheCaretFollowsTheOutputOnlyFromItsLastTwoLines) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    OutputPanel* panel = OutputPanelOf(frame, true);
    ASSERT_NE(panel, nullptr);
    panel->Append(testsupport::NumberedLines("line ", 0, 10));  // 11 lines, the last one empty
    EXPECT_EQ(CaretLine(*panel), 10);

    // On the second-to-last line it keeps following.
    panel->view.Call(SCI_GOTOLINE, 9);
    panel->Append("more\n");
    EXPECT_EQ(CaretLine(*panel), 11);
    EXPECT_EQ(panel->view.Call(SCI_GETCURRENTPOS), panel->view.Call(SCI_GETLENGTH));

    // Three lines up it stays where the reader is.
    panel->view.Call(SCI_GOTOLINE, 8);
    const sptr_t before = panel->view.Call(SCI_GETCURRENTPOS);
    panel->Append("again\n");
    EXPECT_EQ(panel->view.Call(SCI_GETCURRENTPOS), before);

    // An empty text changes nothing.
    const sptr_t length = panel->view.Call(SCI_GETLENGTH);
    panel->Append("");
    EXPECT_EQ(panel->view.Call(SCI_GETLENGTH), length);
    EXPECT_EQ(panel->view.Call(SCI_GETCURRENTPOS), before);
    EXPECT_NE(panel->view.Call(SCI_GETREADONLY), 0);
}

TEST_F(OutputPanelTest, ADoubleClickOpensTheNamedFileAtItsLineAndColumn) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    OutputPanel* panel = OutputPanelOf(frame, true);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(EnsureFolder(temp_ / L"src"));
    const std::wstring main = temp_ / L"src\\main.c";
    ASSERT_TRUE(WriteWholeFile(main, "int a;\n\tint b = x;\nint c;\n"));
    const std::wstring script = temp_ / L"tool.py";
    ASSERT_TRUE(WriteWholeFile(script, "a\nb\nc\nd\n"));
    panel->baseFolder = temp_.Path();
    panel->Append("Compiling...\n"
                  "src\\main.c(2,5): error C2065: 'x': undeclared identifier\n"
                  "  File \"" + ToUtf8(script) + "\", line 3, in <module>\n"
                  "src\\gone.c(1): error\n");

    // Line 2, column 5: the tab spans columns 1 to 4 (a tab width of 4), so the caret is before "int".
    frame->panes[0].view.Call(SCI_SETTABWIDTH, 4);
    DoubleClick(*panel, 1);
    Document* doc = frame->ActiveDoc();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(EqualsNoCase(doc->path, FullPath(main)));
    const EditorView& editor = frame->panes[frame->activePane].view;
    const int64_t caret = editor.Call(SCI_GETCURRENTPOS);
    EXPECT_EQ(editor.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(caret)), 1);
    EXPECT_EQ(caret - editor.Call(SCI_POSITIONFROMLINE, 1), 1);
    EXPECT_EQ(editor.Call(SCI_GETANCHOR), caret);
    EXPECT_EQ(testsupport::FocusOnceActive(frame->hwnd), editor.hwnd);

    // A traceback line: its line, at the line's start.
    DoubleClick(*panel, 2);
    ASSERT_NE(frame->ActiveDoc(), nullptr);
    EXPECT_TRUE(EqualsNoCase(frame->ActiveDoc()->path, FullPath(script)));
    EXPECT_EQ(editor.Call(SCI_GETCURRENTPOS), editor.Call(SCI_POSITIONFROMLINE, 2));

    // Opening the first file again activates its tab rather than reading it again.
    const size_t docs = OpenDocuments().size();
    DoubleClick(*panel, 1);
    EXPECT_EQ(frame->ActiveDoc(), doc);
    EXPECT_EQ(OpenDocuments().size(), docs);

    // Lines that name nothing that exists do nothing, quietly.
    DoubleClick(*panel, 0);
    DoubleClick(*panel, 3);
    panel->OpenLocation(99);
    EXPECT_EQ(frame->ActiveDoc(), doc);
    EXPECT_TRUE(g_errors.empty());
}

TEST_F(OutputPanelTest, AnUnreadableFileIsReportedByNameAndAProjectFileBecomesTheProject) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    OutputPanel* panel = OutputPanelOf(frame, true);
    ASSERT_NE(panel, nullptr);
    const std::wstring locked = temp_ / L"locked.c";
    const std::wstring project = temp_ / L"p.ovproj";
    ASSERT_TRUE(WriteWholeFile(locked, "x\n"));
    ASSERT_TRUE(WriteWholeFile(project, ""));
    panel->Append(ToUtf8(locked) + ":1: error\n" + ToUtf8(project) + ":1: note\n");

    // Held without sharing: it exists but cannot be read.
    HANDLE hold = CreateFileW(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hold, INVALID_HANDLE_VALUE);
    panel->OpenLocation(0);
    CloseHandle(hold);
    EXPECT_EQ(g_errors, std::vector<std::wstring>{L"Could not open locked.c"});

    // A project file named by a tool opens as the window's project (it holds no commands).
    panel->OpenLocation(1);
    EXPECT_EQ(frame->mode, UiMode::Expert);
    EXPECT_TRUE(EqualsNoCase(ProjectPath(frame), FullPath(project)));
}

}  // namespace
