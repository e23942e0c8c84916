// The column commands: aligning, unaligning and sorting on texts, then through a real window (the
// range of a selection, one undo step, the caret, bookmarks outside the change), Debian's
// distro-info table sorted as Python sorts it, the status-bar column name, the delimiter commands
// and the commands' states, the Sort by Column dialog and macro recording.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "languages/CsvColumns.h"

#include <scintilla/Scintilla.h>

#include <string>
#include <vector>

#include "base/Translate.h"
#include "document/Styling.h"
#include "languages/Csv.h"
#include "languages/CsvFields.h"
#include "languages/CsvFormat.h"
#include "languages/CsvLexer.h"
#include "languages/CsvTestSupport.h"
#include "languages/CsvValues.h"
#include "scripting/Scripting.h"
#include "shell/CommandTable.h"
#include "support/HeldMemory.h"
#include "support/WindowTest.h"

namespace heldbytes {
// The most bytes held at once while fn ran, beyond what was held before it.
template <typename Fn>
int64_t PeakDuring(Fn&& fn) {
    // The peak object has to exist before fn runs, because its construction sets the starting
    // point that the result is measured from. The cast to a signed type lets callers compare the
    // result with int64_t limits.
    const testsupport::HeldPeak peak;
    fn();
    return static_cast<int64_t>(peak.Peak());
}
}  // namespace heldbytes

