// The transport against real language servers: Debian's clangd and pylsp, reached through the test
// relay (tests/helpers/relay.exe and tests/lsp/relay.py), which runs them on the Linux side.
#include <gtest/gtest.h>

#include <algorithm>

#include <scintilla/Scintilla.h>

#include "dialogs/Dialogs.h"
#include "languages/Symbols.h"
#include "lsp/Attach.h"
#include "lsp/Completion.h"
#include "lsp/Diagnostics.h"
#include "lsp/Lsp.h"
#include "lsp/LspTestSupport.h"
#include "lsp/Messages.h"
#include "lsp/Requests.h"
#include "lsp/Transport.h"
#include "lsp/Uri.h"
#include "lsp/WorkerSupport.h"
#include "shell/CommandTable.h"
#include "shell/App.h"
#include "support/WindowTest.h"

using lsptest::Collect;
using lsptest::HasAnswer;
using lsptest::Waker;

namespace {

// The Linux path of a path on Wine's drive Z:.
std::string LinuxPath(const std::wstring& path) {
    // Dropping the first two characters removes the drive, so Z:\tmp\a b becomes /tmp/a b. The
    // path must be absolute and begin with a drive letter and a colon.
    std::string out = ToUtf8(path.substr(2));
    // Working on the UTF-8 bytes is sound: the bytes of a character outside ASCII are all 0x80 or
    // above, so none of them can be mistaken for a backslash.
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

// Tells whether a batch holds a publishDiagnostics notification with at least one problem for
// exactly this URI. An empty list does not count, so a wait on this goes on until real problems
// arrive. The URI is compared as text, so a differently spelled one for the same file is no match.
bool HasDiagnosticsFor(const lsp::Inbound& inbound, const std::string& uri) {
    for (const json::Value& m : inbound.messages) {
        const json::Value& params = m.Get("params");
        if (m.Get("method").text == "textDocument/publishDiagnostics" && params.Get("uri").text == uri &&
            params.Get("diagnostics").Size() > 0)
            return true;
    }
    return false;
}

}  // namespace

// Drives a bare Transport through the protocol's order for each server: initialize, initialized,
// an optional document, shutdown, exit. Each request is answered before the next step is sent, and
// the exit code and the standard error text are checked once the process has ended.
TEST(LspRealServers, StartTalkAndShutDown) {
    // The workspace lies on drive Z:, which the relay turns into Linux paths and file URIs.
    const std::wstring folder = testsupport::TestBinFolder() + L"\\lsp peers " + std::to_wstring(GetCurrentProcessId());
    // The process ID in the folder's name keeps test runs at the same time apart, and its space
    // makes the quoting of arguments matter. The build folder stays empty here, so clangd finds no
    // compile command for the file.
    ASSERT_TRUE(EnsureFolder(folder + L"\\build"));
    struct Cleanup {
        std::wstring folder;
        // A failed ASSERT returns from the test at once, so the removal sits in a destructor. The
        // object is made before any transport and is therefore destroyed after them.
        ~Cleanup() { testsupport::TempDir::RemoveTree(folder); }
    } cleanup{folder};
    // Nothing writes this file to the disk: the server gets its text only through the message that
    // opens the document.
    const std::wstring source = folder + L"\\main.cpp";
    const std::string uri = lsp::PathToUri(source);
    // rfind with start 0 can only match at the beginning, so a result of 0 means the URI starts
    // with this prefix. The same idiom serves as the prefix test throughout.
    ASSERT_EQ(uri.rfind("file:///Z:/", 0), 0u) << uri;

    struct Case {
        const char* name;
        std::vector<std::wstring> arguments;
        std::vector<std::string> logged;  // texts its standard error holds
        bool openDocument;                // open a C++ file and wait for its problems
    };
    // The texts expected from clangd hold Linux paths although the arguments are given as Windows
    // paths, so they also prove that the relay converted the folder and the path inside the
    // option.
    const Case cases[] = {
        {"clangd",
         {L"clangd", L"--compile-commands-dir=" + folder + L"\\build"},
         {"Working directory: " + LinuxPath(folder), "argv[1]: --compile-commands-dir=" + LinuxPath(folder) + "/build"},
         true},
        {"pylsp", {L"pylsp", L"-v"}, {"Starting PythonLSPServer"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The waker is declared before the transport that takes its callback, so it is destroyed
        // after it.
        Waker waker;
        lsp::Transport transport(waker.Callback());
        proc::Spec spec;
        spec.commandLine = proc::QuoteArg(testsupport::TestBinFolder() + L"\\relay.exe");
        // Each argument is quoted on its own, since the folder's space would otherwise split the
        // option into two.
        for (const std::wstring& argument : c.arguments) spec.commandLine += L" " + proc::QuoteArg(argument);
        spec.folder = folder;
        unsigned long error = 0;
        ASSERT_TRUE(transport.Start(spec, &error)) << error;

        transport.Send(lsp::MakeRequest(1, "initialize",
                                        lsp::InitializeParams(GetCurrentProcessId(), folder, lsp::ClientVersion())));
        // The wait also ends when the process exits, so a server that dies early fails the next
        // assertion with its log instead of using up the whole wait.
        lsp::Inbound answered = Collect(transport, waker, [](const lsp::Inbound& in) { return HasAnswer(in, 1) || in.exited; });
        ASSERT_TRUE(HasAnswer(answered, 1)) << transport.Log();
        // Servers may send notifications before their answer, so the answer is picked out by its
        // id and not by its place in the batch.
        for (const json::Value& m : answered.messages)
            if (m.Get("id") == json::Value(1)) { EXPECT_TRUE(m.Get("result").Get("capabilities").IsObject()); }
        transport.Send(lsp::MakeNotification("initialized", json::Value(json::Kind::Object)));

        // The text sent here uses an undeclared name, which is an error under any C++ settings, so
        // a list with at least one problem has to come back.
        if (c.openDocument) {
            // The server names the document by the URI it was given: the relay turns it back.
            transport.SendDoc(uri, "cpp", 1, std::make_shared<const std::string>("int main() { return missing; }\n"),
                              true);
            lsp::Inbound published =
                Collect(transport, waker, [&](const lsp::Inbound& in) { return HasDiagnosticsFor(in, uri) || in.exited; });
            EXPECT_TRUE(HasDiagnosticsFor(published, uri)) << transport.Log();
        }

        // The protocol wants the answer to shutdown before exit is sent. A server that gets exit
        // without a shutdown before it ends with code 1, so the 0 expected below also shows that
        // both messages arrived in this order.
        transport.Send(lsp::MakeRequest(2, "shutdown"));
        lsp::Inbound shut = Collect(transport, waker, [](const lsp::Inbound& in) { return HasAnswer(in, 2) || in.exited; });
        EXPECT_TRUE(HasAnswer(shut, 2));
        transport.Send(lsp::MakeNotification("exit"));
        lsp::Inbound ended = Collect(transport, waker, lsptest::Exited);
        ASSERT_TRUE(ended.exited);
        EXPECT_EQ(ended.exitCode, 0);
        EXPECT_EQ(ended.error, "");
        const std::string log = transport.Log();
        // Each text may stand anywhere in the log; neither their order nor how often they occur is
        // checked.
        for (const std::string& text : c.logged) EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
    }
}

namespace {

// Runs lsp::Server objects directly, without windows or documents, and records the progress they
// report. The record is made by a hook at each status refresh, because a progress text may come
// and go between two looks of a waiting test.
class LspRealServerLife : public lsptest::WorkerTest {
protected:
    // Every progress text a refresh of the status bars showed, in order.
    static std::vector<std::wstring>& ProgressSeen() {
        // The hook is a plain function with no fixture to reach, so the list is static. It
        // outlives a single test, which is why SetUp clears it.
        static std::vector<std::wstring> seen;
        return seen;
    }
    // Skips empty texts and a text equal to the last one kept. The texts "a", "a", "", "a", "b"
    // leave "a", "b": the empty one in between does not make the third "a" count as new.
    static void NoteProgress() {
        for (const auto& server : lsp::ServerList)
            if (!server->progressText.empty() &&
                (ProgressSeen().empty() || ProgressSeen().back() != server->progressText))
                ProgressSeen().push_back(server->progressText);
    }
    // The base fixture is set up first; the list is then emptied before the hook can add to it.
    void SetUp() override {
        WorkerTest::SetUp();
        ProgressSeen().clear();
        lsp::SetStatusHookForTests(NoteProgress);
    }
    // The hook is taken out before the base fixture is torn down, so refreshes during that do not
    // reach it.
    void TearDown() override {
        lsp::SetStatusHookForTests(nullptr);
        WorkerTest::TearDown();
    }
};

}  // namespace

// Takes each server through its whole life: added to the list, started, asked for its
// capabilities, shut down, and gone from the list again. The first case names its program outside
// the spec; the second uses a row as read from a file.
TEST_F(LspRealServerLife, StartRunAndShutDown) {
    const std::wstring folder = testsupport::TestBinFolder() + L"\\lsp life " + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(EnsureFolder(folder + L"\\build"));
    struct Cleanup {
        std::wstring folder;
        ~Cleanup() { testsupport::TempDir::RemoveTree(folder); }
    } cleanup{folder};
    // clangd is the built-in row: a copy of the relay named clangd.exe runs it with our arguments.
    const std::wstring relay = testsupport::TestBinFolder() + L"\\relay.exe";
    // FALSE lets the copy replace a file left by an earlier run that had the same process ID.
    ASSERT_TRUE(CopyFileW(relay.c_str(), (folder + L"\\clangd.exe").c_str(), FALSE));
    // Set before a server is started, since a process gets its environment when it is created. The
    // value stays set for the rest of the test process.
    SetEnvironmentVariableW(L"ORVANE_RELAY_PORT_FILE", (testsupport::TestBinFolder() + L"\\relay.port").c_str());
    const std::string linuxFolder = LinuxPath(folder);
    // Here the file must really exist: clangd's background index reads it from the disk by way of
    // the compile commands below.
    ASSERT_TRUE(WriteWholeFile(folder + L"\\main.cpp", "int main() { return 0; }\n"));
    // The paths are written in their Linux form because clangd reads this file itself rather than
    // receiving it as a message. With forward slashes they also need no escaping in JSON.
    ASSERT_TRUE(WriteWholeFile(folder + L"\\build\\compile_commands.json",
                               "[{\"directory\":\"" + linuxFolder + "\",\"file\":\"" + linuxFolder +
                                   "/main.cpp\",\"arguments\":[\"clang++\",\"-c\",\"main.cpp\"]}]"));

    struct Case {
        const char* name;
        lsp::ServerSpec spec;
        std::wstring program;
        std::string triggers;
        bool definition;
    };
    lsp::ServerSpec clangd;
    clangd.name = L"clangd";
    clangd.languages = {"c", "cpp"};
    lsp::ServerSpec pylsp;
    pylsp.name = L"pylsp";
    // The relay is started under its own name here, so its first argument tells it which server to
    // run.
    pylsp.program = relay;
    pylsp.arguments = L"pylsp";
    pylsp.languages = {"python"};
    pylsp.fromFile = true;
    // The trigger characters are compared as one string, so their order and number count. A server
    // that announces others fails the case even if completion works.
    const Case cases[] = {
        {"clangd", clangd, folder + L"\\clangd.exe", ".<>:\"/*", true},
        {"pylsp", pylsp, relay, ".", true},
    };
    lsp::Workspace workspace{folder, folder + L"\\build"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The test keeps its own reference, so the state and the log can still be read after the
        // server has left the list.
        auto server = std::make_shared<lsp::Server>(c.spec, c.program, workspace);
        lsp::AddServer(server);
        server->Start();
        // Waits for any state but Starting, and only then asks for Running. A failed start is thus
        // reported at once, with its log, and not after the full wait.
        ASSERT_TRUE(time_.Until([&] { return server->state != lsp::State::Starting; })) << ToUtf8(server->Log());
        ASSERT_EQ(server->state, lsp::State::Running) << ToUtf8(server->Log());
        EXPECT_EQ(server->capabilities.triggerCharacters, c.triggers);
        EXPECT_EQ(server->capabilities.definition, c.definition);
        EXPECT_TRUE(server->capabilities.hover);

        if (c.spec.name == L"clangd") {
            // Opening a file starts the background index, which clangd reports as progress.
            server->Notify("textDocument/didOpen", lsp::DidOpenParams(lsp::PathToUri(folder + L"\\main.cpp"), "cpp", 1,
                                                                      "int main() { return 0; }\n"));
            // Looks through every text recorded so far and not at the current one, since indexing
            // one small file may be over before the condition is first tried.
            EXPECT_TRUE(time_.Until([&] {
                for (const std::wstring& text : ProgressSeen())
                    if (text.rfind(L"indexing", 0) == 0) return true;
                return false;
            }));
        }

        // Shutdown only begins the end; the server needs the message loop's turns inside Until to
        // reach Stopped.
        server->Shutdown();
        ASSERT_TRUE(time_.Until([&] { return server->state == lsp::State::Stopped; }));
        // This line in the log is the proof of an orderly end; the state alone would not tell it
        // from a process that ended with another code.
        EXPECT_NE(server->log.find("Ended with exit code 0."), std::string::npos) << server->log;
        // A stopped server may stay in the list for a while, so the clock is moved on by a second
        // before the list is checked. It has to be empty for the next case, too, as NoteProgress
        // walks all of it.
        time_.Advance(1000);
        EXPECT_TRUE(lsp::ServerList.empty());
    }
}

namespace {

// A window with the test's clock: documents attach as they would for a user.
class LspRealAttach : public testsupport::WindowTest {
protected:
    // Settings and the server table are global. Each test starts with the servers switched on and
    // a fresh table, then sets clangd's path or the table's file before it shows a document.
    void SetUp() override {
        WindowTest::SetUp();
        TheSettings.LspEnabled = true;
        lsp::Servers = lsp::ServerTable();
    }
    // The order matters: the windows go first, the servers are shut down while their documents
    // still exist, and only then are the documents forgotten. Shutdown is called only if the
    // worker window was made, as a test may fail before any server was needed.
    void TearDown() override {
        DestroyWindows();
        if (lsp::WorkerWindow()) ext::LspShutdown();
        ForgetDocuments();
        // The path and the table are put back, so the next test does not read this one's lsp.ini.
        lsp::SetServersPathForTests(L"");
        lsp::Servers = lsp::ServerTable();
    }
    // Delays run on this clock and pass only when a test advances it, while the servers are real
    // processes that answer in their own time. The tests therefore combine Advance for the delays
    // with Until for the answers.
    lsptest::FakeTime time_;
    lsptest::Notices notices_;
};

}  // namespace

// Shows a C++ file in a window and checks that a server attaches by itself, with the right
// workspace, and that the text reaches it and problems come back.
TEST_F(LspRealAttach, ClangdServesAFileOfItsProject) {
    const std::wstring folder = testsupport::TestBinFolder() + L"\\lsp attach " + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(EnsureFolder(folder + L"\\build"));
    struct Cleanup {
        std::wstring folder;
        ~Cleanup() { testsupport::TempDir::RemoveTree(folder); }
    } cleanup{folder};
    // The built-in row runs the program the setting names: the relay, as clangd.
    ASSERT_TRUE(CopyFileW((testsupport::TestBinFolder() + L"\\relay.exe").c_str(), (folder + L"\\clangd.exe").c_str(), FALSE));
    SetEnvironmentVariableW(L"ORVANE_RELAY_PORT_FILE", (testsupport::TestBinFolder() + L"\\relay.port").c_str());
    TheSettings.Clangd = folder + L"\\clangd.exe";
    lsp::SetServersPathForTests(folder + L"\\lsp.ini");  // no file: the built-in row alone
    const std::string linuxFolder = LinuxPath(folder);
    ASSERT_TRUE(WriteWholeFile(folder + L"\\build\\compile_commands.json",
                               "[{\"directory\":\"" + linuxFolder + "\",\"file\":\"" + linuxFolder +
                                   "/main.cpp\",\"arguments\":[\"clang++\",\"-c\",\"main.cpp\"]}]"));

    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* doc = WriteAndShow(frame, folder + L"\\main.cpp", "int main() { return missing; }\n");
    ASSERT_TRUE(doc);
    // A shown document is not handed to a server at once; this lets the delay pass.
    time_.Advance(lsp::kSyncDelayMs);
    // Both pointers are tested first, as the condition is tried from the start, when the document
    // may have neither its own state nor a server yet.
    ASSERT_TRUE(time_.Until([&] { return doc->lsp && doc->lsp->server && doc->lsp->server->state != lsp::State::Starting; }));
    std::shared_ptr<lsp::Server> server = doc->lsp->server;
    ASSERT_EQ(server->state, lsp::State::Running) << ToUtf8(server->Log());
    EXPECT_EQ(server->workspace.folder, folder);
    // No setting names this folder: it is found because compile_commands.json lies in the build
    // folder below the project.
    EXPECT_EQ(server->workspace.compileCommandsDir, folder + L"\\build");
    EXPECT_TRUE(frame->panes[0].view.diagnosticMarks);

    // clangd's own log, relayed on its error stream: the folder it was given, the text it got, and
    // the problems it published for it.
    const std::vector<std::string> logged = {
        ": --compile-commands-dir=" + linuxFolder + "/build\n",
        "<-- textDocument/didOpen",
        "ASTWorker building file " + linuxFolder + "/main.cpp version 1",
        "--> textDocument/publishDiagnostics",
    };
    // The log grows while the server works, so it is read anew at each try, and every text must be
    // found in the same reading.
    const bool all = time_.Until([&] {
        const std::string log = ToUtf8(server->Log());
        for (const std::string& text : logged)
            if (log.find(text) == std::string::npos) return false;
        return true;
    });
    EXPECT_TRUE(all) << ToUtf8(server->Log());
}

namespace {

// What a reference tool run through the relay reports on a file: "line:severity" (1 error, 2 warning)
// for every "file:line:col: error:" or "file:line:col: warning:" line; a pyflakes line without a
// kind counts as a warning, as pylsp reports it.
std::vector<std::string> Reported(const std::vector<std::wstring>& arguments, const std::string& file) {
    proc::Spec spec;
    spec.commandLine = proc::QuoteArg(testsupport::TestBinFolder() + L"\\relay.exe");
    for (const std::wstring& argument : arguments) spec.commandLine += L" " + proc::QuoteArg(argument);
    const proc::Result result = proc::Run(spec, "", 0, nullptr);
    EXPECT_TRUE(result.started);
    std::vector<std::string> found;
    // Both streams are searched, because clang writes its problems to standard error and pyflakes
    // writes them to standard output.
    for (const std::string& line : Split(std::string_view(result.output + result.errors), '\n', true)) {
        // Drops whatever does not begin with the file's path, such as the quoted source lines, the
        // caret lines and the closing count of errors.
        if (line.rfind(file + ":", 0) != 0) continue;
        const size_t number = file.size() + 1;
        const size_t colon = line.find(':', number);
        // For "/p/three.c:4:11: warning: using" the number starts after the path's colon, colon is
        // the one after 4, and rest is " warning: using", which gives "4:2". A line without a
        // column, "/p/a.py:1 'os'" style with a single colon after the number, makes the search
        // fail; npos + 1 is 0, so rest is the whole line and it counts as a warning.
        const std::string rest = line.substr(line.find(':', colon + 1) + 1);
        // A note only explains the problem before it, such as how to silence the warning, and is
        // no problem of its own.
        if (rest.rfind(" note:", 0) == 0) continue;
        const int severity = rest.rfind(" error:", 0) == 0 ? 1 : 2;
        found.push_back(line.substr(number, colon - number) + ":" + std::to_string(severity));
    }
    // This sorts as text, so "10:1" comes before "2:1". That does no harm, since Kept sorts in the
    // same way and the two lists are only compared with each other.
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> Kept(const Document* doc) {
    std::vector<std::string> kept;
    for (const lsp::DocDiagnostic& d : doc->lsp->diagnostics)
        kept.push_back(std::to_string(d.line + 1) + ":" + std::to_string(d.severity));
    std::sort(kept.begin(), kept.end());
    return kept;
}

}  // namespace

// Compares the problems shown for a file with those a command line tool reports for the same file,
// then checks the status bar, the margin and the stepping from problem to problem.
TEST_F(LspRealAttach, ProblemsAsTheCompilersReportThem) {
    const std::wstring folder = testsupport::TestBinFolder() + L"\\lsp problems " + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(EnsureFolder(folder + L"\\build"));
    struct Cleanup {
        std::wstring folder;
        ~Cleanup() { testsupport::TempDir::RemoveTree(folder); }
    } cleanup{folder};
    const std::wstring relay = testsupport::TestBinFolder() + L"\\relay.exe";
    ASSERT_TRUE(CopyFileW(relay.c_str(), (folder + L"\\clangd.exe").c_str(), FALSE));
    SetEnvironmentVariableW(L"ORVANE_RELAY_PORT_FILE", (testsupport::TestBinFolder() + L"\\relay.port").c_str());
    TheSettings.Clangd = folder + L"\\clangd.exe";
    const std::string linuxFolder = LinuxPath(folder);
    ASSERT_TRUE(WriteWholeFile(folder + L"\\build\\compile_commands.json",
                               "[{\"directory\":\"" + linuxFolder + "\",\"file\":\"" + linuxFolder +
                                   "/three.c\",\"arguments\":[\"clang\",\"-c\",\"three.c\"]}]"));
    // pylsp is a row of the table, allowed in the folder.
    ASSERT_TRUE(WriteWholeFile(folder + L"\\lsp.ini",
                               "[Server0]\nName=pylsp\nProgram=" + ToUtf8(relay) + "\nArguments=pylsp\nLanguages=python\n"
                               "Folder0=" + ToUtf8(folder) + "\n"));
    lsp::SetServersPathForTests(folder + L"\\lsp.ini");

    struct Case {
        const wchar_t* file;
        std::string text;
        std::vector<std::wstring> reference;  // the reference's command line, the file last
        const wchar_t* status;
        std::vector<std::wstring> steps;      // Alt+F8's notices from the end of the text
    };
    const Case cases[] = {
        {L"three.c",
         "int f(void) { return x; }\nint g(void) { return y; }\nint h(int a) {\n    if (a = 1) return 1;\n    return 0;\n}\n",
         {L"clang-14", L"-fsyntax-only"}, L"clangd: 2 errors, 1 warning",
         {L"Problem 1 of 3  (wrapped around): Use of undeclared identifier 'x'",
          L"Problem 2 of 3: Use of undeclared identifier 'y'"}},
        {L"flakes.py", "import os\nimport sys\n\n\nprint(\"hello\")\n", {L"pyflakes", L"-m", L"pyflakes"},
         L"pylsp: 2 warnings",
         {L"Problem 1 of 2  (wrapped around): 'os' imported but unused", L"Problem 2 of 2: 'sys' imported but unused"}},
    };
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.file));
        const std::wstring path = folder + L"\\" + c.file;
        Document* doc = WriteAndShow(frame, path, c.text);
        ASSERT_TRUE(doc);
        std::vector<std::wstring> arguments = c.reference;
        arguments.push_back(path);
        // The tool is given the Windows path, but its output names the Linux one after the relay's
        // conversion, so that is the prefix to look for.
        const std::vector<std::string> reported = Reported(arguments, linuxFolder + "/" + ToUtf8(c.file));
        // With an empty reference the wait below would be content with no problems at all, and the
        // comparison would prove nothing.
        ASSERT_FALSE(reported.empty());

        time_.Advance(lsp::kSyncDelayMs);
        const bool published = time_.Until([&] {
            // The delay begins only when the server's answer has arrived, at a moment the test
            // cannot know. So the clock is moved on by the full delay at every try.
            time_.Advance(lsp::kDiagnosticsDelayMs);
            return doc->lsp && doc->lsp->diagnostics.size() >= reported.size();
        });
        ASSERT_TRUE(published) << (doc->lsp && doc->lsp->server ? ToUtf8(doc->lsp->server->Log()) : "no server");
        EXPECT_EQ(Kept(doc), reported);
        // The status bar's part, and the margin of the lines.
        time_.Until([&] { return doc->lsp->server->progressText.empty(); });
        EXPECT_EQ(ext::LspStatus(frame), c.status);
        EXPECT_TRUE(ActiveView(frame).diagnosticMarks);
        // SCI_MARKERGET returns one bit for each marker number on the line. 0x380 covers the bits
        // 7, 8 and 9, and any one of them is enough.
        for (const lsp::DocDiagnostic& d : doc->lsp->diagnostics)
            EXPECT_NE(ActiveView(frame).Call(SCI_MARKERGET, static_cast<uptr_t>(d.line)) & 0x380, 0) << d.line;

        EditorView& view = ActiveView(frame);
        // With the caret behind the last problem, the first step has to wrap around to the first
        // one, as the expected notice says.
        view.Call(SCI_DOCUMENTEND);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            frame->RunCommand(cmd::CodeNextProblem);
            EXPECT_EQ(frame->noticeText, c.steps[i]);
            // Step i must land on problem i, which holds only while the document keeps its
            // problems in the order of the text.
            EXPECT_EQ(view.Call(SCI_LINEFROMPOSITION, view.Call(SCI_GETCURRENTPOS)), doc->lsp->diagnostics[i].line);
        }
    }
}

