// Temporary files written beside a target: made new (never over an entry that is already there), and
// nothing left when one cannot be made. A target that is a link is written through: the file it leads
// to gets the bytes and the link stays a link; a link that leads nowhere is left alone. A file with two
// names keeps both, a file another program changed since it was read is left alone, and the journal of
// running writes finds what an ended one left.
#include "base/SafeWrite.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/FileIdentity.h"
#include "base/IniFile.h"
#include "base/Text.h"
#include "support/TestSupport.h"

namespace {

// Whether the name is one the program gives its temporary files: "~", eight hex digits, ".orvane-tmp".
bool IsShortTemporaryName(const std::wstring& name) {
    return name.size() == 20 && name[0] == L'~' && name.ends_with(L".orvane-tmp") &&
           name.find_first_not_of(L"0123456789abcdef", 1) == 9;
}

std::wstring g_taken;  // the name another program took just before a temporary file was made under it
DWORD TakeTheFirstName(const std::wstring& path) {
    if (g_taken.empty()) {
        g_taken = path;
        WriteWholeFile(path, "someone else's\n");
    }
    return 0;
}

TEST(SafeWrite, TemporaryBesideIsMadeNew) {
    testsupport::TempDir folder;
    const std::wstring target = JoinPath(folder.Path(), L"image-1.png");

    std::wstring first, second;
    DWORD error = 0;
    ASSERT_TRUE(WriteTemporaryBeside(target, "first", first, error));
    EXPECT_EQ(ParentFolder(first), folder.Path());
    EXPECT_TRUE(IsShortTemporaryName(FileName(first))) << ToUtf8(first);
    // A name another program takes meanwhile is neither truncated nor written: the temporary file gets
    // another name.
    g_taken.clear();
    SetNewFileRefusalForTests(TakeTheFirstName);
    ASSERT_TRUE(WriteTemporaryBeside(target, "second", second, error));
    SetNewFileRefusalForTests(nullptr);
    EXPECT_NE(second, g_taken);
    EXPECT_NE(second, first);
    EXPECT_TRUE(IsShortTemporaryName(FileName(second))) << ToUtf8(second);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(first, bytes));
    EXPECT_EQ(bytes, "first");
    ASSERT_TRUE(ReadWholeFile(second, bytes));
    EXPECT_EQ(bytes, "second");
    ASSERT_TRUE(ReadWholeFile(g_taken, bytes));
    EXPECT_EQ(bytes, "someone else's\n");
    EXPECT_FALSE(FileExists(target));

    // In a folder that does not exist: an error and no file.
    std::wstring none;
    error = 0;
    EXPECT_FALSE(WriteTemporaryBeside(JoinPath(folder.Path(), L"missing\\image-1.png"), "x", none, error));
    EXPECT_NE(error, 0u);
    EXPECT_FALSE(FileExists(none));
}

std::string Bytes(const std::wstring& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

// Every writer that replaces a file through a temporary one.
struct Writer {
    const char* name;
    std::function<bool(const std::wstring& target, const std::string& bytes)> write;
};
const Writer kWriters[] = {
    {"ReplaceThroughTemporary",
     [](const std::wstring& target, const std::string& bytes) {
         const SafeWriteResult result = ReplaceThroughTemporary(
             target, [&](HANDLE file, DWORD& error) { return WriteAllBytes(file, bytes, error); });
         if (result.outcome == SafeWriteResult::ReplaceFailed) DeleteFileW(result.temporary.c_str());
         return result.outcome == SafeWriteResult::Replaced;
     }},
    {"WriteWholeFileSafely",
     [](const std::wstring& target, const std::string& bytes) { return WriteWholeFileSafely(target, bytes); }},
    {"IniFile::Save",
     [](const std::wstring& target, const std::string& bytes) {
         IniFile ini;
         ini.SetString(L"S", L"k", ToWide(bytes));
         return ini.Save(target);
     }},
};

TEST(SafeWrite, ALinkIsWrittenThroughAndStaysALink) {
    const std::wstring root = testsupport::LinkFolder(L"SafeWriteThroughLink");
    const std::wstring link = root + L"\\proj\\flink.txt";
    const std::wstring target = root + L"\\outside\\flink.txt";
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        ASSERT_TRUE(WriteWholeFile(target, "old text\n"));
        ASSERT_TRUE(w.write(link, w.name));
        EXPECT_NE(Bytes(target).find(w.name), std::string::npos) << "the link's target holds the new text";
        EXPECT_TRUE(EqualsNoCase(FinalPath(link), target)) << "the link is still a link to it";
        ASSERT_TRUE(WriteWholeFile(target, "changed beside\n"));
        EXPECT_EQ(Bytes(link), "changed beside\n");
        for (const wchar_t* left : {L"\\proj\\flink.txt.orvane-tmp", L"\\outside\\flink.txt.orvane-tmp",
                                    L"\\proj\\flink.txt.tmp", L"\\outside\\flink.txt.tmp"})
            EXPECT_FALSE(FileExists(root + left)) << ToUtf8(left);
    }
}

