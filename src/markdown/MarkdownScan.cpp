// The lexical rules of the Markdown renderer (see MarkdownScan.h).
#include "markdown/MarkdownScan.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>

#include "base/Text.h"

namespace md {

namespace {

// Turns raw text into clean lines and recognizes the small constructs that the parsing phases
// build on. The scanners take a view and often a position, and answer with a length, an end
// position or a kind, where 0 or npos means no match; what they give back as a view points into
// the caller's text. ParseLinkRefDef ties several together: it scans label, destination and title,
// then stores the unescaped parts under a normalized label. HtmlBlockStart similarly falls back on
// HtmlTagLength. What carries over between calls belongs to the caller: the HtmlScan, the map and
// the alignments.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr uint32_t kReplacementChar = 0xFFFD;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// UTF-8 marks each byte after the first of a character with the top bits 10, which the mask 0xC0
// isolates. Counting the bytes that fail this test therefore counts characters.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the text is lowered, so the prefix must be given in lower case; an upper-case letter in it
// would never match.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (LowerAscii(text[i]) != prefix[i]) return false;
    return true;
}

// The characters of a line counted the way tab stops count them: continuation bytes add nothing.
size_t Columns(std::string_view bytes) {
    size_t n = 0;
    for (char c : bytes) n += IsContinuation(c) ? 0 : 1;
    return n;
}

struct NamedReference {
    std::string_view name;
    uint32_t codePoint;
};
constexpr std::array<NamedReference, 11> kNamedReferences = {{
    {"amp", 0x26}, {"lt", 0x3C}, {"gt", 0x3E}, {"quot", 0x22}, {"apos", 0x27}, {"nbsp", 0xA0},
    {"copy", 0xA9}, {"reg", 0xAE}, {"ndash", 0x2013}, {"mdash", 0x2014}, {"hellip", 0x2026},
}};

// The value of a reference that EntityLength accepted ("&...;" whole); 0 for an unknown name.
uint32_t ReferenceValue(std::string_view ref) {
    // Drops "&" and ";". EntityLength accepts no reference with an empty name or number, so
    // body[0] exists.
    std::string_view body = ref.substr(1, ref.size() - 2);
    if (body[0] != '#') {
        for (const NamedReference& r : kNamedReferences)
            if (r.name == body) return r.codePoint;
        return 0;
    }
    bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
    uint32_t value = 0;
    // For "&#x41;" the digits start at index 2 of "#x41": 4, then 4 * 16 + 1 = 65. EntityLength
    // has already checked the digits, so whatever is not 0 to 9 here is a letter from a to f in
    // either case.
    for (char c : body.substr(hex ? 2 : 1)) {
        uint32_t digit = IsDigit(c) ? static_cast<uint32_t>(c - '0')
                                    : static_cast<uint32_t>(LowerAscii(c) - 'a' + 10);
        value = value * (hex ? 16 : 10) + digit;  // at most 7 decimal or 6 hex digits: no overflow
    }
    return value;
}

// The first position at or after `from` where the needle starts, or npos.
size_t FindFrom(std::string_view text, std::string_view needle, size_t from) {
    return from > text.size() ? std::string_view::npos : text.find(needle, from);
}

// Tag names that open an HTML block of start condition 6. The longest has 10 characters.
// Never destroyed: a preview render still running on its thread while the program exits may ask.
bool IsBlockTagName(std::string_view lowerName) {
    static const auto& names = *new const std::unordered_set<std::string_view>{
        "address", "article",  "aside",    "base",     "basefont", "blockquote", "body",     "caption",
        "center",  "col",      "colgroup", "dd",       "details",  "dialog",     "dir",      "div",
        "dl",      "dt",       "fieldset", "figcaption", "figure", "footer",     "form",     "frame",
        "frameset", "h1",      "h2",       "h3",       "h4",       "h5",         "h6",       "head",
        "header",  "hr",       "html",     "iframe",   "legend",   "li",         "link",     "main",
        "menu",    "menuitem", "nav",      "noframes", "ol",       "optgroup",   "option",   "p",
        "param",   "search",   "section",  "summary",  "table",    "tbody",      "td",       "tfoot",
        "th",      "thead",    "title",    "tr",       "track",    "ul",
    };
    return names.count(lowerName) != 0;
}
// Sizes the stack buffer in HtmlBlockStart and cuts off longer names before the lookup. A longer
// name added to the set above would not be found until this grows too.
constexpr size_t kLongestBlockTagName = 10;

bool IsTagNameChar(char c) { return IsAsciiLetter(c) || IsDigit(c) || c == '-'; }
bool IsAttributeNameStart(char c) { return IsAsciiLetter(c) || c == '_' || c == ':'; }
bool IsAttributeNameChar(char c) { return IsAttributeNameStart(c) || IsDigit(c) || c == '.' || c == '-'; }
bool IsUnquotedValueChar(char c) {
    return !IsSpace(c) && c != '"' && c != '\'' && c != '=' && c != '<' && c != '>' && c != '`';
}

// From `pos`, the first position that is not a space, tab or line feed.
size_t SkipSpaces(std::string_view text, size_t pos) {
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    return pos;
}

// Space and tab characters, at most one line feed, then space and tab characters again.
size_t SkipSpacesAndOneLineFeed(std::string_view text, size_t pos) {
    while (pos < text.size() && IsSpaceOrTab(text[pos])) ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
    while (pos < text.size() && IsSpaceOrTab(text[pos])) ++pos;
    return pos;
}

// The position after the line feed that ends the line at `pos` when nothing but space and tab
// characters comes before it (or the end of the text); npos when something else does.
size_t EndOfBlankRest(std::string_view text, size_t pos) {
    while (pos < text.size() && IsSpaceOrTab(text[pos])) ++pos;
    if (pos == text.size()) return pos;
    return text[pos] == '\n' ? pos + 1 : std::string_view::npos;
}

// A link reference destination at `pos`: its end and raw text, or npos.
std::pair<size_t, std::string_view> ScanDestination(std::string_view text, size_t pos) {
    // Failure is told by npos in the first member, not by an empty view: "<>" is a valid
    // destination whose raw text is empty.
    constexpr auto kNone = std::make_pair(std::string_view::npos, std::string_view());
    size_t n = text.size();
    if (pos < n && text[pos] == '<') {
        for (size_t i = pos + 1; i < n; ++i) {
            char c = text[i];
            if (c == '\n' || c == '<') return kNone;
            if (c == '>') return {i + 1, text.substr(pos + 1, i - pos - 1)};
            if (c == '\\') ++i;
        }
        return kNone;
    }
    size_t depth = 0, i = pos;
    // The cast matters where char is signed: bytes of non-ASCII characters would be negative, and
    // the destination would end at them. Space and control characters up to 0x20 do end it.
    while (i < n && static_cast<unsigned char>(text[i]) > 0x20) {
        char c = text[i];
        // An escaped parenthesis is stepped over here, before the depth count sees it, so "a\(b"
        // is balanced. The backslash stays in the raw text for Unescape to remove.
        if (c == '\\' && i + 1 < n && IsAsciiPunctuation(text[i + 1])) {
            i += 2;
            continue;
        }
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // A ")" with no partner ends the destination without being part of it: "a(b)c)" gives
            // "a(b)c". An unclosed "(" fails the whole scan below instead.
            if (depth == 0) break;
            --depth;
        }
        ++i;
    }
    if (i == pos || depth != 0) return kNone;
    return {i, text.substr(pos, i - pos)};
}

