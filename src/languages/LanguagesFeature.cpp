#include "languages/LanguagesFeature.h"

#include <optional>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/Translate.h"
#include "document/EditorView.h"
#include "languages/Csv.h"
#include "languages/CsvFormat.h"
#include "languages/CsvLexer.h"
#include "languages/LogLexer.h"
#include "languages/LogRules.h"
#include "languages/Logs.h"
#include "languages/Spelling.h"
#include "shell/CommandTable.h"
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

// Log files in one window: their commands, and the new end of a followed file appended.
class LogsPart final : public WindowPart {
public:
    explicit LogsPart(WindowHost& window) : window_(window) {}
    bool Run(int id) override { return logs::Command(&window_, id); }
    std::optional<bool> Enabled(int id) override { return logs::CommandEnabled(&window_, id); }
    std::optional<bool> Checked(int id) override { return logs::CommandChecked(&window_, id); }
    bool FollowedFileGrew(Document* doc) override { return logs::AppendTail(&window_, doc); }

private:
    WindowHost& window_;
};

class LogsFeature final : public Feature {
public:
    const char* Name() const override { return "logs"; }
    // The log lexer joins the languages before they are loaded.
    void Start() override {
        logs::SetWindowAccess({&AllPaneViews});
        logs::RegisterLexer();
    }
    std::unique_ptr<WindowPart> Attach(WindowHost& window) override { return MakePart<LogsPart>(window); }
};

// CSV documents in one window: the Columns commands, and the caret's column after its position in
// the status bar.
class CsvPart final : public WindowPart {
public:
    explicit CsvPart(WindowHost& window) : window_(window) {}
    bool Run(int id) override { return csv::OnCommand(&window_, id); }
    std::optional<bool> Enabled(int id) override { return csv::CommandEnabled(&window_, id); }
    std::optional<bool> Checked(int id) override { return csv::CommandChecked(&window_, id); }
    void StatusTexts(std::wstring& position, std::wstring&) override { position += csv::ColumnStatus(&window_); }

private:
    WindowHost& window_;
};

class CsvFeature final : public Feature {
public:
    const char* Name() const override { return "csv"; }
    // So does the CSV lexer.
    void Start() override {
        csv::SetWindowAccess({&AllPaneViews, [](WindowHost* window) { window->UpdateStatus(); }});
        csv::RegisterLexer();
    }
    std::unique_ptr<WindowPart> Attach(WindowHost& window) override { return MakePart<CsvPart>(window); }
};

// Spell checking in one window: the switch of its mode, the marks of the visible lines once the
// view rests, and the suggestions on top of the editor's menu.
class SpellingPart final : public WindowPart {
public:
    explicit SpellingPart(WindowHost& window) : window_(window) {}

    bool Run(int id) override {
        if (id != cmd::ToolsSpellCheck) return false;
        bool& on = TheSettings.Layouts[window_.Mode()].SpellCheck;
        on = !on;
        for (int pane = 0; pane < 2; ++pane)
            if (EditorView& view = window_.View(pane); view.hwnd) view.CheckSpelling(on);
        window_.Notify(on ? Tr(L"Spell checking on.") : Tr(L"Spell checking off."), 5000);
        window_.UpdateToolBar();
        return true;
    }

    void ViewSettled() override {
        EditorView& view = window_.ActiveView();
        if (view.hwnd && window_.Mode() != UiMode::Simple && TheSettings.Layouts[window_.Mode()].SpellCheck)
            view.CheckSpelling(true);
    }

    void EditorMenu(EditorView& view, MenuSink& menu) override {
        menuView_ = &view;
        const std::vector<spelling::MenuEntry> entries = spelling::MenuEntries(view);
        if (entries.empty()) return;
        menu.Top();
        for (const spelling::MenuEntry& entry : entries) {
            if (entry.separator) menu.Separator();
            else menu.AddText(entry.id, entry.text);
        }
    }

    // A suggestion chosen in the editor's menu goes to the view the menu was opened on, which need not
    // be the active one.
    void ApplyChoice(int index) {
        EditorView& view = menuView_ ? *menuView_ : window_.ActiveView();
        if (const std::wstring problem = view.ApplySpellingChoice(index); !problem.empty())
            window_.Notify(problem, EditorView::kSpellingNoticeMs);
    }

private:
    WindowHost& window_;
    EditorView* menuView_ = nullptr;
};

class SpellingFeature final : public Feature {
public:
    const char* Name() const override { return "spelling"; }
    void Contribute(Contributions& contributions) override {
        contributions.ranges.push_back(IdRange{spelling::kFirstMenuId, spelling::kLastMenuId, UiMode::Simple,
                                               [](WindowHost& window, int index) {
                                                   if (auto* part = PartNamed<SpellingPart>(&window, "spelling"))
                                                       part->ApplyChoice(index);
                                               },
                                               nullptr});
    }
    std::unique_ptr<WindowPart> Attach(WindowHost& window) override { return MakePart<SpellingPart>(window); }
};

}  // namespace

std::unique_ptr<Feature> MakeLogsFeature() { return std::make_unique<LogsFeature>(); }
std::unique_ptr<Feature> MakeCsvFeature() { return std::make_unique<CsvFeature>(); }
std::unique_ptr<Feature> MakeSpellingFeature() { return std::make_unique<SpellingFeature>(); }
