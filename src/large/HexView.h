// The hex view of a pane, as the main window sees it. Until the hex view exists no pane shows one.
#pragma once
#include <windows.h>

class Frame;

class HexView {
public:
    HWND hwnd = nullptr;

    // The pane's hex view, or null.
    static HexView* For(Frame* frame, int pane, bool create);
    // Decides for both panes whether the hex view is shown over the editor, and places it.
    static void Place(Frame* frame);
    // The active pane's hex view exists and is visible.
    static bool Shown(Frame* frame);
    static void Toggle(Frame* frame);
    // The pane's hex view window while it is shown, else null.
    static HWND WindowOf(Frame* frame, int pane);
    // Runs an editing command in the focused hex view; false when it did not.
    static bool Command(Frame* frame, int id);

    void ApplyFont();
    void UpdateScroll();
};
