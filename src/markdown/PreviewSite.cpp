// The MSHTML control's site: OLE container, host UI handler and browser event sink in one object.
#include "markdown/PreviewSite.h"

#include <exdisp.h>

#include "markdown/PreviewBrowser.h"

namespace preview {

namespace {

// The i-th argument of an event in declaration order (DISPPARAMS holds them last first).
VARIANT* Argument(DISPPARAMS* params, UINT index) {
    // With 7 arguments, index 6 reads rgvarg[0] and index 0 reads rgvarg[6]. The index must be
    // below cArgs, which callers check first.
    return &params->rgvarg[params->cArgs - 1 - index];
}

// A variant passed by reference to a variant stands for that variant.
const VARIANT* Deref(const VARIANT* v) {
    while (v && v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
    // Null comes out when the variant was null or a reference held a null pointer, so callers test
    // the result.
    return v;
}

// The length comes from the BSTR itself, so embedded NULs survive. Null strings and other variant
// types give an empty text.
std::wstring TextOf(const VARIANT* v) {
    v = Deref(v);
    if (!v) return {};
    if (v->vt == VT_BSTR && v->bstrVal) return std::wstring(v->bstrVal, SysStringLen(v->bstrVal));
    if (v->vt == (VT_BYREF | VT_BSTR) && v->pbstrVal && *v->pbstrVal)
        return std::wstring(*v->pbstrVal, SysStringLen(*v->pbstrVal));
    return {};
}

// The pointer is borrowed from the variant: no reference is added, so a caller that keeps it
// beyond the event must add its own.
IUnknown* ObjectOf(const VARIANT* v) {
    v = Deref(v);
    if (!v) return nullptr;
    switch (v->vt) {
    case VT_DISPATCH: return v->pdispVal;
    case VT_UNKNOWN: return v->punkVal;
    case VT_BYREF | VT_DISPATCH: return v->ppdispVal ? *v->ppdispVal : nullptr;
    case VT_BYREF | VT_UNKNOWN: return v->ppunkVal ? *v->ppunkVal : nullptr;
    default: return nullptr;
    }
}

// The event's cancel flag (a boolean passed by reference); null when the argument is something else.
VARIANT_BOOL* CancelOf(VARIANT* v) {
    v = const_cast<VARIANT*>(Deref(v));
    return v && v->vt == (VT_BYREF | VT_BOOL) ? v->pboolVal : nullptr;
}

}  // namespace

// Each cast picks one base, because the interfaces inherit IUnknown separately and have different
// addresses. IUnknown must go through IOleClientSite, as in Unknown(), since COM compares
// identities by that pointer. A new interface needs a line here as well as a base class.
STDMETHODIMP Site::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) *out = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) *out = static_cast<IOleInPlaceSite*>(this);
    else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame) *out = static_cast<IOleInPlaceFrame*>(this);
    else if (iid == __uuidof(IDocHostUIHandler)) *out = static_cast<IDocHostUIHandler*>(this);
    else if (iid == IID_IDispatch || iid == __uuidof(DWebBrowserEvents2)) *out = static_cast<IDispatch*>(this);
    else return E_NOINTERFACE;
    // The caller owns the pointer it receives and gives this reference back with Release.
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) Site::AddRef() {
    return ++references_;
}

