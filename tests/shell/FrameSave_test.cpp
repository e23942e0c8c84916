// Saving documents from real windows under Wine: Save, Save As, Save a Copy As and Save All with
// every question answered by a stand-in, and whether a window may close.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <algorithm>
#include <io.h>
#undef access

#include <scintilla/Scintilla.h>

#include <string>
#include <utility>
#include <vector>

#include "base/SafeWrite.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Frame.h"
#include "shell/SaveDialogs.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using testsupport::Pump;

// What the stand-in dialogs were asked, and how they answer.
struct Questions {
    std::vector<std::wstring> saveAsTitles;
    std::wstring saveAsPath;                  // the dialog's answer; empty cancels
    std::optional<Encoding> saveAsEncoding;   // chosen in the dialog's encoding box
    std::vector<std::wstring> asked;          // instruction + "|" + content
    std::vector<std::vector<std::wstring>> buttons;  // the buttons of each question asked
    std::vector<int> defaults;                // the default button of each question asked
    std::vector<int> askAnswers;              // answered in order; -1 when they run out
    std::vector<std::wstring> errors;
    std::vector<std::wstring> saveQuestions;  // names of documents asked about
    std::vector<Document*> activeWhenAsked;
    int saveAnswer = IDNO;
};
Questions* g_q = nullptr;

class FrameSaveTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        TheSettings.RestoreSession = false;
        g_q = &q_;
        savedlg::Hooks& hooks = savedlg::CurrentHooks();
        hooks.saveAs = [](HWND, Document* doc, const std::wstring& title) {
            g_q->saveAsTitles.push_back(title);
            if (g_q->saveAsEncoding && !g_q->saveAsPath.empty()) {
                doc->encoding = *g_q->saveAsEncoding;
                doc->binary = false;
            }
            return g_q->saveAsPath;
        };
        hooks.ask = [](HWND, const std::wstring& instruction, const std::wstring& content,
                       const std::vector<std::wstring>& buttons, int defaultButton) {
            g_q->asked.push_back(instruction + L"|" + content);
            g_q->buttons.push_back(buttons);
            g_q->defaults.push_back(defaultButton);
            if (g_q->askAnswers.empty()) return -1;
            const int answer = g_q->askAnswers.front();
            g_q->askAnswers.erase(g_q->askAnswers.begin());
            return answer;
        };
        hooks.showError = [](HWND, const std::wstring& instruction, const std::wstring& content) {
            g_q->errors.push_back(instruction + L"|" + content);
        };
        hooks.askSave = [](Frame* frame, Document* doc) {
            g_q->saveQuestions.push_back(doc->DisplayName());
            g_q->activeWhenAsked.push_back(frame->ActiveDoc());
            return g_q->saveAnswer;
        };
    }

    void TearDown() override {
        SetNewFileRefusalForTests(nullptr);
        savedlg::CurrentHooks().askSave = [](Frame*, Document*) { return IDNO; };
        DestroyWindows();
        savedlg::ResetHooks();
        ForgetDocuments();
        g_q = nullptr;
    }

    Frame* NewFrame(UiMode mode = UiMode::Advanced) {
        Frame* frame = TheApp.NewFrame(mode);
        EXPECT_NE(frame, nullptr);
        if (frame) SetWindowPos(frame->hwnd, nullptr, 0, 0, 900, 600, SWP_NOZORDER | SWP_NOMOVE);
        return frame;
    }

    Document* Untitled(Frame* frame, const std::string& text) {
        Document* doc = TheApp.NewUntitled();
        frame->ShowDoc(doc, true, -1, false);
        frame->panes[frame->activePane].view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str()));
        Pump();
        return doc;
    }

    Document* OpenFile(Frame* frame, const std::wstring& name, const std::string& bytes, bool forceUtf8 = false) {
        return WriteAndShow(frame, temp_ / name, bytes, forceUtf8);
    }

    std::string Read(const std::wstring& path) {
        std::string bytes;
        ReadWholeFile(path, bytes);
        return bytes;
    }

    Questions q_;
    testsupport::TempDir temp_;
};

TEST_F(FrameSaveTest, SaveOfAnUntitledDocumentAsksForANameAndSavesThere) {
    Frame* frame = NewFrame();
    Document* doc = Untitled(frame, "hello");
    ASSERT_TRUE(doc->modified);

    // Cancelled: nothing changes.
    EXPECT_FALSE(frame->SaveDoc(doc, false, false, true));
    EXPECT_EQ(q_.saveAsTitles, std::vector<std::wstring>{L"Save As"});
    EXPECT_TRUE(doc->path.empty());
    EXPECT_TRUE(doc->modified);

    q_.saveAsPath = temp_ / L"hello.cpp";
    TheSettings.RecentFiles.clear();
    EXPECT_TRUE(frame->SaveDoc(doc, false, false, true));
    EXPECT_EQ(Read(q_.saveAsPath), "hello");
    EXPECT_EQ(doc->path, q_.saveAsPath);
    EXPECT_FALSE(doc->modified);
    EXPECT_EQ(frame->noticeText, L"Saved hello.cpp");
    ASSERT_FALSE(TheSettings.RecentFiles.empty());
    EXPECT_EQ(TheSettings.RecentFiles.front(), q_.saveAsPath);
    // A Normal Text document named with a language's extension takes that language.
    ASSERT_NE(doc->language, nullptr);
    EXPECT_EQ(doc->language, Languages::ForFile(q_.saveAsPath, ""));
    EXPECT_NE(doc->language, Languages::all[0].get());

    // A plain save of a document with a path shows no dialog.
    frame->panes[0].view.Call(SCI_APPENDTEXT, 1, reinterpret_cast<sptr_t>("!"));
    EXPECT_TRUE(frame->SaveDoc(doc));
    EXPECT_EQ(q_.saveAsTitles.size(), 2u);
    EXPECT_EQ(Read(q_.saveAsPath), "hello!");
    EXPECT_TRUE(q_.errors.empty());
}

