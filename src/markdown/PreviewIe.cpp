// The MSHTML preview engine.
#include "markdown/PreviewIe.h"

#include <shlwapi.h>
#include <urlmon.h>

#include <algorithm>
#include <cwchar>
#include <map>

#include "base/Text.h"
#include "markdown/MarkdownToHtml.h"
#include "markdown/PreviewPaths.h"

namespace preview {

namespace {

// A counted reference that releases what it holds.
template <typename T>
class Com {
public:
    Com() = default;
    ~Com() { Reset(); }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Drops the reference held so far before handing out the address, so a Com used for a second
    // out parameter doesn't leak the first object.
    T** Out() {
        Reset();
        return &p_;
    }
    void Reset() {
        if (p_) p_->Release();
        p_ = nullptr;
    }
    // The same object through another interface; empty when it has none.
    void QueryFrom(IUnknown* from) {
        // The old reference goes first and p_ is null before the query, so an object without the
        // interface leaves this empty. `from` must therefore stay alive by some other reference
        // than the one held here.
        Reset();
        if (from) from->QueryInterface(__uuidof(T), reinterpret_cast<void**>(&p_));
    }

private:
    T* p_ = nullptr;
};

class Bstr {
public:
    // The length is passed along, so zeros inside the text are kept. A failed allocation leaves b_
    // null, which SysFreeString accepts.
    explicit Bstr(const std::wstring& text) : b_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~Bstr() { SysFreeString(b_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    // Lends the string without giving up ownership. A temporary such as Bstr(href) lives until the
    // end of the full call expression, so it may be written directly as an argument.
    operator BSTR() const { return b_; }

private:
    BSTR b_;
};

// Whether two interface pointers are the same COM object.
bool SameObject(IUnknown* a, IUnknown* b) {
    // Two null pointers don't count as the same object.
    if (!a || !b) return false;
    // Pointers to different interfaces of one object may differ. COM guarantees a stable pointer
    // just for IUnknown, so both sides are asked for that before they are compared.
    Com<IUnknown> ua, ub;
    ua.QueryFrom(a);
    ub.QueryFrom(b);
    return ua && ua.get() == ub.get();
}

// The decimal integer a "data-l" text starts with; nothing without digits.
std::optional<int> ParseLine(const wchar_t* text) {
    if (!text) return std::nullopt;
    wchar_t* stop = nullptr;
    const long value = wcstol(text, &stop, 10);
    if (stop == text) return std::nullopt;
    // "12abc" gives 12 and "abc" gives nothing. wcstol stops at the limits of long, so
    // "99999999999" becomes INT_MAX. INT_MIN itself is never returned.
    return static_cast<int>(std::clamp<long>(value, INT_MIN + 1, INT_MAX));
}

// A page the control loaded, read and changed through its document object model.
class MshtmlPage final : public LoadedPage {
public:
    // The loaded page of the control; null when it isn't one of the engine's pages.
    static std::unique_ptr<MshtmlPage> From(IWebBrowser2* browser) {
        Com<IDispatch> dispatch;
        // get_Document can succeed and still deliver null, so both are tested.
        if (FAILED(browser->get_Document(dispatch.Out())) || !dispatch) return nullptr;
        auto page = std::make_unique<MshtmlPage>();
        page->document_.QueryFrom(dispatch.get());
        page->document3_.QueryFrom(dispatch.get());
        if (!page->document_ || !page->document3_) return nullptr;
        // The id that IePageBytes gives the content div. A document without it is turned away
        // here, which is how From tells the engine's pages from others.
        Bstr contentId(L"ov-content");
        if (FAILED(page->document3_->getElementById(contentId, page->content_.Out())) || !page->content_)
            return nullptr;
        // With the doctype that IePageBytes writes, the root element is the one that scrolls, not
        // the body. Scroller and base element are optional: a page without them is still returned.
        Com<IHTMLElement> root;
        if (SUCCEEDED(page->document3_->get_documentElement(root.Out())) && root)
            page->scroller_.QueryFrom(root.get());
        Com<IHTMLElementCollection> bases;
        Bstr base(L"base");
        if (SUCCEEDED(page->document3_->getElementsByTagName(base, bases.Out())) && bases) {
            VARIANT name, index;
            VariantInit(&name);
            VariantInit(&index);
            // item takes a number in its first argument as a zero-based position. The second
            // argument stays empty, so this asks for the first base element.
            name.vt = VT_I4;
            name.lVal = 0;
            Com<IDispatch> first;
            if (SUCCEEDED(bases->item(name, index, first.Out())) && first)
                page->base_.QueryFrom(first.get());
        }
        return page;
    }

    int ScrollTop() override {
        long value = 0;
        if (scroller_) scroller_->get_scrollTop(&value);
        return static_cast<int>(value);
    }
    void SetScrollTop(int top) override {
        if (scroller_) scroller_->put_scrollTop(top);
    }
    int ScrollHeight() override {
        long value = 0;
        if (scroller_) scroller_->get_scrollHeight(&value);
        return static_cast<int>(value);
    }
    int ClientHeight() override {
        long value = 0;
        if (scroller_) scroller_->get_clientHeight(&value);
        return static_cast<int>(value);
    }
    int TakeMarks() override {
        // The new list replaces the old one, and its indexes 0 to length - 1 are what ReadMarkLine
        // and ReadMarkTop take. It is a snapshot: after ReplaceContent it still names the removed
        // elements until TakeMarks runs again.
        marks_.Reset();
        Com<IDocumentSelector> selector;
        selector.QueryFrom(document_.get());
        Bstr query(L"[data-l]");
        long length = 0;
        if (selector && SUCCEEDED(selector->querySelectorAll(query, marks_.Out())) && marks_)
            marks_->get_length(&length);
        return static_cast<int>(length);
    }
    std::optional<int> ReadMarkLine(int index) override {
        Com<IHTMLElement> element;
        if (!Mark(index, element)) return std::nullopt;
        Bstr name(L"data-l");
        VARIANT value;
        VariantInit(&value);
        std::optional<int> line;
        // The attribute may arrive as text or as a number. A variant of another type, such as null
        // for a missing attribute, leaves the line empty.
        if (SUCCEEDED(element->getAttribute(name, 0, &value))) {
            if (value.vt == VT_BSTR) line = ParseLine(value.bstrVal);
            else if (value.vt == VT_I4) line = value.lVal;
        }
        // Frees the attribute's string, so it has to come after ParseLine has read it.
        VariantClear(&value);
        return line;
    }
    std::optional<int> ReadMarkTop(int index) override {
        Com<IHTMLElement> element;
        if (!Mark(index, element)) return std::nullopt;
        Com<IHTMLElement2> element2;
        element2.QueryFrom(element.get());
        Com<IHTMLRect> rect;
        long top = 0;
        // The rectangle is measured from the top of the visible area, not of the document: a mark
        // scrolled 40 pixels out above reads -40. The value is out of date after the next scroll.
        if (!element2 || FAILED(element2->getBoundingClientRect(rect.Out())) || !rect || FAILED(rect->get_top(&top)))
            return std::nullopt;
        return static_cast<int>(top);
    }

    // Fills a new div while it is outside the document and then swaps it for the old one, so the
    // half-built content is never part of the page. Where a step before the swap fails, the text
    // is set in the existing element instead.
    bool ReplaceContent(const std::wstring& html) override {
        Bstr text(html);
        Com<IHTMLElement> fresh;
        Com<IHTMLDOMNode> freshNode, oldNode;
        Bstr div(L"div");
        if (SUCCEEDED(document_->createElement(div, fresh.Out())) && fresh) {
            freshNode.QueryFrom(fresh.get());
            oldNode.QueryFrom(content_.get());
        }
        if (!freshNode || !oldNode) return SUCCEEDED(content_->put_innerHTML(text));
        if (FAILED(fresh->put_innerHTML(text))) return SUCCEEDED(content_->put_innerHTML(text));
        Com<IHTMLDOMNode> replaced;
        if (FAILED(oldNode->replaceNode(freshNode.get(), replaced.Out()))) return SUCCEEDED(content_->put_innerHTML(text));
        // The new div was created without an id. It takes over the old one's, so a lookup by that
        // id still finds the content.
        Bstr id(L"ov-content");
        fresh->put_id(id);
        // content_ must follow to the new div. Otherwise the next call would try to replace a node
        // that is no longer in the document.
        content_.Reset();
        fresh->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(content_.Out()));
        return true;
    }
    void SetBaseHref(const std::wstring& href) override {
        if (base_) base_->put_href(Bstr(href));
    }
    void ShowElement(const std::wstring& id) override {
        Com<IHTMLElement> element;
        if (FAILED(document3_->getElementById(Bstr(id), element.Out())) || !element) return;
        VARIANT top;
        VariantInit(&top);
        top.vt = VT_BOOL;
        // True aligns the element with the top of the visible area, false would align it with the
        // bottom.
        top.boolVal = VARIANT_TRUE;
        element->scrollIntoView(top);
    }

private:
    // False before the first TakeMarks, for an index outside the list and for an item that is no
    // HTML element. The readers then report nothing for that mark.
    bool Mark(int index, Com<IHTMLElement>& element) {
        if (!marks_) return false;
        Com<IDispatch> item;
        if (FAILED(marks_->item(index, item.Out())) || !item) return false;
        element.QueryFrom(item.get());
        return static_cast<bool>(element);
    }

    Com<IHTMLDocument2> document_;
    Com<IHTMLDocument3> document3_;
    Com<IHTMLElement> content_;
    // May be null. Scroll reads then give 0 and SetScrollTop does nothing.
    Com<IHTMLElement2> scroller_;
    Com<IHTMLBaseElement> base_;
    Com<IHTMLDOMChildrenCollection> marks_;
};

// Numbers of page files in this process; the first page file is number 1.
int g_pageFiles = 0;
// Set by the first Start, so the feature switches and the removal of stale pages run once per
// process.
bool g_setUp = false;
UINT g_loadDeadlineMs = kLoadDeadlineMs;
// The engines waiting for their page, by the id of their load deadline timer.
std::map<UINT_PTR, Ie*>& Deadlines() {
    // A timer without a window hands its callback just an id, so DeadlineTimer finds the engine
    // here. ArmDeadline adds the entry and DisarmDeadline removes it, also from the destructor, so
    // no entry outlives its engine.
    static std::map<UINT_PTR, Ie*> engines;
    return engines;
}

// Navigation sounds off and pop-ups managed, for this process; the switches live in urlmon, looked up
// here so that a system without them still runs.
void SetFeatureControls() {
    using SetFeature = HRESULT(WINAPI*)(INTERNETFEATURELIST, DWORD, BOOL);
    HMODULE urlmon = LoadLibraryW(L"urlmon.dll");
    if (!urlmon) return;
    auto set = reinterpret_cast<SetFeature>(GetProcAddress(urlmon, "CoInternetSetFeatureEnabled"));
    if (!set) return;
    set(FEATURE_DISABLE_NAVIGATION_SOUNDS, SET_FEATURE_ON_PROCESS, TRUE);
    set(FEATURE_WEBOC_POPUPMANAGEMENT, SET_FEATURE_ON_PROCESS, TRUE);
}

// Joins the two halves into one count of 100-nanosecond units, which can be compared and
// subtracted.
uint64_t FileTimeValue(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

// The base address is escaped because it stands inside an attribute. css and html are copied as
// they are, so they must already be fit for their places. All text is UTF-8, as the charset line
// says.
std::string IePageBytes(std::wstring_view baseHref, std::string_view css, std::string_view html) {
    // The compatibility line asks MSHTML for its newest document mode. It stands ahead of the
    // style sheet because it is honoured only near the start of the head.
    std::string page = "<!DOCTYPE html>\n<html><head><meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">"
                       "<meta charset=\"utf-8\"><base href=\"";
    page += HtmlEscape(ToUtf8(baseHref));
    page += "\"><style>\n";
    page += css;
    page += "</style></head><body><div id=\"ov-content\">";
    page += html;
    page += "</div></body></html>\n";
    return page;
}

int OpticalZoom(int percent, UINT dpi) {
    // 150 percent at 144 DPI gives 150 * 144 / 96 = 225. 10 percent at 96 DPI is raised to 25, and
    // 500 percent at 240 DPI, which would be 1250, is cut to 1000. MulDiv rounds and doesn't
    // overflow in between.
    return std::clamp(MulDiv(percent, dpi ? static_cast<int>(dpi) : 96, 96), 25, 1000);
}

void DeleteStalePages(const std::wstring& folder) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    constexpr uint64_t kHour = 3600ull * 10000000ull;  // in 100-nanosecond units
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(JoinPath(folder, L"preview-*.html").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const uint64_t written = FileTimeValue(found.ftLastWriteTime);
        // The first test must come before the subtraction: the values are unsigned, so a file
        // dated in the future would wrap round to a huge age and be deleted.
        if (written < FileTimeValue(now) && FileTimeValue(now) - written > kHour)
            DeleteFileW(JoinPath(folder, found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

bool AllowNavigation(NavigationState& state, bool topLevel, const std::wstring& address, Events& events,
                     std::optional<std::wstring>& anchor) {
    anchor.reset();
    // The flag is good for one navigation. WritePage raises it just before Navigate, and using it
    // up here makes the next request be judged as a link again.
    if (state.ownNavigation) {
        state.ownNavigation = false;
        return true;
    }
    // Navigations inside frames, and those without recent input from the user, are refused without
    // telling the pane.
    if (!topLevel || !events.BrowserRecentInput()) return false;
    const size_t hash = address.find(L'#');
    if (hash == std::wstring::npos) {
        events.BrowserLink(address);
        return false;
    }
    const std::wstring target = address.substr(0, hash);
    bool shown = target.empty() || target == L"about:blank" || EqualsNoCase(target, state.baseHref) ||
                 EqualsNoCase(target, state.pageUrl);
    if (!shown) {
        // The same file can be spelled differently as an address, so paths are compared next. This
        // also catches links that name the shown document itself.
        const std::wstring path = FileUrlToPath(target);
        shown = !path.empty() && (EqualsNoCase(path, state.pagePath) || events.BrowserIsShownPath(path));
    }
    // The anchor is still percent-encoded here; GoToAnchor decodes it. An address ending in the
    // hash gives an anchor that is set but empty.
    if (shown) anchor = address.substr(hash + 1);
    else events.BrowserLink(address);
    return false;
}

Ie::Ie(Events& events, HWND parent) : events_(events), parent_(parent) {}

Ie::~Ie() {
    // Taken down in the order of use. The timer goes first, so it can't call an engine that is
    // being destroyed.
    DisarmDeadline();
    // scroll_ works on a plain pointer to the page, so it lets go before page_ is freed.
    scroll_.Attach(nullptr);
    page_.reset();
    if (eventsPoint_) {
        eventsPoint_->Unadvise(eventsCookie_);
        eventsPoint_->Release();
    }
    if (browser_) {
        browser_->Stop();
        browser_->Release();
    }
    if (inPlace_) {
        inPlace_->InPlaceDeactivate();
        inPlace_->Release();
    }
    if (object_) {
        // Closing calls back into the site, so the site is detached from this engine only after
        // the control has closed and given up its client site.
        object_->Close(OLECLOSE_NOSAVE);
        object_->SetClientSite(nullptr);
        object_->Release();
    }
    if (site_) {
        site_->Detach();
        site_->Release();
    }
    // Last, when the control that loaded the page file has been let go.
    if (!nav_.pagePath.empty()) DeleteFileW(nav_.pagePath.c_str());
}

RECT Ie::Place() const {
    // Until the first page has loaded the control gets an empty rectangle, so no blank area shows.
    // PageLoaded then gives it the real bounds.
    return shown_ ? bounds_ : RECT{};
}

std::wstring Ie::BaseHref() const {
    std::wstring folder = folder_;
    if (folder.empty() || folder.back() != L'\\') folder += L'\\';
    return PathToFileUrl(folder);
}

// Creates the control, activates it in the parent window, connects its events and loads an empty
// page. True just means that this load has begun: BrowserReady or BrowserFailed reports how it
// ended. After false, what was created stays in the members for the destructor to release.
bool Ie::Start(const Style& style, const std::wstring& folder) {
    if (!g_setUp) {
        g_setUp = true;
        SetFeatureControls();
        DeleteStalePages(PreviewTempFolder());
    }
    css_ = style.css;
    folder_ = folder;
    if (!site_) site_ = new Site(this);

    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                reinterpret_cast<void**>(&object_))) ||
        !object_)
        return false;
    // The site must be set before activation, as the control asks it for its window and place
    // while activating.
    object_->SetClientSite(site_);
    OleSetContainedObject(object_, TRUE);
    RECT place = Place();
    object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_, 0, parent_, &place);

    object_->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser_));
    object_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace_));
    if (!browser_ || !inPlace_) return false;
    browser_->put_Silent(VARIANT_TRUE);
    browser_->put_RegisterAsDropTarget(VARIANT_FALSE);

    Com<IConnectionPointContainer> container;
    container.QueryFrom(browser_);
    if (container && SUCCEEDED(container->FindConnectionPoint(__uuidof(DWebBrowserEvents2), &eventsPoint_)) &&
        eventsPoint_) {
        // Without a connection there is no cookie to unadvise, so the point is dropped at once. No
        // document complete event arrives then, and the load deadline reports the failure.
        if (FAILED(eventsPoint_->Advise(static_cast<IDispatch*>(site_), &eventsCookie_))) {
            eventsPoint_->Release();
            eventsPoint_ = nullptr;
        }
    }
    // A page that can't be written leaves nothing to show: the engine is of no use.
    return WritePage(std::string());
}

