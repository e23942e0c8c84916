// JSON and XML formatting: pretty-printing and minifying, as text transforms of the text tools.
// Neither formatter parses its language fully: both walk a flat stream of tokens, keep every string,
// comment and piece of markup byte for byte, and only move white space and line breaks; minified JSON
// alone drops its comments.
#pragma once
#include <string>
#include <string_view>
#include <vector>

class EditorView;
namespace dialogs {
struct Progress;
}

namespace ted {

// Why a formatter refused its input. Both check the whole input before they write anything, and
// refuse nesting deeper than kFormatMaxDepth and, when pretty, output larger than FormatOutputLimit:
// each indented line repeats its depth, so a deeply nested text would grow with the square of its
// depth. Stopped: the progress record given asked the formatter to stop.
enum class FormatRefusal { None, NotWellFormed, TooDeep, TooLarge, Stopped };
constexpr int kFormatMaxDepth = 1000;
// The most bytes a pretty layout of an input of this size may take: 16 times the input, plus 64 MiB.
size_t FormatOutputLimit(size_t inputSize);

// One piece of an XML text: its bytes exactly as in the input and, for tags, the tag's name.
struct XmlToken {
    enum Kind { Text = 0, Open = 1, Close = 2, SelfClosing = 3, Other = 4 };
    Kind kind = Text;
    std::string_view text;
    std::string_view name;
};

// A tab when the view indents with tabs, else the view's indentation width in spaces (the tab width
// when the view has none of its own; at least one).
std::string IndentUnit(const EditorView& view);
// The input formatted into output (pretty, or minified), indented by the unit and broken by eol;
// false when a string is not closed, the brackets do not balance or the bounds above are passed,
// with the reason in *why when given. Format.JsonPretty and Format.JsonMinify (1244, 1245).
// Both formatters walk the input a few times, in time linear in it, and hold nothing of it beyond
// the output but a few words per open element. Given a progress record, they set its total, add the
// bytes walked to done, and stop soon after cancelled is set.
bool FormatJson(std::string_view input, std::string& output, bool pretty, std::string_view unit,
                std::string_view eol, FormatRefusal* why = nullptr, dialogs::Progress* progress = nullptr);
// Cuts the input into text, tags and other markup (comments, CDATA sections, processing
// instructions, declarations); false when a tag has no closing ">". The tokens point into the input.
bool XmlTokens(std::string_view input, std::vector<XmlToken>& tokens);
// The token at pos, which moves past it; false at the end of the input, and (failed set) at a tag
// without its ">".
bool NextXmlToken(std::string_view input, size_t& pos, XmlToken& token, bool& failed);
// The same as FormatJson for XML: Format.XmlPretty and Format.XmlMinify (1246, 1247). White space
// alone between markup is dropped in both styles. Refused as not well-formed: a tag without its ">",
// an end tag that does not close the innermost open element, an element never closed.
bool FormatXml(std::string_view input, std::string& output, bool pretty, std::string_view unit,
               std::string_view eol, FormatRefusal* why = nullptr, dialogs::Progress* progress = nullptr);
}  // namespace ted
