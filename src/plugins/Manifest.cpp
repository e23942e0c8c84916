/*
 * Reads a plug-in's plugin.json, checks it key by key and compares the version range it states
 * with the program's version. ReadManifestText takes the file's text, drops a byte-order mark,
 * parses it, refuses repeated keys and hands the object to ReadManifest, which gives out a result
 * only once each key has passed. Failures come back as a translated message in `error`. The id and
 * UTF-8 checks and the text helpers stand alone, and none of the functions keeps state of its own
 * between calls.
 */
#include "plugins/Manifest.h"

#include <optional>

#include "base/Json.h"
#include "base/Text.h"
#include "base/Translate.h"

namespace plugins {

namespace {

bool HasLineBreakOrTab(std::wstring_view text) {
    return text.find_first_of(L"\r\n\t") != std::wstring_view::npos;
}

std::wstring KeyError(const char* key) {
    return FillMessage(Tr(L"plugin.json's \"{0}\" is missing or isn't what it should be."), ToWide(key));
}

// "orvaneMax": one to six digits alone give the one-number version, else a version text.
std::optional<VersionNumbers> ReadNewest(std::string_view text) {
    // Six digits at most keep the value at or below 999999, so it can't overflow. "2" gives {2},
    // while "1.4" and an empty text go on to ParseVersion.
    if (!text.empty() && text.size() <= 6 && text.find_first_not_of("0123456789") == std::string_view::npos) {
        int32_t value = 0;
        for (char c : text) value = value * 10 + (c - '0');
        return VersionNumbers{value};
    }
    return update::ParseVersion(text);
}

// The result is a view into the same text, so the caller's text must outlive its use.
std::string_view WithoutBom(std::string_view text) {
    if (text.size() > 2 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

}  // namespace

std::wstring Utf8ToWide(std::string_view utf8) {
    return ToWide(utf8);
}

std::string WideToUtf8(std::wstring_view wide) {
    return ToUtf8(wide);
}

std::wstring FillMessage(std::wstring_view message, std::wstring_view first, std::wstring_view second) {
    // Both places are found in the message before anything is filled in, and the arguments are
    // never searched: "{0} of {1}" with "a{1}" and "b" gives "a{1} of b". A missing placeholder is
    // npos, which i never reaches.
    const size_t zero = message.find(L"{0}");
    const size_t one = message.find(L"{1}");
    std::wstring out;
    out.reserve(message.size() + first.size() + second.size());
    for (size_t i = 0; i < message.size();) {
        if (i == zero) {
            out += first;
            i += 3;
        } else if (i == one) {
            out += second;
            i += 3;
        } else {
            out += message[i++];
        }
    }
    return out;
}

std::wstring ShownName(std::string_view utf8) {
    std::wstring out;
    for (wchar_t c : Utf8ToWide(utf8)) {
        // A line feed inside "a\nb" comes out as the four characters \x0A.
        if (c < 0x20 || c == 0x7F) out += Sprintf(L"\\x%02X", static_cast<unsigned>(c));
        else out += c;
    }
    return out;
}

bool IsUtf8Text(std::string_view bytes) {
    // Strict: no stray or cut sequences, no overlong forms, no encoded surrogates, nothing above U+10FFFF.
    for (size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0) return false;
        if (b < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        uint32_t cp = 0, lowest = 0;
        // C0 and C1 could only begin overlong two-byte forms, and bytes from F5 up only code
        // points above U+10FFFF, so they fall to the last branch with stray continuation bytes.
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2, cp = b & 0x1F, lowest = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3, cp = b & 0x0F, lowest = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4, cp = b & 0x07, lowest = 0x10000;
        } else {
            return false;
        }
        // Checked before the inner loop, which would otherwise read past the end of a cut
        // sequence.
        if (i + length > bytes.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (c & 0x3F);
        }
        // The lead byte alone doesn't settle these: E0 80 80 decodes to 0, below 0x800, ED A0 80
        // to the surrogate D800, and F4 90 80 80 to 0x110000.
        if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

bool IsPluginId(std::string_view id) {
    if (id.size() < 2 || id.size() > 40) return false;
    if (id.front() < 'a' || id.front() > 'z' || id.back() == '-') return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    // The id names the plug-in's folder, and Windows takes these names for devices.
    for (std::string_view device : {"con", "prn", "aux", "nul", "conin$", "conout$"})
        if (id == device) return false;
    if (id.size() == 4 && (id.substr(0, 3) == "com" || id.substr(0, 3) == "lpt") && id[3] >= '0' && id[3] <= '9')
        return false;
    return true;
}

bool ReadManifest(const json::Value& value, Manifest& out, std::wstring& error) {
    if (!value.IsObject()) {
        error = Tr(L"plugin.json can't be read.");
        return false;
    }
    // Filled apart from `out`, so a failure at a late key leaves the caller's manifest untouched.
    Manifest m;
    // A needed key: a string, or it fails.
    auto needed = [&](const char* key) -> const json::String* {
        // The returned pointer is into `value`, which must stay alive while the fields are copied.
        const json::Value& v = value.Get(key);
        return v.IsString() ? &v.text : nullptr;
    };
    // An optional key: absent is fine, anything but a string fails.
    auto optional = [&](const char* key, bool& bad) -> const json::String* {
        const json::Value& v = value.Get(key);
        // Set on each call, so a result from an earlier key can't leak into the next one's check.
        bad = !v.IsString() && value.Has(key);
        return v.IsString() ? &v.text : nullptr;
    };
    auto fail = [&](const char* key) {
        error = KeyError(key);
        return false;
    };

    const json::String* id = needed("id");
    if (!id || !IsPluginId(*id)) return fail("id");
    m.id = *id;

    const json::String* name = needed("name");
    if (!name) return fail("name");
    m.name = Utf8ToWide(*name);
    // Lengths are counted in UTF-16 units after conversion, so a character outside the basic plane
    // counts as two of the 80.
    if (m.name.empty() || m.name.size() > 80 || HasLineBreakOrTab(m.name)) return fail("name");

    const json::String* version = needed("version");
    std::optional<VersionNumbers> numbers = version ? update::ParseVersion(*version) : std::nullopt;
    if (!numbers) return fail("version");
    m.versionText = Utf8ToWide(*version);
    m.version = *numbers;

    bool bad = false;
    if (const json::String* author = optional("author", bad)) {
        m.author = Utf8ToWide(*author);
        if (m.author.size() > 80 || HasLineBreakOrTab(m.author)) return fail("author");
    } else if (bad) {
        return fail("author");
    }

    if (const json::String* description = optional("description", bad)) {
        m.description = Utf8ToWide(*description);
        if (m.description.size() > 500) return fail("description");
    } else if (bad) {
        return fail("description");
    }

    const json::String* oldest = needed("orvane");
    numbers = oldest ? update::ParseVersion(*oldest) : std::nullopt;
    if (!numbers) return fail("orvane");
    m.oldest = *numbers;

    if (const json::String* newest = optional("orvaneMax", bad)) {
        // An absent key leaves `newest` empty, which Incompatibility reads as no upper limit.
        numbers = ReadNewest(*newest);
        if (!numbers) return fail("orvaneMax");
        m.newest = *numbers;
    } else if (bad) {
        return fail("orvaneMax");
    }

    out = std::move(m);
    return true;
}

bool ReadManifestText(std::string_view text, Manifest& out, std::wstring& error) {
    json::Parser parser(WithoutBom(text));
    const std::optional<json::Value> value = parser.Parse();
    if (!value) {
        error = Tr(L"plugin.json can't be read.");
        return false;
    }
    // A key given twice would be read one way here and perhaps another way elsewhere: the question
    // before installing could name another plug-in than the one that is installed.
    if (const std::optional<std::string>& repeated = parser.RepeatedName()) {
        error = FillMessage(Tr(L"plugin.json has the key \"{0}\" more than once."), ShownName(*repeated));
        return false;
    }
    return ReadManifest(*value, out, error);
}

std::wstring VersionText(const VersionNumbers& numbers) {
    std::wstring text;
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (i) text += L'.';
        text += std::to_wstring(numbers[i]);
    }
    return text;
}

std::wstring Incompatibility(const Manifest& manifest, const VersionNumbers& program) {
    if (update::CompareVersions(program, manifest.oldest) < 0)
        return FillMessage(Tr(L"It needs Orvane {0} or newer."), VersionText(manifest.oldest));
    if (!manifest.newest.empty()) {
        // The program's version is cut to as many numbers as the limit has: with a limit of 1.4,
        // program 1.4.2 becomes 1.4 and fits, while 1.5.0 becomes 1.5 and doesn't. Without the
        // cut, 1.4.2 would count as newer than 1.4. A shorter program version is padded with
        // zeros.
        VersionNumbers cut = program;
        cut.resize(manifest.newest.size(), 0);
        if (update::CompareVersions(cut, manifest.newest) > 0)
            return FillMessage(Tr(L"It works with Orvane {0} at most."), VersionText(manifest.newest));
    }
    return {};
}

}  // namespace plugins
