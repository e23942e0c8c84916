/*
 * Checks the way from a server's JSON to byte offsets in a document. The readers turn JSON into
 * ranges, edits, locations and workspace edits, which still count in lines and characters; the
 * later tests split text into lines, convert characters to bytes and resolve edits into sorted
 * byte ranges. Most tests walk a table and compare through the Describe overloads, which put a
 * whole result into one short string. The timing test counts URI comparisons in a counter that it
 * resets before each read.
 */
#include "lsp/Positions.h"

#include <gtest/gtest.h>

#include "base/Text.h"
#include "lsp/LspTestSupport.h"
#include "support/TestSupport.h"

namespace {

using lsptest::Parsed;

std::string Describe(const lsp::Range& r) {
    return std::to_string(r.start.line) + ":" + std::to_string(r.start.character) + "-" + std::to_string(r.end.line) +
           ":" + std::to_string(r.end.character);
}

// The pieces joined by the separator.
std::string Joined(const std::vector<std::string>& pieces, const char* separator) {
    std::string out;
    for (const std::string& piece : pieces) {
        // Looks at the text so far, not at an index, so a first piece must not be empty or its
        // separator would be missing. The callers' pieces hold at least an "=", a blank or a
        // colon.
        if (!out.empty()) out += separator;
        out += piece;
    }
    return out;
}

// "range=text" for each edit, joined by " | ".
std::string Describe(const std::vector<lsp::TextEdit>& edits) {
    std::vector<std::string> pieces;
    // A deletion has nothing after the "=", as in "0:0-0:1=".
    for (const lsp::TextEdit& e : edits) pieces.push_back(Describe(e.range) + "=" + e.newText);
    return Joined(pieces, " | ");
}

// Keeps a list that could not be read apart from one that is merely empty, which gives "".
std::string Describe(const std::optional<std::vector<lsp::TextEdit>>& edits) {
    return edits ? Describe(*edits) : "unreadable";
}

std::string Describe(const std::vector<lsp::Location>& locations) {
    std::vector<std::string> pieces;
    for (const lsp::Location& l : locations) pieces.push_back(l.uri + " " + Describe(l.range));
    return Joined(pieces, " | ");
}

// "uri@version: edits" for each file, then " skipped" when set.
std::string Describe(const lsp::WorkspaceEdit& edit) {
    std::vector<std::string> pieces;
    for (const lsp::FileEdits& f : edit.files) {
        std::string piece = f.uri;
        // Asks whether there is a version, not whether it is other than zero: version 0 still
        // shows as "@0".
        if (f.version) piece += '@' + std::to_string(*f.version);
        // The edits of a file are joined by " | " and the files by " ; ", so the expected text
        // shows which file an edit belongs to.
        pieces.push_back(piece + ": " + Describe(f.edits));
    }
    // The flags bring their own leading blank. An edit without files that skipped something
    // therefore reads " skipped", and a file left without edits before the mark reads "b:
    // unreadable" with two blanks.
    return Joined(pieces, " ; ") + (edit.skipped ? " skipped" : "") + (edit.unreadable ? " unreadable" : "");
}

// The numbers are byte offsets with the end excluded: "0-1=A" replaces the first byte. "invalid"
// means that the edits were refused as a whole, "" that there were none.
std::string Describe(const std::optional<std::vector<lsp::ByteEdit>>& edits) {
    if (!edits) return "invalid";
    std::vector<std::string> pieces;
    for (const lsp::ByteEdit& e : *edits)
        pieces.push_back(std::to_string(e.start) + "-" + std::to_string(e.end) + "=" + e.newText);
    return Joined(pieces, " | ");
}

// Writes the numbers unchecked, so that tests can also make a backwards range such as 2:5-2:4.
std::string RangeJson(int l1, int c1, int l2, int c2) {
    return R"({"start":{"line":)" + std::to_string(l1) + R"(,"character":)" + std::to_string(c1) +
           R"(},"end":{"line":)" + std::to_string(l2) + R"(,"character":)" + std::to_string(c2) + "}}";
}

// Builds the edit without going through the JSON reader, so that ResolveEdits can be given
// negative lines and backwards ranges, which ReadRange refuses.
lsp::TextEdit Edit(int l1, int c1, int l2, int c2, std::string text) { return {{{l1, c1}, {l2, c2}}, std::move(text)}; }

}  // namespace

