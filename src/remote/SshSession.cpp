/*
 * Opens, signs in to and closes one SFTP connection through libssh2 on a non-blocking Winsock
 * socket. Session::Open goes in a fixed order: TCP connect, handshake, host key check, sign-in,
 * SFTP channel; a failure in any of these steps closes what was built and is rethrown. libssh2's
 * traffic passes through a Wire, which the session owns until Close hands it, together with the
 * libssh2 session and the socket, to a goodbye thread. Session::Wait flushes that Wire, polls the
 * socket and enforces the deadline and the owner's cancel flag. Questions to the user go through
 * Session::Ask, and failures leave as Error values with a numeric kind.
 */
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include "remote/SshSession.h"

#include <libssh2.h>
#include <libssh2_sftp.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>

#include "base/Credentials.h"
#include "base/Text.h"
#include "base/Thread.h"
#include "remote/KnownHosts.h"

namespace sftp {

// Under Wine every socket call is a round trip to the Wine server, and libssh2 makes one for each SSH
// packet it sends and several for each it reads (before each packet it sends it reads until nothing is
// left). The wire gathers libssh2's sends and hands them to the socket in batches, and reads from the
// socket in large pieces that libssh2 then takes packet by packet; once the socket had nothing, it says
// so without asking again until the session has waited. Whatever libssh2 waits to hear an answer to has
// gone out before it is told to wait: every wait of the session sends first, and so does every read of
// the socket. (A goodbye thread's libssh2 waits by itself: there the socket is asked every time.)
struct Wire {
    static constexpr size_t kBatch = 256 * 1024;  // gathered sends go out from this size on
    static constexpr size_t kHold = 1024 * 1024;  // more than this unsent makes libssh2 wait
    static constexpr size_t kRead = 256 * 1024;   // what one read of the socket asks for

    Session* session = nullptr;  // null once a goodbye thread has the libssh2 session
    SOCKET socket = INVALID_SOCKET;
    // Bytes before outSent have gone to the socket; those from outSent to the end are still owed
    // to it, in order.
    std::vector<char> out;
    size_t outSent = 0;
    std::vector<char> in;
    // The unread input is in[inPos, inEnd). The vector itself stays kRead long, so its size says
    // nothing about how much was received.
    size_t inPos = 0, inEnd = 0;
    bool drained = false;  // the socket had nothing since the session last waited
    // Never cleared here: after a failed send the wire stays broken, and Flush sends nothing more.
    int error = 0;         // an errno of the socket, given to libssh2 at its next call

    size_t Pending() const { return out.size() - outSent; }
    bool HasInput() const { return inPos < inEnd; }

    // Sends what the socket takes; true when nothing is left.
    bool Flush() {
        while (Pending() > 0 && !error) {
            // Winsock takes the length as an int, so a larger backlog goes out in pieces of at
            // most 1 GiB.
            const int part = static_cast<int>(std::min<size_t>(Pending(), 1 << 30));
            const int sent = ::send(socket, out.data() + outSent, part, 0);
            if (sent < 0) {
                // A full socket buffer is no error: the rest stays in out for the next flush.
                if (WSAGetLastError() != WSAEWOULDBLOCK) error = EIO;
                break;
            }
            outSent += static_cast<size_t>(sent);
        }
        if (outSent == out.size()) {
            // Moving the rest to the front waits until at least half has been sent, so no more
            // bytes are moved than were sent. With 300 KB gathered, 100 KB sent only advances
            // outSent; at 200 KB the last 100 KB are moved down.
            out.clear();
            outSent = 0;
        } else if (outSent >= out.size() / 2) {
            out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(outSent));
            outSent = 0;
        }
        return Pending() == 0;
    }

    // Takes all of the bytes or none, and reports them as sent once they are gathered. With 240 KB
    // pending, a 32 KB send makes 272 KB, passes kBatch and starts a flush. A failure of that
    // flush still returns the length, because the bytes were taken; the error comes out at the
    // next call.
    ssize_t Send(const void* bytes, size_t length) {
        if (error) return -error;
        // Above the hold limit nothing is taken until the backlog has gone out completely, which
        // bounds the memory used when the server reads slowly.
        if (Pending() >= kHold && !Flush()) return error ? -error : -EAGAIN;
        const char* from = static_cast<const char*>(bytes);
        out.insert(out.end(), from, from + length);
        if (Pending() >= kBatch) Flush();
        return static_cast<ssize_t>(length);
    }

