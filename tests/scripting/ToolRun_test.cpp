#include <gtest/gtest.h>

#include <scintilla/Scintilla.h>

#include <functional>
#include <string>
#include <vector>

#include "base/RunCommand.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "panels/Output.h"
#include "scripting/ToolRun.h"
#include "scripting/Tools.h"
#include "scripting/ToolsMenu.h"
#include "shell/CommandTable.h"
#include "support/TestSupport.h"
#include "support/WindowTest.h"

namespace {

using testsupport::TempDir;

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Chunks of output decoded as they arrive give what Python's decoder gives for the whole output, with
// the bytes it rejects read in the OEM code page (tests/scripting/make_tooloutput_fixtures.sh).
TEST(ToolOutput, DecodesLikePythonHoweverTheChunksFall) {
    const UINT page = GetOEMCP();
    const std::string table = testsupport::ReadBuiltFixture(L"tooloutput", L"oem" + std::to_wstring(page) + L".txt");
    ASSERT_FALSE(table.empty()) << "no reference for the OEM code page " << page;
    int cases = 0;
    for (const std::string& line : Split(std::string_view(table), '\n', true)) {
        const std::vector<std::string> fields = Split(std::string_view(line), '\t');
        ASSERT_EQ(fields.size(), 3u) << line;
        SCOPED_TRACE(fields[0]);
        std::string carry, got;
        for (const std::string& chunk : Split(std::string_view(fields[1]), ',')) got += DecodeToolOutput(carry, FromHex(chunk));
        got += DecodeToolOutput(carry, {}, true);
        EXPECT_EQ(got, FromHex(fields[2]));
        EXPECT_TRUE(carry.empty());
        ++cases;
    }
    EXPECT_GT(cases, 0);
}

// Runs of ASCII around stray bytes and whole sequences, however the chunks cut them: the ASCII and the
// sequences as they are, each stray byte through the OEM code page.
TEST(ToolOutput, AsciiRunsAroundStrayBytes) {
    const std::string a(20, 'a'), b(9, 'b'), c(7, 'c');
    const std::string output = a + "\x82" + b + "\xC3\xA9" + c + "\xFF\xFE" + a;
    const std::string expected = a + OemToUtf8("\x82") + b + "\xC3\xA9" + c + OemToUtf8("\xFF\xFE") + a;
    for (size_t size : {size_t{1}, size_t{3}, size_t{8}, size_t{21}, output.size()}) {
        std::string carry, got;
        for (size_t at = 0; at < output.size(); at += size) got += DecodeToolOutput(carry, output.substr(at, size));
        got += DecodeToolOutput(carry, {}, true);
        EXPECT_EQ(got, expected) << size;
    }
}

// What is held back waits for the next chunk, and only that.
TEST(ToolOutput, HoldsBackOnlyAnUnfinishedSequence) {
    struct Case {
        const char* chunk;
        size_t held;
    };
    const Case cases[] = {
        {"ab\xE2\x82", 2}, {"ab\xE2", 1}, {"\xF0\x9F\x98", 3}, {"\xC3\xA9", 0}, {"ab", 0}, {"\x82\x8A", 0},
        {"\xE2\x82\xAC\x82", 0},
    };
    for (const Case& c : cases) {
        std::string carry;
        DecodeToolOutput(carry, c.chunk);
        EXPECT_EQ(carry.size(), c.held) << c.chunk;
    }
}

// Files in a folder, by name.
std::vector<std::wstring> FilesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// Captured output past what is kept in memory goes to a temporary file that goes with it; where no
// such file can be made, it stays in memory. Either way the text comes back whole and in order.
TEST(CapturedOutput, KeepsTheStartInMemoryAndTheRestInAFileOfItsOwn) {
    struct Case {
        const char* name;
        size_t total;
        size_t chunk;
        bool folderExists;
        size_t inMemory;  // bytes kept in memory
    };
    const Case cases[] = {
        {"small output", 100000, 4096, true, 100000},
        {"exactly the memory's share", kCapturedInMemory, 1 << 20, true, kCapturedInMemory},
        {"one byte more", kCapturedInMemory + 1, 1 << 20, true, kCapturedInMemory},
        {"chunks across the line", kCapturedInMemory + 5000000, 3000017, true, 15000085},
        {"large output", 3 * kCapturedInMemory, 1 << 20, true, kCapturedInMemory},
        {"no folder for the file", 3 * kCapturedInMemory, 1 << 20, false, 3 * kCapturedInMemory},
    };
    std::string bytes(3 * kCapturedInMemory + 5000000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
    wchar_t saved[2][MAX_PATH + 1] = {};
    GetEnvironmentVariableW(L"TMP", saved[0], MAX_PATH + 1);
    GetEnvironmentVariableW(L"TEMP", saved[1], MAX_PATH + 1);
    TempDir temp;  // made before the temporary folder is changed below
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring folder = temp / ToWide(c.name);
        if (c.folderExists) { ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)); }
        SetEnvironmentVariableW(L"TMP", folder.c_str());
        SetEnvironmentVariableW(L"TEMP", folder.c_str());
        {
            CapturedText captured;
            for (size_t at = 0; at < c.total; at += c.chunk)
                captured.Add(std::string_view(bytes).substr(at, std::min(c.chunk, c.total - at)));
            EXPECT_EQ(captured.size, c.total);
            size_t inMemory = 0;
            for (const CapturedText::Part& part : captured.parts) inMemory += part.text.size();
            EXPECT_EQ(inMemory, c.inMemory);
            EXPECT_EQ(FilesIn(folder).size(), c.folderExists && c.inMemory < c.total ? 1u : 0u);
            EXPECT_TRUE(captured.Joined() == std::string_view(bytes).substr(0, c.total));
        }
        EXPECT_TRUE(FilesIn(folder).empty());
    }
    SetEnvironmentVariableW(L"TMP", saved[0][0] ? saved[0] : nullptr);
    SetEnvironmentVariableW(L"TEMP", saved[1][0] ? saved[1] : nullptr);
}

class ToolRunTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        SetToolClockForTests([] { return uint64_t{123456}; });
    }
    void TearDown() override {
        EndToolRun();
        SetToolClockForTests(nullptr);
        SetShellStarterForTests(nullptr);
        DestroyWindows();
        ForgetDocuments();
    }

    static std::wstring Helper(const wchar_t* name) { return testsupport::TestBinFolder() + L"\\" + name + L".exe"; }

    // Runs the messages until done, or fails the test after the real limit (the programs are real; the
    // durations the notices show come from the test's clock).
    static bool Until(const std::function<bool()>& done, DWORD limitMs = 60000) {
        const ULONGLONG end = GetTickCount64() + limitMs;
        for (;;) {
            testsupport::Pump();
            if (done()) return true;
            if (GetTickCount64() >= end) {
                ADD_FAILURE() << "not done within " << limitMs << " ms";
                return false;
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
    }
    static bool UntilEnded() {
        return Until([] { return CurrentToolRun == nullptr; });
    }

    static std::string PanelText(Frame* frame) {
        OutputPanel* panel = OutputPanelOf(frame, false);
        return panel ? panel->view.Text() : std::string("<no panel>");
    }

    static Document* LastDocument() { return OpenDocuments().empty() ? nullptr : OpenDocuments().back().get(); }
};

TEST_F(ToolRunTest, TheOutputPanelShowsTheCommandItsOutputAndTheEnd) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    ShowMarked(frame, "cpp", "abc\r\ndef|");
    TempDir temp;
    const std::string shown = "> " + ToUtf8(QuoteIfNeeded(Helper(L"upcase"))) + "\r\n";
    for (const std::wstring& folder : {std::wstring(), temp.Path()}) {
        SCOPED_TRACE(ToUtf8(folder));
        ASSERT_TRUE(Start(frame, Helper(L"upcase"), L"", folder, kToolInputDocument, kToolOutputPanel, L"Upper"));
        EXPECT_EQ(frame->noticeText, L"Running Upper...");
        EXPECT_TRUE(frame->IsEnabled(cmd::ToolsStop));
        ASSERT_TRUE(UntilEnded());
        EXPECT_EQ(PanelText(frame), shown + "ABC\r\nDEF\r\n[Upper finished with exit code 0 in 0.00 s]\r\n");
        EXPECT_EQ(frame->noticeText, L"Upper finished (exit code 0, 0.00 s).");
        // Relative names in the output are taken against the folder the tool ran in.
        EXPECT_EQ(OutputPanelOf(frame, false)->baseFolder, folder.empty() ? CurrentFolder() : folder);
        EXPECT_FALSE(frame->IsEnabled(cmd::ToolsStop));
        EXPECT_EQ(ActiveView(frame).Text(), "abc\r\ndef");
    }

    // A folder that does not exist refuses the run and leaves the panel as it was.
    const std::wstring gone = temp / L"gone";
    EXPECT_FALSE(Start(frame, Helper(L"upcase"), L"", gone, kToolInputNone, kToolOutputPanel, L"Upper"));
    EXPECT_EQ(frame->noticeText, L"Upper was not run: the folder " + gone + L" does not exist.");
    EXPECT_NE(PanelText(frame).find("[Upper finished"), std::string::npos);
    EXPECT_EQ(CurrentToolRun, nullptr);

    // A program that cannot be started: the panel and the notice say why.
    const std::wstring missing = temp / L"no such tool.exe";
    EXPECT_FALSE(Start(frame, missing, L"-x", L"", kToolInputNone, kToolOutputPanel, L"Missing"));
    const std::wstring why = L"Could not start " + missing + L": " + ErrorText(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(PanelText(frame), "> \"" + ToUtf8(missing) + "\" -x\r\n" + ToUtf8(why) + "\r\n");
    EXPECT_EQ(frame->noticeText, why);
    EXPECT_EQ(CurrentToolRun, nullptr);
}

// The texts of a tool are expanded before it starts; a value that cannot go into its command line stops
// it, naming the variable.
TEST_F(ToolRunTest, ExpandedTextsStartTheToolOrNameTheRefusedVariable) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    ShowMarked(frame, "cpp", "one\ntwo \"quoted\"|");
    // The caret's line becomes the filter's exit code.
    ASSERT_TRUE(ExpandAndStartTool(frame, L"Upper", Helper(L"upcase"), L"$(CURRENT_LINE)", L"$(CURRENT_DIRECTORY)",
                                   kToolInputNone, kToolOutputPanel));
    ASSERT_TRUE(UntilEnded());
    EXPECT_EQ(frame->noticeText, L"Upper finished (exit code 2, 0.00 s).");
    EXPECT_EQ(OutputPanelOf(frame, false)->baseFolder, CurrentFolder());

    ActiveView(frame).SetSel(4, 14);
    EXPECT_FALSE(ExpandAndStartTool(frame, L"Upper", Helper(L"upcase"), L"\"$(SELECTION)\"", L"", kToolInputNone,
                                    kToolOutputPanel));
    EXPECT_EQ(frame->noticeText,
              L"Upper was not run: the value of $(SELECTION) cannot be put safely into its command line.");
    EXPECT_EQ(CurrentToolRun, nullptr);
}

