// The Find Results panel (bottom region): the results of searches over many lines or files as text in
// a read-only editor view, one folded block per search with a header line, a line per file and a line
// per hit, newest on top. A parallel model remembers what every line stands for, so that Enter or a
// double-click opens the document and selects the hit. Find All, Find in Files, the stepping through
// results and find-references write to it through FindResultsPanelOf.
#pragma once
#include <windows.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "document/EditorView.h"
#include "panels/Panel.h"

class WindowHost;

// Sets up a read-only editor view inside a panel: no line numbers, no undo, no wrapping, the caret
// line shown, and the fold margin when asked for. False when the view could not be made.
bool InitPanelView(EditorView& view, HWND parent, bool foldMargin);

namespace findresults {

// The text shown for a hit's document line: long lines (401 bytes or more) are cut to a window of 400
// bytes around the hit with "..." marks, never inside a UTF-8 sequence; carriage returns and line feeds
// become spaces. cut: the byte of the line at which the shown text starts, less the 3 of a leading
// "...", so that a hit at byte b of the line is at b - cut of the shown text.
struct ShownLine {
    std::string text;
    int64_t cut = 0;
};
ShownLine CutAroundHit(std::string_view line, int64_t start);
// The bytes [from, to) of the line that CutAroundHit shows for a hit at start: callers that hold many
// hits keep only these.
struct LineWindow {
    size_t from = 0;
    size_t to = 0;
};
LineWindow WindowAroundHit(std::string_view line, int64_t start);

// The style numbers of the panel's lines.
constexpr int kStyleSearch = 1;
constexpr int kStyleFile = 2;
constexpr int kStyleLineNumber = 3;
constexpr int kStyleStop = 4;  // the Stop link of a search header while the search runs
// The fold levels of search headers, file headers and hit lines.
constexpr int kFoldSearch = 0x2400;
constexpr int kFoldFile = 0x2401;
constexpr int kFoldHit = 0x402;
// Past this many lines the next search starts with an empty panel.
constexpr size_t kMaxHeldLines = 4000;

}  // namespace findresults

class FindResultsPanel final : public Panel {
public:
    // kMoreHits: the line after a file's listed hits that says how many more it has; it opens the file
    // as its header does.
    enum EntryKind : int { kSearchHeader = 0, kFileHeader = 1, kHitLine = 2, kMoreHits = 3 };
    // What one line of the view stands for.
    struct Entry {
        int kind = kSearchHeader;
        std::wstring path;  // empty for a search header
        int docId = 0;      // the open document the hits came from; 0 when none or closed since
        int64_t line = 0;   // 0-based line of the hit (hit lines only)
        int64_t start = 0;  // byte offsets of the hit within that line (hit lines only)
        int64_t end = 0;
    };

    EditorView view;
    // entries[i] describes line i of the view. A deque: grown a block at a time, never moved whole, as
    // a vector of half a million hits is moved into fresh memory at each doubling, holding the window.
    std::deque<Entry> entries;
    int64_t blockLines = 0;      // lines of the current block so far; the next line goes there

    int Kind() const override { return kPanelFindResults; }
    const wchar_t* Title() const override { return PanelTitle(kPanelFindResults); }
    bool Create(HWND parent) override;
    void ThemeChanged() override;
    void DpiChanged(int dpi) override;
    void Focus() override;
    void DocumentClosed(Document* doc) override;
    void Layout(int width, int height) override;
    LRESULT OnNotify(NMHDR* header) override;
    // The view's Enter (open the line).
    bool OwnsKey(const MSG& msg) const override { return PlainKeyIn(msg, view.hwnd, {VK_RETURN}); }

    // Starts a block on top of the older ones, which are folded; drops everything first when more
    // than 4000 lines are held, at a cost that does not grow with them. A search that can be stopped
    // gives what stops it: its header ends in a Stop link until EndSearch names the outcome.
    void BeginSearch(const std::wstring& title, void (*stop)() = nullptr);
    // A file header: the path and "(%d hit)" or "(%d hits)". A document without a path shows its name
    // (shown) and is found by its id alone.
    void AddFile(const std::wstring& path, int docId, unsigned hits, const std::wstring& shown = {});
    // The line after a file's listed hits when it has more than were listed: how many are left out.
    void AddMoreHits(const std::wstring& path, int docId, uint64_t more);
    // A hit line; start and end are byte offsets of the hit in lineText.
    void AddHit(const std::wstring& path, int docId, int64_t line, std::string_view lineText, int64_t start,
                int64_t end);
    // The same for a hit of which only the window around it was kept (WindowAroundHit): part holds the
    // bytes of a line of lineLength bytes from byte partStart on; start and end are offsets in the line.
    void AddHit(const std::wstring& path, int docId, int64_t line, std::string_view part, int64_t start, int64_t end,
                int64_t partStart, int64_t lineLength);
    // Holds the view's drawing while many lines are added (each line would otherwise redraw its
    // scroll bar at once), and draws it again at the end of the scope; a batch inside another leaves that
    // to the outer one, so that lines added in many turns are drawn once. Before, it makes the view's
    // text room to grow in when it is nearly full (KeepRoom).
    class Batch {
    public:
        explicit Batch(FindResultsPanel* panel);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        FindResultsPanel* panel_ = nullptr;  // null when the panel had no view
        HWND view_ = nullptr;
        bool redraw_ = false;  // this batch holds the drawing
    };
    // Replaces the text of the current search's header (the first line).
    void EndSearch(const std::wstring& summary);
    // The one writer of lines: inserts the text at the end of the current block with its style, fold
    // level and hit mark (hitStart < 0: none), and its entry at the same index.
    void AppendLine(std::string_view text, int style, const Entry& entry, int foldLevel, int64_t hitStart,
                    int64_t hitLength);
    // Opens what the line stands for: a search header folds or unfolds, a file header shows the
    // document, a hit line shows it and selects the hit.
    void OpenLine(int64_t line);
    // The colours and fonts of the line styles.
    void ApplyStyles();

private:
    // Drops every line and entry: the view takes a new, empty text and the old one goes whole, and the
    // entries are let go on a worker, so the cost does not grow with what was held.
    void DropAll();
    // Grows the view's buffers (its text and styles) to twice what they hold once the text fills three
    // quarters of the room made last, their memory made ready on a worker while the window answers: the
    // control grows them a sixth at a time, each time copying all it holds into fresh memory on the
    // window's thread, which with half a million hits held the window half a second at a time.
    void KeepRoom();

    void (*stop_)() = nullptr;  // stops the search of the current block while it runs
    int batches_ = 0;           // the Batch objects alive
    int64_t room_ = 0;          // the size of the view's buffers as KeepRoom made them last
};

// The window's Find Results panel; with show it is shown first (a Simple window becomes Advanced),
// without show only one that exists. Null when there is none.
FindResultsPanel* FindResultsPanelOf(WindowHost* window, bool show);
