/*
 * Builds the process-wide list of languages, decides which one a file gets, and makes the lexer
 * object that colours it. Load fills the list from three fixed entries and the built-in table,
 * applies the user's overrides to each, then lets Reindex derive the two lookup maps and the
 * sorted menu order. ForFile reads those maps first and inspects the first line only when they
 * give no answer. The maps and the sorted list hold plain pointers into the owning list. MakeLexer
 * asks a separate table of self-registered lexers before it turns to Lexilla.
 */
#include "document/Languages.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "scintilla/ILexer.h"
#include "lexilla/Lexilla.h"
#include "base/IniFile.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/LanguageTable.h"

// The other three containers point into the objects owned here, so Reindex must follow any change
// to this list.
std::vector<std::unique_ptr<Language>> Languages::all;
std::vector<Language*> Languages::sorted;
std::unordered_map<std::wstring, Language*> Languages::byExtension;
std::unordered_map<std::wstring, Language*> Languages::byFileName;

namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only A-Z are folded; bytes of multi-byte UTF-8 characters must match exactly.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// Table rows mark absent texts with null, which std::string must not be constructed from.
std::string Utf8OrEmpty(const char* text) { return text ? std::string(text) : std::string(); }

std::unique_ptr<Language> FixedLanguage(const char* id, const wchar_t* name, const char* lexer,
                                        const wchar_t* extensions, const wchar_t* fileNames) {
    auto lang = NewLanguage();
    lang->id = id;
    lang->displayName = Tr(name);
    lang->lexer = lexer;
    lang->extensions = SplitList(extensions, true);
    lang->fileNames = SplitList(fileNames, false);
    // Normal Text has an empty lexer name and so keeps a null style row.
    if (!lang->lexer.empty()) lang->lexerStyles = FindLexerStyles(lang->lexer);
    return lang;
}

// Interpreter texts of a "#!" line and the language each names, asked in this order.
struct ShebangRow {
    const char* interpreter;
    const char* language;
};
// Matching is by substring of the lower-cased line, hence "rscript". The slash in "/sh" matters:
// "#!/usr/bin/tclsh" contains "sh" but not "/sh", so it gets past that row and reaches "tclsh".
constexpr ShebangRow kShebangs[] = {
    {"python", "python"}, {"node", "javascript"}, {"bash", "bash"}, {"zsh", "bash"},    {"/sh", "bash"},
    {"perl", "perl"},     {"ruby", "ruby"},       {"lua", "lua"},   {"php", "php"},     {"pwsh", "powershell"},
    {"tclsh", "tcl"},     {"wish", "tcl"},        {"julia", "julia"}, {"rscript", "r"},
};

}  // namespace

std::unique_ptr<Language> NewLanguage() { return std::make_unique<Language>(); }

// For example, " .TXT ;;md" as an extension list gives "txt" and "md": the blanks and the dot go,
// and the empty middle item is dropped.
std::vector<std::wstring> SplitList(const wchar_t* text, bool extensionList) {
    std::vector<std::wstring> out;
    if (!text) return out;
    std::wstring_view rest(text);
    while (true) {
        size_t semi = rest.find(L';');
        // Without a further semicolon the position is npos, and substr then takes the whole
        // remainder as the last item.
        std::wstring_view chunk = rest.substr(0, semi);
        size_t b = 0, e = chunk.size();
        while (b < e && iswspace(chunk[b])) ++b;
        while (e > b && iswspace(chunk[e - 1])) --e;
        std::wstring item = Lower(std::wstring(chunk.substr(b, e - b)));
        if (extensionList && !item.empty() && item[0] == L'.') item.erase(0, 1);
        if (!item.empty()) out.push_back(std::move(item));
        if (semi == std::wstring_view::npos) break;
        rest.remove_prefix(semi + 1);
    }
    return out;
}

