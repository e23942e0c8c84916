// The process-wide part of the WebView2 preview engine and its runtime-free decisions.
#include "markdown/PreviewEdgeShared.h"

#include <objbase.h>
#include <shlobj.h>

#include <utility>
#include <vector>

#include "base/Settings.h"
#include "base/Text.h"
#include "markdown/PreviewHost.h"
#include "markdown/PreviewPaths.h"

namespace preview {

namespace {

using CreateEnvironmentFn = CreateCoreWebView2EnvironmentWithOptionsFn;
using VersionFn = GetAvailableCoreWebView2BrowserVersionStringFn;

// Filled by EdgeAvailable and kept for the life of the process. An entry point that the library
// lacks stays null while module is set.
struct Loader {
    HMODULE module = nullptr;
    CreateEnvironmentFn create = nullptr;
    VersionFn version = nullptr;
};

Loader& TheLoader() {
    static Loader loader;
    return loader;
}

std::wstring& LoaderFolder() {
    static std::wstring folder;
    return folder;
}

// The environment pointer owns one reference. A non-empty waiting list means a creation is under
// way, and live counts the engines that keep the environment from being released.
struct Shared {
    ICoreWebView2Environment* environment = nullptr;
    std::vector<EnvironmentCallback> waiting;
    int live = 0;
    EnvironmentCreator creator;
};

Shared& State() {
    static Shared shared;
    return shared;
}

void ReleaseEnvironment() {
    // The pointer is cleared before Release runs, so code reached from the release already sees no
    // environment.
    if (ICoreWebView2Environment* environment = std::exchange(State().environment, nullptr)) environment->Release();
}

void RunWaiting(HRESULT hr) {
    // The list is moved out first, so a callback may call WithEnvironment again without changing
    // the vector being walked. After a failure, such a call finds an empty list and starts a new
    // creation.
    std::vector<EnvironmentCallback> waiting = std::move(State().waiting);
    State().waiting.clear();
    for (EnvironmentCallback& callback : waiting) {
        try {
            if (callback) callback(hr);
        } catch (...) {
        }
    }
    // When no callback made an engine, nothing would later trigger the release, so it happens
    // here.
    if (State().live == 0 && State().waiting.empty()) ReleaseEnvironment();
}

void Completed(HRESULT hr, ICoreWebView2Environment* environment) {
    Shared& shared = State();
    if (SUCCEEDED(hr) && environment && environment != shared.environment) {
        // Our own reference is taken before the old environment goes, since the pointer is only
        // lent for the call.
        environment->AddRef();
        ReleaseEnvironment();
        shared.environment = environment;
    }
    // An environment already held counts as success even if hr failed; success without an
    // environment becomes E_FAIL.
    RunWaiting(shared.environment ? S_OK : FAILED(hr) ? hr : E_FAIL);
}

}  // namespace

std::wstring UserDataFolderFor(const EdgeFolderInputs& inputs) {
    if (inputs.portable || !inputs.packageFamilyName.empty()) return JoinPath(inputs.dataFolder, L"WebView2");
    std::wstring own = JoinPath(inputs.localAppData, L"Orvane");
    // Only the parent level is made here, not the "WebView2" folder itself.
    if (!FolderExists(own)) SHCreateDirectoryExW(nullptr, own.c_str(), nullptr);
    return JoinPath(own, L"WebView2");
}

std::wstring UserDataFolder() {
    EdgeFolderInputs inputs;
    inputs.portable = IsPortable();
    inputs.packageFamilyName = PackageFamilyName();
    inputs.dataFolder = DataFolder();
    if (!inputs.portable && inputs.packageFamilyName.empty()) {
        PWSTR local = nullptr;
        if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &local)) && local)
            inputs.localAppData = local;
        // Freed on the failure path too; CoTaskMemFree accepts null.
        CoTaskMemFree(local);
    }
    return UserDataFolderFor(inputs);
}

void SetLoaderFolderForTests(std::wstring folder) {
    LoaderFolder() = std::move(folder);
}

