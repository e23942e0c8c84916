/*
 * Swaps English texts for translations read from .po files. LoadTranslations picks a language,
 * finds its file in the language folders and lets PoParser fill one process-wide table; Tr looks
 * texts up there and falls back to the English it was given. An entry is stored only when its
 * printf conversions and {n} placeholders agree with the English, so the same arguments fit both
 * texts. The table has no lock, so loading must not overlap with a lookup on another thread.
 */
#include "base/Translate.h"

#include <windows.h>

#include <algorithm>
#include <unordered_map>

#include "base/Settings.h"
#include "base/Text.h"

namespace {

// Together with std::equal_to<> this lets the table be searched by a view without building a
// std::wstring; the standard guarantees that a string and a view of equal text hash alike.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::wstring_view s) const { return std::hash<std::wstring_view>{}(s); }
};
using TranslationTable = std::unordered_map<std::wstring, std::wstring, TextHash, std::equal_to<>>;

// Written only by LoadTranslations during start-up; read-only afterwards.
TranslationTable& Table() {
    static TranslationTable table;
    return table;
}

std::wstring& LanguageCode() {
    static std::wstring code;
    return code;
}

// Matches "en" and tags such as "en-GB", in either case, but not a longer code that merely begins
// with "en".
bool IsEnglish(std::wstring_view tag) {
    if (tag.size() == 2 && EqualsNoCase(tag, L"en")) return true;
    return tag.size() >= 3 && EqualsNoCase(tag.substr(0, 3), L"en-");
}

std::vector<std::wstring> PreferredUiLanguages() {
    ULONG count = 0, size = 0;
    // The first call only asks for the buffer size, the second fills the buffer.
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) return {};
    std::wstring buffer(size, L'\0');
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, buffer.data(), &size)) return {};
    std::vector<std::wstring> tags;
    // The names lie end to end, each closed by a zero, with one more zero after the last:
    // "de-DE\0fr-FR\0\0" gives two tags.
    for (size_t p = 0; p < buffer.size() && buffer[p];) {
        size_t e = buffer.find(L'\0', p);
        if (e == std::wstring::npos) e = buffer.size();
        tags.push_back(buffer.substr(p, e - p));
        p = e + 1;
    }
    return tags;
}

// Collects one .po entry at a time from the lines fed to it and stores it in Table() once the
// entry is known to be complete.
struct PoParser {
    std::string context, english, translation;
    // The string that following quoted lines are appended to; null while the lines belong to a
    // part that is not kept.
    std::string* extending = nullptr;
    bool fuzzy = false;
    // Set once a msgstr has been seen, so the next comment, msgctxt or msgid starts a new entry
    // even without a blank line between.
    bool hasTranslation = false;

    void Finish() {
        // An empty msgid is the file's header entry. Fuzzy or untranslated entries are left out
        // too, so Tr shows their English.
        if (!english.empty() && !translation.empty() && !fuzzy) {
            std::wstring key = ToWide(english);
            // Context and text are joined by the character 4, so the same English can have a
            // different translation in each context.
            if (!context.empty()) key = ToWide(context) + L'\x0004' + key;
            std::wstring value = ToWide(translation);
            if (TranslationFits(key, value)) Table()[key] = std::move(value);
        }
        context.clear();
        english.clear();
        translation.clear();
        extending = nullptr;
        fuzzy = false;
        hasTranslation = false;
    }

    void Line(std::string_view line) {
        size_t b = 0, e = line.size();
        while (b < e && (line[b] == ' ' || line[b] == '\t')) ++b;
        while (e > b && (line[e - 1] == ' ' || line[e - 1] == '\t' || line[e - 1] == '\r')) --e;
        line = line.substr(b, e - b);
        if (line.empty()) {
            Finish();
            return;
        }
        if (line[0] == '#') {
            // A comment after a msgstr belongs to the next entry; without closing the old one
            // first, a "#, fuzzy" here would discard the finished translation above it.
            if (hasTranslation) Finish();
            if (line.size() > 4 && line.substr(0, 2) == "#," && line.find("fuzzy") != std::string_view::npos)
                fuzzy = true;
            return;
        }
        if (line[0] == '"') {
            if (extending) *extending += PoUnescape(line);
            return;
        }
        size_t quote = line.find('"');
        if (quote == std::string_view::npos) return;
        size_t space = line.find_first_of(" \t");
        std::string_view keyword = line.substr(0, space);
        if (keyword == "msgctxt" || keyword == "msgid") {
            if (hasTranslation) Finish();
            extending = keyword == "msgctxt" ? &context : &english;
        } else if (keyword == "msgstr" || keyword == "msgstr[0]") {
            hasTranslation = true;
            extending = &translation;
        } else {
            // Covers msgid_plural and msgstr[1] upwards: their text and continuation lines are
            // dropped, as only the first form is kept.
            extending = nullptr;
            if (keyword.size() >= 6 && keyword.substr(0, 6) == "msgstr") hasTranslation = true;
            return;
        }
        *extending += PoUnescape(line.substr(quote));
    }
};

}  // namespace

