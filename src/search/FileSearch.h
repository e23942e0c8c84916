// One file of a Find in Files or Replace in Files run, on the run's worker thread: read, decoded,
// searched line by line, its hits posted to the window, and, when replacing, written back in its own
// encoding through a temporary file. Touches no window and no document.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Regex.h"
#include "search/FindInFiles.h"

// What a run keeps while it goes: the search prepared once, and the counters and lists that its done
// batch carries.
struct FileSearchRun {
    const FindJob* job = nullptr;
    regex::Matcher* matcher = nullptr;  // RegularExpression mode only
    std::wstring needle;                // the text searched for, as the options give it
    std::wstring replacement;
    FindBatch totals;                   // kDone counters and lists
};

// Prepares the run's needle, replacement and expression from the job's options. False when the
// regular expression does not compile.
bool PrepareFileSearch(FileSearchRun& run, std::shared_ptr<const regex::Pattern>& pattern);

// Reads, searches and (when the job replaces) rewrites one file, whose size the caller knows.
void SearchOneFile(FileSearchRun& run, const std::wstring& path, uint64_t size);

// Searches one file's text: every match of the needle (or, with a matcher, of the expression) within
// a line, lines ending as the editor ends them (at LF, at CR, and at CR LF). Fills at most kMaxFileHits hit records and,
// when asked, the replaced text; returns the number of matches, or -1 when the expression gave up on
// a line. The job's cancel flag ends the search early with what was found.
constexpr size_t kMaxFileHits = 5000;
constexpr size_t kHitTextUnits = 20000;
constexpr int64_t kMaxLineMatches = 10000;  // a line counts at most one more than this
int64_t SearchFileText(const FindJob& job, std::wstring_view text, std::vector<FindHit>& hits, std::wstring* replaced,
                       regex::Matcher* matcher, std::wstring_view needle, std::wstring_view replacement);

// Appends the replacement of the matcher's last match in the subject: \0-\9 the groups, "\\" a
// backslash, \a \b \f \n \r \t \v the control characters.
void ExpandRegexReplacement(std::wstring& out, std::wstring_view replacement, std::wstring_view subject,
                            const regex::Matcher& match);

// The first position at or after `from` where the needle starts, or npos: a vectorised scan for the
// needle's first and last units, the units between compared only there.
size_t FindNeedle(std::wstring_view text, size_t from, std::wstring_view needle);
