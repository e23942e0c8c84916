#include "text/Base64.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "base/Translate.h"
#include "text/Codecs.h"
#include "text/Transform.h"

namespace ted {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a character of the standard or the URL-safe alphabet, or -1.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string Base64Encode(std::string_view bytes) {
    // Written in place, two characters at a time from a table of every 12 bits: a text of tens of MB is
    // encoded at about the speed memory is read.
    static const auto pairs = [] {
        std::array<char, 2 * 4096> table{};
        for (unsigned v = 0; v < 4096; ++v) {
            table[2 * v] = kAlphabet[v >> 6];
            table[2 * v + 1] = kAlphabet[v & 0x3F];
        }
        return table;
    }();
    std::string out((bytes.size() + 2) / 3 * 4, '=');
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    char* to = out.data();
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3, to += 4) {
        const uint32_t group = uint32_t{in[i]} << 16 | uint32_t{in[i + 1]} << 8 | in[i + 2];
        std::memcpy(to, &pairs[2 * (group >> 12)], 2);
        std::memcpy(to + 2, &pairs[2 * (group & 0xFFF)], 2);
    }
    const size_t left = bytes.size() - i;
    if (left > 0) {
        uint32_t group = uint32_t{in[i]} << 16;
        if (left == 2) group |= uint32_t{in[i + 1]} << 8;
        to[0] = kAlphabet[group >> 18];
        to[1] = kAlphabet[(group >> 12) & 0x3F];
        if (left == 2) to[2] = kAlphabet[(group >> 6) & 0x3F];
    }
    return out;
}

bool Base64Decode(std::string& text) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    uint32_t bits = 0;
    int waiting = 0;
    for (const char c : text) {
        if (IsBlank(c) || c == '=') continue;  // padding may be missing or stand anywhere
        const int value = Base64Value(c);
        if (value < 0) {
            Notify(Tr(L"The text is not valid Base64."));
            return false;
        }
        bits = (bits << 6) | static_cast<uint32_t>(value);
        waiting += 6;
        if (waiting >= 8) {
            waiting -= 8;
            out += static_cast<char>((bits >> waiting) & 0xFF);
        }
    }
    // Fewer than 8 bits left over are dropped.
    text = std::move(out);
    return true;
}

bool HexDecode(std::string& text) {
    std::string out;
    out.reserve(text.size() / 2);
    int half = -1;  // the first digit of a byte, while it waits for the second
    bool valid = true;
    for (size_t i = 0; valid && i < text.size(); ++i) {
        const char c = text[i];
        if (half < 0 && c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
            ++i;
            continue;
        }
        if (const int digit = HexDigitValue(c); digit >= 0) {
            if (half < 0) {
                half = digit;
            } else {
                out += static_cast<char>(half * 16 + digit);
                half = -1;
            }
            continue;
        }
        valid = IsBlank(c) || c == ',' || c == '-' || c == ':';
    }
    if (!valid || half >= 0) {
        Notify(Tr(L"The text is not valid hexadecimal."));
        return false;
    }
    text = std::move(out);
    return true;
}

}  // namespace ted