void ParseLexerProperties(const char* text, LexerProperties& out) {
    if (!text) return;
    std::string_view rest(text);
    while (true) {
        size_t semi = rest.find(';');
        std::string_view chunk = rest.substr(0, semi);
        // Only the first "=" splits, so "a=b=c" gives key "a" and value "b=c"; an item without "="
        // is skipped.
        size_t eq = chunk.find('=');
        if (!chunk.empty() && eq != std::string_view::npos)
            out.emplace_back(Trim(chunk.substr(0, eq)), Trim(chunk.substr(eq + 1)));
        if (semi == std::string_view::npos) break;
        rest.remove_prefix(semi + 1);
    }
}

void Language::ApplyUserSettings(const IniFile& settings) {
    const std::wstring section = L"Language." + ToWide(id);
    if (settings.Entries(section).empty()) return;
    // Runs the setter only for a key that is present, so an absent key leaves the built-in value
    // alone.
    auto value = [&](const std::wstring& key, auto apply) {
        if (settings.Has(section, key)) apply(settings.GetString(section, key, L""));
    };
    value(L"Extensions", [this](const std::wstring& v) { extensions = SplitList(v.c_str(), true); });
    value(L"FileNames", [this](const std::wstring& v) { fileNames = SplitList(v.c_str(), false); });
    // Setting names count from 1 and the array from 0: Keywords1 fills set 0. The replacement runs
    // before the addition, so with both keys present the added words follow the user's own list.
    for (int n = 1; n <= 9; ++n) {
        std::string& list = keywords[n - 1];
        value(Sprintf(L"Keywords%d", n), [&list](const std::wstring& v) { list = ToUtf8(v); });
        value(Sprintf(L"AddKeywords%d", n), [&list](const std::wstring& v) { list += " " + ToUtf8(v); });
    }
    value(L"LineComment", [this](const std::wstring& v) { lineComment = ToUtf8(v); });
    value(L"BlockStart", [this](const std::wstring& v) { blockStart = ToUtf8(v); });
    value(L"BlockEnd", [this](const std::wstring& v) { blockEnd = ToUtf8(v); });
}

void Language::ApplyUserSettings() { ApplyUserSettings(SettingsFile); }

void Languages::Load() {
    // Destroys the previous languages, so a Language pointer obtained before a reload must not be
    // used after it.
    all.clear();
    // Must stay the first entry: ForFile falls back to the front of the list, and Reindex leaves
    // that position out of the sort.
    all.push_back(FixedLanguage("text", L"Normal Text", "", L"txt;text;nfo;diz;me;1st;srt;vtt;gitignore;gitattributes",
                                L"readme;license;copying;authors;changelog;todo"));
    all.push_back(FixedLanguage("log", L"Log File", "orvane.log", L"log", L"syslog;dmesg"));
    all.push_back(FixedLanguage("csv", L"CSV", "orvane.csv", L"csv;tsv;tab;psv", nullptr));

    const BuiltinLanguage* rows = BuiltinLanguages();
    for (size_t i = 0; i < BuiltinLanguageCount(); ++i) {
        const BuiltinLanguage& row = rows[i];
        auto lang = NewLanguage();
        lang->id = row.id;
        lang->displayName = Tr(row.displayName);
        lang->lexer = Utf8OrEmpty(row.lexer);
        lang->extensions = SplitList(row.extensions, true);
        lang->fileNames = SplitList(row.fileNames, false);
        lang->lineComment = Utf8OrEmpty(row.lineComment);
        lang->blockStart = Utf8OrEmpty(row.blockStart);
        lang->blockEnd = Utf8OrEmpty(row.blockEnd);
        ParseLexerProperties(row.properties, lang->properties);
        for (int k = 0; k < 9; ++k) lang->keywords[k] = Utf8OrEmpty(row.keywords[k]);
        lang->lexerStyles = FindLexerStyles(lang->lexer);
        all.push_back(std::move(lang));
    }

    // Overrides come before indexing so that the maps are built from the user's extensions and
    // file names.
    for (auto& lang : all) lang->ApplyUserSettings();
    Reindex();
}

