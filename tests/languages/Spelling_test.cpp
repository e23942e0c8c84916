// Spell checking in an editor view with the en_US dictionary checker (the fixtures' copy of Debian's
// dictionary): which text is marked, the context menu's word and the user's choices.
#define access orvane_io_access
#include <gtest/gtest.h>
#undef access

#include "languages/Spelling.h"

#include <SciLexer.h>
#include <scintilla/Scintilla.h>

#include <string>
#include <utility>
#include <vector>

#include "base/KeptFile.h"
#include "base/SafeWrite.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "document/Languages.h"
#include "document/Styling.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Frame.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using testsupport::Pump;
using Runs = std::vector<std::pair<int64_t, int64_t>>;

std::wstring DictFolder() { return testsupport::TestBinFolder() + L"\\fixtures\\spelling\\dict"; }

class SpellingTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        TheSettings.RestoreSession = false;
        UseDictionary();
        frame_ = NewFrameWithUntitled(UiMode::Advanced, 1400, 700);
        ASSERT_NE(frame_, nullptr);
    }
    void TearDown() override {
        DestroyWindows();
        ForgetDocuments();
        spelling::ResetSpellChecker();
    }

    // A dictionary checker as a new run of the program makes it: user words in the temporary folder.
    void UseDictionary() {
        auto checker = spelling::MakeDictionaryChecker(L"en-US", {temp_.Path(), DictFolder()});
        ASSERT_NE(checker, nullptr);
        spelling::SetSpellCheckerForTests(std::move(checker));
    }

    EditorView& View() { return ActiveView(frame_); }

    // The text shown in the language, checked; the marked runs.
    Runs Check(const char* language, const std::string& text) {
        ShowMarked(frame_, language, text);
        View().CheckSpelling(true);
        return Marked();
    }

    Runs Marked() {
        Runs runs;
        const int64_t length = View().Call(SCI_GETLENGTH);
        int64_t at = 0;
        while (at < length) {
            const int64_t end = View().Call(SCI_INDICATOREND, kIndicatorSpelling, at);
            if (View().Call(SCI_INDICATORVALUEAT, kIndicatorSpelling, at)) runs.emplace_back(at, end);
            if (end <= at) break;
            at = end;
        }
        return runs;
    }

    // The spelling entries of the menu at the caret (a separator's label empty); their number, the
    // separator not counted.
    int Menu(std::vector<std::wstring>* labels = nullptr) {
        int n = 0;
        for (const spelling::MenuEntry& entry : spelling::MenuEntries(View())) {
            if (!entry.separator) ++n;
            if (labels) labels->push_back(entry.text);
        }
        return n;
    }

    Frame* frame_ = nullptr;
    testsupport::TempDir temp_;
};

