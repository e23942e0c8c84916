// Find in Files: the filter text, the walk and its order, the batches a run posts, the hit totals
// against ripgrep and Replace in Files against sed and iconv on the fixture tree, the files that are
// left as they were and why, and the run as the window sees it: the panel, older runs dropped, a
// worker that cannot start, reloading replaced documents. Find All and F4 / Shift+F4 close it.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "search/FindInFiles.h"

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/Regex.h"
#include "base/Text.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Progress.h"
#include "panels/FindResults.h"
#include "search/Find.h"
#include "search/FindDialog.h"
#include "search/Search.h"
#include "shell/App.h"
#include "shell/Startup.h"
#include "support/ScreenReader.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"
#include "search/FindInFilesWindow.h"

namespace {

using testsupport::Pump;
using testsupport::TempDir;
using Batches = std::vector<std::unique_ptr<FindBatch>>;


TEST(FindFilter, Tokens) {
    using List = std::vector<std::wstring>;
    const List always = {L".git", L".svn", L".hg"};
    struct Case {
        const wchar_t* filter;
        List include, excludeFiles, excludeFolders;
    } cases[] = {
        {L"", {}, {}, {}},
        {L"*", {}, {}, {}},
        {L" *.* ; ", {}, {}, {}},
        {L"*.c, *.h !test_*.c !\\obj", {L"*.c", L"*.h"}, {L"test_*.c"}, {L"obj"}},
        {L"*.cpp;;*.h,  !build\\ !\\out\\ !", {L"*.cpp", L"*.h"}, {L""}, {L"build", L"out"}},
        {L"a b\tc", {L"a", L"b\tc"}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.filter));
        FindJob job;
        ParseFindFilter(c.filter, job);
        EXPECT_EQ(job.includePatterns, c.include);
        EXPECT_EQ(job.excludeFilePatterns, c.excludeFiles);
        List folders = c.excludeFolders;
        folders.insert(folders.end(), always.begin(), always.end());
        EXPECT_EQ(job.excludeFolderPatterns, folders);
    }
}

TEST(FindFilter, OptionsSuffix) {
    struct Case {
        bool matchCase, wholeWord;
        SearchMode mode;
        const wchar_t* suffix;
    } cases[] = {
        {false, false, SearchMode::Normal, L""},
        {true, false, SearchMode::Normal, L"  [Match case]"},
        {true, true, SearchMode::Extended, L"  [Match case, Whole word, Extended]"},
        {false, true, SearchMode::RegularExpression, L"  [Whole word, Regex]"},
    };
    for (const Case& c : cases) {
        SearchOptions options;
        options.matchCase = c.matchCase;
        options.wholeWord = c.wholeWord;
        options.mode = c.mode;
        EXPECT_EQ(OptionsSuffix(options), c.suffix);
    }
}

// A run on this thread, and the batches it handed over, in order.
class FindRun : public ::testing::Test {
protected:
    FindJob Job(const std::vector<std::wstring>& folders, const char* what, const wchar_t* filter = L"") {
        FindJob job;
        job.folders = folders;
        ParseFindFilter(filter, job);
        job.options.what = what;
        job.options.matchCase = true;
        job.includeSubfolders = true;
        job.generation = 7;
        job.title = L"title";
        return job;
    }

    Batches Run(FindJob job) {
        Batches batches;
        job.take = [&](std::unique_ptr<FindBatch> batch) { batches.push_back(std::move(batch)); };
        RunFindJob(job);
        return batches;
    }

    // The paths of the hits batches, relative to the root.
    static std::vector<std::wstring> HitFiles(const Batches& batches, const std::wstring& root) {
        std::vector<std::wstring> files;
        for (const auto& b : batches)
            if (b->kind == FindBatch::kHits) files.push_back(b->path.substr(root.size() + 1));
        return files;
    }

    static const FindBatch& Done(const Batches& batches) {
        EXPECT_FALSE(batches.empty());
        EXPECT_EQ(batches.back()->kind, FindBatch::kDone);
        return *batches.back();
    }

    static void Write(const std::wstring& path, const std::string& bytes) {
        ASSERT_TRUE(EnsureFolder(ParentFolder(path)));
        ASSERT_TRUE(WriteWholeFile(path, bytes));
    }
    static std::string Read(const std::wstring& path) {
        std::string bytes;
        ReadWholeFile(path, bytes);
        return bytes;
    }

    TempDir temp_;
};

