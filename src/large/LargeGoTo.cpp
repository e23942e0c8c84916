// Jumps in a large file: Go To Line (a line number becomes an offset through the line count, and a
// line beyond the counted part waits for it), Go to Offset, and the scans over time-stamped lines that
// find the file's first and last times and the first line at or after a time.
#include <algorithm>
#include <optional>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Form.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "languages/LogLines.h"
#include "large/LargeFile.h"
#include "large/LargeRead.h"
#include "search/Find.h"
#include "shell/Host.h"

namespace {

constexpr uint64_t kLineHeadBytes = 1024;
constexpr uint64_t kFinalScanBytes = 64ull << 20;
constexpr uint64_t kLastStampWindows[] = {4ull << 20, 16ull << 20, 64ull << 20, 256ull << 20};
constexpr int kGoToNoticeMs = 5000;
constexpr int kPendingNoticeMs = 6000;

// The stamp of a line, rolled forward from the reference when one is given; none when the line has no
// stamp or it cannot be rolled.
std::optional<logs::Stamp> LineStamp(std::string_view text, const logs::Stamp* reference) {
    std::optional<logs::Stamp> stamp = logs::StampOf(text);
    if (stamp && reference) stamp = logs::RollForward(*stamp, *reference);
    return stamp;
}

}  // namespace

// ---- The prompts ----

void LargeFile::GoTo(WindowHost* frame, EditorView& view, LargeFile& lf, bool offset) {
    const sptr_t caret = view.Call(SCI_GETCURRENTPOS);
    if (offset) {
        std::wstring value = std::to_wstring(lf.OffsetOf(view, caret));
        if (!dialogs::Prompt(frame->Window(), Tr(L"Go to Offset"), Tr(L"Byte offset in the file (decimal, or hex like 0x1F0):"),
                             value))
            return;
        // Compared unsigned, a negative value lies beyond the end.
        uint64_t target = std::min(static_cast<uint64_t>(ParseOffset(value)), lf.size);
        if (target > lf.format.dataStart) target = lf.Aligned(target);
        lf.GoToOffset(frame, view, target);
    } else {
        std::wstring value;
        if (!lf.entries.empty()) {
            const auto k = std::min<uint64_t>(static_cast<uint64_t>(view.Call(SCI_LINEFROMPOSITION, caret)), lf.entries.size() - 1);
            if (const uint64_t line = lf.EntryLine(k)) value = std::to_wstring(line);
        }
        const std::wstring text =
            lf.CountingComplete()
                ? ::Format(L"Line number (1 - {0}). Use line:column to jump to a column:", FormatNumber(lf.KnownLineCount()))
                : Sprintf(Tr(L"Line number (lines are still being counted: %d%%). Use line:column to jump to a column:"),
                          lf.CountedPercent());
        if (!dialogs::Prompt(frame->Window(), Tr(L"Go To Line"), text, value)) return;
        int64_t line = 0, column = 0;
        if (!ParseLineColumn(value, line, column)) return;
        if (line < 0 && !lf.CountingComplete()) {
            // Counted from the end once the count has got there; the tick goes there then.
            lf.pendingLine = 0;
            lf.pendingFromEnd = line;
            lf.pendingColumn = column;
            frame->Notify(::Format(L"Line {0} isn't counted yet: Orvane goes there when the line count gets that far.",
                                   std::to_wstring(line)),
                          kPendingNoticeMs);
        } else {
            GoToLineNumber(frame, view, lf, lf.LineFromEnd(line), column);
        }
    }
    if (view.hwnd) SetFocus(view.hwnd);
}

uint64_t LargeFile::LineFromEnd(int64_t line) const {
    if (line < 0) line += KnownLineCount() + 1;  // -1 is the last line
    return static_cast<uint64_t>(std::max<int64_t>(line, 1));
}