TEST_F(FrameSaveTest, SaveAsKeepsOrResetsTheLanguageByTheNewName) {
    Frame* frame = NewFrame();
    Document* doc = OpenFile(frame, L"a.cpp", "int x;\r\n");
    const Language* cpp = doc->language;
    ASSERT_NE(cpp, Languages::all[0].get());
    // An extension no language claims keeps the language of a document that had a path.
    q_.saveAsPath = temp_ / L"a.zzqq";
    EXPECT_TRUE(frame->SaveDoc(doc, true, false, false));
    EXPECT_EQ(doc->language, cpp);
    EXPECT_EQ(q_.saveAsTitles, std::vector<std::wstring>{L"Save As"});

    // An untitled document whose language was chosen goes back to Normal Text under such a name.
    Document* untitled = Untitled(frame, "x");
    untitled->language = const_cast<Language*>(cpp);
    q_.saveAsPath = temp_ / L"b.zzqq";
    EXPECT_TRUE(frame->SaveDoc(untitled, true, false, false));
    EXPECT_EQ(untitled->language, Languages::all[0].get());
}

TEST_F(FrameSaveTest, SaveACopyWritesTheChosenEncodingAndLeavesTheDocumentAlone) {
    Frame* frame = NewFrame();
    Document* doc = OpenFile(frame, L"orig.txt", "caf\xC3\xA9");
    frame->panes[0].view.Call(SCI_APPENDTEXT, 1, reinterpret_cast<sptr_t>("!"));
    ASSERT_TRUE(doc->modified);
    const std::wstring path = doc->path;
    q_.saveAsPath = temp_ / L"copy.txt";
    q_.saveAsEncoding = Encoding{1252, false};
    EXPECT_TRUE(frame->SaveDoc(doc, false, true, false));
    EXPECT_EQ(q_.saveAsTitles, std::vector<std::wstring>{L"Save a Copy As"});
    EXPECT_EQ(Read(q_.saveAsPath), "caf\xE9!");
    EXPECT_EQ(doc->encoding, (Encoding{65001, false}));
    EXPECT_EQ(doc->path, path);
    EXPECT_TRUE(doc->modified);
    EXPECT_EQ(Read(path), "caf\xC3\xA9");
    EXPECT_EQ(frame->noticeText, L"Saved a copy as " + q_.saveAsPath);

    // A copy that cannot be written reports the Windows error and still restores the encoding.
    q_.saveAsPath = temp_ / L"no-such-folder\\copy.txt";
    EXPECT_FALSE(frame->SaveDoc(doc, false, true, false));
    ASSERT_EQ(q_.errors.size(), 1u);
    EXPECT_EQ(q_.errors[0].substr(0, 22), L"Could not save copy.tx");
    EXPECT_EQ(doc->encoding, (Encoding{65001, false}));
}

// A copy over a file that is there, whose write cannot be finished (the disk fills part-way), leaves the
// file as it was and names the cause, as Save does.
TEST_F(FrameSaveTest, ACopyThatCannotBeFinishedLeavesTheFileWholeAndSaysWhy) {
    Frame* frame = NewFrame();
    std::string text;
    while (text.size() < 100000) text += "a line of the document's text\r\n";
    Document* doc = OpenFile(frame, L"doc.txt", text);
    const std::wstring existing = temp_ / L"existing.txt";
    const std::string old = "the old text of existing.txt\r\n";
    ASSERT_TRUE(WriteWholeFile(existing, old));
    q_.saveAsPath = existing;
    SetSaveWriteLimiterForTests([](uint64_t written, size_t piece) -> size_t { return written ? 0 : piece / 2; });
    EXPECT_FALSE(frame->SaveDoc(doc, false, true, false));
    SetSaveWriteLimiterForTests(nullptr);
    EXPECT_EQ(q_.errors, std::vector<std::wstring>{L"Could not save existing.txt|" + ErrorText(ERROR_DISK_FULL)});
    EXPECT_EQ(Read(existing), old);
    EXPECT_EQ(testsupport::FolderNames(temp_.Path()), (std::vector<std::wstring>{L"doc.txt", L"existing.txt"}));
}

// File > Save on a disk with no free inode, which answers "disk full" to a new file but still lets the
// file itself be written: the save says the disk is full and the file keeps its old text, whole.
TEST_F(FrameSaveTest, ASaveOnADiskWithNoRoomForANewFileLeavesTheFileWhole) {
    Frame* frame = NewFrame();
    std::string old;
    while (old.size() < 400000) old += "a line of the old text\r\n";
    Document* doc = OpenFile(frame, L"doc.txt", old);
    frame->panes[0].view.Call(SCI_DOCUMENTEND);
    frame->panes[0].view.Call(SCI_ADDTEXT, 1, reinterpret_cast<sptr_t>("X"));
    Pump();
    SetNewFileRefusalForTests([](const std::wstring&) -> DWORD { return ERROR_DISK_FULL; });
    EXPECT_FALSE(frame->SaveDoc(doc));
    SetNewFileRefusalForTests(nullptr);
    EXPECT_EQ(q_.errors, std::vector<std::wstring>{L"Could not save doc.txt|" + ErrorText(ERROR_DISK_FULL) +
                                                   L"\n\nTry File > Save As to save it somewhere else."});
    EXPECT_EQ(Read(doc->path), old);
    EXPECT_TRUE(doc->modified);
    EXPECT_EQ(testsupport::FolderNames(temp_.Path()), std::vector<std::wstring>{L"doc.txt"});
}

