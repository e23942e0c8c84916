// The MSAA object and the UI Automation provider of custom-drawn windows, and the property service.
#include <initguid.h>

#include "panels/Access.h"

#include <oleacc.h>

#include <atomic>
#include <mutex>

namespace access {

// {36DC7AEF-33E6-4691-AFE1-2BE7274B3D33}
const IID kIidRangeValueProvider = {0x36dc7aef, 0x33e6, 0x4691, {0xaf, 0xe1, 0x2b, 0xe7, 0x27, 0x4b, 0x3d, 0x33}};
// {D6DD68D1-86FD-4332-8666-9ABEDEA2D24C}
const IID kIidRawElementProviderSimple = {0xd6dd68d1, 0x86fd, 0x4332, {0x86, 0x66, 0x9a, 0xbe, 0xde, 0xa2, 0xd2, 0x4c}};

namespace {

constexpr wchar_t kItemsProperty[] = L"Orvane.AccessibleItems";

constexpr int kRolePageTab = ROLE_SYSTEM_PAGETAB;          // 37
constexpr int kStateSelectable = STATE_SYSTEM_SELECTABLE;  // 0x200000
constexpr LONG kUiaRootObjectId = -25;
constexpr int kUiaRangeValuePattern = 10003;
constexpr int kUiaControlTypeProperty = 30003;
constexpr int kUiaNameProperty = 30005;
constexpr int kUiaRangeValueValueProperty = 30047;
constexpr int kUiaScrollBarControlType = 50014;
constexpr HRESULT kElementNotAvailable = static_cast<HRESULT>(0x80040201);
constexpr HRESULT kNotSupported = static_cast<HRESULT>(0x80040204);

// ---- The property service ----

bool g_servicesOverridden = false;
IAccPropServices* g_servicesOverride = nullptr;

// ---- UI Automation entry points ----

std::atomic<bool> g_providerHandedOut{false};
const UiaApi* g_uiaOverride = nullptr;

const UiaApi& SystemUiaApi() {
    static const UiaApi api = [] {
        UiaApi loaded;
        HMODULE core = LoadLibraryW(L"UIAutomationCore.dll");
        if (!core) return loaded;
        auto find = [core](const char* name) { return reinterpret_cast<void*>(GetProcAddress(core, name)); };
        loaded.returnRawElementProvider =
            reinterpret_cast<decltype(loaded.returnRawElementProvider)>(find("UiaReturnRawElementProvider"));
        loaded.hostProviderFromHwnd = reinterpret_cast<decltype(loaded.hostProviderFromHwnd)>(find("UiaHostProviderFromHwnd"));
        loaded.raisePropertyChanged =
            reinterpret_cast<decltype(loaded.raisePropertyChanged)>(find("UiaRaiseAutomationPropertyChangedEvent"));
        loaded.clientsAreListening = reinterpret_cast<decltype(loaded.clientsAreListening)>(find("UiaClientsAreListening"));
        return loaded;
    }();
    return api;
}

// The items of a window that still exists, or null once it or its property is gone.
Items* ItemsOf(HWND window) {
    if (!IsWindow(window)) return nullptr;
    return static_cast<Items*>(GetPropW(window, kItemsProperty));
}

// A BSTR of the text; an empty text gives null and S_FALSE.
HRESULT ReturnText(const std::wstring& text, BSTR* out) {
    if (text.empty()) return S_FALSE;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

void SetI4(VARIANT* out, LONG value) {
    out->vt = VT_I4;
    out->lVal = value;
}

// Drops a reference of a COM object of ours and deletes it with the last one.
template <class T>
ULONG ReleaseReference(T* object, LONG& refs) {
    const LONG left = InterlockedDecrement(&refs);
    if (left == 0) delete object;
    return static_cast<ULONG>(left);
}

// ---- The MSAA object ----

class ItemsAccessible final : public IAccessible {
public:
    explicit ItemsAccessible(HWND window) : window_(window) {}

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseReference(this, refs_); }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        *parent = nullptr;
        if (!ItemsOf(window_)) return RPC_E_DISCONNECTED;
        return AccessibleObjectFromWindow(window_, static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch,
                                          reinterpret_cast<void**>(parent));
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        *count = 0;
        Items* items = ItemsOf(window_);
        if (!items) return RPC_E_DISCONNECTED;
        *count = items->Count();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
        *out = nullptr;
        Items* items = ItemsOf(window_);
        // The children are simple elements, not objects of their own.
        return items && ChildIndex(child, items) >= 1 ? S_FALSE : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        *name = nullptr;
        Items* items = nullptr;
        int id = 0;
        if (HRESULT hr = Find(child, &items, &id); FAILED(hr)) return hr;
        return ReturnText(id == CHILDID_SELF ? items->Name() : items->Item(id - 1).name, name);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT, BSTR* value) override { return Nothing(value); }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        *description = nullptr;
        Items* items = nullptr;
        int id = 0;
        if (HRESULT hr = Find(child, &items, &id); FAILED(hr)) return hr;
        if (id == CHILDID_SELF) return S_FALSE;
        return ReturnText(items->Item(id - 1).description, description);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        VariantInit(role);
        Items* items = nullptr;
        int id = 0;
        if (HRESULT hr = Find(child, &items, &id); FAILED(hr)) return hr;
        SetI4(role, id == CHILDID_SELF ? items->Role() : items->Item(id - 1).role);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        VariantInit(state);
        Items* items = nullptr;
        int id = 0;
        if (HRESULT hr = Find(child, &items, &id); FAILED(hr)) return hr;
        if (id == CHILDID_SELF) {
            SetI4(state, IsWindowVisible(window_) ? 0 : STATE_SYSTEM_INVISIBLE);
        } else {
            const access::Item item = items->Item(id - 1);
            SetI4(state, item.state | (item.role == kRolePageTab ? kStateSelectable : 0));
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override { return Nothing(help); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
        *file = nullptr;
        *topic = 0;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* shortcut) override { return Nothing(shortcut); }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        VariantInit(focus);
        // No item ever reports the focus: only the window itself has it.
        if (!window_ || GetFocus() != window_) return S_FALSE;
        SetI4(focus, CHILDID_SELF);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        VariantInit(selection);
        Items* items = ItemsOf(window_);
        if (!items) return RPC_E_DISCONNECTED;
        const int count = items->Count();
        for (int i = 0; i < count; ++i) {
            if (items->Item(i).state & STATE_SYSTEM_SELECTED) {
                SetI4(selection, i + 1);
                return S_OK;
            }
        }
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        *action = nullptr;
        Items* items = nullptr;
        int id = 0;
        if (HRESULT hr = Find(child, &items, &id); FAILED(hr)) return hr;
        if (id == CHILDID_SELF) return S_FALSE;
        const access::Item item = items->Item(id - 1);
        return ReturnText(item.action ? std::wstring(item.action) : std::wstring(), action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        Items* items = nullptr;
        int id = 0;
        if (HRESULT hr = Find(child, &items, &id); FAILED(hr)) return hr;
        if (id == CHILDID_SELF) return E_INVALIDARG;
        if (flags & SELFLAG_TAKESELECTION) {
            const access::Item item = items->Item(id - 1);
            if (item.role == kRolePageTab || (item.state & kStateSelectable)) {
                items->DoDefault(id - 1);
                return S_OK;
            }
        }
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
        *left = *top = *width = *height = 0;
        Items* items = nullptr;
        int id = 0;
        if (HRESULT hr = Find(child, &items, &id); FAILED(hr)) return hr;
        RECT r{};
        if (id == CHILDID_SELF) {
            GetWindowRect(window_, &r);
        } else {
            r = items->Item(id - 1).location;
            MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&r), 2);
        }
        *left = r.left;
        *top = r.top;
        *width = r.right - r.left;
        *height = r.bottom - r.top;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        VariantInit(end);
        Items* items = nullptr;
        int from = 0;
        if (HRESULT hr = Find(start, &items, &from); FAILED(hr)) return hr;
        const int count = items->Count();
        int to = 0;  // none
        switch (direction) {
        case NAVDIR_UP:
        case NAVDIR_LEFT:
        case NAVDIR_PREVIOUS:
            if (from >= 2) to = from - 1;
            break;
        case NAVDIR_DOWN:
        case NAVDIR_RIGHT:
        case NAVDIR_NEXT:
            if (from >= 1 && from < count) to = from + 1;
            break;
        case NAVDIR_FIRSTCHILD:
            if (from == CHILDID_SELF && count > 0) to = 1;
            break;
        case NAVDIR_LASTCHILD:
            if (from == CHILDID_SELF && count > 0) to = count;
            break;
        default: return E_INVALIDARG;
        }
        if (to == 0) return S_FALSE;
        SetI4(end, to);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* hit) override {
        VariantInit(hit);
        Items* items = ItemsOf(window_);
        if (!items) return RPC_E_DISCONNECTED;
        POINT point{x, y};
        ScreenToClient(window_, &point);
        RECT client{};
        GetClientRect(window_, &client);
        if (!PtInRect(&client, point)) return S_FALSE;
        // Later items are drawn over earlier ones, so the last item under the point wins.
        int found = CHILDID_SELF;
        const int count = items->Count();
        for (int i = 0; i < count; ++i) {
            const RECT r = items->Item(i).location;
            if (PtInRect(&r, point)) found = i + 1;
        }
        SetI4(hit, found);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        Items* items = nullptr;
        int id = 0;
        if (HRESULT hr = Find(child, &items, &id); FAILED(hr)) return hr;
        if (id == CHILDID_SELF) return DISP_E_MEMBERNOTFOUND;
        items->DoDefault(id - 1);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    // The items and the child id of a request: RPC_E_DISCONNECTED once the window or its property is
    // gone, E_INVALIDARG for an invalid child id.
    HRESULT Find(const VARIANT& child, Items** items, int* id) const {
        *items = ItemsOf(window_);
        if (!*items) return RPC_E_DISCONNECTED;
        *id = ChildIndex(child, *items);
        return *id < 0 ? E_INVALIDARG : S_OK;
    }
    // The child id of the VARIANT (0 = the window itself), or -1 when it is not a VT_I4 from 0 to Count.
    static int ChildIndex(const VARIANT& child, Items* items) {
        if (child.vt != VT_I4) return -1;
        const LONG id = child.lVal;
        return id >= 0 && id <= items->Count() ? static_cast<int>(id) : -1;
    }
    static HRESULT Nothing(BSTR* out) {
        *out = nullptr;
        return S_FALSE;
    }

    LONG refs_ = 1;
    HWND window_;
};

// ---- The UI Automation provider ----

class ScrollBarProvider final : public IRawElementProviderSimple, public IRangeValueProvider {
public:
    explicit ScrollBarProvider(HWND window) : window_(window) {}

