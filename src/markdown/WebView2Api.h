// The WebView2 interfaces that the preview uses, declared by hand: MinGW ships no WebView2 header.
//
// Each interface lists every method of its vtable, in order, up to the last one we call; a method we
// never call keeps its slot with a loose signature (IUnknown* for a handler or object we never touch).
// Later versions derive from the version before them and are asked for by QueryInterface. Layouts and
// IIDs are written from the public WebView2 reference documentation; each section names the SDK release
// whose documentation it follows. The fake runtime of the tests is made from these declarations, so it
// cannot see a wrong slot or IID: tests/markdown/WebView2Facts_test.cpp holds every IID, base, slot and
// parameter here against the facts of the SDK's own header.
#pragma once
#include <eventtoken.h>
#include <objidl.h>
#include <unknwn.h>
#include <windows.h>

namespace wv2 {

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" to a GUID, at compile time, so that the IIDs below read as the
// documentation writes them.
constexpr unsigned HexDigit(char c) {
    // Takes both letter cases and expects a hexadecimal digit: 'e' and 'E' both give 14.
    return c >= '0' && c <= '9' ? unsigned(c - '0') : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10) : unsigned(c - 'A' + 10);
}
// Reads the most significant digit first: "4e" is 4 * 16 + 14 = 78. The longest field taken here
// has 8 digits, well within the type.
constexpr unsigned long long HexField(const char* text, int from, int digits) {
    unsigned long long value = 0;
    for (int i = 0; i < digits; ++i) value = value * 16 + HexDigit(text[from + i]);
    return value;
}
// The array length of 37 is 36 characters and the terminator, so a literal of another length does
// not compile. The offsets step over the hyphens at 8, 13, 18 and 23. The first three groups
// become numbers, while the last two are stored byte by byte in the order written.
constexpr GUID Guid(const char (&t)[37]) {
    return GUID{static_cast<unsigned long>(HexField(t, 0, 8)),
                static_cast<unsigned short>(HexField(t, 9, 4)),
                static_cast<unsigned short>(HexField(t, 14, 4)),
                {static_cast<unsigned char>(HexField(t, 19, 2)), static_cast<unsigned char>(HexField(t, 21, 2)),
                 static_cast<unsigned char>(HexField(t, 24, 2)), static_cast<unsigned char>(HexField(t, 26, 2)),
                 static_cast<unsigned char>(HexField(t, 28, 2)), static_cast<unsigned char>(HexField(t, 30, 2)),
                 static_cast<unsigned char>(HexField(t, 32, 2)), static_cast<unsigned char>(HexField(t, 34, 2))}};
}

}  // namespace wv2

// ---- Enumerations and plain records (1.0.2903) ----
enum COREWEBVIEW2_PROCESS_FAILED_KIND {
    // The browser process serves every webview of its environment, so its exit closes them all;
    // recovery means creating a controller again, not reloading.
    COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED = 0,
    // The controller survives this one, and a reload starts the page again in a new render
    // process.
    COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED = 1,
    // The process still exists and may recover by itself; the event can be raised again while the
    // page stays blocked.
    COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE = 2,
    // Only content in a frame is lost here; the main page goes on running.
    COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED = 3,
    // This and the helper kinds below concern processes that the browser restarts by itself when
    // it needs them, so the page usually goes on.
    COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED = 4,
    COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED = 5,
    COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED = 6,
    COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_PLUGIN_PROCESS_EXITED = 7,
    COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_BROKER_PROCESS_EXITED = 8,
    COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED = 9,
};
// The system kinds match the WM_SYSKEY messages, which Windows sends for keys pressed with Alt
// held down, so a handler for Alt shortcuts has to look at them too.
enum COREWEBVIEW2_KEY_EVENT_KIND {
    COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN = 0,
    COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP = 1,
    COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN = 2,
    COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP = 3,
};
// Used in both directions: the host passes a reason to MoveFocus, and the page gives one in
// MoveFocusRequested when tabbing runs off its end (NEXT) or its start (PREVIOUS).
enum COREWEBVIEW2_MOVE_FOCUS_REASON {
    COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC = 0,
    COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT = 1,
    COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS = 2,
};
// A partial list with gaps between its values. The runtime can report statuses that have no name
// here, so code that switches on this type needs a default path.
enum COREWEBVIEW2_WEB_ERROR_STATUS {
    COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN = 0,
    COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED = 9,
    // A navigation cancelled by the host, or replaced by another before it ended, is reported with
    // this status, so it need not be shown as a load error.
    COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED = 14,
};
// ALL is a filter value that matches every kind of resource. The event's own get_ResourceContext
// can report more specific values than the one named here.
enum COREWEBVIEW2_WEB_RESOURCE_CONTEXT {
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL = 0,
};
// BROWSER shows the print preview inside the webview, SYSTEM the dialog of the operating system.
enum COREWEBVIEW2_PRINT_DIALOG_KIND {
    COREWEBVIEW2_PRINT_DIALOG_KIND_BROWSER = 0,
    COREWEBVIEW2_PRINT_DIALOG_KIND_SYSTEM = 1,
};
// LOW asks the runtime to give back memory at the cost of speed. Scripts keep running, unlike in a
// suspended webview, and the host sets NORMAL again when the view is in use.
enum COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL {
    COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_NORMAL = 0,
    COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_LOW = 1,
};
// Passed by value through the interface, so the order and size of these four bytes are part of the
// call. Alpha comes first, which differs from the layout of a COLORREF.
struct COREWEBVIEW2_COLOR {
    // For the webview's background, alpha is either 0 for transparent or 255 for opaque; values
    // between are refused.
    BYTE A, R, G, B;
};
// The runtime fills this record in the caller's memory, so the fields must keep their order and
// width: six of 4 bytes, 24 in all. They carry the parts of a key message's lParam already taken
// apart.
struct COREWEBVIEW2_PHYSICAL_KEY_STATUS {
    UINT32 RepeatCount, ScanCode;
    BOOL IsExtendedKey, IsMenuKeyDown, WasKeyDown, IsKeyReleased;
};

