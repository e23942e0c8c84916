#include "text/Formatting.h"

#include <algorithm>
#include <utility>

#include "document/EditorView.h"

namespace ted {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A byte of a bare JSON word: a number, true, false, null, or whatever else stands outside strings.
bool IsWordByte(char c) {
    return !IsBlank(c) && c != '{' && c != '}' && c != '[' && c != ']' && c != ',' && c != ':' && c != '"' &&
           c != '/';
}

void NewLine(std::string& out, std::string_view unit, std::string_view eol, int depth) {
    out += eol;
    for (int i = 0; i < depth; ++i) out += unit;
}

// Where a JSON layout goes: the text itself, or only its size and last byte, for the dry run that
// checks the whole input and measures the output before anything is written.
struct JsonText {
    std::string& out;
    void Put(char c) { out += c; }
    void Put(std::string_view s) { out.append(s); }
    void Line(std::string_view unit, std::string_view eol, int depth) { NewLine(out, unit, eol, depth); }
    bool Empty() const { return out.empty(); }
    char Last() const { return out.back(); }
};
struct JsonMeasure {
    size_t size = 0;
    char last = 0;
    void Put(char c) {
        ++size;
        last = c;
    }
    void Put(std::string_view s) {
        if (s.empty()) return;
        size += s.size();
        last = s.back();
    }
    void Line(std::string_view unit, std::string_view eol, int depth) {
        size += eol.size() + static_cast<size_t>(depth) * unit.size();
        last = depth > 0 && !unit.empty() ? unit.back() : eol.empty() ? last : eol.back();
    }
    bool Empty() const { return size == 0; }
    char Last() const { return last; }
};

size_t SkipBlanks(std::string_view text, size_t i) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    return i;
}

// A markup span from its start marker through its end marker (or to the end of the input).
bool Span(std::string_view input, size_t at, std::string_view start, std::string_view end, size_t& next) {
    if (input.compare(at, start.size(), start) != 0) return false;
    const size_t found = input.find(end, at + start.size());
    next = found == std::string_view::npos ? input.size() : found + end.size();
    return true;
}

