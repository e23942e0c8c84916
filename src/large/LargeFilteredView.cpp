// The filtered view of a large file: shown lines found by rank, line number or offset through the
// merged groups (bisection, then bit counts in a group's mask), and the display entries around a rank.
#include <algorithm>
#include <bit>

#include "document/Document.h"
#include "document/EditorView.h"
#include "large/LargeFile.h"
#include "large/LargeFilter.h"
#include "large/LargeRead.h"
#include "large/LargeSearch.h"

namespace {

// The first read when a group is expanded. Each retry multiplies it by 4, so a group of short
// lines costs one small read, while the last try spans 65536 bytes, the same number as
// large::kFilterGroupBytes.
constexpr uint64_t kFirstExpandBytes = 4096;
constexpr int kExpandReads = 3;  // 4, 16, then 64 KiB
// Length of the one entry that stands for an overlong line when splitting its first 1 MiB gives no
// pieces at all, so that the line still has a row.
constexpr uint64_t kCutEntryBytes = 16384;

// The last group for which key(group) <= value, as an index; groups.size() when none.
template <typename Key>
size_t LastAtOrBefore(const FilterGroups& groups, uint64_t value, Key key) {
    // The keys must not decrease from group to group. With keys 0, 64, 200 and value 100 the range
    // shrinks from [0, 3) to [2, 3) to [2, 2), so group 1 is returned.
    size_t low = 0, high = groups.size();  // the first group whose key is above value lies in [low, high]
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (value < key(groups[middle])) high = middle;
        else low = middle + 1;
    }
    return low == 0 ? groups.size() : low - 1;
}

}  // namespace

// Falls back to group 0 when no group starts at or before the rank, which includes an empty index;
// callers still have to compare the result with groups.size(), as ExpandGroup does.
uint64_t LargeFile::GroupOfRank(uint64_t rank) const {
    const size_t i = LastAtOrBefore(groups, rank, [](const FilterGroup& g) { return g.rank; });
    return i == groups.size() ? 0 : i;
}

// Turns a group's mask back into lines by finding the breaks again in the file's bytes, since the
// index keeps only the offset of the group's first line. The result may be short: when even the
// last read does not show where a line ends, out stops at that line, whose end is kUnknownEnd if
// it is shown. Callers must therefore not expect one line per mask bit. A non-null keep receives
// the bytes read, so that entries can be cut from them without another read.
void LargeFile::ExpandGroup(uint64_t index, std::vector<ShownLine>& out, Chunk* keep) {
    out.clear();
    if (index >= groups.size()) return;
    const FilterGroup g = groups[index];
    const uint64_t unit = format.unit;
    const int top = 63 - std::countl_zero(g.mask);
    Chunk chunk;
    uint64_t length = kFirstExpandBytes;
    for (int attempt = 0; attempt < kExpandReads; ++attempt, length *= 4) {
        // Each try starts over from the group's first line, so what the shorter read gave is
        // dropped. The two extra units leave room for a CR LF that begins at the nominal length.
        ReadChunk(chunk, g.offset, length + 2 * unit);
        out.clear();
        const uint64_t end = chunk.start + chunk.bytes.size();
        const bool reachesEnd = end >= size;
        bool unknown = false;
        uint64_t pos = g.offset, shown = 0;
        for (int j = 0; j <= top; ++j) {
            uint64_t o = kUnknownEnd;
            // When a line reached the end of the chunk exactly, nothing is left to search, and b
            // == end stands for "no break found".
            const uint64_t b = pos >= end ? end : pos + large::FindBreak(chunk.bytes.data() + (pos - chunk.start), end - pos, format);
            if (b < end) {
                o = b + unit;
                if (large::ReadUnit(format, chunk.bytes.data() + (b - chunk.start)) == '\r') {
                    if (o + unit <= end) {
                        if (large::ReadUnit(format, chunk.bytes.data() + (o - chunk.start)) == '\n') o += unit;
                    } else if (!reachesEnd) {
                        // A CR is the last unit of the chunk and the file goes on: an LF may
                        // follow, so the line's end cannot be told from these bytes. Taking it as
                        // found could make the LF an empty line of its own and shift the later
                        // mask bits by one.
                        o = kUnknownEnd;
                    }
                }
            } else if (reachesEnd) {
                // The file's last line has no break and ends where the file does.
                o = size;
            }
            if (g.mask >> j & 1) out.push_back({pos, g.line + static_cast<uint64_t>(j), g.rank + shown++, o});
            if (o == kUnknownEnd) {
                unknown = true;
                break;
            }
            if (o >= size) break;
            pos = o;
        }
        // A longer read helps only when a line's end was missed and the file has more bytes to
        // give.
        if (!unknown || reachesEnd) break;
    }
    if (keep) *keep = std::move(chunk);
}

