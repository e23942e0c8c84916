// The Style Configurator: its entries and the editor colours they edit, the texts of its buttons, and
// the dialog run for real under Wine over a window: the Default boxes, an editor-colour entry, the font
// size bounds, the question before closing, Discard Changes, and Save as Theme with its name.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include <windows.h>

#include <scintilla/Scintilla.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "dialogs/DialogTestSupport.h"
#include "dialogs/Dialogs.h"
#include "dialogs/StyleConfigurator.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using namespace styles;

// ---- Entries and texts ----

TEST(StyleEntries, StylesThenEditorColours) {
    // Entries 0 to 52 are style roles, which edit no single Theme member, so their colour is null.
    // From 53 on each tested entry edits one COLORREF of Theme. The cases sit on both sides of the
    // edges: 52 and 53, 75 and 76, and -1. An entry outside the list gives an empty text and a
    // null member, not a failure.
    struct Case {
        int entry;
        const wchar_t* text;
        COLORREF Theme::*colour;
    } cases[] = {
        {0, L"Default", nullptr},
        {1, L"Comment", nullptr},
        {52, L"LogDebug", nullptr},
        {53, L"Editor · Background", &Theme::EditorBack},
        {54, L"Editor · Text", &Theme::EditorFore},
        {57, L"Editor · Selection (inactive window)", &Theme::SelectionInactive},
        {62, L"Editor · Line number margin", &Theme::LineNumberBack},
        {67, L"Editor · Matching brace background", &Theme::BraceBack},
        {71, L"Editor · Bookmarks", &Theme::Bookmark},
        {75, L"Editor · Spelling mistakes", &Theme::SpellError},
        {76, L"", nullptr},
        {-1, L"", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EntryText(c.entry), c.text) << c.entry;
        EXPECT_EQ(EntryColour(c.entry), c.colour) << c.entry;
    }
    // Every role has its entry under its file name.
    for (int role = 0; role < kStyleRoleCount; ++role) EXPECT_EQ(EntryText(role), StyleRoleName(role));
}

TEST(StyleEntries, SwatchTextFontSizeAndSuggestedNames) {
    // COLORREF keeps red in its lowest byte, so this colour is the number 0x000FAB12, while the
    // text wants red first. Three different bytes show a wrong order, and 0x0F shows that a
    // one-digit byte keeps its leading zero.
    EXPECT_EQ(SwatchText(RGB(0x12, 0xAB, 0x0F)), L"  #12AB0F");
    EXPECT_EQ(SwatchText(RGB(0, 0, 0)), L"  #000000");
    // Sizes are in tenths of a point, so 105 is 10.5 pt, and the bounds are 6 pt and 72 pt. 59 and
    // 60 stand on either side of the lower bound.
    struct Size {
        int in, out;
    } sizes[] = {{10, 60}, {59, 60}, {60, 60}, {105, 105}, {720, 720}, {800, 720}};
    for (const Size& s : sizes) EXPECT_EQ(ClampFontSize(s.in), s.out) << s.in;
    // The suggestion depends on both values. An edited theme of the user's own keeps its name, so
    // that saving updates it: "Mine" stays "Mine". Without edits the save would make a copy, so
    // "(custom)" is added. The built-in themes get the addition either way, since their names
    // aren't offered for reuse.
    struct Name {
        const wchar_t* theme;
        bool unsaved;
        const wchar_t* suggested;
    } names[] = {
        {L"Dark", true, L"Dark (custom)"},
        {L"solarized light", true, L"solarized light (custom)"},
        {L"Mine", true, L"Mine"},
        {L"Mine", false, L"Mine (custom)"},
        {L"Light", false, L"Light (custom)"},
    };
    for (const Name& n : names) EXPECT_EQ(SuggestedThemeName(n.theme, n.unsaved), n.suggested) << ToUtf8(n.theme);
}

// ---- The dialog ----

