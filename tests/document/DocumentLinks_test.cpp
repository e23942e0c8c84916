// Saving a document opened through a link: the file the link leads to is replaced (with its backup
// copy and temporary file beside it, its attributes kept), the link stays a link and the document
// keeps the path the user opened; a save cut short leaves the target's old text; a link that leads
// nowhere is refused, not replaced.
#include "document/Document.h"

#include <gtest/gtest.h>

#include <Scintilla.h>

#include "base/FileIdentity.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/EditorView.h"
#include "document/Languages.h"
#include "support/TestSupport.h"

namespace {

// Follows a link as any open does, so given a link's path it returns the text of the target.
std::string Bytes(const std::wstring& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

// Replaces the whole text through the editing control. The lease ends with this function, so the
// document is free again when the caller saves it. SCI_SETTEXT reads up to the first NUL, so the
// text must not contain one.
void Edit(Document& doc, const std::string& text) {
    HostLease lease(doc);
    lease.View().Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str()));
}

class DocumentLinks : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(testsupport::RegisterEditingControl());
        // The refusal test compares an English message word for word.
        LoadTranslations(L"en");
        Languages::Load();
    }
    void SetUp() override {
        ResetSettings();
        SetSaveWriteLimiterForTests(nullptr);
    }
    // The limiter outlives a test, so it is cleared here too in case a test ends before its own
    // reset.
    void TearDown() override { SetSaveWriteLimiterForTests(nullptr); }
};

// Returns how many bytes of the next piece may be written. For a piece of 23 bytes the first call
// allows min(23, 4) = 4; the next, with 4 written, allows 0, which makes the save fail.
size_t FailAfterFour(uint64_t written, size_t piece) { return written >= 4 ? 0 : std::min<size_t>(piece, 4); }

TEST_F(DocumentLinks, SavingALinkWritesItsTarget) {
    const std::wstring root = testsupport::LinkFolder(L"DocumentSaveThroughLink");
    const std::wstring link = root + L"\\proj\\flink.txt";
    const std::wstring target = root + L"\\outside\\flink.txt";
    struct Case {
        const char* name;
        bool safeSave, backup;
    };
    const Case cases[] = {
        {"safe save with a backup copy", true, true},
        {"safe save", true, false},
        {"written in place", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp resets the settings once per test, not per case, so each pass sets both.
        TheSettings.SafeSave = c.safeSave;
        TheSettings.BackupOnSave = c.backup;
        DeleteFileW((target + L".bak").c_str());
        // The target's attributes become what a save of the target itself leaves them.
        ASSERT_TRUE(WriteWholeFile(target, "old text\n"));
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN);
        std::wstring error;
        auto direct = Document::Open(target, {}, error);
        ASSERT_TRUE(direct) << ToUtf8(error);
        ASSERT_TRUE(direct->Save(target, error)) << ToUtf8(error);
        // Measured after a direct save, not spelled out: the save through the link must leave the
        // same bits, whichever they are.
        const DWORD attributes = GetFileAttributesW(target.c_str());
        // With backups on, the direct save has just made this copy. Removing it ensures that the
        // one checked below comes from the save through the link.
        DeleteFileW((target + L".bak").c_str());
        auto doc = Document::Open(link, {}, error);
        ASSERT_TRUE(doc) << ToUtf8(error);
        Edit(*doc, "new text\n");
        ASSERT_TRUE(doc->Save(link, error)) << ToUtf8(error);

        EXPECT_EQ(Bytes(target), "new text\n");
        // Had the save put a plain file in the link's place, the path would resolve to the link's
        // own name.
        EXPECT_TRUE(EqualsNoCase(FinalPath(link), target)) << "the link is still a link";
        EXPECT_EQ(doc->path, FullPath(link)) << "the document keeps the path it was opened by";
        EXPECT_FALSE(doc->modified);
        EXPECT_EQ(GetFileAttributesW(target.c_str()), attributes);
        // Must follow the comparison above. Windows can refuse to overwrite a hidden file, and the
        // target is written again below and in the next case.
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(FileExists(target + L".bak"), c.backup);
        if (c.backup) EXPECT_EQ(Bytes(target + L".bak"), "old text\n");
        EXPECT_FALSE(FileExists(link + L".bak")) << "the copy lies beside the file it copies";
        EXPECT_FALSE(FileExists(link + L".orvane-tmp"));
        EXPECT_FALSE(FileExists(target + L".orvane-tmp"));
        // What is written beside the link's target is what the link reads.
        ASSERT_TRUE(WriteWholeFile(target, "changed beside\n"));
        // A plain copy in the link's place would still read "new text\n".
        EXPECT_EQ(Bytes(link), "changed beside\n");
    }
}

TEST_F(DocumentLinks, ACutSaveLeavesTheTargetsOldText) {
    const std::wstring root = testsupport::LinkFolder(L"DocumentCutSave");
    const std::wstring link = root + L"\\proj\\flink.txt";
    const std::wstring target = root + L"\\outside\\flink.txt";
    ASSERT_TRUE(WriteWholeFile(target, "old text\n"));
    // Needed for the old text to survive: a write in place may leave part of the new text in the
    // target.
    TheSettings.SafeSave = true;
    std::wstring error;
    auto doc = Document::Open(link, {}, error);
    ASSERT_TRUE(doc) << ToUtf8(error);
    Edit(*doc, "a much longer new text\n");
    SetSaveWriteLimiterForTests(&FailAfterFour);
    EXPECT_FALSE(doc->Save(link, error));
    SetSaveWriteLimiterForTests(nullptr);
    EXPECT_EQ(Bytes(target), "old text\n");
    EXPECT_TRUE(EqualsNoCase(FinalPath(link), target));
    EXPECT_FALSE(FileExists(target + L".orvane-tmp"));
    EXPECT_FALSE(FileExists(link + L".orvane-tmp"));
}

TEST_F(DocumentLinks, ALinkThatLeadsNowhereIsRefused) {
    const std::wstring root = testsupport::LinkFolder(L"DocumentSaveNowhere");
    const std::wstring link = root + L"\\proj\\gone.txt";
    for (const bool safe : {true, false}) {
        SCOPED_TRACE(safe ? "safe save" : "written in place");
        TheSettings.SafeSave = safe;
        // Made from bytes, the document has no path yet, so the last check shows that a refused
        // save doesn't give it one.
        auto doc = Document::FromBytes("text\n", nullptr);
        std::wstring error;
        EXPECT_FALSE(doc->Save(link, error));
        // Compares the first line only; without a line break, find returns npos and substr keeps
        // the whole message.
        EXPECT_EQ(error.substr(0, error.find(L'\n')),
                  L"gone.txt is a link to a file that can't be found, so it was left as it is.");
        EXPECT_TRUE(UnresolvableEntry(link)) << "the link is as it was";
        // This file would appear if a save had followed the link and created what it names.
        EXPECT_FALSE(FileExists(root + L"\\nothing-here.txt"));
        EXPECT_TRUE(doc->path.empty());
    }
}

}  // namespace
