// The window's hooks into large-file mode: the commands it carries out itself (copy, go to,
// following the end, the summary, loading the whole file to edit), the commands it refuses and their
// words, the status-bar texts, the notice of a first activation, and reloading from disk.
#include <algorithm>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "large/LargeBar.h"
#include "large/LargeFile.h"
#include "large/LargeRead.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Host.h"

namespace {

constexpr int kNoticeMs = 5000;
constexpr int kLongNoticeMs = 8000;

// The refusals: every id from first to last (inclusive) and the English text of its notice.
enum class Refusal { None, Save, Print, OneView, ReadOnly };
struct BlockedRange {
    int first;
    int last;
    Refusal refusal;
};
// The first range that holds an id decides, and a single command has equal ends. Id 1030 lies in
// 1029 to 1031 and is refused as read-only, while 1032 lies in no range and passes.
constexpr BlockedRange kBlocked[] = {
    {1007, 1009, Refusal::Save},      {1022, 1022, Refusal::Print},     {1181, 1183, Refusal::OneView},
    {1029, 1031, Refusal::ReadOnly},  {1033, 1034, Refusal::ReadOnly},  {1040, 1086, Refusal::ReadOnly},
    {1093, 1093, Refusal::ReadOnly},  {1095, 1096, Refusal::ReadOnly},  {1112, 1131, Refusal::ReadOnly},
    {1158, 1158, Refusal::ReadOnly},  {1200, 1202, Refusal::ReadOnly},  {1206, 1252, Refusal::ReadOnly},
    {1274, 1274, Refusal::ReadOnly},  {1276, 1276, Refusal::ReadOnly},  {1278, 1278, Refusal::ReadOnly},
    {1282, 1283, Refusal::ReadOnly},  {1304, 1306, Refusal::ReadOnly},  {5500, 5599, Refusal::ReadOnly},
    {5850, 5949, Refusal::ReadOnly},
};

Refusal RefusalOf(int id) {
    for (const BlockedRange& range : kBlocked)
        if (id >= range.first && id <= range.last) return range.refusal;
    return Refusal::None;
}

// The active pane's view when its document is in large-file mode and is the window's active document.
EditorView* ActiveLargeView(WindowHost* frame) {
    // The last test requires the window's active document to be the one in the active view, so
    // commands do not act on a pane that is out of step with it.
    if (!frame) return nullptr;
    EditorView& view = frame->ActiveView();
    if (!view.doc || !view.doc->largeFile || frame->ActiveDoc() != view.doc) return nullptr;
    return &view;
}

// The two texts use different placeholders: counting takes a %d for the percentage, counted a {0}
// for the final number of lines.
std::wstring LinesText(const LargeFile& lf, const wchar_t* counting, const wchar_t* counted) {
    if (!lf.CountingComplete()) return Sprintf(Tr(counting), lf.CountedPercent());
    return ::Format(counted, FormatNumber(lf.KnownLineCount()));
}

void Summary(WindowHost* frame, Document* doc, const LargeFile& lf) {
    frame->Notify(doc->DisplayName() + L": " + FormatSize(lf.size) + L", " +
                      LinesText(lf, L"lines still being counted (%d%%)", L"{0} lines") + L", " +
                      EncodingName(doc->encoding) + L", " + LineEndingName(doc->eolMode) + L".",
                  kLongNoticeMs);
}

void Monitor(WindowHost* frame, EditorView& view, Document* doc) {
    // The flag is turned over first, so everything after it reads the new state: the jump to the
    // end happens only when following starts, and the notice names the state now in force.
    doc->monitoring = !doc->monitoring;
    if (doc->monitoring) doc->largeFile->GoEnd(view);
    frame->Notify(::Format(doc->monitoring ? L"Following the end of {0} as it grows." : L"No longer following the end of {0}.",
                         doc->DisplayName()),
                  kNoticeMs);
    LargeFile::RefreshBar(frame, frame->ActivePane());
}

// The name Load to Edit asks about: the title, the remote file's name, the file name, or "Untitled n".
std::wstring QuestionName(const Document* doc) {
    if (!doc->title.empty()) return doc->title;
    if (!doc->path.empty() && !doc->remote) return FileName(doc->path);
    return doc->DisplayName();
}

}  // namespace