// Takes one project through three commands in a row, each building on the last: format main.cpp,
// go to the definition in lib.h, then rename the function in all three files.
TEST_F(LspRealAttach, ClangdFormatsAndFindsDefinitions) {
    const std::wstring folder = testsupport::TestBinFolder() + L"\\lsp features " + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(EnsureFolder(folder + L"\\build"));
    struct Cleanup {
        std::wstring folder;
        ~Cleanup() { testsupport::TempDir::RemoveTree(folder); }
    } cleanup{folder};
    const std::wstring relay = testsupport::TestBinFolder() + L"\\relay.exe";
    ASSERT_TRUE(CopyFileW(relay.c_str(), (folder + L"\\clangd.exe").c_str(), FALSE));
    SetEnvironmentVariableW(L"ORVANE_RELAY_PORT_FILE", (testsupport::TestBinFolder() + L"\\relay.port").c_str());
    TheSettings.Clangd = folder + L"\\clangd.exe";
    lsp::SetServersPathForTests(folder + L"\\lsp.ini");
    const std::string linuxFolder = LinuxPath(folder);
    ASSERT_TRUE(WriteWholeFile(folder + L"\\build\\compile_commands.json",
                               "[{\"directory\":\"" + linuxFolder + "\",\"file\":\"" + linuxFolder +
                                   "/main.cpp\",\"arguments\":[\"clang++\",\"-c\",\"main.cpp\"]},{\"directory\":\"" +
                                   linuxFolder + "\",\"file\":\"" + linuxFolder +
                                   "/other.cpp\",\"arguments\":[\"clang++\",\"-c\",\"other.cpp\"]}]"));
    ASSERT_TRUE(WriteWholeFile(folder + L"\\other.cpp", "#include \"lib.h\"\nint other() { return helper(1) + helper(3); }\n"));
    // An indent of 3 differs from the 2 of the LLVM style, so matching output shows that this file
    // was really used.
    ASSERT_TRUE(WriteWholeFile(folder + L"\\.clang-format", "BasedOnStyle: LLVM\nIndentWidth: 3\nColumnLimit: 60\n"));
    ASSERT_TRUE(WriteWholeFile(folder + L"\\lib.h", "#pragma once\nint helper(int x) { return x * 2; }\n"));
    const std::string bad = "#include \"lib.h\"\nint   main( ){\nint a=helper(  2);\n      return a;}\n";
    const std::wstring mainPath = folder + L"\\main.cpp";
    ASSERT_TRUE(WriteWholeFile(mainPath, bad));

    // What clang-format-14 makes of the file with that style file.
    proc::Spec spec;
    spec.commandLine = proc::QuoteArg(relay) + L" clang-format-14 " + proc::QuoteArg(mainPath);
    const proc::Result reference = proc::Run(spec, "", 0, nullptr);
    ASSERT_TRUE(reference.started);
    // The wait after the format command ends when the text changes, so the reference must differ
    // from the input or that wait could not succeed.
    ASSERT_NE(reference.output, bad);
    ASSERT_FALSE(reference.output.empty()) << reference.errors;

    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* doc = WriteAndShow(frame, mainPath, bad);
    ASSERT_TRUE(doc);
    time_.Advance(lsp::kSyncDelayMs);
    ASSERT_TRUE(time_.Until([&] { return doc->lsp && doc->lsp->server && doc->lsp->server->state == lsp::State::Running && doc->lsp->opened; }));
    EditorView& view = ActiveView(frame);
    // With the undo history emptied, a single undo that restores the text and leaves nothing more
    // to undo proves that all edits were made as one step.
    view.Call(SCI_EMPTYUNDOBUFFER);
    ASSERT_TRUE(ext::LspCommand(frame, cmd::CodeFormat));
    ASSERT_TRUE(time_.Until([&] { return view.Text() != bad; })) << ToUtf8(doc->lsp->server->Log());
    EXPECT_EQ(view.Text(), reference.output);
    view.Call(SCI_UNDO);
    EXPECT_EQ(view.Text(), bad) << "one undo step";
    EXPECT_FALSE(view.Call(SCI_CANUNDO));
    // The formatted text is put back, since the steps below work on it.
    view.Call(SCI_REDO);

    // The definition lies in a header that is not open: it opens with the caret on the name.
    const std::string text = view.Text();
    // Two characters into the name: the caret need not stand at its start for the symbol to be
    // found.
    view.Call(SCI_GOTOPOS, text.find("helper") + 2);
    ASSERT_TRUE(ext::LspCommand(frame, cmd::CodeGoToDefinition));
    ASSERT_TRUE(time_.Until([&] { return ActiveView(frame).doc != doc; })) << ToUtf8(doc->lsp->server->Log());
    EditorView& shown = ActiveView(frame);
    EXPECT_TRUE(EqualsNoCase(shown.doc->path, folder + L"\\lib.h"));
    EXPECT_EQ(shown.Call(SCI_GETCURRENTPOS), shown.Call(SCI_POSITIONFROMLINE, 1) + 4);

    // Rename across the project once clangd indexed the file that is not open: prepareRename's range
    // offers the name, and other.cpp becomes a changed tab.
    std::shared_ptr<lsp::Server> server = doc->lsp->server;
    // The rename covers a closed file only once the background index knows it. Without this wait
    // the two calls in other.cpp could be left out.
    ASSERT_TRUE(time_.Until([&] { return ToUtf8(server->Log()).find("Indexed " + linuxFolder + "/other.cpp") != std::string::npos; }))
        << ToUtf8(server->Log());
    static std::wstring offered;
    static std::wstring question;
    // The hooks capture nothing, so the texts they record are static variables. The struct is
    // static as well, because only its address is handed over. The prompt's value goes both ways:
    // it arrives with the name offered and leaves with the new one.
    static const dialogs::Hooks hooks = [] {
        dialogs::Hooks h;
        h.prompt = [](HWND, const std::wstring&, const std::wstring&, std::wstring& value) {
            offered = value;
            value = L"twice";
            return true;
        };
        h.ask = [](HWND, const std::wstring&, const std::wstring& content, const std::vector<std::wstring>&) {
            question = content;
            return 0;
        };
        return h;
    }();
    dialogs::SetHooksForTests(&hooks);
    // Going to the definition left lib.h in front, so main.cpp has to be brought back before the
    // caret is set.
    frame->ActivateDoc(doc);
    ActiveView(frame).Call(SCI_GOTOPOS, ActiveView(frame).Text().find("helper") + 1);
    ASSERT_TRUE(ext::LspCommand(frame, cmd::CodeRenameSymbol));
    const bool renamed = time_.Until([&] { return TheApp.FindDoc(folder + L"\\other.cpp") != nullptr; });
    // Taken out before the assertion, which would otherwise leave the test with the hooks still in
    // place for the next one.
    dialogs::SetHooksForTests(nullptr);
    ASSERT_TRUE(renamed) << ToUtf8(server->Log());
    EXPECT_EQ(offered, L"helper");
    // The count is one definition in lib.h, one call in main.cpp and two calls in other.cpp: 1 + 1
    // + 2 = 4 changes. Only the first line of the question is compared.
    EXPECT_EQ(question.substr(0, question.find(L'\n')), L"4 changes in 3 files:");
    Document* other = TheApp.FindDoc(folder + L"\\other.cpp");
    EXPECT_TRUE(other->modified);
    EXPECT_TRUE(frame->HasDoc(other));
    EXPECT_EQ(other->Utf8Text(), "#include \"lib.h\"\nint other() { return twice(1) + twice(3); }\n");
    EXPECT_NE(ActiveView(frame).Text().find("twice(2)"), std::string::npos);
    std::string onDisk;
    ReadWholeFile(folder + L"\\other.cpp", onDisk);
    EXPECT_NE(onDisk.find("helper(1)"), std::string::npos) << "nothing is saved";
}

