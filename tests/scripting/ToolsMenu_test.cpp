// The Tools menu's side of external tools: the submenu's entries for the active document, the saves
// before a run, the External Tools dialog driven as a user would, and the Run Command dialog.
#include <gtest/gtest.h>

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ScriptTest.h"
#include "support/RecordingPropServices.h"
#include "shell/FrameCommands.h"
#include "base/IniFile.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "dialogs/DialogTestSupport.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Form.h"
#include "panels/Output.h"
#include "scripting/ToolRun.h"
#include "scripting/Tools.h"
#include "scripting/Scripting.h"
#include "scripting/ToolsMenu.h"
#include "shell/CommandTable.h"
#include "shell/SaveDialogs.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TempDir;

// ---- Pure parts ----

TEST(RunCommandLine, SplitsTheProgramFromItsArguments) {
    struct Case {
        const wchar_t* line;
        const wchar_t* program;
        const wchar_t* arguments;
    };
    // Quotes win over spaces: a leading quote makes everything up to the next quote the program,
    // or the whole rest of the line when no second quote follows. Without quotes the first space
    // ends the program, so "C:\Program Files\Tool\t.exe -a" is cut after "C:\Program". A tab does
    // not count as that space, which is why "prog<tab>arg" stays one program name. Spaces around
    // the arguments are dropped, while the two spaces between -a and "b c" are kept.
    const Case cases[] = {
        {L"\"C:\\Program Files\\Tool\\t.exe\" -a  \"b c\" ", L"C:\\Program Files\\Tool\\t.exe", L"-a  \"b c\""},
        {L"C:\\Program Files\\Tool\\t.exe -a", L"C:\\Program", L"Files\\Tool\\t.exe -a"},
        {L"\"C:\\no close -x", L"C:\\no close -x", L""},
        {L"\"", L"", L""},
        {L"\"\" rest", L"", L"rest"},
        {L"prog\targ", L"prog\targ", L""},
        {L"   cmd /c echo hi  ", L"cmd", L"/c echo hi"},
        {L"alone", L"alone", L""},
        {L"", L"", L""},
    };
    for (const Case& c : cases) {
        const auto [program, arguments] = SplitCommandLine(c.line);
        EXPECT_EQ(program, c.program) << ToUtf8(c.line);
        EXPECT_EQ(arguments, c.arguments) << ToUtf8(c.line);
    }
}

TEST(RunCommandLine, HistoryKeepsTheTwentyMostRecentFirst) {
    std::vector<std::wstring> history{L"a", L"b", L"c"};
    // A command already in the list moves to the front instead of appearing twice: a, b, c becomes
    // b, a, c.
    RememberCommand(history, L"b");
    EXPECT_EQ(history, (std::vector<std::wstring>{L"b", L"a", L"c"}));
    RememberCommand(history, L"B");  // another letter case is another command
    EXPECT_EQ(history, (std::vector<std::wstring>{L"B", L"b", L"a", L"c"}));
    RememberCommand(history, L" b");  // kept as typed
    EXPECT_EQ(history.front(), L" b");
    history.clear();
    // Twenty-one different commands go into an empty list that keeps twenty, so the oldest one,
    // cmd1, falls off the end and cmd2 is last.
    for (int i = 1; i <= 21; ++i) RememberCommand(history, L"cmd" + std::to_wstring(i));
    ASSERT_EQ(history.size(), 20u);
    EXPECT_EQ(history.front(), L"cmd21");
    EXPECT_EQ(history.back(), L"cmd2");
}

