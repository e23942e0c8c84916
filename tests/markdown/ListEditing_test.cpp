// Markdown list editing: Enter continuing and ending lists and quotes, Indent and Outdent List Item
// with their numbering and notices, each as one undo step, and the numbering helpers on their own.
#include "markdown/ListEditing.h"

#include <string>
#include <vector>

#include "markdown/MdEditTestSupport.h"

namespace {

// Padding is kept when the old number starts with a zero: "009" to 10 fills three digits, "010",
// while "10" to 9 gives plain "9". The last row has ten digits: the helper does not apply the
// nine-digit limit that the line parser has.
TEST(MdEditLists, NumberTextKeepsZeroPadding) {
    struct Case {
        const char* old;
        int64_t n;
        const char* expected;
    } cases[] = {
        {"07", 8, "08"},   {"09", 10, "10"}, {"009", 10, "010"}, {"9", 10, "10"},     {"1", 2, "2"},
        {"0", 1, "1"},     {"00", 5, "05"},  {"99", 100, "100"}, {"10", 9, "9"},      {"010", 9, "009"},
        {"1", 1000000000, "1000000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(mdedit::NumberText(c.old, c.n), c.expected) << c.old << " -> " << c.n;
}

class MdEditListsWindow : public texttest::TextWindowTest {};

// In before and after, '|' is the caret and '[' and ']' bound a selection, so brackets that are
// part of the text, as in a task box, are written with a backslash.
struct EnterCase {
    std::string name, before, after;
    // What ListEnter must return. The rows with false expect the same text and caret after as
    // before, so a refusal changes nothing.
    bool handled = true;
    // The text "- a|" has no line end to copy, so the CR LF row shows that the new line end
    // follows the document's mode.
    int eolMode = SC_EOL_LF;
};

// The new item takes the next number and later items of the same list move up: in "3. a|\n4. b"
// the new item is 4 and b becomes 5, but a list all numbered 1 stays so. Lines nested below the
// caret's line go to the new item; when 9 is followed by 10 the content column grows from 3 to 4,
// so those lines get one more space. On an empty item Enter removes one level instead: a nested
// item steps out, a top-level marker goes, and an empty quoted line loses one '>'.
TEST_F(MdEditListsWindow, EnterContinuesAndEndsListsAndQuotes) {
    const std::string longText(200000, 'x');
    const std::vector<EnterCase> cases = {
        {"end of a bullet item", "- item|", "- item\n- |"},
        {"middle of an item's text", "- it|em", "- it\n- |em"},
        {"the rest loses its leading spaces", "- it|   em", "- it\n- |em"},
        {"a selection is replaced", "- a[bc]d", "- a\n- |d"},
        {"at the text start", "- |a", "- \n- |a"},
        {"indentation and spacing kept", "  *   a|", "  *   a\n  *   |"},
        {"spacing of an ordered item", "1.  a|", "1.  a\n2.  |"},
        {"3 then 4: the old 4 becomes 5", "3. a|\n4. b", "3. a\n4. |\n5. b"},
        {"parentheses", "1) a|\n2) b", "1) a\n2) |\n3) b"},
        {"a list all numbered 1", "1. a|\n1. b\n1. c", "1. a\n1. |\n1. b\n1. c"},
        {"another marker is another list", "1. a|\n2. b\n- c\n1) d", "1. a\n2. |\n3. b\n- c\n1) d"},
        {"nested items stay with the item", "1. a|\n   - x\n2. b", "1. a\n2. |\n   - x\n3. b"},
        {"item 10 is wider: its continuation moves", "8. x\n9. a|\n   more\n   text",
         "8. x\n9. a\n10. |\n    more\n    text"},
        {"zero padding 07", "07. a|", "07. a\n08. |"},
        {"zero padding 09", "09. a|\n10. b", "09. a\n10. |\n11. b"},
        {"zero padding 009", "009. a|", "009. a\n010. |"},
        {"a checked box continues empty", "- \\[x\\] done|", "- \\[x\\] done\n- \\[ \\] |"},
        {"an empty box", "3. \\[ \\] a|", "3. \\[ \\] a\n4. \\[ \\] |"},
        {"empty top-level item ends the list", "- a\n- |", "- a\n|"},
        {"empty top-level item with spaces", "- a\n-   |  ", "- a\n|"},
        {"empty task item ends the list", "- \\[ \\] |", "|"},
        {"empty nested item steps out", "- a\n  - |", "- a\n- |"},
        {"empty item two deep", "- a\n  - b\n    - |", "- a\n  - b\n  - |"},
        {"empty nested ordered item", "1. a\n   1. |\n2. b", "1. a\n2. |\n3. b"},
        {"quoted text", "> some| text", "> some\n> |text"},
        {"quoted item", "> - a|", "> - a\n> - |"},
        {"deep quotes", "> > > > > - a|", "> > > > > - a\n> > > > > - |"},
        {"empty quoted line loses one level", "> > |", "> |"},
        {"then the last level", "> |", "|"},
        {"empty quoted item", "> - |", "> |"},
        {"empty nested item in quotes steps out", "> - a\n>   - |", "> - a\n> - |"},
        {"numbering in quotes", "> 1. a|\n> 2. b", "> 1. a\n> 2. |\n> 3. b"},
        {"a list outside the quote is another list", "> 1. a|\n2. b", "> 1. a\n> 2. |\n2. b"},
        {"line ends of the document", "- a|", "- a\r\n- |", true, SC_EOL_CRLF},
        {"invalid UTF-8", "- \xff\xfe|", "- \xff\xfe\n- |"},
        {"a very long line", "- " + longText + "|", "- " + longText + "\n- |"},
        {"ten-digit number: no item", "1234567890. a|", "1234567890. a|", false},
        {"a paragraph", "text|", "text|", false},
        {"a blank line under an item", "- a\n|", "- a\n|", false},
        {"caret before the marker", "|- a", "|- a", false},
        {"caret in the marker", "1|. a", "1|. a", false},
        {"caret before the text of a task", "- \\[x|\\] a", "- \\[x|\\] a", false},
        {"selection over two lines", "- [a\n- b]", "- [a\n- b]", false},
        {"several selections", "- a|\n- b|", "- a|\n- b|", false},
        {"in fenced code", "```\n- a|\n```", "```\n- a|\n```", false},
        {"indented code", "    - a|", "    - a|", false},
    };
    // Written by the edit lambda and read by the check lambda for the same row, so it lives
    // outside both and is captured by reference.
    bool handled = false;
    mdedittest::RunEditTable(
        View(), cases, [&](const EnterCase&) { handled = mdedit::ListEnter(View()); },
        [&](const EnterCase& c) { EXPECT_EQ(handled, c.handled) << c.name; });
}

struct IndentCase {
    std::string name, before, after;
    // Empty when the command must give no notice. The rows with a notice expect the text
    // unchanged.
    const wchar_t* notice = L"";
    int eolMode = SC_EOL_LF;
};

class MdEditIndentWindow : public MdEditListsWindow {
protected:
    void Run(const std::vector<IndentCase>& cases, bool outdent) {
        mdedittest::RunEditTable(
            View(), cases,
            [&](const IndentCase&) {
                // Without this, a notice left by an earlier row would be read as this row's.
                frame->noticeText.clear();
                mdedit::IndentItems(frame, View(), outdent);
            },
            [&](const IndentCase& c) {
                // Tr is bypassed for rows without a notice, so they compare with an empty text
                // whatever Tr gives for one.
                EXPECT_EQ(ToUtf8(frame->noticeText), ToUtf8(*c.notice ? Tr(c.notice) : L"")) << c.name;
            });
    }
};

// An item moves to the content column of the item above: "2. b" under "1. a" gets three spaces and
// starts a list at 1, and the old 3 becomes 2. If the item above has children, their column and
// next number are used instead. What is inside the item moves by the same number of columns: a tab
// before "more" reaches column 4, and two more make six spaces.
TEST_F(MdEditIndentWindow, IndentPutsItemsUnderTheItemAbove) {
    Run({
            {"item 2 of 1, 2, 3", "1. a\n2. |b\n3. c", "1. a\n   1. |b\n2. c"},
            {"a list all numbered alike", "1. a\n1. |b\n1. c", "1. a\n   1. |b\n1. c"},
            {"bullets", "- a\n- |b", "- a\n  - |b"},
            {"lines up with the children of the item above", "- a\n    - child\n- |b",
             "- a\n    - child\n    - |b"},
            {"joins the list of those children", "1. a\n   1. x\n   2. y\n2. |b", "1. a\n   1. x\n   2. y\n   3. |b"},
            {"its nested items and continuation move with it", "- a\n- |b\n  - c\n\n  more",
             "- a\n  - |b\n    - c\n\n    more"},
            {"tabs become spaces", "- a\n- |b\n\tmore", "- a\n  - |b\n      more"},
            {"in quotes", "> - a\n> - |b", "> - a\n>   - |b"},
            {"several items at once", "- a\n[- b\n  - c\n- d]", "- a\n[  - b\n    - c\n  - d]"},
            {"selection ending at a line start leaves that line", "- a\n[- b\n]- c", "- a\n[  - b\n]- c"},
            {"caret in continuation text keeps its distance from the line end", "- a\n- b\n  mo|re",
             "- a\n  - b\n    mo|re"},
            {"the first item of a list", "- |a\n- b", "- |a\n- b", L"There is no item above this one to put it under."},
            {"under a paragraph", "text\n- |a", "text\n- |a", L"There is no item above this one to put it under."},
            {"a paragraph outside lists", "te|xt", "te|xt", L"The caret is not in a list."},
            {"a blank line", "- a\n|\n- b", "- a\n|\n- b", L"The caret is not in a list."},
            {"in fenced code", "```\n- a\n- |b\n```", "```\n- a\n- |b\n```", L"The caret is not in a list."},
            {"an indented code line", "    - a\n    - |b", "    - a\n    - |b", L"The caret is not in a list."},
        },
        false);
}

// The item goes to its parent's indentation and takes the number after it. Later siblings keep
// their place and so become its children: with x and y nested under a, outdenting x makes it 2, y
// turns from 2 to 1 as its first child, and b below them from 2 to 3. A selection that mixes
// nested and top-level items moves the nested ones without a notice; "  - a", which has no parent,
// goes to column 0.
TEST_F(MdEditIndentWindow, OutdentTakesItemsOutOfTheirParent) {
    Run({
            {"item 2 back into 1, 2, 3", "1. a\n   1. |b\n2. c", "1. a\n2. |b\n3. c"},
            {"the first of two nested items", "1. a\n   1. |x\n   2. y\n2. b", "1. a\n2. |x\n   1. y\n3. b"},
            {"bullets", "- a\n  - |b", "- a\n- |b"},
            {"a later sibling now belongs to it", "- a\n  - |b\n  - c", "- a\n- |b\n  - c"},
            {"two levels deep", "- a\n  - b\n    - |c", "- a\n  - b\n  - |c"},
            {"indented by a tab", "- a\n\t- |b", "- a\n- |b"},
            {"an indented item without a parent", "  - |a", "- |a"},
            {"in quotes", "> - a\n>   - |b", "> - a\n> - |b"},
            {"several items, one at the top", "- a\n[  - b\n- c]", "- a\n[- b\n- c]"},
            {"caret in continuation text", "- a\n  - b\n    mo|re", "- a\n- b\n  mo|re"},
            {"a top-level item", "- |a", "- |a", L"This item is not nested."},
            {"a paragraph outside lists", "te|xt", "te|xt", L"The caret is not in a list."},
        },
        true);
}

}  // namespace
