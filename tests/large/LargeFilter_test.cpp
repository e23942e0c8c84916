// Filtering large files: segments scanned line by line or from hit to hit, with lines, CR LF pairs and
// level state crossing segment edges; groups of shown lines; the merge in file order and restarts from a
// merged segment; short reads and the restart rule; the count text; stopping a worker that hangs. Segment
// and read sizes are lowered so that small temporary files have many segments and reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <new>
#include <string>
#include <vector>

#include "LargeFileHelpers.h"
#include "base/Regex.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "large/LargeFile.h"
#include "large/LargeFilter.h"
#include "large/LargeRead.h"
#include "large/LargeSearch.h"
#include "languages/LogLines.h"
#include "search/LineMatcher.h"
#include "support/TestSupport.h"


using namespace largetest;

namespace {

std::string Utf16(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// A log whose entries carry a stamp and a level, some followed by indented or "at " continuation lines,
// with LF, CR LF and lone CR breaks; some lines hold "needle".
std::string LogText(size_t lines, unsigned seed) {
    static const char* const kLevels[] = {"DEBUG", "INFO", "WARN", "ERROR"};
    std::string out;
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < lines; ++i) {
        state = state * 1664525u + 1013904223u;
        const unsigned kind = (state >> 8) % 8;
        if (kind < 2 && i > 0) {
            out += kind == 0 ? "  continued" : "at frame.Call";
        } else {
            out += "2024-05-0" + std::to_string(1 + i % 9) + " 10:00:0" + std::to_string(i % 10) + " ";
            out += kLevels[(state >> 12) % 4];
            out += " entry";
        }
        out.append((state >> 16) % 40, static_cast<char>('a' + (state >> 4) % 26));
        if ((state >> 20) % 5 == 0) out += " needle";
        const unsigned brk = (state >> 24) % 10;
        out += brk == 0 ? "\r\n" : brk == 1 ? "\r" : "\n";
    }
    return out;
}

// The reference: each line tested on its own in file order, the level state rolled through every line.
struct Expected {
    std::vector<uint64_t> shown;  // 1-based line numbers
    uint64_t total = 0;
    uint64_t complex = 0, firstComplex = 0;
};

Expected Reference(const std::string& bytes, const FileFormat& f, const filter::Matcher& matcher, bool keepHeader) {
    Expected e;
    const std::vector<uint64_t> starts = LineStarts(bytes, f);
    const bool endsWithBreak = starts.back() == bytes.size() - bytes.size() % f.unit;
    const uint64_t lines = starts.size() - (endsWithBreak ? 1 : 0);
    e.total = lines;
    logs::LineLevel state;
    logs::LineFields fields;
    std::string text;
    for (uint64_t i = 0; i < lines; ++i) {
        uint64_t end = i + 1 < starts.size() ? starts[i + 1] : bytes.size();
        while (end > starts[i] && (bytes[end - f.unit] == '\n' || bytes[end - f.unit] == '\r')) end -= f.unit;
        if (i == 0 && keepHeader) {
            e.shown.push_back(1);
            continue;
        }
        // A line is tested on its first 1 MiB, and a line longer than a read on what one read holds.
        const uint64_t tested = std::min<uint64_t>({end - starts[i], large::kShownLineBytes, large::filterReadBytes + f.unit});
        text.clear();
        large::AppendAsUtf8(text, bytes.data() + starts[i], tested, f);
        if (matcher.minLevel() > 0) state = logs::LevelOf(text, state, fields);
        if (matcher.minLevel() > 0 && state.level < matcher.minLevel()) continue;
        bool tooComplex = false;
        const bool passes = matcher.kind() == filter::Kind::All || matcher.Matches(text, tooComplex);
        if (tooComplex && e.complex++ == 0) e.firstComplex = i + 1;
        if (passes != matcher.criteria().hideMatching || tooComplex) e.shown.push_back(i + 1);
    }
    return e;
}

// A model over a temporary file, filtered the way StartFilter does it.
struct Model : FileModel {
    using FileModel::FileModel;
    // The line numbers of the merged groups, checking what every group promises.
    std::vector<uint64_t> ShownLines(const std::vector<uint64_t>& starts) const {
        std::vector<uint64_t> out;
        uint64_t rank = 0;
        for (const FilterGroup& g : lf.groups) {
            EXPECT_EQ(g.mask & 1, 1u);
            EXPECT_EQ(g.rank, rank);
            EXPECT_EQ(g.offset, starts.at(g.line - 1)) << "line " << g.line;
            const uint64_t last = g.line + 63 - static_cast<uint64_t>(std::countl_zero(g.mask));
            EXPECT_LT(starts.at(last - 1) - g.offset, large::kFilterGroupBytes);
            for (uint64_t j = 0; j < 64; ++j)
                if (g.mask >> j & 1) out.push_back(g.line + j);
            rank += static_cast<uint64_t>(std::popcount(g.mask));
        }
        EXPECT_EQ(rank, lf.shownLines);
        return out;
    }
};

filter::Criteria Text(const wchar_t* text) {
    filter::Criteria c;
    c.text = text;
    return c;
}

}  // namespace

