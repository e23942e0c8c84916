#include "text/Codecs.h"

#include "text/Transform.h"

namespace ted {
namespace {

std::string NotYet(const wchar_t* what, std::string_view bytes) {
    NotAvailableYet(nullptr, what);
    return std::string(bytes);
}

}  // namespace

std::string UrlEncode(std::string_view bytes) { return NotYet(L"URL encoding", bytes); }
std::string UrlDecode(std::string_view bytes) { return NotYet(L"URL decoding", bytes); }
std::string HtmlEncode(std::string_view bytes) { return NotYet(L"HTML encoding", bytes); }
std::string HtmlDecode(std::string_view bytes) { return NotYet(L"HTML decoding", bytes); }
std::string HexEncode(std::string_view bytes) { return NotYet(L"Hex encoding", bytes); }
std::string EscapeString(std::string_view bytes, bool) { return NotYet(L"String escaping", bytes); }
std::string Unescape(std::string_view bytes) { return NotYet(L"String unescaping", bytes); }
std::string UnicodeEscape(std::string_view bytes) { return NotYet(L"Unicode escaping", bytes); }
std::string QpEncode(std::string_view bytes) { return NotYet(L"Quoted-printable encoding", bytes); }
std::string QpDecode(std::string_view bytes) { return NotYet(L"Quoted-printable decoding", bytes); }

}  // namespace ted
