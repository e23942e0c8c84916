// The MSAA object and the UI Automation provider of a custom-drawn window, called directly on a hidden
// test window with a small set of items, and what the bridge asks of the property service and UI
// Automation (recorded by stand-ins).
#include "support/RecordingPropServices.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <oleacc.h>

#include <string>
#include <vector>

#include "panels/Access.h"

namespace {

// UI Automation's constants (its C header cannot be compiled as C++).
constexpr LPARAM UiaRootObjectId = -25;
// The high bit makes this a failure code. The hex literal is unsigned because it doesn't fit a
// signed 32-bit integer, so the cast to HRESULT is written out here and below.
constexpr HRESULT UIA_E_ELEMENTNOTAVAILABLE = static_cast<HRESULT>(0x80040201);
constexpr HRESULT UIA_E_NOTSUPPORTED = static_cast<HRESULT>(0x80040204);

using testsupport::PropServicesScope;
using testsupport::RecordingPropServices;

// Builds one item with its rectangle in client coordinates. The action pointer is stored as given,
// so the text must outlive the item, which string literals do. Leaving it out gives an item
// without a default action, which the object reports as S_FALSE.
access::Item MakeItem(const wchar_t* name, int role, int state, RECT location, const wchar_t* action = nullptr,
                      const wchar_t* description = L"") {
    access::Item item;
    item.name = name;
    item.description = description;
    item.role = role;
    item.state = state;
    item.location = location;
    item.action = action;
    return item;
}

// The item source the tests edit while the object or provider is alive. Queries read the current
// contents, so a test can clear the items, change a state or set a value and see the next call
// answer differently.
struct TestItems : access::Items {
    // Zero-based, while child ids start at 1 because 0 is the window itself: child 4 is items[3].
    std::vector<access::Item> items;
    // The indexes passed to DoDefault, in call order. Nothing else changes on a press, so the
    // selected states stay as the test set them.
    std::vector<int> pressed;
    // A negative value means that the window has no range value, and UI Automation requests are
    // then declined. Zero is a real value.
    int value = -1;
    int Role() override { return ROLE_SYSTEM_PAGETABLIST; }
    std::wstring Name() override { return L"Documents"; }
    int Count() override { return static_cast<int>(items.size()); }
    // at() throws for an index outside the vector, so a wrong index from the object under test
    // shows up as a failure instead of a read of stray memory.
    access::Item Item(int index) override { return items.at(static_cast<size_t>(index)); }
    void DoDefault(int index) override { pressed.push_back(index); }
    int Value() override { return value; }
};

// A window of its own class that forwards the two messages as every owner does.
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for the messages sent during CreateWindowExW, since MakeOwner stores the pointer after
    // that call returns. The check below sends a WM_GETOBJECT arriving that early to the default
    // handling.
    auto* items = reinterpret_cast<access::Items*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_GETOBJECT && items) {
        // Zero means that the request was not answered, so it falls through to DefWindowProcW.
        if (LRESULT r = access::OnGetObject(window, wParam, lParam, items)) return r;
    } else if (message == WM_DESTROY) {
        // Cuts the link between the window and any object a client still holds. Without it such an
        // object would go on using the items after their window is gone; the disconnection tests
        // rely on this call.
        access::Detach(window);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Creates an owner window tied to the given items, which must stay alive until the window is
// destroyed. The class is registered on each call; once it exists a further registration fails,
// which does no harm because the existing class has the same name and procedure.
HWND MakeOwner(access::Items* items) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"OrvaneAccessTestOwner";
    RegisterClassW(&wc);
    // The origin 200,100 and the size 400 by 30 are the base of the screen coordinates the tests
    // expect. WS_VISIBLE is left out, so the window starts with the invisible state.
    HWND window = CreateWindowExW(WS_EX_NOACTIVATE, wc.lpszClassName, L"", WS_POPUP, 200, 100, 400, 30, nullptr,
                                  nullptr, wc.hInstance, nullptr);
    // Stored as access::Items*, the same type OwnerProc casts back to. Storing a pointer to a
    // derived type here would make that cast unsound if the base were not at the same address.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(items));
    return window;
}