TEST_F(SpellingTest, WhichTextIsMarked) {
    struct Case {
        const char* name;
        const char* language;
        std::string text;
        Runs marked;
    } cases[] = {
        {"a C comment, not the identifier", "cpp", "int wrod = 1; // the wrod here\n", {{21, 25}}},
        {"C strings are checked, keywords not", "cpp", "const char* s = \"speling\"; retrun;\n", {{17, 24}}},
        {"Markdown throughout", "markdown", "# Teh title\n\nA wrod and `cde`.\n", {{2, 5}, {15, 19}, {25, 28}}},
        {"plain text throughout", "text", "Teh wrod, no digits: 2nd x86.\n", {{0, 3}, {4, 8}}},
        {"non-ASCII text before the word", "text", "\xF0\x9F\x98\x80\xE2\x80\x9Cquoted\xE2\x80\x9D wrod\n",
         {{17, 21}}},
        {"URLs and addresses", "text", "see https://exmaple.org/pathh or mail@exmaple.org\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Check(c.language, c.text), c.marked);
    }
}

TEST_F(SpellingTest, LinesOverFourThousandBytesAreSkipped) {
    auto line = [](size_t bytes) {
        std::string text = "wrod";
        while (text.size() < bytes) text += " a";
        text.resize(bytes, ' ');
        return text;
    };
    const std::string text = line(4000) + "\n" + line(4001) + "\nwrod\n";
    const Runs runs = Check("text", text);
    EXPECT_EQ(runs, (Runs{{0, 4}, {8003, 8007}}));

    // Marks are cleared with the check off, and a check of lines off screen marks nothing there.
    View().CheckSpelling(false);
    EXPECT_TRUE(Marked().empty());
}

TEST_F(SpellingTest, OnlyTheVisibleLinesAreChecked) {
    std::string text = "|";  // the caret at the start: line 0 is the first one shown
    for (int i = 0; i < 300; ++i) text += "line wrod\n";
    Check("text", text);
    const int64_t lastMarkedLine = View().Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(Marked().back().first));
    EXPECT_LT(lastMarkedLine, 200);
    EXPECT_EQ(lastMarkedLine, View().Call(SCI_LINESONSCREEN) + 1);
    View().Call(SCI_SETFIRSTVISIBLELINE, 250);
    EXPECT_EQ(View().Call(SCI_INDICATORVALUEAT, kIndicatorSpelling, View().Call(SCI_POSITIONFROMLINE, 260) + 5), 0);
    View().CheckSpelling(true);
    EXPECT_NE(View().Call(SCI_INDICATORVALUEAT, kIndicatorSpelling, View().Call(SCI_POSITIONFROMLINE, 260) + 5), 0);
}

TEST_F(SpellingTest, MenuAtTheWordAndASuggestionAsOneUndoStep) {
    Check("text", "I recieve it.\n");
    // Outside the word: before its first letter and a space after it.
    View().SetSel(1, 1);
    EXPECT_EQ(Menu(), 0);
    View().SetSel(11, 11);
    EXPECT_EQ(Menu(), 0);
    // On it, and just after its last letter.
    for (const int64_t caret : {2, 5, 9}) {
        View().SetSel(caret, caret);
        std::vector<std::wstring> labels;
        const int n = Menu(&labels);
        ASSERT_GE(n, 3) << caret;
        ASSERT_EQ(labels.size(), static_cast<size_t>(n + 1));
        EXPECT_EQ(labels[0], L"receive");
        EXPECT_EQ(labels[labels.size() - 2], L"&Add \"recieve\" to Dictionary");
        EXPECT_EQ(labels.back(), L"&Ignore All");
        EXPECT_LE(n - 2, 8);
    }
    View().ApplySpellingChoice(0);
    EXPECT_EQ(View().Text(), "I receive it.\n");
    EXPECT_TRUE(Marked().empty());
    View().Call(SCI_UNDO);
    EXPECT_EQ(View().Text(), "I recieve it.\n");
}

TEST_F(SpellingTest, IgnoreAllLastsTheRunAndAddOutlivesIt) {
    Check("text", "Zorblax met Quuxly and Zorblax.\n");
    EXPECT_EQ(Marked(), (Runs{{0, 7}, {12, 18}, {23, 30}}));
    View().SetSel(1, 1);
    ASSERT_GT(Menu(), 0);
    frame_->RunCommand(cmd::SpellIgnore);
    EXPECT_EQ(Marked(), (Runs{{12, 18}})) << "every Zorblax unmarked at once";
    View().SetSel(14, 14);
    ASSERT_GT(Menu(), 0);
    frame_->RunCommand(cmd::SpellAddWord);
    EXPECT_TRUE(Marked().empty());

    // A new run of the program: the added word is still known, the ignored one is not.
    UseDictionary();
    View().CheckSpelling(true);
    EXPECT_EQ(Marked(), (Runs{{0, 7}, {23, 30}}));
    std::string words;
    ASSERT_TRUE(ReadWholeFile(temp_ / L"user-words.txt", words));
    EXPECT_EQ(words, "Quuxly\r\n");
}

