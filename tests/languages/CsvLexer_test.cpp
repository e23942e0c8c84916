// The CSV lexer through a hidden editing control (styles and line states of each byte and line, also
// when styling starts inside a quoted field), its properties, and the column palette against npm's
// culori for the built-in themes' backgrounds.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "languages/CsvLexer.h"

#include <scintilla/ILexer.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "languages/CsvFormat.h"
#include "languages/CsvTestSupport.h"
#include "support/WindowTest.h"

namespace {

// One character per byte: '0' to '9' for styles 0 to 9, 'A' to 'I' for 10 to 18.
char StyleChar(int style) { return style < 10 ? static_cast<char>('0' + style) : static_cast<char>('A' + style - 10); }

// Owns a hidden parent window with one editor in it and gives the tests a short path: Lex() styles
// a text, then Styles() and LineStates() read back what the lexer left in the document.
class CsvLexerTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        parent_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        // A fatal failure here makes the test framework skip the test body, but TearDown() still
        // runs, which is why it checks parent_ before using it.
        ASSERT_TRUE(view_.Create(parent_, 1, false));
    }
    void TearDown() override {
        if (parent_) DestroyWindow(parent_);
    }

    // Installs a new CSV lexer with the properties, sets the text and styles all of it.
    void Lex(const std::string& text, const std::vector<std::pair<const char*, const char*>>& properties) {
        // The editor takes over the lexer and releases it when another one replaces it, so there
        // is no delete here. A new lexer for each call also keeps properties from leaking from one
        // case into the next.
        view_.Call(SCI_SETILEXER, 0, reinterpret_cast<sptr_t>(new csv::CsvLexer()));
        // The properties go to the lexer that is installed at that moment, so this has to come
        // after SCI_SETILEXER.
        for (const auto& [key, value] : properties)
            view_.Call(SCI_SETPROPERTY, reinterpret_cast<uptr_t>(key), reinterpret_cast<sptr_t>(value));
        // SCI_SETTEXT reads up to the first NUL, so a test text can't hold one.
        view_.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str()));
        view_.Call(SCI_COLOURISE, 0, -1);
    }
    // Positions are byte offsets, so the string has one character for each byte from there to the
    // end, line breaks included. A start at or past the end gives an empty string.
    std::string Styles(int64_t from = 0) {
        std::string styles;
        const int64_t length = view_.Call(SCI_GETLENGTH);
        for (int64_t i = from; i < length; ++i) styles += StyleChar(static_cast<int>(view_.Call(SCI_GETSTYLEAT, i)));
        return styles;
    }
    // The editor counts the line after a final break too: "a,b\n" gives two states, the second one
    // for an empty line.
    std::vector<int> LineStates() {
        std::vector<int> states;
        const int64_t lines = view_.Call(SCI_GETLINECOUNT);
        for (int64_t i = 0; i < lines; ++i) states.push_back(static_cast<int>(view_.Call(SCI_GETLINESTATE, i)));
        return states;
    }

    HWND parent_ = nullptr;
    EditorView view_;
};

// Line state of a line whose break lies inside quotes: bit 0 is set and the zero-based column
// starts at bit 1, so column 1 gives 3 and column 2 gives 5. A line that ends outside quotes has
// state 0.
constexpr int kInQuotesColumn1 = 1 | (1 << 1);
constexpr int kInQuotesColumn2 = 1 | (2 << 1);

