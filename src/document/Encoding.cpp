#include "document/Encoding.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <memory>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

inline unsigned char Byte(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }
inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }
inline bool IsHighSurrogate(wchar_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLowSurrogate(wchar_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

const KnownCodePage kKnownCodePages[] = {
    {1256, L"Windows-1256", L"Arabic"},
    {28596, L"ISO-8859-6", L"Arabic"},
    {720, L"DOS-720", L"Arabic"},
    {1257, L"Windows-1257", L"Baltic"},
    {28594, L"ISO-8859-4", L"Baltic"},
    {28603, L"ISO-8859-13", L"Baltic"},
    {775, L"DOS-775", L"Baltic"},
    {1250, L"Windows-1250", L"Central European"},
    {28592, L"ISO-8859-2", L"Central European"},
    {852, L"DOS-852", L"Central European"},
    {10029, L"Mac Central European", L"Central European"},
    {936, L"GBK", L"Chinese Simplified"},
    {54936, L"GB18030", L"Chinese Simplified"},
    {20936, L"GB2312", L"Chinese Simplified"},
    {52936, L"HZ-GB-2312", L"Chinese Simplified"},
    {950, L"Big5", L"Chinese Traditional"},
    {1251, L"Windows-1251", L"Cyrillic"},
    {28595, L"ISO-8859-5", L"Cyrillic"},
    {20866, L"KOI8-R", L"Cyrillic"},
    {21866, L"KOI8-U", L"Cyrillic"},
    {866, L"DOS-866", L"Cyrillic"},
    {855, L"DOS-855", L"Cyrillic"},
    {10007, L"Mac Cyrillic", L"Cyrillic"},
    {1253, L"Windows-1253", L"Greek"},
    {28597, L"ISO-8859-7", L"Greek"},
    {737, L"DOS-737", L"Greek"},
    {869, L"DOS-869", L"Greek"},
    {1255, L"Windows-1255", L"Hebrew"},
    {28598, L"ISO-8859-8", L"Hebrew"},
    {862, L"DOS-862", L"Hebrew"},
    {932, L"Shift-JIS", L"Japanese"},
    {20932, L"EUC-JP", L"Japanese"},
    {50220, L"ISO-2022-JP", L"Japanese"},
    {949, L"EUC-KR (UHC)", L"Korean"},
    {1361, L"Johab", L"Korean"},
    {50225, L"ISO-2022-KR", L"Korean"},
    {28593, L"ISO-8859-3", L"South European"},
    {874, L"Windows-874", L"Thai"},
    {1254, L"Windows-1254", L"Turkish"},
    {28599, L"ISO-8859-9", L"Turkish"},
    {857, L"DOS-857", L"Turkish"},
    {1258, L"Windows-1258", L"Vietnamese"},
    {1252, L"Windows-1252", L"Western European"},
    {28591, L"ISO-8859-1 (Latin-1)", L"Western European"},
    {28605, L"ISO-8859-15", L"Western European"},
    {850, L"DOS-850", L"Western European"},
    {858, L"DOS-858", L"Western European"},
    {437, L"DOS-437 (OEM United States)", L"Western European"},
    {10000, L"Mac Roman", L"Western European"},
    {20127, L"US-ASCII", L"Western European"},
    {65000, L"UTF-7", L"Unicode"},
};
static_assert(std::size(kKnownCodePages) == 51);

// Length of a code point in UTF-8 when it comes from one UTF-16 unit outside a surrogate pair.
inline size_t Utf8LengthOfUnit(wchar_t u) { return u < 0x80 ? 1 : u < 0x800 ? 2 : 3; }

// Decodes bytes of a code page with the system conversion (flags 0). Empty on failure.
std::wstring SystemDecode(unsigned codePage, std::string_view bytes) {
    if (bytes.empty()) return {};
    // No code page gives more UTF-16 units than it has bytes.
    std::wstring wide(bytes.size(), L'\0');
    int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                                static_cast<int>(wide.size()));
    wide.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return wide;
}

// Where a piece of other-code-page bytes that starts at `start` ends so that no character is split:
// after the last LF inside it, or for a double-byte code page after the last whole character.
size_t DecodePieceEnd(std::string_view bytes, unsigned codePage, size_t start, size_t pieceBytes) {
    size_t end = start + std::min(pieceBytes, bytes.size() - start);
    if (end == bytes.size()) return end;
    for (size_t i = end; i > start; --i) {
        if (bytes[i - 1] == '\n') return i;
    }
    // A piece without a line end: walk the characters of a double-byte code page from the start.
    CPINFO info{};
    if (!IsNoFlagsCodePage(codePage) && GetCPInfo(codePage, &info) && info.MaxCharSize == 2) {
        size_t i = start;
        while (i < end) {
            size_t step = IsDBCSLeadByteEx(codePage, Byte(bytes, i)) ? 2 : 1;
            if (i + step > end) break;
            i += step;
        }
        if (i > start) return i;
    }
    return end;
}

}  // namespace