namespace {

// ---- On texts ----

TEST(CsvAlign, Texts) {
    // The comma is the delimiter in each case. The expected text is checked twice: as the result
    // of aligning the input, and as the result of aligning itself.
    struct Case {
        const char* name;
        std::string text;
        std::string aligned;
    };
    // In the first case the widest value of column 0 is "ccc" with three cells, so "a" gets two
    // blanks before its comma. "bb" and "d" end their records and get none. In the wide character
    // case one character fills two cells and gets one blank to reach the three of "abc", while "e"
    // with its combining mark fills one and gets two.
    const Case cases[] = {
        {"the last field is never padded", "a,bb\nccc,d\n", "a  ,bb\nccc,d\n"},
        {"blanks around fields are measured from the field start", " a ,b\nxyz,c\n", " a ,b\nxyz,c\n"},
        {"a quoted field over two lines is copied with the rest of its record",
         "a,\"x\ny\",zz\nbbbb,c,d\n", "a   ,\"x\ny\",zz\nbbbb,c,d\n"},
        {"wide characters count two cells, combining marks none",
         "\xE6\xBC\xA2,1\ne\xCC\x81,2\nabc,3\n", "\xE6\xBC\xA2 ,1\ne\xCC\x81  ,2\nabc,3\n"},
        {"no final line break", "a,b\ncc,d", "a ,b\ncc,d"},
        {"CR LF breaks are kept", "a,b\r\ncc,d\r\n", "a ,b\r\ncc,d\r\n"},
        {"records of different lengths", "a,b,c\ndd\n", "a ,b,c\ndd\n"},
        {"an open quote at the end", "aa,b\nc,\"d,e", "aa,b\nc ,\"d,e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string aligned = csv::AlignText(c.text, ',', true);
        EXPECT_EQ(aligned, c.aligned);
        // Padding from the first run must count as part of the field's width. If it were added on
        // top, columns would grow with each run of the command.
        EXPECT_EQ(csv::AlignText(aligned, ',', true), aligned) << "aligning twice";
    }
    // Unaligning takes the padding out again.
    EXPECT_EQ(csv::AlignText("a  ,bb\nccc,d\n", ',', false), "a,bb\nccc,d\n");
    // Blanks outside the quotes go, those between them are part of the value and stay.
    EXPECT_EQ(csv::AlignText(" a ,\" b \" , c\n", ',', false), "a,\" b \",c\n");
    // A tab is a blank to be removed as long as it is not the delimiter. With the tab as
    // delimiter, in the next check, it separates two fields and must stay.
    EXPECT_EQ(csv::AlignText("a\t;b\n", ';', false), "a;b\n");
    EXPECT_EQ(csv::AlignText("a\t|b\n", '\t', false), "a\t|b\n");
}

// Sorts plain text without a window. The helper fixes what the cases share, so that a test names
// only the mode, the direction and, where it matters, the header rows and the column.
class CsvSortText : public ::testing::Test {
protected:
    // The tests force a decimal sign or a day order for the whole process. Putting the neutral
    // values back here keeps one test's choice from deciding how the next one reads numbers and
    // dates.
    void TearDown() override { csv::OverrideLocaleForTests(0, -1); }
    static std::string Sort(const std::string& text, int mode, bool descending, size_t headerRows = 0,
                            size_t column = 0, size_t* rows = nullptr) {
        size_t n = 0;
        // The line break passed in is CR LF although most texts use LF. It shows in a result only
        // where a record without a break of its own had to be given one.
        std::string sorted = csv::SortText(text, ',', column, descending, mode, headerRows, "\r\n", n);
        if (rows) *rows = n;
        return sorted;
    }
};

// Records of a million fields are aligned, unaligned, sorted and read one field at a time while holding
// the text's copies and a width per column, never a record of every field (24 bytes or a string each).
TEST(CsvLongRecords, HoldLittleMoreThanTheirText) {
    // A record gets a million fields of one letter plus the final "z", so it has 1,000,001 fields
    // in 2,000,001 bytes, and "z" has the index kFields.
    constexpr size_t kFields = 1000000;
    std::string record;
    for (size_t i = 0; i < kFields; ++i) record += i % 2 ? "b," : "a,";
    record += "z";
    // Two such records make 4,000,004 bytes. A limit of twice the text, four bytes a column and 64
    // KiB is about 12 million bytes, while 24 bytes for each field of a single record would
    // already take 24 million.
    const std::string text = record + "\n" + record + "\n";
    std::string out;
    // Alignment holds the result and one int per column.
    EXPECT_LE(heldbytes::PeakDuring([&] { out = csv::AlignText(text, ',', true); }),
              static_cast<int64_t>(2 * text.size() + 4 * kFields + 65536));
    // Each padded column is one letter wide in both records, so aligning has nothing to add and
    // the result equals the input. The same holds for unaligning below.
    EXPECT_EQ(out, text);
    EXPECT_LE(heldbytes::PeakDuring([&] { out = csv::AlignText(text, ',', false); }),
              static_cast<int64_t>(2 * text.size() + 65536));
    // The leading fields c, a and b are the sort keys. They are out of order, so the long records
    // really have to move.
    EXPECT_EQ(out, text);
    // Sorting by the last column holds the result and one value per record.
    const std::string three = "c," + record + "\na," + record + "\nb," + record + "\n";
    size_t rows = 0;
    EXPECT_LE(heldbytes::PeakDuring([&] { out = csv::SortText(three, ',', 0, false, csv::kSortText, 0, "\n", rows); }),
              static_cast<int64_t>(2 * three.size() + 65536));
    EXPECT_EQ(out, "a," + record + "\nb," + record + "\nc," + record + "\n");
    // One field read alone.
    std::string value;
    // The limit of 1,024 bytes rules out a list of the fields as well as a copy of the record,
    // which alone would take 2,000,001 bytes.
    EXPECT_LE(heldbytes::PeakDuring([&] { value = csv::FieldValue(record, ',', kFields); }), 1024);
    EXPECT_EQ(value, "z");
}

TEST_F(CsvSortText, NumbersAndText) {
    // Five records: two plain numbers, a quoted number with a thousands separator, an empty one
    // and a text. The list below holds the same values as a reader sees them, without quotes.
    const std::string column = "10\n9\n\"1,000.5\"\n\nn/a\n";
    std::vector<std::string> values = {"10", "9", "1,000.5", "", "n/a"};
    // "n/a" is no number, so automatic comparison falls back to text. That is why the two sorts
    // below ask for numbers explicitly.
    EXPECT_EQ(csv::ResolveCompareMode(values, false), csv::kSortText);
    EXPECT_EQ(Sort(column, csv::kSortNumbers, false), "9\n10\n\"1,000.5\"\nn/a\n\n");
    // Descending reverses the numbers among themselves. The text and then the empty value stay at
    // the end in both directions.
    EXPECT_EQ(Sort(column, csv::kSortNumbers, true), "\"1,000.5\"\n10\n9\nn/a\n\n");
    // Digits inside text compare by value and case is ignored: item1, Item2, item10. A plain byte
    // comparison would put "Item2" first and "item10" before "item1".
    EXPECT_EQ(Sort("item10\nItem2\nitem1\n", csv::kSortText, false), "item1\nItem2\nitem10\n");
    // Only column 0 is compared, so the two "b" records are equal and keep the order 1, 3, and the
    // two "a" records keep 2, 4. Sorting ascending and reversing the result would give 3, 1, 4, 2.
    EXPECT_EQ(Sort("b,1\na,2\nb,3\na,4\n", csv::kSortText, true), "b,1\nb,3\na,2\na,4\n") << "stable when descending";
}

TEST_F(CsvSortText, AutomaticResolves) {
    struct Case {
        const char* name;
        std::vector<std::string> values;
        int mode;
    };
    // Blank values have no vote, but the remaining ones must agree: a single "12" among dates, or
    // one word among numbers, makes the column text. A column of nothing but blanks is text too.
    const Case cases[] = {
        {"numbers", {"1", " 2.5", "", "-3"}, csv::kSortNumbers},
        {"dates", {"2024-01-02", "", "03/04/2024"}, csv::kSortDates},
        {"a number among dates", {"2024-01-02", "12"}, csv::kSortText},
        {"words", {"x", "1"}, csv::kSortText},
        {"nothing", {"", " "}, csv::kSortText},
    };
    for (const Case& c : cases) EXPECT_EQ(csv::ResolveCompareMode(c.values, false), c.mode) << c.name;
}

TEST_F(CsvSortText, DayOrderVote) {
    // 13/04 can only be day first: both read day first, 3 April before 13 April.
    EXPECT_EQ(Sort("13/04/2024\n03/04/2024\n", csv::kSortAutomatic, false), "03/04/2024\n13/04/2024\n");
    // 04/13 can only be month first: 4 March before 13 April.
    EXPECT_EQ(Sort("04/13/2024\n03/04/2024\n", csv::kSortAutomatic, false), "03/04/2024\n04/13/2024\n");
    // A tie goes to the locale's short date format.
    const std::string tie = "04/03/2024\n03/04/2024\n";
    // The two dates vote for neither order, since 4 and 3 can both be a month. With 1 the day
    // comes first, with 0 in the next check the month does, and the same two records change
    // places.
    csv::OverrideLocaleForTests(0, 1);
    EXPECT_EQ(Sort(tie, csv::kSortDates, false), "04/03/2024\n03/04/2024\n");  // 4 March, 3 April
    csv::OverrideLocaleForTests(0, 0);
    EXPECT_EQ(Sort(tie, csv::kSortDates, false), "03/04/2024\n04/03/2024\n");  // March 4, April 3
    // A decimal comma from the locale.
    const std::string commas = "\"2,5\"\n\"1,250\"\n\"1,5\"\n";
    // With the comma as decimal sign "1,250" is 1.25 and comes before 1.5 and 2.5. With the point,
    // below, its comma separates thousands and 1250 goes last.
    csv::OverrideLocaleForTests(',', -1);
    EXPECT_EQ(Sort(commas, csv::kSortNumbers, false), "\"1,250\"\n\"1,5\"\n\"2,5\"\n");
    csv::OverrideLocaleForTests('.', -1);
    EXPECT_EQ(Sort(commas, csv::kSortNumbers, false), "\"1,5\"\n\"2,5\"\n\"1,250\"\n");
}

TEST_F(CsvSortText, HeaderAndLineBreaks) {
    // Nine is a count no sort here returns, so a result that was not written back would show.
    size_t rows = 9;
    EXPECT_EQ(Sort("h\nb\na\n", csv::kSortText, false, 1, 0, &rows), "h\na\nb\n");
    EXPECT_EQ(rows, 2u);
    // Without header rows the "h" is an ordinary record and is sorted with the rest.
    EXPECT_EQ(Sort("h\nb\na\n", csv::kSortText, false, 0), "a\nb\nh\n");
    // Without a final break the record placed last has none, the one that was last gets the eol.
    EXPECT_EQ(Sort("b\nc\na", csv::kSortText, false), "a\r\nb\nc");
    // Fewer than two data records change nothing.
    EXPECT_EQ(Sort("h\nb\n", csv::kSortText, false, 1, 0, &rows), "h\nb\n");
    // A count of zero tells the caller that nothing was sorted, even though one data record was
    // there.
    EXPECT_EQ(rows, 0u);
    // A record shorter than the column counts as empty.
    EXPECT_EQ(Sort("x\nb,2\na,1\n", csv::kSortNumbers, false, 0, 1), "a,1\nb,2\nx\n");
}

// A record whose quote is not closed runs to the end of the text. Moved to the front, it would
// swallow the records placed behind it, so it keeps its place at the end and is not counted.
TEST_F(CsvSortText, RecordsKeepTheirBreaksAndAnOpenQuoteStaysLast) {
    struct Case {
        const char* name;
        std::string text;
        size_t headerRows;
        std::string sorted;
        size_t rows;
    };
    // A record carries its own break along: in the first case "a,1" arrives with its LF and "b,2"
    // keeps CR LF. In the last case the header and the open record are set aside, one row remains,
    // and the count is zero.
    const Case cases[] = {
        {"CR LF and LF rows keep their own", "h\r\nb,2\r\nc,3\na,1\n", 1, "h\r\na,1\nb,2\r\nc,3\n", 3},
        {"the last row moves with its LF", "c\r\nb\r\na\n", 0, "a\nb\r\nc\r\n", 3},
        {"an open quote after the rows", "name,age\ncy,40\nbob,30\n\"alice,25\n", 1,
         "name,age\nbob,30\ncy,40\n\"alice,25\n", 2},
        {"an open quote over two lines", "b\r\na\r\n\"z,\nq\n", 0, "a\r\nb\r\n\"z,\nq\n", 2},
        {"one row before an open quote", "name,age\nbob,30\n\"alice,25\n", 1, "name,age\nbob,30\n\"alice,25\n", 0},
    };
    for (const Case& c : cases) {
        size_t rows = 9;
        EXPECT_EQ(Sort(c.text, csv::kSortText, false, c.headerRows, 0, &rows), c.sorted) << c.name;
        EXPECT_EQ(rows, c.rows) << c.name;
    }
}

TEST_F(CsvSortText, DistroInfoByReleaseAsPythonSortsIt) {
    const std::string table = csvtest::ReadFixture(L"distro\\debian.csv");
    const json::Value columns = csvtest::ReadJsonFixture(L"distro\\columns.json");
    // The column is looked up by name in the list of column names. If the name is missing, the
    // loop stops at the list's size, and the assertion below ends the test before that index is
    // used.
    size_t release = 0;
    const json::Value& names = columns.Get("debian.csv");
    while (release < names.Size() && names.At(release).text != "release") ++release;
    ASSERT_LT(release, names.Size());
    std::vector<std::string> values;
    for (const auto& r : csv::SplitRecords(table, ',')) {
        auto fields = csv::SplitLine(std::string_view(table).substr(r.start, r.end - r.start), ',');
        // A record too short to reach the column counts as empty, the same rule the sort follows.
        values.push_back(release < fields.size() ? fields[release] : "");
    }
    // The first value is the header's own "release". Left in, it would be a word among dates and
    // the column would resolve to text.
    values.erase(values.begin());
    EXPECT_EQ(csv::ResolveCompareMode(values, false), csv::kSortDates);
    // One header row is held back from sorting. The expected files are compared byte for byte, so
    // line breaks and the order of records with equal dates count as well.
    EXPECT_EQ(Sort(table, csv::kSortAutomatic, false, 1, release), csvtest::ReadFixture(L"distro\\debian_by_release.csv"));
    EXPECT_EQ(Sort(table, csv::kSortAutomatic, true, 1, release),
              csvtest::ReadFixture(L"distro\\debian_by_release_desc.csv"));
}

// ---- Through a real window ----

class CsvColumnsTest : public testsupport::WindowTest {
protected:
    // The base class prepares the suite first. The lexer is registered once here and serves the
    // documents of all tests in the suite.
    static void SetUpTestSuite() {
        WindowTest::SetUpTestSuite();
        csv::RegisterLexer();
    }
    // The format cache is keyed by document address. A document of this test could get the address
    // of an earlier one, so old entries are cleared before the first window opens. A failed
    // assertion here keeps the test body from running with a null frame.
    void SetUp() override {
        WindowTest::SetUp();
        csv::FormatCache().clear();
        frame_ = NewFrameWithUntitled(UiMode::Advanced);
        ASSERT_NE(frame_, nullptr);
    }
    // Recording, the recorded steps and the dialog's last choices are globals, and tests here
    // change them. Windows go before the documents they show.
    void TearDown() override {
        MacroRecording = false;
        RecordedMacro.clear();
        csv::SortCompareAs = 0;
        csv::SortDescending = 0;
        DestroyWindows();
        ForgetDocuments();
        csv::FormatCache().clear();
    }
    // A null document is reported here but still returned, so a test that goes on to use the
    // pointer checks it again.
    Document* Show(const std::string& text, const wchar_t* name = L"t.csv") {
        Document* doc = WriteAndShow(frame_, temp_ / name, text);
        EXPECT_NE(doc, nullptr);
        return doc;
    }
    // The active pane is looked up on each call, so the reference belongs to the pane active at
    // that moment.
    EditorView& View() { return frame_->panes[frame_->activePane].view; }
    std::string Text() { return View().Text(); }
    // The status bar is brought up to date first, since moving the caret by a direct message may
    // not have refreshed it yet. Without a position part the result is empty.
    std::wstring Position() {
        frame_->UpdateStatus();
        for (const StatusBar::Part& part : frame_->statusBar.parts)
            if (part.kind == kStatusPosition) return part.text;
        return {};
    }

    testsupport::TempDir temp_;
    Frame* frame_ = nullptr;
};

TEST_F(CsvColumnsTest, TheLexerColoursTheShownDocument) {
    Document* doc = Show("id,name\n1,ann\n");
    ASSERT_TRUE(doc);
    EditorView& view = View();
    // Styles are read straight from the control, so the whole text has to be styled first, whether
    // or not the window has painted.
    view.Call(SCI_COLOURISE, 0, -1);
    EXPECT_EQ(view.Call(SCI_GETSTYLEAT, 0), 11) << "the header row";
    // Position 2 is the comma of the header row, and position 10 is the "a" of "ann" in the second
    // column, which has style 2.
    EXPECT_EQ(view.Call(SCI_GETSTYLEAT, 2), 9);
    EXPECT_EQ(view.Call(SCI_GETSTYLEAT, 10), 2);
    const auto palette = csv::ColumnPalette(CurrentTheme());
    // Column styles count from 1 and the palette from 0, so style 3 takes the colour at index 2.
    EXPECT_EQ(static_cast<COLORREF>(view.Call(SCI_STYLEGETFORE, 3)), palette[2]);
    EXPECT_EQ(view.Call(SCI_STYLEGETBOLD, 12), 1);
}

TEST_F(CsvColumnsTest, AlignUnalignAndUndo) {
    const std::string text = "a,bb\nccc,d\n";
    Show(text);
    EditorView& view = View();
    view.Call(SCI_MARKERADD, 1, kMarkerBookmark);
    view.Call(SCI_GOTOPOS, 7);  // in "ccc", after two letters
    frame_->RunCommand(cmd::ColumnsAlign);
    EXPECT_EQ(Text(), "a  ,bb\nccc,d\n");
    EXPECT_EQ(view.Call(SCI_GETCURRENTPOS), 9) << "the caret stays in its field";
    EXPECT_EQ(view.Call(SCI_MARKERNEXT, 0, 1 << kMarkerBookmark), 1) << "an unchanged line keeps its bookmark";
    // Aligning aligned text must not leave an undo step. The two undos below depend on it: the
    // first takes back the unalign, the second the first align.
    frame_->RunCommand(cmd::ColumnsAlign);
    EXPECT_EQ(Text(), "a  ,bb\nccc,d\n");
    frame_->RunCommand(cmd::ColumnsUnalign);
    EXPECT_EQ(Text(), text);
    view.Call(SCI_UNDO);
    EXPECT_EQ(Text(), "a  ,bb\nccc,d\n");
    view.Call(SCI_UNDO);
    EXPECT_EQ(Text(), text) << "one undo step per command";
}

// A table whose first field is empty: aligning only inserts blanks in front, so the old text is the
// new one's tail. What precedes the old text in memory (here a byte that is no line break) must not
// count: the first line is padded in place and keeps its bookmark.
TEST_F(CsvColumnsTest, PaddingInFrontOfTheFirstFieldReplacesNoLine) {
    const std::string text = ",bb\nccc,d\n";
    Show(text);
    EditorView& view = View();
    view.Call(SCI_MARKERADD, 0, kMarkerBookmark);
    view.Call(SCI_MARKERADD, 1, kMarkerBookmark);
    // The view starts one byte into the buffer, so an "x" lies directly before the old text. Code
    // that looked one byte back for a line break would read that letter.
    const std::string buffer = "x" + text;
    csv::ReplaceChangedLines(view, 0, std::string_view(buffer).substr(1), "   ,bb\nccc,d\n");
    EXPECT_EQ(Text(), "   ,bb\nccc,d\n");
    EXPECT_EQ(view.Call(SCI_MARKERNEXT, 0, 1 << kMarkerBookmark), 0);
    EXPECT_EQ(view.Call(SCI_MARKERNEXT, 1, 1 << kMarkerBookmark), 1);
    view.Call(SCI_UNDO);
    frame_->RunCommand(cmd::ColumnsAlign);
    EXPECT_EQ(Text(), "   ,bb\nccc,d\n");
}

TEST_F(CsvColumnsTest, RecordRanges) {
    // The quoted field spans two lines, so the second record runs from 4 to 11. The lines after it
    // start at 12, 17 and 23, and the text ends at 29.
    Show("h,h\n1,\"x\ny\"\n22,z\n333,w\n4444,v");
    EditorView& view = View();
    struct Case {
        const char* name;
        int64_t anchor, caret;
        int64_t start, end;
    };
    // A range grows to whole records and ends before the last one's line break. A selection from
    // 12 to 17 just touches the next line without selecting any of it, so the range is 12 to 16.
    const Case cases[] = {
        {"nothing selected", 3, 3, 0, 29},
        {"line 3 selected to the start of line 4", 12, 17, 12, 16},
        {"starting inside the quoted field's second line", 9, 10, 4, 11},
        {"a selection inside one line", 13, 14, 12, 16},
        {"the last line without a break", 24, 26, 23, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.SetSel(c.anchor, c.caret);
        const csv::Range range = csv::RecordRange(view, ',');
        EXPECT_EQ(range.start, c.start);
        EXPECT_EQ(range.end, c.end);
        // An empty selection stands for the whole document, and the flag tells the caller which of
        // the two it was.
        EXPECT_EQ(range.wholeDocument, c.anchor == c.caret);
    }
}

TEST_F(CsvColumnsTest, AlignASelectionKeepsItSelected) {
    Show("x,y\naaa,b\nc,d\nee,f\nzzzzzz,g\n");
    EditorView& view = View();
    view.SetSel(4, 19);  // lines 1 to 3, ending at the start of line 4
    frame_->RunCommand(cmd::ColumnsAlign);
    // Widths come from the selected records alone: "aaa" sets three cells, and the longer "zzzzzz"
    // outside has no say.
    EXPECT_EQ(Text(), "x,y\naaa,b\nc  ,d\nee ,f\nzzzzzz,g\n");
    EXPECT_EQ(view.Call(SCI_GETSELECTIONSTART), 4);
    // The selected records ended at 18 before their last break. Two blanks after "c" and one after
    // "ee" move that end to 21.
    EXPECT_EQ(view.Call(SCI_GETSELECTIONEND), 21);
}

TEST_F(CsvColumnsTest, SortByColumnThroughTheView) {
    Show("name,n\nb,2\nc,10\na,1\n");
    EditorView& view = View();
    // Column 1 holds 2, 10 and 1, which automatic comparison takes as numbers, so 10 comes last
    // and not between 1 and 2.
    EXPECT_EQ(csv::SortByColumn(view, frame_->ActiveDoc(), 1, false, csv::kSortAutomatic, true), 3u);
    EXPECT_EQ(Text(), "name,n\na,1\nb,2\nc,10\n");
    view.Call(SCI_UNDO);
    EXPECT_EQ(Text(), "name,n\nb,2\nc,10\na,1\n");
    // A selection starting at line 1: the header flag does not apply, only the selected records move.
    view.SetSel(7, 20);
    EXPECT_EQ(csv::SortByColumn(view, frame_->ActiveDoc(), 0, true, csv::kSortText, true), 3u);
    EXPECT_EQ(Text(), "name,n\nc,10\nb,2\na,1\n");
    EXPECT_EQ(view.Call(SCI_GETSELECTIONSTART), 7);
    // The selection reached 20, behind the final line break. Afterwards it covers the sorted
    // records without that break and ends at 19.
    EXPECT_EQ(view.Call(SCI_GETSELECTIONEND), 19);
}

TEST_F(CsvColumnsTest, SortDialogSortsTheChosenColumn) {
    Show("id,name\n2,bob\n1,cat\n3,ann\n");
    View().Call(SCI_GOTOPOS, 4);  // in the column "name"
    // Answers the dialog once it shows: the column chosen at the caret, then "Descending", then Sort.
    static std::wstring seenColumn, seenOk;
    seenColumn.clear();
    seenOk.clear();
    // The command below does not return until the dialog closes. The dialog's own message loop
    // delivers the timer, and the callback tries again every 50 ms until the window is found.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
        HWND dialog = FindWindowW(L"#32770", L"Sort by Column");
        if (!dialog) return;
        // Stopped before answering, so that a later tick cannot answer the dialog a second time.
        KillTimer(nullptr, id);
        HWND column = GetDlgItem(dialog, 1001);
        wchar_t text[64] = {};
        SendMessageW(column, CB_GETLBTEXT, SendMessageW(column, CB_GETCURSEL, 0, 0), reinterpret_cast<LPARAM>(text));
        seenColumn = text;
        seenOk = testsupport::WindowText(GetDlgItem(dialog, IDOK));
        // Setting a radio button's check by message does not clear its neighbour, so both are set
        // by hand.
        SendMessageW(FindWindowExW(dialog, nullptr, L"Button", L"Ascending"), BM_SETCHECK, BST_UNCHECKED, 0);
        SendMessageW(FindWindowExW(dialog, nullptr, L"Button", L"Descending"), BM_SETCHECK, BST_CHECKED, 0);
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    frame_->RunCommand(cmd::ColumnsSort);
    // If the dialog never appeared, the timer is still running and would fire into later tests.
    KillTimer(nullptr, timer);
    EXPECT_EQ(seenColumn, L"name");
    EXPECT_EQ(seenOk, L"Sort");
    // By name descending the order is cat, bob, ann, with the header kept on top.
    EXPECT_EQ(Text(), "id,name\n1,cat\n2,bob\n3,ann\n");
    EXPECT_EQ(csv::SortDescending, 1);
    EXPECT_EQ(frame_->noticeText, L"Sorted 3 rows by name.");
}

TEST_F(CsvColumnsTest, StatusShowsTheCaretsColumn) {
    Show("id,name,city\n1,ann,rome\n");
    EditorView& view = View();
    struct Case {
        int64_t position;
        const wchar_t* column;
    };
    // Position 15 is the "a" of "ann", 21 lies inside "rome" and 13 is the start of the second
    // line. The name comes from the header, whichever line the caret is on.
    const Case cases[] = {{0, L"id"}, {15, L"name"}, {21, L"city"}, {13, L"id"}};
    for (const Case& c : cases) {
        view.Call(SCI_GOTOPOS, c.position);
        const std::wstring text = Position();
        const std::wstring tail = std::wstring(L" \u00B7 ") + c.column;
        EXPECT_TRUE(text.ends_with(tail)) << ToUtf8(text);
    }
    // Past the named columns, and a document without a header.
    view.Call(SCI_GOTOPOS, view.Call(SCI_GETLENGTH) - 1);
    // The text goes in front of the final line break and makes the last record "1,ann,rome,x,y".
    // The caret then stands behind "y", in the fifth field, for which the header has no name.
    view.Call(SCI_INSERTTEXT, view.Call(SCI_GETLENGTH) - 1, reinterpret_cast<sptr_t>(",x,y"));
    view.Call(SCI_GOTOPOS, view.Call(SCI_GETLENGTH) - 1);
    EXPECT_TRUE(Position().ends_with(L" \u00B7 Column 5")) << ToUtf8(Position());
}

TEST_F(CsvColumnsTest, StatusIsEmptyForOtherDocuments) {
    WriteAndShow(frame_, temp_ / L"t.txt", "a,b\n");
    EXPECT_EQ(csv::ColumnStatus(frame_), L"");
    // The separating dot must be missing too, not just the name behind it.
    EXPECT_EQ(Position().find(L"\u00B7"), std::wstring::npos);
}

TEST_F(CsvColumnsTest, DelimiterCommandsTickAndRestyleEveryView) {
    Document* doc = Show("a;b,c\n1;2,3\n");
    Frame* second = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_TRUE(second);
    // The second window shows the same document, so the delimiter chosen in the first has to reach
    // it as well.
    second->ShowDoc(doc, true, 0, false);
    testsupport::Pump();
    EXPECT_TRUE(frame_->IsChecked(cmd::ColumnsDelimiterAuto));
    struct Step {
        int id;
        char delimiter;
    };
    // The last step returns to automatic detection, which is stored as 0.
    const Step steps[] = {{cmd::ColumnsDelimiterSemicolon, ';'}, {cmd::ColumnsDelimiterComma, ','},
                          {cmd::ColumnsDelimiterTab, '\t'},       {cmd::ColumnsDelimiterPipe, '|'},
                          {cmd::ColumnsDelimiterAuto, 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.id);
        frame_->RunCommand(s.id);
        EXPECT_EQ(doc->csvDelimiter, s.delimiter);
        // The command ids from automatic to pipe follow each other without a gap, and exactly one
        // of them is ticked after each step.
        for (int id = cmd::ColumnsDelimiterAuto; id <= cmd::ColumnsDelimiterPipe; ++id)
            EXPECT_EQ(frame_->IsChecked(id), id == s.id) << id;
    }
    frame_->RunCommand(cmd::ColumnsDelimiterSemicolon);
    for (Frame* f : {frame_, second}) {
        EditorView& view = f->panes[f->activePane].view;
        view.Call(SCI_COLOURISE, 0, -1);
        // In "1;2,3" the semicolon is at 7 and the comma at 9. With the semicolon chosen, the
        // comma belongs to the second column's value.
        EXPECT_EQ(view.Call(SCI_GETSTYLEAT, 7), 9) << "the semicolon delimits";
        EXPECT_EQ(view.Call(SCI_GETSTYLEAT, 9), 2) << "the comma is text";
    }
}

TEST_F(CsvColumnsTest, CommandsDisabledWhereTheyCannotWork) {
    Document* doc = Show("a,b\n");
    for (int id = cmd::ColumnsAlign; id <= cmd::ColumnsDelimiterPipe; ++id) EXPECT_TRUE(frame_->IsEnabled(id)) << id;
    doc->readOnly = true;
    // Aligning, unaligning and sorting change the text and are off for a read-only document. The
    // delimiter commands change only how it is read and stay on.
    for (int id = cmd::ColumnsAlign; id <= cmd::ColumnsSort; ++id) EXPECT_FALSE(frame_->IsEnabled(id)) << id;
    EXPECT_TRUE(frame_->IsEnabled(cmd::ColumnsDelimiterComma));
    doc->readOnly = false;
    // The control itself can be read-only while the document's flag is not set, and this must
    // disable the commands too.
    View().Call(SCI_SETREADONLY, 1);
    EXPECT_FALSE(frame_->IsEnabled(cmd::ColumnsAlign));
    // Running the command directly must respect the disabled state, since a caller need not have
    // asked for it first.
    frame_->RunCommand(cmd::ColumnsAlign);
    EXPECT_EQ(Text(), "a,b\n");
    View().Call(SCI_SETREADONLY, 0);

    WriteAndShow(frame_, temp_ / L"t.txt", "a,bb\nccc,d\n");
    for (int id = cmd::ColumnsAlign; id <= cmd::ColumnsDelimiterPipe; ++id) EXPECT_FALSE(frame_->IsEnabled(id)) << id;
    frame_->RunCommand(cmd::ColumnsAlign);
    EXPECT_EQ(Text(), "a,bb\nccc,d\n");
    // An empty answer means the id is not this group's to decide. Sorting belongs to the group but
    // has no tick, so its checked state is empty as well.
    EXPECT_EQ(csv::CommandEnabled(frame_, cmd::ColumnsAlign - 1), std::nullopt);
    EXPECT_EQ(csv::CommandChecked(frame_, cmd::ColumnsSort), std::nullopt);
    EXPECT_FALSE(csv::OnCommand(frame_, cmd::ColumnsDelimiterPipe + 1));
}

TEST_F(CsvColumnsTest, AlignIsRecordedAsOneMacroStep) {
    Show("a,bb\nccc,d\n");
    MacroRecording = true;
    RecordedMacro.clear();
    frame_->RunCommand(cmd::ColumnsAlign);
    MacroRecording = false;
    // The edits the command makes in the control must not be recorded beside it, or playing the
    // macro would align and then repeat those edits.
    ASSERT_EQ(RecordedMacro.size(), 1u);
    EXPECT_EQ(RecordedMacro[0].command, cmd::ColumnsAlign);
    EXPECT_EQ(RecordedMacro[0].message, 0u);
    EXPECT_EQ(Text(), "a  ,bb\nccc,d\n");
}

}  // namespace
