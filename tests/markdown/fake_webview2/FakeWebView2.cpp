// A fake WebView2 runtime for the preview's engine tests: a "WebView2Loader.dll" with the loader's two
// entry points, handing out scripted environment, controller and webview objects made from the same
// hand-made declarations as the engine. It plays the runtime's logic (creations, events, the page
// script's answers), not its binary layout. Everything it is asked is logged, to the test through
// FakeWebView2Control and, when ORVANE_FAKE_WEBVIEW2_LOG names a file, to that file, so that it also
// runs beside a copy of the program.
#include <windows.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "FakeWebView2Stubs.h"
#include "markdown/fake_webview2/FakeWebView2.h"

namespace {

using namespace fakewv2;

// ---- The script and the log ----
struct Script {
    // FALSE makes the version query report the runtime as missing. Creating an environment does
    // not look at it.
    BOOL installed = TRUE;
    // How a creation ends, indexed by kind, the environment's and the controller's; Create reads
    // it when the call comes in.
    int creation[2] = {kAtOnce, kAtOnce};
    // FALSE silences the page's own messages, "ready", "rendered" and "export". What the test
    // sends through PageSends still arrives.
    BOOL pageAnswers = TRUE;
    // A set of bits, looked up at each QueryInterface, so a change also affects objects that exist
    // already.
    unsigned missing = 0;
};

// The state shared by the loader's entry points, the fake objects and the test's control object.
// Nothing locks it, and the reference counts are plain integers, so the calls are expected on one
// thread.
struct State {
    Script script;
    std::wstring log;
    std::deque<std::function<void()>> queue;
    // Completions of creations scripted as kLater, by kind, waiting for the test to call Complete.
    std::vector<std::function<void()>> held[2];
    HWND window = nullptr;
    // True while a delivery message is on its way, so that a burst of queued tasks posts one
    // message and not one for each task.
    bool posted = false;
    // Counts environments, controllers and webviews. Event arguments, settings and find objects
    // are left out.
    int live = 0;
    // Holds no reference, so that it keeps nothing alive; the controller's destructor clears it if
    // it still points there.
    class FakeController* controller = nullptr;  // the newest, not counted
    class FakeWebView* webview = nullptr;
};

State& S() {
    static State state;
    return state;
}

// The line goes to memory first and then to the file, if one is named. Reset and ClearLog empty
// the memory; the file keeps growing.
void Log(const std::wstring& line) {
    S().log += line;
    S().log += L'\n';
    wchar_t path[MAX_PATH];
    if (GetEnvironmentVariableW(L"ORVANE_FAKE_WEBVIEW2_LOG", path, MAX_PATH) > 0) {
        // Opened and closed for each line, so that what was logged is in the file even if the
        // program ends abruptly, and can be read while it runs.
        if (FILE* file = _wfopen(path, L"a, ccs=UTF-8")) {
            fwprintf(file, L"%ls\n", line.c_str());
            fclose(file);
        }
    }
}

constexpr UINT kMsgDeliver = WM_APP + 1;

void Flush() {
    // Tasks may queue more tasks; those run in the same flush, after the ones before them.
    while (!S().queue.empty()) {
        // Taken off the queue before it runs: a task may queue more, or flush in turn, and must
        // not find itself still at the front.
        std::function<void()> task = std::move(S().queue.front());
        S().queue.pop_front();
        task();
    }
}

LRESULT CALLBACK DeliverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kMsgDeliver) {
        // Cleared before the flush, so that work queued by a task posts a message of its own. If
        // this flush gets to that work first, the later message finds an empty queue and does
        // nothing.
        S().posted = false;
        Flush();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Queues work as the runtime does: it runs from the message loop, after the call that caused it.
void Queue(std::function<void()> task) {
    S().queue.push_back(std::move(task));
    // The window is made with the first task and belongs to the thread that queued it; that
    // thread's message loop delivers the work.
    if (!S().window) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DeliverProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"OrvaneFakeWebView2";
        RegisterClassW(&wc);
        // A message-only window: it is never shown and gets no broadcasts, but posted messages
        // reach it.
        S().window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    }
    // If the window or the post fails, the task stays queued and `posted` stays false. The next
    // Queue tries again, and the test's Flush runs the task in any case.
    if (S().window && !S().posted) S().posted = PostMessageW(S().window, kMsgDeliver, 0, 0) != FALSE;
}

