// The assistant's pieces that need no request: the review bar's geometry, the accepted replacement,
// the text routines, the outcome messages, the reading of a proposal and the hand-over of streamed
// text to the user-interface thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ai/Ai.h"
#include "ai/AiFeature.h"
#include "document/Document.h"
#include "shell/CommandTable.h"
#include "shell/Features.h"
#include "support/WindowTest.h"

namespace {

// ---- The review bar's layout, with text widths given by the test ----

int g_labelWidth = 40;  // the width of every one-line text at 96 dpi
int g_lineHeight = 16;  // the height of one line at 96 dpi

// One-line texts are g_labelWidth wide; a wrapped text is one line per "\n"-separated part.
int FakeMeasure(const std::wstring& text, int dpi, int wrapWidth) {
    if (wrapWidth == 0) return MulDiv(g_labelWidth, dpi, 96);
    int lines = 1;
    for (wchar_t c : text) lines += c == L'\n';
    return lines * MulDiv(g_lineHeight, dpi, 96);
}

struct LayoutCase {
    const char* name;
    int dpi, width, labelWidth;
    const wchar_t* summary;
    int height;
    RECT summaryRect, hintRect, accept, reject, next;
};

TEST(AiParts, ReviewBarLayoutFollowsWidthDpiAndTexts) {
    const LayoutCase cases[] = {
        // Wide: text width 1000 - 12 - 244 - 8 = 736, buttons of 76 beside the text.
        {"wide", 96, 1000, 40, L"Fixed a typo.", 47, {6, 6, 742, 22}, {6, 24, 742, 40},
         {750, 10, 826, 36}, {834, 10, 910, 36}, {918, 10, 994, 36}},
        // Narrow: the buttons go below the two lines.
        {"narrow", 96, 500, 40, L"Fixed a typo.", 79, {6, 6, 494, 22}, {6, 24, 494, 40},
         {250, 46, 326, 72}, {334, 46, 410, 72}, {418, 46, 494, 72}},
        // Five lines of summary are shown in three.
        {"five lines", 96, 1000, 40, L"a\nb\nc\nd\ne", 79, {6, 6, 742, 54}, {6, 56, 742, 72},
         {750, 26, 826, 52}, {834, 26, 910, 52}, {918, 26, 994, 52}},
        // Labels wider than 52 make the buttons wider than 76.
        {"long labels", 96, 1000, 100, L"Fixed a typo.", 47, {6, 6, 598, 22}, {6, 24, 598, 40},
         {606, 10, 730, 36}, {738, 10, 862, 36}, {870, 10, 994, 36}},
        // 144 dpi: every distance one and a half times.
        {"144 dpi", 144, 1000, 40, L"Fixed a typo.", 70, {9, 9, 613, 33}, {9, 36, 613, 60},
         {625, 15, 739, 54}, {751, 15, 865, 54}, {877, 15, 991, 54}},
        // Too narrow for the buttons: they run off the left edge, the text keeps the width.
        {"tiny", 96, 100, 40, L"x", 79, {6, 6, 94, 22}, {6, 24, 94, 40},
         {-150, 46, -74, 72}, {-66, 46, 10, 72}, {18, 46, 94, 72}},
    };
    auto same = [](const RECT& a, const RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    auto show = [](const RECT& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_labelWidth = c.labelWidth;
        SetReviewMeasureForTests(FakeMeasure, c.dpi);
        ReviewBar review;
        review.summary = c.summary;
        review.hint = L"Left: your text. Right: Claude's version.";
        const ReviewBarLayout out = ReviewBar::Layout(review, c.width);
        EXPECT_EQ(out.height, c.height);
        EXPECT_TRUE(same(out.summary, c.summaryRect)) << show(out.summary);
        EXPECT_TRUE(same(out.hint, c.hintRect)) << show(out.hint);
        EXPECT_TRUE(same(out.accept, c.accept)) << show(out.accept);
        EXPECT_TRUE(same(out.reject, c.reject)) << show(out.reject);
        EXPECT_TRUE(same(out.next, c.next)) << show(out.next);
    }
    SetReviewMeasureForTests(nullptr, 0);
}

// ---- The replacement that Accept makes ----

TEST(AiParts, ChangedMiddleKeepsWholeCharacters) {
    struct Case {
        const char* name;
        std::string before, after;
        size_t start, length;
        std::string text;
    } cases[] = {
        {"equal", "abc", "abc", 3, 0, ""},
        {"both empty", "", "", 0, 0, ""},
        {"insertion", "hello world", "hello there world", 6, 0, "there "},
        {"deletion", "hello there world", "hello world", 6, 6, ""},
        {"to empty", "abc", "", 0, 3, ""},
        {"from empty", "", "abc", 0, 0, "abc"},
        // e-acute and e-grave share their lead byte: the prefix must not end inside the character.
        {"same lead byte", "caf\xC3\xA9!", "caf\xC3\xA8!", 3, 2, "\xC3\xA8"},
        // A-macron and A-grave share their continuation byte: nor must the suffix start inside it.
        {"same continuation byte", "x\xC4\x80y", "x\xC3\x80y", 1, 2, "\xC3\x80"},
        {"repeated letters", "aaa", "aaaa", 3, 0, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Replacement r = ChangedMiddle(c.before, c.after);
        EXPECT_EQ(r.start, c.start);
        EXPECT_EQ(r.length, c.length);
        EXPECT_EQ(r.text, c.text);
        std::string applied = c.before;
        applied.replace(r.start, r.length, r.text);
        EXPECT_EQ(applied, c.after);
    }
}

// ---- Text routines ----

TEST(AiParts, TextRoutines) {
    EXPECT_EQ(CrLfToLf("a\r\nb\rc\n\r\r\n"), "a\nb\rc\n\r\n");
    struct EolCase {
        int mode;
        const char* out;
    } eols[] = {{0, "a\r\nb\r\nc\r\nd"}, {1, "a\rb\rc\rd"}, {2, "a\nb\nc\nd"}};
    for (const EolCase& c : eols) EXPECT_EQ(ToEol("a\r\nb\rc\nd", c.mode), c.out) << c.mode;
    EXPECT_EQ(ToEol("\r\r\n\n", 2), "\n\n\n");

    struct BreakCase {
        const char* in;
        bool keep;
        const char* out;
    } breaks[] = {{"abc", true, "abc\n"},  {"abc\r", true, "abc\r"},          {"", true, ""},
                  {"abc\n", true, "abc\n"}, {"abc\r\n\r\n", false, "abc"}, {"\n\n", false, ""},
                  {"abc", false, "abc"}};
    for (const BreakCase& c : breaks) EXPECT_EQ(MatchFinalBreak(c.in, c.keep), c.out) << c.in << c.keep;

    struct NoticeCase {
        const char* in;
        size_t max;
        const wchar_t* out;
    } notices[] = {
        {"  a\tb\x01" "c\x7F" "d  ", 100, L"a b c d"},
        {"line\xE2\x80\xA8next\xE2\x80\xA9" "end", 100, L"line next end"},
        {"\r\n\r\n", 10, L""},
        {"abcdef", 3, L"abc..."},
        {"abcdef", 6, L"abcdef"},
        // U+1F600 is two UTF-16 units: never cut between them.
        {"ab\xF0\x9F\x98\x80" "c", 3, L"ab..."},
        {"ab\xF0\x9F\x98\x80" "c", 4, L"ab\xD83D\xDE00..."},
        // What hides or turns text around is written out: a right-to-left override, a zero-width space,
        // a tag (two UTF-16 units) and a soft hyphen.
        {"Renamed \xE2\x80\xAEgnp.exe", 100, L"Renamed [RLO]gnp.exe"},
        {"a\xE2\x80\x8B" "b\xF3\xA0\x81\x81" "c\xC2\xAD" "d\xEF\xBB\xBF", 100, L"a[ZWSP]b[U+E0041]c[SHY]d[ZWNBSP]"},
        {"\xE2\x81\xA6x\xE2\x81\xA9", 100, L"[LRI]x[PDI]"},
    };
    for (const NoticeCase& c : notices) EXPECT_EQ(NoticeText(c.in, c.max), c.out) << c.in;

    // Found wherever they stand, also as the last character; ordinary characters with the same lead
    // bytes are not among them.
    struct HiddenCase {
        const char* text;
        bool holds;
    } hidden[] = {
        {"plain text", false},
        {"caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x94 \xEF\xBC\xA1 \xF0\x9F\x98\x80", false},  // é € — Ａ 😀
        {"\xC2\xA0no-break space", false},
        {"x\xE2\x80\xAE", true},
        {"\xE2\x80\x8Dy", true},
        {"\xD8\x9C", true},
        {"\xE1\xA0\x8E", true},
        {"\xEF\xBF\xB9", true},
        {"\xF3\xA0\x80\x81", true},
        {"\xF3\xA0\x81\xBF", true},
        {"\xF3\xA0\x82\x80", false},  // U+E0080, past the tags
        {"\xE2\x80", false},             // a cut sequence
    };
    for (const HiddenCase& c : hidden) EXPECT_EQ(HoldsHiddenCharacters(c.text), c.holds) << c.text;
}

// ---- Outcomes ----

TEST(AiParts, OutcomeMessages) {
    using claude::ErrorKind;
    using claude::State;
    const std::string longDetail(400, 'x');
    struct Case {
        State state;
        ErrorKind kind;
        int command;
        std::string detail;
        std::wstring message;
    } cases[] = {
        {State::Stopped, ErrorKind::None, 1325, "ignored", L"Stopped."},
        {State::CutOff, ErrorKind::None, 1327, "", L"The answer was cut off at its length limit, so nothing was changed."},
        {State::CutOff, ErrorKind::None, 1326, "", L"The answer was cut off at its length limit, so nothing was changed."},
        {State::CutOff, ErrorKind::None, 1325, "", L"The answer was cut off at its length limit."},
        {State::CutOff, ErrorKind::None, 1328, "", L"The answer was cut off at its length limit."},
        {State::Declined, ErrorKind::None, 1325, "No.\n", L"Claude declined this request: No."},
        {State::Declined, ErrorKind::None, 1325, "  ", L"Claude declined this request."},
        {State::Failed, ErrorKind::Unreachable, 1325, "timed out", L"Could not reach Claude: timed out"},
        {State::Failed, ErrorKind::Unreachable, 1325, "", L"Could not reach Claude."},
        {State::Failed, ErrorKind::Unreadable, 1326, "Bad data in the stream: not UTF-8",
         L"Claude's answer could not be read: Bad data in the stream: not UTF-8"},
        {State::Failed, ErrorKind::Unreadable, 1325, "", L"Claude's answer could not be read."},
        {State::Failed, ErrorKind::Incomplete, 1325, "The connection with the server was reset",
         L"Claude's answer broke off before its end: The connection with the server was reset"},
        {State::Failed, ErrorKind::Incomplete, 1325, "", L"Claude's answer broke off before its end."},
        {State::Failed, ErrorKind::Authentication, 1325, "bad key", L"Claude did not accept the API key."},
        {State::Failed, ErrorKind::Billing, 1325, "no credit", L"The Anthropic account can't pay for this: no credit"},
        {State::Failed, ErrorKind::Billing, 1325, "",
         L"The Anthropic account can't pay for this: check its credit at console.anthropic.com."},
        {State::Failed, ErrorKind::Permission, 1325, "x", L"This API key isn't allowed to do that."},
        {State::Failed, ErrorKind::NotFound, 1325, "x",
         L"This key has no model called claude-test-9. Preferences > AI chooses another."},
        {State::Failed, ErrorKind::TooLarge, 1325, "x", L"The text is too large for the API."},
        {State::Failed, ErrorKind::RateLimited, 1325, "x", L"Too many requests for now. Try again shortly."},
        {State::Failed, ErrorKind::Overloaded, 1325, "x", L"Claude is overloaded just now. Try again shortly."},
        {State::Failed, ErrorKind::Other, 1325, "boom", L"Claude reported an error: boom"},
        {State::Failed, ErrorKind::None, 1325, "", L"Claude reported an error."},
        {State::Failed, ErrorKind::Other, 1325, longDetail, L"Claude reported an error: " + std::wstring(300, L'x') + L"..."},
    };
    for (const Case& c : cases) {
        claude::Outcome outcome;
        outcome.state = c.state;
        outcome.kind = c.kind;
        outcome.detail = c.detail;
        EXPECT_EQ(OutcomeMessage(outcome, c.command, "claude-test-9"), c.message)
            << static_cast<int>(c.state) << "/" << static_cast<int>(c.kind);
    }
    claude::Outcome done;
    done.state = State::Done;
    done.inputTokens = 1234567;
    done.outputTokens = 8;
    EXPECT_EQ(UsageText(done), L"Done: 1,234,567 tokens in, 8 out.");
}

TEST(AiParts, ParseProposal) {
    const std::wstring unexpected = L"Claude's reply wasn't in the expected form, so this is the whole reply as it came.";
    std::string longSummary(600, 'y');
    struct Case {
        const char* name;
        std::string reply;
        std::string text;
        std::wstring summary;
    } cases[] = {
        {"object", R"( {"text":"a\nb","summary":"Fixed b."} )", "a\nb", L"Fixed b."},
        {"no summary", R"({"text":"a"})", "a", L"Claude's proposed changes."},
        {"empty summary", R"({"text":"a","summary":" \t"})", "a", L"Claude's proposed changes."},
        {"summary not a string", R"({"text":"a","summary":5})", "a", L"Claude's proposed changes."},
        {"control characters", R"({"text":"","summary":"one\ttwo\u0007three"})", "", L"one two three"},
        {"hidden characters in the summary", R"({"text":"a\u202eb","summary":"Renamed \u202egnp.exe"})",
         "a\xE2\x80\xAE" "b", L"Renamed [RLO]gnp.exe"},
        {"long summary", "{\"text\":\"a\",\"summary\":\"" + longSummary + "\"}", "a", std::wstring(500, L'y') + L"..."},
        {"text a number", R"({"text":42,"summary":"x"})", R"({"text":42,"summary":"x"})", unexpected},
        {"not json", "Here you go: fixed.", "Here you go: fixed.", unexpected},
        {"text after the value", R"({"text":"a"} extra)", R"({"text":"a"} extra)", unexpected},
        {"array", R"(["a"])", R"(["a"])", unexpected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        std::wstring summary;
        ParseProposal(c.reply, text, summary);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(summary, c.summary);
    }
}

// ---- The hand-over of streamed text ----

class AiHandOver : public testsupport::WindowTest {
protected:
    void TearDown() override {
        DestroyWindows();
        ForgetDocuments();
    }
};

// A thousand pieces before the user-interface thread runs ask for one message, and one ShowProgress
// takes them all; characters are counted, not bytes.
TEST_F(AiHandOver, BurstPostsOnceAndIsTakenWhole) {
    Frame* frame = NewFrameWithUntitled(UiMode::Simple);
    ASSERT_NE(frame, nullptr);
    AiState& state = AiStateFor(frame);
    state.job = std::make_unique<Job>();
    Job& job = *state.job;
    int posts = 0;
    for (int i = 0; i < 1000; ++i) QueuePiece(job, i % 2 ? "\xC3\xA9" : "\xF0\x9F\x98\x80", [&] { return ++posts, true; });
    EXPECT_EQ(posts, 1);
    ShowProgress(frame, state);
    EXPECT_EQ(job.received.size(), 3000u);
    EXPECT_TRUE(job.pending.empty());
    EXPECT_FALSE(job.posted);
    EXPECT_EQ(frame->noticeText, L"1,000 characters received. Esc stops");

    // A failed post is tried again with the next piece.
    QueuePiece(job, "a", [&] { return ++posts, false; });
    QueuePiece(job, "b", [&] { return ++posts, true; });
    QueuePiece(job, "c", [&] { return ++posts, true; });
    EXPECT_EQ(posts, 3);

    // Progress notices wait for the hold; the text is still taken.
    job.noticeHold = GetTickCount64() + 60000;
    frame->Notify(L"held", 5000);
    ShowProgress(frame, state);
    EXPECT_EQ(frame->noticeText, L"held");
    EXPECT_EQ(job.received.size(), 3003u);
}

// A worker that receives faster than the window takes waits while a quarter of a megabyte is pending,
// so a busy window never holds the answer a second time; what it takes comes whole and in order.
TEST_F(AiHandOver, AWorkerWaitsWhileTheWindowHasNotTakenItsText) {
    Frame* frame = NewFrameWithUntitled(UiMode::Simple);
    ASSERT_NE(frame, nullptr);
    AiState& state = AiStateFor(frame);
    state.job = std::make_unique<Job>();
    Job& job = *state.job;
    const size_t pieceSize = 64u << 10;
    const int pieces = 64;  // 4 MiB
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < pieces; ++i) QueuePiece(job, std::string(pieceSize, static_cast<char>('a' + i % 26)), [] { return true; });
        done = true;
    });
    // The window comes only when the worker has ended or waits for it.
    size_t most = 0;
    while (job.received.size() < pieceSize * pieces) {
        for (;;) {
            std::lock_guard<std::mutex> lock(job.mutex);
            if (done || job.waitingForRoom) {
                most = std::max(most, job.pending.size());
                break;
            }
        }
        if (!TakePending(state)) std::this_thread::yield();
    }
    worker.join();
    EXPECT_LT(most, kPendingLimit + pieceSize);
    std::string sent;
    for (int i = 0; i < pieces; ++i) sent.append(pieceSize, static_cast<char>('a' + i % 26));
    EXPECT_TRUE(job.received == sent);

    // Cancelled, it waits no more.
    job.cancel.Abort();
    for (int i = 0; i < 8; ++i) QueuePiece(job, std::string(pieceSize, 'z'), [] { return true; });
    EXPECT_EQ(job.pending.size(), 8 * pieceSize);
}

// ---- A review ended by closing one of its documents ----

// Whether each document the parts after the assistant heard of was still open then.
std::vector<bool> g_heardOpen;

class ListeningPart final : public WindowPart {
public:
    void DocumentClosed(Document* doc, bool) override {
        const auto& open = OpenDocuments();
        g_heardOpen.push_back(std::any_of(open.begin(), open.end(), [doc](const auto& d) { return d.get() == doc; }));
    }
};

class Listening final : public Feature {
public:
    const char* Name() const override { return "listening"; }
    std::unique_ptr<WindowPart> Attach(WindowHost&) override { return MakePart<ListeningPart>(); }
};

// The window's features are the assistant and a listener registered after it.
class AiReviewClosing : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        g_heardOpen.clear();
        registry_.Add(MakeAiFeature());
        registry_.Add(std::make_unique<Listening>());
        SwapFeaturesForTests(&registry_);
    }
    void TearDown() override {
        DestroyWindows();
        SwapFeaturesForTests(nullptr);
        ForgetDocuments();
    }
    FeatureRegistry registry_;
};

