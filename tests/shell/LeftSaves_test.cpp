// The start's offer of what a save of an ended run left: each left temporary file is offered back, to
// be opened, kept or removed as the user answers; nothing is removed unasked, and a question closed
// without an answer comes again at the next start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/SafeWrite.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "document/Document.h"
#include "shell/App.h"
#include "shell/Frame.h"
#include "shell/LeftSaves.h"
#include "shell/SaveDialogs.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

struct Asked {
    std::wstring instruction, content;
    std::vector<std::wstring> buttons;
};
std::vector<Asked> g_asked;
int g_answer = -1;

bool StopWhenWritten(SaveStep step, const std::wstring&) { return step == SaveStep::kTemporaryWritten; }

class LeftSavesTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        SetSaveJournalFolder(temp_ / L"saving");
        g_asked.clear();
        savedlg::CurrentHooks().ask = [](HWND, const std::wstring& instruction, const std::wstring& content,
                                         const std::vector<std::wstring>& buttons, int) {
            g_asked.push_back({instruction, content, buttons});
            return g_answer;
        };
    }
    void TearDown() override {
        SetSaveStopperForTests(nullptr);
        SetSaveJournalFolder(L"");
        DestroyWindows();
        savedlg::ResetHooks();
        ForgetDocuments();
    }

    // A save of the file stopped, as an ended process stops it, once the new text was in its
    // temporary file; the temporary file's path.
    std::wstring CutSave(const std::wstring& path) {
        EXPECT_TRUE(WriteWholeFile(path, "old text\n"));
        SetSaveStopperForTests(StopWhenWritten);
        EXPECT_FALSE(WriteWholeFileSafely(path, "new text\n"));
        SetSaveStopperForTests(nullptr);
        const std::vector<LeftSave> left = FindLeftSaves();
        EXPECT_EQ(left.size(), 1u);
        return left.empty() ? std::wstring() : left[0].temporary;
    }

    testsupport::TempDir temp_;
};

TEST_F(LeftSavesTest, EachLeftTemporaryFileIsOfferedAndDealtWithAsAnswered) {
    struct Case {
        const char* name;
        int answer;
        bool opened;        // a tab shows the temporary file
        bool temporaryStays;
        bool offeredAgain;  // at the next start
    };
    const Case cases[] = {
        {"open it", 0, true, true, false},
        {"keep it", 1, false, true, false},
        {"remove it", 2, false, false, false},
        {"closed without an answer", -1, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
        const std::wstring path = temp_ / L"notes.txt";
        const std::wstring temporary = CutSave(path);
        ASSERT_FALSE(temporary.empty());
        g_asked.clear();
        g_answer = c.answer;
        OfferLeftSaves(*frame);
        ASSERT_EQ(g_asked.size(), 1u);
        EXPECT_EQ(g_asked[0].instruction, L"Saving notes.txt did not finish.");
        EXPECT_EQ(g_asked[0].content, L"The text being saved is in " + temporary +
                                          L". The file itself still holds the text from before that save.");
        EXPECT_EQ(g_asked[0].buttons, (std::vector<std::wstring>{L"&Open it", L"&Keep it", L"&Remove it"}));
        bool shown = false;
        for (Document* doc : frame->OpenDocs()) shown = shown || EqualsNoCase(doc->path, temporary);
        EXPECT_EQ(shown, c.opened);
        EXPECT_EQ(FileExists(temporary), c.temporaryStays);
        EXPECT_EQ(FindLeftSaves().size(), c.offeredAgain ? 1u : 0u);
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(path, bytes));
        EXPECT_EQ(bytes, "old text\n") << "the file itself is never touched";
        for (const LeftSave& left : FindLeftSaves()) ForgetLeftSave(left);
        DestroyWindows();
        ForgetDocuments();
        DeleteFileW(temporary.c_str());
    }
}

}  // namespace