struct Seen {
    std::vector<std::vector<std::wstring>> asks;  // the buttons of each question
    std::vector<std::wstring> prompts;            // the suggestion of each name prompt
    std::vector<std::wstring> messages;
    std::vector<int> answers;                     // the answers to give, in order (then -1)
    std::wstring name;                            // what the name prompt answers
    // In tenths of a point, handed to the dialog unclamped, so a test can give a size out of
    // bounds.
    int fontSize = 105;
    COLORREF colour = RGB(1, 2, 3);
};
// The hooks capture nothing and reach the running test's record through this pointer. It is set
// before the hooks are installed and cleared only after they are removed.
Seen* g_seen = nullptr;

// Runs the dialog over a real window with a themes folder of its own. The hooks stand in for the
// questions, messages, name prompt and font and colour choosers: they record what was asked in
// `seen_` and answer from it. A test therefore fills `seen_` before the click or command that
// needs the answer, and reads it afterwards.
class StyleConfiguratorTest : public testsupport::WindowTest {
protected:
    // The order counts: the folder is set before LoadThemes reads it, and the theme is resolved
    // from the setting once the themes are loaded. The hooks are in place before a window exists
    // that could open a dialog.
    void SetUp() override {
        WindowTest::SetUp();
        TheSettings.Theme = L"Light";
        SetUserThemesFolder(themes_.Path());
        LoadThemes();
        ResolveTheme();
        g_seen = &seen_;
        hooks_.ask = [](HWND, const std::wstring&, const std::wstring&, const std::vector<std::wstring>& buttons) {
            g_seen->asks.push_back(buttons);
            // With no answer queued the question counts as cancelled, so a question a test didn't
            // expect changes nothing and still shows in `asks`.
            if (g_seen->answers.empty()) return -1;
            int answer = g_seen->answers.front();
            g_seen->answers.erase(g_seen->answers.begin());
            return answer;
        };
        hooks_.message = [](dialogs::MessageKind, HWND, const std::wstring& instruction, const std::wstring&) {
            g_seen->messages.push_back(instruction);
        };
        // `value` goes both ways: it arrives holding the suggested name and leaves holding the
        // typed one. The prompt is always confirmed, so a refusal of the name comes from the code
        // under test.
        hooks_.prompt = [](HWND, const std::wstring&, const std::wstring&, std::wstring& value) {
            g_seen->prompts.push_back(value);
            value = g_seen->name;
            return true;
        };
        hooks_.chooseFont = [](HWND, std::wstring& face, int& size) {
            face = L"Courier New";
            size = g_seen->fontSize;
            return true;
        };
        dialogs::SetHooksForTests(&hooks_);
        // The colour chooser has a setter of its own beside the hooks, so TearDown has to reset
        // both.
        SetColourChooserForTests([](HWND, COLORREF& colour) {
            colour = g_seen->colour;
            return true;
        });
        frame_ = NewFrameWithUntitled(UiMode::Advanced);
    }
    // The windows go first, while the hooks still stand. The themes are then loaded again without
    // the temporary folder, and Light is chosen last, so that no theme saved by one test stays
    // current for the next.
    void TearDown() override {
        DestroyWindows();
        ForgetDocuments();
        dialogs::SetHooksForTests(nullptr);
        SetColourChooserForTests(nullptr);
        SetUserThemesFolder(std::wstring());
        LoadThemes();
        SetThemeName(L"Light");
        g_seen = nullptr;
    }

    // Shows the dialog over the window; `act` runs on the watcher's thread with the dialog.
    bool Show(const std::function<void(HWND)>& act) {
        // `act` has to close the dialog itself, as its last step. Its messages are sent, not
        // posted, so each one has been handled by the time the next line of `act` reads the
        // result.
        return dialogtest::RunActed([&] { ShowStyleConfigurator(frame_); }, act);
    }
    static void Select(HWND dialog, int entry) {
        HWND list = GetDlgItem(dialog, kStyleList);
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(entry), 0);
        // LB_SETCURSEL moves the selection without notifying the parent, so the LBN_SELCHANGE that
        // a user's click would cause is sent by hand. Without it the dialog would go on showing
        // the former entry.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kStyleList, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    }
    static void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
    static bool Checked(HWND dialog, int id) { return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
    // IDCANCEL is the command a dialog gets for Esc too, so this takes the path on which the
    // question about unsaved edits is asked.
    static void Close(HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0); }
    COLORREF ViewBack() const {
        // Asks the editing control and not the theme, so it tells whether a theme change has
        // reached the window.
        return static_cast<COLORREF>(SendMessageW(frame_->panes[0].view.hwnd, SCI_STYLEGETBACK, STYLE_DEFAULT, 0));
    }

