// A window handed to functions of other folders that still take the editor's Frame (the assistant's
// answer, the comparison, opening files in a window): it converts to the Frame of the same window, and
// to the WindowHost they take once they are moved onto it. Kept to those calls.
#pragma once

class Frame;
class WindowHost;

namespace preview {

class WindowArg {
public:
    explicit WindowArg(WindowHost* window) : window_(window) {}
    operator WindowHost*() const { return window_; }
    // The Frame of the window; null when it is not one of the windows any more.
    operator Frame*() const;

private:
    WindowHost* window_;
};

}  // namespace preview
