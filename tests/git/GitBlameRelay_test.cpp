// Blame and the Git commands in a window against real git through the test relay.
#include <gtest/gtest.h>

#include "git/GitWindowSupport.h"
#include "shell/CommandTable.h"
#include "text/Compare.h"

using gittest::GitWindowTest;

namespace {

class GitBlameRelay : public GitWindowTest {
protected:
    // Opens the file in a new Advanced window and waits for its HEAD text and current marks.
    Document* OpenTracked(const std::wstring& path, Frame** frameOut) {
        Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
        Document* doc = OpenAsDocument(path);
        if (!doc) return nullptr;
        frame->ShowDoc(doc, true, -1, false);
        Fire(git::kTimerRefresh);
        EXPECT_TRUE(Until([&] { return doc->git && !doc->git->headBusy && MarksCurrent(doc); }));
        *frameOut = frame;
        return doc;
    }
    static bool MarksAfterEdit(Document* doc) {
        FireDocTimer(doc);
        return Until([&] { return MarksCurrent(doc); });
    }
};

std::string Numbered(int count, const char* prefix) {
    std::string text;
    for (int i = 0; i < count; ++i) text += std::string(prefix) + " " + std::to_string(i) + "\n";
    return text;
}

// Replaces lines [from, to) of the text with the given lines.
std::string Splice(const std::string& text, int from, int to, const std::string& with) {
    size_t start = 0;
    for (int i = 0; i < from; ++i) start = text.find('\n', start) + 1;
    size_t end = start;
    for (int i = from; i < to; ++i) end = text.find('\n', end) + 1;
    return text.substr(0, start) + with + text.substr(end);
}

}  // namespace

TEST_F(GitBlameRelay, BlameLineAgreesWithGitBlameOfTheEditedText) {
    gittest::RelayFolder relay(L"git-blame");
    const std::wstring repo = relay.Path(L"repo");
    std::string text = Numbered(40, "line");
    relay.MakeRepository(repo, {{L"code.txt", text}});
    // Two more commits, so that lines belong to different commits.
    text = Splice(text, 10, 13, "second a\nsecond b\nsecond c\nsecond d\n");
    ASSERT_TRUE(gittest::WriteBytes(repo + L"\\code.txt", text));
    relay.Run(repo, {L"commit", L"-q", L"-a", L"-m", L"Second"});
    text = Splice(text, 30, 31, "third\n") + "third tail\n";
    ASSERT_TRUE(gittest::WriteBytes(repo + L"\\code.txt", text));
    relay.Run(repo, {L"commit", L"-q", L"-a", L"-m", L"Third"});
    TheSettings.Program = relay.Git();
    TheSettings.Blame = false;  // no note, which would ask for the blame first

    Frame* frame = nullptr;
    Document* doc = OpenTracked(repo + L"\\code.txt", &frame);
    ASSERT_NE(doc, nullptr);
    EditorView& view = ActiveView(frame);
    auto lineStart = [&](int line) { return view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line)); };
    // Edits far apart: lines added at the top, one changed in the middle, three deleted below it,
    // one added inside the second commit's lines and one at the end.
    view.ReplaceRange(lineStart(35), lineStart(38), "");
    view.ReplaceRange(lineStart(20), lineStart(20) + 4, "LINE");
    view.InsertText(lineStart(12), "inserted\n");
    view.InsertText(0, "top 1\ntop 2\n");
    view.InsertText(view.Call(SCI_GETLENGTH), "end\n");
    ASSERT_TRUE(MarksAfterEdit(doc));

    // The first question asks for the blame; the answers come once it is there.
    git::Commit commit;
    EXPECT_EQ(git::BlameLine(doc, 5, &commit), git::kBlameAsked);
    ASSERT_TRUE(Until([&] { return Settled() && doc->git->blame; }));

    const std::wstring edited = repo + L"\\edited.tmp";
    ASSERT_TRUE(gittest::WriteBytes(edited, view.Text()));
    const std::string porcelain = relay.Run(repo, {L"blame", L"--porcelain", L"--contents", L"edited.tmp", L"--", L"code.txt"});
    git::Blame reference;
    ASSERT_TRUE(git::ParsePorcelain(porcelain, reference));
    const int64_t lines = view.Call(SCI_GETLINECOUNT);
    ASSERT_EQ(static_cast<int64_t>(reference.lineCommit.size()), lines - 1);  // the empty line after the last end
    const std::string zero(40, '0');
    int notCommitted = 0;
    for (size_t line = 0; line < reference.lineCommit.size(); ++line) {
        SCOPED_TRACE(line);
        const std::string& expected = reference.commits[static_cast<size_t>(reference.lineCommit[line])].id;
        const int answer = git::BlameLine(doc, static_cast<int64_t>(line), &commit);
        if (expected == zero) {
            ++notCommitted;
            EXPECT_EQ(answer, git::kBlameNotCommitted);
        } else {
            ASSERT_EQ(answer, git::kBlameFound);
            EXPECT_EQ(commit.id, expected);
        }
    }
    EXPECT_EQ(notCommitted, 5);  // the two at the top, the inserted one, the changed one, the end
    EXPECT_EQ(git::BlameLine(doc, lines - 1, &commit), git::kBlameNothing);
    DeleteFileW(edited.c_str());
}

