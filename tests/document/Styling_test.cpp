/*
 * Checks what installing a lexer and applying a theme do to a real but hidden Scintilla control.
 * The fixture points the view's direct function at a recorder, which notes each message and hands
 * it on, so a test can compare both the order of the messages and the state the control ends up
 * in. The tests' own queries go straight to the control and never appear in the record. Theme and
 * settings belong to the process, not to a test: SetUp selects the Light theme again each time,
 * and the font test resets the settings it changed. Colour arithmetic and the choice of lexer are
 * tested without a window.
 */
#include "document/Styling.h"

#include <gtest/gtest.h>

#include <SciLexer.h>
#include <scintilla/Scintilla.h>

#include <algorithm>
#include <map>
#include <memory>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "document/EditorView.h"
#include "document/Languages.h"
#include "plugins/Plugins.h"
#include "support/TestSupport.h"

namespace {

// Takes colours as themes write them, red first, while a COLORREF keeps red in the lowest byte:
// Hex(0xDDF5E0) is 0xE0F5DD.
constexpr COLORREF Hex(unsigned rrggbb) { return RGB((rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF); }

// One message sent to the control, and the image it carried when it defined one.
struct Sent {
    // Parameters are kept as raw numbers. Where one is a pointer, it may be followed later only if
    // what it points to outlived the call.
    unsigned msg;
    uptr_t w;
    sptr_t l;
};
struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    // Pixels are stored row by row with four bytes each, alpha last. In an image 4 wide, pixel (1,
    // 2) starts at byte (2 * 4 + 1) * 4 = 36 and its alpha is byte 39. Coordinates are not
    // checked, so tests assert the width before they index.
    int Alpha(int x, int y) const { return rgba[(static_cast<size_t>(y) * width + x) * 4 + 3]; }
    COLORREF Colour(int x, int y) const {
        const unsigned char* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return RGB(p[0], p[1], p[2]);
    }
};

// Sits between the view and the control and writes down every message.
struct Recorder {
    // Both must be set before the view sends its first message, because Call forwards through them
    // without a check.
    SciFnDirect real = nullptr;
    sptr_t realPointer = 0;
    std::vector<Sent> sent;
    std::map<int, Image> images;
    int width = 0, height = 0;

