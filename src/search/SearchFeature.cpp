#include "search/SearchFeature.h"

#include "base/AnswerOutside.h"
#include "panels/FindResults.h"
#include "search/Filter.h"
#include "search/Find.h"
#include "search/FindInFiles.h"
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

// Find, replace, go to and the find results in one window: the Search menu's commands and the Find in
// Files batches the window is sent.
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

    // A close stops the window's Find or Replace in Files and waits for it; the files a Replace
    // changed are named before the window goes.
    bool MayClose(bool) override { return FindMayClose(&window_); }
    // However the window goes, no search of its runs on after it.
    void WindowClosing() override { StopFindInFilesFor(window_.Window()); }

    bool Message(UINT message, WPARAM, LPARAM lParam, LRESULT& result) override {
        if (message == kMsgFindBatch) {
            // A screen reader's calls, which COM posts among the program's own messages, are answered
            // before the batches are shown.
            AnswerComCalls();
            FindBatchesArrived(&window_, lParam);
            result = 0;
            return true;
        }
        return false;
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