// Both ends must be readable, and start must not come after end by line first, then by character:
// 1:5-2:0 is fine, 2:5-2:4 is not. A number written 1.0 counts as a fraction. Clamping has a limit
// too: 5000000000 becomes 2147483647, but 99999999999999999999, which no 64-bit integer holds,
// spoils the range.
TEST(LspPositions, PositionsAndRangesReadOnlyWhenValid) {
    struct Case {
        const char* json;
        const char* range;  // "invalid" when the range reads as none
    } cases[] = {
        {R"({"start":{"line":0,"character":0},"end":{"line":0,"character":0}})", "0:0-0:0"},
        {R"({"start":{"line":1,"character":5},"end":{"line":2,"character":0}})", "1:5-2:0"},
        {R"({"end":{"character":9,"line":3},"start":{"character":1,"line":3}})", "3:1-3:9"},
        // Fractions and negatives are invalid, values past 2^31 - 1 clamped.
        {R"({"start":{"line":3,"character":1.0},"end":{"line":3,"character":2}})", "invalid"},
        {R"({"start":{"line":-1,"character":0},"end":{"line":3,"character":2}})", "invalid"},
        {R"({"start":{"line":0,"character":0},"end":{"line":5000000000,"character":99999999999999999999}})", "invalid"},
        {R"({"start":{"line":0,"character":0},"end":{"line":5000000000,"character":2147483648}})",
         "0:0-2147483647:2147483647"},
        {R"({"start":{"line":-9223372036854775808,"character":0},"end":{"line":0,"character":0}})", "invalid"},
        {R"({"start":{"line":"1","character":0},"end":{"line":1,"character":0}})", "invalid"},
        {R"({"start":{"line":1},"end":{"line":1,"character":0}})", "invalid"},
        {R"({"start":{"line":1,"character":null},"end":{"line":1,"character":0}})", "invalid"},
        // An end before the start.
        {R"({"start":{"line":2,"character":5},"end":{"line":2,"character":4}})", "invalid"},
        {R"({"start":{"line":2,"character":0},"end":{"line":1,"character":9}})", "invalid"},
        {R"({"start":{"line":1,"character":0}})", "invalid"},
        {"[0,0]", "invalid"},
        {"null", "invalid"},
    };
    for (const Case& c : cases) {
        std::optional<lsp::Range> range = lsp::ReadRange(Parsed(c.json));
        EXPECT_EQ(range ? Describe(*range) : "invalid", c.range) << c.json;
    }
}

// The edit's range is looked for in "range" first, then in "insert"; "replace" is not used when
// "insert" is there. A "range" that is present but null does not fall back to "insert". A value
// that is no array gives an empty list, not an unreadable one.
TEST(LspPositions, TextEditsTakeRangeBeforeInsertAndNoListWithAnUnreadableOne) {
    // r12 and r00 differ so that the result tells which member was taken.
    const std::string r12 = RangeJson(1, 2, 1, 4), r00 = RangeJson(0, 0, 0, 0), backwards = RangeJson(2, 5, 2, 4);
    const std::pair<std::string, std::string> table[] = {
        {"[{\"range\":" + r12 + ",\"newText\":\"abc\"}]", "1:2-1:4=abc"},
        {"[{\"range\":" + r12 + ",\"insert\":" + r00 + ",\"replace\":" + r00 + ",\"newText\":\"a\"}]", "1:2-1:4=a"},
        {"[{\"insert\":" + r00 + ",\"replace\":" + r12 + ",\"newText\":\"i\"}]", "0:0-0:0=i"},
        {"[{\"range\":null,\"insert\":" + r00 + ",\"newText\":\"n\"}]", "unreadable"},
        {"[{\"range\":" + backwards + ",\"newText\":\"b\"}]", "unreadable"},
        {"[{\"range\":" + r12 + ",\"newText\":7}]", "unreadable"},
        {"[{\"range\":" + r12 + "}]", "unreadable"},
        // One edit that can't be read spoils the list: the rest of a move is a deletion.
        {"[{\"range\":" + r00 + ",\"newText\":\"\"},\"text\",null,{\"range\":" + r12 + ",\"newText\":\"2\"}]",
         "unreadable"},
        {"[{\"range\":" + r12 + ",\"newText\":\"moved\"},{\"range\":{\"start\":{\"line\":0,\"character\":0.5},"
         "\"end\":{\"line\":2,\"character\":0}},\"newText\":\"\"}]",
         "unreadable"},
        {"[]", ""},
        {"{\"range\":" + r12 + ",\"newText\":\"not an array\"}", ""},
        {"null", ""},
    };
    for (const auto& [json, edits] : table) EXPECT_EQ(Describe(lsp::ReadTextEdits(Parsed(json))), edits) << json;
}