TEST_F(FindRun, WalkOrderHiddenEntriesAndLinks) {
    const std::wstring root = temp_.Path();
    for (const wchar_t* name : {L"top.txt", L"a10\\x.txt", L"a10\\inner\\y.txt", L"a2\\x.txt", L"B\\x.txt",
                                L".hid\\x.txt", L"shy.txt"})
        Write(temp_ / name, "a hit\n");
    // Hidden by its attribute, and by its dot-name under Wine.
    SetFileAttributesW((temp_ / L"shy.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesW((temp_ / L".hid").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);
    ASSERT_TRUE(GetFileAttributesW((temp_ / L"shy.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN);
    // A link to a folder is not followed.
    const std::wstring link = temp_ / L"link";
    const bool linked = CreateSymbolicLinkW(link.c_str(), (temp_ / L"a2").c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) &&
                        (GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);

    Batches batches = Run(Job({root}, "hit"));
    // Files before subfolders, subfolders in logical order, each with its descendants first.
    EXPECT_EQ(HitFiles(batches, root),
              (std::vector<std::wstring>{L"top.txt", L"a2\\x.txt", L"a10\\x.txt", L"a10\\inner\\y.txt", L"B\\x.txt"}));
    const FindBatch& done = Done(batches);
    EXPECT_EQ(done.generation, 7u);
    EXPECT_EQ(done.title, L"title");
    EXPECT_EQ(done.filesRead, 5);
    EXPECT_EQ(done.hitCount, 5);
    // The first progress batch goes out after the first file (a multiple of 250, zero excluded).
    ASSERT_GE(batches.size(), 2u);

    FindJob hidden = Job({root}, "hit");
    hidden.includeHidden = true;
    const std::vector<std::wstring> all = HitFiles(Run(hidden), root);
    EXPECT_EQ(std::set<std::wstring>(all.begin(), all.end()),
              (std::set<std::wstring>{L"top.txt", L"shy.txt", L"a2\\x.txt", L"a10\\x.txt", L"a10\\inner\\y.txt",
                                      L"B\\x.txt", L".hid\\x.txt"}));
    EXPECT_EQ(all.size(), 7u) << "the link was followed";

    // A hidden folder handed to the run is walked; without subfolders only the top files are read.
    EXPECT_EQ(HitFiles(Run(Job({temp_ / L".hid"}, "hit")), temp_ / L".hid"), std::vector<std::wstring>{L"x.txt"});
    FindJob flat = Job({root}, "hit");
    flat.includeSubfolders = false;
    EXPECT_EQ(HitFiles(Run(flat), root), std::vector<std::wstring>{L"top.txt"});
    if (linked) RemoveDirectoryW(link.c_str());
    else std::printf("[   NOTE   ] no folder link could be made here; links were not tried\n");
}

TEST_F(FindRun, FilterExcludesAndExplicitFiles) {
    const std::wstring root = temp_.Path();
    for (const wchar_t* name : {L"a.c", L"b.h", L"test_1.c", L"c.txt", L"noext", L"obj\\d.c", L"sub\\e.c",
                                L"sub\\obj\\f.c", L".git\\g.c", L"svn\\.svn\\h.c"})
        Write(temp_ / name, "a hit\n");
    auto files = [&](const wchar_t* filter, bool hidden) {
        FindJob job = Job({root}, "hit", filter);
        job.includeHidden = hidden;
        const std::vector<std::wstring> list = HitFiles(Run(job), root);
        return std::set<std::wstring>(list.begin(), list.end());
    };
    EXPECT_EQ(files(L"*.c, *.h !test_*.c !\\obj", true), (std::set<std::wstring>{L"a.c", L"b.h", L"sub\\e.c"}));
    const std::set<std::wstring> every = {L"a.c", L"b.h", L"test_1.c", L"c.txt", L"noext", L"obj\\d.c", L"sub\\e.c",
                                          L"sub\\obj\\f.c"};
    for (const wchar_t* filter : {L"", L"*", L"*.*"}) EXPECT_EQ(files(filter, true), every) << ToUtf8(filter);

    // A project's list: every listed file whatever its name or attributes, no progress batch; a
    // missing one is passed over.
    FindJob listed = Job({}, "hit", L"*.none");
    listed.files = {temp_ / L".git\\g.c", temp_ / L"missing.txt", temp_ / L"noext"};
    const Batches batches = Run(listed);
    EXPECT_EQ(HitFiles(batches, root), (std::vector<std::wstring>{L".git\\g.c", L"noext"}));
    EXPECT_TRUE(std::none_of(batches.begin(), batches.end(),
                             [](const auto& b) { return b->kind == FindBatch::kProgress; }));
}

TEST_F(FindRun, InvalidExpressionEndsBeforeAnyFile) {
    Write(temp_ / L"a.txt", "(\n");
    FindJob job = Job({temp_.Path()}, "(");
    job.options.mode = SearchMode::RegularExpression;
    const Batches batches = Run(job);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0]->kind, FindBatch::kDone);
    EXPECT_EQ(batches[0]->error, L"Invalid regular expression.");
    EXPECT_TRUE(batches[0]->title.empty());
    EXPECT_EQ(batches[0]->filesRead, 0);
}

TEST_F(FindRun, CancelledRunStopsAndSaysSo) {
    for (int i = 0; i < 5; ++i) Write(temp_ / (L"f" + std::to_wstring(i) + L".txt"), "hit\n");
    FindJob job = Job({temp_.Path()}, "hit");
    job.cancel->store(true);
    const Batches batches = Run(job);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_TRUE(batches[0]->cancelled);
    EXPECT_EQ(batches[0]->filesRead, 0);
}

// ---- Against the build machine's tools ----

std::wstring FixtureTree() { return testsupport::TestBinFolder() + L"\\fixtures\\findfiles\\tree"; }

TEST_F(FindRun, HitTotalsEqualRipgrep) {
    const std::vector<std::string> counts = Split(testsupport::ReadBuiltFixture(L"findfiles", L"counts.txt"), '\n', true);
    ASSERT_EQ(counts.size(), 2u);
    for (bool matchCase : {true, false}) {
        SCOPED_TRACE(matchCase ? "match case" : "ignoring case");
        FindJob job = Job({FixtureTree()}, "needle");
        job.options.matchCase = matchCase;
        job.includeHidden = true;
        const Batches batches = Run(job);
        const FindBatch& done = Done(batches);
        EXPECT_EQ(done.hitCount, std::stoll(counts[matchCase ? 0 : 1]));
        EXPECT_EQ(done.filesRead, 6);  // the five text files and the binary one; not the big one
        EXPECT_EQ(done.tooLargeCount, 1);
        EXPECT_EQ(FileName(done.firstTooLarge), L"big.dat");
        int64_t perFile = 0;
        for (const auto& b : batches)
            if (b->kind == FindBatch::kHits) perFile += b->hitCount;
        EXPECT_EQ(perFile, done.hitCount);
    }
}

TEST_F(FindRun, ReplaceInFilesEqualsSedAndKeepsEncodings) {
    const std::vector<std::wstring> names = {L"crlf.txt", L"sub\\utf8.txt", L"sub\\deeper\\last.txt", L"utf16.txt",
                                             L"cp1252.txt"};
    CreateDirectoryW((temp_ / L"sub").c_str(), nullptr);
    for (const std::wstring& name : names) Write(temp_ / name, Read(FixtureTree() + L"\\" + name));
    Write(temp_ / L"binary.bin", Read(FixtureTree() + L"\\binary.bin"));
    FindJob job = Job({temp_.Path()}, "needle");
    job.options.with = "pin-\xc3\xa9";
    job.replace = true;
    const Batches batches = Run(job);
    const FindBatch& done = Done(batches);
    for (const std::wstring& name : names)
        EXPECT_EQ(Read(temp_ / name), testsupport::ReadBuiltFixture(L"findfiles", L"replaced\\" + name)) << ToUtf8(name);
    EXPECT_EQ(Read(temp_ / L"binary.bin"), Read(FixtureTree() + L"\\binary.bin"));
    EXPECT_EQ(done.filesChanged, 5);
    EXPECT_EQ(done.changedPaths.size(), 5u);
    EXPECT_EQ(done.hitCount, 12);
    // Nothing is left beside the files.
    WIN32_FIND_DATAW entry;
    HANDLE left = FindFirstFileW((temp_ / L"*.orvane-tmp").c_str(), &entry);
    EXPECT_EQ(left, INVALID_HANDLE_VALUE);
    if (left != INVALID_HANDLE_VALUE) FindClose(left);
}

TEST_F(FindRun, FilesThatCannotTakeTheReplacementStayAsTheyWere) {
    const std::string cp1252 = "caf\xe9 needle\n";
    const std::string invalid = "\xEF\xBB\xBFneedle \xFF\n";
    const std::string plain = "needle\n";
    Write(temp_ / L"cp1252.txt", cp1252);
    Write(temp_ / L"invalid.txt", invalid);
    Write(temp_ / L"locked.txt", plain);
    SetFileAttributesW((temp_ / L"locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    // A replacement Windows-1252 cannot hold would be written as a question mark.
    FindJob job = Job({temp_.Path()}, "needle");
    job.options.with = "\xe2\x98\x83";
    job.replace = true;
    const Batches batches = Run(job);
    SetFileAttributesW((temp_ / L"locked.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    const FindBatch& done = Done(batches);
    EXPECT_EQ(Read(temp_ / L"cp1252.txt"), cp1252);
    EXPECT_EQ(Read(temp_ / L"invalid.txt"), invalid);
    EXPECT_EQ(Read(temp_ / L"locked.txt"), plain);
    EXPECT_EQ(done.lossyCount, 1);
    EXPECT_EQ(FileName(done.firstLossy), L"cp1252.txt");
    EXPECT_EQ(done.leftCount, 1);
    EXPECT_EQ(FileName(done.firstLeft), L"invalid.txt");
    EXPECT_EQ(done.unwritableCount, 1);
    EXPECT_EQ(FileName(done.firstUnwritable), L"locked.txt");
    EXPECT_EQ(done.filesChanged, 0);
    // Their hits are still reported.
    EXPECT_EQ(done.hitCount, 3);
    EXPECT_EQ(HitFiles(batches, temp_.Path()).size(), 3u);
}

TEST_F(FindRun, TemporaryNameThatIsTakenIsNeitherTruncatedNorFollowed) {
    Write(temp_ / L"a.txt", "needle\n");
    Write(temp_ / L"a.txt.orvane-tmp", "someone else's\n");
    FindJob job = Job({temp_.Path()}, "needle", L"a.txt");
    job.options.with = "pin";
    job.replace = true;
    EXPECT_EQ(Done(Run(job)).filesChanged, 1);
    EXPECT_EQ(Read(temp_ / L"a.txt"), "pin\n");
    EXPECT_EQ(Read(temp_ / L"a.txt.orvane-tmp"), "someone else's\n");
    // Replacing a word by itself reports the hit and writes nothing.
    FindJob same = Job({temp_.Path()}, "pin", L"a.txt");
    same.options.with = "pin";
    same.replace = true;
    const Batches batches = Run(same);
    EXPECT_EQ(Done(batches).hitCount, 1);
    EXPECT_EQ(Done(batches).filesChanged, 0);
}

// ---- In a window ----

TEST_F(FindInFilesWindow, ARunFillsThePanelAndOlderBatchesAreDropped) {
    ASSERT_TRUE(WriteWholeFile(temp_ / L"one.txt", "x needle\nneedle needle\n"));
    ASSERT_TRUE(WriteWholeFile(temp_ / L"two.txt", "nothing\n"));
    StartFindInFiles(frame_, {temp_.Path()}, L"", Options("needle"), true, false, false, {});
    ASSERT_NE(Panel(), nullptr);
    WaitForTheRun();
    EXPECT_EQ(Line(0), ToUtf8(L"Search \"needle\" in " + temp_.Path()) + "  [Match case]  (3 hits in 1 of 2 files)");
    ASSERT_EQ(Panel()->entries.size(), 5u);
    EXPECT_EQ(Panel()->entries[1].kind, FindResultsPanel::kFileHeader);
    EXPECT_EQ(Panel()->entries[4].line, 1);
    EXPECT_EQ(Panel()->entries[4].start, 7);
    EXPECT_EQ(frame_->noticeText, L"3 hits in 1 file.");

    // A batch of an earlier run changes nothing.
    auto* old = new FindBatch;
    old->kind = FindBatch::kHits;
    old->generation = FindGeneration() - 1;
    old->path = L"C:\\old.txt";
    old->hitCount = 1;
    ApplyFindBatch(frame_, reinterpret_cast<LPARAM>(old));
    EXPECT_EQ(Panel()->entries.size(), 5u);
    // A progress batch of the current run is a notice.
    auto* progress = new FindBatch;
    progress->kind = FindBatch::kProgress;
    progress->generation = FindGeneration();
    progress->filesRead = 250;
    ApplyFindBatch(frame_, reinterpret_cast<LPARAM>(progress));
    EXPECT_EQ(frame_->noticeText, L"Searching... 250 files");

    // An empty find text starts nothing.
    const uint64_t generation = FindGeneration();
    StartFindInFiles(frame_, {temp_.Path()}, L"", Options(""), true, false, false, {});
    EXPECT_EQ(FindGeneration(), generation);
}

// A file whose lines end in lone CRs: its hits are numbered as the editor numbers lines, and open where
// they are. Past the 5000 hits listed of a file, a line says how many more there are.
TEST_F(FindInFilesWindow, HitsOpenWhereTheyAreAndThoseNotListedAreCounted) {
    std::string text = "first\rsecond needle\rthird\r";
    for (int i = 0; i < 5999; ++i) text += "needle\n";
    const std::wstring path = temp_ / L"cr.txt";
    ASSERT_TRUE(WriteWholeFile(path, text));
    StartFindInFiles(frame_, {temp_.Path()}, L"", Options("needle"), true, false, false, {});
    WaitForTheRun();
    FindResultsPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Line(0), ToUtf8(L"Search \"needle\" in " + temp_.Path()) + "  [Match case]  (6000 hits in 1 of 1 file)");
    ASSERT_EQ(panel->entries.size(), 2u + 5000u + 1u);
    EXPECT_EQ(Line(1), "  " + ToUtf8(path) + " (6000 hits)");
    EXPECT_EQ(Line(2), "    Line 2: second needle");
    EXPECT_EQ(Line(3), "    Line 4: needle");
    EXPECT_EQ(Line(5002), "    ... and 1000 more hits not listed");
    panel->OpenLine(3);
    Pump();
    EditorView& editor = frame_->panes[frame_->activePane].view;
    ASSERT_NE(frame_->ActiveDoc(), nullptr);
    EXPECT_TRUE(EqualsNoCase(frame_->ActiveDoc()->path, path));
    EXPECT_EQ(editor.Call(SCI_GETSELECTIONSTART), 26);
    EXPECT_EQ(editor.SelText(), "needle");
    panel->OpenLine(2);
    EXPECT_EQ(editor.Call(SCI_GETSELECTIONSTART), 13);
    // The line of the rest opens the file, as its file line does, and is no stop of F4.
    panel->view.Call(SCI_GOTOLINE, 5001);
    StepFindResult(frame_, 0);
    EXPECT_EQ(panel->view.Call(SCI_LINEFROMPOSITION, panel->view.Call(SCI_GETCURRENTPOS)), 2);
}

TEST_F(FindInFilesWindow, DoneBatchSentencesNameTheFirstFiles) {
    StartFindInFiles(frame_, {temp_.Path()}, L"", Options("zzz"), true, false, false, {});
    WaitForTheRun();
    auto* done = new FindBatch;
    done->kind = FindBatch::kDone;
    done->generation = FindGeneration();
    done->title = L"T";
    done->hitCount = 1;
    done->filesWithHits = 1;
    done->filesRead = 3'000'000'000LL;  // beyond 32 bits
    done->filesChanged = 2;
    done->lossyCount = 1;
    done->firstLossy = L"C:\\d\\cp.txt";
    done->unwritableCount = 2;
    done->firstUnwritable = L"C:\\d\\ro\x202e.txt";  // a name from disk is shown safely
    done->temporaryLeftCount = 1;
    done->firstTemporaryLeft = L"C:\\d\\t.txt";
    done->temporaryLeft = L"C:\\d\\t.txt.orvane-tmp";
    done->tooLargeCount = 1;
    done->firstTooLarge = L"C:\\d\\big.log";
    done->changedCount = 1;
    done->firstChanged = L"C:\\d\\rep.txt";
    ApplyFindBatch(frame_, reinterpret_cast<LPARAM>(done));
    const std::string header = Line(0);
    EXPECT_EQ(header.rfind("T  (1 hit in 1 of 3000000000 files)  - 2 files changed  Left cp.txt as it was", 0), 0u)
        << header;
    for (const char* part : {"Couldn't write 2 files, first ro", "Couldn't replace t.txt: its new text is in t.txt.orvane-tmp.",
                             "Skipped big.log: it is larger than 256 MiB.",
                             "Left rep.txt as it was: another program changed it while it was searched."})
        EXPECT_NE(header.find(part), std::string::npos) << part << " in " << header;
    EXPECT_EQ(header.find("\xe2\x80\xae"), std::string::npos) << "a bidirectional control passed";
    EXPECT_EQ(frame_->noticeText.rfind(L"1 hit in 1 file. Left cp.txt", 0), 0u) << ToUtf8(frame_->noticeText);
}

FindThreadStarter kNoThread = [](LPTHREAD_START_ROUTINE, void*) -> HANDLE {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
};

TEST_F(FindInFilesWindow, AWorkerThatCannotStartEndsTheBlock) {
    SetFindThreadStarterForTests(kNoThread);
    StartFindInFiles(frame_, {temp_.Path()}, L"", Options("needle"), true, false, false, {});
    ASSERT_NE(Panel(), nullptr);
    const std::string header = Line(0);
    EXPECT_EQ(header.find("searching"), std::string::npos) << header;
    EXPECT_NE(header.find("Couldn't start the search:"), std::string::npos) << header;
    EXPECT_EQ(frame_->noticeText.rfind(L"Couldn't start the search:", 0), 0u);
}

TEST_F(FindInFilesWindow, ReplacedFilesReloadUnlessEdited) {
    const std::wstring clean = temp_ / L"clean.txt", edited = temp_ / L"edited.txt";
    Document* cleanDoc = WriteAndShow(frame_, clean, "old needle\n");
    Document* editedDoc = WriteAndShow(frame_, edited, "needle\n");
    ASSERT_TRUE(cleanDoc && editedDoc);
    frame_->panes[frame_->activePane].view.Call(SCI_APPENDTEXT, 1, reinterpret_cast<sptr_t>("!"));
    Pump();
    ASSERT_TRUE(editedDoc->modified);
    StartFindInFiles(frame_, {temp_.Path()}, L"", Options("needle", "pin"), true, false, true, {});
    WaitForTheRun();
    EXPECT_NE(Line(0).find("2 files changed"), std::string::npos) << Line(0);
    EXPECT_EQ(cleanDoc->Utf8Text(), "old pin\n");
    EXPECT_EQ(editedDoc->Utf8Text(), "needle\n!");
    EXPECT_EQ(frame_->noticeText, L"edited.txt changed on disk but has unsaved edits in Orvane.");
}

// A gate in the worker's way: the first search of a line that holds "gate" waits there until the test
// opens it, so that the test stops the run while the worker is in the middle of a file.
struct WorkerGate {
    static inline HANDLE reached = nullptr, open = nullptr;
    WorkerGate() {
        reached = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        open = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        regex::SetGiveUpHookForTests([](std::string_view, std::wstring_view line) {
            if (line.find(L"gate") != std::wstring_view::npos) {
                SetEvent(reached);
                WaitForSingleObject(open, 30000);
            }
            return false;
        });
    }
    ~WorkerGate() {
        SetEvent(open);
        regex::SetGiveUpHookForTests(nullptr);
        CloseHandle(reached);
        CloseHandle(open);
    }
};

// Esc in the window, the Stop link of the panel and the Stop button of the Find dialog each stop a run
// in the middle of its second file: the file it was in and the files after it stay as they were and
// unlisted, Replace in Files keeps what it wrote before and says so, and nothing is left to stop.
TEST_F(FindInFilesWindow, EscAndTheStopsEndARunBetweenFiles) {
    const std::wstring a = temp_ / L"a.txt", b = temp_ / L"b.txt", c = temp_ / L"c.txt";
    struct Case {
        const char* name;
        bool replace;
        int stop;  // 0 Esc in the editor, 1 the panel's Stop link, 2 the dialog's Stop button
        const char* says;
    } cases[] = {
        {"Esc in the editor, Replace in Files", true, 0, "Stopped before the end: only a.txt was changed."},
        {"the panel's Stop link, Find in Files", false, 1, "Stopped before the end."},
        {"the dialog's Stop button, Replace in Files", true, 2, "Stopped before the end: only a.txt was changed."},
    };
    for (const Case& c0 : cases) {
        SCOPED_TRACE(c0.name);
        ASSERT_TRUE(WriteWholeFile(a, "needle one\n"));
        ASSERT_TRUE(WriteWholeFile(b, "needle gate\nneedle two\n"));
        ASSERT_TRUE(WriteWholeFile(c, "needle three\n"));
        if (c0.stop == 2) ShowFindDialog(frame_, kFindTabFiles);
        SearchOptions options = Options("needle", "pin");
        options.mode = SearchMode::RegularExpression;
        {
            WorkerGate gate;
            StartFindInFiles(frame_, {}, L"", options, false, false, c0.replace, {a, b, c});
            ASSERT_EQ(WaitForSingleObject(WorkerGate::reached, 30000), WAIT_OBJECT_0);
            ASSERT_TRUE(FindInFilesRunning());
            switch (c0.stop) {
                case 0: {
                    MSG esc{frame_->panes[frame_->activePane].view.hwnd, WM_KEYDOWN, VK_ESCAPE, 0};
                    EXPECT_TRUE(PreTranslateMessage(TheApp, esc));
                    break;
                }
                case 1: {
                    ASSERT_NE(Line(0).find("(searching...)  Stop"), std::string::npos) << Line(0);
                    SCNotification click{};
                    click.nmhdr = {Panel()->view.hwnd, 1, SCN_HOTSPOTRELEASECLICK};
                    click.position = static_cast<Sci_Position>(Line(0).rfind("Stop"));
                    SendMessageW(Panel()->hwnd, WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&click));
                    break;
                }
                default: {
                    HWND button = GetDlgItem(FindDialogWindow(), kFindStopInFiles);
                    ASSERT_TRUE(IsWindowEnabled(button));
                    SendMessageW(button, BM_CLICK, 0, 0);
                    break;
                }
            }
            EXPECT_FALSE(FindInFilesRunning());
        }
        WaitForTheRun();
        EXPECT_NE(Line(0).find(c0.says), std::string::npos) << Line(0);
        std::vector<std::wstring> listed;  // in this run's block, the first of the panel
        for (int64_t line = 0; line < Panel()->blockLines; ++line) {
            const FindResultsPanel::Entry& entry = Panel()->entries[static_cast<size_t>(line)];
            if (entry.kind == FindResultsPanel::kFileHeader) listed.push_back(FileName(entry.path));
        }
        EXPECT_EQ(listed, std::vector<std::wstring>{L"a.txt"});
        std::string text;
        ReadWholeFile(a, text);
        EXPECT_EQ(text, c0.replace ? "pin one\n" : "needle one\n");
        ReadWholeFile(b, text);
        EXPECT_EQ(text, "needle gate\nneedle two\n");
        ReadWholeFile(c, text);
        EXPECT_EQ(text, "needle three\n");
        if (FindDialogWindow()) { EXPECT_FALSE(IsWindowEnabled(GetDlgItem(FindDialogWindow(), kFindStopInFiles))); }
        // Esc with nothing running is left to the window.
        MSG esc{frame_->panes[frame_->activePane].view.hwnd, WM_KEYDOWN, VK_ESCAPE, 0};
        EXPECT_FALSE(CancelFindInFilesOnEsc(esc));
    }
}

// A screen reader's whole read of the status bar completes while a run's batches flood the window's
// queue, and reads the progress they show: COM posts the reader's calls behind the batches, and they are
// answered before each batch rather than after the last. The window is handed one message at a time, and
// before each the reader's next call (or its end) is awaited, so the read could go on at every batch.
TEST_F(FindInFilesWindow, AScreenReaderReadsTheProgressWhileBatchesFlood) {
    OleInitialize(nullptr);
    HWND bar = frame_->statusBar.hwnd;
    ASSERT_NE(bar, nullptr);
    Pump();
    constexpr int kBatches = 500;
    for (int i = 1; i <= kBatches; ++i) {
        auto* batch = new FindBatch;
        batch->kind = FindBatch::kProgress;
        batch->generation = FindGeneration();
        batch->filesRead = i;
        ASSERT_TRUE(PostMessageW(frame_->hwnd, kMsgFindBatch, 0, reinterpret_cast<LPARAM>(batch)));
    }
    constexpr UINT kAfterTheBatches = WM_APP + 0x3F0;  // to the thread, behind the last batch
    PostThreadMessageW(GetCurrentThreadId(), kAfterTheBatches, 0, 0);
    testsupport::ScreenRead read;
    std::thread reader;
    // Past this much real time the reader is not awaited any more, and the test fails instead of hanging.
    constexpr uint64_t kPatienceMs = 30000;
    const uint64_t start = GetTickCount64();
    bool readBeforeTheEnd = false;
    for (MSG msg; GetMessageW(&msg, nullptr, 0, 0) > 0;) {
        if (!msg.hwnd && msg.message == kAfterTheBatches) {
            readBeforeTheEnd = read.done;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        // The reader comes once the first batch is in: on a busy display a message posted late (an
        // activation's) may come before the batches, and a quick reader read the bar before any.
        if (!reader.joinable()) {
            if (msg.message == kMsgFindBatch) reader = std::thread([&] { testsupport::ReadLikeAScreenReader(bar, read); });
            continue;
        }
        while (!read.done && !testsupport::ReaderCallWaits() && GetTickCount64() - start < kPatienceMs) Sleep(1);
    }
    while (!read.done && GetTickCount64() - start < 2 * kPatienceMs) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        Pump();
    }
    ASSERT_TRUE(reader.joinable());
    reader.join();
    Pump();
    EXPECT_TRUE(readBeforeTheEnd);
    EXPECT_EQ(read.object, S_OK);
    EXPECT_GT(read.children, 0);
    std::wstring names;
    for (const std::wstring& name : read.names) names += name + L" | ";
    EXPECT_NE(names.find(L"Searching... "), std::wstring::npos) << ToUtf8(names);
}

// ---- Showing what a stopped run found ----

// The clock of the window's turns at the results: a millisecond on at each reading, so that a turn
// shows some tens of hits; once the run is stopped each reading waits for the reader's question, for
// the window to answer it between the turns.
uint64_t TurnClock() {
    static uint64_t now = 0;
    if (!FindInFilesRunning())
        for (int i = 0; i < 10000 && !(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE); ++i) Sleep(1);
    return ++now;
}

// Find in Files stopped with Esc while thousands of hits wait for the panel: they are shown in turns of a
// few tens of milliseconds, within a file's hits too, the window answering between the turns (a file's
// 2,000 hits in one turn, and a stop with 134,000 waiting, held it for seconds), and the panel lists
// every hit of each file it names, under "Stopped before the end.".
TEST_F(FindInFilesWindow, AStoppedRunShowsWhatItFoundInTurnsThatAnswer) {
    constexpr int kFiles = 40, kLines = 2000;
    std::string text;
    for (int i = 0; i < kLines; ++i) text += "needle " + std::to_string(i) + "\n";
    for (int i = 0; i < kFiles; ++i) ASSERT_TRUE(WriteWholeFile(temp_ / (L"f" + std::to_wstring(i) + L".txt"), text));
    // The panel is there before the run, for the reader.
    ASSERT_TRUE(WriteWholeFile(temp_ / L"first.txt", "needle\n"));
    StartFindInFiles(frame_, {}, L"", Options("needle"), false, false, false, {temp_ / L"first.txt"});
    WaitForTheRun();

    // A reader on another thread that, once Esc is pressed, asks the Find Results panel again and again
    // how many lines it has, and keeps the answers.
    std::mutex lock;
    std::vector<LRESULT> counts;
    testsupport::AskAgainAndAgain reader(Panel()->view.hwnd, SCI_GETLINECOUNT, [&](LRESULT count) {
        std::lock_guard<std::mutex> hold(lock);
        counts.push_back(count);
    });
    ASSERT_TRUE(reader.Started());
    SetFindTurnClockForTests(TurnClock);
    StartFindInFiles(frame_, {temp_.Path()}, L"*.txt !first.txt", Options("needle"), false, false, false, {});
    // The program's loop until the block has its final header; Esc once the first hits are shown.
    bool pressed = false;
    for (int turn = 0; turn < 1000000 && Line(0).find("(searching...)") != std::string::npos; ++turn) {
        CarryOutHeldInput();
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) HandleMessage(msg);
        else MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        if (!pressed && Panel()->blockLines > 10) {
            PostMessageW(frame_->panes[frame_->activePane].view.hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
            reader.Begin();
            pressed = true;
        }
    }
    SetFindTurnClockForTests(nullptr);
    reader.Stop();

    ASSERT_TRUE(pressed);
    EXPECT_NE(Line(0).find("Stopped before the end."), std::string::npos) << Line(0);
    // Every file listed has all its hits, and they are this block's lines.
    int files = 0;
    for (int64_t line = 1; line < Panel()->blockLines; line += 1 + kLines) {
        ASSERT_EQ(Panel()->entries[static_cast<size_t>(line)].kind, FindResultsPanel::kFileHeader) << line;
        ++files;
    }
    EXPECT_EQ(Panel()->blockLines, 1 + files * (1 + kLines));
    EXPECT_LT(files, kFiles) << "the run was not stopped";
    // Answered within a file's hits: the lines were neither at a file's end nor the older block's.
    const LRESULT older = Panel()->view.Call(SCI_GETLINECOUNT) - Panel()->blockLines;
    int within = 0;
    for (LRESULT count : counts)
        if ((count - older - 1) % (1 + kLines) != 0) ++within;
    EXPECT_GT(within, 0) << counts.size() << " answers, all between two files";
}

// ---- A close during a run ----

// The question a close asked, and the answer the user gives to it (0 Close, -1 Cancel).
struct CloseQuestion {
    int asks = 0;
    std::wstring instruction, content;
    int answer = 0;
};
CloseQuestion g_closeQuestion;
const dialogs::Hooks kCloseHooks = [] {
    dialogs::Hooks hooks;
    hooks.ask = [](HWND, const std::wstring& instruction, const std::wstring& content, const std::vector<std::wstring>&) {
        ++g_closeQuestion.asks;
        g_closeQuestion.instruction = instruction;
        g_closeQuestion.content = content;
        return g_closeQuestion.answer;
    };
    return hooks;
}();

// The run's worker as it was started, for the test to see whether it ended before its window went.
HANDLE g_worker = nullptr;
HANDLE StartWorker(LPTHREAD_START_ROUTINE routine, void* argument) {
    HANDLE thread = CreateThread(nullptr, SIZE_T{16} << 20, routine, argument, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread) DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &g_worker, 0, FALSE, DUPLICATE_SAME_ACCESS);
    return thread;
}

// A close of the window (WM_CLOSE, posted as the system or another program posts it) while Find in
// Files or Replace in Files runs for it: the run stops and the window waits for it (the worker has
// ended when the window goes), and the files a Replace in Files changed are named first, in a question
// that may keep the window and its results. Every file is whole, replaced or as it was. No result is
// taken before the close, so the window's full mailbox holds the run back: it is always stopped before
// its end.
TEST_F(FindInFilesWindow, ACloseStopsTheRunWaitsForItAndNamesTheChangedFiles) {
    constexpr int kFiles = 400;
    std::string before, after;
    for (int i = 0; i < 200; ++i) {
        before += "needle " + std::to_string(i) + "\n";
        after += "pin " + std::to_string(i) + "\n";
    }
    auto name = [](int i) {
        const std::wstring n = std::to_wstring(i);
        return L"f" + std::wstring(3 - n.size(), L'0') + n + L".txt";
    };
    struct Case {
        const char* name;
        bool replace;
        int answer;  // to the question, when one is asked
        bool closes;
    } cases[] = {
        {"Find in Files", false, 0, true},
        {"Replace in Files, closed", true, 0, true},
        {"Replace in Files, the window kept", true, -1, false},
    };
    dialogs::SetHooksForTests(&kCloseHooks);
    SetFindThreadStarterForTests(StartWorker);
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring folder = temp_ / (L"run" + std::to_wstring(index++));
        ASSERT_TRUE(EnsureFolder(folder));
        for (int i = 0; i < kFiles; ++i) ASSERT_TRUE(WriteWholeFile(folder + L"\\" + name(i), before));
        g_closeQuestion = CloseQuestion{};
        g_closeQuestion.answer = c.answer;
        StartFindInFiles(frame_, {folder}, L"", Options("needle", "pin"), false, false, c.replace, {});
        ASSERT_TRUE(g_worker);
        if (c.replace) {
            // The close comes once a file is changed: any, as the run meets them in the folder's order.
            auto anyChanged = [&] {
                std::string text;
                for (int i = 0; i < kFiles; ++i)
                    if (ReadWholeFile(folder + L"\\" + name(i), text) && text == after) return true;
                return false;
            };
            bool changed = false;
            for (int i = 0; i < 1500 && !(changed = anyChanged()); ++i) Sleep(20);
            ASSERT_TRUE(changed) << "the run " << (FindInFilesRunning() ? "runs" : "ended") << " and changed no file";
        }
        const HWND window = frame_->hwnd;
        PostMessageW(window, WM_CLOSE, 0, 0);
        // The program's loop until the window went, or answered the close and stays.
        bool workerEnded = false;
        for (int turn = 0; turn < 100000; ++turn) {
            CarryOutHeldInput();
            MSG msg;
            if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (g_closeQuestion.asks > 0 || !c.closes) break;
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
                continue;
            }
            const bool closing = msg.hwnd == window && msg.message == WM_CLOSE;
            HandleMessage(msg);
            if (!IsWindow(window) || closing) {
                workerEnded = WaitForSingleObject(g_worker, 0) == WAIT_OBJECT_0;
                break;
            }
        }
        EXPECT_TRUE(workerEnded) << "the worker was still at work when the window had answered the close";
        EXPECT_EQ(IsWindow(window) == FALSE, c.closes);
        EXPECT_FALSE(FindInFilesRunning());

        // What is on disk: whole files, replaced or as they were, and not all replaced.
        std::vector<std::wstring> changed;
        for (int i = 0; i < kFiles; ++i) {
            std::string text;
            ReadWholeFile(folder + L"\\" + name(i), text);
            ASSERT_TRUE(text == before || (c.replace && text == after)) << ToUtf8(name(i));
            if (text == after) changed.push_back(name(i));
        }
        EXPECT_LT(changed.size(), static_cast<size_t>(kFiles)) << "the run went on to its end";
        if (c.replace) {
            ASSERT_FALSE(changed.empty());
            EXPECT_EQ(g_closeQuestion.asks, 1);
            EXPECT_EQ(g_closeQuestion.instruction, L"Replace in Files was stopped by the close.");
            const std::wstring named = changed.size() == 1
                                           ? L"Stopped before the end: only " + changed[0] + L" was changed."
                                           : L"Stopped before the end: only these " + std::to_wstring(changed.size()) +
                                                 L" files were changed: " + changed[0] + L", ";
            EXPECT_TRUE(g_closeQuestion.content.starts_with(named)) << ToUtf8(g_closeQuestion.content);
        } else {
            EXPECT_EQ(g_closeQuestion.asks, 0);
        }
        if (!c.closes) {
            // Kept: the window shows the run's results and its summary.
            WaitForTheRun();
            EXPECT_NE(Line(0).find("Stopped before the end: only these " + std::to_string(changed.size()) + " files were changed"),
                      std::string::npos)
                << Line(0);
        } else {
            frame_ = NewFrameWithUntitled(UiMode::Advanced, 1000, 700);
        }
        CloseHandle(g_worker);
        g_worker = nullptr;
    }
    dialogs::SetHooksForTests(nullptr);
}

// ---- Find All and the stepping ----

TEST_F(FindInFilesWindow, FindAllListsAtMost5000HitsAndF4Wraps) {
    std::string text;
    for (int i = 0; i < 3500; ++i) text += "x = x;\n";
    EditorView& view = frame_->panes[frame_->activePane].view;
    view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str()));
    TheSearchOptions = Options("x");
    FindAll(frame_, {frame_->ActiveDoc()});
    FindResultsPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Line(0), "Search \"x\" in the current document  [Match case]  (7000 hits in 1 document)");
    // The header, the file, 5000 hits and the line that says how many more there are.
    ASSERT_EQ(panel->entries.size(), 2u + 5000u + 1u);
    EXPECT_NE(Line(1).find("(7000 hits)"), std::string::npos) << Line(1);
    EXPECT_EQ(Line(5002), "    ... and 2000 more hits not listed");
    EXPECT_EQ(panel->entries[5002].kind, FindResultsPanel::kMoreHits);
    EXPECT_EQ(panel->entries[2].docId, frame_->ActiveDoc()->id);
    EXPECT_TRUE(panel->entries[2].path.empty());  // untitled: listed by its display name, hits by id
    EXPECT_NE(Line(1).find(ToUtf8(frame_->ActiveDoc()->DisplayName())), std::string::npos);
    EXPECT_EQ(frame_->noticeText, L"7000 hits.");

    // F4 on the last hit wraps to the first hit line, over the line of the rest, the header and the file line.
    const int64_t last = static_cast<int64_t>(panel->entries.size()) - 2;
    panel->view.Call(SCI_GOTOLINE, last);
    StepFindResult(frame_, 0);
    auto caretLine = [&] {
        return panel->view.Call(SCI_LINEFROMPOSITION, panel->view.Call(SCI_GETCURRENTPOS));
    };
    EXPECT_EQ(caretLine(), 2);
    EXPECT_EQ(view.Call(SCI_GETSELECTIONSTART), 0);
    EXPECT_EQ(view.Call(SCI_GETSELECTIONEND), 1);
    StepFindResult(frame_, 1);
    EXPECT_EQ(caretLine(), last);
    StepFindResult(frame_, 0);
    EXPECT_EQ(caretLine(), 2);
}