// Strings handed out belong to the caller, who frees them with CoTaskMemFree as the WebView2
// interfaces ask. The extra character is the terminator; the result is null when there is no
// memory.
wchar_t* CoText(const std::wstring& text) {
    auto* out = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (out) memcpy(out, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    return out;
}

// ---- The page's JSON: flat objects only ----
std::wstring JsonMember(const std::wstring& json, const std::wstring& key) {
    // The colon must follow the key directly, so the JSON has to be written without blanks there.
    // Quotes inside a string value are escaped, so a key quoted in some text reads as \"t\": and
    // does not match.
    const std::wstring quoted = L"\"" + key + L"\":";
    size_t at = json.find(quoted);
    // A member that is missing and one holding an empty string give the same empty result.
    if (at == std::wstring::npos) return {};
    at += quoted.size();
    if (at < json.size() && json[at] == L'"') {
        std::wstring out;
        // Stops at the first quote that is not escaped; the branch below steps over an escaped one
        // together with its backslash.
        for (size_t i = at + 1; i < json.size() && json[i] != L'"'; ++i) {
            if (json[i] == L'\\' && i + 1 < json.size()) {
                const wchar_t c = json[++i];
                if (c == L'n') out += L'\n';
                else if (c == L't') out += L'\t';
                else if (c == L'r') out += L'\r';
                else if (c == L'u' && i + 4 < json.size()) {
                    out += static_cast<wchar_t>(std::stoi(json.substr(i + 1, 4), nullptr, 16));
                    // Leaves i on the last digit; the loop's own step moves past it.
                    i += 4;
                } else out += c;
            } else {
                out += json[i];
            }
        }
        return out;
    }
    // Numbers and literals are returned as written, up to the next comma or brace: "seq" in
    // {"t":"content","seq":12} gives 12.
    const size_t end = json.find_first_of(L",}", at);
    return json.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
}

// Writes a string that JsonMember reads back unchanged, with the quotes around it. Characters
// beyond ASCII are left as they are.
std::wstring JsonString(const std::wstring& text) {
    std::wstring out = L"\"";
    for (wchar_t c : text) {
        if (c == L'"' || c == L'\\') out += L'\\', out += c;
        else if (c == L'\n') out += L"\\n";
        else if (c == L'\r') out += L"\\r";
        else if (c == L'\t') out += L"\\t";
        else if (c < 0x20) {
            wchar_t buffer[8];
            swprintf(buffer, 8, L"\\u%04x", c);
            out += buffer;
        } else out += c;
    }
    return out + L"\"";
}

// ---- Counted objects ----
template <class Base>
class Object : public Base {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        // One pointer serves for every interface answered, because the later versions of a
        // WebView2 interface extend the earlier ones. Which versions exist is left to Answers, so
        // a derived class can play an older runtime.
        if (IsEqualIID(iid, IID_IUnknown) || Answers(iid)) {
            *out = static_cast<Base*>(this);
            // The caller gets a reference of its own, as COM requires.
            this->AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is copied because the object, and refs_ with it, is gone after the delete.
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    // Virtual so that the delete in Release runs the derived destructors, which do the counting
    // and logging.
    virtual ~Object() = default;

protected:
    // Unless a class says otherwise, nothing but IUnknown is answered.
    virtual bool Answers(REFIID) { return false; }

private:
    // A new object starts with the reference of whoever made it. Code that also wraps it in a Ref
    // has to release this first one.
    ULONG refs_ = 1;
};

// A reference held by queued work and by the fakes themselves.
template <class T>
struct Ref {
    T* p = nullptr;
    Ref() = default;
    // Adds a reference and does not take over the caller's. After new the count is two, hence the
    // Release that follows such lines below.
    explicit Ref(T* q) : p(q) {
        if (p) p->AddRef();
    }
    Ref(const Ref& o) : Ref(o.p) {}
    Ref& operator=(const Ref& o) {
        // The new reference is added before the old one goes, so that assigning a Ref to itself
        // can't destroy the object in between.
        if (o.p) o.p->AddRef();
        if (p) p->Release();
        p = o.p;
        return *this;
    }
    ~Ref() {
        if (p) p->Release();
    }
    T* operator->() const { return p; }
};

bool Lacks(unsigned what) {
    return (S().script.missing & what) != 0;
}

// ---- Event arguments ----
class NavigationStartingArgs final : public Object<Stub_ICoreWebView2NavigationStartingEventArgs> {
public:
    explicit NavigationStartingArgs(std::wstring uri) : uri_(std::move(uri)) {}
    // Each call makes a fresh copy for the caller to free. The comma form does the work and
    // returns S_OK in one statement; the other small getters and setters follow it.
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return *uri = CoText(uri_), S_OK; }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override { return *cancel = cancel_, S_OK; }
    // Kept until the handlers have run; StartNavigation then reads it to decide whether the load
    // goes on.
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override { return cancel_ = cancel, S_OK; }
    std::wstring uri_;
    BOOL cancel_ = FALSE;
};

class NavigationCompletedArgs final : public Object<Stub_ICoreWebView2NavigationCompletedEventArgs> {
public:
    NavigationCompletedArgs(BOOL success, int status) : success_(success), status_(status) {}
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override { return *success = success_, S_OK; }
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override {
        return *status = static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(status_), S_OK;
    }
    BOOL success_;
    int status_;
};

class NewWindowArgs final : public Object<Stub_ICoreWebView2NewWindowRequestedEventArgs> {
public:
    explicit NewWindowArgs(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return *uri = CoText(uri_), S_OK; }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override { return handled_ = handled, S_OK; }
    std::wstring uri_;
    BOOL handled_ = FALSE;
};

class WebMessageArgs final : public Object<Stub_ICoreWebView2WebMessageReceivedEventArgs> {
public:
    explicit WebMessageArgs(std::wstring json) : json_(std::move(json)) {}
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override { return *json = CoText(json_), S_OK; }
    std::wstring json_;
};

class ProcessFailedArgs final : public Object<Stub_ICoreWebView2ProcessFailedEventArgs> {
public:
    explicit ProcessFailedArgs(int kind) : kind_(kind) {}
    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
        return *kind = static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(kind_), S_OK;
    }
    int kind_;
};

