// A language server's life on the scripted fake server: start, requests with their time-outs, what
// the server asks and reports, the restart policy and the shutdown, on the test's clock.
#include <gtest/gtest.h>

#include <map>

#include "base/Text.h"
#include "lsp/Messages.h"
#include "lsp/Uri.h"
#include "lsp/WorkerSupport.h"

using lsptest::FakeTime;
using lsptest::Notices;
using lsptest::Parsed;
using lsptest::WorkerTest;

namespace {

class LspServerLife : public WorkerTest {
protected:
    // The predicate reads the state afresh at each call and holds its own reference to the server,
    // so it stays valid for as long as a wait uses it.
    static auto InState(const std::shared_ptr<lsp::Server>& s, lsp::State state) {
        return [s, state] { return s->state == state; };
    }
    // Records the answers of one request.
    struct Answers {
        // A list rather than a flag: empty means the request still waits, and a callback called
        // twice shows up as a second entry.
        std::vector<std::pair<bool, std::string>> calls;  // failed, error
        lsp::AnswerFn Fn() {
            // The callback keeps a pointer to this object, so an Answers has to outlive every
            // request it was given to.
            return [this](const lsp::Answer& a) { calls.push_back({a.failed, a.error}); };
        }
    };
    // Builds one script line that makes the fake log a text. Tests put it last as a marker: once
    // the text is in the server's log, the messages sent before it have been read too. The text
    // goes into the JSON unescaped, so it must hold no quotes or backslashes.
    std::string LogMessage(const char* text) {
        return std::string("send {\"jsonrpc\":\"2.0\",\"method\":\"window/logMessage\",\"params\":{\"type\":4,"
                           "\"message\":\"") +
               text + "\"}}\n";
    }
};

const char kStoppedWorking[] =
    "Fake stopped working, so it no longer helps with these files. Tools > Language Server > Restart tries again.";

}  // namespace

TEST_F(LspServerLife, CrashLoopBacksOffThenStops) {
    // The script crashes on every start. The first end waits 1000 ms, the second 5000 ms, and the
    // third, still within seconds on the test's clock, stops the server for good.
    std::shared_ptr<lsp::Server> s = StartFake("crash\n");
    ASSERT_TRUE(time_.Until(InState(s, lsp::State::Restarting)));
    EXPECT_TRUE(Logged(*s, "Ended with exit code 3221225477.")) << s->log;
    EXPECT_EQ(time_.DelayOf(s->serial), 1000);

    // While restarting nothing can be sent: the request fails before Request returns.
    Answers hover;
    // A request that was not sent gets 0 in place of an id. No wait stands between this call and
    // the check of the callback, so an answer that came later would fail the test.
    EXPECT_EQ(s->Request("textDocument/hover", json::Value(json::Kind::Object), hover.Fn(), lsp::Timeout::Interactive), 0);
    EXPECT_EQ(hover.calls, (std::vector<std::pair<bool, std::string>>{{true, "The server isn't running."}}));

    // One millisecond short of the delay nothing may happen; the next one starts the server.
    time_.Advance(999);
    EXPECT_EQ(s->state, lsp::State::Restarting);
    time_.Advance(1);
    EXPECT_EQ(s->state, lsp::State::Starting);
    // Advance runs what is due on the test's clock, but the new process crashes in real time, so
    // its end has to be waited for.
    ASSERT_TRUE(time_.Until(InState(s, lsp::State::Restarting)));
    EXPECT_EQ(time_.DelayOf(s->serial), 5000);
    // Two ends and their restarts pass without a word to the user; only giving up is announced.
    EXPECT_TRUE(Notices::Shown().empty());

    time_.Advance(5000);
    ASSERT_TRUE(time_.Until(InState(s, lsp::State::Stopped)));
    // With no timer armed nothing brings the server back by itself, which leaves Restart as the
    // way on.
    EXPECT_FALSE(time_.IsArmed(s->serial));
    ASSERT_EQ(Notices::Shown().size(), 1u);
    EXPECT_EQ(Notices::Shown()[0].text, ToWide(kStoppedWorking));
    EXPECT_EQ(Notices::Shown()[0].ms, 15000u);

    // Restart starts again with a fresh count: the next end waits a second again.
    s->Restart();
    ASSERT_TRUE(time_.Until(InState(s, lsp::State::Restarting)));
    EXPECT_EQ(time_.DelayOf(s->serial), 1000);
    EXPECT_EQ(s->endTimes.size(), 1u);
}

