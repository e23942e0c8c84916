// The read-only paged model of a file too large to load into an editing control: one per large-file
// Document. The file is never held whole in memory: a window of a few thousand of its lines is loaded
// into the document's editing-control document (LargePaging.cpp) and replaced as the user scrolls; its
// lines are counted in the background in 16 MiB segments (LargeCount.cpp) with the reading primitives of
// LargeRead.h; one message-only host window gives every large file its timers (LargeHost.cpp).
#pragma once
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "document/DocumentSource.h"
#include "document/Encoding.h"

class Document;
class WindowHost;
struct SearchRun;
struct FilterRun;
namespace filter {
class Matcher;
}
class EditorView;
struct SearchOptions;
struct HWND__;
struct tagMSG;
namespace logs {
struct Stamp;
}

// One run of shown lines. In a segment's list line is the index of the first line within the segment
// and rank 0; once merged, line is its 1-based number in the file and rank the shown lines before it.
struct FilterGroup {
    uint64_t offset = 0;  // file offset of the first line, a shown one
    uint64_t line = 0;
    uint64_t rank = 0;
    uint64_t mask = 0;  // bit j: line + j is shown; bit 0 always set
};

// The merged groups of a filter, the record of every line it shows, kept compact: pages of 64 groups,
// each page the first group's offset, line and rank and then, group by group, the differences from the
// group before and its mask (the same as the one before, its few line gaps, or its bytes), some four to
// ten bytes a group, fourteen at most where shown lines lie close. A new group starts only 64 lines or
// 64 KiB after the one before it (or at a segment's start), so whatever the filter shows the record stays
// under 1.8 bits a line of the file plus some 230 bytes a MiB: at most about 26 MiB for a log of 10 GiB
// in lines of 100 bytes ("Errors only" on the benchmark's log keeps about 14 MiB). The bytes go in
// blocks of a fixed size, which are never copied as the record grows. A group is read back by value;
// reads in order decode each page once.
class FilterGroups {
public:
    static constexpr size_t kPage = 64;               // groups a page
    static constexpr size_t kBlockBytes = 64 << 10;   // bytes of a block of encoded pages

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    FilterGroup operator[](size_t i) const;
    void push_back(const FilterGroup& group);
    // Keeps the first n groups (never more than there are), giving back the blocks after them.
    void resize(size_t n);
    // Gives back every block.
    void clear();
    // The memory the record holds, in bytes.
    size_t Bytes() const;

    class Iterator {
    public:
        Iterator(const FilterGroups& groups, size_t i) : groups_(&groups), i_(i) {}
        FilterGroup operator*() const { return (*groups_)[i_]; }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return i_ != other.i_; }

    private:
        const FilterGroups* groups_;
        size_t i_;
    };
    Iterator begin() const { return {*this, 0}; }
    Iterator end() const { return {*this, size_}; }

private:
    // A full page: its first group's offset, line and rank, and where its bytes begin.
    struct Page {
        uint64_t offset = 0, line = 0, rank = 0;
        uint32_t block = 0, at = 0;
    };
    // Decodes page p into groups (kPage of them).
    void Decode(size_t p, FilterGroup* groups) const;
    // Encodes the open page as a full one.
    void Seal();

    std::vector<Page> pages_;
    std::vector<std::unique_ptr<uint8_t[]>> blocks_;
    size_t used_ = 0;           // bytes used in the last block
    FilterGroup open_[kPage];   // the page being filled, as it is
    size_t openCount_ = 0;
    size_t size_ = 0;
    mutable size_t cachedPage_ = SIZE_MAX;  // the page last decoded, for reads in order
    mutable FilterGroup cache_[kPage];
};

class LargeFile : public DocumentSource {
public:
    // How the file's bytes encode text.
    struct Format {
        uint32_t codePage = kCpUtf8;  // 1200/1201 UTF-16, 12000/12001 UTF-32, 28591 read byte for byte, or a code page
        uint64_t unit = 1;            // bytes per code unit: 2 for UTF-16, 4 for UTF-32, else 1
        bool bigEndian = false;       // units stored most significant byte first (1201, 12001)
        bool multiByte = false;       // the code page has characters of more than one byte
        uint64_t dataStart = 0;       // file offset of the first text byte, after the byte-order mark
    };

