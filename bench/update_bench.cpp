// Downloads one file as the updater downloads a new version's setup (hashed while written, then read back
// and hashed again) and prints the time and the peak memory, and when the body had been received, written
// and hashed. With "steps" it then measures each step of the download alone on the same file.
//   update_bench URL SIZE SHA256 OUTFILE [steps]
//     prints "seconds <s>", "received_seconds <s>" (the last piece written and hashed), "peak_bytes <n>",
//     "base_bytes <n>", "verified yes" or "error <text>"; with steps also "receive_seconds", "pieces"
//     (what the HTTP client handed over), "write_seconds" (1 MiB writes), "flush_seconds" (the system
//     writing them out), "hash_seconds" (one SHA-256 of the file) and "read_seconds" (1 MiB reads)
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "base/Http.h"
#include "base/Text.h"
#include "plugins/Signed.h"
#include "plugins/UpdateInstall.h"

namespace {

using Clock = std::chrono::steady_clock;

size_t PeakWorkingSet() {
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PeakWorkingSetSize;
}

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) {
        fwprintf(stderr, L"usage: update_bench URL SIZE SHA256 OUTFILE [steps]\n");
        return 2;
    }
    update::Package package{argv[1], _wtoi64(argv[2]), ToUtf8(argv[3])};
    const std::wstring path = argv[4];
    const bool steps = argc > 5 && std::wstring(argv[5]) == L"steps";
    const size_t base = PeakWorkingSet();
    const auto start = Clock::now();
    double received = 0;
    HANDLE file = INVALID_HANDLE_VALUE;
    std::wstring error;
    const bool ok = update::Download(package, path, nullptr, [&](int64_t written) {
        if (written == package.size) received = Since(start);
        return true;
    }, file, error);
    const double seconds = Since(start);
    const size_t peak = PeakWorkingSet();
    if (ok) CloseHandle(file);
    printf("seconds %.3f\nreceived_seconds %.3f\npeak_bytes %zu\nbase_bytes %zu\n", seconds, received, peak, base);
    if (ok) printf("verified yes\n");
    else printf("error %s\n", ToUtf8(error).c_str());
    if (!ok) return 1;
    if (!steps) return 0;

    // The steps alone. Receiving: the HTTP client with the body dropped.
    http::Request request;
    request.url = package.url;
    request.method = L"GET";
    request.bulkReads = true;
    uint64_t pieces = 0;
    auto at = Clock::now();
    http::Send(request, nullptr, [&](std::string_view) {
        ++pieces;
        return true;
    });
    printf("receive_seconds %.3f\npieces %llu\n", Since(at), static_cast<unsigned long long>(pieces));

    // Reading back, in the download's reads (the file is in the system's cache, as after the download).
    std::string block(update::kDownloadReadBlock, '\0');
    HANDLE in = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    at = Clock::now();
    DWORD got = 0;
    while (ReadFile(in, block.data(), static_cast<DWORD>(block.size()), &got, nullptr) && got > 0) {
    }
    printf("read_seconds %.3f\n", Since(at));
    CloseHandle(in);

    // One SHA-256 of the file's size, in the download's reads.
    at = Clock::now();
    update::HashHolder hash;
    update::StartSha256(hash);
    for (int64_t done = 0; done < package.size; done += static_cast<int64_t>(block.size()))
        update::AddToHash(hash, std::string_view(block.data(), static_cast<size_t>(std::min<int64_t>(
                                                                   static_cast<int64_t>(block.size()), package.size - done))));
    update::FinishSha256(hash);
    printf("hash_seconds %.3f\n", Since(at));

    // Writing: a new file of the same size in the download's writes, then flushed.
    const std::wstring copy = path + L".write";
    std::string gathered(update::kDownloadWriteBlock, 'x');
    HANDLE out = CreateFileW(copy.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    at = Clock::now();
    DWORD wrote = 0;
    for (int64_t done = 0; done < package.size; done += static_cast<int64_t>(gathered.size()))
        WriteFile(out, gathered.data(),
                  static_cast<DWORD>(std::min<int64_t>(static_cast<int64_t>(gathered.size()), package.size - done)),
                  &wrote, nullptr);
    printf("write_seconds %.3f\n", Since(at));
    at = Clock::now();
    FlushFileBuffers(out);
    printf("flush_seconds %.3f\n", Since(at));
    CloseHandle(out);
    DeleteFileW(copy.c_str());
    return 0;
}