TEST_F(FindInFilesWindow, FindAllStepsOverEmptyMatchesByWholeCharacters) {
    EditorView& view = frame_->panes[frame_->activePane].view;
    view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("\xc3\xa9\xe2\x98\x83"));
    TheSearchOptions = Options("x*");
    TheSearchOptions.mode = SearchMode::RegularExpression;
    FindAll(frame_, frame_->OpenDocs());
    FindResultsPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    std::vector<int64_t> starts;
    for (const auto& entry : panel->entries)
        if (entry.kind == FindResultsPanel::kHitLine) starts.push_back(entry.start);
    EXPECT_EQ(starts, (std::vector<int64_t>{0, 2, 5}));
    EXPECT_NE(Line(0).find("in the current document"), std::string::npos) << Line(0);

    // After an empty match a longer one at the same place is listed too (the newest search on top).
    TheSearchOptions.what = "x*|\xc3\xa9";
    FindAll(frame_, frame_->OpenDocs());
    std::vector<std::pair<int64_t, int64_t>> spans;
    for (const auto& entry : panel->entries) {
        if (entry.kind == FindResultsPanel::kSearchHeader && !spans.empty()) break;
        if (entry.kind == FindResultsPanel::kHitLine) spans.emplace_back(entry.start, entry.end);
    }
    EXPECT_EQ(spans, (std::vector<std::pair<int64_t, int64_t>>{{0, 0}, {0, 2}, {2, 2}, {5, 5}}));

    TheSearchOptions.what = "(";
    FindAll(frame_, frame_->OpenDocs());
    EXPECT_EQ(Line(0), "Search \"(\" in the current document  [Match case, Regex]  Invalid regular expression.");
}

