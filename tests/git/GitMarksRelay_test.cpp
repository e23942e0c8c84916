// Change marks in a window against real git through the test relay: a committed file is opened,
// edited in the view, and its Git markers follow.
#include <gtest/gtest.h>

#include "git/GitWindowSupport.h"

using gittest::GitWindowTest;

namespace {

class GitMarksRelay : public GitWindowTest {};

std::string Numbered(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

}  // namespace

TEST_F(GitMarksRelay, MarkersFollowTheEdits) {
    gittest::RelayFolder relay(L"git-marks");
    const std::wstring repo = relay.Path(L"repo");
    const std::string committed = Numbered(10);  // 10 lines and the empty one after the last line end
    relay.MakeRepository(repo, {{L"code.c", committed}});
    TheSettings.Program = relay.Git();

    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* doc = OpenAsDocument(repo + L"\\code.c");
    ASSERT_NE(doc, nullptr);
    frame->ShowDoc(doc, true, -1, false);
    ASSERT_NE(git::WorkerWindow(), nullptr) << "a usable document starts the worker";
    Fire(git::kTimerRefresh);
    ASSERT_TRUE(Until([&] { return doc->git && doc->git->headText && MarksCurrent(doc); }));
    EXPECT_EQ(*doc->git->headText, committed);
    EditorView& view = ActiveView(frame);
    EXPECT_TRUE(view.gitMarks);
    EXPECT_GT(view.Call(SCI_GETMARGINWIDTHN, EditorView::kMarginGit), 0);
    EXPECT_TRUE(GitMarkers(view).empty());

    const int A = git::kMarkerAdded, C = git::kMarkerChanged, D = git::kMarkerDeleted;
    struct Case {
        const char* what;
        std::function<void()> edit;
        marks::MarkerList expected;
    };
    auto lineStart = [&](int line) { return view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line)); };
    const Case cases[] = {
        {"a line typed in", [&] { view.InsertText(lineStart(3), "typed\n"); }, {{3, A}}},
        {"a line changed", [&] { view.ReplaceRange(lineStart(5), lineStart(5) + 4, "LINE"); }, {{5, C}}},
        {"lines deleted: the line now there", [&] { view.ReplaceRange(lineStart(2), lineStart(5), ""); }, {{2, D}}},
        {"the last lines deleted: the new last line",
         [&] { view.ReplaceRange(lineStart(7), view.Call(SCI_GETLENGTH), ""); }, {{7, D}}},
        {"edits far apart",
         [&] {
             view.ReplaceRange(lineStart(8), lineStart(8) + 4, "LINE");
             view.ReplaceRange(lineStart(4), lineStart(5), "");
             view.InsertText(0, "first\n");
         },
         {{0, A}, {5, D}, {8, C}}},
        {"line ends alone", [&] { view.Call(SCI_CONVERTEOLS, SC_EOL_CRLF); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.edit();
        FireDocTimer(doc);  // the edit armed it; the test does not wait for it
        ASSERT_TRUE(Until([&] { return MarksCurrent(doc); }));
        EXPECT_EQ(GitMarkers(view), c.expected);
        // Undoing everything gives the committed text again, and no markers.
        while (view.Call(SCI_CANUNDO)) view.Call(SCI_UNDO);
        FireDocTimer(doc);
        ASSERT_TRUE(Until([&] { return MarksCurrent(doc); }));
        EXPECT_EQ(view.Text(), committed);
        EXPECT_TRUE(GitMarkers(view).empty());
    }
}
