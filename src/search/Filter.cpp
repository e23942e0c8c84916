/*
 * Hides the lines of an editor view that fail the document's filter and keeps the caret steady
 * meanwhile. Apply compiles the criteria into a matcher and starts the bars showing that document;
 * Start then creates a job that Pump advances in short timed slices. A slice cuts the text into
 * chunks, scans them in place or on the worker pool, and applies the verdicts in line order to the
 * view and to the bar's results table. Finish treats the last line, which no chunk contains, and
 * settles the caret. Worker threads touch only copied text and hand back results through a chunk's
 * done flag.
 */
#include "search/Filter.h"

#include <algorithm>
#include <chrono>

#include "base/Thread.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Languages.h"
#include "languages/CsvFormat.h"
#include "large/LargeFile.h"
#include "shell/Host.h"

namespace filter {
namespace {

Clock testClock = nullptr;
InputPending testInputPending = nullptr;

}  // namespace

int64_t Now() {
    if (testClock) return testClock();
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool InputWaits() {
    if (testInputPending) return testInputPending();
    // The high word tells which kinds of input are in the queue now; the low word would tell only
    // what was added since the last query.
    return HIWORD(GetQueueStatus(QS_KEY | QS_MOUSEBUTTON)) != 0;
}

namespace {


// The first line not yet given to a chunk up to the line holding the byte at start + limit.
std::shared_ptr<Chunk> AddChunk(Job& job, EditorView& view, int64_t last, int64_t limit, bool copy) {
    auto chunk = std::make_shared<Chunk>();
    const int64_t first = job.nextLine;
    const int64_t start = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(first));
    int64_t e = last;
    if (view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(last)) - start > limit) {
        e = std::min(last, std::max(first + 1, static_cast<int64_t>(view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(start + limit))) + 1));
    }
    chunk->firstLine = first;
    chunk->lineCount = e - first;
    chunk->start = start;
    chunk->length = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(e)) - start;
    if (copy) {
        chunk->text = Pool::Get().TakeBuffer();
        const char* bytes = reinterpret_cast<const char*>(
            view.Call(SCI_GETRANGEPOINTER, static_cast<uptr_t>(start), static_cast<sptr_t>(chunk->length)));
        // The assignment overwrites whatever a recycled buffer still held while reusing its
        // capacity. A null range pointer gives an empty text, and ApplyChunk later fills in the
        // verdicts that are then lacking.
        chunk->text.assign(bytes ? bytes : "", bytes ? static_cast<size_t>(chunk->length) : 0);
    }
    job.nextLine = e;
    job.chunks.push_back(chunk);
    return chunk;
}

}  // namespace

int64_t CaretRow(EditorView& view, int64_t position) {
    const int64_t first = view.Call(SCI_GETFIRSTVISIBLELINE);
    const int64_t rows = std::max<int64_t>(view.Call(SCI_LINESONSCREEN), 1);
    const int64_t row =
        view.Call(SCI_VISIBLEFROMDOCLINE, view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(position))) - first;
    // A position scrolled out of view has no row to preserve, so a third of the way down is used:
    // row 10 of 30.
    return (row < 0 || row >= rows) ? rows / 3 : row;
}

namespace {

// The shown line nearest to the line (a tie goes to the following one); -1 when none is shown.
int64_t NearestShownLine(EditorView& view, int64_t line) {
    const int64_t v = view.Call(SCI_VISIBLEFROMDOCLINE, static_cast<uptr_t>(line));
    const int64_t total = view.Call(SCI_VISIBLEFROMDOCLINE, view.Call(SCI_GETLINECOUNT));
    const int64_t next = v < total ? view.Call(SCI_DOCLINEFROMVISIBLE, static_cast<uptr_t>(v)) : -1;
    const int64_t previous = v > 0 ? view.Call(SCI_DOCLINEFROMVISIBLE, static_cast<uptr_t>(v - 1)) : -1;
    if (next == line || previous < 0) return next;
    if (next < 0 || line - previous < next - line) return previous;
    return next;
}

}  // namespace

