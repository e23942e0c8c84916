// Find All, the window's handler of the Find in Files batches, and the stepping through the listed
// hits (F4, Shift+F4): what goes into the Find Results panel and in which words.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <scintilla/Scintilla.h>

#include "base/AnswerOutside.h"
#include "base/ByteSearch.h"
#include "base/HeldInput.h"
#include "base/Regex.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Progress.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "panels/FindResults.h"
#include "search/Find.h"
#include "search/FindDialog.h"
#include "search/FindInFiles.h"
#include "search/Search.h"
#include "search/SearchWatch.h"
#include "shell/App.h"
#include "shell/Host.h"

namespace {

constexpr int kNoticeMs = 5000;
constexpr int kProgressNoticeMs = 10000;
constexpr size_t kMaxDocHits = 5000;
constexpr size_t kShownNameLength = 260;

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
    // The hits of the file that were counted but not listed.
    if (batch.hitCount > static_cast<int64_t>(batch.hits.size()))
        panel.AddMoreHits(batch.path, 0, static_cast<uint64_t>(batch.hitCount) - batch.hits.size());
    return true;
}


// ---- Find All ----

// A hit as Find All keeps it until it is listed: the bytes of its line that the panel shows around it.
struct DocHit {
    int64_t line = 0;
    std::string part;        // the bytes of the line shown around the hit
    int64_t partStart = 0;   // where they begin in the line
    int64_t lineLength = 0;  // the line's length, without its line break
    int64_t start = 0, end = 0;
};

// What the search of one document found.
struct DocFound {
    std::vector<DocHit> hits;  // the first kMaxDocHits
    int64_t count = 0;         // every match, listed or not
    int64_t stopLine = -1;     // the line the engine gave up on; kStoppedWithEsc when the user stopped it
    bool invalid = false;      // the regular expression does not compile
};

void (*g_lookedHook)(int64_t) = nullptr;
void (*g_turnHook)(size_t) = nullptr;

bool StillOpen(const Document* doc) {
    for (const auto& open : OpenDocuments())
        if (open.get() == doc) return true;
    return false;
}

// Counts a match [s, e) of the text on the line [lineStart, lineEnd) (without its line break), and keeps
// it while fewer than kMaxDocHits are kept; its end is cut at the line's end.
void Record(DocFound& found, std::string_view text, int64_t line, size_t lineStart, size_t lineEnd, size_t s, size_t e) {
    ++found.count;
    if (found.hits.size() >= kMaxDocHits) return;
    const std::string_view lineText = text.substr(lineStart, lineEnd - lineStart);
    const auto start = static_cast<int64_t>(s - lineStart);
    const auto end = static_cast<int64_t>(std::min(e, lineEnd) - lineStart);
    const findresults::LineWindow window =
        findresults::WindowAroundHit(lineText, std::min<int64_t>(start, static_cast<int64_t>(lineText.size())));
    found.hits.push_back({line, std::string(lineText.substr(window.from, window.to - window.from)),
                          static_cast<int64_t>(window.from), static_cast<int64_t>(lineText.size()), start, end});
}

// Where the line break that ends the line starting at `from` begins (the text's end for the last line),
// and where the next line starts: lines end at LF, at CR and at CR LF, as the editor counts them.
size_t LineEndOf(std::string_view text, size_t from) {
    return static_cast<size_t>(bytesearch::FindLineEnd(text.data() + from, text.data() + text.size()) - text.data());
}
size_t NextLineStart(std::string_view text, size_t lineEnd) {
    if (lineEnd >= text.size()) return text.size() + 1;
    return lineEnd + (text[lineEnd] == '\r' && lineEnd + 1 < text.size() && text[lineEnd + 1] == '\n' ? 2 : 1);
}

// How often the worker looks whether it was asked to stop, and says how far it got: every so many lines
// or matches, and every mebibyte.
constexpr int64_t kLinesBetweenLooks = 4096;
constexpr size_t kBytesBetweenLooks = size_t{1} << 20;

// One look of the worker, at the position `done` of the document: false when it was asked to stop.
bool GoOn(int64_t done) {
    if (dialogs::Progress* progress = dialogs::WorkerProgress()) progress->done = static_cast<uint64_t>(done);
    if (g_lookedHook) g_lookedHook(done);
    return !dialogs::StopAsked();
}