TEST_F(CsvLexerTest, StylesAndLineStates) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<const char*, const char*>> properties;
        std::string styles;
        std::vector<int> states;  // one per line, the last line (after the final break) included
    };
    // Column styles repeat after eight: the fields 8 and 9 get 1 + 8 mod 8 = 1 and 1 + 9 mod 8 =
    // 2.
    const std::string tenColumns = "0,1,2,3,4,5,6,7,8,9\n";
    // Read the styles byte by byte: 1 to 8 are columns, 9 is a delimiter or an enclosing quote, 0
    // a line break outside quotes, and B onwards the columns of a header row. "a,,b\n" gives
    // 19930: the empty field still uses up column 1, so b gets style 3. In the header case with a
    // quoted break, bit 21 of the state tells the next line that it is still in the header row.
    const Case cases[] = {
        {"an empty second field", "a,,b\n", {}, "19930", {0, 0}},
        {"doubled quotes stay in the column", "\"a\"\"b\",c\n", {}, "911119920", {0, 0}},
        {"text after the closing quote", "\"a\" x,b", {}, "9191192", {0}},
        {"blanks before an opening quote", " \"a\",b\n", {}, "1919920", {0, 0}},
        {"ten columns reuse styles 1 and 2", tenColumns, {}, "1929394959697989192" "0", {0, 0}},
        {"CR LF and a lone CR", "a\r\nb\rc", {}, "100101", {0, 0, 0}},
        {"the tab as delimiter", "a\tb\n", {{csv::kDelimiterProperty, "\t"}}, "1920", {0, 0}},
        {"a tab is a blank under commas", "\ta,b\n", {}, "11920", {0, 0}},
        {"semicolons", "a,b;c\n", {{csv::kDelimiterProperty, ";"}}, "111920", {0, 0}},
        {"the header row", "h1,h2\nv1,v2\n", {{csv::kHeaderProperty, "1"}}, "BB9CC0" "119220", {0, 0, 0}},
        {"header text that line 0 reads", "h1,h2\nv\n", {{csv::kHeaderProperty, "1"}, {csv::kHeaderTextProperty, "h1,h2"}},
         "BB9CC0" "10", {0, 0, 0}},
        {"header text that line 0 does not read", "v1,v2\nv\n",
         {{csv::kHeaderProperty, "1"}, {csv::kHeaderTextProperty, "h1,h2"}}, "119220" "10", {0, 0, 0}},
        {"header text that is only the start of line 0", "h1,h2,h3\n",
         {{csv::kHeaderProperty, "1"}, {csv::kHeaderTextProperty, "h1,h2"}}, "11922933" "0", {0, 0}},
        {"a header row with a quoted field over two lines", "\"a\nb\",c\nd\n", {{csv::kHeaderProperty, "1"}},
         "9BB" "B99C0" "10", {1 | (1 << 21), 0, 0, 0}},
        {"a document ending inside quotes", "a,\"b\nc", {}, "19922" "2", {kInQuotesColumn1, 0}},
        {"a lone quote at the very end", "a,\"b\"", {}, "19929", {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lex(c.text, c.properties);
        EXPECT_EQ(Styles(), c.styles);
        EXPECT_EQ(LineStates(), c.states);
    }
}

TEST_F(CsvLexerTest, QuotedFieldOverLinesRestyledFromItsMiddle) {
    const std::string text = "r,r,r\nr,r,r\nr,r,r\nr,r,r\nr,r,r\n"
                             "x,y,\"start\n"
                             "middle\n"
                             "end\",z\n";
    Lex(text, {});
    const std::vector<int> states = {0, 0, 0, 0, 0, kInQuotesColumn2, kInQuotesColumn2, 0, 0};
    EXPECT_EQ(LineStates(), states);
    const int64_t line6 = view_.Call(SCI_POSITIONFROMLINE, 6);
    const std::string expected = "3333333" "3339940";
    EXPECT_EQ(Styles(line6), expected);

    // Wipe the styles from line 6 on, then style from there: the state of line 5 carries the column.
    view_.Call(SCI_STARTSTYLING, line6);
    view_.Call(SCI_SETSTYLING, view_.Call(SCI_GETLENGTH) - line6, 0);
    // Without this check the comparison after restyling could pass on styles left over from the
    // first run.
    ASSERT_EQ(Styles(line6), std::string(expected.size(), '0'));
    view_.Call(SCI_COLOURISE, line6, -1);
    EXPECT_EQ(Styles(line6), expected);
    EXPECT_EQ(LineStates(), states);

    // Closing the quote on line 5 ends the quoted field there: line 6 becomes a record of its own.
    view_.Call(SCI_INSERTTEXT, line6 - 1, reinterpret_cast<sptr_t>("\""));
    view_.Call(SCI_COLOURISE, 0, -1);
    EXPECT_EQ(LineStates()[5], 0);
    EXPECT_EQ(Styles(view_.Call(SCI_POSITIONFROMLINE, 6)).substr(0, 7), "1111110");
}

// A line of hundreds of thousands of short fields is coloured by column only for its first runs of one
// style: the editor lays a line out in one piece per run, and a piece per field would take it seconds
// and hundreds of megabytes. The quotes and the columns are still followed to the line's end, so the
// lines after it are coloured as before.
TEST_F(CsvLexerTest, ALineOfManyFieldsKeepsItsRunsBounded) {
    constexpr int kFields = 200000;
    std::string text;
    for (int i = 0; i < kFields; ++i) text += "a,";
    text += "\"q\nb\",c\nx,y\n";
    Lex(text, {});
    const int64_t lineEnd = view_.Call(SCI_GETLINEENDPOSITION, 0);
    int runs = 1;
    // Counts the places where the style changes, starting from one run. With a style for each
    // field and comma, this line would come to 400,001 runs.
    for (int64_t i = 1; i < lineEnd; ++i) runs += view_.Call(SCI_GETSTYLEAT, i) != view_.Call(SCI_GETSTYLEAT, i - 1);
    EXPECT_LE(runs, csv::kMaxRunsPerLine);
    // The bound must not take the colours from the start of the line: the first four fields still
    // have their column styles.
    EXPECT_EQ(Styles(0).substr(0, 8), "19293949");
    // Line 0 ends inside the quoted field of column 200,000 (style 1 + 200,000 mod 8 = 1).
    EXPECT_EQ(LineStates(), (std::vector<int>{1 | (kFields << 1), 0, 0, 0}));
    // The b goes on in column 200,000 with style 1 and c is the next column with style 2. The
    // record after it starts again at column 0.
    EXPECT_EQ(Styles(view_.Call(SCI_POSITIONFROMLINE, 1)), "1992" "0" "192" "0");
}

TEST(CsvLexer, Properties) {
    // This lexer is on the stack, so it must not be handed to an editor, which would release it.
    csv::CsvLexer lexer;
    EXPECT_EQ(lexer.Version(), 3);
    EXPECT_STREQ(lexer.GetName(), "orvane.csv");
    EXPECT_EQ(lexer.GetIdentifier(), 1000);
    EXPECT_STREQ(lexer.PropertyNames(), "orvane.csv.delimiter\norvane.csv.header\norvane.csv.headertext");
    // 2 is SC_TYPE_STRING, the answer even for a name that is no property.
    EXPECT_EQ(lexer.PropertyType("anything"), 2);
    EXPECT_STREQ(lexer.DescribeProperty(csv::kHeaderProperty), "1 when the first record names the columns.");
    EXPECT_STREQ(lexer.DescribeProperty("other"), "");
    EXPECT_STREQ(lexer.PropertyGet(csv::kDelimiterProperty), ",");
    EXPECT_STREQ(lexer.PropertyGet(csv::kHeaderProperty), "0");
    EXPECT_STREQ(lexer.PropertyGet(csv::kHeaderTextProperty), "");

    struct Step {
        const char* key;
        const char* value;
        Sci_Position answer;
        const char* reads;
    };
    // The steps run in order on one lexer, so each answer depends on the rows before it. 0 means
    // restyle from the start of the document, -1 means nothing changed. The stored meaning counts,
    // not the text: "yes" reads as "0", which the header property already is, so the answer is -1.
    // An empty delimiter goes back to the comma, and of "|;," just the first character is kept.
    const Step steps[] = {
        {csv::kDelimiterProperty, ";", 0, ";"},
        {csv::kDelimiterProperty, ";", -1, ";"},
        {csv::kDelimiterProperty, "", 0, ","},
        {csv::kDelimiterProperty, "|;,", 0, "|"},
        {csv::kHeaderProperty, "1", 0, "1"},
        {csv::kHeaderProperty, "1", -1, "1"},
        {csv::kHeaderProperty, "true", 0, "0"},
        {csv::kHeaderProperty, "1", 0, "1"},
        {csv::kHeaderProperty, "0", 0, "0"},
        {csv::kHeaderProperty, "yes", -1, "0"},
        {csv::kHeaderTextProperty, "id,name", 0, "id,name"},
        {csv::kHeaderTextProperty, "id,name", -1, "id,name"},
        {csv::kHeaderTextProperty, "", 0, ""},
        {"fold", "1", -1, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.key) + "=" + s.value);
        EXPECT_EQ(lexer.PropertySet(s.key, s.value), s.answer);
        EXPECT_STREQ(lexer.PropertyGet(s.key), s.reads);
    }
}

