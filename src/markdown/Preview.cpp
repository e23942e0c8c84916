// The Markdown preview pane: its windows, modes and layout, rendering and scrolling in step, and the
// choice, hand-over and recovery of its browser engines.
#include "markdown/Preview.h"

#include <windowsx.h>

#include <algorithm>

#include <scintilla/Scintilla.h>

#include "ai/Ai.h"
#include "base/SafeWrite.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "markdown/MarkdownToHtml.h"
#include "markdown/PageStyle.h"
#include "markdown/PreviewEdge.h"
#include "markdown/PreviewIe.h"
#include "markdown/PreviewPaths.h"
#include "markdown/PreviewRender.h"
#include "dialogs/Dialogs.h"
#include "shell/BarDrawing.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/Features.h"
#include "shell/Host.h"
#include "text/Compare.h"

namespace preview {

namespace {

// Runs a window's Markdown preview: it decides whether the page sits beside the editor, covers it
// or is hidden, renders the text away from the window's thread and keeps page and editor scrolled
// together. PreviewPart turns window events into calls on Preview. A layout calls Place and then
// LayoutPlaced, which shows the document; Render fills a job, Launch starts it, and RenderArrived
// hands the result through ApplyRender to the engine. "shown" is the engine on screen, "incoming"
// its coming replacement and "retired" the one just replaced. Engine callbacks that could destroy
// an engine or open a menu are posted as tasks.
uint64_t SystemTicks() {
    return GetTickCount64();
}
// Like g_maker and g_renderer, never null: the setters put the real function back when given null,
// so callers need no test.
TickSource g_ticks = SystemTicks;

std::unique_ptr<Browser> MakeRealEngine(bool modern, Events& events, HWND window) {
    if (modern) return CreateEdge(events, window);
    return std::make_unique<Ie>(events, window);
}
EngineMaker g_maker = MakeRealEngine;
Renderer g_renderer = MarkdownToHtml;
// Kept for the process, so the notice about the missing runtime comes once and not once per
// window.
bool g_modernNoticeShown = false;

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The result points into the caller's text. "C:\docs\" gives "C:\docs", and a text of separators
// alone gives an empty view.
std::wstring_view TrimSeparators(std::wstring_view text) {
    while (!text.empty() && (text.back() == L'\\' || text.back() == L'/')) text.remove_suffix(1);
    return text;
}

bool IsPreviewable(const Document* doc) {
    return doc && doc->language && doc->language->id == "markdown" && !doc->largeFile;
}

}  // namespace

// Unlike the other hooks, these two are null when no test has set them.
TextMeasure g_measure = nullptr;
MenuPicker g_picker = nullptr;

void SetTickSourceForTests(TickSource source) {
    g_ticks = source ? source : SystemTicks;
}

// Render times, the scroll mute and the age of the last input are all measured on this one clock,
// so a test that replaces it moves them together.
uint64_t Now() {
    return g_ticks();
}

void SetRendererForTests(Renderer renderer) {
    g_renderer = renderer ? renderer : MarkdownToHtml;
}

Renderer CurrentRenderer() {
    return g_renderer;
}

void SetEngineMakerForTests(EngineMaker maker) {
    g_maker = maker ? maker : MakeRealEngine;
}

void ResetModernNoticeForTests() {
    g_modernNoticeShown = false;
}

void SetTextMeasureForTests(TextMeasure measure) {
    g_measure = measure;
}

void SetMenuPickerForTests(MenuPicker picker) {
    g_picker = picker;
}

// Only the title is escaped here. The style sheet and the body go in as they are, so they must
// already be valid inside their elements.
std::string HtmlExportText(const std::string& title, const std::string& css, const std::string& body) {
    std::string text =
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<meta name=\"viewport\" "
        "content=\"width=device-width, initial-scale=1\">\n<title>";
    text += HtmlEscape(title);
    text += "</title>\n<style>\n";
    text += css;
    text += "</style>\n</head>\n<body>\n<div id=\"ov-content\">\n";
    text += body;
    text += "</div>\n</body>\n</html>\n";
    return text;
}

// Twice the last render's time within limits: 30 ms gives 100, 400 gives 800, 1500 gives 2000.
uint64_t AnswerDelay(uint64_t lastRenderMs) {
    return std::clamp<uint64_t>(2 * lastRenderMs, 100, 2000);
}

// The longer of twice the last render and a wait by size. A text of 1,000,000 with a last render
// of 400 ms gives max(800, 650), so 800 ms.
uint64_t RenderDelay(uint64_t lastRenderMs, int64_t textLength) {
    const uint64_t bySize = static_cast<uint64_t>(std::max<int64_t>(0, textLength)) / 2000 + 150;
    return std::clamp<uint64_t>(std::max(2 * lastRenderMs, bySize), 150, 5000);
}

// The page's percentage that matches the editor's zoom in points. At 11 points a zoom of 3 gives
// 14 * 100 / 11 = 127; the lower limits of 1 prevent a division by zero and a page of no size.
int PageZoom(int fontSizeTenths, int editorZoom) {
    const int points = std::max(fontSizeTenths / 10, 1);
    return std::max(points + editorZoom, 1) * 100 / points;
}

// In thousandths of the width, so each side keeps at least 15%.
int ClampedSplit(int split) {
    return std::clamp(split, 150, 850);
}

// True for the document itself and for its folder, the latter with or without a trailing
// separator. An empty path or a bare separator never counts as the folder.
bool IsShownPath(std::wstring_view path, std::wstring_view docPath) {
    if (docPath.empty()) return false;
    const std::wstring parent = ParentFolder(docPath);
    const std::wstring_view a = TrimSeparators(path), b = TrimSeparators(parent);
    if (!a.empty() && EqualsNoCase(a, b)) return true;
    return path.size() == docPath.size() && EqualsNoCase(path, docPath);
}

namespace {

// The preview of one window: its part of the preview, which makes the pane on first use and lets it
// follow the window's documents, views, layout, theme and settings.
class PreviewPart final : public WindowPart {
public:
    explicit PreviewPart(WindowHost& window) : window_(window) {}
    PreviewPart(const PreviewPart&) = delete;
    PreviewPart& operator=(const PreviewPart&) = delete;

    // Null when there is no pane and none may be made, so callers test the result even after
    // asking with "create". A closing window gets no new pane, which would have to outlive it.
    Preview* Pane(bool create) {
        if (!pane_ && create && !window_.Closing()) pane_ = std::make_unique<Preview>(&window_);
        return pane_.get();
    }

