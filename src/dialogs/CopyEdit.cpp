#include "dialogs/CopyEdit.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <cstring>
#include <new>
#include <utility>

#include <scintilla/Scintilla.h>

#include "base/AnswerOutside.h"
#include "base/HeldInput.h"
#include "base/WarmMemory.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Progress.h"
#include "document/ControlDocument.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/LongLines.h"
#include "document/TentativeEdit.h"
#include "document/UndoSteps.h"
#include "shell/Host.h"

namespace dialogs {
namespace {

constexpr int kNoticeMilliseconds = 5000;
// Copied out this much at a time, the window answering between the pieces.
constexpr int64_t kCopyBytes = int64_t{8} << 20;
// Put in this much at a time to begin with; the pieces then grow or shrink so that each takes about
// kPieceAim: under Wine the editing control takes in some tens of MiB a second, slower on a busy machine.
constexpr int64_t kPieceFirst = int64_t{1} << 20;
constexpr int64_t kPieceLeast = int64_t{128} << 10;
constexpr int64_t kPieceMost = int64_t{4} << 20;
constexpr double kPieceAimMs = 60;

// What went in is taken back a change at a time for about this long before the window answers again.
constexpr double kTakeBackSliceMs = 60;

// An Undo (Redo) of more bytes or more changes than this is carried out in slices.
constexpr int64_t kSlicedUndoBytes = int64_t{1} << 20;
constexpr int kSlicedUndoChanges = 5000;
// Where the views of the latest landings stood: before each, and when it was undone. A landing leaves
// a mark of its own in its undo step (a container step, which no view is told of) by which its Undo
// finds it. The oldest are forgotten past this many: their Undo puts the caret as the control's does.
constexpr size_t kLandingsKept = 256;

struct LandedStep {
    sptr_t document = 0;
    std::vector<std::pair<HWND, ViewState>> before;  // where each view stood when it began
    std::vector<std::pair<HWND, ViewState>> after;   // and when it was last undone
};
std::map<intptr_t, LandedStep> g_landed;
// The marks of the landings: a range of their own, far from any other step's.
intptr_t g_nextMark = intptr_t{0x4F52564E} << 8;

// While pieces go in (or are taken back, or an Undo goes in slices): the status bar waits.
int g_piecesGoingIn = 0;

struct PiecesGoingIn {
    PiecesGoingIn() { ++g_piecesGoingIn; }
    ~PiecesGoingIn() { --g_piecesGoingIn; }
    PiecesGoingIn(const PiecesGoingIn&) = delete;
    PiecesGoingIn& operator=(const PiecesGoingIn&) = delete;
};

void (*g_beepForTests)(unsigned) = nullptr;
uint64_t (*g_landingClock)() = nullptr;
bool g_running = false;
thread_local std::wstring* t_notice = nullptr;

// Milliseconds on the landing's clock.
double NowMs() {
    if (g_landingClock) return static_cast<double>(g_landingClock());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where a piece of text from `from` that may go up to limit ends: after a line break near the limit,
// else on a character's start that does not part a CR from its LF.
size_t PieceEnd(std::string_view text, size_t from, size_t limit) {
    if (limit >= text.size()) return text.size();
    const size_t closeBy = (limit - from) / 4;  // a line break this near the limit ends the piece
    const size_t reach = std::max(from + 1, limit > closeBy ? limit - closeBy : 0);
    for (size_t i = limit; i > reach; --i)
        if (text[i - 1] == '\n') return i;
    size_t cut = limit;
    while (cut > from + 1 && (Continuation(text[cut]) || (text[cut] == '\n' && text[cut - 1] == '\r'))) --cut;
    return cut;
}

// The same from the end: where a piece of text that ends at `to` and may go back to limit begins, after a
// line break near the limit, else on a character's start that does not part a CR from its LF.
size_t PieceStart(std::string_view text, size_t to, size_t limit) {
    if (limit == 0) return 0;
    const size_t closeBy = (to - limit) / 4;
    const size_t reach = std::min(to - 1, limit + closeBy);
    for (size_t i = limit; i < reach; ++i)
        if (text[i - 1] == '\n') return i;
    size_t cut = limit;
    while (cut < to - 1 && (Continuation(text[cut]) || (text[cut] == '\n' && text[cut - 1] == '\r'))) ++cut;
    return cut;
}

// The common length of two texts from the start, compared a block at a time.
size_t CommonPrefix(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    constexpr size_t kBlock = 4096;
    size_t i = 0;
    while (i + kBlock <= n && std::memcmp(a.data() + i, b.data() + i, kBlock) == 0) i += kBlock;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

size_t CommonSuffix(std::string_view a, std::string_view b, size_t most) {
    constexpr size_t kBlock = 4096;
    size_t j = 0;
    while (j + kBlock <= most &&
           std::memcmp(a.data() + a.size() - j - kBlock, b.data() + b.size() - j - kBlock, kBlock) == 0)
        j += kBlock;
    while (j < most && a[a.size() - 1 - j] == b[b.size() - 1 - j]) ++j;
    return j;
}

// What the document was when its spans were copied out.
struct Snapshot {
    HWND window = nullptr;
    Document* doc = nullptr;
    int64_t changes = 0;
    sptr_t pointer = 0;
    int64_t length = 0;

    explicit Snapshot(const EditorView& view)
        : window(view.hwnd),
          doc(view.doc),
          changes(view.doc ? view.doc->changeCount : 0),
          pointer(view.Call(SCI_GETDOCPOINTER)),
          length(view.Call(SCI_GETLENGTH)) {}
    // The view still shows the same document, unchanged.
    bool Same(const EditorView& view) const {
        return view.doc == doc && (!doc || doc->changeCount == changes) && view.Call(SCI_GETDOCPOINTER) == pointer &&
               view.Call(SCI_GETLENGTH) == length;
    }
};

// Whether the span's new text is its old one: as long, and all of it shared from the start.
bool Unchanged(const std::pair<int64_t, int64_t>& span, const std::string& text, size_t head) {
    return static_cast<int64_t>(text.size()) == span.second - span.first && head == text.size();
}

struct RunningFlag {
    RunningFlag() { g_running = true; }
    ~RunningFlag() { g_running = false; }
};

struct NoticeScope {
    explicit NoticeScope(std::wstring* notice) : outer(std::exchange(t_notice, notice)) {}
    ~NoticeScope() { t_notice = outer; }
    std::wstring* outer;
};

}  // namespace

bool TellAfterWork(const std::wstring& text) {
    if (!t_notice) return false;
    *t_notice = text;
    return true;
}

void Warn(const std::wstring& text) {
    if (WindowHost* frame = host::Latest()) frame->Notify(text, kNoticeMilliseconds);
    if (g_beepForTests) {
        g_beepForTests(MB_ICONWARNING);
    } else {
        MessageBeep(MB_ICONWARNING);
    }
}

bool PiecesGoingInNow() { return g_piecesGoingIn > 0; }

void SetWarnBeepForTests(void (*beep)(unsigned type)) { g_beepForTests = beep; }

void SetLandingClockForTests(uint64_t (*nowMs)()) { g_landingClock = nowMs; }

void CommonEnds(std::string_view oldText, std::string_view newText, bool wholeLines, size_t& head, size_t& tail) {
    head = CommonPrefix(oldText, newText);
    if (head == oldText.size() && head == newText.size()) {
        tail = 0;
        return;
    }
    if (wholeLines)
        while (head > 0 && oldText[head - 1] != '\r' && oldText[head - 1] != '\n') --head;
    tail = CommonSuffix(oldText, newText, std::min(oldText.size(), newText.size()) - head);
    if (!wholeLines) return;
    // The kept tail begins at a line start: the start of the old text, after an LF, or after a CR that is
    // no CR LF's first half.
    auto atLineStart = [&](size_t t) {
        if (t == oldText.size()) return true;
        const size_t k = oldText.size() - t - 1;
        return oldText[k] == '\n' || (oldText[k] == '\r' && (t == 0 || oldText[k + 1] != '\n'));
    };
    while (tail > 0 && !atLineStart(tail)) --tail;
}

namespace {

// Has the control grow its memory with one call (message, wParam) that allocates blocks: their memory is
// made ready on a worker first, while the window answers, as the first touch in the control's one step
// would hold the window for as long again. False when between stopped it, before anything grew.
bool GrowMadeReady(EditorView& view, warm::Blocks blocks, const std::function<bool()>& between, int message,
                   uptr_t wParam) {
    bool stopped = false;
    const bool warmed = warm::WarmBlocksAnswering({blocks}, between, &stopped);
    if (stopped) return false;
    view.Call(message, wParam);
    if (warmed) warm::DropWarmBlocks();
    return true;
}

// Grows the control's buffers (its text and, unless it has none, its styles) to hold size bytes.
bool GrowBuffers(EditorView& view, size_t size, const std::function<bool()>& between) {
    const int buffers = (view.Call(SCI_GETDOCUMENTOPTIONS) & SC_DOCUMENTOPTION_STYLES_NONE) ? 1 : 2;
    return GrowMadeReady(view, {size, buffers}, between, SCI_ALLOCATE, size);
}

// Grows the control's index of line starts to hold lines lines. The control keeps it as one array of a
// start a line and one more (the first, 0), a start taking 8 bytes in a document made for more than a
// GiB of text and 4 in any other; growing it allocates the array anew at exactly its new size.
bool GrowLineIndex(EditorView& view, int64_t lines, const std::function<bool()>& between) {
    if (lines <= view.Call(SCI_GETLINECOUNT)) return true;
    const size_t start = (view.Call(SCI_GETDOCUMENTOPTIONS) & SC_DOCUMENTOPTION_TEXT_LARGE) ? 8 : 4;
    return GrowMadeReady(view, {static_cast<size_t>(lines + 1) * start, 1}, between, SCI_ALLOCATELINES,
                         static_cast<uptr_t>(lines));
}

// The line breaks of text, counted a slice at a time with between called after each (without one, the
// messages sent to the window are answered there); -1 when between answered false.
int64_t CountLines(std::string_view text, const std::function<bool()>& between) {
    int64_t lines = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t n = std::min(text.size() - at, static_cast<size_t>(kCopyBytes));
        lines += std::count(text.begin() + static_cast<std::ptrdiff_t>(at), text.begin() + static_cast<std::ptrdiff_t>(at + n), '\n');
        at += n;
        if (at >= text.size()) break;
        if (!between) AnswerOutside();
        else if (!between()) return -1;
    }
    return lines;
}

// The line breaks of all the texts, counted the same way; -1 when between answered false.
int64_t CountLines(const std::vector<std::string_view>& texts, const std::function<bool()>& between) {
    int64_t lines = 0;
    size_t since = 0;  // bytes counted since between was last called
    for (std::string_view text : texts) {
        for (size_t at = 0; at < text.size();) {
            const size_t n = std::min(text.size() - at, static_cast<size_t>(kCopyBytes) - since);
            lines += std::count(text.begin() + static_cast<std::ptrdiff_t>(at), text.begin() + static_cast<std::ptrdiff_t>(at + n), '\n');
            at += n;
            since += n;
            if (since < static_cast<size_t>(kCopyBytes)) continue;
            since = 0;
            if (!between) AnswerOutside();
            else if (!between()) return -1;
        }
    }
    return lines;
}

// The text that pieces put into a document shown without colours because of its long lines, styled as
// each piece goes in, in the stretches that such a line is shown in (longline::StyleUnlexed): styled
// later, at the first paint, the whole of a new line of hundreds of MB would be styled in one step,
// holding the window for seconds. The control's mark of how far its text is styled moves back to each
// change; once the pieces are in, it is put where the text is styled to.
class PieceStyler {
    static constexpr int64_t kHeadStyledBytes = int64_t{1} << 20;

public:
    PieceStyler(EditorView& view, int64_t start, int64_t end)
        : view_(view), start_(start), end_(end), endStyled_(view.Call(SCI_GETENDSTYLED)), lowest_(end) {}

    // After the piece [at, at + n) went in: styled, when the document is shown in stretches.
    void Put(int64_t at, int64_t n, int64_t changedFrom) {
        lowest_ = std::min(lowest_, changedFrom);
        // The text after the changes keeps its distance from the end.
        tail_ = std::min(tail_, view_.Call(SCI_GETLENGTH) - (at + std::max<int64_t>(n, 0)));
        // Styling moved back further than the change (the document was just found to hold a long
        // line, and is to be styled anew): what was styled before counts no more.
        const int64_t styled = view_.Call(SCI_GETENDSTYLED);
        if (styled < changedFrom) endStyled_ = std::min(endStyled_, styled);
        if (n <= 0) return;
        if (!view_.doc || !view_.doc->longLines) {
            every_ = false;
            return;
        }
        // The stretch before the piece ends where the piece begins: the piece starts with the other style.
        int style = at > 0 && view_.Call(SCI_GETSTYLEAT, static_cast<uptr_t>(at - 1)) == 0 ? longline::kStretchStyle : 0;
        constexpr int64_t kChunk = int64_t{1} << 20;
        if (styles_.empty()) styles_.resize(static_cast<size_t>(kChunk));
        view_.Call(SCI_STARTSTYLING, static_cast<uptr_t>(at));
        for (int64_t done = 0; done < n;) {
            const int64_t m = std::min(kChunk, n - done);
            for (int64_t i = 0; i < m; i += longline::kStretchBytes) {
                std::memset(styles_.data() + i, style, static_cast<size_t>(std::min(longline::kStretchBytes, m - i)));
                style = style == 0 ? longline::kStretchStyle : 0;
            }
            view_.Call(SCI_SETSTYLINGEX, static_cast<uptr_t>(m), reinterpret_cast<sptr_t>(styles_.data()));
            done += m;
        }
    }

    // Once the pieces are in, whose new text is newLength long (-1: they stopped part of the way): the
    // control's mark of the styled text where it stands. Scattered, the changes were anywhere in
    // [start, end) rather than one text put over all of it; one span, [start, end) is the whole text
    // and the changes put one text over one span of it, all that was between them put in.
    void End(int64_t newLength, bool scattered = false, bool oneSpan = false) {
        if (oneSpan && newLength >= 0 && lowest_ < end_ && tail_ <= end_ - lowest_) {
            // An Undo or Redo of a landing: its span is what lies between the first change and the
            // text after the last.
            end_ -= tail_;
            start_ = lowest_;
            newLength -= tail_ + lowest_;
            scattered = false;
        }
        const int64_t growth = newLength - (end_ - start_);
        // A little unstyled text before the pieces (the start of a line the pieces made long, which had
        // it styled anew) styled now, rather than the whole line at the paint.
        if (newLength >= 0 && every_ && endStyled_ < start_ && start_ - endStyled_ <= kHeadStyledBytes &&
            view_.doc && view_.doc->longLines) {
            view_.Call(SCI_STARTSTYLING, static_cast<uptr_t>(endStyled_));
            longline::StyleUnlexed(view_, start_);
            endStyled_ = start_;
        }
        int64_t styledTo = std::min(endStyled_, lowest_);
        if (newLength >= 0 && every_ && endStyled_ >= end_) styledTo = endStyled_ + growth;
        else if (newLength >= 0 && every_ && endStyled_ >= start_ && !scattered) styledTo = start_ + newLength;
        view_.Call(SCI_STARTSTYLING, static_cast<uptr_t>(std::min(styledTo, view_.Call(SCI_GETLENGTH))));
    }

private:
    EditorView& view_;
    int64_t start_, end_;
    int64_t endStyled_;   // the text was styled up to here before the pieces, and still is
    int64_t lowest_;      // the lowest position a piece changed
    int64_t tail_ = INT64_MAX;  // the bytes at the end that no change reached
    bool every_ = true;   // every piece was styled
    std::vector<char> styles_;
};

}  // namespace

bool ReplaceInPieces(EditorView& view, int64_t start, int64_t end, std::string_view text, bool spent,
                     const std::function<bool()>& between) {
    if (end - start <= kPieceFirst && static_cast<int64_t>(text.size()) <= kPieceFirst) {
        view.ReplaceRange(start, end, text);
        return true;
    }
    auto goOn = [&] {
        if (!between) {
            AnswerOutside();
            return true;
        }
        return between();
    };
    // A longer text needs the control's buffers (its text and its styles) grown: once, now, rather than
    // a few times over while the pieces come, each time copying all it holds.
    const int64_t growth = static_cast<int64_t>(text.size()) - (end - start);
    if (growth > 0 && !GrowBuffers(view, static_cast<size_t>(view.Call(SCI_GETLENGTH) + growth), between)) return false;
    // So does its index of line starts: grown as the lines come in, it is copied whole each time, old
    // beside new. The pieces take old lines out and put new ones in, each at its own pace (a piece of
    // the new text as long as one of the old may hold more lines), so that half way the text may have
    // more lines than before or after it, up to all of the new beside all of the old: room for that many.
    const int64_t newLines = CountLines(text, between);
    if (newLines < 0) return false;
    if (newLines > 0 && !GrowLineIndex(view, view.Call(SCI_GETLINECOUNT) + newLines, between)) return false;
    // No drawing while the pieces go in: a shown control otherwise brings its scroll bars up to date
    // after each one, which under Wine costs as much as the piece. It does so once at the end.
    const bool shown = IsWindowVisible(view.hwnd) != FALSE;
    if (shown) SendMessageW(view.hwnd, WM_SETREDRAW, FALSE, 0);
    PiecesGoingIn going;
    // The pieces go in from the end of the span where the control's gap (the room in its buffers, where
    // its changes are made) is after the span's middle, as it is after the text was read in or copied
    // out, else from the start: the gap then moves a piece at a time, never across the whole text in
    // one step, which for a text of 100 MiB holds the window for seconds. Taking them back goes the
    // other way, a piece at a time too. Each step deletes a piece of what is left of the old span (cut
    // at a line start where one is near) and inserts the piece of the new text that takes its place, the
    // old piece at least as long as the new one until the old span runs out: the control's buffer never
    // empties (which would let it go, to be made again) and the text never outgrows the room it has.
    const bool backward = view.Call(SCI_GETGAPPOSITION) >= start + (end - start) / 2;
    int64_t low = start, high = end;  // what is left of the old span
    size_t t = 0, u = text.size();    // what is left of the new text
    const char* kept = text.data();    // with spent, forwards: where the memory not yet given back begins
    int64_t piece = kPieceFirst;
    bool stopped = false;
    PieceStyler styler(view, start, end);
    while (low < high || t < u) {
        size_t from = t, to = u;  // the new piece
        int64_t a = low, b = high;  // the old one
        if (backward) {
            from = PieceStart(text, u, u - t > static_cast<size_t>(piece) ? u - static_cast<size_t>(piece) : t);
            const int64_t want = high - std::max(piece, static_cast<int64_t>(u - from));
            if (want > low) {
                // At the line start before want when one is near, else at the character boundary there.
                int64_t cut = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(want))));
                if (want - cut > piece / 4) cut = view.Call(SCI_POSITIONBEFORE, static_cast<uptr_t>(want + 1));
                a = std::clamp(cut, low, want);
            }
        } else {
            to = PieceEnd(text, t, t + static_cast<size_t>(piece));
            const int64_t want = low + std::max(piece, static_cast<int64_t>(to - t));
            if (want < high) {
                // At the next line start when one is near, else at the first character boundary from want.
                const int64_t line = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(want));
                const int64_t next = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line + 1));
                int64_t cut = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
                if (cut < want) cut = next > want && next - want <= piece / 4 ? next : view.Call(SCI_POSITIONAFTER, static_cast<uptr_t>(want - 1));
                b = std::clamp(cut, want, high);
            }
        }
        const auto began = std::chrono::steady_clock::now();
        view.ReplaceRange(a, b, text.substr(from, to - from));
        styler.Put(a, static_cast<int64_t>(to - from), a);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
        if (ms < kPieceAimMs / 2) piece = std::min(piece * 2, kPieceMost);
        else if (ms > kPieceAimMs * 2) piece = std::max(piece / 2, kPieceLeast);
        if (backward) {
            high = a;
            if (spent) warm::LetGoOfPages(text.data() + from, to - from);
            u = from;
        } else {
            low = a + static_cast<int64_t>(to - from);
            high += low - b;
            t = to;
            if (spent) kept = warm::LetGoOfPages(kept, static_cast<size_t>(text.data() + t - kept));
        }
        if ((low < high || t < u) && !goOn()) {
            stopped = true;
            break;
        }
    }
    styler.End(stopped ? -1 : static_cast<int64_t>(text.size()));
    if (shown) {
        SendMessageW(view.hwnd, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(view.hwnd, nullptr, FALSE);
    }
    return !stopped;
}

