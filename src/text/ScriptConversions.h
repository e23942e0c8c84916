// The width, kana and Chinese script conversions of the text tools.
#pragma once
#include <string>
#include <string_view>

namespace ted {
// The text mapped by the system with one LCMapStringEx flag in the locale (null: the user's);
// a mapping that fails gives the text back unchanged. Convert.FullWidth ... Convert.Traditional
// (1237-1242).
std::string MapString(std::string_view text, unsigned flags, const wchar_t* locale);

// The system's mapping as MapString calls it: LCMapStringEx's locale, flags, source and destination
// (a null destination with capacity 0 asks for the size). Tests put their own in its place; null
// restores the system's.
using LocaleMapper = int (*)(const wchar_t* locale, unsigned flags, const wchar_t* source, int length,
                             wchar_t* destination, int capacity);
void SetLocaleMapperForTests(LocaleMapper mapper);
}  // namespace ted
