#include "search/FileSearch.h"

#include <windows.h>

#include <emmintrin.h>

#include <algorithm>

#include "base/SafeWrite.h"
#include "base/Text.h"
#include "document/Encoding.h"

namespace {

constexpr size_t kNone = std::wstring_view::npos;

// ---- Vectorised scans over UTF-16 units ----

int UnitMask(const wchar_t* p, __m128i unit) {
    return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), unit));
}

// The first unit c in [from, size), or size.
size_t FindUnit(std::wstring_view text, size_t from, wchar_t c) {
    const wchar_t* data = text.data();
    const size_t size = text.size();
    const __m128i unit = _mm_set1_epi16(static_cast<short>(c));
    size_t i = from;
    for (; i + 16 <= size; i += 16) {
        const int low = UnitMask(data + i, unit), high = UnitMask(data + i + 8, unit);
        if (low | high) return i + (low ? __builtin_ctz(low) : 16 + __builtin_ctz(high)) / 2;
    }
    for (; i < size; ++i)
        if (data[i] == c) return i;
    return size;
}

// Lines end as the editor ends them: at LF, at CR, and at CR LF, which is one break.

// The first CR or LF in [from, size), or size.
size_t FindLineBreak(std::wstring_view text, size_t from) {
    const wchar_t* data = text.data();
    const size_t size = text.size();
    const __m128i lf = _mm_set1_epi16(L'\n'), cr = _mm_set1_epi16(L'\r');
    size_t i = from;
    for (; i + 8 <= size; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(units, lf), _mm_cmpeq_epi16(units, cr)));
        if (mask) return i + __builtin_ctz(mask) / 2;
    }
    for (; i < size; ++i)
        if (data[i] == L'\n' || data[i] == L'\r') return i;
    return size;
}

// Whether a line break ends at i: an LF, or a CR that no LF follows.
bool BreakEndsAt(std::wstring_view text, size_t i) {
    return text[i] == L'\n' || (text[i] == L'\r' && (i + 1 >= text.size() || text[i + 1] != L'\n'));
}

// The line breaks that end in [from, to) (an LF, or a CR that no LF follows, looked at past `to` too),
// and where the last of them ends (kNone when there is none).
int64_t CountLineBreaks(std::wstring_view text, size_t from, size_t to, size_t& last) {
    const wchar_t* data = text.data();
    const __m128i lf = _mm_set1_epi16(L'\n'), cr = _mm_set1_epi16(L'\r');
    int64_t count = 0;
    last = kNone;
    size_t i = from;
    // Eight units and the one after them at a time.
    for (; i + 8 <= to && i + 9 <= text.size(); i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
        const __m128i ends = _mm_or_si128(_mm_cmpeq_epi16(units, lf),
                                          _mm_andnot_si128(_mm_cmpeq_epi16(next, lf), _mm_cmpeq_epi16(units, cr)));
        const int mask = _mm_movemask_epi8(ends);
        if (!mask) continue;
        count += __builtin_popcount(mask) / 2;
        last = i + (31 - __builtin_clz(mask)) / 2;
    }
    for (; i < to; ++i)
        if (BreakEndsAt(text, i)) {
            ++count;
            last = i;
        }
    return count;
}

// Where the content of the line that holds `at` ends: the start of the line break at or after it (the
// CR of a CR LF, also when `at` is its LF), or the text's end.
size_t ContentEndFrom(std::wstring_view text, size_t at) {
    const size_t found = FindLineBreak(text, at);
    return found < text.size() && found > 0 && text[found] == L'\n' && text[found - 1] == L'\r' ? found - 1 : found;
}

// UTF-8 bytes of the UTF-16 units (a surrogate pair gives 4).
int64_t Utf8Length(std::wstring_view units) {
    int64_t bytes = 0;
    for (wchar_t c : units) bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : (c >= 0xD800 && c <= 0xDFFF) ? 2 : 3;
    return bytes;
}

