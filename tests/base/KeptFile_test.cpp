// The road of the files the program keeps for the user: how a read went (read whole, absent, held by
// another program, in an encoding not read, damaged, too large, a line that cannot be read), what the
// run then lets be written, a held file read again once it is let go, the notice told once, the merge
// of what another program changed between a read and a write, and reads made off the calling thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/IniFile.h"
#include "base/KeptFile.h"
#include "base/Text.h"
#include "support/TestSupport.h"

namespace {

using testsupport::HeldFile;
using testsupport::TempDir;

std::string Utf16WithoutMark(std::string_view text) { return testsupport::Utf16File(text, false).substr(2); }

std::string Bytes(const std::wstring& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

std::vector<std::wstring> g_told;
bool g_windowShows = true;
bool Teller(const std::wstring& notice) {
    if (g_windowShows) g_told.push_back(notice);
    return g_windowShows;
}

class KeptFileTest : public ::testing::Test {
protected:
    void SetUp() override { ForgetKeptFilesForTests(); }
    void TearDown() override {
        HeldFile::LetGo();
        SetKeptTeller(nullptr);
        SetKeptReadSleepForTests(nullptr);
        ForgetKeptFilesForTests();
    }
    TempDir dir_;
};

}  // namespace

// Each kind of file as an INI file and as a text file of lines: how the read went, why it was not read
// whole, and that a writer may go ahead only for a file read whole or absent. One that was not read
// whole stays unwritten for the run, even once it reads whole again.
TEST_F(KeptFileTest, AFileThatWasThereAndNotReadWholeIsNeverWrittenInTheRun) {
    const std::string ini = "[Tools]\r\nName=mine\r\n";
    const std::wstring encoding = L"its encoding is not one Orvane reads (UTF-8, or UTF-16 with a byte-order mark).";
    const std::wstring notUtf8 = L"its bytes are not UTF-8 text, the only encoding Orvane reads in it.";
    struct Case {
        const char* name;
        bool present;
        std::string bytes;
        KeptRead::Status asIni, asText;
        std::wstring iniWhy, textWhy;
    };
    const Case cases[] = {
        {"absent", false, "", KeptRead::Absent, KeptRead::Absent, L"", L""},
        {"UTF-8 read whole", true, ini, KeptRead::Whole, KeptRead::Whole, L"", L""},
        {"UTF-8 with its mark", true, "\xEF\xBB\xBF" + ini, KeptRead::Whole, KeptRead::Whole, L"", L""},
        {"UTF-16 with its mark", true, testsupport::Utf16File(ini, false), KeptRead::Whole, KeptRead::NotUtf8, L"",
         notUtf8},
        {"UTF-16 without a byte-order mark", true, Utf16WithoutMark(ini), KeptRead::UnknownEncoding,
         KeptRead::NotUtf8, encoding, notUtf8},
        {"text that is no INI file", true, "Tools: mine\r\nand more\r\n", KeptRead::Damaged, KeptRead::Whole,
         L"none of its lines reads as a section or a key, so it is not a file Orvane understands.", L""},
        {"a line a crash left a NUL in", true, ini + std::string("Folder=\0\0\0\r\n", 12), KeptRead::UnreadLine,
         KeptRead::NotUtf8, L"its line 3 cannot be read (a NUL byte).", notUtf8},
        {"a line in the ANSI code page", true, ini + "Folder=caf\xE9\r\n", KeptRead::Whole, KeptRead::NotUtf8, L"",
         notUtf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetKeptFilesForTests();
        const std::wstring iniPath = dir_ / L"kept.ini", textPath = dir_ / L"kept.txt";
        for (const std::wstring& path : {iniPath, textPath}) {
            DeleteFileW(path.c_str());
            if (c.present) {
                ASSERT_TRUE(WriteWholeFile(path, c.bytes));
            }
        }
        IniFile read;
        const KeptRead asIni = ReadKeptIni(iniPath, read);
        std::string text;
        const KeptRead asText = ReadKeptText(textPath, text);
        EXPECT_EQ(asIni.status, c.asIni);
        EXPECT_EQ(asText.status, c.asText);
        EXPECT_EQ(KeptReadProblem(asIni), c.iniWhy);
        EXPECT_EQ(KeptReadProblem(asText), c.textWhy);
        if (asIni.Readable()) {
            EXPECT_EQ(read.GetString(L"Tools", L"Name", L""), L"mine") << "what could be read";
        }
        if (asText.status == KeptRead::Whole) {
            EXPECT_EQ(text, c.bytes.starts_with("\xEF\xBB\xBF") ? c.bytes.substr(3) : c.bytes) << "the mark taken off";
        }

        for (const auto& [path, how] : {std::pair{iniPath, asIni}, std::pair{textPath, asText}}) {
            EXPECT_EQ(KeptFileWritable(path), how.Usable());
            EXPECT_EQ(KeptFileRefusal(path), KeptReadNotice(path, how));
            EXPECT_EQ(WriteKeptFile(path, "written"), how.Usable());
            if (!how.Usable()) {
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_INVALID));
                EXPECT_EQ(Bytes(path), c.bytes) << "left as it was";
                // Mended meanwhile, it is still not written in this run.
                ASSERT_TRUE(WriteWholeFile(path, ini));
                IniFile again;
                ASSERT_EQ(ReadKeptIni(path, again).status, KeptRead::Whole);
                EXPECT_FALSE(KeptFileWritable(path));
                EXPECT_FALSE(SaveKeptIni(path, again));
            } else {
                EXPECT_EQ(Bytes(path), "written");
            }
        }
    }
}

