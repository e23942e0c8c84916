// Filtering a large file: the workers that scan segments of the file on disk, the merge of their
// results in file order, the restarts of a run whose workers ended early, and the filter bar's count.
#include "large/LargeFilter.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <system_error>

#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "large/LargeRead.h"
#include "large/LargeSearch.h"
#include "languages/CsvFormat.h"
#include "languages/LogLines.h"
#include "search/Filter.h"
#include "search/LineMatcher.h"

namespace large {
uint64_t filterSegmentBytes = LargeFile::kSegmentBytes;
uint64_t filterReadBytes = 1ull << 20;
SegmentHook beforeSegmentScan = nullptr;
uint64_t filteredTurnReads = 64;
}  // namespace large

// ---- The record of shown lines ----

namespace {

// The first byte of a group in a page: how its mask is written (bits 0-1), whether its rank follows
// (bit 2; otherwise it comes after the group before), whether its offset and line are written whole
// rather than as differences (bit 3), and the count that the mask's form takes (bits 4-7).
constexpr uint8_t kMaskSame = 0, kMaskSingle = 1, kMaskGaps = 2, kMaskBytes = 3;
constexpr uint8_t kRankFollows = 4, kWhole = 8;
constexpr int kMostGaps = 16;

void PutNumber(uint8_t* out, size_t& n, uint64_t value) {
    while (value >= 0x80) {
        out[n++] = static_cast<uint8_t>(value | 0x80);
        value >>= 7;
    }
    out[n++] = static_cast<uint8_t>(value);
}

uint64_t TakeNumber(const uint8_t*& in) {
    uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t b = *in++;
        value |= static_cast<uint64_t>(b & 0x7F) << shift;
        if (b < 0x80) return value;
    }
}

}  // namespace

void FilterGroups::push_back(const FilterGroup& group) {
    open_[openCount_++] = group;
    ++size_;
    if (openCount_ == kPage) Seal();
}

void FilterGroups::Seal() {
    uint8_t bytes[kPage * 40];
    size_t n = 0;
    for (size_t j = 0; j < kPage; ++j) {
        const FilterGroup& g = open_[j];
        const size_t tagAt = n++;
        uint8_t tag = 0;
        if (j > 0) {
            const FilterGroup& prev = open_[j - 1];
            const bool onward = g.offset >= prev.offset && g.line >= prev.line;
            if (!onward) tag |= kWhole;
            PutNumber(bytes, n, onward ? g.offset - prev.offset : g.offset);
            PutNumber(bytes, n, onward ? g.line - prev.line : g.line);
            if (g.rank != prev.rank + static_cast<uint64_t>(std::popcount(prev.mask))) {
                tag |= kRankFollows;
                PutNumber(bytes, n, g.rank);
            }
        }
        const uint64_t m = g.mask;
        const int shown = std::popcount(m);
        const int maskBytes = m ? (63 - std::countl_zero(m)) / 8 + 1 : 1;
        if (m == 1) {
            tag |= kMaskSingle;
        } else if (j > 0 && m == open_[j - 1].mask) {
            tag |= kMaskSame;
        } else if ((m & 1) && shown - 1 <= kMostGaps && shown - 1 < maskBytes) {
            // The distances from each shown line to the next, one byte each.
            tag |= kMaskGaps | static_cast<uint8_t>((shown - 2) << 4);
            int last = 0;
            for (uint64_t rest = m & (m - 1); rest; rest &= rest - 1) {
                const int at = std::countr_zero(rest);
                bytes[n++] = static_cast<uint8_t>(at - last);
                last = at;
            }
        } else {
            tag |= kMaskBytes | static_cast<uint8_t>((maskBytes - 1) << 4);
            for (int k = 0; k < maskBytes; ++k) bytes[n++] = static_cast<uint8_t>(m >> (8 * k));
        }
        bytes[tagAt] = tag;
    }
    if (blocks_.empty() || used_ + n > kBlockBytes) {
        blocks_.push_back(std::make_unique<uint8_t[]>(kBlockBytes));
        used_ = 0;
    }
    pages_.push_back({open_[0].offset, open_[0].line, open_[0].rank, static_cast<uint32_t>(blocks_.size() - 1),
                      static_cast<uint32_t>(used_)});
    memcpy(blocks_.back().get() + used_, bytes, n);
    used_ += n;
    openCount_ = 0;
}