    // The view calls a plain function pointer, so this is static and gets the recorder's address
    // in the place of the control's own pointer.
    static sptr_t Call(sptr_t self, unsigned int msg, uptr_t w, sptr_t l) {
        Recorder& r = *reinterpret_cast<Recorder*>(self);
        r.sent.push_back({msg, w, l});
        // An image's size arrives in messages of its own before the pixels do. It is remembered
        // here because the defining message carries only a pointer, with no length.
        if (msg == SCI_RGBAIMAGESETWIDTH) r.width = static_cast<int>(w);
        if (msg == SCI_RGBAIMAGESETHEIGHT) r.height = static_cast<int>(w);
        if (msg == SCI_MARKERDEFINERGBAIMAGE) {
            const auto* p = reinterpret_cast<const unsigned char*>(l);
            // The pixels are copied because the caller's buffer need not live beyond the call.
            // Defining the same marker again replaces the earlier image.
            r.images[static_cast<int>(w)] = {r.width, r.height,
                                             std::vector<unsigned char>(p, p + static_cast<size_t>(r.width) * r.height * 4)};
        }
        // Passing the message on unchanged keeps the control really styled, so its state can be
        // read back, and gives the view the true answer.
        return r.real(r.realPointer, msg, w, l);
    }
    // The messages of one kind, in order.
    std::vector<Sent> Of(unsigned msg) const {
        std::vector<Sent> out;
        for (const Sent& s : sent)
            if (s.msg == msg) out.push_back(s);
        return out;
    }
    // The latest value wins. A message that was never sent gives an empty optional, which equals
    // no colour, so a missing message fails the comparison.
    std::optional<sptr_t> Last(unsigned msg, uptr_t w) const {
        std::optional<sptr_t> value;
        for (const Sent& s : sent)
            if (s.msg == msg && s.w == w) value = s.l;
        return value;
    }
};

// The cpp lexer's styles as this test maps them, so that the test does not depend on the built-in catalogue.
constexpr LexerStylePair kTestPairs[] = {
    {SCE_C_DEFAULT, 0},   {SCE_C_COMMENT, 1},     {SCE_C_COMMENTLINE, 2},
    {SCE_C_NUMBER, 6},    {SCE_C_WORD, 7},        {SCE_C_STRING, 12},
    {SCE_C_OPERATOR, 19}, {SCE_C_IDENTIFIER, 20}, {SCE_C_STRINGEOL, 15},
    {SCE_C_WORD2, 8},     {SCE_C_PREPROCESSOR, 46 /* Error: has a background */},
    {SCE_C_COMMENTDOC, 38 /* Quote: italic */},   {SCE_C_COMMENTDOCKEYWORD, 22 /* Label: bold */},
    {SCE_C_REGEX, 37 /* Link: underline */},      {STYLE_BRACELIGHT, 46 /* never mapped: a fixed style */},
};
// The row only points at the table, which is why both have static lifetime: languages in these
// tests keep a pointer to the row.
const LexerStyles kTestRow{"cpp", kTestPairs, static_cast<int>(std::size(kTestPairs))};

class StyledControl : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(testsupport::RegisterEditingControl());
        Languages::Load();
        // Themes and plugins are looked for in a temporary folder that no test here fills, so
        // files installed on the machine cannot change the results.
        SetUserThemesFolder(themes_->Path());
        plugins::SetPluginsFolder(themes_->Path());
    }

    void SetUp() override {
        // The theme outlives a test, and one of them switches to Dark, so each starts by selecting
        // Light.
        SetThemeName(L"Light");
        hwnd = CreateWindowExW(0, L"Scintilla", L"", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(hwnd, nullptr);
        // Nothing is ever painted, so tests must ask the control to colour text instead of waiting
        // for it to be drawn.
        ASSERT_FALSE(IsWindowVisible(hwnd));
        recorder.real = reinterpret_cast<SciFnDirect>(SendMessageW(hwnd, SCI_GETDIRECTFUNCTION, 0, 0));
        // The direct pointer belongs to one control, so it is fetched again for each new window.
        recorder.realPointer = SendMessageW(hwnd, SCI_GETDIRECTPOINTER, 0, 0);
        view.hwnd = hwnd;
        // The view is wired up by hand rather than through Create, which puts the recorder between
        // it and the control from the first message on.
        view.directFunction = &Recorder::Call;
        view.directPointer = reinterpret_cast<sptr_t>(&recorder);

        language = NewLanguage();
        language->id = "test-cpp";
        language->lexer = "cpp";
        // The cpp lexer gives words of the first list SCE_C_WORD and words of the second
        // SCE_C_WORD2, so the two lists can be told apart by the style of the text.
        language->keywords[0] = "int return";
        language->keywords[1] = "main";
        language->properties = {{"fold.compact", "1"}, {"styling.test", "yes"}};
        language->lexerStyles = &kTestRow;
        // The subject holds a plain pointer. The fixture owns the language, so it stays valid for
        // the whole test.
        subject.language = language.get();
        subject.hasDocument = true;
    }
    void TearDown() override { DestroyWindow(hwnd); }

    sptr_t Call(unsigned msg, uptr_t w = 0, sptr_t l = 0) { return recorder.real(recorder.realPointer, msg, w, l); }
    std::string StyleFont(int style) {
        // The first call, without a buffer, only returns the length. The second fills the string,
        // and its closing zero falls on the string's own terminator. Property and LexerName work
        // the same way.
        sptr_t n = Call(SCI_STYLEGETFONT, style, 0);
        std::string value(static_cast<size_t>(n), '\0');
        Call(SCI_STYLEGETFONT, style, reinterpret_cast<sptr_t>(value.data()));
        return value;
    }
    std::string Property(const char* key) {
        sptr_t n = Call(SCI_GETPROPERTY, reinterpret_cast<uptr_t>(key), 0);
        std::string value(static_cast<size_t>(n), '\0');
        Call(SCI_GETPROPERTY, reinterpret_cast<uptr_t>(key), reinterpret_cast<sptr_t>(value.data()));
        return value;
    }
    std::string LexerName() {
        sptr_t n = Call(SCI_GETLEXERLANGUAGE, 0, 0);
        std::string value(static_cast<size_t>(n), '\0');
        Call(SCI_GETLEXERLANGUAGE, 0, reinterpret_cast<sptr_t>(value.data()));
        return value;
    }
    // Loads the fixture file and colours all of it.
    std::string LoadFixture() {
        std::string text;
        EXPECT_TRUE(ReadWholeFile(testsupport::FixturePath(L"document\\styling-sample.cpp"), text));
        Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str()));
        // Colours from the start to the end of the text (-1). A control that is never painted
        // would otherwise leave the text unstyled, and StyleAt would read 0. Lexer and keywords
        // have to be installed before this.
        Call(SCI_COLOURISE, 0, -1);
        return text;
    }
    int StyleAt(const std::string& text, const char* what) {
        // Takes the first occurrence and the style of its first byte. A short word such as "int"
        // must therefore not appear earlier in the fixture, not even inside another word.
        size_t at = text.find(what);
        EXPECT_NE(at, std::string::npos) << what;
        return static_cast<int>(Call(SCI_GETSTYLEAT, at));
    }

    // Static because SetUpTestSuite, which is static too, hands its path on before any fixture
    // object exists.
    static inline testsupport::TempDir* themes_ = new testsupport::TempDir;
    HWND hwnd = nullptr;
    Recorder recorder;
    EditorView view;
    std::unique_ptr<Language> language;
    StyleSubject subject;
};

}  // namespace

