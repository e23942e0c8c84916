#include "base/IniFile.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cwchar>
#include <cwctype>
#include <new>
#include <unordered_map>

#include "base/SafeWrite.h"
#include "base/Text.h"

// The file a document was read from: its bytes, and what each of its lines said when it was read.
struct IniFile::Original {
    enum class Kind : uint8_t { Other, Header, Entry };
    struct Line {
        size_t begin = 0;
        size_t length = 0;
        Kind kind = Kind::Other;
        uint32_t section = 0;     // a header's or an entry's section, an index into `sections`
        uint32_t occurrence = 0;  // an entry's place among the entries of its key in its section
        std::wstring key;
        uint64_t valueHash = 0;
    };
    std::string bytes;
    Encoding encoding = Encoding::Utf8;
    size_t mark = 0;             // the byte-order mark's length
    std::wstring eol = L"\r\n";  // the line end of the first line that has one
    std::vector<std::wstring> sections;
    std::vector<Line> lines;
    std::vector<UnreadLine> unread;
    size_t entries = 0;       // the entries read
    bool unreadText = false;  // a line said something that was not read: no header, comment or entry
};

namespace {

constexpr wchar_t kEscapeMark = 0xFFFF;
constexpr DWORD kReadChunk = 1u << 20;
// Replacing the file while another program reads it: up to half a second of further attempts.
constexpr int kReplaceAttempts = 25;
constexpr DWORD kReplaceWaitMs = 20;

using Encoding = IniFile::Encoding;
using LineKind = IniFile::Original::Kind;

// Why a line cannot be read, if it cannot.
enum class LineProblem : uint8_t { None, Nul, NoEncoding };

bool IsTrimmed(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

std::wstring_view TrimLine(std::wstring_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsTrimmed(s[b])) ++b;
    while (e > b && IsTrimmed(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Whether a line holds more than white space or a comment.
bool SaysSomething(std::wstring_view text) {
    const std::wstring_view line = TrimLine(text);
    return !line.empty() && line.front() != L';' && line.front() != L'#';
}

wchar_t AsciiUpper(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c; }

bool NeedsEscape(std::wstring_view text) {
    if (!text.empty() && text.front() == kEscapeMark) return true;
    return text.find_first_of(L"\r\n") != std::wstring_view::npos;
}

bool IsWide(Encoding encoding) { return encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be; }

// The byte-order mark the bytes begin with, and its length; UTF-32's marks are known so that they are
// refused rather than read as UTF-16.
struct Mark {
    Encoding encoding = Encoding::Utf8;
    size_t length = 0;
    bool utf32 = false;
};
Mark MarkOf(std::string_view bytes) {
    if (bytes.starts_with(std::string_view("\xFF\xFE\0\0", 4)) || bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4)))
        return {Encoding::Utf8, 4, true};
    if (bytes.starts_with("\xEF\xBB\xBF")) return {Encoding::Utf8Bom, 3};
    if (bytes.starts_with("\xFF\xFE")) return {Encoding::Utf16Le, 2};
    if (bytes.starts_with("\xFE\xFF")) return {Encoding::Utf16Be, 2};
    return {};
}

// The text of one line of a file that is not UTF-16: UTF-8 when its bytes are valid UTF-8, else the
// ANSI code page's, as the editor that wrote it meant it. A line with a NUL byte, or with bytes that
// are text in neither, cannot be read: `problem` says so, and the text (the ANSI code page's, with
// what it cannot convert replaced) serves only to see whether the line is a section's header.
std::wstring DecodeNarrowLine(std::string_view bytes, LineProblem& problem) {
    problem = bytes.find('\0') == std::string_view::npos ? LineProblem::None : LineProblem::Nul;
    if (bytes.empty()) return {};
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::wstring(bytes.begin(), bytes.end());
    if (bytes.size() > static_cast<size_t>(INT_MAX)) {
        if (problem == LineProblem::None) problem = LineProblem::NoEncoding;
        return {};
    }
    const int length = static_cast<int>(bytes.size());
    // UTF-8, the ANSI code page, and last the ANSI code page with what it cannot convert replaced.
    static constexpr struct {
        UINT page;
        DWORD flags;
    } kTries[] = {{CP_UTF8, MB_ERR_INVALID_CHARS}, {CP_ACP, MB_ERR_INVALID_CHARS}, {CP_ACP, 0}};
    for (const auto& [page, flags] : kTries) {
        const int n = MultiByteToWideChar(page, flags, bytes.data(), length, nullptr, 0);
        if (n <= 0) continue;
        if (flags == 0 && problem == LineProblem::None) problem = LineProblem::NoEncoding;
        std::wstring out(static_cast<size_t>(n), L'\0');
        MultiByteToWideChar(page, flags, bytes.data(), length, out.data(), n);
        return out;
    }
    if (problem == LineProblem::None) problem = LineProblem::NoEncoding;
    return {};
}

// Why a line of a UTF-16 file cannot be read: a NUL unit, or half of a surrogate pair alone.
LineProblem WideLineProblem(std::wstring_view text) {
    LineProblem problem = LineProblem::None;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\0') return LineProblem::Nul;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            problem = LineProblem::NoEncoding;
        }
    }
    return problem;
}

