// The update information: reading a signed update.json and the decisions of its fetch, on a scripted HTTP
// client with envelopes signed at test time.
#include <gtest/gtest.h>

#include "base/Settings.h"
#include "base/Text.h"
#include "plugins/SignedSupport.h"
#include "plugins/Manifest.h"
#include "plugins/Update.h"

namespace {

using namespace signedtest;

// The three messages are compared whole with what ReadManifest and Fetch return, so a change of
// wording in the program has to be made here too.
const std::wstring kUnreadable = L"The update information (update.json) can't be read.";
const std::wstring kNewer =
    L"The update information is in a newer form than this Orvane reads. Download the new version from Orvane's "
    L"website.";
const std::wstring kUntrusted =
    L"The update information isn't signed with Orvane's key, so it may not come from Orvane's makers. Nothing was "
    L"downloaded.";

// Both arguments go into the JSON as they are, without escaping, so the url must hold no quotes or
// backslashes. The hash only has the right length: nothing in these tests downloads the file it
// belongs to.
std::string Record(const std::string& url, const std::string& size = "1000") {
    return R"({"url":")" + url + R"(","size":)" + size + R"(,"sha256":")" + std::string(64, 'c') + R"("})";
}

// A manifest with the members given; a member given as "-" is left out, "" takes its usual value.
struct Members {
    // Each member holds raw JSON, quotes included, so that a case can give a value of the wrong
    // type: "1.5" without inner quotes makes the version a number.
    std::string product = R"("Orvane")";
    std::string version = R"("1.5")";
    std::string notes = R"("Faster.")";
    std::string page = R"("https://orvane.org/1.5")";
    std::string setup = Record("https://orvane.org/f/setup.exe");
    std::string portable = Record("https://orvane.org/f/portable.zip");
};

// The date has no member in Members and is the same in each manifest, which is why the checks
// further down can expect one fixed date.
std::string ManifestText(const Members& m) {
    std::string text = "{";
    auto add = [&](const char* name, const std::string& value) {
        if (value == "-") return;
        // A size of 1 means that only the opening brace is there, so the first member written gets
        // no comma, whichever members were left out before it.
        if (text.size() > 1) text += ",";
        text += std::string("\"") + name + "\":" + value;
    };
    add("product", m.product);
    add("version", m.version);
    add("date", R"("2026-12-01")");
    add("notes", m.notes);
    add("page", m.page);
    add("setup", m.setup);
    add("portable", m.portable);
    return text + "}";
}

std::string JsonString(const std::string& text) {
    std::string out;
    json::WriteString(out, text);
    return out;
}

}  // namespace

