#include "git/GitFeature.h"

#include "document/Marks.h"
#include "git/Git.h"
#include "git/GitWorker.h"
#include "shell/Features.h"

namespace {

// The feature whose parts hold the windows' note slots.
FeatureId g_feature = -1;

// Git in one window: the slot of the caret line's last-change note.
class GitPart final : public WindowPart {
public:
    explicit GitPart(WindowHost& window) : window_(window) {}

    void WindowClosing() override { git::WindowClosing(&window_); }

    EolNote note;

private:
    WindowHost& window_;
};

class GitFeature final : public Feature {
public:
    const char* Name() const override { return "git"; }
    std::unique_ptr<WindowPart> Attach(WindowHost& window) override {
        g_feature = id;
        return MakePart<GitPart>(window);
    }
    // The worker stops with the last window.
    void LastWindowClosed() override {
        if (git::WorkerWindow()) git::ShutDownWorker();
    }
};

}  // namespace

namespace git {

EolNote* PartNote(WindowHost* window) {
    auto* part = window && g_feature >= 0 ? dynamic_cast<GitPart*>(window->Part(g_feature)) : nullptr;
    return part ? &part->note : nullptr;
}

}  // namespace git

std::unique_ptr<Feature> MakeGitFeature() { return std::make_unique<GitFeature>(); }