// Checks that formatting through pylsp gives the very text autopep8 gives on the command line, and
// that one undo takes all of it back.
TEST_F(LspRealAttach, PylspFormatsAsAutopep8Does) {
    const std::wstring folder = testsupport::TestBinFolder() + L"\\lsp pep8 " + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(EnsureFolder(folder + L"\\.git"));  // the project's folder: no farther one is found
    struct Cleanup {
        std::wstring folder;
        ~Cleanup() { testsupport::TempDir::RemoveTree(folder); }
    } cleanup{folder};
    const std::wstring relay = testsupport::TestBinFolder() + L"\\relay.exe";
    SetEnvironmentVariableW(L"ORVANE_RELAY_PORT_FILE", (testsupport::TestBinFolder() + L"\\relay.port").c_str());
    ASSERT_TRUE(WriteWholeFile(folder + L"\\lsp.ini",
                               "[Server0]\nName=pylsp\nProgram=" + ToUtf8(relay) + "\nArguments=pylsp\nLanguages=python\n"
                               "Folder0=" + ToUtf8(folder) + "\n"));
    lsp::SetServersPathForTests(folder + L"\\lsp.ini");
    const std::string bad = "import os,sys\ndef f( a,b ):\n  return a+b\nx=f(1,2)\nprint( x ,os,sys)\n";
    const std::wstring path = folder + L"\\messy.py";
    // The file is written before the reference runs, because autopep8 reads it from the disk.
    ASSERT_TRUE(WriteWholeFile(path, bad));
    proc::Spec spec;
    spec.commandLine = proc::QuoteArg(relay) + L" autopep8 -m autopep8 " + proc::QuoteArg(path);
    const proc::Result reference = proc::Run(spec, "", 0, nullptr);
    ASSERT_TRUE(reference.started);
    ASSERT_FALSE(reference.output.empty()) << reference.errors;
    ASSERT_NE(reference.output, bad);

    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* doc = WriteAndShow(frame, path, bad);
    ASSERT_TRUE(doc);
    time_.Advance(lsp::kSyncDelayMs);
    // On failure the message shows the state the document presents, or -1 if it was never
    // attached, and the reason why no server is available.
    ASSERT_TRUE(time_.Until([&] { return doc->lsp && doc->lsp->server && doc->lsp->server->state == lsp::State::Running && doc->lsp->opened; }))
        << (doc->lsp ? static_cast<int>(doc->lsp->Shown()) : -1) << " " << ToUtf8(lsp::WhyUnavailable(frame, doc));
    EditorView& view = ActiveView(frame);
    view.Call(SCI_EMPTYUNDOBUFFER);
    ASSERT_TRUE(ext::LspCommand(frame, cmd::CodeFormat));
    ASSERT_TRUE(time_.Until([&] { return view.Text() != bad; })) << ToUtf8(doc->lsp->server->Log());
    EXPECT_EQ(view.Text(), reference.output);
    view.Call(SCI_UNDO);
    EXPECT_EQ(view.Text(), bad);
}

