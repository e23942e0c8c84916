// The main window's commands on a large file: the refused commands and their words, Select All's
// notice, copying the file's bytes across the pieces of a long line, the status texts while counting
// and after, the summary, following the end, the notice of a first activation, Load to Edit (refused
// before anything closes when another window shows the file) and a failed reload.
#include "large/LargeTestSupport.h"

#include <vector>

#include "dialogs/Dialogs.h"
#include "languages/Csv.h"
#include "shell/CommandTable.h"

namespace {

using largetest::Shown;
using testsupport::NumberedLines;

// The tests compare these texts with the notices as whole strings, so a changed word in the
// program's message fails them here.
const std::wstring kReadOnly = L"Large-file mode is read-only. File > Edit Whole File loads the file for editing.";
const std::wstring kSave =
    L"Large-file mode is read-only, so there is nothing to save. File > Edit Whole File loads the file for editing.";
const std::wstring kOneView = L"A file in large-file mode is shown in one view only.";
const std::wstring kOtherWindows = L"Close the file in your other Orvane windows first.";

// The questions and messages as the test answers them.
struct Asked {
    std::wstring instruction, content;
    std::vector<std::wstring> buttons;
    // What the ask hook returns: 0 takes the first button, which is the default, and -1 declines
    // the question.
    int answer = 0;
    // Counts the questions, so a test can tell a new question from texts left over by an earlier
    // one.
    int asks = 0;
    std::wstring message;
};
// The hooks capture nothing and are built once for all tests, so they reach the running test's
// record through this pointer. It is null outside SetUp to TearDown, and the hooks use it without
// checking.
Asked* g_asked = nullptr;

// The hooks live in a function static because SetHooksForTests receives their address, which must
// outlast each test. They hold no state of their own; everything goes through g_asked.
const dialogs::Hooks& AskHooks() {
    static const dialogs::Hooks hooks = [] {
        dialogs::Hooks h;
        h.ask = [](HWND, const std::wstring& instruction, const std::wstring& content,
                   const std::vector<std::wstring>& buttons) {
            ++g_asked->asks;
            g_asked->instruction = instruction;
            g_asked->content = content;
            g_asked->buttons = buttons;
            return g_asked->answer;
        };
        // Only the instruction is kept; the kind and the second text are dropped, so tests can
        // check just the headline of a message.
        h.message = [](dialogs::MessageKind, HWND, const std::wstring& instruction, const std::wstring&) {
            g_asked->message = instruction;
        };
        return h;
    }();
    return hooks;
}

// Adds recorded dialogs to the large-file window fixture, so that commands which ask or report run
// to their end without a person answering.
class LargeCommandsTest : public largetest::LargeWindowTest {
protected:
    Asked asked;