void LargeFile::GoToLineNumber(WindowHost* frame, EditorView& view, LargeFile& lf, uint64_t line, int64_t column) {
    lf.pendingFromEnd = 0;  // a later go-to takes the place of one that waits
    if (lf.filter) {
        // The first shown line at or after it, once the filter has got that far.
        const uint64_t r = lf.RankOfLine(line);
        if (r < lf.shownLines || lf.FilterComplete()) {
            lf.pendingLine = 0;
            if (lf.shownLines > 0) lf.GoToRank(view, std::min(r, lf.shownLines - 1), column);
            return;
        }
        lf.pendingLine = line;
        lf.pendingColumn = column;
        if (frame)
            frame->Notify(::Format(L"Line {0} isn't filtered yet: Orvane goes there when the filter gets that far.",
                                 FormatNumber(static_cast<int64_t>(line))),
                          kPendingNoticeMs);
        return;
    }
    int64_t offset = lf.OffsetOfLine(line);
    if (offset < 0) {
        if (!lf.CountingComplete()) {
            lf.pendingLine = line;
            lf.pendingColumn = column;
            if (frame)
                frame->Notify(::Format(L"Line {0} isn't counted yet: Orvane goes there when the line count gets that far.",
                                     FormatNumber(static_cast<int64_t>(line))),
                              kPendingNoticeMs);
            return;
        }
        // Beyond the last line of a counted file: the last line.
        offset = lf.OffsetOfLine(static_cast<uint64_t>(lf.KnownLineCount()));
        if (offset < 0) offset = static_cast<int64_t>(lf.LineStartBefore(lf.size));
    }
    lf.pendingLine = 0;
    const auto target = static_cast<uint64_t>(offset);
    lf.Show(view, target, target, true);
    if (column > 1) {
        const sptr_t caretLine = view.Call(SCI_LINEFROMPOSITION, view.Call(SCI_GETCURRENTPOS));
        const sptr_t position = view.Call(SCI_FINDCOLUMN, static_cast<uptr_t>(caretLine), column - 1);
        view.SetSel(position, position);
    }
}

void LargeFile::GoToOffset(WindowHost* frame, EditorView& view, uint64_t offset) {
    uint64_t rank = 0;
    if (!filter || ShownLineAt(offset, rank)) {
        Show(view, offset, offset, true);
        return;
    }
    rank = RankAtOffset(offset);
    if (rank >= shownLines && !FilterComplete()) {
        if (frame) frame->Notify(Tr(L"The filter hasn't got that far yet."), kGoToNoticeMs);
        return;
    }
    if (shownLines > 0) GoToRank(view, std::min(rank, shownLines - 1), 0);
}

bool LargeFile::GoToLine(WindowHost* frame, long long line, unsigned long long column) {
    if (!frame) return false;
    EditorView& view = frame->ActiveView();
    if (!view.doc || !view.doc->largeFile) return false;
    GoToLineNumber(frame, view, *view.doc->largeFile, static_cast<uint64_t>(std::max(line, 1LL)),
                   static_cast<int64_t>(column));
    return true;
}

// ---- Scanning lines ----

