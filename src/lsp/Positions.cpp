/*
 * Reads positions, ranges, edits and locations out of a server's JSON, and turns positions into
 * byte offsets in a text. The readers build on ReadPosition and need no text; an unreadable
 * position makes its range unreadable, and with it the edit or location that holds the range.
 * ResolveEdits is the later step: it finds the line starts of the text and maps each line and
 * character through ByteOffset. The only state kept between calls is the EditWork counters.
 */
#include "lsp/Positions.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace lsp {

namespace {

constexpr int64_t kMaxInt32 = std::numeric_limits<int32_t>::max();

bool IsContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// The length of a UTF-8 sequence by its lead byte; a stray continuation byte counts as one.
size_t SequenceLength(unsigned char lead) {
    // Bytes are sorted by range alone and not validated: C3 gives 2, E2 gives 3, F0 gives 4. A
    // sequence cut off at the end of a line can therefore reach past it, which ByteOffset caps.
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

// A server may answer with a Location ("uri", "range") or a LocationLink ("targetUri" and others).
// Of a link, the selection range is taken, which covers the target's name rather than its whole
// body.
std::optional<Location> ReadLocation(const json::Value& value) {
    const bool link = value.Has("targetUri");
    const json::Value& uri = value.Get(link ? "targetUri" : "uri");
    if (!uri.IsString() || uri.text.empty()) return std::nullopt;
    std::optional<Range> range = ReadRange(value.Get(link ? "targetSelectionRange" : "range"));
    if (!range) return std::nullopt;
    return Location{uri.text, *range};
}

// Finds a file's entry by its URI, counting the comparisons it takes.
struct SameUri {
    bool operator()(std::string_view a, std::string_view b) const {
        ++EditWorkCounts().uriComparisons;
        return a == b;
    }
};

// The entries of a workspace edit being read, found by URI in constant time.
class FileIndex {
public:
    explicit FileIndex(WorkspaceEdit& edit) : edit_(edit) {}
    // The map keeps positions in edit_.files, not pointers, because push_back may move the
    // entries. For the same reason the returned reference holds only until the next call that adds
    // a file.
    FileEdits& For(const std::string& uri) {
        auto [found, added] = byUri_.try_emplace(uri, edit_.files.size());
        if (added) edit_.files.push_back(FileEdits{uri, std::nullopt, {}});
        return edit_.files[found->second];
    }

private:
    WorkspaceEdit& edit_;
    std::unordered_map<std::string, size_t, std::hash<std::string>, SameUri> byUri_;
};

// The content of line i, without its line break.
std::string_view LineAt(std::string_view text, const std::vector<size_t>& starts, size_t i) {
    // The last line has no following start and ends with the text. The loop below takes off both
    // bytes of a CRLF.
    size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    while (end > starts[i] && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
    return text.substr(starts[i], end - starts[i]);
}

// The byte offset of a position, or none when it lies outside the text. The line just after the last
// one is the end of the text, with character 0 only.
std::optional<uint64_t> OffsetOf(std::string_view text, const std::vector<size_t>& starts, Position at, bool utf16) {
    if (at.line < 0 || static_cast<size_t>(at.line) > starts.size()) return std::nullopt;
    const size_t line = static_cast<size_t>(at.line);
    if (line == starts.size()) {
        if (at.character != 0) return std::nullopt;
        return text.size();
    }
    return starts[line] + ByteOffset(LineAt(text, starts, line), at.character, utf16);
}

}  // namespace

// Anything that is not an integer gives the fallback, and integers are forced into the range; lo
// must not exceed hi.
int64_t ClampedInt(const json::Value& number, int64_t lo, int64_t hi, int64_t fraction) {
    if (!number.IsInt()) return fraction;
    return std::clamp(number.integer, lo, hi);
}

std::optional<Position> ReadPosition(const json::Value& value) {
    const json::Value& line = value.Get("line");
    const json::Value& character = value.Get("character");
    if (!line.IsNumber() || !character.IsNumber()) return std::nullopt;
    // The lower bound -1 marks bad input: -5 and 1.5 both become -1 and are refused below. A huge
    // value such as 5000000000 is cut to 2147483647, so the casts fit and a character meant as
    // "end of line" still works.
    const int64_t l = ClampedInt(line, -1, kMaxInt32, -1);
    const int64_t c = ClampedInt(character, -1, kMaxInt32, -1);
    if (l < 0 || c < 0) return std::nullopt;
    return Position{static_cast<int32_t>(l), static_cast<int32_t>(c)};
}

std::optional<Range> ReadRange(const json::Value& value) {
    std::optional<Position> start = ReadPosition(value.Get("start"));
    std::optional<Position> end = ReadPosition(value.Get("end"));
    if (!start || !end) return std::nullopt;
    // A reversed range is refused, but equal ends are valid: that is how an insertion is sent.
    if (end->line < start->line || (end->line == start->line && end->character < start->character))
        return std::nullopt;
    return Range{*start, *end};
}

std::optional<TextEdit> ReadTextEdit(const json::Value& value) {
    const json::Value& newText = value.Get("newText");
    if (!value.IsObject() || !newText.IsString()) return std::nullopt;
    // A completion item's edit may carry "insert" and "replace" ranges instead of "range"; the
    // insert range is then used.
    std::optional<Range> range = ReadRange(value.Get(value.Has("range") ? "range" : "insert"));
    if (!range) return std::nullopt;
    return TextEdit{*range, newText.text};
}

std::optional<std::vector<TextEdit>> ReadTextEdits(const json::Value& value) {
    std::vector<TextEdit> edits;
    // A null or missing list means that there is nothing to change, so it gives an empty list, not
    // a failure.
    if (!value.IsArray()) return edits;
    edits.reserve(value.items.size());
    for (const json::Value& item : value.items) {
        // The rest of a list without one of its edits is another change than the server meant (a
        // move without its insertion is a deletion).
        std::optional<TextEdit> edit = ReadTextEdit(item);
        if (!edit) return std::nullopt;
        edits.push_back(std::move(*edit));
    }
    return edits;
}

std::vector<Location> ReadLocations(const json::Value& value) {
    std::vector<Location> locations;
    if (value.IsObject()) {
        if (std::optional<Location> one = ReadLocation(value)) locations.push_back(std::move(*one));
    } else if (value.IsArray()) {
        for (const json::Value& item : value.items) {
            // The cap counts the locations kept, so unreadable items do not use it up.
            if (locations.size() >= kMaxLocations) break;
            if (std::optional<Location> one = ReadLocation(item)) locations.push_back(std::move(*one));
        }
    }
    return locations;
}

// Prefers "documentChanges", which can carry versions, and reads "changes" only when the former is
// no array. Trouble is reported by flags beside the edits that could be read: skipped for entries
// passed over, unreadable for a bad edit list. A caller must look at both before applying the
// result.
WorkspaceEdit ReadWorkspaceEdit(const json::Value& value) {
    WorkspaceEdit edit;
    FileIndex index(edit);
    const json::Value& documentChanges = value.Get("documentChanges");
    const json::Value& changes = value.Get("changes");
    if (documentChanges.IsArray()) {
        for (const json::Value& change : documentChanges.items) {
            // "kind" marks a file operation (create, rename or delete) rather than a text edit.
            if (!change.IsObject() || change.Has("kind") || !change.Has("textDocument")) {
                edit.skipped = true;
                continue;
            }
            const json::Value& document = change.Get("textDocument");
            const json::Value& uri = document.Get("uri");
            // A file may occur in several entries; they share one FileEdits, and their edits are
            // appended in order. An entry without a URI goes under the empty key and is dropped at
            // the end.
            FileEdits& entry = index.For(uri.IsString() ? uri.text : std::string());
            const json::Value& version = document.Get("version");
            if (version.IsNumber()) entry.version = version.IsInt() ? version.integer : 0;
            std::optional<std::vector<TextEdit>> edits = ReadTextEdits(change.Get("edits"));
            if (!edits) edit.unreadable = true;
            else for (TextEdit& e : *edits) entry.edits.push_back(std::move(e));
        }
    } else if (changes.IsObject()) {
        for (const json::Member& member : changes.members) {
            std::optional<std::vector<TextEdit>> edits = ReadTextEdits(member.value);
            if (!edits) edit.unreadable = true;
            index.For(member.name).edits = edits ? std::move(*edits) : std::vector<TextEdit>();
        }
    }
    // Erasing shifts the entries whose positions the index holds, so it must come after the last
    // call of For.
    std::erase_if(edit.files, [](const FileEdits& file) { return file.uri.empty(); });
    return edit;
}

std::vector<size_t> LineStarts(std::string_view text) {
    // There is always a first line, even in an empty text. "a\r\nb\n" gives 0, 3 and 5, where 5 is
    // the empty line after the last break.
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < text.size(); ++i) {
        // Stepping onto the '\n' makes a CRLF count as one break; a lone '\r' or '\n' counts too.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        if (text[i] == '\n' || text[i] == '\r') starts.push_back(i + 1);
    }
    return starts;
}

// The views point into the caller's text, which must outlive them.
std::vector<std::string_view> SplitLines(std::string_view text) {
    const std::vector<size_t> starts = LineStarts(text);
    std::vector<std::string_view> lines;
    lines.reserve(starts.size());
    for (size_t i = 0; i < starts.size(); ++i) lines.push_back(LineAt(text, starts, i));
    return lines;
}

size_t CharStart(std::string_view text, size_t at) {
    // The end of the text is a valid result. Inside it, an offset on a continuation byte moves
    // back to its lead byte, so in a text of one two-byte character 1 becomes 0.
    at = std::min(at, text.size());
    while (at > 0 && at < text.size() && IsContinuation(static_cast<unsigned char>(text[at]))) --at;
    return at;
}

size_t ByteOffset(std::string_view line, int64_t character, bool utf16) {
    const uint64_t wanted = character < 0 ? 0 : static_cast<uint64_t>(character);
    if (!utf16) return CharStart(line, static_cast<size_t>(std::min<uint64_t>(wanted, line.size())));
    size_t at = 0;
    uint64_t left = wanted;
    while (left > 0 && at < line.size()) {
        const size_t length = SequenceLength(static_cast<unsigned char>(line[at]));
        // A four-byte sequence is a surrogate pair in UTF-16. With "a", such a character and "b",
        // character 3 gives byte 5. Character 2 would split the pair, so the loop stops before it
        // at byte 1.
        const uint64_t units = length == 4 ? 2 : 1;
        if (units > left) break;
        left -= units;
        at += length;
    }
    return std::min(at, line.size());
}

EditWork& EditWorkCounts() {
    static EditWork work;
    return work;
}

// All positions refer to the text before any of the edits. One position outside it, or one
// overlap, refuses the whole list, so a caller never gets part of a change.
std::optional<std::vector<ByteEdit>> ResolveEdits(std::string_view text, const std::vector<TextEdit>& edits,
                                                  bool utf16) {
    EditWorkCounts().editsResolved += edits.size();
    const std::vector<size_t> starts = LineStarts(text);
    std::vector<ByteEdit> resolved;
    resolved.reserve(edits.size());
    for (const TextEdit& edit : edits) {
        std::optional<uint64_t> start = OffsetOf(text, starts, edit.range.start, utf16);
        std::optional<uint64_t> end = OffsetOf(text, starts, edit.range.end, utf16);
        if (!start || !end || *end < *start) return std::nullopt;
        resolved.push_back(ByteEdit{*start, *end, edit.newText});
    }
    // The sort must be stable: insertions at the same offset have to keep the order in which the
    // server sent them.
    std::stable_sort(resolved.begin(), resolved.end(),
                     [](const ByteEdit& a, const ByteEdit& b) { return a.start < b.start; });
    // Edits may touch but not overlap: after bytes 2 to 5, an edit starting at 5 passes and one
    // starting at 4 fails. Checking neighbours is enough once the list is sorted.
    for (size_t i = 1; i < resolved.size(); ++i)
        if (resolved[i].start < resolved[i - 1].end) return std::nullopt;
    return resolved;
}

}  // namespace lsp
