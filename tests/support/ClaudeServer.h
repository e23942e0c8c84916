// Where the local stand-in for Claude, the plug-in catalogue and the update information
// (tests/ai/claude_test_server.py) listens: its fixture writes the port beside the test programs.
#pragma once
#include <cstdlib>
#include <string>

#include "base/Http.h"
#include "base/Text.h"
#include "support/TestSupport.h"

namespace claudeserver {

// 0 when the port file is missing (the tests were not started through ctest).
inline int ServerPort() {
    static int port = [] {
        std::string text;
        if (!ReadWholeFile(testsupport::TestBinFolder() + L"\\claude_test_server.port", text)) return 0;
        return atoi(text.c_str());
    }();
    return port;
}

inline std::wstring Origin() { return L"http://127.0.0.1:" + std::to_wstring(ServerPort()); }

// Lets the session's held answer (scenario "held") go on.
inline void Release(const std::string& sessionBase) {
    http::Request request;
    request.url = ToWide(sessionBase) + L"/release";
    request.body = "{}";
    http::Send(request);
}

}  // namespace claudeserver