// UTF-16 without a byte-order mark: the NUL bytes of its ASCII characters, at least a quarter of the
// bytes, all stand at even or all at odd offsets. (The NULs a crash leaves in a file come in runs that
// stand at both; a stray NUL is one of few.)
bool LooksLikeUtf16WithoutMark(std::string_view bytes) {
    size_t nuls[2] = {0, 0};
    for (size_t at = bytes.find('\0'); at != std::string_view::npos; at = bytes.find('\0', at + 1)) ++nuls[at % 2];
    const size_t more = std::max(nuls[0], nuls[1]), fewer = std::min(nuls[0], nuls[1]);
    return more > 0 && more * 4 >= bytes.size() && fewer * 8 <= more;
}

std::string EncodeText(std::wstring_view text, Encoding encoding) {
    if (!IsWide(encoding)) return ToUtf8(text);
    std::string out;
    out.reserve(text.size() * 2);
    const bool little = encoding == Encoding::Utf16Le;
    for (wchar_t c : text) {
        const char low = static_cast<char>(c & 0xFF), high = static_cast<char>((c >> 8) & 0xFF);
        out += little ? low : high;
        out += little ? high : low;
    }
    return out;
}

// The line end a line's bytes end with (CR LF, LF or a lone CR, in the encoding); empty when none.
std::string_view LineEndOf(std::string_view bytes, Encoding encoding) {
    const size_t unit = IsWide(encoding) ? 2 : 1;
    auto isUnit = [&](size_t at, char c) {
        if (unit == 1) return bytes[at] == c;
        const bool little = encoding == Encoding::Utf16Le;
        return bytes[at] == (little ? c : '\0') && bytes[at + 1] == (little ? '\0' : c);
    };
    if (bytes.size() < unit) return {};
    const size_t last = bytes.size() - unit;
    if (isUnit(last, '\r')) return bytes.substr(last);
    if (!isUnit(last, '\n')) return {};
    if (bytes.size() >= 2 * unit && isUnit(last - unit, '\r')) return bytes.substr(last - unit);
    return bytes.substr(last);
}

bool EndsWithLineEnd(std::string_view bytes, Encoding encoding) { return !LineEndOf(bytes, encoding).empty(); }

uint64_t ValueHash(std::wstring_view value) {
    uint64_t h = 1469598103934665603ull;
    for (wchar_t c : value) h = (h ^ static_cast<uint64_t>(c)) * 1099511628211ull;
    return h;
}

// Cuts the bytes of a file, given in pieces, into lines: each line's bytes as in the file (its line end
// included), its text (without the line end) and the line end. A line ends at CR LF, at LF or at a lone
// CR, as editors of every kind write them. The first bytes decide the encoding.
class LineCutter {
public:
    using Sink =
        std::function<bool(std::string_view raw, std::wstring_view text, std::wstring_view eol, LineProblem problem)>;
    explicit LineCutter(Sink sink) : sink_(std::move(sink)) {}

    // False once the sink asked to stop, or when the encoding is not one read here.
    bool Feed(std::string_view piece) {
        if (started_) return Cut(piece, false);
        if (carry_.empty() && piece.size() >= 4) return Start(piece, false);
        carry_.append(piece);
        if (carry_.size() < 4) return true;
        std::string first;
        first.swap(carry_);
        return Start(first, false);
    }
    // The end of the bytes: the last line need not end in a line break.
    bool Finish() {
        if (started_) return Cut({}, true);
        std::string first;
        first.swap(carry_);
        return Start(first, true);
    }
    bool Unknown() const { return unknown_; }

private:
    bool Start(std::string_view first, bool last) {
        started_ = true;
        const Mark mark = MarkOf(first);
        // As Parse refuses them, judged by the first piece.
        if (mark.utf32 || (!mark.length && LooksLikeUtf16WithoutMark(first))) {
            unknown_ = true;
            return false;
        }
        encoding_ = mark.encoding;
        return Cut(first.substr(mark.length), last);
    }

    bool Cut(std::string_view piece, bool last) { return IsWide(encoding_) ? Wide(piece, last) : Narrow(piece, last); }

    bool Narrow(std::string_view piece, bool last) {
        size_t pos = 0;
        if (crPending_) {
            // The line before ended in a CR at the end of the last piece: an LF here is its line end's.
            if (piece.empty() && !last) return true;
            crPending_ = false;
            if (!piece.empty() && piece.front() == '\n') {
                carry_ += '\n';
                pos = 1;
            }
            if (!EmitCarry()) return false;
        }
        for (size_t end; (end = piece.find_first_of("\r\n", pos)) != std::string_view::npos;) {
            size_t after = end + 1;
            if (piece[end] == '\r') {
                if (after == piece.size() && !last) {
                    // Whether an LF follows shows in the next piece.
                    carry_.append(piece.substr(pos));
                    crPending_ = true;
                    return true;
                }
                if (after < piece.size() && piece[after] == '\n') ++after;
            }
            const std::string_view line = piece.substr(pos, after - pos);
            pos = after;
            if (carry_.empty()) {
                if (!EmitNarrow(line)) return false;
            } else {
                carry_.append(line);
                if (!EmitCarry()) return false;
            }
        }
        carry_.append(piece.substr(pos));
        if (!last || carry_.empty()) return true;
        return EmitCarry();
    }

    bool EmitCarry() {
        std::string whole;
        whole.swap(carry_);
        return EmitNarrow(whole);
    }

