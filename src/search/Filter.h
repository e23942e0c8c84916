// Filter Lines: a document's filter choices (LineFilter), the per-pane record that holds the results
// for one view (FilterBar), and the passes that test the lines (filter::Job) on the user-interface
// thread or, for documents above 2 MiB, on a process-wide pool of worker threads. Results are applied
// in document order in slices of at most 12 ms that also end when a key or mouse button waits, by
// hiding and showing runs of lines, while the caret line keeps its row on the screen.
// Until the bar's window exists, no pane has a bar: the window lays itself out without bars.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "languages/LogLines.h"
#include "search/LineMatcher.h"

class Frame;
class Document;
class EditorView;
struct SCNotification;

// A document's filter choices (held by the document through a shared pointer).
struct LineFilter {
    std::shared_ptr<const filter::Matcher> matcher;  // none when every line passes
    std::wstring text;
    bool regex = false;
    bool matchCase = false;
    bool hideMatching = false;
    int32_t column = -1;  // -1 Any column
    char delimiter = ',';  // stays ','; the criteria take the document's delimiter
    uint8_t level = 0;     // 0, 2, 3 or 4
};

// The bits of one FilterBar::results entry (one per document line).
enum LineStateBits : uint8_t {
    kLineShown = 0x01,
    kLineLevelKnown = 0x02,
    kLineStamped = 0x04,
    kLinePinned = 0x08,      // stays shown whatever the tests say
    kLineLevelShift = 4,     // bits 4-6: the resolved level
    kLineTooComplex = 0x80,  // the regular expression gave up on this shown line
};

namespace filter {

// A run of whole lines of the document, shared by the job and at most one work item.
struct Chunk {
    int64_t firstLine = 0;
    int64_t lineCount = 0;
    int64_t start = 0;
    int64_t length = 0;
    std::string text;              // the copied bytes (pool chunks only; given back after scanning)
    std::vector<uint8_t> results;  // one classification byte per line
    std::atomic<bool> done{false}; // results are final (release by the worker, acquire by the reader)
};

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// One pass over a document, owned by one bar. Destroying it abandons it: its queued chunks are
// dropped from the pool; chunks being scanned finish and are freed by their last holder.
struct Job {
    std::shared_ptr<const Matcher> matcher;
    CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);
    bool usePool = false;
    bool keepFirstLine = false;
    int64_t nextLine = 0;
    std::deque<std::shared_ptr<Chunk>> chunks;
    uint64_t applyPos = 0;
    logs::LineLevel levelState;
    int64_t shownLines = 0;
    bool tooComplex = false;

    Job() = default;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    ~Job();
};

struct WorkItem {
    std::shared_ptr<const Matcher> matcher;
    CancelFlag cancel;
    std::shared_ptr<Chunk> chunk;
};

// The process-wide pool of scanning threads: made on first use, its threads started by the first item
// and detached, never torn down (it has no destructor that exit could run while a worker waits).
class Pool {
public:
    static Pool& Get();
    // Hardware threads minus one, 1 to 8.
    static unsigned ThreadsFor(unsigned hardwareThreads);
    unsigned Threads() const { return threads_; }

    // Queues the item and wakes one thread; the first item ever starts the threads.
    void Queue(WorkItem item);
    // Removes the queued items of that pass, keeping the others in order, and marks their chunks done.
    void Drop(const CancelFlag& cancel);

    // Buffers for chunk copies, reused: fresh memory is slow to touch.
    std::string TakeBuffer();
    void GiveBack(std::string&& buffer);

    // Test seams: the hardware threads the pool made on first use counts with (0: the machine's), and
    // holding the threads so that queued items stay queued.
    static void SetHardwareThreadsForTests(unsigned count);
    void HoldForTests(bool hold);
    size_t QueuedForTests();

private:
    explicit Pool(unsigned threads) : threads_(threads) {}
    void Run();

    // The system's slim locks and condition variables: they wait on addresses, without a kernel object
    // per lock, which keeps handing out chunks cheap.
    const unsigned threads_;
    SRWLOCK lock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE wake_ = CONDITION_VARIABLE_INIT;
    std::deque<WorkItem> queue_;
    bool started_ = false;
    bool held_ = false;
    SRWLOCK buffersLock_ = SRWLOCK_INIT;
    std::vector<std::string> buffers_;
};

// Redrawing of one view frozen for a slice: the first change freezes it, the end of the slice redraws.
struct RedrawGuard {
    HWND view = nullptr;
    bool frozen = false;
    bool invisible = false;
    void Freeze();
    void Release();
};

