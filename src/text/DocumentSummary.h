// The Document Summary: a read-only report on the active document (name, file, dates, size,
// encoding, line endings, language and the counts of its text).
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

class EditorView;
class WindowHost;

namespace text {

// View.Summary (1160): the report in the text viewer; nothing when the view shows no document.
void DocumentSummary(WindowHost* frame, EditorView& view);

// The counts of the summary: characters are the bytes that are not UTF-8 continuation bytes; words
// the longest runs of bytes other than space, tab, CR and LF.
struct SummaryCounts {
    uint64_t characters = 0;
    uint64_t words = 0;
};
SummaryCounts CountSummary(std::string_view utf8);

// The file time as "YYYY-MM-DD hh:mm:ss" in the current time zone's local time.
std::wstring LocalTimeText(const FILETIME& time);

// The report on the view's document, one CR LF-ended line per item, labels 16 characters wide;
// empty when the view shows no document.
std::wstring SummaryReport(const EditorView& view);

}  // namespace text
