// The program's one regular-expression engine: PCRE2 behind a small interface, for UTF-8 subjects
// (the editing control's documents, through src/document/RegexSearch.cpp) and UTF-16 subjects (find
// in files, the line filter, log rules, the symbol scanner, large-file search). Every pattern that
// runs on text from outside goes through it, never the standard library's regex engine (which
// overflows the stack on long lines).
//
// The syntax is ECMAScript's with its "u" flag (tests/data/base/regex_dialect.json is checked against
// node's RegExp): \uhhhh and \u{h...} escapes, [] and [^], back-references to a group not set (or to
// the group they stand in) matching the empty text, $ only at the very end unless multiline, multiline
// ^ also after a final line break, \s and \S as ECMAScript's white space, \v the character U+000B,
// and no octal escapes (\N must name a group). Case folding is Unicode's simple folding, as there, so
// "ÄRGER" finds "ärger" and "s" finds "ſ". Invalid UTF-8 or lone surrogates in a subject never match
// anything but do not stop the search.
//
// Where it still departs from ECMAScript:
// - \w, \d and \b follow Unicode: \w takes every letter, digit and "_", \d every decimal digit;
// - a lookbehind has a fixed length (each of its alternatives may have its own);
// - a group keeps what it took in an earlier repetition of a repeated group, for back-references and
//   after the match ("(?:(a)|b\1)+" finds "a" in "ab", where ECMAScript finds "ab");
// - line breaks are CR, LF and CR LF only, for ".", ^ and $ (not U+2028 and U+2029);
// - PCRE2's own syntax is taken as well: possessive repeats, atomic groups, inline options such as
//   (?i), \Q...\E, \A and \z, (*VERB)s, and a backslash before any sign or a lone "]" or "{" as
//   the character itself.
//
// A search runs under limits (its work over every place it starts from, and memory; see Limits) and
// answers Match, NoMatch or GaveUp; callers turn GaveUp into their "too complex" texts, never into "no
// match".
//
// Use:
//   regex::CompileError error;
//   auto pattern = regex::Pattern::Compile(L"\\bcolou?r\\b", {.ignoreCase = true}, &error);
//   if (!pattern) ... error.message ...
//   regex::Matcher m(pattern);                  // one per thread, reused for every subject
//   switch (m.Find(line)) {                     // or m.Find(text, from, to): see Matcher::Find
//     case regex::Result::Match: m.Group(0).start, m.Group(0).end ... ; break;
//     case regex::Result::NoMatch: ...; break;
//     case regex::Result::GaveUp: ... "too complex" ...; break;
//   }
// A Pattern is immutable and may be shared by threads; a Matcher holds the memory of its searches and
// belongs to one thread at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace regex {

// How a pattern is compiled.
struct Options {
    bool ignoreCase = false;  // Unicode case folding
    bool multiline = false;   // ^ and $ also match at the line breaks inside the subject
    bool wholeWord = false;   // the match stands as a whole word (see StandsAlone): (?<!\w)(?:pattern)(?!\w)
    // No match takes a line break, so that a text of many lines can be searched at once and find what
    // each line searched alone finds: with multiline, the classes that would take CR or LF (\s, \W, \D,
    // \H, \P{..}, [^...], \x.., \R ...) leave them out. A pattern that reads the text otherwise than a
    // line at a time (\A, \z, \Z, \G, options other than (?i), (*VERB)s, a CR or LF of its own) is
    // compiled as it stands: Pattern::WithinLines says which happened.
    bool withinLines = false;
};

// The work a search may do before it gives up. Work is counted in units over the whole search, every
// place it starts from included, for a pattern that the meter counts (Pattern::Metered; the others are
// held by the engine's own limits at each place): one each time the engine goes on after a repeat or a
// back-reference (backtracking into them included), and one for each code unit read or gone back over
// since the last such time or since the place it started from, so a lookahead that runs to the end of the line at
// every place, or a back-reference tried again and again, counts what it reads. A search may do `steps`
// units plus `unitsPerCodeUnit` for each code unit of its window; the searches that go on in the same
// subject after it (the next match of a loop over every match) share that allowance, each adding only
// what its window holds beyond the windows before. So the searches of a text end within work linear
// in the text, and one that would need more answers GaveUp.
struct Limits {
    uint32_t steps = 10'000'000;      // units of work every search may do, and the engine's own backtracking
                                      // limit at each place it starts from
    uint32_t memoryKiB = 32'768;      // the interpreter's backtracking memory, or the compiled code's stack
    uint32_t unitsPerCodeUnit = 32;   // units each code unit of the window adds
};

enum class Result { Match, NoMatch, GaveUp };


struct CompileError {
    std::wstring message;  // the engine's English description
    size_t offset = 0;     // code unit of the pattern where it went wrong
};

