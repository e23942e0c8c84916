// One Undo or Redo of a view's document carried out a few changes at a time: a step of a command that
// changed tens of MiB (put in as many changes of a few MiB each) then runs in slices, the window
// answering between them, and a stopped one is taken back the same way. The changes, the notifications
// and the saved state are those of the control's own Undo and Redo. And the saved state put at the text
// a save wrote when the document changed while it was written. User-interface thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class EditorView;

namespace undosteps {

// What the next Undo (or Redo) of the view's document does: its changes, the texts they take out and
// put in, and the marks (SCI_ADDUNDOACTION's tokens) among them, first to last as they were made.
struct Next {
    int changes = 0;
    std::vector<std::string_view> removed;   // the texts taken out
    std::vector<std::string_view> inserted;  // the texts put in
    std::vector<intptr_t> marks;
    int64_t Bytes() const;
};
// False when there is nothing to undo (or redo), or the control would do nothing: the document is read
// only, collects no undo history or is in the middle of a change. The texts are the history's own: they
// stay as they are until the history changes.
bool Peek(const EditorView& view, bool redo, Next& next);

// One Undo (or Redo), carried out a few changes at a time. While it lives the document takes no other
// change (the control refuses them, its own Undo and Redo too, as during any change it makes).
class Stepper {
public:
    Stepper(const EditorView& view, bool redo);
    ~Stepper();
    Stepper(const Stepper&) = delete;
    Stepper& operator=(const Stepper&) = delete;
    // Carries out changes for as long as more says so, one at least: true once all are done (or the
    // history changed under it, after which it does nothing more).
    bool Step(const std::function<bool()>& more);
    // After a stop: takes back the changes carried out, the same way; true once they all are.
    bool StepBack(const std::function<bool()>& more);
    // Where the control's own Undo or Redo puts the caret once all is done; -1 where it leaves it.
    int64_t Caret() const { return caret_; }

private:
    bool Intact() const;
    void One(bool redo, int step, int steps, bool& multiLine);

    void* doc_ = nullptr;
    bool redo_ = false;
    bool savedBefore_ = false;
    int steps_ = 0;
    int done_ = 0;
    int undone_ = 0;  // of done_, taken back
    bool multiLine_ = false;
    int64_t caret_ = -1;
    // Where the control's Undo joins removals that follow each other to place the caret after them.
    int64_t joinedStart_ = -1, joinedLength_ = 0, lastStart_ = -1, lastLength_ = 0;
    // The history as the last slice left it: another change meanwhile is seen.
    int current_ = 0;
    int max_ = 0;
};

// Where the document's undo history stands: the place its saved state takes when it is set now.
struct HistoryMark {
    bool valid = false;
    int place = 0;
    // The change just before it, by which the history is known to lead through it still.
    int kind = 0;
    int64_t position = 0;
    int64_t length = 0;
    const void* data = nullptr;
    std::string head;  // its first bytes
};
HistoryMark MarkHistory(const EditorView& view);
// Sets the saved state at the mark, the history having gone on since: only where the history still
// leads through it as it did (no change before it was undone and made anew), else nothing and false.
bool SetSavePointAt(const EditorView& view, const HistoryMark& mark);

}  // namespace undosteps
