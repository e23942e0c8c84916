#include "plugins/UpdateBar.h"

namespace ext {
void LayoutUpdateBar(Frame*, RECT&) {}
HWND UpdateBarOf(Frame*) { return nullptr; }
void UpdateBarFrameClosed(Frame*) {}
}  // namespace ext
