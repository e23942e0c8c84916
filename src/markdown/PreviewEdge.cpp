// The WebView2 engine of the preview. Every asynchronous completion and event handler holds a share of
// the engine's alive flag and does nothing once the engine is gone; handlers of a controller that a
// restart replaced are told apart by the engine's generation and do nothing either.
#include "markdown/PreviewEdge.h"

#include <map>
#include <string>
#include <utility>

#include "base/Text.h"
#include "markdown/PreviewEdgeShared.h"
#include "markdown/PreviewHost.h"
#include "markdown/PreviewHostWebView.h"

namespace preview {

namespace {

// A message from the page longer than this is not one of ours: dropped unread.
constexpr size_t kMaxPageMessage = 64u * 1024 * 1024;

POINT RealCursor() {
    POINT p{};
    GetCursorPos(&p);
    return p;
}
// Where OnContextMenu gets the mouse position. It is never an empty function, since
// SetCursorSourceForTests puts RealCursor back when given one.
std::function<POINT()> g_cursor = RealCursor;

// Takes over a string that a COM getter allocated: copies it, then frees it, so the caller must
// not touch the pointer again. A null pointer gives an empty string.
std::wstring TakeText(LPWSTR text) {
    std::wstring out = text ? text : L"";
    CoTaskMemFree(text);
    return out;
}

// Runs one WebView2 controller and the page in it. Start and Restart lead through StartEngine,
// ControllerCame and Attach to a navigation, and the engine counts as ready once the page posts
// "ready". Style, bounds, zoom and visibility are kept in fields, so calls made before a
// controller exists take effect in Attach and survive a restart. Commands go to the page through
// Post; the page's reports come back through OnMessage and are passed on to Events.
class Edge final : public Browser {
public:
    Edge(Events& events, HWND parent) : events_(events), parent_(parent) { EngineMade(); }
    // The flag is lowered before TearDown, so a handler that fires while the controller closes no
    // longer reaches this object. TearDown still answers the pending exports, so their callbacks
    // run during destruction. EngineGone pairs with EngineMade in the constructor.
    ~Edge() override {
        *alive_ = false;
        TearDown();
        EngineGone();
    }

