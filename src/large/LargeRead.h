// The reading primitives of large-file mode, shared by the view, the line count, the search and the
// filter: positional reads, code units in the file's byte order, line breaks, decoding of raw bytes
// and conversion between decoded positions and file offsets. They keep no state and may run on any
// thread at once.
//
// Line breaks: a unit of value 10 (LF) or 13 (CR); CR LF is one break, counted at its LF; a CR followed
// by anything else, or by the end of the file, is a break of its own.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "large/LargeFile.h"

namespace large {

using Format = LargeFile::Format;

constexpr uint64_t kMaxReadCall = 32ull << 20;  // bytes asked of one ReadFile call
constexpr uint64_t kLineReadBytes = 1ull << 20;  // the largest read of NextLineStart
constexpr int kReadRetries = 40;
constexpr DWORD kReadRetryMs = 50;
constexpr uint64_t kNoUnit = UINT32_MAX;  // "next" of CountBreaks when the unit after the range is unknown
constexpr int kOpenRetries = 20;
constexpr DWORD kOpenRetryMs = 50;

// The waits between retries of ReadAtRetry and of OpenForScan (Sleep).
// Tests replace it to run retries without waiting.
using PauseFunction = void (*)(DWORD ms);
extern PauseFunction retryPause;

// Opens the file to be read from start to end by a background thread; a failed open is tried again, 20 times
// 50 ms apart, while stop is clear. INVALID_HANDLE_VALUE when it never opened.
HANDLE OpenForScan(const std::wstring& path, const std::atomic<bool>& stop);

// One code unit in the file's byte order.
uint32_t ReadUnit(const Format& format, const void* bytes);
// Whether a code unit is a line break (CR or LF).
inline bool IsBreak(uint32_t unit) { return unit == '\n' || unit == '\r'; }
// The offset after the line break at b of the bytes: a CR with its LF, when the LF is within length, is one break.
inline uint64_t PastBreak(const char* bytes, uint64_t length, uint64_t b, const Format& format) {
    uint64_t next = b + format.unit;
    if (ReadUnit(format, bytes + b) == '\r' && next + format.unit <= length && ReadUnit(format, bytes + next) == '\n')
        next += format.unit;
    return next;
}

// Reads at the offset, at most 32 MiB per ReadFile call, never using the handle's own file pointer.
// The result is short on a failure or at the end of the file.
uint64_t ReadAt(HANDLE file, uint64_t offset, void* buffer, uint64_t length);
// As ReadAt; a short read is tried again from the start, 40 times 50 ms apart, while stop is clear.
uint64_t ReadAtRetry(HANDLE file, uint64_t offset, void* buffer, uint64_t length, const std::atomic<bool>* stop);

// The offset of the first CR or LF unit, else length. Only whole units are looked at.
uint64_t FindBreak(const void* bytes, uint64_t length, const Format& format);
// Line breaks in the range's whole units; next is the unit after the range, or kNoUnit (any value other
// than 10) when unknown, so that a final CR counts.
uint64_t CountBreaks(const void* bytes, uint64_t length, const Format& format, uint32_t next);

// One UTF-8 character: bytes used (1 to 4); an invalid byte gives U+FFFD and costs exactly one byte.
uint64_t DecodeUtf8(const void* bytes, uint64_t available, uint32_t& codePoint);
// The offset of the first byte that DecodeUtf8 reads as an invalid one (a U+FFFD of one byte), else
// length: the bytes before it are UTF-8 that a search of the raw bytes reads as their decoding does.
uint64_t FindInvalidUtf8(const void* bytes, uint64_t length);
// The text of the bytes in UTF-16; out is replaced.
void DecodeToWide(const void* bytes, uint64_t length, const Format& format, std::wstring& out);
// The text of the bytes appended as UTF-8 (UTF-8 files pass through unchanged, invalid bytes and all).
void AppendAsUtf8(std::string& out, const void* bytes, uint64_t length, const Format& format);
// UTF-16 units the bytes decode to (as DecodeToWide).
uint64_t UnitsInBytes(const void* bytes, uint64_t length, const Format& format);
// Bytes that decode to the first n UTF-16 units, at most length; a character that straddles n is taken whole.
uint64_t BytesForUnits(const void* bytes, uint64_t length, const Format& format, uint64_t n);
// Bytes the UTF-8 text takes in the file's encoding.
uint64_t EncodedLength(std::string_view utf8, const Format& format);

constexpr uint64_t kNoLineStart = UINT64_MAX;
// The offset after the first line break at or after from, before end; kNoLineStart when there is none
// or a read came up short (then *shortRead is set, when given; without it the bytes that came are used).
// buffer is reused between calls; with a stop flag the reads retry (ReadAtRetry).
uint64_t NextLineStart(HANDLE file, const Format& format, uint64_t end, uint64_t from, std::string& buffer,
                       const std::atomic<bool>* stop, bool* shortRead);

// ---- Break counting with a chosen instruction set, for comparing them ----
enum class Vectors { Plain, Sse2, Sse2Popcnt, Avx2 };
// The widest instruction set this processor runs, which CountBreaks uses.
Vectors BestVectors();
uint64_t CountBreaksWith(Vectors vectors, const void* bytes, uint64_t length, const Format& format, uint32_t next);

}  // namespace large
