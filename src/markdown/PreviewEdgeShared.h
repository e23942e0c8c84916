// What the WebView2 engines of the preview share in the process, and the parts of the engine's work
// that need no runtime: the user-data folder, the loader lookup, the one environment with its waiting
// list, and where a link of the page leads.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "markdown/WebView2Api.h"

namespace preview {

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
