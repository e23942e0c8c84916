// The paging window of a large file: a few thousand of its lines loaded as UTF-8 into the document's
// editing-control document, replaced around a new place as the user scrolls or jumps, with the caret,
// selection and scroll position carried over in file offsets. Line i of the loaded text is entry i;
// lines longer than 16 KiB are loaded in pieces cut on a 16 KiB grid.
#include <algorithm>
#include <cstdio>

#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Styling.h"
#include "large/Gb18030.h"
#include "large/LargeFile.h"
#include "large/LargeFilter.h"
#include "large/LargeRead.h"

namespace {

constexpr uint64_t kCut = 16384;               // the grid of the cut points of long lines
constexpr uint64_t kSideBytes = 2ull << 20;    // read on each side of a place
constexpr uint64_t kLookBack = 49152;          // how far back a line start is looked for
constexpr uint64_t kGroupGap = 65536;          // entries this close are read together
constexpr uint64_t kGroupSpan = 9ull << 20;    // the longest single read of a load
constexpr uint64_t kUnknown = UINT64_MAX;
constexpr int kLineNumberStyle = STYLE_LINENUMBER;

}  // namespace

uint64_t LargeFile::TextEnd() const {
    const uint64_t base = format.dataStart;
    return size <= base ? base : base + (size - base) / format.unit * format.unit;
}

uint64_t LargeFile::CutPoint(const Chunk& chunk, uint64_t grid, uint64_t limit, uint64_t lineStart) const {
    const bool walked = format.multiByte || format.codePage == gb18030::kCodePage;
    uint64_t known = lineStart;
    if (walked && known == kUnknown) {
        // Without a line start, walk from the nearest byte before the cut point that is never part of a
        // longer character: below 0x40 in a double-byte code page, below 0x30 in GB18030, whose
        // four-byte characters hold digits.
        const uint8_t below = format.codePage == gb18030::kCodePage ? 0x30 : 0x40;
        known = chunk.start;
        const auto* p = reinterpret_cast<const uint8_t*>(chunk.bytes.data());
        for (uint64_t at = std::min(grid, chunk.start + chunk.bytes.size()); at > chunk.start; --at) {
            if (p[at - 1 - chunk.start] < below) {
                known = at - 1;
                break;
            }
        }
    }
    return chunk.CharStart(grid, limit, known == kUnknown ? grid : known);
}

// ---- Line starts and windows ----

uint64_t LargeFile::LineStartBefore(uint64_t offset) {
    const uint64_t base = format.dataStart;
    const uint64_t unit = format.unit;
    if (size <= base + unit || offset <= base) return base;
    const uint64_t e = Aligned(std::min(offset, size - unit));
    const uint64_t from = e > base + kLookBack + 4 * unit ? Aligned(e - kLookBack - 4 * unit) : base;
    Chunk chunk;
    chunk.bytes.swap(scratch);
    ReadChunk(chunk, from, e + 2 * unit - from);
    const uint64_t end = chunk.start + chunk.bytes.size();
    auto breakFrom = [&](uint64_t pos) {
        if (pos < chunk.start || pos >= end) return end;
        return pos + large::FindBreak(chunk.bytes.data() + (pos - chunk.start), end - pos, format);
    };

    uint64_t line = kUnknown;
    for (uint64_t p = e;; p -= unit) {
        if (chunk.IsLineStart(p)) {
            line = p;
            break;
        }
        if (p < chunk.start + unit || p <= base) break;
    }
    uint64_t answer;
    if (line == kUnknown) {
        // A line longer than the look-back: the cut point at or before e.
        const uint64_t grid = base + (e - base) / kCut * kCut;
        answer = CutPoint(chunk, grid, breakFrom(grid), kUnknown);
        if (answer > e && grid >= from + 2 * kCut) answer = CutPoint(chunk, grid - kCut, breakFrom(grid - kCut), kUnknown);
    } else {
        answer = line;
        const uint64_t lineBreak = breakFrom(line);
        for (uint64_t grid = base + (line + kCut - base + kCut - 1) / kCut * kCut; grid <= e && grid < lineBreak; grid += kCut) {
            const uint64_t cut = CutPoint(chunk, grid, lineBreak, line);
            if (cut >= lineBreak || cut > e) break;
            answer = cut;
        }
    }
    chunk.bytes.swap(scratch);
    return answer;
}