// Every way of scanning against the line-by-line reference, with segments of a few KiB and reads of a
// few hundred bytes so that lines, CR LF pairs and entries with continuation lines cross their edges.
TEST(LargeFilter, ScansMatchTheLineByLineReference) {
    struct Case {
        const char* name;
        filter::Criteria criteria;
        uint32_t codePage;
        bool keepHeader;
        std::string text;
    };
    const std::string log = LogText(3000, 7);
    std::string longLines = LogText(200, 3);
    longLines.insert(5000, std::string(9000, 'x') + " needle " + std::string(3000, 'y') + "\n");
    longLines.insert(20000, std::string(7000, 'z') + "\r\n");
    std::string csv = "name,size\nneedle,3\n";
    for (int i = 0; i < 2000; ++i) csv += "row" + std::to_string(i) + "," + std::to_string(i % 37) + "\n";
    filter::Criteria hide = Text(L"needle");
    hide.hideMatching = true;
    filter::Criteria regex = Text(L"ent(ry|ered)\\s+[a-f]+$");
    regex.regex = true;
    filter::Criteria errors;
    errors.minLevel = 4;
    filter::Criteria warnNeedle = Text(L"needle");
    warnNeedle.minLevel = 3;
    filter::Criteria warnHide = warnNeedle;
    warnHide.hideMatching = true;
    filter::Criteria hideRow = Text(L"row1");
    hideRow.hideMatching = true;
    filter::Criteria column = Text(L">= 30");
    column.column = 1;
    filter::Criteria upper = Text(L"NEEDLE");
    // Lines that raise a level, or nearly do, in every way the level is read: words in any case, before
    // and after the first 256 bytes, keys and their values, brackets, letters standing alone, syslog
    // priorities, words inside other words; stamped lines and lines without a stamp, which carry on their
    // entry.
    std::string signs;
    const char* kinds[] = {"ERROR boom", "error: boom", "failed to start", "the terror", "[main/FATAL] x", "level=50 x",
                           "lvl=warn x", "x E y", "E/Tag: x", "<11>host app: x", "<14>host app: x", "WARNING:root:x",
                           "app.ERROR: x", "Crit x", "alerted x", "  at frame.Call", "no stamp here", "INFO fine"};
    for (int i = 0; i < 3000; ++i) {
        const int k = (i * 7 + i / 13) % static_cast<int>(std::size(kinds));
        if (i % 3 == 0) signs += "2024-05-01 10:00:0" + std::to_string(i % 10) + " ";
        if (i % 17 == 5) signs += std::string(250 + i % 9, '.') + " ";
        signs += kinds[k];
        signs += i % 5 == 0 ? "\r\n" : "\n";
    }
    filter::Criteria warnings;
    warnings.minLevel = 3;
    filter::Criteria infos;
    infos.minLevel = 2;
    const Case cases[] = {
        {"lowest level, signs of every kind", errors, kCpUtf8, false, signs},
        {"warnings, signs of every kind", warnings, kCpUtf8, false, signs},
        {"information, signs of every kind", infos, kCpUtf8, false, signs},
        {"lowest level, signs of every kind, Latin-1", errors, 28591, false, signs},
        {"literal, hit to hit", Text(L"needle"), kCpUtf8, false, log},
        {"literal without a final break", Text(L"needle"), kCpUtf8, false, log.substr(0, log.size() - 3)},
        {"literal ignoring case", upper, kCpUtf8, false, log},
        {"hide matching", hide, kCpUtf8, false, log},
        {"regular expression", regex, kCpUtf8, false, log},
        {"lowest level with continuation lines", errors, kCpUtf8, false, log},
        {"level and literal", warnNeedle, kCpUtf8, false, log},
        {"level, hiding a literal", warnHide, kCpUtf8, false, log},
        {"hide matching without a final break", hide, kCpUtf8, false, log.substr(0, log.size() - 3)},
        {"lines longer than a read", Text(L"needle"), kCpUtf8, false, longLines},
        {"lines longer than a read, hidden", hide, kCpUtf8, false, longLines},
        {"UTF-16, line by line", Text(L"needle"), kCpUtf16Le, false, Utf16(log.substr(0, 40000))},
        {"UTF-16, hide matching", hide, kCpUtf16Le, false, Utf16(log.substr(0, 40000))},
        {"CSV header and a column comparison", column, kCpUtf8, true, csv},
        {"CSV header and a literal", Text(L"row1"), kCpUtf8, true, csv},
        {"CSV header, hiding a literal", hideRow, kCpUtf8, true, csv},
    };
    FilterSizes sizes(4096, 700);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::wstring path = dir / L"filtered.log";
        EXPECT_TRUE(WriteWholeFile(path, c.text));
        const FileFormat format = FormatOf(c.codePage);
        Model m(path, c.text.size(), format);
        auto matcher = std::make_shared<const filter::Matcher>(c.criteria);
        ASSERT_TRUE(matcher->valid());

        // The segments scanned last to first, each merged only once every one before it is.
        auto run = std::make_shared<FilterRun>();
        run->path = path;
        run->format = format;
        run->dataEnd = c.text.size();
        run->matcher = matcher;
        run->literal = FilterRun::PlanFor(*matcher, format, run->plan);
        run->keepHeader = c.keepHeader;
        uint64_t stampAt = 0;
        logs::Stamp stamp;
        if (matcher->minLevel() > 0 && m.lf.StampAfter(0, c.text.size(), nullptr, stampAt, stamp))
            run->firstStamp = static_cast<int64_t>(stampAt);
        run->segmentCount = FilterRun::SegmentsFor(c.text.size());
        run->segments = std::make_unique<FilterSegment[]>(run->segmentCount);
        ASSERT_GT(run->segmentCount, 3u);
        m.lf.filter = matcher;
        m.lf.filterRun = run;
        std::string buffer, scratch;
        for (uint64_t k = run->segmentCount; k-- > 0;) {
            ASSERT_TRUE(large::ScanSegment(m.lf.file, *run, k, run->segments[k], buffer, scratch)) << k;
            run->segments[k].done = true;
            EXPECT_EQ(m.lf.MergeFilter(), k == 0);
        }
        EXPECT_TRUE(m.lf.FilterComplete());

        const Expected e = Reference(c.text, format, *matcher, c.keepHeader);
        EXPECT_EQ(m.ShownLines(LineStarts(c.text, format)), e.shown);
        EXPECT_EQ(m.lf.scannedBreaks + (m.lf.scannedEndsWithBreak ? 0 : 1), e.total);
        EXPECT_EQ(m.lf.complexLines, 0u);
        m.lf.filterRun.reset();
    }
}

