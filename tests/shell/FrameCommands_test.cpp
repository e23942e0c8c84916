// The command runner, the window's own commands and the checked and enabled states, on real windows
// under Wine, with recording stand-ins for the feature modules and the dialogs.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "dialogs/DialogTestSupport.h"
#include "dialogs/Dialogs.h"
#include "document/Document.h"
#include "document/Encoding.h"
#include "document/Languages.h"
#include "panels/ClipboardHistory.h"
#include "panels/Clips.h"
#include "panels/FileBrowser.h"
#include "panels/PanelHost.h"
#include "panels/ProjectPanel.h"
#include "plugins/Plugins.h"
#include "scripting/PluginScripts.h"
#include "scripting/Scripting.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/Frame.h"
#include "shell/FrameCommands.h"
#include "shell/SaveDialogs.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using testsupport::Pump;

// The modules asked, and the one that claims the command.
std::vector<std::string> g_asked;
std::string g_claimer;

// Each N gives a Run function of its own, so twelve modules can tell themselves apart without
// carrying any state. Run notes its name before it answers, so the module that claims the command
// is in g_asked too. The comparison with g_claimer is by characters, and an empty g_claimer
// matches no name, so then every module passes the command on.
template <size_t N>
struct Recorder {
    static const char* name;
    static bool Run(Frame*, int) {
        g_asked.push_back(name);
        return g_claimer == name;
    }
};
// The position in this array is the order in which the modules are offered a command. The names
// and their order match the features above the macro-step boundary in the editor's registration.
const char* kNames[] = {"terminal", "remote", "hex", "preview", "large", "filter",
                        "logs", "csv", "markdown", "ai", "git", "lsp"};
// kNames holds addresses of literals and is filled before any code runs, so name gets a set
// pointer whatever order these template members are initialised in.
template <size_t N>
const char* Recorder<N>::name = kNames[N];

// The list follows kNames index by index. A thirteenth name needs its own Recorder entry here, and
// the count of 12 that the mode gate test expects has to change with it.
std::vector<CommandModule> RecordingModules() {
    return {{kNames[0], Recorder<0>::Run}, {kNames[1], Recorder<1>::Run}, {kNames[2], Recorder<2>::Run},
            {kNames[3], Recorder<3>::Run}, {kNames[4], Recorder<4>::Run}, {kNames[5], Recorder<5>::Run},
            {kNames[6], Recorder<6>::Run}, {kNames[7], Recorder<7>::Run}, {kNames[8], Recorder<8>::Run},
            {kNames[9], Recorder<9>::Run}, {kNames[10], Recorder<10>::Run}, {kNames[11], Recorder<11>::Run}};
}

// Carries both directions of the dialog traffic: the answers a test prepares and the questions the
// commands asked. Left alone, the answers are those of a user who cancels: -1 for a question, no
// prompt text, IDCANCEL for unsaved changes, empty paths and no font. A test therefore sets just
// the answer it wants to see accepted.
struct Answers {
    std::vector<std::wstring> asked;
    int askAnswer = -1;
    // No value means the prompt was cancelled, while an empty string means it was confirmed with
    // nothing typed. The rename test gives the empty string as an answer of its own.
    std::optional<std::wstring> prompt;
    std::vector<std::wstring> errors;
    int saveAnswer = IDCANCEL;
    int saveQuestions = 0;
    // What the dialogs module's own dialogs were given, and their answers.
    std::vector<std::wstring> dialogCalls;
    std::wstring folder;
    std::wstring savePath;
    std::optional<std::pair<std::wstring, int>> font;
};
// The hooks capture nothing, so they reach the answers of the running test through this pointer.
// SetUp points it at the fixture's a_ and TearDown clears it as its last step, after the hooks
// that read it are gone.
Answers* g_a = nullptr;

// The hooks are built once and kept in a static, because SetHooksForTests is given their address
// and they have to outlive the call. Sharing them between tests works since each lambda looks up
// g_a when it is called and not when it is made.
const dialogs::Hooks& RecordingDialogs() {
    static dialogs::Hooks hooks = [] {
        dialogs::Hooks h;
        h.pickFolder = [](HWND, const std::wstring& start, const std::wstring& title) {
            g_a->dialogCalls.push_back(L"folder:" + start + L"|" + title);
            return g_a->folder;
        };
        h.chooseFont = [](HWND, std::wstring& face, int& size) {
            g_a->dialogCalls.push_back(L"font:" + face + L"|" + std::to_wstring(size));
            // The call is logged before the answer is looked at, so cancelled dialogs show up in
            // dialogCalls too. On a cancel, face and size keep the values the caller passed in.
            if (!g_a->font) return false;
            face = g_a->font->first;
            size = g_a->font->second;
            return true;
        };
        h.prompt = [](HWND, const std::wstring& title, const std::wstring& text, std::wstring& value) {
            g_a->dialogCalls.push_back(L"prompt:" + title + L"|" + text + L"|" + value);
            if (!g_a->prompt) return false;
            value = *g_a->prompt;
            return true;
        };
        h.about = [](HWND) { g_a->dialogCalls.push_back(L"about"); };
        h.pageSetup = [](PAGESETUPDLGW*) -> BOOL {
            g_a->dialogCalls.push_back(L"pageSetup");
            return FALSE;
        };
        h.printDialog = [](PRINTDLGEXW* print) -> HRESULT {
            g_a->dialogCalls.push_back(L"print");
            // PrintDlgEx returns S_OK for a cancelled dialog as well and tells the outcome through
            // dwResultAction. Setting the cancel result is therefore what ends the print command
            // here, not the return value.
            print->dwResultAction = PD_RESULT_CANCEL;
            return S_OK;
        };
        h.saveFile = [](HWND, const std::wstring& suggested, const std::wstring& title, const std::wstring& filterName,
                        const std::wstring& pattern, const std::wstring& extension, const std::wstring& start) {
            g_a->dialogCalls.push_back(L"save:" + suggested + L"|" + title + L"|" + filterName + L"|" + pattern + L"|" +
                                       extension + L"|" + start);
            return g_a->savePath;
        };
        return h;
    }();
    return hooks;
}

// Runs commands on real windows while questions and common dialogs are answered from a_. A test
// can replace a single hook after SetUp, because CurrentHooks gives a reference to the hooks in
// use and TearDown resets them as a whole.
class FrameCommandsTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        TheSettings.RestoreSession = false;
        // gtest makes a new fixture object for each test, but the closed files, the asked modules
        // and the claimer are globals that stay, so they are emptied by hand.
        TheApp.ClosedFiles.clear();
        g_asked.clear();
        g_claimer.clear();
        g_a = &a_;
        savedlg::Hooks& hooks = savedlg::CurrentHooks();
        hooks.ask = [](HWND, const std::wstring& instruction, const std::wstring&, const std::vector<std::wstring>&,
                       int) {
            g_a->asked.push_back(instruction);
            return g_a->askAnswer;
        };
        hooks.prompt = [](HWND, const std::wstring&, const std::wstring&, const std::wstring&) { return g_a->prompt; };
        hooks.showError = [](HWND, const std::wstring& instruction, const std::wstring&) {
            g_a->errors.push_back(instruction);
        };
        hooks.askSave = [](Frame*, Document*) {
            ++g_a->saveQuestions;
            return g_a->saveAnswer;
        };
        hooks.saveAs = [](HWND, Document*, const std::wstring&) { return std::wstring(); };
        dialogs::SetHooksForTests(&RecordingDialogs());
    }

    // The order matters. The default modules come back and macro recording stops first, then the
    // unsaved changes question is set to answer IDNO, so that documents a test left modified do
    // not hold up the closing of their windows. The hooks are reset after the windows are
    // destroyed, since closing can still ask. The documents are forgotten once no window shows
    // them, and g_a goes last because the hooks read it.
    void TearDown() override {
        CommandModules() = DefaultCommandModules();
        MacroRecording = false;
        RecordedMacro.clear();
        savedlg::CurrentHooks().askSave = [](Frame*, Document*) { return IDNO; };
        DestroyWindows();
        savedlg::ResetHooks();
        dialogs::SetHooksForTests(nullptr);
        CurrentToolRun.reset();
        PluginCommands.clear();
        LoadedPlugins.clear();
        plugins::PluginsDisabled = false;
        ext::ClipboardHistory().clear();
        ForgetDocuments();
        g_a = nullptr;
    }

    // Expert is the default because the mode gate refuses some commands in the other modes, and a
    // test would then see the notice and not the command's effect.
    Frame* NewFrame(UiMode mode = UiMode::Expert) { return NewFrameWithUntitled(mode); }

    Document* OpenFile(Frame* frame, const std::wstring& name, const std::string& bytes) {
        return WriteAndShow(frame, temp_ / name, bytes);
    }

    // Reads the pane that is active at the time of the call, so a command that moves to the other
    // pane also changes what this returns. The result is the editor's UTF-8 bytes, which is why
    // the tests compare it with byte escapes.
    std::string Text(Frame* frame) {
        EditorView& v = frame->panes[frame->activePane].view;
        return v.TextRange(0, v.Call(SCI_GETLENGTH));
    }

    Answers a_;
    testsupport::TempDir temp_;
};

TEST_F(FrameCommandsTest, ModulesAreAskedInOrderUntilOneTakesTheCommand) {
    Frame* frame = NewFrame();
    CommandModules() = RecordingModules();
    const std::vector<std::string> all(std::begin(kNames), std::end(kNames));
    for (size_t k = 0; k < all.size(); ++k) {
        g_asked.clear();
        g_claimer = all[k];
        frame->RunCommand(cmd::LineDuplicate);
        // With k = 2 the claimer is "hex" and the expected list is "terminal", "remote", "hex". A
        // module asked after the claimer would make the list longer, and one passed over would
        // leave a gap.
        EXPECT_EQ(g_asked, std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(k) + 1)) << all[k];
    }
    // Unclaimed: every module is asked once, in order.
    g_asked.clear();
    g_claimer.clear();
    frame->RunCommand(cmd::ViewZoomIn);
    EXPECT_EQ(g_asked, all);
    // Id 0 asks nobody.
    g_asked.clear();
    frame->RunCommand(0);
    EXPECT_TRUE(g_asked.empty());
}

