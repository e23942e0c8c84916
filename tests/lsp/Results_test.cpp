/*
 * Checks how the JSON a language server returns for completion, hover, symbols and code actions is
 * turned into plain lists and text. Each test hands a parsed or built JSON value to one reader and
 * compares the outcome, often flattened to a short string so that order and content are checked
 * together. The tables mix well-formed replies with malformed ones, since a reader is expected to
 * skip what it can't use and keep the rest. Larger generated values then test the limits on items,
 * bytes and nesting. The tests share no state and can run in any order.
 */
#include "lsp/Results.h"

#include <gtest/gtest.h>

#include "lsp/LspTestSupport.h"

namespace {

using lsptest::Parsed;

// "label=insert" for each item, "@line:character" when it has a range, "+N" for N additional edits.
std::string Describe(const lsp::CompletionList& list) {
    // The flag comes first, so a reply without usable items still shows whether its list counts as
    // complete.
    std::string out = list.incomplete ? "incomplete:" : "complete:";
    for (const lsp::CompletionItem& item : list.items) {
        out += ' ' + item.label + '=' + item.insertText;
        if (item.hasRange) {
            out += '@';
            out += std::to_string(item.range.start.line) + ':' + std::to_string(item.range.start.character);
        }
        if (!item.additionalEdits.empty()) {
            out += '+';
            out += std::to_string(item.additionalEdits.size());
        }
    }
    return out;
}

// An object {"items":[...]} of `count` items labelled by number, sorted by their zero-padded sort text
// in reverse: the last item sorts first.
json::Value NumberedItems(int count, bool incomplete) {
    json::Value result;
    result.Set("isIncomplete", incomplete);
    // Set hands back a reference to the stored array, so items are added in place. No other member
    // is set on the result while that reference is in use.
    json::Value& items = result.Set("items", json::Value(json::Kind::Array));
    for (int i = 0; i < count; ++i) {
        json::Value item;
        item.Set("label", "item" + std::to_string(i));
        char key[16];
        // Padding makes text order agree with number order; without it "10" would sort before "9".
        // With a count of 600, item0 gets "000600" and item599 gets "000001".
        std::snprintf(key, sizeof key, "%06d", count - i);
        item.Set("sortText", std::string(key));
        items.Append(std::move(item));
    }
    return result;
}

}  // namespace