    // An open pane gets each command first. Export works without a preview on screen, since the
    // pane object is made for it here.
    bool Run(int id) override {
        if (pane_ && pane_->Command(id)) return true;
        switch (id) {
            case cmd::FileExportHtml:
                if (Preview* p = Pane(true)) p->ExportHtml();
                return true;
            case cmd::ViewMarkdownPreview: Toggle(&window_, 1); return true;
            case cmd::ViewMarkdownReadingView: Toggle(&window_, 2); return true;
            default: return false;
        }
    }
    std::optional<bool> Enabled(int id) override {
        if (id == cmd::ViewMarkdownPreview || id == cmd::ViewMarkdownReadingView || id == cmd::FileExportHtml)
            return IsPreviewable(window_.ActiveDoc());
        return std::nullopt;
    }
    // Mode makes the pane object if needed, but that creates no window; CreateWindows does so when
    // the preview is first placed.
    std::optional<bool> Checked(int id) override {
        if (id == cmd::ViewMarkdownPreview) return IsPreviewable(window_.ActiveDoc()) && Mode(&window_) != 0;
        if (id == cmd::ViewMarkdownReadingView) return IsPreviewable(window_.ActiveDoc()) && Mode(&window_) == 2;
        return std::nullopt;
    }

    // The pane goes with the window, before its tabs are released.
    void WindowClosing() override { pane_.reset(); }
    void ActiveDocumentChanged(Document*) override {
        if (pane_) pane_->Update();
    }
    void DocumentEvent(DocEvent event, Document*) override {
        if (event == DocEvent::kRefreshed && pane_) pane_->Update();
    }
    void DocumentModified(int, Document* doc, const SCNotification&) override {
        if (pane_) Modified(*pane_, doc);
    }
    void ActiveViewUpdated(int updated) override {
        if (!(updated & SC_UPDATE_V_SCROLL) || !pane_) return;
        Preview& p = *pane_;
        // The mute breaks a loop: a scroll the page caused in the editor would otherwise be sent
        // back and move the page again.
        if (p.shown && p.shown->Ready() && p.placedMode != 0 && p.pane == window_.ActivePane() &&
            TheSettings.SyncScroll && !p.answerShown && Now() >= p.muteUntil)
            p.SyncScroll();
    }
    void ViewsMoved() override {
        // The page zoom follows the editor's when the active view was zoomed (not on every layout).
        const int zoom = window_.ActiveView().hwnd ? static_cast<int>(window_.ActiveView().Call(SCI_GETZOOM)) : 0;
        if (zoom == seenZoom_) return;
        // Stored even when no engine is ready to take it, as BrowserReady applies the zoom itself.
        seenZoom_ = zoom;
        if (pane_ && pane_->shown && pane_->shown->Ready()) pane_->ApplyZoom();
    }
    // The preview takes its part of the whole width before the panes are laid out; Place moves the
    // right edge of "area", and the panes share what is left.
    void TakeRoom(Band band, int pane, RECT& area) override {
        if (band != Band::kAbovePanes || pane != -1) return;
        if (Preview* p = Pane(true)) p->Place(area);
    }
    // Runs after the panes have their places, because the reading view covers the editor's final
    // rectangle.
    void Placed() override {
        if (pane_) pane_->LayoutPlaced();
    }
    // In the reading view the editor window is hidden and cannot take the focus, so the pane
    // stands in for it.
    HWND FocusTarget() override {
        if (pane_ && pane_->hiddenPane == window_.ActivePane() && pane_->paneWindow) return pane_->paneWindow;
        return nullptr;
    }
    void ThemeChanged() override {
        if (!pane_) return;
        Preview& p = *pane_;
        if (p.paneWindow) InvalidateRect(p.paneWindow, nullptr, TRUE);
        if (p.splitterWindow) InvalidateRect(p.splitterWindow, nullptr, TRUE);
        // The style goes first, then a forced render: the text is unchanged, but the spans of
        // coloured code depend on the theme.
        if (p.shown && p.placedMode != 0) {
            p.ApplyTheme();
            p.Render(true);
        }
    }
    void SettingsChanged() override {
        if (pane_) pane_->SettingsChanged();
    }
    bool Message(UINT message, WPARAM, LPARAM, LRESULT&) override {
        if (message == WM_MOVE && pane_) {
            if (pane_->shown) pane_->shown->ParentMoved();
            if (pane_->incoming) pane_->incoming->ParentMoved();
        }
        // The move is only noted, so the window goes on handling the message.
        return false;
    }

private:
    static void Modified(Preview& pane, Document* doc) {
        if (pane.answerShown) {
            // The text a Replace button would replace may have changed.
            const bool replace = std::any_of(pane.buttons.begin(), pane.buttons.end(),
                                             [](const HeaderButton& b) { return b.kind == ButtonKind::Replace; });
            if (replace) {
                pane.UpdateHeader();
                if (pane.paneWindow) InvalidateRect(pane.paneWindow, nullptr, FALSE);
            }
            return;
        }
        if (pane.placedMode != 0 && doc == pane.doc && pane.paneWindow) pane.ScheduleRender();
    }

    WindowHost& window_;
    std::unique_ptr<Preview> pane_;
    int seenZoom_ = 0;  // the active view's zoom when the views last moved
};

// Null without a window, when the feature is not registered, or when the window's part is of
// another type.
PreviewPart* PartOf(WindowHost* window) {
    const Feature* feature = window ? Features().Find(kFeatureName) : nullptr;
    return feature ? dynamic_cast<PreviewPart*>(window->Part(feature->id)) : nullptr;
}

}  // namespace

std::unique_ptr<WindowPart> MakeWindowPart(WindowHost& window) { return MakePart<PreviewPart>(window); }

Preview* For(WindowHost* window, bool create) {
    PreviewPart* part = PartOf(window);
    return part ? part->Pane(create) : nullptr;
}

int Mode(WindowHost* window) {
    Preview* pane = For(window, true);
    return pane ? pane->StoredMode() : 0;
}

void Refresh(WindowHost* window) {
    if (Preview* pane = For(window, false)) pane->Update();
}

// Mode 1 switches the preview on, or off from either shown mode. Mode 2 enters the reading view
// and, used again, goes back to side by side if that was shown before it, otherwise to no preview.
void Toggle(WindowHost* window, int mode) {
    Preview* pane = For(window, true);
    if (!pane) return;
    if (!IsPreviewable(window->ActiveDoc())) {
        window->Notify(Tr(L"The Markdown preview is for Markdown files (.md)."), 5000);
        return;
    }
    const int stored = pane->StoredMode();
    if (mode == 1) pane->SetMode(stored == 0 ? 1 : 0);
    else pane->SetMode(stored != 2 ? 2 : pane->previousMode == 1 ? 1 : 0);
}

namespace {

// A new version of the answer's text, drawn after the throttle's wait.
void AnswerGrew(Preview* pane) {
    pane->answerVersion = ++pane->versionCounter;
    // Throttled, not pushed back: text arriving while a render waits only replaces the text.
    if (pane->paneWindow && !pane->answerPending) {
        // Render clears this flag, whether it was started by this timer or by something else.
        pane->answerPending = true;
        pane->renderDelayMs = AnswerDelay(pane->lastRenderMs);
        SetTimer(pane->paneWindow, Preview::kRenderTimer, static_cast<UINT>(pane->renderDelayMs), nullptr);
    }
}

}  // namespace

void AnswerText(WindowHost* window, const std::string& markdown) {
    Preview* pane = For(window, false);
    if (!pane || !pane->answerShown) return;
    pane->answerText = markdown;
    pane->answerStreamed = false;
    AnswerGrew(pane);
}

// For an answer whose text is not kept here: the flag tells the render so, and AnswerText clears
// it again.
void AnswerStreamed(WindowHost* window) {
    Preview* pane = For(window, false);
    if (!pane || !pane->answerShown) return;
    // Swapping with a temporary gives the buffer back; clear() would usually keep its memory.
    std::string().swap(pane->answerText);
    pane->answerStreamed = true;
    AnswerGrew(pane);
}

// Redraws just the header; the page is not rendered.
void AnswerChanged(WindowHost* window) {
    Preview* pane = For(window, false);
    if (!pane) return;
    pane->UpdateHeader();
    if (pane->paneWindow) InvalidateRect(pane->paneWindow, nullptr, FALSE);
}

void CloseAnswer(WindowHost* window) {
    if (Preview* pane = For(window, false)) pane->CloseAnswer();
}

}  // namespace preview

