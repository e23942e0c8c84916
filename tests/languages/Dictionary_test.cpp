// The Hunspell-format dictionary reader: the affix rules on small hand-written dictionaries, and the
// real en_US dictionary checked against Debian's hunspell program (fixtures made at build time into
// "fixtures\spelling" by tests/languages/make_spelling_fixtures.sh), and small dictionaries of our
// own, one per affix-file rule, judged by the same program.
#include <gtest/gtest.h>

#include "languages/Dictionary.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/Text.h"
#include "languages/Spelling.h"
#include "support/TestSupport.h"

namespace {

using spelling::Dictionary;
using spelling::WordRange;

// The big dictionary is loaded once, by the first test that asks, and shared from then on. It is
// handed out as const so that no test can add a word that another would then find. A failed load
// is reported in the test that came first.
const Dictionary& EnUs() {
    static Dictionary dictionary = [] {
        Dictionary d;
        const std::wstring folder = testsupport::TestBinFolder() + L"\\fixtures\\spelling\\dict\\";
        EXPECT_TRUE(d.LoadFiles(folder + L"en_US.aff", folder + L"en_US.dic"));
        return d;
    }();
    return dictionary;
}

// Non-empty lines as a set: order and repetitions are lost, which suits the comparisons below.
std::set<std::string> Lines(const std::string& text) {
    std::set<std::string> out;
    for (std::string line : Split(text, '\n', true)) {
        // The carriage return goes before the test for emptiness, so a line holding nothing else
        // is dropped as well.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) out.insert(line);
    }
    return out;
}

struct Rule {
    const char* word;
    bool correct;
};

void ExpectWords(const Dictionary& d, std::initializer_list<Rule> rules) {
    for (const Rule& r : rules) EXPECT_EQ(d.Correct(ToWide(r.word)), r.correct) << r.word;
}

// Y after a flag lets its affixes combine with those of the other side, N forbids it. U and S both
// have Y, so city gives "cities" and then "uncities"; R and D have N, so "rebake" and "baked" are
// right but "rebaked" is not. Two prefixes never stack here, hence no "unrelock".
TEST(DictionaryTest, AffixRulesConditionsAndCrossProducts) {
    Dictionary d;
    // The last field of a suffix rule is a condition on the end of the root. "city" has a
    // consonant before its y, so the y is stripped and "ies" added; "day" has a vowel there and
    // just takes s, which rules out "daies".
    ASSERT_TRUE(d.Load("SET UTF-8\n"
                       "TRY abcdefghijklmnopqrstuvwxyz\n"
                       "PFX U Y 1\n"
                       "PFX U 0 un .\n"
                       "PFX R N 1\n"
                       "PFX R 0 re .\n"
                       "SFX S Y 3\n"
                       "SFX S y ies [^aeiou]y\n"
                       "SFX S 0 s [aeiou]y\n"
                       "SFX S 0 s [^y]\n"
                       "SFX D N 2\n"
                       "SFX D 0 d e\n"
                       "SFX D 0 ed [^e]\n",
                       "5\ncity/SU\nday/S\nbake/DR\nwork/DSU\nlock/UR\n"));
    ExpectWords(d, {{"city", true},       {"cities", true},   {"citys", false},   {"days", true},
                    {"daies", false},     {"baked", true},    {"bakeed", false},  {"worked", true},
                    {"unworks", true},    {"uncities", true}, {"rebake", true},   {"rebaked", false},
                    {"unlock", true},     {"relock", true},   {"unrelock", false}, {"dayed", false},
                    {"ies", false},       {"un", false}});
}

TEST(DictionaryTest, FlagTypesAndSpecialFlags) {
    // A complete affix file and word list per row, each with one feature. With long flags "AaBb"
    // is two flags of two characters, with numeric ones "7,101" is two numbers. A keep-case word
    // is accepted only as written, while "paris" in lower case also allows "Paris" and "PARIS" but
    // a listed "Paris" does not allow "paris".
    struct Case {
        const char* name;
        const char* aff;
        const char* dic;
        std::initializer_list<Rule> words;
    } cases[] = {
        {"long flags", "FLAG long\nSFX Aa Y 1\nSFX Aa 0 s .\nSFX Bb Y 1\nSFX Bb 0 er .\n", "2\nwalk/AaBb\ntalk/Bb\n",
         {{"walks", true}, {"walker", true}, {"talks", false}, {"talker", true}}},
        {"numeric flags", "FLAG num\nSFX 101 Y 1\nSFX 101 0 s .\nFORBIDDENWORD 7\n", "3\nwalk/101\nrun/7,101\nruns/7\n",
         {{"walks", true}, {"run", false}, {"runs", false}}},
        {"UTF-8 flags", "SET UTF-8\nFLAG UTF-8\nSFX é Y 1\nSFX é 0 s .\n", "1\nwalk/é\n",
         {{"walks", true}, {"walk", true}}},
        {"keep case", "KEEPCASE K\n", "2\nOpenGL/K\nparis\n",
         {{"OpenGL", true}, {"OPENGL", false}, {"opengl", false}, {"Paris", true}, {"PARIS", true}}},
        {"proper names and capitals", "", "2\nParis\nhouse\n",
         {{"Paris", true}, {"paris", false}, {"PARIS", true}, {"House", true}, {"HOUSE", true}, {"HoUse", false}}},
        {"only in compounds", "ONLYINCOMPOUND c\n", "2\n1th/c\nth/c\n", {{"th", false}}},
        {"input conversion", "SET UTF-8\nICONV 1\nICONV ’ '\n", "1\ndon't\n", {{"don’t", true}, {"don't", true}}},
        {"ISO 8859-1 files", "SET ISO8859-1\n", "1\nna\xEFve\n", {{"naïve", true}, {"naive", false}}},
    };
    for (const Case& c : cases) {
        // ExpectWords names only the word, and the trace adds the row it belongs to.
        SCOPED_TRACE(c.name);
        Dictionary d;
        ASSERT_TRUE(d.Load(c.aff, c.dic));
        ExpectWords(d, c.words);
    }
}

// Ranges are a start and a length in UTF-16 units: "café" is five bytes in UTF-8 but four units,
// so the word after it starts at 5. Words with digits, web and mail addresses and paths are passed
// over, while the ordinary words between them are still judged; "see", "and" and "or" are reported
// because this small list lacks them.
TEST(DictionaryTest, CheckGivesUtf16RangesAndSkipsDigitsAndAddresses) {
    Dictionary d;
    ASSERT_TRUE(d.Load("SET UTF-8\nWORDCHARS 0123456789’\n", "6\nthe\ncat\ndon't\nis\nhere\ncafé\n"));
    struct Case {
        const wchar_t* text;
        std::vector<WordRange> errors;
    } cases[] = {
        {L"the cat", {}},
        {L"teh cat", {{0, 3}}},
        {L"café tehx", {{5, 4}}},
        {L"\U0001F600 teh", {{3, 3}}},  // a surrogate pair counts two units
        {L"x86 and 2nd abc1", {{4, 3}}},
        {L"'the' don't dont", {{12, 4}}},
        {L"see https://exmpl.org/pth and mail@exmpl.org or /usr/shre", {{0, 3}, {26, 3}, {45, 2}}},
        {L"here-is-teh", {{8, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        EXPECT_EQ(d.Check(c.text), c.errors);
    }
    // "teh" was an error in the table above. The added word counts at once, and only in this
    // test's own dictionary.
    d.AddWord(L"teh");
    EXPECT_TRUE(d.Check(L"teh").empty());
}

// The rows reach their word in different ways: swapped letters for "teh", the REP pair f to ph for
// "fone", a split into two words for "alot". The capitals of the typed word carry over, so "TEH"
// must offer "THE".
TEST(DictionaryTest, SuggestionsEditsRepAndSplits) {
    Dictionary d;
    ASSERT_TRUE(d.Load("SET UTF-8\nTRY esiatnrolcdum\nREP 1\nREP f ph\nNOSUGGEST !\n",
                       "9\nthe\nphone\na\nlot\nreceive\nseparate\ntomorrow\ndamn/!\ndam\n"));
    struct Case {
        const char* word;
        const char* wanted;
    } cases[] = {{"teh", "the"},          {"fone", "phone"},       {"alot", "a lot"},   {"recieve", "receive"},
                 {"seprate", "separate"}, {"tommorow", "tomorrow"}, {"Teh", "The"},     {"TEH", "THE"}};
    for (const Case& c : cases) {
        const auto s = d.Suggest(ToWide(c.word));
        // Only the presence of the word is required, not its place in the list.
        EXPECT_NE(std::find(s.begin(), s.end(), ToWide(c.wanted)), s.end()) << c.word;
        EXPECT_LE(s.size(), 8u);
    }
    // "damm" is one edit away from both "damn" and "dam". Finding "dam" shows that the search got
    // that far and that "damn" was held back on purpose.
    const auto damm = d.Suggest(L"damm");
    EXPECT_EQ(std::find(damm.begin(), damm.end(), L"damn"), damm.end()) << "NOSUGGEST words are never offered";
    EXPECT_NE(std::find(damm.begin(), damm.end(), L"dam"), damm.end());
}

TEST(DictionaryTest, SameMisspeltWordsAsHunspellOnRealText) {
    const Dictionary& d = EnUs();
    // A dictionary read only in part would make the comparisons below fail word by word; this
    // stops first with the plain cause.
    ASSERT_GT(d.WordCount(), 40000u);
    for (const wchar_t* name : {L"licence", L"misspelt"}) {
        SCOPED_TRACE(ToUtf8(name));
        const std::string text = testsupport::ReadBuiltFixture(L"spelling", std::wstring(name) + L".txt");
        std::set<std::string> expected;
        // Check skips words with digits, so they are taken out of hunspell's list too, or they
        // would count as missed.
        for (const std::string& word : Lines(testsupport::ReadBuiltFixture(L"spelling", std::wstring(name) + L".misspelt")))
            if (std::none_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) expected.insert(word);
        ASSERT_FALSE(expected.empty());
        std::set<std::string> found;
        for (const std::string& line : Split(text, '\n')) {
            const std::wstring wide = ToWide(line);
            // The ranges count UTF-16 units, so the word must be cut from the wide line and not
            // from its UTF-8 bytes.
            for (const WordRange& r : d.Check(wide)) found.insert(ToUtf8(wide.substr(r.start, r.length)));
        }
        // Equal sets mean that neither a missed word nor a false alarm passes; how often a word
        // occurs does not matter.
        EXPECT_EQ(found, expected);
    }
}

// Each small dictionary read as the editor reads it (a checker over the folder, words through Check),
// every word judged as hunspell judges it: a byte-order mark before SET, forbidden words and their
// homonyms and case forms, roots and affixes that need another affix, ICONV taking the longest pair at
// each place, and words of letters beyond U+FFFF (named in WORDCHARS or not).
TEST(DictionaryTest, SmallDictionariesJudgedAsHunspellJudges) {
    const std::wstring folder = testsupport::TestBinFolder() + L"\\fixtures\\spelling\\small";
    for (const wchar_t* name : {L"bom", L"forbidden", L"needaffix", L"iconv", L"astral", L"astral_plain"}) {
        SCOPED_TRACE(ToUtf8(name));
        const auto checker = spelling::MakeDictionaryChecker(name, {folder});
        ASSERT_TRUE(checker);
        const std::set<std::string> rows =
            Lines(testsupport::ReadBuiltFixture(L"spelling", L"small\\" + std::wstring(name) + L".expected"));
        ASSERT_GE(rows.size(), 6u);
        for (const std::string& row : rows) {
            const auto fields = Split(row, '\t');
            ASSERT_EQ(fields.size(), 2u) << row;
            std::vector<WordRange> errors;
            ASSERT_TRUE(checker->Check(ToWide(fields[0]), errors));
            // A misspelt word must come back as a single range over all of it. Its length is taken
            // from the wide text, where a letter beyond U+FFFF counts two, so a word broken into
            // pieces fails.
            const std::vector<WordRange> wanted =
                fields[1] == "1" ? std::vector<WordRange>{} : std::vector<WordRange>{{0, ToWide(fields[0]).size()}};
            EXPECT_EQ(errors, wanted) << fields[0] << (fields[1] == "1" ? " is spelt right" : " is misspelt");
        }
    }
}

TEST(DictionaryTest, IntendedWordAmongOurSuggestionsAndHunspells) {
    const Dictionary& d = EnUs();
    std::vector<std::pair<std::string, std::string>> table;
    for (const std::string& row : Lines(testsupport::ReadBuiltFixture(L"spelling", L"misspellings.tsv"))) {
        const auto fields = Split(row, '\t');
        ASSERT_EQ(fields.size(), 2u) << row;
        table.emplace_back(fields[0], fields[1]);
    }
    ASSERT_GE(table.size(), 20u);
    std::set<std::string> hunspell = Lines(testsupport::ReadBuiltFixture(L"spelling", L"suggestions.txt"));
    for (const auto& [wrong, right] : table) {
        SCOPED_TRACE(wrong);
        EXPECT_FALSE(d.Correct(ToWide(wrong)));
        EXPECT_TRUE(d.Correct(ToWide(right)));
        const auto ours = d.Suggest(ToWide(wrong));
        EXPECT_LE(ours.size(), 8u);
        EXPECT_NE(std::find(ours.begin(), ours.end(), ToWide(right)), ours.end()) << "ours: " << ToUtf8(Join(ours, L", "));
        // The tab belongs to the searched prefix; without it a word could match the row of a
        // longer one that starts the same.
        const auto row = std::find_if(hunspell.begin(), hunspell.end(),
                                      [&](const std::string& line) { return line.rfind(wrong + "\t", 0) == 0; });
        ASSERT_NE(row, hunspell.end());
        const auto theirs = Split(row->substr(wrong.size() + 1), ',');
        // The intended word must also be in hunspell's list, which shows that the table asks
        // nothing that the reference program does not offer. Spaces left around the commas are
        // trimmed.
        EXPECT_TRUE(std::any_of(theirs.begin(), theirs.end(), [&](const std::string& s) { return Trim(s) == right; }))
            << *row;
    }
}

}  // namespace