namespace {

// The menu hook is a plain function, so its answer and the items it was shown pass through
// globals. A test sets g_fixPick, the index to choose, and clears g_fixMenu before it runs the
// command.
int g_fixPick = 0;
std::vector<std::wstring> g_fixMenu;
int PickFix(const std::vector<std::wstring>& items) {
    g_fixMenu = items;
    return g_fixPick;
}

// Sends each character as a key press would, so the editor reacts as it does to typing, and
// returns only when all are handled. It suits ASCII alone, as one WM_CHAR goes out for each byte.
void TypeChars(EditorView& view, const std::string& text) {
    for (const char ch : text) SendMessageW(view.hwnd, WM_CHAR, static_cast<WPARAM>(ch), 0);
}

// Whether the server's list shown holds an item whose label begins with the text.
bool Listed(const std::string& label) {
    // A label may go on after the name, as a method's does with its parameters, so "size" also
    // finds "size() const".
    for (const lsp::CompletionItem& item : lsp::Completion().items)
        if (item.label.rfind(label, 0) == 0) return true;
    return false;
}
// The labels on one line, each followed by a bar, for the messages of failed checks.
std::string Labels() {
    std::string labels;
    for (const lsp::CompletionItem& item : lsp::Completion().items) labels += item.label + "|";
    return labels;
}

// Compares whole symbols, so the name, the kind, the line and the depth must all agree.
bool HasSymbol(const std::vector<Symbol>& symbols, const Symbol& wanted) {
    return std::find(symbols.begin(), symbols.end(), wanted) != symbols.end();
}

}  // namespace

