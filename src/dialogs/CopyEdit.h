// The one way in which a command changes spans of a document by work that may take long: the text
// tools, the text commands that change lines or letters, the Column Editor and the CSV column commands.
// The spans are copied out, the work runs on a thread of its own over the copies while the window
// answers (RunWithProgress: sent messages at once, painting and posted messages, what the user gives
// kept for after the work; Esc, a close and, after a moment, the progress dialog's Cancel stop it and
// leave the text as it was), and the result lands as one undo step (Landing, which Esc stops too) that
// replaces only the bytes that changed, the common beginning and end of each span left alone. A document
// that changed meanwhile (another program's reload, a log that grew, a script) is left alone and the
// user is told. Replace All lands its text through a Landing as well.
// User-interface thread only, but for TellAfterWork.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/HeldInput.h"
#include "document/EditorView.h"

namespace dialogs {

struct Progress;

// One command's work: the spans of the document it changes and what it makes of their texts.
struct CopyEdit {
    std::wstring instruction;                        // the progress dialog's main instruction
    std::vector<std::pair<int64_t, int64_t>> spans;  // [start, end), in document order, not overlapping
    bool wholeLines = false;                         // only whole lines are replaced (bookmarks stay)
    // On the worker: fills out (one text per span, out arriving as empty strings) from in; false leaves
    // the document alone, after saying why with TellAfterWork (or without a word). It may look at the
    // progress record (StopAsked, StopPoint) and tell it how far it got.
    std::function<bool(const std::vector<std::string>& in, std::vector<std::string>& out, Progress& progress)> work;
};

enum class EditEnd {
    Changed,           // the new texts stand in the document, as one undo step
    Unchanged,         // the work gave back the texts as they were: nothing was recorded
    Refused,           // the work refused (its notice, when it gave one, was shown)
    Stopped,           // Esc, Cancel, a window asked to close, or the view went away
    ChangedMeanwhile,  // the document changed while the work ran: left alone, the user told
    ReadOnly,          // nothing was done
    Busy,              // another such command was still at work: nothing was done, the user told
};

struct EditResult {
    EditEnd end = EditEnd::ReadOnly;
    std::vector<int64_t> lengths;  // Changed and Unchanged: the length of each span's new text
};

// Runs the command's work as above. The selection is left as the replacements move it.
EditResult RunCopyEdit(EditorView& view, const CopyEdit& edit);

// Called on a worker of RunCopyEdit: the notice to show (with the warning beep) once the work has
// returned, whether it refused or not; false, and nothing kept, on any other thread.
bool TellAfterWork(const std::wstring& text);

// A notice of 5000 ms in the window activated last, then the warning beep (the beep alone when every
// window is closing): why a command did nothing.
void Warn(const std::wstring& text);
// Whether a text is going into a view in pieces (ReplaceInPieces), being taken back, or an Undo or Redo
// goes in slices, the window answering between them: what shows the view's caret and selection (the
// status bar, whose column counts a long line from its start) waits for the end, when the control tells
// that its text and caret changed.
bool PiecesGoingInNow();
// Test seam: replaces MessageBeep for the warning's beep; null restores it.
void SetWarnBeepForTests(void (*beep)(unsigned type));
// Test seam: the clock (in milliseconds) that a landing's take-back, and an Undo or Redo carried out in
// slices, measure their slices by; null restores the steady clock.
void SetLandingClockForTests(uint64_t (*nowMs)());

// The bytes at the beginning (head) and end (tail) that the two texts share, the tail never reaching
// into the head. With wholeLines both stop at line starts of the old text, so that only whole lines
// are replaced.
void CommonEnds(std::string_view oldText, std::string_view newText, bool wholeLines, size_t& head, size_t& tail);

// Writes text over [start, end) of the view: the old bytes deleted and the new inserted a few MiB at a
// time, cut at line breaks where there are any, with between called after each piece (without one, the
// messages sent to the window are answered there), so a text of any size goes in without holding the
// window. The caller opens the undo group. With spent, the text is read no more once it went in (its
// owner lets it go next): the memory of what went in is given back piece by piece, so the text and the
// control do not both hold it whole. False when between answered false: the pieces stopped there.
bool ReplaceInPieces(EditorView& view, int64_t start, int64_t end, std::string_view text, bool spent = false,
                     const std::function<bool()>& between = nullptr);

// Where the views of one editing-control document stand (the given view, when there is one, and each
// view of the program's windows that shows the document): their carets, selections (a rectangle as
// one) and first visible lines, to be put back once what changed the document was taken back, without
// laying out the carets' lines (which for a long line takes seconds) or folding again.
class ViewPlaces {
public:
    ViewPlaces() = default;
    ViewPlaces(EditorView* view, sptr_t document);
    void PutBack();
    // Each view's window and where it stood, the given view first.
    std::vector<std::pair<HWND, ViewState>> Held() const;

private:
    std::vector<std::pair<EditorView*, ViewState>> places_;
};

// One undo step of replacements put into a view in pieces (ReplaceInPieces) while the window answers,
// which Esc or a close stops: stopped, what went in since the step began is taken back (in slices,
// the window answering between them as between the pieces), and the text is as it was before it, with
// nothing to redo, and every view of it too: its carets, selections (a rectangle as one) and first
// visible line. Keys typed meanwhile wait for the end. The step ends when the object goes.
class Landing {
public:
    explicit Landing(EditorView& view);
    ~Landing();
    Landing(const Landing&) = delete;
    Landing& operator=(const Landing&) = delete;
    // Writes text over [start, end); false once the landing was stopped (and taken back).
    bool Put(int64_t start, int64_t end, std::string_view text, bool spent = false);
    bool Stopped() const { return stopped_; }
    // Takes back what went in, as a stop does, for a step the caller could not complete: false when
    // this landing cannot be taken back (the document was in a tentative state already), and the
    // caller undoes the step once it ended.
    bool Abandon();

private:
    void TakeBack();

    EditorView& view_;
    ViewPlaces places_;  // each view of the document as it stood
    held::Work work_;
    bool tentative_ = false;
    bool stopped_ = false;
    bool put_ = false;
};

// Edit > Undo (Redo) and the editor's keys for it, of the view's document. A step of much text (a
// command's result of many MiB that went in as a landing, or any step of many changes) is carried out
// a few changes at a time, as a landing goes in: the window answers between the slices, what the user
// gives meanwhile is kept for after it, and Esc or a close stops it, taking back what was done (in
// slices too), so the text, its history, its saved state and every view of it are as they were. Done,
// each view of the document stands where the command found it (Undo of a landing) or where it stood
// when that was undone (Redo); another step puts the caret where the control's own Undo puts it. Any
// other step is the control's own Undo (Redo), as it always was.
void UndoOrRedo(EditorView& view, bool redo);

}  // namespace dialogs