// ---- Code pages ----

bool IsUnicodeCodePage(uint32_t codePage) {
    return codePage == kCpUtf8 || codePage == kCpUtf16Le || codePage == kCpUtf16Be || codePage == kCpUtf32Le ||
           codePage == kCpUtf32Be;
}

bool IsNoFlagsCodePage(uint32_t codePage) {
    return codePage == 42 || (codePage >= 50220 && codePage <= 50229) || codePage == 52936 ||
           codePage == 54936 || (codePage >= 57002 && codePage <= 57011) || codePage == 65000;
}

std::span<const KnownCodePage> KnownCodePages() { return kKnownCodePages; }

// ---- Lists and names ----

std::vector<EncodingChoice> BuildEncodingList() {
    std::vector<EncodingChoice> list = {
        {{kCpUtf8, false}, L"UTF-8", L""},
        {{kCpUtf8, true}, L"UTF-8 with BOM", L""},
        {{kCpUtf16Le, true}, L"UTF-16 LE BOM", L""},
        {{kCpUtf16Be, true}, L"UTF-16 BE BOM", L""},
        {{kCpUtf16Le, false}, L"UTF-16 LE", L""},
        {{kCpUtf16Be, false}, L"UTF-16 BE", L""},
        {{kCpUtf32Le, true}, L"UTF-32 LE BOM", L""},
        {{kCpUtf32Be, true}, L"UTF-32 BE BOM", L""},
    };
    const unsigned ansi = GetACP();
    const unsigned oem = GetOEMCP();
    if (ansi != kCpUtf8) list.push_back({{ansi, false}, L"ANSI (" + CodePageName(ansi) + L")", L""});
    if (oem != ansi && oem != kCpUtf8) list.push_back({{oem, false}, L"OEM (" + CodePageName(oem) + L")", L""});
    for (const KnownCodePage& row : kKnownCodePages) {
        if (row.codePage != kCpLatin1 && !IsValidCodePage(row.codePage)) continue;
        list.push_back({{row.codePage, false}, row.name, row.group});
    }
    return list;
}

const std::vector<EncodingChoice>& EncodingList() {
    static const std::vector<EncodingChoice> list = BuildEncodingList();
    return list;
}

int EncodingIndex(const Encoding& encoding) {
    const auto& list = EncodingList();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].encoding == encoding) return static_cast<int>(i);
    }
    return -1;
}

Encoding DefaultEncoding(int storedIndex) {
    const auto& list = EncodingList();
    int last = static_cast<int>(list.size()) - 1;
    return list[static_cast<size_t>(std::clamp(storedIndex, 0, last))].encoding;
}

Encoding DefaultEncoding() { return DefaultEncoding(TheSettings.NewEncoding); }

std::wstring CodePageName(unsigned codePage) {
    for (const KnownCodePage& row : kKnownCodePages) {
        if (row.codePage == codePage) return Tr(row.name);
    }
    return Sprintf(Tr(L"Code page %u"), codePage);
}

std::wstring EncodingName(const Encoding& encoding) {
    int index = EncodingIndex(encoding);
    if (index >= 0) return Tr(EncodingList()[static_cast<size_t>(index)].label.c_str());
    return CodePageName(encoding.codePage);
}

// A UTF-32 encoding's name and identifier tell whether it has a mark, as its bytes do.
std::wstring EncodingShortName(const Encoding& e) {
    switch (e.codePage) {
    case kCpUtf8: return e.bom ? L"UTF-8 BOM" : L"UTF-8";
    case kCpUtf16Le: return e.bom ? L"UTF-16 LE BOM" : L"UTF-16 LE";
    case kCpUtf16Be: return e.bom ? L"UTF-16 BE BOM" : L"UTF-16 BE";
    case kCpUtf32Le: return e.bom ? L"UTF-32 LE BOM" : L"UTF-32 LE";
    case kCpUtf32Be: return e.bom ? L"UTF-32 BE BOM" : L"UTF-32 BE";
    default: break;
    }
    if (e.codePage == GetACP()) return L"ANSI";
    return CodePageName(e.codePage);
}

std::wstring EncodingId(const Encoding& e) {
    switch (e.codePage) {
    case kCpUtf8: return e.bom ? L"utf-8-bom" : L"utf-8";
    case kCpUtf16Le: return e.bom ? L"utf-16le-bom" : L"utf-16le";
    case kCpUtf16Be: return e.bom ? L"utf-16be-bom" : L"utf-16be";
    case kCpUtf32Le: return e.bom ? L"utf-32le-bom" : L"utf-32le";
    case kCpUtf32Be: return e.bom ? L"utf-32be-bom" : L"utf-32be";
    default: return std::to_wstring(e.codePage);
    }
}