class MoveFocusArgs final : public Object<Stub_ICoreWebView2MoveFocusRequestedEventArgs> {
public:
    explicit MoveFocusArgs(int reason) : reason_(reason) {}
    HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_MOVE_FOCUS_REASON* reason) override {
        return *reason = static_cast<COREWEBVIEW2_MOVE_FOCUS_REASON>(reason_), S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override { return handled_ = handled, S_OK; }
    int reason_;
    BOOL handled_ = FALSE;
};

class KeyArgs final : public Object<Stub_ICoreWebView2AcceleratorKeyPressedEventArgs> {
public:
    KeyArgs(int kind, UINT key, INT lParam) : kind_(kind), key_(key), lParam_(lParam) {}
    HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) override {
        return *kind = static_cast<COREWEBVIEW2_KEY_EVENT_KIND>(kind_), S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* key) override { return *key = key_, S_OK; }
    HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* lParam) override { return *lParam = lParam_, S_OK; }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override { return handled_ = handled, S_OK; }
    int kind_;
    UINT key_;
    INT lParam_;
    BOOL handled_ = FALSE;
};

class MenuTarget final : public Object<Stub_ICoreWebView2ContextMenuTarget> {
public:
    explicit MenuTarget(BOOL selection) : selection_(selection) {}
    HRESULT STDMETHODCALLTYPE get_HasSelection(BOOL* has) override { return *has = selection_, S_OK; }
    BOOL selection_;
};

class MenuArgs final : public Object<Stub_ICoreWebView2ContextMenuRequestedEventArgs> {
public:
    MenuArgs(POINT location, BOOL selection) : location_(location), selection_(selection) {}
    // Makes a new target at each call and hands its first reference to the caller, so the
    // arguments keep none themselves.
    HRESULT STDMETHODCALLTYPE get_ContextMenuTarget(ICoreWebView2ContextMenuTarget** target) override {
        return *target = new MenuTarget(selection_), S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Location(POINT* location) override { return *location = location_, S_OK; }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override { return handled_ = handled, S_OK; }
    POINT location_;
    BOOL selection_;
    BOOL handled_ = FALSE;
};

class Response final : public Object<Stub_ICoreWebView2WebResourceResponse> {
public:
    explicit Response(int status) : status_(status) {}
    HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override { return *status = status_, S_OK; }
    int status_;
};

class Request final : public Object<Stub_ICoreWebView2WebResourceRequest> {
public:
    explicit Request(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return *uri = CoText(uri_), S_OK; }
    std::wstring uri_;
};

class ResourceArgs final : public Object<Stub_ICoreWebView2WebResourceRequestedEventArgs> {
public:
    explicit ResourceArgs(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
        return *request = new Request(uri_), S_OK;
    }
    // The response is not kept: its status is read and logged at once, as in "served ADDRESS 200".
    // A null response is logged with status 0.
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
        int status = 0;
        if (response) response->get_StatusCode(&status);
        Log(L"served " + uri_ + L" " + std::to_wstring(status));
        return S_OK;
    }
    std::wstring uri_;
};

// ---- Find ----
class FindOptions final : public Object<Stub_ICoreWebView2FindOptions> {};