// Where a group matched, in code units of the subject; start -1 when the group took no part.
struct Span {
    ptrdiff_t start = -1;
    ptrdiff_t end = -1;
    bool Matched() const { return start >= 0; }
    size_t Length() const { return Matched() ? static_cast<size_t>(end - start) : 0; }
};

// One compiled pattern, for subjects of the width it was compiled from.
class Pattern {
public:
    // UTF-8 pattern for UTF-8 subjects, or UTF-16 pattern for UTF-16 subjects. Null when it does not
    // compile; the error, when asked for, then says why.
    static std::shared_ptr<const Pattern> Compile(std::string_view pattern, const Options& options,
                                                  CompileError* error = nullptr);
    static std::shared_ptr<const Pattern> Compile(std::wstring_view pattern, const Options& options,
                                                  CompileError* error = nullptr);
    ~Pattern();
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    bool Wide() const { return wide_; }
    // The capture groups, not counting group 0 (the whole match).
    int GroupCount() const { return groups_; }
    // Compiled to machine code (JIT) rather than run by the interpreter.
    bool Jitted() const { return jitted_; }
    // Whether the work meter counts this pattern's work (see Limits). A plain pattern run as compiled code
    // is not counted: its work at one place grows only through one greedy repeat of one item, which the
    // compiled code does not read again from the places of a run it already failed on, so the engine's
    // own limits keep it linear in the line ("\d{3,} ms$", "colou?r", "error.*timeout"). A lookaround, a
    // back-reference, a repeated group, a second repeat, a lazy or bounded repeat, extended syntax or the
    // interpreter keep the meter.
    bool Metered() const { return metered_; }
    const Options& Flags() const { return options_; }
    // Compiled with withinLines and made to keep within lines: each match in a text of whole lines lies
    // inside one line and is the match found in that line searched alone from the same place (with ^ and
    // $ at its ends, \b and lookaround seeing nothing beyond it), as long as the text's lines are whole.
    bool WithinLines() const { return withinLines_; }

private:
    Pattern(const Options& options, bool wide, void* code);
    // The code for a window that ends before the subject, made on first need; null when the text
    // cannot carry the window's check (the subject is then cut at the window's end).
    void* WindowCode() const;
    // Keeps the translated text (of the pattern's width) and how it was compiled, for the window's code.
    void Keep(std::string&& source8, std::wstring&& source16, uint32_t extraFlags, bool metered, bool withinLines);
    friend class Matcher;

    Options options_;
    bool wide_ = false;
    bool jitted_ = false;
    int groups_ = 0;
    void* code_ = nullptr;  // the engine's compiled pattern of its width
    std::string source8_;   // the text, for the window's code
    std::wstring source16_;
    uint32_t extraFlags_ = 0;  // the engine's compile options beyond the usual ones, for the window's code too
    bool metered_ = true;
    bool withinLines_ = false;
    mutable std::once_flag windowOnce_;
    mutable void* windowCode_ = nullptr;
};

// Searches with one pattern. Holds the engine's memory for its searches: make one per thread and
// reuse it for every subject.
class Matcher {
public:
    explicit Matcher(std::shared_ptr<const Pattern> pattern, const Limits& limits = {});
    ~Matcher();
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;

    // The first match that lies wholly inside the window [from, to) of the subject (to beyond the
    // subject means its end). What lies outside the window is context: lookbehind, \b and ^ at `from`
    // see the text before it, lookahead, \b and $ at `to` the text after it, so a line cut out of a
    // longer text (or a block cut out of a file) matches as it would in place. An empty match at `to`
    // counts. A subject of the other width than the pattern's never matches.
    Result Find(std::string_view subject, size_t from = 0, size_t to = std::string_view::npos);
    Result Find(std::wstring_view subject, size_t from = 0, size_t to = std::wstring_view::npos);

    // Find, except that a match starting at `from` must not be empty: the next search of a loop over
    // every match after an empty match at `from`. A non-empty match at that place is tried first, and
    // failing that the search goes on at the next character, so "x*|a" on "a" gives the empty match,
    // then "a", then the empty match at the end.
    Result FindNotEmptyAt(std::string_view subject, size_t from, size_t to = std::string_view::npos);
    Result FindNotEmptyAt(std::wstring_view subject, size_t from, size_t to = std::wstring_view::npos);

    // Find, except that no match may be empty: the next non-empty match a loop over every match would
    // come to (Find, then FindNotEmptyAt after each empty match), found in one search instead of one
    // for every place where an empty match stands.
    Result FindNotEmpty(std::string_view subject, size_t from, size_t to = std::string_view::npos);
    Result FindNotEmpty(std::wstring_view subject, size_t from, size_t to = std::wstring_view::npos);

    // Group n of the last Find that gave Match (0 the whole match); unmatched for any other n.
    Span Group(int n) const;
    // The units of work the last Find, with the searches of its subject it went on from, counted
    // against their allowance (see Limits).
    uint64_t Work() const;
    int GroupCount() const { return pattern_->GroupCount(); }
    const Pattern& GetPattern() const { return *pattern_; }

