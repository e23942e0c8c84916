// A process in which the editing control cannot be made (here: its window class is never registered,
// as when no desktop or display answers). Every document operation must fail with a message that
// says so, never call through the missing control.
#include <gtest/gtest.h>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Languages.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

namespace {

class NoEditingControlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        LoadTranslations(L"en");
        Languages::Load();
    }
    void SetUp() override { ResetSettings(); }
    TempDir dir;
};

// Once any case of a program registered the control's window classes, they stay for the process.
ORVANE_OWN_PROCESS(NoEditingControlTest, "the editing control's window classes must never have been registered");

const wchar_t kNoControl[] = L"No editing control could be created.";

}  // namespace

TEST_F(NoEditingControlTest, ViewWithoutControlAnswersNothing) {
    EditorView view;
    EXPECT_FALSE(view.Create(nullptr, 1, false));
    EXPECT_EQ(view.Call(SCI_GETLENGTH), 0);
    EXPECT_EQ(view.Text(), "");
    EXPECT_EQ(view.LineText(0), "");
    EXPECT_EQ(WorkerHost().Call(SCI_GETDOCPOINTER), 0);
}

TEST_F(NoEditingControlTest, DocumentOperationsFailWithTheReason) {
    std::wstring path = dir / L"notes.txt";
    ASSERT_TRUE(WriteWholeFile(path, "kept as it is\n"));
    std::wstring error;
    EXPECT_FALSE(Document::Open(path, {}, error));
    EXPECT_EQ(error, kNoControl);

    // Documents made without the control hold no text: saving one must not write an empty file over
    // the target, and reloading must not pretend to have read it.
    auto doc = Document::FromBytes("text", nullptr);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->Utf8Text(), "");
    std::string bytes;
    EXPECT_FALSE(doc->EncodedText(bytes));
    for (bool safe : {true, false}) {
        TheSettings.SafeSave = safe;
        error.clear();
        EXPECT_FALSE(doc->Save(path, error));
        EXPECT_EQ(error, kNoControl);
        std::string onDisk;
        ASSERT_TRUE(ReadWholeFile(path, onDisk));
        EXPECT_EQ(onDisk, "kept as it is\n");
    }
    doc->path = path;
    error.clear();
    EXPECT_FALSE(doc->Reload(std::nullopt, error));
    EXPECT_EQ(error, kNoControl);
    auto untitled = Document::NewUntitled(1);
    EXPECT_EQ(untitled->Utf8Text(), "");
}
