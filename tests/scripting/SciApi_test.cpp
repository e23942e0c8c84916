// The editor object's Scintilla table against Scintilla's own reader of the interface description it is
// generated from (tests/scripting/sciapi_reference.py runs Face.py natively), and the properties the
// table yields.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/Text.h"
#include "scripting/EditorObject.h"
#include "scripting/SciApi.h"
#include "support/TestSupport.h"

namespace {

// Parses a text reference into rows and holds the built-in Scintilla table, and the properties
// derived from it, against them. The first and last tests each call ReadReference for a fresh
// copy, so the tests share no state and can run in any order; the middle one relies on literal
// rows instead. Kind 0 is a function, 1 a getter and 2 a setter, and the last test's derivation
// rests on that.
struct ReferenceRow {
    std::string name;
    uint32_t message, kind, result, wParam, lParam;
};

// A missing file is reported with EXPECT because ASSERT can't be used in a function that returns a
// value. The result is then empty, so callers check what they build from it before trusting their
// loops.
std::vector<ReferenceRow> ReadReference() {
    std::string data;
    EXPECT_TRUE(ReadWholeFile(testsupport::TestBinFolder() + L"\\sciapi_reference.txt", data))
        << "sciapi_reference.txt is missing: run the tests through ctest, whose fixture makes it with Face.py";
    std::vector<ReferenceRow> rows;
    for (const std::string& line : Split(std::string_view(data), '\n', true)) {
        const std::vector<std::string> f = Split(std::string_view(line), ' ');
        // Guards the f[0] to f[5] accesses below. A malformed line fails the test but is skipped,
        // so the remaining lines are still compared.
        if (f.size() != 6) {
            ADD_FAILURE() << "unreadable reference line: " << line;
            continue;
        }
        // The field order is fixed: "GetLength 2006 1 1 0 0" becomes message 2006, kind 1, result
        // 1 and no parameters. std::stoul throws on a field that doesn't start with a number.
        rows.push_back({f[0], static_cast<uint32_t>(std::stoul(f[1])), static_cast<uint32_t>(std::stoul(f[2])),
                        static_cast<uint32_t>(std::stoul(f[3])), static_cast<uint32_t>(std::stoul(f[4])),
                        static_cast<uint32_t>(std::stoul(f[5]))});
    }
    return rows;
}

// Every function, getter and setter Face.py lists is a row with its message, kind and types; the table
// holds nothing else, is sorted in byte order and finds each row by name and by message.
TEST(SciApi, AgreesWithScintillasOwnReader) {
    const std::vector<ReferenceRow> reference = ReadReference();
    ASSERT_FALSE(reference.empty());
    std::map<uint32_t, size_t> referenceKinds, ourKinds;
    for (const ReferenceRow& ref : reference) {
        ++referenceKinds[ref.kind];
        const SciApiRow* row = FindSciRow(ref.name);
        ASSERT_NE(row, nullptr) << ref.name;
        EXPECT_EQ(row->message, ref.message) << ref.name;
        EXPECT_EQ(row->kind, ref.kind) << ref.name;
        EXPECT_EQ(row->result, ref.result) << ref.name;
        EXPECT_EQ(row->wParam, ref.wParam) << ref.name;
        EXPECT_EQ(row->lParam, ref.lParam) << ref.name;
        // Compares addresses, not contents: both lookups must land on the same table element, so
        // two names sharing one message number would fail here.
        EXPECT_EQ(FindSciMessage(ref.message), row) << ref.name;
    }
    // The loop above only proves that each reference row is in the table; the equal count is what
    // rules out extra rows.
    EXPECT_EQ(SciApiCount, reference.size());
    for (size_t i = 0; i < SciApiCount; ++i) {
        ++ourKinds[SciApi[i].kind];
        // The comparison is strict, so a duplicate name fails as well as a misplaced one. In byte
        // order 'Z' (90) comes before 'a' (97). The first row has no predecessor to compare with.
        if (i > 0) {
            EXPECT_LT(std::strcmp(SciApi[i - 1].name, SciApi[i].name), 0) << SciApi[i].name;
        }
    }
    EXPECT_EQ(ourKinds, referenceKinds);
    // Near misses must not match: a name in the wrong case, a name one letter short, and a message
    // number that no row has.
    EXPECT_EQ(FindSciRow("getlength"), nullptr);
    EXPECT_EQ(FindSciRow("GetLengt"), nullptr);
    EXPECT_EQ(FindSciMessage(12), nullptr);
}

// Rows whose behaviour the editor object depends on, as this Scintilla has them: kinds, type codes and
// whether the wParam is the length of the string.
TEST(SciApi, TellingRows) {
    struct Case {
        const char* name;
        uint32_t message, kind, result, wParam, lParam;
        // Can't be told from the types: AddText and InsertText have the same kind and type codes,
        // yet InsertText's wParam is a position, not a length.
        bool length;
    } cases[] = {
        {"AddText", 2001, 0, 0, 1, 3, true},
        {"AppendText", 2282, 0, 0, 1, 3, true},
        {"InsertText", 2003, 0, 0, 1, 3, false},
        {"ReplaceTarget", 2194, 0, 1, 1, 3, true},
        {"SearchInTarget", 2197, 0, 1, 1, 3, true},
        {"SetKeyWords", 4005, 2, 0, 1, 3, false},
        {"MarginSetText", 2530, 2, 0, 1, 3, false},
        {"AutoCShow", 2100, 0, 0, 1, 3, false},
        {"GetText", 2182, 0, 1, 1, 4, true},
        {"GetCurLine", 2027, 0, 1, 1, 4, true},
        {"GetLine", 2153, 0, 1, 1, 4, false},
        {"GetLexerLanguage", 4012, 1, 1, 0, 4, false},
        {"GetProperty", 4008, 1, 1, 3, 4, false},
        {"SetProperty", 4004, 2, 0, 3, 3, false},
        {"EncodedFromUTF8", 2449, 0, 1, 3, 4, false},
        {"GetLength", 2006, 1, 1, 0, 0, false},
        {"SetCurrentPos", 2141, 2, 0, 1, 0, false},
        {"GetReadOnly", 2140, 1, 2, 0, 0, false},
        {"SetReadOnly", 2171, 2, 0, 2, 0, false},
        {"StyleGetFore", 2481, 1, 1, 1, 0, false},
        {"StyleSetFore", 2051, 2, 0, 1, 1, false},
        {"GetFoldExpanded", 2230, 1, 2, 1, 0, false},
        {"SetFoldExpanded", 2229, 2, 0, 1, 2, false},
        {"GetHotspotActiveBack", 2495, 1, 1, 0, 0, false},
        {"SetHotspotActiveBack", 2411, 2, 0, 2, 1, false},
        {"CallTipPosStart", 2203, 0, 1, 0, 0, false},  // a function here, a getter in newer versions
        {"CallTipSetPosStart", 2214, 2, 0, 1, 0, false},
        {"LinesOnScreen", 2370, 1, 1, 0, 0, false},
        {"GetTextRange", 2162, 0, 1, 0, 5, false},
        {"SetDocPointer", 2358, 2, 0, 0, 6, false},
        {"GetDocPointer", 2357, 1, 6, 0, 0, false},
        {"PrivateLexerCall", 4013, 0, 6, 1, 6, false},
        {"StartRecord", 3001, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        const SciApiRow* row = FindSciRow(c.name);
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_EQ(row->message, c.message) << c.name;
        EXPECT_EQ(row->kind, c.kind) << c.name;
        EXPECT_EQ(row->result, c.result) << c.name;
        EXPECT_EQ(row->wParam, c.wParam) << c.name;
        EXPECT_EQ(row->lParam, c.lParam) << c.name;
        // Only this bit is tested, so other flags on a row don't affect the result.
        EXPECT_EQ((row->flags & kSciLengthArgument) != 0, c.length) << c.name;
    }
}

// The properties: each getter and setter named with "Get" or "Set" gives the name without its first
// "Get" or "Set"; the others give none. Derived from the reference, so another Scintilla agrees too.
TEST(SciApi, PropertiesFromGettersAndSetters) {
    // Property name to its getter and setter names; an empty string means that side is missing.
    std::map<std::string, std::pair<std::string, std::string>> expected;
    for (const ReferenceRow& ref : ReadReference()) {
        if (ref.kind == 0) continue;
        std::string name = ref.name;
        // The search is case-sensitive and takes the first match anywhere in the name:
        // StyleGetFore matches at 5, and erasing three characters leaves StyleFore, where
        // StyleSetFore meets it. A getter such as LinesOnScreen has no match and is skipped.
        const size_t at = name.find(ref.kind == 1 ? "Get" : "Set");
        if (at == std::string::npos) continue;
        name.erase(at, 3);
        (ref.kind == 1 ? expected[name].first : expected[name].second) = ref.name;
    }
    ASSERT_FALSE(expected.empty());
    // Catches properties beyond the expected ones, which the loop over expected names would never
    // look up.
    EXPECT_EQ(EditorPropertyCount(), expected.size());
    for (const auto& [name, rows] : expected) {
        const EditorProperty* property = FindEditorProperty(name);
        ASSERT_NE(property, nullptr) << name;
        EXPECT_EQ(property->getter ? property->getter->name : "", rows.first) << name;
        EXPECT_EQ(property->setter ? property->setter->name : "", rows.second) << name;
    }
    // Written out by hand, so these cases still hold the result to account if the derivation above
    // shares a mistake with the code under test.
    struct Case {
        const char* property;
        const char* getter;  // "" for none
        const char* setter;
    } cases[] = {
        {"CurrentPos", "GetCurrentPos", "SetCurrentPos"},
        {"StyleFore", "StyleGetFore", "StyleSetFore"},
        {"AnnotationText", "AnnotationGetText", "AnnotationSetText"},
        {"CallTipPosStart", "", "CallTipSetPosStart"},
        {"KeyWords", "", "SetKeyWords"},
        {"Length", "GetLength", ""},
        {"HotspotActiveBack", "GetHotspotActiveBack", "SetHotspotActiveBack"},
    };
    for (const Case& c : cases) {
        const EditorProperty* property = FindEditorProperty(c.property);
        ASSERT_NE(property, nullptr) << c.property;
        // Both sides are C strings here, so STREQ is needed to compare text rather than addresses.
        EXPECT_STREQ(property->getter ? property->getter->name : "", c.getter) << c.property;
        EXPECT_STREQ(property->setter ? property->setter->name : "", c.setter) << c.property;
    }
    // LinesOnScreen is a getter without "Get" in its name, and AllocateLines is a plain function,
    // so neither yields a property.
    for (const char* none : {"LinesOnScreen", "SelectionIsRectangle", "getlength", "AllocateLines"})
        EXPECT_EQ(FindEditorProperty(none), nullptr) << none;
}

}  // namespace