TEST(StylingColours, ColourForAlphaAndMarkerTint) {
    // The expected values are back + (wanted - back) * 255 / 96, so that a colour drawn over the
    // background at alpha 96 comes out as the wanted one. Back from the result below: 200 + 31 *
    // 96 / 255 is about 212. Equal colours have no difference to enlarge and stay as they are.
    const COLORREF back = Hex(0x1E1E1E);
    EXPECT_EQ(ColourForAlpha(back, back), back);
    // white over black: 0 + 255 * 255 / 96 is clamped to 255; black over white to 0
    EXPECT_EQ(ColourForAlpha(Hex(0xFFFFFF), Hex(0x000000)), Hex(0xFFFFFF));
    EXPECT_EQ(ColourForAlpha(Hex(0x000000), Hex(0xFFFFFF)), Hex(0x000000));
    // 200 + (212 - 200) * 255 / 96 = 231 (31.875 truncated); 100 + (90 - 100) * 255 / 96 = 74 (-26.56 truncated)
    EXPECT_EQ(ColourForAlpha(RGB(212, 90, 100), RGB(200, 100, 100)), RGB(231, 74, 100));

    const Theme light = MakeBuiltInTheme(BuiltInTheme::Light), dark = MakeBuiltInTheme(BuiltInTheme::Dark);
    // A colour whose channels are almost equal has no hue to strengthen, so it is mixed with the
    // text colour instead. The second case shows that a difference of 7 between the highest and
    // lowest channel still counts as grey.
    EXPECT_EQ(MarkerTint(Hex(0x808080), light), BlendColor(Hex(0x808080), light.EditorFore, 60));
    EXPECT_EQ(MarkerTint(Hex(0x808487), light), BlendColor(Hex(0x808487), light.EditorFore, 60));  // spread 7: grey
    // The channels are spread so that the lowest becomes 0 and the highest 170 in a light theme,
    // and 50 and 220 in a dark one. In the pale green below, blue is 224, which gives (224 - 221)
    // * 170 / 24 = 21.
    EXPECT_EQ(MarkerTint(Hex(0xFF0000), light), Hex(0xAA0000));
    EXPECT_EQ(MarkerTint(Hex(0xFF0000), dark), Hex(0xDC3232));
    // DiffAdded of Light, #DDF5E0: lo 221, hi 245 -> (0, 170, 21)
    EXPECT_EQ(MarkerTint(Hex(0xDDF5E0), light), RGB(0, 170, 21));
}

TEST(StylingColours, OwnLexersAndTheLexerToInstall) {
    auto make = [](const char* lexer) {
        auto l = NewLanguage();
        l->lexer = lexer;
        return l;
    };
    // The prefix has to include the dot and is compared with case: "orvane." alone is enough,
    // while "orvane" and "Orvane.csv" are not.
    struct OwnCase {
        const char* lexer;
        bool own;
    } own[] = {{"orvane.log", true}, {"orvane.", true}, {"orvane", false}, {"Orvane.csv", false}, {"cpp", false}, {"", false}};
    for (const OwnCase& c : own) EXPECT_EQ(HasOwnLexer(*make(c.lexer)), c.own) << c.lexer;

    // These own the languages that the table below refers to by plain pointer, so they must
    // outlive the loop.
    auto cpp = make("cpp"), log = make("orvane.log"), none = make("");
    struct Case {
        const Language* language;
        // Switched-off styling wins over the language's lexer, with one exception: a document that
        // is also a large file and whose language has a lexer of the program's own. Both flags and
        // the prefix are needed for it.
        bool noStyling, largeFile;
        const char* expected;
    } cases[] = {
        {cpp.get(), false, false, "cpp"},
        {cpp.get(), true, false, "null"},        // above the highlighting limit
        {cpp.get(), true, true, "null"},         // large file without an own lexer
        {log.get(), true, true, "orvane.log"},   // a large log keeps its lexer
        {log.get(), true, false, "null"},
        {none.get(), false, false, "null"},      // a language without a lexer
    };
    for (const Case& c : cases) {
        StyleSubject s{c.language, true, c.noStyling, c.largeFile};
        EXPECT_EQ(LexerNameFor(s), c.expected) << c.language->lexer << c.noStyling << c.largeFile;
    }
    Languages::Load();
    // No language at all means the first one in the registry, which is why the registry is loaded
    // first.
    EXPECT_EQ(StylingLanguage(nullptr), Languages::all.front().get());
    EXPECT_EQ(LexerNameFor(StyleSubject{}), "null");  // Normal Text
}

