#include "base/Http.h"

#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

#include "base/Text.h"
#include "base/Translate.h"

namespace http {

namespace {

// WinHTTP is taken from the system folder at run time, so the program starts without it.
struct WinHttpApi {
    HMODULE module = nullptr;
    DWORD loadError = 0;
    decltype(&::WinHttpOpen) Open = nullptr;
    decltype(&::WinHttpSetOption) SetOption = nullptr;
    decltype(&::WinHttpConnect) Connect = nullptr;
    decltype(&::WinHttpOpenRequest) OpenRequest = nullptr;
    decltype(&::WinHttpSetTimeouts) SetTimeouts = nullptr;
    decltype(&::WinHttpSendRequest) SendRequest = nullptr;
    decltype(&::WinHttpReceiveResponse) ReceiveResponse = nullptr;
    decltype(&::WinHttpQueryHeaders) QueryHeaders = nullptr;
    decltype(&::WinHttpQueryDataAvailable) QueryDataAvailable = nullptr;
    decltype(&::WinHttpReadData) ReadData = nullptr;
    decltype(&::WinHttpCloseHandle) CloseHandle = nullptr;
    decltype(&::WinHttpCrackUrl) CrackUrl = nullptr;
};

template <typename F>
bool Resolve(HMODULE module, const char* name, F& fn) {
    fn = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return fn != nullptr;
}

const WinHttpApi& Api() {
    static WinHttpApi api;
    static std::once_flag once;
    std::call_once(once, [] {
        HMODULE m = LoadLibraryExW(L"winhttp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!m) {
            api.loadError = GetLastError();
            return;
        }
        bool ok = Resolve(m, "WinHttpOpen", api.Open) && Resolve(m, "WinHttpSetOption", api.SetOption) &&
                  Resolve(m, "WinHttpConnect", api.Connect) && Resolve(m, "WinHttpOpenRequest", api.OpenRequest) &&
                  Resolve(m, "WinHttpSetTimeouts", api.SetTimeouts) &&
                  Resolve(m, "WinHttpSendRequest", api.SendRequest) &&
                  Resolve(m, "WinHttpReceiveResponse", api.ReceiveResponse) &&
                  Resolve(m, "WinHttpQueryHeaders", api.QueryHeaders) &&
                  Resolve(m, "WinHttpQueryDataAvailable", api.QueryDataAvailable) &&
                  Resolve(m, "WinHttpReadData", api.ReadData) && Resolve(m, "WinHttpCloseHandle", api.CloseHandle) &&
                  Resolve(m, "WinHttpCrackUrl", api.CrackUrl);
        if (!ok) {
            api.loadError = GetLastError();
            FreeLibrary(m);
            return;
        }
        api.module = m;
    });
    return api;
}

// An IPv6 literal host ("[::1]") is taken from the address itself: not every WinHttpCrackUrl
// reads the brackets. False when the brackets or the port are malformed.
bool BracketedHost(std::wstring_view url, int scheme, std::wstring& host, INTERNET_PORT& port) {
    size_t start = url.find(L"://");
    if (start == std::wstring_view::npos) return true;
    std::wstring_view authority = url.substr(start + 3);
    authority = authority.substr(0, authority.find_first_of(L"/?#"));
    size_t at = authority.rfind(L'@');
    if (at != std::wstring_view::npos) authority.remove_prefix(at + 1);
    if (authority.empty() || authority.front() != L'[') return true;
    size_t close = authority.find(L']');
    if (close == std::wstring_view::npos) return false;
    host.assign(authority.substr(0, close + 1));
    std::wstring_view rest = authority.substr(close + 1);
    port = scheme == INTERNET_SCHEME_HTTPS ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    if (rest.empty()) return true;
    if (rest.front() != L':' || rest.size() < 2 || rest.size() > 6) return false;
    unsigned value = 0;
    for (wchar_t c : rest.substr(1)) {
        if (c < L'0' || c > L'9') return false;
        value = value * 10 + static_cast<unsigned>(c - L'0');
    }
    if (value == 0 || value > 65535) return false;
    port = static_cast<INTERNET_PORT>(value);
    return true;
}

bool HasLineBreak(std::wstring_view s) { return s.find_first_of(L"\r\n") != std::wstring_view::npos; }

// Everything one exchange holds, released in every case.
class Exchange {
public:
    Exchange(const WinHttpApi& api, Cancel::State& state) : api_(api), state_(state) {}
    ~Exchange() {
        {
            std::lock_guard<std::mutex> lock(state_.mutex);
            if (registered_) {
                // Still registered: neither Abort nor anyone else has closed it.
                auto it = std::find(state_.requests.begin(), state_.requests.end(), request_);
                if (it != state_.requests.end()) {
                    api_.CloseHandle(request_);
                    state_.requests.erase(it);
                }
            } else if (request_) {
                api_.CloseHandle(request_);
            }
        }
        if (connection_) api_.CloseHandle(connection_);
        if (session_) api_.CloseHandle(session_);
    }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    HINTERNET session_ = nullptr;
    HINTERNET connection_ = nullptr;
    HINTERNET request_ = nullptr;
    bool registered_ = false;