void Ie::ForgetPage() {
    // Detach before freeing, since scroll_ doesn't own the page.
    scroll_.Attach(nullptr);
    page_.reset();
}

// Writes the whole page to the engine's file and starts loading it. The load ends later, in
// PageLoaded or at the deadline; until then there is no page and ready_ is false. False means that
// nothing was loaded.
bool Ie::WritePage(const std::string& html) {
    if (!browser_ || failed_) return false;
    // The name is chosen once and the file overwritten afterwards. Process id and counter keep
    // processes and engines apart, as in "preview-4711-2.html", and the form matches the pattern
    // DeleteStalePages looks for.
    if (nav_.pagePath.empty()) {
        wchar_t name[64];
        _snwprintf(name, 64, L"preview-%lu-%d.html", GetCurrentProcessId(), ++g_pageFiles);
        nav_.pagePath = JoinPath(PreviewTempFolder(), name);
    }
    nav_.baseHref = BaseHref();
    const std::string bytes = IePageBytes(nav_.baseHref, css_, html);
    ready_ = false;
    ForgetPage();
    if (!WriteWholeFile(nav_.pagePath, bytes)) {
        // Loading the file again would show what it held before as if it were this content.
        nav_.ownNavigation = false;
        contentPending_ = false;
        return false;
    }
    nav_.pageUrl = PathToFileUrl(nav_.pagePath);
    // Remembered for PageLoaded: an empty page makes the engine ready but isn't reported as
    // rendered.
    contentPending_ = !html.empty();
    // Counts UTF-8 bytes. While the loaded page is a big one, SetContent writes the next content
    // to the file as well, even if that is small.
    big_ = html.size() > kInPlaceLimit;

    // Raised before Navigate, so that it is already set when the control asks OnBeforeNavigate
    // about this load.
    nav_.ownNavigation = true;
    VARIANT flags, empty;
    VariantInit(&flags);
    VariantInit(&empty);
    flags.vt = VT_I4;
    // The address stays the same while the file changes, so a cached copy could show old content.
    // Reloads leave no history entries either.
    flags.lVal = navNoHistory | navNoReadFromCache | navNoWriteToCache;
    ArmDeadline();
    browser_->Navigate(Bstr(nav_.pageUrl), &flags, &empty, &empty, &empty);
    return true;
}

