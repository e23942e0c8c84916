// File encodings: detection, decoding into UTF-8, encoding back, names and line endings.
// Everything here is free of shared mutable state and may run on any thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A code page with a byte-order-mark flag. UTF-8 without a mark is the default.
struct Encoding {
    uint32_t codePage = 65001;
    bool bom = false;  // a mark is written on save (and was found on load); only for the Unicode code pages
    bool operator==(const Encoding&) const = default;
};

// One entry of the list of offered encodings.
struct EncodingChoice {
    Encoding encoding;
    std::wstring label;  // English; translated when shown
    std::wstring group;  // script group of the menus; empty for the Unicode, ANSI and OEM entries
};

// One row of the fixed table of named code pages.
struct KnownCodePage {
    unsigned codePage;
    const wchar_t* name;   // English
    const wchar_t* group;  // English
};

struct DetectedEncoding {
    Encoding encoding;
    bool binary = false;  // taken for a binary file and read as Latin-1
    // UTF-8 without a mark taken although a few sequences are not UTF-8: the offset of the first; -1 none.
    int64_t utf8Invalid = -1;
};

// The result of decoding one file.
struct DecodedFile {
    Encoding encoding;
    bool binary = false;
    std::string text;        // UTF-8
    int eol = -1;            // -1 none, 0 CR LF, 1 CR, 2 LF (the editing control's end-of-line modes)
    bool mixedEols = false;  // more than one kind of line end was seen
    int64_t invalidPos = -1; // offset into text of the first undecodable input; -1 none
};

// ---- Code pages ----
constexpr uint32_t kCpUtf8 = 65001;
constexpr uint32_t kCpUtf16Le = 1200;
constexpr uint32_t kCpUtf16Be = 1201;
constexpr uint32_t kCpUtf32Le = 12000;
constexpr uint32_t kCpUtf32Be = 12001;
constexpr uint32_t kCpLatin1 = 28591;

// 65001, 1200, 1201, 12000 and 12001.
bool IsUnicodeCodePage(uint32_t codePage);
// Code pages whose Windows conversions take no flags: 42, 50220-50229, 52936, 54936, 57002-57011, 65000.
bool IsNoFlagsCodePage(uint32_t codePage);
std::span<const KnownCodePage> KnownCodePages();

// ---- Lists and names ----
const std::vector<EncodingChoice>& EncodingList();
std::vector<EncodingChoice> BuildEncodingList();
int EncodingIndex(const Encoding& encoding);
// The encoding of new documents: the list entry at the stored index, clamped into the list.
Encoding DefaultEncoding();
Encoding DefaultEncoding(int storedIndex);
std::wstring CodePageName(unsigned codePage);
std::wstring EncodingName(const Encoding& encoding);       // for dialogs and messages (translated)
std::wstring EncodingShortName(const Encoding& encoding);  // for the status bar
std::wstring EncodingId(const Encoding& encoding);         // for the session file and the command line
std::optional<Encoding> ParseEncoding(std::wstring_view text);
std::wstring LineEndingName(int eol);

// ---- Detection, decoding and encoding ----
bool IsValidUtf8(std::string_view bytes);
DetectedEncoding DetectEncoding(std::string_view bytes, Encoding fallback);
// Takes the bytes over (they are left empty). False only when the system conversion of a piece
// yields nothing.
bool DecodeBytes(std::string&& bytes, Encoding encoding, std::string& out, int64_t* firstInvalid = nullptr);
// False only when the system conversion of a piece yields nothing. `lossy` tells that some character
// could not be written and was replaced.
bool EncodeText(std::string_view utf8, Encoding encoding, std::string& out, bool* lossy = nullptr);
int DetectLineEnding(std::string_view utf8, bool* mixed = nullptr);
// Detects (unless forced), decodes and finds the line ending of a whole file's bytes (taken over).
bool DecodeFile(std::string&& bytes, std::optional<Encoding> forced, Encoding fallback, DecodedFile& out,
                std::wstring& error);