    // IUnknown, shared by both interfaces
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == kIidRawElementProviderSimple) {
            *out = static_cast<IRawElementProviderSimple*>(this);
        } else if (iid == kIidRangeValueProvider) {
            *out = static_cast<IRangeValueProvider*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseReference(this, refs_); }

    // IRawElementProviderSimple
    HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override {
        *options = ProviderOptions_ServerSideProvider;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID pattern, IUnknown** out) override {
        *out = nullptr;
        if (pattern == kUiaRangeValuePattern) {
            *out = static_cast<IRangeValueProvider*>(this);
            AddRef();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* value) override {
        VariantInit(value);
        if (property == kUiaControlTypeProperty) {
            SetI4(value, kUiaScrollBarControlType);
        } else if (property == kUiaNameProperty) {
            Items* items = ItemsOf(window_);
            if (!items) return kElementNotAvailable;
            value->vt = VT_BSTR;
            value->bstrVal = nullptr;
            const std::wstring name = items->Name();
            if (!name.empty()) value->bstrVal = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** host) override {
        *host = nullptr;
        const UiaApi& api = CurrentUiaApi();
        return api.hostProviderFromHwnd ? api.hostProviderFromHwnd(window_, host) : S_OK;
    }

    // IRangeValueProvider
    HRESULT STDMETHODCALLTYPE SetValue(double) override { return kNotSupported; }
    HRESULT STDMETHODCALLTYPE get_Value(double* value) override {
        *value = 0;
        Items* items = ItemsOf(window_);
        if (!items) return kElementNotAvailable;
        *value = items->Value();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* readOnly) override {
        *readOnly = TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Maximum(double* value) override { return Constant(value, 100.0); }
    HRESULT STDMETHODCALLTYPE get_Minimum(double* value) override { return Constant(value, 0.0); }
    HRESULT STDMETHODCALLTYPE get_LargeChange(double* value) override { return Constant(value, 10.0); }
    HRESULT STDMETHODCALLTYPE get_SmallChange(double* value) override { return Constant(value, 1.0); }

private:
    static HRESULT Constant(double* out, double value) {
        *out = value;
        return S_OK;
    }

    LONG refs_ = 1;
    HWND window_;
};

}  // namespace

// ---- The property service ----

IAccPropServices* PropServices() {
    if (g_servicesOverridden) return g_servicesOverride;
    static std::once_flag once;
    static IAccPropServices* services = nullptr;
    std::call_once(once, [] {
        void* p = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices, &p)))
            services = static_cast<IAccPropServices*>(p);
    });
    return services;
}

