// The process-wide find options and the search inside one editing view. Every find, replace, count
// and mark works from TheSearchOptions; the view operations search with the editing control's own
// target search (literal, whole word and case are the control's; regular expressions run on the
// program's PCRE2 wrapper through the control's own-regex hook), and add the order of the searches,
// wrap-around, the stepping over empty matches, in-selection ranges, the replace-all cap, and the
// line where a regular expression was too complex for the engine.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class EditorView;
class WindowHost;
namespace regex {
class Pattern;
}

enum class SearchMode : int { Normal = 0, Extended = 1, RegularExpression = 2 };

// What to search for and how. The texts are UTF-8, as the editing control takes them.
struct SearchOptions {
    std::string what;  // the find text as typed
    std::string with;  // the replace text as typed
    bool matchCase = false;
    bool wholeWord = false;
    bool wrap = true;  // a search that reaches the end (or start) goes on from the other end
    bool inSelection = false;  // count, replace all and mark work inside the selection only
    SearchMode mode = SearchMode::Normal;

    // The text searched for: `what` with its escapes decoded in Extended mode, else as typed.
    std::string Pattern() const;
    // The text put in: `with` decoded in Extended mode, else as typed (in RegularExpression mode the
    // control fills in its group references).
    std::string ReplacementText() const;
    // The editing control's search flags (SCI_SETSEARCHFLAGS) for these options.
    int ControlFlags() const;
};

// The one record of the process. The saved "Find" switches do not start it: they start the Find
// dialog's boxes, which write them here when the dialog is first read.
extern SearchOptions TheSearchOptions;
// The Find in Files folder and filter texts last read from the Find dialog.
extern std::wstring FindFolder;
extern std::wstring FindFilters;

// The histories are the settings' lists FindHistory, ReplaceHistory, DirHistory (the folders) and
// FilterHistory (base/Settings.h), newest first. PushHistory puts a non-empty text at the front,
// drops every equal entry (compared exactly) and keeps at most 20 entries.
constexpr size_t kHistoryMax = 20;
void PushHistory(std::vector<std::wstring>& history, std::wstring_view text);

// Decodes the Extended escapes: \0 \\ \n \r \t, \x + 1-2 hex digits, \u + 1-4 hex digits, \d + 1-3
// decimal digits and \o + 1-3 octal digits (each a code point written as UTF-8), \b + 1-8 binary
// digits (one raw byte); any other backslash is kept with the byte after it, a last backslash is kept.
std::string DecodeExtended(std::string_view text);

// ---- Search in a view ----
// Positions are the control's byte positions. A stop line is the 0-based line on which the engine
// gave up on a regular expression, -1 when it did not, kStoppedWithEsc when the user stopped the
// operation (SearchWatch) before it went through the text; callers pass -1 in and read it afterwards.
// Find, count, replace all and mark run under the thread's SearchWatch, or one of their own.
constexpr int64_t kStoppedWithEsc = -2;
// SearchRange's answer when the user stopped the search.
constexpr int64_t kSearchStopped = -3;

using SearchRangeList = std::vector<std::pair<int64_t, int64_t>>;

// One target search from start to end (start after end searches backwards): the match start, -1 for
// none, -2 when the control reported a regular-expression failure. The match is the control's target.
// notEmptyAtStart: a forward regular-expression search after an empty match at start, which must
// not find that empty match again (a longer match there comes first, then what follows).
int64_t SearchInTarget(EditorView& view, std::string_view pattern, int64_t start, int64_t end,
                       bool notEmptyAtStart = false);
// SearchInTarget that tells an invalid expression (-2) from one the engine gave up on for a line (-1
// with the stop line set to the first such line in search direction, found by bisection), and from a
// search the user stopped (kSearchStopped, the stop line set to kStoppedWithEsc).
int64_t SearchRange(EditorView& view, std::string_view pattern, int64_t a, int64_t b, int64_t& stopLine,
                    bool notEmptyAtStart = false);