TEST_F(LspServerLife, EndAfterALongRunRestartsAfterOneSecond) {
    // The fake runs until it is pinged, so the test decides at what time on its clock each crash
    // falls.
    std::shared_ptr<lsp::Server> s = StartFake("wait ping\ncrash\n");
    ASSERT_TRUE(time_.Until(InState(s, lsp::State::Running)));
    s->Notify("ping");
    ASSERT_TRUE(time_.Until(InState(s, lsp::State::Restarting)));
    EXPECT_EQ(time_.DelayOf(s->serial), 1000);
    time_.Advance(1000);
    ASSERT_TRUE(time_.Until(InState(s, lsp::State::Running)));

    // Three minutes later the first end no longer counts, and this run was not a quick one.
    time_.Advance(181000);
    s->Notify("ping");
    ASSERT_TRUE(time_.Until(InState(s, lsp::State::Restarting)));
    // Had the first end still counted, this delay would be 5000, as in the crash loop. The quick
    // ends stay at 1 because only the first run was short; the second lasted 181 seconds.
    EXPECT_EQ(time_.DelayOf(s->serial), 1000);
    EXPECT_EQ(s->endTimes.size(), 1u);
    EXPECT_EQ(s->quickEnds, 1);
}

TEST_F(LspServerLife, OverdueAndExpiredRequests) {
    // The script names the ids 2 and "4" outright. They match the hover and references requests
    // only because those are made first and third, which is why the returned ids are checked
    // below. Reordering the requests means changing the script.
    std::shared_ptr<lsp::Server> s = StartFake(
        "ignore textDocument/hover\n"
        "ignore textDocument/definition\n"
        "ignore textDocument/references\n"
        "wait ping\n"
        "send {\"jsonrpc\":\"2.0\",\"id\":2,\"result\":\"late\"}\n"
        "send {\"jsonrpc\":\"2.0\",\"id\":\"4\",\"result\":\"string id\"}\n" +
        LogMessage("done"));
    ASSERT_TRUE(time_.Until(InState(s, lsp::State::Running)));
    Answers interactive, background, never;
    const json::Value params(json::Kind::Object);
    EXPECT_EQ(s->Request("textDocument/hover", params, interactive.Fn(), lsp::Timeout::Interactive), 2);
    EXPECT_EQ(s->Request("textDocument/definition", params, background.Fn(), lsp::Timeout::Background), 3);
    EXPECT_EQ(s->Request("textDocument/references", params, never.Fn(), lsp::Timeout::Never), 4);

    // The steps add up to the two limits: 4999 + 1 reaches 5 seconds, when one notice appears for
    // all that waits, and 24999 + 1 more reaches 30 seconds, when requests expire.
    time_.Advance(4999);
    EXPECT_TRUE(Notices::Shown().empty());
    EXPECT_FALSE(s->notAnswering);
    time_.Advance(1);
    ASSERT_EQ(Notices::Shown().size(), 1u);
    EXPECT_EQ(Notices::Shown()[0].text, L"Fake hasn't answered yet.");
    EXPECT_EQ(Notices::Shown()[0].ms, 15000u);
    EXPECT_TRUE(s->notAnswering);
    time_.Advance(24999);
    EXPECT_EQ(Notices::Shown().size(), 1u);
    EXPECT_TRUE(interactive.calls.empty());

    // Each says what did not happen.
    time_.Advance(1);
    // Interactive and Background requests expire at the same moment, while the one made with Never
    // stays open.
    EXPECT_EQ(interactive.calls,
              (std::vector<std::pair<bool, std::string>>{{true, "Show Information got no answer within 30 seconds."}}));
    EXPECT_EQ(background.calls,
              (std::vector<std::pair<bool, std::string>>{{true, "Go to Definition got no answer within 30 seconds."}}));
    EXPECT_TRUE(never.calls.empty());
    // The flag is cleared as the overdue requests expire, even though the Never request still has
    // no answer.
    EXPECT_FALSE(s->notAnswering);
    // The cancellations travel through a pipe to another process, so their arrival has to be
    // waited for. Just two are expected, as the Never request was not given up.
    ASSERT_TRUE(time_.Until([&] { return ReceivedOf("$/cancelRequest").size() == 2; }));
    EXPECT_EQ(ReceivedOf("$/cancelRequest")[0].Get("params"), Parsed("{\"id\":2}"));
    EXPECT_EQ(ReceivedOf("$/cancelRequest")[1].Get("params"), Parsed("{\"id\":3}"));

    // The late answer changes nothing; an answer with the id of a waiting request written as a string
    // is not taken, and the request fails at once, saying so, instead of waiting for ever.
    const size_t before = interactive.calls.size();
    s->Notify("ping");
    // "done" is the last thing the script sends. Checking before it is logged could pass simply
    // because the two odd answers had not arrived yet.
    ASSERT_TRUE(time_.Until([&] { return Logged(*s, "done"); }));
    EXPECT_EQ(interactive.calls.size(), before);
    EXPECT_EQ(never.calls, (std::vector<std::pair<bool, std::string>>{
                               {true, "Find References got an answer Orvane can't match to its question, so it was not "
                                      "used."}}));
    EXPECT_TRUE(Logged(*s, "An answer came with the id \"4\", not the number Orvane sent")) << s->log;
    // Another minute brings no second call for the request that has already failed.
    time_.Advance(60000);
    EXPECT_EQ(never.calls.size(), 1u);
}