TEST_F(GitBlameRelay, DiffAgainstGitAsksGitEachTime) {
    gittest::RelayFolder relay(L"git-diffhead");
    const std::wstring repo = relay.Path(L"repo");
    relay.MakeRepository(repo, {{L"code.txt", "one\ntwo\n"}});
    ASSERT_TRUE(gittest::WriteBytes(repo + L"\\new.txt", "not added\n"));
    TheSettings.Program = relay.Git();

    Frame* frame = nullptr;
    Document* doc = OpenTracked(repo + L"\\code.txt", &frame);
    ASSERT_NE(doc, nullptr);
    ActiveView(frame).InsertText(0, "zero\n");

    // The committed text opens beside the document.
    auto headShown = [&] {
        const Comparison* comparison = ComparedDocs(frame);
        return comparison && comparison->left ? comparison->left->Utf8Text() : std::string("(none)");
    };
    frame->RunCommand(cmd::GitDiffAgainstGit);
    ASSERT_TRUE(Until([&] { return ComparedDocs(frame) != nullptr; }));
    EXPECT_EQ(ComparedDocs(frame)->left->DisplayName(), L"code.txt (HEAD)");
    EXPECT_EQ(headShown(), "one\ntwo\n");
    EXPECT_EQ(ComparedDocs(frame)->right, doc);

    // A commit made elsewhere, at once (the clock does not move): the next diff shows it.
    frame->RunCommand(cmd::CompareClear);
    ASSERT_EQ(ComparedDocs(frame), nullptr);
    ASSERT_TRUE(gittest::WriteBytes(repo + L"\\code.txt", "one\ntwo\nthree\n"));
    relay.Run(repo, {L"commit", L"-q", L"-a", L"-m", L"Elsewhere"});
    frame->RunCommand(cmd::GitDiffAgainstGit);
    ASSERT_TRUE(Until([&] { return ComparedDocs(frame) != nullptr; }));
    EXPECT_EQ(headShown(), "one\ntwo\nthree\n");
    frame->RunCommand(cmd::CompareClear);

    // A file git does not track.
    Document* fresh = OpenAsDocument(repo + L"\\new.txt");
    ASSERT_NE(fresh, nullptr);
    frame->ShowDoc(fresh, true, -1, false);
    frame->noticeText.clear();
    frame->RunCommand(cmd::GitDiffAgainstGit);
    ASSERT_TRUE(Until([&] { return !frame->noticeText.empty(); }));
    EXPECT_EQ(frame->noticeText, L"Git isn't tracking new.txt, or the repository has no commits yet.");
    EXPECT_EQ(ComparedDocs(frame), nullptr);
}