// Save All on a disk that is full where two of three documents live: every document is tried, the one
// that can be saved is, and one error names both that could not be, each with its reason.
TEST_F(FrameSaveTest, SaveAllTriesEveryDocumentAndNamesEachItCouldNotSave) {
    Frame* frame = NewFrame();
    std::vector<Document*> docs;
    for (const wchar_t* name : {L"full1\\a.txt", L"room\\b.txt", L"full2\\c.txt"}) {
        ASSERT_TRUE(EnsureFolder(ParentFolder(temp_ / name)));
        docs.push_back(OpenFile(frame, name, "old\r\n"));
        ASSERT_NE(docs.back(), nullptr);
        frame->ActivateDoc(docs.back());
        frame->panes[frame->activePane].view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("new\r\n"));
    }
    Pump();
    // A disk with no free inode where a.txt and c.txt live: no new file can be made there.
    SetNewFileRefusalForTests([](const std::wstring& path) -> DWORD {
        return path.find(L"\\full") != std::wstring::npos ? ERROR_DISK_FULL : 0;
    });
    EXPECT_FALSE(frame->SaveAll());
    SetNewFileRefusalForTests(nullptr);
    EXPECT_EQ(q_.errors, std::vector<std::wstring>{L"Could not save a.txt, c.txt|a.txt: " + ErrorText(ERROR_DISK_FULL) +
                                                   L"\n\nc.txt: " + ErrorText(ERROR_DISK_FULL) +
                                                   L"\n\nTry File > Save As to save them somewhere else."});
    EXPECT_EQ(Read(docs[0]->path), "old\r\n");
    EXPECT_EQ(Read(docs[1]->path), "new\r\n");
    EXPECT_EQ(Read(docs[2]->path), "old\r\n");
    EXPECT_TRUE(docs[0]->modified);
    EXPECT_FALSE(docs[1]->modified);
    EXPECT_TRUE(docs[2]->modified);

    // With room again, Save All saves them both and says nothing.
    q_.errors.clear();
    EXPECT_TRUE(frame->SaveAll());
    EXPECT_TRUE(q_.errors.empty());
    for (Document* doc : docs) EXPECT_EQ(Read(doc->path), "new\r\n");
}

// Save a Copy As onto the document's own file, however its path is spelled, is this program's write, not
// another program's: an edit and Save afterwards ask nothing.
TEST_F(FrameSaveTest, ACopyOntoTheDocumentsOwnFileIsNotAnotherProgramsChange) {
    for (const bool shortName : {false, true}) {
        SCOPED_TRACE(shortName ? "by its short name" : "by its path");
        q_ = Questions{};
        Frame* frame = NewFrame();
        Document* doc = OpenFile(frame, L"a-long-file-name.txt", "first\n");
        EditorView& view = frame->panes[0].view;
        view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("the second, longer version\n"));
        Pump();
        q_.saveAsPath = shortName ? testsupport::ShortPath(doc->path) : doc->path;
        ASSERT_FALSE(q_.saveAsPath.empty());
        if (shortName) { ASSERT_FALSE(EqualsNoCase(q_.saveAsPath, doc->path)); }
        EXPECT_TRUE(frame->SaveDoc(doc, false, true, false));
        EXPECT_EQ(Read(doc->path), "the second, longer version\n");
        EXPECT_TRUE(doc->modified) << "a copy leaves the document as it was";
        EXPECT_FALSE(doc->ChangedOnDisk());

        view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("the third\n"));
        Pump();
        EXPECT_TRUE(frame->SaveDoc(doc));
        EXPECT_TRUE(q_.asked.empty()) << ToUtf8(q_.asked.empty() ? L"" : q_.asked[0]);
        EXPECT_TRUE(q_.errors.empty());
        EXPECT_EQ(Read(doc->path), "the third\n");
        TearDown();
        SetUp();
    }
}

TEST_F(FrameSaveTest, UndecodableBytesAskBeforeTheyAreWrittenBack) {
    Frame* frame = NewFrame();
    Document* doc = OpenFile(frame, L"bad.txt", "line one\nbad \xFF here\n", true);
    ASSERT_TRUE(doc->invalidEncoding.has_value());
    ASSERT_EQ(doc->invalidEncoding->codePage, 65001u);

    // Saved unchanged to its own path: asked, naming the line; a cancel keeps the file as it was.
    EXPECT_FALSE(frame->SaveDoc(doc));
    ASSERT_EQ(q_.asked.size(), 1u);
    EXPECT_NE(q_.asked[0].find(L"bad.txt has bytes that aren't valid "), std::wstring::npos) << ToUtf8(q_.asked[0]);
    EXPECT_NE(q_.asked[0].find(L"The first is on line 2."), std::wstring::npos) << ToUtf8(q_.asked[0]);
    EXPECT_NE(q_.asked[0].find(L"saving writes them back unchanged"), std::wstring::npos) << ToUtf8(q_.asked[0]);
    EXPECT_EQ(Read(doc->path), "line one\nbad \xFF here\n");

    // A copy never asks; Save As to another path does not ask either.
    q_.saveAsPath = temp_ / L"copy.txt";
    EXPECT_TRUE(frame->SaveDoc(doc, false, true, false));
    q_.saveAsPath = temp_ / L"other.txt";
    EXPECT_TRUE(frame->SaveDoc(doc, true, false, false));
    EXPECT_EQ(q_.asked.size(), 1u);

    // "Save anyway" writes the bytes back as they were, and what was typed beside them.
    Document* again = OpenFile(frame, L"bad2.txt", "x\n\xFF\n", true);
    ASSERT_TRUE(again->invalidEncoding.has_value());
    frame->panes[0].view.Call(SCI_INSERTTEXT, 0, reinterpret_cast<sptr_t>("typed "));
    q_.askAnswers = {0};
    EXPECT_TRUE(frame->SaveDoc(again)) << ToUtf8(q_.errors.empty() ? L"" : q_.errors[0]);
    EXPECT_EQ(q_.asked.size(), 2u);
    EXPECT_NE(q_.asked[1].find(L"The first is on line 2."), std::wstring::npos) << ToUtf8(q_.asked[1]);
    EXPECT_EQ(Read(again->path), "typed x\n\xFF\n");
}

