// The review of a proposal: the bar above the compare view with Claude's summary, a hint and the
// Accept, Reject and Next Difference buttons; accepting and rejecting; the review's keys and Esc.
#include <windows.h>
#include <commctrl.h>
#include <scintilla/Scintilla.h>

#include <algorithm>
#include <map>

#include "ai/Ai.h"
#include "base/DarkMode.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "markdown/Preview.h"
#include "shell/App.h"
#include "shell/Host.h"
#include "text/Compare.h"

namespace {

constexpr int kSummaryId = 100, kHintId = 101, kAcceptId = 102, kRejectId = 103, kNextId = 104;

// When set, it replaces the GDI measuring, and g_measureDpi replaces the window's DPI, so Layout
// can be worked out without a bar.
ReviewTextMeasure g_measure = nullptr;
int g_measureDpi = 0;

bool IsOpen(const Document* doc, int id) { return doc && doc->StillOpen(id); }

// One brush per colour, kept for the life of the process.
HBRUSH BrushFor(COLORREF colour) {
    static std::map<COLORREF, HBRUSH> brushes;
    // A new colour starts as a null entry. If creating the brush fails, the entry stays null and
    // the next call tries again.
    HBRUSH& brush = brushes[colour];
    if (!brush) brush = CreateSolidBrush(colour);
    return brush;
}

WindowHost* WindowOfBar(HWND bar) { return reinterpret_cast<WindowHost*>(GetWindowLongPtrW(bar, GWLP_USERDATA)); }

// The DPI set for tests wins, then the bar's own, then the system's; 96 is the last resort, so the
// result is never zero.
int BarDpi(HWND bar) {
    if (g_measureDpi) return g_measureDpi;
    UINT dpi = bar ? GetDpiForWindow(bar) : 0;
    if (!dpi) dpi = GetDpiForSystem();
    return dpi ? static_cast<int>(dpi) : 96;
}

// The width of one line, or the height of the text broken into lines of wrapWidth.
int Measure(HWND bar, const std::wstring& text, int dpi, int wrapWidth) {
    // wrapWidth also chooses the meaning of the result: 0 asks for a width, a positive value for a
    // height.
    if (g_measure) return g_measure(text, dpi, wrapWidth);
    HDC dc = GetDC(bar);
    HGDIOBJ old = SelectObject(dc, UiFont(static_cast<UINT>(dpi)));
    RECT r{0, 0, wrapWidth > 0 ? wrapWidth : 0, 0};
    const UINT flags = DT_CALCRECT | DT_NOPREFIX | (wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
    // A space stands in for empty text, so an empty summary or hint still measures one line high.
    DrawTextW(dc, text.empty() ? L" " : text.c_str(), -1, &r, flags);
    SelectObject(dc, old);
    ReleaseDC(bar, dc);
    return wrapWidth > 0 ? static_cast<int>(r.bottom - r.top) : static_cast<int>(r.right - r.left);
}

// Reads the button's actual caption, up to 127 characters, and falls back to the translation when
// the button doesn't exist, as in a layout without a bar.
std::wstring LabelOf(HWND button, const wchar_t* english) {
    if (button) {
        wchar_t text[128]{};
        GetWindowTextW(button, text, 128);
        return text;
    }
    return Tr(english);
}

// Keeps review->remembered at the button that last had the focus. The subclass holds a plain
// pointer to the ReviewBar, which must therefore stay at its address for as long as the buttons
// live.
LRESULT CALLBACK ReviewButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                  DWORD_PTR data) {
    ReviewBar* review = reinterpret_cast<ReviewBar*>(data);
    switch (message) {
        case WM_SETFOCUS: review->remembered = button; break;
        case WM_KILLFOCUS: {
            HWND to = reinterpret_cast<HWND>(wParam);
            HWND bar = GetParent(button);
            // Forgets the button only when the focus moves to another part of the same window,
            // such as an editor. When it goes to another program (to is null) or to a window
            // outside this one, the button stays remembered.
            if (to && to != bar && !IsChild(bar, to) && IsChild(GetParent(bar), to)) review->remembered = nullptr;
            break;
        }
        case WM_NCDESTROY: RemoveWindowSubclass(button, ReviewButtonProc, id); break;
    }
    return DefSubclassProc(button, message, wParam, lParam);
}

LRESULT CALLBACK ReviewBarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(bar, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    WindowHost* window = WindowOfBar(bar);
    // Until WM_NCCREATE has stored the host there is nothing to draw or command with, so such
    // messages get the default handling.
    if (!window) return DefWindowProcW(bar, message, wParam, lParam);
    const Theme& theme = CurrentTheme();
    switch (message) {
        case WM_ERASEBKGND: {
            RECT client{};
            GetClientRect(bar, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, BrushFor(theme.WindowBack));
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(bar, &ps);
            RECT client{};
            GetClientRect(bar, &client);
            // The border takes the lowest pixel row, for which Layout adds 1 to the height.
            RECT line{client.left, client.bottom - 1, client.right, client.bottom};
            FillRect(dc, &line, BrushFor(theme.Border));
            EndPaint(bar, &ps);
            return 0;
        }
        case WM_COMMAND:
            // A high word of 0 is a button click (BN_CLICKED). AiPreTranslate sends the same form
            // for Enter, so both ways run the same command.
            if (HIWORD(wParam) == 0) {
                switch (LOWORD(wParam)) {
                    case kAcceptId: AcceptProposal(window); break;
                    case kRejectId: RejectProposal(window); break;
                    case kNextId: GoToDifference(window, false); break;
                }
            }
            return 0;
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORSTATIC: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            const bool hint = GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == kHintId;
            SetTextColor(dc, hint ? theme.DimText : theme.WindowText);
            SetBkColor(dc, theme.WindowBack);
            // Windows paints with the returned brush after this call and doesn't delete it, which
            // is why it comes from the lasting cache and not from a new brush each time.
            return reinterpret_cast<LRESULT>(BrushFor(theme.WindowBack));
        }
        case WM_DPICHANGED_BEFOREPARENT:
        case WM_DPICHANGED_AFTERPARENT:
            if (AiState* state = ext::AiStateOf(window)) ReviewBar::ApplyFonts(state->review);
            return 0;
    }
    return DefWindowProcW(bar, message, wParam, lParam);
}

