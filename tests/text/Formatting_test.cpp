// The JSON and XML formatters on tables of the cases users meet: pretty and minified layouts,
// comments, empty containers, words kept apart, and the texts each refuses. Python's json.tool and
// xmllint check them on generated documents (check_format_reference.sh).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/Progress.h"
#include "support/HeldMemory.h"
#include "text/Formatting.h"

namespace {

// Small inputs in tables pin down the exact output of the JSON and XML formatters, or that they
// refuse. Larger inputs, built with Repeat, check what a table of outputs cannot: the reason for a
// refusal, the memory held while formatting, and the progress counts. The formatters write into
// the caller's string, return whether they succeeded, and take an optional refusal reason and
// progress record. The last test looks at the XML tokens by themselves.
std::string Repeat(std::string_view piece, size_t n) {
    std::string out;
    out.reserve(piece.size() * n);
    for (size_t i = 0; i < n; ++i) out += piece;
    return out;
}

// One row of the JSON and XML layout tables. Later tests declare their own local Case, which hides
// this one.
struct Case {
    const char* name;
    const char* input;
    bool pretty;
    bool ok;
    const char* output;  // when ok
};

// The formatter checks far less than a JSON parser: a closer of the wrong kind, a missing comma or
// a stray slash passes through. It refuses a string without an end, and openers and closers that
// do not balance.
TEST(FormatJson, PrettyAndMinified) {
    const Case cases[] = {
        {"minify drops comments and spaces", "{\n  // the key\n  \"a\": [ 1, /* one */\n 2 ]\n}\n", false, true,
         "{\"a\":[1,2]}"},
        {"pretty, two spaces", "{\"a\":1,\"b\":{\"c\":[true,null]},\"d\":\"x, y\"}", true, true,
         "{\n  \"a\": 1,\n  \"b\": {\n    \"c\": [\n      true,\n      null\n    ]\n  },\n  \"d\": \"x, y\"\n}"},
        {"empty containers stay closed", "{\"a\": {\n\n }, \"b\": [ ]}", true, true,
         "{\n  \"a\": {},\n  \"b\": []\n}"},
        {"strings kept byte for byte", "[\"a\\\"b\\\\\", \"{[:,]}\"]", false, true, "[\"a\\\"b\\\\\",\"{[:,]}\"]"},
        {"a line comment keeps its line", "{\"a\": 1, // first\n \"b\": 2}", true, true,
         "{\n  \"a\": 1,\n  // first\n  \"b\": 2\n}"},
        {"a block comment glued to what follows", "{/* c */ \"a\": 1}", true, true, "{\n  /* c */\"a\": 1\n}"},
        {"a closer of the other kind is accepted", "[1}", false, true, "[1}"},
        {"words that stood apart stay apart", "[1 2, true  false]", false, true, "[1 2,true false]"},
        {"a dropped comment separates too", "[1/* c */2]", false, true, "[1 2]"},
        {"pretty keeps words apart", "[-1 2]", true, true, "[\n  -1 2\n]"},
        {"a stray slash is copied", "[1/2]", false, true, "[1/2]"},
        {"an unclosed string", "{\"a\": \"b}", true, false, ""},
        {"a string ended by an escaped quote only", "[\"a\\\"]", false, false, ""},
        {"a stray closer", "{}}", false, false, ""},
        {"an opener never closed", "[[1]", true, false, ""},
        {"nothing", " \n", true, true, ""},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so no output can be left over from the one before.
        std::string out;
        EXPECT_EQ(ted::FormatJson(c.input, out, c.pretty, "  ", "\n"), c.ok) << c.name;
        // After a refusal the output is not looked at here;
        // NestingAndSizeBoundsRefuseBeforeWriting checks that it is empty.
        if (c.ok) {
            EXPECT_EQ(out, c.output) << c.name;
        }
    }
    // The unit and the line break are the caller's.
    std::string out;
    // A tab and CR LF instead of the two spaces and LF used above: the one value of "[1]" gets a
    // line of its own with one tab, and nothing follows the closer.
    ASSERT_TRUE(ted::FormatJson("[1]", out, true, "\t", "\r\n"));
    EXPECT_EQ(out, "[\r\n\t1\r\n]");
}

// Blank text between tags is dropped and rebuilt as layout, but an element with real text, CDATA
// or xml:space="preserve" is copied as it stands. Blank text still counts when deciding whether an
// element is empty: "<empty></empty>" stays on one line, while "<e> </e>" is split over two.
TEST(FormatXml, PrettyAndMinified) {
    const Case cases[] = {
        {"text on its tag's line, an empty element closed at once", "<root><child>x</child><empty></empty></root>",
         true, true, "<root>\n  <child>x</child>\n  <empty></empty>\n</root>"},
        {"a space inside an empty element", "<r><e> </e></r>", true, true, "<r>\n  <e>\n  </e>\n</r>"},
        {"markup of every other kind on its own line",
         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"v\">]><!-- c --><r><?p x?><a/></r>", true, true,
         "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e \"v\">]>\n<!-- c -->\n<r>\n  <?p x?>\n  <a/>\n</r>"},
        {"minify drops blank text only", "<r>\n  <a> two words </a>\n  <b/>\n</r>\n", false, true,
         "<r><a> two words </a><b/></r>"},
        {"a quoted > does not end the tag", "<a title=\"x > y\" alt='>'><b/></a>", true, true,
         "<a title=\"x > y\" alt='>'>\n  <b/>\n</a>"},
        // An element with text or CDATA among its children is content as it stands, spaces and all.
        {"text with a line break stays", "<r><a> one\ntwo </a></r>", true, true, "<r>\n  <a> one\ntwo </a>\n</r>"},
        {"mixed content stays", "<r><p>Hello <b>big</b>world</p><q/></r>", true, true,
         "<r>\n  <p>Hello <b>big</b>world</p>\n  <q/>\n</r>"},
        {"minify keeps the spaces of mixed content", "<r>\n <p><b>a</b> <i>b</i> c</p>\n</r>\n", false, true,
         "<r><p><b>a</b> <i>b</i> c</p></r>"},
        {"CDATA stays in its element", "<r><c><![CDATA[ x ]]></c></r>", true, true,
         "<r>\n  <c><![CDATA[ x ]]></c>\n</r>"},
        {"a preserved element stays", "<r><pre a='1' xml:space = 'preserve'>\n <b/> </pre></r>", true, true,
         "<r>\n  <pre a='1' xml:space = 'preserve'>\n <b/> </pre>\n</r>"},
        {"even without spaces in it", "<r><p xml:space=\"preserve\"><b/></p></r>", true, true,
         "<r>\n  <p xml:space=\"preserve\"><b/></p>\n</r>"},
        {"xml:space inside another value", "<r><p t='xml:space=\"preserve\"'><b/></p></r>", true, true,
         "<r>\n  <p t='xml:space=\"preserve\"'>\n    <b/>\n  </p>\n</r>"},
        {"a mixed element never closed is refused", "<r><p>text <b/>", true, false, ""},
        {"more end tags than start tags", "</a></b>", true, false, ""},
        {"a comment never closed runs to the end", "<a/><!-- <b>", true, true, "<a/>\n<!-- <b>"},
        // Comments and processing instructions of an internal subset are passed over whole: a quote, a
        // bracket or a "]>" in them is their text (the shape of libxml2's intsubset.xml).
        {"a quote in a subset comment", "<!DOCTYPE r [\n<!-- it's -->\n<!ELEMENT r ANY>\n]><r><a/></r>", true, true,
         "<!DOCTYPE r [\n<!-- it's -->\n<!ELEMENT r ANY>\n]>\n<r>\n  <a/>\n</r>"},
        {"a bracket in a subset comment", "<!DOCTYPE r [<!-- [ -->]><r/>", true, true, "<!DOCTYPE r [<!-- [ -->]>\n<r/>"},
        {"]> in a subset comment", "<!DOCTYPE r [<!-- a ]> b -->]><r/>", true, true,
         "<!DOCTYPE r [<!-- a ]> b -->]>\n<r/>"},
        {"a quote and ]> in a subset instruction", "<!DOCTYPE r [<?pi \"x ]> ' ?>]><r>t</r>", false, true,
         "<!DOCTYPE r [<?pi \"x ]> ' ?>]><r>t</r>"},
        {"a subset comment never closed", "<!DOCTYPE r [<!-- ]><r/>", true, false, ""},
        {"a tag without >", "<a><b</a", true, false, ""},
        {"minify refuses it too", "x < y", false, false, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        // Start and end tags must pair up even though the layout alone would not need it, so a
        // refusal may come from the structure as well as from a tag without its end.
        EXPECT_EQ(ted::FormatXml(c.input, out, c.pretty, "  ", "\n"), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(out, c.output) << c.name;
        }
    }
}

// Every refusal is found by a pass over the whole input before any output is written: a deeply
// nested text, closed or not, costs no memory beyond its tokens, however deep it goes.
TEST(FormatMarkup, NestingAndSizeBoundsRefuseBeforeWriting) {
    using ted::FormatRefusal;
    // Balanced, so nesting is the only thing that can be held against it; it is used pretty, where
    // it is refused, and minified, where it passes.
    const std::string deepClosed = Repeat("[", 100000) + Repeat("]", 100000);
    // The innermost value sits at exactly the deepest level allowed, so that one more pair of
    // brackets, in pastLimit, crosses the bound.
    const std::string atLimit = Repeat("[", ted::kFormatMaxDepth) + "1" + Repeat("]", ted::kFormatMaxDepth);
    const std::string pastLimit = "[" + atLimit + "]";
    // Depth 600 is within the depth bound, but with two spaces a level each of the 200,001 values
    // needs 1200 spaces of indent: about 240 MB of output from 401 KB of input.
    const std::string wide = Repeat("[", 600) + Repeat("1,", 200000) + "1" + Repeat("]", 600);
    const std::string xmlDeep = Repeat("<a>", 2000) + Repeat("</a>", 2000);
    // The XML counterpart: 100,000 elements with 1200 spaces before each make about 120 MB from
    // 404 KB.
    const std::string xmlWide = Repeat("<a>", 600) + Repeat("<b/>", 100000) + Repeat("</a>", 600);
    struct Case {
        const char* name;
        bool json;
        std::string input;
        bool pretty;
        // The reason expected, None for success. Broken structure wins over depth: 100,000 openers
        // without closers are NotWellFormed, and TooDeep only once they are closed. Both bounds
        // come from indentation, so the minified rows pass at the same depth.
        FormatRefusal why;
    } cases[] = {
        {"100,000 levels closed", true, deepClosed, true, FormatRefusal::TooDeep},
        {"100,000 levels never closed", true, Repeat("[", 100000), true, FormatRefusal::NotWellFormed},
        {"a stray closer deep inside", true, Repeat("[", 50000) + "]]" + Repeat("[", 50000), true,
         FormatRefusal::NotWellFormed},
        {"as deep as allowed", true, atLimit, true, FormatRefusal::None},
        {"one level deeper", true, pastLimit, true, FormatRefusal::TooDeep},
        {"many lines at depth 600", true, wide, true, FormatRefusal::TooLarge},
        {"minified, any depth", true, deepClosed, false, FormatRefusal::None},
        {"unclosed <a> tags", false, Repeat("<a>", 100000), true, FormatRefusal::NotWellFormed},
        {"unclosed, minified", false, Repeat("<a>", 100000), false, FormatRefusal::NotWellFormed},
        {"crossed elements", false, "<a><b></a></b>", true, FormatRefusal::NotWellFormed},
        {"an end tag of another name", false, "<a>x</b>", false, FormatRefusal::NotWellFormed},
        {"2,000 levels closed", false, xmlDeep, true, FormatRefusal::TooDeep},
        {"2,000 levels minified", false, xmlDeep, false, FormatRefusal::None},
        {"many elements at depth 600", false, xmlWide, true, FormatRefusal::TooLarge},
    };
    for (const Case& c : cases) {
        std::string out;
        // Passed by address below. The earlier tests leave the argument out, so a caller who does
        // not need the reason may do the same.
        FormatRefusal why = FormatRefusal::None;
        const bool ok = c.json ? ted::FormatJson(c.input, out, c.pretty, "  ", "\n", &why)
                               : ted::FormatXml(c.input, out, c.pretty, "  ", "\n", &why);
        EXPECT_EQ(ok, c.why == FormatRefusal::None) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
        // A refusal must leave no partial output that a caller could take for the result.
        if (!ok) { EXPECT_TRUE(out.empty()) << c.name; }
    }
}

// Beside their output, the formatters hold a few words for each element open at a time and a bit for
// each start tag, however many tokens the text has: a one-line text of millions of small tokens, and
// a million nested elements, take little more than their own size.
TEST(FormatMarkup, LargeTextsNeedLittleMemoryBesideTheOutput) {
    // Each repeat is 25 bytes and six tokens, so this is about 7.5 MB with 1.8 million tokens.
    const std::string flatXml = "<r>" + Repeat("<a/><b k='v'>t</b><c></c>", 300000) + "</r>";
    // Every p holds text beside its b, so each one must be recognised as mixed content and kept
    // whole, 300,000 times over.
    const std::string mixedXml = "<r>" + Repeat("<p>x <b>y</b> z</p>\n", 300000) + "</r>";
    // A million levels are far past the depth bound of pretty output, so the table below uses this
    // text minified only.
    const std::string nestedXml = Repeat("<a>", 1000000) + Repeat("</a>", 1000000);
    const std::string flatJson = "[" + Repeat("1,\"s\",{\"k\":[]},", 500000) + "0]";
    struct Case {
        const char* name;
        bool json;
        // A reference, so the table does not copy inputs of several megabytes; the strings above
        // must outlive it.
        const std::string& input;
        bool pretty;
    } cases[] = {
        {"flat XML, pretty", false, flatXml, true},  {"flat XML, minified", false, flatXml, false},
        {"mixed content, pretty", false, mixedXml, true}, {"a million nested elements, minified", false, nestedXml, false},
        {"flat JSON, pretty", true, flatJson, true},  {"flat JSON, minified", true, flatJson, false},
    };
    for (const Case& c : cases) {
        std::string out;
        // Created after the inputs and right before the call, so that the peak belongs to the
        // formatting and not to building the texts.
        testsupport::HeldPeak held;
        const bool ok = c.json ? ted::FormatJson(c.input, out, c.pretty, "  ", "\n")
                               : ted::FormatXml(c.input, out, c.pretty, "  ", "\n");
        ASSERT_TRUE(ok) << c.name;
        // The output is still held here and is part of the peak, so its capacity is taken off to
        // leave the working memory.
        const size_t working = held.Peak() - out.capacity();
        // For the flat XML this allows about 16 MB, under 9 bytes a token. A stored list with even
        // 16 bytes a token would need 28.8 MB and fail.
        EXPECT_LE(working, 2 * c.input.size() + (1u << 20)) << c.name;
        // A string that grew by appending could end with far more room than text; at most 64 bytes
        // of slack shows that the size was known beforehand.
        EXPECT_LE(out.capacity(), out.size() + 64) << c.name << ": the output is measured before it is written";
    }
}

// Given a progress record, a formatter counts every byte of each of its passes, and a record that
// asks it to stop ends it with nothing written.
TEST(FormatMarkup, AProgressRecordCountsThePassesAndStopsThem) {
    const std::string json = "[" + Repeat("12345,", 500000) + "0]";
    const std::string xml = "<r>" + Repeat("<a>1</a><b/>", 300000) + "</r>";
    // Both formats run both pretty and minified, four combinations, because each has to keep its
    // counts right in both layouts.
    for (bool isJson : {true, false}) {
        const std::string& input = isJson ? json : xml;
        for (bool pretty : {true, false}) {
            // Captures the current input and layout by reference, so the full run and the stopped
            // run below differ in nothing but the progress record.
            auto format = [&](std::string& out, dialogs::Progress& progress, ted::FormatRefusal& why) {
                return isJson ? ted::FormatJson(input, out, pretty, "\t", "\r\n", &why, &progress)
                              : ted::FormatXml(input, out, pretty, "\t", "\r\n", &why, &progress);
            };
            // Made without a progress record, as the reference: keeping count must not change a
            // byte of the output.
            std::string plain, out;
            ASSERT_TRUE(isJson ? ted::FormatJson(input, plain, pretty, "\t", "\r\n")
                               : ted::FormatXml(input, plain, pretty, "\t", "\r\n"));
            dialogs::Progress progress;
            // Starts with a wrong reason on purpose, so the check for None shows that success
            // writes it too.
            ted::FormatRefusal why = ted::FormatRefusal::TooLarge;
            ASSERT_TRUE(format(out, progress, why)) << isJson << pretty;
            EXPECT_EQ(why, ted::FormatRefusal::None);
            EXPECT_EQ(out, plain);
            // At least two passes go over the input, so the total is at least twice its size; for
            // the JSON of 3,000,003 bytes that is 6,000,006.
            EXPECT_GE(progress.total, 2 * input.size());
            // Equal at the end, so a progress display that uses these numbers reaches its full
            // length and does not overshoot.
            EXPECT_EQ(progress.done, progress.total);

            dialogs::Progress stopped;
            // Set before the call, so the formatter meets the request at its first look at the
            // record.
            stopped.cancelled = true;
            // out still holds the finished text of the run before, so finding it empty below
            // proves that a stopped run clears it.
            EXPECT_FALSE(format(out, stopped, why)) << isJson << pretty;
            EXPECT_EQ(why, ted::FormatRefusal::Stopped);
            EXPECT_TRUE(out.empty());
            // Strictly less, which also requires the total to be filled in before the stop: with
            // both at 0 this would fail.
            EXPECT_LT(stopped.done, stopped.total);
        }
    }
}

// The tokens follow one another without gaps, so their texts joined together give the input again,
// angle brackets included. CDATA is of kind Other and not Text.
TEST(XmlTokens, KindsAndNames) {
    std::vector<ted::XmlToken> tokens;
    ASSERT_TRUE(ted::XmlTokens("<a x='1'>t<b/></a\n><?p?><!--c--><![CDATA[d]]><!DOCTYPE a>", tokens));
    struct Expected {
        ted::XmlToken::Kind kind;
        const char* text;
        // The bare name: "</a\n>" gives "a" without the line break, and the DOCTYPE keeps its
        // exclamation mark. Text, comments, instructions and CDATA have an empty name.
        const char* name;
    } expected[] = {
        {ted::XmlToken::Open, "<a x='1'>", "a"},   {ted::XmlToken::Text, "t", ""},
        {ted::XmlToken::SelfClosing, "<b/>", "b"}, {ted::XmlToken::Close, "</a\n>", "a"},
        {ted::XmlToken::Other, "<?p?>", ""},       {ted::XmlToken::Other, "<!--c-->", ""},
        {ted::XmlToken::Other, "<![CDATA[d]]>", ""}, {ted::XmlToken::Other, "<!DOCTYPE a>", "!DOCTYPE"},
    };
    // An assertion, because the loop uses the token index on the expected array as well, and a
    // longer list would read past its end.
    ASSERT_EQ(tokens.size(), std::size(expected));
    for (size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(tokens[i].kind, expected[i].kind) << i;
        EXPECT_EQ(tokens[i].text, expected[i].text) << i;
        EXPECT_EQ(tokens[i].name, expected[i].name) << i;
    }
}

}  // namespace
