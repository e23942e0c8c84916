// The paging window of a large file on real windows: long lines cut on the 16 KiB grid without splitting
// a character, the start of the entry that holds an offset, windows filled around any place, positions
// and file offsets mapped both ways in UTF-8, UTF-16 and a double-byte code page, refills that keep the
// caret, selection and first visible line, and the end of the file.
#include "large/LargeTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using largetest::LineWithEnd;
using largetest::MarginText;
using largetest::Shown;
using testsupport::NumberedLines;

constexpr uint64_t kGrid = 16384;

// One character in the three encodings of the tests (empty where the code page has none).
struct Glyph {
    std::string utf8, utf16le, cp932;
};
const Glyph kA{"a", {"a\0", 2}, "a"};
const Glyph kSpace{" ", {" \0", 2}, " "};
const Glyph kDigit{"7", {"7\0", 2}, "7"};
const Glyph kEAcute{"\xC3\xA9", {"\xE9\x00", 2}, ""};
const Glyph kEuro{"\xE2\x82\xAC", {"\xAC\x20", 2}, ""};
const Glyph kSmiley{"\xF0\x9F\x98\x80", {"\x3D\xD8\x00\xDE", 4}, ""};
const Glyph kSun{"\xE6\x97\xA5", {"\xE5\x65", 2}, "\x93\xFA"};
const Glyph kKatakanaA{"\xE3\x82\xA2", {"\xA2\x30", 2}, "\x83\x41"};  // its second byte is an "A"
const Glyph kHalfwidthA{"\xEF\xBD\xB1", {"\x71\xFF", 2}, "\xB1"};
const Glyph kCr{"\r", {"\r\0", 2}, "\r"};
const Glyph kLf{"\n", {"\n\0", 2}, "\n"};

enum class Code { Utf8, Utf16, Cp932 };

// A file made of known characters: its bytes, where each character begins, and the reference entry
// starts (line starts and cut points) by the cutting rule, worked out character by character.
struct Built {
    std::string bytes;
    std::vector<uint64_t> charStarts;  // every character's offset, then the size
    std::vector<std::string> charText;  // each character in UTF-8
    std::vector<uint64_t> lineStarts;
    std::vector<uint64_t> entryStarts;  // line starts and cut points, in order; then the empty last line
    std::vector<bool> entryIsCut;       // the entry that ends at the next entry start is a piece of a line
    uint64_t dataStart = 0;

    // The UTF-8 text of the characters in [from, to).
    std::string Utf8(uint64_t from, uint64_t to) const {
        std::string out;
        const auto first = std::lower_bound(charStarts.begin(), charStarts.end(), from) - charStarts.begin();
        for (size_t i = static_cast<size_t>(first); i < charText.size() && charStarts[i] < to; ++i) out += charText[i];
        return out;
    }
    size_t EntryIndexAtOrBefore(uint64_t offset) const {
        return static_cast<size_t>(std::upper_bound(entryStarts.begin(), entryStarts.end(), offset) - entryStarts.begin()) - 1;
    }
    uint64_t LineOf(uint64_t offset) const {
        return static_cast<uint64_t>(std::upper_bound(lineStarts.begin(), lineStarts.end(), offset) - lineStarts.begin());
    }
};

