// The read-only paged model of a file too large to load into an editing control: one per large-file
// Document. The file is never held whole in memory; its lines are counted in the background in 16 MiB
// segments (LargeCount.cpp) with the reading primitives of LargeRead.h.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "document/Encoding.h"

class Document;
class Frame;
class EditorView;
struct SearchOptions;
struct HWND__;
struct tagMSG;

class LargeFile {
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

    static constexpr uint64_t kSegmentBytes = 16ull << 20;
    static constexpr uint64_t kBlockBytes = 1ull << 20;
    static constexpr uint64_t kBlocksPerSegment = kSegmentBytes / kBlockBytes;

    explicit LargeFile(Document* owner = nullptr);
    ~LargeFile();
    LargeFile(const LargeFile&) = delete;
    LargeFile& operator=(const LargeFile&) = delete;

    // Opens a file in large-file mode for a freshly made document whose path is set.
    static bool Open(Document* doc, const std::wstring& path, std::optional<Encoding> requested, Encoding fallback,
                     std::wstring& error);
    // Stops the model's work and closes its file.
    void Close();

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
    int64_t KnownLineCount() const { return static_cast<int64_t>(breaksBefore.back()) + 1; }

    // Hardware threads of the machine; half of them (1 to 4) count a file's lines. Tests replace it.
    using ThreadCountProvider = unsigned (*)();
    static ThreadCountProvider hardwareThreads;
    static unsigned CounterThreads();

    // The window's side of large-file mode. No document is in large-file mode yet, so these find
    // nothing to do: no pane has a large-file scroll bar and every document is an ordinary one.
    // On every full tab switch: the large-file notice and a new layout for a large-file document.
    static void Activated(Frame* frame);
    // Width of the pane's large-file scroll bar, 0 when none.
    static int BarWidth(Frame* frame, int pane);
    // Places or hides each pane's large-file scroll bar beside the editor.
    static void Layout(Frame* frame);
    // Destroys the large-file bars of a window being destroyed.
    static void FrameClosed(Frame* frame);
    // The status texts of a large-file document in the active pane; false for any other document.
    static bool StatusFields(Frame* frame, std::wstring& position, std::wstring& extra);
    // Find Next, Find Previous or Count (with a copy of the options) run in the background on the active
    // document when it is in large-file mode, which reports by itself; false for any other document.
    static bool Find(Frame* frame, const SearchOptions& options, bool backward, bool count);
    // The large-file prompt of Go To Line and Go to Offset.
    static void GoTo(Frame* frame, EditorView& view, LargeFile& file, bool offset);
    // Moves a large-file view to a 1-based line; false when the active document is not in large-file mode.
    static bool GoToLine(Frame* frame, long long line, unsigned long long column);
    // The commands unavailable while the active document is in large-file mode.
    static bool Blocked(Frame* frame, int id);
    static bool Command(Frame* frame, int id);
    // Reads a large-file document again from disk, reporting its own errors.
    static bool Reload(Frame* frame, Document* doc, std::optional<Encoding> encoding);
    static void RefreshBar(Frame* frame, int pane);
    // The message-only window of the large-file workers (null while there are none); 0x8001 posted
    // to it with wParam the pane and lParam the Frame asks to page in more of the file.
    static HWND__* HostWindow();
    // Whether the view's visible lines are close to an end of the loaded window of the file.
    static bool NearEdge(EditorView& view);
    // The main loop's keys and clicks for a large-file view; true when used.
    static bool PreTranslate(const tagMSG& msg);

    bool refilling = false;      // busy refilling its loaded window
    bool pageRequested = false;  // a page request was posted to the host window and not yet handled

    Document* doc = nullptr;
    std::wstring path;
    HANDLE file = INVALID_HANDLE_VALUE;
    Format format;
    uint64_t size = 0;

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

private:
    void CountSegments();
    // The grid offset at or below pos.
    uint64_t Aligned(uint64_t pos) const;
};
