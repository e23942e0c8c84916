// The preview's base engine: the MSHTML WebBrowser control, embedded in the pane's window through
// preview::Site. No script runs in its page: the engine writes the page to a file of its own, loads it,
// and then swaps content, scrolls and follows anchors through the document object model.
#pragma once
#include <windows.h>
#include <exdisp.h>
#include <mshtml.h>
#include <oleidl.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "markdown/PreviewBrowser.h"
#include "markdown/PreviewSite.h"
#include "markdown/ScrollMarks.h"

namespace preview {

// Contents up to this many bytes are swapped into the loaded page in place; larger ones are written
// into a new page file.
constexpr size_t kInPlaceLimit = 262144;
// How long a load of the engine's own page may take before the engine counts as failed.
constexpr UINT kLoadDeadlineMs = 10000;

// The bytes of a page file: the base address, the style sheet and the rendered body.
std::string IePageBytes(std::wstring_view baseHref, std::string_view css, std::string_view html);
// The optical zoom for a zoom percentage on a monitor of that DPI (96 when 0), 25 to 1000.
int OpticalZoom(int percent, UINT dpi);
// Deletes the page files ("preview-*.html") of the folder last written more than an hour ago; those of
// the last hour and those dated in the future stay.
void DeleteStalePages(const std::wstring& folder);

// The facts a navigation of the control is judged by.
struct NavigationState {
    bool ownNavigation = false;  // the next navigation is the engine's own load of its page file
    std::wstring pageUrl, baseHref, pagePath;
};
// Whether the control may go to `address`: only the engine's own page loads are allowed. A link the user
// followed (within the input window) is handed to the pane, or, when it is a fragment of the shown page,
// gives the anchor to scroll to in `anchor`.
bool AllowNavigation(NavigationState& state, bool topLevel, const std::wstring& address, Events& events,
                     std::optional<std::wstring>& anchor);

// A loaded page as the engine uses it: the scroll state's view of it, the content element, the base
// element and the anchors.
class LoadedPage : public PageDom {
public:
    virtual ~LoadedPage() = default;
    // Puts new content in the place of the old in one step; false when nothing could be changed.
    virtual bool ReplaceContent(const std::wstring& html) = 0;
    virtual void SetBaseHref(const std::wstring& href) = 0;
    // Scrolls the element with that id to the top.
    virtual void ShowElement(const std::wstring& id) = 0;
};

class Ie final : public Browser, private SiteHost {
public:
    Ie(Events& events, HWND parent);
    ~Ie() override;
    Ie(const Ie&) = delete;
    Ie& operator=(const Ie&) = delete;

    bool Start(const Style& style, const std::wstring& folder) override;
    bool Modern() override { return false; }
    bool Ready() override { return ready_; }
    void SetBounds(const RECT& bounds) override;
    void Show(bool) override {}
    void Focus() override;
    bool Focused() override { return false; }
    void SetStyle(const Style& style) override;
    void SetBase(const std::wstring& folder) override;
    void SetContent(const Content& content) override;
    std::string FileUrl(const std::wstring& path) override;
    FileAddress FileAddresses() override;
    void SetZoom(int percent) override;
    void ScrollTo(double line, double end) override;
    void GoToAnchor(const std::wstring& id) override;
    void Poll(double end) override;
    void ParentMoved() override {}
    bool Restart() override { return false; }
    bool CanCopy() override;
    void Copy() override;
    void SelectAll() override;
    void Print() override;
    bool Find() override;
    void StopFind() override {}
    int TranslateKey(const MSG& msg) override;
    bool Export(const std::string&, std::function<void(std::string)>) override { return false; }

    // The browser events, as the site hands them on.
    bool OnBeforeNavigate(const std::wstring& address, IUnknown* object);
    void OnDocumentComplete(IUnknown* object);

    // A page of the engine's own has loaded (the document complete event found its content element).
    void PageLoaded(std::unique_ptr<LoadedPage> page);

    const std::wstring& PagePath() const { return nav_.pagePath; }
    Site* SiteObject() const { return site_; }
    // The load deadline of later navigations; 0 restores kLoadDeadlineMs.
    static void SetLoadDeadlineForTests(UINT ms);

private:
    HWND SiteWindow() override { return parent_; }
    RECT SiteRect() override { return Place(); }
    Events& SiteEvents() override { return events_; }
    bool SiteNavigate(const std::wstring& address, IUnknown* object) override {
        return OnBeforeNavigate(address, object);
    }
    void SiteDocumentComplete(IUnknown* object) override { OnDocumentComplete(object); }

    RECT Place() const;
    std::wstring BaseHref() const;
    bool WritePage(const std::string& html);
    void ForgetPage();
    void ArmDeadline();
    void DisarmDeadline();
    void DeadlinePassed();
    void Fail();
    void Exec(OLECMDID command, OLECMDEXECOPT option);
    static void CALLBACK DeadlineTimer(HWND, UINT, UINT_PTR id, DWORD);

    Events& events_;
    HWND parent_;
    std::string css_;
    std::wstring folder_;
    RECT bounds_{};
    IOleObject* object_ = nullptr;
    IOleInPlaceObject* inPlace_ = nullptr;
    IWebBrowser2* browser_ = nullptr;
    IConnectionPoint* eventsPoint_ = nullptr;
    DWORD eventsCookie_ = 0;
    Site* site_ = nullptr;
    std::unique_ptr<LoadedPage> page_;
    PageScroll scroll_;
    bool ready_ = false;
    bool shown_ = false;
    bool contentPending_ = false;
    bool big_ = false;
    bool failed_ = false;
    int restoreTop_ = -1;
    NavigationState nav_;
    UINT_PTR deadline_ = 0;
};

}  // namespace preview
