/*
 * Checks the registry of languages, from its built-in table to the colours its lexers give. The
 * first tests compare the loaded table with fixed counts and markers; the next ones choose
 * languages by file name, extension and first line, and change them through a settings text. The
 * last ones make lexers, hand them a language's properties and keyword lists, and run them on
 * TextDocument, a small stand-alone document that records a style per byte. Languages::all and
 * SettingsFile are shared by the whole process, so tests that read the registry load it first, and
 * those that alter it put it back.
 */
#include "document/Languages.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "base/IniFile.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "document/LanguageTable.h"
#include "scintilla/ILexer.h"
#include "lexilla/Lexilla.h"
#include "lexilla/SciLexer.h"

namespace {

// Words of each keyword list of the built-in table, by language and list index.
struct ExpectedLists {
    const char* id;
    // The key is the zero-based list index and the value the number of words in it. An index that
    // is absent means the list must be empty, so {0, 37}, {1, 153} also says that lists 2 to 8
    // hold nothing.
    std::map<int, int> words;
};
// Rows are looked up by id, so their order is free, but there must be as many as built-in
// languages. The three fixed entries text, log and csv have no row. Adding or removing a keyword
// in the table means changing the number here as well.
const ExpectedLists kExpected[] = {
    {"c", {{0, 63}, {1, 74}, {2, 197}, {5, 6}}},
    {"cpp", {{0, 100}, {1, 68}, {2, 197}, {5, 6}}},
    {"csharp", {{0, 103}, {1, 19}, {2, 28}, {3, 71}, {5, 6}}},
    {"java", {{0, 60}, {1, 9}, {2, 27}, {3, 56}, {5, 6}}},
    {"kotlin", {{0, 64}, {1, 37}, {2, 12}, {5, 6}}},
    {"scala", {{0, 50}, {1, 33}, {2, 22}, {5, 6}}},
    {"groovy", {{0, 54}, {1, 9}, {2, 27}, {3, 58}, {5, 6}}},
    {"javascript", {{0, 54}, {1, 51}, {2, 107}, {5, 6}}},
    {"typescript", {{0, 69}, {1, 94}, {2, 107}, {5, 6}}},
    {"objc", {{0, 129}, {1, 90}, {2, 197}, {3, 48}, {5, 6}}},
    {"objcpp", {{0, 179}, {1, 90}, {2, 197}, {3, 48}, {5, 6}}},
    {"go", {{0, 29}, {1, 22}, {5, 6}}},
    {"swift", {{0, 83}, {1, 41}, {5, 6}}},
    {"actionscript", {{0, 53}, {1, 15}, {2, 27}, {5, 6}}},
    {"haxe", {{0, 46}, {1, 18}, {2, 27}, {5, 6}}},
    {"protobuf", {{0, 28}, {1, 15}, {5, 6}}},
    {"solidity", {{0, 83}, {1, 104}, {2, 8}, {5, 6}}},
    {"glsl", {{0, 43}, {1, 159}, {3, 39}, {5, 6}}},
    {"hlsl", {{0, 52}, {1, 237}, {3, 44}, {5, 6}}},
    {"cuda", {{0, 110}, {1, 125}, {2, 197}, {3, 5}, {5, 6}}},
    {"arduino", {{0, 106}, {1, 72}, {2, 197}, {3, 16}, {5, 6}}},
    {"html", {{0, 535}, {1, 54}, {2, 65}, {3, 37}, {4, 95}, {5, 6}}},
    {"php", {{0, 535}, {1, 54}, {2, 65}, {3, 37}, {4, 95}, {5, 6}}},
    {"asp", {{0, 535}, {1, 54}, {2, 65}, {3, 37}, {4, 95}, {5, 6}}},
    {"aspnet", {{0, 535}, {1, 54}, {2, 65}, {3, 37}, {4, 95}, {5, 6}}},
    {"jsp", {{0, 535}, {1, 54}, {2, 65}, {3, 37}, {4, 95}, {5, 6}}},
    {"vue", {{1, 69}, {2, 65}, {3, 37}, {4, 95}, {5, 6}}},
    {"svelte", {{1, 69}, {2, 65}, {3, 37}, {4, 95}, {5, 6}}},
    {"xml", {{1, 54}, {5, 6}}},
    {"css", {{0, 53}, {1, 76}, {2, 42}, {3, 408}, {4, 30}, {5, 108}, {6, 19}, {7, 47}}},
    {"scss", {{0, 53}, {1, 76}, {2, 42}, {3, 408}, {4, 30}, {5, 108}, {6, 19}, {7, 47}}},
    {"less", {{0, 53}, {1, 76}, {2, 42}, {3, 408}, {4, 30}, {5, 108}, {6, 19}, {7, 47}}},
    {"json", {{0, 3}, {1, 23}}},
    {"python", {{0, 37}, {1, 153}}},
    {"ruby", {{0, 56}}},
    {"perl", {{0, 264}}},
    {"lua", {{0, 23}, {1, 27}, {2, 58}, {3, 57}}},
    {"bash", {{0, 227}}},
    {"dockerfile", {{0, 18}}},
    {"powershell", {{0, 41}, {1, 299}, {2, 156}, {3, 10}, {5, 15}}},
    {"batch", {{0, 66}}},
    {"vb", {{0, 167}, {1, 126}}},
    {"vbscript", {{0, 65}, {1, 98}}},
    {"r", {{0, 19}, {1, 305}}},
    {"matlab", {{0, 25}}},
    {"octave", {{0, 45}}},
    {"sql", {{0, 392}, {2, 8}, {4, 162}, {5, 82}}},
    {"mysql", {{0, 59}, {1, 250}, {3, 198}, {4, 45}}},
    {"tsql", {{0, 188}, {1, 37}, {3, 33}, {4, 145}, {5, 50}, {6, 18}}},
    {"tcl", {{0, 114}, {1, 83}, {2, 24}}},
    {"autoit", {{0, 44}, {1, 393}, {2, 102}, {3, 99}, {4, 15}}},
    {"coffeescript", {{0, 54}, {3, 51}}},
    {"gdscript", {{0, 40}, {1, 98}}},
    {"raku", {{0, 89}, {1, 64}, {2, 17}, {3, 32}, {4, 25}, {5, 9}, {6, 32}}},
    {"rust", {{0, 52}, {1, 19}, {2, 29}}},
    {"d", {{0, 86}, {1, 24}, {3, 8}}},
    {"zig", {{0, 47}, {1, 35}, {2, 4}}},
    {"nim", {{0, 68}}},
    {"julia", {{0, 35}, {1, 72}, {2, 13}, {3, 81}}},
    {"dart", {{0, 34}, {1, 33}, {3, 34}}},
    {"haskell", {{0, 26}, {1, 13}, {2, 11}}},
    {"lhaskell", {{0, 26}, {1, 13}, {2, 11}}},
    {"ocaml", {{0, 57}, {1, 56}, {2, 19}}},
    {"sml", {{0, 41}, {1, 8}, {2, 14}}},
    {"fsharp", {{0, 98}, {1, 75}, {2, 29}}},
    {"erlang", {{0, 29}, {1, 112}, {2, 13}, {3, 23}, {4, 21}, {5, 9}}},
    {"lisp", {{0, 132}, {1, 10}}},
    {"scheme", {{0, 100}}},
    {"clojure", {{0, 132}, {1, 3}}},
    {"fortran", {{0, 151}, {1, 192}}},
    {"fortran77", {{0, 151}, {1, 192}}},
    {"ada", {{0, 74}}},
    {"cobol", {{0, 24}, {1, 83}, {2, 229}}},
    {"pascal", {{0, 168}}},
    {"smalltalk", {{0, 15}}},
    {"eiffel", {{0, 63}}},
    {"modula2", {{0, 46}, {1, 42}}},
    {"forth", {{0, 21}, {1, 74}, {2, 20}, {3, 9}, {5, 6}}},
    {"verilog", {{0, 233}, {1, 15}, {2, 92}}},
    {"vhdl", {{0, 96}, {1, 16}, {2, 31}, {3, 33}, {4, 20}, {5, 35}}},
    {"asm", {{0, 333}, {1, 101}, {2, 221}, {3, 232}, {4, 74}, {5, 633}, {6, 16}, {7, 12}}},
    {"gas", {{0, 528}, {1, 101}, {2, 221}, {3, 141}, {5, 633}, {6, 9}, {7, 5}}},
    {"a68k", {{0, 120}, {1, 23}, {2, 30}, {4, 3}}},
    {"mmixal", {{0, 161}, {1, 32}, {2, 29}}},
    {"cil", {{0, 96}, {1, 19}, {2, 215}}},
    {"yaml", {{0, 22}}},
    {"toml", {{0, 4}}},
    {"ini", {}},
    {"properties", {}},
    {"registry", {}},
    {"apache", {{0, 202}, {1, 22}}},
    {"makefile", {{0, 17}}},
    {"cmake", {{0, 133}, {1, 182}}},
    {"inno", {{0, 18}, {1, 150}, {2, 45}, {3, 23}, {4, 66}}},
    {"nsis", {{0, 258}, {1, 65}, {2, 102}}},
    {"diff", {}},
    {"markdown", {}},
    {"asciidoc", {}},
    {"txt2tags", {}},
    {"troff", {{0, 179}, {1, 3}, {2, 2}, {3, 1}, {4, 8}}},
    {"latex", {}},
    {"tex", {}},
    {"bibtex", {{0, 36}}},
    {"gettext", {}},
    {"postscript", {{0, 222}, {1, 108}, {2, 39}}},
    {"povray", {{0, 28}, {1, 53}, {2, 70}, {3, 23}, {4, 54}}},
    {"crontab", {}},
    {"ihex", {}},
    {"srec", {}},
    {"tehex", {}},
    {"ansi", {}},
    {"purebasic", {{0, 99}, {1, 10}}},
    {"freebasic", {{0, 389}}},
    {"blitzbasic", {{0, 70}}},
    {"powerbasic", {{0, 255}}},
    {"sas", {{0, 33}, {1, 4}, {2, 36}, {3, 61}}},
    {"stata", {{0, 52}, {1, 7}}},
    {"asymptote", {{0, 25}, {1, 26}}},
    {"csound", {{0, 130}, {1, 6}}},
    {"kixtart", {{0, 60}, {1, 101}, {2, 65}}},
    {"lout", {{0, 31}, {1, 5}, {2, 11}}},
    {"metapost", {{0, 118}}},
    {"maxima", {}},
    {"spice", {{0, 86}, {1, 37}, {2, 7}}},
    {"abaqus", {{2, 42}}},
    {"apdl", {{1, 24}, {2, 14}, {3, 26}}},
    {"baan", {{0, 164}}},
    {"clarion", {{0, 37}, {4, 41}}},
    {"gui4cli", {}},
    {"kvirc", {{0, 15}, {1, 9}}},
    {"plm", {{0, 42}}},
    {"powerpro", {{0, 16}, {1, 16}}},
    {"abl", {{0, 226}, {1, 14}, {2, 1}, {3, 3}}},
    {"scriptol", {{0, 65}}},
    {"specman", {{0, 81}, {1, 3}}},
    {"structuredtext", {{0, 64}, {1, 23}, {2, 57}}},
    {"tacl", {{0, 17}, {2, 17}}},
    {"tads3", {{0, 49}}},
    {"tal", {{0, 51}}},
    {"tcmd", {{0, 78}}},
    {"x12", {}},
    {"edifact", {}},
    {"dataflex", {{0, 39}, {1, 6}, {2, 6}}},
    {"hollywood", {{0, 37}, {1, 10}}},
    {"ecl", {{0, 101}}},
    {"sinex", {}},
    {"dmap", {{0, 19}}},
    {"dmis", {{0, 127}, {4, 7}, {5, 6}}},
    {"escript", {{0, 33}, {1, 7}}},
    {"flagship", {{0, 59}, {1, 40}, {2, 4}, {3, 7}}},
    {"gap", {{0, 29}, {1, 11}}},
    {"magik", {{0, 38}, {1, 1}, {2, 15}, {3, 14}, {5, 9}}},
    {"bullant", {{0, 84}}},
    {"asn1", {{0, 57}, {1, 15}, {3, 23}}},
    {"avenue", {{0, 22}, {1, 2}}},
    {"avisynth", {{0, 12}, {1, 40}, {3, 28}}},
    {"nix", {{0, 10}, {1, 3}, {2, 16}}},
    {"visualprolog", {{0, 20}, {1, 27}, {2, 19}, {3, 5}}},
    {"opal", {{0, 37}, {1, 10}}},
    {"rebol", {{0, 42}, {1, 7}}},
};

// The lexers the style catalogue covers besides the program's own.
const char kCatalogueLexers[] =
    "a68k abaqus abl ada apdl as asciidoc asm asn1 asy au3 ave avs baan bash batch bib blitzbasic bullant caml cil clarion cmake COBOL coffeescript conf cpp csound css d dart dataflex diff DMAP DMIS ecl edifact eiffel eiffelkw erlang errorlist escript escseq f77 fcST flagship forth fortran freebasic fsharp gap gdscript gui4cli haskell hollywood hypertext ihex inno json julia kix kvirc latex lisp literatehaskell lot lout lua magiksf makefile markdown matlab maxima metapost mmixal modula mssql mysql nim nimrod nix nncrontab nsis octave opal oscript pascal perl PL/M po pov powerbasic powerpro powershell props ps purebasic python r raku rebol registry ruby rust sas scriptol sinex smalltalk SML sorcins specman spice sql srec stata TACL tads3 TAL tcl tcmd tehex tex toml troff txt2tags vb vbscript verilog vhdl visualprolog x12 xml yaml zig";

// Splits at whitespace and swallows runs of it, so stray spaces do not show in the result. A test
// that cares about the exact spacing has to compare the string itself.
std::vector<std::string> Words(const std::string& list) {
    std::vector<std::string> out;
    std::istringstream in(list);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Asks the linked library for its lexer names by number, so the tests can tell a lexer that is
// absent there from one that MakeLexer fails to make.
std::set<std::string> LinkedLexilla() {
    std::set<std::string> names;
    for (int i = 0; i < GetLexerCount(); ++i) {
        // Zeroed anew in each round, so a name cannot keep letters of the one before it.
        char name[100] = {};
        GetLexerName(static_cast<unsigned>(i), name, sizeof(name));
        names.insert(name);
    }
    return names;
}

// Loads the registry from a settings file holding the given text, and empties it again afterwards.
class LanguagesWithSettings : public ::testing::Test {
protected:
    // The order matters: loading applies the sections found in SettingsFile at that moment, so the
    // text has to be parsed first.
    void LoadWith(const char* iniText) {
        SettingsFile.Parse(iniText);
        Languages::Load();
    }
    // Runs even after a failed assertion in the test body. Without it the changed languages would
    // stay in the shared registry and settings, and a later Load would apply them again.
    void TearDown() override {
        SettingsFile.Parse("");
        Languages::Load();
    }
};

// Lets a lookup that found nothing show up as a readable mismatch instead of a null pointer being
// followed.
std::string IdOf(const Language* l) { return l ? l->id : std::string("(null)"); }

}  // namespace

// The three fixed entries come first, so entry i of the built-in table sits at position i + 3 and
// the total is 160 + 3 = 163. The sizes are asserted rather than expected because the loop below
// indexes by them.
TEST(LanguageTable, FixedEntriesThenTheTableInOrder) {
    Languages::Load();
    ASSERT_EQ(BuiltinLanguageCount(), 160u);
    ASSERT_EQ(Languages::all.size(), 163u);
    EXPECT_EQ(Languages::all[0]->id, "text");
    EXPECT_EQ(Languages::all[1]->id, "log");
    EXPECT_EQ(Languages::all[2]->id, "csv");
    for (size_t i = 0; i < BuiltinLanguageCount(); ++i) {
        EXPECT_EQ(Languages::all[i + 3]->id, BuiltinLanguages()[i].id);
        // The stored index has to equal the position in the list, for the table's entries as much
        // as for the fixed ones before them.
        EXPECT_EQ(Languages::all[i + 3]->index, static_cast<int>(i + 3));
    }
    EXPECT_EQ(Languages::all[0]->lexer, "");
    // Plain text has no lexer and therefore no catalogue row either.
    EXPECT_EQ(Languages::all[0]->lexerStyles, nullptr);
    EXPECT_EQ(Languages::all[1]->lexer, "orvane.log");
    EXPECT_EQ(Languages::all[2]->extensions, (std::vector<std::wstring>{L"csv", L"tsv", L"tab", L"psv"}));
    // Compares pointers: the language refers to the catalogue's own row, not to an equal one.
    EXPECT_EQ(Languages::all[2]->lexerStyles, FindLexerStyles("orvane.csv"));
}

// When two languages list the same extension the earlier one gets it, so a second claim in the
// table would silently have no effect. The maps remember who claimed a name first, which lets the
// message for an extension name both languages.
TEST(LanguageTable, NoExtensionOrFileNameIsClaimedTwice) {
    Languages::Load();
    std::map<std::wstring, std::string> extensions, fileNames;
    std::set<std::string> ids;
    for (const auto& lang : Languages::all) {
        EXPECT_TRUE(ids.insert(lang->id).second) << lang->id;
        for (const auto& ext : lang->extensions) {
            // The second member of what emplace returns is false when the key was already there;
            // the stored id is then still that of the first claimant.
            EXPECT_TRUE(extensions.emplace(ext, lang->id).second)
                << ToUtf8(ext) << " in " << lang->id << " and " << extensions[ext];
            // Extensions are kept without their leading dot, the form in which SplitList delivers
            // them from the settings.
            EXPECT_NE(ext.front(), L'.');
        }
        for (const auto& name : lang->fileNames)
            EXPECT_TRUE(fileNames.emplace(name, lang->id).second) << ToUtf8(name) << " in " << lang->id;
    }
}

TEST(LanguageTable, KeywordListsHaveTheirSizes) {
    Languages::Load();
    // Catches a language added to the table without a row here; the loop below only visits the
    // rows, so it would not notice.
    ASSERT_EQ(std::size(kExpected), BuiltinLanguageCount());
    int withoutLists = 0;
    for (const auto& expected : kExpected) {
        const Language* lang = Languages::Find(expected.id);
        ASSERT_NE(lang, nullptr) << expected.id;
        if (expected.words.empty()) ++withoutLists;
        // A language has nine lists, 0 to 8. Going through them all, rather than through the row's
        // entries, also finds a list that is filled although the row does not mention it.
        for (int n = 0; n < 9; ++n) {
            const std::string& list = lang->keywords[n];
            auto it = expected.words.find(n);
            if (it == expected.words.end()) {
                EXPECT_TRUE(list.empty()) << expected.id << " list " << n;
                continue;
            }
            std::vector<std::string> words = Words(list);
            EXPECT_EQ(static_cast<int>(words.size()), it->second) << expected.id << " list " << n;
            // Single spaces between words, none around them, no word twice.
            std::string joined;
            // Rebuilds the list with exactly one space between words. Words has dropped any extra
            // whitespace, so a doubled, leading or trailing space in the list makes the two
            // strings differ.
            for (const auto& w : words) joined += (joined.empty() ? "" : " ") + w;
            EXPECT_EQ(list, joined) << expected.id << " list " << n;
            // A set keeps one copy of a repeated word, so its size falls below the number of words
            // when there is a duplicate.
            EXPECT_EQ(std::set<std::string>(words.begin(), words.end()).size(), words.size())
                << expected.id << " list " << n;
        }
    }
    // Counts the rows written as {}, so a row emptied by mistake, together with its lists in the
    // table, does not pass unnoticed.
    EXPECT_EQ(withoutLists, 20);
}

TEST(LanguageTable, CommonListsAndMarkers) {
    Languages::Load();
    EXPECT_EQ(Languages::Find("c")->keywords[5], "BUG FIXME HACK NOTE TODO XXX");
    // Compared with each other rather than with a text: languages that share a common list have to
    // stay equal when that list changes.
    EXPECT_EQ(Languages::Find("java")->keywords[5], Languages::Find("arduino")->keywords[5]);
    EXPECT_EQ(Languages::Find("html")->keywords[0], Languages::Find("php")->keywords[0]);
    EXPECT_NE(Languages::Find("html")->keywords[0].find("blockquote"), std::string::npos);
    // A backward search from position 0 can only match at position 0, so this tests for a prefix.
    // The space makes sure that the first word is break as a whole.
    EXPECT_EQ(Languages::Find("go")->keywords[0].rfind("break ", 0), 0u);

    // An empty string means that the language has no marker of that kind: smalltalk has no line
    // comment, batch has no block comment. Spaces belong to the marker, as in \"REM \" or \"( \".
    struct Markers {
        const char* id;
        const char* line;
        const char* start;
        const char* end;
    } const markers[] = {
        {"forth", "\\ ", "( ", " )"}, {"troff", ".\\\"", "", ""},   {"smalltalk", "", "\"", "\""},
        {"batch", "REM ", "", ""},    {"mysql", "-- ", "/*", "*/"}, {"lua", "--", "--[[", "]]"},
        {"tcmd", "rem ", "", ""},     {"ocaml", "", "(*", "*)"},    {"html", "", "<!--", "-->"},
    };
    for (const auto& m : markers) {
        const Language* lang = Languages::Find(m.id);
        ASSERT_NE(lang, nullptr) << m.id;
        EXPECT_EQ(lang->lineComment, m.line) << m.id;
        EXPECT_EQ(lang->blockStart, m.start) << m.id;
        EXPECT_EQ(lang->blockEnd, m.end) << m.id;
    }
    EXPECT_EQ(Languages::Find("nsis")->properties,
              (LexerProperties{{"nsis.ignorecase", "1"}, {"nsis.uservars", "1"}}));
    EXPECT_EQ(Languages::Find("java")->properties.size(), 4u);
    EXPECT_TRUE(Languages::Find("diff")->properties.empty());
}

// Covers the two small parsers that turn semicolon-separated text into lists and into key and
// value pairs, including empty items and a null pointer.
TEST(Languages, SplitListAndLexerProperties) {
    EXPECT_TRUE(SplitList(nullptr, true).empty());
    // Items are trimmed, lose one leading dot and become lower case, then empty ones are dropped.
    // Here \".FOO\" gives foo and \" bar \" gives bar, while the empty item, the tab and the lone
    // dot leave nothing.
    EXPECT_EQ(SplitList(L".FOO; bar ;;\t;.", true), (std::vector<std::wstring>{L"foo", L"bar"}));
    // Only one dot is taken off, so the second stays part of the extension.
    EXPECT_EQ(SplitList(L"..x", true), (std::vector<std::wstring>{L".x"}));
    // With false the dot stays, as file names such as .bashrc need it; trimming and lower-casing
    // still apply.
    EXPECT_EQ(SplitList(L" .BashRC ;Makefile", false), (std::vector<std::wstring>{L".bashrc", L"makefile"}));

    LexerProperties props;
    ParseLexerProperties("a=1;;  b = 2 \t;c;d=x=y;=e", props);
    // An item is cut at its first equals sign, so d=x=y gives the value x=y. The item c has no
    // sign and is dropped, whereas =e is kept with an empty key. Blanks around key and value go.
    EXPECT_EQ(props, (LexerProperties{{"a", "1"}, {"b", "2"}, {"d", "x=y"}, {"", "e"}}));
    ParseLexerProperties(nullptr, props);
    // A null text adds nothing and leaves the four pairs from before in place.
    EXPECT_EQ(props.size(), 4u);
}

// Ids match as a whole, in upper or lower case. A beginning such as cp and an empty string find
// nothing and give null.
TEST(Languages, FindIgnoresAsciiCase) {
    Languages::Load();
    EXPECT_EQ(Languages::Find("CPP")->displayName, L"C++");
    EXPECT_EQ(IdOf(Languages::Find("Text")), "text");
    EXPECT_EQ(Languages::Find("nope"), nullptr);
    EXPECT_EQ(Languages::Find(""), nullptr);
    EXPECT_EQ(Languages::Find("cp"), nullptr);
}

// The sorted list holds pointers to the same languages as the main list, ordered by display name,
// except that text stays in front whatever its name is.
TEST(Languages, SortedListKeepsNormalTextFirst) {
    Languages::Load();
    ASSERT_EQ(Languages::sorted.size(), Languages::all.size());
    EXPECT_EQ(Languages::sorted[0]->id, "text");
    // Starts at 2 so that the first pair compared is entries 1 and 2; entry 0 is outside the
    // order.
    for (size_t i = 2; i < Languages::sorted.size(); ++i) {
        const std::wstring& a = Languages::sorted[i - 1]->displayName;
        const std::wstring& b = Languages::sorted[i]->displayName;
        // The length -1 tells Windows that the strings end with a zero. Asking only that the left
        // name is not greater lets two equal names stand side by side.
        EXPECT_NE(CompareStringEx(LOCALE_NAME_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1, nullptr,
                                  nullptr, 0),
                  CSTR_GREATER_THAN)
            << ToUtf8(a) << " before " << ToUtf8(b);
    }
    // Both lists have the same length, so equal sets of pointers mean that no language is missing
    // from the sorted list and none is in it twice.
    std::set<const Language*> all, sorted(Languages::sorted.begin(), Languages::sorted.end());
    for (const auto& l : Languages::all) all.insert(l.get());
    EXPECT_EQ(all, sorted);
}

// With an empty first line only the path decides. The rows show that a whole file name beats an
// extension (CMakeLists.txt is cmake although .txt is text), that case does not matter, that a dot
// in a folder name is not an extension, and that whatever is unknown ends as text.
TEST(Languages, ChoiceByFileNameAndExtension) {
    Languages::Load();
    struct Case {
        const wchar_t* path;
        const char* id;
    } const cases[] = {
        {L"C:\\src\\Makefile", "makefile"},
        {L"C:\\src\\GNUmakefile", "makefile"},
        {L"C:\\notes.TXT", "text"},
        {L"C:\\Users\\me\\.bashrc", "bash"},
        {L"/home/me/.zshrc", "bash"},
        {L"C:\\proj\\CMakeLists.txt", "cmake"},
        {L"C:\\proj\\Dockerfile", "dockerfile"},
        {L"C:\\proj\\app.dockerfile", "dockerfile"},
        {L"C:\\proj\\Cargo.lock", "toml"},
        {L"C:\\etc\\crontab", "crontab"},
        {L"C:\\my.dir\\README", "text"},
        {L"C:\\my.dir\\noextension", "text"},
        {L"main.CPP", "cpp"},
        {L"x.h", "cpp"},
        {L"x.c", "c"},
        {L"x.m", "objc"},
        {L"x.inc", "php"},
        {L"x.props", "xml"},
        {L"x.cfg", "ini"},
        {L"x.env", "properties"},
        {L".env", "properties"},
        {L"x.svg", "xml"},
        {L"x.s", "gas"},
        {L"x.asm", "asm"},
        {L"x.f", "fortran77"},
        {L"x.f90", "fortran"},
        {L"x.1", "troff"},
        {L"x.log", "log"},
        {L"x.tsv", "csv"},
        {L"x.gitignore", "text"},
        {L".gitignore", "text"},
        {L"x.json5", "json"},
        {L"x.code-workspace", "json"},
        {L"x.hs-boot", "haskell"},
        {L"x.c++", "cpp"},
        {L"Jenkinsfile", "groovy"},
        {L"x.unknownext", "text"},
        {L"x.", "text"},
        {L"", "text"},
    };
    for (const auto& c : cases) EXPECT_EQ(IdOf(Languages::ForFile(c.path, "")), c.id) << ToUtf8(c.path);

    // Languages without extensions and file names are never chosen by themselves.
    for (const char* id : {"matlab", "octave", "mysql", "tsql", "powerbasic", "scriptol", "specman", "structuredtext",
                           "bullant"}) {
        EXPECT_TRUE(Languages::Find(id)->extensions.empty()) << id;
        EXPECT_TRUE(Languages::Find(id)->fileNames.empty()) << id;
    }
    // It is still reachable by its whole file name, as the row for C:\\etc\\crontab above shows.
    EXPECT_TRUE(Languages::Find("crontab")->extensions.empty());
}

// The path used has neither a known name nor an extension, so the first line alone decides. A
// shebang or a tag has to stand at the very start, after a UTF-8 mark at most: a space before #!
// already gives text.
TEST(Languages, ChoiceByFirstLine) {
    Languages::Load();
    struct Case {
        const char* line;
        const char* id;
    } const cases[] = {
        {"#!/usr/bin/env python3", "python"},
        {"#!/usr/bin/node", "javascript"},
        {"#!/bin/bash", "bash"},
        {"#!/usr/bin/env zsh", "bash"},
        {"#!/bin/sh -e", "bash"},
        {"#!/usr/bin/perl -w", "perl"},
        {"#!/usr/bin/env ruby", "ruby"},
        {"#!/usr/bin/lua5.4", "lua"},
        {"#!/usr/bin/php", "php"},
        {"#!/usr/bin/env pwsh", "powershell"},
        {"#!/usr/bin/tclsh8.6", "tcl"},
        {"#!/usr/bin/wish", "tcl"},
        {"#!/usr/bin/julia", "julia"},
        {"#!/usr/bin/env Rscript", "r"},
        {"#!/usr/bin/env node --python-style", "python"},  // the first row that occurs wins
        {"#!/bin/fish", "text"},
        {"\xEF\xBB\xBF#!/usr/bin/env python", "python"},
        {"#!/bin/true\npython", "text"},
        {"<?xml version=\"1.0\"?>", "xml"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>", "xml"},
        {"<?XML", "xml"},
        {"<!DOCTYPE HTML>", "html"},
        {"<!doctype html>", "html"},
        {"<HTML lang=en>", "html"},
        {"<!DOCTYPE svg>", "text"},
        {"<?php echo 1;", "php"},
        {" #!/bin/sh", "text"},
        {"", "text"},
    };
    // Shebang words are searched for anywhere in the line, which is why python3, lua5.4 and
    // tclsh8.6 need no rows of their own. The search ends with the line, so python after a line
    // feed does not count.
    for (const auto& c : cases) EXPECT_EQ(IdOf(Languages::ForFile(L"C:\\x\\script", c.line)), c.id) << c.line;

    // Only the first 200 bytes of the line count.
    EXPECT_EQ(IdOf(Languages::ForFile(L"script", "#!" + std::string(194, ' ') + "perl")), "perl");
    // Two bytes of #!, 195 spaces and four letters make 201, so the last letter falls outside and
    // perl is not found; with 194 spaces the word ends exactly at byte 200.
    EXPECT_EQ(IdOf(Languages::ForFile(L"script", "#!" + std::string(195, ' ') + "perl")), "text");
    // The three bytes of the mark count towards the 200 too: 3 + 2 + 191 + 4 = 200.
    EXPECT_EQ(IdOf(Languages::ForFile(L"script", "\xEF\xBB\xBF#!" + std::string(191, ' ') + "perl")), "perl");

    // A file name or extension goes before the first line.
    EXPECT_EQ(IdOf(Languages::ForFile(L"x.rb", "#!/usr/bin/python")), "ruby");
    EXPECT_EQ(IdOf(Languages::ForFile(L"Makefile", "<?xml")), "makefile");
}

// Asking for a language while the list is empty makes ForFile load it first, so callers get an
// answer without having called Load.
TEST(Languages, ChoiceBeforeLoadingGivesALanguage) {
    Languages::all.clear();
    EXPECT_EQ(IdOf(Languages::ForFile(L"x.py", "")), "python");
    EXPECT_EQ(Languages::all.size(), 163u);
}

// Renames the python entry in the live registry, so that the shebang row for python still matches
// the line but finds no language under its id.
TEST(Languages, ShebangRowWhoseLanguageIsMissingFallsThrough) {
    Languages::Load();
    Language* python = Languages::Find("python");
    python->id = "python-off";
    // The line contains both python and bash. The python row comes first but leads to no language,
    // so the search goes on and reaches bash.
    EXPECT_EQ(IdOf(Languages::ForFile(L"script", "#!/opt/python/bin/bash")), "bash");
    // No other row matches here, so the result is plain text rather than null.
    EXPECT_EQ(IdOf(Languages::ForFile(L"script", "#!/usr/bin/python")), "text");
    // Puts the shared entry right again; the same line as before then gives python, which proves
    // that the missing id caused the difference.
    python->id = "python";
    EXPECT_EQ(IdOf(Languages::ForFile(L"script", "#!/opt/python/bin/bash")), "python");
}

// Section names match without regard to case. A key that is present replaces the table's value,
// the AddKeywords keys append, and a key that is absent leaves the value alone. Keyword lists are
// numbered from 1 in the settings and from 0 in the code.
TEST_F(LanguagesWithSettings, UserSectionsChangeLanguages) {
    LoadWith(
        "[language.PYTHON]\r\n"
        "Extensions=.FOO; bar ;;\r\n"
        "FileNames=SConsFile;.PyRC\r\n"
        "AddKeywords1=extra\r\n"
        "Keywords2=print len\r\n"
        "AddKeywords2=zip\r\n"
        "AddKeywords3=extra\r\n"
        "LineComment=\r\n"
        "BlockStart=\"\"\"\r\n"
        "BlockEnd=\"\"\"\r\n"
        "[Language.ruby]\r\n"
        "Extensions=rb;foo;py\r\n"
        "[Language.nix]\r\n"
        "[Language.nope]\r\n"
        "Extensions=zzz\r\n");
    const Language* python = Languages::Find("python");
    // The new list replaces the old one entirely, so py is gone from it.
    EXPECT_EQ(python->extensions, (std::vector<std::wstring>{L"foo", L"bar"}));
    EXPECT_EQ(python->fileNames, (std::vector<std::wstring>{L"sconsfile", L".pyrc"}));
    // The table gives python 37 words in this list, and the added one makes 38.
    EXPECT_EQ(Words(python->keywords[0]).size(), 38u);
    EXPECT_EQ(python->keywords[0].substr(python->keywords[0].size() - 6), " extra");
    // Both keys are given for this list: the 153 words of the table are replaced first, then zip
    // is appended to the new text.
    EXPECT_EQ(python->keywords[1], "print len zip");
    // A space is put before the added words even when the list was empty, so the result begins
    // with one. Lists changed by settings therefore need not keep the spacing demanded of the
    // built-in ones.
    EXPECT_EQ(python->keywords[2], " extra");
    // A key with nothing after the equals sign is a value too: it removes the line comment rather
    // than leaving the old one.
    EXPECT_EQ(python->lineComment, "");
    EXPECT_EQ(python->blockStart, "\"\"\"");
    EXPECT_EQ(python->blockEnd, "\"\"\"");

    // The earlier language in load order keeps an extension that two list.
    EXPECT_EQ(IdOf(Languages::ForFile(L"a.foo", "")), "python");
    EXPECT_EQ(IdOf(Languages::ForFile(L"a.bar", "")), "python");
    EXPECT_EQ(IdOf(Languages::ForFile(L"a.py", "")), "ruby");  // python no longer lists it
    EXPECT_EQ(IdOf(Languages::ForFile(L"C:\\x\\SConsFile", "")), "python");
    // The section names a language that does not exist; it is ignored and creates none, so its
    // extension stays unknown.
    EXPECT_EQ(IdOf(Languages::ForFile(L"a.zzz", "")), "text");

    // An empty section changes nothing.
    const Language* nix = Languages::Find("nix");
    EXPECT_EQ(nix->extensions, (std::vector<std::wstring>{L"nix"}));
    EXPECT_EQ(nix->lineComment, "#");
}

// The added word stands above the replacing key in the text, yet the result is a b: the kind of
// key decides the order, not its place in the section.
TEST_F(LanguagesWithSettings, KeywordsReplaceBeforeTheyAppend) {
    LoadWith("[Language.c]\nAddKeywords1=b\nKeywords1=a\nKeywords9=nine\n");
    const Language* c = Languages::Find("c");
    EXPECT_EQ(c->keywords[0], "a b");
    // Number 9 is the highest list and lands at index 8.
    EXPECT_EQ(c->keywords[8], "nine");
    EXPECT_EQ(Words(c->keywords[1]).size(), 74u);
}

// Checks the catalogue that maps a lexer's style numbers to the program's roles. The program's own
// two lexers come first and the rest is compared as a set, so the order of those rows is free.
TEST(LexerStyles, CatalogueRows) {
    ASSERT_EQ(LexerStyleRowCount(), 136);
    EXPECT_STREQ(LexerStyleRows()[0].lexer, "orvane.log");
    EXPECT_STREQ(LexerStyleRows()[1].lexer, "orvane.csv");
    std::set<std::string> names;
    for (int i = 2; i < LexerStyleRowCount(); ++i) names.insert(LexerStyleRows()[i].lexer);
    std::istringstream in(kCatalogueLexers);
    std::set<std::string> expected;
    for (std::string w; in >> w;) expected.insert(w);
    EXPECT_EQ(names, expected);

    for (int i = 0; i < LexerStyleRowCount(); ++i) {
        const LexerStyles& row = LexerStyleRows()[i];
        std::set<int> styles;
        // Asserted, because a row without pairs would pass the loop below without being looked at.
        ASSERT_GT(row.count, 0) << row.lexer;
        for (int k = 0; k < row.count; ++k) {
            // A style listed twice in a row would have two roles. The unary plus turns the number
            // into an int, so that the message shows digits and not a character.
            EXPECT_TRUE(styles.insert(row.pairs[k].style).second) << row.lexer << " style " << +row.pairs[k].style;
            // Roles are numbered from 0, so 52 is the highest that may occur; a new role means
            // raising this limit.
            EXPECT_LT(row.pairs[k].role, 53) << row.lexer;
        }
    }

    // Unlike language ids, lexer names are matched with their case: CPP finds nothing, while COBOL
    // is found because the catalogue spells it so.
    EXPECT_EQ(FindLexerStyles("CPP"), nullptr);
    EXPECT_EQ(FindLexerStyles("nosuch"), nullptr);
    ASSERT_NE(FindLexerStyles("COBOL"), nullptr);
    const LexerStyles* log = FindLexerStyles("orvane.log");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->count, 8);
    EXPECT_EQ(log->pairs[1].role, 48);  // LogTime

    // Turns a row into a map from style to role. For an unknown lexer the loop condition fails at
    // once and the map stays empty.
    auto roles = [](const char* lexer) {
        std::map<int, int> m;
        const LexerStyles* row = FindLexerStyles(lexer);
        for (int k = 0; row && k < row->count; ++k) m[row->pairs[k].style] = row->pairs[k].role;
        return m;
    };
    EXPECT_EQ(roles("props"), (std::map<int, int>{{0, 0}, {1, 1}, {2, 43}, {3, 19}, {4, 45}, {5, 44}}));
    std::map<int, int> python = roles("python");
    EXPECT_EQ(python.size(), 21u);
    EXPECT_EQ(python[14], 26);  // Builtin
    EXPECT_EQ(python[20], 20);  // Identifier
    std::map<int, int> cpp = roles("cpp");
    EXPECT_EQ(cpp.size(), 28u);
    EXPECT_EQ(cpp[19], 11);  // Type
    EXPECT_EQ(cpp[27], 17);  // Escape

    // Every language with a lexer has its row.
    Languages::Load();
    for (const auto& lang : Languages::all)
        if (!lang->lexer.empty()) { EXPECT_EQ(lang->lexerStyles, FindLexerStyles(lang->lexer)) << lang->id; }
    // The comparison above also holds when both sides are null, so this second pass asks for a row
    // that really exists.
    for (const auto& lang : Languages::all)
        if (!lang->lexer.empty()) { EXPECT_NE(lang->lexerStyles, nullptr) << lang->id; }
}

// Splits the lexers used by the languages into those the linked library has and those it lacks,
// and expects MakeLexer to succeed for exactly the first group. Afterwards it checks lexers that
// the program registers itself.
TEST(MakeLexer, LexillaLexersAndTheMissingOnes) {
    Languages::Load();
    const std::set<std::string> linked = LinkedLexilla();
    ASSERT_GT(linked.size(), 100u);

    std::set<std::string> used, missing;
    for (const auto& lang : Languages::all) {
        // Names beginning with orvane. belong to the program and are not in the library, so they
        // would wrongly count as missing.
        if (lang->lexer.empty() || lang->lexer.rfind("orvane.", 0) == 0) continue;
        used.insert(lang->lexer);
        if (!linked.count(lang->lexer)) missing.insert(lang->lexer);
    }
    // These languages load normally but get no lexer from the linked library. Linking a library
    // with other lexers changes this set.
    EXPECT_EQ(missing, (std::set<std::string>{"zig", "dart", "toml", "troff", "escseq", "sinex", "nix"}));

    for (const auto& name : used) {
        Scintilla::ILexer5* lexer = MakeLexer(name);
        EXPECT_EQ(lexer != nullptr, !missing.count(name)) << name;
        // A lexer made here belongs to the caller and is freed by its own Release, not by delete.
        if (lexer) lexer->Release();
    }
    // The program's own lexers come from their registration; one that is not registered makes none.
    EXPECT_EQ(MakeLexer("orvane.nosuch"), nullptr);
    // Static, because the maker is a plain function pointer: a lambda that captured a local
    // counter could not be converted to one.
    static int made = 0;
    OwnLexer own;
    own.make = [] {
        ++made;
        return static_cast<Scintilla::ILexer5*>(CreateLexer("null"));
    };
    RegisterOwnLexer("orvane.test", own);
    Scintilla::ILexer5* lexer = MakeLexer("orvane.test");
    ASSERT_NE(lexer, nullptr);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(FindOwnLexer("orvane.test")->make, own.make);
    lexer->Release();
    // Registering the same name again replaces the earlier entry, so this also takes the test's
    // maker out of use for what runs afterwards.
    RegisterOwnLexer("orvane.test", OwnLexer{});
    EXPECT_EQ(MakeLexer("orvane.test"), nullptr) << "a registration without a maker makes none";
    // The library does make a lexer of this name, as the maker above shows, but MakeLexer refuses
    // it and gives null.
    EXPECT_EQ(MakeLexer("null"), nullptr);
    EXPECT_EQ(MakeLexer(""), nullptr);
    // Lexer names are case-sensitive here as well.
    EXPECT_EQ(MakeLexer("Cpp"), nullptr);
}

// Checks that what a language supplies fits its lexer: the keyword lists are ones it reads, the
// style numbers are ones it names, and the properties are ones it knows. Languages without a lexer
// are skipped.
TEST(MakeLexer, LexersTakeTheLanguagesKeywordsAndStyles) {
    Languages::Load();
    for (const auto& lang : Languages::all) {
        Scintilla::ILexer5* lexer = lang->lexer.empty() ? nullptr : MakeLexer(lang->lexer);
        if (!lexer) continue;
        // Every list the language fills is one that the lexer reads, where the lexer describes its lists.
        // The SAS lexer reads a fourth list that it leaves undescribed; the Rebol lexer reads one list only,
        // so the second list of the table's Rebol entry has no effect here.
        std::string sets = lexer->DescribeWordListSets() ? lexer->DescribeWordListSets() : "";
        // The descriptions are separated by line feeds, so there is one more of them than there
        // are line feeds: two mean three lists, with indexes 0 to 2. A lexer that describes
        // nothing gives 0, which turns the check off.
        int described = sets.empty() ? 0 : static_cast<int>(std::count(sets.begin(), sets.end(), '\n')) + 1;
        if (lang->id == "sas" || lang->id == "rebol") ++described;
        for (int n = 0; described > 0 && n < 9; ++n)
            if (!lang->keywords[n].empty())
                { EXPECT_LT(n, described) << lang->id << " list " << n << " of lexer " << lang->lexer; }
        // Styles the lexer names itself cover the styles of its catalogue row.
        int named = lexer->NamedStyles();
        // Zero means that the lexer names no styles, and then there is nothing to compare the row
        // with. Otherwise valid styles run from 0 to one below the number.
        if (named > 0 && lang->lexerStyles)
            { for (int k = 0; k < lang->lexerStyles->count; ++k)
                EXPECT_LT(lang->lexerStyles->pairs[k].style, named) << lang->lexer; }
        for (const auto& [key, value] : lang->properties)
            EXPECT_NE(lexer->PropertyType(key.c_str()), -1) << lang->id << " " << key;
        lexer->Release();
    }
}

namespace {

// A plain text with a style per byte, which a lexer colours without an editing control.
class TextDocument : public Scintilla::IDocument {
public:
    // The line starts are 0 and the position after each line feed. For \"a\\nb\" they are 0 and 2,
    // and with one spare entry the levels and states get three places. The styles are sized from
    // text_, since the parameter has already been moved from.
    explicit TextDocument(std::string text) : text_(std::move(text)), styles_(text_.size(), 0) {
        starts_.push_back(0);
        for (size_t i = 0; i < text_.size(); ++i)
            if (text_[i] == '\n') starts_.push_back(static_cast<Sci_Position>(i + 1));
        levels_.assign(starts_.size() + 1, 0x400);
        states_.assign(starts_.size() + 1, 0);
    }
    // Goes through unsigned char so that a style above 127 does not come out negative; a position
    // outside the text throws instead of reading past the end.
    int StyleOf(size_t pos) const { return static_cast<unsigned char>(styles_.at(pos)); }

