// A spelling dictionary in the Hunspell format (an ".aff" affix file and a ".dic" word list), read by
// our own reader: the checker the editor falls back on where the system offers no spell checker.
// Pure engine: texts in, answers out; the files are read by the caller or by LoadFiles.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace spelling {

// One misspelt word of a checked text, in UTF-16 code units.
struct WordRange {
    size_t start = 0;
    size_t length = 0;
    bool operator==(const WordRange&) const = default;
};

class Dictionary {
public:
    // Reads the affix rules and the word list (bytes of the files, in the encoding the affix file's
    // SET names: UTF-8 or one of the ISO 8859 code pages). False when the word list holds no word.
    bool Load(std::string_view aff, std::string_view dic);
    bool LoadFiles(const std::wstring& affPath, const std::wstring& dicPath);

    // Whether one word (no spaces) is spelt right: as it stands, through the affix rules, or in the
    // case forms an English reader accepts (a capital first letter, all capitals).
    bool Correct(std::wstring_view word) const;
    // The misspelt words of a text. Words are runs of letters, the WORDCHARS characters and inner
    // apostrophes; words that hold a digit are not checked.
    std::vector<WordRange> Check(std::wstring_view text) const;
    // At most max suggestions for a misspelt word: REP replacements and edits at distance 1 (in
    // TRY order), splits into two words, then edits at distance 2.
    std::vector<std::wstring> Suggest(std::wstring_view word, size_t max = 8) const;
    // Takes a word as spelt right from now on (the user's own words; no affixes).
    void AddWord(std::wstring_view word);
    size_t WordCount() const { return words_.size(); }

private:
    using Flag = uint32_t;
    struct Entry {
        std::vector<Flag> flags;  // sorted
        bool Has(Flag f) const;
    };
    struct Condition {
        // One position: a set of characters (negated when the first char is '^'), or any character.
        struct Item {
            bool any = false;
            bool negate = false;
            std::wstring chars;
        };
        std::vector<Item> items;
    };
    struct Affix {
        Flag flag = 0;
        bool cross = false;
        std::wstring strip;
        std::wstring add;
        std::vector<Flag> contFlags;
        Condition cond;
    };

    std::vector<Flag> ParseFlags(std::wstring_view text) const;
    bool MatchesStart(const Condition& c, std::wstring_view stem) const;
    bool MatchesEnd(const Condition& c, std::wstring_view stem) const;
    // The entries of a form that carry none of the excluding flags.
    bool Lookup(std::wstring_view word) const;
    bool RootHas(std::wstring_view root, Flag need, Flag need2) const;
    bool CheckAffixed(std::wstring_view word) const;
    // Whether the affix's continuation flags hold NEEDAFFIX: its form needs one more affix.
    bool NeedsMore(const Affix& a) const;
    bool CheckExact(std::wstring_view word) const;
    // What the entries say of one form as written: spelt right, forbidden, or nothing.
    enum class Verdict { Unknown, Right, Forbidden };
    Verdict Judge(std::wstring_view word) const;
    // The word after the ICONV pairs.
    std::wstring Converted(std::wstring_view word) const;
    bool Forbidden(std::wstring_view word) const;
    bool Suggestible(std::wstring_view word) const;
    std::wstring Decode(std::string_view bytes) const;
    void ExpandAll() const;

    enum class FlagType { Char, Long, Num, Utf8 } flagType_ = FlagType::Char;
    std::string encoding_ = "ISO8859-1";
    std::wstring try_;
    std::wstring wordChars_;
    std::vector<std::pair<std::wstring, std::wstring>> rep_;
    std::vector<std::pair<std::wstring, std::wstring>> iconv_;
    Flag keepCase_ = 0, noSuggest_ = 0, forbidden_ = 0, onlyInCompound_ = 0, needAffix_ = 0;
    std::vector<Affix> prefixes_, suffixes_;
    std::unordered_map<std::wstring, std::vector<Entry>> words_;
    std::unordered_set<std::wstring> userWords_;
    // Every suggestible word form (roots with their affixes), made on the first search at distance 2.
    mutable std::vector<std::wstring> forms_;
    mutable bool expanded_ = false;
};

}  // namespace spelling
