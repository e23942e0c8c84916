// One language-server process and the conversation with it: start and the initialize handshake,
// requests with their time-outs and cancellation, what the server asks and reports, the restart
// policy after unexpected ends and the orderly shutdown. Everything runs on the user-interface
// thread; the worker window (lsp/Worker.h) pumps the messages and runs the timers.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/Json.h"
#include "lsp/ServerCaps.h"
#include "lsp/ServerTable.h"
#include "lsp/Transport.h"

class Document;
class WindowHost;

namespace lsp {

// A server's state; a document without a server uses the same numbers for why it has none.
enum class State : int {
    None = 0,
    NotInstalled = 1,  // the program was not found (documents only)
    OffHere = 2,       // the row is not allowed in this folder (documents only)
    Starting = 3,      // process started, initialize not answered yet
    Running = 4,
    Restarting = 5,    // ended unexpectedly, a restart is due
    Stopped = 6,       // failed to start, gave up after repeated ends, or shut down
};

// How long a request may wait for its answer.
enum class Timeout : int {
    Interactive = 0,  // a notice after kOverdueMs, failure after kRequestLimitMs
    Background = 1,   // failure after kRequestLimitMs
    Never = 2,
};
constexpr uint64_t kOverdueMs = 5000;
constexpr uint64_t kRequestLimitMs = 30000;
constexpr uint64_t kShutdownGraceMs = 2000;
// A server that leaves its input unread this long while messages wait is ended (and restarted).
constexpr uint64_t kNotReadingMs = 30000;
// A server whose output ended is ended this long after, unless it ended by itself.
constexpr uint64_t kOutputEndGraceMs = 2000;
// Most items of a "workspace/configuration" request answered; a longer list is refused.
constexpr size_t kMaxConfigurationItems = 1000;
// Unexpected ends within this window count together; the third stops the server.
constexpr uint64_t kEndWindowMs = 180000;
constexpr size_t kEndsToStop = 3;
// Restart delays after the first, the second and any further quick end in a row.
constexpr unsigned kRestartDelaysMs[] = {1000, 5000, 25000};
// The server's log is cut back to its last kServerLogKeep bytes once longer than kServerLogLimit.
constexpr size_t kServerLogLimit = 0x140000;
constexpr size_t kServerLogKeep = 0x100000;

class Server;

// What an answer callback receives; it lives only during the call.
struct Answer {
    const json::Value& result;  // the answer's "result"; null when it failed or had none
    bool failed = false;
    std::string error;          // the server's error message, or the client's reason
    bool unanswered = false;    // no usable answer came: the time ran out, or its id was of another kind

    // Called first by a feature's answer handler whose origin still holds: true when the answer
    // failed (the handler then stops); a failure with a text is shown in the window for 15 s as the
    // server's name, ": " and the text.
    bool Failed(WindowHost* frame, const Server& server) const;
};
using AnswerFn = std::function<void(const Answer&)>;

extern const char kNotRunningText[];  // "The server isn't running."
extern const char kEndedText[];       // "The server ended."

class Server : public std::enable_shared_from_this<Server> {
public:
    struct Pending {
        AnswerFn answer;
        uint64_t sent = 0;
        Timeout timeout = Timeout::Interactive;
        bool overdue = false;
        std::string method;
    };
    struct ProgressEntry {
        std::string title;
        int percentage = -1;
    };

    Server(ServerSpec spec, std::wstring program, Workspace workspace);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    const ServerSpec spec;
    const std::wstring program;  // full path of the program file
    const Workspace workspace;
    ServerCaps capabilities;     // the defaults until initialize is answered
    State state = State::Starting;
    std::wstring progressText;   // what "$/progress" says, for the status bar
    bool notAnswering = false;   // some request is overdue
    const uint64_t serial;       // from 65536 up: also the id of the restart timer
    std::string log;             // the client's log of this server, CR LF lines
    std::set<int> documents;     // ids of the attached documents
    std::vector<uint64_t> endTimes;  // unexpected ends within the last kEndWindowMs
    int quickEnds = 0;           // unexpected ends in a row, each within kEndWindowMs of its start
    uint64_t idleSince = 0;      // when the last document left; 0 while documents are attached
    uint64_t stopDeadline = 0;
    bool stopping = false;