    // Style and folder are stored before the engine starts because the page's resource requests
    // read them. True means that the start is under way: readiness is told by BrowserReady, a
    // later failure by BrowserFailed.
    bool Start(const Style& style, const std::wstring& folder) override {
        style_ = style;
        SetBase(folder);
        if (!EdgeAvailable()) return false;
        StartEngine();
        return true;
    }
    bool Modern() override { return true; }
    bool Ready() override { return ready_; }
    void SetBounds(const RECT& bounds) override {
        bounds_ = bounds;
        if (controller_) controller_->put_Bounds(bounds_);
    }
    void Show(bool visible) override {
        if (visible == visible_) return;
        visible_ = visible;
        if (controller_) controller_->put_IsVisible(visible_ ? TRUE : FALSE);
        // A runtime without this interface leaves the pointer null and the step is skipped. Where
        // it exists, a hidden page is asked to use less memory.
        Com<ICoreWebView2_19> memory;
        webview_.Query(IID_ICoreWebView2_19, memory);
        if (memory)
            memory->put_MemoryUsageTargetLevel(visible_ ? COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_NORMAL
                                                        : COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_LOW);
    }
    void Focus() override {
        if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    }
    bool Focused() override { return focused_; }
    void SetStyle(const Style& style) override {
        style_ = style;
        ApplyBackground();
        // Before the page is ready the style is just stored; the "ready" branch of OnMessage sends
        // it if the page was served another one.
        if (ready_) Post(CssMessage(style_.css));
    }
    void SetBase(const std::wstring& folder) override {
        folder_ = folder;
        // The folder is held with a trailing backslash: C:\docs becomes C:\docs\, while an empty
        // folder stays empty. The page learns of a new base with the next SetContent, not from
        // here.
        if (!folder_.empty() && folder_.back() != L'\\') folder_ += L'\\';
        base_ = VirtualFileUrl(folder_);
    }
    void SetContent(const Content& content) override {
        // Raised before the message is built, so the first content is number 1 and a "rendered"
        // answer to older content no longer matches. The count goes up even when Post has no
        // webview to send to.
        ++contentSeq_;
        Post(ContentMessage(contentSeq_, content, base_));
    }
    std::string FileUrl(const std::wstring& path) override { return VirtualFileUrl(path); }
    FileAddress FileAddresses() override {
        return [](const std::wstring& path) { return VirtualFileUrl(path); };
    }
    void SetZoom(int percent) override {
        // 150 percent becomes a factor of 1.5, kept for Attach when there is no controller yet.
        zoom_ = percent / 100.0;
        if (controller_) controller_->put_ZoomFactor(zoom_);
    }
    void ScrollTo(double line, double end) override {
        if (ready_) Post(ScrollMessage(line, end));
    }
    void GoToAnchor(const std::wstring& id) override {
        if (ready_) Post(AnchorMessage(ToUtf8(id)));
    }
    void Poll(double) override {}
    void ParentMoved() override {
        if (controller_) controller_->NotifyParentWindowPositionChanged();
    }
    // An engine restarts at most once; a second call returns false and changes nothing. Attach
    // applies the stored style, bounds, zoom and visibility to the new controller, but the content
    // isn't kept here, so the caller has to send it again with SetContent.
    bool Restart() override {
        if (restarted_) return false;
        restarted_ = true;
        TearDown();
        StartEngine();
        return true;
    }
    // Tells whether text was selected when the context menu was last asked for; it doesn't follow
    // the selection in between.
    bool CanCopy() override { return canCopy_; }
    void Copy() override {
        if (ready_) Post(CopyMessage());
    }
    void SelectAll() override {
        if (ready_) Post(SelectAllMessage());
    }
    void Print() override {
        Com<ICoreWebView2_16> printing;
        webview_.Query(IID_ICoreWebView2_16, printing);
        if (printing) printing->ShowPrintUI(COREWEBVIEW2_PRINT_DIALOG_KIND_BROWSER);
    }
    bool Find() override;
    void StopFind() override;
    int TranslateKey(const MSG&) override { return 2; }
    bool Export(const std::string& html, std::function<void(std::string)> done) override {
        if (!ready_) return false;
        const int32_t id = ++exportSeq_;
        // Entered before the message is posted, so that the answer finds its entry. The HTML is
        // kept as well because TearDown hands it back if the page hasn't answered by then. A false
        // return above means that done will not be called.
        exports_[id] = PendingExport{html, std::move(done)};
        Post(ExportMessage(id, html));
        return true;
    }

private:
    struct PendingExport {
        std::string html;
        std::function<void(std::string)> done;
    };

    void StartEngine();
    void ControllerCame(HRESULT hr, ICoreWebView2Controller* controller);
    void Attach(ICoreWebView2Controller* controller);
    void RegisterHandlers();
    void ApplySettings();
    void ApplyBackground();
    void TearDown();
    void Post(const std::string& json);
    void OnMessage(std::wstring_view json);
    void OnLink(const std::wstring& address);
    void OnContextMenu(ICoreWebView2ContextMenuRequestedEventArgs* args);
    void OnProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind);

    // A handler that runs `work` only while this engine lives and the controller it was made for is
    // still the current one.
    template <class Interface, class Work>
    Interface* Guarded(const IID& iid, Work work) {
        std::shared_ptr<bool> alive = alive_;
        const unsigned generation = generation_;
        return MakeHandler<Interface>(iid, [this, alive, generation, work](auto... args) {
            // The flag is tested first, as generation_ is read through this, which dangles once
            // the engine is destroyed. The flag itself outlives the engine through the copied
            // share.
            if (*alive && generation == generation_) work(args...);
        });
    }