    // One display line of the loaded window: a whole line or a piece of a long one.
    struct Entry {
        uint64_t offset = 0;   // file offset of the first byte
        uint32_t length = 0;   // bytes, with the line break when the entry ends with one
        bool cut = false;      // the line goes on in the next entry
        bool lineEnd = false;  // last shown piece of a line a filtered view cut short
    };

    // A stretch of the file in memory. Positions given to its operations are file offsets.
    struct Chunk {
        Format format;
        uint64_t fileSize = 0;  // the end of the text when the chunk was read
        uint64_t start = 0;     // file offset of bytes[0], a whole number of units after dataStart
        std::string bytes;

        // Whether a line begins at pos; a CR whose next unit is not loaded counts as a break.
        bool IsLineStart(uint64_t pos) const;
        // The first character start at or after pos, never beyond limit. known is a position that
        // begins a character, for code pages that must be walked from one.
        uint64_t CharStart(uint64_t pos, uint64_t limit, uint64_t known) const;
        // Cuts the bytes from start into entries (appended to out), long lines on the 16 KiB grid,
        // no entry ending beyond limit and at most maxEntries of them; returns the position reached.
        uint64_t SplitLines(uint64_t start, bool startsLine, uint64_t limit, uint64_t maxEntries,
                            std::vector<Entry>& out) const;
    };

    // The count of one 16 MiB segment of the file.
    struct Segment {
        std::atomic<bool> done{false};  // set last, after the other fields
        uint64_t breaks = 0;            // line breaks in the segment
        uint32_t blockBreaks[16] = {};  // breaks before each 1 MiB block of the segment; entry 0 is 0
    };

    // One shown line of a filtered view, as the expansion of a group lists it.
    struct ShownLine {
        uint64_t start = 0;  // file offset of the line
        uint64_t line = 0;   // 1-based line number
        uint64_t rank = 0;   // position among the shown lines
        uint64_t end = 0;    // after its break; the file size for a last line without one; kUnknownEnd
    };
    static constexpr uint64_t kUnknownEnd = UINT64_MAX;  // the break lies beyond what was read

    // One place where a document is shown.
    struct View {
        WindowHost* frame = nullptr;
        int pane = 0;
        EditorView* view = nullptr;
    };

    static constexpr uint64_t kSegmentBytes = 16ull << 20;
    static constexpr uint64_t kBlockBytes = 1ull << 20;
    static constexpr uint64_t kBlocksPerSegment = kSegmentBytes / kBlockBytes;

    // The loaded window: entries asked for on each side of a place, at open and when going to the end.
    static constexpr uint64_t kSideLines = 1500;
    static constexpr uint64_t kOpenLines = 3000;
    static constexpr uint64_t kEndLines = 3000;
    // Bytes kept from the start (head) and from before the end (tail) of the file to tell an append
    // from a rewrite.
    static constexpr uint64_t kEdgeBytes = 4096;

    // The host window's timers and messages. A window's large-file part posts kMsgRefill (wParam the
    // pane, lParam the WindowHost) when a view nears an end of its loaded window; the search and filter
    // workers will post the other two.
    static constexpr UINT_PTR kTimerTick = 1;   // every 150 ms: counts, line numbers, deferred refills
    static constexpr UINT_PTR kTimerDisk = 2;   // every 1000 ms: the file on disk
    static constexpr UINT kTickMs = 150;
    static constexpr UINT kDiskPollMs = 1000;
    static constexpr UINT kMsgRefill = WM_APP + 1;
    static constexpr UINT kMsgSearchDone = WM_APP + 2;
    static constexpr UINT kMsgFilterProgress = WM_APP + 3;

    // Joins the process-wide list; the first large file starts the host window's timers.
    explicit LargeFile(Document* owner = nullptr);
    ~LargeFile() override;
    LargeFile(const LargeFile&) = delete;
    LargeFile& operator=(const LargeFile&) = delete;