void Ie::Fail() {
    // After a failure WritePage keeps returning false and its callers come here again. The pane
    // hears of it once.
    if (failed_) return;
    failed_ = true;
    ready_ = false;
    DisarmDeadline();
    events_.BrowserFailed(*this, true);
}

void Ie::SetBounds(const RECT& bounds) {
    // A new size wraps the text anew and moves the marks, so what scroll_ has measured no longer
    // holds.
    if (!EqualRect(&bounds, &bounds_)) scroll_.Invalidate();
    bounds_ = bounds;
    if (inPlace_) {
        const RECT place = Place();
        inPlace_->SetObjectRects(&place, &place);
    }
}

void Ie::Focus() {
    if (!object_ || !ready_) return;
    RECT place = Place();
    object_->DoVerb(OLEIVERB_UIACTIVATE, nullptr, site_, 0, parent_, &place);
}

void Ie::SetStyle(const Style& style) {
    css_ = style.css;
    // The style sheet is part of the page file, so a new style means a new page. It is loaded
    // empty, and the pane has to set the content again after BrowserReady.
    if (browser_ && !WritePage(std::string())) Fail();
}

void Ie::SetBase(const std::wstring& folder) {
    folder_ = folder;
    const std::wstring href = BaseHref();
    // Without a loaded page only folder_ changes, and the next WritePage takes it up.
    // nav_.baseHref has to follow the page's base element, since AllowNavigation recognises
    // fragment links by it.
    if (href != nav_.baseHref && page_) {
        page_->SetBaseHref(href);
        nav_.baseHref = href;
    }
}