ViewPlaces::ViewPlaces(EditorView* view, sptr_t document) {
    if (view) places_.emplace_back(view, ViewState{});
    for (WindowHost* window : host::Windows())
        for (int pane = 0; pane < 2; ++pane) {
            EditorView& other = window->View(pane);
            if (&other != view && other.hwnd && other.Call(SCI_GETDOCPOINTER) == document)
                places_.emplace_back(&other, ViewState{});
        }
    for (auto& [shown, state] : places_) {
        shown->SaveViewState(state);
        // Folds are not put back: folding again would have the text styled up to the last fold first.
        state.foldedLines.clear();
    }
}

std::vector<std::pair<HWND, ViewState>> ViewPlaces::Held() const {
    std::vector<std::pair<HWND, ViewState>> held;
    for (const auto& [place, state] : places_) held.emplace_back(place->hwnd, state);
    return held;
}

namespace {

// Puts the view where it stood: its caret first, and its line, when long, laid out as a paint lays it
// out before the view scrolls to it (the control would lay the whole line out its own way to find it).
void PutView(EditorView& view, const ViewState& state) {
    if (!state.rectangular && !state.selections.empty()) {
        const int64_t length = view.Call(SCI_GETLENGTH);
        const auto& [anchor, caret] = state.selections[static_cast<size_t>(
            std::clamp<int64_t>(state.mainSelection, 0, static_cast<int64_t>(state.selections.size()) - 1))];
        view.Call(SCI_SETSELECTION, static_cast<uptr_t>(std::clamp<int64_t>(caret, 0, length)),
                  std::clamp<int64_t>(anchor, 0, length));
        longline::LayOutForScroll(view, std::clamp<int64_t>(caret, 0, length));
    }
    // The column that Up and Down keep to is the one the view had.
    view.RestoreViewState(state, false);
}

}  // namespace