    // ---- The model (LargeFile.cpp) ----
    // Opens a file in large-file mode for a freshly made document whose path is set: on success the
    // document owns the model and an editing-control document holding its first lines, read-only and
    // unstyled; on failure error says why and the document is left as it was.
    static bool Open(Document* doc, const std::wstring& path, std::optional<Encoding> requested, Encoding fallback,
                     std::wstring& error);
    // Opens path: size, time and the first 1 MiB, from which the format and line ending are decided;
    // counting starts from scratch. A failure keeps the file open before, counting on with what it had.
    // Read again (again), a byte-order mark other than the old file's decides over the requested encoding.
    bool OpenFile(std::optional<Encoding> requested, Encoding fallback, std::wstring& error, bool again = false);
    // Opens the file again in place, every view kept at the offset of its first visible line (filtered:
    // filtered anew, back at that line once the filter gets there). The encoding in use requested again
    // reads the file as a fresh open does (the forced encoding, else detected anew); another requested
    // encoding becomes the forced one. A failure keeps the old file, format and window.
    bool Reopen(std::optional<Encoding> requested, std::wstring& error);
    // Stops every thread and timer of the model, then closes its file and leaves the list. Safe twice.
    void Close() override;

    // ---- As the document's source (LargeSource.cpp) ----
    bool Paged() const override { return true; }
    std::wstring SaveRefused() const override;
    std::optional<bool> Reload(WindowHost& window, Document* doc, std::optional<Encoding> forced) override;
    bool GoToLine(WindowHost& window, long long line, unsigned long long column) override;
    // Keeps the 4096 bytes before the end of the file in tail.
    void ReadTail();
    // Reads up to length bytes from the aligned offset (never before the data start).
    void ReadChunk(Chunk& out, uint64_t offset, uint64_t length);
    // The reads of ReadChunk so far, of every large file: the work that the window's thread does for
    // its windows, counted for the tests and the benchmark.
    static inline uint64_t chunkReads = 0;
    // Every pane of every window whose editor shows the document: windows in list order, pane 0 first.
    static std::vector<View> ViewsOf(const Document* doc);
    // Whether the pointer is a large file still in the list.
    static bool Live(const LargeFile* lf);

    // ---- The paging window (LargePaging.cpp); positions are those of the loaded text ----
    // Replaces the window by one around the entry that starts at offset, with up to before and after
    // entries around it; keepView carries the caret, selection and scroll position over in file
    // offsets, else the caret goes to that entry. Returns the entry's index in the new window.
    uint64_t Fill(EditorView& view, uint64_t offset, bool keepView, uint64_t before, uint64_t after);
    // The entries of a window around offset and the index of the entry at offset.
    uint64_t CollectEntries(uint64_t offset, uint64_t before, uint64_t after, std::vector<Entry>& out,
                            bool& startsAtLine);
    // Puts the window into the editing-control document in one append, read-only lifted around it.
    void Load(EditorView& view, std::vector<Entry> window, bool startsAtLine, uint64_t lineOfFirst);
    // Appends the loaded text of entries [from, to) of a window, read from the file (entries close
    // together in one read): the bytes as UTF-8, a break after a piece of a cut line, none after the
    // window's last entry.
    void AppendEntriesText(std::string& text, const std::vector<Entry>& window, size_t from, size_t to);
    // Load with the window's text made already.
    void LoadText(EditorView& view, std::vector<Entry> window, const std::string& text, bool startsAtLine,
                  uint64_t lineOfFirst);
    // The line numbers of the window in the view's margin, and the margin's width for the known count.
    void NumberLines(EditorView& view);
    // The start of the entry that would hold the offset: its line's start, or its line's last cut point
    // at or before the offset.
    uint64_t LineStartBefore(uint64_t offset);
    // The last entry that starts at or before the offset; 0 when none does.
    uint64_t EntryAt(uint64_t offset) const;
    // Whether the offset lies in the window; its very end counts with endOk or at the end of the file.
    bool InWindow(uint64_t offset, bool endOk) const;
    // The 1-based line of entry i: in a filtered window the number the filter gave it, else from the
    // count; 0 while that part of the file is not counted.
    uint64_t EntryLine(uint64_t i) const;
    // The offset where the line of entry i begins, as far as the window reaches back.
    uint64_t EntryLineStart(uint64_t i) const;
    uint64_t FirstVisibleEntry(EditorView& view) const;
    uint64_t OffsetOf(EditorView& view, int64_t position);
    int64_t PositionOf(EditorView& view, uint64_t offset);
    // Loads around the view's first visible line when it nears an end of the window; waits for the
    // next tick while the mouse is captured (a drag in progress).
    void Refill(EditorView& view);
    // Makes the line that holds the offset the first visible line.
    void ScrollTo(EditorView& view, uint64_t offset);
    // Selects from (anchor) to (caret) and brings it into view, centred or just visible.
    void Show(EditorView& view, uint64_t from, uint64_t to, bool centre);
    // Shows the end of the file.
    void GoEnd(EditorView& view);
    // Shows the start of the file (filtered: the first shown line), the caret at its start.
    void GoStart(EditorView& view);

