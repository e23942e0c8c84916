// Filter Lines as the main window reaches it: the command, its menu states, each pane's bar height and
// place, the refresh after a pane changes document or language, the focus and the theme of the bars,
// the key routing of the message loop and the clean-up of a closing window.
#include <uxtheme.h>

#include <algorithm>

#include "ai/Ai.h"
#include "base/DarkMode.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "search/Filter.h"
#include "shell/CommandTable.h"
#include "shell/Features.h"

namespace filter {
namespace {

// The document of the pane when the pane counts (pane 1 only while both panes show).
Document* PaneDocument(WindowHost* window, int pane) {
    if (pane == 1 && !window->Split()) return nullptr;
    return window->TabDoc(pane, window->ActiveTab(pane));
}

const char* LanguageKey(const Document& doc) { return LanguageIs(doc, "log") ? "log" : LanguageIs(doc, "csv") ? "csv" : ""; }

// Text of the selection when it may seed the filter: one selection, on one line, at most 200 bytes.
std::wstring SeedText(EditorView& view) {
    if (view.SelectionEmpty() || view.Call(SCI_GETSELECTIONS) != 1 || view.Call(SCI_SELECTIONISRECTANGLE)) return {};
    const int64_t start = view.Call(SCI_GETSELECTIONSTART), end = view.Call(SCI_GETSELECTIONEND);
    if (end - start > kSeedMaxBytes) return {};
    if (view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(start)) != view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(end)))
        return {};
    return ToWide(view.SelText());
}

bool KeyDown(int key) { return GetKeyState(key) < 0; }

bool ComboDropped(const FilterBar& bar) {
    for (HWND combo : {bar.modeCombo, bar.levelCombo, bar.columnCombo}) {
        if (combo && SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) return true;
    }
    return false;
}

bool IsArrow(WPARAM key) { return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN; }

// A change of the pane's view: a filtered view hides again the lines the control showed on its own.
void NoteViewUpdated(FilterBar* bar, int updated) {
    if (!(updated & (SC_UPDATE_CONTENT | SC_UPDATE_SELECTION | SC_UPDATE_V_SCROLL))) return;
    if (!bar || !bar->hwnd || !bar->applied) return;
    if (updated & SC_UPDATE_SELECTION) bar->caretMoved = true;
    if (!bar->updatePending) {
        bar->updatePending = true;
        PostMessageW(bar->hwnd, kMsgRehide, 0, 0);
    }
}

// The filter bars of one window, one per pane, made on first use: the window's part of Filter Lines.
// Each bar is also listed in FilterBars() while it lives.
class WindowBars final : public WindowPart {
public:
    explicit WindowBars(WindowHost& window) : window_(window) {}
    ~WindowBars() override { Drop(); }
    WindowBars(const WindowBars&) = delete;
    WindowBars& operator=(const WindowBars&) = delete;

    FilterBar* Bar(int pane, bool create) {
        if (pane != 0 && pane != 1) return nullptr;
        if (!bars_[pane] && create) {
            auto* bar = new FilterBar();
            bar->window = &window_;
            bar->pane = pane;
            FilterBars().push_back(bar);
            bars_[pane] = bar;
        }
        return bars_[pane];
    }
    // The bars there are, in the order they were made.
    std::vector<FilterBar*> All() const {
        std::vector<FilterBar*> all;
        for (FilterBar* bar : FilterBars())
            if (bar == bars_[0] || bar == bars_[1]) all.push_back(bar);
        return all;
    }
    // Frees the bars, keeping the order of the other windows' bars.
    void Drop() {
        for (FilterBar*& bar : bars_) {
            if (!bar) continue;
            std::erase(FilterBars(), bar);
            bar->Destroy();
            delete bar;
            bar = nullptr;
        }
    }

    void WindowClosing() override { CloseFrame(&window_); }
    bool Run(int id) override { return Command(&window_, id); }
    std::optional<bool> Enabled(int id) override { return CommandEnabled(&window_, id); }
    std::optional<bool> Checked(int id) override { return CommandChecked(&window_, id); }

    // Each pane's bar follows the document the pane shows now.
    void DocumentAttached(int, Document*) override { Refresh(&window_); }
    // A filtered view follows the language: the level and column choices come and go with it.
    void DocumentEvent(DocEvent event, Document* doc) override {
        if (event == DocEvent::kLanguageSet && doc && doc->filter) RefreshAll();
    }
    void DocumentModified(int, Document* doc, const SCNotification& notification) override {
        OnModified(&window_, doc, notification);
    }
    void ViewUpdated(int pane, int updated) override { NoteViewUpdated(Bar(pane, false), updated); }

