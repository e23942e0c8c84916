#include "base/Regex.h"

#define PCRE2_CODE_UNIT_WIDTH 0  // both libraries, by their _8 and _16 names
#include <pcre2.h>

#include <atomic>
#include <algorithm>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace regex {

namespace {

// The two PCRE2 libraries behind one set of names: Lib8 for UTF-8, Lib16 for UTF-16.
#define ORVANE_PCRE2_LIBRARY(Name, Width, CharType)                                           \
    struct Name {                                                                             \
        using Char = CharType;                                                                \
        using Unit = PCRE2_UCHAR##Width;                                                      \
        using Code = pcre2_code_##Width;                                                      \
        using CompileContext = pcre2_compile_context_##Width;                                 \
        using MatchContext = pcre2_match_context_##Width;                                     \
        using MatchData = pcre2_match_data_##Width;                                           \
        using JitStack = pcre2_jit_stack_##Width;                                             \
        using Callout = pcre2_callout_block_##Width;                                          \
        static constexpr auto compile = pcre2_compile_##Width;                                \
        static constexpr auto codeFree = pcre2_code_free_##Width;                             \
        static constexpr auto jitCompile = pcre2_jit_compile_##Width;                         \
        static constexpr auto patternInfo = pcre2_pattern_info_##Width;                       \
        static constexpr auto errorMessage = pcre2_get_error_message_##Width;                 \
        static constexpr auto compileContextCreate = pcre2_compile_context_create_##Width;    \
        static constexpr auto compileContextFree = pcre2_compile_context_free_##Width;        \
        static constexpr auto setNewline = pcre2_set_newline_##Width;                         \
        static constexpr auto setExtraOptions = pcre2_set_compile_extra_options_##Width;      \
        static constexpr auto matchContextCreate = pcre2_match_context_create_##Width;        \
        static constexpr auto matchContextFree = pcre2_match_context_free_##Width;            \
        static constexpr auto setMatchLimit = pcre2_set_match_limit_##Width;                  \
        static constexpr auto setHeapLimit = pcre2_set_heap_limit_##Width;                    \
        static constexpr auto setCallout = pcre2_set_callout_##Width;                         \
        static constexpr auto matchDataCreate = pcre2_match_data_create_from_pattern_##Width; \
        static constexpr auto matchDataFree = pcre2_match_data_free_##Width;                  \
        static constexpr auto ovector = pcre2_get_ovector_pointer_##Width;                    \
        static constexpr auto match = pcre2_match_##Width;                                    \
        static constexpr auto jitStackCreate = pcre2_jit_stack_create_##Width;                \
        static constexpr auto jitStackFree = pcre2_jit_stack_free_##Width;                    \
        static constexpr auto jitStackAssign = pcre2_jit_stack_assign_##Width;                \
    };
ORVANE_PCRE2_LIBRARY(Lib8, 8, char)
ORVANE_PCRE2_LIBRARY(Lib16, 16, wchar_t)
#undef ORVANE_PCRE2_LIBRARY

static_assert(sizeof(wchar_t) == sizeof(PCRE2_UCHAR16), "UTF-16 subjects are wchar_t");

// The callout text that ends every windowed pattern: a match may not end after the window. (The
// automatic callouts that count the work are numbered 255, as are numbered callouts of the user's own.)
constexpr char kWindowCallout[] = "orvane-window";

constexpr uint32_t kCompileOptions = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_ALT_BSUX |
                                     PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF | PCRE2_NEVER_BACKSLASH_C |
                                     PCRE2_ALT_CIRCUMFLEX;

// Between two calls of a thread's pulse, about this many units of work.
constexpr int64_t kPulseUnits = int64_t{1} << 18;

std::atomic<Engine> engineChoice{Engine::Automatic};
std::atomic<bool> meterEverywhere{false};
std::atomic<GiveUpHook> giveUpHook{nullptr};

template <typename W>
std::basic_string<typename W::Char> Text(const char* ascii) {
    std::basic_string<typename W::Char> s;
    for (; *ascii; ++ascii) s.push_back(static_cast<typename W::Char>(*ascii));
    return s;
}

template <typename W>
std::wstring ErrorText(int code) {
    typename W::Unit buffer[256];
    const int n = W::errorMessage(code, buffer, 256);
    std::wstring message;
    for (int i = 0; i < n; ++i) message.push_back(static_cast<wchar_t>(buffer[i]));
    return message;
}

// Compiles the text with the options; null with the error filled in when it does not compile.
template <typename W>
typename W::Code* CompileText(std::basic_string_view<typename W::Char> text, const Options& options,
                              uint32_t extraFlags, CompileError* error) {
    typename W::CompileContext* context = W::compileContextCreate(nullptr);
    if (!context) {
        if (error) *error = {L"Out of memory.", 0};
        return nullptr;
    }
    W::setNewline(context, PCRE2_NEWLINE_ANYCRLF);
    W::setExtraOptions(context, PCRE2_EXTRA_ALT_BSUX);
    uint32_t flags = kCompileOptions | extraFlags;
    if (options.ignoreCase) flags |= PCRE2_CASELESS;
    flags |= options.multiline ? PCRE2_MULTILINE : PCRE2_DOLLAR_ENDONLY;
    int code = 0;
    PCRE2_SIZE offset = 0;
    typename W::Code* compiled =
        W::compile(reinterpret_cast<const typename W::Unit*>(text.data()), text.size(), flags, &code, &offset, context);
    W::compileContextFree(context);
    if (!compiled && error) *error = {ErrorText<W>(code), static_cast<size_t>(offset)};
    return compiled;
}

// ---- ECMAScript's reading of a pattern ----
//
// PCRE2 reads a few things otherwise than ECMAScript with its "u" flag; the text is rewritten before
// it is compiled so that they read the same:
// - \s and \S are ECMAScript's white space (U+FEFF yes; U+0085 and U+180E no), inside classes too;
// - \v is the character U+000B, not PCRE2's class of vertical space;
// - a back-reference inside the group it names always matches the empty text (ECMAScript clears a
//   group when it is entered again), and every other back-reference sits in a group of its own, as
//   the compiled code mishandles a repeated reference to a group not yet set ("\1+(a)");
// - \N names an existing group or is refused (no octal escapes), \0 takes no digit after it, and a
//   class takes no \1 to \9;
// - and for the work meter (see Callout), a callout follows every repeat and every back-reference;
//   where white space may stand before a repeat ((?x)), the pattern has a callout before every item
//   instead. A plain pattern has none when it runs as compiled code (see kPlainOptionals).
template <typename Char>
struct Translation {
    std::basic_string<Char> text;
    std::vector<size_t> origin;  // for each unit of text, the unit of the pattern it came from
    bool refused = false;
    size_t refusedAt = 0;
    bool octal = false;  // refused as an octal escape rather than a missing group
    bool everyItem = false;  // white space may stand before a repeat ((?x)): a callout before every item
    bool metered = true;     // the callouts of the work meter are in the text
    bool withinLines = false;  // the text was made to keep its matches within lines (Options::withinLines)
};

// A plain pattern: its work at one starting place grows with the text only through one greedy repeat of
// one item with no upper bound ("\d{3,} ms$", "error.*timeout"), beside at most kPlainOptionals repeats
// of at most one ("colou?r"), and it has no lookaround, back-reference, repeated group, recursion,
// condition or extended syntax. Such a repeat reads at most the rest of the line from one place, and the
// compiled code (PCRE2's JIT) does not read a run again from the places inside it where the repeat
// already failed, so a search of a line stays linear in it under the engine's own limits: the pattern is
// compiled without the meter's callouts, which would cost it that skipping and a call at every place.
// Any other shape can make every place of a line cost the rest of it (two repeats that trade characters,
// a lazy or bounded repeat, a lookahead through the line), and so can every pattern in the interpreter:
// those keep the meter.
constexpr int kPlainOptionals = 3;

template <typename Char>
class EcmaReader {
public:
    // plainAllowed: the pattern will run as compiled code, so a plain one needs no callouts. withinLines:
    // keep every match within a line, where the pattern allows it (see Options::withinLines).
    EcmaReader(std::basic_string_view<Char> pattern, bool plainAllowed, bool withinLines)
        : p_(pattern), plainAllowed_(plainAllowed), linesOk_(withinLines) {}

