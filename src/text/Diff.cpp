#include "text/Diff.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/ByteSearch.h"
#include "dialogs/Progress.h"

namespace {

uint64_t HashLine(std::string_view line) {
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
    uint64_t h = 0x243F6A8885A308D3ull ^ (line.size() * kMul);
    const char* p = line.data();
    size_t left = line.size();
    for (; left >= 8; p += 8, left -= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * kMul;
        h ^= h >> 29;
    }
    if (left) {
        uint64_t word = 0;
        std::memcpy(&word, p, left);
        h = (h ^ word) * kMul;
    }
    h ^= h >> 32;
    h *= kMul;
    return h ^ (h >> 29);
}

// Gives equal lines equal ids. The lines are the old middle followed by the new middle, numbered on
// through both; a line's id is the number of its first occurrence. An open-addressing table sized up
// front for all of them holds each distinct line's number and a part of its hash.
class LineInterner {
public:
    LineInterner(const std::string_view* oldMiddle, size_t oldCount, const std::string_view* newMiddle,
                 size_t newCount)
        : old_(oldMiddle), new_(newMiddle), oldCount_(oldCount) {
        size_t capacity = 16;
        while (capacity < (oldCount + newCount) * 2) capacity *= 2;
        slots_.assign(capacity, Slot{});
        mask_ = capacity - 1;
    }

    std::string_view Line(int32_t number) const {
        const size_t i = static_cast<size_t>(number);
        return i < oldCount_ ? old_[i] : new_[i - oldCount_];
    }

    int32_t Id(int32_t number) {
        const std::string_view line = Line(number);
        const uint64_t hash = HashLine(line);
        const uint32_t tag = static_cast<uint32_t>(hash >> 32);
        for (size_t i = static_cast<size_t>(hash) & mask_;; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (slot.numberPlusOne == 0) {
                slot.tag = tag;
                slot.numberPlusOne = number + 1;
                return number;
            }
            if (slot.tag == tag && Line(slot.numberPlusOne - 1) == line) return slot.numberPlusOne - 1;
        }
    }

private:
    struct Slot {
        uint32_t tag = 0;
        int32_t numberPlusOne = 0;  // 0: empty
    };
    const std::string_view* old_;
    const std::string_view* new_;
    size_t oldCount_;
    std::vector<Slot> slots_;
    size_t mask_ = 0;
};

struct Edit {
    int32_t x;
    int32_t y;
    bool insertion;
};

// The search history. Step d writes only the diagonals -d, -d + 2, ..., d, and the walk back reads of
// step d only those, so each step keeps its d + 1 values; the steps are kept in blocks that grow as the
// search goes on, so nothing kept is copied again and a short search takes little memory.
class History {
public:
    // Keeps V[-d], V[-d + 2], ..., V[d] of step d (v points at V[0]).
    void Keep(const int32_t* v, int32_t d) {
        const size_t count = static_cast<size_t>(d) + 1;
        if (blocks_.empty() || used_ + count > size_) {
            size_ = std::max(count, std::min<size_t>(size_ * 2, kLargestBlock));
            blocks_.emplace_back(new int32_t[size_]);
            used_ = 0;
        }
        int32_t* kept = blocks_.back().get() + used_;
        for (int32_t k = -d; k <= d; k += 2) *kept++ = v[k];
        steps_.push_back(kept - count);
        used_ += count;
    }
    // V[k] of step d, for k from -d to d with the parity of d.
    int32_t At(int32_t d, int32_t k) const { return steps_[static_cast<size_t>(d)][(k + d) / 2]; }

private:
    static constexpr size_t kLargestBlock = size_t{1} << 20;
    std::vector<std::unique_ptr<int32_t[]>> blocks_;
    std::vector<const int32_t*> steps_;
    size_t size_ = 256;
    size_t used_ = 0;
};

}  // namespace

std::vector<std::string_view> SplitLineViews(std::string_view text) {
    std::vector<std::string_view> lines;
    lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    const char* const end = text.data() + text.size();
    const char* start = text.data();
    // From break to break, sixteen bytes at a time between them.
    for (const char* p = start;;) {
        const char* brk = bytesearch::FindLineEnd(p, end);
        if (brk == end) break;
        lines.emplace_back(start, static_cast<size_t>(brk - start));
        p = brk + 1;
        if (*brk == '\r' && p < end && *p == '\n') ++p;
        start = p;
    }
    lines.emplace_back(start, static_cast<size_t>(end - start));
    return lines;
}