TEST_F(StyledControl, LexerKeywordsAndThemeStylesReachTheControl) {
    InstallLexer(view, subject);
    // Setting this to 1 beforehand lets the checks further down tell a style that was left alone,
    // still 1, from one that was switched off, now 0.
    Call(SCI_STYLESETEOLFILLED, STYLE_DEFAULT, 1);  // copied to every style by the theme's clear-all
    ASSERT_TRUE(RestyleIfChanged(view, subject, false));
    const std::string text = LoadFixture();
    const Theme& t = CurrentTheme();
    ASSERT_EQ(t.name, L"Light");

    EXPECT_EQ(LexerName(), "cpp");
    EXPECT_EQ(Property("fold"), "1");
    EXPECT_EQ(Property("fold.compact"), "1");  // the language's own property wins over the fold table
    std::vector<std::string> keys;
    // The recorded parameter is the address of the key. Reading it this late works only for
    // strings that outlive the call.
    for (const Sent& sent : recorder.Of(SCI_SETPROPERTY)) keys.push_back(reinterpret_cast<const char*>(sent.w));
    std::vector<std::string> expected;
    // The fold table comes first and the language's properties after it. The control keeps the
    // last value set for a key, so "fold.compact" is expected twice and the language's value
    // holds.
    for (const LexerProperty& p : kFoldProperties) expected.push_back(p.key);
    expected.push_back("fold.compact");
    expected.push_back("styling.test");
    EXPECT_EQ(keys, expected);

    // The fixture coloured with both keyword lists.
    EXPECT_EQ(StyleAt(text, "// sample"), SCE_C_COMMENTLINE);
    EXPECT_EQ(StyleAt(text, "int"), SCE_C_WORD);
    EXPECT_EQ(StyleAt(text, "return"), SCE_C_WORD);
    EXPECT_EQ(StyleAt(text, "main"), SCE_C_WORD2);
    EXPECT_EQ(StyleAt(text, "42"), SCE_C_NUMBER);
    EXPECT_EQ(StyleAt(text, "\"open"), SCE_C_STRINGEOL);
    EXPECT_EQ(StyleAt(text, "/* block"), SCE_C_COMMENT);

    // Read the styles back from the control.
    struct Case {
        // These rows repeat pairs of kTestRow with the role's name in place of its number. A
        // reordering of StyleRole that no longer fits the numbers, such as 46 for Error, would
        // show up here.
        int style;
        StyleRole role;
    } cases[] = {{SCE_C_COMMENTLINE, StyleRole::CommentLine}, {SCE_C_WORD, StyleRole::Keyword},
                 {SCE_C_WORD2, StyleRole::Keyword2},          {SCE_C_NUMBER, StyleRole::Number},
                 {SCE_C_STRINGEOL, StyleRole::StringUnclosed}, {SCE_C_COMMENT, StyleRole::Comment},
                 {SCE_C_IDENTIFIER, StyleRole::Identifier},   {SCE_C_PREPROCESSOR, StyleRole::Error},
                 {SCE_C_COMMENTDOC, StyleRole::Quote},        {SCE_C_COMMENTDOCKEYWORD, StyleRole::Label},
                 {SCE_C_REGEX, StyleRole::Link}};
    for (const Case& c : cases) {
        const ThemeStyle& role = t.StyleOf(c.role);
        // A role may leave a colour open with kNoColor. It then shows the editor's colour, which
        // the clear-all had copied to every style.
        EXPECT_EQ(Call(SCI_STYLEGETFORE, c.style), role.fore != kNoColor ? role.fore : t.EditorFore) << c.style;
        EXPECT_EQ(Call(SCI_STYLEGETBACK, c.style), role.back != kNoColor ? role.back : t.EditorBack) << c.style;
        EXPECT_EQ(Call(SCI_STYLEGETBOLD, c.style) != 0, role.bold) << c.style;
        EXPECT_EQ(Call(SCI_STYLEGETITALIC, c.style) != 0, role.italic) << c.style;
        EXPECT_EQ(Call(SCI_STYLEGETUNDERLINE, c.style) != 0, role.underline) << c.style;
    }
    // End-of-line fill: on for unclosed strings, off for other roles with a background, untouched otherwise.
    EXPECT_EQ(Call(SCI_STYLEGETEOLFILLED, SCE_C_STRINGEOL), 1);
    EXPECT_EQ(Call(SCI_STYLEGETEOLFILLED, SCE_C_PREPROCESSOR), 0);
    EXPECT_EQ(Call(SCI_STYLEGETEOLFILLED, SCE_C_WORD), 1);

    // The default style and the fixed styles.
    EXPECT_EQ(StyleFont(STYLE_DEFAULT), ToUtf8(MonospaceFace(L"Consolas")));
    // The control counts in hundredths of a point, so this is 10.5 points.
    EXPECT_EQ(Call(SCI_STYLEGETSIZEFRACTIONAL, STYLE_DEFAULT), 1050);
    EXPECT_EQ(Call(SCI_STYLEGETFORE, STYLE_DEFAULT), t.EditorFore);
    EXPECT_EQ(Call(SCI_STYLEGETBACK, STYLE_DEFAULT), t.EditorBack);
    // Every style lets the control place text of one width a character by arithmetic.
    for (int style : {0, SCE_C_WORD, STYLE_DEFAULT, STYLE_BRACELIGHT, kNoteStyle})
        EXPECT_EQ(Call(SCI_STYLEGETCHECKMONOSPACED, style), 1) << style;
    EXPECT_EQ(Call(SCI_STYLEGETFORE, STYLE_BRACELIGHT), t.BraceFore);  // not remapped by the lexer's row
    EXPECT_EQ(Call(SCI_STYLEGETBACK, STYLE_BRACELIGHT), t.BraceBack);
    EXPECT_EQ(Call(SCI_STYLEGETBOLD, STYLE_BRACELIGHT), 1);
    EXPECT_EQ(Call(SCI_STYLEGETFORE, STYLE_LINENUMBER), t.LineNumberFore);
    EXPECT_EQ(Call(SCI_STYLEGETFORE, STYLE_FOLDDISPLAYTEXT), t.DimText);
    EXPECT_EQ(Call(SCI_STYLEGETBACK, STYLE_FOLDDISPLAYTEXT), t.CaretLine);
    EXPECT_EQ(Call(SCI_STYLEGETFORE, kNoteStyle), t.DimText);
    EXPECT_EQ(Call(SCI_STYLEGETBACK, kNoteStyle), t.EditorBack);

    // Element colours with their alpha.
    auto element = [&](int e) { return static_cast<uint32_t>(Call(SCI_GETELEMENTCOLOUR, e)); };
    EXPECT_EQ(element(SC_ELEMENT_CARET), t.Caret | 0xFF000000u);
    EXPECT_EQ(element(SC_ELEMENT_CARET_ADDITIONAL), t.Caret | 0xB0000000u);
    EXPECT_EQ(element(SC_ELEMENT_SELECTION_BACK), t.Selection | 0xFF000000u);
    EXPECT_EQ(element(SC_ELEMENT_SELECTION_ADDITIONAL_BACK), BlendColor(t.EditorBack, t.Selection, 75) | 0xFF000000u);
    EXPECT_EQ(element(SC_ELEMENT_SELECTION_INACTIVE_BACK), t.SelectionInactive | 0xFF000000u);
    EXPECT_EQ(element(SC_ELEMENT_CARET_LINE_BACK), t.CaretLine | 0xFF000000u);
    EXPECT_EQ(element(SC_ELEMENT_FOLD_LINE), t.FoldBack | 0x80000000u);
    // Light sets no colour for selected text, so the element must stay unset and selected text
    // keeps the colours of its own styles.
    EXPECT_EQ(Call(SCI_GETELEMENTISSET, SC_ELEMENT_SELECTION_TEXT), 0);
    EXPECT_EQ(Call(SCI_GETEDGECOLOUR), t.Edge);
    EXPECT_EQ(Call(SCI_GETMARGINBACKN, 2), t.LineNumberBack);

    // Indicators (light theme alphas).
    EXPECT_EQ(Call(SCI_INDICGETFORE, kIndicatorFindMark), t.FindMark);
    EXPECT_EQ(Call(SCI_INDICGETALPHA, kIndicatorFindMark), 110);
    EXPECT_EQ(Call(SCI_INDICGETOUTLINEALPHA, kIndicatorFindMark), 200);
    EXPECT_EQ(Call(SCI_INDICGETALPHA, kIndicatorSmartHighlight), 70);
    // The mark indicators are numbered in a row, so an offset of 2 reaches the third mark.
    // Renumbering one of them alone would break this.
    EXPECT_EQ(Call(SCI_INDICGETFORE, kIndicatorMark1 + 2), t.Mark3);
    EXPECT_EQ(Call(SCI_INDICGETALPHA, kIndicatorMark1 + 4), 90);
    EXPECT_EQ(Call(SCI_INDICGETFORE, kIndicatorSpelling), t.SpellError);
    EXPECT_EQ(Call(SCI_INDICGETFORE, kIndicatorCompareText), BlendColor(t.EditorFore, t.DiffChanged, 75));
    EXPECT_EQ(Call(SCI_INDICGETALPHA, kIndicatorCompareText), 150);
    EXPECT_EQ(Call(SCI_INDICGETALPHA, kIndicatorBraceBox), 160);
    EXPECT_EQ(Call(SCI_INDICGETFORE, kIndicatorAccentBox), t.Accent);
    EXPECT_EQ(Call(SCI_INDICGETALPHA, kIndicatorFindResult), 120);
    EXPECT_EQ(Call(SCI_INDICGETFORE, kIndicatorDiagnosticWarning), MarkerTint(t.DiffChanged, t));
    // The indicator already has its colour but stays hidden, because the view's diagnostic marks
    // are off here.
    EXPECT_EQ(Call(SCI_INDICGETSTYLE, kIndicatorDiagnosticError), INDIC_HIDDEN);
    EXPECT_EQ(Call(SCI_GETHOTSPOTACTIVEUNDERLINE), 1);
}