TEST_F(LspServerLife, RequestsAndNotificationsFromTheServer) {
    // The folder is only known at run time, so the row for workspaceFolders has a null answer and
    // its expected JSON is built from these two values in the loop below.
    const std::string uri = lsp::PathToUri(folder_.Path());
    const std::string name = ToUtf8(FileName(folder_.Path()));
    struct Case {
        std::string request;  // what the server sends
        const char* answer;   // what it gets back, without "jsonrpc"
    };
    // A list of items too long to answer item by item.
    std::string items;
    // The loop runs one past the limit on purpose: with a limit of 1000 it makes 1001 items, the
    // smallest list that is refused.
    for (size_t i = 0; i <= lsp::kMaxConfigurationItems; ++i) items += i ? ",{}" : "{}";
    // Answers are compared with these rows by position, so the server must answer in the order it
    // was asked. Each id comes back with its own type, be it text, a number or null, and a
    // configuration request gets one null for each item.
    const Case cases[] = {
        {R"({"jsonrpc":"2.0","id":"a","method":"workspace/configuration","params":{"items":[{},{}]}})",
         R"({"id":"a","result":[null,null]})"},
        {R"({"jsonrpc":"2.0","id":null,"method":"client/registerCapability","params":{}})", R"({"id":null,"result":null})"},
        {R"({"jsonrpc":"2.0","id":7,"method":"workspace/workspaceFolders"})", nullptr},
        {R"({"jsonrpc":"2.0","id":8,"method":"workspace/applyEdit","params":{"edit":{}}})",
         R"({"id":8,"result":{"applied":false,"failureReason":"No window is open."}})"},
        {R"({"jsonrpc":"2.0","id":9,"method":"window/workDoneProgress/create","params":{"token":"t"}})",
         R"({"id":9,"result":null})"},
        {R"({"jsonrpc":"2.0","id":10,"method":"client/unregisterCapability","params":{}})", R"({"id":10,"result":null})"},
        {R"({"jsonrpc":"2.0","id":11,"method":"window/showMessageRequest","params":{"type":1,"message":"?"}})",
         R"({"id":11,"result":null})"},
        {R"({"jsonrpc":"2.0","id":12,"method":"no/such"})",
         R"({"id":12,"error":{"code":-32601,"message":"Orvane doesn't do that."}})"},
        {R"({"jsonrpc":"2.0","id":13,"method":"workspace/configuration","params":{"items":[)" + items + "]}}",
         R"({"id":13,"error":{"code":-32602,"message":"Orvane answers at most 1000 items."}})"},
    };
    std::string script;
    for (const Case& c : cases) script += "send " + c.request + "\n";
    script +=
        "send {\"jsonrpc\":\"2.0\",\"method\":\"no/suchNotification\",\"params\":{}}\n"
        "send {\"jsonrpc\":\"2.0\",\"method\":\"window/showMessage\",\"params\":{\"type\":1,\"message\":\"bad\"}}\n"
        "send {\"jsonrpc\":\"2.0\",\"method\":\"window/showMessage\",\"params\":{\"type\":2,\"message\":\"warn\"}}\n"
        "send {\"jsonrpc\":\"2.0\",\"method\":\"window/showMessage\",\"params\":{\"type\":3,\"message\":\"info\"}}\n" +
        LogMessage("logged");
    std::shared_ptr<lsp::Server> s = StartFake(script);
    // What the fake received without a method is an answer; this leaves out the client's own
    // requests and notifications, such as the handshake.
    auto answers = [&] {
        std::vector<json::Value> found;
        for (json::Value& m : Fake().Received())
            if (!m.Has("method")) found.push_back(std::move(m));
        return found;
    };
    // The wait accepts more answers than rows and the check after it does not, so a surplus
    // answer, say to the unknown notification, fails on the count instead of running the wait out.
    // The log marker makes sure the notifications after the requests have been handled as well.
    ASSERT_TRUE(time_.Until([&] { return answers().size() >= std::size(cases) && Logged(*s, "logged"); }));
    const std::vector<json::Value> got = answers();
    ASSERT_EQ(got.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The last request carries 1001 items, so only its beginning is used to name the case.
        SCOPED_TRACE(cases[i].request.substr(0, 100));
        // ToText adds the quotes and escapes, so a folder name with special characters still gives
        // valid JSON.
        json::Value expected = cases[i].answer
                                   ? Parsed(cases[i].answer)
                                   : Parsed("{\"id\":7,\"result\":[{\"uri\":" + json::ToText(json::Value(uri)) +
                                            ",\"name\":" + json::ToText(json::Value(name)) + "}]}");
        const json::Value& answer = got[i];
        // One request has a null id, and its answer must carry the member itself, so presence is
        // checked apart from the value.
        EXPECT_TRUE(answer.Has("id"));
        EXPECT_EQ(answer.Get("id"), expected.Get("id"));
        // A row expects either a result or an error, and both are compared, so an answer carrying
        // the other one as well does not go unnoticed.
        EXPECT_EQ(answer.Get("result"), expected.Get("result")) << json::ToText(answer);
        EXPECT_EQ(answer.Get("error"), expected.Get("error")) << json::ToText(answer);
    }
    // Errors and warnings are shown; information only goes to the log, as logMessage does.
    ASSERT_EQ(Notices::Shown().size(), 2u);
    EXPECT_EQ(Notices::Shown()[0].text, L"Fake: bad");
    EXPECT_EQ(Notices::Shown()[1].text, L"Fake: warn");
    EXPECT_EQ(Notices::Shown()[1].ms, 15000u);
    // The whole log is compared, so this also shows that neither the unknown notification nor the
    // requests leave a line in it.
    EXPECT_EQ(s->log, "bad\r\nwarn\r\ninfo\r\nlogged\r\n");
}

TEST_F(LspServerLife, ProgressShowsTheFirstToken) {
    struct Step {
        const char* report;  // the params of "$/progress"
        const wchar_t* text;
    };
    // Token "a" takes the display from "b" although it began later, so being first is not a matter
    // of time. When "a" ends, the text of "b" returns with its 10%. A report without a title keeps
    // the earlier title, but one without a percentage clears the number: "Beta 10%" becomes
    // "Beta".
    const Step steps[] = {
        {R"({"token":"b","value":{"kind":"begin","title":"Beta","percentage":10}})", L"Beta 10%"},
        {R"({"token":"a","value":{"kind":"begin","title":"Alpha"}})", L"Alpha"},
        {R"({"token":"a","value":{"kind":"report","percentage":50}})", L"Alpha 50%"},
        {R"({"token":"a","value":{"kind":"end"}})", L"Beta 10%"},
        {R"({"token":"b","value":{"kind":"report","message":"no title"}})", L"Beta"},
        {R"({"token":"b","value":{"kind":"end"}})", L""},
    };
    std::string script;
    // Each report waits for a ping of its own; sent together, they would overwrite each other
    // before the text could be checked.
    for (size_t i = 0; i < std::size(steps); ++i)
        script += "wait ping\nsend {\"jsonrpc\":\"2.0\",\"method\":\"$/progress\",\"params\":" +
                  std::string(steps[i].report) + "}\n" + LogMessage(std::to_string(i).c_str());
    std::shared_ptr<lsp::Server> s = StartFake(script);
    ASSERT_TRUE(time_.Until(InState(s, lsp::State::Running)));
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(steps[i].report);
        s->Notify("ping");
        // The step's number in the log proves that the report sent just before it has been taken
        // in.
        ASSERT_TRUE(time_.Until([&] { return Logged(*s, std::to_string(i) + "\r\n"); }));
        EXPECT_EQ(s->progressText, steps[i].text);
    }
}

