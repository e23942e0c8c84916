// The clipboard history: texts copied while a window is in Expert mode, newest first.
#pragma once
#include <string>
#include <vector>

namespace ext {
// The history of this run, newest first.
std::vector<std::wstring>& ClipboardHistory();
// Moves an equal older entry to the front or puts the text there, keeps at most the setting
// Clipboard/Max entries and refreshes every open Clipboard History panel.
void AddToClipboardHistory(const std::wstring& text);
}  // namespace ext