void FilterGroups::Decode(size_t p, FilterGroup* groups) const {
    const Page& page = pages_[p];
    const uint8_t* in = blocks_[page.block].get() + page.at;
    for (size_t j = 0; j < kPage; ++j) {
        const uint8_t tag = *in++;
        FilterGroup g;
        if (j == 0) {
            g.offset = page.offset;
            g.line = page.line;
            g.rank = page.rank;
        } else {
            const FilterGroup& prev = groups[j - 1];
            const uint64_t offset = TakeNumber(in), line = TakeNumber(in);
            g.offset = tag & kWhole ? offset : prev.offset + offset;
            g.line = tag & kWhole ? line : prev.line + line;
            g.rank = tag & kRankFollows ? TakeNumber(in) : prev.rank + static_cast<uint64_t>(std::popcount(prev.mask));
        }
        const int count = tag >> 4;
        switch (tag & 3) {
            case kMaskSame: g.mask = groups[j - 1].mask; break;
            case kMaskSingle: g.mask = 1; break;
            case kMaskGaps: {
                g.mask = 1;
                int at = 0;
                for (int k = 0; k < count + 1; ++k) {
                    at += *in++;
                    g.mask |= 1ull << at;
                }
                break;
            }
            default:
                g.mask = 0;
                for (int k = 0; k < count + 1; ++k) g.mask |= static_cast<uint64_t>(*in++) << (8 * k);
                break;
        }
        groups[j] = g;
    }
}

FilterGroup FilterGroups::operator[](size_t i) const {
    const size_t p = i / kPage;
    if (p >= pages_.size()) return open_[i % kPage];
    if (cachedPage_ != p) {
        Decode(p, cache_);
        cachedPage_ = p;
    }
    return cache_[i % kPage];
}

void FilterGroups::resize(size_t n) {
    if (n >= size_) return;
    const size_t p = n / kPage;
    if (p < pages_.size()) {
        // The page that keeps its first groups is open again; the bytes from it on are given back.
        Decode(p, open_);
        blocks_.resize(pages_[p].block + 1);
        used_ = pages_[p].at;
        pages_.resize(p);
    }
    openCount_ = n % kPage;
    size_ = n;
    cachedPage_ = SIZE_MAX;
}

void FilterGroups::clear() {
    std::vector<Page>().swap(pages_);
    std::vector<std::unique_ptr<uint8_t[]>>().swap(blocks_);
    used_ = openCount_ = size_ = 0;
    cachedPage_ = SIZE_MAX;
}

size_t FilterGroups::Bytes() const {
    return sizeof(*this) + blocks_.size() * kBlockBytes + blocks_.capacity() * sizeof(blocks_[0]) +
           pages_.capacity() * sizeof(Page);
}

// ---- The signs of a level ----

namespace {

inline bool IsAsciiLetter(char c) { return static_cast<unsigned char>((c | 0x20) - 'a') < 26; }

bool HasAvx2Sieve() {
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
}

}  // namespace

LevelSieve::LevelSieve(uint8_t level) {
    logs::LevelSigns signs = logs::SignsOfLevel(level);
    words_ = std::move(signs.words);
    letters_ = std::move(signs.letters);
    // Each word's first three letters go to one of eight groups, by the nibbles of each letter: a place
    // may begin one of a group's words when all three of its bytes have nibbles of that group.
    size_t group = 0;
    for (const std::string& word : words_) {
        if (word.size() < 3) continue;
        const uint8_t bit = static_cast<uint8_t>(1u << (group++ % 8));
        for (int j = 0; j < 3; ++j) {
            const auto c = static_cast<unsigned char>(word[static_cast<size_t>(j)]);
            low_[j][c & 15] |= bit;
            high_[j][c >> 4] |= bit;
        }
    }
}

bool LevelSieve::IsSign(const char* bytes, uint64_t at, uint64_t end) const {
    const char c = bytes[at];
    const bool afterBreak = at == 0 || bytes[at - 1] == '\n' || bytes[at - 1] == '\r';
    if (c == '<') return afterBreak;
    if (!IsAsciiLetter(c) || (at > 0 && IsAsciiLetter(bytes[at - 1]))) return false;
    uint64_t e = at;
    while (e < end && IsAsciiLetter(bytes[e])) ++e;
    const uint64_t n = e - at;
    if (n == 1) return letters_.find(c) != std::string::npos;
    for (const std::string& word : words_) {
        if (word.size() != n) continue;
        uint64_t k = 0;
        while (k < n && static_cast<char>(bytes[at + k] | 0x20) == word[k]) ++k;
        if (k == n) return true;
    }
    return false;
}

namespace {

// A table of 16 bytes in both halves, for the byte lookups.
__attribute__((target("avx2"))) inline __m256i Table(const uint8_t (&t)[16]) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
}