std::unique_ptr<Job> NewJob(FilterBar& bar, std::shared_ptr<const Matcher> matcher) {
    auto job = std::make_unique<Job>();
    job->matcher = std::move(matcher);
    EditorView* view = bar.View();
    Document* doc = bar.PaneDoc();
    // The matcher must not be null here. Regular expressions go to the pool whatever the text's
    // length; other kinds only above the threshold, since smaller texts are scanned inside Pump
    // without a copy.
    job->usePool = view && (view->Call(SCI_GETLENGTH) > kPoolThreshold || job->matcher->kind() == Kind::Regex);
    job->keepFirstLine = doc && LanguageIs(*doc, "csv") && csv::FormatFor(doc, view).header;
    return job;
}


bool LanguageIs(const Document& doc, const char* id) { return doc.language && doc.language->id == id; }

uint8_t LevelBits(const logs::LineLevel& state) {
    return static_cast<uint8_t>((state.stamped ? kLineLevelKnown | kLineStamped : kLineLevelKnown) | (state.level << kLineLevelShift));
}

void SetClockForTests(Clock clock) { testClock = clock; }
void SetInputPendingForTests(InputPending pending) { testInputPending = pending; }

// ---- The pool ----

unsigned Pool::ThreadsFor(unsigned hardwareThreads) {
    // One hardware thread is left free, within 1 to 8: 8 give 7 workers, 16 give 8, and both 1 and
    // an unknown 0 give 1.
    return std::clamp(hardwareThreads > 0 ? hardwareThreads - 1 : 1u, 1u, 8u);
}

Pool& Pool::Get() {
    static Pool* const pool = [] {
        SYSTEM_INFO info{};
        GetSystemInfo(&info);
        // Never deleted: the detached workers loop forever on its lock and queue, so destroying it
        // at exit would pull those from under them.
        return new Pool(ThreadsFor(info.dwNumberOfProcessors));
    }();
    return *pool;
}

// Holds a slim lock for the scope.
class Locked {
public:
    explicit Locked(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
    ~Locked() { ReleaseSRWLockExclusive(&lock_); }
    // A copy would release the same lock a second time in its destructor.
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    SRWLOCK& lock_;
};

void Pool::Queue(WorkItem item) {
    {
        Locked locked(lock_);
        queue_.push_back(std::move(item));
        // The workers start with the first queued item, so a process that never queues one has
        // none. The flag is tested under the lock, which keeps two callers from starting two sets.
        if (!started_) {
            started_ = true;
            for (unsigned i = 0; i < threads_; ++i) StartDetachedThread([this] { Run(); });
        }
    }
    WakeConditionVariable(&wake_);
}

void Pool::Drop(const CancelFlag& cancel) {
    Locked locked(lock_);
    // Partitioning keeps the dropped items intact at the end, where the next line still needs
    // their chunks, and leaves the other jobs' items in order. Items are matched by the identity
    // of their cancel flag, not by its value.
    auto keep = std::stable_partition(queue_.begin(), queue_.end(), [&](const WorkItem& w) { return w.cancel != cancel; });
    for (auto it = keep; it != queue_.end(); ++it) it->chunk->done.store(true, std::memory_order_release);
    queue_.erase(keep, queue_.end());
}

void Pool::Run() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    for (;;) {
        WorkItem item;
        {
            Locked locked(lock_);
            while (queue_.empty() || held_) SleepConditionVariableSRW(&wake_, &lock_, INFINITE, 0);
            item = std::move(queue_.front());
            queue_.pop_front();
        }
        Chunk& chunk = *item.chunk;
        // The scan runs outside the lock so that the workers don't wait for each other. A job
        // cancelled after its item left the queue is caught here; the item shares ownership of the
        // chunk, so the chunk outlives the job.
        if (!item.cancel->load()) RunScan(*item.matcher, chunk.text, chunk.results);
        GiveBack(std::move(chunk.text));
        // GiveBack leaves the buffer where it is when enough are pooled already; this frees it
        // then, rather than letting the chunk hold the memory until its results are applied.
        chunk.text = std::string();
        // The last write to the chunk by this thread. The release pairs with the acquire in Pump,
        // so whoever sees the flag set also sees the complete results.
        chunk.done.store(true, std::memory_order_release);
    }
}

