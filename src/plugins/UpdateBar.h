// The update bar at the top of every window while a newer version is pending: "Orvane {0} is available.
// You have {1}." with a button to the update dialog ("Update..." or "Details...") and "Not Now".
#pragma once
#include <windows.h>

#include <string>

class Frame;

namespace update {

// The places of the bar's children inside a bar of the given width.
struct UpdateBarPlaces {
    int height = 0;
    RECT label{}, action{}, notNow{};
};
// The bar's layout from its measured texts: the text height, and the widths of the two button texts.
UpdateBarPlaces UpdateBarGeometry(int width, int dpi, int textHeight, int actionTextWidth, int notNowTextWidth);

// The label of the window's bar, or null when it has none.
HWND UpdateBarLabel(Frame* frame);
// The label's text for the pending version.
std::wstring UpdateBarText(const std::wstring& version);

}  // namespace update

namespace ext {
// Shows, hides or places the window's update bar, taking its part off the top of the area.
void LayoutUpdateBar(Frame* frame, RECT& area);
// The window's update bar, or null.
HWND UpdateBarOf(Frame* frame);
// Detaches and destroys the bar of a window being destroyed and forgets it.
void UpdateBarFrameClosed(Frame* frame);
}  // namespace ext
