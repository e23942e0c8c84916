// Watching a large file on disk: a growing log is counted from the segment that held its old end and
// followed when the document follows the end or the view is at the end; truncated, rewritten or
// changed files (also a change near the end of a file of the same size) are opened again in place; a
// file that leaves its path is marked gone and the mark cleared when it comes back. (Wine removes a
// deleted file only when its last handle closes, so the file is moved away here.)
#include "large/LargeTestSupport.h"

#include "base/Regex.h"
#include "large/LargeSearch.h"
#include "search/Search.h"
#include "shell/CommandTable.h"

namespace {

using largetest::Append;
using largetest::Later;
using largetest::Overwrite;
using largetest::Shown;
using testsupport::NumberedLines;

class LargeWatchTest : public largetest::LargeWindowTest {
protected:
    static uint64_t WindowEnd(const LargeFile& lf) { return lf.entries.back().offset + lf.entries.back().length; }
    static uint64_t TopOffset(Shown& s) { return s.lf->entries[s.lf->FirstVisibleEntry(*s.view)].offset; }
};

TEST_F(LargeWatchTest, AGrowingLogIsCountedFromItsOldEndAndFollowed) {
    // Three segments of the count, so that the first two are kept across the growth.
    std::string text = NumberedLines("a log line of some length, written by the service, entry ", 0, 560000);
    ASSERT_GT(text.size(), 2 * LargeFile::kSegmentBytes);
    Shown s = WriteAndShowLarge(L"grow.log", text);
    ASSERT_NE(s.lf, nullptr);
    LargeFile& lf = *s.lf;
    CountAll(lf);
    const std::wstring path = dir / L"grow.log";

    struct Step {
        const char* name;
        bool monitoring;
        bool viewAtEnd;
        bool follows;
    } steps[] = {
        {"following the end", true, false, true},
        {"not following, the view at the end", false, true, true},
        {"not following, the view elsewhere", false, false, false},
    };
    int written = 560000;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        s.doc->monitoring = step.monitoring;
        if (step.viewAtEnd)
            lf.GoEnd(*s.view);
        else
            lf.ScrollTo(*s.view, text.size() / 3);
        const uint64_t top = TopOffset(s);
        const std::string more = NumberedLines("a log line of some length, written by the service, entry ", written, written + 40);
        written += 40;
        Append(path, more);
        text += more;
        lf.PollDisk();
        EXPECT_EQ(lf.size, text.size());
        EXPECT_EQ(s.doc->diskSize, text.size());
        // Only the last segment is counted again.
        EXPECT_EQ(lf.mergedSegments, 2u);
        WaitForCounters(lf);
        lf.Tick();
        EXPECT_TRUE(lf.CountingComplete());
        EXPECT_EQ(lf.KnownLineCount(), written + 1);
        if (step.follows) {
            EXPECT_EQ(WindowEnd(lf), text.size());
            s.view->Call(SCI_DOCUMENTEND);
            EXPECT_NE(s.view->Text().find("entry " + std::to_string(written - 1) + "\n"), std::string::npos);
        } else {
            EXPECT_EQ(TopOffset(s), top);
            EXPECT_LT(WindowEnd(lf), text.size());
        }
        if (const uint64_t line = lf.EntryLine(lf.entries.size() - 1); step.follows) { EXPECT_EQ(line, written + 1u); }
    }
    // The scroll bar follows the view: at the end after following again.
    s.doc->monitoring = true;
    Append(path, "one more line\n");
    lf.PollDisk();
    s.view->Call(SCI_DOCUMENTEND);
    LargeFile::RefreshBar(s.frame, s.frame->activePane);
    EXPECT_EQ(WindowEnd(lf), text.size() + 14);
}

TEST_F(LargeWatchTest, AWindowThatReachedTheOldEndTakesInTheNewLines) {
    const std::string text = NumberedLines(std::string(800, 'w').c_str(), 0, 1400);
    Shown s = WriteAndShowLarge(L"window.log", text);
    ASSERT_NE(s.lf, nullptr);
    LargeFile& lf = *s.lf;
    ASSERT_EQ(WindowEnd(lf), text.size());
    s.view->Call(SCI_SETFIRSTVISIBLELINE, 10);
    const uint64_t top = TopOffset(s);
    Append(dir / L"window.log", "new line 1\nnew line 2\n");
    lf.PollDisk();
    EXPECT_EQ(TopOffset(s), top);
    EXPECT_EQ(WindowEnd(lf), text.size() + 22);
    EXPECT_NE(s.view->Text().find("new line 2\n"), std::string::npos);
}