__attribute__((target("avx2"))) inline __m256i Letters(__m256i x) {
    const __m256i t = _mm256_sub_epi8(_mm256_or_si256(x, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(t, _mm256_set1_epi8(25)), t);
}

}  // namespace

// The first sign from i on found 32 places at a time, or, when none is found, where the search of the
// places left one by one goes on.
__attribute__((target("avx2"))) uint64_t LevelSieve::NextAvx2(const char* bytes, uint64_t i, uint64_t to,
                                                              uint64_t end) const {
    const __m256i nibble = _mm256_set1_epi8(0x0F), fold = _mm256_set1_epi8(0x20), zero = _mm256_setzero_si256();
    const __m256i low0 = Table(low_[0]), low1 = Table(low_[1]), low2 = Table(low_[2]);
    const __m256i high0 = Table(high_[0]), high1 = Table(high_[1]), high2 = Table(high_[2]);
    __m256i capitals[8];
    const size_t letterCount = std::min<size_t>(letters_.size(), 8);
    for (size_t k = 0; k < letterCount; ++k) capitals[k] = _mm256_set1_epi8(letters_[k]);
    for (; i < to && i + 34 < end; i += 32) {
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i - 1));
        const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
        const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i + 1));
        const __m256i x2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i + 2));
        // The low nibble is the byte itself: folding leaves it alone, and a byte with its top bit set (no
        // letter) looks up zero.
        const __m256i f0 = _mm256_or_si256(x0, fold), f1 = _mm256_or_si256(x1, fold), f2 = _mm256_or_si256(x2, fold);
        const __m256i g0 = _mm256_and_si256(_mm256_shuffle_epi8(low0, x0),
                                            _mm256_shuffle_epi8(high0, _mm256_and_si256(_mm256_srli_epi16(f0, 4), nibble)));
        const __m256i g1 = _mm256_and_si256(_mm256_shuffle_epi8(low1, x1),
                                            _mm256_shuffle_epi8(high1, _mm256_and_si256(_mm256_srli_epi16(f1, 4), nibble)));
        const __m256i g2 = _mm256_and_si256(_mm256_shuffle_epi8(low2, x2),
                                            _mm256_shuffle_epi8(high2, _mm256_and_si256(_mm256_srli_epi16(f2, 4), nibble)));
        const __m256i groups = _mm256_and_si256(_mm256_and_si256(g0, g1), g2);
        const __m256i startsRun = _mm256_andnot_si256(Letters(before), _mm256_set1_epi8(-1));
        const __m256i words = _mm256_andnot_si256(_mm256_cmpeq_epi8(groups, zero), startsRun);
        __m256i capital = zero;
        for (size_t k = 0; k < letterCount; ++k) capital = _mm256_or_si256(capital, _mm256_cmpeq_epi8(x0, capitals[k]));
        capital = _mm256_and_si256(_mm256_andnot_si256(Letters(x1), capital), startsRun);
        const __m256i priority = _mm256_and_si256(
            _mm256_cmpeq_epi8(x0, _mm256_set1_epi8('<')),
            _mm256_or_si256(_mm256_cmpeq_epi8(before, _mm256_set1_epi8('\n')), _mm256_cmpeq_epi8(before, _mm256_set1_epi8('\r'))));
        for (auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(words, capital), priority)));
             mask; mask &= mask - 1) {
            const uint64_t at = i + static_cast<uint64_t>(__builtin_ctz(mask));
            if (at >= to) return to;
            if (IsSign(bytes, at, end)) return at;
        }
    }
    return i;
}

uint64_t LevelSieve::Next(const char* bytes, uint64_t from, uint64_t to, uint64_t end) const {
    uint64_t i = from;
    if (i == 0 && i < to) {
        if (IsSign(bytes, 0, end)) return 0;
        i = 1;
    }
    if (HasAvx2Sieve()) {
        i = NextAvx2(bytes, i, to, end);
        if (i >= to) return to;
    }
    for (; i < to; ++i) {
        const char c = bytes[i];
        if ((c == '<' || IsAsciiLetter(c)) && IsSign(bytes, i, end)) return i;
    }
    return to;
}

namespace {

constexpr int kMaxRestarts = 3;
constexpr unsigned kMaxWorkers = 4;

// The breaks counted so far in a segment and the group being filled.
struct GroupBuilder {
    FilterSegment& segment;
    bool open = false;
    FilterGroup group;