// How a tool that replaces its input ends: its output in place as one undo step, or the document left
// alone with the output in a new, inactive tab, or nothing.
TEST_F(ToolRunTest, ReplacingTheInput) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    struct Case {
        const char* name;
        int input;
        const wchar_t* code;  // the filter's exit code
        const char* typed;    // typed while it runs; null: nothing
        const char* text;     // the document afterwards
        const char* undone;   // after one undo; null: not looked at
        const char* newDoc;   // a new, inactive document's text; null: none
        const wchar_t* notice;
    };
    const Case cases[] = {
        {"the selection replaced", kToolInputSelection, L"0", nullptr, "x ABC y", "x abc y", nullptr,
         L"Upper finished (exit code 0, 0.00 s)."},
        {"nothing written deletes the range", kToolInputNone, L"0", nullptr, "x  y", "x abc y", nullptr,
         L"Upper finished (exit code 0, 0.00 s)."},
        {"the whole document", kToolInputDocument, L"0", nullptr, "X ABC Y", "x abc y", nullptr,
         L"Upper finished (exit code 0, 0.00 s)."},
        {"the document edited while it ran", kToolInputSelection, L"0", "!", "x abc y!", nullptr, "ABC",
         L"Upper finished (exit code 0, 0.00 s). The document changed while it ran, so its output is in a new "
         L"document."},
        {"edited while it ran and nothing written", kToolInputNone, L"0", "!", "x abc y!", nullptr, nullptr,
         L"Upper finished (exit code 0, 0.00 s)."},
        {"a failure that wrote something", kToolInputSelection, L"2", nullptr, "x abc y", nullptr, "ABC",
         L"Upper failed (exit code 2, 0.00 s), so nothing was replaced. What it wrote is in a new document."},
        {"a failure that wrote nothing", kToolInputNone, L"2", nullptr, "x abc y", nullptr, nullptr,
         L"Upper failed (exit code 2, 0.00 s), so nothing was replaced."},
        {"a code of 2^31 is shown negative", kToolInputNone, L"0x80000000", nullptr, "x abc y", nullptr, nullptr,
         L"Upper failed (exit code -2147483648, 0.00 s), so nothing was replaced."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document* doc = ShowMarked(frame, "cpp", "x abc y");
        EditorView& view = ActiveView(frame);
        view.SetSel(2, 5);
        const size_t docs = OpenDocuments().size();
        ASSERT_TRUE(Start(frame, Helper(L"upcase"), c.code, L"", c.input, kToolOutputReplace, L"Upper"));
        if (c.typed) view.Call(SCI_APPENDTEXT, strlen(c.typed), reinterpret_cast<sptr_t>(c.typed));
        ASSERT_TRUE(UntilEnded());
        EXPECT_EQ(view.Text(), c.text);
        EXPECT_EQ(frame->ActiveDoc(), doc);
        EXPECT_EQ(frame->noticeText, c.notice);
        if (c.newDoc) {
            ASSERT_EQ(OpenDocuments().size(), docs + 1);
            EXPECT_EQ(LastDocument()->Utf8Text(), c.newDoc);
            EXPECT_TRUE(LastDocument()->modified);
            EXPECT_GE(frame->TabIndexOf(frame->activePane, LastDocument()), 0);
        } else {
            EXPECT_EQ(OpenDocuments().size(), docs);
        }
        if (c.undone) {
            view.Call(SCI_UNDO);
            EXPECT_EQ(view.Text(), c.undone);
        }
    }

    // Two carets: a tool that replaces the selection refuses; one that reads the whole document runs.
    ShowMarked(frame, "cpp", "ab cd");
    EditorView& view = ActiveView(frame);
    view.Call(SCI_SETSELECTION, 1, 0);
    view.Call(SCI_ADDSELECTION, 4, 3);
    EXPECT_FALSE(Start(frame, Helper(L"upcase"), L"", L"", kToolInputSelection, kToolOutputReplace, L"Upper"));
    EXPECT_EQ(frame->noticeText, L"A tool that replaces the selection works on one selection at a time.");
    EXPECT_EQ(CurrentToolRun, nullptr);
    ASSERT_TRUE(Start(frame, Helper(L"upcase"), L"", L"", kToolInputDocument, kToolOutputReplace, L"Upper"));
    ASSERT_TRUE(UntilEnded());
    EXPECT_EQ(view.Text(), "AB CD");
}

