// The plug-in catalogue and package downloads: reading signed catalogues, the fetch and the download with
// their caps, statuses and checks, on a scripted HTTP client.
#include "plugins/Catalogue.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <functional>

#include "base/Http.h"
#include "base/Json.h"
#include "base/Text.h"
#include "plugins/PluginPackage.h"
#include "plugins/SignedSupport.h"

namespace {

using namespace signedtest;

// One catalogue element; `extra` replaces members by name.
std::string Element(const std::string& id, const std::string& version = "1.2", const std::string& extra = "",
                    int64_t size = 100, const std::string& sha = std::string(64, 'a')) {
    // The defaults make an element the reader accepts. The hash is only well formed, 64 times the
    // letter a, and matches no real package, which is enough where nothing is downloaded. The id
    // goes into the name and the package address as well, unescaped.
    std::string text = R"({"id":")" + id + R"(","name":"N )" + id + R"(","version":")" + version +
                       R"(","orvane":"1.0","code":true,"themes":1,"clips":0,"templates":0,)" +
                       R"("package":{"url":"https://example.org/p/)" + id + R"(.json","size":)" + std::to_string(size) +
                       R"(,"sha256":")" + sha + R"("})";
    // The extra text is appended as a second member of the same name, so the replacement works
    // only while the JSON reader lets the later one win. With "themes":201 the element holds
    // themes 1 and then 201, and 201 must be the value judged.
    if (!extra.empty()) text += "," + extra;
    return text + "}";
}

// The elements are joined as raw text, so a case can also pass "3" or "null" to put something
// other than an object in the array.
std::string Catalogue(const std::vector<std::string>& elements, const std::string& product = "Orvane plugins") {
    std::string text = R"({"product":")" + product + R"(","plugins":[)";
    for (size_t i = 0; i < elements.size(); ++i) text += (i ? "," : "") + elements[i];
    return text + "]}";
}

// A package text of the files.
std::string PackageText(const std::vector<std::pair<std::string, std::string>>& files) {
    // Names and contents go through WriteString because a plugin.json is itself JSON full of
    // quotes. The files keep the order given; another order would give other bytes and so another
    // hash.
    std::string text = "{\"format\":1,\"files\":{";
    for (size_t i = 0; i < files.size(); ++i) {
        if (i) text += ",";
        json::WriteString(text, files[i].first);
        text += ":";
        json::WriteString(text, files[i].second);
    }
    return text + "}}";
}

}  // namespace