// A piece of a document's text: whole lines from the line `firstLine` on, the document's bytes from `at`,
// the last piece ending where the document ends.
struct Piece {
    std::string text;
    int64_t at = 0;
    int64_t firstLine = 0;
    bool last = false;
};

// The matches of the needle (which holds no line break) byte for byte, one after the other.
void FindBytes(const Piece& piece, std::string_view needle, DocFound& found) {
    const std::string_view text = piece.text;
    int64_t line = piece.firstLine;
    size_t lineStart = 0, lineEnd = LineEndOf(text, 0);
    size_t looked = 0;
    for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at)) {
        if (found.count % kLinesBetweenLooks == 0 || at - looked >= kBytesBetweenLooks) {
            looked = at;
            if (!GoOn(piece.at + static_cast<int64_t>(at))) {
                found.stopLine = kStoppedWithEsc;
                return;
            }
        }
        const size_t end = at + needle.size();
        // The line that holds the match, followed while hits are kept.
        if (found.hits.size() < kMaxDocHits) {
            for (size_t next = NextLineStart(text, lineEnd); at >= next; next = NextLineStart(text, lineEnd)) {
                lineStart = next;
                lineEnd = LineEndOf(text, lineStart);
                ++line;
            }
        }
        Record(found, text, line, lineStart, lineEnd, at, end);
        at = end;
    }
}

// The matches of the pattern line by line, as the program's expression hook finds them for the control:
// each line the subject, no match across a line break, after an empty match a longer one at the same
// place first and then what follows.
void FindLines(const Piece& piece, regex::Matcher& matcher, DocFound& found) {
    const std::string_view text = piece.text;
    int64_t line = piece.firstLine;
    // A piece other than the last ends with a line break: the line after it is the next piece's.
    for (size_t lineStart = 0; lineStart < text.size() || (piece.last && lineStart == text.size()); ++line) {
        if (line % kLinesBetweenLooks == 0 && !GoOn(piece.at + static_cast<int64_t>(lineStart))) {
            found.stopLine = kStoppedWithEsc;
            return;
        }
        const size_t lineEnd = LineEndOf(text, lineStart);
        const std::string_view subject = text.substr(lineStart, lineEnd - lineStart);
        bool notEmpty = false;  // the match before was empty, where this search starts
        for (size_t at = 0; at <= subject.size();) {
            const regex::Result r = notEmpty ? matcher.FindNotEmptyAt(subject, at) : matcher.Find(subject, at);
            if (r == regex::Result::GaveUp) {
                // An empty window at the very end only asks whether there is a match: none, then.
                if (piece.last && lineStart + at == text.size()) break;
                found.stopLine = dialogs::StopAsked() ? kStoppedWithEsc : line;
                return;
            }
            if (r != regex::Result::Match) break;
            const regex::Span span = matcher.Group(0);
            Record(found, text, line, lineStart, lineEnd, lineStart + static_cast<size_t>(span.start),
                   lineStart + static_cast<size_t>(span.end));
            notEmpty = span.end == span.start;
            at = static_cast<size_t>(span.end);
        }
        lineStart = NextLineStart(text, lineEnd);
    }
}

// Steps that a worker of dialogs::RunWithProgress makes on the window's thread (reading the editing
// control), which answers what is sent to its windows while it waits: a message-only window whose message
// runs the step it carries, the worker waiting for it.
class WindowSteps {
public:
    WindowSteps() {
        static const ATOM registered = [] {
            WNDCLASSW type{};
            type.lpfnWndProc = Proc;
            type.hInstance = GetModuleHandleW(nullptr);
            type.lpszClassName = kClass;
            return RegisterClassW(&type);
        }();
        if (registered)
            window_ = CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~WindowSteps() {
        if (window_) DestroyWindow(window_);
    }
    WindowSteps(const WindowSteps&) = delete;
    WindowSteps& operator=(const WindowSteps&) = delete;
    bool Made() const { return window_ != nullptr; }
    // On the worker: runs the step on the window's thread and returns once it ran.
    void Run(const std::function<void()>& step) const {
        SendMessageW(window_, kStep, 0, reinterpret_cast<LPARAM>(&step));
    }

private:
    static constexpr const wchar_t* kClass = L"OrvaneWindowSteps";
    static constexpr UINT kStep = WM_APP + 1;
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != kStep || !lParam) return DefWindowProcW(window, message, wParam, lParam);
        (*reinterpret_cast<const std::function<void()>*>(lParam))();
        return 1;
    }
    HWND window_ = nullptr;
};

