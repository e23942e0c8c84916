#include "lsp/Transport.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "base/Thread.h"
#include "lsp/Messages.h"

namespace lsp {

const char kBadStreamText[] = "The server wrote something that isn't a language server's message.";
const char kNotJsonText[] = "The server wrote something that isn't JSON: ";
const char kLineFeedText[] =
    "The server ended a line of a message's header with a line feed alone; language servers end them with CR LF.";
const char kTooLargeText[] = "The server wrote a message larger than Orvane takes.";
const char kNotReadingText[] = "The server stopped reading what Orvane sent it.";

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

void TrimLog(std::string& log, size_t limit, size_t keep) {
    if (log.size() <= limit) return;
    size_t cut = log.size() - keep;
    const size_t lineStart = cut == 0 ? 0 : log.rfind('\n', cut - 1);
    if (lineStart != std::string::npos && lineStart + 1 >= log.size() - limit) {
        cut = lineStart + 1;
    } else if (const size_t next = log.find('\n', cut); next != std::string::npos) {
        cut = next + 1;
    }
    log.erase(0, cut);
}

namespace {

// What a parsed value takes at most, kept as plain numbers (those of the larger values of an earlier
// build), so that the estimate stays above the truth: the slot of an array element and of an object
// member, what the heap adds to a block it hands out, and the longest string kept inside its value. A block grows by doubling, and a string parsed in one piece takes its length and no more.
constexpr uint64_t kElementSlot = 104;
constexpr uint64_t kMemberSlot = 136;
constexpr uint64_t kHeapBlock = 32;
constexpr uint64_t kInlineString = 15;
static_assert(sizeof(json::Value) <= kElementSlot && sizeof(json::Member) <= kMemberSlot,
              "ParsedCost's slots must be at least those of json::Value and json::Member");

}  // namespace

uint64_t ParsedCost(std::string_view body) {
    // The text's bytes pay for the characters of its strings. Beyond them: each array and object holds
    // its elements in one block whose size is a power of two, each long string has a block of its
    // own (with escapes, pieces appended one by one, up to twice its length), and while a block grows
    // the old one is still held, as is the room for merging an object's repeated names: the largest
    // block counts once more.
    struct Open {
        bool object;
        bool any = false;  // something stands in it
        uint64_t commas = 0;
    };
    std::vector<Open> open;
    uint64_t cost = body.size() + kElementSlot, largest = 0;
    auto close = [&] {
        const Open& o = open.back();
        const uint64_t count = o.any ? o.commas + 1 : 0;
        if (count) {
            const uint64_t block = std::bit_ceil(count) * (o.object ? kMemberSlot : kElementSlot) + kHeapBlock;
            cost += block;
            largest = std::max(largest, block);
        }
        open.pop_back();
    };
    const size_t n = body.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = body[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ':') continue;
        if (c == ',') {
            if (!open.empty()) ++open.back().commas;
            continue;
        }
        if (c == ']' || c == '}') {
            if (!open.empty()) close();
            continue;
        }
        if (!open.empty()) open.back().any = true;
        if (c == '[' || c == '{') {
            // The parser goes no deeper: what follows is never parsed.
            if (open.size() >= static_cast<size_t>(json::kMaxDepth)) break;
            open.push_back(Open{c == '{'});
        } else if (c == '"') {
            size_t end = i + 1;
            bool escapes = false;
            while (end < n && body[end] != '"') {
                if (body[end] == '\\') {
                    escapes = true;
                    ++end;
                }
                ++end;
            }
            const uint64_t length = std::min(end, n) - (i + 1);
            if (length > kInlineString) cost += kHeapBlock + (escapes ? 2 * length : 0);
            i = end;
        }
    }
    while (!open.empty()) close();
    return cost + largest;
}

