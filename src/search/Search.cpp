#include "search/Search.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>

#include <scintilla/Scintilla.h>

#include "base/ByteSearch.h"
#include "base/Regex.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/CopyEdit.h"
#include "document/ControlDocument.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/FindFlags.h"
#include "search/SearchWatch.h"
#include "shell/App.h"
#include "shell/Host.h"

SearchOptions TheSearchOptions;
std::wstring FindFolder;
std::wstring FindFilters = L"*.*";

namespace {

constexpr int kStatusWarnRegex = 1001;  // SC_STATUS_WARN_REGEX: the control's regular expression failed
constexpr int kWrapNoticeMs = 2500;

std::atomic<void (*)(unsigned)> beepForTests{nullptr};

void Beep() {
    if (auto beep = beepForTests.load()) beep(MB_ICONINFORMATION);
    else MessageBeep(MB_ICONINFORMATION);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads up to maxDigits digits of the base from text at i; the number of digits read.
int ReadDigits(std::string_view text, size_t i, int base, int maxDigits, uint32_t& value) {
    int n = 0;
    value = 0;
    while (n < maxDigits && i + static_cast<size_t>(n) < text.size()) {
        const int digit = HexValue(text[i + static_cast<size_t>(n)]);
        if (digit < 0 || digit >= base) break;
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
        ++n;
    }
    return n;
}

int64_t LineOf(EditorView& view, int64_t p) { return view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(p)); }
int64_t TargetStart(EditorView& view) { return view.Call(SCI_GETTARGETSTART); }
int64_t TargetEnd(EditorView& view) { return view.Call(SCI_GETTARGETEND); }

// Sets the control's flags from the options and gives the pattern to search for (empty: nothing).
std::string Prepare(EditorView& view, const SearchOptions& options) {
    view.Call(SCI_SETSEARCHFLAGS, static_cast<uptr_t>(options.ControlFlags()));
    return options.Pattern();
}

// The searches of one operation are watched by the thread's SearchWatch, or by one of their own made
// here for the length of the operation.
class Watched {
public:
    Watched(WindowHost* window, SearchWatch::Activity activity, int64_t total) : watch_(SearchWatch::Current()) {
        if (!watch_) watch_ = &own_.emplace(window, activity, total);
    }
    SearchWatch* operator->() const { return watch_; }
    SearchWatch& operator*() const { return *watch_; }

private:
    std::optional<SearchWatch> own_;
    SearchWatch* watch_ = nullptr;
};

bool WatchStopped() {
    const SearchWatch* watch = SearchWatch::Current();
    return watch && watch->Stopped();
}

// Mark All fills in the marks of this many matches at a time.
constexpr size_t kMarksAtOnce = 65536;

// Past this many bytes a search goes on in another piece.
constexpr int64_t kPieceBytes = int64_t{1} << 20;

// Walks every match of the ranges front to back, as counting and marking do; calls found(start, end)
// for each. The count, or -1 for an invalid expression. Stops at a line the engine gave up on, or
// where the user stopped it.
template <typename Found>
int64_t WalkMatches(EditorView& view, const std::string& pattern, bool inSelection, int64_t& stopLine,
                    SearchWatch::Activity activity, Found&& found) {
    const SearchRangeList ranges = SearchRanges(view, inSelection);
    Watched watch(WindowOfView(view.hwnd), activity, ranges.empty() ? 0 : ranges.back().second);
    int64_t count = 0;
    for (auto [f, e] : ranges) {
        bool afterEmpty = false;
        while (f <= e) {
            watch->Offset(f);
            const int64_t r = SearchInPieces(view, pattern, f, e, stopLine, afterEmpty);
            if (r == -2) return -1;
            if (r < 0) break;
            const int64_t end = TargetEnd(view);
            found(r, end);
            ++count;
            afterEmpty = end <= r;
            if (!watch->Between(end - f)) {
                stopLine = kStoppedWithEsc;
                break;
            }
            f = end;
        }
        if (stopLine != -1) break;
    }
    return count;
}

// Appends the document's text [from, to) to out.
void AppendDocumentText(EditorView& view, int64_t from, int64_t to, std::string& out) {
    if (to <= from) return;
    const char* bytes = reinterpret_cast<const char*>(view.Call(SCI_GETRANGEPOINTER, static_cast<uptr_t>(from), to - from));
    if (bytes) out.append(bytes, static_cast<size_t>(to - from));
}

// Appends the replacement of the regular expression's match [start, end) as the control would write
// it (SCI_REPLACETARGETRE): the references to the groups filled in from the search's tags.
void AppendExpandedReplacement(EditorView& view, std::string_view replacement, int64_t start, int64_t end,
                               std::string& out) {
    if (replacement.find('\\') == std::string_view::npos) {
        out += replacement;
        return;
    }
    out += regex::ExpandReplacement<char>(replacement, [&](std::string& text, int group) {
        if (group == 0) {
            AppendDocumentText(view, start, end, text);
            return;
        }
        const sptr_t length = view.Call(SCI_GETTAG, static_cast<uptr_t>(group), 0);
        if (length <= 0) return;
        std::string tag(static_cast<size_t>(length) + 1, '\0');
        view.Call(SCI_GETTAG, static_cast<uptr_t>(group), reinterpret_cast<sptr_t>(tag.data()));
        tag.resize(static_cast<size_t>(length));
        text += tag;
    });
}

// A range's new text from its first match to the end of its last.
struct Built {
    int64_t start = -1;
    int64_t end = -1;
    std::string text;

