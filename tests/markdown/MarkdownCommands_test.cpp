// The Markdown commands and keys through a real window: keys offered to the main loop's
// pre-translation as it gets them (and, when not taken, translated and dispatched as the loop does),
// commands run and shown enabled only in Markdown documents, and macro recording of the commands.
#include "markdown/MarkdownCommands.h"

#include <functional>
#include <string>
#include <vector>

#include "markdown/MdEditTestSupport.h"
#include "scripting/Scripting.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/Startup.h"

namespace {

using testsupport::Pump;

// Modifier bits as the shortcut table stores them; a case row combines them with | and gives 0 for
// a bare key.
constexpr uint8_t kCtrl = kShortcutCtrl, kShift = kShortcutShift;

// Drives one real window per test. Macro recording, the shortcut table and the thread's keyboard
// state live outside the window, so TearDown resets them as well; otherwise a modifier or shortcut
// left by one test would change how the next one's keys are handled.
class MdCommandsWindow : public texttest::TextWindowTest {
protected:
    void SetUp() override {
        TextWindowTest::SetUp();
        LoadShortcuts();
    }
    void TearDown() override {
        MacroRecording = false;
        RecordedMacro.clear();
        LoadShortcuts();
        // SetKeyboardState reads exactly 256 bytes, one per virtual key. All zero means no key is
        // down, and the temporary vector lives until the call returns.
        SetKeyboardState(std::vector<BYTE>(256).data());
        TextWindowTest::TearDown();
    }

    // A new document of the language with "|" as its caret and "[" "]" as a selection, tabs for indentation.
    void Show(const char* language, const std::string& marked) {
        ShowMarked(frame, language, "");
        // A backslash keeps a bar as text: "\\|a|" in source gives "|a" with the caret at its end.
        // The line ends are LF, so expected texts can be written with "\n".
        testsupport::SetMarked(View(), marked, SC_EOL_LF);
        // Expected texts depend on this: an ordinary Tab has to insert "\t", not spaces.
        View().Call(SCI_SETUSETABS, 1);
        View().Call(SCI_SETTABWIDTH, 4);
        View().Call(SCI_EMPTYUNDOBUFFER);
    }

