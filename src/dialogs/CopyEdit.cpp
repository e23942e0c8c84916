#include "dialogs/CopyEdit.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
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
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/TentativeEdit.h"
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

// The document's text [start, end), copied a piece at a time.
std::string CopyOut(const EditorView& view, int64_t start, int64_t end) {
    std::string text;
    text.reserve(static_cast<size_t>(end - start));
    for (int64_t at = start; at < end;) {
        const int64_t n = std::min(kCopyBytes, end - at);
        const char* bytes = reinterpret_cast<const char*>(view.Call(SCI_GETRANGEPOINTER, static_cast<uptr_t>(at), n));
        if (!bytes) break;
        text.append(bytes, static_cast<size_t>(n));
        at += n;
        if (at < end) AnswerOutside();
    }
    return text;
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

// Grows the control's buffers (its text and, unless it has none, its styles) to hold size bytes. Their
// memory is made ready on a worker first, while the window answers: its first touch, in the control's one
// step, would hold the window for as long again.
void GrowBuffers(EditorView& view, size_t size) {
    const int buffers = (view.Call(SCI_GETDOCUMENTOPTIONS) & SC_DOCUMENTOPTION_STYLES_NONE) ? 1 : 2;
    const bool warmed = warm::WarmBlocksAnswering({{size, buffers}});
    view.Call(SCI_ALLOCATE, size);
    if (warmed) warm::DropWarmBlocks();
}

}  // namespace

bool ReplaceInPieces(EditorView& view, int64_t start, int64_t end, std::string_view text, bool spent,
                     const std::function<bool()>& between) {
    if (end - start <= kPieceFirst && static_cast<int64_t>(text.size()) <= kPieceFirst) {
        view.ReplaceRange(start, end, text);
        return true;
    }
    // No drawing while the pieces go in: a shown control otherwise brings its scroll bars up to date
    // after each one, which under Wine costs as much as the piece. It does so once at the end.
    const bool shown = IsWindowVisible(view.hwnd) != FALSE;
    if (shown) SendMessageW(view.hwnd, WM_SETREDRAW, FALSE, 0);
    // A longer text needs the control's buffers (its text and its styles) grown: once, now, rather than
    // a few times over while the pieces come, each time copying all it holds.
    const int64_t growth = static_cast<int64_t>(text.size()) - (end - start);
    if (growth > 0) GrowBuffers(view, static_cast<size_t>(view.Call(SCI_GETLENGTH) + growth));
    // So does its index of line starts for text of more lines: grown as the lines come in, it is copied
    // each time, old beside new.
    const int64_t oldLines = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(end)) -
                             view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(start));
    const int64_t newLines = std::count(text.begin(), text.end(), '\n');
    if (newLines > oldLines) view.Call(SCI_ALLOCATELINES, static_cast<uptr_t>(view.Call(SCI_GETLINECOUNT) + newLines - oldLines));
    // From the start on, the first piece of what is left of the old span gives way to the first piece of
    // what is left of the new text: the control's buffer never empties (which would let it go, to be
    // made again), its gap and its line index move forwards only, and each step deletes and inserts a
    // few MiB, cut at line starts where they are near.
    int64_t at = start;          // where the rest of the old span begins
    int64_t left = end - start;  // its length
    size_t t = 0;                // the new text put in so far
    const char* kept = text.data();  // with spent, where the memory not yet given back begins
    int64_t piece = kPieceFirst;
    bool stopped = false;
    while (left > 0 || t < text.size()) {
        const size_t u = PieceEnd(text, t, t + static_cast<size_t>(piece));
        // The old piece is at least as long as the new one, until the old span runs out: the text never
        // outgrows the room the control has for it before the end, where a longer text must, as growing
        // makes the control copy all it holds at once.
        int64_t e = at + left;
        const int64_t want = at + std::max(piece, static_cast<int64_t>(u - t));
        if (want < e) {
            // At the next line start when one is near, else at the first character boundary from want.
            const int64_t line = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(want));
            const int64_t next = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line + 1));
            int64_t cut = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
            if (cut < want) cut = next > want && next - want <= piece / 4 ? next : view.Call(SCI_POSITIONAFTER, static_cast<uptr_t>(want - 1));
            e = std::clamp(cut, want, e);
        }
        const auto began = std::chrono::steady_clock::now();
        view.ReplaceRange(at, e, text.substr(t, u - t));
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
        if (ms < kPieceAimMs / 2) piece = std::min(piece * 2, kPieceMost);
        else if (ms > kPieceAimMs * 2) piece = std::max(piece / 2, kPieceLeast);
        left -= e - at;
        at += static_cast<int64_t>(u - t);
        t = u;
        if (spent) kept = warm::LetGoOfPages(kept, static_cast<size_t>(text.data() + t - kept));
        if (left > 0 || t < text.size()) {
            if (!between) {
                AnswerOutside();
            } else if (!between()) {
                stopped = true;
                break;
            }
        }
    }
    if (shown) {
        SendMessageW(view.hwnd, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(view.hwnd, nullptr, FALSE);
    }
    return !stopped;
}

Landing::Landing(EditorView& view) : view_(view) {
    view_.Call(SCI_BEGINUNDOACTION);
    tentative_ = tentative::Begin(view_);
}

Landing::~Landing() {
    if (tentative_ && !stopped_) tentative::Keep(view_);
    view_.Call(SCI_ENDUNDOACTION);
}

bool Landing::Put(int64_t start, int64_t end, std::string_view text, bool spent) {
    if (stopped_) return false;
    // Between the pieces the window answers, and what the user gives meanwhile is kept but for Esc,
    // which (as a close does) stops the landing where it can be taken back whole.
    const bool landed = ReplaceInPieces(view_, start, end, text, spent, [this] {
        AnswerOutside();
        held::TakeWaiting();
        return !(tentative_ && work_.StopAsked());
    });
    if (landed) return true;
    stopped_ = true;
    TakeBack();
    return false;
}

void Landing::TakeBack() {
    // Taking back costs about what putting in did: a slice at a time, the window answering between
    // the slices as it did between the pieces, and without drawing until the end.
    const bool shown = IsWindowVisible(view_.hwnd) != FALSE;
    if (shown) SendMessageW(view_.hwnd, WM_SETREDRAW, FALSE, 0);
    for (;;) {
        const double began = NowMs();
        if (tentative::TakeBack(view_, [&] { return NowMs() - began < kTakeBackSliceMs; })) break;
        AnswerOutside();
        held::TakeWaiting();
    }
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
    std::vector<std::string> in;
    in.reserve(edit.spans.size());
    for (const auto& [start, end] : edit.spans) in.push_back(CopyOut(view, start, end));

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

}  // namespace dialogs