// Closing the proposal's tab ends the review, and the review's comparison closes that same tab on the
// way: the parts asked after the assistant hear of the document only while it is still open.
TEST_F(AiReviewClosing, PartsAfterTheAssistantHearOnlyOfOpenDocuments) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    Document* doc = ShowMarked(frame, "text", "teh cat\n");
    Job job;
    job.command = cmd::AIFix;
    job.doc = doc;
    job.docId = doc->id;
    job.rangeEnd = ActiveView(frame).Call(SCI_GETLENGTH);
    ShowProposal(frame, AiStateFor(frame), job, doc, "the cat\n", L"Fixed a typo.");
    ASSERT_TRUE(ext::AiReviewing(frame));
    Document* proposed = ext::AiStateOf(frame)->review.proposed;
    const int pane = frame->TabIndexOf(1, proposed) >= 0 ? 1 : 0;
    ASSERT_GE(frame->TabIndexOf(pane, proposed), 0);

    EXPECT_TRUE(frame->CloseTab(pane, frame->TabIndexOf(pane, proposed), false));
    EXPECT_FALSE(ext::AiReviewing(frame));
    EXPECT_FALSE(doc->locked);
    ASSERT_FALSE(g_heardOpen.empty());
    EXPECT_EQ(std::count(g_heardOpen.begin(), g_heardOpen.end(), false), 0);
}

}  // namespace