    // ---- The host window (LargeHost.cpp) ----
    // The message-only window of every large file, made on the first call; null when it cannot be made.
    static HWND__* HostWindow();
    static LRESULT CALLBACK HostProc(HWND__* window, UINT message, WPARAM wParam, LPARAM lParam);
    // The 150 ms work for this file: counts merged, counting restarted, line numbers, deferred refills.
    void Tick();
    // The 1000 ms look at the file on disk.
    void PollDisk();

    // ---- Lines and time stamps (LargeGoTo.cpp) ----
    // The test of ScanLines: a line's start and up to its first 1024 bytes as UTF-8; true stops the scan.
    using LineTest = std::function<bool(uint64_t start, std::string_view head)>;
    static constexpr uint64_t kScanChunk = 256ull << 10;
    static constexpr uint64_t kStampWindow = 4ull << 20;
    // Calls the test for each line that starts at or after the first line start at or after from, and
    // before to, in file order, until it answers true.
    void ScanLines(uint64_t from, uint64_t to, const LineTest& test);
    // The first line in [from, to) with a time stamp; with a reference the stamps are rolled forward
    // from it and lines whose stamps cannot be are skipped.
    bool StampAfter(uint64_t from, uint64_t to, const logs::Stamp* reference, uint64_t& pos, logs::Stamp& stamp);
    // The file's first and last times (the last rolled forward from the first); false without a time
    // in the first 4 MiB.
    bool StampRange(logs::Stamp& first, logs::Stamp& last);
    // Shows the first line whose time is at or after the target; false when the file has no time in
    // its first 4 MiB or none at or after the target (the view then shows the end of the file).
    bool GoToStamp(WindowHost* frame, EditorView& view, const logs::Stamp& target);
    // Shows the line at the offset, centred. Filtered: the line when it is shown, else the first shown
    // line after it, or a notice in the frame (when given) while the filter has not got that far.
    void GoToOffset(WindowHost* frame, EditorView& view, uint64_t offset);

    // ---- Line counting ----
    // (Re)starts counting for the current size, keeping the counted segments among the first keep
    // (0 from scratch, UINT64_MAX all of them).
    void StartCounting(uint64_t keep);
    // Stops and joins every counting thread.
    void StopCounting();
    // Moves newly counted segments, in file order, into breaksBefore; true when one was merged.
    bool MergeCounted();
    // The counting work of one tick of the host window: merges, and restarts counting that ended
    // unfinished, at most three times in a row without progress. True when something was merged.
    bool AdvanceCounting();
    // The 1-based line that holds the offset; 0 while that part of the file is not counted.
    uint64_t LineAt(uint64_t offset);
    // The offset where the 1-based line begins; -1 while it lies beyond the counted part or cannot be read.
    int64_t OffsetOfLine(uint64_t line);
    bool CountingComplete() const { return mergedSegments == segmentCount; }
    // Counting progress in percent.
    int CountedPercent() const;
    // The number of lines of the file known so far.
    int64_t KnownLineCount() const override { return static_cast<int64_t>(breaksBefore.back()) + 1; }

