/*
 * Starts a thread that owns a heap copy of its body and deletes it after the run.
 */
#include "base/Thread.h"

#include <windows.h>

#include <memory>
#include <system_error>

namespace {

DWORD WINAPI RunBody(void* parameter) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(parameter));
    (*body)();
    return 0;
}

}  // namespace

void StartDetachedThread(std::function<void()> body) {
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    HANDLE thread = CreateThread(nullptr, 0, RunBody, owned.get(), 0, nullptr);
    if (!thread) throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
    // From here RunBody deletes the body; had CreateThread failed, `owned` would still free it.
    owned.release();
    CloseHandle(thread);
}
