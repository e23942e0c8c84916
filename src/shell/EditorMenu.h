// The editor's context menu: editing commands for the window's mode and the active document, with
// the features' items on top (spelling suggestions) and below. A chosen entry runs as a command.
#pragma once
#include <windows.h>

#include <functional>

class Frame;
class EditorView;

// Appends the command with its label and shortcut, greyed and checked as the window says; nothing
// when the window's mode does not offer it.
void AppendContextItem(Frame* frame, HMENU menu, int id);

// Builds the menu for the view (one of the window's two editors); the caller destroys it.
HMENU BuildEditorMenu(Frame* frame, EditorView& view);

// Where the menu opens for a WM_CONTEXTMENU point (x and y -1: the keyboard asked, the caret's place).
// A mouse click without a selection first moves the caret to the clicked character.
POINT EditorMenuPoint(EditorView& view, POINT screen);

// A test seam for the popup: when set it is called with the built menu, the point and the owner in
// place of TrackPopupMenu and returns the chosen id (0: dismissed).
using EditorMenuTracker = std::function<int(HMENU menu, POINT screen, HWND owner)>;
void SetEditorMenuTrackerForTests(EditorMenuTracker tracker);