void Ie::SetContent(const Content& content) {
    // The marks measured so far belong to the content that is about to go.
    scroll_.Invalidate();
    restoreTop_ = -1;
    if (content.newDoc) scroll_.NewDocument();
    // Without a loaded page there is nothing to swap content into: the page is written anew, and the
    // content counts as shown once it has loaded.
    if (content.html.size() > kInPlaceLimit || big_ || !page_) {
        // Read before WritePage, which drops the page. The same document returns to its old
        // position once loaded; a new one starts at the top, for which -1 stands.
        restoreTop_ = content.newDoc || !page_ ? -1 : page_->ScrollTop();
        if (!WritePage(content.html)) Fail();
        return;
    }
    page_->ReplaceContent(ToWide(content.html));
    events_.BrowserRendered(*this);
}

std::string Ie::FileUrl(const std::wstring& path) {
    return ToUtf8(PathToFileUrl(path));
}

FileAddress Ie::FileAddresses() {
    // The function captures nothing of the engine, so it stays usable after the engine is gone.
    return [](const std::wstring& path) { return ToUtf8(PathToFileUrl(path)); };
}

void Ie::SetZoom(int percent) {
    // A zoom set before the page is ready is dropped, not kept for later.
    if (!browser_ || !ready_) return;
    UINT dpi = parent_ ? GetDpiForWindow(parent_) : 0;
    if (!dpi) dpi = GetDpiForSystem();
    VARIANT zoom;
    VariantInit(&zoom);
    zoom.vt = VT_I4;
    zoom.lVal = OpticalZoom(percent, dpi);
    browser_->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &zoom, nullptr);
    // Zooming moves the marks just as a new size does.
    scroll_.Invalidate();
}

