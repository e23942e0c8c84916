// Ignoring case and whole words mean one thing in every search: the editor's Find (the control's own
// literal search through our hook), Find in Files, large-file search (the byte plan of UTF-8 and
// single-byte files and the decoded text of UTF-16 files) and the line filter all find what the
// pattern of the text itself finds (regex::Quote with ignoreCase and wholeWord), on one table of
// letters whose case does not fold one to one ("ſ" U+017F, the Kelvin sign, final sigma, dotted and
// dotless i) and of words next to characters beyond ASCII.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Regex.h"
#include "base/Text.h"
#include "large/LargeSearch.h"
#include "search/FileSearch.h"
#include "search/LineMatcher.h"
#include "search/Search.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

struct Case {
    const char* needle;
    const char* text;  // one line, UTF-8
    bool matchCase;
    bool wholeWord;
    int first;  // UTF-8 offset of the first match, -1 for none
};

const Case kCases[] = {
    {"s", "xſ", false, false, 1},
    {"S", "xſ", false, false, 1},
    {"ſ", "xS", false, false, 1},
    {"k", "a\u212A", false, false, 1},
    {"dark", "DAR\u212A", false, false, 0},
    {"σ", "ας", false, false, 2},
    {"ς", "αΣ", false, false, 2},
    {"ß", "xẞ", false, false, 1},
    {"straße", "STRASSE", false, false, -1},
    {"i", "İ", false, false, -1},
    {"ı", "I", false, false, -1},
    {"ÄRGER", "viel ärger", false, false, 5},
    {"s", "xſ", true, false, -1},
    {"café", "cafés café", false, true, 7},
    {"word", "word→x", false, true, 0},
    {"word", "wordé word", false, true, 7},
    {"a", "𝔞a a", false, true, 6},
    {"a", "_a a", false, true, 3},
    {"1", "a1 1", true, true, 3},
    {"-x", "a-x -x", true, true, 4},
    {"x", "x\u00A0y", true, true, 0},
    {"sun", "ſun SUNS", false, true, 0},
};

// The first match of the text's own pattern: what every path must find.
int Defined(const Case& c) {
    auto pattern = regex::Pattern::Compile(std::string_view(regex::Quote(c.needle)),
                                           {.ignoreCase = !c.matchCase, .wholeWord = c.wholeWord});
    regex::Matcher m(pattern);
    return m.Find(std::string_view(c.text)) == regex::Result::Match ? static_cast<int>(m.Group(0).start) : -1;
}

SearchOptions OptionsFor(const Case& c) {
    SearchOptions o;
    o.what = c.needle;
    o.matchCase = c.matchCase;
    o.wholeWord = c.wholeWord;
    return o;
}

// UTF-8 offset of a UTF-16 index of the text.
int Utf8Offset(const std::string& text, size_t units) {
    return static_cast<int>(ToUtf8(ToWide(text).substr(0, units)).size());
}

int FindInFiles(const Case& c) {
    FindJob job;
    job.options = OptionsFor(c);
    FileSearchRun run;
    run.job = &job;
    std::shared_ptr<const regex::Pattern> pattern;
    EXPECT_TRUE(PrepareFileSearch(run, pattern));
    std::vector<FindHit> hits;
    SearchFileText(job, ToWide(c.text), hits, nullptr, nullptr, run.needle, run.replacement);
    return hits.empty() ? -1 : static_cast<int>(hits.front().start);
}

// Large-file search of the text written in one of three forms; the first match as a UTF-8 offset.
enum class FileForm { Utf8, Utf16, Cp1252 };
int LargeFileSearch(const Case& c, FileForm form, const testsupport::TempDir& dir) {
    const std::wstring wide = ToWide(c.text);
    std::string bytes;
    LargeFile::Format format;
    if (form == FileForm::Utf8) {
        bytes = c.text;
    } else if (form == FileForm::Utf16) {
        bytes = "\xFF\xFE";
        bytes.append(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
        format.codePage = 1200;
        format.unit = 2;
        format.dataStart = 2;
    } else {
        format.codePage = 1252;
        for (wchar_t w : wide) {
            char b = 0;
            BOOL lost = FALSE;
            if (WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, &w, 1, &b, 1, nullptr, &lost) != 1 || lost) return -2;
            bytes.push_back(b);
        }
    }
    const std::wstring path = dir / L"large.txt";
    EXPECT_TRUE(WriteWholeFile(path, bytes));
    SearchRun run;
    run.path = path;
    run.format = format;
    run.dataEnd = bytes.size();
    run.options = OptionsFor(c);
    Searcher searcher(run);
    if (searcher.Prepare()) searcher.Run();
    if (!run.found) return -1;
    const uint64_t at = run.matchStart - format.dataStart;
    if (form == FileForm::Utf16) return Utf8Offset(c.text, at / 2);
    if (form == FileForm::Cp1252) return Utf8Offset(c.text, at);  // one character a byte
    return static_cast<int>(at);
}