class Builder {
public:
    explicit Builder(Code code) : code_(code) {
        if (code == Code::Utf16) {
            b_.bytes = "\xFF\xFE";
            b_.dataStart = 2;
        }
        b_.lineStarts.push_back(b_.dataStart);
    }
    void Add(const Glyph& g) {
        const std::string& bytes = code_ == Code::Utf8 ? g.utf8 : code_ == Code::Utf16 ? g.utf16le : g.cp932;
        b_.charStarts.push_back(b_.bytes.size());
        b_.charText.push_back(g.utf8);
        b_.bytes += bytes;
    }
    void EndLine() {
        Add(kCr);
        Add(kLf);
        b_.lineStarts.push_back(b_.bytes.size());
    }
    // A line of characters from the set, in a repeating but irregular order, of at least `bytes` bytes.
    void LongLine(const std::vector<const Glyph*>& set, uint64_t bytes) {
        const uint64_t start = b_.bytes.size();
        uint32_t state = 12345;
        while (b_.bytes.size() - start < bytes) {
            state = state * 1664525u + 1013904223u;
            Add(*set[(state >> 16) % set.size()]);
        }
        EndLine();
    }
    void ShortLines(int count) {
        for (int i = 0; i < count; ++i) {
            for (char c : "short line " + std::to_string(i)) Add(c == ' ' ? kSpace : c == 'a' ? kA : kDigit);
            EndLine();
        }
    }
    Built Finish() {
        b_.charStarts.push_back(b_.bytes.size());
        // Entry starts: each line's start, then the first character start at or after each grid point
        // from 16 KiB after the line's start on, while it lies before the line's break.
        for (size_t l = 0; l + 1 < b_.lineStarts.size(); ++l) {
            const uint64_t start = b_.lineStarts[l], next = b_.lineStarts[l + 1];
            const uint64_t lineBreak = next - 2 * (code_ == Code::Utf16 ? 2 : 1);
            b_.entryStarts.push_back(start);
            b_.entryIsCut.push_back(false);
            const uint64_t base = b_.dataStart;
            for (uint64_t grid = base + (start + kGrid - base + kGrid - 1) / kGrid * kGrid; grid < lineBreak; grid += kGrid) {
                const uint64_t cut = *std::lower_bound(b_.charStarts.begin(), b_.charStarts.end(), grid);
                if (cut >= lineBreak) break;
                b_.entryIsCut.back() = true;
                b_.entryStarts.push_back(cut);
                b_.entryIsCut.push_back(false);
            }
        }
        b_.entryStarts.push_back(b_.bytes.size());  // the empty last line after the final break
        b_.entryIsCut.push_back(false);
        return b_;
    }

private:
    Code code_;
    Built b_;
};

// Short lines, a line of about 100 KB, a line of exactly 16 KiB with its break, a line just longer, and
// more short lines: a file of about 1.2 MiB.
Built BuildFile(Code code) {
    std::vector<const Glyph*> set;
    switch (code) {
    case Code::Utf8: set = {&kA, &kEAcute, &kEuro, &kSmiley, &kSun, &kSpace}; break;
    case Code::Utf16: set = {&kA, &kEAcute, &kSmiley, &kSmiley, &kSmiley, &kEuro, &kSpace}; break;
    case Code::Cp932: set = {&kA, &kSun, &kKatakanaA, &kHalfwidthA, &kSun, &kKatakanaA, &kSpace}; break;
    }
    Builder b(code);
    b.ShortLines(40);
    b.LongLine(set, 100000);
    b.ShortLines(3);
    b.LongLine({&kA}, kGrid - 2 * (code == Code::Utf16 ? 2 : 1));  // 16 KiB with its break: one entry
    b.LongLine(set, kGrid + 100);
    b.ShortLines(60000);
    return b.Finish();
}

struct EncodingCase {
    const char* name;
    Code code;
    Encoding encoding;
};
const EncodingCase kEncodings[] = {
    {"UTF-8", Code::Utf8, {kCpUtf8, false}},
    {"UTF-16 LE", Code::Utf16, {kCpUtf16Le, true}},
    {"Shift-JIS", Code::Cp932, {932, false}},
};

class LargePagingTest : public largetest::LargeWindowTest {
protected:
    // Opens the built file, counted, in a window.
    Shown OpenBuilt(const Built& built, const EncodingCase& c) {
        Shown s = WriteAndShowLarge(L"built.txt", built.bytes, c.code == Code::Utf8 ? std::nullopt : std::optional(c.encoding));
        if (!s.lf) return s;
        CountAll(*s.lf);
        EXPECT_EQ(s.lf->encoding, c.encoding);
        return s;
    }
};