    void Add(uint64_t offset, uint64_t index) {
        if (open && index - group.line < large::kFilterGroupLines && offset - group.offset < large::kFilterGroupBytes) {
            group.mask |= 1ull << (index - group.line);
            return;
        }
        Close();
        group = {offset, index, 0, 1};
        open = true;
    }
    void Close() {
        if (open) segment.groups.push_back(group);
        open = false;
    }
};

}  // namespace

bool FilterRun::PlanFor(const filter::Matcher& matcher, const LargeFile::Format& format, LiteralPlan& plan) {
    const std::string& text = matcher.compiled().matchLiteral;
    return !text.empty() && LiteralPlan::Build(plan, text, format, matcher.criteria().matchCase) == LiteralPlan::kReady;
}

uint64_t FilterRun::SegmentsFor(uint64_t textBytes) {
    return (textBytes + large::filterSegmentBytes - 1) / large::filterSegmentBytes;
}

void FilterRun::Post() {
    if (!posted.exchange(true) && host) PostMessageW(host, LargeFile::kMsgFilterProgress, 0, 0);
}

// ---- The line test ----

LineTester::LineTester(FilterRun& run, FilterSegment& segment)
    : run_(run), segment_(segment), hasLevel_(run.matcher && run.matcher->minLevel() > 0) {}

bool LineTester::Test(const char* line, uint64_t length, bool mayMatch) {
    try {
        const LargeFile::Format& format = run_.format;
        uint64_t n = std::min(length, large::kShownLineBytes);
        n -= n % format.unit;
        std::string_view text;
        if (format.codePage == kCpUtf8) {
            text = std::string_view(line, n);
        } else {
            text_.clear();
            large::AppendAsUtf8(text_, line, n, format);
            text = text_;
        }
        // The level state moves on with every line, shown or not, so that continuation lines inherit.
        if (hasLevel_) state = logs::LevelOf(text, state, fields_);
        bool tooComplex = false;
        const bool shown = FilterShows(*run_.matcher, text, state, mayMatch, tooComplex);
        if (tooComplex) {
            if (segment_.complexCount++ == 0) segment_.firstComplexLine = index;
        }
        return shown;
    } catch (...) {
        return false;
    }
}

// ---- Scanning a segment ----

