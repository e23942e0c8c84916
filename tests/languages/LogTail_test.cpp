// Following grown log files: the new bytes of a file decoded and appended to its document, incomplete
// characters, a lone CR and half a surrogate pair held back until the rest arrives, rewrites refused,
// and the views at the end following while the others keep their place.
// The C library's access() that gtest brings in would hide the accessibility namespace of the window headers.
#define access orvane_io_access
#include <gtest/gtest.h>
#undef access

#include "languages/LogTail.h"

#include <string>

#include "support/WindowTest.h"

using namespace logs;
using testsupport::Pump;

namespace {

// Each test starts and ends without remembered tail states, so what one test knew of a file's end
// cannot decide an append in the next.
class LogTailTest : public testsupport::WindowTest {
protected:
    testsupport::TempDir dir;

    void SetUp() override {
        WindowTest::SetUp();
        ForgetTailStatesForTests();
    }
    void TearDown() override {
        // The windows go first because their tabs still point at the documents that the next call
        // forgets.
        DestroyWindows();
        ForgetDocuments();
        ForgetTailStatesForTests();
    }

    static void Grow(const std::wstring& path, const std::string& bytes) {
        // FILE_APPEND_DATA without general write access makes the write land at the end of the
        // file whatever its size, and OPEN_EXISTING makes a wrong path fail instead of creating a
        // new file. Sharing both reading and writing lets the file be open elsewhere meanwhile, as
        // a growing log is.
        HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        CloseHandle(file);
    }

    // Opens the file as a followed document of the frame.
    Document* Follow(Frame* frame, const std::wstring& name, const std::string& bytes, bool encodingGiven = false) {
        // The result may be null, so a caller has to check it before going on. The monitoring flag
        // is set directly on the document, without a command of the window.
        Document* doc = WriteAndShow(frame, dir / name, bytes, encodingGiven);
        if (doc) doc->monitoring = true;
        return doc;
    }

    // Grows the file and follows it; the document's text afterwards.
    static std::string GrowAndFollow(Frame* frame, Document* doc, const std::string& bytes) {
        Grow(doc->path, bytes);
        // The append is expected to succeed, so this helper suits growth that is accepted; tests
        // of refused files call AppendTail themselves.
        EXPECT_TRUE(AppendTail(frame, doc));
        Pump();
        return doc->Utf8Text();
    }
};

// Writes each code unit as two bytes and adds no byte-order mark. Units are not checked for
// pairing, so half a surrogate pair can be written on purpose: 0xD83D gives 3D D8 in little endian
// and D8 3D in big endian.
std::string Utf16(const std::u16string& text, bool bigEndian) {
    std::string bytes;
    for (char16_t c : text) {
        const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
        bytes += bigEndian ? hi : lo;
        bytes += bigEndian ? lo : hi;
    }
    return bytes;
}

}  // namespace

