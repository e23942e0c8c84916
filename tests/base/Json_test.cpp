/*
 * Checks the JSON parser, value type and writer against each other and against outside
 * expectations. Text goes through ParseText to a Value and back through Written, so many tests
 * compare the rewritten text instead of walking the value tree. The first tests fix refusals,
 * limits, number kinds, string decoding and memory use, and the later ones build values by hand or
 * at random and check what is written. The last test replays a data file of hex-coded cases that
 * must exist before the run. The tests share no state and can run in any order.
 */
#include "base/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

#include "base/Text.h"
#include "support/HeldMemory.h"
#include "support/TestSupport.h"

using json::Kind;
using json::Value;

namespace {

// Builds a new parser for each call, so nothing carries over between cases. The result is empty on
// refusal, and the reason goes to the error record only if the caller passes one.
std::optional<Value> ParseText(std::string_view text, json::ParseError* error = nullptr) {
    return json::Parser(text).Parse(error);
}

std::string Written(const Value& v) { return json::ToText(v); }

// Doubles are compared by bit pattern because == treats 0.0 and -0.0 as equal and would hide a
// lost sign. The copy through memcpy reads the bits without breaking the aliasing rules.
uint64_t Bits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// Turns pairs of hex digits into bytes, so "7b7d" gives "{}". A lone "-" stands for no bytes,
// since an empty field would be hard to tell apart in a line split at spaces. An odd last digit is
// ignored, and a pair that does not begin with a hex digit makes std::stoi throw.
std::string FromHex(std::string_view hex) {
    if (hex == "-") return {};
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

// Makes raw bytes readable in failure messages: 0xC3 becomes the four characters \xC3. The loop
// variable is unsigned so that bytes from 0x80 up do not turn negative and pass the range test
// wrongly or print with extra digits.
std::string Printable(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
        else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    // The limit counts characters after escaping, so 100 unprintable bytes already take 400 and
    // are cut, possibly in the middle of an escape.
    return out.size() > 300 ? out.substr(0, 300) + "..." : out;
}

}  // namespace

// ---- Errors: message and position ----

TEST(JsonParser, RefusesWithExactMessageAndPosition) {
    // Positions are byte offsets from 0. Most point at the first byte that does not fit, as in
    // "[1,]", where 3 is the closing bracket. A number out of range is reported at its first
    // character, ill-formed UTF-8 at the start of the bad sequence, and a text that stops early at
    // its length.
    struct Case {
        std::string text;
        const char* message;
        size_t position;
    } cases[] = {
        {"", "Unexpected end of text", 0},
        {" \t\r\n", "Unexpected end of text", 4},
        {"[1,]", "Expected a value", 3},
        {"[1 2]", "Expected ',' or ']'", 3},
        {"[1", "Unexpected end of text", 2},
        {"{\"a\" 1}", "Expected ':'", 5},
        {"{\"a\"", "Unexpected end of text", 4},
        {"{,}", "Expected a member name", 1},
        {"{\"a\":1,}", "Expected a member name", 7},
        {"{\"a\":1 \"b\":2}", "Expected ',' or '}'", 7},
        {"{\"a\":1", "Unexpected end of text", 6},
        {"{", "Unexpected end of text", 1},
        {"01", "Bad number", 1},
        {"-a", "Bad number", 1},
        {"1.x", "Bad number", 2},
        {"1e+", "Unexpected end of text", 3},
        {"1.", "Unexpected end of text", 2},
        {"-", "Unexpected end of text", 1},
        {"1e400", "Number out of range", 0},
        {"[0, -1e-400]", "Number out of range", 4},
        {"truex", "Text after the value", 4},
        {"tru", "Expected a value", 0},
        {"nul", "Expected a value", 0},
        {"+1", "Expected a value", 0},
        {"\xEF\xBB\xBF{}", "Expected a value", 0},
        {"[] x", "Text after the value", 3},
        {"\"a\tb\"", "Control character in a string", 2},
        {"\"\xC0\x80\"", "Invalid UTF-8", 1},
        {"\"ab\xED\xA0\x80\"", "Invalid UTF-8", 3},
        {"\"\xF4\x90\x80\x80\"", "Invalid UTF-8", 1},
        {"\"\xE2\x82\"", "Invalid UTF-8", 1},
        {"\"\\x\"", "Bad escape", 2},
        {"\"\\u12g4\"", "Bad \\u escape", 5},
        {"\"\\u12", "Bad \\u escape", 5},
        {"\"\\", "Unexpected end of text", 2},
        {"\"abc", "Unexpected end of text", 4},
        {std::string(257, '[') + std::string(257, ']'), "Nested too deeply", 256},
    };
    for (const auto& c : cases) {
        json::ParseError error;
        // A start value that no case expects, so that a case with position 0 passes only if the
        // parser really wrote the 0.
        error.position = 12345;
        auto v = ParseText(c.text, &error);
        EXPECT_FALSE(v.has_value()) << Printable(c.text);
        EXPECT_EQ(error.message, c.message) << Printable(c.text);
        EXPECT_EQ(error.position, c.position) << Printable(c.text);
    }
    // Without an error record the parse fails just the same.
    EXPECT_FALSE(ParseText("[").has_value());
}

TEST(JsonParser, DepthLimitIs256) {
    for (int n : {1, 255, 256}) {
        std::string arrays = std::string(n, '[') + std::string(n, ']');
        EXPECT_TRUE(ParseText(arrays)) << n;
        std::string objects;
        // The innermost "{}" is a level too, so n - 1 wrappers give n levels. For n = 1 the loop
        // adds nothing and the text is just "{}".
        for (int i = 0; i < n - 1; ++i) objects += "{\"a\":";
        objects += "{}" + std::string(n - 1, '}');
        EXPECT_TRUE(ParseText(objects)) << n;
    }
    std::string mixed;
    // Each round opens an array and an object, so 128 rounds make 256 levels. This shows that both
    // kinds count toward one shared limit, as neither reaches it alone.
    for (int i = 0; i < 128; ++i) mixed += "[{\"k\":";
    mixed += "[]";  // level 257
    for (int i = 0; i < 128; ++i) mixed += "}]";
    json::ParseError error;
    EXPECT_FALSE(ParseText(mixed, &error));
    EXPECT_EQ(error.message, "Nested too deeply");
    // A very deep text fails cleanly instead of overflowing the stack.
    EXPECT_FALSE(ParseText(std::string(1000000, '[')));
}

TEST(JsonParser, NumbersIntOrDouble) {
    // Only the field that matches the kind is compared; the other is filler. Whole numbers stay
    // Int up to the 64-bit limits, and one step past either limit gives the nearest double. "-0"
    // is the Int 0, while "-0.0" is a Double that keeps its sign.
    struct Case {
        const char* text;
        Kind kind;
        int64_t integer;
        double number;
    } cases[] = {
        {"0", Kind::Int, 0, 0},
        {"-0", Kind::Int, 0, 0},
        {"9223372036854775807", Kind::Int, INT64_MAX, 0},
        {"-9223372036854775808", Kind::Int, INT64_MIN, 0},
        {"9223372036854775808", Kind::Double, 0, 9223372036854775808.0},
        {"-9223372036854775809", Kind::Double, 0, -9223372036854775808.0},
        {"1.0", Kind::Double, 0, 1.0},
        {"1e2", Kind::Double, 0, 100.0},
        {"-0.0", Kind::Double, 0, -0.0},
        {"5e-324", Kind::Double, 0, 5e-324},
        {"1.7976931348623157e308", Kind::Double, 0, 1.7976931348623157e308},
    };
    for (const auto& c : cases) {
        auto v = ParseText(c.text);
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(v->kind, c.kind) << c.text;
        if (c.kind == Kind::Int) {
            EXPECT_EQ(v->integer, c.integer) << c.text;
        } else {
            EXPECT_EQ(Bits(v->number), Bits(c.number)) << c.text;
        }
    }
}

TEST(JsonParser, StringsEscapesAndUtf8) {
    struct Case {
        const char* text;
        std::string bytes;
    } cases[] = {
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("\uDE00")", "\xEF\xBF\xBD"},
        {R"("\ud83d")", "\xEF\xBF\xBD"},
        {R"("\ud83dx")", "\xEF\xBF\xBD" "x"},
        {R"("\ud83d\u0041")", "\xEF\xBF\xBD" "A"},
        {R"("\ud83d\ud83d\ude00")", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {R"("\u00e9\u00C9")", "\xC3\xA9\xC3\x89"},
        {R"("\u20ac")", "\xE2\x82\xAC"},
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {"\"\x7F\xC2\x80\xF4\x8F\xBF\xBF\"", "\x7F\xC2\x80\xF4\x8F\xBF\xBF"},
        {"\"\xC3\xA9\"", "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        auto v = ParseText(c.text);
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(v->kind, Kind::String);
        EXPECT_EQ(v->text, c.bytes) << c.text;
    }
    auto nul = ParseText(R"("a\u0000b")");
    ASSERT_TRUE(nul);
    // The length is given because a plain literal would end at the zero byte and compare as "a".
    EXPECT_EQ(nul->text, std::string("a\0b", 3));
}

// A repeated name keeps the place of its first appearance and takes the value of its last,
// whatever kinds the earlier values had.
TEST(JsonParser, DuplicateMembersMerge) {
    auto v = ParseText(R"({"a":1,"b":2,"a":3})");
    ASSERT_TRUE(v);
    ASSERT_EQ(v->Size(), 2u);
    EXPECT_EQ(v->members[0].name, "a");
    EXPECT_EQ(v->members[0].value.integer, 3);
    EXPECT_EQ(v->members[1].name, "b");
    EXPECT_EQ(v->members[1].value.integer, 2);

    v = ParseText(R"({"c":0,"b":[],"a":{},"b":null,"d":1,"a":"x","a":true,"c":5})");
    ASSERT_TRUE(v);
    EXPECT_EQ(Written(*v), R"({"c":5,"b":null,"a":true,"d":1})");
    // Names are compared after unescaping.
    v = ParseText(R"({"\u0061":1,"a":2})");
    ASSERT_TRUE(v);
    EXPECT_EQ(Written(*v), R"({"a":2})");

    // The same in an object long enough to be read straight into a block of its counted size.
    std::string text = "{", merged = "{";
    // Names run from k0 to k29 and then start again, so i = 30 to 39 overwrite k0 to k9. The
    // merged text therefore has 30 members: k0 holds 30, k9 holds 39, and k10 onward keep their
    // own number.
    for (int i = 0; i < 40; ++i) {
        text += (i ? "," : "") + std::string("\"k") + std::to_string(i % 30) + "\":" + std::to_string(i);
        if (i < 30) merged += (i ? "," : "") + std::string("\"k") + std::to_string(i) + "\":" + std::to_string(i < 10 ? i + 30 : i);
    }
    v = ParseText(text + "}");
    ASSERT_TRUE(v);
    EXPECT_EQ(Written(*v), merged + "}");
}

// Arrays of small values take a few times their text, not the fifty times that a value of every
// field at once took; reading them needs little more than that at any moment.
TEST(JsonParser, SmallValuesAreHeldCompactly) {
    // Each function makes the element for a given index. The elements must be spelled just as the
    // writer spells them, without spaces, because the parsed array is written again and compared
    // with the whole text.
    struct Case {
        const char* name;
        std::function<std::string(size_t)> element;
    } cases[] = {
        {"digits", [](size_t i) { return std::to_string(i % 10); }},
        {"counting numbers", [](size_t i) { return std::to_string(i); }},
        {"literals", [](size_t i) { return std::string(i % 3 == 0 ? "true" : i % 3 == 1 ? "null" : "false"); }},
        {"short strings", [](size_t i) { return "\"" + std::string(1 + i % 6, static_cast<char>('a' + i % 26)) + "\""; }},
        {"strings with escapes", [](size_t) { return std::string(R"("a\tb\"c")"); }},
        {"longer strings", [](size_t i) { return "\"item number " + std::to_string(i) + "\""; }},
        {"empty containers", [](size_t i) { return std::string(i % 2 ? "[]" : "{}"); }},
        {"small records", [](size_t i) { return "{\"id\":" + std::to_string(i) + ",\"on\":true}"; }},
        {"mixed", [](size_t i) { return i % 4 == 0 ? std::to_string(i) : i % 4 == 1 ? "\"s\"" : i % 4 == 2 ? "[1,2]" : "-0.5"; }},
    };
    // At 4 MiB of text the cost per element dominates, and fixed costs disappear in the small
    // allowance added to each bound.
    constexpr size_t kText = 4u << 20;
    for (const Case& c : cases) {
        std::string text = "[";
        size_t count = 0;
        while (text.size() < kText) {
            if (count) text += ',';
            text += c.element(count++);
        }
        text += ']';
        // Created once the text is complete, so that building the text does not enter into the
        // measurement of the parse.
        testsupport::HeldPeak held;
        std::optional<Value> v = ParseText(text);
        // Both figures are taken while v is still alive and before Written allocates a second copy
        // of the text.
        const size_t kept = held.Now(), peak = held.Peak();
        ASSERT_TRUE(v) << c.name;
        EXPECT_EQ(v->Size(), count) << c.name;
        // A digit and its comma are 2 bytes of text, so the bound leaves about 24 bytes for each
        // value in that case. The peak gets the same factor and only a larger fixed allowance, so
        // a temporary second copy of a large result could break it.
        EXPECT_LE(kept, 12 * text.size() + (4u << 10)) << c.name;
        EXPECT_LE(peak, 12 * text.size() + (64u << 10)) << c.name;
        // What was read is what the text says.
        EXPECT_EQ(Written(*v), text) << c.name;
    }
}

// ---- Values ----

TEST(JsonValue, ConstructorsAndLookups) {
    EXPECT_EQ(Value().kind, Kind::Null);
    EXPECT_EQ(Value(true).kind, Kind::Bool);
    EXPECT_EQ(Value(5).kind, Kind::Int);
    EXPECT_EQ(Value(int64_t{-7}).integer, -7);
    EXPECT_EQ(Value(2.5).kind, Kind::Double);
    // A string literal converts to bool more readily than to std::string, so without a constructor
    // that takes it directly it would be stored as a Bool.
    EXPECT_EQ(Value("text").kind, Kind::String);
    EXPECT_EQ(Value(std::string("a\0b", 3)).text.size(), 3u);
    EXPECT_EQ(Value(Kind::Object).Size(), 0u);

    Value obj;
    obj.Set("name", "x");
    obj.Set("n", 1);
    obj.Set("name", "y");  // replaces in place
    EXPECT_EQ(obj.kind, Kind::Object);
    EXPECT_EQ(Written(obj), R"({"name":"y","n":1})");
    EXPECT_TRUE(obj.Has("n"));
    EXPECT_FALSE(obj.Has("missing"));
    EXPECT_EQ(obj.Get("name").text, "y");
    // Chains of lookups never fail and end at the shared Null value.
    const Value& deep = obj.Get("error").Get("details").At(3).Get("code");
    EXPECT_EQ(&deep, &json::NullValue());
    EXPECT_EQ(&obj.At(0), &json::NullValue());
    EXPECT_EQ(obj.Get("n").Size(), 0u);

    Value arr(7);
    arr.Append(1);  // an Int becomes an empty Array first
    // Append returns a reference to the stored element, so the added "!" shows up in the array
    // itself.
    arr.Append("two").text += "!";
    EXPECT_EQ(Written(arr), R"([1,"two!"])");
    EXPECT_EQ(arr.At(1).text, "two!");
    EXPECT_EQ(&arr.At(2), &json::NullValue());
    EXPECT_FALSE(arr.Has("x"));
    EXPECT_EQ(&arr.Get("x"), &json::NullValue());
    // The change of kind drops the old elements, so only the new member is written.
    arr.Set("k", Value());  // an Array becomes an empty Object
    EXPECT_EQ(Written(arr), R"({"k":null})");
    EXPECT_TRUE(json::NullValue().IsNull());
}

// ---- Writer ----

TEST(JsonWriter, ScalarsAndDoubles) {
    // A double with a whole value is written with ".0", because "5" would be read back as an Int.
    // Forms with an exponent need no such mark, as they are read as Double anyway. NaN and the
    // infinities have no JSON form and become null, so they do not survive a round trip.
    struct Case {
        Value value;
        const char* text;
    } cases[] = {
        {Value(), "null"},
        {Value(true), "true"},
        {Value(false), "false"},
        {Value(INT64_MIN), "-9223372036854775808"},
        {Value(1e21), "1e+21"},
        {Value(0.1), "0.1"},
        {Value(5.0), "5.0"},
        {Value(100.0), "100.0"},
        {Value(0.0), "0.0"},
        {Value(-0.0), "-0.0"},
        {Value(5e-7), "5e-07"},
        {Value(1e22), "1e+22"},
        {Value(123456789012345680.0), "123456789012345680.0"},
        {Value(-1.5), "-1.5"},
        {Value(5e-324), "5e-324"},
        {Value(std::numeric_limits<double>::quiet_NaN()), "null"},
        {Value(std::numeric_limits<double>::infinity()), "null"},
        {Value(-std::numeric_limits<double>::infinity()), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(Written(c.value), c.text);
}

TEST(JsonWriter, StringsEscapedAndRepaired) {
    struct Case {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"plain/text", R"("plain/text")"},
        {"\"\\\b\t\n\f\r", R"("\"\\\b\t\n\f\r")"},
        {std::string("\0\x01\x1f\x7f", 4), R"("\u0000\u0001\u001f\u007f")"},
        {"\xC2\x85\xC2\x80\xC2\x9F\xC2\xA0", "\"\\u0085\\u0080\\u009f\xC2\xA0\""},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xE2\x82\xAC\xF0\x9F\x98\x80\""},
        {"a\xFF" "b", "\"a\xEF\xBF\xBD" "b\""},
        {"\xE2\x82", "\"\xEF\xBF\xBD\""},                      // a cut sequence is one replacement
        {"\xE2\x82" "A", "\"\xEF\xBF\xBD" "A\""},
        {"\xF0\x9F\x98", "\"\xEF\xBF\xBD\""},
        {"\xC0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},        // overlong: each byte on its own
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // surrogate
        {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\x80\xBF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) {
        // The string starts with a character of its own to show that WriteString appends and keeps
        // what is there.
        std::string out = "x";
        json::WriteString(out, c.bytes);
        EXPECT_EQ(out, "x" + c.text) << Printable(c.bytes);
        // What is written always parses, and well-formed text comes back unchanged.
        auto back = ParseText(c.text);
        ASSERT_TRUE(back) << Printable(c.text);
        // Text that contains U+FFFD was repaired on the way out, so it cannot give the original
        // bytes back.
        if (c.text.find("\xEF\xBF\xBD") == std::string::npos) {
            EXPECT_EQ(back->text, c.bytes);
        }
    }
}

TEST(JsonWriter, CompactContainersInOrder) {
    Value v;
    // "z" goes in before "a", so a writer that sorted its members would fail here.
    v.Set("z", Value(Kind::Array));
    v.Set("a", Value(Kind::Object));
    // Set returns the stored member, and the first Append turns its Null into an Array. No other
    // member is added to v while this reference is in use.
    Value& list = v.Set("list", Value());
    list.Append(1);
    list.Append(2.5);
    list.Append(Value());
    list.Append("s");
    EXPECT_EQ(Written(v), R"({"z":[],"a":{},"list":[1,2.5,null,"s"]})");
    std::string out = "prefix:";
    json::Write(out, v, 0);
    EXPECT_EQ(out, std::string("prefix:") + Written(v));
}

// Random values survive writing and parsing again.
TEST(JsonWriter, RoundTripsRandomValues) {
    // The fixed seed makes a failure repeat when the same build runs again.
    std::mt19937_64 rng(7);
    // Random bits reach all magnitudes, including the subnormal ones, which a uniform range would
    // hardly touch. NaN and infinities are drawn again because the writer turns them into null and
    // the comparison would fail.
    auto randomDouble = [&] {
        for (;;) {
            uint64_t b = rng();
            double d;
            std::memcpy(&d, &b, sizeof d);
            if (std::isfinite(d)) return d;
        }
    };
    // The recursion needs a named std::function, since a lambda held in an auto variable cannot
    // call itself by that name.
    std::function<Value(int)> make = [&](int depth) -> Value {
        // Past depth 3 only the five scalar cases can be drawn, so containers nest at most four
        // deep and the recursion ends.
        switch (depth > 3 ? rng() % 5 : rng() % 7) {
            case 0: return Value();
            case 1: return Value(rng() % 2 == 0);
            case 2: return Value(static_cast<int64_t>(rng()));
            case 3: return Value(randomDouble());
            case 4: {
                std::string s;
                for (size_t n = rng() % 12; n > 0; --n) s += static_cast<char>(rng() % 0x80);
                // Adds well-formed sequences of two, three and four bytes. Random bytes from 0x80
                // up would mostly be ill-formed, and their repair would break the comparison.
                if (rng() % 2) s += "\xC2\x85\xE2\x82\xAC\xF0\x9F\x98\x80";
                return Value(std::move(s));
            }
            case 5: {
                Value a(Kind::Array);
                for (size_t n = rng() % 5; n > 0; --n) a.Append(make(depth + 1));
                return a;
            }
            default: {
                Value o(Kind::Object);
                // With only eight names, repeats occur and Set replaces the earlier value, so an
                // object may end up with fewer members than rounds.
                for (size_t n = rng() % 5; n > 0; --n) o.Set(std::string("k").append(std::to_string(rng() % 8)), make(depth + 1));
                return o;
            }
        }
    };
    for (int i = 0; i < 500; ++i) {
        Value v = make(0);
        std::string text = Written(v);
        auto back = ParseText(text);
        ASSERT_TRUE(back) << text;
        // Equality checks the values, and the second writing checks that the text no longer
        // changes.
        EXPECT_TRUE(*back == v) << text;
        EXPECT_EQ(Written(*back), text);
    }
}

// ---- Against Python's json module ----

TEST(JsonReference, AgreesWithPython) {
    std::string data;
    std::wstring path = testsupport::TestBinFolder() + L"\\json_reference.txt";
    ASSERT_TRUE(ReadWholeFile(path, data)) << "json_reference.txt is missing: run the tests through ctest, whose "
                                              "fixture fills it with Python";
    size_t values = 0, refused = 0, doubles = 0;
    for (const std::string& line : Split(std::string_view(data), '\n', true)) {
        std::vector<std::string> f = Split(std::string_view(line), ' ');
        ASSERT_GE(f.size(), 2u) << line;
        // A "V" line holds a text and its expected written form, and an "R" line a text that must
        // be refused. They are in hex because JSON text may itself contain the spaces and line
        // breaks that separate fields and records.
        if (f[0] == "V" || f[0] == "R") {
            std::string text = FromHex(f[1]);
            json::ParseError error;
            auto v = ParseText(text, &error);
            if (f[0] == "R") {
                ++refused;
                EXPECT_FALSE(v) << "accepted: " << Printable(text);
                if (!v) {
                    // The position may equal the size, which is where an unexpected end of text is
                    // reported.
                    EXPECT_LE(error.position, text.size());
                }
            } else {
                ++values;
                ASSERT_EQ(f.size(), 3u);
                EXPECT_TRUE(v) << "refused: " << Printable(text) << " -- " << error.message << " at "
                               << error.position;
                // A wrong refusal is recorded without ending the test, so later lines are still
                // checked, but there is then no value to write.
                if (v) {
                    EXPECT_EQ(Written(*v), FromHex(f[2])) << Printable(text);
                }
            }
        } else if (f[0] == "D") {
            // A "D" line holds the bits of a double in hex, a spelling of it and the expected
            // written form.
            ++doubles;
            ASSERT_EQ(f.size(), 4u);
            uint64_t bits = std::stoull(f[1], nullptr, 16);
            std::string text = FromHex(f[2]), expected = FromHex(f[3]);
            auto v = ParseText(text);
            ASSERT_TRUE(v) << text;
            ASSERT_EQ(v->kind, Kind::Double) << text;
            EXPECT_EQ(Bits(v->number), bits) << text;
            std::string written = Written(*v);
            EXPECT_EQ(written, expected) << text;
            // Parsing the written form must give the same bits again, which proves that the writer
            // used enough digits.
            auto again = ParseText(written);
            ASSERT_TRUE(again) << written;
            EXPECT_EQ(Bits(again->number), bits) << written;
        } else {
            FAIL() << "unknown line " << line;
        }
    }
    // The generator makes thousands of each; a short file means it broke.
    EXPECT_GT(values, 1000u);
    EXPECT_GT(refused, 1000u);
    EXPECT_GT(doubles, 10000u);
}
