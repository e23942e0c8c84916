// One Undo or Redo of a view's document carried out a few changes at a time: a step of a command that
// changed tens of MiB (put in as many changes of a few MiB each) then runs in slices, the window
// answering between them, and a stopped one is taken back the same way. The changes, the notifications
// and the saved state are those of the control's own Undo and Redo. And a document held against changes
// while it is read a piece at a time. User-interface thread only.
#pragma once
#include <cstdint>
#include <functional>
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
    // Told after each change that Step carries out: where it was, the bytes it put in (0 for a removal).
    std::function<void(int64_t position, int64_t inserted)> changed;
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

// Holds the document behind the view against changes: until ReleaseChanges, it takes none (the control
// refuses them, its own Undo and Redo too, as during any change it makes), for a reader that goes
// through it a piece at a time while the window answers between the pieces. The held document (a
// control's document, which the caller keeps alive meanwhile), or null.
void* HoldChanges(const EditorView& view);
void ReleaseChanges(void* document);

}  // namespace undosteps
