// Plug-in descriptions: the id rule, plugin.json key by key in order, the version fit and the message filler.
#include "plugins/Manifest.h"

#include <gtest/gtest.h>

#include "base/Json.h"
#include "base/Text.h"

namespace {

// A good plugin.json with one member replaced ("key": raw JSON) or left out (raw JSON empty).
std::string Description(const std::string& key = "", const std::string& raw = "") {
    // The values are raw JSON with their quotes, so a case can put a number or null where text
    // belongs. An empty key matches no member and gives the good description.
    const std::pair<const char*, const char*> members[] = {
        {"id", "\"my-tool\""},       {"name", "\"My Tool\""},          {"version", "\"1.2.0\""},
        {"author", "\"Someone\""},   {"description", "\"Does it\""},   {"orvane", "\"1.4\""},
    };
    std::string text = "{";
    for (const auto& [name, value] : members) {
        // Empty raw text means "leave it out"; an empty JSON string has to be passed as two
        // quotes.
        if (name == key && raw.empty()) continue;
        // Looks at what has been written and not at the index, so leaving out "id", the first
        // member, doesn't produce a leading comma.
        if (text.size() > 1) text += ",";
        text += "\"" + std::string(name) + "\":" + (name == key ? raw : std::string(value));
    }
    // Not among the members above, because a good description doesn't need it: it is added at the
    // end when a case asks for it.
    if (key == "orvaneMax" && !raw.empty()) text += ",\"orvaneMax\":" + raw;
    return text + "}";
}

// Turns text into a JSON string to use as a raw value. The escaping is needed for the long
// description, which holds line breaks and tabs.
std::string Quoted(const std::string& text) {
    std::string out;
    json::WriteString(out, text);
    return out;
}

// A missing key and a wrong value share one message, so the cases can tell which key was refused
// but not why.
std::wstring KeyMessage(const char* key) {
    return L"plugin.json's \"" + ToWide(key) + L"\" is missing or isn't what it should be.";
}

}  // namespace

TEST(PluginIds, TheIdRule) {
    // Taken together: 2 to 40 characters, lower-case letters, digits and hyphens, a letter first
    // and no hyphen last. Windows device names are refused too, since the id is also a folder
    // name, but just as whole names: "com1" fails while "com10" and "console" pass. The literal
    // with \xa4 is split because the "b" would otherwise be read as part of the hex escape.
    struct Case {
        std::string id;
        bool good;
    } cases[] = {
        {"ab", true},       {"a-b", true},        {"my-tool2", true},      {std::string(40, 'a'), true},
        {std::string(41, 'a'), false},            {"a", false},            {"", false},
        {"1ab", false},     {"-ab", false},       {"ab-", false},          {"aB", false},
        {"a_b", false},     {"a.b", false},       {"a b", false},          {"\xc3\xa4" "b", false},
        {"con", false},     {"prn", false},       {"aux", false},          {"nul", false},
        {"conin$", false},  {"conout$", false},   {"com1", false},         {"lpt9", false},
        {"com0", false},    {"com10", true},      {"console", true},       {"lpt", true},
    };
    for (const Case& c : cases) EXPECT_EQ(plugins::IsPluginId(c.id), c.good) << c.id;
}

