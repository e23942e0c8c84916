// The symbol scanner: a document's functions, types, headings, sections and labels found line by line
// without a language server, for the function list and the command palette's "@" mode. Each language
// has a table of regular expressions; brace languages also get comments and strings blanked out with
// a running brace depth, and C-like languages a recogniser of function definitions whose body brace
// may follow on a later line.
//
// The scanner runs on the user-interface thread and never fails: a language without rules, a line
// the engine gives up on, or invalid UTF-8 just yield fewer symbols.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Regex.h"

struct Language;

// One symbol of a document; the language-server client makes the same records.
struct Symbol {
    std::wstring name;  // as written, trimmed; qualified names keep their "::"
    wchar_t kind = 0;   // 'f' function, 'c' type or container, 'h' heading, 's' section, 'l' label
    int64_t line = 0;   // 0-based
    int32_t depth = 0;  // nesting level, 0 at top level

    bool operator==(const Symbol&) const = default;
};

// One rule of a language: a pattern, the group holding the name and the group giving the depth.
struct SymbolPattern {
    SymbolPattern(std::string_view pattern, int nameGroup, wchar_t kind, bool caseInsensitive = false,
                  int depthGroup = 0);

    std::shared_ptr<const regex::Pattern> regex;  // null only when the pattern failed to compile
    int nameGroup = 0;
    wchar_t kind = 0;
    int depthGroup = 0;  // 0: the rule gives no depth
};

// The rules of one language.
struct SymbolPatternSet {
    std::vector<SymbolPattern> patterns;  // tried in order on every line
    bool signatureScan = false;           // lines no pattern takes are tried as C-like definitions
    bool braceDepth = false;              // comments and strings blanked, depth from curly braces
    int indentUnit = 0;                   // columns per level for rules with a depth group
    bool headingDepth = false;            // the depth group is a run of heading marks

    // Whether the scanner can list anything for the language.
    bool Supported() const { return signatureScan || !patterns.empty(); }
};

// Only this much of a line is examined.
constexpr size_t kSymbolLineBytes = 2000;
// A scan stops at this many symbols.
constexpr size_t kMaxSymbols = 20000;
// Names found by a rule are cut to this many bytes (then "..." follows).
constexpr size_t kSymbolNameBytes = 120;
// Documents of this size or more are not scanned (the function list and the palette's "@" mode).
constexpr int64_t kSymbolScanLimit = int64_t{8} << 20;

// The symbols of UTF-8 text in a language (null: plain text), in line order, at most one per line.
std::vector<Symbol> ScanSymbols(std::string_view text, const Language* language);

// The cached rules of a language (null: plain text), built on first request by its id.
const SymbolPatternSet& SymbolPatterns(const Language* language);

// The rules for a language id; some rows are chosen by the lexer name instead.
SymbolPatternSet BuildSymbolPatterns(std::string_view id, std::string_view lexer);

// Searches the line with the matcher's pattern; a search that gives up counts as no match.
bool SearchNoThrow(std::string_view line, regex::Matcher& matcher);

// Exact, case-sensitive equality with any of the words.
bool IsOneOf(std::string_view text, std::initializer_list<const char*> words);