    Translation<Char> Run() {
        for (Char c : p_)
            if (c == Char('\n') || c == Char('\r')) linesOk_ = false;
        Walk(false);  // counts the groups, learns their names and tells a plain pattern from the others
        out_ = {};
        metered_ = !plainAllowed_ || !plain_ || meterEverywhere.load();
        lines_ = linesOk_;
        Walk(true);
        out_.metered = metered_;
        out_.withinLines = lines_;
        return std::move(out_);
    }

private:
    struct Group {
        int number = 0;  // 0: not capturing
        std::basic_string<Char> name;
    };

    static bool IsDigit(Char c) { return c >= Char('0') && c <= Char('9'); }
    static bool IsLower(Char c) { return c >= Char('a') && c <= Char('z'); }
    Char At(size_t i) const { return i < p_.size() ? p_[i] : Char(0); }
    bool StartsWith(size_t i, const char* ascii) const {
        for (; *ascii; ++ascii, ++i)
            if (At(i) != Char(*ascii)) return false;
        return true;
    }
    void Emit(const char* ascii, size_t from) {
        for (; *ascii; ++ascii) Put(Char(*ascii), from);
    }
    void Put(Char c, size_t from) {
        if (!emit_) return;
        out_.text.push_back(c);
        out_.origin.push_back(from);
    }
    void Copy(size_t from, size_t to) {
        for (size_t i = from; i < to && i < p_.size(); ++i) Put(p_[i], i);
    }
    void Refuse(size_t at, bool octal) {
        if (emit_ && !out_.refused) {
            out_.refused = true;
            out_.refusedAt = at;
            out_.octal = octal;
        }
    }
    bool Open(int number) const {
        for (const Group& g : open_)
            if (g.number == number) return true;
        return false;
    }
    bool OpenName(std::basic_string_view<Char> name) const {
        for (const Group& g : open_)
            if (g.number && g.name == name) return true;
        return false;
    }

    // The white space of ECMAScript, as the inside of a class; and the same without CR and LF.
    static constexpr const char* kSpace =
        "\\t\\n\\u000b\\f\\r \\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000\\ufeff";
    static constexpr const char* kSpaceInLine =
        "\\t\\u000b\\f \\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000\\ufeff";

    void Walk(bool emit) {
        emit_ = emit;
        open_.clear();
        int groups = 0;
        size_t i = 0;
        while (i < p_.size()) {
            const Char c = p_[i];
            if (c == Char('\\')) {
                bool single = false;
                const size_t end = Escape(i, single);
                i = Repeat(end, single);
            } else if (c == Char('[')) {
                i = Repeat(Class(i), true);
            } else if (c == Char('(')) {
                if (RunsAway(i)) plain_ = false;
                if (!ReadsALine(i)) linesOk_ = false;
                Group g;
                size_t after = i + 1;
                if (StartsWith(i, "(?#")) {  // a comment runs to the next parenthesis
                    size_t end = i;
                    while (end < p_.size() && p_[end] != Char(')')) ++end;
                    Copy(i, end + 1);
                    i = end + 1;
                    continue;
                }
                size_t nameAt = 0;
                Char close = Char('>');
                if (At(i + 1) != Char('?') && At(i + 1) != Char('*')) {
                    g.number = ++groups;
                } else if (StartsWith(i, "(?<") && At(i + 3) != Char('=') && At(i + 3) != Char('!')) {
                    nameAt = i + 3;
                } else if (StartsWith(i, "(?P<")) {
                    nameAt = i + 4;
                } else if (StartsWith(i, "(?'")) {
                    nameAt = i + 3;
                    close = Char('\'');
                }
                if (nameAt) {
                    g.number = ++groups;
                    size_t end = nameAt;
                    while (end < p_.size() && p_[end] != close) ++end;
                    g.name.assign(p_.substr(nameAt, end - nameAt));
                    after = end;
                }
                if (ExtendedOption(i)) {
                    out_.everyItem = true;
                    plain_ = false;
                }
                open_.push_back(std::move(g));
                Copy(i, after);
                i = after;
            } else if (c == Char(')')) {
                if (!open_.empty()) open_.pop_back();
                Put(c, i++);
                i = Repeat(i, false, true);
            } else {
                // One character, of as many units as it takes: an item of one character, unless it is no
                // item at all (a repeat after it is refused as it is).
                const size_t end = CharacterEnd(i);
                const bool single = c != Char('|') && c != Char('^') && c != Char('$') && c != Char('*') &&
                                    c != Char('+') && c != Char('?');
                Copy(i, end);
                i = Repeat(end, single);
            }
        }
        if (!emit_) groups_ = groups;
    }

    // Where the character that starts at i ends: after its UTF-8 continuation bytes, or after the low half
    // of a surrogate pair.
    size_t CharacterEnd(size_t i) const {
        const auto unit = static_cast<uint32_t>(static_cast<std::make_unsigned_t<Char>>(p_[i]));
        size_t end = i + 1;
        if constexpr (sizeof(Char) == 1) {
            if (unit >= 0xC0)
                while (end < p_.size() && end < i + 4 && (static_cast<unsigned char>(p_[end]) & 0xC0) == 0x80) ++end;
        } else {
            if (unit >= 0xD800 && unit <= 0xDBFF && end < p_.size() && p_[end] >= 0xDC00 && p_[end] <= 0xDFFF) ++end;
        }
        return end;
    }

