// Replace in Files on a file link: the file the link leads to gets the replaced text and the link
// stays a link.
#include <gtest/gtest.h>

#include "search/FileSearch.h"

#include <string>

#include "base/FileIdentity.h"
#include "base/Text.h"
#include "support/TestSupport.h"

namespace {

TEST(FileSearchLinks, ReplacingInALinkWritesItsTarget) {
    const std::wstring root = testsupport::LinkFolder(L"ReplaceThroughLink");
    const std::wstring link = root + L"\\proj\\flink.txt";
    const std::wstring target = root + L"\\outside\\flink.txt";
    ASSERT_TRUE(WriteWholeFile(target, "old text\n"));
    FindJob job;
    job.options.what = "old";
    job.options.with = "new";
    job.options.mode = SearchMode::Normal;
    job.options.matchCase = true;
    job.replace = true;
    FileSearchRun run;
    run.job = &job;
    std::shared_ptr<const regex::Pattern> pattern;
    ASSERT_TRUE(PrepareFileSearch(run, pattern));
    SearchOneFile(run, link, 9);
    EXPECT_EQ(run.totals.filesChanged, 1);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(target, bytes));
    EXPECT_EQ(bytes, "new text\n");
    EXPECT_TRUE(EqualsNoCase(FinalPath(link), target)) << "the link is still a link";
    EXPECT_FALSE(FileExists(link + L".orvane-tmp"));
    EXPECT_FALSE(FileExists(target + L".orvane-tmp"));
}

}  // namespace
