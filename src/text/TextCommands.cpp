#include "text/TextCommands.h"

#include <algorithm>
#include <chrono>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/AnswerOutside.h"
#include "base/HeldInput.h"
#include "base/Settings.h"
#include "base/Translate.h"
#include "dialogs/CopyEdit.h"
#include "dialogs/Progress.h"
#include "document/EditorView.h"
#include "shell/CommandTable.h"
#include "shell/Host.h"
#include "text/Bookmarks.h"
#include "text/CaseConversion.h"
#include "text/CommandRows.h"
#include "text/Comments.h"
#include "text/LineLists.h"
#include "text/MarkCommands.h"
#include "text/Occurrences.h"
#include "text/SplitAtEdge.h"
#include "text/Statistics.h"
#include "text/TextLines.h"
#include "text/TextTools.h"
#include "text/Whitespace.h"

namespace text {
namespace {

constexpr int kFoldHeader = SC_FOLDLEVELHEADERFLAG;  // 0x2000
constexpr int kFoldNumberMask = SC_FOLDLEVELNUMBERMASK;
constexpr int kFoldBase = SC_FOLDLEVELBASE;  // the level number of top-level lines
constexpr int kWholeWordMatchCase = SCFIND_WHOLEWORD | SCFIND_MATCHCASE;  // 6
// The text is styled for folding this much at a time to begin with, then in slices of about
// kStyleSliceMs.
constexpr int64_t kFirstStyleSlice = int64_t{64} << 10;
constexpr double kStyleSliceMs = 40;
// Lines of more text than this are moved, split and given new lines on a copy off the window's thread;
// fewer the control handles itself.
constexpr int64_t kLongSpan = int64_t{1} << 20;

uptr_t U(int64_t value) { return static_cast<uptr_t>(value); }

int64_t CaretLine(const EditorView& view) { return view.Call(SCI_LINEFROMPOSITION, U(view.Call(SCI_GETCURRENTPOS))); }

int64_t LastLine(const EditorView& view) { return std::max<int64_t>(0, view.Call(SCI_GETLINECOUNT) - 1); }

// ---- Lines ----

// One end of a selection (its anchor or its caret) as an edit moves it: where it was, where the other
// end of its selection was, and where it ends.
struct SelectionEnd {
    int64_t was = 0;
    int64_t other = 0;
    int64_t now = 0;
    size_t selection = 0;
    bool caret = false;
};

// The ends of every selection, in the order of their positions.
std::vector<SelectionEnd> SelectionEnds(const EditorView& view) {
    std::vector<SelectionEnd> ends;
    const size_t count = static_cast<size_t>(view.Call(SCI_GETSELECTIONS));
    for (size_t i = 0; i < count; ++i) {
        const int64_t anchor = view.Call(SCI_GETSELECTIONNANCHOR, i);
        const int64_t caret = view.Call(SCI_GETSELECTIONNCARET, i);
        ends.push_back({anchor, caret, anchor, i, false});
        ends.push_back({caret, anchor, caret, i, true});
    }
    std::stable_sort(ends.begin(), ends.end(), [](const SelectionEnd& a, const SelectionEnd& b) { return a.was < b.was; });
    return ends;
}

// The selections put where their ends went (the main one as it was), without scrolling: the caret's
// line comes into view by itself when it is off the screen.
void PutSelections(EditorView& view, const std::vector<SelectionEnd>& ends, int main) {
    std::vector<std::pair<int64_t, int64_t>> selections(ends.size() / 2);  // (anchor, caret)
    for (const SelectionEnd& end : ends)
        (end.caret ? selections[end.selection].second : selections[end.selection].first) = end.now;
    if (selections.empty()) return;
    view.Call(SCI_SETSELECTION, U(selections[0].second), selections[0].first);
    for (size_t i = 1; i < selections.size(); ++i) view.Call(SCI_ADDSELECTION, U(selections[i].second), selections[i].first);
    if (main > 0 && static_cast<size_t>(main) < selections.size()) view.Call(SCI_SETMAINSELECTION, U(main));
    const int64_t shown = view.Call(SCI_VISIBLEFROMDOCLINE, U(view.Call(SCI_LINEFROMPOSITION, U(view.Call(SCI_GETCURRENTPOS)))));
    const int64_t first = view.Call(SCI_GETFIRSTVISIBLELINE);
    if (shown < first || shown >= first + view.Call(SCI_LINESONSCREEN)) view.Call(SCI_SETFIRSTVISIBLELINE, U(shown));
}

std::string JoinLinesAsTheControlDoes(std::string_view text, int64_t start, std::vector<SelectionEnd>& ends) {
    // Each break goes (a CR LF as one), and a space takes its place unless the byte before it is a space
    // (before the first line, the break before it or the document's start: never a space). An end of a
    // selection within a break goes to where the break stood, or after the space put there when the
    // selection goes on past the break: the control moves the start of a selection along with what is
    // put in at it, and nothing else.
    std::string out;
    out.reserve(text.size());
    size_t next = 0;  // the first end not yet placed
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            out += c;
            ++i;
            continue;
        }
        const int64_t width = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        const int64_t at = start + static_cast<int64_t>(i);        // where the break is
        const int64_t to = start + static_cast<int64_t>(out.size());  // where it is in the joined text
        for (; next < ends.size() && ends[next].was < at; ++next) ends[next].now = ends[next].was + (to - at);
        const bool space = out.empty() || out.back() != ' ';
        for (; next < ends.size() && ends[next].was <= at + width; ++next)
            ends[next].now = to + (space && ends[next].other > at + width ? 1 : 0);
        if (space) out += ' ';
        i += static_cast<size_t>(width);
        dialogs::StopPoint();
    }
    const int64_t shift = static_cast<int64_t>(out.size()) - static_cast<int64_t>(text.size());
    for (; next < ends.size(); ++next) ends[next].now = ends[next].was + shift;
    return out;
}

