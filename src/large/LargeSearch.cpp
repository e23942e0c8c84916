/*
 * Finds or counts a pattern in a file too large to load, window by window. Searcher::Prepare
 * chooses the way (literal bytes, a regular expression over raw UTF-8, or decoded text) and has to
 * answer true before Run. Run reaches ScanLiteral or ScanText, directly or through Forward,
 * FindLast or CountInParallel, and these hand a window's matches in order to a callback that
 * counts, keeps or refuses them. With a filter, a match counts when it starts in the shown part of
 * a shown line. The window lives in one buffer that Load replaces, so filter checks read elsewhere
 * into a buffer of their own.
 */
#include "large/LargeSearch.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "base/Text.h"
#include "languages/LogRules.h"
#include "large/LargeRead.h"
#include "search/LineMatcher.h"

namespace large {
// Bytes a Searcher scans in one window; the constructor copies it, so a later change does not
// reach a Searcher that exists.
uint64_t searchBlockBytes = 8ull << 20;
// The share of the file that a counting thread takes at a time: 40 MiB of data make three
// segments, the last one of 8 MiB.
uint64_t countSegmentBytes = 16ull << 20;
// The window of a counting thread, in place of searchBlockBytes; it sets how much text each thread
// holds at once.
uint64_t countWindowBytes = 2ull << 20;
}

using namespace large;

namespace {

// No such offset: no line start found, no match counted yet, or nothing remembered.
constexpr uint64_t kNone = UINT64_MAX;
// With a filter, a match further into its line than kShownLineBytes is hidden, so a line start
// beyond this reach would not change the outcome.
constexpr uint64_t kLineStartBackWithFilter = kShownLineBytes + 4;
// The step of the reads that look for a line's start or take in its text outside the window, and
// the reach of LineStart without a filter.
constexpr uint64_t kBackRead = 64ull << 10;

// Whether a word character (regex::IsWordCharacter) starts at i, or ends at i.
bool WordAt(std::wstring_view text, size_t i) { return !regex::StandsAlone(text.substr(i), 0, 0); }
bool WordBefore(std::wstring_view text, size_t i) { return !regex::StandsAlone(text.substr(0, i), i, i); }

// Whether the text of a line alone decides the pattern's matches in it, as the decoded search runs it
// line by line: no look behind the line's start (lookbehind, \A), no option set inside the pattern
// ("(?i)", "(?x)", verbs like "(*CR)") and no quoted text ("\Q...\E") that RequiredLiteral would
// misread. Then a line without the pattern's required text holds no match.
bool LineDecides(std::wstring_view p) {
    // The loop stops one short of the end because each test looks at a pair; a last character on
    // its own opens nothing.
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        const wchar_t next = p[i + 1];
        if (p[i] == L'\\') {
            if (next == L'A' || next == L'Q' || next == L'E') return false;
            // The escaped character is skipped with its backslash. In "\\A" the second backslash
            // is thus consumed and the A is plain text, and in "\(?" the parenthesis opens no
            // group.
            ++i;
        } else if (p[i] == L'(' && (next == L'*' || (next == L'?' && (i + 2 >= p.size() ||
                                                                      (p[i + 2] != L':' && p[i + 2] != L'=' &&
                                                                       p[i + 2] != L'!'))))) {
            // "(?:", "(?=" and "(?!" pass. Anything else after "(?" is refused, named groups along
            // with lookbehind; a refusal costs just the shortcut, since the pattern then runs
            // without the required text.
            return false;
        }
    }
    return true;
}

// Whether every match of the pattern ends with its required text at a line's end: the pattern, with no
// alternative anywhere, ends with the text's characters written plainly and then a "$" of its own. Then a
// line holds no match unless the text stands at its end.
bool RequiredEndsTheLine(std::wstring_view p, std::string_view required) {
    const size_t n = required.size();
    // With an alternative the text may belong to one branch alone, as in "a|error$", where a line
    // holding just "a" matches too.
    if (n == 0 || p.size() < n + 1 || p.back() != L'$' || p.find(L'|') != std::wstring_view::npos) return false;
    size_t slashes = 0;  // before the "$": an odd number makes it the character
    for (size_t k = p.size() - 1; k > 0 && p[k - 1] == L'\\'; --k) ++slashes;
    // Where the text has to begin. For "foo error$" and "error" that is 10 - 1 - 5 = 4, and the
    // characters 4 to 8 are compared.
    const size_t at = p.size() - 1 - n;
    // A backslash right before the text makes its first character part of an escape: "\bar$" does
    // not end with a plain "bar".
    if (slashes % 2 || (at > 0 && p[at - 1] == L'\\')) return false;
    for (size_t i = 0; i < n; ++i)
        if (p[at + i] != static_cast<unsigned char>(required[i])) return false;
    return true;
}

// The raw-byte search of a pattern that keeps within lines samples this much of a window for its
// required text: found this often or more, the pattern runs over the window itself.
constexpr uint64_t kDensitySample = 64ull << 10;
// 128 hits in 64 KiB are one in 512 bytes on average.
constexpr uint64_t kDenseHits = 128;

// A regular expression that gave up on a line ends the search.
struct GaveUp : std::runtime_error {
    // Thrown by the line searches and passed on through Run. On a counting thread it is caught,
    // and CountInParallel throws it again after the threads are joined.
    GaveUp() : std::runtime_error("regular expression gave up") {}
};

// Calls line(start, length) for each line of the bytes (the last one may lack its break).
template <typename F>
void ForEachLine(const char* bytes, uint64_t length, const Format& format, F&& line) {
    uint64_t p = 0;
    while (p < length) {
        // FindBreak answers the length it was given when there is no break, which makes b equal to
        // length and this line the last.
        const uint64_t b = p + FindBreak(bytes + p, length - p, format);
        line(p, std::min(b, length) - p);
        if (b >= length) break;
        // A break at the very end yields no empty line after it: "a\nb" gives the lines (0, 1) and
        // (2, 1), and "a\n" gives just (0, 1).
        p = PastBreak(bytes, length, b, format);
    }
}

// A line as the filter and the level rules see it: cut to its first kShownLineBytes bytes, then
// converted. Shown and ShownWide cut at the same length, so a line gives the same text whichever
// way it is reached.
void LineUtf8(const char* bytes, uint64_t length, const Format& format, std::string& out) {
    out.clear();
    AppendAsUtf8(out, bytes, std::min(length, kShownLineBytes), format);
}

}  // namespace

// Carries the level state over a run of lines: state belongs to the point before the first line,
// the result to the point after the last. The bytes have to start at a line's start, or a fragment
// is judged as a line; no bytes give state back unchanged.
logs::LineLevel RollLevel(const char* bytes, uint64_t length, const Format& format, logs::LineLevel state,
                          std::string& scratch) {
    logs::LineFields fields;
    ForEachLine(bytes, length, format, [&](uint64_t start, uint64_t n) {
        LineUtf8(bytes + start, n, format, scratch);
        state = logs::LevelOf(scratch, state, fields);
    });
    return state;
}

// The level state just before the line at pos, found without reading from the top: the lines of
// the last 4 KiB are rolled through, then of 64 KiB, then of 1 MiB, until one of them stands by
// itself or the data's start is reached. If even 1 MiB holds nothing but continuations, the state
// reached there is returned.
logs::LineLevel LevelBefore(HANDLE file, const Format& format, uint64_t pos, int64_t firstStamp, std::string& buffer,
                            std::string& scratch) {
    const uint64_t d0 = format.dataStart, unit = format.unit;
    logs::LineLevel state;
    logs::LineFields fields;
    for (uint64_t reach : {4ull << 10, 64ull << 10, 1ull << 20}) {
        uint64_t ws = pos > reach ? pos - reach : 0;
        ws = std::max(ws, d0);
        // Up to a whole unit counted from dataStart, not from zero: with two-byte units and data
        // from 2, a start of 7 becomes 2 + (5 + 1) / 2 * 2 = 8.
        ws = d0 + (ws - d0 + unit - 1) / unit * unit;
        if (ws > pos) ws = pos;
        buffer.resize(pos - ws);
        // Shrunk to the bytes that came, so a short read leaves fewer lines to judge rather than
        // stale bytes.
        buffer.resize(ReadAt(file, ws, buffer.data(), buffer.size()));
        uint64_t k = 0;
        bool complete = true;
        // Away from the data's start the window probably opens inside a line. What comes before
        // its first break is dropped, since a fragment could be given a wrong level.
        if (ws != d0) {
            const uint64_t b = FindBreak(buffer.data(), buffer.size(), format);
            if (b >= buffer.size()) {
                // The whole reach lies in one line, so there is no line to judge and the next
                // larger reach is tried.
                complete = false;
            } else {
                k = PastBreak(buffer.data(), buffer.size(), b, format);
            }
        }
        state = logs::LineLevel();
        // Rolling starts at ws + k and does not see a stamp further up, so a first stamp before
        // that point is put into the state by hand. A negative firstStamp sets nothing.
        state.stamped = firstStamp >= 0 && static_cast<uint64_t>(firstStamp) < ws + k;
        bool settled = false;
        if (complete) {
            ForEachLine(buffer.data() + k, buffer.size() - k, format, [&](uint64_t start, uint64_t n) {
                LineUtf8(buffer.data() + k + start, n, format, scratch);
                state = logs::LevelOf(scratch, state, fields);
                // A line that is no continuation does not take its level from the lines above, so
                // what lies before the window no longer matters.
                if (!state.continuation) settled = true;
            });
        }
        if (settled || ws == d0) return state;
    }
    return state;
}