// The layout from measured widths: the list grows with its buttons, the fields line up after the
// widest label, the button row sits under the note, and the client holds everything.
TEST(ToolsDialogLayoutTest, FollowsTheTextsAndTheDpi) {
    // The first line holds what goes into the layout, the second what must come out of it. The
    // widths and heights of texts are given in pixels at the row's own DPI, so the layout must not
    // scale them again.
    struct Case {
        UINT dpi;
        int listButtons, labels, noteText;
        int listWidth, labelWidth, rowY, clientW, clientH;
    };
    // How the numbers come about in the first row: rowY is the margin 12, eight rows of 32, the
    // note's least height 74 and a gap of 16, which makes 358. In the second row a button is its
    // text of 60 plus 6, so four of them and three gaps of 6 need 4 * 66 + 18 = 282, more than the
    // list's least width of 210; the label column is 100 + 6 = 106.
    const Case cases[] = {
        // Narrow buttons: the list keeps 210; short labels: at least 92; a short note: at least 74.
        {96, 30, 50, 40, 210, 92, 358, 12 + 210 + 16 + 92 + 330 + 12, 358 + 30 + 12},
        // Wide buttons widen the list; a tall note pushes the row down.
        {96, 60, 100, 200, 4 * 66 + 18, 106, 12 + 8 * 32 + 200 + 16, 12 + 282 + 16 + 106 + 330 + 12,
         12 + 256 + 200 + 16 + 30 + 12},
        // At 144 DPI every length is half as long again; the texts come measured at that DPI.
        {144, 45, 75, 60, 315, 138, 537, 18 + 315 + 24 + 138 + 495 + 18, 537 + 45 + 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " " << c.listButtons << " " << c.labels);
        ToolsLayoutTexts texts;
        texts.listButtons = c.listButtons;
        texts.labels = c.labels;
        // The wider of the two texts sets the width of both buttons. Cancel's 40 gives 40 + 24 =
        // 64 at 96 DPI and 40 + 36 = 76 at 144 DPI, so a layout that sized OK by its own 20 would
        // fail below.
        texts.ok = 20;
        texts.cancel = 40;
        int askedWidth = 0;
        // The note wraps, so its height depends on the width it gets. The layout therefore asks
        // through this callback, and the test keeps the width asked for, to check that it is the
        // label column and the fields' 330 together.
        texts.noteHeight = [&](int width) {
            askedWidth = width;
            return c.noteText;
        };
        // The combo heights count as measured values too, so they are handed over already scaled:
        // 120 at 96 DPI, 180 at 144 DPI. The check on fields[7] below expects this height back
        // unchanged.
        for (int& h : texts.comboHeights) h = MulDiv(120, static_cast<int>(c.dpi), 96);
        const ToolsLayout l = ToolsDialogLayout(c.dpi, texts);
        const auto px = [&](int v) { return MulDiv(v, static_cast<int>(c.dpi), 96); };
        EXPECT_EQ(l.list.right - l.list.left, c.listWidth);
        EXPECT_EQ(l.labels[0].right - l.labels[0].left, c.labelWidth);
        EXPECT_EQ(askedWidth, c.labelWidth + px(330));
        EXPECT_EQ(l.ok.top, c.rowY);
        EXPECT_EQ(l.client.cx, c.clientW);
        EXPECT_EQ(l.client.cy, c.clientH);
        // The four buttons share the list's width below it.
        EXPECT_EQ(l.buttons[0].left, l.list.left);
        // The division is done in whole pixels, so the expected edge is built from the rounded
        // button width and not from the list's right edge. With a list of 210 a button gets (210 -
        // 18) / 4 = 48, and 4 * 48 + 18 reaches 210 again.
        EXPECT_EQ(l.buttons[3].right, l.list.left + 4 * ((c.listWidth - px(18)) / 4) + 3 * px(6));
        EXPECT_EQ(l.buttons[0].top, l.list.bottom + px(6));
        for (int i = 0; i < kToolRows; ++i) {
            EXPECT_EQ(l.fields[i].left, l.labels[i].right);
            EXPECT_EQ(l.fields[i].top, l.labels[i].top);
        }
        EXPECT_EQ(l.browse.right, l.fields[0].right);
        EXPECT_LT(l.fields[1].right, l.browse.left);
        EXPECT_EQ(l.fields[7].bottom - l.fields[7].top, px(120));
        EXPECT_GE(l.ok.top, l.note.bottom + px(16));
        // A short note is given the least height, scaled: 40 becomes 74 at 96 DPI and 60 becomes
        // 111 at 144 DPI. The note of 200 keeps its own height and pushes the buttons down.
        EXPECT_EQ(l.note.bottom - l.note.top, std::max(c.noteText, px(74)));
        // OK and Cancel alike wide, at the right, under the fields.
        EXPECT_EQ(l.ok.right - l.ok.left, 40 + px(24));
        EXPECT_EQ(l.cancel.right - l.cancel.left, 40 + px(24));
        EXPECT_EQ(l.cancel.right, l.fields[0].right - px(4));
        EXPECT_EQ(l.ok.right, l.cancel.left - px(8));
    }
}

// ---- With windows ----

std::vector<std::wstring>& SaveAsAsked() {
    // The list lives as long as the test program and the Save As hook only adds to it. A test that
    // counts the questions of one step has to clear it before that step.
    static std::vector<std::wstring> asked;
    return asked;
}