TEST_F(FrameCommandsTest, TheModeGateRefusesWithItsNotice) {
    Frame* frame = NewFrame(UiMode::Simple);
    CommandModules() = RecordingModules();
    struct Case {
        int id;
        const wchar_t* notice;  // null: refused silently
    } cases[] = {
        {cmd::MacroRecord, L"Start/Stop Recording is available in Advanced mode (Ctrl+Shift+2 to switch)."},
        {cmd::EditInsertChar, L"Character by Code is available in Expert mode (Ctrl+Shift+3 to switch)."},
        {idrange::kToolFirst, nullptr},
    };
    for (const Case& c : cases) {
        frame->noticeText.clear();
        g_asked.clear();
        frame->RunCommand(c.id);
        // An empty list shows that the gate stands before the modules: a refused command is not
        // offered to any of them, so none can claim it in a mode that does not have it.
        EXPECT_TRUE(g_asked.empty()) << c.id;
        EXPECT_EQ(frame->noticeText, c.notice ? c.notice : L"") << c.id;
    }
    // The same commands pass the gate in Expert mode.
    Frame* expert = NewFrame(UiMode::Expert);
    g_asked.clear();
    expert->RunCommand(cmd::MacroRecord);
    // No module claims here, so the count is the full twelve and the command went past the gate
    // and through the whole list.
    EXPECT_EQ(g_asked.size(), 12u);
}

TEST_F(FrameCommandsTest, RecordedCommandsAddOneStepAndModuleCommandsNone) {
    Frame* frame = NewFrame();
    // Recording is switched on through the global and not with the record command, so the macro
    // starts empty and its one step can come from LineDuplicate alone.
    MacroRecording = true;
    RecordedMacro.clear();
    frame->RunCommand(cmd::LineDuplicate);
    ASSERT_EQ(RecordedMacro.size(), 1u);
    EXPECT_EQ(RecordedMacro[0].command, cmd::LineDuplicate);
    // Not a recorded command, and a command the log dialogs take: nothing is recorded.
    frame->RunCommand(cmd::ViewZoomIn);
    frame->RunCommand(cmd::SearchGoToTime);
    // This command opens a modal dialog, so RunCommand does not return until something closes it.
    // The action gets the dialog's handle and posts a cancel, which the dialog handles from its
    // own message loop once the action has returned.
    EXPECT_TRUE(dialogtest::RunActed([&] { frame->RunCommand(cmd::ViewLogHighlights); },
                                     [](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); }));
    EXPECT_EQ(RecordedMacro.size(), 1u);
}

TEST_F(FrameCommandsTest, GeneratedIdRanges) {
    Frame* frame = NewFrame();
    // Three untitled documents in pane 0, with the last one also shown in pane 1, give two panes
    // of different length. That is what the tab ids below need, as they count through pane 0 first
    // and go on into pane 1.
    Document* d1 = frame->ActiveDoc();
    Document* d2 = TheApp.NewUntitled();
    Document* d3 = TheApp.NewUntitled();
    frame->ShowDoc(d2, true, -1, false);
    frame->ShowDoc(d3, true, -1, false);
    frame->MoveToOtherView(true);  // d3 also in pane 1
    ASSERT_EQ(frame->panes[0].tabs.size(), 3u);
    ASSERT_EQ(frame->panes[1].tabs.size(), 1u);
    frame->RunCommand(idrange::kTabFirst + 0);
    EXPECT_EQ(frame->activePane, 0);
    EXPECT_EQ(frame->ActiveDoc(), d1);
    // Pane 0 has three tabs, so offset 3 leaves 3 - 3 = 0, the first tab of pane 1. The same
    // document is also tab 2 of pane 0, which is why activePane is checked as well as the
    // document.
    frame->RunCommand(idrange::kTabFirst + 3);  // the fourth tab: pane 1's first
    EXPECT_EQ(frame->activePane, 1);
    EXPECT_EQ(frame->ActiveDoc(), d3);
    frame->RunCommand(idrange::kTabFirst + 9);  // past both panes: nothing
    EXPECT_EQ(frame->ActiveDoc(), d3);
    // Goes back to pane 0 and makes d2 the active document. The language and encoding steps that
    // follow change d2, so they depend on this line.
    frame->RunCommand(idrange::kTabFirst + 1);
    EXPECT_EQ(frame->ActiveDoc(), d2);

    // Languages by load order; past the end nothing changes.
    ASSERT_GT(Languages::all.size(), 3u);
    frame->RunCommand(idrange::kLanguageFirst + 2);
    EXPECT_EQ(d2->language, Languages::all[2].get());
    EXPECT_TRUE(frame->IsChecked(idrange::kLanguageFirst + 2));
    EXPECT_FALSE(frame->IsChecked(idrange::kLanguageFirst + 1));
    // The last id of the range lies past the languages that were loaded. It has to be ignored and
    // leave the language chosen before it in place.
    frame->RunCommand(idrange::kLanguageLast);
    EXPECT_EQ(d2->language, Languages::all[2].get());

    // Converting changes the encoding it is saved in; the mark follows; reopening is never marked.
    int bomIndex = -1;
    for (size_t i = 0; i < EncodingList().size(); ++i)
        if (EncodingList()[i].encoding == Encoding{65001, true}) bomIndex = static_cast<int>(i);
    ASSERT_GE(bomIndex, 0);
    // The offset in the id is a position in EncodingList, so the entry is looked up first and not
    // written down as a number. Had the lookup failed, bomIndex would still be -1 and the id would
    // fall just before the range, hence the assertion above.
    frame->RunCommand(idrange::kConvertFirst + bomIndex);
    EXPECT_EQ(d2->encoding, (Encoding{65001, true}));
    for (size_t i = 0; i < EncodingList().size(); ++i) {
        EXPECT_EQ(frame->IsChecked(idrange::kConvertFirst + static_cast<int>(i)), static_cast<int>(i) == bomIndex) << i;
        EXPECT_FALSE(frame->IsChecked(idrange::kReopenFirst + static_cast<int>(i)));
    }
    // A binary document shows no encoding mark, although its encoding field still holds the one
    // chosen above. The flag is set directly, so nothing but the check of the mark is involved.
    d2->binary = true;
    EXPECT_FALSE(frame->IsChecked(idrange::kConvertFirst + bomIndex));
    d2->binary = false;

    // Themes by the list's order.
    const std::vector<std::wstring> themes = ThemeNames();
    ASSERT_GE(themes.size(), 2u);
    frame->RunCommand(idrange::kThemeFirst + 1);
    EXPECT_EQ(TheSettings.Theme, themes[1]);
    EXPECT_TRUE(frame->IsChecked(idrange::kThemeFirst + 1));
    EXPECT_FALSE(frame->IsChecked(idrange::kThemeFirst));
}

TEST_F(FrameCommandsTest, ARecentFileThatIsGoneAsksBeforeItIsDropped) {
    Frame* frame = NewFrame();
    const std::wstring gone = temp_ / L"gone.txt";
    const std::wstring here = temp_ / L"here.txt";
    WriteWholeFile(here, "here");
    // The missing file comes first, so kRecentFirst means the missing one until it is dropped and
    // here.txt afterwards. The same id is used for all three steps.
    TheSettings.RecentFiles = {gone, here};
    a_.askAnswer = -1;
    frame->RunCommand(idrange::kRecentFirst);
    ASSERT_EQ(a_.asked.size(), 1u);
    EXPECT_EQ(a_.asked[0], gone + L" no longer exists.");
    // The answer -1 is a dismissed question, and it must leave the list as it was. The answer 0
    // below picks the first button, which drops the entry.
    EXPECT_EQ(TheSettings.RecentFiles.size(), 2u);
    a_.askAnswer = 0;
    frame->RunCommand(idrange::kRecentFirst);
    EXPECT_EQ(TheSettings.RecentFiles, std::vector<std::wstring>{here});
    frame->RunCommand(idrange::kRecentFirst);
    ASSERT_NE(frame->ActiveDoc(), nullptr);
    EXPECT_EQ(frame->ActiveDoc()->path, here);
    frame->RunCommand(idrange::kRecentFirst + 5);  // past the list: nothing
    // The count of two comes from the two runs on the missing file. Opening here.txt and the id
    // past the end of the list asked nothing.
    EXPECT_EQ(a_.asked.size(), 2u);
}

TEST_F(FrameCommandsTest, ViewSwitchesFlipTheModesSharedLayout) {
    Frame* first = NewFrame(UiMode::Advanced);
    Frame* second = NewFrame(UiMode::Advanced);
    Frame* expert = NewFrame(UiMode::Expert);
    // The starting values are read and not assumed, so the checks below test for a flip and hold
    // whatever the default layouts are.
    const bool before = TheSettings.Layouts[UiMode::Advanced].WordWrap;
    const bool expertBefore = TheSettings.Layouts[UiMode::Expert].WordWrap;
    first->RunCommand(cmd::ViewWordWrap);
    EXPECT_EQ(TheSettings.Layouts[UiMode::Advanced].WordWrap, !before);
    // The window that ran the command applies the layout to its view at once, so the editor's wrap
    // mode follows the setting here.
    EXPECT_EQ(first->panes[0].view.Call(SCI_GETWRAPMODE) != 0, !before);
    // The other window of the mode keeps its wrapping until it applies its layout again.
    EXPECT_EQ(second->panes[0].view.Call(SCI_GETWRAPMODE) != 0, before);
    // The mark is read from the layout the mode's windows share, so it has already changed in the
    // second window while the text there still wraps as before.
    EXPECT_EQ(second->IsChecked(cmd::ViewWordWrap), !before);
    // An Expert window shows the Expert layout's switch.
    EXPECT_EQ(expert->IsChecked(cmd::ViewWordWrap), expertBefore);

    // Set to off first, so that the two runs below are known to turn it on and then off, each with
    // its own notice.
    TheSettings.Layouts[UiMode::Advanced].SpellCheck = false;
    first->RunCommand(cmd::ToolsSpellCheck);
    EXPECT_EQ(first->noticeText, L"Spell checking on.");
    first->RunCommand(cmd::ToolsSpellCheck);
    EXPECT_EQ(first->noticeText, L"Spell checking off.");
    TheSettings.Layouts[UiMode::Advanced].MarkdownAutoPreview = false;
    first->RunCommand(cmd::ViewMarkdownOpenWithPreview);
    EXPECT_EQ(first->noticeText, L"Markdown files open with the preview in Advanced mode.");
}

