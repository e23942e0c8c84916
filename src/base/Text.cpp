/*
 * Gathers the text, path, file, shell, clipboard and font helpers that the rest of the program
 * calls, most of them layers over Win32 that turn raw buffers and status codes into strings and
 * bools. Failure usually comes back as an empty string or false, and the file calls can also hand
 * out a system error code. The later sections lean on the earlier ones: paths and fonts use the
 * text helpers, and the shell calls use the path helpers. Shared state is small: test hooks that
 * replace or pause system calls, and caches for the package name, fonts and chosen monospace
 * faces.
 */
#include "base/Text.h"

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdarg>
#include <cwctype>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "base/Translate.h"

// ---- Text conversion and editing ----

std::wstring ToWide(std::string_view utf8) {
    // The API treats a length of zero as an error, so empty input is answered before it is called.
    if (utf8.empty()) return {};
    // The first call only measures. The length is passed explicitly, so the view needs no
    // terminating NUL and none is counted. With flags 0, malformed bytes become U+FFFD instead of
    // failing the call.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string ToUtf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    // Measures first, then fills, as ToWide does. An unpaired surrogate does not fail the call; it
    // comes out as the three bytes of U+FFFD.
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
    // The ordinal comparison folds case one UTF-16 unit at a time, so texts of different length
    // can never be equal. No locale takes part, which keeps the answer the same for every user.
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

namespace {

// The characters up to 0xFF are decided here by hand, and only those above go to the system's
// character table, for example U+3000, the ideographic space.
bool IsWideSpace(wchar_t c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0) return true;
    if (c <= 0xFF) return false;
    WORD type = 0;
    return GetStringTypeW(CT_CTYPE1, &c, 1, &type) && (type & C1_SPACE);
}

// ASCII blanks only: in UTF-8 the bytes 0x85 and 0xA0 can be the tail of a longer character, and
// trimming them would break it.
bool IsNarrowSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// N separators give N+1 pieces unless skipEmpty drops the empty ones: "a,,b" gives "a", "", "b",
// or just "a", "b". Empty text gives one empty piece, or none with skipEmpty.
template <typename Str, typename View, typename Ch>
std::vector<Str> SplitImpl(View text, Ch sep, bool skipEmpty) {
    std::vector<Str> out;
    size_t p = 0, n = text.size();
    for (;;) {
        size_t e = text.find(sep, p);
        if (e == View::npos) e = n;
        if (!(skipEmpty && e == p)) out.emplace_back(text.substr(p, e - p));
        p = e + 1;
        // The test is > and not >=, so that a trailing separator still yields its last empty
        // piece: in "a," p becomes 2, equal to n, and one more round adds "".
        if (p > n) break;
    }
    return out;
}

template <typename Str, typename View>
Str ReplaceAllImpl(Str text, View find, View repl) {
    // An empty search text is found at every position, so the loop below would not end.
    if (find.empty()) return text;
    size_t pos = 0;
    while ((pos = text.find(find.data(), pos, find.size())) != Str::npos) {
        text.replace(pos, find.size(), repl.data(), repl.size());
        // Continues after the inserted text, which is never searched again. Replacing "a" by "aa"
        // therefore ends, and replacing "aa" by "a" in "aaa" gives "aa", not "a".
        pos += repl.size();
    }
    return text;
}

}  // namespace

// Lowers the by-value copy in place, one unit for one, so the length stays the same.
std::wstring Lower(std::wstring text) {
    if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// Writes the lead byte with the length marker, then six bits per following byte. U+20AC becomes E2
// 82 AC: 0xE0 | 2, 0x80 | 0x02, 0x80 | 0x2C. The value is not checked, so the caller must pass a
// valid code point.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | ((cp >> 18) & 0x07));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Returns the length of the well-formed sequence at the start of the bytes, or 0 if there is none.
// On 0, maximal tells how many bytes form the broken piece, so a caller can step over them as one
// unit: E2 82 41 gives 0 with maximal 2. Otherwise maximal is 1, even after a success, where the
// return value is the one to use.
size_t Utf8SequenceLength(std::string_view bytes, size_t* maximal) {
    if (maximal) *maximal = 1;
    if (bytes.empty()) return 0;
    const auto b = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = b(0);
    if (lead < 0x80) return 1;
    size_t need = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // C0 and C1 are left out because they could only start an overlong form of an ASCII character.
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        // The narrowed second byte keeps out what the lead byte alone cannot: overlong forms after
        // E0 and F0, surrogates after ED, and values above U+10FFFF after F4.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        // A stray continuation byte or an impossible lead; maximal stays 1, so a caller moves on
        // by a single byte.
        return 0;
    }
    size_t good = 1;
    // Also stops at the end of the input. A sequence cut off there has good below need and is
    // reported like a malformed one.
    for (size_t k = 1; k < need && k < bytes.size(); ++k) {
        const bool fits = k == 1 ? b(k) >= low && b(k) <= high : b(k) >= 0x80 && b(k) <= 0xBF;
        if (!fits) break;
        ++good;
    }
    if (good == need) return need;
    if (maximal) *maximal = good;
    return 0;
}

