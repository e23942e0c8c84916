// Going to a place in a large file: the Go to Offset and Go To Line prompts with their readings of what
// was typed, a line beyond the counted part reached by the tick once the count gets there, the line
// scan across its chunks, and going to a time in logs that pass midnight, against awk's answers.
#include "large/LargeTestSupport.h"

#include <sstream>
#include <vector>

#include "dialogs/Dialogs.h"
#include "languages/LogLines.h"
#include "shell/CommandTable.h"

namespace {

using largetest::Shown;
using testsupport::NumberedLines;

// The prompt as the test answers it.
struct PromptSeen {
    std::wstring title, text, initial;
    std::wstring answer;
    bool ok = true;
    int count = 0;
};
PromptSeen* g_prompt = nullptr;

const dialogs::Hooks& PromptHooks() {
    static const dialogs::Hooks hooks = [] {
        dialogs::Hooks h;
        h.prompt = [](HWND, const std::wstring& title, const std::wstring& text, std::wstring& value) {
            ++g_prompt->count;
            g_prompt->title = title;
            g_prompt->text = text;
            g_prompt->initial = value;
            value = g_prompt->answer;
            return g_prompt->ok;
        };
        return h;
    }();
    return hooks;
}

class LargeGoToTest : public largetest::LargeWindowTest {
protected:
    PromptSeen prompt;

    void SetUp() override {
        LargeWindowTest::SetUp();
        g_prompt = &prompt;
        dialogs::SetHooksForTests(&PromptHooks());
    }
    void TearDown() override {
        LargeWindowTest::TearDown();
        dialogs::SetHooksForTests(nullptr);
        g_prompt = nullptr;
    }

    // Answers the next prompt with the text and runs the command.
    void Answer(Shown& s, int id, const std::wstring& text) {
        prompt.answer = text;
        EXPECT_TRUE(LargeFile::Command(s.frame, id));
    }
    static uint64_t CaretOffset(Shown& s) { return s.lf->OffsetOf(*s.view, s.view->Call(SCI_GETCURRENTPOS)); }
    static int64_t CaretColumn(Shown& s) { return s.view->Call(SCI_GETCOLUMN, s.view->Call(SCI_GETCURRENTPOS)) + 1; }
};

TEST_F(LargeGoToTest, GoToOffsetReadsDecimalHexAndClampsToTheFile) {
    const std::string text = NumberedLines("offset line ", 0, 100000);
    Shown s = WriteAndShowLarge(L"offsets.txt", text);
    ASSERT_NE(s.lf, nullptr);
    struct Case {
        const wchar_t* typed;
        uint64_t offset;
    } cases[] = {
        {L"0x1F0", 496},         {L"0755", 755},    {L"abc", 0},           {L"  +1000", 1000},
        {L"-5", text.size()},    {L"999999999999999", text.size()},      {L"0X10", 16},
        {L"1500000", 1500000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.typed));
        const uint64_t before = CaretOffset(s);
        Answer(s, cmd::SearchGoToOffset, c.typed);
        EXPECT_EQ(prompt.title, L"Go to Offset");
        EXPECT_EQ(prompt.text, L"Byte offset in the file (decimal, or hex like 0x1F0):");
        EXPECT_EQ(prompt.initial, std::to_wstring(before));
        EXPECT_EQ(CaretOffset(s), c.offset);
    }
    // Cancelled: nothing moves.
    prompt.ok = false;
    Answer(s, cmd::SearchGoToOffset, L"0");
    EXPECT_EQ(CaretOffset(s), 1500000u);
}

TEST_F(LargeGoToTest, GoToOffsetInUtf16LandsOnTheUnitBelow) {
    std::string text = "\xFF\xFE";
    for (char c : NumberedLines("wide line ", 0, 60000)) text += {c, '\0'};
    Shown s = WriteAndShowLarge(L"wide.txt", text);
    ASSERT_NE(s.lf, nullptr);
    ASSERT_EQ(s.lf->format.unit, 2u);
    for (const auto& [typed, offset] : std::vector<std::pair<std::wstring, uint64_t>>{
             {L"497", 496}, {L"0x1F0", 496}, {L"0x1F1", 496}, {L"3", 2}, {L"1", 2}, {L"0", 2}}) {
        SCOPED_TRACE(ToUtf8(typed));
        Answer(s, cmd::SearchGoToOffset, typed);
        EXPECT_EQ(CaretOffset(s), offset);  // the byte-order mark is never a place
    }
}

