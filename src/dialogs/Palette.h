// The command palette, as the window's commands call it. Until it exists a notice stands in for it.
#pragma once
#include <string>

class Frame;

// Shows the palette over the window with the text typed in: "@" starts it in symbol mode, an empty
// text in command mode.
void ShowPalette(Frame* frame, const std::wstring& initialText);