std::wstring Trim(std::wstring_view text) {
    size_t b = 0, e = text.size();
    while (b < e && IsWideSpace(text[b])) ++b;
    while (e > b && IsWideSpace(text[e - 1])) --e;
    return std::wstring(text.substr(b, e - b));
}

std::string Trim(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && IsNarrowSpace(text[b])) ++b;
    while (e > b && IsNarrowSpace(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

std::vector<std::wstring> Split(std::wstring_view text, wchar_t separator, bool skipEmpty) {
    return SplitImpl<std::wstring>(text, separator, skipEmpty);
}

std::vector<std::string> Split(std::string_view text, char separator, bool skipEmpty) {
    return SplitImpl<std::string>(text, separator, skipEmpty);
}

std::wstring Join(const std::vector<std::wstring>& items, std::wstring_view separator) {
    std::wstring out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += separator;
        out += items[i];
    }
    return out;
}

std::wstring ReplaceAll(std::wstring text, std::wstring_view find, std::wstring_view replacement) {
    return ReplaceAllImpl(std::move(text), find, replacement);
}

std::string ReplaceAll(std::string text, std::string_view find, std::string_view replacement) {
    return ReplaceAllImpl(std::move(text), find, replacement);
}

std::wstring VSprintf(const wchar_t* format, va_list args) {
    // The CRT's own wide formatting keeps the Windows meaning of "%s" (a wide string).
    va_list measure;
    // Each formatting call uses up the va_list it is given, so both work on copies. The caller's
    // args stay untouched and remain the caller's to end.
    va_copy(measure, args);
    int n = _vscwprintf(format, measure);
    va_end(measure);
    if (n < 0) return {};
    // One unit more than the measured length, for the NUL that the formatting writes; the resize
    // below takes it off again.
    std::wstring out(static_cast<size_t>(n) + 1, L'\0');
    va_list fill;
    va_copy(fill, args);
    int written = _vsnwprintf(out.data(), out.size(), format, fill);
    va_end(fill);
    if (written < 0) return {};
    out.resize(static_cast<size_t>(n));
    return out;
}

std::wstring Sprintf(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::wstring out = VSprintf(format, args);
    va_end(args);
    return out;
}

// Reduces a menu label to its bare words: the shortcut after the tab, the mnemonic marks and
// trailing dots and spaces go. "Save &As...\tF12" becomes "Save As", and "&&" stands for one real
// "&".
std::wstring PlainMenuLabel(std::wstring_view label) {
    std::wstring out;
    for (size_t i = 0; i < label.size(); ++i) {
        wchar_t c = label[i];
        if (c == L'\t') break;
        if (c == L'&') {
            if (i + 1 < label.size() && label[i + 1] == L'&') {
                out += L'&';
                ++i;
            }
            continue;
        }
        out += c;
    }
    while (!out.empty() && (out.back() == L'.' || out.back() == L' ')) out.pop_back();
    return out;
}

// Makes a single line for display from UTF-8 text. maxLength counts UTF-16 units before the dots
// are added, so the result can be three longer: "abcdef" with 4 becomes "abcd...". A maxLength of
// 0 is raised to 1, which also keeps the index maxLength - 1 below valid.
std::wstring SafeText(std::string_view utf8, size_t maxLength) {
    if (maxLength < 1) maxLength = 1;
    std::wstring in = ToWide(utf8);
    std::wstring kept;
    kept.reserve(in.size());
    for (wchar_t c : in) {
        if (c == L'\t') {
            kept += L' ';
            continue;
        }
        // Left out are control characters, line and paragraph separators, direction marks,
        // embeddings, overrides and isolates, the byte order mark and the annotation characters.
        // They could break the line, reorder the text around them or be there without being seen.
        if (c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
            (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB))
            continue;
        kept += c;
    }
    // Trimmed after the filter, since dropping characters can bring blanks to the ends.
    std::wstring out = Trim(kept);
    if (out.size() > maxLength) {
        size_t cut = maxLength;
        // If the last kept unit is the first half of a surrogate pair, the cut moves one back so
        // that no half character is left.
        if (out[maxLength - 1] >= 0xD800 && out[maxLength - 1] <= 0xDBFF) cut = maxLength - 1;
        out.resize(cut);
        out += L"...";
    }
    return out;
}

// ---- Numbers and other values as text ----

std::wstring FormatSize(uint64_t bytes) {
    if (bytes <= 1023) return Sprintf(Tr(L"%llu bytes"), static_cast<unsigned long long>(bytes));
    const wchar_t* units[4] = {Tr(L"KB"), Tr(L"MB"), Tr(L"GB"), Tr(L"TB")};
    double x = static_cast<double>(bytes);
    // Sizes below 1024 have returned already, so the loop runs at least once and unit is 0 or more
    // when it is used as an index. 1536 gives "1.5 KB"; anything beyond the last unit stays in TB
    // with a larger number.
    int unit = -1;
    while (x >= 1024 && unit < 3) {
        x /= 1024;
        ++unit;
    }
    return Sprintf(L"%.1f %s", x, units[unit]);
}

std::wstring FormatNumber(int64_t number) {
    // Negates in unsigned arithmetic, because the smallest int64_t has no positive counterpart and
    // negating it as signed would overflow.
    uint64_t v = number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
    std::wstring digits = std::to_wstring(v);
    std::wstring out;
    size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        // A comma goes wherever the number of digits still to come is a multiple of three: 1234567
        // gets them before i = 1 (six left) and i = 4 (three left).
        if (i > 0 && (n - i) % 3 == 0) out += L',';
        out += digits[i];
    }
    return number < 0 ? L"-" + out : out;
}