    // Registers the request handle with the cancel state; false when it was cancelled meanwhile
    // (the handle is then closed here).
    bool Register() {
        std::lock_guard<std::mutex> lock(state_.mutex);
        if (state_.cancelled.load()) {
            api_.CloseHandle(request_);
            request_ = nullptr;
            return false;
        }
        state_.requests.push_back(request_);
        registered_ = true;
        return true;
    }

    // The request handle as it is now; null once Cancel::Abort has closed it.
    HINTERNET Current() {
        std::lock_guard<std::mutex> lock(state_.mutex);
        if (!registered_) return nullptr;
        const bool open = std::find(state_.requests.begin(), state_.requests.end(), request_) != state_.requests.end();
        return open ? request_ : nullptr;
    }

private:
    const WinHttpApi& api_;
    Cancel::State& state_;
};

// One exchange, shared by the calling thread and the thread that makes its WinHTTP calls. The calls
// block, and closing a handle from another thread does not wake a blocked call everywhere (under Wine
// it does not): the calling thread therefore waits in short slices, and when the request is cancelled
// it returns and leaves the exchange to end on its own thread. Everything that thread uses lives here.
struct Transfer {
    Request request;  // a copy: the caller's may be gone before the exchange ends
    Cancel cancel;    // a copy of the caller's token, sharing its state
    bool withSink = false;

    std::mutex mutex;  // guards everything below
    std::condition_variable wake;
    Response response;           // built by the exchange's thread
    // The pieces of a streamed body read and not yet given to the sink, each held at its own size (one
    // string growing by doubling would hold up to twice the read-ahead), and their bytes in all.
    std::deque<std::string> pieces;
    size_t queued = 0;
    bool sinkAnswer = true;
    bool done = false;
    bool abandoned = false;      // the calling thread has returned