    Events& events_;
    HWND parent_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Com<ICoreWebView2Controller> controller_;
    Com<ICoreWebView2> webview_;
    Style style_;
    std::string base_;
    std::wstring folder_;  // the document's folder, for the host's share rule
    RECT bounds_{};
    double zoom_ = 1.0;
    // Set by the page's "ready" message; cleared by TearDown and when the browser or render
    // process fails. Most commands are dropped while it is false.
    bool ready_ = false;
    bool visible_ = false;
    bool focused_ = false;
    bool canCopy_ = false;
    bool restarted_ = false;
    bool findActive_ = false;
    uint64_t contentSeq_ = 0;
    // Handed to Serve along with the current style, and compared with that style when the page
    // reports ready.
    std::string servedCss_;
    int32_t exportSeq_ = 0;
    std::map<int32_t, PendingExport> exports_;
    unsigned generation_ = 0;  // raised by each start and tear-down
};

void Edge::StartEngine() {
    // Raising the count first makes callbacks of an earlier start stale. The new number is
    // captured by value and compared when the environment and then the controller arrive.
    const unsigned generation = ++generation_;
    std::shared_ptr<bool> alive = alive_;
    WithEnvironment([this, alive, generation](HRESULT hr) {
        if (!*alive || generation != generation_) return;
        if (ICoreWebView2Environment* environment = SharedEnvironment(); SUCCEEDED(hr) && environment) {
            auto* handler = MakeHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                [this, alive, generation](HRESULT result, ICoreWebView2Controller* controller) {
                    // A controller that comes for a gone engine, or for a start that a restart replaced,
                    // is closed at once.
                    if (!*alive || generation != generation_) {
                        if (controller) controller->Close();
                        return;
                    }
                    ControllerCame(result, controller);
                });
            const HRESULT call = environment->CreateCoreWebView2Controller(parent_, handler);
            // Gives up the reference held since the handler was made; WebView2 holds its own until
            // the completion has run.
            handler->Release();
            // An accepted call reports its outcome through the handler. A refused call and a
            // missing environment both fall through to the failure report below.
            if (SUCCEEDED(call)) return;
        }
        events_.BrowserFailed(*this, true);
    });
}

void Edge::ControllerCame(HRESULT hr, ICoreWebView2Controller* controller) {
    if (FAILED(hr) || !controller) {
        events_.BrowserFailed(*this, true);
        return;
    }
    Attach(controller);
}

// Settings, stored state and handlers must be in place before Navigate: new settings count from
// the next navigation on, and the first request for the page is already answered by a handler
// registered here.
void Edge::Attach(ICoreWebView2Controller* controller) {
    controller_.Assign(controller);
    webview_.Reset();
    if (FAILED(controller_->get_CoreWebView2(webview_.Put())) || !webview_) {
        webview_.Reset();
        events_.BrowserFailed(*this, true);
        return;
    }
    ApplySettings();
    ApplyBackground();
    controller_->put_Bounds(bounds_);
    controller_->put_ZoomFactor(zoom_);
    controller_->put_IsVisible(visible_ ? TRUE : FALSE);
    RegisterHandlers();
    const std::wstring page = std::wstring(kOriginW) + L"/index.html";
    webview_->Navigate(page.c_str());
}