TEST(LspResults, CompletionItemsSortTrimAndStopAt500) {
    const std::string edit = R"({"range":{"start":{"line":2,"character":4},"end":{"line":2,"character":6}},"newText":"ed"})";
    const std::string insertReplace =
        R"({"insert":{"start":{"line":1,"character":1},"end":{"line":1,"character":2}},"replace":{"start":{"line":1,"character":1},"end":{"line":1,"character":9}},"newText":"ir"})";
    // An item without a usable sortText sorts by its label, compared by bytes: "B" comes before
    // "a", and the accented letter last. So "m" with the numeric sortText 10 follows "b", while
    // "c" leads through its sortText "a". A missing insertText falls back to the label, but an
    // empty one is kept, hence "e=". A textEdit without a range is passed over in favour of
    // insertText. The raw string with the x delimiter is needed because its text contains a
    // parenthesis followed by a quote.
    struct Case {
        std::string result;
        const char* list;
    } cases[] = {
        {R"([{"label":"a"}])", "complete: a=a"},
        {R"({"isIncomplete":true,"items":[{"label":"a"}]})", "incomplete: a=a"},
        {R"({"isIncomplete":"yes","items":[]})", "complete:"},
        {R"({"items":{"label":"a"}})", "complete:"},
        {"null", "complete:"},
        // Sort texts order the items; equal keys keep the server's order; a numeric sortText is ignored.
        {R"([{"label":"X","sortText":"b"},{"label":"Y","sortText":"a"},{"label":"Z","sortText":"a"}])", "complete: Y=Y Z=Z X=X"},
        {R"([{"label":"m","sortText":10},{"label":"b"},{"label":"c","sortText":"a"}])", "complete: c=c b=b m=m"},
        {R"([{"label":"ab"},{"label":"a"},{"label":"\u00e9"},{"label":"B"}])", "complete: B=B a=a ab=ab \u00e9=\u00e9"},
        // Labels lose their leading blanks; blank, empty and missing labels drop the item.
        {"[{\"label\":\"   \"},{\"label\":\"\"},{\"label\":5},{},7,{\"label\":\"\\t\\t  fn\"}]", "complete: fn=fn"},
        {R"x([{"label":"  fn","insertText":"fn()"},{"label":"e","insertText":""}])x", "complete: fn=fn() e="},
        // A text edit, or the insert range of an insert-and-replace edit, gives the text and where it goes.
        {R"([{"label":"x","insertText":"ignored","textEdit":)" + edit + "}]", "complete: x=ed@2:4"},
        {R"([{"label":"x","textEdit":)" + insertReplace + "}]", "complete: x=ir@1:1"},
        {R"([{"label":"x","insertText":"used","textEdit":{"newText":"bad"}}])", "complete: x=used"},
        {R"([{"label":"x","additionalTextEdits":[)" + edit + "," + edit + R"(]}])", "complete: x=x+2"},
        // Extra edits are taken whole: one that can't be read leaves the item without any.
        {R"([{"label":"x","additionalTextEdits":[)" + edit + "," + edit + R"(,{"newText":"no range"}]}])", "complete: x=x"},
    };
    for (const Case& c : cases) EXPECT_EQ(Describe(lsp::ReadCompletion(Parsed(c.result))), c.list) << c.result;

    // 600 items give the 500 first by sort text and make the list incomplete; exactly 500 keep the
    // server's flag.
    const lsp::CompletionList capped = lsp::ReadCompletion(NumberedItems(600, false));
    // Stops the test on a wrong size, as front and back must not be called on an empty list.
    ASSERT_EQ(capped.items.size(), lsp::kMaxCompletionItems);
    EXPECT_TRUE(capped.incomplete);
    EXPECT_EQ(capped.items.front().label, "item599");
    EXPECT_EQ(capped.items.back().label, "item100");
    // With exactly 500 items nothing is cut, so the reader must neither set the flag nor clear it.
    for (bool incomplete : {false, true}) {
        const lsp::CompletionList exact = lsp::ReadCompletion(NumberedItems(500, incomplete));
        EXPECT_EQ(exact.items.size(), 500u);
        EXPECT_EQ(exact.incomplete, incomplete);
    }
}

