// The Filter Lines bar of a pane and the line filter of a document, as the main window sees them.
// Until line filtering exists, no document has a filter and no pane has a bar: every call answers
// "nothing to do" and the window lays itself out without bars.
#pragma once
#include <windows.h>

#include <optional>
#include <vector>

class Frame;
class Document;
struct SCNotification;

// A document's line-filter state (held by the document through a shared pointer).
struct LineFilter {};

// One filter bar of one pane of one window.
struct FilterBar {
    Frame* owner = nullptr;
    int pane = 0;
    HWND hwnd = nullptr;
    HWND edit = nullptr;  // the bar's edit box
    HWND list = nullptr;  // its optional list child
    int height = 0;       // 0 while hidden
    int rows = 1;         // the rows its controls wrap into
    bool shown = false;
    bool pending = false;        // a 0x8061 update is waiting
    bool selectionMoved = false;

    // The pane's bar, or null (the bar is made on demand only where filtering exists).
    static FilterBar* For(Frame* frame, int pane, bool create);
    // The rows the controls wrap into at that width, moving them when asked.
    int Flow(int width, bool move);
    // After a caret, text or scroll change of the pane's view: marks the bar and posts at most one update.
    void PostUpdate(bool selectionChanged);
};

// Every filter bar of the process.
std::vector<FilterBar*>& FilterBars();

namespace filter {
// Height of the pane's filter bar in pixels; 0 when its document has no line filter.
int BarHeight(Frame* frame, int pane);
// Cancels the filter jobs and destroys the bars of a window being destroyed.
void CloseFrame(Frame* frame);
// Re-attaches each pane's bar to the document the pane now shows (every tab switch).
void Refresh(Frame* frame);
bool Command(Frame* frame, int id);
std::optional<bool> CommandChecked(Frame* frame, int id);
std::optional<bool> CommandEnabled(Frame* frame, int id);
void OnModified(Frame* frame, Document* doc, const SCNotification& notification);
bool PreTranslate(const MSG& msg);
}  // namespace filter
