// Filter Lines: a document's filter choices (LineFilter), the per-pane record that holds the results
// for one view (FilterBar), and the passes that test the lines (filter::Job) on the user-interface
// thread or, for documents above 2 MiB, on a process-wide pool of worker threads. Results are applied
// in document order in slices of at most 12 ms that also end when a key or mouse button waits, by
// hiding and showing runs of lines, while the caret line keeps its row on the screen.
// The bar window (class "OrvaneFilterBar") sits between a pane's tab bar and its editing view; the
// window reaches Filter Lines only through the free functions at the end of this header.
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

class Document;
class WindowHost;
class WindowPart;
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

struct FilterBar;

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

    // Test seam: holding the threads so that queued items stay queued.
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

// Documents above this many bytes are scanned on the pool, in copied chunks of about that size; so is
// every document for a regular expression, whose work on a line the window's thread cannot foresee.
constexpr int64_t kPoolThreshold = 2'097'152;
constexpr int64_t kPoolChunkBytes = 2'097'152;
// Other documents at or below it are scanned in place, this many bytes at a time.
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
constexpr UINT_PTR kTimerDebounce = 1;  // typing in the text box of a long document
constexpr UINT_PTR kTimerLargeStatus = 3;  // the count of a large-file filter, every 300 ms
constexpr UINT kLargeStatusMs = 300;
// Messages of the bar window: lay the window out again; show the caret line and hide again.
constexpr UINT kMsgRelayout = WM_APP + 0x60;
constexpr UINT kMsgRehide = WM_APP + 0x61;
// Documents longer than this are filtered only after a pause in typing.
constexpr int64_t kDebounceBytes = 1'048'576;
// From this size the pause is longer.
constexpr int64_t kLongDebounceBytes = 67'108'864;
// The pause after the last keystroke before the text applies: 0 for at once.
UINT DebounceMs(int64_t bytes, bool largeFile);
// An insertion creating more lines than this restarts the pass instead of re-testing them at once; so
// does one of more bytes than kMaxRegexRetestBytes under a regular expression (the pass runs on the pool).
constexpr int64_t kMaxRetestLines = 20'000;
constexpr int64_t kMaxRegexRetestBytes = 65'536;
// The level state is re-derived over at most this many lines.
constexpr int64_t kLevelLookBack = 5'000;
// Closing a window waits at most this long for each bar's scanning workers.
constexpr DWORD kCloseWaitMs = 500;
// A selection seeds the filter text when it spans at most this many bytes of one line.
constexpr int64_t kSeedMaxBytes = 200;

// The document's choices as criteria, dropping what its language makes meaningless.
Criteria CriteriaFor(Document& doc);
// Whether the document's matcher no longer fits its choices.
bool IsStale(Document& doc);
// Compiles the document's criteria and restarts every bar that shows it.
void Apply(Document* doc);

// The window's text up to its first CR LF.
std::wstring EditText(HWND window);

// Test seams: a monotonic clock in microseconds, and whether a key or mouse-button message waits
// (GetQueueStatus by default). Null restores the default.
using Clock = int64_t (*)();
void SetClockForTests(Clock clock);
using InputPending = bool (*)();
void SetInputPendingForTests(InputPending pending);

// Shared by the parts of Filter Lines.
int64_t Now();
bool InputWaits();
bool LanguageIs(const Document& doc, const char* id);
// The LineStateBits of a known level state.
uint8_t LevelBits(const logs::LineLevel& state);
// The job of a new pass over the bar's document.
std::unique_ptr<Job> NewJob(FilterBar& bar, std::shared_ptr<const Matcher> matcher);
// The caret's row on the screen; a third of the view when it lies outside.
int64_t CaretRow(EditorView& view, int64_t position);

// Lines resolved and shown or hidden in runs: by a slice of a pass, or by the re-test of an edit.
struct LineRun {
    const Matcher& matcher;
    bool keepFirstLine;
    logs::LineLevel& state;
    bool freeze;       // the first change freezes the view's redrawing for the slice
    int64_t deadline;  // -1: no time limit
    int64_t shown = 0;
    bool tooComplex = false;
};

}  // namespace filter

// The sizes the bar's controls are laid out with, in pixels at the bar's DPI.
struct BarMetrics {
    int pad = 4, gap = 8, x4 = 4, rowHeight = 20;
    int label = 0, editMin = 140, editMax = 420, mode = 0, matchCase = 0, regex = 0, level = 0, column = 0, status = 0,
        close = 20;
};

// Where the controls go at a width: one box per control id 100-108 (index id - 100), in bar client
// coordinates; the combos' boxes have the row height (their window takes the drop-down height).
struct BarLayout {
    int rows = 1;
    RECT boxes[9]{};
};

namespace filter {
// Controls of the bar window.
enum BarControl : int {
    kLabelId = 100, kEditId, kModeId, kMatchCaseId, kRegexId, kLevelId, kColumnId, kStatusId, kCloseId,
};
// The width every control but the text box takes on one row.
int FixedWidth(const BarMetrics& m);
// The rows the controls take at the width (1 or 2) and their boxes.
BarLayout LayOut(const BarMetrics& m, int width);
// The bar's height for that many rows; its last pixel row is the bottom line.
inline int BarHeightFor(const BarMetrics& m, int rows) { return m.pad + rows * (m.rowHeight + m.pad) + 1; }
// The levels of the level combo's items.
constexpr uint8_t kLevels[4] = {0, 2, 3, 4};
}  // namespace filter