// Unlike text edits, a bad entry costs only itself and the others stay. A single object is read
// like a list of one. An entry with a targetUri is taken as a link: without a targetSelectionRange
// it is dropped, even if it also has a usable uri and range.
TEST(LspPositions, LocationsAndLocationLinks) {
    const std::string r = RangeJson(4, 0, 4, 6), sel = RangeJson(5, 2, 5, 3), backwards = RangeJson(2, 5, 2, 4);
    const std::pair<std::string, std::string> table[] = {
        {"null", ""},
        {"{\"uri\":\"file:///C:/a.h\",\"range\":" + r + "}", "file:///C:/a.h 4:0-4:6"},
        {"[{\"uri\":\"file:///C:/a.h\",\"range\":" + r + "},{\"uri\":\"file:///C:/b.h\",\"range\":" + sel + "}]",
         "file:///C:/a.h 4:0-4:6 | file:///C:/b.h 5:2-5:3"},
        // Links name their target and its selection range.
        {"[{\"originSelectionRange\":" + r + ",\"targetUri\":\"file:///C:/t.h\",\"targetRange\":" + r +
             ",\"targetSelectionRange\":" + sel + "}]",
         "file:///C:/t.h 5:2-5:3"},
        {"[{\"targetUri\":\"file:///C:/t.h\",\"uri\":\"file:///C:/u.h\",\"range\":" + r + "}]", ""},
        // Dropped: an empty or missing uri, a backwards range, anything but an object.
        {"[{\"uri\":\"\",\"range\":" + r + "},{\"range\":" + r + "},{\"uri\":\"file:///C:/a.h\",\"range\":" +
             backwards + "},7,\"x\",{\"uri\":\"file:///C:/ok\",\"range\":" + r + "}]",
         "file:///C:/ok 4:0-4:6"},
        {"\"file:///C:/a.h\"", ""},
        {"true", ""},
    };
    for (const auto& [json, locations] : table) EXPECT_EQ(Describe(lsp::ReadLocations(Parsed(json))), locations) << json;

    // At most 20,000 locations come from one answer; invalid ones do not count.
    json::Value many(json::Kind::Array);
    // Placed first, so that a limit counting entries instead of valid locations would end one
    // short, at number 19998.
    many.Append(json::Value("junk"));
    for (int i = 0; i < 20005; ++i) many.Append(Parsed("{\"uri\":\"file:///C:/" + std::to_string(i) + "\",\"range\":" + r + "}"));
    const std::vector<lsp::Location> read = lsp::ReadLocations(many);
    // Must stop the test on failure, since back() on an empty vector is undefined.
    ASSERT_EQ(read.size(), lsp::kMaxLocations);
    // Numbering starts at 0, so the 20,000th valid location is 19999: the first ones are kept, and
    // the last five are cut.
    EXPECT_EQ(read.back().uri, "file:///C:/19999");
}

