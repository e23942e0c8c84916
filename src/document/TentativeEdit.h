// Changes to a view's document that can still be taken back whole: the changes made after Begin are
// either kept (Keep) or undone at once (TakeBack), leaving the document, its undo history and its saved
// state as they were, with nothing to redo. For a result put into the editor in pieces that the user
// may stop halfway. User-interface thread only.
#pragma once
#include <functional>

class EditorView;

namespace tentative {

// Starts; false when the document is already in such a state (the input method's composition uses it),
// and then the changes cannot be taken back this way.
bool Begin(const EditorView& view);
// Keeps what changed since Begin.
void Keep(const EditorView& view);
// The same for the editing control's document itself (a Document's sciDoc), shown in a view or not.
void Keep(void* document);
// Undoes what changed since Begin, a change at a time (each as long as one piece that went in) for
// as long as more says so, one at least: true once all is undone, false while some is left for the
// next call (the document is then half way back, with the rest to undo; the caller may answer the
// window's messages in between). Without more, all at once.
bool TakeBack(const EditorView& view, const std::function<bool()>& more = nullptr);

}  // namespace tentative