// The ids are written as plain numbers, so renumbering a command shows up here even when the names
// still compile. The switches take 1136 to 1149 in one run and two ids away from it, 1271 and
// 1307.
TEST(CommandRanges, SwitchesAndPanelKinds) {
    ModeLayout layout;
    struct Case {
        int id;
        bool ModeLayout::*field;
    } cases[] = {
        {1136, &ModeLayout::Toolbar},       {1137, &ModeLayout::StatusBar},     {1138, &ModeLayout::WordWrap},
        {1139, &ModeLayout::LineNumbers},   {1140, &ModeLayout::ShowWhitespace}, {1141, &ModeLayout::ShowEol},
        {1142, &ModeLayout::IndentGuides},  {1143, &ModeLayout::WrapSymbols},   {1144, &ModeLayout::CurrentLine},
        {1145, &ModeLayout::EdgeLine},      {1146, &ModeLayout::FoldMargin},    {1147, &ModeLayout::BookmarkMargin},
        {1148, &ModeLayout::ChangeHistory}, {1149, &ModeLayout::SmartHighlight}, {1271, &ModeLayout::SpellCheck},
        {1307, &ModeLayout::MarkdownAutoPreview},
    };
    // Applying the member pointer to layout gives the address of that very field, and SwitchFor
    // has to return the same address. Comparing values would not do, since two switches with equal
    // settings would look alike.
    for (const Case& c : cases) EXPECT_EQ(SwitchFor(layout, c.id), &(layout.*c.field)) << c.id;
    // Mostly the direct neighbours of the valid ids, such as 1135 and 1150, where a range that is
    // one too wide would show.
    for (int id : {0, 1135, 1150, 1272, 1306, 1308, 5000}) EXPECT_EQ(SwitchFor(layout, id), nullptr) << id;

    // The kind is the distance from 1188, so 1188 gives 0 and 1198 gives 10. Kind 11 has the
    // separate id 1363, and the ids on both sides of it must give -1.
    for (int id = 1188; id <= 1198; ++id) EXPECT_EQ(PanelKindOfCommand(id), id - 1188);
    EXPECT_EQ(PanelKindOfCommand(1363), 11);
    for (int id : {1187, 1199, 1362, 1364, 0}) EXPECT_EQ(PanelKindOfCommand(id), -1) << id;
}