TEST_F(LargeGoToTest, GoToLineReadsLineAndColumnAndCountsFromTheEnd) {
    const std::string text = NumberedLines("a counted line, number ", 0, 100000);
    Shown s = WriteAndShowLarge(L"lines.txt", text);
    ASSERT_NE(s.lf, nullptr);
    CountAll(*s.lf);
    struct Case {
        const wchar_t* typed;
        uint64_t line;
        int64_t column;
    } cases[] = {
        {L"120:7", 120, 7}, {L"120:", 120, 1}, {L"120", 120, 1}, {L" 90000 : 3", 90000, 1},
        {L"-1", 100001, 1}, {L"-2", 100000, 1},  {L"0", 1, 1},   {L"99999999", 100001, 1},
        {L"50000:999", 50000, 29},  // past the line's end: its end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.typed));
        Answer(s, cmd::SearchGoTo, c.typed);
        EXPECT_EQ(prompt.title, L"Go To Line");
        EXPECT_EQ(prompt.text, L"Line number (1 - 100,001). Use line:column to jump to a column:");
        EXPECT_EQ(s.lf->LineAt(CaretOffset(s)), c.line);
        EXPECT_EQ(CaretColumn(s), c.column);
        EXPECT_EQ(s.lf->pendingLine, 0u);
    }
    // The initial value is the caret's line; text that is no number goes nowhere.
    Answer(s, cmd::SearchGoTo, L"77");
    Answer(s, cmd::SearchGoTo, L"seventy");
    EXPECT_EQ(prompt.initial, L"77");
    EXPECT_EQ(s.lf->LineAt(CaretOffset(s)), 77u);

    // The command line's line goes through the same road; another document is not for large-file mode.
    EXPECT_TRUE(LargeFile::GoToLine(s.frame, 4321, 2));
    EXPECT_EQ(s.lf->LineAt(CaretOffset(s)), 4321u);
    EXPECT_EQ(CaretColumn(s), 2);
    s.frame->RunCommand(cmd::FileNew);
    EXPECT_FALSE(LargeFile::GoToLine(s.frame, 3, 0));
}

TEST_F(LargeGoToTest, ALineBeyondTheCountWaitsAndTheTickGoesThere) {
    const std::string text = NumberedLines("a waiting line, number ", 0, 80000);
    Shown s = WriteAndShowLarge(L"waiting.txt", text);
    ASSERT_NE(s.lf, nullptr);
    LargeFile& lf = *s.lf;
    // Counted again from scratch and not merged yet: no line beyond the first is known.
    lf.StartCounting(0);
    WaitForCounters(lf);
    ASSERT_FALSE(lf.CountingComplete());
    const uint64_t start = CaretOffset(s);

    // Counted from the end: the line is known once the whole file is counted.
    Answer(s, cmd::SearchGoTo, L"-2:5");
    EXPECT_NE(prompt.text.find(L"Line number (lines are still being counted: "), std::wstring::npos);
    EXPECT_EQ(s.frame->noticeText, L"Line -2 isn't counted yet: Orvane goes there when the line count gets that far.");
    EXPECT_EQ(CaretOffset(s), start);
    lf.Tick();  // merges the count and goes on to the waiting line
    EXPECT_EQ(lf.pendingFromEnd, 0);
    EXPECT_EQ(CaretOffset(s), text.find("a waiting line, number 79999\n") + 4);

    lf.StartCounting(0);
    WaitForCounters(lf);
    ASSERT_FALSE(lf.CountingComplete());
    const uint64_t there = CaretOffset(s);
    Answer(s, cmd::SearchGoTo, L"-1");
    EXPECT_EQ(lf.pendingFromEnd, -1);
    Answer(s, cmd::SearchGoTo, L"60000:5");  // takes the place of the one that waited
    EXPECT_EQ(lf.pendingFromEnd, 0);
    EXPECT_EQ(s.frame->noticeText,
              L"Line 60,000 isn't counted yet: Orvane goes there when the line count gets that far.");
    EXPECT_EQ(lf.pendingLine, 60000u);
    EXPECT_EQ(CaretOffset(s), there);

    lf.Tick();  // merges the count and goes on to the waiting line
    EXPECT_EQ(lf.pendingLine, 0u);
    EXPECT_EQ(CaretOffset(s), text.find("a waiting line, number 59999\n") + 4);
    EXPECT_EQ(CaretColumn(s), 5);
}

// The starts of the lines of the bytes (CR, LF and CR LF breaks) from the first start at or after from.
std::vector<uint64_t> LineStarts(const std::string& bytes, uint64_t from, uint64_t to) {
    std::vector<uint64_t> starts;
    uint64_t p = 0;
    while (p < bytes.size()) {
        if (p >= from && p < to) starts.push_back(p);
        const size_t b = bytes.find_first_of("\r\n", p);
        if (b == std::string::npos) break;
        p = b + 1 + (bytes[b] == '\r' && b + 1 < bytes.size() && bytes[b + 1] == '\n');
    }
    return starts;
}