std::vector<DiffHunk> DiffLines(const std::vector<std::string_view>& oldLines,
                                const std::vector<std::string_view>& newLines) {
    std::vector<DiffHunk> hunks;
    const size_t n = oldLines.size(), m = newLines.size();
    // Equal bytes give equal ids, so the common prefix and suffix are found on the bytes before any
    // line is hashed: a few local edits in a large text then intern only the few lines between them.
    size_t p = 0;
    while (p < n && p < m && oldLines[p] == newLines[p]) ++p;
    size_t s = 0;
    while (s < n - p && s < m - p && oldLines[n - 1 - s] == newLines[m - 1 - s]) ++s;
    const size_t oldMiddle = n - p - s, newMiddle = m - p - s;
    if (oldMiddle == 0 && newMiddle == 0) return hunks;

    LineInterner interner(oldLines.data() + p, oldMiddle, newLines.data() + p, newMiddle);
    std::vector<int32_t> ids(oldMiddle + newMiddle);
    for (size_t i = 0; i < ids.size(); ++i) ids[i] = interner.Id(static_cast<int32_t>(i));

    const int32_t offset = static_cast<int32_t>(p);
    if (!DiffIds(ids.data(), static_cast<int32_t>(oldMiddle), ids.data() + oldMiddle, static_cast<int32_t>(newMiddle),
                 offset, hunks))
        hunks.assign(1, DiffHunk{offset, static_cast<int32_t>(n - s), offset, static_cast<int32_t>(m - s)});
    return hunks;
}

bool DiffIds(const int32_t* a, int32_t n, const int32_t* b, int32_t m, int32_t offset, std::vector<DiffHunk>& hunks) {
    const int32_t dmax = static_cast<int32_t>(std::min<int64_t>(int64_t{n} + m, kDiffEditLimit));
    // V[k] for the diagonals k = x - y from -(dmax + 1) to dmax + 1: the furthest old index reached.
    std::vector<int32_t> furthest(static_cast<size_t>(2 * dmax + 3), 0);
    int32_t* v = furthest.data() + dmax + 1;
    History history;
    int32_t editCount = -1;
    for (int32_t d = 0; d <= dmax && editCount < 0; ++d) {
        // A comparison run off the window's thread stops here when asked to (a no-op elsewhere).
        if (dialogs::StopAsked()) throw dialogs::WorkStopped{};
        for (int32_t k = -d; k <= d; k += 2) {
            int32_t x = (k == -d || (k != d && v[k - 1] < v[k + 1])) ? v[k + 1] : v[k - 1] + 1;
            int32_t y = x - k;
            while (x < n && y < m && a[x] == b[y]) {
                ++x;
                ++y;
            }
            v[k] = x;
            if (x >= n && y >= m) {
                editCount = d;
                break;
            }
        }
        history.Keep(v, d);
    }
    if (editCount < 0) return false;

    std::vector<Edit> edits;
    edits.reserve(static_cast<size_t>(editCount));
    int32_t x = n, y = m;
    for (int32_t d = editCount; d >= 1; --d) {
        const int32_t k = x - y;
        const int32_t prevK =
            (k == -d || (k != d && history.At(d - 1, k - 1) < history.At(d - 1, k + 1))) ? k + 1 : k - 1;
        const int32_t prevX = history.At(d - 1, prevK), prevY = prevX - prevK;
        while (x > prevX && y > prevY) {
            --x;
            --y;
        }
        edits.push_back(Edit{prevX, prevY, x == prevX});
        x = prevX;
        y = prevY;
    }
    std::reverse(edits.begin(), edits.end());

    for (size_t i = 0; i < edits.size();) {
        const int32_t x0 = edits[i].x, y0 = edits[i].y;
        x = x0;
        y = y0;
        for (; i < edits.size() && edits[i].x == x && edits[i].y == y; ++i) {
            if (edits[i].insertion)
                ++y;
            else
                ++x;
        }
        hunks.push_back(DiffHunk{offset + x0, offset + x, offset + y0, offset + y});
    }
    return true;
}