// Fixture for tests that replace the list of tools and write the tools file. It puts back the
// file, ToolList and ToolsLoaded afterwards, and answers each Save As without a dialog, so a test
// never waits for a user.
class ToolsMenuTest : public scripttest::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        SaveAsAsked().clear();
        // The hook notes which document was asked about and returns no path, which counts as a
        // cancelled Save As: SaveBeforeRun then returns false and the tool does not start.
        savedlg::CurrentHooks().saveAs = [](HWND, Document* doc, const std::wstring&) {
            SaveAsAsked().push_back(doc->DisplayName());
            return std::wstring();
        };
        // The result is kept along with the bytes, because TearDown must tell a file that was
        // there from one that was not.
        savedToolsFile_ = ReadWholeFile(ToolsFilePath(), toolsFile_);
        savedList_ = ToolList;
        savedLoaded_ = ToolsLoaded;
        // The command history and the Capture and SaveFirst choices live in this section. It is
        // cleared before and after each test, since the Run Command tests count on an empty
        // history and on the default choices.
        SettingsFile.RemoveSection(L"Run");
        SetToolClockForTests([] { return uint64_t{0}; });
    }
    void TearDown() override {
        // The run is ended first, so that no tool is still going when the clock is reset and the
        // base class takes its part down.
        EndToolRun();
        SetToolClockForTests(nullptr);
        ScriptTest::TearDown();
        // A file that existed gets its old bytes back; otherwise whatever a test wrote is deleted,
        // so the next reader finds no file, as before.
        if (savedToolsFile_) WriteWholeFile(ToolsFilePath(), toolsFile_);
        else DeleteFileW(ToolsFilePath().c_str());
        ToolList = savedList_;
        ToolsLoaded = savedLoaded_;
        SettingsFile.RemoveSection(L"Run");
    }
    // Makes the given tools the loaded list, with no tools file needed. The list is taken by
    // value, so a test can hand over the same vector again for each of its cases. Call it before
    // ToolMenuItems or a command that uses the list.
    static void UseTools(std::vector<Tool> tools) {
        ToolList = std::move(tools);
        ToolsLoaded = true;
    }
    // Pumps messages until the condition holds. Pumping is what lets a run make progress: its
    // output and its end are taken up by the window while messages run. The condition is looked at
    // before the clock, so one that comes true at the last moment still counts. The limit uses the
    // system's tick count, not the frozen tool clock, which would never reach it.
    static bool Until(const std::function<bool()>& done, DWORD limitMs = 60000) {
        const ULONGLONG end = GetTickCount64() + limitMs;
        for (;;) {
            testsupport::Pump();
            if (done()) return true;
            if (GetTickCount64() >= end) {
                ADD_FAILURE() << "not done within " << limitMs << " ms";
                return false;
            }
            // Wakes for any message, or after 20 ms at the latest: some conditions, such as a file
            // appearing on disk, come with no message at all.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
    }
    static std::string PanelText(Frame* frame) {
        // With false the panel is only looked up, not made, so asking for its text cannot create
        // the panel whose absence other checks rely on.
        OutputPanel* panel = OutputPanelOf(frame, false);
        return panel ? panel->view.Text() : std::string("<no panel>");
    }

    // True when the tools file could be read in SetUp; toolsFile_ holds something worth writing
    // back only then.
    bool savedToolsFile_ = false;
    std::string toolsFile_;
    std::vector<Tool> savedList_;
    bool savedLoaded_ = false;
};

TEST_F(ToolsMenuTest, SubmenuEntriesFollowTheDocumentsLanguage) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    // Each tool stands for one rule of the language list. Names are compared without regard to
    // case or to spaces around them, so " Python ; cpp " fits python. An empty list fits every
    // document and also no document. ";;; ;" is not empty but names no language, so that tool is
    // never offered. An "&" in a name is doubled in the label, as a menu would otherwise take it
    // as the mark of an access key.
    const std::vector<Tool> tools{
        {L"Py&Cpp", L"x.exe", L"", L"", L" Python ; cpp "},
        {L"Never", L"x.exe", L"", L"", L";;; ;"},
        {L"All & more", L"x.exe"},
        {L"Lua only", L"", L"", L"", L"LUA"},
    };
    struct Case {
        const char* language;  // null: no active document
        std::vector<std::wstring> labels;
        std::vector<int> map;
    };
    // The map leads from a position in the submenu to an index in ToolList. For lua the entries 0
    // and 1 are the tools 2 and 3, as the first two do not apply.
    const Case cases[] = {
        {"python", {L"Py&&Cpp", L"All && more"}, {0, 2}},
        {"cpp", {L"Py&&Cpp", L"All && more"}, {0, 2}},
        {"lua", {L"All && more", L"Lua only"}, {2, 3}},
        {nullptr, {L"All && more"}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language ? c.language : "no document");
        UseTools(tools);
        Document* doc = c.language ? ShowMarked(frame, c.language, "x") : nullptr;
        // This call also fills ToolMenuMap, so it has to come before the check of the map.
        EXPECT_EQ(ToolMenuItems(doc), c.labels);
        EXPECT_EQ(ToolMenuMap, c.map);
    }

    // The 101st tool that applies is not offered.
    std::vector<Tool> many;
    for (int i = 0; i < 101; ++i) many.push_back(Tool{L"t" + std::to_wstring(i), L"x.exe"});
    UseTools(many);
    const std::vector<std::wstring> labels = ToolMenuItems(nullptr);
    ASSERT_EQ(labels.size(), 100u);
    EXPECT_EQ(labels.back(), L"t99");
    EXPECT_EQ(ToolMenuMap.back(), 99);

    // The built-in list for a Python document.
    UseTools(BuiltInTools());
    EXPECT_EQ(ToolMenuItems(ShowMarked(frame, "python", "print(1)")),
              (std::vector<std::wstring>{L"Python: run current file", L"Sort selection with sort.exe",
                                         L"Command Prompt here", L"PowerShell here"}));
    EXPECT_EQ(ToolMenuMap, (std::vector<int>{1, 5, 6, 7}));

    // The submenu itself: the entries, then the two commands; an index past the map runs nothing.
    RunTool(frame, 4);
    // Both numbers are positions in the submenu, whose map has the entries 0 to 3 here: 4 is one
    // past its end and -1 lies before its start. As an index into ToolList 4 would be a real tool,
    // so this also shows that the map is what limits it.
    RunTool(frame, -1);
    EXPECT_EQ(CurrentToolRun, nullptr);
}

