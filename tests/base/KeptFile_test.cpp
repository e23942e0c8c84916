// The road of the files the program keeps for the user: how a read went (read whole, absent, held by
// another program, in an encoding not read, damaged, too large, a line that cannot be read), what the
// run then lets be written, a held file read again once it is let go, and the notice told once.
#include <gtest/gtest.h>

#include <string>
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
                                         L" It is left as it is, and read again before Orvane writes to it.");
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