// The workers of StartFilter give the same result as the reference, on four threads.
TEST(LargeFilter, WorkersFilterTheWholeFile) {
    FilterSizes sizes(8192, 1000);
    HardwareThreads threads(8);
    testsupport::TempDir dir;
    const std::wstring path = dir / L"workers.log";
    const std::string text = LogText(5000, 11);
    EXPECT_TRUE(WriteWholeFile(path, text));
    Model m(path, text.size(), FormatOf(kCpUtf8));
    for (const filter::Criteria& criteria : {Text(L"needle"), [] {
                                                 filter::Criteria c;
                                                 c.minLevel = 3;
                                                 return c;
                                             }()}) {
        auto matcher = std::make_shared<const filter::Matcher>(criteria);
        m.lf.SetFilter(matcher);
        ASSERT_TRUE(m.lf.filterRun);
        EXPECT_EQ(m.lf.filterRun->workers.size(), 4u);
        m.WaitForWorkers();
        m.lf.OnFilterProgress();
        EXPECT_TRUE(m.lf.FilterComplete());
        const Expected e = Reference(text, m.lf.format, *matcher, false);
        EXPECT_EQ(m.ShownLines(LineStarts(text, m.lf.format)), e.shown);
        EXPECT_EQ(m.lf.shownLines, e.shown.size());
    }
    // A filter that shows every line is no filter.
    m.lf.SetFilter(std::make_shared<const filter::Matcher>(Text(L"")));
    EXPECT_FALSE(m.lf.filter);
    EXPECT_FALSE(m.lf.filterRun);
    EXPECT_TRUE(m.lf.groups.empty());
}

