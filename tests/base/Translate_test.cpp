/*
 * Checks how .po translations are read, when a translation may stand in for its English text, and
 * how numbered placeholders are filled. The tests built on PoFixture hand a path straight to
 * LoadPoFile, while those built on LanguageChoice write small files into the data folder and let
 * LoadTranslations pick one by its tag. Both then look texts up with Tr, whose table outlives a
 * single test, so loading "en" serves as the reset between them. The helpers for escapes,
 * conversions and placeholders are checked on plain values, without a file.
 */
#include "base/Translate.h"

#include <gtest/gtest.h>

#include "base/Settings.h"
#include "base/Text.h"
#include "support/TestSupport.h"

using testsupport::FixturePath;
using testsupport::TempDir;

namespace {
// Loads one fixture into a fresh table.
class PoFixture : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so a test that stops early leaves no German texts to the
    // next one.
    void TearDown() override { LoadTranslations(L"en"); }
    // A failed ASSERT_TRUE leaves only this function, not the test that called it: the test goes
    // on with its lookups.
    void Load(const std::wstring& path) {
        LoadTranslations(L"en");  // empties the table without reading a file
        ASSERT_TRUE(LoadPoFile(path));
    }
};
}  // namespace

// Where the wanted text repeats the English one, the entry must not be used and Tr falls back to
// its argument.
TEST_F(PoFixture, HandMadeCases) {
    Load(FixturePath(L"po\\cases.po"));
    struct Case {
        const wchar_t* english;
        std::wstring want;
    } cases[] = {
        {L"Copy {0} to {1}", L"{1} aus {0} kopieren"},  // swapped placeholders are used
        {L"Dropped {0} and {1}", L"Dropped {0} and {1}"},  // a dropped placeholder is not
        {L"Added {0}", L"Added {0}"},                      // nor an added one
        {L"Saved %s", L"Saved %s"},                        // %s changed to %d
        {L"Done 100%%", L"Fertig 100 %%"},
        {L"Fuzzy entry", L"Fuzzy entry"},
        {L"After fuzzy", L"Nach unscharf"},
        {L"Joined", L"Zusammen\ngef\u00FCgt"},
        {L"Escapes", L"Tab\there \"quoted\" back\\slash\rCR"},
        {L"Open", L"Open"},  // only stored with its context
        {L"Untranslated", L"Untranslated"},
        {L"One file", L"Eine Datei"},
        {L"Obsolete", L"Obsolete"},
        {L"Last entry", L"Letzter Eintrag"},
        {L"", L""},  // the header never becomes an entry
    };
    // Wrapped in std::wstring so that characters are compared; two plain pointers would be
    // compared by address.
    for (const auto& c : cases) EXPECT_EQ(std::wstring(Tr(c.english)), c.want) << c.english;
    const wchar_t* english = L"Not in the file";
    // Here the comparison by address is wanted: an equal text at another address would fail.
    EXPECT_EQ(Tr(english), english);  // the argument itself
    EXPECT_EQ(Tr(nullptr), nullptr);
}

TEST_F(PoFixture, GettextOutputLoads) {
    // Produced by msgunfmt from one of Debian's .mo files.
    Load(FixturePath(L"po\\apt-de-excerpt.po"));
    // The key ends in a real line feed, so it is found only if the \n written in the file was
    // unescaped before the entry was stored.
    EXPECT_EQ(std::wstring(Tr(L"%lu not fully installed or removed.\n")),
              L"%lu nicht vollst\u00E4ndig installiert oder entfernt.\n");
    EXPECT_EQ(std::wstring(Tr(L"%lu package was automatically installed and is no longer required.\n")),
              L"%lu Paket wurde automatisch installiert und wird nicht mehr ben\u00F6tigt.\n");
}