void Edge::RegisterHandlers() {
    EventRegistrationToken token{};
    // Adds a handler and drops the creator's reference, leaving the event source as its owner. The
    // tokens overwrite one another because no handler is removed singly: closing the controller
    // ends them, and Guarded silences late ones.
    auto add = [&token](auto* source, auto addMethod, auto* handler) {
        (source->*addMethod)(handler, &token);
        handler->Release();
    };
    ICoreWebView2Controller* controller = controller_.Get();
    ICoreWebView2* webview = webview_.Get();

    add(controller, &ICoreWebView2Controller::add_GotFocus,
        Guarded<ICoreWebView2FocusChangedEventHandler>(IID_ICoreWebView2FocusChangedEventHandler,
                                                       [this](ICoreWebView2Controller*, IUnknown*) {
                                                           focused_ = true;
                                                           events_.BrowserActivate();
                                                       }));
    add(controller, &ICoreWebView2Controller::add_LostFocus,
        Guarded<ICoreWebView2FocusChangedEventHandler>(
            IID_ICoreWebView2FocusChangedEventHandler,
            [this](ICoreWebView2Controller*, IUnknown*) { focused_ = false; }));
    add(controller, &ICoreWebView2Controller::add_MoveFocusRequested,
        Guarded<ICoreWebView2MoveFocusRequestedEventHandler>(
            IID_ICoreWebView2MoveFocusRequestedEventHandler,
            [this](ICoreWebView2Controller*, ICoreWebView2MoveFocusRequestedEventArgs* args) {
                COREWEBVIEW2_MOVE_FOCUS_REASON reason = COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT;
                if (!args || FAILED(args->get_Reason(&reason))) return;
                // PREVIOUS stands for Shift+Tab. The request is marked as handled only if the pane
                // took the focus; otherwise WebView2 goes on with its own handling.
                if (events_.BrowserFocusOut(reason == COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS))
                    args->put_Handled(TRUE);
            }));
    add(controller, &ICoreWebView2Controller::add_AcceleratorKeyPressed,
        Guarded<ICoreWebView2AcceleratorKeyPressedEventHandler>(
            IID_ICoreWebView2AcceleratorKeyPressedEventHandler,
            [this](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
                COREWEBVIEW2_KEY_EVENT_KIND kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP;
                if (!args || FAILED(args->get_KeyEventKind(&kind))) return;
                // Key releases are left alone, so one key stroke reaches the pane as a press and
                // not a second time when the key comes up.
                if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN && kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN)
                    return;
                UINT key = 0;
                INT lParam = 0;
                args->get_VirtualKey(&key);
                args->get_KeyEventLParam(&lParam);
                // The cast through uint32_t keeps bit 31 from being spread over the upper half:
                // 0x80000001 stays 0x80000001 in 64 bits and doesn't become a negative number.
                if (events_.BrowserKey(key, static_cast<int64_t>(static_cast<uint32_t>(lParam)),
                                       kind == COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN))
                    args->put_Handled(TRUE);
            }));

    add(webview, &ICoreWebView2::add_NavigationStarting,
        Guarded<ICoreWebView2NavigationStartingEventHandler>(
            IID_ICoreWebView2NavigationStartingEventHandler,
            [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                if (!args) return;
                LPWSTR uri = nullptr;
                // If the address can't be read it stays empty, differs from the page's address and
                // is therefore cancelled too.
                const std::wstring address = SUCCEEDED(args->get_Uri(&uri)) ? TakeText(uri) : std::wstring();
                // The page is the only place this webview may go: links leave through "link" messages.
                if (address != std::wstring(kOriginW) + L"/index.html") args->put_Cancel(TRUE);
            }));
    add(webview, &ICoreWebView2::add_NavigationCompleted,
        Guarded<ICoreWebView2NavigationCompletedEventHandler>(
            IID_ICoreWebView2NavigationCompletedEventHandler,
            [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
                if (!args) return;
                BOOL success = FALSE;
                COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
                args->get_IsSuccess(&success);
                // A failed navigation matters only while the page has not yet reported ready;
                // afterwards the page already shown stays in use.
                if (success || ready_) return;
                args->get_WebErrorStatus(&status);
                // A cancelled navigation, such as one stopped by the NavigationStarting handler
                // above, is no failure of the engine.
                if (status != COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED) events_.BrowserFailed(*this, true);
            }));
    add(webview, &ICoreWebView2::add_NewWindowRequested,
        Guarded<ICoreWebView2NewWindowRequestedEventHandler>(
            IID_ICoreWebView2NewWindowRequestedEventHandler,
            [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                if (!args) return;
                // Handled without a window supplied means that no window opens. The address takes
                // the same way as a "link" message from the page.
                args->put_Handled(TRUE);
                LPWSTR uri = nullptr;
                if (SUCCEEDED(args->get_Uri(&uri)) && uri) {
                    const std::wstring address = TakeText(uri);
                    if (!address.empty()) OnLink(address);
                }
            }));
    add(webview, &ICoreWebView2::add_WebMessageReceived,
        Guarded<ICoreWebView2WebMessageReceivedEventHandler>(
            IID_ICoreWebView2WebMessageReceivedEventHandler,
            [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                LPWSTR json = nullptr;
                // The temporary string lives until OnMessage returns, so the view passed to it
                // stays valid throughout, even while callbacks run.
                if (args && SUCCEEDED(args->get_WebMessageAsJson(&json)) && json) OnMessage(TakeText(json));
            }));
    add(webview, &ICoreWebView2::add_ProcessFailed,
        Guarded<ICoreWebView2ProcessFailedEventHandler>(
            IID_ICoreWebView2ProcessFailedEventHandler, [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED;
                if (args && SUCCEEDED(args->get_ProcessFailedKind(&kind))) OnProcessFailed(kind);
            }));

    Com<ICoreWebView2_11> menus;
    webview_.Query(IID_ICoreWebView2_11, menus);
    if (menus) {
        add(menus.Get(), &ICoreWebView2_11::add_ContextMenuRequested,
            Guarded<ICoreWebView2ContextMenuRequestedEventHandler>(
                IID_ICoreWebView2ContextMenuRequestedEventHandler,
                [this](ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs* args) { OnContextMenu(args); }));
    } else {
        Com<ICoreWebView2Settings> settings;
        if (SUCCEEDED(webview_->get_Settings(settings.Put())) && settings)
            settings->put_AreDefaultContextMenusEnabled(FALSE);
    }

    const std::wstring filter = std::wstring(kOriginW) + L"/*";
    // WebResourceRequested is raised only for addresses that match a filter; this one covers
    // everything under the page's origin.
    webview_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    add(webview, &ICoreWebView2::add_WebResourceRequested,
        Guarded<ICoreWebView2WebResourceRequestedEventHandler>(
            IID_ICoreWebView2WebResourceRequestedEventHandler,
            [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                // Style and folder are read at the time of the request, so a change made after
                // registration counts for later requests.
                Serve(SharedEnvironment(), args, style_.css, folder_, servedCss_);
            }));
}

