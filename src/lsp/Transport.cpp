#include "lsp/Transport.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "base/Thread.h"
#include "lsp/Messages.h"

namespace lsp {

const char kBadStreamText[] = "The server wrote something that isn't a language server's message.";
const char kNotJsonText[] = "The server wrote something that isn't JSON: ";

namespace {

constexpr std::string_view kBlankLine = "\r\n\r\n";
constexpr std::string_view kLengthName = "Content-Length:";
constexpr size_t kMaxLengthDigits = 20;

std::thread StandardThread(std::function<void()> body) { return std::thread(std::move(body)); }
ThreadStarter g_startThread = StandardThread;

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::optional<uint64_t> ParseLength(std::string_view value) {
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    if (value.empty() || value.size() > kMaxLengthDigits) return std::nullopt;
    uint64_t n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (n > (UINT64_MAX - digit) / 10) return std::nullopt;
        n = n * 10 + digit;
    }
    return n;
}

}  // namespace

std::optional<uint64_t> ParseHeader(std::string_view block) {
    std::optional<uint64_t> length;
    size_t start = 0;
    while (start < block.size()) {
        size_t end = block.find("\r\n", start);
        if (end == std::string_view::npos) end = block.size();
        std::string_view line = block.substr(start, end - start);
        start = end + 2;
        if (line.empty()) continue;
        if (line.size() >= kLengthName.size() && SameLetters(line.substr(0, kLengthName.size()), kLengthName)) {
            length = ParseLength(line.substr(kLengthName.size()));
            if (!length) return std::nullopt;
        } else if (line.find(':') == std::string_view::npos) {
            return std::nullopt;
        }
    }
    return length;
}

std::string FrameMessage(std::string_view body) {
    std::string framed = "Content-Length: " + std::to_string(body.size());
    framed += kBlankLine;
    framed += body;
    return framed;
}

bool Framer::Feed(std::string_view chunk, const std::function<void(std::string_view)>& deliver) {
    if (broken) return false;
    buffer.append(chunk);
    size_t pos = 0;
    for (;;) {
        if (!inBody) {
            const size_t blank = buffer.find(kBlankLine, pos);
            if (blank == std::string::npos) {
                broken = buffer.size() - pos > kMaxHeaderBytes;
                break;
            }
            if (blank - pos > kMaxHeaderBytes) {
                broken = true;
                break;
            }
            std::optional<uint64_t> length = ParseHeader(std::string_view(buffer).substr(pos, blank - pos));
            if (!length || *length > kMaxBodyBytes) {
                broken = true;
                break;
            }
            expected = *length;
            inBody = true;
            pos = blank + kBlankLine.size();
        } else {
            if (buffer.size() - pos < expected) break;
            deliver(std::string_view(buffer).substr(pos, static_cast<size_t>(expected)));
            inBody = false;
            pos += static_cast<size_t>(expected);
        }
    }
    if (broken) {
        buffer.clear();
        buffer.shrink_to_fit();
        return false;
    }
    buffer.erase(0, pos);
    return true;
}

struct Transport::Impl {
    std::function<bool()> wake;
    Framer framer;                // the watcher thread's alone
    std::atomic<bool> failed{false};
    std::mutex mutex;             // guards everything below
    std::condition_variable inboundSpace;
    std::condition_variable outboundReady;
    std::vector<json::Value> inbound;
    uint64_t inboundBytes = 0;
    bool wakePending = false;
    bool readerStop = false;
    bool exited = false;
    bool writerStop = false;
    bool writerHeld = false;
    int exitCode = 0;
    std::string error;
    std::string log;
    std::deque<OutItem> outbound;
    std::thread writer;
    // Last, so that it goes first: its destruction waits for the process's threads, which call
    // into the fields above.
    proc::Process process;

    explicit Impl(std::function<bool()> w) : wake(std::move(w)) {}

    // With the mutex held.
    void WakeOwner() {
        if (!wakePending && wake) wakePending = wake();
    }

    void Output(std::string_view chunk) {
        if (failed) return;
        bool ok = framer.Feed(chunk, [this](std::string_view body) { Deliver(body); });
        if (!ok && !failed) Fail(kBadStreamText);
    }

    void Deliver(std::string_view body) {
        if (failed) return;
        json::ParseError parseError;
        std::optional<json::Value> value = json::Parser(body).Parse(&parseError);
        if (!value || !value->IsObject()) {
            Fail(std::string(kNotJsonText) + (value ? std::string() : parseError.message));
            return;
        }
        std::unique_lock<std::mutex> lock(mutex);
        inboundSpace.wait(lock, [this] { return readerStop || inboundBytes < kInboundLimit; });
        inbound.push_back(std::move(*value));
        inboundBytes += body.size();
        WakeOwner();
    }

    void Fail(std::string text) {
        failed = true;
        {
            std::lock_guard<std::mutex> lock(mutex);
            error = std::move(text);
        }
        process.Kill();
    }