    // A pane's bar takes its height under the pane's tab bar; once the panes are placed, it goes above
    // the editor (the second pane's only while both panes show).
    void TakeRoom(Band band, int pane, RECT& area) override {
        if (band == Band::kPaneTop) area.top += BarHeight(&window_, pane);
    }
    void Placed() override {
        for (int pane = 0; pane < 2; ++pane) {
            FilterBar* bar = bars_[pane];
            if (!bar || !bar->hwnd) continue;
            if (bar->height == 0 || (pane == 1 && !window_.Split())) {
                bar->height = 0;
                ShowWindow(bar->hwnd, SW_HIDE);
                continue;
            }
            const RECT editor = window_.EditorRect(pane);
            const int barWidth = std::max(0, static_cast<int>(editor.right - editor.left));
            MoveWindow(bar->hwnd, editor.left, editor.top - bar->height, barWidth, bar->height, TRUE);
            const int rows = bar->Flow(barWidth, true);
            ShowWindow(bar->hwnd, SW_SHOWNA);
            if (rows != bar->rows) PostMessageW(bar->hwnd, WM_APP + 0x60, 0, 0);
        }
    }

    // The window given the focus gives it back to the control of the active pane's bar that had it.
    HWND FocusTarget() override {
        FilterBar* bar = Bar(window_.ActivePane(), false);
        if (bar && bar->hwnd && bar->lastFocus && IsWindowVisible(bar->hwnd) && IsChild(bar->hwnd, bar->lastFocus) &&
            IsWindowVisible(bar->lastFocus) && IsWindowEnabled(bar->lastFocus))
            return bar->lastFocus;
        return nullptr;
    }

    void ThemeChanged() override {
        const bool dark = CurrentTheme().dark;
        for (FilterBar* bar : All()) {
            if (!bar->hwnd) continue;
            EnumChildWindows(bar->hwnd, ThemeChildProc, dark ? 1 : 0);
            if (bar->tooltip) SetWindowTheme(bar->tooltip, dark ? L"DarkMode_Explorer" : nullptr, nullptr);
            RedrawWindow(bar->hwnd, nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
        }
    }

private:
    WindowHost& window_;
    FilterBar* bars_[2] = {};
};

// The window's part of Filter Lines; null without a window, or when the registry has no Filter Lines.
WindowBars* BarsOf(WindowHost* window) {
    const Feature* feature = window ? Features().Find(kFeatureName) : nullptr;
    return feature ? dynamic_cast<WindowBars*>(window->Part(feature->id)) : nullptr;
}

}  // namespace

bool Command(WindowHost* window, int id) {
    if (id != cmd::ViewFilterLines) return false;
    if (ext::AiReviewing(window)) window->Notify(Tr(L"Filter Lines isn't available during a review."), 5000);
    else Show(window);
    return true;
}

std::optional<bool> CommandEnabled(WindowHost* window, int id) {
    if (id != cmd::ViewFilterLines) return std::nullopt;
    return window->ActiveDoc() != nullptr && !ext::AiReviewing(window);
}

std::optional<bool> CommandChecked(WindowHost* window, int id) {
    if (id != cmd::ViewFilterLines) return std::nullopt;
    Document* doc = window->ActiveDoc();
    return doc && doc->filter;
}

void Show(WindowHost* window) {
    Document* doc = PaneDocument(window, window->ActivePane());
    if (!doc) return;
    EditorView& view = window->ActiveView();
    bool made = false;
    if (!doc->filter) {
        doc->filter = std::make_shared<LineFilter>();
        doc->filter->text = SeedText(view);
        made = true;
    }
    RefreshAll();
    FilterBar* bar = FilterBar::For(window, window->ActivePane(), false);
    if (!bar || !bar->hwnd) return;
    if (!doc->largeFile && !bar->applied) {
        // A long document shows its end at once: the control lays out the last line now rather than
        // on the first scroll there.
        const int64_t last = view.Call(SCI_GETLINECOUNT) - 1;
        if (last >= 50'000 && view.Call(SCI_GETLINEVISIBLE, static_cast<uptr_t>(last))) {
            RedrawGuard guard{view.hwnd};
            guard.Freeze();
            view.Call(SCI_HIDELINES, static_cast<uptr_t>(last), last);
            view.Call(SCI_SHOWLINES, static_cast<uptr_t>(last), last);
            guard.Release();
        }
    }
    // Remembered first: when this window is not the active one, the focus arrives with its activation.
    bar->lastFocus = bar->edit;
    SetFocus(bar->edit);
    SendMessageW(bar->edit, EM_SETSEL, 0, -1);
    if (made && !doc->filter->text.empty()) Apply(doc);
}

int BarHeight(WindowHost* window, int pane) {
    // A closing window has dropped its bars already; none is made again.
    Document* doc = window->Closing() ? nullptr : PaneDocument(window, pane);
    if (!doc || !doc->filter) {
        if (FilterBar* bar = FilterBar::For(window, pane, false)) bar->height = 0;
        return 0;
    }
    FilterBar* bar = FilterBar::For(window, pane, true);
    if (!bar->hwnd && !bar->Create()) return 0;
    if (bar->loadedDocId != doc->id || bar->languageKey != LanguageKey(*doc)) bar->Load(doc);
    const RECT& editor = window->EditorRect(pane);
    int width = editor.right - editor.left;
    if (width < 1) {
        RECT client{};
        GetClientRect(window->Window(), &client);
        width = client.right;
    }
    const BarMetrics m = bar->Measure();
    bar->rows = LayOut(m, width).rows;
    bar->height = BarHeightFor(m, bar->rows);
    return bar->height;
}