TEST_F(StyledControl, DarkThemeSelectionTextAndAlphas) {
    InstallLexer(view, subject);
    // This is a copy that is handed over directly. The current theme stays Light, and changing the
    // copy touches nothing else.
    Theme t = MakeBuiltInTheme(BuiltInTheme::Monokai);
    t.SelectionText = Hex(0x123456);
    ApplyThemeStyles(view, subject, t);
    EXPECT_EQ(Call(SCI_GETELEMENTISSET, SC_ELEMENT_SELECTION_TEXT), 1);
    EXPECT_EQ(static_cast<uint32_t>(Call(SCI_GETELEMENTCOLOUR, SC_ELEMENT_SELECTION_TEXT)), Hex(0x123456) | 0xFF000000u);
    EXPECT_EQ(Call(SCI_INDICGETALPHA, kIndicatorFindMark), 140);
    EXPECT_EQ(Call(SCI_INDICGETALPHA, kIndicatorSmartHighlight), 110);
    EXPECT_EQ(Call(SCI_INDICGETALPHA, kIndicatorMark1), 120);
    EXPECT_EQ(Call(SCI_STYLEGETFORE, SCE_C_WORD), t.StyleOf(StyleRole::Keyword).fore);
    EXPECT_EQ(Call(SCI_STYLEGETITALIC, SCE_C_WORD2), 1);  // Monokai's Keyword2 is italic

    // Taking the selection text away again resets it.
    t.SelectionText = kNoColor;
    // An element colour stays in the control until it is reset, so applying a theme without one
    // has to clear it actively. Leaving the message out would keep the colour of the theme before.
    ApplyThemeStyles(view, subject, t);
    EXPECT_EQ(Call(SCI_GETELEMENTISSET, SC_ELEMENT_SELECTION_TEXT), 0);
}

