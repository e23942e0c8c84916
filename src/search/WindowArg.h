// A window handed to the functions of other folders that still take the editor's Frame (large-file
// mode's search and go-to, the AI review's state): it converts to the Frame of the same window, and to
// the WindowHost they take once they are moved onto it. Kept to those calls; it goes when they take
// the WindowHost.
#pragma once

class Frame;
class WindowHost;

class WindowArg {
public:
    explicit WindowArg(WindowHost* window) : window_(window) {}
    operator WindowHost*() const { return window_; }
    // The Frame of the window; null when it is not one of the windows any more.
    operator Frame*() const;

private:
    WindowHost* window_;
};