    ~Transfer() {
        // Headers can carry API keys: the copy is wiped like the header text sent.
        for (auto& [name, value] : request.headers) {
            if (!name.empty()) SecureZeroMemory(name.data(), name.size() * sizeof(wchar_t));
            if (!value.empty()) SecureZeroMemory(value.data(), value.size() * sizeof(wchar_t));
        }
    }
};

// The WinHTTP calls of one exchange, on its own thread. The pieces of a streamed body queue for the
// calling thread, which gives each to the sink, while reading goes on: it waits only while kStreamAhead
// bytes are queued, and ends at the next piece once the sink has asked to stop.
void RunExchange(Transfer& t, const WinHttpApi& api, const std::wstring& host, INTERNET_PORT port, bool secure,
                 bool loopback, const std::wstring& path) {
    Cancel::State& state = t.cancel.GetState();
    const Request& request = t.request;
    Exchange x(api, state);
    auto publish = [&t](auto&& change) {
        std::lock_guard<std::mutex> lock(t.mutex);
        change(t.response);
    };
    // A failed WinHTTP call: a cancelled exchange stops quietly, anything else reports the reason.
    // What was received so far stays in the response.
    auto fail = [&](DWORD code) {
        publish([&](Response& r) {
            if (state.cancelled.load()) r.stopped = true;
            else r.error = ErrorText(code);
        });
    };

    x.session_ = api.Open(L"Orvane", loopback ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                          WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (!x.session_) return fail(GetLastError());
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
    if (!api.SetOption(x.session_, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
        protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
        if (!api.SetOption(x.session_, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols))
            return fail(GetLastError());
    }
    DWORD http2 = WINHTTP_PROTOCOL_FLAG_HTTP2;
    api.SetOption(x.session_, WINHTTP_OPTION_ENABLE_HTTP_PROTOCOL, &http2, sizeof http2);

    x.connection_ = api.Connect(x.session_, host.c_str(), port, 0);
    if (!x.connection_) return fail(GetLastError());
    x.request_ = api.OpenRequest(x.connection_, request.method.c_str(), path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                 WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0);
    if (!x.request_) return fail(GetLastError());
    if (!api.SetTimeouts(x.request_, request.timeout, request.timeout, request.timeout, request.responseTimeout))
        return fail(GetLastError());
    DWORD receiveTimeout = static_cast<DWORD>(request.responseTimeout);
    api.SetOption(x.request_, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &receiveTimeout, sizeof receiveTimeout);
    DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    if (!api.SetOption(x.request_, WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof redirects))
        return fail(GetLastError());

    if (!x.Register()) return publish([](Response& r) { r.stopped = true; });

    // Headers can carry API keys: their text is wiped as soon as WinHTTP has taken it.
    std::wstring headerText;
    for (const auto& [name, value] : request.headers) {
        headerText += name;
        headerText += L": ";
        headerText += value;
        headerText += L"\r\n";
    }
    HINTERNET h = x.Current();
    DWORD sendError = 0;
    const DWORD bodyLength = static_cast<DWORD>(request.body.size());
    BOOL sent = h && api.SendRequest(h, headerText.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headerText.c_str(),
                                     headerText.empty() ? 0 : static_cast<DWORD>(-1),
                                     bodyLength ? const_cast<char*>(request.body.data()) : WINHTTP_NO_REQUEST_DATA,
                                     bodyLength, bodyLength, 0);
    if (!sent) sendError = h ? GetLastError() : ERROR_WINHTTP_OPERATION_CANCELLED;
    if (!headerText.empty()) SecureZeroMemory(headerText.data(), headerText.size() * sizeof(wchar_t));
    if (!sent) return fail(sendError);

    h = x.Current();
    if (!h || !api.ReceiveResponse(h, nullptr)) return fail(h ? GetLastError() : ERROR_WINHTTP_OPERATION_CANCELLED);
    h = x.Current();
    DWORD status = 0, size = sizeof status;
    if (!h || !api.QueryHeaders(h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                                &status, &size, WINHTTP_NO_HEADER_INDEX))
        return fail(h ? GetLastError() : ERROR_WINHTTP_OPERATION_CANCELLED);
    const int64_t retry = HeaderNumber(x.Current(), WINHTTP_QUERY_RETRY_AFTER);
    publish([&](Response& r) {
        r.status = static_cast<int>(status);
        if (retry >= 0) r.retryAfter = static_cast<int>(std::min<int64_t>(retry, INT_MAX));
    });
    // Answers to HEAD, and 1xx, 204 and 304 answers, never have a body, whatever length they announce.
    int64_t expected = -1;
    const bool bodiless = request.method == L"HEAD" || status < 200 || status == 204 || status == 304;
    if (!bodiless) expected = HeaderNumber(x.Current(), WINHTTP_QUERY_CONTENT_LENGTH);

    const bool streaming = t.withSink && status >= 200 && status <= 299;
    // A body kept in memory is bounded: 1 MiB of error text beside a sink (silently cut), and
    // kBodyLimit without a sink, beyond which the exchange fails rather than exhausting memory.
    const bool cutSilently = t.withSink && !streaming;
    const size_t limit = cutSilently ? kErrorBodyLimit : kBodyLimit;
    const std::wstring tooLarge = Tr(L"The answer from the server is too large.");
    if (!streaming && !cutSilently && expected > static_cast<int64_t>(limit))
        return publish([&](Response& r) { r.error = tooLarge; });

    // Bulk reads of a streamed body ask for whole blocks at once; otherwise each read takes what has
    // come (what the system holds is often only a few KiB, so a piece is never held back).
    const bool bulk = streaming && request.bulkReads;
    std::string buffer(bulk ? kBulkBlock : 65536, '\0');
    uint64_t total = 0;
    size_t kept = 0;
    for (;;) {
        h = x.Current();
        DWORD available = static_cast<DWORD>(buffer.size());
        if (!bulk && (!h || !api.QueryDataAvailable(h, &available)))
            return fail(h ? GetLastError() : ERROR_WINHTTP_OPERATION_CANCELLED);
        if (available == 0) break;
        h = x.Current();
        DWORD read = 0;
        DWORD want = std::min<DWORD>(available, static_cast<DWORD>(buffer.size()));
        if (!h || !api.ReadData(h, buffer.data(), want, &read))
            return fail(h ? GetLastError() : ERROR_WINHTTP_OPERATION_CANCELLED);
        if (read == 0) break;
        total += read;
        std::string_view chunk(buffer.data(), read);
        if (streaming) {
            std::unique_lock<std::mutex> lock(t.mutex);
            t.wake.wait(lock, [&] { return t.queued < kStreamAhead || !t.sinkAnswer || t.abandoned; });
            if (t.abandoned) return;
            if (!t.sinkAnswer) {
                t.response.stopped = true;
                return;
            }
            // The calling thread waits only for a first piece.
            if (t.pieces.empty()) t.wake.notify_all();
            t.pieces.emplace_back(chunk);
            t.queued += chunk.size();
            continue;
        }
        if (kept + read > limit) {
            if (cutSilently) return;
            return publish([&](Response& r) { r.error = tooLarge; });
        }
        kept += read;
        publish([&](Response& r) { r.body.append(chunk); });
    }
    if (expected >= 0 && total < static_cast<uint64_t>(expected))
        publish([](Response& r) { r.error = ErrorText(ERROR_WINHTTP_CONNECTION_ERROR); });
}

}  // namespace

void Cancel::Abort() const {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    s.cancelled.store(true);
    if (s.requests.empty()) return;
    const WinHttpApi& api = Api();
    if (api.CloseHandle)
        for (void* request : s.requests) api.CloseHandle(static_cast<HINTERNET>(request));
    s.requests.clear();
}

std::wstring ErrorText(DWORD code) {
    HMODULE module = Api().module;
    wchar_t* buffer = nullptr;
    DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER;
    if (module) flags |= FORMAT_MESSAGE_FROM_HMODULE;
    DWORD n = FormatMessageW(flags, module, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text;
    if (n && buffer) text.assign(buffer, n);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
    if (text.empty()) text = L"WinHTTP " + std::to_wstring(code);
    return text;
}

bool IsLoopbackHost(std::wstring_view host) {
    return host == L"127.0.0.1" || host == L"::1" || host == L"[::1]" || EqualsNoCase(host, L"localhost");
}

int64_t HeaderNumber(void* request, DWORD infoLevel) {
    const WinHttpApi& api = Api();
    if (!api.module || !request) return -1;
    wchar_t buffer[32] = {};
    DWORD size = sizeof buffer;  // 64 bytes
    DWORD index = 0;
    if (!api.QueryHeaders(static_cast<HINTERNET>(request), infoLevel, WINHTTP_HEADER_NAME_BY_INDEX, buffer, &size,
                          &index))
        return -1;
    std::wstring_view text(buffer, std::min<size_t>(size / sizeof(wchar_t), 32));
    while (!text.empty() && (text.front() == L' ' || text.front() == L'\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\t' || text.back() == L'\0'))
        text.remove_suffix(1);
    if (text.empty()) return -1;
    int64_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return -1;
        int d = c - L'0';
        value = (value > (INT64_MAX - d) / 10) ? INT64_MAX : value * 10 + d;
    }
    return value;
}

namespace {
Sender g_testSender;

// Where a request goes, as Send connects to it.
struct Address {
    std::wstring host;
    INTERNET_PORT port = 0;
    bool secure = false;
    bool loopback = false;
    std::wstring path;
};

// The address: HTTPS, or plain HTTP to this computer only. A fragment never leaves the program. False,
// with the reason in `error`, for an address Send refuses.
bool CrackAddress(const WinHttpApi& api, std::wstring_view given, Address& out, std::wstring& error) {
    std::wstring url(given.substr(0, given.find(L'#')));
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (url.empty() || !api.CrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) ||
        (parts.nScheme != INTERNET_SCHEME_HTTPS && parts.nScheme != INTERNET_SCHEME_HTTP) || !parts.lpszHostName ||
        parts.dwHostNameLength == 0) {
        error = Tr(L"The web address is not valid.");
        return false;
    }
    out.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    out.port = parts.nPort;
    if (!BracketedHost(url, parts.nScheme, out.host, out.port)) {
        error = Tr(L"The web address is not valid.");
        return false;
    }
    out.loopback = IsLoopbackHost(out.host);
    out.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    // Plain http goes only to this computer spelled as below; another spelling of it (a trailing dot,
    // 127.0.0.2) is refused like any other host, and the refusal names the spellings taken.
    if (!out.secure && !out.loopback) {
        error = Tr(L"Only https addresses can be used, or http to this computer written as localhost, 127.0.0.1 or "
                   L"[::1].");
        return false;
    }
    out.path.clear();
    if (parts.lpszUrlPath) out.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    if (parts.lpszExtraInfo) out.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    out.path = out.path.substr(0, out.path.find(L'#'));
    if (out.path.empty()) out.path = L"/";
    return true;
}

}  // namespace

std::wstring Origin(std::wstring_view url) {
    const WinHttpApi& api = Api();
    Address address;
    std::wstring error;
    if (!api.module || !CrackAddress(api, url, address, error)) return {};
    std::wstring host = address.host;
    for (wchar_t& c : host)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return (address.secure ? L"https://" : L"http://") + host + L":" + std::to_wstring(address.port);
}

void SetSenderForTests(Sender sender) { g_testSender = std::move(sender); }

Response Send(const Request& request, const Cancel* cancel, const Sink& sink) {
    if (g_testSender) return g_testSender(request, cancel, sink);
    Response response;
    // A copy of the token (sharing its state): the caller may drop or replace its own meanwhile.
    const Cancel token = cancel ? *cancel : Cancel();
    if (token.Cancelled()) {
        response.stopped = true;
        return response;
    }

    const WinHttpApi& api = Api();
    if (!api.module) {
        response.error = ErrorText(api.loadError);
        return response;
    }

    Address address;
    if (!CrackAddress(api, request.url, address, response.error)) return response;
    const std::wstring& host = address.host;
    const INTERNET_PORT port = address.port;
    const bool secure = address.secure;
    const bool loopback = address.loopback;
    const std::wstring& path = address.path;

    if (request.body.size() > 0xFFFFFFFFull) {
        response.error = Tr(L"The request is too large to send.");
        return response;
    }
    for (const auto& [name, value] : request.headers) {
        if (HasLineBreak(name) || HasLineBreak(value)) {
            response.error = Tr(L"The request has a line break in one of its headers.");
            return response;
        }
    }

    auto t = std::make_shared<Transfer>();
    t->request = request;
    t->cancel = token;
    t->withSink = static_cast<bool>(sink);
    std::thread exchange;
    try {
        exchange = std::thread([t, &api, host, port, secure, loopback, path] {
            RunExchange(*t, api, host, port, secure, loopback, path);
            std::lock_guard<std::mutex> lock(t->mutex);
            t->done = true;
            t->wake.notify_all();
        });
    } catch (...) {
        response.error = ErrorText(ERROR_NOT_ENOUGH_MEMORY);
        return response;
    }

    // Waits in slices, so that a cancel ends the wait even while the exchange's call stays blocked.
    std::unique_lock<std::mutex> lock(t->mutex);
    std::deque<std::string> batch;
    bool cancelled = false;
    for (;;) {
        if (!cancelled)
            t->wake.wait_for(lock, std::chrono::milliseconds(50),
                             [&] { return t->done || (!t->pieces.empty() && t->sinkAnswer); });
        // Pieces read before the exchange ended still go to the sink.
        const bool waiting = !t->pieces.empty() && t->sinkAnswer;
        if (t->done && !waiting && !cancelled) break;
        if (cancelled || token.Cancelled()) {
            t->abandoned = true;
            t->wake.notify_all();
            Response partial = t->response;
            partial.stopped = true;
            partial.error.clear();
            lock.unlock();
            exchange.detach();
            return partial;
        }
        if (!waiting) continue;
        // The exchange waits only when the queue is full.
        if (t->queued >= kStreamAhead) t->wake.notify_all();
        batch.swap(t->pieces);
        t->queued = 0;
        lock.unlock();
        bool more = true;
        try {
            // Each piece is let go once the sink has it.
            for (; !batch.empty(); batch.pop_front()) {
                if (token.Cancelled()) {
                    cancelled = true;
                    break;
                }
                more = sink(batch.front());
                if (!more) break;
            }
            batch.clear();
        } catch (...) {
            // The exchange is left to end alone, as after a cancel, and the caller gets the exception.
            lock.lock();
            t->abandoned = true;
            t->wake.notify_all();
            lock.unlock();
            exchange.detach();
            throw;
        }
        lock.lock();
        if (!more) {
            t->sinkAnswer = false;
            t->wake.notify_all();
        }
    }
    // A sink that asked to stop at the last piece, or the only one, stopped the exchange too, though the
    // exchange had read the whole body by then and never saw the answer.
    if (!t->sinkAnswer) t->response.stopped = true;
    lock.unlock();
    exchange.join();
    return std::move(t->response);
}

}  // namespace http
