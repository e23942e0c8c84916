/*
 * Turns the problems a language server publishes into what the user sees: indicators under the
 * text, margin markers, counts, and a note behind the caret's line. TakeDiagnostics parks a
 * message on its document and schedules a debounced pass; ApplyPendingDiagnostics then gives each
 * waiting document to ApplyDiagnostics, which drops messages about outdated text and redraws the
 * rest. The document's LspDoc is the shared state: the caret note and GoToProblem read the list
 * that the last apply left there. Per-window state, the note and its notice, lives in FrameUi.
 */
#include "lsp/Diagnostics.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Styling.h"
#include "git/Git.h"
#include "large/HexView.h"
#include "lsp/Lsp.h"
#include "lsp/Requests.h"
#include "lsp/Server.h"
#include "lsp/Uri.h"
#include "lsp/Worker.h"
#include "shell/App.h"
#include "shell/Host.h"

// A lower number is more severe, and the strict comparison keeps the first of equals. Severities
// above 3 are passed over, so hints give no caret note. The result points into diagnostics and
// dangles once the list is replaced or cleared.
const lsp::DocDiagnostic* LspDoc::DiagnosticAt(int64_t line) const {
    const lsp::DocDiagnostic* best = nullptr;
    for (const lsp::DocDiagnostic& d : diagnostics)
        if (d.line == line && d.severity <= 3 && (!best || d.severity < best->severity)) best = &d;
    return best;
}

// Unlike DiagnosticAt this takes hints too. The messages follow the list's order, which
// ApplyDiagnostics sorts so that the most severe of a line comes first.
std::wstring LspDoc::MessagesAt(int64_t line) const {
    std::wstring out;
    for (const lsp::DocDiagnostic& d : diagnostics)
        if (d.line == line) out += (out.empty() ? L"" : L"\n\n") + d.message;
    return out;
}

