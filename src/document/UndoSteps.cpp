#include "document/UndoSteps.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <forward_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <scintilla/Scintilla.h>

#include "document/ControlInsides.h"
#include "document/EditorView.h"

namespace undosteps {
namespace {

using namespace insides;

// The control's Undo carries out every change of a step in one call, which for a step of tens of MiB
// holds the window for a second. The same changes are carried out here a few at a time, as its Undo
// does them, which needs the document's buffer, its undo history and its notifications: reached
// through the document behind a view, as the control's own Undo and Redo reach them.

SciDocument* DocumentOf(const EditorView& view) {
    return reinterpret_cast<SciDocument*>(view.Call(SCI_GETDOCPOINTER));
}
CellBuffer& BufferOfDoc(SciDocument& doc) { return doc.*Member(BufferOf{}); }
UndoHistory& HistoryOfDoc(SciDocument& doc) { return BufferOfDoc(doc).*Member(HistoryOf{}); }
int& Current(SciDocument& doc) { return HistoryOfDoc(doc).*Member(CurrentOf{}); }
int& Max(SciDocument& doc) { return HistoryOfDoc(doc).*Member(MaxOf{}); }
std::vector<Action>& Actions(SciDocument& doc) { return HistoryOfDoc(doc).*Member(ActionsOf{}); }

}  // namespace

int64_t Next::Bytes() const {
    int64_t bytes = 0;
    for (std::string_view text : removed) bytes += static_cast<int64_t>(text.size());
    for (std::string_view text : inserted) bytes += static_cast<int64_t>(text.size());
    return bytes;
}

bool Peek(const EditorView& view, bool redo, Next& next) {
    next = Next{};
    SciDocument* doc = DocumentOf(view);
    if (!doc) return false;
    const CellBuffer& buffer = BufferOfDoc(*doc);
    if (doc->*Member(EnteredOf{}) != 0 || buffer.IsReadOnly() || !buffer.IsCollectingUndo()) return false;
    const std::vector<Action>& actions = Actions(*doc);
    const int current = Current(*doc), max = Max(*doc);
    // The changes StartUndo (StartRedo) counts, found as it finds them without moving the history.
    int first = 0, last = 0;  // [first, last)
    if (!redo) {
        if (current <= 0 || max <= 0) return false;
        int at = current;
        if (actions[static_cast<size_t>(at)].at == ActionType::start && at > 0) --at;
        int start = at;
        while (start > 0 && actions[static_cast<size_t>(start)].at != ActionType::start) --start;
        first = start + 1;
        last = at + 1;
    } else {
        if (max <= current) return false;
        int at = current;
        if (at < max && actions[static_cast<size_t>(at)].at == ActionType::start) ++at;
        int end = at;
        while (end < max && actions[static_cast<size_t>(end)].at != ActionType::start) ++end;
        first = at;
        last = end;
    }
    if (last <= first) return false;
    next.changes = last - first;
    for (int i = first; i < last; ++i) {
        const Action& action = actions[static_cast<size_t>(i)];
        if (action.at == ActionType::container) {
            next.marks.push_back(static_cast<intptr_t>(action.position));
            continue;
        }
        const std::string_view text(action.data.get(), action.data ? static_cast<size_t>(action.lenData) : 0);
        // Undone, a removal puts its text back and an insertion takes it out; redone, as made.
        const bool puts = (action.at == ActionType::insert) == redo;
        (puts ? next.inserted : next.removed).push_back(text);
    }
    return true;
}

Stepper::Stepper(const EditorView& view, bool redo) : redo_(redo) {
    SciDocument* doc = DocumentOf(view);
    if (!doc) return;
    doc_ = doc;
    // Held for the whole step, the document refuses any other change meanwhile, as during one call.
    ++(doc->*Member(EnteredOf{}));
    CellBuffer& buffer = BufferOfDoc(*doc);
    savedBefore_ = buffer.IsSavePoint();
    steps_ = redo ? buffer.StartRedo() : buffer.StartUndo();
    current_ = Current(*doc);
    max_ = Max(*doc);
}

Stepper::~Stepper() {
    if (!doc_) return;
    auto& doc = *static_cast<SciDocument*>(doc_);
    --(doc.*Member(EnteredOf{}));
    const bool saved = BufferOfDoc(doc).IsSavePoint();
    if (saved != savedBefore_) (doc.*Member(SavePointOf{}))(saved);
}

bool Stepper::Intact() const {
    auto& doc = *static_cast<SciDocument*>(doc_);
    return Current(doc) == current_ && Max(doc) == max_;
}

// One change carried out, notified as the control's Undo (Redo) notifies it: step of steps.
void Stepper::One(bool redo, int step, int steps, bool& multiLine) {
    auto& doc = *static_cast<SciDocument*>(doc_);
    CellBuffer& buffer = BufferOfDoc(doc);
    const auto notify = Member(NotifyOf{});
    const Sci::Line linesBefore = doc.LinesTotal();
    const Action& action = redo ? buffer.GetRedoStep() : buffer.GetUndoStep();
    const ModificationFlags way = redo ? ModificationFlags::Redo : ModificationFlags::Undo;
    const bool container = action.at == ActionType::container;
    const bool inserts = !container && (action.at == ActionType::insert) == redo;
    if (container) {
        DocModification mark(ModificationFlags::Container | way);
        mark.token = action.position;
        (doc.*notify)(mark);
    } else {
        (doc.*notify)(DocModification((inserts ? ModificationFlags::BeforeInsert : ModificationFlags::BeforeDelete) | way,
                                      action));
    }
    if (redo) buffer.PerformRedoStep();
    else buffer.PerformUndoStep();
    if (!container) doc.ModifiedAt(action.position);
    ModificationFlags flags = way;
    if (!container) flags |= inserts ? ModificationFlags::InsertText : ModificationFlags::DeleteText;
    // The steps of one Undo are one to the views: they bring their scroll bars and drawing up to date
    // at its last step only.
    if (steps > 1) flags |= ModificationFlags::MultiStepUndoRedo;
    const Sci::Line linesAdded = doc.LinesTotal() - linesBefore;
    multiLine = multiLine || linesAdded != 0;
    if (step == steps - 1) {
        flags |= ModificationFlags::LastStepInUndoRedo;
        if (multiLine) flags |= ModificationFlags::MultilineUndoRedo;
    }
    (doc.*notify)(DocModification(flags, action.position, action.lenData, linesAdded, action.data.get()));
}

bool Stepper::Step(const std::function<bool()>& more) {
    if (!doc_ || !Intact()) return true;
    auto& doc = *static_cast<SciDocument*>(doc_);
    for (bool first = true; done_ < steps_ && (first || !more || more()); first = false) {
        const Action& action = redo_ ? BufferOfDoc(doc).GetRedoStep() : BufferOfDoc(doc).GetUndoStep();
        const ActionType kind = action.at;
        const int64_t position = action.position, length = action.lenData;
        One(redo_, done_, steps_, multiLine_);
        ++done_;
        // Where the caret goes, as the control's Undo and Redo place it.
        if (kind == ActionType::container) continue;
        if (changed) changed(position, (kind == ActionType::insert) == redo_ ? length : 0);
        caret_ = position;
        if (redo_) {
            if (kind == ActionType::insert) caret_ += length;
        } else if (kind == ActionType::remove) {
            caret_ += length;
            if (joinedLength_ > 0 && (position == lastStart_ || position == lastStart_ + lastLength_)) {
                joinedLength_ += length;
                caret_ = joinedStart_ + joinedLength_;
            } else {
                joinedStart_ = position;
                joinedLength_ = length;
            }
            lastStart_ = position;
            lastLength_ = length;
        } else {
            joinedStart_ = lastStart_ = -1;
            joinedLength_ = lastLength_ = 0;
        }
    }
    current_ = Current(doc);
    max_ = Max(doc);
    return done_ >= steps_;
}

bool Stepper::StepBack(const std::function<bool()>& more) {
    if (!doc_ || !Intact()) return true;
    auto& doc = *static_cast<SciDocument*>(doc_);
    // The history points at the next change to carry out: back, it points at the last one carried out.
    if (undone_ == 0) Current(doc) += redo_ ? -1 : 1;
    bool multiLine = false;
    for (bool first = true; undone_ < done_ && (first || !more || more()); first = false) {
        One(!redo_, undone_, done_, multiLine);
        ++undone_;
    }
    current_ = Current(doc);
    max_ = Max(doc);
    return undone_ >= done_;
}

void* HoldChanges(const EditorView& view) {
    SciDocument* doc = DocumentOf(view);
    if (doc) ++(doc->*Member(EnteredOf{}));
    return doc;
}

void ReleaseChanges(void* document) {
    if (auto* doc = static_cast<SciDocument*>(document)) --(doc->*Member(EnteredOf{}));
}

}  // namespace undosteps
