// The test of one line of Filter Lines in compiled form: a text, a regular expression, a CSV column
// that contains a text or compares with a value, and a lowest log level. A Matcher is built once from
// the criteria, never changes, and is shared (by shared_ptr) between the user-interface thread, the
// line filter's worker threads and large-file filtering; any number of threads call it at once. Its
// scratch memory (wide buffers, the regular-expression engine's memory, the line-start list) is per
// thread and reused from line to line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/ByteSearch.h"
#include "base/Regex.h"
#include "languages/LogLines.h"

namespace filter {

// What the user chose in the filter bar.
struct Criteria {
    std::wstring text;         // what was typed (never holds a line break)
    bool regex = false;        // "Regular expression"
    bool matchCase = false;    // "Match case"
    bool hideMatching = false; // mode "Hide matching": the text test is inverted
    int32_t column = -1;       // CSV column to test from 0; -1 the whole line
    char delimiter = ',';      // the CSV delimiter that splits lines into columns
    uint8_t minLevel = 0;      // lowest log level: 0 no level test, 2 info, 3 warning, 4 error
    bool operator==(const Criteria&) const = default;
};

// FoldedLiteral: a text searched ignoring case where folding ASCII does not suffice, by its own pattern.
enum class Kind : uint8_t { All = 0, Literal = 1, FoldedLiteral = 2, Regex = 3, Compare = 4 };
enum class CompareOp : uint8_t { Equal = 0, NotEqual = 1, Less = 2, LessEqual = 3, Greater = 4, GreaterEqual = 5 };

// UTF-8 bytes a line of converted text is cut at for FoldedLiteral, Regex and Compare.
constexpr size_t kLimitedBytes = 4'194'304;

// The classification byte that Scan gives each line.
enum ClassificationBits : uint8_t {
    kClassPasses = 0x01,        // passes the text test (or the test was too complex)
    kClassContPrefix = 0x02,    // continuation by its start (empty, indented, "at ", ...)
    kClassContCandidate = 0x04, // with kClassContPrefix, or alone: neither stamp nor level of its own
    kClassStamped = 0x08,       // the line's own time stamp
    kClassLevelShift = 4,       // bits 4-6: the line's own level 0-4
    kClassTooComplex = 0x80,    // the regular expression gave up on this line
};

// A byte searcher for a needle of UTF-8 bytes, folding ASCII letters when asked.
class Literal {
public:
    Literal() = default;
    Literal(std::string_view needle, bool fold);
    // The leftmost occurrence in [first, end), null when none; an empty needle gives first.
    const char* Find(const char* first, const char* end) const;

    const std::string& Needle() const { return needle_; }
    bool Fold() const { return fold_; }
    size_t Anchor1() const { return anchors_.first; }
    size_t Anchor2() const { return anchors_.second; }

private:
    std::string needle_;  // with fold, 'A'-'Z' stored as 'a'-'z'
    bool fold_ = false;
    bytesearch::Anchors anchors_;
};

// The how-common ranks of the line filter's literal search (lower is rarer).
const bytesearch::RankTable& LiteralRanks();

struct Compiled {
    Kind kind = Kind::All;
    bool valid = true;
    Literal literal;
    bool prefilter = false;        // Literal with a column and no double quote: test the whole line first
    std::shared_ptr<const regex::Pattern> regex;  // Regex and FoldedLiteral, over UTF-16 text
    CompareOp op = CompareOp::Equal;
    std::wstring operand;          // Compare: trimmed
    bool operandIsNumber = false;
    double operandNumber = 0;
    std::string requiredLiteral;   // UTF-8 text that every passing line contains; empty when unknown
    std::string matchLiteral;      // UTF-8 text that every matching line contains (a hidden one, with
                                   // hideMatching); empty when unknown
};

class Matcher {
public:
    explicit Matcher(Criteria criteria);

    const Criteria& criteria() const { return criteria_; }
    const Compiled& compiled() const { return compiled_; }
    Kind kind() const { return compiled_.kind; }
    bool valid() const { return compiled_.valid; }
    uint8_t minLevel() const { return criteria_.minLevel; }

    // Whether the line passes the text test before hideMatching; sets tooComplex (never clears it) when
    // the regular expression gave up.
    bool Matches(std::string_view line, bool& tooComplex) const;
    // The column comparison of kind Compare.
    bool Compare(std::string_view cell) const;
    // Appends one classification byte per line of a block of whole lines.
    void Scan(std::string_view block, std::vector<uint8_t>& out) const;
    // Bit 0: the line is shown; bit 7: it was too complex (shown lines only). Carries the level state.
    uint8_t Resolve(bool keepFirstLine, logs::LineLevel& state, uint8_t classification, int64_t line) const;

private:
    Criteria criteria_;
    Compiled compiled_;
};

// Scan with every exception caught: the bytes appended before a failure stay.
void RunScan(const Matcher& matcher, std::string_view block, std::vector<uint8_t>& out);
// Bits 1-6 of the classification byte; 0 when not levelActive.
uint8_t ClassifyLevel(bool levelActive, std::string_view line);
// A number as people write it in a cell: signs, group separators, a decimal point or comma, an exponent.
bool ParseNumber(std::string_view text, char delimiter, double& out);
// The first kLimitedBytes of the text as UTF-16 (bad sequences become U+FFFD), in the reused buffer.
std::wstring_view ToWideLimited(std::string_view utf8, std::wstring& buffer);
// The first CR or LF byte, else end.
inline const char* FindLineEnd(const char* first, const char* end) { return bytesearch::FindLineEnd(first, end); }
// "{base}, including line N: ..." for the lines a regular expression was too complex for.
std::wstring TooComplexMessage(std::wstring_view base, int64_t count, int64_t firstLine);

}  // namespace filter
