#include "languages/LogTail.h"

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "document/Document.h"
#include "document/EditorView.h"
#include "shell/Host.h"

namespace logs {

namespace {

std::unordered_map<const Document*, TailState>& States() {
    static std::unordered_map<const Document*, TailState> states;
    return states;
}

void PruneStates() {
    auto& states = States();
    if (states.size() <= kTailStatesKept) return;
    const auto& docs = OpenDocuments();
    std::erase_if(states, [&](const auto& entry) {
        return std::none_of(docs.begin(), docs.end(), [&](const auto& doc) { return doc.get() == entry.first; });
    });
}

uint64_t UnitOf(uint32_t codePage) {
    if (codePage == kCpUtf16Le || codePage == kCpUtf16Be) return 2;
    if (codePage == kCpUtf32Le || codePage == kCpUtf32Be) return 4;
    return 1;
}

std::string_view MarkOf(uint32_t codePage) {
    switch (codePage) {
        case kCpUtf8: return "\xEF\xBB\xBF";
        case kCpUtf16Le: return "\xFF\xFE";
        case kCpUtf16Be: return "\xFE\xFF";
        case kCpUtf32Le: return std::string_view("\xFF\xFE\0\0", 4);
        case kCpUtf32Be: return std::string_view("\0\0\xFE\xFF", 4);
        default: return {};
    }
}

// The unit's bytes of a carriage return in the code page's byte order.
std::string_view CarriageReturnOf(uint32_t codePage) {
    switch (codePage) {
        case kCpUtf16Le: return std::string_view("\r\0", 2);
        case kCpUtf16Be: return std::string_view("\0\r", 2);
        case kCpUtf32Le: return std::string_view("\r\0\0\0", 4);
        case kCpUtf32Be: return std::string_view("\0\0\0\r", 4);
        default: return "\r";
    }
}

bool SameTime(const FILETIME& a, const FILETIME& b) {
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

bool IsContinuation(EditorView& view, int64_t pos) {
    return (static_cast<unsigned char>(view.Call(SCI_GETCHARAT, static_cast<uptr_t>(pos))) & 0xC0) == 0x80;
}

// A view of the document that is at its end, and so follows what is appended.
struct Follower {
    WindowHost* window = nullptr;
    int pane = 0;
    ViewState* tab = nullptr;  // the saved view of a tab not shown; null for the pane's view
};

// Whether a caret at pos (limited to len) stands on the last line, or on the line before an empty last
// line that begins at len.
bool AtEnd(EditorView& host, int64_t pos, int64_t len, int64_t lastLine) {
    const int64_t line = host.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(std::min(pos, len)));
    if (line == lastLine) return true;
    return line == lastLine - 1 && host.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(lastLine)) == len;
}

std::vector<Follower> FollowersOf(const Document* doc, EditorView& host, int64_t len) {
    std::vector<Follower> followers;
    const int64_t lastLine = host.Call(SCI_GETLINECOUNT) - 1;
    for (WindowHost* window : host::Windows()) {
        for (int p = 0; p < 2; ++p) {
            EditorView& view = window->View(p);
            for (int i = 0; i < window->TabCount(p); ++i) {
                if (window->TabDoc(p, i) != doc) continue;
                ViewState& state = *window->TabState(p, i);
                if (i == window->ActiveTab(p) && view.doc == doc) {
                    if (AtEnd(host, view.Call(SCI_GETCURRENTPOS), len, lastLine)) followers.push_back({window, p});
                } else if (state.valid && !state.selections.empty()) {
                    const size_t main = std::min<size_t>(static_cast<size_t>(std::max(0, state.mainSelection)),
                                                         state.selections.size() - 1);
                    if (AtEnd(host, state.selections[main].second, len, lastLine))
                        followers.push_back({window, p, &state});
                }
            }
        }
    }
    return followers;
}

void MoveFollowers(const std::vector<Follower>& followers, EditorView& host) {
    const int64_t length = host.Call(SCI_GETLENGTH);
    const int64_t lines = host.Call(SCI_GETLINECOUNT);
    for (const Follower& f : followers) {
        if (!host::Alive(f.window)) continue;
        EditorView& view = f.window->View(f.pane);
        if (!f.tab) {
            view.Call(SCI_DOCUMENTEND);
            continue;
        }
        ViewState& state = *f.tab;
        state.selections = {{length, length}};
        state.mainSelection = 0;
        state.rectangular = false;
        const int64_t onScreen = std::max<int64_t>(1, view.Call(SCI_LINESONSCREEN));
        state.firstLine = std::max<int64_t>(0, lines - onScreen);
        state.xOffset = 0;
    }
}

// The old text's first and last bytes must still stand at the start of the file and just before f.
bool OldTextIntact(HANDLE file, EditorView& host, const Document& doc, std::string_view head, size_t bom,
                   uint64_t f, int64_t len) {
    int64_t headEnd = std::min(len, kTailCompareBytes);
    while (headEnd > 0 && headEnd < len && IsContinuation(host, headEnd)) --headEnd;
    const std::string start = EncodedRange(host, 0, headEnd, doc.encoding);
    if (head.size() < bom + start.size() || head.substr(bom, start.size()) != start) return false;

    int64_t tailStart = std::max<int64_t>(0, len - kTailCompareBytes);
    while (tailStart < len && tailStart > 0 && IsContinuation(host, tailStart)) ++tailStart;
    const std::string end = EncodedRange(host, tailStart, len, doc.encoding);
    if (f < bom + end.size()) return false;
    std::string onDisk;
    return ReadAt(file, f - end.size(), end.size(), onDisk) && onDisk == end;
}

// The text of bytes of the document's encoding that follow other bytes of the file (or begin it):
// a mark in front keeps the decoder, which drops one leading mark, from eating a character.
bool DecodeFollowing(std::string_view part, bool atStart, const Encoding& encoding, std::string& text,
                     int64_t* invalid) {
    std::string bytes = atStart ? std::string() : std::string(MarkOf(encoding.codePage));
    bytes.append(part);
    return DecodeBytes(std::move(bytes), encoding, text, invalid);
}

// A file read while its last character was half written leaves its document ending in what those
// bytes decode to on their own. Returns how many bytes before `end` that character began (0 when the
// file ends with whole characters there, or the text does not end as they decode) and sets `shown` to
// the length of their text in the document.
uint64_t HalfCharacterAtEnd(HANDLE file, EditorView& host, int64_t len, const Encoding& encoding, uint64_t bom,
                            uint64_t end, int64_t& shown) {
    shown = 0;
    const uint64_t unit = UnitOf(encoding.codePage);
    if (end <= bom) return 0;
    uint64_t start = end - std::min<uint64_t>(end - bom, 8);
    if (const uint64_t off = (start - bom) % unit) start += unit - off;
    std::string bytes;
    if (start >= end || !ReadAt(file, start, static_cast<size_t>(end - start), bytes)) return 0;
    const size_t whole = CompleteCharactersEnd(bytes, encoding.codePage);
    if (whole == bytes.size()) return 0;
    std::string text;
    if (!DecodeFollowing(std::string_view(bytes).substr(whole), start + whole == 0, encoding, text, nullptr)) return 0;
    const int64_t length = static_cast<int64_t>(text.size());
    if (length > len || host.TextRange(len - length, len) != text) return 0;
    shown = length;
    return bytes.size() - whole;
}

class FileHandle {
public:
    explicit FileHandle(HANDLE h) : h_(h) {}
    ~FileHandle() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE Get() const { return h_; }

private:
    HANDLE h_;
};

}  // namespace

