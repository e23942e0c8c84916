// File encodings: detection, decoding into UTF-8, encoding back, names and line endings.
// Everything here is free of shared mutable state and may run on any thread.
#pragma once
#include <cstddef>
#include <cstdint>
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
bool DecodeCodePage(std::string_view bytes, unsigned codePage, std::string& out, int64_t* firstInvalid,
                    size_t pieceBytes);
bool EncodeCodePage(std::wstring_view units, unsigned codePage, std::string& out, bool* lossy,
                    size_t pieceUnits);
// DecodeBytes over bytes that stay the caller's.
bool DecodeView(std::string_view bytes, Encoding encoding, std::string& out, int64_t* firstInvalid = nullptr);
}  // namespace encoding_detail
