// Source lines and page positions of the preview page.
#include "markdown/ScrollMarks.h"

#include <algorithm>
#include <cmath>

namespace preview {

namespace {

// The last mark at or before `value` by the given key (-1 when none), found by bisection.
template <typename Key>
int LastMarkAtOrBefore(MarkSource& marks, double value, Key key) {
    // The keys must not decrease from mark to mark. Among equal keys the last wins: with 0, 40,
    // 40, 90 and the value 40, marks 1, 2 and 3 are visited and 2 is the answer.
    int lo = 0, hi = marks.MarkCount() - 1, at = -1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (key(mid) <= value) {
            at = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return at;
}

// A stretch of the page between two known points: line l0 lies at position t0, and l1 at t1. The
// zeros stand for the page's start.
struct Span {
    double l0 = 0, t0 = 0, l1 = 0, t1 = 0;
};

// The marks on both sides of `at`: before the first one the page's start, after the last the end.
Span Around(MarkSource& marks, int at, double end) {
    Span s;
    if (at >= 0) {
        s.l0 = marks.MarkLine(at);
        s.t0 = marks.MarkTop(at);
    }
    // With `at` at -1 the next mark is the first one. A page without marks becomes a single span
    // from start to end.
    if (at + 1 < marks.MarkCount()) {
        s.l1 = marks.MarkLine(at + 1);
        s.t1 = marks.MarkTop(at + 1);
    } else {
        s.l1 = end;
        s.t1 = marks.EndTop();
    }
    return s;
}

}  // namespace

double TopForLine(MarkSource& marks, double line, double end) {
    const int at = LastMarkAtOrBefore(marks, line, [&](int i) { return marks.MarkLine(i); });
    const Span s = Around(marks, at, end);
    return s.l1 > s.l0 ? s.t0 + (line - s.l0) / (s.l1 - s.l0) * (s.t1 - s.t0) : s.t0;
}

double LineForTop(MarkSource& marks, double top, double end) {
    const int at = LastMarkAtOrBefore(marks, top, [&](int i) { return marks.MarkTop(i); });
    const Span s = Around(marks, at, end);
    // In the same span, position 290 gives 10 + 0.3 * 10 = 13. The limit of 1.0 matters for
    // positions past the span's end.
    return s.t1 > s.t0 ? s.l0 + std::min(1.0, (top - s.t0) / (s.t1 - s.t0)) * (s.l1 - s.l0) : s.l0;
}

bool PageScroll::Prepare() {
    if (!valid_) {
        valid_ = true;
        count_ = std::max(0, dom_->TakeMarks());
        lines_.assign(count_, kUnread);
        tops_.assign(count_, kUnmeasured);
        height_ = -1;
    }
    const int height = dom_->ScrollHeight();
    // A new height means the layout moved, so positions are measured again, while the lines read
    // from the marks still hold.
    if (height != height_) {
        std::fill(tops_.begin(), tops_.end(), kUnmeasured);
        height_ = height;
    }
    // Marks are measured from the visible area's top, so MarkTop adds this. Scrolled to 600, a
    // mark read at -100 lies at 500.
    probeTop_ = dom_->ScrollTop();
    return count_ > 0;
}

double PageScroll::MarkLine(int index) {
    int& line = lines_[index];
    if (line == kUnread) {
        // The fallback is stored first, so a mark without a readable line is not asked again.
        line = kNoLine;
        if (const auto read = dom_->ReadMarkLine(index)) line = *read;
    }
    return line;
}

double PageScroll::MarkTop(int index) {
    int& top = tops_[index];
    if (top == kUnmeasured) {
        top = 0;
        if (const auto read = dom_->ReadMarkTop(index)) top = *read + probeTop_;
    }
    return top;
}

int PageScroll::ScrollMax() {
    if (!dom_) return 0;
    return std::max(0, dom_->ScrollHeight() - dom_->ClientHeight());
}

void PageScroll::SetTop(int top) {
    if (!dom_) return;
    dom_->SetScrollTop(top);
    // The position is read back because the page may limit what was asked; Poll compares against
    // the real one.
    lastTop_ = dom_->ScrollTop();
}

void PageScroll::ScrollTo(double line, double end) {
    if (!dom_) return;
    // This must come before TopForLine, since the mark readers index lists that are sized here.
    Prepare();
    const int most = ScrollMax();
    double target = line <= 0 ? 0 : line >= end ? most : TopForLine(*this, line, end);
    // Near the end a line can lie below the last scroll position: at height 3000 with 800 visible,
    // 2900 becomes 2200.
    target = std::clamp(target, 0.0, static_cast<double>(most));
    SetTop(static_cast<int>(target));
}

std::optional<double> PageScroll::Poll(double end) {
    if (!dom_) return std::nullopt;
    const int top = dom_->ScrollTop();
    if (top == lastTop_) return std::nullopt;
    lastTop_ = top;
    Prepare();
    if (top <= 0) return 0.0;
    // One pixel of slack counts as the bottom: with a maximum of 2200, 2199 already reports `end`.
    if (top + 1 >= ScrollMax()) return end;
    return LineForTop(*this, top, end);
}

}  // namespace preview
