// The text encoders and decoders of the text tools: URL, HTML, hex, string escapes and
// quoted-printable. Each takes bytes and gives new bytes; none refuses.
#pragma once
#include <string>
#include <string_view>

namespace ted {
std::string UrlEncode(std::string_view bytes);       // Code.UrlEncode (1222)
std::string UrlDecode(std::string_view bytes);       // Code.UrlDecode (1223)
std::string HtmlEncode(std::string_view bytes);      // Code.HtmlEncode (1224)
std::string HtmlDecode(std::string_view bytes);      // Code.HtmlDecode (1225)
std::string HexEncode(std::string_view bytes);       // Code.HexEncode (1226)
// Code.CEscape (1229) and, with json, Code.JsonEscape (1231).
std::string EscapeString(std::string_view bytes, bool json);
// Code.CUnescape, Code.JsonUnescape and Code.UnicodeUnescape (1230, 1232, 1234).
std::string Unescape(std::string_view bytes);
std::string UnicodeEscape(std::string_view bytes);   // Code.UnicodeEscape (1233)
std::string QpEncode(std::string_view bytes);        // Code.QPEncode (1235)
std::string QpDecode(std::string_view bytes);        // Code.QPDecode (1236)

// The value of a hex digit of either case, or -1 for any other byte.
int HexDigitValue(char c);
}  // namespace ted