    testsupport::TempDir themes_;
    dialogs::Hooks hooks_;
    Seen seen_;
    Frame* frame_ = nullptr;
};

TEST_F(StyleConfiguratorTest, ListsEveryEntryAndItsDefaultBoxes) {
    // A copy, taken before the dialog edits the live theme, for comparing with the boxes
    // afterwards.
    const ThemeStyle comment = CurrentTheme().StyleOf(StyleRole::Comment);
    const COLORREF editorBack = CurrentTheme().EditorBack;
    int count = 0;
    std::wstring entry53, title;
    bool textDefault = false, backDefault = false, backTurnedOff = false, backTurnedOn = false;
    COLORREF backWhenOff = 0, backWhenOn = 0;
    // Inside `act` values are only gathered; they are checked once the dialog is gone. A failing
    // ASSERT in there would return early and skip the Close at its end.
    ASSERT_TRUE(Show([&](HWND dialog) {
        title = dialogtest::WindowText(dialog);
        HWND list = GetDlgItem(dialog, kStyleList);
        count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
        wchar_t text[128] = {};
        // LB_GETTEXT is given no buffer size, so `text` must be long enough for the whole entry
        // and its ending null.
        SendMessageW(list, LB_GETTEXT, 53, reinterpret_cast<LPARAM>(text));
        entry53 = text;
        Select(dialog, static_cast<int>(StyleRole::Comment));
        textDefault = Checked(dialog, kTextDefault);
        backDefault = Checked(dialog, kBackDefault);
        Click(dialog, kBackDefault);  // off: the theme's editor background, explicitly
        backTurnedOff = !Checked(dialog, kBackDefault);
        backWhenOff = CurrentTheme().StyleOf(StyleRole::Comment).back;
        Click(dialog, kBackDefault);  // on again: follows the theme
        backTurnedOn = Checked(dialog, kBackDefault);
        backWhenOn = CurrentTheme().StyleOf(StyleRole::Comment).back;
        // Queued before Close because the two clicks count as edits. Unanswered, the question
        // would return -1 and the dialog would stay open.
        seen_.answers = {1};  // Discard Changes
        Close(dialog);
    }));
    EXPECT_EQ(title, L"Style Configurator");
    EXPECT_EQ(count, kEntryCount);
    EXPECT_EQ(entry53, L"Editor · Background");
    // kNoColor in a style means "follow the theme", which is what a ticked Default box stands for.
    EXPECT_EQ(textDefault, comment.fore == kNoColor);
    EXPECT_EQ(backDefault, comment.back == kNoColor);
    EXPECT_TRUE(backTurnedOff);
    EXPECT_EQ(backWhenOff, editorBack);
    EXPECT_TRUE(backTurnedOn);
    EXPECT_EQ(backWhenOn, kNoColor);
}

TEST_F(StyleConfiguratorTest, EditorColourEntryDisablesTheStyleControls) {
    std::wstring styleCaption, colourCaption;
    // One slot for each control id from kTextColour to kUnderline, which must be consecutive: the
    // loops use `id - kTextColour` as the index, 0 to 6. A control added between them needs larger
    // arrays and larger bounds in the checks below.
    bool styleEnabled[7] = {}, colourEnabled[7] = {};
    ASSERT_TRUE(Show([&](HWND dialog) {
        Select(dialog, 1);
        styleCaption = dialogtest::WindowText(GetDlgItem(dialog, kTextColour));
        for (int id = kTextColour; id <= kUnderline; ++id) styleEnabled[id - kTextColour] = Enabled(dialog, id);
        // Any entry from 53 on is an editor colour: a single colour with no font style or Default
        // box of its own. The same button then serves for it under another caption.
        Select(dialog, 60);
        colourCaption = dialogtest::WindowText(GetDlgItem(dialog, kTextColour));
        for (int id = kTextColour; id <= kUnderline; ++id) colourEnabled[id - kTextColour] = Enabled(dialog, id);
        Close(dialog);
    }));
    EXPECT_EQ(styleCaption, L"Text colour...");
    EXPECT_EQ(colourCaption, L"Colour...");
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(styleEnabled[i]) << kTextColour + i;
    EXPECT_TRUE(colourEnabled[0]);  // the colour button stays
    for (int i = 1; i < 7; ++i) EXPECT_FALSE(colourEnabled[i]) << kTextColour + i;
    EXPECT_TRUE(seen_.asks.empty());  // nothing was edited: no question
}

