// The line diff: the places where the lines of two texts differ, as a shortest edit script. Pure code
// without state, called by the compare view on the user-interface thread and by Git's change marks
// on its worker thread.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

// One difference: old lines [aBegin, aEnd) are replaced by new lines [bBegin, bEnd). An empty old
// side is an insertion before old line aBegin, an empty new side a removal; never both empty.
struct DiffHunk {
    int32_t aBegin = 0;
    int32_t aEnd = 0;
    int32_t bBegin = 0;
    int32_t bEnd = 0;

    bool operator==(const DiffHunk&) const = default;
};

// The lines of a text, without their breaks (LF, CR or CR LF). k breaks give k + 1 lines, so an
// empty text is one empty line. The views point into the text, which the caller keeps alive.
std::vector<std::string_view> SplitLineViews(std::string_view text);

// The differences between two line lists (old first), in increasing order; empty when they are equal
// line for line. Beyond 3000 edits the middle between the common prefix and suffix is one hunk.
std::vector<DiffHunk> DiffLines(const std::vector<std::string_view>& oldLines,
                                const std::vector<std::string_view>& newLines);

// The shortest edit script between two arrays of line ids, appended to hunks with offset added to
// every line number. False, with nothing appended, when more than min(n + m, 3000) edits are needed.
bool DiffIds(const int32_t* a, int32_t n, const int32_t* b, int32_t m, int32_t offset, std::vector<DiffHunk>& hunks);

// The most edits DiffIds searches for.
constexpr int32_t kDiffEditLimit = 3000;
