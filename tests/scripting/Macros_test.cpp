// Keyboard macros: the text form of steps and its escapes, "macros.ini", and recording and playing
// through a real window and its editing control (typing, a Find Next, saving, reloading, playing
// once, several times and until the end of the file, deleting), with the refusals of steps that the
// control never records.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "ScriptTest.h"
#include "base/IniFile.h"
#include "base/KeptFile.h"
#include "base/Settings.h"
#include "dialogs/Form.h"
#include "scripting/Macros.h"
#include "scripting/QueueWatch.h"
#include "search/Search.h"
#include "shell/CommandTable.h"
#include "shell/Features.h"
#include "shell/FrameCommands.h"
#include "shell/FrameMenu.h"
#include "shell/FrameTyping.h"
#include "support/TestSupport.h"

namespace {

using scripttest::PromptAnswer;
using scripttest::ScriptTest;

// Escapes: each text is escaped as given and reads back unchanged.
TEST(MacroSteps, EscapesRoundTrip) {
    struct Case {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"a\tb", "a\\tb"},
        {"a\r\nb", "a\\r\\nb"},
        {"C:\\dir", "C:\\\\dir"},
        {"a|b", "a\\pb"},
        {" a b ", "\\sa b\\s"},
        {" ", "\\s"},
        {"  ", "\\s\\s"},
        {"end\\", "end\\\\"},
        {"", ""},
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeStepText(c.text), c.escaped) << c.text;
        EXPECT_EQ(UnescapeStepText(c.escaped), c.text) << c.text;
    }
    // Written by hand: any other escaped letter is itself, and a final backslash stays.
    EXPECT_EQ(UnescapeStepText("\\q\\"), "q\\");
}

// Reading steps: what is well formed, and the text form a read step gives back.
TEST(MacroSteps, ParseAndTextForm) {
    struct Case {
        const wchar_t* value;
        const wchar_t* text;  // the step's text form, or null when it is malformed
    } cases[] = {
        {L"S|2170|0|sabc", L"S|2170|0|sabc"},
        {L"S|2170|0|s", L"S|2170|0|s"},
        {L"S|2170|0|sa|b\\p", L"S|2170|0|sa\\pb\\p"},
        {L"S|2170|0|s\\sx\\s", L"S|2170|0|s\\sx\\s"},
        {L"S|2300|0|0", L"S|2300|0|0"},
        {L"S| 2300|+0|0x", L"S|2300|0|0"},
        {L"S|2024|7|0", L"S|2024|7|0"},
        {L"S|2001|1000|sabc", L"S|2001|1000|sabc"},  // played with the length of its text
        {L"S|2170|0|", nullptr},
        {L"S|2170|0", nullptr},
        {L"S|x|0|0", nullptr},
        {L"S|4294969470|0|0", nullptr},
        {L"S|2170|0|12345", nullptr},     // a text message given a number
        {L"S|2300|0|sx", nullptr},        // text for a message that takes none
        {L"S|2300|5|0", nullptr},         // numbers for a message that takes none
        {L"S|2300|0|7", nullptr},
        {L"S|2182|100|12345", nullptr},   // the control never records it: a pointer from the file
        {L"S|2001|1000|12345", nullptr},
        {L"S|2006|0|0", nullptr},
        {L"C|search.findnext", L"C|Search.FindNext"},
        {L"C|Search.FindNext|0010|a|b", L"C|Search.FindNext"},
        {L"C|Search.FindNext|00100|abc|", L"C|Search.FindNext|00100|abc|"},
        {L"C|Search.FindPrevious|11012|a\\pb|\\sc|more", L"C|Search.FindPrevious|11012|a\\pb|\\sc"},
        {L"C|Search.FindNext|00109|a|b", nullptr},
        {L"C|No.Such", nullptr},
        {L"C", nullptr},
        {L"X|1|2|3", nullptr},
        {L"", nullptr},
    };
    for (const Case& c : cases) {
        MacroStep step;
        const bool ok = ParseMacroStep(c.value, step);
        EXPECT_EQ(ok, c.text != nullptr) << ToUtf8(c.value);
        if (ok && c.text) {
            EXPECT_EQ(MacroStepText(step), c.text) << ToUtf8(c.value);
        }
    }
    MacroStep step;
    ASSERT_TRUE(ParseMacroStep(L"C|Search.FindPrevious|11012|a\\pb|\\sc", step));
    EXPECT_EQ(step.command, static_cast<uint32_t>(cmd::SearchFindPrevious));
    EXPECT_TRUE(step.matchCase && step.wholeWord && !step.wrapAround && step.inSelection);
    EXPECT_EQ(step.searchMode, 2);
    EXPECT_EQ(step.findText, "a|b");
    EXPECT_EQ(step.replaceText, " c");
}

// What the Run Multiple form is answered with; every form ends with OK.
RunMultipleChoices& FormAnswer() {
    static RunMultipleChoices answer;
    return answer;
}

// The name the last prompt offered before the user answered.
std::wstring& OfferedName() {
    static std::wstring offered;
    return offered;
}

class MacrosTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        Reset();
        static dialogs::Hooks hooks = [] {
            dialogs::Hooks h;
            h.message = [](dialogs::MessageKind, HWND, const std::wstring& instruction, const std::wstring&) {
                scripttest::Boxes().push_back(instruction);
            };
            h.prompt = [](HWND, const std::wstring&, const std::wstring&, std::wstring& value) {
                OfferedName() = value;
                if (!PromptAnswer()) return false;
                value = *PromptAnswer();
                return true;
            };
            h.form = [](HWND, dialogs::Form& form) {
                if (form.fields.size() == 3) {
                    *form.fields[0].number = FormAnswer().entry;
                    *form.fields[1].number = FormAnswer().mode;
                    *form.fields[2].number = FormAnswer().times;
                }
                return true;
            };
            return h;
        }();
        dialogs::SetHooksForTests(&hooks);
    }
    void TearDown() override {
        RemoveDirectoryW(MacrosPath().c_str());
        CommandModules() = DefaultCommandModules();
        ScriptTest::TearDown();
        Reset();
    }
    static void Reset() {
        MacroRecording = false;
        RecordedMacro.clear();
        RunMultipleRemembered = RunMultipleChoices();
        DeleteFileW(MacrosPath().c_str());
        ForgetKeptFilesForTests();
        // No saved macros, and the start-up reading settled: it must not replace the macros a case sets.
        LoadMacros();
        TheSearchOptions = SearchOptions();
    }
    static MacroStep Step(const wchar_t* text) {
        MacroStep step;
        EXPECT_TRUE(ParseMacroStep(text, step)) << ToUtf8(text);
        return step;
    }
    static std::vector<std::wstring> Texts(const std::vector<MacroStep>& steps) {
        std::vector<std::wstring> texts;
        for (const MacroStep& step : steps) texts.push_back(MacroStepText(step));
        return texts;
    }
    static void Type(HWND view, const char* text) {
        for (const char* c = text; *c; ++c) SendMessageW(view, WM_CHAR, static_cast<WPARAM>(*c), 0);
    }
};

// The file: sections "Macro.<name>" in any case, numbered steps up to the first gap, malformed steps
// skipped and macros left empty dropped; saving writes only the macros, spaces kept.
TEST_F(MacrosTest, LoadAndSaveTheFile) {
    WriteWholeFile(MacrosPath(),
                   "; a comment\r\n"
                   "[macro.Test]\r\nStep0=S|2170|0|sabc\r\nStep2=S|2300|0|0\r\n"
                   "[Macros]\r\nStep0=S|2300|0|0\r\n"
                   "[Macro.Bad]\r\nStep0=S|x|0|0\r\nStep1=S|2182|100|12345\r\n"
                   "[Other]\r\nkey=value\r\n"
                   "[Macro.Kept]\r\nStep0=S|2170|0|s\\sa\\s\r\nStep1=S|x|0|0\r\nStep2=C|Search.FindNext|00100|abc|\r\n");
    LoadMacros();
    ASSERT_EQ(MacroNames(), (std::vector<std::wstring>{L"Test", L"Kept"}));
    EXPECT_EQ(Texts(SavedMacros[0].steps), (std::vector<std::wstring>{L"S|2170|0|sabc"}));
    EXPECT_EQ(SavedMacros[1].steps[0].text, " a ");
    EXPECT_EQ(Texts(SavedMacros[1].steps),
              (std::vector<std::wstring>{L"S|2170|0|s\\sa\\s", L"C|Search.FindNext|00100|abc|"}));
    ASSERT_TRUE(SaveMacros());
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(MacrosPath(), bytes));
    EXPECT_EQ(bytes, "[Macro.Test]\r\nStep0=S|2170|0|sabc\r\n\r\n[Macro.Kept]\r\nStep0=S|2170|0|s\\sa\\s\r\n"
                     "Step1=C|Search.FindNext|00100|abc|\r\n\r\n");
    EXPECT_EQ(RemoveSavedMacro(L"TEST"), 1u);
    EXPECT_EQ(MacroNames(), (std::vector<std::wstring>{L"Kept"}));
    LoadMacros();
    EXPECT_EQ(MacroNames(), (std::vector<std::wstring>{L"Test", L"Kept"}));
    EXPECT_EQ(SavedMacros[1].steps[0].text, " a ");
}