    int SCI_METHOD Version() const override { return Scintilla::dvRelease4; }
    void SCI_METHOD SetErrorStatus(int) override {}
    Sci_Position SCI_METHOD Length() const override { return static_cast<Sci_Position>(text_.size()); }
    void SCI_METHOD GetCharRange(char* buffer, Sci_Position position, Sci_Position length) const override {
        for (Sci_Position i = 0; i < length; ++i) {
            size_t p = static_cast<size_t>(position + i);
            // Positions outside the text give zero bytes, so a lexer that looks ahead at the end
            // reads a defined value. A negative position becomes a huge unsigned number and ends
            // up here too.
            buffer[i] = p < text_.size() ? text_[p] : '\0';
        }
    }
    char SCI_METHOD StyleAt(Sci_Position position) const override {
        return static_cast<size_t>(position) < styles_.size() ? styles_[position] : 0;
    }
    Sci_Position SCI_METHOD LineFromPosition(Sci_Position position) const override {
        return static_cast<Sci_Position>(std::upper_bound(starts_.begin(), starts_.end(), position) - starts_.begin()) - 1;
    }
    Sci_Position SCI_METHOD LineStart(Sci_Position line) const override {
        if (line < 0) return 0;
        // A line after the last one starts at the end of the text, which LineEnd relies on when it
        // asks for the next line.
        return static_cast<size_t>(line) < starts_.size() ? starts_[line] : Length();
    }
    int SCI_METHOD GetLevel(Sci_Position line) const override { return levels_.at(Clamp(line)); }
    int SCI_METHOD SetLevel(Sci_Position line, int level) override { return levels_.at(Clamp(line)) = level; }
    int SCI_METHOD GetLineState(Sci_Position line) const override { return states_.at(Clamp(line)); }
    int SCI_METHOD SetLineState(Sci_Position line, int state) override { return states_.at(Clamp(line)) = state; }
    // Sets the place from which the two methods below write. Each of them moves it on, so a lexer
    // can hand over its runs of style one after the other.
    void SCI_METHOD StartStyling(Sci_Position position) override { styleAt_ = position; }
    bool SCI_METHOD SetStyleFor(Sci_Position length, char style) override {
        // Stops at the end of the text, so a run that is too long is cut off rather than written
        // out of bounds.
        for (Sci_Position i = 0; i < length && static_cast<size_t>(styleAt_) < styles_.size(); ++i) styles_[styleAt_++] = style;
        return true;
    }
    bool SCI_METHOD SetStyles(Sci_Position length, const char* styles) override {
        for (Sci_Position i = 0; i < length && static_cast<size_t>(styleAt_) < styles_.size(); ++i)
            styles_[styleAt_++] = styles[i];
        return true;
    }
    // Indicators and lexer state changes have no effect here, because the tests look only at the
    // styles.
    void SCI_METHOD DecorationSetCurrentIndicator(int) override {}
    void SCI_METHOD DecorationFillRange(Sci_Position, int, Sci_Position) override {}
    void SCI_METHOD ChangeLexerState(Sci_Position, Sci_Position) override {}
    int SCI_METHOD CodePage() const override { return 65001; }
    // The code page is UTF-8, which has no double-byte lead bytes.
    bool SCI_METHOD IsDBCSLeadByte(char) const override { return false; }
    // The pointer stays good for the life of the document, since no method changes the text.
    const char* SCI_METHOD BufferPointer() override { return text_.c_str(); }
    int SCI_METHOD GetLineIndentation(Sci_Position line) override {
        int indent = 0;
        // Counts a tab as one column like a space, and stops at the first other character or at
        // the end of the text.
        for (Sci_Position p = LineStart(line); p < Length() && (text_[p] == ' ' || text_[p] == '\t'); ++p) ++indent;
        return indent;
    }
    Sci_Position SCI_METHOD LineEnd(Sci_Position line) const override {
        Sci_Position next = LineStart(line + 1);
        return next > LineStart(line) && next <= Length() && text_[next - 1] == '\n' && line + 1 < static_cast<Sci_Position>(starts_.size())
                   ? next - 1
                   : next;
    }
    Sci_Position SCI_METHOD GetRelativePosition(Sci_Position start, Sci_Position offset) const override {
        Sci_Position p = start + offset;
        // Moves by bytes, not by characters, which is the same for the ASCII texts used below. The
        // end of the text itself is still a valid position.
        return p < 0 || p > Length() ? -1 : p;
    }
    int SCI_METHOD GetCharacterAndWidth(Sci_Position position, Sci_Position* width) const override {
        // Each byte counts as a character of its own, and a caller that does not want the width
        // may pass null.
        if (width) *width = 1;
        return static_cast<size_t>(position) < text_.size() ? static_cast<unsigned char>(text_[position]) : 0;
    }

private:
    // Brings a line number into the range of the vectors, so that at() does not throw for line -1
    // or a line past the end. Levels and states are given the same length, which is why one limit
    // serves both.
    size_t Clamp(Sci_Position line) const {
        return static_cast<size_t>(std::clamp<Sci_Position>(line, 0, static_cast<Sci_Position>(levels_.size() - 1)));
    }
    std::string text_;
    // Has to be declared after text_: members are built in the order of declaration, and the
    // constructor sizes this one from text_.
    std::string styles_;
    std::vector<Sci_Position> starts_;
    std::vector<int> levels_, states_;
    Sci_Position styleAt_ = 0;
};

}  // namespace

// The words of the lists reach the lexers in the form they compare (several lexers lower-case first).
TEST(MakeLexer, KeywordListsColourTheirWords) {
    Languages::Load();
    struct Case {
        const char* id;
        const char* text;
        int pos;
        // The style from the lexer's own numbering. Some rows expect the style for an unknown
        // word, as with colour in css, to show that the list tells words apart and does not colour
        // everything.
        int style;
    } const cases[] = {
        {"c", "int x;", 0, SCE_C_WORD},
        {"c", "size_t n;", 0, SCE_C_WORD2},
        {"cpp", "co_await x;", 0, SCE_C_WORD},
        {"java", "/** @param x */", 5, SCE_C_COMMENTDOCKEYWORD},
        {"python", "print(len(x))", 0, SCE_P_WORD2},
        {"python", "async def f(): pass", 0, SCE_P_WORD},
        {"sql", "SELECT a FROM b", 0, SCE_SQL_WORD},
        {"tsql", "SELECT a FROM b", 0, SCE_MSSQL_STATEMENT},
        {"vb", "Dim x As Integer", 0, SCE_B_KEYWORD},
        {"pascal", "BEGIN end.", 0, SCE_PAS_WORD},
        {"fortran", "PROGRAM x", 0, SCE_F_WORD},
        {"eiffel", "Result := Void", 0, SCE_EIFFEL_WORD},
        {"cmake", "add_executable(x)", 0, SCE_CMAKE_COMMANDS},
        {"powershell", "Get-ChildItem", 0, SCE_POWERSHELL_CMDLET},
        {"lua", "string.format('x')", 0, SCE_LUA_WORD3},
        {"bash", "echo hi", 0, SCE_SH_WORD},
        {"rust", "fn main() {}", 0, SCE_RUST_WORD},
        {"yaml", "a: true", 3, SCE_YAML_KEYWORD},
        {"json", "[true]", 1, SCE_JSON_KEYWORD},
        {"asm", "mov eax, 1", 0, SCE_ASM_CPUINSTRUCTION},
        {"asm", "mov eax, 1", 4, SCE_ASM_REGISTER},
        {"asm", "vaddps xmm0, xmm1, xmm2", 0, SCE_ASM_EXTINSTRUCTION},
        {"html", "<div class=x>", 1, SCE_H_TAG},
        {"html", "<blah>", 1, SCE_H_TAGUNKNOWN},
        {"css", "a { color: red }", 4, SCE_CSS_IDENTIFIER},
        {"css", "a { colour: red }", 4, SCE_CSS_UNKNOWN_IDENTIFIER},
        {"powershell", "<#\n.SYNOPSIS\n#>", 4, SCE_POWERSHELL_COMMENTDOCKEYWORD},
        {"autoit", "MsgBox(0, @error, 1)", 0, SCE_AU3_FUNCTION},
        {"autoit", "MsgBox(0, @error, 1)", 10, SCE_AU3_MACRO},
        {"autoit", "Send(\"{ENTER}\")", 6, SCE_AU3_SENT},
        {"autoit", "#include <x.au3>", 0, SCE_AU3_PREPROCESSOR},
        {"nsis", "StrCpy $INSTDIR x", 0, SCE_NSIS_FUNCTION},
        {"nsis", "StrCpy $INSTDIR x", 7, SCE_NSIS_VARIABLE},
        {"nsis", "Function .onInit", 9, SCE_NSIS_LABEL},
        {"kixtart", "? @DATE", 2, SCE_KIX_MACRO},
        {"kixtart", "$x = SUBSTR($y, 1, 2)", 5, SCE_KIX_FUNCTIONS},
        {"verilog", "initial $display(x);", 8, SCE_V_WORD3},
        {"sas", "%macro m; %mend;", 0, SCE_SAS_MACRO_KEYWORD},
        {"sas", "%let x = %substr(a, 1);", 10, SCE_SAS_MACRO_FUNCTION},
        {"sas", "data x; set y; run;", 0, SCE_SAS_BLOCK_KEYWORD},
        {"sas", "data x; set y; run;", 8, SCE_SAS_STATEMENT},
        {"rebol", "REBOL []\nprint 1", 9, SCE_REBOL_WORD},
        {"html", "<!DOCTYPE html>", 2, SCE_H_SGML_COMMAND},
        {"php", "<?php echo 1; ?>", 6, SCE_HPHP_WORD},
        {"asp", "<% Dim x %>", 3, SCE_HBA_WORD},
        {"inno", "#define X", 0, SCE_INNO_PREPROC},
        {"inno", "[Code]\nbegin end;", 7, SCE_INNO_KEYWORD_PASCAL},
        {"inno", "[Files]\nSource: x", 8, SCE_INNO_PARAMETER},
        {"nsis", "!define X 1", 0, SCE_NSIS_FUNCTION},
        {"apdl", "/prep7", 0, SCE_APDL_SLASHCOMMAND},
        {"apdl", "*do,i,1,2", 0, SCE_APDL_STARCOMMAND},
        {"lout", "@Begin x @End", 0, SCE_LOUT_WORD},
        {"magik", "_if x _then y _endif", 0, SCE_MAGIK_FLOW},
        {"magik", "_self.x", 0, SCE_MAGIK_KEYWORD},
        {"abl", "DEFINE VARIABLE x AS INTEGER NO-UNDO.", 0, SCE_ABL_WORD},
        {"avisynth", "AviSource(\"x\")", 0, SCE_AVS_FILTER},
        {"dmis", "DMISMN/'x'", 0, SCE_DMIS_MAJORWORD},
        {"gap", "for x in y do od;", 0, SCE_GAP_KEYWORD},
        {"tads3", "if (x) return;", 0, SCE_T3_KEYWORD},
        {"scriptol", "if x = 1", 0, SCE_SCRIPTOL_KEYWORD},
        {"opal", "IMPLEMENTATION X", 0, SCE_OPAL_KEYWORD},
        {"spice", ".model x", 1, SCE_SPICE_KEYWORD},
        {"baan", "if x then", 0, SCE_BAAN_WORD},
        {"blitzbasic", "Function x()", 0, SCE_B_KEYWORD},
        {"powerbasic", "FUNCTION x()", 0, SCE_B_KEYWORD},
        {"gas", "movl %eax, %ebx", 0, SCE_ASM_CPUINSTRUCTION},
        {"gas", ".globl main", 0, SCE_ASM_DIRECTIVE},
        {"mmixal", "Main LDA $0,x", 5, SCE_MMIXAL_OPCODE_VALID},
        {"kvirc", "if(x) { }", 0, SCE_KVIRC_KEYWORD},
        {"structuredtext", "IF x THEN", 0, SCE_STTXT_KEYWORD},
        {"hollywood", "If x Then", 0, SCE_HOLLYWOOD_KEYWORD},
        {"ecl", "IMPORT x;", 0, SCE_ECL_WORD0},
        {"flagship", "function x()", 0, SCE_FS_KEYWORD},
        {"escript", "if x", 0, SCE_ESCRIPT_WORD},
        {"csound", "instr 1", 0, SCE_CSOUND_OPCODE},
        {"metapost", "beginfig(1);", 0, SCE_METAPOST_COMMAND},
        {"clojure", "(defn f [])", 1, SCE_LISP_KEYWORD},
        {"visualprolog", "implement x", 0, SCE_VISUALPROLOG_KEY_MAJOR},
        {"visualprolog", "#include @\"x\"", 0, SCE_VISUALPROLOG_KEY_DIRECTIVE},
        {"abaqus", "*NODE\n1, 0, 0", 0, SCE_ABAQUS_STARCOMMAND},
        {"dmap", "BEGIN x", 0, SCE_DMAP_WORD},
        {"tacl", "#IF x", 0, SCE_C_WORD},
        {"tal", "PROC x;", 0, SCE_C_WORD},
        {"bullant", "class x", 0, SCE_C_WORD},
        {"a68k", " section code", 1, SCE_A68K_DIRECTIVE},
        {"tcmd", "echo x", 0, SCE_TCMD_WORD},
        {"avenue", "if (x) then", 0, SCE_AVE_WORD},
        {"asn1", "X DEFINITIONS ::= BEGIN", 2, SCE_ASN1_KEYWORD},
        {"erlang", "f() -> spawn(x).", 7, SCE_ERLANG_BIFS},
        {"plm", "declare x byte;", 0, SCE_PLM_KEYWORD},
        {"modula2", "x := ABS(y)", 5, SCE_MODULA_RESERVED},
        {"tcl", "button .b", 0, SCE_TCL_WORD2},
        {"coffeescript", "x = Math.max", 4, SCE_COFFEESCRIPT_GLOBALCLASS},
        {"r", "paste0(x)", 0, SCE_R_BASEKWORD},
        {"fortran", "x = ABS(y)", 4, SCE_F_WORD2},
        {"cmake", "set(x VALUE PARENT_SCOPE)", 12, SCE_CMAKE_PARAMETERS},
        {"powershell", "gci", 0, SCE_POWERSHELL_ALIAS},
        {"vhdl", "signal x : STD_LOGIC;", 11, SCE_VHDL_STDTYPE},
        {"tsql", "SELECT @@ROWCOUNT", 7, SCE_MSSQL_GLOBAL_VARIABLE},
        {"mysql", "SELECT NOW()", 7, SCE_MYSQL_FUNCTION},
        {"sql", "SELECT COUNT(x)", 7, SCE_SQL_USER1},
        {"gas", "movl %eax, %ebx", 6, SCE_ASM_REGISTER},
        {"clarion", "  IF x THEN.", 2, SCE_CLW_KEYWORD},
        {"avisynth", "x = Abs(y)", 4, SCE_AVS_FUNCTION},
        {"asn1", "X ::= INTEGER", 6, SCE_ASN1_TYPE},
        {"hollywood", "DebugPrint(x)", 0, SCE_HOLLYWOOD_STDAPI},
        {"opal", "FUN x : nat -> BOOL", 15, SCE_OPAL_SORT},
        {"sql", "CREATE TABLE t (a VARCHAR(1))", 18, SCE_SQL_USER2},
        {"inno", "[Setup]", 1, SCE_INNO_SECTION},
        {"inno", "AppName=x", 0, SCE_INNO_KEYWORD},
        {"apache", "DocumentRoot /x", 0, SCE_CONF_DIRECTIVE},
        {"batch", "ECHO off", 0, SCE_BAT_WORD},
        {"vhdl", "ENTITY x IS", 0, SCE_VHDL_KEYWORD},
        {"ada", "PROCEDURE x IS", 0, SCE_ADA_WORD},
        {"cobol", "       DISPLAY x.", 7, SCE_C_WORD2},
        {"modula2", "BEGIN END", 0, SCE_MODULA_KEYWORD},
        {"purebasic", "Procedure x()", 0, SCE_B_KEYWORD},
        {"freebasic", "Dim x As Integer", 0, SCE_B_KEYWORD},
        {"tcl", "proc x {} {}", 0, SCE_TCL_WORD},
        {"perl", "my $x = shift;", 0, SCE_PL_WORD},
        {"ruby", "def x; end", 0, SCE_RB_WORD},
        {"forth", ": x DUP ;", 4, SCE_FORTH_KEYWORD},
        {"lisp", "(defun x ())", 1, SCE_LISP_KEYWORD},
        {"haskell", "module X where", 0, SCE_HA_KEYWORD},
        {"fsharp", "let x = 1", 0, SCE_FSHARP_KEYWORD},
        {"ocaml", "let x = 1", 0, SCE_CAML_KEYWORD},
        {"d", "int x;", 0, SCE_D_WORD2},
        {"nim", "proc x() = discard", 0, SCE_NIM_WORD},
        {"julia", "function f() end", 0, SCE_JULIA_KEYWORD1},
        {"raku", "my $x = say 1;", 0, SCE_RAKU_WORD},
        {"gdscript", "func f(): pass", 0, SCE_GD_WORD},
        {"coffeescript", "unless x then y", 0, SCE_COFFEESCRIPT_WORD},
        {"r", "function(x) NULL", 0, SCE_R_KWORD},
        {"matlab", "function x = f()", 0, SCE_MATLAB_KEYWORD},
        {"mysql", "SELECT 1", 0, SCE_MYSQL_MAJORKEYWORD},
        {"postscript", "0 0 moveto", 4, SCE_PS_KEYWORD},
        {"smalltalk", "x ifTrue: [y]", 2, SCE_ST_SPEC_SEL},
        {"eiffel", "class X end", 0, SCE_EIFFEL_WORD},
        {"bibtex", "@Article{x,", 1, SCE_BIBTEX_ENTRY},
        {"cil", ".method public", 0, SCE_CIL_WORD},
        {"a68k", " move d0,d1", 1, SCE_A68K_CPUINSTRUCTION},
        {"a68k", " move d0,d1", 6, SCE_A68K_REGISTER},
    };
    for (const auto& c : cases) {
        const Language* lang = Languages::Find(c.id);
        ASSERT_NE(lang, nullptr) << c.id;
        // Made anew for each case, so the keywords and properties of one language cannot carry
        // over into the next.
        Scintilla::ILexer5* lexer = MakeLexer(lang->lexer);
        ASSERT_NE(lexer, nullptr) << c.id;
        // Properties and word lists have to be in place before Lex runs, because they decide how
        // it colours the text.
        for (const auto& [key, value] : lang->properties) lexer->PropertySet(key.c_str(), value.c_str());
        // The index of the list is passed on unchanged, so a list stored under the wrong index
        // shows up here as a wrong style.
        for (int n = 0; n < 9; ++n)
            if (!lang->keywords[n].empty()) lexer->WordListSet(n, lang->keywords[n].c_str());
        TextDocument doc(c.text);
        // Colours the whole text from its start in one call, with 0 as the style in force before
        // the first byte.
        lexer->Lex(0, doc.Length(), 0, &doc);
        EXPECT_EQ(doc.StyleOf(c.pos), c.style) << c.id << ": " << c.text;
        lexer->Release();
    }
}
