// What the assistant asks of the features it works with: the preview pane that shows its answers, the
// comparison that shows a proposal beside its document, and the hex view that keeps it away from binary
// text. Each takes the window as those features take it; AiPeers.cpp is the one file of the assistant
// that sees the shell's Frame, until they take a WindowHost as well.
#pragma once

class Document;
class Preview;
class WindowHost;

namespace peers {

// The window's preview pane (made with create), or null.
Preview* PreviewOf(WindowHost* window, bool create);
// The answer shown in the pane grew, changed or went.
void AnswerStreamed(WindowHost* window);
void AnswerChanged(WindowHost* window);
void CloseAnswer(WindowHost* window);
// The pane follows the window's active document again.
void RefreshPreview(WindowHost* window);

// Whether the active pane shows the hex view.
bool HexShown(WindowHost* window);

// Ends the window's comparison (how 0: silently).
void CloseComparison(WindowHost* window, int how);
void GoToDifference(WindowHost* window, bool backwards);
// A compare command of the window (its id).
void CompareCommand(WindowHost* window, int id);
// Compares the target with the proposed document beside it, keeping what the window showed before so
// that the end of the review brings it back.
void CompareProposal(WindowHost* window, Document* target, Document* proposed, bool takeFocus);

}  // namespace peers