// Each later settings interface is asked for separately, so an older runtime still gets the
// settings it knows and skips the rest.
void Edge::ApplySettings() {
    Com<ICoreWebView2Settings> settings;
    if (SUCCEEDED(webview_->get_Settings(settings.Put())) && settings) {
        settings->put_AreDefaultScriptDialogsEnabled(FALSE);
        settings->put_IsStatusBarEnabled(FALSE);
        settings->put_AreHostObjectsAllowed(FALSE);
        settings->put_IsZoomControlEnabled(FALSE);
        // A failed load shows no error page of the browser; it is reported through
        // NavigationCompleted.
        settings->put_IsBuiltInErrorPageEnabled(FALSE);
        settings->put_AreDevToolsEnabled(FALSE);
        Com<ICoreWebView2Settings3> keys;
        settings.Query(IID_ICoreWebView2Settings3, keys);
        // Turns off browser shortcuts such as reload and find. The AcceleratorKeyPressed event
        // still comes, so the pane can act on those keys.
        if (keys) keys->put_AreBrowserAcceleratorKeysEnabled(FALSE);
        Com<ICoreWebView2Settings4> autofill;
        settings.Query(IID_ICoreWebView2Settings4, autofill);
        if (autofill) {
            autofill->put_IsPasswordAutosaveEnabled(FALSE);
            autofill->put_IsGeneralAutofillEnabled(FALSE);
        }
        Com<ICoreWebView2Settings5> pinch;
        settings.Query(IID_ICoreWebView2Settings5, pinch);
        if (pinch) pinch->put_IsPinchZoomEnabled(FALSE);
        Com<ICoreWebView2Settings6> swipe;
        settings.Query(IID_ICoreWebView2Settings6, swipe);
        if (swipe) swipe->put_IsSwipeNavigationEnabled(FALSE);
        Com<ICoreWebView2Settings8> reputation;
        settings.Query(IID_ICoreWebView2Settings8, reputation);
        if (reputation) reputation->put_IsReputationCheckingRequired(FALSE);
    }
    Com<ICoreWebView2Controller4> drop;
    controller_.Query(IID_ICoreWebView2Controller4, drop);
    if (drop) drop->put_AllowExternalDrop(FALSE);
}

