#include "text/TextCommands.h"

#include <algorithm>
#include <cstdint>

#include "base/Settings.h"
#include "document/EditorView.h"
#include "shell/CommandTable.h"
#include "shell/Host.h"
#include "text/Bookmarks.h"
#include "text/CaseConversion.h"
#include "text/CommandRows.h"
#include "text/Comments.h"
#include "text/LineLists.h"
#include "text/MarkCommands.h"
#include "text/Statistics.h"
#include "text/TextLines.h"
#include "text/TextTools.h"
#include "text/Whitespace.h"

namespace text {
namespace {

constexpr int kFoldHeader = SC_FOLDLEVELHEADERFLAG;  // 0x2000
constexpr int kFoldNumberMask = SC_FOLDLEVELNUMBERMASK;
constexpr int kFoldBase = SC_FOLDLEVELBASE;  // the level number of top-level lines
constexpr int kMinSplitColumns = 10;
constexpr int kWholeWordMatchCase = SCFIND_WHOLEWORD | SCFIND_MATCHCASE;  // 6

uptr_t U(int64_t value) { return static_cast<uptr_t>(value); }

int64_t CaretLine(const EditorView& view) { return view.Call(SCI_LINEFROMPOSITION, U(view.Call(SCI_GETCURRENTPOS))); }

int64_t LastLine(const EditorView& view) { return std::max<int64_t>(0, view.Call(SCI_GETLINECOUNT) - 1); }

// ---- Lines ----

void Duplicate(WindowHost*, EditorView& view, int) {
    view.Call(view.SelectionEmpty() ? SCI_LINEDUPLICATE : SCI_SELECTIONDUPLICATE);
}

// The selected lines joined as the control joins them; a single line takes the next one with it.
void JoinSelectedLines(WindowHost*, EditorView& view, int) {
    if (view.ReadOnly()) return;
    int64_t start = 0;
    int64_t end = 0;
    LineRange(view, start, end, false);
    const int64_t line = view.Call(SCI_LINEFROMPOSITION, U(start));
    if (line == view.Call(SCI_LINEFROMPOSITION, U(end)))
        end = view.Call(SCI_GETLINEENDPOSITION, U(std::min(line + 1, LastLine(view))));
    view.Call(SCI_SETTARGETRANGE, U(start), end);
    view.Call(SCI_LINESJOIN);
}

// The selected lines broken by the control where they pass the mode's edge column (at least 10
// characters, measured as zeros of the default style).
void SplitSelectedLines(WindowHost* frame, EditorView& view, int) {
    if (view.ReadOnly()) return;
    int64_t start = 0;
    int64_t end = 0;
    LineRange(view, start, end, false);
    view.Call(SCI_SETTARGETRANGE, U(start), end);
    const int edge = TheSettings.Layouts[frame ? frame->Mode() : UiMode::Simple].EdgeColumn;
    const int columns = edge > kMinSplitColumns ? edge : kMinSplitColumns;
    const sptr_t zero = view.Call(SCI_TEXTWIDTH, STYLE_DEFAULT, reinterpret_cast<sptr_t>("0"));
    view.Call(SCI_LINESSPLIT, U(zero * columns));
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

void InsertBelow(WindowHost*, EditorView& view, int) {
    const int64_t end = view.Call(SCI_GETLINEENDPOSITION, U(CaretLine(view)));
    view.SetSel(end, end);
    view.Call(SCI_NEWLINE);
}

// ---- Selections ----

void SelectOccurrences(WindowHost*, EditorView& view, int id) {
    const bool empty = view.SelectionEmpty();
    view.Call(SCI_TARGETWHOLEDOCUMENT);
    view.Call(SCI_SETSEARCHFLAGS, empty ? kWholeWordMatchCase : SCFIND_MATCHCASE);
    if (id == cmd::SelectAddNext) {
        view.Call(SCI_MULTIPLESELECTADDNEXT);
        return;
    }
    if (empty) {
        const uptr_t caret = U(view.Call(SCI_GETCURRENTPOS));
        view.SetSel(view.Call(SCI_WORDSTARTPOSITION, caret, 1), view.Call(SCI_WORDENDPOSITION, caret, 1));
    }
    view.Call(SCI_MULTIPLESELECTADDEACH);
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

void FoldAll(WindowHost*, EditorView& view, int id) {
    view.Call(SCI_COLOURISE, 0, -1);
    view.Call(SCI_FOLDALL, id == cmd::FoldAll ? SC_FOLDACTION_CONTRACT : SC_FOLDACTION_EXPAND);
}

// The fold that holds the caret's line: the line itself when it is a header, else its parent.
void FoldCurrent(WindowHost*, EditorView& view, int id) {
    int64_t line = CaretLine(view);
    view.Call(SCI_COLOURISE, 0, view.Call(SCI_GETLINEENDPOSITION, U(std::min(line + 1, LastLine(view)))));
    if (!(view.Call(SCI_GETFOLDLEVEL, U(line)) & kFoldHeader)) line = view.Call(SCI_GETFOLDPARENT, U(line));
    if (line >= 0)
        view.Call(SCI_FOLDLINE, U(line), id == cmd::FoldCurrent ? SC_FOLDACTION_CONTRACT : SC_FOLDACTION_EXPAND);
}

// Every header of level N (1 the outermost) folded or unfolded; other headers keep their state.
void FoldLevel(WindowHost*, EditorView& view, int id) {
    const bool fold = id <= cmd::FoldLevel8;
    const int level = id - (fold ? cmd::FoldLevel1 : cmd::UnfoldLevel1);
    view.Call(SCI_COLOURISE, 0, -1);
    const int64_t lines = view.Call(SCI_GETLINECOUNT);
    for (int64_t line = 0; line < lines; ++line) {
        const sptr_t flags = view.Call(SCI_GETFOLDLEVEL, U(line));
        if ((flags & kFoldHeader) && (flags & kFoldNumberMask) - kFoldBase == level)
            view.Call(SCI_FOLDLINE, U(line), fold ? SC_FOLDACTION_CONTRACT : SC_FOLDACTION_EXPAND);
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
    {cmd::LineMoveUp, cmd::LineMoveUp, Send<SCI_MOVESELECTEDLINESUP>},
    {cmd::LineMoveDown, cmd::LineMoveDown, Send<SCI_MOVESELECTEDLINESDOWN>},
    {cmd::LineJoin, cmd::LineJoin, JoinSelectedLines},
    {cmd::LineSplit, cmd::LineSplit, SplitSelectedLines},
    {cmd::LineSortAsc, cmd::LineRemoveBlank, LineListCommand},
    {cmd::LineInsertAbove, cmd::LineInsertAbove, InsertAbove},
    {cmd::LineInsertBelow, cmd::LineInsertBelow, InsertBelow},
    {cmd::LineTranspose, cmd::LineTranspose, Send<SCI_LINETRANSPOSE>},
    {cmd::CaseUpper, cmd::CaseRandom, [](WindowHost*, EditorView& v, int id) { ChangeCase(v, id); }},
    {cmd::EditToggleComment, cmd::EditToggleComment, [](WindowHost*, EditorView& v, int) { ToggleComment(v, false); }},
    {cmd::EditBlockComment, cmd::EditBlockComment, [](WindowHost*, EditorView& v, int) { ToggleComment(v, true); }},
    {cmd::EditIndent, cmd::EditIndent, Send<SCI_TAB>},
    {cmd::EditOutdent, cmd::EditOutdent, Send<SCI_BACKTAB>},
    {cmd::BlankTrimTrailing, cmd::BlankSqueeze, [](WindowHost*, EditorView& v, int id) { WhitespaceOp(v, id); }},
    {cmd::SelectAddNext, cmd::SelectAllOccurrences, SelectOccurrences},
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
