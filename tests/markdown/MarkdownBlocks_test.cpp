// The block phase of the Markdown renderer: the tree each construct makes, the extensions (tables,
// "$$" maths blocks, footnote definitions), link reference definitions, hostile input and random
// input. The structure of the CommonMark spec's examples is compared with a reference parser in
// MarkdownReference_test.cpp.
#include "markdown/MarkdownBlocks.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "markdown/MarkdownTestSupport.h"

using namespace std::literals;

namespace {

// In the expected tree, indentation shows nesting and the number after '@' is the block's first
// line, counted from 0. Link references and footnotes follow the tree, one a line.
struct TreeCase {
    const char* name;
    // Carries its length, as one of the texts holds a zero byte at which a C string would end.
    std::string_view text;
    const char* tree;  // mdtest::ParseAndPrint
};

void ExpectTrees(const TreeCase* begin, const TreeCase* end, bool maths) {
    for (const TreeCase* c = begin; c != end; ++c)
        EXPECT_EQ(mdtest::ParseAndPrint(c->text, maths), c->tree) << c->name << "\n--- text:\n" << c->text;
}

// The chain of blocks through the last child at every level, from the root.
int ChainDepth(const md::Block& root, const std::function<bool(const md::Block&)>& counted) {
    // Follows last children in a loop, so a deep tree costs no stack. The result covers the blocks
    // opened last, which is the whole nest when a single line opens them all.
    int depth = 0;
    for (const md::Block* b = &root; b; b = b->lastChild)
        if (counted(*b)) ++depth;
    return depth;
}

}  // namespace

