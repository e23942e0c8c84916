/*
 * Text goes from UTF-8 to UTF-16, through the current mapper, and back to UTF-8. The mapper is a
 * process-wide pointer that starts at the system's function and can be swapped. Each early exit
 * returns the input bytes, so a caller cannot tell a failed mapping from one that changed nothing.
 */
#include "text/ScriptConversions.h"

#include <windows.h>

#include <climits>

#include "base/Text.h"

namespace ted {
namespace {

int SystemMapper(const wchar_t* locale, unsigned flags, const wchar_t* source, int length, wchar_t* destination,
                 int capacity) {
    return LCMapStringEx(locale, flags, source, length, destination, capacity, nullptr, nullptr, 0);
}

LocaleMapper g_mapper = SystemMapper;

}  // namespace

void SetLocaleMapperForTests(LocaleMapper mapper) { g_mapper = mapper ? mapper : SystemMapper; }

std::string MapString(std::string_view text, unsigned flags, const wchar_t* locale) {
    const std::wstring wide = ToWide(text);
    // The system takes the length as an int: a text beyond that is left as it is.
    if (wide.empty() || wide.size() > static_cast<size_t>(INT_MAX)) return std::string(text);
    const int length = static_cast<int>(wide.size());
    // The size is asked first because a mapping can change the length.
    const int size = g_mapper(locale, flags, wide.data(), length, nullptr, 0);
    if (size <= 0) return std::string(text);
    std::wstring mapped(static_cast<size_t>(size), L'\0');
    const int written = g_mapper(locale, flags, wide.data(), length, mapped.data(), size);
    if (written <= 0) return std::string(text);
    mapped.resize(static_cast<size_t>(written));
    return ToUtf8(mapped);
}

}  // namespace ted
