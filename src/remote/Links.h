// The user-interface side of the live connections: one Link per server (user, host, port), the sink
// window through which worker threads hand work to the user-interface thread, and the small shared
// services of remote files (lookups, labels, the texts of errors, the password key).
#pragma once
#include <windows.h>

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "remote/Saved.h"
#include "remote/Sftp.h"

class Document;
class WindowHost;
struct RemoteFile;

namespace remote {

// The identity every remote lookup compares: user and host byte for byte, the port as a number.
struct ServerKey {
    std::string user;
    std::string host;
    int port = 22;
    ServerKey() = default;
    ServerKey(std::string u, std::string h, int p) : user(std::move(u)), host(std::move(h)), port(p) {}
    ServerKey(const Saved& s) : user(s.user), host(s.host), port(s.port) {}
    ServerKey(const RemoteFile& f);
    bool Matches(const std::string& u, const std::string& h, int p) const { return u == user && h == host && p == port; }
};

// One live connection, touched only on the user-interface thread.
struct Link {
    Saved conn;                     // the connection it was built for
    bool connected = false;         // the session is open
    bool rememberPassword = false;  // the user asked to remember the password typed for this server
    std::shared_ptr<sftp::Connection> connection;
};

// Every live link, in creation order; at most one per server.
std::vector<Link*>& Links();

// The live link of the server: reused when its sign-in kind and key file are the same, else rebuilt.
Link* GetLink(const Saved& conn);
Link* FindLink(const ServerKey& key);
// Stops and forgets the server's live link; the server's documents are then marked not connected.
void DropLink(const ServerKey& key);
// A session opened or closed: the link, the bound documents, the status bars and the panels follow.
void SetConnected(const ServerKey& key, bool connected);

// Hands work to the user-interface thread; any thread. The sink window must exist (GetLink makes it).
void Post(std::function<void()> work);
void MakeSink();
HWND SinkWindow();
LRESULT CALLBACK SinkProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Tests put their own PostMessageW in place (to count the messages, or to make one fail); null restores it.
void SetSinkPostForTests(std::function<BOOL(HWND, UINT, WPARAM, LPARAM)> post);
// How often the sink looks for work that a failed post left behind.
constexpr UINT kSinkTimerMs = 250;

Document* FindDocument(int id);
Document* FindRemoteDocument(const ServerKey& key, const std::string& path);
// The live link's connection, else the saved one, else a blank one with only user, host and port.
Saved SavedFor(const ServerKey& key);
// The latest active window that is not closing, owner of the remote dialogs; null when there is none.
HWND OwnerWindow();
// The program's window with this handle while it is not closing, or null.
WindowHost* LiveWindow(HWND window);
// Asks every window's Server Files panel to label its connections again.
void RefreshPanels();

// The credential-store key of a connection's saved password: "sftp/user@host:port".
std::wstring PasswordKey(const Saved& conn);
// "user@host", with ":port" when the port is not 22; made safe for display.
std::wstring Label(const ServerKey& key);
// The user's text for an error of the remote layer.
std::wstring ErrorText(const sftp::Error& error);
// A name or path from a server as it is shown: control characters, characters that hide themselves or
// turn the text's direction, bytes that are no UTF-8, blanks at either end and the backslash are
// written as escapes ("\x01", "\u202e", "\x20", "\\"), so two different names never look the same.
// Cut at maxLength characters with "..." after; the default keeps any file name whole.
std::wstring ServerText(std::string_view bytes, size_t maxLength = 1024);

// A question of a worker waiting for the user.
struct PendingQuestion {
    std::string user;
    std::string host;
    int port = 22;
    sftp::Question question;
    std::shared_ptr<std::promise<sftp::Answer>> reply;
};
std::deque<PendingQuestion>& PendingQuestions();
// Shows the waiting questions one at a time and answers each worker.
void ShowNextQuestion();
// Tests answer the questions themselves; null: the normal way.
void SetQuestionAnswerForTests(std::function<sftp::Answer(const PendingQuestion&)> answer);
// Tests see the notices meant for the latest window; null: the normal way.
void SetNoticeForTests(std::function<void(const std::wstring&)> notice);
// Tests: the connections that links make from now on tell this the steps of their saves
// (sftp::Options::stepForTests); null: nothing is told.
void SetSaveStepForTests(std::function<void(sftp::Session&, std::string_view step)> step);

}  // namespace remote