// An answer is read as hex, with or without "U+", or as decimal after "#", so "41zz" and "#65"
// both give A. Code points above FFFF become a surrogate pair: 1F600 less 10000 is F600, whose
// upper ten bits 3D give D83D and whose lower ten bits 200 give DE00. The limits are tested from
// both sides, with 10FFFF accepted and 110000 refused. The long row of F digits is more than a
// 64-bit number holds, so overflow has to end in a refusal too.
TEST(CommandTexts, CharacterCodes) {
    struct Case {
        const wchar_t* answer;
        std::optional<std::wstring> text;
    } cases[] = {
        {L"U+1F600", std::wstring{L"\xD83D\xDE00"}},
        {L"u+20ac", std::wstring{L"\x20AC"}},
        {L" 20AC ", std::wstring{L"\x20AC"}},
        {L"#65", std::wstring{L"A"}},
        {L"41zz", std::wstring{L"A"}},  // reading stops at the first non-digit
        {L"10FFFF", std::wstring{L"\xDBFF\xDFFF"}},
        {L"110000", std::nullopt},
        {L"0", std::nullopt},
        {L"", std::nullopt},
        {L"xyz", std::nullopt},
        // Lone surrogates are refused.
        {L"D800", std::nullopt},
        {L"U+DBFF", std::nullopt},
        {L"#57343", std::nullopt},  // 0xDFFF
        {L"FFFFFFFFFFFFFFFFFFFF41", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(CodePointText(c.answer), c.text) << ToUtf8(c.answer);
}

TEST(CommandTexts, TerminalFolderReachesItAsOneArgument) {
    struct Case {
        const wchar_t* folder;
        const wchar_t* parameters;
    } cases[] = {
        {L"C:\\work", L"-d \"C:\\work\""},
        {L"C:\\a;b", L"-d \"C:\\a\\;b\""},
        {L"C:\\", L"-d \"C:\\\\\""},
        {L"C:\\x y\\", L"-d \"C:\\x y\\\\\""},
        {L"C:\\a b;new-tab cmd", L"-d \"C:\\a b\\;new-tab cmd\""},
    };
    for (const Case& c : cases) EXPECT_EQ(TerminalParameters(c.folder), c.parameters) << ToUtf8(c.folder);
    // Read back by the rules of Windows command lines, the folder is one argument, unchanged but
    // for the escaped ";".
    int count = 0;
    LPWSTR* args = CommandLineToArgvW((L"wt.exe " + TerminalParameters(L"C:\\x y\\")).c_str(), &count);
    // The three arguments are the program, -d and the folder. A folder split at its space, or a
    // closing quote taken as text, would change the count or the last argument.
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(args[2], L"C:\\x y\\");
    // CommandLineToArgvW returns the array and its strings as one block, so a single LocalFree
    // releases them all.
    LocalFree(args);
}

TEST_F(FrameCommandsTest, InsertCharacterByCode) {
    Frame* frame = NewFrame();
    a_.prompt = L"U+1F600";
    frame->RunCommand(cmd::EditInsertChar);
    EXPECT_EQ(Text(frame), "\xF0\x9F\x98\x80");
    // Three refused codes and then a cancelled prompt follow, and the one comparison after them
    // covers all four: any of them inserting something would change the text.
    for (const wchar_t* refused : {L"D800", L"110000", L"0"}) {
        a_.prompt = refused;
        frame->RunCommand(cmd::EditInsertChar);
    }
    a_.prompt.reset();
    frame->RunCommand(cmd::EditInsertChar);
    EXPECT_EQ(Text(frame), "\xF0\x9F\x98\x80");
    a_.prompt = L"#65";
    frame->RunCommand(cmd::EditInsertChar);
    // The literal is split before the A because a hex escape takes in as many hex digits as
    // follow, and A is one of them.
    EXPECT_EQ(Text(frame), "\xF0\x9F\x98\x80" "A");
}

TEST_F(FrameCommandsTest, RecycleAsksAboutUnsavedChangesFirst) {
    Frame* frame = NewFrame();
    Document* doc = OpenFile(frame, L"r.txt", "r");
    // Appending through the editor makes the document modified, as typing would. Without an
    // unsaved change the second question would have nothing to ask about.
    frame->panes[0].view.Call(SCI_APPENDTEXT, 1, reinterpret_cast<sptr_t>("!"));
    ASSERT_TRUE(doc->modified);
    // Not confirmed: nothing asked further, nothing happens.
    a_.askAnswer = -1;
    frame->RunCommand(cmd::FileRecycle);
    EXPECT_EQ(a_.asked, std::vector<std::wstring>{L"Move r.txt to the Recycle Bin?"});
    // The unsaved changes are not asked about before the move itself is confirmed, so a cancelled
    // move costs the user one question and not two.
    EXPECT_EQ(a_.saveQuestions, 0);
    // Confirmed, but the unsaved changes' question cancelled: the file and the tab stay.
    a_.askAnswer = 0;
    a_.saveAnswer = IDCANCEL;
    frame->RunCommand(cmd::FileRecycle);
    EXPECT_EQ(a_.saveQuestions, 1);
    EXPECT_TRUE(FileExists(doc->path));
    EXPECT_GE(frame->TabIndexOf(0, doc), 0);
    // Don't Save: the file goes and so does its tab.
    const std::wstring path = doc->path;
    a_.saveAnswer = IDNO;
    frame->RunCommand(cmd::FileRecycle);
    EXPECT_EQ(a_.saveQuestions, 2);
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(frame->TabIndexOf(0, doc), -1);
}

TEST_F(FrameCommandsTest, RenameReopenAndCloseRight) {
    Frame* frame = NewFrame();
    Document* doc = OpenFile(frame, L"old.txt", "o");
    WriteWholeFile(temp_ / L"taken.txt", "t");
    // Neither the unchanged name nor an empty one is an error. The list of errors compared further
    // down holds the clash with taken.txt alone, which shows that these two runs added nothing.
    for (const wchar_t* same : {L"old.txt", L""}) {
        a_.prompt = same;
        frame->RunCommand(cmd::FileRename);
    }
    a_.prompt = L"taken.txt";
    frame->RunCommand(cmd::FileRename);
    EXPECT_EQ(a_.errors, std::vector<std::wstring>{L"A file named taken.txt already exists."});
    EXPECT_EQ(doc->path, temp_ / L"old.txt");
    a_.prompt = L"new.cpp";
    frame->RunCommand(cmd::FileRename);
    EXPECT_EQ(doc->path, temp_ / L"new.cpp");
    EXPECT_TRUE(FileExists(temp_ / L"new.cpp"));
    EXPECT_FALSE(FileExists(temp_ / L"old.txt"));
    // The language is chosen again from the new name, so renaming from .txt to .cpp takes the
    // document to the language of .cpp files.
    EXPECT_EQ(doc->language, Languages::ForFile(doc->path, ""));
    ASSERT_FALSE(TheSettings.RecentFiles.empty());
    EXPECT_EQ(TheSettings.RecentFiles.front(), temp_ / L"new.cpp");
    // A change of case only is a rename, not a clash with the file itself.
    a_.prompt = L"New.cpp";
    frame->RunCommand(cmd::FileRename);
    // Still the single error from taken.txt. On a file system that ignores case, New.cpp already
    // exists as new.cpp, so a plain check for the file would have refused this rename.
    EXPECT_EQ(a_.errors.size(), 1u);
    EXPECT_EQ(doc->path, temp_ / L"New.cpp");
    EXPECT_TRUE(FileExists(doc->path));

    // Reopen Closed skips files that are gone and drops them.
    TheApp.ClosedFiles = {temp_ / L"taken.txt", temp_ / L"gone1.txt", temp_ / L"gone2.txt"};
    frame->RunCommand(cmd::FileReopenClosed);
    ASSERT_NE(frame->ActiveDoc(), nullptr);
    EXPECT_EQ(frame->ActiveDoc()->path, temp_ / L"taken.txt");
    EXPECT_TRUE(TheApp.ClosedFiles.empty());
    EXPECT_FALSE(frame->IsEnabled(cmd::FileReopenClosed));

    // Close to the right stops at the first cancelled close.
    Frame::Pane& pane = frame->panes[0];
    Document* a = TheApp.NewUntitled();
    Document* b = TheApp.NewUntitled();
    frame->ShowDoc(a, true, -1, false);
    frame->panes[0].view.Call(SCI_APPENDTEXT, 1, reinterpret_cast<sptr_t>("a"));
    frame->ShowDoc(b, true, -1, false);
    // The first tab is made active so that there are tabs to its right: one for a saved file, then
    // a with an unsaved change, then b.
    frame->ActivateTab(0, 0, false);
    const size_t before = pane.tabs.size();
    a_.saveAnswer = IDCANCEL;
    frame->RunCommand(cmd::FileCloseRight);
    // Closing goes from left to right. The saved file closes without a question, a asks and is
    // cancelled, and b behind it is not reached, which leaves one question in total.
    EXPECT_EQ(a_.saveQuestions, 1);
    EXPECT_GE(frame->TabIndexOf(0, a), 0);
    EXPECT_GE(frame->TabIndexOf(0, b), 0);
    EXPECT_LT(pane.tabs.size(), before);  // the tabs before the cancelled one went
}

TEST_F(FrameCommandsTest, CheckedAndEnabledStates) {
    Frame* frame = NewFrame(UiMode::Advanced);
    Document* doc = frame->ActiveDoc();
    // A single window cannot merge; with two it can.
    EXPECT_FALSE(frame->IsEnabled(cmd::WindowMergeAll));
    Frame* other = NewFrame(UiMode::Advanced);
    EXPECT_TRUE(frame->IsEnabled(cmd::WindowMergeAll));
    // Destroying the second window and handling its messages brings the program back to one
    // window, so the states below are those of a single window with an untitled document.
    DestroyWindow(other->hwnd);
    Pump();

    struct Case {
        int id;
        bool enabled;
    } untitled[] = {
        {cmd::FileReload, false},     {cmd::FileRename, false},     {cmd::FileRecycle, false},
        {cmd::EditCopyPath, false},   {cmd::EditCopyName, false},   {cmd::EditInsertFilePath, false},
        {cmd::FileClearRecent, false}, {cmd::MacroPlay, false},     {cmd::ViewFocusOther, false},
        {cmd::ViewMoveToOther, true}, {cmd::EditSelectAll, true},   {cmd::FileNew, true},
        {cmd::FileEditWholeFile, false}, {cmd::ViewMarkdownPreview, false}, {cmd::CompareNext, false},
    };
    for (const Case& c : untitled) EXPECT_EQ(frame->IsEnabled(c.id), c.enabled) << c.id;

    // Macro playback needs a recorded macro and no recording going on.
    RecordedMacro.push_back(MacroStep{});
    EXPECT_TRUE(frame->IsEnabled(cmd::MacroPlay));
    MacroRecording = true;
    EXPECT_FALSE(frame->IsEnabled(cmd::MacroPlay));
    EXPECT_TRUE(frame->IsChecked(cmd::MacroRecord));
    MacroRecording = false;

    // Full screen is not shown checked in distraction-free mode.
    frame->fullScreen = true;
    frame->distractionFree = true;
    EXPECT_FALSE(frame->IsChecked(cmd::ViewFullScreen));
    EXPECT_TRUE(frame->IsChecked(cmd::ViewDistractionFree));
    frame->distractionFree = false;
    EXPECT_TRUE(frame->IsChecked(cmd::ViewFullScreen));
    frame->fullScreen = false;

    struct Checked {
        int id;
        bool checked;
    } checks[] = {
        {cmd::ModeAdvanced, true}, {cmd::ModeSimple, false}, {cmd::ModeExpert, false},
        {cmd::EditReadOnly, false}, {cmd::ViewSplit, false},  {cmd::ViewSyncVertical, false},
        {cmd::LanguagePlainText, true}, {cmd::ViewTransparent, false}, {cmd::PanelOutput, false},
    };
    for (const Checked& c : checks) EXPECT_EQ(frame->IsChecked(c.id), c.checked) << c.id;
    // The line end mark is read from the document each time, so a change of the field shows
    // without a command being run.
    doc->eolMode = SC_EOL_LF;
    EXPECT_TRUE(frame->IsChecked(cmd::EolLf));
    EXPECT_FALSE(frame->IsChecked(cmd::EolCrLf));
    frame->RunCommand(cmd::EditReadOnly);
    EXPECT_TRUE(doc->readOnly);
    EXPECT_TRUE(frame->IsChecked(cmd::EditReadOnly));
    // The document's flag and the editor's own read-only state are separate. If the command set
    // just the first, the text could still be edited.
    EXPECT_NE(frame->panes[0].view.Call(SCI_GETREADONLY), 0);

    // With a path the path commands are enabled.
    OpenFile(frame, L"p.txt", "p");
    for (int id : {cmd::FileReload, cmd::FileRename, cmd::EditCopyPath, cmd::EditInsertFilePath, cmd::ViewMonitor})
        EXPECT_TRUE(frame->IsEnabled(id)) << id;
    // Open All Recent opens every file of the list, which keeps all of them.
    WriteWholeFile(temp_ / L"r1.cpp", "1");
    WriteWholeFile(temp_ / L"r2.cpp", "2");
    // The list is replaced just before the command, so its size of two afterwards shows that
    // opening the files neither dropped an entry nor listed one twice.
    TheSettings.RecentFiles = {temp_ / L"r1.cpp", temp_ / L"r2.cpp"};
    frame->RunCommand(cmd::FileOpenAllRecent);
    for (const wchar_t* name : {L"r1.cpp", L"r2.cpp"}) {
        const std::vector<Document*> open = frame->OpenDocs();
        EXPECT_TRUE(std::any_of(open.begin(), open.end(), [&](Document* d) { return d->path == temp_ / name; }))
            << ToUtf8(name);
    }
    EXPECT_EQ(TheSettings.RecentFiles.size(), 2u);
    // The entry names no real file. Clear Recent is enabled by the list having an entry, whether
    // or not the file exists.
    TheSettings.RecentFiles = {L"x"};
    EXPECT_TRUE(frame->IsEnabled(cmd::FileClearRecent));
    frame->RunCommand(cmd::FileClearRecent);
    EXPECT_TRUE(TheSettings.RecentFiles.empty());
}

TEST_F(FrameCommandsTest, WindowCommands) {
    Frame* frame = NewFrame();
    // The names are chosen so that the two ways of sorting differ: by characters "b10" comes
    // before "b9", by value 9 comes before 10. The larger number is opened first, so the order of
    // opening is not the expected one either.
    Document* b = OpenFile(frame, L"b10.txt", "b");
    Document* a = OpenFile(frame, L"b9.txt", "a");
    Document* untitled = TheApp.NewUntitled();
    frame->ShowDoc(untitled, true, -1, false);
    frame->ActivateDoc(a);
    frame->RunCommand(cmd::WindowSortByName);
    ASSERT_EQ(frame->panes[0].tabs.size(), 3u);
    // Numbers in names sort by value; untitled documents by their "Untitled n" name.
    EXPECT_EQ(frame->panes[0].tabs[0].doc, a);
    EXPECT_EQ(frame->panes[0].tabs[1].doc, b);
    EXPECT_EQ(frame->panes[0].tabs[2].doc, untitled);
    EXPECT_EQ(frame->ActiveDoc(), a);
    EXPECT_EQ(frame->panes[0].tabBar.items[0].text, L"b9.txt");
    frame->RunCommand(cmd::WindowSortByPath);
    // An untitled document has no path and comes first in this order. The tabs are now untitled,
    // b9.txt, b10.txt with b9.txt active at index 1, which is why Next reaches b below.
    EXPECT_EQ(frame->panes[0].tabs[0].doc, untitled);

    frame->RunCommand(cmd::WindowNextTab);
    EXPECT_EQ(frame->ActiveDoc(), b);
    // With no active tab, Next goes to the first and Previous to the one before the last.
    frame->panes[0].activeTab = -1;
    frame->RunCommand(cmd::WindowNextTab);
    EXPECT_EQ(frame->panes[0].activeTab, 0);
    frame->panes[0].activeTab = -1;
    frame->RunCommand(cmd::WindowPreviousTab);
    // With three tabs, one step back from -1 wraps around to index 1. The index is set by hand
    // because no command used here leaves a pane with tabs but without an active one.
    EXPECT_EQ(frame->panes[0].activeTab, 1);
    frame->ActivateDoc(b);
    frame->RunCommand(cmd::WindowPreviousTab);
    frame->RunCommand(cmd::WindowPreviousTab);
    EXPECT_EQ(frame->ActiveDoc(), untitled);

    // Move a tab to a new window, then merge everything back.
    frame->ActivateDoc(a);
    frame->RunCommand(cmd::WindowMoveToNewWindow);
    ASSERT_EQ(TheApp.frames.size(), 2u);
    Frame* moved = TheApp.frames[1];
    EXPECT_EQ(frame->TabIndexOf(0, a), -1);
    EXPECT_GE(moved->TabIndexOf(0, a), 0);
    // The count of one, here and after the merge, shows that the tab is moved. A copy would leave
    // the document with two views.
    EXPECT_EQ(a->viewCount, 1);
    frame->RunCommand(cmd::WindowMergeAll);
    // The emptied window goes away while messages are handled, so the number of frames is checked
    // after the pump and not straight after the command.
    Pump();
    EXPECT_EQ(TheApp.frames.size(), 1u);
    EXPECT_GE(frame->TabIndexOf(0, a), 0);
    EXPECT_EQ(a->viewCount, 1);

    // Merging waits while another window shows a dialog, and drops untouched untitled documents.
    Frame* second = TheApp.NewFrame(UiMode::Expert);
    ASSERT_NE(second, nullptr);
    Document* blank = TheApp.NewUntitled();
    second->ShowDoc(blank, true, -1, false);
    const size_t tabs = frame->panes[0].tabs.size();
    // A modal dialog disables the window that owns it, so a disabled window looks the same as one
    // that is waiting for an answer. No real dialog is needed for this.
    EnableWindow(second->hwnd, FALSE);
    frame->RunCommand(cmd::WindowMergeAll);
    EXPECT_EQ(frame->noticeText, L"Another Orvane window is waiting for an answer. Answer it first.");
    EXPECT_EQ(TheApp.frames.size(), 2u);
    EnableWindow(second->hwnd, TRUE);
    frame->RunCommand(cmd::WindowMergeAll);
    Pump();
    EXPECT_EQ(TheApp.frames.size(), 1u);
    EXPECT_EQ(frame->panes[0].tabs.size(), tabs);
    // The document has been dropped by now, so blank is compared as an address and not read
    // through.
    EXPECT_EQ(std::count_if(OpenDocuments().begin(), OpenDocuments().end(),
                            [&](const auto& doc) { return doc.get() == blank; }),
              0);
}

TEST_F(FrameCommandsTest, TransparencyAndUserLanguages) {
    Frame* frame = NewFrame();
    frame->RunCommand(cmd::ViewTransparent);
    EXPECT_EQ(TheSettings.Opacity, 80);
    // The window is layered just while it is transparent. Going back to 100 has to take the style
    // off again, not merely raise the opacity.
    EXPECT_TRUE(GetWindowLongPtrW(frame->hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_TRUE(frame->IsChecked(cmd::ViewTransparent));
    frame->RunCommand(cmd::ViewTransparent);
    EXPECT_EQ(TheSettings.Opacity, 100);
    EXPECT_FALSE(GetWindowLongPtrW(frame->hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);

    // Language > Define writes the read-me once and opens it.
    const std::wstring readme = DataPath(L"languages\\_README.txt");
    // A read-me left by an earlier run would hide a command that writes nothing, so the file is
    // removed first.
    DeleteFileW(readme.c_str());
    frame->RunCommand(cmd::LanguageDefine);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(readme, bytes));
    // rfind with start position 0 can match at the very beginning or not at all, so this tests
    // what the text starts with.
    EXPECT_EQ(bytes.rfind("User language overrides live in Orvane.ini", 0), 0u);
    ASSERT_NE(frame->ActiveDoc(), nullptr);
    EXPECT_EQ(FileName(frame->ActiveDoc()->path), L"_README.txt");
}

TEST_F(FrameCommandsTest, HelpTexts) {
    Frame* frame = NewFrame(UiMode::Simple);
    // The hook captures nothing, so it writes to a static. A static keeps its content when the
    // test is repeated in one run, which is why it is cleared here.
    static std::vector<std::wstring> shown;
    shown.clear();
    savedlg::CurrentHooks().showText = [](HWND, const std::wstring& title, const std::wstring& text) {
        shown.push_back(title + L"|" + text);
    };
    frame->RunCommand(cmd::HelpShortcuts);
    frame->RunCommand(cmd::HelpCommandLine);
    frame->RunCommand(cmd::HelpModes);
    const std::vector<std::wstring> starts = {
        L"Keyboard Shortcuts|Keyboard shortcuts available in Simple mode",
        L"Command Line Options|Orvane [options] [file ...]\r\n\r\n  file[:line",
        L"About the Modes|Orvane has three modes. Each window has its",
    };
    ASSERT_EQ(shown.size(), starts.size());
    for (size_t i = 0; i < starts.size(); ++i) EXPECT_EQ(shown[i].rfind(starts[i], 0), 0u) << ToUtf8(shown[i]);
    EXPECT_NE(shown[1].find(L"\r\nView > Mode > Mode Preferences."), std::wstring::npos);
}

TEST_F(FrameCommandsTest, LoadSessionOpensTheTabsThatStillExist) {
    Frame* frame = NewFrame();
    const std::wstring a = temp_ / L"a.txt", b = temp_ / L"b.txt";
    WriteWholeFile(a, "a");
    WriteWholeFile(b, "b");
    const std::wstring session = temp_ / L"s.ovsession";
    // The lines cover the cases of a session file. A tab's path is the text before the first "|",
    // so the numbers after it are dropped. gone.txt does not exist and "|untitled" has an empty
    // path, so neither is opened. "Other" is no tab key although its value is a real file. The
    // second window counts as well, and its key is found in lower case. That leaves a and b.
    WriteWholeFile(session, ToUtf8(L"[Window1]\r\nPane0.Tab0=" + a + L"|12|3\r\nPane0.Tab1=" + temp_ / L"gone.txt" +
                                   L"|1\r\nPane1.Tab0=|untitled\r\nOther=" + b + L"\r\n[Window2]\r\npane0.Tab0=" + b +
                                   L"\r\n"));
    EXPECT_EQ(SessionTabPaths(session), (std::vector<std::wstring>{a, b}));
    static std::wstring chosen;
    chosen = session;
    savedlg::CurrentHooks().openFile = [](HWND, const std::wstring&, const std::wstring&, const std::wstring&) {
        return chosen;
    };
    frame->RunCommand(cmd::FileLoadSession);
    // Both files open in the window that runs the command, although the session names two windows,
    // and the one opened last is active.
    EXPECT_EQ(frame->ActiveDoc()->path, b);
    EXPECT_GE(frame->TabIndexOf(0, TheApp.FindDoc(a)), 0);
    // A file without tab keys opens nothing.
    WriteWholeFile(session, "[Window1]\r\nMode=1\r\n");
    EXPECT_TRUE(SessionTabPaths(session).empty());
}

TEST_F(FrameCommandsTest, SaveSessionWritesWhatLoadSessionOpens) {
    Frame* frame = NewFrame();
    const std::wstring a = temp_ / L"one.txt", b = temp_ / L"two.txt";
    WriteWholeFile(a, "1");
    WriteWholeFile(b, "2");
    std::wstring error;
    for (const std::wstring& path : {a, b}) {
        OpenRequest request;
        request.path = path;
        frame->ShowDoc(TheApp.OpenPath(request, error), true, -1, false);
    }
    // Cancelled: nothing is written and nothing is said.
    frame->RunCommand(cmd::FileSaveSession);
    ASSERT_EQ(a_.dialogCalls.size(), 1u);
    // The parts are the suggested name, the title, the filter's name, its pattern, the extension
    // and the start folder, which is empty here.
    EXPECT_EQ(a_.dialogCalls[0], L"save:session.ovsession|Save Session|Orvane session|*.ovsession|ovsession|");
    EXPECT_TRUE(frame->noticeText.empty());

    // A file that cannot be written is reported as such, never as saved.
    a_.savePath = temp_ / L"no such folder\\mine.ovsession";
    frame->RunCommand(cmd::FileSaveSession);
    EXPECT_EQ(a_.errors, std::vector<std::wstring>{L"Could not save " + a_.savePath});
    EXPECT_TRUE(frame->noticeText.empty());

    a_.savePath = temp_ / L"mine.ovsession";
    frame->RunCommand(cmd::FileSaveSession);
    EXPECT_EQ(frame->noticeText, L"Session saved to " + a_.savePath);
    const std::vector<std::wstring> paths = SessionTabPaths(a_.savePath);
    // The paths are searched for and not compared as a list, so the check does not depend on the
    // order of the tabs or on other entries in the session.
    EXPECT_NE(std::find(paths.begin(), paths.end(), a), paths.end());
    EXPECT_NE(std::find(paths.begin(), paths.end(), b), paths.end());

    // Loaded into a window without them, the saved session opens both files again.
    frame->RunCommand(cmd::FileCloseAll);
    // Makes sure the files really closed. If they were still open, the lookups after loading would
    // succeed without the session having opened anything.
    ASSERT_EQ(TheApp.FindDoc(a), nullptr);
    static std::wstring chosen;
    chosen = a_.savePath;
    savedlg::CurrentHooks().openFile = [](HWND, const std::wstring&, const std::wstring&, const std::wstring&) {
        return chosen;
    };
    frame->RunCommand(cmd::FileLoadSession);
    EXPECT_GE(frame->TabIndexOf(0, TheApp.FindDoc(a)), 0);
    EXPECT_GE(frame->TabIndexOf(0, TheApp.FindDoc(b)), 0);
}

TEST_F(FrameCommandsTest, FollowingAFileAndCuttingLines) {
    Frame* frame = NewFrame();
    const std::wstring path = temp_ / L"ro.log";
    WriteWholeFile(path, "one\r\ntwo\r\n");
    // The attribute is set before the file is opened, so the document takes it over as
    // readOnlyOnDisk. Turning monitoring off must not make such a file editable.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
    OpenRequest request;
    request.path = path;
    std::wstring error;
    Document* log = TheApp.OpenPath(request, error);
    ASSERT_NE(log, nullptr);
    frame->ShowDoc(log, true, -1, false);
    ASSERT_TRUE(log->readOnlyOnDisk);
    frame->RunCommand(cmd::ViewMonitor);
    EXPECT_TRUE(log->monitoring);
    EXPECT_TRUE(frame->IsChecked(cmd::ViewMonitor));
    EXPECT_EQ(frame->noticeText, L"Monitoring ro.log - the view follows changes to the file.");
    frame->RunCommand(cmd::ViewMonitor);
    EXPECT_FALSE(log->monitoring);
    EXPECT_TRUE(log->readOnly);  // the file's own attribute stays
    // Windows refuses to delete a read-only file, so the attribute is taken off again before the
    // temporary folder is cleaned up.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);

    // Cut with nothing selected takes the whole line only with CopyLineWhenNoSelection.
    Document* text = TheApp.NewUntitled();
    frame->ShowDoc(text, true, -1, false);
    EditorView& v = frame->panes[0].view;
    v.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("first\nsecond\n"));
    v.Call(SCI_GOTOPOS, 0);
    TheSettings.CopyLineWhenNoSelection = false;
    frame->RunCommand(cmd::EditCut);
    EXPECT_EQ(Text(frame), "first\nsecond\n");
    TheSettings.CopyLineWhenNoSelection = true;
    frame->RunCommand(cmd::EditCut);
    EXPECT_EQ(Text(frame), "second\n");
}

TEST(CommandTexts, ShortcutsHelpText) {
    // The help text is made from the loaded shortcuts, and this test has no fixture or window that
    // would load them, so it does so itself.
    LoadShortcuts();
    const std::wstring text = ShortcutsHelpText(UiMode::Simple);
    EXPECT_EQ(text.rfind(L"Keyboard shortcuts available in Simple mode\r\n"
                         L"(Change them in Expert mode: Tools > Keyboard Shortcuts.)\r\n\r\n",
                         0),
              0u);
    // A Simple command with a key is listed, padded to 28 characters; an Advanced one is not.
    EXPECT_NE(text.find(L"Ctrl+D                       Duplicate Line\r\n"), std::wstring::npos) << ToUtf8(text);
    EXPECT_EQ(text.find(L"Record"), std::wstring::npos);
    EXPECT_NE(text.find(L"\r\nEditor keys: "), std::wstring::npos);
}

TEST_F(FrameCommandsTest, CommandsOfUnbuiltFeaturesSayTheyAreNotAvailable) {
    Frame* frame = NewFrame();
    struct Case {
        int id;
        const wchar_t* notice;
    } cases[] = {
        {cmd::EditPasteFromHistory, L"The clipboard history is empty. Copy something first."},
        {cmd::EditExpandSnippet, L"No text clip matches the word before the caret."},
    };
    for (const Case& c : cases) {
        // The notice of the command before would otherwise still be there, and a command that says
        // nothing could pass by it.
        frame->noticeText.clear();
        frame->RunCommand(c.id);
        EXPECT_EQ(frame->noticeText, c.notice) << c.id;
    }
    // Without a project every Project command but New and Open shows the panel and says so.
    for (int id = cmd::ProjectSave; id <= cmd::ProjectOpenAll; ++id) {
        frame->noticeText.clear();
        frame->RunCommand(id);
        EXPECT_EQ(frame->noticeText, L"Open or create a project first (Project > New Project).") << id;
    }
    EXPECT_EQ(frame->mode, UiMode::Expert);
    // About goes to the About box, Print and Page Setup to their dialogs, Windows to its own.
    frame->RunCommand(cmd::HelpAbout);
    frame->RunCommand(cmd::FilePrint);
    frame->RunCommand(cmd::FilePageSetup);
    EXPECT_EQ(a_.dialogCalls, (std::vector<std::wstring>{L"about", L"print", L"pageSetup"}));
    std::wstring title;
    // The Windows dialog is a real one and not answered by a hook, so it is recognised by its
    // title and closed with a posted cancel.
    EXPECT_TRUE(dialogtest::RunActed([&] { frame->RunCommand(cmd::WindowList); },
                                     [&](HWND dialog) {
                                         title = dialogtest::WindowText(dialog);
                                         PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                                     }));
    EXPECT_EQ(title, L"Windows");
}

TEST_F(FrameCommandsTest, PreferencesModePreferencesAndStylesOpenTheirDialogs) {
    Frame* frame = NewFrame();
    struct Case {
        int id;
        const wchar_t* title;
    } cases[] = {
        {cmd::ToolsPreferences, L"Preferences"},
        {cmd::ModeSettings, L"Mode Preferences"},
        {cmd::ToolsStyles, L"Style Configurator"},
    };
    for (const Case& c : cases) {
        std::wstring title;
        HWND owner = nullptr;
        EXPECT_TRUE(dialogtest::RunActed([&] { frame->RunCommand(c.id); },
                                         [&](HWND dialog) {
                                             title = dialogtest::WindowText(dialog);
                                             // The owner is read while the dialog is still open,
                                             // as its handle is no use after the command returns.
                                             // Being owned by the frame is what keeps the dialog
                                             // above the window it belongs to.
                                             owner = GetWindow(dialog, GW_OWNER);
                                             PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                                         }))
            << c.id;
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(owner, frame->hwnd);
        EXPECT_TRUE(frame->noticeText.empty());
    }
}

// Where the user acted on the settings, a settings file that cannot be written is reported.
TEST_F(FrameCommandsTest, ASettingsFileThatCannotBeSavedIsReported) {
    Frame* frame = NewFrame();
    // The folder "missing" is never created, so the write fails with ERROR_PATH_NOT_FOUND. The
    // expected notice is built from the system's own text for that error, so it matches in any
    // language.
    SetSettingsPathForTests(JoinPath(temp_ / L"missing", L"Orvane.ini"));
    const std::wstring expected = Format(L"Could not save the settings: {0}", ErrorText(ERROR_PATH_NOT_FOUND));
    struct Case {
        int id;
        bool dialog;  // OK is pressed in it
    } cases[] = {{cmd::ModeSettings, true},
                 {cmd::ToolsPreferences, true},
                 {cmd::ViewLogHighlights, true},
                 {cmd::ToolsEditSettings, false}};
    for (const Case& c : cases) {
        frame->noticeText.clear();
        if (c.dialog) {
            // OK is pressed with nothing changed in the dialog, and that alone makes the command
            // save. The fourth case needs no dialog, since editing the settings file saves the
            // settings itself.
            EXPECT_TRUE(dialogtest::RunActed([&] { frame->RunCommand(c.id); },
                                             [&](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDOK, 0); }))
                << c.id;
        } else {
            frame->RunCommand(c.id);
        }
        EXPECT_EQ(frame->noticeText, expected) << c.id;
    }
    // The path is a global, so without this the tests that follow would keep a settings file that
    // cannot be written.
    SetSettingsPathForTests(L"");
}

// A change of the view made with the window's commands (the View menu's Status Bar and Word Wrap, a
// theme) is in Orvane.ini a moment later, while the window stays open: before, it was written only when
// the last window closed, so a crash lost every view change of the run. Changes made one after another
// are written once, after the last of them, or at once when their window closes before that.
TEST_F(FrameCommandsTest, AViewChangeIsSavedAMomentAfterIt) {
    Frame* frame = NewFrame(UiMode::Advanced);
    const std::wstring path = temp_ / L"Orvane.ini";
    SetSettingsPathForTests(path);
    SetSettingsSaveDelayForTests(50);
    // Loads the file anew on each call, so it sees what is on disk and not what the program holds
    // in memory. "none" tells a missing file or key apart from a value that was written.
    auto value = [&](const wchar_t* section, const wchar_t* key) {
        IniFile file;
        return file.Load(path) && file.Has(section, key) ? file.GetString(section, key, L"") : std::wstring(L"none");
    };
    // The value in the file once the program's loop ran a while (for long only when it never comes).
    auto soon = [&](const wchar_t* section, const wchar_t* key, const wchar_t* expected) {
        // Each round waits for a message or at most 50 ms and then runs the program's loop, which
        // is what lets a delayed save happen. The 200 rounds bound the wait at about ten seconds,
        // and the loop ends as soon as the expected value is in the file.
        for (int i = 0; i < 200 && value(section, key) != expected; ++i) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            testsupport::RunLikeTheMainLoop();
        }
        return value(section, key);
    };
    const std::vector<std::wstring> themes = ThemeNames();
    const auto dark = std::find(themes.begin(), themes.end(), L"Dark");
    ASSERT_NE(dark, themes.end());
    struct Case {
        const char* name;
        int id;
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* value;
    } cases[] = {
        {"View > Status Bar", cmd::ViewStatusBar, L"View.Advanced", L"StatusBar", L"0"},
        {"View > Word Wrap", cmd::ViewWordWrap, L"View.Advanced", L"WordWrap", L"1"},
        {"View > Theme > Dark", idrange::kThemeFirst + static_cast<int>(dark - themes.begin()), L"General", L"Theme", L"Dark"},
    };
    for (const Case& c : cases) {
        PostMessageW(frame->hwnd, WM_COMMAND, static_cast<WPARAM>(c.id), 0);  // as the menu gives it
        EXPECT_EQ(soon(c.section, c.key, c.value), c.value) << c.name;
        EXPECT_TRUE(IsWindow(frame->hwnd));
    }
    // Word wrap switched three times in a second window: nothing is written meanwhile; closing the
    // window writes it at once.
    Frame* other = NewFrame(UiMode::Advanced);
    // The delay is made long before the switches are sent, so the timer cannot fire during the
    // checks and a write can come just from closing the window.
    SetSettingsSaveDelayForTests(60000);
    // Word wrap is on after the cases above, so three switches go off, on, off. The setting in
    // memory is then off while the file still says 1. The odd number matters, as after an even one
    // the two would agree and the late write could not be seen.
    for (int i = 0; i < 3; ++i) PostMessageW(other->hwnd, WM_COMMAND, cmd::ViewWordWrap, 0);
    testsupport::RunLikeTheMainLoop();
    EXPECT_FALSE(TheSettings.Layouts[UiMode::Advanced].WordWrap);
    EXPECT_EQ(value(L"View.Advanced", L"WordWrap"), L"1");
    DestroyWindow(other->hwnd);
    EXPECT_EQ(value(L"View.Advanced", L"WordWrap"), L"0");
    SetSettingsSaveDelayForTests(0);
    SetSettingsPathForTests(L"");
}

TEST_F(FrameCommandsTest, OpenFolderStartsAtTheDocumentsFolder) {
    Frame* frame = NewFrame(UiMode::Advanced);
    frame->RunCommand(cmd::FileOpenFolder);  // untitled: no start folder; cancelled
    OpenFile(frame, L"in.txt", "x");
    // The first run had an empty folder as its answer, which is a cancel. From here on the dialog
    // returns a real folder, and the second logged call shows that it started from the folder of
    // in.txt.
    a_.folder = temp_.Path();
    frame->RunCommand(cmd::FileOpenFolder);
    EXPECT_EQ(a_.dialogCalls, (std::vector<std::wstring>{L"folder:|Open Folder as Workspace",
                                                         L"folder:" + temp_.Path() + L"|Open Folder as Workspace"}));
    // A chosen folder opens no document.
    EXPECT_EQ(FileName(frame->ActiveDoc()->path), L"in.txt");
}

TEST_F(FrameCommandsTest, FontDialogSetsTheEditorFontOfEveryWindow) {
    Frame* frame = NewFrame();
    Frame* other = NewFrame(UiMode::Simple);
    // With no font chosen yet, the dialog is offered Consolas, as the logged calls show. The
    // setting itself stays empty until a font is accepted.
    TheSettings.FontFace.clear();
    TheSettings.FontSize = 105;
    frame->RunCommand(cmd::ViewFont);  // cancelled: nothing changes
    EXPECT_TRUE(TheSettings.FontFace.empty());
    a_.font = std::make_pair(std::wstring(L"Courier New"), 140);
    frame->RunCommand(cmd::ViewFont);
    EXPECT_EQ(a_.dialogCalls, (std::vector<std::wstring>{L"font:Consolas|105", L"font:Consolas|105"}));
    EXPECT_EQ(TheSettings.FontFace, L"Courier New");
    EXPECT_EQ(TheSettings.FontSize, 140);
    for (Frame* f : {frame, other}) {
        char face[64] = {};
        f->panes[0].view.Call(SCI_STYLEGETFONT, STYLE_DEFAULT, reinterpret_cast<sptr_t>(face));
        // The face the system draws for it: Courier New itself where installed, else a fixed-pitch stand-in.
        EXPECT_EQ(std::string(face), ToUtf8(MonospaceFace(L"Courier New")));
        // The setting counts in tenths of a point and Scintilla's fractional size in hundredths,
        // so 140 is 14 points and reads back as 1400.
        EXPECT_EQ(f->panes[0].view.Call(SCI_STYLEGETSIZEFRACTIONAL, STYLE_DEFAULT), 1400);
    }
    // The next dialog starts from the chosen font; a size out of range is brought into it.
    a_.font = std::make_pair(std::wstring(L"Courier New"), 5000);
    frame->RunCommand(cmd::ViewFont);
    EXPECT_EQ(a_.dialogCalls.back(), L"font:Courier New|140");
    EXPECT_EQ(TheSettings.FontSize, 720);
}

TEST_F(FrameCommandsTest, RenameAndInsertCharacterUseTheSharedPrompt) {
    // Without a prompt of its own, this set of hooks falls back to the dialogs module, whose
    // recording prompt logs the title, the label and the starting value. The calls at the end
    // therefore show what the user would have seen, including the current file name offered for
    // renaming.
    savedlg::CurrentHooks().prompt = nullptr;  // the default: the dialogs module's prompt
    Frame* frame = NewFrame();
    Document* doc = OpenFile(frame, L"before.txt", "b");
    a_.prompt = L"after.txt";
    frame->RunCommand(cmd::FileRename);
    EXPECT_EQ(doc->path, temp_ / L"after.txt");
    a_.prompt.reset();  // cancelled
    frame->RunCommand(cmd::FileRename);
    EXPECT_EQ(doc->path, temp_ / L"after.txt");
    a_.prompt = L"U+20AC";
    frame->RunCommand(cmd::EditInsertChar);
    EXPECT_EQ(Text(frame), "\xE2\x82\xAC" "b");
    EXPECT_EQ(a_.dialogCalls,
              (std::vector<std::wstring>{
                  L"prompt:Rename|New file name:|before.txt", L"prompt:Rename|New file name:|after.txt",
                  L"prompt:Insert Character|Code point (hex like 20AC or U+1F600, or decimal like #8364):|"}));
}

TEST_F(FrameCommandsTest, RecentProjectsTemplatesAndPluginCommands) {
    Frame* frame = NewFrame();
    const std::wstring project = temp_ / L"p.ovproj";
    WriteWholeFile(project, "");
    const std::wstring gone = temp_ / L"gone.ovproj";
    // The missing project stands first, as with the recent files: the same id asks about it twice
    // and then, once the entry is dropped, opens the real project.
    TheSettings.RecentProjects = {gone, project};
    frame->RunCommand(idrange::kProjectFirst + 2);  // past the list: nothing
    EXPECT_TRUE(a_.asked.empty());
    a_.askAnswer = -1;
    frame->RunCommand(idrange::kProjectFirst);
    EXPECT_EQ(a_.asked, std::vector<std::wstring>{L"The project file no longer exists."});
    EXPECT_EQ(TheSettings.RecentProjects.size(), 2u);
    a_.askAnswer = 0;
    frame->RunCommand(idrange::kProjectFirst);
    EXPECT_EQ(TheSettings.RecentProjects, std::vector<std::wstring>{project});
    // An empty file is an empty project named after it; the window turns Expert to show it.
    frame->RunCommand(idrange::kProjectFirst);
    // The window was created in Expert mode, so this holds as long as opening a project does not
    // take it out of that mode.
    EXPECT_EQ(frame->mode, UiMode::Expert);
    EXPECT_EQ(ProjectPath(frame), project);
    // Find in Files and Open All of a project without files say so.
    frame->RunCommand(cmd::ProjectFindInFiles);
    EXPECT_EQ(frame->noticeText, L"There are no files to search.");
    frame->RunCommand(cmd::ProjectOpenAll);
    EXPECT_EQ(frame->noticeText, L"The project has no files.");

    // No templates listed: a template id makes no document. A plug-in command without a Lua state does
    // nothing either.
    const size_t docs = OpenDocuments().size();
    TemplatePaths().clear();
    // With the list of templates empty, even the first id of the range is past its end. The number
    // of documents is compared after the plug-in commands as well, so one check covers all three.
    frame->RunCommand(idrange::kTemplateFirst);
    LoadedPlugins.push_back(LoadedPlugin{"demo", L"demo", L"1.0", L"", 0});
    PluginCommands.push_back(PluginCommand{0, L"Hello", 1});
    frame->RunCommand(idrange::kPluginFirst);
    frame->RunCommand(idrange::kPluginFirst + 5);
    EXPECT_EQ(OpenDocuments().size(), docs);
    // A command is listed under the name of its plug-in, which keeps commands of the same name
    // from different plug-ins apart.
    EXPECT_EQ(RegisteredScriptCommands(), std::vector<std::wstring>{L"demo: Hello"});
}

TEST_F(FrameCommandsTest, StopEndsTheRunningTool) {
    Frame* frame = NewFrame(UiMode::Advanced);
    EXPECT_FALSE(frame->IsEnabled(cmd::ToolsStop));
    frame->RunCommand(cmd::ToolsStop);  // nothing runs: nothing happens
    // The run has no process behind it. Its being there is enough to enable Stop, and Stop sets
    // the flag and leaves the object in place, so it can still be read below. TearDown releases
    // it.
    CurrentToolRun = std::make_unique<ToolRun>();
    EXPECT_TRUE(frame->IsEnabled(cmd::ToolsStop));
    frame->RunCommand(cmd::ToolsStop);
    EXPECT_TRUE(CurrentToolRun->stopped);
}

TEST_F(FrameCommandsTest, AppendingToTheClipboardAddsToItsHistory) {
    Frame* frame = NewFrame();
    SetClipboardText(frame->hwnd, L"old");
    frame->panes[0].view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("word"));
    frame->RunCommand(cmd::EditAppendToClipboard);
    ASSERT_FALSE(ext::ClipboardHistory().empty());
    // The new text is joined to the old with a line break, and the history gets the joined text,
    // which is what the clipboard now holds. Nothing was selected, and the line's own text was
    // taken.
    EXPECT_EQ(ext::ClipboardHistory().front(), L"old\r\nword");
}