    // The key with the modifiers held, as the main loop handles it; whether the pre-translation took it.
    bool Press(WPARAM key, uint8_t modifiers) {
        std::vector<BYTE> keys(256);
        // The high bit marks a key as down. Both the general and the left-hand key are set, as
        // when the left one is really pressed, so code asking for either sees the modifier.
        if (modifiers & kCtrl) keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
        if (modifiers & kShift) keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
        SetKeyboardState(keys.data());
        MSG msg{View().hwnd, WM_KEYDOWN, key, 1, 0, {}};
        const bool taken = PreTranslateMessage(TheApp, msg);
        // A key that was not taken goes on to the editor, so the text checked afterwards shows its
        // ordinary effect. TranslateMessage only posts its character message, which is why the
        // queue is pumped before the modifiers are released.
        if (!taken) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Pump();
        SetKeyboardState(std::vector<BYTE>(256).data());
        return taken;
    }
};

// Whether the key was taken and what the text became are checked separately, as neither implies
// the other: Ctrl+B in a read-only document is taken and changes nothing, while Enter without edit
// help is not taken and still adds a line.
TEST_F(MdCommandsWindow, KeysInMarkdownDocumentsOnly) {
    enum Setup { kNone, kReadOnly, kAutoComplete, kNoEditHelp, kRecording, kUserShortcut };
    struct Case {
        const char* name;
        const char* language;
        const char* before;  // marked
        WPARAM key;
        uint8_t modifiers;
        bool taken;
        const char* after;  // the text
        Setup setup = kNone;
    };
    // Indenting an item moves it by the width of the marker above: "- " is two columns, so "- ab"
    // becomes "  - ab" even with tabs on. A selection that also holds plain text falls through and
    // gets a tab per line. While recording, Enter and the table walk are left to the editor, but
    // Tab before an item's text is still taken, because it runs a command.
    const Case cases[] = {
        {"Enter continues a list", "markdown", "- a|", VK_RETURN, 0, true, "- a\n- "},
        {"Shift+Enter is ordinary", "markdown", "- a|", VK_RETURN, kShift, false, "- a\n"},
        {"Tab before an item's text indents it", "markdown", "- x\n- |ab", VK_TAB, 0, true, "- x\n  - ab"},
        {"Tab at the line start too", "markdown", "- x\n|- ab", VK_TAB, 0, true, "- x\n  - ab"},
        {"Tab in an item's text is a tab", "markdown", "- x\n- a|b", VK_TAB, 0, false, "- x\n- a\tb"},
        {"Shift+Tab outdents", "markdown", "- x\n  - |ab", VK_TAB, kShift, true, "- x\n- ab"},
        {"Tab over two items indents both", "markdown", "- x\n[- a\n- b]", VK_TAB, 0, true, "- x\n  - a\n  - b"},
        {"Tab over one item and text indents lines", "markdown", "[text\n- a]", VK_TAB, 0, false, "\ttext\n\t- a"},
        {"Tab in a table walks it", "markdown", "\\| a| \\| b \\|\n\\|-\\|-\\|", VK_TAB, 0, true, "| a   | b   |\n| --- | --- |"},
        {"Ctrl+B makes bold", "markdown", "w|ord", 'B', kCtrl, true, "**word**"},
        {"Ctrl+I makes italic", "markdown", "w|ord", 'I', kCtrl, true, "*word*"},
        {"another language: Enter", "text", "- a|", VK_RETURN, 0, false, "- a\n"},
        {"another language: Tab", "text", "- x\n- |a", VK_TAB, 0, false, "- x\n- \ta"},
        {"read-only: Enter", "markdown", "- a|", VK_RETURN, 0, false, "- a", kReadOnly},
        {"read-only: Ctrl+B", "markdown", "w|ord", 'B', kCtrl, true, "word", kReadOnly},
        {"autocompletion list: Enter", "markdown", "- a|", VK_RETURN, 0, false, "- aalpha", kAutoComplete},
        {"autocompletion list: Tab", "markdown", "- x\n- |a", VK_TAB, 0, false, "- x\n- alphaa", kAutoComplete},
        {"without edit help: Enter", "markdown", "- a|", VK_RETURN, 0, false, "- a\n", kNoEditHelp},
        {"without edit help: Tab", "markdown", "- x\n- |a", VK_TAB, 0, false, "- x\n- \ta", kNoEditHelp},
        {"without edit help: Ctrl+B", "markdown", "w|ord", 'B', kCtrl, true, "**word**", kNoEditHelp},
        {"recording: Enter in a list", "markdown", "- a|", VK_RETURN, 0, false, "- a\n", kRecording},
        {"recording: Tab in a table", "markdown", "\\| a| \\| b \\|\n\\|-\\|-\\|", VK_TAB, 0, false, "| a\t | b |\n|-|-|",
         kRecording},
        {"recording: Tab before an item's text", "markdown", "- x\n- |a", VK_TAB, 0, true, "- x\n  - a", kRecording},
        {"a user shortcut for Bold", "markdown", "w|ord", VK_F7, kCtrl | kShift, true, "**word**", kUserShortcut},
        {"a user shortcut elsewhere", "text", "w|ord", VK_F7, kCtrl | kShift, false, "word", kUserShortcut},
    };
    for (const Case& c : cases) {
        Show(c.language, c.before);
        // The state is set after Show, since a read-only document would refuse the text.
        switch (c.setup) {
            case kReadOnly: View().Call(SCI_SETREADONLY, 1); break;
            // The 0 says no characters of the word are typed yet, so accepting "alpha" inserts all
            // of it at the caret: "- a|" becomes "- aalpha".
            case kAutoComplete: View().Call(SCI_AUTOCSHOW, 0, reinterpret_cast<sptr_t>("alpha beta")); break;
            case kNoEditHelp: TheSettings.EditHelp = false; break;
            case kRecording: MacroRecording = true; break;
            case kUserShortcut: SetShortcuts(cmd::MarkdownBold, {{VK_F7, kCtrl | kShift}}); break;
            case kNone: break;
        }
        // EXPECT rather than ASSERT, so that a failing row still reaches the resets below and
        // cannot spoil the rows after it.
        EXPECT_EQ(Press(c.key, c.modifiers), c.taken) << c.name;
        EXPECT_EQ(texttest::TextOf(View()), c.after) << c.name;
        View().Call(SCI_SETREADONLY, 0);
        View().Call(SCI_AUTOCCANCEL);
        TheSettings.EditHelp = true;
        MacroRecording = false;
        LoadShortcuts();
    }
}

// Ctrl+B is Go to Matching Brace in other documents, and Bold in Markdown documents; Ctrl+Tab is the
// window's own.
TEST_F(MdCommandsWindow, CtrlBIsBothBoldAndMatchingBrace) {
    Show("markdown", "- x\n- |a");
    // MarkdownKey is asked directly here. The caret stands where a bare Tab would indent the item,
    // so the refusal comes from Ctrl alone.
    BYTE keys[256] = {};
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    EXPECT_FALSE(MarkdownKey(MSG{View().hwnd, WM_KEYDOWN, VK_TAB, 1, 0, {}}));
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);