void OverridePropServicesForTests(IAccPropServices* services) {
    g_servicesOverride = services;
    g_servicesOverridden = true;
}

void RestorePropServices() {
    g_servicesOverride = nullptr;
    g_servicesOverridden = false;
}

void SetAccessibleName(HWND window, const wchar_t* name) {
    if (IAccPropServices* services = PropServices())
        services->SetHwndPropStr(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_NAME, name);
}

// ---- UI Automation entry points ----

const UiaApi& CurrentUiaApi() { return g_uiaOverride ? *g_uiaOverride : SystemUiaApi(); }

void SetUiaApiForTests(const UiaApi* api) { g_uiaOverride = api; }

bool UiaProviderHandedOut() { return g_providerHandedOut; }

// ---- The bridges ----

IRawElementProviderSimple* MakeScrollBarProvider(HWND window) { return new ScrollBarProvider(window); }

IAccessible* MakeAccessible(HWND window) { return new ItemsAccessible(window); }

LRESULT OnGetObject(HWND window, WPARAM wParam, LPARAM lParam, Items* items) {
    if (!window || !items) return 0;
    const auto objectId = static_cast<LONG>(static_cast<DWORD>(lParam));
    if (objectId == kUiaRootObjectId) {
        // A window without a value leaves UI Automation to fall back on the MSAA object.
        if (items->Value() < 0) return 0;
        const UiaApi& api = CurrentUiaApi();
        if (!api.returnRawElementProvider) return 0;
        SetPropW(window, kItemsProperty, items);
        g_providerHandedOut = true;
        IRawElementProviderSimple* provider = MakeScrollBarProvider(window);
        const LRESULT result = api.returnRawElementProvider(window, wParam, lParam, provider);
        provider->Release();
        return result;
    }
    if (objectId == OBJID_CLIENT) {
        SetPropW(window, kItemsProperty, items);
        IAccessible* object = MakeAccessible(window);
        const LRESULT result = LresultFromObject(IID_IAccessible, wParam, object);
        object->Release();
        return result;
    }
    return 0;
}