std::optional<Encoding> ParseEncoding(std::wstring_view text) {
    size_t b = 0, e = text.size();
    while (b < e && iswspace(text[b])) ++b;
    while (e > b && iswspace(text[e - 1])) --e;
    const std::wstring t = Lower(std::wstring(text.substr(b, e - b)));
    if (t.empty()) return std::nullopt;

    struct Alias {
        const wchar_t* text;
        uint32_t codePage;
        bool bom;
    };
    static const Alias aliases[] = {
        {L"utf-8", kCpUtf8, false},          {L"utf8", kCpUtf8, false},
        {L"utf-8-bom", kCpUtf8, true},       {L"utf8bom", kCpUtf8, true},
        {L"utf-8 bom", kCpUtf8, true},       {L"utf-16le-bom", kCpUtf16Le, true},
        {L"utf-16", kCpUtf16Le, true},       {L"unicode", kCpUtf16Le, true},
        {L"utf16", kCpUtf16Le, true},        {L"utf-16le", kCpUtf16Le, false},
        {L"utf-16be-bom", kCpUtf16Be, true}, {L"utf-16be bom", kCpUtf16Be, true},
        {L"utf-16be", kCpUtf16Be, false},    {L"utf-32le-bom", kCpUtf32Le, true},
        {L"utf-32", kCpUtf32Le, true},       {L"utf-32be-bom", kCpUtf32Be, true},
        {L"utf-32le", kCpUtf32Le, false},    {L"utf-32be", kCpUtf32Be, false},
        {L"latin1", kCpLatin1, false},       {L"latin-1", kCpLatin1, false},
        {L"iso-8859-1", kCpLatin1, false},   {L"binary", kCpLatin1, false},
    };
    for (const Alias& a : aliases) {
        if (t == a.text) return Encoding{a.codePage, a.bom};
    }
    if (t == L"ansi" || t == L"acp") return Encoding{GetACP(), false};
    if (t == L"oem") return Encoding{GetOEMCP(), false};

    if (t[0] >= L'0' && t[0] <= L'9') {
        uint64_t number = 0;
        for (size_t i = 0; i < t.size() && t[i] >= L'0' && t[i] <= L'9' && number <= 0xFFFFFFFFu; ++i)
            number = number * 10 + static_cast<uint64_t>(t[i] - L'0');
        if (number <= 0xFFFFFFFFu) {
            auto cp = static_cast<uint32_t>(number);
            // The code pages the program converts itself count even where the system does not know them.
            if (cp == kCpLatin1 || IsUnicodeCodePage(cp) || IsValidCodePage(cp)) return Encoding{cp, false};
        }
    }
    for (const EncodingChoice& choice : EncodingList()) {
        if (EqualsNoCase(choice.label, t)) return choice.encoding;
    }
    return std::nullopt;
}

std::wstring LineEndingName(int eol) {
    if (eol == 1) return Tr(L"Macintosh (CR)");
    if (eol == 2) return Tr(L"Unix (LF)");
    return Tr(L"Windows (CR LF)");
}

// ---- Code points and conversions ----