TEST_F(ToolRunTest, ANewDocumentTakesTheOutput) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    struct Case {
        int input;
        const char* text;
        bool modified;
    };
    for (const Case& c : {Case{kToolInputDocument, "LINE\r\n", true}, Case{kToolInputNone, "", false}}) {
        SCOPED_TRACE(c.text);
        Document* source = ShowMarked(frame, "cpp", "line\r\n");
        ASSERT_TRUE(Start(frame, Helper(L"upcase"), L"", L"", c.input, kToolOutputNewDocument, L"Upper"));
        ASSERT_TRUE(UntilEnded());
        Document* made = frame->ActiveDoc();
        ASSERT_NE(made, source);
        EXPECT_EQ(made, LastDocument());
        EXPECT_TRUE(made->path.empty());
        EXPECT_EQ(made->Utf8Text(), c.text);
        EXPECT_EQ(made->modified, c.modified);
        EXPECT_FALSE(made->noStyling);
        EXPECT_EQ(frame->noticeText, L"Upper finished (exit code 0, 0.00 s).");
    }
    // An output longer than the highlighting limit gets no style bytes, as a file of its size gets none.
    const int limit = TheSettings.LargeFileMB;
    TheSettings.LargeFileMB = 1;
    const unsigned long long total = 1048577;
    const bool started = Start(frame, Helper(L"streams"), std::to_wstring(total) + L" 0 0", L"", kToolInputNone,
                               kToolOutputNewDocument, L"Streams");
    const bool ended = started && UntilEnded();
    TheSettings.LargeFileMB = limit;
    ASSERT_TRUE(ended);
    Document* made = frame->ActiveDoc();
    ASSERT_NE(made, nullptr);
    std::string bytes(total, '\0');
    for (unsigned long long i = 0; i < total; ++i) bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    std::string carry;
    EXPECT_TRUE(made->Utf8Text() == DecodeToolOutput(carry, bytes, true));
    EXPECT_TRUE(made->noStyling);
    EXPECT_TRUE(made->modified);
}