    // Input already buffered is handed over even after a send has failed, so the server's last
    // packets can still be read. The result follows libssh2's callback convention: a byte count, 0
    // for a closed connection, or a negative errno.
    ssize_t Recv(void* bytes, size_t length) {
        if (!HasInput()) {
            if (drained) return -EAGAIN;
            Flush();
            if (error) return -error;
            in.resize(kRead);
            const int got = ::recv(socket, in.data(), static_cast<int>(in.size()), 0);
            if (got < 0) {
                if (WSAGetLastError() != WSAEWOULDBLOCK) return -EIO;
                drained = session != nullptr;
                return -EAGAIN;
            }
            if (got == 0) return 0;  // the server closed the connection
            inPos = 0;
            inEnd = static_cast<size_t>(got);
        }
        const size_t part = std::min(length, inEnd - inPos);
        std::memcpy(bytes, in.data() + inPos, part);
        inPos += part;
        return static_cast<ssize_t>(part);
    }
};

namespace {

std::atomic<int> goodbyesRunning{0};

// Guards the resolver that tests may install. It is held while that resolver runs, so the resolver
// must not call SetResolverForTests itself.
std::mutex resolverLock;
Resolver& TestResolver() {
    static Resolver resolver;
    return resolver;
}

[[noreturn]] void Throw(int kind, std::string detail = {}) { throw Error{kind, std::move(detail), false}; }

// Wipes a secret however the scope is left.
struct SecretGuard {
    std::string& secret;
    ~SecretGuard() { WipeSecret(secret); }
};

// Gives nullopt when the lookup itself fails. An empty list is a different result: names were
// found but no address was usable, and Connect then reports a connect failure instead of a name
// failure.
std::optional<std::vector<Address>> Resolve(const std::wstring& host, const std::wstring& port) {
    {
        std::lock_guard<std::mutex> hold(resolverLock);
        if (TestResolver()) return TestResolver()(host, port);
    }
    ADDRINFOW hints{};
    // Both IPv4 and IPv6 addresses are wanted; Connect tries them in the order returned.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    ADDRINFOW* found = nullptr;
    if (GetAddrInfoW(host.c_str(), port.c_str(), &hints, &found) != 0 || !found) return std::nullopt;
    std::vector<Address> out;
    for (ADDRINFOW* a = found; a; a = a->ai_next) {
        Address address;
        // An address that does not fit the fixed buffer is skipped, which keeps the copy below
        // within bounds.
        if (!a->ai_addr || a->ai_addrlen > address.bytes.size()) continue;
        address.family = a->ai_family;
        address.length = static_cast<int>(a->ai_addrlen);
        std::memcpy(address.bytes.data(), a->ai_addr, a->ai_addrlen);
        out.push_back(address);
    }
    FreeAddrInfoW(found);
    return out;
}

// The goodbye of a closed session, on a thread of its own: every step is bounded by the library's
// one-second time-out and every result is ignored. The wire goes with the session: what it still holds
// to send goes out first.
void SayGoodbye(LIBSSH2_SESSION* ssh, LIBSSH2_SFTP* channel, SOCKET socket, Wire* wire) {
    libssh2_session_set_blocking(ssh, 1);
    libssh2_session_set_timeout(ssh, 1000);
    if (channel) libssh2_sftp_shutdown(channel);
    libssh2_session_disconnect_ex(ssh, SSH_DISCONNECT_BY_APPLICATION, "Closed", "");
    // The order matters: libssh2 may still call the wire's callbacks while it frees the session,
    // so the wire goes after it, and the socket the wire uses goes last.
    libssh2_session_free(ssh);
    delete wire;
    if (socket != INVALID_SOCKET) closesocket(socket);
    goodbyesRunning.fetch_sub(1);
}

void CloseThread(LIBSSH2_SESSION* ssh, LIBSSH2_SFTP* channel, SOCKET socket, Wire* wire) {
    // Counted before the thread starts, so GoodbyeThreadsRunning never misses one that is about to
    // run. SayGoodbye takes the count back on both paths.
    goodbyesRunning.fetch_add(1);
    try {
        StartDetachedThread([ssh, channel, socket, wire] { SayGoodbye(ssh, channel, socket, wire); });
    } catch (const std::system_error&) {
        // No thread to be had: say goodbye here rather than leak the session and its socket.
        SayGoodbye(ssh, channel, socket, wire);
    }
}

// Called by libssh2 from within the keyboard-interactive sign-in, possibly for several rounds of
// prompts. The session is found through the wire, which libssh2 carries as its abstract pointer. A
// refusal is recorded in promptsCancelled, which Authenticate reads once libssh2 has returned.
LIBSSH2_USERAUTH_KBDINT_RESPONSE_FUNC(KeyboardResponder) {
    Session* session = static_cast<Wire*>(*abstract)->session;
    Question question;
    question.kind = 4;
    if (name && name_len > 0) question.title.assign(name, static_cast<size_t>(name_len));
    if (instruction && instruction_len > 0) question.instruction.assign(instruction, static_cast<size_t>(instruction_len));
    const size_t count = num_prompts > 0 ? static_cast<size_t>(num_prompts) : 0;
    for (size_t i = 0; i < count; ++i) {
        const char* text = reinterpret_cast<const char*>(prompts[i].text);
        question.prompts.push_back({std::string(text ? text : "", text ? prompts[i].length : 0), prompts[i].echo != 0});
    }
    Answer answer;
    // A round without prompts needs no answer and does not disturb the user. After a refusal,
    // later rounds of the same attempt are not shown either.
    if (count > 0 && !session->promptsCancelled) {
        try {
            answer = session->Ask(question);
        } catch (...) {
            // Nothing may leave this callback: libssh2 is below it.
            answer.Wipe();
        }
        // A wrong number of responses counts as a refusal, which also keeps the indexing below in
        // range.
        if (!answer.accepted || answer.responses.size() != count) session->promptsCancelled = true;
    }
    for (size_t i = 0; i < count; ++i) {
        const std::string* text = session->promptsCancelled ? nullptr : &answer.responses[i].str();
        const size_t length = text ? text->size() : 0;
        // libssh2 frees these texts itself. The session was created without custom allocators, so
        // they must come from malloc. The extra byte keeps the request above zero for an empty
        // answer.
        char* copy = static_cast<char*>(std::malloc(length + 1));
        if (copy && text) std::memcpy(copy, text->data(), length);
        responses[i].text = copy;
        responses[i].length = copy ? static_cast<unsigned int>(length) : 0;
    }
    answer.Wipe();
}

}  // namespace