TEST_F(FrameSaveTest, CharactersTheEncodingCannotHoldAsk) {
    Frame* frame = NewFrame();
    Document* doc = OpenFile(frame, L"w.txt", "plain");
    doc->encoding = Encoding{1252, false};
    frame->panes[0].view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("a\xC4\x81z"));  // U+0101

    // Cancel ends the save.
    EXPECT_FALSE(frame->SaveDoc(doc));
    ASSERT_EQ(q_.asked.size(), 1u);
    EXPECT_EQ(q_.asked[0].substr(0, 35), L"Some characters cannot be saved in ");
    EXPECT_EQ(Read(doc->path), "plain");

    // "Save anyway" writes "?".
    q_.askAnswers = {1};
    EXPECT_TRUE(frame->SaveDoc(doc));
    EXPECT_EQ(Read(doc->path), "a?z");
    EXPECT_EQ(doc->encoding.codePage, 1252u);

    // "Save as UTF-8" changes the document's encoding for good, without a byte-order mark.
    frame->panes[0].view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("a\xC4\x81z"));
    q_.askAnswers = {0};
    EXPECT_TRUE(frame->SaveDoc(doc));
    EXPECT_EQ(Read(doc->path), "a\xC4\x81z");
    EXPECT_EQ(doc->encoding, (Encoding{65001, false}));

    // A binary document never asks.
    doc->encoding = Encoding{1252, false};
    doc->binary = true;
    frame->panes[0].view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("b\xC4\x81"));
    EXPECT_TRUE(frame->SaveDoc(doc));
    EXPECT_EQ(q_.asked.size(), 3u);
}

// Whether UTF-8 is what Enter chooses depends on what else it would change: a text with other characters
// beyond ASCII (all of which a guessed code page may have read wrongly) gets Cancel as the default and
// is told that every one of them changes.
TEST_F(FrameSaveTest, SavingAsUtf8IsTheDefaultOnlyWhereNothingElseChanges) {
    struct Case {
        const char* name;
        const char* text;  // UTF-8; U+2192 cannot be held in Windows-1252
        int defaultButton;
        bool warns;
    };
    const Case cases[] = {
        {"ASCII besides", "a \xE2\x86\x92 z", 0, false},
        {"other characters beyond ASCII", "caf\xC3\xA9 \xE2\x86\x92", savedlg::kCancelDefault, true},
    };
    Frame* frame = NewFrame();
    Document* doc = OpenFile(frame, L"w.txt", "plain");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        q_ = Questions{};
        doc->encoding = Encoding{1252, false};
        frame->panes[0].view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(c.text));
        EXPECT_FALSE(frame->SaveDoc(doc));
        ASSERT_EQ(q_.asked.size(), 1u);
        EXPECT_EQ(q_.defaults[0], c.defaultButton);
        EXPECT_EQ(q_.buttons[0], (std::vector<std::wstring>{L"Save as &UTF-8", L"Save &anyway"}));
        EXPECT_EQ(q_.asked[0].find(L"changes the bytes of every non-ASCII character") != std::wstring::npos, c.warns)
            << ToUtf8(q_.asked[0]);
        EXPECT_EQ(Read(doc->path), "plain");
    }
}

// Save compares the file with what the document last read or wrote and asks before it overwrites a
// file another program changed meanwhile, as Save All does: Cancel leaves both as they are, Reload
// takes the other program's text, Overwrite writes the document's.
TEST_F(FrameSaveTest, AFileAnotherProgramChangedIsNotOverwrittenUnasked) {
    const std::string theirs = "version TWO written by another program\n";
    struct Case {
        const char* name;
        bool saveAll;
        int answer;
        bool saved;
        std::string file;  // afterwards
        std::string text;  // the document's afterwards
    };
    const Case cases[] = {
        {"cancelled", false, -1, false, theirs, "mine\n"},
        {"reloaded", false, 1, false, theirs, theirs},
        {"overwritten", false, 0, true, "mine\n", "mine\n"},
        {"Save All, cancelled", true, -1, false, theirs, "mine\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        q_ = Questions{};
        Frame* frame = NewFrame();
        Document* doc = OpenFile(frame, L"rep.txt", "version one\n");
        frame->panes[0].view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("mine\n"));
        Pump();
        ASSERT_TRUE(WriteWholeFile(doc->path, theirs));
        q_.askAnswers = {c.answer};
        EXPECT_EQ(c.saveAll ? frame->SaveAll() : frame->SaveDoc(doc), c.saved);
        ASSERT_EQ(q_.asked.size(), 1u);
        EXPECT_EQ(q_.asked[0], L"rep.txt was changed by another program since it was opened.|Overwrite it with your "
                               L"version, or reload it and lose your unsaved changes?");
        EXPECT_EQ(q_.buttons[0], (std::vector<std::wstring>{L"&Overwrite", L"&Reload"}));
        EXPECT_EQ(q_.defaults[0], savedlg::kCancelDefault);
        EXPECT_EQ(Read(doc->path), c.file);
        EXPECT_EQ(doc->Utf8Text(), c.text);
        EXPECT_EQ(doc->modified, !c.saved && c.text != theirs);
        EXPECT_TRUE(q_.errors.empty());
        TearDown();
        SetUp();
    }
}

