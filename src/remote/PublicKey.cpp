// Public-key sign-in: the identities of the SSH agent and private-key files.
#include <winsock2.h>
#include <windows.h>

#include <libssh2.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/Credentials.h"
#include "base/Text.h"
#include "remote/KnownHosts.h"
#include "remote/SshSession.h"

namespace sftp {

namespace {

constexpr std::string_view kEncryptedPkcs8 = "-----BEGIN ENCRYPTED PRIVATE KEY-----";
constexpr std::string_view kOpenSsh = "-----BEGIN OPENSSH PRIVATE KEY-----";
constexpr std::string_view kPemMarkers[] = {
    "-----BEGIN RSA PRIVATE KEY-----",
    "-----BEGIN EC PRIVATE KEY-----",
    "-----BEGIN DSA PRIVATE KEY-----",
    "-----BEGIN PRIVATE KEY-----",
};

bool Holds(std::string_view text, std::string_view marker) {
    return text.size() >= marker.size() && text.find(marker) != std::string_view::npos;
}

// Overwrites a secret however the scope is left.
struct Wiped {
    std::string& text;
    ~Wiped() {
        text.resize(text.capacity());
        WipeSecret(text);
    }
};

int OpenSshKind(std::string_view text) {
    const size_t start = text.find(kOpenSsh) + kOpenSsh.size();
    const size_t end = text.find("-----END", start);
    if (end == std::string_view::npos) return 2;
    std::string data = DecodeBase64(text.substr(start, end - start));
    Wiped wipe{data};
    constexpr std::string_view magic("openssh-key-v1\0", 15);
    if (data.size() < 19 || std::string_view(data).substr(0, 15) != magic) return 2;
    const uint32_t length = (uint32_t(uint8_t(data[15])) << 24) | (uint32_t(uint8_t(data[16])) << 16) |
                            (uint32_t(uint8_t(data[17])) << 8) | uint32_t(uint8_t(data[18]));
    if (length > data.size() - 19) return 2;
    return std::string_view(data).substr(19, length) == "none" ? 0 : 1;
}

// libssh2 reads and writes the agent's pipe with blocking calls, which neither a cancel request nor the
// sign-in deadline reaches: an agent that never answers would hold the worker for good. While this
// lives, a watcher breaks off the worker's pending pipe call once either of them holds; the call then
// fails like a lost agent.
class AgentWatch {
public:
    AgentWatch(const std::atomic<bool>& cancel, uint64_t deadline) : cancel_(cancel), deadline_(deadline) {
        worker_ = OpenThread(THREAD_TERMINATE, FALSE, GetCurrentThreadId());
        if (worker_) watcher_ = std::thread([this] { Watch(); });
    }
    ~AgentWatch() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            done_ = true;
        }
        wake_.notify_all();
        if (watcher_.joinable()) watcher_.join();
        if (worker_) CloseHandle(worker_);
    }
    AgentWatch(const AgentWatch&) = delete;
    AgentWatch& operator=(const AgentWatch&) = delete;

    bool BrokeOff() const { return brokeOff_.load(); }

private:
    void Watch() {
        std::unique_lock<std::mutex> hold(lock_);
        while (!wake_.wait_for(hold, std::chrono::milliseconds(100), [this] { return done_; })) {
            if (!cancel_.load() && GetTickCount64() <= deadline_) continue;
            brokeOff_.store(true);
            CancelSynchronousIo(worker_);  // again on every round: the worker may be between two calls
        }
    }

    const std::atomic<bool>& cancel_;
    const uint64_t deadline_;
    HANDLE worker_ = nullptr;
    std::thread watcher_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool done_ = false;
    std::atomic<bool> brokeOff_{false};
};

}  // namespace

// libssh2 1.10 reports a wrong passphrase of an OpenSSH-format key with this message and a bare -1
// instead of a file error; the key was never sent, so the session is as it was.
bool Session::KeyUnpackFailed(int result) {
    return result < 0 && LastError().rfind("Private key unpack failed", 0) == 0;
}

