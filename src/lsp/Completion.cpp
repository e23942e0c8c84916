// Completion from the document's server: asked while typing (trigger characters, the third letter of
// a word, again for lists the server marked incomplete) or by Edit.Complete, shown in the editing
// control's list, and inserted with the item's own edit and its additional edits. A server slower than
// the deadline gives way to the word completion.
#include "lsp/Completion.h"

#include <cwctype>
#include <memory>

#include <scintilla/Scintilla.h>

#include "base/Settings.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "lsp/Edits.h"
#include "lsp/Lsp.h"
#include "lsp/Messages.h"
#include "lsp/Requests.h"
#include "lsp/Results.h"
#include "lsp/Server.h"
#include "lsp/Worker.h"
#include "shell/App.h"
#include "shell/Host.h"
#include "text/TextCommands.h"

namespace lsp {

// One state serves every window, so a new request replaces the one before it, wherever that was
// made. It is built on first use.
CompletionState& Completion() {
    static CompletionState state;
    return state;
}

// The timer lives outside the state and has to be cancelled separately, or the deadline could
// still fire after the reset.
void ResetCompletion() {
    Completion() = CompletionState{};
    CancelDebounce(kTimerCompletion);
}

namespace {

// ASCII is tested by hand, so letters, digits and the underscore don't depend on the locale. Above
// 127 only letters count.
bool IsIdentifierChar(unsigned ch) {
    if (ch == '_') return true;
    if (ch <= 127) return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    return std::iswalpha(static_cast<wint_t>(ch)) != 0;
}

bool ServedDoc(const Document* doc) {
    return doc && doc->lsp && doc->lsp->server && doc->lsp->server->state == State::Running && doc->lsp->opened;
}

bool ViewShowsDoc(const EditorView* view, int docId) { return view && view->doc && view->doc->id == docId; }

// The view of the Frame, when the Frame still exists and the view is one of its panes.
bool ViewAlive(WindowHost* frame, EditorView* view) {
    // The frame is tested first because View() needs a living one. The view pointer is merely
    // compared, so a stale one does no harm here.
    return host::Alive(frame) && (view == &frame->View(0) || view == &frame->View(1));
}

// The last argument restricts the search to word characters: with none before pos, the result is
// pos itself and the word has length 0.
int64_t WordStart(EditorView& view, int64_t pos) {
    return view.Call(SCI_WORDSTARTPOSITION, static_cast<uptr_t>(pos), 1);
}

// Folds ASCII letters only, so "Pri" matches "printf" while other bytes must be equal. An empty
// prefix matches every label, as after a trigger character.
bool StartsWithFolded(std::string_view label, std::string_view prefix) {
    if (label.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(label[i]);
        unsigned char b = static_cast<unsigned char>(prefix[i]);
        if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// Filters the answer by what stands before the caret now, not when the request was made, so
// letters typed while waiting narrow the list. The kept items are stored for LspCompletionChosen,
// which finds the chosen one by its label.
void ShowList(EditorView& view, const CompletionList& list) {
    CompletionState& s = Completion();
    const int64_t caret = view.Call(SCI_GETCURRENTPOS);
    const std::string prefix = view.TextRange(s.anchor, caret);
    s.items.clear();
    std::string text;
    for (const CompletionItem& item : list.items) {
        // A newline separates the entries in the control's list, so a label containing one would
        // fall apart into two.
        if (item.label.find('\n') != std::string::npos || !StartsWithFolded(item.label, prefix)) continue;
        if (!s.items.empty()) text += '\n';
        text += item.label;
        s.items.push_back(item);
    }
    if (s.items.empty()) {
        s.listShown = false;
        if (s.isExplicit) text::ShowWordCompletion(view);
        return;
    }
    s.listShown = true;
    s.listIncomplete = list.incomplete;
    // Must be set before the list is shown. The control's default separator is a space, which
    // would split labels that contain spaces.
    view.Call(SCI_AUTOCSETSEPARATOR, '\n');
    // The first argument is the number of bytes already typed: with the anchor at 100 and the
    // caret at 103 it is 3.
    view.Call(SCI_AUTOCSHOW, static_cast<uptr_t>(caret - s.anchor), reinterpret_cast<sptr_t>(text.c_str()));
    // Kept to tell this list from one opened by the word completion, which may be active when the
    // next character or choice arrives.
    s.listStart = view.Call(SCI_AUTOCPOSSTART);
}

void OnAnswer(uint64_t generation, const Answer& answer) {
    CompletionState& s = Completion();
    // Drops answers to requests that were replaced, and those that come after the deadline has
    // cleared pending.
    if (!s.pending || s.generation != generation) return;
    s.pending = false;
    CancelDebounce(kTimerCompletion);
    if (!ViewAlive(s.frame, s.view) || !ViewShowsDoc(s.view, s.documentId)) return;
    EditorView& view = *s.view;
    // More letters of the same word leave its start alone, so the answer still fits; a caret in
    // another word doesn't match the anchor. A list that is already open isn't replaced.
    if (view.Call(SCI_AUTOCACTIVE) || WordStart(view, view.Call(SCI_GETCURRENTPOS)) != s.anchor) return;
    if (answer.failed) {
        s.listShown = false;
        if (s.isExplicit) text::ShowWordCompletion(view);
        return;
    }
    ShowList(view, ReadCompletion(answer.result));
}

void OnDeadline(uint64_t generation) {
    CompletionState& s = Completion();
    if (!s.pending || s.generation != generation || !host::Alive(s.frame)) return;
    s.pending = false;
    // The id is 0 until Request has returned, and then there is nothing to cancel.
    if (s.server && s.requestId) s.server->Cancel(s.requestId);
    if (!ViewAlive(s.frame, s.view) || !ViewShowsDoc(s.view, s.documentId) || s.view->Call(SCI_AUTOCACTIVE)) return;
    s.listShown = false;
    // An explicit request shows the word completion outright; one made by typing goes through
    // MaybeCompleteWord instead.
    if (s.isExplicit) text::ShowWordCompletion(*s.view);
    else text::MaybeCompleteWord(*s.view);
}

}  // namespace

void AskCompletion(WindowHost* frame, EditorView& view, Server* server, int triggerChar, bool isExplicit) {
    Document* doc = view.doc;
    if (!server || !doc || !doc->lsp) return;
    // The delayed sync of LspDocModified may still be waiting. Without sending the text first, the
    // position would refer to a text the server doesn't have yet.
    if (server->state == State::Running && ServedDoc(doc) && doc->changeCount != doc->lsp->syncedChange)
        server->SyncDoc(doc, false);
    CompletionState& s = Completion();
    if (s.pending && s.server && s.requestId) s.server->Cancel(s.requestId);
    // Both callbacks keep this number and compare it with the state, which is how they notice that
    // a newer request has taken over.
    const uint64_t generation = ++s.generation;
    s.pending = true;
    s.isExplicit = isExplicit;
    s.frame = frame;
    s.view = &view;
    s.documentId = doc->id;
    const int64_t caret = view.Call(SCI_GETCURRENTPOS);
    s.anchor = WordStart(view, caret);
    s.server = server->shared_from_this();
    s.requestId = 0;
    // The state and the deadline are in place before Request is called, since it may answer before
    // it returns: OnAnswer then finds pending set and can cancel the timer.
    Debounce(kTimerCompletion, kCompletionDeadlineMs, [generation] { OnDeadline(generation); });
    const json::Value params =
        CompletionParams(doc->lsp->uri, ToPosition(view, caret, server->capabilities.units), triggerChar);
    const int64_t id = server->Request("textDocument/completion", params,
                                       [generation](const Answer& answer) { OnAnswer(generation, answer); },
                                       Timeout::Background);
    // A request that could not go out has answered already (failed); only a sent one is kept.
    if (Completion().generation == generation) Completion().requestId = id;
}

// Where an item's replacement ends: at the caret, or further along the caret's line when the item's own
// range reaches past the caret (the rest of the word being completed is replaced, not doubled).
int64_t ReplacementEnd(EditorView& view, int64_t caret, int64_t rangeEnd) {
    // With the caret at 10, a range ending at 8 gives 10 and one ending at 14 on the same line
    // gives 14. An end on a later line is ignored and gives 10.
    if (rangeEnd <= caret) return caret;
    const int64_t line = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(caret));
    if (view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(rangeEnd)) != line) return caret;
    return rangeEnd;
}

}  // namespace lsp

