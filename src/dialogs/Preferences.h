// The Preferences and Mode Preferences dialogs, as the window's commands call them. Until the
// dialogs exist each shows a notice in the window instead.
#pragma once

class Frame;

namespace dialogs {
void Preferences(Frame* frame);
void ModePreferences(Frame* frame);
}  // namespace dialogs