bool LargeFile::Blocked(WindowHost* frame, int id) {
    if (!frame) return false;
    const Document* doc = frame->ActiveDoc();
    if (!doc || !doc->largeFile) return false;
    // The same command splits and un-splits, so it is refused only while the window has a single
    // view.
    if (id == cmd::ViewSplit && frame->Split()) return false;  // un-splitting stays possible
    return RefusalOf(id) != Refusal::None;
}

std::wstring LargeFile::BlockedText(int id) {
    switch (RefusalOf(id)) {
    case Refusal::Save:
        return Tr(L"Large-file mode is read-only, so there is nothing to save. File > Edit Whole File loads the file for "
                  L"editing.");
    case Refusal::Print: return Tr(L"Printing isn't available in large-file mode.");
    case Refusal::OneView: return Tr(L"A file in large-file mode is shown in one view only.");
    case Refusal::ReadOnly: return Tr(L"Large-file mode is read-only. File > Edit Whole File loads the file for editing.");
    case Refusal::None: break;
    }
    return {};
}

// True means the command is finished here, whether carried out or refused with a notice; false
// leaves it to the window. The switch comes before the table of refusals, so an id found in both
// is carried out.
bool LargeFile::Command(WindowHost* frame, int id) {
    EditorView* view = ActiveLargeView(frame);
    if (!view) return false;
    Document* doc = view->doc;
    LargeFile& lf = *doc->largeFile;
    switch (id) {
    case cmd::EditCopy: Copy(frame, lf, *view); return true;
    case cmd::EditSelectAll:
        frame->Notify(Tr(L"Select All isn't available in large-file mode: the file is read from disk a part at a time."),
                      kNoticeMs);
        return true;
    // Turning read-only off and editing the whole file both need the full text in memory, so they
    // share one path.
    case cmd::EditReadOnly:
    case cmd::FileEditWholeFile: LoadToEdit(frame, doc); return true;
    case cmd::SearchGoTo: GoTo(frame, *view, lf, false); return true;
    case cmd::SearchGoToOffset: GoTo(frame, *view, lf, true); return true;
    case cmd::ViewMonitor: Monitor(frame, *view, doc); return true;
    case cmd::ViewSummary: Summary(frame, doc, lf); return true;
    default: break;
    }
    if (!Blocked(frame, id)) return false;
    frame->Notify(BlockedText(id), kNoticeMs);
    return true;
}

void LargeFile::Copy(WindowHost* frame, LargeFile& lf, EditorView& view) {
    // Several selections or a rectangle do not form one range of file offsets, so the control
    // copies them from its loaded text.
    if (view.Call(SCI_GETSELECTIONS) > 1 || view.Call(SCI_SELECTIONISRECTANGLE)) {
        view.Call(SCI_COPY);
        return;
    }
    uint64_t from = 0, to = 0, first = 0, last = 0;  // the range and its entries
    if (view.SelectionEmpty()) {
        if (!TheSettings.CopyLineWhenNoSelection || lf.entries.empty()) return;
        // The caret's line is clamped to the last entry, as the control can have one more line
        // than there are entries.
        first = last = std::min<uint64_t>(static_cast<uint64_t>(view.Call(SCI_LINEFROMPOSITION, view.Call(SCI_GETCURRENTPOS))),
                                          lf.entries.size() - 1);
        from = lf.entries[first].offset;
        to = from + lf.entries[first].length;
    } else {
        const sptr_t start = view.Call(SCI_GETSELECTIONSTART), end = view.Call(SCI_GETSELECTIONEND);
        // Selection positions become file offsets, and the text is then read from the file again
        // instead of from the control.
        from = lf.OffsetOf(view, start);
        to = lf.OffsetOf(view, end);
        first = static_cast<uint64_t>(view.Call(SCI_LINEFROMPOSITION, start));
        last = static_cast<uint64_t>(view.Call(SCI_LINEFROMPOSITION, end));
    }
    if (to <= from) return;
    Chunk chunk;
    std::wstring text;
    auto append = [&](uint64_t a, uint64_t b) {
        lf.ReadChunk(chunk, a, b - a);
        std::wstring part;
        // Bytes past the last whole code unit are left out before decoding: 7 bytes with a unit of
        // 2 decode as 6.
        large::DecodeToWide(chunk.bytes.data(), chunk.bytes.size() - chunk.bytes.size() % lf.format.unit, lf.format, part);
        text += part;
    };
    if (!lf.filter) {
        // The file's bytes: the pieces of a long line join without the breaks the view puts between them.
        append(from, to);
    } else {
        // Only the shown lines in the range; a line the view cut short ends with the document's break.
        const int eol = view.doc ? view.doc->eolMode : SC_EOL_CRLF;
        last = std::min<uint64_t>(last, lf.entries.empty() ? 0 : lf.entries.size() - 1);
        for (uint64_t k = first; k <= last && k < lf.entries.size(); ++k) {
            const Entry& e = lf.entries[k];
            // Only the overlap of the entry and the selection is read. A selection from 100 to 180
            // and an entry at 90 with length 40 give 100 to 130.
            const uint64_t a = std::max(from, e.offset), b = std::min(to, e.offset + e.length);
            if (b > a) append(a, b);
            // A break goes in only where the entry ends its line, so the pieces of a long line run
            // together, and the last entry gets none.
            if (e.lineEnd && k != last) text += eol == SC_EOL_CR ? L"\r" : eol == SC_EOL_LF ? L"\n" : L"\r\n";
        }
    }
    if (!text.empty()) SetClipboardText(frame->Window(), text);
}

