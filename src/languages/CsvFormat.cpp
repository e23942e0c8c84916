/*
 * Guesses the delimiter, header row and column names of a delimited text document from its first
 * lines and hands them to the lexer. FormatFor is the way in: on a miss or a changed sample it
 * runs SampleText, DelimiterFor and BuildFormat and stores the result in FormatCache. SetDelimiter
 * writes the override into the document first, so that the same path yields a new format, and then
 * pushes it to the views. The cache and the window callbacks are shared without locks. The caret
 * function at the end reads the line states that the lexer leaves behind.
 */
#include "languages/CsvFormat.h"

#include <windows.h>

#include <scintilla/Scintilla.h>

#include <algorithm>

#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "languages/CsvFields.h"
#include "languages/CsvValues.h"
#include "search/Filter.h"

namespace csv {
namespace {

constexpr char kQuote = '"';

constinit WindowAccess windows;

// UTF-8 continuation bytes have the top bits 10: in C3 A9 the second byte matches, the lead byte
// does not.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::string_view TrimBlanks(std::string_view text, char delimiter) {
    while (!text.empty() && IsBlank(text.front(), delimiter)) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back(), delimiter)) text.remove_suffix(1);
    return text;
}

// How many records of the first 50 lines agree on the most common non-zero count of the candidate.
int DelimiterScore(std::string_view s, char c) {
    std::vector<int> counts;  // per record holding c
    bool inQuotes = false, atFieldStart = true;
    int n = 0, lines = 0;
    size_t i = 0;
    while (i < s.size() && lines < kSampleLines) {
        const char b = s[i];
        if (inQuotes) {
            if (b == kQuote) {
                // A doubled quote is one literal quote, so both bytes are skipped and the field
                // stays open.
                if (i + 1 < s.size() && s[i + 1] == kQuote) {
                    i += 2;
                    continue;
                }
                inQuotes = false;
            } else if (b == '\n') {
                // Lines inside a quoted field use up the line limit too, so an unclosed quote
                // cannot stretch the scan past it.
                ++lines;  // the record goes on
            }
            ++i;
            continue;
        }
        if (b == '\r' || b == '\n') {
            // CR LF is one break; counted as two, it would use up the line limit twice as fast.
            i += (b == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
            // Records without the candidate cast no vote, so blank lines and titles do not compete
            // with the data.
            if (n > 0) counts.push_back(n);
            n = 0;
            atFieldStart = true;
            ++lines;
            continue;
        }
        if (b == c) ++n;
        inQuotes = OpensQuotes(b, c, atFieldStart);
        ++i;
    }
    // The last record may lack a line break. It counts only when the sample was read to its end
    // outside quotes, as the count of a record still open is incomplete.
    if (i >= s.size() && !inQuotes && n > 0) counts.push_back(n);

    // Sorting puts equal counts side by side, so the longest run is the score: 2, 2, 3, 2 becomes
    // 2, 2, 2, 3 and scores 3.
    std::sort(counts.begin(), counts.end());
    int best = 0;
    for (size_t k = 0; k < counts.size();) {
        size_t run = k;
        while (run < counts.size() && counts[run] == counts[k]) ++run;
        best = std::max(best, static_cast<int>(run - k));
        k = run;
    }
    return best;
}

bool IsNumberOrDate(std::string_view value) {
    return ParseNumber(value) || ParseDate(value, true) || ParseDate(value, false);
}

// Whether the document is the one, in the state, that the entry was filled for.
bool SameKey(const FormatCacheEntry& e, const Document& doc) {
    // The change count is left out because FormatFor checks it separately: an edit outside the
    // sample leaves the format valid.
    return e.docId == doc.id && e.sciDoc == doc.sciDoc && e.largeFile == doc.largeFile.get() &&
           e.delimiterOverride == doc.csvDelimiter && e.path == doc.path;
}

bool IsOpen(const Document* doc, int id) {
    // The pointer is only compared, never followed, since the document may be gone. The id then
    // rejects a later document at the same address.
    for (const auto& open : OpenDocuments())
        if (open.get() == doc && open->id == id) return true;
    return false;
}

// An explicit choice beats the file extension, which beats the content: a .psv file gets '|' even
// when its text holds only commas.
char DelimiterFor(const Document& doc, std::string_view sample) {
    if (doc.csvDelimiter) return doc.csvDelimiter;
    std::wstring ext = FileExtension(doc.path);
    if (ext == L"tsv" || ext == L"tab") return '\t';
    if (ext == L"psv") return '|';
    return DetectDelimiter(sample);
}

std::string PropertyValue(EditorView& view, const char* key) {
    auto length = view.Call(SCI_GETPROPERTY, reinterpret_cast<uptr_t>(key), 0);
    // Without a buffer, Scintilla returns the length without the terminator. The second call
    // writes the terminator too, hence the extra byte that the last resize drops.
    if (length <= 0) return {};
    std::string value(static_cast<size_t>(length) + 1, '\0');
    view.Call(SCI_GETPROPERTY, reinterpret_cast<uptr_t>(key), reinterpret_cast<sptr_t>(value.data()));
    value.resize(static_cast<size_t>(length));
    return value;
}

}  // namespace