TEST_F(ToolsMenuTest, SavesBeforeARun) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    TempDir temp;
    Document* clean = WriteAndShow(frame, temp / L"clean.txt", "clean");
    Document* changed = WriteAndShow(frame, temp / L"changed.txt", "old");
    ASSERT_TRUE(clean && changed);
    // The file shown last is the active one, so this changes changed.txt and leaves clean.txt as
    // it was.
    ActiveView(frame).Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("new"));
    ASSERT_TRUE(changed->modified);

    // Save all saves the modified file, then meets an untitled one whose Save As is cancelled.
    Document* untitled = ShowMarked(frame, "text", "draft");
    ASSERT_TRUE(untitled->modified || untitled->path.empty());
    EXPECT_FALSE(SaveBeforeRun(frame, kToolSaveAll));
    // Read from the disk, to show that a cancelled Save As does not take back the saves made
    // before it. The result is false all the same, so the run would not go on.
    std::string bytes;
    ReadWholeFile(temp / L"changed.txt", bytes);
    EXPECT_EQ(bytes, "new");
    EXPECT_FALSE(changed->modified);
    EXPECT_EQ(SaveAsAsked(), std::vector<std::wstring>{untitled->DisplayName()});

    struct Case {
        Document* active;
        int save;
        bool result;
        size_t saveAsAsked;
    };
    const Case cases[] = {
        {clean, kToolSaveCurrent, true, 0},     // unmodified with a path: nothing to save
        {untitled, kToolSaveCurrent, false, 1}, // untitled: Save As, cancelled
        {untitled, kToolSaveNothing, true, 0},
        {untitled, 7, true, 0},                 // an unknown value saves nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << ToUtf8(c.active->DisplayName()) << " save " << c.save);
        SaveAsAsked().clear();
        // Saving the current document means the active one, so each row brings its own document to
        // the front first.
        frame->ShowDoc(c.active, true, -1, false);
        EXPECT_EQ(SaveBeforeRun(frame, c.save), c.result);
        EXPECT_EQ(SaveAsAsked().size(), c.saveAsAsked);
    }

    // A tool that asks for a save which is cancelled never starts; not even the panel opens.
    UseTools({Tool{L"Echo", L"cmd.exe", L"/c echo hi", L"", L"", 0, 0, kToolSaveCurrent}});
    // Besides checking the label, this fills the map that the first tool command is looked up in.
    // The last row above left the untitled document active, so that is the one the tool wants
    // saved.
    ASSERT_EQ(ToolMenuItems(untitled).size(), 1u);
    SaveAsAsked().clear();
    frame->RunCommand(idrange::kToolFirst);
    EXPECT_EQ(SaveAsAsked().size(), 1u);
    EXPECT_EQ(CurrentToolRun, nullptr);
    EXPECT_EQ(OutputPanelOf(frame, false), nullptr);
}

// The built-in Lua tool runs a Lua document in the program: no process, the script's change made.
TEST_F(ToolsMenuTest, TheLuaToolRunsTheDocumentInside) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    UseTools(BuiltInTools());
    // The document is its own script: it appends "!" to the editor that shows it, so the expected
    // text is the script followed by "!". Nothing is waited for, because the script has finished
    // when RunCommand returns.
    const std::string script = "editor:AppendText('!')";
    ShowMarked(frame, "lua", script);
    const std::vector<std::wstring> labels = ToolMenuItems(frame->ActiveDoc());
    const auto at = std::find(labels.begin(), labels.end(), L"Lua: run current file (Orvane)");
    ASSERT_NE(at, labels.end());
    frame->RunCommand(idrange::kToolFirst + static_cast<int>(at - labels.begin()));
    EXPECT_EQ(ActiveView(frame).Text(), script + "!");
    EXPECT_EQ(CurrentToolRun, nullptr);
    EXPECT_EQ(OutputPanelOf(frame, false), nullptr);
}

// ---- The External Tools dialog ----

struct Dialog {
    HWND window;

