/*
 * Turns a search text into the bytes a file would hold for it, so that raw bytes can be searched
 * without decoding. Build takes any text for files of single-byte units, while BuildAscii takes
 * ASCII alone but also serves wider units. Both store the needle, lower-case its ASCII letters
 * when folding, and then choose the bytes to look for first by a table of how common bytes are.
 * Find uses the finished plan and changes nothing in it.
 */
#include "large/LiteralPlan.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "base/Regex.h"
#include "base/Text.h"
#include "large/LargeRead.h"

namespace {

// How common a byte is in ordinary text, as the plan ranks it: lower is rarer.
const bytesearch::RankTable& Ranks() {
    // Built on first use and shared from then on. Later lines overwrite the base ranks of 60 and
    // 40. Letters run from 200 for 'z' to 225 for 'e', so in "size" the 'z' is the rarest byte.
    static const struct Table {
        bytesearch::RankTable ranks;
        Table() {
            for (int c = 0; c < 256; ++c) ranks[c] = c >= 0x80 ? 40 : 60;
            for (const char* p = ".,:;-_/()[]{}\"'="; *p; ++p) ranks[static_cast<unsigned char>(*p)] = 100;
            ranks['\t'] = ranks['\n'] = ranks['\r'] = 110;
            for (int c = 'A'; c <= 'Z'; ++c) ranks[c] = 120;
            for (int c = '0'; c <= '9'; ++c) ranks[c] = 150;
            const char* order = "zqjxkvbpygfwmucldrhsnioate";
            for (int i = 0; order[i]; ++i) ranks[static_cast<unsigned char>(order[i])] = static_cast<uint8_t>(200 + i);
            ranks[' '] = 255;
        }
    } table;
    return table.ranks;
}

// Whether a search of the single-byte code page's raw bytes for the needle finds exactly what a search of
// its text finds: each byte of the needle is the only byte the code page reads as its character, and,
// when folding ASCII letters, an ASCII letter's byte reads as itself and its other case has that case's
// byte alone. (US-ASCII, for one, reads 0xC5 as "E" too.)
bool SoleBytes(uint32_t codePage, std::string_view needle, bool fold) {
    char bytes[256];
    for (int b = 0; b < 256; ++b) bytes[b] = static_cast<char>(b);
    wchar_t read[256] = {};
    if (MultiByteToWideChar(codePage, 0, bytes, 256, read, 256) != 256) return false;
    // True when this byte reads as the character and no other byte does. A second byte with the
    // same reading would be a match in the text that a raw search misses.
    const auto sole = [&](wchar_t c, int byte) {
        for (int b = 0; b < 256; ++b)
            if (read[b] == c && b != byte) return false;
        return read[byte] == c;
    };
    for (char n : needle) {
        const int b = static_cast<unsigned char>(n);
        const wchar_t c = read[b];
        if (!sole(c, b)) return false;
        const bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
        // Flipping 0x20 gives the other case: 'A' is 0x41 and 'a' is 0x61. The test b != c rejects
        // a code page that puts an ASCII letter at another byte, where folding raw bytes would
        // fold the wrong ones.
        if (fold && letter && (b != c || !sole(static_cast<wchar_t>(c ^ 0x20), b ^ 0x20))) return false;
    }
    return true;
}

}  // namespace