    // Takes in the document's text from the end of the match before to s, where the next match starts:
    // from the piece of the document read at pieceStart when it holds that text. At the first match it
    // makes room for the rest of the range, up to rangeEnd, and some growth: no copies of a text of many
    // MiB.
    void UpTo(EditorView& view, int64_t s, int64_t rangeEnd, std::string_view piece = {},
              int64_t pieceStart = INT64_MAX) {
        if (start < 0) {
            start = s;
            text.reserve(static_cast<size_t>(rangeEnd - s) + static_cast<size_t>(rangeEnd - s) / 8);
        } else if (end >= pieceStart) {
            text.append(piece.substr(static_cast<size_t>(end - pieceStart), static_cast<size_t>(s - end)));
        } else {
            AppendDocumentText(view, end, s, text);
        }
    }
};

// Every place in [from, end) where the needle stands byte for byte replaced into b, counted up to the cap;
// read a piece at a time, the watch told how far it got (from `from`, where its offset stands) between the
// pieces. False when the watch was stopped.
bool ReplaceBytes(EditorView& view, std::string_view needle, std::string_view replacement, int64_t from,
                  int64_t end, SearchWatch& watch, Built& b, int64_t& count) {
    const int64_t n = static_cast<int64_t>(needle.size());
    for (int64_t f = from; f + n <= end && count < kReplaceCap;) {
        const int64_t pieceEnd = std::min(end, f + kPieceBytes + n - 1);
        const char* text = reinterpret_cast<const char*>(view.Call(SCI_GETRANGEPOINTER, static_cast<uptr_t>(f), pieceEnd - f));
        if (!text) break;
        const std::string_view piece(text, static_cast<size_t>(pieceEnd - f));
        for (size_t at = 0; count < kReplaceCap;) {
            const size_t k = piece.find(needle, at);
            if (k == std::string_view::npos) break;
            const int64_t s = f + static_cast<int64_t>(k);
            b.UpTo(view, s, end, piece, f);
            b.text += replacement;
            b.end = s + n;
            ++count;
            at = k + static_cast<size_t>(n);
            if (!watch.Between(b.end - from)) return false;
        }
        if (pieceEnd >= end) break;
        f = std::max(pieceEnd - n + 1, b.end);
        if (!watch.Between(f - from)) return false;
    }
    return true;
}

// Every match in [from, end) replaced into b, found as the control's own expression searches find them
// (the program's hook behind SCI_SEARCHINTARGET): line by line, a match never spanning a line break,
// each line the subject and the part of it inside the range the window, the search after an empty match
// refusing another empty one at that place. The lines are read straight from the control's buffer a
// piece at a time, with no call to the control per match; the watch is told how far it got. False when
// the run ended early: stopLine then names the line the engine gave up on, or kStoppedWithEsc.
bool ReplaceMatches(EditorView& view, regex::Matcher& matcher, std::string_view replacement, bool expand, int64_t from,
                    int64_t end, SearchWatch& watch, Built& b, int64_t& count, int64_t& stopLine) {
    const int64_t lines = view.Call(SCI_GETLINECOUNT);
    const int64_t length = view.Call(SCI_GETLENGTH);
    const int64_t lastLine = LineOf(view, end);
    int64_t line = LineOf(view, from);
    while (line <= lastLine && count < kReplaceCap) {
        // A piece of whole lines with their line breaks, about kPieceBytes long (or one longer line).
        const int64_t pieceStart = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
        const int64_t pieceLast = std::clamp(LineOf(view, std::min(length, pieceStart + kPieceBytes)), line, lastLine);
        const int64_t pieceEnd =
            pieceLast + 1 < lines ? view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(pieceLast + 1)) : length;
        auto read = [&] {
            const char* p = reinterpret_cast<const char*>(
                view.Call(SCI_GETRANGEPOINTER, static_cast<uptr_t>(pieceStart), pieceEnd - pieceStart));
            return std::string_view(p ? p : "", p ? static_cast<size_t>(pieceEnd - pieceStart) : 0);
        };
        std::string_view piece = read();
        size_t ls = 0;  // where the line starts in the piece
        for (; line <= pieceLast; ++line) {
            // Where its line break starts.
            const size_t le = static_cast<size_t>(bytesearch::FindLineEnd(piece.data() + ls, piece.data() + piece.size()) - piece.data());
            const int64_t lineStart = pieceStart + static_cast<int64_t>(ls);
            const int64_t low = std::max(from, lineStart);
            const int64_t high = std::min(end, lineStart + static_cast<int64_t>(le - ls));
            size_t at = static_cast<size_t>(low - lineStart);
            const size_t to = static_cast<size_t>(high - lineStart);
            bool notEmpty = false;  // the match before was empty, where this search starts
            while (low <= high) {
                const std::string_view subject = piece.substr(ls, le - ls);
                const regex::Result r = notEmpty ? matcher.FindNotEmptyAt(subject, at, to) : matcher.Find(subject, at, to);
                if (r == regex::Result::GaveUp) {
                    // An empty range left at the end only asks whether there is a match: none, then.
                    if (lineStart + static_cast<int64_t>(at) == end) break;
                    stopLine = watch.Stopped() ? kStoppedWithEsc : line;
                    return false;
                }
                if (r != regex::Result::Match) break;
                const regex::Span span = matcher.Group(0);
                b.UpTo(view, lineStart + span.start, end, piece, pieceStart);
                if (expand) {
                    b.text += regex::ExpandReplacement<char>(replacement, [&](std::string& text, int group) {
                        const regex::Span g = group <= 9 ? matcher.Group(group) : regex::Span{};
                        if (g.Matched()) text.append(subject.substr(static_cast<size_t>(g.start), static_cast<size_t>(g.end - g.start)));
                    });
                } else {
                    b.text += replacement;
                }
                b.end = lineStart + span.end;
                if (++count >= kReplaceCap) return true;
                notEmpty = span.end == span.start;
                at = static_cast<size_t>(span.end);
                if (!watch.Between(b.end - from)) {
                    stopLine = kStoppedWithEsc;
                    return false;
                }
                piece = read();  // the watch may have let something read the text, which can move it
            }
            ls = le;
            if (ls < piece.size()) ls += piece[ls] == '\r' && ls + 1 < piece.size() && piece[ls + 1] == '\n' ? 2 : 1;
        }
        if (!watch.Between(pieceEnd - from)) {
            stopLine = kStoppedWithEsc;
            return false;
        }
    }
    return true;
}

}  // namespace

