#include "ai/AiFeature.h"

#include <utility>

#include "ai/Ai.h"
#include "base/DarkMode.h"
#include "base/Settings.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "shell/CommandTable.h"
#include "shell/Features.h"
#include "text/Compare.h"

namespace {

constexpr char kName[] = "ai";

// The assistant in one window: its state, made when first asked for, and the review bar over the panes.
class AiPart final : public WindowPart {
public:
    explicit AiPart(WindowHost& window) : window_(window) {}
    ~AiPart() override { End(); }

    std::unique_ptr<AiState> state;

    void WindowClosing() override { End(); }

    // A proposal's request stops when its document's last tab here closes, and a review ends when one
    // of its two documents goes.
    void DocumentClosed(Document* doc, bool lastTabHere) override {
        if (!state || !lastTabHere) return;
        Job* job = state->job.get();
        if (job && (job->command == cmd::AIRewrite || job->command == cmd::AIFix) && job->doc == doc)
            job->cancel.Abort();
        const ReviewBar& review = state->review;
        if (review.pending && (review.target == doc || review.proposed == doc)) CloseComparison(&window_, 0);
    }

    bool KeepsSplit() override { return state && state->review.pending; }

    bool Run(int id) override { return ext::AiCommand(&window_, id); }
    std::optional<bool> Enabled(int id) override { return ext::AiCommandState(&window_, id); }

    // The review bar, above both panes, while a review is pending.
    void TakeRoom(Band band, int pane, RECT& area) override {
        if (band != Band::kAbovePanes || pane != -1 || !state) return;
        ReviewBar& review = state->review;
        if (!review.pending || !review.bar) return;
        const int areaWidth = area.right - area.left;
        const ReviewBarLayout bar = ReviewBar::Layout(review, areaWidth);
        MoveWindow(review.bar, area.left, area.top, areaWidth, bar.height, TRUE);
        const std::pair<HWND, RECT> controls[] = {{review.summaryLine, bar.summary}, {review.hintLine, bar.hint},
                                                  {review.acceptButton, bar.accept}, {review.rejectButton, bar.reject},
                                                  {review.nextButton, bar.next}};
        for (const auto& [control, r] : controls)
            if (control) MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        ShowWindow(review.bar, SW_SHOWNA);
        area.top += bar.height;
    }

    // The bar's button that had the focus last, while the review is pending.
    HWND FocusTarget() override {
        if (!state || !state->review.pending) return nullptr;
        HWND remembered = state->review.remembered;
        return remembered && IsWindow(remembered) && IsWindowVisible(remembered) ? remembered : nullptr;
    }

    void EditorMenu(EditorView&, MenuSink& menu) override {
        if (!TheSettings.AiEnabled) return;
        menu.Push(Tr(L"AI Comman&ds"));
        for (int id : {cmd::AIExplain, cmd::AIRewrite, cmd::AIFix, cmd::AITranslate}) menu.Add(id);
        menu.Pop();
    }

    void ThemeChanged() override {
        HWND bar = state ? state->review.bar : nullptr;
        if (!bar) return;
        EnumChildWindows(bar, ThemeChildProc, CurrentTheme().dark ? 1 : 0);
        RedrawWindow(bar, nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
    }

private:
    // Stops and joins the running request, ends the review (the target editable again) and drops the
    // bar; the state goes first, so that nothing finds it meanwhile.
    void End() {
        std::unique_ptr<AiState> ending = std::move(state);
        if (!ending) return;
        if (ending->job) {
            ending->job->cancel.Abort();
            if (ending->job->worker.joinable()) ending->job->worker.join();
        }
        ReviewBar& review = ending->review;
        if (review.pending) {
            review.pending = false;
            UnlockReviewTarget(review);
        }
        if (review.bar) {
            SetWindowLongPtrW(review.bar, GWLP_USERDATA, 0);
            DestroyWindow(review.bar);
            review.bar = nullptr;
        }
    }

    WindowHost& window_;
};

class AiFeature final : public Feature {
public:
    const char* Name() const override { return kName; }
    std::unique_ptr<WindowPart> Attach(WindowHost& window) override { return MakePart<AiPart>(window); }
    bool PreTranslate(MSG& message) override { return ext::AiPreTranslate(message); }
};

}  // namespace

AiState& AiStateFor(WindowHost* window) {
    AiPart* part = PartNamed<AiPart>(window, kName);
    if (!part) {
        // A window without the assistant (a test's own registry): a state nothing else finds.
        static AiState orphan;
        return orphan;
    }
    if (!part->state) part->state = std::make_unique<AiState>();
    return *part->state;
}

namespace ext {

AiState* AiStateOf(WindowHost* window) {
    AiPart* part = PartNamed<AiPart>(window, kName);
    return part ? part->state.get() : nullptr;
}

}  // namespace ext

std::unique_ptr<Feature> MakeAiFeature() { return std::make_unique<AiFeature>(); }
