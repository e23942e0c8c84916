#include "panels/Access.h"

#include <initguid.h>
#include <oleacc.h>

#include <mutex>

namespace access {

IAccPropServices* PropServices() {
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

}  // namespace access
