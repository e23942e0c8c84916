// Case conversion: the title, sentence, invert and random rules on UTF-16 text, and the commands on
// a hidden editing control: the word at a single caret, every selection in one undo step, restored
// over its new text when the conversion changed its length.
// GoogleTest includes io.h, whose POSIX name `access` clashes with the accessibility namespace.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "text/CaseConversion.h"

#include <string>
#include <vector>

#include "base/Text.h"
#include "dialogs/Progress.h"
#include "shell/CommandTable.h"
#include "text/TextTestSupport.h"

namespace {

using namespace texttest;

std::string Convert(const char* utf8, int id) { return ToUtf8(text::ConvertCase(ToWide(utf8), id)); }

TEST(ConvertCase, TitleSentenceAndWholeTextRules) {
    struct Case {
        int id;
        const char* text;
        const char* result;
    } cases[] = {
        // The apostrophe belongs to the word, a word starting with a digit keeps its letters, the
        // hyphen starts a new word.
        {cmd::CaseTitle, "o'neil's 3rd-party api", "O'neil's 3rd-Party Api"},
        {cmd::CaseTitle, "HELLO_WORLD\tfoo.bar", "Hello_World\tFoo.Bar"},
        {cmd::CaseTitle, "\xC3\xA9" "cole \xC3\x89L\xC3\x88VE", "\xC3\x89" "cole \xC3\x89l\xC3\xA8ve"},
        // A character outside the basic plane is no letter: the word starts after it.
        {cmd::CaseTitle, "\xF0\x9F\x98\x80" "abc", "\xF0\x9F\x98\x80" "Abc"},
        // The opening parenthesis keeps the sentence start, the closing one ends it.
        {cmd::CaseSentence, "hello. (world) 'yes'? no", "Hello. (World) 'yes'? No"},
        {cmd::CaseSentence, "it works. 'quoted' text", "It works. 'Quoted' text"},
        {cmd::CaseSentence, "THIS IS LOUD! REALLY?\"YES.\"\nNEXT LINE 2. 3 ITEMS", "This is loud! Really?\"Yes.\"\nNext line 2. 3 items"},
        {cmd::CaseUpper, "stra\xC3\x9F" "e \xC3\xA0 b", "STRA\xC3\x9F" "E \xC3\x80 B"},
        {cmd::CaseLower, "\xC3\x80 B \xE2\x84\xAA", "\xC3\xA0 b k"},  // the Kelvin sign is a capital K
        {cmd::CaseInvert, "Hello World 42 \xC3\x89t\xC3\xA9", "hELLO wORLD 42 \xC3\xA9T\xC3\x89"},
        {cmd::CaseUpper, "", ""},
        {cmd::LineSortAsc, "Not A Case Command", "Not A Case Command"},
    };
    for (const Case& c : cases) EXPECT_EQ(Convert(c.text, c.id), c.result) << c.id << " " << c.text;
}

// Asked to stop, a conversion of many pieces ends after the piece at hand: the rules that go a letter at
// a time take a good part of a second a piece of a large text, and Esc waited seconds for the count of
// a stop point that looks only every so many calls.
TEST(ConvertCase, AStopEndsTheConversionAfterThePieceAtHand) {
    std::string text;
    while (text.size() < (8u << 20)) text += "some words of a sentence. another one\n";
    for (const int id : {cmd::CaseTitle, cmd::CaseInvert, cmd::CaseUpper}) {
        dialogs::Progress progress;
        bool ended = false;
        const bool ran = dialogs::RunWithProgress(nullptr, progress, [&](dialogs::Progress& p) {
            p.cancelled = true;
            text::ConvertCaseUtf8(text, id);
            ended = true;
        });
        EXPECT_FALSE(ran) << id;
        EXPECT_FALSE(ended) << id;
    }
}

TEST(ConvertCase, InvertTwiceAndRandomCaseKeepTheLetters) {
    const std::wstring text = ToWide("The Quick Brown Fox, \xC3\xA9\xC3\x89 \xCE\xA9\xCE\xBC 123 \xF0\x9F\x98\x80");
    EXPECT_EQ(text::ConvertCase(text::ConvertCase(text, cmd::CaseInvert), cmd::CaseInvert), text);

    std::wstring letters;
    for (int i = 0; i < 40; ++i) letters += text;
    const std::wstring random = text::ConvertCase(letters, cmd::CaseRandom);
    ASSERT_EQ(random.size(), letters.size());
    EXPECT_EQ(Lower(random), Lower(letters));
    bool upperSeen = false;
    bool lowerSeen = false;
    for (size_t i = 0; i < random.size(); ++i) {
        if (!IsCharAlphaW(letters[i])) {
            EXPECT_EQ(random[i], letters[i]) << i;  // other units pass through
            continue;
        }
        upperSeen |= random[i] != letters[i] && IsCharUpperW(random[i]);
        lowerSeen |= random[i] != letters[i] && IsCharLowerW(random[i]);
    }
    EXPECT_TRUE(upperSeen && lowerSeen);
    EXPECT_NE(text::ConvertCase(letters, cmd::CaseRandom), random);
}

// Upper and lower case as the Turkish locale has them (dotted and dotless i), through the same
// system call; the flags it was asked with are kept.
unsigned g_flags = 0;
std::wstring TurkishCase(const std::wstring& text, unsigned flags) {
    g_flags = flags;
    std::wstring out(text.size() * 2 + 1, L'\0');
    const int n = LCMapStringEx(L"tr-TR", flags, text.data(), static_cast<int>(text.size()), out.data(),
                                static_cast<int>(out.size()), nullptr, nullptr, 0);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

class ChangeCaseTest : public HiddenViewTest {
protected:
    void TearDown() override {
        text::SetCaseMapper(nullptr);
        HiddenViewTest::TearDown();
    }
    // (anchor, caret) of every selection, in the control's order.
    std::vector<Sel> Selections() {
        std::vector<Sel> all;
        for (sptr_t i = 0; i < view.Call(SCI_GETSELECTIONS); ++i)
            all.emplace_back(view.Call(SCI_GETSELECTIONNANCHOR, static_cast<uptr_t>(i)),
                             view.Call(SCI_GETSELECTIONNCARET, static_cast<uptr_t>(i)));
        return all;
    }
};

TEST_F(ChangeCaseTest, TheWordAtASingleCaretOrNothing) {
    struct Case {
        const char* name;
        std::vector<int64_t> carets;
        const char* result;
        std::vector<Sel> selections;
    } cases[] = {
        {"inside a word", {6}, "one TWO  three", {{4, 7}}},
        {"at a word's end", {3}, "ONE two  three", {{0, 3}}},
        {"between two spaces", {8}, "one two  three", {{8, 8}}},
        {"three carets", {1, 5, 10}, "one two  three", {{1, 1}, {5, 5}, {10, 10}}},
    };
    for (const Case& c : cases) {
        SetText(view, "one two  three");
        view.Call(SCI_SETSELECTION, static_cast<uptr_t>(c.carets[0]), c.carets[0]);
        for (size_t i = 1; i < c.carets.size(); ++i)
            view.Call(SCI_ADDSELECTION, static_cast<uptr_t>(c.carets[i]), c.carets[i]);
        text::ChangeCase(view, cmd::CaseUpper);
        EXPECT_EQ(TextOf(view), c.result) << c.name;
        EXPECT_EQ(Selections(), c.selections) << c.name;
        if (std::string(c.result) == "one two  three") { EXPECT_EQ(view.Call(SCI_CANUNDO), 0) << c.name; }
    }
}

TEST_F(ChangeCaseTest, ARectangleBecomesSeparateSelectionsInOneUndoStep) {
    const std::string text = "ab1cd\nab2cd\nab3cd\nab4cd\n";
    SetText(view, text);
    view.Call(SCI_SETRECTANGULARSELECTIONANCHOR, 1);
    view.Call(SCI_SETRECTANGULARSELECTIONCARET, LineStart(view, 3) + 4);
    ASSERT_EQ(view.Call(SCI_GETSELECTIONS), 4);
    text::ChangeCase(view, cmd::CaseUpper);
    EXPECT_EQ(TextOf(view), "aB1Cd\naB2Cd\naB3Cd\naB4Cd\n");
    EXPECT_EQ(view.Call(SCI_SELECTIONISRECTANGLE), 0);
    EXPECT_EQ(Selections(), (std::vector<Sel>{{1, 4}, {7, 10}, {13, 16}, {19, 22}}));
    view.Call(SCI_UNDO);
    EXPECT_EQ(TextOf(view), text);
    EXPECT_EQ(view.Call(SCI_CANUNDO), 0);
}

TEST_F(ChangeCaseTest, SelectionsFollowTheirTextWhenItsLengthChanges) {
    text::SetCaseMapper(TurkishCase);
    struct Case {
        const char* name;
        int id;
        const char* text;
        std::vector<Sel> selections;  // the main one last
        const char* result;
        std::vector<Sel> after;
    } cases[] = {
        // Dotted i becomes a capital with a dot: one byte more in UTF-8 each time.
        {"upper", cmd::CaseUpper, "iki il\nbir", {{7, 10}, {0, 3}, {4, 6}}, "\xC4\xB0K\xC4\xB0 \xC4\xB0L\nB\xC4\xB0R",
         {{0, 5}, {6, 9}, {10, 14}}},
        {"lower", cmd::CaseLower, "ILIK IRMAK", {{0, 4}, {5, 10}}, "\xC4\xB1l\xC4\xB1k \xC4\xB1rmak",
         {{0, 6}, {7, 13}}},
        {"a caret among them", cmd::CaseUpper, "is  it", {{0, 2}, {3, 3}, {4, 6}}, "\xC4\xB0S  \xC4\xB0T",
         {{0, 3}, {5, 8}}},
    };
    for (const Case& c : cases) {
        SetText(view, c.text);
        view.Call(SCI_SETSELECTION, static_cast<uptr_t>(c.selections[0].second), c.selections[0].first);
        for (size_t i = 1; i < c.selections.size(); ++i)
            view.Call(SCI_ADDSELECTION, static_cast<uptr_t>(c.selections[i].second), c.selections[i].first);
        text::ChangeCase(view, c.id);
        EXPECT_TRUE(g_flags & LCMAP_LINGUISTIC_CASING) << c.name;
        EXPECT_EQ(TextOf(view), c.result) << c.name;
        EXPECT_EQ(Selections(), c.after) << c.name;
        view.Call(SCI_UNDO);
        EXPECT_EQ(TextOf(view), c.text) << c.name;
    }
    // The main selection keeps its place in the list.
    SetText(view, "iki il\nbir");
    view.Call(SCI_SETSELECTION, 3, 0);
    view.Call(SCI_ADDSELECTION, 6, 4);
    view.Call(SCI_ADDSELECTION, 10, 7);
    view.Call(SCI_SETMAINSELECTION, 1);
    text::ChangeCase(view, cmd::CaseUpper);
    EXPECT_EQ(view.Call(SCI_GETMAINSELECTION), 1);
}

TEST_F(ChangeCaseTest, BytesThatAreNotUtf8StayAndReadOnlyTextStays) {
    SetText(view, "ab\xFF" "cd \xC3\x28 \xE2\x82 ef");
    view.SetSel(0, view.Call(SCI_GETLENGTH));
    text::ChangeCase(view, cmd::CaseUpper);
    EXPECT_EQ(TextOf(view), "AB\xFF" "CD \xC3\x28 \xE2\x82 EF");

    SetText(view, "text");
    view.SetSel(0, 4);
    view.Call(SCI_SETREADONLY, 1);
    text::ChangeCase(view, cmd::CaseUpper);
    EXPECT_EQ(TextOf(view), "text");
}

}  // namespace