// Every window entry is a reference entry, in order, with its cut flag, its text and its line number.
void ExpectWindowMatches(const Built& built, Shown& s) {
    const LargeFile& lf = *s.lf;
    ASSERT_FALSE(lf.entries.empty());
    const size_t k0 = built.EntryIndexAtOrBefore(lf.entries.front().offset);
    ASSERT_EQ(built.entryStarts[k0], lf.entries.front().offset);
    for (size_t i = 0; i < lf.entries.size(); ++i) {
        const LargeFile::Entry& e = lf.entries[i];
        const size_t k = k0 + i;
        ASSERT_LT(k, built.entryStarts.size());
        ASSERT_EQ(e.offset, built.entryStarts[k]) << "entry " << i;
        const uint64_t end = k + 1 < built.entryStarts.size() ? built.entryStarts[k + 1] : built.bytes.size();
        ASSERT_EQ(e.offset + e.length, end) << "entry " << i;
        ASSERT_EQ(e.cut, built.entryIsCut[k]) << "entry " << i;
        std::string expected = built.Utf8(e.offset, end);
        if (e.cut) expected += '\n';
        if (i + 1 == lf.entries.size() && !e.cut && end < built.bytes.size()) expected.erase(expected.find_last_not_of("\r\n") + 1);
        ASSERT_EQ(LineWithEnd(*s.view, static_cast<int64_t>(i)), expected) << "entry " << i;
        const bool beginsLine = std::binary_search(built.lineStarts.begin(), built.lineStarts.end(), e.offset);
        EXPECT_EQ(MarginText(*s.view, static_cast<int64_t>(i)), beginsLine ? std::to_string(built.LineOf(e.offset)) : "")
            << "entry " << i;
    }
}

// Offsets around the cut points of the long lines and inside them.
std::vector<uint64_t> Probes(const Built& built) {
    std::vector<uint64_t> probes;
    for (size_t k = 0; k + 1 < built.entryStarts.size(); ++k) {
        if (!built.entryIsCut[k] && (k == 0 || !built.entryIsCut[k - 1])) continue;  // a whole short line
        const uint64_t s = built.entryStarts[k];
        for (uint64_t p : {s - 1, s, s + 1, s + 7000, s + 16000}) probes.push_back(p);
    }
    return probes;
}

TEST_F(LargePagingTest, LongLinesAreCutOnTheGridAndWindowsFilledAroundAnyPlace) {
    for (const EncodingCase& c : kEncodings) {
        SCOPED_TRACE(c.name);
        const Built built = BuildFile(c.code);
        // The fixture is what it is meant to be: some character straddles a grid point.
        bool straddles = false;
        for (size_t k = 0; k < built.entryStarts.size(); ++k)
            straddles |= k > 0 && built.entryIsCut[k - 1] && (built.entryStarts[k] - built.dataStart) % kGrid != 0;
        ASSERT_TRUE(straddles);
        Shown s = OpenBuilt(built, c);
        ASSERT_NE(s.lf, nullptr);
        LargeFile& lf = *s.lf;
        ExpectWindowMatches(built, s);

        for (uint64_t probe : Probes(built)) {
            SCOPED_TRACE("offset " + std::to_string(probe));
            const uint64_t aligned = probe - (probe - built.dataStart) % lf.format.unit;
            const uint64_t expected = built.entryStarts[built.EntryIndexAtOrBefore(aligned)];
            ASSERT_EQ(lf.LineStartBefore(probe), expected);
            const uint64_t r = lf.Fill(*s.view, expected, false, 1500, 1500);
            ASSERT_EQ(lf.entries[r].offset, expected);
            EXPECT_EQ(s.view->Call(SCI_LINEFROMPOSITION, s.view->Call(SCI_GETCURRENTPOS)), static_cast<sptr_t>(r));
            ExpectWindowMatches(built, s);
        }
        DestroyWindows();
        ForgetDocuments();
    }
}