// The rank of the first shown line that starts at or after the offset; an offset inside a shown
// line thus gives the line after it. The result equals shownLines when the index has no such line
// yet, which RefreshFiltered takes as a sign to wait.
uint64_t LargeFile::RankAtOffset(uint64_t offset) {
    const size_t i = LastAtOrBefore(groups, offset, [](const FilterGroup& g) { return g.offset; });
    if (i == groups.size()) return 0;
    std::vector<ShownLine> lines;
    ExpandGroup(i, lines, nullptr);
    for (const ShownLine& l : lines)
        if (l.start >= offset) return l.rank;
    // The shown lines found in this group all start before the offset, so the answer is the first
    // line of the next group.
    return i + 1 < groups.size() ? groups[i + 1].rank : shownLines;
}

// The rank of the first shown line numbered line or higher, or shownLines when there is none. It
// needs no read, as the masks alone tell the line numbers.
uint64_t LargeFile::RankOfLine(uint64_t line) const {
    const size_t i = LastAtOrBefore(groups, line, [](const FilterGroup& g) { return g.line; });
    if (i == groups.size()) return 0;
    const FilterGroup& g = groups[i];
    const uint64_t k = line - g.line;
    // The test of k comes first because shifting a 64-bit mask by 64 or more is undefined. A zero
    // result means that the group shows nothing from this line on.
    if (k < 64 && (g.mask >> k) != 0) {
        const uint64_t first = k + static_cast<uint64_t>(std::countr_zero(g.mask >> k));
        const uint64_t below = g.mask & ((1ull << first) - 1);
        return g.rank + static_cast<uint64_t>(std::popcount(below));
    }
    return i + 1 < groups.size() ? groups[i + 1].rank : shownLines;
}

// Whether the offset lies in a shown line, its break included. rank may be written even when the
// result is false, so it is to be used only after true.
bool LargeFile::ShownLineAt(uint64_t offset, uint64_t& rank) {
    const size_t i = LastAtOrBefore(groups, offset, [](const FilterGroup& g) { return g.offset; });
    if (i == groups.size()) return false;
    std::vector<ShownLine> lines;
    ExpandGroup(i, lines, nullptr);
    const ShownLine* hit = nullptr;
    for (const ShownLine& l : lines)
        if (l.start <= offset) hit = &l;
    if (!hit) return false;
    rank = hit->rank;
    // An end is exclusive, as the next line starts there, except at the end of the file, where a
    // position after the last character still belongs to the line.
    if (hit->end != kUnknownEnd) return offset < hit->end || (offset == hit->end && hit->end == size);
    // The line is longer than the expansion could read. The bytes from its start up to the offset
    // are searched instead: a break among them means that the offset is in a later line. The
    // search is bounded, so an offset further in than kShownLineBytes counts as not found.
    if (offset - hit->start > large::kShownLineBytes) return false;
    std::string bytes(offset - hit->start, '\0');
    bytes.resize(large::ReadAt(file, hit->start, bytes.data(), bytes.size()));
    return large::FindBreak(bytes.data(), bytes.size(), format) >= bytes.size();
}