TEST_F(LspServerLife, ShutdownSendsExitOnlyAfterTheAnswer) {
    struct Case {
        const char* name;
        std::string script;
        bool answers;
    };
    // The silent server ignores the request but still logs "asked" once it has arrived, so the
    // test can tell a server that does not answer from one that was never asked.
    const Case cases[] = {
        {"answered", "", true},
        {"silent", "ignore shutdown\nwait shutdown\n" + LogMessage("asked"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read before StartFake adds the new fake, the count is the index that fake will get.
        // Later lookups need it because the loop starts more than one.
        const size_t index = fakes_.size();
        std::shared_ptr<lsp::Server> s = StartFake(c.script);
        ASSERT_TRUE(time_.Until(InState(s, lsp::State::Running)));
        Answers waiting;
        s->Request("textDocument/hover", json::Value(json::Kind::Object), waiting.Fn(), lsp::Timeout::Interactive);
        const uint64_t asked = FakeTime::Now();
        s->Shutdown();
        // The second call must change nothing: the deadline stays at 2000 ms from the first, and
        // the fake sees a single shutdown.
        s->Shutdown();
        // Waiting requests fail within Shutdown itself, while the process is still there, so
        // callers are not left waiting for the end.
        EXPECT_EQ(waiting.calls, (std::vector<std::pair<bool, std::string>>{{true, "The server ended."}}));
        EXPECT_EQ(s->stopDeadline, asked + 2000);
        if (c.answers) {
            ASSERT_TRUE(time_.Until(InState(s, lsp::State::Stopped)));
            EXPECT_TRUE(Logged(*s, "Ended with exit code 0.")) << s->log;
            // Both names are gathered in the order of arrival, so an exit sent ahead of shutdown
            // would fail the comparison.
            std::vector<std::string> methods;
            for (const json::Value& m : Fake(index).Received())
                if (m.Get("method").text == "shutdown" || m.Get("method").text == "exit")
                    methods.push_back(m.Get("method").text);
            EXPECT_EQ(methods, (std::vector<std::string>{"shutdown", "exit"}));
        } else {
            ASSERT_TRUE(time_.Until([&] { return Logged(*s, "asked"); }));
            // Without an answer to shutdown no exit goes out, neither now nor when the deadline
            // passes.
            EXPECT_TRUE(ReceivedOf("exit", index).empty());
            // Halfway to the deadline the server keeps its process and its Running state; a
            // shutdown under way has no state of its own here.
            time_.Advance(1000);
            EXPECT_TRUE(s->ProcessRunning());
            EXPECT_EQ(s->state, lsp::State::Running);
            // At the deadline the process is ended and the server forgotten.
            time_.Advance(1000);
            EXPECT_FALSE(s->ProcessRunning());
            EXPECT_EQ(s->state, lsp::State::Stopped);
            EXPECT_TRUE(Logged(*s, "No end within 2 seconds of shutdown")) << s->log;
            EXPECT_TRUE(ReceivedOf("exit", index).empty());
        }
        EXPECT_EQ(ReceivedOf("shutdown", index).size(), 1u);
        time_.Advance(1000);
        // In both cases the server has left the list a second later. The test's own pointer keeps
        // the object alive, so it can still be searched for.
        EXPECT_EQ(std::find(lsp::ServerList.begin(), lsp::ServerList.end(), s), lsp::ServerList.end());
    }
}

TEST_F(LspServerLife, InitializeWithoutAnswerFailsAfterThirtySeconds) {
    std::shared_ptr<lsp::Server> s = StartFake("ignore initialize\n");
    // The request has to be on its way before the clock moves, or the 30 seconds would not be
    // measured from it.
    ASSERT_TRUE(time_.Until([&] { return !ReceivedOf("initialize").empty(); }));
    time_.Advance(29999);
    EXPECT_EQ(s->state, lsp::State::Starting);
    // Unlike an overdue hover, a slow initialize brings up no notice after 5 seconds.
    EXPECT_TRUE(Notices::Shown().empty());
    time_.Advance(1);
    // The time-out is handled within Advance, so the log can be checked at once; the process ends
    // in real time and needs the wait below.
    EXPECT_TRUE(Logged(*s, "initialize failed: no answer within 30 seconds.\r\n")) << s->log;
    ASSERT_TRUE(time_.Until(InState(s, lsp::State::Restarting)));
    EXPECT_EQ(time_.DelayOf(s->serial), 1000);
}

TEST_F(LspServerLife, BrokenOrDeadServersRestart) {
    struct Case {
        const char* name;
        std::string script;
        std::vector<std::string> logged;
        bool running = false;  // it runs on; the end comes as the test's clock goes on
    };
    // An expected text that spans two lines also fixes their order with nothing between them: the
    // exit code is logged before the failure of initialize, and standard error before the exit
    // code. Texts that stop before an exit code leave open which code the ended process gives.
    const Case cases[] = {
        {"a header without a length", "raw garbage\\r\\n\\r\\n\n",
         {"The server wrote something that isn't a language server's message.", "Ended with exit code"}},
        {"a body that is not JSON", "raw Content-Length: 5\\r\\n\\r\\nhello\n",
         {"The server wrote something that isn't JSON: "}},
        {"a body that is not an object", "send [1,2]\n", {"The server wrote something that isn't JSON: "}},
        {"ends before answering initialize", "ignore initialize\nwait initialize\ncrash\n",
         {"Ended with exit code 3221225477.\r\ninitialize failed: The server ended.\r\n"}},
        {"exits while running", "wait initialized\nexit 3\n", {"Ended with exit code 3.\r\n"}},
        {"garbage while running", "wait initialized\nraw \\x01\\x02\\r\\n\\r\\n\n",
         {"The server wrote something that isn't a language server's message."}},
        {"standard error and an end", "stderr 3\nwait initialized\nexit 0\n", {"\x05\x12\x1f\r\nEnded with exit code 0."}},
        // Said for what it is at once, not as an initialize that was never answered.
        {"header lines ended by a line feed alone", "raw Content-Length: 2\\n\\n{}\n",
         {"The server ended a line of a message's header with a line feed alone; language servers end them with CR "
          "LF.\r\n"}},
        {"closes its output and runs on", "wait initialized\nclose-output\nsleep 60000\n",
         {"The server closed its output but went on running.\r\nEnded with exit code 1.\r\n"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<lsp::Server> s = StartFake(c.script);
        if (c.running) {
            ASSERT_TRUE(time_.Until(InState(s, lsp::State::Running)));
            const uint64_t from = FakeTime::Now();
            // When the closed output is noticed is up to the real process, so the clock moves on
            // in steps of 500 ms with each poll instead of in one jump. That can overshoot, hence
            // only a lower bound on the time is checked after it.
            ASSERT_TRUE(time_.Until([&] {
                time_.Advance(500);
                return s->state == lsp::State::Restarting;
            })) << lsptest::ServerStateText(*s) << ", log:\n" << s->log;
            EXPECT_GE(FakeTime::Now() - from, lsp::kOutputEndGraceMs);
        }
        ASSERT_TRUE(time_.Until(InState(s, lsp::State::Restarting)))
            << lsptest::ServerStateText(*s) << ", log:\n" << s->log;
        for (const std::string& text : c.logged) EXPECT_TRUE(Logged(*s, text)) << s->log;
        // Each case has a new server with no earlier ends, so broken output leads to the same
        // first delay as a crash.
        EXPECT_EQ(time_.DelayOf(s->serial), 1000);
        EXPECT_FALSE(s->ProcessRunning());
    }
}

TEST_F(LspServerLife, MessagesTooLargeToReadFailOnlyTheirOwnRequest) {
    // Answers of a few megabytes are taken: 8,000 locations and 10,000 completion items.
    const std::string location =
        R"({"uri":"file:///C:/work/project/src/module/file_name.cpp","range":{"start":{"line":1234,"character":10},"end":{"line":1234,"character":22}}})";
    const std::string item =
        R"({"label":" item_name","kind":6,"detail":"std::vector<int> &","sortText":"3f7ffd4bitem_name","filterText":"item_name","insertText":"item_name","insertTextFormat":1,"textEdit":{"newText":"item_name","range":{"start":{"line":10,"character":2},"end":{"line":10,"character":5}}}})";
    auto repeat = [](const std::string& one, int n) {
        std::string list = "[";
        for (int i = 0; i < n; ++i) list += (i ? "," : "") + one;
        return list + "]";
    };
    // Each of these would take more memory to read than a message may.
    std::string files = "{\"changes\":{";
    for (int i = 0; i < 80000; ++i)
        files += (i ? ",\"" : "\"") + lsp::PathToUri(folder_.Path() + L"\\f" + std::to_wstring(i) + L".py") +
                 R"(":[{"range":{"start":{"line":0,"character":0},"end":{"line":0,"character":1}},"newText":"x"}])";
    files += "}}";
    // The limit is on the memory that reading takes, not on the length of the text. The 700,000
    // zeros are 1,400,001 bytes, or 1.3 MB, and are refused, while the 10,000 completion items are
    // well over 2 MB and are taken.
    std::string script = "reply textDocument/references " + repeat(location, 8000) + "\n" +
                         "reply textDocument/completion {\"isIncomplete\":false,\"items\":" + repeat(item, 10000) + "}\n" +
                         "reply textDocument/definition " + repeat("0", 700000) + "\n" +
                         "wait initialized\n"
                         "dense 1 300000\n"
                         "send {\"jsonrpc\":\"2.0\",\"id\":\"e\",\"method\":\"workspace/applyEdit\",\"params\":{\"edit\":" + files + "}}\n"
                         "send {\"jsonrpc\":\"2.0\",\"id\":\"c\",\"method\":\"workspace/configuration\",\"params\":{\"items\":" +
                         repeat("0", 700000) + "}}\n";
    std::shared_ptr<lsp::Server> s = StartFake(script);
    ASSERT_TRUE(time_.Until(InState(s, lsp::State::Running)));
    // Failed alone does not say why; unanswered marks a request that got no usable answer, as
    // opposed to one the server refused with an error.
    struct Taken {
        bool called = false;
        bool failed = false;
        bool unanswered = false;
        std::string error;
        size_t size = 0;
    };
    auto ask = [&](const char* method, Taken& taken) {
        return s->Request(method, json::Value(json::Kind::Object), [&taken](const lsp::Answer& a) {
            // The record is written through a reference when the answer comes, so the three
            // records must live until then. The size is that of the result itself when it is a
            // list, or of its "items" as completion gives them.
            taken = Taken{true, a.failed, a.unanswered, a.error,
                          a.result.IsArray() ? a.result.Size() : a.result.Get("items").Size()};
        }, lsp::Timeout::Interactive);
    };
    Taken references, completion, definition;
    // The answer that will be refused is asked for first, so the two good ones have to get through
    // after it.
    ASSERT_GT(ask("textDocument/definition", definition), 0);
    ASSERT_GT(ask("textDocument/references", references), 0);
    ASSERT_GT(ask("textDocument/completion", completion), 0);
    ASSERT_TRUE(time_.Until([&] { return definition.called && references.called && completion.called; }))
        << lsptest::ServerStateText(*s) << ", log:\n" << s->log;
    EXPECT_FALSE(references.failed) << references.error;
    EXPECT_EQ(references.size, 8000u);
    EXPECT_FALSE(completion.failed) << completion.error;
    EXPECT_EQ(completion.size, 10000u);
    // The answer too large to read fails its request, saying so, as one that did not come.
    EXPECT_TRUE(definition.failed && definition.unanswered);
    // Only the beginning is compared, as the memory figure that follows depends on how values are
    // stored.
    EXPECT_TRUE(definition.error.starts_with("The server's answer was too large: 1.3 MB would take ")) << definition.error;

    // The server's own requests are answered; a notification is left out. The server runs on.
    auto answers = [&] {
        // Keyed by id, so the two answers may come in either order.
        std::map<std::string, json::Value> found;
        for (json::Value& m : Fake().Received())
            if (!m.Has("method") && m.Get("id").IsString()) found[m.Get("id").text] = std::move(m);
        return found;
    };
    ASSERT_TRUE(time_.Until([&] { return answers().size() == 2; })) << s->log;
    std::map<std::string, json::Value> got = answers();
    const json::Value& edit = got["e"].Get("result");
    EXPECT_EQ(edit.Get("applied"), json::Value(false));
    EXPECT_TRUE(edit.Get("failureReason").text.starts_with("The language server sent a change too large to read (")) << json::ToText(edit);
    // This request is refused without being read. The list of 1001 items in the test of the
    // server's requests was read and then refused, with -32602.
    EXPECT_EQ(got["c"].Get("error").Get("code"), json::Value(lsp::kInvalidRequest));
    // Of the four messages left unread only the edit is shown to the user, in the same words that
    // the server gets as its failure reason.
    ASSERT_EQ(Notices::Shown().size(), 1u);
    EXPECT_EQ(ToUtf8(Notices::Shown()[0].text), edit.Get("failureReason").text);
    EXPECT_TRUE(Logged(*s, "A message too large to read was left unread (")) << s->log;
    EXPECT_TRUE(Logged(*s, "): dense.")) << s->log;
    EXPECT_EQ(s->state, lsp::State::Running);
    EXPECT_TRUE(s->ProcessRunning());
    // No end is on record, so messages that are too large do not bring the server closer to being
    // given up.
    EXPECT_TRUE(s->endTimes.empty());
}

TEST_F(LspServerLife, ServerThatStopsReadingIsEndedAndRestarted) {
    // The server reads its handshake, then nothing more.
    std::shared_ptr<lsp::Server> s = StartFake("wait initialized\nstop-reading\n" + LogMessage("deaf"));
    // The log is kept across restarts, so the number of markers is the number of runs that have
    // stopped reading. Waiting for a second one avoids taking the first run's marker for the new
    // one's.
    auto deafRuns = [&] {
        size_t runs = 0;
        for (size_t at = s->log.find("deaf"); at != std::string::npos; at = s->log.find("deaf", at + 1)) ++runs;
        return runs;
    };
    ASSERT_TRUE(time_.Until([&] { return s->state == lsp::State::Running && deafRuns() == 1; }));
    const std::string notReading = "The server stopped reading what Orvane sent it.\r\nEnded with exit code 1.\r\n";

    // What waits unread past the queue's limit ends it at once, as a broken server is ended.
    json::Value pad(json::Kind::Object);
    pad.Set("pad", std::string(1u << 20, 'x'));
    // 40 notifications of 1 MiB each go past the queue's limit. The clock stands still meanwhile,
    // so it can only be the amount that ends the server, not the 30 seconds.
    for (int i = 0; i < 40; ++i) s->Notify("big", pad);
    ASSERT_TRUE(time_.Until(InState(s, lsp::State::Restarting))) << lsptest::ServerStateText(*s) << "\n" << s->log;
    EXPECT_TRUE(Logged(*s, notReading)) << s->log;

    // A server that leaves what it was given unread for 30 seconds of the clock is ended too.
    time_.Advance(1000);
    ASSERT_TRUE(time_.Until([&] { return s->state == lsp::State::Running && deafRuns() == 2; }));
    // Two messages of 4 MiB stay below the queue's limit but are more than the pipe takes in, so
    // this time only the clock can end the server.
    pad.Set("pad", std::string(4u << 20, 'x'));
    s->Notify("big", pad);
    s->Notify("big", pad);
    ASSERT_TRUE(time_.Until([&] { return s->TransportForTests() && s->TransportForTests()->BlockedInput() > 0; }));
    // The writer may still fill the pipe for a while, which moves the count and starts the 30 seconds
    // again. The clock goes on until the server must have been ended (30 seconds and a tick since the
    // count last moved) and then stands, as the end is seen on the process's threads in their own time.
    const uint64_t from = FakeTime::Now();
    uint64_t moved = from;
    uint64_t count = s->TransportForTests()->BlockedInput();
    ASSERT_TRUE(time_.Until([&] {
        if (s->state == lsp::State::Restarting) return true;
        // The transport may be gone once the process is being ended. That reads as 0 and is not
        // taken for progress, which would start the 30 seconds again.
        const uint64_t now = s->TransportForTests() ? s->TransportForTests()->BlockedInput() : 0;
        if (now != 0 && now != count) {
            count = now;
            moved = FakeTime::Now();
        }
        if (FakeTime::Now() - moved < lsp::kNotReadingMs + lsp::kTickMs) time_.Advance(500);
        return false;
    })) << lsptest::ServerStateText(*s) << "\n" << s->log;
    EXPECT_GE(FakeTime::Now() - from, lsp::kNotReadingMs);
    // The first and last places of the text differ only if it is in the log at least twice, once
    // for each way of ending the server.
    EXPECT_NE(s->log.find(notReading), s->log.rfind(notReading)) << s->log;
}

TEST_F(LspServerLife, TrimmedLogStartsAtALine) {
    // Lines of 100 bytes with their CR LF: past its limit the log is cut back to the start of a line.
    const std::string message = "line " + std::string(93, 'x');
    std::shared_ptr<lsp::Server> s = StartFake(
        "repeat 14000 {\"jsonrpc\":\"2.0\",\"method\":\"window/logMessage\",\"params\":{\"type\":4,\"message\":\"" +
        message + "\"}}\n" + LogMessage("end"));
    ASSERT_TRUE(time_.Until([&] { return Logged(*s, "end\r\n"); }));
    EXPECT_LE(s->log.size(), lsp::kServerLogLimit);
    // Moving the cut to the start of a line can cost up to one more line, so the log may fall 100
    // bytes short of what is to be kept.
    EXPECT_GE(s->log.size(), lsp::kServerLogKeep - 100);
    EXPECT_TRUE(s->log.starts_with(message + "\r\n")) << s->log.substr(0, 120);
}

TEST_F(LspServerLife, ProgramThatCannotStartStops) {
    lsp::ServerSpec spec;
    spec.name = L"Missing";
    spec.fromFile = true;
    auto s = std::make_shared<lsp::Server>(spec, folder_ / L"missing.exe", lsp::Workspace{folder_.Path(), std::wstring()});
    lsp::AddServer(s);
    s->Start();
    // Starting fails within Start, so the state is final without a wait.
    EXPECT_EQ(s->state, lsp::State::Stopped);
    EXPECT_EQ(s->log, "Could not start: " + ToUtf8(ErrorText(ERROR_FILE_NOT_FOUND)) + "\r\n");
    // No notice comes up here, unlike after a crash loop; the reason stands only in the log.
    EXPECT_TRUE(Notices::Shown().empty());
    Answers later;
    EXPECT_EQ(s->Request("textDocument/hover", json::Value(json::Kind::Object), later.Fn(), lsp::Timeout::Interactive), 0);
    EXPECT_EQ(later.calls, (std::vector<std::pair<bool, std::string>>{{true, "The server isn't running."}}));
    // A program that can't be started is not tried again on a timer, as a crashed one is.
    EXPECT_FALSE(time_.IsArmed(s->serial));
}