TEST_F(PoFixture, CrLfAndByteOrderMarkLoadAlike) {
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(FixturePath(L"po\\cases.po"), bytes));
    // EF BB BF is the byte order mark of UTF-8. Left in place, it would stick to the first line; a
    // carriage return left in place would stand behind the closing quotes.
    std::string crlf = "\xEF\xBB\xBF" + ReplaceAll(bytes, "\n", "\r\n");
    TempDir dir;
    ASSERT_TRUE(WriteWholeFile(dir / L"crlf.po", crlf));
    Load(dir / L"crlf.po");
    EXPECT_EQ(std::wstring(Tr(L"Joined")), L"Zusammen\ngef\u00FCgt");
    EXPECT_EQ(std::wstring(Tr(L"Copy {0} to {1}")), L"{1} aus {0} kopieren");
    EXPECT_EQ(std::wstring(Tr(L"Last entry")), L"Letzter Eintrag");
}

TEST_F(PoFixture, MalformedInputIsSkippedLineByLine) {
    TempDir dir;
    // A bad line costs at most its own entry. In the fourth entry the backslash escapes the
    // closing quote, so that text is unterminated as well. The last one holds FF, a byte that
    // valid UTF-8 never contains; for these two it only matters that the load still succeeds.
    std::string text =
        "msgid\"glued\"\nmsgstr \"x\"\n\n"     // keyword glued to its quote: ignored
        "msgid \"unterminated\nmsgstr \"ok\"\n\n"  // missing closing quote: text runs to the end of the line
        "garbage line without quote\n"
        "msgid \"Trailing backslash\"\nmsgstr \"end\\\"\n\n"
        "msgid \"Binary\"\nmsgstr \"\x01\x02\xFF\"\n";
    ASSERT_TRUE(WriteWholeFile(dir / L"bad.po", text));
    Load(dir / L"bad.po");
    EXPECT_EQ(std::wstring(Tr(L"unterminated")), L"ok");
    EXPECT_EQ(std::wstring(Tr(L"glued")), L"glued");
    // A file that can't be read gives false, while one with bad lines, as above, still gives true.
    EXPECT_FALSE(LoadPoFile(dir / L"missing.po"));
}

// The input begins at the opening quote, and the text ends at the first quote without a backslash
// before it, or at the end of the input. An unknown escape loses just its backslash: \x41 becomes
// x41.
TEST(PoUnescape, Cases) {
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {
        {"", ""},          {"\"", ""},           {"\"\"", ""},           {"\"abc\" trailing", "abc"},
        {"\"a\\nb\"", "a\nb"}, {"\"\\t\\r\"", "\t\r"}, {"\"\\\"q\\\"\"", "\"q\""}, {"\"\\\\\"", "\\"},
        {"\"\\x41\\101\"", "x41101"},  // no octal or hexadecimal escapes
        {"\"end\\", "end\\"},          // a last backslash stays
        {"\"open", "open"},
    };
    for (const auto& c : cases) EXPECT_EQ(PoUnescape(c.in), c.want) << c.in;
}

TEST(PrintfConversions, Cases) {
    auto conv = [](const wchar_t* t) {
        std::vector<std::wstring> out;
        for (auto v : PrintfConversions(t)) out.emplace_back(v);
        return out;
    };
    using V = std::vector<std::wstring>;
    EXPECT_EQ(conv(L"%.1f %s"), (V{L"%.1f", L"%s"}));
    // A space is a valid printf flag and "o" the octal conversion, so plain prose with a percent
    // sign can count as a conversion.
    EXPECT_EQ(conv(L"50% off"), (V{L"% o"}));
    EXPECT_EQ(conv(L"100%%"), V{});
    // Flags, width, precision and length stay part of the piece, and the lone % at the end yields
    // nothing.
    EXPECT_EQ(conv(L"%-08.3lld|%*d|%I64u|%ls|%"), (V{L"%-08.3lld", L"%*d", L"%I64u", L"%ls"}));
    EXPECT_EQ(conv(L"%llu bytes"), (V{L"%llu"}));
    EXPECT_EQ(conv(L"%y"), V{});
}

