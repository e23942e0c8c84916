// The Git runner against Debian's real git, reached through the test relay: a copy of
// tests/helpers/relay.exe named git.exe stands for Git for Windows, and tests/lsp/relay.py runs git
// on the Linux side with the GIT_* variables the copy was given, recording them for each run.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "base/Json.h"
#include "git/GitRunner.h"
#include "git/GitTestSupport.h"

using gittest::ScopedVariable;
using gittest::WriteBytes;

namespace {

// The Linux path of a path on Wine's drive Z:.
std::string LinuxPath(const std::wstring& path) {
    std::string out = ToUtf8(path.substr(2));
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

// Repositories in a folder on Z: (the drive the relay translates), built with real git through the
// relay with fixed names and dates, or, those that a test only reads, natively before the run; the
// runs of the jobs are recorded in record.jsonl.
class GitRelay : public ::testing::Test {
protected:
    void SetUp() override {
        relay_.emplace(L"git-relay");
        git_ = relay_->Git();
        // The parent's own GIT_DIR and GIT_WORK_TREE must never reach the jobs' git.
        record_.emplace(L"ORVANE_RELAY_RECORD", Record());
        gitDir_.emplace(L"GIT_DIR", Path(L"nowhere\\.git"));
        workTree_.emplace(L"GIT_WORK_TREE", Path(L"nowhere"));
    }
    void TearDown() override {
        workTree_.reset();
        gitDir_.reset();
        record_.reset();
        relay_.reset();
    }

    std::wstring Path(const std::wstring& name) const { return relay_->Path(name); }
    // The repositories that the run made before the tests (tests/git/relay_repositories.sh), which the
    // tests only read.
    static std::wstring Repositories(const std::wstring& name) {
        return testsupport::TestBinFolder() + L"\\relay-repositories\\" + name;
    }
    static std::string ReadRepositories(const std::wstring& name) {
        std::string text;
        EXPECT_TRUE(ReadWholeFile(Repositories(name), text)) << ToUtf8(name);
        return text;
    }
    std::wstring Record() const { return Path(L"record.jsonl"); }

    // The blame job of the file at the commit.
    git::Result Blame(const std::wstring& path, const std::string& commit) const {
        git::Request request;
        request.kind = git::kBlameJob;
        request.path = path;
        request.program = git_;
        request.commit = commit;
        git::Result blamed;
        git::BlameJob(request, blamed, nullptr);
        return blamed;
    }
    // Reads a blob with the jobs' command line and environment, but as a git that ignores
    // GIT_NO_LAZY_FETCH (before 2.39.4 and 2.45.1) does: one missing from a partial clone is fetched.
    proc::Result ReadBlobFetching(const std::string& blobId, const std::wstring& clone) const {
        proc::Spec spec = git::MakeSpec(git_, git::kCommandBlob, blobId, clone, L"f.txt");
        std::erase_if(spec.environment, [](const auto& change) { return change.first == L"GIT_NO_LAZY_FETCH"; });
        spec.environment.emplace_back(L"GIT_NO_LAZY_FETCH", L"");
        return proc::Run(spec, {}, 4096, nullptr);
    }

    // Runs git in the folder for building a repository; its output, or a failure of the test.
    std::string Git(const std::wstring& folder, const std::vector<std::wstring>& args) {
        return relay_->Run(folder, args);
    }
    std::string Id(const std::wstring& folder, const std::wstring& what) { return Trim(Git(folder, {L"rev-parse", what})); }

    void MakeRepository(const std::wstring& folder, std::vector<std::pair<std::wstring, std::string>> files,
                        const std::vector<std::wstring>& initOptions = {}) {
        relay_->MakeRepository(folder, files, initOptions);
    }

    // The recorded runs of the jobs' git.
    std::vector<json::Value> Recorded() {
        std::string text;
        ReadWholeFile(Record(), text);
        std::vector<json::Value> runs;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            std::optional<json::Value> run = json::Parse(line);
            EXPECT_TRUE(run.has_value()) << line;
            if (run) runs.push_back(std::move(*run));
        }
        return runs;
    }

    std::optional<gittest::RelayFolder> relay_;
    std::wstring git_;
    std::optional<ScopedVariable> record_, gitDir_, workTree_;
};

}  // namespace