std::wstring ErrorText(DWORD code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the
    // pointer argument, hence the cast; LocalFree must release it. IGNORE_INSERTS is needed
    // because some messages hold placeholders such as %1 and no arguments are given.
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (n == 0 || !buffer) {
        if (buffer) LocalFree(buffer);
        return Sprintf(L"Error %lu", static_cast<unsigned long>(code));
    }
    // System messages end in a line break, which the trim removes.
    std::wstring text = Trim(std::wstring_view(buffer, n));
    LocalFree(buffer);
    return text;
}

std::wstring NewGuidText() {
    GUID guid{};
    CoCreateGuid(&guid);
    wchar_t buffer[64] = {};
    int n = StringFromGUID2(guid, buffer, 64);
    std::wstring text(buffer, n > 0 ? static_cast<size_t>(n - 1) : 0);  // n counts the NUL
    if (text.size() < 2) return {};
    // Takes off the braces: 38 characters become the 36 of the bare GUID.
    return text.substr(1, text.size() - 2);
}

std::wstring DateTimeText(bool longForm) {
    SYSTEMTIME st;
    // The clock is read once, so that time and date belong to the same moment even around
    // midnight. A null locale name means the user's own formats.
    GetLocalTime(&st);
    wchar_t time[64] = {};
    wchar_t date[128] = {};
    GetTimeFormatEx(nullptr, longForm ? 0 : TIME_NOSECONDS, &st, nullptr, time, 64);
    GetDateFormatEx(nullptr, longForm ? DATE_LONGDATE : DATE_SHORTDATE, &st, nullptr, date, 128, nullptr);
    return std::wstring(time) + L" " + date;
}

// ---- Matching ----

bool WildcardMatch(std::wstring_view p, std::wstring_view t) {
    size_t i = 0, j = 0, np = p.size(), nt = t.size();
    bool haveStar = false;
    // Where the last star stood in the pattern, and the text position at which what follows it was
    // last tried.
    size_t star = 0, mark = 0;
    while (j < nt) {
        if (i < np && (p[i] == L'?' || std::towlower(p[i]) == std::towlower(t[j]))) {
            ++i;
            ++j;
        } else if (i < np && p[i] == L'*') {
            haveStar = true;
            star = i;
            mark = j;
            ++i;
        } else if (!haveStar) {
            return false;
        } else {
            // A mismatch after a star: the star takes one more character and the rest of the
            // pattern is tried again from there. "*ab" against "aab" first fails at the second
            // "a", then starts over at j = 1 and matches. Remembering the last star is enough, as
            // earlier ones never need to take more.
            ++mark;
            j = mark;
            i = star + 1;
        }
    }
    while (i < np && p[i] == L'*') ++i;
    // The text is used up here, so only stars may have been left in the pattern.
    return i == np;
}

// ---- Paths ----