// Every character of a stretch of entries (short lines with their CR LF, and pieces of long lines):
// its offset gives a position, and the position gives the offset back.
TEST_F(LargePagingTest, PositionsAndOffsetsRoundTrip) {
    for (const EncodingCase& c : kEncodings) {
        SCOPED_TRACE(c.name);
        const Built built = BuildFile(c.code);
        Shown s = OpenBuilt(built, c);
        ASSERT_NE(s.lf, nullptr);
        LargeFile& lf = *s.lf;
        lf.Fill(*s.view, built.entryStarts[built.EntryIndexAtOrBefore(built.lineStarts[40] + 50000)], false, 1500, 1500);
        int checked = 0;
        for (size_t i = 0; i < std::min<size_t>(lf.entries.size(), 80); ++i) {
            const LargeFile::Entry& e = lf.entries[i];
            const auto first = std::lower_bound(built.charStarts.begin(), built.charStarts.end(), e.offset);
            const auto last = std::lower_bound(built.charStarts.begin(), built.charStarts.end(), e.offset + e.length);
            for (auto it = first; it < last; ++it) {
                const auto at = it - first;
                if (at > 300 && last - it > 300 && at % 97 != 0) continue;  // both ends of long entries, and a stride
                const uint64_t offset = *it;
                const int64_t position = lf.PositionOf(*s.view, offset);
                ASSERT_EQ(s.view->Call(SCI_LINEFROMPOSITION, position), static_cast<sptr_t>(i)) << offset;
                ++checked;
                if (built.charText[static_cast<size_t>(it - built.charStarts.begin())] == "\n") {
                    // The LF of a CR LF is no caret position of its own: it shows at the line's end.
                    ASSERT_EQ(position, s.view->Call(SCI_GETLINEENDPOSITION, i));
                    continue;
                }
                const std::string before = s.view->TextRange(s.view->Call(SCI_POSITIONFROMLINE, i), position);
                ASSERT_EQ(before, built.Utf8(e.offset, offset)) << offset;
                ASSERT_EQ(lf.OffsetOf(*s.view, position), offset) << position;
            }
        }
        EXPECT_GT(checked, 2000);
        DestroyWindows();
        ForgetDocuments();
    }
}