    // Hardware threads of the machine; half of them (1 to 4) count a file's lines. Tests replace it.
    using ThreadCountProvider = unsigned (*)();
    static ThreadCountProvider hardwareThreads;
    static unsigned CounterThreads();

    // ---- Searching the whole file (LargeFind.cpp) ----
    // Starts a search of the file from the view's selection on a thread of its own, stopping the one
    // that runs; its end is reported by SearchDone. A thread that cannot start is reported at once.
    void StartSearch(WindowHost* window, EditorView& view, const SearchOptions& options, bool backward, bool countAll);
    // Stops the running search, if any, without a report. Waits for its thread only briefly: a thread
    // still inside one match keeps its run alive by itself and its end message is ignored.
    void StopSearch();
    // Stops the running search, if any, and says so in the Find dialog's status line and in a notice of
    // the window that started it; false when none ran. Esc, and a file opened again under it.
    bool CancelSearch();
    // The end message of the search with that number (the host window's kMsgSearchDone): the match is
    // shown, or the count, the failure or the miss reported. Messages of stopped searches are ignored.
    void SearchDone(uint64_t sequence);
    // The progress notice of a search that has run for more than kSearchNoticeDelayMs.
    void SearchProgress();
    static constexpr uint64_t kSearchNoticeDelayMs = 300;
    static constexpr DWORD kSearchStopWaitMs = 250;
    static constexpr SIZE_T kSearchStackBytes = 16u << 20;
    // Starts the search thread (CreateThread by default); tests replace it, also to make it fail.
    using ThreadStarter = HANDLE (*)(LPTHREAD_START_ROUTINE procedure, void* parameter);
    static ThreadStarter startSearchThread;
    // GetTickCount64 by default; tests replace it.
    using TickSource = uint64_t (*)();
    static TickSource searchTicks;

    // ---- Filtering the whole file (LargeFilter.cpp) ----
    // The document's filter changed (or went away): the model takes the new one and every place that
    // shows it refreshes its bar and status.
    static void FilterChanged(Document* doc);
    // The filter bar's count text for a large-file document; false for any other document.
    static bool FilterStatus(Document* doc, std::wstring& text, bool& longText);
    // Installs the filter (null or one that shows every line: none) and starts its run.
    void SetFilter(std::shared_ptr<const filter::Matcher> matcher);
    // Starts a run that keeps the merged results before firstSegment (UINT64_MAX keeps all of them).
    void StartFilter(uint64_t firstSegment);
    // Drops the run: its workers are told to stop and end by themselves, each holding the run; nothing
    // waits for them. What was merged stays.
    void StopFilter();
    // Merges the finished segments that follow the merged ones; true when one was merged.
    bool MergeFilter();
    // The host window's filter message and the tick: merges, restarts a run whose workers all ended
    // early (at most three times without progress), refreshes the places that show the document.
    void OnFilterProgress();
    // Whether the run has merged every segment (or there is none).
    bool FilterComplete() const;
    // The document is a CSV file whose first line is a header.
    bool CsvHeader() const;
    // With a lowest level filtered, the first time-stamped line in the first 4 MiB; else -1.
    int64_t FilterStamp();