// Up to this many selections over a short stretch the control duplicates itself: each of its insertions
// moves every selection, so many of them cost it the square of their number.
constexpr size_t kFewSelections = 64;

// A place of a selection as the control keeps it: a position and the virtual space after it.
struct Place {
    int64_t position = 0;
    int64_t virtualSpace = 0;
    auto operator<=>(const Place&) const = default;
};

struct Range {
    Place anchor, caret;
    const Place& Start() const { return std::min(anchor, caret); }
    const Place& End() const { return std::max(anchor, caret); }
};

// Where a place goes when texts are put in at the given positions (ascending, each once), as the control
// moves it: past every insertion before it, and at one where it stands, through the insertion's virtual
// space it takes up, and over the rest when it starts a selection (moveForEqual).
class Insertions {
public:
    void Add(int64_t at, int64_t length) {
        at_.push_back(at);
        before_.push_back(total_);
        length_.push_back(length);
        total_ += length;
    }
    Place Moved(Place place, bool moveForEqual) const {
        const size_t i = static_cast<size_t>(std::lower_bound(at_.begin(), at_.end(), place.position) - at_.begin());
        const int64_t shift = i < before_.size() ? before_[i] : total_;
        if (i < at_.size() && at_[i] == place.position) {
            const int64_t taken = std::min(length_[i], place.virtualSpace);
            place.virtualSpace -= taken;
            place.position += taken + (moveForEqual ? length_[i] - taken : 0);
        }
        place.position += shift;
        return place;
    }
    Range Moved(const Range& range) const {
        return {Moved(range.anchor, range.anchor.position < range.caret.position),
                Moved(range.caret, range.caret.position < range.anchor.position)};
    }

private:
    std::vector<int64_t> at_, before_, length_;
    int64_t total_ = 0;
};

