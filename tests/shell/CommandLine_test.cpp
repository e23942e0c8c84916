#include "shell/CommandLine.h"

#include <gtest/gtest.h>

#include "base/Settings.h"
#include "base/Text.h"
#include "document/Languages.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

namespace {

class CommandLineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Languages::Load(); }
    void SetUp() override {
        ASSERT_TRUE(WriteWholeFile(dir / L"file.txt", "x"));
        ASSERT_TRUE(EnsureFolder(dir / L"My Documents"));
        ASSERT_TRUE(WriteWholeFile(dir / L"My Documents\\a.txt", "x"));
    }
    LaunchArgs Parse(std::vector<std::wstring> args) { return ParseCommandLine(args, dir.Path()); }
    std::wstring Full(const std::wstring& name) { return FullPath(dir / name); }
    TempDir dir;
};

}  // namespace

TEST_F(CommandLineTest, PositionSuffixes) {
    struct Case {
        std::vector<std::wstring> args;
        std::wstring path;  // relative to the folder, or absolute when it starts with a drive
        int64_t line, column;
    } cases[] = {
        {{L"file.txt:12:5"}, L"file.txt", 12, 5},
        {{L"file.txt:7"}, L"file.txt", 7, -1},
        {{L"-n5", L"file.txt:7"}, L"file.txt", 7, 5},  // the option's line moves to the column
        {{L"-c", L"3", L"file.txt:7"}, L"file.txt", 7, 3},
        {{L"-n", L"4", L"-c9", L"file.txt"}, L"file.txt", 4, 9},
        {{L"file.txt:abc"}, L"file.txt:abc", -1, -1},
        {{L"-n", L"10", L"new.txt"}, L"new.txt", -1, -1},  // no such file: positions dropped
        {{L"new.txt:3:4"}, L"new.txt:3:4", -1, -1},
        {{L"file.txt:"}, L"file.txt:", -1, -1},
        {{L"\"file.txt\""}, L"file.txt", -1, -1},
        {{L"-line", L"abc", L"file.txt"}, L"file.txt", 0, -1},
    };
    for (const auto& c : cases) {
        LaunchArgs a = Parse(c.args);
        ASSERT_EQ(a.requests.size(), 1u) << ToUtf8(c.args.back());
        EXPECT_EQ(a.requests[0].path, Full(c.path)) << ToUtf8(c.args.back());
        EXPECT_EQ(a.requests[0].line, c.line) << ToUtf8(c.args.back());
        EXPECT_EQ(a.requests[0].column, c.column) << ToUtf8(c.args.back());
    }
    // A drive letter's colon is never a suffix.
    LaunchArgs drive = ParseCommandLine({L"C:\\dir\\f.txt"}, L"");
    ASSERT_EQ(drive.requests.size(), 1u);
    EXPECT_EQ(drive.requests[0].path, L"C:\\dir\\f.txt");
    EXPECT_EQ(drive.requests[0].line, -1);
}

TEST_F(CommandLineTest, OptionsBindToTheNextPath) {
    LaunchArgs a = Parse({L"-r", L"a.txt", L"b.txt", L"-e", L"1252"});
    ASSERT_EQ(a.requests.size(), 2u);
    EXPECT_TRUE(a.requests[0].readOnly);
    EXPECT_FALSE(a.requests[1].readOnly);
    EXPECT_FALSE(a.requests[1].encodingGiven);  // -e after the last path has no effect

    a = Parse({L"-e", L"utf-16", L"-l", L"PYTHON", L"-ro", L"x.txt", L"-ENC", L"nonsense", L"y.txt"});
    ASSERT_EQ(a.requests.size(), 2u);
    EXPECT_TRUE(a.requests[0].encodingGiven);
    EXPECT_EQ(a.requests[0].encoding.codePage, 1200u);
    ASSERT_TRUE(a.requests[0].language);
    EXPECT_EQ(a.requests[0].language->id, "python");
    EXPECT_TRUE(a.requests[0].readOnly);
    EXPECT_FALSE(a.requests[1].encodingGiven);
    EXPECT_EQ(a.requests[1].language, nullptr);

    a = Parse({L"-l", L"nosuchlanguage", L"-e", L"1252", L"-e", L"bad", L"z.txt"});
    EXPECT_EQ(a.requests[0].language, nullptr);
    EXPECT_FALSE(a.requests[0].encodingGiven);  // the last -e wins, also when it is invalid
}