TEST_F(FrameCommandsTest, TheScriptReloadWaitsForTheOutermostRun) {
    EXPECT_EQ(LuaRunScope::Depth(), 0);
    {
        LuaRunScope outer;
        {
            LuaRunScope inner;
            EXPECT_EQ(LuaRunScope::Depth(), 2);
            // Asked for at depth 2, inside two runs. Each LuaRunScope adds one to the depth for as
            // long as it lives, so the end of the inner block leaves depth 1 and the outer run
            // still going on.
            ReloadScripts();
        }
        EXPECT_EQ(LuaRunScope::Depth(), 1);
    }
    EXPECT_EQ(LuaRunScope::Depth(), 0);
    // Every change inside a ScriptUndo is one undo action.
    Frame* frame = NewFrame();
    EditorView& v = frame->panes[0].view;
    {
        // The undo action ends with this object, so it has a block of its own: SCI_UNDO has to
        // come after the group is closed, and then takes back both letters in one step.
        ScriptUndo undo(v);
        v.Call(SCI_APPENDTEXT, 1, reinterpret_cast<sptr_t>("a"));
        v.Call(SCI_APPENDTEXT, 1, reinterpret_cast<sptr_t>("b"));
    }
    v.Call(SCI_UNDO);
    EXPECT_EQ(Text(frame), "");
}

}  // namespace

