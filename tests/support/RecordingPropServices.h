// A stand-in for the Active Accessibility property service (Wine's answers "not implemented" to
// everything): it records the properties that dialogs and panels set and clear, and is put in place of
// the system's for the life of a PropServicesScope. Include this header before anything else: it
// renames io.h's old POSIX `access`, which clashes with the namespace of the same name.
#pragma once
#define access orvane_io_access
#include <io.h>
#undef access

#include <windows.h>
#include <oleacc.h>

#include <string>
#include <vector>

#include "panels/Access.h"

namespace testsupport {

class RecordingPropServices : public IAccPropServices {
public:
    struct Set {
        HWND window;
        DWORD object, child;
        MSAAPROPID property;
        std::wstring text;
    };
    struct Clear {
        HWND window;
        DWORD object, child;
        std::vector<MSAAPROPID> properties;
    };
    std::vector<Set> sets;
    std::vector<Clear> clears;

    // The last text set for the property of the window's client object, or null when none was set.
    const std::wstring* Text(HWND window, const MSAAPROPID& property) const {
        for (auto it = sets.rbegin(); it != sets.rend(); ++it)
            if (it->window == window && it->property == property && it->object == static_cast<DWORD>(OBJID_CLIENT) &&
                it->child == CHILDID_SELF)
                return &it->text;
        return nullptr;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        *out = iid == IID_IUnknown ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE SetHwndPropStr(HWND window, DWORD object, DWORD child, MSAAPROPID property,
                                             LPCWSTR text) override {
        sets.push_back(Set{window, object, child, property, text ? text : L""});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ClearHwndProps(HWND window, DWORD object, DWORD child, const MSAAPROPID* properties,
                                             int count) override {
        clears.push_back(Clear{window, object, child, std::vector<MSAAPROPID>(properties, properties + count)});
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetPropValue(const BYTE*, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPropServer(const BYTE*, DWORD, const MSAAPROPID*, int, IAccPropServer*, AnnoScope) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ClearProps(const BYTE*, DWORD, const MSAAPROPID*, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHwndProp(HWND, DWORD, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHwndPropServer(HWND, DWORD, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                                AnnoScope) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ComposeHwndIdentityString(HWND, DWORD, DWORD, BYTE**, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DecomposeHwndIdentityString(const BYTE*, DWORD, HWND*, DWORD*, DWORD*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetHmenuProp(HMENU, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHmenuPropStr(HMENU, DWORD, MSAAPROPID, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHmenuPropServer(HMENU, DWORD, const MSAAPROPID*, int, IAccPropServer*, AnnoScope) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ClearHmenuProps(HMENU, DWORD, const MSAAPROPID*, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ComposeHmenuIdentityString(HMENU, DWORD, BYTE**, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DecomposeHmenuIdentityString(const BYTE*, DWORD, HMENU*, DWORD*) override {
        return E_NOTIMPL;
    }
};

// Puts a service (null: "the system has none") in place of the system's until the scope ends.
class PropServicesScope {
public:
    explicit PropServicesScope(IAccPropServices* services) { access::OverridePropServicesForTests(services); }
    ~PropServicesScope() { access::RestorePropServices(); }
    PropServicesScope(const PropServicesScope&) = delete;
    PropServicesScope& operator=(const PropServicesScope&) = delete;
};

}  // namespace testsupport