    // Whether the parenthesis at i opens what lets the work at one place run away: a lookaround (also
    // as PCRE2's named assertions), a condition, a recursion or a call of a group, a reference by name.
    bool RunsAway(size_t i) const {
        if (StartsWith(i, "(?=") || StartsWith(i, "(?!") || StartsWith(i, "(?<=") || StartsWith(i, "(?<!") ||
            StartsWith(i, "(?(") || StartsWith(i, "(?R") || StartsWith(i, "(?&") || StartsWith(i, "(?P>") ||
            StartsWith(i, "(?P=") || StartsWith(i, "(?+") || (StartsWith(i, "(?") && IsDigit(At(i + 2))) ||
            (StartsWith(i, "(?-") && IsDigit(At(i + 3))))
            return true;
        return StartsWith(i, "(*") && IsLower(At(i + 2));
    }

    // Whether the parenthesis at i opens what a line searched alone reads as a text of many lines does:
    // a group, a lookaround, an atomic group, a comment or the option of ignoring case. Other options
    // ((?s), (?-m), (?x) ...), verbs, conditions and calls may read past a line's end, or read its ends
    // otherwise.
    bool ReadsALine(size_t i) const {
        if (At(i + 1) != Char('?')) return At(i + 1) != Char('*');
        for (const char* opener : {"(?:", "(?=", "(?!", "(?<=", "(?<!", "(?>", "(?P<", "(?'", "(?#", "(?i)", "(?i:"})
            if (StartsWith(i, opener)) return true;
        return At(i + 2) == Char('<');  // a named group
    }

    // Where the repeat at i (with its lazy or possessive sign) ends; i when there is none there.
    size_t RepeatEnd(size_t i) const {
        size_t j = i;
        const Char c = At(j);
        if (c == Char('*') || c == Char('+') || c == Char('?')) {
            ++j;
        } else if (c == Char('{') && IsDigit(At(j + 1))) {  // {n}, {n,} or {n,m}; any other brace is itself
            size_t k = j + 1;
            while (IsDigit(At(k))) ++k;
            if (At(k) == Char(',')) {
                ++k;
                while (IsDigit(At(k))) ++k;
            }
            if (At(k) != Char('}')) return i;
            j = k + 1;
        } else {
            return i;
        }
        if (At(j) == Char('?') || At(j) == Char('+')) ++j;
        return j;
    }

    // After an item: a repeat of it is copied, in a metered pattern with a callout after it, where the
    // work meter counts what the repeat read, each time the pattern goes on from it (backtracking
    // included). single: the item is one character or one class of them; group: a group.
    size_t Repeat(size_t i, bool single, bool group = false) {
        const size_t end = RepeatEnd(i);
        if (end == i) return i;
        if (!emit_) {
            if (group) plain_ = false;  // a repeated group, even an optional one: its inside may hold repeats
            else NotePlainRepeat(i, end, single);
        }
        Copy(i, end);
        if (metered_) Emit("(?C)", end - 1);
        return end;
    }

    // Whether the repeat [i, end) keeps the pattern plain: the one greedy or possessive repeat of one item
    // without an upper bound, or one of the few that take at most one.
    void NotePlainRepeat(size_t i, size_t end, bool single) {
        const Char c = p_[i];
        size_t counted = i + 1;  // past the count, before a lazy or possessive sign
        if (c == Char('{'))
            while (counted < end && p_[counted - 1] != Char('}')) ++counted;
        const bool lazy = counted < end && p_[counted] == Char('?');
        const bool atMostOne = c == Char('?') || StartsWith(i, "{0,1}") || StartsWith(i, "{1}") ||
                               StartsWith(i, "{0}") || StartsWith(i, "{1,1}");
        const bool open = c == Char('*') || c == Char('+') || (c == Char('{') && p_[counted - 2] == Char(','));
        if (atMostOne && ++optionals_ <= kPlainOptionals) return;
        if (open && single && !lazy && !openRepeat_) {
            openRepeat_ = true;
            return;
        }
        plain_ = false;
    }

    // An option setting at i, "(?flags)" or "(?flags:", that turns on extended syntax.
    bool ExtendedOption(size_t i) const {
        if (!StartsWith(i, "(?")) return false;
        bool extended = false;
        for (size_t k = i + 2; k < p_.size(); ++k) {
            const Char f = p_[k];
            if (f == Char(')') || f == Char(':')) return extended;
            if (f == Char('-')) return extended;  // what follows turns options off
            if (f == Char('x')) extended = true;
            else if (!(f >= Char('a') && f <= Char('z')) && !(f >= Char('A') && f <= Char('Z')) && f != Char('^'))
                return false;
        }
        return false;
    }

    // An escape outside a class; returns where the text goes on. single: it stands for one character or
    // one class of them (\d, \w, \s, \. ...), so that the meter may take a repeat of it apart.
    size_t Escape(size_t i, bool& single) {
        single = false;
        const Char n = At(i + 1);
        if (n == Char('k') || n == Char('g') || (IsDigit(n) && n != Char('0'))) plain_ = false;  // references
        if (n == Char('Q')) {  // quoted up to \E or the end
            size_t end = i + 2;
            while (end < p_.size() && !(p_[end] == Char('\\') && At(end + 1) == Char('E'))) ++end;
            end = std::min(end + 2, p_.size());
            Copy(i, end);
            return end;
        }
        if (IsDigit(n)) {
            size_t end = i + 1;
            int number = 0;
            while (end < p_.size() && IsDigit(p_[end])) {
                number = std::min(number * 10 + static_cast<int>(p_[end] - Char('0')), 100000);
                ++end;
            }
            if (number == 0) {
                if (end > i + 2) Refuse(i, true);
                Copy(i, i + 2);
                return i + 2;
            }
            if (number > groups_) {
                Refuse(i, false);
            } else if (Open(number)) {
                Emit("(?:)", i);
            } else {
                Emit("(?:", i);
                Copy(i, end);
                Emit("(?C))", i);  // the meter counts what the reference took
            }
            return end;
        }
        if (n == Char('k') && At(i + 2) == Char('<')) {
            size_t end = i + 3;
            while (end < p_.size() && p_[end] != Char('>')) ++end;
            if (OpenName(p_.substr(i + 3, end - i - 3))) {
                Emit("(?:)", i);
            } else {
                Emit("(?:", i);
                Copy(i, end + 1);
                Emit("(?C))", i);
            }
            return end + 1;
        }
        single = true;
        if (n == Char('A') || n == Char('z') || n == Char('Z') || n == Char('G')) linesOk_ = false;
        if (n == Char('s') || n == Char('S')) {
            Emit(n == Char('s') ? "[" : "[^", i);
            Emit(n == Char('s') && lines_ ? kSpaceInLine : kSpace, i);
            Emit("]", i);
            return i + 2;
        }
        if (lines_ && (n == Char('W') || n == Char('D') || n == Char('H'))) {
            // Not a word character, digit or horizontal space, nor a line break.
            Emit(n == Char('W') ? "[^\\w\\n\\r]" : n == Char('D') ? "[^\\d\\n\\r]" : "[^\\h\\n\\r]", i);
            return i + 2;
        }
        if (n == Char('v')) {
            Emit("\\u000b", i);
            return i + 2;
        }
        // The escapes that take more than the letter after the backslash (\x41, \u{1F600}, \p{L}, \cM)
        // are copied whole, so that what follows the letter is not read as an item of its own. An escape
        // of one character or one class of them is an item of one character; an assertion, a sequence
        // (\R, \X), a quoted run or an unknown letter is not.
        size_t end = i + 2;
        single = n != Char(0) && static_cast<uint32_t>(n) < 0x80 && !IsLetterOrDigit(n);
        for (const char* k = "dDwWhHNtnrfeacxuopP"; *k; ++k)
            if (n == Char(*k)) single = true;
        if (n == Char('c')) {
            end = i + 3;
        } else if ((n == Char('x') || n == Char('u') || n == Char('o') || n == Char('p') || n == Char('P') ||
                    n == Char('N')) &&
                   At(i + 2) == Char('{')) {
            while (end < p_.size() && p_[end] != Char('}')) ++end;
            end = std::min(end + 1, p_.size());
        } else if (n == Char('x') || n == Char('u')) {
            const size_t most = n == Char('x') ? 2 : 4;
            while (end < i + 2 + most && IsHexDigit(At(end))) ++end;
        } else if (n == Char('p') || n == Char('P')) {
            end = std::min(i + 3, p_.size());
        }
        if (lines_ && (n == Char('p') || n == Char('P'))) {
            // A property, but no line break: the class of what lacks the opposite property and is no break.
            Emit("[^", i);
            Put(Char('\\'), i);
            Put(n == Char('p') ? Char('P') : Char('p'), i + 1);
            Copy(i + 2, end);
            Emit("\\n\\r]", end - 1);
            return end;
        }
        if (lines_ && (n == Char('n') || n == Char('r') || n == Char('R') || n == Char('X') || n == Char('x') ||
                       n == Char('u') || n == Char('o') || n == Char('c'))) {
            // A character (or a sequence) that may be a line break: only where none stands.
            Emit("(?:(?![\\n\\r])", i);
            Copy(i, end);
            Emit(")", end - 1);
            return end;
        }
        Copy(i, end);
        return end;
    }

