// The program's common dialogs: questions and message boxes as task dialogs, the open and save
// dialogs with their encoding choice, the folder picker, the font dialog and the About box (the
// prompt and the text window are in TextDialogs.h). Tests replace them all through SetHooksForTests
// so that nothing is shown.
#pragma once
#include <windows.h>
#include <commdlg.h>
// The system's name for its font dialog would otherwise rename ours.
#undef ChooseFont

#include <optional>
#include <string>
#include <vector>

#include "document/Encoding.h"

class Document;

namespace dialogs {

// A modal question with one push button per text (the first is the default) and Cancel. Returns the
// index of the chosen text button; -1 for Cancel, for closing the dialog and when it cannot be shown.
int Ask(HWND owner, const std::wstring& instruction, const std::wstring& content,
        const std::vector<std::wstring>& buttons);

// An error box (error icon, OK) owned by the window; the content line is left out when empty.
void ShowError(HWND owner, const std::wstring& instruction, const std::wstring& content);
// The same with the information icon.
void ShowInfo(HWND owner, const std::wstring& instruction, const std::wstring& content);

// The open-file dialog. Every chosen file must exist; several may be chosen with `multiple`. An empty
// start folder lets the dialog pick the last folder used. With `encoding` the dialog has an
// "Encoding:" box whose first choice is "Auto-detect" (no value) followed by EncodingList(). Returns
// the chosen paths, empty when cancelled.
std::vector<std::wstring> OpenFiles(HWND owner, const std::wstring& startFolder, bool multiple,
                                    std::optional<Encoding>* encoding, const std::wstring& title = {},
                                    const std::wstring& filterName = {}, const std::wstring& filterPattern = {});

// The texts of the encoding box, in order: "Auto-detect" and then the label of each EncodingList() row.
std::vector<std::wstring> EncodingBoxChoices();

// The save dialog for a document: it suggests the document's file name, asks before overwriting and
// has an "Encoding:" box set to the document's encoding. When a path is chosen with another encoding,
// the document takes that encoding and is no longer treated as binary. Empty when cancelled.
std::wstring SaveDocumentAs(HWND owner, Document* doc, const std::wstring& title);

// The save dialog (it asks before overwriting). The filter is offered before "All files" when both its
// name and pattern are given; the default extension is added to a name typed without one; an empty
// start folder lets the dialog pick the last folder used. Empty when cancelled.
std::wstring SaveFile(HWND owner, const std::wstring& suggestedName, const std::wstring& title,
                      const std::wstring& filterName, const std::wstring& filterPattern,
                      const std::wstring& defaultExtension, const std::wstring& startFolder);

// The folder picker; an empty start folder means the last folder used. Empty when cancelled.
std::wstring PickFolder(HWND owner, const std::wstring& startFolder, const std::wstring& title);

// The system font dialog for screen fonts, starting from the face and the size (tenths of a point).
// True on OK, with both updated; unchanged otherwise.
bool ChooseFont(HWND owner, std::wstring& face, int& sizeTenths);

// The About box: product name, version and copyright line.
void About(HWND owner);
// The texts the About box shows: its instruction and its content.
std::wstring AboutTitle();
std::wstring AboutText();

// Replacements of the dialogs for tests; a null member leaves that dialog as it is.
enum class MessageKind { Error, Info };
struct Hooks {
    int (*ask)(HWND owner, const std::wstring& instruction, const std::wstring& content,
               const std::vector<std::wstring>& buttons) = nullptr;
    void (*message)(MessageKind kind, HWND owner, const std::wstring& instruction,
                    const std::wstring& content) = nullptr;
    std::vector<std::wstring> (*openFiles)(HWND owner, const std::wstring& startFolder, bool multiple,
                                           std::optional<Encoding>* encoding) = nullptr;
    // The save dialog of a document: the suggested name and, in and out, the encoding of its box.
    std::wstring (*saveDocumentAs)(HWND owner, const std::wstring& title, const std::wstring& suggestedName,
                                   Encoding& encoding) = nullptr;
    std::wstring (*saveFile)(HWND owner, const std::wstring& suggestedName, const std::wstring& title,
                             const std::wstring& filterName, const std::wstring& filterPattern,
                             const std::wstring& defaultExtension, const std::wstring& startFolder) = nullptr;
    std::wstring (*pickFolder)(HWND owner, const std::wstring& startFolder, const std::wstring& title) = nullptr;
    bool (*chooseFont)(HWND owner, std::wstring& face, int& sizeTenths) = nullptr;
    bool (*prompt)(HWND owner, const std::wstring& title, const std::wstring& text, std::wstring& value) = nullptr;
    void (*showText)(HWND owner, const std::wstring& title, const std::wstring& text) = nullptr;
    void (*about)(HWND owner) = nullptr;
};
// The hooks in force, or null.
const Hooks* CurrentHooks();
// The hooks stay in force until replaced; null restores the real dialogs.
void SetHooksForTests(const Hooks* hooks);

}  // namespace dialogs
