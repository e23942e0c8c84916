// Helpers of the large-file tests that need no window: file formats, files written and cut while
// others hold them open, the hardware threads as the workers see them, the filter's segment and read
// sizes lowered, a model over a file, and the line starts by the rules.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "large/LargeFile.h"
#include "large/LargeFilter.h"
#include "large/LargeRead.h"

namespace largetest {

using FileFormat = LargeFile::Format;

inline FileFormat FormatOf(uint32_t codePage, uint64_t dataStart = 0) {
    FileFormat f;
    f.codePage = codePage;
    f.dataStart = dataStart;
    f.unit = codePage == kCpUtf16Le || codePage == kCpUtf16Be ? 2 : 1;
    f.bigEndian = codePage == kCpUtf16Be;
    return f;
}

// Sets the machine's hardware threads as counting and filtering see them, for the life of the scope.
struct HardwareThreads {
    static inline unsigned count = 0;
    LargeFile::ThreadCountProvider saved = LargeFile::hardwareThreads;
    explicit HardwareThreads(unsigned n) {
        count = n;
        LargeFile::hardwareThreads = [] { return count; };
    }
    ~HardwareThreads() { LargeFile::hardwareThreads = saved; }
};

// Lowers the filter's segment and read sizes for the life of the scope.
struct FilterSizes {
    uint64_t savedSegment = large::filterSegmentBytes, savedRead = large::filterReadBytes;
    FilterSizes(uint64_t segment, uint64_t read) {
        large::filterSegmentBytes = segment;
        large::filterReadBytes = read;
    }
    ~FilterSizes() {
        large::filterSegmentBytes = savedSegment;
        large::filterReadBytes = savedRead;
    }
};

inline HANDLE OpenShared(const std::wstring& path, DWORD access, DWORD disposition) {
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

inline void Truncate(const std::wstring& path, uint64_t size) {
    HANDLE h = OpenShared(path, GENERIC_WRITE, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size);
    SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
    SetEndOfFile(h);
    CloseHandle(h);
}

// A LargeFile over a file, set up as opening it does, with waits for its counting and filtering threads.
struct FileModel {
    LargeFile lf;
    FileModel(const std::wstring& path, uint64_t size, const FileFormat& format) {
        lf.path = path;
        lf.file = OpenShared(path, GENERIC_READ, OPEN_EXISTING);
        lf.size = size;
        lf.format = format;
    }
    void WaitForCounters() {
        for (int i = 0; i < 60000 && lf.activeCounters.load() > 0; ++i) Sleep(1);
        ASSERT_EQ(lf.activeCounters.load(), 0);
    }
    void WaitForWorkers() {
        for (int i = 0; i < 60000 && lf.filterRun && lf.filterRun->activeWorkers.load() > 0; ++i) Sleep(1);
        ASSERT_TRUE(!lf.filterRun || lf.filterRun->activeWorkers.load() == 0);
    }
};

// 60,000 lines "line N ...", every tenth one holding "hit": a log to filter.
inline std::string HitEveryTenthLine() {
    std::string text;
    for (int i = 1; i <= 60000; ++i) text += "line " + std::to_string(i) + (i % 10 == 0 ? " hit\n" : " plain text\n");
    return text;
}

// The offsets where lines begin, by the break rules applied unit by unit: the reference.
inline std::vector<uint64_t> LineStarts(const std::string& bytes, const FileFormat& f) {
    std::vector<uint64_t> starts{f.dataStart};
    const uint64_t end = bytes.size() - (bytes.size() - std::min<uint64_t>(f.dataStart, bytes.size())) % f.unit;
    for (uint64_t i = f.dataStart; i + f.unit <= end; i += f.unit) {
        const uint32_t u = large::ReadUnit(f, bytes.data() + i);
        const bool lfNext = i + 2 * f.unit <= end && large::ReadUnit(f, bytes.data() + i + f.unit) == 10;
        if (u == 10 || (u == 13 && !lfNext)) starts.push_back(i + f.unit);
    }
    return starts;
}

}  // namespace largetest
