/*
 * Passes the assistant's calls on to the preview, the comparison and the hex view, turning the
 * window into the Frame they take. All but CompareProposal are one forwarded call and keep nothing
 * of their own.
 */
#include "ai/AiPeers.h"

#include <memory>
#include <utility>

#include "large/HexView.h"
#include "markdown/Preview.h"
#include "shell/Frame.h"
#include "text/Compare.h"

namespace peers {

namespace {

// The cast isn't checked: a WindowHost that isn't a Frame would be undefined behaviour in every
// function below.
Frame* FrameOf(WindowHost* window) { return static_cast<Frame*>(window); }

}  // namespace

Preview* PreviewOf(WindowHost* window, bool create) { return preview::For(FrameOf(window), create); }
void AnswerStreamed(WindowHost* window) { preview::AnswerStreamed(FrameOf(window)); }
void AnswerChanged(WindowHost* window) { preview::AnswerChanged(FrameOf(window)); }
void CloseAnswer(WindowHost* window) { preview::CloseAnswer(FrameOf(window)); }
void RefreshPreview(WindowHost* window) { preview::Refresh(FrameOf(window)); }

bool HexShown(WindowHost* window) { return HexView::Shown(FrameOf(window)); }

void CloseComparison(WindowHost* window, int how) { ::CloseComparison(FrameOf(window), how); }
void GoToDifference(WindowHost* window, bool backwards) { ::GoToDifference(FrameOf(window), backwards); }
void CompareCommand(WindowHost* window, int id) { ::CompareCommand(FrameOf(window), id); }

void CompareProposal(WindowHost* window, Document* target, Document* proposed, bool takeFocus) {
    Frame* frame = FrameOf(window);
    // Must come before the comparison changes the window; the result is stored afterwards, when
    // the window's comparison entry exists.
    std::shared_ptr<Before> before = CaptureBefore(frame, target);
    ::CompareProposal(frame, target, proposed, proposed, proposed, takeFocus);
    if (auto found = Comparisons().find(frame); found != Comparisons().end()) found->second.before = std::move(before);
}

}  // namespace peers