namespace large {

bool ScanSegment(HANDLE file, FilterRun& run, uint64_t k, FilterSegment& segment, std::string& buffer,
                 std::string& scratch) {
    const Format& format = run.format;
    const uint64_t unit = format.unit, d0 = format.dataStart, end = run.dataEnd;
    const uint64_t s = d0 + k * filterSegmentBytes;
    const uint64_t f = std::min(s + filterSegmentBytes, end);
    const std::atomic<bool>* stop = &run.stop;
    const uint8_t minLevel = run.matcher->minLevel();
    const bool hasLevel = minLevel > 0;
    const bool hitDriven = run.literal && !hasLevel;
    // With a lowest level of information or above, the lines between two signs of it are passed over while
    // the entry they belong to is not shown.
    std::optional<LevelSieve> sieve;
    if (minLevel >= logs::kLevelInfo && unit == 1 && (format.codePage == kCpUtf8 || format.codePage == 28591))
        sieve.emplace(minLevel);
    const bool utf8 = format.codePage == kCpUtf8;
    uint64_t signAt = 0;
    bool signKnown = false;
    const bool hide = run.matcher->criteria().hideMatching;
    LineTester tester(run, segment);
    GroupBuilder builder{segment};
    uint64_t count = 0;
    uint64_t lineEnd = 0;  // the end of the last line handled, after its break
    bool shortRead = false;
    auto nextLineStart = [&](uint64_t from) {
        const uint64_t next = NextLineStart(file, format, end, from, scratch, stop, &shortRead);
        return next;
    };

    // The first line that starts in the segment.
    uint64_t d = s;
    if (k > 0) {
        char units[8] = {};
        const uint64_t want = s < end ? 2 * unit : unit;
        if (ReadAtRetry(file, s - unit, units, want, stop) < want) return false;
        const uint32_t before = ReadUnit(format, units);
        const bool startsLine = before == '\n' || (before == '\r' && (s >= end || ReadUnit(format, units + unit) != '\n'));
        if (!startsLine) {
            d = nextLineStart(s);
            if (shortRead) return false;
            if (d == kNoLineStart) d = end;
            else count = 1;
        }
        lineEnd = d;
        if (hasLevel && d < f) {
            std::string back;
            tester.state = LevelBefore(file, format, d, run.firstStamp, back, scratch);
        }
    } else if (run.keepHeader && d < f) {
        builder.Add(d, 0);
        d = nextLineStart(d);
        if (shortRead) return false;
        if (d == kNoLineStart) d = end;
        else count = 1;
        lineEnd = d;
    }

    // Past the break that starts at b in the first m bytes of the buffer; had tells whether there was one.
    const char* bytes = nullptr;
    auto pastBreak = [&](uint64_t b, uint64_t m, bool& had) {
        had = b < m;
        if (!had) return m;
        return PastBreak(bytes, m, b, format);
    };

    while (d < f) {
        if (stop->load(std::memory_order_relaxed)) return false;
        const uint64_t want = std::min(filterReadBytes + unit, end - d);
        buffer.resize(want);
        if (ReadAtRetry(file, d, buffer.data(), want, stop) < want) return false;
        bytes = buffer.data();
        const uint64_t h = want - want % unit;
        if (h < unit) break;
        const bool atEnd = d + want >= end;
        // The end of the complete lines.
        uint64_t m = 0;
        if (atEnd) {
            m = h;
        } else {
            for (uint64_t b = h - unit; b >= unit;) {
                b -= unit;
                const uint32_t u = ReadUnit(format, bytes + b);
                if (!IsBreak(u)) continue;
                m = b + unit;
                if (u == '\r' && ReadUnit(format, bytes + m) == '\n') m += unit;
                break;
            }
        }
        if (m > 0) {
            const uint64_t p = std::min(f - d, m);
            uint64_t pos = 0;
            // The end of the last line that starts before p.
            auto lastLineEnd = [&] {
                if (p >= m) return m;
                const uint32_t before = ReadUnit(format, bytes + p - unit);
                if (before == '\n' || (before == '\r' && ReadUnit(format, bytes + p) != '\n')) return p;
                bool had = false;
                return pastBreak(p + FindBreak(bytes + p, m - p, format), m, had);
            };
            auto countTo = [&](uint64_t to) {
                if (to > pos) count += CountBreaks(bytes + pos, to - pos, format, to < h ? ReadUnit(format, bytes + to) : kNoUnit);
                pos = to;
            };
            signKnown = false;
            if (!hitDriven) {
                const char* hit = nullptr;
                bool hitsLeft = run.literal;
                while (pos < p) {
                    if (stop->load(std::memory_order_relaxed)) return false;
                    if (sieve && tester.state.stamped && tester.state.level < minLevel) {
                        // The entry is hidden: so are the lines up to the one that holds the next sign.
                        if (!signKnown || signAt < pos) {
                            signAt = sieve->Next(bytes, pos, m, m);
                            signKnown = true;
                        }
                        uint64_t ls = signAt;
                        while (ls > pos && !IsBreak(static_cast<unsigned char>(bytes[ls - 1]))) --ls;
                        if (ls >= p) {
                            countTo(lastLineEnd());
                            tester.state.level = 0;
                            break;
                        }
                        countTo(ls);
                        tester.state.level = 0;
                        if (signAt - ls >= logs::kLineHead) {
                            // Its sign lies beyond the part of the line that tells its level.
                            bool had = false;
                            pos = pastBreak(pos + FindBreak(bytes + pos, m - pos, format), m, had);
                            if (had) ++count;
                            continue;
                        }
                    }
                    const uint64_t b = pos + FindBreak(bytes + pos, m - pos, format);
                    if (sieve && utf8 && tester.state.stamped && tester.state.level >= minLevel) {
                        // The line after a shown one: without a sign, a stamp of its own ends the entry.
                        if (!signKnown || signAt < pos) {
                            signAt = sieve->Next(bytes, pos, m, m);
                            signKnown = true;
                        }
                        const std::string_view head(bytes + pos, std::min<uint64_t>(b - pos, logs::kLineHead));
                        logs::StampParse stamp;
                        size_t stampAt = 0;
                        if (signAt >= pos + head.size() && !logs::StartsContinuation(head) &&
                            logs::FindStamp(head, stamp, stampAt)) {
                            tester.state.level = 0;
                            tester.state.continuation = false;
                            bool had = false;
                            pos = pastBreak(b, m, had);
                            if (had) ++count;
                            continue;
                        }
                    }
                    bool mayMatch = true;
                    if (run.literal) {
                        if (hitsLeft && (!hit || hit < bytes + pos)) {
                            hit = run.plan.Find(bytes + pos, bytes + m, bytes + m);
                            hitsLeft = hit != nullptr;
                        }
                        mayMatch = hitsLeft && hit < bytes + b;
                    }
                    tester.index = count;
                    if (tester.Test(bytes + pos, b - pos, mayMatch)) builder.Add(d + pos, count);
                    bool had = false;
                    pos = pastBreak(b, m, had);
                    if (had) ++count;
                }
            } else {
                // The lines from..to, which cannot match: hidden lines are counted, shown ones added.
                auto passOver = [&](uint64_t from, uint64_t to) {
                    if (!hide) {
                        if (to > from) count += CountBreaks(bytes + from, to - from, format, to < h ? ReadUnit(format, bytes + to) : kNoUnit);
                        return;
                    }
                    while (from < to) {
                        builder.Add(d + from, count);
                        bool had = false;
                        from = pastBreak(from + FindBreak(bytes + from, to - from, format), m, had);
                        if (had) ++count;
                    }
                };
                for (;;) {
                    if (stop->load(std::memory_order_relaxed)) return false;
                    const char* hit = run.plan.Find(bytes + pos, bytes + m, bytes + m);
                    uint64_t ls = hit ? static_cast<uint64_t>(hit - bytes) : m;
                    while (ls > pos && bytes[ls - 1] != '\n' && bytes[ls - 1] != '\r') --ls;
                    if (!hit || ls >= p) {
                        // The breaks up to the end of the last line that starts before p.
                        const uint64_t stopAt = lastLineEnd();
                        passOver(pos, stopAt);
                        pos = stopAt;
                        break;
                    }
                    passOver(pos, ls);
                    const uint64_t b = ls + FindBreak(bytes + ls, m - ls, format);
                    tester.index = count;
                    if (tester.Test(bytes + ls, b - ls, true)) builder.Add(d + ls, count);
                    bool had = false;
                    pos = pastBreak(b, m, had);
                    if (had) ++count;
                    if (pos >= p) break;
                }
            }
            d += pos;
            lineEnd = d;
        } else {
            // One line longer than the read: tested on what was read, then skipped to its end.
            // Its break may be the read's last unit, which the test must not see.
            const uint64_t n = FindBreak(bytes, h, format);
            const bool mayMatch = !run.literal || run.plan.Find(bytes, bytes + n, bytes + n) != nullptr;
            tester.index = count;
            if (tester.Test(bytes, n, mayMatch)) builder.Add(d, count);
            d = nextLineStart(d + h - unit);
            if (shortRead) return false;
            if (d == kNoLineStart) {
                d = lineEnd = end;
                break;
            }
            ++count;
            lineEnd = d;
        }
    }
    if (stop->load()) return false;

    if (d >= end) {
        const uint64_t textEnd = d0 + (end > d0 ? (end - d0) / unit * unit : 0);
        if (textEnd <= d0) {
            segment.endsWithBreak = true;
        } else {
            char last[4] = {};
            segment.endsWithBreak =
                ReadAtRetry(file, textEnd - unit, last, unit, stop) == unit && IsBreak(ReadUnit(format, last));
        }
    } else {
        segment.endsWithBreak = true;
    }
    builder.Close();
    segment.lineBreaks = count;
    if (count > 0 && segment.endsWithBreak && lineEnd > f) --segment.lineBreaks;
    return true;
}

}  // namespace large