void MessageHead::Feed(std::string_view bytes) {
    // Only the top level of the object is looked at: a member's name, then its value as written.
    auto keep = [this](char c) {
        if (text_.size() < kKeep) text_ += c;
        else textCut_ = true;
    };
    auto endValue = [this] {
        if (!textCut_ && key_ == "id") id_ = text_;
        else if (!textCut_ && key_ == "method") method_ = text_;
        afterColon_ = false;
        text_.clear();
        textCut_ = false;
    };
    for (const char c : bytes) {
        const bool top = depth_ == 1;
        if (inString_) {
            if (escaped_) escaped_ = false;
            else if (c == '\\') escaped_ = true;
            else if (c == '"') inString_ = false;
            if (top && (afterColon_ || inString_)) keep(c);
            continue;
        }
        switch (c) {
            case '"':
                inString_ = true;
                if (top && afterColon_) {
                    keep(c);
                } else if (top) {
                    text_.clear();
                    textCut_ = false;
                }
                break;
            case '{':
            case '[':
                if (top && afterColon_) textCut_ = true;  // an object or an array is neither
                ++depth_;
                break;
            case '}':
            case ']':
                if (top && afterColon_) endValue();
                if (depth_ > 0) --depth_;
                break;
            case ',':
                if (top && afterColon_) endValue();
                break;
            case ':':
                if (top && !afterColon_) {
                    key_ = textCut_ ? std::string() : text_;
                    afterColon_ = true;
                    text_.clear();
                    textCut_ = false;
                }
                break;
            case ' ':
            case '\t':
            case '\n':
            case '\r': break;
            default:
                if (top && afterColon_) keep(c);
        }
    }
}

json::Value MessageHead::Id() const {
    std::optional<json::Value> id = json::Parse(id_);
    return id && (id->IsNumber() || id->IsString()) ? *id : json::Value();
}

std::string MessageHead::Method() const {
    std::optional<json::Value> method = json::Parse(method_);
    return method && method->IsString() ? method->text : std::string();
}

std::string FrameMessage(std::string_view body) {
    std::string framed = "Content-Length: " + std::to_string(body.size());
    framed += kBlankLine;
    framed += body;
    return framed;
}