// Stop ends the program with exit code 1; meanwhile a second run, in any mode, is refused.
TEST_F(ToolRunTest, StopEndsTheRunWithExitCodeOne) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    struct Case {
        int output;
        const wchar_t* notice;
    };
    const Case cases[] = {
        {kToolOutputPanel, L"Sleeper finished (exit code 1, 0.00 s)."},
        {kToolOutputReplace, L"Sleeper stopped (exit code 1, 0.00 s), so nothing was replaced."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        ShowMarked(frame, "cpp", "keep me");
        ActiveView(frame).SetSel(0, 4);
        ASSERT_TRUE(Start(frame, Helper(L"sleeper"), L"60000", L"", kToolInputSelection, c.output, L"Sleeper"));
        for (int output : {kToolOutputPanel, kToolOutputOwnWindow}) {
            EXPECT_FALSE(Start(frame, Helper(L"upcase"), L"", L"", kToolInputNone, output, L"Second"));
            EXPECT_EQ(frame->noticeText, L"A tool is already running (Tools > Stop Running Tool).");
        }
        if (c.output == kToolOutputPanel) {
            ASSERT_TRUE(Until([&] { return PanelText(frame).find("ready") != std::string::npos; }));
        }
        frame->RunCommand(cmd::ToolsStop);
        ASSERT_TRUE(UntilEnded());
        EXPECT_EQ(frame->noticeText, c.notice);
        EXPECT_EQ(ActiveView(frame).Text(), "keep me");
        if (c.output == kToolOutputPanel) {
            const std::string text = PanelText(frame);
            const std::string end = "ready\n\r\n[Sleeper finished with exit code 1 in 0.00 s]\r\n";
            ASSERT_GE(text.size(), end.size());
            EXPECT_EQ(text.substr(text.size() - end.size()), end);
        }
    }
}

// The results of a run whose window closed go to the window activated last.
TEST_F(ToolRunTest, AClosedWindowsResultsGoToTheLatestWindow) {
    Frame* starting = NewFrameWithUntitled(UiMode::Advanced);
    Frame* latest = NewFrameWithUntitled(UiMode::Advanced);
    Frame* older = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_TRUE(starting && latest && older);
    ASSERT_TRUE(Start(starting, Helper(L"sleeper"), L"60000", L"", kToolInputNone, kToolOutputNewDocument, L"Sleeper"));
    ASSERT_TRUE(Until([] { return CurrentToolRun->captured.Joined() == "ready\n"; }));
    // The display hands the activation on when it likes; the older window is kept from taking it, so
    // that its time stays the older one.
    EnableWindow(older->hwnd, FALSE);
    DestroyWindow(starting->hwnd);
    older->lastActivation = 1;
    latest->lastActivation = GetTickCount64();
    StopTool();
    ASSERT_TRUE(UntilEnded());
    ASSERT_NE(latest->ActiveDoc(), nullptr);
    EXPECT_EQ(latest->ActiveDoc()->Utf8Text(), "ready\n");
    EXPECT_EQ(latest->noticeText, L"Sleeper finished (exit code 1, 0.00 s).");
    EXPECT_NE(older->noticeText, latest->noticeText);
    EXPECT_EQ(TheApp.LatestFrame(), latest);
}