// An unordered_map does not move its elements when it grows, so a Format reference from FormatFor
// outlives the adding of other documents; only erasing its entry ends it.
std::unordered_map<const Document*, FormatCacheEntry>& FormatCache() {
    static std::unordered_map<const Document*, FormatCacheEntry> cache;
    return cache;
}

void SetWindowAccess(const WindowAccess& access) { windows = access; }

std::string SampleFromView(EditorView& view) {
    const auto lines = view.Call(SCI_GETLINECOUNT);
    auto end = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(std::min<sptr_t>(lines, kSampleLines)));
    if (end < 0) end = view.Call(SCI_GETLENGTH);
    if (static_cast<size_t>(end) <= kSampleBytes) return view.TextRange(0, end);

    // One byte more than the sample tells whether the cut falls inside a character.
    std::string sample = view.TextRange(0, static_cast<int64_t>(kSampleBytes) + 1);
    // The search starts at the last byte within the limit, so the extra byte can never be the line
    // feed that is kept.
    size_t cut = sample.rfind('\n', kSampleBytes - 1);
    if (cut != sample.npos) {
        sample.resize(cut + 1);
    } else {
        // If a three-byte character starts at 65535, the byte at 65536 is a continuation byte, so
        // the cut moves back to 65535 and drops the whole character.
        cut = kSampleBytes;
        while (cut > 0 && IsContinuationByte(sample[cut])) --cut;
        sample.resize(cut);
    }
    return sample;
}

std::string SampleFromFile(const Document& doc) {
    if (doc.path.empty()) return {};
    std::string bytes;
    if (!ReadWholeFile(doc.path, bytes, nullptr, kSampleBytes)) return {};
    // A read that fills the limit may have stopped inside a line or a character, so the tail after
    // the last line feed is not used.
    const bool full = bytes.size() == kSampleBytes;
    std::string text;
    DecodeBytes(std::move(bytes), doc.encoding, text);
    if (full) {
        size_t cut = text.rfind('\n');
        // Without a line feed nothing is kept, and detection by content then falls back to a
        // comma.
        text.resize(cut == text.npos ? 0 : cut + 1);
    }
    return text;
}

std::string SampleText(Document& doc, EditorView* view) {
    if (doc.largeFile) return SampleFromFile(doc);
    // The view is asked which document it holds at this moment; one that shows another document
    // would give the wrong text.
    if (view && view->directFunction && reinterpret_cast<void*>(view->Call(SCI_GETDOCPOINTER)) == doc.sciDoc)
        return SampleFromView(*view);
    if (auto views = ViewsShowing(&doc); !views.empty()) return SampleFromView(*views.front().second);

    EditorView& host = WorkerHost();
    if (!host.directFunction || !doc.sciDoc) return {};
    auto shown = host.Call(SCI_GETDOCPOINTER);
    if (reinterpret_cast<void*>(shown) == doc.sciDoc) return SampleFromView(host);
    // Keep the host's own document alive while it is switched away.
    host.Call(SCI_ADDREFDOCUMENT, 0, shown);
    host.Call(SCI_SETDOCPOINTER, 0, reinterpret_cast<sptr_t>(doc.sciDoc));
    std::string sample = SampleFromView(host);
    // The host gets its document back before the extra reference is dropped, so at no point is it
    // without an owner. Leaving out the release would keep it in memory for good.
    host.Call(SCI_SETDOCPOINTER, 0, shown);
    host.Call(SCI_RELEASEDOCUMENT, 0, shown);
    return sample;
}

char DetectDelimiter(std::string_view sample) {
    char best = ',';
    int bestScore = 0;
    // Each candidate needs its own pass, because where a quoted field may open depends on the
    // delimiter. With three lines of "a;b,c", ';' and ',' both score 3 and ';' stays, as only a
    // higher score replaces it.
    for (char c : {'\t', '|', ';', ','}) {
        int score = DelimiterScore(sample, c);
        if (score > bestScore) {
            best = c;
            bestScore = score;
        }
    }
    return best;
}

