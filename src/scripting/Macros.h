// Keyboard macros: the steps the editing control reports while recording and the recordable commands
// run meanwhile, their one-line text form and the file "macros.ini" in the data folder, and recording,
// playing, saving, running several times and deleting them. User-interface thread only.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class WindowHost;

// One step: an editing-control message (kind 0) or a command (kind 1). A fresh step has every number 0,
// every text empty and every flag false but wrapAround.
struct MacroStep {
    int kind = 0;
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
    bool hasText = false;
    std::string text;  // UTF-8; passed as a pointer to it when played
    uint32_t command = 0;
    // The find options of a Find Next or Find Previous step, put back before it runs.
    bool hasFindState = false;
    std::string findText;
    std::string replaceText;
    bool matchCase = false;
    bool wholeWord = false;
    bool wrapAround = true;
    bool inSelection = false;
    int searchMode = 0;  // 0 normal, 1 extended, 2 regular expression
};

struct SavedMacro {
    std::wstring name;
    std::vector<MacroStep> steps;
};

// True while a macro is being recorded.
extern bool MacroRecording;
// The steps of the current or last recording.
extern std::vector<MacroStep> RecordedMacro;
// The saved macros, in the order of their command ids (5850 and up); names unique ignoring case.
extern std::vector<SavedMacro> SavedMacros;

// ---- Steps and the file ----

// TAB, LF, CR, backslash and "|" as "\t", "\n", "\r", "\\" and "\p", and a space at either end as "\s"
// (the INI reader trims values); UnescapeStepText turns them back, any other "\x" into x.
std::string EscapeStepText(std::string_view text);
std::string UnescapeStepText(std::string_view text);
// "S|message|wParam|lParam" or "S|message|wParam|s<text>"; "C|Name" with "|flags|find|replace" for the
// find commands ("?" for an id without a row).
std::wstring MacroStepText(const MacroStep& step);
// True with the step filled when the text is a well-formed step that can be played: a message step
// only for a message the editing control records, with numbers and text where that message takes them;
// a command step only for a command of the table.
bool ParseMacroStep(std::wstring_view text, MacroStep& step);
// Whether the control records this message step and it can be sent as it stands.
bool PlayableMessageStep(const MacroStep& step);

// The most steps a macro holds: a longer one in the file is not loaded (and kept in the file), and a
// recording stops when it reaches it.
constexpr size_t kMaxMacroSteps = 100000;

// The path of "macros.ini".
std::wstring MacrosPath();
// Fills SavedMacros from the file (none when it cannot be read: that is told once, KeptFile.h, and the
// file is then not written in this run). A file another program held is read again by whatever needs
// the saved macros next (the functions below, the dialogs, a saved macro's command): the macros it
// holds then come first, before those saved meanwhile.
void LoadMacros();
// LoadMacros on a worker thread, as start-up does it, so that a large file does not hold the first
// window: whatever needs the saved macros first waits for the reading to end, and then says in the
// latest window what was left out.
void StartLoadingMacros();
// What the last reading has to say: the macros it left out for their length (empty when none).
std::wstring MacroLoadNotice();
// Writes every saved macro to the file, replacing it, and the macros left out for their length as the
// file has them (unless a saved macro of the same name took their place); what another program changed
// in the file since it was read is merged section by section
// (the saved macros then hold the merge). False when it could not be written, was left alone for not
// being read whole, or waits for another program that holds it (MacrosWaitForFile: it is written once
// that program lets go).
bool SaveMacros();
bool MacrosWaitForFile();
// Removes every saved macro of that name (ignoring case); the number removed. The file is not written.
size_t RemoveSavedMacro(std::wstring_view name);
std::vector<std::wstring> MacroNames();
// Plays the saved macro at the index once; nothing when there is none.
void PlaySavedMacro(WindowHost* frame, size_t index);

// ---- Recording and playing ----

// Macro.Record: starts recording on both panes of the window, or stops it in every window.
void ToggleMacroRecording(WindowHost* frame);
// SCN_MACRORECORD of an editing view.
void RecordMacroMessage(unsigned message, WPARAM wParam, LPARAM lParam);
// Between a pause (true) and its end (false) the editing control's messages are not recorded: the
// editing help that a typed character sets off is not a step of its own, as the character played back
// sets it off again. Pauses nest.
void PauseMacroRecording(bool pause);
// A recordable command about to run; Find Next and Find Previous keep the find options.
void RecordMacroCommand(int id);
// Plays the steps on the window's active view, each run one undo step: times runs, or until the end of
// the file (stopping when a run changes nothing, at 1,000,000 runs at most). Stops when a step closes
// the window. "Macro ran %d times." after two runs or more. Between steps it looks at the queue
// (QueueWatch.h): Esc stops it with a notice, a window asked to close stops it and then closes; a play
// that lasts shows its progress in the status bar.
void PlayMacro(WindowHost* frame, const std::vector<MacroStep>& steps, int times, bool untilEnd);
constexpr int kMaxMacroRuns = 1000000;

// Macro.Save, Macro.RunMultiple and Macro.Manage.
void SaveMacroDialog(WindowHost* frame);
void RunMacroMultipleDialog(WindowHost* frame);
void DeleteMacroDialog(WindowHost* frame);
// The remembered choices of the Run a Macro Multiple Times dialog.
struct RunMultipleChoices {
    int entry = 0;  // 0 the recorded macro, n the saved macro n - 1
    int mode = 0;   // 0 a number of times, 1 until the end of the file
    int times = 2;
};
extern RunMultipleChoices RunMultipleRemembered;