void Ie::ScrollTo(double line, double end) {
    if (ready_) scroll_.ScrollTo(line, end);
}

void Ie::GoToAnchor(const std::wstring& id) {
    // Anchors encode UTF-8 bytes, so decoding happens on the bytes, before widening: "caf%C3%A9"
    // becomes "café". Decoding wide characters one by one would give two wrong letters.
    if (page_) page_->ShowElement(ToWide(PercentDecode(ToUtf8(id))));
}

void Ie::Poll(double end) {
    if (!ready_) return;
    if (const auto line = scroll_.Poll(end)) events_.BrowserScrolled(*this, *line);
}

bool Ie::CanCopy() {
    OLECMDF state{};
    return browser_ && SUCCEEDED(browser_->QueryStatusWB(OLECMDID_COPY, &state)) && (state & OLECMDF_ENABLED);
}

void Ie::Exec(OLECMDID command, OLECMDEXECOPT option) {
    if (browser_) browser_->ExecWB(command, option, nullptr, nullptr);
}

void Ie::Copy() {
    Exec(OLECMDID_COPY, OLECMDEXECOPT_DONTPROMPTUSER);
}

void Ie::SelectAll() {
    Exec(OLECMDID_SELECTALL, OLECMDEXECOPT_DONTPROMPTUSER);
}

