#include "git/GitFeature.h"

#include <algorithm>

#include "Scintilla.h"
#include "base/Settings.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Marks.h"
#include "git/Git.h"
#include "git/GitWorker.h"
#include "shell/Features.h"

namespace {

// The feature whose parts hold the windows' note slots.
FeatureId g_feature = -1;

// Git in one window: the slot of the caret line's last-change note, and the hooks that keep the
// window's marks and note up to date.
class GitPart final : public WindowPart {
public:
    explicit GitPart(WindowHost& window) : window_(window) {}

    void WindowClosing() override { git::WindowClosing(&window_); }

    void ContextChanged() override { ext::GitUpdate(&window_); }
    void ActiveDocumentChanged(Document*) override { ext::GitUpdate(&window_); }
    void DocumentEvent(DocEvent event, Document* doc) override {
        if (event == DocEvent::kSaved) {
            ext::GitUpdate(&window_);
        } else if (event == DocEvent::kReloaded && doc && doc->git) {
            // The marks are drawn again; text read in another encoding needs HEAD's text again too.
            doc->git->marksChangeCount = -1;
            if (doc->git->encoding != doc->encoding) git::RequestDiff(doc, true);
        }
    }
    void DocumentModified(int pane, Document* doc, const SCNotification&) override {
        if (!doc || !doc->git || !doc->git->headText) return;
        EditorView& view = window_.View(pane);
        view.CancelCallTip();
        if (!git::WorkerWindow()) return;
        // The marks follow the text after a pause that grows with the document.
        const int64_t bytes = view.Call(SCI_GETLENGTH);
        const UINT delay = static_cast<UINT>(std::min<int64_t>(bytes / 2000 + 150, 2000));
        git::ArmTimer(static_cast<UINT_PTR>(doc->id) + git::kDocTimerBase, delay);
    }
    void ActiveViewUpdated(int updated) override {
        // The note for the caret line follows the caret after a short pause.
        if (git::WorkerWindow() && TheSettings.Blame && (updated & (SC_UPDATE_CONTENT | SC_UPDATE_SELECTION))) {
            Document* active = window_.ActiveDoc();
            if (active && active->git) {
                EolNote& slot = git::LastChangeNote(&window_);
                const int64_t line = window_.ActiveView().SingleCaretLine();
                if (slot.seenDocId != active->id || slot.seenLine != line) {
                    slot.seenDocId = active->id;
                    slot.seenLine = line;
                    git::ClearNote(slot);
                    git::ArmTimer(slot.timer, 150);
                }
            }
        }
        ext::GitOnUpdateUI(&window_);
    }
    void ViewsMoved() override { ext::GitOnUpdateUI(&window_); }

    bool Run(int id) override { return ext::GitCommand(&window_, id); }
    std::optional<bool> Enabled(int id) override { return ext::GitCommandState(&window_, id); }
    std::optional<bool> Checked(int id) override { return ext::GitToggleState(&window_, id); }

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