TEST(LogTailUnitsTest, CompleteUnitsAndMarks) {
    struct Case {
        const char* name;
        // Cases with zero bytes pass an explicit length, since a plain literal would end at the
        // first zero.
        std::string bytes;
        uint32_t codePage;
        // The number of leading bytes that can be decoded now; the rest waits. In "ab\xE2\x82" the
        // byte E2 announces three bytes and two are there, so the end is 2. For code page 932 the
        // end is just after the last LF, so in "a\nb\x82" even the complete "b" waits.
        size_t end;
    } cases[] = {
        {"whole UTF-8", "ab\xE2\x82\xAC", kCpUtf8, 5},
        {"two of three bytes", "ab\xE2\x82", kCpUtf8, 2},
        {"one of four bytes", "ab\xF0", kCpUtf8, 2},
        {"three of four bytes", "a\xF0\x9F\x98", kCpUtf8, 1},
        {"a lone CR", "ab\r", kCpUtf8, 2},
        {"CR LF", "ab\r\n", kCpUtf8, 4},
        {"UTF-16 LE odd byte", std::string("a\0b", 3), kCpUtf16Le, 2},
        {"UTF-16 LE high surrogate", std::string("a\0\x3D\xD8", 4), kCpUtf16Le, 2},
        {"UTF-16 BE high surrogate", std::string("\0a\xD8\x3D", 4), kCpUtf16Be, 2},
        {"UTF-16 BE CR", std::string("\0a\0\r", 4), kCpUtf16Be, 2},
        {"UTF-16 LE CR", std::string("a\0\r\0", 4), kCpUtf16Le, 2},
        {"UTF-32 BE CR", std::string("\0\0\0a\0\0\0\r", 8), kCpUtf32Be, 4},
        {"Latin-1 takes every byte", "ab\xE9", kCpLatin1, 3},
        {"Shift-JIS stops after the last LF", "a\nb\x82", 932, 2},
        {"Shift-JIS without LF waits", "ab", 932, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CompleteUnitsEnd(c.bytes, c.codePage), c.end);
    }
    // A UTF-16 mark counts in either byte order, whichever of the two code pages is asked for. The
    // literal is split because "a" is a hex digit and would otherwise join the escape before it.
    EXPECT_EQ(BomLength(kCpUtf16Le, "\xFE\xFF" "a"), 2u);
    EXPECT_EQ(BomLength(kCpUtf16Be, "\xFF\xFE" "a"), 2u);
    EXPECT_EQ(BomLength(kCpUtf8, "\xEF\xBB\xBF" "a"), 3u);
    EXPECT_EQ(BomLength(kCpUtf32Be, std::string("\0\0\xFE\xFF", 4)), 4u);
    // FF FE is just the first half of the four-byte UTF-32 mark, so nothing is skipped.
    EXPECT_EQ(BomLength(kCpUtf32Le, "\xFF\xFE" "a"), 0u);
    // In a code page that is not Unicode these three bytes are ordinary text.
    EXPECT_EQ(BomLength(1252, "\xEF\xBB\xBF"), 0u);
}

TEST_F(LogTailTest, HalfACharacterWaitsForTheRest) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* doc = Follow(frame, L"utf8.log", "first\n");
    ASSERT_NE(doc, nullptr);
    // E2 82 stays out of the text until AC arrives with the next append and completes the euro
    // sign.
    EXPECT_EQ(GrowAndFollow(frame, doc, "price \xE2\x82"), "first\nprice ");
    EXPECT_EQ(GrowAndFollow(frame, doc, "\xAC" "5\n"), "first\nprice \xE2\x82\xAC" "5\n");
    // Followed text comes from the file, so it is neither an edit to save nor a step to undo, and
    // the growth taken in no longer counts as a change on disk.
    EXPECT_FALSE(doc->modified);
    EXPECT_FALSE(ActiveView(frame).Call(SCI_CANUNDO));
    EXPECT_FALSE(doc->ChangedOnDisk());
}