// Steps of a hand-edited file with numbers the control cannot take: read as the message takes them (a
// position never below 0, or -1 for the caret where the message allows it), others skipped when read;
// a position the document does not have (past its end, inside a character) skips the step when played.
TEST_F(MacrosTest, HostileStepsFromTheFilePlayWithoutHarm) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    struct Case {
        const char* step;
        const char* after;  // null: the step is not read; "|" marks the caret
    } cases[] = {
        {"S|2003|-5|sNEG", nullptr},
        {"S|2003|18446744073709551611|sNEG", nullptr},  // -5 in its unsigned form
        {"S|2003|99999999999999999999|sBIG", nullptr},
        {"S|2003|x|sNAN", nullptr},
        {"S|2003|-1|s<", "a\xC3\xB1" "b|<\ncd"},
        {"S|2003|18446744073709551615|s<", "a\xC3\xB1" "b|<\ncd"},
        {"S|2003|0|s<", "<a\xC3\xB1" "b|\ncd"},
        {"S|2003|7|s<", "a\xC3\xB1" "b|\ncd<"},
        {"S|2003|8|s<", "a\xC3\xB1" "b|\ncd"},
        {"S|2003|9223372036854775807|s<", "a\xC3\xB1" "b|\ncd"},
        {"S|2003|2|s<", "a\xC3\xB1" "b|\ncd"},  // inside the two bytes of the n with a tilde
        {"S|2025|1|0", "a|\xC3\xB1" "b\ncd"},
        {"S|2025|2|0", "a\xC3\xB1" "b|\ncd"},
        {"S|2025|1000|0", "a\xC3\xB1" "b|\ncd"},
        {"S|2025|-3|0", nullptr},
        {"S|2024|-1|0", nullptr},
        {"S|2024|99999|0", "a\xC3\xB1" "b\ncd|"},
        {"S|2001|99999999999|s+", "a\xC3\xB1" "b+|\ncd"},  // played with the length of its text
        {"S|2170|-1|sX", nullptr},
        {"S|4294969473|0|sX", nullptr},
    };
    std::string file;
    for (size_t i = 0; i < std::size(cases); ++i)
        file += "[Macro." + std::to_string(i) + "]\r\nStep0=" + cases[i].step + "\r\n";
    WriteWholeFile(MacrosPath(), file);
    LoadMacros();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].step);
        const auto macro = std::find_if(SavedMacros.begin(), SavedMacros.end(),
                                        [&](const SavedMacro& m) { return m.name == std::to_wstring(i); });
        ASSERT_EQ(macro != SavedMacros.end(), cases[i].after != nullptr);
        if (!cases[i].after) continue;
        ShowMarked(frame, "text", "a\xC3\xB1" "b|\ncd");
        frame->RunCommand(5850 + static_cast<int>(macro - SavedMacros.begin()));
        EXPECT_EQ(MarkedText(frame), cases[i].after);
    }
}

// Record typing with spaces and a Find Next in a real window, save it, read it back, and play it as one
// undo step with its find options put back.
TEST_F(MacrosTest, RecordSaveReloadAndPlay) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    ShowMarked(frame, "text", "|one\nabc two\nabc\n");
    EditorView& view = ActiveView(frame);
    frame->RunCommand(cmd::MacroRecord);
    EXPECT_TRUE(MacroRecording);
    Type(view.hwnd, "a b ");
    view.Call(SCI_LINEDOWN);
    TheSearchOptions.what = "abc";
    frame->RunCommand(cmd::SearchFindNext);
    frame->RunCommand(cmd::MacroRecord);
    EXPECT_FALSE(MacroRecording);
    const std::vector<std::wstring> recorded{L"S|2170|0|sa", L"S|2170|0|s\\s", L"S|2170|0|sb", L"S|2170|0|s\\s",
                                             L"S|2300|0|0", L"C|Search.FindNext|00100|abc|"};
    EXPECT_EQ(Texts(RecordedMacro), recorded);
    EXPECT_EQ(frame->noticeText, L"Macro recorded (6 steps). Play it with Ctrl+Shift+M.");
    EXPECT_EQ(ActiveView(frame).Text(), "a b one\nabc two\nabc\n");

    PromptAnswer() = L"  Tidy & go  ";
    frame->RunCommand(cmd::MacroSave);
    EXPECT_EQ(frame->noticeText, L"Saved macro \"Tidy & go\" (Tools > Macro > Saved Macros).");
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(MacrosPath(), bytes));
    EXPECT_EQ(bytes,
              "[Macro.Tidy & go]\r\nStep0=S|2170|0|sa\r\nStep1=S|2170|0|s\\s\r\nStep2=S|2170|0|sb\r\n"
              "Step3=S|2170|0|s\\s\r\nStep4=S|2300|0|0\r\nStep5=C|Search.FindNext|00100|abc|\r\n\r\n");
    SavedMacros.clear();
    LoadMacros();
    ASSERT_EQ(MacroNames(), (std::vector<std::wstring>{L"Tidy & go"}));
    EXPECT_EQ(Texts(SavedMacros[0].steps), recorded);
    // The Saved Macros menu shows the name as written.
    HMENU menu = CreatePopupMenu();
    FillDynamicMenu(frame, menu, idrange::kMacroFirst);
    wchar_t label[64] = {};
    GetMenuStringW(menu, 5850, label, 64, MF_BYCOMMAND);
    EXPECT_STREQ(label, L"Tidy && go");
    DestroyMenu(menu);

    ShowMarked(frame, "text", "|xx\nyyyyyy abc\n");
    ActiveView(frame).Call(SCI_EMPTYUNDOBUFFER);
    TheSearchOptions.what = "xyz";
    TheSearchOptions.matchCase = true;
    frame->RunCommand(5850);
    EXPECT_EQ(ActiveView(frame).Text(), "a b xx\nyyyyyy abc\n");
    EXPECT_EQ(ActiveView(frame).SelText(), "abc");
    EXPECT_EQ(TheSearchOptions.what, "abc");
    EXPECT_FALSE(TheSearchOptions.matchCase);
    ActiveView(frame).Call(SCI_UNDO);
    EXPECT_EQ(ActiveView(frame).Text(), "xx\nyyyyyy abc\n");
    EXPECT_EQ(ActiveView(frame).Call(SCI_CANUNDO), 0);

    // A name that differs only in case replaces it, at the end.
    SavedMacros.insert(SavedMacros.begin(), SavedMacro{L"Other", {Step(L"S|2300|0|0")}});
    PromptAnswer() = L"TIDY & GO";
    frame->RunCommand(cmd::MacroSave);
    EXPECT_EQ(MacroNames(), (std::vector<std::wstring>{L"Other", L"TIDY & GO"}));
    // Only spaces: nothing.
    PromptAnswer() = L"   ";
    frame->RunCommand(cmd::MacroSave);
    EXPECT_EQ(MacroNames().size(), 2u);
}