int KeyFileKind(std::string_view text) {
    if (Holds(text, kEncryptedPkcs8)) return 1;
    if (Holds(text, kOpenSsh)) return OpenSshKind(text);
    for (std::string_view marker : kPemMarkers)
        if (Holds(text, marker)) return Holds(text, "Proc-Type: 4,ENCRYPTED") ? 1 : 0;
    return 2;
}

bool Session::TryAgent(const std::string& user, int& attempts) {
    LIBSSH2_AGENT* agent = libssh2_agent_init(ssh);
    if (!agent) return false;
    struct Release {
        LIBSSH2_AGENT* agent;
        ~Release() {
            libssh2_agent_disconnect(agent);
            libssh2_agent_free(agent);
        }
    } release{agent};

    wchar_t socketName[513] = {};
    const DWORD length = GetEnvironmentVariableW(L"SSH_AUTH_SOCK", socketName, 513);
    if (length > 0 && length <= 512 && std::wcsncmp(socketName, L"\\\\.\\pipe\\", 9) != 0)
        libssh2_agent_set_identity_path(agent, "\\\\.\\pipe\\openssh-ssh-agent");

    // Talking to the agent is local and blocking; only the sign-in with an identity goes to the server.
    // A call that the watch broke off ends the sign-in the way a wait would have.
    AgentWatch watch(owner->cancelRequested, deadline);
    const auto brokenOff = [&] {
        if (!watch.BrokeOff()) return;
        CheckStop();
        throw Error{2, "timed out", false};
    };
    if (libssh2_agent_connect(agent) != 0) {
        brokenOff();
        return false;
    }
    if (libssh2_agent_list_identities(agent) != 0) {
        brokenOff();
        return false;
    }
    libssh2_agent_publickey* previous = nullptr;
    for (;;) {
        libssh2_agent_publickey* identity = nullptr;
        if (libssh2_agent_get_identity(agent, &identity, previous) != 0) break;
        if (attempts >= 5) break;
        ++attempts;
        const int result = Retry([&] { return libssh2_agent_userauth(agent, user.c_str(), identity); });
        if (result == 0) return true;
        brokenOff();
        previous = identity;
    }
    return false;
}

bool Session::TryKeyFile(const std::string& user, const std::wstring& path, bool configured) {
    std::string key;
    Wiped wipeKey{key};
    if (!ReadWholeFile(path, key, nullptr, kKeyFileLimit)) {
        if (configured) throw Error{6, "unreadable", false};
        return false;
    }
    const int kind = KeyFileKind(key);
    if (kind == 2) {
        if (configured) throw Error{6, "kind", false};
        return false;
    }
    Question question;
    question.kind = 3;
    question.keyFile = ToUtf8(path);
    std::string passphrase;
    Wiped wipePassphrase{passphrase};
    for (int attempt = 0; attempt < 3; ++attempt) {
        passphrase.clear();
        if (kind == 1) {
            question.retry = attempt > 0;
            Answer answer = Ask(question);
            if (!answer.accepted || answer.responses.empty()) {
                answer.Wipe();
                throw Error{1, {}, false};
            }
            passphrase = answer.responses.front().str();
            answer.Wipe();
        }
        const int result = Retry([&] {
            return libssh2_userauth_publickey_frommemory(ssh, user.data(), user.size(), nullptr, 0, key.data(),
                                                         key.size(), passphrase.c_str());
        });
        if (result == 0) return true;
        if (result == LIBSSH2_ERROR_AUTHENTICATION_FAILED || result == LIBSSH2_ERROR_PUBLICKEY_UNVERIFIED) return false;
        if (result != LIBSSH2_ERROR_FILE && !KeyUnpackFailed(result)) throw Error{2, LastError(), false};
        if (kind == 0) {
            if (configured) throw Error{6, "kind", false};
            return false;
        }
        WipeSecret(passphrase);
    }
    throw Error{7, {}, false};
}

}  // namespace sftp