uint64_t LargeFile::CollectEntries(uint64_t offset, uint64_t before, uint64_t after, std::vector<Entry>& out,
                                   bool& startsAtLine) {
    const uint64_t base = format.dataStart;
    const uint64_t unit = format.unit;
    const uint64_t f = Aligned(std::min(offset, size));
    out.clear();

    // Forward from f, with the unit before it to tell whether f begins a line.
    Chunk chunk;
    chunk.bytes.swap(scratch);
    const uint64_t forwardFrom = f > base ? f - unit : base;
    ReadChunk(chunk, forwardFrom, f - forwardFrom + kSideBytes + 2 * unit);
    const bool fStartsLine = chunk.IsLineStart(f);
    std::vector<Entry> forward;
    const uint64_t reached = after ? chunk.SplitLines(f, fStartsLine, UINT64_MAX, after, forward) : f;
    if (reached >= size && forward.size() < after) {
        const uint64_t last = TextEnd();
        const bool endsWithBreak = last > base && last - unit >= chunk.start && last <= chunk.start + chunk.bytes.size() &&
                                   large::IsBreak(large::ReadUnit(format, chunk.bytes.data() + (last - unit - chunk.start)));
        if (endsWithBreak || last <= base) forward.push_back({size, 0, false, false});
    }

    // Backward: the range up to 2 MiB before f split whole, of which the last `before` entries are kept.
    std::vector<Entry> backward;
    bool backwardStartsLine = false;
    if (before > 0 && f > base) {
        const uint64_t m = Aligned(f - std::min(f - base, kSideBytes));
        const uint64_t backFrom = m > base ? m - unit : base;
        ReadChunk(chunk, backFrom, f + 3 * unit - backFrom);
        const uint64_t end = chunk.start + chunk.bytes.size();
        uint64_t rangeStart = m;
        bool rangeStartsLine = true;
        if (m > base) {
            const uint64_t g = m < end ? m + large::FindBreak(chunk.bytes.data() + (m - chunk.start), end - m, format) : end;
            uint64_t next = g + unit;
            if (g + 2 * unit <= end && large::ReadUnit(format, chunk.bytes.data() + (g - chunk.start)) == 13 &&
                large::ReadUnit(format, chunk.bytes.data() + (next - chunk.start)) == 10)
                next += unit;
            if (g < end && next < f) {
                rangeStart = next;
            } else {
                // No line break between m and f: the range starts at a cut point of the long line.
                const uint64_t grid = base + (m + kCut - base + kCut - 1) / kCut * kCut;
                rangeStart = CutPoint(chunk, grid, f, kUnknown);
                rangeStartsLine = false;
            }
        }
        // Split in batches, keeping no more than the last `before` entries and the one before them.
        const uint64_t batch = std::max<uint64_t>(before, 4096);
        uint64_t pos = rangeStart;
        bool posStartsLine = rangeStartsLine;
        bool droppedAny = false;
        bool droppedCut = false;
        while (pos < f) {
            const size_t had = backward.size();
            pos = chunk.SplitLines(pos, posStartsLine, f, batch, backward);
            if (backward.size() == had) break;
            posStartsLine = !backward.back().cut;
            if (backward.size() > 2 * batch) {
                const size_t drop = backward.size() - before;
                droppedAny = true;
                droppedCut = backward[drop - 1].cut;
                backward.erase(backward.begin(), backward.begin() + static_cast<ptrdiff_t>(drop));
            }
        }
        if (pos != f) {
            backward.clear();
        } else if (backward.size() > before) {
            const size_t drop = backward.size() - before;
            droppedAny = true;
            droppedCut = backward[drop - 1].cut;
            backward.erase(backward.begin(), backward.begin() + static_cast<ptrdiff_t>(drop));
        }
        backwardStartsLine = droppedAny ? !droppedCut : rangeStartsLine;
    }
    chunk.bytes.swap(scratch);

    startsAtLine = backward.empty() ? fStartsLine : backwardStartsLine;
    const uint64_t index = backward.size();
    out = std::move(backward);
    out.insert(out.end(), forward.begin(), forward.end());
    return index;
}

