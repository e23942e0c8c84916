// What the WebView2 engines of the preview share in the process, and the parts of the engine's work
// that need no runtime: the user-data folder, the loader lookup, the one environment with its waiting
// list, and where a link of the page leads.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "markdown/WebView2Api.h"

namespace preview {

// ---- COM helpers for the engine ----
// One counted reference, released when the holder goes.
template <class T>
class Com {
public:
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() { Reset(); }
    // Takes a reference of its own to p.
    void Assign(T* p) {
        if (p) p->AddRef();
        Reset();
        ptr_ = p;
    }
    void Reset() {
        if (T* p = std::exchange(ptr_, nullptr)) p->Release();
    }
    // For an out-parameter: the old reference goes first.
    T** Put() {
        Reset();
        return &ptr_;
    }
    T* Get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    // The later interface `iid` of the same object, or an empty holder.
    template <class U>
    void Query(const IID& iid, Com<U>& out) const {
        out.Reset();
        if (ptr_) ptr_->QueryInterface(iid, reinterpret_cast<void**>(out.Put()));
    }

private:
    T* ptr_ = nullptr;
};

// A handler object of ours that the runtime calls: Invoke runs the function, answers S_OK and lets no
// exception out. Made with one reference, which the maker releases after handing it over.
template <class Interface, class... Args>
class Handler final : public Interface {
public:
    Handler(const IID& iid, std::function<void(Args...)> run) : iid_(iid), run_(std::move(run)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&refs_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
        try {
            if (run_) run_(args...);
        } catch (...) {
        }
        return S_OK;
    }

private:
    ~Handler() = default;
    LONG refs_ = 1;
    IID iid_;
    std::function<void(Args...)> run_;
};

template <class M>
struct HandlerOf;
template <class C, class... Args>
struct HandlerOf<HRESULT (STDMETHODCALLTYPE C::*)(Args...)> {
    template <class Interface>
    using Type = Handler<Interface, Args...>;
};

// A new handler for Interface (one reference, for the caller to release) running `run`.
template <class Interface, class Run>
Interface* MakeHandler(const IID& iid, Run run) {
    using Made = typename HandlerOf<decltype(&Interface::Invoke)>::template Type<Interface>;
    return new Made(iid, std::move(run));
}

// ---- The user-data folder ----
struct EdgeFolderInputs {
    bool portable = false;
    std::wstring packageFamilyName;  // empty when not packaged
    std::wstring dataFolder;         // the program's data folder
    std::wstring localAppData;       // the user's local application-data folder
};
// Portable or packaged copies keep the browser's data in the data folder; installed copies in
// "<local application data>\Orvane\WebView2". Creates the "Orvane" level when missing.
std::wstring UserDataFolderFor(const EdgeFolderInputs& inputs);
std::wstring UserDataFolder();

// ---- The loader ----
// True when "WebView2Loader.dll" beside the program loads, has both entry points and reports an
// installed runtime. The library stays loaded once found; the runtime is asked at every call.
bool EdgeAvailable();
// Tests point the lookup at a folder of their own; empty restores the program's folder.
void SetLoaderFolderForTests(std::wstring folder);

// ---- The shared environment ----
using EnvironmentCallback = std::function<void(HRESULT)>;
using EnvironmentCompletion = std::function<void(HRESULT, ICoreWebView2Environment*)>;
// Starts the creation of an environment; answers the HRESULT of the call itself. The completion is
// called later, perhaps before the call returns.
using EnvironmentCreator = std::function<HRESULT(const std::wstring& userDataFolder, EnvironmentCompletion)>;

// Runs the callback with the shared environment, making it first when needed. Callbacks that arrive
// while a creation is under way wait for it and run in arrival order.
void WithEnvironment(EnvironmentCallback callback);
// The shared environment or null; no reference is added.
ICoreWebView2Environment* SharedEnvironment();
// Releases the shared environment (the browser process ended): the next engine makes a new one.
void DropEnvironment();
// The count of live engines: at 0, with nothing waiting, the environment is released.
void EngineMade();
void EngineGone();
// Tests replace the loader's creation call; an empty function restores it.
void SetEnvironmentCreatorForTests(EnvironmentCreator creator);

// ---- Links of the page ----
struct LinkTarget {
    enum Kind { Nothing, Anchor, Address } kind = Nothing;
    std::wstring text;  // the anchor's id or the address for BrowserLink
};
// Where a link of the page (a "link" message or a new-window request) leads. isShownPath tells
// whether a local path is the document the pane shows.
LinkTarget ResolveLink(std::wstring_view address, const std::function<bool(const std::wstring&)>& isShownPath);

}  // namespace preview