TEST_F(FrameCommandsTest, OpenFileAtCursorTakesThePathAroundTheCaret) {
    Frame* frame = NewFrame();
    CreateDirectoryW((temp_ / L"inc").c_str(), nullptr);
    WriteWholeFile(temp_ / L"inc\\ab.h", "x");
    CreateDirectoryW((temp_ / L"inc\\sub").c_str(), nullptr);
    Document* source = OpenFile(frame, L"main.c", "");
    ASSERT_NE(source, nullptr);
    struct Case {
        const char* line;
        // In the first case, offset 14 is the "a" of ab.h, in the middle of the path. The text is
        // followed in both directions up to the quotes, which gives inc/ab.h, and that is looked
        // up from the folder of main.c. In the second, offset 8 lies inside the angle brackets in
        // the same way. Between two quotes with nothing in them there is no path, so nothing opens
        // and nothing is said.
        int caret;             // byte offset of the caret in the line when nothing is selected
        const char* selected;  // the text selected instead, or null
        const wchar_t* opened;  // the file that becomes active, or null
        const wchar_t* notice;
    };
    const Case cases[] = {
        {"#include \"inc/ab.h\" // x", 14, nullptr, L"ab.h", L""},
        {"see <missing.h> here", 8, nullptr, nullptr, L"File not found: missing.h"},
        // A folder is no "not found": it goes to the folder workspace.
        {"  inc\\sub  ", 0, "inc\\sub", nullptr, L""},
        {"\"\"", 1, nullptr, nullptr, L""},
    };
    for (const Case& c : cases) {
        // A case that opens a file leaves that file active, so the source is brought back before
        // its text is replaced. Otherwise the line would be written into ab.h.
        frame->ActivateDoc(source);
        EditorView& v = frame->panes[frame->activePane].view;
        v.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(c.line));
        if (c.selected) {
            const std::string line = c.line;
            const int64_t at = static_cast<int64_t>(line.find(c.selected));
            v.Call(SCI_SETSEL, static_cast<uptr_t>(at), at + static_cast<int64_t>(strlen(c.selected)));
        } else {
            v.Call(SCI_GOTOPOS, static_cast<uptr_t>(c.caret));
        }
        frame->noticeText.clear();
        frame->RunCommand(cmd::EditOpenFileAtCursor);
        Pump();
        Document* active = frame->ActiveDoc();
        ASSERT_NE(active, nullptr) << c.line;
        if (c.opened) {
            EXPECT_EQ(FileName(active->path), c.opened) << c.line;
        } else {
            EXPECT_EQ(active, source) << c.line;
        }
        EXPECT_EQ(frame->noticeText, c.notice) << c.line;
    }
    auto* workspace = static_cast<FileBrowserPanel*>(frame->panelHost->Get(kPanelFileBrowser, false));
    ASSERT_NE(workspace, nullptr);
    // Just the folder case may have added a root. The file that was opened and the one that was
    // not found leave the workspace alone.
    EXPECT_EQ(workspace->Roots(), std::vector<std::wstring>{temp_ / L"inc\\sub"});
    SettingsFile.RemoveSection(L"Workspace");
}

