#include "markdown/MarkdownFeature.h"

#include "document/Document.h"
#include "document/EditorView.h"
#include "markdown/MarkdownCommands.h"
#include "markdown/Preview.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/Features.h"

namespace {

class PreviewFeature final : public Feature {
public:
    const char* Name() const override { return preview::kFeatureName; }
    std::unique_ptr<WindowPart> Attach(WindowHost& window) override { return preview::MakeWindowPart(window); }

    // The keys and clicks of a preview pane: its own keys, and the page's keys, which go to the engine
    // without the window's shortcuts or any other key handling.
    bool PreTranslate(MSG& msg) override {
        const bool keyboard = msg.message >= WM_KEYDOWN && msg.message <= WM_UNICHAR;
        if (!keyboard && msg.message != WM_LBUTTONDOWN && msg.message != WM_LBUTTONUP && msg.message != WM_MBUTTONUP)
            return false;
        for (WindowHost* window : host::Windows()) {
            Preview* pane = preview::For(window, false);
            if (!pane) continue;
            const int answer = pane->PreTranslate(msg);
            if (answer == 0) continue;
            if (answer != 1) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            return true;
        }
        return false;
    }
};

// The Markdown editing commands of one window, and its Markdown paste.
class MarkdownPart final : public WindowPart {
public:
    explicit MarkdownPart(WindowHost& window) : window_(window) {}

    bool Run(int id) override {
        // A paste the Markdown paste does not take is the editing control's.
        if (id == cmd::EditPaste) return HasView() && MarkdownPaste(&window_);
        return MarkdownCommand(&window_, id);
    }
    std::optional<bool> Enabled(int id) override {
        if (id == cmd::EditPaste) {
            if (window_.ActiveDoc() && window_.ActiveView().hwnd && MarkdownCanPaste(&window_)) return true;
            return std::nullopt;
        }
        return MarkdownCommandState(&window_, id);
    }

private:
    bool HasView() {
        Document* doc = window_.ActiveDoc();
        const EditorView& view = window_.ActiveView();
        return doc && view.hwnd && view.doc == doc;
    }

    WindowHost& window_;
};

class MarkdownFeature final : public Feature {
public:
    const char* Name() const override { return "markdown"; }
    std::unique_ptr<WindowPart> Attach(WindowHost& window) override { return MakePart<MarkdownPart>(window); }
    bool PreTranslate(MSG& msg) override { return MarkdownKey(msg); }
};

}  // namespace

std::unique_ptr<Feature> MakePreviewFeature() { return std::make_unique<PreviewFeature>(); }
std::unique_ptr<Feature> MakeMarkdownFeature() { return std::make_unique<MarkdownFeature>(); }
