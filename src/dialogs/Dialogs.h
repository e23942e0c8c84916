// The program's common dialogs: questions and message boxes as task dialogs, and the open-file dialog
// with its encoding choice. Tests replace them through SetHooksForTests so that nothing is shown.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "document/Encoding.h"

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

// Replacements of the dialogs for tests; a null member leaves that dialog as it is.
enum class MessageKind { Error, Info };
struct Hooks {
    int (*ask)(HWND owner, const std::wstring& instruction, const std::wstring& content,
               const std::vector<std::wstring>& buttons) = nullptr;
    void (*message)(MessageKind kind, HWND owner, const std::wstring& instruction,
                    const std::wstring& content) = nullptr;
    std::vector<std::wstring> (*openFiles)(HWND owner, const std::wstring& startFolder, bool multiple,
                                           std::optional<Encoding>* encoding) = nullptr;
};
// The hooks stay in force until replaced; null restores the real dialogs.
void SetHooksForTests(const Hooks* hooks);

}  // namespace dialogs