TEST_F(LargeGoToTest, ScanLinesCrossesItsChunksAndLinesLongerThanOne) {
    const uint64_t chunk = LargeFile::kScanChunk;
    // A CR LF split by the first chunk's end, a CR alone as the second chunk's last byte, a line of
    // 600 KiB, empty lines, and a last line without a break.
    std::string text = NumberedLines("short ", 0, 1000);
    text += std::string(chunk - 1 - text.size(), 'a') + "\r\n";
    text += NumberedLines("middle ", 0, 2000);
    const uint64_t second = text.size() - text.size() % chunk + chunk;
    text += std::string(second + chunk - 1 - text.size(), 'b') + "\r" + "after the lone CR\n";
    text += std::string(600 << 10, 'L') + "\n\n\r\n";
    text += NumberedLines("tail ", 0, 30000) + "no break at the end";
    Shown s = WriteAndShowLarge(L"scan.txt", text);
    ASSERT_NE(s.lf, nullptr);

    struct Case {
        const char* name;
        uint64_t from, to;
    } cases[] = {
        {"all of it", 0, UINT64_MAX},
        {"from the middle of a line", 10, UINT64_MAX},
        {"from between the CR and LF at the chunk's end", chunk, UINT64_MAX},
        {"from inside the long line to before the tail", text.find('L') + 5000, text.find("tail 100\n")},
        {"nothing after the end", text.size(), UINT64_MAX},
        {"an empty range", 4000, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint64_t> starts;
        std::vector<std::string> heads;
        s.lf->ScanLines(c.from, c.to, [&](uint64_t start, std::string_view head) {
            starts.push_back(start);
            heads.emplace_back(head);
            return false;
        });
        const std::vector<uint64_t> expected = LineStarts(text, c.from, std::min<uint64_t>(c.to, text.size()));
        ASSERT_EQ(starts, expected);
        for (size_t i = 0; i < starts.size(); ++i) {
            const size_t end = std::min(text.find_first_of("\r\n", starts[i]), text.size());
            ASSERT_EQ(heads[i], text.substr(starts[i], std::min<size_t>(end - starts[i], 1024))) << starts[i];
        }
    }
    // The test stops the scan.
    int calls = 0;
    s.lf->ScanLines(0, UINT64_MAX, [&](uint64_t, std::string_view) { return ++calls == 3; });
    EXPECT_EQ(calls, 3);
}

TEST_F(LargeGoToTest, GoToStampPassesMidnightAsAwkRollsItForward) {
    const std::string log = testsupport::ReadBuiltFixture(L"stamps", L"midnight.log");
    std::istringstream targets(testsupport::ReadBuiltFixture(L"stamps", L"midnight.targets"));
    std::istringstream range(testsupport::ReadBuiltFixture(L"stamps", L"midnight.range"));
    Shown s = WriteAndShowLarge(L"midnight.log", log);
    ASSERT_NE(s.lf, nullptr);

    int64_t firstMs = 0, lastMs = 0;
    ASSERT_TRUE(range >> firstMs >> lastMs);
    logs::Stamp first, last;
    ASSERT_TRUE(s.lf->StampRange(first, last));
    EXPECT_EQ(first, (logs::Stamp{firstMs, false}));
    EXPECT_EQ(last, (logs::Stamp{lastMs, false}));

    int64_t target = 0, expected = 0;
    int cases = 0;
    while (targets >> target >> expected) {
        SCOPED_TRACE(target);
        ++cases;
        const bool found = s.lf->GoToStamp(s.frame, *s.view, logs::Stamp{target, false});
        EXPECT_EQ(found, expected >= 0);
        if (expected >= 0) {
            EXPECT_EQ(CaretOffset(s), static_cast<uint64_t>(expected));
        } else {
            // No time at or after the target: the end of the file.
            EXPECT_EQ(s.lf->entries.back().offset + s.lf->entries.back().length, log.size());
            EXPECT_NE(s.view->Text().find("entry 69999 of"), std::string::npos);
        }
    }
    EXPECT_GT(cases, 5);
}

TEST_F(LargeGoToTest, AFileWithoutStampsHasNoTimes) {
    Shown s = WriteAndShowLarge(L"plain.log", NumberedLines("no time here, line ", 0, 80000));
    ASSERT_NE(s.lf, nullptr);
    logs::Stamp first, last;
    EXPECT_FALSE(s.lf->StampRange(first, last));
    const uint64_t before = CaretOffset(s);
    EXPECT_FALSE(s.lf->GoToStamp(s.frame, *s.view, logs::Stamp{1000, false}));
    EXPECT_EQ(CaretOffset(s), before);
    uint64_t pos = 0;
    EXPECT_FALSE(s.lf->StampAfter(0, s.lf->size, nullptr, pos, first));
}

}  // namespace
