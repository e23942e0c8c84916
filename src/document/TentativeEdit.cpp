#include "document/TentativeEdit.h"

#include <algorithm>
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

namespace tentative {
namespace {

using namespace insides;

// The document behind a view, reached through its pointer, for the tentative state the control keeps for
// input methods.
Scintilla::Internal::Document* DocumentOf(const EditorView& view) {
    return reinterpret_cast<Scintilla::Internal::Document*>(view.Call(SCI_GETDOCPOINTER));
}

// The control undoes tentative changes in one call, which for a result of many MiB holds the window
// for as long as putting it in did. Taken back a change at a time instead, as the control's own
// TentativeUndo does it, which needs the document's own buffer and notifications.

// Undoes one change, notifying as the control's TentativeUndo does: step of steps still to undo.
void UndoStep(SciDocument& doc, CellBuffer& buffer, int step, int steps, bool& multiLine) {
    const auto notify = Member(NotifyOf{});
    const Sci::Line linesBefore = doc.LinesTotal();
    const Action& action = buffer.GetUndoStep();
    if (action.at == ActionType::remove) {
        (doc.*notify)(DocModification(ModificationFlags::BeforeInsert | ModificationFlags::Undo, action));
    } else if (action.at == ActionType::container) {
        DocModification container(ModificationFlags::Container | ModificationFlags::Undo);
        container.token = action.position;
        (doc.*notify)(container);
    } else {
        (doc.*notify)(DocModification(ModificationFlags::BeforeDelete | ModificationFlags::Undo, action));
    }
    buffer.PerformUndoStep();
    if (action.at != ActionType::container) doc.ModifiedAt(action.position);
    ModificationFlags flags = ModificationFlags::Undo;
    if (action.at == ActionType::remove) flags |= ModificationFlags::InsertText;
    else if (action.at == ActionType::insert) flags |= ModificationFlags::DeleteText;
    // The steps of one take-back are one undo to the views: they bring their scroll bars and drawing
    // up to date at its last step only.
    if (steps > 1) flags |= ModificationFlags::MultiStepUndoRedo;
    const Sci::Line linesAdded = doc.LinesTotal() - linesBefore;
    multiLine = multiLine || linesAdded != 0;
    if (step == steps - 1) {
        flags |= ModificationFlags::LastStepInUndoRedo;
        if (multiLine) flags |= ModificationFlags::MultilineUndoRedo;
    }
    (doc.*notify)(DocModification(flags, action.position, action.lenData, linesAdded, action.data.get()));
}

}  // namespace

bool Begin(const EditorView& view) {
    Scintilla::Internal::Document* doc = DocumentOf(view);
    if (!doc || doc->TentativeActive() || !view.Call(SCI_GETUNDOCOLLECTION)) return false;
    doc->TentativeStart();
    return true;
}

void Keep(const EditorView& view) { Keep(reinterpret_cast<void*>(view.Call(SCI_GETDOCPOINTER))); }

void Keep(void* document) {
    if (auto* doc = static_cast<Scintilla::Internal::Document*>(document); doc && doc->TentativeActive())
        doc->TentativeCommit();
}

bool TakeBack(const EditorView& view, const std::function<bool()>& more) {
    SciDocument* doc = DocumentOf(view);
    if (!doc || !doc->TentativeActive()) return true;
    int& entered = doc->*Member(EnteredOf{});
    CellBuffer& buffer = doc->*Member(BufferOf{});
    doc->CheckReadOnly();
    // Where the control's own undo would do nothing (inside a change it is notifying, or read only),
    // this does nothing either.
    if (!more || entered != 0 || buffer.IsReadOnly()) {
        doc->TentativeUndo();
        return true;
    }
    ++entered;
    const bool savedBefore = buffer.IsSavePoint();
    // The steps left, counted again at each call: the earlier calls took theirs.
    const int steps = buffer.TentativeSteps();
    bool multiLine = false;
    int step = 0;
    for (; step < steps && (step == 0 || more()); ++step) UndoStep(*doc, buffer, step, steps, multiLine);
    const bool done = step >= steps;
    if (done) buffer.TentativeCommit();
    --entered;
    if (buffer.IsSavePoint() != savedBefore) (doc->*Member(SavePointOf{}))(buffer.IsSavePoint());
    return done;
}

}  // namespace tentative