// A copy of the text with A-Z lowered and nothing else changed, in a buffer reused per thread.
std::wstring_view AsciiLowered(std::wstring_view text, std::wstring& buffer) {
    buffer.assign(text);
    for (wchar_t& c : buffer)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
    return buffer;
}

// The needle as a pattern that finds it as it stands (regex::Quote), for literal searches that fold
// case beyond ASCII or want whole words: made once per thread for each needle and its options.
regex::Matcher* QuotedNeedle(std::wstring_view needle, bool matchCase, bool wholeWord) {
    struct Made {
        std::wstring needle;
        bool matchCase = false, wholeWord = false;
        std::unique_ptr<regex::Matcher> matcher;
    };
    thread_local Made made;
    if (!made.matcher || made.needle != needle || made.matchCase != matchCase || made.wholeWord != wholeWord) {
        made.matcher.reset();
        auto pattern = regex::Pattern::Compile(std::wstring_view(regex::Quote(needle)),
                                               {.ignoreCase = !matchCase, .wholeWord = wholeWord});
        if (!pattern) return nullptr;
        made = {std::wstring(needle), matchCase, wholeWord, std::make_unique<regex::Matcher>(std::move(pattern))};
    }
    return made.matcher.get();
}

// Records the hits of one text: the line of each hit, its text cut to kHitTextUnits units as UTF-8
// (made once per line) and the hit's UTF-8 offsets, counted on from the previous hit of the line.
class HitRecorder {
public:
    HitRecorder(std::wstring_view text, std::vector<FindHit>& hits) : text_(text), hits_(hits) {}

    bool Full() const { return hits_.size() >= kMaxFileHits; }

    // A hit [start, end) of the text on the line that begins at lineStart and has content up to contentEnd.
    void Add(int64_t line, size_t lineStart, size_t contentEnd, size_t start, size_t end) {
        if (Full()) return;
        if (line != line_ || hits_.empty()) {
            line_ = line;
            size_t cut = std::min(contentEnd - lineStart, kHitTextUnits);
            if (cut == kHitTextUnits && cut < contentEnd - lineStart &&
                text_[lineStart + cut - 1] >= 0xD800 && text_[lineStart + cut - 1] <= 0xDBFF)
                --cut;  // never half a surrogate pair
            lineText_ = ToUtf8(text_.substr(lineStart, cut));
            at_ = lineStart;
            atBytes_ = 0;
        }
        FindHit hit;
        hit.line = line;
        hit.text = lineText_;
        hit.start = atBytes_ + Utf8Length(text_.substr(at_, start - at_));
        hit.end = hit.start + Utf8Length(text_.substr(start, end - start));
        at_ = start;
        atBytes_ = hit.start;
        hits_.push_back(std::move(hit));
    }

private:
    std::wstring_view text_;
    std::vector<FindHit>& hits_;
    int64_t line_ = -1;
    std::string lineText_;
    size_t at_ = 0;
    int64_t atBytes_ = 0;
};

