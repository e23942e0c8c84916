// Records and fields of delimited text: the splitters' own rules as tables, then npm's csv-spectrum
// and Python's csv module as references, with the listed places where Orvane differs on purpose.
#include "languages/CsvFields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "languages/CsvTestSupport.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// "start-end" per field, with "q" for a quoted field and "!" when its quote is not closed.
std::string FieldSpans(std::string_view record, char d) {
    std::vector<csv::FieldSpan> spans{{9, 9, true, false}};  // out is cleared first
    csv::SplitRecord(record, d, spans);
    std::string text;
    for (const auto& s : spans) {
        if (!text.empty()) text += ' ';
        text += std::to_string(s.start) + "-" + std::to_string(s.end) + (s.quoted ? "q" : "") + (s.closed ? "" : "!");
    }
    return text;
}

// "start-end-next" per record.
std::string RecordSpans(std::string_view text, char d) {
    std::string out;
    for (const auto& r : csv::SplitRecords(text, d)) {
        if (!out.empty()) out += ' ';
        out += std::to_string(r.start) + "-" + std::to_string(r.end) + "-" + std::to_string(r.next);
    }
    return out;
}

// The values of every record of a text, as the line filter and detection see them.
Rows SplitText(std::string_view text, char d) {
    Rows rows;
    for (const auto& r : csv::SplitRecords(text, d)) rows.push_back(csv::SplitLine(text.substr(r.start, r.end - r.start), d));
    return rows;
}

TEST(CsvFields, SplitRecord) {
    struct Case {
        const char* record;
        char d;
        const char* want;
    } cases[] = {
        {"", ',', "0-0"},
        {"a,b", ',', "0-1 2-3"},
        {"a,", ',', "0-1 2-2"},
        {",,", ',', "0-0 1-1 2-2"},
        {" \"x,y\" ,z", ',', "0-7q 8-9"},
        {"\"a\"\"b\",c", ',', "0-6q 7-8"},
        {"\"abc", ',', "0-4q!"},
        {"\"ab,\"\"", ',', "0-6q!"},
        {"ab\"c,d", ',', "0-4 5-6"},
        {"\"a\"x\"y,z", ',', "0-6q 7-8"},
        {"a,\"b\nc\",d", ',', "0-1 2-7q 8-9"},
        {"\t\"a\",b", ',', "0-4q 5-6"},
        {"\t\"a\"\tb", '\t', "0-0 1-4q 5-6"},
        {"a;\"b;c\";d", ';', "0-1 2-7q 8-9"},
        {"   ", ',', "0-3"},
    };
    for (const auto& c : cases) EXPECT_EQ(FieldSpans(c.record, c.d), c.want) << c.record;
}

TEST(CsvFields, SplitRecords) {
    struct Case {
        const char* text;
        const char* want;
    } cases[] = {
        {"", ""},
        {"a\nb", "0-1-2 2-3-3"},
        {"a\r\nb\r\n", "0-1-3 3-4-6"},
        {"a\rb", "0-1-2 2-3-3"},
        {"a\n\rb", "0-1-2 2-2-3 3-4-4"},
        {"\n\n", "0-0-1 1-1-2"},
        {"a,\"b\nc\"\nd", "0-7-8 8-9-9"},
        {"a,\"b\"\"\nc\"\n", "0-9-10"},
        {"a,\"b\r\n\r\nc\"", "0-10-10"},
        {"x\"y\nz", "0-3-4 4-5-5"},
        {" \"a\nb\",c\n", "0-8-9"},
        {"a,\t\"b\nc\"", "0-8-8"},
        {"\"ab\"x\"\ny", "0-6-7 7-8-8"},
        {"\"open\nrest", "0-10-10"},
    };
    for (const auto& c : cases) EXPECT_EQ(RecordSpans(c.text, ','), c.want) << c.text;
    // With the tab as delimiter a tab before a quote is a delimiter, not a blank.
    EXPECT_EQ(RecordSpans("a\t\"b\nc\"\nd", '\t'), "0-7-8 8-9-9");
}

