// Preferences and Mode Preferences: the settings mapped onto the choices, what OK writes back and whom
// it tells (through recording services), and the forms run for real under Wine with values typed in.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/DialogTestSupport.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Form.h"
#include "dialogs/Preferences.h"
#include "support/TestSupport.h"
#include "terminal/Terminal.h"

namespace {

using dialogs::Form;
using dialogs::PreferencesEnv;
using dialogs::PreferencesServices;
using dialogs::PreferencesState;

// ---- Mappings ----

TEST(PreferencesMapping, ThemeIndexIgnoresCase) {
    // Positions in this list are the expected indexes: "dark" and "DARK" both find the third
    // entry, so 2. A name that is not listed, such as "Gone", gives 0, the same answer as
    // "System", so the caller cannot tell the two apart from the index.
    const std::vector<std::wstring> names{L"System", L"Light", L"Dark", L"Monokai", L"Solarized Light"};
    struct Case {
        const wchar_t* setting;
        int index;
    } cases[] = {{L"System", 0}, {L"dark", 2}, {L"DARK", 2}, {L"solarized light", 4}, {L"Gone", 0}, {L"", 0}};
    for (const Case& c : cases) EXPECT_EQ(dialogs::ThemeIndex(names, c.setting), c.index) << ToUtf8(c.setting);
}

TEST(PreferencesMapping, LanguageIndexByInstalledTranslation) {
    // Two fixed items come before the translations, so an installed language's index is its
    // position here plus two: "fr-ca" matches position 1 and gives 3. The whole code has to match
    // apart from case; "fr" does not find "fr-CA" and falls back to 1, as the unknown "xx" does.
    const std::vector<LanguageEntry> installed{{L"de", L"Deutsch"}, {L"fr-CA", L"Français (Canada)"}};
    struct Case {
        const wchar_t* setting;
        int index;
    } cases[] = {{L"", 0}, {L"en", 1}, {L"xx", 1}, {L"de", 2}, {L"DE", 2}, {L"fr-ca", 3}, {L"fr", 1}};
    for (const Case& c : cases) EXPECT_EQ(dialogs::LanguageIndex(installed, c.setting), c.index) << ToUtf8(c.setting);
}

TEST(PreferencesMapping, CaretWidthStartModeLineEndingAndEncoding) {
    // The index is the width less one, held within 0 to 2. Width 3 gives 2 and so does 99, while 0
    // and -5 both end at 0, so several widths share one choice and the index alone cannot restore
    // the stored width.
    struct Caret {
        int width, index;
    } carets[] = {{-5, 0}, {0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {99, 2}};
    for (const Caret& c : carets) EXPECT_EQ(dialogs::CaretWidthIndex(c.width), c.index) << c.width;
    // The index is the stored mode plus one, held within 0 to 3: -1 becomes 0 and 2 becomes 3.
    // Values beyond either end, such as -7 and 9, take the nearest item.
    struct Mode {
        int mode, index;
    } modes[] = {{-1, 0}, {0, 1}, {1, 2}, {2, 3}, {-7, 0}, {9, 3}};
    for (const Mode& m : modes) EXPECT_EQ(dialogs::StartModeIndex(m.mode), m.index) << m.mode;
    // Windows (CR LF) = 0, Unix (LF) = 2, Macintosh (CR) = 1, shown in that order.
    struct Eol {
        int eol, index;
    } eols[] = {{0, 0}, {2, 1}, {1, 2}};
    // Both directions are checked on the same pairs, because the stored number and the shown
    // position differ: Unix is stored as 2 but sits at index 1. The two functions have to stay
    // inverses, or opening the dialog and pressing OK would change the line ending.
    for (const Eol& e : eols) {
        EXPECT_EQ(dialogs::EolIndex(e.eol), e.index) << e.eol;
        EXPECT_EQ(dialogs::EolFromIndex(e.index), e.eol) << e.index;
    }
    // The result is a position in the offered list, not the encoding's own number: 5 is the fourth
    // entry, so index 3.
    const std::vector<int> offered{0, 1, 2, 5};
    EXPECT_EQ(dialogs::EncodingChoiceIndex(offered, 5), 3);
    EXPECT_EQ(dialogs::EncodingChoiceIndex(offered, 4), 0);  // not offered: the first item
}

TEST(PreferencesMapping, UpdateBoxStartsByInstallKindAndSetting) {
    // An automatic value of -1 means nothing is stored yet, and then the install kind decides:
    // ticked for 0 and 1, clear for 2. A stored 0 or 1 overrides the kind, except for kind 3,
    // where the box starts clear whatever is stored.
    struct Case {
        int kind, automatic;
        bool ticked;
    } cases[] = {
        {0, -1, true},  {0, 1, true},  {0, 0, false},  // by the setup program
        {1, -1, true},  {1, 1, true},  {1, 0, false},  // portable
        {2, -1, false}, {2, 1, true},  {2, 0, false},  // not by the setup program
        {3, -1, false}, {3, 1, false}, {3, 0, false},  // store package
    };
    for (const Case& c : cases)
        EXPECT_EQ(dialogs::UpdateBoxStart(c.kind, c.automatic), c.ticked) << c.kind << " " << c.automatic;
}

// ---- OK ----

PreferencesEnv TestEnv(bool expert = false, bool packaged = false, int installKind = 0) {
    // The tests below refer to these lists by position: theme 3 is Monokai, language 2 is "de"
    // after the two fixed items, and shell 2 is "cmd". Reordering or shortening a list changes
    // what those indexes mean.
    PreferencesEnv env;
    env.packaged = packaged;
    env.installKind = installKind;
    env.expert = expert;
    env.themeNames = {L"System", L"Light", L"Dark", L"Monokai", L"Solarized Light"};
    env.languages = {{L"de", L"Deutsch"}};
    env.shells = {{L"", L"Automatic"}, {L"pwsh", L"PowerShell 7"}, {L"cmd", L"Command Prompt"}};
    env.encodings = {0, 1, 2, 3};
    return env;
}

// Records which services OK called, in order.
struct Recorder {
    // Calls pile up for the life of the recorder. A test that applies twice with one recorder sees
    // both runs in this list, so tests comparing the full sequence use a fresh one.
    std::vector<std::wstring> calls;
    bool lspDiffers = false;
    std::wstring saveProblem;  // what a failed save answers
    // The callbacks hold a pointer to this recorder, so it has to outlive the services it hands
    // out and stay where it is. They read lspDiffers and saveProblem when called, not when they
    // are created.
    PreferencesServices Services() {
        PreferencesServices s;
        s.applyTheme = [this] { calls.push_back(L"theme"); };
        s.applySettings = [this] { calls.push_back(L"settings"); };
        s.gitApply = [this] { calls.push_back(L"git"); };
        // This is a question rather than an action, so it leaves no entry in calls, and the
        // arguments are ignored: the test alone decides the answer.
        s.lspDiffers = [this](bool, const std::wstring&) { return lspDiffers; };
        s.lspChanged = [this] { calls.push_back(L"lsp"); };
        // The limit becomes part of the entry, so comparing the call list also checks the number
        // passed on. Where a test leaves the history setting alone, the expected entry is
        // "terminals 10000".
        s.trimTerminals = [this](int history) { calls.push_back(L"terminals " + std::to_wstring(history)); };
        s.save = [this] {
            calls.push_back(L"save");
            return saveProblem;
        };
        s.saveFailed = [this](const std::wstring& problem) { calls.push_back(L"failed: " + problem); };
        s.languageNotice = [this] { calls.push_back(L"language notice"); };
        return s;
    }
};

// A named theme gives every test a known start: Light is index 1 in TestEnv's list, so choosing 3
// is a real change and leaving the index alone is none.
Settings Defaults() {
    Settings s;
    s.Theme = L"Light";
    return s;
}

TEST(PreferencesOk, OnlyTheTabWidthChangedAppliesSettingsButNotTheTheme) {
    Settings live = Defaults();
    PreferencesState state = dialogs::OpenPreferences(live, TestEnv());
    // Edits go into the state's copy, as they do when the form runs; live stays as it was until
    // ApplyPreferences.
    state.copy.TabWidth = 8;
    Recorder r;
    dialogs::ApplyPreferences(state, live, r.Services());
    EXPECT_EQ(live.TabWidth, 8);
    // The whole list is compared, so an extra, missing or reordered call fails. With no change of
    // look, "theme" must be absent, and the save comes after the services.
    EXPECT_EQ(r.calls, (std::vector<std::wstring>{L"settings", L"git", L"terminals 10000", L"save"}));
}

TEST(PreferencesOk, LowerCaseThemeSelectsItsEntryAndReThemesNothing) {
    Settings live = Defaults();
    // The stored spelling differs from the listed "Dark". If OK wrote the selected entry's name
    // back regardless, the setting would turn into "Dark" although the user touched nothing.
    live.Theme = L"dark";
    PreferencesState state = dialogs::OpenPreferences(live, TestEnv());
    EXPECT_EQ(state.theme, 2);
    Recorder r;
    dialogs::ApplyPreferences(state, live, r.Services());
    EXPECT_EQ(live.Theme, L"dark");  // left as it was: the user chose nothing else
    EXPECT_EQ(r.calls, (std::vector<std::wstring>{L"settings", L"git", L"terminals 10000", L"save"}));
}

TEST(PreferencesOk, TheLookChangesWithThemeFontOrRendering) {
    struct Case {
        const char* name;
        // These are plain function pointers, so the lambdas cannot capture anything. Each one
        // changes a single value after opening, which shows that this value alone is enough to
        // call for the theme service.
        void (*change)(PreferencesState&);
    } cases[] = {
        {"theme", [](PreferencesState& s) { s.theme = 3; }},
        {"face", [](PreferencesState& s) { s.copy.FontFace = L"Courier New"; }},
        {"size", [](PreferencesState& s) { s.copy.FontSize = 120; }},
        {"rendering", [](PreferencesState& s) { s.copy.Render = 1; }},
    };
    for (const Case& c : cases) {
        // Settings and state are made anew for each case, because ApplyPreferences writes into
        // live and an earlier change would otherwise be part of the next case's start.
        Settings live = Defaults();
        PreferencesState state = dialogs::OpenPreferences(live, TestEnv());
        c.change(state);
        Recorder r;
        dialogs::ApplyPreferences(state, live, r.Services());
        EXPECT_EQ(r.calls, (std::vector<std::wstring>{L"theme", L"settings", L"git", L"terminals 10000", L"save"}))
            << c.name;
    }
}

TEST(PreferencesOk, LanguageIsStoredAndNoticedOnlyWhenItChanges) {
    struct Case {
        const char* name;
        const wchar_t* live;
        // The chosen index is compared with the one the stored language opened with. "EN" opens at
        // 1, so choosing 1 is no change: the capitals stay and no notice follows. Choosing 2 from
        // index 0 stores "de" and brings the notice.
        int chosen;
        const wchar_t* stored;
        bool notice;
    } cases[] = {
        {"English from Windows'", L"", 1, L"en", true},
        {"English kept, as it was written", L"EN", 1, L"EN", false},
        {"Windows' from English", L"en", 0, L"", true},
        {"Windows' kept", L"", 0, L"", false},
        {"a translation", L"", 2, L"de", true},
        {"the translation kept, as it was written", L"DE", 2, L"DE", false},
    };
    for (const Case& c : cases) {
        Settings live = Defaults();
        live.Language = c.live;
        PreferencesState state = dialogs::OpenPreferences(live, TestEnv());
        state.language = c.chosen;
        Recorder r;
        dialogs::ApplyPreferences(state, live, r.Services());
        EXPECT_EQ(live.Language, c.stored) << c.name;
        // The notice has to be the very last call, after the save. The check for an empty list
        // comes first because back() on an empty vector is undefined.
        EXPECT_EQ(!r.calls.empty() && r.calls.back() == L"language notice", c.notice) << c.name;
    }
}

TEST(PreferencesOk, MappedChoicesAreWrittenBack) {
    Settings live = Defaults();
    live.CaretWidth = 7;  // shows as Thick
    PreferencesState state = dialogs::OpenPreferences(live, TestEnv());
    EXPECT_EQ(state.caret, 2);
    state.eol = 1;
    // Index 3 is stored as mode 2, one less, which undoes the shift made when the dialog opened.
    state.startMode = 3;
    // TestEnv offers four encodings, so 9 is cut to the last position, 3, and the encoding found
    // there is also 3.
    state.encoding = 9;  // clamped into the offered list
    // The state holds the opposite of the setting, so a tick here has to clear UseTabs.
    state.indentWithSpaces = true;
    Recorder r;
    dialogs::ApplyPreferences(state, live, r.Services());
    EXPECT_EQ(live.CaretWidth, 7);  // the choice was left alone
    EXPECT_EQ(live.NewEol, 2);
    EXPECT_EQ(live.StartupMode, 2);
    EXPECT_EQ(live.NewEncoding, 3);
    EXPECT_FALSE(live.UseTabs);
    // Chosen, the caret width is the choice's.
    PreferencesState again = dialogs::OpenPreferences(live, TestEnv());
    // Index 1 differs from the 2 that width 7 opened with, so this time the choice is written:
    // index 1 stands for width 2. The stored 7 survives only while the choice is not moved.
    again.caret = 1;
    dialogs::ApplyPreferences(again, live, r.Services());
    EXPECT_EQ(live.CaretWidth, 2);
}

// Another window switched the theme and the font while the dialog was open; OK after changing only
// the tab width keeps them, and re-themes nothing. A theme chosen in the dialog still wins.
TEST(PreferencesOk, ThemeAndFontChosenElsewhereWhileOpenSurvive) {
    for (bool themeChosen : {false, true}) {
        Settings live = Defaults();
        PreferencesState state = dialogs::OpenPreferences(live, TestEnv());
        // The state is a snapshot taken before live changes below. OK has to compare the state
        // with what it opened with, not with the present live values; otherwise the old font would
        // look like the user's choice and overwrite the new one.
        state.copy.TabWidth = 2;
        if (themeChosen) state.theme = 3;
        live.Theme = L"Dark";
        live.FontFace = L"Courier New";
        live.FontSize = 140;
        live.Render = 1;
        Recorder r;
        dialogs::ApplyPreferences(state, live, r.Services());
        EXPECT_EQ(live.TabWidth, 2);
        EXPECT_EQ(live.Theme, themeChosen ? L"Monokai" : L"Dark");
        EXPECT_EQ(live.FontFace, L"Courier New");
        EXPECT_EQ(live.FontSize, 140);
        EXPECT_EQ(live.Render, 1);
        // In the first pass live has moved from Light to Dark, yet the user chose nothing, so no
        // theme call is due. In the second pass index 3 differs from the opening index, so Monokai
        // wins and the theme is applied once.
        EXPECT_EQ(std::count(r.calls.begin(), r.calls.end(), L"theme"), themeChosen ? 1 : 0);
    }
}

// A settings file that cannot be written is told once, after the services and before the language notice.
TEST(PreferencesOk, AFailedSaveIsTold) {
    Settings live = Defaults();
    PreferencesState state = dialogs::OpenPreferences(live, TestEnv(false, false, 0));
    // For this install kind the box opens ticked, so clearing it is a change and causes the early
    // save at the head of the expected list.
    state.update = false;
    state.language = 1;
    Recorder r;
    // The recorder gives this answer to both saves, the early one for the update box and the final
    // one, yet only one "failed" entry is expected, after the second.
    r.saveProblem = L"Could not save the settings: Access denied.";
    dialogs::ApplyPreferences(state, live, r.Services());
    EXPECT_EQ(r.calls, (std::vector<std::wstring>{L"save", L"settings", L"git", L"terminals 10000", L"save",
                                                  L"failed: Could not save the settings: Access denied.",
                                                  L"language notice"}));
}

TEST(PreferencesOk, WhatChangedWhileTheDialogWasOpenSurvives) {
    Settings live = Defaults();
    live.RecentFiles = {L"C:\\a.txt"};
    PreferencesState state = dialogs::OpenPreferences(live, TestEnv());
    // Only this edit belongs to the dialog. The changes made to live below concern settings
    // outside it, so OK must keep live's values for them; assigning the whole copy back would
    // bring the old lists and layouts with it.
    state.copy.TabWidth = 2;
    // A second start adds a recent file, a window shows a panel, a project is opened.
    live.RecentFiles.insert(live.RecentFiles.begin(), L"C:\\b.txt");
    live.Layouts[UiMode::Expert].Panels = 0x5;
    live.Layouts[UiMode::Advanced].LeftWidth = 321;
    live.RecentProjects = {L"C:\\p.ovproj"};
    live.FindHistory = {L"needle"};
    live.LastMode = 2;
    Recorder r;
    dialogs::ApplyPreferences(state, live, r.Services());
    EXPECT_EQ(live.TabWidth, 2);
    EXPECT_EQ(live.RecentFiles, (std::vector<std::wstring>{L"C:\\b.txt", L"C:\\a.txt"}));
    EXPECT_EQ(live.Layouts[UiMode::Expert].Panels, 0x5);
    EXPECT_EQ(live.Layouts[UiMode::Advanced].LeftWidth, 321);
    EXPECT_EQ(live.RecentProjects, std::vector<std::wstring>{L"C:\\p.ovproj"});
    EXPECT_EQ(live.FindHistory, std::vector<std::wstring>{L"needle"});
    EXPECT_EQ(live.LastMode, 2);
}

TEST(PreferencesOk, UpdateBoxIsStoredAtOnceOnlyWhenChangedAndNeverInAPackage) {
    {
        // The stored value starts unset at -1, and the box opens ticked because of the kind.
        // Clearing it stores 0 and adds a save ahead of the other services, so "save" appears
        // twice.
        Settings live = Defaults();
        PreferencesState state = dialogs::OpenPreferences(live, TestEnv(false, false, 0));
        EXPECT_TRUE(state.update);
        state.update = false;
        Recorder r;
        dialogs::ApplyPreferences(state, live, r.Services());
        EXPECT_EQ(live.Automatic, 0);
        EXPECT_EQ(r.calls, (std::vector<std::wstring>{L"save", L"settings", L"git", L"terminals 10000", L"save"}));
    }
    {
        // Unset and kind 2 open with the box clear. Pressing OK without touching it must leave -1
        // rather than store an explicit 0, so the install kind goes on deciding.
        Settings live = Defaults();
        PreferencesState state = dialogs::OpenPreferences(live, TestEnv(false, false, 2));
        Recorder r;
        dialogs::ApplyPreferences(state, live, r.Services());
        EXPECT_EQ(live.Automatic, -1);  // untouched
    }
    {
        Settings live = Defaults();
        PreferencesState state = dialogs::OpenPreferences(live, TestEnv(false, true, 3));
        EXPECT_FALSE(state.update);
        state.update = true;  // no box shows it; still nothing may change
        Recorder r;
        dialogs::ApplyPreferences(state, live, r.Services());
        EXPECT_EQ(live.Automatic, -1);
    }
}

TEST(PreferencesOk, LanguageServersAreToldOnlyWhenTheirSettingsDiffer) {
    // ApplyPreferences learns of a difference by asking the lspDiffers service, so the recorder's
    // answer alone decides whether lspChanged is called, here with no setting edited.
    for (bool differs : {false, true}) {
        Settings live = Defaults();
        PreferencesState state = dialogs::OpenPreferences(live, TestEnv());
        Recorder r;
        r.lspDiffers = differs;
        dialogs::ApplyPreferences(state, live, r.Services());
        EXPECT_EQ(std::count(r.calls.begin(), r.calls.end(), L"lsp"), differs ? 1 : 0);
    }
}

TEST(PreferencesOk, ShellOfAnExpertWindowIsTypedTrimmedAndShownAgain) {
    Settings live = Defaults();
    PreferencesState state = dialogs::OpenPreferences(live, TestEnv(true));
    EXPECT_EQ(state.shellText, L"Automatic");
    // Only the outer blanks go; the one before --login is part of the command line and has to
    // stay.
    state.shellText = L"  C:\\msys64\\usr\\bin\\bash.exe --login  ";
    Recorder r;
    dialogs::ApplyPreferences(state, live, r.Services());
    EXPECT_EQ(live.Shell, L"C:\\msys64\\usr\\bin\\bash.exe --login");

    PreferencesState again = dialogs::OpenPreferences(live, TestEnv(true));
    // The stored command matches none of the three offered shells, so opening adds it as a fourth
    // entry, with the command as both id and name, and selects it at index 3. Without the entry,
    // the dialog could not show what is stored.
    ASSERT_EQ(again.shells.size(), 4u);
    EXPECT_EQ(again.shells.back().id, live.Shell);
    EXPECT_EQ(again.shells.back().name, live.Shell);
    EXPECT_EQ(again.shellText, live.Shell);
    EXPECT_EQ(again.shell, 3);

    // A display name typed or chosen stores the entry's id.
    again.shellText = L" PowerShell 7";
    // The text is trimmed before it is compared with the display names, so " PowerShell 7" still
    // finds its entry and "pwsh" is stored instead of the typed words.
    dialogs::ApplyPreferences(again, live, r.Services());
    EXPECT_EQ(live.Shell, L"pwsh");
    PreferencesState automatic = dialogs::OpenPreferences(live, TestEnv(true));
    automatic.shellText = L"Automatic";
    dialogs::ApplyPreferences(automatic, live, r.Services());
    EXPECT_EQ(live.Shell, L"");

    // In the other modes the chosen entry's id, the index clamped.
    PreferencesState simple = dialogs::OpenPreferences(live, TestEnv(false));
    // With three shells offered, 99 is cut to index 2, whose id is "cmd".
    simple.shell = 99;
    dialogs::ApplyPreferences(simple, live, r.Services());
    EXPECT_EQ(live.Shell, L"cmd");
}

TEST(PreferencesOk, TerminalScreensTakeTheHistoryLimitAndDropTheLinesBeyond) {
    // 3000 numbered lines on a 10-row screen that keeps them all; the limit counts the lines above
    // the screen.
    TerminalPanel panel;  // no window: only its screen is looked at
    // The limit of 100000 is far above the 3000 lines fed in, so nothing is dropped before the
    // trim and the counts below come from the trim alone.
    panel.screen = std::make_shared<term::Screen>(80, 10, 100000);
    term::Screen& screen = *panel.screen;
    std::string text;
    for (int i = 0; i < 3000; ++i) text += std::to_string(i) + "\r\n";
    std::string_view bytes = text;
    screen.Feed(bytes, 0);
    // The last line break leaves the cursor on a new empty line, hence one more than the 3000
    // numbered lines.
    ASSERT_EQ(screen.lines.size(), 3001u);
    // TrimTerminalHistories is given no panel and finds its screens through this shared list, so
    // the local panel has to be entered before the call.
    TerminalPanels().push_back(&panel);  // the destructor takes it out again
    dialogs::TrimTerminalHistories(5);  // below the bounds: 1000
    EXPECT_EQ(screen.historyLimit, 1000);
    // The limit of 1000 lines above the screen plus 10 rows makes 1010. From 3001 lines that drops
    // 1991, numbered 0 to 1990, so the first one kept reads "1991".
    ASSERT_EQ(screen.lines.size(), 1010u);
    EXPECT_EQ(screen.dropped, 1991u);
    EXPECT_EQ(term::Screen::LineString(screen.lines.front()), "1991");
    // The screen's top row holds "2991", so row 8 holds "2999" and row 9 is the empty line after
    // the last break.
    EXPECT_EQ(term::Screen::LineString(screen.LineAt(8)), "2999");
}

// ---- The forms under Wine ----

Form::Field* FieldLabelled(Form& form, const wchar_t* label) {
    // The form's labels are already translated, so the English text is translated before
    // comparing. The result points into form.fields and holds only while that vector is not
    // changed; it is null when no label matches.
    for (Form::Field& field : form.fields)
        if (field.label == Tr(label)) return &field;
    return nullptr;
}

// Runs the form; the watcher types into its inputs by label and presses OK.
bool RunTyping(Form& form, const std::vector<std::pair<const wchar_t*, std::wstring>>& typed) {
    bool ok = false;
    // The first callable blocks in the form's own loop while the second acts on the open dialog.
    // Both use locals by reference, which works because RunTyping does not return before the form
    // has ended.
    EXPECT_TRUE(dialogtest::RunActed([&] { ok = form.Run(nullptr); },
                                     [&](HWND dialog) {
                                         for (const auto& [label, text] : typed) {
                                             Form::Field* field = FieldLabelled(form, label);
                                             // A label that is missing, or a field without
                                             // controls, is passed over without failing here; the
                                             // calling test notices through the value that was not
                                             // stored.
                                             if (!field || field->controls.empty()) continue;
                                             // The message is sent, not posted, so the control has
                                             // taken the text before the next step and the pointer
                                             // need only be valid during the call.
                                             SendMessageW(field->controls.back(), WM_SETTEXT, 0,
                                                          reinterpret_cast<LPARAM>(text.c_str()));
                                         }
                                         // OK is posted, so the watcher can return before the
                                         // dialog closes. The texts above were sent and are
                                         // therefore in place by the time it is handled.
                                         PostMessageW(dialog, WM_COMMAND, IDOK, 0);
                                     }));
    return ok;
}

TEST(PreferencesForm, ThirteenPagesInOrder) {
    Settings live = Defaults();
    PreferencesState state = dialogs::OpenPreferences(live, TestEnv());
    Form form(L"Preferences", 460);
    dialogs::BuildPreferencesForm(form, state);
    // Page names and order are compared as a whole, so adding, renaming or moving a page means
    // changing this list too.
    EXPECT_EQ(form.pages, (std::vector<std::wstring>{L"General", L"Updates", L"Editing", L"New documents", L"Files",
                                                     L"Sessions", L"Markdown", L"AI", L"Git", L"Language Servers",
                                                     L"Remote Files", L"Terminal", L"Clipboard & spelling"}));
    // A store package's Updates page holds only the note.
    PreferencesState packaged = dialogs::OpenPreferences(live, TestEnv(false, true, 3));
    Form store(L"Preferences", 460);
    dialogs::BuildPreferencesForm(store, packaged);
    EXPECT_EQ(FieldLabelled(store, L"Check for updates once a day"), nullptr);
    EXPECT_NE(FieldLabelled(form, L"Check for updates once a day"), nullptr);
    // The Shell is typed in an Expert window only.
    EXPECT_EQ(FieldLabelled(form, L"Shell")->kind, Form::Kind::Choice);
    PreferencesState expert = dialogs::OpenPreferences(live, TestEnv(true));
    Form expertForm(L"Preferences", 460);
    dialogs::BuildPreferencesForm(expertForm, expert);
    EXPECT_EQ(FieldLabelled(expertForm, L"Shell")->kind, Form::Kind::Combo);
}

TEST(PreferencesForm, TabWidthTypedOutOfBoundsIsClamped) {
    struct Case {
        const wchar_t* typed;
        // The bounds are 1 and 16: 0 rises to 1, 20 falls to 16 and 7 passes. Text that is no
        // number ends at the lower bound.
        int stored;
    } cases[] = {{L"0", 1}, {L"20", 16}, {L"7", 7}, {L"tab", 1}};
    for (const Case& c : cases) {
        Settings live = Defaults();
        PreferencesState state = dialogs::OpenPreferences(live, TestEnv());
        Form form(L"Preferences", 460);
        // The form is built over the state and writes the typed values into it when OK is pressed.
        // The state therefore has to outlive the form, and the form must have run before
        // ApplyPreferences reads the state.
        dialogs::BuildPreferencesForm(form, state);
        ASSERT_TRUE(RunTyping(form, {{L"Tab width", c.typed}}));
        Recorder r;
        dialogs::ApplyPreferences(state, live, r.Services());
        EXPECT_EQ(live.TabWidth, c.stored) << ToUtf8(c.typed);
    }
}

TEST(PreferencesForm, ExpertShellTypedIntoTheComboIsStoredTrimmed) {
    Settings live = Defaults();
    PreferencesState state = dialogs::OpenPreferences(live, TestEnv(true));
    Form form(L"Preferences", 460);
    dialogs::BuildPreferencesForm(form, state);
    ASSERT_TRUE(RunTyping(form, {{L"Shell", L"  nu.exe  "}, {L"Git program", L"C:\\Git\\git.exe"}}));
    Recorder r;
    dialogs::ApplyPreferences(state, live, r.Services());
    EXPECT_EQ(live.Shell, L"nu.exe");
    EXPECT_EQ(live.Program, L"C:\\Git\\git.exe");
}

// Stored values that no item of their drop-down shows survive an OK that left them alone.
TEST(PreferencesForm, ValuesOutsideTheirChoicesSurviveOk) {
    Settings live = Defaults();
    live.Engine = 7;
    live.Render = 5;
    live.Effort = -2;
    live.NewEncoding = 40;  // an encoding the dialog does not offer
    PreferencesState state = dialogs::OpenPreferences(live, TestEnv());
    Form form(L"Preferences", 460);
    dialogs::BuildPreferencesForm(form, state);
    // Nothing is typed, but the form still opens and closes with OK, so its controls do hand back
    // their selections. That is the step at which a value without an item of its own could be
    // replaced by the nearest or first one.
    ASSERT_TRUE(RunTyping(form, {}));
    Recorder r;
    dialogs::ApplyPreferences(state, live, r.Services());
    EXPECT_EQ(live.Engine, 7);
    EXPECT_EQ(live.Render, 5);
    EXPECT_EQ(live.Effort, -2);
    EXPECT_EQ(live.NewEncoding, 40);
}

// "Editor font..." keeps the size to what View > Font and loading keep it to.
TEST(PreferencesForm, TheEditorFontSizeIsClamped) {
    // Static, because the hook's lambda captures nothing yet has to read the size that the loop
    // sets for each case.
    static int chosen;
    dialogs::Hooks hooks;
    hooks.chooseFont = [](HWND, std::wstring& face, int& size) {
        face = L"Courier New";
        size = chosen;
        return true;
    };
    // The hooks are handed over by address and live on this stack frame, so they are taken out
    // again at the end of the test, before the object goes.
    dialogs::SetHooksForTests(&hooks);
    struct Case {
        int chosen, stored;
    } cases[] = {{16380, 720}, {10, 50}, {115, 115}};
    // Sizes are held within 50 and 720: 16380 becomes 720, 10 becomes 50, and 115 lies between and
    // stays.
    for (const Case& c : cases) {
        Settings live = Defaults();
        PreferencesState state = dialogs::OpenPreferences(live, TestEnv());
        Form form(L"Preferences", 460);
        dialogs::BuildPreferencesForm(form, state);
        chosen = c.chosen;
        // The button's action is called directly, without running the form. The hook stands in for
        // the font dialog, and the result lands in the state's copy, not yet in live.
        FieldLabelled(form, L"Editor font...")->action(nullptr);
        EXPECT_EQ(state.copy.FontSize, c.stored) << c.chosen;
        EXPECT_EQ(state.copy.FontFace, L"Courier New");
    }
    dialogs::SetHooksForTests(nullptr);
}

TEST(PreferencesForm, RecentFileAddedWhileOpenSurvivesOk) {
    Settings& live = TheSettings;
    // RunPreferences takes no settings and works on the shared ones, so they are kept here and put
    // back afterwards; otherwise later tests would start with this test's recent files.
    const Settings saved = live;
    live.RecentFiles = {L"C:\\old.txt"};
    Recorder r;
    // The last argument runs the form in place of the normal call, which lets the test act while
    // the dialog is open, between the opening of the state and its being applied.
    dialogs::RunPreferences(nullptr, TestEnv(), r.Services(), [&](Form& form, HWND owner) {
        bool ok = false;
        dialogtest::RunActed([&] { ok = form.Run(owner); },
                             [&](HWND dialog) {
                                 // What a second start does meanwhile.
                                 live.RecentFiles.insert(live.RecentFiles.begin(), L"C:\\new.txt");
                                 PostMessageW(dialog, WM_COMMAND, IDOK, 0);
                             });
        return ok;
    });
    // The outcome is copied out before the shared settings are restored, and the checks come last.
    const std::vector<std::wstring> recent = live.RecentFiles;
    live = saved;
    EXPECT_EQ(recent, (std::vector<std::wstring>{L"C:\\new.txt", L"C:\\old.txt"}));
    // The recent files would also survive if OK had never been applied. Recorded calls show that
    // it was.
    EXPECT_FALSE(r.calls.empty());
}

TEST(ModePreferences, StoresItsFiveKeys) {
    Settings live = Defaults();
    // The panels belong to the same mode but not to this dialog; the value is set so that the
    // check after applying can show it was left alone.
    live.Layouts[UiMode::Simple].Panels = 3;
    dialogs::ModePreferencesState state = dialogs::OpenModePreferences(live);
    EXPECT_EQ(state.startMode, 0);
    Form form(L"Mode Preferences", 520);
    dialogs::BuildModePreferencesForm(form, state);
    ASSERT_TRUE(RunTyping(form, {{L"Simple mode file types", L"txt;md"}, {L"Expert mode file types", L"bin;hex"}}));
    // These three are set on the state after the form has run, so its controls cannot write over
    // them; only the two file type lists go through the dialog.
    state.binaryToExpert = false;
    state.simpleOwnWindow = false;
    state.startMode = 3;
    dialogs::ApplyModePreferences(state, live);
    IniFile file;
    // Everything is written to an ini object and read back by section and key, so the stored names
    // are checked as well. Each fallback differs from the expected value, so a missing key fails
    // instead of passing by chance.
    SettingsIo::Writer(file).All(live);
    EXPECT_EQ(file.GetString(L"Modes", L"Simple", L"?"), L"txt;md");
    EXPECT_EQ(file.GetString(L"Modes", L"Expert", L"?"), L"bin;hex");
    EXPECT_FALSE(file.GetBool(L"Modes", L"BinaryToExpert", true));
    EXPECT_FALSE(file.GetBool(L"Windows", L"SimpleOwnWindow", true));
    EXPECT_EQ(file.GetInt(L"Windows", L"StartupMode", 0), 2);
    EXPECT_EQ(live.Layouts[UiMode::Simple].Panels, 3);
    // "Last used" is -1: the same key as Preferences' "Mode for new windows".
    state.startMode = 0;
    // The same state is applied a second time over the changed settings: index 0 turns the stored
    // 2 back into -1, and Preferences then opens on its first item.
    dialogs::ApplyModePreferences(state, live);
    EXPECT_EQ(live.StartupMode, -1);
    EXPECT_EQ(dialogs::OpenPreferences(live, TestEnv()).startMode, 0);
}

}  // namespace