// A line belongs to an item when its indentation reaches the item's content offset: "1.  a" has
// its content at 4, so "    b" stays inside and "   c", at 3, ends the list. After "-" and five
// spaces the offset is 2, which leaves four spaces for indented code. A blank line makes a list
// loose when it separates its items or the blocks directly in an item; blank lines inside a fence
// or a nested list leave the outer list tight.
TEST(MarkdownBlocks, ContainersAndLists) {
    const TreeCase cases[] = {
        {"ordered marker 1 interrupts a paragraph", "a\n1. b\n",
         "Root\n  Paragraph@0 \"a\\n\"\n  List@1 ordered start=1 tight\n    ListItem@1\n      Paragraph@1 \"b\\n\"\n"},
        {"other ordered markers do not", "a\n2. b\n", "Root\n  Paragraph@0 \"a\\n2. b\\n\"\n"},
        {"an empty item does not", "a\n* \n", "Root\n  Paragraph@0 \"a\\n* \\n\"\n"},
        {"hyphen alone after a paragraph is an underline", "a\n-\n", "Root\n  Heading@0 h2 \"a\"\n"},
        {"blank line between items makes a loose list", "- a\n\n- b\n",
         "Root\n  List@0 bullet loose\n    ListItem@0\n      Paragraph@0 \"a\\n\"\n    ListItem@2\n"
         "      Paragraph@2 \"b\\n\"\n"},
        {"adjacent items make a tight list", "- a\n- b\n",
         "Root\n  List@0 bullet tight\n    ListItem@0\n      Paragraph@0 \"a\\n\"\n    ListItem@1\n"
         "      Paragraph@1 \"b\\n\"\n"},
        {"blank lines inside a fence of an item keep it tight", "- ```\n  a\n\n\n  b\n  ```\n- c\n",
         "Root\n  List@0 bullet tight\n    ListItem@0\n      CodeBlock@0 fenced info=\"\" \"a\\n\\n\\nb\\n\"\n"
         "    ListItem@6\n      Paragraph@6 \"c\\n\"\n"},
        {"blank line between two blocks of an item", "- a\n\n  b\n",
         "Root\n  List@0 bullet loose\n    ListItem@0\n      Paragraph@0 \"a\\n\"\n      Paragraph@2 \"b\\n\"\n"},
        {"nested list, loose inside, tight outside", "- a\n  - b\n\n    c\n",
         "Root\n  List@0 bullet tight\n    ListItem@0\n      Paragraph@0 \"a\\n\"\n      List@1 bullet loose\n"
         "        ListItem@1\n          Paragraph@1 \"b\\n\"\n          Paragraph@3 \"c\\n\"\n"},
        {"another bullet or delimiter starts another list", "- a\n+ b\n1) c\n2) d\n3. e\n",
         "Root\n  List@0 bullet tight\n    ListItem@0\n      Paragraph@0 \"a\\n\"\n  List@1 bullet tight\n"
         "    ListItem@1\n      Paragraph@1 \"b\\n\"\n  List@2 ordered start=1 tight\n    ListItem@2\n"
         "      Paragraph@2 \"c\\n\"\n    ListItem@3\n      Paragraph@3 \"d\\n\"\n  List@4 ordered start=3 tight\n"
         "    ListItem@4\n      Paragraph@4 \"e\\n\"\n"},
        {"start numbers of up to nine digits", "0. a\n\n123456789. b\n\n1234567890. c\n",
         "Root\n  List@0 ordered start=0 loose\n    ListItem@0\n      Paragraph@0 \"a\\n\"\n    ListItem@2\n"
         "      Paragraph@2 \"b\\n\"\n  Paragraph@4 \"1234567890. c\\n\"\n"},
        {"content offset decides what belongs to an item", "1.  a\n\n    b\n\n   c\n",
         "Root\n  List@0 ordered start=1 loose\n    ListItem@0\n      Paragraph@0 \"a\\n\"\n      Paragraph@2 \"b\\n\"\n"
         "  Paragraph@4 \"c\\n\"\n"},
        {"five spaces after a marker start indented code", "-     code\n",
         "Root\n  List@0 bullet tight\n    ListItem@0\n      CodeBlock@0 indented info=\"\" \"code\\n\"\n"},
        {"an item may start with one blank line", "-\n  a\n",
         "Root\n  List@0 bullet tight\n    ListItem@0\n      Paragraph@1 \"a\\n\"\n"},
        {"not with two", "-\n\n  a\n", "Root\n  List@0 bullet tight\n    ListItem@0\n  Paragraph@2 \"a\\n\"\n"},
        {"a thematic break wins over a list item", "* a\n* * *\n* b\n",
         "Root\n  List@0 bullet tight\n    ListItem@0\n      Paragraph@0 \"a\\n\"\n  ThematicBreak@1\n"
         "  List@2 bullet tight\n    ListItem@2\n      Paragraph@2 \"b\\n\"\n"},
        {"lazy continuation of a quoted paragraph", "> a\nb\n> c\n",
         "Root\n  BlockQuote@0\n    Paragraph@0 \"a\\nb\\nc\\n\"\n"},
        {"a lazy line is no underline", "> a\n---\n",
         "Root\n  BlockQuote@0\n    Paragraph@0 \"a\\n\"\n  ThematicBreak@1\n"},
        {"quote marker with and without its space", ">a\n>  b\n",
         "Root\n  BlockQuote@0\n    Paragraph@0 \"a\\nb\\n\"\n"},
        {"a blank line ends a quote", "> a\n\n> b\n",
         "Root\n  BlockQuote@0\n    Paragraph@0 \"a\\n\"\n  BlockQuote@2\n    Paragraph@2 \"b\\n\"\n"},
        {"a backtick fence in a quote ends without the marker", "> ```\n> a\nb\n",
         "Root\n  BlockQuote@0\n    CodeBlock@0 fenced info=\"\" \"a\\n\"\n  Paragraph@2 \"b\\n\"\n"},
        {"nested quotes and a list in a quote", "> > a\n> - b\n",
         "Root\n  BlockQuote@0\n    BlockQuote@0\n      Paragraph@0 \"a\\n\"\n    List@1 bullet tight\n"
         "      ListItem@1\n        Paragraph@1 \"b\\n\"\n"},
    };
    ExpectTrees(std::begin(cases), std::end(cases), false);
}