// The record of shown lines gives back the groups as they were added, through every form a page writes
// (a mask as the one before, a few line gaps, its bytes; offsets and lines that go back; ranks that do not
// follow), read in order and out of it, cut back to any length and grown again.
TEST(LargeFilter, TheRecordOfShownLinesGivesBackWhatWasAdded) {
    std::vector<FilterGroup> reference;
    uint32_t state = 5;
    auto next = [&] { return state = state * 1664525u + 1013904223u; };
    uint64_t offset = 0, line = 1, rank = 0, mask = 1;
    for (int i = 0; i < 3000; ++i) {
        const uint32_t r = next();
        switch (r % 7) {
            case 0: mask = 1; break;
            case 1: break;  // the same as the group before
            case 2: mask = 1 | 1ull << (r >> 26); break;
            case 3: mask = 1 | (0x5555555555555555ull & (static_cast<uint64_t>(next()) << 32 | next())); break;
            case 4: mask = ~0ull >> (r >> 26); break;
            case 5: mask = static_cast<uint64_t>(next()) << 32 | next() | 1; break;
            default: mask = 0x8000000000000001ull; break;
        }
        offset += 1 + next() % (r % 11 == 0 ? 1ull << 40 : 70000);
        line += 64 + next() % (r % 13 == 0 ? 1ull << 33 : 300);
        FilterGroup g{offset, line, rank, mask};
        if (r % 97 == 0) g.offset /= 3;  // not onward
        if (r % 89 == 0) g.rank += 1000;  // a rank of its own
        reference.push_back(g);
        rank = g.rank + static_cast<uint64_t>(std::popcount(mask));
    }
    FilterGroups groups;
    auto same = [&](size_t n) {
        ASSERT_EQ(groups.size(), n);
        for (size_t i : {n / 2, size_t{0}, n - 1, n / 3})  // out of order first
            if (i < n) {
                ASSERT_EQ(groups[i].offset, reference[i].offset) << i;
            }
        size_t i = 0;
        for (const FilterGroup g : groups) {
            ASSERT_EQ(g.offset, reference[i].offset) << i;
            ASSERT_EQ(g.line, reference[i].line) << i;
            ASSERT_EQ(g.rank, reference[i].rank) << i;
            ASSERT_EQ(g.mask, reference[i].mask) << i;
            ++i;
        }
    };
    for (const FilterGroup& g : reference) groups.push_back(g);
    same(reference.size());
    for (size_t n : {2999, 2944, 1000, 64, 63, 0}) {
        groups.resize(n);
        same(n);
        for (size_t i = n; i < reference.size(); ++i) groups.push_back(reference[i]);
        same(reference.size());
        groups.resize(n);
    }
    groups.clear();
    EXPECT_TRUE(groups.empty());
}

// What the record of a filter holds stays under a bit a line of the file, whatever the filter shows: every
// other line, every line, a line in twenty here and there, single lines far apart. (Four bytes a group of
// up to 64 lines would already be half a bit a line; a group whole is 32 bytes.)
TEST(LargeFilter, TheRecordOfShownLinesStaysUnderABitALine) {
    FilterSizes sizes(256 << 10, 64 << 10);
    HardwareThreads threads(8);
    testsupport::TempDir dir;
    constexpr uint64_t kLines = 1 << 19;
    const struct {
        const char* name;
        int (*kind)(uint64_t line);  // 1: shown
    } shapes[] = {
        {"every other line", [](uint64_t i) { return static_cast<int>(i % 2); }},
        {"every line", [](uint64_t) { return 1; }},
        {"a line in twenty", [](uint64_t i) { return static_cast<int>((i * 2654435761u) % 20 == 3); }},
        {"a line in a hundred", [](uint64_t i) { return static_cast<int>(i % 100 == 7); }},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::string text;
        text.reserve(2 * kLines);
        uint64_t shown = 0;
        for (uint64_t i = 0; i < kLines; ++i) {
            text += shape.kind(i) ? "k\n" : "d\n";
            shown += static_cast<uint64_t>(shape.kind(i));
        }
        const std::wstring path = dir / L"shape.log";
        ASSERT_TRUE(WriteWholeFile(path, text));
        Model m(path, text.size(), FormatOf(kCpUtf8));
        m.lf.SetFilter(std::make_shared<const filter::Matcher>(Text(L"k")));
        m.WaitForWorkers();
        m.lf.OnFilterProgress();
        ASSERT_TRUE(m.lf.FilterComplete());
        EXPECT_EQ(m.lf.shownLines, shown);
        EXPECT_LE(m.lf.groups.Bytes(), kLines / 8 + sizeof(FilterGroups) + FilterGroups::kBlockBytes)
            << m.lf.groups.size() << " groups";
        const std::vector<uint64_t> lines = m.ShownLines(LineStarts(text, FormatOf(kCpUtf8)));
        ASSERT_EQ(lines.size(), shown);
        EXPECT_EQ(shape.kind(lines.front() - 1), 1);
        EXPECT_EQ(shape.kind(lines.back() - 1), 1);
        m.lf.SetFilter(nullptr);
    }
}