size_t BomLength(uint32_t codePage, std::string_view first) {
    const auto starts = [&](std::string_view mark) { return first.substr(0, mark.size()) == mark; };
    switch (codePage) {
        case kCpUtf16Le:
        case kCpUtf16Be: return starts("\xFF\xFE") || starts("\xFE\xFF") ? 2 : 0;
        case kCpUtf32Le:
        case kCpUtf32Be:
        case kCpUtf8: return starts(MarkOf(codePage)) ? MarkOf(codePage).size() : 0;
        default: return 0;
    }
}

size_t CompleteCharactersEnd(std::string_view bytes, uint32_t codePage) {
    const size_t unit = UnitOf(codePage);
    size_t n = bytes.size() - bytes.size() % unit;
    const auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (codePage == kCpUtf8) {
        for (size_t k = 1; k <= 3 && k <= n; ++k) {
            const unsigned char c = at(n - k);
            if ((c & 0xC0) == 0x80) continue;
            const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (need > k) n -= k;
            break;
        }
    } else if (codePage == kCpUtf16Le || codePage == kCpUtf16Be) {
        if (n >= 2) {
            const unsigned char high = codePage == kCpUtf16Le ? at(n - 1) : at(n - 2);
            if (high >= 0xD8 && high <= 0xDB) n -= 2;
        }
    }
    return n;
}

size_t CompleteUnitsEnd(std::string_view bytes, uint32_t codePage) {
    const size_t unit = UnitOf(codePage);
    size_t n = CompleteCharactersEnd(bytes, codePage);
    if (unit == 1 && codePage != kCpUtf8 && codePage != kCpLatin1) {
        CPINFOEXW info{};
        if (!GetCPInfoExW(codePage, 0, &info) || info.MaxCharSize > 1) {
            const size_t lf = bytes.substr(0, n).rfind('\n');
            n = lf == std::string_view::npos ? 0 : lf + 1;
        }
    }
    if (n >= unit && bytes.substr(n - unit, unit) == CarriageReturnOf(codePage)) n -= unit;
    return n;
}