// A line in a fence loses at most as much indentation as the fence has: with two spaces, "  a"
// loses both and " b" its one. Indented code loses four columns, so the line of six spaces keeps
// two, while blank lines at the end go. A zero byte becomes U+FFFD, but invalid UTF-8 stays as it
// is. A definition is taken out before the underline is applied, so "===" below it has no text to
// turn into a heading.
TEST(MarkdownBlocks, LeafBlocks) {
    const TreeCase cases[] = {
        {"ATX headings and their closing sequences", "# a #\n## b#\n### ###\n#5\n####### x\n#\n",
         "Root\n  Heading@0 h1 \"a\"\n  Heading@1 h2 \"b#\"\n  Heading@2 h3 \"\"\n"
         "  Paragraph@3 \"#5\\n####### x\\n\"\n  Heading@5 h1 \"\"\n"},
        {"multi-line setext heading", "a\nb\n===\n", "Root\n  Heading@0 h1 \"a\\nb\"\n"},
        {"an underline under a definition alone is text", "[a]: /u\n===\n",
         "Root\n  Paragraph@0 \"===\\n\"\nref \"a\" \"/u\" \"\"\n"},
        {"thematic breaks", "* * *\n_ _ _\n- - -\n**\n",
         "Root\n  ThematicBreak@0\n  ThematicBreak@1\n  ThematicBreak@2\n  Paragraph@3 \"**\\n\"\n"},
        {"fence info is trimmed and unescaped", "``` a\\*b &copy; x \n```\n",
         "Root\n  CodeBlock@0 fenced info=\"a*b \xC2\xA9 x\" \"\"\n"},
        {"a backtick in the info of a backtick fence", "``` a`b\n", "Root\n  Paragraph@0 \"``` a`b\\n\"\n"},
        {"a shorter fence does not close", "````\na\n```\nb\n````\nc\n",
         "Root\n  CodeBlock@0 fenced info=\"\" \"a\\n```\\nb\\n\"\n  Paragraph@5 \"c\\n\"\n"},
        {"an unclosed fence runs to the end", "~~~js\na\n\nb\n",
         "Root\n  CodeBlock@0 fenced info=\"js\" \"a\\n\\nb\\n\"\n"},
        {"the fence indentation is taken off its lines", "  ~~~\n  a\n b\nc\n  ~~~\n",
         "Root\n  CodeBlock@0 fenced info=\"\" \"a\\nb\\nc\\n\"\n"},
        {"indented code loses its trailing blank lines", "    a\n      \n    b\n\n\n",
         "Root\n  CodeBlock@0 indented info=\"\" \"a\\n  \\nb\\n\"\n"},
        {"indented code cannot interrupt a paragraph", "a\n    b\n", "Root\n  Paragraph@0 \"a\\nb\\n\"\n"},
        {"HTML block of condition 6 ends at a blank line", "<div>\n*a*\n\nb\n",
         "Root\n  HtmlBlock@0 kind=6 \"<div>\\n*a*\\n\"\n  Paragraph@3 \"b\\n\"\n"},
        {"condition 7 opens on any complete tag", "<my-tag>\nb\n",
         "Root\n  HtmlBlock@0 kind=7 \"<my-tag>\\nb\\n\"\n"},
        {"but not after a paragraph line", "a\n<my-tag>\n", "Root\n  Paragraph@0 \"a\\n<my-tag>\\n\"\n"},
        {"condition 1 may end on its first line", "<script>x</script>\nb\n",
         "Root\n  HtmlBlock@0 kind=1 \"<script>x</script>\\n\"\n  Paragraph@1 \"b\\n\"\n"},
        {"condition 2 goes on through blank lines", "<!--\n\n-->\nb\n",
         "Root\n  HtmlBlock@0 kind=2 \"<!--\\n\\n-->\\n\"\n  Paragraph@3 \"b\\n\"\n"},
        {"an HTML block keeps its indentation", "  <div>\n", "Root\n  HtmlBlock@0 kind=6 \"  <div>\\n\"\n"},
        {"paragraph lines lose their indentation, not their trailing spaces", "  a  \n b\n",
         "Root\n  Paragraph@0 \"a  \\nb\\n\"\n"},
        {"a line of spaces is blank", "a\n   \nb\n", "Root\n  Paragraph@0 \"a\\n\"\n  Paragraph@2 \"b\\n\"\n"},
        {"any bytes are text", "\xFF a\0\rb\xC3\n"sv, "Root\n  Paragraph@0 \"\xFF a\xEF\xBF\xBD\\nb\xC3\\n\"\n"},
    };
    ExpectTrees(std::begin(cases), std::end(cases), false);
}

