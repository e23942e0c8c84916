// The update bar that offers a new version at the top of a window, as the window sees it. Until the
// updater shows one, no window has a bar and it takes no room.
#pragma once
#include <windows.h>

class Frame;

namespace ext {
// Shows, hides or places the window's update bar, taking its part off the top of the area.
void LayoutUpdateBar(Frame* frame, RECT& area);
// The window's update bar, or null.
HWND UpdateBarOf(Frame* frame);
// Detaches and destroys the bar of a window being destroyed and forgets it.
void UpdateBarFrameClosed(Frame* frame);
}  // namespace ext
