/*
 * Fetches the signed plugin catalogue, turns it into entries, and downloads a chosen entry's
 * package, holding it to what that entry states. Fetch passes the body to ReadCatalogue, which
 * opens the signature before it parses any JSON; Download then checks size, hash and contents in
 * that order. Both gather the body in a CappedBody, whose overflow stops the transfer just as a
 * cancel does, so response.stopped means a cancel only when overflow is false. Entries and
 * packages reach the caller's variables only after every check has passed.
 */
#include "plugins/Catalogue.h"

#include <algorithm>

#include "base/Http.h"
#include "base/Json.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "plugins/PluginPackage.h"

namespace plugins {

namespace {

std::wstring Unreadable() { return Tr(L"The plugin catalogue (plugins.json) can't be read."); }

std::wstring NotTheNamedPlugin() {
    return Tr(L"The download isn't the plugin Orvane's catalogue names, so it wasn't used. Try again later.");
}

std::wstring StatusMessage(int status) {
    return FillMessage(Tr(L"Orvane's website answered with HTTP status {0}."), std::to_wstring(status));
}

// 0 to 200 written as an integer: no fraction, no exponent, no string.
bool ReadCount(const json::Value& value, int32_t& out) {
    // The range is tested on the wide value, before the cast to 32 bits could change it.
    if (!value.IsInt() || value.integer < 0 || value.integer > 200) return false;
    out = static_cast<int32_t>(value.integer);
    return true;
}

// The request of both transfers: the first time-out at its default, the wait for the answer one minute.
http::Request GetRequest(const std::wstring& url) {
    http::Request request;
    request.url = url;
    request.method = L"GET";
    request.responseTimeout = 60000;
    return request;
}

// Collects a body up to the cap; a piece that would pass it marks the overflow and stops the transfer.
struct CappedBody {
    size_t cap;
    std::string text;
    bool overflow = false;
    http::Sink Sink() {
        // The sink holds a pointer to this body, so the body must stay in place until the transfer
        // has ended.
        return [this](std::string_view piece) {
            // The text never grows past cap, so the subtraction can't wrap. With a cap of 10 and 8
            // bytes held, a piece of 3 exceeds the 2 left and is dropped whole.
            if (piece.size() > cap - text.size()) {
                overflow = true;
                return false;
            }
            text.append(piece);
            return true;
        };
    }
};

}  // namespace

bool ReadCatalogue(std::string_view text, const update::KeyList& keys, std::vector<Entry>& entries,
                   std::wstring& error) {
    error.clear();
    std::string manifest;
    // Only the text OpenSigned yields for a good signature is parsed below; each other outcome
    // returns first and leaves entries as it was.
    switch (update::OpenSigned(text, keys, manifest)) {
        case update::kSignedGood: break;
        case update::kSignedNewer:
            error = Tr(L"The plugin catalogue is in a newer form than this Orvane reads. A newer Orvane reads it.");
            return false;
        case update::kSignedUntrusted:
            error = Tr(L"The plugin catalogue isn't signed with Orvane's key, so it may not come from Orvane's "
                       L"makers. Nothing was installed.");
            return false;
        default: error = Unreadable(); return false;
    }
    const std::optional<json::Value> root = json::Parser(manifest).Parse();
    // The product name is checked so that another kind of document signed with the same key isn't
    // read as a catalogue.
    if (!root || !root->IsObject() || !root->Get("product").IsString() || root->Get("product").text != "Orvane plugins" ||
        !root->Get("plugins").IsArray()) {
        error = Unreadable();
        return false;
    }
    std::vector<Entry> taken;
    const json::Value& list = root->Get("plugins");
    // The limit counts accepted entries, so skipped elements don't use it up.
    for (size_t i = 0; i < list.Size() && taken.size() < kCatalogueEntries; ++i) {
        const json::Value& element = list.At(i);
        Entry entry;
        std::wstring ignored;
        // An element that doesn't read properly is left out and the rest of the catalogue stays
        // usable.
        if (!ReadManifest(element, entry.manifest, ignored)) continue;
        // When an id occurs twice, the first accepted entry wins.
        if (FindEntry(taken, entry.manifest.id)) continue;
        const json::Value& code = element.Get("code");
        if (!code.IsBool()) continue;
        entry.code = code.boolean;
        if (!ReadCount(element.Get("themes"), entry.themes) || !ReadCount(element.Get("clips"), entry.clips) ||
            !ReadCount(element.Get("templates"), entry.templates))
            continue;
        if (!update::ReadPackage(element.Get("package"), entry.package, kPackageDownloadLimit)) continue;
        taken.push_back(std::move(entry));
    }
    entries = std::move(taken);
    return true;
}

// The pointer leads into the vector and is valid only until that vector changes.
const Entry* FindEntry(const std::vector<Entry>& entries, std::string_view id) {
    for (const Entry& entry : entries)
        if (entry.manifest.id == id) return &entry;
    return nullptr;
}

Check Fetch(const std::wstring& address, const update::KeyList& keys, const http::Cancel* cancel) {
    Check result;
    http::Request request = GetRequest(address);
    request.headers = {{L"Accept", L"application/json"}, {L"Cache-Control", L"no-cache"}};
    CappedBody body{kCatalogueLimit};
    const http::Response response = http::Send(request, cancel, body.Sink());
    if (response.stopped && !body.overflow) {
        result.cancelled = true;
        return result;
    }
    if (response.status == 0) {
        result.error = response.error;
    } else if (response.status == 200) {
        // An overflow ends the transfer early, so it is tested before the response's own error and
        // reported as an unreadable catalogue.
        if (body.overflow) {
            result.error = Unreadable();
        } else if (!response.error.empty()) {
            // Even with status 200 an error may be set, and then the collected text isn't used.
            result.error = response.error;
        } else {
            result.ok = ReadCatalogue(body.text, keys, result.entries, result.error);
        }
    } else {
        result.error = StatusMessage(response.status);
    }
    return result;
}

bool Download(const Entry& entry, const http::Cancel* cancel, Package& out, bool& cancelled, std::wstring& error) {
    cancelled = false;
    error.clear();
    const int64_t declared = entry.package.size;
    // The declared size becomes the body's cap, so it has to be positive and within the limit
    // before the cast to size_t.
    if (declared <= 0 || declared > kPackageDownloadLimit) {
        error = NotTheNamedPlugin();
        return false;
    }
    // With the exact size as the cap, a single extra byte stops the transfer instead of being
    // stored.
    CappedBody body{static_cast<size_t>(declared)};
    const http::Response response = http::Send(GetRequest(entry.package.url), cancel, body.Sink());
    if (response.stopped && !body.overflow) {
        cancelled = true;
        return false;
    }
    if (body.overflow) {
        error = NotTheNamedPlugin();
    } else if (response.status == 0) {
        error = response.error;
    } else if (response.status == 200) {
        if (!response.error.empty()) {
            error = response.error;
        } else {
            std::string hash;
            // A body that is too short is never hashed. The hash then stays empty, as it does when
            // hashing can't start, and the test below rejects both.
            if (body.text.size() == static_cast<size_t>(declared)) {
                update::HashHolder holder;
                if (update::StartSha256(holder)) {
                    update::AddToHash(holder, body.text);
                    hash = update::FinishSha256(holder);
                }
            }
            if (hash.empty() || hash != entry.package.sha256) error = NotTheNamedPlugin();
        }
    } else {
        error = StatusMessage(response.status);
    }
    if (!error.empty()) return false;

    Package package;
    // The package is parsed only after its hash has matched, so the reader sees just the bytes the
    // catalogue describes.
    if (!ReadPackageText(body.text, package, error)) return false;
    const Contents contents = CountContents(package);
    // A matching hash doesn't show that the catalogue describes the package correctly, so id,
    // version, code flag and the three counts are compared too. One difference is enough to refuse
    // it.
    if (package.manifest.id != entry.manifest.id || package.manifest.version != entry.manifest.version ||
        contents.code != entry.code || contents.themes != entry.themes || contents.clips != entry.clips ||
        contents.templates != entry.templates) {
        error = NotTheNamedPlugin();
        return false;
    }
    out = std::move(package);
    return true;
}

}  // namespace plugins