TEST_F(StyleConfiguratorTest, FontSizeIsClampedAndShownOnTheButton) {
    // `chosen` is what the font chooser returns, `stored` what the setting keeps, and the caption
    // shows the stored value in points: 800 is clamped to 720 and reads "72 pt", while 115 is kept
    // and reads "11.5 pt", with a decimal only where one is needed.
    struct Case {
        int chosen, stored;
        const wchar_t* caption;
    } cases[] = {{800, 720, L"Font: Courier New 72 pt..."}, {40, 60, L"Font: Courier New 6 pt..."},
                 {115, 115, L"Font: Courier New 11.5 pt..."}};
    for (const Case& c : cases) {
        seen_.fontSize = c.chosen;
        std::wstring caption;
        // The dialog is opened afresh for each case, and the setting is read after it has closed,
        // so the size has to outlast the dialog.
        ASSERT_TRUE(Show([&](HWND dialog) {
            Click(dialog, kFont);
            caption = dialogtest::WindowText(GetDlgItem(dialog, kFont));
            Close(dialog);
        }));
        EXPECT_EQ(TheSettings.FontSize, c.stored) << c.chosen;
        EXPECT_EQ(TheSettings.FontFace, L"Courier New");
        EXPECT_EQ(caption, c.caption);
        EXPECT_TRUE(seen_.asks.empty());  // the font is a setting, not an edit of the theme
    }
}

TEST_F(StyleConfiguratorTest, CloseAsksOnlyAfterAnEditAndDiscardRestoresEveryWindow) {
    const COLORREF white = CurrentTheme().EditorBack;
    ASSERT_EQ(ViewBack(), white);
    COLORREF editedBack = 0, viewWhileEdited = 0;
    bool openAfterCancel = false;
    size_t asksAfterCancel = 0;
    // A colour unlike the Light background, so that the edit and its undoing can both be seen.
    seen_.colour = RGB(0x20, 0x30, 0x40);
    ASSERT_TRUE(Show([&](HWND dialog) {
        Select(dialog, 53);  // the editor background
        Click(dialog, kTextColour);
        editedBack = CurrentTheme().EditorBack;
        // Read while the dialog is still open: an edit shows in the windows at once, before
        // anything is saved.
        viewWhileEdited = ViewBack();
        // One answer for each Close: -1 leaves the dialog open with the edit in place, so the
        // second Close has to ask again. That makes two questions in all.
        seen_.answers = {-1};  // Cancel: the dialog stays
        Close(dialog);
        openAfterCancel = IsWindowVisible(dialog) != FALSE;
        asksAfterCancel = seen_.asks.size();
        seen_.answers = {1};  // Discard Changes
        Close(dialog);
    }));
    EXPECT_EQ(editedBack, RGB(0x20, 0x30, 0x40));
    EXPECT_EQ(viewWhileEdited, RGB(0x20, 0x30, 0x40));
    EXPECT_TRUE(openAfterCancel);
    EXPECT_EQ(asksAfterCancel, 1u);
    ASSERT_EQ(seen_.asks.size(), 2u);
    // Only its own two buttons: the question adds the common Cancel itself.
    EXPECT_EQ(seen_.asks[0], (std::vector<std::wstring>{L"Save as Theme...", L"Discard Changes"}));
    // The theme and the view are checked apart, since restoring the colours in memory would not by
    // itself repaint an open window.
    EXPECT_EQ(CurrentTheme().EditorBack, white);
    EXPECT_EQ(ViewBack(), white);
}

