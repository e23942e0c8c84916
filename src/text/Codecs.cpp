/*
 * Each converter here walks its input once from front to back and builds a new string, holding no
 * state between calls. Decoders work by lookahead: at a marker byte ("%", "&", "\" or "=") they
 * check that what follows is complete, then append the decoded bytes and move the index past the
 * sequence. Bytes that start no sequence are copied as they are. Decoded output is never scanned
 * again, so one call removes one level of encoding. HexDigitValue is the shared test for hex
 * digits, and the small helpers above the public functions write or read digit groups.
 */
#include "text/Codecs.h"

#include <cstdint>
#include <cstdlib>

#include "base/Text.h"

namespace ted {
namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr char kLowerHex[] = "0123456789abcdef";

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// The byte comes in unsigned so that the shift gives an index of 0 to 15; a negative char would
// index outside the digit table. The caller picks the letter case through the table.
void AppendHexByte(std::string& out, unsigned char byte, const char* digits) {
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
}

// "\u" and four upper-case hex digits.
void AppendUnitEscape(std::string& out, uint32_t unit) {
    out += "\\u";
    // Takes the digits from the highest down: 0x20AC gives 2, 0, A, C. Bits above the sixteenth
    // would be dropped, so callers split larger code points into surrogates first.
    for (int shift = 12; shift >= 0; shift -= 4) out += kUpperHex[(unit >> shift) & 0x0F];
}

// The named character references HTML decoding knows, with their code points.
struct NamedReference {
    std::string_view name;
    uint32_t codePoint;
};
constexpr NamedReference kNamedReferences[] = {
    {"amp", 38},      {"lt", 60},       {"gt", 62},      {"quot", 34},    {"apos", 39},    {"nbsp", 160},
    {"copy", 169},    {"reg", 174},     {"trade", 8482}, {"hellip", 8230}, {"mdash", 8212}, {"ndash", 8211},
    {"lsquo", 8216},  {"rsquo", 8217},  {"ldquo", 8220}, {"rdquo", 8221}, {"laquo", 171},  {"raquo", 187},
    {"euro", 8364},   {"pound", 163},   {"yen", 165},    {"cent", 162},   {"sect", 167},   {"deg", 176},
    {"plusmn", 177},  {"times", 215},   {"divide", 247}, {"middot", 183}, {"para", 182},   {"bull", 8226},
    {"micro", 181},   {"frac12", 189},  {"frac14", 188}, {"frac34", 190}, {"iexcl", 161},  {"iquest", 191},
    {"szlig", 223},   {"auml", 228},    {"ouml", 246},   {"uuml", 252},   {"Auml", 196},   {"Ouml", 214},
    {"Uuml", 220},    {"eacute", 233},  {"egrave", 232}, {"agrave", 224}, {"aacute", 225}, {"ccedil", 231},
    {"ntilde", 241},  {"larr", 8592},   {"rarr", 8594},  {"uarr", 8593},  {"darr", 8595},  {"hearts", 9829},
    {"infin", 8734},  {"ne", 8800},     {"le", 8804},    {"ge", 8805},    {"alpha", 945},  {"beta", 946},
    {"gamma", 947},   {"delta", 948},   {"pi", 960},     {"sigma", 963},  {"omega", 969},  {"shy", 173},
};

// The code point a reference name (the bytes between "&" and ";") stands for; 0 for none. Numbers
// are read as strtoul reads them, into 32 bits, so anything it does not take gives 0.
uint32_t ReferenceCodePoint(std::string_view name) {
    if (!name.empty() && name[0] == '#') {
        const bool hex = name.size() >= 2 && (name[1] == 'x' || name[1] == 'X');
        // strtoul needs a terminated string, which a view into the middle of the input is not. It
        // stops at the first byte that is no digit of the base, so "#x41" gives 65 and a bare "#"
        // gives 0.
        const std::string digits(name.substr(hex ? 2 : 1));
        return static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10));
    }
    // The comparison is exact, as letter case tells names apart: "auml" is 228 and "Auml" is 196.
    for (const NamedReference& reference : kNamedReferences)
        if (reference.name == name) return reference.codePoint;
    return 0;
}

// Reads up to `most` digits of the kind at `pos`, moving past them; the count read goes to `count`.
uint32_t ReadHexDigits(std::string_view bytes, size_t& pos, int most, int& count) {
    // Eight digits fill the 32 bits exactly, so `most` must not go above 8. Finding no digit at
    // all is not an error here: the value is 0, and `count` tells that apart from a written zero.
    uint32_t value = 0;
    count = 0;
    while (count < most && pos < bytes.size() && HexDigitValue(bytes[pos]) >= 0) {
        value = value * 16 + static_cast<uint32_t>(HexDigitValue(bytes[pos++]));
        ++count;
    }
    return value;
}

}  // namespace