    static bool IsLetterOrDigit(Char c) {
        return IsDigit(c) || IsLower(c) || (c >= Char('A') && c <= Char('Z'));
    }
    static bool IsHexDigit(Char c) {
        return IsDigit(c) || (c >= Char('a') && c <= Char('f')) || (c >= Char('A') && c <= Char('F'));
    }

    // A class from its "[" to its "]"; returns where the text goes on.
    size_t Class(size_t i) {
        const size_t start = i;
        size_t j = i + 1;
        const bool negated = At(j) == Char('^');
        if (negated) ++j;
        std::basic_string<Char> items;
        std::vector<size_t> itemOrigin;
        auto put = [&](Char c, size_t from) {
            items.push_back(c);
            itemOrigin.push_back(from);
        };
        auto putAscii = [&](const char* ascii, size_t from) {
            for (; *ascii; ++ascii) put(Char(*ascii), from);
        };
        bool notSpace = false;
        bool mayBreak = false;  // an item may take a CR or LF
        while (j < p_.size() && p_[j] != Char(']')) {
            if (StartsWith(j, "[:")) {  // a POSIX class, copied whole
                size_t end = j + 2;
                while (end < p_.size() && !(p_[end] == Char(':') && At(end + 1) == Char(']'))) ++end;
                end = std::min(end + 2, p_.size());
                mayBreak = mayBreak || !NoBreakIn(j + 2, end - 2);
                for (; j < end; ++j) put(p_[j], j);
                continue;
            }
            if (p_[j] != Char('\\')) {
                // A character below the space may begin or end a range over CR and LF.
                if (static_cast<uint32_t>(static_cast<std::make_unsigned_t<Char>>(p_[j])) < 0x20) mayBreak = true;
                put(p_[j], j);
                ++j;
                continue;
            }
            const Char n = At(j + 1);
            if (IsDigit(n) && (n != Char('0') || IsDigit(At(j + 2)))) Refuse(j, true);
            for (const char* k = "WDHpPnrxuocRXN"; *k; ++k)
                if (n == Char(*k)) mayBreak = true;
            if (n == Char('s')) {
                putAscii(lines_ ? kSpaceInLine : kSpace, j);
            } else if (n == Char('S')) {
                notSpace = true;
            } else if (n == Char('v')) {
                putAscii("\\u000b", j);
            } else {
                put(p_[j], j);
                if (j + 1 < p_.size()) put(n, j + 1);
            }
            j += 2;
        }
        const size_t end = std::min(j + 1, p_.size());
        if (!emit_) return end;
        if (j >= p_.size()) {  // no "]": the engine says so
            Copy(start, end);
            return end;
        }
        // Within lines, a negated class leaves out CR and LF too, and one whose items may take them takes
        // its characters only where no line break stands.
        const bool guard = lines_ && !negated && mayBreak;
        if (!notSpace) {
            if (guard) Emit("(?:(?![\\n\\r])", start);
            Emit(negated ? "[^" : "[", start);
            for (size_t k = 0; k < items.size(); ++k) Put(items[k], itemOrigin[k]);
            if (lines_ && negated) Emit("\\n\\r", j);
            Put(Char(']'), j);
            if (guard) Put(Char(')'), j);
            return end;
        }
        // \S in a class: a character that is no white space, or one of the class's other items; in a
        // negated class, white space that is none of those items. Either way one group, for a quantifier.
        auto putItems = [&] {
            for (size_t k = 0; k < items.size(); ++k) Put(items[k], itemOrigin[k]);
        };
        Emit("(?:", start);
        if (negated) {
            if (!items.empty()) {
                Emit("(?![", start);
                putItems();
                Emit("])", start);
            }
            Emit("[", start);
            Emit(lines_ ? kSpaceInLine : kSpace, start);
            Emit("]", start);
        } else {
            Emit("[^", start);
            Emit(kSpace, start);
            Emit("]", start);
            if (!items.empty()) {
                Emit(guard ? "|(?![\\n\\r])[" : "|[", start);
                putItems();
                Emit("]", start);
            }
        }
        Emit(")", j);
        return end;
    }

    // Whether the POSIX class named in [from, to) ("alpha", "^space" ...) takes no CR or LF.
    bool NoBreakIn(size_t from, size_t to) const {
        if (to <= from || to > p_.size()) return false;
        for (const char* name : {"alpha", "alnum", "digit", "xdigit", "lower", "upper", "punct", "graph", "print",
                                 "word", "blank"}) {
            size_t k = 0;
            while (name[k] && from + k < to && p_[from + k] == Char(name[k])) ++k;
            if (!name[k] && from + k == to) return true;
        }
        return false;
    }