// A larger file than its reader takes is not read, and so not written.
TEST_F(KeptFileTest, AFileLargerThanItsReaderTakesIsLeftAlone) {
    const std::wstring path = dir_ / L"large.ini";
    const std::string bytes = "[A]\r\nkey=" + std::string(5000, 'x') + "\r\n";
    ASSERT_TRUE(WriteWholeFile(path, bytes));
    IniFile ini;
    const KeptRead read = ReadKeptIni(path, ini, {1, 4096, false});
    EXPECT_EQ(read.status, KeptRead::TooLarge);
    EXPECT_EQ(read.size, bytes.size());
    EXPECT_EQ(KeptReadProblem(read),
              L"it is " + FormatSize(bytes.size()) + L", and Orvane reads such a file only up to " + FormatSize(4096) + L".");
    EXPECT_FALSE(WriteKeptFile(path, "x"));
    EXPECT_EQ(Bytes(path), bytes);
}

// Another program holds the file, sharing it with nobody (a backup or sync tool): the read says so, the
// file is not written while it is held, and once let go a read finds it whole and a writer may go ahead.
// A read that may wait tries again a moment later, as often as it is allowed to.
TEST_F(KeptFileTest, AFileAnotherProgramHeldIsReadAgainBeforeItIsWritten) {
    const std::wstring path = dir_ / L"held.ini";
    const std::string bytes = "[Macro.One]\r\nStep0=S|2300|0|0\r\n";
    ASSERT_TRUE(WriteWholeFile(path, bytes));
    SetKeptReadSleepForTests(HeldFile::Pause);

    ASSERT_TRUE(HeldFile::Hold(path));
    IniFile ini;
    KeptRead read = ReadKeptIni(path, ini);
    EXPECT_EQ(read.status, KeptRead::Held);
    EXPECT_EQ(read.error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(HeldFile::pauses, 0) << "a read that may not wait does not";
    EXPECT_TRUE(KeptFileHeld(path));
    EXPECT_FALSE(KeptFileWritable(path));
    EXPECT_EQ(KeptFileRefusal(path), path + L" could not be read: " + ErrorText(ERROR_SHARING_VIOLATION) +
                                         L" It is left as it is; Orvane reads it again as soon as that program lets "
                                         L"go of it, and saves then what you change meanwhile.");
    HeldFile::LetGo();
    EXPECT_FALSE(WriteKeptFile(path, "over")) << "not read since it was let go";
    EXPECT_EQ(Bytes(path), bytes);
    read = ReadKeptIni(path, ini);
    EXPECT_EQ(read.status, KeptRead::Whole);
    EXPECT_FALSE(KeptFileHeld(path));
    EXPECT_EQ(ini.GetString(L"Macro.One", L"Step0", L""), L"S|2300|0|0");
    EXPECT_TRUE(WriteKeptFile(path, "written"));
    EXPECT_EQ(Bytes(path), "written");

    struct Case {
        const char* name;
        int letGoAt;
        KeptRead::Status status;
        int pauses;
    };
    const Case cases[] = {
        {"let go during the second pause", 2, KeptRead::Whole, 2},
        {"held past the attempts", 0, KeptRead::Held, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(HeldFile::Hold(path, c.letGoAt));
        std::string read5;
        EXPECT_EQ(ReadKeptBytes(path, read5, {5}).status, c.status);
        EXPECT_EQ(HeldFile::pauses, c.pauses);
        if (c.status == KeptRead::Whole) {
            EXPECT_EQ(read5, "written");
        }
        HeldFile::LetGo();
    }
}

// Which file and why, once in the run for each file: kept until a teller takes it (no window shows
// yet), then through the teller; nothing for a file read whole or absent.
TEST_F(KeptFileTest, TheUserIsToldOnceWhichFileAndWhy) {
    const std::wstring wide = dir_ / L"wide.ini", notes = dir_ / L"notes.ini", held = dir_ / L"held.ini",
                       fine = dir_ / L"fine.ini";
    ASSERT_TRUE(WriteWholeFile(wide, Utf16WithoutMark("[A]\r\nb=c\r\n")));
    ASSERT_TRUE(WriteWholeFile(notes, "no key here\r\n"));
    ASSERT_TRUE(WriteWholeFile(held, "[A]\r\nb=c\r\n"));
    ASSERT_TRUE(WriteWholeFile(fine, "[A]\r\nb=c\r\n"));
    IniFile ini;
    auto readAndTell = [&](const std::wstring& path) { TellKeptRead(path, ReadKeptIni(path, ini)); };

    readAndTell(wide);
    readAndTell(wide);
    readAndTell(fine);
    readAndTell(dir_ / L"absent.ini");
    readAndTell(notes);
    EXPECT_EQ(TakeUntoldKeptNotices(),
              (std::vector<std::wstring>{
                  wide + L" could not be read: its encoding is not one Orvane reads (UTF-8, or UTF-16 with a "
                         L"byte-order mark). It is left as it is; what changes in this run is not saved to it.",
                  notes + L" could not be read: none of its lines reads as a section or a key, so it is not a file "
                          L"Orvane understands. It is left as it is; what changes in this run is not saved to it."}));
    EXPECT_TRUE(TakeUntoldKeptNotices().empty());

    SetKeptTeller(Teller);
    g_windowShows = false;
    ASSERT_TRUE(HeldFile::Hold(held));
    readAndTell(held);
    HeldFile::LetGo();
    EXPECT_TRUE(g_told.empty());
    EXPECT_EQ(TakeUntoldKeptNotices().size(), 1u) << "kept while no window showed it";
    g_windowShows = true;
    readAndTell(held);
    readAndTell(wide);
    EXPECT_TRUE(g_told.empty()) << "each told once only";
    ForgetKeptFilesForTests();
    readAndTell(wide);
    EXPECT_EQ(g_told.size(), 1u);
    EXPECT_TRUE(TakeUntoldKeptNotices().empty());
}

// A project file's lines read a piece at a time have their limit as every other kept file: a larger one
// is not read at all.
TEST_F(KeptFileTest, LinesReadAPieceAtATimeKeepToTheLimit) {
    const std::wstring path = dir_ / L"large.ovproj";
    std::string bytes = "[Items]\r\n";
    for (int i = 0; bytes.size() <= 4096; ++i) bytes += "Item" + std::to_string(i) + "=file|a.txt\r\n";
    ASSERT_TRUE(WriteWholeFile(path, bytes));
    int lines = 0;
    const KeptRead read = ReadKeptLines(path, [&](const IniFile::Line&) { return ++lines, true; }, {1, 4096, false});
    EXPECT_EQ(read.status, KeptRead::TooLarge);
    EXPECT_EQ(read.size, bytes.size());
    EXPECT_EQ(lines, 0) << "nothing of it is taken";
    EXPECT_FALSE(KeptFileWritable(path));
}

namespace {

KeptEntries Entries(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> list) {
    KeptEntries entries;
    for (const auto& [key, value] : list) entries.push_back({key, value, {}});
    return entries;
}

std::wstring Text(const KeptEntries& entries) {
    std::wstring text;
    for (const KeptEntry& entry : entries) text += (text.empty() ? L"" : L" ") + entry.key + L"=" + entry.value;
    return text;
}

std::vector<std::wstring> g_asked;
bool g_keepMine = false;
bool Asker(const std::wstring&, const std::vector<std::wstring>& labels) {
    g_asked.insert(g_asked.end(), labels.begin(), labels.end());
    return g_keepMine;
}

}  // namespace

// What this run changed since its read, made on what the file holds now, entry by entry: a change of
// one side is taken, a change both made their own ways is asked about (without an asker the file's
// stays), a removal gives way to the other side's change, and this run's new entries keep their place
// after the entries they follow.
TEST_F(KeptFileTest, WhatEachSideChangedIsMergedAndWhatBothChangedIsAsked) {
    const KeptEntries base = Entries({{L"a", L"1"}, {L"b", L"2"}, {L"c", L"3"}});
    struct Case {
        const char* name;
        KeptEntries mine, theirs;
        bool asker, keepMine;
        std::wstring merged;
        std::vector<std::wstring> asked;
    };
    const Case cases[] = {
        {"only this run changed", Entries({{L"a", L"1"}, {L"b", L"two"}, {L"c", L"3"}}), base, true, false,
         L"a=1 b=two c=3", {}},
        {"only the file changed", base, Entries({{L"a", L"1"}, {L"b", L"2"}, {L"c", L"3"}, {L"d", L"4"}}), true, false,
         L"a=1 b=2 c=3 d=4", {}},
        {"each added its own", Entries({{L"a", L"1"}, {L"m", L"mine"}, {L"b", L"2"}, {L"c", L"3"}}),
         Entries({{L"a", L"1"}, {L"b", L"2"}, {L"c", L"3"}, {L"t", L"theirs"}}), true, false,
         L"a=1 m=mine b=2 c=3 t=theirs", {}},
        {"both made one change", Entries({{L"a", L"1"}, {L"b", L"x"}, {L"c", L"3"}}),
         Entries({{L"a", L"1"}, {L"b", L"x"}, {L"c", L"3"}}), true, false, L"a=1 b=x c=3", {}},
        {"both changed one entry, the file's kept", Entries({{L"a", L"mine"}, {L"b", L"2"}, {L"c", L"3"}}),
         Entries({{L"a", L"theirs"}, {L"b", L"2"}, {L"c", L"3"}}), true, false, L"a=theirs b=2 c=3", {L"a"}},
        {"both changed one entry, this run's kept", Entries({{L"a", L"mine"}, {L"b", L"2"}, {L"c", L"3"}}),
         Entries({{L"a", L"theirs"}, {L"b", L"2"}, {L"c", L"3"}}), true, true, L"a=mine b=2 c=3", {L"a"}},
        {"both changed one entry, nobody to ask", Entries({{L"a", L"mine"}, {L"b", L"2"}, {L"c", L"3"}}),
         Entries({{L"a", L"theirs"}, {L"b", L"2"}, {L"c", L"3"}}), false, true, L"a=theirs b=2 c=3", {}},
        {"removed here, changed there", Entries({{L"a", L"1"}, {L"c", L"3"}}),
         Entries({{L"a", L"1"}, {L"b", L"changed"}, {L"c", L"3"}}), true, false, L"a=1 b=changed c=3", {}},
        {"changed here, removed there", Entries({{L"a", L"1"}, {L"b", L"changed"}, {L"c", L"3"}}),
         Entries({{L"a", L"1"}, {L"c", L"3"}}), true, false, L"a=1 b=changed c=3", {}},
        {"removed here, untouched there", Entries({{L"a", L"1"}, {L"c", L"3"}}), base, true, false, L"a=1 c=3", {}},
        {"a new entry leading this run's list", Entries({{L"m", L"mine"}, {L"a", L"1"}, {L"b", L"2"}, {L"c", L"3"}}),
         Entries({{L"b", L"2"}, {L"c", L"3"}}), true, false, L"m=mine b=2 c=3", {}},
        {"nothing in common: this run's follow the file's", Entries({{L"m", L"mine"}}),
         Entries({{L"t", L"theirs"}}), true, false, L"t=theirs m=mine", {}},
        {"both added one key their own ways", Entries({{L"a", L"1"}, {L"b", L"2"}, {L"c", L"3"}, {L"n", L"mine"}}),
         Entries({{L"a", L"1"}, {L"b", L"2"}, {L"c", L"3"}, {L"n", L"theirs"}}), true, true, L"a=1 b=2 c=3 n=mine",
         {L"n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_asked.clear();
        g_keepMine = c.keepMine;
        SetKeptAsker(c.asker ? Asker : nullptr);
        EXPECT_EQ(Text(MergeKeptEntries(L"kept.ini", base, c.mine, c.theirs)), c.merged);
        EXPECT_EQ(g_asked, c.asked);
    }
    SetKeptAsker(nullptr);
}

namespace {

// A file of "key=value" lines.
const KeptFormat kLines{
    [](std::string_view bytes, KeptEntries& entries) {
        entries.clear();
        for (const std::string& line : Split(std::string(bytes), '\n', true)) {
            const size_t at = line.find('=');
            if (at == std::string::npos) return false;
            entries.push_back({ToWide(line.substr(0, at)), ToWide(line.substr(at + 1)), L""});
        }
        return true;
    },
    [](const KeptEntries& entries, std::string_view) {
        std::string bytes;
        for (const KeptEntry& entry : entries) bytes += ToUtf8(entry.key) + "=" + ToUtf8(entry.value) + "\n";
        return bytes;
    },
    KeptFormat::Text};

}  // namespace

// A writer's entries go onto the file as it is: changed by another program between the read and the
// write, the change stays; held by another program, nothing is written until it lets go, and then what
// the file holds and what this run changed are both in it; one that was not read whole is left alone.
TEST_F(KeptFileTest, AWriteKeepsWhatAnotherProgramChangedSinceTheRead) {
    const std::wstring path = dir_ / L"kept.txt";
    ASSERT_TRUE(WriteWholeFile(path, "a=1\nb=2\n"));
    std::string text;
    ASSERT_EQ(ReadKeptText(path, text).status, KeptRead::Whole);
    KeptEntries base, mine;
    ASSERT_TRUE(kLines.parse(text, base));
    mine = base;
    mine.push_back({L"m", L"mine", L""});

    // Changed on disk between the read and the write.
    ASSERT_TRUE(WriteWholeFile(path, "a=1\nb=2\nt=theirs\n"));
    EXPECT_EQ(WriteKeptEntries(path, kLines, {}, base, mine), KeptWrite::Written);
    EXPECT_EQ(Bytes(path), "a=1\nb=2\nm=mine\nt=theirs\n");
    EXPECT_EQ(Text(mine), L"a=1 b=2 m=mine t=theirs") << "the writer holds what it wrote";
    EXPECT_EQ(Text(base), Text(mine));

    // Held while the writer writes: it waits, and once let go the reader given writes both.
    mine.push_back({L"n", L"later", L""});
    ASSERT_TRUE(WriteWholeFile(path, "a=1\nb=2\nm=mine\nt=theirs\nu=more\n"));
    ASSERT_TRUE(HeldFile::Hold(path));
    DWORD error = 0;
    EXPECT_EQ(WriteKeptEntries(path, kLines, {}, base, mine, &error), KeptWrite::Waiting);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    int ran = 0;
    ReadKeptFileWhenLetGo(path, [&] {
        ++ran;
        EXPECT_EQ(WriteKeptEntries(path, kLines, {}, base, mine), KeptWrite::Written);
    });
    RetryHeldKeptFiles();
    EXPECT_EQ(ran, 0) << "still held";
    EXPECT_TRUE(KeptFilesWaited());
    HeldFile::LetGo();
    RetryHeldKeptFiles();
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(KeptFilesWaited());
    EXPECT_EQ(Bytes(path), "a=1\nb=2\nm=mine\nt=theirs\nn=later\nu=more\n");

    // Rewritten by another program into bytes that are no such file: left as it is, and told.
    const std::string wide = Utf16WithoutMark("a=1\n");
    ASSERT_TRUE(WriteWholeFile(path, wide));
    mine.push_back({L"o", L"lost?", L""});
    EXPECT_EQ(WriteKeptEntries(path, kLines, {}, base, mine), KeptWrite::NotRead);
    EXPECT_EQ(Bytes(path), wide);
    EXPECT_EQ(TakeUntoldKeptNotices().size(), 1u);
    EXPECT_EQ(WriteKeptEntries(path, kLines, {}, base, mine), KeptWrite::NotRead) << "for the rest of the run";

    // A file the writer never read, that appeared meanwhile, is merged with, not written over.
    const std::wstring appeared = dir_ / L"appeared.txt";
    ASSERT_TRUE(WriteWholeFile(appeared, "t=theirs\n"));
    KeptEntries none, fresh = Entries({{L"m", L"mine"}});
    EXPECT_EQ(WriteKeptEntries(appeared, kLines, {}, none, fresh), KeptWrite::Written);
    EXPECT_EQ(Bytes(appeared), "t=theirs\nm=mine\n");
}

namespace {

HWND g_answering = nullptr;
DWORD g_readThread = 0;
bool g_answered = false;
constexpr UINT kAsk = WM_APP + 77;

LRESULT CALLBACK AnsweringProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kAsk) return 42;
    return DefWindowProcW(window, message, wParam, lParam);
}

// Made on the thread that reads the file: a third program asks the calling thread's window meanwhile.
void AskWhileReading() {
    g_readThread = GetCurrentThreadId();
    std::thread asker([] {
        DWORD_PTR result = 0;
        g_answered = SendMessageTimeoutW(g_answering, kAsk, 0, 0, SMTO_BLOCK, 5000, &result) && result == 42;
    });
    asker.join();
}

}  // namespace

// A kept file is read on a worker while the calling thread answers what is sent to its windows: a disk
// that answers slowly does not hold the window.
TEST_F(KeptFileTest, AFileIsReadOffTheCallingThreadWhichKeepsAnswering) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = AnsweringProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"OrvaneKeptAnswering";
    RegisterClassW(&windowClass);
    g_answering = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
    ASSERT_NE(g_answering, nullptr);
    const std::wstring path = dir_ / L"read.ini";
    ASSERT_TRUE(WriteWholeFile(path, "[A]\r\nb=c\r\n"));
    SetFileReadPauseForTests(AskWhileReading);
    IniFile ini;
    const KeptRead read = ReadKeptIni(path, ini);
    SetFileReadPauseForTests(nullptr);
    DestroyWindow(g_answering);
    EXPECT_EQ(read.status, KeptRead::Whole);
    EXPECT_NE(g_readThread, GetCurrentThreadId());
    EXPECT_TRUE(g_answered) << "the window answered while the file was read";
}