// ---- Documents used after a question ----

// Close All asks about two modified documents; while the first question is open, a check of the disk
// finds the other one's file deleted. The check waits, and the second question is about that document.
// Documents closed by anything else while a question is open are passed over afterwards.
TEST_F(FrameCommandsTest, CloseAllFindsItsDocumentsAgainAfterEachQuestion) {
    TheSettings.DetectChanges = true;
    // These are statics because the hook below captures nothing. The list is cleared as it also
    // outlives the test.
    static Document* gone;
    static std::vector<std::wstring> named;
    static size_t askedMeanwhile;
    named.clear();
    Frame* frame = NewFrame();
    Document* first = OpenFile(frame, L"first.txt", "first");
    frame->panes[0].view.Call(SCI_APPENDTEXT, 1, reinterpret_cast<sptr_t>("!"));
    gone = OpenFile(frame, L"gone.txt", "gone");
    frame->panes[0].view.Call(SCI_APPENDTEXT, 1, reinterpret_cast<sptr_t>("!"));
    Pump();
    ASSERT_TRUE(first->modified && gone->modified);
    savedlg::CurrentHooks().askSave = [](Frame* f, Document* doc) {
        named.push_back(doc->DisplayName());
        // Acts on the first question alone. Deleting the file, posting the disk check and pumping
        // messages here does what the message loop of an open dialog would do, so the check really
        // arrives in the middle of Close All.
        if (named.size() == 1) {
            DeleteFileW(gone->path.c_str());
            PostMessageW(f->hwnd, kMsgCheckDisk, 0, 0);
            Pump();
            askedMeanwhile = g_a->asked.size();
        }
        return IDNO;
    };
    a_.askAnswer = 1;  // "&Close", should the deletion be asked about
    frame->RunCommand(cmd::FileCloseAll);
    // Zero means that the disk check held back while the save question was open. Asking then would
    // have put a second question on top of the first, about a document Close All was still to
    // reach.
    EXPECT_EQ(askedMeanwhile, 0u);
    EXPECT_EQ(named, (std::vector<std::wstring>{L"first.txt", L"gone.txt"}));
    EXPECT_EQ(frame->TabCount(), 1);  // the new untitled tab
    EXPECT_FALSE(frame->HasDoc(first));

    // The second document closes while the first one's question is open: it is not asked about.
    named.clear();
    Document* a = OpenFile(frame, L"a.txt", "a");
    frame->panes[0].view.Call(SCI_APPENDTEXT, 1, reinterpret_cast<sptr_t>("!"));
    static Document* b;
    static Frame* f;
    f = frame;
    b = OpenFile(frame, L"b.txt", "b");
    frame->panes[0].view.Call(SCI_APPENDTEXT, 1, reinterpret_cast<sptr_t>("!"));
    frame->ActivateDoc(a);
    savedlg::CurrentHooks().askSave = [](Frame*, Document* doc) {
        named.push_back(doc->DisplayName());
        // b is set to null before it is closed, so a further question would not close it a second
        // time. It has an unsaved change, but closing it with false asks nothing, and a.txt stays
        // the only name in the list.
        if (b) f->CloseDoc(std::exchange(b, nullptr), false);
        return IDNO;
    };
    frame->RunCommand(cmd::FileCloseAll);
    EXPECT_EQ(named, std::vector<std::wstring>{L"a.txt"});
    EXPECT_EQ(frame->TabCount(), 1);
}

