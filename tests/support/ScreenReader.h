// A screen reader's read of a window, as one in another program makes it, for tests of a window's thread
// that is busy meanwhile: the first call is a message sent to the window, every call after it reaches
// the window's thread through COM. And a walk of a whole window, as tools that explore one make it.
#pragma once
#include <windows.h>
#include <oleacc.h>

#include <algorithm>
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

// What a walk of a whole window found (WalkLikeAnExplorer).
struct WindowWalk {
    int nodes = 0;            // of the MSAA tree
    size_t longestName = 0;   // of any node, in code units
    size_t longestValue = 0;
    struct Text {
        HWND window;
        LRESULT length;       // the answer to WM_GETTEXTLENGTH
        std::wstring text;    // WM_GETTEXT of as much as that
    };
    std::vector<Text> texts;  // of every child window
    std::atomic<bool> done{false};
};

namespace walk {

constexpr int kMostNodes = 300;

inline void Visit(IAccessible* object, LONG id, int depth, WindowWalk& walk) {
    if (++walk.nodes > kMostNodes) return;
    BSTR text = nullptr;
    if (SUCCEEDED(object->get_accName(ChildId(id), &text)) && text)
        walk.longestName = std::max<size_t>(walk.longestName, SysStringLen(text));
    SysFreeString(text);
    text = nullptr;
    if (SUCCEEDED(object->get_accValue(ChildId(id), &text)) && text)
        walk.longestValue = std::max<size_t>(walk.longestValue, SysStringLen(text));
    SysFreeString(text);
    VARIANT role;
    VariantInit(&role);
    object->get_accRole(ChildId(id), &role);
    VariantClear(&role);
    long count = 0;
    if (id != CHILDID_SELF || depth >= 6 || FAILED(object->get_accChildCount(&count)) || count <= 0) return;
    std::vector<VARIANT> children(static_cast<size_t>(std::min<long>(count, kMostNodes)));
    long got = 0;
    if (FAILED(AccessibleChildren(object, 0, static_cast<LONG>(children.size()), children.data(), &got))) return;
    for (long i = 0; i < got; ++i) {
        VARIANT& child = children[static_cast<size_t>(i)];
        IAccessible* inner = nullptr;
        if (child.vt == VT_DISPATCH && child.pdispVal &&
            SUCCEEDED(child.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&inner))) && inner) {
            Visit(inner, CHILDID_SELF, depth + 1, walk);
            // A child window's object: then its client, which holds what the window shows (the window
            // object's own child where the system lists one).
            HWND window = nullptr;
            IAccessible* client = nullptr;
            if (SUCCEEDED(WindowFromAccessibleObject(inner, &window)) && window &&
                SUCCEEDED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                                     reinterpret_cast<void**>(&client))) &&
                client) {
                Visit(client, CHILDID_SELF, depth + 1, walk);
                client->Release();
            }
            inner->Release();
        } else if (child.vt == VT_I4) {
            Visit(object, child.lVal, depth + 1, walk);
        }
        VariantClear(&child);
    }
}

}  // namespace walk

// From a thread of COM's multi-threaded apartment, as tools that explore a whole window do: the
// window's MSAA tree from its client object down (each node's name, value and role; a child window's
// object, then its client), and every child window's text: WM_GETTEXTLENGTH, then WM_GETTEXT of as
// much as that said.
inline void WalkLikeAnExplorer(HWND window, WindowWalk& walk) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IAccessible* root = nullptr;
    if (SUCCEEDED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                             reinterpret_cast<void**>(&root))) &&
        root) {
        walk::Visit(root, CHILDID_SELF, 0, walk);
        root->Release();
    }
    std::vector<HWND> children;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    for (HWND child : children) {
        DWORD_PTR length = 0;
        if (!SendMessageTimeoutW(child, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 60000, &length)) continue;
        std::wstring text(length + 1, L'\0');
        DWORD_PTR got = 0;
        SendMessageTimeoutW(child, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL, 60000,
                            &got);
        text.resize(std::min<size_t>(got, length));
        walk.texts.push_back({child, static_cast<LRESULT>(length), std::move(text)});
    }
    CoUninitialize();
    walk.done = true;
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