LargeFile::KeptView LargeFile::KeepView(EditorView& view) {
    KeptView kept;
    const uint64_t first = FirstVisibleEntry(view);
    kept.topOffset = entries[first].offset;
    kept.subLines = view.Call(SCI_GETFIRSTVISIBLELINE) - view.Call(SCI_VISIBLEFROMDOCLINE, first);
    kept.xOffset = view.Call(SCI_GETXOFFSET);
    kept.caretOffset = OffsetOf(view, view.Call(SCI_GETCURRENTPOS));
    kept.anchorOffset = OffsetOf(view, view.Call(SCI_GETANCHOR));
    return kept;
}

void LargeFile::RestoreView(EditorView& view, const KeptView& kept, uint64_t top) {
    const bool caretIn = InWindow(kept.caretOffset, false);
    const sptr_t caret = caretIn ? PositionOf(view, kept.caretOffset) : view.Call(SCI_POSITIONFROMLINE, top);
    const sptr_t anchor = caretIn && InWindow(kept.anchorOffset, true) ? PositionOf(view, kept.anchorOffset) : caret;
    view.SetSel(anchor, caret);
    view.Call(SCI_SETFIRSTVISIBLELINE, view.Call(SCI_VISIBLEFROMDOCLINE, top) + kept.subLines);
    view.Call(SCI_SETXOFFSET, static_cast<uptr_t>(kept.xOffset));
}

uint64_t LargeFile::Fill(EditorView& view, uint64_t offset, bool keepView, uint64_t before, uint64_t after) {
    const bool keep = keepView && !entries.empty();
    const KeptView kept = keep ? KeepView(view) : KeptView{};

    // The line of the offset, from the window when it holds the offset, else from the count.
    uint64_t line = 0;
    if (InWindow(offset, false)) {
        const uint64_t i = EntryAt(offset);
        if (offset < entries[i].offset + entries[i].length || entries[i].length == 0) line = EntryLine(i);
    }
    if (line == 0) line = LineAt(offset);

    std::vector<Entry> window;
    bool startsAtLine = true;
    uint64_t r = CollectEntries(offset, before, after, window, startsAtLine);
    uint64_t lineOfFirst = 0;
    if (line != 0) {
        const auto whole = static_cast<uint64_t>(std::count_if(window.begin(), window.begin() + static_cast<ptrdiff_t>(r),
                                                               [](const Entry& e) { return !e.cut; }));
        lineOfFirst = line > whole ? line - whole : 0;
    }
    Load(view, std::move(window), startsAtLine, lineOfFirst);
    if (!entries.empty()) r = std::min<uint64_t>(r, entries.size() - 1);

    if (keep) {
        RestoreView(view, kept, InWindow(kept.topOffset, false) ? EntryAt(kept.topOffset) : r);
    } else {
        const sptr_t start = view.Call(SCI_POSITIONFROMLINE, r);
        view.SetSel(start, start);
    }
    return r;
}

void LargeFile::Load(EditorView& view, std::vector<Entry> window, bool startsAtLine, uint64_t lineOfFirst) {
    std::string text;
    AppendEntriesText(text, window, 0, window.size());
    LoadText(view, std::move(window), text, startsAtLine, lineOfFirst);
}

void LargeFile::AppendEntriesText(std::string& text, const std::vector<Entry>& window, size_t from, size_t to) {
    Chunk chunk;
    chunk.bytes.swap(scratch);
    const size_t n = window.size();
    to = std::min(to, n);
    for (size_t i = from; i < to;) {
        // Entries close together are read as one chunk.
        const uint64_t groupStart = window[i].offset;
        uint64_t groupEnd = groupStart + window[i].length;
        size_t j = i + 1;
        while (j < to && window[j].offset >= groupEnd && window[j].offset - groupEnd <= kGroupGap &&
               window[j].offset + window[j].length - groupStart <= kGroupSpan) {
            groupEnd = window[j].offset + window[j].length;
            ++j;
        }
        ReadChunk(chunk, groupStart, groupEnd - groupStart);
        if (i == 0) text.reserve(n + chunk.bytes.size());
        const uint64_t readEnd = chunk.start + chunk.bytes.size();
        for (; i < j; ++i) {
            const Entry& entry = window[i];
            const bool last = i + 1 == n;
            uint64_t length = entry.offset >= chunk.start && entry.offset < readEnd
                                  ? std::min<uint64_t>(entry.length, readEnd - entry.offset)
                                  : 0;
            const char* bytes = length ? chunk.bytes.data() + (entry.offset - chunk.start) : nullptr;
            if (last && !entry.cut && (filter || entry.offset + entry.length < size)) {
                // The editing control would show an empty line after a final break the file goes on from.
                while (length >= format.unit && large::IsBreak(large::ReadUnit(format, bytes + length - format.unit)))
                    length -= format.unit;
            }
            if (length) large::AppendAsUtf8(text, bytes, length, format);
            if ((entry.cut || entry.lineEnd) && !last) text += '\n';
        }
    }
    chunk.bytes.swap(scratch);
}

