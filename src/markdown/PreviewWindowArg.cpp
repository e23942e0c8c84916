#include "markdown/PreviewWindowArg.h"

#include <vector>

#include "shell/App.h"
#include "shell/Host.h"

namespace preview {

WindowArg::operator Frame*() const {
    // host::Windows() lists the App's frames, in their order.
    const std::vector<WindowHost*> windows = host::Windows();
    for (size_t i = 0; i < windows.size() && i < TheApp.frames.size(); ++i)
        if (windows[i] == window_) return TheApp.frames[i];
    return nullptr;
}

}  // namespace preview
