/*
 * Keeps one connection for each server in use and brings what happens on connections over to the
 * user-interface thread. GetLink finds or makes a Link, and MakeOptions gives its connection
 * callbacks for questions, passwords and changes of state. These touch the links and documents,
 * which have no lock, only through Post, which queues work under a lock; a message-only window
 * runs it in SinkProc. SetConnected then marks the server's documents and refreshes windows and
 * panels. The rest finds documents, windows and saved settings, and puts errors into words.
 */
#include <winsock2.h>

#include "remote/Links.h"

#include <algorithm>
#include <mutex>

#include "base/Credentials.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "panels/Panel.h"
#include "panels/PanelHost.h"
#include "remote/Remote.h"
#include "remote/RemoteDocs.h"
#include "remote/RemoteFile.h"
#include "shell/App.h"
#include "shell/Host.h"

namespace remote {

ServerKey::ServerKey(const RemoteFile& f) : user(f.user), host(f.host), port(f.port) {}

namespace {

constexpr UINT kSinkMessage = WM_APP + 2;
constexpr UINT_PTR kSinkTimer = 1;
constexpr int kServerFilesPanel = 11;

// The work handed to the user-interface thread. Made once and never freed: a worker that finishes while
// the program ends still finds it.
struct SinkQueue {
    // Guards the fields below and the writing of sinkWindow.
    std::mutex lock;
    std::vector<std::function<void()>> work;
    bool messagePending = false;  // a WM_APP+2 was posted and the sink has not taken the queue since
    std::function<BOOL(HWND, UINT, WPARAM, LPARAM)> post;  // tests only
};
SinkQueue& Queue() {
    static SinkQueue* queue = new SinkQueue;
    return *queue;
}

// Set under the queue's lock, because Post reads it from other threads.
HWND sinkWindow = nullptr;

bool SameServer(const RemoteFile& f, const ServerKey& key) { return key.Matches(f.user, f.host, f.port); }

std::function<void(const std::wstring&)>& NoticeForTests() {
    static std::function<void(const std::wstring&)> notice;
    return notice;
}

// The latest window's notice; nothing when no window is open.
void Notice(const std::wstring& text) {
    if (NoticeForTests()) return NoticeForTests()(text);
    if (WindowHost* window = host::Latest()) window->Notify(text, 5000);
}

std::function<void(sftp::Session&, std::string_view)>& SaveStepForTests() {
    static std::function<void(sftp::Session&, std::string_view)> step;
    return step;
}

sftp::Options MakeOptions(const Saved& conn) {
    // The callbacks keep copies and no pointer to the Link: they can still be called after
    // DropLink has deleted it.
    const std::string user = conn.user, host = conn.host;
    const int port = conn.port;
    const std::wstring key = PasswordKey(conn);
    const std::wstring ownKnownHosts = JoinPath(DataFolder(), L"known_hosts");
    sftp::Options o;
    // The order counts: when both files hold a different key for the host, LookUpHostKey reports
    // the first one, here the user's own file.
    o.knownHostsFiles = {JoinPath(SshFolder(), L"known_hosts"), ownKnownHosts};
    o.ownKnownHosts = ownKnownHosts;
    // Only sign-in kind 0 gets the SSH folder and only kind 2 a key file; for any other kind both
    // stay unset.
    if (conn.how == 0) o.sshFolder = SshFolder();
    if (conn.how == 2) o.keyFile = conn.keyFile;
    o.automatic = conn.how == 0;
    o.idleCloseSeconds = 300;
    o.keepAliveSeconds = 30;
    o.safeSave = TheSettings.SafeSave;
    // Copied now, so a step set later reaches only the links made after it.
    o.stepForTests = SaveStepForTests();
    o.ask = [user, host, port](const sftp::Question& question) {
        // Shared, because posted work is a std::function and must be copyable, while a promise can
        // only be moved.
        auto reply = std::make_shared<std::promise<sftp::Answer>>();
        std::future<sftp::Answer> answer = reply->get_future();
        Post([user, host, port, question, reply] {
            PendingQuestions().push_back({user, host, port, question, reply});
            ShowNextQuestion();
        });
        try {
            // The caller waits here until the user-interface thread has the answer. Called on that
            // thread itself, this would hang, as the posted work that shows the question could not
            // run.
            return answer.get();
        } catch (const std::future_error&) {
            return sftp::Answer{};  // the question was dropped unanswered: refused
        }
    };
    // Posted without waiting, unlike a question: the connection goes on while the documents are
    // being marked.
    o.stateChanged = [user, host, port](bool open) { Post([user, host, port, open] { SetConnected({user, host, port}, open); }); };
    // Reads the credential store on the calling thread, which needs no link and no window. With
    // nothing stored the result is an empty secret.
    o.savedPassword = [key]() -> sftp::Secret {
        std::optional<std::string> stored = LoadCredential(key);
        if (!stored) return {};
        return sftp::Secret(std::move(*stored));
    };
    o.rememberPassword = [user, host, port, key](const sftp::Secret& password) {
        auto reply = std::make_shared<std::promise<bool>>();
        std::future<bool> wanted = reply->get_future();
        Post([user, host, port, reply] {
            // Looked up only when the work runs, so it is the link's choice at that moment that
            // counts. A link dropped meanwhile means the password is not remembered.
            const Link* link = FindLink({user, host, port});
            reply->set_value(link && link->rememberPassword);
        });
        bool remember = false;
        try {
            remember = wanted.get();
        } catch (const std::future_error&) {
        }
        if (!remember || SaveCredential(key, password.str())) return;
        // The sign-in worked; only the remembering did not (a password too long for the store, say).
        Post([user, host, port] {
            Notice(Format(L"The password for {0} couldn't be remembered.", Label({user, host, port})));
        });
    };
    return o;
}

}  // namespace

// Made once and never freed, so no destructor takes the list away while the program ends. The list
// owns its links: GetLink adds them and DropLink deletes them.
std::vector<Link*>& Links() {
    static std::vector<Link*>* links = new std::vector<Link*>;
    return *links;
}

std::deque<PendingQuestion>& PendingQuestions() {
    static std::deque<PendingQuestion>* questions = new std::deque<PendingQuestion>;
    return *questions;
}

void SetNoticeForTests(std::function<void(const std::wstring&)> notice) { NoticeForTests() = std::move(notice); }

Link* GetLink(const Saved& conn) {
    // Comes first, so that there is a window to wake before the new connection's callbacks can
    // post anything.
    MakeSink();
    if (Link* link = FindLink(conn)) {
        // The sign-in kind and key file were built into the connection's options and cannot be
        // changed there, so a link with others is dropped and made anew. Pointers to the old link
        // are invalid from then on.
        if (link->conn.how == conn.how && link->conn.keyFile == conn.keyFile) return link;
        DropLink(conn);
    }
    auto link = std::make_unique<Link>();
    link->conn = conn;
    link->connection = sftp::Connection::Make(conn.user, conn.host, conn.port, MakeOptions(conn));
    Links().push_back(link.get());
    return link.release();
}

Link* FindLink(const ServerKey& key) {
    for (Link* link : Links())
        if (key.Matches(link->conn.user, link->conn.host, link->conn.port)) return link;
    return nullptr;
}

void DropLink(const ServerKey& key) {
    auto& links = Links();
    auto it = std::find_if(links.begin(), links.end(),
                           [&](const Link* l) { return key.Matches(l->conn.user, l->conn.host, l->conn.port); });
    if (it != links.end()) {
        Link* link = *it;
        // Taken out of the list before it is stopped, so FindLink no longer finds a link that is
        // about to be deleted.
        links.erase(it);
        // The worker keeps its connection until it has failed the queued jobs and ended.
        if (link->connection) link->connection->Stop();
        delete link;
    }
    // Done even when there was no link, so that documents still marked as connected are corrected.
    // The link is gone by now, so only documents, windows and panels change.
    SetConnected(key, false);
}

void SetConnected(const ServerKey& key, bool connected) {
    if (Link* link = FindLink(key)) link->connected = connected;
    std::vector<Document*> bound;
    for (const auto& doc : OpenDocuments())
        if (doc->remote && SameServer(*doc->remote, key)) bound.push_back(doc.get());
    bool unsaved = false;
    for (Document* doc : bound) {
        doc->remote->connected = connected;
        // Counts only this server's documents; unsaved changes in others do not bring the backup
        // forward.
        unsaved = unsaved || doc->modified;
        // Back on the server: what a cut-off write of ours left there is looked at now, before anyone
        // else's change could be taken for ours.
        if (connected && doc->remote->ownUnknown) LearnOwnAttrs(doc->remote);
        TheApp.RefreshDoc(doc);
    }
    for (WindowHost* window : host::Windows())
        if (window->Window()) window->UpdateStatus();
    RefreshPanels();
    // The text that was on the server now lives only here: keep a backup at once.
    if (!connected && unsaved) TheApp.BackupTick();
}

void UpdateLinkUse() {
    for (Link* link : Links()) {
        bool used = false;
        // An open document counts whether it is connected or not, so a server stays in use while
        // its connection is down.
        for (const auto& doc : OpenDocuments())
            if (doc->remote && SameServer(*doc->remote, link->conn)) {
                used = true;
                break;
            }
        if (link->connection) link->connection->inUse.exchange(used);
    }
}

bool StopConnections() {
    bool anyConnected = false;
    for (Link* link : Links()) {
        // Each flag is read before its connection is stopped, so the result tells what was
        // connected on entry. The links stay in the list, unlike after DropLink.
        anyConnected = anyConnected || link->connected;
        if (link->connection) link->connection->Stop();
    }
    return anyConnected;
}

void Post(std::function<void()> work) {
    SinkQueue& q = Queue();
    std::lock_guard<std::mutex> hold(q.lock);
    q.work.push_back(std::move(work));
    // One message stands for all the work queued until the sink runs. A post that failed leaves the flag
    // clear, so the next one tries again, and the sink's timer takes what is left meanwhile.
    if (!q.messagePending && sinkWindow) {
        // PostMessageW does not wait for the receiver, so holding the lock here cannot block
        // against SinkProc. Of three pieces of work queued before the sink runs, the first posts
        // the message and the others only join the queue; one pass runs all three in order.
        const BOOL posted = q.post ? q.post(sinkWindow, kSinkMessage, 0, 0) : PostMessageW(sinkWindow, kSinkMessage, 0, 0);
        q.messagePending = posted != FALSE;
    }
}

void SetSinkPostForTests(std::function<BOOL(HWND, UINT, WPARAM, LPARAM)> post) {
    SinkQueue& q = Queue();
    std::lock_guard<std::mutex> hold(q.lock);
    q.post = std::move(post);
}

LRESULT CALLBACK SinkProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kSinkMessage && !(message == WM_TIMER && wParam == kSinkTimer))
        return DefWindowProcW(hwnd, message, wParam, lParam);
    // Local to this call: work that runs a message loop of its own, such as a dialog, can bring
    // SinkProc in again, and that inner call gets its own batch.
    std::vector<std::function<void()>> batch;
    {
        SinkQueue& q = Queue();
        std::lock_guard<std::mutex> hold(q.lock);
        batch.swap(q.work);
        // A timer pass leaves the flag set, because the posted message is still on its way. It
        // will take whatever has been queued by then, so no second one is needed.
        if (message == kSinkMessage) q.messagePending = false;
    }
    // Outside the lock: what these post goes into the emptied queue and runs in a later pass.
    for (auto& work : batch) work();
    return 0;
}