// What the searches of the next test see, on the worker and on the window's thread.
struct FindAllWatch {
    HWND window = nullptr;
    HWND editor = nullptr;
    HANDLE reached = nullptr;       // set when the worker has found the first 4096 hits
    HANDLE escTaken = nullptr;      // set once the window has taken the Esc
    bool escPosted = false;
    std::atomic<int> looks{0};      // the worker's looks whether to stop
    std::atomic<bool> answered{false};  // the window answered while the worker searched
    std::vector<size_t> turns;      // the lines listed in each turn
    uint64_t clock = 0;             // the turns' clock: a millisecond each time it is read
};
FindAllWatch* g_findAll = nullptr;

// Find All of a document of 10,000 hits: its text is searched on a worker while the window answers, byte
// for byte (a text matched case for case) or line by line (any other), and its hits are listed in turns
// of a bounded number of lines (the clock of the turns moves a millisecond at each look). Esc, posted to
// the focused editor while the worker searches, stops it: the hits found before are listed and the
// header says it stopped. The search held the window's thread until its end, and Esc was seen only then.
TEST_F(FindInFilesWindow, FindAllSearchesOnAWorkerListsInTurnsAndStopsOnEsc) {
    EditorView& view = frame_->panes[frame_->activePane].view;
    std::string text;
    for (int i = 0; i < 10000; ++i) text += "a needle " + std::to_string(i) + "\r\n";
    view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str()));
    view.Call(SCI_SETSAVEPOINT);
    FindAllWatch watch;
    watch.window = frame_->hwnd;
    watch.editor = view.hwnd;
    g_findAll = &watch;
    SetFindTurnClockForTests([] { return ++g_findAll->clock; });
    struct Case {
        const char* name;
        bool matchCase;
    } cases[] = {{"byte for byte", true}, {"line by line", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TheSearchOptions = Options("needle");
        TheSearchOptions.matchCase = c.matchCase;
        const std::string options = c.matchCase ? "  [Match case]" : "";

        // To the end: every look of the worker answered by the window, the lines listed in turns.
        watch.looks = 0;
        watch.answered = false;
        watch.turns.clear();
        SetFindAllHooksForTests(
            [](int64_t) {
                ++g_findAll->looks;
                DWORD_PTR answer = 0;
                if (SendMessageTimeoutW(g_findAll->window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer))
                    g_findAll->answered = true;
            },
            [](size_t lines) { g_findAll->turns.push_back(lines); });
        FindAll(frame_, {frame_->ActiveDoc()});
        EXPECT_EQ(Line(0), "Search \"needle\" in the current document" + options + "  (10000 hits in 1 document)");
        EXPECT_EQ(Line(5002), "    ... and 5000 more hits not listed");
        EXPECT_EQ(Line(5001), "    Line 5000: a needle 4999");
        EXPECT_GE(watch.looks.load(), 3);
        EXPECT_TRUE(watch.answered.load()) << "the window answered no message while the search ran";
        ASSERT_GE(watch.turns.size(), 5000u / kBatchTurnMs);
        size_t listed = 0;
        for (size_t lines : watch.turns) {
            EXPECT_LE(lines, kBatchTurnMs + 2);
            listed += lines;
        }
        EXPECT_EQ(listed, 5002u);  // the file, its hits and the line of the rest

        // Esc while the worker searches: the worker waits at its second look (4096 hits found) until the
        // window, which posts Esc to the focused editor once the worker is there, has taken it.
        watch.reached = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        watch.escTaken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        SetFindAllHooksForTests(
            [](int64_t) {
                if (++g_findAll->looks != 2) return;
                SetEvent(g_findAll->reached);
                WaitForSingleObject(g_findAll->escTaken, 10000);
            },
            nullptr);
        dialogs::SetProgressLookHookForTests([](int) {
            if (g_findAll->escPosted) {
                SetEvent(g_findAll->escTaken);  // taken at the look before
            } else if (WaitForSingleObject(g_findAll->reached, 0) == WAIT_OBJECT_0) {
                PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
                g_findAll->escPosted = true;
            }
            return false;
        });
        testsupport::AgainIfAnotherProgramCameInFront([&] {
            ResetEvent(watch.reached);
            ResetEvent(watch.escTaken);
            watch.escPosted = false;
            watch.looks = 0;
            ASSERT_EQ(testsupport::GiveFocus(frame_->hwnd, view.hwnd), view.hwnd);
            FindAll(frame_, {frame_->ActiveDoc()});
            EXPECT_EQ(Line(0), "Search \"needle\" in the current document" + options +
                                   "  (4096 hits in 1 document) Stopped with Esc before the end of the text.");
            EXPECT_EQ(Panel()->entries.size(), 2u + 4096u);
            EXPECT_EQ(frame_->noticeText, L"4096 hits. Stopped with Esc before the end of the text.");
        });
        dialogs::SetProgressLookHookForTests(nullptr);
        CloseHandle(watch.reached);
        CloseHandle(watch.escTaken);
        testsupport::RunLikeTheMainLoop();
        EXPECT_EQ(view.Text(), text) << "the Esc was carried out afterwards";
        EXPECT_FALSE(view.Call(SCI_GETMODIFY));
    }
    SetFindAllHooksForTests(nullptr, nullptr);
    SetFindTurnClockForTests(nullptr);
    g_findAll = nullptr;
}