// ---- Search options ----

std::string SearchOptions::Pattern() const { return mode == SearchMode::Extended ? DecodeExtended(what) : what; }

std::string SearchOptions::ReplacementText() const {
    return mode == SearchMode::Extended ? DecodeExtended(with) : with;
}

int SearchOptions::ControlFlags() const {
    int flags = 0;
    if (matchCase) flags |= SCFIND_MATCHCASE;
    if (wholeWord) flags |= SCFIND_WHOLEWORD;
    if (mode == SearchMode::RegularExpression) flags |= SCFIND_REGEXP | SCFIND_CXX11REGEX;
    // Folding case and whole words as every other search: through the program's expression hook.
    else if (!matchCase || wholeWord) flags |= SCFIND_REGEXP | kFindLiteralText;
    return flags;
}

void PushHistory(std::vector<std::wstring>& history, std::wstring_view text) {
    if (text.empty()) return;
    std::erase(history, text);
    history.insert(history.begin(), std::wstring(text));
    if (history.size() > kHistoryMax) history.resize(kHistoryMax);
}

std::string DecodeExtended(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\' || i + 1 == text.size()) {
            out.push_back(c);
            continue;
        }
        const char letter = text[i + 1];
        switch (letter) {
            case '0': out.push_back('\0'); ++i; continue;
            case '\\': out.push_back('\\'); ++i; continue;
            case 'n': out.push_back('\n'); ++i; continue;
            case 'r': out.push_back('\r'); ++i; continue;
            case 't': out.push_back('\t'); ++i; continue;
            default: break;
        }
        int base = 0, maxDigits = 0;
        switch (letter) {
            case 'x': base = 16; maxDigits = 2; break;
            case 'u': base = 16; maxDigits = 4; break;
            case 'd': base = 10; maxDigits = 3; break;
            case 'o': base = 8; maxDigits = 3; break;
            case 'b': base = 2; maxDigits = 8; break;
            default: break;
        }
        uint32_t value = 0;
        const int digits = base ? ReadDigits(text, i + 2, base, maxDigits, value) : 0;
        if (digits == 0) {  // an unknown escape, or no digit after the letter: both bytes as they are
            out.push_back('\\');
            out.push_back(letter);
            ++i;
            continue;
        }
        if (letter == 'b') out.push_back(static_cast<char>(value));
        else AppendUtf8(out, value);
        i += 1 + static_cast<size_t>(digits);
    }
    return out;
}