void MakeSink() {
    if (sinkWindow) return;
    WNDCLASSW wc{};
    wc.lpfnWndProc = SinkProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"OrvaneRemoteSink";
    RegisterClassW(&wc);
    // Messages go to the thread that made the window, so the first call must come from the
    // user-interface thread. A message-only window is never shown and gets no broadcasts.
    HWND made = CreateWindowExW(0, L"OrvaneRemoteSink", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    if (made) SetTimer(made, kSinkTimer, kSinkTimerMs, nullptr);
    std::lock_guard<std::mutex> hold(Queue().lock);
    // If the window could not be made this stays null: work keeps collecting in the queue, and the
    // next call tries again.
    sinkWindow = made;
}

HWND SinkWindow() { return sinkWindow; }

Document* FindDocument(int id) {
    for (const auto& doc : OpenDocuments())
        if (doc->id == id) return doc.get();
    return nullptr;
}

// Paths are compared byte for byte, so two names that differ only in case are two files.
Document* FindRemoteDocument(const ServerKey& key, const std::string& path) {
    for (const auto& doc : OpenDocuments())
        if (doc->remote && SameServer(*doc->remote, key) && doc->remote->path == path) return doc.get();
    return nullptr;
}

// A live link comes first, as its settings are those in use and may differ from the saved ones. A
// server found in neither place gets the default settings with only user, host and port filled in.
Saved SavedFor(const ServerKey& key) {
    if (const Link* link = FindLink(key)) return link->conn;
    for (const Saved& s : LoadSaved())
        if (key.Matches(s.user, s.host, s.port)) return s;
    Saved blank;
    blank.user = key.user;
    blank.host = key.host;
    blank.port = key.port;
    return blank;
}

HWND OwnerWindow() {
    const WindowHost* window = host::Latest();
    return window ? window->Window() : nullptr;
}

// Searches the present windows for the handle, so one kept from earlier gives null once its window
// is closed or closing.
WindowHost* LiveWindow(HWND window) {
    if (!window) return nullptr;
    for (WindowHost* each : host::Windows())
        if (each->Window() == window && !each->Closing()) return each;
    return nullptr;
}

void RefreshPanels() {
    for (WindowHost* window : host::Windows()) {
        PanelHost* panels = window->Panels();
        if (!panels) continue;
        const Panel* panel = panels->Get(kServerFilesPanel, false);
        // The number is the sink's, but it goes to the panel's own window, so SinkProc does not
        // see it. Posting lets the caller finish its changes before the panel acts on them.
        if (panel && panel->hwnd) PostMessageW(panel->hwnd, kSinkMessage, 0, 0);
    }
}

std::wstring PasswordKey(const Saved& conn) { return L"sftp/" + ToWide(conn.CredentialKey()); }

std::wstring Label(const ServerKey& key) {
    std::wstring label = SafeText(key.user, 260) + L"@" + SafeText(key.host, 260);
    if (key.port != 22) label += L":" + std::to_wstring(key.port);
    return label;
}

void SetSaveStepForTests(std::function<void(sftp::Session&, std::string_view)> step) {
    SaveStepForTests() = std::move(step);
}

std::wstring ErrorText(const sftp::Error& error) {
    // The detail may hold words that came from the server, so only this shortened form made fit
    // for display goes into a message.
    const std::wstring detail = SafeText(error.detail, 200);
    switch (error.kind) {
        case 1: return Tr(L"Cancelled.");
        case 2: return Tr(L"The connection was lost.");
        case 3:
            if (detail == L"name") return Tr(L"That server's name wasn't found.");
            if (detail == L"connect") return Tr(L"The server didn't answer.");
            return Format(L"Couldn't talk to the server: {0}", detail);
        case 4: return Tr(L"The server's key wasn't accepted, so nothing was sent to it.");
        case 5: return Tr(L"The server didn't accept these details.");
        case 6: return Tr(L"Orvane can't read this kind of key.");
        case 7: return Tr(L"The passphrase didn't unlock this key.");
        case 8:
            if (error.detail == "loop") return Tr(L"It's a link that leads round in a loop.");
            return Tr(L"It isn't on the server.");
        case 9:
        case 12:
            // A server set up to rename nothing refuses with the status of a missing right.
            if (error.detail == "rename") return Tr(L"The server refuses to rename files.");
            if (error.kind == 12) return Tr(L"The server doesn't do this.");
            return Tr(L"The server refused: you don't have permission.");
        case 10: return Tr(L"The file on the server has changed.");
        case 11: return Tr(L"The file is too large to open from a server.");
        default:
            if (detail.empty()) return Tr(L"Something went wrong on the server.");
            // libssh2's words for a refused write (a full disk answers so) and our own for a short file.
            if (detail == L"FXP write failed" || detail == L"fsync failed")
                return Tr(L"The server couldn't write the file. Its disk may be full.");
            if (detail == L"size") return Tr(L"The server didn't keep all that was written.");
            // Words that none of the tests above know are shown as they came, after SafeText.
            return detail;
    }
}

}  // namespace remote