TEST(MarkdownBlocks, TablesMathsAndFootnotes) {
    const TreeCase tables[] = {
        {"centred second column", "| a | b |\n| --- | :-: |\n", "Root\n  Table@0 align=-c rows=0 \"| a | b |\"\n"},
        {"three hyphens without a bar make a heading", "| a | b |\n---\n", "Root\n  Heading@0 h2 \"| a | b |\"\n"},
        {"header and delimiter must agree", "| a | b |\n| - |\n", "Root\n  Paragraph@0 \"| a | b |\\n| - |\\n\"\n"},
        {"a table splits its paragraph and ends at a blank line",
         "intro\n| a | b |\n|---|---|\n| 1 | 2 |\nmore\n\nafter\n",
         "Root\n  Paragraph@0 \"intro\\n\"\n  Table@1 align=-- rows=1,3,4 \"| a | b |\" \"| 1 | 2 |\" \"more\"\n"
         "  Paragraph@6 \"after\\n\"\n"},
        {"a block start ends a table", "| a |\n|:-|\n| 1 |\n> q\n",
         "Root\n  Table@0 align=l rows=0,2 \"| a |\" \"| 1 |\"\n  BlockQuote@3\n    Paragraph@3 \"q\\n\"\n"},
        {"an indented row is a row", "a|b\n-|-\n     c\n", "Root\n  Table@0 align=-- rows=0,2 \"a|b\" \"c\"\n"},
    };
    ExpectTrees(std::begin(tables), std::end(tables), false);

    // close is the line with the closing "$$", such as 2 for "$$\na\nb $$". The block opens only
    // if that line is found ahead, inside the same quote or item and before a fence or a "$$" with
    // text after it; otherwise the opening line is paragraph text. In "> $$\n> a\nb $$" the last
    // line lacks the '>', so the three lines become one quoted paragraph.
    const TreeCase maths[] = {
        {"one-line maths block", "$$ x + y $$\n", "Root\n  MathsBlock@0 close=0 \"x + y\"\n"},
        {"maths block over lines", "$$\na\nb $$\nafter\n",
         "Root\n  MathsBlock@0 close=2 \"a\\nb\"\n  Paragraph@3 \"after\\n\"\n"},
        {"no closing line is a paragraph", "$$\na\n", "Root\n  Paragraph@0 \"$$\\na\\n\"\n"},
        {"three dollars open nothing", "$$$\na $$\n", "Root\n  Paragraph@0 \"$$$\\na $$\\n\"\n"},
        {"a run of two inside a line stops the search", "$$\na $$ b\nc $$\n",
         "Root\n  Paragraph@0 \"$$\\na $$ b\\nc $$\\n\"\n"},
        {"the closing line must stay in the quote", "> $$\n> a\nb $$\n",
         "Root\n  BlockQuote@0\n    Paragraph@0 \"$$\\na\\nb $$\\n\"\n"},
        {"closing in the quote", "> $$\n> a\n> b $$\nc\n",
         "Root\n  BlockQuote@0\n    MathsBlock@0 close=2 \"a\\nb\"\n  Paragraph@3 \"c\\n\"\n"},
        {"an indented closing line after a blank line", "$$\na\n\n    b$$\n",
         "Root\n  Paragraph@0 \"$$\\na\\n\"\n  CodeBlock@3 indented info=\"\" \"b$$\\n\"\n"},
        {"a fence stops the search", "$$\n```\n$$\n```\n",
         "Root\n  Paragraph@0 \"$$\\n\"\n  CodeBlock@1 fenced info=\"\" \"$$\\n\"\n"},
        {"in a list item", "- $$\n  a\n  $$\n- b\n",
         "Root\n  List@0 bullet tight\n    ListItem@0\n      MathsBlock@0 close=2 \"a\"\n    ListItem@3\n"
         "      Paragraph@3 \"b\\n\"\n"},
        {"blank lines inside", "$$\na\n\nb\n$$\n", "Root\n  MathsBlock@0 close=4 \"a\\n\\nb\"\n"},
    };
    ExpectTrees(std::begin(maths), std::end(maths), true);
    EXPECT_EQ(mdtest::ParseAndPrint("$$ x $$\n", false), "Root\n  Paragraph@0 \"$$ x $$\\n\"\n")
        << "maths blocks only with maths on";

    const TreeCase footnotes[] = {
        {"definition with an indented continuation", "[^1]: note\n    more\n",
         "Root\n  FootnoteDef@0 label=\"1\"\n    Paragraph@0 \"note\\nmore\\n\"\nfootnote \"1\"@0\n"},
        {"a space in the label makes it text", "[^a b]: note\n", "Root\n  Paragraph@0 \"[^a b]: note\\n\"\n"},
        {"no colon, no definition", "[^a] note\n", "Root\n  Paragraph@0 \"[^a] note\\n\"\n"},
        {"an empty label is text", "[^]: note\n", "Root\n  Paragraph@0 \"[^]: note\\n\"\n"},
        {"interrupts a paragraph, ends at an unindented block", "a\n[^n]: b\n\n    c\n\nd\n",
         "Root\n  Paragraph@0 \"a\\n\"\n  FootnoteDef@1 label=\"n\"\n    Paragraph@1 \"b\\n\"\n    Paragraph@3 \"c\\n\"\n"
         "  Paragraph@5 \"d\\n\"\nfootnote \"n\"@1\n"},
        {"the first definition of a label wins", "[^Note]: x\n\n[^NOTE]: y\n",
         "Root\n  FootnoteDef@0 label=\"note\"\n    Paragraph@0 \"x\\n\"\n  FootnoteDef@2 label=\"note\"\n"
         "    Paragraph@2 \"y\\n\"\nfootnote \"note\"@0\n"},
    };
    ExpectTrees(std::begin(footnotes), std::end(footnotes), false);
}