// A link title at `pos`: the end of its closing character and its raw text, or npos.
std::pair<size_t, std::string_view> ScanTitle(std::string_view text, size_t pos) {
    constexpr auto kNone = std::make_pair(std::string_view::npos, std::string_view());
    if (pos >= text.size()) return kNone;
    char open = text[pos];
    if (open != '"' && open != '\'' && open != '(') return kNone;
    char close = open == '(' ? ')' : open;
    for (size_t i = pos + 1; i < text.size(); ++i) {
        char c = text[i];
        // Skipping the next character keeps an escaped closer from ending the title. The loop's
        // own bound covers a backslash that is the last character.
        if (c == '\\') {
            ++i;
        } else if (c == close) {
            // The end is an absolute position just past the closer, while the raw text leaves out
            // both quotes. A "(" title may not hold another unescaped "(", which is why the next
            // branch gives up.
            return {i + 1, text.substr(pos + 1, i - pos - 1)};
        } else if (open == '(' && c == '(') {
            return kNone;
        }
    }
    return kNone;
}

}  // namespace

Lines SplitLines(std::string_view text) {
    Lines out;
    size_t i = text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
    const size_t n = text.size();
    // Rewritten lines are kept as places in the buffer, which may still move while it grows, and
    // become views once it is complete.
    struct Placed {
        size_t line, offset, length;
    };
    std::vector<Placed> placed;
    std::vector<char>& buffer = out.rewritten_;
    while (i < n) {
        const size_t start = i;
        size_t j = i;
        while (j < n) {
            const char c = text[j];
            if (c == '\n' || c == '\r' || c == '\t' || c == '\0') break;
            ++j;
        }
        // From the first tab or NUL the rest of the line goes through the buffer, because one line
        // must be one contiguous view. The part already scanned is copied first, and its
        // characters are counted so that the tab stops come out right.
        if (j < n && (text[j] == '\t' || text[j] == '\0')) {
            const size_t offset = buffer.size();
            buffer.insert(buffer.end(), text.begin() + start, text.begin() + j);
            size_t column = Columns(text.substr(start, j - start));
            for (; j < n && text[j] != '\n' && text[j] != '\r'; ++j) {
                const char c = text[j];
                if (c == '\t') {
                    // In "a\tb" the tab is met at column 1, so 4 - 1 % 4 = 3 spaces bring "b" to
                    // column 4. At a column that is already a multiple of 4 a tab gives 4 spaces,
                    // not none.
                    const size_t spaces = 4 - column % 4;
                    buffer.insert(buffer.end(), spaces, ' ');
                    column += spaces;
                } else if (c == '\0') {
                    // The replacement takes three bytes but one column, so the column is raised by
                    // one here rather than by the size added.
                    buffer.insert(buffer.end(), kReplacement.begin(), kReplacement.end());
                    ++column;
                } else {
                    buffer.push_back(c);
                    if (!IsContinuation(c)) ++column;
                }
            }
            // The index is taken before the empty placeholder is pushed, so it names that
            // placeholder. The two statements must stay in this order for the loop at the end to
            // fill the right line.
            placed.push_back({out.lines_.size(), offset, buffer.size() - offset});
            out.lines_.emplace_back();
        } else if (j > start || j < n) {
            out.lines_.push_back(text.substr(start, j - start));
        }
        if (j == n) break;
        // CR LF is stepped over as one line end; taking only the CR would give an empty line for
        // the LF. When the text ends right after a line end, i reaches n and no further line is
        // made.
        i = (text[j] == '\r' && j + 1 < n && text[j + 1] == '\n') ? j + 2 : j + 1;
    }
    // The buffer no longer grows from here on, so its address is final. Growing it after this
    // point could leave these views dangling.
    for (const Placed& p : placed) out.lines_[p.line] = std::string_view(buffer.data() + p.offset, p.length);
    return out;
}