// Several selections or a rectangle duplicated, each after itself, on a copy off the window's thread,
// with the text and the selections the control's own duplicate gives: every selection stays on the
// first copy, and a rectangle then reaches to the end of the last row's.
void DuplicateSelections(EditorView& view) {
    const size_t count = static_cast<size_t>(view.Call(SCI_GETSELECTIONS));
    const bool rectangle = view.Call(SCI_SELECTIONISRECTANGLE) != 0;
    std::vector<Range> ranges(count);
    for (size_t i = 0; i < count; ++i) {
        ranges[i].anchor = {view.Call(SCI_GETSELECTIONNANCHOR, i), view.Call(SCI_GETSELECTIONNANCHORVIRTUALSPACE, i)};
        ranges[i].caret = {view.Call(SCI_GETSELECTIONNCARET, i), view.Call(SCI_GETSELECTIONNCARETVIRTUALSPACE, i)};
    }
    std::vector<std::pair<int64_t, int64_t>> sorted;  // (start, end) of each range, by position
    for (const Range& r : ranges) sorted.emplace_back(r.Start().position, r.End().position);
    std::sort(sorted.begin(), sorted.end());
    const int64_t spanStart = sorted.front().first;
    int64_t spanEnd = spanStart;
    for (const auto& [start, end] : sorted) spanEnd = std::max(spanEnd, end);
    if (count <= kFewSelections && spanEnd - spanStart <= kLongSpan) {
        view.Call(SCI_SELECTIONDUPLICATE);
        return;
    }
    if (view.ReadOnly()) return;
    const Range rectangular{{view.Call(SCI_GETRECTANGULARSELECTIONANCHOR), view.Call(SCI_GETRECTANGULARSELECTIONANCHORVIRTUALSPACE)},
                            {view.Call(SCI_GETRECTANGULARSELECTIONCARET), view.Call(SCI_GETRECTANGULARSELECTIONCARETVIRTUALSPACE)}};
    const int main = static_cast<int>(view.Call(SCI_GETMAINSELECTION));
    dialogs::CopyEdit edit;
    edit.instruction = Tr(L"Duplicating...");
    edit.spans = {{spanStart, spanEnd}};
    edit.work = [&](const std::vector<std::string>& in, std::vector<std::string>& out, dialogs::Progress&) {
        const std::string_view text = in[0];
        int64_t copies = 0;
        for (const auto& [start, end] : sorted) copies += end - start;
        out[0].reserve(text.size() + static_cast<size_t>(copies));
        size_t done = 0;  // of text
        for (const auto& [start, end] : sorted) {
            const size_t from = static_cast<size_t>(start - spanStart), to = static_cast<size_t>(end - spanStart);
            out[0].append(text, done, to - done);
            out[0].append(text, from, to - from);
            done = to;
            dialogs::StopPoint();
        }
        out[0].append(text, done);
        return true;
    };
    if (dialogs::RunCopyEdit(view, edit).end != dialogs::EditEnd::Changed) return;
    Insertions insertions;
    for (const auto& [start, end] : sorted)
        if (end > start) insertions.Add(end, end - start);
    std::vector<Range> moved;
    moved.reserve(ranges.size());
    for (const Range& r : ranges) moved.push_back(insertions.Moved(r));
    if (rectangle) {
        // The rectangle's far corner goes to the last place of any row, and the rows follow from it.
        Range corners = insertions.Moved(rectangular);
        Place last;
        for (const Range& r : moved) last = std::max({last, r.anchor, r.caret});
        (corners.anchor > corners.caret ? corners.anchor : corners.caret) = last;
        view.Call(SCI_SETRECTANGULARSELECTIONANCHOR, U(corners.anchor.position));
        view.Call(SCI_SETRECTANGULARSELECTIONANCHORVIRTUALSPACE, U(corners.anchor.virtualSpace));
        view.Call(SCI_SETRECTANGULARSELECTIONCARET, U(corners.caret.position));
        view.Call(SCI_SETRECTANGULARSELECTIONCARETVIRTUALSPACE, U(corners.caret.virtualSpace));
        return;
    }
    view.Call(SCI_SETSELECTION, U(moved[0].caret.position), moved[0].anchor.position);
    for (size_t i = 1; i < moved.size(); ++i) view.Call(SCI_ADDSELECTION, U(moved[i].caret.position), moved[i].anchor.position);
    for (size_t i = 0; i < moved.size(); ++i) {
        if (moved[i].anchor.virtualSpace) view.Call(SCI_SETSELECTIONNANCHORVIRTUALSPACE, i, moved[i].anchor.virtualSpace);
        if (moved[i].caret.virtualSpace) view.Call(SCI_SETSELECTIONNCARETVIRTUALSPACE, i, moved[i].caret.virtualSpace);
    }
    if (main > 0 && static_cast<size_t>(main) < moved.size()) view.Call(SCI_SETMAINSELECTION, U(main));
}

// A selection duplicated after itself on a copy off the window's thread, the selection staying on the
// first of the two; several selections and a rectangle the same way (DuplicateSelections); the caret's
// line as the control duplicates it.
void Duplicate(WindowHost*, EditorView& view, int) {
    if (view.SelectionEmpty()) {
        view.Call(SCI_LINEDUPLICATE);
        return;
    }
    if (view.Call(SCI_GETSELECTIONS) != 1 || view.Call(SCI_SELECTIONISRECTANGLE)) {
        DuplicateSelections(view);
        return;
    }
    if (view.ReadOnly()) return;
    dialogs::CopyEdit edit;
    edit.instruction = Tr(L"Duplicating...");
    edit.spans = {{view.Call(SCI_GETSELECTIONSTART), view.Call(SCI_GETSELECTIONEND)}};
    edit.work = [](const std::vector<std::string>& in, std::vector<std::string>& out, dialogs::Progress&) {
        out[0].reserve(in[0].size() * 2);
        out[0] = in[0];
        out[0] += in[0];
        return true;
    };
    dialogs::RunCopyEdit(view, edit);
}

