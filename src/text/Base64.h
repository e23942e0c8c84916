// Base64 coding and hex decoding of text, as text transforms of the text tools.
#pragma once
#include <string>
#include <string_view>

namespace ted {
// Code.Base64Encode (1220).
std::string Base64Encode(std::string_view bytes);
// Code.Base64Decode (1221): false, with a notice, for text that is not Base64.
bool Base64Decode(std::string& text);
// Code.HexDecode (1227): false, with a notice, for text that is not hex.
bool HexDecode(std::string& text);
}  // namespace ted
