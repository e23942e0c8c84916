#include "large/HexView.h"

HexView* HexView::For(Frame*, int, bool) { return nullptr; }
void HexView::Place(Frame*) {}
bool HexView::Shown(Frame*) { return false; }
void HexView::Toggle(Frame*) {}
HWND HexView::WindowOf(Frame*, int) { return nullptr; }
bool HexView::Command(Frame*, int) { return false; }
void HexView::ApplyFont() {}
void HexView::UpdateScroll() {}