TEST_F(GitRelay, HeadJobsAgainstRealGit) {
    // Made natively before the run (tests/git/relay_repositories.sh): main with files of every kind,
    // notes.txt edited and new.txt new since its commit, a submodule lib and a linked work tree; a
    // SHA-256 repository and one without commits.
    const std::wstring main = Repositories(L"head\\main");
    WIN32_FILE_ATTRIBUTE_DATA bigFile{};
    ASSERT_TRUE(GetFileAttributesExW((main + L"\\big.txt").c_str(), GetFileExInfoStandard, &bigFile));
    EXPECT_EQ((uint64_t{bigFile.nFileSizeHigh} << 32) | bigFile.nFileSizeLow, git::kBlobCap + 1);
    const std::string head = Trim(ReadRepositories(L"head\\main-head.txt"));
    const std::string notesBlob = Trim(ReadRepositories(L"head\\notes-blob.txt"));
    ASSERT_EQ(head.size(), 40u);

    testsupport::TempDir outside;  // on drive C:, far from any repository
    ASSERT_TRUE(WriteBytes(outside / L"a.txt", "a\n"));

    struct Case {
        const char* what;
        std::wstring path;
        Encoding encoding;
        int status;
        size_t idLength;       // of the commit and the blob; 0 for none
        const char* headText;  // null: none
    };
    const Encoding utf8{};
    const Encoding cp1252{1252, false};
    const Case cases[] = {
        {"an edited file", main + L"\\notes.txt", utf8, git::kHeadOk, 40, "one\ntwo\nthree\n"},
        {"a name with a space", main + L"\\my notes.txt", utf8, git::kHeadOk, 40, "spaced\n"},
        {"opened under another letter case", main + L"\\Readme.MD", utf8, git::kHeadOk, 40, "# Read me\n"},
        {"in a folder of the repository", main + L"\\sub\\deep.txt", utf8, git::kHeadOk, 40, "deep\n"},
        {"a new file", main + L"\\new.txt", utf8, git::kNotTracked, 0, nullptr},
        {"a repository without commits", Repositories(L"head\\empty\\a.txt"), utf8, git::kNotTracked, 0, nullptr},
        {"a SHA-256 repository", Repositories(L"head\\sha256\\a.txt"), utf8, git::kHeadOk, 64, "sha\n"},
        {"a linked work tree", Repositories(L"head\\linked\\notes.txt"), utf8, git::kHeadOk, 40, "one\ntwo\nthree\n"},
        {"a submodule", main + L"\\lib\\lib.txt", utf8, git::kHeadOk, 40, "library\n"},
        {"an LFS pointer", main + L"\\lfs.bin", utf8, git::kNotText, 40, nullptr},
        {"NUL bytes", main + L"\\zeros.bin", utf8, git::kNotText, 40, nullptr},
        {"just over 32 MiB", main + L"\\big.txt", utf8, git::kTooLarge, 40, nullptr},
        {"Windows-1252 read in the document's code page", main + L"\\cp1252.txt", cp1252, git::kHeadOk, 40,
         "caf\xc3\xa9 \xe2\x82\xac\r\n"},
        {"UTF-16 with a mark, whatever the document's code page", main + L"\\utf16.txt", cp1252, git::kHeadOk, 40,
         "hi\n"},
        {"not in a repository", outside / L"a.txt", utf8, git::kNotInRepository, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        git::Result result;
        git::HeadJob(gittest::HeadRequest(c.path, git_, c.encoding), result, nullptr);
        EXPECT_EQ(result.status, c.status) << ToUtf8(result.message);
        EXPECT_EQ(result.message, L"");
        EXPECT_EQ(result.commit.size(), c.idLength);
        EXPECT_EQ(result.blob.size(), c.idLength);
        if (c.headText) {
            ASSERT_NE(result.headText, nullptr);
            EXPECT_EQ(*result.headText, c.headText);
        } else {
            EXPECT_EQ(result.headText, nullptr);
        }
    }

    // The ids are git's own; with the blob already known only rev-parse runs and no text comes back.
    git::Result first;
    git::HeadJob(gittest::HeadRequest(main + L"\\notes.txt", git_), first, nullptr);
    EXPECT_EQ(first.commit, head);
    EXPECT_EQ(first.blob, notesBlob);
    const size_t runsBefore = Recorded().size();
    git::Result again;
    git::HeadJob(gittest::HeadRequest(main + L"\\notes.txt", git_, utf8, notesBlob), again, nullptr);
    EXPECT_EQ(again.status, git::kHeadOk);
    EXPECT_EQ(again.blob, notesBlob);
    EXPECT_EQ(again.headText, nullptr);
    EXPECT_EQ(Recorded().size(), runsBefore + 1);

    // Blame of the committed file: every line by the one commit, with its author and time.
    git::Request request;
    request.kind = git::kBlameJob;
    request.path = main + L"\\notes.txt";
    request.program = git_;
    request.commit = head;
    git::Result blamed;
    git::BlameJob(request, blamed, nullptr);
    ASSERT_NE(blamed.blame, nullptr);
    EXPECT_EQ(blamed.blame->lineCommit, (std::vector<int>{0, 0, 0}));
    ASSERT_EQ(blamed.blame->commits.size(), 1u);
    EXPECT_EQ(blamed.blame->commits[0].id, head);
    EXPECT_EQ(blamed.blame->commits[0].author, L"Orvane Test");
    EXPECT_EQ(blamed.blame->commits[0].summary, L"First");
    EXPECT_EQ(blamed.blame->commits[0].time, 1704164645);
    request.path = main + L"\\new.txt";
    git::Result untracked;
    git::BlameJob(request, untracked, nullptr);
    EXPECT_EQ(untracked.blame, nullptr);

    // What git saw in every run of the jobs: the fixed options, the three variables, and neither
    // GIT_DIR nor GIT_WORK_TREE although this process has them.
    const std::vector<json::Value> runs = Recorded();
    ASSERT_GE(runs.size(), 20u);
    for (const json::Value& run : runs) {
        SCOPED_TRACE(json::ToText(run));
        const json::Value& args = run.Get("args");
        const char* fixed[] = {"--no-pager", "-c", "core.fsmonitor=", "-c", "protocol.allow=never"};
        for (size_t i = 0; i < 5; ++i) EXPECT_EQ(args.At(i).text, fixed[i]);
        const std::string command = args.At(5).text;
        EXPECT_TRUE(command == "rev-parse" || command == "cat-file" || command == "blame") << command;
        const json::Value& env = run.Get("env");
        EXPECT_EQ(env.Get("GIT_NO_LAZY_FETCH").text, "1");
        EXPECT_EQ(env.Get("GIT_OPTIONAL_LOCKS").text, "0");
        EXPECT_EQ(env.Get("GIT_TERMINAL_PROMPT").text, "0");
        EXPECT_EQ(env.Get("GIT_ALLOW_PROTOCOL").text, "none");
        EXPECT_FALSE(env.Has("GIT_DIR"));
        EXPECT_FALSE(env.Has("GIT_WORK_TREE"));
    }
}

TEST_F(GitRelay, NoTransportWhateverTheRepositoryAllows) {
    // Partial clones (tests/git/relay_repositories.sh) whose file blob is missing, so that reading it
    // would fetch from the promisor remote; each repository turns a transport back on, ext or ssh, and
    // names a command that leaves the marker ran-NAME.
    for (const wchar_t* name : {L"ext", L"ssh"}) {
        SCOPED_TRACE(ToUtf8(name));
        const std::wstring clone = Repositories(std::wstring(L"partial\\") + name);
        const std::wstring marker = Repositories(std::wstring(L"partial\\ran-") + name);
        const std::string blobId = Trim(ReadRepositories(std::wstring(L"partial\\") + name + L"-blob.txt"));
        ASSERT_EQ(blobId.size(), 40u);
        ASSERT_FALSE(FileExists(marker));

        // The jobs as they run: the blob cannot be had, and nothing ran.
        git::Result head;
        git::HeadJob(gittest::HeadRequest(clone + L"\\f.txt", git_), head, nullptr);
        EXPECT_EQ(head.status, git::kGitFailed);
        EXPECT_EQ(head.commit.size(), 40u);
        EXPECT_EQ(Blame(clone + L"\\f.txt", head.commit).blame, nullptr);
        EXPECT_FALSE(FileExists(marker));

        // A git that ignores GIT_NO_LAZY_FETCH fetches: the transport list alone must stop it.
        const proc::Result fetched = ReadBlobFetching(blobId, clone);
        EXPECT_TRUE(fetched.started);
        EXPECT_NE(fetched.exitCode, 0);
        EXPECT_FALSE(FileExists(marker)) << fetched.errors;
    }
}

TEST_F(GitRelay, VariablesOfAnotherRepositoryAreNotInherited) {
    // A tracked file one folder down in a repository, and another repository whose parts an
    // environment of ours might name.
    const std::wstring main = Path(L"main");
    MakeRepository(main, {{L"sub\\deep.txt", "deep\n"}});
    const std::wstring other = Path(L"other");
    MakeRepository(other, {{L"x.txt", "x\n"}});
    ASSERT_TRUE(EnsureFolder(Path(L"empty-objects")));
    const std::string head = Id(main, L"HEAD");
    {
        const std::pair<const wchar_t*, std::wstring> inherited[] = {
            {L"GIT_OBJECT_DIRECTORY", Path(L"empty-objects")},
            {L"GIT_COMMON_DIR", other + L"\\.git"},
            {L"GIT_INDEX_FILE", other + L"\\.git\\index"},
            {L"GIT_ALTERNATE_OBJECT_DIRECTORIES", Path(L"empty-objects")},
            {L"GIT_CEILING_DIRECTORIES", main},
            {L"GIT_NAMESPACE", L"elsewhere"},
            {L"GIT_CONFIG_COUNT", L"1"},
            {L"GIT_CONFIG_KEY_0", L"core.bare"},
            {L"GIT_CONFIG_VALUE_0", L"true"},
        };
        std::vector<std::unique_ptr<ScopedVariable>> set;
        for (const auto& [name, value] : inherited) set.push_back(std::make_unique<ScopedVariable>(name, value));

        git::Result result;
        git::HeadJob(gittest::HeadRequest(main + L"\\sub\\deep.txt", git_), result, nullptr);
        EXPECT_EQ(result.status, git::kHeadOk) << ToUtf8(result.message);
        EXPECT_EQ(result.commit, head);
        ASSERT_NE(result.headText, nullptr);
        EXPECT_EQ(*result.headText, "deep\n");
        git::Request request;
        request.kind = git::kBlameJob;
        request.path = main + L"\\sub\\deep.txt";
        request.program = git_;
        request.commit = head;
        git::Result blamed;
        git::BlameJob(request, blamed, nullptr);
        ASSERT_NE(blamed.blame, nullptr);
        EXPECT_EQ(blamed.blame->lineCommit, std::vector<int>{0});
    }
    // Every variable that git itself counts as locating a repository is removed.
    const auto changes = git::Environment();
    std::istringstream local(Git(main, {L"rev-parse", L"--local-env-vars"}));
    std::string name;
    int count = 0;
    while (std::getline(local, name)) {
        ++count;
        EXPECT_NE(std::find(changes.begin(), changes.end(), std::make_pair(ToWide(name), std::wstring())), changes.end())
            << name;
    }
    EXPECT_GT(count, 10);
    for (const json::Value& run : Recorded()) {
        const json::Value& env = run.Get("env");
        for (const char* name : {"GIT_OBJECT_DIRECTORY", "GIT_COMMON_DIR", "GIT_INDEX_FILE", "GIT_ALTERNATE_OBJECT_DIRECTORIES",
                                 "GIT_CEILING_DIRECTORIES", "GIT_NAMESPACE", "GIT_CONFIG_COUNT"})
            EXPECT_FALSE(env.Has(name)) << name << " in " << json::ToText(run);
    }
}

// The environment of this process may name programs and files outside the repository and the user's
// own configuration: git's runs get none of them. Each variable is set in turn while the jobs run; where
// git would act on it here, the fixture (tests/git/relay_repositories.sh, "outside") leaves a marker:
// exec/git runs when git starts itself for a lazy fetch (as one that ignores GIT_NO_LAZY_FETCH does),
// and the two configurations have git write its trace.
TEST_F(GitRelay, VariablesThatReachOutsideAreNotInherited) {
    const std::wstring outside = Repositories(L"outside");
    const std::wstring main = Repositories(L"head\\main");
    const std::wstring clone = Repositories(L"partial\\ext");
    const std::string blobId = Trim(ReadRepositories(L"partial\\ext-blob.txt"));
    struct Case {
        const wchar_t* name;
        std::wstring value;
        std::wstring marker;  // left when git acts on the variable; empty: nothing git does here shows it
    };
    const Case cases[] = {
        {L"GIT_EXEC_PATH", outside + L"\\exec", outside + L"\\exec\\ran"},
        {L"GIT_CONFIG_GLOBAL", outside + L"\\global.cfg", outside + L"\\global-read"},
        {L"GIT_CONFIG_SYSTEM", outside + L"\\system.cfg", outside + L"\\system-read"},
        {L"GIT_SSH", L"ssh-elsewhere", L""},
        {L"GIT_SSH_COMMAND", L"ssh-elsewhere", L""},
        {L"GIT_SSH_VARIANT", L"ssh", L""},
        {L"GIT_PROXY_COMMAND", L"proxy-elsewhere", L""},
        {L"GIT_ASKPASS", L"askpass-elsewhere", L""},
        {L"SSH_ASKPASS", L"askpass-elsewhere", L""},
        {L"GIT_ASK_YESNO", L"ask-elsewhere", L""},
        {L"GIT_EXTERNAL_DIFF", L"diff-elsewhere", L""},
        {L"GIT_PAGER", L"pager-elsewhere", L""},
        {L"PAGER", L"pager-elsewhere", L""},
        {L"GIT_EDITOR", L"editor-elsewhere", L""},
        {L"GIT_SEQUENCE_EDITOR", L"editor-elsewhere", L""},
        {L"EDITOR", L"editor-elsewhere", L""},
        {L"VISUAL", L"editor-elsewhere", L""},
        {L"GIT_TEMPLATE_DIR", outside, L""},
        {L"GIT_REDIRECT_STDIN", outside + L"\\global.cfg", L""},
        {L"GIT_REDIRECT_STDOUT", outside + L"\\stdout", L""},
        {L"GIT_REDIRECT_STDERR", outside + L"\\stderr", L""},
    };
    const auto changes = git::MakeSpec(git_, git::kCommandHeadIds, {}, main, L"notes.txt").environment;
    for (const Case& c : cases)
        EXPECT_NE(std::find(changes.begin(), changes.end(), std::make_pair(std::wstring(c.name), std::wstring())),
                  changes.end())
            << ToUtf8(c.name);
    // A variable whose effect shows in a marker is set alone, so that the marker tells which one git
    // acted on; the others are set all at once (each round starts git several times through the relay).
    std::vector<std::vector<const Case*>> rounds(1);
    for (const Case& c : cases) {
        if (c.marker.empty()) rounds[0].push_back(&c);
        else rounds.push_back({&c});
    }
    for (const auto& round : rounds) {
        SCOPED_TRACE(ToUtf8(round.front()->name));
        std::vector<std::unique_ptr<ScopedVariable>> set;
        for (const Case* c : round) {
            if (!c->marker.empty()) DeleteFileW(c->marker.c_str());
            set.push_back(std::make_unique<ScopedVariable>(c->name, c->value));
        }

        git::Result head;
        git::HeadJob(gittest::HeadRequest(main + L"\\notes.txt", git_), head, nullptr);
        EXPECT_EQ(head.status, git::kHeadOk) << ToUtf8(head.message);
        EXPECT_NE(Blame(main + L"\\notes.txt", head.commit).blame, nullptr);
        // A blob missing from a partial clone, read by a git that would fetch it (and start itself).
        EXPECT_TRUE(ReadBlobFetching(blobId, clone).started);
        for (const Case* c : round)
            if (!c->marker.empty()) { EXPECT_FALSE(FileExists(c->marker)); }
    }
    // The relay hands git the GIT_* variables its copy was given: none of these was among them.
    const std::vector<json::Value> runs = Recorded();
    ASSERT_GE(runs.size(), rounds.size() * 3);
    for (const json::Value& run : runs)
        for (const Case& c : cases) EXPECT_FALSE(run.Get("env").Has(ToUtf8(c.name))) << json::ToText(run);
}

TEST_F(GitRelay, RepositoryProgramsNeverRun) {
    // A repository whose configuration names a file-system monitor hook and a text-conversion
    // driver, both of which leave a marker file when git runs them.
    const std::wstring repo = Path(L"hooks");
    const std::wstring fsmonitorMarker = Path(L"fsmonitor-ran");
    const std::wstring textconvMarker = Path(L"textconv-ran");
    MakeRepository(repo, {{L"f.txt", "one\ntwo\n"}, {L".gitattributes", "*.txt diff=conv\n"}});
    Git(repo, {L"config", L"core.fsmonitor", L"touch " + ToWide(LinuxPath(fsmonitorMarker)) + L"; true"});
    Git(repo, {L"config", L"diff.conv.textconv", L"touch " + ToWide(LinuxPath(textconvMarker)) + L"; cat"});
    ASSERT_TRUE(WriteBytes(repo + L"\\f.txt", "one\nTWO\n"));
    ASSERT_FALSE(FileExists(fsmonitorMarker));

    git::Result head;
    git::HeadJob(gittest::HeadRequest(repo + L"\\f.txt", git_), head, nullptr);
    ASSERT_EQ(head.status, git::kHeadOk) << ToUtf8(head.message);
    ASSERT_NE(head.headText, nullptr);
    EXPECT_FALSE(FileExists(fsmonitorMarker));
    EXPECT_FALSE(FileExists(textconvMarker));

    git::Request request;
    request.kind = git::kBlameJob;
    request.path = repo + L"\\f.txt";
    request.program = git_;
    request.commit = head.commit;
    git::Result blamed;
    git::BlameJob(request, blamed, nullptr);
    EXPECT_NE(blamed.blame, nullptr);
    EXPECT_FALSE(FileExists(fsmonitorMarker));
    EXPECT_FALSE(FileExists(textconvMarker));

    request.kind = git::kMarksJob;
    request.headText = head.headText;
    request.text = "one\nTWO\n";
    git::Result marked;
    git::MarksJob(request, marked);
    EXPECT_EQ(marked.marks, (std::vector<git::Mark>{{1, git::kChanged}}));
    EXPECT_FALSE(FileExists(fsmonitorMarker));
    EXPECT_FALSE(FileExists(textconvMarker));

    // The same repository does run them for commands without our options: the markers above mean
    // something.
    Git(repo, {L"status", L"--porcelain"});
    Git(repo, {L"blame", L"--porcelain", L"HEAD", L"--", L"f.txt"});
    EXPECT_TRUE(FileExists(fsmonitorMarker));
    EXPECT_TRUE(FileExists(textconvMarker));
}