    bool EmitNarrow(std::string_view raw) {
        const std::string_view end = LineEndOf(raw, Encoding::Utf8);
        LineProblem problem = LineProblem::None;
        const std::wstring text = DecodeNarrowLine(raw.substr(0, raw.size() - end.size()), problem);
        return sink_(raw, text, EolOf(end), problem);
    }

    bool Wide(std::string_view piece, bool last) {
        const bool little = encoding_ == Encoding::Utf16Le;
        for (char b : piece) {
            carry_ += b;
            if (carry_.size() % 2) continue;
            const auto first = static_cast<unsigned char>(carry_[carry_.size() - 2]);
            const auto second = static_cast<unsigned char>(carry_.back());
            const wchar_t unit = static_cast<wchar_t>(little ? first | (second << 8) : (first << 8) | second);
            if (crPending_) {
                crPending_ = false;
                if (unit == L'\n') {
                    if (!EmitWide(L"\r\n")) return false;
                    continue;
                }
                // The CR alone ended the line: this unit begins the next one.
                const std::string next = carry_.substr(carry_.size() - 2);
                carry_.resize(carry_.size() - 2);
                if (!EmitWide(L"\r")) return false;
                carry_ = next;
            }
            if (unit == L'\r') {
                crPending_ = true;
            } else if (unit == L'\n') {
                if (!EmitWide(L"\n")) return false;
            } else {
                text_ += unit;
            }
        }
        if (!last) return true;
        if (crPending_) {
            crPending_ = false;
            return EmitWide(L"\r");
        }
        if (carry_.empty()) return true;
        return EmitWide(L"");
    }

    bool EmitWide(std::wstring_view eol) {
        const bool goOn = sink_(carry_, text_, eol, WideLineProblem(text_));
        carry_.clear();
        text_.clear();
        return goOn;
    }

    static std::wstring_view EolOf(std::string_view end) {
        return end == "\r\n" ? L"\r\n" : end == "\n" ? L"\n" : end == "\r" ? L"\r" : L"";
    }

    Sink sink_;
    bool started_ = false;
    bool unknown_ = false;
    bool crPending_ = false;  // the line in carry_ ends in a CR, and the next unit may be its LF
    Encoding encoding_ = Encoding::Utf8;
    std::string carry_;  // the bytes of a line not ended yet (before the start: the first bytes)
    std::wstring text_;  // the text of that line, in UTF-16
};

// What one line of text says: a header (its section's name), an entry (its key and value), or
// nothing (blank, a comment, no "=").
LineKind ReadLineText(std::wstring_view text, std::wstring& section, std::wstring& key, std::wstring& value) {
    const std::wstring_view line = TrimLine(text);
    if (line.empty() || line.front() == L';' || line.front() == L'#') return LineKind::Other;
    if (line.size() >= 2 && line.front() == L'[' && line.back() == L']') {
        section = IniFile::UnescapeValue(line.substr(1, line.size() - 2));
        return LineKind::Header;
    }
    const size_t eq = line.find(L'=');
    if (eq == std::wstring_view::npos) return LineKind::Other;
    key = IniFile::UnescapeValue(TrimLine(line.substr(0, eq)));
    value = IniFile::UnescapeValue(TrimLine(line.substr(eq + 1)));
    return LineKind::Entry;
}

// What the lines of a file say, one after another: a header makes its section current ("General"
// before any), and an entry belongs to the current section. A line that cannot be read says nothing;
// when it stands where a header would, the lines after it belong to no section that is known and say
// nothing either, until the next header that can be read.
class LineReading {
public:
    LineKind Next(std::wstring_view text, LineProblem problem) {
        if (problem != LineProblem::None) {
            const std::wstring_view line = TrimLine(text);
            if (line.size() >= 2 && line.front() == L'[' && line.back() == L']') lost_ = true;
            return LineKind::Other;
        }
        const LineKind kind = ReadLineText(text, section, key, value);
        if (kind == LineKind::Header) lost_ = false;
        return kind == LineKind::Entry && lost_ ? LineKind::Other : kind;
    }

    std::wstring section = L"General";
    std::wstring key, value;  // of the last entry

private:
    bool lost_ = false;
};

// Turns the bytes of a file, given in pieces, into lines for a sink.
class LineReader {
public:
    explicit LineReader(const IniFile::LineSink& sink)
        : sink_(sink), cutter_([this](std::string_view, std::wstring_view text, std::wstring_view, LineProblem problem) {
              return Line(text, problem);
          }) {}
    bool Feed(std::string_view piece) { return cutter_.Feed(piece); }
    void Finish() { cutter_.Finish(); }
    bool Unknown() const { return cutter_.Unknown(); }
    // The first line that could not be read, 0 for none, and whether it holds a NUL.
    size_t FirstUnread() const { return firstUnread_; }
    bool FirstUnreadNul() const { return firstUnreadNul_; }

private:
    bool Line(std::wstring_view text, LineProblem problem) {
        ++lines_;
        if (problem != LineProblem::None && !firstUnread_) {
            firstUnread_ = lines_;
            firstUnreadNul_ = problem == LineProblem::Nul;
        }
        IniFile::Line out;
        switch (reading_.Next(text, problem)) {
            case LineKind::Other: return true;
            case LineKind::Header: out.header = true; break;
            case LineKind::Entry:
                out.key = reading_.key;
                out.value = reading_.value;
                break;
        }
        out.section = reading_.section;
        return sink_(out);
    }