TEST(TextLosesCharacters, EveryTextIsCheckedWhateverItsLength) {
    const Encoding w1252{1252, false};
    // Small pieces: a character cut at a piece's end is not taken for a lost one; a lost one in the
    // last piece is found.
    EXPECT_FALSE(TextLosesCharacters("ab\xC3\xA9\xC3\xA9\xC3\xA9xyz", w1252, 4));
    EXPECT_TRUE(TextLosesCharacters("ab\xC3\xA9\xC3\xA9\xC3\xA9xy\xC4\x81", w1252, 4));
    EXPECT_FALSE(TextLosesCharacters("\xC4\x81", Encoding{65001, false}, 4));
    // A text of more than 64 MiB is checked too, up to its very end.
    std::string big(size_t{64} << 20, 'a');
    big += "\xC4\x81";
    EXPECT_TRUE(TextLosesCharacters(big, w1252));
    big.resize(big.size() - 2);
    EXPECT_FALSE(TextLosesCharacters(big, w1252));
}

TEST_F(FrameSaveTest, TheFinalLineEndOnlyWhereTheWindowShowsTheDocument) {
    TheSettings.FinalNewline = true;
    Frame* frame = NewFrame();
    Document* doc = OpenFile(frame, L"t.txt", "a  \r\nb\t");
    frame->panes[0].view.Call(SCI_APPENDTEXT, 1, reinterpret_cast<sptr_t>("c"));
    EXPECT_TRUE(frame->SaveDoc(doc));
    EXPECT_EQ(Read(doc->path), "a  \r\nb\tc\r\n");
    // Saved again: exactly one line end, no more.
    EXPECT_TRUE(frame->SaveDoc(doc));
    EXPECT_EQ(Read(doc->path), "a  \r\nb\tc\r\n");

    // An empty text gets no line end.
    Document* empty = OpenFile(frame, L"e.txt", "");
    EXPECT_TRUE(frame->SaveDoc(empty));
    EXPECT_EQ(Read(empty->path), "");

    // A window that does not show the document leaves it as it is.
    Frame* other = NewFrame();
    Document* shown = OpenFile(other, L"u.txt", "x  ");
    other->panes[0].view.Call(SCI_APPENDTEXT, 1, reinterpret_cast<sptr_t>(" "));
    EXPECT_TRUE(frame->SaveDoc(shown));
    EXPECT_EQ(Read(shown->path), "x   ");
}

TEST_F(FrameSaveTest, TrimOnSaveTrimsEveryLineUnlessTheDocumentIsReadOnly) {
    TheSettings.TrimOnSave = true;
    Frame* frame = NewFrame();
    Document* doc = OpenFile(frame, L"trim.txt", "a  \r\n\t\r\nb \t\r\nc ");
    EditorView& view = frame->panes[0].view;
    view.Call(SCI_APPENDTEXT, 1, reinterpret_cast<sptr_t>(" "));
    view.SetSel(0, 1);  // a selection does not narrow it
    frame->RunCommand(cmd::FileSave);
    EXPECT_EQ(Read(doc->path), "a\r\n\r\nb\r\nc");
    // One undo takes the trimming back.
    view.Call(SCI_UNDO);
    EXPECT_EQ(view.TextRange(0, view.Call(SCI_GETLENGTH)), "a  \r\n\t\r\nb \t\r\nc  ");

    view.Call(SCI_SETREADONLY, 1);
    EXPECT_TRUE(frame->SaveDoc(doc));
    EXPECT_EQ(Read(doc->path), "a  \r\n\t\r\nb \t\r\nc  ");
}

// Trimming goes first, then the final line end, so a last line of blanks leaves no empty line; a copy
// is written as the document stands, and the document stays as it was.
TEST_F(FrameSaveTest, TrimmingAndTheFinalLineEndOnSaveButNotOnACopy) {
    const std::string text = "a \r\n \t";
    struct Case {
        bool trim, finalNewline, copy;
        std::string written, kept;
    } cases[] = {
        {false, false, false, text, text},
        {false, true, false, text + "\r\n", text + "\r\n"},
        {true, false, false, "a\r\n", "a\r\n"},
        {true, true, false, "a\r\n", "a\r\n"},
        {false, false, true, text, text},
        {false, true, true, text, text},
        {true, false, true, text, text},
        {true, true, true, text, text},
    };
    Frame* frame = NewFrame();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "trim " << c.trim << ", final line end " << c.finalNewline << ", copy "
                                        << c.copy);
        TheSettings.TrimOnSave = c.trim;
        TheSettings.FinalNewline = c.finalNewline;
        Document* doc = OpenFile(frame, L"save" + std::to_wstring(++n) + L".txt", "old\r\n");
        EditorView& view = frame->panes[frame->activePane].view;
        view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str()));
        q_.saveAsPath = temp_ / (L"copy" + std::to_wstring(n) + L".txt");
        EXPECT_TRUE(frame->SaveDoc(doc, false, c.copy, false));
        EXPECT_EQ(Read(c.copy ? q_.saveAsPath : doc->path), c.written);
        EXPECT_EQ(view.Text(), c.kept);
        if (c.copy) { EXPECT_EQ(Read(doc->path), "old\r\n"); }
    }

    // A window that does not show the document trims nothing.
    TheSettings.TrimOnSave = true;
    TheSettings.FinalNewline = false;
    Frame* other = NewFrame();
    Document* shown = OpenFile(other, L"elsewhere.txt", "old");
    other->panes[0].view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str()));
    EXPECT_TRUE(frame->SaveDoc(shown));
    EXPECT_EQ(Read(shown->path), text);
}