// Checks the outline, the completion list and the quick fix on one document. Each part edits the
// text, so the later positions depend on the earlier steps.
TEST_F(LspRealAttach, ClangdCompletesOutlinesAndFixes) {
    const std::wstring folder = testsupport::TestBinFolder() + L"\\lsp assist " + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(EnsureFolder(folder + L"\\build"));
    struct Cleanup {
        std::wstring folder;
        ~Cleanup() { testsupport::TempDir::RemoveTree(folder); }
    } cleanup{folder};
    ASSERT_TRUE(CopyFileW((testsupport::TestBinFolder() + L"\\relay.exe").c_str(), (folder + L"\\clangd.exe").c_str(), FALSE));
    SetEnvironmentVariableW(L"ORVANE_RELAY_PORT_FILE", (testsupport::TestBinFolder() + L"\\relay.port").c_str());
    TheSettings.Clangd = folder + L"\\clangd.exe";
    TheSettings.Layouts[UiMode::Advanced].AutoComplete = true;
    lsp::SetServersPathForTests(folder + L"\\lsp.ini");
    const std::string linuxFolder = LinuxPath(folder);
    ASSERT_TRUE(WriteWholeFile(folder + L"\\build\\compile_commands.json",
                               "[{\"directory\":\"" + linuxFolder + "\",\"file\":\"" + linuxFolder +
                                   "/main.cpp\",\"arguments\":[\"clang++\",\"-c\",\"main.cpp\"]}]"));
    // The semicolon after "return 0" is left out on purpose; the last part of the test needs that
    // error.
    const std::string text =
        "struct Point {\n  int xcoord;\n  int ycoord;\n  int size() const { return 0; }\n};\n"
        "int main() {\n  Point s;\n  return 0\n}\n";
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* doc = WriteAndShow(frame, folder + L"\\main.cpp", text);
    ASSERT_TRUE(doc);
    time_.Advance(lsp::kSyncDelayMs);
    ASSERT_TRUE(time_.Until([&] { return doc->lsp && doc->lsp->server && doc->lsp->server->state == lsp::State::Running && doc->lsp->opened; }));
    std::shared_ptr<lsp::Server> server = doc->lsp->server;
    EditorView& view = ActiveView(frame);

    // The outline: the struct and its method nested under it, main at the top; fields are dropped.
    ASSERT_TRUE(time_.Until([&] {
        // Asks again at every try. Symbols count only if they belong to the document's present
        // revision, so an answer for an older text does not end the wait.
        lsp::AskSymbols(doc);
        return doc->lsp->haveSymbols && doc->lsp->symbolsRevision == doc->changeCount;
    })) << ToUtf8(server->Log());
    EXPECT_EQ(doc->lsp->symbols, (std::vector<Symbol>{{L"Point", L'c', 0, 0}, {L"size", L'f', 3, 1}, {L"main", L'f', 5, 0}}));

    // "s." lists the members; the chosen one goes in with clangd's own edit.
    view.Call(SCI_GOTOPOS, static_cast<uptr_t>(text.find("Point s;") + 8));
    // The caret stands behind "Point s;", which is 8 characters long. The new line goes in through
    // the editor's own call and not as typed characters; only the "s." after it is typed, to bring
    // up the list.
    view.Call(SCI_ADDTEXT, 3, reinterpret_cast<sptr_t>("\n  "));
    TypeChars(view, "s.");
    ASSERT_TRUE(time_.Until([&] { return view.Call(SCI_AUTOCACTIVE) != 0; }))
        << "anchor " << lsp::Completion().anchor << " caret " << view.Call(SCI_GETCURRENTPOS) << " pending "
        << lsp::Completion().pending << " labels " << Labels() << "\n" << view.Text();
    EXPECT_TRUE(Listed("xcoord") && Listed("ycoord") && Listed("size")) << Labels();
    view.Call(SCI_AUTOCSELECT, 0, reinterpret_cast<sptr_t>("ycoord"));
    view.Call(SCI_AUTOCCOMPLETE);
    // The line breaks on both sides make sure that the edit left neither a second dot nor a piece
    // of the typed text behind.
    EXPECT_NE(view.Text().find("\n  s.ycoord\n"), std::string::npos) << view.Text();
    // Ends the new statement, so that the missing semicolon after return is the only syntax error
    // left.
    TypeChars(view, ";");

    // The missing ";" after "return 0": clangd's fix-it through Quick Fix, in one undo step. (clangd
    // puts the problem where the statement should have ended: the line of the brace.)
    int64_t line = -1;
    ASSERT_TRUE(time_.Until([&] {
        time_.Advance(50);  // problems are drawn 40 ms after they came
        for (const lsp::DocDiagnostic& d : doc->lsp->diagnostics)
            if (d.severity == 1 && d.message.find(L"after return statement") != std::wstring::npos) line = d.line;
        return line >= 0;
    })) << ToUtf8(server->Log());
    lsp::SetFixMenuHookForTests(PickFix);
    g_fixMenu.clear();
    g_fixPick = 0;
    view.Call(SCI_GOTOPOS, static_cast<uptr_t>(view.Call(SCI_POSITIONFROMLINE, line)));
    // Emptied again, so that the undo at the end takes back this edit alone and not the typing
    // before it.
    view.Call(SCI_EMPTYUNDOBUFFER);
    const std::string before = view.Text();
    ASSERT_TRUE(ext::LspCommand(frame, cmd::CodeQuickFix));
    const bool fixed = time_.Until([&] { return view.Text() != before; });
    // Taken out before the assertions, so a failure does not leave the hook in place for later
    // tests.
    lsp::SetFixMenuHookForTests(nullptr);
    ASSERT_TRUE(fixed) << ToUtf8(server->Log());
    ASSERT_FALSE(g_fixMenu.empty());
    EXPECT_NE(view.Text().find("return 0;\n"), std::string::npos) << view.Text();
    view.Call(SCI_UNDO);
    EXPECT_EQ(view.Text(), before);
}