// Separates two kinds of failure: a wrong product, a plugins member that is no array or broken
// JSON refuses the whole catalogue, while a bad element is dropped and its neighbours stay. That
// is why most bad elements are followed by a good one named "ok", and why a catalogue of bad
// elements alone still reads as true with no entries.
TEST(Catalogue, ReadCatalogueTakesGoodElementsInOrder) {
    const update::KeyList keys{Key().pub};
    std::vector<std::string> many;
    for (int i = 0; i < 2500; ++i) many.push_back(Element("p" + std::to_string(i)));
    struct Case {
        const char* what;
        std::string manifest;
        bool ok;
        std::vector<std::string> ids;
    } cases[] = {
        {"good", Catalogue({Element("alpha"), Element("beta")}), true, {"alpha", "beta"}},
        {"product in another case", Catalogue({Element("alpha")}, "orvane plugins"), false, {}},
        {"product with a trailing space", Catalogue({Element("alpha")}, "Orvane plugins "), false, {}},
        {"plugins no array", R"({"product":"Orvane plugins","plugins":{}})", false, {}},
        {"not JSON", "{", false, {}},
        {"themes 201", Catalogue({Element("a1", "1.2", R"("themes":201)"), Element("ok")}), true, {"ok"}},
        {"themes -1", Catalogue({Element("a1", "1.2", R"("themes":-1)"), Element("ok")}), true, {"ok"}},
        {"themes 3.0", Catalogue({Element("a1", "1.2", R"("themes":3.0)"), Element("ok")}), true, {"ok"}},
        {"themes \"3\"", Catalogue({Element("a1", "1.2", R"("themes":"3")"), Element("ok")}), true, {"ok"}},
        {"clips missing", Catalogue({Element("a1", "1.2", R"("clips":null)"), Element("ok")}), true, {"ok"}},
        {"code 1", Catalogue({Element("a1", "1.2", R"("code":1)"), Element("ok")}), true, {"ok"}},
        {"package of 3,145,729 bytes", Catalogue({Element("big", "1.2", "", 3145729), Element("max", "1.2", "", 3145728)}),
         true, {"max"}},
        {"package over http", Catalogue({Element("a1", "1.2", R"("package":{"url":"http://example.org/p","size":1,"sha256":")" + std::string(64, 'a') + "\"}"), Element("ok")}),
         true, {"ok"}},
        {"bad id", Catalogue({Element("A1"), Element("ok")}), true, {"ok"}},
        {"duplicate id, first wins", Catalogue({Element("dup", "1.0"), Element("dup", "2.0")}), true, {"dup"}},
        {"every element bad", Catalogue({Element("a1", "1.2", R"("code":"yes")"), "3", "null"}), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list starts with one blank entry and the error with old text. A refusal must leave
        // that entry in place, while a success must replace it and clear the error, so appending
        // to the list would fail the comparison of ids.
        std::vector<plugins::Entry> entries{plugins::Entry{}};
        std::wstring error = L"old";
        EXPECT_EQ(plugins::ReadCatalogue(Envelope(c.manifest), keys, entries, error), c.ok);
        if (!c.ok) {
            EXPECT_EQ(error, L"The plugin catalogue (plugins.json) can't be read.");
            EXPECT_EQ(entries.size(), 1u);  // left as it was
            continue;
        }
        EXPECT_EQ(error, L"");
        std::vector<std::string> ids;
        for (const plugins::Entry& entry : entries) ids.push_back(entry.manifest.id);
        EXPECT_EQ(ids, c.ids);
    }

    // The first of an id is kept even when a later one is newer.
    std::vector<plugins::Entry> entries;
    std::wstring error;
    // The table above compares ids only and can't tell which "dup" was kept; the version can.
    // Fatal, because entries[0] is read next.
    ASSERT_TRUE(plugins::ReadCatalogue(Envelope(Catalogue({Element("dup", "1.0"), Element("dup", "2.0")})), keys, entries, error));
    EXPECT_EQ(entries[0].manifest.versionText, L"1.0");
    EXPECT_TRUE(entries[0].code);
    EXPECT_EQ(entries[0].themes, 1);
    EXPECT_EQ(entries[0].package.size, 100);
    ASSERT_NE(plugins::FindEntry(entries, "dup"), nullptr);
    // Ids are matched by exact case.
    EXPECT_EQ(plugins::FindEntry(entries, "DUP"), nullptr);

    // 2500 good elements give the first 2000.
    ASSERT_TRUE(plugins::ReadCatalogue(Envelope(Catalogue(many)), keys, entries, error));
    // The ids run from p0 to p2499, so keeping the first 2000 in order makes p1999 the last. A cap
    // that kept the newest or sorted by text would end on another id.
    ASSERT_EQ(entries.size(), 2000u);
    EXPECT_EQ(entries.back().manifest.id, "p1999");

    // The envelope: unsigned by a trusted key, newer, unreadable.
    EXPECT_FALSE(plugins::ReadCatalogue(Envelope(Catalogue({})), update::KeyList{}, entries, error));
    EXPECT_EQ(error, L"The plugin catalogue isn't signed with Orvane's key, so it may not come from Orvane's makers. "
                     L"Nothing was installed.");
    // This text has no signature at all, yet the answer speaks of a newer form: the format has to
    // be judged before the signature, or the message would blame the key.
    EXPECT_FALSE(plugins::ReadCatalogue("{\"format\":2}", keys, entries, error));
    EXPECT_EQ(error, L"The plugin catalogue is in a newer form than this Orvane reads. A newer Orvane reads it.");
    EXPECT_FALSE(plugins::ReadCatalogue("plugins", keys, entries, error));
    EXPECT_EQ(error, L"The plugin catalogue (plugins.json) can't be read.");
    // None of the three refusals may touch the list, which still holds the 2000 entries read
    // before them.
    EXPECT_EQ(entries.size(), 2000u);
}

TEST(Catalogue, FetchCapsTheReplyAndReadsStatuses) {
    const update::KeyList keys{Key().pub};
    // One server object serves every fetch in this test and keeps its fields between them, so each
    // part sets or clears what the part before left behind. Its seen member is read after a call
    // to check the request that was sent.
    FakeServer server;
    const std::string good = Envelope(Catalogue({Element("alpha")}));

    // The request.
    server.body = good;
    plugins::Check check = plugins::Fetch(L"https://example.org/orvane/plugins.json", keys, nullptr);
    EXPECT_TRUE(check.ok);
    EXPECT_EQ(check.error, L"");
    ASSERT_EQ(check.entries.size(), 1u);
    EXPECT_EQ(server.seen.method, L"GET");
    EXPECT_EQ(server.seen.url, L"https://example.org/orvane/plugins.json");
    EXPECT_EQ(server.seen.headers, (std::vector<std::pair<std::wstring, std::wstring>>{
                                       {L"Accept", L"application/json"}, {L"Cache-Control", L"no-cache"}}));
    EXPECT_EQ(server.seen.timeout, 30000);
    EXPECT_EQ(server.seen.responseTimeout, 60000);
    EXPECT_TRUE(server.seen.body.empty());

    // Exactly 1 MiB is read (blanks after the envelope are allowed JSON); one byte more is refused before
    // the signature is looked at, so a bad signature does not show.
    server.body = good + std::string(plugins::kCatalogueLimit - good.size(), ' ');
    // The filler is the limit minus the envelope's length, which needs the envelope to be the
    // shorter of the two. Blanks after it change the size of the reply but not what was signed.
    check = plugins::Fetch(L"https://example.org/c", keys, nullptr);
    EXPECT_TRUE(check.ok) << ToUtf8(check.error);
    server.body += " ";
    check = plugins::Fetch(L"https://example.org/c", update::KeyList{}, nullptr);
    EXPECT_FALSE(check.ok);
    EXPECT_FALSE(check.cancelled);
    EXPECT_EQ(check.error, L"The plugin catalogue (plugins.json) can't be read.");

    // A status other than 200 is refused even when it isn't an HTTP error, as with 204 and 304. A
    // client error is passed on word for word, and it wins over status 200, since a connection can
    // break after the status has come.
    struct Case {
        int status;
        std::wstring clientError;
        std::wstring error;
    } cases[] = {
        {204, L"", L"Orvane's website answered with HTTP status 204."},
        {304, L"", L"Orvane's website answered with HTTP status 304."},
        {404, L"", L"Orvane's website answered with HTTP status 404."},
        {0, L"The server name could not be resolved.", L"The server name could not be resolved."},
        {200, L"The connection was reset.", L"The connection was reset."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        server.status = c.status;
        server.error = c.clientError;
        // The body is a valid signed catalogue in every case, so only the status or the client
        // error can be the cause of a refusal.
        server.body = good;
        check = plugins::Fetch(L"https://example.org/c", keys, nullptr);
        EXPECT_FALSE(check.ok);
        EXPECT_FALSE(check.cancelled);
        EXPECT_EQ(check.error, c.error);
        EXPECT_TRUE(check.entries.empty());
    }

    // Cancelled while the reply arrives.
    server.status = 200;
    // The last case left "The connection was reset." here, which would fail the fetch before the
    // cancel was put to the test.
    server.error.clear();
    server.piece = 16;
    http::Cancel cancel;
    // Nothing happens while the position is 0, so the cancel falls inside the reply and not before
    // it. A cancelled fetch is neither ok nor an error: the flag is set and the text stays empty.
    server.beforePiece = [&](size_t at) {
        if (at > 0) cancel.Abort();
    };
    check = plugins::Fetch(L"https://example.org/c", keys, &cancel);
    EXPECT_TRUE(check.cancelled);
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.error, L"");
}

// The size and hash must match the entry, and then the package's own id, version and contents must
// match it too. Either kind of mismatch gives the same sentence M, so the trace text is what names
// a failing case.
TEST(Catalogue, DownloadChecksSizeHashAndWhatThePackageIs) {
    const std::string description = R"({"id":"word-count","name":"Word Count","version":"1.2","orvane":"1.0"})";
    const std::vector<std::pair<std::string, std::string>> files{
        {"plugin.json", description}, {"main.lua", "print(1)"}, {"themes/dark.ini", "[Theme]\n"}};
    const std::string good = PackageText(files);
    const std::wstring M = L"The download isn't the plugin Orvane's catalogue names, so it wasn't used. Try again later.";

    // Builds the entry that fits a given text: size and hash are computed from it, while the id,
    // the version, the code flag and the single theme are fixed to agree with the files above.
    // Given the served text, it leaves only the contents to disagree; given another text, the
    // bytes themselves disagree.
    auto entryFor = [](const std::string& text) {
        plugins::Entry entry;
        entry.manifest.id = "word-count";
        entry.manifest.version = {1, 2};
        entry.code = true;
        entry.themes = 1;
        entry.package.url = L"https://example.org/p/word-count.json";
        entry.package.size = static_cast<int64_t>(text.size());
        entry.package.sha256 = Sha256(text);
        return entry;
    };
    auto other = [&](std::vector<std::pair<std::string, std::string>> changed) { return PackageText(changed); };

    FakeServer server;
    // The three byte cases keep the entry of the good text. The added blank would still be valid
    // JSON, so only the size or hash can refuse it; changing the first brace to a bracket keeps
    // the length, so there the size can't help. Version 1.2.0 is refused for 1.2, which shows that
    // the versions must agree in their parts and not just in rank.
    struct Case {
        const char* what;
        std::string served;
        plugins::Entry entry;
        int status;
        std::wstring error;  // empty: the download is good
    } cases[] = {
        {"good", good, entryFor(good), 200, L""},
        {"one byte longer", good + " ", entryFor(good), 200, M},
        {"one byte shorter", good.substr(0, good.size() - 1), entryFor(good), 200, M},
        {"one byte changed", "[" + good.substr(1), entryFor(good), 200, M},
        {"version 1.2.0 for 1.2",
         other({{"plugin.json", ReplaceAll(description, std::string("\"1.2\""), std::string("\"1.2.0\""))},
                {"main.lua", "print(1)"}, {"themes/dark.ini", "[Theme]\n"}}),
         {}, 200, M},
        {"an uncounted theme",
         other({{"plugin.json", description}, {"main.lua", "print(1)"}, {"themes/dark.ini", "[Theme]\n"},
                {"themes/light.ini", "[Theme]\n"}}),
         {}, 200, M},
        {"another id",
         other({{"plugin.json", ReplaceAll(description, std::string("word-count"), std::string("char-count"))},
                {"main.lua", "print(1)"}, {"themes/dark.ini", "[Theme]\n"}}),
         {}, 200, M},
        {"not a package", "{\"format\":1}", {}, 200, L"*"},
        {"status 304", good, entryFor(good), 304, L"Orvane's website answered with HTTP status 304."},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case written with {} has an empty id and gets an entry computed from what it serves.
        // Its size and hash then fit, and the refusal has to come from reading the package.
        if (c.entry.manifest.id.empty()) c.entry = entryFor(c.served);
        server.status = c.status;
        server.body = c.served;
        plugins::Package package;
        package.manifest.id = "before";
        // cancelled starts as true and must come back false on success and failure alike, although
        // no Cancel is passed.
        bool cancelled = true;
        std::wstring error = L"old";
        const bool ok = plugins::Download(c.entry, nullptr, package, cancelled, error);
        EXPECT_FALSE(cancelled);
        EXPECT_EQ(server.seen.method, L"GET");
        EXPECT_EQ(server.seen.url, L"https://example.org/p/word-count.json");
        // Unlike the catalogue request, the package request carries no headers of its own.
        EXPECT_TRUE(server.seen.headers.empty());
        EXPECT_EQ(server.seen.responseTimeout, 60000);
        if (c.error.empty()) {
            EXPECT_TRUE(ok) << ToUtf8(error);
            EXPECT_EQ(package.manifest.id, "word-count");
            EXPECT_EQ(package.files.size(), 3u);
            continue;
        }
        EXPECT_FALSE(ok);
        // A refused download must leave the caller's package as it was, so it may be filled only
        // after the last check has passed.
        EXPECT_EQ(package.manifest.id, "before");
        // The star stands for any text that isn't empty: the wording for an unreadable package
        // isn't fixed by this test.
        if (c.error == L"*")
            EXPECT_FALSE(error.empty());
        else
            EXPECT_EQ(error, c.error);
    }

    // Cancelled while it arrives: no error text.
    server.status = 200;
    // The loop ended on status 304 and its body, so both are set again; otherwise the status would
    // be refused before the cancel mattered.
    server.body = good;
    server.piece = 8;
    http::Cancel cancel;
    // Waits until the position reaches 16, twice the piece length, so part of the package has been
    // delivered when the cancel comes.
    server.beforePiece = [&](size_t at) {
        if (at >= 16) cancel.Abort();
    };
    plugins::Package package;
    bool cancelled = false;
    std::wstring error = L"old";
    // The entry fits the served text exactly, so the cancel is the only reason left for a false
    // result. cancelled and error start with the opposite of what is expected, which proves that
    // Download writes both.
    EXPECT_FALSE(plugins::Download(entryFor(good), &cancel, package, cancelled, error));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(error, L"");
}
