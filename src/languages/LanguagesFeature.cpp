#include "languages/LanguagesFeature.h"

#include <vector>

#include "document/EditorView.h"
#include "languages/CsvFormat.h"
#include "languages/CsvLexer.h"
#include "languages/LogLexer.h"
#include "languages/LogRules.h"
#include "shell/Features.h"

namespace {

// Every pane view of every window, windows in order, panes in order: how the CSV and log modules reach
// the windows.
std::vector<csv::PaneView> AllPaneViews() {
    std::vector<csv::PaneView> views;
    for (WindowHost* window : host::Windows())
        for (int pane = 0; pane < 2; ++pane) views.emplace_back(window, &window->View(pane));
    return views;
}

class LogsFeature final : public Feature {
public:
    const char* Name() const override { return "logs"; }
    // The log lexer joins the languages before they are loaded.
    void Start() override {
        logs::SetWindowAccess({&AllPaneViews});
        logs::RegisterLexer();
    }
};

class CsvFeature final : public Feature {
public:
    const char* Name() const override { return "csv"; }
    // So does the CSV lexer.
    void Start() override {
        csv::SetWindowAccess({&AllPaneViews, [](WindowHost* window) { window->UpdateStatus(); }});
        csv::RegisterLexer();
    }
};

class SpellingFeature final : public Feature {
public:
    const char* Name() const override { return "spelling"; }
};

}  // namespace

std::unique_ptr<Feature> MakeLogsFeature() { return std::make_unique<LogsFeature>(); }
std::unique_ptr<Feature> MakeCsvFeature() { return std::make_unique<CsvFeature>(); }
std::unique_ptr<Feature> MakeSpellingFeature() { return std::make_unique<SpellingFeature>(); }