std::string_view TrimSpace(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && IsSpace(text[b])) ++b;
    while (e > b && IsSpace(text[e - 1])) --e;
    return text.substr(b, e - b);
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsAsciiPunctuation(char c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

bool ContainsNoCase(std::string_view haystack, std::string_view needle) {
    // An empty needle is found everywhere. Answering here also protects the read of needle[0]
    // below.
    if (needle.empty()) return true;
    if (haystack.size() < needle.size()) return false;
    const char first = LowerAscii(needle[0]);
    for (size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
        if (LowerAscii(haystack[i]) != first) continue;
        size_t k = 1;
        while (k < needle.size() && LowerAscii(haystack[i + k]) == LowerAscii(needle[k])) ++k;
        if (k == needle.size()) return true;
    }
    return false;
}

uint32_t DecodeUtf8At(std::string_view text, size_t pos) {
    if (pos >= text.size()) return kReplacementChar;
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) return lead;
    int more;
    uint32_t cp;
    if (lead >= 0xF0) {
        more = 3;
        cp = lead & 0x07;
    } else if (lead >= 0xE0) {
        more = 2;
        cp = lead & 0x0F;
    } else if (lead >= 0xC0) {
        more = 1;
        cp = lead & 0x1F;
    } else {
        return lead & 0x3F;
    }
    // Each continuation byte adds 6 bits: for E2 82 AC the lead gives 2, then 0x82, then 0x20AC. A
    // missing or wrong byte gives up at once, so the text is not read past its end.
    for (int k = 1; k <= more; ++k) {
        if (pos + k >= text.size() || !IsContinuation(text[pos + k])) return kReplacementChar;
        cp = (cp << 6) | (static_cast<unsigned char>(text[pos + k]) & 0x3F);
    }
    return cp;
}

