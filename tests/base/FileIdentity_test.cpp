// What a path finally names, on a folder with links and a short (8.3) name: spellings of one file
// compare as one, files that do not exist yet compare by their resolved path, and a link that leads
// nowhere is told from a path where nothing is.
#include "base/FileIdentity.h"

#include <gtest/gtest.h>

#include "base/Text.h"
#include "support/TestSupport.h"

namespace {

TEST(FileIdentity, SpellingsOfOneFile) {
    const std::wstring root = testsupport::LinkFolder(L"IdentitySpellings");
    const std::wstring proj = root + L"\\proj";
    const std::wstring module = proj + L"\\longfoldername\\module.py";
    const std::wstring shortModule = testsupport::ShortPath(module);
    ASSERT_FALSE(shortModule.empty());
    ASSERT_NE(shortModule, module);
    struct Case {
        const char* name;
        std::wstring a, b;
        bool same;
    };
    const Case cases[] = {
        {"a file link and its target", proj + L"\\flink.txt", root + L"\\outside\\flink.txt", true},
        {"a short name and the long one", shortModule, module, true},
        {"letter case", proj + L"\\SUB\\Inner.TXT", proj + L"\\sub\\inner.txt", true},
        {"through a folder link that stays inside", proj + L"\\alias\\inner.txt", proj + L"\\sub\\inner.txt", true},
        {"through a folder link that leads out", proj + L"\\out\\victim.txt", root + L"\\elsewhere\\victim.txt", true},
        {"a new file through a folder link", proj + L"\\alias\\new.txt", proj + L"\\sub\\NEW.txt", true},
        {"a new file in a new folder under a short name", testsupport::ShortPath(proj + L"\\longfoldername") + L"\\x\\y.py",
         proj + L"\\longfoldername\\x\\y.py", true},
        {"two files", proj + L"\\sub\\inner.txt", proj + L"\\flink.txt", false},
        {"a file and a new one beside it", proj + L"\\sub\\inner.txt", proj + L"\\sub\\inner2.txt", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameFile(c.a, c.b), c.same) << c.name;
        EXPECT_EQ(SameFile(KeyOf(c.a), KeyOf(c.b)), c.same) << c.name;
    }

    // The resolved path is the target's, for what exists and for what is still to be made.
    EXPECT_TRUE(EqualsNoCase(ResolvedPath(proj + L"\\out\\victim.txt"), root + L"\\elsewhere\\victim.txt"));
    EXPECT_TRUE(EqualsNoCase(ResolvedPath(proj + L"\\out\\new\\x.txt"), root + L"\\elsewhere\\new\\x.txt"));
    EXPECT_TRUE(EqualsNoCase(FinalPath(shortModule), module));
    EXPECT_TRUE(FinalPath(proj + L"\\nothing.txt").empty());
}

TEST(FileIdentity, ALinkThatLeadsNowhere) {
    const std::wstring proj = testsupport::LinkFolder(L"IdentityNowhere") + L"\\proj";
    EXPECT_TRUE(FinalPath(proj + L"\\gone.txt").empty());
    EXPECT_TRUE(UnresolvableEntry(proj + L"\\gone.txt"));
    for (const wchar_t* fine : {L"\\flink.txt", L"\\sub\\inner.txt", L"\\nothing.txt", L"\\no\\such\\folder.txt",
                                L"\\*.txt"})
        EXPECT_FALSE(UnresolvableEntry(proj + fine)) << ToUtf8(fine);
}

}  // namespace
