// The application record's documents: ids, untitled numbers, finding open documents by path, turning
// paths into documents, releasing them, and the mode a file asks for.
#include "shell/App.h"

// GoogleTest includes io.h, whose POSIX name `access` clashes with the accessibility namespace of the
// window bars: io.h's declaration gets another name here.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include <scintilla/Scintilla.h>

#include "base/Settings.h"
#include "base/Text.h"
#include "document/Languages.h"
#include "shell/Session.h"
#include "support/TestSupport.h"

namespace {

class AppTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(testsupport::RegisterEditingControl());
        Languages::Load();
    }
    void SetUp() override { ResetSettings(); }
    void TearDown() override {
        OpenDocuments().clear();
        TheApp.nextDocId = 1;
    }

    Document* Untitled(int number) {
        return TheApp.AddDoc(Document::NewUntitled(number));
    }

    testsupport::TempDir temp_;
};

TEST_F(AppTest, IdsAndUntitledNumbers) {
    Document* one = TheApp.NewUntitled();
    Document* two = TheApp.NewUntitled();
    EXPECT_EQ(one->untitledNumber, 1);
    EXPECT_EQ(two->untitledNumber, 2);
    EXPECT_EQ(two->id, one->id + 1);

    // Numbers 1 and 3 open: the next is 2, then 4.
    OpenDocuments().clear();
    Untitled(1);
    Untitled(3);
    EXPECT_EQ(TheApp.NextUntitledNumber(), 2);
    Document* taken = TheApp.NewUntitled();
    EXPECT_EQ(taken->untitledNumber, 2);
    EXPECT_EQ(TheApp.NextUntitledNumber(), 4);
    // A document with a path does not hold its number; ids are never given twice.
    Document* named = Untitled(4);
    named->path = L"C:\\w\\x.txt";
    EXPECT_EQ(TheApp.NextUntitledNumber(), 4);
    EXPECT_GT(named->id, taken->id);
}

TEST_F(AppTest, FindsOpenDocumentsIgnoringCase) {
    Document* doc = Untitled(0);
    doc->path = L"C:\\Work\\a.txt";
    EXPECT_EQ(TheApp.FindDoc(L"c:\\work\\A.TXT"), doc);
    EXPECT_EQ(TheApp.FindDoc(L"C:\\Work\\a.txt"), doc);
    EXPECT_EQ(TheApp.FindDoc(L"C:\\Work\\a.tx"), nullptr);
    // Untitled documents have no path to find them by.
    Untitled(1);
    EXPECT_EQ(TheApp.FindDoc(L""), nullptr);
}

TEST_F(AppTest, TurningPathsIntoDocuments) {
    const std::wstring file = temp_ / L"notes.md";
    ASSERT_TRUE(WriteWholeFile(file, "# Notes\r\n"));
    OpenRequest request;
    request.path = file;
    std::wstring error;
    Document* doc = TheApp.OpenPath(request, error);
    ASSERT_NE(doc, nullptr) << std::string(ToUtf8(error));
    EXPECT_EQ(doc->path, FullPath(file));
    EXPECT_EQ(doc->Utf8Text(), "# Notes\r\n");
    EXPECT_EQ(doc->preferredMode, UiMode::Simple);  // "md" is in the Simple list

    // The same file in another spelling is the open document; nothing of the request applies.
    std::wstring upper = file;
    CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    request.path = upper;
    request.readOnly = true;
    EXPECT_EQ(TheApp.OpenPath(request, error), doc);
    EXPECT_FALSE(doc->readOnly);
    EXPECT_EQ(OpenDocuments().size(), 1u);

    // A missing file in an existing folder is a new document with that path and no error.
    error.clear();
    request = OpenRequest{};
    request.path = temp_ / L"later.cpp";
    Document* fresh = TheApp.OpenPath(request, error);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(fresh->untitledNumber, 0);
    EXPECT_FALSE(FileExists(request.path));
    ASSERT_NE(fresh->language, nullptr);
    EXPECT_EQ(fresh->language->id, "cpp");
    EXPECT_EQ(fresh->preferredMode, UiMode::Advanced);

    // A folder, and a file in a missing folder, are refused with their reasons.
    request.path = temp_.Path();
    EXPECT_EQ(TheApp.OpenPath(request, error), nullptr);
    EXPECT_EQ(error, L"This is a folder. Use File > Open Folder as Workspace to browse it.");
    request.path = temp_ / L"missing\\x.txt";
    EXPECT_EQ(TheApp.OpenPath(request, error), nullptr);
    EXPECT_EQ(error, L"The folder " + FullPath(temp_ / L"missing") + L" does not exist.");
}

TEST_F(AppTest, ReleasingDocuments) {
    Document* doc = Untitled(1);
    doc->viewCount = 1;
    TheApp.ReleaseDoc(doc);  // still held by a tab
    EXPECT_EQ(OpenDocuments().size(), 1u);

    // An unmodified document's backup goes with it, but only one the session wrote or restored (that
    // is among the session's tests): a file that was already in the backup folder under the name is
    // not the program's to delete. A modified document's backup stays for the session.
    SetSessionFolderForTests(temp_.Path());
    EnsureFolder(BackupFolder());
    const std::wstring kept = JoinPath(BackupFolder(), L"kept.txt"), found = JoinPath(BackupFolder(), L"found.txt");
    WriteWholeFile(kept, "x");
    WriteWholeFile(found, "x");
    doc->viewCount = 0;
    doc->snapshotFile = L"found.txt";
    TheApp.ReleaseDoc(doc);
    EXPECT_TRUE(OpenDocuments().empty());
    EXPECT_TRUE(FileExists(found));
    Document* modified = Untitled(2);
    modified->modified = true;
    modified->snapshotFile = L"kept.txt";
    TheApp.ReleaseDoc(modified);
    EXPECT_TRUE(OpenDocuments().empty());
    EXPECT_TRUE(FileExists(kept));
    TheApp.ReleaseDoc(nullptr);
    SetSessionFolderForTests(L"");
}

TEST_F(AppTest, PreferredModes) {
    TheSettings.Expert = L"hex;bin";
    struct Case {
        const wchar_t* path;
        bool binary;
        UiMode mode;
    };
    const Case cases[] = {
        {L"C:\\w\\a.txt", false, UiMode::Simple},     {L"C:\\w\\a.BIN", false, UiMode::Expert},
        {L"C:\\w\\a.txt", true, UiMode::Expert},      {L"C:\\w\\a.cpp", false, UiMode::Advanced},
        {L"C:\\w\\a.unknown", false, UiMode::Simple}, {L"C:\\w\\Makefile", false, UiMode::Advanced},
    };
    for (const Case& c : cases) {
        auto doc = Document::NewUntitled(0);
        doc->path = c.path;
        doc->binary = c.binary;
        doc->language = Languages::ForFile(c.path, {});
        EXPECT_EQ(PreferredModeFor(c.path, doc.get()), c.mode) << std::string(ToUtf8(c.path));
    }
    TheSettings.BinaryToExpert = false;
    auto binary = Document::NewUntitled(0);
    binary->binary = true;
    binary->language = Languages::ForFile(L"C:\\w\\a.txt", {});
    EXPECT_EQ(PreferredModeFor(L"C:\\w\\a.txt", binary.get()), UiMode::Simple);
    // Without a document the language comes from the file name.
    EXPECT_EQ(PreferredModeFor(L"C:\\w\\b.py", nullptr), UiMode::Advanced);
}

}  // namespace
