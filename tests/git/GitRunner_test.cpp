// The Git runner without a real git: the command lines, the parsers, the marks, finding git and the
// repository, and the jobs against a scripted fake git (tests/helpers/fake_git.cpp) for every way
// git can fail them.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "git/GitRunner.h"
#include "git/GitTestSupport.h"

using gittest::ScopedVariable;
using gittest::WriteBytes;

namespace {

// Forty lower-case hexadecimal digits are the length of a SHA-1 id, and kId64 has the 64 of
// SHA-256. The bad ids in the tests are cut from these two, for example kId40.substr(1) with 39
// digits, so a change to their length or letter case changes what those cases check.
const std::string kId40 = "0123456789abcdef0123456789abcdef01234567";
const std::string kId64 = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
// Differs from kId40 so that a parser or job that mixed up the commit and the blob would fail the
// comparisons.
const std::string kBlob40 = "fedcba9876543210fedcba9876543210fedcba98";

// The program does nothing by itself that the tests rely on: what it prints and how it ends come
// from the ORVANE_FAKE_GIT_* variable of the subcommand, which a test must set before it runs a
// job.
std::wstring FakeGit() { return testsupport::TestBinFolder() + L"\\fake_git.exe"; }

// Changes only a to f, which is enough for hexadecimal ids. The ids used here contain letters, so
// the result differs from its input and has the same length, leaving the letter case as the only
// reason to refuse it.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

// The command lines are compared as whole strings, so the order of the options counts as well as
// their presence. The "./" before a name has git look it up from the folder it runs in, and it
// also keeps a name such as --output=x from standing at the start of an argument, where it could
// be read as an option.
TEST(GitCommandLine, BuildCommandAndSpec) {
    const std::wstring git = L"C:\\Program Files\\Git\\cmd\\git.exe";
    // The part shared by the subcommands, with the program in quotes because its path has spaces.
    // It ends in a space, so each case appends its subcommand directly.
    const std::wstring front = L"\"C:\\Program Files\\Git\\cmd\\git.exe\" --no-pager -c core.fsmonitor= -c protocol.allow=never ";
    struct Case {
        const char* what;
        int kind;
        std::string id;
        std::wstring name;
        std::wstring expected;  // empty: no command line
    };
    // A refused request gives an empty string, never a command line with a doubtful id. The bad
    // ids mostly break one rule at a time: "g" takes the place of the first digit, so the length
    // is still 40 and only the character check can refuse it. Kind 3 comes with a good id, so
    // there the kind alone is the reason. Quotes go around the whole argument, as in "HEAD:./my
    // notes.txt", and only where a space needs them.
    const Case cases[] = {
        {"ids", git::kCommandHeadIds, "", L"notes.txt", front + L"rev-parse HEAD HEAD:./notes.txt"},
        {"ids of a name with a space", git::kCommandHeadIds, "", L"my notes.txt",
         front + L"rev-parse HEAD \"HEAD:./my notes.txt\""},
        {"ids of a name that looks like an option", git::kCommandHeadIds, "", L"--output=x",
         front + L"rev-parse HEAD HEAD:./--output=x"},
        {"blob", git::kCommandBlob, kId40, L"notes.txt", front + L"cat-file blob " + ToWide(kId40)},
        {"blob of a SHA-256 repository", git::kCommandBlob, kId64, L"n", front + L"cat-file blob " + ToWide(kId64)},
        {"blob, upper-case id", git::kCommandBlob, Upper(kId40), L"n", L""},
        {"blob, 39 digits", git::kCommandBlob, kId40.substr(1), L"n", L""},
        {"blob, 41 digits", git::kCommandBlob, kId40 + "0", L"n", L""},
        {"blob, 63 digits", git::kCommandBlob, kId64.substr(1), L"n", L""},
        {"blob, not hexadecimal", git::kCommandBlob, "g" + kId40.substr(1), L"n", L""},
        {"blob, an option smuggled in", git::kCommandBlob, kId40.substr(0, 30) + " --output", L"n", L""},
        {"blob, empty id", git::kCommandBlob, "", L"n", L""},
        {"blame", git::kCommandBlame, kId40, L"notes.txt",
         front + L"blame --porcelain --no-textconv --encoding=UTF-8 " + ToWide(kId40) + L" -- ./notes.txt"},
        {"blame of a name with a space", git::kCommandBlame, kId64, L"my notes.txt",
         front + L"blame --porcelain --no-textconv --encoding=UTF-8 " + ToWide(kId64) + L" -- \"./my notes.txt\""},
        {"blame, upper-case id", git::kCommandBlame, Upper(kId64), L"n", L""},
        {"unknown kind", 3, kId40, L"n", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(git::BuildCommand(git, c.kind, c.id, c.name), c.expected);
    }

    // The folder goes into the spec and not into the command line, which is why names can be given
    // relative to it. A blob is named by its id alone, so a.c does not show up in the expected
    // text.
    const proc::Spec spec = git::MakeSpec(git, git::kCommandBlob, kId40, L"C:\\repo\\src", L"a.c");
    EXPECT_EQ(spec.commandLine, front + L"cat-file blob " + ToWide(kId40));
    EXPECT_EQ(spec.folder, L"C:\\repo\\src");
    EXPECT_EQ(spec.columns, 0);
    EXPECT_EQ(spec.rows, 0);
    EXPECT_EQ(spec.environment, git::Environment());
}

// The result is 0 when both ids were read, 1 when HEAD has no such file or there is no commit yet,
// and 2 when the output makes no sense. The ids are filled only for 0 and the error line only for
// 2; with 1, git's "fatal:" text is dropped because this is an ordinary state of a file and not a
// failure.
TEST(GitParsers, RevParseAndFirstLine) {
    struct Case {
        const char* what;
        std::string output;
        std::string errors;
        int result;
        std::string commit, blob, error;
    };
    // When rev-parse cannot resolve an argument it prints the argument itself, so a good id
    // followed by HEAD:./new.txt means that the commit exists and the file is not in it, and a
    // lone HEAD means that there is no commit. The match on HEAD is exact: HEADS gives 2. Ids are
    // expected from the very first line, so an empty line before them also gives 2, unlike in the
    // error text, where empty lines are skipped.
    const Case cases[] = {
        {"both ids", kId40 + "\n" + kBlob40 + "\n", "", 0, kId40, kBlob40, ""},
        {"both ids, CR LF", kId40 + "\r\n" + kBlob40 + "\r\n", "", 0, kId40, kBlob40, ""},
        {"both ids, no last LF", kId40 + "\n" + kBlob40, "", 0, kId40, kBlob40, ""},
        {"SHA-256 ids", kId64 + "\n" + kId64 + "\n", "", 0, kId64, kId64, ""},
        {"not in HEAD", kId40 + "\nHEAD:./new.txt\n", "fatal: path 'new.txt' exists on disk, but not in 'HEAD'\n", 1,
         "", "", ""},
        {"only the commit", kId40 + "\n", "", 1, "", "", ""},
        {"no commit yet", "HEAD\n", "fatal: ambiguous argument 'HEAD'\n", 1, "", "", ""},
        {"upper-case ids", Upper(kId40) + "\n" + Upper(kBlob40) + "\n", "", 2, "", "", ""},
        {"a 39-digit commit", kId40.substr(1) + "\n" + kBlob40 + "\n", "\n\nfatal: odd\nmore\n", 2, "", "", "fatal: odd"},
        {"garbage", "zzz\nyyy\n", "error: one\r\n", 2, "", "", "error: one"},
        {"nothing", "", "", 2, "", "", ""},
        {"HEAD with more behind it", "HEADS\n", "", 2, "", "", ""},
        {"ids after an empty line", "\n" + kId40 + "\n" + kBlob40 + "\n", "", 2, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const git::HeadIds ids = git::ParseRevParse(c.output, c.errors);
        EXPECT_EQ(ids.result, c.result);
        EXPECT_EQ(ids.commit, c.commit);
        EXPECT_EQ(ids.blob, c.blob);
        EXPECT_EQ(ids.error, c.error);
    }

    // Line ends before the first text are skipped, but its leading spaces stay. Text with nothing
    // but line ends gives an empty string.
    EXPECT_EQ(git::FirstLine("\r\n\n  x y\r\nz"), "  x y");
    EXPECT_EQ(git::FirstLine("last"), "last");
    EXPECT_EQ(git::FirstLine("\n\r\n"), "");
    proc::Result run;
    run.errors = "\nfatal: caf\xc3\xa9\n";
    EXPECT_EQ(git::FirstErrorLine(run), L"fatal: caf\u00e9");
}

TEST(GitParsers, PorcelainFromRealGit) {
    // Captured from git 2.39: three commits by two authors over five lines, SHA-1 and SHA-256.
    struct Case {
        const wchar_t* file;
        size_t idLength;
    };
    for (const Case& c : {Case{L"git\\blame_sha1.txt", 40}, Case{L"git\\blame_sha256.txt", 64}}) {
        SCOPED_TRACE(ToUtf8(c.file));
        std::string output;
        ASSERT_TRUE(ReadWholeFile(testsupport::FixturePath(c.file), output));
        git::Blame blame;
        ASSERT_TRUE(git::ParsePorcelain(output, blame));
        EXPECT_EQ(blame.lineCommit, (std::vector<int>{0, 1, 2, 1, 2}));
        ASSERT_EQ(blame.commits.size(), 3u);
        struct Expected {
            const wchar_t* author;
            const wchar_t* summary;
            int64_t time;
        };
        // In the order of first appearance, not by time. The last entry has letters outside ASCII,
        // which shows that the author is decoded from UTF-8.
        const Expected expected[] = {{L"Ann Smith", L"Third", 1640995200},
                                     {L"Ann Smith", L"First notes", 1577934245},
                                     {L"Bj\u00f6rn \u00d8ster", L"Second: upper-case two, add four", 1623046150}};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(blame.commits[i].id.size(), c.idLength);
            EXPECT_TRUE(git::IsObjectId(blame.commits[i].id));
            EXPECT_EQ(blame.commits[i].author, expected[i].author);
            EXPECT_EQ(blame.commits[i].summary, expected[i].summary);
            EXPECT_EQ(blame.commits[i].time, expected[i].time);
        }
        // The same output with CR LF line ends reads the same.
        git::Blame crlf;
        // A CR left at the end of a line would show in the summary, which runs to the end of its
        // line; that is why the summary is compared here and not only the line numbers.
        EXPECT_TRUE(git::ParsePorcelain(ReplaceAll(output, "\n", "\r\n"), crlf));
        EXPECT_EQ(crlf.lineCommit, blame.lineCommit);
        EXPECT_EQ(crlf.commits.back().summary, blame.commits.back().summary);
    }
}

// The parser is strict about structure and lenient about details. A group is a header "id
// original-line final-line [count]", then keys, then one content line that starts with a tab; a
// break in this pattern fails the whole output. Unknown keys are passed over and an unreadable
// time becomes 0, since neither can put a line under the wrong commit.
TEST(GitParsers, PorcelainShapes) {
    const std::string a = kId40;
    const std::string b = kBlob40;
    struct Case {
        const char* what;
        std::string output;
        bool ok;
        // For each line of the file, the index of its commit in order of first appearance.
        std::vector<int> lines;
        std::vector<int64_t> times;  // per commit
        std::wstring firstAuthor;
    };
    const Case cases[] = {
        {"empty output", "", true, {}, {}, L""},
        {"one line, no final LF", a + " 1 1 1\nauthor Al\nauthor-time 5\n\tx", true, {0}, {5}, L"Al"},
        {"a commit seen again", a + " 1 1 2\nauthor-time 9\n\tx\n" + a + " 2 2\n\ty\n", true, {0, 0}, {9}, L""},
        {"a group without author-time", a + " 1 1 1\nauthor Al\n\tx\n" + b + " 1 2 1\nauthor-time 7\n\ty\n", true,
         {0, 1}, {0, 7}, L"Al"},
        {"author-time negative", a + " 1 1 1\nauthor-time -60\n\tx\n", true, {0}, {-60}, L""},
        {"author-time unreadable", a + " 1 1 1\nauthor-time 12a\n\tx\n", true, {0}, {0}, L""},
        {"author-time overflowing", a + " 1 1 1\nauthor-time 99999999999999999999\n\tx\n", true, {0}, {0}, L""},
        {"author-time with a plus", a + " 1 1 1\nauthor-time +5\n\tx\n", true, {0}, {0}, L""},
        {"unknown keys and boundary", a + " 1 1 1\nboundary\nnew-key some value\nfilename a b\n\tx\n", true, {0}, {0},
         L""},
        {"control characters in the author", a + " 1 1 1\nauthor A\x1b[31mB\xe2\x80\xae" "C\n\tx\n", true, {0}, {0},
         L"A[31mBC"},
        {"a content line first", "\tx\n" + a + " 1 1 1\n\tx\n", false, {}, {}, L""},
        {"a skipped line number", a + " 1 1 1\n\tx\n" + a + " 3 3 1\n\tz\n", false, {}, {}, L""},
        {"a deleted content line", a + " 1 1 1\nauthor Al\n" + b + " 2 2 1\n\ty\n", false, {}, {}, L""},
        {"a cut stream", a + " 1 1 1\nauthor Al\n\tx\n" + b + " 2 2 1\nauthor Bo\n", false, {}, {}, L""},
        {"a key before any group", "author Al\n" + a + " 1 1 1\n\tx\n", false, {}, {}, L""},
        {"a group header without the final line", a + " 1\n\tx\n", false, {}, {}, L""},
        {"a final line number that is not a number", a + " 1 x 1\n\tx\n", false, {}, {}, L""},
        {"a final line number with more after it", a + " 1 1x\n\tx\n", false, {}, {}, L""},
        {"a final line number of 0", a + " 1 0 1\n\tx\n", false, {}, {}, L""},
        {"an upper-case id", Upper(a) + " 1 1 1\n\tx\n", false, {}, {}, L""},
        {"two content lines for one header", a + " 1 1 1\n\tx\n\ty\n", false, {}, {}, L""},
        {"binary garbage", std::string("\x00\xff\x01 1 1\n", 8), false, {}, {}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        git::Blame blame;
        EXPECT_EQ(git::ParsePorcelain(c.output, blame), c.ok);
        // A refused output promises nothing about the contents of blame, so they are not looked
        // at.
        if (!c.ok) continue;
        EXPECT_EQ(blame.lineCommit, c.lines);
        std::vector<int64_t> times;
        for (const git::Commit& commit : blame.commits) times.push_back(commit.time);
        EXPECT_EQ(times, c.times);
        // Empty output is a valid blame of a file without lines, and then there is no first commit
        // to ask for its author.
        if (!blame.commits.empty()) {
            EXPECT_EQ(blame.commits[0].author, c.firstAuthor);
        }
    }
}

namespace {

// Runs the marks job on two texts and returns its marks. The numbers 3 and 41 have no meaning
// beyond being different from zero, so that a field the job failed to hand back would show.
// Comparing the two headText values compares shared pointers: the result must hold the same string
// object as the request, not an equal copy.
std::vector<git::Mark> MarksOf(const std::string& head, const std::string& text) {
    git::Request request;
    request.kind = git::kMarksJob;
    request.docId = 3;
    request.headText = std::make_shared<const std::string>(head);
    request.text = text;
    request.changeCount = 41;
    git::Result result;
    git::MarksJob(request, result);
    EXPECT_EQ(result.kind, git::kMarksJob);
    EXPECT_EQ(result.docId, 3);
    EXPECT_EQ(result.changeCount, 41);
    EXPECT_EQ(result.headText, request.headText);
    return result.marks;
}

// Puts the line end after the last line too. The marks depend on this, since a text with a final
// line end has one more, empty, line after it.
std::string Lines(std::initializer_list<const char*> lines, const char* end = "\n") {
    std::string out;
    for (const char* line : lines) out += std::string(line) + end;
    return out;
}

}  // namespace

// Marks use line numbers from 0 in the new text, and line ends do not take part in the comparison.
// Deleted lines have no place of their own there, so the mark goes to the line that now stands
// where they were, or to the last line when nothing follows.
TEST(GitMarks, EditsGiveTheirMarks) {
    using git::Mark;
    const int A = git::kAdded, C = git::kChanged, D = git::kDeleted;
    const std::string head = Lines({"a", "b", "c", "d", "e"});
    struct Case {
        const char* what;
        std::string head;
        std::string text;
        std::vector<Mark> marks;
    };
    const Case cases[] = {
        {"unchanged", head, head, {}},
        {"line ends changed alone (LF to CR LF)", head, Lines({"a", "b", "c", "d", "e"}, "\r\n"), {}},
        {"line ends changed alone (LF to CR)", head, Lines({"a", "b", "c", "d", "e"}, "\r"), {}},
        {"a line added", head, Lines({"a", "b", "new", "c", "d", "e"}), {{2, A}}},
        {"lines added at the start", head, Lines({"x", "y", "a", "b", "c", "d", "e"}), {{0, A}, {1, A}}},
        {"a line changed", head, Lines({"a", "B", "c", "d", "e"}), {{1, C}}},
        {"one line changed into three", head, Lines({"a", "b", "C1", "C2", "C3", "d", "e"}), {{2, C}, {3, C}, {4, C}}},
        {"lines deleted in the middle: the line now there", head, Lines({"a", "d", "e"}), {{1, D}}},
        {"the first line deleted", head, Lines({"b", "c", "d", "e"}), {{0, D}}},
        {"the last lines deleted: the new last line", Lines({"a", "b", "c", "d"}), Lines({"a", "b"}), {{2, D}}},
        {"the last lines deleted, no final line end", "a\nb\nc\nd", "a\nb", {{1, D}}},
        {"everything deleted", head, "", {{0, D}}},
        {"edits far apart", head, Lines({"a", "B", "c", "e", "f"}), {{1, C}, {3, D}, {4, A}}},
        {"an empty HEAD text", "", Lines({"a"}), {{0, A}}},
        {"an empty document", "a\nb", "", {{0, C}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MarksOf(c.head, c.text), c.marks);
    }

    // Without a HEAD text there is nothing to compare with.
    git::Request none;
    // A null headText differs from an empty one: the empty text in the cases above gives an added
    // mark for "a", while null gives no marks or hunks.
    none.kind = git::kMarksJob;
    none.text = "a\n";
    git::Result result;
    git::MarksJob(none, result);
    EXPECT_TRUE(result.marks.empty());
    EXPECT_TRUE(result.hunks.empty());
}

TEST(GitMarks, SameLinesAsGitDiff) {
    // The fixtures hold texts edited at places far apart and the hunk headers of git diff -U0
    // --no-index between them (tests/git/make_git_fixtures.sh); the marks made from git's hunks by
    // the same rule must be ours.
    std::istringstream names(testsupport::ReadBuiltFixture(L"git", L"cases.txt"));
    std::string name;
    int seen = 0;
    while (std::getline(names, name)) {
        if (name.empty()) continue;
        SCOPED_TRACE(name);
        ++seen;
        const std::wstring wide = ToWide(name);
        const std::string head = testsupport::ReadBuiltFixture(L"git", wide + L".old");
        const std::string text = testsupport::ReadBuiltFixture(L"git", wide + L".new");
        const int lineCount = static_cast<int>(SplitLineViews(text).size());
        std::vector<git::Mark> expected;
        std::istringstream diff(testsupport::ReadBuiltFixture(L"git", wide + L".diff"));
        std::string header;
        while (std::getline(diff, header)) {
            // Git leaves out a count of 1, so both counts start at 1 and sscanf needs to read only
            // the start. For "@@ -3,2 +2,0 @@" plus is 7, oldPart is "3,2" and newPart is "2,0".
            int oldStart = 0, oldCount = 1, newStart = 0, newCount = 1;
            // "@@ -a[,b] +c[,d] @@"
            const size_t plus = header.find(" +");
            ASSERT_NE(plus, std::string::npos) << header;
            const std::string oldPart = header.substr(4, plus - 4);
            const std::string newPart = header.substr(plus + 2, header.find(" @@", plus) - plus - 2);
            if (std::sscanf(oldPart.c_str(), "%d,%d", &oldStart, &oldCount) < 1) FAIL() << header;
            if (std::sscanf(newPart.c_str(), "%d,%d", &newStart, &newCount) < 1) FAIL() << header;
            // Keeps the expected marks in rising order with at most one per line; where two would
            // fall on the same line, the first one stays.
            auto add = [&](int line, int kind) {
                if (expected.empty() || expected.back().line < line) expected.push_back({line, kind});
            };
            if (newCount == 0) {
                // git names the line after which the lines went; ours is the line that now stands there.
                add(std::min(lineCount - 1, newStart), git::kDeleted);
            } else {
                // Here the shift by one is needed: "+3,2" covers indexes 2 and 3. A hunk with no
                // old lines is an addition; otherwise all its new lines count as changed, even if
                // there are more of them than old ones.
                for (int line = newStart - 1; line < newStart - 1 + newCount; ++line)
                    add(line, oldCount == 0 ? git::kAdded : git::kChanged);
            }
        }
        // A fixture without hunks would let the comparison pass on two empty lists, and likewise a
        // list without names would skip the loop, hence the check of seen after it.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(MarksOf(head, text), expected);
    }
    EXPECT_GT(seen, 0) << "no cases in the fixtures";
}

TEST(GitRepository, FoldersNamesAndDiscovery) {
    struct FolderCase {
        const wchar_t* path;
        const wchar_t* folder;
    };
    // The folder of a file at a drive root keeps its backslash, because on Windows "C:" alone
    // means the current folder of that drive. A bare name has no folder and gives an empty string,
    // and forward slashes are kept as they came.
    const FolderCase folders[] = {
        {L"C:\\a.txt", L"C:\\"},        {L"C:\\x\\a.txt", L"C:\\x"}, {L"C:/x/y/a.txt", L"C:/x/y"},
        {L"a.txt", L""},                {L"\\\\srv\\share\\a", L"\\\\srv\\share"},
        {L"C:\\", L"C:\\"},
    };
    for (const FolderCase& c : folders) EXPECT_EQ(git::DocumentFolder(c.path), c.folder) << ToUtf8(c.path);

    testsupport::TempDir dir;
    ASSERT_TRUE(EnsureFolder(dir / L"plain\\deep"));
    ASSERT_TRUE(EnsureFolder(dir / L"repo\\.git"));
    ASSERT_TRUE(EnsureFolder(dir / L"repo\\src\\deep"));
    ASSERT_TRUE(EnsureFolder(dir / L"linked"));
    // The folder this file points to is not created by the test. Discovery asks only whether
    // something named .git is there, and does not follow it.
    ASSERT_TRUE(WriteBytes(dir / L"linked\\.git", "gitdir: C:/elsewhere/.git/worktrees/linked\n"));
    struct RepoCase {
        std::wstring folder;
        bool inside;
    };
    // The walk goes from the given folder upwards, so repo\src\deep is found through repo. The
    // cases that expect false also need the folders above the temporary one to have no .git.
    const RepoCase repos[] = {
        {dir / L"repo", true},
        {dir / L"repo\\src\\deep", true},
        {dir / L"linked", true},  // a linked work tree or a submodule: ".git" is a file
        {dir / L"plain\\deep", false},
        {dir.Path(), false},
        {L"", false},
        // A drive root is looked at and the walk stops there, whatever lies above it on the host.
        {L"C:\\", false},
        {L"Z:\\", false},
        {L"C:", false},
    };
    for (const RepoCase& c : repos) EXPECT_EQ(git::InRepository(c.folder), c.inside) << ToUtf8(c.folder);

    ASSERT_TRUE(WriteBytes(dir / L"README.md", "# read me\n"));
    struct NameCase {
        std::wstring path;
        const wchar_t* name;
    };
    // As search patterns, both *.md and READ?E.md would match README.md on disk. They must come
    // back as given, since a name taken from a match would have git report on a different file. A
    // missing file also keeps its name.
    const NameCase names[] = {
        {dir / L"Readme.MD", L"README.md"},  // the case stored on disk
        {dir / L"README.md", L"README.md"},
        {dir / L"missing.txt", L"missing.txt"},
        {dir / L"*.md", L"*.md"},  // never another file of the folder
        {dir / L"READ?E.md", L"READ?E.md"},
    };
    for (const NameCase& c : names) EXPECT_EQ(git::DiskName(c.path), c.name) << ToUtf8(c.path);
}

// A setting decides alone: an absolute path must be an existing file, and a bare name is searched
// for in PATH only. Without a setting the order is PATH, ProgramW6432, ProgramFiles(x86),
// LOCALAPPDATA, and the first place that has git.exe wins.
TEST(GitRepository, FindGit) {
    testsupport::TempDir dir;
    ASSERT_TRUE(EnsureFolder(dir / L"path"));
    ASSERT_TRUE(EnsureFolder(dir / L"w6432\\Git\\cmd"));
    ASSERT_TRUE(EnsureFolder(dir / L"x86\\Git\\cmd"));
    ASSERT_TRUE(EnsureFolder(dir / L"local\\Programs\\Git\\cmd"));
    ASSERT_TRUE(EnsureFolder(dir / L"folder.exe"));
    // FindGit only looks for these files and the test never starts them, so two bytes are enough.
    for (const wchar_t* file : {L"path\\git.exe", L"path\\mygit.exe", L"w6432\\Git\\cmd\\git.exe", L"x86\\Git\\cmd\\git.exe",
                                L"local\\Programs\\Git\\cmd\\git.exe", L"other.exe"})
        ASSERT_TRUE(WriteBytes(dir / file, "MZ"));
    const std::wstring longFolder = dir.Path() + L"\\" + std::wstring(260, L'x');

    struct Case {
        const char* what;
        std::wstring setting;
        bool pathHasGit;
        std::optional<std::wstring> w6432, x86, local;
        std::wstring expected;
    };
    const std::wstring noGit = dir / L"w6432";  // a folder without git.exe for PATH
    // Several cases keep a usable git in a later place to show that it is not taken: with none.exe
    // set, both PATH and ProgramW6432 have one, yet the answer is empty. An unset, empty or
    // overlong variable, or one whose folder does not exist, is passed over and the search goes on
    // to the next. LOCALAPPDATA has an extra Programs folder in its path.
    const Case cases[] = {
        {"an absolute setting", dir / L"other.exe", true, {}, {}, {}, dir / L"other.exe"},
        {"an absolute setting that is missing never falls back", dir / L"none.exe", true, dir / L"w6432", {}, {}, L""},
        {"an absolute setting naming a folder", dir / L"folder.exe", true, {}, {}, {}, L""},
        {"a relative setting is looked up in PATH", L"mygit.exe", true, {}, {}, {}, dir / L"path\\mygit.exe"},
        {"a relative setting not in PATH", L"nogit.exe", true, dir / L"w6432", {}, {}, L""},
        {"a relative setting with a folder part", L"path\\mygit.exe", true, {}, {}, {}, L""},
        {"no setting: PATH first", L"", true, dir / L"w6432", {}, {}, dir / L"path\\git.exe"},
        {"no setting: ProgramW6432", L"", false, dir / L"w6432", dir / L"x86", dir / L"local",
         dir / L"w6432\\Git\\cmd\\git.exe"},
        {"no setting: ProgramFiles(x86)", L"", false, dir / L"missing", dir / L"x86", dir / L"local",
         dir / L"x86\\Git\\cmd\\git.exe"},
        {"no setting: LOCALAPPDATA", L"", false, std::nullopt, L"", dir / L"local",
         dir / L"local\\Programs\\Git\\cmd\\git.exe"},
        {"no setting: a variable of 260 characters or more is skipped", L"", false, longFolder, std::nullopt,
         dir / L"local", dir / L"local\\Programs\\Git\\cmd\\git.exe"},
        {"no setting and nothing anywhere", L"", false, std::nullopt, std::nullopt, std::nullopt, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All four variables are replaced in each round, so that a git installed on the machine
        // that runs the tests cannot be found instead.
        ScopedVariable path(L"PATH", c.pathHasGit ? dir / L"path" : noGit);
        ScopedVariable w6432(L"ProgramW6432", c.w6432);
        ScopedVariable x86(L"ProgramFiles(x86)", c.x86);
        ScopedVariable local(L"LOCALAPPDATA", c.local);
        EXPECT_EQ(git::FindGit(c.setting), c.expected);
    }
}

namespace {

// A document in a folder that counts as a repository, run against the fake git.
class GitFakeJobs : public ::testing::Test {
protected:
    // An empty .git folder is enough, since the jobs check only that it is there before they start
    // git and the fake one never reads it.
    void SetUp() override {
        ASSERT_TRUE(EnsureFolder(dir_ / L"repo\\.git"));
        ASSERT_TRUE(WriteBytes(Doc(), "text\n"));
    }
    std::wstring Doc() const { return dir_ / L"repo\\a.txt"; }
    std::wstring Folder() const { return dir_.Path(); }

    testsupport::TempDir dir_;
};

// Both ids as rev-parse prints them, written for an out= step. The line ends are a backslash and
// an n, two characters that the fake git turns into a real line end.
const std::string kIds = kId40 + "\\n" + kBlob40 + "\\n";

}  // namespace

// Each case scripts the two runs of a head job, rev-parse and then cat-file. The blob id is kept
// when the job reached a verdict on the blob (read, already known, too large or not text) and
// cleared when git failed, whereas the commit id stays once rev-parse has given both.
TEST_F(GitFakeJobs, HeadJobFailures) {
    ASSERT_TRUE(WriteBytes(dir_ / L"notgit.exe", "this is no program"));
    ASSERT_TRUE(WriteBytes(dir_ / L"outside.txt", "x"));
    struct Case {
        const char* what;
        std::wstring path;
        std::wstring program;
        // Steps are separated by "|" and run in turn: out= and err= print, fill= prints that many
        // bytes, exit= sets the exit code.
        std::wstring revParse, catFile;  // the fake git's steps
        std::string knownBlob;
        int status;
        std::wstring message;  // "*": any text but an empty one
        bool blob;             // the blob id is kept (the commit id is there whenever rev-parse gave both)
        const char* headText;  // null: none; "*": any
    };
    const std::wstring fake = FakeGit();
    const std::wstring ids = ToWide(kIds);
    // In "blob already known" cat-file would exit with 99, so the good status shows that it was
    // not run. 33554433 is 32 * 1024 * 1024 + 1, the first size that is refused. Output printed
    // before a failing exit is dropped: "partial" never becomes headText. A missing program and
    // one that cannot start have different statuses, and only the second has a message.
    const Case cases[] = {
        {"not in a repository", dir_ / L"outside.txt", fake, L"", L"", "", git::kNotInRepository, L"", false, nullptr},
        {"no git", Doc(), dir_ / L"missing.exe", L"", L"", "", git::kGitMissing, L"", false, nullptr},
        {"git does not start", Doc(), dir_ / L"notgit.exe", L"", L"", "", git::kGitFailed, L"*", false, nullptr},
        {"rev-parse fails", Doc(), fake, L"err=fatal: not a git repository\\n|exit=128", L"", "", git::kGitFailed,
         L"fatal: not a git repository", false, nullptr},
        {"garbage ids", Doc(), fake, L"out=zzz\\nyyy\\n|err=\\nwhat\\n", L"", "", git::kGitFailed, L"what", false,
         nullptr},
        {"upper-case ids", Doc(), fake, ToWide("out=" + Upper(kId40) + "\\n" + Upper(kBlob40) + "\\n"), L"", "",
         git::kGitFailed, L"", false, nullptr},
        {"ids past the cap", Doc(), fake, L"fill=100000", L"", "", git::kGitFailed, L"", false, nullptr},
        {"not tracked", Doc(), fake, ToWide("out=" + kId40 + "\\nHEAD:./a.txt\\n|err=fatal: no\\n|exit=128"), L"",
         "", git::kNotTracked, L"", false, nullptr},
        {"no commit yet", Doc(), fake, L"out=HEAD\\n|exit=128", L"", "", git::kNotTracked, L"", false, nullptr},
        {"blob already known", Doc(), fake, L"out=" + ids, L"exit=99", kBlob40, git::kHeadOk, L"", true, nullptr},
        {"blob read", Doc(), fake, L"out=" + ids, L"out=caf\u00e9\\n", "", git::kHeadOk, L"", true, "caf\xc3\xa9\n"},
        {"blob command fails", Doc(), fake, L"out=" + ids, L"out=partial|err=fatal: bad object\\n|exit=128", "",
         git::kGitFailed, L"fatal: bad object", false, nullptr},
        {"blob just over the cap", Doc(), fake, L"out=" + ids, L"fill=33554433", "", git::kTooLarge, L"", true,
         nullptr},
        {"an LFS pointer", Doc(), fake, L"out=" + ids,
         L"out=version https://git-lfs.github.com/spec/v1\\noid sha256:4d7a\\nsize 12345\\n", "", git::kNotText, L"",
         true, nullptr},
        {"LFS version line alone is text when longer than a pointer", Doc(), fake, L"out=" + ids,
         L"out=version https://git-lfs.github.com/spec/|fill=1000", "", git::kHeadOk, L"", true, "*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedVariable revParse(L"ORVANE_FAKE_GIT_REV_PARSE", c.revParse);
        ScopedVariable catFile(L"ORVANE_FAKE_GIT_CAT_FILE", c.catFile);
        git::Result result;
        gittest::UntilTheFakeRan([&] {
            // Cleared inside the lambda, so that if it is called again no field from an earlier
            // call is left to satisfy the checks.
            result = {};
            git::HeadJob(gittest::HeadRequest(c.path, c.program, {}, c.knownBlob), result, nullptr);
        });
        EXPECT_EQ(result.kind, git::kHeadJob);
        EXPECT_EQ(result.docId, 7);
        EXPECT_EQ(result.path, c.path);
        EXPECT_EQ(result.status, c.status);
        if (c.message == L"*") EXPECT_FALSE(result.message.empty());
        else EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.blob, c.blob ? kBlob40 : "");
        // Taken from the script instead of a further column. The "not tracked" case also prints a
        // good commit id, but its second line is no id, so this is false there and the commit must
        // be empty.
        const bool bothIds = c.revParse.starts_with(L"out=" + ids);
        EXPECT_EQ(result.commit, bothIds ? kId40 : "");
        if (!c.headText) {
            EXPECT_EQ(result.headText, nullptr);
        } else {
            ASSERT_NE(result.headText, nullptr);
            if (std::string(c.headText) != "*") {
                EXPECT_EQ(*result.headText, c.headText);
            }
        }
    }
}

// 33554432 is 32 * 1024 * 1024, kBlobCap itself. The cap is inclusive: this size is still read in
// full, while one byte more gives kTooLarge in HeadJobFailures.
TEST_F(GitFakeJobs, HeadJobExactlyAtTheCap) {
    ScopedVariable revParse(L"ORVANE_FAKE_GIT_REV_PARSE", ToWide("out=" + kIds));
    ScopedVariable catFile(L"ORVANE_FAKE_GIT_CAT_FILE", L"fill=33554432");
    git::Result result;
    gittest::UntilTheFakeRan([&] {
        result = {};
        git::HeadJob(gittest::HeadRequest(Doc(), FakeGit()), result, nullptr);
    });
    EXPECT_EQ(result.status, git::kHeadOk);
    ASSERT_NE(result.headText, nullptr);
    EXPECT_EQ(result.headText->size(), git::kBlobCap);
}

TEST_F(GitFakeJobs, HungRunsAreStoppedByTheToken) {
    // The process id makes the name unique, so that test processes running at the same time do not
    // signal each other. The fake git and the helper must be given the same name.
    const std::wstring event = L"OrvaneFakeGitHang" + std::to_wstring(GetCurrentProcessId());
    struct Case {
        const char* what;
        std::wstring revParse, catFile;
    };
    // The second case hangs after rev-parse has succeeded and cat-file has printed a part, so it
    // also shows that neither the blob id nor the partial text outlives a stopped run.
    const Case cases[] = {
        {"rev-parse hangs", L"hang=" + event, L""},
        {"cat-file hangs", ToWide("out=" + kIds), L"out=partial|hang=" + event},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedVariable revParse(L"ORVANE_FAKE_GIT_REV_PARSE", c.revParse);
        ScopedVariable catFile(L"ORVANE_FAKE_GIT_CAT_FILE", c.catFile);
        git::Result result;
        gittest::RunAndAbortWhenHung(event.c_str(), [&](proc::Cancel* cancel) {
            git::HeadJob(gittest::HeadRequest(Doc(), FakeGit()), result, cancel);
        });
        EXPECT_EQ(result.status, git::kGitFailed);
        EXPECT_EQ(result.blob, "");
        EXPECT_EQ(result.headText, nullptr);
    }

    ScopedVariable blame(L"ORVANE_FAKE_GIT_BLAME", L"hang=" + event);
    git::Request request;
    request.kind = git::kBlameJob;
    request.path = Doc();
    request.program = FakeGit();
    request.commit = kId40;
    git::Result result;
    // The commit is still in the result of a stopped blame, so the receiver can tell which request
    // it answers even though blame is null.
    gittest::RunAndAbortWhenHung(event.c_str(), [&](proc::Cancel* cancel) { git::BlameJob(request, result, cancel); });
    EXPECT_EQ(result.blame, nullptr);
    EXPECT_EQ(result.commit, kId40);
}

TEST_F(GitFakeJobs, BlameJob) {
    const std::wstring fixture = testsupport::FixturePath(L"git\\blame_sha1.txt");
    struct Case {
        const char* what;
        std::wstring program;
        std::string commit;
        std::wstring steps;
        bool blame;
    };
    // Good output does not count when the exit code is not 0: the third case prints the whole
    // fixture and still gives no blame. Empty output with exit code 0 does give one, without
    // lines. 268435457 is 256 * 1024 * 1024 + 1, one byte over the cap. "HEAD" is refused because
    // only a full object id is accepted, although the fake git would have answered.
    const Case cases[] = {
        {"porcelain output", FakeGit(), kId40, L"file=" + fixture, true},
        {"empty output", FakeGit(), kId40, L"", true},
        {"git fails", FakeGit(), kId40, L"file=" + fixture + L"|err=fatal: no such path\\n|exit=128", false},
        {"malformed output", FakeGit(), kId40, L"out=\\tcontent first\\n", false},
        {"output over the cap", FakeGit(), kId40, L"fill=268435457", false},
        {"no git", dir_ / L"missing.exe", kId40, L"file=" + fixture, false},
        {"a commit that is no id", FakeGit(), "HEAD", L"file=" + fixture, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedVariable blame(L"ORVANE_FAKE_GIT_BLAME", c.steps);
        git::Request request;
        request.kind = git::kBlameJob;
        request.docId = 9;
        request.path = Doc();
        request.program = c.program;
        request.commit = c.commit;
        git::Result result;
        gittest::UntilTheFakeRan([&] {
            result = {};
            git::BlameJob(request, result, nullptr);
        });
        EXPECT_EQ(result.kind, git::kBlameJob);
        EXPECT_EQ(result.docId, 9);
        // The commit comes back as it was asked for, even "HEAD", which the job refused.
        EXPECT_EQ(result.commit, c.commit);
        EXPECT_EQ(result.blame != nullptr, c.blame);
        // Only the case that reads the fixture has contents to count: five lines by three commits,
        // as in PorcelainFromRealGit. For empty output a blame that is not null is all that is
        // asked.
        if (c.blame && !c.steps.empty()) {
            EXPECT_EQ(result.blame->lineCommit.size(), 5u);
            EXPECT_EQ(result.blame->commits.size(), 3u);
        }
    }
}
