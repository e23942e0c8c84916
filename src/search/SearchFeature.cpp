#include "search/SearchFeature.h"

#include "base/AnswerOutside.h"
#include "panels/FindResults.h"
#include "search/Filter.h"
#include "search/Find.h"
#include "search/FindInFiles.h"
#include "search/SearchWatch.h"
#include "shell/CommandTable.h"
#include "shell/Features.h"

namespace {

class FilterFeature final : public Feature {
public:
    const char* Name() const override { return filter::kFeatureName; }
    std::unique_ptr<WindowPart> Attach(WindowHost& window) override { return filter::MakeWindowPart(window); }
    // The keys of a focused filter bar, before the window's shortcuts.
    bool PreTranslate(MSG& message) override { return filter::PreTranslate(message); }
};

// Find, replace, go to and the find results in one window: the Search menu's commands, the Find in
// Files batches the window is sent, and a search of the window's thread that a close must stop first.
class FindPart final : public WindowPart {
public:
    explicit FindPart(WindowHost& window) : window_(window) {}

    bool Run(int id) override {
        WindowHost* window = &window_;
        switch (id) {
            case cmd::SearchFind: ShowFindDialog(window, 0); return true;
            case cmd::SearchFindNext: FindAgain(window, false); return true;
            case cmd::SearchFindPrevious: FindAgain(window, true); return true;
            case cmd::SearchReplace: ShowFindDialog(window, 1); return true;
            case cmd::SearchGoTo: GoToLineOrOffset(window, false); return true;
            case cmd::SearchFindSelectedNext: FindSelection(window, false); return true;
            case cmd::SearchFindSelectedPrevious: FindSelection(window, true); return true;
            case cmd::SearchFindInFiles: ShowFindDialog(window, 2); return true;
            case cmd::SearchMark: ShowFindDialog(window, 3); return true;
            case cmd::SearchNextResult: StepFindResult(window, 0); return true;
            case cmd::SearchPreviousResult: StepFindResult(window, 1); return true;
            case cmd::SearchGoToOffset: GoToLineOrOffset(window, true); return true;
            default: return false;
        }
    }

    bool Message(UINT message, WPARAM, LPARAM lParam, LRESULT& result) override {
        if (message == kMsgFindBatch) {
            // A long run posts batches faster than they are shown: a screen reader's calls, which COM
            // posts behind them, are answered before each.
            AnswerComCalls();
            ApplyFindBatch(&window_, lParam);
            result = 0;
            return true;
        }
        if (message != WM_CLOSE && message != WM_QUERYENDSESSION) return false;
        SearchWatch* search = SearchWatch::Current();
        if (!search && !AnsweringOutside()) return false;
        // Sent while a search or other long work of this thread goes on: a search stops, and the window
        // closes after the work (the close posted again is what the work's watch looks for); asked to end
        // the session, the answer is not now (the question may open dialogs of its own).
        if (search) search->Stop();
        if (message == WM_CLOSE) PostMessageW(window_.Window(), WM_CLOSE, 0, 0);
        result = 0;
        return true;
    }

private:
    WindowHost& window_;
};

class FindFeature final : public Feature {
public:
    const char* Name() const override { return "find"; }
    void Start() override { SetPanelMaker(kPanelFindResults, &NewPanel<FindResultsPanel>); }
    std::unique_ptr<WindowPart> Attach(WindowHost& window) override { return MakePart<FindPart>(window); }
    // Esc while Find in Files runs stops it.
    bool PreTranslate(MSG& message) override { return CancelFindInFilesOnEsc(message); }
};

}  // namespace

std::unique_ptr<Feature> MakeFilterFeature() { return std::make_unique<FilterFeature>(); }
std::unique_ptr<Feature> MakeFindFeature() { return std::make_unique<FindFeature>(); }
