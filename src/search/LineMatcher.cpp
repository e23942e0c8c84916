/*
 * Decides which lines of a text a filter shows. Building a Matcher settles once what kind of test
 * the filter text asks for: a literal, a folded literal, a regular expression or a column
 * comparison. Scan then appends one byte per line of a block to a vector, by a single literal
 * search over many lines where no column is involved, or by Matches line by line. Resolve turns
 * those bytes into shown or hidden and has to see them in line order, because a continuation line
 * takes its level from the lines before it. The working memory is per thread, and scanning leaves
 * the Matcher unchanged.
 */
#include "search/LineMatcher.h"

#include <windows.h>

#include <algorithm>
#include <charconv>

#include "base/Text.h"
#include "base/Translate.h"
#include "languages/CsvFields.h"

namespace filter {
namespace {

// Gives common text bytes the higher scores, the first fitting branch deciding: 'e' gets 80, 'b'
// 60, 'E' 35, and a control byte keeps the initial 20.
void MakeRanks(bytesearch::RankTable& t) {
    for (int c = 0; c < 256; ++c) {
        uint8_t score = 20;
        if (c >= 0x80) score = 5;
        else if (c == ' ') score = 100;
        else if (c >= 'a' && c <= 'z') score = std::string_view("aeinorst").find(static_cast<char>(c)) != std::string_view::npos ? 80 : 60;
        else if (c >= '0' && c <= '9') score = 55;
        else if (std::string_view("\",-./:=_").find(static_cast<char>(c)) != std::string_view::npos) score = 45;
        else if (c >= 'A' && c <= 'Z') score = 35;
        t[c] = score;
    }
}

// The scratch memory of one thread, reused from line to line and from block to block.
struct Scratch {
    std::wstring regex;    // Regex
    std::wstring compare;  // Compare
    std::vector<size_t> lineStarts;  // the literal fast path
    // Tells which pattern the engine was built for; it is compared and not dereferenced.
    const regex::Pattern* pattern = nullptr;
    std::unique_ptr<regex::Matcher> engine;
};
thread_local Scratch scratch;

regex::Matcher& EngineFor(const std::shared_ptr<const regex::Pattern>& pattern) {
    if (scratch.pattern != pattern.get() || !scratch.engine) {
        // The old engine goes first, so two are not held at once. If building the new one throws,
        // the null engine makes the next call build again, although the remembered pattern is
        // still the old one.
        scratch.engine.reset();
        scratch.engine = std::make_unique<regex::Matcher>(pattern);
        scratch.pattern = pattern.get();
    }
    return *scratch.engine;
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

const bytesearch::RankTable& LiteralRanks() {
    // Filled on the first call; C++ makes other threads wait until a local static is initialised.
    static const struct Ranks {
        bytesearch::RankTable table;
        Ranks() { MakeRanks(table); }
    } ranks;
    return ranks.table;
}

// ---- Literal ----

Literal::Literal(std::string_view needle, bool fold) : needle_(needle), fold_(fold) {
    // Only ASCII letters are lowered ('A', 65, becomes 'a', 97), and bytes of multi-byte
    // characters stay as they are. This comes before the anchors are chosen, since they must
    // belong to the needle that Find passes on.
    if (fold_) {
        for (char& c : needle_) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        }
    }
    anchors_ = bytesearch::ChooseAnchors(needle_, LiteralRanks());
}

const char* Literal::Find(const char* first, const char* end) const {
    return bytesearch::Find(first, nullptr, end, needle_, fold_, anchors_);
}

// ---- Compiling ----

Matcher::Matcher(Criteria criteria) : criteria_(std::move(criteria)) {
    Compiled& c = compiled_;
    // Reads the member, because the parameter has been moved from.
    const std::wstring& text = criteria_.text;
    if (text.empty()) return;

    // Operators count only for a column and outside regular expressions. ">= 10" becomes
    // GreaterEqual with the operand "10"; text that starts with no operator goes on to the literal
    // test below, its blanks kept.
    if (criteria_.column >= 0 && !criteria_.regex) {
        size_t p = text.find_first_not_of(L" \t");
        if (p == std::wstring::npos) p = text.size();
        // The first token that fits wins, so the two-character ones must precede their
        // one-character beginnings: with "<" first, "<=5" would become Less with the operand "=5".
        static const struct {
            const wchar_t* token;
            CompareOp op;
        } kOperators[] = {
            {L"==", CompareOp::Equal},     {L"!=", CompareOp::NotEqual},     {L"<>", CompareOp::NotEqual},
            {L"<=", CompareOp::LessEqual}, {L">=", CompareOp::GreaterEqual}, {L"<", CompareOp::Less},
            {L">", CompareOp::Greater},    {L"=", CompareOp::Equal},
        };
        const std::wstring_view rest = std::wstring_view(text).substr(p);
        for (const auto& o : kOperators) {
            const std::wstring_view token = o.token;
            if (rest.substr(0, token.size()) != token) continue;
            std::wstring operand = Trim(rest.substr(token.size()));
            if (operand.empty()) return;  // kind All
            c.kind = Kind::Compare;
            c.op = o.op;
            c.operand = std::move(operand);
            c.operandIsNumber = ParseNumber(ToUtf8(c.operand), criteria_.delimiter, c.operandNumber);
            return;
        }
    }

    const std::string utf8 = ToUtf8(text);
    // A quoted CSV field writes a quote doubled, so a text holding one may be in the field's value
    // but not in the raw line. Such a text can't serve to rule out raw lines when a column is set.
    const bool quote = utf8.find('"') != std::string::npos;
    // A regular expression without any special character means just its text, so it takes the
    // literal path and spares the engine.
    if (!criteria_.regex || utf8.find_first_of("\\^$.|?*+()[]{}") == std::string::npos) {
        if (criteria_.matchCase || regex::AsciiFoldingSuffices(utf8)) {
            c.kind = Kind::Literal;
            c.literal = Literal(utf8, !criteria_.matchCase);
            c.prefilter = criteria_.column >= 0 && !quote;
        } else {
            // Case folded as every search folds it: by the text's own pattern.
            c.kind = Kind::FoldedLiteral;
            c.regex = regex::Pattern::Compile(std::wstring_view(regex::Quote(text)), regex::Options{.ignoreCase = true});
        }
        if (criteria_.column < 0 || !quote) c.matchLiteral = utf8;
        // With hideMatching the lines shown are those lacking the text, so no literal can be
        // demanded of them.
        if (!criteria_.hideMatching) c.requiredLiteral = c.matchLiteral;
        return;
    }

    // A pattern that doesn't compile gives null: valid turns false and the kind keeps its default.
    c.regex = regex::Pattern::Compile(std::wstring_view(text), regex::Options{.ignoreCase = !criteria_.matchCase});
    if (c.regex) c.kind = Kind::Regex;
    else c.valid = false;
}

// ---- Testing one line ----

bool Matcher::Matches(std::string_view line, bool& tooComplex) const {
    // Gives the plain result of the test; Scan applies hideMatching. tooComplex is only ever set
    // here, so the caller must start it as false.
    const Compiled& c = compiled_;
    if (c.kind == Kind::All) return true;
    try {
        std::string_view subject = line;
        std::string field;  // only the column's value: a line may hold millions of fields
        if (criteria_.column >= 0) {
            // A cheap search of the raw line comes before the field is extracted. Only a miss
            // decides: a hit may lie in another column, so the field is still tested.
            if (c.prefilter && !c.literal.Find(line.data(), line.data() + line.size())) return false;
            field = csv::FieldValue(line, criteria_.delimiter, static_cast<size_t>(criteria_.column));
            subject = field;
        }
        switch (c.kind) {
            case Kind::Literal:
                return c.literal.Find(subject.data(), subject.data() + subject.size()) != nullptr;
            case Kind::FoldedLiteral:
            case Kind::Regex: {
                // Only the first kLimitedBytes bytes reach the engine, whereas the literal branch
                // searches the whole subject.
                const std::wstring_view wide = ToWideLimited(subject, scratch.regex);
                switch (EngineFor(c.regex).Find(wide)) {
                    case regex::Result::Match: return true;
                    case regex::Result::NoMatch: return false;
                    case regex::Result::GaveUp: tooComplex = true; return false;
                }
                return false;
            }
            case Kind::Compare:
                return Compare(subject);
            default:
                return true;
        }
    } catch (...) {
        // An exception, such as a failed allocation, counts as no match, so under hideMatching
        // Scan lets the line pass.
        return false;
    }
}

bool Matcher::Compare(std::string_view cell) const {
    const Compiled& c = compiled_;
    cell = TrimBlanks(cell);
    // An empty cell has no order, so the four ordering operators fail on it. Equality goes on to
    // the text comparison, where it differs from the operand, which is never empty.
    if (cell.empty() && c.op != CompareOp::Equal && c.op != CompareOp::NotEqual) return false;
    int r = 0;
    double number = 0;
    // Numbers are compared only if both sides parse: "10" is greater than "9", but "10a" is
    // compared as text, ignoring case, and comes before "9".
    if (c.operandIsNumber && ParseNumber(cell, criteria_.delimiter, number)) {
        r = number < c.operandNumber ? -1 : (number > c.operandNumber ? 1 : 0);
    } else {
        const std::wstring_view wide = ToWideLimited(cell, scratch.compare);
        // An empty view may have no pointer, which the system takes for a bad argument.
        const int order = CompareStringOrdinal(wide.empty() ? L"" : wide.data(), static_cast<int>(wide.size()),
                                               c.operand.c_str(), static_cast<int>(c.operand.size()), TRUE);
        if (order == 0) return false;
        // The API returns 1, 2 or 3 for less, equal or greater, and 0 on failure; subtracting
        // CSTR_EQUAL (2) gives -1, 0 or 1.
        r = order - CSTR_EQUAL;
    }
    switch (c.op) {
        case CompareOp::Equal: return r == 0;
        case CompareOp::NotEqual: return r != 0;
        case CompareOp::Less: return r < 0;
        case CompareOp::LessEqual: return r <= 0;
        case CompareOp::Greater: return r > 0;
        case CompareOp::GreaterEqual: return r >= 0;
    }
    return false;
}

// ---- Blocks ----

uint8_t ClassifyLevel(bool levelActive, std::string_view line) {
    if (!levelActive) return 0;
    // These beginnings mark stack traces and indented text as belonging to the entry above. Both
    // bits are set, so Resolve accepts the line as a continuation even before it has met a stamped
    // line.
    if (line.empty() || line[0] == ' ' || line[0] == '\t' || StartsWith(line, "at ") || StartsWith(line, "Caused by") ||
        StartsWith(line, "...") || StartsWith(line, "Traceback (")) {
        return kClassContPrefix | kClassContCandidate;
    }
    logs::LineFields fields;
    logs::ParseLine(line, fields);
    // Neither stamp nor level: a continuation only once Resolve has met a stamped line.
    if (!fields.hasStamp && fields.level == 0) return kClassContCandidate;
    // Resolve reads the level back with a mask of 7, so it must fit in three bits.
    return static_cast<uint8_t>((fields.level << kClassLevelShift) | (fields.hasStamp ? kClassStamped : 0));
}

void Matcher::Scan(std::string_view block, std::vector<uint8_t>& out) const {
    // Bytes are appended to what out already holds. A final line end opens no further line: "a\nb"
    // gives two bytes, "a\n" one. A CR LF must not be split between blocks, or it counts as two
    // line ends.
    if (block.empty()) return;
    const char* const begin = block.data();
    const char* const end = begin + block.size();
    const bool levelActive = criteria_.minLevel != 0;
    // Calls fn(line start, line end) for each line; CR LF is one line end.
    auto eachLine = [&](auto&& fn) {
        for (const char* p = begin; p < end;) {
            const char* e = FindLineEnd(p, end);
            fn(p, e);
            if (e < end) e += (*e == '\r' && e + 1 < end && e[1] == '\n') ? 2 : 1;
            p = e;
        }
    };

    if (compiled_.kind == Kind::Literal && criteria_.column < 0) {
        // One byte per line with the text bit as if nothing matched, then one search over the lines; both
        // in pieces of whole lines small enough to stay in the processor's cache between the two.
        constexpr size_t kPiece = 128 * 1024;
        // Line numbers below count from this block's start, while out may hold earlier blocks.
        const size_t base = out.size();
        std::vector<size_t>& starts = scratch.lineStarts;
        starts.clear();
        const uint8_t unmatched = criteria_.hideMatching ? kClassPasses : 0;
        for (const char* p = begin; p < end;) {
            const size_t firstLine = starts.size();
            // The remaining length is compared first, so no pointer is formed past the end. The
            // line crossing this limit is still taken whole, making the piece longer than kPiece.
            const char* const pieceEnd = end - p > static_cast<ptrdiff_t>(kPiece) ? p + kPiece : end;
            const char* q = p;
            while (q < end && (q < pieceEnd || q == p)) {
                const char* e = FindLineEnd(q, end);
                starts.push_back(static_cast<size_t>(q - begin));
                out.push_back(unmatched | ClassifyLevel(levelActive, {q, static_cast<size_t>(e - q)}));
                if (e < end) e += (*e == '\r' && e + 1 < end && e[1] == '\n') ? 2 : 1;
                q = e;
            }
            // This extra entry lets starts[line] be read after a hit in the last line. It is
            // popped afterwards, because the next piece pushes the same offset as its first line.
            starts.push_back(static_cast<size_t>(q - begin));  // the end of the piece's last line
            size_t line = firstLine;
            const size_t lines = starts.size() - 1;
            for (const char* from = p; from < q && line < lines;) {
                const char* hit = compiled_.literal.Find(from, q);
                if (!hit) break;
                const size_t offset = static_cast<size_t>(hit - begin);
                line = static_cast<size_t>(std::upper_bound(starts.begin() + static_cast<ptrdiff_t>(line),
                                                            starts.begin() + static_cast<ptrdiff_t>(lines), offset) -
                                           starts.begin()) - 1;
                // Flipping works for both settings of hideMatching, but only once per line; a
                // second flip would undo it. Hence the search resumes at the next line's start.
                out[base + line] ^= kClassPasses;
                ++line;
                from = begin + starts[line];
            }
            starts.pop_back();
            p = q;
        }
        return;
    }

    eachLine([&](const char* p, const char* e) {
        const std::string_view line(p, static_cast<size_t>(e - p));
        bool tooComplex = false;
        uint8_t bits = kClassPasses;
        // A line the engine gave up on passes whatever hideMatching says, and is marked below.
        // Kind All ignores hideMatching.
        if (compiled_.kind != Kind::All) bits = ((Matches(line, tooComplex) != criteria_.hideMatching) || tooComplex) ? kClassPasses : 0;
        bits |= ClassifyLevel(levelActive, line);
        if (tooComplex) bits |= kClassTooComplex;
        out.push_back(bits);
    });
}

void RunScan(const Matcher& matcher, std::string_view block, std::vector<uint8_t>& out) {
    try {
        // If this throws, out keeps what was appended so far, which can be fewer bytes than the
        // block has lines.
        matcher.Scan(block, out);
    } catch (...) {
    }
}

uint8_t Matcher::Resolve(bool keepFirstLine, logs::LineLevel& state, uint8_t b, int64_t line) const {
    bool shown = (b & kClassPasses) != 0;
    if (criteria_.minLevel != 0) {
        // Before any stamped line only the clear beginnings continue an entry. Afterwards every
        // line without stamp and level does, so "hello" after a stamped error line is shown or
        // hidden with it.
        const bool continues = state.stamped ? (b & kClassContCandidate) != 0 : (b & kClassContPrefix) != 0;
        if (continues) {
            state.continuation = true;
        } else {
            state.level = static_cast<uint8_t>((b >> kClassLevelShift) & 7);
            state.stamped = state.stamped || (b & kClassStamped);
            state.continuation = false;
        }
        shown = shown && state.level >= criteria_.minLevel;
    }
    // Tested after the state is updated, so the lines that follow still inherit from a first line
    // that is always kept.
    if (keepFirstLine && line == 0) return 1;
    return shown ? static_cast<uint8_t>(1 | (b & kClassTooComplex)) : 0;
}

// ---- Numbers ----

bool ParseNumber(std::string_view text, char delimiter, double& out) {
    text = TrimBlanks(text);
    // Each character adds at most one to the copy, so 60 of them fit its 72 bytes.
    if (text.empty() || text.size() > 60) return false;
    char copy[72];
    size_t n = 0;
    size_t p = 0;
    // A plus is dropped because std::from_chars doesn't accept a leading one.
    if (text[p] == '+') ++p;
    else if (text[p] == '-') {
        copy[n++] = '-';
        ++p;
    }
    const size_t runStart = p;
    int digits = 0, commas = 0, points = 0;
    size_t lastComma = 0, lastPoint = 0;
    for (; p < text.size(); ++p) {
        const char ch = text[p];
        if (ch >= '0' && ch <= '9') ++digits;
        else if (ch == ',') ++commas, lastComma = p;
        else if (ch == '.') ++points, lastPoint = p;
        else break;
    }
    const size_t runEnd = p;
    if (digits == 0) return false;

    char decimal = 0;
    // With both signs the later one is the decimal: "1,234.5" and "1.234,5" both have five tenths.
    // A repeated point only groups, as in "1.234.567". A single comma is the decimal unless it is
    // the delimiter: "1,234" is 1.234 in a semicolon file and 1234 in a comma file.
    if (points && commas) decimal = lastPoint > lastComma ? '.' : ',';
    else if (points) decimal = points == 1 ? '.' : 0;
    else if (commas) decimal = (commas == 1 && delimiter != ',') ? ',' : 0;
    const char group = decimal == '.' ? ',' : (decimal == ',' ? '.' : (points ? '.' : ','));

    bool afterDecimal = false, grouped = false;
    int groupDigits = 0, groups = 0;
    for (size_t i = runStart; i < runEnd; ++i) {
        const char ch = text[i];
        if (ch >= '0' && ch <= '9') {
            copy[n++] = ch;
            if (!afterDecimal) ++groupDigits;
        } else if (afterDecimal) {
            return false;
        } else if (ch == decimal) {
            if (grouped && groupDigits != 3) return false;
            afterDecimal = true;
            copy[n++] = '.';
        } else if (ch == group) {
            if (groupDigits == 0) return false;
            // The first group has one to three digits and later ones exactly three, so "1,234,567"
            // passes and "1234,567,890" doesn't. The last group is checked at the decimal sign or
            // after the loop.
            if (groups == 0 ? groupDigits > 3 : groupDigits != 3) return false;
            ++groups;
            grouped = true;
            groupDigits = 0;
        } else {
            return false;
        }
    }
    if (grouped && !afterDecimal && groupDigits != 3) return false;

    // Only a complete exponent may follow: "12kg", "1e" and "1e5x" are all refused.
    if (p < text.size()) {
        if (text[p] != 'e' && text[p] != 'E') return false;
        copy[n++] = text[p++];
        if (p < text.size() && (text[p] == '+' || text[p] == '-')) copy[n++] = text[p++];
        const size_t expStart = p;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9') copy[n++] = text[p++];
        if (p == expStart || p != text.size()) return false;
    }
    double value = 0;
    const auto result = std::from_chars(copy, copy + n, value);
    // Also refuses values outside the range of double, such as "1e999"; out is written only on
    // success.
    if (result.ec != std::errc() || result.ptr != copy + n) return false;
    out = value;
    return true;
}

// ---- Text ----

std::wstring_view ToWideLimited(std::string_view utf8, std::wstring& buffer) {
    const int bytes = static_cast<int>(std::min(utf8.size(), kLimitedBytes));
    // MultiByteToWideChar treats a zero length as an error, so empty text is answered here.
    if (bytes == 0) {
        buffer.clear();
        return {};
    }
    // UTF-8 never needs more UTF-16 units than it has bytes, so one conversion call is enough. The
    // returned view points into the buffer and lasts until its next use.
    if (buffer.size() < static_cast<size_t>(bytes)) buffer.resize(static_cast<size_t>(bytes));
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, buffer.data(), bytes);
    buffer.resize(static_cast<size_t>(std::max(units, 0)));
    return buffer;
}

std::wstring TooComplexMessage(std::wstring_view base, int64_t count, int64_t firstLine) {
    if (count == 1) {
        return Format(L"{0}, including line {1}: the regular expression is too complex for it.", base,
                      FormatNumber(firstLine));
    }
    return Format(L"{0}, including {1} from line {2} on: the regular expression is too complex for them.", base,
                  FormatNumber(count), FormatNumber(firstLine));
}

}  // namespace filter