// Appends the display entries of one shown line, cut from the given chunk when it holds the whole
// line and otherwise from a read of the line's own. Only that second way costs a read, which is
// what inChunk in CollectFiltered foretells; the two conditions must stay alike.
void LargeFile::EntriesOfLine(const Chunk& chunk, const ShownLine& line, std::vector<Entry>& out) {
    const uint64_t start = line.start, unit = format.unit;
    // The empty line after a final break has no bytes, yet needs an entry to get a row.
    if (start >= size) {
        out.push_back({size, 0, false, false});
        return;
    }
    const uint64_t chunkEnd = chunk.start + chunk.bytes.size();
    if (line.end != kUnknownEnd && chunk.start <= start && line.end <= chunkEnd) {
        chunk.SplitLines(start, true, line.end, UINT64_MAX, out);
        return;
    }
    Chunk lineChunk;
    // The units beyond the shown limit let a break right at the limit, CR LF included, be seen, so
    // a line of exactly that length is not taken for a longer one.
    ReadChunk(lineChunk, start, large::kShownLineBytes + 4 * unit);
    const uint64_t lineChunkEnd = lineChunk.start + lineChunk.bytes.size();
    const uint64_t b = start + large::FindBreak(lineChunk.bytes.data() + (start - lineChunk.start), lineChunkEnd - start, format);
    const bool found = b < lineChunkEnd;
    if ((found && b - start > large::kShownLineBytes) || (!found && lineChunkEnd < size)) {
        // Shown cut short: its first 1 MiB on a character boundary, the last piece standing for the line's end.
        const uint64_t limit = lineChunk.CharStart(start + large::kShownLineBytes, lineChunkEnd, start);
        const size_t first = out.size();
        const uint64_t reached = lineChunk.SplitLines(start, true, limit, UINT64_MAX, out);
        // What the split left over before the limit becomes one more piece, so the entries cover
        // the shown part without a gap.
        if (reached < limit) out.push_back({reached, static_cast<uint32_t>(limit - reached), true, false});
        if (out.size() == first) out.push_back({start, static_cast<uint32_t>(kCutEntryBytes), true, false});
        out.back().cut = false;
        out.back().lineEnd = true;
        return;
    }
    // Without a break the line runs to the end of the file, since a chunk that stopped earlier was
    // dealt with above.
    uint64_t e = lineChunkEnd;
    if (found) {
        e = b + unit;
        if (large::ReadUnit(format, lineChunk.bytes.data() + (b - lineChunk.start)) == '\r' && e + unit <= lineChunkEnd &&
            large::ReadUnit(format, lineChunk.bytes.data() + (e - lineChunk.start)) == '\n')
            e += unit;
    }
    lineChunk.SplitLines(start, true, e, UINT64_MAX, out);
}

namespace {

// One side of a collection around a rank: the entries, each with its line's number and rank and its
// index in the window loaded before (-1 when read), where each line's entries begin, and their bytes.
struct Side {
    // entries, lines, ranks and loaded run in parallel and must grow together. lineStarts has one
    // element per line instead, as a long line may have several entries.
    std::vector<LargeFile::Entry> entries;
    std::vector<uint64_t> lines, ranks;
    std::vector<int64_t> loaded;
    std::vector<size_t> lineStarts;
    uint64_t bytes = 0;
};

}  // namespace

