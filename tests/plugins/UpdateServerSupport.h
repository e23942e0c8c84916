// Talking to the loopback stand-in of Orvane's web service (tests/ai/claude_test_server.py) from the
// updater's tests: its port, a session of scenarios of a test's own, and plain requests.
#pragma once
#include <string>

#include "base/Http.h"
#include "base/Json.h"
#include "base/Text.h"
#include "support/TestSupport.h"

namespace updateserver {

inline int ServerPort() {
    static int port = [] {
        std::string text;
        if (!ReadWholeFile(testsupport::TestBinFolder() + L"\\claude_test_server.port", text)) return 0;
        return atoi(text.c_str());
    }();
    return port;
}

inline std::wstring Origin() { return L"http://127.0.0.1:" + std::to_wstring(ServerPort()); }

inline http::Response Get(const std::wstring& url, const std::string& body = {}) {
    http::Request request;
    request.url = url;
    request.method = body.empty() ? L"GET" : L"POST";
    request.body = body;
    return http::Send(request);
}

inline std::wstring NewSession(const std::string& scenario) {
    const http::Response r = Get(Origin() + L"/control", R"({"scenarios":[")" + scenario + R"("]})");
    EXPECT_EQ(r.status, 200) << ToUtf8(r.error);
    const std::optional<json::Value> answer = json::Parse(r.body);
    return answer ? Origin() + L"/session/" + ToWide(answer->Get("session").text) : std::wstring();
}

}  // namespace updateserver
