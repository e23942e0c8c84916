// The Markdown preview pane of a window: the active Markdown document rendered beside the editor or
// in place of it (reading view) in a browser engine the pane owns, kept scrolled in step with the
// editor, with the engine chosen, handed over and recovered here. One per Frame, made on first use.
#pragma once
#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "markdown/PreviewBrowser.h"
#include "panels/Access.h"

class Frame;
class Document;

class Preview final : public preview::Events {
public:
    // Timers and messages of the pane window.
    static constexpr UINT_PTR kRenderTimer = 1;
    static constexpr UINT_PTR kPollTimer = 2;
    static constexpr UINT_PTR kHandOverTimer = 3;
    static constexpr UINT kPollMs = 100;
    static constexpr UINT kHandOverMs = 250;
    static constexpr uint64_t kMuteMs = 250;
    static constexpr UINT kMsgActivatePane = WM_APP + 1;
    static constexpr UINT kMsgHeaderButton = WM_APP + 2;
    static constexpr UINT kMsgRunTask = WM_APP + 3;

    explicit Preview(Frame* frame);
    ~Preview();
    Preview(const Preview&) = delete;
    Preview& operator=(const Preview&) = delete;

    Frame* frame;
    HWND paneWindow = nullptr;
    HWND splitterWindow = nullptr;
    int placedMode = 0;  // what the last layout gave the pane: 0 hidden, 1 beside the editor, 2 reading view
    int pane = 0;        // the window pane whose document is shown
    Document* doc = nullptr;
    bool modeValid = false;
    int modeUiMode = 0;
    int mode = 0;  // the pane's own mode: 0 off, 1 beside the editor, 2 reading view
    int previousMode = 0;
    int hiddenPane = -1;  // the pane whose editor reading view hides
    RECT area{};          // the editor area of the last side-by-side layout
    bool dragging = false;
    bool noBrowser = false;
    std::unique_ptr<preview::Browser> shown, incoming, retired;
    int engineSeen = 0;
    bool mathsSeen = true;
    bool modernFailed = false, ieFailed = false;
    std::deque<std::function<void()>> tasks;
    int64_t themeGeneration = -1;
    uint64_t renderStart = 0, lastRenderMs = 0;
    bool newDoc = false;
    int64_t renderedChangeCount = -1;
    std::wstring renderedPath;
    Document* renderedDoc = nullptr;
    preview::Browser* renderedBrowser = nullptr;
    uint64_t lastInputTick = 0;
    uint64_t muteUntil = 0;
    bool holdScroll = false;  // an assistant's answer is shown: no scrolling in step
    access::Element splitterAccessible{ROLE_SYSTEM_SEPARATOR, L"Preview splitter"};

    // ---- Modes and layout ----
    int StoredMode();
    int WantedMode();
    void SetMode(int mode);
    // Gives the pane its share of the editor area (taking it from the right), or hides the splitter.
    void Place(RECT& area);
    // After the editor panes are placed: reading view, hiding, and the document shown.
    void LayoutPlaced();
    void RestoreEditorView();
    void ShowDoc(Document* document, int paneIndex);
    void Update();
    bool HasFocus();
    void Post(std::function<void()> task);
    std::wstring BaseFolder();
    void FollowLink(const std::wstring& url);

    // ---- Rendering and scrolling in step ----
    void Render(bool force);
    void ScheduleRender();
    bool EditorPosition(double& line, double& end);
    void SyncScroll();
    void PollTick();

    // ---- Engines ----
    bool CreateBrowser();
    std::unique_ptr<preview::Browser> MakeBrowser(bool modern);
    void WantModern();
    void RecoverBrowser(preview::Browser* engine, bool browserGone);
    void SettingsChanged();
    void CloseBrowsers();
    void ApplyTheme();
    void ApplyZoom();
    void PlaceBrowsers();
    void EndHandOver();

    // ---- Window hooks the Frame calls ----
    bool Command(int id);
    void ExportHtml();
    // 0 not for this preview, 1 used, anything else: translate and dispatch at once.
    int PreTranslate(const MSG& msg);

    // preview::Events
    void BrowserReady(preview::Browser& browser, bool contentShown) override;
    void BrowserRendered(preview::Browser& browser) override;
    void BrowserScrolled(preview::Browser& browser, double line) override;
    void BrowserLink(const std::wstring& address) override;
    void BrowserContextMenu(POINT screen) override;
    void BrowserActivate() override;
    bool BrowserFocusOut(bool backward) override;
    bool BrowserKey(unsigned virtualKey, int64_t lParam, bool systemKey) override;
    void BrowserFailed(preview::Browser& browser, bool browserGone) override;
    bool BrowserRecentInput() override;
    bool BrowserIsShownPath(const std::wstring& path) override;

    // The rewriting of one link (image false) or image (image true) destination of a document whose
    // folder is `base` (empty for a document without a path) for the page that `browser` shows: the
    // renderer's rewriteUrl while the pane renders.
    static std::string MapUrl(std::wstring_view base, preview::Browser& browser, const std::string& url,
                              bool image);

    LRESULT PaneProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT SplitterProc(UINT message, WPARAM wParam, LPARAM lParam);

private:
    void CreateWindows();
    void ShowEngine();
    void Paint();
    int Dpi() const;
    bool WillShow(const preview::Browser* engine) const;
    void Notice(const wchar_t* english, int milliseconds);
    void ModernMissingNotice();
};

namespace preview {
Preview* For(Frame* frame, bool create);
void FrameClosed(Frame* frame);
void Layout(Frame* frame);
int Mode(Frame* frame);
void Refresh(Frame* frame);
void Toggle(Frame* frame, int mode);
void DocModified(Frame* frame, Document* doc);

// The wait after an edit before the page is rendered again: twice what the last render took, or longer
// for longer texts, 150 to 5000 ms.
uint64_t RenderDelay(uint64_t lastRenderMs, int64_t textLength);
// The page zoom that follows the editor's: the FontSize setting (tenths of a point) and the editor's
// zoom steps (points).
int PageZoom(int fontSizeTenths, int editorZoom);
// The editor's share of the width ("MarkdownSplit", per mille) as the layout takes it.
int ClampedSplit(int split);
// Whether the path is the folder (trailing separators ignored) or the file of a shown document.
bool IsShownPath(std::wstring_view path, std::wstring_view docPath);

// The milliseconds the pane reads (GetTickCount64); tests put their own clock in, null restores it.
using TickSource = uint64_t (*)();
void SetTickSourceForTests(TickSource source);
uint64_t Now();

// Makes the engines of the panes; tests put their own maker in, null restores the real engines.
using EngineMaker = std::unique_ptr<Browser> (*)(bool modern, Events& events, HWND window);
void SetEngineMakerForTests(EngineMaker maker);

// Whether the notice about the missing WebView2 runtime was shown in this run; tests reset it.
void ResetModernNoticeForTests();
}  // namespace preview