void LargeFile::LoadText(EditorView& view, std::vector<Entry> window, const std::string& text, bool startsAtLine,
                         uint64_t lineOfFirst) {
    loading = true;
    view.Call(SCI_SETREADONLY, 0);
    view.Call(SCI_CLEARALL);
    view.Call(SCI_APPENDTEXT, text.size(), reinterpret_cast<sptr_t>(text.data()));
    view.Call(SCI_SETREADONLY, 1);
    entries = std::move(window);
    if (!filter) {
        entryLines.clear();
        entryRanks.clear();
    }
    firstAtLineStart = startsAtLine;
    firstLine = lineOfFirst;
    NumberLines(view);
    loading = false;
}

void LargeFile::NumberLines(EditorView& view) {
    // The editing control invalidates its margin once for every line whose margin text changes, unless
    // a redraw of the whole margin is pending already: one is asked for first in every view of the
    // document (whose margin texts these are), by setting a marker's symbol to what it is, so that a
    // window of thousands of lines is numbered with one invalidation instead of thousands.
    auto wholeMargin = [](EditorView& v) {
        v.Call(SCI_MARKERDEFINE, kMarkerBookmark, v.Call(SCI_MARKERSYMBOLDEFINED, kMarkerBookmark));
    };
    wholeMargin(view);
    for (const View& place : ViewsOf(doc))
        if (place.view != &view) wholeMargin(*place.view);
    view.Call(SCI_MARGINTEXTCLEARALL);
    const bool filtered = filter && entryLines.size() == entries.size();
    uint64_t line = filtered ? (entries.empty() ? 0 : entryLines[0]) : firstLine;
    char number[24];
    for (size_t j = 0; j < entries.size() && line != 0; ++j) {
        if (filtered) line = entryLines[j];
        const bool beginsLine = j == 0 ? firstAtLineStart : !entries[j - 1].cut;
        if (beginsLine) {
            snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(line));
            view.Call(SCI_MARGINSETTEXT, j, reinterpret_cast<sptr_t>(number));
            view.Call(SCI_MARGINSETSTYLE, j, kLineNumberStyle);
        }
        if (!entries[j].cut) ++line;
    }
    view.UpdateLineNumberWidth();
}

// ---- Entries and positions ----

uint64_t LargeFile::EntryAt(uint64_t offset) const {
    const auto it = std::upper_bound(entries.begin(), entries.end(), offset,
                                     [](uint64_t value, const Entry& e) { return value < e.offset; });
    return it == entries.begin() ? 0 : static_cast<uint64_t>(it - entries.begin()) - 1;
}

bool LargeFile::InWindow(uint64_t offset, bool endOk) const {
    if (entries.empty()) return false;
    if (filter) {
        // The shown lines need not touch: the offset must lie inside the entry that would hold it.
        const uint64_t i = EntryAt(offset);
        const Entry& e = entries[i];
        const uint64_t end = e.offset + e.length;
        if (offset < e.offset) return false;
        return offset < end ||
               (offset == end && (e.lineEnd || (i + 1 == entries.size() && (endOk || end == size))));
    }
    const uint64_t end = entries.back().offset + entries.back().length;
    return offset >= entries.front().offset && (offset < end || (offset == end && (endOk || end == size)));
}

uint64_t LargeFile::EntryLine(uint64_t i) const {
    // The shown lines of a filtered window are not consecutive: each entry carries its own number.
    if (filter) {
        if (entryLines.empty() || entryLines.size() != entries.size()) return 0;
        return entryLines[std::min<uint64_t>(i, entryLines.size() - 1)];
    }
    if (firstLine == 0) return 0;
    const auto stop = entries.begin() + static_cast<ptrdiff_t>(std::min<uint64_t>(i, entries.size()));
    return firstLine + static_cast<uint64_t>(std::count_if(entries.begin(), stop, [](const Entry& e) { return !e.cut; }));
}