void Edge::ApplyBackground() {
    Com<ICoreWebView2Controller2> painted;
    controller_.Query(IID_ICoreWebView2Controller2, painted);
    if (!painted) return;
    // A COLORREF holds blue in its highest used byte and red in the lowest: 0x00112233 gives red
    // 0x33, green 0x22 and blue 0x11. The alpha of 255 makes the background opaque.
    COREWEBVIEW2_COLOR color{255, GetRValue(style_.background), GetGValue(style_.background),
                             GetBValue(style_.background)};
    painted->put_DefaultBackgroundColor(color);
}

// Ends the current controller but leaves the object fit for another StartEngine. The generation
// goes up first, so events raised while the controller closes are already stale. Without a
// controller the steps do no harm, and pending exports are still answered.
void Edge::TearDown() {
    ++generation_;
    focused_ = false;
    ready_ = false;
    findActive_ = false;
    webview_.Reset();
    if (controller_) controller_->Close();
    controller_.Reset();
    // Every pending export is answered, with the HTML it was given, in the order of its id.
    std::map<int32_t, PendingExport> pending = std::move(exports_);
    exports_.clear();
    for (auto& [id, entry] : pending) {
        try {
            if (entry.done) entry.done(std::move(entry.html));
        } catch (...) {
        }
    }
}

// The writers produce UTF-8, while WebView2 takes UTF-16. With no webview, before Attach or after
// TearDown, the message is dropped and not queued.
void Edge::Post(const std::string& json) {
    if (!webview_) return;
    const std::wstring text = ToWide(json);
    webview_->PostWebMessageAsJson(text.c_str());
}

// Picks the action by the "t" member; an unknown kind is ignored. The text is scanned again for
// each further member that a branch needs.
void Edge::OnMessage(std::wstring_view json) {
    if (json.size() > kMaxPageMessage) return;
    const std::wstring kind = JsonField(json, L"t");
    if (kind == L"ready") {
        // Set before BrowserReady is called, so that commands the pane gives from inside that call
        // are posted.
        ready_ = true;
        // SetStyle posts nothing until the page is ready, so a style that changed after the page
        // was served is caught up here, before the pane is told.
        if (servedCss_ != style_.css) Post(CssMessage(style_.css));
        events_.BrowserReady(*this, false);
    } else if (kind == L"rendered") {
        // With contentSeq_ at 3, an answer for 2 is ignored because newer content is on its way. A
        // missing member reads as 0, which the first test keeps from matching when nothing has
        // been sent.
        if (contentSeq_ != 0 && JsonUnsigned(JsonField(json, L"seq")) == contentSeq_) events_.BrowserRendered(*this);
    } else if (kind == L"scroll") {
        events_.BrowserScrolled(*this, JsonNumber(JsonField(json, L"line")));
    } else if (kind == L"link") {
        const std::wstring address = JsonField(json, L"url");
        if (!address.empty()) OnLink(address);
    } else if (kind == L"export") {
        auto found = exports_.find(JsonInt(JsonField(json, L"id")));
        // Ids start at 1, so a missing or unreadable id, read as 0, finds nothing; neither does an
        // export that has already been answered.
        if (found == exports_.end()) return;
        // The callback is moved out and its entry erased before the call, so it runs once and may
        // itself start an export or tear the engine down without touching a dead iterator.
        std::function<void(std::string)> done = std::move(found->second.done);
        exports_.erase(found);
        if (done) done(ToUtf8(JsonField(json, L"html")));
    }
}

// Serves both "link" messages and new-window requests. The pane is asked whether a path is the
// document it shows; an anchor is then scrolled to in the page, an address goes to the pane, and
// other results are dropped.
void Edge::OnLink(const std::wstring& address) {
    const LinkTarget target =
        ResolveLink(address, [this](const std::wstring& path) { return events_.BrowserIsShownPath(path); });
    if (target.kind == LinkTarget::Anchor) GoToAnchor(target.text);
    else if (target.kind == LinkTarget::Address) events_.BrowserLink(target.text);
}