std::wstring ExePath() {
    std::wstring buffer(260, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        // A path that does not fit is cut and the return value then equals the buffer size, so
        // only a smaller count proves the path complete. Otherwise the buffer doubles and the call
        // is repeated.
        if (n < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring ExeFolder() { return ParentFolder(ExePath()); }

std::optional<size_t> LastSeparator(std::wstring_view path) {
    size_t pos = path.find_last_of(L"\\/");
    if (pos == std::wstring_view::npos) return std::nullopt;
    return pos;
}

std::wstring FileName(std::wstring_view path) {
    auto sep = LastSeparator(path);
    return std::wstring(sep ? path.substr(*sep + 1) : path);
}

std::wstring FileStem(std::wstring_view path) {
    std::wstring name = FileName(path);
    size_t dot = name.rfind(L'.');
    // A dot in first place belongs to the name: ".config" stays whole, while "a.tar.gz" becomes
    // "a.tar".
    if (dot != std::wstring::npos && dot > 0) name.resize(dot);
    return name;
}

// Returns the part after the last dot, without the dot and in lower case, so callers can compare
// it directly. Unlike FileStem it also counts a leading dot: ".config" gives "config".
std::wstring FileExtension(std::wstring_view path) {
    std::wstring name = FileName(path);
    size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos) return {};
    return Lower(name.substr(dot + 1));
}

std::wstring ParentFolder(std::wstring_view path) {
    auto sep = LastSeparator(path);
    if (!sep) return {};
    // Keeps the separator of a drive root: "C:\a.txt" gives "C:\", because "C:" alone would mean
    // the current folder of that drive. "C:\a\b.txt" gives "C:\a" by the next line.
    if (*sep == 2 && path[1] == L':') return std::wstring(path.substr(0, 3));
    return std::wstring(path.substr(0, *sep));
}

// Adds a backslash only if the folder does not already end in a separator. An empty folder gives
// the name unchanged, so no path starting at the root arises by accident.
std::wstring JoinPath(std::wstring_view folder, std::wstring_view name) {
    if (folder.empty()) return std::wstring(name);
    std::wstring out(folder);
    if (out.back() != L'\\' && out.back() != L'/') out += L'\\';
    out += name;
    return out;
}

std::wstring FullPath(std::wstring_view path) {
    std::wstring in(path);
    // The measuring call counts the terminating NUL and the filling call does not, so a good
    // second result is below n. The path need not exist.
    DWORD n = GetFullPathNameW(in.c_str(), 0, nullptr, nullptr);
    if (n == 0) return in;
    std::wstring out(n, L'\0');
    DWORD m = GetFullPathNameW(in.c_str(), n, out.data(), nullptr);
    // The current folder can change between the two calls and make the result longer than
    // measured; the path is then returned as given.
    if (m == 0 || m >= n) return in;
    out.resize(m);
    return out;
}

std::wstring CurrentFolder() {
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0) return {};
    std::wstring out(n, L'\0');
    DWORD m = GetCurrentDirectoryW(n, out.data());
    out.resize(m < n ? m : 0);
    return out;
}

std::wstring RelativePath(std::wstring_view fromFolder, std::wstring_view target) {
    std::wstring from(fromFolder), to(target);
    wchar_t buffer[1040] = {};
    // Fails when the two have no common start, such as different drives; the target is then
    // returned unchanged.
    if (!PathRelativePathToW(buffer, from.c_str(), FILE_ATTRIBUTE_DIRECTORY, to.c_str(), 0)) return to;
    std::wstring rel(buffer);
    // Turns ".\a.txt" into "a.txt". "..\a.txt" stays, as its second character is a dot and not a
    // separator.
    if (rel.size() > 1 && rel[0] == L'.' && (rel[1] == L'\\' || rel[1] == L'/')) rel.erase(0, 2);
    return rel;
}

// ---- Files, folders and the system ----

bool FileExists(std::wstring_view path) {
    DWORD attr = GetFileAttributesW(std::wstring(path).c_str());
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(std::wstring_view path) {
    DWORD attr = GetFileAttributesW(std::wstring(path).c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so without the first test
    // a missing path would count as a folder.
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool EnsureFolder(std::wstring_view path) {
    // An empty path counts as present, which suits ParentFolder's answer for a bare file name.
    if (path.empty()) return true;
    std::wstring p(path);
    DWORD attr = GetFileAttributesW(p.c_str());
    if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY)) return true;
    // Creates missing parent folders as well and needs a full path. The "exists" codes below cover
    // a folder that someone else created after the check above.
    int r = SHCreateDirectoryExW(nullptr, p.c_str(), nullptr);
    return r == ERROR_SUCCESS || r == ERROR_FILE_EXISTS || r == ERROR_ALREADY_EXISTS;
}

namespace {
// ReadFile and WriteFile take a 32-bit count, so large files have to go through in pieces.
constexpr DWORD kChunk = 64u * 1024 * 1024;
// Read a piece at a time when the reader may be stopped: a few hundredths of a second each.
constexpr DWORD kStoppableChunk = 4u * 1024 * 1024;

void (*g_readPause)() = nullptr;

// Closes the handle on every way out of the function that holds it. It must not be copied, since
// both copies would close the same handle.
struct FileHandle {
    HANDLE h;
    ~FileHandle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};
}  // namespace

void SetFileReadPauseForTests(void (*pause)()) { g_readPause = pause; }

// ReadWhole calls this after it has taken the size and before the first read, so a test can change
// the file in between.
void PauseFileReadForTests() {
    if (g_readPause) g_readPause();
}

namespace {

// ReadWholeFile's body: with goOn, the memory is taken up a piece at a time as the piece is read, and
// goOn is asked after each piece.
bool ReadWhole(std::wstring_view path, std::string& bytes, DWORD* error, uint64_t limit,
               const std::function<bool(uint64_t done, uint64_t total)>* goOn) {
    // Shares reading, writing and deleting, so that a file which another program has open can
    // still be read.
    FileHandle file{CreateFileW(std::wstring(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr)};
    if (file.h == INVALID_HANDLE_VALUE) {
        if (error) *error = GetLastError();
        return false;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.h, &size)) {
        // Without the size the file cannot be read whole; reading nothing and calling it a
        // success would let a later save truncate the file.
        if (error) *error = GetLastError();
        return false;
    }
    uint64_t amount = static_cast<uint64_t>(size.QuadPart);
    // A file above the limit is not an error: its first limit bytes are read and the call returns
    // true.
    if (amount > limit) amount = limit;
    try {
        bytes.clear();
        // The reserve gets the whole capacity inside the try block, so the resizes in the loop
        // need no new allocation. It does not fill the memory, and so there is no long wait before
        // goOn is first asked.
        if (goOn) bytes.reserve(static_cast<size_t>(amount));
        else bytes.resize(static_cast<size_t>(amount));
    } catch (const std::bad_alloc&) {
        bytes.clear();
        if (error) *error = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    } catch (const std::length_error&) {
        bytes.clear();
        if (error) *error = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    PauseFileReadForTests();
    const DWORD chunk = goOn ? kStoppableChunk : kChunk;
    uint64_t done = 0;
    while (done < amount) {
        DWORD want = static_cast<DWORD>(amount - done < chunk ? amount - done : chunk);
        if (goOn) bytes.resize(static_cast<size_t>(done + want));
        DWORD got = 0;
        if (!ReadFile(file.h, bytes.data() + done, want, &got, nullptr)) {
            if (error) *error = GetLastError();
            return false;
        }
        // The file became shorter after its size was taken. This is no failure; the final resize
        // cuts bytes to what really arrived.
        if (got == 0) break;
        done += got;
        // Not asked once everything is read: a 10 MB file asks at 4 MB and 8 MB only. A stop
        // clears bytes and reports ERROR_CANCELLED, so a caller can tell it from a read error.
        if (goOn && done < amount && !(*goOn)(done, amount)) {
            bytes.clear();
            if (error) *error = ERROR_CANCELLED;
            return false;
        }
    }
    bytes.resize(static_cast<size_t>(done));
    return true;
}

}  // namespace

bool ReadWholeFile(std::wstring_view path, std::string& bytes, DWORD* error, uint64_t limit) {
    return ReadWhole(path, bytes, error, limit, nullptr);
}

bool ReadWholeFile(std::wstring_view path, std::string& bytes, DWORD* error,
                   const std::function<bool(uint64_t done, uint64_t total)>& goOn) {
    return ReadWhole(path, bytes, error, kNoSizeLimit, &goOn);
}

bool WriteWholeFile(std::wstring_view path, std::string_view bytes, DWORD* error) {
    // CREATE_ALWAYS empties an existing file at once, so a failure later on leaves it incomplete.
    // Others may read the file meanwhile but not write to it.
    FileHandle file{CreateFileW(std::wstring(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.h == INVALID_HANDLE_VALUE) {
        if (error) *error = GetLastError();
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD want = static_cast<DWORD>(bytes.size() - done < kChunk ? bytes.size() - done : kChunk);
        DWORD wrote = 0;
        if (!WriteFile(file.h, bytes.data() + done, want, &wrote, nullptr) || wrote != want) {
            DWORD e = GetLastError();
            // A short write can come without an error code, so a general write fault stands in; a
            // caller never sees false together with 0.
            if (error) *error = e ? e : ERROR_WRITE_FAULT;
            return false;
        }
        done += wrote;
    }
    return true;
}

std::wstring CallForString(StringQuery query) {
    UINT32 length = 0;
    LONG r = query(&length, nullptr);
    // The query must answer a null buffer with "insufficient buffer" and the needed length. Any
    // other answer, such as that there is no such string, gives an empty result.
    if (r != ERROR_INSUFFICIENT_BUFFER || length == 0) return {};
    std::wstring buffer(length, L'\0');
    if (query(&length, buffer.data()) != ERROR_SUCCESS) return {};
    // The length includes the terminating NUL, which must not become part of the string.
    size_t nul = buffer.find(L'\0');
    if (nul != std::wstring::npos) buffer.resize(nul);
    return buffer;
}

namespace {
// Being optional, it can tell "no override" from an override with an empty name.
std::optional<std::wstring> g_packageNameForTests;
}  // namespace

void SetPackageFamilyNameForTests(const wchar_t* name) {
    if (name)
        g_packageNameForTests = name;
    else
        g_packageNameForTests.reset();
}

const std::wstring& PackageFamilyName() {
    // Tested before the cached value, so a test can still set or remove the override after the
    // real name has been looked up.
    if (g_packageNameForTests) return *g_packageNameForTests;
    static const std::wstring name = [] {
        // Looked up at run time: older systems (and Wine) do not export it.
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        auto fn = kernel ? reinterpret_cast<StringQuery>(
                               reinterpret_cast<void*>(GetProcAddress(kernel, "GetCurrentPackageFamilyName")))
                         : nullptr;
        return fn ? CallForString(fn) : std::wstring();
    }();
    return name;
}

std::wstring RegistryString(HKEY key, const wchar_t* subKey, const wchar_t* valueName) {
    wchar_t buffer[1024] = {};
    // RegGetValueW counts in bytes. A value that does not fit in the 1024 units is refused and
    // gives an empty string, just like a missing one.
    DWORD size = sizeof(buffer);
    // RRF_RT_REG_SZ alone takes both REG_SZ and REG_EXPAND_SZ values (the latter expanded): asking
    // for RRF_RT_REG_EXPAND_SZ without RRF_NOEXPAND is refused by the system as an invalid parameter.
    if (RegGetValueW(key, subKey, valueName, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return {};
    return std::wstring(buffer);
}

namespace {
ShellStarter g_shellStarter = nullptr;
}  // namespace

void SetShellStarterForTests(ShellStarter starter) { g_shellStarter = starter; }

bool ShellStart(HWND owner, std::wstring_view verb, std::wstring_view file, std::wstring_view parameters,
                std::wstring_view folder, bool quiet) {
    // The hook replaces the system call altogether and is told neither the owner nor quiet.
    if (g_shellStarter) return g_shellStarter(verb, file, parameters, folder);
    // The views need not end in NUL, as the shell functions require, hence the copies. Empty verb,
    // parameters and folder are passed on as null; a null verb asks for the file type's default
    // action.
    const std::wstring v(verb), f(file), p(parameters), d(folder);
    if (quiet) {
        SHELLEXECUTEINFOW info{sizeof(info)};
        // Keeps the system from showing its own error box; the failure is seen only in the return
        // value.
        info.fMask = SEE_MASK_FLAG_NO_UI;
        info.hwnd = owner;
        info.lpVerb = v.empty() ? nullptr : v.c_str();
        info.lpFile = f.c_str();
        info.lpParameters = p.empty() ? nullptr : p.c_str();
        info.lpDirectory = d.empty() ? nullptr : d.c_str();
        info.nShow = SW_SHOWNORMAL;
        return ShellExecuteExW(&info) != FALSE;
    }
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(owner, v.empty() ? nullptr : v.c_str(), f.c_str(),
                                                                p.empty() ? nullptr : p.c_str(),
                                                                d.empty() ? nullptr : d.c_str(), SW_SHOWNORMAL));
    // ShellExecuteW returns a number dressed up as a handle: values up to 32 are error codes.
    return result > 32;
}

// Only builds the path below the user's local application data; whether the file exists is left to
// the caller.
std::wstring WindowsTerminalPath() {
    PWSTR local = nullptr;
    std::wstring path;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local)) && local)
        path = JoinPath(JoinPath(local, L"Microsoft\\WindowsApps"), L"wt.exe");
    // The buffer has to be freed even if the call failed, and a null pointer is allowed here.
    CoTaskMemFree(local);
    return path;
}

std::wstring CommandPromptPath() {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // If the buffer is too small the return value is the size needed, so a length of MAX_PATH or
    // more means that folder was not filled.
    return length > 0 && length < MAX_PATH ? JoinPath(std::wstring(folder, length), L"cmd.exe") : std::wstring();
}

void ShellOpen(std::wstring_view path, bool selectInFolder) {
    std::wstring p(path);
    if (!selectInFolder) {
        ShellStart(nullptr, L"open", p, L"", L"");
        return;
    }
    if (PIDLIST_ABSOLUTE list = ILCreateFromPathW(p.c_str())) {
        // With a count of zero the list itself names the item: its parent folder opens with the
        // item selected. COM must have been initialized on the calling thread.
        const HRESULT shown = SHOpenFolderAndSelectItems(list, 0, nullptr, 0);
        ILFree(list);
        if (SUCCEEDED(shown)) return;
    }
    // The shell could not show the item in its folder: the folder is opened instead. Opening the item
    // itself would run a program or a script.
    const std::wstring folder = ParentFolder(p);
    if (!folder.empty()) ShellStart(nullptr, L"open", folder, L"", L"");
}

// The empty verb reaches the shell as null and so runs the file's default action, not necessarily
// "open".
void ShellRun(std::wstring_view path) { ShellStart(nullptr, L"", path, L"", L""); }

// ---- Clipboard ----

bool OpenClipboardRetrying(HWND owner) {
    // Another program may hold the clipboard for a moment. The waits add up to 5 x 10 + 15 x 30 =
    // 500 ms at most, during which the calling thread is blocked.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (OpenClipboard(owner)) return true;
        Sleep(attempt < 5 ? 10 : 30);
    }
    return false;
}

bool SetClipboardText(HWND owner, std::wstring_view text) {
    if (!OpenClipboardRetrying(owner)) return false;
    EmptyClipboard();
    bool ok = false;
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t))) {
        if (auto* dst = static_cast<wchar_t*>(GlobalLock(block))) {
            if (!text.empty()) memcpy(dst, text.data(), text.size() * sizeof(wchar_t));
            dst[text.size()] = L'\0';
            GlobalUnlock(block);
            ok = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
        }
        // After a successful SetClipboardData the block belongs to the system and must not be
        // freed here; only a refused block is still ours.
        if (!ok) GlobalFree(block);
    }
    CloseClipboard();
    return ok;
}