// Checks pylsp's outline and completion on a Python file, with the server taken from a table file
// that allows the folder.
TEST_F(LspRealAttach, PylspCompletesAndOutlines) {
    const std::wstring folder = testsupport::TestBinFolder() + L"\\lsp jedi " + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(EnsureFolder(folder + L"\\.git"));
    struct Cleanup {
        std::wstring folder;
        ~Cleanup() { testsupport::TempDir::RemoveTree(folder); }
    } cleanup{folder};
    const std::wstring relay = testsupport::TestBinFolder() + L"\\relay.exe";
    SetEnvironmentVariableW(L"ORVANE_RELAY_PORT_FILE", (testsupport::TestBinFolder() + L"\\relay.port").c_str());
    ASSERT_TRUE(WriteWholeFile(folder + L"\\lsp.ini",
                               "[Server0]\nName=pylsp\nProgram=" + ToUtf8(relay) + "\nArguments=pylsp\nLanguages=python\n"
                               "Folder0=" + ToUtf8(folder) + "\n"));
    lsp::SetServersPathForTests(folder + L"\\lsp.ini");
    TheSettings.Layouts[UiMode::Advanced].AutoComplete = true;
    const std::string text = "import os\n\n\ndef first():\n    pass\n\n\nclass Second:\n    def third(self):\n        pass\n\n";
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* doc = WriteAndShow(frame, folder + L"\\code.py", text);
    ASSERT_TRUE(doc);
    time_.Advance(lsp::kSyncDelayMs);
    ASSERT_TRUE(time_.Until([&] { return doc->lsp && doc->lsp->server && doc->lsp->server->state == lsp::State::Running && doc->lsp->opened; }));
    std::shared_ptr<lsp::Server> server = doc->lsp->server;

    // Flat symbols: every one at depth 0, with its kind.
    ASSERT_TRUE(time_.Until([&] {
        lsp::AskSymbols(doc);
        return doc->lsp->haveSymbols && doc->lsp->symbolsRevision == doc->changeCount;
    })) << ToUtf8(server->Log());
    const std::vector<Symbol>& symbols = doc->lsp->symbols;
    // Lines count from 0, so the blank lines put first on 3, Second on 7 and third on 8. The
    // method third has depth 0 too, unlike clangd's nested answer. Each symbol is looked up
    // singly, since the list may hold more, such as the import.
    EXPECT_TRUE(HasSymbol(symbols, {L"first", L'f', 3, 0}));
    EXPECT_TRUE(HasSymbol(symbols, {L"Second", L'c', 7, 0}));
    EXPECT_TRUE(HasSymbol(symbols, {L"third", L'f', 8, 0}));

    // "os.pa": jedi offers "path".
    EditorView& view = ActiveView(frame);
    // The text ends with a line break, so the typing begins at column 0, outside the class.
    view.Call(SCI_DOCUMENTEND);
    TypeChars(view, "os.");
    // This wait passes a limit of its own, 120000, where the others use the default.
    ASSERT_TRUE(time_.Until([&] { return view.Call(SCI_AUTOCACTIVE) != 0; }, 120000)) << ToUtf8(server->Log());
    TypeChars(view, "pa");
    // There is no wait before these checks: the list that came for "os." must already hold "path",
    // and it must stay open while "pa" narrows it.
    EXPECT_TRUE(Listed("path")) << Labels();
    EXPECT_TRUE(view.Call(SCI_AUTOCACTIVE));
}