// Move to Recycle Bin and Rename hold their document across their questions: one that was closed
// meanwhile is left alone, its file neither moved nor renamed.
TEST_F(FrameCommandsTest, RecycleAndRenameLeaveADocumentClosedDuringTheirQuestion) {
    // Both are statics so that the hooks, which capture nothing, can close the document while its
    // question is open.
    static Frame* frame;
    static Document* doc;
    frame = NewFrame();
    doc = OpenFile(frame, L"kept.txt", "k");
    const std::wstring path = doc->path;
    savedlg::CurrentHooks().ask = [](HWND, const std::wstring& instruction, const std::wstring&,
                                     const std::vector<std::wstring>&, int) {
        g_a->asked.push_back(instruction);
        frame->CloseDoc(doc, false);
        // The answer is a yes, so the command would go ahead if it did not look for its document
        // again. That the file is still there shows it was found to be closed, and the unsaved
        // changes question is not reached.
        return 0;  // "Move to Recycle Bin"
    };
    frame->RunCommand(cmd::FileRecycle);
    EXPECT_EQ(a_.asked, std::vector<std::wstring>{L"Move kept.txt to the Recycle Bin?"});
    EXPECT_TRUE(FileExists(path));
    EXPECT_EQ(a_.saveQuestions, 0);

    // The first half closed the document, so the file is opened again and doc points to a new one
    // before the prompt closes that too.
    doc = OpenFile(frame, L"kept.txt", "k");
    savedlg::CurrentHooks().prompt = [](HWND, const std::wstring&, const std::wstring&, const std::wstring&) {
        frame->CloseDoc(doc, false);
        return std::optional<std::wstring>(L"renamed.txt");
    };
    frame->RunCommand(cmd::FileRename);
    EXPECT_TRUE(FileExists(path));
    EXPECT_FALSE(FileExists(temp_ / L"renamed.txt"));
    EXPECT_TRUE(a_.errors.empty());
}

// Rename refuses the path of another open document, even when that one's file was deleted: saving
// either would overwrite the other.
TEST_F(FrameCommandsTest, RenameOntoAnotherOpenDocumentIsRefused) {
    Frame* frame = NewFrame();
    Document* other = OpenFile(frame, L"other.txt", "other");
    Document* doc = OpenFile(frame, L"mine.txt", "mine");
    // With the file gone from the disk, a check for an existing file finds no clash. Just a search
    // of the open documents can refuse this rename, and the second name shows that it ignores
    // case.
    ASSERT_TRUE(DeleteFileW(other->path.c_str()));
    for (const wchar_t* name : {L"other.txt", L"OTHER.TXT"}) {
        a_.errors.clear();
        a_.prompt = name;
        frame->RunCommand(cmd::FileRename);
        EXPECT_EQ(a_.errors, std::vector<std::wstring>{L"Could not rename the file."}) << ToUtf8(name);
        EXPECT_EQ(doc->path, temp_ / L"mine.txt");
        EXPECT_TRUE(FileExists(temp_ / L"mine.txt"));
    }
}

// Open Terminal Here starts both programs by their full paths: Windows Terminal from the user's
// app-alias folder, else the Command Prompt from the system folder. A wt.exe or cmd.exe in the current
// folder or the document's folder is never started.
TEST_F(FrameCommandsTest, TheTerminalIsStartedByItsFullPath) {
    struct Started {
        std::wstring verb, file, parameters, folder;
    };
    static std::vector<Started> started;
    static bool terminalInstalled;
    // The shell's starter watched, and the document's folder made the current one, for this test only.
    struct Scope {
        std::wstring current = CurrentFolder();
        explicit Scope(const std::wstring& folder) {
            SetShellStarterForTests([](std::wstring_view verb, std::wstring_view file, std::wstring_view parameters,
                                       std::wstring_view folder) {
                started.push_back(
                    {std::wstring(verb), std::wstring(file), std::wstring(parameters), std::wstring(folder)});
                // The return value is whether the program started. False makes the command go on
                // to the Command Prompt, so this flag stands for Windows Terminal being installed,
                // and no real program is started.
                return terminalInstalled;
            });
            SetCurrentDirectoryW(folder.c_str());
        }
        ~Scope() {
            SetCurrentDirectoryW(current.c_str());
            SetShellStarterForTests(nullptr);
        }
    } scope(temp_.Path());
    Frame* frame = NewFrame();
    OpenFile(frame, L"here.txt", "h");
    for (const wchar_t* planted : {L"wt.exe", L"cmd.exe"}) WriteWholeFile(temp_ / planted, "MZ");

    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    // The variable shares its name with the namespace of the command ids. cmd::FileTerminal below
    // still works, since a name in front of :: is looked up among namespaces and types and not
    // among variables.
    const std::wstring cmd = JoinPath(std::wstring(system, length), L"cmd.exe");
    for (bool installed : {true, false}) {
        SCOPED_TRACE(installed);
        started.clear();
        terminalInstalled = installed;
        frame->RunCommand(cmd::FileTerminal);
        // Windows Terminal is tried first in both rounds. If it starts, that is the only attempt;
        // if not, the Command Prompt follows as the second.
        ASSERT_EQ(started.size(), installed ? 1u : 2u);
        const std::wstring& wt = started[0].file;
        // A drive letter, a colon and a backslash make the path absolute. A bare wt.exe would be
        // searched for, and the current folder holds a file of that name.
        EXPECT_TRUE(wt.size() > 3 && wt[1] == L':' && wt[2] == L'\\') << ToUtf8(wt);
        EXPECT_TRUE(EqualsNoCase(FileName(wt), L"wt.exe"));
        EXPECT_TRUE(EqualsNoCase(FileName(ParentFolder(wt)), L"WindowsApps")) << ToUtf8(wt);
        EXPECT_EQ(started[0].parameters, TerminalParameters(temp_.Path()));
        if (!installed) {
            EXPECT_TRUE(EqualsNoCase(started[1].file, cmd)) << ToUtf8(started[1].file);
            // The Command Prompt gets the folder as its working folder, while Windows Terminal is
            // given it in its parameters.
            EXPECT_EQ(started[1].folder, temp_.Path());
        }
    }
}

// Sorting the tabs keeps the active document's caret, selection and scroll position.
TEST_F(FrameCommandsTest, SortingTheTabsKeepsTheActiveViewInPlace) {
    Frame* frame = NewFrame();
    std::string text;
    for (int i = 0; i < 300; ++i) text += "line " + std::to_string(i) + "\n";
    OpenFile(frame, L"z.txt", text);
    Document* active = OpenFile(frame, L"m.txt", text);
    OpenFile(frame, L"a.txt", text);
    frame->ActivateDoc(active);
    EditorView& view = frame->panes[0].view;
    const sptr_t anchor = view.Call(SCI_POSITIONFROMLINE, 200) + 2;
    // The caret lies after the anchor, and both ends are compared on their own, so a selection
    // restored the wrong way round fails as well.
    const sptr_t caret = anchor + 3;
    view.SetSel(anchor, caret);
    view.Call(SCI_SETFIRSTVISIBLELINE, 180);
    Pump();
    // The tabs are opened as z, m, a and sorted to a, m, z, so the tabs on both sides of the
    // active one change places. The files share a folder, so sorting by path then finds them in
    // order and must disturb the view just as little.
    for (int command : {cmd::WindowSortByName, cmd::WindowSortByPath}) {
        frame->RunCommand(command);
        Pump();
        ASSERT_EQ(frame->ActiveDoc(), active);
        EXPECT_EQ(view.Call(SCI_GETANCHOR), anchor) << command;
        EXPECT_EQ(view.Call(SCI_GETCURRENTPOS), caret) << command;
        EXPECT_EQ(view.Call(SCI_GETFIRSTVISIBLELINE), 180) << command;
    }
}