// Leaving the program while a tool runs ends the tool's program and everything it started.
TEST_F(ToolRunTest, ExitingEndsTheToolsPrograms) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(Start(frame, Helper(L"sleeper"), L"60000 spawn", L"", kToolInputNone, kToolOutputPanel, L"Sleeper"));
    ASSERT_TRUE(Until([&] { return PanelText(frame).find("ready") != std::string::npos; }));
    const std::string text = PanelText(frame);
    const size_t line = text.find('\n') + 1;
    const DWORD pid = static_cast<DWORD>(std::stoul(text.substr(line)));
    HANDLE grandchild = OpenProcess(SYNCHRONIZE, FALSE, pid);
    ASSERT_NE(grandchild, nullptr);
    EXPECT_EQ(WaitForSingleObject(grandchild, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EndToolRun();
    EXPECT_EQ(CurrentToolRun, nullptr);
    EXPECT_EQ(WaitForSingleObject(grandchild, 10000), WAIT_OBJECT_0);
    CloseHandle(grandchild);
}

// A program that writes far more than the inbox holds blocks until the window takes the text: every byte
// arrives, and the inbox never holds more than its room.
TEST_F(ToolRunTest, AFastWriterWaitsForRoomAndLosesNothing) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    const unsigned long long total = 40ull << 20;
    ASSERT_TRUE(Start(frame, Helper(L"streams"), std::to_wstring(total) + L" 0 0", L"", kToolInputNone,
                      kToolOutputNewDocument, L"Streams"));
    const std::shared_ptr<Inbox> inbox = CurrentToolRun->inbox;
    // No message runs here, so nothing is taken: the reader must come to wait for room.
    const ULONGLONG end = GetTickCount64() + 60000;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(inbox->lock);
            if (inbox->roomWaits > 0) break;
        }
        ASSERT_LT(GetTickCount64(), end) << "the reader never waited for room";
        Sleep(10);
    }
    ASSERT_TRUE(UntilEnded());
    EXPECT_LE(inbox->peakPending, kToolInboxRoom);
    EXPECT_GT(inbox->peakPending, kToolInboxRoom / 2);

    std::string bytes(total, '\0');
    for (unsigned long long i = 0; i < total; ++i) bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    std::string carry;
    const std::string expected = DecodeToolOutput(carry, bytes, true);
    Document* made = frame->ActiveDoc();
    ASSERT_NE(made, nullptr);
    const std::string got = made->Utf8Text();
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