std::string Pool::TakeBuffer() {
    Locked locked(buffersLock_);
    if (buffers_.empty()) return {};
    std::string buffer = std::move(buffers_.back());
    buffers_.pop_back();
    return buffer;
}

void Pool::GiveBack(std::string&& buffer) {
    if (buffer.capacity() == 0) return;
    Locked locked(buffersLock_);
    // Caps the idle buffers, at 18 for 7 threads; a surplus one stays with the caller.
    if (buffers_.size() < 2 * threads_ + 4) buffers_.push_back(std::move(buffer));
}

void Pool::HoldForTests(bool hold) {
    {
        Locked locked(lock_);
        held_ = hold;
    }
    WakeAllConditionVariable(&wake_);
}

size_t Pool::QueuedForTests() {
    Locked locked(lock_);
    return queue_.size();
}

Job::~Job() {
    // The flag is set before the queue is purged, so that an item a worker has just taken out,
    // which Drop can no longer find, is skipped too if its scan has not begun.
    cancel->exchange(true);
    if (usePool) Pool::Get().Drop(cancel);
}

// ---- Redrawing ----

void RedrawGuard::Freeze() {
    if (frozen || invisible || !view) return;
    // Sending WM_SETREDRAW with TRUE to a hidden window would make it visible, so a hidden one is
    // left alone and only remembered, which saves asking again before Release.
    if (IsWindowVisible(view)) {
        SendMessageW(view, WM_SETREDRAW, FALSE, 0);
        frozen = true;
    } else {
        invisible = true;
    }
}

void RedrawGuard::Release() {
    if (frozen) {
        SendMessageW(view, WM_SETREDRAW, TRUE, 0);
        RedrawWindow(view, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    }
    frozen = invisible = false;
}

// ---- Criteria ----

Criteria CriteriaFor(Document& doc) {
    Criteria c;
    const LineFilter* f = doc.filter.get();
    if (!f) return c;
    c.text = f->text;
    c.regex = f->regex;
    c.matchCase = f->matchCase;
    c.hideMatching = f->hideMatching;
    c.minLevel = LanguageIs(doc, "log") ? f->level : 0;
    if (LanguageIs(doc, "csv")) {
        const csv::Format& format = csv::FormatFor(&doc, nullptr);
        c.delimiter = doc.csvDelimiter ? doc.csvDelimiter : format.delimiter;
        // A column the current format does not have falls back to -1: with 5 column names, 0 to 4
        // are kept and 5 becomes -1.
        c.column = (f->column >= 0 && static_cast<size_t>(f->column) < format.columnNames.size()) ? f->column : -1;
    }
    return c;
}

// Tells whether the filter as now set up differs from the matcher in force. Without a matcher, the
// criteria are compiled to see whether they would filter anything: an invalid expression or one
// that accepts every line does not count.
bool IsStale(Document& doc) {
    if (!doc.filter) return false;
    const Criteria criteria = CriteriaFor(doc);
    if (const auto& m = doc.filter->matcher) return !(m->criteria() == criteria);
    if (criteria.text.empty() && criteria.minLevel == 0) return false;
    const Matcher compiled(criteria);
    return compiled.valid() && (compiled.kind() != Kind::All || criteria.minLevel != 0);
}

void Apply(Document* doc) {
    if (!doc || !doc->filter) return;
    const Criteria criteria = CriteriaFor(*doc);
    std::shared_ptr<const Matcher> matcher;
    bool invalid = false;
    if (!criteria.text.empty() || criteria.minLevel != 0) {
        auto compiled = std::make_shared<const Matcher>(criteria);
        invalid = !compiled->valid();
        // Criteria that let every line pass leave the matcher null, which Start takes as the order
        // to show all lines.
        if (!invalid && (compiled->kind() != Kind::All || criteria.minLevel != 0)) matcher = std::move(compiled);
    }
    std::vector<FilterBar*> bars;
    for (FilterBar* bar : FilterBars()) {
        if (bar->hwnd && bar->PaneDoc() == doc) bars.push_back(bar);
    }
    for (FilterBar* bar : bars) {
        bar->Attach();
        // Must follow Attach, which clears this flag when the pane has changed its document.
        bar->invalidRegex = invalid;
    }
    // An invalid expression leaves the previous matcher in force, and the loop below then only
    // updates the status, so the lines stay as they were.
    if (!invalid) doc->filter->matcher = matcher;
    if (!invalid && doc->largeFile) LargeFile::FilterChanged(doc);
    for (FilterBar* bar : bars) {
        if (!invalid && !doc->largeFile) {
            bar->Start(true);
        } else if (!invalid) {
            if (doc->filter->matcher) SetTimer(bar->hwnd, kTimerLargeStatus, kLargeStatusMs, nullptr);
            else KillTimer(bar->hwnd, kTimerLargeStatus);
        }
        bar->UpdateStatus();
    }
}

}  // namespace filter