TEST(Placeholders, NumbersAndFit) {
    // Sorted and without duplicates: {1} counts once, {00} is 0 again, and {x} and {1000} are no
    // placeholders.
    EXPECT_EQ(PlaceholderNumbers(L"{1} {0} {1} {x} {1000} {00}"), (std::vector<int>{0, 1}));
    EXPECT_TRUE(TranslationFits(L"{0} of {1}", L"{1}: {0}"));
    EXPECT_FALSE(TranslationFits(L"{0} of {1}", L"{0}"));
    EXPECT_FALSE(TranslationFits(L"{0}", L"{0} {2}"));
    // Numbered placeholders may change places, but printf takes its arguments in order: swapped,
    // %s would read the number as a pointer.
    EXPECT_FALSE(TranslationFits(L"%s and %d", L"%d and %s"));
    EXPECT_TRUE(TranslationFits(L"100%%", L"100 %%"));
}

// What can't be filled stays in the text as written, be it a malformed brace or a number without
// an argument. Braces have no escape: in "{{0}" the first is plain text and the second opens the
// placeholder, which gives "{a".
TEST(Substitute, Cases) {
    struct Case {
        const wchar_t* pattern;
        std::vector<std::wstring> args;
        const wchar_t* want;
    } cases[] = {
        {L"{0}{0}", {L"ab"}, L"abab"},
        {L"{x}", {L"a"}, L"{x}"},
        {L"{1} {0}", {L"a", L"b"}, L"b a"},
        {L"{{0}", {L"a"}, L"{a"},
        {L"{1000}", {L"a"}, L"{1000}"},
        {L"{00}", {L"a"}, L"a"},
        {L"{0", {L"a"}, L"{0"},
        {L"{}", {L"a"}, L"{}"},
        {L"{2}", {L"a"}, L"{2}"},
        {L"end {", {L"a"}, L"end {"},
        {L"", {}, L""},
    };
    for (const auto& c : cases) EXPECT_EQ(Substitute(c.pattern, c.args), c.want) << c.pattern;
}

TEST(Format, ArgumentTypes) {
    LoadTranslations(L"en");
    EXPECT_EQ(Format(L"Line {0} of {1}", 5, 10), L"Line 5 of 10");
    EXPECT_EQ(Format(L"Line {0} of {1}", 5), L"Line 5 of {1}");
    const wchar_t* none = nullptr;
    EXPECT_EQ(Format(L"[{0}][{1}][{2}]", std::wstring(L"s"), L"c", none), L"[s][c][]");
    // Both values need 64 bits, and the second is the largest unsigned one: taken as signed it
    // would print as -1.
    EXPECT_EQ(Format(L"{0} {1}", int64_t{-9000000000}, uint64_t{18446744073709551615ull}),
              L"-9000000000 18446744073709551615");
    EXPECT_EQ(Format(L"{0}", -1), L"-1");
}

// Choosing a file: the language folders are the data folder's "lang" and the program's "lang".
class LanguageChoice : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = JoinPath(DataFolder(), L"lang");
        EnsureFolder(folder_);
    }
    // A file left behind would change later tests: with fr-CA.po still there, the fallback from
    // fr-CA to fr could not be seen.
    void TearDown() override {
        for (const auto& f : written_) DeleteFileW(f.c_str());
        LoadTranslations(L"en");
    }
    // The translation goes between the quotes unescaped, so it must hold no quote or backslash.
    // Only a file that was written is noted for deletion.
    void Install(const std::wstring& tag, const std::string& translation) {
        std::wstring path = JoinPath(folder_, tag + L".po");
        std::string text = "msgid \"Hello\"\nmsgstr \"" + translation + "\"\n";
        ASSERT_TRUE(WriteWholeFile(path, text));
        written_.push_back(path);
    }
    std::wstring folder_;
    std::vector<std::wstring> written_;
};