UINT LongClipboardTextFormat() {
    // Windows gives the same number to everyone who registers this name, so one registration per
    // process is enough.
    static const UINT format = RegisterClipboardFormatW(L"Orvane Long Text");
    return format;
}

std::wstring GetClipboardText(HWND owner) {
    if (!OpenClipboardRetrying(owner)) return {};
    std::wstring text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (auto* src = static_cast<const wchar_t*>(GlobalLock(data))) {
            // The block comes from another program and may lack a NUL, so its size bounds the
            // search.
            size_t max = GlobalSize(data) / sizeof(wchar_t);
            size_t n = 0;
            while (n < max && src[n]) ++n;
            text.assign(src, n);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// ---- Fonts ----

LOGFONTW MessageFont(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    using ForDpi = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
    static const ForDpi forDpi = reinterpret_cast<ForDpi>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SystemParametersInfoForDpi")));
    BOOL ok;
    if (forDpi) {
        // This call returns metrics already scaled for dpi, so nothing is converted afterwards.
        ok = forDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, dpi);
    } else {
        // Systems without the per-DPI call: scale the system font from the screen's DPI.
        ok = SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
        if (ok) {
            HDC screen = GetDC(nullptr);
            int systemDpi = GetDeviceCaps(screen, LOGPIXELSY);
            ReleaseDC(nullptr, screen);
            // Scales from the screen's DPI to the one asked for: a height of -12 at 96 becomes -18
            // at 144.
            if (systemDpi > 0) metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, dpi, systemDpi);
        }
    }
    if (!ok) return LOGFONTW{};
    return metrics.lfMessageFont;
}