class Find final : public Object<Stub_ICoreWebView2Find> {
public:
    HRESULT STDMETHODCALLTYPE Start(ICoreWebView2FindOptions* options, ICoreWebView2FindStartCompletedHandler* handler) override {
        // Logged before the options are checked, so a refused call shows in the log too.
        Log(L"Find.Start");
        if (!options) return E_INVALIDARG;
        if (handler) {
            // The lambda holds a bare pointer, so this reference keeps the handler alive until the
            // queued call, which gives it back.
            handler->AddRef();
            Queue([handler] {
                handler->Invoke(S_OK);
                handler->Release();
            });
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Stop() override { return Log(L"Find.Stop"), S_OK; }
};

// ---- Settings ----
#define FAKE_LOGGED_PUT(Name) \
    HRESULT STDMETHODCALLTYPE Name(BOOL value) override { return Log(std::wstring(L"" #Name) + L" " + std::to_wstring(value)), S_OK; }

// The setters keep no value; they write their name and the value to the log, such as
// "put_IsScriptEnabled 0", and the test reads the settings from there.
class Settings final : public Object<Stub_ICoreWebView2Settings8> {
public:
    FAKE_LOGGED_PUT(put_IsScriptEnabled)
    FAKE_LOGGED_PUT(put_IsWebMessageEnabled)
    FAKE_LOGGED_PUT(put_AreDefaultScriptDialogsEnabled)
    FAKE_LOGGED_PUT(put_IsStatusBarEnabled)
    FAKE_LOGGED_PUT(put_AreDevToolsEnabled)
    FAKE_LOGGED_PUT(put_AreDefaultContextMenusEnabled)
    FAKE_LOGGED_PUT(put_AreHostObjectsAllowed)
    FAKE_LOGGED_PUT(put_IsZoomControlEnabled)
    FAKE_LOGGED_PUT(put_IsBuiltInErrorPageEnabled)
    FAKE_LOGGED_PUT(put_AreBrowserAcceleratorKeysEnabled)
    FAKE_LOGGED_PUT(put_IsPasswordAutosaveEnabled)
    FAKE_LOGGED_PUT(put_IsGeneralAutofillEnabled)
    FAKE_LOGGED_PUT(put_IsPinchZoomEnabled)
    FAKE_LOGGED_PUT(put_IsSwipeNavigationEnabled)
    FAKE_LOGGED_PUT(put_IsReputationCheckingRequired)

protected:
    bool Answers(REFIID iid) override {
        if (IsEqualIID(iid, IID_ICoreWebView2Settings)) return true;
        // One bit takes away versions 2 to 8 together, which leaves the first settings interface
        // alone.
        if (Lacks(kNoLaterSettings)) return false;
        for (const IID* later : {&IID_ICoreWebView2Settings2, &IID_ICoreWebView2Settings3, &IID_ICoreWebView2Settings4,
                                 &IID_ICoreWebView2Settings5, &IID_ICoreWebView2Settings6, &IID_ICoreWebView2Settings7,
                                 &IID_ICoreWebView2Settings8})
            if (IsEqualIID(iid, *later)) return true;
        return false;
    }
};

// Handlers registered for one event, in registration order.
template <class H>
struct Handlers {
    // Owns one reference for each entry, given back by Clear.
    std::vector<H*> list;
    HRESULT Add(const wchar_t* name, H* handler, EventRegistrationToken* token) {
        if (!handler) return E_INVALIDARG;
        handler->AddRef();
        list.push_back(handler);
        // The token is the handler's place counted from one, so the first registration gets 1. A
        // caller may pass null when it does not want it.
        if (token) token->value = static_cast<int64_t>(list.size());
        Log(std::wstring(L"add_") + name);
        return S_OK;
    }
    template <class Sender, class Args>
    void Fire(Sender* sender, Args* args) {
        // Works on a copy with references of its own. A handler may close the controller, which
        // clears this list and could free the handlers still to be called.
        std::vector<H*> now = list;
        for (H* h : now) h->AddRef();
        for (H* h : now) {
            h->Invoke(sender, args);
            h->Release();
        }
    }
    void Clear() {
        // The list is emptied before the handlers are released, so that code run by a handler's
        // destruction finds no half-released entries.
        std::vector<H*> old = std::move(list);
        list.clear();
        for (H* h : old) h->Release();
    }
    // Covers an object that is let go without Close.
    ~Handlers() { Clear(); }
};

// ---- The webview ----
class FakeWebView final : public Object<Stub_ICoreWebView2_28> {
public:
    FakeWebView() {
        ++S().live;
        S().webview = this;
    }
    ~FakeWebView() override {
        --S().live;
        // A newer webview may have taken the place already, and must not be cleared by the older
        // one's end.
        if (S().webview == this) S().webview = nullptr;
        Log(L"released webview");
    }

    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
        // The same settings object is returned each time, with a reference added for the caller.
        settings_.p->AddRef();
        *settings = settings_.p;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        Log(std::wstring(L"Navigate ") + uri);
        // Keeps the webview alive until the queued load has run, even if the engine releases it
        // meanwhile.
        Ref<FakeWebView> self(this);
        // Copied because the caller's buffer need not outlive this call.
        std::wstring address = uri;
        Queue([self, address] { self->Load(address); });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h, EventRegistrationToken* t) override {
        return starting_.Add(L"NavigationStarting", h, t);
    }
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* h, EventRegistrationToken* t) override {
        return completed_.Add(L"NavigationCompleted", h, t);
    }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* h, EventRegistrationToken* t) override {
        return newWindow_.Add(L"NewWindowRequested", h, t);
    }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h, EventRegistrationToken* t) override {
        return message_.Add(L"WebMessageReceived", h, t);
    }
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* h, EventRegistrationToken* t) override {
        return failed_.Add(L"ProcessFailed", h, t);
    }
    HRESULT STDMETHODCALLTYPE add_ContextMenuRequested(ICoreWebView2ContextMenuRequestedEventHandler* h, EventRegistrationToken* t) override {
        return menu_.Add(L"ContextMenuRequested", h, t);
    }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* h, EventRegistrationToken* t) override {
        return resource_.Add(L"WebResourceRequested", h, t);
    }
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
        Log(std::wstring(L"AddWebResourceRequestedFilter ") + uri + L" " + std::to_wstring(context));
        // Load later matches these against the address; without a matching filter no resource
        // request is raised.
        filters_.push_back(uri);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
        const std::wstring text = json;
        // Logged before the next check, so the test sees a message even when the page is silent or
        // not loaded.
        Log(L"post " + text);
        if (!S().script.pageAnswers || !loaded_) return S_OK;
        // Plays the page script. "content" is answered by "rendered" with the same "seq", so 3
        // comes back as 3. "export" returns the same "id" and the HTML with a marker added: the
        // text is unescaped, extended and escaped again. Other kinds get no answer.
        const std::wstring kind = JsonMember(text, L"t");
        if (kind == L"content")
            PageSendsLater(L"{\"t\":\"rendered\",\"seq\":" + JsonMember(text, L"seq") + L"}");
        else if (kind == L"export")
            PageSendsLater(L"{\"t\":\"export\",\"id\":" + JsonMember(text, L"id") + L",\"html\":" +
                           JsonString(JsonMember(text, L"html") + L"<!-- fake export -->") + L"}");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ShowPrintUI(COREWEBVIEW2_PRINT_DIALOG_KIND kind) override {
        return Log(L"ShowPrintUI " + std::to_wstring(kind)), S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_MemoryUsageTargetLevel(COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL level) override {
        return Log(L"put_MemoryUsageTargetLevel " + std::to_wstring(level)), S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Find(ICoreWebView2Find** find) override {
        *find = new Find();
        return S_OK;
    }

    void PageSendsLater(const std::wstring& json) {
        Ref<FakeWebView> self(this);
        // Answers go through the queue, so the engine does not get them inside its own call.
        Queue([self, json] { self->PageSendsNow(json); });
    }
    void PageSendsNow(const std::wstring& json) {
        Ref<WebMessageArgs> args(new WebMessageArgs(json));
        // Drops the reference from new, leaving the one in `args`. The arguments then go at the
        // end of this function unless a handler has kept them; the methods below do the same.
        args.p->Release();
        message_.Fire(this, args.p);
    }
    // Runs the starting handlers at once and returns whether the navigation may go on. Both Load
    // and the test's NavigationStarts use it, the latter without loading anything.
    BOOL StartNavigation(const std::wstring& uri) {
        Ref<NavigationStartingArgs> args(new NavigationStartingArgs(uri));
        args.p->Release();
        starting_.Fire(this, args.p);
        if (args->cancel_) Log(L"cancelled " + uri);
        return !args->cancel_;
    }
    void Load(const std::wstring& uri) {
        // The controller may have been closed between Navigate and this queued call. A cancelled
        // navigation ends here, with no completion event and no "ready".
        if (closed_ || !StartNavigation(uri)) return;
        for (const std::wstring& filter : filters_) {
            // The part before the first star is compared with the start of the address. A filter
            // without a star is used whole, still as a prefix.
            const std::wstring prefix = filter.substr(0, filter.find(L'*'));
            if (uri.compare(0, prefix.size(), prefix) == 0) {
                Ref<ResourceArgs> args(new ResourceArgs(uri));
                args.p->Release();
                resource_.Fire(this, args.p);
                // One request for one navigation, even when several filters match.
                break;
            }
        }
        // Set before the completion event, so that content posted by a completion handler is
        // already answered.
        loaded_ = true;
        CompleteNavigation(TRUE, 0);
        // Queued after the completion event, so the handlers hear of the finished navigation
        // before the page reports itself ready.
        if (S().script.pageAnswers) PageSendsLater(L"{\"t\":\"ready\"}");
    }
    // Used by Load for success and by the test for failures. A failure reported this way leaves
    // loaded_ as it was.
    void CompleteNavigation(BOOL success, int status) {
        Ref<NavigationCompletedArgs> args(new NavigationCompletedArgs(success, status));
        args.p->Release();
        completed_.Fire(this, args.p);
    }
    void FailProcess(int kind) {
        Ref<ProcessFailedArgs> args(new ProcessFailedArgs(kind));
        args.p->Release();
        failed_.Fire(this, args.p);
    }
    void Menu(POINT location, BOOL selection) {
        Ref<MenuArgs> args(new MenuArgs(location, selection));
        args.p->Release();
        menu_.Fire(this, args.p);
        // Written after the handlers have run, so the log tells whether one of them took over the
        // menu.
        Log(L"menu handled " + std::to_wstring(args->handled_));
    }
    BOOL NewWindow(const std::wstring& uri) {
        Ref<NewWindowArgs> args(new NewWindowArgs(uri));
        args.p->Release();
        newWindow_.Fire(this, args.p);
        return args->handled_;
    }
    // The runtime lets the handlers go with the webview's controller.
    void Close() {
        // Stops loads that are still queued. A Fire in progress goes on with its own copy of the
        // handlers.
        closed_ = true;
        starting_.Clear();
        completed_.Clear();
        newWindow_.Clear();
        message_.Clear();
        failed_.Clear();
        menu_.Clear();
        resource_.Clear();
    }

protected:
    bool Answers(REFIID iid) override {
        // Only the versions named here are answered, each with its own bit. Taking away printing,
        // for instance, refuses version 16 while version 28 is still there.
        if (IsEqualIID(iid, IID_ICoreWebView2)) return true;
        if (IsEqualIID(iid, IID_ICoreWebView2_11)) return !Lacks(kNoContextMenuEvent);
        if (IsEqualIID(iid, IID_ICoreWebView2_16)) return !Lacks(kNoPrint);
        if (IsEqualIID(iid, IID_ICoreWebView2_19)) return !Lacks(kNoMemoryLevel);
        if (IsEqualIID(iid, IID_ICoreWebView2_28)) return !Lacks(kNoFind);
        return false;
    }

private:
    // The count goes from one by new to two by the Ref and back to one by the Release, so the
    // member ends up as the sole owner.
    Ref<Settings> settings_{[] {
        Ref<Settings> made(new Settings());
        made.p->Release();
        return made;
    }()};
    Handlers<ICoreWebView2NavigationStartingEventHandler> starting_;
    Handlers<ICoreWebView2NavigationCompletedEventHandler> completed_;
    Handlers<ICoreWebView2NewWindowRequestedEventHandler> newWindow_;
    Handlers<ICoreWebView2WebMessageReceivedEventHandler> message_;
    Handlers<ICoreWebView2ProcessFailedEventHandler> failed_;
    Handlers<ICoreWebView2ContextMenuRequestedEventHandler> menu_;
    Handlers<ICoreWebView2WebResourceRequestedEventHandler> resource_;
    std::vector<std::wstring> filters_;
    // Set by the first load that is not cancelled, and not reset afterwards.
    bool loaded_ = false;
    bool closed_ = false;
};

// ---- The controller ----
class FakeController final : public Object<Stub_ICoreWebView2Controller4> {
public:
    explicit FakeController(bool withWebView) {
        ++S().live;
        // The test's events go to the controller made last.
        S().controller = this;
        if (withWebView) {
            // Put straight into the pointer, so the Ref takes over the reference from new without
            // adding one, and no Release is needed here.
            webview_.p = new FakeWebView();
        }
    }
    ~FakeController() override {
        --S().live;
        if (S().controller == this) S().controller = nullptr;
        Log(L"released controller");
    }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
        return Log(L"put_IsVisible " + std::to_wstring(visible)), S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT r) override {
        return Log(L"put_Bounds " + std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " +
                   std::to_wstring(r.right) + L" " + std::to_wstring(r.bottom)),
               S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoom) override {
        wchar_t text[32];
        // Two decimals make the log text stable: a zoom of 1.25 is logged as "put_ZoomFactor
        // 1.25".
        swprintf(text, 32, L"%.2f", zoom);
        return Log(std::wstring(L"put_ZoomFactor ") + text), S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
        return Log(L"MoveFocus " + std::to_wstring(reason)), S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler* h, EventRegistrationToken* t) override {
        return moveFocus_.Add(L"MoveFocusRequested", h, t);
    }
    HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler* h, EventRegistrationToken* t) override {
        return got_.Add(L"GotFocus", h, t);
    }
    HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler* h, EventRegistrationToken* t) override {
        return lost_.Add(L"LostFocus", h, t);
    }
    HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* h, EventRegistrationToken* t) override {
        return keys_.Add(L"AcceleratorKeyPressed", h, t);
    }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
        return Log(L"NotifyParentWindowPositionChanged"), S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override {
        Log(L"Close");
        got_.Clear();
        lost_.Clear();
        moveFocus_.Clear();
        keys_.Clear();
        // A second Close finds no webview and adds no more than its log line.
        if (webview_.p) {
            webview_->Close();
            // Gives up the controller's reference. The webview itself lives on while the engine or
            // a queued task still holds it.
            webview_ = Ref<FakeWebView>();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) override {
        // Reached when the script asked for a controller without a webview, and after Close.
        if (!webview_.p) return *webview = nullptr, E_FAIL;
        webview_.p->AddRef();
        *webview = webview_.p;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR c) override {
        return Log(L"put_DefaultBackgroundColor " + std::to_wstring(c.A) + L" " + std::to_wstring(c.R) + L" " +
                   std::to_wstring(c.G) + L" " + std::to_wstring(c.B)),
               S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL allow) override {
        return Log(L"put_AllowExternalDrop " + std::to_wstring(allow)), S_OK;
    }

    // Picks the list by direction. The focus events carry no arguments, so the handlers get null
    // for them.
    void Focus(BOOL got) {
        (got ? got_ : lost_).Fire(this, static_cast<IUnknown*>(nullptr));
    }
    BOOL Key(int kind, UINT key, INT lParam) {
        Ref<KeyArgs> args(new KeyArgs(kind, key, lParam));
        args.p->Release();
        keys_.Fire(this, args.p);
        // Whether a handler took the key, for the test to check; read while `args` still holds the
        // object.
        return args->handled_;
    }
    BOOL MoveFocusAsked(int reason) {
        Ref<MoveFocusArgs> args(new MoveFocusArgs(reason));
        args.p->Release();
        moveFocus_.Fire(this, args.p);
        return args->handled_;
    }
    // A borrowed pointer with no reference added; null after Close or without a webview.
    FakeWebView* WebView() const { return webview_.p; }

protected:
    bool Answers(REFIID iid) override {
        if (IsEqualIID(iid, IID_ICoreWebView2Controller)) return true;
        // The versions after the first stand or fall together, with the bit for the background
        // colour.
        if (IsEqualIID(iid, IID_ICoreWebView2Controller2) || IsEqualIID(iid, IID_ICoreWebView2Controller3) ||
            IsEqualIID(iid, IID_ICoreWebView2Controller4))
            return !Lacks(kNoBackground);
        return false;
    }

private:
    Ref<FakeWebView> webview_;
    Handlers<ICoreWebView2FocusChangedEventHandler> got_, lost_;
    Handlers<ICoreWebView2MoveFocusRequestedEventHandler> moveFocus_;
    Handlers<ICoreWebView2AcceleratorKeyPressedEventHandler> keys_;
};