// A window marks the misspellings of its active view once the view rests (its highlight timer), when
// its mode's switch is on; Simple mode never does.
TEST_F(SpellingTest, AWindowMarksItsViewOnceItRests) {
    struct Case {
        const char* name;
        UiMode mode;
        bool on;
        Runs marked;
    } cases[] = {
        {"Advanced, on", UiMode::Advanced, true, {{0, 3}, {4, 8}}},
        {"Advanced, off", UiMode::Advanced, false, {}},
        {"Expert, on", UiMode::Expert, true, {{0, 3}, {4, 8}}},
        {"Simple, on", UiMode::Simple, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DestroyWindows();
        frame_ = NewFrameWithUntitled(c.mode, 1400, 700);
        ASSERT_NE(frame_, nullptr);
        TheSettings.Layouts[c.mode].SpellCheck = c.on;
        ShowMarked(frame_, "text", "Teh wrod here.\n");
        SendMessageW(frame_->hwnd, WM_TIMER, kTimerHighlight, 0);
        EXPECT_EQ(Marked(), c.marked);
    }
}

// The remembered word answers one choice, and only while its range still holds it.
TEST_F(SpellingTest, AStaleMenuWordIsNeverAdded) {
    Check("text", "one wrod here\n");
    View().SetSel(5, 5);
    ASSERT_GT(Menu(), 0);
    View().ReplaceRange(0, 3, "1");  // the word moved
    frame_->RunCommand(cmd::SpellAddWord);
    View().SetSel(3, 3);
    ASSERT_GT(Menu(), 0);
    // Another document in the view: the range there holds other text.
    ShowMarked(frame_, "text", "an wrod\n");
    frame_->RunCommand(cmd::SpellAddWord);
    EXPECT_FALSE(FileExists(temp_ / L"user-words.txt"));
    View().CheckSpelling(true);
    EXPECT_EQ(Marked(), (Runs{{3, 7}}));
}

// The user's words live in a file that other programs may hold for a moment: a failed read never
// leads to a write that would leave the new word alone in it; the word is known at once, and written
// with the next word or once the program lets go, which the user is told. A file in another encoding
// than UTF-8 is never written for the run.
TEST(SpellingUserWords, AFileThatCannotBeReadIsNeverWrittenOver) {
    ForgetKeptFilesForTests();
    testsupport::TempDir temp;
    const std::wstring words = temp / L"user-words.txt";
    ASSERT_TRUE(WriteWholeFile(words, "Alpha\r\nBeta\r\n"));
    auto checker = spelling::MakeDictionaryChecker(L"en-US", {temp.Path(), DictFolder()});
    ASSERT_NE(checker, nullptr);
    auto known = [&](const wchar_t* word) {
        std::vector<spelling::WordRange> errors;
        return checker->Check(word, errors) && errors.empty();
    };
    auto file = [&] {
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(words, bytes));
        return bytes;
    };
    // Held by a program that lets others write but not read.
    HANDLE holder = CreateFileW(words.c_str(), GENERIC_READ, FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_EQ(checker->Add(L"Gammaq"), L"\"Gammaq\" is known now, and written to " + words +
                                           L" as soon as the program that holds it lets go.");
    CloseHandle(holder);
    EXPECT_EQ(file(), "Alpha\r\nBeta\r\n");
    EXPECT_TRUE(known(L"Gammaq")) << "known meanwhile";
    // Readable again: the word that waited and the next one join the others, and so does a word
    // another program added meanwhile.
    ASSERT_TRUE(WriteWholeFile(words, "Alpha\r\nBeta\r\nTheirsq\r\n"));
    EXPECT_EQ(checker->Add(L"Deltaq"), L"");
    EXPECT_EQ(file(), "Alpha\r\nBeta\r\nTheirsq\r\nGammaq\r\nDeltaq\r\n");
    EXPECT_TRUE(known(L"Theirsq"));
    // A missing file is made.
    ASSERT_TRUE(DeleteFileW(words.c_str()));
    EXPECT_EQ(checker->Add(L"Epsilonq"), L"");
    EXPECT_EQ(file(), "Epsilonq\r\n");

    // Rewritten by another program in UTF-16 without a byte-order mark: left as it is for the run.
    const std::string wide = testsupport::Utf16File("Alpha\r\nBeta\r\n", false).substr(2);
    ASSERT_TRUE(WriteWholeFile(words, wide));
    EXPECT_EQ(checker->Add(L"Zetaq"), L"\"Zetaq\" is known until Orvane closes, not for good: " + words +
                                          L" could not be read: its bytes are not UTF-8 text, the only encoding "
                                          L"Orvane reads in it. It is left as it is; what changes in this run is not "
                                          L"saved to it.");
    EXPECT_EQ(file(), wide);
    EXPECT_EQ(TakeUntoldKeptNotices().size(), 1u) << "the file told once in the run";
    ForgetKeptFilesForTests();
}

// "Add to Dictionary" on a full data disk: the word is known for the run, the file is as it was, and the
// window says why the word is not kept for good.
TEST_F(SpellingTest, AWordThatCannotBeWrittenIsTold) {
    ASSERT_TRUE(WriteWholeFile(temp_ / L"user-words.txt", "Alpha\r\n"));
    UseDictionary();
    Check("text", "Zorblax here.\n");
    View().SetSel(1, 1);
    ASSERT_GT(Menu(), 0);
    SetSaveWriteLimiterForTests(
        [](uint64_t written, size_t piece) { return written >= 4 ? size_t{0} : std::min<size_t>(piece, 4); });
    frame_->RunCommand(cmd::SpellAddWord);
    SetSaveWriteLimiterForTests(nullptr);
    EXPECT_EQ(frame_->noticeText, L"Could not add \"Zorblax\" to " + (temp_ / L"user-words.txt") + L": " +
                                      ErrorText(ERROR_DISK_FULL) + L" The word is known until Orvane closes.");
    EXPECT_TRUE(Marked().empty()) << "known for the run";
    std::string words;
    ASSERT_TRUE(ReadWholeFile(temp_ / L"user-words.txt", words));
    EXPECT_EQ(words, "Alpha\r\n");
}

TEST_F(SpellingTest, CheckedStylesByLanguage) {
    const Language* cpp = Languages::Find("cpp");
    ASSERT_NE(cpp, nullptr);
    struct Case {
        const Language* language;
        int style;
        bool checked;
    } cases[] = {
        {nullptr, 0, true},       {Languages::Find("text"), 5, true}, {Languages::Find("markdown"), 0, true},
        {cpp, SCE_C_COMMENT, true}, {cpp, SCE_C_COMMENTLINE, true}, {cpp, SCE_C_COMMENTDOC, true},
        {cpp, SCE_C_STRING, true},  {cpp, SCE_C_IDENTIFIER, false}, {cpp, SCE_C_WORD, false},
        {cpp, SCE_C_DEFAULT, false}, {cpp, 200, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(spelling::SpellCheckStyle(c.language, c.style), c.checked)
            << (c.language ? c.language->id : "none") << " " << c.style;
}

TEST(SpellingFolders, DictionaryFoldersAndMissingLanguages) {
    const auto folders = spelling::DictionaryFolders();
    ASSERT_GE(folders.size(), 1u);
    EXPECT_EQ(folders[0], JoinPath(DataFolder(), L"dictionaries"));
    EXPECT_EQ(folders.back(), L"Z:\\usr\\share\\hunspell") << "these tests run under Wine";
    EXPECT_EQ(spelling::MakeDictionaryChecker(L"xx-YY", {DictFolder()}), nullptr);
    EXPECT_EQ(spelling::MakeDictionaryChecker(L"..\\en-US", {DictFolder()}), nullptr);
    EXPECT_NE(spelling::MakeDictionaryChecker(L"en-US", {DictFolder()}), nullptr);
}

}  // namespace
