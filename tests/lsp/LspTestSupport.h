// Shared helpers of the language-server tests.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Json.h"
#include "base/RunCommand.h"
#include "base/Text.h"
#include "lsp/Transport.h"
#include "support/TestSupport.h"

namespace lsptest {

// The JSON value of a text that must parse; a failure of the calling test and null otherwise.
inline json::Value Parsed(std::string_view text) {
    std::optional<json::Value> value = json::Parse(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(json::Value());
}

// The scripted server tests/helpers/fakels.exe (its header lists the script's steps) in a folder of
// its own, with the log of every message it received.
class FakeServer {
public:
    explicit FakeServer(std::string_view script) {
        EXPECT_TRUE(WriteWholeFile(ScriptPath(), script));
    }
    std::wstring ScriptPath() const { return dir_ / L"script.txt"; }
    std::wstring LogPath() const { return dir_ / L"received.txt"; }
    proc::Spec Spec() const {
        proc::Spec spec;
        spec.commandLine = proc::QuoteArg(testsupport::TestBinFolder() + L"\\fakels.exe") + L" " +
                           proc::QuoteArg(ScriptPath()) + L" " + proc::QuoteArg(LogPath());
        return spec;
    }
    // The bodies of the messages the server received so far, in order, as they came. A last line without
    // its line end is one the server is still writing: it is left for a later look.
    std::vector<std::string> ReceivedLines() const {
        std::string bytes;
        ReadWholeFile(LogPath(), bytes);
        bytes.resize(bytes.rfind('\n') + 1);
        return Split(std::string_view(bytes), '\n', true);
    }
    std::vector<json::Value> Received() const {
        std::vector<json::Value> messages;
        for (const std::string& line : ReceivedLines()) messages.push_back(Parsed(line));
        return messages;
    }

private:
    testsupport::TempDir dir_;
};

// Counts a transport's wake-ups; declared before the transport, so that it outlives it.
class Waker {
public:
    std::function<bool()> Callback() {
        return [this] {
            std::lock_guard<std::mutex> lock(mutex_);
            ++wakes_;
            changed_.notify_all();
            return true;
        };
    }
    // Waits for a wake-up not waited for yet; false when none came in time.
    bool Wait(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!changed_.wait_for(lock, limit, [this] { return wakes_ > 0; })) return false;
        --wakes_;
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int wakes_ = 0;
};

// Takes what the transport delivers after each wake-up until done says so or nothing more comes
// within the limit; the messages of every Take, and the exit and error of the last.
inline lsp::Inbound Collect(lsp::Transport& transport, Waker& waker, const std::function<bool(const lsp::Inbound&)>& done,
                            std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    lsp::Inbound all;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done(all)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !waker.Wait(left)) break;
        lsp::Inbound taken = transport.Take();
        for (json::Value& m : taken.messages) all.messages.push_back(std::move(m));
        all.exited = taken.exited;
        all.exitCode = taken.exitCode;
        all.error = taken.error;
    }
    return all;
}

inline bool Exited(const lsp::Inbound& inbound) { return inbound.exited; }

// Whether the messages hold the answer to the request with that id.
inline bool HasAnswer(const lsp::Inbound& inbound, int64_t id) {
    for (const json::Value& m : inbound.messages)
        if (m.Get("id") == json::Value(id) && !m.Has("method")) return true;
    return false;
}

}  // namespace lsptest