    const IniFile::LineSink& sink_;
    LineCutter cutter_;
    LineReading reading_;
    size_t lines_ = 0;
    size_t firstUnread_ = 0;
    bool firstUnreadNul_ = false;
};

// The entries of one section grouped by key, keys compared as NamesEqual, groups in the order of
// their first entry.
class KeyIndex {
public:
    struct Group {
        std::wstring_view key;
        std::vector<size_t> entries;  // indexes into the section's entries, in order
    };
    explicit KeyIndex(const std::vector<IniFile::Entry>& entries) {
        for (size_t i = 0; i < entries.size(); ++i) {
            const std::wstring& key = entries[i].first;
            Group* group = Get(key);
            if (!group) {
                index_.emplace(IniFile::NameHash(key), groups_.size());
                groups_.push_back(Group{key, {}});
                group = &groups_.back();
            }
            group->entries.push_back(i);
        }
    }
    const std::vector<Group>& Groups() const { return groups_; }
    const Group* Get(std::wstring_view key) const { return const_cast<KeyIndex*>(this)->Get(key); }
    Group* Get(std::wstring_view key) {
        auto range = index_.equal_range(IniFile::NameHash(key));
        for (auto it = range.first; it != range.second; ++it)
            if (IniFile::NamesEqual(groups_[it->second].key, key)) return &groups_[it->second];
        return nullptr;
    }

private:
    std::vector<Group> groups_;
    std::unordered_multimap<size_t, size_t> index_;
};

// The sections of a document by name, names compared as NamesEqual.
class SectionIndex {
public:
    explicit SectionIndex(const std::vector<IniFile::Section>& sections) : sections_(sections) {
        for (size_t i = 0; i < sections.size(); ++i) index_.emplace(IniFile::NameHash(sections[i].name), i);
    }
    // The first section of the name, or SIZE_MAX.
    size_t Find(std::wstring_view name) const {
        size_t found = SIZE_MAX;
        auto range = index_.equal_range(IniFile::NameHash(name));
        for (auto it = range.first; it != range.second; ++it)
            if (it->second < found && IniFile::NamesEqual(sections_[it->second].name, name)) found = it->second;
        return found;
    }

private:
    const std::vector<IniFile::Section>& sections_;
    std::unordered_multimap<size_t, size_t> index_;
};

std::vector<std::wstring> ValuesOf(const std::vector<IniFile::Entry>& entries, const KeyIndex::Group* group) {
    std::vector<std::wstring> values;
    if (group)
        for (size_t i : group->entries) values.push_back(entries[i].second);
    return values;
}

}  // namespace

// Non-ASCII characters all hash alike, except the two whose upper case is an ASCII letter.
size_t IniFile::NameHash(std::wstring_view name) {
    size_t h = 1469598103934665603ull ^ name.size();
    for (wchar_t c : name) {
        wchar_t f = c < 0x80 ? AsciiUpper(c) : c == 0x131 ? L'I' : c == 0x17F ? L'S' : wchar_t(0xFFFF);
        h = (h ^ f) * 1099511628211ull;
    }
    return h;
}

bool IniFile::NamesEqual(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= 0x80 || y >= 0x80) return EqualsNoCase(a, b);
        if (AsciiUpper(x) != AsciiUpper(y)) return false;
    }
    return true;
}

std::wstring IniFile::EscapeValue(std::wstring_view value) {
    if (!NeedsEscape(value)) return std::wstring(value);
    std::wstring out(1, kEscapeMark);
    out.reserve(value.size() + 8);
    for (size_t i = 0; i < value.size(); ++i) {
        wchar_t c = value[i];
        switch (c) {
            case L'\\': out += L"\\\\"; break;
            case L'\r': out += L"\\r"; break;
            case L'\n': out += L"\\n"; break;
            case L'\t': out += L"\\t"; break;
            case L' ':
                // A final space would be trimmed away when the line is read.
                out += (i + 1 == value.size()) ? L"\\s" : L" ";
                break;
            default: out += c;
        }
    }
    return out;
}

std::wstring IniFile::UnescapeValue(std::wstring_view stored) {
    if (stored.empty() || stored.front() != kEscapeMark) return std::wstring(stored);
    std::wstring out;
    out.reserve(stored.size());
    for (size_t i = 1; i < stored.size(); ++i) {
        wchar_t c = stored[i];
        if (c != L'\\' || i + 1 == stored.size()) {
            out += c;
            continue;
        }
        wchar_t n = stored[i + 1];
        switch (n) {
            case L'\\': out += L'\\'; break;
            case L'r': out += L'\r'; break;
            case L'n': out += L'\n'; break;
            case L't': out += L'\t'; break;
            case L's': out += L' '; break;
            default:
                // Not an escape this program writes: kept as it stands.
                out += c;
                continue;
        }
        ++i;
    }
    return out;
}