    std::basic_string_view<Char> p_;
    Translation<Char> out_;
    bool emit_ = false;
    int groups_ = 0;
    std::vector<Group> open_;
    bool plainAllowed_ = false;
    bool plain_ = true;        // so far no shape that keeps the meter (see kPlainOptionals)
    bool openRepeat_ = false;  // the one repeat without an upper bound was seen
    int optionals_ = 0;        // repeats of at most one seen
    bool metered_ = true;
    bool linesOk_ = false;  // within lines was asked for and nothing in the pattern stands against it
    bool lines_ = false;    // the text is being made to keep within lines
};

// The user's text inside a non-capturing group (with \E, so that a \Q the user left open ends there),
// with no word character allowed around it for whole words and, for the windowed code, the window callout.
template <typename W>
std::basic_string<typename W::Char> Wrapped(std::basic_string_view<typename W::Char> pattern, bool wholeWord,
                                            bool windowed) {
    std::basic_string<typename W::Char> s = Text<W>(wholeWord ? "(?<!\\w)(?:" : "(?:");
    s.append(pattern);
    s += Text<W>(wholeWord ? "\\E)(?!\\w)" : "\\E)");
    if (windowed) s += Text<W>("(?C\"") + Text<W>(kWindowCallout) + Text<W>("\")");
    return s;
}

// The code for searches whose window ends where the subject ends: the text as given, or wrapped in
// word boundaries. The wrapped text must not hide an unbalanced parenthesis, so the text alone is
// compiled first.
template <typename W>
typename W::Code* CompileWhole(std::basic_string_view<typename W::Char> pattern, const Options& options,
                               uint32_t extraFlags, CompileError* error) {
    typename W::Code* plain = CompileText<W>(pattern, options, extraFlags, error);
    if (!plain || !options.wholeWord) return plain;
    W::codeFree(plain);
    return CompileText<W>(Wrapped<W>(pattern, true, false), options, extraFlags, error);
}

// The code for searches whose window ends before the subject: its callout backtracks out of a match
// that would end after the window. Repeats must give back what the callout refuses, so they are not
// made possessive. Null for the few valid texts that cannot be wrapped (a leading (*VERB), a (?x)
// comment that runs to the end): those are cut at the window's end instead.
// The text read as ECMAScript reads it, then compiled; the translated text, for the windowed code, goes
// to `translated`. Errors name places of the text as given.
template <typename W>
typename W::Code* CompileEcma(std::basic_string_view<typename W::Char> pattern, const Options& options,
                              CompileError* error, bool plainAllowed, std::basic_string<typename W::Char>& translated,
                              uint32_t& extraFlags, bool& metered, bool& withinLines) {
    Translation<typename W::Char> t =
        EcmaReader<typename W::Char>(pattern, plainAllowed, options.withinLines && options.multiline).Run();
    metered = t.metered;
    withinLines = t.withinLines;
    if (t.refused) {
        if (error)
            *error = {t.octal ? L"octal escapes are not supported" : ErrorText<W>(PCRE2_ERROR_BAD_SUBPATTERN_REFERENCE),
                      t.refusedAt};
        return nullptr;
    }
    extraFlags = t.everyItem ? PCRE2_AUTO_CALLOUT : 0;
    typename W::Code* code = CompileWhole<W>(t.text, options, extraFlags, error);
    if (!code && error) error->offset = error->offset < t.origin.size() ? t.origin[error->offset] : pattern.size();
    translated = std::move(t.text);
    return code;
}

// Whether patterns compiled now run as compiled code, so that a plain one may leave out the meter.
bool PlainAllowed() { return engineChoice.load() == Engine::Automatic && JitAvailable(); }

template <typename W>
typename W::Code* CompileWindowed(std::basic_string_view<typename W::Char> pattern, const Options& options,
                                  uint32_t extraFlags) {
    return CompileText<W>(Wrapped<W>(pattern, options.wholeWord, true), options, PCRE2_NO_AUTO_POSSESS | extraFlags,
                          nullptr);
}

template <typename W>
bool Jit(void* code) {
    return code && W::jitCompile(static_cast<typename W::Code*>(code), PCRE2_JIT_COMPLETE) == 0;
}

template <typename W>
void Free(void* code) {
    if (code) W::codeFree(static_cast<typename W::Code*>(code));
}

template <typename W>
bool JitProbe() {
    int code = 0;
    PCRE2_SIZE offset = 0;
    const auto pattern = Text<W>("(?i)b+c");
    typename W::Code* compiled = W::compile(reinterpret_cast<const typename W::Unit*>(pattern.data()), pattern.size(),
                                            PCRE2_UTF, &code, &offset, nullptr);
    if (!compiled) return false;
    bool works = false;
    if (W::jitCompile(compiled, PCRE2_JIT_COMPLETE) == 0) {
        typename W::MatchData* data = W::matchDataCreate(compiled, nullptr);
        const auto subject = Text<W>("aaBbC");
        if (data && W::match(compiled, reinterpret_cast<const typename W::Unit*>(subject.data()), subject.size(), 0, 0,
                             data, nullptr) == 1) {
            const PCRE2_SIZE* o = W::ovector(data);
            works = o[0] == 2 && o[1] == 5;
        }
        if (data) W::matchDataFree(data);
    }
    W::codeFree(compiled);
    return works;
}

}  // namespace

bool JitAvailable() {
    static std::once_flag once;
    static bool available = false;
    std::call_once(once, [] {
        uint32_t configured = 0;
        pcre2_config_8(PCRE2_CONFIG_JIT, &configured);
        available = configured && JitProbe<Lib8>() && JitProbe<Lib16>();
    });
    return available;
}

std::wstring EngineVersion() {
    char version[64] = {};  // "10.42 2022-12-11": the library needs 24 code units at most
    if (pcre2_config_8(PCRE2_CONFIG_VERSION, version) <= 0) return {};
    const std::string_view text(version);
    const std::string_view number = text.substr(0, text.find(' '));
    return std::wstring(number.begin(), number.end());  // digits and dots only
}

void SetEngineForTests(Engine engine) { engineChoice = engine; }
void SetMeterEverywhereForTests(bool everywhere) { meterEverywhere = everywhere; }
void SetGiveUpHookForTests(GiveUpHook hook) { giveUpHook = hook; }

// ---- Pattern ----