int64_t SearchLiteral(const FindJob& job, std::wstring_view text, std::vector<FindHit>& hits, std::wstring* replaced,
                      std::wstring_view needle, std::wstring_view replacement) {
    // A line holds no line break, so a needle with one is never within a line.
    if (needle.empty() || needle.find_first_of(L"\r\n") != kNone) return 0;
    // Case is folded and words are found as a pattern does it: by the pattern of the needle itself,
    // unless folding A-Z is all it takes.
    const bool matchCase = job.options.matchCase;
    regex::Matcher* quoted = nullptr;
    if (job.options.wholeWord || (!matchCase && !regex::AsciiFoldingSuffices(needle))) {
        quoted = QuotedNeedle(needle, matchCase, job.options.wholeWord);
        if (!quoted) return 0;
    }
    thread_local std::wstring lowered, loweredNeedle;
    const std::wstring_view hay = !matchCase && !quoted ? AsciiLowered(text, lowered) : text;
    if (!matchCase && !quoted) needle = AsciiLowered(needle, loweredNeedle);
    // The next match at or after `at`: its start (kNone when there is none) and its end.
    auto next = [&](size_t at, size_t& end) {
        if (quoted) {
            if (quoted->Find(text, at) != regex::Result::Match) return kNone;
            end = static_cast<size_t>(quoted->Group(0).end);
            return static_cast<size_t>(quoted->Group(0).start);
        }
        const size_t found = FindNeedle(hay, at, needle);
        end = found + needle.size();
        return found;
    };
    HitRecorder recorder(text, hits);
    int64_t count = 0;
    int64_t line = 0;        // the line of `counted`
    size_t lineStart = 0;    // where that line starts
    size_t counted = 0;      // line breaks that end before this position are counted in `line`
    size_t contentEnd = 0;   // where the content of the line of the last recorded hit ends
    bool ended = false;      // contentEnd is known
    size_t copied = 0;
    size_t end = 0;
    for (size_t at = 0; (at = next(at, end)) != kNone;) {
        if (job.Cancelled()) break;
        ++count;
        if (!recorder.Full()) {
            size_t last = kNone;
            line += CountLineBreaks(text, counted, at, last);
            if (last != kNone) {
                lineStart = last + 1;
                ended = false;
            }
            counted = at;
            if (!ended || at > contentEnd) {
                contentEnd = ContentEndFrom(text, at);
                ended = true;
            }
            recorder.Add(line, lineStart, contentEnd, at, end);
        }
        if (replaced) {
            replaced->append(text.substr(copied, at - copied));
            replaced->append(replacement);
            copied = end;
        }
        at = end;
    }
    if (replaced && count) replaced->append(text.substr(copied));
    return count;
}

int64_t SearchRegex(const FindJob& job, std::wstring_view text, std::vector<FindHit>& hits, std::wstring* replaced,
                    regex::Matcher& matcher, std::wstring_view replacement) {
    HitRecorder recorder(text, hits);
    int64_t count = 0;
    size_t copied = 0;
    std::wstring newLine;
    for (size_t lineStart = 0, lineNo = 0;; ++lineNo) {
        // Every line: a stopped run leaves a file of long lines at once.
        if (job.Cancelled()) break;
        const size_t contentEnd = FindLineBreak(text, lineStart);
        const std::wstring_view line = text.substr(lineStart, contentEnd - lineStart);
        int64_t lineMatches = 0;
        size_t lastEnd = 0;
        newLine.clear();
        bool afterEmpty = false;
        for (size_t from = 0; from <= line.size();) {
            const regex::Result result = afterEmpty ? matcher.FindNotEmptyAt(line, from) : matcher.Find(line, from);
            if (result == regex::Result::GaveUp) return -1;
            if (result == regex::Result::NoMatch) break;
            const regex::Span match = matcher.Group(0);
            const auto start = static_cast<size_t>(match.start), end = static_cast<size_t>(match.end);
            ++count;
            ++lineMatches;
            recorder.Add(static_cast<int64_t>(lineNo), lineStart, contentEnd, lineStart + start, lineStart + end);
            if (replaced) {
                newLine.append(line.substr(lastEnd, start - lastEnd));
                ExpandRegexReplacement(newLine, replacement, line, matcher);
                lastEnd = end;
            }
            if (lineMatches > kMaxLineMatches) break;
            // After an empty match a longer one at the same place comes first, then the next character.
            afterEmpty = end == start;
            from = end;
        }
        if (replaced && lineMatches) {
            replaced->append(text.substr(copied, lineStart - copied));
            replaced->append(newLine);
            replaced->append(line.substr(lastEnd));
            copied = contentEnd;
        }
        if (contentEnd >= text.size()) break;
        lineStart = contentEnd + (text[contentEnd] == L'\r' && contentEnd + 1 < text.size() && text[contentEnd + 1] == L'\n' ? 2 : 1);
    }
    if (replaced && count) replaced->append(text.substr(copied));
    return count;
}