std::string_view TrimBlanks(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

// Lays the input out into the sink; the deepest nesting it met goes to maxDepth.
template <typename Sink>
bool LayOutJson(std::string_view input, Sink& output, bool pretty, std::string_view unit, std::string_view eol,
                int& maxDepth) {
    int depth = 0;
    maxDepth = 0;
    // White space (or a dropped comment) stood since the last byte written: two words it separated
    // keep one space between them, so "[1 2]" does not become "[12]".
    bool gap = false;
    const size_t n = input.size();
    for (size_t i = 0; i < n;) {
        const char c = input[i];
        if (IsBlank(c)) {
            gap = true;
            ++i;
            continue;
        }
        if (c == '"') {
            size_t j = i + 1;
            while (j < n && input[j] != '"') j += input[j] == '\\' ? 2 : 1;
            if (j >= n) return false;
            output.Put(input.substr(i, j + 1 - i));
            i = j + 1;
        } else if (c == '/' && i + 1 < n && (input[i + 1] == '/' || input[i + 1] == '*')) {
            size_t end;
            if (input[i + 1] == '/') {
                end = input.find_first_of("\r\n", i + 2);
                if (end == std::string_view::npos) end = n;
            } else {
                end = input.find("*/", i + 2);
                end = end == std::string_view::npos ? n : end + 2;
            }
            if (pretty) {
                output.Put(input.substr(i, end - i));
                if (input[i + 1] == '/') output.Line(unit, eol, depth);
                gap = false;
            } else {
                gap = true;
            }
            i = end;
            continue;
        } else if (c == ',') {
            output.Put(',');
            if (pretty) output.Line(unit, eol, depth);
            ++i;
        } else if (c == ':') {
            output.Put(pretty ? std::string_view(": ") : std::string_view(":"));
            ++i;
        } else if (c == '{' || c == '[') {
            output.Put(c);
            const size_t next = SkipBlanks(input, i + 1);
            if (next < n && input[next] == (c == '{' ? '}' : ']')) {
                output.Put(input[next]);
                i = next + 1;
            } else {
                maxDepth = std::max(maxDepth, ++depth);
                if (pretty) output.Line(unit, eol, depth);
                ++i;
            }
        } else if (c == '}' || c == ']') {
            if (--depth < 0) return false;
            if (pretty) output.Line(unit, eol, depth);
            output.Put(c);
            ++i;
        } else {
            if (gap && IsWordByte(c) && !output.Empty() && IsWordByte(output.Last())) output.Put(' ');
            output.Put(c);
            ++i;
        }
        gap = false;
    }
    return depth == 0;
}

// Whether the tags nest (every end tag closes the innermost open element, and none stays open), how
// deep they go, and the most bytes a pretty layout of them can take: each token on a line of its own
// at its depth.
FormatRefusal CheckXml(const std::vector<XmlToken>& tokens, bool pretty, std::string_view unit,
                       std::string_view eol, size_t limit) {
    std::vector<std::string_view> open;
    size_t size = 0;
    bool tooDeep = false;
    for (const XmlToken& token : tokens) {
        size += token.text.size() + eol.size() + open.size() * unit.size();
        if (token.kind == XmlToken::Open) {
            open.push_back(token.name);
            if (open.size() > static_cast<size_t>(kFormatMaxDepth)) tooDeep = true;
        } else if (token.kind == XmlToken::Close) {
            if (open.empty() || open.back() != token.name) return FormatRefusal::NotWellFormed;
            open.pop_back();
        }
    }
    if (!open.empty()) return FormatRefusal::NotWellFormed;
    if (pretty && tooDeep) return FormatRefusal::TooDeep;
    if (pretty && size > limit) return FormatRefusal::TooLarge;
    return FormatRefusal::None;
}

constexpr size_t kNone = static_cast<size_t>(-1);

// Whether a start tag sets xml:space="preserve" among its attributes.
bool PreservesSpace(std::string_view tag) {
    size_t i = 1;
    while (i < tag.size() && !IsBlank(tag[i]) && tag[i] != '/' && tag[i] != '>') ++i;  // the tag's name
    while (i < tag.size()) {
        i = SkipBlanks(tag, i);
        const size_t nameStart = i;
        while (i < tag.size() && !IsBlank(tag[i]) && tag[i] != '=' && tag[i] != '/' && tag[i] != '>') ++i;
        const std::string_view name = tag.substr(nameStart, i - nameStart);
        i = SkipBlanks(tag, i);
        if (i >= tag.size() || tag[i] != '=') {
            if (name.empty()) ++i;
            continue;
        }
        i = SkipBlanks(tag, i + 1);
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
        const size_t close = tag.find(tag[i], i + 1);
        if (close == std::string_view::npos) return false;
        if (name == "xml:space" && tag.substr(i + 1, close - i - 1) == "preserve") return true;
        i = close + 1;
    }
    return false;
}

// For each start tag whose element is written as it stands, the index of the token that ends it (its
// end tag, or the last token when it is never closed); kNone for every other token. Such an element
// has text or a CDATA section among its own children (mixed content, where every space and line break
// is part of the text), or sets xml:space="preserve": xmllint --format leaves these alone too.
std::vector<size_t> KeptElements(const std::vector<XmlToken>& tokens) {
    std::vector<size_t> ends(tokens.size(), kNone);
    std::vector<std::pair<size_t, bool>> open;  // the start tags not closed yet, and whether they are kept
    for (size_t t = 0; t < tokens.size(); ++t) {
        const XmlToken& token = tokens[t];
        if (token.kind == XmlToken::Open) {
            open.emplace_back(t, PreservesSpace(token.text));
        } else if (token.kind == XmlToken::Close && !open.empty()) {
            if (open.back().second) ends[open.back().first] = t;
            open.pop_back();
        } else if (!open.empty() && ((token.kind == XmlToken::Text && !TrimBlanks(token.text).empty()) ||
                                     (token.kind == XmlToken::Other && token.text.starts_with("<![CDATA[")))) {
            open.back().second = true;
        }
    }
    for (const auto& [start, kept] : open)
        if (kept) ends[start] = tokens.size() - 1;
    return ends;
}

}  // namespace

size_t FormatOutputLimit(size_t inputSize) { return 16 * inputSize + (64u << 20); }

std::string IndentUnit(const EditorView& view) {
    if (view.Call(SCI_GETUSETABS)) return "\t";
    // An indentation width of 0 tells the control to indent by the tab width.
    sptr_t width = view.Call(SCI_GETINDENT);
    if (width <= 0) width = view.Call(SCI_GETTABWIDTH);
    return std::string(static_cast<size_t>(std::max<sptr_t>(1, width)), ' ');
}

bool FormatJson(std::string_view input, std::string& output, bool pretty, std::string_view unit,
                std::string_view eol, FormatRefusal* why) {
    output.clear();
    // A dry run first: a refused text costs no output, however deep it nests.
    JsonMeasure measure;
    int depth = 0;
    FormatRefusal refusal = FormatRefusal::None;
    if (!LayOutJson(input, measure, pretty, unit, eol, depth)) refusal = FormatRefusal::NotWellFormed;
    else if (pretty && depth > kFormatMaxDepth) refusal = FormatRefusal::TooDeep;
    else if (pretty && measure.size > FormatOutputLimit(input.size())) refusal = FormatRefusal::TooLarge;
    if (why) *why = refusal;
    if (refusal != FormatRefusal::None) return false;
    output.reserve(measure.size);
    JsonText text{output};
    return LayOutJson(input, text, pretty, unit, eol, depth);
}