// The interfaces refer to one another in circles, such as the controller to the webview and the
// handlers to both. Pointers to declared names are enough for that, and the definitions follow
// below.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2Settings;
struct ICoreWebView2HttpRequestHeaders;
// Stays an incomplete type in this header, so a deferral can be passed around as a pointer but not
// completed through these declarations.
struct ICoreWebView2Deferral;

// ---- Web resources (1.0.2903) ----
struct ICoreWebView2WebResourceResponse : IUnknown {
    // A response is made by the environment's CreateWebResourceResponse and handed over with
    // put_Response. The stream is read by the runtime, possibly after the handler has returned, so
    // its data has to outlive the call.
    virtual HRESULT STDMETHODCALLTYPE get_Content(IStream** content) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Content(IStream* content) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Headers(IUnknown** headers) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_StatusCode(int* statusCode) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_StatusCode(int statusCode) = 0;
    // Strings that come back through an LPWSTR* are allocated by the runtime and belong to the
    // caller, who frees them with CoTaskMemFree. This goes for the string getters of all the
    // interfaces here.
    virtual HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reasonPhrase) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reasonPhrase) = 0;
};

struct ICoreWebView2WebResourceRequest : IUnknown {
    // The full address of the request, query included, so code that maps it to a resource has to
    // split off the query and undo percent escapes itself.
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Content(IStream** content) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Content(IStream* content) = 0;
    // Objects returned through an out pointer follow the COM rule: they arrive with a reference
    // that the caller releases.
    virtual HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) = 0;
};

struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
    // The event is raised only for addresses that match a filter added with
    // AddWebResourceRequestedFilter; subscribing alone brings no requests.
    virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) = 0;
    // If no response is set, the request goes on to its normal target, so a handler that wants to
    // block an address has to set a response such as a 403.
    virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;
    // A deferral lets the answer come after Invoke returns. Without one the response has to be set
    // before the handler ends.
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) = 0;
};

// ---- Event arguments (1.0.2903) ----
struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
    // The address about to be loaded, available before any of it is fetched, which makes this
    // event the place to decide whether the page may go there.
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* userInitiated) = 0;
    // A server redirect raises the event again for the same navigation, so a check of the address
    // also sees the target of the redirect.
    virtual HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* redirected) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders** headers) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;
    // Takes effect only when set during the event. A cancelled navigation leaves the current page
    // in place.
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
    // The same number comes back in NavigationCompleted; comparing the two tells whether a
    // completion belongs to the latest navigation or to one it replaced.
    virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigationId) = 0;
};

struct ICoreWebView2NavigationCompletedEventArgs : IUnknown {
    // FALSE also covers navigations that were cancelled, so read the error status before treating
    // it as a failure to load.
    virtual HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) = 0;
    // Pairs with the id of the starting event. Completions of replaced navigations can arrive
    // after a newer one has begun.
    virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigationId) = 0;
};

struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
    // The address that a link or script wanted to open in a window of its own; the host can open
    // it elsewhere, for example in the default browser.
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* newWindow) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** newWindow) = 0;
    // TRUE without a new window set keeps the popup from opening. If it is left FALSE, the runtime
    // opens a window of its own.
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
    // Tells a click from a script that opens windows by itself, which is useful before handing an
    // address to another program.
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* userInitiated) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WindowFeatures(IUnknown** features) = 0;
};

struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
    // The address of the document that posted the message. After a navigation that may be a
    // different page, so the source is what shows whom the message is from.
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;
    // Works for messages of any type; a plain string arrives as a JSON string, with its quotes and
    // escapes.
    virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) = 0;
    // Fails when the page posted something other than a string, so the result has to be checked
    // before the text is used.
    virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) = 0;
};

struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
    // The kind decides the recovery: a lost browser process needs a new controller, a lost render
    // process only a reload.
    virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) = 0;
};

struct ICoreWebView2MoveFocusRequestedEventArgs : IUnknown {
    // Raised when Tab or Shift+Tab leaves the page; the reason gives the direction in which the
    // host should look for its next control.
    virtual HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_MOVE_FOCUS_REASON* reason) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
    // TRUE says that the host has moved the focus itself.
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};

struct ICoreWebView2AcceleratorKeyPressedEventArgs : IUnknown {
    // The event covers keys pressed with Ctrl or Alt and keys that produce no character, not
    // ordinary typing. The browser waits for the handler, so long work belongs in a posted
    // message.
    virtual HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) = 0;
    // A Windows virtual key code. Whether Ctrl or Shift is held is not part of it and has to be
    // asked separately, for example with GetKeyState.
    virtual HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* virtualKey) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* lParam) = 0;
    // Gives the same details as the lParam in separate fields; WasKeyDown tells a repeat from the
    // first press.
    virtual HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* status) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
    // TRUE keeps the key from the page and from the browser's own shortcuts. It has to be set
    // before the handler returns.
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};