// A child id in the form the object accepts, VT_I4. It owns no memory, so callers need no
// VariantClear.
VARIANT Child(LONG id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

// Copies a string answer and frees it, so the caller must not use the BSTR afterwards. Null and
// empty both become an empty string; a test that must tell them apart checks the pointer itself.
std::wstring Take(BSTR text) {
    std::wstring s = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return s;
}

// Gets the object the way a client does: OnGetObject answers the request with an LRESULT, and
// oleacc turns that into an IAccessible. The four items cover a plain tab, a selected tab, a
// selected tab without name or action, and a button that overlaps it.
class AccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        OleInitialize(nullptr);
        // Three tabs side by side, the list button overlapping the end of the last one.
        items.items = {
            MakeItem(L"one.txt", ROLE_SYSTEM_PAGETAB, 0, {0, 0, 100, 30}, L"Switch", L"C:\\one.txt"),
            MakeItem(L"two.txt", ROLE_SYSTEM_PAGETAB, STATE_SYSTEM_SELECTED, {100, 0, 200, 30}, L"Switch"),
            MakeItem(L"", ROLE_SYSTEM_PAGETAB, STATE_SYSTEM_SELECTED, {200, 0, 300, 30}),
            MakeItem(L"List all documents", ROLE_SYSTEM_PUSHBUTTON, 0, {280, 0, 310, 30}, L"Press"),
        };
        window = MakeOwner(&items);
        ASSERT_NE(window, nullptr);
        const LRESULT answer = access::OnGetObject(window, 0, static_cast<LPARAM>(OBJID_CLIENT), &items);
        ASSERT_NE(answer, 0);
        // The fixture owns the reference received here and releases it in TearDown.
        ASSERT_EQ(ObjectFromLresult(answer, IID_IAccessible, 0, reinterpret_cast<void**>(&object)), S_OK);
    }
    // The object is released before OLE is shut down. A test that destroys the window itself must
    // set the member to null, or it would be destroyed twice.
    void TearDown() override {
        if (object) object->Release();
        if (window) DestroyWindow(window);
        OleUninitialize();
    }

    // The text is taken on failure too, which leaves an empty string in the result.
    HRESULT Name(LONG id, std::wstring* name) {
        BSTR text = nullptr;
        const HRESULT hr = object->get_accName(Child(id), &text);
        *name = Take(text);
        return hr;
    }
    // A VT_I4 answer as its value, VT_EMPTY as -1 and anything else as -2.
    static LONG Id(const VARIANT& v) { return v.vt == VT_I4 ? v.lVal : v.vt == VT_EMPTY ? -1 : -2; }

    TestItems items;
    HWND window = nullptr;
    IAccessible* object = nullptr;
};

// Checks that the name, role and default action share one rule for child ids: VT_I4 from 0 to
// Count. With four items, 4 is valid and 5 is not, and a VT_I2 holding 1 is refused although its
// number would fit.
TEST_F(AccessTest, ChildIdsAreVt4From0ToCount) {
    struct Case {
        const char* name;
        VARTYPE type;
        LONG id;
        HRESULT hr;
        const wchar_t* text;
    } cases[] = {
        {"the window", VT_I4, CHILDID_SELF, S_OK, L"Documents"},
        {"first child", VT_I4, 1, S_OK, L"one.txt"},
        {"last child (Count)", VT_I4, 4, S_OK, L"List all documents"},
        {"Count + 1", VT_I4, 5, E_INVALIDARG, L""},
        {"negative", VT_I4, -1, E_INVALIDARG, L""},
        {"a short integer", VT_I2, 1, E_INVALIDARG, L""},
        {"empty", VT_EMPTY, 0, E_INVALIDARG, L""},
    };
    for (const Case& c : cases) {
        VARIANT v;
        VariantInit(&v);
        v.vt = c.type;
        if (c.type == VT_I2) v.iVal = static_cast<SHORT>(c.id);
        if (c.type == VT_I4) v.lVal = c.id;
        // A junk pointer, so the call has to overwrite it even when it fails. If it did not, the
        // string helper would read and free address 1.
        BSTR text = reinterpret_cast<BSTR>(1);
        EXPECT_EQ(object->get_accName(v, &text), c.hr) << c.name;
        EXPECT_EQ(Take(text), c.text) << c.name;
        VARIANT role;
        EXPECT_EQ(object->get_accRole(v, &role), c.hr) << c.name;
        // The window is a valid id but has no default action, so id 0 expects
        // DISP_E_MEMBERNOTFOUND where the items expect S_OK.
        EXPECT_EQ(object->accDoDefaultAction(v), c.hr == S_OK ? (c.id == 0 ? DISP_E_MEMBERNOTFOUND : S_OK) : c.hr)
            << c.name;
    }
    // Children 1 and 4 arrive as indexes 0 and 3. The window and the refused ids leave no entry.
    EXPECT_EQ(items.pressed, (std::vector<int>{0, 3}));
}

