// User-interface translations from gettext ".po" files, and placeholder substitution.
#pragma once
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// The language tag of the loaded translation; empty when the program runs in English.
const std::wstring& UiLanguageCode();

void LoadTranslations(const std::wstring& languageTag);
// Whether a translation is loaded (by LoadTranslations or LoadPoFile): some texts may not be English.
bool TranslationLoaded();
// The translation of an English text, or the text itself.
const wchar_t* Tr(const wchar_t* english);
std::wstring Substitute(std::wstring_view pattern, const std::vector<std::wstring>& args);

struct LanguageEntry {
    std::wstring tag;
    std::wstring displayName;
};
std::vector<LanguageEntry> AvailableLanguages();
std::vector<std::wstring> LanguageFolders();
// Whether the text is a language tag: letters, digits, "-" and "_" only (at most 32 of them).
bool IsLanguageTag(std::wstring_view tag);
// The translation file of the tag in the language folders; empty when there is none or the text is no tag.
std::wstring FindPoFile(const std::wstring& tag);
bool LoadPoFile(const std::wstring& path);
std::string PoUnescape(std::string_view quoted);
std::vector<std::wstring_view> PrintfConversions(std::wstring_view text);
std::vector<int> PlaceholderNumbers(std::wstring_view text);
bool TranslationFits(std::wstring_view english, std::wstring_view translated);

namespace translate_detail {
inline std::wstring ArgText(const std::wstring& s) { return s; }
inline std::wstring ArgText(std::wstring_view s) { return std::wstring(s); }
inline std::wstring ArgText(const wchar_t* s) { return s ? std::wstring(s) : std::wstring(); }
template <typename T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
std::wstring ArgText(T v) {
    return std::to_wstring(v);
}
}  // namespace translate_detail

// Translates an English text and fills its "{0}", "{1}" ... placeholders with the arguments.
template <typename... Args>
std::wstring Format(const wchar_t* english, const Args&... args) {
    return Substitute(Tr(english), std::vector<std::wstring>{translate_detail::ArgText(args)...});
}