// ---- The bar's record ----

using namespace filter;

EditorView* FilterBar::View() const { return window ? &window->View(pane) : view; }

Document* FilterBar::PaneDoc() const {
    if (!window) return view ? view->doc : nullptr;
    if (pane == 1 && !window->Split()) return nullptr;
    return window->TabDoc(pane, window->ActiveTab(pane));
}

bool FilterBar::IsCurrent() const {
    Document* shown = PaneDoc();
    EditorView* v = View();
    // The pointer alone is not enough, because a new document can be allocated at a freed one's
    // address; the id and the editor's own document pointer are compared as well.
    return shown && shown == doc && shown->id == docId && v && v->Call(SCI_GETDOCPOINTER) == sciDoc;
}

bool FilterBar::Attach() {
    if (IsCurrent()) return false;
    job.reset();
    if (hwnd) KillTimer(hwnd, kTimerPump);
    doc = PaneDoc();
    docId = doc ? doc->id : 0;
    EditorView* v = View();
    sciDoc = doc && v ? v->Call(SCI_GETDOCPOINTER) : 0;
    applied = false;
    results.clear();
    shownCount = 0;
    tooComplexSeen = false;
    ForgetTooComplex();
    invalidRegex = false;
    // Negative means not known yet: the next RememberCaret or Pump takes the caret's position as
    // the new anchor.
    anchorPos = lastCaret = lastFirstLine = -1;
    return true;
}

void FilterBar::Start(bool clearPins) {
    job.reset();
    if (hwnd) KillTimer(hwnd, kTimerPump);
    Document* d = PaneDoc();
    EditorView* v = View();
    if (!d || !d->filter || d->largeFile || !hwnd || !v) return;
    if (!d->filter->matcher) {
        ShowAll();
        UpdateStatus();
        return;
    }
    const int64_t n = v->Call(SCI_GETLINECOUNT);
    if (applied) {
        // The table has one entry per line. When the counts differ its indexes no longer fit, so
        // both sides restart from the one state known to agree, every line shown. Otherwise the
        // old entries stay, and only lines whose state changes are sent to the view.
        if (static_cast<int64_t>(results.size()) != n) {
            v->Call(SCI_SHOWLINES, 0, n - 1);
            results.assign(static_cast<size_t>(n), kLineShown);
            shownCount = n;
            ForgetTooComplex();
        } else if (clearPins) {
            for (uint8_t& r : results) r &= static_cast<uint8_t>(~kLinePinned);
        }
    } else {
        results.assign(static_cast<size_t>(n), kLineShown);
        shownCount = n;
        ForgetTooComplex();
        applied = true;
    }
    SetTimer(hwnd, kTimerRehide, kRehideMs, nullptr);
    RememberCaret();
    job = NewJob(*this, d->filter->matcher);
    // The first slice runs at once, so a small text is finished without waiting for a timer.
    if (!Pump()) SetTimer(hwnd, kTimerPump, kPumpMs, nullptr);
}