bool DetectHeader(const std::vector<std::vector<std::string>>& rows) {
    if (rows.empty() || rows[0].empty()) return false;
    const auto& names = rows[0];
    std::vector<std::wstring> seen;
    for (const std::string& name : names) {
        // Empty names are passed over, so several unnamed columns are not taken for duplicates.
        if (name.empty()) continue;
        if (name.size() > kMaxHeaderField || IsNumberOrDate(name)) return false;
        // Names that differ only in case count as the same, so "ID" next to "id" rules out a
        // header.
        std::wstring folded = Lower(ToWide(name));
        if (std::find(seen.begin(), seen.end(), folded) != seen.end()) return false;
        seen.push_back(std::move(folded));
    }
    if (seen.empty()) return false;
    // With no data rows to compare, the names alone decide.
    if (rows.size() < 2) return true;

    // Rows "city, size" and "Oslo, 31" give one typed column with a name: header. With an empty
    // name over the 31, typed is 1 and typedNamed 0: no header. If no column is typed, the first
    // row is accepted as names.
    int typed = 0, typedNamed = 0;
    for (size_t j = 0; j < names.size(); ++j) {
        bool anyValue = false, allTyped = true;
        for (size_t r = 1; r < rows.size() && allTyped; ++r) {
            // Missing and empty cells say nothing about a column's type; a column with no values
            // at all is not typed.
            if (j >= rows[r].size() || rows[r][j].empty()) continue;
            anyValue = true;
            allTyped = IsNumberOrDate(rows[r][j]);
        }
        if (anyValue && allTyped) {
            ++typed;
            if (!names[j].empty()) ++typedNamed;
        }
    }
    return typed == 0 || typedNamed > 0;
}

Format BuildFormat(std::string_view sample, char delimiter) {
    std::vector<std::vector<std::string>> rows;
    const auto records = SplitRecords(sample, delimiter);
    for (size_t k = 0; k < records.size() && rows.size() < kSampleLines; ++k) {
        std::string_view text = sample.substr(records[k].start, records[k].end - records[k].start);
        if (TrimBlanks(text, delimiter).empty()) {
            // A blank first record stays as an empty row, which makes DetectHeader answer no.
            // Dropped, it would let the second record pass for the header.
            if (k == 0) rows.emplace_back();
            continue;
        }
        rows.push_back(SplitLine(text, delimiter));
    }

    Format format;
    format.delimiter = delimiter;
    format.header = DetectHeader(rows);
    // Starting from 1 gives even an empty sample one column; otherwise the widest row decides.
    size_t columns = 1;
    for (const auto& row : rows) columns = std::max(columns, row.size());
    for (size_t i = 0; i < columns; ++i) {
        std::wstring name;
        if (format.header && i < rows[0].size()) {
            std::string value = rows[0][i];
            // A quoted name can span lines, but a display name has to fit on one.
            std::replace(value.begin(), value.end(), '\r', ' ');
            std::replace(value.begin(), value.end(), '\n', ' ');
            name = ToWide(value);
        }
        // The global Format function, not the struct of this namespace. Numbers start at 1, so an
        // unnamed third column becomes "Column 3".
        if (name.empty()) name = ::Format(L"Column {0}", i + 1);
        format.columnNames.push_back(std::move(name));
    }
    format.headerText = sample.substr(0, sample.find_first_of("\r\n"));
    return format;
}

const Format& FormatFor(Document* doc, EditorView* view) {
    static const Format kNoDocument;
    if (!doc) return kNoDocument;
    auto& cache = FormatCache();
    auto it = cache.find(doc);
    std::string sample;
    bool sampled = false;
    if (it == cache.end()) {
        // Pruning runs before the new entry is added, so it cannot remove that entry or invalidate
        // its iterator.
        if (cache.size() > kCacheSizeBeforePruning)
            std::erase_if(cache, [](const auto& item) { return !IsOpen(item.first, item.second.docId); });
        it = cache.emplace(doc, FormatCacheEntry{}).first;
    } else if (SameKey(it->second, *doc)) {
        FormatCacheEntry& entry = it->second;
        if (entry.changeCount == doc->changeCount) return entry.format;
        // An edit: detect again only when it reached the sample.
        sample = SampleText(*doc, view);
        sampled = true;
        if (sample == entry.sample) {
            // Noting the new count lets the next call return without reading the sample again.
            entry.changeCount = doc->changeCount;
            return entry.format;
        }
    }

    FormatCacheEntry& entry = it->second;
    // Also reached when the key differs, in which case the old entry is overwritten in place. A
    // sample already read for the comparison is reused.
    entry.sample = sampled ? std::move(sample) : SampleText(*doc, view);
    entry.format = BuildFormat(entry.sample, DelimiterFor(*doc, entry.sample));
    entry.docId = doc->id;
    entry.sciDoc = doc->sciDoc;
    entry.changeCount = doc->changeCount;
    entry.largeFile = doc->largeFile.get();
    entry.delimiterOverride = doc->csvDelimiter;
    entry.path = doc->path;
    return entry.format;
}

