// Find All, the window's handler of the Find in Files batches, and the stepping through the listed
// hits (F4, Shift+F4): what goes into the Find Results panel and in which words.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include <scintilla/Scintilla.h>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "panels/FindResults.h"
#include "search/Find.h"
#include "search/FindDialog.h"
#include "search/FindInFiles.h"
#include "search/Search.h"
#include "shell/App.h"
#include "shell/Host.h"

namespace {

constexpr int kNoticeMs = 5000;
constexpr int kProgressNoticeMs = 10000;
constexpr size_t kMaxDocHits = 5000;
constexpr size_t kShownNameLength = 260;

struct DocHit {
    int64_t line;
    std::string text;
    int64_t start, end;
};

uint64_t (*g_turnClock)() = nullptr;

// Milliseconds on the clock of the window's turns at the batches.
uint64_t TurnNow() { return g_turnClock ? g_turnClock() : GetTickCount64(); }

unsigned PanelCount(int64_t n) { return static_cast<unsigned>(std::clamp<int64_t>(n, 0, UINT_MAX)); }
long long Arg(int64_t n) { return static_cast<long long>(n); }

// A file's name as it may be shown: names from disk can hold anything.
std::wstring ShownName(const std::wstring& path) { return SafeText(ToUtf8(FileName(path)), kShownNameLength); }

// One of the four forms "one/one", "one/many", "many/one", "many/many".
const wchar_t* Form(bool firstOne, bool secondOne, const wchar_t* oneOne, const wchar_t* oneMany,
                    const wchar_t* manyOne, const wchar_t* manyMany) {
    return firstOne ? (secondOne ? oneOne : oneMany) : (secondOne ? manyOne : manyMany);
}

// The first few of the files, by name, and how many more there are.
std::wstring NameList(const std::vector<std::wstring>& paths) {
    constexpr size_t kNamed = 5;
    std::vector<std::wstring> names;
    for (size_t i = 0; i < paths.size() && i < kNamed; ++i) names.push_back(ShownName(paths[i]));
    std::wstring list = Join(names, L", ");
    if (paths.size() > kNamed) list += L" " + Format(L"and {0} more", paths.size() - kNamed);
    return list;
}

// What a stopped run says: Replace in Files names the files it changed before it stopped, and that no
// other file was written.
std::wstring StoppedSentence(const FindBatch& b) {
    if (!b.replace) return Tr(L"Stopped before the end.");
    const size_t changed = b.changedPaths.size();
    if (changed == 0) return Tr(L"Stopped before the end: no file was changed.");
    if (changed == 1) return Format(L"Stopped before the end: only {0} was changed.", ShownName(b.changedPaths[0]));
    return Format(L"Stopped before the end: only these {0} files were changed: {1}.", changed, NameList(b.changedPaths));
}

// The sentences a done batch adds to its header and notice, in order.
std::vector<std::wstring> DoneSentences(const FindBatch& b) {
    struct Row {
        int64_t count;
        const std::wstring& first;
        const wchar_t* one;   // {0} the file
        const wchar_t* many;  // {0} the count, {1} the first file
    };
    const Row rows[] = {
        {b.tooComplexCount, b.firstTooComplex, L"Skipped {0}: the regular expression is too complex for a line in it.",
         L"Skipped {0} files, first {1}: the regular expression is too complex for a line in each."},
        {b.leftCount, b.firstLeft,
         L"Left {0} as it was: it has bytes that aren't valid in its encoding, and writing it would change them.",
         L"Left {0} files as they were, first {1}: each has bytes that aren't valid in its encoding, and writing it "
         L"would change them."},
        {b.lossyCount, b.firstLossy,
         L"Left {0} as it was: its encoding can't hold the replacement, and writing it would lose characters.",
         L"Left {0} files as they were, first {1}: their encodings can't hold the replacement, and writing them "
         L"would lose characters."},
        {b.changedCount, b.firstChanged,
         L"Left {0} as it was: another program changed it while it was searched.",
         L"Left {0} files as they were, first {1}: another program changed them while they were searched."},
        {b.unwritableCount, b.firstUnwritable, L"Couldn't write {0}: it is as it was.",
         L"Couldn't write {0} files, first {1}: they are as they were."},
        {b.tooLargeCount, b.firstTooLarge, L"Skipped {0}: it is larger than 256 MiB.",
         L"Skipped {0} files larger than 256 MiB, first {1}."},
    };
    std::vector<std::wstring> sentences;
    for (const Row& row : rows) {
        if (row.count <= 0) continue;
        sentences.push_back(row.count == 1 ? Format(row.one, ShownName(row.first))
                                           : Format(row.many, row.count, ShownName(row.first)));
    }
    if (b.cancelled) sentences.push_back(StoppedSentence(b));
    if (b.temporaryLeftCount > 0) {
        const std::wstring temporary = ShownName(b.temporaryLeft);
        sentences.push_back(
            b.temporaryLeftCount == 1
                ? Format(L"Couldn't replace {0}: its new text is in {1}.", ShownName(b.firstTemporaryLeft), temporary)
                : Format(L"Couldn't replace {0} files, first {1}: its new text is in {2}.", b.temporaryLeftCount,
                         ShownName(b.firstTemporaryLeft), temporary));
    }
    return sentences;
}

void ApplyDone(WindowHost* window, FindResultsPanel* panel, const FindBatch& b) {
    if (!b.error.empty()) {
        window->Notify(b.error, kNoticeMs);
        if (panel) panel->EndSearch(b.error);
        SetFindStatus(b.error);
        ForgetFindThread();
        return;
    }
    const bool oneHit = b.hitCount == 1;
    std::wstring header =
        b.title + L"  " +
        Sprintf(Tr(Form(oneHit, b.filesRead == 1, L"(%lld hit in %lld of %lld file%s)", L"(%lld hit in %lld of %lld files%s)",
                        L"(%lld hits in %lld of %lld file%s)", L"(%lld hits in %lld of %lld files%s)")),
                Arg(b.hitCount), Arg(b.filesWithHits), Arg(b.filesRead), L"");
    if (b.filesChanged > 0)
        header += L"  - " + Sprintf(Tr(b.filesChanged == 1 ? L"%lld file changed" : L"%lld files changed"),
                                    Arg(b.filesChanged));
    std::wstring notice =
        Sprintf(Tr(Form(oneHit, b.filesWithHits == 1, L"%lld hit in %lld file.", L"%lld hit in %lld files.",
                        L"%lld hits in %lld file.", L"%lld hits in %lld files.")),
                Arg(b.hitCount), Arg(b.filesWithHits));
    for (const std::wstring& sentence : DoneSentences(b)) {
        header += L"  " + sentence;
        notice += L" " + sentence;
    }
    if (panel) panel->EndSearch(header);
    window->Notify(notice, kNoticeMs);
    SetFindStatus(notice);
    for (const std::wstring& path : b.changedPaths) {
        Document* doc = TheApp.FindDoc(path);
        if (!doc) continue;
        if (doc->modified)
            window->Notify(Format(L"{0} changed on disk but has unsaved edits in Orvane.", doc->DisplayName()), kNoticeMs);
        else
            window->ReloadDoc(doc, doc->encoding, false);
    }
    ForgetFindThread();
}

// Shows the hits of a batch not shown yet, its file's line first, until all are or `over` says the
// turn is over (one hit at least is shown); true when all are.
template <typename Over>
bool ShowHits(FindResultsPanel& panel, FindBatch& batch, Over over) {
    if (batch.shown == 0) panel.AddFile(batch.path, 0, PanelCount(batch.hitCount));
    while (batch.shown < batch.hits.size()) {
        const FindHit& hit = batch.hits[batch.shown++];
        panel.AddHit(batch.path, 0, hit.line, hit.text, hit.start, hit.end);
        if (batch.shown < batch.hits.size() && over()) return false;
    }
    return true;
}

}  // namespace

