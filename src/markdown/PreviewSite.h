// The container side of the MSHTML browser control: the one COM object that the control asks for its
// window, place and host options, and through which its events (navigations, new windows, a loaded
// document) reach the engine. It keeps the control's own menus, help, borders and dialogs out, and
// switches scripts, Java, ActiveX, behaviours and frames off in the page.
#pragma once
#include <windows.h>
#include <exdisp.h>
#include <mshtmhst.h>
#include <oleidl.h>

#include <cstdint>
#include <string>

namespace preview {

class Events;

// What the site needs of the engine it serves.
class SiteHost {
public:
    virtual HWND SiteWindow() = 0;
    // The control's place in the window: empty until its first page has loaded.
    virtual RECT SiteRect() = 0;
    virtual Events& SiteEvents() = 0;
    // Whether the control may go to the address; `object` is the browser (or frame) that navigates.
    virtual bool SiteNavigate(const std::wstring& address, IUnknown* object) = 0;
    virtual void SiteDocumentComplete(IUnknown* object) = 0;

protected:
    ~SiteHost() = default;
};

// DISPIDs of the browser events the site takes, and its host flags and download controls.
constexpr DISPID kDispBeforeNavigate2 = 250;
constexpr DISPID kDispNewWindow2 = 251;
constexpr DISPID kDispDocumentComplete = 259;
constexpr DISPID kDispNewWindow3 = 273;
constexpr DISPID kDispAmbientDlControl = -5512;
// No help menu, no borders, no script when inactive, themed controls.
constexpr DWORD kHostFlags = DOCHOSTUIFLAG_DISABLE_HELP_MENU | DOCHOSTUIFLAG_NO3DBORDER |
                             DOCHOSTUIFLAG_DISABLE_SCRIPT_INACTIVE | DOCHOSTUIFLAG_THEME |
                             DOCHOSTUIFLAG_NO3DOUTERBORDER;
// Images and videos load; scripts, Java, ActiveX, frames and behaviours don't; no dialogs.
constexpr LONG kDownloadControl = 0x10 | 0x20 | 0x80 | 0x100 | 0x200 | 0x400 | 0x1000 | 0x8000 | 0x40000000;

// One identity over IOleClientSite, IOleInPlaceSite, IOleInPlaceFrame, IDocHostUIHandler and IDispatch
// (which answers for DWebBrowserEvents2 too), with one reference count. It starts with one reference,
// held by its engine.
class Site final : public IOleClientSite,
                   public IOleInPlaceSite,
                   public IOleInPlaceFrame,
                   public IDocHostUIHandler,
                   public IDispatch {
public:
    explicit Site(SiteHost* host) : host_(host) {}
    Site(const Site&) = delete;
    Site& operator=(const Site&) = delete;

    // The engine is going away: from now on every navigation and new window is cancelled and the other
    // events are ignored.
    void Detach() { host_ = nullptr; }
    bool Attached() const { return host_ != nullptr; }
    // The site as its IUnknown, the identity that every interface shares.
    IUnknown* Unknown() { return static_cast<IOleClientSite*>(this); }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IOleClientSite
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** moniker) override;
    STDMETHODIMP GetContainer(IOleContainer** container) override;
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow, for the in-place site and the frame alike
    STDMETHODIMP GetWindow(HWND* window) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnUIActivate() override;
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                  LPRECT clip, LPOLEINPLACEFRAMEINFO info) override;
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
    STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
    STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
    STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

    // IOleInPlaceUIWindow and IOleInPlaceFrame
    STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
    STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
    STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
    STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }  // the UI handler's too
    STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

    // IDocHostUIHandler
    STDMETHODIMP ShowContextMenu(DWORD, POINT* point, IUnknown*, IDispatch*) override;
    STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override;
    STDMETHODIMP ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                        IOleInPlaceUIWindow*) override {
        return S_OK;
    }
    STDMETHODIMP HideUI() override { return S_OK; }
    STDMETHODIMP UpdateUI() override { return S_OK; }
    STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
    STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    STDMETHODIMP TranslateAccelerator(LPMSG, const GUID*, DWORD) override { return S_FALSE; }
    STDMETHODIMP GetOptionKeyPath(LPOLESTR* key, DWORD) override;
    STDMETHODIMP GetDropTarget(IDropTarget*, IDropTarget** target) override;
    STDMETHODIMP GetExternal(IDispatch** external) override;
    STDMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override;
    STDMETHODIMP FilterDataObject(IDataObject*, IDataObject** out) override;

    // IDispatch
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        UINT*) override;

private:
    ~Site() = default;

    SiteHost* host_;
    ULONG references_ = 1;
};

// The pane's memory of the user's last click or Enter in it: a navigation of the MSHTML control is taken
// for a followed link only within 1,500 ms of one, so that a meta refresh or a script can't make the
// preview open anything.
class InputWindow {
public:
    static constexpr uint64_t kWindowMs = 1500;
    using TickSource = uint64_t (*)();
    // GetTickCount64 by default; tests put their own clock in, null restores it.
    static void SetTickSourceForTests(TickSource source);

    void Note();
    bool Recent() const;

private:
    uint64_t last_ = 0;
    bool noted_ = false;
};

}  // namespace preview