// ---- The workers ----

void FilterRun::Work(std::shared_ptr<FilterRun> self) {
    FilterRun& run = *self;
    HANDLE file = large::OpenForScan(run.path, run.stop);
    if (file != INVALID_HANDLE_VALUE && !run.stop) {
        std::string buffer, scratch;
        while (!run.stop) {
            const uint64_t k = run.nextSegment.fetch_add(1);
            if (k >= run.segmentCount) break;
            FilterSegment& segment = run.segments[k];
            try {
                if (large::beforeSegmentScan) large::beforeSegmentScan(k);
                if (!large::ScanSegment(file, run, k, segment, buffer, scratch)) break;
            } catch (const std::exception&) {
                // Out of memory, say: a segment marked done without its line breaks would put every
                // later line number wrong. It stays undone, this worker gives its memory back, and
                // once every worker has ended the run restarts from the first unmerged segment.
                std::vector<FilterGroup>().swap(segment.groups);
                segment.complexCount = 0;
                segment.lineBreaks = 0;
                break;
            }
            segment.done.store(true, std::memory_order_release);
            run.Post();
        }
    }
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    --run.activeWorkers;
    run.Post();
}

// ---- The model's side ----

bool LargeFile::CsvHeader() const {
    return doc && filter::LanguageIs(*doc, "csv") && csv::FormatFor(doc, nullptr).header;
}

int64_t LargeFile::FilterStamp() {
    if (!filter || filter->minLevel() == 0) return -1;
    const uint64_t d0 = format.dataStart;
    uint64_t pos = 0;
    logs::Stamp stamp;
    return StampAfter(d0, std::min(size, d0 + kStampWindow), nullptr, pos, stamp) ? static_cast<int64_t>(pos) : -1;
}

