// Throughput of reading files: detection, decoding into UTF-8 and the two together, as a large file's
// opening does them. bench/encoding_bench.sh makes the inputs and sets the numbers beside iconv's.
//   encoding_bench make FOLDER MiB     writes utf-8.txt, utf-16le.txt and cp1252.txt of about MiB each
//   encoding_bench run FILE CODEPAGE   prints "detect <MiB/s> decode <MiB/s> file <MiB/s> touch <MiB/s>"
#include <windows.h>

#include <cstdio>
#include <random>
#include <string>

#include "base/Text.h"
#include "document/Encoding.h"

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

// Mostly ASCII prose with some accented letters, symbols, CJK and an emoji now and then; LF line ends.
std::string MakeText(size_t bytes, bool singleByteOnly) {
    static const char* words[] = {"the", "file", "editor", "opens", "large", "text", "and", "reads", "every",
                                  "line", "of", "it", "with", "care", "before", "showing", "a", "window"};
    static const char* wide[] = {"caf\xC3\xA9", "na\xC3\xAFve", "\xE2\x82\xAC" "5", "\xC3\xBC" "ber",
                                 "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80", "\xE2\x80\x94"};
    static const char* single[] = {"caf\xC3\xA9", "na\xC3\xAFve", "\xE2\x82\xAC" "5", "\xC3\xBC" "ber",
                                   "\xC2\xB5s", "\xE2\x80\x94", "gr\xC3\xBC\xC3\x9F"};
    std::mt19937 rng(42);
    std::string s;
    s.reserve(bytes + 64);
    size_t lineLength = 0;
    while (s.size() < bytes) {
        if (rng() % 20 == 0) s += singleByteOnly ? single[rng() % std::size(single)] : wide[rng() % std::size(wide)];
        else s += words[rng() % std::size(words)];
        lineLength += 6;
        if (lineLength > 70) {
            s += '\n';
            lineLength = 0;
        } else {
            s += ' ';
        }
    }
    // End on a whole line so that no character is cut.
    s.resize(s.rfind('\n', bytes) + 1);
    return s;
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

int Run(const std::wstring& path, unsigned codePage) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        fwprintf(stderr, L"could not read %ls\n", path.c_str());
        return 1;
    }
    const double mib = static_cast<double>(bytes.size()) / (1 << 20);
    double detect = 1e9, decode = 1e9, file = 1e9;
    size_t size = 0;
    for (int round = 0; round < 3; ++round) {
        double t0 = Now();
        DetectedEncoding d = DetectEncoding(bytes, {65001, false});
        double t1 = Now();
        if (d.encoding.codePage != codePage || d.binary) {
            fprintf(stderr, "detected code page %u, binary %d, not %u\n", d.encoding.codePage, d.binary, codePage);
            return 1;
        }
        detect = std::min(detect, t1 - t0);

        std::string copy = bytes;
        std::string text;
        int64_t invalid = 0;
        t0 = Now();
        DecodeBytes(std::move(copy), d.encoding, text, &invalid);
        t1 = Now();
        if (invalid != -1) {
            fprintf(stderr, "undecodable input at %lld\n", static_cast<long long>(invalid));
            return 1;
        }
        decode = std::min(decode, t1 - t0);
        size = text.size();

        copy = bytes;
        text.clear();
        text.shrink_to_fit();
        DecodedFile decoded;
        std::wstring error;
        t0 = Now();
        DecodeFile(std::move(copy), std::nullopt, {65001, false}, decoded, error);
        t1 = Now();
        file = std::min(file, t1 - t0);
    }
    // What merely filling fresh memory of the decoded text's size allows: the decoded text has to be
    // made somewhere, and on some machines touching new pages is the larger part of the cost.
    double touch = 1e9;
    for (int round = 0; round < 3; ++round) {
        double t0 = Now();
        std::string fresh(size, 'x');
        double t1 = Now();
        touch = std::min(touch, t1 - t0);
    }
    printf("detect %.0f decode %.0f file %.0f touch %.0f\n", mib / detect, mib / decode, mib / file, mib / touch);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wstring(argv[1]) == L"make") return Make(argv[2], static_cast<size_t>(_wtoi(argv[3])));
    if (argc == 4 && std::wstring(argv[1]) == L"run") return Run(argv[2], static_cast<unsigned>(_wtoi(argv[3])));
    fwprintf(stderr, L"usage: encoding_bench make FOLDER MiB | run FILE CODEPAGE\n");
    return 2;
}