uint64_t LargeFile::EntryLineStart(uint64_t i) const {
    if (entries.empty()) return format.dataStart;
    i = std::min<uint64_t>(i, entries.size() - 1);
    while (i > 0 && entries[i - 1].cut) --i;
    return entries[i].offset;
}

uint64_t LargeFile::FirstVisibleEntry(EditorView& view) const {
    if (entries.empty()) return 0;
    const auto line = static_cast<uint64_t>(view.Call(SCI_DOCLINEFROMVISIBLE, view.Call(SCI_GETFIRSTVISIBLELINE)));
    return std::min<uint64_t>(line, entries.size() - 1);
}

uint64_t LargeFile::OffsetOf(EditorView& view, int64_t position) {
    if (entries.empty()) return format.dataStart;
    const auto k = static_cast<uint64_t>(
        std::clamp<sptr_t>(view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(position)), 0,
                           static_cast<sptr_t>(entries.size() - 1)));
    const Entry& entry = entries[k];
    const sptr_t lineStart = view.Call(SCI_POSITIONFROMLINE, k);
    if (position <= lineStart) return entry.offset;
    const auto chars = static_cast<uint64_t>(position - lineStart);
    if (format.codePage == kCpUtf8) return entry.offset + std::min<uint64_t>(entry.length, chars);
    const std::string text = view.TextRange(lineStart, position);
    if (!format.multiByte && format.codePage != gb18030::kCodePage)
        return entry.offset + std::min<uint64_t>(entry.length, large::EncodedLength(text, format));
    // A code page of lead and trail bytes: encoding the text again would not give the file's bytes back
    // where the file holds a pair the code page does not define (decoded as one "?", encoded again as
    // one byte). The file's own characters are counted instead, as many as the text has UTF-16 units.
    const uint64_t units = large::UnitsInBytes(text.data(), text.size(), Format{});
    Chunk chunk;
    chunk.bytes.swap(scratch);
    ReadChunk(chunk, entry.offset, entry.length);
    const uint64_t bytes = large::BytesForUnits(chunk.bytes.data(), chunk.bytes.size(), format, units);
    chunk.bytes.swap(scratch);
    return entry.offset + std::min<uint64_t>(entry.length, bytes);
}

int64_t LargeFile::PositionOf(EditorView& view, uint64_t offset) {
    if (entries.empty()) return 0;
    const uint64_t i = EntryAt(offset);
    const Entry& entry = entries[i];
    const uint64_t k = offset < entry.offset ? 0 : std::min<uint64_t>(entry.length, offset - entry.offset);
    int64_t position = view.Call(SCI_POSITIONFROMLINE, i);
    if (format.codePage == kCpUtf8) {
        position += static_cast<int64_t>(k);
    } else if (k > 0) {
        Chunk chunk;
        chunk.bytes.swap(scratch);
        ReadChunk(chunk, entry.offset, k);
        std::string utf8;
        large::AppendAsUtf8(utf8, chunk.bytes.data(), chunk.bytes.size(), format);
        chunk.bytes.swap(scratch);
        position += static_cast<int64_t>(utf8.size());
    }
    return std::min<int64_t>(position, view.Call(SCI_GETLINEENDPOSITION, i));
}

// ---- Moving the window ----

bool LargeFile::NearEdge(EditorView& view) {
    return view.doc && view.doc->largeFile && view.doc->largeFile->WindowNearEdge(view);
}

bool LargeFile::WindowNearEdge(EditorView& view) const {
    const uint64_t n = entries.size();
    if (n == 0) return false;
    const auto screen = static_cast<uint64_t>(std::max<sptr_t>(view.Call(SCI_LINESONSCREEN), 1));
    const uint64_t reach = std::min(std::max<uint64_t>(n / 3, 1), std::max<uint64_t>(2 * screen, 60));
    const sptr_t firstVisible = view.Call(SCI_GETFIRSTVISIBLELINE);
    const auto top = static_cast<uint64_t>(view.Call(SCI_DOCLINEFROMVISIBLE, firstVisible));
    const auto bottom = static_cast<uint64_t>(view.Call(SCI_DOCLINEFROMVISIBLE, firstVisible + static_cast<sptr_t>(screen)));
    if (filter) {
        if (entryRanks.size() != n) return false;
        if (firstEntryRank > 0 && top < reach) return true;
        return entryRanks.back() + 1 < shownLines && bottom + reach >= n;
    }
    if (entries.front().offset > format.dataStart && top < reach) return true;
    return entries.back().offset + entries.back().length < size && bottom + reach >= n;
}

