// The width, kana and Chinese conversions: MapString with a mapper put in the system's place (what it
// asks, how it takes the answer, its failures), the six Convert rows in a window, and the mappings
// that the system under test really gives.
// GoogleTest includes io.h, whose POSIX name `access` clashes with the accessibility namespace.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "text/ScriptConversions.h"

#include <string>
#include <vector>

#include "shell/CommandTable.h"
#include "text/TextTestSupport.h"
#include "text/TextTools.h"

namespace {

using namespace texttest;

// What the mapper was asked, call by call.
struct MapperCall {
    std::wstring locale;  // "(null)" for the user's locale
    unsigned flags;
    std::wstring source;
    bool sizeAsked;  // no destination
    int capacity;
};
std::vector<MapperCall> g_calls;
enum class Answer { Double, NoSize, NoMapping };
Answer g_answer = Answer::Double;

// Writes every unit twice, so the result is longer than the source; or fails where told to.
int FakeMapper(const wchar_t* locale, unsigned flags, const wchar_t* source, int length, wchar_t* destination,
               int capacity) {
    g_calls.push_back({locale ? locale : L"(null)", flags, std::wstring(source, static_cast<size_t>(length)),
                       destination == nullptr, capacity});
    if (g_answer == Answer::NoSize) return 0;
    if (!destination) return length * 2;
    if (g_answer == Answer::NoMapping || capacity < length * 2) return 0;
    for (int i = 0; i < length; ++i) destination[2 * i] = destination[2 * i + 1] = source[i];
    return length * 2;
}

class FakeMapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_answer = Answer::Double;
        ted::SetLocaleMapperForTests(FakeMapper);
    }
    void TearDown() override { ted::SetLocaleMapperForTests(nullptr); }
};

TEST_F(FakeMapperTest, AsksTheSizeThenMapsIntoExactlyThatMuch) {
    EXPECT_EQ(ted::MapString("a\xC3\xA9\xE6\x97\xA5", LCMAP_KATAKANA, L"ja-JP"),
              "aa\xC3\xA9\xC3\xA9\xE6\x97\xA5\xE6\x97\xA5");
    ASSERT_EQ(g_calls.size(), 2u);
    const std::wstring utf16 = L"a\u00E9\u65E5";
    EXPECT_TRUE(g_calls[0].sizeAsked);
    EXPECT_EQ(g_calls[0].capacity, 0);
    EXPECT_FALSE(g_calls[1].sizeAsked);
    EXPECT_EQ(g_calls[1].capacity, 6);
    for (const MapperCall& call : g_calls) {
        EXPECT_EQ(call.source, utf16);
        EXPECT_EQ(call.flags, static_cast<unsigned>(LCMAP_KATAKANA));
        EXPECT_EQ(call.locale, L"ja-JP");
    }
}

TEST_F(FakeMapperTest, AFailureOrNothingToMapGivesTheTextBack) {
    const Answer answers[] = {Answer::NoSize, Answer::NoMapping};
    for (Answer answer : answers) {
        g_answer = answer;
        EXPECT_EQ(ted::MapString("abc", LCMAP_FULLWIDTH, nullptr), "abc");
    }
    g_calls.clear();
    EXPECT_EQ(ted::MapString("", LCMAP_FULLWIDTH, nullptr), "");
    EXPECT_TRUE(g_calls.empty());
}

class ConvertRowsTest : public texttest::TextWindowTest {
protected:
    void SetUp() override {
        TextWindowTest::SetUp();
        g_calls.clear();
        g_answer = Answer::Double;
        ted::SetLocaleMapperForTests(FakeMapper);
    }
    void TearDown() override {
        ted::SetLocaleMapperForTests(nullptr);
        TextWindowTest::TearDown();
    }
};