namespace lsp {

namespace {

constexpr unsigned kNoticeMs = 5000;
constexpr unsigned kProblemNoticeMs = 15000;
const int kIndicators[] = {kIndicatorDiagnosticError, kIndicatorDiagnosticWarning, kIndicatorDiagnosticInfo};

// Counts up and is not wound back, so no two windows share a debounce id, even after one of them
// was forgotten and given a new id.
uint64_t g_nextFrameTimer = kFrameTimerBase;

// Whatever is neither 1 nor 2 falls to the info indicator, hints included.
int IndicatorFor(int severity) {
    return severity == 1 ? kIndicatorDiagnosticError : severity == 2 ? kIndicatorDiagnosticWarning : kIndicatorDiagnosticInfo;
}

int MarkerFor(int severity) {
    return severity == 1 ? kMarkerDiagnosticError : severity == 2 ? kMarkerDiagnosticWarning : kMarkerDiagnosticInfo;
}

// Scintilla clears a range for the current indicator only, so each one is made current first.
void ClearIndicators(EditorView& view) {
    const sptr_t length = view.Call(SCI_GETLENGTH);
    for (int indicator : kIndicators) {
        view.Call(SCI_SETINDICATORCURRENT, static_cast<uptr_t>(indicator));
        view.Call(SCI_INDICATORCLEARRANGE, 0, length);
    }
}

Units UnitsOf(const Document* doc) {
    return doc->lsp && doc->lsp->server ? doc->lsp->server->capabilities.units : Units::Utf8;
}

}  // namespace

FrameUi* FrameState(WindowHost* frame) {
    FrameUi* ui = PartState(frame);
    if (ui && ui->note.timer == 0) ui->note.timer = static_cast<UINT_PTR>(g_nextFrameTimer++);
    return ui;
}

// Goes through PartState, since FrameState would hand out a timer id just to forget it. The
// debounce and the note are ended before the reset, which wipes the id and the note's document and
// line.
void ForgetFrameState(WindowHost* frame) {
    FrameUi* ui = PartState(frame);
    if (!ui || ui->note.timer == 0) return;
    CancelDebounce(ui->note.timer);
    ui->note.Clear();
    *ui = FrameUi{};
}

void ForgetFrameStates() {
    for (WindowHost* frame : host::Windows()) ForgetFrameState(frame);
}

void TakeDiagnostics(Server& server, PublishedDiagnostics published) {
    const std::wstring path = UriToPath(published.uri);
    if (path.empty()) return;
    Document* doc = TheApp.FindDoc(FullPath(path));
    if (!doc || !doc->lsp || doc->lsp->server.get() != &server) return;
    // A message about another version than the one last sent is stale.
    if (published.version && *published.version != doc->lsp->version) return;
    // A later message replaces one still waiting: each publication carries the document's full
    // list, so nothing needs merging, and an empty list means the problems are gone.
    doc->lsp->pending = std::move(published);
    Debounce(kTimerDiagnostics, kDiagnosticsDelayMs, ApplyPendingDiagnostics);
}

// The documents are gathered first, so that the walk over the open documents is finished before
// any drawing begins.
void ApplyPendingDiagnostics() {
    std::vector<Document*> waiting;
    for (const std::unique_ptr<Document>& doc : OpenDocuments())
        if (doc->lsp && doc->lsp->pending) waiting.push_back(doc.get());
    for (Document* doc : waiting) ApplyDiagnostics(doc);
}

void ApplyDiagnostics(Document* doc) {
    if (!doc || !doc->lsp || !doc->lsp->pending) return;
    LspDoc& state = *doc->lsp;
    // Taken out before the checks below, so a message that is dropped is not tried again on the
    // next pass.
    PublishedDiagnostics published = std::move(*state.pending);
    state.pending.reset();
    // The text the message speaks of is not the text on screen: the next sync brings a newer one.
    if (!state.server || state.syncedChange != doc->changeCount) return;

    std::vector<std::array<int32_t, 5>> fingerprint;
    for (const Diagnostic& d : published.diagnostics)
        fingerprint.push_back({d.range.start.line, d.range.start.character, d.range.end.line, d.range.end.character,
                               d.severity});
    // Skips the redraw when the same ranges are already drawn for this very text. After an edit
    // appliedChange differs, and even equal ranges are drawn anew, because indicators move with
    // the text.
    if (state.drawn == !fingerprint.empty() && fingerprint == state.fingerprint && state.appliedChange == doc->changeCount)
        return;

    const Units units = state.server->capabilities.units;
    std::vector<DocDiagnostic> list;
    {
        HostLease lease(*doc);
        EditorView& view = lease.View();
        ClearIndicators(view);
        const int32_t lastLine = static_cast<int32_t>(view.Call(SCI_GETLINECOUNT) - 1);
        for (const Diagnostic& d : published.diagnostics) {
            DocDiagnostic kept;
            kept.line = std::min(d.range.start.line, lastLine);
            kept.severity = d.severity;
            kept.range = d.range;
            kept.message = MessageText(d.message);
            kept.data = d.raw;
            list.push_back(std::move(kept));

            sptr_t start = ToOffset(view, d.range.start, units);
            sptr_t end = ToOffset(view, d.range.end, units);
            if (start >= end) {
                // An empty range marks one character: the one after it, else the one before it.
                const sptr_t line = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(start));
                // With "ab" at offsets 0 to 2, an empty range at 1 marks 1 to 2, and one at the
                // line's end, 2, also marks 1 to 2. The position calls step over whole characters,
                // so a multibyte one is not split.
                if (start < view.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(line))) {
                    end = view.Call(SCI_POSITIONAFTER, static_cast<uptr_t>(start));
                } else if (start > view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line))) {
                    end = start;
                    start = view.Call(SCI_POSITIONBEFORE, static_cast<uptr_t>(start));
                }
            }
            // On an empty line there is nothing to underline, but the problem is already in the
            // list and still gets its marker and note.
            if (start >= end) continue;
            view.Call(SCI_SETINDICATORCURRENT, static_cast<uptr_t>(IndicatorFor(d.severity)));
            view.Call(SCI_INDICATORFILLRANGE, static_cast<uptr_t>(start), end - start);
        }
    }
    std::stable_sort(list.begin(), list.end(), [](const DocDiagnostic& a, const DocDiagnostic& b) {
        return a.line != b.line ? a.line < b.line : a.severity < b.severity;
    });
    state.errors = 0;
    state.warnings = 0;
    marks::MarkerList markers;
    int64_t lastMarked = -1;
    for (const DocDiagnostic& d : list) {
        if (d.severity == 1) ++state.errors;
        if (d.severity == 2) ++state.warnings;
        if (d.severity >= 1 && d.severity <= 3 && d.line != lastMarked) {
            markers.push_back({d.line, MarkerFor(d.severity)});
            lastMarked = d.line;
        }
    }
    marks::SetMarkers(doc, kMarkerMaskDiagnostics, markers);
    state.diagnostics = std::move(list);
    state.fingerprint = std::move(fingerprint);
    state.drawn = !state.fingerprint.empty();
    state.appliedChange = doc->changeCount;
    // Comes after the new list is stored, because the caret note is looked up in it.
    RefreshCaretNotes(doc);
    UpdateAllStatus();
}

void ClearDiagnostics(Document* doc) {
    if (!doc || !doc->lsp) return;
    LspDoc& state = *doc->lsp;
    state.pending.reset();
    state.diagnostics.clear();
    state.fingerprint.clear();
    state.errors = 0;
    state.warnings = 0;
    // Documents with nothing drawn need no view. With the fingerprint emptied and drawn false, the
    // next message that holds problems is drawn even if it equals the last.
    if (state.drawn) {
        {
            HostLease lease(*doc);
            ClearIndicators(lease.View());
        }
        marks::SetMarkers(doc, kMarkerMaskDiagnostics, {});
        state.drawn = false;
    }
    RefreshCaretNotes(doc);
    UpdateAllStatus();
}