using preview::Now;

namespace {

constexpr wchar_t kPaneClass[] = L"OrvaneMdPreview";
constexpr wchar_t kSplitterClass[] = L"OrvaneMdSplitter";

// The Preview arrives as the creation parameter and is kept in the window's user data. Messages
// before WM_NCCREATE or after WM_NCDESTROY find no pane and get the default handling.
LRESULT CALLBACK PreviewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* pane = static_cast<Preview*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pane));
        // Set here and not from the return value of CreateWindowExW, because PaneProc already
        // needs it for messages sent during creation.
        pane->paneWindow = window;
    }
    auto* pane = reinterpret_cast<Preview*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!pane) return DefWindowProcW(window, message, wParam, lParam);
    // Only the stored pointer is cleared; PaneProc still gets this message, as it frees the fonts
    // on it.
    if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return pane->PaneProc(message, wParam, lParam);
}

LRESULT CALLBACK SplitterWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* pane = static_cast<Preview*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pane));
        pane->splitterWindow = window;
    }
    auto* pane = reinterpret_cast<Preview*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!pane) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return pane->SplitterProc(message, wParam, lParam);
}

void RegisterClasses() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    // Neither class has a background brush: both procedures claim WM_ERASEBKGND and fill the whole
    // window when painting.
    WNDCLASSEXW pane{sizeof pane};
    pane.style = CS_DBLCLKS;
    pane.lpfnWndProc = PreviewWndProc;
    pane.hInstance = GetModuleHandleW(nullptr);
    pane.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    pane.lpszClassName = kPaneClass;
    RegisterClassExW(&pane);
    WNDCLASSEXW splitter{sizeof splitter};
    splitter.lpfnWndProc = SplitterWndProc;
    splitter.hInstance = GetModuleHandleW(nullptr);
    splitter.hCursor = LoadCursorW(nullptr, IDC_SIZEWE);
    splitter.lpszClassName = kSplitterClass;
    RegisterClassExW(&splitter);
}

// Each interface mode has its own layout. A reference is returned, so writing to it changes the
// setting.
ModeLayout& LayoutOf(WindowHost* window) {
    return TheSettings.Layouts[static_cast<int>(window->Mode())];
}

// The rectangle of a window in its parent's client coordinates.
RECT PlaceInParent(HWND window, HWND parent) {
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace

Preview::Preview(WindowHost* owner) : window(owner), mathsSeen(TheSettings.Math) {}

Preview::~Preview() {
    // An export the page answers now, or answered with its write still posted, is written here.
    destroying = true;
    // The engines live inside the pane window, so they go before it. The exports follow, as
    // closing an engine can still bring an answer.
    CloseBrowsers();
    WritePendingExports();
    RestoreEditorView();
    if (paneWindow) DestroyWindow(paneWindow);
    if (splitterWindow) DestroyWindow(splitterWindow);
}

int Preview::Dpi() const {
    UINT dpi = window && window->Window() ? GetDpiForWindow(window->Window()) : GetDpiForSystem();
    return dpi ? static_cast<int>(dpi) : 96;
}

void Preview::Notice(const wchar_t* english, int milliseconds) {
    window->Notify(Tr(english), milliseconds);
}

// ---- Modes and layout ----

int Preview::StoredMode() {
    const int uiMode = static_cast<int>(window->Mode());
    if (!modeValid || modeUiMode != uiMode) {
        mode = LayoutOf(window).MarkdownAutoPreview ? 1 : 0;
        modeUiMode = uiMode;
        modeValid = true;
    }
    return mode;
}

// The mode to show now, as against the one chosen. Another kind of document, a large file or a
// comparison hides the preview without changing the stored mode, so it returns with the next
// Markdown tab. An answer is shown beside the editor whatever the document.
int Preview::WantedMode() {
    if (answerShown) return 1;
    const int stored = StoredMode();
    if (stored == 0) return 0;
    Document* active = window->ActiveDoc();
    if (!active || !active->language || active->language->id != "markdown" || active->largeFile) return 0;
    if (ComparedDocs(window)) return 0;
    return stored;
}

// The engine is asked besides the window tree, so focus that only the engine knows of counts as
// well.
bool Preview::HasFocus() {
    HWND focus = GetFocus();
    if (paneWindow && focus && (focus == paneWindow || IsChild(paneWindow, focus))) return true;
    return shown && shown->Focused();
}

void Preview::SetMode(int m) {
    // Read before "mode" changes, and skipped when already in the reading view, which would
    // otherwise be remembered as its own predecessor.
    if (m == 2 && mode != 2) previousMode = mode;
    if (m != 2 && shown) shown->StopFind();
    mode = m;
    modeUiMode = static_cast<int>(window->Mode());
    modeValid = true;
    // Taken before the layout, which can hide the pane and so move the focus.
    const bool hadFocus = HasFocus();
    // Leads back into Place, which sets the placedMode tested below.
    window->Layout();
    window->UpdateToolBar();
    if (answerShown) return;
    // Switching the preview off closes the engines, while a tab that cannot be previewed only
    // hides them.
    if (m == 0) {
        CloseBrowsers();
        if (hadFocus) SetFocus(window->ActiveView().hwnd);
        return;
    }
    if (placedMode != 0) {
        if (m == 2 && paneWindow) SetFocus(paneWindow);
        return;
    }
    // Reached when a mode is chosen but WantedMode refuses the active document.
    Notice(L"The Markdown preview is shown for Markdown files.", 5000);
}

// The returned handles are not needed, since both window procedures store them. The windows start
// empty and hidden; Place and LayoutPlaced size and show them.
void Preview::CreateWindows() {
    if (paneWindow && splitterWindow) return;
    RegisterClasses();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!splitterWindow)
        CreateWindowExW(0, kSplitterClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, window->Window(), nullptr,
                        instance, this);
    if (!paneWindow)
        CreateWindowExW(0, kPaneClass, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, window->Window(),
                        nullptr, instance, this);
}

