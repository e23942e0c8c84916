// A CSV document's delimiter, header and column names: detection on samples, the per-document cache,
// the samples' limits, the lexer properties, the delimiter override through real windows and the
// caret's column in a hidden editing control; Debian's distro-info-data tables as outside material.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "languages/CsvFormat.h"

#include <scintilla/ILexer.h>
#include <lexilla/Lexilla.h>

#include <functional>
#include <string>
#include <vector>

#include "document/Encoding.h"
#include "large/LargeFile.h"
#include "languages/CsvTestSupport.h"
#include "support/WindowTest.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;
using Names = std::vector<std::wstring>;

// The line brings its own break if it needs one, and zero times gives an empty text.
std::string Repeat(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line;
    return text;
}

// ---- Detection on samples ----

TEST(CsvDetect, Delimiter) {
    // Seventeen of the 50 lines hold one comma, yet each line holds two semicolons, so the
    // semicolon is the steadier candidate.
    std::string someCommas;
    for (int i = 0; i < 50; ++i) someCommas += i % 3 ? "a;b;c\n" : "a, b;c;d\n";
    // Agreement between records weighs more than the number of delimiters. In the case named so,
    // the commas number 1, 2, 0 and 3 and make six in all, while the semicolon occurs just four
    // times but once in each record, and wins. Without any candidate in the sample the answer is
    // the comma.
    struct Case {
        const char* name;
        std::string sample;
        char want;
    } cases[] = {
        {"empty sample", "", ','},
        {"no candidate at all", "hello\nworld\n", ','},
        {"two semicolons a line beat a comma in some", someCommas, ';'},
        {"equal scores: the earlier candidate", Repeat("a;b,c\n", 3), ';'},
        {"tabs", Repeat("a\tb\tc\n", 4) + "x,y\n", '\t'},
        {"pipes over a comma in every line", Repeat("1,5|b|c\n", 4), '|'},
        {"more records agreeing on the comma", "a,b,c\nd,e,f\ng,h,i\nj;k\nl;m\n", ','},
        {"agreeing records beat more delimiters", "1,2;x\n1,2,3;x\n1;x\n1,2,3,4;x\n", ';'},
        {"quoted delimiters do not count", Repeat("\"x;y;z\",b\n", 5), ','},
        {"a quoted line break keeps the record", Repeat("a;\"b\nc;d;e\"\n", 4), ';'},
        {"the last record without a line break", "a|b", '|'},
        {"only the first 50 lines", Repeat("a;b\n", 50) + Repeat("a,b,c\n", 100), ';'},
        {"a CR LF is one break", Repeat("a;b\r\n", 3) + Repeat("a,b\n\n", 2), ';'},
    };
    for (const auto& c : cases) EXPECT_EQ(csv::DetectDelimiter(c.sample), c.want) << c.name;
}