// Segments merge strictly in file order; a restart from a merged segment keeps the groups before it.
TEST(LargeFilter, MergesInOrderAndRestartsKeepTheMergedSegments) {
    LargeFile lf;
    lf.filter = std::make_shared<const filter::Matcher>(Text(L"x"));
    auto run = std::make_shared<FilterRun>();
    run->segmentCount = 3;
    run->segments = std::make_unique<FilterSegment[]>(3);
    lf.filterRun = run;
    FilterSegment* s = run->segments.get();
    s[1].groups = {{100, 0, 0, 0b101}};
    s[1].lineBreaks = 7;
    s[1].complexCount = 2;
    s[1].firstComplexLine = 4;
    s[1].done = true;
    EXPECT_FALSE(lf.MergeFilter());  // segment 1 waits for segment 0
    EXPECT_TRUE(lf.groups.empty());

    s[0].groups = {{0, 0, 0, 1}, {40, 3, 0, 0b11}};
    s[0].lineBreaks = 5;
    s[0].done = true;
    EXPECT_TRUE(lf.MergeFilter());
    ASSERT_EQ(lf.groups.size(), 3u);
    const FilterGroup expected[] = {{0, 1, 0, 1}, {40, 4, 1, 0b11}, {100, 6, 3, 0b101}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lf.groups[i].offset, expected[i].offset) << i;
        EXPECT_EQ(lf.groups[i].line, expected[i].line) << i;
        EXPECT_EQ(lf.groups[i].rank, expected[i].rank) << i;
        EXPECT_EQ(lf.groups[i].mask, expected[i].mask) << i;
    }
    EXPECT_EQ(lf.shownLines, 5u);
    EXPECT_EQ(lf.scannedBreaks, 12u);
    EXPECT_EQ(lf.complexLines, 2u);
    EXPECT_EQ(lf.firstComplexLine, 10u);  // 5 breaks before segment 1, its line 4, 1-based
    EXPECT_EQ(lf.segGroups, (std::vector<uint64_t>{0, 2, 3}));
    EXPECT_EQ(lf.segShown, (std::vector<uint64_t>{0, 3, 5}));
    EXPECT_EQ(lf.segBreaks, (std::vector<uint64_t>{0, 5, 12}));
    EXPECT_EQ(lf.segComplex, (std::vector<uint64_t>{0, 0, 2}));
    EXPECT_TRUE(s[0].groups.empty());
    EXPECT_FALSE(lf.FilterComplete());

    // Restarting from segment 1 (the file grew there) keeps segment 0's results only.
    large::PauseFunction savedPause = large::retryPause;
    large::retryPause = [](DWORD) {};
    lf.path = L"C:\\no such folder\\missing.log";  // the new run's workers end at once
    lf.size = 3 * LargeFile::kSegmentBytes;
    lf.StartFilter(1);
    lf.StopFilter();
    large::retryPause = savedPause;
    EXPECT_EQ(lf.groups.size(), 2u);
    EXPECT_EQ(lf.shownLines, 3u);
    EXPECT_EQ(lf.scannedBreaks, 5u);
    EXPECT_EQ(lf.complexLines, 0u);
    EXPECT_EQ(lf.mergedFilterSegments, 1u);
    EXPECT_EQ(lf.segGroups, (std::vector<uint64_t>{0, 2}));
    EXPECT_EQ(lf.segBreaks, (std::vector<uint64_t>{0, 5}));
    lf.filterRun.reset();
}