// The editor draws in the configured face (Consolas when none is set) when the system has it as itself.
// A face it lacks, or only maps to another one (under Wine "Consolas" and "Courier New" draw in a
// proportional face), gives way to a fixed-pitch face that is present, so that code lines up and the
// edge line stands at its column. A face present as itself stays, fixed-pitch or not.
TEST_F(StyledControl, EditorFontFromTheSettings) {
    // An empty name counts as Consolas. The list mixes fixed-pitch, proportional and nonexistent
    // faces, so different paths are taken on different systems.
    for (const wchar_t* face : {L"", L"Consolas", L"Courier New", L"Lucida Console", L"No Such Face 17",
                                L"DejaVu Sans Mono", L"DejaVu Sans", L"Arial"}) {
        SCOPED_TRACE(ToUtf8(face));
        TheSettings.FontFace = face;
        TheSettings.FontSize = 120;
        ApplyThemeStyles(view, subject, CurrentTheme());
        const std::wstring wanted = *face ? face : L"Consolas";
        const std::string drawn = StyleFont(STYLE_DEFAULT);
        EXPECT_EQ(StyleFont(SCE_C_WORD), drawn);  // copied to every style
        // The setting counts in tenths of a point and the control in hundredths: 120 becomes 1200.
        EXPECT_EQ(Call(SCI_STYLEGETSIZEFRACTIONAL, STYLE_DEFAULT), 1200);
        auto width = [&](const char* text) { return Call(SCI_TEXTWIDTH, STYLE_DEFAULT, reinterpret_cast<sptr_t>(text)); };
        // Which faces exist depends on the machine, so the expectation is chosen by asking the
        // system and not fixed per face.
        if (FontDrawnAsItself(wanted)) {
            EXPECT_EQ(drawn, ToUtf8(wanted));
        } else {
            EXPECT_NE(drawn, ToUtf8(wanted));
            // If measuring failed, all widths could be 0 and the comparisons below would hold for
            // nothing.
            EXPECT_GT(width("iiiiiiii"), 0);
            EXPECT_EQ(width("iiiiiiii"), width("WWWWWWWW")) << drawn << " is not fixed-pitch";
            EXPECT_EQ(width("iiiiiiii"), width("00000000")) << drawn;
        }
    }
    // The settings would otherwise carry the last face and size into later tests. It also brings
    // back the empty face name that the next line needs.
    ResetSettings();
    EXPECT_EQ(EditorFontName(), "Consolas");
}

TEST_F(StyledControl, MarkerColoursInOrderAndTheBookmarkMarker) {
    const Theme& t = CurrentTheme();
    view.bookmarkMargin = true;
    ApplyThemeStyles(view, subject, t);

    std::vector<int> order;
    for (const Sent& s : recorder.sent) {
        // Only colour messages count, and those that follow each other for one marker are folded
        // into a single entry. A marker that is coloured again later gets a second entry, as 19,
        // 18 and 17 do in the expected list.
        if (s.msg != SCI_MARKERSETFORE && s.msg != SCI_MARKERSETBACK && s.msg != SCI_MARKERSETBACKSELECTED) continue;
        if (order.empty() || order.back() != static_cast<int>(s.w)) order.push_back(static_cast<int>(s.w));
    }
    EXPECT_EQ(order, (std::vector<int>{25, 26, 27, 28, 29, 30, 31, 20, 23, 22, 21, 24, 19, 18, 17, 19, 18, 17, 16,
                                       15, 14, 13, 12, 11}));
    EXPECT_EQ(recorder.Last(SCI_MARKERSETBACK, kMarkerBookmark), t.Bookmark);
    EXPECT_EQ(recorder.Last(SCI_MARKERSETBACKSELECTED, 28), t.Accent);
    EXPECT_EQ(recorder.Last(SCI_MARKERSETFORE, 30), t.FoldFore);
    EXPECT_EQ(recorder.Last(SCI_MARKERSETBACK, kMarkerHistoryRevertedToOrigin), BlendColor(t.EditorBack, t.HistorySaved, 50));
    EXPECT_EQ(recorder.Last(SCI_MARKERSETBACK, kMarkerHistoryModified), t.HistoryModified);
    EXPECT_EQ(recorder.Last(SCI_MARKERSETFORE, kMarkerCompareRemoved), BlendColor(t.EditorFore, t.DiffRemoved, 40));
    EXPECT_EQ(recorder.Last(SCI_MARKERSETBACK, kMarkerCompareRemoved), t.LineNumberBack);
    // Markers that tint a whole line go through ColourForAlpha so that they look right once
    // blended with the background. The margin markers above get their colours as they are.
    EXPECT_EQ(recorder.Last(SCI_MARKERSETBACK, kMarkerCompareAddedLine), ColourForAlpha(t.DiffAdded, t.EditorBack));
    EXPECT_EQ(recorder.Last(SCI_MARKERSETBACK, kMarkerTintedLine),
              ColourForAlpha(BlendColor(t.EditorBack, t.SpellError, 18), t.EditorBack));
    EXPECT_EQ(recorder.Last(SCI_MARKERSETFORE, kMarkerGitAdded), MarkerTint(t.DiffAdded, t));

    // Without the bookmark margin the bookmark is a tinted line background.
    view.bookmarkMargin = false;
    // Without this, Last could still find the bookmark colour of the first run if the second one
    // failed to send any.
    recorder.sent.clear();
    ApplyThemeStyles(view, subject, t);
    EXPECT_EQ(recorder.Last(SCI_MARKERSETBACK, kMarkerBookmark),
              ColourForAlpha(BlendColor(t.EditorBack, t.Bookmark, 22), t.EditorBack));
}

