// The start's offer of what a save of an ended run left: each left temporary file is offered back, to
// be opened, kept or removed as the user answers; nothing is removed unasked, and a question closed
// without an answer comes again at the next start. The journal's notes are files anyone may put in
// its folder: only the program's own temporary files are ever offered, and nothing else there is read
// or removed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/FileIdentity.h"
#include "base/SafeWrite.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "document/Document.h"
#include "shell/App.h"
#include "shell/Frame.h"
#include "shell/LeftSaves.h"
#include "shell/SaveDialogs.h"
#include "shell/Session.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

struct Asked {
    std::wstring instruction, content;
    std::vector<std::wstring> buttons;
};
std::vector<Asked> g_asked;
int g_answer = -1;

bool StopWhenWritten(SaveStep step, const std::wstring&) { return step == SaveStep::kTemporaryWritten; }

std::string ReadBytes(const std::wstring& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

// A journal note as a save of an ended process leaves it.
std::string Note(const std::wstring& target, const std::wstring& temporary) {
    return "target=" + ToUtf8(target) + "\ntemporary=" + ToUtf8(temporary) + "\ncomplete\n";
}

// Gives the file a last-write time that many hours from now.
void SetWriteTime(const std::wstring& path, int hours) {
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER time{};
    time.LowPart = now.dwLowDateTime;
    time.HighPart = now.dwHighDateTime;
    time.QuadPart += static_cast<LONGLONG>(hours) * 3600 * 10000000;
    const FILETIME when{time.LowPart, time.HighPart};
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &when));
    CloseHandle(file);
}

class LeftSavesTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        saving_ = temp_ / L"saving";
        ASSERT_TRUE(EnsureFolder(saving_));
        SetSaveJournalFolder(saving_);
        g_asked.clear();
        savedlg::CurrentHooks().ask = [](HWND, const std::wstring& instruction, const std::wstring& content,
                                         const std::vector<std::wstring>& buttons, int) {
            g_asked.push_back({instruction, content, buttons});
            return g_answer;
        };
    }
    void TearDown() override {
        WaitForOffer();
        SetSaveStopperForTests(nullptr);
        SetSaveJournalFolder(L"");
        DestroyWindows();
        savedlg::ResetHooks();
        ForgetDocuments();
    }

    // Runs the messages until the offer, its questions and the removal of the answered notes are done.
    static void WaitForOffer() {
        for (ULONGLONG end = GetTickCount64() + 60000; OfferingLeftSaves() && GetTickCount64() < end;) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            testsupport::Pump();
        }
        EXPECT_FALSE(OfferingLeftSaves()) << "the offer did not end";
    }

    // The offer as the start makes it, answered as g_answer says; the questions it asked.
    static size_t Offer(Frame* frame) {
        g_asked.clear();
        OfferLeftSaves(*frame);
        WaitForOffer();
        return g_asked.size();
    }

    // A save of the file stopped, as an ended process stops it, once the new text was in its
    // temporary file; the temporary file's path.
    std::wstring CutSave(const std::wstring& path) {
        EXPECT_TRUE(WriteWholeFile(path, "old text\n"));
        SetSaveStopperForTests(StopWhenWritten);
        EXPECT_FALSE(WriteWholeFileSafely(path, "new text\n"));
        SetSaveStopperForTests(nullptr);
        const std::vector<LeftSave> left = FindLeftSaves();
        EXPECT_EQ(left.size(), 1u);
        return left.empty() ? std::wstring() : left[0].temporary;
    }

    // Writes the note under its name in the journal.
    void PutNote(const std::wstring& name, const std::string& note) {
        ASSERT_TRUE(WriteWholeFile(JoinPath(saving_, name), note));
    }

    testsupport::TempDir temp_;
    std::wstring saving_;
};