    Show("cpp", "|(a(b)c)");
    EXPECT_TRUE(Press('B', kCtrl));
    // The caret goes from 0 to 6, before the outer closing brace; the inner pair is skipped.
    EXPECT_EQ(MarkedText(frame), "(a(b)c|)");
    Show("markdown", "|(a(b)c)");
    EXPECT_TRUE(Press('B', kCtrl));
    // The same caret touches no word, so Bold inserts an empty pair of markers there.
    EXPECT_EQ(texttest::TextOf(View()), "****(a(b)c)");
}

// Runs the commands by id instead of by key. Enabled and effective are different things: Indent
// with two carets is shown enabled but leaves the text as it is.
TEST_F(MdCommandsWindow, CommandsActOnMarkdownDocumentsOnly) {
    struct Case {
        const char* name;
        const char* language;
        const char* before;
        int command;
        const char* after;
        bool enabled = true;
        bool readOnly = false;
    };
    const Case cases[] = {
        {"Bold", "markdown", "[word]", cmd::MarkdownBold, "**word**"},
        {"Italic on two selections", "markdown", "[a] [b]", cmd::MarkdownItalic, "*a* *b*"},
        {"Indent", "markdown", "- x\n- |a", cmd::MarkdownIndentItem, "- x\n  - a"},
        {"Outdent", "markdown", "- x\n  - |a", cmd::MarkdownOutdentItem, "- x\n- a"},
        {"Format Table", "markdown", "\\|a\\|\n\\|-\\||", cmd::MarkdownFormatTable, "| a   |\n| --- |"},
        {"Indent with two selections", "markdown", "- x\n- |a\n- |b", cmd::MarkdownIndentItem, "- x\n- a\n- b"},
        {"Format Table with two selections", "markdown", "\\|a|\\|\n\\|-|\\|", cmd::MarkdownFormatTable, "|a|\n|-|"},
        {"another language: Bold", "text", "[word]", cmd::MarkdownBold, "word", false},
        {"another language: Format Table", "text", "\\|a|\\|\n\\|-\\|", cmd::MarkdownFormatTable, "|a|\n|-|", false},
        {"read-only: Bold", "markdown", "[word]", cmd::MarkdownBold, "word", false, true},
    };
    for (const Case& c : cases) {
        Show(c.language, c.before);
        View().Call(SCI_SETREADONLY, c.readOnly ? 1 : 0);
        EXPECT_EQ(frame->IsEnabled(c.command), c.enabled) << c.name;
        // Run even when shown disabled, so the rows also prove that a disabled command leaves the
        // text alone.
        frame->RunCommand(c.command);
        EXPECT_EQ(texttest::TextOf(View()), c.after) << c.name;
        View().Call(SCI_SETREADONLY, 0);
    }
    // For a command that is not one of Markdown's the state is nullopt, distinct from false for
    // one that is disabled, and running it reports that it was not handled.
    EXPECT_EQ(MarkdownCommandState(frame, cmd::EditPaste), std::nullopt);
    EXPECT_FALSE(MarkdownCommand(frame, cmd::EditPaste));
}

// While a macro is recorded the commands are recorded as themselves, not as the edits they make, and
// the recording goes on afterwards; replaying the steps makes bold again.
TEST_F(MdCommandsWindow, RecordedAsCommands) {
    Show("markdown", "w|ord\n- x\n- a");
    std::vector<int> notified;
    // Two switches belong to a recording: the application's flag and Scintilla's own, which makes
    // the editor report its edits. With both on, an edit recorded next to its command would be
    // noticed.
    MacroRecording = true;
    View().Call(SCI_STARTRECORD);
    EXPECT_TRUE(Press('B', kCtrl));
    frame->RunCommand(cmd::MarkdownFormatTable);  // no table: a notice and nothing else
    View().Call(SCI_GOTOPOS, View().Call(SCI_POSITIONFROMLINE, 2) + 2);
    EXPECT_TRUE(Press(VK_TAB, 0));
    EXPECT_EQ(texttest::TextOf(View()), "**word**\n- x\n  - a");
    MacroRecording = false;
    View().Call(SCI_STOPRECORD);

    std::vector<int> commands;
    // The caret move between them is a message step of its own.
    for (const MacroStep& step : RecordedMacro)
        if (step.kind == 1) commands.push_back(static_cast<int>(step.command));
    // Format Table is in the list although it found no table, since a step is recorded for running
    // the command and not for its result.
    EXPECT_EQ(commands, (std::vector<int>{cmd::MarkdownBold, cmd::MarkdownFormatTable, cmd::MarkdownIndentItem}));

    // Another text and a caret at the end of the word, so the step has to work out its range anew
    // instead of repeating stored positions.
    Show("markdown", "other| words");
    frame->RunCommand(commands.front());
    EXPECT_EQ(texttest::TextOf(View()), "**other** words");
}

}  // namespace