bool XmlTokens(std::string_view input, std::vector<XmlToken>& tokens) {
    tokens.clear();
    const size_t n = input.size();
    size_t i = 0;
    while (i < n) {
        XmlToken token;
        size_t next = 0;
        if (input[i] != '<') {
            next = std::min(input.find('<', i), n);
            token.kind = XmlToken::Text;
        } else if (Span(input, i, "<!--", "-->", next) || Span(input, i, "<![CDATA[", "]]>", next) ||
                   Span(input, i, "<?", "?>", next)) {
            token.kind = XmlToken::Other;
        } else {
            // The first ">" outside quotes and outside the brackets of a declaration's internal subset.
            char quote = 0;
            int brackets = 0;
            size_t j = i + 1;
            for (; j < n; ++j) {
                const char c = input[j];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '[') {
                    ++brackets;
                } else if (c == ']') {
                    --brackets;
                } else if (c == '>' && brackets < 1) {
                    break;
                }
            }
            if (j >= n) return false;
            next = j + 1;
            const std::string_view tag = input.substr(i, next - i);
            size_t nameStart = 1;
            if (tag.size() > 1 && tag[1] == '!') {
                token.kind = XmlToken::Other;
            } else if (tag.size() > 1 && tag[1] == '/') {
                token.kind = XmlToken::Close;
                nameStart = 2;
            } else if (tag.size() >= 2 && tag[tag.size() - 2] == '/') {
                token.kind = XmlToken::SelfClosing;
            } else {
                token.kind = XmlToken::Open;
            }
            size_t nameEnd = nameStart;
            while (nameEnd < tag.size() && !IsBlank(tag[nameEnd]) && tag[nameEnd] != '/' && tag[nameEnd] != '>')
                ++nameEnd;
            token.name = tag.substr(nameStart, nameEnd - nameStart);
        }
        token.text = input.substr(i, next - i);
        tokens.push_back(token);
        i = next;
    }
    return true;
}

bool FormatXml(std::string_view input, std::string& output, bool pretty, std::string_view unit,
               std::string_view eol, FormatRefusal* why) {
    std::vector<XmlToken> tokens;
    const FormatRefusal refusal = XmlTokens(input, tokens)
                                      ? CheckXml(tokens, pretty, unit, eol, FormatOutputLimit(input.size()))
                                      : FormatRefusal::NotWellFormed;
    if (why) *why = refusal;
    if (refusal != FormatRefusal::None) return false;
    const std::vector<size_t> kept = KeptElements(tokens);
    output.clear();
    output.reserve(input.size() + input.size() / 4);
    bool first = true;
    int depth = 0;
    auto startLine = [&] {
        if (first) {
            first = false;
        } else {
            NewLine(output, unit, eol, depth);
        }
    };
    auto kindAt = [&](size_t index) { return tokens[index].kind; };
    for (size_t t = 0; t < tokens.size(); ++t) {
        const XmlToken& token = tokens[t];
        if (kept[t] != kNone) {
            // The whole element as it stands, from its start tag through its end tag.
            const XmlToken& last = tokens[kept[t]];
            if (pretty) startLine();
            first = false;
            output.append(token.text.data(), static_cast<size_t>(last.text.data() + last.text.size() - token.text.data()));
            t = kept[t];
            continue;
        }
        if (token.kind == XmlToken::Text) {
            // Text outside every element: it has a line of its own.
            const std::string_view trimmed = TrimBlanks(token.text);
            if (trimmed.empty()) continue;
            if (!pretty) {
                output.append(token.text);
                first = false;
                continue;
            }
            startLine();
            output.append(trimmed);
            continue;
        }
        if (!pretty) {
            output.append(token.text);
            first = false;
            continue;
        }
        switch (token.kind) {
        case XmlToken::Open:
            startLine();
            output.append(token.text);
            ++depth;
            break;
        case XmlToken::Close: {
            depth = std::max(0, depth - 1);
            const bool emptyElement = t > 0 && kindAt(t - 1) == XmlToken::Open;
            if (emptyElement) {
                output.append(token.text);
                first = false;
            } else {
                startLine();
                output.append(token.text);
            }
            break;
        }
        default:
            startLine();
            output.append(token.text);
            break;
        }
    }
    return true;
}

}  // namespace ted