void SetPropertyIfChanged(EditorView& view, const char* key, std::string_view value, bool& changed) {
    if (PropertyValue(view, key) == value) return;
    // A string_view need not end in a zero byte, which Scintilla expects, so the value is copied.
    // The flag is set but never cleared, which lets one flag collect the result of several calls.
    std::string text(value);
    view.Call(SCI_SETPROPERTY, reinterpret_cast<uptr_t>(key), reinterpret_cast<sptr_t>(text.c_str()));
    changed = true;
}

bool SetLexerProperties(EditorView& view, Document& doc, const Format& format) {
    // Only a window into a large file needs the header line to know its header row; a longer line
    // than the lexer keeps becomes a value that no line reads.
    std::string headerText;
    if (doc.largeFile && format.header)
        headerText = format.headerText.size() > kMaxLexerHeaderText ? std::string(1, '\x01') : format.headerText;
    bool changed = false;
    SetPropertyIfChanged(view, kDelimiterProperty, std::string(1, format.delimiter), changed);
    SetPropertyIfChanged(view, kHeaderTextProperty, headerText, changed);
    SetPropertyIfChanged(view, kHeaderProperty, format.header ? "1" : "0", changed);
    return changed;
}

std::vector<PaneView> ViewsShowing(Document* doc) {
    std::vector<PaneView> views;
    // Before the callbacks are set the list is empty, and SampleText goes on to the worker host.
    if (!doc || !windows.paneViews) return views;
    for (const PaneView& pane : windows.paneViews())
        if (pane.second->doc == doc && pane.second->hwnd && IsWindow(pane.second->hwnd)) views.push_back(pane);
    return views;
}

void SetDelimiter(Document* doc, char delimiter) {
    if (!doc) return;
    // Has to come before FormatFor: the changed override makes SameKey fail and so forces a new
    // detection.
    doc->csvDelimiter = delimiter;
    const Format& format = FormatFor(doc, nullptr);
    const auto views = ViewsShowing(doc);
    if (doc->lexedLanguage == doc->language)
        for (const auto& [window, view] : views) SetLexerProperties(*view, *doc, format);
    // A window that shows the document in two panes is listed once, so its filter and status bar
    // are refreshed once.
    std::vector<WindowHost*> shown;
    for (const auto& [window, view] : views) {
        InvalidateRect(view->hwnd, nullptr, FALSE);
        if (std::find(shown.begin(), shown.end(), window) == shown.end()) shown.push_back(window);
    }
    for (WindowHost* window : shown) {
        filter::Refresh(window);
        if (windows.updateStatus) windows.updateStatus(window);
    }
}

}  // namespace csv

size_t EditorView::CsvColumnAtCaret(char delimiter) const {
    const auto caret = Call(SCI_GETCURRENTPOS);
    const auto line = Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(caret));
    const auto lineStart = Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
    size_t column = 0;
    bool inQuotes = false;
    // A line that begins inside a quoted field takes its column from the lexer's state of the line
    // before, once the lexer has got that far.
    if (line >= 1 && Call(SCI_GETENDSTYLED) >= lineStart) {
        const auto state = static_cast<int>(Call(SCI_GETLINESTATE, static_cast<uptr_t>(line - 1)));
        if (state & csv::kLineInQuotes) {
            inQuotes = true;
            // A state of 7 is binary 111: bit 0 says in quotes, and 7 >> 1 leaves column 3. The
            // mask strips the header bit.
            column = static_cast<size_t>((state >> csv::kLineColumnShift) & csv::kLineColumnMax);
        }
    }
    const auto length = std::min<sptr_t>(caret - lineStart, static_cast<sptr_t>(csv::kMaxCaretWalk));
    if (length <= 0) return column;
    // The pointer leads into Scintilla's own buffer and holds only until the text changes, so the
    // loop makes no calls to the view.
    const char* bytes = reinterpret_cast<const char*>(Call(SCI_GETRANGEPOINTER, static_cast<uptr_t>(lineStart), length));
    if (!bytes) return column;
    bool atFieldStart = !inQuotes;
    for (sptr_t i = 0; i < length; ++i) {
        const char c = bytes[i];
        if (inQuotes) {
            if (c == '"') {
                if (i + 1 < length && bytes[i + 1] == '"') ++i;
                else inQuotes = false;
            }
        } else {
            // Columns count from 0: with the caret behind the second comma of "a,b,c" the result
            // is 2.
            if (c == delimiter) ++column;
            inQuotes = csv::OpensQuotes(c, delimiter, atFieldStart);
        }
    }
    return column;
}
