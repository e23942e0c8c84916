// Test helper: "streams OUT ERR CODE" writes OUT bytes to standard output and ERR bytes to
// standard error, alternating in chunks of 4 KiB, then exits with CODE. Byte i of the output is
// (i * 7 + 3) mod 256, byte i of the errors (i * 13 + 5) mod 256.
#include <windows.h>

#include <cstdlib>
#include <vector>

namespace {
bool Put(HANDLE stream, unsigned long long& done, unsigned long long total, unsigned mul, unsigned add) {
    if (done >= total) return false;
    std::vector<char> chunk(static_cast<size_t>(total - done < 4096 ? total - done : 4096));
    for (size_t k = 0; k < chunk.size(); ++k) chunk[k] = static_cast<char>(((done + k) * mul + add) & 0xFF);
    DWORD written = 0;
    if (!WriteFile(stream, chunk.data(), static_cast<DWORD>(chunk.size()), &written, nullptr) || written == 0) {
        done = total;  // the reader went away
        return false;
    }
    done += written;
    return true;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 99;
    unsigned long long outTotal = _wcstoui64(argv[1], nullptr, 10);
    unsigned long long errTotal = _wcstoui64(argv[2], nullptr, 10);
    int code = _wtoi(argv[3]);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    unsigned long long outDone = 0, errDone = 0;
    while (outDone < outTotal || errDone < errTotal) {
        Put(out, outDone, outTotal, 7, 3);
        Put(err, errDone, errTotal, 13, 5);
    }
    return code;
}
