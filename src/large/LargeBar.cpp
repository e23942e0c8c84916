/*
 * Draws and drives the scroll bar of a large file's pane, working in file bytes, or in ranks of
 * shown lines while a filter is set. Range reads the place from the editor view and the loaded
 * entries, ThumbOf turns it into pixels, and DragTarget turns pixels back into a place for DragTo.
 * The window procedure feeds mouse and timer messages into DragTo and Page, which recompute the
 * thumb instead of keeping it. Between messages only the hover and press state and the last
 * percentage remain. The large-file part owns the bars; LargeBars holds plain pointers to them.
 */
#include "large/LargeBar.h"

#include <windowsx.h>

#include <algorithm>
#include <memory>

#include "base/Theme.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "large/LargeFile.h"
#include "large/LargeParts.h"
#include "shell/BarDrawing.h"
#include "shell/Host.h"

namespace largebar {

namespace {

void SystemTimer(HWND window, UINT_PTR id, UINT ms) { SetTimer(window, id, ms, nullptr); }

// a * b / c without overflow for the sizes of files.
uint64_t MulDivU(uint64_t a, uint64_t b, uint64_t c) {
    // The product is formed in 128 bits and the quotient rounds down; a zero divisor answers 0.
    return c == 0 ? 0 : static_cast<uint64_t>(static_cast<unsigned __int128>(a) * b / c);
}

}  // namespace

TimerFunction setTimer = SystemTimer;

// With pos 300, page 100 and total 1100 the room is 1000 and the answer 30. Capping pos at the
// room keeps the result at 100 or below.
int Percent(const Range& range) {
    if (range.page >= range.total) return 0;
    const uint64_t room = range.total - range.page;
    return static_cast<int>(MulDivU(std::min(range.pos, room), 100, room));
}

bool ThumbOf(const Range& range, int h, int minimum, Thumb& out) {
    if (h <= 0 || range.total == 0) return false;
    // For h 400, minimum 24, page 50 and total 10000 the proportional height is 2, raised to 24.
    // In a track shorter than the minimum the thumb fills the track.
    const uint64_t height = MulDivU(range.page, static_cast<uint64_t>(h), range.total);
    out.height = static_cast<int>(std::min<uint64_t>(std::max<uint64_t>(height, static_cast<uint64_t>(std::min(minimum, h))),
                                                     static_cast<uint64_t>(h)));
    out.scroll = range.page < range.total ? range.total - range.page : 0;
    // The top moves over h less the thumb's height, so the last place puts the thumb flush with
    // the bottom. Continuing the example, scroll is 9950 and pos 4975 gives 4975 * 376 / 9950 =
    // 188.
    out.top = out.scroll == 0 ? 0
                              : static_cast<int>(MulDivU(std::min(range.pos, out.scroll),
                                                         static_cast<uint64_t>(h - out.height), out.scroll));
    return true;
}

// The inverse of the top computed in ThumbOf: y 188 on a track of 376 with scroll 9950 gives 4975
// again. A thumb that fills the track leaves nothing to divide by, hence the early 0.
uint64_t DragTarget(int y, int h, const Thumb& thumb) {
    const int track = h - thumb.height;
    if (track < 1) return 0;
    return MulDivU(static_cast<uint64_t>(std::clamp(y, 0, track)), thumb.scroll, static_cast<uint64_t>(track));
}

}  // namespace largebar

namespace {

constexpr wchar_t kBarClass[] = L"OrvaneLargeBar";
constexpr int kStaleValue = -1;

EditorView* PaneView(WindowHost* frame, int pane) {
    if (!frame || pane < 0 || pane > 1) return nullptr;
    EditorView& view = frame->View(pane);
    return view.hwnd && view.doc && view.doc->largeFile ? &view : nullptr;
}

}  // namespace

LargeBar::LargeBar() : element(3 /* ROLE_SYSTEM_SCROLLBAR */, Tr(L"Position in the file")) {
    LargeBars().push_back(this);
}

// The user data is cleared before DestroyWindow because that call sends messages to WndProc, which
// then finds no bar and leaves them to default processing.
LargeBar::~LargeBar() {
    std::erase(LargeBars(), this);
    if (!hwnd) return;
    access::Detach(hwnd);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    DestroyWindow(hwnd);
    hwnd = nullptr;
}

std::vector<LargeBar*>& LargeBars() {
    static std::vector<LargeBar*> bars;
    return bars;
}

