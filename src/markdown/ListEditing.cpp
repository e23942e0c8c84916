/*
 * Indents, outdents and continues Markdown list items by reading line prefixes from the view and
 * editing its text in place; no model of the list is kept between calls. IndentItems takes the
 * selected items to MoveItem, directly or through OutdentItem, and MoveItem shifts an item's
 * block, then repairs the numbers in the list it left and the one it joined. ListEnter either lets
 * ContinueList insert the next prefix or outdents or ends an empty item. Only ContinueList adds a
 * line, so line numbers gathered beforehand stay valid elsewhere, while a LinePrefix goes stale
 * once its line is edited.
 */
#include "markdown/ListEditing.h"

#include <algorithm>
#include <climits>

#include "base/Translate.h"
#include "document/EditorView.h"
#include "shell/Host.h"

namespace mdedit {
namespace {

constexpr int kNoticeMilliseconds = 5000;

uptr_t U(int64_t value) { return static_cast<uptr_t>(value); }

int64_t LineCount(const EditorView& view) { return view.Call(SCI_GETLINECOUNT); }

// The digits of an ordered item's marker.
std::string Digits(const EditorView& view, int64_t line, const LinePrefix& item) {
    const int64_t start = LineStart(view, line);
    return view.TextRange(start + item.indentEnd, start + item.markerEnd - 1);
}

// Gives lines.size() when the line is absent; callers pass a ListSiblings result, which has the
// item's own line in it.
size_t IndexOf(const std::vector<int64_t>& lines, int64_t line) {
    return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

// Where a position sits on its line, so that it can be put back after the line's indentation changed.
struct LinePlace {
    int64_t line;
    int64_t fromEnd;  // bytes to the end of the line
    bool atStart;

    static LinePlace Of(const EditorView& view, int64_t position) {
        const int64_t line = LineOf(view, position);
        return {line, LineEnd(view, line) - position, position == LineStart(view, line)};
    }
    int64_t Position(const EditorView& view, bool keepLineStart) const {
        const int64_t start = LineStart(view, line);
        if (keepLineStart && atStart) return start;
        // Indentation is edited ahead of the text, so the distance to the line end survives it. A
        // position inside removed indentation would land on the line before: at column 2 of "    -
        // ab" it is 6 from the end, and "- ab" has only 4 bytes, so it is held at the start.
        return std::max(start, LineEnd(view, line) - fromEnd);
    }
};

// The indentation the item at `line` gets under the item above it, or -1 when it has no item above it
// in its list. It lines up with children that the item above already has.
int64_t IndentUnderPrevious(const EditorView& view, int64_t line, const LinePrefix& item) {
    // The leftmost indentation among the deeper items passed on the way up, INT64_MAX while there
    // are none.
    int64_t children = INT64_MAX;
    for (int64_t n = line - 1; n >= 0; --n) {
        const LinePrefix above = LinePrefixOf(view, n, item.quoteDepth);
        if (above.quoteDepth != item.quoteDepth) return -1;
        if (above.blank) continue;
        // This line is the item's parent, so the item is the first of its list and has nothing to
        // go under.
        if (above.Item() && above.contentColumn <= item.indentColumn) return -1;
        if (above.indentColumn <= item.indentColumn) {
            if (!above.Item()) return -1;
            // With "- a", "   - b", "- c", indenting c gives 3, where b stands, rather than 2, the
            // content column of a. Deeper items left of that content column are not a's children,
            // so they don't count.
            return children != INT64_MAX && children >= above.contentColumn ? children : above.contentColumn;
        }
        if (above.Item()) children = std::min(children, above.indentColumn);
    }
    return -1;
}

}  // namespace

std::vector<int64_t> ListSiblings(const EditorView& view, int64_t line, const LinePrefix& item) {
    const int q = item.quoteDepth;
    std::vector<int64_t> siblings;
    for (int64_t n = line - 1; n >= 0; --n) {
        const LinePrefix p = LinePrefixOf(view, n, q);
        if (p.quoteDepth != q) break;
        if (p.blank) continue;
        if (p.Item() && p.contentColumn <= item.indentColumn) break;  // the parent
        if (p.indentColumn > item.indentColumn) continue;             // inside an earlier sibling
        // Covers plain text too: a line that is no item has marker 0, so text at or left of the
        // item's indentation ends the list just as another kind of marker does.
        if (p.marker != item.marker) break;
        siblings.push_back(n);
    }
    std::reverse(siblings.begin(), siblings.end());
    siblings.push_back(line);
    // Going down, a line belongs to the latest sibling when it reaches that sibling's content
    // column. After "1. a" the limit is 3, so a "2." at column 2 is still a sibling and moves the
    // limit to 5.
    int64_t nested = item.contentColumn;
    const int64_t count = LineCount(view);
    for (int64_t n = line + 1; n < count; ++n) {
        const LinePrefix p = LinePrefixOf(view, n, q);
        if (p.quoteDepth != q) break;
        if (p.blank || p.indentColumn >= nested) continue;
        if (p.indentColumn < item.indentColumn || p.marker != item.marker) break;
        siblings.push_back(n);
        nested = p.contentColumn;
    }
    return siblings;
}

int64_t ItemLastLine(const EditorView& view, int64_t line, const LinePrefix& item) {
    int64_t last = line;
    const int64_t count = LineCount(view);
    for (int64_t n = line + 1; n < count; ++n) {
        const LinePrefix p = LinePrefixOf(view, n, item.quoteDepth);
        if (p.quoteDepth != item.quoteDepth) break;
        // Blank lines are passed over without moving `last`, so those between this item and the
        // next are not counted as part of it.
        if (p.blank) continue;
        if (p.indentColumn < item.contentColumn) break;
        last = n;
    }
    return last;
}

void ShiftIndent(const EditorView& view, int64_t first, int64_t last, int64_t delta, int quoteDepth) {
    // Leaving early also keeps tabs in the indentation as they are; any real shift rewrites them
    // as spaces.
    if (delta == 0) return;
    for (int64_t n = first; n <= last; ++n) {
        const LinePrefix p = LinePrefixOf(view, n, quoteDepth);
        if (p.blank) continue;
        const int64_t start = LineStart(view, n);
        view.ReplaceRange(start + p.afterQuotes, start + p.indentEnd,
                          std::string(static_cast<size_t>(std::max<int64_t>(0, p.indentColumn + delta)), ' '));
    }
}

std::string NumberText(std::string_view oldDigits, int64_t n) {
    std::string text = std::to_string(n);
    // Only numbers that already began with a zero are padded: "09" becomes "10", "9" becomes "10",
    // and "10" going down to 9 becomes plain "9".
    if (text.size() < oldDigits.size() && !oldDigits.empty() && oldDigits[0] == '0')
        text.insert(0, oldDigits.size() - text.size(), '0');
    return text;
}

void RenumberItem(const EditorView& view, int64_t line, int64_t n) {
    const LinePrefix item = LinePrefixOf(view, line);
    if (!item.Ordered()) return;
    const std::string old = Digits(view, line, item);
    const std::string digits = NumberText(old, n);
    if (digits == old) return;
    // A wider number pushes the item's content to the right, and its nested lines must follow.
    // From "9." to "10." the content column goes from 3 to 4, and a child left at column 3 would
    // no longer belong to the item.
    ShiftIndent(view, line + 1, ItemLastLine(view, line, item),
                static_cast<int64_t>(digits.size()) - static_cast<int64_t>(old.size()), item.quoteDepth);
    const int64_t start = LineStart(view, line);
    view.ReplaceRange(start + item.indentEnd, start + item.markerEnd - 1, digits);
}

void RenumberFrom(const EditorView& view, const std::vector<int64_t>& items, size_t index, int64_t n) {
    // Renumbering adds no lines, so the collected line numbers hold for the whole loop. An index
    // equal to the size, as MoveItem passes for the last item, does nothing.
    for (size_t i = index; i < items.size(); ++i) RenumberItem(view, items[i], n + static_cast<int64_t>(i - index));
}

bool AllSameNumber(const EditorView& view, const std::vector<int64_t>& items) {
    // A single item cannot show that its list repeats one number, so it counts as an ordinary
    // ascending list.
    if (items.size() < 2) return false;
    const int first = LinePrefixOf(view, items[0]).number;
    return std::all_of(items.begin() + 1, items.end(),
                       [&](int64_t line) { return LinePrefixOf(view, line).number == first; });
}

void FixItemNumber(const EditorView& view, int64_t line) {
    const LinePrefix item = LinePrefixOf(view, line);
    if (!item.Ordered()) return;
    const std::vector<int64_t> siblings = ListSiblings(view, line, item);
    const size_t index = IndexOf(siblings, line);
    std::vector<int64_t> others = siblings;
    others.erase(others.begin() + static_cast<std::ptrdiff_t>(index));
    // The item is left out of the test because it still carries the number from its old place. In
    // a list written 1, 1, 1 it takes that same 1 and the rest stay untouched.
    if (AllSameNumber(view, others)) {
        RenumberItem(view, line, LinePrefixOf(view, others[0]).number);
        return;
    }
    // An item arriving as 7 after 1 and 2 becomes 3, and those below it go on from 4. The addition
    // is done in 64 bits, so a number at the top of the int range does not overflow.
    const int64_t n = index == 0 ? 1 : LinePrefixOf(view, siblings[index - 1]).number + int64_t{1};
    RenumberFrom(view, siblings, index, n);
}

void MoveItem(const EditorView& view, int64_t line, const LinePrefix& item, int64_t newIndent, int64_t restart) {
    // The old siblings, their numbering style and the item's last line are all read before the
    // shift. Afterwards the item stands in another list, and the same calls would answer for that
    // one.
    const std::vector<int64_t> siblings = ListSiblings(view, line, item);
    const size_t index = IndexOf(siblings, line);
    const bool renumberOld = item.Ordered() && !AllSameNumber(view, siblings);
    const int64_t last = ItemLastLine(view, line, item);
    ShiftIndent(view, line, last, newIndent - item.indentColumn, item.quoteDepth);
    if (renumberOld) RenumberFrom(view, siblings, index + 1, restart);
    FixItemNumber(view, line);
}

bool OutdentItem(const EditorView& view, int64_t line) {
    const LinePrefix item = LinePrefixOf(view, line);
    const int64_t parent = ParentItemLine(view, line, item);
    int64_t newIndent = 0;
    // An outdented item lines up with its parent and so becomes the parent's next sibling. An item
    // that has no parent but is indented goes to column 0.
    if (parent >= 0) newIndent = LinePrefixOf(view, parent, item.quoteDepth).indentColumn;
    else if (item.indentColumn == 0) return false;
    // The items that followed it become its own nested list, numbered from 1.
    MoveItem(view, line, item, newIndent, 1);
    return true;
}

void IndentItems(WindowHost* window, const EditorView& view, bool outdent) {
    auto notify = [&](const wchar_t* text) {
        if (window) window->Notify(Tr(text), kNoticeMilliseconds);
    };
    const int64_t selStart = view.Call(SCI_GETSELECTIONSTART), selEnd = view.Call(SCI_GETSELECTIONEND);
    const int64_t startLine = LineOf(view, selStart);
    int64_t endLine = LineOf(view, selEnd);
    // A selection over whole lines keeps covering them: its ends at line starts stay there.
    const bool severalLines = endLine > startLine;
    // A selection ending at the start of a line covers none of that line's text, so the line is
    // left out.
    if (severalLines && selEnd == LineStart(view, endLine)) --endLine;
    int64_t first = -1, last = endLine;
    for (int64_t n = startLine; n <= endLine && first < 0; ++n)
        if (LinePrefixOf(view, n).Item()) first = n;
    // No item starts in the selection, so the command falls back to the item that the first line
    // continues, and to that item alone.
    if (first < 0) {
        const LinePrefix p = LinePrefixOf(view, startLine);
        first = last = p.blank ? -1 : ParentItemLine(view, startLine, p);
    }
    if (first < 0 || IsIndentedCode(view, first, LinePrefixOf(view, first)) || InFencedCode(view, first)) {
        notify(L"The caret is not in a list.");
        return;
    }

    // Both ends are recorded before any edit. The edits keep the line count, so each place can be
    // found again by its line.
    const LinePlace anchor = LinePlace::Of(view, view.Call(SCI_GETANCHOR));
    const LinePlace caret = LinePlace::Of(view, view.Call(SCI_GETCURRENTPOS));
    view.Call(SCI_BEGINUNDOACTION);
    bool changed = false;
    for (int64_t n = first; n <= last;) {
        const LinePrefix item = LinePrefixOf(view, n);
        if (!item.Item()) {
            ++n;
            continue;
        }
        // Taken before the move, because the nested items up to this line travel with their
        // parent. Going on after it keeps selected children from being moved a second time.
        const int64_t end = ItemLastLine(view, n, item);
        bool ok;
        if (outdent) {
            ok = OutdentItem(view, n);
        } else {
            const int64_t indent = IndentUnderPrevious(view, n, item);
            ok = indent >= 0;
            if (ok) MoveItem(view, n, item, indent, item.number);
        }
        if (ok) {
            changed = true;
            n = end + 1;
        } else if (outdent || changed) {
            // An item that cannot be outdented may still hold nested ones that can, so the next
            // line is tried.
            ++n;
        } else {
            // Reached only when the first item has nothing above it. Going on would put the
            // selected items below under it, though it did not move itself.
            break;
        }
    }
    view.Call(SCI_ENDUNDOACTION);
    view.SetSel(anchor.Position(view, severalLines), caret.Position(view, severalLines));
    RevealCaret(view);
    if (!changed)
        notify(outdent ? L"This item is not nested." : L"There is no item above this one to put it under.");
}

void ContinueList(const EditorView& view, int64_t line, std::string_view text, const LinePrefix& item, int64_t start,
                  int64_t end) {
    // Quote markers and indentation are copied byte for byte, so the new line keeps the same tabs
    // and spaces. For a quoted line that is no item, this is the whole prefix.
    std::string prefix(text.substr(0, static_cast<size_t>(item.indentEnd)));
    std::vector<int64_t> siblings;
    size_t index = 0;
    bool same = false;
    int64_t next = 0, widthChange = 0;
    if (item.Ordered()) {
        // The siblings are collected before the insertion; below it, each of their lines is one
        // further down.
        siblings = ListSiblings(view, line, item);
        index = IndexOf(siblings, line);
        same = AllSameNumber(view, siblings);
        next = same ? item.number : item.number + int64_t{1};
        const std::string_view old = text.substr(static_cast<size_t>(item.indentEnd),
                                                 static_cast<size_t>(item.markerEnd - 1 - item.indentEnd));
        const std::string digits = NumberText(old, next);
        widthChange = static_cast<int64_t>(digits.size()) - static_cast<int64_t>(old.size());
        prefix += digits;
    }
    if (item.Item()) {
        prefix += item.marker;
        prefix += text.substr(static_cast<size_t>(item.markerEnd), static_cast<size_t>(item.contentStart - item.markerEnd));
        if (item.task) prefix += "[ ] ";
    }
    const int64_t last = ItemLastLine(view, line, item);
    // The blanks after the caret are taken into the replaced range, or the new item's text would
    // begin with them.
    const int64_t lineEnd = LineEnd(view, line);
    const int64_t lineStart = LineStart(view, line);
    while (end < lineEnd && IsBlankByte(text[static_cast<size_t>(end - lineStart)])) ++end;
    const std::string inserted = view.EolText() + prefix;
    view.ReplaceRange(start, end, inserted);
    const int64_t caret = start + static_cast<int64_t>(inserted.size());
    view.SetSel(caret, caret);
    // What followed the line now belongs to the new item, one line lower, so line + 1 has become
    // line + 2. Its nested lines follow the new number's width: one column when 9 is continued by
    // 10.
    ShiftIndent(view, line + 2, last + 1, widthChange, item.quoteDepth);
    // Enter on item 2 of 1, 2, 3 inserts a 3, and the old 3 gets next + 1, which is 4.
    if (item.Ordered() && !same)
        for (size_t i = index + 1; i < siblings.size(); ++i)
            RenumberItem(view, siblings[i] + 1, next + static_cast<int64_t>(i - index));
}

bool ListEnter(const EditorView& view) {
    if (view.Call(SCI_GETSELECTIONS) > 1) return false;
    const int64_t start = view.Call(SCI_GETSELECTIONSTART), end = view.Call(SCI_GETSELECTIONEND);
    const int64_t line = LineOf(view, start);
    if (LineOf(view, end) != line) return false;
    const std::string text = view.LineText(line);
    const LinePrefix prefix = ParseLinePrefix(text);
    const int64_t lineStart = LineStart(view, line);
    if (!prefix.Item() && prefix.quoteDepth == 0) return false;
    // Before the item's text, in its marker or task box, Enter just breaks the line.
    if (start < lineStart + prefix.textStart) return false;
    if (IsIndentedCode(view, line, prefix) || InFencedCode(view, line)) return false;

    view.Call(SCI_BEGINUNDOACTION);
    const bool empty = std::all_of(text.begin() + prefix.textStart, text.end(), IsBlankByte);
    if (!empty) {
        ContinueList(view, line, text, prefix, start, end);
    } else if (prefix.Item() && ParentItemLine(view, line, prefix) >= 0) {
        OutdentItem(view, line);
        // The prefix is read again because the indentation and number may have changed. lineStart
        // still holds, since outdenting edits this line and those below it only.
        const int64_t caret = lineStart + LinePrefixOf(view, line).textStart;
        view.SetSel(caret, caret);
    } else {
        // An item at the top ends the list (its quotes stay); an empty quoted line loses one level.
        const int64_t from = lineStart + (prefix.Item() ? prefix.afterQuotes : prefix.lastQuoteStart);
        view.Call(SCI_DELETERANGE, U(from), LineEnd(view, line) - from);
        view.SetSel(from, from);
    }
    view.Call(SCI_ENDUNDOACTION);
    RevealCaret(view);
    return true;
}

}  // namespace mdedit