// Gathers whole lines around rank a, up to about after entries from it onward and before entries
// ahead of it, and returns the index in c of the first entry of rank a. Groups the window already
// holds are taken from it; others are expanded from the file until the turn's reads or time run
// out. c.more then says that lines are still to be had, and ShowFiltered passes it on as
// growFiltered so that a later RefreshFiltered goes on.
uint64_t LargeFile::CollectFiltered(uint64_t a, uint64_t before, uint64_t after, Collected& c) {
    c = Collected{};
    if (shownLines == 0 || groups.empty()) return 0;
    a = std::min(a, shownLines - 1);
    // The reads of this turn: half of them for the lines after the rank while there are lines before it
    // to gather too, so that both sides of the rank's screen come at once. Reads of a file far larger
    // than the memory, on a disk the workers keep busy or on a loaded machine, can each take long: the
    // turn's time is bounded, and shared, alike.
    const uint64_t readsBefore = chunkReads, turnStart = filteredTicks();
    const bool halves = before > 0 && a > 0;
    uint64_t readLimit = halves ? large::filteredTurnReads / 2 : large::filteredTurnReads;
    uint64_t timeLimit = halves ? large::kFilteredTurnMs / 2 : large::kFilteredTurnMs;
    auto outOfReads = [&] { return chunkReads - readsBefore >= readLimit || filteredTicks() - turnStart >= timeLimit; };

    // The loaded window: a group all of whose shown lines it holds, the last one excepted (its text lacks
    // the line break), is taken from it instead of being read again.
    const bool haveLoaded = !reloadFiltered && !entries.empty() && entryRanks.size() == entries.size() &&
                            entryLines.size() == entries.size();
    // Without a usable window the range is [1, 0), which no group can lie in, so isLoaded needs no
    // test of its own for that case.
    const uint64_t loadedFirst = haveLoaded ? entryRanks.front() : 1;
    const uint64_t loadedEnd = haveLoaded ? entryRanks.back() : 0;  // ranks [loadedFirst, loadedEnd)
    // entryRanks ascends and repeats a rank for each piece of a long line, so the lower bound is
    // the line's first piece.
    auto loadedIndex = [&](uint64_t rank) {
        return static_cast<size_t>(std::lower_bound(entryRanks.begin(), entryRanks.end(), rank) - entryRanks.begin());
    };
    auto isLoaded = [&](const FilterGroup& g) {
        if (g.rank < loadedFirst || g.rank + static_cast<uint64_t>(std::popcount(g.mask)) > loadedEnd) return false;
        const size_t i = loadedIndex(g.rank);
        // Equal ranks are not enough: the entry must also be the same line at the same place in
        // the file before its text is used again.
        return entries[i].offset == g.offset && entryLines[i] == g.line;
    };
    auto addLoaded = [&](uint64_t rank, Side& side) {
        side.lineStarts.push_back(side.entries.size());
        for (size_t i = loadedIndex(rank); i < entryRanks.size() && entryRanks[i] == rank; ++i) {
            side.entries.push_back(entries[i]);
            side.lines.push_back(entryLines[i]);
            side.ranks.push_back(rank);
            side.loaded.push_back(static_cast<int64_t>(i));
            side.bytes += entries[i].length;
        }
    };
    std::vector<ShownLine> shown;
    Chunk chunk;
    // Reads through chunk, which must still hold the group that the line came from; ExpandGroup
    // replaces it for each group.
    auto addRead = [&](const ShownLine& l, Side& side) {
        side.lineStarts.push_back(side.entries.size());
        const size_t n = side.entries.size();
        EntriesOfLine(chunk, l, side.entries);
        for (size_t i = n; i < side.entries.size(); ++i) {
            side.bytes += side.entries[i].length;
            side.lines.push_back(l.line);
            side.ranks.push_back(l.rank);
            side.loaded.push_back(-1);
        }
    };
    // Whether the entries of a line of the group just expanded come from its chunk without a read.
    auto inChunk = [&](const ShownLine& l) {
        return l.start >= size ||
               (l.end != kUnknownEnd && chunk.start <= l.start && l.end <= chunk.start + chunk.bytes.size());
    };
    // Asked before a line is added, never within one, so a line is taken whole and a side may end
    // somewhat above its limits.
    auto room = [&](const Side& side, uint64_t limit) {
        return side.entries.size() < limit && side.bytes < kCollectBytes;
    };

    // Forward from the rank.
    Side forward;
    // The line of rank a itself is wanted even when after is 0, since the returned index points at
    // it.
    const uint64_t wanted = std::max<uint64_t>(after, 1);
    bool full = false;
    for (uint64_t gi = GroupOfRank(a); gi < groups.size() && !full && room(forward, wanted); ++gi) {
        const FilterGroup& g = groups[gi];
        if (isLoaded(g)) {
            const uint64_t end = g.rank + static_cast<uint64_t>(std::popcount(g.mask));
            for (uint64_t r = std::max(a, g.rank); r < end; ++r) {
                if (!room(forward, wanted)) break;
                addLoaded(r, forward);
            }
            continue;
        }
        // The limit counts only once something was gathered. The line asked for is thus read even
        // on a slow disk, and each turn has something to show.
        if (!forward.entries.empty() && outOfReads()) {
            c.more = true;
            break;
        }
        ExpandGroup(gi, shown, &chunk);
        for (const ShownLine& l : shown) {
            // Earlier lines of the rank's own group are left to the backward pass, which visits
            // that group again.
            if (l.rank < a) continue;
            if (!room(forward, wanted)) {
                full = true;
                break;
            }
            // A line not held whole by the group's chunk costs a read of its own, so the limit is
            // asked again within the group.
            if (!forward.entries.empty() && !inChunk(l) && outOfReads()) {
                c.more = full = true;
                break;
            }
            addRead(l, forward);
        }
    }

    // Backward from the line before it.
    Side back;
    if (before > 0 && a > 0) {
        full = false;
        // The counts still run from the start of the turn, so the backward side gets its half and
        // whatever the forward side left unused.
        readLimit = large::filteredTurnReads;
        timeLimit = large::kFilteredTurnMs;
        // The index is one too high on entry and is lowered by the test itself, so group 0 is
        // visited and the unsigned value does not wrap within the body. The loop over r below
        // works the same way: a = 70 in a group of ranks 64 to 73 visits 69 down to 64.
        for (uint64_t gi = GroupOfRank(a - 1) + 1; gi-- > 0 && !full && room(back, before);) {
            const FilterGroup& g = groups[gi];
            if (isLoaded(g)) {
                for (uint64_t r = std::min(a, g.rank + static_cast<uint64_t>(std::popcount(g.mask))); r-- > g.rank;) {
                    if (!room(back, before)) break;
                    addLoaded(r, back);
                }
                continue;
            }
            // No exception for a first line is needed here, as the forward side already holds the
            // line of rank a.
            if (outOfReads()) {
                c.more = true;
                break;
            }
            ExpandGroup(gi, shown, &chunk);
            for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
                if (it->rank >= a) continue;
                if (!room(back, before)) {
                    full = true;
                    break;
                }
                if (!inChunk(*it) && outOfReads()) {
                    c.more = full = true;
                    break;
                }
                addRead(*it, back);
            }
        }
    }

    // The backward lines in file order, each line's entries kept in their order, then the forward ones.
    const size_t total = back.entries.size() + forward.entries.size();
    c.entries.reserve(total);
    c.lines.reserve(total);
    c.ranks.reserve(total);
    c.loaded.reserve(total);
    auto append = [&](const Side& side, size_t from, size_t to) {
        const auto f = static_cast<ptrdiff_t>(from), t = static_cast<ptrdiff_t>(to);
        c.entries.insert(c.entries.end(), side.entries.begin() + f, side.entries.begin() + t);
        c.lines.insert(c.lines.end(), side.lines.begin() + f, side.lines.begin() + t);
        c.ranks.insert(c.ranks.end(), side.ranks.begin() + f, side.ranks.begin() + t);
        c.loaded.insert(c.loaded.end(), side.loaded.begin() + f, side.loaded.begin() + t);
    };
    for (size_t k = back.lineStarts.size(); k-- > 0;)
        append(back, back.lineStarts[k], k + 1 < back.lineStarts.size() ? back.lineStarts[k + 1] : back.entries.size());
    append(forward, 0, forward.entries.size());
    return back.entries.size();
}