uint32_t NextUtf8(std::string_view s, size_t& pos) {
    unsigned char lead = Byte(s, pos++);
    if (lead < 0x80) return lead;
    int need;
    uint32_t value;
    uint32_t minimum;
    if (lead >= 0xC0 && lead <= 0xDF) {
        need = 1, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        need = 3, value = lead & 0x07, minimum = 0x10000;
    } else {
        return kReplacement;
    }
    for (; need > 0; --need) {
        if (pos >= s.size() || !IsContinuation(Byte(s, pos))) return kReplacement;
        value = (value << 6) | (Byte(s, pos++) & 0x3F);
    }
    if (value < minimum || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return kReplacement;
    return value;
}

namespace encoding_detail {

bool AppendUtf16AsUtf8(std::wstring_view units, std::string& out, size_t pieceUnits) {
    // Each piece is converted through a small buffer and appended, so that no memory is filled beyond
    // what the text needs (fresh memory is costly to touch, and callers reserve what they expect).
    constexpr size_t kChunk = 8192;
    char buffer[kChunk * 3];
    size_t start = 0;
    while (start < units.size()) {
        size_t n = std::min(pieceUnits, units.size() - start);
        if (start + n < units.size() && n > 1 && IsHighSurrogate(units[start + n - 1])) --n;
        const size_t pieceEnd = start + n;
        while (start < pieceEnd) {
            size_t c = std::min(kChunk, pieceEnd - start);
            if (start + c < pieceEnd && c > 1 && IsHighSurrogate(units[start + c - 1])) --c;
            int written = WideCharToMultiByte(CP_UTF8, 0, units.data() + start, static_cast<int>(c), buffer,
                                              static_cast<int>(sizeof buffer), nullptr, nullptr);
            if (written > 0) out.append(buffer, static_cast<size_t>(written));
            start += c;
        }
    }
    return true;
}

std::wstring Utf8ToUtf16(std::string_view utf8, size_t pieceBytes) {
    std::wstring out;
    size_t start = 0;
    while (start < utf8.size()) {
        size_t n = std::min(pieceBytes, utf8.size() - start);
        // Never split a sequence; a sequence is at most 4 bytes, so step back at most 3.
        for (int back = 0; back < 3 && start + n < utf8.size() && n > 1 && IsContinuation(Byte(utf8, start + n));
             ++back)
            --n;
        size_t old = out.size();
        out.resize(old + n);
        int written = MultiByteToWideChar(CP_UTF8, 0, utf8.data() + start, static_cast<int>(n), out.data() + old,
                                          static_cast<int>(n));
        out.resize(old + (written > 0 ? static_cast<size_t>(written) : 0));
        start += n;
    }
    return out;
}

namespace {

// A single-byte code page read through a table of its 256 bytes, made with the system conversion: the
// same text as converting whole pieces, in one pass and without wide intermediates.
struct ByteTable {
    char utf8[256][4];
    unsigned char length[256];
    bool roundTrips[256];
    bool asciiSame;  // bytes below 0x80 read as themselves and come back
};

inline bool EightAscii(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return (v & 0x8080808080808080ull) == 0;
}

bool MakeByteTable(unsigned codePage, ByteTable& table) {
    CPINFO info{};
    if (IsNoFlagsCodePage(codePage) || !GetCPInfo(codePage, &info) || info.MaxCharSize != 1) return false;
    char all[256];
    for (int b = 0; b < 256; ++b) all[b] = static_cast<char>(b);
    wchar_t wide[256];
    if (MultiByteToWideChar(codePage, 0, all, 256, wide, 256) != 256) return false;
    for (int b = 0; b < 256; ++b) {
        if (IsHighSurrogate(wide[b]) || IsLowSurrogate(wide[b])) return false;
        int n = WideCharToMultiByte(CP_UTF8, 0, &wide[b], 1, table.utf8[b], 4, nullptr, nullptr);
        if (n < 1) return false;
        table.length[b] = static_cast<unsigned char>(n);
        char back[8];
        int m = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, &wide[b], 1, back, sizeof back, nullptr, nullptr);
        table.roundTrips[b] = m == 1 && back[0] == all[b];
    }
    table.asciiSame = true;
    for (int b = 0; b < 0x80; ++b)
        table.asciiSame = table.asciiSame && wide[b] == b && table.roundTrips[b];
    return true;
}

}  // namespace

bool DecodeCodePage(std::string_view bytes, unsigned codePage, std::string& out, int64_t* firstInvalid,
                    size_t pieceBytes) {
    if (bytes.empty()) return true;
    // Most text grows little; a double-byte code page grows by at most half. Reserving touches no memory.
    out.reserve(out.size() + bytes.size() + bytes.size() / 2);

    static thread_local std::unique_ptr<std::pair<unsigned, ByteTable>> cached;
    if (!cached || cached->first != codePage) {
        auto made = std::make_unique<std::pair<unsigned, ByteTable>>();
        made->first = MakeByteTable(codePage, made->second) ? codePage : 0;
        if (made->first) cached = std::move(made);
    }
    if (cached && cached->first == codePage) {
        const ByteTable& table = cached->second;
        size_t start = 0;
        while (start < bytes.size()) {
            size_t end = DecodePieceEnd(bytes, codePage, start, pieceBytes);
            size_t lineStart = out.size();  // output length where the current line of the piece began
            // Blocks of the piece are sized first and then written in place; runs of ASCII, which every
            // table maps to itself, go eight bytes at a time.
            for (size_t block = start; block < end;) {
                const size_t blockEnd = std::min(end, block + 65536);
                size_t need = 0;
                for (size_t i = block; i < blockEnd;) {
                    if (table.asciiSame && i + 8 <= blockEnd && EightAscii(bytes.data() + i)) {
                        need += 8;
                        i += 8;
                    } else {
                        need += table.length[Byte(bytes, i++)];
                    }
                }
                const size_t base = out.size();
                out.resize(base + need);
                char* w = out.data() + base;
                for (size_t i = block; i < blockEnd; ++i) {
                    if (table.asciiSame && i + 8 <= blockEnd && EightAscii(bytes.data() + i)) {
                        std::memcpy(w, bytes.data() + i, 8);
                        for (size_t k = 8; k-- > 0;) {
                            if (w[k] == '\n') {
                                lineStart = static_cast<size_t>(w - out.data()) + k + 1;
                                break;
                            }
                        }
                        w += 8;
                        i += 7;
                        continue;
                    }
                    unsigned char b = Byte(bytes, i);
                    if (!table.roundTrips[b] && firstInvalid && *firstInvalid < 0)
                        *firstInvalid = static_cast<int64_t>(lineStart);
                    const char* u = table.utf8[b];
                    *w++ = u[0];
                    for (unsigned k = 1; k < table.length[b]; ++k) *w++ = u[k];
                    if (b == '\n') lineStart = static_cast<size_t>(w - out.data());
                }
                block = blockEnd;
            }
            start = end;
        }
        return true;
    }

    std::wstring wide;
    std::string back;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = DecodePieceEnd(bytes, codePage, start, pieceBytes);
        std::string_view piece = bytes.substr(start, end - start);
        // No code page gives more UTF-16 units than it has bytes; the buffers serve every piece.
        wide.resize(piece.size());
        int n = MultiByteToWideChar(codePage, 0, piece.data(), static_cast<int>(piece.size()), wide.data(),
                                    static_cast<int>(wide.size()));
        if (n < 1) return false;
        std::wstring_view chars(wide.data(), static_cast<size_t>(n));
        // Undecodable bytes come back as the code page's default character: converting back shows them.
        // Code pages without conversion flags are checked the same way, as they report nothing else.
        if (firstInvalid && *firstInvalid < 0) {
            back.resize(piece.size());
            const DWORD flags = IsNoFlagsCodePage(codePage) ? 0 : WC_NO_BEST_FIT_CHARS;
            int m = WideCharToMultiByte(codePage, flags, chars.data(), n, back.data(), static_cast<int>(back.size()),
                                        nullptr, nullptr);
            if (m != static_cast<int>(piece.size()) || std::string_view(back) != piece)
                *firstInvalid = static_cast<int64_t>(out.size() + FirstLossyLineOffset(codePage, piece));
        }
        AppendUtf16AsUtf8(chars, out, kUtfPiece);
        start = end;
    }
    return true;
}