// ---- Search in a view ----

int64_t SearchInTarget(EditorView& view, std::string_view pattern, int64_t start, int64_t end, bool notEmptyAtStart) {
    view.Call(SCI_SETTARGETRANGE, static_cast<uptr_t>(start), end);
    view.Call(SCI_SETSTATUS, 0);
    const sptr_t flags = view.Call(SCI_GETSEARCHFLAGS);
    if (notEmptyAtStart) view.Call(SCI_SETSEARCHFLAGS, static_cast<uptr_t>(flags | kSearchNotEmptyAtStart));
    const int64_t r = view.Call(SCI_SEARCHINTARGET, pattern.size(), reinterpret_cast<sptr_t>(pattern.data()));
    if (notEmptyAtStart) view.Call(SCI_SETSEARCHFLAGS, static_cast<uptr_t>(flags));
    if (r == -1 && view.Call(SCI_GETSTATUS) == kStatusWarnRegex) {
        view.Call(SCI_SETSTATUS, 0);
        return -2;
    }
    return r;
}

int64_t SearchRange(EditorView& view, std::string_view pattern, int64_t a, int64_t b, int64_t& stopLine,
                    bool notEmptyAtStart) {
    const int64_t r = WatchStopped() ? -2 : SearchInTarget(view, pattern, a, b, notEmptyAtStart);
    if (r != -2) return r;
    if (WatchStopped()) {  // the user stopped it: no line is to blame
        stopLine = kStoppedWithEsc;
        return kSearchStopped;
    }
    if (SearchInTarget(view, pattern, 0, 0) == -2) return -2;  // the expression itself is invalid
    // Valid, but the engine gave up on some line: the first such line in search direction, by
    // bisection over the lines of the range.
    const bool forwards = a <= b;
    int64_t lo = LineOf(view, a);
    int64_t hi = LineOf(view, b);
    int64_t c = a;
    while (lo != hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        const int64_t bound = forwards ? view.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(mid))
                                       : view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(mid));
        if (SearchInTarget(view, pattern, c, bound) == -2) {
            hi = mid;
        } else if (forwards) {
            lo = mid + 1;
            c = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(lo));
        } else {
            lo = mid - 1;
            c = view.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(lo));
        }
    }
    stopLine = lo;
    return -1;
}