TEST_F(StyleConfiguratorTest, DiscardBeforeSwitchingThemesRestoresThenSwitches) {
    const COLORREF lightComment = CurrentTheme().StyleOf(StyleRole::Comment).fore;
    ASSERT_TRUE(Show([&](HWND dialog) {
        Select(dialog, static_cast<int>(StyleRole::Comment));
        Click(dialog, kTextColour);
        // A single answer, for the question that the theme switch raises. Discarding leaves
        // nothing unsaved, so Close asks no more, and the count of one below proves it.
        seen_.answers = {1};
        HWND combo = GetDlgItem(dialog, kThemeCombo);
        SendMessageW(combo, CB_SETCURSEL, 2, 0);  // "Dark"
        // CB_SETCURSEL, like its list box counterpart, sends no notification, so the change is
        // announced by hand.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kThemeCombo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
        Close(dialog);
    }));
    ASSERT_EQ(seen_.asks.size(), 1u);
    EXPECT_EQ(TheSettings.Theme, L"Dark");
    EXPECT_TRUE(IsDarkTheme());
    // Goes back to Light to see that the discarded colour is not still held in that theme, which
    // the switch to Dark would hide.
    SetThemeName(L"Light");
    EXPECT_EQ(CurrentTheme().StyleOf(StyleRole::Comment).fore, lightComment);
}

TEST_F(StyleConfiguratorTest, SaveAsThemeSuggestsNamesAndAsksBeforeReplacingAnotherTheme) {
    // SaveAsTheme is called on a bare state, without the dialog: `unsaved` is set by hand where an
    // edit would set it, and `owner` is the window whose notice reports the save.
    StyleConfigurator state;
    state.owner = frame_;

    // A name of blanks is refused without a word.
    state.unsaved = true;
    seen_.name = L"   ";
    EXPECT_FALSE(state.SaveAsTheme(nullptr));
    EXPECT_EQ(seen_.prompts, std::vector<std::wstring>{L"Light (custom)"});
    EXPECT_TRUE(seen_.messages.empty());
    EXPECT_TRUE(seen_.asks.empty());

    // Another theme's file of the name: asked first; declined, the file stays as it was.
    const std::string other = "[Theme]\r\nName=Mine\r\nBase=Dark\r\n";
    // Written after SetUp loaded the themes, and based on Dark, so that the file can be told from
    // the edited Light theme that is to replace it.
    ASSERT_TRUE(WriteWholeFile(ThemeFilePath(L"Mine"), other));
    seen_.name = L"  Mine ";
    seen_.answers = {-1};
    EXPECT_FALSE(state.SaveAsTheme(nullptr));
    ASSERT_EQ(seen_.asks.size(), 1u);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(ThemeFilePath(L"Mine"), bytes));
    EXPECT_EQ(bytes, other);
    // A declined save must leave the edits marked as unsaved, or closing the dialog would drop
    // them without a question.
    EXPECT_TRUE(state.unsaved);

    // Agreed: saved under the trimmed name, which becomes the theme.
    seen_.answers = {0};
    EXPECT_TRUE(state.SaveAsTheme(nullptr));
    // The questions add up over the whole test: one declined, one agreed. The count staying at two
    // further down shows that the later saves asked nothing.
    EXPECT_EQ(seen_.asks.size(), 2u);
    EXPECT_FALSE(state.unsaved);
    EXPECT_EQ(TheSettings.Theme, L"Mine");
    EXPECT_EQ(CurrentTheme().name, L"Mine");
    EXPECT_FALSE(CurrentTheme().dark);  // the edited Light theme, not the file it replaced
    EXPECT_EQ(frame_->noticeText, L"Theme “Mine” saved.");

    // The edited theme's own file is replaced without a question, under its own name.
    state.unsaved = true;
    seen_.name = L"Mine";
    EXPECT_TRUE(state.SaveAsTheme(nullptr));
    EXPECT_EQ(seen_.prompts.back(), L"Mine");
    EXPECT_EQ(seen_.asks.size(), 2u);

    // Without edits a copy is suggested.
    EXPECT_FALSE(state.unsaved);
    seen_.name = L"";
    EXPECT_FALSE(state.SaveAsTheme(nullptr));
    EXPECT_EQ(seen_.prompts.back(), L"Mine (custom)");
}

