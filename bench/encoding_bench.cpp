// Throughput of reading files as opening one does: detection, decoding in pieces into a reused buffer,
// and both together straight from the file. bench/encoding_bench.sh makes the inputs and sets the
// numbers beside iconv's.
//   encoding_bench make FOLDER MiB          writes utf-8.txt, utf-16le.txt and cp1252.txt of about MiB each
//   encoding_bench make-sbcs FILE CP MiB    writes text of a single-byte code page's own letters
//   encoding_bench run FILE CODEPAGE        prints "detect <MiB/s> decode <MiB/s> file <MiB/s>"
#include <windows.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/Text.h"
#include "document/Encoding.h"
#include "document/FileText.h"

namespace {

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Lines of about 70 columns of the words `word` appends, cut after the last whole line within `bytes`
// so that no character is cut.
template <class Word>
std::string MakeLines(size_t bytes, Word word) {
    std::string s;
    s.reserve(bytes + 80);
    size_t column = 0;
    while (s.size() < bytes) {
        const size_t before = s.size();
        word(s);
        column += s.size() - before + 1;
        if (column > 70) {
            s += '\n';
            column = 0;
        } else {
            s += ' ';
        }
    }
    s.resize(s.rfind('\n', bytes) + 1);
    return s;
}

// Mostly ASCII prose with some accented letters, symbols, CJK and an emoji now and then; LF line ends.
std::string MakeText(size_t bytes, bool singleByteOnly) {
    static const char* words[] = {"the", "file", "editor", "opens", "large", "text", "and", "reads", "every",
                                  "line", "of", "it", "with", "care", "before", "showing", "a", "window"};
    static const char* wide[] = {"caf\xC3\xA9", "na\xC3\xAFve", "\xE2\x82\xAC" "5", "\xC3\xBC" "ber",
                                 "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80", "\xE2\x80\x94"};
    static const char* single[] = {"caf\xC3\xA9", "na\xC3\xAFve", "\xE2\x82\xAC" "5", "\xC3\xBC" "ber",
                                   "\xC2\xB5s", "\xE2\x80\x94", "gr\xC3\xBC\xC3\x9F"};
    std::mt19937 rng(42);
    return MakeLines(bytes, [&](std::string& s) {
        if (rng() % 20 == 0) s += singleByteOnly ? single[rng() % std::size(single)] : wide[rng() % std::size(wide)];
        else s += words[rng() % std::size(words)];
    });
}

bool Write(const std::wstring& path, const std::string& bytes) {
    if (WriteWholeFile(path, bytes)) return true;
    fwprintf(stderr, L"could not write %ls\n", path.c_str());
    return false;
}

int Make(const std::wstring& folder, size_t mib) {
    const size_t size = mib << 20;
    std::string utf8 = MakeText(size, false);
    if (!Write(folder + L"\\utf-8.txt", utf8)) return 1;
    std::string utf16;
    EncodeText(MakeText(size / 2, false), {1200, false}, utf16);
    if (!Write(folder + L"\\utf-16le.txt", utf16)) return 1;
    std::string ansi;
    bool lossy = false;
    EncodeText(MakeText(size, true), {1252, false}, ansi, &lossy);
    if (lossy || !Write(folder + L"\\cp1252.txt", ansi)) return 1;
    return 0;
}

// Text in a single-byte code page made of its own letters: words of the letters above 0x7F where the
// code page has a script of its own (Cyrillic, Greek, Hebrew, Arabic, Thai ...), else mostly ASCII
// words with one of its accented letters now and then. Exit code 3, said: not a single-byte code page here.
int MakeSingleByte(const std::wstring& path, unsigned codePage, size_t mib) {
    CPINFO info{};
    if (!GetCPInfo(codePage, &info) || info.MaxCharSize != 1) {
        wprintf(L"%u is not a single-byte code page of this system\n", codePage);
        return 3;
    }
    std::vector<char> letters;
    int script = 0;
    for (int b = 0x80; b < 0x100; ++b) {
        const char byte = static_cast<char>(b);
        wchar_t c = 0;
        char back = 0;
        BOOL lost = FALSE;
        if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &byte, 1, &c, 1) != 1 || !IsCharAlphaW(c)) continue;
        if (WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, &c, 1, &back, 1, nullptr, &lost) != 1 || lost ||
            back != byte)
            continue;
        letters.push_back(byte);
        if (c >= 0x370) ++script;
    }
    std::mt19937 rng(codePage);
    const char ascii[] = "etaoinshrdlucmfwypvbgkjqxz";
    const bool native = script >= 20;
    const std::string text = MakeLines(mib << 20, [&](std::string& s) {
        const size_t length = 2 + rng() % 8;
        const bool accented = !native && !letters.empty() && rng() % 5 == 0;
        for (size_t i = 0; i < length; ++i) {
            if ((native || (accented && i == length / 2)) && !letters.empty()) s += letters[rng() % letters.size()];
            else s += ascii[rng() % 26];
        }
        if (rng() % 12 == 0) s += rng() % 2 ? "," : ".";
    });
    return Write(path, text) ? 0 : 1;
}