int64_t SearchInPieces(EditorView& view, std::string_view pattern, int64_t a, int64_t b, int64_t& stopLine,
                       bool notEmptyAtStart) {
    // A regular expression matches within a line; a text only holds a line break when it has one.
    const sptr_t flags = view.Call(SCI_GETSEARCHFLAGS);
    const bool expression = (flags & SCFIND_REGEXP) && !(flags & kFindLiteralText);
    const bool oneLine = expression || pattern.find_first_of("\r\n") == std::string_view::npos;
    SearchWatch* watch = SearchWatch::Current();
    if (a <= b) {
        for (int64_t f = a;;) {
            int64_t end = b;
            if (oneLine && b - f > kPieceBytes)
                end = std::min(b, view.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(LineOf(view, f + kPieceBytes))));
            const int64_t r = SearchRange(view, pattern, f, end, stopLine, notEmptyAtStart && f == a);
            if (r != -1 || end >= b || stopLine >= 0) return r;
            if (watch && !watch->Between(end - a)) {
                stopLine = kStoppedWithEsc;
                return kSearchStopped;
            }
            f = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(LineOf(view, end) + 1));  // the next line
            if (f > b) return -1;
        }
    }
    for (int64_t e = a;;) {
        int64_t low = b;
        if (oneLine && e - b > kPieceBytes)
            low = std::max(b, view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(LineOf(view, e - kPieceBytes))));
        const int64_t r = SearchRange(view, pattern, e, low, stopLine);
        if (r != -1 || low <= b || stopLine >= 0) return r;
        if (watch && !watch->Between(a - low)) {
            stopLine = kStoppedWithEsc;
            return kSearchStopped;
        }
        e = view.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(LineOf(view, low) - 1));  // the line before
        if (e < b) return -1;
    }
}

SearchRangeList SearchRanges(EditorView& view, bool inSelection) {
    if (inSelection && !view.SelectionEmpty()) return view.SelectedSpans();
    return {{0, view.Call(SCI_GETLENGTH)}};
}

bool FindNextInView(EditorView& view, const SearchOptions& options, bool backward, bool wrap, bool quiet,
                    std::wstring* message) {
    const std::string pattern = Prepare(view, options);
    if (pattern.empty()) return false;
    const int64_t length = view.Call(SCI_GETLENGTH);
    const int64_t from = backward ? view.Call(SCI_GETSELECTIONSTART) : view.Call(SCI_GETSELECTIONEND);
    Watched watch(WindowOfView(view.hwnd), SearchWatch::Activity::Searching, length);
    int64_t stopLine = -1;
    int64_t r = SearchInPieces(view, pattern, from, backward ? 0 : length, stopLine);
    // An empty match where the empty selection already is would be found again and again: step on,
    // forwards to a longer match at the same place first.
    if (r == from && TargetStart(view) == TargetEnd(view) && view.SelectionEmpty()) {
        if (!backward) {
            r = SearchInPieces(view, pattern, from, length, stopLine, true);
        } else {
            r = from < 1 ? -1
                         : SearchInPieces(view, pattern, view.Call(SCI_POSITIONBEFORE, static_cast<uptr_t>(from)), 0,
                                          stopLine);
        }
    }
    bool wrapped = false;
    if (r == -1 && wrap && stopLine == -1) {
        watch->Offset(backward ? from : length - from);
        r = SearchInPieces(view, pattern, backward ? length : 0, from, stopLine);
        wrapped = r >= 0;
    }
    if (r >= 0) {
        const int64_t s = TargetStart(view);
        const int64_t e = TargetEnd(view);
        view.Call(SCI_ENSUREVISIBLEENFORCEPOLICY, static_cast<uptr_t>(LineOf(view, s)));
        view.SetSel(s, e);
        view.Call(SCI_SCROLLRANGE, static_cast<uptr_t>(e), s);
        if (wrapped) {
            if (WindowHost* window = host::Latest())
                window->Notify(Tr(backward ? L"Search wrapped to the end." : L"Search wrapped to the start."),
                              kWrapNoticeMs);
        }
        return true;
    }
    if (r == kSearchStopped) {
        if (message) *message = Tr(L"Search stopped.");
        return false;  // the user knows why: no beep
    }
    if (message)
        *message = r == -2 ? std::wstring(Tr(L"Invalid regular expression.")) : StopNote(L"", stopLine, L"", 1);
    if (!quiet) Beep();
    return false;
}

