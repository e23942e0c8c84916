// The WebView2 engine of the preview. Until it is built the runtime counts as never available: the
// engine made here answers false to Start, and the pane falls back to MSHTML.
#pragma once
#include <windows.h>

#include <memory>

#include "markdown/PreviewBrowser.h"

namespace preview {
std::unique_ptr<Browser> CreateEdge(Events& events, HWND parent);
}  // namespace preview