// A file read while its last character was half written (opened, or reloaded): the first append takes
// that character again from its first byte.
TEST_F(LogTailTest, HalfACharacterReadWithTheFileIsCompletedByTheFirstAppend) {
    struct Case {
        const char* name;
        const wchar_t* file;
        std::string before, after;
        std::string text;  // the document's text after the append
    };
    const Case cases[] = {
        {"UTF-8, two of three bytes", L"euro.log", "price \xE2\x82", "\xAC" "5\n", "price \xE2\x82\xAC" "5\n"},
        {"UTF-8, one of four bytes", L"face.log", "smile \xF0", "\x9F\x98\x80\n", "smile \xF0\x9F\x98\x80\n"},
        {"UTF-16 LE, half a surrogate pair", L"pair.log", "\xFF\xFE" + Utf16(u"a\xD83D", false),
         Utf16(u"\xDE00\n", false), "a\xF0\x9F\x98\x80\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
        Document* doc = Follow(frame, c.file, c.before);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(GrowAndFollow(frame, doc, c.after), c.text);
        // The half character was read with the file, so completing it must also leave no record of
        // invalid bytes behind.
        EXPECT_FALSE(doc->invalidEncoding.has_value());
        EXPECT_FALSE(doc->modified);
        EXPECT_FALSE(ActiveView(frame).Call(SCI_CANUNDO));
        // Later appends go on from there.
        EXPECT_EQ(GrowAndFollow(frame, doc, c.before.substr(0, 1) == "\xFF" ? Utf16(u"z", false) : "z"),
                  c.text + "z");
        // The same cleanup as in TearDown, so that the next case starts without this one's frame,
        // document and tail state.
        DestroyWindows();
        ForgetDocuments();
        ForgetTailStatesForTests();
    }
}

TEST_F(LogTailTest, ACarriageReturnWaitsForItsLineFeed) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* doc = Follow(frame, L"crlf.log", "one\r\n");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(GrowAndFollow(frame, doc, "two\r"), "one\r\ntwo");
    EXPECT_EQ(GrowAndFollow(frame, doc, "\nthree\r\n"), "one\r\ntwo\r\nthree\r\n");
    // Three lines ended by CR LF and the empty one after them; the pair split over two appends
    // counts as one line end.
    EXPECT_EQ(ActiveView(frame).Call(SCI_GETLINECOUNT), 4);
}

TEST_F(LogTailTest, AHighSurrogateWaitsForItsPartner) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    const std::string bom = "\xFF\xFE";
    Document* doc = Follow(frame, L"utf16le.log", bom + Utf16(u"a\n", false));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->encoding.codePage, kCpUtf16Le);
    // The bytes 3D D8 are held back; DE00 then completes the pair, which becomes the four UTF-8
    // bytes F0 9F 98 80.
    EXPECT_EQ(GrowAndFollow(frame, doc, Utf16(u"b\xD83D", false)), "a\nb");
    EXPECT_EQ(GrowAndFollow(frame, doc, Utf16(u"\xDE00\n", false)), "a\nb\xF0\x9F\x98\x80\n");
}

TEST_F(LogTailTest, BigEndianUtf16WithAMark) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* doc = Follow(frame, L"utf16be.log", "\xFE\xFF" + Utf16(u"\x00E9t\xE9\n", true));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->encoding, (Encoding{kCpUtf16Be, true}));
    // U+FEFF is a mark only at the start of the file. Here it comes in an append, so it stays in
    // the text as EF BB BF.
    EXPECT_EQ(GrowAndFollow(frame, doc, Utf16(u"\xFEFFnext\n", true)), "\xC3\xA9t\xC3\xA9\n\xEF\xBB\xBFnext\n");
}

TEST_F(LogTailTest, ARewriteOrTruncationAsksForAReload) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* doc = Follow(frame, L"rotated.log", "2026-10-29 08:00:00 old line\n");
    ASSERT_NE(doc, nullptr);
    // The new file has 52 bytes against 29 before, so its size alone looks like growth; the date
    // at the start differs.
    ASSERT_TRUE(WriteWholeFile(doc->path, "2026-10-30 08:00:00 new content, longer than before\n"));
    EXPECT_FALSE(AppendTail(frame, doc));
    EXPECT_EQ(doc->Utf8Text(), "2026-10-29 08:00:00 old line\n");

    // Now the file is shorter than what was read, so there is no tail to take.
    ASSERT_TRUE(WriteWholeFile(doc->path, "short\n"));
    EXPECT_FALSE(AppendTail(frame, doc));

    // The same start with a different end: the tail comparison catches it.
    std::string long1(6000, 'a'), long2 = long1;
    // Ten bytes before the LF at 6000. The rewritten file is five bytes longer than the one read
    // and agrees with it up to here, so comparing its beginning or its size would not reveal the
    // change.
    long2[5990] = 'b';
    Document* other = Follow(frame, L"tail.log", long1 + "\n");
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(WriteWholeFile(other->path, long2 + "\nmore\n"));
    EXPECT_FALSE(AppendTail(frame, other));

    // Modified documents are never appended to.
    Document* edited = Follow(frame, L"edited.log", "x\n");
    ASSERT_NE(edited, nullptr);
    // The file below really grows by a plain append, so this flag alone is the reason for the
    // refusal.
    edited->modified = true;
    Grow(edited->path, "y\n");
    EXPECT_FALSE(AppendTail(frame, edited));
}

