// JSON and XML formatting: pretty-printing and minifying, as text transforms of the text tools.
#pragma once
#include <string>
#include <string_view>

class EditorView;

namespace ted {
// A tab when the view indents with tabs, else the view's indentation width in spaces (the tab width
// when the view has none of its own; at least one).
std::string IndentUnit(const EditorView& view);
// The input formatted into output (pretty, or minified), indented by the unit and broken by eol;
// false when the input is not well-formed. Format.JsonPretty and Format.JsonMinify (1244, 1245).
bool FormatJson(std::string_view input, std::string& output, bool pretty, std::string_view unit,
                std::string_view eol);
// The same for XML: Format.XmlPretty and Format.XmlMinify (1246, 1247).
bool FormatXml(std::string_view input, std::string& output, bool pretty, std::string_view unit,
               std::string_view eol);
}  // namespace ted
