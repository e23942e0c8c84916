// Following a log file that grew on disk: only the new bytes are decoded and appended to the
// document, without undo, and the views that were at the end move to the new end. Anything that is
// not pure growth (a rewrite, a truncation, a rotation) is left to a full reload by the caller.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "document/Encoding.h"

class Document;
class EditorView;
class WindowHost;

namespace logs {

// What the last append to a document left; one per document in a process-wide map.
struct TailState {
    int docId = 0;            // the document's id then: a reused pointer with another id does not match
    int64_t textLength = 0;   // the text length (UTF-8 bytes) after the append
    uint64_t diskSize = 0;    // the file's size then
    FILETIME diskTime{};      // the file's last-write time then
    int64_t decodedEnd = 0;   // file offset up to which bytes were appended; the rest waits for more bytes
};

// The states are pruned of closed documents once the map holds more than this many.
constexpr size_t kTailStatesKept = 32;
// Bytes read from the front of the file, and compared at each end of the old text.
constexpr size_t kTailHeadBytes = 16392;
constexpr int64_t kTailCompareBytes = 4096;

// True when the document is up to date with its file (the new text appended, nothing new, or the file
// not readable at the moment); false when the caller must reload the whole document.
bool AppendTail(WindowHost* window, Document* doc);

// The length of the byte-order mark of the code page that the bytes start with; 0 when none.
size_t BomLength(uint32_t codePage, std::string_view first);
// How many of the bytes form whole characters that may be decoded now: an incomplete character, a
// high surrogate without its partner and a carriage return whose line feed may follow are held back.
size_t CompleteUnitsEnd(std::string_view bytes, uint32_t codePage);
// How many of the bytes form whole units and characters: only a part unit, an incomplete UTF-8
// character and a UTF-16 high surrogate at the end are left out.
size_t CompleteCharactersEnd(std::string_view bytes, uint32_t codePage);
// Reads length bytes at the offset into out (shortened to what was read); true when all were read.
bool ReadAt(HANDLE file, uint64_t offset, size_t length, std::string& out);
// The text of [start, end) of the view in the encoding's bytes, without a byte-order mark.
std::string EncodedRange(EditorView& view, int64_t start, int64_t end, Encoding encoding);

// Test seam: forgets every stored state.
void ForgetTailStatesForTests();

}  // namespace logs
