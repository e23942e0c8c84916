// Talking to the loopback stand-in of Orvane's web service (tests/ai/claude_test_server.py) from the
// updater's tests: its port, a session of scenarios of a test's own, and plain requests.
#pragma once
#include <string>

#include "base/Http.h"
#include "base/Json.h"
#include "base/Text.h"
#include "support/TestSupport.h"
#include "support/ClaudeServer.h"

namespace updateserver {

using claudeserver::ServerPort;
using claudeserver::Origin;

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