int64_t CountInView(EditorView& view, bool inSelection, int64_t& stopLine) {
    const std::string pattern = Prepare(view, TheSearchOptions);
    if (pattern.empty()) return 0;
    return WalkMatches(view, pattern, inSelection, stopLine, SearchWatch::Activity::Counting,
                       [](int64_t, int64_t) {});
}

bool ReplaceInView(EditorView& view, std::wstring* message) {
    const int64_t s = view.Call(SCI_GETSELECTIONSTART);
    const int64_t t = view.Call(SCI_GETSELECTIONEND);
    const std::string pattern = Prepare(view, TheSearchOptions);
    const int64_t length = view.Call(SCI_GETLENGTH);
    Watched watch(WindowOfView(view.hwnd), SearchWatch::Activity::Searching, length);
    view.Call(SCI_SETTARGETRANGE, static_cast<uptr_t>(s), length);
    if (!pattern.empty() &&
        view.Call(SCI_SEARCHINTARGET, pattern.size(), reinterpret_cast<sptr_t>(pattern.data())) == s &&
        TargetEnd(view) == t) {
        const std::string replacement = TheSearchOptions.ReplacementText();
        const unsigned message = TheSearchOptions.mode == SearchMode::RegularExpression ? SCI_REPLACETARGETRE
                                                                                        : SCI_REPLACETARGET;
        view.Call(message, replacement.size(), reinterpret_cast<sptr_t>(replacement.data()));
        view.SetSel(TargetEnd(view), TargetEnd(view));
    }
    return FindNextInView(view, TheSearchOptions, false, TheSearchOptions.wrap, true, message);
}

TextSearch PrepareTextSearch(const EditorView& view, const SearchOptions& options) {
    TextSearch how;
    const std::string pattern = options.Pattern();
    if (pattern.empty()) return how;
    const bool expression = options.mode == SearchMode::RegularExpression;
    const int flags = options.ControlFlags();
    // A text matched case for case is the control's byte for byte search (a needle that does not begin
    // inside a character).
    if (flags == SCFIND_MATCHCASE && (static_cast<unsigned char>(pattern[0]) & 0xC0) != 0x80) {
        how.kind = TextSearch::Bytes;
        return how;
    }
    // Any other search the control makes through the program's expression hook, unless the text's lines
    // may end in other ways than CR and LF or a literal text holds a line break (both searched otherwise
    // by the hook).
    if (!(flags & SCFIND_REGEXP) || view.Call(SCI_GETLINEENDTYPESACTIVE) != SC_LINE_END_TYPE_DEFAULT ||
        (!expression && pattern.find_first_of("\r\n") != std::string::npos))
        return how;
    regex::Options compile;
    compile.ignoreCase = !(flags & SCFIND_MATCHCASE);
    compile.wholeWord = (flags & SCFIND_WHOLEWORD) != 0;
    how.pattern = regex::Pattern::Compile(expression ? pattern : regex::Quote(pattern), compile);
    how.invalid = how.pattern == nullptr;
    if (!how.invalid) how.kind = TextSearch::Lines;
    return how;
}

