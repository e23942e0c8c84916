// What the compare view asks of its neighbouring features in a window, which still take the shell's
// window type: the one place of this folder that knows it.
#pragma once

class WindowHost;

namespace neighbours {

// The window's git marks and language-server document follow what it shows now (a comparison opened
// or closed).
void RefreshContext(WindowHost* window);
// Ends the window's AI review, if one is pending (its comparison closed).
void EndReview(WindowHost* window);
// The window's Markdown preview, if it has one, shows the active document again.
void UpdatePreview(WindowHost* window);

}  // namespace neighbours
