// A screen reader's read of a window, as one in another program makes it, for tests of a window's thread
// that is busy meanwhile: the first call is a message sent to the window, every call after it reaches
// the window's thread through COM.
#pragma once
#include <windows.h>
#include <oleacc.h>

#include <atomic>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace testsupport {

struct ScreenRead {
    HRESULT object = E_FAIL;
    long children = -1;
    std::vector<std::wstring> names;  // of the children, in order
    std::atomic<bool> done{false};
};

// From a thread of COM's multi-threaded apartment: the window's object, its name and children, and each
// child's name and value.
inline void ReadLikeAScreenReader(HWND window, ScreenRead& read) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IAccessible* object = nullptr;
    read.object =
        AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible, reinterpret_cast<void**>(&object));
    if (SUCCEEDED(read.object) && object) {
        BSTR text = nullptr;
        object->get_accName(ChildId(CHILDID_SELF), &text);
        SysFreeString(text);
        object->get_accChildCount(&read.children);
        for (long id = 1; id <= read.children; ++id) {
            text = nullptr;
            object->get_accName(ChildId(id), &text);
            read.names.push_back(text ? std::wstring(text, SysStringLen(text)) : std::wstring());
            SysFreeString(text);
            text = nullptr;
            object->get_accValue(ChildId(id), &text);
            SysFreeString(text);
        }
        object->Release();
    }
    CoUninitialize();
    read.done = true;
}

// Whether a reader's next call waits for this thread: its first message, or a call COM posted to its
// own window of the thread.
inline bool ReaderCallWaits() {
    if (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) return true;
    const DWORD thread = GetCurrentThreadId();
    MSG msg;
    for (HWND com = nullptr; (com = FindWindowExW(HWND_MESSAGE, com, L"OleMainThreadWndClass", nullptr));)
        if (GetWindowThreadProcessId(com, nullptr) == thread &&
            PeekMessageW(&msg, com, 0, 0, PM_NOREMOVE | PM_QS_POSTMESSAGE))
            return true;
    return false;
}

}  // namespace testsupport