TEST_F(StyledControl, GitAndDiagnosticMarkersWithTheirImages) {
    const Theme& t = CurrentTheme();
    // Switched off: empty markers and hidden indicators.
    view.DefineGitMarkers();
    view.DefineDiagnosticMarks();
    for (int m : {7, 8, 9, 10, 11, 12}) EXPECT_EQ(Call(SCI_MARKERSYMBOLDEFINED, m), SC_MARK_EMPTY) << m;
    for (int i : {20, 21, 22}) EXPECT_EQ(Call(SCI_INDICGETSTYLE, i), INDIC_HIDDEN) << i;

    view.gitMarks = true;
    view.diagnosticMarks = true;
    view.DefineGitMarkers();
    view.DefineDiagnosticMarks();
    EXPECT_EQ(Call(SCI_MARKERSYMBOLDEFINED, kMarkerGitAdded), SC_MARK_BAR);
    EXPECT_EQ(Call(SCI_MARKERSYMBOLDEFINED, kMarkerGitChanged), SC_MARK_BAR);
    for (int m : {7, 8, 9, 10}) EXPECT_EQ(Call(SCI_MARKERSYMBOLDEFINED, m), SC_MARK_RGBAIMAGE) << m;
    EXPECT_EQ(Call(SCI_INDICGETSTYLE, kIndicatorDiagnosticError), INDIC_SQUIGGLEPIXMAP);
    EXPECT_EQ(Call(SCI_INDICGETSTYLE, kIndicatorDiagnosticWarning), INDIC_SQUIGGLEPIXMAP);
    EXPECT_EQ(Call(SCI_INDICGETSTYLE, kIndicatorDiagnosticInfo), INDIC_DOTS);
    // Marker images are as tall as a text line, but never shorter than the symbol itself, hence
    // the maximum in the height checks below.
    const int lineHeight = static_cast<int>(Call(SCI_TEXTHEIGHT, 0));

    // The wedge: 4 pixels wide at 96 dpi, rows 0-7 filled from the left, narrowing every second row.
    const Image& wedge = recorder.images.at(kMarkerGitRemoved);
    ASSERT_EQ(wedge.width, 4);
    EXPECT_EQ(wedge.height, std::max(lineHeight, 8));
    const COLORREF tint = MarkerTint(t.DiffRemoved, t);
    for (int y = 0; y < wedge.height; ++y) {
        for (int x = 0; x < wedge.width; ++x) {
            // Rows 0 and 1 have 4 filled pixels, rows 2 and 3 have 3, and rows 6 and 7 only 1.
            // From row 8 on, nothing is filled, however tall the line is.
            const bool filled = y < 8 && x < 4 - y / 2;
            EXPECT_EQ(wedge.Alpha(x, y), filled ? 255 : 0) << x << "," << y;
            if (filled) {
                EXPECT_EQ(wedge.Colour(x, y), tint);
            }
        }
    }

    // The symbols: 12 pixels wide; disc full in the middle, ring empty in the middle, triangle pointing up.
    const Image& disc = recorder.images.at(kMarkerDiagnosticError);
    const Image& triangle = recorder.images.at(kMarkerDiagnosticWarning);
    const Image& ring = recorder.images.at(kMarkerDiagnosticInfo);
    ASSERT_EQ(disc.width, 12);
    EXPECT_EQ(disc.height, std::max(lineHeight, 12));
    // The symbols are centred vertically, so the middle row follows from the height: 5 for 12
    // rows, 9 for 20. Column 5 is the matching middle of the 12 columns.
    const int cy = (disc.height - 1) / 2;
    EXPECT_EQ(disc.Alpha(5, cy), 255);
    EXPECT_EQ(disc.Colour(5, cy), t.SpellError);
    EXPECT_EQ(disc.Alpha(0, 0), 0);
    EXPECT_EQ(ring.Alpha(5, cy), 0);
    EXPECT_GT(ring.Alpha(2, cy), 0);
    EXPECT_EQ(ring.Colour(2, cy), t.Accent);
    EXPECT_EQ(triangle.Colour(5, cy), MarkerTint(t.DiffChanged, t));
    // Adds up the alpha of a whole row, so rows can be compared by width even where edge pixels
    // are only partly covered.
    auto rowCoverage = [&](int y) {
        int sum = 0;
        for (int x = 0; x < triangle.width; ++x) sum += triangle.Alpha(x, y);
        return sum;
    };
    EXPECT_GT(rowCoverage(cy + 3), rowCoverage(cy - 3));  // wide at the bottom, narrow at the top
    EXPECT_GT(rowCoverage(cy - 3), 0);
    EXPECT_EQ(triangle.Alpha(0, 0), 0);
    // Images are defined in the order 9, 8, 7.
    std::vector<uptr_t> defined;
    for (const Sent& s : recorder.Of(SCI_MARKERDEFINERGBAIMAGE)) defined.push_back(s.w);
    // Marker 10, the Git wedge, comes first because DefineGitMarkers ran before
    // DefineDiagnosticMarks. The record was never cleared, so this also proves that the
    // switched-off calls at the start sent no image.
    EXPECT_EQ(defined, (std::vector<uptr_t>{10, 9, 8, 7}));

    // Turning Git marks off empties the markers even though their colours stay set.
    view.gitMarks = false;
    view.DefineGitMarkers();
    for (int m : {10, 11, 12}) EXPECT_EQ(Call(SCI_MARKERSYMBOLDEFINED, m), SC_MARK_EMPTY) << m;
}