    HWND Item(int id) const { return GetDlgItem(window, id); }
    void Press(int id) const {
        // Sends the dialog the message a click would cause. It has been handled when this returns,
        // so the next line of a test can look at the result. It gets through to a disabled
        // button's handler as well, so use Enabled to test that state.
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
    }
    // A single-line edit control tells its parent about text set this way just as about typing, so
    // what the dialog does on each change happens here too.
    void Type(int id, const wchar_t* text) const { SetWindowTextW(Item(id), text); }
    // Unlike a user's choice, CB_SETCURSEL sends the dialog no notification. The new value counts
    // only because the dialog reads the box later, when another tool is picked or OK is pressed.
    void Choose(int id, int index) const {
        SendMessageW(Item(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
    void Pick(int index) const {
        SendMessageW(Item(kToolsList), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        // LB_SETCURSEL moves the selection silently, so the notification is sent by hand. Without
        // it the dialog would go on showing the fields of the tool selected before.
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(kToolsList, LBN_SELCHANGE), reinterpret_cast<LPARAM>(Item(kToolsList)));
    }
    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names;
        HWND list = Item(kToolsList);
        const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // LB_GETTEXTLEN does not count the terminating null that LB_GETTEXT writes, hence the
            // extra character. "one" gets room for four characters and is cut back to the three
            // that LB_GETTEXT reports.
            std::wstring text(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
            text.resize(static_cast<size_t>(SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
            names.push_back(text);
        }
        return names;
    }
    // Gives -1 (LB_ERR) when no entry is selected, as with an empty list.
    int Selected() const { return static_cast<int>(SendMessageW(Item(kToolsList), LB_GETCURSEL, 0, 0)); }
    std::wstring Text(int id) const { return dialogtest::WindowText(Item(id)); }
    bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }
    RECT Rect(int id) const {
        RECT r{};
        GetWindowRect(Item(id), &r);
        // The two points are the corners of the rectangle, moved from screen to client
        // coordinates, so that places stay comparable when the dialog itself moves.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
};

std::vector<Tool> FiveTools() {
    std::vector<Tool> tools;
    for (const wchar_t* name : {L"one", L"two", L"three", L"four", L"five"}) tools.push_back(Tool{name, L"x.exe"});
    return tools;
}

std::string NamesOf(const std::vector<Tool>& tools) {
    std::string names;
    for (const Tool& tool : tools) names += (names.empty() ? "" : "|") + ToUtf8(tool.name);
    return names;
}

TEST_F(ToolsMenuTest, TheDialogEditsTheListAndOkKeepsIt) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    struct Case {
        const char* name;
        std::vector<Tool> start;
        std::function<void(const Dialog&)> act;
        const char* names;  // the list after the dialog
    };
    // Each act ends by pressing OK or Cancel, which closes the dialog; only then is ToolList
    // compared. Inside an act, checks look at the controls, while the names after it show what was
    // kept.
    const Case cases[] = {
        {"an empty list disables the fields; Add selects New tool with the focus in Name",
         {},
         [](const Dialog& d) {
             EXPECT_EQ(d.Selected(), -1);
             for (int id : {kToolName, kToolProgram, kToolBrowse, kToolArguments, kToolFolder, kToolLanguages,
                            kToolInputBox, kToolOutputBox, kToolSaveBox})
                 EXPECT_FALSE(d.Enabled(id)) << id;
             d.Press(kToolsAdd);
             EXPECT_EQ(d.Names(), std::vector<std::wstring>{L"New tool"});
             EXPECT_EQ(d.Selected(), 0);
             EXPECT_TRUE(d.Enabled(kToolSaveBox));
             EXPECT_EQ(dialogtest::FocusOf(d.window), d.Item(kToolName));
             EXPECT_EQ(d.Text(kToolArguments), L"\"$(FULL_CURRENT_PATH)\"");
             EXPECT_EQ(d.Text(kToolFolder), L"$(CURRENT_DIRECTORY)");
             d.Press(IDOK);
         },
         "New tool"},
        {"typing renames the entry at once; Cancel drops it",
         FiveTools(),
         [](const Dialog& d) {
             d.Type(kToolName, L"renamed");
             EXPECT_EQ(d.Names()[0], L"renamed");
             EXPECT_EQ(d.Selected(), 0);
             d.Press(IDCANCEL);
         },
         "one|two|three|four|five"},
        {"Up on the first and Down on the last change nothing; a move keeps the tool selected",
         FiveTools(),
         [](const Dialog& d) {
             d.Press(kToolsUp);
             EXPECT_EQ(d.Selected(), 0);
             d.Pick(4);
             d.Press(kToolsDown);
             EXPECT_EQ(d.Selected(), 4);
             // Typed just before the move, so the move must take the new text along. The tool goes
             // from index 4 to 3, which gives one, two, three, FIVE, four.
             d.Type(kToolName, L"FIVE");
             d.Press(kToolsUp);
             EXPECT_EQ(d.Selected(), 3);
             EXPECT_EQ(d.Text(kToolName), L"FIVE");
             d.Press(IDOK);
         },
         "one|two|three|FIVE|four"},
        {"removing the third of five selects the first",
         FiveTools(),
         [](const Dialog& d) {
             d.Pick(2);
             d.Press(kToolsRemove);
             EXPECT_EQ(d.Names(), (std::vector<std::wstring>{L"one", L"two", L"four", L"five"}));
             EXPECT_EQ(d.Selected(), 0);
             EXPECT_EQ(d.Text(kToolName), L"one");
             d.Press(IDOK);
         },
         "one|two|four|five"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from its own list, so what OK kept in one case does not reach the
        // next.
        UseTools(c.start);
        ASSERT_TRUE(dialogtest::RunActed([&] { frame->RunCommand(cmd::ToolsConfigure); },
                                         [&](HWND window) { c.act(Dialog{window}); }));
        EXPECT_EQ(NamesOf(ToolList), c.names);
    }
}

// OK writes every field as typed (nothing trimmed or checked); the program chooser fills Program.
TEST_F(ToolsMenuTest, OkWritesToolsIniAsTyped) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    UseTools({Tool{L"Keep", L"keep.exe", L"-k", L"", L"", 0, 3, 2}});
    // With the old file gone, the bytes read below can only come from this OK.
    DeleteFileW(ToolsFilePath().c_str());
    // The dialogs are given a pointer to the hooks, so these have to outlive the call; they are
    // taken out again before the file is checked.
    static dialogs::Hooks hooks;
    hooks.openFiles = [](HWND, const std::wstring&, bool multiple, std::optional<Encoding>* encoding) {
        EXPECT_FALSE(multiple);
        EXPECT_EQ(encoding, nullptr);
        return std::vector<std::wstring>{L"C:\\Tools\\chosen tool.exe"};
    };
    dialogs::SetHooksForTests(&hooks);
    ASSERT_TRUE(dialogtest::RunActed([&] { frame->RunCommand(cmd::ToolsConfigure); },
                                     [&](HWND window) {
                                         const Dialog d{window};
                                         d.Press(kToolsAdd);
                                         d.Type(kToolName, L" Spaced & named ");
                                         d.Press(kToolBrowse);
                                         d.Type(kToolArguments, L"");
                                         d.Type(kToolFolder, L"C:\\work ");
                                         d.Type(kToolLanguages, L"nosuchlanguage");
                                         // Three different choices, 2, 1 and 0, so that boxes
                                         // mixed up on the way would show in the Input, Output and
                                         // Save lines of the file.
                                         d.Choose(kToolInputBox, 2);
                                         d.Choose(kToolOutputBox, 1);
                                         d.Choose(kToolSaveBox, 0);
                                         // Leaving the new tool before OK checks that its fields
                                         // are stored when the selection changes, not only for the
                                         // tool shown at the end.
                                         d.Pick(0);
                                         EXPECT_EQ(d.Text(kToolProgram), L"keep.exe");
                                         d.Press(IDOK);
                                     }));
    dialogs::SetHooksForTests(nullptr);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(ToolsFilePath(), bytes));
    // Sections are numbered from 0 in list order and each ends with a blank line. The space before
    // "Spaced" and the one after "C:\work" must survive, and a cleared field is still written, as
    // "Arguments=". Keep was never edited and comes back with its own numbers 0, 3 and 2.
    const char expected[] =
        "[Tool0]\r\nName=Keep\r\nCommand=keep.exe\r\nArguments=-k\r\nFolder=\r\nLanguages=\r\nInput=0\r\nOutput=3\r\n"
        "Save=2\r\n\r\n[Tool1]\r\nName= Spaced & named \r\nCommand=C:\\Tools\\chosen tool.exe\r\nArguments=\r\n"
        "Folder=C:\\work \r\nLanguages=nosuchlanguage\r\nInput=2\r\nOutput=1\r\nSave=0\r\n\r\n";
    EXPECT_EQ(bytes, expected);
    ASSERT_EQ(ToolList.size(), 2u);
    EXPECT_EQ(ToolList[1], (Tool{L" Spaced & named ", L"C:\\Tools\\chosen tool.exe", L"", L"C:\\work ",
                                 L"nosuchlanguage", 2, 1, 0}));
}

TEST_F(ToolsMenuTest, TheDialogsLayoutNamesAndDpi) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    UseTools(FiveTools());
    // Declared before the scope that puts it in use, so it is destroyed after that scope has
    // ended.
    testsupport::RecordingPropServices services;
    testsupport::PropServicesScope scope(&services);
    ASSERT_TRUE(dialogtest::RunActed([&] { frame->RunCommand(cmd::ToolsConfigure); }, [&](HWND window) {
        const Dialog d{window};
        EXPECT_EQ(dialogtest::WindowText(d.window), L"External Tools");
        const std::wstring* listName = services.Text(d.Item(kToolsList), PROPID_ACC_NAME);
        const std::wstring* browseName = services.Text(d.Item(kToolBrowse), PROPID_ACC_NAME);
        ASSERT_TRUE(listName && browseName);
        EXPECT_EQ(*listName, L"Tools");
        EXPECT_EQ(*browseName, L"Browse");
        std::vector<int> order;
        // Walks the children in z-order, which is also the order the Tab key follows in a dialog,
        // so creating a control in another place changes this list. Children without a positive id
        // are left out.
        for (HWND child = GetWindow(d.window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (GetDlgCtrlID(child) > 0) order.push_back(GetDlgCtrlID(child));
        EXPECT_EQ(order, (std::vector<int>{kToolsList, kToolsAdd, kToolsRemove, kToolsUp, kToolsDown, kToolName,
                                           kToolProgram, kToolBrowse, kToolArguments, kToolFolder, kToolLanguages,
                                           kToolInputBox, kToolOutputBox, kToolSaveBox, kToolsNote, IDOK, IDCANCEL}));
        // Checks how the controls lie to each other and not their exact pixels, so the same checks
        // hold at both DPIs. It returns the height of the Name field for the comparison between
        // them.
        auto check = [&](const char* when) {
            SCOPED_TRACE(when);
            const RECT list = d.Rect(kToolsList), add = d.Rect(kToolsAdd), down = d.Rect(kToolsDown);
            const RECT name = d.Rect(kToolName), program = d.Rect(kToolProgram), browse = d.Rect(kToolBrowse);
            const RECT save = d.Rect(kToolSaveBox), note = d.Rect(kToolsNote);
            const RECT ok = d.Rect(IDOK), cancel = d.Rect(IDCANCEL);
            EXPECT_EQ(add.left, list.left);
            EXPECT_LE(down.right, list.right);
            EXPECT_GT(add.top, list.bottom);
            EXPECT_GT(name.left, list.right);
            EXPECT_EQ(program.left, name.left);
            EXPECT_EQ(save.left, name.left);
            EXPECT_LT(program.right, browse.left);
            EXPECT_EQ(browse.right, name.right);
            EXPECT_EQ(note.right, name.right);
            EXPECT_GT(ok.top, note.bottom);
            EXPECT_GT(ok.top, down.bottom);
            EXPECT_LT(ok.right, cancel.left);
            EXPECT_LT(cancel.right, name.right);
            RECT client{};
            GetClientRect(d.window, &client);
            EXPECT_GT(client.right, cancel.right);
            EXPECT_GT(client.bottom, cancel.bottom);
            return name.bottom - name.top;
        };
        const int height96 = check("96 DPI");
        RECT suggested{100, 100, 1300, 900};
        // Both halves of the first parameter carry the new DPI and the second points to the window
        // rectangle suggested for it. The dialog has laid itself out again when SendMessage
        // returns, so it can be measured at once.
        SendMessageW(d.window, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
        // From 96 to 144 DPI lengths grow by half: a field 24 pixels high would become 36.
        EXPECT_EQ(check("144 DPI"), height96 * 3 / 2);
        RECT placed{};
        GetWindowRect(d.window, &placed);
        EXPECT_EQ(placed.left, 100);
        EXPECT_EQ(placed.top, 100);
        d.Press(IDCANCEL);
    }));
}

// ---- Run Command ----

struct FormAnswer {
    std::wstring command;
    // Left empty, the check box stays as the form offers it, so the stored or default choice
    // applies; a value overrides it.
    std::optional<bool> capture, saveFirst;
    bool ok = true;
    std::vector<std::wstring> offered;  // the combo's list as shown
    std::wstring shownCommand;
};
FormAnswer& Answer() {
    // Shared by the tests and the form hook: a test fills in the answer before the command and
    // reads what was shown after it. SetUp replaces it, so nothing carries over from one test to
    // the next.
    static FormAnswer answer;
    return answer;
}

class RunCommandTest : public ToolsMenuTest {
protected:
    void SetUp() override {
        ToolsMenuTest::SetUp();
        Answer() = FormAnswer{};
        // Static, because only its address is handed on and the dialogs use it long after SetUp
        // has returned.
        static dialogs::Hooks hooks;
        hooks.message = [](dialogs::MessageKind, HWND, const std::wstring& instruction, const std::wstring&) {
            scripttest::Boxes().push_back(instruction);
        };
        // Plays the user of the Run Command form: it notes what the form offers, writes the answer
        // through the fields' pointers and returns whether Run or Cancel was chosen.
        hooks.form = [](HWND, dialogs::Form& form) {
            EXPECT_EQ(form.title, L"Run Command");
            EXPECT_EQ(form.okCaption, L"Run");
            EXPECT_EQ(form.width, 600);
            for (dialogs::Form::Field& field : form.fields) {
                if (field.kind == dialogs::Form::Kind::Combo) {
                    Answer().offered = field.options;
                    // Has to be read first: the answer is then written into the very same string.
                    Answer().shownCommand = *field.text;
                    *field.text = Answer().command;
                } else if (field.kind == dialogs::Form::Kind::Check) {
                    // The two check boxes differ only by their label, so any check box with
                    // another label is taken for the one that saves first.
                    const bool first = field.label == L"Show the output in Orvane's Output panel";
                    const std::optional<bool>& value = first ? Answer().capture : Answer().saveFirst;
                    if (value) *field.flag = *value;
                }
            }
            return Answer().ok;
        };
        dialogs::SetHooksForTests(&hooks);
    }
    static void Run(Frame* frame, const std::wstring& command) {
        // The form hook reads the answer while RunCommand is running, so it must be in place
        // before.
        Answer().command = command;
        frame->RunCommand(cmd::ToolsRun);
    }
};

TEST_F(RunCommandTest, CapturedRunInTheDocumentsFolder) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    TempDir temp;
    WriteAndShow(frame, temp / L"notes.txt", "text");
    // Switches saving off; otherwise the default would have the document saved before the command.
    Answer().saveFirst = false;
    Run(frame, L"  cmd /c echo $(FILE_NAME)& cd ");
    // The "&" outside quotes is refused only where it lands from a value; here it was typed. The
    // interpreter is given its command between one pair of quotes that it drops.
    ASSERT_TRUE(Until([] { return CurrentToolRun == nullptr; }));
    const std::string panel = PanelText(frame);
    // The panel shows the line that was really started, with the variable already replaced by
    // notes.txt.
    EXPECT_NE(panel.find("> cmd /d /v:off /s /c \"echo notes.txt& cd\"\r\n"), std::string::npos) << panel;
    // "cd" without a folder prints the current one, which shows that the command ran in the
    // document's folder.
    EXPECT_NE(panel.find("notes.txt\r\n" + ToUtf8(temp.Path()) + "\r\n"), std::string::npos) << panel;
    // The history keeps the line as typed, with its outer spaces and the variable unexpanded, so
    // running it again later takes the file that is active then.
    EXPECT_EQ(SettingsFile.GetList(L"Run", L"Command"), std::vector<std::wstring>{L"  cmd /c echo $(FILE_NAME)& cd "});
    // The test left this box alone, so the stored 1 is the default being written back.
    EXPECT_EQ(SettingsFile.GetString(L"Run", L"Capture", L""), L"1");
    EXPECT_EQ(SettingsFile.GetString(L"Run", L"SaveFirst", L""), L"0");

    // The next time the history is offered with its latest command.
    Run(frame, L"");  // a blank command: nothing runs, nothing is remembered
    // This is what the form held when it opened, noted before the blank answer was put in.
    EXPECT_EQ(Answer().shownCommand, L"  cmd /c echo $(FILE_NAME)& cd ");
    EXPECT_EQ(Answer().offered, std::vector<std::wstring>{L"  cmd /c echo $(FILE_NAME)& cd "});
    EXPECT_EQ(SettingsFile.GetList(L"Run", L"Command").size(), 1u);
    // The hook still writes its command into the form, but a cancelled form must be ignored:
    // nothing runs and the history keeps its one entry.
    Answer().ok = false;
    Run(frame, L"cmd /c echo cancelled");
    EXPECT_EQ(SettingsFile.GetList(L"Run", L"Command").size(), 1u);
    EXPECT_EQ(CurrentToolRun, nullptr);
}

TEST_F(RunCommandTest, SavingFirstRefusalsAndOwnWindow) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    ShowMarked(frame, "text", "draft|");
    // Untitled and modified, SaveFirst on (the default): Save As is asked, cancelled, not run.
    Run(frame, L"cmd /c echo never");
    EXPECT_EQ(SaveAsAsked().size(), 1u);
    EXPECT_EQ(CurrentToolRun, nullptr);
    EXPECT_EQ(OutputPanelOf(frame, false), nullptr);
    // The command is remembered even though the cancelled Save As kept it from running, so the
    // user need not type it again.
    EXPECT_EQ(SettingsFile.GetList(L"Run", L"Command"), std::vector<std::wstring>{L"cmd /c echo never"});

    // A value that would break out of the command line is refused, naming the variable.
    TempDir temp;
    // The quote and the "&" in the text are the point: put into the line unchecked, the "&" would
    // begin a second command, del.
    WriteAndShow(frame, temp / L"a.txt", "x \" & del y");
    ActiveView(frame).Call(SCI_SELECTALL);
    Answer().saveFirst = false;
    Run(frame, L"cmd /c echo $(SELECTION)");
    EXPECT_EQ(frame->noticeText,
              L"cmd was not run: the value of $(SELECTION) cannot be put safely into its command line.");
    EXPECT_EQ(CurrentToolRun, nullptr);

    // Capture off: a console of its own; the Output panel stays as it was.
    const std::wstring marker = temp / L"done.txt";
    Answer().capture = false;
    Run(frame, L"cmd.exe /c echo done> \"" + marker + L"\"");
    // A run in its own console is not followed, so this is already null here, and the marker file
    // is the only sign that the command ran.
    EXPECT_EQ(CurrentToolRun, nullptr);
    ASSERT_TRUE(Until([&] { return FileExists(marker); }));
    EXPECT_EQ(OutputPanelOf(frame, false), nullptr);
    EXPECT_EQ(SettingsFile.GetString(L"Run", L"Capture", L""), L"0");
}

// The built-in "Run current file" tool, chosen in the Tools menu, and a Run Command line run a batch
// file whose name the interpreter would otherwise cut at "(" or "&", and nothing beside it.
TEST_F(RunCommandTest, ABatchFileRunsItselfWhateverItsName) {
    Frame* frame = ExpertWindow();
    ASSERT_NE(frame, nullptr);
    TempDir temp;
    // Two decoys for a file named "setup (1)&x.bat": a name cut off before "(1)" would find
    // setup.bat, and the part after the "&" would run x.bat. Either would print "decoy".
    WriteWholeFile(temp / L"setup.bat", "@echo decoy setup\r\n");
    WriteWholeFile(temp / L"x.bat", "@echo decoy x\r\n");
    Document* doc = WriteAndShow(frame, temp / L"setup (1)&x.bat", "@echo ran the named file %*\r\n");
    ASSERT_NE(doc, nullptr);
    UseTools(BuiltInTools());
    // Fills the map for this document as well, so that the first tool command below is "Run
    // current file".
    ASSERT_EQ(ToolMenuItems(doc).front(), L"Run current file");
    frame->RunCommand(idrange::kToolFirst);
    ASSERT_TRUE(Until([] { return CurrentToolRun == nullptr; }));
    std::string panel = PanelText(frame);
    // The batch file prints its arguments in place of %*. The tool passes none, so the line ends
    // in the space before it; the later run with "one" prints that word there.
    EXPECT_NE(panel.find("\r\nran the named file \r\n"), std::string::npos) << panel;
    EXPECT_EQ(panel.find("decoy"), std::string::npos) << panel;

    Answer().saveFirst = false;
    // The quotes keep the expanded path, spaces and all, together as the program, and "one"
    // becomes its argument.
    Run(frame, L"\"$(FULL_CURRENT_PATH)\" one");
    ASSERT_TRUE(Until([] { return CurrentToolRun == nullptr; }));
    panel = PanelText(frame);
    EXPECT_NE(panel.find("\r\nran the named file one\r\n"), std::string::npos) << panel;
    EXPECT_EQ(panel.find("decoy"), std::string::npos) << panel;
}

}  // namespace