// The UTF-8 bytes as UTF-16 into `out`, whose memory is reused.
bool Utf8IntoWide(std::string_view bytes, std::wstring& out) {
    out.resize(bytes.size());
    if (bytes.empty()) return true;
    const int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(),
                                      static_cast<int>(out.size()));
    if (n <= 0) return false;
    out.resize(static_cast<size_t>(n));
    return true;
}

// Decodes a file's bytes to UTF-16: false for a binary file or one that cannot be decoded.
bool DecodeToWide(std::string_view bytes, Encoding& encoding, int64_t& firstInvalid, std::wstring& wide) {
    const DetectedEncoding detected = DetectEncoding(bytes, Encoding{});
    if (detected.binary) return false;
    encoding = detected.encoding;
    firstInvalid = -1;
    if (encoding.codePage == kCpUtf8) {
        std::string_view body = bytes;
        if (encoding.bom && body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
        // Without a mark the detection has checked every byte: a few that are not UTF-8 may be among them.
        if (!encoding.bom) {
            firstInvalid = detected.utf8Invalid;
        } else {
            bool bad = false;
            const size_t valid = ValidUtf8Prefix(body, true, bad);
            if (bad) firstInvalid = static_cast<int64_t>(valid);
        }
        return Utf8IntoWide(body, wide);
    }
    thread_local std::string utf8;
    if (!encoding_detail::DecodeView(bytes, encoding, utf8, &firstInvalid)) return false;
    return Utf8IntoWide(utf8, wide);
}

void NoteFirst(std::wstring& first, const std::wstring& path) {
    if (first.empty()) first = path;
}

// Writes the replaced text back in the file's encoding; counts what became of it.
// `read` is the file's stamp from before it was read: a file that has another one now was written by
// another program meanwhile, and its text is not replaced by what was made of the older one.
void WriteReplaced(FileSearchRun& run, const std::wstring& path, std::wstring_view replaced, Encoding encoding,
                   const DiskStamp& read) {
    FindBatch& totals = run.totals;
    std::string utf8;
    std::string bytes;
    bool lossy = false;
    if (!AppendUtf16AsUtf8(replaced, utf8) || !EncodeText(utf8, encoding, bytes, &lossy)) {
        ++totals.unwritableCount;
        NoteFirst(totals.firstUnwritable, path);
        return;
    }
    if (lossy) {
        // Writing it would turn what the encoding cannot hold into question marks, for good.
        ++totals.lossyCount;
        NoteFirst(totals.firstLossy, path);
        return;
    }
    const SafeWriteResult result = ReplaceThroughTemporary(
        path, [&](HANDLE file, DWORD& error) { return WriteAllBytes(file, bytes, error); }, {.expected = &read});
    switch (result.outcome) {
        case SafeWriteResult::Replaced:
            ++totals.filesChanged;
            totals.changedPaths.push_back(path);
            return;
        case SafeWriteResult::TemporaryLeft:
            ++totals.temporaryLeftCount;
            if (totals.firstTemporaryLeft.empty()) {
                totals.firstTemporaryLeft = path;
                totals.temporaryLeft = result.temporary;
            }
            return;
        case SafeWriteResult::Changed:
            ++totals.changedCount;
            NoteFirst(totals.firstChanged, path);
            return;
        case SafeWriteResult::ReplaceFailed: DeleteFileW(result.temporary.c_str()); break;
        case SafeWriteResult::NoTemporary:
        case SafeWriteResult::WriteFailed:
        case SafeWriteResult::Unresolved:
        case SafeWriteResult::Stopped: break;
    }
    ++totals.unwritableCount;
    NoteFirst(totals.firstUnwritable, path);
}

}  // namespace