// Walks through the read side of the object with one shared item set. The order matters: the
// window is hidden until the ShowWindow call, and the item states are cleared after the first
// selection check.
TEST_F(AccessTest, AnswersTheWindowAndItsItems) {
    long count = -1;
    EXPECT_EQ(object->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 4);

    std::wstring text;
    EXPECT_EQ(Name(2, &text), S_OK);
    EXPECT_EQ(text, L"two.txt");
    // An empty name is a null string and S_FALSE.
    BSTR empty = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(object->get_accName(Child(3), &empty), S_FALSE);
    EXPECT_EQ(empty, nullptr);

    struct Case {
        LONG id;
        LONG role, state;
        HRESULT descriptionHr;
        const wchar_t* description;
        HRESULT actionHr;
        const wchar_t* action;
    } cases[] = {
        {CHILDID_SELF, ROLE_SYSTEM_PAGETABLIST, STATE_SYSTEM_INVISIBLE, S_FALSE, L"", S_FALSE, L""},
        // Page tabs are selectable whether or not their own state says so.
        {1, ROLE_SYSTEM_PAGETAB, STATE_SYSTEM_SELECTABLE, S_OK, L"C:\\one.txt", S_OK, L"Switch"},
        {2, ROLE_SYSTEM_PAGETAB, STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_SELECTED, S_FALSE, L"", S_OK, L"Switch"},
        {3, ROLE_SYSTEM_PAGETAB, STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_SELECTED, S_FALSE, L"", S_FALSE, L""},
        {4, ROLE_SYSTEM_PUSHBUTTON, 0, S_FALSE, L"", S_OK, L"Press"},
    };
    // Child 1 has state 0 in its item but is expected to answer SELECTABLE, because its page tab
    // role adds that bit. The push button gets no such addition and stays 0.
    for (const Case& c : cases) {
        VARIANT role, state;
        ASSERT_EQ(object->get_accRole(Child(c.id), &role), S_OK);
        EXPECT_EQ(Id(role), c.role) << c.id;
        ASSERT_EQ(object->get_accState(Child(c.id), &state), S_OK);
        EXPECT_EQ(Id(state), c.state) << c.id;
        BSTR description = nullptr, action = nullptr;
        EXPECT_EQ(object->get_accDescription(Child(c.id), &description), c.descriptionHr) << c.id;
        EXPECT_EQ(Take(description), c.description) << c.id;
        EXPECT_EQ(object->get_accDefaultAction(Child(c.id), &action), c.actionHr) << c.id;
        EXPECT_EQ(Take(action), c.action) << c.id;
    }
    // Showing the window must remove the invisible state from the answer, which proves that the
    // state is read from the window at each call.
    ShowWindow(window, SW_SHOWNOACTIVATE);
    VARIANT state;
    object->get_accState(Child(CHILDID_SELF), &state);
    EXPECT_EQ(Id(state), 0);

    // Children are elements, not objects.
    IDispatch* child = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(object->get_accChild(Child(1), &child), S_FALSE);
    EXPECT_EQ(child, nullptr);
    EXPECT_EQ(object->get_accChild(Child(CHILDID_SELF), &child), E_INVALIDARG);
    EXPECT_EQ(object->get_accChild(Child(5), &child), E_INVALIDARG);

    // The selection is the first selected item.
    VARIANT selection;
    EXPECT_EQ(object->get_accSelection(&selection), S_OK);
    // Items 2 and 3 both carry the selected state; the lower id is expected.
    EXPECT_EQ(Id(selection), 2);
    for (access::Item& item : items.items) item.state = 0;
    EXPECT_EQ(object->get_accSelection(&selection), S_FALSE);
    EXPECT_EQ(Id(selection), -1);

    // The focus is never on an item.
    VARIANT focus;
    EXPECT_EQ(object->get_accFocus(&focus), S_FALSE);
    EXPECT_EQ(focus.vt, VT_EMPTY);

    long left, top, width, height;
    EXPECT_EQ(object->accLocation(&left, &top, &width, &height, Child(2)), S_OK);
    // The second tab's client rectangle starts at 100,0 and the window at 200,100, so the screen
    // position is 300,100. The right edge 200 minus the left edge 100 gives the width 100.
    EXPECT_EQ((std::vector<long>{left, top, width, height}), (std::vector<long>{300, 100, 100, 30}));
    EXPECT_EQ(object->accLocation(&left, &top, &width, &height, Child(CHILDID_SELF)), S_OK);
    EXPECT_EQ((std::vector<long>{left, top, width, height}), (std::vector<long>{200, 100, 400, 30}));
    EXPECT_EQ(object->accLocation(&left, &top, &width, &height, Child(9)), E_INVALIDARG);
    // An invalid id must reset all four results; otherwise the window's rectangle from the
    // previous call would still be in them.
    EXPECT_EQ((std::vector<long>{left, top, width, height}), (std::vector<long>{0, 0, 0, 0}));

    IDispatch* parent = nullptr;
    EXPECT_EQ(object->get_accParent(&parent), S_OK);
    EXPECT_NE(parent, nullptr);
    if (parent) parent->Release();

    BSTR value = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(object->get_accValue(Child(1), &value), S_FALSE);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(object->put_accName(Child(1), nullptr), E_NOTIMPL);
    UINT typeInfos = 7;
    EXPECT_EQ(object->GetTypeInfoCount(&typeInfos), S_OK);
    EXPECT_EQ(typeInfos, 0u);
    IUnknown* other = reinterpret_cast<IUnknown*>(1);
    // The MSAA object does not offer the range value interface, which belongs to the UI Automation
    // provider, and it must null the pointer when it refuses.
    EXPECT_EQ(object->QueryInterface(access::kIidRangeValueProvider, reinterpret_cast<void**>(&other)), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

// Next, right and down go one item forward; previous, left and up go one back. Nothing wraps:
// going down from 4 or up from 1 gives S_FALSE and an empty result. Directions 0 and 9 lie just
// outside the defined range of 1 to 8 and are invalid arguments, as is a start beyond the last
// item.
TEST_F(AccessTest, NavigatesBetweenSiblingsAndIntoTheWindow) {
    struct Case {
        long direction;
        LONG start;
        HRESULT hr;
        LONG end;  // -1: VT_EMPTY
    } cases[] = {
        {NAVDIR_NEXT, 1, S_OK, 2},          {NAVDIR_RIGHT, 3, S_OK, 4},      {NAVDIR_DOWN, 4, S_FALSE, -1},
        {NAVDIR_NEXT, CHILDID_SELF, S_FALSE, -1}, {NAVDIR_PREVIOUS, 2, S_OK, 1}, {NAVDIR_LEFT, 4, S_OK, 3},
        {NAVDIR_UP, 1, S_FALSE, -1},        {NAVDIR_PREVIOUS, CHILDID_SELF, S_FALSE, -1},
        {NAVDIR_FIRSTCHILD, CHILDID_SELF, S_OK, 1}, {NAVDIR_LASTCHILD, CHILDID_SELF, S_OK, 4},
        {NAVDIR_FIRSTCHILD, 2, S_FALSE, -1}, {NAVDIR_LASTCHILD, 2, S_FALSE, -1},
        {0, 1, E_INVALIDARG, -1},           {9, 1, E_INVALIDARG, -1},        {NAVDIR_NEXT, 5, E_INVALIDARG, -1},
    };
    for (const Case& c : cases) {
        VARIANT end;
        EXPECT_EQ(object->accNavigate(c.direction, Child(c.start), &end), c.hr) << c.direction << " from " << c.start;
        // The end is checked for failures too, so a refused call must still set the result to
        // VT_EMPTY.
        EXPECT_EQ(Id(end), c.end) << c.direction << " from " << c.start;
    }
    // Without items the window has no first or last child.
    items.items.clear();
    VARIANT end;
    EXPECT_EQ(object->accNavigate(NAVDIR_FIRSTCHILD, Child(CHILDID_SELF), &end), S_FALSE);
    EXPECT_EQ(object->accNavigate(NAVDIR_LASTCHILD, Child(CHILDID_SELF), &end), S_FALSE);
    EXPECT_EQ(end.vt, VT_EMPTY);
}

// Rectangles exclude their right and bottom edges, so 199,29 is the last pixel of the second tab.
// At x 290 both the third tab (200 to 300) and the button (280 to 310) match and the later item
// wins; at 279 the tab alone matches. At 350 no item matches but the window does.
TEST_F(AccessTest, HitTestingFindsTheLastItemUnderThePoint) {
    struct Case {
        int x, y;  // client coordinates
        HRESULT hr;
        LONG id;
    } cases[] = {
        {50, 10, S_OK, 1},
        {199, 29, S_OK, 2},
        {290, 10, S_OK, 4},  // the list button lies over the third tab
        {279, 10, S_OK, 3},
        {350, 10, S_OK, CHILDID_SELF},
        {450, 10, S_FALSE, -1},  // beside the window
        {10, -5, S_FALSE, -1},
    };
    for (const Case& c : cases) {
        VARIANT hit;
        // accHitTest takes screen coordinates, so the window's origin is added to each client
        // point.
        EXPECT_EQ(object->accHitTest(200 + c.x, 100 + c.y, &hit), c.hr) << c.x << "," << c.y;
        EXPECT_EQ(Id(hit), c.id) << c.x << "," << c.y;
    }
    items.items.clear();
    VARIANT hit;
    // Screen point 250,110 is client point 50,10, which was on the first tab before the items were
    // cleared. It now belongs to the window itself.
    EXPECT_EQ(object->accHitTest(250, 110, &hit), S_OK);
    EXPECT_EQ(Id(hit), CHILDID_SELF);
    long count = -1;
    object->get_accChildCount(&count);
    EXPECT_EQ(count, 0);
}

// Selecting an item works by running its default action, so success shows up as a zero-based index
// in the pressed list: selecting child 2 records 1. An item qualifies by its page tab role or by
// the selectable state, and the flags must include SELFLAG_TAKESELECTION.
TEST_F(AccessTest, SelectingTakesTheSelectionOfPageTabsAndSelectableItems) {
    items.items[3].state = 0;
    struct Case {
        const char* name;
        long flags;
        LONG id;
        int selectable;  // extra state of item 4
        HRESULT hr;
        int pressed;  // index given to DoDefault, -1 none
    } cases[] = {
        {"a page tab", SELFLAG_TAKESELECTION, 2, 0, S_OK, 1},
        {"a page tab, focus too", SELFLAG_TAKESELECTION | SELFLAG_TAKEFOCUS, 1, 0, S_OK, 0},
        {"without taking the selection", SELFLAG_TAKEFOCUS, 2, 0, DISP_E_MEMBERNOTFOUND, -1},
        {"a push button", SELFLAG_TAKESELECTION, 4, 0, DISP_E_MEMBERNOTFOUND, -1},
        {"a selectable push button", SELFLAG_TAKESELECTION, 4, STATE_SYSTEM_SELECTABLE, S_OK, 3},
        {"the window", SELFLAG_TAKESELECTION, CHILDID_SELF, 0, E_INVALIDARG, -1},
        {"beyond the items", SELFLAG_TAKESELECTION, 5, 0, E_INVALIDARG, -1},
    };
    for (const Case& c : cases) {
        items.pressed.clear();
        // Item 4 is the push button; its state alone decides between the two push button cases. It
        // is set for each case so that nothing carries over.
        items.items[3].state = c.selectable;
        EXPECT_EQ(object->accSelect(c.flags, Child(c.id)), c.hr) << c.name;
        EXPECT_EQ(items.pressed, c.pressed < 0 ? std::vector<int>{} : std::vector<int>{c.pressed}) << c.name;
    }
}

TEST_F(AccessTest, AnObjectKeptAfterTheWindowIsGoneIsDisconnected) {
    // Sends WM_DESTROY to OwnerProc, which detaches the object. The fixture's own reference keeps
    // the object in memory, so the calls below are valid.
    DestroyWindow(window);
    window = nullptr;
    BSTR text = reinterpret_cast<BSTR>(1);
    VARIANT v;
    // The results start with values other than the expected ones, so the checks for zero and null
    // prove that a disconnected object still clears them.
    long count = 5, a = 1, b = 1, c = 1, d = 1;
    IDispatch* dispatch = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(object->get_accParent(&dispatch), RPC_E_DISCONNECTED);
    EXPECT_EQ(dispatch, nullptr);
    EXPECT_EQ(object->get_accChildCount(&count), RPC_E_DISCONNECTED);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(object->get_accName(Child(1), &text), RPC_E_DISCONNECTED);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(object->get_accDescription(Child(1), &text), RPC_E_DISCONNECTED);
    EXPECT_EQ(object->get_accRole(Child(1), &v), RPC_E_DISCONNECTED);
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_EQ(object->get_accState(Child(1), &v), RPC_E_DISCONNECTED);
    EXPECT_EQ(object->get_accSelection(&v), RPC_E_DISCONNECTED);
    EXPECT_EQ(object->get_accDefaultAction(Child(1), &text), RPC_E_DISCONNECTED);
    EXPECT_EQ(object->accSelect(SELFLAG_TAKESELECTION, Child(1)), RPC_E_DISCONNECTED);
    EXPECT_EQ(object->accLocation(&a, &b, &c, &d, Child(1)), RPC_E_DISCONNECTED);
    EXPECT_EQ((std::vector<long>{a, b, c, d}), (std::vector<long>{0, 0, 0, 0}));
    EXPECT_EQ(object->accNavigate(NAVDIR_NEXT, Child(1), &v), RPC_E_DISCONNECTED);
    EXPECT_EQ(object->accHitTest(250, 110, &v), RPC_E_DISCONNECTED);
    EXPECT_EQ(object->accDoDefaultAction(Child(1)), RPC_E_DISCONNECTED);
    // The answers from here on do not depend on the connection in the same way: get_accChild now
    // treats child 1 as invalid, where a live window gave S_FALSE, and the focus, value and help
    // topic calls report that there is nothing.
    EXPECT_EQ(object->get_accChild(Child(1), &dispatch), E_INVALIDARG);
    EXPECT_EQ(object->get_accFocus(&v), S_FALSE);
    EXPECT_EQ(object->get_accValue(Child(1), &text), S_FALSE);
    long topic = 3;
    EXPECT_EQ(object->get_accHelpTopic(&text, Child(1), &topic), S_FALSE);
    EXPECT_EQ(topic, 0);
    // Neither accSelect nor accDoDefaultAction may reach the items once the window is gone.
    EXPECT_TRUE(items.pressed.empty());
}

// Records what the bridge asks of UI Automation.
struct UiaRecorder {
    // The members are static because the bridge calls plain functions that carry no pointer to a
    // recorder. They outlive a single test, so UiaTest resets them.
    static inline std::vector<std::wstring> calls;
    // The last provider handed over, held with a reference of its own. TearDown releases it.
    static inline IRawElementProviderSimple* provider = nullptr;
    static inline bool listening = true;
    static inline VARIANT before{}, after{};
    static LRESULT WINAPI Return(HWND, WPARAM wParam, LPARAM lParam, IRawElementProviderSimple* p) {
        // lParam is narrowed to LONG so that object ids print as signed numbers, for example
        // "return 3 -25 provider" for the root object.
        calls.push_back(L"return " + std::to_wstring(wParam) + L" " + std::to_wstring(static_cast<LONG>(lParam)) +
                        (p ? L" provider" : L" null"));
        if (p) {
            // The new reference is taken before the old one is dropped, so receiving the same
            // provider twice cannot destroy it in between.
            p->AddRef();
            if (provider) provider->Release();
            provider = p;
        }
        // Any nonzero number would do for a provider; the test checks that OnGetObject passes
        // exactly this one back to its caller.
        return p ? 77 : 0;
    }
    static HRESULT WINAPI Host(HWND, IRawElementProviderSimple** out) {
        *out = nullptr;
        calls.push_back(L"host");
        return S_OK;
    }
    static HRESULT WINAPI Raise(IRawElementProviderSimple*, PROPERTYID id, VARIANT oldValue, VARIANT newValue) {
        calls.push_back(L"raise " + std::to_wstring(id));
        // Plain copies without VariantCopy, which is enough for the numbers raised here but would
        // not keep a string alive after the call.
        before = oldValue;
        after = newValue;
        return S_OK;
    }
    static BOOL WINAPI Listening() { return listening; }
};

// Replaces the UI Automation functions with the recorder. The fixture owns the table, so the
// bridge must let go of it before the fixture is destroyed.
class UiaTest : public ::testing::Test {
protected:
    void SetUp() override {
        UiaRecorder::calls.clear();
        UiaRecorder::listening = true;
        access::SetUiaApiForTests(&api);
        window = MakeOwner(&items);
    }
    // The window goes first, while the recorder is still installed, because its destruction makes
    // the bridge call Return with a null provider. The real functions come back last.
    void TearDown() override {
        if (window) DestroyWindow(window);
        if (UiaRecorder::provider) UiaRecorder::provider->Release();
        UiaRecorder::provider = nullptr;
        access::SetUiaApiForTests(nullptr);
    }
    // The order must match the members of UiaApi: return, host, raise, listening.
    access::UiaApi api{UiaRecorder::Return, UiaRecorder::Host, UiaRecorder::Raise, UiaRecorder::Listening};
    TestItems items;
    HWND window = nullptr;
};

// Follows one provider from the request through its properties and range value to the loss of its
// window. The object outlives the window because the recorder and the range pointer both hold
// references.
TEST_F(UiaTest, OnlyAWindowWithAValueGetsAProviderThatReadsItAsARangeValue) {
    // Without a value the request is left to the default handling (and the MSAA object).
    items.value = -1;
    EXPECT_EQ(access::OnGetObject(window, 3, UiaRootObjectId, &items), 0);
    EXPECT_TRUE(UiaRecorder::calls.empty());
    EXPECT_EQ(access::OnGetObject(window, 3, OBJID_WINDOW, &items), 0);

    items.value = 40;
    EXPECT_EQ(access::OnGetObject(window, 3, UiaRootObjectId, &items), 77);
    EXPECT_EQ(UiaRecorder::calls, (std::vector<std::wstring>{L"return 3 -25 provider"}));
    EXPECT_TRUE(access::UiaProviderHandedOut());
    // Borrowed from the recorder, so this test does not release it.
    IRawElementProviderSimple* provider = UiaRecorder::provider;
    ASSERT_NE(provider, nullptr);

    ProviderOptions options{};
    EXPECT_EQ(provider->get_ProviderOptions(&options), S_OK);
    EXPECT_EQ(options, ProviderOptions_ServerSideProvider);
    VARIANT v;
    EXPECT_EQ(provider->GetPropertyValue(30003, &v), S_OK);  // control type
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 50014);                                 // scroll bar
    EXPECT_EQ(provider->GetPropertyValue(30005, &v), S_OK);   // name
    ASSERT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(std::wstring(v.bstrVal), L"Documents");
    // The name came as a string owned by the caller, and the variant is reused below, so it is
    // freed first.
    VariantClear(&v);
    // An unsupported property is not an error: UI Automation expects S_OK with an empty variant
    // and then uses its own default.
    EXPECT_EQ(provider->GetPropertyValue(30010, &v), S_OK);  // anything else
    EXPECT_EQ(v.vt, VT_EMPTY);
    IRawElementProviderSimple* host = nullptr;
    EXPECT_EQ(provider->get_HostRawElementProvider(&host), S_OK);
    EXPECT_EQ(UiaRecorder::calls.back(), L"host");

    IUnknown* pattern = nullptr;
    EXPECT_EQ(provider->GetPatternProvider(10002, &pattern), S_OK);  // not RangeValue
    EXPECT_EQ(pattern, nullptr);
    ASSERT_EQ(provider->GetPatternProvider(10003, &pattern), S_OK);
    ASSERT_NE(pattern, nullptr);
    access::IRangeValueProvider* range = nullptr;
    ASSERT_EQ(pattern->QueryInterface(access::kIidRangeValueProvider, reinterpret_cast<void**>(&range)), S_OK);
    pattern->Release();
    // Both interfaces are one object.
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    range->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
    provider->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
    // COM identity is judged by the IUnknown pointer, so equal pointers here show one object
    // behind both interfaces.
    EXPECT_EQ(a, b);
    a->Release();
    b->Release();

    double value = -1, max = 0, min = 1, large = 0, small = 0;
    BOOL readOnly = FALSE;
    EXPECT_EQ(range->get_Value(&value), S_OK);
    EXPECT_EQ(value, 40.0);
    items.value = 73;  // asked afresh
    range->get_Value(&value);
    EXPECT_EQ(value, 73.0);
    range->get_Maximum(&max);
    range->get_Minimum(&min);
    range->get_LargeChange(&large);
    range->get_SmallChange(&small);
    range->get_IsReadOnly(&readOnly);
    EXPECT_EQ((std::vector<double>{max, min, large, small}), (std::vector<double>{100, 0, 10, 1}));
    EXPECT_TRUE(readOnly);
    // Matches the read-only answer above: a client can watch the value but not set it.
    EXPECT_EQ(range->SetValue(5), UIA_E_NOTSUPPORTED);

    // Once the window is gone UI Automation lets go of it, and the provider answers that it is gone.
    DestroyWindow(window);
    window = nullptr;
    // The null provider with zero parameters is the call that tells UI Automation to drop what it
    // keeps for this window.
    EXPECT_EQ(UiaRecorder::calls.back(), L"return 0 0 null");
    value = 9;
    EXPECT_EQ(range->get_Value(&value), UIA_E_ELEMENTNOTAVAILABLE);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(provider->GetPropertyValue(30005, &v), UIA_E_ELEMENTNOTAVAILABLE);
    range->Release();
}

// An event needs a listener and an old value that is not -1. So 10 to 20 is raised, -1 to 20 is
// not because there was no value before, and 0 to 100 is raised because 0 counts as a value.
TEST_F(UiaTest, ValueChangesAreRaisedOnlyWhenSomeoneListens) {
    items.value = 10;
    access::OnGetObject(window, 0, UiaRootObjectId, &items);  // a provider was handed out
    struct Case {
        int oldValue, newValue;
        bool listening;
        bool raised;
    } cases[] = {{10, 20, true, true}, {-1, 20, true, false}, {10, 20, false, false}, {0, 100, true, true}};
    for (const Case& c : cases) {
        UiaRecorder::calls.clear();
        UiaRecorder::listening = c.listening;
        access::RaiseValueChanged(window, c.oldValue, c.newValue);
        EXPECT_EQ(!UiaRecorder::calls.empty(), c.raised) << c.oldValue << " " << c.listening;
        if (!c.raised) continue;
        EXPECT_EQ(UiaRecorder::calls[0], L"raise 30047");
        // Range values are doubles in UI Automation, so the integers given to the bridge must
        // arrive as VT_R8.
        EXPECT_EQ(UiaRecorder::before.vt, VT_R8);
        EXPECT_EQ(UiaRecorder::before.dblVal, c.oldValue);
        EXPECT_EQ(UiaRecorder::after.dblVal, c.newValue);
    }
}

TEST(AccessProperties, ValueTextsAndDetachGoThroughThePropertyService) {
    TestItems items;
    HWND window = MakeOwner(&items);
    {
        RecordingPropServices services;
        // Declared after the service it points to, so it is destroyed first and no call can reach
        // a service that is already gone.
        PropServicesScope scope(&services);
        access::SetValueText(window, L"Offset 0x1F of 0x400");
        ASSERT_NE(services.Text(window, PROPID_ACC_VALUE), nullptr);
        EXPECT_EQ(*services.Text(window, PROPID_ACC_VALUE), L"Offset 0x1F of 0x400");
        access::SetAccessibleName(window, L"Hex view");
        EXPECT_EQ(*services.Text(window, PROPID_ACC_NAME), L"Hex view");

        access::OnGetObject(window, 0, OBJID_CLIENT, &items);
        // WM_DESTROY leads to Detach, which must clear the properties in one call. All four are
        // expected in it, although only the name and the value were set here.
        DestroyWindow(window);
        ASSERT_EQ(services.clears.size(), 1u);
        const auto& clear = services.clears[0];
        // Compares the handle as a number; the window no longer exists.
        EXPECT_EQ(clear.window, window);
        EXPECT_EQ(clear.object, static_cast<DWORD>(OBJID_CLIENT));
        EXPECT_EQ(clear.child, static_cast<DWORD>(CHILDID_SELF));
        EXPECT_EQ(clear.properties,
                  (std::vector<MSAAPROPID>{PROPID_ACC_NAME, PROPID_ACC_ROLE, PROPID_ACC_VALUE, PROPID_ACC_STATE}));
    }
    // Without a service the same calls do nothing.
    PropServicesScope none(nullptr);
    EXPECT_EQ(access::PropServices(), nullptr);
    HWND other = MakeOwner(&items);
    access::SetValueText(other, L"ignored");
    // Destroying the window runs Detach as well, so this also covers the clearing step without a
    // service.
    DestroyWindow(other);
}

// Element serves windows that draw a single thing: role and name are fixed at construction, Count
// is 0, and the value starts at -1 until its owner sets the public field.
TEST(AccessElement, IsAWindowWithoutChildren) {
    access::Element element(ROLE_SYSTEM_SCROLLBAR, L"Position in the file");
    EXPECT_EQ(element.Role(), ROLE_SYSTEM_SCROLLBAR);
    EXPECT_EQ(element.Name(), L"Position in the file");
    EXPECT_EQ(element.Count(), 0);
    EXPECT_EQ(element.Value(), -1);
    element.value = 42;
    EXPECT_EQ(element.Value(), 42);
    // Asking for an item although Count is 0 must still be harmless and give a default item: a
    // push button without texts, state or action.
    const access::Item item = element.Item(0);
    EXPECT_EQ(item.role, ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_TRUE(item.name.empty() && item.description.empty());
    EXPECT_EQ(item.state, 0);
    EXPECT_EQ(item.action, nullptr);
}

}  // namespace