int64_t ReplaceAllInView(EditorView& view, bool inSelection, int64_t& stopLine) {
    if (TheSearchOptions.Pattern().empty() || view.ReadOnly()) return 0;
    const std::string replacement = TheSearchOptions.ReplacementText();
    const std::string pattern = Prepare(view, TheSearchOptions);
    const bool expression = TheSearchOptions.mode == SearchMode::RegularExpression;
    // The matches are found over the text itself, without a call to the control per match, wherever
    // that finds them as the control would.
    const TextSearch how = PrepareTextSearch(view, TheSearchOptions);
    if (how.invalid) return -1;
    const bool bytes = how.kind == TextSearch::Bytes;
    std::optional<regex::Matcher> matcher;
    if (how.kind == TextSearch::Lines) matcher.emplace(how.pattern);
    const bool selectionUsed = inSelection && !view.SelectionEmpty();
    SearchRangeList ranges = SearchRanges(view, inSelection);
    int64_t total = 0;
    for (const auto& [start, end] : ranges) total += end - start;
    Watched watch(WindowOfView(view.hwnd), SearchWatch::Activity::Replacing, total);

    // The new text of each range is built in one pass over the matches, from its first match to the end
    // of its last, and goes in as one replacement: the run and its undo cost about a copy of the text.
    std::vector<Built> built;
    int64_t count = 0;
    int64_t doneBefore = 0;  // bytes of the ranges already done
    // From the last range to the first, as the replacements of a range never move one still to do.
    for (auto range = ranges.rbegin(); range != ranges.rend() && count >= 0 && count < kReplaceCap; ++range) {
        const int64_t end = range->second;
        const int64_t length = end - range->first;
        int64_t from = range->first;
        bool afterEmpty = false;
        Built b;
        if (bytes) {
            watch->Offset(doneBefore);
            if (!ReplaceBytes(view, pattern, replacement, from, end, *watch, b, count)) stopLine = kStoppedWithEsc;
            from = end + 1;  // the range is done
        } else if (matcher) {
            watch->Offset(doneBefore);
            ReplaceMatches(view, *matcher, replacement, expression, from, end, *watch, b, count, stopLine);
            from = end + 1;
        }
        while (from <= end) {
            const int64_t left = end - from;
            watch->Offset(doneBefore + length - left);
            const int64_t r = SearchInPieces(view, pattern, from, end, stopLine, afterEmpty);
            if (r == -2) {
                count = -1;
                break;
            }
            if (r < 0) break;
            const int64_t s = TargetStart(view);
            const int64_t e = TargetEnd(view);
            b.UpTo(view, s, end);
            if (expression)
                AppendExpandedReplacement(view, replacement, s, e, b.text);
            else
                b.text += replacement;
            b.end = e;
            from = e;
            if (++count >= kReplaceCap) break;
            afterEmpty = e == s;
            if (!watch->Between(left - (end - from))) {
                stopLine = kStoppedWithEsc;
                break;
            }
        }
        if (count < 0) break;
        if (b.start >= 0) {
            // The range's end moves by what its replacements changed.
            range->second += static_cast<int64_t>(b.text.size()) - (b.end - b.start);
            built.push_back(std::move(b));
        }
        doneBefore += length;
        if (stopLine != -1) break;
    }
    if (count < 0) return -1;
    if (!built.empty()) {
        // Esc or a close while the text goes in takes all of it back: nothing is replaced.
        dialogs::Landing landing(view);
        for (Built& b : built) {
            if (!landing.Put(b.start, b.end, b.text, true)) {
                count = 0;
                stopLine = kStoppedWithEsc;
                break;
            }
            std::string().swap(b.text);
        }
    }
    if (selectionUsed && count > 0 && ranges.size() == 1) view.SetSel(ranges[0].first, ranges[0].second);
    return count;
}

