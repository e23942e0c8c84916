// The bookmark commands on the active view of a real window: stepping with wrap-around, removing,
// copying and cutting the bookmarked lines, removing the others, inverting, and read-only documents.
// The program uses the desktop's clipboard and runs alone among the tests that do.
// GoogleTest includes io.h, whose POSIX name `access` clashes with the accessibility namespace.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "text/Bookmarks.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/Text.h"
#include "document/Styling.h"
#include "shell/CommandTable.h"
#include "text/TextCommands.h"
#include "text/TextTestSupport.h"

namespace {

using namespace texttest;
using Lines = std::vector<int64_t>;

// Runs the bookmark commands on a live view and checks what they leave behind: text, markers,
// caret, clipboard and notice. A case starts with Set, which puts the view into a known state,
// then sends one command through Run and reads the markers back with Bookmarks. The cases of a
// test share one view, so whatever a case changes is still there for the next one. Set does not
// touch the read-only flag, so a test that turns it on has to turn it off before text is set
// again.
class BookmarksTest : public texttest::TextWindowTest {
protected:
    // True also comes back when the command found nothing to do, so the tests judge the effect by
    // the state of the view.
    bool Run(int id) { return text::Run(frame, View(), id); }
    // The text with the bookmarks on the lines, caret on caretLine.
    void Set(std::string_view text, const Lines& lines, int64_t caretLine = 0, int eolMode = SC_EOL_LF) {
        SetText(View(), text, eolMode);
        // Replacing the text is not relied on to drop the markers of the previous case.
        View().Call(SCI_MARKERDELETEALL, kMarkerBookmark);
        for (const int64_t line : lines) View().Call(SCI_MARKERADD, static_cast<uptr_t>(line), kMarkerBookmark);
        const int64_t caret = LineStart(View(), caretLine) + (caretLine > 0 ? 1 : 0);
        View().SetSel(caret, caret);
        // A notice found later can then only come from the command under test.
        frame->noticeText.clear();
    }
    Lines Bookmarks() {
        Lines lines;
        // SCI_MARKERNEXT takes a mask of markers, hence the shift, and returns -1 when none is
        // left. Its search includes the line it starts from, so the next call starts one line
        // further or the loop would never end. The lines come out in ascending order.
        for (int64_t line = View().Call(SCI_MARKERNEXT, 0, 1 << kMarkerBookmark); line >= 0;
             line = View().Call(SCI_MARKERNEXT, static_cast<uptr_t>(line + 1), 1 << kMarkerBookmark))
            lines.push_back(line);
        return lines;
    }
    int64_t CaretLine() { return View().Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(View().Call(SCI_GETCURRENTPOS))); }
};

constexpr const wchar_t* kNoBookmarks = L"No bookmarks. Press Ctrl+F2 to bookmark a line.";
// Each line takes three bytes, so line n starts at 3n; the final break adds an empty seventh line.
constexpr const char* kSixLines = "l0\nl1\nl2\nl3\nl4\nl5\n";

TEST_F(BookmarksTest, NextAndPreviousWrapAroundTheDocument) {
    struct Case {
        const char* name;
        Lines bookmarks;
        int64_t caretLine;
        int id;
        int64_t line;  // where the caret goes, at the line's start
    } cases[] = {
        {"next from between", {1, 4}, 2, cmd::BookmarkNext, 4},
        {"previous from between", {1, 4}, 2, cmd::BookmarkPrevious, 1},
        {"next from the last wraps to the first", {1, 4}, 4, cmd::BookmarkNext, 1},
        {"next after the last wraps", {1, 4}, 5, cmd::BookmarkNext, 1},
        {"previous from the first wraps to the last", {1, 4}, 1, cmd::BookmarkPrevious, 4},
        {"previous from line 0 wraps", {1, 4}, 0, cmd::BookmarkPrevious, 4},
        {"next on the only bookmark comes back to it", {3}, 3, cmd::BookmarkNext, 3},
        {"previous on the only bookmark too", {3}, 3, cmd::BookmarkPrevious, 3},
    };
    for (const Case& c : cases) {
        Set(kSixLines, c.bookmarks, c.caretLine);
        EXPECT_TRUE(Run(c.id)) << c.name;
        EXPECT_EQ(Selection(View()), Sel(LineStart(View(), c.line), LineStart(View(), c.line))) << c.name;
        EXPECT_TRUE(frame->noticeText.empty()) << c.name;
    }
    // Without bookmarks both commands give the notice and leave the caret where it was.
    for (const int id : {cmd::BookmarkNext, cmd::BookmarkPrevious}) {
        Set(kSixLines, {}, 2);
        const Sel before = Selection(View());
        EXPECT_TRUE(Run(id));
        EXPECT_EQ(frame->noticeText, Tr(kNoBookmarks));
        EXPECT_EQ(Selection(View()), before);
    }
}

