/*
 * Carries the steps shared by requests to a language server, before and after the wait.
 * Beforehand, ServerFor picks a running server with the wanted capability and sends it pending
 * text, or shows the sentence WhyUnavailable finds; ToPosition then puts a caret into the server's
 * units. Afterwards, an Origin recorded at the time of asking tells whether the answer still fits
 * the window and text, Answer::Failed reports an error, and ToOffset leads back into the editor.
 * Offsets are bytes, while the server may count UTF-16 units, so both conversions need the units
 * agreed with that server.
 */
#include "lsp/Requests.h"

#include <algorithm>
#include <memory>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Languages.h"
#include "lsp/Attach.h"
#include "lsp/Lsp.h"
#include "lsp/Server.h"
#include "shell/App.h"
#include "shell/Host.h"

namespace lsp {

namespace {

constexpr size_t kMessageLineLength = 160;
constexpr size_t kMessageLines = 30;
constexpr size_t kFailureLength = 300;

}  // namespace

Position ToPosition(const EditorView& view, int64_t pos, Units units) {
    const sptr_t line = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(pos));
    const sptr_t start = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
    // In "aéb" the place before "b" is character 3 in UTF-8 bytes but 2 in UTF-16 units.
    const sptr_t character =
        units == Units::Utf8 ? pos - start : view.Call(SCI_COUNTCODEUNITS, static_cast<uptr_t>(start), pos);
    return Position{static_cast<int32_t>(line), static_cast<int32_t>(character)};
}

int64_t ToOffset(const EditorView& view, const Position& position, Units units) {
    // The protocol's readers give no negative values; a negative one counts as 0 here.
    const sptr_t line = std::max<int32_t>(position.line, 0);
    const sptr_t character = std::max<int32_t>(position.character, 0);
    if (line >= view.Call(SCI_GETLINECOUNT)) return view.Call(SCI_GETLENGTH);
    const sptr_t start = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
    const sptr_t end = view.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(line));
    // Serves both units: a line never has more UTF-16 units than UTF-8 bytes, so a character at or
    // past the byte length is at or past the end either way.
    if (character >= end - start) return end;
    if (units == Units::Utf8) return start + character;
    // The count can run over the line break: "éé" has 4 bytes but 2 units, so character 3 passes
    // the test above and, with another line following, lands beyond this one. The minimum brings
    // it back to the line's end.
    return std::min<sptr_t>(view.Call(SCI_POSITIONRELATIVECODEUNITS, static_cast<uptr_t>(start), character), end);
}

std::wstring MessageText(std::string_view utf8) {
    std::wstring out;
    size_t lines = 0;
    size_t at = 0;
    for (;;) {
        const size_t feed = utf8.find('\n', at);
        const std::string_view line = utf8.substr(at, feed == std::string_view::npos ? std::string_view::npos : feed - at);
        // Tested before a line is added, so exactly 30 lines pass whole and a 31st becomes "...",
        // even the empty one after a final line feed.
        if (lines == kMessageLines) {
            out += L"\n...";
            break;
        }
        if (lines) out += L'\n';
        out += SafeText(line, kMessageLineLength);
        ++lines;
        if (feed == std::string_view::npos) break;
        at = feed + 1;
    }
    return out;
}

std::wstring FirstLine(const std::wstring& text) { return text.substr(0, text.find(L'\n')); }

Origin Origin::Of(WindowHost* frame, const Document* doc) {
    return Origin{frame, doc ? doc->id : 0, doc ? doc->changeCount : 0};
}

bool Origin::Current(WindowHost*& outFrame, Document*& outDoc) const {
    outFrame = nullptr;
    outDoc = nullptr;
    // Must come first: the stored frame may point to a closed window. The document is looked up by
    // id among the open ones for the same reason.
    if (!host::Alive(frame)) return false;
    Document* found = nullptr;
    for (const std::unique_ptr<Document>& doc : OpenDocuments())
        if (doc->id == docId) found = doc.get();
    if (!found || found->changeCount != changeCount) return false;
    if (frame->ActiveView().doc != found) return false;
    outFrame = frame;
    outDoc = found;
    return true;
}

Server* ServerFor(WindowHost* frame, Document* doc, bool ServerCaps::*capability) {
    if (doc && doc->lsp && doc->lsp->server) {
        Server& server = *doc->lsp->server;
        if (server.state == State::Running && doc->lsp->opened && server.capabilities.*capability) {
            // The request that follows must be about the text on screen.
            if (doc->changeCount != doc->lsp->syncedChange) server.SyncDoc(doc, false);
            return &server;
        }
    }
    ShowNotice(WhyUnavailable(frame, doc), kServerNoticeMs, frame);
    return nullptr;
}

std::wstring WhyUnavailable(WindowHost* frame, Document* doc) {
    // The causes run from the widest to the narrowest, and the first that holds is told: the
    // setting, the kind of document, the language, then the state of the attached server.
    if (!TheSettings.LspEnabled) return Tr(L"Language servers are turned off in Preferences > Language Servers.");
    const int pane = frame->ActivePane();
    if (!doc || !Eligible(frame->View(pane)) || HexShown(frame, pane))
        return Tr(L"Language servers don't work with an Untitled, binary or large document, or in the hex view.");
    const ServerSpec* row = SpecFor(doc->language ? std::string_view(doc->language->id) : std::string_view());
    if (!row)
        return Format(L"No language server is set up for {0}.",
                      doc->language ? doc->language->displayName : Tr(L"Normal Text"));
    const wchar_t* notInstalled =
        L"{0} isn't installed, or Orvane can't find it. Preferences > Language Servers can say where it is.";
    // Not attached yet: the row's own name, whatever server the language has.
    if (!doc->lsp) return Format(notInstalled, row->name);
    const std::wstring& name = doc->lsp->serverName;
    switch (doc->lsp->Shown()) {
    case State::None:
    case State::Starting: return Format(L"{0} is still starting.", name);
    case State::NotInstalled: return Format(notInstalled, name);
    case State::OffHere: return Format(L"{0} is off in this folder. Tools > Language Server > Start Here turns it on.", name);
    case State::Restarting: return Format(L"{0} stopped, and is starting again.", name);
    case State::Stopped: return Format(L"{0} stopped working. Tools > Language Server > Restart tries again.", name);
    // Reached by a running server, which then lacks the capability asked for.
    default: return Format(L"{0} can't do that.", name);
    }
}

bool Answer::Failed(WindowHost* frame, const Server& server) const {
    if (!failed) return false;
    // The window may have closed during the wait. True is returned even when nothing can be shown,
    // so callers stop either way.
    if (!error.empty() && host::Alive(frame))
        ShowNotice(server.spec.name + L": " + SafeText(error, kFailureLength), kServerNoticeMs, frame);
    return true;
}

}  // namespace lsp