void LargeFile::ScanLines(uint64_t from, uint64_t to, const LineTest& test) {
    const uint64_t unit = format.unit;
    uint64_t p = Aligned(std::min(from, size));
    std::string lineBuffer;
    if (p > format.dataStart) {
        Chunk around;
        ReadChunk(around, p - unit, 2 * unit);
        if (!around.IsLineStart(p)) p = large::NextLineStart(file, format, size, p, lineBuffer, nullptr, nullptr);
    }
    Chunk chunk;
    std::string utf8;
    while (p != large::kNoLineStart && p < to && p < size) {
        ReadChunk(chunk, p, kScanChunk);
        const uint64_t usable = chunk.bytes.size() - chunk.bytes.size() % unit;
        if (usable < unit) return;
        const uint64_t end = chunk.start + usable;
        const bool more = end < size;
        const char* data = chunk.bytes.data();
        bool readAgain = false;
        while (p < to) {
            const uint64_t at = p - chunk.start;
            const uint64_t b = at + large::FindBreak(data + at, usable - at, format);
            // A line that runs past the chunk is read again from its start, unless it is longer than
            // the chunk: then the chunk holds all of the head that the test needs.
            if (b == usable && more && p > chunk.start) {
                readAgain = true;
                break;
            }
            uint64_t length = std::min(b - at, kLineHeadBytes);
            length -= length % unit;
            utf8.clear();
            large::AppendAsUtf8(utf8, data + at, length, format);
            if (test(p, utf8)) return;
            if (b == usable) {
                if (!more) return;
                p = large::NextLineStart(file, format, size, end - unit, lineBuffer, nullptr, nullptr);
                readAgain = true;
                break;
            }
            const bool cr = large::ReadUnit(format, data + b) == 13;
            if (cr && b + unit == usable && more) {
                // The CR's next unit is in the next chunk.
                p = large::NextLineStart(file, format, size, chunk.start + b, lineBuffer, nullptr, nullptr);
                readAgain = true;
                break;
            }
            uint64_t next = b + unit;
            if (cr && next < usable && large::ReadUnit(format, data + next) == 10) next += unit;
            p = chunk.start + next;
            if (next >= usable) {
                readAgain = more;
                break;
            }
        }
        if (!readAgain) return;
    }
}

bool LargeFile::StampAfter(uint64_t from, uint64_t to, const logs::Stamp* reference, uint64_t& pos, logs::Stamp& stamp) {
    bool found = false;
    ScanLines(from, to, [&](uint64_t start, std::string_view text) {
        const std::optional<logs::Stamp> s = LineStamp(text, reference);
        if (!s) return false;
        pos = start;
        stamp = *s;
        found = true;
        return true;
    });
    return found;
}

bool LargeFile::StampRange(logs::Stamp& first, logs::Stamp& last) {
    const uint64_t base = format.dataStart;
    uint64_t firstPos = 0;
    if (!StampAfter(base, base + kStampWindow, nullptr, firstPos, first)) return false;
    bool recorded = false;
    for (const uint64_t w : kLastStampWindows) {
        const uint64_t start = std::max(size > base + w ? size - w : base, firstPos);
        ScanLines(start, size, [&](uint64_t, std::string_view text) {
            if (const std::optional<logs::Stamp> s = LineStamp(text, &first)) {
                last = *s;
                recorded = true;
            }
            return false;
        });
        if (recorded || start == firstPos) break;
    }
    if (!recorded) last = first;
    return true;
}

bool LargeFile::GoToStamp(WindowHost* frame, EditorView& view, const logs::Stamp& target) {
    const uint64_t base = format.dataStart;
    uint64_t pos = 0;
    logs::Stamp first;
    if (!StampAfter(base, base + kStampWindow, nullptr, pos, first)) return false;
    // From here on every stamp is rolled forward from the first, so that times of day that pass
    // midnight and dates without a year that pass New Year keep increasing.
    uint64_t lo = base, hi = size;
    std::optional<uint64_t> candidate;
    while (hi - lo > kScanChunk) {
        const uint64_t mid = Aligned(lo + (hi - lo) / 2);
        logs::Stamp s;
        if (!StampAfter(mid, std::min(mid + kStampWindow, hi), &first, pos, s)) {
            hi = mid;
        } else if (s < target) {
            lo = pos + format.unit;
        } else {
            candidate = pos;
            hi = mid;
        }
    }
    const uint64_t until = candidate ? *candidate + format.unit : std::min(std::max(hi, lo) + kFinalScanBytes, size);
    std::optional<uint64_t> result;
    ScanLines(lo, until, [&](uint64_t start, std::string_view text) {
        const std::optional<logs::Stamp> s = LineStamp(text, &first);
        if (!s || *s < target) return false;
        result = start;
        return true;
    });
    if (!result) result = candidate;
    if (!result) {
        GoEnd(view);
        return false;
    }
    GoToOffset(frame, view, *result);
    return true;
}
