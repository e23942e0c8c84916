// Accessibility services shared by the program's windows, and how custom-drawn windows expose themselves
// and their items to screen readers.
//
// The items part is what the window bars need now: the items interface, the answer to WM_GETOBJECT (which
// for now leaves every request to the default handling) and the item events.
//
// Note: MinGW's io.h (included by unistd.h and by GoogleTest) declares the old POSIX function `access`
// in the global namespace, which clashes with this namespace. A file that needs both renames io.h's
// declaration: `#define access some_other_name`, `#include <io.h>`, `#undef access`, before this header.
#pragma once
#include <windows.h>

#include <string>

struct IAccPropServices;

namespace access {

// The process-wide Active Accessibility property service, or null when the system has none.
IAccPropServices* PropServices();
// Sets the accessible name of a window's client object, when the property service exists.
void SetAccessibleName(HWND window, const wchar_t* name);
// Test seam: PropServices answers this object while it is set (the system's has none under Wine);
// null gives the system's back.
void SetPropServicesForTests(IAccPropServices* services);

// One child of a custom-drawn window, as a screen reader sees it.
struct Item {
    std::wstring name;
    std::wstring description;
    int role = 43;  // ROLE_SYSTEM_PUSHBUTTON
    int state = 0;  // STATE_SYSTEM_* bits
    RECT location{};  // client coordinates of the window
    const wchar_t* defaultAction = nullptr;
};

// A custom-drawn window and its children (child ids 1 to Count()).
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
    // The UI Automation range value; -1 means the window has no value.
    virtual int Value() { return -1; }
};

// Answers WM_GETOBJECT for a window; 0 means "not handled" and the caller falls back to DefWindowProcW.
LRESULT OnGetObject(HWND window, WPARAM wParam, LPARAM lParam, Items* items);
// Called on WM_DESTROY of a window that used OnGetObject.
void Detach(HWND window);
// Raises the name-change and state-change events of child index + 1 of the window's client object.
void ItemChanged(HWND window, int index);

}  // namespace access