// Pieces of this many bytes (whole lines, unless one line is longer) are read at a time.
constexpr int64_t kPieceBytes = int64_t{8} << 20;
int64_t g_pieceBytes = kPieceBytes;

// Where a document is read from, piece after piece, on the window's thread.
struct PieceSource {
    const Document* doc = nullptr;
    int64_t changes = 0;   // the document's changes when its search began
    int64_t length = 0;
    int64_t next = 0;      // where the next piece begins
    bool changed = false;  // the document changed or went meanwhile: nothing more is read
};

// Appends the document's next bytes to the piece, up to the start of the line after the one that holds
// the piece's kPieceBytes-th byte; of a longer line, kPieceBytes of it (the piece is read on until the
// line ends). Runs on the window's thread, through the worker host's view: the host's document is put
// back afterwards, whatever was given to it before. False when there is nothing more to read.
bool ReadPiece(PieceSource& source, Piece& piece) {
    if (source.next >= source.length) return false;
    if (!StillOpen(source.doc) || source.doc->changeCount != source.changes) {
        source.changed = true;
        return false;
    }
    EditorView& host = WorkerHost();
    if (!host.directFunction) {
        source.changed = true;
        return false;
    }
    // The host's document, which the host alone may hold, is kept alive while the host shows ours.
    const sptr_t before = host.Call(SCI_GETDOCPOINTER);
    const auto document = reinterpret_cast<sptr_t>(source.doc->sciDoc);
    if (before != document) {
        host.Call(SCI_ADDREFDOCUMENT, 0, before);
        host.Call(SCI_SETDOCPOINTER, 0, document);
    }
    const int64_t from = source.next;
    if (piece.text.empty()) {
        piece.at = from;
        piece.firstLine = host.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(from));
    }
    int64_t end = std::min(source.length, from + g_pieceBytes);
    if (end < source.length) {
        const int64_t lineAfter =
            host.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(host.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(end)) + 1));
        if (lineAfter < 0 || lineAfter > source.length) end = source.length;
        else if (lineAfter <= from + 2 * g_pieceBytes) end = lineAfter;
        // A long line is read in several steps into room made for all of it at once.
        else piece.text.reserve(piece.text.size() + static_cast<size_t>(lineAfter - from));
    }
    // Read on both sides of the control's gap, never across it (which would move the whole text).
    const int64_t gap = host.Call(SCI_GETGAPPOSITION);
    for (int64_t at = from; at < end;) {
        const int64_t n = at < gap && end > gap ? gap - at : end - at;
        const char* bytes = reinterpret_cast<const char*>(host.Call(SCI_GETRANGEPOINTER, static_cast<uptr_t>(at), n));
        if (!bytes) break;
        piece.text.append(bytes, static_cast<size_t>(n));
        at += n;
    }
    source.next = end;
    piece.last = end >= source.length;
    if (before != document) {
        host.Call(SCI_SETDOCPOINTER, 0, before);
        host.Call(SCI_RELEASEDOCUMENT, 0, before);
    }
    return true;
}