bool EncodeCodePage(std::wstring_view units, unsigned codePage, std::string& out, bool* lossy,
                    size_t pieceUnits) {
    const bool noFlags = IsNoFlagsCodePage(codePage);
    const DWORD flags = noFlags ? 0 : WC_NO_BEST_FIT_CHARS;
    size_t start = 0;
    while (start < units.size()) {
        size_t n = std::min(pieceUnits, units.size() - start);
        if (start + n < units.size() && n > 1 && IsHighSurrogate(units[start + n - 1])) --n;
        const wchar_t* src = units.data() + start;
        BOOL usedDefault = FALSE;
        BOOL* usedPtr = noFlags ? nullptr : &usedDefault;
        int size = WideCharToMultiByte(codePage, flags, src, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
        if (size < 1) return false;
        size_t old = out.size();
        out.resize(old + static_cast<size_t>(size));
        int written = WideCharToMultiByte(codePage, flags, src, static_cast<int>(n), out.data() + old, size, nullptr,
                                          usedPtr);
        if (written < 1) {
            out.resize(old);
            return false;
        }
        out.resize(old + static_cast<size_t>(written));
        if (lossy && !*lossy) {
            if (noFlags) {
                // These conversions say nothing of characters they could not write: read the bytes back.
                std::wstring back = SystemDecode(codePage, std::string_view(out).substr(old));
                if (back != std::wstring_view(src, n)) *lossy = true;
            } else if (usedDefault) {
                *lossy = true;
            }
        }
        start += n;
    }
    return true;
}

}  // namespace encoding_detail

bool AppendUtf16AsUtf8(std::wstring_view units, std::string& out) {
    return encoding_detail::AppendUtf16AsUtf8(units, out, encoding_detail::kUtfPiece);
}

std::wstring Utf8ToUtf16(std::string_view utf8) { return encoding_detail::Utf8ToUtf16(utf8, encoding_detail::kUtfPiece); }

std::string ToCodePage(unsigned codePage, std::wstring_view units) {
    if (units.empty()) return {};
    const DWORD flags = IsNoFlagsCodePage(codePage) ? 0 : WC_NO_BEST_FIT_CHARS;
    int size = WideCharToMultiByte(codePage, flags, units.data(), static_cast<int>(units.size()), nullptr, 0,
                                   nullptr, nullptr);
    if (size < 1) return {};
    std::string out(static_cast<size_t>(size), '\0');
    int written = WideCharToMultiByte(codePage, flags, units.data(), static_cast<int>(units.size()), out.data(),
                                      size, nullptr, nullptr);
    out.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return out;
}

size_t FirstLossyLineOffset(unsigned codePage, std::string_view bytes) {
    size_t total = 0;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t lf = bytes.find('\n', start);
        size_t end = lf == std::string_view::npos ? bytes.size() : lf + 1;
        std::string_view line = bytes.substr(start, end - start);
        std::wstring wide = SystemDecode(codePage, line);
        if (wide.empty() || ToCodePage(codePage, wide) != line) return total;
        for (size_t i = 0; i < wide.size(); ++i) {
            if (IsHighSurrogate(wide[i]) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1])) {
                total += 4;
                ++i;
            } else {
                total += Utf8LengthOfUnit(wide[i]);
            }
        }
        start = end;
    }
    return 0;
}

// ---- Detection ----