int64_t MarkAllInView(EditorView& view, bool bookmark, bool inSelection, int64_t& stopLine) {
    const std::string pattern = Prepare(view, TheSearchOptions);
    if (pattern.empty()) return 0;
    view.Call(SCI_SETINDICATORCURRENT, kFindMarkIndicator);
    // The marks go in some thousands at a time: one by one, each has the view ask the system to redraw.
    std::vector<std::pair<int64_t, int64_t>> marks;
    int64_t bookmarked = -1;
    const int64_t count = WalkMatches(view, pattern, inSelection, stopLine, SearchWatch::Activity::Marking,
                                      [&](int64_t start, int64_t end) {
                                          if (end > start) marks.emplace_back(start, end);
                                          if (marks.size() >= kMarksAtOnce) {
                                              control::FillIndicator(view, kFindMarkIndicator, marks);
                                              marks.clear();
                                          }
                                          const int64_t line = bookmark ? LineOf(view, start) : -1;
                                          if (line < 0 || line == bookmarked) return;
                                          bookmarked = line;
                                          if (!(view.Call(SCI_MARKERGET, static_cast<uptr_t>(line)) & (1 << kBookmarkMarker)))
                                              view.Call(SCI_MARKERADD, static_cast<uptr_t>(line), kBookmarkMarker);
                                      });
    control::FillIndicator(view, kFindMarkIndicator, marks);
    return count;
}

void ClearFindMarks(EditorView& view) {
    view.Call(SCI_SETINDICATORCURRENT, kFindMarkIndicator);
    view.Call(SCI_INDICATORCLEARRANGE, 0, view.Call(SCI_GETLENGTH));
}

ReplaceTotals ReplaceAllInOpenDocs(WindowHost* window) {
    ReplaceTotals totals;
    std::vector<Document*> docs;
    std::vector<int64_t> lengths;
    int64_t total = 0;
    for (Document* doc : window->OpenDocs()) {
        if (doc->readOnly) continue;
        HostLease lease(*doc);
        docs.push_back(doc);
        lengths.push_back(lease.View().Call(SCI_GETLENGTH));
        total += lengths.back();
    }
    Watched watch(window, SearchWatch::Activity::Replacing, total);
    int64_t offset = 0;
    for (size_t i = 0; i < docs.size() && !watch->Stopped(); ++i) {
        Document* doc = docs[i];
        watch->Offset(offset);
        offset += lengths[i];
        int64_t stopLine = -1;
        int64_t n = 0;
        {
            HostLease lease(*doc);
            n = ReplaceAllInView(lease.View(), false, stopLine);
        }
        if (stopLine == kStoppedWithEsc) {
            totals.stopped = true;
        } else if (stopLine >= 0) {
            if (++totals.stoppedDocs == 1) {
                totals.firstStopLine = stopLine;
                totals.firstStopName = doc->DisplayName();
            }
        }
        if (n == -1) {
            totals.invalid = true;
        } else if (n > 0) {
            totals.replacements += n;
            ++totals.changedDocs;
            TheApp.NoteEdit(doc);
            if (n >= kReplaceCap) totals.hitCap = true;
        }
    }
    return totals;
}

std::wstring StopNote(std::wstring_view base, int64_t stopLine, std::wstring_view name, int count) {
    std::wstring note(base);
    if (stopLine < 0 && stopLine != kStoppedWithEsc) return note;
    if (!note.empty()) note += L' ';
    if (stopLine == kStoppedWithEsc) return note + Tr(StoppedNote());
    const int64_t line = stopLine + 1;
    if (name.empty())
        note += Format(L"Stopped at line {0}: the regular expression is too complex for it.", line);
    else if (count == 1)
        note += Format(L"Stopped at line {0} of {1}: the regular expression is too complex for it.", line, name);
    else
        note += Format(
            L"Stopped in {0} documents, first at line {1} of {2}: the regular expression is too complex for it.", count,
            line, name);
    return note;
}

void SetSearchBeepForTests(void (*beep)(unsigned)) { beepForTests = beep; }