struct ICoreWebView2ContextMenuTarget : IUnknown {
    // The kind is an enumeration in the interface; int has the same size in the call, so the slot
    // keeps its layout.
    virtual HRESULT STDMETHODCALLTYPE get_Kind(int* kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsEditable(BOOL* editable) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsRequestedForMainFrame(BOOL* mainFrame) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PageUri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FrameUri(LPWSTR* uri) = 0;
    // The link, source and selection properties come in pairs: ask the has-property first, because
    // the value is null when the target has none.
    virtual HRESULT STDMETHODCALLTYPE get_HasLinkUri(BOOL* has) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LinkUri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HasLinkText(BOOL* has) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LinkText(LPWSTR* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HasSourceUri(BOOL* has) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SourceUri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HasSelection(BOOL* has) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SelectionText(LPWSTR* text) = 0;
};

struct ICoreWebView2ContextMenuRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_MenuItems(IUnknown** items) = 0;
    // Describes what was clicked, which is enough to build a menu of one's own without touching
    // the built-in items.
    virtual HRESULT STDMETHODCALLTYPE get_ContextMenuTarget(ICoreWebView2ContextMenuTarget** target) = 0;
    // The point is relative to the upper left corner of the webview, not to the screen, so it has
    // to be converted before it is given to a popup menu.
    virtual HRESULT STDMETHODCALLTYPE get_Location(POINT* location) = 0;
    // Unlike the other event arguments, each property here has its put before its get.
    virtual HRESULT STDMETHODCALLTYPE put_SelectedCommandId(INT32 id) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SelectedCommandId(INT32* id) = 0;
    // TRUE suppresses the built-in menu. If a command id was selected as well, the runtime carries
    // that command out once the event is complete.
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
    // Needed if the menu is shown after the handler has returned, since the runtime otherwise goes
    // on with the state it finds at that moment.
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
};

// ---- Handlers: objects of ours that the runtime calls (1.0.2903) ----
#define ORVANE_WV2_HANDLER(Name, Iid, ...)                                  \
    struct Name : IUnknown {                                                \
        virtual HRESULT STDMETHODCALLTYPE Invoke(__VA_ARGS__) = 0;          \
    };                                                                      \
    inline constexpr IID IID_##Name = wv2::Guid(Iid);

// Each use makes an interface with a single Invoke in slot 3, right after the three of IUnknown,
// and a matching IID constant, inline so that several sources can include the header. Completion
// handlers get a result code first, so a null object goes with a failure code; event handlers get
// the sender and the arguments. Pointers passed to Invoke are borrowed: an object kept for later
// needs its own AddRef.
ORVANE_WV2_HANDLER(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, "4e8a3389-c9d8-4bd2-b6b5-124fee6cc14d",
                   HRESULT errorCode, ICoreWebView2Environment* environment)
ORVANE_WV2_HANDLER(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, "6c4819f3-c9b7-4260-8127-c9f5bde7f68c",
                   HRESULT errorCode, ICoreWebView2Controller* controller)
ORVANE_WV2_HANDLER(ICoreWebView2FocusChangedEventHandler, "05ea24bd-6452-4926-9014-4b82b498135d",
                   ICoreWebView2Controller* sender, IUnknown* args)
ORVANE_WV2_HANDLER(ICoreWebView2MoveFocusRequestedEventHandler, "69035451-6dc7-4cb8-9bce-b2bd70ad289f",
                   ICoreWebView2Controller* sender, ICoreWebView2MoveFocusRequestedEventArgs* args)
ORVANE_WV2_HANDLER(ICoreWebView2AcceleratorKeyPressedEventHandler, "b29c7e28-fa79-41a8-8e44-65811c76dcb2",
                   ICoreWebView2Controller* sender, ICoreWebView2AcceleratorKeyPressedEventArgs* args)
ORVANE_WV2_HANDLER(ICoreWebView2NavigationStartingEventHandler, "9adbe429-f36d-432b-9ddc-f8881fbd76e3",
                   ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args)
ORVANE_WV2_HANDLER(ICoreWebView2NavigationCompletedEventHandler, "d33a35bf-1c49-4f98-93ab-006e0533fe1c",
                   ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args)
ORVANE_WV2_HANDLER(ICoreWebView2NewWindowRequestedEventHandler, "d4c185fe-c81c-4989-97af-2d3fa7ab5651",
                   ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args)
ORVANE_WV2_HANDLER(ICoreWebView2WebMessageReceivedEventHandler, "57213f19-00e6-49fa-8e07-898ea01ecbd2",
                   ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args)
ORVANE_WV2_HANDLER(ICoreWebView2ProcessFailedEventHandler, "79e0aea4-990b-42d9-aa1d-0fcc2e5bc7f1",
                   ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args)
ORVANE_WV2_HANDLER(ICoreWebView2ContextMenuRequestedEventHandler, "04d3fe1d-ab87-42fb-a898-da241d35b63c",
                   ICoreWebView2* sender, ICoreWebView2ContextMenuRequestedEventArgs* args)
ORVANE_WV2_HANDLER(ICoreWebView2WebResourceRequestedEventHandler, "ab00b74c-15f1-4646-80e8-e76341d25d71",
                   ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args)
ORVANE_WV2_HANDLER(ICoreWebView2FindStartCompletedHandler, "6a90ecaf-44b0-5bd9-8f07-1967e17be9fb",
                   HRESULT errorCode)
#undef ORVANE_WV2_HANDLER

// ---- Settings (1.0.2903) ----
struct ICoreWebView2Settings : IUnknown {
    // Changed settings apply from the next navigation on, so they are set before the first
    // Navigate to count for the first page.
    virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* value) = 0;
    // Governs the scripts of the page itself; what the host runs through ExecuteScript still works
    // when this is off.
    virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* value) = 0;
    // Switches messages between page and host as a whole. When it is off, the WebMessageReceived
    // event stays silent.
    virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* value) = 0;
    // When it is off, alert, confirm and prompt show no dialog of the browser.
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* value) = 0;
    // Controls whether the page can reach objects given to it with AddHostObjectToScript; a host
    // that adds none can turn it off.
    virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* value) = 0;
    // Concerns zooming by the user with Ctrl and the wheel or keys. The host can still set the
    // zoom factor through the controller.
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* value) = 0;
    // When it is off, a failed load leaves a blank page in place of the browser's error page, so
    // the host has to show the failure itself.
    virtual HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL value) = 0;
};
// Each later version only adds slots after those of its base, so a pointer to a later version can
// be used as an earlier one. Going the other way takes QueryInterface, which fails on a runtime
// that is too old.
struct ICoreWebView2Settings2 : ICoreWebView2Settings {
    virtual HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) = 0;
};
struct ICoreWebView2Settings3 : ICoreWebView2Settings2 {
    virtual HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL* value) = 0;
    // Turns off browser shortcuts such as find, print and reload. Keys for editing and moving the
    // caret still work, and AcceleratorKeyPressed is still raised.
    virtual HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL value) = 0;
};
struct ICoreWebView2Settings4 : ICoreWebView2Settings3 {
    // The two switches are independent: one is for passwords, the other for names, addresses and
    // similar form data.
    virtual HRESULT STDMETHODCALLTYPE get_IsPasswordAutosaveEnabled(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsPasswordAutosaveEnabled(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsGeneralAutofillEnabled(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL value) = 0;
};
struct ICoreWebView2Settings5 : ICoreWebView2Settings4 {
    virtual HRESULT STDMETHODCALLTYPE get_IsPinchZoomEnabled(BOOL* value) = 0;
    // Pinching scales the view of the page and is separate from the zoom factor, so turning off
    // zoom control alone does not stop it.
    virtual HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL value) = 0;
};
struct ICoreWebView2Settings6 : ICoreWebView2Settings5 {
    virtual HRESULT STDMETHODCALLTYPE get_IsSwipeNavigationEnabled(BOOL* value) = 0;
    // Concerns the touch gesture that goes back and forward in the history, which could otherwise
    // leave a page that the host put there.
    virtual HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL value) = 0;
};
struct ICoreWebView2Settings7 : ICoreWebView2Settings6 {
    virtual HRESULT STDMETHODCALLTYPE get_HiddenPdfToolbarItems(int* value) = 0;
    // The value is a set of bit flags, passed as an int of the same size; several toolbar items
    // are hidden by combining their bits.
    virtual HRESULT STDMETHODCALLTYPE put_HiddenPdfToolbarItems(int value) = 0;
};
struct ICoreWebView2Settings8 : ICoreWebView2Settings7 {
    virtual HRESULT STDMETHODCALLTYPE get_IsReputationCheckingRequired(BOOL* value) = 0;
    // Checking stays on while any webview that shares the user data folder asks for it, so every
    // one of them has to turn it off.
    virtual HRESULT STDMETHODCALLTYPE put_IsReputationCheckingRequired(BOOL value) = 0;
};
// Every version has an id of its own, and a runtime that knows a version also answers for the
// earlier ones. Code can ask for the version that holds the setting it needs and skip the setting
// if the query fails.
inline constexpr IID IID_ICoreWebView2Settings = wv2::Guid("e562e4f0-d7fa-43ac-8d71-c05150499f00");
inline constexpr IID IID_ICoreWebView2Settings2 = wv2::Guid("ee9a0f68-f46c-4e32-ac23-ef8cac224d2a");
inline constexpr IID IID_ICoreWebView2Settings3 = wv2::Guid("fdb5ab74-af33-4854-84f0-0a631deb5eba");
inline constexpr IID IID_ICoreWebView2Settings4 = wv2::Guid("cb56846c-4168-4d53-b04f-03b6d6796ff2");
inline constexpr IID IID_ICoreWebView2Settings5 = wv2::Guid("183e7052-1d03-43a0-ab99-98e043b66b39");
inline constexpr IID IID_ICoreWebView2Settings6 = wv2::Guid("11cb3acd-9bc8-43b8-83bf-f40753714f87");
inline constexpr IID IID_ICoreWebView2Settings7 = wv2::Guid("488dc902-35ef-42d2-bc7d-94b65c4bc49c");
inline constexpr IID IID_ICoreWebView2Settings8 = wv2::Guid("9e6b0e8f-86ad-4e81-8147-a9b5edb68650");

