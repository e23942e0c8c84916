/*
 * Finds Markdown emphasis made of "*" and "_" and switches it on or off in a Scintilla view.
 * FindEmphasis scans plain text with a stack of openers and returns spans whose offsets count from
 * the start of that text, so callers add the line start. ToggleEmphasis goes through the
 * selections and hands each to the range or the caret variant, which removes a matching span or
 * inserts asterisks and returns the shifted positions. Where two places of the text change, the
 * later one is edited first, so that the earlier position stays valid.
 */
#include "markdown/EmphasisToggle.h"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>

#include "document/EditorView.h"
#include "markdown/LineStructure.h"

namespace mdedit {
namespace {

uptr_t U(int64_t value) { return static_cast<uptr_t>(value); }

bool IsWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Covers ASCII alone: bytes of longer UTF-8 characters are neither punctuation nor whitespace
// here, so beside a delimiter they act like letters.
bool IsPunctuation(char c) {
    const unsigned char b = static_cast<unsigned char>(c);
    return (b >= 0x21 && b <= 0x2F) || (b >= 0x3A && b <= 0x40) || (b >= 0x5B && b <= 0x60) || (b >= 0x7B && b <= 0x7E);
}

bool IsDelimiter(char c) { return c == '*' || c == '_'; }

// A run of the delimiter waiting for its closer.
struct Opener {
    char delimiter;
    int64_t start;  // where its remaining delimiters start
    int64_t remaining;
    int64_t length;  // the whole run as found
    bool canOpen, canClose;
};

int64_t RunEnd(std::string_view text, int64_t from) {
    int64_t end = from;
    while (end < static_cast<int64_t>(text.size()) && text[static_cast<size_t>(end)] == text[static_cast<size_t>(from)])
        ++end;
    return end;
}

// The backtick runs of a text, found in one pass the first time a code span is looked for: where a
// span closes is then looked up, so that a long line of runs that never close stays fast.
class BacktickRuns {
public:
    // The end of the first run of exactly `length` backticks that starts at or after `from`, or -1.
    int64_t CloserEnd(std::string_view text, int64_t from, int64_t length) {
        // The runs are read once, so an object serves a single text; passing another one later
        // would look up stale positions.
        if (!read_) Read(text);
        const auto runs = starts_.find(length);
        if (runs == starts_.end()) return -1;
        // The binary search needs ascending starts, which Read provides by going left to right. In
        // "`a``b`" the single backticks start at 0 and 5, so a search from 1 for length 1 steps
        // over the double run and returns 6.
        const auto next = std::lower_bound(runs->second.begin(), runs->second.end(), from);
        return next == runs->second.end() ? -1 : *next + length;
    }

private:
    void Read(std::string_view text) {
        read_ = true;
        for (int64_t i = 0; i < static_cast<int64_t>(text.size());) {
            if (text[static_cast<size_t>(i)] != '`') {
                ++i;
                continue;
            }
            const int64_t end = RunEnd(text, i);
            starts_[end - i].push_back(i);
            i = end;
        }
    }