TEST(LspResults, HoverTextDropsFencesAndIsCutOnACharacter) {
    // Fence lines are dropped from plain strings and from markdown, but kept in plaintext and in
    // values that come with a language. Blank ends are trimmed while leading spaces stay. Parts of
    // an array are joined by an empty line, and parts that are empty or of the wrong shape add no
    // separator, so ["", fences only, blanks, "only"] gives just "only".
    struct Case {
        std::string result;
        std::string text;
    } cases[] = {
        {R"({"contents":"```cpp\nint x;\n```\nA variable.\n"})", "int x;\nA variable."},
        {R"({"contents":{"kind":"markdown","value":"```\ncode\n```"}})", "code"},
        {R"({"contents":{"kind":"plaintext","value":"```\nkept\n```  \n\r\n"}})", "```\nkept\n```"},
        {R"({"contents":{"language":"cpp","value":"```\nvoid f();\n```\n \n"}})", "```\nvoid f();\n```"},
        {R"({"contents":["first",{"language":"cpp","value":"second"}]})", "first\n\nsecond"},
        {R"({"contents":["",{"kind":"markdown","value":"```\n```"},"  \n","only"]})", "only"},
        {R"({"contents":[{"kind":"markdown"},{"value":5},7,null,["nested"],"x"]})", "x"},
        {R"({"contents":"  indented stays"})", "  indented stays"},
        {R"({"contents":"a\r\n``` \r\nb\r\n"})", "a\r\nb"},
        {R"({"range":{}})", ""},
        {"null", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(lsp::HoverText(Parsed(c.result)), c.text) << c.result;

    // 10,000 bytes are cut to 8192 plus "..."; a cut inside a character moves back to its start.
    auto hoverOf = [](const std::string& text) {
        json::Value result;
        result.Set("contents", text);
        return lsp::HoverText(result);
    };
    EXPECT_EQ(hoverOf(std::string(10000, 'a')), std::string(8192, 'a') + "...");
    // A text of exactly the limit is not cut and gets no dots.
    EXPECT_EQ(hoverOf(std::string(8192, 'a')), std::string(8192, 'a'));
    const std::string euro = "\xE2\x82\xAC";  // three bytes
    for (size_t lead : {8189u, 8190u, 8191u, 8192u}) {
        const std::string text = std::string(lead, 'a') + euro + std::string(100, 'b');
        // After 8189 letters the euro sign ends at byte 8192 and is kept whole. After 8190 or 8191
        // the limit falls inside it, so the cut moves back to where the letters end. After 8192
        // the cut is already in front of it.
        const size_t kept = lead + 3 <= 8192 ? lead + 3 : lead;
        EXPECT_EQ(hoverOf(text), text.substr(0, kept) + "...") << lead;
    }
}

TEST(LspResults, SymbolsComeBeforeTheirChildrenUpTo33Levels) {
    const std::string r = R"({"start":{"line":7,"character":0},"end":{"line":9,"character":1}})";
    const std::string sel = R"({"start":{"line":8,"character":4},"end":{"line":8,"character":5}})";
    // Ends at character 1, before its start at character 4 on the same line, which makes it
    // invalid.
    const std::string backwards = R"({"start":{"line":8,"character":4},"end":{"line":8,"character":1}})";
    struct Case {
        std::string result;
        const char* symbols;
    } cases[] = {
        {R"([{"name":"S","kind":23,"range":)" + r + R"(,"selectionRange":)" + sel +
             R"(,"children":[{"name":"f","kind":6,"range":)" + r + R"(},{"name":"g","kind":6,"range":)" + r +
             R"(,"children":[{"name":"h","kind":13,"range":)" + r + R"(}]}]},{"name":"T","kind":5,"range":)" + r + "}]",
         "S/23@8#0 f/6@7#1 g/6@7#1 h/13@7#2 T/5@7#0"},
        // Flat symbol information names its place by a location.
        {R"([{"name":"a","kind":12,"location":{"uri":"file:///C:/x","range":)" + sel + R"(}},{"name":"b","kind":12,"location":{}}])",
         "a/12@8#0"},
        // A selection range, when present, counts even when invalid; the element then goes with its children.
        {R"([{"name":"bad","kind":5,"range":)" + r + R"(,"selectionRange":)" + backwards +
             R"(,"children":[{"name":"lost","kind":5,"range":)" + r + R"(}]},{"name":"ok","kind":5,"range":)" + r + "}]",
         "ok/5@7#0"},
        {R"([{"name":5,"kind":5,"range":)" + r + R"(},{"name":"k","kind":"5","range":)" + r +
             R"(},{"name":"frac","kind":2.5,"range":)" + r + R"(},{"name":"huge","kind":5000000000,"range":)" + r +
             R"(},{"name":"neg","kind":-7,"range":)" + r + "}]",
         "frac/-1@7#0 huge/2147483647@7#0 neg/-1@7#0"},
        {R"({"name":"object","kind":5,"range":)" + r + "}", ""},
        {"null", ""},
    };
    for (const Case& c : cases) {
        std::vector<lsp::SymbolItem> symbols;
        // The reader adds to the vector it is given, starting at the depth passed in, so each case
        // needs a vector of its own.
        lsp::ReadSymbols(Parsed(c.result), 0, symbols);
        std::string described;
        for (const lsp::SymbolItem& s : symbols)
            described += (described.empty() ? "" : " ") + s.name + "/" + std::to_string(s.kind) + "@" +
                         std::to_string(s.line) + "#" + std::to_string(s.depth);
        EXPECT_EQ(described, c.symbols) << c.result;
    }

    // Symbols nested 40 deep give 33 levels, depths 0 to 32.
    json::Value nested(json::Kind::Array);
    // Builds from the inside out: level39 comes first with an empty list of children, and each
    // turn wraps what exists in the next level up, ending with level0 outside.
    for (int depth = 39; depth >= 0; --depth) {
        json::Value symbol = Parsed(R"({"kind":12,"range":)" + r + "}");
        symbol.Set("name", "level" + std::to_string(depth));
        symbol.Set("children", std::move(nested));
        // The array was just moved into the symbol, so the variable gets a new one before it is
        // filled again.
        nested = json::Value(json::Kind::Array);
        nested.Append(std::move(symbol));
    }
    std::vector<lsp::SymbolItem> deep;
    lsp::ReadSymbols(nested, 0, deep);
    // Checked before the loop indexes the vector. level33 to level39 are left out, while the
    // levels above them stay.
    ASSERT_EQ(deep.size(), 33u);
    // The parentheses around the expected item are needed because the preprocessor would otherwise
    // split the macro's arguments at the commas inside the braces.
    for (int i = 0; i < 33; ++i) EXPECT_EQ(deep[i], (lsp::SymbolItem{"level" + std::to_string(i), 12, 7, i}));
}

TEST(LspResults, CodeActionsDropDisabledOnesAndPutPreferredFirst) {
    // Having a "disabled" member is enough to drop an action, even when it is null or the action
    // is preferred. Elements without a text title, or that aren't objects, go too. Only a true
    // isPreferred counts, so "yes" leaves Plain an ordinary action.
    const json::Value result = Parsed(
        R"([{"title":"Run fix-all","command":"fixAll","arguments":[1]},)"
        R"({"title":"Extract","kind":"refactor.extract","edit":{"changes":{}}},)"
        R"({"title":"Disabled","disabled":{"reason":"not here"},"isPreferred":true},)"
        R"({"title":"Disabled too","disabled":null},)"
        R"({"title":7},{"kind":"quickfix"},"text",)"
        R"({"title":"Add include","kind":"quickfix","isPreferred":true,"edit":{"changes":{}},"command":{"title":"t","command":"c"}},)"
        R"({"title":"Plain","isPreferred":"yes"},)"
        R"({"title":"Also preferred","isPreferred":true}])");
    const std::vector<lsp::CodeAction> actions = lsp::ReadCodeActions(result);
    // The preferred actions 7 and 9 come first, then 0, 1 and 8, with each group in the server's
    // order. In element 0 "command" is a string, so the element itself is the command; in element
    // 7 it is an object and is taken as it is. Whatever is missing reads as null.
    struct Expected {
        const char* title;
        bool preferred;
        const char* edit;
        const char* command;
        size_t rawIndex;
    } expected[] = {
        {"Add include", true, R"({"changes":{}})", R"({"title":"t","command":"c"})", 7},
        {"Also preferred", true, "null", "null", 9},
        {"Run fix-all", false, "null", R"({"title":"Run fix-all","command":"fixAll","arguments":[1]})", 0},
        {"Extract", false, R"({"changes":{}})", "null", 1},
        {"Plain", false, "null", "null", 8},
    };
    // Both arrays are read with the same index below, so a different length has to end the test
    // here.
    ASSERT_EQ(actions.size(), std::size(expected));
    for (size_t i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(actions[i].title, expected[i].title);
        EXPECT_EQ(actions[i].preferred, expected[i].preferred);
        EXPECT_EQ(json::ToText(actions[i].edit), expected[i].edit);
        EXPECT_EQ(json::ToText(actions[i].command), expected[i].command);
        // The raw value is the server's element unchanged, including members such as kind. The
        // index counts dropped elements too, so it refers to the reply and not to the sorted list.
        EXPECT_EQ(actions[i].raw, result.At(expected[i].rawIndex));
    }
    // A reply that isn't an array, null included, gives no actions rather than an error.
    EXPECT_TRUE(lsp::ReadCodeActions(Parsed(R"({"title":"not an array"})")).empty());
    EXPECT_TRUE(lsp::ReadCodeActions(json::Value()).empty());
}
