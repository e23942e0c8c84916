// The codecs of the Code commands (URL, HTML, hex, string escapes, Unicode escapes, quoted-printable,
// Base64 and hex decoding) as pure functions, against reference results of Python and coreutils made
// on the build machine, and as the text transforms of their rows in a real window.
// GoogleTest includes io.h, whose POSIX name `access` clashes with the accessibility namespace.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "text/Codecs.h"

#include <cctype>
#include <random>
#include <string>

#include "base/Text.h"
#include "shell/CommandTable.h"
#include "text/Base64.h"
#include "text/TextTestSupport.h"
#include "text/TextTools.h"

namespace {

using namespace texttest;

std::string Fixture(const wchar_t* name) {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(testsupport::TestBinFolder() + L"\\fixtures\\codecs\\" + name, bytes)) << ToUtf8(name);
    return bytes;
}

// Random bytes of every value, some of them in runs of one byte so that escapes meet each other.
std::string RandomBytes(unsigned seed, size_t size) {
    std::mt19937 rng(seed);
    std::string bytes;
    while (bytes.size() < size) {
        const char b = static_cast<char>(rng() & 0xFF);
        bytes.append(rng() % 8 == 0 ? 3 : 1, b);
    }
    return bytes;
}

// The bytes shown as text, escaping what a failure message could not show.
std::string Shown(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 32 && b < 127 && b != '\\') {
            out += c;
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    return out;
}

struct CodecCase {
    std::string input;
    std::string output;
};

template <typename Codec>
void ExpectCases(const char* name, Codec codec, std::initializer_list<CodecCase> cases) {
    for (const CodecCase& c : cases) EXPECT_EQ(Shown(codec(c.input)), Shown(c.output)) << name << " of " << Shown(c.input);
}

