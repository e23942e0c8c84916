// The MSHTML control's site: one COM identity, the host answers, and the browser events as the control
// hands them over (hand-built dispatch parameters), before and after its engine is gone.
#include "markdown/PreviewSite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/FakeBrowser.h"

namespace {

// An engine for the site: records what reaches it and allows navigations as told.
class FakeHost final : public preview::SiteHost {
public:
    preview::RecordingEvents events;
    // Calls to the engine are kept here, apart from the reports to the pane that the events
    // record, so a test can tell which of the two the site reached.
    std::vector<std::string> calls;
    // The answer of SiteNavigate; false makes the site set the event's cancel flag.
    bool allow = false;
    HWND window = nullptr;
    // The origin is not zero, so a site that answered only the size, 300 by 200, would be noticed.
    RECT rect{10, 20, 310, 220};

    HWND SiteWindow() override { return window; }
    RECT SiteRect() override { return rect; }
    preview::Events& SiteEvents() override { return events; }
    // Notes whether an object came along, not which one, so cases can compare plain text.
    bool SiteNavigate(const std::wstring& address, IUnknown* object) override {
        calls.push_back("Navigate " + ToUtf8(address) + (object ? " object" : " none"));
        return allow;
    }
    void SiteDocumentComplete(IUnknown* object) override {
        calls.push_back(std::string("DocumentComplete") + (object ? " object" : " none"));
    }
};

// The site with its one reference held for the test's scope.
struct SiteRef {
    preview::Site* site;
    // A new site starts with a count of one, and that reference is the one held here. Copying a
    // SiteRef would release it twice. The tests declare it after the host, so the site is released
    // while the host still exists.
    explicit SiteRef(preview::SiteHost* host) : site(new preview::Site(host)) {}
    ~SiteRef() { site->Release(); }
    preview::Site* operator->() const { return site; }
};

// The variant points at the caller's flag, which is how an event hands back its cancel answer; the
// flag must outlive the call.
VARIANT Bool(VARIANT_BOOL* flag) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_BOOL;
    v.pboolVal = flag;
    return v;
}

VARIANT Int(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// Borrows the object without AddRef. That balances because the tests do not clear these variants.
VARIANT Object(IUnknown* object) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_UNKNOWN;
    v.punkVal = object;
    return v;
}

// A text owned by the test (kept in `keep`), as a BSTR variant, optionally behind a variant reference.
struct Texts {
    // The one owner of the strings: variants, including the copies in `inner`, share these
    // pointers and must not be cleared, or a string would be freed twice.
    std::vector<BSTR> bstrs;
    std::vector<VARIANT*> inner;
    ~Texts() {
        for (BSTR b : bstrs) SysFreeString(b);
        for (VARIANT* v : inner) delete v;
    }
    VARIANT Text(const wchar_t* text, bool byReference = false) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(text);
        bstrs.push_back(v.bstrVal);
        if (!byReference) return v;
        // Each inner variant is allocated on its own, so the pointer handed out stays valid when
        // the vector grows.
        inner.push_back(new VARIANT(v));
        VARIANT ref;
        VariantInit(&ref);
        ref.vt = VT_BYREF | VT_VARIANT;
        ref.pvarVal = inner.back();
        return ref;
    }
};

// Invokes an event with its arguments in declaration order.
HRESULT Fire(preview::Site* site, DISPID id, std::vector<VARIANT> args, VARIANT* result = nullptr) {
    // Dispatch parameters are passed last argument first, so the list is turned round here and the
    // cases can be written in declared order.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    return site->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr, nullptr);
}

// One joined string lets a single comparison check the number, order and text of the entries.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += (out.empty() ? "" : "; ") + line;
    return out;
}

}  // namespace

