// Places and changes in documents as language servers name them: positions, ranges, locations, text
// edits and workspace edits read from server JSON, and text edits turned into validated byte edits of
// a UTF-8 text. Every feature that reads a server's answer uses these readers; none of them fails.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Json.h"

namespace lsp {

// Line and character, counted in the units agreed with the server (UTF-8 bytes or UTF-16 code units
// within the line).
struct Position {
    int32_t line = 0;
    int32_t character = 0;
    friend bool operator==(const Position&, const Position&) = default;
};

// When read from a server, start never lies after end.
struct Range {
    Position start;
    Position end;
    friend bool operator==(const Range&, const Range&) = default;
};

struct Location {
    std::string uri;
    Range range;
    friend bool operator==(const Location&, const Location&) = default;
};

struct TextEdit {
    Range range;
    std::string newText;
    friend bool operator==(const TextEdit&, const TextEdit&) = default;
};

// The edits of one document within a workspace edit.
struct FileEdits {
    std::string uri;
    std::optional<int64_t> version;
    std::vector<TextEdit> edits;  // in the server's order
};

struct WorkspaceEdit {
    std::vector<FileEdits> files;  // each uri once, in order of first appearance
    bool skipped = false;          // some part was of a kind the client does not take (file operations)
    bool unreadable = false;       // a list of text edits held one that could not be read
};

// A change of a UTF-8 text by byte offsets; start <= end.
struct ByteEdit {
    uint64_t start = 0;
    uint64_t end = 0;
    std::string newText;
    friend bool operator==(const ByteEdit&, const ByteEdit&) = default;
};

// Most locations read from one definition or references result.
constexpr size_t kMaxLocations = 20000;

// A JSON number as an integer clamped to lo..hi; a non-integer number (a fraction, or a whole number
// too large for 64 bits) gives `fraction`. Callers check IsNumber first.
int64_t ClampedInt(const json::Value& number, int64_t lo, int64_t hi, int64_t fraction);

// Whether the value is the boolean true.
inline bool IsTrue(const json::Value& value) { return value.IsBool() && value.boolean; }

// {"line":L,"character":C}: both must be numbers; negative or fractional values make it invalid, values
// above 2^31 - 1 are clamped.
std::optional<Position> ReadPosition(const json::Value& value);
// {"start":..., "end":...}: both valid and end not before start.
std::optional<Range> ReadRange(const json::Value& value);
// {"range" or else "insert":..., "newText":"..."}.
std::optional<TextEdit> ReadTextEdit(const json::Value& value);
// Every edit of an array, in order; anything but an array gives none. An array that holds one edit
// that can't be read gives nothing at all (no value): a list of edits is taken whole or not at all.
std::optional<std::vector<TextEdit>> ReadTextEdits(const json::Value& value);
// A definition or references result: null, one location, or an array of locations or location links.
std::vector<Location> ReadLocations(const json::Value& value);
// "documentChanges" when it is an array (resource operations are skipped), else "changes". Linear in
// the size of the edit, however many files it names.
WorkspaceEdit ReadWorkspaceEdit(const json::Value& value);

// The work of reading and resolving edits, counted so that tests can bound it: the URIs compared
// while a workspace edit's files are collected, and the text edits resolved against a text.
struct EditWork {
    uint64_t uriComparisons = 0;
    uint64_t editsResolved = 0;
};
EditWork& EditWorkCounts();

// Lines end after "\n", "\r\n" or a lone "\r"; a text has one line more than it has line breaks.
// The byte offsets at which lines start, the first 0.
std::vector<size_t> LineStarts(std::string_view text);
// The lines' contents without their line breaks.
std::vector<std::string_view> SplitLines(std::string_view text);
// The offset (at most the text's size) moved back over UTF-8 continuation bytes to the start of the
// character it falls in.
size_t CharStart(std::string_view text, size_t at);
// The byte offset within a line's content of a character counted in UTF-16 units or UTF-8 bytes;
// never past the line's end, never inside a character.
size_t ByteOffset(std::string_view line, int64_t character, bool utf16);
// The edits as byte edits of the text, sorted by start (equal starts keep the server's order); none
// when a position lies outside the text, a range runs backwards or two edits overlap.
std::optional<std::vector<ByteEdit>> ResolveEdits(std::string_view text, const std::vector<TextEdit>& edits,
                                                  bool utf16);

}  // namespace lsp