    void OnError(std::string_view chunk) {
        std::lock_guard<std::mutex> lock(mutex);
        log.append(chunk);
        if (log.size() > kLogLimit) log.erase(0, log.size() - kLogKeep);
    }

    void OnExit(uint32_t code) {
        std::lock_guard<std::mutex> lock(mutex);
        exited = true;
        exitCode = static_cast<int>(code);
        WakeOwner();
    }

    void Writer() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (writerStop) return;
            if (outbound.empty() || writerHeld) {
                outboundReady.wait(lock);
                continue;
            }
            if (process.PendingInput() >= kOutboundLimit) {
                const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kOutboundRecheckMs);
                outboundReady.wait_until(lock, until, [this] { return writerStop; });
                continue;
            }
            OutItem item = std::move(outbound.front());
            outbound.pop_front();
            lock.unlock();
            json::Value message;
            if (item.text) {
                message = item.open ? MakeNotification("textDocument/didOpen",
                                                       DidOpenParams(item.uri, item.languageId, item.version, *item.text))
                                    : MakeNotification("textDocument/didChange",
                                                       DidChangeParams(item.uri, item.version, *item.text));
            } else {
                message = std::move(item.message);
            }
            process.Write(FrameMessage(json::ToText(message)));
            lock.lock();
        }
    }
};

Transport::Transport(std::function<bool()> wake) : impl_(std::make_unique<Impl>(std::move(wake))) {}

Transport::~Transport() {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->writerStop = true;
        impl_->readerStop = true;
    }
    impl_->outboundReady.notify_all();
    impl_->inboundSpace.notify_all();
    impl_->process.Kill();
    if (impl_->writer.joinable()) impl_->writer.join();
    impl_.reset();
}

bool Transport::Start(const proc::Spec& spec, unsigned long* error) {
    Impl* s = impl_.get();
    proc::Spec copy = spec;
    copy.separateErrors = true;
    proc::Handlers handlers;
    handlers.output = [s](std::string_view chunk) { s->Output(chunk); };
    handlers.errors = [s](std::string_view chunk) { s->OnError(chunk); };
    handlers.exit = [s](uint32_t code) { s->OnExit(code); };
    uint32_t code = s->process.Start(copy, std::move(handlers));
    if (code == 0) {
        try {
            std::thread writer = g_startThread([s] { s->Writer(); });
            std::lock_guard<std::mutex> lock(s->mutex);
            s->writer = std::move(writer);
        } catch (const std::system_error&) {
            // A server that nobody writes to would wait for its requests forever.
            s->process.Kill();
            code = ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    if (error) *error = code;
    return code == 0;
}

void Transport::Send(json::Value message) {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        OutItem item;
        item.message = std::move(message);
        impl_->outbound.push_back(std::move(item));
    }
    impl_->outboundReady.notify_all();
}

void Transport::SendDoc(std::string uri, std::string languageId, int64_t version,
                        std::shared_ptr<const std::string> text, bool open) {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        bool merged = false;
        if (!open) {
            for (auto it = impl_->outbound.rbegin(); it != impl_->outbound.rend(); ++it) {
                if (!it->text) break;
                if (it->uri != uri) continue;
                if (it->open) break;
                it->version = version;
                it->text = text;
                merged = true;
                break;
            }
        }
        if (!merged) {
            OutItem item;
            item.uri = std::move(uri);
            item.languageId = std::move(languageId);
            item.version = version;
            item.text = std::move(text);
            item.open = open;
            impl_->outbound.push_back(std::move(item));
        }
    }
    impl_->outboundReady.notify_all();
}

Inbound Transport::Take() {
    Inbound taken;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        taken.messages.swap(impl_->inbound);
        impl_->inboundBytes = 0;
        impl_->wakePending = false;
        taken.exited = impl_->exited;
        taken.exitCode = impl_->exitCode;
        taken.error = impl_->error;
    }
    impl_->inboundSpace.notify_all();
    return taken;
}

std::string Transport::Log() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->log;
}

uint64_t Transport::UnreadBytes() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->inboundBytes;
}

void Transport::HoldWriterForTests(bool hold) {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->writerHeld = hold;
    }
    impl_->outboundReady.notify_all();
}

void RetireTransport(std::unique_ptr<Transport>& owner) {
    if (!owner) return;
    owner->impl_->process.Kill();
    auto retired = std::make_shared<std::unique_ptr<Transport>>(std::move(owner));
    try {
        StartDetached([retired] { retired->reset(); });
    } catch (const std::system_error&) {
        retired->reset();
    }
}

void Transport::Kill() { impl_->process.Kill(); }

std::thread StartThread(std::function<void()> body) { return g_startThread(std::move(body)); }

void StartDetached(std::function<void()> body) {
    // A starter put in by a test makes the thread its own way (or fails as the test wants).
    if (g_startThread != StandardThread) {
        std::thread thread = g_startThread(std::move(body));
        thread.detach();
        return;
    }
    StartDetachedThread(std::move(body));
}

void SetThreadStarterForTests(ThreadStarter starter) { g_startThread = starter ? starter : StandardThread; }

}  // namespace lsp