void Ie::Print() {
    Exec(OLECMDID_PRINT, OLECMDEXECOPT_PROMPTUSER);
}

bool Ie::Find() {
    Exec(OLECMDID_FIND, OLECMDEXECOPT_PROMPTUSER);
    return true;
}

int Ie::TranslateKey(const MSG& msg) {
    if (!browser_) return 2;
    Com<IOleInPlaceActiveObject> active;
    active.QueryFrom(browser_);
    MSG copy = msg;
    // 1 means that the control used the key, 2 that it didn't. The test is for S_OK itself,
    // because S_FALSE, also a success code, says the key wasn't used. The message is copied as the
    // call takes a pointer it may write through.
    return active && active->TranslateAccelerator(&copy) == S_OK ? 1 : 2;
}

bool Ie::OnBeforeNavigate(const std::wstring& address, IUnknown* object) {
    std::optional<std::wstring> anchor;
    // Events of frames come through the same connection. The object that raised the event tells
    // them from the control's own, top-level ones.
    const bool allow = AllowNavigation(nav_, SameObject(object, browser_), address, events_, anchor);
    // The fragment is followed by scrolling, while the navigation itself stays refused.
    if (anchor) GoToAnchor(*anchor);
    return allow;
}

void Ie::OnDocumentComplete(IUnknown* object) {
    if (!browser_ || !SameObject(object, browser_)) return;
    // A page without its content element stays not ready; the load deadline then gives up on it.
    if (auto page = MshtmlPage::From(browser_)) PageLoaded(std::move(page));
}