TEST_F(FrameSaveTest, SaveAsOntoAnotherOpenDocumentIsRefused) {
    Frame* frame = NewFrame();
    Document* first = OpenFile(frame, L"one.txt", "one");
    Document* second = Untitled(frame, "two");
    q_.saveAsPath = first->path;
    EXPECT_FALSE(frame->SaveDoc(second, true, false, false));
    ASSERT_EQ(q_.errors.size(), 1u);
    EXPECT_EQ(q_.errors[0].substr(0, 22), L"Could not save one.txt");
    EXPECT_EQ(Read(first->path), "one");
    EXPECT_TRUE(second->path.empty());
    // Onto its own path (a different case of letters) is fine.
    q_.saveAsPath = temp_ / L"ONE.TXT";
    EXPECT_TRUE(frame->SaveDoc(first, true, false, false));
}

TEST_F(FrameSaveTest, AFailedSaveSaysWhyAndKeepsTheDocument) {
    Frame* frame = NewFrame();
    Document* doc = OpenFile(frame, L"ro.txt", "old");
    SetFileAttributesW(doc->path.c_str(), FILE_ATTRIBUTE_READONLY);
    frame->panes[0].view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("new"));
    EXPECT_FALSE(frame->SaveDoc(doc));
    ASSERT_EQ(q_.errors.size(), 1u);
    EXPECT_EQ(q_.errors[0].substr(0, 21), L"Could not save ro.txt");
    EXPECT_NE(q_.errors[0].find(L"\n\nTry File > Save As to save it somewhere else."), std::wstring::npos);
    EXPECT_TRUE(doc->modified);
    SetFileAttributesW(doc->path.c_str(), FILE_ATTRIBUTE_NORMAL);

    // Save All says false when a document was not saved.
    Document* untitled = Untitled(frame, "u");
    EXPECT_FALSE(frame->SaveAll());  // the untitled one's dialog is cancelled
    EXPECT_FALSE(doc->modified);     // the first one was saved before
    EXPECT_TRUE(untitled->modified);
    EXPECT_EQ(Read(doc->path), "new");
}

// What comes to the window while a save writes its file, sent or posted from the writing thread.
enum class Meanwhile { kNothing, kChangeSent, kKeyTyped, kEscPressed, kCloseSent };

// What a save's write meets, seen from inside it (the writes of the test's save, through the limiter).
struct WhileWriting {
    HWND window = nullptr;
    HWND editor = nullptr;
    DWORD windowThread = 0;
    Meanwhile meanwhile = Meanwhile::kNothing;
    bool offThread = false;   // the write ran on another thread than the window's
    bool answered = false;    // the window answered a message sent meanwhile
};
WhileWriting* g_writing = nullptr;