TEST_F(BookmarksTest, ToggleClearAndInvertWorkEvenOnAReadOnlyDocument) {
    for (const bool readOnly : {false, true}) {
        Set("a\nb\nc\n", {1});
        // The flag goes on after Set, which could not replace the text of a read-only document.
        // Markers are not part of the text, so the commands can still change them.
        View().Call(SCI_SETREADONLY, readOnly);
        Run(cmd::BookmarkToggle);
        EXPECT_EQ(Bookmarks(), (Lines{0, 1})) << readOnly;
        Run(cmd::BookmarkInvert);  // the empty last line counts here
        EXPECT_EQ(Bookmarks(), (Lines{2, 3})) << readOnly;
        Run(cmd::BookmarkInvert);
        EXPECT_EQ(Bookmarks(), (Lines{0, 1})) << readOnly;
        Run(cmd::BookmarkToggle);
        EXPECT_EQ(Bookmarks(), Lines{1}) << readOnly;
        Run(cmd::BookmarkClear);
        EXPECT_EQ(Bookmarks(), Lines{}) << readOnly;
        View().Call(SCI_SETREADONLY, 0);
    }
}

// Inverting the bookmarks of a million lines: every line that had none has one and the others none, and
// Esc while the lines get theirs puts back the bookmarks as they were. Each line toggled in turn held
// the window for minutes, with no way to stop it.
TEST_F(BookmarksTest, InvertingTheBookmarksOfAMillionLinesStopsOnEsc) {
    std::string text;
    // The text comes to 7,888,890 bytes, which fits in the 8 MiB reserved.
    text.reserve(size_t{8} << 20);
    for (int i = 0; i < 1'000'000; ++i) text += "l" + std::to_string(i) + "\n";
    const Lines marked = {0, 3, 500'000, 999'999};
    for (const bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc" : "to the end");
        Set(text, marked);
        // The key is posted, not sent, so it waits in the queue until the running command looks
        // for it.
        if (esc) PostMessageW(View().hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
        Run(cmd::BookmarkInvert);
        if (esc) {
            EXPECT_EQ(Bookmarks(), marked);
            continue;
        }
        const int64_t lines = View().Call(SCI_GETLINECOUNT);
        int64_t count = 0;
        // No marked line may turn up here, and the count must equal all the other lines; together
        // these prove an exact inverse. The final break makes 1,000,001 lines, so 999,997
        // bookmarks are expected.
        for (int64_t line = View().Call(SCI_MARKERNEXT, 0, 1 << kMarkerBookmark); line >= 0;
             line = View().Call(SCI_MARKERNEXT, static_cast<uptr_t>(line + 1), 1 << kMarkerBookmark)) {
            ++count;
            EXPECT_EQ(std::count(marked.begin(), marked.end(), line), 0) << line;
        }
        EXPECT_EQ(count, lines - static_cast<int64_t>(marked.size()));
    }
}

TEST_F(BookmarksTest, RemovingLinesTakesTheirBreaksInOneUndoStep) {
    struct Case {
        const char* name;
        const char* text;
        Lines bookmarks;
        int id;
        const char* result;
        Lines left;  // the bookmarks afterwards
    } cases[] = {
        {"the last line takes the break before it", "a\nb\nc", {2}, cmd::BookmarkDeleteLines, "a\nb", {}},
        {"first and last of a text with a final break", "a\nb\nc\n", {0, 2}, cmd::BookmarkDeleteLines, "b\n", {}},
        {"every line", "a\nb", {0, 1}, cmd::BookmarkDeleteLines, "", {}},
        {"lines between keep no bookmark", "a\nb\nc\nd\n", {1, 2}, cmd::BookmarkDeleteLines, "a\nd\n", {}},
        {"CR LF lines", "a\r\nb\r\nc", {1, 2}, cmd::BookmarkDeleteLines, "a", {}},
        {"no bookmark removes nothing", "a\nb\n", {}, cmd::BookmarkDeleteLines, "a\nb\n", {}},
        {"unmarked lines", "a\nb\nc\nd", {1, 3}, cmd::BookmarkDeleteUnmarked, "b\nd", {0, 1}},
        {"unmarked without bookmarks and a final break", "a\nb\n", {}, cmd::BookmarkDeleteUnmarked, "", {}},
        {"unmarked without bookmarks", "a\nb", {}, cmd::BookmarkDeleteUnmarked, "", {}},
        {"the empty last line stays", "a\nb\n", {0}, cmd::BookmarkDeleteUnmarked, "a\n", {0}},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        // The break style follows the case's text: a CR in it means CR LF here, as no case uses CR
        // alone.
        Set(text, c.bookmarks, 0, text.find('\r') != std::string::npos ? SC_EOL_CRLF : SC_EOL_LF);
        EXPECT_TRUE(Run(c.id)) << c.name;
        EXPECT_EQ(TextOf(View()), c.result) << c.name;
        EXPECT_EQ(Bookmarks(), c.left) << c.name;
        View().Call(SCI_UNDO);
        EXPECT_EQ(TextOf(View()), c.text) << c.name;
    }
}

TEST_F(BookmarksTest, CopyAndCutPutEachLineWithTheDocumentsBreakOnTheClipboard) {
    struct Case {
        const char* name;
        const char* text;
        int eolMode;
        Lines bookmarks;
        const wchar_t* clip;
    } cases[] = {
        {"CR LF", "l0\r\nl1\r\nl2\r\nl3\r\nl4\r\nl5", SC_EOL_CRLF, {2, 5}, L"l2\r\nl5\r\n"},
        {"LF, UTF-8", "r\xC3\xA9sum\xC3\xA9\nx\n", SC_EOL_LF, {0}, L"r\u00E9sum\u00E9\n"},
        {"CR", "a\rb\r", SC_EOL_CR, {0, 1}, L"a\rb\r"},
        {"no bookmark", "a\nb", SC_EOL_LF, {}, L""},
    };
    for (const Case& c : cases) {
        // Known content shows that the command replaced the clipboard; the case without bookmarks
        // expects empty text, not "before".
        ASSERT_TRUE(SetClipboardText(frame->hwnd, L"before"));
        // The break comes from the document's mode, not from the line: l5 ends the text without
        // one and is still copied as "l5\r\n".
        Set(c.text, c.bookmarks, 0, c.eolMode);
        EXPECT_TRUE(Run(cmd::BookmarkCopyLines)) << c.name;
        EXPECT_EQ(GetClipboardText(frame->hwnd), c.clip) << c.name;
        EXPECT_EQ(TextOf(View()), c.text) << c.name;
    }
    // Cut removes what it copied; on a read-only document it only copies.
    Set("a\nb\nc\n", {1});
    EXPECT_TRUE(Run(cmd::BookmarkCutLines));
    EXPECT_EQ(GetClipboardText(frame->hwnd), L"b\n");
    EXPECT_EQ(TextOf(View()), "a\nc\n");
    Set("a\nb\nc\n", {1});
    View().Call(SCI_SETREADONLY, 1);
    EXPECT_TRUE(Run(cmd::BookmarkCutLines));
    EXPECT_EQ(GetClipboardText(frame->hwnd), L"b\n");
    EXPECT_EQ(TextOf(View()), "a\nb\nc\n");
    // The line was not removed, so its bookmark stays too.
    EXPECT_EQ(Bookmarks(), Lines{1});
    // The deleting commands also report true on a read-only document while its text stays whole.
    for (const int id : {cmd::BookmarkDeleteLines, cmd::BookmarkDeleteUnmarked}) {
        EXPECT_TRUE(Run(id));
        EXPECT_EQ(TextOf(View()), "a\nb\nc\n");
    }
    View().Call(SCI_SETREADONLY, 0);
}

}  // namespace