// Splits the area at 1000 wide and 96 dpi like this: a split of 500 puts the 5 pixel splitter at
// 498, the page from 503 to 1000, and leaves the editor the room up to 498.
void Preview::Place(RECT& editorArea) {
    placedMode = WantedMode();
    // The reading view takes no room here; LayoutPlaced puts it over the editor.
    if (placedMode != 1) {
        if (splitterWindow) ShowWindow(splitterWindow, SW_HIDE);
        return;
    }
    CreateWindows();
    // Kept before the right edge is moved, because dragging the splitter measures against the full
    // width.
    area = editorArea;
    const int dpi = Dpi();
    const int w = MulDiv(5, dpi, 96), least = MulDiv(120, dpi, 96);
    const int split = preview::ClampedSplit(LayoutOf(window).MarkdownSplit);
    const LONG left = editorArea.left, right = editorArea.right;
    LONG x = static_cast<LONG>(left + static_cast<int64_t>(split) * (right - left) / 1000);
    // The least width of 120 for each side holds only when both fit with the splitter, over 245
    // pixels at 96 dpi. In a narrower area the plain proportion stands.
    if (w + 2 * least < right - left) {
        if (x > right - least) x = right - least;
        else if (x < left + least) x = left + least;
    }
    const LONG height = editorArea.bottom - editorArea.top;
    SetWindowPos(splitterWindow, nullptr, x - w / 2, editorArea.top, w, height,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER);
    // Without SWP_NOZORDER the null handle means HWND_TOP, so the pane is raised above its sibling
    // windows.
    SetWindowPos(paneWindow, nullptr, x - w / 2 + w, editorArea.top, right - (x - w / 2) - w, height,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    editorArea.right = x - w / 2;
}

void Preview::LayoutPlaced() {
    const int active = window->ActivePane();
    if (placedMode == 2) {
        CreateWindows();
        // The active pane has changed, so the editor covered until now must reappear before the
        // other one is hidden.
        if (hiddenPane >= 0 && hiddenPane != active) RestoreEditorView();
        HWND editor = window->View(active).hwnd;
        const RECT r = PlaceInParent(editor, window->Window());
        SetWindowPos(paneWindow, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_SHOWWINDOW | SWP_NOACTIVATE);
        // Asked before hiding, which takes the focus away from the editor.
        const bool editorFocused = GetFocus() == editor;
        ShowWindow(editor, SW_HIDE);
        hiddenPane = active;
        if (editorFocused) SetFocus(paneWindow);
        // After the pane has its rectangle, since the engine's bounds are taken from the pane's
        // client area.
        ShowDoc(window->ActiveDoc(), active);
    } else if (placedMode == 1) {
        RestoreEditorView();
        ShowDoc(window->ActiveDoc(), active);
    } else {
        RestoreEditorView();
        if (paneWindow) {
            ShowWindow(paneWindow, SW_HIDE);
            // A hidden page needs neither polling nor a waiting render. The engine itself is kept,
            // so returning to the document does not start a new one.
            KillTimer(paneWindow, kPollTimer);
            KillTimer(paneWindow, kRenderTimer);
        }
        if (shown) shown->Show(false);
    }
}

// Shows the editor the reading view had covered and gives it back the focus. Does nothing when
// none is hidden, so it may be called at any time.
void Preview::RestoreEditorView() {
    if (hiddenPane < 0) return;
    const int restored = hiddenPane;
    hiddenPane = -1;
    // The second pane's view belongs on screen only while the window is split.
    if (restored == 1 && !window->Split()) return;
    const bool hadFocus = HasFocus();
    HWND editor = window->View(restored).hwnd;
    ShowWindow(editor, SW_SHOWNA);
    if (hadFocus) SetFocus(editor);
}

// Starts polling and renders if the engine is ready; otherwise BrowserReady starts the first
// render.
void Preview::ShowEngine() {
    if (!shown) return;
    shown->Show(true);
    if (paneWindow) SetTimer(paneWindow, kPollTimer, kPollMs, nullptr);
    if (paneWindow) InvalidateRect(paneWindow, nullptr, TRUE);
    PlaceBrowsers();
    if (shown->Ready()) Render(false);
}

void Preview::ShowDoc(Document* document, int paneIndex) {
    doc = document;
    pane = paneIndex;
    // noBrowser records that no engine could be made, so later layouts do not try again.
    // CloseBrowsers and a change of the engine setting clear it.
    if (!shown && !noBrowser && !CreateBrowser()) noBrowser = true;
    UpdateHeader();
    if (!shown) {
        if (paneWindow) InvalidateRect(paneWindow, nullptr, TRUE);
        return;
    }
    ShowEngine();
}

// Renders in place when mode, document and pane are the same, and otherwise lays the window out
// again, which ends in ShowDoc.
void Preview::Update() {
    if (WantedMode() == placedMode) {
        if (placedMode == 0) return;
        if (window->ActiveDoc() == doc && window->ActivePane() == pane) {
            if (paneWindow) InvalidateRect(paneWindow, nullptr, TRUE);
            Render(false);
            return;
        }
    }
    window->Layout();
}

// Runs the task from the message loop, one for each message and in order. An engine's callback has
// thus returned before a task can destroy that engine.
void Preview::Post(std::function<void()> task) {
    tasks.push_back(std::move(task));
    if (paneWindow) PostMessageW(paneWindow, kMsgRunTask, 0, 0);
}

// An unsaved document and an answer have no folder of their own and use the preview's temporary
// one.
std::wstring Preview::BaseFolder() {
    if (doc && !doc->path.empty() && !answerShown) return ParentFolder(doc->path);
    return PreviewTempFolder();
}

void Preview::FollowLink(const std::wstring& url) {
    // One input stands for one link: BrowserRecentInput is false from here until the next click or
    // Enter.
    lastInputTick = 0;
    for (const wchar_t* scheme : {L"http:", L"https:", L"mailto:", L"ftp:"}) {
        if (preview::StartsWithNoCase(url, scheme)) {
            ShellStart(window->Window(), L"", url, L"", L"");
            return;
        }
    }
    if (answerShown) {
        Notice(L"Links to files don't open from an answer.", 5000);
        return;
    }
    const bool fileScheme = url.size() >= 5 && EqualsNoCase(std::wstring_view(url).substr(0, 5), L"file:");
    // A fragment is cut off before the path is looked up, so "notes.md#top" opens "notes.md". A
    // file: address loses its query too.
    const size_t cut = fileScheme ? url.find_first_of(L"?#") : url.find(L'#');
    const std::wstring path = FileUrlToPath(std::wstring_view(url).substr(0, cut == std::wstring::npos ? url.size() : cut));
    if (path.empty()) return;
    // Only a folder goes to the shell. A file is opened as a document in this window and is never
    // started.
    if (FolderExists(path)) {
        ShellStart(window->Window(), L"open", path, L"", L"");
        return;
    }
    if (!FileExists(path)) {
        window->Notify(Format(Tr(L"File not found: {0}"), path), 5000);
        return;
    }
    host::OpenInWindow(window, path);
}

// ---- Rendering and scrolling in step ----

void Preview::Render(bool force) {
    // This render takes the place of the one the timer was waiting for.
    if (paneWindow) KillTimer(paneWindow, kRenderTimer);
    answerPending = false;
    if (!shown || (!doc && !answerShown)) return;
    // The theme can change while the preview is hidden. The unchanged text must still be rendered
    // again, as its code spans belong to the old theme.
    if (themeGeneration != ThemeGeneration()) {
        ApplyTheme();
        force = true;
    }
    preview::Browser* target = RenderTarget();
    if (!target->Ready()) return;
    if (answerShown) {
        RenderAnswer(target, force);
        return;
    }
    // Nothing to do when this engine already has this text. The path counts too, since relative
    // links and images resolve against the document's folder.
    if (!force && target == renderedBrowser && doc == renderedDoc && doc->changeCount == renderedChangeCount &&
        doc->path == renderedPath)
        return;
    // A render of this document on its way is shown first; when it renders another text, this one follows.
    if (renderJob && !renderJob->answer && renderJob->doc == doc) {
        // If the job on its way already matches the engine, text, path and maths setting, it will
        // do and no second one is needed.
        if (force || renderJob->target != target || renderJob->changeCount != doc->changeCount ||
            renderJob->path != doc->path || renderJob->maths != TheSettings.Math)
            RenderLater(force);
        return;
    }

    auto job = std::make_shared<preview::RenderJob>();
    job->doc = doc;
    // The address of a closed document can be used again by a new one; the id lets ApplyDocument
    // tell them apart.
    job->docId = doc->id;
    job->changeCount = doc->changeCount;
    job->path = doc->path;
    job->target = target;
    job->modern = target->Modern();
    job->maths = TheSettings.Math;
    // The job gets the text and everything else it needs up front, so the render does not depend
    // on a document that may be edited or closed meanwhile.
    job->text = doc->Utf8Text();
    MarkdownOptions& options = job->options;
    const std::wstring folder = doc->path.empty() ? std::wstring() : ParentFolder(doc->path);
    // Captures values and not "this" or the document, because the preview may be gone while the
    // render is still running.
    options.rewriteUrl = [folder, modern = job->modern, fileUrl = target->FileAddresses()](const std::string& url,
                                                                                         bool image) {
        return Preview::MapUrl(folder, modern, fileUrl, url, image);
    };
    // Code blocks in a text of more than 1 MiB stay uncoloured.
    job->colourCode = job->text.size() <= 1048576;
    options.sourceLines = true;
    options.maths = job->maths;
    options.rawHtml = options.images = options.diagrams = true;
    Launch(std::move(job), force);
}

// A ready replacement engine gets the render, so it can take over once the page is drawn. The
// result is null without a shown engine, so callers test "shown" first.
preview::Browser* Preview::RenderTarget() const {
    return incoming && incoming->Ready() ? incoming.get() : shown.get();
}

// Any number of requests merge into one later render, which is forced if one of them was.
// RenderArrived starts it.
void Preview::RenderLater(bool force) {
    renderAgain = true;
    renderAgainForced = renderAgainForced || force;
}

void Preview::Launch(std::shared_ptr<preview::RenderJob> job, bool force) {
    // Another document's (or the answer's) render on its way is dropped; its thread ends by itself.
    renderJob.reset();
    if (!paneWindow) return;
    // Dropped jobs count until their threads end. The arrival of a finished one starts the
    // postponed render.
    if (renderThreads.size() >= kMaxRenderThreads) {
        RenderLater(force);
        return;
    }
    job->renderer = preview::CurrentRenderer();
    job->start = Now();
    // renderJob is the one result still wanted; renderThreads also holds dropped jobs until they
    // are done.
    renderJob = job;
    renderThreads.push_back(job);
    preview::StartRender(job, paneWindow, kMsgRendered);
}

// Running threads are not stopped; their results find no renderJob and are ignored.
void Preview::DropRenders() {
    renderJob.reset();
    renderAgain = renderAgainForced = false;
}

void Preview::RenderArrived() {
    // Also clears out the jobs whose results are no longer wanted, which makes room for new
    // threads.
    std::erase_if(renderThreads, [](const auto& job) { return job->done.load(std::memory_order_acquire); });
    if (renderJob && renderJob->done.load(std::memory_order_acquire)) {
        preview::RenderJob& job = *renderJob;
        // Code blocks are coloured a few at a time; the rest at the next turn of the message loop.
        if (!job.failed && !preview::ColourCodeBlocks(job, Now() + kColourSliceMs)) {
            // The same message comes back here and colouring goes on, so input and painting get
            // their turn between slices.
            PostMessageW(paneWindow, kMsgRendered, 0, 0);
            return;
        }
        // Taken out first, so that a render started while this one is being applied is not
        // mistaken for it or cleared with it.
        const std::shared_ptr<preview::RenderJob> finished = std::move(renderJob);
        renderJob.reset();
        if (!finished->failed) ApplyRender(*finished);
    }
    if (!renderJob && renderAgain) {
        const bool force = renderAgainForced;
        // Cleared before the call, because Render may itself postpone and set them again.
        renderAgain = renderAgainForced = false;
        Render(force);
    }
}

void Preview::ApplyRender(preview::RenderJob& job) {
    // The pane may have switched between answer and document, or lost its engine, since the job
    // began.
    if (job.answer != answerShown || !shown) return;
    preview::Browser* target = RenderTarget();
    if (!target->Ready()) return;  // its BrowserReady renders again
    // Links and images were addressed for the engine that was asked; another kind gets its own render.
    if (target->Modern() != job.modern) {
        RenderLater(true);
        return;
    }
    if (job.answer) ApplyAnswer(target, job);
    else ApplyDocument(target, job);
}

void Preview::ApplyDocument(preview::Browser* target, preview::RenderJob& job) {
    // The pane may show another document by now, and StillOpen with the saved id guards against a
    // closed one.
    if (!doc || doc != job.doc || !doc->StillOpen(job.docId)) return;
    renderedAnswerVersion = 0;
    renderStart = job.start;
    target->SetBase(job.path.empty() ? PreviewTempFolder() : ParentFolder(job.path));
    // May start the modern engine as "incoming". This result still goes to the engine chosen
    // before; the new one asks for its own render when it is ready.
    if (job.result.hasMaths || job.result.hasDiagrams) WantModern();

    // Compared before renderedDoc is overwritten on the next line.
    newDoc = doc != renderedDoc;
    renderedDoc = doc;
    renderedBrowser = target;
    renderedChangeCount = job.changeCount;
    renderedPath = job.path;
    // A text edited while it rendered is shown, as it is newer than the page, but its lines are not the
    // editor's: the page is not scrolled by them, and the render of the newest text follows.
    renderedStale = doc->changeCount != job.changeCount || doc->path != job.path;

    preview::Content content;
    content.html = preview::FilledHtml(job);
    // Without a heading that has text, the document's name is the title.
    content.title = job.result.title.empty() ? ToUtf8(doc->DisplayName()) : job.result.title;
    content.newDoc = newDoc;
    double line = 0, end = 0;
    const bool placed = EditorPosition(line, end);
    content.line = placed ? line : 0;
    content.end = placed ? end : 0;
    // In the reading view a mere new version of the text leaves the reader's place alone; only
    // another document or a replacement engine is scrolled to the editor's position.
    content.follow = placed && !renderedStale && TheSettings.SyncScroll &&
                     (placedMode == 1 || newDoc || target == incoming.get());
    target->SetContent(content);
}

// Setting the same timer again restarts it, so a document renders once typing pauses. Answers are
// throttled instead, in AnswerGrew.
void Preview::ScheduleRender() {
    const int64_t length = window->View(pane).Call(SCI_GETLENGTH);
    renderDelayMs = preview::RenderDelay(lastRenderMs, length);
    SetTimer(paneWindow, kRenderTimer, static_cast<UINT>(renderDelayMs), nullptr);
}

bool Preview::EditorPosition(double& line, double& end) {
    const EditorView& view = window->View(pane);
    if (!doc || view.doc != doc) return false;
    const sptr_t first = view.Call(SCI_GETFIRSTVISIBLELINE);
    const sptr_t lines = view.Call(SCI_GETLINECOUNT);
    const sptr_t visibleEnd = view.Call(SCI_VISIBLEFROMDOCLINE, lines);
    end = static_cast<double>(lines);
    // The top and the end are reported exactly, whatever the wrapping, so the page can go fully to
    // its own top or end although the two differ in height.
    if (first <= 0) {
        line = 0;
    } else if (first + view.Call(SCI_LINESONSCREEN) < visibleEnd) {
        const sptr_t docLine = view.Call(SCI_DOCLINEFROMVISIBLE, first);
        const sptr_t wraps = view.Call(SCI_WRAPCOUNT, docLine);
        line = static_cast<double>(docLine) +
               static_cast<double>(first - view.Call(SCI_VISIBLEFROMDOCLINE, docLine)) /
                   static_cast<double>(std::max<sptr_t>(wraps, 1));
    } else {
        line = static_cast<double>(lines);
    }
    return true;
}

void Preview::SyncScroll() {
    double line = 0, end = 0;
    if (shown && shown->Ready() && TheSettings.SyncScroll && !answerShown && EditorPosition(line, end))
        shown->ScrollTo(line, end);
}

void Preview::PollTick() {
    if (!shown || placedMode == 0) return;
    // An answer has no source lines to measure by, so its whole length counts as 1; its other
    // scroll calls use the same scale.
    shown->Poll(answerShown ? 1.0 : static_cast<double>(window->View(pane).Call(SCI_GETLINECOUNT)));
}

// ---- Engines ----

void Preview::PlaceBrowsers() {
    if (!paneWindow) return;
    RECT r{};
    GetClientRect(paneWindow, &r);
    UINT dpi = GetDpiForWindow(paneWindow);
    // Leaves room for the header, 28 pixels at 96 dpi; in a very low pane the area becomes empty
    // but never inverted.
    r.top = std::min<LONG>(MulDiv(28, dpi ? dpi : 96, 96), r.bottom);
    // Both engines get the same bounds, so the page does not jump when one replaces the other.
    if (shown) shown->SetBounds(r);
    if (incoming) incoming->SetBounds(r);
}

// Makes an engine and starts it with bounds, style and folder. On failure it marks that kind as
// failed, so that it is not tried again for now, and returns null.
std::unique_ptr<preview::Browser> Preview::MakeBrowser(bool modern) {
    std::unique_ptr<preview::Browser> engine = preview::g_maker(modern, *this, paneWindow);
    if (!engine) {
        (modern ? modernFailed : ieFailed) = true;
        return nullptr;
    }
    // The engine starts with the current style, so Render need not apply it again.
    themeGeneration = ThemeGeneration();
    RECT r{};
    if (paneWindow) {
        GetClientRect(paneWindow, &r);
        UINT dpi = GetDpiForWindow(paneWindow);
        r.top = std::min<LONG>(MulDiv(28, dpi ? dpi : 96, 96), r.bottom);
    }
    engine->SetBounds(r);
    preview::Style style;
    style.css = PageCss(CurrentTheme(), false);
    style.background = CurrentTheme().EditorBack;
    if (!engine->Start(style, BaseFolder())) {
        (modern ? modernFailed : ieFailed) = true;
        return nullptr;
    }
    return engine;
}

bool Preview::CreateBrowser() {
    engineSeen = TheSettings.Engine;
    // True stands for the modern engine: setting 1 tries it first, other values try the older one
    // first. The second entry is the fallback.
    const bool order[2] = {engineSeen == 1, engineSeen != 1};
    for (bool modern : order) {
        if (modern ? modernFailed : ieFailed) continue;
        if (auto engine = MakeBrowser(modern)) {
            shown = std::move(engine);
            return true;
        }
    }
    return false;
}

void Preview::ModernMissingNotice() {
    if (preview::g_modernNoticeShown) return;
    preview::g_modernNoticeShown = true;
    Notice(L"Diagrams and maths need the Microsoft Edge WebView2 Runtime, which is not available. They are shown as "
           L"text.",
           8000);
}

// Called when the page holds maths or diagrams. Setting 2 stays with the present engine; otherwise
// a modern one is started beside it, and the page on screen remains until the new one has
// rendered.
void Preview::WantModern() {
    if (TheSettings.Engine == 2 || (shown && shown->Modern()) || incoming) return;
    if (!modernFailed) incoming = MakeBrowser(true);
    if (!incoming) ModernMissingNotice();
}

// Compares addresses only, so it may be asked about an engine that has been destroyed meanwhile. A
// retired engine does not count.
bool Preview::WillShow(const preview::Browser* engine) const {
    return engine && (engine == shown.get() || engine == incoming.get());
}

// Runs as a posted task, so the engine must be checked before it is used. A restart is tried
// first, unless the whole browser is gone; after that this kind counts as failed and a replacement
// is looked for.
void Preview::RecoverBrowser(preview::Browser* engine, bool browserGone) {
    if (!WillShow(engine)) return;
    if (!browserGone && engine->Restart()) return;
    (engine->Modern() ? modernFailed : ieFailed) = true;
    // The page on screen is untouched when only its replacement failed.
    if (engine == incoming.get()) {
        const bool modern = incoming->Modern();
        incoming.reset();
        if (modern) ModernMissingNotice();
        return;
    }
    const bool hadFocus = HasFocus();
    shown.reset();
    // A new engine could get the same address and would then look as if it had the text already.
    if (renderedBrowser == engine) renderedBrowser = nullptr;
    if (incoming) {
        shown = std::move(incoming);
    } else {
        engineSeen = TheSettings.Engine;
        const bool order[2] = {engineSeen == 1, engineSeen != 1};
        for (bool modern : order) {
            // The kind that has just failed is marked above, so only the other one is tried.
            if (modern ? modernFailed : ieFailed) continue;
            if ((shown = MakeBrowser(modern))) break;
        }
        if (!shown) noBrowser = true;
    }
    if (shown) {
        shown->Show(placedMode != 0);
        if (hadFocus) shown->Focus();
        PlaceBrowsers();
    }
    if (paneWindow) InvalidateRect(paneWindow, nullptr, TRUE);
}

void Preview::SettingsChanged() {
    UpdateHeader();
    if (paneWindow) InvalidateRect(paneWindow, nullptr, FALSE);
    // The text has not changed, so only a forced render shows the new maths setting.
    if (TheSettings.Math != mathsSeen) {
        mathsSeen = TheSettings.Math;
        if (placedMode != 0 && shown) Render(true);
    }
    if (TheSettings.Engine == engineSeen) return;
    engineSeen = TheSettings.Engine;
    // A change of the engine setting gives the kinds that failed earlier another try.
    noBrowser = modernFailed = ieFailed = false;
    incoming.reset();
    // Values 1 and 2 ask for a certain kind. The present engine stays on screen until the other
    // has rendered; any other value keeps it.
    if (shown && (engineSeen == 1 || engineSeen == 2) && shown->Modern() != (engineSeen == 1))
        incoming = MakeBrowser(engineSeen == 1);
    if (placedMode == 0) return;
    if (shown) {
        Render(true);
        return;
    }
    if (!CreateBrowser()) noBrowser = true;
    if (shown) ShowEngine();
    else if (paneWindow) InvalidateRect(paneWindow, nullptr, TRUE);
}

// Closes the engines and forgets all about the rendered page, so the next engine starts with a
// full render. The failure marks go too: switching the preview off and on tries each kind afresh.
void Preview::CloseBrowsers() {
    if (paneWindow) KillTimer(paneWindow, kHandOverTimer);
    incoming.reset();
    shown.reset();
    retired.reset();
    noBrowser = modernFailed = ieFailed = false;
    ClearHighlightCache();
    DropRenders();
    // No real change count is expected to match -1, so nothing passes for rendered.
    renderedChangeCount = -1;
    renderedDoc = nullptr;
    renderedBrowser = nullptr;
    renderedAnswerVersion = 0;
}

void Preview::ApplyTheme() {
    themeGeneration = ThemeGeneration();
    preview::Style style;
    style.css = PageCss(CurrentTheme(), false);
    style.background = CurrentTheme().EditorBack;
    if (incoming) incoming->SetStyle(style);
    if (shown) shown->SetStyle(style);
}

void Preview::ApplyZoom() {
    const int zoom = static_cast<int>(window->View(pane).Call(SCI_GETZOOM));
    const int percent = preview::PageZoom(TheSettings.FontSize, zoom);
    if (shown) shown->SetZoom(percent);
    if (incoming) incoming->SetZoom(percent);
}

void Preview::EndHandOver() {
    if (paneWindow) KillTimer(paneWindow, kHandOverTimer);
    retired.reset();
}

// ---- Engine reports ----

void Preview::BrowserReady(preview::Browser& browser, bool contentShown) {
    // Zoom and bounds may have changed while the engine was starting.
    ApplyZoom();
    PlaceBrowsers();
    if (!contentShown) Render(true);
    // The focus came to the pane before the engine could take it; the message is repeated to pass
    // it on.
    if (paneWindow && GetFocus() == paneWindow) SendMessageW(paneWindow, WM_SETFOCUS, 0, 0);
}

void Preview::BrowserRendered(preview::Browser& browser) {
    // The replacement has drawn its page and takes over. The old engine is not destroyed at once
    // but kept in "retired" until the hand-over timer calls EndHandOver.
    if (&browser == incoming.get()) {
        // Asked while "shown" is still the old engine, which may be the one holding the focus.
        const bool hadFocus = HasFocus();
        retired.reset();
        retired = std::move(shown);
        shown = std::move(incoming);
        shown->Show(placedMode != 0);
        if (hadFocus) shown->Focus();
        PlaceBrowsers();
        if (paneWindow) SetTimer(paneWindow, kHandOverTimer, kHandOverMs, nullptr);
    }
    // After a hand-over "shown" is this very engine, since moving the pointer does not move the
    // object. Reports from a retired engine end here.
    if (&browser != shown.get()) return;
    // Covers the time from the job's start to the drawn page, and so sets the wait before the next
    // render.
    lastRenderMs = Now() - renderStart;
    if (answerShown) {
        if (follow) shown->ScrollTo(1, 1);
        return;
    }
    double line = 0, end = 0;
    if (!answerShown && !renderedStale && (placedMode == 1 || newDoc) && shown->Ready() && TheSettings.SyncScroll &&
        EditorPosition(line, end))
        shown->ScrollTo(line, end);
}

void Preview::BrowserScrolled(preview::Browser& browser, double x) {
    if (&browser != shown.get() || placedMode == 0) return;
    if (answerShown) {
        // Scrolling up leaves the end; scrolling back down to it follows again.
        if (renderedAnswerVersion != 0) follow = x >= 1;
        return;
    }
    if (!TheSettings.SyncScroll) return;
    EditorView& view = window->View(pane);
    if (!doc || view.doc != doc) return;
    const sptr_t lines = view.Call(SCI_GETLINECOUNT);
    sptr_t target = 0;
    if (x <= 0) {
        target = 0;
    } else if (x >= static_cast<double>(lines)) {
        // At the end the last row goes to the bottom of the view: 200 rows with 50 on screen give
        // row 150.
        target = std::max<sptr_t>(0, view.Call(SCI_VISIBLEFROMDOCLINE, lines) - view.Call(SCI_LINESONSCREEN));
    } else {
        const sptr_t docLine = std::clamp<sptr_t>(static_cast<sptr_t>(x), 0, lines - 1);
        const sptr_t wraps = view.Call(SCI_WRAPCOUNT, docLine);
        target = view.Call(SCI_VISIBLEFROMDOCLINE, docLine) +
                 static_cast<sptr_t>(static_cast<double>(std::max<sptr_t>(wraps, 1)) * (x - static_cast<double>(docLine)));
    }
    // Set before the editor is scrolled, so the update that follows does not scroll the page back.
    muteUntil = Now() + kMuteMs;
    view.Call(SCI_SETFIRSTVISIBLELINE, target);
}

void Preview::BrowserLink(const std::wstring& address) {
    Post([this, address] { FollowLink(address); });
}

void Preview::BrowserContextMenu(POINT screen) {
    Post([this, screen] { ShowMenu(screen); });
}

void Preview::BrowserActivate() {
    // Posted, so the pane change happens after the engine's callback has returned.
    if (pane != window->ActivePane() && paneWindow) PostMessageW(paneWindow, kMsgActivatePane, 0, 0);
}

bool Preview::BrowserFocusOut(bool) {
    // Beside the editor the focus can go there; in the reading view the editor is hidden, and
    // false leaves the focus with the page.
    if (placedMode != 1) return false;
    SetFocus(window->ActiveView().hwnd);
    return true;
}


void Preview::BrowserFailed(preview::Browser& browser, bool browserGone) {
    // The task holds only the address; RecoverBrowser checks with WillShow that the engine still
    // exists before using it.
    preview::Browser* engine = &browser;
    Post([this, engine, browserGone] { RecoverBrowser(engine, browserGone); });
}

bool Preview::BrowserRecentInput() {
    // True up to 1500 ms after the last click or Enter; zero stands for no input, or one already
    // used by a link.
    return lastInputTick != 0 && Now() - lastInputTick < 1501;
}

bool Preview::BrowserIsShownPath(const std::wstring& path) {
    return doc && preview::IsShownPath(path, doc->path);
}

// ---- Windows ----

LRESULT Preview::PaneProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            UpdateHeader();
            PlaceBrowsers();
            InvalidateRect(paneWindow, nullptr, TRUE);
            return 0;
        case WM_DPICHANGED_AFTERPARENT:
            // Zero matches no real dpi, so EnsureFonts has to make the fonts anew.
            fontDpi = 0;
            EnsureFonts();
            UpdateHeader();
            if (shown && shown->Ready()) ApplyZoom();
            InvalidateRect(paneWindow, nullptr, TRUE);
            return 0;
        case WM_MOUSEMOVE: {
            TrackMouseLeave(paneWindow, tracking);
            const int kind = HitTest(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            // Repaints only when the pointer moves onto another button or off it, not on every
            // move.
            if (kind != hoveredKind) {
                hoveredKind = kind;
                InvalidateRect(paneWindow, nullptr, FALSE);
            }
            return 0;
        }
        case WM_MOUSELEAVE:
            tracking = false;
            hoveredKind = 0;
            InvalidateRect(paneWindow, nullptr, FALSE);
            return 0;
        case WM_LBUTTONUP:
            // HitTest gives 0 away from the buttons, so such a click does nothing.
            if (const int kind = HitTest(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) HeaderAction(kind);
            return 0;
        case WM_RBUTTONUP: {
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ClientToScreen(paneWindow, &at);
            ShowMenu(at);
            return 0;
        }
        case WM_GETOBJECT:
            if (LRESULT r = access::OnGetObject(paneWindow, wParam, lParam, this)) return r;
            break;
        case kMsgHeaderButton: HeaderAction(static_cast<int>(wParam)); return 0;
        case WM_SETFOCUS:
            if (shown) shown->Focus();
            return 0;
        // Claiming the erase avoids a flash of background before Paint draws.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: Paint(); return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            // Remembered for BrowserRecentInput, which tells a user's action from a navigation the
            // page began.
            lastInputTick = Now();
            SetFocus(paneWindow);
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) lastInputTick = Now();
            break;
        // Commands belong to the main window; the pane only passes them on.
        case WM_COMMAND: PostMessageW(window->Window(), WM_COMMAND, wParam, lParam); return 0;
        case WM_TIMER:
            if (wParam == kRenderTimer) Render(false);
            else if (wParam == kPollTimer) PollTick();
            else if (wParam == kHandOverTimer) EndHandOver();
            return 0;
        case kMsgActivatePane:
            // Tested again, as the active pane may have changed while the message waited.
            if (pane != window->ActivePane()) window->FocusPane(pane);
            return 0;
        case kMsgRendered: RenderArrived(); return 0;
        case kMsgRunTask:
            if (!tasks.empty()) {
                // Taken off the queue before it runs, because a task may post others or open a
                // menu whose message loop comes back here.
                auto task = std::move(tasks.front());
                tasks.pop_front();
                task();
            }
            return 0;
        case WM_DESTROY: access::Detach(paneWindow); break;
        case WM_NCDESTROY:
            // The last message PaneProc gets; the fonts are shared by the pane's drawing and freed
            // with it.
            if (textFont) DeleteObject(textFont);
            if (iconFont) DeleteObject(iconFont);
            textFont = iconFont = nullptr;
            fontDpi = 0;
            break;
        default: break;
    }
    return DefWindowProcW(paneWindow, message, wParam, lParam);
}