// Judges all lines anew but keeps the table, pins included, so nothing flickers back into view
// first. No slice runs here; the work waits for the timer.
void FilterBar::Restart() {
    Document* d = PaneDoc();
    if (!d || !d->filter || !d->filter->matcher) return;
    job = NewJob(*this, d->filter->matcher);
    if (hwnd) SetTimer(hwnd, kTimerPump, kPumpMs, nullptr);
}

// Runs one slice and returns true when no work is left. The timer has to call it again after
// false.
bool FilterBar::Pump() {
    EditorView* v = View();
    if (!job || !v) return true;
    const int64_t deadline = Now() + kSliceMicroseconds;
    redraw = RedrawGuard{v->hwnd};
    linesChanged = false;

    const int64_t caret = v->Call(SCI_GETCURRENTPOS);
    const int64_t first = v->Call(SCI_GETFIRSTVISIBLELINE);
    // A caret that moved since the last slice was moved by the user and becomes the new anchor. If
    // only the scroll position differs, the user scrolled, and the view is no longer pulled back
    // to the caret's row.
    if (caret != lastCaret) {
        anchorPos = caret;
        anchorRow = CaretRow(*v, caret);
        keepCaretRow = true;
    } else if (first != lastFirstLine) {
        keepCaretRow = false;
    }
    lastCaret = caret;
    lastFirstLine = first;

    const int64_t n = v->Call(SCI_GETLINECOUNT);
    const int64_t last = n - 1;
    if (static_cast<int64_t>(results.size()) != n) {
        v->Call(SCI_SHOWLINES, 0, last);
        results.assign(static_cast<size_t>(n), kLineShown);
        shownCount = n;
        ForgetTooComplex();
        auto fresh = std::make_unique<Job>();
        fresh->matcher = job->matcher;
        fresh->usePool = job->usePool;
        fresh->keepFirstLine = job->keepFirstLine;
        // Replacing the job cancels the old one, whose chunks carry line numbers from before the
        // line count changed.
        job = std::move(fresh);
    }

    for (;;) {
        bool outOfTime = false;
        // Only the front chunk may be applied: workers can finish out of order, but Resolve
        // carries the level state from line to line.
        while (!job->chunks.empty() && job->chunks.front()->done.load(std::memory_order_acquire)) {
            if (!ApplyChunk(*job->chunks.front(), deadline)) {
                outOfTime = true;
                break;
            }
            job->chunks.pop_front();
            job->applyPos = 0;
        }
        if (outOfTime) break;
        if (job->chunks.empty() && job->nextLine >= last) {
            Finish();
            UpdateStatus();
            redraw.Release();
            return true;
        }
        if (Now() >= deadline || InputWaits()) break;
        if (!job->usePool) {
            auto chunk = AddChunk(*job, *v, last, kInPlaceChunkBytes, false);
            const char* bytes = reinterpret_cast<const char*>(
                v->Call(SCI_GETRANGEPOINTER, static_cast<uptr_t>(chunk->start), static_cast<sptr_t>(chunk->length)));
            if (bytes) RunScan(*job->matcher, {bytes, static_cast<size_t>(chunk->length)}, chunk->results);
            chunk->done.store(true, std::memory_order_release);
            continue;
        }
        Pool& pool = Pool::Get();
        // Bounds the text copied at any time: 7 threads allow 16 chunks outstanding. The copies
        // let workers scan while the editor's text changes.
        while (job->nextLine < last && job->chunks.size() < 2 * pool.Threads() + 2) {
            auto chunk = AddChunk(*job, *v, last, kPoolChunkBytes, true);
            pool.Queue({job->matcher, job->cancel, chunk});
        }
        if (job->chunks.empty() || !job->chunks.front()->done.load(std::memory_order_acquire)) break;
    }

    if (linesChanged && keepCaretRow) KeepCaretRow();
    redraw.Release();
    // Records the slice's own effects, so that the next slice does not take them for scrolling or
    // caret movement by the user.
    lastFirstLine = v->Call(SCI_GETFIRSTVISIBLELINE);
    lastCaret = v->Call(SCI_GETCURRENTPOS);
    UpdateStatus();
    return false;
}