namespace {

// Compiles the pattern, and make(code, translated text, extra flags, metered, within lines) makes the Pattern
// of it. A
// plain pattern leaves out the meter only as compiled code: when make answers null (the JIT did not take
// it), it is made again with the meter's callouts.
template <typename W, typename Make>
std::shared_ptr<const Pattern> CompileWithMeter(std::basic_string_view<typename W::Char> pattern,
                                                const Options& options, CompileError* error, Make&& make) {
    for (const bool plainAllowed : {PlainAllowed(), false}) {
        std::basic_string<typename W::Char> translated;
        uint32_t extraFlags = 0;
        bool metered = true, withinLines = false;
        void* code = CompileEcma<W>(pattern, options, error, plainAllowed, translated, extraFlags, metered, withinLines);
        if (!code) return nullptr;
        if (std::shared_ptr<const Pattern> made = make(code, std::move(translated), extraFlags, metered, withinLines))
            return made;
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<const Pattern> Pattern::Compile(std::string_view pattern, const Options& options, CompileError* error) {
    return CompileWithMeter<Lib8>(pattern, options, error,
                                  [&](void* code, std::string&& text, uint32_t extraFlags, bool metered, bool within) {
                                      std::shared_ptr<Pattern> made(new Pattern(options, false, code));
                                      if (!metered && !made->jitted_) made.reset();
                                      else made->Keep(std::move(text), std::wstring(), extraFlags, metered, within);
                                      return made;
                                  });
}

std::shared_ptr<const Pattern> Pattern::Compile(std::wstring_view pattern, const Options& options,
                                                CompileError* error) {
    return CompileWithMeter<Lib16>(pattern, options, error,
                                   [&](void* code, std::wstring&& text, uint32_t extraFlags, bool metered, bool within) {
                                       std::shared_ptr<Pattern> made(new Pattern(options, true, code));
                                       if (!metered && !made->jitted_) made.reset();
                                       else made->Keep(std::string(), std::move(text), extraFlags, metered, within);
                                       return made;
                                   });
}

void Pattern::Keep(std::string&& source8, std::wstring&& source16, uint32_t extraFlags, bool metered,
                   bool withinLines) {
    source8_ = std::move(source8);
    source16_ = std::move(source16);
    extraFlags_ = extraFlags;
    metered_ = metered;
    withinLines_ = withinLines;
}

Pattern::Pattern(const Options& options, bool wide, void* code) : options_(options), wide_(wide), code_(code) {
    jitted_ = engineChoice.load() == Engine::Automatic && JitAvailable() && (wide ? Jit<Lib16>(code) : Jit<Lib8>(code));
    uint32_t captures = 0;
    if (wide)
        Lib16::patternInfo(static_cast<Lib16::Code*>(code), PCRE2_INFO_CAPTURECOUNT, &captures);
    else
        Lib8::patternInfo(static_cast<Lib8::Code*>(code), PCRE2_INFO_CAPTURECOUNT, &captures);
    groups_ = static_cast<int>(captures);
}

Pattern::~Pattern() {
    if (wide_) {
        Free<Lib16>(code_);
        Free<Lib16>(windowCode_);
    } else {
        Free<Lib8>(code_);
        Free<Lib8>(windowCode_);
    }
}

void* Pattern::WindowCode() const {
    std::call_once(windowOnce_, [this] {
        windowCode_ = wide_ ? static_cast<void*>(CompileWindowed<Lib16>(source16_, options_, extraFlags_))
                            : static_cast<void*>(CompileWindowed<Lib8>(source8_, options_, extraFlags_));
        if (jitted_) wide_ ? Jit<Lib16>(windowCode_) : Jit<Lib8>(windowCode_);
    });
    return windowCode_;
}

// ---- Matcher ----

// The pulse of a thread (SetPulse) and the work its searches did since it was last called.
struct PulseRecord {
    Pulse pulse = nullptr;
    void* context = nullptr;
    int64_t credit = kPulseUnits;
};

namespace {
thread_local PulseRecord threadPulse;
}  // namespace

void SetPulse(Pulse pulse, void* context) {
    threadPulse.pulse = pulse;
    threadPulse.context = context;
    threadPulse.credit = kPulseUnits;
}

struct Matcher::State {
    void* data = nullptr;               // match data of the pattern's width
    void* context = nullptr;            // match context with the limits
    void* stack = nullptr;              // the compiled code's own stack, made when the default one runs out
    size_t windowEnd = 0;               // for the window callout
    uint32_t matchOptions = 0;          // the engine's options for the search under way
    ptrdiff_t spans[20] = {};           // start, end of groups 0-9 of the last match
    int found = 0;                      // groups in spans after a match, 0 otherwise
    std::unique_ptr<ptrdiff_t[]> more;  // groups from 10 on
    int moreCount = 0;

    // The work meter: the searches of one subject from one place on (see Limits) share it.
    const void* subject = nullptr;  // the subject, its length and the window start of the last search
    size_t subjectSize = 0;
    size_t lastFrom = 0;
    size_t coveredTo = 0;           // the windows searched so far end here
    uint64_t spent = 0;             // units of work done
    uint64_t allowance = 0;         // units of work allowed
    size_t position = 0;            // where the last callout stood
    size_t attempt = 0;             // the place the search started from at the last callout
    PulseRecord* pulse = nullptr;   // the searching thread's, when it has a pulse
};

namespace {

template <typename W>
bool IsWindowCallout(const typename W::Callout* block) {
    constexpr size_t length = sizeof(kWindowCallout) - 1;
    if (!block->callout_string || block->callout_string_length != length) return false;
    for (size_t i = 0; i < length; ++i)
        if (block->callout_string[i] != static_cast<typename W::Unit>(kWindowCallout[i])) return false;
    return true;
}

// Every callout (one follows each repeat and back-reference of a pattern; see EcmaReader): one unit
// of work, and one for each code unit between the place of the last callout and this one (read
// forwards by a repeat, or gone back over), or, at the first callout of a place the search starts
// from, between that place and this one. Past the allowance, or when the thread's pulse says stop,
// the search ends with PCRE2_ERROR_CALLOUT. The window callout refuses a match that would end after
// the window.
template <typename W>
int Callout(typename W::Callout* block, void* data) {
    auto& state = *static_cast<Matcher::State*>(data);
    const size_t at = block->current_position;
    if (block->start_match != state.attempt) {
        state.attempt = block->start_match;
        state.position = block->start_match;
    }
    const uint64_t units = 1 + (at > state.position ? at - state.position : state.position - at);
    state.position = at;
    state.spent += units;
    if (state.spent > state.allowance) return PCRE2_ERROR_CALLOUT;
    if (state.pulse) {
        state.pulse->credit -= static_cast<int64_t>(units);
        if (state.pulse->credit <= 0) {
            state.pulse->credit = kPulseUnits;
            if (state.pulse->pulse(state.pulse->context)) return PCRE2_ERROR_CALLOUT;
        }
    }
    if (IsWindowCallout<W>(block) && at > state.windowEnd) return 1;  // 1: not here, backtrack
    return 0;
}

bool GaveUp(int rc) {
    return rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
           rc == PCRE2_ERROR_JIT_STACKLIMIT || rc == PCRE2_ERROR_NOMEMORY || rc == PCRE2_ERROR_CALLOUT;
}

template <typename W>
void MakeState(Matcher::State& state, void* code, const Limits& limits) {
    auto* compiled = static_cast<typename W::Code*>(code);
    state.data = W::matchDataCreate(compiled, nullptr);
    typename W::MatchContext* context = W::matchContextCreate(nullptr);
    if (context) {
        W::setMatchLimit(context, limits.steps);
        W::setHeapLimit(context, limits.memoryKiB);
        W::setCallout(context, &Callout<W>, &state);
    }
    state.context = context;
}

template <typename W>
void FreeState(Matcher::State& state) {
    if (state.data) W::matchDataFree(static_cast<typename W::MatchData*>(state.data));
    if (state.context) W::matchContextFree(static_cast<typename W::MatchContext*>(state.context));
    if (state.stack) W::jitStackFree(static_cast<typename W::JitStack*>(state.stack));
}

// Sets the meter for a search of the window [from, to) of the subject. A search that goes on in the
// subject of the search before (the same text, from a later place, or from the same place for a
// match that may not be empty there) shares its allowance; any other starts afresh. Either way the
// part of the window not searched before adds its share.
void MeterFor(Matcher::State& state, const Limits& limits, const void* subject, size_t size, size_t from, size_t to) {
    const bool notEmptyAt = (state.matchOptions & PCRE2_NOTEMPTY_ATSTART) != 0;
    const bool goesOn = subject == state.subject && size == state.subjectSize &&
                        (from > state.lastFrom || (from == state.lastFrom && notEmptyAt));
    if (!goesOn) {
        state.spent = 0;
        state.allowance = limits.steps;
        state.coveredTo = from;
    }
    const size_t fresh = std::max(from, state.coveredTo);
    if (to > fresh) state.allowance += static_cast<uint64_t>(to - fresh) * limits.unitsPerCodeUnit;
    state.coveredTo = std::max(state.coveredTo, to);
    state.subject = subject;
    state.subjectSize = size;
    state.lastFrom = from;
    state.position = from;
    state.attempt = SIZE_MAX;
    state.pulse = threadPulse.pulse ? &threadPulse : nullptr;
}

template <typename W>
Result FindIn(Matcher::State& state, const Pattern& pattern, void* wholeCode, void* windowCode, const Limits& limits,
              std::basic_string_view<typename W::Char> subject, size_t from, size_t to) {
    state.found = 0;
    to = std::min(to, subject.size());
    if (from > to || !state.data || !state.context) return Result::NoMatch;
    auto* data = static_cast<typename W::MatchData*>(state.data);
    auto* context = static_cast<typename W::MatchContext*>(state.context);
    MeterFor(state, limits, subject.data(), subject.size(), from, to);

    auto* compiled = static_cast<typename W::Code*>(wholeCode);
    size_t length = subject.size();
    uint32_t flags = state.matchOptions;
    state.windowEnd = subject.size();
    if (to < subject.size() && windowCode) {
        compiled = static_cast<typename W::Code*>(windowCode);
        state.windowEnd = to;
    } else if (to < subject.size()) {
        length = to;  // no look past the window: $ must not take its end for the text's
        flags |= PCRE2_NOTEOL;
    }
    const auto* units = reinterpret_cast<const typename W::Unit*>(subject.data());
    int rc = W::match(compiled, units, length, from, flags, data, context);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT && !state.stack) {
        // The compiled code starts on a small stack of the thread's; give it room up to the limit.
        state.stack = W::jitStackCreate(32 * 1024, static_cast<PCRE2_SIZE>(limits.memoryKiB) * 1024, nullptr);
        if (state.stack) {
            W::jitStackAssign(context, nullptr, state.stack);
            rc = W::match(compiled, units, length, from, flags, data, context);
        }
    }
    if (rc == PCRE2_ERROR_NOMATCH) return Result::NoMatch;
    if (GaveUp(rc)) return Result::GaveUp;
    if (rc < 0) return Result::NoMatch;

    const PCRE2_SIZE* o = W::ovector(data);
    if (o[0] < from || o[1] > to || o[1] < o[0]) return Result::NoMatch;  // (*ACCEPT) out of the window
    const int groups = pattern.GroupCount() + 1;
    auto spanAt = [&](int n, ptrdiff_t* out) {
        const bool set = n < rc && o[2 * n] != PCRE2_UNSET;
        out[0] = set ? static_cast<ptrdiff_t>(o[2 * n]) : -1;
        out[1] = set ? static_cast<ptrdiff_t>(o[2 * n + 1]) : -1;
    };
    for (int n = 0; n < groups && n < 10; ++n) spanAt(n, &state.spans[2 * n]);
    if (groups > 10) {
        if (state.moreCount < groups - 10) {
            state.more.reset(new ptrdiff_t[2 * static_cast<size_t>(groups - 10)]);
            state.moreCount = groups - 10;
        }
        for (int n = 10; n < groups; ++n) spanAt(n, &state.more[2 * static_cast<size_t>(n - 10)]);
    }
    state.found = groups;
    return Result::Match;
}

}  // namespace

Matcher::Matcher(std::shared_ptr<const Pattern> pattern, const Limits& limits)
    : pattern_(std::move(pattern)), limits_(limits), state_(new State()) {
    if (pattern_->Wide())
        MakeState<Lib16>(*state_, pattern_->code_, limits_);
    else
        MakeState<Lib8>(*state_, pattern_->code_, limits_);
}

Matcher::~Matcher() {
    if (pattern_->Wide())
        FreeState<Lib16>(*state_);
    else
        FreeState<Lib8>(*state_);
    delete state_;
}

Result Matcher::Find(std::string_view subject, size_t from, size_t to) {
    state_->found = 0;
    if (pattern_->Wide()) return Result::NoMatch;
    if (GiveUpHook hook = giveUpHook.load(); hook && hook(subject, {})) return Result::GaveUp;
    void* window = to < subject.size() && from <= to ? pattern_->WindowCode() : nullptr;
    return FindIn<Lib8>(*state_, *pattern_, pattern_->code_, window, limits_, subject, from, to);
}

Result Matcher::Find(std::wstring_view subject, size_t from, size_t to) {
    state_->found = 0;
    if (!pattern_->Wide()) return Result::NoMatch;
    if (GiveUpHook hook = giveUpHook.load(); hook && hook({}, subject)) return Result::GaveUp;
    void* window = to < subject.size() && from <= to ? pattern_->WindowCode() : nullptr;
    return FindIn<Lib16>(*state_, *pattern_, pattern_->code_, window, limits_, subject, from, to);
}

Result Matcher::FindNotEmptyAt(std::string_view subject, size_t from, size_t to) {
    state_->matchOptions = PCRE2_NOTEMPTY_ATSTART;
    const Result result = Find(subject, from, to);
    state_->matchOptions = 0;
    return result;
}

Result Matcher::FindNotEmptyAt(std::wstring_view subject, size_t from, size_t to) {
    state_->matchOptions = PCRE2_NOTEMPTY_ATSTART;
    const Result result = Find(subject, from, to);
    state_->matchOptions = 0;
    return result;
}

Result Matcher::FindNotEmpty(std::string_view subject, size_t from, size_t to) {
    state_->matchOptions = PCRE2_NOTEMPTY;
    const Result result = Find(subject, from, to);
    state_->matchOptions = 0;
    return result;
}

Result Matcher::FindNotEmpty(std::wstring_view subject, size_t from, size_t to) {
    state_->matchOptions = PCRE2_NOTEMPTY;
    const Result result = Find(subject, from, to);
    state_->matchOptions = 0;
    return result;
}

uint64_t Matcher::Work() const { return state_->spent; }

Span Matcher::Group(int n) const {
    if (n < 0 || n >= state_->found) return {};
    const ptrdiff_t* s = n < 10 ? &state_->spans[2 * n] : &state_->more[2 * static_cast<size_t>(n - 10)];
    return {s[0], s[1]};
}

// ---- Character classes ----

namespace {

constexpr uint8_t kLetterBit = 1, kWordBit = 2;
constexpr uint32_t kPageCount = 0x110000 / 256;

// The classes of the 256 code points of one page, asked of the engine itself the first time the page
// is needed: each class's pattern is searched through the page's characters in a row.
const uint8_t* ClassPage(uint32_t page) {
    static std::atomic<uint8_t*> pages[kPageCount] = {};
    if (uint8_t* known = pages[page].load(std::memory_order_acquire)) return known;
    auto* bits = new uint8_t[256]();
    if (page < 0xD8 || page > 0xDF) {
        const size_t width = page < 0x100 ? 1 : 2;
        std::wstring subject;
        for (uint32_t c = page * 256; c < page * 256 + 256; ++c) {
            if (width == 1) {
                subject.push_back(static_cast<wchar_t>(c));
            } else {
                subject.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
                subject.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            }
        }
        static const auto letter = Pattern::Compile(std::wstring_view(L"\\p{L}"), {});
        static const auto word = Pattern::Compile(std::wstring_view(L"\\w"), {});
        for (const auto& [pattern, bit] : {std::pair{letter, kLetterBit}, std::pair{word, kWordBit}}) {
            Matcher m(pattern);
            for (size_t at = 0; m.Find(std::wstring_view(subject), at) == Result::Match;) {
                bits[static_cast<size_t>(m.Group(0).start) / width] |= bit;
                at = static_cast<size_t>(m.Group(0).end);
            }
        }
    }
    uint8_t* expected = nullptr;
    if (!pages[page].compare_exchange_strong(expected, bits, std::memory_order_acq_rel)) {
        delete[] bits;  // another thread made it first
        return expected;
    }
    return bits;
}

bool HasClass(char32_t c, uint8_t bit) { return c < 0x110000 && (ClassPage(c / 256)[c % 256] & bit); }

}  // namespace

bool IsLetter(char32_t c) { return HasClass(c, kLetterBit); }
bool IsWordCharacter(char32_t c) { return HasClass(c, kWordBit); }

// ---- Literal searches ----

namespace {

template <typename Char>
std::basic_string<Char> QuoteText(std::basic_string_view<Char> text) {
    std::basic_string<Char> out;
    out.reserve(text.size() * 2);
    for (Char c : text) {
        const bool plain = (c >= Char('a') && c <= Char('z')) || (c >= Char('A') && c <= Char('Z')) ||
                           (c >= Char('0') && c <= Char('9')) || static_cast<uint32_t>(c) >= 0x80;
        if (!plain) out.push_back(Char('\\'));
        out.push_back(c);
    }
    return out;
}

template <typename Char>
bool AsciiFolds(std::basic_string_view<Char> text) {
    for (Char c : text) {
        const uint32_t u = static_cast<std::make_unsigned_t<Char>>(c);
        if (u >= 0x80 || u == 's' || u == 'S' || u == 'k' || u == 'K') return false;
    }
    return true;
}

// The code point that ends at `end` and the one that starts at `start` (0 when there is none, or for
// units that are not a whole character).
char32_t PointBefore(std::wstring_view t, size_t end) {
    if (end == 0 || end > t.size()) return 0;
    const wchar_t c = t[end - 1];
    if (c >= 0xDC00 && c <= 0xDFFF && end >= 2 && t[end - 2] >= 0xD800 && t[end - 2] <= 0xDBFF)
        return 0x10000 + ((static_cast<char32_t>(t[end - 2]) - 0xD800) << 10) + (c - 0xDC00);
    return c >= 0xD800 && c <= 0xDFFF ? 0 : c;
}
char32_t PointAt(std::wstring_view t, size_t start) {
    if (start >= t.size()) return 0;
    const wchar_t c = t[start];
    if (c >= 0xD800 && c <= 0xDBFF && start + 1 < t.size() && t[start + 1] >= 0xDC00 && t[start + 1] <= 0xDFFF)
        return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (t[start + 1] - 0xDC00);
    return c >= 0xD800 && c <= 0xDFFF ? 0 : c;
}
char32_t PointAt(std::string_view t, size_t start) {
    if (start >= t.size()) return 0;
    const auto b = [&](size_t i) { return i < t.size() ? static_cast<unsigned char>(t[i]) : 0u; };
    const unsigned lead = b(start);
    if (lead < 0x80) return lead;
    const size_t n = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (n == 0) return 0;
    char32_t c = lead & (0x3F >> n);
    for (size_t i = 1; i <= n; ++i) {
        if ((b(start + i) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b(start + i) & 0x3F);
    }
    return c;
}
char32_t PointBefore(std::string_view t, size_t end) {
    if (end == 0 || end > t.size()) return 0;
    size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(t[start]) & 0xC0) == 0x80) --start;
    const char32_t c = PointAt(t, start);
    // The character must end exactly at `end`.
    const size_t length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    return start + length == end ? c : 0;
}

template <typename Char>
bool Alone(std::basic_string_view<Char> text, size_t start, size_t end) {
    const char32_t before = PointBefore(text, start), after = PointAt(text, end);
    return !(before && IsWordCharacter(before)) && !(after && IsWordCharacter(after));
}

}  // namespace

std::string Quote(std::string_view text) { return QuoteText<char>(text); }
std::wstring Quote(std::wstring_view text) { return QuoteText<wchar_t>(text); }
bool AsciiFoldingSuffices(std::string_view utf8) { return AsciiFolds<char>(utf8); }
bool AsciiFoldingSuffices(std::wstring_view text) { return AsciiFolds<wchar_t>(text); }
bool StandsAlone(std::string_view utf8, size_t start, size_t end) { return Alone<char>(utf8, start, end); }
bool StandsAlone(std::wstring_view text, size_t start, size_t end) { return Alone<wchar_t>(text, start, end); }

// ---- Replacement ----

namespace {

template <typename Char>
std::basic_string<Char> ExpandFrom(std::basic_string_view<Char> replacement, std::basic_string_view<Char> subject,
                                   const Matcher& matcher) {
    return ExpandReplacement<Char>(replacement, [&](std::basic_string<Char>& out, int n) {
        const Span span = matcher.Group(n);
        if (span.Matched() && static_cast<size_t>(span.end) <= subject.size())
            out.append(subject.substr(static_cast<size_t>(span.start), span.Length()));
    });
}

}  // namespace

std::string ExpandReplacement(std::string_view replacement, std::string_view subject, const Matcher& matcher) {
    return ExpandFrom<char>(replacement, subject, matcher);
}

std::wstring ExpandReplacement(std::wstring_view replacement, std::wstring_view subject, const Matcher& matcher) {
    return ExpandFrom<wchar_t>(replacement, subject, matcher);
}

}  // namespace regex