    bool read_ = false;
    std::map<int64_t, std::vector<int64_t>> starts_;  // run length -> where runs of it start, in order
};

// New emphasis is written with asterisks, although removal takes underscores as well.
std::string DelimiterText(int count) { return std::string(static_cast<size_t>(count), '*'); }

void InsertAt(const EditorView& view, int64_t position, std::string_view text) {
    view.ReplaceRange(position, position, text);
}

}  // namespace

// Spans come in the order their closers are met, inner before outer. "***a***" gives opener 1,
// closer 4, count 2, and then opener 0, closer 6, count 1.
std::vector<EmphasisSpan> FindEmphasis(std::string_view text) {
    std::vector<EmphasisSpan> spans;
    std::vector<Opener> stack;
    BacktickRuns backticks;
    // A closer that found no opener leaves every entry below the top of the stack unmatchable for later
    // closers of the same byte, opening flag and length modulo 3: their search stops there. Kept no
    // higher than the stack, so that it only ever passes over entries already tried.
    size_t bottom[2][2][3] = {};
    const int64_t length = static_cast<int64_t>(text.size());
    auto at = [&](int64_t i) { return text[static_cast<size_t>(i)]; };
    for (int64_t i = 0; i < length;) {
        const char c = at(i);
        if (c == '\\') {
            // The escaped byte is skipped, so "\*" opens nothing. A backslash at the very end
            // moves past the length, which just ends the loop.
            i += 2;
        } else if (c == '`') {
            const int64_t runEnd = RunEnd(text, i);
            const int64_t spanEnd = backticks.CloserEnd(text, runEnd, runEnd - i);
            // A closed code span is skipped whole, since delimiters inside it are literal. Without
            // a closer just the backticks are passed, and the text after them is scanned as usual.
            i = spanEnd >= 0 ? spanEnd : runEnd;
        } else if (IsDelimiter(c)) {
            const int64_t runEnd = RunEnd(text, i);
            const int64_t runLength = runEnd - i;
            // Both ends of the text count as whitespace.
            const char prev = i > 0 ? at(i - 1) : ' ';
            const char next = runEnd < length ? at(runEnd) : ' ';
            // A run can open when it leans on the text after it, and close when it leans on the
            // text before it; next to punctuation the other side must be whitespace or punctuation
            // too.
            const bool left = !IsWhitespace(next) && (!IsPunctuation(next) || IsWhitespace(prev) || IsPunctuation(prev));
            const bool right = !IsWhitespace(prev) && (!IsPunctuation(prev) || IsWhitespace(next) || IsPunctuation(next));
            // Underscores are stricter within words: in "snake_case" the run leans both ways with
            // letters around it, so it neither opens nor closes. An asterisk there could do both.
            const bool canOpen = c == '*' ? left : left && (!right || IsPunctuation(prev));
            const bool canClose = c == '*' ? right : right && (!left || IsPunctuation(next));
            size_t& floor = bottom[c == '*'][canOpen][runLength % 3];
            int64_t start = i, remaining = runLength;
            // One closing run can serve several openers, so the search repeats until its
            // delimiters or the candidates run out.
            while (canClose && remaining > 0) {
                int64_t k = static_cast<int64_t>(stack.size()) - 1;
                for (; k >= static_cast<int64_t>(floor); --k) {
                    const Opener& o = stack[static_cast<size_t>(k)];
                    if (o.delimiter != c) continue;
                    // If either run could both open and close, lengths adding up to a multiple of
                    // 3 do not match unless both are multiples themselves. In "*a**b*" the double
                    // run (1 + 2 = 3) therefore does not close the first asterisk, and the last
                    // one pairs with it: opener 0, closer 5.
                    const bool ruleOfThree = (o.canClose || canOpen) && (o.length + runLength) % 3 == 0 &&
                                             !(o.length % 3 == 0 && runLength % 3 == 0);
                    if (!ruleOfThree) break;
                }
                if (k < static_cast<int64_t>(floor)) {
                    floor = stack.size();
                    break;
                }
                Opener& o = stack[static_cast<size_t>(k)];
                const int n = (o.remaining >= 2 && remaining >= 2) ? 2 : 1;
                // The opener gives up delimiters from its right end and the closer from its left,
                // so pairs grow outwards from the text and the opener's start stays put.
                spans.push_back({o.start + o.remaining - n, start, n});
                o.remaining -= n;
                start += n;
                remaining -= n;
                // Openers above the match are dropped, as their spans would cross this one. The
                // matched opener stays while it has delimiters left.
                stack.resize(static_cast<size_t>(k) + (o.remaining > 0 ? 1 : 0));
                for (auto& byFlag : bottom)
                    for (auto& byLength : byFlag)
                        for (size_t& b : byLength) b = std::min(b, stack.size());
            }
            // What a closing run has left over may still open. The full run length is stored with
            // it, because the rule of three counts the run as found.
            if (remaining > 0 && canOpen) stack.push_back({c, start, remaining, runLength, canOpen, canClose});
            i = runEnd;
        } else {
            ++i;
        }
    }
    return spans;
}

std::pair<int64_t, int64_t> RemoveEmphasis(const EditorView& view, int64_t base, const EmphasisSpan& span,
                                           int64_t start, int64_t end) {
    const int64_t opener = base + span.opener, closer = base + span.closer;
    // The closer goes first, because deleting the opener would shift it.
    view.Call(SCI_DELETERANGE, U(closer), span.count);
    view.Call(SCI_DELETERANGE, U(opener), span.count);
    // A position loses the deleted bytes that lay before it, and one inside a delimiter lands at
    // that delimiter's start. In "**abc**", with closer 5, position 5 becomes 3, position 1
    // becomes 0 and position 7 becomes 3.
    auto moved = [&](int64_t p) {
        return p - std::min<int64_t>(span.count, std::max<int64_t>(0, p - closer)) -
               std::min<int64_t>(span.count, std::max<int64_t>(0, p - opener));
    };
    return {moved(start), moved(end)};
}

std::pair<int64_t, int64_t> ToggleEmphasisRange(const EditorView& view, int64_t start, int64_t end, int count) {
    const int64_t lineStart = LineStart(view, LineOf(view, start));
    const LinePrefix prefix = LinePrefixOf(view, LineOf(view, start));
    // A selection that begins in the line's prefix is moved to where the text starts, so the
    // delimiters land behind the prefix.
    int64_t s = std::max(start, lineStart + prefix.textStart);
    // Leading and trailing whitespace and line ends stay outside the delimiters.
    auto byteAt = [&](int64_t p) { return static_cast<char>(view.Call(SCI_GETCHARAT, U(p))); };
    while (s < end && IsWhitespace(byteAt(s))) ++s;
    // With nothing but whitespace selected there is nothing to wrap, and the selection stays as it
    // was.
    if (s >= end) return {start, end};
    int64_t e = end;
    while (e > s && IsWhitespace(byteAt(e - 1))) --e;

    // Reaches from the first line to the end of the last selected one, so a span across lines can
    // be found too.
    const std::string text = view.TextRange(lineStart, LineEnd(view, LineOf(view, e)));
    // Strips delimiters from both edges, so that selecting "ab" or "**ab**" comes to the same
    // inner range. It is applied to the spans as well, because in "***a***" the outer span still
    // has the inner delimiters at its edges.
    auto inner = [&](int64_t& from, int64_t& to) {
        while (from < to && IsDelimiter(text[static_cast<size_t>(from)])) ++from;
        while (from < to && IsDelimiter(text[static_cast<size_t>(to - 1)])) --to;
    };
    int64_t l = s - lineStart, k = e - lineStart;
    inner(l, k);
    for (const EmphasisSpan& span : FindEmphasis(text)) {
        // A span of the other kind is left alone: bold toggled on "***a***" takes the pair of two
        // away and leaves "*a*".
        if (span.count != count) continue;
        int64_t u = span.opener + count, m = span.closer;
        inner(u, m);
        if (u == l && m == k) return RemoveEmphasis(view, lineStart, span, s, e);
    }
    const std::string delimiters = DelimiterText(count);
    InsertAt(view, e, delimiters);
    InsertAt(view, s, delimiters);
    // The text moved by the opening delimiters alone; the closing ones lie behind it. The
    // selection thus covers the text without its delimiters.
    return {s + count, e + count};
}

std::pair<int64_t, int64_t> ToggleEmphasisAtCaret(const EditorView& view, int64_t caret, int count) {
    const int64_t line = LineOf(view, caret);
    const int64_t lineStart = LineStart(view, line);
    const std::string text = view.LineText(line);
    const int64_t length = static_cast<int64_t>(text.size());
    const int64_t d = caret - lineStart;
    auto at = [&](int64_t i) { return text[static_cast<size_t>(i)]; };

    // Emphasis of this kind around the caret (the innermost, by its opener) goes.
    const EmphasisSpan* around = nullptr;
    const std::vector<EmphasisSpan> spans = FindEmphasis(text);
    // The caret may also touch the outer edges: for "**ab**" offsets 0 to 6 count as around it.
    for (const EmphasisSpan& span : spans)
        if (span.count == count && span.opener <= d && d <= span.closer + count &&
            (!around || span.opener > around->opener))
            around = &span;
    if (around) {
        const int64_t moved = RemoveEmphasis(view, lineStart, *around, caret, caret).first;
        return {moved, moved};
    }

    // An empty pair around the caret ("**|**") goes.
    if (d > 0 && d < length && IsDelimiter(at(d)) && at(d - 1) == at(d)) {
        const char c = at(d);
        // Widened to the whole run on both sides of the caret, since its length and its neighbours
        // decide whether this is an empty pair.
        int64_t n = d - 1, j = d;
        while (n > 0 && at(n - 1) == c) --n;
        while (j < length && at(j) == c) ++j;
        // A run that touches a word may belong to that word's emphasis, so it is not taken for an
        // empty pair. Bytes from 0x80 up count as parts of words.
        auto joins = [](char b) {
            const unsigned char u = static_cast<unsigned char>(b);
            return b == '_' || u >= 0x80 || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9');
        };
        const bool attached = (n > 0 && joins(at(n - 1))) || (j < length && joins(at(j)));
        const int64_t before = d - n, after = j - d;
        // Bold needs two delimiters on each side. Italic needs an odd number, so "**|**" is left
        // to bold, while "***|***" can give up either kind.
        const bool fits = count == 2 ? before >= 2 && after >= 2 : before % 2 == 1 && after % 2 == 1;
        if (!attached && fits) {
            // What follows the caret goes first, which leaves the caret's own position valid for
            // the second deletion.
            view.Call(SCI_DELETERANGE, U(caret), count);
            view.Call(SCI_DELETERANGE, U(caret - count), count);
            return {caret - count, caret - count};
        }
    }

    const std::string delimiters = DelimiterText(count);
    const int64_t wordStart = view.Call(SCI_WORDSTARTPOSITION, U(caret), 1);
    const int64_t wordEnd = view.Call(SCI_WORDENDPOSITION, U(caret), 1);
    const std::string word = view.TextRange(wordStart, wordEnd);
    // Away from a word the range is empty, and one made of underscores alone does not count as a
    // word either; both get an empty pair with the caret in the middle.
    if (word.find_first_not_of('_') != std::string::npos) {
        InsertAt(view, wordEnd, delimiters);
        InsertAt(view, wordStart, delimiters);
    } else {
        InsertAt(view, caret, delimiters + delimiters);
    }
    // Holds for both branches: exactly one set of delimiters was inserted before the caret.
    return {caret + count, caret + count};
}

void ToggleEmphasis(const EditorView& view, int count) {
    const int64_t selections = view.Call(SCI_GETSELECTIONS);
    // When some selection holds text, the bare carets are skipped below, so that they do not gain
    // empty pairs.
    bool anyText = false;
    for (int64_t i = 0; i < selections; ++i)
        anyText |= view.Call(SCI_GETSELECTIONNANCHOR, U(i)) != view.Call(SCI_GETSELECTIONNCARET, U(i));
    // Groups the edits of all selections into one undo step.
    view.Call(SCI_BEGINUNDOACTION);
    for (int64_t i = 0; i < selections; ++i) {
        // Read anew in each round, because edits for earlier selections may have moved this one.
        const int64_t anchor = view.Call(SCI_GETSELECTIONNANCHOR, U(i));
        const int64_t caret = view.Call(SCI_GETSELECTIONNCARET, U(i));
        int64_t newAnchor, newCaret;
        if (anchor != caret) {
            const auto [s, e] = ToggleEmphasisRange(view, std::min(anchor, caret), std::max(anchor, caret), count);
            // Keeps the direction of the selection: one made backwards has its caret before its
            // anchor and gets the start as its new caret.
            newAnchor = caret < anchor ? e : s;
            newCaret = caret < anchor ? s : e;
        } else if (!anyText) {
            std::tie(newAnchor, newCaret) = ToggleEmphasisAtCaret(view, caret, count);
        } else {
            continue;
        }
        view.Call(SCI_SETSELECTIONNANCHOR, U(i), newAnchor);
        view.Call(SCI_SETSELECTIONNCARET, U(i), newCaret);
    }
    view.Call(SCI_ENDUNDOACTION);
    RevealCaret(view);
}

}  // namespace mdedit