// What the editing help adds to a typed character (a closing bracket or quote, an end tag, a line's
// indentation) is no step of its own: the character played back sets it off again where it is played,
// so playing gives what typing gave, and nothing at the place where the macro was recorded.
TEST_F(MacrosTest, TypedCharactersBringTheirEditingHelpWhenPlayed) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    ModeLayout& layout = TheSettings.Layouts[UiMode::Advanced];
    const ModeLayout saved = layout;
    layout.AutoCloseBrackets = true;
    layout.AutoCloseTags = true;
    layout.AutoComplete = false;
    const auto type = [&](const std::string& keys) {
        for (char c : keys)
            SendMessageW(ActiveView(frame).hwnd, c == '\n' ? SCI_NEWLINE : WM_CHAR, c == '\n' ? 0 : static_cast<WPARAM>(c), 0);
    };
    struct Case {
        const char* language;
        const char* keys;  // "\n" is Enter
        const char* typed;  // typed after "a", "|" at the caret
    } cases[] = {
        {"cpp", "f(", "af(|)"},
        {"cpp", "f()", "af()|"},
        {"cpp", " (x)", "a (x)|)"},
        {"cpp", " {\nx", "a {\n\tx|\n}"},
        {"xml", "<t>", "a<t>|</t>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        LastAutoClosePosition() = -1;
        ShowMarked(frame, c.language, "a|");
        frame->RunCommand(cmd::MacroRecord);
        type(c.keys);
        frame->RunCommand(cmd::MacroRecord);
        ASSERT_EQ(MarkedText(frame), c.typed);
        for (const MacroStep& step : RecordedMacro) EXPECT_EQ(step.message, static_cast<uint32_t>(SCI_REPLACESEL));

        LastAutoClosePosition() = -1;
        ShowMarked(frame, c.language, "line\nb|");
        frame->RunCommand(cmd::MacroPlay);
        EXPECT_EQ(MarkedText(frame), "line\nb" + std::string(c.typed).substr(1));
    }
    layout = saved;
}

// Recording listens to both panes of the window; stopping stops every view.
TEST_F(MacrosTest, RecordingCoversBothPanes) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    frame->RunCommand(cmd::ViewCloneToOther);
    testsupport::Pump();
    ASSERT_TRUE(frame->split);
    frame->RunCommand(cmd::MacroRecord);
    Type(frame->panes[0].view.hwnd, "L");
    Type(frame->panes[1].view.hwnd, "R");
    frame->RunCommand(cmd::MacroRecord);
    EXPECT_EQ(Texts(RecordedMacro), (std::vector<std::wstring>{L"S|2170|0|sL", L"S|2170|0|sR"}));
    Type(frame->panes[1].view.hwnd, "x");
    EXPECT_EQ(RecordedMacro.size(), 2u);
}

