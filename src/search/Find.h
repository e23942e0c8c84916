// Find, replace, find in files and go to line, as the main window calls them. Until the search
// dialogs exist these do nothing.
#pragma once
#include <windows.h>

class Frame;

// The window's side of message 0x8002: a batch of Find in Files results.
void ApplyFindBatch(Frame* frame, LPARAM batch);
// direction: 0 forwards, 1 backwards.
void FindAgain(Frame* frame, int direction);
void FindSelection(Frame* frame, int direction);
// which: 0 line, 1 offset.
void GoToLineOrOffset(Frame* frame, int which);
// tab: 0 Find, 1 Replace, 2 Find in Files, 3 Mark.
void ShowFindDialog(Frame* frame, int tab);
// direction: 0 next, 1 previous.
void StepFindResult(Frame* frame, int direction);