// Documents above this many bytes are scanned on the pool, in copied chunks of about that size.
constexpr int64_t kPoolThreshold = 2'097'152;
constexpr int64_t kPoolChunkBytes = 2'097'152;
// Documents at or below it are scanned in place, this many bytes at a time.
constexpr int64_t kInPlaceChunkBytes = 1'048'576;
// The longest slice of applying results.
constexpr int64_t kSliceMicroseconds = 12'000;
// The clock is read after every this many lines of a chunk.
constexpr uint64_t kClockLines = 512;

// The bar window's timers of the line filter.
constexpr UINT_PTR kTimerPump = 2;    // every 10 ms while a pass runs
constexpr UINT kPumpMs = 10;
constexpr UINT_PTR kTimerRehide = 4;  // every 300 ms while results are applied
constexpr UINT kRehideMs = 300;

// The document's choices as criteria, dropping what its language makes meaningless.
Criteria CriteriaFor(Document& doc);
// Whether the document's matcher no longer fits its choices.
bool IsStale(Document& doc);
// Compiles the document's criteria and restarts every bar that shows it.
void Apply(Document* doc);

// Test seams: a monotonic clock in microseconds, and whether a key or mouse-button message waits
// (GetQueueStatus by default). Null restores the default.
using Clock = int64_t (*)();
void SetClockForTests(Clock clock);
using InputPending = bool (*)();
void SetInputPendingForTests(InputPending pending);

}  // namespace filter

// One filter bar of one pane of one window.
struct FilterBar {
    Frame* owner = nullptr;
    int pane = 0;
    HWND hwnd = nullptr;
    HWND edit = nullptr;  // the bar's edit box
    HWND list = nullptr;  // its optional list child
    int height = 0;       // 0 while hidden
    int rows = 1;         // the rows its controls wrap into
    bool shown = false;
    bool pending = false;        // a 0x8061 update is waiting
    bool selectionMoved = false;
    EditorView* view = nullptr;  // the pane's view when the bar has no owner window (tests)

    // The results of the pane's view.
    Document* doc = nullptr;
    int docId = 0;
    intptr_t sciDoc = 0;
    bool applied = false;
    std::vector<uint8_t> results;  // one LineStateBits byte per document line
    int64_t shownCount = 0;
    bool tooComplexSeen = false;
    bool invalidRegex = false;
    std::unique_ptr<filter::Job> job;
    int64_t anchorPos = -1;
    int64_t anchorRow = 0;
    int64_t lastCaret = -1;
    int64_t lastFirstLine = -1;
    bool keepCaretRow = true;
    filter::RedrawGuard redraw;  // of the running slice
    bool linesChanged = false;   // the running slice showed or hid lines

    // The pane's view and the document it shows (null when none; pane 1 only while split).
    EditorView* View() const;
    Document* PaneDoc() const;
    bool IsCurrent() const;
    bool Attach();
    void Start(bool clearPins);
    void Restart();
    // One slice; true when the pass is done.
    bool Pump();
    void ShowAll();
    bool ApplyChunk(filter::Chunk& chunk, int64_t deadline);
    void Finish();
    bool RememberCaret();
    void KeepCaretRow();
    void FixCaret();
    // Brings the bar's status text up to date (the bar's window draws it).
    void UpdateStatus();

    // The pane's bar, or null (the bar is made on demand only where filtering exists).
    static FilterBar* For(Frame* frame, int pane, bool create);
    // The rows the controls wrap into at that width, moving them when asked.
    int Flow(int width, bool move);
    // After a caret, text or scroll change of the pane's view: marks the bar and posts at most one update.
    void PostUpdate(bool selectionChanged);
};

// Every filter bar of the process.
std::vector<FilterBar*>& FilterBars();

namespace filter {
// Height of the pane's filter bar in pixels; 0 when its document has no line filter.
int BarHeight(Frame* frame, int pane);
// Cancels the filter jobs and destroys the bars of a window being destroyed.
void CloseFrame(Frame* frame);
// Re-attaches each pane's bar to the document the pane now shows (every tab switch).
void Refresh(Frame* frame);
bool Command(Frame* frame, int id);
std::optional<bool> CommandChecked(Frame* frame, int id);
std::optional<bool> CommandEnabled(Frame* frame, int id);
void OnModified(Frame* frame, Document* doc, const SCNotification& notification);
bool PreTranslate(const MSG& msg);
}  // namespace filter