    struct State;

private:
    std::shared_ptr<const Pattern> pattern_;
    Limits limits_;
    State* state_ = nullptr;
};

// The replacement text of a regular-expression replace with its references filled in: a backslash
// and a digit 0-9 give that group's text (nothing when it took no part or does not exist), "\\" one
// backslash, \a \b \f \n \r \t \v the control characters 7, 8, 12, 10, 13, 9 and 11; a backslash before
// any other character is copied and that character read as usual; a backslash at the end is copied.
// appendGroup(out, n) appends the text of group n to out.
template <typename Char, typename AppendGroup>
std::basic_string<Char> ExpandReplacement(std::basic_string_view<Char> replacement, AppendGroup&& appendGroup) {
    std::basic_string<Char> out;
    out.reserve(replacement.size());
    for (size_t i = 0; i < replacement.size(); ++i) {
        const Char c = replacement[i];
        if (c != Char('\\') || i + 1 == replacement.size()) {
            out.push_back(c);
            continue;
        }
        const Char next = replacement[i + 1];
        if (next >= Char('0') && next <= Char('9')) {
            appendGroup(out, static_cast<int>(next - Char('0')));
            ++i;
            continue;
        }
        Char control = 0;
        switch (next) {
            case Char('a'): control = 7; break;
            case Char('b'): control = 8; break;
            case Char('f'): control = 12; break;
            case Char('n'): control = 10; break;
            case Char('r'): control = 13; break;
            case Char('t'): control = 9; break;
            case Char('v'): control = 11; break;
            case Char('\\'): control = Char('\\'); break;
            default: break;
        }
        if (control) {
            out.push_back(control);
            ++i;
        } else {
            out.push_back(c);  // the next character is read as usual
        }
    }
    return out;
}

// The same with the groups of the matcher's last match in the subject it searched.
std::string ExpandReplacement(std::string_view replacement, std::string_view subject, const Matcher& matcher);
std::wstring ExpandReplacement(std::wstring_view replacement, std::wstring_view subject, const Matcher& matcher);

// Ignoring case and finding whole words mean one thing in every search of the program, literal or
// not: what a pattern compiled with ignoreCase and wholeWord finds. Searches that do not run a pattern
// keep to it through the three functions below.

// A pattern that finds the text as it stands: every ASCII character but letters and digits escaped.
std::string Quote(std::string_view text);
std::wstring Quote(std::wstring_view text);

// Whether ignoring case for the text comes down to folding A-Z and a-z into each other: the text is
// ASCII without "s" and "k", the two letters that characters beyond ASCII fold to ("ſ" U+017F and the
// Kelvin sign U+212A). Searches that fold ASCII themselves ask this first.
bool AsciiFoldingSuffices(std::string_view utf8);
bool AsciiFoldingSuffices(std::wstring_view text);

// Whether the span [start, end) of the text stands as a whole word: no word character (IsWordCharacter)
// right before it and none right after it, the text around it read as far as it goes.
bool StandsAlone(std::string_view utf8, size_t start, size_t end);
bool StandsAlone(std::wstring_view text, size_t start, size_t end);

// The engine's own Unicode classes, for code that must agree with its patterns without running one:
// a letter (\p{L}), and a word character of \w and \b (a letter, a number or "_"). Code points past
// U+10FFFF and surrogates are neither. Safe from any thread.
bool IsLetter(char32_t c);
bool IsWordCharacter(char32_t c);

// A search on the window's thread may run for a while: a thread that must answer meanwhile sets a
// pulse, which every search on that thread calls about every quarter of a million units of work (a few
// milliseconds; a search with a pattern the meter does not count is not long, and calls nothing). When it answers true the search stops at once and answers GaveUp; the caller knows
// from its own pulse that it was stopped rather than too complex. Null removes the thread's pulse.
using Pulse = bool (*)(void* context);
void SetPulse(Pulse pulse, void* context);

// Whether compiling to machine code works in this process: decided once, on first use, by compiling
// and running a probe pattern; patterns are interpreted when it does not.
bool JitAvailable();

// The version of the PCRE2 library linked in, as it gives it without its date ("10.42").
std::wstring EngineVersion();

// ---- Test seams ----

// Which engine the patterns compiled from now on use: the automatic choice (JIT when available), or
// the interpreter alone.
enum class Engine { Automatic, Interpreter };
void SetEngineForTests(Engine engine);

// When set, every pattern compiled from now on is metered, a plain one too: the benchmark shows beside a
// plain pattern's time what metering it would cost.
void SetMeterEverywhereForTests(bool everywhere);

// When set, every Find whose subject the hook picks gives up at once without searching. One of the
// two views is the subject (UTF-8 or UTF-16), the other is empty. Null removes the hook.
using GiveUpHook = bool (*)(std::string_view narrow, std::wstring_view wide);
void SetGiveUpHookForTests(GiveUpHook hook);

}  // namespace regex
