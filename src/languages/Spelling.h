// Spell checking of the editor views: the checker (the system's spell checking service, or our own
// Hunspell-format dictionary where the system has none), which styles are checked, and the spelling
// entries of the editor's context menu. The EditorView members it fills are in Spelling.cpp.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "languages/Dictionary.h"

class EditorView;
struct Language;

namespace spelling {

// The context menu's ids: suggestions from kFirstMenuId; the range the menu routes to
// EditorView::ApplySpellingChoice ends at kLastMenuId. Add and Ignore All are the commands
// Spell.AddWord (1301) and Spell.Ignore (1302), which reach it as kAddChoice and kIgnoreChoice.
constexpr int kFirstMenuId = 6400;
constexpr int kLastMenuId = 6419;
constexpr int kMaxSuggestions = 8;
constexpr int kAddWordCommand = 1301;
constexpr int kIgnoreCommand = 1302;
constexpr int kAddChoice = -1;
constexpr int kIgnoreChoice = -2;

// What the editor asks of a spell checker; texts are UTF-16 as the system's service takes them.
class Checker {
public:
    virtual ~Checker() = default;
    // The misspelt words of one line; false when the check itself failed.
    virtual bool Check(std::wstring_view text, std::vector<WordRange>& errors) = 0;
    // Suggestions for a misspelt word, the best first.
    virtual std::vector<std::wstring> Suggest(const std::wstring& word) = 0;
    // Takes the word as spelt right for good (the user's dictionary); what to tell the user when it is
    // known only until the program ends (its file could not be read or written), else empty.
    virtual std::wstring Add(const std::wstring& word) = 0;
    // Takes the word as spelt right until the program ends.
    virtual void Ignore(const std::wstring& word) = 0;
};

// The process's checker, made on first use: the system's service for the Spelling/Language setting
// (empty: the user's locale) or "en-US", else a dictionary checker for the same; null when neither
// exists. A failed attempt is not repeated.
Checker* SpellChecker();
// Tests: put a checker in place of the process's one (null: none at all, silently).
void SetSpellCheckerForTests(std::unique_ptr<Checker> checker);
// Forgets the checker and the remembered menu word: the next use makes the checker again.
void ResetSpellChecker();

// The folders searched for "<language>.aff" and "<language>.dic": "dictionaries" in the data folder,
// and under Wine only the system's Hunspell folder.
std::vector<std::wstring> DictionaryFolders();
// A checker over the first folder holding the dictionary of the locale name ("en-US" reads "en_US");
// the user's added words live in "user-words.txt" of the first folder. Null without a dictionary.
std::unique_ptr<Checker> MakeDictionaryChecker(std::wstring_view locale, const std::vector<std::wstring>& folders);

// Whether text of that style number is checked in a document of the language: everything for prose
// and for languages without lexer styles; otherwise only comments, strings and prose roles.
bool SpellCheckStyle(const Language* language, int style);

// The word of the last spelling menu, for its answer; start -1 when there is none.
struct MenuWord {
    std::wstring word;
    int64_t start = -1;
    int64_t end = -1;
    std::vector<std::wstring> suggestions;
    const void* owner = nullptr;  // the Document shown when the menu was built
};
MenuWord& SpellMenuWord();

// An entry of the spelling menu: a command id with its text (id 0: a greyed line), or a separator.
struct MenuEntry {
    int id = 0;
    std::wstring text;
    bool separator = false;
};
// The entries for the marked word at the view's caret: its suggestions from kFirstMenuId (or a greyed
// "(no suggestions)"), a separator, Add and Ignore All; the word is remembered for the answer. None when
// the caret is at no marked word or there is no checker.
std::vector<MenuEntry> MenuEntries(EditorView& view);

}  // namespace spelling