bool FilterBar::ApplyChunk(Chunk& chunk, int64_t deadline) {
    // A scan that was skipped or had no text leaves too few verdicts; the lines without one count
    // as passing.
    if (chunk.results.size() < static_cast<size_t>(chunk.lineCount)) chunk.results.resize(static_cast<size_t>(chunk.lineCount), kClassPasses);
    LineRun run{*job->matcher, job->keepFirstLine, job->levelState, true, deadline};
    const uint64_t end = ApplyLines(run, chunk.results.data(), chunk.firstLine, job->applyPos, static_cast<uint64_t>(chunk.lineCount));
    job->shownLines += run.shown;
    job->tooComplex = job->tooComplex || run.tooComplex;
    if (end < static_cast<uint64_t>(chunk.lineCount)) {
        // Lines before this are done; the next slice resumes here in the same chunk.
        job->applyPos = end;
        return false;
    }
    return true;
}

uint64_t FilterBar::ApplyLines(LineRun& run, const uint8_t* bytes, int64_t firstLine, uint64_t from, uint64_t count) {
    EditorView* v = View();
    const bool levels = run.matcher.minLevel() != 0;
    // The pending run of lines whose shown state changes to runShown, from runStart.
    int64_t runStart = -1;
    bool runShown = false;
    auto flush = [&](int64_t end) {
        if (runStart < 0) return;
        if (run.freeze) redraw.Freeze();
        v->Call(runShown ? SCI_SHOWLINES : SCI_HIDELINES, static_cast<uptr_t>(runStart), end - 1);
        for (int64_t l = runStart; l < end; ++l) {
            results[static_cast<size_t>(l)] = static_cast<uint8_t>((results[static_cast<size_t>(l)] & ~kLineShown) | (runShown ? 1 : 0));
        }
        shownCount += runShown ? end - runStart : -(end - runStart);
        linesChanged = true;
        runStart = -1;
    };
    for (uint64_t i = from; i < count; ++i) {
        const int64_t line = firstLine + static_cast<int64_t>(i);
        const uint8_t r = run.matcher.Resolve(run.keepFirstLine, run.state, bytes[i], line);
        const uint8_t levelBits = levels ? LevelBits(run.state) : 0;
        uint8_t& entry = results[static_cast<size_t>(line)];
        const uint8_t old = entry;
        // The shown bit keeps its old value until flush has changed the view, so the table and the
        // view agree between calls.
        entry = static_cast<uint8_t>((old & (kLineShown | kLinePinned)) | (r & kLineTooComplex) | levelBits);
        if ((old ^ entry) & kLineTooComplex) NoteTooComplex(line, (entry & kLineTooComplex) != 0);
        const bool want = (r & 1) || (old & kLinePinned);
        run.shown += want;
        if (r & kLineTooComplex) run.tooComplex = true;
        if (((old & kLineShown) != 0) != want) {
            if (runStart >= 0 && runShown != want) flush(line);
            if (runStart < 0) {
                runStart = line;
                runShown = want;
            }
        } else {
            flush(line);
        }
        if (run.deadline >= 0 && i % kClockLines == kClockLines - 1 && Now() >= run.deadline) {
            // Includes the current line, already resolved, before stopping. If it was the chunk's
            // last, the returned i + 1 equals count and the chunk counts as complete.
            flush(line + 1);
            return i + 1;
        }
    }
    flush(firstLine + static_cast<int64_t>(count));
    return count;
}

