#include "panels/PanelHost.h"

PanelHost::PanelHost(Frame* frame) : frame_(frame) {}
PanelHost::~PanelHost() = default;

void PanelHost::Show(PanelKind, bool) {}
Panel* PanelHost::Get(PanelKind kind, bool) {
    return kind >= 0 && kind < kPanelKindCount ? panels_[kind].get() : nullptr;
}
bool PanelHost::IsShown(PanelKind) const { return false; }
void PanelHost::HideAll() {}
void PanelHost::ApplyMode() {}
void PanelHost::ActiveDocumentChanged(Document*) {}
void PanelHost::DocumentClosed(Document* doc) {
    ForEachPanel([&](Panel& p) { p.DocumentClosed(doc); });
}
void PanelHost::Layout(RECT&, RECT& leftSplitter, RECT& rightSplitter, RECT& bottomSplitter) {
    leftSplitter = rightSplitter = bottomSplitter = RECT{};
}
void PanelHost::UpdateFonts(bool) {}
void PanelHost::MeasureTabs(int) {}