bool Framer::Feed(std::string_view chunk, const std::function<void(std::string_view)>& deliver,
                  const std::function<void(const MessageHead&, uint64_t)>& skip) {
    if (broken) return false;
    // A body too long to be kept is read past as it comes, never buffered; only its head is looked
    // at. The bytes of it that were read past, from those given.
    auto pass = [&](std::string_view bytes) {
        const size_t part = static_cast<size_t>(std::min<uint64_t>(bytes.size(), expected - skipped));
        head.Feed(bytes.substr(0, part));
        skipped += part;
        if (skipped == expected) {
            if (skip) skip(head, expected);
            inBody = false;
            head = MessageHead();
            skipped = 0;
        }
        return part;
    };
    if (inBody && expected > kMaxBodyBytes) chunk.remove_prefix(pass(chunk));
    buffer.append(chunk);
    size_t pos = 0;
    for (;;) {
        if (!inBody) {
            // Only what came since the last look is searched (from three bytes back, for a blank line
            // split over two chunks), so a header that arrives byte by byte costs its length once.
            const size_t blank = buffer.find(kBlankLine, pos + (scanned > 3 ? scanned - 3 : 0));
            const size_t end = blank == std::string::npos ? buffer.size() : blank;
            // A line feed without its carriage return never forms the blank line: the writer speaks
            // another protocol, and waiting for more would only hide that.
            for (size_t i = pos + scanned; i < end; ++i)
                if (buffer[i] == '\n' && (i == pos || buffer[i - 1] != '\r')) {
                    broken = true;
                    why = kLineFeedText;
                    break;
                }
            if (broken) break;
            scanned = end - pos;
            if (blank == std::string::npos) {
                broken = buffer.size() - pos > kMaxHeaderBytes;
                break;
            }
            if (blank - pos > kMaxHeaderBytes) {
                broken = true;
                break;
            }
            std::optional<uint64_t> length = ParseHeader(std::string_view(buffer).substr(pos, blank - pos));
            if (!length) {
                broken = true;
                break;
            }
            if (*length > kMaxFrameBytes) {
                broken = true;
                why = kTooLargeText;
                break;
            }
            expected = *length;
            inBody = true;
            scanned = 0;
            pos = blank + kBlankLine.size();
        } else if (expected > kMaxBodyBytes) {
            pos += pass(std::string_view(buffer).substr(pos));
            if (inBody) break;
        } else {
            if (buffer.size() - pos < expected) break;
            deliver(std::string_view(buffer).substr(pos, static_cast<size_t>(expected)));
            inBody = false;
            pos += static_cast<size_t>(expected);
        }
    }
    if (broken) {
        if (!*why) why = kBadStreamText;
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
    uint64_t inboundCost = 0;     // ParsedCost of the messages in inbound
    std::vector<Refused> refused; // messages too large to be parsed, not taken yet
    bool wakePending = false;
    bool readerStop = false;
    bool outputEnded = false;
    bool exited = false;
    bool writerStop = false;
    bool writerHeld = false;
    int exitCode = 0;
    std::string error;
    std::string log;
    std::deque<OutItem> outbound;
    uint64_t outboundBytes = 0;   // of the plain messages in outbound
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
        bool ok = framer.Feed(chunk, [this](std::string_view body) { Deliver(body); },
                              [this](const MessageHead& head, uint64_t length) { Refuse(head, length, 0); });
        if (!ok && !failed) Fail(framer.why);
    }

    void OutputEnded() {
        std::lock_guard<std::mutex> lock(mutex);
        outputEnded = true;
        WakeOwner();
    }

    void Deliver(std::string_view body) {
        if (failed) return;
        // Refused before it is parsed: parsing would take the memory the limit is there to keep. The
        // conversation goes on; only the message's own request fails.
        const uint64_t cost = ParsedCost(body);
        if (cost > kMaxMessageCost) {
            MessageHead head;
            head.Feed(body);
            Refuse(head, body.size(), cost);
            return;
        }
        json::ParseError parseError;
        std::optional<json::Value> value = json::Parser(body).Parse(&parseError);
        if (!value || !value->IsObject()) {
            Fail(std::string(kNotJsonText) + (value ? std::string() : parseError.message));
            return;
        }
        std::unique_lock<std::mutex> lock(mutex);
        inboundSpace.wait(lock, [this] { return readerStop || inboundCost < kInboundLimit; });
        inbound.push_back(std::move(*value));
        inboundCost += cost;
        WakeOwner();
    }

    void Refuse(const MessageHead& head, uint64_t bytes, uint64_t cost) {
        if (failed) return;
        std::lock_guard<std::mutex> lock(mutex);
        refused.push_back(Refused{head.Id(), head.Method(), bytes, cost});
        WakeOwner();
    }

    // The first failure's text stays.
    void Fail(std::string text) {
        failed = true;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (error.empty()) error = std::move(text);
        }
        process.Kill();
    }

    void OnError(std::string_view chunk) {
        std::lock_guard<std::mutex> lock(mutex);
        log.append(chunk);
        TrimLog(log, kLogLimit, kLogKeep);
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
            outboundBytes -= item.body.size();
            lock.unlock();
            if (item.text) {
                const json::Value message =
                    item.open ? MakeNotification("textDocument/didOpen",
                                                 DidOpenParams(item.uri, item.languageId, item.version, *item.text))
                              : MakeNotification("textDocument/didChange", DidChangeParams(item.uri, item.version, *item.text));
                item.body = json::ToText(message);
            }
            process.Write(FrameMessage(item.body));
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
    handlers.outputEnded = [s] { s->OutputEnded(); };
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
    // Written here, small as the client's messages are: the queue knows what each costs.
    OutItem item;
    item.body = json::ToText(message);
    bool unread = false;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        unread = impl_->outboundBytes + item.body.size() > kOutboundQueueLimit;
        if (!unread) {
            impl_->outboundBytes += item.body.size();
            impl_->outbound.push_back(std::move(item));
        }
    }
    if (unread) impl_->Fail(kNotReadingText);
    else impl_->outboundReady.notify_all();
}

void Transport::SendDoc(std::string uri, std::string languageId, int64_t version,
                        std::shared_ptr<const std::string> text, bool open) {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        bool merged = false;
        if (!open) {
            // Back to the document's didOpen, past whatever else waits: a server that does not read
            // must not gather a copy of the text per keystroke.
            for (auto it = impl_->outbound.rbegin(); it != impl_->outbound.rend(); ++it) {
                if (!it->text || it->uri != uri) continue;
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
        taken.refused.swap(impl_->refused);
        impl_->inboundCost = 0;
        impl_->wakePending = false;
        taken.exited = impl_->exited;
        taken.exitCode = impl_->exitCode;
        taken.error = impl_->error;
        taken.outputEnded = impl_->outputEnded;
    }
    impl_->inboundSpace.notify_all();
    return taken;
}

std::string Transport::Log() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->log;
}

uint64_t Transport::UnreadCost() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->inboundCost;
}

uint64_t Transport::BlockedInput() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->outbound.empty() || impl_->writerHeld) return 0;
    const uint64_t pending = impl_->process.PendingInput();
    return pending >= kOutboundLimit ? pending : 0;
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

void Transport::Kill(std::string why) {
    if (why.empty()) impl_->process.Kill();
    else impl_->Fail(std::move(why));
}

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
