#include "panels/Access.h"

#include <initguid.h>
#include <oleacc.h>

#include <mutex>

namespace access {

namespace {
IAccPropServices* servicesForTests = nullptr;
}

void SetPropServicesForTests(IAccPropServices* services) { servicesForTests = services; }

IAccPropServices* PropServices() {
    if (servicesForTests) return servicesForTests;
    static std::once_flag once;
    static IAccPropServices* services = nullptr;
    std::call_once(once, [] {
        void* p = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices, &p)))
            services = static_cast<IAccPropServices*>(p);
    });
    return services;
}

void SetAccessibleName(HWND window, const wchar_t* name) {
    if (IAccPropServices* services = PropServices())
        services->SetHwndPropStr(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_NAME, name);
}

namespace {
constexpr wchar_t kItemsProperty[] = L"OrvaneAccessItems";
}

LRESULT OnGetObject(HWND window, WPARAM, LPARAM, Items* items) {
    // The window keeps its items object so that the accessible objects can find it; no object of our
    // own is handed out yet, so the system's default answers every request.
    if (window && items) SetPropW(window, kItemsProperty, items);
    return 0;
}

void Detach(HWND window) {
    if (window) RemovePropW(window, kItemsProperty);
}

void ItemChanged(HWND window, int index) {
    if (!window || index < 0) return;
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_CLIENT, index + 1);
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, window, OBJID_CLIENT, index + 1);
}

}  // namespace access
