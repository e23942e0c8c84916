// Reading a file's text in pieces: the file goes through one reused buffer into a sink (the editing
// control's loader when a document opens), so a big file never sits in memory whole beside its text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "document/Encoding.h"

// Where the text of a file read in pieces goes.
class TextSink {
public:
    virtual ~TextSink() = default;
    // The text that follows is `length` bytes long (unless the file changes while it is read).
    virtual bool Begin(uint64_t length) = 0;
    virtual bool Append(std::string_view utf8) = 0;
    // What was given since Begin is void: the bytes were not in the encoding first taken, and the text
    // starts over with another Begin.
    virtual void Restart() = 0;
};

// What reading a file found: what DecodeFile finds, but the text, which went to the sink.
struct FileText {
    DecodedFile decoded;    // `text` stays empty
    std::string firstLine;  // the text up to its first LF, at most 512 bytes
};

constexpr size_t kReadPiece = size_t{1} << 20;

// Reads the file in pieces of `pieceBytes`, detects its encoding as DetectEncoding would from all of
// its bytes (unless `forced`) and hands the decoded text to the sink. UTF-8 goes to the sink as it is
// read and checked; when a byte proves it is not UTF-8, the sink starts over with the encoding the
// detection gives such bytes. Other encodings are read twice: a first pass measures their text. At
// most the size the file had when opened is read. False with `error` set when the file cannot be read
// or decoded; false with `error` untouched when the sink refused.
bool ReadFileText(const std::wstring& path, std::optional<Encoding> forced, TextSink& sink, FileText& result,
                  std::wstring& error, size_t pieceBytes = kReadPiece);