// "documentChanges" wins over "changes" as soon as it is an array, even if nothing usable is in
// it; when it is null, "changes" is read. A file with an empty list of edits stays in the result,
// as "d: ". A file whose list has an unreadable edit stays too, but without the edits that could
// be read.
TEST(LspPositions, WorkspaceEditsMergeFilesAndSkipFileOperations) {
    const std::string r = RangeJson(0, 0, 0, 1);
    // The version is pasted in as raw JSON, which lets a row pass null or 2.5; an empty string
    // leaves the member out. A null followed by 2.5 ends as version 0, while a document without
    // the member has no version.
    auto docEdit = [&](const std::string& uri, const std::string& version, const std::string& text) {
        return "{\"textDocument\":{\"uri\":\"" + uri + "\"" + (version.empty() ? "" : ",\"version\":" + version) +
               "},\"edits\":[{\"range\":" + r + ",\"newText\":\"" + text + "\"}]}";
    };
    const std::pair<std::string, std::string> table[] = {
        {"{\"documentChanges\":[" + docEdit("a", "3", "x") + ",{\"kind\":\"create\",\"uri\":\"new\"}]}",
         "a@3: 0:0-0:1=x skipped"},
        // Two edits of one document merge in order; a later version replaces an earlier one.
        {"{\"documentChanges\":[" + docEdit("a", "1", "x") + "," + docEdit("b", "", "y") + "," + docEdit("a", "2", "z") + "]}",
         "a@2: 0:0-0:1=x | 0:0-0:1=z ; b: 0:0-0:1=y"},
        {"{\"documentChanges\":[" + docEdit("a", "null", "x") + "," + docEdit("a", "2.5", "y") + "]}",
         "a@0: 0:0-0:1=x | 0:0-0:1=y"},
        // "changes" counts only without an array of document changes.
        {"{\"changes\":{\"c\":[{\"range\":" + r + ",\"newText\":\"c\"}]},\"documentChanges\":[" + docEdit("a", "", "x") + "]}",
         "a: 0:0-0:1=x"},
        {"{\"changes\":{\"c\":[{\"range\":" + r + ",\"newText\":\"c\"}],\"d\":[]},\"documentChanges\":null}",
         "c: 0:0-0:1=c ; d: "},
        // Other shapes are skipped; entries without a uri removed.
        {"{\"documentChanges\":[{\"kind\":\"rename\",\"textDocument\":{\"uri\":\"a\"},\"edits\":[]},{\"edits\":[]},3]}", " skipped"},
        {"{\"documentChanges\":[{\"textDocument\":{\"uri\":7},\"edits\":[{\"range\":" + r + ",\"newText\":\"q\"}]}]}", ""},
        {"{\"documentChanges\":[" + docEdit("", "1", "x") + "],\"changes\":{\"\":[]}}", ""},
        {"{\"changes\":[]}", ""},
        {"null", ""},
        // A list with an edit that can't be read marks the whole edit.
        {"{\"documentChanges\":[" + docEdit("a", "1", "x") + ",{\"textDocument\":{\"uri\":\"b\"},\"edits\":[{\"range\":" +
             r + ",\"newText\":\"y\"},{\"range\":" + r + "}]}]}",
         "a@1: 0:0-0:1=x ; b:  unreadable"},
        {"{\"changes\":{\"c\":[{\"range\":" + r + ",\"newText\":\"c\"},7]}}", "c:  unreadable"},
    };
    for (const auto& [json, described] : table) EXPECT_EQ(Describe(lsp::ReadWorkspaceEdit(Parsed(json))), described) << json;
}

TEST(LspPositions, WorkspaceEditsAreReadInTimeLinearInTheirFiles) {
    // Each file found among those collected before by comparing URIs costs the square of the files
    // (80,000 files held the window for 24 s); found by key, a few comparisons each.
    constexpr int kFiles = 20000;
    const std::string edits = "[{\"range\":" + RangeJson(0, 0, 0, 1) + ",\"newText\":\"x\"}]";
    auto uri = [](int i) { return "file:///C:/w/" + std::to_string(i) + ".py"; };
    std::string changes = "{\"changes\":{", documentChanges = "{\"documentChanges\":[";
    for (int i = 0; i < kFiles; ++i) {
        changes += (i ? ",\"" : "\"") + uri(i) + "\":" + edits;
        // The remainder makes each of 10,000 URIs come twice, the second time 10,000 entries after
        // the first, so that merging has to find a file among many others.
        documentChanges += (i ? ",{" : "{") + std::string("\"textDocument\":{\"uri\":\"") + uri(i % (kFiles / 2)) +
                           "\"},\"edits\":" + edits + "}";
    }
    changes += "}}";
    documentChanges += "]}";
    // The number of files expected: 20,000 different keys in the first shape, 10,000 merged
    // documents in the second.
    const std::pair<std::string, size_t> shapes[] = {{changes, kFiles}, {documentChanges, kFiles / 2}};
    for (const auto& [json, files] : shapes) {
        const json::Value value = Parsed(json);
        // The counts are shared state that would carry over from the earlier shape or test, so
        // they are reset just before the read.
        lsp::EditWorkCounts() = lsp::EditWork{};
        const lsp::WorkspaceEdit edit = lsp::ReadWorkspaceEdit(value);
        ASSERT_EQ(edit.files.size(), files);
        // Files keep the order in which they first came, so the last is number 19999 or 9999.
        EXPECT_EQ(edit.files.back().uri, uri(static_cast<int>(files) - 1));
        // 20,000 / 20,000 gives one edit for a file, 20,000 / 10,000 gives the two merged ones.
        EXPECT_EQ(edit.files.front().edits.size(), kFiles / files);
        // Counting comparisons instead of measuring time keeps the result independent of the
        // machine. The limit is 80,000; comparing 20,000 different URIs pair by pair would take
        // about 200 million.
        EXPECT_LE(lsp::EditWorkCounts().uriComparisons, 4u * kFiles);
    }
}