std::string Letters(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

TEST(UrlCoding, EdgeCasesReferenceAndRoundTrip) {
    ExpectCases("UrlEncode", ted::UrlEncode,
                {{"", ""},
                 {"a b/c", "a%20b%2Fc"},
                 {"\xC3\xA9", "%C3%A9"},
                 {"-._~Az09", "-._~Az09"},
                 {"+&=?%", "%2B%26%3D%3F%25"},
                 {std::string("\0\xFF", 2), "%00%FF"}});
    ExpectCases("UrlDecode", ted::UrlDecode,
                {{"", ""},
                 {"100%", "100%"},
                 {"%4", "%4"},
                 {"%zz%4g", "%zz%4g"},
                 {"%41%42", "AB"},
                 {"%e9%C3%a9", "\xE9\xC3\xA9"},
                 {"a+b", "a+b"},
                 {"%%41", "%A"},
                 {"%00", std::string(1, '\0')}});
    // Python's urllib.parse.quote(s, safe="") keeps the same four characters and alphanumerics.
    const std::string input = Fixture(L"url_input.bin");
    EXPECT_EQ(ted::UrlEncode(input), Fixture(L"url_expected.txt"));
    const std::string random = RandomBytes(1, 5000);
    EXPECT_EQ(ted::UrlDecode(ted::UrlEncode(random)), random);
}

TEST(HtmlCoding, EdgeCases) {
    ExpectCases("HtmlEncode", ted::HtmlEncode,
                {{"", ""},
                 {"<a href=\"x\">'&'</a>", "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;"},
                 {"\xC3\xA9/;", "\xC3\xA9/;"}});
    ExpectCases("HtmlDecode", ted::HtmlDecode,
                {{"", ""},
                 {"&amp;lt;", "&lt;"},  // one level per run
                 {"&#65;&#x41;&#X41;", "AAA"},
                 {"&#0;&#1114112;&#-1;&#;&#x;", "&#0;&#1114112;&#-1;&#;&#x;"},
                 {"&#1114111;", "\xF4\x8F\xBF\xBF"},
                 {"&#xD800;", "\xED\xA0\x80"},
                 {"&nosuch;&AMP;&Alpha;", "&nosuch;&AMP;&Alpha;"},
                 {"&#0000000065;", "A"},               // ";" 12 bytes after the "&"
                 {"&#00000000065;", "&#00000000065;"},  // 13 bytes: too far
                 {"&amp", "&amp"},
                 {"&&amp;", "&&"},
                 {"a & b; &lt;", "a & b; <"},
                 {"&# 65;&#65x;", "AA"},  // read as strtoul reads: blanks first, stop at a non-digit
                 {"&eacute;&szlig;&hearts;", "\xC3\xA9\xC3\x9F\xE2\x99\xA5"}});
}

TEST(HtmlCoding, NamesAndNumbersAgainstPython) {
    // Each name of the table decodes to its value in html.entities.html5.
    const std::string names = Fixture(L"html_names.txt");
    int count = 0;
    for (const std::string& line : Split(names, '\n', true)) {
        const size_t space = line.find(' ');
        const std::string name = line.substr(0, space);
        std::string expected;
        for (size_t i = space + 1; i + 1 < line.size(); i += 2)
            expected += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
        EXPECT_EQ(ted::HtmlDecode("&" + name + ";"), expected) << name;
        ++count;
    }
    EXPECT_EQ(count, 66);
    // Numeric references decode as html.unescape decodes them.
    EXPECT_EQ(ted::HtmlDecode(Fixture(L"html_numeric_input.txt")), Fixture(L"html_numeric_expected.txt"));
    const std::string random = RandomBytes(2, 5000);
    EXPECT_EQ(ted::HtmlDecode(ted::HtmlEncode(random)), random);
}

TEST(HexCoding, EncodeAndDecode) {
    ExpectCases("HexEncode", ted::HexEncode, {{"", ""}, {"A\n", "41 0A"}, {"\xFF", "FF"}});
    struct DecodeCase {
        std::string text;
        bool decoded;
        std::string result;
    } cases[] = {
        {"414243", true, "ABC"},
        {"41 42 43", true, "ABC"},
        {"41-42-43", true, "ABC"},
        {"0x41,0x42,0x43", true, "ABC"},
        {"41:42:43", true, "ABC"},
        {"0X410x42", true, "AB"},
        {"4 1", true, "A"},
        {"\t4a\r\n4B", true, "JK"},
        {"0x0x41", true, "A"},  // each prefix starts where no half byte waits
        {"ff00", true, std::string("\xFF\0", 2)},
        {"", true, ""},
        {" ,-: 0x", true, ""},
        {"414", false, "414"},
        {"40x41", false, "40x41"},  // "0" completes 40, then "x" is not allowed
        {"4g", false, "4g"},
        {"x41", false, "x41"},
        {"41\xC3\xA9", false, "41\xC3\xA9"},
    };
    for (const DecodeCase& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(ted::HexDecode(text), c.decoded) << Shown(c.text);
        EXPECT_EQ(Shown(text), Shown(c.result)) << Shown(c.text);
    }
    std::string random = RandomBytes(3, 3000);
    std::string encoded = ted::HexEncode(random);
    EXPECT_TRUE(ted::HexDecode(encoded));
    EXPECT_EQ(encoded, random);
}

TEST(StringEscapes, CAndJsonForms) {
    struct Case {
        std::string input;
        std::string c;
        std::string json;
    } cases[] = {
        {"", "", ""},
        {"\t'", "\\t\\'", "\\t'"},
        {"\x01", "\\x01", "\\u0001"},
        {std::string("\x07\x0B\0\x1F\x7F", 5), "\\x07\\x0b\\x00\\x1f\\x7f", "\\u0007\\u000b\\u0000\\u001f\\u007f"},
        {"\b\f\n\r", "\\b\\f\\n\\r", "\\b\\f\\n\\r"},
        {"\"\\/", "\\\"\\\\/", "\\\"\\\\/"},
        {"\xC3\xA9\xFF ~", "\xC3\xA9\xFF ~", "\xC3\xA9\xFF ~"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Shown(ted::EscapeString(c.input, false)), Shown(c.c)) << Shown(c.input);
        EXPECT_EQ(Shown(ted::EscapeString(c.input, true)), Shown(c.json)) << Shown(c.input);
    }
    // Both forms come back through the one decoder.
    const std::string random = RandomBytes(4, 5000);
    EXPECT_EQ(ted::Unescape(ted::EscapeString(random, false)), random);
    EXPECT_EQ(ted::Unescape(ted::EscapeString(random, true)), random);
}

TEST(StringEscapes, Unescape) {
    ExpectCases("Unescape", ted::Unescape,
                {{"", ""},
                 {"\\101\\x41\\u0041", "AAA"},
                 {"\\a\\b\\f\\n\\r\\t\\v", "\a\b\f\n\r\t\v"},
                 {"\\\\\\'\\\"\\/\\?\\q", "\\'\"/?q"},
                 {"abc\\", "abc\\"},
                 {"\\1234\\777\\0", std::string("S4\xFF\0", 4)},  // three octal digits at most, low 8 bits
                 {"\\x414\\xZ\\x", std::string("A4\0Z\0", 5)},
                 {"\\xE9", "\xE9"},  // a raw byte
                 {"\\u00E9\\u00e9", "\xC3\xA9\xC3\xA9"},
                 {"\\u12345", "\xE1\x88\xB4" "5"},
                 {"\\u", std::string(1, '\0')},
                 {"\\U0001F600\\U41", "\xF0\x9F\x98\x80" "A"},
                 {"\\uD83D\\uDE00", "\xF0\x9F\x98\x80"},
                 {"\\UD83D\\uDE00", "\xF0\x9F\x98\x80"},
                 {"\\uD83D\\UDE00", "\xED\xA0\xBD\xED\xB8\x80"},  // only a lower-case "\u" pairs
                 {"\\uD83D\\uDE0", "\xED\xA0\xBD\xE0\xB7\xA0"},
                 {"\\uD83D\\u0041", "\xED\xA0\xBD" "A"},
                 {"\\uD83Dx", "\xED\xA0\xBD" "x"},
                 {"\\uDC00", "\xED\xB0\x80"},
                 // No character has such a number: the escape stays as written.
                 {"\\U00110000!\\UFFFFFFFF", "\\U00110000!\\UFFFFFFFF"}});
}

TEST(UnicodeEscapes, EdgeCasesAndJson) {
    ExpectCases("UnicodeEscape", ted::UnicodeEscape,
                {{"", ""},
                 {"\xC3\xA9", "\\u00E9"},
                 {"\xF0\x9F\x98\x80", "\\uD83D\\uDE00"},
                 {"a\\b\n\x01", "a\\b\n\x01"},  // ASCII stays, the backslash too
                 {"\xE2\x82\xAC", "\\u20AC"},
                 // Read leniently: a stray continuation byte counts its low 6 bits, a following byte
                 // counts whatever its high bits, and the input may end inside a character.
                 {"\xBF", "?"},
                 {"\xC3" "A", "\\u00C1"},
                 {"\xE2\x82", "\\u0082"}});
    // json.dumps(ensure_ascii=True) writes lower-case digits.
    std::string ours = ted::UnicodeEscape(Fixture(L"unicode_input.txt"));
    std::string python = Fixture(L"unicode_expected.txt");
    for (char& c : ours) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    for (char& c : python) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(ours, python);
    const std::string text = Fixture(L"unicode_input.txt");
    EXPECT_EQ(ted::Unescape(ted::UnicodeEscape(text)), text);
}

TEST(QuotedPrintable, Encode) {
    ExpectCases("QpEncode", ted::QpEncode,
                {{"", ""},
                 {Letters(80), Letters(75) + "=\r\n" + Letters(80).substr(75)},
                 {Letters(75), Letters(75)},
                 {Letters(72) + "=", Letters(72) + "=3D"},
                 {Letters(73) + "=", Letters(73) + "=\r\n=3D"},
                 {Letters(74) + "\xC3\xA9", Letters(74) + "=\r\n=C3=A9"},
                 {"a=b", "a=3Db"},
                 {"end ", "end=20"},
                 {"a \nb  c", "a=20\r\nb  c"},
                 {"a\nb\n", "a\r\nb\r\n"},
                 {"a\r\nb", "a\r\nb"},
                 {"a\rb \r", "a=0Db=20=0D"},
                 {std::string("\t\0~!", 4), "=09=00~!"}});
    // No line is longer than 76 characters, the "=" of a soft break included.
    const std::string encoded = ted::QpEncode(RandomBytes(5, 20000));
    for (const std::string& line : Split(encoded, '\n'))
        EXPECT_LE(line.size() - (line.ends_with('\r') ? 1 : 0), 76u) << line;
}

TEST(QuotedPrintable, DecodeAndRoundTrip) {
    ExpectCases("QpDecode", ted::QpDecode,
                {{"", ""},
                 {"=41=\r\nB", "AB"},
                 {"a=\nb=\rc", "abc"},
                 {"abc=", "abc="},
                 {"abc=4", "abc=4"},
                 {"=zz=4g", "=zz=4g"},
                 {"=3d=3D", "=="},
                 {"x=\r", "x"}});
    // Without line breaks of its own the text comes back byte for byte.
    std::string random = RandomBytes(6, 20000);
    std::erase(random, '\n');
    std::erase(random, '\r');
    EXPECT_EQ(ted::QpDecode(ted::QpEncode(random)), random);
}

TEST(Base64, Rfc4648Vectors) {
    const CodecCase vectors[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},     {"foo", "Zm9v"},
                                 {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const CodecCase& v : vectors) {
        EXPECT_EQ(ted::Base64Encode(v.input), v.output);
        std::string text = v.output;
        EXPECT_TRUE(ted::Base64Decode(text));
        EXPECT_EQ(text, v.input);
    }
}

TEST(Base64, LenientDecodingAndRefusals) {
    struct Case {
        std::string text;
        bool decoded;
        std::string result;
    } cases[] = {
        {"YWJj", true, "abc"},
        {"YWJj=", true, "abc"},
        {"YW\r\nJj", true, "abc"},
        {" Y W\tJ j ", true, "abc"},
        {"=YW=Jj", true, "abc"},  // "=" is skipped wherever it stands
        {"YQ", true, "a"},
        {"Y", true, ""},  // 6 bits left over are dropped
        {"  \r\n==", true, ""},
        {"-_-_", true, "\xFB\xFF\xBF"},
        {"+/+/", true, "\xFB\xFF\xBF"},
        {"YW*j", false, "YW*j"},
        {"YWJj\xC3\xA9", false, "YWJj\xC3\xA9"},
        {"YW.j", false, "YW.j"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(ted::Base64Decode(text), c.decoded) << Shown(c.text);
        EXPECT_EQ(Shown(text), Shown(c.result)) << Shown(c.text);
    }
}

TEST(Base64, AgainstCoreutils) {
    const std::string input = Fixture(L"base64_input.bin");
    EXPECT_EQ(ted::Base64Encode(input), Fixture(L"base64_expected.txt"));
    // basenc --base64url, with its line breaks every 76 characters.
    std::string url = Fixture(L"base64url.txt");
    ASSERT_NE(url.find('-'), std::string::npos);
    ASSERT_NE(url.find('\n'), std::string::npos);
    EXPECT_TRUE(ted::Base64Decode(url));
    EXPECT_EQ(url, input);
    const std::string random = RandomBytes(7, 4001);
    std::string encoded = ted::Base64Encode(random);
    EXPECT_EQ(encoded.size(), (random.size() + 2) / 3 * 4);
    EXPECT_TRUE(ted::Base64Decode(encoded));
    EXPECT_EQ(encoded, random);
}

// ---- The rows of the Code commands in a window ----

class CodeRowsTest : public texttest::TextWindowTest {
protected:
    bool Run(int id) { return ted::Run(frame, View(), id); }
};

TEST_F(CodeRowsTest, EachRowTransformsTheSelectionOrTheDocument) {
    struct Case {
        int id;
        std::string text;
        std::string result;
    } cases[] = {
        {cmd::CodeBase64Encode, "abc", "YWJj"},
        {cmd::CodeBase64Decode, "YW\nJj", "abc"},
        {cmd::CodeUrlEncode, "a b", "a%20b"},
        {cmd::CodeUrlDecode, "a%20b+", "a b+"},
        {cmd::CodeHtmlEncode, "<&>", "&lt;&amp;&gt;"},
        {cmd::CodeHtmlDecode, "&lt;&#233;", "<\xC3\xA9"},
        {cmd::CodeHexEncode, "AB", "41 42"},
        {cmd::CodeHexDecode, "41 42", "AB"},
        {cmd::CodeHexDecode, "ff", "\xFF"},  // not UTF-8, written as it is
        {cmd::CodeCEscape, "\t'", "\\t\\'"},
        {cmd::CodeJsonEscape, "\t'", "\\t'"},
        {cmd::CodeCUnescape, "\\u0041\\x42\\103", "ABC"},
        {cmd::CodeJsonUnescape, "\\u0041\\x42\\103", "ABC"},
        {cmd::CodeUnicodeUnescape, "\\u0041\\x42\\103", "ABC"},
        {cmd::CodeUnicodeEscape, "\xC3\xA9", "\\u00E9"},
        {cmd::CodeQPEncode, "a=b", "a=3Db"},
        {cmd::CodeQPDecode, "a=3Db", "a=b"},
    };
    for (const Case& c : cases) {
        SetText(View(), c.text);
        EXPECT_TRUE(Run(c.id));
        EXPECT_EQ(Shown(TextOf(View())), Shown(c.result)) << c.id;
        // Only the selection, which then holds the new text.
        SetText(View(), "[" + c.text + "]");
        View().SetSel(1, 1 + static_cast<int64_t>(c.text.size()));
        EXPECT_TRUE(Run(c.id));
        EXPECT_EQ(Shown(TextOf(View())), Shown("[" + c.result + "]")) << c.id;
        EXPECT_EQ(Selection(View()), Sel(1, 1 + static_cast<int64_t>(c.result.size()))) << c.id;
    }
}

TEST_F(CodeRowsTest, DecodersRefuseWithANoticeAndChangeNothing) {
    struct Case {
        int id;
        const char* text;
        const wchar_t* notice;
    } cases[] = {
        {cmd::CodeBase64Decode, "YW*j", L"The text is not valid Base64."},
        {cmd::CodeBase64Decode, "YWJj \xC3\xA9", L"The text is not valid Base64."},
        {cmd::CodeHexDecode, "414", L"The text is not valid hexadecimal."},
        {cmd::CodeHexDecode, "41 4g", L"The text is not valid hexadecimal."},
    };
    for (const Case& c : cases) {
        SetText(View(), c.text);
        frame->noticeText.clear();
        EXPECT_TRUE(Run(c.id));
        EXPECT_EQ(TextOf(View()), c.text);
        EXPECT_EQ(frame->noticeText, c.notice);
        EXPECT_FALSE(View().Call(SCI_CANUNDO));
    }
    // One refusal among several selections leaves all of them, the valid first one too.
    SetText(View(), "41 zz 42");
    View().Call(SCI_SETSELECTION, 2, 0);
    View().Call(SCI_ADDSELECTION, 5, 3);
    View().Call(SCI_ADDSELECTION, 8, 6);
    frame->noticeText.clear();
    EXPECT_TRUE(Run(cmd::CodeHexDecode));
    EXPECT_EQ(TextOf(View()), "41 zz 42");
    EXPECT_EQ(frame->noticeText, L"The text is not valid hexadecimal.");
    // Text made only of skipped characters decodes to nothing.
    SetText(View(), " \n= ");
    EXPECT_TRUE(Run(cmd::CodeBase64Decode));
    EXPECT_EQ(TextOf(View()), "");
}

}  // namespace