// The indentation of a line as the control counts it: spaces, and tabs to the next tab stop.
int64_t NextTabStop(int64_t column, int64_t width) { return (column / width + 1) * width; }

// The indentation the control writes for a column: tabs first when it uses tabs, then spaces.
std::string Indentation(int64_t column, int64_t tabWidth, bool useTabs) {
    std::string text;
    if (useTabs)
        for (; column >= tabWidth; column -= tabWidth) text += '\t';
    text.append(static_cast<size_t>(std::max<int64_t>(column, 0)), ' ');
    return text;
}

// Indent (Tab) and Outdent (Shift+Tab) of a selection over several lines: each line's indentation one
// step deeper (a line with nothing in it left alone) or shallower, written as the control writes it, on
// a copy off the window's thread; the selection then takes the lines whole, as the control leaves it.
// Within one line, and for several selections, the control's own.
void IndentLines(WindowHost*, EditorView& view, int id) {
    const bool forwards = id == cmd::EditIndent;
    const int64_t anchor = view.Call(SCI_GETANCHOR);
    const int64_t caret = view.Call(SCI_GETCURRENTPOS);
    const int64_t anchorLine = view.Call(SCI_LINEFROMPOSITION, U(anchor));
    const int64_t caretLine = view.Call(SCI_LINEFROMPOSITION, U(caret));
    if (anchorLine == caretLine || view.Call(SCI_GETSELECTIONS) != 1 || view.Call(SCI_SELECTIONISRECTANGLE)) {
        view.Call(forwards ? SCI_TAB : SCI_BACKTAB);
        return;
    }
    if (view.ReadOnly()) return;
    const int64_t top = std::min(anchorLine, caretLine);
    int64_t bottom = std::max(anchorLine, caretLine);
    const bool anchorAtStart = anchor == view.Call(SCI_POSITIONFROMLINE, U(anchorLine));
    const bool caretAtStart = caret == view.Call(SCI_POSITIONFROMLINE, U(caretLine));
    const int64_t bottomStart = view.Call(SCI_POSITIONFROMLINE, U(bottom));
    if (bottomStart == anchor || bottomStart == caret) --bottom;  // nothing of the last line selected
    const int64_t tabWidth = std::max<int64_t>(1, view.Call(SCI_GETTABWIDTH));
    const int64_t indent = view.Call(SCI_GETINDENT) > 0 ? view.Call(SCI_GETINDENT) : tabWidth;
    const bool useTabs = view.Call(SCI_GETUSETABS) != 0;
    dialogs::CopyEdit edit;
    edit.instruction = Tr(L"Indenting...");
    edit.spans = {{view.Call(SCI_POSITIONFROMLINE, U(top)), view.Call(SCI_GETLINEENDPOSITION, U(bottom))}};
    edit.wholeLines = true;
    edit.work = [&](const std::vector<std::string>& in, std::vector<std::string>& out, dialogs::Progress&) {
        const std::string& text = in[0];
        out[0].reserve(text.size() + text.size() / 8);
        for (size_t at = 0;;) {
            size_t end = at;
            while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
            size_t blanks = at;
            int64_t column = 0;
            for (; blanks < text.size() && (text[blanks] == ' ' || text[blanks] == '\t'); ++blanks)
                column = text[blanks] == '\t' ? NextTabStop(column, tabWidth) : column + 1;
            const int64_t wanted = forwards ? (end > at ? column + indent : column) : std::max<int64_t>(0, column - indent);
            if (wanted != column) {
                out[0] += Indentation(wanted, tabWidth, useTabs);
                at = blanks;
            }
            size_t next = end;
            if (end < text.size()) next = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
            out[0].append(text, at, next - at);
            dialogs::StopPoint();
            if (end >= text.size()) break;
            at = next;
        }
        return true;
    };
    const dialogs::EditEnd end = dialogs::RunCopyEdit(view, edit).end;
    if (end != dialogs::EditEnd::Changed && end != dialogs::EditEnd::Unchanged) return;
    const auto lineStart = [&](int64_t line) { return view.Call(SCI_POSITIONFROMLINE, U(line)); };
    if (anchorLine < caretLine)
        view.Call(SCI_SETSELECTION, U(lineStart(caretAtStart ? caretLine : caretLine + 1)), lineStart(anchorLine));
    else
        view.Call(SCI_SETSELECTION, U(lineStart(caretLine)), lineStart(anchorAtStart ? anchorLine : anchorLine + 1));
}

