// Code.Format: the server formats the selection, or the whole document when nothing is selected, and
// its edits apply as one undo step.
#include <optional>

#include <scintilla/Scintilla.h>

#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "lsp/Attach.h"
#include "lsp/Commands.h"
#include "lsp/Edits.h"
#include "lsp/Lsp.h"
#include "lsp/Messages.h"
#include "lsp/Requests.h"
#include "lsp/Server.h"
#include "shell/Host.h"

namespace lsp {

namespace {
constexpr unsigned kOutcomeMs = 5000;
}  // namespace

// Sends the request and returns; the edits are applied later, in the callback. The callback
// therefore holds its own copies of what it needs: the origin to find the window and document
// again, a weak pointer to the server, and the units the positions are counted in.
void FormatDocument(WindowHost* frame, Document* doc) {
    EditorView& view = frame->ActiveView();
    if (view.Call(SCI_GETREADONLY)) {
        ShowNotice(Tr(L"This document is read-only."), kOutcomeMs, frame);
        return;
    }
    // One flag picks both the capability checked and the method sent, so the two can't disagree.
    // With nothing selected, range below stays empty.
    const bool whole = view.Call(SCI_GETSELECTIONEMPTY) != 0;
    Server* server = ServerFor(frame, doc, whole ? &ServerCaps::formatting : &ServerCaps::rangeFormatting);
    if (!server) return;
    const Units units = server->capabilities.units;
    std::optional<Range> range;
    if (!whole)
        range = Range{ToPosition(view, view.Call(SCI_GETSELECTIONSTART), units),
                      ToPosition(view, view.Call(SCI_GETSELECTIONEND), units)};
    // Tab width and the choice of spaces over tabs come from the view, so the result matches how
    // the user's own typing indents.
    json::Value params = FormattingParams(doc->lsp->uri, range, static_cast<int>(view.Call(SCI_GETTABWIDTH)),
                                          view.Call(SCI_GETUSETABS) == 0);
    const Origin origin = Origin::Of(frame, doc);
    // Weak, so that a request still waiting doesn't keep the server alive by itself.
    std::weak_ptr<Server> kept = server->weak_from_this();
    server->Request(whole ? "textDocument/formatting" : "textDocument/rangeFormatting", std::move(params),
                    [origin, kept, units](const Answer& answer) {
                        WindowHost* frame = nullptr;
                        Document* doc = nullptr;
                        std::shared_ptr<Server> server = kept.lock();
                        // The order matters: the last test dereferences server, and Current has to
                        // fill in frame before Failed uses it.
                        if (!server || !origin.Current(frame, doc) || answer.Failed(frame, *server)) return;
                        const std::optional<std::vector<TextEdit>> read = ReadTextEdits(answer.result);
                        // No value means the list couldn't be read; an empty list is a valid
                        // answer and is reported as such below.
                        if (!read) {
                            ShowNotice(UnreadableEditText(), kServerNoticeMs, frame);
                            return;
                        }
                        const std::vector<TextEdit>& edits = *read;
                        if (edits.empty()) {
                            ShowNotice(Tr(L"Already formatted."), kOutcomeMs, frame);
                            return;
                        }
                        // Turns the server's positions into byte offsets in the current text,
                        // sorted and without overlaps as ApplyEdits needs them. If that fails the
                        // whole list is refused, so the document is never left half formatted.
                        std::optional<std::vector<ByteEdit>> resolved =
                            ResolveEdits(doc->Utf8Text(), edits, units == Units::Utf16);
                        if (!resolved) {
                            ShowNotice(Format(L"The changes don't fit {0}, so nothing was changed.", doc->DisplayName()),
                                       kServerNoticeMs, frame);
                            return;
                        }
                        ApplyEdits(doc, *resolved);
                        ShowNotice(Tr(L"Formatted."), kOutcomeMs, frame);
                    },
                    Timeout::Interactive);
}

}  // namespace lsp
