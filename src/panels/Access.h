// How the program's custom-drawn windows (tab strips, status bar, tool bars, panel headers, the hex
// view, the large-file position bar ...) expose themselves and their items to screen readers and UI
// Automation, and the Active Accessibility property service that gives standard controls their names.
//
// A window exposes itself by implementing `Items` and forwarding two messages:
//     case WM_GETOBJECT: if (LRESULT r = access::OnGetObject(hwnd, wParam, lParam, &items)) return r;
//                        return DefWindowProcW(hwnd, message, wParam, lParam);
//     case WM_DESTROY:   access::Detach(hwnd); ...
// and calls ItemChanged when an item's text or state changes. Item rectangles are in client
// coordinates. The accessible objects handed out never hold the `Items` pointer: they find it on every
// call through the window property "Orvane.AccessibleItems", so a client that keeps an object after the
// window is gone gets RPC_E_DISCONNECTED (MSAA) or UIA_E_ELEMENTNOTAVAILABLE (UI Automation) instead of
// touching freed memory. `Count`, `Item` and `Name` are asked afresh for every query: answer them from
// state the window already holds.
//
// Note: MinGW's io.h (included by unistd.h and by GoogleTest) declares the old POSIX function `access`
// in the global namespace, which clashes with this namespace. A file that needs both renames io.h's
// declaration: `#define access some_other_name`, `#include <io.h>`, `#undef access`, before this header.
#pragma once
#include <windows.h>
#include <ole2.h>
#include <uiautomationcore.h>

#include <string>
#include <utility>

struct IAccPropServices;

namespace access {

// ---- The property service ----

// The process-wide Active Accessibility property service (made once, never released), or null when the
// system has none. Tests put their own in with OverridePropServicesForTests.
IAccPropServices* PropServices();
// Sets the accessible name of a window's client object, when the property service exists.
void SetAccessibleName(HWND window, const wchar_t* name);
// Makes PropServices answer `services` (null included, for "the system has none") until
// RestorePropServices. The caller keeps the object alive meanwhile.
void OverridePropServicesForTests(IAccPropServices* services);
void RestorePropServices();

// ---- What a custom-drawn window exposes ----

// One child of a custom-drawn window, as a screen reader sees it.
struct Item {
    std::wstring name;
    std::wstring description;
    int role = 43;  // ROLE_SYSTEM_PUSHBUTTON
    int state = 0;  // STATE_SYSTEM_* bits
    RECT location{};  // client coordinates of the window
    const wchar_t* action = nullptr;  // default action ("Switch", "Press"); outlives the call; null = none
};

// A custom-drawn window and its children (child ids 1 to Count(); item index i is child id i + 1).
class Items {
public:
    virtual ~Items() = default;
    // The MSAA role of the window itself.
    virtual int Role() = 0;
    virtual std::wstring Name() = 0;
    virtual int Count() = 0;
    // The child at an index from 0.
    virtual access::Item Item(int index) = 0;
    // Performs the child's default action (posted, never run inside the accessibility call).
    virtual void DoDefault(int index) = 0;
    // The UI Automation range value (0 to 100); -1 means the window has no value. Only a window with a
    // value of 0 or more is given a UI Automation provider.
    virtual int Value() { return -1; }
};

// The Items of a window without children: a role, a name and a value the owner writes directly when
// it changes (-1 = none). The owner embeds it as a member and passes it to OnGetObject.
class Element : public Items {
public:
    Element(int role, std::wstring name) : role(role), name(std::move(name)) {}
    int Role() override { return role; }
    std::wstring Name() override { return name; }
    int Count() override { return 0; }
    access::Item Item(int) override { return {}; }
    void DoDefault(int) override {}
    int Value() override { return value; }

    int role;
    std::wstring name;
    int value = -1;
};

// ---- The bridges ----

// Answers WM_GETOBJECT: OBJID_CLIENT with a new MSAA object of the window, UiaRootObjectId with a new
// UI Automation provider (only when items->Value() is 0 or more). 0 means "not answered": the caller
// returns DefWindowProcW's answer.
LRESULT OnGetObject(HWND window, WPARAM wParam, LPARAM lParam, Items* items);
// Called on WM_DESTROY of a window that used OnGetObject: the objects handed out are cut off, the
// property service forgets the window's name, role, value and state, and UI Automation lets go of its
// providers (once one was handed out).
void Detach(HWND window);
// Raises the name-change and state-change events of child index + 1 of the window's client object.
void ItemChanged(HWND window, int index);
// Gives the window's client object a value text through the property service and raises the
// value-change event; does nothing at all without the service.
void SetValueText(HWND window, const std::wstring& text);

// Whether a UI Automation provider was ever handed out in this process.
bool UiaProviderHandedOut();

// The RangeValue pattern's interface, which MinGW's headers lack (slots in the interface's order).
struct IRangeValueProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetValue(double value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Value(double* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* readOnly) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Maximum(double* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Minimum(double* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LargeChange(double* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SmallChange(double* value) = 0;
};
extern const IID kIidRangeValueProvider;
extern const IID kIidRawElementProviderSimple;

// A UI Automation provider of a window with a value: a read-only scroll bar named by Name(), ranging
// 0 to 100 (large change 10, small change 1). Reference count 1; the caller releases it.
IRawElementProviderSimple* MakeScrollBarProvider(HWND window);
// The MSAA object OnGetObject hands out for OBJID_CLIENT. Reference count 1; the caller releases it.
IAccessible* MakeAccessible(HWND window);
// For an owner whose value changed from `oldValue` to `newValue`: raises UI Automation's RangeValue
// value-change event, when a provider was handed out, the old value is not negative and a client
// listens.
void RaiseValueChanged(HWND window, int oldValue, int newValue);

// The UI Automation entry points, loaded from UIAutomationCore.dll on first use (null when missing).
// Tests put stand-ins in to see what is asked of the system.
struct UiaApi {
    LRESULT(WINAPI* returnRawElementProvider)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*) = nullptr;
    HRESULT(WINAPI* hostProviderFromHwnd)(HWND, IRawElementProviderSimple**) = nullptr;
    HRESULT(WINAPI* raisePropertyChanged)(IRawElementProviderSimple*, PROPERTYID, VARIANT, VARIANT) = nullptr;
    BOOL(WINAPI* clientsAreListening)() = nullptr;
};
const UiaApi& CurrentUiaApi();
// Replaces the entry points until called again; null loads the system's.
void SetUiaApiForTests(const UiaApi* api);

}  // namespace access