// The verdict of the filter on a line whose level state is known. Level comes first and hides a
// line even when hideMatching is set. mayMatch false saves the match for a caller that already
// knows the text is absent.
bool FilterShows(const filter::Matcher& matcher, std::string_view line, const logs::LineLevel& state, bool mayMatch,
                 bool& tooComplex) {
    try {
        if (matcher.minLevel() > 0 && state.level < matcher.minLevel()) return false;
        if (matcher.kind() == filter::Kind::All) return true;
        // Without the text the line cannot match: shown only when matching lines are hidden.
        if (!mayMatch) return matcher.criteria().hideMatching;
        // A line is shown when matching and hiding disagree: a match with hideMatching clear, or
        // no match with it set. A line the matcher found too complex is shown in either case, so
        // that it is not lost unseen.
        return matcher.Matches(line, tooComplex) != matcher.criteria().hideMatching || tooComplex;
    } catch (...) {
        // An exception hides the line and clears tooComplex, so the caller does not take the
        // failure for a complex pattern.
        tooComplex = false;
        return false;
    }
}

namespace {

// The filter's verdict on one line (UTF-8); previous gives the level state of the line above and is asked
// only when the filter has a lowest level.
template <typename Previous>
bool ShowsLine(const filter::Matcher& matcher, std::string_view line, Previous&& previous) {
    try {
        logs::LineLevel state;
        // Working out the state may mean reading the file backwards, so it is left at its default
        // when the filter has no lowest level.
        if (matcher.minLevel() > 0) {
            logs::LineFields fields;
            state = logs::LevelOf(line, previous(), fields);
        }
        bool tooComplex = false;
        return FilterShows(matcher, line, state, true, tooComplex);
    } catch (...) {
        // Covers previous() as well, which reads and allocates: a failure there hides this line
        // and lets the search go on.
        return false;
    }
}

}  // namespace

// Keeps pointers into the run, which has to outlive the Searcher. stop_ and progress_ are separate
// pointers so that a counting thread can aim them at the main run's flag and counter while its
// results go to a run of its own.
Searcher::Searcher(SearchRun& r)
    : run(&r), stop_(&r.stop), progress_(&r.progress), block(searchBlockBytes), readEnd(r.dataEnd) {}

// Closes the handle that Run or a counting thread opened, also when an exception ended the search.
Searcher::~Searcher() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

// Units are counted from dataStart, so alignment is relative to it: with two-byte units and data
// from 2, position 5 goes up to 6 here and down to 4 in AlignDown. Positions before the data
// become dataStart in both.
uint64_t Searcher::AlignUp(uint64_t pos) const {
    const uint64_t d0 = run->format.dataStart, unit = run->format.unit;
    if (pos <= d0) return d0;
    return d0 + (pos - d0 + unit - 1) / unit * unit;
}

uint64_t Searcher::AlignDown(uint64_t pos) const {
    const uint64_t d0 = run->format.dataStart, unit = run->format.unit;
    if (pos <= d0) return d0;
    return d0 + (pos - d0) / unit * unit;
}

// Compiles the pattern and sets the flags that decide which scan runs: literal, raw8,
// requiredReady, pretestReady, or none of them for plain decoded text. False means there is
// nothing to search for; badPattern is set when the regular expression did not compile.
bool Searcher::Prepare() {
    const std::string text8 = run->options.Pattern();
    if (text8.empty()) return false;
    const std::wstring wide = ToWide(text8);
    const SearchOptions& o = run->options;
    // An expression without a special character matches just its own text, so it takes the faster
    // literal path below.
    if (o.mode == SearchMode::RegularExpression && text8.find_first_of("\\^$.|?*+()[]{}") != std::string::npos) {
        regex::Options options;
        options.ignoreCase = !o.matchCase;
        options.multiline = true;  // ^ and $ at every line's ends, as each line is searched in place
        options.wholeWord = o.wholeWord;
        pattern = regex::Pattern::Compile(std::wstring_view(wide), options);
        if (!pattern) {
            run->badPattern = true;
            return false;
        }
        // Built for UTF-8 files too: lines cut by a window and lines with invalid bytes are still
        // matched as decoded text with it.
        regex = std::make_unique<regex::Matcher>(pattern);
        regexReady = true;
        // A UTF-8 file is matched in its raw bytes, valid lines as they are.
        if (run->format.unit == 1 && run->format.codePage == kCpUtf8) {
            regex::Options within = options;
            within.withinLines = true;
            pattern8 = regex::Pattern::Compile(std::string_view(text8), within);
            // When the byte pattern does not compile, raw8 stays false and the file is searched as
            // decoded text, with the same matches expected.
            if (pattern8) {
                regex8 = std::make_unique<regex::Matcher>(pattern8);
                raw8 = true;
            }
        }
        const std::string literal8 = logs::RequiredLiteral(wide);
        // The required text lets the scan skip lines without it. With a filter it is used on the
        // raw path alone, because the decoded path that uses it, RequiredLines, does not ask the
        // filter. This reads raw8, so it has to come after the block above.
        requiredReady = (!run->matcher || raw8) && !literal8.empty() && LineDecides(wide) &&
                        LiteralPlan::Build(required, literal8, run->format, o.matchCase) == LiteralPlan::kReady;
        // Line breaks are single bytes in the encodings of one-byte units.
        requiredEndsLine = requiredReady && run->format.unit == 1 && RequiredEndsTheLine(wide, literal8);
        return true;
    }
    // Three outcomes: the needle can be searched as bytes, it cannot occur in this encoding and
    // the search is over before the file is opened, or the file has to be decoded and compared as
    // text.
    switch (LiteralPlan::Build(plan, text8, run->format, o.matchCase)) {
        case LiteralPlan::kReady:
            literal = true;
            // Whole words in the bytes of a single-byte code page: which bytes are word characters.
            if (o.wholeWord && run->format.codePage != kCpUtf8) {
                for (int b = 0; b < 256; ++b) {
                    const char c = static_cast<char>(b);
                    wchar_t w = 0;
                    // A byte that does not convert to one character by itself counts as no word
                    // character.
                    wordBytes[b] = MultiByteToWideChar(run->format.codePage, 0, &c, 1, &w, 1) == 1 &&
                                   regex::IsWordCharacter(w);
                }
            }
            return true;
        case LiteralPlan::kCannotOccur: return false;
        default: break;
    }
    wideNeedle = wide;
    // Case folded beyond ASCII, and whole words, as a pattern sees them: the needle's own pattern.
    if (!o.matchCase || o.wholeWord) {
        // Quoted, so that characters such as "." or "(" in the needle stand for themselves.
        pattern = regex::Pattern::Compile(std::wstring_view(regex::Quote(wide)),
                                          {.ignoreCase = !o.matchCase, .wholeWord = o.wholeWord});
        if (!pattern) return false;
        quoted = std::make_unique<regex::Matcher>(pattern);
    }
    // The pretest looks for an ASCII part of the needle in the raw bytes and decodes just the
    // surroundings of its hits. It is left out with a filter, because PretestedMatches does not
    // ask the filter.
    if (!run->matcher) {
        const auto plain = [&](wchar_t c) {
            return c < 0x80 && (o.matchCase || regex::AsciiFoldingSuffices(std::wstring_view(&c, 1)));
        };
        // The longest run of plain characters is taken. In "né42" with matchCase it is "42", with
        // best = 2 and length = 2; in UTF-8 that gives pretestBefore = 4 * 2 = 8 and pretestAfter
        // = 4 * (4 - 2 - 2) = 0.
        size_t best = 0, length = 0;
        for (size_t i = 0; i < wide.size(); ++i) {
            size_t j = i;
            while (j < wide.size() && plain(wide[j])) ++j;
            if (j - i > length) {
                best = i;
                length = j - i;
            }
            // j stands on a character that is not plain or at the end, and the loop's own step
            // moves past it.
            i = j;
        }
        std::string ascii;
        for (size_t i = best; i < best + length; ++i) ascii.push_back(static_cast<char>(wide[i]));
        // Without a single plain character there is nothing to look for, and the windows are
        // decoded whole.
        pretestReady = length > 0 && LiteralPlan::BuildAscii(pretest, ascii, run->format, !o.matchCase);
        // A character of a match takes at most four bytes for each unit of the needle it matches.
        const uint64_t perUnit = run->format.unit == 1 && run->format.codePage != kCpUtf8 ? 1 : 4;
        pretestBefore = perUnit * best;
        pretestAfter = perUnit * (wide.size() - best - length);
    }
    return true;
}