void ViewPlaces::PutBack() {
    for (auto& [place, state] : places_)
        if (IsWindow(place->hwnd)) PutView(*place, state);
}

Landing::Landing(EditorView& view) : view_(view) {
    // Where every view of the document stands, to be put back with the text when the landing is taken
    // back: the replacements and their undoing move the carets, the selections and the first lines.
    places_ = ViewPlaces(&view_, view_.Call(SCI_GETDOCPOINTER));
    view_.Call(SCI_BEGINUNDOACTION);
    tentative_ = tentative::Begin(view_);
}

Landing::~Landing() {
    if (tentative_ && !stopped_) tentative::Keep(view_);
    // Its step carries a mark by which its Undo finds where the views stood before it. The mark is the
    // step's last change: first, it would keep the step's first change from telling that the text left
    // its saved state.
    if (put_ && !stopped_ && view_.Call(SCI_GETUNDOCOLLECTION)) {
        const intptr_t mark = g_nextMark++;
        view_.Call(SCI_ADDUNDOACTION, static_cast<uptr_t>(mark), UNDO_NONE);
        g_landed[mark] = LandedStep{view_.Call(SCI_GETDOCPOINTER), places_.Held(), {}};
        while (g_landed.size() > kLandingsKept) g_landed.erase(g_landed.begin());
    }
    view_.Call(SCI_ENDUNDOACTION);
}

