// What the server knows about the code, read-only: the hover tip over a name (the problems of the
// line over a problem mark), Show Information at the caret, and the document's outline for the
// Function List and the palette.
#include <memory>

#include <scintilla/Scintilla.h>

#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Marks.h"
#include "languages/Symbols.h"
#include "lsp/Commands.h"
#include "lsp/Completion.h"
#include "lsp/Lsp.h"
#include "lsp/Messages.h"
#include "lsp/Requests.h"
#include "lsp/Results.h"
#include "lsp/Server.h"
#include "panels/Panel.h"
#include "panels/PanelHost.h"
#include "shell/App.h"
#include "shell/Host.h"

namespace lsp {

namespace {

constexpr int kMarginLsp = 5;
// Problem marks use the indicators 20 to 22, both ends included; HoverFor tests them one by one.
constexpr int kFirstProblemIndicator = 20;
constexpr int kLastProblemIndicator = 22;
constexpr unsigned kInfoNoticeMs = 15000;
constexpr unsigned kNothingKnownMs = 5000;

// The last word asked about and its answer. An entry holds for one document at one change count,
// and for positions from wordStart up to but not including wordEnd. The text is empty while the
// answer is pending, and stays empty when the server failed or knew nothing. The defaults of -1
// match no real position.
struct HoverCache {
    int docId = 0;
    int64_t changeCount = -1;
    int64_t wordStart = -1;
    int64_t wordEnd = -1;
    std::wstring text;
};
HoverCache& Cache() {
    static HoverCache cache;
    return cache;
}

// A server may be attached but not yet running, or running without having been told of this
// document; requests wait until both are settled.
bool ServedDoc(const Document* doc) {
    return doc && doc->lsp && doc->lsp->server && doc->lsp->server->state == State::Running && doc->lsp->opened;
}

// Callbacks keep a document's id instead of its pointer, since the document may be closed before
// the answer comes; null then tells them to drop it.
Document* DocById(int id) {
    for (const std::unique_ptr<Document>& doc : OpenDocuments())
        if (doc->id == id) return doc.get();
    return nullptr;
}

// A failed request and an answer without text both give an empty string, so callers need one test
// for "nothing to show".
std::wstring HoverAnswerText(const Answer& answer) {
    if (answer.failed) return {};
    const std::string text = HoverText(answer.result);
    return text.empty() ? std::wstring() : MessageText(text);
}

// When set, AskSymbols takes its answer from here and sends nothing to a server.
SymbolSource g_symbolSource = nullptr;

}  // namespace

void ForgetHoverCache() { Cache() = HoverCache{}; }

// Returns what can be shown right now and never waits for the server. The first hover over a word
// sends a request and returns empty; the answer fills the cache and asks for the tip again, and
// that second call finds the text in the cache.
std::wstring HoverFor(const marks::Hover& hover) {
    Document* doc = hover.doc;
    if (!doc || !doc->lsp || hover.line < 0 || !hover.frame) return {};
    if (hover.margin == kMarginLsp || hover.onNote) return doc->lsp->MessagesAt(hover.line);
    // From here on the pointer must be over text: another margin, or no position, has no word to
    // ask about.
    if (hover.margin != -1 || hover.position < 0) return {};
    EditorView& view = hover.frame->View(hover.pane);
    if (view.doc != doc) return {};
    // A problem mark wins over the word under it: its messages are at hand and need no request.
    for (int indicator = kFirstProblemIndicator; indicator <= kLastProblemIndicator; ++indicator)
        if (view.Call(SCI_INDICATORVALUEAT, static_cast<uptr_t>(indicator), hover.position))
            return doc->lsp->MessagesAt(hover.line);
    HoverCache& cache = Cache();
    // For a word at 10 to 14, positions 10 to 13 match and 14 doesn't. An empty text is returned
    // as well, so moving within a word that is pending or unknown sends no second request.
    if (cache.docId == doc->id && cache.changeCount == doc->changeCount && cache.wordStart <= hover.position &&
        cache.wordEnd > hover.position)
        return cache.text;
    if (!ServedDoc(doc) || !doc->lsp->server->capabilities.hover) return {};
    const int64_t start = view.Call(SCI_WORDSTARTPOSITION, static_cast<uptr_t>(hover.position), 1);
    const int64_t end = view.Call(SCI_WORDENDPOSITION, static_cast<uptr_t>(hover.position), 1);
    // Not on a word, for example on a space or punctuation: there is nothing to ask.
    if (start >= end) return {};
    Server* server = doc->lsp->server.get();
    // The server must have the current text before it is given a position in it.
    server->SyncIfChanged(doc);
    // Stored before the request goes out, so that further hovers over the word find the entry, and
    // so that the callback can tell whether it is still the one wanted.
    cache = HoverCache{doc->id, doc->changeCount, start, end, {}};
    const int docId = doc->id;
    const int64_t changeCount = doc->changeCount;
    server->Request("textDocument/hover",
                    PositionParams(doc->lsp->uri, ToPosition(view, hover.position, server->capabilities.units)),
                    [docId, changeCount, start](const Answer& answer) {
                        HoverCache& cache = Cache();
                        // The pointer has moved to another word, or a later hover came after an
                        // edit: this answer belongs to an entry that was replaced.
                        if (cache.docId != docId || cache.changeCount != changeCount || cache.wordStart != start)
                            return;
                        cache.text = HoverAnswerText(answer);
                        if (!cache.text.empty() && !marks::HoverTipView()) marks::ShowHover();
                    },
                    Timeout::Background);
    return {};
}

// Safe to call repeatedly: the provider is added once, so a tip doesn't get the same text twice.
void RegisterHover() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    marks::AddHoverProvider(HoverFor);
}