bool IniFile::ReadLines(std::wstring_view path, const LineSink& sink, ReadResult* how) {
    ReadResult result;
    HANDLE file = CreateFileW(std::wstring(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        result.error = GetLastError();
        result.status = result.error == ERROR_FILE_NOT_FOUND || result.error == ERROR_PATH_NOT_FOUND
                            ? ReadResult::Missing
                            : ReadResult::Unreadable;
        if (how) *how = result;
        return false;
    }
    try {
        LineReader reader(sink);
        std::string piece(kReadChunk, '\0');
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(file, piece.data(), kReadChunk, &got, nullptr)) {
                result.status = ReadResult::Unreadable;
                result.error = GetLastError();
                break;
            }
            if (got == 0) {
                reader.Finish();
                break;
            }
            result.size += got;
            if (!reader.Feed(std::string_view(piece.data(), got))) break;
        }
        // Bytes in an encoding that is not read are no file of this kind.
        if (reader.Unknown()) result.status = ReadResult::UnknownEncoding;
        result.unreadLine = reader.FirstUnread();
        result.unreadNul = reader.FirstUnreadNul();
    } catch (const std::bad_alloc&) {
        // A file too large for memory is treated as unreadable.
        result.status = ReadResult::Unreadable;
        result.error = ERROR_NOT_ENOUGH_MEMORY;
    }
    CloseHandle(file);
    if (how) *how = result;
    return result.status == ReadResult::Read;
}

void IniFile::ReadLines(std::string_view bytes, const LineSink& sink) {
    LineReader reader(sink);
    if (reader.Feed(bytes)) reader.Finish();
}

bool IniFile::ListNumber(std::wstring_view key, std::wstring_view prefix, size_t& number) {
    if (key.size() <= prefix.size() || !NamesEqual(key.substr(0, prefix.size()), prefix)) return false;
    const std::wstring_view digits = key.substr(prefix.size());
    if (digits.size() > 9 || (digits.size() > 1 && digits.front() == L'0')) return false;
    size_t n = 0;
    for (wchar_t c : digits) {
        if (c < L'0' || c > L'9') return false;
        n = n * 10 + static_cast<size_t>(c - L'0');
    }
    number = n;
    return true;
}

size_t IniFile::ReadNumber(std::wstring_view text, long long& value) {
    // The digit's value in the base, or -1.
    auto digit = [](wchar_t c, unsigned base) -> int {
        const int d = c >= L'0' && c <= L'9'   ? c - L'0'
                      : c >= L'a' && c <= L'f' ? c - L'a' + 10
                      : c >= L'A' && c <= L'F' ? c - L'A' + 10
                                               : -1;
        return d < static_cast<int>(base) ? d : -1;
    };
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
    const bool negative = i < text.size() && text[i] == L'-';
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) ++i;
    unsigned base = 10;
    if (i + 2 < text.size() && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X') &&
        digit(text[i + 2], 16) >= 0) {
        base = 16;
        i += 2;
    }
    // The magnitude, held at the largest that either sign takes.
    constexpr unsigned long long kLimit = static_cast<unsigned long long>(LLONG_MAX) + 1;
    unsigned long long magnitude = 0;
    const size_t first = i;
    for (int d; i < text.size() && (d = digit(text[i], base)) >= 0; ++i) {
        const auto d64 = static_cast<unsigned long long>(d);
        magnitude = magnitude > (kLimit - d64) / base ? kLimit : magnitude * base + d64;
    }
    if (i == first) return 0;
    if (negative) value = magnitude == kLimit ? LLONG_MIN : -static_cast<long long>(magnitude);
    else value = magnitude == kLimit ? LLONG_MAX : static_cast<long long>(magnitude);
    return i;
}

IniFile::ReadResult IniFile::Read(std::wstring_view path, uint64_t limit) {
    ReadResult result;
    HANDLE file = CreateFileW(std::wstring(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        result.error = GetLastError();
        result.status = result.error == ERROR_FILE_NOT_FOUND || result.error == ERROR_PATH_NOT_FOUND
                            ? ReadResult::Missing
                            : ReadResult::Unreadable;
        return result;
    }
    std::string bytes;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        result.status = ReadResult::Unreadable;
        result.error = GetLastError();
    } else if ((result.size = static_cast<uint64_t>(size.QuadPart)) > limit) {
        result.status = ReadResult::TooLarge;
    } else {
        try {
            bytes.resize(static_cast<size_t>(result.size));
            size_t done = 0;
            while (done < bytes.size()) {
                const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, kReadChunk));
                DWORD got = 0;
                if (!ReadFile(file, bytes.data() + done, want, &got, nullptr)) {
                    result.status = ReadResult::Unreadable;
                    result.error = GetLastError();
                    break;
                }
                if (got == 0) break;
                done += got;
            }
            bytes.resize(done);
        } catch (const std::bad_alloc&) {
            result.status = ReadResult::Unreadable;
            result.error = ERROR_NOT_ENOUGH_MEMORY;
        } catch (const std::length_error&) {
            result.status = ReadResult::Unreadable;
            result.error = ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    CloseHandle(file);
    if (result.status != ReadResult::Read) return result;
    try {
        IniFile parsed;
        if (!parsed.Parse(bytes)) {
            result.status = ReadResult::UnknownEncoding;
            return result;
        }
        *this = std::move(parsed);
    } catch (const std::bad_alloc&) {
        // A file too large for memory is treated as unreadable.
        result.status = ReadResult::Unreadable;
        result.error = ERROR_NOT_ENOUGH_MEMORY;
    }
    return result;
}

bool IniFile::Load(std::wstring_view path) { return Read(path).status == ReadResult::Read; }