TEST_F(LeftSavesTest, EachLeftTemporaryFileIsOfferedAndDealtWithAsAnswered) {
    struct Case {
        const char* name;
        int answer;
        bool opened;        // a tab shows the temporary file
        bool temporaryStays;
        bool offeredAgain;  // at the next start
    };
    const Case cases[] = {
        {"open it", 0, true, true, false},
        {"keep it", 1, false, true, false},
        {"remove it", 2, false, false, false},
        {"closed without an answer", -1, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
        const std::wstring path = temp_ / L"notes.txt";
        const std::wstring temporary = CutSave(path);
        ASSERT_FALSE(temporary.empty());
        g_answer = c.answer;
        ASSERT_EQ(Offer(frame), 1u);
        EXPECT_EQ(g_asked[0].instruction, L"Saving notes.txt did not finish.");
        EXPECT_EQ(g_asked[0].content, L"The text being saved is in " + temporary +
                                          L". The file itself still holds the text from before that save.");
        EXPECT_EQ(g_asked[0].buttons, (std::vector<std::wstring>{L"&Open it", L"&Keep it", L"&Remove it"}));
        bool shown = false;
        for (Document* doc : frame->OpenDocs()) shown = shown || EqualsNoCase(doc->path, temporary);
        EXPECT_EQ(shown, c.opened);
        EXPECT_EQ(FileExists(temporary), c.temporaryStays);
        EXPECT_EQ(FindLeftSaves().size(), c.offeredAgain ? 1u : 0u);
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(path, bytes));
        EXPECT_EQ(bytes, "old text\n") << "the file itself is never touched";
        for (const LeftSave& left : FindLeftSaves()) ForgetLeftSave(left);
        DestroyWindows();
        ForgetDocuments();
        DeleteFileW(temporary.c_str());
    }
}

// A backup of unsaved text that a process was writing when it was killed is the program's own: its
// temporary file goes at the next start without a question (the session still names the backup as it
// was), while a user's file cut beside it is asked about as ever.
TEST_F(LeftSavesTest, TheProgramsOwnUnfinishedBackupGoesWithoutAQuestion) {
    const std::wstring path = temp_ / L"notes.txt";
    const std::wstring cut = CutSave(path);
    ASSERT_FALSE(cut.empty());
    SetSessionFolderForTests(temp_ / L"data");
    ASSERT_TRUE(EnsureFolder(BackupFolder()));
    const std::wstring backup = JoinPath(BackupFolder(), L"untitled-0000abcd.txt");
    SetSaveStopperForTests([](SaveStep step, const std::wstring&) { return step == SaveStep::kTemporaryPartWritten; });
    EXPECT_FALSE(WriteWholeFileSafely(backup, "unsaved text being backed up\n"));
    SetSaveStopperForTests(nullptr);
    std::wstring temporary;
    for (const LeftSave& left : FindLeftSaves())
        if (SameFile(left.target, backup)) temporary = left.temporary;
    ASSERT_TRUE(FileExists(temporary));

    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    g_answer = 1;
    ASSERT_EQ(Offer(frame), 1u) << "only the user's file is asked about";
    EXPECT_EQ(g_asked[0].instruction, L"Saving notes.txt did not finish.");
    EXPECT_FALSE(FileExists(temporary));
    EXPECT_TRUE(FileExists(cut));
    EXPECT_TRUE(FindLeftSaves().empty());
    EXPECT_EQ(testsupport::FolderNames(BackupFolder()), std::vector<std::wstring>{}) << "nothing else there";
    SetSessionFolderForTests(L"");
}