// A text has one line more than it has breaks, so the empty text has one line and a final break is
// followed by an empty one. CR LF counts as one break: in "\r\r\n\n\r" the first CR stands alone,
// the pair at 1 and 2 ends the next line, and the starts are 0, 1, 3, 4 and 5.
TEST(LspPositions, LinesEndAtEveryKindOfBreak) {
    struct Case {
        std::string text;
        std::vector<size_t> starts;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {0}, {""}},
        {"abc", {0}, {"abc"}},
        {"a\n", {0, 2}, {"a", ""}},
        {"a\r\nb\rc\nd", {0, 3, 5, 7}, {"a", "b", "c", "d"}},
        {"\r\r\n\n\r", {0, 1, 3, 4, 5}, {"", "", "", "", ""}},
        {"x\n\r\ny", {0, 2, 4}, {"x", "", "y"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lsp::LineStarts(c.text), c.starts) << c.text;
        const std::vector<std::string_view> lines = lsp::SplitLines(c.text);
        // The lines are views into c.text; they are copied to strings to be compared with the
        // expected ones.
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), c.lines) << c.text;
    }
}

// An offset never lands inside a character: a count that ends within one goes back to its start.
// Counts past the line give its length and negative ones give 0. In astral, 3 units are "a" and
// the surrogate pair, so the offset is 1 + 4 = 5.
TEST(LspPositions, ByteOffsetsInUtf16AndUtf8Units) {
    // "a", U+1F600 (4 bytes, 2 units), "b"; then a line with two- and three-byte characters.
    const std::string astral = "a\xF0\x9F\x98\x80" "b";
    // The characters start at bytes 0, 2 and 3, and the line is 6 bytes long. In UTF-8 units, 4
    // and 5 therefore go back to 3.
    const std::string mixed = "\xC3\xA9x\xE6\x97\xA5";  // e-acute, x, a CJK character
    struct Case {
        std::string line;
        int64_t character;
        // Selects the unit that character counts in: UTF-16 code units when true, bytes when
        // false.
        bool utf16;
        size_t offset;
    } cases[] = {
        {astral, 0, true, 0},
        {astral, 1, true, 1},
        {astral, 2, true, 1},  // inside the surrogate pair: stays before the character
        {astral, 3, true, 5},
        {astral, 4, true, 6},
        {astral, 9, true, 6},
        {astral, -5, true, 0},
        {mixed, 1, true, 2},
        {mixed, 2, true, 3},
        {mixed, 3, true, 6},
        {"\x80\x80z", 2, true, 2},        // stray continuation bytes count one each
        {"a\xF0\x9F", 3, true, 3},        // a cut four-byte sequence ends at the line's end
        {mixed, 1, false, 0},             // inside e-acute: back to its start
        {mixed, 2, false, 2},
        {mixed, 4, false, 3},
        {mixed, 5, false, 3},
        {mixed, 6, false, 6},
        {mixed, 2147483647, false, 6},
        {mixed, -1, false, 0},
        {"", 3, false, 0},
        {"", 3, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lsp::ByteOffset(c.line, c.character, c.utf16), c.offset)
            << testing::PrintToString(c.line) << " character " << c.character << (c.utf16 ? " utf-16" : " utf-8");

    // Python's UTF-16 encoding of random lines with astral characters.
    size_t checked = 0;
    // A record is a line of text, a tab, and pairs "units:offset" separated by blanks.
    for (const std::string& record : Split(testsupport::ReadBuiltFixture(L"lsp", L"offsets.txt"), '\n', true)) {
        const size_t tab = record.find('\t');
        // Without this stop, npos + 1 would wrap to 0 and the line's text itself would be read as
        // pairs.
        ASSERT_NE(tab, std::string::npos);
        const std::string_view line = std::string_view(record).substr(0, tab);
        for (const std::string& pair : Split(record.substr(tab + 1), ' ', true)) {
            const size_t colon = pair.find(':');
            const int64_t units = std::stoll(pair.substr(0, colon));
            EXPECT_EQ(lsp::ByteOffset(line, units, true), std::stoull(pair.substr(colon + 1)))
                << testing::PrintToString(std::string(line)) << " units " << units;
            ++checked;
        }
    }
    // Keeps the test from passing on an empty or much shortened fixture, for which the loops above
    // would check little or nothing.
    EXPECT_GE(checked, 1000u);
}

// One bad edit makes the whole list invalid, so edits are applied together or not at all. Edits
// may touch but not overlap: 12-14 and 14-15 pass, while 12-15 and 14-18 do not, in whichever
// order they are given. Inserts at one offset must keep their order, so the sort by start has to
// be stable. For a text of n lines, line n, character 0 means the end of the text; character 1
// there is refused.
TEST(LspPositions, ResolvedEditsAreSortedAndNeverOverlap) {
    // The literal is split before "cd" because c and d are hex digits and would be read as part of
    // \x80. The four-byte character takes bytes 2 to 5, so "c" is byte 6 in the text but character
    // 4 in UTF-16 units. The first line's content ends at 8, before its CR LF, which is where a
    // character past the line's end is clamped.
    const std::string text = "ab\xF0\x9F\x98\x80" "cd\r\nline2\nend";  // 3 lines: 0-9, 10-15, 16-19
    struct Case {
        const char* name;
        std::vector<lsp::TextEdit> edits;
        bool utf16;
        const char* resolved;
    } cases[] = {
        {"none", {}, true, ""},
        {"sorted by start", {Edit(2, 0, 2, 3, "E"), Edit(0, 0, 0, 1, "A")}, true, "0-1=A | 16-19=E"},
        {"utf-16 past the pair", {Edit(0, 4, 0, 5, "c")}, true, "6-7=c"},
        {"utf-8 bytes", {Edit(0, 6, 0, 7, "c")}, false, "6-7=c"},
        {"utf-8 inside a character", {Edit(0, 3, 0, 7, "c")}, false, "2-7=c"},
        {"character past the line end", {Edit(0, 0, 0, 99, "")}, true, "0-8="},
        {"across a CRLF", {Edit(0, 7, 1, 0, "")}, true, "8-10="},
        {"line n inserts at the end", {Edit(3, 0, 3, 0, "!")}, true, "19-19=!"},
        {"last line to line n", {Edit(2, 1, 3, 0, "")}, true, "17-19="},
        {"line n, character 1", {Edit(3, 1, 3, 1, "!")}, true, "invalid"},
        {"line n + 1", {Edit(4, 0, 4, 0, "!")}, true, "invalid"},
        {"negative line", {Edit(-1, 0, 0, 0, "")}, true, "invalid"},
        {"end before start", {Edit(1, 3, 1, 1, "")}, true, "invalid"},
        {"overlap", {Edit(1, 2, 1, 5, "x"), Edit(1, 4, 2, 2, "y")}, true, "invalid"},
        {"overlap given backwards", {Edit(1, 4, 2, 2, "y"), Edit(1, 2, 1, 5, "x")}, true, "invalid"},
        {"touching", {Edit(1, 4, 1, 5, "y"), Edit(1, 2, 1, 4, "x")}, true, "12-14=x | 14-15=y"},
        {"insert after a replacement", {Edit(1, 4, 1, 4, "i"), Edit(1, 2, 1, 4, "r")}, true, "12-14=r | 14-14=i"},
        {"inserts at one offset keep their order",
         {Edit(1, 1, 1, 1, "1"), Edit(0, 0, 0, 0, "0"), Edit(1, 1, 1, 1, "2"), Edit(1, 1, 1, 1, "3")}, true,
         "0-0=0 | 11-11=1 | 11-11=2 | 11-11=3"},
        {"insert inside a replacement", {Edit(1, 0, 1, 4, "r"), Edit(1, 2, 1, 2, "i")}, true, "invalid"},
    };
    for (const Case& c : cases) EXPECT_EQ(Describe(lsp::ResolveEdits(text, c.edits, c.utf16)), c.resolved) << c.name;
    EXPECT_EQ(Describe(lsp::ResolveEdits("", {Edit(0, 0, 1, 0, "x")}, true)), "0-0=x");
    EXPECT_EQ(Describe(lsp::ResolveEdits("", {Edit(2, 0, 2, 0, "x")}, true)), "invalid");
}
