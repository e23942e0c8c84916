#include "search/Filter.h"

FilterBar* FilterBar::For(Frame*, int, bool) { return nullptr; }

int FilterBar::Flow(int, bool) { return rows; }

void FilterBar::PostUpdate(bool selectionChanged) {
    if (!shown || !hwnd) return;
    if (selectionChanged) selectionMoved = true;
    if (!pending) {
        pending = true;
        PostMessageW(hwnd, WM_APP + 0x61, 0, 0);
    }
}

std::vector<FilterBar*>& FilterBars() {
    static std::vector<FilterBar*> bars;
    return bars;
}

namespace filter {
int BarHeight(Frame*, int) { return 0; }
void CloseFrame(Frame*) {}
void Refresh(Frame*) {}
bool Command(Frame*, int) { return false; }
std::optional<bool> CommandChecked(Frame*, int) { return std::nullopt; }
std::optional<bool> CommandEnabled(Frame*, int) { return std::nullopt; }
void OnModified(Frame*, Document*, const SCNotification&) {}
bool PreTranslate(const MSG&) { return false; }
}  // namespace filter