void Languages::Reindex() {
    byExtension.clear();
    byFileName.clear();
    sorted.clear();
    for (size_t i = 0; i < all.size(); ++i) {
        Language* lang = all[i].get();
        lang->index = static_cast<int>(i);
        // emplace keeps an existing key, so when two languages claim one extension the earlier in
        // load order wins; the same holds for file names below.
        for (const auto& ext : lang->extensions) byExtension.emplace(ext, lang);
        for (const auto& name : lang->fileNames) byFileName.emplace(name, lang);
        sorted.push_back(lang);
    }
    if (sorted.size() > 1) {
        // Sorting starts at the second element to keep Normal Text on top. Names that compare
        // equal keep their load order.
        std::stable_sort(sorted.begin() + 1, sorted.end(), [](const Language* a, const Language* b) {
            return CompareStringEx(LOCALE_NAME_USER_DEFAULT, NORM_IGNORECASE, a->displayName.c_str(),
                                   static_cast<int>(a->displayName.size()), b->displayName.c_str(),
                                   static_cast<int>(b->displayName.size()), nullptr, nullptr, 0) == CSTR_LESS_THAN;
        });
    }
}

Language* Languages::Find(std::string_view id) {
    for (auto& lang : all)
        if (EqualsAsciiNoCase(lang->id, id)) return lang.get();
    return nullptr;
}

Language* Languages::ForFile(std::wstring_view path, std::string_view firstLine) {
    if (all.empty()) Load();  // the answer is a language even when asked before start-up built the registry
    const std::wstring name = Lower(FileName(path));
    // The whole name is tried before the extension, which lets a name without any extension, such
    // as "dmesg", find its language.
    if (auto it = byFileName.find(name); it != byFileName.end()) return it->second;

    std::wstring ext = FileExtension(path);
    if (!ext.empty())
        if (auto it = byExtension.find(ext); it != byExtension.end()) return it->second;

    // Takes the text up to the newline but at most 200 bytes; with no newline, find returns npos
    // and the limit of 200 applies.
    std::string line(firstLine.substr(0, std::min<size_t>(firstLine.find('\n'), 200)));
    for (char& c : line) c = AsciiLower(c);
    // A UTF-8 byte order mark would otherwise hide the prefixes, which are tested at position 0.
    if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);

    auto starts = [&line](std::string_view prefix) { return line.compare(0, prefix.size(), prefix) == 0; };
    Language* found = nullptr;
    if (starts("#!")) {
        for (const ShebangRow& row : kShebangs) {
            if (line.find(row.interpreter) == std::string::npos) continue;
            // When the named language is not in the registry, the search goes on with the next
            // row.
            if ((found = Find(row.language))) break;
        }
    } else if (starts("<?xml")) {
        found = Find("xml");
    } else if (starts("<!doctype html") || starts("<html")) {
        found = Find("html");
    } else if (starts("<?php")) {
        found = Find("php");
    }
    return found ? found : all.front().get();
}

namespace {
std::vector<std::pair<std::string, OwnLexer>>& OwnLexers() {
    // Created on first use, so registration works even from another file's static initialiser.
    static std::vector<std::pair<std::string, OwnLexer>> lexers;
    return lexers;
}
}  // namespace

void RegisterOwnLexer(std::string_view name, const OwnLexer& lexer) {
    for (auto& [known, own] : OwnLexers())
        if (known == name) {
            // Registering a name again replaces its entry instead of adding a second one.
            own = lexer;
            return;
        }
    OwnLexers().emplace_back(std::string(name), lexer);
}

// The pointer refers to a vector element, so registering a new name may invalidate it.
const OwnLexer* FindOwnLexer(std::string_view name) {
    for (const auto& [known, own] : OwnLexers())
        if (known == name) return &own;
    return nullptr;
}

Scintilla::ILexer5* MakeLexer(std::string_view lexer) {
    // A registered entry without a make function gives null and does not fall through to Lexilla.
    if (const OwnLexer* own = FindOwnLexer(lexer)) return own->make ? own->make() : nullptr;
    // An own lexer that was not registered leaves its files uncoloured.
    if (lexer.size() >= 7 && lexer.compare(0, 7, "orvane.") == 0) return nullptr;
    if (lexer.empty() || lexer == "null") return nullptr;
    // A string_view need not end in a null character, so a copy supplies the C string CreateLexer
    // takes.
    std::string name(lexer);
    return CreateLexer(name.c_str());
}