namespace ext {

// True means the character has been dealt with, even if nothing was asked; false means that the
// server's completion has no part in it.
bool LspCharAdded(WindowHost* frame, EditorView* view, unsigned ch) {
    if (!lsp::ClientStarted || !frame || !view || !view->doc || !view->doc->lsp) return false;
    if (!TheSettings.Layouts[frame->Mode()].AutoComplete) return false;
    Document* doc = view->doc;
    if (!lsp::ServedDoc(doc) || !doc->lsp->server->capabilities.completion) return false;
    lsp::Server* server = doc->lsp->server.get();
    lsp::CompletionState& s = lsp::Completion();
    if (view->Call(SCI_AUTOCACTIVE)) {
        const bool ours = s.listShown && view->Call(SCI_AUTOCPOSSTART) == s.listStart;
        if (ours && s.listIncomplete && lsp::IsIdentifierChar(ch)) {
            // The list has to close first, because OnAnswer throws an answer away while one is
            // open.
            view->Call(SCI_AUTOCCANCEL);
            lsp::AskCompletion(frame, *view, server, 0, false);
        }
        return true;
    }
    // The range is tested before the cast, so a character above 127 can't be cut down to one that
    // looks like a trigger.
    if (ch >= 1 && ch <= 127 && server->capabilities.triggerCharacters.find(static_cast<char>(ch)) != std::string::npos) {
        lsp::AskCompletion(frame, *view, server, static_cast<int>(ch), false);
        return true;
    }
    if (!lsp::IsIdentifierChar(ch)) return false;
    const int64_t caret = view->Call(SCI_GETCURRENTPOS);
    // After "ab" the distance is 2 and nothing is asked; the next letter makes it 3 and sends a
    // request.
    if (caret - lsp::WordStart(*view, caret) < 3) return true;
    lsp::AskCompletion(frame, *view, server, 0, false);
    return true;
}

// Returns true once it has made the insertion itself, and false to leave the choice to the caller.
bool LspCompletionChosen(EditorView& view, const SCNotification& n) {
    lsp::CompletionState& s = lsp::Completion();
    if (!lsp::ClientStarted || !s.listShown || !lsp::ViewShowsDoc(&view, s.documentId) || !n.text) return false;
    if (view.Call(SCI_AUTOCPOSSTART) != s.listStart) {
        s.listShown = false;
        return false;
    }
    const std::string chosen(n.text);
    const lsp::CompletionItem* item = nullptr;
    // Labels are compared as whole strings, and if two items share one, the first in the list is
    // taken.
    for (const lsp::CompletionItem& each : s.items)
        if (each.label == chosen) {
            item = &each;
            break;
        }
    if (!item) return false;
    Document* doc = view.doc;
    const bool served = lsp::ServedDoc(doc);
    // Without a served document the server's units can't be read, so positions are taken as UTF-8.
    const lsp::Units units = served ? doc->lsp->server->capabilities.units : lsp::Units::Utf8;
    const int64_t caret = view.Call(SCI_GETCURRENTPOS);
    int64_t start = s.anchor;
    int64_t end = caret;
    if (item->hasRange) {
        // The start can't lie past the caret. Without a range of its own, the item replaces the
        // text from the anchor to the caret.
        start = std::min(caret, lsp::ToOffset(view, item->range.start, units));
        end = lsp::ReplacementEnd(view, caret, lsp::ToOffset(view, item->range.end, units));
    }
    if (view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(start)) !=
        view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(caret)))
        return false;
    const lsp::CompletionItem taken = *item;  // the list goes with the cancel
    view.Call(SCI_AUTOCCANCEL);
    s.listShown = false;

    std::vector<lsp::ByteEdit> edits;
    if (!taken.additionalEdits.empty()) {
        // Additional edits that overlap the replaced text are left out: when replacing 50 to 53,
        // an edit at 10 or one starting at 53 stays, and one from 51 to 52 goes. If the edits
        // can't be resolved, just the item itself is inserted.
        if (auto resolved = lsp::ResolveEdits(doc->Utf8Text(), taken.additionalEdits, units == lsp::Units::Utf16))
            for (lsp::ByteEdit& e : *resolved)
                if (static_cast<int64_t>(e.end) <= start || static_cast<int64_t>(e.start) >= end)
                    edits.push_back(std::move(e));
    }
    // Finds the place of the main edit among the others, so that the list stays ordered by
    // position; an edit starting at the same offset comes before it.
    size_t j = 0;
    while (j < edits.size() && static_cast<int64_t>(edits[j].start) <= start) ++j;
    // Sums how far the edits before the main one move it. Later edits don't affect the caret and
    // aren't counted.
    int64_t shift = 0;
    for (size_t i = 0; i < j; ++i)
        shift += static_cast<int64_t>(edits[i].newText.size()) - static_cast<int64_t>(edits[i].end - edits[i].start);
    edits.insert(edits.begin() + static_cast<ptrdiff_t>(j),
                 lsp::ByteEdit{static_cast<uint64_t>(start), static_cast<uint64_t>(end), taken.insertText});
    lsp::ApplyEdits(doc, edits);
    // For example, 20 bytes added at the top of the document and a 6-byte item replacing text at
    // 50 put the caret at 50 + 6 + 20 = 76, right after the inserted item.
    const int64_t at = start + static_cast<int64_t>(taken.insertText.size()) + shift;
    view.Call(SCI_SETSEL, static_cast<uptr_t>(at), at);
    return true;
}

}  // namespace ext