bool FindMayClose(WindowHost* window) {
    if (!window) return true;
    const HWND hwnd = window->Window();
    StopFindInFilesFor(hwnd);
    // What the run's summary would have said goes with the window, unless the files it changed are
    // named now: the user closes the window knowing them, or keeps it and its results.
    const std::unique_ptr<FindBatch> done = WaitingFindDone(hwnd);
    if (!done || done->generation != FindGeneration() || !done->replace || done->changedPaths.empty()) return true;
    const size_t changed = done->changedPaths.size();
    std::wstring content;
    if (done->cancelled) {
        content = StoppedSentence(*done);
    } else {
        content = changed == 1 ? Format(L"{0} was changed.", ShownName(done->changedPaths[0]))
                               : Format(L"These {0} files were changed: {1}.", changed, NameList(done->changedPaths));
    }
    const std::wstring instruction =
        done->cancelled ? Tr(L"Replace in Files was stopped by the close.") : Tr(L"Replace in Files is done.");
    return dialogs::Ask(hwnd, instruction, content, {Tr(L"&Close")}) == 0;
}

void FindBatchesArrived(WindowHost* window, LPARAM lParam) {
    if (lParam) ApplyFindBatch(window, lParam);
    if (!window) return;
    const HWND hwnd = window->Window();
    // What waits is shown for a few tens of milliseconds a turn, a hit at a time: a run that finds
    // faster than the panel shows, or a file of thousands of hits, leaves the rest for the next turn,
    // and the window goes on answering in between, while the run goes on and after it stopped.
    const uint64_t start = TurnNow();
    auto turnOver = [&] { return TurnNow() - start >= kBatchTurnMs; };
    {
        // The panel is drawn once for the whole turn.
        FindResultsPanel* panel = FindResultsPanelOf(window, false);
        FindResultsPanel::Batch lines(panel);
        while (std::unique_ptr<FindBatch> batch = TakeFindBatch(hwnd)) {
            if (batch->kind == FindBatch::kHits && panel && batch->generation == FindGeneration()) {
                if (!ShowHits(*panel, *batch, turnOver)) {
                    ReturnFindBatch(hwnd, std::move(batch));
                    break;
                }
            } else {
                ApplyFindBatch(window, reinterpret_cast<LPARAM>(batch.release()));
            }
            if (!host::Alive(window) || turnOver()) break;
        }
    }
    if (host::Alive(window)) FindBatchesTaken(hwnd);
}