// Reads a good description field by field, then breaks one key at a time, then tries the upper
// version limit, repeated keys and text that isn't a JSON object.
TEST(PluginManifests, KeysAreReadInOrder) {
    plugins::Manifest m;
    std::wstring error;
    ASSERT_TRUE(plugins::ReadManifestText(Description(), m, error)) << ToUtf8(error);
    EXPECT_EQ(m.id, "my-tool");
    EXPECT_EQ(m.name, L"My Tool");
    EXPECT_EQ(m.versionText, L"1.2.0");
    EXPECT_EQ(m.version, (plugins::VersionNumbers{1, 2, 0}));
    EXPECT_EQ(m.author, L"Someone");
    EXPECT_EQ(m.description, L"Does it");
    // The numbers are kept as written, without padding: "1.4" gives two parts, not three.
    EXPECT_EQ(m.oldest, (plugins::VersionNumbers{1, 4}));
    // Empty means that there is no upper limit.
    EXPECT_TRUE(m.newest.empty());

    const std::string u80(80, 'x'), u81(81, 'x');
    // 80 code units of which some are a surrogate pair: the count is in UTF-16.
    const std::string pairs80 = std::string(78, 'x') + "\xF0\x9F\x98\x80";
    // 79 + 2 = 81 units and so too long, though it is 80 characters; counting characters would let
    // it pass. The one above is 80 units but 82 bytes, so counting bytes would refuse it.
    const std::string pairs81 = std::string(79, 'x') + "\xF0\x9F\x98\x80";
    std::string description500;
    // Line breaks and tabs are allowed in a description, while the cases below refuse them in a
    // name or an author.
    for (int i = 0; i < 50; ++i) description500 += "line\r\n\tabc";  // 10 units each
    // "version" and "orvane" need at least two parts, so "1" fails for both. In "name before
    // version" both keys are bad and the error must name the first in reading order. Optional keys
    // may be absent, but a wrong type or null is still an error.
    struct Case {
        const char* name;
        std::string text;
        const char* failingKey;  // nullptr: reads
    } cases[] = {
        {"bad id", Description("id", "\"My-Tool\""), "id"},
        {"id missing", Description("id"), "id"},
        {"id a number", Description("id", "5"), "id"},
        {"name of 80", Description("name", Quoted(u80)), nullptr},
        {"name of 80 with a pair", Description("name", Quoted(pairs80)), nullptr},
        {"name of 81", Description("name", Quoted(u81)), "name"},
        {"name of 81 with a pair", Description("name", Quoted(pairs81)), "name"},
        {"name with a tab", Description("name", "\"a\\tb\""), "name"},
        {"name with a line break", Description("name", "\"a\\nb\""), "name"},
        {"empty name", Description("name", "\"\""), "name"},
        {"name missing", Description("name"), "name"},
        {"version 1", Description("version", "\"1\""), "version"},
        {"version missing", Description("version"), "version"},
        {"author absent", Description("author"), nullptr},
        {"author a number", Description("author", "3"), "author"},
        {"author of 81", Description("author", Quoted(u81)), "author"},
        {"author with a CR", Description("author", "\"a\\rb\""), "author"},
        {"description of 500", Description("description", Quoted(description500)), nullptr},
        {"description of 501", Description("description", Quoted(description500 + "x")), "description"},
        {"description null", Description("description", "null"), "description"},
        {"orvane 1", Description("orvane", "\"1\""), "orvane"},
        {"orvane missing", Description("orvane"), "orvane"},
        {"orvaneMax 1.x", Description("orvaneMax", "\"1.x\""), "orvaneMax"},
        {"orvaneMax empty", Description("orvaneMax", "\"\""), "orvaneMax"},
        {"orvaneMax of 7 digits", Description("orvaneMax", "\"1234567\""), "orvaneMax"},
        {"orvaneMax a number", Description("orvaneMax", "2"), "orvaneMax"},
        {"name before version", R"({"id":"ab","name":"","version":"x","orvane":"1.0"})", "name"},
        {"with a byte-order mark", "\xEF\xBB\xBF" + Description(), nullptr},
    };
    for (const Case& c : cases) {
        plugins::Manifest out;
        // A marker to show that a failed read leaves the caller's manifest alone, even when the
        // bad key comes after a good id.
        out.id = "before";
        error.clear();
        const bool ok = plugins::ReadManifestText(c.text, out, error);
        EXPECT_EQ(ok, c.failingKey == nullptr) << c.name << ": " << ToUtf8(error);
        if (c.failingKey) {
            EXPECT_EQ(error, KeyMessage(c.failingKey)) << c.name;
            EXPECT_EQ(out.id, "before") << c.name;  // untouched
        }
    }

    // Unlike "version", the upper limit may be a single number. Six digits are accepted here, and
    // seven were refused above.
    struct Newest {
        const char* raw;
        plugins::VersionNumbers numbers;
    } newest[] = {{"\"1\"", {1}}, {"\"1.4\"", {1, 4}}, {"\"123456\"", {123456}}, {"\"2.0.1.3\"", {2, 0, 1, 3}}};
    for (const Newest& n : newest) {
        ASSERT_TRUE(plugins::ReadManifestText(Description("orvaneMax", n.raw), m, error)) << n.raw;
        EXPECT_EQ(m.newest, n.numbers) << n.raw;
    }

    // A key given twice is refused, whichever value would be read: the question before installing would
    // name one plug-in and the folder another.
    struct Twice {
        // The second text repeats the key with the same value and is refused as well. The third
        // repeats a key the program doesn't know; it holds a NUL, which the message shows as the
        // visible characters \x00 so that the text isn't cut there.
        std::string text;
        std::wstring key;
    } twice[] = {
        {R"({"id":"good","id":"other","name":"Good","version":"1.0","orvane":"1.0"})", L"id"},
        {R"({"id":"good","name":"Good","version":"1.0","orvane":"1.0","name":"Good"})", L"name"},
        {"{\"id\":\"good\",\"name\":\"Good\",\"version\":\"1.0\",\"orvane\":\"1.0\",\"a\\u0000b\":1,\"a\\u0000b\":2}",
         L"a\\x00b"},
    };
    for (const Twice& t : twice) {
        error.clear();
        EXPECT_FALSE(plugins::ReadManifestText(t.text, m, error)) << t.text;
        EXPECT_EQ(error, L"plugin.json has the key \"" + t.key + L"\" more than once.") << t.text;
    }

    // An array and a string are valid JSON but not an object, and they get the same message as
    // text that can't be parsed.
    for (const char* text : {"not json", "[1]", "\"text\"", ""}) {
        error.clear();
        EXPECT_FALSE(plugins::ReadManifestText(text, m, error)) << text;
        EXPECT_EQ(error, L"plugin.json can't be read.") << text;
    }
}