// Definitions are cut from the front of a paragraph, which keeps its first line: after "[a]: /u"
// the paragraph "b" is still @0. A paragraph with nothing left stays in the tree with empty text,
// as before a table or in a quote. A malformed title line remains text without spoiling the
// definition before it.
TEST(MarkdownBlocks, LinkReferenceDefinitions) {
    const TreeCase cases[] = {
        {"a definition leaves the rest of its paragraph", "[a]: /u\nb\n",
         "Root\n  Paragraph@0 \"b\\n\"\nref \"a\" \"/u\" \"\"\n"},
        {"several definitions and a title", "[a]: /1 't'\n[B]:\n  /2\nc\n",
         "Root\n  Paragraph@0 \"c\\n\"\nref \"a\" \"/1\" \"t\"\nref \"b\" \"/2\" \"\"\n"},
        {"a definition cannot interrupt a paragraph", "a\n[b]: /u\n", "Root\n  Paragraph@0 \"a\\n[b]: /u\\n\"\n"},
        {"a malformed title line stays paragraph text", "[a]: /u\n\"t\" x\n",
         "Root\n  Paragraph@0 \"\\\"t\\\" x\\n\"\nref \"a\" \"/u\" \"\"\n"},
        {"definitions before a setext underline", "[a]: /u\nb\n---\n",
         "Root\n  Heading@0 h2 \"b\"\nref \"a\" \"/u\" \"\"\n"},
        {"definitions before a table header", "[a]: /u\n| b |\n| - |\n",
         "Root\n  Paragraph@0 \"\"\n  Table@1 align=- rows=1 \"| b |\"\nref \"a\" \"/u\" \"\"\n"},
        {"in a quote", "> [a]: /u\n", "Root\n  BlockQuote@0\n    Paragraph@0 \"\"\nref \"a\" \"/u\" \"\"\n"},
    };
    ExpectTrees(std::begin(cases), std::end(cases), false);
}