// A run in a console of its own is not followed; its bare program name is looked up where the system
// keeps programs, never in the current folder.
TEST_F(ToolRunTest, ARunInItsOwnWindow) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    TempDir temp;
    const std::wstring marker = temp / L"done.txt";
    ASSERT_TRUE(Start(frame, L"cmd.exe", L"/c echo done> \"" + marker + L"\"", L"", kToolInputNone,
                      kToolOutputOwnWindow, L"Console"));
    EXPECT_EQ(CurrentToolRun, nullptr);
    ASSERT_TRUE(Until([&] { return FileExists(marker); }));

    // A planted cmd.exe in the current folder is never the one started.
    const std::wstring before = CurrentFolder();
    ASSERT_TRUE(CopyFileW(Helper(L"echoargs").c_str(), (temp / L"cmd.exe").c_str(), FALSE));
    ASSERT_TRUE(SetCurrentDirectoryW(temp.Path().c_str()));
    std::wstring found, bare;
    EXPECT_EQ(proc::ProgramToStart(L"cmd.exe /k", found), 0u);
    EXPECT_EQ(proc::ProgramToStart(L"cmd /k", bare), 0u);
    SetCurrentDirectoryW(before.c_str());
    EXPECT_TRUE(EqualsNoCase(ParentFolder(found), proc::SystemProgramFolders().front())) << ToUtf8(found);
    EXPECT_EQ(bare, found);

    // What neither starts nor opens is reported.
    static std::wstring shellAsked;
    SetShellStarterForTests([](std::wstring_view, std::wstring_view file, std::wstring_view, std::wstring_view) {
        shellAsked = std::wstring(file);
        return false;
    });
    const std::wstring missing = temp / L"nothing.exe";
    EXPECT_FALSE(Start(frame, missing, L"", L"", kToolInputNone, kToolOutputOwnWindow, L"Nothing"));
    // A path that names nothing is not the shell's to search for either.
    EXPECT_EQ(shellAsked, L"");
    EXPECT_EQ(frame->noticeText, L"Could not start " + missing);
    // What the shell can open as named is given to it.
    const std::wstring document = temp / L"notes.txt";
    ASSERT_TRUE(WriteWholeFile(document, "notes"));
    EXPECT_FALSE(Start(frame, document, L"", L"", kToolInputNone, kToolOutputOwnWindow, L"Notes"));
    EXPECT_EQ(shellAsked, document);
}

// Run Command cuts an unquoted path at its first space: "<folder>\run dir\show args.exe -q" names the
// program "<folder>\run", which does not exist, so nothing runs and the failure names it. The system's
// own search of the unquoted line used to run "run dir\show args.exe" with "-q" and report that
// "<folder>\run" had finished; a console-window run handed the path to the shell, which searches too.
TEST_F(ToolRunTest, RunCommandStartsTheProgramItNamesOrSaysItCannot) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    TempDir temp;
    ASSERT_TRUE(CreateDirectoryW((temp / L"run dir").c_str(), nullptr));
    const std::wstring shown = temp / L"run dir\\show args.exe";
    ASSERT_TRUE(CopyFileW(Helper(L"echoargs").c_str(), shown.c_str(), FALSE));
    static std::wstring shellAsked;
    shellAsked.clear();
    SetShellStarterForTests([](std::wstring_view, std::wstring_view file, std::wstring_view, std::wstring_view) {
        shellAsked = std::wstring(file);
        return true;
    });
    const auto start = [&](const std::wstring& typed, int output) {
        const auto [program, arguments] = SplitCommandLine(typed);
        const ExpandedTool texts = ExpandToolTexts(ToolFacts{}, program, arguments, L"", false);
        return Start(frame, texts.command, texts.arguments, L"", kToolInputNone, output, texts.command, texts.line);
    };

    const std::wstring run = temp / L"run";
    const std::wstring why = L"Could not start " + run + L": " + ErrorText(ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(start(shown + L" -q", kToolOutputPanel));
    EXPECT_EQ(CurrentToolRun, nullptr);
    EXPECT_EQ(PanelText(frame), "> " + ToUtf8(shown) + " -q\r\n" + ToUtf8(why) + "\r\n");
    EXPECT_EQ(frame->noticeText, why);

    EXPECT_FALSE(start(shown + L" -q", kToolOutputOwnWindow));
    EXPECT_EQ(shellAsked, L"");
    EXPECT_EQ(frame->noticeText, L"Could not start " + run);

    // Quoted, the path is the program, and the report names it.
    ASSERT_TRUE(start(L"\"" + shown + L"\" -q", kToolOutputPanel));
    ASSERT_TRUE(UntilEnded());
    const std::string text = PanelText(frame);
    const std::string command = "> \"" + ToUtf8(shown) + "\" -q\r\n";
    EXPECT_TRUE(text.starts_with(command + "-q")) << text;
    EXPECT_TRUE(text.ends_with("\r\n[" + ToUtf8(shown) + " finished with exit code 0 in 0.00 s]\r\n")) << text;
}

}  // namespace
