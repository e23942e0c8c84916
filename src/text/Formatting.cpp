#include "text/Formatting.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "dialogs/Progress.h"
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

// Where a layout goes: the text itself, or only its size and last byte, for the dry run that checks
// the whole input and measures the output before anything is written.
struct TextSink {
    std::string& out;
    void Put(char c) { out += c; }
    void Put(std::string_view s) { out.append(s); }
    void Line(std::string_view unit, std::string_view eol, int depth) { NewLine(out, unit, eol, depth); }
    bool Empty() const { return out.empty(); }
    char Last() const { return out.back(); }
};
struct MeasureSink {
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

// How far a walk over the input got, told to the progress record every so often, and whether the
// record asks the walk to stop.
class Walk {
public:
    Walk(dialogs::Progress* progress, size_t inputSize, int passes) : progress_(progress) {
        if (progress_) progress_->total = static_cast<uint64_t>(inputSize) * static_cast<uint64_t>(passes);
    }
    // At position i of the input in the current pass: false once the walk is to stop.
    bool At(size_t i) {
        if (!progress_ || i - told_ < kStep) return !stopped_;
        progress_->done += i - told_;
        told_ = i;
        stopped_ = progress_->cancelled.load();
        return !stopped_;
    }
    // The end of a pass over n bytes.
    void PassDone(size_t n) {
        if (progress_ && n > told_) progress_->done += n - told_;
        told_ = 0;
    }
    bool Stopped() const { return stopped_; }

private:
    static constexpr size_t kStep = 1u << 20;
    dialogs::Progress* progress_;
    size_t told_ = 0;
    bool stopped_ = false;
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
                int& maxDepth, Walk& walk) {
    int depth = 0;
    maxDepth = 0;
    // White space (or a dropped comment) stood since the last byte written: two words it separated
    // keep one space between them, so "[1 2]" does not become "[12]".
    bool gap = false;
    const size_t n = input.size();
    for (size_t i = 0; i < n;) {
        if (!walk.At(i)) return false;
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
    walk.PassDone(n);
    return depth == 0;
}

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

// The name of the start tag at the position.
std::string_view OpenNameAt(std::string_view input, size_t at) {
    size_t end = at + 1;
    while (end < input.size() && !IsBlank(input[end]) && input[end] != '/' && input[end] != '>') ++end;
    return input.substr(at + 1, end - at - 1);
}

// The first pass over an XML text: whether its tags nest (every end tag closes the innermost open
// element, and none stays open), how deep they go, the most bytes a pretty layout of them can take
// (each token on a line of its own at its depth), and which elements are written as they stand, one
// bit for each start tag in order. Such an element has text or a CDATA section among its own
// children (mixed content, where every space and line break is part of the text), or sets
// xml:space="preserve": xmllint --format leaves these alone too. Beside the bits, what is held is
// one word for each element open at a time.
FormatRefusal PlanXml(std::string_view input, bool pretty, std::string_view unit, std::string_view eol,
                      std::vector<bool>& kept, Walk& walk) {
    struct OpenTag {
        uint32_t at;     // where the start tag begins
        uint32_t index;  // its number among the start tags
    };
    if (input.size() > UINT32_MAX) return FormatRefusal::TooLarge;
    std::vector<OpenTag> open;
    size_t size = 0;
    bool tooDeep = false;
    bool failed = false;
    XmlToken token;
    for (size_t pos = 0; NextXmlToken(input, pos, token, failed);) {
        if (!walk.At(pos)) return FormatRefusal::Stopped;
        size += token.text.size() + eol.size() + open.size() * unit.size();
        if (token.kind == XmlToken::Open) {
            open.push_back({static_cast<uint32_t>(token.text.data() - input.data()), static_cast<uint32_t>(kept.size())});
            kept.push_back(PreservesSpace(token.text));
            if (open.size() > static_cast<size_t>(kFormatMaxDepth)) tooDeep = true;
        } else if (token.kind == XmlToken::Close) {
            if (open.empty() || OpenNameAt(input, open.back().at) != token.name) return FormatRefusal::NotWellFormed;
            open.pop_back();
        } else if (!open.empty() && ((token.kind == XmlToken::Text && !TrimBlanks(token.text).empty()) ||
                                     (token.kind == XmlToken::Other && token.text.starts_with("<![CDATA[")))) {
            kept[open.back().index] = true;
        }
    }
    walk.PassDone(input.size());
    if (failed || !open.empty()) return FormatRefusal::NotWellFormed;
    if (pretty && tooDeep) return FormatRefusal::TooDeep;
    if (pretty && size > FormatOutputLimit(input.size())) return FormatRefusal::TooLarge;
    return FormatRefusal::None;
}

// The second pass (and the third): the layout of a text that PlanXml passed, into the sink.
template <typename Sink>
void LayOutXml(std::string_view input, const std::vector<bool>& kept, Sink& output, bool pretty,
               std::string_view unit, std::string_view eol, Walk& walk) {
    bool first = true;
    int depth = 0;
    auto startLine = [&] {
        if (first) {
            first = false;
        } else {
            output.Line(unit, eol, depth);
        }
    };
    size_t opened = 0;  // start tags met so far
    int before = -1;    // the kind of the token before, blank text included
    XmlToken token;
    bool failed = false;
    for (size_t pos = 0; NextXmlToken(input, pos, token, failed);) {
        if (!walk.At(pos)) return;
        const int previous = std::exchange(before, token.kind);
        if (token.kind == XmlToken::Open && kept[opened++]) {
            // The whole element as it stands, from its start tag through its end tag.
            const size_t at = static_cast<size_t>(token.text.data() - input.data());
            for (size_t inside = 1; inside > 0 && NextXmlToken(input, pos, token, failed);) {
                if (token.kind == XmlToken::Open) {
                    ++inside;
                    ++opened;
                } else if (token.kind == XmlToken::Close) {
                    --inside;
                }
            }
            if (pretty) startLine();
            first = false;
            output.Put(input.substr(at, pos - at));
            before = XmlToken::Close;
            continue;
        }
        if (token.kind == XmlToken::Text) {
            // Text outside every element: it has a line of its own.
            const std::string_view trimmed = TrimBlanks(token.text);
            if (trimmed.empty()) continue;
            if (!pretty) {
                output.Put(token.text);
                first = false;
                continue;
            }
            startLine();
            output.Put(trimmed);
            continue;
        }
        if (!pretty) {
            output.Put(token.text);
            first = false;
            continue;
        }
        switch (token.kind) {
        case XmlToken::Open:
            startLine();
            output.Put(token.text);
            ++depth;
            break;
        case XmlToken::Close:
            depth = std::max(0, depth - 1);
            if (previous == XmlToken::Open) {
                // An empty element: its end tag follows its start tag at once.
                output.Put(token.text);
                first = false;
            } else {
                startLine();
                output.Put(token.text);
            }
            break;
        default:
            startLine();
            output.Put(token.text);
            break;
        }
    }
    walk.PassDone(input.size());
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
                std::string_view eol, FormatRefusal* why, dialogs::Progress* progress) {
    output.clear();
    Walk walk(progress, input.size(), 2);
    // A dry run first: a refused text costs no output, however deep it nests.
    MeasureSink measure;
    int depth = 0;
    FormatRefusal refusal = FormatRefusal::None;
    if (!LayOutJson(input, measure, pretty, unit, eol, depth, walk))
        refusal = walk.Stopped() ? FormatRefusal::Stopped : FormatRefusal::NotWellFormed;
    else if (pretty && depth > kFormatMaxDepth) refusal = FormatRefusal::TooDeep;
    else if (pretty && measure.size > FormatOutputLimit(input.size())) refusal = FormatRefusal::TooLarge;
    if (refusal == FormatRefusal::None) {
        output.reserve(measure.size);
        TextSink text{output};
        if (!LayOutJson(input, text, pretty, unit, eol, depth, walk)) refusal = FormatRefusal::Stopped;
    }
    if (why) *why = refusal;
    if (refusal == FormatRefusal::None) return true;
    output.clear();
    output.shrink_to_fit();
    return false;
}

bool NextXmlToken(std::string_view input, size_t& pos, XmlToken& token, bool& failed) {
    const size_t n = input.size();
    const size_t i = pos;
    if (i >= n) return false;
    token = XmlToken();
    size_t next = 0;
    if (input[i] != '<') {
        next = std::min(input.find('<', i), n);
        token.kind = XmlToken::Text;
    } else if (Span(input, i, "<!--", "-->", next) || Span(input, i, "<![CDATA[", "]]>", next) ||
               Span(input, i, "<?", "?>", next)) {
        token.kind = XmlToken::Other;
    } else {
        // The first ">" outside quotes and outside the brackets of a declaration's internal subset. In
        // the subset, comments and processing instructions are passed over whole: a quote, a bracket or
        // a "]>" in them is text.
        char quote = 0;
        int brackets = 0;
        size_t j = i + 1;
        for (; j < n; ++j) {
            const char c = input[j];
            size_t skipped = 0;
            if (quote) {
                if (c == quote) quote = 0;
            } else if (brackets > 0 && c == '<' &&
                       (Span(input, j, "<!--", "-->", skipped) || Span(input, j, "<?", "?>", skipped))) {
                j = skipped - 1;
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
        if (j >= n) {
            failed = true;
            return false;
        }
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
    pos = next;
    return true;
}

bool XmlTokens(std::string_view input, std::vector<XmlToken>& tokens) {
    tokens.clear();
    bool failed = false;
    XmlToken token;
    for (size_t pos = 0; NextXmlToken(input, pos, token, failed);) tokens.push_back(token);
    return !failed;
}

bool FormatXml(std::string_view input, std::string& output, bool pretty, std::string_view unit,
               std::string_view eol, FormatRefusal* why, dialogs::Progress* progress) {
    output.clear();
    Walk walk(progress, input.size(), 3);
    std::vector<bool> kept;
    FormatRefusal refusal = PlanXml(input, pretty, unit, eol, kept, walk);
    if (refusal == FormatRefusal::None) {
        // Measured first, so that the output takes exactly its size.
        MeasureSink measure;
        LayOutXml(input, kept, measure, pretty, unit, eol, walk);
        if (!walk.Stopped()) {
            output.reserve(measure.size);
            TextSink text{output};
            LayOutXml(input, kept, text, pretty, unit, eol, walk);
        }
        if (walk.Stopped()) refusal = FormatRefusal::Stopped;
    }
    if (why) *why = refusal;
    if (refusal == FormatRefusal::None) return true;
    output.clear();
    output.shrink_to_fit();
    return false;
}

}  // namespace ted