void FilterBar::Finish() {
    EditorView* v = View();
    const Matcher& m = *job->matcher;
    const int64_t last = v->Call(SCI_GETLINECOUNT) - 1;
    const int64_t start = v->Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(last));
    const int64_t length = v->Call(SCI_GETLENGTH) - start;
    // An empty last line, as after a final line end, stays shown whatever the filter.
    uint8_t r = 1;
    if (length > 0) {
        std::vector<uint8_t> bytes;
        const char* text = reinterpret_cast<const char*>(v->Call(SCI_GETRANGEPOINTER, static_cast<uptr_t>(start), length));
        if (text) RunScan(m, {text, static_cast<size_t>(length)}, bytes);
        r = m.Resolve(job->keepFirstLine, job->levelState, bytes.empty() ? uint8_t{kClassPasses} : bytes[0], last);
    }
    const uint8_t levelBits = m.minLevel() != 0 ? LevelBits(job->levelState) : 0;
    uint8_t& entry = results[static_cast<size_t>(last)];
    const uint8_t old = entry;
    entry = static_cast<uint8_t>((old & (kLineShown | kLinePinned)) | (r & kLineTooComplex) | levelBits);
    if ((old ^ entry) & kLineTooComplex) NoteTooComplex(last, (entry & kLineTooComplex) != 0);
    const bool want = (r & 1) || (old & kLinePinned);
    if (((old & kLineShown) != 0) != want) {
        redraw.Freeze();
        v->Call(want ? SCI_SHOWLINES : SCI_HIDELINES, static_cast<uptr_t>(last), last);
        entry = static_cast<uint8_t>((entry & ~kLineShown) | (want ? 1 : 0));
        linesChanged = true;
    }
    // The last line's change above did not adjust the count, so it is taken afresh from the table.
    shownCount = std::count_if(results.begin(), results.end(), [](uint8_t e) { return (e & kLineShown) != 0; });
    tooComplexSeen = job->tooComplex || (r & kLineTooComplex);
    // m refers to the job's matcher and must not be used below this.
    job.reset();
    if (hwnd) KillTimer(hwnd, kTimerPump);
    FixCaret();
    if (keepCaretRow) KeepCaretRow();
    lastFirstLine = v->Call(SCI_GETFIRSTVISIBLELINE);
    lastCaret = v->Call(SCI_GETCURRENTPOS);
}

// Call only when a line's flag has changed, and after its entry is written, or the count drifts.
// Clearing the first flagged line searches onward from it, as none lies before: with 4, 9 and 12
// flagged, clearing 4 finds 9.
void FilterBar::NoteTooComplex(int64_t line, bool on) {
    if (on) {
        ++tooComplexCount;
        if (firstTooComplex < 0 || line < firstTooComplex) firstTooComplex = line;
        return;
    }
    --tooComplexCount;
    if (line != firstTooComplex) return;
    firstTooComplex = -1;
    if (tooComplexCount == 0) return;
    const auto next = std::find_if(results.begin() + line + 1, results.end(), [](uint8_t e) { return (e & kLineTooComplex) != 0; });
    if (next != results.end()) firstTooComplex = next - results.begin();
}

void FilterBar::ForgetTooComplex() {
    tooComplexCount = 0;
    firstTooComplex = -1;
}

