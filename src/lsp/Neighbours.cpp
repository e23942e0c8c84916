/*
 * Passes calls from code that knows only WindowHost on to features that take a Frame; a null
 * window gives null, false or no action.
 */
#include "lsp/Neighbours.h"

#include "document/Marks.h"
#include "large/HexView.h"
#include "shell/Frame.h"
#include "text/Compare.h"

namespace neighbours {

namespace {

// Every window is a Frame; the features below take it as one.
Frame* AsFrame(WindowHost* window) { return static_cast<Frame*>(window); }

}  // namespace

HWND HexWindow(WindowHost* window, int pane) { return window ? HexView::WindowOf(window, pane) : nullptr; }

bool Comparing(WindowHost* window) { return window && ComparedDocs(AsFrame(window)) != nullptr; }

void CompareWithHead(WindowHost* window, Document* doc, std::string_view committed) {
    // The leading :: names the global function, not this one of the same name.
    if (window) ::CompareWithHead(AsFrame(window), doc, committed);
}

WindowHost* WindowOf(const marks::Hover& hover) { return hover.frame; }

void ForgetDwell(WindowHost* window) {
    if (window) marks::ForgetFrame(AsFrame(window));
}

}  // namespace neighbours
