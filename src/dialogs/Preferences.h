// The Preferences and Mode Preferences dialogs, as the window's commands call them. Preferences edits
// a copy of the process's settings on thirteen pages; OK writes back the values the user changed and
// tells the running windows and services. Mode Preferences edits the five keys that pick a window's mode.
//
// Both are split into steps that tests drive one by one: the values the dialog starts from (with the
// settings mapped onto choice indexes), the form, and what OK does (through replaceable services).
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/Translate.h"
#include "terminal/Terminal.h"

class WindowHost;

namespace dialogs {

class Form;

void Preferences(WindowHost* frame);
void ModePreferences(WindowHost* frame);

// ---- Preferences ----

// What Preferences reads of its surroundings; tests put their own in.
struct PreferencesEnv {
    bool packaged = false;   // runs as a store package
    int installKind = 2;     // update::InstallKind
    bool expert = false;     // opened from an Expert-mode window: the Shell field takes typed text
    std::vector<std::wstring> themeNames;   // "System", then every theme (untranslated)
    std::vector<LanguageEntry> languages;   // the installed translations
    std::vector<ext::ShellChoice> shells;   // Automatic first
    std::vector<int> encodings;             // the EncodingList indexes offered for new documents
};
PreferencesEnv SystemPreferencesEnv(const WindowHost* frame);

// The mapped start values of the choices.
// The first theme name equal to the setting ignoring case, else 0.
int ThemeIndex(const std::vector<std::wstring>& names, const std::wstring& theme);
// 0 for an empty language, 2 + i for installed translation i of that code (ignoring case), else 1.
int LanguageIndex(const std::vector<LanguageEntry>& languages, const std::wstring& code);
// Thin, Medium, Thick for 1, 2, 3; a value outside shows as the nearest.
int CaretWidthIndex(int caretWidth);
// "Last used" (-1), Simple, Advanced, Expert at the value + 1, clamped into the list.
int StartModeIndex(int startupMode);
// The line-ending choices are Windows, Unix, Macintosh; the editor's codes are 0 CR LF, 1 CR, 2 LF.
int EolIndex(int eol);
int EolFromIndex(int index);
// The position of the setting's EncodingList index among the offered ones; 0 when it is not offered.
int EncodingChoiceIndex(const std::vector<int>& offered, int newEncoding);
// The first tick of "Check for updates once a day": never for a store package; the setting when the
// user chose, else on unless the copy was not installed by the setup program.
bool UpdateBoxStart(int installKind, int automatic);

// The choices shown in place of mapped settings.
struct PreferencesChoices {
    int theme = 0, language = 0, encoding = 0, eol = 0, caret = 0, startMode = 0, shell = 0;
    bool indentWithSpaces = false;
    std::wstring shellText;  // the Shell combo's text in an Expert-mode window
};

// The dialog's values while it is open: the copy of the settings its fields are bound to and the
// choices, beside both as the dialog opened, so that OK writes back only what the user changed.
struct PreferencesState : PreferencesChoices {
    PreferencesEnv env;
    Settings copy;
    Settings opened;
    PreferencesChoices openedChoices;
    bool update = false, updateStart = false;
    std::vector<ext::ShellChoice> shells;  // the env's, plus the setting itself when it is none of them
};
PreferencesState OpenPreferences(const Settings& live, PreferencesEnv env);

// Puts the thirteen pages and their fields into the form, bound to the state.
void BuildPreferencesForm(Form& form, PreferencesState& state);

// What OK tells the program; tests record the calls instead.
struct PreferencesServices {
    std::function<void()> applyTheme;      // App::ApplyTheme
    std::function<void()> applySettings;   // App::ApplySettings
    std::function<void()> gitApply;        // ext::GitApplySettings
    std::function<bool(bool enabled, const std::wstring& clangd)> lspDiffers;  // ext::LspSettingsDiffer
    std::function<void()> lspChanged;      // ext::LspSettingsChanged
    std::function<void(int history)> trimTerminals;
    std::function<std::wstring()> save;    // SaveSettingsProblem: empty, or why the file was not saved
    std::function<void(const std::wstring& problem)> saveFailed;  // tells the window
    std::function<void()> languageNotice;  // the restart notice over the window
};
PreferencesServices SystemPreferencesServices(WindowHost* frame);

// OK: maps the changed choices back into the copy, writes the settings the user changed into the
// live ones and tells the program in order (theme, settings, Git, language servers, terminals, save,
// a failed save, language notice).
void ApplyPreferences(PreferencesState& state, Settings& live, const PreferencesServices& services);

// Copies the settings that Preferences shows and that differ between `opened` (as the dialog opened)
// and `edited`, and nothing else: a theme or font chosen in another window, lists, histories, window
// layouts and placements that changed while the dialog was open stay as they are.
void CopyChangedSettings(const Settings& opened, const Settings& edited, Settings& live);

// Gives every open terminal screen the history limit (clamped to 1000..100000) under its own lock and
// drops the lines beyond it.
void TrimTerminalHistories(int history);

// Opens Preferences over the owner with the surroundings and services given; the form is run by
// `run` (Form::Run when empty).
void RunPreferences(HWND owner, PreferencesEnv env, const PreferencesServices& services,
                    const std::function<bool(Form&, HWND)>& run = {});

// ---- Mode Preferences ----

struct ModePreferencesState {
    std::wstring simple, expert;
    bool binaryToExpert = true, simpleOwnWindow = true;
    int startMode = 0;  // choice index: StartupMode + 1
};
ModePreferencesState OpenModePreferences(const Settings& live);
void BuildModePreferencesForm(Form& form, ModePreferencesState& state);
// Stores the five keys into the settings (the caller saves them).
void ApplyModePreferences(const ModePreferencesState& state, Settings& live);

}  // namespace dialogs