LargeBar* LargeBar::For(WindowHost* frame, int pane, bool create) {
    LargePart* part = LargePart::Of(frame);
    if (!part || pane < 0 || pane > 1) return nullptr;
    std::unique_ptr<LargeBar>& slot = part->bars[pane];
    if (slot) return slot.get();
    if (!create || !frame->Window()) return nullptr;
    // A static local runs the registration once per process; registering the same class name again
    // would fail.
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = WndProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kBarClass;
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    slot = std::make_unique<LargeBar>();
    LargeBar* bar = slot.get();
    bar->frame = frame;
    bar->pane = pane;
    // The handle is not taken from the return value: the bar goes along as the create parameter,
    // and WM_NCCREATE stores the window in it. The window starts hidden and without size.
    CreateWindowExW(0, kBarClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, frame->Window(), nullptr,
                    GetModuleHandleW(nullptr), bar);
    bar->Update();
    return bar;
}

bool LargeBar::Range(largebar::Range& out) const {
    EditorView* view = PaneView(frame, pane);
    if (!view) return false;
    const LargeFile& lf = *view->doc->largeFile;
    if (lf.entries.empty()) return false;
    const uint64_t n = lf.entries.size();
    const uint64_t d = lf.FirstVisibleEntry(*view);
    const auto top = static_cast<int64_t>(view->Call(SCI_DOCLINEFROMVISIBLE, view->Call(SCI_GETFIRSTVISIBLELINE)));
    const int64_t last = top + std::max<int64_t>(view->Call(SCI_LINESONSCREEN), 1) - 1;
    // Document lines of the control index the loaded entries. A short text can end above the
    // bottom of the screen, so the last line is clamped to the last entry.
    const uint64_t e = static_cast<uint64_t>(std::clamp<int64_t>(last, 0, static_cast<int64_t>(n - 1)));
    if (lf.filter) {
        // In shown lines: the ranks of the first and last visible entries.
        if (lf.entryRanks.size() != n || lf.shownLines == 0) return false;
        out.total = lf.shownLines;
        // Ranks 40 and 59 at the top and bottom give pos 40 and page 20. Both ranks are held below
        // the total, and the page is at least 1.
        out.pos = std::min(lf.entryRanks[d], out.total - 1);
        out.page = std::max<uint64_t>(std::min(lf.entryRanks[std::max(d, e)], out.total - 1) + 1 - out.pos, 1);
        return true;
    }
    const uint64_t start = lf.entries[d].offset;
    const uint64_t end = lf.entries[std::max(d, e)].offset + lf.entries[std::max(d, e)].length;
    const uint64_t base = lf.format.dataStart;
    // Places count from the first data byte. With dataStart 3, start 1003, end 5003 and size
    // 100003 this gives pos 1000, page 4000 and total 100000. Subtracting the smaller of the two
    // values keeps the unsigned differences from wrapping below zero.
    out.pos = start - std::min(start, base);
    out.page = std::max<uint64_t>(end - std::min(end, start), 1);
    out.total = std::max<uint64_t>(lf.size - std::min(lf.size, base), 1);
    return true;
}

bool LargeBar::Thumb(RECT& client, largebar::Thumb& thumb) const {
    client = {};
    if (hwnd) GetClientRect(hwnd, &client);
    const int h = client.bottom - client.top;
    largebar::Range range;
    if (h <= 0 || !Range(range)) return false;
    const int minimum = MulDiv(largebar::kMinThumb, DpiOf(hwnd), 96);
    if (!largebar::ThumbOf(range, h, minimum, thumb)) return false;
    thumb.top += client.top;
    return true;
}

void LargeBar::Update() {
    largebar::Range range;
    const int percent = Range(range) ? largebar::Percent(range) : 0;
    if (percent != element.value) {
        const int old = element.value;
        element.value = percent;
        if (hwnd) {
            access::SetValueText(hwnd, std::to_wstring(percent));
            access::RaiseValueChanged(hwnd, old, percent);
        }
    }
    // The repaint does not depend on the percentage: in a big file the thumb can move by pixels
    // while the whole percentage stays the same.
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
}

void LargeBar::Paint(HDC dc, const RECT& client) {
    if (CurrentTheme().name.empty()) ResolveTheme();
    const Theme& theme = CurrentTheme();
    const COLORREF back = theme.EditorBack, fore = theme.EditorFore;
    FillSolid(dc, client, BlendColor(back, fore, theme.dark ? 7 : 5));
    const int dpi = DpiOf(hwnd);
    if (EditorView* view = PaneView(frame, pane)) {
        const LargeFile& lf = *view->doc->largeFile;
        const bool filtering = lf.filter && !lf.FilterComplete();
        // A running filter takes the stripe over from line counting, so the stripe shows one
        // progress at a time.
        if (filtering || !lf.CountingComplete()) {
            const int percent = filtering ? lf.FilterPercent() : lf.CountedPercent();
            RECT stripe = client;
            stripe.right = stripe.left + std::max(MulDiv(2, dpi, 96), 1);
            stripe.bottom = stripe.top + percent * (client.bottom - client.top) / 100;
            FillSolid(dc, stripe, BlendColor(back, theme.Accent, 70));
        }
    }
    RECT area;
    largebar::Thumb thumb;
    // The background and the stripe are drawn by now, so a bar without a thumb still shows
    // progress.
    if (!Thumb(area, thumb)) return;
    const int inset = MulDiv(3, dpi, 96);
    const RECT box{area.left + inset, thumb.top, area.right - inset, thumb.top + thumb.height};
    const COLORREF color = BlendColor(back, fore, dragging ? 55 : hover ? 42 : 28);
    FillRoundRect(dc, box, MulDiv(6, dpi, 96), color, color);
}

