// Replace in Files on a file link: the file the link leads to gets the replaced text and the link
// stays a link. A file with two names keeps them one file, and a file another program writes while it is
// searched keeps that program's text.
#include <gtest/gtest.h>

#include "search/FileSearch.h"

#include <string>

#include "base/FileIdentity.h"
#include "base/SafeWrite.h"
#include "base/Text.h"
#include "support/TestSupport.h"

namespace {

// Replaces "old" by "new" in one file, as a Replace in Files run does.
FindBatch ReplaceIn(const std::wstring& path) {
    FindJob job;
    job.options.what = "old";
    job.options.with = "new";
    job.options.mode = SearchMode::Normal;
    job.options.matchCase = true;
    job.replace = true;
    FileSearchRun run;
    run.job = &job;
    std::shared_ptr<const regex::Pattern> pattern;
    EXPECT_TRUE(PrepareFileSearch(run, pattern));
    SearchOneFile(run, path, 9);
    return run.totals;
}

std::string Bytes(const std::wstring& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

TEST(FileSearchLinks, ReplacingInALinkWritesItsTarget) {
    const std::wstring root = testsupport::LinkFolder(L"ReplaceThroughLink");
    const std::wstring link = root + L"\\proj\\flink.txt";
    const std::wstring target = root + L"\\outside\\flink.txt";
    ASSERT_TRUE(WriteWholeFile(target, "old text\n"));
    EXPECT_EQ(ReplaceIn(link).filesChanged, 1);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(target, bytes));
    EXPECT_EQ(bytes, "new text\n");
    EXPECT_TRUE(EqualsNoCase(FinalPath(link), target)) << "the link is still a link";
    EXPECT_TRUE(testsupport::TemporariesIn(ParentFolder(link)).empty());
    EXPECT_TRUE(testsupport::TemporariesIn(ParentFolder(target)).empty());
}

TEST(FileSearchLinks, AFileWithTwoNamesGetsTheReplacementUnderBoth) {
    testsupport::TempDir folder;
    const std::wstring one = folder / L"h1.txt";
    const std::wstring two = folder / L"h2.txt";
    ASSERT_TRUE(WriteWholeFile(one, "old text\n"));
    ASSERT_TRUE(CreateHardLinkW(two.c_str(), one.c_str(), nullptr));
    EXPECT_EQ(ReplaceIn(one).filesChanged, 1);
    EXPECT_EQ(Bytes(one), "new text\n");
    EXPECT_EQ(Bytes(two), "new text\n");
    EXPECT_EQ(testsupport::FolderNames(folder.Path()), (std::vector<std::wstring>{L"h1.txt", L"h2.txt"}));
}

std::wstring g_written;  // the file another program writes while it is searched
bool AnotherProgramWrites(SaveStep step, const std::wstring&) {
    if (step == SaveStep::kTemporaryMade) WriteWholeFile(g_written, "old text, and another program's line\n");
    return false;
}

TEST(FileSearchLinks, AFileChangedWhileItIsSearchedIsLeftAsItIs) {
    testsupport::TempDir folder;
    g_written = folder / L"rep.txt";
    ASSERT_TRUE(WriteWholeFile(g_written, "old text\n"));
    SetSaveStopperForTests(AnotherProgramWrites);
    const FindBatch totals = ReplaceIn(g_written);
    SetSaveStopperForTests(nullptr);
    EXPECT_EQ(totals.filesChanged, 0);
    EXPECT_EQ(totals.changedCount, 1);
    EXPECT_EQ(FileName(totals.firstChanged), L"rep.txt");
    EXPECT_EQ(Bytes(g_written), "old text, and another program's line\n");
    EXPECT_EQ(testsupport::FolderNames(folder.Path()), std::vector<std::wstring>{L"rep.txt"});
}

}  // namespace