void Edge::OnContextMenu(ICoreWebView2ContextMenuRequestedEventArgs* args) {
    if (!args) return;
    args->put_Handled(TRUE);
    Com<ICoreWebView2ContextMenuTarget> target;
    BOOL selection = FALSE;
    if (SUCCEEDED(args->get_ContextMenuTarget(target.Put())) && target) target->get_HasSelection(&selection);
    // Set before BrowserContextMenu is called, so that a menu built there can ask CanCopy. If the
    // target can't be read, it counts as no selection.
    canCopy_ = selection != FALSE;

    // Bounds are relative to the parent's client area and the location to the webview. With the
    // webview at 300,40 in a client area that starts at 100,200 on the screen, corner is 400,240,
    // and a location of 10,20 gives 410,260.
    POINT corner{bounds_.left, bounds_.top};
    ClientToScreen(parent_, &corner);
    POINT location{};
    args->get_Location(&location);
    POINT position{location.x + corner.x, location.y + corner.y};
    const RECT onScreen{corner.x, corner.y, corner.x + (bounds_.right - bounds_.left),
                        corner.y + (bounds_.bottom - bounds_.top)};
    // A menu asked for with the mouse opens where the mouse is; one asked for from the keyboard opens
    // at the place the page names.
    const POINT cursor = g_cursor();
    // PtInRect counts the left and top edges as inside, the right and bottom ones as outside.
    if (PtInRect(&onScreen, cursor)) position = cursor;
    events_.BrowserContextMenu(position);
}

// Clearing ready_ stops further commands to a page that can't take them. The second argument of
// BrowserFailed tells the pane how much is lost: true for the whole browser process, false for the
// page's renderer alone.
void Edge::OnProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    switch (kind) {
        case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
            // Dropped before the pane is told, so that a restart made from inside BrowserFailed
            // doesn't find the environment of the process that ended.
            DropEnvironment();
            ready_ = false;
            events_.BrowserFailed(*this, true);
            break;
        case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
        case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
            ready_ = false;
            events_.BrowserFailed(*this, false);
            break;
        default:
            break;  // a frame's renderer, a utility or the GPU process: the page goes on
    }
}

// False means that the runtime lacks the find interfaces or couldn't supply them. True means that
// a search was attempted; whether its start was accepted is kept in findActive_, which StopFind
// relies on.
bool Edge::Find() {
    Com<ICoreWebView2_28> finding;
    webview_.Query(IID_ICoreWebView2_28, finding);
    Com<ICoreWebView2Find> find;
    if (!finding || FAILED(finding->get_Find(find.Put())) || !find) return false;
    Com<ICoreWebView2Environment15> maker;
    if (ICoreWebView2Environment* environment = SharedEnvironment())
        environment->QueryInterface(IID_ICoreWebView2Environment15, reinterpret_cast<void**>(maker.Put()));
    Com<ICoreWebView2FindOptions> options;
    if (!maker || FAILED(maker->CreateFindOptions(options.Put())) || !options) return false;
    auto* handler = MakeHandler<ICoreWebView2FindStartCompletedHandler>(IID_ICoreWebView2FindStartCompletedHandler,
                                                                        [](HRESULT) {});
    findActive_ = SUCCEEDED(find->Start(options.Get(), handler));
    handler->Release();
    return true;
}

void Edge::StopFind() {
    // TearDown clears the flag as well, so a search that belonged to a closed controller isn't
    // stopped on the next one.
    if (!findActive_) return;
    findActive_ = false;
    Com<ICoreWebView2_28> finding;
    webview_.Query(IID_ICoreWebView2_28, finding);
    Com<ICoreWebView2Find> find;
    if (finding && SUCCEEDED(finding->get_Find(find.Put())) && find) find->Stop();
}

}  // namespace

std::unique_ptr<Browser> CreateEdge(Events& events, HWND parent) {
    return std::make_unique<Edge>(events, parent);
}

// Replaces the mouse position for every engine, as the source is shared; an empty function
// restores the real cursor.
void SetCursorSourceForTests(std::function<POINT()> source) {
    g_cursor = source ? std::move(source) : std::function<POINT()>(RealCursor);
}

}  // namespace preview