// ---- The palette ----

double Number(const json::Value& v) { return v.IsInt() ? static_cast<double>(v.integer) : v.number; }

// Drops the leading "#" and reads the rest as red, green, blue. COLORREF keeps red in its lowest
// byte, so the number can't be used directly: "#102030" becomes 0x302010. Text without hex digits
// makes stoul throw.
COLORREF FromHex(const std::string& hex) {
    const unsigned long rgb = std::stoul(hex.substr(1), nullptr, 16);
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Checks each stage on its own, from background lightness to target lightness, chroma for each hue
// and final colours, so a failure shows which stage drifted.
TEST(CsvPalette, MatchesCulori) {
    const json::Value reference = csvtest::ReadJsonFixture(L"palette.json");
    ASSERT_EQ(reference.Size(), 6u);
    for (const json::Value& entry : reference.items) {
        SCOPED_TRACE(entry.Get("name").text);
        Theme theme;
        theme.EditorBack = FromHex(entry.Get("back").text);
        theme.EditorFore = FromHex(entry.Get("fore").text);
        const double L = csv::OklabLightness(theme.EditorBack);
        EXPECT_NEAR(L, Number(entry.Get("lightness")), 1e-6);
        const double target = csv::TargetLightness(L);
        EXPECT_NEAR(target, Number(entry.Get("target")), 1e-6);
        for (const json::Value& hue : entry.Get("chromas").items) {
            // Uses the computed target rather than the one in the reference, as a palette would;
            // the check above keeps the two within 1e-6.
            const double chroma = csv::GamutChroma(target, Number(hue.Get("hue")));
            EXPECT_NEAR(chroma, Number(hue.Get("chroma")), 1e-5) << "hue " << Number(hue.Get("hue"));
            EXPECT_LE(chroma, 0.15);
        }
        const auto palette = csv::ColumnPalette(theme);
        ASSERT_EQ(entry.Get("colours").Size(), 8u);
        for (size_t i = 0; i < 8; ++i) {
            const COLORREF want = FromHex(entry.Get("colours").At(i).text);
            // One step per channel is allowed for rounding. The channels are bytes that widen to
            // int before the subtraction, so a negative difference doesn't wrap.
            EXPECT_LE(std::abs(GetRValue(palette[i]) - GetRValue(want)), 1) << "colour " << i;
            EXPECT_LE(std::abs(GetGValue(palette[i]) - GetGValue(want)), 1) << "colour " << i;
            EXPECT_LE(std::abs(GetBValue(palette[i]) - GetBValue(want)), 1) << "colour " << i;
        }
        // The first column must be exactly the editor's text colour, with no tolerance.
        EXPECT_EQ(palette[0], theme.EditorFore);
    }
}

// The reference lists the built-in themes' colours: a theme that changes them must change it too.
TEST(CsvPalette, ReferenceHoldsTheBuiltInThemes) {
    const json::Value reference = csvtest::ReadJsonFixture(L"palette.json");
    const std::pair<const char*, BuiltInTheme> themes[] = {{"Light", BuiltInTheme::Light},
                                                           {"Dark", BuiltInTheme::Dark},
                                                           {"Monokai", BuiltInTheme::Monokai},
                                                           {"SolarizedLight", BuiltInTheme::SolarizedLight}};
    for (const auto& [name, which] : themes) {
        SCOPED_TRACE(name);
        const Theme theme = MakeBuiltInTheme(which);
        // If no entry had this name, the loop would compare nothing and pass, so a match is
        // required.
        bool found = false;
        for (const json::Value& entry : reference.items) {
            if (entry.Get("name").text != name) continue;
            found = true;
            EXPECT_EQ(FromHex(entry.Get("back").text), theme.EditorBack);
            EXPECT_EQ(FromHex(entry.Get("fore").text), theme.EditorFore);
        }
        EXPECT_TRUE(found);
    }
}

TEST(CsvPalette, TargetLightnessAndGamut) {
    // Text goes away from the background: white (lightness 1) gets the darker 0.52, black (0) the
    // lighter 0.72.
    EXPECT_NEAR(csv::TargetLightness(csv::OklabLightness(RGB(255, 255, 255))), 0.52, 1e-6);
    EXPECT_NEAR(csv::TargetLightness(csv::OklabLightness(RGB(0, 0, 0))), 0.72, 1e-6);
    EXPECT_NEAR(csv::TargetLightness(0.3), 0.82, 1e-9);
    EXPECT_NEAR(csv::TargetLightness(0.7), 0.30, 1e-9);
    double rgb[3];
    // The result says whether the colour fits in sRGB. White lies right on the edge and has to
    // count as inside.
    EXPECT_TRUE(csv::OklabToLinearSrgb(1.0, 0, 0, rgb));
    EXPECT_NEAR(rgb[0], 1.0, 1e-4);
    EXPECT_FALSE(csv::OklabToLinearSrgb(0.85, 0.15, 0, rgb));
    // A hue out of gamut at full chroma gets the largest chroma that stays in, within 24 steps.
    const double chroma = csv::GamutChroma(0.85, 10);
    EXPECT_LT(chroma, 0.15);
    // GamutChroma() takes the hue in degrees, std::cos and std::sin take radians.
    const double h = 10 * 3.14159265358979323846 / 180;
    EXPECT_TRUE(csv::OklabToLinearSrgb(0.85, chroma * std::cos(h), chroma * std::sin(h), rgb));
    // 24 halvings of 0.15 leave an uncertainty of 0.15 / 2^24. Going up by twice that, about
    // 1.8e-8, must therefore leave the gamut, which proves that the chroma found is the largest to
    // that precision.
    const double beyond = chroma + 0.15 / (1 << 23);
    EXPECT_FALSE(csv::OklabToLinearSrgb(0.85, beyond * std::cos(h), beyond * std::sin(h), rgb));
    EXPECT_EQ(csv::EncodeSrgb(-0.5), 0);
    EXPECT_EQ(csv::EncodeSrgb(2.0), 255);
    // The end of the linear part of the sRGB curve: 0.0031308 x 12.92 x 255 = 10.3, which rounds
    // to 10.
    EXPECT_EQ(csv::EncodeSrgb(0.0031308), 10);
}

TEST_F(CsvLexerTest, ApplyStylesColoursTheColumnsAndTheDelimiters) {
    const Theme theme = MakeBuiltInTheme(BuiltInTheme::Dark);
    // Style colours belong to the view and not to the text, so neither a lexer nor a document is
    // needed here.
    csv::ApplyStyles(view_, theme);
    const auto palette = csv::ColumnPalette(theme);
    // Styles 1 + i and 11 + i are the same column in a data row and in the header row: same
    // colour, with bold as the difference. Column 2 is palette[2] in styles 3 and 13.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(static_cast<COLORREF>(view_.Call(SCI_STYLEGETFORE, 1 + i)), palette[static_cast<size_t>(i)]);
        EXPECT_EQ(static_cast<COLORREF>(view_.Call(SCI_STYLEGETFORE, 11 + i)), palette[static_cast<size_t>(i)]);
        EXPECT_EQ(view_.Call(SCI_STYLEGETBOLD, 1 + i), 0);
        EXPECT_EQ(view_.Call(SCI_STYLEGETBOLD, 11 + i), 1);
        EXPECT_EQ(static_cast<COLORREF>(view_.Call(SCI_STYLEGETBACK, 11 + i)), theme.EditorBack);
    }
    // (11 x 0xD4 + 9 x 0x1E) / 20 = 130 per channel.
    EXPECT_EQ(static_cast<COLORREF>(view_.Call(SCI_STYLEGETFORE, 9)), RGB(130, 130, 130));
}

}  // namespace