// While a macro records, a command of a recorded row is one step of its own, whatever the control does
// to carry it out, and the control records again once it has run; any other command leaves what the
// control records of it.
TEST_F(MacrosTest, ARecordedCommandIsOneStep) {
    Frame* frame = NewFrameWithUntitled(UiMode::Expert);
    ASSERT_NE(frame, nullptr);
    struct Case {
        int id;
        std::vector<std::wstring> steps;  // then the "x" typed after it
    } cases[] = {
        {cmd::LineDuplicate, {L"C|Line.Duplicate"}},
        {cmd::CaseUpper, {L"C|Case.Upper"}},
        {cmd::SelectLine, {L"C|Select.Line"}},
        {cmd::EditSelectAll, {L"S|2013|0|0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ShowMarked(frame, "text", "ab|c\nd\n");
        frame->RunCommand(cmd::MacroRecord);
        frame->RunCommand(c.id);
        Type(ActiveView(frame).hwnd, "x");
        frame->RunCommand(cmd::MacroRecord);
        std::vector<std::wstring> steps = c.steps;
        steps.push_back(L"S|2170|0|sx");
        EXPECT_EQ(Texts(RecordedMacro), steps);
    }
}

// A recording shows in the title of the window and in its tool bar, and Play waits for a macro.
TEST_F(MacrosTest, TheWindowShowsARecording) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    const auto button = [&](int id) {
        for (const ToolBar::Button& b : frame->toolBar.buttons)
            if (b.id == id) return b;
        ADD_FAILURE() << "no button " << id;
        return ToolBar::Button();
    };
    const auto title = [&] {
        wchar_t text[256] = {};
        GetWindowTextW(frame->hwnd, text, 256);
        return std::wstring(text);
    };
    frame->UpdateToolBar();
    EXPECT_EQ(title(), L"Untitled 1 - Orvane");
    EXPECT_FALSE(button(cmd::MacroRecord).checked);
    EXPECT_FALSE(button(cmd::MacroPlay).enabled);

    frame->RunCommand(cmd::MacroRecord);
    EXPECT_EQ(title(), L"Untitled 1 [Recording] - Orvane");
    EXPECT_TRUE(button(cmd::MacroRecord).checked);
    EXPECT_FALSE(button(cmd::MacroPlay).enabled);
    Type(ActiveView(frame).hwnd, "a");
    frame->RunCommand(cmd::MacroRecord);
    EXPECT_EQ(title(), L"*Untitled 1 - Orvane");
    EXPECT_FALSE(button(cmd::MacroRecord).checked);
    EXPECT_TRUE(button(cmd::MacroPlay).enabled);
}

// Playing a number of times, until the end of the file, and the choices of the Run Multiple dialog.
TEST_F(MacrosTest, PlayTimesAndUntilTheEnd) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    struct Case {
        const char* name;
        std::vector<const wchar_t*> steps;
        RunMultipleChoices choice;
        const char* before;  // "|" marks the caret
        const char* after;
        const wchar_t* notice;
    } cases[] = {
        {"three times", {L"S|2170|0|sx"}, {0, 0, 3}, "|", "xxx|", L"Macro ran 3 times."},
        {"once", {L"S|2170|0|sx"}, {0, 0, 1}, "|", "x|", L""},
        {"down to the end of the file", {L"S|2312|0|0", L"S|2300|0|0"}, {0, 1, 2}, "|a\nb\n", "a\nb\n|",
         L"Macro ran 2 times."},
        {"a run that changes nothing ends it", {L"S|2312|0|0"}, {0, 1, 2}, "|a\nb", "|a\nb", L""},
        {"typing at the end stops after one run", {L"S|2170|0|sx"}, {0, 1, 2}, "ab|", "abx|", L""},
        {"a gone saved macro with none left plays the recorded one", {L"S|2170|0|sr"}, {5, 0, 2}, "|", "rr|",
         L"Macro ran 2 times."},
    };
    for (const Case& c : cases) {
        RecordedMacro.clear();
        for (const wchar_t* text : c.steps) RecordedMacro.push_back(Step(text));
        FormAnswer() = c.choice;
        ShowMarked(frame, "text", c.before);
        frame->noticeText.clear();
        frame->RunCommand(cmd::MacroRunMultiple);
        EXPECT_EQ(MarkedText(frame), c.after) << c.name;
        EXPECT_EQ(frame->noticeText, c.notice) << c.name;
        EXPECT_EQ(RunMultipleRemembered.times, c.choice.times) << c.name;
    }
    // A remembered entry past the end plays the last saved macro.
    SavedMacros = {{L"A", {Step(L"S|2170|0|sa")}}, {L"B", {Step(L"S|2170|0|sb")}}};
    FormAnswer() = {7, 0, 1};
    ShowMarked(frame, "text", "|");
    frame->RunCommand(cmd::MacroRunMultiple);
    EXPECT_EQ(MarkedText(frame), "b|");
}

// Steps the control does not record never reach it, and a step that closes the window ends the play.
TEST_F(MacrosTest, RefusedStepsAndAClosedWindow) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    ShowMarked(frame, "text", "ab|");
    MacroStep pointer;
    pointer.message = SCI_GETTEXT;
    pointer.wParam = 100;
    pointer.lParam = 12345;
    MacroStep longer = Step(L"S|2001|0|sxyz");
    longer.wParam = 1000;  // the length comes from the text
    PlayMacro(frame, {pointer, longer}, 1, false);
    EXPECT_EQ(ActiveView(frame).Text(), "abxyz");

    static Frame* closing = nullptr;
    closing = frame;
    CommandModules().insert(CommandModules().begin(), CommandModule{"test", [](Frame* f, int id) {
                                                                          if (id != cmd::LineDuplicate) return false;
                                                                          DestroyWindow(f->hwnd);
                                                                          return true;
                                                                      }});
    MacroStep close;
    close.kind = 1;
    close.command = cmd::LineDuplicate;
    PlayMacro(frame, {close, Step(L"S|2170|0|sx")}, 3, false);
    EXPECT_FALSE(TheApp.HasFrame(closing));
}