void SetFindTurnClockForTests(uint64_t (*nowMs)()) { g_turnClock = nowMs; }

void ApplyFindBatch(WindowHost* window, LPARAM lParam) {
    std::unique_ptr<FindBatch> batch(reinterpret_cast<FindBatch*>(lParam));
    if (!batch || !window || batch->generation != FindGeneration()) return;
    FindResultsPanel* panel = FindResultsPanelOf(window, false);
    switch (batch->kind) {
        case FindBatch::kHits:
            if (!panel) break;
            {
                FindResultsPanel::Batch lines(panel);
                ShowHits(*panel, *batch, [] { return false; });
            }
            break;
        case FindBatch::kProgress:
            window->Notify(Sprintf(Tr(L"Searching... %lld files"), Arg(batch->filesRead)), kProgressNoticeMs);
            break;
        case FindBatch::kDone: ApplyDone(window, panel, *batch); break;
        default: break;
    }
}

void FindAll(WindowHost* window, const std::vector<Document*>& docs) {
    const std::string pattern = TheSearchOptions.Pattern();
    if (pattern.empty() || !window) return;
    FindResultsPanel* panel = FindResultsPanelOf(window, true);
    if (!panel) return;
    const std::wstring what = ToWide(TheSearchOptions.what);
    const std::wstring header =
        Sprintf(Tr(docs.size() == 1 ? L"Search \"%s\" in the current document" : L"Search \"%s\" in open documents"),
                what.c_str()) +
        OptionsSuffix(TheSearchOptions);
    panel->BeginSearch(header);
    int64_t hits = 0, docsWithHits = 0, stoppedDocs = 0, firstStopLine = -1;
    std::wstring firstStopName;
    for (Document* doc : docs) {
        if (!doc || doc->largeFile) continue;
        int64_t stopLine = -1, n = 0;
        std::vector<DocHit> records;
        {
            HostLease lease(*doc);
            EditorView& view = lease.View();
            view.Call(SCI_SETSEARCHFLAGS, static_cast<uptr_t>(TheSearchOptions.ControlFlags()));
            const int64_t end = view.Call(SCI_GETLENGTH);
            int64_t cachedLine = -1;
            std::string lineText;
            bool afterEmpty = false;
            for (int64_t from = 0; from <= end;) {
                const int64_t r = SearchRange(view, pattern, from, end, stopLine, afterEmpty);
                if (r == -2) {
                    const std::wstring text = Tr(L"Invalid regular expression.");
                    panel->EndSearch(header + L"  " + text);
                    window->Notify(text, kNoticeMs);
                    SetFindStatus(text);
                    return;
                }
                if (r == -1) break;
                const int64_t matchEnd = view.Call(SCI_GETTARGETEND);
                if (records.size() < kMaxDocHits) {
                    const int64_t line = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(r));
                    const int64_t lineStart = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
                    const int64_t lineEnd = view.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(line));
                    if (line != cachedLine) {
                        lineText = view.TextRange(lineStart, lineEnd);
                        cachedLine = line;
                    }
                    records.push_back({line, lineText, r - lineStart, std::min(lineEnd, matchEnd) - lineStart});
                }
                ++n;
                from = matchEnd;
                afterEmpty = matchEnd <= r;
            }
        }
        if (stopLine >= 0 && ++stoppedDocs == 1) {
            firstStopLine = stopLine;
            firstStopName = doc->DisplayName();
        }
        if (n == 0) continue;
        ++docsWithHits;
        hits += n;
        FindResultsPanel::Batch batch(panel);
        const std::wstring name = doc->path.empty() ? doc->DisplayName() : doc->path;
        panel->AddFile(name, doc->id, PanelCount(n));
        for (const DocHit& record : records)
            panel->AddHit(doc->path, doc->id, record.line, record.text, record.start, record.end);
    }
    const std::wstring summary =
        Sprintf(Tr(Form(hits == 1, docsWithHits == 1, L"(%lld hit in %lld document)", L"(%lld hit in %lld documents)",
                        L"(%lld hits in %lld document)", L"(%lld hits in %lld documents)")),
                Arg(hits), Arg(docsWithHits));
    const int stopped = static_cast<int>(std::min<int64_t>(stoppedDocs, INT_MAX));
    panel->EndSearch(StopNote(header + L"  " + summary, firstStopLine, firstStopName, stopped));
    const std::wstring notice =
        StopNote(Sprintf(Tr(hits == 1 ? L"%lld hit." : L"%lld hits."), Arg(hits)), firstStopLine, firstStopName, stopped);
    window->Notify(notice, kNoticeMs);
    SetFindStatus(notice);
}

void StepFindResult(WindowHost* window, int direction) {
    FindResultsPanel* panel = window ? FindResultsPanelOf(window, false) : nullptr;
    if (panel && panel->view.hwnd && !panel->entries.empty()) {
        const auto n = static_cast<int64_t>(panel->entries.size());
        const int64_t caret =
            panel->view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(panel->view.Call(SCI_GETCURRENTPOS)));
        for (int64_t i = 1; i <= n; ++i) {
            const int64_t index = (((direction == 0 ? caret + i : caret - i) % n) + n) % n;
            if (panel->entries[static_cast<size_t>(index)].kind != FindResultsPanel::kHitLine) continue;
            panel->view.Call(SCI_ENSUREVISIBLE, static_cast<uptr_t>(index));
            panel->view.Call(SCI_GOTOLINE, static_cast<uptr_t>(index));
            panel->OpenLine(index);
            return;
        }
    }
    if (window) window->Notify(Tr(L"No search results. Use Find All or Find in Files first."), kNoticeMs);
}
