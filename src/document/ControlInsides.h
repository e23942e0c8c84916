// The members of the editing control that its interface does not give, for the code here that carries
// out what the control's own code does with them (UndoSteps, TentativeEdit, ControlDocument): every
// member reached is named here, with the control's internal headers it needs. Only the sources that are
// given the control's internal include folder (CMakeLists.txt) include it.
#pragma once
#include <cstddef>
#include <forward_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The control's internal headers, in the order its own sources include them.
#include <ScintillaTypes.h>
#include <ScintillaMessages.h>
#include <ScintillaStructures.h>
#include <ILoader.h>
#include <ILexer.h>
#include <Debugging.h>
#include <Geometry.h>
#include <Platform.h>
#include <CharacterType.h>
#include <CharacterCategoryMap.h>
#include <Position.h>
#include <UniqueString.h>
#include <SplitVector.h>
#include <Partitioning.h>
#include <RunStyles.h>
#include <ContractionState.h>
#include <CellBuffer.h>
#include <PerLine.h>
#include <KeyMap.h>
#include <Indicator.h>
#include <LineMarker.h>
#include <Style.h>
#include <ViewStyle.h>
#include <CharClassify.h>
#include <Decoration.h>
#include <CaseFolder.h>
#include <Document.h>
#include <UniConversion.h>
#include <Selection.h>
#include <PositionCache.h>
#include <EditModel.h>
#include <MarginView.h>
#include <EditView.h>
#include <Editor.h>

namespace insides {
// Each source that includes this has its own: the explicit instantiations below, which name the members
// whatever their access, then stand once in each.
namespace {

// The control's types, by the names the sources here give them.
using Scintilla::ModificationFlags;
using Scintilla::Internal::Action;
using Scintilla::Internal::ActionType;
using Scintilla::Internal::CellBuffer;
using Scintilla::Internal::DocModification;
using Scintilla::Internal::Editor;
using Scintilla::Internal::UndoHistory;
using SciDocument = Scintilla::Internal::Document;

// Member(Tag{}) is the member the tag names, given by an explicit instantiation of Reach, where the
// language lets a member be named whatever its access.
template <typename Tag, typename Tag::Type member>
struct Reach {
    friend typename Tag::Type Member(Tag) { return member; }
};

// The document: its text and undo history, how deep it is in notifying a change, and its notifications.
struct BufferOf {
    using Type = CellBuffer SciDocument::*;
    friend Type Member(BufferOf);
};
struct EnteredOf {
    using Type = int SciDocument::*;
    friend Type Member(EnteredOf);
};
struct NotifyOf {
    using Type = void (SciDocument::*)(DocModification);
    friend Type Member(NotifyOf);
};
struct SavePointOf {
    using Type = void (SciDocument::*)(bool);
    friend Type Member(SavePointOf);
};
template struct Reach<BufferOf, &SciDocument::cb>;
template struct Reach<EnteredOf, &SciDocument::enteredModification>;
template struct Reach<NotifyOf, &SciDocument::NotifyModified>;
template struct Reach<SavePointOf, &SciDocument::NotifySavePoint>;

// The undo history: its changes, the one the next Undo takes back and the last that may be redone.
struct HistoryOf {
    using Type = UndoHistory CellBuffer::*;
    friend Type Member(HistoryOf);
};
struct ActionsOf {
    using Type = std::vector<Action> UndoHistory::*;
    friend Type Member(ActionsOf);
};
struct CurrentOf {
    using Type = int UndoHistory::*;
    friend Type Member(CurrentOf);
};
struct MaxOf {
    using Type = int UndoHistory::*;
    friend Type Member(MaxOf);
};
template struct Reach<HistoryOf, &CellBuffer::uh>;
template struct Reach<ActionsOf, &UndoHistory::actions>;
template struct Reach<CurrentOf, &UndoHistory::currentAction>;
template struct Reach<MaxOf, &UndoHistory::maxAction>;

// The text's bytes and the room they have to grow into before the buffer is allocated anew.
struct BytesOf {
    using Type = Scintilla::Internal::SplitVector<char> CellBuffer::*;
    friend Type Member(BytesOf);
};
struct GapOf {
    using Type = ptrdiff_t Scintilla::Internal::SplitVector<char>::*;
    friend Type Member(GapOf);
};
template struct Reach<BytesOf, &CellBuffer::substance>;
template struct Reach<GapOf, &Scintilla::Internal::SplitVector<char>::gapLength>;

// The control's layout of its lines, kept by its view of the text, and its styles.
struct ViewOf {
    using Type = Scintilla::Internal::EditView Editor::*;
    friend Type Member(ViewOf);
};
struct StyleOf {
    using Type = Scintilla::Internal::ViewStyle Editor::*;
    friend Type Member(StyleOf);
};
template struct Reach<ViewOf, &Editor::view>;
template struct Reach<StyleOf, &Editor::vs>;

// The layouts the view keeps of its lines.
struct CacheOf {
    using Type = std::vector<std::shared_ptr<Scintilla::Internal::LineLayout>> Scintilla::Internal::LineLayoutCache::*;
    friend Type Member(CacheOf);
};
template struct Reach<CacheOf, &Scintilla::Internal::LineLayoutCache::cache>;

}  // namespace
}  // namespace insides
