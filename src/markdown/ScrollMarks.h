// The mapping between source lines and page positions that keeps the preview page scrolled in step
// with the editor. Block elements of the page carry their source line ("data-l"); a line is placed by
// bisection over those marks and interpolation between the two around it. The MSHTML engine does it
// here through the page's document object model; the page script of the WebView2 engine does the same
// in the page.
#pragma once
#include <climits>
#include <optional>
#include <vector>

namespace preview {

// The marks of a page in document order, read lazily: a bisection asks only for the ones it visits.
class MarkSource {
public:
    virtual int MarkCount() = 0;
    virtual double MarkLine(int index) = 0;
    virtual double MarkTop(int index) = 0;
    // The page position of the document's end: where the line `end` lies.
    virtual double EndTop() = 0;

protected:
    ~MarkSource() = default;
};

// The page position of a source line (0 and 0 stand before the first mark; `end` at EndTop after the
// last); equal lines on both sides give the position of the one before.
double TopForLine(MarkSource& marks, double line, double end);
// The source line at a page position, the inverse of TopForLine; never beyond the next mark's line.
double LineForTop(MarkSource& marks, double top, double end);

// What scroll keeping reads of and does to a loaded page.
class PageDom {
public:
    virtual int ScrollTop() = 0;
    virtual void SetScrollTop(int top) = 0;
    virtual int ScrollHeight() = 0;
    virtual int ClientHeight() = 0;
    // Takes the page's "[data-l]" elements afresh and answers their number.
    virtual int TakeMarks() = 0;
    // The mark's "data-l" as a number; nothing when it is not one.
    virtual std::optional<int> ReadMarkLine(int index) = 0;
    // The top of the mark's bounding client rectangle; nothing when it can't be read.
    virtual std::optional<int> ReadMarkTop(int index) = 0;

protected:
    ~PageDom() = default;
};

// The scroll state of one loaded page: the marks' lines and positions, each read once and kept until
// the content, the page height, the bounds or the zoom change, and the last position seen or set, so
// that a scroll the program made is not reported back as the user's.
class PageScroll final : MarkSource {
public:
    static constexpr int kUnread = -2;
    static constexpr int kNoLine = -1;
    static constexpr int kUnmeasured = INT_MIN;

    // The page to read and scroll, or none (then nothing scrolls and nothing is reported).
    void Attach(PageDom* dom) {
        dom_ = dom;
        valid_ = false;
    }
    // The marks belong to an older content or layout: take them again when next needed.
    void Invalidate() { valid_ = false; }
    // Another document: the next scroll position is news whatever it is.
    void NewDocument() { lastTop_ = -1; }
    // Scrolls to a position the program chose, which Poll then does not report.
    void SetTop(int top);
    // Scrolls the page to a source line: the top for 0 and below, the bottom for `end` and beyond.
    void ScrollTo(double line, double end);
    // The source line to report when the user scrolled since the last look; nothing when unchanged.
    std::optional<double> Poll(double end);
    int LastTop() const { return lastTop_; }
    int ScrollMax();

private:
    bool Prepare();
    int MarkCount() override { return count_; }
    double MarkLine(int index) override;
    double MarkTop(int index) override;
    double EndTop() override { return height_; }

    PageDom* dom_ = nullptr;
    bool valid_ = false;
    int count_ = 0;
    int height_ = -1;
    int probeTop_ = 0;
    int lastTop_ = -1;
    std::vector<int> lines_, tops_;
};

}  // namespace preview