LRESULT Preview::SplitterProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_LBUTTONDOWN:
            dragging = true;
            // Capture keeps the moves coming when the pointer runs ahead of the narrow splitter.
            SetCapture(splitterWindow);
            return 0;
        case WM_LBUTTONUP:
            // Cleared first, as ReleaseCapture sends WM_CAPTURECHANGED back here. That message
            // alone ends a drag when another window takes the capture.
            dragging = false;
            ReleaseCapture();
            return 0;
        case WM_CAPTURECHANGED: dragging = false; return 0;
        case WM_MOUSEMOVE: {
            if (!dragging) return 0;
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            MapWindowPoints(splitterWindow, window->Window(), &at, 1);
            const LONG width = area.right - area.left;
            if (width <= 0) return 0;
            // The pointer's place in the full area, in thousandths: at 700 in an area from 200 to
            // 1200 it is 500. The 64-bit product cannot overflow, and the result is clamped before
            // it is stored.
            LayoutOf(window).MarkdownSplit =
                preview::ClampedSplit(static_cast<int>(static_cast<int64_t>(at.x - area.left) * 1000 / width));
            // The splitter is not moved here; the layout reads the new split in Place and moves it
            // with the panes.
            window->Layout();
            // Paints at once, so the window keeps up with the drag instead of waiting for the
            // queue to empty.
            UpdateWindow(window->Window());
            return 0;
        }
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(splitterWindow, &ps);
            RECT r{};
            GetClientRect(splitterWindow, &r);
            const Theme& theme = CurrentTheme();
            HBRUSH back = CreateSolidBrush(theme.WindowBack);
            FillRect(dc, &r, back);
            DeleteObject(back);
            // A line one pixel wide in the middle: at a width of 5 it covers pixel 2.
            RECT line{r.right / 2, r.top, r.right / 2 + 1, r.bottom};
            HBRUSH border = CreateSolidBrush(theme.Border);
            FillRect(dc, &line, border);
            DeleteObject(border);
            EndPaint(splitterWindow, &ps);
            return 0;
        }
        case WM_GETOBJECT:
            if (LRESULT r = access::OnGetObject(splitterWindow, wParam, lParam, &splitterAccessible)) return r;
            break;
        case WM_DESTROY: access::Detach(splitterWindow); break;
        default: break;
    }
    return DefWindowProcW(splitterWindow, message, wParam, lParam);
}
