// Who last changed a line: the blame of the HEAD commit looked up through the current hunks, the
// short grey note after the caret line, the hover tip of the Git margin and the texts they show.
#include <time.h>

#include <atomic>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Marks.h"
#include "document/Styling.h"
#include "git/Git.h"
#include "git/GitWorker.h"
#include "large/HexView.h"
#include "lsp/Lsp.h"
#include "shell/Host.h"
#include "text/Compare.h"

namespace git {
namespace {

// Blame is pulled on demand: BlameLine answers from the hunks and the blame held in the document's
// GitState, or asks for the missing piece and returns kBlameAsked, and a later call gets the
// answer. The hunks come first, because they translate a line of the edited text into a line at
// HEAD, which is what the blame is indexed by. ShowLastChange turns an answer into the note and
// records it in the window's slot, and HoverText turns one into a tip. GitOnUpdateUI renews a note
// that is already there and doesn't bring up a first one.
constexpr int64_t kUnixToFileTime = 11644473600LL;

std::atomic<int64_t (*)()> g_now{nullptr};

// The language-server client shows its own note and tip on a line with a problem.
bool LspOwnsLine(WindowHost* frame, Document* doc, int64_t line) {
    return lsp::ClientStarted && doc->lsp && ext::LspActive(frame) && doc->lsp->DiagnosticAt(line) != nullptr;
}

std::wstring ShortId(const std::string& id) { return ToWide(id.substr(0, 7)); }

}  // namespace

int64_t Now() {
    auto now = g_now.load();
    return now ? now() : static_cast<int64_t>(_time64(nullptr));
}

void SetNowForTests(int64_t (*now)()) { g_now = now; }

int BlameLine(Document* doc, int64_t line, Commit* commit) {
    if (!doc || !doc->git || !doc->git->headText || line < 0) return kBlameNothing;
    GitState& state = *doc->git;
    // Hunks of an older text would map the line to the wrong commit.
    if (state.marksChangeCount != doc->changeCount) {
        RequestMarks(doc);
        return kBlameAsked;
    }
    int64_t offset = 0;
    for (const DiffHunk& hunk : state.hunks) {
        if (line < hunk.bBegin) break;
        if (line < hunk.bEnd) return kBlameNotCommitted;
        // Replaced rather than summed, since the ends already include the shift of the earlier
        // hunks. A pure deletion has bBegin equal to bEnd and just moves the offset.
        offset = static_cast<int64_t>(hunk.aEnd) - hunk.bEnd;
    }
    const int64_t headLine = line + offset;
    if (headLine < 0) return kBlameNotCommitted;
    if (state.blame) {
        const Blame& blame = *state.blame;
        // The empty line after a final line break has no entry in git's blame and ends here.
        if (headLine >= static_cast<int64_t>(blame.lineCommit.size())) return kBlameNothing;
        const int index = blame.lineCommit[static_cast<size_t>(headLine)];
        if (index < 0 || static_cast<size_t>(index) >= blame.commits.size()) return kBlameNothing;
        if (commit) *commit = blame.commits[static_cast<size_t>(index)];
        return kBlameFound;
    }
    // Without this test each further question would start git again after a failure.
    if (state.blameFailed) return kBlameNothing;
    RequestBlame(doc);
    return kBlameAsked;
}

void RequestBlame(Document* doc) {
    if (!doc || !doc->git) return;
    GitState& state = *doc->git;
    if (state.blameBusy) return;
    state.blameBusy = true;
    Request request;
    request.kind = kBlameJob;
    request.docId = doc->id;
    request.path = doc->path;
    request.program = TheSettings.Program;
    // The stored commit rather than the name HEAD, so that a commit made meanwhile can't shift the
    // blamed lines against the hunks.
    request.commit = state.commit;
    Enqueue(std::move(request));
}

std::wstring RelativeTime(int64_t time, int64_t now) {
    const int64_t d = now - time;
    struct Step {
        int64_t below;  // the step holds for d below this
        int64_t unit;
        const wchar_t* one;
        const wchar_t* many;
    };
    static const Step steps[] = {
        {3600, 60, L"1 minute ago", L"{0} minutes ago"},
        {86400, 3600, L"1 hour ago", L"{0} hours ago"},
        {1209600, 86400, L"1 day ago", L"{0} days ago"},
        {5184000, 604800, L"1 week ago", L"{0} weeks ago"},
        {31536000, 2592000, L"1 month ago", L"{0} months ago"},
        {INT64_MAX, 31536000, L"1 year ago", L"{0} years ago"},
    };
    // Covers times in the future too, where d is negative.
    if (d < 60) return Tr(L"just now");
    // The first step whose limit lies above d wins: 90000 s is below 1209600, and 90000 / 86400
    // gives 1 day. Weeks start at 14 days and months at 60.
    for (const Step& step : steps) {
        if (d >= step.below) continue;
        const int64_t n = d / step.unit;
        return n == 1 ? Tr(step.one) : Format(step.many, std::to_wstring(n));
    }
    return Tr(L"just now");
}

std::wstring AbsoluteTime(int64_t time) { return AbsoluteTime(time, TimeFormats{}); }

std::wstring AbsoluteTime(int64_t time, const TimeFormats& formats) {
    if (time < 0) time = 0;
    // Far beyond any commit, and the FILETIME below would overflow.
    if (time > 900000000000LL) return {};
    // A FILETIME counts ticks of 100 ns from 1601. At the limit above, the product is about
    // 9.12e18, just below the 2^63 from which FileTimeToSystemTime fails.
    const uint64_t ticks = static_cast<uint64_t>(time + kUnixToFileTime) * 10000000ULL;
    FILETIME file{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc{}, local{};
    if (!FileTimeToSystemTime(&file, &utc)) return {};
    if (!SystemTimeToTzSpecificLocalTime(formats.zone, &utc, &local)) return {};
    wchar_t date[128];
    wchar_t clock[64];
    // A style flag can't be combined with a format string, hence 0 when one is given.
    if (!GetDateFormatEx(nullptr, formats.date ? 0 : DATE_SHORTDATE, &local, formats.date, date, 128, nullptr))
        return {};
    if (!GetTimeFormatEx(nullptr, formats.time ? 0 : TIME_NOSECONDS, &local, formats.time, clock, 64)) return {};
    return std::wstring(date) + L" " + clock;
}

std::wstring BlameTip(const Commit& commit) {
    return ShortId(commit.id) + L"  " + commit.author + L"  " + AbsoluteTime(commit.time) + L"\n" + commit.summary;
}

std::wstring BlameLineText(const Commit& commit) {
    return ShortId(commit.id) + L"  " + commit.author + L"  " + AbsoluteTime(commit.time) + L"  " + commit.summary;
}

void ShowLastChange(WindowHost* frame) {
    if (!frame) return;
    EolNote& slot = LastChangeNote(frame);
    EditorView& view = frame->ActiveView();
    Document* doc = view.doc;
    const int64_t caret = doc ? view.SingleCaretLine() : -1;

    std::string text;
    // These tests come before BlameLine, which may queue work. When one fails the text stays
    // empty, and a note still shown is removed below.
    if (doc && doc->git && caret >= 0 && TheSettings.Blame && frame->Mode() != UiMode::Simple && !frame->DistractionFree() &&
        !ComparedDocs(frame) && !HexView::WindowOf(frame, frame->ActivePane()) && !LspOwnsLine(frame, doc, caret)) {
        Commit commit;
        switch (BlameLine(doc, caret, &commit)) {
            case kBlameAsked:
                return;  // the data is on its way; the note stays as it is
            case kBlameNotCommitted:
                text = ToUtf8(Tr(L"Not committed yet"));
                break;
            case kBlameFound:
                text = ToUtf8(Format(L"{0}, {1} - {2}", commit.author, RelativeTime(commit.time, Now()), commit.summary));
                break;
            default:
                break;
        }
        if (!text.empty()) text = view.FitAfterLine(caret, text);
    }

    // The fitted text is compared, so a note that now fits differently is drawn again, while a
    // mere repeat does nothing.
    if (text.empty() ? slot.docId == 0 : (slot.docId == doc->id && slot.line == caret && slot.text == text)) return;
    ClearNote(slot);
    if (text.empty()) return;
    {
        HostLease lease(*doc);
        EditorView& host = lease.View();
        host.Call(SCI_EOLANNOTATIONSETTEXT, static_cast<uptr_t>(caret), reinterpret_cast<sptr_t>(text.c_str()));
        host.Call(SCI_EOLANNOTATIONSETSTYLE, static_cast<uptr_t>(caret), kNoteStyle);
    }
    slot.docId = doc->id;
    slot.line = caret;
    slot.text = std::move(text);
}

std::wstring HoverText(const marks::Hover& hover) {
    const bool overMargin = hover.margin == EditorView::kMarginGit;
    if (!overMargin && !hover.onNote) return {};
    if (!hover.frame || !hover.doc || !hover.doc->git || hover.line < 0) return {};
    // Over the margin the commit tip shows even on a line with a problem.
    if (!overMargin && LspOwnsLine(hover.frame, hover.doc, hover.line)) return {};
    Commit commit;
    switch (BlameLine(hover.doc, hover.line, &commit)) {
        case kBlameNotCommitted:
            return Tr(L"Not committed yet");
        case kBlameFound:
            return BlameTip(commit);
        // This includes kBlameAsked: no tip this time, though the data has been asked for.
        default:
            return {};
    }
}

}  // namespace git

namespace ext {

void GitOnUpdateUI(WindowHost* frame) {
    if (!frame || frame->Closing() || !git::WorkerWindow()) return;
    const EolNote* slot = git::FindNote(frame);
    if (!slot || slot->docId == 0) return;
    // A long note widens the scroll range; give it back when the view is not scrolled sideways, and
    // the view's own tracking grows it again to what the lines need.
    EditorView& view = frame->ActiveView();
    if (view.Call(SCI_GETSCROLLWIDTH) > view.TextAreaWidth() && view.Call(SCI_GETXOFFSET) == 0)
        view.Call(SCI_SETSCROLLWIDTH, 1);
    git::ShowLastChange(frame);
}

}  // namespace ext