// A folder that took the file's name after the save was cut: the text being saved is still offered,
// and the question says what stands in the file's place instead of calling the file missing.
TEST_F(LeftSavesTest, AFolderWhereTheFileWasIsSaidToBeThere) {
    const std::wstring doc = temp_ / L"doc.txt";
    const std::wstring own = temp_ / L"doc.txt.orvane-tmp";
    ASSERT_TRUE(EnsureFolder(doc));
    ASSERT_TRUE(WriteWholeFile(own, "new text\n"));
    PutNote(L"0000abcd-00000001.txt", Note(doc, own));
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    g_answer = 1;  // "Keep it"
    ASSERT_EQ(Offer(frame), 1u);
    EXPECT_EQ(g_asked[0].instruction, L"Saving doc.txt did not finish.");
    EXPECT_EQ(g_asked[0].content, L"The text being saved is in " + own + L". A folder now stands where the file was.");
    EXPECT_TRUE(FileExists(own));
    EXPECT_TRUE(FolderExists(doc));
    EXPECT_TRUE(FindLeftSaves().empty());
}

// A note names a file, but only a temporary file that the program itself names beside the note's
// target is ever offered, and so removed when the user says so; any other note goes unasked and
// the file it names stays. A file in the journal's folder that is not under a note's name is
// neither read nor removed.
TEST_F(LeftSavesTest, OnlyTheProgramsOwnTemporaryFilesAreOfferedAndNothingElseIsRemoved) {
    const std::wstring doc = temp_ / L"doc.txt";
    const std::wstring own = temp_ / L"doc.txt.orvane-tmp";
    const std::wstring numbered = temp_ / L"doc.txt.0badf00d.orvane-tmp";
    const std::wstring shortNumber = temp_ / L"doc.txt.0badf00.orvane-tmp";
    const std::wstring thesis = temp_ / L"thesis.docx";
    const std::wstring settings = temp_ / L"Orvane.ini";
    const std::wstring elsewhere = temp_ / L"other\\doc.txt.orvane-tmp";
    const std::wstring shortName = temp_ / L"~0badf00d.orvane-tmp";
    const std::wstring shortNameElsewhere = temp_ / L"other\\~0badf00d.orvane-tmp";
    const std::wstring shortNameSevenDigits = temp_ / L"~0badf00.orvane-tmp";
    const std::wstring files[] = {doc,       own,       numbered,  shortNumber,        thesis,
                                  settings,  elsewhere, shortName, shortNameElsewhere, shortNameSevenDigits};
    std::wstring cutShort = doc;  // a NUL after the target's name ends the path there
    cutShort += L'\0';
    cutShort += L"x";
    ASSERT_TRUE(EnsureFolder(temp_ / L"other"));

    struct Case {
        const char* name;
        std::wstring file;     // under that name in the journal's folder
        std::string content;
        std::wstring offered;  // the temporary file offered, and removed as answered; empty: none
        bool fileStays;
    };
    const Case cases[] = {
        {"the program's temporary file", L"0000abcd-00000001.txt", Note(doc, own), own, false},
        {"a numbered temporary file", L"0000abcd-00000002.txt", Note(doc, numbered), numbered, false},
        {"a short temporary name", L"0000abcd-00000009.txt", Note(doc, shortName), shortName, false},
        {"a short name in another folder", L"0000abcd-0000000a.txt", Note(doc, shortNameElsewhere), {}, false},
        {"a short name of seven hex digits", L"0000abcd-0000000b.txt", Note(doc, shortNameSevenDigits), {}, false},
        {"a document", L"0000abcd-00000003.txt", Note(doc, thesis), {}, false},
        {"the target itself", L"0000abcd-00000004.txt", Note(doc, doc), {}, false},
        {"the settings file", L"0000abcd-00000005.txt", Note(doc, settings), {}, false},
        {"seven hex digits", L"0000abcd-00000006.txt", Note(doc, shortNumber), {}, false},
        {"the program's name in another folder", L"0000abcd-00000007.txt", Note(doc, elsewhere), {}, false},
        {"a NUL in the target", L"0000abcd-00000008.txt", Note(cutShort, cutShort + L".orvane-tmp"), {}, false},
        {"a user's file", L"shopping.txt", "milk\neggs\n", {}, true},
        {"a note's text under another name", L"shopping.txt", Note(doc, own), {}, true},
    };
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    g_answer = 2;  // "Remove it" to every question
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::wstring& file : files) ASSERT_TRUE(WriteWholeFile(file, "kept\n"));
        PutNote(c.file, c.content);
        EXPECT_EQ(Offer(frame), c.offered.empty() ? 0u : 1u);
        if (!c.offered.empty() && !g_asked.empty())
            { EXPECT_EQ(g_asked[0].content.rfind(L"The text being saved is in " + c.offered + L".", 0), 0u); }
        for (const std::wstring& file : files) EXPECT_EQ(FileExists(file), file != c.offered) << ToUtf8(file);
        EXPECT_EQ(FileExists(JoinPath(saving_, c.file)), c.fileStays);
        EXPECT_TRUE(FindLeftSaves().empty());
        DeleteFileW(JoinPath(saving_, c.file).c_str());
    }
}