// Counts, over bytes given in pieces, the sequences beyond ASCII that are UTF-8 and those that are not,
// by which a UTF-8 text with a few stray bytes is told from text in another encoding (whose bytes
// beyond ASCII hardly ever form UTF-8 sequences). Bytes that count as UTF-8 are read as it, the stray
// ones kept as they are.
class Utf8Tally {
public:
    // Takes the whole sequences at the front of `bytes` and returns how many bytes it took: a sequence
    // cut off by the end is left to the next call, which is given it again (unless `last`, where it
    // counts as UTF-8 when its bytes could continue it, as IsValidUtf8 has it). Stops once RuledOut.
    size_t Add(std::string_view bytes, bool last);
    // Whether the bytes so far count as UTF-8: every sequence is, or at most kFewInvalid are not, among
    // at least kValidPerInvalid times as many sequences beyond ASCII that are.
    bool Utf8() const;
    // Whether too many sequences are not UTF-8 for the bytes to count as it, whatever follows.
    bool RuledOut() const { return invalid_ > kFewInvalid; }
    // The offset of the first sequence that is not UTF-8; -1 none.
    int64_t FirstInvalid() const { return firstInvalid_; }

    static constexpr uint64_t kFewInvalid = 16;
    static constexpr uint64_t kValidPerInvalid = 8;

private:
    uint64_t seen_ = 0;
    uint64_t multibyte_ = 0;
    uint64_t invalid_ = 0;
    int64_t firstInvalid_ = -1;
};

// What the first bytes of an input (at least its first 64 KiB, or all of it when shorter) tell of
// its encoding. With `utf8Check` the answer holds only when the whole input counts as UTF-8 (Utf8Tally);
// otherwise the input is read in `NotUtf8Encoding()`.
struct EncodingStart {
    DetectedEncoding detected;
    bool utf8Check = false;
};
EncodingStart DetectEncodingStart(std::string_view head);
// The encoding of input that is not valid UTF-8 and shows no other sign: the ANSI code page, or
// Windows-1252 where that is UTF-8.
Encoding NotUtf8Encoding();
// The length of the front of `bytes` that is whole valid UTF-8 sequences. An incomplete sequence at
// the end is left out unless `last` (then it counts as valid when its bytes could continue it, as
// IsValidUtf8 has it); `bad` is set where an invalid sequence stops the walk.
size_t ValidUtf8Prefix(std::string_view bytes, bool last, bool& bad);

// Counts line ends as DetectLineEnding does, over a text given in pieces.
class LineEndingCounter {
public:
    void Add(std::string_view piece);
    int Result(bool* mixed = nullptr) const;

private:
    uint64_t seen_ = 0;
    bool pendingCr_ = false;
    bool done_ = false;
    uint64_t crlf_ = 0, cr_ = 0, lf_ = 0;
};

// ---- Decoding and encoding in pieces ----

struct SingleByteTable;

// Decodes bytes of one encoding that arrive in pieces into UTF-8: the text and invalid position that
// DecodeBytes gives for all of them at once. Each call takes the whole characters at the front of its
// input and leaves the rest (an incomplete character, or for some code pages the unfinished line) to
// the next call, which is given those bytes again with more behind them.
class PieceDecoder {
public:
    explicit PieceDecoder(Encoding encoding);
    // Appends the UTF-8 of the bytes it takes to `out` and returns how many it took; with `last` the
    // input ends there and all of it is taken.
    size_t Decode(std::string_view in, bool last, std::string& out);
    // The same into `dst`, which has room for MaxOutput(in.size()) bytes; `written` receives the length.
    size_t DecodeTo(std::string_view in, bool last, char* dst, size_t& written);
    // Only counts the text the bytes it takes decode to (Produced); FirstInvalid is not followed.
    size_t Measure(std::string_view in, bool last);
    static size_t MaxOutput(size_t inputBytes) { return 3 * inputBytes + 4; }
    // False once the system conversion of a piece yielded nothing.
    bool Ok() const { return ok_; }
    // Offset in the whole text of the first undecodable input; -1 none so far.
    int64_t FirstInvalid() const { return firstInvalid_; }
    // Length of the text decoded so far.
    uint64_t Produced() const { return produced_; }

private:
    enum class Kind { Utf8, Utf16, Utf32, Table, System };
    bool SkipMark(std::string_view in, bool last, size_t& start);
    size_t DecodeUtf8(std::string_view in, bool last, char* dst, size_t& written);
    size_t DecodeSystem(std::string_view in, bool last, char* dst, size_t& written);
    void MarkInvalid(int64_t offsetInPiece);

