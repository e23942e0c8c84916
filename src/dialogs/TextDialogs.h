// Two small hand-built dialogs: a one-line prompt and a read-only text window. Both are replaced by
// the hooks of Dialogs.h in tests.
#pragma once
#include <windows.h>

#include <string>

namespace dialogs {

// A modal dialog with one line of text and one edit field holding `value`. True on OK with the edited
// value; false (value unchanged) on Cancel, Esc or closing.
bool Prompt(HWND owner, const std::wstring& title, const std::wstring& text, std::wstring& value);

// Shows the text read-only in a modal, resizable window with Copy (the whole text to the clipboard)
// and Close; returns when it is closed.
void ShowText(HWND owner, const std::wstring& title, const std::wstring& text);

// The control ids of the two dialogs.
constexpr int kPromptText = 100;
constexpr int kPromptEdit = 101;
constexpr int kShowTextEdit = 110;
constexpr int kShowTextCopy = 111;

// The text with every line break made CR LF, as the edit control shows it.
std::wstring WithCrLf(const std::wstring& text);

}  // namespace dialogs