// One filter bar of one pane of one window: the results of that pane's view and the bar window.
struct FilterBar {
    // The results of the pane's view.
    Document* doc = nullptr;
    int docId = 0;
    intptr_t sciDoc = 0;
    bool applied = false;
    std::vector<uint8_t> results;  // one LineStateBits byte per document line
    int64_t shownCount = 0;
    bool tooComplexSeen = false;
    int64_t tooComplexCount = 0;  // entries of results with kLineTooComplex
    int64_t firstTooComplex = -1; // the first of them; -1 for none
    bool invalidRegex = false;
    std::unique_ptr<filter::Job> job;
    int64_t anchorPos = -1;
    int64_t anchorRow = 0;
    int64_t lastCaret = -1;
    int64_t lastFirstLine = -1;
    bool keepCaretRow = true;
    filter::RedrawGuard redraw;  // of the running slice
    bool linesChanged = false;   // the running slice showed or hid lines

    // The window side.
    WindowHost* window = nullptr;
    int pane = 0;
    HWND hwnd = nullptr;
    HWND label = nullptr, edit = nullptr, modeCombo = nullptr, matchCaseBox = nullptr, regexBox = nullptr,
         levelCombo = nullptr, columnCombo = nullptr, status = nullptr, closeButton = nullptr;
    HWND tooltip = nullptr;
    HFONT glyphFont = nullptr;
    int height = 0;  // last given to the layout; 0 while hidden
    int rows = 1;    // the rows the controls were flowed into for that height
    bool closeHot = false;
    HWND lastFocus = nullptr;  // the bar's control that last had the focus
    bool updatePending = false;  // a kMsgRehide is posted and not yet handled
    bool caretMoved = false;     // the selection changed since then
    std::string languageKey = "-";  // "log", "csv" or empty: what the controls were laid out for
    int loadedDocId = 0;
    std::vector<std::wstring> columnNames;
    bool syncing = false;  // the program sets control values: their notifications are ignored
    bool longStatus = false;
    std::wstring statusText;
    EditorView* view = nullptr;  // the pane's view when the bar belongs to no window (tests)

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
    // Resolves lines from..count of a run starting at firstLine from their classification bytes and
    // shows or hides them in runs; answers where it stopped (count unless the deadline passed).
    uint64_t ApplyLines(filter::LineRun& run, const uint8_t* bytes, int64_t firstLine, uint64_t from, uint64_t count);
    void Finish();
    // Keeps tooComplexCount and firstTooComplex in step with the line's kLineTooComplex bit, which
    // was just turned on or off.
    void NoteTooComplex(int64_t line, bool on);
    // Forgets the too-complex lines when results are refilled or cleared.
    void ForgetTooComplex();
    bool RememberCaret();
    void KeepCaretRow();
    void FixCaret();

    // Keeping the results in step with edits.
    void OnEdit(int64_t position, int64_t length, bool multiLine);
    void Rehide(bool caretMovedToLine);

    // The window.
    // The bar of the window's pane, made when asked (null for a window without the part of Filter Lines).
    static FilterBar* For(WindowHost* window, int pane, bool create);
    bool Create();
    bool Load(Document* document);
    bool FillColumns(Document* document);
    BarMetrics Measure();
    // The rows the controls wrap into at that width, moving them when asked.
    int Flow(int width, bool move);
    void UpdateStatus();
    void OnCommand(int id, int code);
    void Close();
    void CycleFocus(HWND from, bool backwards);
    void ApplyFont();
    int Dpi() const;
    // The bar's focusable controls in Tab order (the level and column combos only while visible).
    std::vector<HWND> TabOrder() const;
    // Frees the window side; the record itself goes with filter::DropFrameBars.
    void Destroy();
};

// Every filter bar of the process, in the order they were made (a window's bars are its part's).
std::vector<FilterBar*>& FilterBars();

namespace filter {
// Its name in the feature registry.
constexpr const char* kFeatureName = "filter";
// The filter bars of a new window: its part of Filter Lines.
std::unique_ptr<WindowPart> MakeWindowPart(WindowHost& window);
bool Command(WindowHost* window, int id);
std::optional<bool> CommandEnabled(WindowHost* window, int id);
std::optional<bool> CommandChecked(WindowHost* window, int id);
// Opens or focuses the filter of the active pane.
void Show(WindowHost* window);
// Height of the pane's filter bar in pixels; 0 when its document has no line filter.
int BarHeight(WindowHost* window, int pane);
// Re-attaches each pane's bar to the document the pane now shows, lays out, restarts.
void Refresh(WindowHost* window);
// Every window of the application runs Refresh.
void RefreshAll();
void OnModified(WindowHost* window, Document* doc, const SCNotification& notification);
// The level state in force just before the line, re-derived from the last known line.
logs::LineLevel LevelStateBefore(FilterBar& bar, EditorView& view, int64_t line);
void OnUpdateUI(WindowHost* window, int pane, int updated);
bool PreTranslate(const MSG& msg);
// Cancels the filter jobs and destroys the bars of a window being destroyed (its part does so as the
// window closes).
void CloseFrame(WindowHost* window);
// Removes and frees the window's bar records, keeping the order of the others.
void DropFrameBars(WindowHost* window);
}  // namespace filter
