// Word completion on hidden editing controls: the words collected from a text, the candidates offered
// for a prefix with the language's keywords, the cache kept while the document does not change, the
// window around the caret in a large text, and when the completion list opens.
// GoogleTest includes io.h, whose POSIX name `access` clashes with the accessibility namespace.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "text/WordCompletion.h"

#include <memory>
#include <string>
#include <vector>

#include "base/Text.h"
#include "shell/CommandTable.h"
#include "text/TextCommands.h"
#include "text/TextTestSupport.h"

namespace {

using namespace texttest;
using Words = std::vector<std::string>;

// The tests raise the document's change count by hand, which lets them choose whether the
// completion cache sees a new text.
class WordCompletionTest : public texttest::HiddenViewTest {
protected:
    // A new text is a change of the document.
    void SetWords(std::string_view text) {
        SetText(view, text);
        // Without this, CompletionList would go on offering the candidates of the text before.
        ++view.doc->changeCount;
    }
    Words Collected() {
        Words words;
        text::CollectWords(view, words);
        return words;
    }
};

// Length is counted in bytes, so the three characters of "東京都" count as nine. Leading digits are
// skipped and the rest is kept, as "9abc" gives "abc", but digits inside a word stay. A run of 80
// bytes is left out whole, not cut to 79.
TEST_F(WordCompletionTest, WordsAreRunsOfThreeTo79BytesTakenOnceInTheirFirstOrder) {
    // The parentheses matter: with braces this would be a string of two characters, not 79 times
    // w.
    const std::string w79(79, 'w');
    const std::string w80(80, 'v');
    struct Case {
        const char* name;
        std::string text;
        Words words;
    } cases[] = {
        {"first occurrence order", "beta alpha beta gamma alpha", {"beta", "alpha", "gamma"}},
        {"two bytes are too short", "ab abc a", {"abc"}},
        {"digits lead no word", "9abc 123 x1y2 _ab 7zip", {"abc", "x1y2", "_ab", "zip"}},
        {"punctuation separates", "foo.bar(baz)->qux", {"foo", "bar", "baz", "qux"}},
        {"letters of any script whole", "straße Straße 東京都", {"straße", "Straße", "東京都"}},
        {"79 bytes at most", w79 + " " + w80, {w79}},
        {"case makes another word", "Count count COUNT", {"Count", "count", "COUNT"}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        SetWords(c.text);
        EXPECT_EQ(Collected(), c.words) << c.name;
    }
}

// Candidates sort without regard to ASCII case, and of equal words the capital comes first, so
// "Count" stands before "count". Bytes beyond ASCII must match exactly: "é" does not find "Émile".
TEST_F(WordCompletionTest, CandidatesFollowThePrefixIgnoringAsciiCase) {
    Language language;
    // The double blank must not yield an empty candidate, and the one-byte "x" below is not
    // offered even for an empty prefix. Lists 0 and 3 show that keywords are gathered from more
    // than the first list.
    language.keywords[0] = "if do  while";
    language.keywords[3] = "x return";
    view.doc->language = &language;
    struct Case {
        const char* name;
        const char* text;
        const char* prefix;
        const char* list;
    } cases[] = {
        {"longer than the prefix, equal words side by side", "count Count co cobalt", "co", "cobalt Count count"},
        {"the prefix in capitals", "count Count co cobalt", "CO", "cobalt Count count"},
        {"keywords of two bytes, document words of three", "ab dot", "d", "do dot"},
        {"every keyword list", "", "", "do if return while"},
        {"a word and a keyword once", "return", "re", "return"},
        {"case folded on ASCII letters only", "straße STRASSE Straßburg", "stra", "STRASSE Straßburg straße"},
        {"no letter beyond ASCII folded", "Émile émile", "é", "émile"},
        {"nothing begins with it", "alpha", "zz", ""},
    };
    for (const Case& c : cases) {
        SetWords(c.text);
        EXPECT_EQ(text::CompletionList(view, c.prefix), c.list) << c.name;
    }
    // The language lives on this function's stack, so the document must let go of it before the
    // test ends. SetWords then raises the change count, and the new list is built without
    // keywords: "if" and "do" are too short as document words.
    view.doc->language = nullptr;
    SetWords("if do while");
    EXPECT_EQ(text::CompletionList(view, ""), "while") << "without a language";
}

TEST_F(WordCompletionTest, AtMost300CandidatesInSortedOrder) {
    std::string text;
    // The words go in from w1399 down to w1000. Cutting to 300 before sorting would leave w1100 to
    // w1399, so the checks below show that sorting comes first. Four digits throughout make text
    // order equal number order.
    for (int i = 399; i >= 0; --i) text += "w" + std::to_string(1000 + i) + " ";
    SetWords(text);
    const std::vector<std::string> list = Split(text::CompletionList(view, ""), ' ');
    ASSERT_EQ(list.size(), 300u);
    EXPECT_EQ(list.front(), "w1000");
    EXPECT_EQ(list.back(), "w1299");
}

TEST_F(WordCompletionTest, TheCandidatesAreKeptUntilTheDocumentChanges) {
    SetWords("alpha");
    EXPECT_EQ(text::CompletionList(view, "a"), "alpha");
    SetText(view, "apple");  // the control's text alone, as if no change had been counted
    EXPECT_EQ(text::CompletionList(view, "a"), "alpha");
    ++view.doc->changeCount;
    EXPECT_EQ(text::CompletionList(view, "a"), "apple");

    // Another document at the same change count has words of its own.
    std::unique_ptr<Document> other = Document::FromBytes("", nullptr);
    // Only the id differs here. A cache that compared change counts alone would still answer with
    // the first document's "apple".
    other->id = view.doc->id + 1;
    other->changeCount = view.doc->changeCount;
    Document* first = view.doc;
    view.Attach(other.get());
    SetText(view, "avocado");
    EXPECT_EQ(text::CompletionList(view, "a"), "avocado");
    // The other document is destroyed when this function returns, so the view has to go back to
    // the first one before that.
    view.Attach(first);
}

TEST_F(WordCompletionTest, AboveFourMiBOnlyWordsWithinHalfAMebibyteOfTheCaret) {
    const std::string filler(100, '.');
    // The dots belong to no word, so the named words are the only ones that could be collected.
    // "farstart" and "farend" each lie about 5,000,000 bytes from the caret, far beyond the
    // 524,288 on either side.
    std::string text = "farstart ";
    while (text.size() < 5000000) text += filler;
    text += "nearleft ";
    const int64_t caret = static_cast<int64_t>(text.size());
    text += "nearright ";
    while (text.size() < 10000000) text += filler;
    text += " farend";
    SetWords(text);
    view.SetSel(caret, caret);
    EXPECT_EQ(Collected(), (Words{"nearleft", "nearright"}));

    // The window's edges inside words: their pieces are left out.
    text = std::string(4194300, '.') + "zzzzzzzz ";
    // The z run covers bytes 4194300 to 4194307, so five of its bytes lie inside the window. They
    // would be long enough for a word and have to be dropped because the word began before the
    // edge.
    const size_t start = 4194303;
    const size_t middle = start + 524288;
    const size_t end = middle + 524288;
    text += std::string(middle - 20 - text.size(), '.') + " abcdefgh ";
    // Three y bytes fall before the window's end, just enough to pass as a word if the cut at the
    // edge were ignored.
    text += std::string(end - 3 - text.size(), '.') + "yyyyyyyy ....";
    SetWords(text);
    view.SetSel(static_cast<int64_t>(middle), static_cast<int64_t>(middle));
    EXPECT_EQ(Collected(), Words{"abcdefgh"});
}

// The prefix is the part of the word left of the caret. Caret 15 follows the last "co", 3 stands
// inside "cobalt", and 7 is just before "count", where the empty prefix matches every word.
TEST_F(WordCompletionTest, TheListOpensAskedForOrAtTheThirdByteOfAWord) {
    SetWords("cobalt count co");
    struct Case {
        const char* name;
        int64_t caret;
        bool asked;
        bool open;
    } cases[] = {
        {"asked after two bytes", 15, true, true},
        {"typed third byte", 3, false, true},
        {"typed second byte", 2, false, false},
        {"asked after a space", 7, true, true},
        {"asked with no candidate", 6, true, false},  // after cobalt: nothing longer begins with it
    };
    for (const Case& c : cases) {
        // A list still open from the row before would make the check below succeed by itself.
        view.Call(SCI_AUTOCCANCEL);
        view.SetSel(c.caret, c.caret);
        if (c.asked) {
            text::ShowWordCompletion(view);
        } else {
            text::MaybeCompleteWord(view);
        }
        EXPECT_EQ(view.Call(SCI_AUTOCACTIVE) != 0, c.open) << c.name;
    }
    view.Call(SCI_AUTOCCANCEL);
}

class WordCompletionWindowTest : public texttest::TextWindowTest {};

// Characters go through the window's own message handling here, so the setting and the command are
// tested along with the completion.
TEST_F(WordCompletionWindowTest, TypingAThirdLetterOrEditCompleteOpensTheList) {
    for (const bool autoComplete : {true, false}) {
        TheSettings.Layouts[frame->mode].AutoComplete = autoComplete;
        SetText(View(), "cobalt\n");
        // Position 7 is the start of the empty second line, after the six letters and the break,
        // so the typed letters form a word of their own.
        View().SetSel(7, 7);
        // SendMessageW returns once the control has handled the character, so the list can be
        // checked right after it.
        for (const char ch : std::string("co")) SendMessageW(View().hwnd, WM_CHAR, static_cast<WPARAM>(ch), 0);
        EXPECT_FALSE(View().Call(SCI_AUTOCACTIVE)) << autoComplete;
        SendMessageW(View().hwnd, WM_CHAR, 'b', 0);
        EXPECT_EQ(View().Call(SCI_AUTOCACTIVE) != 0, autoComplete);
        View().Call(SCI_AUTOCCANCEL);
    }
    // The second pass left "cob" before the caret and the setting off; the command has to open the
    // list all the same.
    frame->RunCommand(cmd::EditComplete);
    EXPECT_TRUE(View().Call(SCI_AUTOCACTIVE));
    View().Call(SCI_AUTOCCANCEL);
    // The settings are shared beyond this test and the loop ended with false.
    TheSettings.Layouts[frame->mode].AutoComplete = true;
}

}  // namespace
