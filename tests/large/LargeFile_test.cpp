// Opening a file in large-file mode on real windows: the format and line ending decided from the first
// megabyte (fixtures slightly above the lowered limit, checked with `file` and iconv when they were made),
// the first window of the file, reopening in place with and without a new encoding, and a failed reopen.
#include "large/LargeTestSupport.h"
#include "shell/Commands.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using largetest::Shown;
using largetest::WindowText;

class LargeFileTest : public largetest::LargeWindowTest {};

TEST_F(LargeFileTest, FormatAndLineEndingOfFilesAboveTheLimit) {
    TheSettings.NewEol = 1;  // CR, so that a file without breaks is told apart from every vote
    const uint32_t ansi = GetACP() == kCpUtf8 ? 1252 : GetACP();
    struct Case {
        const wchar_t* file;
        std::optional<Encoding> forced;
        Encoding encoding;
        uint64_t unit, dataStart;
        bool bigEndian, multiByte, binary;
        int eol;
        bool mixed;
        bool compareText;  // the loaded text is iconv's reading of the file
    } cases[] = {
        {L"format-utf8.txt", {}, {kCpUtf8, false}, 1, 0, false, false, false, SC_EOL_LF, false, true},
        {L"format-utf8-bom.txt", {}, {kCpUtf8, true}, 1, 3, false, false, false, SC_EOL_CRLF, false, true},
        {L"format-utf16le.txt", {}, {kCpUtf16Le, true}, 2, 2, false, false, false, SC_EOL_CRLF, false, true},
        {L"format-utf16le.txt", Encoding{kCpUtf16Le, false}, {kCpUtf16Le, false}, 2, 2, false, false, false,
         SC_EOL_CRLF, false, true},
        {L"format-utf16be.txt", {}, {kCpUtf16Be, true}, 2, 2, true, false, false, SC_EOL_LF, false, true},
        {L"format-utf32le.txt", {}, {kCpUtf32Le, true}, 4, 4, false, false, false, SC_EOL_LF, false, true},
        {L"format-utf32be.txt", {}, {kCpUtf32Be, true}, 4, 4, true, false, false, SC_EOL_CR, false, true},
        {L"format-binary.bin", {}, {kCpLatin1, false}, 1, 0, false, false, true, SC_EOL_LF, true, true},
        {L"format-cp1252.txt", {}, {ansi, false}, 1, 0, false, false, false, SC_EOL_CRLF, true, ansi == 1252},
        {L"format-cp1252.txt", Encoding{932, false}, {932, false}, 1, 0, false, true, false, SC_EOL_CRLF, true, false},
        {L"format-unbroken.txt", {}, {kCpUtf8, false}, 1, 0, false, false, false, SC_EOL_CR, false, true},
        // CR LF throughout, the sample ending between a CR and its LF.
        {L"format-crlf-split.txt", {}, {kCpUtf8, false}, 1, 0, false, false, false, SC_EOL_CRLF, false, true},
        {L"format-utf16le-crlf-split.txt", {}, {kCpUtf16Le, true}, 2, 2, false, false, false, SC_EOL_CRLF, false, true},
    };
    const std::wstring folder = testsupport::TestBinFolder() + L"\\fixtures\\large\\";
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.file) + (c.forced ? " forced " + std::to_string(c.forced->codePage) : ""));
        const Shown s = ShowLarge(folder + c.file, c.forced);
        ASSERT_NE(s.lf, nullptr);
        const LargeFile& lf = *s.lf;
        EXPECT_EQ(lf.encoding, c.encoding);
        EXPECT_EQ(lf.forced, c.forced);
        EXPECT_EQ(lf.format.codePage, c.encoding.codePage);
        EXPECT_EQ(lf.format.unit, c.unit);
        EXPECT_EQ(lf.format.dataStart, c.dataStart);
        EXPECT_EQ(lf.format.bigEndian, c.bigEndian);
        EXPECT_EQ(lf.format.multiByte, c.multiByte);
        EXPECT_EQ(lf.binary, c.binary);
        EXPECT_EQ(lf.eolMode, c.eol);
        EXPECT_EQ(lf.mixedEols, c.mixed);
        // What the document shows of it.
        EXPECT_EQ(s.doc->encoding, c.encoding);
        EXPECT_EQ(s.doc->binary, c.binary);
        EXPECT_EQ(s.doc->eolMode, c.eol);
        EXPECT_EQ(s.doc->mixedEols, c.mixed);
        EXPECT_TRUE(s.doc->readOnly);
        EXPECT_TRUE(s.doc->noStyling);
        EXPECT_TRUE(s.view->ReadOnly());
        EXPECT_EQ(s.view->Call(SCI_GETEOLMODE), c.eol);
        EXPECT_EQ(s.view->Call(SCI_CANUNDO), 0);

        // The first window: its first 3000 lines (all of a shorter file), the first numbered 1.
        ASSERT_FALSE(lf.entries.empty());
        EXPECT_EQ(lf.entries.front().offset, c.dataStart);
        EXPECT_EQ(lf.firstLine, 1u);
        EXPECT_EQ(largetest::MarginText(*s.view, 0), "1");
        EXPECT_EQ(s.view->Call(SCI_GETLINECOUNT), static_cast<sptr_t>(lf.entries.size()));
        uint64_t lines = 0;
        for (const LargeFile::Entry& e : lf.entries) lines += e.cut ? 0 : 1;
        if (lf.entries.back().offset + lf.entries.back().length < lf.size) {
            EXPECT_EQ(lines, 3000u);
        }
        if (c.compareText) {
            const std::string reference = testsupport::ReadBuiltFixture(L"large", std::wstring(c.file) + L".utf8");
            const std::string shown = WindowText(*s.view, lf);
            ASSERT_LE(shown.size(), reference.size());
            EXPECT_TRUE(reference.compare(0, shown.size(), shown) == 0) << "the window is not the file's text";
            // Only the break of the window's last line is left out, when the file goes on after it.
            if (shown.size() < reference.size()) {
                EXPECT_NE(std::string("\r\n").find(reference[shown.size()]), std::string::npos);
            }
        }
        DestroyWindows();
        ForgetDocuments();
    }
}

