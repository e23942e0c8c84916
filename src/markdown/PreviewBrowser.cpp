// The page protocol's message writers and the flat JSON reader.
#include "markdown/PreviewBrowser.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>

namespace preview {

// Writes the preview's commands to the page as JSON text and picks single members out of the JSON
// that comes back. A writer opens the object with its "t" kind, appends further members with a
// leading comma and adds the closing brace last, so that order of calls must hold. The reader
// builds no tree: JsonField scans from the first brace at every lookup and returns text, which
// JsonUnsigned, JsonInt and JsonNumber turn into numbers. No state is kept between calls.
void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (char ch : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the test for
        // control characters below; as unsigned values they fall through to the plain copy.
        const auto byte = static_cast<unsigned char>(ch);
        switch (byte) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            if (byte < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", byte);
                out += escape;
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

namespace {

// Writes {"t":"<kind>" and leaves the object open for its members.
std::string Begin(std::string_view kind) {
    std::string out = "{\"t\":";
    AppendJsonString(out, kind);
    return out;
}

// The comma needs no condition because Begin has already written the "t" member. The name goes out
// unescaped, so it must be plain text such as the literals used here.
void Member(std::string& out, std::string_view name) {
    out += ",\"";
    out += name;
    out += "\":";
}

void NumberMember(std::string& out, std::string_view name, double value) {
    Member(out, name);
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    out += text;
}

void StringMember(std::string& out, std::string_view name, std::string_view value) {
    Member(out, name);
    AppendJsonString(out, value);
}

void BoolMember(std::string& out, std::string_view name, bool value) {
    Member(out, name);
    out += value ? "true" : "false";
}

}  // namespace

std::string CssMessage(std::string_view css) {
    std::string out = Begin("css");
    StringMember(out, "css", css);
    return out + '}';
}

std::string ContentMessage(uint64_t seq, const Content& content, std::string_view base) {
    std::string out = Begin("content");
    // The 160 extra bytes are for the member names, numbers and punctuation. Escapes in the texts
    // can still make the string grow beyond the reservation.
    out.reserve(content.html.size() + content.title.size() + base.size() + 160);
    Member(out, "seq");
    // Written as an integer, not through NumberMember: a double would lose exactness above 2^53,
    // and the page's echo is compared for equality.
    out += std::to_string(seq);
    BoolMember(out, "newDoc", content.newDoc);
    BoolMember(out, "follow", content.follow);
    NumberMember(out, "line", content.line);
    NumberMember(out, "end", content.end);
    StringMember(out, "base", base);
    StringMember(out, "title", content.title);
    StringMember(out, "html", content.html);
    return out + '}';
}

std::string ScrollMessage(double line, double end) {
    std::string out = Begin("scroll");
    NumberMember(out, "line", line);
    NumberMember(out, "end", end);
    return out + '}';
}

std::string AnchorMessage(std::string_view id) {
    std::string out = Begin("anchor");
    StringMember(out, "id", id);
    return out + '}';
}

std::string CopyMessage() { return Begin("copy") + '}'; }

std::string SelectAllMessage() { return Begin("selectAll") + '}'; }

std::string ExportMessage(int32_t id, std::string_view html) {
    std::string out = Begin("export");
    Member(out, "id");
    out += std::to_string(id);
    StringMember(out, "html", html);
    return out + '}';
}

namespace {

int HexDigit(wchar_t ch) {
    if (ch >= L'0' && ch <= L'9') return ch - L'0';
    if (ch >= L'a' && ch <= L'f') return ch - L'a' + 10;
    if (ch >= L'A' && ch <= L'F') return ch - L'A' + 10;
    return -1;
}

// Reads a string whose opening quote is at pos; leaves pos after the closing quote (or at the end).
std::wstring ReadString(std::wstring_view json, size_t& pos) {
    std::wstring out;
    ++pos;
    while (pos < json.size()) {
        const wchar_t ch = json[pos++];
        if (ch == L'"') return out;
        // A backslash that is the last character of the text is dropped; the loop then ends and
        // what was gathered so far is returned.
        if (ch != L'\\' || pos >= json.size()) {
            if (ch != L'\\') out += ch;
            continue;
        }
        const wchar_t escaped = json[pos++];
        switch (escaped) {
        case L'b': out += L'\b'; break;
        case L'f': out += L'\f'; break;
        case L'n': out += L'\n'; break;
        case L'r': out += L'\r'; break;
        case L't': out += L'\t'; break;
        case L'u':
            if (json.size() - pos >= 4) {
                unsigned value = 0;
                for (size_t i = 0; i < 4; ++i) {
                    const int digit = HexDigit(json[pos + i]);
                    if (digit < 0) break;
                    value = value * 16 + static_cast<unsigned>(digit);
                }
                out += static_cast<wchar_t>(value);
                pos += 4;
            } else {
                out += L'u';
            }
            break;
        default: out += escaped;
        }
    }
    return out;
}

}  // namespace

std::wstring JsonField(std::wstring_view json, std::wstring_view key) {
    size_t pos = json.find(L'{');
    if (pos == std::wstring_view::npos) return {};
    ++pos;
    for (;;) {
        pos = json.find_first_of(L"\"}", pos);
        if (pos == std::wstring_view::npos || json[pos] == L'}') return {};
        const std::wstring name = ReadString(json, pos);
        pos = json.find(L':', pos);
        if (pos == std::wstring_view::npos) return {};
        ++pos;
        while (pos < json.size() && (json[pos] == L' ' || json[pos] == L'\t' || json[pos] == L'\r' || json[pos] == L'\n'))
            ++pos;
        std::wstring value;
        if (pos < json.size() && json[pos] == L'"') {
            // A value is read in full even when its name isn't the wanted one, so that commas and
            // braces inside a string aren't taken for separators.
            value = ReadString(json, pos);
        } else {
            // For {"seq":12,"line":3} the value of seq stops at the comma and gives "12". With no
            // delimiter left, min turns npos into the end of the text.
            const size_t stop = std::min(json.find_first_of(L",}", pos), json.size());
            value.assign(json.substr(pos, stop - pos));
            pos = stop;
        }
        // With duplicate names the first one wins.
        if (name == key) return value;
        pos = json.find_first_of(L",}", pos);
        if (pos == std::wstring_view::npos || json[pos] == L'}') return {};
        ++pos;
    }
}

uint64_t JsonUnsigned(std::wstring_view value) {
    // The view need not end in a null character, which wcstoull relies on, hence the copy; the two
    // functions below do the same.
    const std::wstring text(value);
    return std::wcstoull(text.c_str(), nullptr, 10);
}

int32_t JsonInt(std::wstring_view value) {
    const std::wstring text(value);
    return static_cast<int32_t>(std::wcstol(text.c_str(), nullptr, 10));
}

double JsonNumber(std::wstring_view value) {
    const std::wstring text(value);
    return std::wcstod(text.c_str(), nullptr);
}

}  // namespace preview