// Callers test for >= 0 before using the value in arithmetic, so -1 must stay the answer for a
// byte that is no digit.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string UrlEncode(std::string_view bytes) {
    std::string out;
    // Three output bytes per input byte is the worst case, so the string does not grow again in
    // the loop.
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        // The unreserved characters of URLs stay; a space becomes "%20", not "+". Multi-byte
        // characters are escaped byte by byte, so the UTF-8 bytes C3 A9 become "%C3%A9".
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        if (plain) {
            out += c;
        } else {
            out += '%';
            AppendHexByte(out, static_cast<unsigned char>(c), kUpperHex);
        }
    }
    return out;
}

std::string UrlDecode(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Both digits must be there and be hex, otherwise the "%" is copied and the bytes after it
        // are read normally: "%4" at the end and "%zz" come out unchanged. "%41" gives 4 * 16 + 1
        // = 65, "A". A "+" stays a plus sign.
        if (bytes[i] == '%' && i + 2 < bytes.size() && HexDigitValue(bytes[i + 1]) >= 0 && HexDigitValue(bytes[i + 2]) >= 0) {
            out += static_cast<char>(HexDigitValue(bytes[i + 1]) * 16 + HexDigitValue(bytes[i + 2]));
            i += 2;
        } else {
            out += bytes[i];
        }
    }
    return out;
}

std::string HtmlEncode(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // Working byte by byte in one pass keeps the "&" of an inserted reference from being
        // encoded again. The bytes of multi-byte UTF-8 characters match no case and pass through
        // whole.
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string HtmlDecode(std::string_view bytes) {
    // The ";" may stand at most this many bytes after the "&": a name of up to 11 bytes.
    constexpr size_t kFarthestSemicolon = 12;
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '&') {
            out += bytes[i];
            continue;
        }
        // The nearest ";" ends the reference; for "&amp;" it stands 4 bytes after the "&".
        const size_t semicolon = bytes.find(';', i + 1);
        if (semicolon != std::string_view::npos && semicolon - i <= kFarthestSemicolon) {
            const uint32_t codePoint = ReferenceCodePoint(bytes.substr(i + 1, semicolon - i - 1));
            // This range check also turns away the 0 that stands for an unknown name. The "&" is
            // then written alone and the following rounds copy the rest, so "&foo;" survives as
            // typed.
            if (codePoint >= 1 && codePoint <= 0x10FFFF) {
                AppendUtf8(out, codePoint);
                // The loop's own increment steps past the ";". Because the scan goes on behind it,
                // "&amp;lt;" becomes "&lt;" and not "<".
                i = semicolon;
                continue;
            }
        }
        out += '&';
    }
    return out;
}

std::string HexEncode(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        // The separator goes before a byte rather than after it, so there is no trailing space:
        // "AB" gives "41 42".
        if (!out.empty()) out += ' ';
        AppendHexByte(out, static_cast<unsigned char>(c), kUpperHex);
    }
    return out;
}

std::string EscapeString(std::string_view bytes, bool json) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const char c : bytes) {
        switch (c) {
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        // JSON has no escape for the apostrophe, so it stays bare there.
        case '\'': out += json ? "'" : "\\'"; break;
        default:
            // Where char is signed, bytes from 0x80 up are negative; without the c >= 0 test they
            // would count as control characters and UTF-8 text would be escaped byte by byte.
            if ((c >= 0 && c < 32) || c == 127) {
                out += json ? "\\u00" : "\\x";
                AppendHexByte(out, static_cast<unsigned char>(c), kLowerHex);
            } else {
                out += c;
            }
        }
    }
    return out;
}

std::string Unescape(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        // A backslash as the very last byte has nothing to escape and is copied.
        if (bytes[i] != '\\' || i + 1 == bytes.size()) {
            out += bytes[i++];
            continue;
        }
        const size_t escapeStart = i;
        const char kind = bytes[i + 1];
        // From here on i stands behind the escape letter, so the cases below read their digits
        // from i and leave it after the last one used.
        i += 2;
        switch (kind) {
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        case 'x': {
            int count = 0;
            // At most two digits are taken, so "\x414" gives "A" followed by "4". This matches the
            // two digits EscapeString writes.
            out += static_cast<char>(ReadHexDigits(bytes, i, 2, count));
            break;
        }
        case 'u':
        case 'U': {
            int count = 0;
            uint32_t codePoint = ReadHexDigits(bytes, i, kind == 'u' ? 4 : 8, count);
            if (codePoint > 0x10FFFF) {
                // No character has this number: the escape stays as it was written.
                out.append(bytes.substr(escapeStart, i - escapeStart));
                break;
            }
            // A high surrogate joins a low one written at once after it as "\u" and four digits.
            if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 6 <= bytes.size() && bytes[i] == '\\' &&
                bytes[i + 1] == 'u') {
                // The second escape is read through its own index; if it is no low surrogate, i
                // has not moved and that escape is decoded by itself in the next round.
                size_t next = i + 2;
                int lowCount = 0;
                const uint32_t low = ReadHexDigits(bytes, next, 4, lowCount);
                if (lowCount == 4 && low >= 0xDC00 && low <= 0xDFFF) {
                    // Each half carries ten bits: D83D and DE00 give 0x10000 + 0x3D * 1024 + 0x200
                    // = 0x1F600.
                    codePoint = 0x10000 + (codePoint - 0xD800) * 1024 + (low - 0xDC00);
                    i = next;
                }
            }
            AppendUtf8(out, codePoint);
            break;
        }
        default:
            if (IsOctal(kind)) {
                // Up to three octal digits count, the first being the escape letter itself: "\101"
                // gives 1, then 8, then 65, "A". Three digits can reach 511, hence the mask to one
                // byte below.
                unsigned value = static_cast<unsigned>(kind - '0');
                for (int more = 0; more < 2 && i < bytes.size() && IsOctal(bytes[i]); ++more)
                    value = value * 8 + static_cast<unsigned>(bytes[i++] - '0');
                out += static_cast<char>(value & 0xFF);
            } else {
                // Other characters stand for themselves, which is how escaped quotes, backslashes
                // and the JSON "\/" are decoded.
                out += kind;
            }
        }
    }
    return out;
}

