// The lexical rules of the Markdown renderer, shared by its block phase, its inline phase and its HTML
// writer: lines, trimming, UTF-8, character references and backslash escapes, link labels, raw HTML
// tags, table rows, HTML block conditions, "$$" runs and link reference definitions. A detail header
// of the renderer: the preview and the editing commands go through the renderer's own entry point.
// Everything here is pure; the one table it keeps (the HTML block tag names) is built once,
// thread-safely, on first use.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace md {

// The lines of a Markdown text, ready for the block phase: no byte-order mark, no line ends, no NUL,
// no tabs. A line that needed none of those changes is a view into the caller's text, which must
// outlive this; the others live in a buffer of their own. Moving keeps every view valid.
class Lines {
public:
    Lines() = default;
    Lines(const Lines&) = delete;
    Lines& operator=(const Lines&) = delete;
    Lines(Lines&&) = default;
    Lines& operator=(Lines&&) = default;

    size_t size() const { return lines_.size(); }
    bool empty() const { return lines_.empty(); }
    std::string_view operator[](size_t index) const { return lines_[index]; }
    auto begin() const { return lines_.begin(); }
    auto end() const { return lines_.end(); }

private:
    friend Lines SplitLines(std::string_view text);
    std::vector<std::string_view> lines_;
    std::vector<char> rewritten_;  // the lines that hold an expanded tab or a replaced NUL
};

// A link reference definition: destination and title, both unescaped.
struct LinkRef {
    std::string url;
    std::string title;
};
// Normalized label (NormalizeLabel) -> definition; the first definition of a label wins.
using LinkRefMap = std::map<std::string, LinkRef, std::less<>>;

// The longest link label between the brackets, in bytes.
constexpr size_t kMaxLabelLength = 999;

// Splits at CR, LF and CR LF after dropping a leading UTF-8 byte-order mark; NUL becomes U+FFFD and
// a tab becomes spaces up to the next multiple of 4 columns, counting characters, not bytes. A final
// line end adds no empty line; an empty text gives no lines.
Lines SplitLines(std::string_view text);

// Without leading and trailing spaces, tabs and line feeds.
std::string_view TrimSpace(std::string_view text);
bool IsAsciiLetter(char c);
bool IsAsciiPunctuation(char c);
// An ASCII case-insensitive substring test.
bool ContainsNoCase(std::string_view haystack, std::string_view needle);

// The code point that starts at a byte position; U+FFFD for a cut or broken sequence and for a
// position at or past the end. A stray continuation byte gives its low 6 bits; overlong forms and
// values beyond U+10FFFF are taken as decoded.
uint32_t DecodeUtf8At(std::string_view text, size_t pos);

// At "&": the length through ";" of a well-formed decimal, hexadecimal or named reference, else 0.
// Named references are not looked up here.
size_t EntityLength(std::string_view text, size_t pos);

// Resolves backslash escapes of ASCII punctuation and character references (numeric ones, and the
// 11 names amp, lt, gt, quot, apos, nbsp, copy, reg, ndash, mdash and hellip). Used for link
// destinations, titles and code info strings.
std::string Unescape(std::string_view text);

// A link label as the maps key it: trimmed, inner runs of spaces as one space, ASCII letters lowered.
std::string NormalizeLabel(std::string_view label);

// What the HtmlTagLength calls over one text have learnt: from where on a closer is known to be
// missing, so that an opener after that point fails at once instead of searching to the end again
// (a paragraph of a thousand unclosed "<!--" would otherwise search a thousand times); and the bytes
// the searches read.
struct HtmlScan {
    static constexpr size_t kUnknown = static_cast<size_t>(-1);
    size_t noCommentEnd = kUnknown;      // no "-->" at or after this position
    size_t noInstructionEnd = kUnknown;  // no "?>"
    size_t noCdataEnd = kUnknown;        // no "]]>"
    size_t noGreaterThan = kUnknown;     // no ">"
    uint64_t work = 0;
};

// At "<": the length of a comment, CDATA section, declaration, processing instruction, closing tag or
// opening tag, else 0. Line feeds count as spaces inside a tag. Calls over one text that share a scan
// state take linear time in all.
size_t HtmlTagLength(std::string_view text, size_t pos, HtmlScan* scan = nullptr);

// The trimmed cells of a table row; outer bars are dropped and "\|" stands for a bar inside a cell.
std::vector<std::string> SplitTableRow(std::string_view row);

// A row of "---", ":--", "--:" and ":-:" cells: appends one alignment per cell ('l', 'c', 'r' or 0)
// and answers whether the row is a delimiter row.
bool ParseDelimiterRow(std::string_view row, std::vector<char>& alignments);

// The start condition (1 to 7) of an HTML block for a line taken from its first non-space character,
// or 0. Condition 7 cannot interrupt a paragraph.
int HtmlBlockStart(std::string_view line, bool paragraph);

// Whether this rest of a line ends an HTML block of that start condition; 6 and 7 end at a blank line.
bool HtmlBlockEnds(int kind, std::string_view rest);

// For the text after a "$$": 1 when it ends with a run of exactly two dollars, -1 when another run of
// two or more dollars comes first, 0 otherwise. Escaped dollars and single dollars do not count.
int DollarRunState(std::string_view text);

// Reads one link reference definition at the start of a paragraph's remaining text into the map
// (unless its label is there already) and gives the characters it took, or 0 when there is none.
size_t ParseLinkRefDef(std::string_view text, LinkRefMap& map);

}  // namespace md
