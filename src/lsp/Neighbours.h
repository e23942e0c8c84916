// What the language client and Git ask of the window's other features and of the dwell point: whether
// a pane shows the hex view, whether the window compares two documents, the window a hover point lies
// in. Those features still take the shell's window type, which only Neighbours.cpp sees; everything
// else of lsp/ and git/ works on a WindowHost.
#pragma once
#include <windows.h>

#include <string_view>

class Document;
class WindowHost;
namespace marks {
struct Hover;
}

namespace neighbours {

// The pane's hex view window while it is shown, else null.
HWND HexWindow(WindowHost* window, int pane);
// Whether the window compares two documents (both still open).
bool Comparing(WindowHost* window);
// Shows the document beside its text at HEAD, as a comparison in the window.
void CompareWithHead(WindowHost* window, Document* doc, std::string_view committed);
// The window the hover point lies in, or null.
WindowHost* WindowOf(const marks::Hover& hover);
// The window goes: the dwell point and the hover tip's view are forgotten when they are its own.
void ForgetDwell(WindowHost* window);

}  // namespace neighbours