TEST_F(ConvertRowsTest, EachRowPassesOneFlagAndItsLocale) {
    struct Case {
        int id;
        unsigned flags;
        const wchar_t* locale;
    } cases[] = {
        {cmd::ConvertFullWidth, LCMAP_FULLWIDTH, L"(null)"},
        {cmd::ConvertHalfWidth, LCMAP_HALFWIDTH, L"(null)"},
        {cmd::ConvertHiragana, LCMAP_HIRAGANA, L"ja-JP"},
        {cmd::ConvertKatakana, LCMAP_KATAKANA, L"ja-JP"},
        {cmd::ConvertSimplified, LCMAP_SIMPLIFIED_CHINESE, L"zh-CN"},
        {cmd::ConvertTraditional, LCMAP_TRADITIONAL_CHINESE, L"zh-TW"},
    };
    for (const Case& c : cases) {
        g_calls.clear();
        SetText(View(), "ab cd");
        View().SetSel(3, 5);
        EXPECT_TRUE(ted::Run(frame, View(), c.id));
        EXPECT_EQ(TextOf(View()), "ab ccdd") << c.id;
        ASSERT_EQ(g_calls.size(), 2u) << c.id;
        EXPECT_EQ(g_calls[0].flags, c.flags) << c.id;
        EXPECT_EQ(g_calls[0].locale, c.locale) << c.id;
        EXPECT_EQ(g_calls[0].source, L"cd") << c.id;
    }
    // A mapping that fails changes nothing, and says nothing.
    g_answer = Answer::NoSize;
    SetText(View(), "ab cd");
    frame->noticeText.clear();
    EXPECT_TRUE(ted::Run(frame, View(), cmd::ConvertKatakana));
    EXPECT_EQ(TextOf(View()), "ab cd");
    EXPECT_FALSE(View().Call(SCI_CANUNDO));
    EXPECT_EQ(frame->noticeText, L"");
    // An empty document stays empty, and the system is not asked.
    g_answer = Answer::Double;
    g_calls.clear();
    SetText(View(), "");
    EXPECT_TRUE(ted::Run(frame, View(), cmd::ConvertFullWidth));
    EXPECT_EQ(TextOf(View()), "");
    EXPECT_TRUE(g_calls.empty());
}

// Wine maps widths and kana but gives Chinese text back as it was; real Windows converts it.
bool UnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

TEST(SystemMapping, WidthKanaAndChinese) {
    struct Case {
        unsigned flags;
        const wchar_t* locale;
        const char* text;
        const char* result;
        bool windowsOnly;
    } cases[] = {
        // Latin letters, digits, punctuation and the space, then back.
        {LCMAP_FULLWIDTH, nullptr, "Az0 !", "\xEF\xBC\xA1\xEF\xBD\x9A\xEF\xBC\x90\xE3\x80\x80\xEF\xBC\x81", false},
        {LCMAP_HALFWIDTH, nullptr, "\xEF\xBC\xA1\xEF\xBD\x9A\xEF\xBC\x90\xE3\x80\x80\xEF\xBC\x81", "Az0 !", false},
        // Only kana change: the Latin letter and the kanji stay.
        {LCMAP_KATAKANA, L"ja-JP", "\xE3\x81\xB2\xE3\x82\x89\xE3\x81\x8C\xE3\x81\xAA a\xE6\x97\xA5",
         "\xE3\x83\x92\xE3\x83\xA9\xE3\x82\xAC\xE3\x83\x8A a\xE6\x97\xA5", false},
        {LCMAP_HIRAGANA, L"ja-JP", "\xE3\x83\x92\xE3\x83\xA9\xE3\x82\xAC\xE3\x83\x8A a\xE6\x97\xA5",
         "\xE3\x81\xB2\xE3\x82\x89\xE3\x81\x8C\xE3\x81\xAA a\xE6\x97\xA5", false},
        // \u570B\u8A9E\u66F8 and \u56FD\u8BED\u4E66.
        {LCMAP_SIMPLIFIED_CHINESE, L"zh-CN", "\xE5\x9C\x8B\xE8\xAA\x9E\xE6\x9B\xB8",
         "\xE5\x9B\xBD\xE8\xAF\xAD\xE4\xB9\xA6", true},
        {LCMAP_TRADITIONAL_CHINESE, L"zh-TW", "\xE5\x9B\xBD\xE8\xAF\xAD\xE4\xB9\xA6",
         "\xE5\x9C\x8B\xE8\xAA\x9E\xE6\x9B\xB8", true},
    };
    const bool wine = UnderWine();
    for (const Case& c : cases) {
        if (c.windowsOnly && wine) continue;
        EXPECT_EQ(ted::MapString(c.text, c.flags, c.locale), c.result) << c.flags;
    }
}

}  // namespace
