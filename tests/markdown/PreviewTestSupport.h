// Shared by the tests of the preview pane.
#pragma once
#include <windows.h>

#include <functional>

#include "markdown/Preview.h"
#include "support/TestSupport.h"

namespace testsupport {

// Runs the window's messages until the condition holds, waiting for messages between; false when that
// takes longer than a generous bound (what a render thread was to post never came).
inline bool PumpUntil(const std::function<bool()>& done) {
    const ULONGLONG giveUp = GetTickCount64() + 30000;
    for (;;) {
        Pump();
        if (done()) return true;
        if (GetTickCount64() > giveUp) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
}

// Runs the window's messages until the pane's renders have come back from their threads and reached
// its engine.
inline bool RendersLanded(Preview* pane) {
    return PumpUntil([pane] { return !pane->Rendering() && pane->renderThreads.empty(); });
}

}  // namespace testsupport