    // ---- The filtered view (LargeFilteredView.cpp): shown lines by rank, 0-based among all shown ----
    // A filtered view collects at most this much on each side of a place.
    static constexpr uint64_t kCollectBytes = 2ull << 20;
    static constexpr uint64_t kFilteredRefreshMs = 100;
    // How often the filter bar and status bar follow a running filter.
    static constexpr uint64_t kFilterPlacesMs = 250;
    // The last group whose rank is at most the given one; 0 when none.
    uint64_t GroupOfRank(uint64_t rank) const;
    // The shown lines of group index (reads of 4, 16, then 64 KiB until every end is known); keep, when
    // given, receives the bytes read.
    void ExpandGroup(uint64_t index, std::vector<ShownLine>& out, Chunk* keep);
    // The rank of the first shown line starting at or after the offset; shownLines when none.
    uint64_t RankAtOffset(uint64_t offset);
    // The rank of the first shown line numbered line or later; shownLines when none.
    uint64_t RankOfLine(uint64_t line) const;
    // Whether the offset lies inside a shown line (its first 1 MiB for a line whose end is not known).
    bool ShownLineAt(uint64_t offset, uint64_t& rank);
    // Appends the display entries of one shown line; a line whose break lies beyond 1 MiB is cut there,
    // its last entry marked lineEnd.
    void EntriesOfLine(const Chunk& chunk, const ShownLine& line, std::vector<Entry>& out);
    // What CollectFiltered gathers around a rank.
    struct Collected {
        std::vector<Entry> entries;
        std::vector<uint64_t> lines, ranks;  // each entry's line number and rank
        // Each entry's index in the window loaded now, whose text it takes over; -1 when read anew.
        std::vector<int64_t> loaded;
        bool more = false;  // stopped for want of reads in this turn: a later turn gathers the rest
    };
    // The entries around a rank, with their lines' numbers and ranks; answers the index of the rank's
    // first entry. The lines the loaded window holds (all but its last) are taken from it; of the others
    // at most large::filteredTurnReads reads in at most large::kFilteredTurnMs are made, the rank's own
    // line whatever it costs.
    uint64_t CollectFiltered(uint64_t rank, uint64_t before, uint64_t after, Collected& out);
    uint64_t CollectFiltered(uint64_t rank, uint64_t before, uint64_t after, std::vector<Entry>& out,
                             std::vector<uint64_t>& lines, std::vector<uint64_t>& ranks);
    // Loads the entries around a rank into the view (keepView: caret, selection and scroll carried over
    // in file offsets, else the caret at the rank's line); answers that line's index. What one turn had
    // no reads left for is gathered by the upkeep's next turns (growFiltered).
    uint64_t ShowFiltered(EditorView& view, uint64_t rank, bool keepView, uint64_t before, uint64_t after);
    // The caret at the start of the shown line of that rank, or at a 1-based column of it.
    void GoToRank(EditorView& view, uint64_t rank, int64_t column);
    uint64_t FirstVisibleRank(EditorView& view) const;
    // The scroll bar's drag in a filtered view: the shown line of that rank (clamped) at the top.
    void ScrollToRank(EditorView& view, uint64_t rank);
    // The filter run's finished segments in percent (100 without segments).
    int FilterPercent() const;
    // The upkeep after filter progress or a change of the file: the anchor restored once the filter
    // reaches it, a waiting go-to or match carried out, the end followed, the window refilled (at most
    // every 100 ms while the run goes on).
    void RefreshFiltered(EditorView& view, bool changed);
    // GetTickCount64 by default; tests replace it.
    static TickSource filteredTicks;