bool IniFile::Parse(std::string_view bytes) {
    sections_.clear();
    original_.reset();
    const Mark mark = MarkOf(bytes);
    const bool wide = IsWide(mark.encoding);
    // UTF-32, UTF-16 cut in half, or UTF-16 without a mark: read as UTF-8 it would give keys that hold
    // NULs and values that mean nothing. (A NUL here and there is a line that cannot be read.)
    if (mark.utf32 || (wide && bytes.size() % 2) || (!wide && LooksLikeUtf16WithoutMark(bytes))) return false;

    auto original = std::make_shared<Original>();
    original->bytes.assign(bytes);
    original->encoding = mark.encoding;
    original->mark = mark.length;
    bool eolKnown = false;

    // Index of the sections by name while reading, so that a file of many sections reads in
    // linear time; and of the keys each section has had, to count their entries.
    std::unordered_multimap<size_t, size_t> index;
    std::unordered_multimap<size_t, std::pair<std::wstring, uint32_t>> seenKeys;  // hash of section and key
    auto sectionFor = [&](std::wstring_view name) -> size_t {
        size_t h = NameHash(name);
        auto range = index.equal_range(h);
        for (auto it = range.first; it != range.second; ++it)
            if (NamesEqual(sections_[it->second].name, name)) return it->second;
        sections_.push_back(Section{std::wstring(name), {}});
        original->sections.emplace_back(name);
        index.emplace(h, sections_.size() - 1);
        return sections_.size() - 1;
    };
    size_t current = SIZE_MAX;
    size_t offset = mark.length;
    LineReading reading;
    std::wstring& key = reading.key;
    std::wstring& value = reading.value;
    LineCutter cutter([&](std::string_view raw, std::wstring_view text, std::wstring_view eol, LineProblem problem) {
        Original::Line line;
        line.begin = offset;
        line.length = raw.size();
        offset += raw.size();
        if (!eol.empty() && !eolKnown) {
            eolKnown = true;
            original->eol = eol;
        }
        line.kind = reading.Next(text, problem);
        if (line.kind == LineKind::Entry) ++original->entries;
        else if (line.kind == LineKind::Other && (problem != LineProblem::None || SaysSomething(text)))
            original->unreadText = true;
        if (problem != LineProblem::None)
            original->unread.push_back(UnreadLine{original->lines.size() + 1, problem == LineProblem::Nul
                                                                                   ? UnreadLine::Nul
                                                                                   : UnreadLine::NoEncoding});
        if (line.kind != LineKind::Other && (line.kind == LineKind::Header || current == SIZE_MAX))
            current = sectionFor(reading.section);
        if (line.kind == LineKind::Entry) {
            line.valueHash = ValueHash(value);
            const size_t h = NameHash(key) * 31 + current;
            uint32_t* count = nullptr;
            auto range = seenKeys.equal_range(h);
            for (auto it = range.first; it != range.second && !count; ++it)
                if (NamesEqual(it->second.first, key)) count = &it->second.second;
            if (!count) count = &seenKeys.emplace(h, std::make_pair(key, 0u))->second.second;
            line.occurrence = (*count)++;
            line.key = key;
            sections_[current].entries.emplace_back(std::move(key), std::move(value));
            key.clear();
            value.clear();
        }
        if (line.kind != LineKind::Other) line.section = static_cast<uint32_t>(current);
        original->lines.push_back(std::move(line));
        return true;
    });
    if (cutter.Feed(original->bytes)) cutter.Finish();
    original_ = std::move(original);
    return true;
}