TEST(UpdateInfo, ReadManifestTable) {
    const update::KeyList keys{Key().pub};
    // A second key pair that is not in keys: an envelope signed with it is well formed and fails
    // for its signer alone.
    static const SigningKey other;
    // 7,999 + 2 + 999 = 9,000 bytes. The first byte of the é is the 8,000th, so a cut at 8,000
    // bytes leaves half a character, which is expected to come out as U+FFFD after the 7,999
    // letters.
    const std::string notes9000 = std::string(7999, 'a') + "\xC3\xA9" + std::string(999, 'b');  // é cut in two
    const std::string good = ManifestText({});
    std::string changed = good;
    // One letter changes its case, so the text stays valid JSON of the same length. Its row pairs
    // it with the signature made for the unchanged text, which leaves the signature as the one
    // thing that can fail.
    changed[changed.find("Faster")] = 'f';
    // The rows also fix the order of the checks: the format given as a string comes with a
    // meaningless manifest and signature and still has to report the newer form, so the format is
    // judged before the signature. For the setup's size, 1073741824 is accepted and 1073741825 is
    // not.
    struct Case {
        const char* what;
        std::string envelope;
        std::wstring error;  // empty: read
    } cases[] = {
        {"good", Envelope(good), L""},
        {"format 2 with a good signature", Envelope(good, Key(), 2), kNewer},
        {"format as a string", R"({"format":"1","manifest":"x","signature":"y"})", kNewer},
        {"not JSON", "{", kUnreadable},
        {"a byte changed after signing",
         R"({"format":1,"manifest":)" + JsonString(changed) + R"(,"signature":")" + Base64(Key().Sign(good)) + "\"}",
         kUntrusted},
        {"another key", Envelope(good, other), kUntrusted},
        {"product in another case", Envelope(ManifestText({.product = R"("orvane")"})), kUnreadable},
        {"product missing", Envelope(ManifestText({.product = "-"})), kUnreadable},
        {"version with a suffix", Envelope(ManifestText({.version = R"("1.5-beta")"})), kUnreadable},
        {"version a number", Envelope(ManifestText({.version = "1.5"})), kUnreadable},
        {"portable missing", Envelope(ManifestText({.portable = "-"})), kUnreadable},
        {"setup of 1 GiB and a byte",
         Envelope(ManifestText({.setup = Record("https://orvane.org/s.exe", "1073741825")})), kUnreadable},
        {"setup of 1 GiB", Envelope(ManifestText({.setup = Record("https://orvane.org/s.exe", "1073741824")})), L""},
        {"setup over http to another host", Envelope(ManifestText({.setup = Record("http://orvane.org/s.exe")})),
         kUnreadable},
        {"the manifest not an object", Envelope("[1]"), kUnreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        update::Manifest m;
        // Both outputs start with a value of their own: a failed read must leave the manifest as
        // it was, and a good one must clear the old error.
        m.version = L"untouched";
        std::wstring error = L"old";
        EXPECT_EQ(update::ReadManifest(c.envelope, keys, m, error), c.error.empty());
        EXPECT_EQ(error, c.error);
        if (!c.error.empty()) {
            EXPECT_EQ(m.version, L"untouched");
        }
    }

    // What a good manifest gives.
    struct Read {
        const char* what;
        Members members;
        std::wstring version;
        update::VersionNumbers numbers;
        std::wstring notes;
        // A page address that isn't acceptable is dropped and the manifest is still read, whereas
        // a setup address over http to another host refuses the whole manifest. Plain http is kept
        // for the loopback.
        std::wstring page;
    } reads[] = {
        {"1.5", {}, L"1.5", {1, 5}, L"Faster.", L"https://orvane.org/1.5"},
        {"notes of 9,000 bytes", {.version = R"("1.4.2.0")", .notes = JsonString(notes9000)}, L"1.4.2.0", {1, 4, 2, 0},
         std::wstring(7999, L'a') + L"\xFFFD", L"https://orvane.org/1.5"},
        {"page over http elsewhere", {.page = R"("http://orvane.org/1.5")"}, L"1.5", {1, 5}, L"Faster.", L""},
        {"page on the loopback", {.page = R"("http://localhost:8080/p")"}, L"1.5", {1, 5}, L"Faster.",
         L"http://localhost:8080/p"},
        {"no notes and no page", {.notes = "-", .page = "-"}, L"1.5", {1, 5}, L"", L""},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.what);
        update::Manifest m;
        std::wstring error;
        ASSERT_TRUE(update::ReadManifest(Envelope(ManifestText(r.members)), keys, m, error)) << ToUtf8(error);
        EXPECT_EQ(m.version, r.version);
        EXPECT_EQ(m.numbers, r.numbers);
        EXPECT_EQ(m.date, L"2026-12-01");
        EXPECT_EQ(m.notes, r.notes);
        EXPECT_EQ(m.page, r.page);
        EXPECT_EQ(m.setup.url, L"https://orvane.org/f/setup.exe");
        EXPECT_EQ(m.portable.size, 1000);
    }
}

TEST(UpdateInfo, FetchDecisions) {
    const update::KeyList keys{Key().pub};
    const std::string good = Envelope(ManifestText({}));
    // Padded with blanks after the envelope, which JSON allows.
    auto padded = [&](size_t size) { return good + std::string(size - good.size(), ' '); };
    // The body's limit is 262,144 bytes. One blank more is refused although the envelope in it is
    // good, so the size alone decides. Of the statuses tried, 200 is the one accepted, and an
    // error of the client is reported in place of any complaint about a partial body.
    struct Case {
        const char* what;
        int status;
        std::string body;
        std::wstring clientError;
        bool ok;
        std::wstring error;
    } cases[] = {
        {"good", 200, good, L"", true, L""},
        {"exactly 262,144 bytes", 200, padded(262144), L"", true, L""},
        {"262,145 bytes", 200, padded(262145), L"", false, kUnreadable},
        {"204", 204, "", L"", false, L"Orvane's website answered with HTTP status 204."},
        {"304", 304, "", L"", false, L"Orvane's website answered with HTTP status 304."},
        {"404 with a body", 404, "not here", L"", false, L"Orvane's website answered with HTTP status 404."},
        {"no answer", 0, "", L"The server name could not be resolved.", false, L"The server name could not be resolved."},
        {"broken off", 200, good.substr(0, 20), L"The connection was reset.", false, L"The connection was reset."},
        {"newer form", 200, Envelope(ManifestText({}), Key(), 2), L"", false, kNewer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeServer server;
        server.status = c.status;
        server.body = c.body;
        server.error = c.clientError;
        // With pieces of 50,000 bytes the body of 262,145 arrives in six, and passes the limit in
        // the last one, after 250,000 bytes.
        server.piece = 50000;
        const update::Check check = update::Fetch(L"https://orvane.org/orvane/update.json", keys, nullptr);
        EXPECT_EQ(check.ok, c.ok);
        // A failure must not look like a cancellation, because the caller gets an empty error for
        // the latter.
        EXPECT_FALSE(check.cancelled);
        EXPECT_EQ(check.error, c.error);
        if (c.ok) {
            EXPECT_EQ(check.manifest.version, L"1.5");
        }
        // The request: GET, the two headers in order, a minute for the answer.
        EXPECT_EQ(server.seen.method, L"GET");
        EXPECT_EQ(server.seen.url, L"https://orvane.org/orvane/update.json");
        // The whole list is compared, so a further header or another order fails as well.
        const std::vector<std::pair<std::wstring, std::wstring>> headers{{L"Accept", L"application/json"},
                                                                        {L"Cache-Control", L"no-cache"}};
        EXPECT_EQ(server.seen.headers, headers);
        EXPECT_EQ(server.seen.timeout, 30000);
        EXPECT_EQ(server.seen.responseTimeout, 60000);
    }

    // Cancelled while the body arrives: no error.
    FakeServer server;
    // The body stays below the size limit, so nothing but the cancellation can stop this fetch.
    server.body = padded(200000);
    server.piece = 1000;
    http::Cancel cancel;
    server.beforePiece = [&](size_t at) {
        // The fetch is aborted before the sixth piece of 1,000 bytes, with most of the body still
        // to come.
        if (at == 5000) cancel.Abort();
    };
    const update::Check check = update::Fetch(L"https://orvane.org/orvane/update.json", keys, &cancel);
    EXPECT_FALSE(check.ok);
    EXPECT_TRUE(check.cancelled);
    EXPECT_EQ(check.error, L"");
}

TEST(UpdateInfo, AddressKeysAndNewer) {
    ResetSettings();
    EXPECT_EQ(update::UpdateUrl(), L"https://orvane.org/orvane/update.json");
    TheSettings.Url = L"http://127.0.0.1:8080/orvane/update.json";
    EXPECT_EQ(update::UpdateUrl(), L"http://127.0.0.1:8080/orvane/update.json");
    // The setting holds the 32 raw bytes of the public key as Base64.
    TheSettings.TestKey = ToWide(Base64(std::string(reinterpret_cast<const char*>(Key().pub.data()), 32)));
    const update::KeyList keys = update::UpdateKeys();
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.back(), Key().pub);  // trusted for the loopback address
    // TestKey is still set here; the address alone has changed, and that must be enough to take
    // the key out of the list.
    TheSettings.Url = L"https://example.org/update.json";
    for (const update::PublicKey& key : update::UpdateKeys()) EXPECT_NE(key, Key().pub);
    ResetSettings();

    struct Case {
        update::VersionNumbers numbers;
        bool newer;
    } cases[] = {{{1, 4, 2}, false}, {{1, 4, 2, 0}, false}, {{1, 4}, false}, {{1, 4, 3}, true}, {{1, 5}, true},
                 {{1, 4, 1, 9}, false}, {{2, 0}, true}};
    for (const Case& c : cases) {
        update::Manifest m;
        m.numbers = c.numbers;
        EXPECT_EQ(m.IsNewer(), c.newer) << ToUtf8(plugins::VersionText(c.numbers));
    }
}