namespace {
LIBSSH2_SEND_FUNC(WireSend) { return static_cast<Wire*>(*abstract)->Send(buffer, length); }
LIBSSH2_RECV_FUNC(WireRecv) { return static_cast<Wire*>(*abstract)->Recv(buffer, length); }
}  // namespace

void Secret::Scrub(std::string& text) {
    // The whole capacity: a text that was shortened keeps its old bytes past its end.
    text.resize(text.capacity());
    WipeSecret(text);
}

// Each response is wiped before the vector lets go of it, since clear alone would leave the text
// in freed memory. The accepted flag is not touched.
void Answer::Wipe() {
    for (Secret& response : responses) response.Wipe();
    responses.clear();
    responses.shrink_to_fit();
}

// Open calls this for each new connection; call_once makes the start-up happen once per process
// even when sessions open on several threads.
void StartNetwork() {
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        libssh2_init(0);
    });
}

// Compares whole names in a comma-separated list, so a name that is only part of an entry does not
// match. For "publickey,password" and "password", the first entry differs and is cut off with its
// comma, then the remainder matches.
bool HasMethod(std::string_view methods, std::string_view name) {
    while (true) {
        size_t comma = methods.find(',');
        // When no comma is left, comma is npos and substr gives the whole remainder, so the last
        // entry is compared too.
        if (methods.substr(0, comma) == name) return true;
        if (comma == std::string_view::npos) return false;
        methods.remove_prefix(comma + 1);
    }
}