// Scrolled down to near the end of the window, the view is refilled around its first visible line: the
// window moves, the first visible line, the caret and the selection stay on the same bytes of the file;
// an anchor the new window does not hold collapses the selection to the caret. At the top of the file
// nothing is reloaded.
TEST_F(LargePagingTest, ARefillKeepsTheCaretSelectionAndFirstVisibleLine) {
    const std::string text = NumberedLines("refill line ", 0, 80000);
    Shown s = WriteAndShowLarge(L"refill.txt", text);
    ASSERT_NE(s.lf, nullptr);
    LargeFile& lf = *s.lf;
    EditorView& view = *s.view;
    ASSERT_EQ(lf.entries.size(), 3000u);
    EXPECT_FALSE(LargeFile::NearEdge(view));  // at the top of the file
    lf.Refill(view);
    EXPECT_EQ(lf.entries.front().offset, 0u);

    struct Case {
        const char* name;
        int64_t anchorLine, caretLine;
        bool collapses;
    } cases[] = {
        {"a selection inside the new window", 2950, 2970, false},
        {"an anchor the new window leaves out", 5, 2970, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lf.Fill(view, 0, false, 0, 3000);
        view.Call(SCI_SETFIRSTVISIBLELINE, 2960);
        view.SetSel(view.Call(SCI_POSITIONFROMLINE, c.anchorLine) + 3, view.Call(SCI_POSITIONFROMLINE, c.caretLine) + 5);
        view.Call(SCI_SETFIRSTVISIBLELINE, 2960);
        ASSERT_TRUE(LargeFile::NearEdge(view));
        const uint64_t top = lf.entries[lf.FirstVisibleEntry(view)].offset;
        const uint64_t caret = lf.OffsetOf(view, view.Call(SCI_GETCURRENTPOS));
        const uint64_t anchor = lf.OffsetOf(view, view.Call(SCI_GETANCHOR));
        ASSERT_EQ(caret, text.find("refill line 2970\n") + 5);

        lf.Refill(view);
        EXPECT_EQ(lf.entries.front().offset, text.find("refill line 1460\n"));
        EXPECT_EQ(lf.entries.size(), 3000u);
        EXPECT_EQ(lf.entries[lf.FirstVisibleEntry(view)].offset, top);
        EXPECT_EQ(lf.OffsetOf(view, view.Call(SCI_GETCURRENTPOS)), caret);
        EXPECT_EQ(lf.OffsetOf(view, view.Call(SCI_GETANCHOR)), c.collapses ? caret : anchor);
        EXPECT_FALSE(LargeFile::NearEdge(view));
        EXPECT_EQ(lf.firstLine, 1461u);
        EXPECT_EQ(MarginText(view, lf.FirstVisibleEntry(view)), "2961");
    }
}

// Going to the end: an empty last line, numbered, only after a final line break; the CR LF file keeps
// its line ends in the loaded text.
TEST_F(LargePagingTest, TheEndOfTheFile) {
    std::string crlf;
    for (char ch : NumberedLines("end ", 0, 100000)) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    struct Case {
        const char* name;
        std::string text;
        bool emptyLastLine;
        int eol;
        std::string lastText;  // the last line that holds text, with its break
    } cases[] = {
        {"a final LF", NumberedLines("end ", 0, 120000), true, SC_EOL_LF, "end 119999\n"},
        {"no final break", NumberedLines("end ", 0, 120000) + "last", false, SC_EOL_LF, "last"},
        {"CR LF", crlf, true, SC_EOL_CRLF, "end 99999\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shown s = WriteAndShowLarge(L"end.txt", c.text);
        ASSERT_NE(s.lf, nullptr);
        LargeFile& lf = *s.lf;
        EditorView& view = *s.view;
        CountAll(lf);
        lf.GoEnd(view);
        const int64_t lines = view.Call(SCI_GETLINECOUNT);
        EXPECT_EQ(lines, static_cast<int64_t>(lf.entries.size()));
        EXPECT_EQ(lines, c.emptyLastLine ? 3002 : 3001);  // 3000 lines before the last one
        EXPECT_EQ(view.Call(SCI_LINEFROMPOSITION, view.Call(SCI_GETCURRENTPOS)), lines - 1);
        EXPECT_EQ(view.Call(SCI_GETEOLMODE), c.eol);
        const int64_t textLine = c.emptyLastLine ? lines - 2 : lines - 1;
        EXPECT_EQ(LineWithEnd(view, textLine), c.lastText);
        if (c.emptyLastLine) {
            EXPECT_EQ(LineWithEnd(view, lines - 1), "");
        }
        EXPECT_EQ(MarginText(view, lines - 1), std::to_string(lf.KnownLineCount()));
        // The end of the last text line is its break's first byte in the file.
        const uint64_t lastStart = c.text.size() - c.lastText.size();
        const uint64_t breakAt = lastStart + c.lastText.find_first_of("\r\n");
        EXPECT_EQ(lf.OffsetOf(view, view.Call(SCI_GETLINEENDPOSITION, textLine)),
                  c.emptyLastLine ? breakAt : c.text.size());
        DestroyWindows();
        ForgetDocuments();
    }
}

// Showing a range: near or far, the selection covers the bytes asked for; an end beyond the window
// shrinks to the start. Scrolling to an offset puts its line at the top.
TEST_F(LargePagingTest, ShowAndScrollToReachAnyPlace) {
    const std::string text = NumberedLines("show line ", 0, 90000);
    Shown s = WriteAndShowLarge(L"show.txt", text);
    ASSERT_NE(s.lf, nullptr);
    LargeFile& lf = *s.lf;
    EditorView& view = *s.view;
    CountAll(lf);
    struct Case {
        const char* name;
        uint64_t from, to, expectedTo;
    } cases[] = {
        {"inside the first window", text.find("show line 100\n"), text.find("show line 103\n"), text.find("show line 103\n")},
        {"far away", text.find("show line 70000\n") + 3, text.find("show line 70001\n") + 2, text.find("show line 70001\n") + 2},
        {"backwards", text.find("show line 40010\n"), text.find("show line 40000\n"), text.find("show line 40000\n")},
        {"an end beyond any window", text.find("show line 20000\n"), text.size() - 3, text.find("show line 20000\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lf.Show(view, c.from, c.to, true);
        EXPECT_EQ(lf.OffsetOf(view, view.Call(SCI_GETANCHOR)), c.from);
        EXPECT_EQ(lf.OffsetOf(view, view.Call(SCI_GETCURRENTPOS)), c.expectedTo);
        EXPECT_FALSE(LargeFile::NearEdge(view));
    }
    for (uint64_t line : {50000u, 10u, 89900u}) {
        const std::string want = "show line " + std::to_string(line) + "\n";
        lf.ScrollTo(view, text.find(want) + 4);
        EXPECT_EQ(LineWithEnd(view, static_cast<int64_t>(lf.FirstVisibleEntry(view))), want);
        EXPECT_EQ(lf.EntryLine(lf.FirstVisibleEntry(view)), line + 1);
    }
}

}  // namespace