void LargeFile::LoadToEdit(WindowHost* frame, Document* doc) {
    if (!frame || !doc || !doc->largeFile) return;
    const LargeFile& lf = *doc->largeFile;
    OpenRequest request;
    request.path = doc->path;
    // An encoding that was forced on the large file is passed on, so the full load reads the bytes
    // the same way.
    if (lf.forced) {
        request.encoding = *lf.forced;
        request.encodingGiven = true;
    }
    // Without this flag the request could end in large-file mode again.
    request.noLargeFile = true;

    MEMORYSTATUSEX memory{sizeof(memory)};
    GlobalMemoryStatusEx(&memory);
    const std::wstring instruction = ::Format(L"Load all of {0} ({1}) to edit it?", QuestionName(doc), FormatSize(lf.size));
    const std::wstring content =
        ::Format(L"Editing needs about {0} of memory ({1} is free now), and a file this size takes a while to open. "
                 L"Large-file mode views, finds and copies without it.",
                 FormatSize(2 * lf.size), FormatSize(memory.ullAvailPhys));
    // The question runs a message loop in which tabs and windows can close. The kept reference is
    // compared with doc afterwards, before the pointer is used again.
    const KeptDoc kept(doc);
    if (dialogs::Ask(frame->Window(), instruction, content, {Tr(L"&Load to Edit")}) != 0) return;
    // The window or the document may have closed while the question was open.
    if (!host::Alive(frame) || kept.Get() != doc) return;

    // Another window that shows the file would keep this document alive: refuse before closing anything.
    for (WindowHost* other : host::Windows()) {
        if (other == frame) continue;
        for (Document* shown : other->OpenDocs()) {
            // Paths are compared without regard to case, and documents without a path are passed
            // over.
            if (!shown->path.empty() && _wcsicmp(shown->path.c_str(), request.path.c_str()) == 0) {
                frame->Notify(Tr(L"Close the file in your other Orvane windows first."), kNoticeMs);
                return;
            }
        }
    }
    // The document can have a tab in both panes, so both are tried; a close that does not succeed
    // ends the loop.
    for (int pane = 1; pane >= 0; --pane) {
        const int index = frame->TabIndexOf(pane, doc);
        if (index >= 0 && !frame->CloseTab(pane, index, false)) break;
    }
    // A document still found under this path was not released by the closing above, so the load
    // stops here instead of opening the path beside it.
    if (TheApp.FindDoc(request.path)) {
        frame->Notify(Tr(L"Close the file in your other Orvane windows first."), kNoticeMs);
        return;
    }
    // The load runs on this thread, so the wait cursor stays until it returns. The earlier cursor
    // is put back before either the document or the error is shown.
    HCURSOR cursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    std::wstring error;
    Document* opened = TheApp.OpenPath(request, error);
    SetCursor(cursor);
    if (opened) {
        frame->ShowDoc(opened, true, frame->ActivePane(), true);
        return;
    }
    dialogs::ShowError(frame->Window(), ::Format(L"Could not open {0}", FileName(request.path)), error);
}