void Refresh(WindowHost* window) {
    if (window->Closing()) return;
    bool layout = false;
    std::vector<FilterBar*> restart;
    for (int pane = 0; pane < (window->Split() ? 2 : 1); ++pane) {
        Document* doc = PaneDocument(window, pane);
        const bool has = doc && doc->filter;
        FilterBar* bar = FilterBar::For(window, pane, has);
        if (!bar) continue;
        const bool reattached = bar->Attach();
        if (has && !bar->hwnd) bar->Create();
        if (has) {
            const bool loaded = bar->hwnd && bar->Load(doc);
            if (bar->height < 1 || loaded) layout = true;
            if (reattached || IsStale(*doc)) restart.push_back(bar);
        } else if (bar->height >= 1) {
            layout = true;
        }
    }
    if (layout) window->Layout();
    for (FilterBar* bar : restart) {
        Document* doc = bar->PaneDoc();
        if (!doc || !doc->filter) continue;
        if (IsStale(*doc)) Apply(doc);
        else if (!doc->largeFile) bar->Start(false);
        else if (doc->filter->matcher && bar->hwnd) SetTimer(bar->hwnd, kTimerLargeStatus, kLargeStatusMs, nullptr);
    }
    for (int pane = 0; pane < 2; ++pane) {
        FilterBar* bar = FilterBar::For(window, pane, false);
        if (bar && bar->hwnd) bar->UpdateStatus();
    }
}

void RefreshAll() {
    for (WindowHost* window : host::Windows()) Refresh(window);
}

void OnUpdateUI(WindowHost* window, int pane, int updated) { NoteViewUpdated(FilterBar::For(window, pane, false), updated); }

bool PreTranslate(const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    FilterBar* bar = nullptr;
    for (FilterBar* candidate : FilterBars()) {
        if (candidate->hwnd && IsWindowVisible(candidate->hwnd) && IsChild(candidate->hwnd, msg.hwnd)) bar = candidate;
    }
    if (!bar) return false;
    const bool ctrl = KeyDown(VK_CONTROL), alt = KeyDown(VK_MENU);
    const WPARAM key = msg.wParam;
    if (!ctrl && !alt && msg.message == WM_KEYDOWN && !ComboDropped(*bar)) {
        if (key == VK_TAB) {
            bar->CycleFocus(GetFocus(), KeyDown(VK_SHIFT));
            return true;
        }
        if (key == VK_RETURN) {
            if (msg.hwnd == bar->closeButton) {
                bar->Close();
                return true;
            }
            KillTimer(bar->hwnd, kTimerDebounce);
            Document* doc = bar->PaneDoc();
            if (doc && doc->filter) Apply(doc);
            if (EditorView* view = bar->View(); view && view->hwnd) SetFocus(view->hwnd);
            return true;
        }
        if (key == VK_ESCAPE) {
            bar->Close();
            return true;
        }
    }
    // Keys the controls use themselves, before the window's shortcuts can take them.
    bool own = false;
    if (msg.hwnd != bar->edit) {
        const bool navigation = IsArrow(key) || key == VK_RETURN || key == VK_ESCAPE || key == VK_SPACE || key == VK_PRIOR ||
                                key == VK_NEXT || key == VK_END || key == VK_HOME || key == VK_F4;
        const bool typed = (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z');
        own = !ctrl && (navigation || (!alt && typed));
    } else {
        own = alt && IsArrow(key);
    }
    if (!own) return false;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    return true;
}

void CloseFrame(WindowHost* window) {
    WindowBars* bars = BarsOf(window);
    if (!bars) return;
    for (FilterBar* bar : bars->All()) {
        if (bar->job) {
            Job& job = *bar->job;
            job.cancel->exchange(true);
            if (job.usePool) Pool::Get().Drop(job.cancel);
            const int64_t giveUp = Now() + int64_t{kCloseWaitMs} * 1000;
            for (const auto& chunk : job.chunks) {
                while (!chunk->done.load(std::memory_order_acquire) && Now() < giveUp) Sleep(1);
            }
            bar->job.reset();
        }
        bar->Destroy();
    }
    bars->Drop();
}

void DropFrameBars(WindowHost* window) {
    if (WindowBars* bars = BarsOf(window)) bars->Drop();
}

std::unique_ptr<WindowPart> MakeWindowPart(WindowHost& window) { return MakePart<WindowBars>(window); }

}  // namespace filter

FilterBar* FilterBar::For(WindowHost* window, int pane, bool create) {
    filter::WindowBars* bars = filter::BarsOf(window);
    return bars ? bars->Bar(pane, create) : nullptr;
}
