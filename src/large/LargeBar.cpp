#include "large/LargeBar.h"

void LargeBar::Update() {
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
}

LargeBar* LargeBar::Of(Frame* frame, int pane) {
    for (LargeBar* bar : LargeBars())
        if (bar->owner == frame && bar->pane == pane) return bar;
    return nullptr;
}

std::vector<LargeBar*>& LargeBars() {
    static std::vector<LargeBar*> bars;
    return bars;
}