// Creates a new font on each call, which the caller owns and must delete, unlike the shared ones
// from UiFont.
HFONT CreateUiFont(UINT dpi, int pointDelta, bool bold) {
    LOGFONTW lf = MessageFont(dpi);
    // The message font's height is normally negative, meaning character height, so subtracting
    // enlarges it: 3 points at 96 DPI are 4 pixels, and -12 becomes -16.
    if (pointDelta != 0) lf.lfHeight -= MulDiv(pointDelta, static_cast<int>(dpi), 72);
    if (bold) lf.lfWeight = 600;
    return CreateFontIndirectW(&lf);
}

// Creates one font for each DPI value and keeps it until the program ends. Callers share the
// handle and must not delete it.
HFONT UiFont(UINT dpi) {
    static std::once_flag once;
    static std::map<UINT, HFONT>* fonts = nullptr;
    std::call_once(once, [] { fonts = new std::map<UINT, HFONT>(); });
    auto it = fonts->find(dpi);
    if (it != fonts->end()) return it->second;
    HFONT font = CreateUiFont(dpi, 0, false);
    (*fonts)[dpi] = font;
    return font;
}

namespace {
int CALLBACK FoundFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    // One hit is enough; returning 0 ends the enumeration.
    return 0;
}
}  // namespace