const char* const kCipherPreference =
    "chacha20-poly1305@openssh.com,aes256-gcm@openssh.com,aes128-gcm@openssh.com,aes256-ctr,aes192-ctr,aes128-ctr";

namespace {
// The numbers are libssh2's host key types, the same ones KeyTypeName names. A null result leaves
// the type out of the preference list.
const char* HostKeyMethods(int keyType) {
    switch (keyType) {
        case 6: return "ssh-ed25519";
        case 5: return "ecdsa-sha2-nistp521";
        case 4: return "ecdsa-sha2-nistp384";
        case 3: return "ecdsa-sha2-nistp256";
        case 1: return "rsa-sha2-512,rsa-sha2-256";  // never RSA with SHA-1
        default: return nullptr;
    }
}
}  // namespace

// Puts the types already on file for the host first, then the others in default order, each once.
// With a server known by type 3, nistp256 leads, followed by ed25519, nistp521, nistp384 and the
// two RSA methods. Without this order the server could present a key of another type, and a known
// host would look unknown.
std::string HostKeyPreference(const std::vector<int>& knownTypes) {
    std::vector<std::string> items;
    auto add = [&](int type) {
        const char* methods = HostKeyMethods(type);
        if (!methods) return;
        for (const std::string& item : items)
            if (item == methods) return;
        items.push_back(methods);
    };
    for (int type : knownTypes) add(type);
    for (int type : {6, 5, 4, 3, 1}) add(type);
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : ",") + item;
    return out;
}

const char* KeyTypeName(int keyType) {
    switch (keyType) {
        case LIBSSH2_HOSTKEY_TYPE_RSA: return "ssh-rsa";
        case LIBSSH2_HOSTKEY_TYPE_ECDSA_256: return "ecdsa-sha2-nistp256";
        case LIBSSH2_HOSTKEY_TYPE_ECDSA_384: return "ecdsa-sha2-nistp384";
        case LIBSSH2_HOSTKEY_TYPE_ECDSA_521: return "ecdsa-sha2-nistp521";
        case LIBSSH2_HOSTKEY_TYPE_ED25519: return "ssh-ed25519";
        default: return "unknown";
    }
}

void SetResolverForTests(Resolver resolver) {
    std::lock_guard<std::mutex> hold(resolverLock);
    TestResolver() = std::move(resolver);
}

int GoodbyeThreadsRunning() { return goodbyesRunning.load(); }

Session::Session(Connection* owner) : owner(owner) {}

Session::~Session() { Close(); }

// The deadline is an absolute tick count, so it spans all the waits of a step instead of starting
// again at each one.
void Session::SetDeadline(unsigned milliseconds) { deadline = GetTickCount64() + milliseconds; }

// libssh2 calls that return a pointer give null both for a failure and for "not yet"; only the
// session's last error tells them apart.
bool Session::LastErrorWouldBlock() const { return ssh && libssh2_session_last_errno(ssh) == LIBSSH2_ERROR_EAGAIN; }

// Returns when another libssh2 call is worth making, which is no promise that the call will
// succeed. Throws kind 1 on cancel and kind 2 once the deadline has passed.
void Session::Wait() {
    for (;;) {
        if (owner->cancelRequested.load()) Throw(1);
        if (GetTickCount64() > deadline) Throw(2, "timed out");
        // What libssh2 waits for an answer to goes out first. A socket error is libssh2's next call to
        // report, and input it has not taken yet is ready now, unless all it waits for is to send.
        const int directions = ssh ? libssh2_session_block_directions(ssh) : 0;
        if (wire) wire->drained = false;
        const bool sent = !wire || wire->Flush();
        if (wire && wire->error) return;
        if (wire && wire->HasInput() && directions != LIBSSH2_SESSION_BLOCK_OUTBOUND) return;
        SHORT events = 0;
        if (directions & LIBSSH2_SESSION_BLOCK_INBOUND) events |= POLLRDNORM;
        // Unsent bytes in the wire need a writable socket even when libssh2 itself only waits to
        // read.
        if ((directions & LIBSSH2_SESSION_BLOCK_OUTBOUND) || !sent) events |= POLLWRNORM;
        if (!events) events = POLLRDNORM;
        WSAPOLLFD poll{};
        poll.fd = socket;
        poll.events = events;
        // The poll lasts at most 100 ms, so a cancel or a passed deadline is noticed soon even on
        // a silent connection.
        if (WSAPoll(&poll, 1, 100) != 0) return;  // ready, or an error the next call will report
    }
}

