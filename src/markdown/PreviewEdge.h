// The WebView2 engine of the preview: the page in a WebView2 controller that is a child of the pane's
// window, served from the virtual origin and driven by the page protocol. The runtime is found at run
// time; without it Start answers false and the pane keeps MSHTML.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>

#include "markdown/PreviewBrowser.h"

namespace preview {

std::unique_ptr<Browser> CreateEdge(Events& events, HWND parent);

// Where the mouse cursor is, in screen coordinates; tests put a position of their own in its place
// (an empty function restores the real one).
void SetCursorSourceForTests(std::function<POINT()> source);

}  // namespace preview
