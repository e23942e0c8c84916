#include "base/Http.h"

#include <winhttp.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <new>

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
            if (registered_ && state_.request == request_) {
                api_.CloseHandle(static_cast<HINTERNET>(state_.request));
                state_.request = nullptr;
            } else if (request_ && !registered_) {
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
        state_.request = request_;
        registered_ = true;
        return true;
    }

    // The request handle as it is now; null once Cancel::Abort has closed it.
    HINTERNET Current() {
        std::lock_guard<std::mutex> lock(state_.mutex);
        return (registered_ && state_.request == request_) ? request_ : nullptr;
    }

private:
    const WinHttpApi& api_;
    Cancel::State& state_;
};

}  // namespace

void Cancel::Abort() const {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    s.cancelled.store(true);
    if (s.request) {
        const WinHttpApi& api = Api();
        if (api.CloseHandle) api.CloseHandle(static_cast<HINTERNET>(s.request));
        s.request = nullptr;
    }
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

Response Send(const Request& request, const Cancel* cancel, const Sink& sink) {
    Response response;
    Cancel privateToken;
    const Cancel& token = cancel ? *cancel : privateToken;
    Cancel::State& state = token.GetState();
    if (state.cancelled.load()) {
        response.stopped = true;
        return response;
    }

    const WinHttpApi& api = Api();
    if (!api.module) {
        response.error = ErrorText(api.loadError);
        return response;
    }

    // The address: HTTPS, or plain HTTP to this computer only. A fragment never leaves the program.
    std::wstring url = request.url.substr(0, request.url.find(L'#'));
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (url.empty() || !api.CrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) ||
        (parts.nScheme != INTERNET_SCHEME_HTTPS && parts.nScheme != INTERNET_SCHEME_HTTP) || !parts.lpszHostName ||
        parts.dwHostNameLength == 0) {
        response.error = Tr(L"The web address is not valid.");
        return response;
    }
    std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    INTERNET_PORT port = parts.nPort;
    if (!BracketedHost(url, parts.nScheme, host, port)) {
        response.error = Tr(L"The web address is not valid.");
        return response;
    }
    const bool loopback = IsLoopbackHost(host);
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    if (!secure && !loopback) {
        response.error = Tr(L"Only https addresses can be used, except on this computer.");
        return response;
    }
    std::wstring path;
    if (parts.lpszUrlPath) path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    if (parts.lpszExtraInfo) path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    path = path.substr(0, path.find(L'#'));
    if (path.empty()) path = L"/";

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

    Exchange x(api, state);
    // A failed WinHTTP call: a cancelled exchange stops quietly, anything else reports the reason.
    // What was received so far stays in the response.
    auto fail = [&](DWORD code) -> Response {
        if (state.cancelled.load()) {
            response.stopped = true;
        } else {
            response.error = ErrorText(code);
        }
        return std::move(response);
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

    if (!x.Register()) {
        response.stopped = true;
        return response;
    }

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
    response.status = static_cast<int>(status);
    int64_t retry = HeaderNumber(x.Current(), WINHTTP_QUERY_RETRY_AFTER);
    if (retry >= 0) response.retryAfter = static_cast<int>(std::min<int64_t>(retry, INT_MAX));
    // Answers to HEAD, and 1xx, 204 and 304 answers, never have a body, whatever length they announce.
    int64_t expected = -1;
    const bool bodiless = request.method == L"HEAD" || status < 200 || status == 204 || status == 304;
    if (!bodiless) expected = HeaderNumber(x.Current(), WINHTTP_QUERY_CONTENT_LENGTH);

    const bool streaming = sink && status >= 200 && status <= 299;
    // A body kept in memory is bounded: 1 MiB of error text beside a sink (silently cut), and
    // kBodyLimit without a sink, beyond which the exchange fails rather than exhausting memory.
    const bool cutSilently = sink && !streaming;
    const size_t limit = cutSilently ? kErrorBodyLimit : kBodyLimit;
    const std::wstring tooLarge = Tr(L"The answer from the server is too large.");
    if (!streaming && !cutSilently && expected > static_cast<int64_t>(limit)) {
        response.error = tooLarge;
        return response;
    }

    std::string buffer(65536, '\0');
    uint64_t total = 0;
    for (;;) {
        h = x.Current();
        DWORD available = 0;
        if (!h || !api.QueryDataAvailable(h, &available))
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
            if (!sink(chunk)) {
                response.stopped = true;
                return response;
            }
            continue;
        }
        if (response.body.size() + read > limit) {
            if (cutSilently) return response;
            response.error = tooLarge;
            return response;
        }
        response.body.append(chunk);
    }
    if (expected >= 0 && total < static_cast<uint64_t>(expected)) response.error = ErrorText(ERROR_WINHTTP_CONNECTION_ERROR);
    return response;
}

}  // namespace http