void Session::CheckStop() {
    if (owner->cancelRequested.load()) Throw(1);
}

// Copies the text, because libssh2 keeps ownership of the message and Close gives the session away
// while the Error is still travelling.
std::string Session::LastError() {
    if (!ssh) return {};
    char* message = nullptr;
    int length = 0;
    libssh2_session_last_error(ssh, &message, &length, 0);
    return message && length > 0 ? std::string(message, static_cast<size_t>(length)) : std::string();
}

void Session::Fail(int kind) { Throw(kind, LastError()); }

// Only a protocol result means that the server answered with an SFTP status; any other result is a
// failure of the session and becomes kind 2. Fail always throws, so no case runs into the next.
void Session::FailSftp(int result) {
    if (result != LIBSSH2_ERROR_SFTP_PROTOCOL || !channel) Fail(2);
    switch (libssh2_sftp_last_error(channel)) {
        case LIBSSH2_FX_NO_SUCH_FILE:
        case LIBSSH2_FX_NO_SUCH_PATH: Fail(8);
        case LIBSSH2_FX_PERMISSION_DENIED:
        case LIBSSH2_FX_WRITE_PROTECT: Fail(9);
        case LIBSSH2_FX_OP_UNSUPPORTED: Fail(12);
        default: Fail(13);
    }
}

// Without an ask handler the answer carries no responses, which TryPassword and KeyboardResponder
// treat as a refusal.
Answer Session::Ask(const Question& question) {
    Answer out;
    if (owner->options.ask) {
        Answer given = owner->options.ask(question);
        out.accepted = given.accepted;
        out.responses = std::move(given.responses);
        given.Wipe();
    }
    // The time the user took does not count against the step that asked.
    SetDeadline(owner->options.deadlines.signInMs);
    return out;
}

// Kind 2 is what Wait throws on a time-out and FailSftp on a failure below SFTP. Errors such as a
// missing file or a denied permission leave the session usable.
bool Session::Unusable(const Error& error) const { return inWait || error.kind == 2 || !channel; }

void Session::Open() {
    // An open channel means that every step has succeeded, so a repeated call costs nothing.
    // Without one, leftovers of an earlier session are closed first.
    if (channel) return;
    Close();
    StartNetwork();
    const Deadlines& limits = owner->options.deadlines;
    try {
        Connect();
        // The wire must exist before libssh2 is initialised, since its address becomes the
        // abstract pointer that the callbacks cast back.
        wire = std::make_unique<Wire>();
        wire->session = this;
        wire->socket = socket;
        ssh = libssh2_session_init_ex(nullptr, nullptr, nullptr, wire.get());
        if (!ssh) Throw(13, "memory");
        libssh2_session_callback_set2(ssh, LIBSSH2_CALLBACK_SEND, reinterpret_cast<libssh2_cb_generic*>(&WireSend));
        libssh2_session_callback_set2(ssh, LIBSSH2_CALLBACK_RECV, reinterpret_cast<libssh2_cb_generic*>(&WireRecv));
        libssh2_session_set_blocking(ssh, 0);
        // Method preferences only count if they are set before the handshake negotiates them.
        SetMethods();
        SetDeadline(limits.exchangeMs);
        if (Retry([&] { return libssh2_session_handshake(ssh, socket); }) != 0) Fail(3);
        hostKnown = false;
        // Must come before Authenticate, so that no password is sent to a server whose key has not
        // been accepted.
        CheckHostKey();
        Authenticate();
        // Sign-in has replaced the deadline with its own, so opening the channel gets a fresh one.
        SetDeadline(limits.exchangeMs);
        channel = Retry([&] { return libssh2_sftp_init(ssh); });
        if (!channel) Fail(13);
    } catch (...) {
        // If libssh2 had been initialised, this also reports stateChanged(false), even though true
        // was never reported for this attempt.
        Close();
        throw;
    }
    if (owner->options.stateChanged) owner->options.stateChanged(true);
}