std::string UnicodeEscape(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i++]);
        uint32_t value = 0;
        int following = 0;
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            continue;
        }
        if (lead < 0xC0) {
            value = lead & 0x3F;  // a stray continuation byte
        } else if (lead < 0xE0) {
            value = lead & 0x1F;
            following = 1;
        } else if (lead < 0xF0) {
            value = lead & 0x0F;
            following = 2;
        } else {
            value = lead & 0x07;
            following = 3;
        }
        // Following bytes count whatever their high bits, as long as the input lasts.
        for (; following > 0 && i < bytes.size(); --following)
            value = (value << 6) | (static_cast<unsigned char>(bytes[i++]) & 0x3F);
        if (value < 0x80) {
            out += static_cast<char>(value);
        } else if (value <= 0xFFFF) {
            AppendUnitEscape(out, value);
        } else {
            // Code points above 0xFFFF become a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
            // whose upper bits 0x3D give D83D and whose lower ten bits 0x200 give DE00. The low
            // half may use the value itself, since subtracting 0x10000 leaves those ten bits
            // alone.
            AppendUnitEscape(out, ((value - 0x10000) >> 10) + 0xD800);
            AppendUnitEscape(out, (value & 0x3FF) | 0xDC00);
        }
    }
    return out;
}

std::string QpEncode(std::string_view bytes) {
    // A line holds at most this many characters before the "=" of a soft break.
    constexpr size_t kLineLimit = 75;
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    size_t lineLength = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // CR LF and a lone LF are both written as a CR LF line break; a lone CR is not a break
        // here and is escaped as "=0D".
        const bool crlf = c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
        if (crlf || c == '\n') {
            out += "\r\n";
            lineLength = 0;
            if (crlf) ++i;
            continue;
        }
        // A space at the end of a line or of the input is written "=20", since trailing blanks can
        // be lost in transport. A tab is escaped wherever it stands.
        const bool spaceInLine = c == ' ' && i + 1 < bytes.size() && bytes[i + 1] != '\r' && bytes[i + 1] != '\n';
        const bool literal = (c >= '!' && c <= '~' && c != '=') || spaceInLine;
        const size_t pieceLength = literal ? 1 : 3;
        // The piece is measured before it is written, so a soft break never splits an "=XX". With
        // 73 characters on the line an escape would make 76 and goes to a new line, while two more
        // literals still fit. The closing "=" brings a full line to 76.
        if (lineLength + pieceLength > kLineLimit) {
            out += "=\r\n";
            lineLength = 0;
        }
        if (literal) {
            out += c;
        } else {
            out += '=';
            AppendHexByte(out, static_cast<unsigned char>(c), kUpperHex);
        }
        lineLength += pieceLength;
    }
    return out;
}

std::string QpDecode(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        // An "=" as the last byte has nothing after it to decode and is kept.
        if (bytes[i] != '=' || i + 1 == bytes.size()) {
            out += bytes[i];
            continue;
        }
        const char next = bytes[i + 1];
        if (next == '\r' && i + 2 < bytes.size() && bytes[i + 2] == '\n') {
            i += 2;  // soft line break
        } else if (next == '\r' || next == '\n') {
            // A soft break written with a lone CR or LF is removed too; the loop's increment
            // covers the "=".
            i += 1;
        } else if (i + 2 < bytes.size() && HexDigitValue(next) >= 0 && HexDigitValue(bytes[i + 2]) >= 0) {
            out += static_cast<char>(HexDigitValue(next) * 16 + HexDigitValue(bytes[i + 2]));
            i += 2;
        } else {
            // Neither a break nor two hex digits follow: the "=" is kept and the next rounds copy
            // what comes after it.
            out += '=';
        }
    }
    return out;
}

}  // namespace ted