bool LargeFile::StatusFields(WindowHost* frame, std::wstring& position, std::wstring& extra) {
    if (!frame) return false;
    EditorView& view = frame->ActiveView();
    if (!view.doc || !view.doc->largeFile || view.doc->largeFile->entries.empty()) return false;
    const LargeFile& lf = *view.doc->largeFile;
    const sptr_t caret = view.Call(SCI_GETCURRENTPOS);
    // The caret can stand on a line past the last entry, so the index is held to the entries.
    const uint64_t k = std::min<uint64_t>(static_cast<uint64_t>(view.Call(SCI_LINEFROMPOSITION, caret)), lf.entries.size() - 1);
    int64_t column = view.Call(SCI_GETCOLUMN, caret) + 1;
    // The pieces of a long line before the caret's add their columns.
    uint64_t i = k;
    // A cut entry continues in the next one, so the walk goes back to the piece where the line
    // begins. With two earlier pieces of 4000 columns and the caret at column 5 of the third, the
    // column shown is 8005.
    while (i > 0 && lf.entries[i - 1].cut) {
        column += view.Call(SCI_GETCOLUMN, view.Call(SCI_GETLINEENDPOSITION, i - 1));
        --i;
    }
    // If the walk stopped above entry 0, the start of the line is loaded. At entry 0 the column is
    // known only when that entry begins a line; otherwise a question mark stands in for it.
    const bool known = i > 0 || lf.firstAtLineStart;
    const std::wstring columnText = known ? FormatNumber(column) : L"?";
    // EntryLine answers 0 while the line's number is not known yet; the counting progress is shown
    // in its place.
    if (const uint64_t line = lf.EntryLine(k))
        position = ::Format(L"Ln {0}, Col {1}", FormatNumber(static_cast<int64_t>(line)), columnText);
    else
        position = Sprintf(Tr(L"Ln ? (%d%%), Col %s"), lf.CountedPercent(), columnText.c_str());
    extra = ::Format(L"Size {0}", FormatSize(lf.size)) + L"  " +
            LinesText(lf, L"Counting lines %d%%", L"Lines {0}");
    return true;
}

// Brings both panes up to date: it compares the bars with what the panes need, refills views
// marked stale and gives the one-time notice.
void LargeFile::Activated(WindowHost* frame) {
    if (!frame) return;
    bool relayout = false;
    for (int pane = 0; pane < 2; ++pane) {
        EditorView& view = frame->View(pane);
        LargeFile* lf = view.doc && view.hwnd ? view.doc->largeFile.get() : nullptr;
        const bool wanted = lf && (pane == 0 || frame->Split());
        const LargeBar* bar = LargeBar::For(frame, pane, false);
        // The style bit tells whether the bar itself is shown; IsWindowVisible would also answer
        // false under a hidden parent.
        const bool shown = bar && bar->hwnd && (GetWindowLongPtrW(bar->hwnd, GWL_STYLE) & WS_VISIBLE);
        if (shown != wanted) relayout = true;
        if (!lf) continue;
        // The mark is cleared before refilling, so a refill happens once per change. Without a
        // filter the text is loaded again around the first loaded entry, or from the start of the
        // data when none is loaded. With a filter, a view that has not been moved is refreshed,
        // and a moved one returns to its first rank if lines are shown.
        if (lf->stale) {
            lf->stale = false;
            if (!lf->filter)
                lf->Fill(view, lf->entries.empty() ? lf->format.dataStart : lf->LineStartBefore(lf->entries.front().offset),
                         false, kSideLines, kSideLines);
            else if (!lf->viewMoved)
                lf->RefreshFiltered(view, true);
            else if (lf->shownLines > 0)
                lf->ShowFiltered(view, lf->firstEntryRank, false, kSideLines, kSideLines);
        }
        // The notice waits until the document is the window's active one, so a file in the other
        // pane does not use it up unseen.
        if (!lf->noticeShown && frame->ActiveDoc() == view.doc) {
            lf->noticeShown = true;
            frame->Notify(::Format(L"Large-file mode ({0}): read-only, read from disk as you scroll.", FormatSize(lf->size)),
                          kLongNoticeMs);
        }
    }
    // Both panes are checked before a single layout, which is skipped when the bars already match.
    if (relayout) frame->Layout();
}

// False has two meanings: the document is not in large-file mode, with nothing shown, or reopening
// failed and the error was already reported. Without a frame the error dialog has no owner window.
bool LargeFile::Reload(WindowHost* frame, Document* doc, std::optional<Encoding> encoding) {
    if (!doc || !doc->largeFile) return false;
    std::wstring error;
    if (doc->largeFile->Reopen(encoding, error)) return true;
    dialogs::ShowError(frame ? frame->Window() : nullptr, ::Format(L"Could not reload {0}", doc->DisplayName()), error);
    return false;
}