int LargeFile::FilterPercent() const {
    if (!filterRun || filterRun->segmentCount == 0) return 100;
    uint64_t done = 0;
    for (uint64_t k = 0; k < filterRun->segmentCount; ++k) done += filterRun->segments[k].done.load() ? 1 : 0;
    return static_cast<int>(done * 100 / filterRun->segmentCount);
}

bool LargeFile::FilterComplete() const { return !filterRun || mergedFilterSegments >= filterRun->segmentCount; }

void LargeFile::StopFilter() {
    if (!filterRun) return;
    // Each worker holds the run and ends at its next look at the stop flag, which comes between lines
    // and reads: nothing waits for it here, on the window's thread, however long its read takes.
    filterRun->stop = true;
    for (std::thread& t : filterRun->workers)
        if (t.joinable()) t.detach();
    filterRun.reset();
}

void LargeFile::StartFilter(uint64_t firstSegment) {
    StopFilter();
    if (!filter) return;
    const uint64_t d0 = format.dataStart;
    const uint64_t n = FilterRun::SegmentsFor(size > d0 ? size - d0 : 0);
    const uint64_t first = std::min({firstSegment, mergedFilterSegments, n});
    groups.resize(segGroups[first]);
    shownLines = segShown[first];
    scannedBreaks = segBreaks[first];
    complexLines = segComplex[first];
    segGroups.resize(first + 1);
    segShown.resize(first + 1);
    segBreaks.resize(first + 1);
    segComplex.resize(first + 1);
    mergedFilterSegments = first;

    auto run = std::make_shared<FilterRun>();
    run->path = path;
    run->format = format;
    run->dataEnd = size;
    run->matcher = filter;
    run->literal = FilterRun::PlanFor(*filter, format, run->plan);
    run->keepHeader = CsvHeader();
    run->firstStamp = FilterStamp();
    run->host = HostWindow();
    run->segments = std::make_unique<FilterSegment[]>(n);
    run->segmentCount = n;
    run->nextSegment = first;
    filterRun = run;

    const uint64_t workers = std::min<uint64_t>(std::clamp(hardwareThreads() / 2, 1u, kMaxWorkers), n - first);
    for (uint64_t j = 0; j < workers; ++j) {
        ++run->activeWorkers;
        try {
            run->workers.emplace_back(FilterRun::Work, run);
        } catch (const std::system_error&) {
            --run->activeWorkers;
            break;
        }
    }
}

bool LargeFile::MergeFilter() {
    bool merged = false;
    while (filterRun && mergedFilterSegments < filterRun->segmentCount &&
           filterRun->segments[mergedFilterSegments].done.load(std::memory_order_acquire)) {
        FilterSegment& segment = filterRun->segments[mergedFilterSegments];
        for (const FilterGroup& g : segment.groups) {
            groups.push_back({g.offset, scannedBreaks + g.line + 1, shownLines, g.mask});
            shownLines += static_cast<uint64_t>(std::popcount(g.mask));
        }
        if (segment.complexCount > 0 && complexLines == 0) firstComplexLine = scannedBreaks + segment.firstComplexLine + 1;
        complexLines += segment.complexCount;
        scannedBreaks += segment.lineBreaks;
        scannedEndsWithBreak = segment.endsWithBreak;
        std::vector<FilterGroup>().swap(segment.groups);
        ++mergedFilterSegments;
        segGroups.push_back(groups.size());
        segShown.push_back(shownLines);
        segBreaks.push_back(scannedBreaks);
        segComplex.push_back(complexLines);
        merged = true;
    }
    return merged;
}

void LargeFile::OnFilterProgress() {
    if (!filterRun) return;
    filterRun->posted = false;
    bool changed = MergeFilter();
    if (!FilterComplete() && filterRun->activeWorkers.load() == 0 && MergeFilter()) changed = true;
    if (changed) filterRestarts = 0;
    if (!FilterComplete() && filterRun->activeWorkers.load() == 0 && filterRestarts < kMaxRestarts) {
        ++filterRestarts;
        StartFilter(mergedFilterSegments);
        return;
    }
    if (!changed && !reloadFiltered && !refreshDeferred && !growFiltered && !placesDeferred) return;
    const uint64_t now = filteredTicks();
    const bool places = FilterComplete() || now - lastPlacesRefresh >= kFilterPlacesMs;
    placesDeferred = !places;
    if (places) lastPlacesRefresh = now;
    const std::vector<View> views = ViewsOf(doc);
    for (const View& place : views) {
        RefreshFiltered(*place.view, changed);
        if (places) RefreshPlace(place);
    }
    if (views.empty()) stale = true;
}