// ---- The environment ----
template <class Done, class Made>
HRESULT Create(int kind, Done* handler, std::function<Made*()> make) {
    // Read once at the call, so changing the script later does not alter how a held creation ends.
    const int how = S().script.creation[kind];
    // The call itself fails: the handler is neither kept nor invoked.
    if (how == kCallFails) return E_ACCESSDENIED;
    if (!handler) return E_INVALIDARG;
    // Held until the completion has run, which may be long after this call when the creation is
    // scripted as kLater.
    handler->AddRef();
    auto finish = [handler, how, make] {
        if (how == kCompletionFails) {
            handler->Invoke(E_FAIL, nullptr);
        } else if (how == kNothing) {
            // Success without an object, a result the engine has to tell from a plain failure.
            handler->Invoke(S_OK, nullptr);
        } else {
            // The object is made at completion, not at the call, so a held creation does not yet
            // count in Live.
            Made* made = make();
            handler->Invoke(S_OK, made);
            // Drops the maker's reference. A handler that wants to keep the object must have added
            // its own during Invoke, or it is destroyed here.
            made->Release();
        }
        handler->Release();
    };
    // A held completion waits for the test. Otherwise it runs before this function returns, so the
    // caller's handler is invoked inside the caller's own call.
    if (how == kLater) S().held[kind].push_back(finish);
    else finish();
    return S_OK;
}