TEST(PluginManifests, IncompatibilityWithVersion142) {
    const plugins::VersionNumbers program{1, 4, 2};
    struct Case {
        // An empty "newest" sets no limit, which is not the same as {0}: that one refuses this
        // program.
        plugins::VersionNumbers oldest, newest;
        const wchar_t* message;
    } cases[] = {
        {{1, 0}, {}, L""},
        {{1, 0}, {1}, L""},
        {{1, 0}, {1, 4}, L""},
        {{1, 0}, {1, 4, 2}, L""},
        {{1, 0}, {1, 3}, L"It works with Orvane 1.3 at most."},
        {{1, 0}, {1, 4, 1}, L"It works with Orvane 1.4.1 at most."},
        {{1, 0}, {0}, L"It works with Orvane 0 at most."},
        {{1, 5}, {}, L"It needs Orvane 1.5 or newer."},
        {{1, 4, 2, 0}, {}, L""},
        {{1, 4, 2, 1}, {}, L"It needs Orvane 1.4.2.1 or newer."},
        {{2, 0}, {1}, L"It needs Orvane 2.0 or newer."},  // the oldest is told first
    };
    for (const Case& c : cases) {
        plugins::Manifest m;
        m.oldest = c.oldest;
        m.newest = c.newest;
        EXPECT_EQ(plugins::Incompatibility(m, program), c.message)
            << ToUtf8(plugins::VersionText(c.oldest)) << " " << ToUtf8(plugins::VersionText(c.newest));
    }
}

TEST(PluginText, FillMessageConversionsAndUtf8) {
    // Each placeholder is filled once, at its first place, and inserted text is not searched
    // again. That matters for paths: a folder named "{1}" must not swallow the second argument.
    struct Fill {
        const wchar_t* message;
        const wchar_t* first;
        const wchar_t* second;
        const wchar_t* result;
    } fills[] = {
        {L"{0} and {1}", L"a", L"b", L"a and b"},
        {L"{1} then {0}", L"a", L"b", L"b then a"},
        {L"{0} and {0}", L"a", L"", L"a and {0}"},              // only the first
        {L"no placeholders", L"a", L"b", L"no placeholders"},
        {L"in {0}: {1}", L"C:\\{1}\\x", L"b", L"in C:\\{1}\\x: b"},  // an argument holding "{1}" stays
        {L"{0}", L"{0}", L"", L"{0}"},
    };
    for (const Fill& f : fills) EXPECT_EQ(plugins::FillMessage(f.message, f.first, f.second), f.result) << ToUtf8(f.message);

    // The literal is split before "e", which is a hex digit and would be taken into the escape.
    EXPECT_EQ(plugins::Utf8ToWide("Gr\xC3\xBC\xC3\x9F" "e"), L"Gr\u00FC\u00DFe");
    // One bad byte becomes one U+FFFD and the text after it is kept.
    EXPECT_EQ(plugins::Utf8ToWide("a\xFF" "b"), L"a\uFFFDb");
    EXPECT_EQ(plugins::WideToUtf8(std::wstring(L"a") + wchar_t(0xD800) + L"b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(plugins::Utf8ToWide(""), L"");
    EXPECT_EQ(plugins::VersionText({1, 4, 2}), L"1.4.2");
    EXPECT_EQ(plugins::VersionText({2}), L"2");

    // Stricter than valid UTF-8: a NUL is a valid character but makes the bytes not count as text.
    // Its case gives the length 3, since the literal alone would end at the NUL.
    struct Utf8 {
        std::string bytes;
        bool text;
    } utf8[] = {
        {"", true},
        {"plain", true},
        {"\xC3\xBC\xE2\x80\x9C\xF0\x9F\x98\x80", true},
        {std::string("a\0b", 3), false},
        {"\xC3", false},              // cut
        {"\x80", false},              // stray
        {"\xC0\xAF", false},          // overlong
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
    };
    for (const Utf8& u : utf8) EXPECT_EQ(plugins::IsUtf8Text(u.bytes), u.text) << u.bytes;
}
