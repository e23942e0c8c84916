// Spell checking as the editor's context menu uses it. Until the spell checker exists the stand-in
// speller finds no word misspelt and has no suggestions; tests put their own speller in its place.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace spelling {

// The context menu's ids reserved for spelling entries: up to kMaxSuggestions suggestions from
// kFirstMenuId, then Ignore and Add to Dictionary at fixed ids.
constexpr int kFirstMenuId = 6400;
constexpr int kLastMenuId = 6419;
constexpr int kMaxSuggestions = 18;
constexpr int kIgnoreChoice = 18;  // id 6418
constexpr int kAddChoice = 19;     // id 6419
// The choices of the commands Spell.AddWord and Spell.Ignore, which act on the word at the caret.
constexpr int kAddCommandChoice = -1;
constexpr int kIgnoreCommandChoice = -2;

// The speller's answers, for UTF-8 words.
struct Speller {
    std::function<bool(std::string_view word)> misspelt;
    std::function<std::vector<std::string>(std::string_view word)> suggest;
    std::function<void(std::string_view word)> addToDictionary;
    std::function<void(std::string_view word)> ignore;
};

// The speller in use; tests replace its members. ResetSpeller puts back the stand-in (which also
// forgets the words ignored or added in this session).
Speller& CurrentSpeller();
void ResetSpeller();

// Whether the word counts as misspelt: the speller says so and it was neither ignored nor added in
// this session.
bool IsMisspelt(std::string_view word);

}  // namespace spelling