// SearchRange in pieces of whole lines of about a mebibyte, with the thread's SearchWatch looking up
// between them (unless a match may hold a line break: a text with one, searched in one piece).
int64_t SearchInPieces(EditorView& view, std::string_view pattern, int64_t a, int64_t b, int64_t& stopLine,
                       bool notEmptyAtStart = false);
// The ranges a count, replace all or mark works on: the selections (sorted, non-empty ones) when asked
// and something is selected, else the whole text.
SearchRangeList SearchRanges(EditorView& view, bool inSelection);

// How the matches of a search of the view can be found in its bytes held apart from the control (read
// straight from its buffer, or copied out), each just where the control's own search finds it: Bytes,
// a text matched case for case, byte for byte over the whole text; Lines, every other search the control
// makes through the program's expression hook, line by line (a line ends at CR, LF or CR LF, and a match
// never spans a line break) with that pattern (a literal text quoted). Control: only the control can
// make it, as the view's lines may end in other ways too, or a literal text holds a line break and folds
// case or wants whole words. invalid: the regular expression does not compile.
struct TextSearch {
    enum Kind { Control, Bytes, Lines };
    Kind kind = Control;
    std::shared_ptr<const regex::Pattern> pattern;  // Lines
    bool invalid = false;
};
TextSearch PrepareTextSearch(const EditorView& view, const SearchOptions& options);

// Finds and selects the next (or previous) match from the selection, wrapping when asked (with the
// active window's wrap notice). False when nothing was found: then a beep unless quiet, and the
// reason (invalid expression, stopped line; empty for plain "not found") in message when given.
bool FindNextInView(EditorView& view, const SearchOptions& options, bool backward, bool wrap, bool quiet,
                    std::wstring* message = nullptr);
// The matches in the view (TheSearchOptions), -1 for an invalid expression.
int64_t CountInView(EditorView& view, bool inSelection, int64_t& stopLine);
// The Find dialog's Replace step: replaces the selection when it is exactly the next match, then
// selects the following match (quietly, wrapping as TheSearchOptions says).
bool ReplaceInView(EditorView& view, std::wstring* message = nullptr);
// Replaces every match as one undo step, at most kReplaceCap of them; 0 in a read-only document, -1
// for an invalid expression. A run that stopped on a line returns what it replaced before.
constexpr int64_t kReplaceCap = 50'000'000;
int64_t ReplaceAllInView(EditorView& view, bool inSelection, int64_t& stopLine);
// Marks every match with the find-mark indicator (and bookmarks its line when asked); the count, -1
// for an invalid expression. Marks already there stay.
int64_t MarkAllInView(EditorView& view, bool bookmark, bool inSelection, int64_t& stopLine);
// Removes the find marks; bookmarks stay.
void ClearFindMarks(EditorView& view);

// What a replace all in the open documents of a window did.
struct ReplaceTotals {
    int64_t replacements = 0;
    int changedDocs = 0;
    int stoppedDocs = 0;
    int64_t firstStopLine = -1;
    std::wstring firstStopName;  // the display name of the first document that stopped
    bool invalid = false;
    bool hitCap = false;
    bool stopped = false;  // stopped with Esc: the documents after the one it was in were not visited
};
// Replace all in every document of the window that is not read-only, through the worker host's view.
ReplaceTotals ReplaceAllInOpenDocs(WindowHost* window);

// The base text, or the base text followed by the sentence that says where the regular expression
// stopped: for one document without a name, for one named document, or for count documents; or the
// sentence that says the user stopped it (stop line kStoppedWithEsc).
std::wstring StopNote(std::wstring_view base, int64_t stopLine, std::wstring_view name, int count);

// The editing control's find-mark indicator and bookmark marker.
constexpr int kFindMarkIndicator = 8;
constexpr int kBookmarkMarker = 20;

// Test seam: replaces MessageBeep for the failed-search beep; null restores it.
void SetSearchBeepForTests(void (*beep)(unsigned type));