TEST(SafeWrite, ALinkThatLeadsNowhereIsLeftAlone) {
    const std::wstring root = testsupport::LinkFolder(L"SafeWriteNowhere");
    const std::wstring link = root + L"\\proj\\gone.txt";
    std::wstring resolved;
    DWORD error = 0;
    EXPECT_FALSE(ResolveWriteTarget(link, resolved, error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_CANT_RESOLVE_FILENAME));
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        EXPECT_FALSE(w.write(link, "text"));
        EXPECT_TRUE(UnresolvableEntry(link)) << "still the link it was";
        EXPECT_FALSE(FileExists(root + L"\\nothing-here.txt"));
        EXPECT_FALSE(FileExists(link + L".orvane-tmp"));
    }
    const SafeWriteResult result =
        ReplaceThroughTemporary(link, [](HANDLE, DWORD&) { return true; });
    EXPECT_EQ(result.outcome, SafeWriteResult::Unresolved);
    EXPECT_TRUE(result.temporary.empty());
}

}  // namespace

namespace {

// The writers of whole files that are ours (the first two of kWriters).
const std::span<const Writer> kSafeWriters(kWriters, 2);

// Points the journal of running writes at a folder for the length of a test.
class JournalIn {
public:
    explicit JournalIn(const std::wstring& folder) { SetSaveJournalFolder(folder); }
    ~JournalIn() {
        SetSaveJournalFolder(L"");
        SetSaveStopperForTests(nullptr);
    }
    JournalIn(const JournalIn&) = delete;
    JournalIn& operator=(const JournalIn&) = delete;
};

}  // namespace

// A file with two names is one file: a write through either name must reach both.
TEST(SafeWrite, AFileWithTwoNamesIsWrittenInPlace) {
    testsupport::TempDir folder;
    const std::wstring one = folder / L"h1.txt";
    const std::wstring two = folder / L"h2.txt";
    for (const Writer& w : kSafeWriters) {
        SCOPED_TRACE(w.name);
        DeleteFileW(two.c_str());
        ASSERT_TRUE(WriteWholeFile(one, "old text\n"));
        ASSERT_TRUE(CreateHardLinkW(two.c_str(), one.c_str(), nullptr));
        ASSERT_TRUE(w.write(one, "new text, longer than the old\n"));
        EXPECT_EQ(Bytes(one), "new text, longer than the old\n");
        EXPECT_EQ(Bytes(two), "new text, longer than the old\n") << "the other name sees the new text too";
        EXPECT_EQ(testsupport::FolderNames(folder.Path()), (std::vector<std::wstring>{L"h1.txt", L"h2.txt"}));
    }
}

// A replace is one rename of a flushed temporary file: the file keeps its attributes, and nothing of ours
// or of the system's is left beside it, also when another program holds the file open (it is then
// written in place where the caller allows, or left as it was).
TEST(SafeWrite, AReplaceKeepsAttributesAndLeavesNothingBeside) {
    testsupport::TempDir folder;
    const std::wstring target = folder / L"notes.txt";
    for (const Writer& w : kSafeWriters) {
        SCOPED_TRACE(w.name);
        ASSERT_TRUE(WriteWholeFile(target, "old"));
        ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
        ASSERT_TRUE(w.write(target, "new"));
        EXPECT_EQ(Bytes(target), "new");
        EXPECT_TRUE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN);
        EXPECT_EQ(testsupport::FolderNames(folder.Path()), std::vector<std::wstring>{L"notes.txt"});
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto writeHeld = [&](const std::string& bytes, bool inPlace) {
        return ReplaceThroughTemporary(
            target, [&](HANDLE file, DWORD& error) { return WriteAllBytes(file, bytes, error); },
            {.inPlaceWhenHeld = inPlace});
    };
    SafeWriteResult result = writeHeld("written in place", true);
    EXPECT_EQ(result.outcome, SafeWriteResult::Replaced);
    EXPECT_TRUE(result.inPlace);
    EXPECT_EQ(Bytes(target), "written in place");
    EXPECT_EQ(testsupport::FolderNames(folder.Path()), std::vector<std::wstring>{L"notes.txt"});
    EXPECT_FALSE(WriteWholeFileSafely(target, "not written"));
    EXPECT_EQ(Bytes(target), "written in place");
    EXPECT_EQ(testsupport::FolderNames(folder.Path()), std::vector<std::wstring>{L"notes.txt"});
    CloseHandle(held);
}

