// The Markdown preview pane of a window: the active Markdown document rendered beside the editor or
// in place of it (reading view) in a browser engine the pane owns, kept scrolled in step with the
// editor, with the engine chosen, handed over and recovered here. One per window, kept by the window's
// part of the preview and made on first use.
#pragma once
#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "markdown/MarkdownToHtml.h"
#include "markdown/PreviewBrowser.h"
#include "panels/Access.h"

class Document;
class WindowHost;
class WindowPart;

namespace preview {
struct RenderJob;
}

namespace preview {
// The buttons of the pane's header bar.
namespace ButtonKind {
enum : int {
    ReadingView = 1,
    SideBySide = 2,
    ClosePreview = 3,
    Edit = 4,
    Stop = 5,
    Copy = 6,
    Replace = 7,
    CloseAnswer = 8,
    Report = 9,
};
}  // namespace ButtonKind

// One button of the header bar: its rectangle in the pane's client coordinates, its caption or icon
// glyph, and for an icon button the name a screen reader gives it.
struct HeaderButton {
    RECT location{};
    int kind = 0;
    std::wstring text;
    bool icon = false;
    std::wstring label;
};

// An export waiting for the page: the chosen file and the page's title.
struct ExportJob {
    std::wstring path;
    std::string title;
};

// The whole text of an exported page: the body inside a page with its title and style sheet.
std::string HtmlExportText(const std::string& title, const std::string& css, const std::string& body);
// How long streamed answer text waits before it is drawn: twice the last render, 100 to 2000 ms.
uint64_t AnswerDelay(uint64_t lastRenderMs);
}  // namespace preview

class Preview final : public preview::Events, public access::Items {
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
    static constexpr UINT kMsgRendered = WM_APP + 4;  // a render thread is done, or code colouring goes on
    // Render threads that may run at once: the one whose result the page is to show, and one whose
    // document is no longer shown and whose result is dropped.
    static constexpr size_t kMaxRenderThreads = 2;
    static constexpr uint64_t kColourSliceMs = 15;  // code colouring per turn of the message loop

    explicit Preview(WindowHost* window);
    ~Preview();
    Preview(const Preview&) = delete;
    Preview& operator=(const Preview&) = delete;

    WindowHost* window;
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
    bool renderedStale = false;  // the page shows a text that was edited while it rendered
    int64_t renderedChangeCount = -1;
    std::wstring renderedPath;
    Document* renderedDoc = nullptr;
    preview::Browser* renderedBrowser = nullptr;
    uint64_t lastInputTick = 0;
    uint64_t muteUntil = 0;
    uint64_t renderDelayMs = 0;  // what RenderTimer was last started with

    // Renders on their way. The one whose result the page is to show (its thread running, or its code
    // being coloured), the render threads that still run, and whether the shown text changed while one
    // was on its way, so that another render follows once it is shown.
    std::shared_ptr<preview::RenderJob> renderJob;
    std::vector<std::shared_ptr<preview::RenderJob>> renderThreads;
    bool renderAgain = false, renderAgainForced = false;

    // An assistant's answer shown in the pane in place of the document (no scrolling in step).
    bool answerShown = false;
    bool answerPending = false;  // a render of new answer text is scheduled
    bool follow = true;          // the page keeps to the end of the answer
    std::wstring answerTitle;
    std::string answerText;    // given by AnswerText
    bool answerStreamed = false;  // the text is the assistant's own, read when drawn (AnswerStreamed)
    uint64_t answerVersion = 0, versionCounter = 0, renderedAnswerVersion = 0;
    // The answer's Markdown as it stands.
    std::string_view AnswerMarkdown() const;

    // The header bar.
    std::vector<preview::HeaderButton> buttons;  // right to left
    int hoveredKind = 0;
    bool tracking = false;
    HFONT textFont = nullptr, iconFont = nullptr;
    int fontDpi = 0;
    int lastKey = 0;

    // Exports whose page answered, waiting for their posted write (written at once while the pane goes).
    std::vector<std::pair<preview::ExportJob, std::string>> pendingWrites;
    bool destroying = false;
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
    // Whether a render is on its way (its thread running or its code blocks being coloured).
    bool Rendering() const { return renderJob != nullptr; }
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