// A save encodes and writes its text on a worker while the window answers (it held the window for half a
// second at 108 MB): a message sent to it meanwhile is answered. The document takes no change meanwhile,
// so what was written and the saved state are the same text: a change another program sends then is
// refused, as during any change, and what the user types comes after the save (the document then counts
// as changed). Esc does not stop a save: the file is written whole, the old one kept until the new one
// stands. A close asked meanwhile comes after the save too, and finds nothing left to ask about.
TEST_F(FrameSaveTest, ASaveWritesWhileTheWindowAnswersAndTheTextStaysAsWritten) {
    const struct {
        const char* name;
        Meanwhile meanwhile;
        const char* after;  // the text after the save
    } cases[] = {
        {"nothing meanwhile", Meanwhile::kNothing, "first line\r\nsecond line\r\n"},
        {"a change sent meanwhile", Meanwhile::kChangeSent, "first line\r\nsecond line\r\n"},
        {"a key typed meanwhile", Meanwhile::kKeyTyped, "first line\r\nsecond line\r\nx"},
        {"Esc pressed meanwhile", Meanwhile::kEscPressed, "first line\r\nsecond line\r\n"},
        {"a close asked meanwhile", Meanwhile::kCloseSent, "first line\r\nsecond line\r\n"},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frame* frame = NewFrame();
        Document* doc = OpenFile(frame, L"doc" + std::to_wstring(++number) + L".txt", "first line\r\n");
        EditorView& view = frame->panes[0].view;
        view.Call(SCI_DOCUMENTEND);
        view.ReplaceSel("second line\r\n");
        Pump();
        ASSERT_TRUE(doc->modified);
        WhileWriting writing{frame->hwnd, view.hwnd, GetCurrentThreadId(), c.meanwhile};
        g_writing = &writing;
        SetSaveWriteLimiterForTests([](uint64_t written, size_t piece) -> size_t {
            if (written == 0 && g_writing) {
                WhileWriting& w = *std::exchange(g_writing, nullptr);
                w.offThread = GetCurrentThreadId() != w.windowThread;
                if (!w.offThread) return piece;
                DWORD_PTR result = 0;
                w.answered = SendMessageTimeoutW(w.window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
                switch (w.meanwhile) {
                    case Meanwhile::kNothing: break;
                    case Meanwhile::kChangeSent:
                        SendMessageTimeoutW(w.editor, SCI_INSERTTEXT, 0, reinterpret_cast<LPARAM>("meanwhile "),
                                            SMTO_NORMAL, 10000, &result);
                        break;
                    case Meanwhile::kKeyTyped: PostMessageW(w.editor, WM_CHAR, 'x', 1); break;
                    case Meanwhile::kEscPressed: PostMessageW(w.editor, WM_KEYDOWN, VK_ESCAPE, 1); break;
                    case Meanwhile::kCloseSent:
                        SendMessageTimeoutW(w.window, WM_CLOSE, 0, 0, SMTO_NORMAL, 10000, &result);
                        break;
                }
            }
            return piece;
        });
        const std::wstring path = doc->path;
        EXPECT_TRUE(frame->SaveDoc(doc));
        SetSaveWriteLimiterForTests(nullptr);
        g_writing = nullptr;
        EXPECT_TRUE(writing.offThread) << "the text was written on the window's thread";
        EXPECT_TRUE(writing.answered);
        EXPECT_EQ(Read(path), "first line\r\nsecond line\r\n");
        EXPECT_TRUE(q_.errors.empty());
        // Saved as written, before anything that waited is carried out.
        EXPECT_FALSE(doc->modified);
        EXPECT_FALSE(view.Call(SCI_GETMODIFY));
        EXPECT_EQ(view.Text(), "first line\r\nsecond line\r\n");
        CarryOutHeldInput();
        Pump();
        if (c.meanwhile == Meanwhile::kCloseSent) {
            EXPECT_TRUE(q_.saveQuestions.empty());
            EXPECT_EQ(std::count(TheApp.frames.begin(), TheApp.frames.end(), frame), 0) << "the close was lost";
            EXPECT_EQ(Read(path), "first line\r\nsecond line\r\n");
            continue;
        }
        EXPECT_EQ(view.Text(), c.after);
        EXPECT_EQ(doc->modified, c.meanwhile == Meanwhile::kKeyTyped);
        // Changes are taken again once it is saved.
        view.Call(SCI_INSERTTEXT, 0, reinterpret_cast<sptr_t>("later "));
        EXPECT_EQ(view.Text(), std::string("later ") + c.after);
    }
}

// The Save As dialog gives the document the encoding chosen in it (and clears its binary flag) before
// anything is written: when the save then does not happen, the document must not keep an encoding its
// file was never written in.
TEST_F(FrameSaveTest, SaveAsThatFailsPutsTheEncodingAndBinaryFlagBack) {
    Frame* frame = NewFrame();
    Document* other = OpenFile(frame, L"other.txt", "other");
    const Encoding latin1{28591, false}, utf16{1200, true};
    struct Case {
        const char* name;
        std::wstring path;
        Encoding chosen;
        std::string text;
        bool saved;
    } cases[] = {
        {"no such folder", temp_ / L"missing\\a.dat", utf16, "data", false},
        {"open in another tab", other->path, utf16, "data", false},
        {"lost characters, cancelled", temp_ / L"b.dat", Encoding{1252, false}, "a\xC4\x81z", false},
        {"saved", temp_ / L"c.dat", utf16, "data", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        Document* doc = OpenFile(frame, L"bin" + std::to_wstring(n++) + L".dat", "x");
        doc->encoding = latin1;
        doc->binary = true;
        frame->panes[frame->activePane].view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(c.text.c_str()));
        q_.saveAsPath = c.path;
        q_.saveAsEncoding = c.chosen;
        q_.askAnswers.clear();
        EXPECT_EQ(frame->SaveDoc(doc, true, false, false), c.saved) << c.name;
        EXPECT_EQ(doc->encoding, c.saved ? c.chosen : latin1) << c.name;
        EXPECT_EQ(doc->binary, !c.saved) << c.name;
        if (c.saved) {
            EXPECT_EQ(Read(c.path), std::string("\xFF\xFE" "d\0a\0t\0a\0", 10)) << c.name;
        }
    }
    EXPECT_EQ(Read(other->path), "other");
}

TEST_F(FrameSaveTest, ClosingAWindowAsksAboutEachUnsavedDocument) {
    Frame* frame = NewFrame();
    Document* a = Untitled(frame, "a");
    Document* b = Untitled(frame, "b");
    frame->ActivateDoc(a);
    // Cancel on the second question leaves the window open.
    q_.saveAnswer = IDNO;
    savedlg::CurrentHooks().askSave = [](Frame* f, Document* doc) {
        g_q->saveQuestions.push_back(doc->DisplayName());
        g_q->activeWhenAsked.push_back(f->ActiveDoc());
        return g_q->saveQuestions.size() == 1 ? IDNO : IDCANCEL;
    };
    EXPECT_FALSE(frame->QueryClose(false));
    EXPECT_EQ(q_.saveQuestions, (std::vector<std::wstring>{L"Untitled 1", L"Untitled 2"}));
    EXPECT_EQ(q_.activeWhenAsked, (std::vector<Document*>{a, b}));

    // A modified document also shown by another window is not asked about.
    Frame* other = NewFrame();
    other->ShowDoc(a, true, -1, false);
    other->ShowDoc(b, true, -1, false);
    q_.saveQuestions.clear();
    savedlg::CurrentHooks().askSave = [](Frame*, Document* doc) {
        g_q->saveQuestions.push_back(doc->DisplayName());
        return IDNO;
    };
    EXPECT_TRUE(frame->QueryClose(false));
    EXPECT_TRUE(q_.saveQuestions.empty());
}

// ---- Documents closed while a question is open ----

// Each question runs a message loop. A check of the disk posted into it (every activation of the window
// posts one) finds another document's file deleted; it waits until the questions are over instead of
// asking and closing that document under the code that asked.
TEST_F(FrameSaveTest, AChangeOnDiskWaitsUntilTheQuestionsAreOver) {
    TheSettings.DetectChanges = true;
    static Document* first;
    static Document* gone;
    static size_t askedMeanwhile;
    Frame* frame = NewFrame();
    first = OpenFile(frame, L"first.txt", "first");
    gone = OpenFile(frame, L"gone.txt", "gone");
    for (Document* doc : {first, gone}) {
        frame->ActivateDoc(doc);
        frame->panes[0].view.Call(SCI_APPENDTEXT, 1, reinterpret_cast<sptr_t>("!"));
    }
    Pump();
    ASSERT_TRUE(first->modified && gone->modified);
    q_.askAnswers = {1};  // "&Close", should the file's disappearance be asked about
    savedlg::CurrentHooks().askSave = [](Frame* f, Document* doc) {
        g_q->saveQuestions.push_back(doc->DisplayName());
        if (doc == first) {
            DeleteFileW(gone->path.c_str());
            PostMessageW(f->hwnd, kMsgCheckDisk, 0, 0);
            Pump();
            askedMeanwhile = g_q->asked.size();
        }
        return IDNO;
    };
    SendMessageW(frame->hwnd, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_EQ(askedMeanwhile, 0u);
    EXPECT_EQ(q_.saveQuestions, (std::vector<std::wstring>{L"first.txt", L"gone.txt"}));
    EXPECT_TRUE(TheApp.frames.empty());

    // A window that stays open runs the check once the Save As dialog is closed.
    frame = NewFrame();
    Document* untitled = Untitled(frame, "text");
    gone = OpenFile(frame, L"gone2.txt", "gone");
    savedlg::CurrentHooks().saveAs = [](HWND owner, Document*, const std::wstring&) {
        DeleteFileW(gone->path.c_str());
        PostMessageW(owner, kMsgCheckDisk, 0, 0);
        Pump();
        askedMeanwhile = g_q->asked.size();
        return std::wstring();
    };
    q_.askAnswers = {0};  // "&Keep"
    EXPECT_FALSE(frame->SaveDoc(untitled));
    EXPECT_EQ(askedMeanwhile, 0u);
    Pump();
    ASSERT_EQ(q_.asked.size(), 1u);
    EXPECT_EQ(q_.asked[0].substr(0, 32), L"gone2.txt was deleted or moved.|");
    EXPECT_TRUE(gone->modified);
}

// Whatever closed a document while a question was open (another window, a script), the code that
// asked finds it gone and leaves it alone.
TEST_F(FrameSaveTest, ADocumentClosedWhileAQuestionIsOpenIsNotUsedAfterwards) {
    static Frame* frame;
    static Document* closed;
    frame = NewFrame();
    Document* a = Untitled(frame, "a");
    closed = Untitled(frame, "b");
    frame->ActivateDoc(a);

    // Closing the window: the first question's loop closes the second document, which is not asked about.
    savedlg::CurrentHooks().askSave = [](Frame*, Document* doc) {
        g_q->saveQuestions.push_back(doc->DisplayName());
        if (closed) frame->CloseDoc(std::exchange(closed, nullptr), false);
        return IDNO;
    };
    EXPECT_TRUE(frame->QueryClose(false));
    EXPECT_EQ(q_.saveQuestions, std::vector<std::wstring>{L"Untitled 1"});

    // Closing a tab: its document goes while it is asked about; "Save" then has nothing to save.
    closed = Untitled(frame, "c");
    savedlg::CurrentHooks().askSave = [](Frame*, Document*) {
        frame->CloseDoc(std::exchange(closed, nullptr), false);
        return IDYES;
    };
    const int tabs = frame->TabCount();
    EXPECT_TRUE(frame->CloseTab(0, frame->panes[0].activeTab, true));
    EXPECT_EQ(frame->TabCount(), tabs - 1);
    EXPECT_TRUE(q_.saveAsTitles.empty());

    // Saving: the document goes while the Save As dialog is open; nothing is written.
    closed = Untitled(frame, "d");
    q_.saveAsPath = temp_ / L"d.txt";
    savedlg::CurrentHooks().saveAs = [](HWND, Document*, const std::wstring&) {
        frame->CloseDoc(std::exchange(closed, nullptr), false);
        return g_q->saveAsPath;
    };
    EXPECT_FALSE(frame->SaveDoc(closed));
    EXPECT_FALSE(FileExists(q_.saveAsPath));
    EXPECT_TRUE(q_.errors.empty());
}

// At sign-out every window is asked whether it may close, in an order of Windows' choosing. A modified
// document that two windows show is asked about once, in the first window that shows it.
TEST_F(FrameSaveTest, SignOutAsksOnceAboutADocumentShownInTwoWindows) {
    Frame* first = NewFrame(UiMode::Advanced);
    Frame* second = NewFrame(UiMode::Simple);
    static std::vector<Frame*> askedIn;
    askedIn.clear();
    Document* doc = Untitled(first, "shared");
    second->ShowDoc(doc, true, -1, false);
    Pump();
    savedlg::CurrentHooks().askSave = [](Frame* f, Document* asked) {
        g_q->saveQuestions.push_back(asked->DisplayName());
        askedIn.push_back(f);
        return g_q->saveAnswer;
    };
    auto signOut = [&](Frame* a, Frame* b) {
        EXPECT_EQ(SendMessageW(a->hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), 1);
        EXPECT_EQ(SendMessageW(b->hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), 1);
    };
    auto cancelled = [&] {
        for (Frame* f : {first, second}) SendMessageW(f->hwnd, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
        Pump();
    };

    // "Don't Save": asked in the first window, not again in the second; the cancelled sign-out leaves it
    // unsaved in both.
    q_.saveAnswer = IDNO;
    signOut(second, first);
    EXPECT_EQ(q_.saveQuestions, std::vector<std::wstring>{L"Untitled 1"});
    EXPECT_EQ(askedIn, std::vector<Frame*>{first});
    cancelled();
    EXPECT_FALSE(TheApp.closingAll);
    EXPECT_TRUE(doc->modified);
    EXPECT_TRUE(first->HasDoc(doc) && second->HasDoc(doc));

    // "Save" at the next sign-out saves it once.
    q_.saveQuestions.clear();
    q_.saveAnswer = IDYES;
    q_.saveAsPath = temp_ / L"shared.txt";
    signOut(first, second);
    EXPECT_EQ(q_.saveQuestions, std::vector<std::wstring>{L"Untitled 1"});
    EXPECT_EQ(q_.saveAsTitles, std::vector<std::wstring>{L"Save As"});
    EXPECT_EQ(Read(q_.saveAsPath), "shared");
    EXPECT_FALSE(doc->modified);
    cancelled();
}

}  // namespace