// Deleting saved macros down to none, and a macro file that cannot be written.
TEST_F(MacrosTest, DeleteAndAFileThatCannotBeWritten) {
    Frame* frame = NewFrameWithUntitled(UiMode::Expert);
    ASSERT_NE(frame, nullptr);
    SavedMacros = {{L"Only", {Step(L"S|2300|0|0")}}};
    ASSERT_TRUE(SaveMacros());
    frame->RunCommand(cmd::MacroManage);
    EXPECT_TRUE(SavedMacros.empty());
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(MacrosPath(), bytes));
    EXPECT_EQ(bytes.find("Macro."), std::string::npos);
    frame->RunCommand(cmd::MacroManage);
    EXPECT_EQ(frame->noticeText, L"There are no saved macros.");

    // A file another program holds may have macros: it is named, not taken for none.
    ForgetKeptFilesForTests();
    ASSERT_TRUE(WriteWholeFile(MacrosPath(), "[Macro.Held]\r\nStep0=S|2300|0|0\r\n"));
    ASSERT_TRUE(testsupport::HeldFile::Hold(MacrosPath()));
    LoadMacros();
    frame->RunCommand(cmd::MacroManage);
    EXPECT_EQ(frame->noticeText, MacrosPath() + L" could not be read: " + ErrorText(ERROR_SHARING_VIOLATION) +
                                     L" It is left as it is; Orvane reads it again as soon as that program lets go of "
                                     L"it, and saves then what you change meanwhile.");
    testsupport::HeldFile::LetGo();
    frame->RunCommand(cmd::MacroManage);  // read again: its one macro is offered, and deleted
    EXPECT_TRUE(SavedMacros.empty());
    std::string held;
    ASSERT_TRUE(ReadWholeFile(MacrosPath(), held));
    EXPECT_EQ(held.find("Macro.Held"), std::string::npos);
    ForgetKeptFilesForTests();

    // A folder where the file should be: it cannot be replaced.
    RecordedMacro = {Step(L"S|2170|0|sx")};
    ASSERT_TRUE(DeleteFileW(MacrosPath().c_str()));
    ASSERT_TRUE(CreateDirectoryW(MacrosPath().c_str(), nullptr));
    PromptAnswer() = L"Kept";
    frame->RunCommand(cmd::MacroSave);
    EXPECT_EQ(frame->noticeText,
              L"Could not write " + MacrosPath() + L": the macro is kept until Orvane closes.");
    EXPECT_EQ(MacroNames(), (std::vector<std::wstring>{L"Kept"}));
}

// Two saved macros in a file that was not read whole at start. Held by another program (a sync or
// backup tool) sharing it with nobody, and let go before the user saves a recorded macro: it is read
// again first, so "Save Macro" offers "Macro 3" and the file keeps the two older macros. In UTF-16
// without a byte-order mark: it is left as it is, the user told once which file and why.
TEST_F(MacrosTest, AFileNotReadWholeAtStartIsNeverWrittenOver) {
    const std::string file = "[Macro.One]\r\nStep0=S|2170|0|sa\r\n\r\n[Macro.Two]\r\nStep0=S|2170|0|sb\r\n\r\n";
    const std::string wide = testsupport::Utf16File(file, false).substr(2);
    struct Case {
        const char* name;
        std::string bytes;
        bool held;
        std::wstring offered;
        std::vector<std::wstring> names;
    };
    const Case cases[] = {
        {"held at start, let go before the save", file, true, L"Macro 3", {L"One", L"Two", L"Macro 3"}},
        {"UTF-16 without a byte-order mark", wide, false, L"Macro 1", {L"Macro 1"}},
    };
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetKeptFilesForTests();
        ASSERT_TRUE(WriteWholeFile(MacrosPath(), c.bytes));
        if (c.held) {
            ASSERT_TRUE(testsupport::HeldFile::Hold(MacrosPath()));
        }
        LoadMacros();  // start-up's reading
        testsupport::HeldFile::LetGo();

        RecordedMacro = {Step(L"S|2170|0|sc")};
        PromptAnswer() = c.offered;
        frame->RunCommand(cmd::MacroSave);
        EXPECT_EQ(OfferedName(), c.offered);
        EXPECT_EQ(MacroNames(), c.names);
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(MacrosPath(), bytes));
        if (c.held) {
            EXPECT_EQ(frame->noticeText, L"Saved macro \"Macro 3\" (Tools > Macro > Saved Macros).");
            LoadMacros();
            EXPECT_EQ(MacroNames(), c.names);
            EXPECT_TRUE(TakeUntoldKeptNotices().empty()) << "read whole before it mattered";
        } else {
            EXPECT_EQ(bytes, c.bytes);
            EXPECT_EQ(frame->noticeText, L"Could not write " + MacrosPath() + L": the macro is kept until Orvane closes.");
            EXPECT_EQ(TakeUntoldKeptNotices(),
                      std::vector<std::wstring>{MacrosPath() + L" could not be read: its encoding is not one Orvane reads "
                                                               L"(UTF-8, or UTF-16 with a byte-order mark). It is left as "
                                                               L"it is; what changes in this run is not saved to it."});
        }
    }
}