size_t EntityLength(std::string_view text, size_t pos) {
    const size_t n = text.size();
    if (pos >= n || text[pos] != '&') return 0;
    size_t i = pos + 1;
    size_t count = 0, most;
    if (i < n && text[i] == '#') {
        ++i;
        const bool hex = i < n && (text[i] == 'x' || text[i] == 'X');
        if (hex) ++i;
        most = hex ? 6 : 7;
        while (i < n && count <= most && (hex ? IsHexDigit(text[i]) : IsDigit(text[i]))) ++i, ++count;
    } else {
        most = 33;
        if (i >= n || !IsAsciiLetter(text[i])) return 0;
        while (i < n && count <= most && (IsAsciiLetter(text[i]) || IsDigit(text[i]))) ++i, ++count;
    }
    if (count == 0 || count > most || i >= n || text[i] != ';') return 0;
    return i + 1 - pos;
}

std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the input, with no second look at what was written: "&amp;lt;" becomes "&lt;"
    // and stays so, and "\&amp;" gives "&amp;" because the escape consumes the "&" first.
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && IsAsciiPunctuation(text[i + 1])) {
            out += text[i + 1];
            i += 2;
            continue;
        }
        if (c == '&') {
            if (size_t len = EntityLength(text, i)) {
                const uint32_t value = ReferenceValue(text.substr(i, len));
                // For an unknown name such as "&foo;" the value is 0; the "&" is then copied as it
                // stands and the rest is read as ordinary text.
                if (value != 0) {
                    // Surrogates and values past U+10FFFF are no characters and have no valid
                    // UTF-8 form, so the replacement character stands in for them.
                    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) out += kReplacement;
                    else AppendUtf8(out, value);
                    i += len;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

std::string NormalizeLabel(std::string_view label) {
    label = TrimSpace(label);
    std::string out;
    out.reserve(label.size());
    bool inSpace = false;
    for (char c : label) {
        if (IsSpace(c)) {
            inSpace = true;
            continue;
        }
        // A space is written only when a further character follows, so a run of white space costs
        // one space and none can end the label. "Foo \n BAR" becomes "foo bar".
        if (inSpace) out += ' ';
        inSpace = false;
        out += LowerAscii(c);
    }
    return out;
}

size_t HtmlTagLength(std::string_view text, size_t pos, HtmlScan* scan) {
    const size_t n = text.size();
    if (pos + 1 >= n || text[pos] != '<') return 0;
    // Without a shared state the call starts with nothing learnt. A state passed in must belong to
    // this same text, since its positions would wrongly rule out closers in another one.
    HtmlScan local;
    HtmlScan& state = scan ? *scan : local;
    // The first `closer` at or after `from`, or npos; a miss is remembered for the openers after it.
    const auto find = [&](std::string_view closer, size_t from, size_t& missingFrom) -> size_t {
        // A closer missing from some position on is missing from each later one too, so the
        // smallest such position is enough to remember. The initial value is the largest size_t,
        // so the first search is made.
        if (from >= missingFrom) return std::string_view::npos;
        const size_t at = FindFrom(text, closer, from);
        state.work += (at == std::string_view::npos ? n : at) - std::min(from, n) + 1;
        if (at == std::string_view::npos) missingFrom = std::min(missingFrom, from);
        return at;
    };
    // Turns the closer's absolute position into the length of the whole construct from "<", with 0
    // for a miss.
    const auto through = [&](std::string_view closer, size_t from, size_t& missingFrom) -> size_t {
        const size_t at = find(closer, from, missingFrom);
        return at == std::string_view::npos ? 0 : at + closer.size() - pos;
    };
    const std::string_view rest = text.substr(pos);
    if (rest.starts_with("<!--")) {
        // These two short comments need their own tests: the search below starts after "<!--", so
        // it would pass over a closer that shares its dashes with the opener and run on to a later
        // "-->".
        if (rest.starts_with("<!-->")) return 5;
        if (rest.starts_with("<!--->")) return 6;
        return through("-->", pos + 4, state.noCommentEnd);
    }
    if (rest.starts_with("<![CDATA[")) return through("]]>", pos + 9, state.noCdataEnd);
    // Must come after the comment and CDATA tests, whose openers also start with "<!" but have no
    // letter next and would be refused here.
    if (rest[1] == '!') return (rest.size() > 2 && IsAsciiLetter(rest[2])) ? through(">", pos + 2, state.noGreaterThan) : 0;
    if (rest[1] == '?') return through("?>", pos + 2, state.noInstructionEnd);

    size_t i = pos + 1;
    const size_t start = i;
    const auto done = [&](size_t length) {
        state.work += i - start + 1;
        return length;
    };
    if (text[i] == '/') {
        ++i;
        if (i >= n || !IsAsciiLetter(text[i])) return done(0);
        while (i < n && IsTagNameChar(text[i])) ++i;
        i = SkipSpaces(text, i);
        return done((i < n && text[i] == '>') ? i + 1 - pos : 0);
    }
    if (!IsAsciiLetter(text[i])) return done(0);
    while (i < n && IsTagNameChar(text[i])) ++i;
    for (;;) {
        // k looks past the white space while i stays at the end of the last name or value. When
        // both are equal nothing separates the next attribute, so `<a b="c"d>` is refused, though
        // ">" or "/>" may follow directly.
        size_t k = SkipSpaces(text, i);
        if (k < n && text[k] == '>') return done(k + 1 - pos);
        if (k + 1 < n && text[k] == '/' && text[k + 1] == '>') return done(k + 2 - pos);
        if (k == i || k >= n || !IsAttributeNameStart(text[k])) return done(0);
        while (k < n && IsAttributeNameChar(text[k])) ++k;
        // The name's end is kept before looking for "=". If none comes, the white space after the
        // name is read again as the separator before the next attribute, as in "<input disabled
        // checked>".
        i = k;
        size_t v = SkipSpaces(text, k);
        if (v < n && text[v] == '=') {
            v = SkipSpaces(text, v + 1);
            if (v >= n) return done(0);
            if (text[v] == '"' || text[v] == '\'') {
                // An opener of a value is a closer of the one before: a search for a quote ends at the next
                // value's opener, so these searches never overlap.
                const size_t close = text.find(text[v], v + 1);
                if (close == std::string_view::npos) return done(0);
                i = close + 1;
            } else {
                // A slash may be part of an unquoted value: in "<a b=c/>" the value is "c/" and
                // the tag then closes at ">", with length 8. An empty value, as in "<a b=>", makes
                // it no tag.
                size_t e = v;
                while (e < n && IsUnquotedValueChar(text[e])) ++e;
                if (e == v) return done(0);
                i = e;
            }
        }
    }
}

std::vector<std::string> SplitTableRow(std::string_view row) {
    row = TrimSpace(row);
    if (!row.empty() && row.front() == '|') row.remove_prefix(1);
    // A last bar behind a backslash belongs to the cell and is left for the loop to unescape:
    // "a|b\|" gives the cells "a" and "b|".
    if (!row.empty() && row.back() == '|' && !(row.size() >= 2 && row[row.size() - 2] == '\\'))
        row.remove_suffix(1);
    std::vector<std::string> cells;
    std::string cell;
    for (size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        if (c == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (c == '|') {
            cells.emplace_back(TrimSpace(cell));
            cell.clear();
        } else {
            cell += c;
        }
    }
    // The last cell has no bar after it and is added here. This also means that an empty row gives
    // one empty cell, so the result has at least one element.
    cells.emplace_back(TrimSpace(cell));
    return cells;
}

bool ParseDelimiterRow(std::string_view row, std::vector<char>& alignments) {
    row = TrimSpace(row);
    if (row.empty() || row.find('|') == std::string_view::npos) return false;
    // Cells are appended as they are read, so a bad cell must take back the ones before it. The
    // caller's vector returns to this size when the answer is false.
    const size_t before = alignments.size();
    for (const std::string& text : SplitTableRow(row)) {
        std::string_view cell = TrimSpace(text);
        const bool left = !cell.empty() && cell.front() == ':';
        // The size test keeps a lone ":" from counting as both left and right. The left colon
        // would leave the view empty, and removing a suffix from an empty view is undefined.
        const bool right = cell.size() >= 2 && cell.back() == ':';
        std::string_view dashes = cell.substr(left ? 1 : 0);
        if (right) dashes.remove_suffix(1);
        if (dashes.empty() || dashes.find_first_not_of('-') != std::string_view::npos) {
            alignments.resize(before);
            return false;
        }
        // The row "|:--|--:|:-:|---|" appends 'l', 'r', 'c' and 0.
        alignments.push_back(left && right ? 'c' : right ? 'r' : left ? 'l' : 0);
    }
    return alignments.size() > before;
}

int HtmlBlockStart(std::string_view line, bool paragraph) {
    if (line.size() < 2 || line[0] != '<') return 0;
    const std::string_view after = line.substr(1);
    // The character after the name is checked so that "<prefix>" is not taken for "<pre". Closing
    // tags do not match here, because "/" comes before their name.
    for (std::string_view name : {"script", "pre", "style", "textarea"}) {
        if (!StartsWithNoCase(after, name)) continue;
        if (after.size() == name.size()) return 1;
        const char next = after[name.size()];
        if (next == ' ' || next == '\t' || next == '>') return 1;
    }
    if (line.starts_with("<!--")) return 2;
    if (line.starts_with("<?")) return 3;
    if (line.size() > 2 && line[1] == '!' && IsAsciiLetter(line[2])) return 4;
    if (line.starts_with("<![CDATA[")) return 5;

    size_t i = line[1] == '/' ? 2 : 1;
    const size_t nameStart = i;
    while (i < line.size() && (IsAsciiLetter(line[i]) || IsDigit(line[i]))) ++i;
    const size_t nameLength = i - nameStart;
    // The length test comes before the copy because the buffer holds just kLongestBlockTagName
    // characters. It is not terminated, so the lookup is given its length.
    if (nameLength > 0 && nameLength <= kLongestBlockTagName) {
        char lower[kLongestBlockTagName];
        for (size_t k = 0; k < nameLength; ++k) lower[k] = LowerAscii(line[nameStart + k]);
        const std::string_view rest = line.substr(i);
        const bool ends = rest.empty() || rest[0] == ' ' || rest[0] == '\t' || rest[0] == '>' ||
                          rest.starts_with("/>");
        if (ends && IsBlockTagName(std::string_view(lower, nameLength))) return 6;
    }

    // Condition 7 is tried last, as it accepts a tag of any name but needs it complete and alone
    // on the line. The early return also keeps comments, declarations and instructions, which
    // HtmlTagLength would accept, from starting a block of this kind.
    if (paragraph || line[1] == '!' || line[1] == '?') return 0;
    const size_t tag = HtmlTagLength(line, 0);
    if (tag == 0) return 0;
    for (size_t k = tag; k < line.size(); ++k)
        if (!IsSpaceOrTab(line[k])) return 0;
    return 7;
}

bool HtmlBlockEnds(int kind, std::string_view rest) {
    switch (kind) {
    case 1:
        // Any of the four closing tags ends the block, whichever of them opened it: a "<pre>"
        // block ends at "</style>" too.
        return ContainsNoCase(rest, "</script>") || ContainsNoCase(rest, "</pre>") ||
               ContainsNoCase(rest, "</style>") || ContainsNoCase(rest, "</textarea>");
    case 2: return rest.find("-->") != std::string_view::npos;
    case 3: return rest.find("?>") != std::string_view::npos;
    case 4: return rest.find('>') != std::string_view::npos;
    case 5: return rest.find("]]>") != std::string_view::npos;
    default: return false;
    }
}

int DollarRunState(std::string_view text) {
    if (text.find('$') == std::string_view::npos) return 0;
    text = TrimSpace(text);
    for (size_t i = 0; i < text.size();) {
        // The escaped character is skipped with its backslash, so in "\$$" only the second dollar
        // is counted, as a single one. The step may pass the end, which the loop condition allows
        // for.
        if (text[i] == '\\') {
            i += 2;
            continue;
        }
        if (text[i] != '$') {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && text[end] == '$') ++end;
        const size_t run = end - i;
        // Trailing white space is already trimmed, so "x$$ " gives 1. In "a$$b$$" the first pair
        // is not at the end and gives -1, as does a final run of three.
        if (run == 2 && end == text.size()) return 1;
        if (run >= 2) return -1;
        i = end;
    }
    return 0;
}

size_t ParseLinkRefDef(std::string_view text, LinkRefMap& map) {
    const size_t n = text.size();
    if (n == 0 || text[0] != '[') return 0;
    size_t close = 1;
    // Position 1 is the first character of the label, so its "]" may stand at kMaxLabelLength + 1
    // at the latest. A backslash skips the next character, which can carry close past either
    // bound; the test after the loop checks both again before reading.
    for (; close < n && close <= kMaxLabelLength + 1; ++close) {
        if (text[close] == '\\') ++close;
        else if (text[close] == '[') return 0;
        else if (text[close] == ']') break;
    }
    if (close >= n || close > kMaxLabelLength + 1 || text[close] != ']') return 0;
    const std::string_view label = text.substr(1, close - 1);
    // A label of white space alone names nothing. One that starts with "^" is refused as well, so
    // "[^a]: text" does not enter the link map.
    if (TrimSpace(label).empty() || text[1] == '^') return 0;
    if (close + 1 >= n || text[close + 1] != ':') return 0;

    const size_t destinationStart = SkipSpacesAndOneLineFeed(text, close + 2);
    const auto [destinationEnd, rawDestination] = ScanDestination(text, destinationStart);
    if (destinationEnd == std::string_view::npos) return 0;

    size_t end = std::string_view::npos;
    std::string_view rawTitle;
    // A title needs white space before it, of which one line feed may be part. It counts only when
    // the rest of its line is blank.
    if (destinationEnd < n && IsSpace(text[destinationEnd])) {
        const auto [titleEnd, title] = ScanTitle(text, SkipSpacesAndOneLineFeed(text, destinationEnd));
        if (titleEnd != std::string_view::npos) {
            end = EndOfBlankRest(text, titleEnd);
            if (end != std::string_view::npos) rawTitle = title;
        }
    }
    // Without a usable title the definition may still end after the destination, if that line is
    // blank from there. With the title candidate "t" x on the next line, the definition stops
    // before that line and leaves it as text; on the same line as the destination it makes the
    // whole definition fail.
    if (end == std::string_view::npos) {
        end = EndOfBlankRest(text, destinationEnd);
        if (end == std::string_view::npos) return 0;
    }
    // try_emplace leaves an existing entry alone, but the characters are reported as taken all the
    // same, so a repeated definition does not turn into visible text.
    map.try_emplace(NormalizeLabel(label), LinkRef{Unescape(rawDestination), Unescape(rawTitle)});
    return end;
}

}  // namespace md