// A journal folder that is a link leads to another folder, whose files are no notes: none of them is
// read, offered or removed, and no save writes its note there.
TEST_F(LeftSavesTest, AJournalFolderThatIsALinkIsNotFollowed) {
    const std::wstring links = testsupport::LinkFolder(L"leftsaves");
    const std::wstring linked = links + L"\\proj\\out";  // leads to elsewhere
    const std::wstring elsewhere = links + L"\\elsewhere";
    const std::wstring doc = temp_ / L"doc.txt";
    const std::wstring own = temp_ / L"doc.txt.orvane-tmp";
    ASSERT_TRUE(WriteWholeFile(doc, "old text\n"));
    ASSERT_TRUE(WriteWholeFile(own, "new text\n"));
    ASSERT_TRUE(WriteWholeFile(elsewhere + L"\\0000abcd-00000001.txt", Note(doc, own)));
    const std::vector<std::wstring> before = testsupport::FileNames(elsewhere);
    ASSERT_EQ(before.size(), 2u);  // victim.txt and the note

    SetSaveJournalFolder(linked);
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    g_answer = 2;
    EXPECT_EQ(Offer(frame), 0u);
    EXPECT_TRUE(FindLeftSaves().empty());
    EXPECT_EQ(testsupport::FileNames(elsewhere), before);
    EXPECT_TRUE(FileExists(own));

    const std::wstring cut = temp_ / L"cut.txt";
    ASSERT_TRUE(WriteWholeFile(cut, "old text\n"));
    SetSaveStopperForTests(StopWhenWritten);
    EXPECT_FALSE(WriteWholeFileSafely(cut, "new text\n"));
    SetSaveStopperForTests(nullptr);
    EXPECT_EQ(testsupport::FileNames(elsewhere), before);
}

