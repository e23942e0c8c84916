// The update bar at the top of every window while a newer version is pending: "Orvane {0} is available.
// You have {1}." with a button to the update dialog ("Update..." or "Details...") and "Not Now".
#pragma once
#include <windows.h>

#include <memory>
#include <string>

class WindowHost;
class WindowPart;

namespace update {

// The places of the bar's children inside a bar of the given width.
struct UpdateBarPlaces {
    int height = 0;
    RECT label{}, action{}, notNow{};
};
// The bar's layout from its measured texts: the text height, and the widths of the two button texts.
UpdateBarPlaces UpdateBarGeometry(int width, int dpi, int textHeight, int actionTextWidth, int notNowTextWidth);

// The label of the window's bar, or null when it has none.
HWND UpdateBarLabel(WindowHost* window);
// The label's text for the pending version.
std::wstring UpdateBarText(const std::wstring& version);

// The updates' part of a window: its bar, placed at the top, and Help > Check for Updates.
std::unique_ptr<WindowPart> MakeUpdatesPart(WindowHost& window);
// Tab, Enter and Esc on the bar's buttons; true when the key was used.
bool UpdateBarKeys(const MSG& msg);

}  // namespace update

namespace ext {
// The window's update bar, or null.
HWND UpdateBarOf(WindowHost* window);
}  // namespace ext