// Find All reads the text a piece of whole lines at a time (a line longer than a piece in several) and
// finds just what the editing control's own search finds, on the lines the editor numbers: here with
// pieces of 64 bytes, the lines ended by LF, CR and CR LF, one line of some pieces' length, for a text
// matched byte for byte, one folded, and expressions.
TEST_F(FindInFilesWindow, FindAllReadsInPiecesAndFindsWhatTheControlFinds) {
    EditorView& view = frame_->panes[frame_->activePane].view;
    std::string text;
    const char* breaks[] = {"\n", "\r", "\r\n"};
    for (int i = 0; i < 60; ++i) {
        text += std::string(static_cast<size_t>(i * 7 % 23), '.') + (i % 4 ? "Needle" : "needle") + " x" + breaks[i % 3];
        if (i == 30) text += std::string(300, 'n') + "needle" + std::string(200, 'e') + "needle\n";
    }
    text += "needle at the end";
    view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str()));
    struct Case {
        const char* name;
        const char* what;
        bool matchCase;
        SearchMode mode;
    } cases[] = {
        {"byte for byte", "needle", true, SearchMode::Normal},
        {"folded", "NEEDLE", false, SearchMode::Normal},
        {"an expression", "e+d|x$", true, SearchMode::RegularExpression},
        {"empty matches", "^|z*", true, SearchMode::RegularExpression},
    };
    // The hits of the newest search, the block on top.
    auto hits = [&] {
        std::vector<std::tuple<int64_t, int64_t, int64_t>> out;
        for (size_t i = 1; i < Panel()->entries.size(); ++i) {
            const auto& entry = Panel()->entries[i];
            if (entry.kind == FindResultsPanel::kSearchHeader) break;
            if (entry.kind == FindResultsPanel::kHitLine) out.emplace_back(entry.line, entry.start, entry.end);
        }
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TheSearchOptions = Options(c.what);
        TheSearchOptions.matchCase = c.matchCase;
        TheSearchOptions.mode = c.mode;
        // What the control finds, match by match.
        std::vector<std::tuple<int64_t, int64_t, int64_t>> expected;
        view.Call(SCI_SETSEARCHFLAGS, static_cast<uptr_t>(TheSearchOptions.ControlFlags()));
        const std::string pattern = TheSearchOptions.Pattern();
        int64_t stopLine = -1;
        bool afterEmpty = false;
        for (int64_t from = 0, end = view.Call(SCI_GETLENGTH); from <= end;) {
            const int64_t r = SearchRange(view, pattern, from, end, stopLine, afterEmpty);
            if (r < 0) break;
            const int64_t matchEnd = view.Call(SCI_GETTARGETEND);
            const int64_t line = view.Call(SCI_LINEFROMPOSITION, r);
            const int64_t start = view.Call(SCI_POSITIONFROMLINE, line);
            expected.emplace_back(line, r - start, std::min(matchEnd, view.Call(SCI_GETLINEENDPOSITION, line)) - start);
            afterEmpty = matchEnd <= r;
            from = matchEnd;
        }
        ASSERT_GE(expected.size(), 18u);
        SetFindAllPieceBytesForTests(64);
        FindAll(frame_, {frame_->ActiveDoc()});
        SetFindAllPieceBytesForTests(0);
        EXPECT_EQ(hits(), expected);
        EXPECT_EQ(Line(0).find("Stopped"), std::string::npos) << Line(0);
    }
}