TEST_F(CommandLineTest, OptionsOfTheWholeStart) {
    struct Case {
        std::vector<std::wstring> args;
        bool modeGiven;
        int mode;
        bool newWindow, multi, noSession;
    } cases[] = {
        {{L"-M", L"EXPERT"}, true, UiMode::Expert, false, false, false},
        {{L"-m", L"banana"}, false, 0, false, false, false},
        {{L"-expert", L"-m", L"a"}, true, UiMode::Advanced, false, false, false},
        {{L"/simple"}, true, UiMode::Simple, false, false, false},
        {{L"-mode", L"2", L"-mode", L"x"}, false, UiMode::Expert, false, false, false},
        {{L"-nw"}, false, 0, true, false, false},
        {{L"/NewWindow", L"-multiInst"}, false, 0, true, true, false},
        {{L"-multi", L"-nosession"}, false, 0, false, true, true},
        {{L"-noplugins", L"-unknown", L"-n=5", L"/tmp/a.txt"}, false, 0, false, false, false},
    };
    for (const auto& c : cases) {
        LaunchArgs a = Parse(c.args);
        EXPECT_TRUE(a.requests.empty()) << ToUtf8(c.args[0]);
        EXPECT_EQ(a.modeGiven, c.modeGiven) << ToUtf8(c.args[0]);
        if (c.modeGiven) { EXPECT_EQ(a.mode, c.mode) << ToUtf8(c.args[0]); }
        EXPECT_EQ(a.newWindow, c.newWindow);
        EXPECT_EQ(a.multiInstance, c.multi);
        EXPECT_EQ(a.noSession, c.noSession);
    }
}

TEST_F(CommandLineTest, PathArgumentsThatLookLikeOptions) {
    // More than 12 characters, or a backslash: a path. A lone "-" is a path too.
    LaunchArgs a = Parse({L"/home/user/notes.txt", L"/a\\b", L"-", L""});
    ASSERT_EQ(a.requests.size(), 3u);
    EXPECT_EQ(a.requests[2].path, Full(L"-"));
}

TEST_F(CommandLineTest, PathsWithSpacesAndTheZOption) {
    std::wstring spaced = dir / L"My Documents\\a.txt";
    // The shell split "C:\...\My Documents\a.txt" into two arguments.
    std::wstring first = spaced.substr(0, spaced.find(L' '));
    std::wstring second = spaced.substr(spaced.find(L' ') + 1);
    LaunchArgs a = ParseCommandLine({L"-z", L"ignored", first, second}, L"");
    ASSERT_EQ(a.requests.size(), 1u);
    EXPECT_EQ(a.requests[0].path, spaced);
    // When the joined text names no file, parsing goes on after the ignored argument.
    a = ParseCommandLine({L"-z", L"ignored", L"-r", dir / L"file.txt"}, L"");
    ASSERT_EQ(a.requests.size(), 1u);
    EXPECT_TRUE(a.requests[0].readOnly);
    // A quoted path with spaces, relative to the base folder.
    a = Parse({L"\"My Documents\\a.txt\":3"});
    ASSERT_EQ(a.requests.size(), 1u);
    // The quotes are only removed when they enclose the whole argument.
    a = Parse({L"\"My Documents\\a.txt\""});
    EXPECT_EQ(a.requests[0].path, spaced);
    // A missing file in an existing folder is still requested, as a full path.
    a = Parse({L"My Documents\\missing.txt:5"});
    ASSERT_EQ(a.requests.size(), 1u);
    EXPECT_EQ(a.requests[0].path, Full(L"My Documents\\missing.txt:5"));
    EXPECT_EQ(a.requests[0].line, -1);
}

TEST(NextArgument, TakesTheFollowingArgument) {
    std::vector<std::wstring> args{L"a", L"b"};
    size_t i = 0;
    EXPECT_EQ(NextArgument(args, i), L"b");
    EXPECT_EQ(i, 1u);
    EXPECT_EQ(NextArgument(args, i), L"");
    EXPECT_EQ(i, 1u);
}