void LargeFile::Refill(EditorView& view) {
    if (loading || !WindowNearEdge(view)) return;
    if (GetCapture() == view.hwnd) {
        refillDeferred = true;
        return;
    }
    if (filter)
        ShowFiltered(view, FirstVisibleRank(view), true, kSideLines, kSideLines);
    else
        Fill(view, entries[FirstVisibleEntry(view)].offset, true, kSideLines, kSideLines);
}

void LargeFile::ScrollTo(EditorView& view, uint64_t offset) {
    const uint64_t p = LineStartBefore(offset);
    uint64_t index = EntryAt(p);
    if (!InWindow(p, false) || entries[index].offset != p) index = Fill(view, p, false, kSideLines, kSideLines);
    view.Call(SCI_SETFIRSTVISIBLELINE, view.Call(SCI_VISIBLEFROMDOCLINE, index));
    if (WindowNearEdge(view)) Fill(view, entries[FirstVisibleEntry(view)].offset, true, kSideLines, kSideLines);
}

void LargeFile::Show(EditorView& view, uint64_t from, uint64_t to, bool centre) {
    if (filter) {
        pendingMatch = -1;
        uint64_t rank = 0;
        if (!ShownLineAt(from, rank)) {
            // Not a shown line: it may become one when the filter gets there.
            if (filterRun && !FilterComplete() &&
                from >= format.dataStart + mergedFilterSegments * large::filterSegmentBytes) {
                pendingMatch = static_cast<int64_t>(from);
                pendingMatchEnd = to;
            }
            return;
        }
        stickToEnd = false;
        viewMoved = true;
        shownCaret = -1;
        if (!InWindow(from, false) || !InWindow(to, true)) ShowFiltered(view, rank, false, kSideLines, kSideLines);
        if (entries.empty()) return;
        if (!InWindow(to, true)) {
            if (InWindow(from, false)) {
                uint64_t i = EntryAt(from);
                while (i + 1 < entries.size() && entries[i].cut) ++i;
                to = std::min(to, entries[i].offset + entries[i].length);
            } else {
                to = from;
            }
        }
    } else {
        const uint64_t p = LineStartBefore(from);
        if (!InWindow(p, false) || !InWindow(to, true)) Fill(view, p, false, kSideLines, kSideLines);
        if (entries.empty()) return;
        const uint64_t end = entries.back().offset + entries.back().length;
        if (to < entries.front().offset || to > end) to = from;
    }
    const int64_t fromPosition = PositionOf(view, from);
    const int64_t toPosition = PositionOf(view, to);
    view.Call(SCI_ENSUREVISIBLEENFORCEPOLICY, view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(fromPosition)));
    view.SetSel(fromPosition, toPosition);
    if (centre)
        view.Call(SCI_VERTICALCENTRECARET);
    else
        view.Call(SCI_SCROLLRANGE, static_cast<uptr_t>(toPosition), fromPosition);
    if (!WindowNearEdge(view)) return;
    if (filter)
        ShowFiltered(view, FirstVisibleRank(view), true, kSideLines, kSideLines);
    else
        Fill(view, entries[FirstVisibleEntry(view)].offset, true, kSideLines, kSideLines);
}

void LargeFile::GoStart(EditorView& view) {
    if (filter) {
        stickToEnd = false;
        viewMoved = true;
        shownCaret = -1;
        if (shownLines > 0) ShowFiltered(view, 0, false, 0, kOpenLines);
    } else {
        Fill(view, format.dataStart, false, 0, kOpenLines);
    }
    view.Call(SCI_DOCUMENTSTART);
}

void LargeFile::GoEnd(EditorView& view) {
    if (filter) {
        stickToEnd = true;
        viewMoved = true;
        shownCaret = -1;
        if (shownLines > 0) ShowFiltered(view, shownLines - 1, false, kEndLines, kSideLines);
        view.Call(SCI_DOCUMENTEND);
        return;
    }
    Fill(view, LineStartBefore(size), false, kEndLines, kSideLines);
    view.Call(SCI_DOCUMENTEND);
}