TEST_F(StyledControl, RestylingRunsOnlyWhenSomethingChanged) {
    // The view has not been styled yet, so the first call must do the work and then note language,
    // theme generation and resolution for the next comparison.
    ASSERT_TRUE(RestyleIfChanged(view, subject, false));
    EXPECT_EQ(view.styledLanguage, language.get());
    EXPECT_EQ(view.styledThemeGen, ThemeGeneration());
    EXPECT_EQ(view.styledDpi, 96);

    recorder.sent.clear();
    EXPECT_FALSE(RestyleIfChanged(view, subject, false));
    // An unchanged view must not cost a single message, not even a query.
    EXPECT_TRUE(recorder.sent.empty());

    // The last argument forces a restyle although nothing has changed.
    EXPECT_TRUE(RestyleIfChanged(view, subject, true));
    EXPECT_FALSE(recorder.sent.empty());

    SetThemeName(L"Dark");  // a new generation
    EXPECT_TRUE(RestyleIfChanged(view, subject, false));
    EXPECT_EQ(Call(SCI_STYLEGETBACK, STYLE_DEFAULT), MakeBuiltInTheme(BuiltInTheme::Dark).EditorBack);

    StyleSubject other = subject;
    other.language = nullptr;  // Normal Text
    EXPECT_TRUE(RestyleIfChanged(view, other, false));
    // The view notes the language that was resolved, not the null it was given, so a later call
    // with either compares equal to the same entry.
    EXPECT_EQ(view.styledLanguage, Languages::all.front().get());
}

TEST_F(StyledControl, NoColouringAboveTheLimitButLargeLogsKeepTheirStyles) {
    subject.noStyling = true;
    InstallLexer(view, subject);
    EXPECT_EQ(LexerName(), "");
    EXPECT_TRUE(recorder.Of(SCI_SETKEYWORDS).empty());
    EXPECT_TRUE(recorder.Of(SCI_SETPROPERTY).empty());
    // The name "null" is never looked up as a lexer. It becomes one message with a null lexer
    // pointer, which removes any lexer the control had, and its name then reads as empty.
    ASSERT_EQ(recorder.Of(SCI_SETILEXER).size(), 1u);
    EXPECT_EQ(recorder.Of(SCI_SETILEXER)[0].l, 0);

    // No lexer styles are mapped for such a document: everything is on the editor's colours.
    const Theme& t = CurrentTheme();
    ApplyThemeStyles(view, subject, t);
    // kTestRow maps this style to the keyword role, so the editor's colour here proves that the
    // row was skipped.
    EXPECT_EQ(Call(SCI_STYLEGETFORE, SCE_C_WORD), t.EditorFore);

    // A large log document keeps the log styles.
    Language* log = Languages::Find("log");
    ASSERT_NE(log, nullptr);
    ASSERT_NE(log->lexerStyles, nullptr);
    // The same combination that keeps the lexer in LexerNameFor has to keep the styles as well,
    // otherwise a large log would be lexed but shown in one colour.
    StyleSubject largeLog{log, true, true, true};
    ApplyThemeStyles(view, largeLog, t);
    EXPECT_EQ(Call(SCI_STYLEGETFORE, 1), t.StyleOf(StyleRole::LogTime).fore);
    EXPECT_EQ(Call(SCI_STYLEGETFORE, 4), t.StyleOf(StyleRole::LogWarning).fore);
}

TEST_F(StyledControl, RegistryLanguagesInstallTheirLexerAndLists) {
    for (const char* id : {"cpp", "python", "text"}) {
        Language* l = Languages::Find(id);
        ASSERT_NE(l, nullptr) << id;
        // The counts below are for one language each, so the messages of the one before must go.
        recorder.sent.clear();
        InstallLexer(view, StyleSubject{l, true, false, false});
        EXPECT_EQ(LexerName(), l->lexer.empty() ? "" : l->lexer) << id;
        size_t lists = 0;
        // Empty lists are not sent, so only filled ones count.
        for (const std::string& words : l->keywords) lists += words.empty() ? 0 : 1;
        EXPECT_EQ(recorder.Of(SCI_SETKEYWORDS).size(), l->lexer.empty() ? 0 : lists) << id;
        // 12 is the number of entries in the fold table, which precede the language's own
        // properties. Adding a fold property means changing this number too. A language without a
        // lexer gets no properties and no lists at all.
        EXPECT_EQ(recorder.Of(SCI_SETPROPERTY).size(), l->lexer.empty() ? 0 : 12 + l->properties.size()) << id;
    }
}