TEST_F(LargeWatchTest, RewrittenFilesAreOpenedAgainAndAppendsAreNot) {
    // Two segments of the count: an append keeps the first, opening again counts from scratch.
    const std::string text = NumberedLines("a rewritten log line, entry ", 0, 540000);
    ASSERT_GT(text.size(), LargeFile::kSegmentBytes);
    struct Case {
        const char* name;
        std::string (*change)(const std::string& text);  // the new content; empty: only a later time
        bool reopened;
    } cases[] = {
        {"lines appended", [](const std::string& t) { return t + "appended line\n"; }, false},
        {"the same bytes with a later time", [](const std::string&) { return std::string(); }, false},
        {"the first byte changed and lines appended",
         [](const std::string& t) { return "A" + t.substr(1) + "appended line\n"; }, true},
        {"truncated and written again", [](const std::string&) { return NumberedLines("rotated ", 0, 70000); }, true},
        {"the same size, a line break moved just before the end",
         [](const std::string& t) {
             std::string u = t;
             u[u.size() - 40] = '\n';
             return u;
         },
         true},
        {"the same size, changed 3 KiB before the end",
         [](const std::string& t) {
             std::string u = t;
             u.replace(u.size() - 3000, 5, "XXXXX");
             return u;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shown s = WriteAndShowLarge(L"rewritten.log", text);
        ASSERT_NE(s.lf, nullptr);
        LargeFile& lf = *s.lf;
        CountAll(lf);
        lf.Tick();
        const std::string now = c.change(text);
        if (now.empty()) {
            HANDLE h = CreateFileW((dir / L"rewritten.log").c_str(), FILE_WRITE_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
            Later(h);
            CloseHandle(h);
        } else if (now.size() == text.size()) {
            const size_t first = std::mismatch(text.begin(), text.end(), now.begin()).first - text.begin();
            Overwrite(dir / L"rewritten.log", first, now.substr(first));
        } else {
            ASSERT_TRUE(WriteWholeFile(dir / L"rewritten.log", now));
        }
        lf.PollDisk();
        const std::string& expected = now.empty() ? text : now;
        EXPECT_EQ(lf.size, expected.size());
        EXPECT_EQ(lf.mergedSegments, c.reopened ? 0u : 1u);
        CountAll(lf);
        EXPECT_EQ(lf.KnownLineCount(), static_cast<int64_t>(std::count(expected.begin(), expected.end(), '\n')) + 1);
        // The view shows what the file holds now.
        lf.GoEnd(*s.view);
        const std::string shown = largetest::WindowText(*s.view, lf);
        EXPECT_EQ(expected.compare(expected.size() - shown.size(), shown.size(), shown), 0);
        DestroyWindows();
        ForgetDocuments();
    }
}

// A regular-expression search held inside a match until the gate opens, so that the file can be
// rewritten while it runs.
HANDLE g_gate = nullptr;
bool WaitAtGate(std::string_view, std::wstring_view) {
    if (HANDLE gate = g_gate) WaitForSingleObject(gate, 20000);
    return false;
}

// A file replaced (by renames, as a log is rotated) with one in another encoding is opened again as a
// fresh open would open it, whichever road reads it again: its encoding detected anew from its
// byte-order mark, or the encoding the user chose kept while the new file has no mark of its own. The
// view shows the new text, and Count of a regular expression finds its matches.
TEST_F(LargeWatchTest, AFileRewrittenInAnotherEncodingIsReadInItsOwn) {
    const std::string before = NumberedLines("an old entry of the UTF-8 log, number ", 0, 40000);
    const std::string after = NumberedLines("a new record that took 42 ms, number ", 0, 30000);
    auto utf16 = [](const std::string& text) {
        const std::wstring wide = ToWide(text);
        return std::string("\xFF\xFE") + std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    };
    auto cp1252 = [](const std::string& text) { return text; };  // ASCII: the same bytes
    enum class Road { kDiskPoll, kReload, kDuringSearch, kFollowed };
    const Encoding utf16Marked{kCpUtf16Le, true}, western{1252, false};
    struct Case {
        const char* name;
        Road road;
        std::optional<Encoding> opened;  // chosen by the user when opening
        std::string (*bytes)(const std::string& text);
        Encoding expected;
        std::optional<Encoding> forced;  // afterwards
    } cases[] = {
        {"seen on disk", Road::kDiskPoll, {}, +utf16, utf16Marked, {}},
        {"reloaded by File > Reload", Road::kReload, {}, +utf16, utf16Marked, {}},
        {"seen on disk while a search runs", Road::kDuringSearch, {}, +utf16, utf16Marked, {}},
        {"followed at its end", Road::kFollowed, {}, +utf16, utf16Marked, {}},
        {"the user's encoding, and a mark in the new file", Road::kDiskPoll, western, +utf16, utf16Marked, {}},
        {"the user's encoding, and no mark in the new file", Road::kDiskPoll, western, +cp1252, western, western},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shown s = WriteAndShowLarge(L"rotated.log", before, c.opened);
        ASSERT_NE(s.lf, nullptr);
        LargeFile& lf = *s.lf;
        CountAll(lf);
        // Rotated: the old file moved away (still open here), the new one moved into its place.
        ASSERT_TRUE(WriteWholeFile(dir / L"rotated.new", c.bytes(after)));
        ASSERT_TRUE(MoveFileW((dir / L"rotated.log").c_str(), (dir / L"rotated.log.1").c_str()));
        ASSERT_TRUE(MoveFileW((dir / L"rotated.new").c_str(), (dir / L"rotated.log").c_str()));
        switch (c.road) {
        case Road::kDiskPoll: lf.PollDisk(); break;
        case Road::kReload: s.frame->RunCommand(cmd::FileReload); break;
        case Road::kDuringSearch: {
            g_gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            regex::SetGiveUpHookForTests(WaitAtGate);
            SearchOptions parked;
            parked.what = "num(b)er";
            parked.mode = SearchMode::RegularExpression;
            ASSERT_TRUE(LargeFile::Find(s.frame, parked, false, true));
            ASSERT_TRUE(lf.search);
            lf.PollDisk();
            EXPECT_FALSE(lf.search);
            SetEvent(g_gate);
            regex::SetGiveUpHookForTests(nullptr);
            break;
        }
        case Road::kFollowed:
            s.frame->RunCommand(cmd::ViewMonitor);
            ASSERT_TRUE(s.doc->monitoring);
            lf.PollDisk();
            break;
        }
        EXPECT_EQ(lf.encoding, c.expected);
        EXPECT_EQ(s.doc->encoding, c.expected);
        EXPECT_EQ(lf.forced, c.forced);
        EXPECT_EQ(lf.format.unit, c.expected.codePage == kCpUtf16Le ? 2u : 1u);
        EXPECT_EQ(lf.format.dataStart, c.expected.bom ? 2u : 0u);
        lf.GoStart(*s.view);
        EXPECT_EQ(largetest::LineWithEnd(*s.view, 0), "a new record that took 42 ms, number 0\n");

        SearchOptions count;
        count.what = "took \\d+ ms, number \\d+$";
        count.mode = SearchMode::RegularExpression;
        s.frame->noticeText.clear();
        ASSERT_TRUE(LargeFile::Find(s.frame, count, false, true));
        for (int i = 0; i < 6000 && lf.search; ++i) {
            testsupport::Pump();
            Sleep(5);
        }
        ASSERT_FALSE(lf.search) << "the count did not end";
        EXPECT_EQ(s.frame->noticeText, L"30,000 matches.");
        DestroyWindows();
        ForgetDocuments();
        DeleteFileW((dir / L"rotated.log.1").c_str());
        if (g_gate) {
            CloseHandle(g_gate);
            g_gate = nullptr;
        }
    }
}

TEST_F(LargeWatchTest, AFileThatIsGoneIsMarkedAndTheMarkGoesWhenItComesBack) {
    const std::string text = NumberedLines("gone and back ", 0, 90000);
    Shown s = WriteAndShowLarge(L"gone.log", text);
    ASSERT_NE(s.lf, nullptr);
    const std::wstring path = dir / L"gone.log";
    const std::string shown = s.view->Text();
    ASSERT_TRUE(MoveFileW(path.c_str(), (dir / L"rotated.log").c_str()));
    s.lf->PollDisk();
    EXPECT_TRUE(s.doc->goneNoticed);
    EXPECT_EQ(s.view->Text(), shown);  // the last loaded window stays
    s.lf->PollDisk();
    EXPECT_TRUE(s.doc->goneNoticed);

    ASSERT_TRUE(WriteWholeFile(path, text + "back again\n"));
    s.lf->PollDisk();
    EXPECT_FALSE(s.doc->goneNoticed);
    EXPECT_EQ(s.lf->size, text.size() + 11);
    s.lf->GoEnd(*s.view);
    EXPECT_NE(s.view->Text().find("back again\n"), std::string::npos);
}

}  // namespace