TEST(CsvFields, SplitLine) {
    using Values = std::vector<std::string>;
    struct Case {
        const char* line;
        char d;
        Values want;
    } cases[] = {
        {"", ',', {}},
        {"a,", ',', {"a", ""}},
        {",,", ',', {"", "", ""}},
        {"  a  ,  b  ", ',', {"a", "b"}},
        {"   ", ',', {""}},
        {"\ta\t,b", ',', {"a", "b"}},
        {"\"x,\"\"y\"\"\nz\",w", ',', {"x,\"y\"\nz", "w"}},
        {"ab\"c,d", ',', {"ab\"c", "d"}},
        {"\"ab\"cd ,x", ',', {"abcd", "x"}},
        {"\"a b\" ,x", ',', {"a b", "x"}},
        {"\"  a  \"", ',', {"  a  "}},
        {" \"a\"", ',', {"a"}},
        {"\"abc", ',', {"abc"}},
        {"a,\"b,c", ',', {"a", "b,c"}},
        {"\"\"", ',', {""}},
        {"a\t\tb", '\t', {"a", "", "b"}},
        {" a \t b ", '\t', {"a", "b"}},
        {"a;b", ';', {"a", "b"}},
        {"a|b|", '|', {"a", "b", ""}},
        {"a,b;c", ';', {"a,b", "c"}},
        {"\xC3\xA9t\xC3\xA9,\"\xE4\xB8\xAD\"", ',', {"\xC3\xA9t\xC3\xA9", "\xE4\xB8\xAD"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(csv::SplitLine(c.line, c.d), c.want) << c.line;
        // One value read alone is the same; past the last there is none.
        for (size_t i = 0; i <= c.want.size(); ++i)
            EXPECT_EQ(csv::FieldValue(c.line, c.d, i), i < c.want.size() ? c.want[i] : "") << c.line << " #" << i;
    }
}

TEST(CsvFields, TrimField) {
    EXPECT_EQ(csv::TrimField(" \t a b \t "), "a b");
    EXPECT_EQ(csv::TrimField("\t\t"), "");
    EXPECT_EQ(csv::TrimField("\"x\" "), "\"x\"");
}

// A quoted field with the delimiter, a line break and a doubled quote is one field for all three.
TEST(CsvFields, QuotedFieldIsOneFieldEverywhere) {
    for (char d : {'\t', '|', ';', ','}) {
        SCOPED_TRACE(d);
        const std::string text = std::string("id") + d + "\"a" + d + "b\nsaid \"\"hi\"\"\"" + d + "end\nnext" + d + "x\n";
        auto records = csv::SplitRecords(text, d);
        ASSERT_EQ(records.size(), 2u);
        std::string_view first = std::string_view(text).substr(records[0].start, records[0].end - records[0].start);
        EXPECT_EQ(FieldSpans(first, d), "0-2 3-20q 21-24");
        EXPECT_EQ(csv::SplitLine(first, d), (std::vector<std::string>{"id", std::string("a") + d + "b\nsaid \"hi\"", "end"}));
    }
}

// csv-spectrum 2.0.0 holds none of the cases where Orvane differs on purpose (see the Python
// deviations below), so every one of its files must split as its JSON says, but for one slip of the
// package: its expected JSON of location_coordinates has another phone number than its CSV file.
TEST(CsvFields, AgreesWithCsvSpectrum) {
    struct Slip {
        const wchar_t* file;
        size_t row, column;
        const char* json;  // what the package's JSON says
        const char* csv;   // what its CSV file holds
    } slips[] = {{L"location_coordinates", 1, 0, "1234567890", "2095257564"}};
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(csvtest::FixtureFile(L"spectrum\\*.csv").c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE) << "the csv-spectrum fixtures are missing";
    int files = 0;
    do {
        std::wstring name = found.cFileName;
        std::wstring stem = name.substr(0, name.size() - 4);
        std::string text = csvtest::ReadFixture(L"spectrum\\" + name);
        Rows want = csvtest::Rows(csvtest::ReadJsonFixture(L"spectrum\\" + stem + L".json"));
        for (const Slip& slip : slips) {
            if (stem != slip.file) continue;
            ASSERT_EQ(want.at(slip.row).at(slip.column), slip.json) << "the package changed: drop the slip";
            want[slip.row][slip.column] = slip.csv;
        }
        EXPECT_EQ(SplitText(text, ','), want) << ToUtf8(name);
        ++files;
    } while (FindNextFileW(find, &found));
    FindClose(find);
    EXPECT_EQ(files, 12);
}

// Generated records for each delimiter candidate, read by Python's csv module. Orvane trims the
// blanks around unquoted values (spaces, and tabs unless the tab is the delimiter) where Python
// keeps them; the generator notes which fields it quoted.
TEST(CsvFields, AgreesWithPythonCsv) {
    json::Value cases = csvtest::ReadJsonFixture(L"python_csv.json");
    ASSERT_GT(cases.Size(), 100u);
    std::vector<csv::FieldSpan> spans;
    int fields = 0;
    for (size_t i = 0; i < cases.Size(); ++i) {
        const json::Value& c = cases.At(i);
        const char d = c.Get("delimiter").text[0];
        const std::string& text = c.Get("text").text;
        const Rows python = csvtest::Rows(c.Get("rows"));
        const json::Value& quoted = c.Get("quoted");
        auto records = csv::SplitRecords(text, d);
        ASSERT_EQ(records.size(), python.size()) << "case " << i << ": " << text;
        for (size_t r = 0; r < records.size(); ++r) {
            std::string_view record = std::string_view(text).substr(records[r].start, records[r].end - records[r].start);
            std::vector<std::string> want = python[r];
            for (size_t f = 0; f < want.size(); ++f) {
                if (quoted.At(r).At(f).boolean) continue;
                std::string_view v = want[f];
                while (!v.empty() && csv::IsBlank(v.front(), d)) v.remove_prefix(1);
                while (!v.empty() && csv::IsBlank(v.back(), d)) v.remove_suffix(1);
                want[f] = std::string(v);
            }
            EXPECT_EQ(csv::SplitLine(record, d), want) << "case " << i << " record " << r << ": " << record;
            csv::SplitRecord(record, d, spans);
            ASSERT_EQ(spans.size(), want.size()) << "case " << i << " record " << r;
            for (size_t f = 0; f < spans.size(); ++f) {
                EXPECT_EQ(spans[f].quoted, quoted.At(r).At(f).boolean) << "case " << i << " record " << r << " field " << f;
                EXPECT_TRUE(spans[f].closed);
                ++fields;
            }
        }
    }
    EXPECT_GT(fields, 1000);
}

// Where Orvane's splitting is compared with Python's csv module on purpose: the answer Orvane gives,
// and whether Python gives the same. A change on either side shows here.
TEST(CsvFields, ListedDifferencesFromPythonCsv) {
    struct Case {
        const char* name;
        Rows want;
        bool pythonAgrees;
    } cases[] = {
        {"blanks around unquoted values", {{"a", "b", "c"}}, false},
        {"blanks before an opening quote", {{"a,b", "c"}}, false},
        {"text after a closing quote", {{"abcd", "x"}}, false},
        {"blanks after a closing quote", {{"ab", "x"}}, false},
        {"a lone CR ends a record", {{"a", "b"}, {"c", "d"}}, true},
        {"an unclosed quote takes the rest", {{"a", "b,c\n"}}, true},
        {"tabs are no blanks with the tab delimiter", {{"a", "", "b"}}, false},
    };
    json::Value python = csvtest::ReadJsonFixture(L"python_deviations.json");
    ASSERT_EQ(python.Size(), std::size(cases));
    for (const auto& c : cases) {
        const json::Value& entry = python.Get(c.name);
        ASSERT_TRUE(entry.IsObject()) << c.name;
        EXPECT_EQ(SplitText(entry.Get("text").text, entry.Get("delimiter").text[0]), c.want) << c.name;
        EXPECT_EQ(csvtest::Rows(entry.Get("rows")) == c.want, c.pythonAgrees) << c.name;
    }
}

}  // namespace