void UpdateCaretNote(WindowHost* frame) {
    FrameUi* state = FrameState(frame);
    if (!state) return;
    FrameUi& ui = *state;
    const int pane = frame->ActivePane();
    EditorView& view = frame->View(pane);
    Document* doc = view.doc;
    const int64_t line = view.SingleCaretLine();
    std::wstring notice;
    std::string note;
    if (doc && doc->lsp && line >= 0 && ext::LspActive(frame) && !HexView::WindowOf(frame, pane)) {
        if (const DocDiagnostic* d = doc->lsp->DiagnosticAt(line)) {
            notice = FirstLine(d->message);
            note = view.FitAfterLine(line, ToUtf8(notice));
        }
    }
    // A docId of 0 means that no note is up. The note is touched only when it appears, goes, or
    // differs in document, line or text.
    const bool change = note.empty() ? ui.note.docId != 0
                                     : !(ui.note.docId == doc->id && ui.note.line == line && ui.note.text == note);
    if (change) {
        // Must run while the fields still name the old document and line.
        ui.note.Clear();
        if (!note.empty()) {
            ui.note.docId = doc->id;
            ui.note.line = line;
            ui.note.text = note;
        }
        // Git's note of the line gives way to this one, and comes back after it.
        if (git::WorkerWindow() && !frame->Closing()) {
            // A line holds a single end-of-line annotation, so Git's turn comes before this note's
            // text is set.
            git::LastChangeNote(frame).Clear();
            git::ShowLastChange(frame);
        }
        if (!note.empty()) {
            view.Call(SCI_EOLANNOTATIONSETTEXT, static_cast<uptr_t>(line), reinterpret_cast<sptr_t>(note.c_str()));
            view.Call(SCI_EOLANNOTATIONSETSTYLE, static_cast<uptr_t>(line), kNoteStyle);
        }
    }
    // Moving between lines with the same message does not repeat the notice; leaving for a line
    // without a problem empties it, so coming back shows it again.
    if (notice != ui.notice) {
        ui.notice = notice;
        if (!notice.empty()) frame->Notify(notice, kNoticeMs);
    }
}

void RefreshCaretNotes(Document* doc) {
    for (WindowHost* frame : host::Windows())
        if (!frame->Closing() && frame->ActiveView().doc == doc) UpdateCaretNote(frame);
}

void GoToProblem(WindowHost* frame, Document* doc, bool backwards) {
    if (!doc || !doc->lsp) {
        frame->Notify(Tr(L"No problems in this document."), kNoticeMs);
        return;
    }
    const Units units = UnitsOf(doc);
    EditorView& view = frame->ActiveView();
    struct Stop {
        int64_t position;
        const DocDiagnostic* diagnostic;
    };
    std::vector<Stop> stops;
    for (const DocDiagnostic& d : doc->lsp->diagnostics)
        if (d.severity >= 1 && d.severity <= 3)
            stops.push_back({ToOffset(view, Position{d.line, d.range.start.character}, units), &d});
    if (stops.empty()) {
        frame->Notify(Tr(L"No problems in this document."), kNoticeMs);
        return;
    }
    std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) { return a.position < b.position; });
    const int64_t caret = view.Call(SCI_GETCURRENTPOS);
    size_t index = 0;
    bool wrapped = false;
    if (!backwards) {
        // Strictly after the caret, so repeated calls move on: with stops at 10, 50 and 90 and the
        // caret at 50, this finds 90, and from 90 it wraps to 10.
        auto next = std::find_if(stops.begin(), stops.end(), [caret](const Stop& s) { return s.position > caret; });
        wrapped = next == stops.end();
        index = wrapped ? 0 : static_cast<size_t>(next - stops.begin());
    } else {
        auto before = std::find_if(stops.rbegin(), stops.rend(), [caret](const Stop& s) { return s.position < caret; });
        wrapped = before == stops.rend();
        // Turns the reverse distance into a forward index: of those three stops, 10 lies 2 from
        // the back, giving 3 - 1 - 2 = 0.
        index = wrapped ? stops.size() - 1 : stops.size() - 1 - static_cast<size_t>(before - stops.rbegin());
    }
    const Stop& stop = stops[index];
    view.GoToLine(stop.diagnostic->line);
    view.SetSel(stop.position, stop.position);
    const std::wstring message = FirstLine(stop.diagnostic->message);
    frame->Notify(wrapped ? Format(L"Problem {0} of {1}  (wrapped around): {2}", index + 1, stops.size(), message)
                          : Format(L"Problem {0} of {1}: {2}", index + 1, stops.size(), message),
                  kProblemNoticeMs);
}

}  // namespace lsp