class CaseAndWordTest : public testsupport::WindowTest {
protected:
    void TearDown() override {
        TheSearchOptions = SearchOptions{};
        DestroyWindows();
        ForgetDocuments();
    }
};

TEST_F(CaseAndWordTest, EverySearchPathFindsWhatThePatternFinds) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_TRUE(frame);
    EditorView& view = frame->panes[frame->activePane].view;
    testsupport::TempDir dir;
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.needle) + " in " + c.text + (c.matchCase ? ", match case" : "") +
                     (c.wholeWord ? ", whole word" : ""));
        EXPECT_EQ(Defined(c), c.first) << "the pattern";

        const std::string text = c.text;
        view.Call(SCI_CLEARALL);
        view.Call(SCI_ADDTEXT, text.size(), reinterpret_cast<sptr_t>(text.data()));
        view.SetSel(0, 0);
        const bool found = FindNextInView(view, OptionsFor(c), false, false, true);
        EXPECT_EQ(found ? static_cast<int>(view.Call(SCI_GETSELECTIONSTART)) : -1, c.first) << "the editor";

        EXPECT_EQ(FindInFiles(c), c.first) << "Find in Files";
        EXPECT_EQ(LargeFileSearch(c, FileForm::Utf8, dir), c.first) << "large file, UTF-8";
        EXPECT_EQ(LargeFileSearch(c, FileForm::Utf16, dir), c.first) << "large file, UTF-16";
        const int cp1252 = LargeFileSearch(c, FileForm::Cp1252, dir);
        if (cp1252 != -2) {
            EXPECT_EQ(cp1252, c.first) << "large file, code page 1252";
        }

        if (!c.wholeWord) {
            filter::Criteria criteria;
            criteria.text = ToWide(c.needle);
            criteria.matchCase = c.matchCase;
            bool tooComplex = false;
            EXPECT_EQ(filter::Matcher(criteria).Matches(text, tooComplex), c.first >= 0) << "the line filter";
        }
    }
}

// Folding A-Z is all that ignoring case takes exactly when no character beyond ASCII folds to the
// text's letters: only "ſ" and the Kelvin sign fold to ASCII letters, "s" and "k".
TEST(CaseFolding, OnlyLongSAndKelvinFoldIntoAscii) {
    std::wstring all;
    for (char32_t c = 0x80; c < 0x110000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        if (c < 0x10000) {
            all.push_back(static_cast<wchar_t>(c));
        } else {
            all.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
            all.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    regex::Matcher m(regex::Pattern::Compile(std::wstring_view(L"[a-z]"), {.ignoreCase = true}));
    std::wstring found;
    for (size_t at = 0; m.Find(std::wstring_view(all), at) == regex::Result::Match;) {
        found.append(all, static_cast<size_t>(m.Group(0).start), m.Group(0).Length());
        at = static_cast<size_t>(m.Group(0).end);
    }
    EXPECT_EQ(found, L"\u017F\u212A");
    struct Text {
        const wchar_t* text;
        bool ascii;
    } texts[] = {{L"ERROR 42", true}, {L"dark", false}, {L"Status", false}, {L"é", false}, {L"", true}};
    for (const Text& t : texts) {
        EXPECT_EQ(regex::AsciiFoldingSuffices(t.text), t.ascii) << ToUtf8(t.text);
        EXPECT_EQ(regex::AsciiFoldingSuffices(ToUtf8(t.text)), t.ascii) << ToUtf8(t.text);
    }
}

}  // namespace