void LargeBar::DragTo(int y) {
    EditorView* view = PaneView(frame, pane);
    RECT client;
    largebar::Thumb thumb;
    if (!view || !Thumb(client, thumb)) return;
    // Subtracting the grab offset keeps the grabbed point of the thumb under the pointer. If the
    // press was at 200 on a thumb with top 188, the offset is 12, and moving to 250 asks for top
    // 238.
    const uint64_t target =
        largebar::DragTarget(y - dragOffset - client.top, client.bottom - client.top, thumb);
    LargeFile& lf = *view->doc->largeFile;
    if (lf.filter)
        lf.ScrollToRank(*view, target);
    else
        lf.ScrollTo(*view, lf.format.dataStart + target);
    Update();
}

void LargeBar::Page() {
    EditorView* view = PaneView(frame, pane);
    RECT client;
    largebar::Thumb thumb;
    if (!view || !Thumb(client, thumb) || pageDir == 0) return;
    // Paging stops once the thumb has reached or passed the pointer, so holding the button does
    // not page back and forth around it.
    if (pageDir < 0 && pointerY >= thumb.top) return;
    if (pageDir > 0 && pointerY < thumb.top + thumb.height) return;
    // A page is one line less than the screen, so a line of the old view stays visible: 40 lines
    // scroll by 39.
    const sptr_t lines = std::max<sptr_t>(view->Call(SCI_LINESONSCREEN) - 1, 1);
    view->Call(SCI_LINESCROLL, 0, pageDir * lines);
}

LRESULT CALLBACK LargeBar::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* bar = static_cast<LargeBar*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(bar));
        if (bar) bar->hwnd = window;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    auto* bar = reinterpret_cast<LargeBar*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!bar) return DefWindowProcW(window, message, wParam, lParam);
    const int y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_PAINT: {
        BufferedPaint paint(window);
        bar->Paint(paint.Dc(), paint.Client());
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_GETOBJECT:
        if (const LRESULT r = access::OnGetObject(window, wParam, lParam, &bar->element)) return r;
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_TIMER:
        // Setting the timer again under the same id replaces its interval, which turns the first
        // wait of 350 ms into repeats of 50 ms. The test of pageDir ignores a tick that was
        // already queued when the button was released.
        if (wParam == largebar::kTimerPage && bar->pageDir != 0) {
            bar->Page();
            largebar::setTimer(window, largebar::kTimerPage, largebar::kRepeatMs);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (!bar->hover) {
            bar->hover = true;
            // Leave tracking ends with the WM_MOUSELEAVE it delivers, so it is requested anew
            // whenever hover turns on.
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window, 0};
            TrackMouseEvent(&track);
            InvalidateRect(window, nullptr, FALSE);
        }
        bar->pointerY = y;
        if (bar->dragging) bar->DragTo(y);
        return 0;
    case WM_LBUTTONDOWN: {
        RECT client;
        largebar::Thumb thumb;
        if (!bar->Thumb(client, thumb)) return 0;
        SetCapture(window);
        bar->pointerY = y;
        if (y < thumb.top || y >= thumb.top + thumb.height) {
            bar->pageDir = y < thumb.top ? -1 : 1;
            bar->Page();
            largebar::setTimer(window, largebar::kTimerPage, largebar::kFirstRepeatMs);
        } else {
            bar->dragging = true;
            bar->dragOffset = y - thumb.top;
        }
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    }
    case WM_LBUTTONUP:
        // ReleaseCapture itself sends WM_CAPTURECHANGED, so the resets below may run twice with
        // the same result. That case also ends a drag or paging when another window takes the
        // capture.
        if (GetCapture() == window) ReleaseCapture();
        [[fallthrough]];
    case WM_CAPTURECHANGED:
        bar->dragging = false;
        bar->pageDir = 0;
        KillTimer(window, largebar::kTimerPage);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_MOUSELEAVE:
        bar->hover = false;
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_MOUSEWHEEL:
        // Wheel messages carry screen coordinates, so both parameters go to the editing control
        // unchanged.
        if (bar->frame && bar->frame->View(bar->pane).hwnd)
            return SendMessageW(bar->frame->View(bar->pane).hwnd, message, wParam, lParam);
        return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}