TEST_F(LogTailTest, AnEmptyDocumentTakesTheWholeFile) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* doc = Follow(frame, L"empty.log", "");
    ASSERT_NE(doc, nullptr);
    // Nothing was read before, so the byte-order mark arrives with the first append and must be
    // dropped from the text.
    EXPECT_EQ(GrowAndFollow(frame, doc, "\xEF\xBB\xBFhello\nworld\n"), "hello\nworld\n");
}

TEST_F(LogTailTest, ViewsAtTheEndFollowAndOthersStay) {
    std::string text = testsupport::NumberedLines("line ", 0, 200);
    Frame* following = NewFrameWithUntitled(UiMode::Advanced);
    Document* doc = Follow(following, L"views.log", text);
    ASSERT_NE(doc, nullptr);
    ActiveView(following).Call(SCI_DOCUMENTEND);  // on the empty last line

    Frame* staying = NewFrameWithUntitled(UiMode::Advanced);
    // The same document is shown in a second frame, so one append reaches views with different
    // carets.
    staying->ShowDoc(doc, true, -1, false);
    ActiveView(staying).Call(SCI_GOTOLINE, 150);

    // A tab behind another one, saved at the last line, and one saved above it.
    Frame* hidden = NewFrameWithUntitled(UiMode::Advanced);
    hidden->ShowDoc(doc, true, -1, false);
    ActiveView(hidden).Call(SCI_GOTOLINE, 199);
    // Showing another document puts the first one behind it, and its view state is then kept in
    // the tab.
    hidden->ShowDoc(TheApp.NewUntitled(), true, -1, false);
    Frame* hiddenAbove = NewFrameWithUntitled(UiMode::Advanced);
    hiddenAbove->ShowDoc(doc, true, -1, false);
    ActiveView(hiddenAbove).Call(SCI_GOTOLINE, 10);
    hiddenAbove->ShowDoc(TheApp.NewUntitled(), true, -1, false);
    Pump();

    // Returns a reference into the frame's own tab, so it shows the state after an append too. The
    // document must have a tab in the active pane, as the index is not checked.
    const auto savedState = [&](Frame* frame) -> const ViewState& {
        const int index = frame->TabIndexOf(frame->activePane, doc);
        return frame->panes[frame->activePane].tabs[static_cast<size_t>(index)].state;
    };
    ASSERT_TRUE(savedState(hidden).valid);
    // Copied as a number before the append, to compare with the state afterwards.
    const int64_t aboveCaret = savedState(hiddenAbove).selections[0].second;

    const std::string more = testsupport::NumberedLines("new ", 0, 100);
    EXPECT_EQ(GrowAndFollow(following, doc, more), text + more);
    const int64_t length = static_cast<int64_t>(text.size() + more.size());
    EXPECT_EQ(ActiveView(following).Call(SCI_GETCURRENTPOS), length);
    EXPECT_EQ(ActiveView(staying).Call(SCI_LINEFROMPOSITION, ActiveView(staying).Call(SCI_GETCURRENTPOS)), 150);
    const ViewState& moved = savedState(hidden);
    ASSERT_EQ(moved.selections.size(), 1u);
    EXPECT_EQ(moved.selections[0], std::make_pair(length, length));
    EXPECT_GT(moved.firstLine, 200);
    EXPECT_EQ(savedState(hiddenAbove).selections[0].second, aboveCaret);

    // Shown again, the hidden tab is at the new end.
    hidden->ActivateDoc(doc);
    Pump();
    EXPECT_EQ(ActiveView(hidden).Call(SCI_GETCURRENTPOS), length);
}