// Windows hides focus rectangles until the keyboard is used. The keys handled in AiPreTranslate
// bypass the dialog code that would show them, so it is done by hand.
void ShowFocusRects(HWND bar) { SendMessageW(bar, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0); }

// IsChild is false for the window itself, hence the separate comparison.
bool Inside(HWND outer, HWND window) { return outer && window && (outer == window || IsChild(outer, window)); }

}  // namespace

// Passing null brings back both the GDI measuring and the real DPI.
void SetReviewMeasureForTests(ReviewTextMeasure measure, int dpi) {
    g_measure = measure;
    g_measureDpi = measure ? dpi : 0;
}

void ReviewBar::Create(WindowHost* window, ReviewBar& review) {
    static bool registered = false;
    // The class is registered once per process; after a failure the flag stays false and the next
    // bar tries again.
    if (!registered) {
        WNDCLASSEXW wc{sizeof(wc)};
        wc.lpfnWndProc = ReviewBarProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = L"OrvaneReviewBar";
        registered = RegisterClassExW(&wc) != 0;
    }
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // Made without WS_VISIBLE and with no size, so the bar stays unseen until it is placed and
    // shown. The last argument is the host that ReviewBarProc stores in WM_NCCREATE.
    review.bar = CreateWindowExW(WS_EX_CONTROLPARENT, L"OrvaneReviewBar", Tr(L"Review changes"),
                                 WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, window->Window(), nullptr,
                                 instance, window);
    if (!review.bar) return;
    auto child = [&](const wchar_t* cls, const std::wstring& text, DWORD style, int id) {
        // For a child window the menu parameter carries the control id, which comes back in
        // WM_COMMAND and from GetDlgCtrlID.
        return CreateWindowExW(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, review.bar,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    };
    review.summaryLine = child(L"Static", std::wstring(), SS_NOPREFIX, kSummaryId);
    review.hintLine = child(L"Static", std::wstring(), SS_NOPREFIX, kHintId);
    review.acceptButton = child(L"Button", Tr(L"Accept"), WS_TABSTOP, kAcceptId);
    review.rejectButton = child(L"Button", Tr(L"Reject"), WS_TABSTOP, kRejectId);
    review.nextButton = child(L"Button", Tr(L"Next Difference"), WS_TABSTOP, kNextId);
    for (HWND button : {review.acceptButton, review.rejectButton, review.nextButton})
        if (button) SetWindowSubclass(button, ReviewButtonProc, 1, reinterpret_cast<DWORD_PTR>(&review));
    ApplyFonts(review);
    EnumChildWindows(review.bar, ThemeChildProc, CurrentTheme().dark ? 1 : 0);
}

void ReviewBar::ApplyFonts(ReviewBar& review) {
    HFONT font = UiFont(static_cast<UINT>(BarDpi(review.bar)));
    for (HWND child : {review.summaryLine, review.hintLine, review.acceptButton, review.rejectButton, review.nextButton})
        if (child) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

// Only computes rectangles and the height; it moves nothing. In a wide bar the text stands left of
// the buttons, in a narrow one above them. The design sizes are for 96 DPI and are scaled by s.
ReviewBarLayout ReviewBar::Layout(const ReviewBar& review, int width) {
    const int dpi = BarDpi(review.bar);
    auto s = [dpi](int x) { return MulDiv(x, dpi, 96); };
    const int pad = s(6), gap = s(8), buttonHeight = s(26);
    auto buttonWidth = [&](HWND button, const wchar_t* english) {
        return std::max(s(76), s(24) + Measure(review.bar, LabelOf(button, english), dpi, 0));
    };
    const int wA = buttonWidth(review.acceptButton, L"Accept");
    const int wR = buttonWidth(review.rejectButton, L"Reject");
    const int wN = buttonWidth(review.nextButton, L"Next Difference");
    const int buttons = wA + gap + wR + gap + wN;
    // At 96 DPI with buttons 76, 76 and 124 wide, buttons is 292 and the limit is 300 + 12 + 292 +
    // 8 = 612: a bar 611 wide puts the buttons below the text.
    const bool narrow = width < s(300) + 2 * pad + buttons + gap;
    // The lower bound keeps the width positive even in a tiny window; at 0 Measure would return a
    // width where the lines below need a height.
    const int textWidth = std::max(s(60), narrow ? width - 2 * pad : width - 2 * pad - buttons - gap);

    const int lineHeight = Measure(review.bar, L"X", dpi, textWidth);
    const int summaryHeight =
        std::clamp(Measure(review.bar, review.summary, dpi, textWidth), lineHeight, 3 * lineHeight);
    const int hintHeight = Measure(review.bar, review.hint, dpi, textWidth);
    const int block = summaryHeight + s(2) + hintHeight;

    ReviewBarLayout out;
    int textTop, buttonTop;
    if (narrow) {
        textTop = pad;
        buttonTop = 2 * pad + block;
        // Three pads: above the text, between text and buttons, and below the buttons. At 96 DPI a
        // block of 32 gives 32 + 26 + 18 + 1 = 77.
        out.height = block + buttonHeight + 3 * pad + 1;
    } else {
        // The taller of text and buttons sets the height and the other is centred on it: a block
        // of 32 puts the text at 6 and the 26 high buttons at 9.
        const int m = std::max(block, buttonHeight);
        textTop = pad + (m - block) / 2;
        buttonTop = pad + (m - buttonHeight) / 2;
        out.height = 2 * pad + m + 1;
    }
    out.summary = {pad, textTop, pad + textWidth, textTop + summaryHeight};
    const int hintTop = textTop + summaryHeight + s(2);
    out.hint = {pad, hintTop, pad + textWidth, hintTop + hintHeight};
    // The buttons are placed from the right edge inwards. At width 800 with the widths above, Next
    // spans 670 to 794, Reject 586 to 662 and Accept 502 to 578, which leaves the gap of 8 after
    // text ending at 494.
    const int nextRight = width - pad;
    out.next = {nextRight - wN, buttonTop, nextRight, buttonTop + buttonHeight};
    const int rejectRight = out.next.left - gap;
    out.reject = {rejectRight - wR, buttonTop, rejectRight, buttonTop + buttonHeight};
    const int acceptRight = out.reject.left - gap;
    out.accept = {acceptRight - wA, buttonTop, acceptRight, buttonTop + buttonHeight};
    return out;
}

// Finds the one stretch that differs by stripping the common start (j bytes) and the common end (k
// bytes). "abcXdef" against "abcYYdef" gives j = 3 and k = 3, so 1 byte at 3 is replaced by "YY".
// Equal texts give length 0 and empty text, which AcceptProposal tests for.
Replacement ChangedMiddle(std::string_view before, std::string_view after) {
    // True for a UTF-8 continuation byte (10xxxxxx). A cut before one would split a character: é
    // (C3 A9) and è (C3 A8) share their first byte, so j steps back from 1 to 0 and the whole
    // character is replaced.
    auto continuation = [](std::string_view s, size_t at) {
        return at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80;
    };
    const size_t n = before.size(), p = after.size(), shorter = std::min(n, p);
    size_t j = 0;
    while (j < shorter && before[j] == after[j]) ++j;
    while (j > 0 && (continuation(before, j) || continuation(after, j))) --j;
    // The end may use only bytes the start hasn't taken. For "aa" against "aaa" j is 2 and k stays
    // 0, which inserts one "a" at 2; without that bound the two would overlap and the length would
    // underflow.
    size_t k = 0;
    while (k < shorter - j && before[n - 1 - k] == after[p - 1 - k]) ++k;
    while (k > 0 && (continuation(before, n - k) || continuation(after, p - k))) --k;
    return Replacement{j, n - k - j, std::string(after.substr(j, p - k - j))};
}

// Lifts the lock in the document's own flags and in the editing control. A target closed in the
// meantime is left alone.
void UnlockReviewTarget(const ReviewBar& review) {
    if (!IsOpen(review.target, review.targetId)) return;
    review.target->locked = false;
    review.target->readOnly = false;
    review.target->SetSciReadOnly(false);
    TheApp.RefreshDoc(review.target);
}

void EndAiReview(WindowHost* window) {
    AiState* state = ext::AiStateOf(window);
    if (!state || !state->review.pending) return;
    ReviewBar& review = state->review;
    // Cleared before anything else, so a call that comes back here from the steps below returns at
    // once.
    review.pending = false;
    review.remembered = nullptr;
    for (int pane = 0; pane < 2; ++pane) ShowHiddenCharacters(window->View(pane).hwnd, false);
    UnlockReviewTarget(review);
    if (review.bar) ShowWindow(review.bar, SW_HIDE);
    // After the bar is hidden, so that the layout is worked out without it.
    window->Layout();
    window->UpdateToolBar();
}

// Takes the proposal over in a fixed order: copy its text, end the review, then edit the target.
// If either document has been closed, the review just ends and no text changes.
void AcceptProposal(WindowHost* window) {
    AiState* state = ext::AiStateOf(window);
    if (!state || !state->review.pending) return;
    ReviewBar& review = state->review;
    Document* target = review.target;
    const int targetId = review.targetId;
    std::string proposed;
    const bool proposedOpen = IsOpen(review.proposed, review.proposedId);
    // Copied now because closing the comparison can close the proposed document too.
    if (proposedOpen) proposed = review.proposed->Utf8Text();
    // A review always ends here, also one whose comparison went some other way.
    auto endReview = [&] {
        CloseComparison(window, 0);
        // The state is looked up again, since closing the comparison may have ended the review
        // already.
        if (AiState* still = ext::AiStateOf(window); still && still->review.pending) EndAiReview(window);
    };
    if (!proposedOpen || !IsOpen(target, targetId)) {
        endReview();
        return;
    }
    // Must come before the edit: ending the review unlocks the target, and a read-only editing
    // control would refuse the replacement.
    endReview();
    // Closing the comparison may have closed the target as well, so the earlier check no longer
    // holds.
    if (!IsOpen(target, targetId)) return;
    window->ActivateDoc(target);
    EditorView& view = window->ActiveView();
    if (view.doc != target) {
        // The comparison took the proposed document with it: keep what the user accepted in a new one.
        Document* kept = TheApp.NewUntitled();
        kept->SetTextNoUndo(proposed);
        // Line ends, encoding and language follow the target, so the new document matches the one
        // the proposal was made for.
        kept->eolMode = target->eolMode;
        kept->encoding = target->encoding;
        kept->language = target->language;
        window->ShowDoc(kept, true, window->ActivePane(), true);
        window->Notify(Tr(L"The document isn't shown here, so the proposed text is in a new document."), 10000);
        return;
    }
    const std::string current = target->Utf8Text();
    // Replacing only the part that differs leaves the text around it untouched, along with what
    // the control attaches to it, such as markers and folds.
    const Replacement change = ChangedMiddle(current, proposed);
    if (change.length == 0 && change.text.empty()) {
        window->Notify(Tr(L"The proposal is the same as the document, so nothing changed."), 5000);
        return;
    }
    // A replacement is a deletion and an insertion; the group lets one Undo take back both.
    view.Call(SCI_BEGINUNDOACTION);
    // Positions are bytes, so the offsets found in the UTF-8 text are used in the control as they
    // are.
    view.Call(SCI_SETTARGETRANGE, change.start, static_cast<sptr_t>(change.start + change.length));
    view.Call(SCI_REPLACETARGET, change.text.size(), reinterpret_cast<sptr_t>(change.text.data()));
    view.Call(SCI_ENDUNDOACTION);
    const sptr_t caret = static_cast<sptr_t>(change.start + change.text.size());
    view.Call(SCI_SETSEL, static_cast<uptr_t>(caret), caret);
    view.Call(SCI_SCROLLCARET);
    if (view.hwnd) SetFocus(view.hwnd);
    window->Notify(Tr(L"The changes are in the document."), 5000);
}

// The target's text isn't edited during a review, so there is nothing to restore: closing the
// comparison and unlocking the target is enough.
void RejectProposal(WindowHost* window) {
    AiState* state = ext::AiStateOf(window);
    if (!state || !state->review.pending) return;
    CloseComparison(window, 0);
    if (state->review.pending) EndAiReview(window);
    window->Notify(Tr(L"The changes were rejected."), 5000);
}

namespace ext {

// Sees key presses before they are dispatched. True means the key is used up, false lets it go on
// to the other handlers. Combinations with Ctrl or Alt are passed on.
bool AiPreTranslate(const MSG& msg) {
    if (msg.message != WM_KEYDOWN) return false;
    WindowHost* window = host::Of(msg.hwnd);
    AiState* state = window ? AiStateOf(window) : nullptr;
    if (!state) return false;
    if ((GetKeyState(VK_CONTROL) & 0x8000) || (GetKeyState(VK_MENU) & 0x8000)) return false;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const WPARAM key = msg.wParam;
    HWND editors[2] = {window->View(0).hwnd, window->View(1).hwnd};

    // While a job runs, Esc stops it from an editor or the preview pane. Anywhere else it is
    // passed on, and this branch returns before the review's own use of Esc below.
    if (state->job && key == VK_ESCAPE && !shift) {
        for (int pane = 0; pane < 2; ++pane) {
            if (!editors[pane] || msg.hwnd != editors[pane]) continue;
            const EditorView& view = window->View(pane);
            // An open completion list or call tip gets Esc first; it takes a second press to stop
            // the job.
            if (view.Call(SCI_AUTOCACTIVE) || view.Call(SCI_CALLTIPACTIVE)) return false;
            StopJob(window, *state);
            return true;
        }
        if (Preview* preview = preview::For(window, false); preview && Inside(preview->paneWindow, msg.hwnd)) {
            StopJob(window, *state);
            return true;
        }
        return false;
    }

    ReviewBar& review = state->review;
    if (!review.pending) return false;
    if (key == VK_F6) {
        HWND places[3] = {review.nextButton, editors[0], editors[1]};
        HWND focus = GetFocus();
        // Index 0 is the Next button and also stands for a focus that is in neither editor, so F6
        // from there goes to the first pane.
        int current = focus && focus == editors[0] ? 1 : focus && focus == editors[1] ? 2 : 0;
        // Adding 2 is a step back without a negative remainder: Shift+F6 from 0 gives 2, the
        // second pane, and F6 from 2 gives 0.
        const int next = (current + (shift ? 2 : 1)) % 3;
        if (next == 0 && review.bar) ShowFocusRects(review.bar);
        if (places[next]) SetFocus(places[next]);
        return true;
    }
    if (key == VK_F7 && window->Mode() == UiMode::Simple) {
        CompareCommand(window, shift ? 1285 : 1284);
        return true;
    }
    HWND buttons[3] = {review.acceptButton, review.rejectButton, review.nextButton};
    int at = -1;
    for (int i = 0; i < 3; ++i)
        if (buttons[i] && msg.hwnd == buttons[i]) at = i;
    // The keys below belong to the bar's three buttons; in an editor they keep their usual
    // meaning.
    if (at < 0) return false;
    switch (key) {
        case VK_TAB: {
            ShowFocusRects(review.bar);
            // The tab order runs first pane, Accept, Reject, Next, second pane. Shift+Tab on
            // Accept goes to the first pane and Tab on Next to the second.
            if (shift)
                SetFocus(at == 0 ? editors[0] : buttons[at - 1]);
            else
                SetFocus(at == 2 ? editors[1] : buttons[at + 1]);
            return true;
        }
        case VK_RETURN:
            SendMessageW(review.bar, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(buttons[at]), 0),
                         reinterpret_cast<LPARAM>(buttons[at]));
            return true;
        case VK_ESCAPE:
            // Esc on a button only returns the focus to the second pane; the review stays open.
            if (editors[1]) SetFocus(editors[1]);
            return true;
        case VK_SPACE:
            // Dispatched here so that the button itself handles Space, and reported as used so
            // that no later handler acts on the same key.
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            return true;
    }
    return false;
}

}  // namespace ext
