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

namespace {

constexpr wchar_t kEscapeMark = 0xFFFF;
constexpr DWORD kWriteChunk = 64u * 1024 * 1024;
constexpr DWORD kReadChunk = 1u << 20;
// Replacing the file while another program reads it: up to half a second of further attempts.
constexpr int kReplaceAttempts = 25;
constexpr DWORD kReplaceWaitMs = 20;

bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view TrimBytes(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsTrimmed(s[b])) ++b;
    while (e > b && IsTrimmed(s[e - 1])) --e;
    return s.substr(b, e - b);
}

wchar_t AsciiUpper(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c; }

bool NeedsEscape(std::wstring_view text) {
    if (!text.empty() && text.front() == kEscapeMark) return true;
    return text.find_first_of(L"\r\n") != std::wstring_view::npos;
}

// Turns INI text, given in pieces, into lines for a sink: a line cut by the end of a piece waits for
// the next one.
class LineReader {
public:
    explicit LineReader(const IniFile::LineSink& sink) : sink_(sink) {}

    // False once the sink has asked to stop.
    bool Feed(std::string_view piece) {
        if (!atStart_) return Lines(piece, false);
        // A byte-order mark, which the end of a piece may cut.
        constexpr std::string_view kMark = "\xEF\xBB\xBF";
        if (carry_.size() + piece.size() < kMark.size() && kMark.starts_with(carry_ + std::string(piece))) {
            carry_.append(piece);
            return true;
        }
        atStart_ = false;
        if (carry_.empty()) {
            if (piece.starts_with(kMark)) piece.remove_prefix(kMark.size());
            return Lines(piece, false);
        }
        std::string first = std::move(carry_) + std::string(piece);
        carry_ = std::string();
        if (first.starts_with(kMark)) first.erase(0, kMark.size());
        return Lines(first, false);
    }
    // The end of the text: its last line need not end in a line break.
    void Finish() {
        const std::string rest = std::move(carry_);
        carry_ = std::string();
        Lines(rest, true);
    }

private:
    bool Lines(std::string_view piece, bool last) {
        for (size_t pos = 0; pos < piece.size();) {
            size_t end = piece.find('\n', pos);
            if (end == std::string_view::npos) {
                if (!last) {
                    carry_.append(piece.substr(pos));
                    return true;
                }
                end = piece.size();
            }
            bool goOn;
            if (carry_.empty()) {
                goOn = Line(piece.substr(pos, end - pos));
            } else {
                carry_.append(piece.substr(pos, end - pos));
                const std::string line = std::move(carry_);
                carry_ = std::string();
                goOn = Line(line);
            }
            if (!goOn) return false;
            pos = end + 1;
        }
        return true;
    }

    bool Line(std::string_view raw) {
        const std::string_view line = TrimBytes(raw);
        if (line.empty() || line.front() == ';' || line.front() == '#') return true;
        IniFile::Line out;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section_ = IniFile::UnescapeValue(ToWide(line.substr(1, line.size() - 2)));
            out.section = section_;
            out.header = true;
            return sink_(out);
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) return true;
        const std::wstring key = IniFile::UnescapeValue(ToWide(TrimBytes(line.substr(0, eq))));
        const std::wstring value = IniFile::UnescapeValue(ToWide(TrimBytes(line.substr(eq + 1))));
        out.section = section_;
        out.key = key;
        out.value = value;
        return sink_(out);
    }

    const IniFile::LineSink& sink_;
    std::string carry_;
    std::wstring section_ = L"General";
    bool atStart_ = true;
};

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

bool IniFile::ReadLines(std::wstring_view path, const LineSink& sink) {
    HANDLE file = CreateFileW(std::wstring(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    try {
        LineReader reader(sink);
        std::string piece(kReadChunk, '\0');
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(file, piece.data(), kReadChunk, &got, nullptr)) {
                ok = false;
                break;
            }
            if (got == 0) {
                reader.Finish();
                break;
            }
            if (!reader.Feed(std::string_view(piece.data(), got))) break;
        }
    } catch (const std::bad_alloc&) {
        // A file too large for memory is treated as unreadable.
        ok = false;
    }
    CloseHandle(file);
    return ok;
}

void IniFile::ReadLines(std::string_view utf8, const LineSink& sink) {
    LineReader reader(sink);
    if (reader.Feed(utf8)) reader.Finish();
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

bool IniFile::Load(std::wstring_view path) {
    try {
        std::string bytes;
        if (!ReadWholeFile(path, bytes, nullptr, kNoSizeLimit)) return false;
        IniFile parsed;
        parsed.Parse(bytes);
        sections_.swap(parsed.sections_);
        return true;
    } catch (const std::bad_alloc&) {
        // A file too large for memory is treated as unreadable.
        return false;
    }
}

void IniFile::Parse(std::string_view utf8) {
    sections_.clear();
    // Index of the sections by name while reading, so that a file of many sections reads in
    // linear time.
    std::unordered_multimap<size_t, size_t> index;
    auto sectionFor = [&](std::wstring_view name) -> size_t {
        size_t h = NameHash(name);
        auto range = index.equal_range(h);
        for (auto it = range.first; it != range.second; ++it)
            if (NamesEqual(sections_[it->second].name, name)) return it->second;
        sections_.push_back(Section{std::wstring(name), {}});
        index.emplace(h, sections_.size() - 1);
        return sections_.size() - 1;
    };
    size_t current = SIZE_MAX;
    ReadLines(utf8, [&](const Line& line) {
        if (line.header || current == SIZE_MAX) current = sectionFor(line.section);
        if (!line.header) sections_[current].entries.emplace_back(std::wstring(line.key), std::wstring(line.value));
        return true;
    });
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

bool IniFile::Save(std::wstring_view path) const {
    std::string text = Text();
    // A settings file kept as a link stays one: the file it leads to is replaced.
    std::wstring target;
    DWORD unresolved = 0;
    if (!ResolveWriteTarget(std::wstring(path), target, unresolved)) {
        SetLastError(unresolved);
        return false;
    }
    std::wstring temp = target + L".tmp";
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < text.size()) {
        DWORD part = static_cast<DWORD>(std::min<size_t>(text.size() - done, kWriteChunk));
        DWORD written = 0;
        ok = WriteFile(file, text.data() + done, part, &written, nullptr) && written == part;
        done += written;
    }
    // The new contents reach the disk before the name does, so that a crash cannot leave an
    // empty file in place of the old one.
    if (ok) ok = FlushFileBuffers(file) != FALSE;
    CloseHandle(file);
    // A file that another program has open, even for reading only, cannot be replaced: readers hold
    // it for moments, so try again for a little while.
    for (int attempt = 0; ok; ++attempt) {
        if (MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) break;
        const DWORD error = GetLastError();
        ok = attempt < kReplaceAttempts && (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION);
        if (ok) Sleep(kReplaceWaitMs);
    }
    if (!ok) {
        DWORD error = GetLastError();
        DeleteFileW(temp.c_str());
        SetLastError(error);
    }
    return ok;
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
    if (!v || v->empty()) return def;
    const wchar_t* start = v->c_str();
    wchar_t* end = nullptr;
    long long n = std::wcstoll(start, &end, 0);
    if (end == start) return def;
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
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