// A macro recorded once that puts "# " before a line and moves down, played until the end of a file of
// a few thousand lines, gives what sed gives.
TEST_F(MacrosTest, UntilTheEndMatchesSed) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    const std::string lines = testsupport::ReadBuiltFixture(L"macro", L"lines.txt");
    const std::string prefixed = testsupport::ReadBuiltFixture(L"macro", L"prefixed.txt");
    ASSERT_FALSE(lines.empty());
    ShowMarked(frame, "text", "|" + lines);
    EditorView& view = ActiveView(frame);
    frame->RunCommand(cmd::MacroRecord);
    view.Call(SCI_HOME);
    Type(view.hwnd, "# ");
    view.Call(SCI_LINEDOWN);
    frame->RunCommand(cmd::MacroRecord);
    ASSERT_EQ(Texts(RecordedMacro),
              (std::vector<std::wstring>{L"S|2312|0|0", L"S|2170|0|s#", L"S|2170|0|s\\s", L"S|2300|0|0"}));
    PlayMacro(frame, RecordedMacro, 1, true);
    EXPECT_EQ(view.Text(), prefixed);
}

// Each look at the clock moves it on by as much as the play waits between two looks at the queue, so
// the play looks after every step.
uint64_t g_playNow = 0;
uint64_t PlayClock() { return g_playNow += 50; }

// What a command step saw of the status bar, and what it does at its nth run: Esc, or a window's close.
struct Trigger {
    int at = 0;
    UINT message = 0;
    int calls = 0;
    std::vector<std::wstring> notices;
};
Trigger& TheTrigger() {
    static Trigger trigger;
    return trigger;
}

// A play goes on until Esc or a window's close: a number of runs, until the end of the file, or one long
// run. It stops right after the step that saw it, closes that run's undo step, says so in place of its
// progress, and a close then closes the window.
TEST_F(MacrosTest, EscOrAClosingWindowStopsAPlayThatShowsItsProgress) {
    g_playNow = 0;
    SetWorkClockForTests(PlayClock);
    struct RestoreClock {
        ~RestoreClock() { SetWorkClockForTests(nullptr); }
    } restore;
    CommandModules().insert(CommandModules().begin(), CommandModule{"trigger", [](Frame* f, int id) {
                                                                          if (id != cmd::LineDuplicate) return false;
                                                                          Trigger& t = TheTrigger();
                                                                          t.notices.push_back(f->noticeText);
                                                                          if (++t.calls == t.at)
                                                                              PostMessageW(t.message == WM_CLOSE
                                                                                               ? f->hwnd
                                                                                               : f->panes[0].view.hwnd,
                                                                                           t.message, VK_ESCAPE, 0);
                                                                          return true;
                                                                      }});
    MacroStep trigger;
    trigger.kind = 1;
    trigger.command = cmd::LineDuplicate;
    const MacroStep x = Step(L"S|2170|0|sx");
    const MacroStep left = Step(L"S|2304|0|0");
    std::vector<MacroStep> longRun(3000, x);
    longRun.push_back(trigger);
    longRun.insert(longRun.end(), 3000, x);

    struct Case {
        const char* name;
        std::vector<MacroStep> steps;
        int times;
        bool untilEnd;
        int at;          // the trigger's run that stops the play
        UINT message;
        const char* before;   // "|" marks the caret
        const wchar_t* notice;
        const wchar_t* progress;  // part of the progress the trigger saw last
    } cases[] = {
        {"runs", {x, trigger}, 1000000, false, 100, WM_KEYDOWN, "|", L"Macro stopped with Esc after 99 runs.",
         L" of 1000000, step "},
        {"until the end", {x, left, trigger}, 1, true, 120, WM_KEYDOWN, "|end", L"Macro stopped with Esc after 119 runs.",
         L", step "},
        {"one long run", longRun, 1, false, 1, WM_KEYDOWN, "a|b", L"Macro stopped with Esc after 0 runs.",
         L"run 1 of 1, step "},
        {"a closing window", {x, trigger}, 1000000, false, 50, WM_CLOSE, "|", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
        ASSERT_NE(frame, nullptr);
        ShowMarked(frame, "text", c.before);
        TheTrigger() = Trigger{c.at, c.message};
        PlayMacro(frame, c.steps, c.times, c.untilEnd);
        const Trigger& seen = TheTrigger();
        EXPECT_EQ(seen.calls, c.at);
        if (c.message == WM_CLOSE) {
            EXPECT_EQ(ActiveView(frame).Text(), std::string(50, 'x'));
            testsupport::RunLikeTheMainLoop();
            EXPECT_FALSE(TheApp.HasFrame(frame));
            continue;
        }
        const std::string text = ActiveView(frame).Text();
        if (c.untilEnd) {
            EXPECT_EQ(text, std::string(120, 'x') + "end");
        } else if (c.times > 1) {
            EXPECT_EQ(text, std::string(100, 'x'));
        } else {
            EXPECT_EQ(text, "a" + std::string(3000, 'x') + "b");
        }
        EXPECT_EQ(frame->noticeText, c.notice);
        ASSERT_FALSE(seen.notices.empty());
        const std::wstring& progress = seen.notices.back();
        EXPECT_EQ(progress.rfind(L"Playing macro: run ", 0), 0u) << ToUtf8(progress);
        EXPECT_NE(progress.find(c.progress), std::wstring::npos) << ToUtf8(progress);
        EXPECT_TRUE(progress.ends_with(L". Esc stops.")) << ToUtf8(progress);
        // The run that was stopped is one undo step.
        ActiveView(frame).Call(SCI_UNDO);
        const std::string undone = ActiveView(frame).Text();
        if (c.untilEnd)
            EXPECT_EQ(undone, std::string(119, 'x') + "end");
        else if (c.times > 1)
            EXPECT_EQ(undone, std::string(99, 'x'));
        else
            EXPECT_EQ(undone, "ab");
        MSG msg;
        EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) << "Esc was left behind";
        DestroyWindows();
    }
}