void LargeFile::SetFilter(std::shared_ptr<const filter::Matcher> m) {
    if (m && m->kind() == filter::Kind::All && m->minLevel() == 0) m = nullptr;
    if (m == filter) return;
    const std::vector<View> places = ViewsOf(doc);
    EditorView* v = places.empty() ? nullptr : places.front().view;
    // Where the caret is now is where the view goes back to once the filter reaches it (or goes away).
    bool takeAnchor = !filter;
    if (filter && viewMoved)
        takeAnchor = !v || v->Call(SCI_GETCURRENTPOS) != shownCaret || v->Call(SCI_GETFIRSTVISIBLELINE) != shownTop;
    if (takeAnchor && v && !entries.empty()) {
        const sptr_t caret = v->Call(SCI_GETCURRENTPOS);
        anchorOffset = OffsetOf(*v, caret);
        anchorRow = v->Call(SCI_VISIBLEFROMDOCLINE, v->Call(SCI_LINEFROMPOSITION, caret)) - v->Call(SCI_GETFIRSTVISIBLELINE);
        anchorLineStart = EntryLineStart(static_cast<uint64_t>(v->Call(SCI_LINEFROMPOSITION, caret)));
    }
    StopSearch();
    StopFilter();
    groups.clear();
    segGroups = {0};
    segShown = {0};
    segBreaks = {0};
    segComplex = {0};
    mergedFilterSegments = shownLines = scannedBreaks = complexLines = firstComplexLine = 0;
    scannedEndsWithBreak = false;
    filterRestarts = 0;
    entryLines.clear();
    entryRanks.clear();
    firstEntryRank = 0;
    pendingLine = 0;
    pendingMatch = -1;
    reloadFiltered = refreshDeferred = growFiltered = placesDeferred = false;
    lastPlacesRefresh = 0;
    filter = std::move(m);
    if (filter) {
        viewMoved = false;
        shownCaret = shownTop = -1;
        stickToEnd = doc && doc->monitoring;
        StartFilter(0);
        // Empty until the first results arrive.
        if (v) Load(*v, {}, true, 0);
        else stale = true;
        return;
    }
    stickToEnd = false;
    if (!v) {
        stale = true;
        return;
    }
    Fill(*v, LineStartBefore(anchorOffset), false, kSideLines, kSideLines);
    const sptr_t caret = PositionOf(*v, anchorOffset);
    v->SetSel(caret, caret);
    const sptr_t row = v->Call(SCI_VISIBLEFROMDOCLINE, v->Call(SCI_LINEFROMPOSITION, caret)) - anchorRow;
    v->Call(SCI_SETFIRSTVISIBLELINE, std::max<sptr_t>(row, 0));
    if (NearEdge(*v)) Fill(*v, entries[FirstVisibleEntry(*v)].offset, true, kSideLines, kSideLines);
}

void LargeFile::FilterChanged(Document* doc) {
    if (!doc || !doc->largeFile) return;
    doc->largeFile->SetFilter(doc->filter ? doc->filter->matcher : nullptr);
    for (const View& place : ViewsOf(doc)) RefreshPlace(place);
}

bool LargeFile::FilterStatus(Document* doc, std::wstring& text, bool& longText) {
    if (!doc || !doc->largeFile) return false;
    const LargeFile& lf = *doc->largeFile;
    text.clear();
    longText = false;
    if (!lf.filter) return true;
    if (!lf.FilterComplete()) {
        text = lf.shownLines == 1 ? std::wstring(Tr(L"1 line so far\u2026"))
                                  : ::Format(L"{0} lines so far\u2026", FormatNumber(static_cast<int64_t>(lf.shownLines)));
        return true;
    }
    // Lines as the editor and the status bar count them: the empty remainder after a final break is one.
    const uint64_t total = lf.scannedBreaks + 1;
    text = total == 1 ? ::Format(L"{0} of 1 line", FormatNumber(static_cast<int64_t>(lf.shownLines)))
                      : ::Format(L"{0} of {1} lines", FormatNumber(static_cast<int64_t>(lf.shownLines)), FormatNumber(static_cast<int64_t>(total)));
    if (lf.complexLines > 0) {
        longText = true;
        text = filter::TooComplexMessage(text, static_cast<int64_t>(lf.complexLines),
                                         static_cast<int64_t>(lf.firstComplexLine));
    }
    return true;
}
