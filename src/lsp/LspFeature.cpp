#include "lsp/LspFeature.h"

#include "lsp/Commands.h"
#include "lsp/Diagnostics.h"
#include "lsp/Lsp.h"
#include "shell/Features.h"

namespace {

// The feature whose parts hold the windows' states.
FeatureId g_feature = -1;

// The language client in one window: its caret line's note and the notice shown for it.
class LspPart final : public WindowPart {
public:
    explicit LspPart(WindowHost& window) : window_(window) {}

    void WindowClosing() override {
        if (lsp::ClientStarted) lsp::WindowClosing(&window_);
    }

    lsp::FrameUi ui;

private:
    WindowHost& window_;
};

class LspFeature final : public Feature {
public:
    const char* Name() const override { return "lsp"; }
    std::unique_ptr<WindowPart> Attach(WindowHost& window) override {
        g_feature = id;
        return MakePart<LspPart>(window);
    }
    // The servers stop with the last window.
    void LastWindowClosed() override {
        if (lsp::ClientStarted) ext::LspShutdown();
    }
};

}  // namespace

namespace lsp {

FrameUi* PartState(WindowHost* window) {
    auto* part = window && g_feature >= 0 ? dynamic_cast<LspPart*>(window->Part(g_feature)) : nullptr;
    return part ? &part->ui : nullptr;
}

}  // namespace lsp

std::unique_ptr<Feature> MakeLspFeature() { return std::make_unique<LspFeature>(); }