// A macro of more steps than a macro holds is not loaded and is named; the file keeps it through saves
// until a macro saved under its name takes its place. A recording stops when it reaches the bound.
// Start-up reads the file without holding the window.
TEST_F(MacrosTest, AMacroTooLongIsLeftInTheFileAndARecordingStopsAtTheBound) {
    std::string file = "[Macro.Short]\r\nStep0=S|2170|0|sa\r\n[Macro.Long]\r\n";
    for (size_t i = 0; i <= kMaxMacroSteps; ++i) file += "Step" + std::to_string(i) + "=S|2170|0|sb\r\n";
    file += "[Macro.Bound]\r\n";
    for (size_t i = 0; i < kMaxMacroSteps; ++i) file += "Step" + std::to_string(i) + "=S|2300|0|0\r\n";
    WriteWholeFile(MacrosPath(), file);
    const std::wstring notice = L"Macros of more than 100000 steps were not loaded: Long. macros.ini keeps them.";
    LoadMacros();
    EXPECT_EQ(MacroNames(), (std::vector<std::wstring>{L"Short", L"Bound"}));
    EXPECT_EQ(SavedMacros[1].steps.size(), kMaxMacroSteps);
    EXPECT_EQ(MacroLoadNotice(), notice);

    SavedMacros.push_back({L"New", {Step(L"S|2170|0|sn")}});
    ASSERT_TRUE(SaveMacros());
    LoadMacros();
    EXPECT_EQ(MacroNames(), (std::vector<std::wstring>{L"Short", L"Bound", L"New"}));
    EXPECT_EQ(MacroLoadNotice(), notice);
    IniFile ini;
    ASSERT_TRUE(ini.Load(MacrosPath()));
    const std::vector<std::wstring> kept = ini.GetList(L"Macro.Long", L"Step");
    EXPECT_EQ(kept.size(), kMaxMacroSteps + 1);
    EXPECT_EQ(kept.back(), L"S|2170|0|sb");

    // Saved under its name (in another case), then deleted: it is gone for good.
    SavedMacros.push_back({L"LONG", {Step(L"S|2170|0|sL")}});
    ASSERT_TRUE(SaveMacros());
    RemoveSavedMacro(L"long");
    ASSERT_TRUE(SaveMacros());
    LoadMacros();
    EXPECT_EQ(MacroNames(), (std::vector<std::wstring>{L"Short", L"Bound", L"New"}));
    EXPECT_EQ(MacroLoadNotice(), L"");

    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    frame->RunCommand(cmd::MacroRecord);
    ASSERT_TRUE(MacroRecording);
    for (size_t i = 0; i < kMaxMacroSteps + 10; ++i) RecordMacroMessage(SCI_CHARRIGHT, 0, 0);
    EXPECT_FALSE(MacroRecording);
    EXPECT_EQ(RecordedMacro.size(), kMaxMacroSteps);
    EXPECT_EQ(frame->noticeText, L"The macro reached 100000 steps, the most a macro holds: recording stopped.");

    // Start-up reads the file on a worker thread: what needs the macros first waits for the reading, and
    // the latest window then names what was left out.
    WriteWholeFile(MacrosPath(), file);
    StartLoadingMacros();
    EXPECT_EQ(MacroNames(), (std::vector<std::wstring>{L"Short", L"Bound"}));
    EXPECT_EQ(frame->noticeText, notice);
    frame->noticeText.clear();
    StartLoadingMacros();
    ShowMarked(frame, "text", "|");
    frame->RunCommand(5850);
    EXPECT_EQ(frame->noticeText, notice);
    EXPECT_EQ(MarkedText(frame), "a|");
}

// The scripting feature starts the reading at start-up: the saved macros are there when first asked for.
TEST_F(MacrosTest, StartUpReadsTheSavedMacros) {
    WriteWholeFile(MacrosPath(), "[Macro.Early]\r\nStep0=S|2300|0|0\r\n");
    Feature* scripting = Features().Find("scripting");
    ASSERT_NE(scripting, nullptr);
    scripting->Start();
    EXPECT_EQ(MacroNames(), (std::vector<std::wstring>{L"Early"}));
}

}  // namespace