// Unlike HoverFor, this is the user's explicit command: it bypasses the cache, joins the line's
// problems with the server's text, and says so when there is neither.
void ShowHover(WindowHost* frame, Document* doc) {
    Server* server = ServerFor(frame, doc, &ServerCaps::hover);
    if (!server) return;
    EditorView& view = frame->ActiveView();
    const int64_t caret = view.Call(SCI_GETCURRENTPOS);
    // Read now, for the line the caret is on, and carried to the answer.
    const std::wstring problems =
        doc->lsp ? doc->lsp->MessagesAt(view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(caret))) : std::wstring();
    const Origin origin = Origin::Of(frame, doc);
    std::weak_ptr<Server> kept = server->weak_from_this();
    server->Request("textDocument/hover", PositionParams(doc->lsp->uri, ToPosition(view, caret, server->capabilities.units)),
                    [origin, kept, caret, problems](const Answer& answer) {
                        WindowHost* frame = nullptr;
                        Document* doc = nullptr;
                        if (!origin.Current(frame, doc)) return;
                        // No answer at all is not "nothing known": it says what did not happen.
                        std::shared_ptr<Server> server = kept.lock();
                        if (answer.unanswered && server && answer.Failed(frame, *server)) return;
                        // Any other failure leaves hover empty, so the line's problems are still
                        // shown if there are any.
                        const std::wstring hover = HoverAnswerText(answer);
                        std::wstring text = problems;
                        if (!text.empty() && !hover.empty()) text += L"\n\n";
                        text += hover;
                        if (text.empty()) {
                            ShowNotice(Tr(L"Nothing is known about this."), kNothingKnownMs, frame);
                            return;
                        }
                        // The tip shows the full text at the caret position of the request; the
                        // notice repeats its first line.
                        frame->ActiveView().ShowCallTip(caret, text);
                        ShowNotice(FirstLine(text), kInfoNoticeMs, frame);
                    },
                    Timeout::Interactive);
}

void SetSymbolSourceForTests(SymbolSource source) { g_symbolSource = source; }

// The kinds the outline shows: containers and types as 'c', callables as 'f'.
wchar_t SymbolKindLetter(int kind) {
    // These are the protocol's SymbolKind numbers, such as 5 for a class and 12 for a function.
    // Zero means the kind is left out.
    switch (kind) {
    case 2: case 3: case 4: case 5: case 10: case 11: case 23: return L'c';
    case 6: case 9: case 12: case 25: return L'f';
    default: return 0;
    }
}

// Items of other kinds are dropped, but the rest keep their depth as read: a function at depth 2
// stays at 2 even if its parent was left out.
std::vector<Symbol> ToSymbols(const std::vector<SymbolItem>& items) {
    std::vector<Symbol> symbols;
    for (const SymbolItem& item : items)
        if (const wchar_t kind = SymbolKindLetter(item.kind))
            symbols.push_back(Symbol{ToWide(item.name), kind, item.line, item.depth});
    return symbols;
}

// Returns the outline held now, possibly of an older text, and asks for a new one in the
// background when the text has changed since. Null means that no outline has arrived yet. Panels
// hear of a new one through SymbolsChanged.
const std::vector<Symbol>* AskSymbols(Document* doc) {
    if (g_symbolSource) return g_symbolSource(doc);
    if (!ClientStarted || !doc || !doc->lsp) return nullptr;
    LspDoc& state = *doc->lsp;
    if (doc->changeCount != state.symbolsRevision && ServedDoc(doc) && state.server->capabilities.documentSymbol &&
        !state.symbolsAsked) {
        Server* server = state.server.get();
        server->SyncIfChanged(doc);
        // One request at a time for a document: repeated calls while it is pending send nothing
        // more.
        state.symbolsAsked = true;
        const int docId = doc->id;
        const int64_t changeCount = doc->changeCount;
        server->Request("textDocument/documentSymbol", DocParams(state.uri),
                        [docId, changeCount](const Answer& answer) {
                            Document* doc = DocById(docId);
                            if (!doc || !doc->lsp) return;
                            doc->lsp->symbolsAsked = false;
                            // The old symbols and their revision stay, so the next call asks
                            // again.
                            if (answer.failed) return;
                            std::vector<SymbolItem> items;
                            ReadSymbols(answer.result, 0, items);
                            doc->lsp->symbols = ToSymbols(items);
                            // The revision asked about, not the current one. If it was 7 and the
                            // text is now at 9, the next call sees the difference and asks again.
                            doc->lsp->symbolsRevision = changeCount;
                            doc->lsp->haveSymbols = true;
                            // The outline is already out of date, so the panels aren't redrawn for
                            // it.
                            if (doc->changeCount != changeCount) return;
                            for (WindowHost* frame : host::Windows()) {
                                // Windows that show the document in neither of their two panes
                                // have nothing to update.
                                if (frame->View(0).doc != doc && frame->View(1).doc != doc) continue;
                                PanelHost* panels = frame->Panels();
                                if (!panels) continue;
                                panels->ForEachPanel([doc](Panel& panel) {
                                    if (panel.hwnd && IsWindowVisible(panel.hwnd)) panel.SymbolsChanged(doc);
                                });
                            }
                        },
                        Timeout::Background);
    }
    return state.haveSymbols ? &state.symbols : nullptr;
}

}  // namespace lsp