class FakeEnvironment final : public Object<Stub_ICoreWebView2Environment15> {
public:
    FakeEnvironment() { ++S().live; }
    ~FakeEnvironment() override {
        --S().live;
        Log(L"released environment");
    }
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
        // A bad parent window is noted in the log, but the creation goes on.
        Log(std::wstring(L"CreateCoreWebView2Controller") + (IsWindow(parent) ? L"" : L" (no window)"));
        // The check for kNoWebView is made when the controller is built, so for a held creation
        // the script as it stands at Complete decides it.
        return Create<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, ICoreWebView2Controller>(
            kController, handler, [] { return new FakeController(S().script.creation[kController] != kNoWebView); });
    }
    // The status is the one argument kept; it comes back in the "served" line of the log.
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream*, int status, LPCWSTR, LPCWSTR,
                                                        ICoreWebView2WebResourceResponse** response) override {
        *response = new Response(status);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateFindOptions(ICoreWebView2FindOptions** options) override {
        *options = new FindOptions();
        return S_OK;
    }

protected:
    bool Answers(REFIID iid) override {
        if (IsEqualIID(iid, IID_ICoreWebView2Environment)) return true;
        // Shares its bit with version 28 of the webview, so find options and the find object
        // disappear together.
        if (IsEqualIID(iid, IID_ICoreWebView2Environment15)) return !Lacks(kNoFind);
        return false;
    }
};