// The early kNoPlan returns leave the caller's plan as it was; after them it is reset. Only kReady
// means that the plan can be searched with.
int LiteralPlan::Build(LiteralPlan& plan, std::string_view utf8, const LargeFile::Format& format, bool matchCase) {
    if (utf8.empty() || format.unit != 1 || format.multiByte) return kNoPlan;
    if (!matchCase && !regex::AsciiFoldingSuffices(utf8)) return kNoPlan;
    plan = LiteralPlan();
    if (format.codePage == kCpUtf8) {
        plan.needle.assign(utf8);
    } else if (format.codePage == 28591) {
        // In this code page a byte's value is its character's code, so U+00E9 becomes the byte
        // 0xE9, while U+20AC is above 0xFF and can't be in the file.
        for (wchar_t u : ToWide(utf8)) {
            if (u > 0xFF) return kCannotOccur;
            plan.needle.push_back(static_cast<char>(u));
        }
    } else {
        const std::wstring wide = ToWide(utf8);
        const int n = WideCharToMultiByte(format.codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                          nullptr, nullptr);
        if (n <= 0) return kCannotOccur;
        plan.needle.resize(static_cast<size_t>(n));
        WideCharToMultiByte(format.codePage, 0, wide.data(), static_cast<int>(wide.size()), plan.needle.data(), n,
                            nullptr, nullptr);
        // The conversion may put a lookalike or a default character where the code page has none.
        // Decoding the bytes again shows this: if the text doesn't come back the same, the file
        // can't hold it.
        std::wstring back;
        large::DecodeToWide(plan.needle.data(), plan.needle.size(), format, back);
        if (back != wide) {
            plan.needle.clear();
            return kCannotOccur;
        }
        if (!SoleBytes(format.codePage, plan.needle, !matchCase)) {
            plan.needle.clear();
            return kNoPlan;
        }
    }
    plan.fold = !matchCase;
    if (plan.fold)
        for (char& c : plan.needle)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    // Chosen after folding, because the ranks must be those of the stored bytes: 'S' ranks 120,
    // but the 's' stored for it ranks 219.
    const bytesearch::Anchors anchors = bytesearch::ChooseAnchors(plan.needle, Ranks());
    plan.rare = anchors.first;
    plan.rare2 = anchors.second;
    plan.rare3 = anchors.third;
    return kReady;
}

bool LiteralPlan::BuildAscii(LiteralPlan& plan, std::string_view ascii, const LargeFile::Format& format, bool fold) {
    if (ascii.empty() || format.multiByte) return false;
    for (char c : ascii)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    plan = LiteralPlan();
    if (format.unit == 1) {
        // The ASCII bytes must read as themselves, each alone.
        if (format.codePage != kCpUtf8 && format.codePage != 28591) {
            std::wstring read(ascii.size(), L'\0');
            const int size = static_cast<int>(ascii.size());
            if (MultiByteToWideChar(format.codePage, 0, ascii.data(), size, read.data(), size) != size ||
                !std::equal(ascii.begin(), ascii.end(), read.begin()) || !SoleBytes(format.codePage, ascii, fold))
                return false;
        }
        plan.needle.assign(ascii);
    } else if (format.unit == 2 || format.unit == 4) {
        for (char c : ascii) {
            std::string unit(format.unit, '\0');
            // The character goes in the low byte of its unit: in two-byte units 'A' is 41 00 in
            // little-endian order and 00 41 in big-endian order.
            unit[format.bigEndian ? format.unit - 1 : 0] = c;
            plan.needle += unit;
        }
    } else {
        return false;
    }
    plan.fold = fold;
    if (fold)
        for (char& c : plan.needle)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    // In wider units the zero bytes beside ASCII are the commonest of all.
    bytesearch::RankTable ranks;
    // A copy, since the shared table must keep its own rank for zero. That rank is 60, below every
    // letter's, so without the change a zero byte would be taken for the rarest.
    std::copy(std::begin(Ranks()), std::end(Ranks()), std::begin(ranks));
    if (format.unit > 1) ranks[0] = 255;
    const bytesearch::Anchors anchors = bytesearch::ChooseAnchors(plan.needle, ranks);
    plan.rare = anchors.first;
    plan.rare2 = anchors.second;
    plan.rare3 = anchors.third;
    return true;
}

// The limit "to" bounds where a match starts, and "end" where it stops. With a three-byte needle,
// "to" at 10 and "end" at 12, a match at 9 still counts. The plan keeps no unit size, so the
// result is a byte position, not tested for lying on a unit boundary.
const char* LiteralPlan::Find(const char* from, const char* to, const char* end) const {
    if (needle.empty() || !from || from >= to) return nullptr;
    return bytesearch::Find(from, to, end, needle, fold,
                            {static_cast<size_t>(rare), static_cast<size_t>(rare2), static_cast<size_t>(rare3)});
}
