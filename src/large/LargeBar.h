// The large-file scroll bar beside a pane's editor, as the main window sees it. Until large-file
// mode exists no pane has one.
#pragma once
#include <windows.h>

#include <vector>

class Frame;

struct LargeBar {
    Frame* owner = nullptr;
    int pane = 0;
    HWND hwnd = nullptr;

    // Recomputes and repaints the bar.
    void Update();
    // The bar of a window's pane, or null.
    static LargeBar* Of(Frame* frame, int pane);
};

// Every large-file scroll bar of the process.
std::vector<LargeBar*>& LargeBars();
