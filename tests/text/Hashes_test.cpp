// The hash commands in a real window with the dialogs replaced: the digest of the selection or of the
// document as saved, Copy and Insert at Caret, and the Hash Files report over files that can and
// cannot be read, one of them held by a second program.
// The program uses the desktop's clipboard and runs alone among the tests that do.
// GoogleTest includes io.h, whose POSIX name `access` clashes with the accessibility namespace.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "text/Hashes.h"

#include <string>
#include <vector>

#include "base/Text.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Progress.h"
#include "shell/CommandTable.h"
#include "text/Digest.h"
#include "text/TextTestSupport.h"
#include "text/TextTools.h"

namespace {

using namespace texttest;

// What the replaced dialogs were shown and what they answer.
struct Shown {
    std::wstring instruction;
    std::wstring content;
    std::vector<std::wstring> buttons;
    int askAnswer = -1;
    std::vector<std::wstring> chosenFiles;
    int openCount = 0;
    bool multiple = false;
    std::wstring textTitle;
    std::wstring text;
    int textCount = 0;
    // The progress dialog: how often it stood in, the record it was given, and whether it cancels.
    int progressCount = 0;
    std::wstring progressInstruction;
    uint64_t progressTotal = 0, progressDone = 0;
    bool cancel = false;
};
Shown* g_shown = nullptr;
// When the stand-in progress dialog cancels: it waits for the first read to begin, then presses Cancel
// and says so.
HANDLE g_reading = nullptr;
HANDLE g_cancelPressed = nullptr;

const dialogs::Hooks& RecordingDialogs() {
    static const dialogs::Hooks hooks = [] {
        dialogs::Hooks h;
        h.ask = [](HWND, const std::wstring& instruction, const std::wstring& content,
                   const std::vector<std::wstring>& buttons) {
            g_shown->instruction = instruction;
            g_shown->content = content;
            g_shown->buttons = buttons;
            return g_shown->askAnswer;
        };
        h.openFiles = [](HWND, const std::wstring&, bool multiple, std::optional<Encoding>* encoding) {
            ++g_shown->openCount;
            g_shown->multiple = multiple && encoding == nullptr;
            return g_shown->chosenFiles;
        };
        h.showText = [](HWND, const std::wstring& title, const std::wstring& text) {
            ++g_shown->textCount;
            g_shown->textTitle = title;
            g_shown->text = text;
        };
        h.progress = [](HWND, dialogs::Progress& progress) {
            ++g_shown->progressCount;
            g_shown->progressInstruction = progress.instruction;
            g_shown->progressTotal = progress.total;
            if (g_shown->cancel) {
                WaitForSingleObject(g_reading, INFINITE);
                progress.cancelled = true;
                SetEvent(g_cancelPressed);
            }
            while (!progress.finished) Sleep(1);
            g_shown->progressDone = progress.done;
        };
        return h;
    }();
    return hooks;
}

class HashesTest : public texttest::TextWindowTest {
protected:
    void SetUp() override {
        TextWindowTest::SetUp();
        g_shown = &shown;
        dialogs::SetHooksForTests(&RecordingDialogs());
    }
    void TearDown() override {
        dialogs::SetHooksForTests(nullptr);
        g_shown = nullptr;
        TextWindowTest::TearDown();
    }
    bool Run(int id) { return ted::Run(frame, View(), id); }
    Document* Doc() { return frame->ActiveDoc(); }