// Input that would take a quadratic parser minutes; ctest's time-out catches a hang.
TEST(MarkdownBlocks, HostileInputFinishes) {
    // The split lines end with this call, and some callers pass a temporary text, so what the
    // checks later read from the tree must not point into either.
    const auto parse = [](const std::string& text, bool maths = false) {
        md::Lines lines = md::SplitLines(text);
        return md::ParseBlocks(lines, maths);
    };
    const auto isQuote = [](const md::Block& b) { return b.kind == md::BlockKind::BlockQuote; };
    const auto isItem = [](const md::Block& b) { return b.kind == md::BlockKind::ListItem; };

    std::string quotes(100000, '>');
    md::BlockTree tree = parse(quotes + " a");
    EXPECT_EQ(ChainDepth(*tree.root, isQuote), 64) << "the 65th > is text";
    const md::Block* leaf = tree.root;
    while (leaf->lastChild) leaf = leaf->lastChild;
    EXPECT_EQ(leaf->kind, md::BlockKind::Paragraph);
    // 64 of the 100000 markers open quotes; the other 99936 are text, followed by " a" and the
    // line end, which makes 99939 bytes. 3u makes the sum unsigned, like size().
    EXPECT_EQ(leaf->text.size(), 100000 - 64 + 3u);

    std::string bullets;
    for (int i = 0; i < 100000; ++i) bullets += "- ";
    tree = parse(bullets + "a");
    EXPECT_EQ(ChainDepth(*tree.root, isItem), 32) << "a list and its item take two levels each";

    std::string numbers;
    for (int i = 0; i < 100000; ++i) numbers += "1. ";
    // The second line starts at column 0, so its first marker opens a sibling item in the
    // outermost list and the others nest anew. ChainDepth follows last children and so measures
    // this second nest.
    tree = parse(numbers + "a\n" + numbers + "b\n");
    EXPECT_EQ(ChainDepth(*tree.root, isItem), 32);

    tree = parse(std::string(10 << 20, 'a'));
    ASSERT_EQ(mdtest::ChildCount(*tree.root), 1u);
    // The input has no line end, but the paragraph's text gets one: 10485760 bytes and 1.
    EXPECT_EQ(tree.root->firstChild->text.size(), (10u << 20) + 1);

    std::string attributes = "<a";
    while (attributes.size() < (10u << 20)) attributes += " b=c";
    // Long lines for different scanners: a tag with some 2.6 million attributes and no '>', a '['
    // without its ']' as a definition might begin, and a table row of over ten million bars. The
    // blank lines keep them in separate blocks.
    tree = parse(attributes + "\n\n[" + std::string(10 << 20, '(') + "\n\na|b\n-|-\n" + std::string(10 << 20, '|'));
    EXPECT_EQ(mdtest::ChildCount(*tree.root), 3u) << "paragraph, paragraph, table";

    std::string fences;
    // The "> ~~~~" line lacks the item's indentation and the next "- ```" lacks the '>', so each
    // line ends the container and the fence of the line before it and opens new ones.
    for (int i = 0; i < 50000; ++i) fences += "- ```\n> ~~~~\n";
    tree = parse(fences + std::string(50000, '`'));
    EXPECT_GE(mdtest::ChildCount(*tree.root), 50000u);

    std::string unclosed;
    // The digit after the backticks is an info string, which a closing fence cannot have. The
    // first line opens the fence and the later ones are its code, though each looks like a closing
    // line at first.
    for (int i = 0; i < 50000; ++i) unclosed += "````" + std::to_string(i % 3) + "\n";
    tree = parse(unclosed);
    ASSERT_EQ(mdtest::ChildCount(*tree.root), 1u) << "one fence with its info, never closed";

    // Each "$$" after the first has a backslash behind it, so no line closes a block. Searching
    // from every one of them to the end of the text would visit some ten billion lines.
    std::string dollars = "$$\n";
    for (int i = 0; i < 100000; ++i) dollars += "x\n$$ \\\n";
    tree = parse(dollars, true);
    EXPECT_EQ(mdtest::ChildCount(*tree.root), 1u) << "no maths block closes: one paragraph";
}

