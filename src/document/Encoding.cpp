#include "document/Encoding.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <memory>
#include <unordered_set>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

inline unsigned char Byte(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }
inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }
inline bool IsHighSurrogate(wchar_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLowSurrogate(wchar_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
inline bool EightAscii(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return (v & 0x8080808080808080ull) == 0;
}

// What begins at `i`, a byte beyond ASCII: the length of a whole UTF-8 sequence; 0 for a sequence cut
// off by the end of the input whose bytes could continue it; -1 for one that is not UTF-8.
inline int Utf8SequenceAt(std::string_view s, size_t i) {
    const unsigned char lead = Byte(s, i);
    const size_t need = lead >= 0xC2 && lead <= 0xDF ? 1 : lead >= 0xE0 && lead <= 0xEF ? 2
                        : lead >= 0xF0 && lead <= 0xF4                                 ? 3
                                                                                       : 0;
    if (need == 0) return -1;
    const size_t n = s.size();
    if (n - i - 1 < need) {
        for (size_t k = i + 1; k < n; ++k)
            if (!IsContinuation(Byte(s, k))) return -1;
        return 0;
    }
    uint32_t value = lead & (need == 1 ? 0x1F : need == 2 ? 0x0F : 0x07);
    for (size_t k = 1; k <= need; ++k) {
        const unsigned char c = Byte(s, i + k);
        if (!IsContinuation(c)) return -1;
        value = (value << 6) | (c & 0x3F);
    }
    if ((need == 2 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
        (need == 3 && (value < 0x10000 || value > 0x10FFFF)))
        return -1;
    return static_cast<int>(need + 1);
}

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

namespace {

// Where a piece of other-code-page bytes with more bytes behind it can end without splitting a
// character: after its last LF, or for a double-byte code page after its last whole character; else
// at its end. 0 only for a double-byte piece that is one lead byte.
size_t WholeCharsEnd(std::string_view piece, unsigned codePage) {
    for (size_t i = piece.size(); i > 0; --i) {
        if (piece[i - 1] == '\n') return i;
    }
    CPINFO info{};
    if (!IsNoFlagsCodePage(codePage) && GetCPInfo(codePage, &info) && info.MaxCharSize == 2) {
        size_t i = 0;
        while (i < piece.size()) {
            size_t step = IsDBCSLeadByteEx(codePage, Byte(piece, i)) ? 2 : 1;
            if (i + step > piece.size()) break;
            i += step;
        }
        return i;
    }
    return piece.size();
}

}  // namespace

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

// Never splits a sequence: a piece that stops before a continuation byte steps back (at most 3).
size_t Utf8PieceLength(std::string_view utf8, size_t start, size_t pieceBytes) {
    size_t n = std::min(pieceBytes, utf8.size() - start);
    for (int back = 0; back < 3 && start + n < utf8.size() && n > 1 && IsContinuation(Byte(utf8, start + n)); ++back)
        --n;
    return n;
}

std::wstring Utf8ToUtf16(std::string_view utf8, size_t pieceBytes) {
    std::wstring out;
    size_t start = 0;
    while (start < utf8.size()) {
        size_t n = Utf8PieceLength(utf8, start, pieceBytes);
        size_t old = out.size();
        out.resize(old + n);
        int written = MultiByteToWideChar(CP_UTF8, 0, utf8.data() + start, static_cast<int>(n), out.data() + old,
                                          static_cast<int>(n));
        out.resize(old + (written > 0 ? static_cast<size_t>(written) : 0));
        start += n;
    }
    return out;
}

bool DecodeCodePage(std::string_view bytes, unsigned codePage, std::string& out, int64_t* firstInvalid,
                    size_t pieceBytes);

bool EncodeCodePage(std::wstring_view units, unsigned codePage, std::string& out, bool* lossy,
                    size_t pieceUnits) {
    const bool noFlags = IsNoFlagsCodePage(codePage);
    const DWORD flags = noFlags ? 0 : WC_NO_BEST_FIT_CHARS;
    // A code page without shift states writes at most its longest character per unit: one call into
    // room of that size does what asking for the size first and then converting does.
    CPINFO info{};
    const size_t perUnit = !noFlags && GetCPInfo(codePage, &info) ? info.MaxCharSize : 0;
    size_t start = 0;
    while (start < units.size()) {
        size_t n = std::min(pieceUnits, units.size() - start);
        if (start + n < units.size() && n > 1 && IsHighSurrogate(units[start + n - 1])) --n;
        const wchar_t* src = units.data() + start;
        BOOL usedDefault = FALSE;
        BOOL* usedPtr = noFlags ? nullptr : &usedDefault;
        size_t old = out.size();
        int written = 0;
        if (perUnit) {
            const size_t room = n * perUnit;
            out.resize(old + room);
            written = WideCharToMultiByte(codePage, flags, src, static_cast<int>(n), out.data() + old,
                                          static_cast<int>(room), nullptr, usedPtr);
        }
        if (written < 1) {
            int size = WideCharToMultiByte(codePage, flags, src, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
            if (size < 1) {
                out.resize(old);
                return false;
            }
            out.resize(old + static_cast<size_t>(size));
            written = WideCharToMultiByte(codePage, flags, src, static_cast<int>(n), out.data() + old, size, nullptr,
                                          usedPtr);
        }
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

size_t ValidUtf8Prefix(std::string_view s, bool last, bool& bad) {
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        if (n - i >= 8 && EightAscii(s.data() + i)) {
            i += 8;
            continue;
        }
        if (Byte(s, i) < 0x80) {
            ++i;
            continue;
        }
        const int length = Utf8SequenceAt(s, i);
        if (length < 0) {
            bad = true;
            return i;
        }
        // A sequence cut off by the end of the input: valid when what is there could continue it.
        if (length == 0) return last ? n : i;
        i += static_cast<size_t>(length);
    }
    return n;
}

bool IsValidUtf8(std::string_view s) {
    bool bad = false;
    ValidUtf8Prefix(s, true, bad);
    return !bad;
}

size_t Utf8Tally::Add(std::string_view s, bool last) {
    const size_t n = s.size();
    size_t i = 0;
    while (i < n && !RuledOut()) {
        if (n - i >= 8 && EightAscii(s.data() + i)) {
            i += 8;
            continue;
        }
        if (Byte(s, i) < 0x80) {
            ++i;
            continue;
        }
        const int length = Utf8SequenceAt(s, i);
        if (length > 0) {
            ++multibyte_;
            i += static_cast<size_t>(length);
            continue;
        }
        // Cut off by the end of the piece: the next piece finishes it. At the very end it counts as
        // UTF-8, as IsValidUtf8 has it.
        if (length == 0) {
            if (last) i = n;
            break;
        }
        // Not UTF-8: counted once and passed over as NextUtf8 passes over it.
        if (firstInvalid_ < 0) firstInvalid_ = static_cast<int64_t>(seen_ + i);
        ++invalid_;
        NextUtf8(s, i);
    }
    seen_ += i;
    return i;
}

bool Utf8Tally::Utf8() const {
    return invalid_ == 0 || (invalid_ <= kFewInvalid && multibyte_ >= kValidPerInvalid * invalid_);
}

Encoding NotUtf8Encoding() {
    unsigned ansi = GetACP();
    return {ansi == kCpUtf8 ? 1252u : ansi, false};
}

EncodingStart DetectEncodingStart(std::string_view s) {
    const size_t len = s.size();
    auto begins = [&](std::initializer_list<unsigned char> mark) {
        if (len < mark.size()) return false;
        size_t i = 0;
        for (unsigned char m : mark) {
            if (Byte(s, i++) != m) return false;
        }
        return true;
    };
    if (begins({0xEF, 0xBB, 0xBF})) return {{{kCpUtf8, true}, false}};
    if (begins({0xFF, 0xFE, 0x00, 0x00})) return {{{kCpUtf32Le, true}, false}};
    if (begins({0x00, 0x00, 0xFE, 0xFF})) return {{{kCpUtf32Be, true}, false}};
    if (begins({0xFF, 0xFE})) return {{{kCpUtf16Le, true}, false}};
    if (begins({0xFE, 0xFF})) return {{{kCpUtf16Be, true}, false}};

    const size_t n = std::min<size_t>(len, 65536);
    size_t even = 0, odd = 0;
    for (size_t i = 0; i < n; ++i) {
        if (s[i] == 0) ++((i & 1) ? odd : even);
    }
    if (even + odd > 0) {
        const size_t units = n / 2;
        if (units == 0) return {{{kCpLatin1, false}, true}};
        const size_t high = units * 6 / 10;
        const size_t low = units / 20;
        if (odd > high && even < low) return {{{kCpUtf16Le, false}, false}};
        if (even > high && odd < low) return {{{kCpUtf16Be, false}, false}};
        return {{{kCpLatin1, false}, true}};
    }
    return {{{kCpUtf8, false}, false}, true};
}

DetectedEncoding DetectEncoding(std::string_view s, Encoding fallback) {
    (void)fallback;  // text without any sign of its encoding is read as UTF-8 whatever is proposed
    EncodingStart start = DetectEncodingStart(s);
    if (!start.utf8Check) return start.detected;
    Utf8Tally tally;
    tally.Add(s, true);
    if (!tally.Utf8()) return {NotUtf8Encoding(), false};
    DetectedEncoding detected = start.detected;
    detected.utf8Invalid = tally.FirstInvalid();
    return detected;
}

void LineEndingCounter::Add(std::string_view s) {
    constexpr uint64_t kWindow = 4194304;  // only the first 4 MiB vote
    for (size_t i = 0; i < s.size() && !done_; ++i) {
        const char c = s[i];
        if (pendingCr_) {
            // A CR LF whose LF lies just past the window still counts as one.
            pendingCr_ = false;
            if (c == '\n') {
                ++crlf_;
                ++seen_;
                continue;
            }
            ++cr_;
        }
        if (seen_ >= kWindow) {
            done_ = true;
            break;
        }
        ++seen_;
        if (c == '\r') pendingCr_ = true;
        else if (c == '\n') ++lf_;
    }
}

int LineEndingCounter::Result(bool* mixed) const {
    const uint64_t cr = cr_ + (pendingCr_ ? 1 : 0);
    if (mixed) *mixed = (crlf_ > 0) + (cr > 0) + (lf_ > 0) >= 2;
    if (crlf_ + cr + lf_ == 0) return -1;
    if (crlf_ >= lf_ && crlf_ >= cr) return 0;
    if (lf_ >= cr) return 2;
    return 1;
}

int DetectLineEnding(std::string_view s, bool* mixed) {
    LineEndingCounter counter;
    counter.Add(s);
    return counter.Result(mixed);
}

// ---- Decoding ----

// A single-byte code page read through a table of its 256 bytes, made with the system conversion: the
// same text as converting whole pieces, in one pass and without wide intermediates. Latin-1 has a
// table of its own making.
struct SingleByteTable {
    char utf8[256][4];  // each character's UTF-8, stored four bytes at a time
    unsigned char length[256];
    bool roundTrips[256];
    bool asciiSame;     // bytes below 0x80 read as themselves and come back
    bool allRoundTrip;  // no byte is undecodable: no line needs to be followed
};

namespace {

// One code point's UTF-8 at `d`; returns the end.
inline char* PutUtf8(char* d, uint32_t cp) {
    if (cp < 0x80) {
        *d++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *d++ = static_cast<char>(0xC0 | (cp >> 6));
        *d++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *d++ = static_cast<char>(0xE0 | (cp >> 12));
        *d++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *d++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *d++ = static_cast<char>(0xF0 | (cp >> 18));
        *d++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *d++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *d++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return d;
}

void FinishTable(SingleByteTable& table) {
    table.asciiSame = true;
    table.allRoundTrip = true;
    for (int b = 0; b < 256; ++b) {
        table.allRoundTrip = table.allRoundTrip && table.roundTrips[b];
        if (b < 0x80) table.asciiSame = table.asciiSame && table.length[b] == 1 && table.utf8[b][0] == b && table.roundTrips[b];
    }
}

bool MakeByteTable(unsigned codePage, SingleByteTable& table) {
    if (codePage == kCpLatin1) {
        for (int b = 0; b < 256; ++b) {
            table.length[b] = static_cast<unsigned char>(PutUtf8(table.utf8[b], static_cast<uint32_t>(b)) - table.utf8[b]);
            table.roundTrips[b] = true;
        }
        FinishTable(table);
        return true;
    }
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
    FinishTable(table);
    return true;
}

// The table of a single-byte code page, made once per thread and code page; null when the code page
// is not one. The tables are kept for the life of the process: a thread-local object with a destructor
// is destroyed as its thread ends, and a worker thread that ends while the program runs (a server
// connection stopped after decoding a file) would then fail freeing it under MinGW.
const SingleByteTable* TableFor(unsigned codePage) {
    using Tables = std::vector<std::pair<unsigned, std::unique_ptr<SingleByteTable>>>;
    thread_local Tables* tables = nullptr;
    if (!tables) tables = new Tables;
    for (const auto& [cp, table] : *tables) {
        if (cp == codePage) return table.get();
    }
    auto made = std::make_unique<SingleByteTable>();
    if (!MakeByteTable(codePage, *made)) made.reset();
    tables->emplace_back(codePage, std::move(made));
    return tables->back().second.get();
}

// Writes the UTF-8 of single-byte code-page bytes at `d` (with room for 4 bytes per input byte) and
// returns the end. While `firstBad` is -1 and some byte is undecodable it follows the lines: the
// first undecodable byte sets `firstBad` to where its line began (`lineStart`, counted in the whole
// text, of which `d` is at `dOffset`).
char* TableToUtf8(const SingleByteTable& t, const unsigned char* p, size_t n, char* d, uint64_t dOffset,
                  uint64_t& lineStart, int64_t& firstBad) {
    char* const d0 = d;
    size_t i = 0;
    if (!t.allRoundTrip && firstBad < 0) {
        while (i < n) {
            if (t.asciiSame && i + 8 <= n && EightAscii(reinterpret_cast<const char*>(p + i))) {
                std::memcpy(d, p + i, 8);
                for (size_t k = 8; k-- > 0;) {
                    if (d[k] == '\n') {
                        lineStart = dOffset + static_cast<uint64_t>(d - d0) + k + 1;
                        break;
                    }
                }
                d += 8;
                i += 8;
                continue;
            }
            const unsigned char b = p[i++];
            if (!t.roundTrips[b]) {
                firstBad = static_cast<int64_t>(lineStart);
                std::memcpy(d, t.utf8[b], 4);
                d += t.length[b];
                break;
            }
            std::memcpy(d, t.utf8[b], 4);
            d += t.length[b];
            if (b == '\n') lineStart = dOffset + static_cast<uint64_t>(d - d0);
        }
    }
    while (i < n) {
        if (t.asciiSame && i + 8 <= n && EightAscii(reinterpret_cast<const char*>(p + i))) {
            std::memcpy(d, p + i, 8);
            d += 8;
            i += 8;
            continue;
        }
        const unsigned char b = p[i++];
        std::memcpy(d, t.utf8[b], 4);
        d += t.length[b];
    }
    return d;
}

inline uint32_t Utf16Unit(const unsigned char* p, size_t i, bool big) {
    return big ? (uint32_t{p[2 * i]} << 8) | p[2 * i + 1] : p[2 * i] | (uint32_t{p[2 * i + 1]} << 8);
}

// Four units at once: true when all are ASCII; `v` receives their bytes.
inline bool FourAsciiUnits(const unsigned char* p, size_t i, bool big, uint64_t& v) {
    std::memcpy(&v, p + 2 * i, 8);
    return (v & (big ? 0x80FF80FF80FF80FFull : 0xFF80FF80FF80FF80ull)) == 0;
}

// The UTF-8 length of `count` UTF-16 units, and whether it can be written over the units as they are
// read (never getting ahead of them), `start` bytes before the first unit.
size_t Utf16Utf8Length(const unsigned char* p, size_t count, bool big, size_t start, bool& fits) {
    size_t length = 0;
    for (size_t i = 0; i < count;) {
        uint64_t v;
        if (i + 4 <= count && FourAsciiUnits(p, i, big, v)) {
            length += 4;
            i += 4;
            continue;
        }
        uint32_t u = Utf16Unit(p, i, big);
        if (IsHighSurrogate(static_cast<wchar_t>(u)) && i + 1 < count &&
            IsLowSurrogate(static_cast<wchar_t>(Utf16Unit(p, i + 1, big)))) {
            length += 4;
            ++i;
        } else {
            length += Utf8LengthOfUnit(static_cast<wchar_t>(u));  // an unpaired surrogate becomes U+FFFD, also 3
        }
        ++i;
        if (length > start + 2 * i) fits = false;
    }
    return length;
}

// Writes the UTF-8 of `count` UTF-16 units at `d` (what the system's UTF-8 conversion writes: an
// unpaired surrogate becomes U+FFFD), ASCII four units at once, and returns the end. `firstBad`, while
// -1, gets the offset from `d` of the first unpaired surrogate.
char* Utf16ToUtf8(const unsigned char* p, size_t count, bool big, char* d, int64_t& firstBad) {
    char* const d0 = d;
    const int shift = big ? 8 : 0;
    for (size_t i = 0; i < count;) {
        uint64_t v;
        if (i + 4 <= count && FourAsciiUnits(p, i, big, v)) {
            d[0] = static_cast<char>(v >> shift);
            d[1] = static_cast<char>(v >> (16 + shift));
            d[2] = static_cast<char>(v >> (32 + shift));
            d[3] = static_cast<char>(v >> (48 + shift));
            d += 4;
            i += 4;
            continue;
        }
        uint32_t u = Utf16Unit(p, i++, big);
        if (IsHighSurrogate(static_cast<wchar_t>(u)) && i < count &&
            IsLowSurrogate(static_cast<wchar_t>(Utf16Unit(p, i, big)))) {
            u = 0x10000 + ((u - 0xD800) << 10) + (Utf16Unit(p, i++, big) - 0xDC00);
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            if (firstBad < 0) firstBad = d - d0;
            u = kReplacement;
        }
        d = PutUtf8(d, u);
    }
    return d;
}

// The length of a byte-order mark of the encoding at the start of `in` (either byte order is taken
// for a mark, as the decoding of a file with the other order asked for does); 0 when none.
size_t MarkLength(std::string_view in, uint32_t codePage) {
    auto at = [&](size_t i) { return Byte(in, i); };
    if (codePage == kCpUtf8) return in.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF ? 3 : 0;
    if (codePage == kCpUtf16Le || codePage == kCpUtf16Be)
        return in.size() >= 2 && ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF)) ? 2 : 0;
    if (in.size() < 4) return 0;
    const uint32_t first = uint32_t{at(0)} << 24 | uint32_t{at(1)} << 16 | uint32_t{at(2)} << 8 | at(3);
    return first == 0xFFFE0000u || first == 0x0000FEFFu ? 4 : 0;
}

}  // namespace

PieceDecoder::PieceDecoder(Encoding encoding) : encoding_(encoding) {
    switch (encoding.codePage) {
    case kCpUtf8: kind_ = Kind::Utf8; break;
    case kCpUtf16Le:
    case kCpUtf16Be: kind_ = Kind::Utf16; break;
    case kCpUtf32Le:
    case kCpUtf32Be: kind_ = Kind::Utf32; break;
    default:
        table_ = TableFor(encoding.codePage);
        kind_ = table_ ? Kind::Table : Kind::System;
        break;
    }
}

void PieceDecoder::MarkInvalid(int64_t offsetInPiece) {
    if (firstInvalid_ < 0) firstInvalid_ = static_cast<int64_t>(produced_) + offsetInPiece;
}

size_t PieceDecoder::Decode(std::string_view in, bool last, std::string& out) {
    const size_t base = out.size();
    out.resize(base + MaxOutput(in.size()));
    size_t written = 0;
    const size_t used = DecodeTo(in, last, out.data() + base, written);
    out.resize(base + written);
    return used;
}

bool PieceDecoder::SkipMark(std::string_view in, bool last, size_t& start) {
    start = 0;
    if (!started_ && kind_ != Kind::Table && kind_ != Kind::System) {
        // A mark is looked for once its bytes are all there.
        const size_t markBytes = kind_ == Kind::Utf8 ? 3 : kind_ == Kind::Utf16 ? 2 : 4;
        if (in.size() < markBytes && !last) return false;
        start = MarkLength(in, encoding_.codePage);
    }
    started_ = true;
    return true;
}

size_t PieceDecoder::Measure(std::string_view in, bool last) {
    if (kind_ != Kind::Table && kind_ != Kind::Utf16) {
        if (scratchRoom_ < MaxOutput(in.size())) {
            scratchRoom_ = MaxOutput(in.size());
            scratch_.reset(new char[scratchRoom_]);  // left unfilled: only what is decoded is touched
        }
        size_t written = 0;
        return DecodeTo(in, last, scratch_.get(), written);
    }
    size_t start = 0;
    if (!SkipMark(in, last, start)) return 0;
    const std::string_view rest = in.substr(start);
    const auto* p = reinterpret_cast<const unsigned char*>(rest.data());
    if (kind_ == Kind::Table) {
        uint64_t length = 0;
        for (size_t i = 0; i < rest.size();) {
            if (table_->asciiSame && i + 8 <= rest.size() && EightAscii(rest.data() + i)) {
                length += 8;
                i += 8;
            } else {
                length += table_->length[p[i++]];
            }
        }
        produced_ += length;
        return in.size();
    }
    const bool big = encoding_.codePage == kCpUtf16Be;
    size_t count = rest.size() / 2;
    if (!last && count > 0 && IsHighSurrogate(static_cast<wchar_t>(Utf16Unit(p, count - 1, big)))) --count;
    bool fits = false;
    produced_ += Utf16Utf8Length(p, count, big, 0, fits);
    return last ? in.size() : start + 2 * count;
}

size_t PieceDecoder::DecodeTo(std::string_view in, bool last, char* dst, size_t& written) {
    written = 0;
    size_t start = 0;
    if (!SkipMark(in, last, start)) return 0;
    const std::string_view rest = in.substr(start);
    const auto* p = reinterpret_cast<const unsigned char*>(rest.data());
    size_t used = in.size();
    switch (kind_) {
    case Kind::Utf8:
        used = start + DecodeUtf8(rest, last, dst, written);
        break;
    case Kind::Utf16: {
        size_t count = rest.size() / 2;
        // A high surrogate at the end waits for its partner.
        if (!last && count > 0 && IsHighSurrogate(static_cast<wchar_t>(Utf16Unit(p, count - 1, encoding_.codePage == kCpUtf16Be))))
            --count;
        int64_t bad = -1;
        written = static_cast<size_t>(Utf16ToUtf8(p, count, encoding_.codePage == kCpUtf16Be, dst, bad) - dst);
        if (bad >= 0) MarkInvalid(bad);
        used = start + 2 * count;
        if (last) {
            if (used < in.size()) MarkInvalid(static_cast<int64_t>(written));  // an odd byte at the end
            used = in.size();
        }
        break;
    }
    case Kind::Utf32: {
        const bool big = encoding_.codePage == kCpUtf32Be;
        const size_t count = rest.size() / 4;
        char* d = dst;
        for (size_t i = 0; i < count; ++i, p += 4) {
            uint32_t cp = big ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                              : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
            if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                MarkInvalid(d - dst);
                cp = kReplacement;
            }
            d = PutUtf8(d, cp);
        }
        written = static_cast<size_t>(d - dst);
        used = start + 4 * count;
        if (last) {
            if (used < in.size()) MarkInvalid(static_cast<int64_t>(written));  // 1 to 3 bytes left over
            used = in.size();
        }
        break;
    }
    case Kind::Table:
        written = static_cast<size_t>(TableToUtf8(*table_, p, rest.size(), dst, produced_, lineStart_, firstInvalid_) - dst);
        break;
    case Kind::System:
        used = DecodeSystem(in, last, dst, written);
        break;
    }
    produced_ += written;
    return used;
}

size_t PieceDecoder::DecodeUtf8(std::string_view in, bool last, char* dst, size_t& written) {
    // The bytes are the text, UTF-8 or not: a sequence that is not stays as it is (shown as its bytes,
    // and written back unchanged), and the first such marks the invalid position. Until it is found, a
    // sequence cut off by the end of a piece waits for the next, which tells whether it is whole.
    size_t end = in.size();
    if (firstInvalid_ < 0) {
        bool bad = false;
        const size_t valid = ValidUtf8Prefix(in, last, bad);
        if (bad) MarkInvalid(static_cast<int64_t>(valid));
        else end = valid;
    }
    std::memcpy(dst, in.data(), end);
    written = end;
    return end;
}

size_t PieceDecoder::DecodeSystem(std::string_view in, bool last, char* dst, size_t& written) {
    const unsigned codePage = encoding_.codePage;
    const size_t end = last ? in.size() : WholeCharsEnd(in, codePage);
    if (end == 0) return 0;
    const std::string_view piece = in.substr(0, end);
    // No code page gives more UTF-16 units than it has bytes; the buffers serve every piece.
    wide_.resize(piece.size());
    int n = MultiByteToWideChar(codePage, 0, piece.data(), static_cast<int>(piece.size()), wide_.data(),
                                static_cast<int>(wide_.size()));
    if (n < 1) {
        ok_ = false;
        return in.size();
    }
    // Undecodable bytes come back as the code page's default character: converting back shows them.
    // Code pages without conversion flags are checked the same way, as they report nothing else.
    if (firstInvalid_ < 0) {
        back_.resize(piece.size());
        const DWORD flags = IsNoFlagsCodePage(codePage) ? 0 : WC_NO_BEST_FIT_CHARS;
        int m = WideCharToMultiByte(codePage, flags, wide_.data(), n, back_.data(), static_cast<int>(back_.size()),
                                    nullptr, nullptr);
        if (m != static_cast<int>(piece.size()) || std::string_view(back_) != piece)
            MarkInvalid(static_cast<int64_t>(FirstLossyLineOffset(codePage, piece)));
    }
    int m = WideCharToMultiByte(CP_UTF8, 0, wide_.data(), n, dst, static_cast<int>(MaxOutput(in.size())), nullptr,
                                nullptr);
    written = m > 0 ? static_cast<size_t>(m) : 0;
    return end;
}

namespace {

// Decodes a whole input through a piece decoder, piece by piece, into `out` (reserved for the most it
// can need, which touches no memory).
bool DecodeWhole(std::string_view src, Encoding encoding, std::string& out, int64_t* firstInvalid, size_t pieceBytes) {
    PieceDecoder decoder(encoding);
    out.reserve(out.size() + PieceDecoder::MaxOutput(src.size()));
    size_t pos = 0;
    size_t length = pieceBytes;
    for (;;) {
        const size_t n = std::min(length, src.size() - pos);
        const bool last = pos + n == src.size();
        const size_t used = decoder.Decode(src.substr(pos, n), last, out);
        if (!decoder.Ok()) return false;
        pos += used;
        if (last) break;
        length = used == 0 ? length * 2 : pieceBytes;  // nothing taken: give it more
    }
    if (firstInvalid) *firstInvalid = decoder.FirstInvalid();
    return true;
}

// `owner`, when given, holds the bytes of `src`; they are released once read, or, when the text never
// needs more room than the bytes already read, the text is written over them and takes their buffer.
void DecodeUtf16(std::string_view src, std::string* owner, Encoding encoding, std::string& out,
                 int64_t* firstInvalid) {
    const size_t start = MarkLength(src, encoding.codePage);
    const auto* p = reinterpret_cast<const unsigned char*>(src.data()) + start;
    bool fits = owner != nullptr;
    const size_t length = Utf16Utf8Length(p, (src.size() - start) / 2, encoding.codePage == kCpUtf16Be, start, fits);
    PieceDecoder decoder(encoding);
    size_t written = 0;
    if (fits) {
        decoder.DecodeTo(src, true, owner->data(), written);
        owner->resize(written);
        out = std::move(*owner);
    } else {
        out.resize(length);
        decoder.DecodeTo(src, true, out.data(), written);
        if (owner) std::string().swap(*owner);
    }
    if (firstInvalid) *firstInvalid = decoder.FirstInvalid();
}

// `checkedInvalid`, when given, is what a check of every byte already found: the first offset that is
// not UTF-8 (-1 none).
bool Decode(std::string_view src, std::string* owner, Encoding encoding, std::string& out, int64_t* firstInvalid,
            std::optional<int64_t> checkedInvalid = std::nullopt) {
    out.clear();
    if (firstInvalid) *firstInvalid = -1;
    if (encoding.codePage == kCpUtf8) {
        // The bytes are the text, UTF-8 or not: bytes that are not stay as they are, so that saving
        // writes them back unchanged. The mark is removed in place.
        const size_t start = MarkLength(src, kCpUtf8);
        if (firstInvalid) {
            if (checkedInvalid) {
                *firstInvalid = *checkedInvalid;
            } else {
                bool bad = false;
                const size_t valid = ValidUtf8Prefix(src.substr(start), true, bad);
                if (bad) *firstInvalid = static_cast<int64_t>(valid);
            }
        }
        if (owner) {
            if (start) owner->erase(0, start);
            out = std::move(*owner);
        } else {
            out.assign(src.substr(start));
        }
        return true;
    }
    if (encoding.codePage == kCpUtf16Le || encoding.codePage == kCpUtf16Be) {
        DecodeUtf16(src, owner, encoding, out, firstInvalid);
        return true;
    }
    // Pieces of 64 KiB fill no more memory than the text needs; other code pages are converted by the
    // system in pieces of 16 MiB.
    const bool system = !IsUnicodeCodePage(encoding.codePage) && !TableFor(encoding.codePage);
    return DecodeWhole(src, encoding, out, firstInvalid, system ? encoding_detail::kDecodePiece : 65536);
}

}  // namespace

bool encoding_detail::DecodeCodePage(std::string_view bytes, unsigned codePage, std::string& out,
                                     int64_t* firstInvalid, size_t pieceBytes) {
    if (bytes.empty()) return true;
    return DecodeWhole(bytes, {codePage, false}, out, firstInvalid, pieceBytes);
}

bool DecodeBytes(std::string&& bytes, Encoding encoding, std::string& out, int64_t* firstInvalid) {
    std::string src = std::move(bytes);
    bytes.clear();
    return Decode(src, &src, encoding, out, firstInvalid);
}

bool encoding_detail::DecodeView(std::string_view bytes, Encoding encoding, std::string& out, int64_t* firstInvalid) {
    return Decode(bytes, nullptr, encoding, out, firstInvalid);
}

// ---- Encoding ----

bool EncodeInPieces(std::string_view utf8, Encoding encoding, const std::function<bool(std::string_view)>& write,
                    bool* lossy, bool stopAtLoss, size_t pieceBytes) {
    if (lossy) *lossy = false;
    const uint32_t codePage = encoding.codePage;
    const bool big = codePage == kCpUtf16Be || codePage == kCpUtf32Be;
    if (encoding.bom) {
        std::string_view mark;
        switch (codePage) {
        case kCpUtf8: mark = "\xEF\xBB\xBF"; break;
        case kCpUtf16Le: mark = "\xFF\xFE"; break;
        case kCpUtf16Be: mark = "\xFE\xFF"; break;
        case kCpUtf32Le: mark = std::string_view("\xFF\xFE\0\0", 4); break;
        case kCpUtf32Be: mark = std::string_view("\0\0\xFE\xFF", 4); break;
        default: break;
        }
        if (!mark.empty() && !write(mark)) return false;
    }
    if (codePage == kCpUtf8) {
        // The text is its own bytes: large writes straight out of it.
        constexpr size_t kWrite = size_t{64} << 20;
        for (size_t pos = 0; pos < utf8.size(); pos += kWrite) {
            if (!write(utf8.substr(pos, kWrite))) return false;
        }
        return true;
    }
    pieceBytes = std::max<size_t>(pieceBytes, 4);
    const bool system = !IsUnicodeCodePage(codePage) && codePage != kCpLatin1;
    std::wstring wide;
    std::string out;
    for (size_t pos = 0; pos < utf8.size();) {
        size_t n = encoding_detail::Utf8PieceLength(utf8, pos, pieceBytes);
        if (system && pos + n < utf8.size()) {
            // Code pages with shift states end a line in their first state: pieces end after a line.
            size_t lf = utf8.substr(pos, n).rfind('\n');
            if (lf != std::string_view::npos) n = lf + 1;
        }
        const std::string_view piece = utf8.substr(pos, n);
        pos += n;
        bool pieceLossy = false;
        std::string_view bytes;
        if (codePage == kCpUtf16Le || codePage == kCpUtf16Be || system) {
            wide.resize(piece.size());
            int units = MultiByteToWideChar(CP_UTF8, 0, piece.data(), static_cast<int>(piece.size()), wide.data(),
                                            static_cast<int>(wide.size()));
            const std::wstring_view w(wide.data(), units > 0 ? static_cast<size_t>(units) : 0);
            if (system) {
                out.clear();
                if (!encoding_detail::EncodeCodePage(w, codePage, out, &pieceLossy, encoding_detail::kEncodePiece))
                    return false;
                bytes = out;
            } else if (!big) {
                bytes = std::string_view(reinterpret_cast<const char*>(w.data()), w.size() * 2);
            } else {
                out.resize(w.size() * 2);
                for (size_t i = 0; i < w.size(); ++i) {
                    out[2 * i] = static_cast<char>(w[i] >> 8);
                    out[2 * i + 1] = static_cast<char>(w[i] & 0xFF);
                }
                bytes = out;
            }
        } else {
            // UTF-32 and Latin-1, code point by code point.
            const bool utf32 = codePage != kCpLatin1;
            out.resize(utf32 ? piece.size() * 4 : piece.size());
            char* d = out.data();
            for (size_t i = 0; i < piece.size();) {
                uint32_t cp = NextUtf8(piece, i);
                if (utf32) {
                    for (int k = 0; k < 4; ++k) *d++ = static_cast<char>(cp >> (big ? 24 - 8 * k : 8 * k));
                } else if (cp < 256) {
                    *d++ = static_cast<char>(cp);
                } else {
                    *d++ = '?';
                    pieceLossy = true;
                }
            }
            bytes = std::string_view(out.data(), static_cast<size_t>(d - out.data()));
        }
        if (pieceLossy && lossy) *lossy = true;
        if (!write(bytes)) return false;
        if (pieceLossy && stopAtLoss) return true;
    }
    return true;
}

bool EncodeText(std::string_view utf8, Encoding encoding, std::string& out, bool* lossy) {
    out.clear();
    out.reserve(encoding.codePage == kCpUtf32Le || encoding.codePage == kCpUtf32Be ? utf8.size() * 4 + 4
                : encoding.codePage == kCpUtf16Le || encoding.codePage == kCpUtf16Be ? utf8.size() * 2 + 2
                                                                                      : utf8.size() + 3);
    return EncodeInPieces(
        utf8, encoding,
        [&out](std::string_view bytes) {
            out.append(bytes);
            return true;
        },
        lossy);
}

bool LosesCharacters(std::string_view utf8, Encoding encoding, size_t pieceBytes) {
    if (IsUnicodeCodePage(encoding.codePage)) return false;
    bool lossy = false;
    if (!EncodeInPieces(utf8, encoding, [](std::string_view) { return true; }, &lossy, true, pieceBytes)) return true;
    return lossy;
}

bool HasNonAsciiInEncoding(std::string_view utf8, Encoding encoding) {
    const uint32_t codePage = encoding.codePage;
    if (IsUnicodeCodePage(codePage)) return false;
    std::unordered_set<uint32_t> lost;  // characters the code page was found not to hold
    for (size_t i = 0; i < utf8.size();) {
        if (utf8.size() - i >= 8 && EightAscii(utf8.data() + i)) {
            i += 8;
            continue;
        }
        if (Byte(utf8, i) < 0x80) {
            ++i;
            continue;
        }
        const uint32_t c = NextUtf8(utf8, i);
        if (codePage == kCpLatin1) {
            if (c < 0x100) return true;
            continue;
        }
        // Conversions without flags cannot tell what they lose: such a character may be held.
        if (IsNoFlagsCodePage(codePage)) return true;
        if (lost.count(c)) continue;
        wchar_t units[2];
        int n = 1;
        if (c >= 0x10000) {
            units[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            units[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            n = 2;
        } else {
            units[0] = static_cast<wchar_t>(c);
        }
        char bytes[16];
        BOOL usedDefault = FALSE;
        const int m = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, units, n, bytes, sizeof bytes, nullptr,
                                          &usedDefault);
        if (m > 0 && !usedDefault) return true;
        lost.insert(c);
    }
    return false;
}

bool DecodeFile(std::string&& bytes, std::optional<Encoding> forced, Encoding fallback, DecodedFile& out,
                std::wstring& error) {
    std::string src = std::move(bytes);
    bytes.clear();
    DetectedEncoding detected;
    if (forced) detected = {*forced, false};
    else detected = DetectEncoding(src, fallback);

    // Detection that chose UTF-8 without a mark has checked every byte already.
    std::optional<int64_t> checked;
    if (!forced && detected.encoding == Encoding{kCpUtf8, false}) checked = detected.utf8Invalid;
    DecodedFile result;
    bool ok = Decode(src, &src, detected.encoding, result.text, &result.invalidPos, checked);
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