// The same collection for callers that need no more than the entries; whether it stopped early
// (c.more) is not passed on.
uint64_t LargeFile::CollectFiltered(uint64_t a, uint64_t before, uint64_t after, std::vector<Entry>& out,
                                    std::vector<uint64_t>& lines, std::vector<uint64_t>& ranks) {
    Collected c;
    const uint64_t index = CollectFiltered(a, before, after, c);
    out = std::move(c.entries);
    lines = std::move(c.lines);
    ranks = std::move(c.ranks);
    return index;
}

// ---- Loading and keeping the view ----

LargeFile::TickSource LargeFile::filteredTicks = GetTickCount64;

// Replaces the window by the shown lines around rank a and returns the index of that rank's first
// entry. With keepView the selection and scroll place are restored, otherwise the caret goes to
// the start of that entry.
uint64_t LargeFile::ShowFiltered(EditorView& view, uint64_t a, bool keepView, uint64_t before, uint64_t after) {
    const bool keep = keepView && !entries.empty();
    const KeptView kept = keep ? KeepView(view) : KeptView{};
    Collected c;
    const uint64_t i = CollectFiltered(a, before, after, c);

    // The text: the lines the window holds already are copied from it, the others read.
    std::string text;
    // Points into the editor's own buffer, so the new text must be complete before LoadText
    // replaces the old one.
    const char* loadedText = reinterpret_cast<const char*>(view.Call(SCI_GETCHARACTERPOINTER));
    const size_t n = c.entries.size();
    for (size_t k = 0; k < n;) {
        if (c.loaded[k] < 0) {
            // Neighbouring entries that must be read are handed over as one run instead of one by
            // one.
            size_t m = k + 1;
            while (m < n && c.loaded[m] < 0) ++m;
            AppendEntriesText(text, c.entries, k, m);
            k = m;
            continue;
        }
        // Each entry of the window is one line of the editor's document, so the index in the old
        // window is also the line number there.
        const auto line = static_cast<uptr_t>(c.loaded[k]);
        const sptr_t from = view.Call(SCI_POSITIONFROMLINE, line), to = view.Call(SCI_POSITIONFROMLINE, line + 1);
        const size_t at = text.size();
        text.append(loadedText + from, static_cast<size_t>(to - from));
        if (++k == n) {
            // The window's last line ends without its break.
            while (text.size() > at && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        }
    }
    entryLines = std::move(c.lines);
    entryRanks = std::move(c.ranks);
    firstEntryRank = entryRanks.empty() ? 0 : entryRanks.front();
    // Left set while the turn ended for want of reads or time; RefreshFiltered then loads again
    // even if the index has not changed.
    growFiltered = c.more;
    reloadFiltered = false;  // made afresh from the index
    LoadText(view, std::move(c.entries), text, true, 0);
    if (keep) {
        RestoreView(view, kept, EntryAt(kept.topOffset));
    } else {
        const sptr_t start = view.Call(SCI_POSITIONFROMLINE, i);
        view.SetSel(start, start);
    }
    return i;
}

// Puts the caret on the shown line of that rank, at a column counted from 1; 0 and 1 both leave it
// at the line's start. Does nothing when the rank is out of range or the expansion did not get as
// far as its line.
void LargeFile::GoToRank(EditorView& view, uint64_t rank, int64_t column) {
    if (rank >= shownLines) return;
    std::vector<ShownLine> lines;
    ExpandGroup(GroupOfRank(rank), lines, nullptr);
    const auto it = std::find_if(lines.begin(), lines.end(), [&](const ShownLine& l) { return l.rank == rank; });
    if (it == lines.end()) return;
    Show(view, it->start, it->start, true);
    if (column > 1) {
        const sptr_t line = view.Call(SCI_LINEFROMPOSITION, view.Call(SCI_GETCURRENTPOS));
        const sptr_t pos = view.Call(SCI_FINDCOLUMN, static_cast<uptr_t>(line), column - 1);
        view.SetSel(pos, pos);
    }
}

uint64_t LargeFile::FirstVisibleRank(EditorView& view) const {
    if (entryRanks.empty()) return 0;
    return entryRanks[std::min<uint64_t>(FirstVisibleEntry(view), entryRanks.size() - 1)];
}

void LargeFile::ScrollToRank(EditorView& view, uint64_t rank) {
    if (shownLines == 0) return;
    // Scrolling by hand ends both the following of the file's end and the wait for the caret's old
    // line, so a later RefreshFiltered does not pull the view away.
    stickToEnd = false;
    viewMoved = true;
    shownCaret = -1;
    rank = std::min(rank, shownLines - 1);
    const auto it = std::lower_bound(entryRanks.begin(), entryRanks.end(), rank);
    uint64_t index = static_cast<uint64_t>(it - entryRanks.begin());
    // The window is replaced only when it lacks the rank or its ranks do not match its entries.
    if (it == entryRanks.end() || *it != rank || entryRanks.size() != entries.size())
        index = ShowFiltered(view, rank, false, kSideLines, kSideLines);
    // Wrapped lines make display rows differ from document lines, hence the conversion.
    view.Call(SCI_SETFIRSTVISIBLELINE, view.Call(SCI_VISIBLEFROMDOCLINE, index));
    if (NearEdge(view)) ShowFiltered(view, FirstVisibleRank(view), true, kSideLines, kSideLines);
}

// Brings the window up to date with the merged index. The stages are tried in order: placing the
// view for the first time, a waiting line, a waiting match, then the throttled refresh, which
// follows the end or grows the window. A stage that moves the view returns, so the later ones
// cannot move it again.
void LargeFile::RefreshFiltered(EditorView& view, bool changed) {
    const bool complete = FilterComplete();
    const uint64_t now = filteredTicks();
    const auto caretNow = [&] { return static_cast<int64_t>(view.Call(SCI_GETCURRENTPOS)); };
    const auto topNow = [&] { return static_cast<int64_t>(view.Call(SCI_GETFIRSTVISIBLELINE)); };
    const bool following = doc && doc->monitoring;

    // Until the filter reaches the line the caret was on, the first results show from the top.
    if (!viewMoved) {
        // The caret or top row differs from what the last call left, so the user has moved and the
        // view is no longer placed for them.
        if (shownCaret >= 0 && (caretNow() != shownCaret || topNow() != shownTop)) viewMoved = true;
        if (!viewMoved) {
            const uint64_t r = RankAtOffset(anchorLineStart);
            if (stickToEnd || following || r < shownLines || complete) {
                viewMoved = true;
                refreshDeferred = false;
                lastFilteredRefresh = now;
                if (shownLines > 0) {
                    if (stickToEnd || following) {
                        GoEnd(view);
                    } else {
                        ShowFiltered(view, std::min(shownLines - 1, r), false, kSideLines, kSideLines);
                        const sptr_t caretLine = view.Call(SCI_LINEFROMPOSITION, view.Call(SCI_GETCURRENTPOS));
                        // Puts the caret's line as many rows below the top as it was before: on
                        // display row 120 with anchorRow 15, the view starts at row 105, and never
                        // above row 0.
                        const sptr_t row = view.Call(SCI_VISIBLEFROMDOCLINE, caretLine) - anchorRow;
                        view.Call(SCI_SETFIRSTVISIBLELINE, std::max<sptr_t>(row, 0));
                        if (NearEdge(view)) ShowFiltered(view, FirstVisibleRank(view), true, kSideLines, kSideLines);
                    }
                } else if (!entries.empty()) {
                    // The filter is complete and shows nothing, so lines of the earlier view must
                    // go.
                    Load(view, {}, true, 0);
                }
                reloadFiltered = false;
            } else if ((changed || growFiltered) && shownLines > 0 && entries.size() < kOpenLines) {
                ShowFiltered(view, 0, false, 0, kOpenLines);
            } else {
                return;
            }
            // Recorded after the view was set, so that the next call can tell the user's moves
            // from its own.
            shownCaret = caretNow();
            shownTop = topNow();
            return;
        }
    }

    // A go-to line waiting for the filter.
    if (pendingLine != 0) {
        const uint64_t r = RankOfLine(pendingLine);
        // A hidden line gives way to the next shown one, and once the filter is complete, to the
        // last shown one if none follows.
        if (r < shownLines || complete) {
            pendingLine = 0;
            if (shownLines > 0) GoToRank(view, std::min(shownLines - 1, r), pendingColumn);
            return;
        }
    }
    // A match waiting for the filter.
    if (pendingMatch != -1) {
        uint64_t rank = 0;
        const auto match = static_cast<uint64_t>(pendingMatch);
        if (ShownLineAt(match, rank)) {
            Show(view, match, pendingMatchEnd, false);
            return;
        }
        // The merged segments reach past the match and still no shown line holds it: it is in a
        // hidden line, so waiting on is useless.
        if (complete || format.dataStart + mergedFilterSegments * large::filterSegmentBytes > match) pendingMatch = -1;
    }
    if (!changed && !reloadFiltered && !refreshDeferred && !growFiltered) return;
    // While results pour in, a filled window is rebuilt at most once per kFilteredRefreshMs. The
    // skipped refresh is remembered, so it still happens if nothing changes afterwards.
    if (!complete && !entries.empty() && now - lastFilteredRefresh < kFilteredRefreshMs) {
        refreshDeferred = true;
        return;
    }
    refreshDeferred = false;
    lastFilteredRefresh = now;

    const bool onLast = entries.empty() || static_cast<uint64_t>(view.Call(SCI_LINEFROMPOSITION, view.Call(SCI_GETCURRENTPOS))) + 1 >= entries.size();
    if (following || (stickToEnd && onLast)) {
        reloadFiltered = false;
        if (shownLines > 0) GoEnd(view);
        return;
    }
    // The caret has left the last line, so new lines no longer pull the view down.
    stickToEnd = false;
    const bool oneRankEach = entryRanks.size() == entries.size();
    const bool moreAfter = !entryRanks.empty() && entryRanks.back() + 1 < shownLines;
    // A window that is still short of lines after its first visible one grows as results arrive; one
    // that holds all a load around that line would take is left as it is.
    auto shortAfter = [&] {
        // Measured by the limits that CollectFiltered puts on its forward side: once either is
        // reached, another load would bring nothing more after the first visible line.
        uint64_t n = 0, bytes = 0;
        for (size_t i = std::min<size_t>(FirstVisibleEntry(view), entries.size()); i < entries.size(); ++i, ++n)
            bytes += entries[i].length;
        return n < kSideLines && bytes < kCollectBytes;
    };
    if ((shownLines > 0 && entries.empty()) || reloadFiltered || growFiltered ||
        (entries.size() < kOpenLines && oneRankEach && moreAfter && shortAfter()) || NearEdge(view)) {
        if (entries.empty())
            ShowFiltered(view, 0, false, 0, kOpenLines);
        else
            ShowFiltered(view, FirstVisibleRank(view), true, kSideLines, kSideLines);
    }
    reloadFiltered = false;
}