bool FilterBar::RememberCaret() {
    EditorView* v = View();
    const int64_t caret = v->Call(SCI_GETCURRENTPOS);
    bool moved = false;
    // A caret still where the filter left it keeps the older anchor, so the place the user chose
    // survives being hidden.
    if (anchorPos < 0 || caret != lastCaret) {
        anchorPos = caret;
        moved = true;
    }
    anchorRow = CaretRow(*v, caret);
    keepCaretRow = true;
    lastCaret = caret;
    lastFirstLine = v->Call(SCI_GETFIRSTVISIBLELINE);
    return moved;
}

void FilterBar::KeepCaretRow() {
    EditorView* v = View();
    const int64_t position = anchorPos < 0 ? v->Call(SCI_GETCURRENTPOS) : std::min<int64_t>(v->Call(SCI_GETLENGTH), anchorPos);
    int64_t line = v->Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(position));
    if (!v->Call(SCI_GETLINEVISIBLE, static_cast<uptr_t>(line))) line = NearestShownLine(*v, line);
    if (line < 0) return;
    v->Call(SCI_SETFIRSTVISIBLELINE, static_cast<uptr_t>(std::max<int64_t>(0, v->Call(SCI_VISIBLEFROMDOCLINE, static_cast<uptr_t>(line)) - anchorRow)));
    lastFirstLine = v->Call(SCI_GETFIRSTVISIBLELINE);
}

void FilterBar::FixCaret() {
    EditorView* v = View();
    const int64_t caret = v->Call(SCI_GETCURRENTPOS);
    const int64_t line = v->Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(caret));
    bool moved = false;
    // A caret on a hidden line moves to the nearest shown one while anchorPos keeps the old place.
    // Once that place is visible again and the user has not moved the caret, the other branch
    // takes it back.
    if (!v->Call(SCI_GETLINEVISIBLE, static_cast<uptr_t>(line))) {
        const int64_t shown = NearestShownLine(*v, line);
        if (shown >= 0) {
            v->Call(SCI_SETEMPTYSELECTION, static_cast<uptr_t>(v->Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(shown))));
            moved = true;
        }
    } else if (caret == lastCaret && anchorPos >= 0 && anchorPos != caret) {
        const int64_t target = std::min<int64_t>(v->Call(SCI_GETLENGTH), anchorPos);
        if (v->Call(SCI_GETLINEVISIBLE, static_cast<uptr_t>(v->Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(target))))) {
            v->Call(SCI_SETEMPTYSELECTION, static_cast<uptr_t>(target));
            moved = true;
        }
    }
    if (moved) v->Call(SCI_CHOOSECARETX);
    lastCaret = v->Call(SCI_GETCURRENTPOS);
}

void FilterBar::ShowAll() {
    EditorView* v = View();
    job.reset();
    if (hwnd) {
        KillTimer(hwnd, kTimerPump);
        KillTimer(hwnd, kTimerRehide);
    }
    if (!applied || !v) return;
    // Must come before the lines are shown, because the caret's row is measured on the filtered
    // display.
    const bool moved = RememberCaret();
    RedrawGuard guard{v->hwnd};
    guard.Freeze();
    v->Call(SCI_SHOWLINES, 0, v->Call(SCI_GETLINECOUNT) - 1);
    applied = false;
    results.clear();
    shownCount = 0;
    tooComplexSeen = false;
    ForgetTooComplex();
    const int64_t caret = v->Call(SCI_GETCURRENTPOS);
    // The caret sits where FixCaret put it, not where the user did, so it returns to the anchor,
    // limited to the text's length in case the text has shrunk.
    if (!moved && caret != anchorPos) {
        v->Call(SCI_SETEMPTYSELECTION, static_cast<uptr_t>(std::min<int64_t>(v->Call(SCI_GETLENGTH), anchorPos)));
        v->Call(SCI_CHOOSECARETX);
    }
    KeepCaretRow();
    guard.Release();
    lastCaret = v->Call(SCI_GETCURRENTPOS);
}

std::vector<FilterBar*>& FilterBars() {
    static std::vector<FilterBar*> bars;
    return bars;
}