    // ---- The window's side (LargeFrame.cpp), through the window's large-file part ----
    // On every full tab switch: the large-file notice and a new layout for a large-file document.
    static void Activated(WindowHost* frame);
    // Width of the pane's large-file scroll bar, 0 when none.
    static int BarWidth(WindowHost* frame, int pane);
    // Places or hides each pane's large-file scroll bar beside the editor.
    static void Layout(WindowHost* frame);
    // A pane's caret, text or scrolling changed (SC_UPDATE_* flags): its scroll bar follows, and a view
    // near an end of its loaded window asks the host window for a refill.
    static void ViewUpdated(WindowHost* frame, int pane, int updated);
    // The status texts of a large-file document in the active pane; false for any other document.
    static bool StatusFields(WindowHost* frame, std::wstring& position, std::wstring& extra);
    // Find Next, Find Previous or Count (with a copy of the options) run in the background on the active
    // document when it is in large-file mode, which reports by itself; false for any other document.
    static bool Find(WindowHost* frame, const SearchOptions& options, bool backward, bool count);
    // The large-file prompt of Go To Line and Go to Offset.
    static void GoTo(WindowHost* frame, EditorView& view, LargeFile& file, bool offset);
    // Goes to a 1-based line and 1-based column (below 2: the line's start). A line beyond the counted
    // part waits in pendingLine, with a notice, and the tick goes there once the count reaches it.
    static void GoToLineNumber(WindowHost* frame, EditorView& view, LargeFile& file, uint64_t line, int64_t column);
    // The 1-based line that a line counted from the end stands for (-1 the last line, by the lines known
    // so far); a line of 0 or less is the first.
    uint64_t LineFromEnd(int64_t line) const;
    // Moves a large-file view to a 1-based line; false when the active document is not in large-file mode.
    static bool GoToLine(WindowHost* frame, long long line, unsigned long long column);
    // The commands unavailable while the active document is in large-file mode, and why.
    static bool Blocked(WindowHost* frame, int id);
    static std::wstring BlockedText(int id);
    static bool Command(WindowHost* frame, int id);
    // Copies the selection as the file's bytes decoded, the pieces of a long line joined again.
    static void Copy(WindowHost* frame, LargeFile& file, EditorView& view);
    // Asks, then opens the whole file again as an ordinary document in place of this one.
    static void LoadToEdit(WindowHost* frame, Document* doc);
    // Reads a large-file document again from disk, reporting its own errors.
    static bool Reload(WindowHost* frame, Document* doc, std::optional<Encoding> encoding);
    static void RefreshBar(WindowHost* frame, int pane);
    // Whether the view's visible lines are close to an end of the loaded window of its large file;
    // false for a view of any other document.
    static bool NearEdge(EditorView& view);
    // The main loop's keys and clicks for a large-file view; true when used.
    static bool PreTranslate(const tagMSG& msg);
    // The view of a pane of a window, when the window still exists and the pane shows a large file.
    static EditorView* LargeView(WindowHost* frame, WPARAM pane);
    // After the tick merged counts or a search runs: the place's scroll bar and, when the document is
    // its window's active one, the window's status bar.
    static void RefreshPlace(const View& place);
    // Every window that holds the document refreshes its tabs, title and status.
    static void RefreshWindows(Document* doc);

    Document* doc = nullptr;
    std::wstring path;
    HANDLE file = INVALID_HANDLE_VALUE;
    Format format;
    Encoding encoding{kCpUtf8, false};  // shown to the user and copied into the document
    std::optional<Encoding> forced;     // asked for when opening or reopening; reused by reopening
    bool binary = false;                // detection took the file for a binary one
    int eolMode = 0;                    // 0 CR LF, 1 CR, 2 LF
    bool mixedEols = false;             // the sample holds more than one kind of line ending
    uint64_t size = 0;
    FILETIME lastWrite{};
    std::string head;  // the first 4096 bytes as last opened, to tell an append from a rewrite
    std::string tail;  // the 4096 bytes before size, as last opened or grown: a rewrite near the end shows there

    // The loaded window: line i of the editing-control document is entry i.
    std::vector<Entry> entries;
    bool firstAtLineStart = true;  // the first entry begins a line
    uint64_t firstLine = 0;        // 1-based line of the first entry; 0 until known
    bool loading = false;          // the window is being replaced: the views' notifications are ignored
    bool refillPosted = false;     // a refill request waits in the host window's queue
    bool refillDeferred = false;   // a refill waits for the mouse to be released, done on a tick
    bool stale = false;            // the window may be out of date: refilled at the next activation
    bool noticeShown = false;      // the large-file notice was shown for this document
    uint64_t pendingLine = 0;      // a go to line waiting for the count; 0 none
    int64_t pendingFromEnd = 0;    // a go to line counted from the end (-1 the last), waiting for the whole count
    std::shared_ptr<SearchRun> search;  // the running search, shared with its thread; null when none
    WindowHost* searchFrame = nullptr;   // the window that started it, checked before every use
    uint64_t searchStart = 0;            // searchTicks when it started
    int64_t pendingColumn = 0;