// Discards the text: what opening a file costs without the editing control.
struct Discard : TextSink {
    uint64_t length = 0;
    bool Begin(uint64_t) override { return true; }
    bool Append(std::string_view utf8) override {
        length += utf8.size();
        return true;
    }
    void Restart() override { length = 0; }
};

int Run(const std::wstring& path, unsigned codePage) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        fwprintf(stderr, L"could not read %ls\n", path.c_str());
        return 1;
    }
    const double mib = static_cast<double>(bytes.size()) / (1 << 20);
    const Encoding encoding{codePage, false};
    double detect = 1e9, decode = 1e9, file = 1e9;
    std::string piece;  // one decoded piece, reused as opening does
    for (int round = 0; round < 3; ++round) {
        double t0 = Now();
        DetectedEncoding d = DetectEncoding(bytes, {65001, false});
        double t1 = Now();
        if (d.encoding.codePage != codePage || d.binary) {
            // Single-byte code pages other than the ANSI one are asked for, as a user would.
            if (codePage == 1200 || codePage == 65001 || codePage == GetACP()) {
                fprintf(stderr, "detected code page %u, binary %d, not %u\n", d.encoding.codePage, d.binary, codePage);
                return 1;
            }
        }
        detect = std::min(detect, t1 - t0);

        // Decoding: the bytes in pieces of the size opening reads, into one reused buffer.
        PieceDecoder decoder(encoding);
        t0 = Now();
        size_t pos = 0;
        for (;;) {
            const size_t n = std::min(kReadPiece, bytes.size() - pos);
            const bool last = pos + n == bytes.size();
            piece.clear();
            pos += decoder.Decode(std::string_view(bytes).substr(pos, n), last, piece);
            if (last) break;
        }
        t1 = Now();
        if (decoder.FirstInvalid() != -1) {
            fprintf(stderr, "undecodable input at %lld\n", static_cast<long long>(decoder.FirstInvalid()));
            return 1;
        }
        decode = std::min(decode, t1 - t0);

        // From the file: reading, detection and decoding, as opening does them.
        Discard sink;
        FileText found;
        std::wstring error;
        const bool asked = d.encoding.codePage != codePage;
        t0 = Now();
        bool ok = ReadFileText(path, asked ? std::optional<Encoding>(encoding) : std::nullopt, sink, found, error);
        t1 = Now();
        if (!ok || sink.length != decoder.Produced()) {
            fwprintf(stderr, L"reading the file failed: %ls\n", error.c_str());
            return 1;
        }
        file = std::min(file, t1 - t0);
    }
    printf("detect %.0f decode %.0f file %.0f\n", mib / detect, mib / decode, mib / file);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wstring(argv[1]) == L"make") return Make(argv[2], static_cast<size_t>(_wtoi(argv[3])));
    if (argc == 5 && std::wstring(argv[1]) == L"make-sbcs")
        return MakeSingleByte(argv[2], static_cast<unsigned>(_wtoi(argv[3])), static_cast<size_t>(_wtoi(argv[4])));
    if (argc == 4 && std::wstring(argv[1]) == L"run") return Run(argv[2], static_cast<unsigned>(_wtoi(argv[3])));
    fwprintf(stderr, L"usage: encoding_bench make FOLDER MiB | make-sbcs FILE CODEPAGE MiB | run FILE CODEPAGE\n");
    return 2;
}
