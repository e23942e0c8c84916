// The format of a CSV document: the character that separates its fields, whether its first record
// names the columns, and the column names. Detected from the first 50 lines (at most 64 KiB) of the
// document, cached per document, and pushed into the lexer properties of the views that show it.
// Everything here runs on the user-interface thread, except DetectDelimiter, which is pure.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class Document;
class EditorView;
class WindowHost;
class LargeFile;

namespace csv {

// A CSV document's format. The default (before any detection) is a comma, no header, no names.
struct Format {
    char delimiter = ',';                  // tab, comma, semicolon or pipe
    bool header = false;                   // the first record names the columns
    std::vector<std::wstring> columnNames; // one display name per column; at least one once detected
    std::string headerText;                // the sample's first line, header or not
};

// Detection looks at no more than this.
constexpr int kSampleLines = 50;
constexpr size_t kSampleBytes = 65536;
// A first-row field longer than this is no column name.
constexpr size_t kMaxHeaderField = 100;
// The cache forgets closed documents only once it holds more entries than this.
constexpr size_t kCacheSizeBeforePruning = 32;
// In large-file mode a longer header line is not handed to the lexer.
constexpr size_t kMaxLexerHeaderText = 4096;
// The caret's column is found by reading at most this many bytes of its line.
constexpr size_t kMaxCaretWalk = size_t{1} << 20;

// The lexer properties of a CSV view.
inline constexpr char kDelimiterProperty[] = "orvane.csv.delimiter";
inline constexpr char kHeaderProperty[] = "orvane.csv.header";
inline constexpr char kHeaderTextProperty[] = "orvane.csv.headertext";

// The line state the CSV lexer writes at the end of each line: 0 outside quotes; inside a quoted
// field bit 0, the field's column in bits 1 to 20 (capped), and bit 21 for a line of the header row.
constexpr int kLineInQuotes = 1;
constexpr int kLineColumnShift = 1;
constexpr int kLineColumnMax = 0xFFFFF;
constexpr int kLineHeaderRow = 1 << 21;

// The cached detection of one document. The key fields tell whether the document is still the one
// (and in the state) the format was detected for: a pointer can be reused by a later document.
struct FormatCacheEntry {
    int docId = -1;
    void* sciDoc = nullptr;
    int64_t changeCount = 0;  // when the sample was last compared
    const LargeFile* largeFile = nullptr;
    char delimiterOverride = 0;
    std::wstring path;
    std::string sample;  // the text the format was detected from
    Format format;
};
// The process-wide cache, by document.
std::unordered_map<const Document*, FormatCacheEntry>& FormatCache();

// The text detection reads: from the file in large-file mode; else from the given view when it shows
// the document, from the first window pane that shows it, or through the worker host's view.
std::string SampleText(Document& doc, EditorView* view);
// The view's first 50 lines, or its first 64 KiB cut after the last line feed (or, in one long line,
// at a character boundary).
std::string SampleFromView(EditorView& view);
// The first 64 KiB of the document's file decoded with its encoding, cut after the last line feed
// when the file is longer; empty without a path or when the file cannot be read.
std::string SampleFromFile(const Document& doc);

// The candidate (tab, '|', ';', ',') on whose count the most records of the first 50 lines agree;
// ties go to the earlier candidate, and ',' when no record holds any. Pure.
char DetectDelimiter(std::string_view sample);
// Whether row 0 names the columns: distinct short names that are no numbers or dates, and a name over
// at least one column whose values are all numbers or dates, when there are such columns.
bool DetectHeader(const std::vector<std::vector<std::string>>& rows);
// The format of a sample with that delimiter.
Format BuildFormat(std::string_view sample, char delimiter);

// The document's format, from the cache while the document and its first lines are unchanged.
// The reference stays valid while the document is open; its contents change with a new detection.
// The view, when given, is preferred for reading the sample.
const Format& FormatFor(Document* doc, EditorView* view);

// Pushes the format into the view's lexer properties; true when any of them changed.
bool SetLexerProperties(EditorView& view, Document& doc, const Format& format);
// Sets the property only when its value differs, and then notes the change.
void SetPropertyIfChanged(EditorView& view, const char* key, std::string_view value, bool& changed);

// A window and one of its pane views.
using PaneView = std::pair<WindowHost*, EditorView*>;
// Every pane view that shows the document and has a window: windows in order, panes in order.
std::vector<PaneView> ViewsShowing(Document* doc);

// Fixes the document's delimiter (0: detect again), detects its format again, pushes it into every
// view that shows the document with its own lexer, and refreshes those views, their windows' filter
// bars and status bars.
void SetDelimiter(Document* doc, char delimiter);

// How this module reaches the windows, which live in a layer above it. The application fills it in
// when the program starts; until then no window shows anything.
struct WindowAccess {
    // Every pane view of every window, windows in order, panes in order.
    std::vector<PaneView> (*paneViews)() = nullptr;
    // Refreshes the window's status bar.
    void (*updateStatus)(WindowHost* window) = nullptr;
};
void SetWindowAccess(const WindowAccess& access);

}  // namespace csv