size_t FindNeedle(std::wstring_view text, size_t from, std::wstring_view needle) {
    const size_t m = needle.size();
    if (m == 0 || text.size() < m || from > text.size() - m) return kNone;
    if (m == 1) {
        const size_t at = FindUnit(text, from, needle[0]);
        return at < text.size() ? at : kNone;
    }
    const wchar_t* data = text.data();
    const size_t lastStart = text.size() - m;  // the last place a match can begin
    const __m128i first = _mm_set1_epi16(static_cast<short>(needle[0]));
    const __m128i last = _mm_set1_epi16(static_cast<short>(needle[m - 1]));
    size_t i = from;
    for (; i + 8 <= lastStart + 1; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + m - 1));
        int mask = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, first), _mm_cmpeq_epi16(b, last)));
        while (mask) {
            const int bit = __builtin_ctz(mask);
            const size_t at = i + bit / 2;
            if (std::equal(needle.begin() + 1, needle.end() - 1, data + at + 1)) return at;
            mask &= ~(3 << bit);
        }
    }
    for (; i <= lastStart; ++i)
        if (data[i] == needle[0] && data[i + m - 1] == needle[m - 1] &&
            std::equal(needle.begin() + 1, needle.end() - 1, data + i + 1))
            return i;
    return kNone;
}

void ExpandRegexReplacement(std::wstring& out, std::wstring_view replacement, std::wstring_view subject,
                            const regex::Matcher& match) {
    out += regex::ExpandReplacement(replacement, subject, match);
}

int64_t SearchFileText(const FindJob& job, std::wstring_view text, std::vector<FindHit>& hits, std::wstring* replaced,
                       regex::Matcher* matcher, std::wstring_view needle, std::wstring_view replacement) {
    if (replaced) replaced->clear();
    if (matcher) return SearchRegex(job, text, hits, replaced, *matcher, replacement);
    return SearchLiteral(job, text, hits, replaced, needle, replacement);
}

bool PrepareFileSearch(FileSearchRun& run, std::shared_ptr<const regex::Pattern>& pattern) {
    const SearchOptions& options = run.job->options;
    run.needle = ToWide(options.Pattern());
    run.replacement = ToWide(options.ReplacementText());
    pattern.reset();
    if (options.mode == SearchMode::RegularExpression) {
        pattern = regex::Pattern::Compile(std::wstring_view(run.needle),
                                          {.ignoreCase = !options.matchCase, .wholeWord = options.wholeWord});
        return pattern != nullptr;
    }
    return true;
}

void SearchOneFile(FileSearchRun& run, const std::wstring& path, uint64_t size) {
    FindBatch& totals = run.totals;
    if (size > kMaxSearchedFile) {
        ++totals.tooLargeCount;
        NoteFirst(totals.firstTooLarge, path);
        return;
    }
    thread_local std::string bytes;
    thread_local std::wstring text;
    thread_local std::wstring replaced;
    const FindJob& job = *run.job;
    // What replacing compares the file with before it is written: the stamp from before it was read.
    const DiskStamp read = job.replace ? StampOf(path) : DiskStamp{};
    if (!ReadWholeFile(path, bytes) || job.Cancelled()) return;
    ++totals.filesRead;
    Encoding encoding;
    int64_t firstInvalid = -1;
    if (!DecodeToWide(bytes, encoding, firstInvalid, text)) return;

    std::vector<FindHit> hits;
    const int64_t n = SearchFileText(job, text, hits, job.replace ? &replaced : nullptr, run.matcher, run.needle,
                                     run.replacement);
    // A file whose search the stop cut short is left out: neither written nor listed with part of its hits.
    if (job.Cancelled()) return;
    if (n < 0) {
        ++totals.tooComplexCount;
        NoteFirst(totals.firstTooComplex, path);
        return;
    }
    if (n == 0) return;
    ++totals.filesWithHits;
    totals.hitCount += n;
    if (job.replace && replaced != text) {
        if (firstInvalid >= 0) {
            ++totals.leftCount;
            NoteFirst(totals.firstLeft, path);
        } else {
            WriteReplaced(run, path, replaced, encoding, read);
        }
    }
    auto* batch = new FindBatch;
    batch->kind = FindBatch::kHits;
    batch->path = path;
    batch->hits = std::move(hits);
    batch->hitCount = n;
    PostFindBatch(job, batch);
}