// ---- Find (1.0.3179) ----
struct ICoreWebView2FindOptions : IUnknown {
    // An options object comes from CreateFindOptions of the environment and is given to Start, so
    // the term and switches are filled in between those two calls.
    virtual HRESULT STDMETHODCALLTYPE get_FindTerm(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_FindTerm(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsCaseSensitive(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsCaseSensitive(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ShouldHighlightAllMatches(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ShouldHighlightAllMatches(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ShouldMatchWord(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ShouldMatchWord(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SuppressDefaultFindDialog(BOOL* value) = 0;
    // TRUE hides the browser's own find bar, for a host that shows the term and the match count in
    // its own.
    virtual HRESULT STDMETHODCALLTYPE put_SuppressDefaultFindDialog(BOOL value) = 0;
};
struct ICoreWebView2Find : IUnknown {
    // Index and count belong to the running search, so they are read after Start has reported
    // completion.
    virtual HRESULT STDMETHODCALLTYPE get_ActiveMatchIndex(INT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MatchCount(INT32* value) = 0;
    // The handler is typed loosely here; an object passed to it still has to answer for the IID
    // that the runtime expects.
    virtual HRESULT STDMETHODCALLTYPE add_ActiveMatchIndexChanged(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ActiveMatchIndexChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_MatchCountChanged(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_MatchCountChanged(EventRegistrationToken token) = 0;
    // Starts asynchronously: the call returns first, and the handler gets the result code later.
    virtual HRESULT STDMETHODCALLTYPE Start(ICoreWebView2FindOptions* options,
                                            ICoreWebView2FindStartCompletedHandler* handler) = 0;
    // Moves within the search that Start began, so it needs a running one; the options are not
    // passed again.
    virtual HRESULT STDMETHODCALLTYPE FindNext() = 0;
    virtual HRESULT STDMETHODCALLTYPE FindPrevious() = 0;
    // Ends the search and takes its highlights off the page.
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
};

// ---- The environment (1.0.2903; CreateFindOptions 1.0.3179) ----
struct ICoreWebView2Environment : IUnknown {
    // Returns at once; the controller arrives in the handler on the calling thread, which
    // therefore has to keep its message loop running. The parent window can be gone by then, so
    // the handler has to allow for that.
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
    // The headers are one string with a line for each header. The stream can be null for a
    // response without a body.
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int statusCode,
                                                                LPCWSTR reasonPhrase, LPCWSTR headers,
                                                                ICoreWebView2WebResourceResponse** response) = 0;
    // The version of the runtime actually in use, which can be newer than the interfaces declared
    // here.
    virtual HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken token) = 0;
};
// The versions from here to 14 are needed even if none of their methods is called: their slots put
// CreateFindOptions where the runtime has it. Removing or reordering one would make later calls
// land in the wrong method without a compile error.
struct ICoreWebView2Environment2 : ICoreWebView2Environment {
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceRequest(LPCWSTR uri, LPCWSTR method, IStream* postData,
                                                               LPCWSTR headers, IUnknown** request) = 0;
};
struct ICoreWebView2Environment3 : ICoreWebView2Environment2 {
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2CompositionController(HWND parent, IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2PointerInfo(IUnknown** pointerInfo) = 0;
};
struct ICoreWebView2Environment4 : ICoreWebView2Environment3 {
    virtual HRESULT STDMETHODCALLTYPE GetAutomationProviderForWindow(HWND hwnd, IUnknown** provider) = 0;
};
struct ICoreWebView2Environment5 : ICoreWebView2Environment4 {
    virtual HRESULT STDMETHODCALLTYPE add_BrowserProcessExited(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_BrowserProcessExited(EventRegistrationToken token) = 0;
};
struct ICoreWebView2Environment6 : ICoreWebView2Environment5 {
    virtual HRESULT STDMETHODCALLTYPE CreatePrintSettings(IUnknown** printSettings) = 0;
};
struct ICoreWebView2Environment7 : ICoreWebView2Environment6 {
    virtual HRESULT STDMETHODCALLTYPE get_UserDataFolder(LPWSTR* value) = 0;
};
struct ICoreWebView2Environment8 : ICoreWebView2Environment7 {
    virtual HRESULT STDMETHODCALLTYPE add_ProcessInfosChanged(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ProcessInfosChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProcessInfos(IUnknown** value) = 0;
};
struct ICoreWebView2Environment9 : ICoreWebView2Environment8 {
    // The kind is an enumeration in the interface, passed as an int of the same width.
    virtual HRESULT STDMETHODCALLTYPE CreateContextMenuItem(LPCWSTR label, IStream* icon, int kind, IUnknown** item) = 0;
};
struct ICoreWebView2Environment10 : ICoreWebView2Environment9 {
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerOptions(IUnknown** options) = 0;
    // The handler is the same kind as for the plain creation call, typed loosely here, so the
    // compiler does not check what is passed.
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerWithOptions(HWND parent, IUnknown* options,
                                                                              IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2CompositionControllerWithOptions(HWND parent, IUnknown* options,
                                                                                         IUnknown* handler) = 0;
};
struct ICoreWebView2Environment11 : ICoreWebView2Environment10 {
    virtual HRESULT STDMETHODCALLTYPE get_FailureReportFolderPath(LPWSTR* value) = 0;
};
struct ICoreWebView2Environment12 : ICoreWebView2Environment11 {
    virtual HRESULT STDMETHODCALLTYPE CreateSharedBuffer(UINT64 size, IUnknown** buffer) = 0;
};
struct ICoreWebView2Environment13 : ICoreWebView2Environment12 {
    virtual HRESULT STDMETHODCALLTYPE GetProcessExtendedInfos(IUnknown* handler) = 0;
};
struct ICoreWebView2Environment14 : ICoreWebView2Environment13 {
    virtual HRESULT STDMETHODCALLTYPE CreateWebFileSystemFileHandle(LPCWSTR path, int permission, IUnknown** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateWebFileSystemDirectoryHandle(LPCWSTR path, int permission,
                                                                         IUnknown** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateObjectCollection(UINT32 length, IUnknown** items, IUnknown** value) = 0;
};
struct ICoreWebView2Environment15 : ICoreWebView2Environment14 {
    // The five methods of the first version follow the three of IUnknown, and versions 2 to 14 add
    // 21 more, so this one stands in slot 29, counted from 0.
    virtual HRESULT STDMETHODCALLTYPE CreateFindOptions(ICoreWebView2FindOptions** value) = 0;
};
// Only the first and the last version have an id here. A failed query for version 15 means that
// the runtime offers no find options, while the rest of the environment stays usable.
inline constexpr IID IID_ICoreWebView2Environment = wv2::Guid("b96d755e-0319-4e92-a296-23436f46a1fc");
inline constexpr IID IID_ICoreWebView2Environment15 = wv2::Guid("2ac5ebfb-e654-5961-a667-7971885c7b27");

// ---- The controller (1.0.2903) ----
struct ICoreWebView2Controller : IUnknown {
    // Hiding the parent window does not by itself tell the runtime, so the host reports it here;
    // an invisible webview can stop rendering and can be suspended.
    virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;
    // The rectangle is in the client coordinates of the parent window and is passed by value. The
    // webview does not follow the parent's size, so this is called again whenever the window is
    // resized.
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoomFactor) = 0;
    // A factor of 1.0 is 100 percent, so 1.25 shows the page a quarter larger.
    virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoomFactor) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken token) = 0;
    // Sets both at once, so the page is not laid out in between with the new size and the old
    // zoom.
    virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoomFactor) = 0;
    // Moves the keyboard focus into the page. NEXT and PREVIOUS let tabbing enter at the page's
    // first or last element, PROGRAMMATIC gives it back without a direction.
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) = 0;
    // The token written here is the only key to the subscription; keep it if the handler is to be
    // removed before the controller closes.
    virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler* handler,
                                                             EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler* handler,
                                                   EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler* handler,
                                                    EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken token) = 0;
    // Keys pressed inside the page do not reach the host's message loop, so this event is how
    // application shortcuts still work while the page has the focus.
    virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                                                EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) = 0;
    // Moves the webview to another window without reloading the page; the bounds are then relative
    // to the new parent.
    virtual HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) = 0;
    // To be called when the host's top window moves, since popups and dialogs of the page are
    // placed by the last known screen position.
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
    // Shuts the webview down and lets go of its browser processes. Releasing the last reference is
    // no substitute for a timely Close, and calls made afterwards fail.
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    // The way from the controller to the page's interface. The controller covers window, focus and
    // size, the webview covers content and navigation.
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) = 0;
};
struct ICoreWebView2Controller2 : ICoreWebView2Controller {
    virtual HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* color) = 0;
    // Shows before the page has painted and wherever it paints nothing, so setting it to the
    // page's colour avoids a white flash in a dark theme.
    virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) = 0;
};
struct ICoreWebView2Controller3 : ICoreWebView2Controller2 {
    virtual HRESULT STDMETHODCALLTYPE get_RasterizationScale(double* scale) = 0;
    // The scale combines the monitor's DPI with the text scale. Setting it by hand is of use only
    // when the detection below is turned off, otherwise the next monitor change replaces it.
    virtual HRESULT STDMETHODCALLTYPE put_RasterizationScale(double scale) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ShouldDetectMonitorScaleChanges(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_RasterizationScaleChanged(IUnknown* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_RasterizationScaleChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BoundsMode(int* mode) = 0;
    // The mode decides whether the bounds are raw pixels or are multiplied by the rasterization
    // scale.
    virtual HRESULT STDMETHODCALLTYPE put_BoundsMode(int mode) = 0;
};
struct ICoreWebView2Controller4 : ICoreWebView2Controller3 {
    virtual HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* value) = 0;
    // Concerns drags that come from outside the webview; turning it off keeps a dropped file from
    // being opened in place of the page.
    virtual HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) = 0;
};
// Versions 2 to 4 are asked for from the first controller. A failed query means only that the
// extra setting is not available, and the view works without it.
inline constexpr IID IID_ICoreWebView2Controller = wv2::Guid("4d00c0d1-9434-4eb6-8078-8697a560334f");
inline constexpr IID IID_ICoreWebView2Controller2 = wv2::Guid("c979903e-d4ca-4228-92eb-47ee3fa96eab");
inline constexpr IID IID_ICoreWebView2Controller3 = wv2::Guid("f9614724-5d2b-41dc-aef7-73d62b51543b");
inline constexpr IID IID_ICoreWebView2Controller4 = wv2::Guid("97d418d5-a426-4e49-a151-e1a10f327d9e");

// ---- The webview (1.0.2903; ICoreWebView2_20 to _28 1.0.3179) ----
#define ORVANE_WV2_EVENT(Name, Handler)                                                                  \
    virtual HRESULT STDMETHODCALLTYPE add_##Name(Handler* handler, EventRegistrationToken* token) = 0; \
    virtual HRESULT STDMETHODCALLTYPE remove_##Name(EventRegistrationToken token) = 0;

struct ICoreWebView2 : IUnknown {
    // The settings object stays tied to this webview, so later changes go through the same
    // pointer.
    virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
    // Needs a full address with its scheme and returns before the page has loaded; the outcome
    // comes with NavigationCompleted.
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
    // Limited to 2 MB of text, and the page gets no address of its own, so relative links do not
    // resolve. Larger pages go through Navigate with a resource handler.
    virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) = 0;
    // The macro fills two slots, add and then remove, so this line stands for slots 7 and 8. A
    // line of this kind cannot be dropped or moved without shifting everything after it.
    ORVANE_WV2_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler)
    ORVANE_WV2_EVENT(ContentLoading, IUnknown)
    ORVANE_WV2_EVENT(SourceChanged, IUnknown)
    ORVANE_WV2_EVENT(HistoryChanged, IUnknown)
    ORVANE_WV2_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
    ORVANE_WV2_EVENT(FrameNavigationStarting, IUnknown)
    ORVANE_WV2_EVENT(FrameNavigationCompleted, IUnknown)
    ORVANE_WV2_EVENT(ScriptDialogOpening, IUnknown)
    ORVANE_WV2_EVENT(PermissionRequested, IUnknown)
    ORVANE_WV2_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler)
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR script, IUnknown* handler) = 0;
    // The id is the string that the handler of the matching add call received.
    virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) = 0;
    // Runs asynchronously in the top document as it is at that time; the script's result goes to
    // the handler as JSON.
    virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE CapturePreview(int format, IStream* stream, IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reload() = 0;
    // The text must be valid JSON, and the page receives it as an object already parsed.
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) = 0;
    // The page receives exactly this string, so nothing has to be escaped for JSON. A message
    // posted before the page listens is lost, hence a page usually reports first that it is ready.
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) = 0;
    ORVANE_WV2_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler)
    virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR method, LPCWSTR parameters, IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* id) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;
    virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR event, IUnknown** receiver) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    ORVANE_WV2_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler)
    ORVANE_WV2_EVENT(DocumentTitleChanged, IUnknown)
    virtual HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) = 0;
    // The object travels in a VARIANT that holds an IDispatch, and the page can reach it only
    // while host objects are allowed in the settings.
    virtual HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name, VARIANT* object) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() = 0;
    ORVANE_WV2_EVENT(ContainsFullScreenElementChanged, IUnknown)
    virtual HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* value) = 0;
    ORVANE_WV2_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler)
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                                    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) = 0;
    // Takes away the filter only if address pattern and context are the same as when it was added.
    virtual HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(LPCWSTR uri,
                                                                       COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) = 0;
    ORVANE_WV2_EVENT(WindowCloseRequested, IUnknown)
};
struct ICoreWebView2_2 : ICoreWebView2 {
    ORVANE_WV2_EVENT(WebResourceResponseReceived, IUnknown)
    virtual HRESULT STDMETHODCALLTYPE NavigateWithWebResourceRequest(IUnknown* request) = 0;
    ORVANE_WV2_EVENT(DOMContentLoaded, IUnknown)
    virtual HRESULT STDMETHODCALLTYPE get_CookieManager(IUnknown** manager) = 0;
    // Gives back the environment that the webview was created from, so a handler can make
    // responses without keeping its own pointer.
    virtual HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment** environment) = 0;
};
struct ICoreWebView2_3 : ICoreWebView2_2 {
    // Succeeds only while the controller is invisible, and scripts and timers of the page then
    // stop.
    virtual HRESULT STDMETHODCALLTYPE TrySuspend(IUnknown* handler) = 0;
    // Needed only to wake a page that stays hidden; making the controller visible resumes it as
    // well.
    virtual HRESULT STDMETHODCALLTYPE Resume() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsSuspended(BOOL* value) = 0;
    // Serves a folder under a made-up host name, so pages get a real origin and relative links
    // work. The last argument is an enumeration for access from other origins.
    virtual HRESULT STDMETHODCALLTYPE SetVirtualHostNameToFolderMapping(LPCWSTR host, LPCWSTR folder, int kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping(LPCWSTR host) = 0;
};
struct ICoreWebView2_4 : ICoreWebView2_3 {
    ORVANE_WV2_EVENT(FrameCreated, IUnknown)
    ORVANE_WV2_EVENT(DownloadStarting, IUnknown)
};
struct ICoreWebView2_5 : ICoreWebView2_4 {
    ORVANE_WV2_EVENT(ClientCertificateRequested, IUnknown)
};
struct ICoreWebView2_6 : ICoreWebView2_5 {
    virtual HRESULT STDMETHODCALLTYPE OpenTaskManagerWindow() = 0;
};
struct ICoreWebView2_7 : ICoreWebView2_6 {
    // The settings can be null for the defaults, and the handler is told when the file has been
    // written.
    virtual HRESULT STDMETHODCALLTYPE PrintToPdf(LPCWSTR path, IUnknown* settings, IUnknown* handler) = 0;
};
struct ICoreWebView2_8 : ICoreWebView2_7 {
    ORVANE_WV2_EVENT(IsMutedChanged, IUnknown)
    virtual HRESULT STDMETHODCALLTYPE get_IsMuted(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsMuted(BOOL value) = 0;
    ORVANE_WV2_EVENT(IsDocumentPlayingAudioChanged, IUnknown)
    virtual HRESULT STDMETHODCALLTYPE get_IsDocumentPlayingAudio(BOOL* value) = 0;
};
struct ICoreWebView2_9 : ICoreWebView2_8 {
    ORVANE_WV2_EVENT(IsDefaultDownloadDialogOpenChanged, IUnknown)
    virtual HRESULT STDMETHODCALLTYPE get_IsDefaultDownloadDialogOpen(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenDefaultDownloadDialog() = 0;
    virtual HRESULT STDMETHODCALLTYPE CloseDefaultDownloadDialog() = 0;
    // The corner is an enumeration passed as an int of the same width, as in the other loose
    // signatures.
    virtual HRESULT STDMETHODCALLTYPE get_DefaultDownloadDialogCornerAlignment(int* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DefaultDownloadDialogCornerAlignment(int value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DefaultDownloadDialogMargin(POINT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DefaultDownloadDialogMargin(POINT value) = 0;
};
struct ICoreWebView2_10 : ICoreWebView2_9 {
    ORVANE_WV2_EVENT(BasicAuthenticationRequested, IUnknown)
};
struct ICoreWebView2_11 : ICoreWebView2_10 {
    // Adds a session to the earlier protocol call, for targets such as frames that have a session
    // of their own.
    virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethodForSession(LPCWSTR session, LPCWSTR method,
                                                                           LPCWSTR parameters, IUnknown* handler) = 0;
    // The add and remove of this event are in slots 100 and 101, so all the versions before it
    // must keep their full length.
    ORVANE_WV2_EVENT(ContextMenuRequested, ICoreWebView2ContextMenuRequestedEventHandler)
};
struct ICoreWebView2_12 : ICoreWebView2_11 {
    ORVANE_WV2_EVENT(StatusBarTextChanged, IUnknown)
    virtual HRESULT STDMETHODCALLTYPE get_StatusBarText(LPWSTR* value) = 0;
};
struct ICoreWebView2_13 : ICoreWebView2_12 {
    virtual HRESULT STDMETHODCALLTYPE get_Profile(IUnknown** value) = 0;
};
struct ICoreWebView2_14 : ICoreWebView2_13 {
    ORVANE_WV2_EVENT(ServerCertificateErrorDetected, IUnknown)
    virtual HRESULT STDMETHODCALLTYPE ClearServerCertificateErrorActions(IUnknown* handler) = 0;
};
struct ICoreWebView2_15 : ICoreWebView2_14 {
    ORVANE_WV2_EVENT(FaviconChanged, IUnknown)
    virtual HRESULT STDMETHODCALLTYPE get_FaviconUri(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFavicon(int format, IUnknown* handler) = 0;
};
struct ICoreWebView2_16 : ICoreWebView2_15 {
    // Prints without a dialog, unlike ShowPrintUI; null settings stand for the defaults.
    virtual HRESULT STDMETHODCALLTYPE Print(IUnknown* settings, IUnknown* handler) = 0;
    // Returns without waiting for the dialog, so the page has to stay loaded while the user is
    // still choosing.
    virtual HRESULT STDMETHODCALLTYPE ShowPrintUI(COREWEBVIEW2_PRINT_DIALOG_KIND kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE PrintToPdfStream(IUnknown* settings, IUnknown* handler) = 0;
};
struct ICoreWebView2_17 : ICoreWebView2_16 {
    virtual HRESULT STDMETHODCALLTYPE PostSharedBufferToScript(IUnknown* buffer, int access, LPCWSTR json) = 0;
};
struct ICoreWebView2_18 : ICoreWebView2_17 {
    ORVANE_WV2_EVENT(LaunchingExternalUriScheme, IUnknown)
};
struct ICoreWebView2_19 : ICoreWebView2_18 {
    virtual HRESULT STDMETHODCALLTYPE get_MemoryUsageTargetLevel(COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL* level) = 0;
    // The level does not follow visibility by itself: a host that lowers it on hiding has to raise
    // it again on showing.
    virtual HRESULT STDMETHODCALLTYPE put_MemoryUsageTargetLevel(COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL level) = 0;
};
struct ICoreWebView2_20 : ICoreWebView2_19 {
    virtual HRESULT STDMETHODCALLTYPE get_FrameId(UINT32* id) = 0;
};
struct ICoreWebView2_21 : ICoreWebView2_20 {
    virtual HRESULT STDMETHODCALLTYPE ExecuteScriptWithResult(LPCWSTR script, IUnknown* handler) = 0;
};
struct ICoreWebView2_22 : ICoreWebView2_21 {
    // Context and source kinds are enumerations passed as ints; the source kinds are flags that
    // can be combined, for example to include requests made by workers.
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(LPCWSTR uri, int context,
                                                                                          int sources) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilterWithRequestSourceKinds(LPCWSTR uri, int context,
                                                                                             int sources) = 0;
};
struct ICoreWebView2_23 : ICoreWebView2_22 {
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJsonWithAdditionalObjects(LPCWSTR json, IUnknown* objects) = 0;
};
struct ICoreWebView2_24 : ICoreWebView2_23 {
    ORVANE_WV2_EVENT(NotificationReceived, IUnknown)
};
struct ICoreWebView2_25 : ICoreWebView2_24 {
    ORVANE_WV2_EVENT(SaveAsUIShowing, IUnknown)
    virtual HRESULT STDMETHODCALLTYPE ShowSaveAsUI(IUnknown* handler) = 0;
};
struct ICoreWebView2_26 : ICoreWebView2_25 {
    ORVANE_WV2_EVENT(SaveFileSecurityCheckStarting, IUnknown)
};
struct ICoreWebView2_27 : ICoreWebView2_26 {
    ORVANE_WV2_EVENT(ScreenCaptureStarting, IUnknown)
};
struct ICoreWebView2_28 : ICoreWebView2_27 {
    // Stands in slot 135, counted from 0, which is why versions 20 to 27 are listed although they
    // add nothing that finding needs.
    virtual HRESULT STDMETHODCALLTYPE get_Find(ICoreWebView2Find** find) = 0;
};
#undef ORVANE_WV2_EVENT
// Each later version is queried on its own, so a runtime without version 28 loses only finding in
// the page and still gives the context menu event of version 11.
inline constexpr IID IID_ICoreWebView2 = wv2::Guid("76eceacb-0462-4d94-ac83-423a6793775e");
inline constexpr IID IID_ICoreWebView2_11 = wv2::Guid("0be78e56-c193-4051-b943-23b460c08bdb");
inline constexpr IID IID_ICoreWebView2_16 = wv2::Guid("0eb34dc9-9f91-41e1-8639-95cd5943906b");
inline constexpr IID IID_ICoreWebView2_19 = wv2::Guid("6921f954-79b0-437f-a997-c85811897c68");
inline constexpr IID IID_ICoreWebView2_28 = wv2::Guid("62e50381-5bf5-51a8-aae0-f20a3a9c8a90");

// ---- The loader's entry points ----
using CreateCoreWebView2EnvironmentWithOptionsFn = HRESULT(STDAPICALLTYPE*)(
    PCWSTR browserFolder, PCWSTR userDataFolder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
using GetAvailableCoreWebView2BrowserVersionStringFn = HRESULT(STDAPICALLTYPE*)(PCWSTR browserFolder,
                                                                                LPWSTR* version);