// The selected lines joined as the control joins them; a single line takes the next one with it. The
// lines are joined on a copy off the window's thread (dialogs::RunCopyEdit), and the selections end
// where the control's own join, a break at a time, would have moved them.
void JoinSelectedLines(WindowHost*, EditorView& view, int) {
    if (view.ReadOnly()) return;
    int64_t start = 0;
    int64_t end = 0;
    LineRange(view, start, end, false);
    const int64_t line = view.Call(SCI_LINEFROMPOSITION, U(start));
    if (line == view.Call(SCI_LINEFROMPOSITION, U(end)))
        end = view.Call(SCI_GETLINEENDPOSITION, U(std::min(line + 1, LastLine(view))));
    const int main = static_cast<int>(view.Call(SCI_GETMAINSELECTION));
    std::vector<SelectionEnd> ends = SelectionEnds(view);
    dialogs::CopyEdit edit;
    edit.instruction = Tr(L"Joining lines...");
    edit.spans = {{start, end}};
    edit.work = [&](const std::vector<std::string>& in, std::vector<std::string>& out, dialogs::Progress&) {
        out[0] = JoinLinesAsTheControlDoes(in[0], start, ends);
        return true;
    };
    if (dialogs::RunCopyEdit(view, edit).end == dialogs::EditEnd::Changed) PutSelections(view, ends, main);
}