    // Line counting. The counting threads read path, format, size and segments, write only the
    // segment they claimed and the atomics; everything else belongs to the user-interface thread.
    std::unique_ptr<Segment[]> segments;
    uint64_t segmentCount = 0;
    std::atomic<int64_t> nextSegment{0};
    std::atomic<int64_t> doneSegments{0};
    std::atomic<bool> stopCounting{false};
    std::atomic<int32_t> activeCounters{0};
    int restarts = 0;  // automatic restarts of counting since the last progress
    std::vector<std::thread> counters;
    std::vector<uint64_t> breaksBefore{0};  // breaks before each merged segment, and after the last one
    uint64_t mergedSegments = 0;
    std::string scratch;  // reusable read buffer of the user-interface thread

    // Filtering, all on the user-interface thread but the run, which the workers share.
    std::shared_ptr<const filter::Matcher> filter;  // null when not filtered
    std::shared_ptr<FilterRun> filterRun;
    FilterGroups groups;  // the merged shown lines, the filtered view's index
    // After a leading 0, one element per merged segment: groups, shown lines, breaks and too-complex
    // lines after that many segments, so that a run can restart from any merged segment.
    std::vector<uint64_t> segGroups{0}, segShown{0}, segBreaks{0}, segComplex{0};
    uint64_t mergedFilterSegments = 0;
    uint64_t shownLines = 0;
    uint64_t scannedBreaks = 0;
    uint64_t complexLines = 0;
    uint64_t firstComplexLine = 0;  // 1-based
    bool scannedEndsWithBreak = false;
    int filterRestarts = 0;  // automatic restarts since the last progress
    // The filtered view: the loaded entries' line numbers and ranks, and its upkeep.
    std::vector<uint64_t> entryLines, entryRanks;
    uint64_t firstEntryRank = 0;
    uint64_t anchorOffset = 0;     // the caret's offset when the filter changed
    int64_t anchorRow = 0;         // its row below the first visible line then
    uint64_t anchorLineStart = 0;  // the start of its line then
    bool viewMoved = false;        // placed after the change, or moved by the user: the anchor is done
    int64_t shownCaret = -1, shownTop = -1;  // what the upkeep last set
    bool stickToEnd = false;
    bool reloadFiltered = false;
    bool refreshDeferred = false;
    bool growFiltered = false;  // the window lacks lines its last load had no reads left for
    int64_t pendingMatch = -1;  // a match beyond the filter's progress
    uint64_t pendingMatchEnd = 0;
    uint64_t lastFilteredRefresh = 0;
    // The filter bar and status bar follow a run at most every kFilterPlacesMs, and once at its end: the
    // window's thread leaves its time to the run's workers rather than repainting counts.
    bool placesDeferred = false;
    uint64_t lastPlacesRefresh = 0;

private:
    // The caret, selection and scroll position of a view in file offsets, carried over a reload.
    struct KeptView {
        uint64_t topOffset = 0, caretOffset = 0, anchorOffset = 0;
        int64_t subLines = 0;  // display lines of the first visible entry above the top
        int64_t xOffset = 0;
    };
    KeptView KeepView(EditorView& view);
    // Puts them back in the new window, top being the entry that becomes the first visible one.
    void RestoreView(EditorView& view, const KeptView& kept, uint64_t top);
    void CountSegments();
    // The grid offset at or below pos.
    uint64_t Aligned(uint64_t pos) const;
    // NearEdge for a view of this file.
    bool WindowNearEdge(EditorView& view) const;
    // The end of the last whole unit of the file.
    uint64_t TextEnd() const;
    // The cut point at or after the grid offset, never past limit: moved so that it splits no character.
    // lineStart, when known (not UINT64_MAX), begins a character of the line in the chunk.
    uint64_t CutPoint(const Chunk& chunk, uint64_t grid, uint64_t limit, uint64_t lineStart) const;
};

// Every live large file, in order of creation.
std::vector<LargeFile*>& LargeFiles();
