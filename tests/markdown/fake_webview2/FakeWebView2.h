// The test side of the fake WebView2 runtime ("WebView2Loader.dll" built from FakeWebView2.cpp): the
// script that the tests set and the log of what the engine asked of the runtime. Reached through the
// DLL's export "FakeWebView2Control"; only plain types cross between the two modules.
#pragma once
#include <windows.h>

namespace fakewv2 {

// How a creation (of the environment or of a controller) goes.
enum Creation : int {
    kAtOnce = 0,        // the completion runs inside the creation call
    kLater = 1,         // the completion waits for Complete
    kCallFails = 2,     // the creation call itself answers E_ACCESSDENIED
    kCompletionFails = 3,  // the completion comes with E_FAIL
    kNothing = 4,       // the completion comes with S_OK and no object
    kNoWebView = 5,     // controllers only: a controller whose get_CoreWebView2 fails
};
enum Kind : int { kEnvironment = 0, kController = 1 };

// Later interfaces that the fake runtime can lack.
enum Missing : unsigned {
    kNoFind = 1,             // ICoreWebView2_28 and the environment's find options
    kNoContextMenuEvent = 2, // ICoreWebView2_11
    kNoPrint = 4,            // ICoreWebView2_16
    kNoMemoryLevel = 8,      // ICoreWebView2_19
    kNoBackground = 16,      // ICoreWebView2Controller2 and later
    kNoLaterSettings = 32,   // ICoreWebView2Settings2 and later
};

class Control {
public:
    // Back to the default script: runtime installed, every creation at once, the page script answering,
    // nothing missing; the log is emptied. Objects the engine still holds stay usable.
    virtual void Reset() = 0;
    virtual void SetInstalled(BOOL installed) = 0;
    virtual void SetCreation(int kind, int how) = 0;
    // Runs the waiting completions of one kind, in the order of their creation calls; answers how many.
    virtual int Complete(int kind) = 0;
    // The page script: answers "ready" after the page loaded, "rendered" for each "content" and
    // "export" with the HTML and a marker comment.
    virtual void SetPageAnswers(BOOL answers) = 0;
    virtual void SetMissing(unsigned missing) = 0;
    // Delivers what the runtime and the page have queued (also done by the fake's own window message).
    virtual void Flush() = 0;

    // What the page or the runtime does now, to the newest webview and its controller.
    virtual void PageSends(const wchar_t* json) = 0;  // queued, as the page's messages are
    virtual BOOL NavigationStarts(const wchar_t* uri) = 0;  // answers whether the engine let it through
    virtual void NavigationFails(int webErrorStatus) = 0;
    virtual void ProcessFails(int kind) = 0;
    virtual void ContextMenu(POINT location, BOOL selection) = 0;  // answers through the log
    virtual void FocusChanges(BOOL got) = 0;
    virtual BOOL KeyPressed(int kind, UINT virtualKey, INT lParam) = 0;  // answers whether handled
    virtual BOOL MoveFocusRequested(int reason) = 0;  // answers whether handled
    virtual BOOL NewWindowRequested(const wchar_t* uri) = 0;  // answers whether handled

    // What the engine asked, one line per call, oldest first. Answers the length; copies at most
    // size - 1 characters and a terminating zero.
    virtual int Log(wchar_t* out, int size) = 0;
    virtual void ClearLog() = 0;
    // Fake objects (environments, controllers, webviews) not yet released.
    virtual int Live() = 0;

protected:
    ~Control() = default;
};

using ControlFn = Control*(__cdecl*)();

}  // namespace fakewv2