TEST_F(LanguageChoice, TagFallsBackToItsLanguage) {
    Install(L"fr", "Bonjour");
    LoadTranslations(L"fr-CA");
    // The code is that of the file found, not the tag asked for.
    EXPECT_EQ(UiLanguageCode(), L"fr");
    EXPECT_EQ(std::wstring(Tr(L"Hello")), L"Bonjour");
    Install(L"fr-CA", "Allo");
    // Install only writes the file; it takes another load for the closer match to win.
    LoadTranslations(L"fr-CA");
    EXPECT_EQ(UiLanguageCode(), L"fr-CA");
    EXPECT_EQ(std::wstring(Tr(L"Hello")), L"Allo");
}

// The setting names a language, not a path: a tag is letters, digits, "-" and "_", and anything else
// (a path out of the "lang" folders) runs the program in English.
TEST_F(LanguageChoice, OnlyATagNamesATranslation) {
    // Lies one level above "lang", just where "..\evil" leads, so a tag followed as a path would
    // find a real file and show its text. Install writes only inside "lang", hence the entry made
    // by hand in written_.
    const std::wstring outside = JoinPath(DataFolder(), L"evil.po");
    ASSERT_TRUE(WriteWholeFile(outside, "msgid \"Hello\"\nmsgstr \"Pwned\"\n"));
    written_.push_back(outside);
    // The counterpart: without a tag that does load, refusing every setting would pass as well.
    Install(L"pt_BR-x1", "Ola");
    struct Case {
        const wchar_t* setting;
        const wchar_t* code;  // of the translation loaded; empty for English
    } cases[] = {
        {L"..\\evil", L""},
        {L"../evil", L""},
        {L"lang\\..\\..\\evil", L""},
        {L"C:evil", L""},
        {L"evil.po", L""},
        {L"pt_BR-x1", L"pt_BR-x1"},
    };
    for (const Case& c : cases) {
        LoadTranslations(c.setting);
        EXPECT_EQ(UiLanguageCode(), c.code) << ToUtf8(c.setting);
        EXPECT_NE(std::wstring(Tr(L"Hello")), L"Pwned") << ToUtf8(c.setting);
    }
    EXPECT_EQ(FindPoFile(L"..\\evil"), L"");
    for (const LanguageEntry& entry : AvailableLanguages()) EXPECT_TRUE(IsLanguageTag(entry.tag));
}

// English wins even over a matching file in the folder. For xx-NOPE neither the tag nor its
// language has a file, which also ends in English with an empty code.
TEST_F(LanguageChoice, EnglishReadsNoFile) {
    Install(L"en-GB", "Hullo");
    LoadTranslations(L"en-GB");
    EXPECT_EQ(UiLanguageCode(), L"");
    EXPECT_EQ(std::wstring(Tr(L"Hello")), L"Hello");
    LoadTranslations(L"xx-NOPE");
    EXPECT_EQ(UiLanguageCode(), L"");
}

TEST_F(LanguageChoice, AvailableLanguagesAreListedOnceAndSorted) {
    Install(L"de", "Hallo");
    Install(L"qq", "?");
    auto list = AvailableLanguages();
    // A missing tag gives an empty entry, whose empty display name then fails the checks below.
    auto find = [&](const wchar_t* tag) {
        for (const auto& e : list)
            if (e.tag == tag) return e;
        return LanguageEntry{};
    };
    EXPECT_EQ(find(L"qq").displayName, L"qq");  // unknown to Windows: the tag itself
    EXPECT_FALSE(find(L"de").displayName.empty());
    for (size_t i = 1; i < list.size(); ++i)
        EXPECT_LE(_wcsicmp(list[i - 1].displayName.c_str(), list[i].displayName.c_str()), 0);
    auto folders = LanguageFolders();
    ASSERT_FALSE(folders.empty());
    // The data folder comes first, so its de.po is the one found even if the program's folder has
    // one too.
    EXPECT_EQ(folders[0], folder_);
    EXPECT_EQ(FindPoFile(L"de"), JoinPath(folder_, L"de.po"));
    EXPECT_EQ(FindPoFile(L"zz"), L"");
}