bool EdgeAvailable() {
    Loader& loader = TheLoader();
    // A failed load leaves module null, so the next call tries again. Once loaded, a changed test
    // folder has no effect.
    if (!loader.module) {
        std::wstring folder = LoaderFolder().empty() ? ExeFolder() : LoaderFolder();
        std::wstring path = JoinPath(folder, L"WebView2Loader.dll");
        loader.module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!loader.module) return false;
        loader.create = reinterpret_cast<CreateEnvironmentFn>(
            reinterpret_cast<void*>(GetProcAddress(loader.module, "CreateCoreWebView2EnvironmentWithOptions")));
        loader.version = reinterpret_cast<VersionFn>(
            reinterpret_cast<void*>(GetProcAddress(loader.module, "GetAvailableCoreWebView2BrowserVersionString")));
    }
    if (!loader.create || !loader.version) return false;
    LPWSTR version = nullptr;
    HRESULT hr = loader.version(nullptr, &version);
    bool installed = SUCCEEDED(hr) && version && *version;
    CoTaskMemFree(version);
    return installed;
}

void SetEnvironmentCreatorForTests(EnvironmentCreator creator) {
    State().creator = std::move(creator);
}

// With an environment at hand the callback runs before this returns; otherwise it is queued.
// Without a test creator, EdgeAvailable must have run before, because nothing here loads the
// library.
void WithEnvironment(EnvironmentCallback callback) {
    Shared& shared = State();
    if (shared.environment) {
        try {
            callback(S_OK);
        } catch (...) {
        }
        return;
    }
    shared.waiting.push_back(std::move(callback));
    // Only the caller that finds the list empty starts a creation: the first makes the size 1 and
    // goes on, a second makes it 2 and leaves.
    if (shared.waiting.size() > 1) return;
    HRESULT hr = E_NOTIMPL;
    std::wstring folder = UserDataFolder();
    if (shared.creator) {
        hr = shared.creator(folder, Completed);
    } else if (CreateEnvironmentFn create = TheLoader().create) {
        // The installed runtime, no extra browser arguments, the default language.
        auto* handler = MakeHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
            IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
            [](HRESULT result, ICoreWebView2Environment* environment) { Completed(result, environment); });
        hr = create(nullptr, folder.c_str(), nullptr, handler);
        // Gives up the maker's reference; the runtime holds its own while the creation is pending.
        handler->Release();
    } else {
        hr = E_FAIL;  // the loader was never found
    }
    // A call that fails outright brings no completion. Left in the list, its callback would make
    // later callers wait for good.
    if (FAILED(hr)) RunWaiting(hr);
}

ICoreWebView2Environment* SharedEnvironment() {
    return State().environment;
}

void DropEnvironment() {
    ReleaseEnvironment();
}

void EngineMade() {
    ++State().live;
}

void EngineGone() {
    Shared& shared = State();
    // Keeps an unmatched call from taking the count below 0.
    if (shared.live > 0) --shared.live;
    if (shared.live == 0 && shared.waiting.empty()) ReleaseEnvironment();
}

// Works in two steps: a virtual file address becomes a file URL with its query and fragment kept,
// then a fragment on the shown document becomes an anchor. So "/file/" plus that document's path
// plus "#top" ends as Anchor "top"; for another document it stays an Address ending in "#top".
LinkTarget ResolveLink(std::wstring_view address, const std::function<bool(const std::wstring&)>& isShownPath) {
    std::wstring target(address);
    std::wstring prefix = std::wstring(kOriginW) + L"/file/";
    if (target.compare(0, prefix.size(), prefix) == 0) {
        size_t end = target.find_first_of(L"?#", prefix.size());
        std::wstring rest = target.substr(prefix.size(), end == std::wstring::npos ? std::wstring::npos : end - prefix.size());
        std::wstring path = VirtualFilePath(rest);
        // A virtual address that yields no path leads nowhere, as the default kind is Nothing.
        if (path.empty()) return {};
        target = PathToFileUrl(path) + (end == std::wstring::npos ? std::wstring() : target.substr(end));
    }
    size_t hash = target.find(L'#');
    if (hash != std::wstring::npos) {
        std::wstring path = FileUrlToPath(std::wstring_view(target).substr(0, hash));
        if (!path.empty() && isShownPath && isShownPath(path)) return {LinkTarget::Anchor, target.substr(hash + 1)};
    }
    return {LinkTarget::Address, target};
}

}  // namespace preview