bool FontInstalled(std::wstring_view face) {
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    // A LOGFONT face name holds 31 characters and a NUL, so a longer name is looked up by its
    // first 31.
    size_t n = face.size() < 31 ? face.size() : 31;
    wmemcpy(lf.lfFaceName, face.data(), n);
    lf.lfFaceName[n] = L'\0';
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &lf, FoundFamily, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

namespace {

// A font of the face selected into a screen DC for the scope.
class FaceProbe {
public:
    explicit FaceProbe(std::wstring_view face) : dc_(GetDC(nullptr)) {
        LOGFONTW lf{};
        lf.lfHeight = -20;
        lf.lfCharSet = DEFAULT_CHARSET;
        const size_t n = std::min<size_t>(face.size(), LF_FACESIZE - 1);
        wmemcpy(lf.lfFaceName, face.data(), n);
        font_ = CreateFontIndirectW(&lf);
        old_ = SelectObject(dc_, font_);
    }
    ~FaceProbe() {
        // The old font goes back first, because a font must not be deleted while it is selected
        // into a DC.
        SelectObject(dc_, old_);
        DeleteObject(font_);
        ReleaseDC(nullptr, dc_);
    }
    FaceProbe(const FaceProbe&) = delete;
    FaceProbe& operator=(const FaceProbe&) = delete;

    // Windows silently substitutes another font when it cannot supply the one asked for; this asks
    // the DC which face it really got.
    std::wstring DrawnFace() const {
        wchar_t face[LF_FACESIZE] = {};
        GetTextFaceW(dc_, LF_FACESIZE, face);
        return face;
    }
    // Measured, not taken from the font's own claim: narrow, wide and digit characters alike.
    bool FixedPitch() const {
        INT first = 0;
        for (wchar_t c : std::wstring_view(L"iW0m.| ")) {
            INT width = 0;
            if (!GetCharWidth32W(dc_, c, c, &width) || width <= 0) return false;
            if (first == 0) first = width;
            else if (width != first) return false;
        }
        return true;
    }

private:
    HDC dc_;
    HFONT font_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

int CALLBACK ListFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM out) {
    // Scalable faces only: bitmap fonts come in a few sizes.
    if (font->lfFaceName[0] != L'@' && (type & RASTER_FONTTYPE) == 0)
        reinterpret_cast<std::vector<std::wstring>*>(out)->push_back(font->lfFaceName);
    // A nonzero result keeps the enumeration going, so that all families are collected.
    return 1;
}

std::wstring FindMonospaceFace(std::wstring_view wanted) {
    // The wanted face is taken as soon as it is drawn as itself; its pitch is not tested. Only the
    // replacements below must be fixed pitch.
    if (!wanted.empty() && FontDrawnAsItself(wanted)) return std::wstring(wanted);
    for (const wchar_t* face : {L"Cascadia Mono", L"Consolas", L"Lucida Console", L"Courier New"})
        if (FontIsFixedPitch(face)) return face;
    std::vector<std::wstring> faces;
    LOGFONTW all{};
    all.lfCharSet = DEFAULT_CHARSET;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &all, ListFamily, reinterpret_cast<LPARAM>(&faces), 0);
    ReleaseDC(nullptr, screen);
    // The same family can be reported once per character set. Sorting brings the repeats together
    // for unique, and makes the choice independent of the enumeration order.
    std::sort(faces.begin(), faces.end());
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    for (const std::wstring& face : faces)
        if (FontIsFixedPitch(face)) return face;
    // No fixed-pitch face was found, so the name goes back as it came, possibly empty.
    return std::wstring(wanted);
}

}  // namespace