    Shown shown;
};

TEST_F(HashesTest, DigestOfTheDocumentAsSavedOrOfTheSelection) {
    struct Case {
        int id;
        const char* text;
        Encoding encoding;
        int64_t selStart, selEnd;
        const wchar_t* instruction;
        bool selection;
    } cases[] = {
        {cmd::HashSHA256, "abc", {kCpUtf8, false}, 0, 0,
         L"SHA-256: ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", false},
        {cmd::HashSHA1, "abc", {kCpUtf8, false}, 0, 0, L"SHA-1: a9993e364706816aba3e25717850c26c9cd0d89d", false},
        {cmd::HashSHA512, "abc", {kCpUtf8, false}, 0, 0,
         L"SHA-512: ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd45"
         L"4d4423643ce80e2a9ac94fa54ca49f",
         false},
        {cmd::HashCRC32, "", {kCpUtf8, false}, 0, 0, L"CRC-32: 00000000", false},
        {cmd::HashMD5, "", {kCpUtf8, false}, 0, 0, L"MD5: d41d8cd98f00b204e9800998ecf8427e", false},
        // The mark and the UTF-16 bytes of the saved file.
        {cmd::HashMD5, "abc", {kCpUtf16Le, true}, 0, 0, L"MD5: c627105fad747457b7e88ed1016e065f", false},
        // A selection is hashed as UTF-8 whatever the document's encoding.
        {cmd::HashMD5, "ab\xC3\xA9", {kCpUtf16Le, true}, 2, 4, L"MD5: 66ddcd97cfdeabb2f6fb8a999b4bc76f", true},
        {cmd::HashCRC32, "x123456789x", {kCpUtf8, true}, 1, 10, L"CRC-32: cbf43926", true},
    };
    for (const Case& c : cases) {
        Doc()->encoding = c.encoding;
        SetText(View(), c.text);
        View().SetSel(c.selStart, c.selEnd);
        shown.instruction.clear();
        EXPECT_TRUE(Run(c.id));
        EXPECT_EQ(shown.instruction, c.instruction) << c.id << " " << c.text;
        EXPECT_EQ(shown.content, c.selection ? L"of the selected text (UTF-8)"
                                             : Format(L"of the document as saved ({0})", EncodingName(c.encoding)))
            << c.id;
        EXPECT_EQ(shown.buttons, (std::vector<std::wstring>{L"&Copy", L"&Insert at Caret"}));
        // Cancel changes nothing.
        EXPECT_EQ(TextOf(View()), c.text);
    }
}

TEST_F(HashesTest, CopyOrInsertAtCaret) {
    SetText(View(), "abc");
    shown.askAnswer = 0;
    ASSERT_TRUE(SetClipboardText(frame->hwnd, L"before"));
    EXPECT_TRUE(Run(cmd::HashSHA1));
    EXPECT_EQ(GetClipboardText(frame->hwnd), L"a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(TextOf(View()), "abc");
    SetClipboardText(frame->hwnd, L"");

    // In place of the hashed selection, or at the caret.
    shown.askAnswer = 1;
    SetText(View(), "x123456789x");
    View().SetSel(1, 10);
    EXPECT_TRUE(Run(cmd::HashCRC32));
    EXPECT_EQ(TextOf(View()), "xcbf43926x");
    SetText(View(), "ab");
    View().SetSel(1, 1);
    EXPECT_TRUE(Run(cmd::HashCRC32));
    EXPECT_EQ(TextOf(View()), "a9e83486db");  // CRC-32 of "ab" is 9e83486d
    // A read-only document is left alone.
    SetText(View(), "abc");
    View().Call(SCI_SETREADONLY, 1);
    EXPECT_TRUE(Run(cmd::HashMD5));
    EXPECT_EQ(TextOf(View()), "abc");
    View().Call(SCI_SETREADONLY, 0);
}

// A second program holding a file, with no sharing, until the end of the scope.
class HeldFile {
public:
    HeldFile(const std::wstring& path, const std::wstring& signal) : signal_(signal) {
        const std::wstring helper = JoinPath(testsupport::TestBinFolder(), L"filelock.exe");
        started_ = child_.Start(helper, L"\"" + path + L"\" \"" + signal + L"\"", testsupport::TestBinFolder());
        // Until it says it holds the file, or has ended.
        for (int i = 0; started_ && i < 300 && !FileExists(signal); ++i)
            if (WaitForSingleObject(child_.pi.hProcess, 50) == WAIT_OBJECT_0) break;
    }
    ~HeldFile() {
        DeleteFileW(signal_.c_str());
        if (child_.pi.hProcess) WaitForSingleObject(child_.pi.hProcess, 10000);
    }
    bool Holding() const { return started_ && FileExists(signal_); }

private:
    std::wstring signal_;
    testsupport::Child child_;
    bool started_ = false;
};

std::wstring ReadableEntry(const std::wstring& path, const std::string& bytes, const wchar_t* size) {
    return path + L"\r\n  Size:    " + size + L" bytes\r\n  CRC-32:  " + ToWide(ted::Digest(L"CRC32", bytes)) +
           L"\r\n  MD5:     " + ToWide(ted::Digest(L"MD5", bytes)) + L"\r\n  SHA-1:   " +
           ToWide(ted::Digest(L"SHA1", bytes)) + L"\r\n  SHA-256: " + ToWide(ted::Digest(L"SHA256", bytes)) +
           L"\r\n\r\n";
}

TEST_F(HashesTest, HashFilesReportsEveryFileAndWhatCouldNotBeRead) {
    testsupport::TempDir dir;
    // Larger than the pieces the files are read in, and not a multiple of them.
    std::string big = testsupport::NumberedLines("line ", 0, 1000000);
    big += "end";
    ASSERT_TRUE(WriteWholeFile(dir / L"big.txt", big));
    ASSERT_TRUE(WriteWholeFile(dir / L"check.txt", "123456789"));
    ASSERT_TRUE(WriteWholeFile(dir / L"held.txt", "held"));
    ASSERT_TRUE(WriteWholeFile(dir / L"empty.txt", ""));
    HeldFile held(dir / L"held.txt", dir / L"held.signal");
    ASSERT_TRUE(held.Holding());

    shown.chosenFiles = {dir / L"check.txt", dir / L"held.txt", dir / L"big.txt", dir / L"gone.txt", dir / L"empty.txt"};
    EXPECT_TRUE(Run(cmd::HashFiles));
    EXPECT_EQ(shown.openCount, 1);
    EXPECT_TRUE(shown.multiple);
    EXPECT_EQ(shown.textCount, 1);
    EXPECT_EQ(shown.textTitle, L"File Hashes");
    const std::wstring expected =
        dir / L"check.txt" +
        L"\r\n  Size:    9 bytes\r\n  CRC-32:  cbf43926\r\n  MD5:     25f9e794323b453885f5181f1b624d0b\r\n"
        L"  SHA-1:   f7c3bc1d808e04732adf679965ccc34ca7ae3441\r\n"
        L"  SHA-256: 15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225\r\n\r\n" +
        dir / L"held.txt" + L"\r\n  (could not read)\r\n\r\n" +
        ReadableEntry(dir / L"big.txt", big, FormatNumber(static_cast<int64_t>(big.size())).c_str()) +
        dir / L"gone.txt" + L"\r\n  (could not read)\r\n\r\n" + ReadableEntry(dir / L"empty.txt", "", L"0");
    EXPECT_EQ(shown.text, expected);
    EXPECT_EQ(shown.text.find(L"SHA-512"), std::wstring::npos);

    // Nothing chosen: no report.
    shown.chosenFiles.clear();
    EXPECT_TRUE(Run(cmd::HashFiles));
    EXPECT_EQ(shown.openCount, 2);
    EXPECT_EQ(shown.textCount, 1);
}

// Hash Files reads on a thread of its own while the progress dialog waits on the window's thread, and
// its Cancel stops the reading at the next piece, with no report.
TEST_F(HashesTest, HashFilesRunsOffTheWindowsThreadAndCancelStopsIt) {
    static DWORD readerThread = 0;
    static int reads = 0;
    readerThread = 0;
    reads = 0;
    testsupport::TempDir dir;
    const std::string big(6 << 20, 'x');
    for (const wchar_t* name : {L"a.bin", L"b.bin", L"c.bin"}) ASSERT_TRUE(WriteWholeFile(dir / name, big));
    shown.chosenFiles = {dir / L"a.bin", dir / L"b.bin", dir / L"gone.bin"};
    ted::SetHashReadFaultForTests([](uint64_t) {
        readerThread = GetCurrentThreadId();
        ++reads;
        return false;
    });
    EXPECT_TRUE(Run(cmd::HashFiles));
    EXPECT_EQ(shown.progressCount, 1);
    EXPECT_EQ(shown.progressInstruction, L"Hashing files...");
    EXPECT_EQ(shown.progressTotal, 2 * big.size());
    EXPECT_EQ(shown.progressDone, 2 * big.size());
    EXPECT_NE(readerThread, 0u);
    EXPECT_NE(readerThread, GetCurrentThreadId());
    EXPECT_EQ(shown.textCount, 1);

    // Cancel while the first piece is read: nothing more is read and nothing is shown.
    g_reading = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_cancelPressed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ted::SetHashReadFaultForTests([](uint64_t) {
        if (reads++ == 0) {
            SetEvent(g_reading);
            WaitForSingleObject(g_cancelPressed, INFINITE);
        }
        return false;
    });
    reads = 0;
    shown.cancel = true;
    shown.chosenFiles = {dir / L"a.bin", dir / L"b.bin", dir / L"c.bin"};
    EXPECT_TRUE(Run(cmd::HashFiles));
    ted::SetHashReadFaultForTests(nullptr);
    CloseHandle(g_reading);
    CloseHandle(g_cancelPressed);
    g_reading = g_cancelPressed = nullptr;
    EXPECT_EQ(shown.progressCount, 2);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(shown.progressDone, 4u << 20);
    EXPECT_EQ(shown.textCount, 1);
}

TEST_F(HashesTest, AFileThatFailsHalfWayCouldNotBeRead) {
    testsupport::TempDir dir;
    const std::string part(6 << 20, 'x');
    ASSERT_TRUE(WriteWholeFile(dir / L"part.txt", part));
    ASSERT_TRUE(WriteWholeFile(dir / L"small.txt", "123456789"));
    // Every read from 1 MiB on fails: the larger file fails after its first piece, the small one is whole.
    ted::SetHashReadFaultForTests([](uint64_t offset) { return offset >= (1u << 20); });
    shown.chosenFiles = {dir / L"part.txt", dir / L"small.txt"};
    EXPECT_TRUE(Run(cmd::HashFiles));
    ted::SetHashReadFaultForTests(nullptr);
    EXPECT_EQ(shown.text, dir / L"part.txt" + L"\r\n  (could not read)\r\n\r\n" +
                              ReadableEntry(dir / L"small.txt", "123456789", L"9"));
}

}  // namespace