    // ---- Header bar, menu, keys ----
    void EnsureFonts();
    void UpdateHeader();
    int HitTest(POINT point) const;
    void HeaderAction(int kind);
    void ShowMenu(POINT screen);
    void MenuAction(int id);

    // ---- Window hooks ----
    bool Command(int id);
    void ExportHtml();
    void WriteHtmlExport(const preview::ExportJob& job, const std::string& body);
    // 0 not for this preview, 1 used, 2 dispatch it without accelerators or other pre-translation.
    int PreTranslate(const MSG& msg);

    // ---- Assistant answers ----
    void ShowAnswer(const std::wstring& title);
    void CloseAnswer();
    void RenderAnswer(preview::Browser* engine, bool force);

    // access::Items
    int Role() override;
    std::wstring Name() override;
    int Count() override;
    access::Item Item(int index) override;
    void DoDefault(int index) override;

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
    // The same for an engine of that kind addressing files with `fileUrl`: usable on any thread.
    static std::string MapUrl(std::wstring_view base, bool modern, const preview::FileAddress& fileUrl,
                              const std::string& url, bool image);

    LRESULT PaneProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT SplitterProc(UINT message, WPARAM wParam, LPARAM lParam);

private:
    void CreateWindows();
    void ShowEngine();
    void Paint();
    void PaintTo(HDC dc, const RECT& client);
    void WritePendingExports();
    void AddButton(int& x, int kind, const std::wstring& text, bool icon, const std::wstring& label);
    int TextWidth(HDC dc, const std::wstring& text);
    int Dpi() const;
    bool WillShow(const preview::Browser* engine) const;
    preview::Browser* RenderTarget() const;
    void Launch(std::shared_ptr<preview::RenderJob> job, bool force);
    void RenderLater(bool force);
    void DropRenders();
    void RenderArrived();
    void ApplyRender(preview::RenderJob& job);
    void ApplyDocument(preview::Browser* target, preview::RenderJob& job);
    void ApplyAnswer(preview::Browser* target, preview::RenderJob& job);
    void Notice(const wchar_t* english, int milliseconds);
    void ModernMissingNotice();
};

namespace preview {
// Its name in the feature registry.
constexpr const char* kFeatureName = "preview";
// The preview of a new window: its part, which makes the pane on first use.
std::unique_ptr<WindowPart> MakeWindowPart(WindowHost& window);
// The window's pane; with create it is made when there is none (null for a closing window, or one
// without the preview's part).
Preview* For(WindowHost* window, bool create);
int Mode(WindowHost* window);
void Toggle(WindowHost* window, int mode);
// The assistant's side: the whole answer text so far, a change of its state, and closing the answer.
void AnswerText(WindowHost* window, const std::string& markdown);
// The answer grew: the pane draws the assistant's own text (ext::AiAnswerMarkdown) without a copy of it.
void AnswerStreamed(WindowHost* window);
void AnswerChanged(WindowHost* window);
void CloseAnswer(WindowHost* window);
// The pane shows the window's active document again (its tab or its pane changed, or it was renamed).
void Refresh(WindowHost* window);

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

// The renderer of the panes (MarkdownToHtml), run on the render threads; tests put a slow or counting
// one in, null restores it.
using Renderer = MarkdownResult (*)(std::string_view text, const MarkdownOptions& options);
void SetRendererForTests(Renderer renderer);
Renderer CurrentRenderer();

// Makes the engines of the panes; tests put their own maker in, null restores the real engines.
using EngineMaker = std::unique_ptr<Browser> (*)(bool modern, Events& events, HWND window);
void SetEngineMakerForTests(EngineMaker maker);

// Whether the notice about the missing WebView2 runtime was shown in this run; tests reset it.
void ResetModernNoticeForTests();

// The header's text widths in pixels; tests put their own measure in, null restores the font's.
using TextMeasure = int (*)(const std::wstring& text);
void SetTextMeasureForTests(TextMeasure measure);
// The context menu's choice: tests see the menu and answer an id (0 for none), null restores tracking.
using MenuPicker = int (*)(HMENU menu);
void SetMenuPickerForTests(MenuPicker picker);
}  // namespace preview
