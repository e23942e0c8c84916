#include "text/TextFeature.h"

#include <scintilla/Scintilla.h>

#include "base/Settings.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "languages/FunctionList.h"
#include "panels/CharMap.h"
#include "panels/DocMap.h"
#include "shell/CommandTable.h"
#include "shell/Features.h"
#include "text/Compare.h"
#include "text/TextCommands.h"

namespace {

// The characters that continue a word as word completion sees them: ASCII letters, digits, the
// underscore, and every byte of a multi-byte character.
bool IsWordByte(unsigned ch) {
    return ch >= 128 || (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || ch == '_' || (ch >= 'a' && ch <= 'z');
}

// The text commands, word highlighting and completion, and the window's comparison.
class TextPart final : public WindowPart {
public:
    explicit TextPart(WindowHost& window) : window_(window) {}
    // After the window's tabs were released: marks of a side still open elsewhere go with the comparison.
    ~TextPart() override { ForgetComparison(&window_); }

    bool Run(int id) override {
        EditorView& view = window_.ActiveView();
        Document* doc = window_.ActiveDoc();
        const bool hasView = doc && view.hwnd && view.doc == doc;
        switch (id) {
            case cmd::EditColumnEditor:
                if (hasView) text::ColumnEditor(&window_, view);
                return true;
            case cmd::EditComplete:
                if (hasView) text::ShowWordCompletion(view);
                return true;
            case cmd::ViewSummary:
                if (hasView) text::DocumentSummary(&window_, view);
                return true;
            case cmd::CompareWithOpenFile:
            case cmd::CompareWithSaved:
            case cmd::CompareNext:
            case cmd::ComparePrevious:
            case cmd::CompareClear: CompareCommand(&window_, id); return true;
            default: return view.hwnd && text::Run(&window_, view, id);
        }
    }

    std::optional<bool> Enabled(int id) override {
        switch (id) {
            case cmd::CompareWithSaved: {
                const Document* doc = window_.ActiveDoc();
                return doc && !doc->path.empty();
            }
            case cmd::CompareNext:
            case cmd::ComparePrevious:
            case cmd::CompareClear: return ComparedDocs(&window_) != nullptr;
            default: return std::nullopt;
        }
    }

    // Trailing blanks go before the document is written, when the setting asks for it.
    void DocumentEvent(DocEvent event, Document* doc) override {
        if (event != DocEvent::kSaving || !TheSettings.TrimOnSave) return;
        for (int pane : {1, 0}) {
            if (EditorView& view = window_.View(pane); view.hwnd && view.doc == doc) {
                text::TrimTrailing(view, true);
                return;
            }
        }
    }

    void DocumentClosed(Document* doc, bool lastTabHere) override {
        // Its last view anywhere: the document closes with the tab, and the comparison with it.
        if (lastTabHere && doc->viewCount == 1) ComparedDocumentClosing(&window_, doc);
    }

    // The theme gave the views their colours again: the filler lines and the marks' margin too.
    void ThemeChanged() override {
        if (ComparedDocs(&window_)) PrepareCompareViews(&window_);
    }
    // So did the mode's settings: wrapping, folds and margins go back to what comparing needs.
    void ViewSettingsApplied() override { ThemeChanged(); }
    // The preferences styled the views anew, filler lines included.
    void SettingsChanged() override { ThemeChanged(); }

    // The two sides of a comparison scroll together.
    void ActiveViewUpdated(int updated) override {
        if (window_.Split() && (updated & (SC_UPDATE_V_SCROLL | SC_UPDATE_H_SCROLL)))
            CompareViewScrolled(&window_, window_.ActivePane());
    }

    void ViewSettled() override {
        EditorView& view = window_.ActiveView();
        if (!view.hwnd) return;
        const UiMode mode = window_.Mode();
        text::HighlightWord(view, TheSettings.Layouts[mode].SmartHighlight && mode != UiMode::Simple);
    }

    // Word completion comes last, when no one before took the character.
    bool CharAdded(EditorView& view, unsigned ch) override {
        if (TheSettings.Layouts[window_.Mode()].AutoComplete && ch > 0 && IsWordByte(ch)) text::MaybeCompleteWord(view);
        return false;
    }

private:
    WindowHost& window_;
};

class TextFeature final : public Feature {
public:
    const char* Name() const override { return "text"; }
    // The panels that show the text another way: its functions, its characters, its whole length.
    void Start() override {
        SetPanelMaker(kPanelFunctionList, &NewPanel<FunctionListPanel>);
        SetPanelMaker(kPanelCharMap, &NewPanel<CharMapPanel>);
        SetPanelMaker(kPanelDocumentMap, &NewPanel<DocMapPanel>);
    }
    std::unique_ptr<WindowPart> Attach(WindowHost& window) override { return MakePart<TextPart>(window); }
};

}  // namespace

std::unique_ptr<Feature> MakeTextFeature() { return std::make_unique<TextFeature>(); }