const std::wstring& UiLanguageCode() { return LanguageCode(); }

// Starts from an empty table each time, which ends the life of pointers Tr returned from it. An
// empty tag means the user's Windows languages, tried in order of preference.
void LoadTranslations(const std::wstring& languageTag) {
    Table().clear();
    LanguageCode().clear();
    std::vector<std::wstring> candidates;
    if (!languageTag.empty())
        candidates.push_back(languageTag);
    else
        candidates = PreferredUiLanguages();
    for (const std::wstring& candidate : candidates) {
        // English needs no file, so an English candidate ends the search and languages after it
        // are not tried.
        if (IsEnglish(candidate)) return;
        // The full tag goes first, then the part before the hyphen: "de-AT" tries de-AT.po, then
        // de.po.
        std::wstring tags[2] = {candidate, candidate.substr(0, candidate.find(L'-'))};
        for (const std::wstring& tag : tags) {
            std::wstring path = FindPoFile(tag);
            if (!path.empty() && LoadPoFile(path)) {
                LanguageCode() = tag;
                return;
            }
        }
    }
}

bool TranslationLoaded() { return !Table().empty(); }

// Returns either the argument itself or a pointer into the table, which holds until translations
// are loaded again. Null gives null.
const wchar_t* Tr(const wchar_t* english) {
    if (!english) return nullptr;
    const auto& table = Table();
    if (table.empty()) return english;
    auto it = table.find(std::wstring_view(english));  // no allocation
    return it == table.end() ? english : it->second.c_str();
}