// A document that is closed and had no path: its file line and hit lines open nothing. A hit on a line
// that holds a NUL keeps its line whole, and the lines after it are where they belong.
TEST_F(FindInFilesWindow, FindAllOfAnUntitledDocumentAndALineWithANul) {
    EditorView& view = frame_->panes[frame_->activePane].view;
    const std::string text = std::string("one needle") + '\0' + " after the nul\nneedle two\n";
    view.Call(SCI_SETTEXT, 0, 0);
    view.Call(SCI_ADDTEXT, text.size(), reinterpret_cast<sptr_t>(text.data()));
    Document* untitled = frame_->ActiveDoc();
    TheSearchOptions = Options("needle");
    FindAll(frame_, {untitled});
    FindResultsPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->entries.size(), 4u);
    EXPECT_EQ(panel->view.Call(SCI_GETLINECOUNT), 5);
    EXPECT_EQ(Line(2), std::string("    Line 1: one needle") + '\0' + " after the nul");
    EXPECT_EQ(Line(3), "    Line 2: needle two");
    // Each hit opens its own line.
    panel->OpenLine(3);
    EXPECT_EQ(view.SelText(), "needle");
    EXPECT_EQ(view.Call(SCI_GETSELECTIONSTART), 26);

    // A new document in front, the untitled one closed: its lines open nothing, and no file is made.
    frame_->ShowDoc(TheApp.NewUntitled(), true, -1, false);
    Pump();
    ASSERT_TRUE(frame_->CloseTab(frame_->activePane, frame_->TabIndexOf(frame_->activePane, untitled), false));
    Pump();
    const size_t tabs = frame_->panes[frame_->activePane].tabs.size();
    const size_t open = OpenDocuments().size();
    for (int64_t line = 1; line <= 3; ++line) panel->OpenLine(line);
    Pump();
    EXPECT_EQ(frame_->panes[frame_->activePane].tabs.size(), tabs);
    EXPECT_EQ(OpenDocuments().size(), open);
}

TEST_F(FindInFilesWindow, F4WithoutResultsSaysSo) {
    StepFindResult(frame_, 0);
    EXPECT_EQ(frame_->noticeText, L"No search results. Use Find All or Find in Files first.");
}

}  // namespace