std::string IniFile::Text() const {
    std::string out;
    for (const Section& s : sections_) {
        if (s.entries.empty()) continue;
        out += '[';
        out += ToUtf8(EscapeValue(s.name));
        out += "]\r\n";
        for (const Entry& e : s.entries) {
            out += ToUtf8(EscapeValue(e.first));
            out += '=';
            out += ToUtf8(EscapeValue(e.second));
            out += "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

std::string IniFile::Bytes() const {
    if (!original_) return Text();
    const Original& o = *original_;
    const Encoding encoding = o.encoding;
    const std::string eol = EncodeText(o.eol, encoding);
    auto entryLine = [&](const Entry& e) {
        return EncodeText(EscapeValue(e.first) + L'=' + EscapeValue(e.second), encoding) + eol;
    };

    // The section each section of the file is now, with its keys, and which of its entries have a
    // line of the file.
    struct Now {
        const Section* section = nullptr;
        std::unique_ptr<KeyIndex> keys;
        std::vector<bool> placed;
    };
    const SectionIndex current(sections_);
    std::vector<Now> now(o.sections.size());
    std::vector<bool> inFile(sections_.size(), false);
    for (size_t i = 0; i < o.sections.size(); ++i) {
        const size_t c = current.Find(o.sections[i]);
        if (c == SIZE_MAX) continue;
        now[i].section = &sections_[c];
        now[i].keys = std::make_unique<KeyIndex>(sections_[c].entries);
        now[i].placed.assign(sections_[c].entries.size(), false);
        inFile[c] = true;
    }
    // Keys a section gained go after its last header or entry line.
    std::vector<size_t> last(o.sections.size(), SIZE_MAX);
    for (size_t i = 0; i < o.lines.size(); ++i)
        if (o.lines[i].kind != LineKind::Other) last[o.lines[i].section] = i;

    std::string out(o.bytes, 0, o.mark);
    auto endLine = [&] {
        if (out.size() > o.mark && !EndsWithLineEnd(out, encoding)) out += eol;
    };
    for (size_t i = 0; i < o.lines.size(); ++i) {
        const Original::Line& line = o.lines[i];
        const std::string_view raw(o.bytes.data() + line.begin, line.length);
        if (line.kind == LineKind::Other) {
            out += raw;
            continue;
        }
        Now& n = now[line.section];
        if (!n.section) continue;
        if (line.kind == LineKind::Header) {
            // A section without entries keeps its header: the comments under it stay in it.
            out += raw;
        } else if (const KeyIndex::Group* group = n.keys->Get(line.key);
                   group && line.occurrence < group->entries.size()) {
            const size_t index = group->entries[line.occurrence];
            n.placed[index] = true;
            const Entry& entry = n.section->entries[index];
            if (ValueHash(entry.second) == line.valueHash) {
                out += raw;
            } else {
                // The changed line keeps its own line end.
                out += EncodeText(EscapeValue(entry.first) + L'=' + EscapeValue(entry.second), encoding);
                out += LineEndOf(raw, encoding);
            }
        }
        if (last[line.section] != i) continue;
        for (size_t k = 0; k < n.section->entries.size(); ++k) {
            if (n.placed[k]) continue;
            endLine();
            out += entryLine(n.section->entries[k]);
        }
    }
    // Sections the file did not have follow at its end, written as Text() writes them.
    for (size_t c = 0; c < sections_.size(); ++c) {
        const Section& s = sections_[c];
        if (inFile[c] || s.entries.empty()) continue;
        endLine();
        out += EncodeText(L"[" + EscapeValue(s.name) + L"]", encoding) + eol;
        for (const Entry& e : s.entries) out += entryLine(e);
        out += eol;
    }
    return out;
}

bool IniFile::ReadAsEmpty() const { return original_ && original_->entries == 0 && original_->unreadText; }

const std::vector<IniFile::UnreadLine>& IniFile::UnreadLines() const {
    static const std::vector<UnreadLine> kNone;
    return original_ ? original_->unread : kNone;
}

IniFile::Encoding IniFile::FileEncoding() const { return original_ ? original_->encoding : Encoding::Utf8; }

bool IniFile::Save(std::wstring_view path) const {
    const std::string text = Bytes();
    // Written as documents are saved: a temporary file beside the file, flushed, then one rename, so
    // the file is the old one or the new one at every moment; a link is followed, a file with several
    // names is written in place.
    for (int attempt = 0;; ++attempt) {
        const SafeWriteResult result = ReplaceThroughTemporary(
            std::wstring(path), [&](HANDLE file, DWORD& code) { return WriteAllBytes(file, text, code); });
        if (result.outcome == SafeWriteResult::Replaced) return true;
        // The file is untouched: the temporary file holds nothing that is not here.
        if (result.outcome == SafeWriteResult::ReplaceFailed && !result.temporary.empty())
            DeleteFileW(result.temporary.c_str());
        const DWORD error = result.error ? result.error : ERROR_WRITE_FAULT;
        // A file that another program has open, even for reading only, cannot be replaced: readers hold
        // it for moments, so try again for a little while.
        if (result.outcome != SafeWriteResult::ReplaceFailed || !IsHeldFileError(error) ||
            attempt >= kReplaceAttempts) {
            SetLastError(error);
            return false;
        }
        Sleep(kReplaceWaitMs);
    }
}

const IniFile::Section* IniFile::Find(std::wstring_view name) const {
    for (const Section& s : sections_)
        if (NamesEqual(s.name, name)) return &s;
    return nullptr;
}

IniFile::Section* IniFile::Find(std::wstring_view name) {
    return const_cast<Section*>(static_cast<const IniFile*>(this)->Find(name));
}

const std::wstring* IniFile::FindValue(std::wstring_view section, std::wstring_view key) const {
    const Section* s = Find(section);
    if (!s) return nullptr;
    for (const Entry& e : s->entries)
        if (NamesEqual(e.first, key)) return &e.second;
    return nullptr;
}

IniFile::Section& IniFile::FindOrAddSection(std::wstring_view name) {
    if (Section* s = Find(name)) return *s;
    sections_.push_back(Section{std::wstring(name), {}});
    return sections_.back();
}

std::wstring IniFile::GetString(std::wstring_view section, std::wstring_view key, std::wstring_view def) const {
    const std::wstring* v = FindValue(section, key);
    return v ? *v : std::wstring(def);
}

bool IniFile::Has(std::wstring_view section, std::wstring_view key) const { return FindValue(section, key) != nullptr; }

int IniFile::GetInt(std::wstring_view section, std::wstring_view key, int def) const {
    const std::wstring* v = FindValue(section, key);
    long long n = 0;
    if (!v || !ReadNumber(*v, n)) return def;
    return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
}

bool IniFile::GetBool(std::wstring_view section, std::wstring_view key, bool def) const {
    const std::wstring* v = FindValue(section, key);
    if (!v || v->empty()) return def;
    for (const wchar_t* word : {L"1", L"true", L"yes", L"on"})
        if (NamesEqual(*v, word)) return true;
    return false;
}

void IniFile::SetString(std::wstring_view section, std::wstring_view key, std::wstring_view value) {
    Section& s = FindOrAddSection(section);
    for (Entry& e : s.entries) {
        if (NamesEqual(e.first, key)) {
            e.second.assign(value);
            return;
        }
    }
    s.entries.emplace_back(std::wstring(key), std::wstring(value));
}

void IniFile::SetInt(std::wstring_view section, std::wstring_view key, int value) {
    SetString(section, key, std::to_wstring(value));
}

void IniFile::RemoveKey(std::wstring_view section, std::wstring_view key) {
    for (Section& s : sections_) {
        if (!NamesEqual(s.name, section)) continue;
        std::erase_if(s.entries, [&](const Entry& e) { return NamesEqual(e.first, key); });
    }
}

size_t IniFile::RemoveSection(std::wstring_view name) {
    return std::erase_if(sections_, [&](const Section& s) { return NamesEqual(s.name, name); });
}

void IniFile::SetValues(std::wstring_view section, std::wstring_view key, const std::vector<std::wstring>& values) {
    if (values.empty()) {
        RemoveKey(section, key);
        return;
    }
    Section& s = FindOrAddSection(section);
    size_t next = 0;
    std::vector<Entry> kept;
    kept.reserve(s.entries.size());
    for (Entry& e : s.entries) {
        if (NamesEqual(e.first, key)) {
            if (next == values.size()) continue;
            e.second = values[next++];
        }
        kept.push_back(std::move(e));
    }
    s.entries = std::move(kept);
    for (; next < values.size(); ++next) s.entries.emplace_back(std::wstring(key), values[next]);
}

std::vector<IniFile::Change> IniFile::Changes(const IniFile& before, const IniFile& after) {
    static const std::vector<Entry> kNone;
    std::vector<Change> changes;
    const SectionIndex earlier(before.sections_);
    std::vector<bool> matched(before.sections_.size(), false);
    auto removed = [&](const std::wstring& section, const KeyIndex& keys, const KeyIndex* kept) {
        for (const KeyIndex::Group& group : keys.Groups())
            if (!kept || !kept->Get(group.key)) changes.push_back(Change{section, std::wstring(group.key), {}});
    };
    for (const Section& s : after.sections_) {
        const size_t b = earlier.Find(s.name);
        const std::vector<Entry>& old = b == SIZE_MAX ? kNone : before.sections_[b].entries;
        if (b != SIZE_MAX) matched[b] = true;
        const KeyIndex oldKeys(old), newKeys(s.entries);
        for (const KeyIndex::Group& group : newKeys.Groups()) {
            std::vector<std::wstring> values = ValuesOf(s.entries, &group);
            if (values != ValuesOf(old, oldKeys.Get(group.key)))
                changes.push_back(Change{s.name, std::wstring(group.key), std::move(values)});
        }
        removed(s.name, oldKeys, &newKeys);
    }
    for (size_t b = 0; b < before.sections_.size(); ++b)
        if (!matched[b]) removed(before.sections_[b].name, KeyIndex(before.sections_[b].entries), nullptr);
    return changes;
}

void IniFile::Apply(const std::vector<Change>& changes) {
    for (const Change& c : changes) SetValues(c.section, c.key, c.values);
}

std::vector<std::wstring> IniFile::SectionNames() const {
    std::vector<std::wstring> names;
    names.reserve(sections_.size());
    for (const Section& s : sections_) names.push_back(s.name);
    return names;
}

std::vector<IniFile::Entry> IniFile::Entries(std::wstring_view section) const {
    const Section* s = Find(section);
    return s ? s->entries : std::vector<Entry>();
}

const std::vector<IniFile::Entry>* IniFile::SectionEntries(std::wstring_view section) const {
    const Section* s = Find(section);
    return s ? &s->entries : nullptr;
}

std::vector<std::wstring> IniFile::NumberedSections(std::wstring_view prefix, std::wstring_view key) const {
    std::vector<std::wstring> sections;
    for (size_t n = 0;; ++n) {
        std::wstring section = std::wstring(prefix) + std::to_wstring(n);
        if (!Has(section, key)) return sections;
        sections.push_back(std::move(section));
    }
}

std::vector<std::wstring> IniFile::GetList(std::wstring_view section, std::wstring_view prefix) const {
    std::vector<std::wstring> out;
    const Section* s = Find(section);
    if (!s) return out;
    // The first entry of every key prefix + number (the number in plain decimal), found in one pass.
    std::unordered_map<size_t, const std::wstring*> numbered;
    for (const Entry& e : s->entries) {
        size_t n = 0;
        if (ListNumber(e.first, prefix, n)) numbered.emplace(n, &e.second);
    }
    for (size_t n = 0;; ++n) {
        auto it = numbered.find(n);
        if (it == numbered.end()) break;
        out.push_back(*it->second);
    }
    return out;
}

void IniFile::SetList(std::wstring_view section, std::wstring_view prefix, const std::vector<std::wstring>& values) {
    Section& s = FindOrAddSection(section);
    std::erase_if(s.entries, [&](const Entry& e) {
        const std::wstring& key = e.first;
        return key.size() > prefix.size() && NamesEqual(std::wstring_view(key).substr(0, prefix.size()), prefix) &&
               std::iswdigit(key[prefix.size()]);
    });
    for (size_t i = 0; i < values.size(); ++i)
        s.entries.emplace_back(std::wstring(prefix) + std::to_wstring(i), values[i]);
}