bool IsValidUtf8(std::string_view s) {
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        if (n - i >= 8) {
            uint64_t block;
            std::memcpy(&block, s.data() + i, 8);
            if ((block & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        unsigned char lead = Byte(s, i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t need;
        if (lead >= 0xC2 && lead <= 0xDF) need = 1;
        else if (lead >= 0xE0 && lead <= 0xEF) need = 2;
        else if (lead >= 0xF0 && lead <= 0xF4) need = 3;
        else return false;
        if (n - i - 1 < need) {
            // A sequence cut off by the end of the input: valid when what is there could continue it.
            for (size_t k = i + 1; k < n; ++k) {
                if (!IsContinuation(Byte(s, k))) return false;
            }
            return true;
        }
        uint32_t value = lead & (need == 1 ? 0x1F : need == 2 ? 0x0F : 0x07);
        for (size_t k = 1; k <= need; ++k) {
            unsigned char c = Byte(s, i + k);
            if (!IsContinuation(c)) return false;
            value = (value << 6) | (c & 0x3F);
        }
        if (need == 2 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) return false;
        if (need == 3 && (value < 0x10000 || value > 0x10FFFF)) return false;
        i += need + 1;
    }
    return true;
}

DetectedEncoding DetectEncoding(std::string_view s, Encoding fallback) {
    (void)fallback;  // text without any sign of its encoding is read as UTF-8 whatever is proposed
    const size_t len = s.size();
    auto begins = [&](std::initializer_list<unsigned char> mark) {
        if (len < mark.size()) return false;
        size_t i = 0;
        for (unsigned char m : mark) {
            if (Byte(s, i++) != m) return false;
        }
        return true;
    };
    if (begins({0xEF, 0xBB, 0xBF})) return {{kCpUtf8, true}, false};
    if (begins({0xFF, 0xFE, 0x00, 0x00})) return {{kCpUtf32Le, true}, false};
    if (begins({0x00, 0x00, 0xFE, 0xFF})) return {{kCpUtf32Be, true}, false};
    if (begins({0xFF, 0xFE})) return {{kCpUtf16Le, true}, false};
    if (begins({0xFE, 0xFF})) return {{kCpUtf16Be, true}, false};

    const size_t n = std::min<size_t>(len, 65536);
    size_t even = 0, odd = 0;
    for (size_t i = 0; i < n; ++i) {
        if (s[i] == 0) ++((i & 1) ? odd : even);
    }
    if (even + odd > 0) {
        const size_t units = n / 2;
        if (units == 0) return {{kCpLatin1, false}, true};
        const size_t high = units * 6 / 10;
        const size_t low = units / 20;
        if (odd > high && even < low) return {{kCpUtf16Le, false}, false};
        if (even > high && odd < low) return {{kCpUtf16Be, false}, false};
        return {{kCpLatin1, false}, true};
    }
    if (IsValidUtf8(s)) return {{kCpUtf8, false}, false};
    unsigned ansi = GetACP();
    return {{ansi == kCpUtf8 ? 1252u : ansi, false}, false};
}

// ---- Decoding and encoding ----

namespace {

// `owner`, when given, holds the bytes of `src`; they are released once read, or, when the text never
// needs more room than the bytes already read, the text is written over them and takes their buffer.
void DecodeUtf16(std::string_view src, std::string* owner, bool bigEndian, std::string& out, int64_t* firstInvalid) {
    size_t start = 0;
    if (src.size() >= 2) {
        unsigned char a = Byte(src, 0), b = Byte(src, 1);
        if ((a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF)) start = 2;
    }
    const size_t count = (src.size() - start) / 2;
    const bool oddByte = (src.size() - start) % 2 != 0;
    const auto* p = reinterpret_cast<const unsigned char*>(src.data()) + start;
    auto unit = [&](size_t i) {
        return static_cast<wchar_t>(bigEndian ? (p[2 * i] << 8) | p[2 * i + 1] : p[2 * i] | (p[2 * i + 1] << 8));
    };
    // Four units at once: true when all are ASCII; `v` receives their bytes.
    const uint64_t asciiMask = bigEndian ? 0x80FF80FF80FF80FFull : 0xFF80FF80FF80FF80ull;
    auto fourAscii = [&](size_t i, uint64_t& v) {
        std::memcpy(&v, p + 2 * i, 8);
        return (v & asciiMask) == 0;
    };

    // First the length of the text, where the first unpaired surrogate stands, and whether the text
    // can be written over the bytes as they are read.
    size_t length = 0;
    bool fits = owner != nullptr && out.empty();
    for (size_t i = 0; i < count;) {
        uint64_t v;
        if (i + 4 <= count && fourAscii(i, v)) {
            length += 4;
            i += 4;
            continue;
        }
        wchar_t u = unit(i);
        if (u < 0x80) {
            ++length;
        } else if (IsHighSurrogate(u) && i + 1 < count && IsLowSurrogate(unit(i + 1))) {
            length += 4;
            ++i;
        } else {
            if ((IsHighSurrogate(u) || IsLowSurrogate(u)) && firstInvalid && *firstInvalid < 0)
                *firstInvalid = static_cast<int64_t>(out.size() + length);
            length += Utf8LengthOfUnit(u);  // an unpaired surrogate becomes U+FFFD, also 3 bytes
        }
        ++i;
        if (length > start + 2 * i) fits = false;
    }

    // Then the text. This writes what the system's UTF-8 conversion writes (an unpaired surrogate
    // becomes U+FFFD), without a wide copy of the whole input and with ASCII four units at once.
    const size_t base = out.size();
    char* d;
    if (fits) {
        d = owner->data();
    } else {
        out.resize(base + length);
        d = out.data() + base;
    }
    char* const first = d;
    for (size_t i = 0; i < count;) {
        uint64_t v;
        if (i + 4 <= count && fourAscii(i, v)) {
            const int shift = bigEndian ? 8 : 0;
            d[0] = static_cast<char>(v >> shift);
            d[1] = static_cast<char>(v >> (16 + shift));
            d[2] = static_cast<char>(v >> (32 + shift));
            d[3] = static_cast<char>(v >> (48 + shift));
            d += 4;
            i += 4;
            continue;
        }
        uint32_t u = unit(i++);
        if (u < 0x80) {
            *d++ = static_cast<char>(u);
            continue;
        }
        if (u < 0x800) {
            *d++ = static_cast<char>(0xC0 | (u >> 6));
            *d++ = static_cast<char>(0x80 | (u & 0x3F));
            continue;
        }
        if (IsHighSurrogate(static_cast<wchar_t>(u)) && i < count && IsLowSurrogate(unit(i))) {
            uint32_t cp = 0x10000 + ((u - 0xD800) << 10) + (static_cast<uint32_t>(unit(i++)) - 0xDC00);
            *d++ = static_cast<char>(0xF0 | (cp >> 18));
            *d++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *d++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *d++ = static_cast<char>(0x80 | (cp & 0x3F));
            continue;
        }
        if (u >= 0xD800 && u <= 0xDFFF) u = kReplacement;
        *d++ = static_cast<char>(0xE0 | (u >> 12));
        *d++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        *d++ = static_cast<char>(0x80 | (u & 0x3F));
    }
    const size_t written = static_cast<size_t>(d - first);
    if (fits) {
        owner->resize(written);
        out = std::move(*owner);
    } else {
        out.resize(base + written);
        if (owner) std::string().swap(*owner);
    }
    if (oddByte && firstInvalid && *firstInvalid < 0) *firstInvalid = static_cast<int64_t>(out.size());
}

void DecodeUtf32(std::string_view src, bool bigEndian, std::string& out, int64_t* firstInvalid) {
    size_t start = 0;
    if (src.size() >= 4) {
        uint32_t first = static_cast<uint32_t>(Byte(src, 0)) << 24 | static_cast<uint32_t>(Byte(src, 1)) << 16 |
                         static_cast<uint32_t>(Byte(src, 2)) << 8 | Byte(src, 3);
        if (first == 0xFFFE0000u || first == 0x0000FEFFu) start = 4;
    }
    const size_t count = (src.size() - start) / 4;
    out.reserve(count);
    const auto* p = reinterpret_cast<const unsigned char*>(src.data()) + start;
    for (size_t i = 0; i < count; ++i, p += 4) {
        uint32_t cp = bigEndian ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                                : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            if (firstInvalid && *firstInvalid < 0) *firstInvalid = static_cast<int64_t>(out.size());
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    if ((src.size() - start) % 4 != 0 && firstInvalid && *firstInvalid < 0)
        *firstInvalid = static_cast<int64_t>(out.size());
}

// `valid`: the caller has already found the bytes after any mark to be valid UTF-8.
void DecodeUtf8(std::string_view src, std::string* owner, std::string& out, int64_t* firstInvalid, bool valid) {
    size_t start = 0;
    if (src.size() >= 3 && Byte(src, 0) == 0xEF && Byte(src, 1) == 0xBB && Byte(src, 2) == 0xBF) start = 3;
    std::string_view rest = src.substr(start);
    if (valid || IsValidUtf8(rest)) {
        if (owner) {
            // Valid text is taken over as it is, the mark removed in place.
            if (start) owner->erase(0, start);
            out = std::move(*owner);
        } else {
            out.assign(rest);
        }
        return;
    }
    out.reserve(rest.size() + rest.size() / 8);
    size_t pos = 0;
    while (pos < rest.size()) {
        size_t before = pos;
        uint32_t cp = NextUtf8(rest, pos);
        if (cp == kReplacement && firstInvalid && *firstInvalid < 0 &&
            rest.substr(before, pos - before) != "\xEF\xBF\xBD")
            *firstInvalid = static_cast<int64_t>(out.size());
        AppendUtf8(out, cp);
    }
}

bool Decode(std::string_view src, std::string* owner, Encoding encoding, std::string& out, int64_t* firstInvalid,
            bool validUtf8 = false) {
    out.clear();
    if (firstInvalid) *firstInvalid = -1;
    switch (encoding.codePage) {
    case kCpUtf16Le:
    case kCpUtf16Be:
        DecodeUtf16(src, owner, encoding.codePage == kCpUtf16Be, out, firstInvalid);
        return true;
    case kCpUtf32Le:
    case kCpUtf32Be:
        DecodeUtf32(src, encoding.codePage == kCpUtf32Be, out, firstInvalid);
        return true;
    case kCpLatin1:
        out.reserve(src.size() + src.size() / 4);
        for (char c : src) AppendUtf8(out, static_cast<unsigned char>(c));
        return true;
    case kCpUtf8:
        DecodeUtf8(src, owner, out, firstInvalid, validUtf8);
        return true;
    default:
        return encoding_detail::DecodeCodePage(src, encoding.codePage, out, firstInvalid,
                                               encoding_detail::kDecodePiece);
    }
}

}  // namespace

bool DecodeBytes(std::string&& bytes, Encoding encoding, std::string& out, int64_t* firstInvalid) {
    std::string src = std::move(bytes);
    bytes.clear();
    return Decode(src, &src, encoding, out, firstInvalid);
}

bool encoding_detail::DecodeView(std::string_view bytes, Encoding encoding, std::string& out, int64_t* firstInvalid) {
    return Decode(bytes, nullptr, encoding, out, firstInvalid);
}

bool EncodeText(std::string_view utf8, Encoding encoding, std::string& out, bool* lossy) {
    out.clear();
    if (lossy) *lossy = false;
    switch (encoding.codePage) {
    case kCpUtf16Le:
    case kCpUtf16Be: {
        const bool big = encoding.codePage == kCpUtf16Be;
        std::wstring units = Utf8ToUtf16(utf8);
        out.reserve(units.size() * 2 + 2);
        if (encoding.bom) out += big ? "\xFE\xFF" : "\xFF\xFE";
        for (wchar_t u : units) {
            char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
            out += big ? hi : lo;
            out += big ? lo : hi;
        }
        return true;
    }
    case kCpUtf32Le:
    case kCpUtf32Be: {
        const bool big = encoding.codePage == kCpUtf32Be;
        out.reserve(utf8.size() * 4 + 4);
        if (encoding.bom) out.append(big ? std::string_view("\0\0\xFE\xFF", 4) : std::string_view("\xFF\xFE\0\0", 4));
        size_t pos = 0;
        while (pos < utf8.size()) {
            uint32_t cp = NextUtf8(utf8, pos);
            char b[4] = {static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF),
                         static_cast<char>((cp >> 16) & 0xFF), static_cast<char>(cp >> 24)};
            if (big) std::swap(b[0], b[3]), std::swap(b[1], b[2]);
            out.append(b, 4);
        }
        return true;
    }
    case kCpLatin1: {
        out.reserve(utf8.size());
        size_t pos = 0;
        while (pos < utf8.size()) {
            uint32_t cp = NextUtf8(utf8, pos);
            if (cp < 256) {
                out += static_cast<char>(cp);
            } else {
                out += '?';
                if (lossy) *lossy = true;
            }
        }
        return true;
    }
    case kCpUtf8:
        out.reserve(utf8.size() + 3);
        if (encoding.bom) out += "\xEF\xBB\xBF";
        out.append(utf8);
        return true;
    default:
        if (utf8.empty()) return true;
        return encoding_detail::EncodeCodePage(Utf8ToUtf16(utf8), encoding.codePage, out, lossy,
                                               encoding_detail::kEncodePiece);
    }
}

int DetectLineEnding(std::string_view s, bool* mixed) {
    const size_t n = std::min<size_t>(s.size(), 4194304);
    size_t crlf = 0, cr = 0, lf = 0;
    for (size_t i = 0; i < n; ++i) {
        char c = s[i];
        if (c == '\r') {
            if (i + 1 < s.size() && s[i + 1] == '\n') {
                ++crlf;
                ++i;
            } else {
                ++cr;
            }
        } else if (c == '\n') {
            ++lf;
        }
    }
    if (mixed) *mixed = (crlf > 0) + (cr > 0) + (lf > 0) >= 2;
    if (crlf + cr + lf == 0) return -1;
    if (crlf >= lf && crlf >= cr) return 0;
    if (lf >= cr) return 2;
    return 1;
}

bool DecodeFile(std::string&& bytes, std::optional<Encoding> forced, Encoding fallback, DecodedFile& out,
                std::wstring& error) {
    std::string src = std::move(bytes);
    bytes.clear();
    DetectedEncoding detected;
    if (forced) detected = {*forced, false};
    else detected = DetectEncoding(src, fallback);

    // Detection that chose UTF-8 without a mark has checked every byte already.
    const bool validUtf8 = !forced && detected.encoding == Encoding{kCpUtf8, false};
    DecodedFile result;
    bool ok = Decode(src, &src, detected.encoding, result.text, &result.invalidPos, validUtf8);
    std::string().swap(src);
    if (!ok) {
        error = Format(L"The file could not be decoded as {0}.", EncodingName(detected.encoding));
        return false;
    }
    result.encoding = detected.encoding;
    result.binary = detected.binary;
    result.eol = DetectLineEnding(result.text, &result.mixedEols);
    out = std::move(result);
    return true;
}
