// The questions and dialogs that saving and the window's commands show: the save question, a
// question with custom buttons, the Save As dialog and the error box. Each goes through a hook that
// a test can replace; the defaults are the dialogs module's.
#pragma once
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class Document;
class Frame;

namespace savedlg {

// IDYES (6) save, IDNO (7) don't save, IDCANCEL (2) cancel.
using AskSaveHook = std::function<int(Frame* frame, Document* doc)>;
// The index of the chosen button, -1 for Cancel or closing.
using AskHook = std::function<int(HWND owner, const std::wstring& instruction, const std::wstring& content,
                                  const std::vector<std::wstring>& buttons, int defaultButton)>;
// The chosen path, empty when cancelled. May change the document's encoding (and clear its binary flag).
using SaveAsHook = std::function<std::wstring(HWND owner, Document* doc, const std::wstring& title)>;
// The typed answer, or nothing when cancelled.
using PromptHook = std::function<std::optional<std::wstring>(HWND owner, const std::wstring& title,
                                                             const std::wstring& text, const std::wstring& initial)>;
using ShowErrorHook = std::function<void(HWND owner, const std::wstring& instruction, const std::wstring& content)>;

struct Hooks {
    AskSaveHook askSave;
    AskHook ask;
    SaveAsHook saveAs;
    ShowErrorHook showError;
    PromptHook prompt;
    std::function<void(HWND owner, const std::wstring& title, const std::wstring& text)> showText;
    // One file to open (title, filter name, filter pattern); empty when cancelled.
    std::function<std::wstring(HWND owner, const std::wstring& title, const std::wstring& filterName,
                               const std::wstring& pattern)>
        openFile;
};

// The current hooks; an empty one uses the built-in dialog.
Hooks& CurrentHooks();
// Puts every hook back to the built-in dialogs.
void ResetHooks();

// The save question's task dialog: "Do you want to save changes to {0}?" with Save, Don't Save, Cancel.
int AskSave(Frame* frame, Document* doc);
// The default of Ask that makes Cancel the button Enter presses.
constexpr int kCancelDefault = -1;
// A question with one button per caption and Cancel; the default is the caption at `defaultButton`, or
// Cancel for kCancelDefault. The index of the chosen caption, -1 for Cancel or closing.
int Ask(HWND owner, const std::wstring& instruction, const std::wstring& content,
        const std::vector<std::wstring>& buttons, int defaultButton = 0);
std::wstring SaveDocumentAs(HWND owner, Document* doc, const std::wstring& title);
void ShowError(HWND owner, const std::wstring& instruction, const std::wstring& content);
// Asks for one existing file to open; empty when cancelled.
std::wstring OpenFile(HWND owner, const std::wstring& title, const std::wstring& filterName,
                      const std::wstring& pattern);
// A long read-only text (help texts).
void ShowText(HWND owner, const std::wstring& title, const std::wstring& text);
// A one-line question: the typed answer, or nothing when cancelled.
std::optional<std::wstring> Prompt(HWND owner, const std::wstring& title, const std::wstring& text,
                                   const std::wstring& initial);

// Whether one of the questions or dialogs above is open: its message loop runs, and what the window
// does from there must not close documents that the code around the question still holds.
bool QuestionOpen();

// The name a question shows for a document: its virtual title, its remote name, its file name, or
// "Untitled {0}".
std::wstring QuestionName(const Document* doc);

}  // namespace savedlg