void Session::Connect() {
    if (!AcceptableHostName(owner->host)) Throw(3, "host");
    std::optional<std::vector<Address>> addresses = Resolve(ToWide(owner->host), std::to_wstring(owner->port));
    if (!addresses) Throw(3, "name");
    for (const Address& address : *addresses) {
        SOCKET s = ::socket(address.family, SOCK_STREAM, IPPROTO_TCP);
        if (s == INVALID_SOCKET) continue;
        u_long nonBlocking = 1;
        ioctlsocket(s, FIONBIO, &nonBlocking);
        int noDelay = 1;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
        bool connected = ::connect(s, reinterpret_cast<const sockaddr*>(address.bytes.data()), address.length) == 0;
        if (!connected && WSAGetLastError() == WSAEWOULDBLOCK) {
            // The limit applies to each address: with three unreachable ones, Connect can take
            // three times connectMs. Running out moves on to the next address and is not a
            // time-out error.
            const uint64_t until = GetTickCount64() + owner->options.deadlines.connectMs;
            for (;;) {
                if (owner->cancelRequested.load()) {
                    closesocket(s);
                    Throw(1);
                }
                if (GetTickCount64() > until) break;
                WSAPOLLFD poll{};
                poll.fd = s;
                poll.events = POLLWRNORM;
                const int ready = WSAPoll(&poll, 1, 100);
                if (ready == 0) continue;
                // A ready socket may just as well have failed to connect; SO_ERROR tells which.
                // Starting at 1 keeps a failed query from passing as a connection.
                int error = 1;
                int length = sizeof error;
                if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) error = 1;
                connected = ready > 0 && error == 0;
                break;
            }
        }
        if (connected) {
            socket = s;
            return;
        }
        closesocket(s);
    }
    Throw(3, "connect");
}

void Session::SetMethods() {
    libssh2_session_method_pref(ssh, LIBSSH2_METHOD_CRYPT_CS, kCipherPreference);
    libssh2_session_method_pref(ssh, LIBSSH2_METHOD_CRYPT_SC, kCipherPreference);
    const std::string hostKeys =
        HostKeyPreference(KnownKeyTypes(owner->options.knownHostsFiles, owner->host, owner->port));
    libssh2_session_method_pref(ssh, LIBSSH2_METHOD_HOSTKEY, hostKeys.c_str());
}

void Session::CheckHostKey() {
    size_t length = 0;
    int type = 0;
    const char* key = libssh2_session_hostkey(ssh, &length, &type);
    if (!key || length == 0) Throw(4, "no host key");
    Question question;
    question.keyType = type;
    question.keyTypeName = KeyTypeName(type);
    // The key belongs to libssh2 and is binary, so it is copied by its length.
    question.key.assign(key, length);
    HostKeyLookup lookup = LookUpHostKey(owner->options.knownHostsFiles, owner->host, owner->port, type, question.key);
    question.status = lookup.status;
    question.knownFingerprint = lookup.fingerprint;
    question.knownFile = lookup.file;
    // hostKnown is set only here. A key the user accepts just now leaves it false, and TryPassword
    // then asks for the password instead of sending the saved one.
    if (lookup.status == 0) {
        hostKnown = true;
        return;
    }
    if (lookup.status == 2 || lookup.status == 3) {
        // Shown so that the user knows; there is no accepting it here.
        question.kind = 1;
        Ask(question).Wipe();
        Throw(4, lookup.status == 3 ? "revoked" : "changed");
    }
    question.kind = 0;
    Answer answer = Ask(question);
    const bool trusted = answer.accepted;
    answer.Wipe();
    if (!trusted) Throw(1);
    // The key is stored before sign-in begins; if it cannot be stored, the connection is given up.
    if (!AppendKnownHost(owner->options.ownKnownHosts, owner->host, owner->port, question.keyTypeName, question.key))
        Throw(13, "known hosts");
}

