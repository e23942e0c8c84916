// The preview page protocol: the JSON writer, the flat reader and the message numbering.
#include "markdown/PreviewBrowser.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::literals;

// Checks both directions of the talk with the preview page. Messages to the page are built as
// UTF-8 JSON text, with strings escaped by AppendJsonString. Answers come back as wide text, from
// which JsonField takes one member and JsonUnsigned, JsonInt or JsonNumber turns it into a number.
// Sequence numbers the contents sent, so that an answer to an older one can be told apart.
TEST(PreviewProtocol, AppendJsonStringEscapes) {
    struct Case {
        std::string text, json;
    } cases[] = {
        {"", R"("")"},
        {"\t\r\n\"\\\x01", R"("\t\r\n\"\\\u0001")"},
        {"caf\xC3\xA9 a/b", "\"caf\xC3\xA9 a/b\""},  // UTF-8 and the solidus unchanged
        {"\x1f\x7f", "\"\\u001f\x7f\""},
        {"\0x"s, R"("\u0000x")"},
        {"</script>", R"("</script>")"},
    };
    for (const Case& c : cases) {
        // Starting from a filled string shows that the writer appends and keeps what was there.
        std::string out = "prefix";
        preview::AppendJsonString(out, c.text);
        EXPECT_EQ(out, "prefix" + c.json) << c.json;
    }
}

// The whole text is compared, so the order of members and the number format are fixed too.
TEST(PreviewProtocol, MessagesHaveTheirMembersInOrder) {
    preview::Content content;
    content.html = "<p data-l=\"1\">a\tb</p>";
    content.title = "T \"x\"";
    content.newDoc = true;
    content.follow = false;
    content.line = 12.5;
    // Fractions are written with six decimals and no exponent: 1/3 becomes 0.333333, and 1e7 below
    // becomes 10000000.000000.
    content.end = 1.0 / 3;
    struct Case {
        std::string message, expected;
    } cases[] = {
        {preview::CssMessage("a{b:\"c\"}"), R"({"t":"css","css":"a{b:\"c\"}"})"},
        {preview::ContentMessage(18446744073709551615ull, content, "https://h/file/C:/d/"),
         R"({"t":"content","seq":18446744073709551615,"newDoc":true,"follow":false,"line":12.500000,)"
         R"("end":0.333333,"base":"https://h/file/C:/d/","title":"T \"x\"","html":"<p data-l=\"1\">a\tb</p>"})"},
        {preview::ScrollMessage(-0.0000004, 1e7), R"({"t":"scroll","line":-0.000000,"end":10000000.000000})"},
        {preview::AnchorMessage("h\xC3\xA9"), "{\"t\":\"anchor\",\"id\":\"h\xC3\xA9\"}"},
        {preview::CopyMessage(), R"({"t":"copy"})"},
        {preview::SelectAllMessage(), R"({"t":"selectAll"})"},
        {preview::ExportMessage(-7, "<b>\n</b>"), R"({"t":"export","id":-7,"html":"<b>\n</b>"})"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.message, c.expected);
}

TEST(PreviewProtocol, JsonFieldReadsFlatObjects) {
    // The html value holds a comma, a brace and an escaped quote, none of which may end it early.
    const std::wstring exportAnswer = LR"({"t":"export","id":7,"html":"a,b}\"c"})";
    struct Case {
        // String values come back unescaped, others as their raw text up to the comma or brace,
        // which is why "42 " keeps its space. A missing member and an empty string both read as
        // empty.
        std::wstring json, key, value;
    } cases[] = {
        {exportAnswer, L"html", L"a,b}\"c"},
        {exportAnswer, L"id", L"7"},
        {exportAnswer, L"t", L"export"},
        {exportAnswer, L"missing", L""},
        {LR"({"s":"\u00e9\u00E9"})", L"s", L"\u00e9\u00e9"},
        {LR"({"s":"\ud83d\ude00"})", L"s", L"\xd83d\xde00"},  // a surrogate pair stays two code units
        {LR"({"s":"\b\f\n\r\t\/\'\q"})", L"s", L"\b\f\n\r\t/'q"},
        {LR"({"s":"\u12)", L"s", L"u12"},  // a truncated escape keeps its letters
        {LR"({"s":"\u)", L"s", L"u"},
        {LR"({"s":"\u00zz!"})", L"s", L"\0!"s},  // digits stop at the first non-digit; four units used
        {LR"({"s":"ab\)", L"s", L"ab"},
        {LR"({"s":"open)", L"s", L"open"},
        {LR"(  {"seq" :  42 , "line":-1.5e2})", L"seq", L"42 "},
        {LR"({"seq":42,"line":-1.5e2})", L"line", L"-1.5e2"},
        {LR"({"a":1})", L"A", L""},  // names compare exactly
        {LR"({"a\"b":1,"a":2})", L"a", L"2"},
        {LR"({"n":true})", L"n", L"true"},
        {L"", L"t", L""},
        {L"no object", L"t", L""},
        {L"{", L"t", L""},
        {L"{}", L"t", L""},
        {LR"({"t")", L"t", L""},
        {LR"({"t":)", L"t", L""},
        {LR"({"t":"x"})", L"", L""},
        {LR"({"":"empty"})", L"", L"empty"},
    };
    for (const Case& c : cases) EXPECT_EQ(preview::JsonField(c.json, c.key), c.value) << c.json << L" " << c.key;
}

TEST(PreviewProtocol, NumbersAndSequences) {
    // This is the largest 64-bit value; a detour through double would round it.
    EXPECT_EQ(preview::JsonUnsigned(preview::JsonField(LR"({"t":"rendered","seq":18446744073709551615})", L"seq")),
              18446744073709551615ull);
    // A missing number reads as 0, which Sequence does not hand out: its first number is 1.
    EXPECT_EQ(preview::JsonUnsigned(preview::JsonField(LR"({"t":"rendered"})", L"seq")), 0u);
    EXPECT_EQ(preview::JsonInt(preview::JsonField(LR"({"id":-3})", L"id")), -3);
    EXPECT_EQ(preview::JsonInt(L"x"), 0);
    EXPECT_DOUBLE_EQ(preview::JsonNumber(preview::JsonField(LR"({"line":12.25})", L"line")), 12.25);
    EXPECT_DOUBLE_EQ(preview::JsonNumber(L""), 0.0);

    // Only the echo of the newest content counts; a count never used matches nothing, not even 0.
    preview::Sequence seq;
    EXPECT_FALSE(seq.IsNewest(0));
    EXPECT_EQ(seq.Next(), 1u);
    EXPECT_EQ(seq.Next(), 2u);
    // Once 2 is handed out, a late echo of 1 no longer counts.
    EXPECT_FALSE(seq.IsNewest(1));
    EXPECT_TRUE(seq.IsNewest(2));
}