namespace {

std::wstring g_otherTarget;  // the file "another program" writes while a write runs
bool AnotherProgramWrites(SaveStep step, const std::wstring&) {
    if (step == SaveStep::kTemporaryWritten) WriteWholeFile(g_otherTarget, "another program's text\n");
    return false;
}

}  // namespace

// A writer that read the file gives its stamp: a file another program wrote since (or deleted, or made
// where none was) is left as that program left it, and no temporary file stays.
TEST(SafeWrite, AFileChangedSinceItWasReadIsLeftAsItIs) {
    testsupport::TempDir folder;
    const std::wstring target = folder / L"rep.txt";
    const std::string theirs = "another program's text\n";
    struct Case {
        const char* name;
        bool readThere;                  // a file was there when it was read
        std::function<void()> meanwhile; // what another program does before the write
        bool duringWrite;                // another program writes while the temporary file is written
        SafeWriteResult::Outcome outcome;
        std::optional<std::string> after;  // the file afterwards; none: no file
    };
    const Case cases[] = {
        {"unchanged", true, [] {}, false, SafeWriteResult::Replaced, "replaced\n"},
        {"written before the write", true, [&] { WriteWholeFile(target, theirs); }, false, SafeWriteResult::Changed, theirs},
        {"written while the temporary file was", true, [] {}, true, SafeWriteResult::Changed, theirs},
        {"deleted", true, [&] { DeleteFileW(target.c_str()); }, false, SafeWriteResult::Changed, std::nullopt},
        {"made where none was", false, [&] { WriteWholeFile(target, theirs); }, false, SafeWriteResult::Changed, theirs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileW(target.c_str());
        if (c.readThere) { ASSERT_TRUE(WriteWholeFile(target, "read text\n")); }
        const DiskStamp read = StampOf(target);
        EXPECT_EQ(read.present, c.readThere);
        c.meanwhile();
        g_otherTarget = target;
        if (c.duringWrite) SetSaveStopperForTests(AnotherProgramWrites);
        const SafeWriteResult result = ReplaceThroughTemporary(
            target, [](HANDLE file, DWORD& error) { return WriteAllBytes(file, "replaced\n", error); },
            {.expected = &read});
        SetSaveStopperForTests(nullptr);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(FileExists(target), c.after.has_value());
        if (c.after) { EXPECT_EQ(Bytes(target), *c.after); }
        EXPECT_EQ(testsupport::FolderNames(folder.Path()).size(), c.after ? 1u : 0u) << "nothing left beside";
    }
}

namespace {

std::vector<LeftSave> g_seenWhileRunning;
bool LookWhileRunning(SaveStep step, const std::wstring&) {
    if (step == SaveStep::kTemporaryWritten) g_seenWhileRunning = FindLeftSaves();
    return false;
}
bool StopWhenWritten(SaveStep step, const std::wstring&) { return step == SaveStep::kTemporaryWritten; }
bool StopWhenPartWritten(SaveStep step, const std::wstring&) { return step == SaveStep::kTemporaryPartWritten; }

}  // namespace

// The journal: a running write's note is passed over (another instance starting meanwhile must not offer
// its temporary file), a write stopped as an ended process stops is found with its temporary file, and
// a note whose temporary file went is dropped without a word.
TEST(SafeWrite, TheJournalFindsOnlyWritesThatNeverFinished) {
    testsupport::TempDir folder;
    const std::wstring journal = folder / L"saving";
    const JournalIn in(journal);
    const std::wstring target = folder / L"notes.txt";
    ASSERT_TRUE(WriteWholeFile(target, "old"));

    g_seenWhileRunning = {LeftSave{}};
    SetSaveStopperForTests(LookWhileRunning);
    ASSERT_TRUE(WriteWholeFileSafely(target, "new"));
    EXPECT_TRUE(g_seenWhileRunning.empty()) << "the running write was passed over";
    EXPECT_TRUE(testsupport::FolderNames(journal).empty()) << "a finished write leaves no note";

    SetSaveStopperForTests(StopWhenWritten);
    EXPECT_FALSE(WriteWholeFileSafely(target, "newer"));
    SetSaveStopperForTests(nullptr);
    EXPECT_EQ(Bytes(target), "new");
    std::vector<LeftSave> left = FindLeftSaves();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(EqualsNoCase(left[0].target, target));
    EXPECT_EQ(left[0].state, LeftSave::Complete);
    EXPECT_EQ(left[0].targetState, LeftSave::TargetOlder);
    EXPECT_EQ(Bytes(left[0].temporary), "newer");
    EXPECT_EQ(FindLeftSaves().size(), 1u) << "found again until the user answers";

    ASSERT_TRUE(DeleteFileW(left[0].temporary.c_str()));
    EXPECT_TRUE(FindLeftSaves().empty());
    EXPECT_TRUE(testsupport::FolderNames(journal).empty()) << "the note of a temporary file that went is dropped";
}

// A backup copy is written like a save: a link planted in the copy's name is replaced by the copy, never
// followed to the file it leads to.
TEST(SafeWrite, ABackupCopyReplacesALinkInItsName) {
    const std::wstring root = testsupport::LinkFolder(L"SafeWritePlantedBackup");
    const std::wstring file = root + L"\\planted\\notes.txt";
    const std::wstring backup = file + L".bak";
    const SafeWriteResult result = WriteBackupCopy(file, backup);
    EXPECT_EQ(result.outcome, SafeWriteResult::Replaced);
    EXPECT_EQ(Bytes(root + L"\\elsewhere\\victim.txt"), "victim\n");
    EXPECT_EQ(Bytes(backup), "old notes\n");
    EXPECT_TRUE(EqualsNoCase(FinalPath(backup), backup)) << "the copy's name is a file of its own now";
    EXPECT_EQ(testsupport::FolderNames(root + L"\\planted"),
              (std::vector<std::wstring>{L"notes.txt", L"notes.txt.bak"}));
}

// A name of 249 characters is legal, but the name with ".orvane-tmp" after it would not be: the
// temporary file has a short name of the program's own in the same folder, so the file is replaced by
// one rename as any other, and a write stopped part-way leaves the old file whole and its temporary
// file named in the journal, to be offered at the next start.
TEST(SafeWrite, ANameNearTheLimitIsReplacedThroughAShortTemporaryName) {
    testsupport::TempDir folder;
    const JournalIn in(folder / L"saving");
    const std::wstring name = std::wstring(245, L'n') + L".txt";
    const std::wstring target = folder / name;
    ASSERT_TRUE(WriteWholeFile(target, "old text\n"));
    for (const Writer& w : kSafeWriters) {
        SCOPED_TRACE(w.name);
        ASSERT_TRUE(w.write(target, w.name));
        EXPECT_EQ(Bytes(target), w.name);
        EXPECT_EQ(testsupport::FolderNames(folder.Path()), (std::vector<std::wstring>{name, L"saving"}));
        EXPECT_TRUE(testsupport::FolderNames(folder / L"saving").empty());
    }

    SetSaveStopperForTests(StopWhenPartWritten);
    EXPECT_FALSE(WriteWholeFileSafely(target, "a newer text, stopped half-way\n"));
    SetSaveStopperForTests(nullptr);
    EXPECT_EQ(Bytes(target), kSafeWriters.back().name) << "the old file is whole";
    const std::vector<LeftSave> left = FindLeftSaves();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(EqualsNoCase(left[0].target, target));
    EXPECT_EQ(left[0].state, LeftSave::Incomplete);
    EXPECT_EQ(ParentFolder(left[0].temporary), folder.Path());
    EXPECT_TRUE(IsShortTemporaryName(FileName(left[0].temporary))) << ToUtf8(left[0].temporary);
    EXPECT_EQ(Bytes(left[0].temporary), "a newer text, s");
    EXPECT_TRUE(RemoveLeftTemporary(left[0]));
    EXPECT_EQ(testsupport::FolderNames(folder.Path()), (std::vector<std::wstring>{name, L"saving"}));
}