TEST(CsvDetect, Header) {
    // A first row is refused as a header for a value that reads as a number, date or time, for a
    // name repeated without regard to case, and for one over 100 bytes. Where a column below holds
    // only numbers or dates, its name must not be empty: "5" under an empty cell refuses the
    // header, "5" under "score" does not.
    struct Case {
        const char* name;
        Rows rows;
        bool want;
    } cases[] = {
        {"no rows", {}, false},
        {"an empty first row", {{}}, false},
        {"name and age over ann and 31", {{"name", "age"}, {"ann", "31"}}, true},
        {"a repeated name", {{"name", "size", "Name"}, {"a", "b", "c"}}, false},
        {"a repeated name beyond ASCII", {{"\xC3\x84rger", "\xC3\xA4rger"}}, false},
        {"a date in the first row", {{"2024-01-05", "x"}, {"a", "b"}}, false},
        {"a month-first date in the first row", {{"12/25/2024", "x"}}, false},
        {"a number in the first row", {{"id", "1,5"}}, false},
        {"a time in the first row", {{"at", "10:30"}}, false},
        {"id and score over numbers", {{"id", "score"}, {"1", "2.5"}, {"3", "4"}}, true},
        {"a typed column with a name", {{"", "score"}, {"", "5"}}, true},
        {"the only typed column without a name", {{"name", ""}, {"", "5"}}, false},
        {"dates make a typed column", {{"when", ""}, {"2024-01-05", "x"}, {"5 Jan 2024", ""}}, true},
        {"a column of text and numbers is not typed", {{"", "b"}, {"1", "x"}, {"two", "y"}}, true},
        {"short rows are passed over", {{"a", "b", "c"}, {"x"}, {"y", "z"}}, true},
        {"no non-empty name", {{"", ""}, {"1", "2"}}, false},
        {"one record", {{"alpha", "beta"}}, true},
        {"a name of 100 bytes", {{std::string(100, 'n')}}, true},
        {"a name of 101 bytes", {{std::string(101, 'n')}}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(csv::DetectHeader(c.rows), c.want) << c.name;
}

TEST(CsvDetect, BuildFormat) {
    // The delimiter is given and comes back unchanged. Names are the header's trimmed and unquoted
    // values, with "Column n" where there is none, and the header text is the raw first line
    // without its break.
    struct Case {
        const char* name;
        std::string sample;
        char d;
        bool header;
        Names names;
        std::string headerText;
    } cases[] = {
        {"empty", "", ',', false, {L"Column 1"}, ""},
        {"one line of two words", "alpha,beta", ',', true, {L"alpha", L"beta"}, "alpha,beta"},
        {"a blank first line", "  \nname,age\nann,31\n", ',', false, {L"Column 1", L"Column 2"}, "  "},
        {"a header cell with a line break", "\"first\r\nname\",age\nann,31\n", ',', true, {L"first  name", L"age"},
         "\"first"},
        {"longer rows get numbered names", "a,b\n1,2,3\n", ',', true, {L"a", L"b", L"Column 3"}, "a,b"},
        {"an empty header cell", " ,score\n,5\n", ',', true, {L"Column 1", L"score"}, " ,score"},
        {"no header: numbered", "1;2\n3;4\n", ';', false, {L"Column 1", L"Column 2"}, "1;2"},
        {"later blank records are skipped", "k\tv\n\n \n\t\n1\t2\n", '\t', true, {L"k", L"v"}, "k\tv"},
        {"values are trimmed and unquoted", " \"caf\xC3\xA9\" |  tea \n", '|', true, {L"caf\u00E9", L"tea"},
         " \"caf\xC3\xA9\" |  tea "},
    };
    for (const auto& c : cases) {
        // A header cell with CR LF in it shows two of these results apart: its name gets a blank
        // for each of the two characters, while the header text stops at the end of the first
        // line, after the open quote and "first".
        csv::Format f = csv::BuildFormat(c.sample, c.d);
        EXPECT_EQ(f.delimiter, c.d) << c.name;
        EXPECT_EQ(f.header, c.header) << c.name;
        EXPECT_EQ(f.columnNames, c.names) << c.name;
        EXPECT_EQ(f.headerText, c.headerText) << c.name;
    }
    // Only the first 50 rows count: a 51st row of three values adds no column.
    EXPECT_EQ(csv::BuildFormat("x\n" + Repeat("1\n", 49) + "1,2,3\n", ',').columnNames.size(), 1u);
}

// Debian's tables of its own and Ubuntu's releases: a comma, a header, and the column names that
// Python's csv module reads from them.
TEST(CsvDetect, DistroInfoTables) {
    json::Value columns = csvtest::ReadJsonFixture(L"distro\\columns.json");
    for (const char* file : {"debian.csv", "ubuntu.csv"}) {
        std::string text = csvtest::ReadFixture(L"distro\\" + ToWide(file));
        // An empty text would also be detected as comma-delimited, so a missing fixture has to
        // stop the test before the next check passes for the wrong reason.
        ASSERT_FALSE(text.empty()) << file;
        ASSERT_EQ(csv::DetectDelimiter(text), ',') << file;
        csv::Format f = csv::BuildFormat(text, ',');
        EXPECT_TRUE(f.header) << file;
        Names want;
        for (const json::Value& name : columns.Get(file).items) want.push_back(ToWide(name.text));
        // The list of expected names comes from a file as well, and this makes sure it was really
        // filled.
        EXPECT_GE(want.size(), 8u) << file;
        EXPECT_EQ(f.columnNames, want) << file;
    }
}

// ---- Documents, views and windows ----

class CsvFormatTest : public testsupport::WindowTest {
protected:
    // Entries are found by document address, and a new document may get the address of one from an
    // earlier test.
    void SetUp() override {
        WindowTest::SetUp();
        csv::FormatCache().clear();
    }
    // The hidden parent takes its child view along, and both windows and views go before the
    // documents they may show. The parent exists only in tests that asked for the hidden view.
    void TearDown() override {
        csv::FormatCache().clear();
        if (parent_) DestroyWindow(parent_);
        DestroyWindows();
        ForgetDocuments();
    }

    // An open document of the application holding the text.
    static Document* AddDoc(const std::string& text, const std::wstring& path = std::wstring()) {
        // The document is made from bytes and the path is set afterwards as a mere name, so no
        // file has to exist there.
        Document* doc = TheApp.AddDoc(Document::FromBytes(text, Languages::Find("csv")));
        doc->path = path;
        return doc;
    }
    // An edit as the window would count it.
    static void Insert(Document* doc, int64_t position, const std::string& text) {
        // The text is changed through a borrowed view, which does not count the change. The
        // counter is raised by hand because the cache compares it to see that something happened.
        HostLease lease(*doc);
        lease.View().InsertText(position, text);
        ++doc->changeCount;
    }
    // Asked anew for each edit, since an earlier insertion moves the lines behind it.
    static int64_t LineStart(Document* doc, int64_t line) {
        HostLease lease(*doc);
        return lease.View().Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
    }
    // Marks the cached format, so that a new detection shows by the mark being gone.
    static void Mark(Document* doc) { csv::FormatCache().at(doc).format.columnNames[0] = L"marked"; }
    // This asks through FormatFor and so may itself trigger the new detection. Once it has
    // answered false, the mark is gone and has to be set again before the next check.
    static bool Marked(Document* doc) { return csv::FormatFor(doc, nullptr).columnNames[0] == L"marked"; }

    // A hidden editing view of its own (made once per test).
    EditorView& HiddenView() {
        // The parent is a popup that is never shown. It gives the view a window to live in without
        // a frame around it, and tests that need no view do not pay for one.
        if (!parent_) {
            parent_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
            EXPECT_TRUE(view_.Create(parent_, 1, false));
        }
        return view_;
    }
    // Gives a view's document Lexilla's null lexer, which keeps whatever properties it is given.
    static void InstallPropertyLexer(EditorView& view) {
        view.Call(SCI_SETILEXER, 0, reinterpret_cast<sptr_t>(CreateLexer("null")));
    }
    static std::string Property(EditorView& view, const char* key) {
        // The first call, without a buffer, returns the length. The second writes the value and
        // its closing zero, which falls on the string's own terminator.
        std::string value(static_cast<size_t>(view.Call(SCI_GETPROPERTY, reinterpret_cast<uptr_t>(key), 0)), '\0');
        view.Call(SCI_GETPROPERTY, reinterpret_cast<uptr_t>(key), reinterpret_cast<sptr_t>(value.data()));
        return value;
    }

    testsupport::TempDir temp_;

private:
    HWND parent_ = nullptr;
    EditorView view_;
};

TEST_F(CsvFormatTest, EmptyDocument) {
    const csv::Format& f = csv::FormatFor(AddDoc(""), nullptr);
    EXPECT_EQ(f.delimiter, ',');
    EXPECT_FALSE(f.header);
    EXPECT_EQ(f.columnNames, Names{L"Column 1"});
    EXPECT_EQ(f.headerText, "");
}

TEST_F(CsvFormatTest, ExtensionAndOverrideChooseTheDelimiter) {
    // The three sources rank in this order: an override on the document, then the extension
    // without regard to case, then detection from the text. The text under ".tsv" and ".psv" holds
    // commas to show that it is not asked.
    struct Case {
        const wchar_t* path;
        const char* text;
        char override;
        char want;
    } cases[] = {
        {L"C:\\data\\a.tsv", "a,b\n1,2\n", 0, '\t'},
        {L"C:\\data\\a.TAB", "a,b\n1,2\n", 0, '\t'},
        {L"C:\\data\\a.psv", "a,b\n1,2\n", 0, '|'},
        {L"C:\\data\\a.csv", "a;b\n1;2\n", 0, ';'},
        {L"", "a;b\n1;2\n", 0, ';'},
        {L"C:\\data\\a.tsv", "a,b\n1,2\n", ';', ';'},
        {L"C:\\data\\a.psv", "a,b\n1,2\n", ';', ';'},
    };
    for (const auto& c : cases) {
        Document* doc = AddDoc(c.text, c.path);
        // Set before the first question, so the format is built with it and does not come from an
        // earlier entry.
        doc->csvDelimiter = c.override;
        EXPECT_EQ(csv::FormatFor(doc, nullptr).delimiter, c.want) << ToUtf8(c.path) << " " << c.text;
    }
}

// The distro-info table copied under a ".tsv" name still holds commas, and the name wins.
TEST_F(CsvFormatTest, TsvNameWinsOverCommas) {
    std::wstring path = temp_ / L"debian.tsv";
    ASSERT_TRUE(WriteWholeFile(path, csvtest::ReadFixture(L"distro\\debian.csv")));
    std::wstring error;
    auto doc = Document::Open(path, OpenOptions{}, error);
    ASSERT_TRUE(doc) << ToUtf8(error);
    Document* open = TheApp.AddDoc(std::move(doc));
    const csv::Format& f = csv::FormatFor(open, nullptr);
    EXPECT_EQ(f.delimiter, '\t');
    // The table holds no tab, so each record is a single field.
    EXPECT_EQ(f.columnNames.size(), 1u);
}

TEST_F(CsvFormatTest, UnchangedDocumentIsAnsweredFromTheCache) {
    Document* doc = AddDoc("name,age\nann,31\n");
    const csv::Format& first = csv::FormatFor(doc, nullptr);
    EXPECT_EQ(first.columnNames, (Names{L"name", L"age"}));
    Mark(doc);
    // Comparing addresses shows that the entry itself was reused. Equal contents could also come
    // from a second detection.
    EXPECT_EQ(&csv::FormatFor(doc, nullptr), &first);
    EXPECT_TRUE(Marked(doc));
    // Without a change counted, not even the sample is read again.
    HostLease(*doc).View().InsertText(0, "id,");
    // The text now begins with "id,", but the change counter still has its old value, and the
    // counter is looked at before the text.
    EXPECT_TRUE(Marked(doc));
    // Raising the counter is what makes the cache read the sample again, find it different and
    // detect three names.
    ++doc->changeCount;
    EXPECT_FALSE(Marked(doc));
    EXPECT_EQ(csv::FormatFor(doc, nullptr).columnNames, (Names{L"id", L"name", L"age"}));
}

TEST_F(CsvFormatTest, OnlyEditsInsideTheSampleDetectAgain) {
    // With the header the table has 81 lines, so edits can fall inside the 50-line sample as well
    // as behind it.
    Document* doc = AddDoc("name,age\n" + Repeat("ann,31\n", 80));
    csv::FormatFor(doc, nullptr);
    Mark(doc);
    // The counter differs, so the sample is read again, but its text is the same and the format
    // stays.
    Insert(doc, LineStart(doc, 70), "bob,42\n");
    EXPECT_TRUE(Marked(doc));
    // The entry takes over the new counter even though nothing was detected. Otherwise each later
    // question would read the sample again for the same edit.
    EXPECT_EQ(csv::FormatCache().at(doc).changeCount, doc->changeCount);
    Insert(doc, LineStart(doc, 50), "x");  // line 50 is the first after the sample
    EXPECT_TRUE(Marked(doc));
    Insert(doc, LineStart(doc, 3), "carl,7\n");
    EXPECT_FALSE(Marked(doc));
}

TEST_F(CsvFormatTest, AnyKeyFieldDetectsAgain) {
    // Lends its editing-control document to one of the cases below and gets it back.
    Document* other = AddDoc("x;y;z\n");
    // Each change touches one field the cache compares and leaves the change counter alone, so a
    // counter check by itself would miss it. The undo puts the field back, so that the next case
    // again differs in a single one.
    struct Case {
        const char* name;
        std::function<void(Document*)> change, undo;
    } cases[] = {
        {"a reused pointer", [](Document* d) { d->id += 1000; }, [](Document* d) { d->id -= 1000; }},
        {"another editing-control document", [other](Document* d) { std::swap(d->sciDoc, other->sciDoc); },
         [other](Document* d) { std::swap(d->sciDoc, other->sciDoc); }},
        {"large-file mode", [](Document* d) { d->largeFile = std::make_unique<LargeFile>(); },
         [](Document* d) { d->largeFile.reset(); }},
        {"a delimiter override", [](Document* d) { d->csvDelimiter = '|'; }, [](Document* d) { d->csvDelimiter = 0; }},
        {"another path", [](Document* d) { d->path = L"C:\\x.csv"; }, [](Document* d) { d->path.clear(); }},
    };
    Document* doc = AddDoc("a,b\n1,2\n");
    for (const auto& c : cases) {
        csv::FormatFor(doc, nullptr);
        // The mark is set anew for each case, because the case before ended with a fresh
        // detection.
        Mark(doc);
        c.change(doc);
        EXPECT_FALSE(Marked(doc)) << c.name;
        c.undo(doc);
        // Going back to the old value must not bring the marked format back: the document has one
        // entry, and it was replaced.
        EXPECT_FALSE(Marked(doc)) << c.name;
    }
}

TEST_F(CsvFormatTest, ClosedDocumentsArePrunedOnlyPast32Entries) {
    std::vector<Document*> docs;
    // Fills the cache exactly up to the limit, with one entry for each open document.
    for (int i = 0; i < 32; ++i) {
        docs.push_back(AddDoc("a,b\n"));
        csv::FormatFor(docs.back(), nullptr);
    }
    // Five of them close; their memory stays, so no new document can take their address.
    std::vector<std::unique_ptr<Document>> closed;
    for (int i = 0; i < 5; ++i) {
        auto& open = OpenDocuments();
        // Takes the documents numbered 0, 3, 6, 9 and 12, so the closed ones are spread among
        // those that stay open.
        auto it = std::find_if(open.begin(), open.end(), [&](const auto& d) { return d.get() == docs[i * 3]; });
        // Ownership moves out of the list before the emptied slot is erased. The object lives on
        // while the application no longer counts it as open.
        closed.push_back(std::move(*it));
        open.erase(it);
    }
    csv::FormatFor(AddDoc("c,d\n"), nullptr);
    EXPECT_EQ(csv::FormatCache().size(), 33u);  // 32 entries: no pruning yet
    // Pruning runs before the new entry is added: 33 less the five closed ones is 28, and the new
    // one makes 29.
    csv::FormatFor(AddDoc("e,f\n"), nullptr);
    EXPECT_EQ(csv::FormatCache().size(), 29u);  // 33 entries: the five closed ones went first
    for (const auto& gone : closed) EXPECT_FALSE(csv::FormatCache().contains(gone.get()));
}

TEST_F(CsvFormatTest, SampleComesFromTheDocumentNotFromAnotherView) {
    Document* shown = AddDoc("p|q|r\n1|2|3\n");
    Document* hidden = AddDoc("name;age\nann;31\n");
    EditorView& view = HiddenView();
    view.Attach(shown);
    EditorView& host = WorkerHost();
    // Reading a document that no view shows borrows the worker view. Its own document is noted
    // here, to see below that it was put back.
    const sptr_t hostDoc = host.Call(SCI_GETDOCPOINTER);
    EXPECT_EQ(csv::FormatFor(shown, &view).delimiter, '|');
    // The view passed in shows the other document. Taking its text without checking would give the
    // pipe table's names.
    EXPECT_EQ(csv::FormatFor(hidden, &view).columnNames, (Names{L"name", L"age"}));
    EXPECT_EQ(host.Call(SCI_GETDOCPOINTER), hostDoc);
    EXPECT_EQ(csv::SampleText(*hidden, &view), "name;age\nann;31\n");
    // The view lets go of the document before the teardown forgets it.
    view.Attach(nullptr);
}

TEST_F(CsvFormatTest, SampleFromViewLimits) {
    EditorView& view = HiddenView();
    // Lines of 30,000 bytes: two fit into 65,536 bytes and the third would be cut, so the sample
    // ends after 60,000.
    std::string longLine = std::string(29'999, 'x') + "\n";
    // The single "a" moves the two-byte characters to odd positions. A cut at 65,536 would split
    // one of them, so the sample ends one byte earlier, after 32,767 whole characters.
    std::string accents = "a";
    for (int i = 0; i < 40'000; ++i) accents += "\xC3\xA9";
    // Two limits apply, 50 lines and 64 KiB, and whichever is reached first ends the sample. In
    // the last case the text is exactly 64 KiB in 64 lines, so the line limit decides and leaves
    // 51,200 bytes.
    struct Case {
        const char* name;
        std::string text;
        std::string want;
    } cases[] = {
        {"60 lines give 50", Repeat("a,b\n", 60), Repeat("a,b\n", 50)},
        {"50 lines without a final break", Repeat("a,b\n", 49) + "a,b", Repeat("a,b\n", 49) + "a,b"},
        {"51 lines", Repeat("a,b\n", 50) + "c", Repeat("a,b\n", 50)},
        {"64 KiB cut after a line feed", Repeat(longLine, 4), Repeat(longLine, 2)},
        {"one long line cut at a character", accents, accents.substr(0, 65'535)},
        {"exactly 64 KiB", Repeat(std::string(1023, 'y') + "\n", 64), Repeat(std::string(1023, 'y') + "\n", 50)},
    };
    for (const auto& c : cases) {
        Document* doc = AddDoc(c.text);
        view.Attach(doc);
        std::string sample = csv::SampleFromView(view);
        EXPECT_EQ(sample.size(), c.want.size()) << c.name;
        // Compared inside EXPECT_TRUE so that a failure does not print two texts of 64 KiB. The
        // sizes above tell enough.
        EXPECT_TRUE(sample == c.want) << c.name;
        EXPECT_TRUE(IsValidUtf8(sample)) << c.name;
    }
    view.Attach(nullptr);
}

TEST_F(CsvFormatTest, SampleFromFile) {
    // A line has 6 bytes, and 10,922 of them fit into 64 KiB, which gives the 65,532 bytes
    // expected below.
    std::string rows = Repeat("12,34\n", 20'000);  // 120,000 bytes
    ASSERT_TRUE(WriteWholeFile(temp_ / L"big.csv", rows));
    ASSERT_TRUE(WriteWholeFile(temp_ / L"latin.csv", "caf\xE9;x\n"));
    // Without a line feed in the first 64 KiB there is no complete line to keep, and the sample is
    // empty.
    ASSERT_TRUE(WriteWholeFile(temp_ / L"oneline.csv", std::string(70'000, 'z')));
    struct Case {
        const char* name;
        std::wstring path;
        Encoding encoding;
        std::string want;
    } cases[] = {
        {"cut after the last line feed", temp_ / L"big.csv", {}, rows.substr(0, 65'532)},
        {"decoded with the document's encoding", temp_ / L"latin.csv", {1252, false}, "caf\xC3\xA9;x\n"},
        {"64 KiB without a line feed", temp_ / L"oneline.csv", {}, ""},
        {"no path", L"", {}, ""},
        {"a file that cannot be read", temp_ / L"missing.csv", {}, ""},
    };
    for (const auto& c : cases) {
        // The document's own text is left empty, so anything in the sample must come from the
        // file.
        Document* doc = AddDoc("");
        doc->path = c.path;
        doc->encoding = c.encoding;
        // This is what marks large-file mode. SampleText then has to choose the file by itself, as
        // its result below must equal that of SampleFromFile.
        doc->largeFile = std::make_unique<LargeFile>();
        EXPECT_TRUE(csv::SampleFromFile(*doc) == c.want) << c.name;
        EXPECT_TRUE(csv::SampleText(*doc, nullptr) == c.want) << c.name;
    }
}

TEST_F(CsvFormatTest, LexerPropertiesAndTheirChanges) {
    EditorView& view = HiddenView();
    Document* doc = AddDoc("name;age\nann;31\n");
    view.Attach(doc);
    InstallPropertyLexer(view);
    // Built by hand and changed by the steps, so the test depends on neither detection nor the
    // cache.
    csv::Format format{';', true, {L"name", L"age"}, "name;age"};
    // The steps build on each other, and each states the properties in force after it. The header
    // text is passed only in large-file mode and only with a header. Up to 4,096 bytes it goes
    // through whole; a longer one is replaced by a single byte of value 1.
    struct Step {
        const char* name;
        std::function<void()> change;
        bool changed;
        const char* delimiter;
        const char* header;
        std::string headerText;
    } steps[] = {
        {"first push", [] {}, true, ";", "1", ""},
        {"nothing new", [] {}, false, ";", "1", ""},
        {"another delimiter", [&] { format.delimiter = '\t'; }, true, "\t", "1", ""},
        {"no header", [&] { format.header = false; }, true, "\t", "0", ""},
        {"large-file mode without a header", [&] { doc->largeFile = std::make_unique<LargeFile>(); }, false, "\t",
         "0", ""},
        {"large-file mode with a header", [&] { format.header = true; }, true, "\t", "1", "name;age"},
        {"a header line of 5,000 bytes", [&] { format.headerText = std::string(5000, 'h'); }, true, "\t", "1",
         "\x01"},
        {"a header line of 4,096 bytes", [&] { format.headerText = std::string(4096, 'h'); }, true, "\t", "1",
         std::string(4096, 'h')},
        {"an ordinary document again", [&] { doc->largeFile.reset(); }, true, "\t", "1", ""},
    };
    for (const auto& s : steps) {
        s.change();
        // The result tells whether any property really changed. Large-file mode without a header
        // gives false, because the header text was empty before and stays so.
        EXPECT_EQ(csv::SetLexerProperties(view, *doc, format), s.changed) << s.name;
        EXPECT_EQ(Property(view, csv::kDelimiterProperty), s.delimiter) << s.name;
        EXPECT_EQ(Property(view, csv::kHeaderProperty), s.header) << s.name;
        EXPECT_EQ(Property(view, csv::kHeaderTextProperty), s.headerText) << s.name;
    }
    view.Attach(nullptr);
}

TEST_F(CsvFormatTest, SetDelimiterReachesEveryViewOfTheDocument) {
    Frame* first = NewFrameWithUntitled(UiMode::Advanced);
    Frame* second = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_TRUE(first && second);
    Document* doc = WriteAndShow(first, temp_ / L"people.csv", "name;age\nann;31\n");
    ASSERT_TRUE(doc);
    // A split pane and a second window give the document three views, two of them in the same
    // frame.
    first->SetSplit(true);
    first->ShowDoc(doc, true, 1, false);
    second->ShowDoc(doc, true, 0, false);
    testsupport::Pump();
    auto views = csv::ViewsShowing(doc);
    // The count has to be right before the list is indexed. The order is by frame and then by
    // pane.
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(views[0], csv::PaneView(first, &first->panes[0].view));
    EXPECT_EQ(views[1], csv::PaneView(first, &first->panes[1].view));
    EXPECT_EQ(views[2], csv::PaneView(second, &second->panes[0].view));

    InstallPropertyLexer(second->panes[0].view);  // the lexer belongs to the document, shared by its views
    // The properties are passed on only while the installed lexer is that of the document's
    // language, as the last step of this test shows, so this has to hold first.
    ASSERT_EQ(doc->lexedLanguage, doc->language);
    EXPECT_EQ(csv::FormatFor(doc, nullptr).delimiter, ';');
    csv::SetDelimiter(doc, ',');
    EXPECT_EQ(doc->csvDelimiter, ',');
    EXPECT_EQ(csv::FormatFor(doc, nullptr).delimiter, ',');
    // The text holds no comma, so the whole header line becomes one name.
    EXPECT_EQ(csv::FormatFor(doc, nullptr).columnNames, Names{L"name;age"});
    for (const auto& [frame, view] : views) EXPECT_EQ(Property(*view, csv::kDelimiterProperty), ",");
    // Zero takes the override away, and the semicolon is detected again from the text.
    csv::SetDelimiter(doc, 0);
    EXPECT_EQ(doc->csvDelimiter, 0);
    EXPECT_EQ(csv::FormatFor(doc, nullptr).columnNames, (Names{L"name", L"age"}));
    EXPECT_EQ(Property(first->panes[1].view, csv::kDelimiterProperty), ";");

    // A document whose installed lexer is not its language's keeps its properties.
    doc->lexedLanguage = nullptr;
    // The format still follows the new delimiter. The property keeps the earlier ";" because the
    // lexer it would go to is not the language's own.
    csv::SetDelimiter(doc, '|');
    EXPECT_EQ(csv::FormatFor(doc, nullptr).delimiter, '|');
    EXPECT_EQ(Property(first->panes[0].view, csv::kDelimiterProperty), ";");
}

TEST_F(CsvFormatTest, ColumnAtTheCaret) {
    EditorView& view = HiddenView();
    Document* doc = AddDoc("a,b,\"x,\n y\"\"z,\",c\n  \"q\",\tr\nab\"c,d\n");
    view.Attach(doc);
    const auto lineStart = [&](int line) { return view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line)); };
    struct Case {
        const char* name;
        int line;
        int offset;  // bytes into the line
        bool styled;
        size_t want;
    } cases[] = {
        {"line start", 0, 0, true, 0},
        {"after two delimiters", 0, 4, true, 2},
        {"inside quotes, a delimiter is text", 0, 7, true, 2},
        {"second line of the quoted field", 1, 0, true, 2},
        {"after a doubled quote inside it", 1, 5, true, 2},
        {"after its closing quote and a delimiter", 1, 8, true, 3},
        {"not yet styled: the line starts outside quotes", 1, 8, false, 1},
        {"blanks before an opening quote", 2, 5, true, 0},
        {"a tab is a blank with the comma", 2, 8, true, 1},
        {"a quote inside a field is text", 3, 5, true, 1},
    };
    for (const auto& c : cases) {
        // The lexer is set anew for each case, with null for the one that must stay unstyled, so
        // nothing is left over from the case before.
        view.Call(SCI_SETILEXER, 0, reinterpret_cast<sptr_t>(c.styled ? CreateLexer("null") : nullptr));
        if (c.styled) view.Call(SCI_COLOURISE, 0, -1);
        else view.Call(SCI_STARTSTYLING, 0);  // styled up to nothing
        // The CSV lexer's state at the end of line 0: inside the quoted field of column 2.
        view.Call(SCI_SETLINESTATE, 0, csv::kLineInQuotes | (2 << csv::kLineColumnShift));
        ASSERT_EQ(view.Call(SCI_GETENDSTYLED) >= lineStart(1), c.styled) << c.name;
        view.Call(SCI_GOTOPOS, static_cast<uptr_t>(lineStart(c.line) + c.offset));
        EXPECT_EQ(view.CsvColumnAtCaret(','), c.want) << c.name;
    }
    // With the tab as delimiter the tab before "r" starts a field.
    view.Call(SCI_GOTOPOS, static_cast<uptr_t>(lineStart(2) + 8));
    // The comma no longer separates anything, so the tab alone ends the first field and "r" lies
    // in column 1.
    EXPECT_EQ(view.CsvColumnAtCaret('\t'), 1u);
    view.Attach(nullptr);
}

}  // namespace