// Reopening keeps the view at its first visible line's offset; the requested encoding is stored as the
// forced one unless it is the one in use, and the document takes the new format and stamp.
TEST_F(LargeFileTest, ReopenKeepsTheViewAndStoresANewEncoding) {
    std::string text = testsupport::NumberedLines("a line of the reopened file, number ", 0, 60000);
    Shown s = WriteAndShowLarge(L"reopen.txt", text, Encoding{kCpUtf8, false});
    ASSERT_NE(s.lf, nullptr);
    LargeFile& lf = *s.lf;
    CountAll(lf);
    lf.ScrollTo(*s.view, text.find("number 30000\n"));
    const uint64_t top = lf.entries[lf.FirstVisibleEntry(*s.view)].offset;
    ASSERT_EQ(top, text.find("a line of the reopened file, number 30000\n"));

    // The file grew at its end meanwhile.
    text += testsupport::NumberedLines("appended ", 0, 10);
    ASSERT_TRUE(WriteWholeFile(dir / L"reopen.txt", text));
    struct Step {
        const char* name;
        std::optional<Encoding> requested;
        Encoding encoding;
        std::optional<Encoding> forced;
    } steps[] = {
        {"the encoding in use: the forced one stays", Encoding{kCpUtf8, false}, {kCpUtf8, false}, Encoding{kCpUtf8, false}},
        {"none: detected again and nothing forced", std::nullopt, {kCpUtf8, false}, std::nullopt},
        {"another encoding: it is forced", Encoding{1252, false}, {1252, false}, Encoding{1252, false}},
        {"the same again: still forced", Encoding{1252, false}, {1252, false}, Encoding{1252, false}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        std::wstring error;
        ASSERT_TRUE(lf.Reopen(step.requested, error)) << ToUtf8(error);
        EXPECT_EQ(lf.encoding, step.encoding);
        EXPECT_EQ(lf.forced, step.forced);
        EXPECT_EQ(s.doc->encoding, step.encoding);
        EXPECT_EQ(lf.size, text.size());
        EXPECT_EQ(s.doc->diskSize, text.size());
        EXPECT_EQ(CompareFileTime(&s.doc->diskTime, &lf.lastWrite), 0);
        EXPECT_EQ(lf.entries[lf.FirstVisibleEntry(*s.view)].offset, top);
        EXPECT_EQ(lf.EntryAt(top), lf.FirstVisibleEntry(*s.view));
        EXPECT_FALSE(lf.stale);
        // The count starts again: the lines are numbered when it comes back.
        EXPECT_EQ(lf.firstLine, 0u);
        WaitForCounters(lf);
        lf.Tick();
        EXPECT_EQ(lf.EntryLine(lf.FirstVisibleEntry(*s.view)), 30001u);
        EXPECT_EQ(largetest::MarginText(*s.view, static_cast<int64_t>(lf.FirstVisibleEntry(*s.view))), "30001");
    }
}

// Every place that shows the document: windows in the order of the window list, each pane that shows
// it. A window shows a large file in one of its panes only: cloning it to the other pane is refused.
TEST_F(LargeFileTest, ViewsOfListsEveryPaneThatShowsTheDocument) {
    Shown s = WriteAndShowLarge(L"panes.txt", testsupport::NumberedLines("line ", 0, 100000));
    ASSERT_NE(s.lf, nullptr);
    s.frame->MoveToOtherView(true);
    EXPECT_NE(s.frame->panes[1].view.doc, s.doc);
    s.frame->RunCommand(cmd::FileNew);
    s.frame->ActivateDoc(s.doc);
    s.frame->MoveToOtherView(false);  // away from the new document, which stays in pane 0
    ASSERT_TRUE(s.frame->split);
    ASSERT_EQ(s.frame->panes[1].view.doc, s.doc);
    ASSERT_NE(s.frame->panes[0].view.doc, s.doc);
    Frame* second = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(second, nullptr);
    second->ShowDoc(s.doc, true, -1, false);
    testsupport::Pump();

    const std::vector<LargeFile::View> places = LargeFile::ViewsOf(s.doc);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].frame, s.frame);
    EXPECT_EQ(places[0].pane, 1);
    EXPECT_EQ(places[0].view, &s.frame->panes[1].view);
    EXPECT_EQ(places[1].frame, second);
    EXPECT_EQ(places[1].pane, 0);
    EXPECT_EQ(places[1].view, &second->panes[0].view);
    EXPECT_TRUE(LargeFile::ViewsOf(nullptr).empty());
}