// The search through the control itself, on the window's thread, for what only the control can find
// (lines that may end in other ways, a literal text holding a line break that folds case or wants whole
// words); watched, so that Esc stops it.
void FindThroughControl(WindowHost* window, const Document& doc, const std::string& pattern, DocFound& found) {
    HostLease lease(doc);
    EditorView& view = lease.View();
    view.Call(SCI_SETSEARCHFLAGS, static_cast<uptr_t>(TheSearchOptions.ControlFlags()));
    const int64_t end = view.Call(SCI_GETLENGTH);
    SearchWatch watch(window, SearchWatch::Activity::Searching, end);
    int64_t cachedLine = -1, lineStart = 0, lineEnd = 0;
    std::string lineText;
    bool afterEmpty = false;
    for (int64_t from = 0; from <= end;) {
        const int64_t r = SearchRange(view, pattern, from, end, found.stopLine, afterEmpty);
        if (r == -2) {
            found.invalid = true;
            return;
        }
        if (r < 0) break;
        const int64_t matchEnd = view.Call(SCI_GETTARGETEND);
        if (found.hits.size() < kMaxDocHits) {
            const int64_t line = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(r));
            if (line != cachedLine) {
                lineStart = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
                lineEnd = view.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(line));
                lineText = view.TextRange(lineStart, lineEnd);
                cachedLine = line;
            }
            Record(found, lineText, line, 0, lineText.size(), static_cast<size_t>(r - lineStart),
                   static_cast<size_t>(matchEnd - lineStart));
        } else {
            ++found.count;
        }
        from = matchEnd;
        afterEmpty = matchEnd <= r;
        if (!watch.Between(matchEnd)) {
            found.stopLine = kStoppedWithEsc;
            break;
        }
    }
}

// Searches one document on a worker (dialogs::RunWithProgress) while the window answers and keeps what
// the user gives: the worker asks the window's thread for the text a piece of whole lines at a time and
// searches each, so that the text is neither held by the window meanwhile nor copied whole; Esc or a close
// stops it. A search only the control can make runs on the window's thread, watched. False when the
// window went meanwhile.
bool FindInDocument(WindowHost* window, const Document& doc, DocFound& found) {
    const std::string needle = TheSearchOptions.Pattern();
    PieceSource source;
    TextSearch how;
    {
        HostLease lease(doc);
        EditorView& view = lease.View();
        how = PrepareTextSearch(view, TheSearchOptions);
        source.length = view.Call(SCI_GETLENGTH);
    }
    if (how.invalid) {
        found.invalid = true;
        return true;
    }
    // A text matched byte for byte that holds a line break may match across pieces.
    const bool breaks = needle.find_first_of("\r\n") != std::string::npos;
    WindowSteps steps;
    if (how.kind == TextSearch::Control || (how.kind == TextSearch::Bytes && breaks) || !steps.Made()) {
        FindThroughControl(window, doc, needle, found);
        return host::Alive(window);
    }
    source.doc = &doc;
    source.changes = doc.changeCount;
    bool complete = false;
    dialogs::Progress progress;
    progress.instruction = Tr(L"Finding all matches...");
    progress.total = static_cast<uint64_t>(source.length);
    const bool done = dialogs::RunWithProgress(window->Window(), progress, [&](dialogs::Progress&) {
        // A long expression search on this thread stops at once on Esc.
        regex::SetPulse([](void*) { return dialogs::StopAsked(); }, nullptr);
        std::optional<regex::Matcher> matcher;
        if (how.kind == TextSearch::Lines) matcher.emplace(how.pattern);
        Piece piece;
        // The room of the pieces, made here: its first touch on the window's thread would cost it a moment.
        piece.text.resize(static_cast<size_t>(2 * g_pieceBytes));
        piece.text.clear();
        // An empty document is one empty line.
        piece.last = source.length == 0;
        while (found.stopLine == -1 && !dialogs::StopAsked()) {
            piece.text.clear();
            bool read = false;
            // A line longer than a piece is read on until it ends.
            do {
                steps.Run([&] { read = ReadPiece(source, piece); });
            } while (read && !piece.last && piece.text.back() != '\n' && piece.text.back() != '\r' &&
                     !dialogs::StopAsked());
            if ((piece.text.empty() && !piece.last) || source.changed || dialogs::StopAsked()) break;
            if (matcher) FindLines(piece, *matcher, found);
            else FindBytes(piece, needle, found);
            if (piece.last) {
                complete = found.stopLine == -1;
                break;
            }
        }
        regex::SetPulse(nullptr, nullptr);
    });
    // Stopped, or the work could not end (out of memory), or the document changed meanwhile: what was
    // found before is listed.
    if (!complete && found.stopLine == -1) found.stopLine = kStoppedWithEsc;
    (void)done;
    return host::Alive(window);
}