// ---- The test's side ----
class ControlImpl final : public Control {
public:
    // Restores the script and empties the log. Queued tasks, held completions and live objects
    // stay, so a test has to finish those itself.
    void Reset() override {
        S().script = Script{};
        S().log.clear();
    }
    void SetInstalled(BOOL installed) override { S().script.installed = installed; }
    // The mask keeps the index inside the array of two.
    void SetCreation(int kind, int how) override { S().script.creation[kind & 1] = how; }
    int Complete(int kind) override {
        // Moved out first: a completion may start another creation of the same kind, which then
        // waits for the next Complete and is not counted in this one's result.
        std::vector<std::function<void()>> waiting = std::move(S().held[kind & 1]);
        S().held[kind & 1].clear();
        for (auto& finish : waiting) finish();
        return static_cast<int>(waiting.size());
    }
    void SetPageAnswers(BOOL answers) override { S().script.pageAnswers = answers; }
    void SetMissing(unsigned missing) override { S().script.missing = missing; }
    void Flush() override { ::Flush(); }
    void PageSends(const wchar_t* json) override {
        // Queued like the page's own answers, so the message arrives with the next flush or from
        // the message loop.
        if (FakeWebView* webview = Newest()) webview->PageSendsLater(json);
    }
    BOOL NavigationStarts(const wchar_t* uri) override {
        FakeWebView* webview = Newest();
        // Without a webview the answer is FALSE, the same as for a cancelled navigation.
        return webview ? webview->StartNavigation(uri) : FALSE;
    }
    void NavigationFails(int status) override {
        if (FakeWebView* webview = Newest()) webview->CompleteNavigation(FALSE, status);
    }
    void ProcessFails(int kind) override {
        if (FakeWebView* webview = Newest()) webview->FailProcess(kind);
    }
    void ContextMenu(POINT location, BOOL selection) override {
        if (FakeWebView* webview = Newest()) webview->Menu(location, selection);
    }
    void FocusChanges(BOOL got) override {
        if (S().controller) S().controller->Focus(got);
    }
    BOOL KeyPressed(int kind, UINT key, INT lParam) override {
        return S().controller ? S().controller->Key(kind, key, lParam) : FALSE;
    }
    BOOL MoveFocusRequested(int reason) override {
        return S().controller ? S().controller->MoveFocusAsked(reason) : FALSE;
    }
    BOOL NewWindowRequested(const wchar_t* uri) override {
        FakeWebView* webview = Newest();
        return webview ? webview->NewWindow(uri) : FALSE;
    }
    int Log(wchar_t* out, int size) override {
        const std::wstring& log = S().log;
        if (out && size > 0) {
            // One place is kept for the terminator: with ten characters logged and a size of five,
            // four are copied.
            const size_t n = std::min<size_t>(log.size(), static_cast<size_t>(size - 1));
            memcpy(out, log.data(), n * sizeof(wchar_t));
            out[n] = 0;
        }
        // The full length without the terminator, however much was copied, so a caller can ask
        // with a null buffer first and then pass one a character longer.
        return static_cast<int>(log.size());
    }
    void ClearLog() override { S().log.clear(); }
    // Zero once each environment, controller and webview has been released, which is how a leaked
    // reference shows.
    int Live() override { return S().live; }

private:
    // Null when there is no controller or its webview is gone; the callers above then do nothing
    // or return FALSE.
    static FakeWebView* Newest() { return S().controller ? S().controller->WebView() : nullptr; }
};

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR, LPWSTR* version) {
    if (!version) return E_POINTER;
    *version = nullptr;
    // Leaves the version null, as set above, along with the error.
    if (!S().script.installed) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    *version = CoText(L"120.0.0.0 fake");
    return S_OK;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR, PCWSTR userDataFolder, IUnknown*, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    // Logs the user data folder, with nothing after the name when it is null. The other settings
    // passed in are ignored.
    Log(std::wstring(L"CreateCoreWebView2EnvironmentWithOptions ") + (userDataFolder ? userDataFolder : L""));
    return Create<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, ICoreWebView2Environment>(
        kEnvironment, handler, [] { return new FakeEnvironment(); });
}

extern "C" __declspec(dllexport) fakewv2::Control* __cdecl FakeWebView2Control() {
    // One object for as long as the library is loaded; the caller must not delete it. Its state is
    // the shared one, so it acts on whatever the two entry points above have created.
    static ControlImpl control;
    return &control;
}