bool FontDrawnAsItself(std::wstring_view face) {
    // Being listed is not enough, as the system may still draw with a substitute; the face
    // actually selected must have the same name, apart from case.
    return FontInstalled(face) && EqualsNoCase(FaceProbe(face).DrawnFace(), face);
}

bool FontIsFixedPitch(std::wstring_view face) {
    if (!FontInstalled(face)) return false;
    FaceProbe probe(face);
    return EqualsNoCase(probe.DrawnFace(), face) && probe.FixedPitch();
}

std::wstring MonospaceFace(std::wstring_view wanted) {
    static std::mutex lock;
    // The std::less<> comparison allows a lookup by string view without building a string first.
    static std::map<std::wstring, std::wstring, std::less<>> chosen;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (auto it = chosen.find(wanted); it != chosen.end()) return it->second;
    }
    // The search measures fonts and can be slow, so it runs without the lock. Two threads may then
    // search for the same name; emplace keeps the entry that came first. The answer stays cached,
    // so a font installed later is not noticed for a name already asked for.
    std::wstring face = FindMonospaceFace(wanted);
    std::lock_guard<std::mutex> hold(lock);
    chosen.emplace(std::wstring(wanted), face);
    return face;
}

// Members are initialized in the order of their declaration, so dc_ has to be declared before
// previous_. The font is only borrowed and must outlive this object.
FontDc::FontDc(HWND window, HFONT font) : window_(window), dc_(GetDC(window)), previous_(SelectObject(dc_, font)) {}

FontDc::~FontDc() {
    // Puts the earlier font back before the DC is released, so the caller's font is no longer
    // selected anywhere here.
    SelectObject(dc_, previous_);
    ReleaseDC(window_, dc_);
}

int FontDc::TextWidth(HWND control) const {
    int n = GetWindowTextLengthW(control);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    // The length asked for first may be larger than the real one, so the count of characters
    // actually copied is what gets measured.
    n = GetWindowTextW(control, text.data(), n + 1);
    RECT rc{};
    // DT_CALCRECT draws nothing and only fills in the rectangle. As it starts at 0, its right edge
    // is the width in pixels. A single "&" is treated as a mnemonic mark and adds no width.
    DrawTextW(dc_, text.c_str(), n, &rc, DT_CALCRECT | DT_SINGLELINE);
    return rc.right;
}