TEST_F(StyleConfiguratorTest, SaveAsThemeRefusesSystemAndAsksBeforeReplacingABuiltInTheme) {
    StyleConfigurator state;
    state.owner = frame_;
    state.unsaved = true;
    // "System" is no theme's name: refused with a word, nothing written.
    seen_.name = L"system";
    EXPECT_FALSE(state.SaveAsTheme(nullptr));
    EXPECT_EQ(seen_.messages, std::vector<std::wstring>{L"A theme can't be called “System”."});
    EXPECT_TRUE(seen_.asks.empty());
    EXPECT_FALSE(FileExists(ThemeFilePath(L"system")));
    EXPECT_TRUE(frame_->noticeText.empty());
    // A built-in theme's name, another's or the edited one's own: asked first; declined, nothing written.
    for (const wchar_t* name : {L"Dark", L"light"}) {
        seen_.name = name;
        // Each question uses up its answer, so one is queued in every round.
        seen_.answers = {-1};
        EXPECT_FALSE(state.SaveAsTheme(nullptr)) << ToUtf8(name);
        EXPECT_FALSE(FileExists(ThemeFilePath(name))) << ToUtf8(name);
    }
    EXPECT_EQ(seen_.asks.size(), 2u);
    EXPECT_TRUE(state.unsaved);
    EXPECT_EQ(CurrentTheme().name, L"Light");
}

// A theme whose file is named other than the theme is saved to that file, and its new colours show.
TEST_F(StyleConfiguratorTest, SaveAsThemeWritesTheFileTheThemeCameFrom) {
    const std::wstring file = JoinPath(themes_.Path(), L"b.ini");
    ASSERT_TRUE(WriteWholeFile(file, "[Theme]\r\nName=Mine\r\nBase=Light\r\n"));
    // Loaded again because SetUp read the folder while it was still empty. Only then does the
    // theme know that it came from b.ini.
    LoadThemes();
    SetThemeName(L"Mine");
    ASSERT_EQ(CurrentTheme().name, L"Mine");
    // Edits the live theme directly, as the dialog would, so `unsaved` has to be set by hand
    // below.
    EditableCurrentTheme().EditorBack = RGB(0x12, 0x34, 0x56);
    StyleConfigurator state;
    state.owner = frame_;
    state.unsaved = true;
    seen_.name = L"Mine";
    EXPECT_TRUE(state.SaveAsTheme(nullptr));
    EXPECT_TRUE(seen_.asks.empty());
    // Saving by name alone would have made a second file for "Mine" beside b.ini, leaving two
    // themes of one name.
    EXPECT_FALSE(FileExists(ThemeFilePath(L"Mine")));
    EXPECT_EQ(CurrentTheme().name, L"Mine");
    EXPECT_EQ(CurrentTheme().file, file);
    EXPECT_EQ(CurrentTheme().EditorBack, RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(frame_->noticeText, L"Theme “Mine” saved.");
}

TEST_F(StyleConfiguratorTest, SaveAsThemeFromTheCloseQuestionEndsTheDialog) {
    seen_.name = L"Kept";
    // Taken before the click, so the check at the end holds whether or not the theme's keywords
    // start out bold.
    const bool bold = CurrentTheme().StyleOf(StyleRole::Keyword).bold;
    ASSERT_TRUE(Show([&](HWND dialog) {
        Select(dialog, static_cast<int>(StyleRole::Keyword));
        Click(dialog, kBold);
        // One Close runs the whole chain: the question gets 0, the name prompt answers "Kept", the
        // theme is saved, and the dialog ends without a second command.
        seen_.answers = {0};  // Save as Theme...
        Close(dialog);
    }));
    EXPECT_TRUE(FileExists(ThemeFilePath(L"Kept")));
    EXPECT_EQ(TheSettings.Theme, L"Kept");
    // The saved theme is now the current one and must carry the edit, not the style the keywords
    // had in Light.
    EXPECT_EQ(CurrentTheme().StyleOf(StyleRole::Keyword).bold, !bold);
}

}  // namespace