// Move Line Up and Down of lines that hold much text: the lines the selection touches (the caret's line
// when nothing is selected) change places with the line above or below on a copy off the window's
// thread, with the text and the selection the control's own move gives: the moved lines selected, the
// caret at their start. Moving the last line up, or lines down past the last line, the document's line
// break goes between them as the control puts it. Fewer lines, several selections, a rectangle and
// folded text the control moves itself.
void MoveLines(WindowHost*, EditorView& view, int id) {
    const bool up = id == cmd::LineMoveUp;
    const unsigned own = up ? SCI_MOVESELECTEDLINESUP : SCI_MOVESELECTEDLINESDOWN;
    if (view.ReadOnly() || view.Call(SCI_GETSELECTIONS) != 1 || view.Call(SCI_SELECTIONISRECTANGLE) ||
        !view.Call(SCI_GETALLLINESVISIBLE)) {
        view.Call(own);
        return;
    }
    const auto lineOf = [&](int64_t at) { return view.Call(SCI_LINEFROMPOSITION, U(at)); };
    const auto lineStart = [&](int64_t line) { return view.Call(SCI_POSITIONFROMLINE, U(line)); };
    const int64_t length = view.Call(SCI_GETLENGTH);
    const int64_t startLine = lineOf(view.Call(SCI_GETSELECTIONSTART));
    const int64_t from = lineStart(startLine);  // the moved lines' start
    int64_t to = view.Call(SCI_GETSELECTIONEND);  // and their end
    const int64_t endLine = lineOf(to);
    bool noBreak = false;  // the moved lines are the document's last ones, the last without a break
    if (to > lineStart(endLine) || from == to) {
        to = lineStart(endLine + 1);
        noBreak = to == length && lineOf(to) == endLine;
    }
    if ((from == 0 && up) || (to == length && !up) || from == to) return;
    // The span that changes: the moved lines and the line above or below them.
    const int64_t below = lineOf(to);
    const bool pastLast = !up && below == view.Call(SCI_GETLINECOUNT) - 1;
    const int64_t spanStart = up ? lineStart(startLine - 1) : from;
    const int64_t spanEnd = up ? to : pastLast ? length : lineStart(below + 1);
    if (spanEnd - spanStart <= kLongSpan) {
        view.Call(own);
        return;
    }
    const std::string eol = view.EolText();
    int64_t caret = 0, anchor = 0;
    dialogs::CopyEdit edit;
    edit.instruction = Tr(L"Moving lines...");
    edit.spans = {{spanStart, spanEnd}};
    edit.wholeLines = true;
    edit.work = [&](const std::vector<std::string>& in, std::vector<std::string>& out, dialogs::Progress&) {
        const std::string_view text = in[0];
        // Without its line break: the last line's break, or a CR LF as one.
        const auto withoutBreak = [](std::string_view line) {
            if (line.ends_with("\r\n")) line.remove_suffix(2);
            else if (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
            return line;
        };
        std::string& result = out[0];
        result.reserve(text.size() + eol.size());
        if (up) {
            const std::string_view above = text.substr(0, static_cast<size_t>(from - spanStart));
            const std::string_view moved = text.substr(above.size());
            result += moved;
            if (noBreak) result += eol;
            caret = spanStart;
            anchor = spanStart + static_cast<int64_t>(result.size());
            result += noBreak ? withoutBreak(above) : above;
        } else {
            const std::string_view moved = text.substr(0, static_cast<size_t>(to - spanStart));
            const std::string_view next = text.substr(moved.size());
            result += next;
            if (pastLast) result += eol;
            caret = spanStart + static_cast<int64_t>(result.size());
            result += pastLast ? withoutBreak(moved) : moved;
            anchor = spanStart + static_cast<int64_t>(result.size());
        }
        return true;
    };
    const dialogs::EditEnd end = dialogs::RunCopyEdit(view, edit).end;
    if (end != dialogs::EditEnd::Changed && end != dialogs::EditEnd::Unchanged) return;
    view.Call(SCI_SETSELECTION, U(caret), anchor);
    view.Call(SCI_SCROLLCARET);
}

// A new empty line above the caret's, indented as that line, with the caret at its indentation.
void InsertAbove(WindowHost*, EditorView& view, int) {
    const int64_t line = CaretLine(view);
    const sptr_t indentation = view.Call(SCI_GETLINEINDENTATION, U(line));
    const int64_t start = view.Call(SCI_POSITIONFROMLINE, U(line));
    view.Call(SCI_BEGINUNDOACTION);
    view.InsertText(start, view.EolText());
    view.Call(SCI_SETLINEINDENTATION, U(line), indentation);
    view.Call(SCI_ENDUNDOACTION);
    const int64_t caret = view.Call(SCI_GETLINEINDENTPOSITION, U(line));
    view.SetSel(caret, caret);
}

// A new line after the caret's, as Enter at its end makes it: the window's indentation of the new line
// (given while the control tells of the line break) goes into the same undo step.
void InsertBelow(WindowHost*, EditorView& view, int) {
    const int64_t end = view.Call(SCI_GETLINEENDPOSITION, U(CaretLine(view)));
    view.Call(SCI_BEGINUNDOACTION);
    view.SetSel(end, end);
    view.Call(SCI_NEWLINE);
    view.Call(SCI_ENDUNDOACTION);
}

// ---- Selections ----

void SelectNextOccurrence(WindowHost*, EditorView& view, int) {
    const bool empty = view.SelectionEmpty();
    view.Call(SCI_TARGETWHOLEDOCUMENT);
    view.Call(SCI_SETSEARCHFLAGS, empty ? kWholeWordMatchCase : SCFIND_MATCHCASE);
    view.Call(SCI_MULTIPLESELECTADDNEXT);
}

// A caret at the end of every selected line, the last one at the selection's end.
void SplitIntoLines(WindowHost*, EditorView& view, int) {
    const int64_t end = view.Call(SCI_GETSELECTIONEND);
    const int64_t first = view.Call(SCI_LINEFROMPOSITION, U(view.Call(SCI_GETSELECTIONSTART)));
    const int64_t last = view.Call(SCI_LINEFROMPOSITION, U(end));
    if (first == last) return;
    const int64_t firstEnd = view.Call(SCI_GETLINEENDPOSITION, U(first));
    view.Call(SCI_SETSELECTION, U(firstEnd), firstEnd);
    for (int64_t line = first + 1; line <= last; ++line) {
        const int64_t caret = line == last ? end : view.Call(SCI_GETLINEENDPOSITION, U(line));
        view.Call(SCI_ADDSELECTION, U(caret), caret);
    }
}

void SelectWord(WindowHost*, EditorView& view, int) {
    const uptr_t caret = U(view.Call(SCI_GETCURRENTPOS));
    view.SetSel(view.Call(SCI_WORDSTARTPOSITION, caret, 1), view.Call(SCI_WORDENDPOSITION, caret, 1));
}

// The caret's line with its break; the last line to the end of the document.
void SelectLine(WindowHost*, EditorView& view, int) {
    const int64_t line = CaretLine(view);
    const int64_t end = line >= LastLine(view) ? view.Call(SCI_GETLINEENDPOSITION, U(line))
                                               : view.Call(SCI_POSITIONFROMLINE, U(line + 1));
    view.SetSel(view.Call(SCI_POSITIONFROMLINE, U(line)), end);
}

// Whether the line holds nothing but spaces, tabs and line breaks; read up to its first other byte.
bool BlankLine(const EditorView& view, int64_t line) {
    const int64_t end = view.Call(SCI_GETLINEENDPOSITION, U(line));
    for (int64_t pos = view.Call(SCI_POSITIONFROMLINE, U(line)); pos < end; ++pos) {
        const char c = static_cast<char>(view.Call(SCI_GETCHARAT, U(pos)));
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    }
    return true;
}

// The lines around the caret's up to the blank lines above and below. The caret's own line is not
// tested: on a blank line it is selected with the paragraph above it.
void SelectParagraph(WindowHost*, EditorView& view, int) {
    const int64_t line = CaretLine(view);
    const int64_t lastLine = LastLine(view);
    int64_t first = line;
    while (first > 0 && !BlankLine(view, first - 1)) --first;
    int64_t last = line;
    while (last < lastLine && !BlankLine(view, last + 1)) ++last;
    view.SetSel(view.Call(SCI_POSITIONFROMLINE, U(first)), view.Call(SCI_GETLINEENDPOSITION, U(last)));
}

// ---- Braces: the brace at the caret, else the one just before it ----

void MatchBrace(WindowHost*, EditorView& view, int id) {
    int64_t pos = view.Call(SCI_GETCURRENTPOS);
    int64_t match = view.Call(SCI_BRACEMATCH, U(pos), 0);
    if (match < 0 && pos >= 1) {
        --pos;
        match = view.Call(SCI_BRACEMATCH, U(pos), 0);
    }
    if (match < 0) return;
    if (id == cmd::SearchMatchingBrace) {
        view.Call(SCI_GOTOPOS, U(match));
    } else {
        view.SetSel(std::min(match, pos), std::max(match, pos) + 1);
    }
}

// ---- Folding ----

// The text styled (its fold levels known) up to end, a slice at a time while the window answers between
// the slices: the lexer of a large source file takes seconds over the whole of it. False when Esc or a
// close stopped it; what was styled stays styled, and the folds are as they were.
bool StyleUpTo(EditorView& view, int64_t end) {
    held::Work work;
    int64_t slice = kFirstStyleSlice;
    for (int64_t at = view.Call(SCI_GETENDSTYLED); at < end; at = view.Call(SCI_GETENDSTYLED)) {
        const auto began = std::chrono::steady_clock::now();
        const int64_t before = at;
        view.Call(SCI_COLOURISE, U(at), std::min(end, at + slice));
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
        if (ms < kStyleSliceMs / 2) slice *= 2;
        else if (ms > kStyleSliceMs * 2 && slice > kFirstStyleSlice) slice /= 2;
        if (view.Call(SCI_GETENDSTYLED) <= before) break;  // no lexer styles this text
        if (view.Call(SCI_GETENDSTYLED) >= end) break;
        AnswerOutside();
        held::TakeWaiting();
        if (work.StopAsked()) return false;
    }
    return true;
}

void FoldAll(WindowHost*, EditorView& view, int id) {
    if (!StyleUpTo(view, view.Call(SCI_GETLENGTH))) return;
    view.Call(SCI_FOLDALL, id == cmd::FoldAll ? SC_FOLDACTION_CONTRACT : SC_FOLDACTION_EXPAND);
}

// The fold that holds the caret's line: the line itself when it is a header, else its parent.
void FoldCurrent(WindowHost*, EditorView& view, int id) {
    int64_t line = CaretLine(view);
    if (!StyleUpTo(view, view.Call(SCI_GETLINEENDPOSITION, U(std::min(line + 1, LastLine(view)))))) return;
    if (!(view.Call(SCI_GETFOLDLEVEL, U(line)) & kFoldHeader)) line = view.Call(SCI_GETFOLDPARENT, U(line));
    if (line >= 0)
        view.Call(SCI_FOLDLINE, U(line), id == cmd::FoldCurrent ? SC_FOLDACTION_CONTRACT : SC_FOLDACTION_EXPAND);
}

// Every header of level N (1 the outermost) folded or unfolded; other headers keep their state. The
// lines are looked at a slice at a time while the window answers between the slices.
void FoldLevel(WindowHost*, EditorView& view, int id) {
    const bool fold = id <= cmd::FoldLevel8;
    const int level = id - (fold ? cmd::FoldLevel1 : cmd::UnfoldLevel1);
    if (!StyleUpTo(view, view.Call(SCI_GETLENGTH))) return;
    const int64_t lines = view.Call(SCI_GETLINECOUNT);
    auto began = std::chrono::steady_clock::now();
    for (int64_t line = 0; line < lines; ++line) {
        const sptr_t flags = view.Call(SCI_GETFOLDLEVEL, U(line));
        if ((flags & kFoldHeader) && (flags & kFoldNumberMask) - kFoldBase == level)
            view.Call(SCI_FOLDLINE, U(line), fold ? SC_FOLDACTION_CONTRACT : SC_FOLDACTION_EXPAND);
        if ((line & 0xFFF) == 0 &&
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count() > kStyleSliceMs) {
            AnswerOutside();
            held::TakeWaiting();
            began = std::chrono::steady_clock::now();
        }
    }
}

// ---- The table: one row per command, or per run of ids one handler serves ----

template <unsigned Message>
void Send(WindowHost*, EditorView& view, int) {
    view.Call(Message);
}

constexpr CommandRow kRows[] = {
    {cmd::LineDuplicate, cmd::LineDuplicate, Duplicate},
    {cmd::LineDelete, cmd::LineDelete, Send<SCI_LINEDELETE>},
    {cmd::LineMoveUp, cmd::LineMoveDown, MoveLines},
    {cmd::LineJoin, cmd::LineJoin, JoinSelectedLines},
    {cmd::LineSplit, cmd::LineSplit, [](WindowHost* f, EditorView& v, int) { SplitSelectedLines(f, v); }},
    {cmd::LineSortAsc, cmd::LineRemoveBlank, LineListCommand},
    {cmd::LineInsertAbove, cmd::LineInsertAbove, InsertAbove},
    {cmd::LineInsertBelow, cmd::LineInsertBelow, InsertBelow},
    {cmd::LineTranspose, cmd::LineTranspose, Send<SCI_LINETRANSPOSE>},
    {cmd::CaseUpper, cmd::CaseRandom, [](WindowHost*, EditorView& v, int id) { ChangeCase(v, id); }},
    {cmd::EditToggleComment, cmd::EditToggleComment, [](WindowHost*, EditorView& v, int) { ToggleComment(v, false); }},
    {cmd::EditBlockComment, cmd::EditBlockComment, [](WindowHost*, EditorView& v, int) { ToggleComment(v, true); }},
    {cmd::EditIndent, cmd::EditOutdent, IndentLines},
    {cmd::BlankTrimTrailing, cmd::BlankSqueeze, [](WindowHost*, EditorView& v, int id) { WhitespaceOp(v, id); }},
    {cmd::SelectAddNext, cmd::SelectAddNext, SelectNextOccurrence},
    {cmd::SelectAllOccurrences, cmd::SelectAllOccurrences, [](WindowHost* f, EditorView& v, int) { SelectAllOccurrences(f, v); }},
    {cmd::SelectSplitIntoLines, cmd::SelectSplitIntoLines, SplitIntoLines},
    {cmd::SelectWord, cmd::SelectWord, SelectWord},
    {cmd::SelectLine, cmd::SelectLine, SelectLine},
    {cmd::SelectParagraph, cmd::SelectParagraph, SelectParagraph},
    {cmd::SearchMatchingBrace, cmd::SearchSelectToBrace, MatchBrace},
    {cmd::MarkStyle1, cmd::MarkClearAll, MarkCommand},
    {cmd::BookmarkToggle, cmd::BookmarkInvert, BookmarkCommand},
    {cmd::FoldAll, cmd::FoldUnfoldAll, FoldAll},
    {cmd::FoldCurrent, cmd::FoldUnfoldCurrent, FoldCurrent},
    {cmd::FoldLevel1, cmd::UnfoldLevel8, FoldLevel},
    {cmd::TextStatistics, cmd::TextStatistics, [](WindowHost* f, EditorView& v, int) { ted::Statistics(f, v); }},
    {cmd::SpellAddWord, cmd::SpellAddWord,
     [](WindowHost* f, EditorView& v, int) {
         if (const std::wstring problem = v.ApplySpellingChoice(-1); !problem.empty() && f)
             f->Notify(problem, EditorView::kSpellingNoticeMs);
     }},
    {cmd::SpellIgnore, cmd::SpellIgnore, [](WindowHost*, EditorView& v, int) { v.ApplySpellingChoice(-2); }},
};

}  // namespace

bool Run(WindowHost* frame, EditorView& view, int id) {
    return RunRow(kRows, frame, view, id) || ted::Run(frame, view, id);
}

}  // namespace text
