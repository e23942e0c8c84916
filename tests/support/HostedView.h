// An editing view in a plain host window of its own (hidden until shown), for tests of what a view does
// with its control without a program's window around it. At the end the view lets its document go and
// the host window goes.
#pragma once
#include <windows.h>

#include "document/EditorView.h"

namespace testsupport {

struct HostedView {
    HWND parent = nullptr;
    EditorView view;

    // Makes the host window and the view in it (after the settings it reads are in place); false when
    // either could not be made.
    bool Make() {
        parent = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, nullptr,
                                 nullptr, nullptr);
        if (!parent || !view.Create(parent, 1, true)) return false;
        MoveWindow(view.hwnd, 0, 0, 580, 360, FALSE);
        return true;
    }
    ~HostedView() {
        view.Attach(nullptr);
        if (parent) DestroyWindow(parent);
    }
};

}  // namespace testsupport
