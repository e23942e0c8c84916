// The spelling entries of the editor's context menu and the stand-in speller.
#include "languages/Spelling.h"

#include <set>

#include "base/Text.h"
#include "base/Translate.h"
#include "document/EditorView.h"

namespace spelling {
namespace {

// Words the user ignored or added during this session: never reported again.
std::set<std::string, std::less<>>& AcceptedWords() {
    static std::set<std::string, std::less<>> words;
    return words;
}

Speller StandIn() {
    Speller s;
    s.misspelt = [](std::string_view) { return false; };
    s.suggest = [](std::string_view) { return std::vector<std::string>{}; };
    s.addToDictionary = [](std::string_view) {};
    s.ignore = [](std::string_view) {};
    return s;
}

// The word around the caret (word characters only); start == end when there is none.
struct WordAt {
    int64_t start = 0;
    int64_t end = 0;
};

WordAt CaretWord(const EditorView& view) {
    const auto caret = static_cast<uptr_t>(view.Call(SCI_GETCURRENTPOS));
    WordAt w;
    w.start = view.Call(SCI_WORDSTARTPOSITION, caret, 1);
    w.end = view.Call(SCI_WORDENDPOSITION, caret, 1);
    return w;
}

}  // namespace

Speller& CurrentSpeller() {
    static Speller speller = StandIn();
    return speller;
}

void ResetSpeller() {
    CurrentSpeller() = StandIn();
    AcceptedWords().clear();
}

bool IsMisspelt(std::string_view word) {
    if (word.empty() || AcceptedWords().count(word)) return false;
    const Speller& s = CurrentSpeller();
    return s.misspelt && s.misspelt(word);
}

}  // namespace spelling

bool EditorView::AddSpellingMenu(HMENU menu) {
    using namespace spelling;
    if (!hwnd || !menu) return false;
    const WordAt w = CaretWord(*this);
    if (w.start >= w.end) return false;
    const std::string word = TextRange(w.start, w.end);
    if (!IsMisspelt(word)) return false;
    std::vector<std::string> suggestions;
    if (CurrentSpeller().suggest) suggestions = CurrentSpeller().suggest(word);
    if (suggestions.size() > static_cast<size_t>(kMaxSuggestions)) suggestions.resize(kMaxSuggestions);
    for (size_t i = 0; i < suggestions.size(); ++i) {
        // A suggestion is shown as it is: an ampersand is no access key.
        const std::wstring label = ReplaceAll(ToWide(suggestions[i]), L"&", L"&&");
        AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(kFirstMenuId + static_cast<int>(i)), label.c_str());
    }
    if (suggestions.empty()) AppendMenuW(menu, MF_STRING | MF_GRAYED, 0, Tr(L"(No suggestions)"));
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kFirstMenuId + kIgnoreChoice, Tr(L"&Ignore"));
    AppendMenuW(menu, MF_STRING, kFirstMenuId + kAddChoice, Tr(L"&Add to Dictionary"));
    return true;
}

void EditorView::ApplySpellingChoice(int choice) {
    using namespace spelling;
    // The commands Spell.AddWord and Spell.Ignore ask with -1 and -2.
    if (choice == kAddCommandChoice) choice = kAddChoice;
    if (choice == kIgnoreCommandChoice) choice = kIgnoreChoice;
    if (!hwnd || choice < 0 || choice > kAddChoice) return;
    // The caret has not moved since the menu was built: the word is found again the same way.
    const WordAt w = CaretWord(*this);
    if (w.start >= w.end) return;
    const std::string word = TextRange(w.start, w.end);
    if (!IsMisspelt(word)) return;
    Speller& s = CurrentSpeller();
    if (choice == kIgnoreChoice || choice == kAddChoice) {
        if (choice == kAddChoice && s.addToDictionary) s.addToDictionary(word);
        if (choice == kIgnoreChoice && s.ignore) s.ignore(word);
        AcceptedWords().insert(word);
        if (doc) CheckSpelling(true);
        return;
    }
    if (ReadOnly() || !s.suggest) return;
    std::vector<std::string> suggestions = s.suggest(word);
    if (choice >= static_cast<int>(suggestions.size()) || choice >= kMaxSuggestions) return;
    const std::string& replacement = suggestions[static_cast<size_t>(choice)];
    Call(SCI_BEGINUNDOACTION);
    ReplaceRange(w.start, w.end, replacement);
    Call(SCI_ENDUNDOACTION);
    Call(SCI_SETSEL, static_cast<uptr_t>(w.start + static_cast<int64_t>(replacement.size())),
         w.start + static_cast<int64_t>(replacement.size()));
}

void EditorView::CheckSpelling(bool) {
    // No spell checker yet: there are no misspelling marks to set or clear.
}
