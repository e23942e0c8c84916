// The clipboard history: texts copied while a window is in Expert mode, newest first.
#pragma once
#include <string>
#include <vector>

class Frame;

namespace ext {
// The history of this run, newest first.
std::vector<std::wstring>& ClipboardHistory();
// Moves an equal older entry to the front or puts the text there, keeps at most the setting
// Clipboard/Max entries and refreshes every open Clipboard History panel.
void AddToClipboardHistory(const std::wstring& text);
// Shows the history as a popup at the caret of the window's active view and pastes the chosen entry;
// with an empty history a notice says so.
void ShowClipboardHistoryMenu(Frame* frame);
// The menu text of a history entry: its first line, cut to 60 characters with "...", every "&"
// doubled.
std::wstring ClipboardMenuText(const std::wstring& entry);
}  // namespace ext