// Lists the kept hits of a document in the panel, its file line first and a line of the hits left out
// last, in turns of kBatchTurnMs at most: between them the window answers what other threads and
// programs send, and takes what the user gives (Esc or a close stops the listing). False when stopped.
bool ListHits(WindowHost* window, FindResultsPanel& panel, const Document& doc, const DocFound& found) {
    // An Esc that stopped the search is not one that stops the listing of what it found.
    const held::Work work;
    // Drawn once at the end: between the turns the window answers, but draws nothing.
    FindResultsPanel::Batch whole(&panel);
    const std::wstring& path = doc.path;
    size_t next = 0;
    bool fileLine = false;
    while (true) {
        const uint64_t start = TurnNow();
        size_t lines = 0;
        {
            FindResultsPanel::Batch batch(&panel);
            if (!fileLine) {
                panel.AddFile(path, doc.id, PanelCount(found.count), path.empty() ? doc.DisplayName() : std::wstring());
                fileLine = true;
                ++lines;
            }
            while (next < found.hits.size()) {
                const DocHit& hit = found.hits[next++];
                panel.AddHit(path, doc.id, hit.line, hit.part, hit.start, hit.end, hit.partStart, hit.lineLength);
                ++lines;
                if (TurnNow() - start >= kBatchTurnMs) break;
            }
            if (next >= found.hits.size() && found.count > static_cast<int64_t>(found.hits.size())) {
                panel.AddMoreHits(path, doc.id, static_cast<uint64_t>(found.count) - found.hits.size());
                ++lines;
            }
        }
        if (g_turnHook) g_turnHook(lines);
        if (next >= found.hits.size()) return true;
        AnswerOutside();
        held::TakeWaiting();
        if (work.StopAsked() || !host::Alive(window) || !StillOpen(&doc)) return false;
    }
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
    // Keys, clicks and commands given meanwhile wait for the end; Esc or a close stops the search, and
    // what was found before is listed.
    held::Work work;
    dialogs::WaitCursor wait;
    int64_t hits = 0, docsWithHits = 0, stoppedDocs = 0, firstStopLine = -1;
    std::wstring firstStopName;
    bool stopped = false;
    for (Document* doc : docs) {
        if (!doc || doc->largeFile || !StillOpen(doc)) continue;
        DocFound found;
        if (!FindInDocument(window, *doc, found) || !host::Alive(window)) return;
        if (found.invalid) {
            const std::wstring text = Tr(L"Invalid regular expression.");
            panel->EndSearch(header + L"  " + text);
            window->Notify(text, kNoticeMs);
            SetFindStatus(text);
            return;
        }
        if (found.stopLine == kStoppedWithEsc) {
            stopped = true;
        } else if (found.stopLine >= 0 && ++stoppedDocs == 1) {
            firstStopLine = found.stopLine;
            firstStopName = doc->DisplayName();
        }
        if (found.count > 0) {
            ++docsWithHits;
            hits += found.count;
            if (!ListHits(window, *panel, *doc, found)) stopped = true;
            if (!host::Alive(window)) return;
        }
        if (stopped) break;
    }
    const std::wstring summary =
        Sprintf(Tr(Form(hits == 1, docsWithHits == 1, L"(%lld hit in %lld document)", L"(%lld hit in %lld documents)",
                        L"(%lld hits in %lld document)", L"(%lld hits in %lld documents)")),
                Arg(hits), Arg(docsWithHits));
    const int stoppedCount = static_cast<int>(std::min<int64_t>(stoppedDocs, INT_MAX));
    std::wstring title = StopNote(header + L"  " + summary, firstStopLine, firstStopName, stoppedCount);
    std::wstring notice =
        StopNote(Sprintf(Tr(hits == 1 ? L"%lld hit." : L"%lld hits."), Arg(hits)), firstStopLine, firstStopName, stoppedCount);
    if (stopped) {
        title = StopNote(title, kStoppedWithEsc, L"", 1);
        notice = StopNote(notice, kStoppedWithEsc, L"", 1);
    }
    panel->EndSearch(title);
    window->Notify(notice, kNoticeMs);
    SetFindStatus(notice);
}

void SetFindAllPieceBytesForTests(int64_t bytes) { g_pieceBytes = bytes > 0 ? bytes : kPieceBytes; }

void SetFindAllHooksForTests(void (*looked)(int64_t bytes), void (*turn)(size_t lines)) {
    g_lookedHook = looked;
    g_turnHook = turn;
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