void Session::Authenticate() {
    const std::string& user = owner->user;
    const Options& options = owner->options;
    SetDeadline(options.deadlines.signInMs);
    const char* list =
        Retry([&] { return libssh2_userauth_list(ssh, user.data(), static_cast<unsigned>(user.size())); });
    // libssh2 asks for the list by trying the method "none", so null can also mean that the server
    // let the user in.
    if (!list) {
        if (libssh2_userauth_authenticated(ssh)) return;  // let in without any method
        Fail(2);
    }
    // Copied because the list lives in libssh2's session, and later sign-in calls may replace it.
    const std::string methods = list;

    if (HasMethod(methods, "publickey")) {
        int attempts = 0;
        // A configured key file stands alone: neither the agent nor the usual files are then
        // tried.
        if (!options.keyFile.empty()) {
            if (TryKeyFile(user, options.keyFile, true)) return;
        } else {
            if (options.automatic && TryAgent(user, attempts)) return;
            if (!options.sshFolder.empty()) {
                for (const wchar_t* name : {L"id_ed25519", L"id_ecdsa", L"id_rsa"}) {
                    // Servers commonly drop a connection after a few failed tries, so the key
                    // files stop at five to leave room for a password. If attempts stands at 4
                    // after the agent, one more file is tried. Absent files do not count.
                    if (attempts >= 5) break;
                    const std::wstring path = JoinPath(options.sshFolder, name);
                    const DWORD attributes = GetFileAttributesW(path.c_str());
                    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
                    if (TryKeyFile(user, path, false)) return;
                    ++attempts;
                }
            }
        }
    }
    if (libssh2_userauth_authenticated(ssh)) return;
    if (HasMethod(methods, "password") && TryPassword(user)) return;
    if (HasMethod(methods, "keyboard-interactive")) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            promptsCancelled = false;
            const int result = Retry([&] {
                return libssh2_userauth_keyboard_interactive_ex(ssh, user.data(), static_cast<unsigned>(user.size()),
                                                                &KeyboardResponder);
            });
            // Checked before the result: the empty answers sent after a refusal would otherwise
            // look like a failed attempt and bring the prompts back.
            if (promptsCancelled) Throw(1);
            if (result == 0) return;
            if (result != LIBSSH2_ERROR_AUTHENTICATION_FAILED) Fail(2);
        }
    }
    Throw(5, methods);
}

// Makes at most three attempts, the saved password included: if that one is wrong, the user is
// asked twice, both times with retry set. False means that every attempt was rejected, and
// Authenticate may go on to keyboard-interactive; refusals and other failures throw.
bool Session::TryPassword(const std::string& user) {
    std::string password;
    SecretGuard guard{password};
    bool have = false, stored = false;
    if (hostKnown && owner->options.savedPassword) {
        password = owner->options.savedPassword().str();
        have = stored = !password.empty();
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!have) {
            Question question;
            question.kind = 2;
            question.retry = attempt > 0;
            Answer answer = Ask(question);
            if (!answer.accepted || answer.responses.empty()) {
                answer.Wipe();
                Throw(1);
            }
            password = answer.responses.front().str();
            answer.Wipe();
            have = true;
            stored = false;
        }
        const int result = Retry([&] {
            return libssh2_userauth_password_ex(ssh, user.data(), static_cast<unsigned>(user.size()), password.data(),
                                                static_cast<unsigned>(password.size()), nullptr);
        });
        if (result == 0) {
            // Offered for saving only after the server has accepted it, and only if it was typed,
            // since a stored one is already there.
            if (!stored && owner->options.rememberPassword) owner->options.rememberPassword(password);
            return true;
        }
        if (result == LIBSSH2_ERROR_PASSWORD_EXPIRED) Fail(5);
        if (result != LIBSSH2_ERROR_AUTHENTICATION_FAILED) Fail(2);
        WipeSecret(password);
        have = false;
    }
    return false;
}

// Can be called in any state and more than once: the members are reset at the end, so a second
// call finds nothing to close. It does not wait for the goodbye.
void Session::Close() {
    const bool had = ssh || channel;
    if (ssh) {
        // Cleared before the hand-over, because the session may be gone while the goodbye thread
        // still uses the wire.
        wire->session = nullptr;
        CloseThread(ssh, channel, socket, wire.release());
    } else if (socket != kNoSocket) {
        closesocket(socket);
    }
    wire.reset();
    ssh = nullptr;
    channel = nullptr;
    socket = kNoSocket;
    inWait = false;
    if (had && owner->options.stateChanged) owner->options.stateChanged(false);
}

}  // namespace sftp
