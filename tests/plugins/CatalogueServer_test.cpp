// The catalogue and package downloads for real, against the loopback stand-in of Orvane's web service
// (tests/ai/claude_test_server.py), whose catalogues are signed with a key it makes when it starts.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/Http.h"
#include "base/Json.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "plugins/Catalogue.h"
#include "plugins/Plugins.h"
#include "support/TestSupport.h"
#include "support/ClaudeServer.h"

namespace {

using claudeserver::ServerPort;
using claudeserver::Origin;

// The body alone picks the method: an empty one sends a GET, as for the key and the log, and text
// sends a POST, as for the control address. A POST without a body can't be made through here.
http::Response Get(const std::wstring& url, const std::string& body = {}) {
    http::Request request;
    request.url = url;
    request.method = body.empty() ? L"GET" : L"POST";
    request.body = body;
    return http::Send(request);
}

// A session answering the scenarios in turn; its base address.
std::wstring NewSession(const std::string& scenario) {
    // The scenario is pasted into the JSON unescaped, so it must hold no quote or backslash. The
    // failed status is only an EXPECT because gtest's ASSERT macros can't be used in a function
    // that returns a value; a reply that isn't JSON gives an empty address.
    const http::Response r = Get(Origin() + L"/control", R"({"scenarios":[")" + scenario + R"("]})");
    EXPECT_EQ(r.status, 200) << ToUtf8(r.error);
    const std::optional<json::Value> answer = json::Parse(r.body);
    return answer ? Origin() + L"/session/" + ToWide(answer->Get("session").text) : std::wstring();
}

// Points the program's own settings at the local server for one test. The key and the address are
// process-wide state, so TearDown has to undo both or later tests would inherit them.
class CatalogueServer : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, though gtest still runs TearDown.
        ASSERT_NE(ServerPort(), 0) << "claude_test_server.port is missing: run the tests through ctest, whose "
                                      "fixture starts tests/ai/claude_test_server.py";
        const http::Response key = Get(Origin() + L"/key");
        ASSERT_EQ(key.status, 200);
        TheSettings.TestKey = ToWide(key.body);
    }
    void TearDown() override {
        TheSettings.TestKey.clear();
        SettingsFile.RemoveSection(L"Plugins");
    }

    // Fetches the catalogue the session's first scenario gives, from the address of the settings.
    plugins::Check FetchFrom(const std::wstring& base) {
        // The address goes through the settings and back out of CatalogueUrl, so the lookup is
        // tested too. The keys are asked for anew on each call, which lets a test change TestKey
        // between two fetches.
        SettingsFile.SetString(L"Plugins", L"Url", base + L"/orvane/plugins.json");
        const std::wstring url = plugins::CatalogueUrl();
        return plugins::Fetch(url, update::TrustedKeys(url), nullptr);
    }
};

const std::wstring kNotNamed =
    L"The download isn't the plugin Orvane's catalogue names, so it wasn't used. Try again later.";

TEST_F(CatalogueServer, FetchesTheSignedCatalogueAndChecksEachDownload) {
    const std::wstring base = NewSession("catalogue");
    plugins::Check check = FetchFrom(base);
    ASSERT_TRUE(check.ok) << ToUtf8(check.error);
    std::vector<std::string> ids;
    for (const plugins::Entry& entry : check.entries) ids.push_back(entry.manifest.id);
    EXPECT_EQ(ids,
              (std::vector<std::string>{"word-count", "longer", "changed", "version", "theme", "slow", "stray"}));

    // The request as the server saw it.
    const std::optional<json::Value> log = json::Parse(Get(base + L"/log").body);
    // The size is tested only after the optional, since At(0) below needs a parsed log with an
    // entry.
    ASSERT_TRUE(log && log->Size() == 1);
    std::string accept, cache;
    const json::Value& headers = log->At(0).Get("headers");
    for (size_t i = 0; i < headers.Size(); ++i) {
        if (headers.At(i).At(0).text == "Accept") accept = headers.At(i).At(1).text;
        if (headers.At(i).At(0).text == "Cache-Control") cache = headers.At(i).At(1).text;
    }
    EXPECT_EQ(accept, "application/json");
    EXPECT_EQ(cache, "no-cache");

    struct Case {
        const char* id;
        std::wstring error;
    } cases[] = {{"word-count", L""}, {"longer", kNotNamed}, {"changed", kNotNamed}, {"version", kNotNamed},
                 {"theme", kNotNamed}};
    // An empty error marks the one download that must succeed. cancelled starts as true, so
    // Download has to write false itself even when it gets no Cancel.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const plugins::Entry* entry = plugins::FindEntry(check.entries, c.id);
        ASSERT_NE(entry, nullptr);
        plugins::Package package;
        bool cancelled = true;
        std::wstring error;
        EXPECT_EQ(plugins::Download(*entry, nullptr, package, cancelled, error), c.error.empty());
        EXPECT_FALSE(cancelled);
        EXPECT_EQ(error, c.error);
        if (c.error.empty()) { EXPECT_EQ(package.manifest.id, "word-count"); }
    }

    // A slow package cancelled from another thread once its body has begun.
    const plugins::Entry* slow = plugins::FindEntry(check.entries, "slow");
    // This has to be fatal before the thread starts: returning while a std::thread is still
    // joinable ends the process.
    ASSERT_NE(slow, nullptr);
    http::Cancel cancel;
    plugins::Package package;
    bool cancelled = false, ok = true;
    std::wstring error = L"old";
    std::thread worker([&] { ok = plugins::Download(*slow, &cancel, package, cancelled, error); });
    bool begun = false;
    // Bounded only so that a silent server fails the test instead of hanging it.
    for (int i = 0; i < 600 && !begun; ++i) {
        const std::optional<json::Value> seen = json::Parse(Get(base + L"/log").body);
        // Exactly two: the catalogue request counted above and one more. The polls and the five
        // earlier downloads must not show in this log, or the count would pass two and the wait
        // would fail. 600 rounds of 50 ms give at least 30 seconds.
        begun = seen && seen->Size() == 2;
        if (!begun) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Abort and join come before the check of begun, so a failed wait still ends the worker. The
    // variables it shares by reference are read only after the join.
    cancel.Abort();
    worker.join();
    ASSERT_TRUE(begun);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(error, L"");
}

TEST_F(CatalogueServer, LimitsAndStatusesOfTheReply) {
    struct Case {
        const char* scenario;
        bool ok;
        size_t entries;
        std::wstring error;
    } cases[] = {
        {"many", true, 2000, L""},
        {"mib", true, 7, L""},
        {"mib_plus", false, 0, L"The plugin catalogue (plugins.json) can't be read."},
        {"status:204", false, 0, L"Orvane's website answered with HTTP status 204."},
        {"status:304", false, 0, L"Orvane's website answered with HTTP status 304."},
    };
    // Each case opens its own session, because the scenario is fixed when the session is made.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        const plugins::Check check = FetchFrom(NewSession(c.scenario));
        EXPECT_EQ(check.ok, c.ok);
        EXPECT_FALSE(check.cancelled);
        EXPECT_EQ(check.entries.size(), c.entries);
        EXPECT_EQ(check.error, c.error);
    }

    // Without the stand-in's key the catalogue is not trusted.
    TheSettings.TestKey.clear();
    const plugins::Check check = FetchFrom(NewSession("catalogue"));
    EXPECT_FALSE(check.ok);
    // rfind from position 0 can match only at the start, so this compares the beginning of the
    // message and leaves its remainder open.
    EXPECT_EQ(check.error.rfind(L"The plugin catalogue isn't signed with Orvane's key", 0), 0u);
}

}  // namespace