// The count text: lines so far while the run goes on, shown of total at its end (no empty last line),
// and the too-complex note once complete.
TEST(LargeFilter, CountText) {
    struct Case {
        const char* name;
        bool complete;
        uint64_t shown, breaks;
        bool endsWithBreak;
        uint64_t complex, firstComplex;
        std::wstring text;
        bool longText;
    };
    const Case cases[] = {
        {"running", false, 1234, 0, false, 0, 0, L"1,234 lines so far\u2026", false},
        {"running, one", false, 1, 0, false, 0, 0, L"1 line so far\u2026", false},
        {"running with complex lines", false, 5, 0, false, 3, 1234, L"5 lines so far\u2026", false},
        {"final break", true, 3, 10, true, 0, 0, L"3 of 11 lines", false},  // the empty remainder is a line
        {"no final break", true, 3, 10, false, 0, 0, L"3 of 11 lines", false},
        {"one line", true, 0, 0, false, 0, 0, L"0 of 1 line", false},
        {"complex", true, 5, 9, true, 3, 1234, filter::TooComplexMessage(L"5 of 10 lines", 3, 1234), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        doc.largeFile = std::make_unique<LargeFile>(&doc);
        LargeFile& lf = *doc.largeFile;
        lf.filter = std::make_shared<const filter::Matcher>(Text(L"x"));
        lf.filterRun = std::make_shared<FilterRun>();
        lf.filterRun->segmentCount = 1;
        lf.filterRun->segments = std::make_unique<FilterSegment[]>(1);
        lf.mergedFilterSegments = c.complete ? 1 : 0;
        lf.shownLines = c.shown;
        lf.scannedBreaks = c.breaks;
        lf.scannedEndsWithBreak = c.endsWithBreak;
        lf.complexLines = c.complex;
        lf.firstComplexLine = c.firstComplex;
        std::wstring text;
        bool longText = false;
        ASSERT_TRUE(LargeFile::FilterStatus(&doc, text, longText));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(longText, c.longText);
        lf.filterRun.reset();
        doc.largeFile.reset();
    }
}

// A regular expression that gives up on some lines: they are shown and counted, the first by number.
TEST(LargeFilter, LinesTheExpressionGivesUpOnAreShownAndCounted) {
    FilterSizes sizes(4096, 700);
    testsupport::TempDir dir;
    const std::wstring path = dir / L"complex.log";
    std::string text;
    for (int i = 1; i <= 600; ++i) text += (i % 97 == 0 ? "boom " : "line ") + std::to_string(i) + "\n";
    EXPECT_TRUE(WriteWholeFile(path, text));
    regex::SetGiveUpHookForTests([](std::string_view, std::wstring_view wide) { return wide.find(L"boom") != wide.npos; });
    Model m(path, text.size(), FormatOf(kCpUtf8));
    filter::Criteria c = Text(L"7$");
    c.regex = true;
    m.lf.SetFilter(std::make_shared<const filter::Matcher>(c));
    m.WaitForWorkers();
    m.lf.OnFilterProgress();
    regex::SetGiveUpHookForTests(nullptr);
    ASSERT_TRUE(m.lf.FilterComplete());
    EXPECT_EQ(m.lf.complexLines, 6u);
    EXPECT_EQ(m.lf.firstComplexLine, 97u);
    EXPECT_EQ(m.lf.shownLines, 60u + 6u - 1u);  // 97 × 4 = 388 is not a 7; 97 × 1 = 97 is
    m.lf.SetFilter(nullptr);
}

// The file shrinks under the workers: their reads come back short, the run restarts three times from
// the first unmerged segment and then stays incomplete, keeping what it merged.
TEST(LargeFilter, ShortReadsRestartTheRunThreeTimes) {
    FilterSizes sizes(4096, 700);
    HardwareThreads threads(4);
    large::PauseFunction savedPause = large::retryPause;
    large::retryPause = [](DWORD) {};
    testsupport::TempDir dir;
    const std::wstring path = dir / L"shrinking.log";
    const std::string text = LogText(2000, 5);
    EXPECT_TRUE(WriteWholeFile(path, text));
    Model m(path, text.size(), FormatOf(kCpUtf8));
    // Segment 0 reads only up to its last line's end; the others look for their first line start with a
    // read (of 4 KiB) that reaches past the new end.
    Truncate(path, 4096 + 2000);
    m.lf.SetFilter(std::make_shared<const filter::Matcher>(Text(L"needle")));
    for (int restart = 1; restart <= 3; ++restart) {
        m.WaitForWorkers();
        m.lf.OnFilterProgress();
        EXPECT_EQ(m.lf.filterRestarts, restart);
    }
    m.WaitForWorkers();
    const FilterRun* last = m.lf.filterRun.get();
    m.lf.OnFilterProgress();
    EXPECT_EQ(m.lf.filterRun.get(), last);  // no fourth restart
    EXPECT_EQ(m.lf.filterRestarts, 3);
    EXPECT_EQ(m.lf.mergedFilterSegments, 1u);
    EXPECT_GT(m.lf.shownLines, 0u);
    EXPECT_FALSE(m.lf.FilterComplete());
    std::wstring status;
    bool longText = false;
    Document doc;
    doc.largeFile.reset(&m.lf);
    EXPECT_TRUE(LargeFile::FilterStatus(&doc, status, longText));
    doc.largeFile.release();
    EXPECT_EQ(status, Format(L"{0} lines so far\u2026", FormatNumber(static_cast<int64_t>(m.lf.shownLines))));
    large::retryPause = savedPause;
    m.lf.SetFilter(nullptr);
}

// A worker that runs out of memory in a segment leaves that segment undone and ends: the run restarts
// from it, and the result is the reference's, line numbers and all.
TEST(LargeFilter, AWorkerOutOfMemoryLeavesItsSegmentToTheRestart) {
    static std::atomic<bool> thrown{false};
    thrown = false;
    FilterSizes sizes(4096, 700);
    HardwareThreads threads(4);
    testsupport::TempDir dir;
    const std::wstring path = dir / L"memory.log";
    const std::string text = LogText(3000, 7);
    EXPECT_TRUE(WriteWholeFile(path, text));
    large::beforeSegmentScan = [](uint64_t k) {
        if (k == 2 && !thrown.exchange(true)) throw std::bad_alloc();
    };
    Model m(path, text.size(), FormatOf(kCpUtf8));
    auto matcher = std::make_shared<const filter::Matcher>(Text(L"needle"));
    m.lf.SetFilter(matcher);
    m.WaitForWorkers();
    m.lf.OnFilterProgress();
    EXPECT_TRUE(thrown);
    EXPECT_EQ(m.lf.filterRestarts, 1);
    EXPECT_EQ(m.lf.mergedFilterSegments, 2u);
    m.WaitForWorkers();
    m.lf.OnFilterProgress();
    large::beforeSegmentScan = nullptr;
    ASSERT_TRUE(m.lf.FilterComplete());
    const Expected e = Reference(text, m.lf.format, *matcher, false);
    EXPECT_EQ(m.ShownLines(LineStarts(text, m.lf.format)), e.shown);
    m.lf.SetFilter(nullptr);
}

// A worker that does not end (here, held inside its retries to open the file) does not hold up the
// window: stopping gives it up at once, and the worker, which keeps its run, ends later.
TEST(LargeFilter, StoppingDoesNotWaitForAHungWorker) {
    static std::atomic<bool> release{false};
    static std::atomic<int> held{0};
    release = false;
    held = 0;
    large::PauseFunction savedPause = large::retryPause;
    large::retryPause = [](DWORD) {
        ++held;
        while (!release) Sleep(1);
    };
    HardwareThreads threads(2);
    FilterSizes sizes(4096, 700);
    LargeFile lf;
    lf.path = L"C:\\no such folder\\missing.log";
    lf.size = 10000;
    lf.SetFilter(std::make_shared<const filter::Matcher>(Text(L"x")));
    std::weak_ptr<FilterRun> run = lf.filterRun;
    while (held == 0) Sleep(1);
    lf.StopFilter();
    EXPECT_FALSE(lf.filterRun);  // given up, not reused
    EXPECT_FALSE(run.expired());  // the worker still holds it
    release = true;
    for (int i = 0; i < 10000 && !run.expired(); ++i) Sleep(1);
    EXPECT_TRUE(run.expired());
    large::retryPause = savedPause;
}