bool ReadAt(HANDLE file, uint64_t offset, size_t length, std::string& out) {
    constexpr size_t kMaxRead = 1u << 30;
    out.resize(length);
    size_t done = 0;
    while (done < length) {
        OVERLAPPED at{};
        const uint64_t pos = offset + done;
        at.Offset = static_cast<DWORD>(pos);
        at.OffsetHigh = static_cast<DWORD>(pos >> 32);
        DWORD got = 0;
        const DWORD ask = static_cast<DWORD>(std::min(kMaxRead, length - done));
        if (!ReadFile(file, out.data() + done, ask, &got, &at) || got == 0) break;
        done += got;
    }
    out.resize(done);
    return done == length;
}

std::string EncodedRange(EditorView& view, int64_t start, int64_t end, Encoding encoding) {
    std::string bytes;
    encoding.bom = false;
    EncodeText(view.TextRange(start, end), encoding, bytes);
    return bytes;
}

void ForgetTailStatesForTests() { States().clear(); }

bool AppendTail(WindowHost*, Document* doc) {
    if (!doc || doc->largeFile || doc->path.empty() || doc->modified || !doc->sciDoc) return false;
    PruneStates();
    FileHandle file(CreateFileW(doc->path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) return true;  // tried again at the next check
    LARGE_INTEGER sizeValue{};
    FILETIME fileTime{};
    if (!GetFileSizeEx(file.Get(), &sizeValue) || !GetFileTime(file.Get(), nullptr, nullptr, &fileTime)) return true;
    const uint64_t fileSize = static_cast<uint64_t>(sizeValue.QuadPart);

    HostLease lease(*doc);
    EditorView& host = lease.View();
    const int64_t len = host.Call(SCI_GETLENGTH);
    const uint32_t codePage = doc->encoding.codePage;
    const uint64_t unit = UnitOf(codePage);

    TailState& state = States()[doc];
    const bool valid = state.docId == doc->id && state.textLength == len && state.diskSize == doc->diskSize &&
                       SameTime(state.diskTime, doc->diskTime);

    std::string head;
    ReadAt(file.Get(), 0, static_cast<size_t>(std::min<uint64_t>(fileSize, kTailHeadBytes)), head);
    const size_t bom = BomLength(codePage, head);

    uint64_t f = valid ? static_cast<uint64_t>(state.decodedEnd) : doc->diskSize;
    int64_t kept = len;  // the old text that stays; what follows it is read again from the file
    if (!valid) {
        // The first append after the file was read starts at the end of its last whole character: a
        // character half written then is read again whole, in place of what its first bytes gave.
        int64_t shown = 0;
        f -= HalfCharacterAtEnd(file.Get(), host, len, doc->encoding, bom, f, shown);
        kept = len - shown;
        if (f >= bom) f -= (f - bom) % unit;
    }
    if (fileSize < f) return false;  // the file shrank
    if (kept > 0 && !OldTextIntact(file.Get(), host, *doc, head, bom, f, kept)) return false;

    std::string fresh;
    if (!ReadAt(file.Get(), f, static_cast<size_t>(fileSize - f), fresh)) return true;
    const size_t v = CompleteUnitsEnd(fresh, codePage);
    if (v > 0 || kept < len) {
        std::string text;
        int64_t invalid = -1;
        if (!DecodeFollowing(std::string_view(fresh).substr(0, v), f == 0, doc->encoding, text, &invalid)) return false;
        // The mark of a bad byte that stood in the text taken out goes with it.
        if (doc->invalidEncoding && doc->invalidPos >= kept) {
            doc->invalidEncoding.reset();
            doc->invalidPos = -1;
        }
        if (invalid >= 0 && !doc->invalidEncoding) {
            doc->invalidEncoding = doc->encoding;
            doc->invalidPos = kept + invalid;
        }
        const std::vector<Follower> followers = FollowersOf(doc, host, len);
        const bool readOnly = host.Call(SCI_GETREADONLY) != 0;
        host.Call(SCI_SETREADONLY, 0);
        host.Call(SCI_SETUNDOCOLLECTION, 0);
        if (kept < len) host.Call(SCI_DELETERANGE, static_cast<uptr_t>(kept), len - kept);
        host.Call(SCI_APPENDTEXT, text.size(), reinterpret_cast<sptr_t>(text.data()));
        host.Call(SCI_SETUNDOCOLLECTION, 1);
        host.Call(SCI_EMPTYUNDOBUFFER);
        host.Call(SCI_SETSAVEPOINT);
        host.Call(SCI_SETREADONLY, readOnly ? 1 : 0);
        MoveFollowers(followers, host);
    }
    doc->diskSize = fileSize;
    doc->diskTime = fileTime;
    doc->goneNoticed = false;
    doc->modified = false;
    state.docId = doc->id;
    state.textLength = host.Call(SCI_GETLENGTH);
    state.diskSize = fileSize;
    state.diskTime = fileTime;
    state.decodedEnd = static_cast<int64_t>(f + v);
    return true;
}

}  // namespace logs