// Random texts of the characters that matter to block structure: the tree stays sound.
TEST(MarkdownBlocks, RandomInputKeepsTheTreeSound) {
    // The sv suffix keeps the zero byte and what follows it. Spaces stand between the symbols and
    // the line end appears three times, so markers and short lines come up often; C3 and A9 are
    // drawn singly, which also gives invalid UTF-8.
    const std::string_view alphabet = " > - * + # ` ~ $ [ ] ^ : | < ! = _ 1 . ) a \n \n \n \t \\ \r \0 \xC3 \xA9"sv;
    // The standard fixes the output of mt19937 for a given seed, so a failing round has the same
    // text on the next run.
    std::mt19937 random(58);
    std::string text;
    for (int round = 0; round < 3000; ++round) {
        text.clear();
        const size_t length = random() % 120;
        for (size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
        md::Lines lines = md::SplitLines(text);
        const md::BlockTree tree = md::ParseBlocks(lines, round % 2 == 0);
        const int32_t lineCount = static_cast<int32_t>(lines.size());

        const std::string where = "round " + std::to_string(round) + " in:\n" + mdtest::PrintTree(*tree.root, true);
        // A std::function, as the lambda calls itself and needs a name to capture. It returns
        // void, as the ASSERT macros require; a failing one leaves just the current call, and the
        // loops of its callers go on.
        std::function<void(const md::Block&)> check = [&](const md::Block& b) {
            const std::string context = std::string(mdtest::KindName(b.kind)) + "@" + std::to_string(b.firstLine) +
                                        ", " + where;
            ASSERT_FALSE(b.open) << context;
            ASSERT_LE(b.firstLine, b.lastLine) << context;
            // A leaf may still go under the deepest container, as the paragraph under 64 quotes in
            // the test above shows, so a tree may pass the limit by a little.
            ASSERT_LE(b.depth, md::kMaxBlockDepth + 2) << context;
            // The root is exempt: in a text without lines no index lies below the count.
            if (b.kind != md::BlockKind::Root) {
                ASSERT_LT(b.lastLine, lineCount) << context;
            }
            if (b.kind == md::BlockKind::Table) {
                // Must come first, as the next two checks read through detail. rows and rowLines
                // run in parallel: entry i of rowLines is the source line of entry i of rows.
                ASSERT_TRUE(b.detail) << context;
                ASSERT_FALSE(b.detail->alignments.empty()) << context;
                ASSERT_EQ(b.detail->rows.size(), b.detail->rowLines.size()) << context;
            }
            ASSERT_EQ(b.lastChild == nullptr, b.firstChild == nullptr) << context;
            for (const md::Block* previous = nullptr, *c = b.firstChild; c; previous = c, c = c->next) {
                const md::Block& child = *c;
                // The sibling chain must end at lastChild, or a walk over last children, such as
                // ChainDepth, would miss blocks.
                if (!child.next) {
                    ASSERT_EQ(&child, b.lastChild) << context;
                }
                ASSERT_EQ(child.parent, &b) << context;
                // Comparing the two tests checks both directions: a list holds nothing but items,
                // and an item stands nowhere but in a list.
                ASSERT_EQ(child.kind == md::BlockKind::ListItem, b.kind == md::BlockKind::List) << context;
                ASSERT_GE(child.firstLine, b.firstLine) << context;
                ASSERT_LE(child.lastLine, b.lastLine) << context;
                if (previous) {
                    // Equality is allowed, so two siblings may meet on one line but not overlap
                    // further.
                    ASSERT_GE(child.firstLine, previous->lastLine) << context;
                }
                check(child);
            }
        };
        check(*tree.root);
        // A failed ASSERT in check does not end the test by itself; without this line the later
        // rounds would still run and bury the first failure.
        if (testing::Test::HasFatalFailure()) return;
    }
}