    Encoding encoding_;
    Kind kind_ = Kind::System;
    const SingleByteTable* table_ = nullptr;
    bool started_ = false;     // a byte-order mark has been looked for
    bool ok_ = true;
    int64_t firstInvalid_ = -1;
    uint64_t produced_ = 0;
    uint64_t lineStart_ = 0;  // single-byte code pages: where the current line began in the text
    std::wstring wide_;       // system conversions: the UTF-16 of a piece, and the way back
    std::string back_;
    std::unique_ptr<char[]> scratch_;  // what Measure decodes to learn the length
    size_t scratchRoom_ = 0;
};

// Encodes UTF-8 text in pieces of about `pieceBytes` (never cutting a character; for code pages the
// system converts, after a line end where the piece has one) and hands the bytes of each piece to
// `write`, in order: UTF-8 goes out of the text itself, the other encodings through one reused
// buffer. Stops when `write` refuses a piece (false), and with `stopAtLoss` after the first piece
// that lost a character. False when the system conversion of a piece yields nothing or `write`
// refused.
constexpr size_t kEncodeTextPiece = size_t{1} << 20;
bool EncodeInPieces(std::string_view utf8, Encoding encoding, const std::function<bool(std::string_view)>& write,
                    bool* lossy = nullptr, bool stopAtLoss = false, size_t pieceBytes = kEncodeTextPiece);
// Whether saving the text in the encoding would replace a character (or cannot be done at all);
// never for the Unicode encodings. Stops at the first piece that loses one.
bool LosesCharacters(std::string_view utf8, Encoding encoding, size_t pieceBytes = kEncodeTextPiece);

// Whether the text holds a character beyond ASCII that the encoding (not a Unicode one) can hold: one
// whose bytes saving in UTF-8 instead would change.
bool HasNonAsciiInEncoding(std::string_view utf8, Encoding encoding);

// ---- Code points and conversions ----
uint32_t NextUtf8(std::string_view bytes, size_t& pos);
bool AppendUtf16AsUtf8(std::wstring_view units, std::string& out);
std::wstring Utf8ToUtf16(std::string_view utf8);
std::string ToCodePage(unsigned codePage, std::wstring_view units);
size_t FirstLossyLineOffset(unsigned codePage, std::string_view bytes);

// The piece sizes of the conversions, open to tests so that the cutting can be tried on small input.
namespace encoding_detail {
constexpr size_t kUtfPiece = size_t{1} << 28;          // UTF-8 <-> UTF-16, bytes or units
constexpr size_t kDecodePiece = size_t{1} << 24;       // other code pages to UTF-16, bytes
constexpr size_t kEncodePiece = size_t{1} << 26;       // UTF-16 to other code pages, units
bool AppendUtf16AsUtf8(std::wstring_view units, std::string& out, size_t pieceUnits);
std::wstring Utf8ToUtf16(std::string_view utf8, size_t pieceBytes);
// The length of a piece of UTF-8 from `start`, at most `pieceBytes`, that ends on a whole character.
size_t Utf8PieceLength(std::string_view utf8, size_t start, size_t pieceBytes);
bool DecodeCodePage(std::string_view bytes, unsigned codePage, std::string& out, int64_t* firstInvalid,
                    size_t pieceBytes);
bool EncodeCodePage(std::wstring_view units, unsigned codePage, std::string& out, bool* lossy,
                    size_t pieceUnits);
// DecodeBytes over bytes that stay the caller's.
bool DecodeView(std::string_view bytes, Encoding encoding, std::string& out, int64_t* firstInvalid = nullptr);
}  // namespace encoding_detail