// The file is gone: reopening fails with the system's reason and keeps the open file, its format and
// its window; the count goes on with what it had.
TEST_F(LargeFileTest, AFailedReopenKeepsTheOldWindow) {
    const std::string text = testsupport::NumberedLines("line ", 0, 200000);
    Shown s = WriteAndShowLarge(L"gone.txt", text);
    ASSERT_NE(s.lf, nullptr);
    LargeFile& lf = *s.lf;
    CountAll(lf);
    const HANDLE handle = lf.file;
    const std::vector<LargeFile::Entry> window = lf.entries;
    const std::string shown = s.view->Text();
    ASSERT_TRUE(MoveFileW((dir / L"gone.txt").c_str(), (dir / L"moved.txt").c_str()));

    std::wstring error;
    EXPECT_FALSE(lf.Reopen(Encoding{1252, false}, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(lf.file, handle);
    EXPECT_EQ(lf.encoding, (Encoding{kCpUtf8, false}));
    EXPECT_FALSE(lf.forced.has_value());
    EXPECT_EQ(lf.size, text.size());
    EXPECT_EQ(lf.entries.size(), window.size());
    EXPECT_EQ(lf.entries.front().offset, window.front().offset);
    EXPECT_EQ(s.view->Text(), shown);
    EXPECT_EQ(lf.firstLine, 1u);
    EXPECT_TRUE(lf.CountingComplete());
    EXPECT_EQ(lf.KnownLineCount(), 200001);
    // The old handle still reads the file.
    lf.GoEnd(*s.view);
    EXPECT_EQ(lf.entries.back().offset, text.size());
}

}  // namespace
