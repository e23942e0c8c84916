// The compare view of a window, as the rest of the program sees it. Until comparing exists no
// window has a comparison.
#pragma once
#include <windows.h>

#include <map>
#include <optional>
#include <utility>

class Frame;
class Document;

// The comparison shown in a window.
struct Comparison {
    Document* docs[2] = {nullptr, nullptr};
    ULONGLONG ignoreScrollUntil[2] = {0, 0};  // per side: scroll reports before this tick are echoes
};

// The comparisons of all windows, by window.
std::map<Frame*, Comparison>& Comparisons();

// Removes the compare decorations of a document.
void ClearCompareMarks(Document* doc);
// Ends the window's comparison and restores the window as it was before it.
void CloseComparison(Frame* frame, int how);
// Runs one of the Compare commands 1282-1286.
void CompareCommand(Frame* frame, int id);
// The two documents of the window's comparison, or none.
std::optional<std::pair<Document*, Document*>> ComparedDocs(Frame* frame);
void SyncCompareScroll(Frame* frame, Comparison* comparison, int side);