// Replaces {n} in a single pass, so braces inside an inserted argument are not expanded again:
// "{0} of {1}" with "3" and "{0}" gives "3 of {0}".
std::wstring Substitute(std::wstring_view p, const std::vector<std::wstring>& args) {
    std::wstring out;
    out.reserve(p.size() + 32);
    size_t i = 0, n = p.size();
    while (i < n) {
        wchar_t c = p[i];
        if (c == L'{' && i + 1 < n) {
            size_t j = i + 1;
            int number = 0, digits = 0;
            while (j < n && digits < 3 && p[j] >= L'0' && p[j] <= L'9') {
                number = number * 10 + (p[j] - L'0');
                ++j;
                ++digits;
            }
            // A number without an argument stays as written: "{2}" with two arguments is copied
            // unchanged.
            if (digits > 0 && j < n && p[j] == L'}' && static_cast<size_t>(number) < args.size()) {
                out += args[static_cast<size_t>(number)];
                i = j + 1;
                continue;
            }
            // Only the brace is copied and scanning resumes right behind it, so "{{0}" gives a
            // brace followed by argument 0.
            out += L'{';
            ++i;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// The order matters: FindPoFile and AvailableLanguages let the data folder win over the folder
// beside the program. When both are the same folder it is listed once.
std::vector<std::wstring> LanguageFolders() {
    std::vector<std::wstring> folders{JoinPath(DataFolder(), L"lang")};
    std::wstring beside = JoinPath(ExeFolder(), L"lang");
    if (!EqualsNoCase(beside, folders[0])) folders.push_back(beside);
    return folders;
}

bool IsLanguageTag(std::wstring_view tag) {
    if (tag.empty() || tag.size() > 32) return false;
    for (wchar_t c : tag) {
        const bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
        if (!letter && !(c >= L'0' && c <= L'9') && c != L'-' && c != L'_') return false;
    }
    return true;
}

std::wstring FindPoFile(const std::wstring& tag) {
    // The tag names a file in the language folders and nothing else: "..\x" or "C:\x" is no tag.
    if (!IsLanguageTag(tag)) return {};
    for (const std::wstring& folder : LanguageFolders()) {
        std::wstring path = JoinPath(folder, tag + L".po");
        DWORD attr = GetFileAttributesW(path.c_str());
        if (attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY)) return path;
    }
    return {};
}

// Adds to the table without clearing it; a later entry with the same key replaces the earlier one.
// Returns false only when the file cannot be read, so a file without usable entries still counts
// as loaded.
bool LoadPoFile(const std::wstring& path) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    std::string_view text(bytes);
    // Left in place, the byte order mark would hide the keyword or "#" that begins the first line.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    PoParser parser;
    size_t p = 0;
    while (p <= text.size()) {
        size_t e = text.find('\n', p);
        if (e == std::string_view::npos) e = text.size();
        parser.Line(text.substr(p, e - p));
        p = e + 1;
    }
    // Stores the last entry when the file does not end in a blank line.
    parser.Finish();
    return true;
}

// Expects the opening quote at index 0 and stops at the first unescaped quote. A backslash before
// any character but n, r or t yields that character, which covers \" and \\.
std::string PoUnescape(std::string_view s) {
    std::string out;
    if (s.size() < 2) return out;
    for (size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') break;
        if (c == '\\' && i + 1 < s.size()) {
            char next = s[++i];
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
            continue;
        }
        out += c;
    }
    return out;
}

// Lists the conversions in order of appearance, as views into the given text that must not outlive
// it. "%d of %5.1f%%" gives "%d" and "%5.1f"; "%%" takes no argument and is skipped.
std::vector<std::wstring_view> PrintfConversions(std::wstring_view t) {
    std::vector<std::wstring_view> out;
    auto in = [](wchar_t c, const wchar_t* set) { return c != 0 && wcschr(set, c) != nullptr; };
    size_t i = 0, n = t.size();
    while (i < n) {
        if (t[i] != L'%') {
            ++i;
            continue;
        }
        if (i + 1 < n && t[i + 1] == L'%') {
            i += 2;
            continue;
        }
        size_t j = i + 1;
        while (j < n && in(t[j], L"-+ #0")) ++j;
        while (j < n && in(t[j], L"0123456789*")) ++j;
        if (j < n && t[j] == L'.') {
            ++j;
            while (j < n && in(t[j], L"0123456789*")) ++j;
        }
        while (j < n && in(t[j], L"hlLwIjzt0123456789")) ++j;
        if (j < n && in(t[j], L"diouxXeEfFgGaAcCsSpnZ")) {
            out.push_back(t.substr(i, j - i + 1));
            i = j + 1;
        } else {
            i = i + 1;
        }
    }
    return out;
}

// Reads placeholders by the same rule as Substitute, up to three digits, then sorts them and drops
// repeats.
std::vector<int> PlaceholderNumbers(std::wstring_view t) {
    std::vector<int> out;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] != L'{') continue;
        size_t j = i + 1;
        int number = 0, digits = 0;
        while (j < t.size() && digits < 3 && t[j] >= L'0' && t[j] <= L'9') {
            number = number * 10 + (t[j] - L'0');
            ++j;
            ++digits;
        }
        if (digits > 0 && j < t.size() && t[j] == L'}') out.push_back(number);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Printf arguments are taken by position, so those conversions must match in text and order.
// Placeholders carry their number and may move or repeat: "{0} of {1}" fits "{1}: {0}", but "%s
// %d" does not fit "%d %s".
bool TranslationFits(std::wstring_view english, std::wstring_view translated) {
    return PrintfConversions(english) == PrintfConversions(translated) &&
           PlaceholderNumbers(english) == PlaceholderNumbers(translated);
}

std::vector<LanguageEntry> AvailableLanguages() {
    std::vector<LanguageEntry> list;
    for (const std::wstring& folder : LanguageFolders()) {
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW(JoinPath(folder, L"*.po").c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE) continue;
        do {
            if (FileExtension(fd.cFileName) != L"po") continue;
            std::wstring tag = FileStem(fd.cFileName);
            if (!IsLanguageTag(tag)) continue;
            // The same tag in a later folder is skipped, matching the file FindPoFile would pick.
            bool known = std::any_of(list.begin(), list.end(), [&](const LanguageEntry& e) { return EqualsNoCase(e.tag, tag); });
            if (known) continue;
            wchar_t name[170] = {};
            // The language's name in that language, or the bare tag when Windows gives none.
            std::wstring display = GetLocaleInfoEx(tag.c_str(), LOCALE_SNATIVEDISPLAYNAME, name, 170) > 0 ? name : tag;
            list.push_back({tag, display});
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    std::stable_sort(list.begin(), list.end(), [](const LanguageEntry& a, const LanguageEntry& b) {
        return _wcsicmp(a.displayName.c_str(), b.displayName.c_str()) < 0;
    });
    return list;
}