// A note, or a temporary file it names, that is a link or another name of a file elsewhere is nothing
// the program made: nothing it leads to is read, offered or removed, whatever the answer would be, and
// the link itself stays (under Wine a link cannot be removed without removing what it leads to). A
// plain note that names such a file goes, as any note of a file that is not the write's own.
TEST_F(LeftSavesTest, NothingALinkLeadsToIsReadOfferedOrRemoved) {
    const std::wstring root = testsupport::LinkFolder(L"leftsavelinks") + L"\\journal";
    const std::wstring saving = root + L"\\saving";
    const std::wstring docs = root + L"\\docs";
    const std::wstring victim = root + L"\\victim.txt";
    const std::wstring linkedTemporary = docs + L"\\doc6.txt.orvane-tmp";  // leads to victim.txt
    const std::wstring linkedNote = saving + L"\\0000abcd-0000000a.txt";  // leads to outside-note.txt
    const std::wstring outsideNote = root + L"\\outside-note.txt";
    const std::wstring secondNote = saving + L"\\0000abcd-0000000b.txt";  // another name of outside-note2.txt
    const std::wstring outsideNote2 = root + L"\\outside-note2.txt";
    const std::wstring twoNames = docs + L"\\doc8.txt.orvane-tmp";  // another name of other.txt
    const std::wstring other = docs + L"\\other.txt";
    ASSERT_EQ(ReadBytes(victim), "victim\n");
    ASSERT_TRUE(EqualsNoCase(FinalPath(linkedTemporary), victim)) << "the fixture's link";

    // Temporary files of the program's own names, each a plain file, named by the notes that are not.
    for (const char* name : {"doc7.txt", "doc8.txt", "doc9.txt"})
        ASSERT_TRUE(WriteWholeFile(docs + L"\\" + ToWide(name), "old text\n"));
    for (const char* name : {"doc7.txt.orvane-tmp", "doc9.txt.orvane-tmp"})
        ASSERT_TRUE(WriteWholeFile(docs + L"\\" + ToWide(name), "new text\n"));
    ASSERT_TRUE(WriteWholeFile(outsideNote, Note(docs + L"\\doc7.txt", docs + L"\\doc7.txt.orvane-tmp")));
    ASSERT_TRUE(WriteWholeFile(outsideNote2, Note(docs + L"\\doc9.txt", docs + L"\\doc9.txt.orvane-tmp")));
    DeleteFileW(secondNote.c_str());  // plain files of an earlier run, never links
    DeleteFileW(twoNames.c_str());
    ASSERT_TRUE(CreateHardLinkW(secondNote.c_str(), outsideNote2.c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(other, "other text\n"));
    ASSERT_TRUE(CreateHardLinkW(twoNames.c_str(), other.c_str(), nullptr));
    // Plain notes that name a temporary file that is a link, and one with two names.
    const std::wstring linkNamed = saving + L"\\0000abcd-00000001.txt";
    const std::wstring twoNamesNamed = saving + L"\\0000abcd-00000002.txt";
    ASSERT_TRUE(WriteWholeFile(linkNamed, Note(docs + L"\\doc6.txt", linkedTemporary)));
    ASSERT_TRUE(WriteWholeFile(twoNamesNamed, Note(docs + L"\\doc8.txt", twoNames)));

    SetSaveJournalFolder(saving);
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    g_answer = 2;  // "Remove it" to any question
    EXPECT_EQ(Offer(frame), 0u) << ToUtf8(g_asked.empty() ? L"" : g_asked[0].content);
    EXPECT_TRUE(FindLeftSaves().empty());

    EXPECT_EQ(ReadBytes(victim), "victim\n");
    EXPECT_TRUE(EqualsNoCase(FinalPath(linkedTemporary), victim)) << "the link stays a link";
    EXPECT_EQ(ReadBytes(other), "other text\n");
    EXPECT_EQ(ReadBytes(twoNames), "other text\n");
    for (const char* name : {"doc7.txt.orvane-tmp", "doc9.txt.orvane-tmp"})
        EXPECT_EQ(ReadBytes(docs + L"\\" + ToWide(name)), "new text\n") << name;
    EXPECT_EQ(ReadBytes(outsideNote), Note(docs + L"\\doc7.txt", docs + L"\\doc7.txt.orvane-tmp"));
    EXPECT_EQ(ReadBytes(outsideNote2), Note(docs + L"\\doc9.txt", docs + L"\\doc9.txt.orvane-tmp"));
    EXPECT_TRUE(EqualsNoCase(FinalPath(linkedNote), outsideNote)) << "the note that is a link stays";
    EXPECT_EQ(ReadBytes(secondNote), ReadBytes(outsideNote2)) << "the note with another name stays";
    EXPECT_FALSE(FileExists(linkNamed));
    EXPECT_FALSE(FileExists(twoNamesNamed));

    // A plain temporary file of a plain note is still offered, and removed as answered.
    ASSERT_TRUE(WriteWholeFile(saving + L"\\0000abcd-00000003.txt",
                               Note(docs + L"\\doc9.txt", docs + L"\\doc9.txt.orvane-tmp")));
    EXPECT_EQ(Offer(frame), 1u);
    EXPECT_FALSE(FileExists(docs + L"\\doc9.txt.orvane-tmp"));
    EXPECT_FALSE(FileExists(saving + L"\\0000abcd-00000003.txt"));
    EXPECT_EQ(ReadBytes(outsideNote2), Note(docs + L"\\doc9.txt", docs + L"\\doc9.txt.orvane-tmp"));
}

// Saves of one file that ended one after another leave a note each: the file is asked about once,
// for its newest temporary file, and the notes of them all go with the answer. The journal is read
// off the window's thread, so the offer's start asks nothing itself however many notes there are.
TEST_F(LeftSavesTest, ManyNotesOfOneFileAskOnceForTheNewestTemporaryFile) {
    const std::wstring doc = temp_ / L"doc.txt";
    const std::wstring older = temp_ / L"doc.txt.orvane-tmp";
    const std::wstring newest = temp_ / L"doc.txt.0000beef.orvane-tmp";
    const std::wstring other = temp_ / L"other.txt";
    const std::wstring otherTemporary = temp_ / L"other.txt.orvane-tmp";
    for (const std::wstring& file : {doc, other}) ASSERT_TRUE(WriteWholeFile(file, "old text\n"));
    for (const std::wstring& file : {older, newest, otherTemporary}) ASSERT_TRUE(WriteWholeFile(file, "new text\n"));
    SetWriteTime(older, -2);
    SetWriteTime(doc, -1);
    constexpr unsigned kNotes = 1000;
    for (unsigned i = 0; i < kNotes; ++i)
        PutNote(Sprintf(L"0000abcd-%08x.txt", i), Note(doc, i == kNotes / 2 ? newest : older));
    PutNote(L"0000abcd-ffffffff.txt", Note(other, otherTemporary));

    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    g_answer = 1;  // "Keep it"
    g_asked.clear();
    OfferLeftSaves(*frame);
    EXPECT_TRUE(g_asked.empty()) << "the questions come through the message loop";
    WaitForOffer();
    ASSERT_EQ(g_asked.size(), 2u);
    EXPECT_EQ(g_asked[0].instruction, L"Saving doc.txt did not finish.");
    EXPECT_EQ(g_asked[0].content, L"The text being saved is in " + newest +
                                      L". The file itself still holds the text from before that save.");
    EXPECT_EQ(g_asked[1].instruction, L"Saving other.txt did not finish.");
    EXPECT_TRUE(testsupport::FileNames(saving_).empty());
    for (const std::wstring& file : {doc, older, newest, other, otherTemporary}) EXPECT_TRUE(FileExists(file));
}

// A question closed without an answer ends the asking for this start: the file and the rest are asked
// about again at the next start, once each.
TEST_F(LeftSavesTest, AQuestionClosedWithoutAnAnswerEndsTheAskingUntilTheNextStart) {
    const std::wstring doc = temp_ / L"doc.txt";
    const std::wstring other = temp_ / L"other.txt";
    for (const std::wstring& file : {doc, other}) {
        ASSERT_TRUE(WriteWholeFile(file, "old text\n"));
        ASSERT_TRUE(WriteWholeFile(file + L".orvane-tmp", "new text\n"));
    }
    for (unsigned i = 0; i < 40; ++i) PutNote(Sprintf(L"0000abcd-%08x.txt", i), Note(doc, doc + L".orvane-tmp"));
    PutNote(L"0000abcd-ffffffff.txt", Note(other, other + L".orvane-tmp"));

    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    g_answer = -1;
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        EXPECT_EQ(Offer(frame), 1u);
        EXPECT_EQ(testsupport::FileNames(saving_).size(), 41u);
    }
    g_answer = 1;
    EXPECT_EQ(Offer(frame), 2u);
    EXPECT_TRUE(testsupport::FileNames(saving_).empty());
    EXPECT_TRUE(FileExists(doc + L".orvane-tmp"));
    EXPECT_TRUE(FileExists(other + L".orvane-tmp"));
}

}  // namespace