// The start of the character that covers x, with x first limited to size and rounded down to a
// whole unit. Cutting bytes elsewhere would decode the halves of a character as something else.
uint64_t Searcher::CharStartAt(const char* bytes, uint64_t size, uint64_t x) const {
    const Format& format = run->format;
    x = std::min(x, size) / format.unit * format.unit;
    if (x >= size) return x;
    if (format.unit == 2) {
        const auto u = [&](uint64_t at) { return static_cast<wchar_t>(ReadUnit(format, bytes + at)); };
        // The second half of a surrogate pair moves back to the first; an unpaired half is a
        // character of its own.
        return x >= 2 && IS_LOW_SURROGATE(u(x)) && IS_HIGH_SURROGATE(u(x - 2)) ? x - 2 : x;
    }
    if (format.unit != 1 || format.codePage != kCpUtf8) return x;
    // Back to a byte that no sequence takes as its continuation, then forward a character at a time.
    const auto continuation = [&](uint64_t at) { return (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80; };
    // A UTF-8 character has at most three continuation bytes, so three steps back are enough to
    // reach its lead byte.
    uint64_t p = x;
    for (int steps = 0; steps < 3 && p > 0 && continuation(p); ++steps) --p;
    if (continuation(p) && p > 0) return x;  // three continuation bytes before it: no sequence reaches x
    while (p < x) {
        uint32_t c;
        const uint64_t next = p + DecodeUtf8(bytes + p, size - p, c);
        // The character at p reaches beyond x, so it covers x: for a two-byte character at 0 and x
        // = 1, p is 0, next is 2 and the answer is 0.
        if (next > x) return p;
        p = next;
    }
    return x;
}

// The end of the character at x, which has to be a character's start, as CharStartAt gives it. An
// invalid UTF-8 byte counts as a character of one byte, as in the decoding.
uint64_t Searcher::CharEndFrom(const char* bytes, uint64_t size, uint64_t x) const {
    const Format& format = run->format;
    if (x >= size) return size;
    if (format.unit == 2) {
        const auto u = [&](uint64_t at) { return static_cast<wchar_t>(ReadUnit(format, bytes + at)); };
        return x + 4 <= size && IS_HIGH_SURROGATE(u(x)) && IS_LOW_SURROGATE(u(x + 2)) ? x + 4 : x + 2;
    }
    if (format.unit != 1 || format.codePage != kCpUtf8) return std::min(size, x + format.unit);
    uint32_t c;
    return x + DecodeUtf8(bytes + x, size - x, c);
}

// The next match of the needle in text at or after from. from is taken by value, so a caller may
// pass the same variable for from and at, as ScanText does. Once false is returned, at is not to
// be used.
bool Searcher::FindInText(size_t from, size_t& at, size_t& length) {
    if (from > text.size()) return false;
    if (quoted) {
        // Folding case or whole words: the needle's own pattern finds it.
        if (quoted->Find(std::wstring_view(text), from) != regex::Result::Match) return false;
        // The pattern is given the whole text and a place to start, not a cut text, so the
        // character before from is still there to decide whether a word begins.
        at = static_cast<size_t>(quoted->Group(0).start);
        length = quoted->Group(0).Length();
        return true;
    }
    at = text.find(wideNeedle, from);
    length = wideNeedle.size();
    return at != std::wstring::npos;
}

// The matches that start in [tb, ub) of the window's wb bytes, without decoding the whole window.
// wb includes the overlap after the window, so a match that starts before ub can be seen whole; on
// is given byte offsets in the window and answers false to stop.
template <typename On>
void Searcher::PretestedMatches(const char* bytes, uint64_t wb, uint64_t tb, uint64_t ub, On&& on) {
    const Format& format = run->format;
    const uint64_t n = pretest.needle.size();
    uint64_t lower = tb;  // no match starts before it
    // Every match lies in the stretch around a hit of the pretest; overlapping stretches are joined, so
    // that each match lies in one of them and they come in order. A stretch is decoded with a character
    // of context on either side for whole words.
    auto matches = [&](uint64_t cs, uint64_t ce) {
        // A joined stretch may begin before lower, the end of the last counted match or tb, so the
        // search starts at the later of the two. The lambda answers false once no later stretch
        // can matter.
        const uint64_t first = std::max(cs, lower);
        if (cs >= ub) return false;
        if (first >= ce) return true;
        const uint64_t ss = cs > 0 ? CharStartAt(bytes, wb, cs - 1) : 0;
        const uint64_t se = ce < wb ? CharEndFrom(bytes, wb, ce) : wb;
        DecodeToWide(bytes + ss, se - ss, format, text);
        // f is the first unit where a match may start; the units before it are context for the
        // word test.
        size_t f = UnitsInBytes(bytes + ss, first - ss, format), j = 0, len = 0;
        while (!*stop_ && FindInText(f, j, len)) {
            const uint64_t sb = ss + BytesForUnits(bytes + ss, se - ss, format, j);
            if (sb >= ub) return false;
            if (sb >= ce) return true;  // the next stretch's
            const uint64_t eb = ss + BytesForUnits(bytes + ss, se - ss, format, j + len);
            if (!on(sb, eb)) return false;
            // Counted matches do not overlap, and lower carries that rule on into the next
            // stretch. Otherwise the scan moves on one unit, since the last match may overlap the
            // one before: in "aaa" the last "aa" starts at 1.
            if (counting) {
                f = j + len;
                lower = eb;
            } else {
                f = j + 1;
            }
        }
        return !*stop_;
    };
    // A match that starts just before ub can have its plain run up to pretestBefore bytes later,
    // so hits are wanted that far past ub.
    const uint64_t lastHit = std::min(wb, ub + pretestBefore);
    uint64_t q = tb, cs = kNone, ce = 0;
    while (!*stop_ && q < lastHit) {
        const char* hit = pretest.Find(bytes + q, bytes + lastHit, bytes + wb);
        if (!hit) break;
        const uint64_t h = static_cast<uint64_t>(hit - bytes);
        q = h + 1;
        // The stretch reaches as far as a match around this hit can. For "né42" above, a hit at
        // 100 gives [92, 102); the next one at 105 gives [97, 107), which overlaps and makes it
        // [92, 107).
        const uint64_t s = CharStartAt(bytes, wb, h > pretestBefore ? h - pretestBefore : 0);
        const uint64_t e0 = std::min(wb, h + n + pretestAfter), s0 = CharStartAt(bytes, wb, e0);
        // An end inside a character moves out to that character's end, so that the stretch decodes
        // without a broken one.
        const uint64_t e = s0 == e0 ? e0 : CharEndFrom(bytes, wb, s0);
        if (cs != kNone && s <= ce) {
            ce = std::max(ce, e);
            continue;
        }
        // Hits come in rising order, so a stretch that begins after ce proves the one before
        // complete and it can be searched.
        if (cs != kNone && !matches(cs, ce)) return;
        cs = s;
        ce = e;
    }
    // The last stretch has no later hit to push it out.
    if (cs != kNone && !*stop_) matches(cs, ce);
}

// Whether the match of n bytes at at has no word character on either side. The table in wordBytes
// is filled by Prepare for whole words outside UTF-8. The edge of the bytes counts as no
// neighbour, so the caller has to load a character more on both sides than it searches.
bool Searcher::StandsAlone(const char* bytes, uint64_t size, uint64_t at, uint64_t n) const {
    if (run->format.codePage == kCpUtf8) return regex::StandsAlone(std::string_view(bytes, size), at, at + n);
    return !(at > 0 && wordBytes[static_cast<unsigned char>(bytes[at - 1])]) &&
           !(at + n < size && wordBytes[static_cast<unsigned char>(bytes[at + n])]);
}

// Replaces the window with the file's bytes [from, to). The buffer grows but does not shrink, so
// bufferBytes, not its size, tells how much is valid; a short read gives fewer bytes and an empty
// range none. Pointers into the old window are no longer valid after a call.
uint64_t Searcher::Load(uint64_t from, uint64_t to) {
    bufferStart = from;
    const uint64_t want = to > from ? to - from : 0;
    if (buffer.size() < want) buffer.resize(want);
    bufferBytes = want ? ReadAt(file, from, buffer.data(), want) : 0;
    return bufferBytes;
}

void Searcher::Run() {
    file = CreateFileW(run->path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    // The run's results stay as they were, which reads as nothing found.
    if (file == INVALID_HANDLE_VALUE) return;
    const uint64_t d0 = run->format.dataStart, e = run->dataEnd, s = run->start;
    uint64_t a = 0, b = 0;
    if (run->countAll) {
        counting = true;
        // False means the parallel count did not take place and run->count is untouched, so this
        // thread counts by itself.
        if (CountInParallel()) return;
        if (literal)
            ScanLiteral(d0, e, false, a, b);
        else
            ScanText(d0, true, d0, e, false, a, b);
        return;
    }
    bool found = false;
    if (!run->backward) {
        found = Forward(s, e, a, b);
        // The second half of a wrapped search covers the matches that start in [d0, s), even one
        // that runs over s. wrapped is set just when that half finds something.
        if (!found && run->wrap && !*stop_) run->wrapped = found = Forward(d0, s, a, b);
    } else {
        // Backward means the last match that starts before s, then, after wrapping, the last one
        // from s to the end.
        found = FindLast(d0, s, a, b);
        if (!found && run->wrap && !*stop_) run->wrapped = found = FindLast(s, e, a, b);
    }
    run->found = found;
    if (found) {
        run->matchStart = a;
        run->matchEnd = b;
    }
}

// The first line start at or after pos. Two neighbouring segments ask it about the same boundary
// and get the same answer, so a line is counted in one of them and not in both.
uint64_t Searcher::LineStartFrom(uint64_t pos) {
    const Format& format = run->format;
    const uint64_t d0 = format.dataStart, e = run->dataEnd, unit = format.unit;
    if (pos <= d0) return d0;
    // Less than a unit is left, so no line can start here.
    if (pos + unit > e) return e;
    char units[8] = {};
    // The units on both sides of pos are read together, to tell a lone CR from the first half of a
    // CR LF.
    if (ReadAt(file, pos - unit, units, 2 * unit) < 2 * unit) return e;
    const uint32_t before = ReadUnit(format, units);
    // Between a CR and its LF no line starts: in "a\r\nb", position 2 goes on to NextLineStart,
    // which answers 3.
    if (before == '\n' || (before == '\r' && ReadUnit(format, units + unit) != '\n')) return pos;
    const uint64_t next = NextLineStart(file, format, e, pos, backBuffer, nullptr, nullptr);
    return next == kNoLineStart ? e : next;
}

// Counts with several threads, which take segments of the file in turn, then joins their counts in
// file order. True when run->count holds the result or the search was stopped; false when one
// thread should do it: with a filter, for decoded text, for too little data or after a failure.
bool Searcher::CountInParallel() {
    if (run->matcher || !(literal || raw8)) return false;
    const uint64_t d0 = run->format.dataStart, e = run->dataEnd, size = std::max<uint64_t>(countSegmentBytes, 1);
    if (e <= d0) return false;
    // Rounded up, so the rest of the data makes a shorter last segment.
    const uint64_t n = (e - d0 + size - 1) / size;
    const uint64_t threads = std::min<uint64_t>(LargeFile::CounterThreads(), n);
    if (threads < 2) return false;

    // Each segment's count and where its first counted match starts and its last ends. A regular
    // expression's segment holds the lines that start in it; a literal's, the matches that start in it.
    struct Piece {
        uint64_t count = 0, first = kNone, end = 0;
    };
    std::vector<Piece> pieces(n);
    // The number of the next segment nobody has taken; taking it from here spreads the work evenly
    // even when some segments are slower.
    std::atomic<uint64_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorLock;
    auto work = [&] {
        try {
            // The thread's own run and Searcher, so buffers, matchers, file handle and counts are
            // not shared; the stop flag and the progress counter are those of the main run.
            SearchRun sub;
            sub.path = run->path;
            sub.format = run->format;
            sub.dataEnd = e;
            sub.options = run->options;
            sub.countAll = true;
            Searcher worker(sub);
            worker.stop_ = stop_;
            worker.progress_ = progress_;
            worker.block = std::max<uint64_t>(countWindowBytes, run->format.unit);
            if (!worker.Prepare()) {
                failed = true;
                return;
            }
            worker.counting = true;
            worker.file = CreateFileW(run->path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
            if (worker.file == INVALID_HANDLE_VALUE) {
                failed = true;
                return;
            }
            // A failure on one thread ends the others at their next segment, since the partial
            // counts will not be used.
            while (!*stop_ && !failed) {
                const uint64_t k = next.fetch_add(1);
                if (k >= n) break;
                const uint64_t s = d0 + k * size, f = std::min(s + size, e);
                // The Searcher serves many segments, so count, first and end start afresh for each
                // of them.
                sub.count = 0;
                worker.countedFirst = kNone;
                worker.countedEnd = 0;
                uint64_t a = 0, b = 0;
                if (literal) {
                    worker.ScanLiteral(s, f, false, a, b);
                } else {
                    const uint64_t from = worker.LineStartFrom(s), to = worker.LineStartFrom(f);
                    // Reading stops at the segment's last line end, so ScanText takes that as the
                    // end of the text and does not look into lines that belong to the next
                    // segment.
                    worker.readEnd = to;
                    if (from < to) worker.ScanText(from, true, from, to, false, a, b);
                }
                // An entry is written by the one thread that took k, and read after the join, so
                // it needs no lock.
                pieces[k] = {sub.count, worker.countedFirst, worker.countedEnd};
            }
        } catch (...) {
            std::lock_guard<std::mutex> hold(errorLock);
            // The first exception is kept; it would end the program if it left the thread.
            if (!error) error = std::current_exception();
            failed = true;
        }
    };
    std::vector<std::thread> workers;
    for (uint64_t t = 0; t < threads; ++t) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            // When the system gives no more threads, those already started do the work.
            break;
        }
    }
    if (workers.empty()) return false;
    for (std::thread& t : workers) t.join();
    if (error) std::rethrow_exception(error);
    // After a stop the count is of no use, and true keeps Run from starting it again on one
    // thread.
    if (*stop_) return true;
    // A total needs every segment, so one failure or one segment not taken gives the whole count
    // up.
    if (failed || next.load() < n) return false;

    // In file order; a literal's match that runs from one segment into the next one takes the place of
    // the matches there that it overlaps: that segment is counted again from its end.
    uint64_t total = 0, reach = d0;
    for (uint64_t k = 0; k < n; ++k) {
        Piece p = pieces[k];
        // Example with "aaa", segments of 4 bytes and eight letters a: the first segment counts
        // the matches at 0 and 3 and reaches 6, the second one counts the match at 4. As 4 < 6,
        // the second is counted again from 6, finds none, and the total is 2.
        if (literal && p.first != kNone && p.first < reach) {
            const uint64_t f = std::min(d0 + (k + 1) * size, e);
            run->count = 0;
            countedFirst = kNone;
            countedEnd = 0;
            uint64_t a = 0, b = 0;
            // A match may reach past the whole segment, which then has nothing left to count.
            if (reach < f) ScanLiteral(reach, f, false, a, b);
            p = {run->count, countedFirst, countedEnd};
        }
        total += p.count;
        // A segment without a match has no end, and reach from the earlier ones goes on to the
        // next.
        if (p.count) reach = std::max(reach, p.end);
    }
    run->count = total;
    return true;
}

// The first match that starts in [a, b); it may end after b. A literal can be looked for from any
// place, but a regular expression needs the start of a's line for "^" and for what stands before
// a.
bool Searcher::Forward(uint64_t a, uint64_t b, uint64_t& start, uint64_t& end) {
    if (a >= b) return false;
    if (literal) return ScanLiteral(a, b, false, start, end);
    // When the line start is too far back, the scan begins at a itself and is told that this is no
    // line start.
    const uint64_t p = LineStart(a);
    return p == kNone ? ScanText(AlignDown(a), false, a, b, false, start, end)
                      : ScanText(p, true, a, b, false, start, end);
}

// Searches the raw bytes for the needle, with matches that start in [from, to). Forward it stops
// at the first accepted match, or counts them all when counting is set; backward it takes blocks
// from the end and keeps the last match of the first block that has one.
bool Searcher::ScanLiteral(uint64_t from, uint64_t to, bool backward, uint64_t& start, uint64_t& end) {
    const uint64_t d0 = run->format.dataStart, e = run->dataEnd, n = plan.needle.size();
    const bool whole = run->options.wholeWord;
    uint64_t lower = from;  // counted matches do not overlap
    // One block [c, b): the candidates that start in it, in order; answers false to stop.
    auto scan = [&](uint64_t c, uint64_t b, auto&& accept) {
        // Up to a character before and after, for whole words.
        const uint64_t lo = c - std::min<uint64_t>(c - d0, 4);
        // n bytes more than the block let a match that starts at its end be seen whole, and 4 more
        // hold the character after it.
        const uint64_t got = Load(lo, std::min(b + n + 4, e));
        const char* base = buffer.data();
        const char* bufEnd = base + got;
        uint64_t p = std::max(c, lower);
        while (p < b && p >= lo && p - lo < got) {
            const char* hit = plan.Find(base + (p - lo), base + std::min(b - lo, got), bufEnd);
            if (!hit) break;
            const uint64_t off = lo + static_cast<uint64_t>(hit - base);
            // On to the next byte, not past the match: a refused candidate may overlap one that is
            // accepted.
            p = off + 1;
            if (whole && !StandsAlone(base, got, off - lo, n)) continue;
            if (run->matcher) {
                // A match that begins with the LF of a CR LF is asked about at the CR; at the LF,
                // Shown would see an empty line between the two.
                uint64_t q = off;
                if (off > lo && hit[0] == '\n' && hit[-1] == '\r') --q;
                if (!Shown(q)) continue;
            }
            if (!accept(off)) return false;
            // lower outlives the block, so a counted match that runs into the next block is not
            // overlapped there.
            if (counting) p = lower = off + n;
        }
        return true;
    };
    if (!backward) {
        for (uint64_t c = from; c < to;) {
            if (*stop_) return false;
            const uint64_t b = c + std::min(block, to - c);
            bool hit = false;
            // The block is read in smaller pieces, so a hit near its start does not cost reading
            // all of it. The stop flag and the progress go by whole blocks.
            for (uint64_t pc = c; pc < b && !hit;) {
                const uint64_t pb = pc + std::min(kSearchPieceBytes, b - pc);
                scan(pc, pb, [&](uint64_t off) {
                    if (counting) {
                        ++run->count;
                        if (countedFirst == kNone) countedFirst = off;
                        countedEnd = off + n;
                        return true;
                    }
                    start = off;
                    end = off + n;
                    hit = true;
                    return false;
                });
                pc = pb;
            }
            if (hit) return true;
            *progress_ += b - c;
            c = b;
        }
        return false;
    }
    for (uint64_t b = to; b > from;) {
        if (*stop_) return false;
        const uint64_t c = b - std::min(block, b - from);
        bool hit = false;
        scan(c, b, [&](uint64_t off) {
            start = off;
            end = off + n;
            hit = true;
            // Going on after a hit leaves the last match of the block in start and end.
            return true;
        });
        *progress_ += b - c;
        if (hit) return true;
        b = c;
    }
    return false;
}

// The start of pos's line, or kNone when no break lies within reach; the data's start counts as a
// line start. It loads the bytes before pos into the shared buffer, so the caller's window is gone
// afterwards.
uint64_t Searcher::LineStart(uint64_t pos) {
    const uint64_t d0 = run->format.dataStart, unit = run->format.unit;
    const uint64_t back = run->matcher ? kLineStartBackWithFilter : kBackRead;
    const uint64_t lo = AlignUp(pos > back ? pos - back : 0);
    if (pos <= lo) return lo == d0 ? d0 : kNone;
    const uint64_t got = Load(lo, pos) / unit * unit;
    // From the unit just before pos backwards; the first break met ends the line above, and the
    // line starts right after it.
    for (uint64_t j = got; j >= unit; j -= unit)
        if (IsBreak(ReadUnit(run->format, buffer.data() + j - unit))) return lo + j;
    return lo == d0 ? d0 : kNone;
}

// The last match that starts in [from, to). Windows are taken from the end, and in each one
// ScanText goes forward and keeps its last match, because a regular expression cannot be run
// backwards.
bool Searcher::FindLast(uint64_t from, uint64_t to, uint64_t& start, uint64_t& end) {
    if (literal) return ScanLiteral(from, to, true, start, end);
    const uint64_t unit = run->format.unit, d0 = run->format.dataStart;
    while (from < to) {
        if (*stop_) return false;
        const uint64_t b = AlignDown(to - std::min(to - from, block));
        uint64_t c = kNone;
        if (from < b) {
            // A short read at the window's start is enough to find a line start to begin at;
            // ScanText loads the window itself.
            const uint64_t got = Load(b, std::min(b + kBackRead, run->dataEnd)) / unit * unit;
            const uint64_t k = FindBreak(buffer.data(), got, run->format);
            // A line start at or past `to` (a window shorter than the read) leaves [b, to) to this window.
            if (k < got) c = b + PastBreak(buffer.data(), got, k, run->format);
            if (c != kNone && c >= to) c = kNone;
        } else {
            c = LineStart(from);
        }
        // The filter judges whole lines, so it is worth looking back for the start of the line
        // that b lies in.
        if (c == kNone && from < b && run->matcher) c = LineStart(b);
        bool startsLine = true;
        // Inside a very long line the scan has to begin in its middle, and ScanText is told so.
        if (c == kNone) {
            c = AlignDown(std::max(d0, from < b ? b : from));
            startsLine = false;
        }
        if (ScanText(c, startsLine, std::max(from, c), to, true, start, end)) return true;
        // The next window ends where this scan began. With to at 20 MiB, blocks of 8 MiB and the
        // first line start 100 bytes after 12 MiB, it ends at 12 MiB + 100, so the line cut at 12
        // MiB is searched whole there.
        to = c < to ? std::max(from, c) : b;
    }
    return false;
}

// Runs the decoded pattern over the line [ls, le) of text and gives on the place and length of
// each match in units of text. first and last tell that the line is cut at that side. False when
// on or the stop flag ended the search, true when the line is done.
template <typename On>
bool Searcher::LineMatches(size_t ls, size_t le, bool first, bool last, On&& on) {
    // A line cut at a window's edge goes on beyond the text: it gets a stand-in neighbour there that
    // neither begins nor ends a line or a word, so ^, $ and \b do not take the cut for an edge.
    std::wstring_view subject;
    size_t shift = 0, sFrom = 0, sTo = 0;
    if (first || last) {
        edge.clear();
        if (first) {
            edge.push_back(ls < le && WordAt(std::wstring_view(text).substr(0, le), ls) ? L'a' : L' ');
            shift = 1;
        }
        edge.append(text, ls, le - ls);
        if (last) edge.push_back(le > ls && WordBefore(text, le) ? L'a' : L' ');
        subject = edge;
        sFrom = shift;
        sTo = shift + (le - ls);
    } else {
        // The subject ends at the line's end but keeps the text before it, so positions need no
        // shift; matching begins at ls.
        subject = std::wstring_view(text).substr(0, le);
        sFrom = ls;
        sTo = le;
    }
    // An empty match is not a place to show: the search goes from one non-empty match to the next.
    size_t pos = sFrom;
    while (pos <= sTo) {
        if (*stop_) return false;
        const regex::Result r = regex->FindNotEmpty(subject, pos, sTo);
        if (r == regex::Result::GaveUp) throw GaveUp();
        if (r != regex::Result::Match) return true;
        const regex::Span g = regex->Group(0);
        const size_t j = static_cast<size_t>(g.start), l = g.Length();
        pos = j + l;
        if (!on(j - sFrom + ls, l)) return false;
    }
    return true;
}

// The pattern's matches found by way of its required text: a line is decoded when the text stands
// in it, and other lines are passed over as bytes. on is given the line's byte range and the match
// in units of that line, so a caller that just counts pays for no conversion.
template <typename On>
void Searcher::RequiredLines(const char* bytes, uint64_t l, uint64_t tb, uint64_t ub, bool endsLine, On&& on) {
    const Format& format = run->format;
    const uint64_t n = required.needle.size();
    uint64_t q = tb;  // from the start of tb's line: no line before it can hold a match
    while (q > 0 && bytes[q - 1] != '\r' && bytes[q - 1] != '\n') --q;
    while (!*stop_) {
        const char* hit = required.Find(bytes + q, bytes + l, bytes + l);
        if (!hit) return;
        const uint64_t h = static_cast<uint64_t>(hit - bytes);
        if (requiredEndsLine && h + n < l && bytes[h + n] != '\n' && bytes[h + n] != '\r') {
            q = h + 1;  // not at its line's end: a later one in the line may be
            continue;
        }
        uint64_t lsb = h;
        while (lsb > 0 && bytes[lsb - 1] != '\r' && bytes[lsb - 1] != '\n') --lsb;
        const uint64_t leb = static_cast<uint64_t>(bytesearch::FindLineEnd(bytes + h + n, bytes + l) - bytes);
        // On from the line's end, so a line with several hits is decoded once.
        q = leb;
        if (tb > leb) continue;  // the line ends before the first place a match may start
        if (lsb >= ub) return;
        // The bounds in units of this line, as matches are reported in them. A line that ends
        // before ub gets no upper bound.
        const uint64_t tLocal = tb > lsb ? UnitsInBytes(bytes + lsb, tb - lsb, format) : 0;
        const uint64_t uLocal = ub <= leb ? UnitsInBytes(bytes + lsb, ub - lsb, format) : UINT64_MAX;
        DecodeToWide(bytes + lsb, leb - lsb, format, text);
        const bool first = lsb == 0 && !windowStartsLine;
        const bool last = leb == l && !endsLine;
        const bool goOn = LineMatches(0, text.size(), first, last, [&](size_t j, size_t len) {
            if (j < tLocal) return true;
            // Matches and lines come in order, so the first match at or past ub ends the whole
            // window.
            if (j >= uLocal) return false;
            return on(lsb, leb - lsb, j, len);
        });
        if (!goOn) return;
    }
}

// Matches one line, or a cut part of one, as decoded text and reports them as byte offsets in the
// window. It serves the raw path where the bytes cannot be given to the byte pattern.
template <typename On>
bool Searcher::DecodedLine(const char* bytes, uint64_t ls, uint64_t le, bool first, bool last, uint64_t tb,
                           uint64_t ub, On&& on) {
    const Format& format = run->format;
    DecodeToWide(bytes + ls, le - ls, format, text);
    // The matches come in order: their units are turned into bytes from the last one on.
    uint64_t units = 0, at = ls;
    auto toBytes = [&](size_t j) {
        // Counts on from the last place converted, so a line with many matches is walked once.
        // That works because each match starts at or after the end of the one before.
        at += BytesForUnits(bytes + at, le - at, format, j - units);
        units = j;
        return at;
    };
    return LineMatches(0, text.size(), first, last, [&](size_t j, size_t len) {
        const uint64_t sb = toBytes(j);
        if (sb < tb) return true;
        if (sb >= ub) return false;
        return on(sb, toBytes(j + len));
    });
}

// One whole line in its raw bytes. With an invalid byte in it the line is decoded instead, so that
// the byte becomes U+FFFD for the pattern as it does on the decoded path.
template <typename On>
bool Searcher::RawLine(const char* bytes, uint64_t ls, uint64_t le, uint64_t tb, uint64_t ub, On&& on) {
    if (FindInvalidUtf8(bytes + ls, le - ls) < le - ls) return DecodedLine(bytes, ls, le, false, false, tb, ub, on);
    const std::string_view subject(bytes + ls, le - ls);
    for (size_t pos = 0; pos < subject.size();) {
        if (*stop_) return false;
        const regex::Result r = regex8->FindNotEmpty(subject, pos);
        if (r == regex::Result::GaveUp) throw GaveUp();
        if (r != regex::Result::Match) return true;
        const regex::Span g = regex8->Group(0);
        // FindNotEmpty gives no empty match, so the end lies past the start and the loop moves on.
        pos = static_cast<size_t>(g.end);
        const uint64_t sb = ls + static_cast<uint64_t>(g.start);
        if (sb < tb) continue;
        if (sb >= ub) return false;
        if (!on(sb, ls + static_cast<uint64_t>(g.end))) return false;
    }
    return true;
}

// The matches of a window of raw UTF-8 that start in [tb, ub), by the cheapest way that fits: the
// cut first line decoded, then either the lines with the required text, or line by line, or whole
// runs of valid lines at once. False when on or the stop flag ended it, or a match lies past ub.
template <typename On>
bool Searcher::RawMatches(const char* bytes, uint64_t l, uint64_t tb, uint64_t ub, bool endsLine, On&& on) {
    const Format& format = run->format;
    const auto isBreak = [&](uint64_t i) { return bytes[i] == '\n' || bytes[i] == '\r'; };
    const auto lineEnd = [&](uint64_t from) {
        return static_cast<uint64_t>(bytesearch::FindLineEnd(bytes + from, bytes + l) - bytes);
    };
    const auto past = [&](uint64_t b) { return b < l ? PastBreak(bytes, l, b, format) : l; };
    // A window inside one long line, and a line that began before the window, are searched as decoded
    // text with stand-ins at the cuts.
    if (!endsLine) return DecodedLine(bytes, 0, l, !windowStartsLine, true, tb, ub, on);
    uint64_t start = 0;
    if (!windowStartsLine) {
        const uint64_t e0 = lineEnd(0);
        if (!DecodedLine(bytes, 0, e0, true, false, tb, ub, on)) return false;
        start = past(e0);
    }
    // Whole lines from here on, from the start of the line that holds tb.
    if (tb > start) {
        uint64_t ls = std::min(tb, l);
        while (ls > start && !isBreak(ls - 1)) --ls;
        start = ls;
    }
    // Where the required text stands on most lines, finding it first only adds to the pattern's own pass.
    bool hitDriven = requiredReady;
    // The sample is taken just for a pattern that can run over many lines at once. Otherwise the
    // lines are visited one by one in any case, and skipping those without the text saves work
    // however many hold it.
    if (hitDriven && pattern8->WithinLines()) {
        const uint64_t sampleEnd = std::min(l, start + kDensitySample);
        uint64_t hits = 0;
        for (const char* hit = bytes + start; hits < kDenseHits;) {
            hit = required.Find(hit, bytes + sampleEnd, bytes + sampleEnd);
            if (!hit) break;
            ++hits;
            ++hit;
        }
        hitDriven = hits < kDenseHits;
    }
    if (hitDriven) {
        // Only the lines that hold the required text.
        const uint64_t n = required.needle.size();
        uint64_t q = start;
        while (!*stop_) {
            const char* hit = required.Find(bytes + q, bytes + l, bytes + l);
            if (!hit) return true;
            const uint64_t h = static_cast<uint64_t>(hit - bytes);
            if (requiredEndsLine && h + n < l && !isBreak(h + n)) {
                q = h + 1;  // not at its line's end: a later one in the line may be
                continue;
            }
            uint64_t ls = h;
            while (ls > start && !isBreak(ls - 1)) --ls;
            const uint64_t le = lineEnd(h + n);
            // The line is searched as a whole, so further hits in it are passed over.
            q = le;
            // No match in this line can start at or after tb.
            if (le <= tb) continue;
            if (ls >= ub) return true;
            if (!RawLine(bytes, ls, le, tb, ub, on)) return false;
        }
        return false;
    }
    // A pattern that might match across a break is kept to one line at a time, so that it finds
    // what the decoded search finds.
    if (!pattern8->WithinLines()) {
        for (uint64_t ls = start; ls < l && ls < ub;) {
            const uint64_t le = lineEnd(ls);
            if (!RawLine(bytes, ls, le, tb, ub, on)) return false;
            ls = past(le);
        }
        return true;
    }
    // Runs of valid lines searched at once; a line with an invalid byte decoded alone.
    for (uint64_t pos = start; pos < l && pos < ub;) {
        const uint64_t bad = pos + FindInvalidUtf8(bytes + pos, l - pos);
        uint64_t runEnd = bad;  // the start of the line that holds the invalid byte
        while (runEnd > pos && runEnd < l && !isBreak(runEnd - 1)) --runEnd;
        // For "ab\ncd", then an invalid byte at 5 and a break at 6, runEnd goes back to 3: "ab\n"
        // is searched here, [3, 6) is decoded below, and the next run starts at 7.
        const std::string_view subject(bytes + pos, runEnd - pos);
        for (size_t at = 0; at < subject.size();) {
            if (*stop_) return false;
            const regex::Result r = regex8->FindNotEmpty(subject, at);
            if (r == regex::Result::GaveUp) throw GaveUp();
            if (r != regex::Result::Match) break;
            const regex::Span g = regex8->Group(0);
            at = static_cast<size_t>(g.end);
            const uint64_t sb = pos + static_cast<uint64_t>(g.start);
            if (sb < tb) continue;
            if (sb >= ub) return false;
            if (!on(sb, pos + static_cast<uint64_t>(g.end))) return false;
        }
        if (bad >= l) return true;
        const uint64_t badEnd = lineEnd(bad);
        if (!DecodedLine(bytes, runEnd, badEnd, false, false, tb, ub, on)) return false;
        pos = past(badEnd);
    }
    return true;
}

// Goes through the file from start in windows that end at a line break where there is one, and
// takes matches that start in [from, to). start may lie before from, to give the first line whole.
// Each window takes one of four ways: raw bytes, required text, pretest or full decoding. Returns
// the first match, or with keepLast the last; when counting, the result is in run->count and the
// answer is false.
bool Searcher::ScanText(uint64_t start, bool startsLine, uint64_t from, uint64_t to, bool keepLast,
                        uint64_t& matchStart, uint64_t& matchEnd) {
    const Format& format = run->format;
    const uint64_t unit = format.unit, e = run->dataEnd;
    // Bytes read past the window, so that a needle starting near its end is seen whole: at most 4
    // for each unit and 4 more for the character after it, 44 for ten units. A regular expression
    // stays within a line and needs none.
    const uint64_t overlap = regexReady ? 0 : 4 * wideNeedle.size() + 4;
    windowStartsLine = startsLine;
    // resume is the file offset where a counted match ended beyond its window; the next window
    // starts matching there.
    uint64_t w = start, resume = 0;
    bool recorded = false;
    enum class WindowEnd { Next, Found, Done };
    while (!*stop_) {
        const uint64_t got = Load(w, std::min(w + overlap + block, readEnd)) / unit * unit;
        if (got == 0) break;
        const char* bytes = buffer.data();
        // At least one unit, so that the scan moves on even with a tiny block.
        uint64_t l = std::min(got, std::max(block / unit * unit, unit));
        bool endsLine = true;
        // More text follows, so the window is cut back to its last line break and the rest goes to
        // the next window.
        if (w + l < readEnd) {
            uint64_t j = l;
            while (j >= unit && !IsBreak(ReadUnit(format, bytes + j - unit))) j -= unit;
            if (j >= unit) {
                // A CR LF at the cut stays together; split, its LF would be an empty line in the
                // next window.
                if (ReadUnit(format, bytes + j - unit) == '\r' && j + unit <= got && ReadUnit(format, bytes + j) == '\n')
                    j += unit;
                l = j;
            } else {
                // One line fills the window. It has to be cut, but between two characters.
                endsLine = false;
                uint64_t k = l;
                if (unit == 1 && format.codePage == kCpUtf8) {
                    // Back over the continuation bytes and then the lead byte, so the last
                    // character moves to the next window whether or not it was complete.
                    for (int steps = 0; steps < 3 && k > 0 && (static_cast<unsigned char>(bytes[k - 1]) & 0xC0) == 0x80; ++steps) --k;
                    if (k > 0 && static_cast<unsigned char>(bytes[k - 1]) >= 0xC0) --k;
                } else if (unit == 2) {
                    // A first surrogate half at the end goes to the next window with its second.
                    if (k >= 2 && IS_HIGH_SURROGATE(static_cast<wchar_t>(ReadUnit(format, bytes + k - 2)))) k -= 2;
                } else if (format.multiByte) {
                    uint64_t i = k;
                    while (i > 0 && static_cast<unsigned char>(bytes[i - 1]) >= 0x40) --i;
                    // In a multi-byte code page the cut goes after the last byte below 0x40, if
                    // there is one.
                    if (i > 0) k = i;
                }
                // A cut at zero would keep the window from advancing, so l then stays as it is.
                if (k > 0) l = k;
            }
        }
        // A window whose matches are found over its bytes: scan(accept) calls accept(start, end) for each
        // match in order, the window's bytes in [start, end), and stops when it answers false. The matches
        // are counted (counted(end) told of each), or the first kept (the last with keepLast); then the
        // scan moves past the window.
        auto byteWindow = [&](auto&& scan, auto&& counted) {
            bool windowHit = false;
            uint64_t hitStart = 0, hitEnd = 0;
            scan([&](uint64_t sb, uint64_t eb) {
                if (counting) {
                    ++run->count;
                    counted(eb);
                    return true;
                }
                hitStart = sb;
                hitEnd = eb;
                windowHit = true;
                return keepLast;
            });
            *progress_ += l;
            if (windowHit) {
                matchStart = w + hitStart;
                matchEnd = w + hitEnd;
                recorded = true;
                // With keepLast a later window may hold a later match, so the scan goes on and
                // overwrites this one.
                if (!keepLast) return WindowEnd::Found;
            }
            // The next window begins a line exactly when this one ended at a break.
            windowStartsLine = endsLine;
            w += l;
            return w >= to || w >= e ? WindowEnd::Done : WindowEnd::Next;
        };
        if (raw8) {
            // The raw bytes of whole lines; matches start in [tb, ub).
            const uint64_t fromPos = std::max(from, resume);
            // The file bounds as offsets in the window: with w = 1000, l = 500, from = 1100 and to
            // = 1200, tb is 100 and ub is 200.
            const uint64_t tb = fromPos > w ? std::min(fromPos - w, l) : 0;
            const uint64_t ub = to > w && to < w + l ? to - w : l;
            const WindowEnd end = byteWindow(
                [&](auto&& accept) {
                    RawMatches(bytes, l, tb, ub, endsLine, [&](uint64_t sb, uint64_t eb) {
                        // True for a match that the filter hides means going on to the next one
                        // without taking it.
                        return (run->matcher && !Shown(w + sb)) || accept(sb, eb);
                    });
                },
                [](uint64_t) {});
            if (end == WindowEnd::Found) return true;
            if (end == WindowEnd::Done) break;
            continue;
        }
        if (requiredReady) {
            // Only the lines that hold the required text are decoded and matched.
            const uint64_t fromPos = std::max(from, resume);
            const uint64_t tb = fromPos > w ? std::min(fromPos - w, l) : 0;
            const uint64_t ub = to > w && to < w + l ? to - w : l;
            bool windowHit = false;
            uint64_t hitFrom = 0, hitBytes = 0, J = 0, L = 0;
            RequiredLines(bytes, l, tb, ub, endsLine, [&](uint64_t lsb, uint64_t lineBytes, size_t j, size_t len) {
                if (counting) {
                    ++run->count;
                    return true;
                }
                hitFrom = lsb;
                hitBytes = lineBytes;
                J = j;
                L = len;
                windowHit = true;
                return keepLast;
            });
            *progress_ += l;
            if (windowHit) {
                // The conversion from units to bytes is made once, for the match that was kept.
                matchStart = w + hitFrom + BytesForUnits(bytes + hitFrom, hitBytes, format, J);
                matchEnd = w + hitFrom + BytesForUnits(bytes + hitFrom, hitBytes, format, J + L);
                recorded = true;
                if (!keepLast) return true;
            }
            windowStartsLine = endsLine;
            w += l;
            if (w >= to || w >= e) break;
            continue;
        }
        const uint64_t extra = std::min(overlap, got - l) / unit * unit;
        if (pretestReady) {
            // The same bounds as below, in bytes: matches start in [tb, ub).
            const uint64_t wb = l + extra, fromPos = std::max(from, resume);
            // Through units and back, so that a bound inside a character moves to that character's
            // end, as it does on the decoded path.
            const uint64_t tb =
                fromPos > w ? BytesForUnits(bytes, wb, format, UnitsInBytes(bytes, std::min(fromPos - w, l), format)) : 0;
            const uint64_t ub =
                to > w && to < w + l ? BytesForUnits(bytes, wb, format, UnitsInBytes(bytes, to - w, format)) : l;
            const WindowEnd end = byteWindow([&](auto&& accept) { PretestedMatches(bytes, wb, tb, ub, accept); },
                                             [&](uint64_t eb) {
                                                 if (eb > l) resume = w + eb;
                                             });
            if (end == WindowEnd::Found) return true;
            if (end == WindowEnd::Done) break;
            continue;
        }
        DecodeToWide(bytes, l + extra, format, text);
        // The units of the window proper. Text from n on is overlap: a match may end there, but
        // one that starts there belongs to the next window.
        const uint64_t n = extra ? UnitsInBytes(bytes, l, format) : text.size();
        windowStart = w;
        windowBytes = l + extra;
        // What ShownWide remembers counts in units of the window's text, so it is dropped with the
        // old text, before the first match is asked about.
        wideLineFrom = kNone;
        wideLimit = kNone;
        memoUnits = memoBytes = 0;
        wideLevelAt = kNone;

        const uint64_t fromPos = std::max(from, resume);
        const uint64_t t = fromPos > w ? UnitsInBytes(bytes, std::min(fromPos - w, l), format) : 0;
        const uint64_t u = to > w && to < w + l ? UnitsInBytes(bytes, to - w, format) : n;
        size_t J = 0, L = 0;
        bool windowHit = false;
        auto take = [&](size_t j, size_t len) {
            J = j;
            L = len;
            windowHit = true;
        };

        if (regexReady) {
            const size_t N = text.size();
            size_t i = 0;
            bool goOn = true;
            while (goOn && i < N && !*stop_) {
                const size_t ls = i;
                size_t le = ls;
                while (le < N && text[le] != L'\r' && text[le] != L'\n') ++le;
                size_t next = N;
                // A CR LF counts as one break, so no empty line is seen between the two.
                if (le < N) next = le + 1 + (text[le] == L'\r' && le + 1 < N && text[le + 1] == L'\n' ? 1 : 0);
                i = next;
                // The line ends before the first place a match may start.
                if (le < t) continue;
                if (ls >= u) break;
                // The text's first line is cut unless the window starts a line, and its last one
                // unless the window ends at a break.
                const bool first = ls == 0 && !windowStartsLine;
                const bool last = le == N && !endsLine;
                goOn = LineMatches(ls, le, first, last, [&](size_t j, size_t len) {
                    if (j < t) return true;
                    if (j >= u) return false;
                    if (run->matcher && !ShownWide(j)) return true;
                    if (counting) {
                        ++run->count;
                        return true;
                    }
                    take(j, len);
                    return keepLast;
                });
            }
        } else {
            size_t f = t;
            size_t len = wideNeedle.size();
            while (!*stop_) {
                if (!FindInText(f, f, len) || f >= u) break;
                bool ok = true;
                if (run->matcher && !ShownWide(f)) ok = false;
                if (!ok) {
                    ++f;
                    continue;
                }
                if (counting) {
                    ++run->count;
                    f += len;
                    // The match ran into the overlap, so the next window must not count one that
                    // starts inside it.
                    if (f > n) resume = w + BytesForUnits(bytes, windowBytes, format, f);
                    continue;
                }
                take(f, len);
                if (!keepLast) break;
                ++f;
            }
        }
        *progress_ += l;
        if (windowHit) {
            matchStart = w + BytesForUnits(bytes, windowBytes, format, J);
            matchEnd = w + BytesForUnits(bytes, windowBytes, format, J + L);
            recorded = true;
            if (!keepLast) return true;
        }
        windowStartsLine = endsLine;
        w += l;
        if (w >= to || w >= e) break;
    }
    // A stopped search reports nothing, even when a match was kept: a later one may not have been
    // reached.
    return recorded && !*stop_;
}

// Whether the filter shows the place pos, which has to lie in the loaded window. The verdict is
// for the whole line and is kept in lineFrom, lineTo and lineShown, so more matches in the line
// cost just a comparison; a place beyond the line's first kShownLineBytes is hidden even in a
// shown line.
bool Searcher::Shown(uint64_t pos) {
    const Format& format = run->format;
    const uint64_t d0 = format.dataStart;
    if (pos >= lineFrom && pos < lineTo) return lineShown && pos - lineFrom < kShownLineBytes;
    const char* bytes = buffer.data();
    const uint64_t bufEnd = bufferStart + bufferBytes;
    // The line's start: back through the buffer, then through the file, but no further back than the
    // shown part of a line reaches.
    uint64_t i = pos - bufferStart;
    while (i > 0 && bytes[i - 1] != '\r' && bytes[i - 1] != '\n') --i;
    uint64_t ls = kNone;
    // A break in the buffer, or the buffer beginning at the data's start, settles where the line
    // starts.
    if (i > 0 || bufferStart == d0) {
        ls = bufferStart + i;
    } else {
        uint64_t at = bufferStart;
        while (at > d0 && ls == kNone && pos - at <= kShownLineBytes) {
            const uint64_t lo = at > d0 + kBackRead ? at - kBackRead : d0;
            backBuffer.resize(at - lo);
            const uint64_t got = ReadAt(file, lo, backBuffer.data(), backBuffer.size());
            // With a short read the line's start stays unknown, and the line is treated as hidden
            // below.
            if (got < backBuffer.size()) break;
            uint64_t k = got;
            while (k > 0 && backBuffer[k - 1] != '\r' && backBuffer[k - 1] != '\n') --k;
            if (k > 0) ls = lo + k;
            at = lo;
        }
        if (ls == kNone && at == d0) ls = d0;
    }
    // The line's end as far as the buffer shows it.
    const char* brk = bytesearch::FindLineEnd(bytes + (pos - bufferStart), bytes + bufferBytes);
    uint64_t le = bufferStart + static_cast<uint64_t>(brk - bytes);
    // The end is known when the buffer holds the break or reaches the end of the data.
    const bool endKnown = brk < bytes + bufferBytes || bufEnd >= run->dataEnd;
    if (ls == kNone) {
        // More than the shown part of its line lies before the position: hidden, as is the rest of the line.
        lineFrom = pos;
        // One past the end takes in the break itself, so a match that starts on it gets the same
        // answer.
        lineTo = endKnown ? le + 1 : bufEnd;
        lineShown = false;
        return false;
    }
    lineText.clear();
    // The usual case, with the line whole in the window. Otherwise its shown part is read from the
    // file into backBuffer, which leaves the window in place for the scan that is still using it.
    if (ls >= bufferStart && endKnown) {
        AppendAsUtf8(lineText, bytes + (ls - bufferStart), std::min(le - ls, kShownLineBytes), format);
    } else {
        uint64_t at = ls, taken = 0;
        bool broke = false;
        while (taken < kShownLineBytes) {
            const uint64_t want = std::min(kBackRead, kShownLineBytes - taken);
            backBuffer.resize(want);
            const uint64_t got = ReadAt(file, at, backBuffer.data(), want);
            if (got == 0) break;
            const uint64_t k = static_cast<uint64_t>(bytesearch::FindLineEnd(backBuffer.data(), backBuffer.data() + got) -
                                                     backBuffer.data());
            AppendAsUtf8(lineText, backBuffer.data(), k, format);
            taken += k;
            at += k;
            if (k < got) {
                broke = true;
                break;
            }
            // Fewer bytes than asked for mean there is no more to read.
            if (got < want) break;
        }
        if (broke)
            le = at;
        else if (!endKnown)
            le = std::max(ls + taken, bufEnd);
    }
    const uint64_t r = ls;
    auto previous = [&]() -> logs::LineLevel {
        // level is the state just before the line at levelAt. From there it is rolled on over the
        // lines up to r, which is cheap while matches come in order and close together; after a
        // jump back or a long way it is worked out afresh.
        if (levelAt == kNone || levelAt > r || r - levelAt > kShownLineBytes) {
            level = LevelBefore(file, format, r, run->firstStamp, backBuffer, levelText);
        } else if (levelAt < r) {
            if (levelAt >= bufferStart && r <= bufEnd) {
                level = RollLevel(bytes + (levelAt - bufferStart), r - levelAt, format, level, levelText);
            } else {
                backBuffer.resize(r - levelAt);
                backBuffer.resize(ReadAt(file, levelAt, backBuffer.data(), backBuffer.size()));
                level = RollLevel(backBuffer.data(), backBuffer.size(), format, level, levelText);
            }
        }
        levelAt = r;
        return level;
    };
    // The first line passes without asking the filter when the header is kept.
    const bool verdict = (run->keepHeader && ls == d0) || ShowsLine(*run->matcher, lineText, previous);
    lineFrom = ls;
    lineTo = le + 1;
    lineShown = verdict;
    return verdict && pos - ls < kShownLineBytes;
}

// As Shown, for a place in the decoded text, counted in units. The line's verdict is kept in
// wideLineFrom, wideLineTo and lineShown; ScanText drops it with each new window.
bool Searcher::ShownWide(uint64_t index) {
    const Format& format = run->format;
    const size_t N = text.size();
    // The LF of a CR LF belongs to the line that its CR ends.
    if (index > 0 && index < N && text[index] == L'\n' && text[index - 1] == L'\r') --index;
    if (wideLineFrom != kNone && index >= wideLineFrom && index < wideLineTo)
        return lineShown && (wideLimit == kNone || index < wideLimit);
    uint64_t ls = index, le = index;
    while (ls > 0 && text[ls - 1] != L'\r' && text[ls - 1] != L'\n') --ls;
    while (le < N && text[le] != L'\r' && text[le] != L'\n') ++le;
    wideLineFrom = ls;
    wideLineTo = le + 1;
    wideLimit = kNone;
    if (ls == 0 && !windowStartsLine) {
        lineShown = false;  // the line began before the window, more than a window back
        return false;
    }
    const char* bytes = buffer.data();
    // memoUnits and memoBytes are one place in both counts. The conversion goes on from there, so
    // a window is walked once while lines come in order; a line further back starts from the
    // window's beginning again.
    if (ls < memoUnits) memoUnits = memoBytes = 0;
    memoBytes += BytesForUnits(bytes + memoBytes, windowBytes - memoBytes, format, ls - memoUnits);
    memoUnits = ls;
    const uint64_t lsb = memoBytes;
    const uint64_t lineBytes = BytesForUnits(bytes + lsb, windowBytes - lsb, format, le - ls);
    // The shown part is measured in bytes, but index counts units, so its limit is turned into
    // units. A shorter line keeps no limit.
    if (lineBytes > kShownLineBytes) wideLimit = ls + UnitsInBytes(bytes + lsb, kShownLineBytes, format);
    lineText.clear();
    AppendAsUtf8(lineText, bytes + lsb, std::min(lineBytes, kShownLineBytes), format);
    auto previous = [&]() -> logs::LineLevel {
        if (wideLevelAt == kNone || wideLevelAt > ls) {
            // The state before the window is fetched once, then carried from line to line through
            // the window's own bytes.
            wideLevel = LevelBefore(file, format, windowStart, run->firstStamp, backBuffer, levelText);
            wideLevelAt = 0;
            wideLevelBytes = 0;
        }
        // Rolls over the lines between the last one judged and this one; when they are the same,
        // nothing is rolled and the state stays.
        wideLevel = RollLevel(bytes + wideLevelBytes, lsb - wideLevelBytes, format, wideLevel, levelText);
        wideLevelAt = ls;
        wideLevelBytes = lsb;
        return wideLevel;
    };
    const bool verdict = (run->keepHeader && ls == 0 && windowStart == format.dataStart) ||
                         ShowsLine(*run->matcher, lineText, previous);
    lineShown = verdict;
    return verdict && (wideLimit == kNone || index < wideLimit);
}
