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

// The control's internal headers, in the order its own sources include them: the document behind a
// view is reached through its pointer, for the tentative state the control keeps for input methods.
#include <ScintillaTypes.h>
#include <ILoader.h>
#include <ILexer.h>
#include <Debugging.h>
#include <CharacterCategoryMap.h>
#include <Position.h>
#include <SplitVector.h>
#include <Partitioning.h>
#include <RunStyles.h>
#include <CellBuffer.h>
#include <PerLine.h>
#include <CharClassify.h>
#include <Decoration.h>
#include <CaseFolder.h>
#include <Document.h>

#include <scintilla/Scintilla.h>

#include "document/EditorView.h"

namespace tentative {
namespace {

Scintilla::Internal::Document* DocumentOf(const EditorView& view) {
    return reinterpret_cast<Scintilla::Internal::Document*>(view.Call(SCI_GETDOCPOINTER));
}

}  // namespace

bool Begin(const EditorView& view) {
    Scintilla::Internal::Document* doc = DocumentOf(view);
    if (!doc || doc->TentativeActive() || !view.Call(SCI_GETUNDOCOLLECTION)) return false;
    doc->TentativeStart();
    return true;
}

void Keep(const EditorView& view) {
    if (Scintilla::Internal::Document* doc = DocumentOf(view); doc && doc->TentativeActive()) doc->TentativeCommit();
}

void TakeBack(const EditorView& view) {
    if (Scintilla::Internal::Document* doc = DocumentOf(view); doc && doc->TentativeActive()) doc->TentativeUndo();
}

}  // namespace tentative
