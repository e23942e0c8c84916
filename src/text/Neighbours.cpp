#include "text/Neighbours.h"

#include "ai/Ai.h"
#include "git/Git.h"
#include "lsp/Lsp.h"
#include "markdown/Preview.h"
#include "shell/Frame.h"

namespace neighbours {

namespace {

// Every window is a Frame; the features below take it as one.
Frame* AsFrame(WindowHost* window) { return static_cast<Frame*>(window); }

}  // namespace

void RefreshContext(WindowHost* window) {
    if (!window) return;
    ext::GitUpdate(AsFrame(window));
    ext::LspSync(AsFrame(window));
}

void EndReview(WindowHost* window) {
    if (window) EndAiReview(AsFrame(window));
}

void UpdatePreview(WindowHost* window) {
    if (Preview* preview = window ? preview::For(AsFrame(window), false) : nullptr) preview->Update();
}

}  // namespace neighbours
