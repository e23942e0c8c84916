// Code page 54936 (GB18030) for large-file mode. Its characters are one, two or four bytes long, and a
// four-byte character can decode to a surrogate pair, so positions cannot be counted from lead bytes.
// The conversions call the system's converter when it has the code page; where it lacks it (Wine) they
// use tables of our own: the two-byte codes from the system's GBK table (code page 936) with GB18030's
// differences, the four-byte codes by the standard's rule, so the results equal the system's.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace gb18030 {

constexpr uint32_t kCodePage = 54936;

// Bytes of the character at p (1, 2 or 4); an invalid or incomplete sequence counts 1.
int CharLength(const unsigned char* p, uint64_t available);
// As MultiByteToWideChar(54936, 0, ...): the text of the bytes replaces out; false when nothing converts.
bool ToWide(const char* bytes, uint64_t length, std::wstring& out);
// UTF-16 units the bytes decode to, without keeping the text.
uint64_t WideLength(const char* bytes, uint64_t length);
// As WideCharToMultiByte(54936, 0, ...): the bytes of the text replace out.
bool FromWide(std::wstring_view text, std::string& out);

}  // namespace gb18030
