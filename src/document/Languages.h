// The language registry: every language the editor can colour, how a file's language is chosen,
// and the lexer object installed for it.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/LexerStyles.h"

namespace Scintilla {
class ILexer5;
}
class EditorView;
class IniFile;
struct Theme;

using LexerProperties = std::vector<std::pair<std::string, std::string>>;

// One language. Owned by the registry for the life of the process; everything else holds plain pointers.
struct Language {
    std::string id;                       // stable identifier: "text", "log", "csv", "cpp", ...
    std::wstring displayName;             // translated
    std::string lexer;                    // Lexilla lexer name, "orvane.log", "orvane.csv"; empty for Normal Text
    std::vector<std::wstring> extensions; // lower-case, no leading dot
    std::vector<std::wstring> fileNames;  // lower-case whole file names
    std::string lineComment;
    std::string blockStart;
    std::string blockEnd;
    LexerProperties properties;           // sent in order with SCI_SETPROPERTY
    std::array<std::string, 9> keywords;  // keyword sets 0-8; empty texts are not sent
    const LexerStyles* lexerStyles = nullptr;
    int index = 0;                        // position in load order

    // Applies the "Language.<id>" section of the settings file.
    void ApplyUserSettings();
    // The same from a given settings file.
    void ApplyUserSettings(const IniFile& settings);
};

// The registry (one process-wide instance).
class Languages {
public:
    // Builds the registry: the three fixed entries, the built-in table, then the user's overrides.
    static void Load();
    // Numbers the languages and rebuilds byExtension, byFileName and sorted.
    static void Reindex();
    // The first language whose id equals the text ignoring ASCII case; null when none.
    static Language* Find(std::string_view id);
    // The language of a file by file name, extension, then first line; Normal Text at worst, never null
    // (the registry is built first when nothing has built it yet).
    static Language* ForFile(std::wstring_view path, std::string_view firstLine);

    static std::vector<std::unique_ptr<Language>> all;  // load order, Normal Text first
    static std::vector<Language*> sorted;               // Normal Text first, the rest by display name
    static std::unordered_map<std::wstring, Language*> byExtension;
    static std::unordered_map<std::wstring, Language*> byFileName;
};

// A blank language: empty texts and lists, no style row, index 0.
std::unique_ptr<Language> NewLanguage();

// The items of an extension or file-name list: split at ";", trimmed, lower-cased, empty ones dropped;
// extension items also lose one leading ".". A null text gives an empty list.
std::vector<std::wstring> SplitList(const wchar_t* text, bool extensionList);

// Appends the key=value items of a ";"-separated text to the list.
void ParseLexerProperties(const char* text, LexerProperties& out);

// A new lexer object for a lexer name (the program's own lexers or Lexilla's); the editing control owns
// it once installed with SCI_SETILEXER. Null when no lexer has that name.
Scintilla::ILexer5* MakeLexer(std::string_view lexer);

// The program's own lexers ("orvane.log", ...) live above this layer and register themselves when the
// program starts: how one is made, and the styles it sets beyond its language's style row whenever a
// theme is applied to a view that uses it (null: none).
struct OwnLexer {
    Scintilla::ILexer5* (*make)() = nullptr;
    void (*applyStyles)(EditorView& view, const Theme& theme) = nullptr;
};
void RegisterOwnLexer(std::string_view name, const OwnLexer& lexer);
// The registered lexer of that name, or null.
const OwnLexer* FindOwnLexer(std::string_view name);
