#include "text/Compare.h"

std::map<Frame*, Comparison>& Comparisons() {
    static std::map<Frame*, Comparison> all;
    return all;
}

void ClearCompareMarks(Document*) {}
void CloseComparison(Frame* frame, int) { Comparisons().erase(frame); }
void CompareCommand(Frame*, int) {}
std::optional<std::pair<Document*, Document*>> ComparedDocs(Frame* frame) {
    auto it = Comparisons().find(frame);
    if (it == Comparisons().end()) return std::nullopt;
    return std::make_pair(it->second.docs[0], it->second.docs[1]);
}
void SyncCompareScroll(Frame*, Comparison*, int) {}