void Ie::PageLoaded(std::unique_ptr<LoadedPage> page) {
    DisarmDeadline();
    page_ = std::move(page);
    scroll_.Attach(page_.get());
    ready_ = true;
    const bool first = !shown_;
    shown_ = true;
    // shown_ is now true, so Place returns the stored bounds instead of the empty rectangle, and
    // this call passes them to the control.
    if (first) SetBounds(bounds_);
    // Taken and cleared before the event, whose handler may set content and so raise the flag for
    // another load.
    const bool withContent = contentPending_;
    contentPending_ = false;
    events_.BrowserReady(*this, withContent);
    if (!withContent) return;
    // page_ is tested again, because the handler of BrowserReady may have started a new load,
    // which drops it.
    if (restoreTop_ > 0 && page_) scroll_.SetTop(restoreTop_);
    restoreTop_ = -1;
    events_.BrowserRendered(*this);
}

void Ie::SetLoadDeadlineForTests(UINT ms) {
    g_loadDeadlineMs = ms ? ms : kLoadDeadlineMs;
}

void Ie::ArmDeadline() {
    // One timer per engine: a new load starts the time afresh.
    DisarmDeadline();
    // Without a window the system picks the id, which keys the map. 0 means that no timer was
    // made, and DisarmDeadline reads it that way.
    deadline_ = SetTimer(nullptr, 0, g_loadDeadlineMs, DeadlineTimer);
    if (deadline_) Deadlines()[deadline_] = this;
}

void Ie::DisarmDeadline() {
    if (!deadline_) return;
    KillTimer(nullptr, deadline_);
    Deadlines().erase(deadline_);
    deadline_ = 0;
}

void CALLBACK Ie::DeadlineTimer(HWND, UINT, UINT_PTR id, DWORD) {
    // A timer message already queued survives KillTimer, so an id may arrive whose engine is gone
    // or has disarmed. The map lookup keeps it from reaching one.
    const auto found = Deadlines().find(id);
    if (found == Deadlines().end()) {
        KillTimer(nullptr, id);
        return;
    }
    found->second->DeadlinePassed();
}

void Ie::DeadlinePassed() {
    // The timer would fire again after the same time, so it is stopped before the outcome is
    // judged.
    DisarmDeadline();
    if (!ready_) Fail();
}

}  // namespace preview