STDMETHODIMP_(ULONG) Site::Release() {
    // The count is kept in a local because the member is gone once the object has deleted itself.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

STDMETHODIMP Site::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP Site::GetContainer(IOleContainer** container) {
    if (container) *container = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP Site::GetWindow(HWND* window) {
    // After Detach there is no window to name, so the control gets null and a failure.
    if (!window) return E_POINTER;
    *window = host_ ? host_->SiteWindow() : nullptr;
    return host_ ? S_OK : E_FAIL;
}

STDMETHODIMP Site::OnUIActivate() {
    if (host_) host_->SiteEvents().BrowserActivate();
    return S_OK;
}

STDMETHODIMP Site::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                    LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
    if (frame) {
        *frame = static_cast<IOleInPlaceFrame*>(this);
        // The frame handed out is this same object, and the control releases it when finished, so
        // it needs a reference of its own.
        AddRef();
    }
    if (document) *document = nullptr;
    // One rectangle serves as both position and clip, so the control is never clipped inside its
    // place. After Detach it is empty.
    const RECT place = host_ ? host_->SiteRect() : RECT{};
    if (position) *position = place;
    if (clip) *clip = place;
    if (info) {
        info->fMDIApp = FALSE;
        // The frame window is the top-level window above the site's window, which may itself be a
        // child.
        info->hwndFrame = host_ ? GetAncestor(host_->SiteWindow(), GA_ROOT) : nullptr;
        info->haccel = nullptr;
        info->cAccelEntries = 0;
    }
    return S_OK;
}

STDMETHODIMP Site::ShowContextMenu(DWORD, POINT* point, IUnknown*, IDispatch*) {
    if (host_) {
        POINT at{};
        // A missing point or (-1, -1) names no place on the screen, so the menu opens at the mouse
        // pointer instead.
        if (point && !(point->x == -1 && point->y == -1)) at = *point;
        else GetCursorPos(&at);
        host_->SiteEvents().BrowserContextMenu(at);
    }
    return S_OK;  // the control never shows a menu of its own
}

STDMETHODIMP Site::GetHostInfo(DOCHOSTUIINFO* info) {
    if (!info) return E_POINTER;
    info->cbSize = sizeof(DOCHOSTUIINFO);
    info->dwFlags = kHostFlags;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    info->pchHostCss = nullptr;
    info->pchHostNS = nullptr;
    return S_OK;
}

STDMETHODIMP Site::GetOptionKeyPath(LPOLESTR* key, DWORD) {
    if (key) *key = nullptr;
    return E_NOTIMPL;
}

// Failing here leaves the control with its own drop target.
STDMETHODIMP Site::GetDropTarget(IDropTarget*, IDropTarget** target) {
    if (target) *target = nullptr;
    return E_NOTIMPL;
}

// No object is offered to the page as window.external.
STDMETHODIMP Site::GetExternal(IDispatch** external) {
    if (external) *external = nullptr;
    return S_FALSE;
}

// S_FALSE tells the control that the address was not changed, so it goes on with the one it had.
STDMETHODIMP Site::TranslateUrl(DWORD, LPWSTR, LPWSTR* out) {
    if (out) *out = nullptr;
    return S_FALSE;
}

STDMETHODIMP Site::FilterDataObject(IDataObject*, IDataObject** out) {
    if (out) *out = nullptr;
    return S_FALSE;
}

STDMETHODIMP Site::GetTypeInfoCount(UINT* count) {
    if (count) *count = 0;
    return S_OK;
}

STDMETHODIMP Site::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP Site::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) {
    // The count is 0 without an argument array, so the count test in each case also guards
    // Argument against a null pointer.
    const UINT count = params && params->rgvarg ? params->cArgs : 0;
    // The site may be released by what the engine does with an event: keep it alive until the end.
    AddRef();
    HRESULT answer = S_OK;
    switch (id) {
    case kDispBeforeNavigate2:
        // The arguments used are the navigating object (0), the address (1) and the cancel flag
        // (6). A null host_ makes `allow` false before any call, which is how a detached site
        // cancels navigations.
        if (count >= 7) {
            if (VARIANT_BOOL* cancel = CancelOf(Argument(params, 6))) {
                const bool allow =
                    host_ && host_->SiteNavigate(TextOf(Argument(params, 1)), ObjectOf(Argument(params, 0)));
                *cancel = allow ? VARIANT_FALSE : VARIANT_TRUE;
            }
        }
        break;
    case kDispNewWindow2:
        // The new window is cancelled whether or not an engine is attached, and the address is not
        // passed on from here.
        if (count >= 2)
            if (VARIANT_BOOL* cancel = CancelOf(Argument(params, 1))) *cancel = VARIANT_TRUE;
        break;
    case kDispNewWindow3:
        if (count >= 5) {
            // The flag is set before anything is called, so no window opens whatever follows. The
            // address, argument 4, reaches the engine as a link only after recent input.
            if (VARIANT_BOOL* cancel = CancelOf(Argument(params, 1))) {
                *cancel = VARIANT_TRUE;
                if (host_ && host_->SiteEvents().BrowserRecentInput()) {
                    const std::wstring address = TextOf(Argument(params, 4));
                    // host_ is tested again because the calls out of this object since the first
                    // test could have led to Detach.
                    if (!address.empty() && host_) host_->SiteEvents().BrowserLink(address);
                }
            }
        }
        break;
    case kDispDocumentComplete:
        if (count >= 2 && host_) host_->SiteDocumentComplete(ObjectOf(Argument(params, 0)));
        break;
    case kDispAmbientDlControl:
        // This is no event but a property the control reads from its container through the same
        // Invoke. The answer must be a VT_I4.
        if (result) {
            VariantInit(result);
            result->vt = VT_I4;
            result->lVal = kDownloadControl;
        }
        break;
    default: answer = DISP_E_MEMBERNOTFOUND;
    }
    // This may delete the site, so nothing after it touches a member; the answer is in a local.
    Release();
    return answer;
}

namespace {

uint64_t SystemTicks() {
    return GetTickCount64();
}
// One clock serves all InputWindow objects, so replacing it affects each of them at once.
InputWindow::TickSource g_ticks = SystemTicks;

}  // namespace

void InputWindow::SetTickSourceForTests(TickSource source) {
    g_ticks = source ? source : SystemTicks;
}

void InputWindow::Note() {
    last_ = g_ticks();
    noted_ = true;
}

bool InputWindow::Recent() const {
    // Without `noted_`, the initial 0 in `last_` would pass for input during the first 1,500 ms of
    // the clock. Input noted at 10,000 is still recent at 11,500 but not at 11,501.
    return noted_ && g_ticks() - last_ <= kWindowMs;
}

}  // namespace preview