    void SetUp() override {
        LargeWindowTest::SetUp();
        // The pointer is set before the hooks are installed, because a hook called with it null
        // would crash.
        g_asked = &asked;
        dialogs::SetHooksForTests(&AskHooks());
    }
    void TearDown() override {
        // The base class is torn down first, while the hooks and the record are still in place, so
        // a question raised as its windows close is still answered by the hook.
        LargeWindowTest::TearDown();
        dialogs::SetHooksForTests(nullptr);
        g_asked = nullptr;
    }
    // The caret's status texts.
    static std::pair<std::wstring, std::wstring> Status(Shown& s) {
        std::pair<std::wstring, std::wstring> texts;
        // A non-fatal check: if the active document has no large-file status, the test goes on
        // with whatever the two texts hold, and the comparisons fail too.
        EXPECT_TRUE(LargeFile::StatusFields(s.frame, texts.first, texts.second));
        return texts;
    }
};

TEST_F(LargeCommandsTest, RefusedCommandsAreGreyedAndSayWhy) {
    Shown s = WriteAndShowLarge(L"blocked.txt", NumberedLines("blocked line ", 0, 100000));
    // The check is fatal because everything after it needs a document that really opened in
    // large-file mode.
    ASSERT_NE(s.lf, nullptr);
    const std::string before = s.view->Text();
    struct Case {
        int id;
        // Null stands for the printing text, which has no constant of its own.
        const std::wstring* text;
    } cases[] = {
        {1007, &kSave},     {1008, &kSave},     {1009, &kSave},     {1022, nullptr},    {1182, &kOneView},
        {1183, &kOneView},  {1029, &kReadOnly}, {1030, &kReadOnly}, {1031, &kReadOnly}, {1033, &kReadOnly},
        {1034, &kReadOnly}, {1040, &kReadOnly}, {1063, &kReadOnly}, {1086, &kReadOnly}, {1093, &kReadOnly},
        {1095, &kReadOnly}, {1096, &kReadOnly}, {1112, &kReadOnly}, {1131, &kReadOnly}, {1158, &kReadOnly},
        {1200, &kReadOnly}, {1202, &kReadOnly}, {1206, &kReadOnly}, {1252, &kReadOnly}, {1274, &kReadOnly},
        {1276, &kReadOnly}, {1278, &kReadOnly}, {1282, &kReadOnly}, {1283, &kReadOnly}, {1304, &kReadOnly},
        {1306, &kReadOnly}, {5500, &kReadOnly}, {5599, &kReadOnly}, {5850, &kReadOnly}, {5949, &kReadOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::wstring text = c.text ? *c.text : L"Printing isn't available in large-file mode.";
        EXPECT_TRUE(LargeFile::Blocked(s.frame, c.id));
        EXPECT_EQ(LargeFile::BlockedText(c.id), text);
        EXPECT_FALSE(s.frame->IsEnabled(c.id));
        // Cleared for each case, since many share one text and a notice left from the case before
        // would pass the comparison.
        s.frame->noticeText.clear();
        // True means the command was dealt with, not that it did its work: a refusal with a notice
        // counts as handled.
        EXPECT_TRUE(LargeFile::Command(s.frame, c.id));
        EXPECT_EQ(s.frame->noticeText, text);
    }
    // Checked once after the whole table: none of the refused commands may have changed the view's
    // text or switched the document.
    EXPECT_EQ(s.view->Text(), before);
    EXPECT_EQ(s.frame->ActiveDoc(), s.doc);

    // Neighbours of the blocked ranges are not refused; Select All is greyed but says why of its own.
    for (int id : {1006, 1010, 1032, 1039, 1087, 1097, 1132, 1203, 1253, 1284, 5499, 5600, 5849, 5950}) {
        SCOPED_TRACE(id);
        // The ids include both sides of each range: 5499 and 5600 around 5500 to 5599, and 5849
        // and 5950 around 5850 to 5949. A bound that is off by one shows up here.
        EXPECT_FALSE(LargeFile::Blocked(s.frame, id));
        EXPECT_TRUE(LargeFile::BlockedText(id).empty());
    }
    EXPECT_FALSE(s.frame->IsEnabled(cmd::EditSelectAll));
    EXPECT_TRUE(LargeFile::Command(s.frame, cmd::EditSelectAll));
    EXPECT_EQ(s.frame->noticeText,
              L"Select All isn't available in large-file mode: the file is read from disk a part at a time.");
    EXPECT_TRUE(s.view->SelectionEmpty());

    // The window's own runner reaches the same refusals before its own commands, and offers Edit
    // Whole File.
    const struct {
        int id;
        std::wstring notice;
    } routed[] = {
        {cmd::FileSave, kSave},
        {cmd::FilePrint, L"Printing isn't available in large-file mode."},
        {cmd::EditSelectAll, L"Select All isn't available in large-file mode: the file is read from disk a part at a time."},
    };
    for (const auto& r : routed) {
        SCOPED_TRACE(r.id);
        s.frame->noticeText.clear();
        s.frame->RunCommand(r.id);
        EXPECT_EQ(s.frame->noticeText, r.notice);
    }
    EXPECT_TRUE(s.view->SelectionEmpty());
    EXPECT_TRUE(s.frame->IsEnabled(cmd::FileEditWholeFile));

    // Saving says the same as the refused Save command.
    s.frame->noticeText.clear();
    // False tells the caller that nothing was saved.
    EXPECT_FALSE(s.frame->SaveDoc(s.doc));
    EXPECT_EQ(s.frame->noticeText, kSave);

    // Split is refused only while the window is not split; un-splitting works.
    EXPECT_TRUE(LargeFile::Blocked(s.frame, cmd::ViewSplit));
    // The split is made directly, because the command that would make it is refused at this point.
    s.frame->SetSplit(true);
    EXPECT_FALSE(LargeFile::Blocked(s.frame, cmd::ViewSplit));
    s.frame->RunCommand(cmd::ViewSplit);
    EXPECT_FALSE(s.frame->split);

    // Another document is not refused anything.
    s.frame->RunCommand(cmd::FileNew);
    EXPECT_FALSE(LargeFile::Blocked(s.frame, 1007));
    // False here means the command was not handled, unlike the refusals above, which return true.
    EXPECT_FALSE(LargeFile::Command(s.frame, cmd::EditSelectAll));
    EXPECT_TRUE(s.frame->IsEnabled(cmd::EditSelectAll));
    EXPECT_FALSE(s.frame->IsEnabled(cmd::FileEditWholeFile));
}

TEST_F(LargeCommandsTest, CopyJoinsThePiecesOfALongLineAsTheFileHasThem) {
    std::string line;
    // The running number makes each stretch of the line different, so a piece that is lost,
    // repeated or swapped changes the copied text. The letters and the dash take several bytes, so
    // byte offsets and characters don't match one to one.
    for (int i = 0; line.size() < 100000; ++i) line += "Grüße " + std::to_string(i) + " — ";
    const std::string text = NumberedLines("before ", 0, 1000) + line + "\r\n" + NumberedLines("after ", 0, 120000);
    Shown s = WriteAndShowLarge(L"copy.txt", text);
    ASSERT_NE(s.lf, nullptr);
    LargeFile& lf = *s.lf;
    const uint64_t lineStart = text.find("Grüße 0 ");
    lf.Show(*s.view, lineStart, lineStart, false);
    // A cut entry is a piece whose line goes on in the next entry. Without one, the copy below
    // would cross no joins.
    ASSERT_TRUE(lf.entries[lf.EntryAt(lineStart)].cut);

    // From inside the line's second piece to inside its fifth.
    const uint64_t from = lineStart + 20000, to = lineStart + 70001;
    lf.Show(*s.view, from, to, false);
    // Each piece is a line of its own in the view, so a difference of at least 3 means the
    // selection crosses three or more joins. Copying the view's own text would put breaks there
    // that the file doesn't have.
    ASSERT_GE(s.view->Call(SCI_LINEFROMPOSITION, s.view->Call(SCI_GETSELECTIONEND)) -
                  s.view->Call(SCI_LINEFROMPOSITION, s.view->Call(SCI_GETSELECTIONSTART)),
              3);
    // The offsets are read back from the selection rather than taken from the request, which may
    // fall inside a character and be moved to its edge.
    const uint64_t a = lf.OffsetOf(*s.view, s.view->Call(SCI_GETSELECTIONSTART));
    const uint64_t b = lf.OffsetOf(*s.view, s.view->Call(SCI_GETSELECTIONEND));
    EXPECT_TRUE(LargeFile::Command(s.frame, cmd::EditCopy));
    EXPECT_EQ(ToUtf8(GetClipboardText(s.frame->hwnd)), text.substr(a, b - a));
    // The longest character in this line takes 3 bytes, so moving to a character's edge shifts an
    // offset by at most 2.
    EXPECT_NEAR(static_cast<double>(a), static_cast<double>(from), 2);
    EXPECT_NEAR(static_cast<double>(b), static_cast<double>(to), 2);

    // Nothing selected: the caret's entry with its break, when the setting asks for it.
    const uint64_t after = text.find("after 5\n");
    lf.Show(*s.view, after + 2, after + 2, false);
    EXPECT_TRUE(LargeFile::Command(s.frame, cmd::EditCopy));
    EXPECT_EQ(ToUtf8(GetClipboardText(s.frame->hwnd)), "after 5\n");
    TheSettings.CopyLineWhenNoSelection = false;
    // Known text goes on the clipboard first, so that a copy which should do nothing can be told
    // from one that writes something.
    SetClipboardText(s.frame->hwnd, L"untouched");
    EXPECT_TRUE(LargeFile::Command(s.frame, cmd::EditCopy));
    EXPECT_EQ(GetClipboardText(s.frame->hwnd), L"untouched");
}

TEST_F(LargeCommandsTest, StatusTextsWhileCountingAndAfter) {
    std::string longLine(50000, 'x');
    // The breaks are 20 + 1 + 150,000 = 150,021, and the empty line after the last break makes the
    // 150,022 lines expected below.
    const std::string text = NumberedLines("status line ", 0, 20) + longLine + "\n" + NumberedLines("more ", 0, 150000);
    Shown s = WriteAndShowLarge(L"status.txt", text);
    ASSERT_NE(s.lf, nullptr);
    LargeFile& lf = *s.lf;
    lf.StartCounting(0);
    // The threads are finished, but their counts are not merged until Tick runs, so the status
    // must still say that lines are being counted.
    WaitForCounters(lf);
    lf.firstLine = 0;  // the window's lines are not counted yet
    const std::wstring size = FormatSize(text.size());

    const uint64_t third = text.find("status line 2\n");
    lf.Show(*s.view, third + 11, third + 11, false);
    const int percent = lf.CountedPercent();
    auto [position, extra] = Status(s);
    EXPECT_EQ(position, Sprintf(L"Ln ? (%d%%), Col 12", percent));
    EXPECT_EQ(extra, L"Size " + size + Sprintf(L"  Counting lines %d%%", percent));

    // Tick merges the finished counts, which also gives the window the line number that was
    // cleared above.
    lf.Tick();
    ASSERT_TRUE(lf.CountingComplete());
    std::tie(position, extra) = Status(s);
    EXPECT_EQ(position, L"Ln 3, Col 12");
    EXPECT_EQ(extra, L"Size " + size + L"  Lines 150,022");

    // In the third piece of the long line the columns of the pieces before it count.
    const uint64_t longStart = text.find('x');
    const uint64_t inside = longStart + 40000;
    lf.Show(*s.view, inside, inside, false);
    ASSERT_TRUE(lf.entries[lf.EntryAt(inside) - 1].cut);
    std::tie(position, extra) = Status(s);
    EXPECT_EQ(position, L"Ln 21, Col 40,001");
    // A window that begins inside the line does not know the column.
    lf.Fill(*s.view, lf.entries[lf.EntryAt(inside)].offset, false, 0, 100);
    ASSERT_FALSE(lf.firstAtLineStart);
    s.view->SetSel(5, 5);
    std::tie(position, extra) = Status(s);
    // Only the last five characters are compared, which is the length of "Col ?"; the line part is
    // left unchecked.
    EXPECT_EQ(position.substr(position.size() - 5), L"Col ?");

    // The window's status bar takes them.
    s.frame->UpdateStatus();
    auto part = [&](int kind) {
        for (const StatusBar::Part& p : s.frame->statusBar.parts)
            if (p.kind == kind) return p.text;
        // A visible marker makes a missing part fail with a clear message.
        return std::wstring(L"<none>");
    };
    EXPECT_EQ(part(kStatusPosition), position);
    EXPECT_EQ(part(kStatusLength), extra);
    s.frame->RunCommand(cmd::FileNew);
    std::wstring p, e;
    EXPECT_FALSE(LargeFile::StatusFields(s.frame, p, e));
}

// A CSV file in large-file mode: the position is large-file mode's, with the column's name after it.
TEST_F(LargeCommandsTest, ACsvFileShowsItsColumnAfterTheLargeFilePosition) {
    Shown s = WriteAndShowLarge(L"people.csv", "name,age\n" + NumberedLines("ann", 0, 150000));
    ASSERT_NE(s.lf, nullptr);
    ASSERT_TRUE(s.doc->language && s.doc->language->id == "csv");
    s.view->SetSel(0, 0);
    auto [position, extra] = Status(s);
    const std::wstring column = csv::ColumnStatus(s.frame);
    // An empty column text would let the final comparison pass without showing that anything was
    // added.
    ASSERT_FALSE(column.empty());
    s.frame->UpdateStatus();
    std::wstring shown;
    for (const StatusBar::Part& p : s.frame->statusBar.parts)
        if (p.kind == kStatusPosition) shown = p.text;
    EXPECT_EQ(shown, position + column);
}

TEST_F(LargeCommandsTest, SummaryFollowTheEndAndTheFirstActivationNotice) {
    const std::string text = NumberedLines("summary line ", 0, 90000);
    std::string crlf;
    // Each LF becomes CR LF, so the file has 90,000 breaks of two bytes. A pair must count as one
    // break to give the 90,001 lines expected below.
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Shown s = WriteAndShowLarge(L"summary.txt", crlf);
    ASSERT_NE(s.lf, nullptr);
    LargeFile& lf = *s.lf;
    const std::wstring size = FormatSize(crlf.size());
    EXPECT_EQ(s.frame->noticeText, L"Large-file mode (" + size + L"): read-only, read from disk as you scroll.");
    // This flag is what keeps the notice from coming again when the tab is activated later.
    EXPECT_TRUE(lf.noticeShown);

    const std::wstring tail = L", " + EncodingName(s.doc->encoding) + L", " + LineEndingName(0) + L".";
    lf.StartCounting(0);
    // As the counts are not merged yet, the first summary gives a percentage; CountAll then brings
    // the total for the second.
    WaitForCounters(lf);
    EXPECT_TRUE(LargeFile::Command(s.frame, cmd::ViewSummary));
    EXPECT_EQ(s.frame->noticeText, s.doc->DisplayName() + L": " + size + L", " +
                                       Sprintf(L"lines still being counted (%d%%)", lf.CountedPercent()) + tail);
    CountAll(lf);
    EXPECT_TRUE(LargeFile::Command(s.frame, cmd::ViewSummary));
    EXPECT_EQ(s.frame->noticeText, s.doc->DisplayName() + L": " + size + L", 90,001 lines" + tail);

    // Following the end: on goes to the end at once; off leaves the view where it is.
    EXPECT_TRUE(LargeFile::Command(s.frame, cmd::ViewMonitor));
    EXPECT_TRUE(s.doc->monitoring);
    EXPECT_EQ(s.frame->noticeText, L"Following the end of " + s.doc->DisplayName() + L" as it grows.");
    // The last entry ends exactly at the file's size, which shows the window was filled again at
    // the end of the file.
    EXPECT_EQ(lf.entries.back().offset + lf.entries.back().length, crlf.size());
    EXPECT_TRUE(s.frame->IsChecked(cmd::ViewMonitor));
    const sptr_t caret = s.view->Call(SCI_GETCURRENTPOS);
    EXPECT_TRUE(LargeFile::Command(s.frame, cmd::ViewMonitor));
    EXPECT_FALSE(s.doc->monitoring);
    EXPECT_EQ(s.frame->noticeText, L"No longer following the end of " + s.doc->DisplayName() + L".");
    EXPECT_EQ(s.view->Call(SCI_GETCURRENTPOS), caret);

    // Coming back to the tab shows no second notice.
    s.frame->RunCommand(cmd::FileNew);
    s.frame->noticeText.clear();
    s.frame->ActivateDoc(s.doc);
    EXPECT_TRUE(s.frame->noticeText.empty());
}

TEST_F(LargeCommandsTest, LoadToEditAsksAndRefusesBeforeClosingWhenAnotherWindowShowsTheFile) {
    const std::string text = NumberedLines("edit me ", 0, 120000);
    Shown s = WriteAndShowLarge(L"edit.txt", text);
    ASSERT_NE(s.lf, nullptr);
    Frame* other = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(other, nullptr);
    // The same document is now shown in two windows, which is the state that must stop the load.
    other->ShowDoc(s.doc, true, -1, false);
    testsupport::Pump();

    // The prepared answer is still 0, so the question is accepted here, and the refusal comes from
    // the other window and not from declining.
    EXPECT_TRUE(LargeFile::Command(s.frame, cmd::FileEditWholeFile));
    EXPECT_EQ(asked.instruction, L"Load all of edit.txt (" + FormatSize(text.size()) + L") to edit it?");
    // Searching backwards from position 0 tests only whether the text begins this way. The memory
    // figure is twice the file's size; what follows the bracket is not checked.
    EXPECT_EQ(asked.content.rfind(L"Editing needs about " + FormatSize(2 * text.size()) + L" of memory (", 0), 0u);
    EXPECT_EQ(asked.buttons, std::vector<std::wstring>{L"&Load to Edit"});
    EXPECT_EQ(s.frame->noticeText, kOtherWindows);
    // Nothing was closed here.
    EXPECT_GE(s.frame->TabIndexOf(0, s.doc), 0);
    EXPECT_EQ(s.frame->ActiveDoc(), s.doc);

    // Declined: nothing happens.
    other->CloseDoc(s.doc, false);
    asked.answer = -1;
    // The read-only command leads to the same question as Edit Whole File, so the count of
    // questions rises to 2.
    EXPECT_TRUE(LargeFile::Command(s.frame, cmd::EditReadOnly));
    EXPECT_EQ(asked.asks, 2);
    EXPECT_EQ(s.frame->ActiveDoc(), s.doc);

    // Accepted with no other window: the whole file, editable, in place of the large one.
    asked.answer = 0;
    EXPECT_TRUE(LargeFile::Command(s.frame, cmd::EditReadOnly));
    // The document is fetched again because the large one has been replaced; s.doc must not be
    // used from here on.
    Document* edited = s.frame->ActiveDoc();
    ASSERT_NE(edited, nullptr);
    EXPECT_FALSE(edited->largeFile);
    EXPECT_FALSE(edited->readOnly);
    // Paths are compared without regard to case, as Windows file names usually are.
    EXPECT_EQ(_wcsicmp(edited->path.c_str(), (dir / L"edit.txt").c_str()), 0);
    EXPECT_EQ(edited->Utf8Text(), text);
}

TEST_F(LargeCommandsTest, AFailedReloadSaysSo) {
    Shown s = WriteAndShowLarge(L"reload.txt", NumberedLines("reload ", 0, 150000));
    ASSERT_NE(s.lf, nullptr);
    // A reload with the file in place succeeds first, so the later failure can be put down to the
    // move.
    EXPECT_TRUE(LargeFile::Reload(s.frame, s.doc, std::nullopt));
    // Renaming takes the file away from the document's path while its contents stay intact.
    ASSERT_TRUE(MoveFileW((dir / L"reload.txt").c_str(), (dir / L"elsewhere.txt").c_str()));
    EXPECT_FALSE(LargeFile::Reload(s.frame, s.doc, std::nullopt));
    EXPECT_EQ(asked.message, L"Could not reload " + s.doc->DisplayName());
    s.frame->RunCommand(cmd::FileNew);
    // A document that is not in large-file mode also gets false.
    EXPECT_FALSE(LargeFile::Reload(s.frame, s.frame->ActiveDoc(), std::nullopt));
}

}  // namespace