bool Landing::Put(int64_t start, int64_t end, std::string_view text, bool spent) {
    if (stopped_) return false;
    put_ = true;
    // Between the pieces the window answers, and what the user gives meanwhile is kept but for Esc,
    // which (as a close does) stops the landing where it can be taken back whole. An Esc given while the
    // last piece went in (which may hold the window a while) stops it too: it is looked for once more
    // after that piece, rather than left to reach the editor after the result stood.
    const auto goOn = [this] {
        AnswerOutside();
        held::TakeWaiting();
        return !(tentative_ && work_.StopAsked());
    };
    if (ReplaceInPieces(view_, start, end, text, spent, goOn) && goOn()) return true;
    stopped_ = true;
    TakeBack();
    return false;
}

bool Landing::Abandon() {
    if (!tentative_) return false;
    if (stopped_) return true;
    stopped_ = true;
    TakeBack();
    return true;
}

void Landing::TakeBack() {
    // Taking back costs about what putting in did: a slice at a time, the window answering between
    // the slices as it did between the pieces, and without drawing until the end.
    const bool shown = IsWindowVisible(view_.hwnd) != FALSE;
    if (shown) SendMessageW(view_.hwnd, WM_SETREDRAW, FALSE, 0);
    PiecesGoingIn going;
    for (;;) {
        const double began = NowMs();
        if (tentative::TakeBack(view_, [&] { return NowMs() - began < kTakeBackSliceMs; })) break;
        AnswerOutside();
        held::TakeWaiting();
    }
    places_.PutBack();
    if (shown) {
        SendMessageW(view_.hwnd, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(view_.hwnd, nullptr, FALSE);
    }
}

EditResult RunCopyEdit(EditorView& view, const CopyEdit& edit) {
    EditResult result;
    if (view.ReadOnly()) return result;
    if (g_running) {
        Warn(Tr(L"Another command is still changing a document: wait for it to end, or press Esc."));
        result.end = EditEnd::Busy;
        return result;
    }
    RunningFlag running;
    WaitCursor wait;
    const Snapshot before(view);
    std::vector<std::string> in(edit.spans.size());
    {
        // The window answers while the spans are copied out, and Esc or a close stops the command there.
        held::Work copying;
        auto between = [&] {
            AnswerOutside();
            held::TakeWaiting();
            return !copying.StopAsked();
        };
        for (size_t i = 0; i < edit.spans.size(); ++i) {
            if (!control::CopyOut(view, edit.spans[i].first, edit.spans[i].second, in[i], between) ||
                (i + 1 < edit.spans.size() && !between())) {
                result.end = EditEnd::Stopped;
                return result;
            }
        }
    }

    std::vector<std::string> out(in.size());
    std::vector<size_t> heads(in.size()), tails(in.size());
    std::wstring notice;
    bool accepted = false;
    Progress progress;
    progress.instruction = edit.instruction.empty() ? Tr(L"Working...") : edit.instruction;
    WindowHost* frame = host::Of(view.hwnd);
    auto body = [&](Progress& p) {
        NoticeScope scope(&notice);
        try {
            accepted = edit.work(in, out, p);
        } catch (const std::bad_alloc&) {
            notice = Tr(L"There is not enough memory for this command.");
            accepted = false;
        }
        if (!accepted || StopAsked()) return;
        for (size_t i = 0; i < in.size() && i < out.size(); ++i) CommonEnds(in[i], out[i], edit.wholeLines, heads[i], tails[i]);
        // What was read is let go here, before the new text goes in beside the old.
        std::vector<std::string>().swap(in);
    };
    const HWND owner = frame ? frame->Window() : GetAncestor(view.hwnd, GA_ROOT);
    const bool ran = RunWithProgress(owner, progress, body);
    if (!ran) {
        result.end = EditEnd::Stopped;
        return result;
    }
    // A notice of the work's is told once the work ended, whatever came of it.
    if (!notice.empty()) Warn(notice);
    if (!accepted || out.size() != edit.spans.size()) {
        result.end = EditEnd::Refused;
        return result;
    }
    if (!IsWindow(before.window)) {
        result.end = EditEnd::Stopped;
        return result;
    }
    if (!before.Same(view)) {
        Warn(Tr(L"The document changed while the command worked on it; it was left as it is."));
        result.end = EditEnd::ChangedMeanwhile;
        return result;
    }
    if (view.ReadOnly()) return result;

    bool changed = false;
    for (size_t i = 0; i < out.size(); ++i) {
        result.lengths.push_back(static_cast<int64_t>(out[i].size()));
        changed = changed || !Unchanged(edit.spans[i], out[i], heads[i]);
    }
    result.end = changed ? EditEnd::Changed : EditEnd::Unchanged;
    if (!changed) return result;
    Landing landing(view);
    // From the last span back, so the positions of the ones still to come hold.
    for (size_t i = out.size(); i-- > 0;) {
        const auto [start, end] = edit.spans[i];
        if (Unchanged(edit.spans[i], out[i], heads[i])) continue;
        const std::string_view text = std::string_view(out[i]).substr(heads[i], out[i].size() - heads[i] - tails[i]);
        if (!landing.Put(start + static_cast<int64_t>(heads[i]), end - static_cast<int64_t>(tails[i]), text, true)) {
            result.end = EditEnd::Stopped;
            result.lengths.clear();
            break;
        }
        std::string().swap(out[i]);
    }
    return result;
}

namespace {

// Puts each view of the document that a place is kept for where it stood; the view that undid, when
// none is kept for it, where the first kept view stood (the one the command ran in). False when there
// is none to put.
bool PutViews(EditorView& view, const ViewPlaces& now, const std::vector<std::pair<HWND, ViewState>>& kept) {
    if (kept.empty()) return false;
    std::vector<std::pair<HWND, ViewState>> shown = now.Held();
    for (const auto& [window, unused] : shown) {
        const ViewState* place = nullptr;
        for (const auto& [keptWindow, state] : kept)
            if (keptWindow == window) place = &state;
        if (!place && window == view.hwnd) place = &kept.front().second;
        if (!place) continue;
        for (WindowHost* host : host::Windows())
            for (int pane = 0; pane < 2; ++pane)
                if (host->View(pane).hwnd == window && window != view.hwnd) PutView(host->View(pane), *place);
        if (window == view.hwnd) PutView(view, *place);
    }
    return true;
}

}  // namespace

void UndoOrRedo(EditorView& view, bool redo) {
    undosteps::Next next;
    if (!view.hwnd || !undosteps::Peek(view, redo, next) ||
        (next.Bytes() <= kSlicedUndoBytes && next.changes <= kSlicedUndoChanges)) {
        view.Call(redo ? SCI_REDO : SCI_UNDO);
        return;
    }
    held::Work work;
    WaitCursor wait;
    const sptr_t document = view.Call(SCI_GETDOCPOINTER);
    // Where every view stands: put back after a stop, and where a Redo of a landing brings them.
    ViewPlaces places(&view, document);
    intptr_t mark = 0;
    for (const intptr_t m : next.marks)
        if (auto found = g_landed.find(m); found != g_landed.end() && found->second.document == document) {
            mark = m;
            break;
        }
    auto between = [&] {
        AnswerOutside();
        held::TakeWaiting();
        return !work.StopAsked();
    };
    // From here nothing else changes the document until the end.
    PiecesGoingIn going;
    const int64_t lengthBefore = view.Call(SCI_GETLENGTH);
    PieceStyler styler(view, 0, lengthBefore);
    undosteps::Stepper stepper(view, redo);
    stepper.changed = [&styler](int64_t position, int64_t inserted) { styler.Put(position, inserted, position); };
    bool stopped = false;
    // What grows goes into room made once, ready on a worker, as a landing's text does: grown a step at
    // a time, the control would copy its whole text and line index again and again, each time in one go.
    int64_t growth = 0;
    for (std::string_view text : next.inserted) growth += static_cast<int64_t>(text.size());
    for (std::string_view text : next.removed) growth -= static_cast<int64_t>(text.size());
    if (growth > 0 && !GrowBuffers(view, static_cast<size_t>(view.Call(SCI_GETLENGTH) + growth), between)) stopped = true;
    if (!stopped) {
        // The same for the lines: half way there may be up to all that come back beside all that go.
        const int64_t added = CountLines(next.inserted, between);
        if (added < 0 || (added > 0 && !GrowLineIndex(view, view.Call(SCI_GETLINECOUNT) + added, between)))
            stopped = true;
    }
    // No drawing meanwhile, as while a landing goes in; once at the end.
    const bool shown = IsWindowVisible(view.hwnd) != FALSE;
    if (shown) SendMessageW(view.hwnd, WM_SETREDRAW, FALSE, 0);
    while (!stopped) {
        const double began = NowMs();
        if (stepper.Step([&] { return NowMs() - began < kTakeBackSliceMs; })) break;
        if (!between()) stopped = true;
    }
    // A landing's step puts one text over one span, as the landing did.
    styler.End(stopped ? -1 : view.Call(SCI_GETLENGTH), true, mark != 0);
    if (stopped) {
        // Taken back as it went, in slices, the window answering between them.
        for (;;) {
            const double began = NowMs();
            if (stepper.StepBack([&] { return NowMs() - began < kTakeBackSliceMs; })) break;
            AnswerOutside();
            held::TakeWaiting();
        }
        places.PutBack();
    } else if (mark) {
        LandedStep& landed = g_landed[mark];
        // Undone, the views stand where the command found them, and a Redo brings them back to here.
        if (!redo) {
            PutViews(view, places, landed.before);
            landed.after = places.Held();
        } else if (!PutViews(view, places, landed.after) && stepper.Caret() >= 0) {
            view.Call(SCI_SETEMPTYSELECTION, static_cast<uptr_t>(stepper.Caret()));
        }
    } else if (stepper.Caret() >= 0) {
        // As the control's own Undo and Redo leave it.
        view.Call(SCI_SETEMPTYSELECTION, static_cast<uptr_t>(stepper.Caret()));
    }
    if (shown) {
        SendMessageW(view.hwnd, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(view.hwnd, nullptr, FALSE);
    }
    if (!stopped && !mark) view.ScrollCaret();
}

}  // namespace dialogs
