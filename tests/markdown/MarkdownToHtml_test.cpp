// The renderer's own extensions and choices, which no reference renderer shares: heading ids, task
// items, footnotes, tables, maths, diagrams, bare-URL tails, source lines, the unsafe-URL rule and the
// title. The CommonMark examples and the comparisons with commonmark and cmark-gfm are in
// check_commonmark.sh.
#include <gtest/gtest.h>

#include <string>

#include "markdown/MarkdownToHtml.h"

namespace {

// Renders Markdown texts and holds the pages against exact strings or, for big generated texts,
// against limits on page size and counted steps. Small cases sit in tables walked by a loop; their
// expectations carry on after a failure, so one run reports each row that differs. Options turns a
// string of flag letters into the renderer's settings: order does not matter, an absent letter
// sets its option to false, and an unknown letter is ignored. Large inputs come from Repeat, and
// PageBound gives the size their pages may reach. The tests share no state and can run in whatever
// order.
MarkdownOptions Options(std::string_view flags) {
    MarkdownOptions options;
    options.rawHtml = flags.find('r') != std::string_view::npos;
    options.images = flags.find('i') != std::string_view::npos;
    options.maths = flags.find('m') != std::string_view::npos;
    options.diagrams = flags.find('d') != std::string_view::npos;
    options.sourceLines = flags.find('s') != std::string_view::npos;
    return options;
}

// One row of the extension table. The html is compared byte for byte, line feeds included, so a
// change in the renderer's spacing or attribute order fails here too. The name serves only to
// identify the row in a failure message.
struct RenderCase {
    const char* name;
    const char* flags;  // r raw HTML, i images, m maths, d diagrams, s source lines
    const char* markdown;
    const char* html;
};

// Several rows fix what happens to surplus or missing parts. With a two-column header, the row "|
// 1 | 2 | 3 |" loses its third cell and "| 4 |" gains an empty one that keeps the column's
// alignment. A footnote nobody refers to is left out of the section, and of two references to one
// footnote only the first carries the id that the back link points to.
TEST(MarkdownToHtml, ExtensionsRenderAsDocumented) {
    // The first id row shows how clashes are settled. The headings A, A, A-1, A give a, a-1,
    // a-1-1, a-2: the heading A-1 finds a-1 taken by the second A and gets its own suffix, and the
    // last A skips a-1 and takes a-2. Literals such as "\x9C""ber" are split on purpose, because b
    // and e are hexadecimal digits and would otherwise be read as part of the escape.
    static const RenderCase cases[] = {
        {"empty", "rims", "", ""},
        {"ids stay unique", "", "# A\n# A\n# A-1\n# A\n",
         "<h1 id=\"a\">A</h1>\n<h1 id=\"a-1\">A</h1>\n<h1 id=\"a-1-1\">A-1</h1>\n<h1 id=\"a-2\">A</h1>\n"},
        {"ids in footnotes", "", "# A\n\nx[^1]\n\n[^1]: # A\n",
         "<h1 id=\"a\">A</h1>\n<p>x<sup class=\"fnref\"><a href=\"#fn-1\" id=\"fnref-1\">1</a></sup></p>\n"
         "<section class=\"footnotes\">\n<ol>\n<li id=\"fn-1\">\n<h1 id=\"a-1\">A</h1>\n"
         " <a href=\"#fnref-1\" class=\"fnback\">&#8617;</a></li>\n</ol>\n</section>\n"},
        {"id of punctuation", "", "## !?!\n", "<h2 id=\"section\">!?!</h2>\n"},
        {"id keeps non-ASCII bytes", "", "# \xC3\x9C""ber Stra\xC3\x9F""e_1 *x*\n",
         "<h1 id=\"\xC3\x9C""ber-stra\xC3\x9F""e_1-x\">\xC3\x9C""ber Stra\xC3\x9F""e_1 <em>x</em></h1>\n"},
        {"source lines", "s", "# T\n\npara\n> q\n\n- a\n\n```\nc\n```\n***\n",
         "<h1 id=\"t\" data-l=\"0\">T</h1>\n<p data-l=\"2\">para</p>\n<blockquote data-l=\"3\">\n<p data-l=\"3\">q</p>\n"
         "</blockquote>\n<ul data-l=\"5\">\n<li data-l=\"5\">a</li>\n</ul>\n<pre data-l=\"7\"><code>c</code></pre>\n"
         "<hr data-l=\"10\">\n"},
        {"no source lines in footnotes", "s", "x[^n]\n\n[^n]: note\n",
         "<p data-l=\"0\">x<sup class=\"fnref\"><a href=\"#fn-1\" id=\"fnref-1\">1</a></sup></p>\n"
         "<section class=\"footnotes\">\n<ol>\n<li id=\"fn-1\">\n<p>note <a href=\"#fnref-1\" class=\"fnback\">&#8617;</a>"
         "</p>\n</li>\n</ol>\n</section>\n"},
        {"footnote referenced twice", "", "a[^1] b[^1] c[^2]\n\n[^1]: one\n[^2]: two\n[^3]: unused\n",
         "<p>a<sup class=\"fnref\"><a href=\"#fn-1\" id=\"fnref-1\">1</a></sup> b<sup class=\"fnref\"><a href=\"#fn-1\">1"
         "</a></sup> c<sup class=\"fnref\"><a href=\"#fn-2\" id=\"fnref-2\">2</a></sup></p>\n"
         "<section class=\"footnotes\">\n<ol>\n<li id=\"fn-1\">\n<p>one <a href=\"#fnref-1\" class=\"fnback\">&#8617;</a></p>\n"
         "</li>\n<li id=\"fn-2\">\n<p>two <a href=\"#fnref-2\" class=\"fnback\">&#8617;</a></p>\n</li>\n</ol>\n</section>\n"},
        {"footnote without definition", "", "a[^x] and [^] and [^1](/u)\n\n[^1]: d\n",
         "<p>a[^x] and [^] and <sup class=\"fnref\"><a href=\"#fn-1\" id=\"fnref-1\">1</a></sup>(/u)</p>\n"
         "<section class=\"footnotes\">\n<ol>\n<li id=\"fn-1\">\n<p>d <a href=\"#fnref-1\" class=\"fnback\">&#8617;</a></p>\n"
         "</li>\n</ol>\n</section>\n"},
        {"footnote after an exclamation mark", "", "Wow![^1] and ![^1](/u) ![^2]\n\n[^1]: the note\n",
         "<p>Wow!<sup class=\"fnref\"><a href=\"#fn-1\" id=\"fnref-1\">1</a></sup> and !<sup class=\"fnref\"><a "
         "href=\"#fn-1\">1</a></sup>(/u) ![^2]</p>\n<section class=\"footnotes\">\n<ol>\n<li id=\"fn-1\">\n<p>the note "
         "<a href=\"#fnref-1\" class=\"fnback\">&#8617;</a></p>\n</li>\n</ol>\n</section>\n"},
        {"tasks", "", "- [x] done\n- [ ] open\n- [y] not a task\n",
         "<ul class=\"tasks\">\n<li class=\"task\"><span class=\"cb on\" role=\"checkbox\" aria-checked=\"true\" "
         "aria-disabled=\"true\"></span>done</li>\n<li class=\"task\"><span class=\"cb\" role=\"checkbox\" "
         "aria-checked=\"false\" aria-disabled=\"true\"></span>open</li>\n<li>[y] not a task</li>\n</ul>\n"},
        {"ordered start", "", "3. a\n4. b\n", "<ol start=\"3\">\n<li>a</li>\n<li>b</li>\n</ol>\n"},
        {"table cells", "s", "| a | b |\n|:-|-:|\n| 1 | 2 | 3 |\n| 4 |\n",
         "<table data-l=\"0\">\n<thead>\n<tr><th style=\"text-align:left\">a</th><th style=\"text-align:right\">b</th>"
         "</tr>\n</thead>\n<tbody>\n<tr data-l=\"2\"><td style=\"text-align:left\">1</td><td style=\"text-align:right\">"
         "2</td></tr>\n<tr data-l=\"3\"><td style=\"text-align:left\">4</td><td style=\"text-align:right\"></td></tr>\n"
         "</tbody>\n</table>\n"},
        {"math fence with maths off", "", "```math\nx^2\n```\n", "<div class=\"math display\">x^2</div>\n"},
        {"mermaid with diagrams off", "", "```mermaid\na-->b\n```\n",
         "<pre><code class=\"language-mermaid\">a--&gt;b</code></pre>\n"},
        {"mermaid with diagrams on", "d", "```mermaid\na-->b\n```\n", "<pre class=\"mermaid\">a--&gt;b</pre>\n"},
        {"maths inline and display", "m", "$x$ and $$y$$ in a sentence\n",
         "<p><span class=\"math\">x</span> and <span class=\"math display\">y</span> in a sentence</p>\n"},
        {"prices stay text", "m", "It costs $5 and $10 now.\n", "<p>It costs $5 and $10 now.</p>\n"},
        {"dollar then space", "m", "$ x$ and $x $\n", "<p>$ x$ and $x $</p>\n"},
        {"dollars in a URL", "m", "see http://a.b/$x$ and www.c$d$\n",
         "<p>see <a href=\"http://a.b/$x$\">http://a.b/$x$</a> and <a href=\"http://www.c$d$\">www.c$d$</a></p>\n"},
        {"dollars with maths off", "", "$x$\n", "<p>$x$</p>\n"},
        {"maths block", "m", "$$\na+b\n$$\n", "<div class=\"math display\">a+b</div>\n"},
        {"www with full stop", "", "Go to www.example.com.\n",
         "<p>Go to <a href=\"http://www.example.com\">www.example.com</a>.</p>\n"},
        {"entity tail", "", "http://a.com/b?q=1&hl;\n", "<p><a href=\"http://a.com/b?q=1\">http://a.com/b?q=1</a>&hl;</p>\n"},
        {"balanced parenthesis", "", "(see http://a.com/x(y))\n",
         "<p>(see <a href=\"http://a.com/x(y)\">http://a.com/x(y)</a>)</p>\n"},
        {"e-mail", "", "mail a.b+c@ex-ample.org. or x@y\n",
         "<p>mail <a href=\"mailto:a.b+c@ex-ample.org\">a.b+c@ex-ample.org</a>. or x@y</p>\n"},
        {"no link inside link text", "", "[go www.a.com](/u)\n", "<p><a href=\"/u\">go www.a.com</a></p>\n"},
        {"undefined reference", "", "[a][b]\n", "<p>[a][b]</p>\n"},
        {"rule of three", "", "***a*** and a run of 33: *********************************\n",
         "<p><em><strong>a</strong></em> and a run of 33: *********************************</p>\n"},
        {"tildes", "", "~a~ ~~b~~ ~c~~ ~~~d~~~\n", "<p><del>a</del> <del>b</del> ~c~~ ~~~d~~~</p>\n"},
        {"breaks", "", "a  \nb \nc\\\nd\n", "<p>a<br>\nb\nc<br>\nd</p>\n"},
        {"unsafe link, raw HTML off", "", "[x](javascript:alert(1)) [y](JaVaScRiPt:z) [z](https://e.org)\n",
         "<p>x y <a href=\"https://e.org\">z</a></p>\n"},
        {"unsafe link, raw HTML on", "r", "[x](javascript:alert(1))\n",
         "<p><a href=\"javascript:alert(1)\">x</a></p>\n"},
        {"data image, images on", "i", "![pic](data:image/png;base64,AAA)\n",
         "<p><img src=\"data:image/png;base64,AAA\" alt=\"pic\"></p>\n"},
        {"data image, images off", "", "![pic](data:image/png;base64,AAA)\n", "<p>pic</p>\n"},
        {"image as link, images off", "", "![](/a.png \"t\") ![b *c*](/b.png)\n",
         "<p><a href=\"/a.png\" title=\"t\">/a.png</a> <a href=\"/b.png\">b c</a></p>\n"},
        {"nested images", "i", "![a ![b *c*](/i) d](/o)\n", "<p><img src=\"/o\" alt=\"a b c d\"></p>\n"},
        {"image in a link, images off", "", "[![a](/i.png)](/u) ![s](javascript:x)\n",
         "<p><a href=\"/u\">a</a> s</p>\n"},
        {"raw HTML off", "", "<div>\n*x*\n</div>\n\na <b>b</b> &amp; &copy;\n",
         "<p>&lt;div&gt;\n*x*\n&lt;/div&gt;</p>\n<p>a &lt;b&gt;b&lt;/b&gt; &amp; &copy;</p>\n"},
        {"raw HTML on", "r", "<div>\n*x*\n</div>\n\na <b>b</b>\n", "<div>\n*x*\n</div>\n<p>a <b>b</b></p>\n"},
    };
    for (const RenderCase& c : cases) {
        const MarkdownResult result = MarkdownToHtml(c.markdown, Options(c.flags));
        // Comparing std::string with const char* compares the contents, and EXPECT rather than
        // ASSERT lets the loop go on to the remaining rows.
        EXPECT_EQ(result.html, c.html) << c.name;
    }
}

// Covers the parts of the result beside the HTML (title and the two flags), then the two callbacks
// a caller can set in the options.
TEST(MarkdownToHtml, TitleFlagsAndCallables) {
    // The title is the first heading's text with its markup removed, so the underlined heading
    // wins over the later "# Two" and the emphasis marks are gone.
    EXPECT_EQ(MarkdownToHtml("Setext *one*\n===\n\n# Two\n", {}).title, "Setext one");
    // A heading without text gives no title. The search moves on to the next one, where only the
    // link's text and the code's content are kept.
    EXPECT_EQ(MarkdownToHtml("#\n\n## [link](/u) `c`\n", {}).title, "link c");
    // All five options are on here, so the flags below must come from what the text holds and not
    // from what the caller allowed.
    const MarkdownResult empty = MarkdownToHtml("", Options("rimsd"));
    EXPECT_TRUE(empty.title.empty());
    EXPECT_FALSE(empty.hasMaths || empty.hasDiagrams);

    // The expected flags follow what is really written to the page. A math fence sets hasMaths
    // even with the maths option off, since it is rendered as maths either way, whereas a mermaid
    // fence counts only with diagrams on, because otherwise it stays an ordinary code block.
    struct FlagCase {
        const char* markdown;
        const char* flags;
        bool maths, diagrams;
    } flags[] = {
        {"![a $x$ b](/i.png)\n", "mi", false, false},  // maths in alternative text does not count
        {"$x$\n", "m", true, false},
        {"```math\nx\n```\n", "", true, false},
        {"```mermaid\nx\n```\n", "d", false, true},
        {"```mermaid\nx\n```\n", "", false, false},
    };
    for (const FlagCase& f : flags) {
        const MarkdownResult result = MarkdownToHtml(f.markdown, Options(f.flags));
        EXPECT_EQ(result.hasMaths, f.maths) << f.markdown;
        EXPECT_EQ(result.hasDiagrams, f.diagrams) << f.markdown;
    }

    MarkdownOptions options = Options("i");
    options.rewriteUrl = [](const std::string& url, bool image) { return (image ? "img:" : "link:") + url; };
    // A non-empty return goes into the page as it is, so a highlighter has to escape the code
    // itself. An empty return means the language is not handled, and the renderer then writes the
    // escaped code, as the py fence with "<" shows. The code arrives without its final line feed,
    // hence <b>int</b> on one line.
    options.highlight = [](const std::string& language, const std::string& code) {
        return language == "c" ? "<b>" + code + "</b>" : std::string();
    };
    EXPECT_EQ(MarkdownToHtml("[a](x) ![b](y) <http://z>\n\n```c\nint\n```\n```py\n<\n```\n", options).html,
              "<p><a href=\"link:x\">a</a> <img src=\"img:y\" alt=\"b\"> <a href=\"link:http://z\">http://z</a></p>\n"
              "<pre><code class=\"language-c\"><b>int</b></code></pre>\n"
              "<pre><code class=\"language-py\">&lt;</code></pre>\n");
}

TEST(MarkdownToHtml, EscapingAndUrlRules) {
    // Double quotes are escaped so that the result also fits inside a double-quoted attribute; the
    // single quote is left alone, so it must not be put in a single-quoted one.
    EXPECT_EQ(HtmlEscape("<a href=\"x\">'&"), "&lt;a href=&quot;x&quot;&gt;'&amp;");
    // Letter case, leading spaces and control bytes, and tabs or line feeds inside the scheme do
    // not hide it, since browsers drop those characters as well. A space inside the word does
    // break the scheme, a word without a colon is no scheme, and a leading slash makes the address
    // a path.
    struct UrlCase {
        const char* url;
        bool unsafe;
    } urls[] = {
        {"javascript:x", true}, {" \x01JaVa\tScRipt:x", true}, {"java\nscript:x", true}, {"VBSCRIPT:x", true},
        {"data:text/html,x", true}, {"java script:x", false}, {"javascript", false}, {"https://a", false},
        {"/javascript:x", false}, {"", false},
    };
    for (const UrlCase& u : urls) EXPECT_EQ(IsUnsafeUrl(u.url), u.unsafe) << u.url;
    // The comma is dropped, each space becomes a hyphen and existing hyphens stay, with no merging
    // of runs: space, two hyphens and space turn into four hyphens. The underscore is kept.
    EXPECT_EQ(HeadingSlug("Hello, World -- 2_x"), "hello-world----2_x");
}

// Reserving the full length first lets the large test texts be built with one allocation. Zero
// repetitions give an empty string.
std::string Repeat(std::string_view unit, size_t times) {
    std::string out;
    out.reserve(unit.size() * times);
    for (size_t i = 0; i < times; ++i) out += unit;
    return out;
}

// The most HTML a text may become: ten bytes per byte of Markdown, and a floor of 1 MiB.
size_t PageBound(std::string_view markdown) { return 10 * markdown.size() + (size_t{1} << 20); }

// Input that would make a careless parser quadratic or recurse without end renders in work linear in
// its size: the renderer's count of the steps of its searches and walks stays within a fixed number per
// byte, and the HTML within its bound. Each text is big enough that a quadratic walk over it takes
// minutes.
TEST(MarkdownToHtml, HostileInputTakesLinearWork) {
    // The most work per byte: an unclosed destination reads up to its nesting limit of parentheses
    // from each of its "](" (about 33 per byte); quadratic work here is thousands per byte.
    constexpr uint64_t kWorkPerByte = 64;
    // Runs of 1 to 1,999 backticks, each followed by x, about 2 MB in all. No two runs have the
    // same length, so none can close another as a code span, and a search for a partner that
    // rescanned the rest of the text for each run would be quadratic.
    const std::string ticks = [] {
        std::string s;
        for (int i = 1; i < 2000; ++i) s += std::string(static_cast<size_t>(i), '`') + "x";
        return s;
    }();
    // Each opening unit starts one emphasis with * and one with _, and each closing unit ends them
    // in reverse order, so the pairs nest instead of standing side by side. The text has its own
    // name because it is rendered again after the loop.
    const std::string nested = Repeat("*a _b ", 50000) + Repeat("b_ a* ", 50000);
    // The texts are std::string because they are computed at run time. In the last row, filling
    // each of 70,000 rows to 2,000 columns would take about 1.26 GB of empty cells from a text of
    // 148,004 bytes, whose page may have only about 2.5 MB.
    struct Hostile {
        const char* name;
        std::string text;
    } cases[] = {
        {"emphasis runs too long to match", std::string(200000, '*') + "a" + std::string(200000, '*')},
        {"emphasis nested 50,000 deep", nested},
        {"brackets nested 100,000 deep", std::string(100000, '[') + "a" + std::string(100000, ']') + "(/u)"},
        {"unclosed link destinations", Repeat("[a](", 20000)},
        {"backtick runs of every length", ticks},
        {"dollars and code spans", Repeat("$a `b` ", 50000)},
        {"inline maths in one long word", Repeat("$x$", 100000)},
        {"unclosed comments", "a" + Repeat("<!--", 100000)},
        {"unclosed processing instructions", "a" + Repeat("<?", 100000)},
        {"unclosed CDATA sections", "a" + Repeat("<![CDATA[", 100000)},
        {"unclosed declarations", "a" + Repeat("<!A", 100000)},
        {"a run of would-be e-mail addresses", Repeat("a_", 100000) + "a."},
        {"images nested 100,000 deep", Repeat("![x", 100000) + Repeat("](b)", 100000)},
        {"closers after a removed stack bottom", Repeat("*a ", 100000) + Repeat("_a*_ ", 100000)},
        {"image brackets under links", Repeat("![[]()", 100000)},
        {"unclosed footnote references", "[^1]: x\n\n" + Repeat("[^", 200000)},
        {"a long table header over one-cell rows",
         Repeat("|a", 2000) + "|\n" + Repeat("|-", 2000) + "|\n" + Repeat("x\n", 70000)},
    };
    for (const Hostile& c : cases) {
        // With all options on, the scans for raw HTML, images, maths and diagrams take part as
        // well, and source lines add their attributes to the size.
        const MarkdownOptions options = Options("rimsd");
        const MarkdownResult result = MarkdownToHtml(c.text, options);
        // An empty page would meet both limits below, so this check keeps them from passing for
        // nothing.
        EXPECT_FALSE(result.html.empty()) << c.name;
        EXPECT_LE(result.html.size(), PageBound(c.text)) << c.name;
        // The limit is on counted steps and not on time, so the outcome does not depend on how
        // fast or busy the machine is. The count must be taken with the same options as the page.
        EXPECT_LE(MarkdownWork(c.text, options), kWorkPerByte * c.text.size()) << c.name;
    }
    // Emphasis nested 50,000 deep is written without recursion.
    EXPECT_NE(MarkdownToHtml(nested, {}).html.find("<em>a <em>b"), std::string::npos);
}

// Rows shorter than their header get empty cells while those take no more than the document's own size
// and 256 KiB in all; past that a row keeps only the cells it has, and the table goes on.
TEST(MarkdownToHtml, ShortTableRowsAreFilledUpToALimit) {
    // The small table has 100 columns and 200 one-cell rows, 804 bytes in all. Filling it takes 99
    // * 200 = 19,800 empty cells of 9 bytes, 178,200 bytes, which is under the allowance of 804 +
    // 262,144, so no row may stay short.
    const std::string table = Repeat("|a", 100) + "|\n" + Repeat("|-", 100) + "|\n" + Repeat("x\n", 200);
    const std::string html = MarkdownToHtml(table, {}).html;
    EXPECT_EQ(html.find("<tr><td>x</td></tr>"), std::string::npos) << "every row of a small table is filled";
    const size_t rows = 300000;
    // Two header lines of 4,002 bytes and 300,000 rows of 2 bytes make 608,004 bytes, so the
    // allowance for empty cells is 870,148 bytes. A row needs 1,999 * 9 = 17,991 bytes of them, so
    // 48 rows can be filled completely and a 49th cannot.
    const std::string big = Repeat("|a", 2000) + "|\n" + Repeat("|-", 2000) + "|\n" + Repeat("x\n", rows);
    const std::string bigHtml = MarkdownToHtml(big, {}).html;
    EXPECT_LE(bigHtml.size(), PageBound(big));
    const std::string filled = "<tr><td>x</td>" + Repeat("<td></td>", 1999) + "</tr>\n";
    // The first body row must be filled to the full width. ASSERT ends the test at once if the
    // page starts differently, as the counts below would then mean little.
    ASSERT_TRUE(bigHtml.starts_with("<table>\n<thead>\n<tr>" + Repeat("<th>a</th>", 2000) + "</tr>\n</thead>\n<tbody>\n" + filled));
    // The last row keeps just its own cell, and the table is still closed properly after the limit
    // has been reached.
    EXPECT_TRUE(bigHtml.ends_with("<tr><td>x</td></tr>\n</tbody>\n</table>\n"));
    // Header cells are th elements and filled-in cells hold nothing, so the first search counts
    // only the cells that were added. The second matches the start of a body row, whether filled
    // or short, exactly once.
    size_t empty = 0, rowsWritten = 0;
    for (size_t at = bigHtml.find("<td></td>"); at != std::string::npos; at = bigHtml.find("<td></td>", at + 1)) ++empty;
    for (size_t at = bigHtml.find("<tr><td>x"); at != std::string::npos; at = bigHtml.find("<tr><td>x", at + 1)) ++rowsWritten;
    // 9 is the length of "<td></td>" and 262144 is 256 KiB. Together with the next check this pins
    // the added bytes to a window one row's filling wide: 48 filled rows give 863,568, between
    // 852,157 and 870,148. Changing the allowance in the renderer means changing both lines.
    EXPECT_LE(empty * 9, big.size() + 262144);
    EXPECT_GT(empty * 9, big.size() + 262144 - 1999 * 9) << "filled as far as the limit goes";
    EXPECT_EQ(rowsWritten, rows) << "every row stays a row of the table";
}

// Whatever expands in a text (a long reference used over and over, quotes and lists nested as deep as
// they go, empty headings, task boxes, aligned one-character cells, short rows under a wide header)
// keeps the page within its bound: once it would not fit, the rest is written plainly, its text
// escaped in <pre> blocks. The page begins as usual, every element opened is closed, and the text's
// last words are on it.
TEST(MarkdownToHtml, ThePageStaysWithinTenBytesPerByte) {
    // The blank line at the front ends the table, list or quote before it, so the last words form
    // a paragraph of their own.
    const std::string tail = "\n\nlast words\n";
    // The begins string shows that the page starts with normal rendering and is not written
    // plainly from the outset. The empty headings show how fast a page can grow: "#" and a line
    // feed are 2 bytes, which earn 20 bytes of page, but the first heading alone takes 34.
    struct Case {
        const char* name;
        std::string text;
        const char* begins;
    } cases[] = {
        {"a long reference used over and over", "[a]: /" + std::string(1000, 'u') + "\n\n" + Repeat("[a]", 50000),
         "<p data-l=\"2\"><a href=\"/uuu"},
        {"quotes nested as deep as they go", Repeat(std::string(64, '>') + " a\n\n", 5000),
         "<blockquote data-l=\"0\">\n<blockquote data-l=\"0\">"},
        {"lists nested as deep as they go", Repeat(Repeat("- ", 30) + "a\n\n", 6000), "<ul data-l=\"0\">\n<li data-l=\"0\">"},
        {"empty headings", Repeat("#\n", 200000), "<h1 id=\"section\" data-l=\"0\"></h1>\n"},
        {"task items", Repeat("- [ ]\n", 100000), "<ul class=\"tasks\" data-l=\"0\">\n<li class=\"task\" data-l=\"0\">"},
        {"centred one-character cells",
         Repeat("|a", 1000) + "|\n" + Repeat("|:-:", 1000) + "|\n" + Repeat(Repeat("|x", 1000) + "|\n", 200),
         "<table data-l=\"0\">\n<thead>\n<tr><th style=\"text-align:center\">a</th>"},
        {"a wide header over one-cell rows",
         Repeat("|a", 2000) + "|\n" + Repeat("|:-:", 2000) + "|\n" + Repeat("x\n", 400000),
         "<table data-l=\"0\">\n<thead>\n<tr><th style=\"text-align:center\">a</th>"},
    };
    // The loop variable is a non-const reference because the tail is appended to the case's own
    // text, so that PageBound below counts those bytes too.
    for (Case& c : cases) {
        c.text += tail;
        const std::string html = MarkdownToHtml(c.text, Options("rimsd")).html;
        EXPECT_LE(html.size(), PageBound(c.text)) << c.name;
        // The message shows only the first 200 bytes, as these pages run to megabytes.
        EXPECT_TRUE(html.starts_with(c.begins)) << c.name << ": " << html.substr(0, 200);
        EXPECT_NE(html.find("last words"), std::string::npos) << c.name;
        // Counting tags in the raw page works because none of the texts contains "<", so each one
        // found was written by the renderer.
        for (const char* tag : {"blockquote", "ul", "li", "table", "tbody", "tr", "pre", "h1", "p", "a"}) {
            // The opening pattern has no ">" so that it also finds elements with attributes, such
            // as those carrying data-l.
            const std::string open = std::string("<") + tag, close = std::string("</") + tag + ">";
            size_t opened = 0, closed = 0;
            for (size_t at = html.find(open); at != std::string::npos; at = html.find(open, at + 1)) {
                // The character after the name tells "<p>" and "<p " from "<pre>", which also
                // starts with "<p". A match at the very end of the page yields 0 here, which keeps
                // the index in range and is not counted.
                const char next = at + open.size() < html.size() ? html[at + open.size()] : 0;
                if (next == '>' || next == ' ') ++opened;
            }
            for (size_t at = html.find(close); at != std::string::npos; at = html.find(close, at + 1)) ++closed;
            EXPECT_EQ(opened, closed) << c.name << ": <" << tag << ">";
        }
    }
}

}  // namespace