    // (Re)starts the process and the handshake.
    void Start();
    // The Restart command: a fresh count of ends, then Start.
    void Restart();
    // Sends a request; returns its id, or 0 when nothing was sent (the callback then ran already,
    // failed with kNotRunningText). A sent request's callback runs exactly once, later, unless the
    // request is cancelled.
    int64_t Request(std::string_view method, json::Value params, AnswerFn answer, Timeout timeout);
    // Forgets a pending request without calling it back and tells the server.
    void Cancel(int64_t id);
    void Notify(std::string_view method, json::Value params = {});
    void SyncDoc(Document* doc, bool open);
    void SyncIfChanged(Document* doc);
    // The server's own request to change files, answered once every change was made or none was; a
    // refusal is shown.
    void ApplyEdit(const json::Value& id, const json::Value& edit);
    // Dispatches inbound messages until none is left or the deadline came; true when some are left.
    bool Pump(uint64_t deadline);
    // Once a second: overdue and expired requests, a shutdown the server does not finish, a server
    // that no longer reads what it is sent, and one whose output ended while it runs on.
    void CheckTimeouts();
    // Orderly stop; a second call does nothing.
    void Shutdown();
    // The log and what the server wrote to standard error.
    std::wstring Log() const;
    // Whether a process is still attached (its end not handled yet).
    bool ProcessRunning() const { return transport_ != nullptr; }
    // The transport while a process runs (tests hold its writer).
    Transport* TransportForTests() const { return transport_.get(); }

private:
    void Initialize();
    void Dispatch(const json::Value& message);
    void OnServerRequest(const std::string& method, const json::Value& id, const json::Value& params);
    void OnNotification(const std::string& method, const json::Value& params);
    // A message too large to be read: its request fails, or the server's own request is answered.
    void OnRefused(const Refused& refused);
    void OnProgress(const json::Value& params);
    void FailPending();
    void Ended();
    // Drops the process and what belongs to it: the inbox, waiting requests, progress, open documents.
    void Detach(bool retire);
    void AppendLog(std::string_view text);
    void RecomputeNotAnswering();
    // An answer whose id is not an integer but names a pending request (as "2" or 2.0): that request
    // fails now, saying so; true when one did.
    bool FailMismatched(const json::Value& id);
    // Fails the pending request of that id, if any, as one without a usable answer.
    void FailUnanswered(int64_t id, const std::string& error);
    // Ends a process that stopped reading or closed its output; its end is then handled as any other.
    void EndStuckProcess(uint64_t now);

    std::unique_ptr<Transport> transport_;
    std::deque<json::Value> inbox_;
    bool exited_ = false;
    uint32_t exitCode_ = 0;
    std::string errorText_;
    std::map<int64_t, Pending> pending_;
    int64_t lastId_ = 0;
    int64_t shutdownId_ = 0;  // the "shutdown" request whose answer lets "exit" go
    std::map<std::string, ProgressEntry> progress_;
    uint64_t startTick_ = 0;
    uint64_t starts_ = 0;         // processes started: an answer goes only to the one that asked
    uint64_t blockedInput_ = 0;   // the server's unread input at the last tick, while messages waited
    uint64_t blockedSince_ = 0;   // since when it has not changed
    uint64_t outputEndedAt_ = 0;  // when the server's output was seen to end; 0 while it runs
};

// The command that a request of the method serves, for the sentences that say what failed.
std::wstring RequestName(std::string_view method);

// Every server in creation order, until the tick forgets it after its shutdown.
extern std::vector<std::shared_ptr<Server>> ServerList;
// Lists a new server and keeps the housekeeping tick running for it.
void AddServer(const std::shared_ptr<Server>& server);

// Refreshes the status bar of every window. Tests watch the refreshes through the hook.
void UpdateAllStatus();
using StatusHook = void (*)();
void SetStatusHookForTests(StatusHook hook);
// Shows a notice in the window given, else in the most recently activated one (none: dropped). Tests
// collect them instead.
void ShowNotice(const std::wstring& text, unsigned ms, WindowHost* target = nullptr);
using NoticeSink = void (*)(const std::wstring& text, unsigned ms);
void SetNoticeSinkForTests(NoticeSink sink);

}  // namespace lsp