void Detach(HWND window) {
    if (!window) return;
    RemovePropW(window, kItemsProperty);
    if (IAccPropServices* services = PropServices()) {
        const MSAAPROPID props[] = {PROPID_ACC_NAME, PROPID_ACC_ROLE, PROPID_ACC_VALUE, PROPID_ACC_STATE};
        services->ClearHwndProps(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, props, 4);
    }
    if (g_providerHandedOut) {
        if (const UiaApi& api = CurrentUiaApi(); api.returnRawElementProvider)
            api.returnRawElementProvider(window, 0, 0, nullptr);
    }
}

void ItemChanged(HWND window, int index) {
    if (!window || index < 0) return;
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_CLIENT, index + 1);
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, window, OBJID_CLIENT, index + 1);
}

void SetValueText(HWND window, const std::wstring& text) {
    IAccPropServices* services = PropServices();
    if (!services) return;
    services->SetHwndPropStr(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_VALUE, text.c_str());
    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, window, OBJID_CLIENT, CHILDID_SELF);
}

void RaiseValueChanged(HWND window, int oldValue, int newValue) {
    if (!g_providerHandedOut || oldValue < 0) return;
    const UiaApi& api = CurrentUiaApi();
    if (!api.raisePropertyChanged || !api.clientsAreListening || !api.clientsAreListening()) return;
    VARIANT before, after;
    VariantInit(&before);
    VariantInit(&after);
    before.vt = after.vt = VT_R8;
    before.dblVal = oldValue;
    after.dblVal = newValue;
    IRawElementProviderSimple* provider = MakeScrollBarProvider(window);
    api.raisePropertyChanged(provider, kUiaRangeValueValueProperty, before, after);
    provider->Release();
}

}  // namespace access