// COM requires that asking any interface of an object for IUnknown gives the same pointer, and the
// site has several bases that could each answer with their own. Every ordered pair of the nine
// interfaces is tried, 81 in all.
TEST(PreviewSite, EveryInterfaceLeadsToOneIdentityAndOneCount) {
    FakeHost host;
    SiteRef site(&host);
    const IID* iids[] = {&IID_IUnknown,         &IID_IOleClientSite,  &IID_IOleWindow,
                         &IID_IOleInPlaceSite,  &IID_IOleInPlaceUIWindow, &IID_IOleInPlaceFrame,
                         &__uuidof(IDocHostUIHandler), &IID_IDispatch, &__uuidof(DWebBrowserEvents2)};
    for (size_t a = 0; a < std::size(iids); ++a) {
        IUnknown* first = nullptr;
        // Holding the result as IUnknown works for each interface because all of them begin with
        // its three methods.
        ASSERT_EQ(site->QueryInterface(*iids[a], reinterpret_cast<void**>(&first)), S_OK) << a;
        for (size_t b = 0; b < std::size(iids); ++b) {
            IUnknown* second = nullptr;
            ASSERT_EQ(first->QueryInterface(*iids[b], reinterpret_cast<void**>(&second)), S_OK) << a << " " << b;
            IUnknown* identity = nullptr;
            ASSERT_EQ(second->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
            EXPECT_EQ(identity, site->Unknown()) << a << " " << b;
            // One count: the site's own reference, `first`, `second` and `identity`.
            EXPECT_EQ(second->AddRef(), 5u) << a << " " << b;
            // Releasing through a different interface than the one just counted up shows that the
            // count is shared.
            EXPECT_EQ(first->Release(), 4u) << a << " " << b;
            // Takes back the reference just dropped, returning to 5. The three releases below then
            // leave 2, the site's own and `first`, ready for the next round.
            first->AddRef();
            identity->Release();
            second->Release();
            second->Release();
        }
        EXPECT_EQ(first->Release(), 1u) << a;
    }

    // A non-null start value shows that a failed query really writes null, as COM requires.
    IUnknown* none = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(site->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&none)), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(site->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(site->AddRef(), 2u);
    EXPECT_EQ(site->Release(), 1u);
}

TEST(PreviewSite, HostAnswersKeepTheControlsOwnUserInterfaceOut) {
    FakeHost host;
    host.window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 50, 50, host.window, nullptr, nullptr, nullptr);
    // The child becomes the site's window, so that the window and its top-level frame are
    // different answers. The popup is reached through GetAncestor from here on.
    host.window = child;
    SiteRef site(&host);

    DOCHOSTUIINFO info{};
    ASSERT_EQ(site->GetHostInfo(&info), S_OK);
    // The size with 8-byte pointers: three 4-byte fields, 4 bytes of padding and two pointers make
    // 32.
    EXPECT_EQ(info.cbSize, 32u);
    // The whole flag word is compared, so adding or dropping a flag means changing this number
    // too.
    EXPECT_EQ(info.dwFlags, 0x240016u);
    EXPECT_EQ(info.dwDoubleClick, static_cast<DWORD>(DOCHOSTUIDBLCLK_DEFAULT));
    EXPECT_EQ(info.pchHostCss, nullptr);
    EXPECT_EQ(info.pchHostNS, nullptr);

    VARIANT result;
    VariantInit(&result);
    // The control asks for its download settings as a property through Invoke, so the answer
    // arrives in the result variant and not through an argument.
    EXPECT_EQ(Fire(site.site, preview::kDispAmbientDlControl, {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 1073780656);
    // An id the site does not know must fail, so that the control falls back on its own default.
    EXPECT_EQ(Fire(site.site, 999, {}), DISP_E_MEMBERNOTFOUND);

    HWND window = nullptr;
    EXPECT_EQ(site->GetWindow(&window), S_OK);
    EXPECT_EQ(window, child);

    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* document = reinterpret_cast<IOleInPlaceUIWindow*>(1);
    RECT position{}, clip{};
    OLEINPLACEFRAMEINFO frameInfo{sizeof frameInfo};
    ASSERT_EQ(site->GetWindowContext(&frame, &document, &position, &clip, &frameInfo), S_OK);
    EXPECT_EQ(frame, static_cast<IOleInPlaceFrame*>(site.site));
    // GetWindowContext hands out the frame with a reference of its own; without this release the
    // site would outlive the test.
    frame->Release();
    EXPECT_EQ(document, nullptr);
    EXPECT_TRUE(EqualRect(&position, &host.rect));
    EXPECT_TRUE(EqualRect(&clip, &host.rect));
    EXPECT_FALSE(frameInfo.fMDIApp);
    // The frame is the top-level window, not the child that GetWindow answers.
    EXPECT_EQ(frameInfo.hwndFrame, GetAncestor(child, GA_ROOT));
    EXPECT_EQ(frameInfo.cAccelEntries, 0u);

    // The control's menus, borders and keys are the pane's business.
    EXPECT_EQ(site->GetBorder(&position), INPLACE_E_NOTOOLSPACE);
    // S_FALSE says the key was not taken. The two calls reach different interfaces: the form with
    // two arguments belongs to the frame, the one with three to the document host handler.
    EXPECT_EQ(site->TranslateAccelerator(nullptr, WORD{0}), S_FALSE);
    EXPECT_EQ(site->TranslateAccelerator(nullptr, nullptr, 0), S_FALSE);
    IDispatch* external = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(site->GetExternal(&external), S_FALSE);
    EXPECT_EQ(external, nullptr);

    // The context menu opens at the control's point, or at the cursor when it gives none or (-1, -1).
    POINT at{40, 50}, none{-1, -1}, cursor{};
    // The position is read once for comparison, so the mouse has to stay still until the calls
    // below are done.
    GetCursorPos(&cursor);
    // S_OK tells the control that the host has dealt with the menu, which keeps its own from
    // opening.
    EXPECT_EQ(site->ShowContextMenu(0, &at, nullptr, nullptr), S_OK);
    EXPECT_EQ(site->ShowContextMenu(0, &none, nullptr, nullptr), S_OK);
    EXPECT_EQ(site->ShowContextMenu(0, nullptr, nullptr, nullptr), S_OK);
    const std::string atCursor = "ContextMenu " + std::to_string(cursor.x) + "," + std::to_string(cursor.y);
    EXPECT_EQ(Joined(host.events.reports), "ContextMenu 40,50; " + atCursor + "; " + atCursor);
    host.events.reports.clear();
    EXPECT_EQ(site->OnUIActivate(), S_OK);
    EXPECT_EQ(Joined(host.events.reports), "Activate");
    // Destroying the top-level window takes the child with it.
    DestroyWindow(GetAncestor(child, GA_ROOT));
}

TEST(PreviewSite, BrowserEventsFromHandBuiltParameters) {
    FakeHost host;
    SiteRef site(&host);
    IUnknown* browser = site->Unknown();  // any object stands for the navigating browser
    Texts texts;
    // Neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a flag the site did not write can be
    // recognised.
    enum { Untouched = 7 };

    struct Case {
        const char* name;
        DISPID id;
        std::vector<VARIANT> args;  // the cancel flag is the test's `cancel`
        bool allow, recentInput;
        int cancelled;  // VARIANT_TRUE, VARIANT_FALSE or Untouched
        std::string calls, reports;
    };
    // Declared before the table because the variants in it hold this variable's address; all cases
    // share the one flag.
    VARIANT_BOOL cancel = Untouched;
    auto navigate = [&](VARIANT url, VARIANT flag) {
        // The event has seven arguments: browser, address, four that these cases fill with zeros,
        // and the cancel flag.
        return std::vector<VARIANT>{Object(browser), url, Int(0), Int(0), Int(0), Int(0), flag};
    };
    // Too few arguments or a cancel flag by value make the site ignore the event. An address that
    // is no text counts as empty, hence the two spaces in "Navigate  object". New windows are
    // always cancelled; the longer event also reports its fifth argument, the target and not the
    // fourth, as a link, but only after recent input.
    const Case cases[] = {
        {"allowed navigation", preview::kDispBeforeNavigate2, navigate(texts.Text(L"file:///C:/p.html"), Bool(&cancel)),
         true, false, VARIANT_FALSE, "Navigate file:///C:/p.html object", ""},
        {"refused navigation, address behind a reference", preview::kDispBeforeNavigate2,
         navigate(texts.Text(L"https://example.com/", true), Bool(&cancel)), false, false, VARIANT_TRUE,
         "Navigate https://example.com/ object", ""},
        {"address that is no text", preview::kDispBeforeNavigate2, navigate(Int(5), Bool(&cancel)), false, false,
         VARIANT_TRUE, "Navigate  object", ""},
        {"navigation with six arguments", preview::kDispBeforeNavigate2,
         {Object(browser), texts.Text(L"x"), Int(0), Int(0), Int(0), Bool(&cancel)}, true, false, Untouched, "", ""},
        {"cancel flag by value", preview::kDispBeforeNavigate2, navigate(texts.Text(L"x"), Int(0)), true, false,
         Untouched, "", ""},
        {"new window", preview::kDispNewWindow2, {Object(browser), Bool(&cancel)}, true, true, VARIANT_TRUE, "", ""},
        {"new window with one argument", preview::kDispNewWindow2, {Bool(&cancel)}, true, true, Untouched, "", ""},
        {"new window after a click", preview::kDispNewWindow3,
         {Object(browser), Bool(&cancel), Int(0), texts.Text(L"file:///C:/d/"), texts.Text(L"https://example.org/a")},
         false, true, VARIANT_TRUE, "", "RecentInput; Link https://example.org/a"},
        {"new window without input", preview::kDispNewWindow3,
         {Object(browser), Bool(&cancel), Int(0), texts.Text(L"file:///C:/d/"), texts.Text(L"https://example.org/a")},
         false, false, VARIANT_TRUE, "", "RecentInput"},
        {"new window with four arguments", preview::kDispNewWindow3,
         {Object(browser), Bool(&cancel), Int(0), texts.Text(L"https://example.org/a")}, false, true, Untouched, "",
         ""},
        {"document complete", preview::kDispDocumentComplete, {Object(browser), texts.Text(L"file:///C:/p.html")},
         false, false, Untouched, "DocumentComplete object", ""},
        {"document complete of no object", preview::kDispDocumentComplete, {Int(1), Int(2)}, false, false, Untouched,
         "DocumentComplete none", ""},
        {"document complete with one argument", preview::kDispDocumentComplete, {Object(browser)}, false, false,
         Untouched, "", ""},
    };
    for (const Case& c : cases) {
        // Reset for each case, or an ignored event would show the answer of the one before.
        cancel = Untouched;
        host.allow = c.allow;
        host.events.recentInput = c.recentInput;
        host.calls.clear();
        host.events.reports.clear();
        // Malformed events succeed as well; only the flag and the records show that they were
        // ignored.
        EXPECT_EQ(Fire(site.site, c.id, c.args), S_OK) << c.name;
        EXPECT_EQ(cancel, c.cancelled) << c.name;
        EXPECT_EQ(Joined(host.calls), c.calls) << c.name;
        EXPECT_EQ(Joined(host.events.reports), c.reports) << c.name;
    }
}

TEST(PreviewSite, AfterItsEngineIsGoneTheSiteCancelsAndIgnores) {
    FakeHost host;
    // A made-up handle, which would show up below if the site still asked its host for a window.
    host.window = reinterpret_cast<HWND>(0x1234);
    // Both answers are set to the permissive side, so the cancellations below can only come from
    // the detachment.
    host.allow = true;
    host.events.recentInput = true;
    SiteRef site(&host);
    // Cuts the link to the host while the site itself lives on through its reference, as it does
    // when a control still holds it.
    site->Detach();
    Texts texts;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    IUnknown* browser = site->Unknown();

    EXPECT_EQ(Fire(site.site, preview::kDispBeforeNavigate2,
                   {Object(browser), texts.Text(L"file:///C:/p.html"), Int(0), Int(0), Int(0), Int(0), Bool(&cancel)}),
              S_OK);
    EXPECT_EQ(cancel, VARIANT_TRUE);
    // Set back before each event, so that VARIANT_TRUE shows this event wrote it.
    cancel = VARIANT_FALSE;
    EXPECT_EQ(Fire(site.site, preview::kDispNewWindow3,
                   {Object(browser), Bool(&cancel), Int(0), texts.Text(L""), texts.Text(L"https://example.org/")}),
              S_OK);
    EXPECT_EQ(cancel, VARIANT_TRUE);
    cancel = VARIANT_FALSE;
    EXPECT_EQ(Fire(site.site, preview::kDispNewWindow2, {Object(browser), Bool(&cancel)}), S_OK);
    EXPECT_EQ(cancel, VARIANT_TRUE);
    EXPECT_EQ(Fire(site.site, preview::kDispDocumentComplete, {Object(browser), texts.Text(L"x")}), S_OK);
    POINT at{1, 2};
    // Still S_OK without a host, so the control does not bring up its own menu.
    EXPECT_EQ(site->ShowContextMenu(0, &at, nullptr, nullptr), S_OK);
    EXPECT_EQ(site->OnUIActivate(), S_OK);
    HWND window = reinterpret_cast<HWND>(1);
    // Fails and clears the handle, so a caller that ignores the result does not go on with a stale
    // window.
    EXPECT_EQ(site->GetWindow(&window), E_FAIL);
    EXPECT_EQ(window, nullptr);
    RECT position{1, 1, 1, 1};
    IOleInPlaceFrame* frame = nullptr;
    // The document, clip and frame info pointers may be null. The frame is still handed out with a
    // reference, released below.
    EXPECT_EQ(site->GetWindowContext(&frame, nullptr, &position, nullptr, nullptr), S_OK);
    frame->Release();
    EXPECT_TRUE(IsRectEmpty(&position));

    // The download controls still keep scripts off.
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(Fire(site.site, preview::kDispAmbientDlControl, {}, &result), S_OK);
    EXPECT_EQ(result.lVal, preview::kDownloadControl);

    // Checked last, so it covers all the calls above: none of them got through to the engine or
    // the pane.
    EXPECT_TRUE(host.calls.empty()) << Joined(host.calls);
    EXPECT_TRUE(host.events.reports.empty()) << Joined(host.events.reports);
}
