// The hex view window: placement over the pane's editor, reloading from the document, geometry,
// painting, scrolling, the caret and selection, the keyboard and the mouse. Editing, the clipboard and
// the commands are in HexEdit.cpp.
#include "large/HexView.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <unordered_map>
#include <utility>

#include "base/DarkMode.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "large/LargeParts.h"
#include "shell/Host.h"

namespace {

constexpr wchar_t kClassName[] = L"OrvaneHexView";

// The user's choice, per document id, to show it as hex. Lives for the process.
std::unordered_map<int, bool>& HexFlags() {
    // Created on first use and shared by all windows, so a document keeps its choice whichever
    // window or pane shows it.
    static std::unordered_map<int, bool> flags;
    return flags;
}

bool RegisterHexClass() {
    // The initializer runs once and its result is kept, so later views do not register again. A
    // class that already exists counts as success.
    static const bool registered = [] {
        WNDCLASSEXW wc{sizeof(wc)};
        // Needed for WM_LBUTTONDBLCLK, which the window procedure handles like a single press.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = HexView::StaticWndProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
        wc.lpszClassName = kClassName;
        return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

// Conversions of code pages that reject flags are made without them.
DWORD DecodeFlags(uint32_t codePage) { return IsNoFlagsCodePage(codePage) ? 0 : MB_ERR_INVALID_CHARS; }

// A choice made by the user wins in both directions. Without one, binary documents open as hex and
// others as text.
bool HexWanted(const Document* doc) {
    const int flag = HexView::HexFlagOf(doc->id);
    return flag < 0 ? doc->binary : flag == 1;
}

void DrawText(HDC dc, int x, int y, const std::wstring& text, COLORREF color) {
    SetTextColor(dc, color);
    TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF color) {
    // An empty or reversed box is skipped. Otherwise an opaque text call without text paints it in
    // the background colour, with no brush to create and delete.
    if (right <= left || bottom <= top) return;
    const RECT box{left, top, right, bottom};
    SetBkColor(dc, color);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &box, nullptr, 0, nullptr);
}

}  // namespace

// ---- Pure helpers ----

bool IsSingleByteEncoding(const Encoding& encoding) {
    // Editing relies on one byte per character at fixed offsets, which a byte order mark or a
    // Unicode encoding would break.
    if (encoding.bom || IsUnicodeCodePage(encoding.codePage)) return false;
    if (encoding.codePage == kCpLatin1) return true;
    CPINFO info{};
    // GetCPInfo fails for a code page the system does not know, which then counts as not
    // single-byte, so its documents cannot be edited here.
    return GetCPInfo(encoding.codePage, &info) && info.MaxCharSize == 1;
}

// Builds the text column's character for each byte value once per encoding, so painting only looks
// it up. 32 to 126 show as themselves and 160 upward as the code page decodes them. The rest are
// dots, so 0x41 gives "A" and 0x85 a dot even where the code page has a character for it.
HexGlyphs BuildHexGlyphs(const Encoding& encoding) {
    HexGlyphs glyphs{};
    const bool single = IsSingleByteEncoding(encoding);
    for (int b = 0; b < 256; ++b) {
        wchar_t glyph = L'.';
        if (b >= 32 && b <= 126) {
            glyph = static_cast<wchar_t>(b);
        } else if (b >= 160 && single) {
            if (encoding.codePage == kCpLatin1) {
                glyph = static_cast<wchar_t>(b);
            } else {
                const char byte = static_cast<char>(b);
                wchar_t out[4]{};
                // A byte that does not decode to exactly one unit, or decodes to one below 160,
                // keeps its dot.
                if (MultiByteToWideChar(encoding.codePage, DecodeFlags(encoding.codePage), &byte, 1, out, 4) == 1 &&
                    out[0] >= 160)
                    glyph = out[0];
            }
        }
        glyphs[b] = glyph;
    }
    return glyphs;
}

std::string Utf8OfUnit(wchar_t unit) {
    std::string out;
    AppendUtf8(out, unit);
    return out;
}

// Fine-grained wheels send parts of a notch, so the remainder is carried over in rest. With
// WHEEL_DELTA at 120, three deltas of 50 give 0, 0 and 1 and leave 30. Division and remainder both
// round toward zero, so scrolling the other way works alike.
int WheelNotches(int& rest, int delta) {
    const int total = rest + delta;
    rest = total % WHEEL_DELTA;
    return total / WHEEL_DELTA;
}

// ---- The views of a window ----

HexView::HexView(WindowHost* owner, int paneIndex) : frame(owner), pane(paneIndex), element(10, Tr(L"Hex view")) {}

HexView::~HexView() {
    if (hwnd) {
        // Cleared first, so that messages sent while the window is destroyed go to the default
        // procedure and not to an object being torn down.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        access::Detach(hwnd);
        DestroyWindow(hwnd);
        hwnd = nullptr;
    }
    if (font) DeleteObject(font);
}

// Three answers: -1 for no choice made, 1 for hex and 0 for text. HexWanted relies on -1 to fall
// back to the document's kind.
int HexView::HexFlagOf(int docId) {
    const auto found = HexFlags().find(docId);
    return found == HexFlags().end() ? -1 : found->second ? 1 : 0;
}

void HexView::ForgetFlagsForTests() { HexFlags().clear(); }

// Finds the pane's view and, with create set, makes a missing one. The window's HexPart owns the
// view, so callers must not delete the pointer. Null is an ordinary answer, for a bad pane index,
// no part, no view yet or a failed creation.
HexView* HexView::For(WindowHost* frame, int pane, bool create) {
    HexPart* part = HexPart::Of(frame);
    if (!part || pane < 0 || pane > 1) return nullptr;
    std::unique_ptr<HexView>& slot = part->views[pane];
    if (slot && !slot->hwnd) slot.reset();  // its window was destroyed without it
    if (slot) return slot.get();
    if (!create || !frame->Window() || !RegisterHexClass()) return nullptr;
    auto view = std::make_unique<HexView>(frame, pane);
    CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_VSCROLL | WS_TABSTOP, 0, 0, 0, 0,
                    frame->Window(), nullptr, GetModuleHandleW(nullptr), view.get());
    // StaticWndProc stores the handle in the view during creation, so the view is checked rather
    // than the return value.
    if (!view->hwnd) return nullptr;
    SetExplorerTheme(view->hwnd, CurrentTheme().dark);
    // Document changes are noticed by polling: the WM_TIMER handler reloads the view or places it
    // afresh.
    SetTimer(view->hwnd, kTimerPoll, kPollMs, nullptr);
    slot = std::move(view);
    return slot.get();
}

// Starts a document from the top in the hex column. The impossible change count and the empty
// encoding make sure that Reload does not take the new document for one already loaded.
void HexView::Show(Document* document) {
    topRow = caret = anchor = 0;
    textColumn = lowNibble = false;
    encoding = Encoding{kNoCodePage, false};
    doc = document;
    docId = document ? document->id : 0;
    cacheChange = loadedChange = -1;
    Reload();
}

// Decides for each pane whether hex view or editor is visible, and swaps them when that changed.
// It can be called again at any time: a view that already shows the right document is only fitted
// to the editor's rectangle.
void HexView::Place(WindowHost* frame) {
    if (!frame) return;
    for (int i = 0; i < 2; ++i) {
        EditorView& editor = frame->View(i);
        const bool inUse = i == 0 || frame->Split();
        Document* d = editor.doc;
        const bool show = inUse && d && editor.hwnd && frame->Mode() == UiMode::Expert && !d->largeFile && HexWanted(d);
        // show doubles as the create flag, so a pane that needs no hex view does not get a window
        // for it.
        HexView* view = For(frame, i, show);
        if (!view) continue;
        // Read before the windows are swapped, so the tests below compare with where the keyboard
        // was.
        const HWND focus = GetFocus();
        if (show) {
            const bool wasHidden = !view->Visible();
            // The id is compared as well as the pointer, because a new document may be allocated
            // at the address of a closed one.
            if (view->doc != d || view->docId != d->id) view->Show(d);
            const RECT r = frame->EditorRect(i);
            SetWindowPos(view->hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOACTIVATE | SWP_NOZORDER | SWP_SHOWWINDOW);
            ShowWindow(editor.hwnd, SW_HIDE);
            // The focus follows if the editor had it or if the view has just appeared in the
            // active pane. A view that was already showing does not pull it from elsewhere.
            if (focus == editor.hwnd || (wasHidden && i == frame->ActivePane())) SetFocus(view->hwnd);
        } else if (view->Visible()) {
            ShowWindow(view->hwnd, SW_HIDE);
            // The editor of a second pane that is not in use must not come back when its hex view
            // is hidden.
            if (inUse) {
                ShowWindow(editor.hwnd, SW_SHOWNA);
                if (focus == view->hwnd) SetFocus(editor.hwnd);
            }
        }
    }
}

bool HexView::Shown(WindowHost* frame) {
    HexView* view = frame ? For(frame, frame->ActivePane(), false) : nullptr;
    return view && view->Visible();
}

void HexView::Toggle(WindowHost* frame) {
    if (!frame) return;
    const int pane = frame->ActivePane();
    const Document* doc = frame->TabDoc(pane, frame->ActiveTab(pane));
    if (!doc) return;
    // Stores the opposite of what is visible now, not of the stored flag, so the first toggle
    // works for documents without one. The choice is kept even if Place cannot show the view in
    // the present mode.
    HexFlags()[doc->id] = !Shown(frame);
    Place(frame);
    if (Shown(frame)) SetFocus(For(frame, pane, false)->hwnd);
}

HWND HexView::WindowOf(WindowHost* frame, int pane) {
    HexView* view = For(frame, pane, false);
    return view && view->Visible() ? view->hwnd : nullptr;
}

// Reads the window's own style bit. IsWindowVisible would also be false while a parent is hidden,
// and the view would then wrongly seem switched off.
bool HexView::Visible() const { return hwnd && (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VISIBLE); }

// ---- Following the document ----

void HexView::Reload() {
    if (!doc) return;
    const bool newEditable = IsSingleByteEncoding(doc->encoding) && !doc->readOnly;
    // The timer calls this again and again, so an unchanged document must cost almost nothing.
    // Encoding and read-only state are compared too, since they decide about editing apart from
    // the change count.
    if (loadedChange == doc->changeCount && encoding == doc->encoding && newEditable == encodingEditable) return;
    encodingEditable = newEditable;
    if (!(encoding == doc->encoding)) {
        encoding = doc->encoding;
        glyphs = BuildHexGlyphs(encoding);
    }
    // Without its bytes the view could not map offsets to characters: it stays read-only then. So it
    // does when a character took other than one byte (one the code page cannot hold becomes "?", or
    // two for a character outside the Basic Multilingual Plane): byte offsets would no longer be
    // character offsets, and every edit after it would land on the wrong character.
    const bool encoded = doc->EncodedText(bytes);
    // Recorded even if the encoding failed, so the polls do not retry the same content each time.
    loadedChange = doc->changeCount;
    editable = newEditable && encoded && OneBytePerCharacter();
    // Has to follow the new value of editable, which MaxCaret uses. A shorter text may have left
    // the caret or the anchor beyond its end.
    caret = std::clamp<int64_t>(caret, 0, MaxCaret());
    anchor = std::clamp<int64_t>(anchor, 0, MaxCaret());
    UpdateScroll();
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
    UpdateStatus();
}

bool HexView::OneBytePerCharacter() const {
    HostLease lease(*doc);
    const EditorView& text = lease.View();
    const sptr_t characters = text.Call(SCI_COUNTCHARACTERS, 0, text.Call(SCI_GETLENGTH));
    return characters == static_cast<sptr_t>(bytes.size());
}

// An editable view has one more place after the last byte for appending: 16 bytes allow 0 to 16
// when editable and 0 to 15 when not. Empty data gives 0, so a clamp to this range is well formed.
int64_t HexView::MaxCaret() const {
    const int64_t size = static_cast<int64_t>(bytes.size());
    return std::max<int64_t>(0, editable ? size : size - 1);
}

// ---- Font and geometry ----

void HexView::ApplyFont() {
    // Runs again when the DPI changes, so the former font is released first.
    if (font) DeleteObject(font);
    font = nullptr;
    dpi = hwnd ? GetDpiForWindow(hwnd) : GetDpiForSystem();
    if (dpi == 0) dpi = 96;
    LOGFONTW lf{};
    // A negative height asks for the size of the characters without the internal leading. A
    // FontSize of 100 at 96 DPI gives -13.
    lf.lfHeight = -MulDiv(TheSettings.FontSize, static_cast<int>(dpi), 720);
    lf.lfWeight = FW_NORMAL;
    lf.lfQuality = CLEARTYPE_QUALITY;
    lf.lfCharSet = DEFAULT_CHARSET;
    const std::wstring face = MonospaceFace(TheSettings.FontFace.empty() ? std::wstring(L"Consolas") : TheSettings.FontFace);
    // The structure starts zeroed and the last unit is left alone, so a name cut to fit still ends
    // in a zero.
    wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    font = CreateFontIndirectW(&lf);
    HDC dc = GetDC(hwnd);
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE zero{};
    GetTextExtentPoint32W(dc, L"0", 1, &zero);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    // HitTest divides by the width, so it must not be 0 even if measuring fails.
    charWidth = std::max<int>(1, zero.cx);
    lineHeight = tm.tmHeight + Scaled(2);
}

// Counts whole rows between header and status line: 205 pixels at a line height of 20 make 10. It
// is at least 1, which keeps paging and scrolling moving in a tiny window.
int HexView::VisibleRows() const {
    RECT client{};
    if (hwnd) GetClientRect(hwnd, &client);
    const int space = client.bottom - HeaderHeight() - StatusHeight();
    return std::max(1, space / std::max(1, lineHeight));
}

int HexView::HexCellX(int column) const {
    // In character widths, cells start at 10 and are 3 apart, with one more as a gap after the
    // eighth: column 0 is at 10, 7 at 31, 8 at 35 and 15 at 56. The text column at 61 has to stay
    // clear of this, and Paint and HitTest use the same numbers.
    return Scaled(8) + (10 + 3 * column) * charWidth + (column >= 8 ? charWidth : 0);
}

HexView::Hit HexView::HitTest(int x, int y) const {
    const int header = HeaderHeight();
    const int left = Scaled(8);
    // A point above the rows counts as the top row, while one below gives a later row. So dragging
    // past the bottom scrolls through MoveCaret, and dragging above the header does not scroll.
    const int64_t row = topRow + (std::max(y, header) - header) / std::max(1, lineHeight);
    Hit hit;
    int column = 0;
    if (x < left + 61 * charWidth - charWidth / 2) {
        // Searching from the right finds the last cell that starts at or before the point, with
        // half a character of tolerance. A click in a gap thus falls to one of its neighbours, and
        // one on the offsets to column 0.
        for (int c = 15; c >= 0; --c) {
            if (x >= HexCellX(c) - charWidth / 2) {
                column = c;
                break;
            }
        }
    } else {
        hit.textColumn = true;
        column = std::clamp((x - left - 61 * charWidth) / charWidth, 0, 15);
    }
    // Clicks in the blank part of the last row or under it go to the last allowed place.
    hit.offset = std::clamp<int64_t>(row * 16 + column, 0, MaxCaret());
    return hit;
}

// hex and text hold fewer than 16 entries in the last row and none in a row that has only the
// end-of-data place, so callers must check the size before indexing.
HexView::Row HexView::RowAt(int64_t row) const {
    Row out;
    out.offset = Sprintf(L"%08llX", row * 16);
    const int64_t size = static_cast<int64_t>(bytes.size());
    for (int64_t j = row * 16; j < size && j < row * 16 + 16; ++j) {
        const uint8_t v = static_cast<uint8_t>(bytes[static_cast<size_t>(j)]);
        out.hex.push_back(Sprintf(L"%02X", v));
        out.text.push_back(glyphs[v]);
    }
    return out;
}

// ---- Caret, status and scrolling ----

void HexView::MoveCaret(int64_t offset, bool keepAnchor) {
    // Any offset may be passed, as it is limited here; the arrow keys rely on that at both ends of
    // the data.
    caret = std::clamp<int64_t>(offset, 0, MaxCaret());
    if (!keepAnchor) anchor = caret;
    // Moving away drops a half-typed byte, so the next hex digit sets the high half again.
    lowNibble = false;
    const int64_t row = caret / 16;
    const int rows = VisibleRows();
    // Scrolls no further than needed to show the caret's row: with 10 rows from topRow 0, going to
    // row 12 makes topRow 3.
    if (row < topRow) topRow = row;
    else if (row >= topRow + rows) topRow = row - rows + 1;
    UpdateScroll();
    Repaint();
    UpdateStatus();
}

std::wstring HexView::StatusText() const {
    std::wstring text;
    if (caret < static_cast<int64_t>(bytes.size())) {
        const uint8_t v = static_cast<uint8_t>(bytes[static_cast<size_t>(caret)]);
        text = Sprintf(Tr(L"Offset 0x%llX (%lld)    Byte 0x%02X = %u"), caret, caret, v, static_cast<unsigned>(v));
        if (!Substitute(v)) text += Sprintf(L" '%c'", glyphs[v]);
    } else {
        text = Sprintf(Tr(L"Offset 0x%llX (%lld)    end of data"), caret, caret);
    }
    if (anchor != caret) {
        const int64_t lo = std::min(anchor, caret), hi = std::max(anchor, caret);
        text += L"    " + Sprintf(Tr(L"%lld bytes selected"), hi - lo + 1);
    }
    return text;
}

std::wstring HexView::ModeText() const {
    if (editable) return textColumn ? Tr(L"typing edits characters (Tab: hex)") : Tr(L"typing edits hex digits (Tab: text)");
    if (!doc) return Format(L"read-only for {0} text", EncodingShortName(Encoding{kCpUtf8, false}));
    // The document's own read-only state is named before the encoding, in line with the notice
    // CanEdit gives.
    if (doc->readOnly) return Tr(L"read-only");
    return Format(L"read-only for {0} text", EncodingShortName(doc->encoding));
}

void HexView::UpdateStatus() {
    std::wstring text = StatusText();
    // Only a changed text is passed on to accessibility clients. The visible status line is built
    // anew by Paint and does not depend on lastStatus.
    if (text == lastStatus) return;
    lastStatus = std::move(text);
    if (hwnd) access::SetValueText(hwnd, lastStatus);
}

void HexView::UpdateScroll() {
    const int rows = VisibleRows();
    const int64_t lastRow = MaxCaret() / 16;
    // Callers may move topRow freely, since it is brought back into range here. With 100 rows and
    // 10 visible it ends at 99 - 10 + 1 = 90, so the last page is full.
    topRow = std::clamp<int64_t>(topRow, 0, std::max<int64_t>(0, lastRow - rows + 1));
    if (!hwnd) return;
    SCROLLINFO si{sizeof(si)};
    // SIF_DISABLENOSCROLL greys the bar out when everything fits. Hiding it would change the width
    // of the client area.
    si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = static_cast<int>(std::min<int64_t>(lastRow, INT_MAX));
    si.nPage = static_cast<UINT>(rows);
    si.nPos = static_cast<int>(std::min<int64_t>(topRow, INT_MAX));
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

void HexView::Wheel(int delta) {
    const int notches = WheelNotches(wheelRest, delta);
    UINT lines = 3;
    if (!SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) lines = 3;
    // The system setting can ask for a whole page per notch instead of a number of lines.
    const int64_t perNotch = lines == WHEEL_PAGESCROLL ? VisibleRows() : static_cast<int64_t>(lines);
    // A positive delta means the wheel was turned away from the user, which scrolls up. At 3 lines
    // per notch, a delta of -240 adds 6 to topRow.
    topRow -= perNotch * notches;
    UpdateScroll();
    Repaint();
}

void HexView::OnVScroll(int code) {
    const int rows = VisibleRows();
    switch (code) {
        case SB_LINEUP: topRow -= 1; break;
        case SB_LINEDOWN: topRow += 1; break;
        case SB_PAGEUP: topRow -= rows; break;
        case SB_PAGEDOWN: topRow += rows; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: {
            // The message itself carries only 16 bits of the thumb position, too few for long
            // data, so the full value is asked for.
            SCROLLINFO si{sizeof(si)};
            si.fMask = SIF_TRACKPOS;
            GetScrollInfo(hwnd, SB_VERT, &si);
            topRow = si.nTrackPos;
            break;
        }
        case SB_TOP: topRow = 0; break;
        // This overshoots on purpose of the clamp in UpdateScroll, which turns it into the start
        // of the last full page.
        case SB_BOTTOM: topRow = MaxCaret() / 16; break;
        default: return;
    }
    UpdateScroll();
    Repaint();
}

void HexView::Repaint() {
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
}

// ---- Painting ----

void HexView::Paint(HDC target) {
    RECT client{};
    GetClientRect(hwnd, &client);
    const int width = std::max<int>(1, client.right), height = std::max<int>(1, client.bottom);
    // Everything is drawn into a bitmap and copied to the window in one step, so a repaint does
    // not flicker.
    HDC dc = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateCompatibleBitmap(target, width, height);
    const HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    const HGDIOBJ oldFont = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    // Text is drawn over the filled boxes without a background of its own, or it would cover
    // selection and caret.
    SetBkMode(dc, TRANSPARENT);

    const Theme& theme = CurrentTheme();
    const int cw = charWidth, lh = lineHeight, left = Scaled(8);
    const int header = HeaderHeight();
    const int statusTop = std::max(header, height - StatusHeight());
    const COLORREF dim = theme.LineNumberFore;

    Fill(dc, 0, 0, width, height, theme.EditorBack);
    Fill(dc, 0, 0, width, header, theme.LineNumberBack);
    Fill(dc, 0, header, left + 9 * cw, statusTop, theme.LineNumberBack);

    const int headerY = Scaled(1) + (header - lh) / 2;
    DrawText(dc, left, headerY, Tr(L"Offset"), dim);
    for (int c = 0; c < 16; ++c) DrawText(dc, HexCellX(c), headerY, Sprintf(L"%02X", c), dim);
    DrawText(dc, left + 61 * cw, headerY, Tr(L"Text"), dim);

    const int64_t lo = std::min(anchor, caret), hi = std::max(anchor, caret);
    const int64_t size = static_cast<int64_t>(bytes.size());
    const int64_t maxCaret = MaxCaret();
    const bool focused = GetFocus() == hwnd;
    const COLORREF caretColor = focused ? theme.Accent : dim;
    const bool selTextColor = theme.SelectionText != kNoColor;
    // One row more than fits whole is drawn, so a partial row at the bottom is not left blank.
    for (int r = 0; r <= VisibleRows(); ++r) {
        const int64_t row = topRow + r;
        const int y = header + r * lh;
        if (row > maxCaret / 16 || y >= statusTop) break;
        const Row shown = RowAt(row);
        DrawText(dc, left, y, shown.offset, dim);
        for (int c = 0; c < 16; ++c) {
            const int64_t j = row * 16 + c;
            if (j > maxCaret) break;
            const int hx = HexCellX(c);
            const int tx = left + (61 + c) * cw;
            // The place after the last byte can be an end of the selection but holds no byte, so
            // it is not highlighted.
            const bool selected = lo != hi && j >= lo && j <= hi && j < size;
            if (selected) {
                // Half a character on each side makes the box as wide as the step between cells,
                // so neighbours join into one band. The cell before the middle gap also covers
                // that gap.
                Fill(dc, hx - cw / 2, y, hx + 2 * cw + cw / 2 + (c == 7 ? cw : 0), y + lh, theme.Selection);
                Fill(dc, tx, y, tx + cw, y + lh, theme.Selection);
            }
            if (j == caret) {
                const COLORREF box = BlendColor(theme.EditorBack, caretColor, 35);
                // While the second digit is awaited, the mark covers only the low digit of the
                // cell.
                const int hexLeft = !textColumn && lowNibble ? hx + cw - 1 : hx - 1;
                const int hexRight = !textColumn && lowNibble ? hx + 2 * cw : hx + 2 * cw + 1;
                const int bar = Scaled(2);
                // The column that takes the typing gets the full box, and the same byte in the
                // other column only a bar under it.
                if (textColumn) {
                    Fill(dc, tx, y, tx + cw, y + lh, box);
                    Fill(dc, hexLeft, y + lh - bar, hexRight, y + lh, caretColor);
                } else {
                    Fill(dc, hexLeft, y, hexRight, y + lh, box);
                    Fill(dc, tx, y + lh - bar, tx + cw, y + lh, caretColor);
                }
            }
            // The end-of-data place can carry the caret but has no byte, so this test also keeps
            // the read below within the data.
            if (c < static_cast<int>(shown.hex.size())) {
                const uint8_t v = static_cast<uint8_t>(bytes[static_cast<size_t>(j)]);
                const COLORREF hexColor = selected && selTextColor ? theme.SelectionText
                                          : v == 0                 ? dim
                                                                   : theme.EditorFore;
                DrawText(dc, hx, y, shown.hex[c], hexColor);
                const COLORREF glyphColor = Substitute(v)               ? dim
                                            : selected && selTextColor ? theme.SelectionText
                                                                       : theme.EditorFore;
                DrawText(dc, tx, y, std::wstring(1, shown.text[c]), glyphColor);
            }
        }
    }

    Fill(dc, left + 60 * cw - 1, header, left + 60 * cw, statusTop, theme.IndentGuide);
    // Drawn after the rows, so it covers the part of the last row that reaches into the status
    // line.
    Fill(dc, 0, statusTop, width, height, theme.LineNumberBack);
    const std::wstring status = StatusText() + L"    " + Format(L"{0} bytes", FormatNumber(size)) + L"    " + ModeText();
    DrawText(dc, left, statusTop + (StatusHeight() - lh) / 2 + Scaled(1), status, dim);

    BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    // The former objects go back in first, because GDI does not delete a bitmap that is still
    // selected.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// ---- Keyboard, mouse and the window procedure ----

bool HexView::OnKeyDown(WPARAM key) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    // Caret 37 gives row start 32. End then aims at 47, and MoveCaret shortens that in a partial
    // last row.
    const int64_t rowStart = caret / 16 * 16;
    switch (key) {
        case VK_LEFT: MoveCaret(caret - 1, shift); break;
        case VK_RIGHT: MoveCaret(caret + 1, shift); break;
        case VK_UP: MoveCaret(caret - 16, shift); break;
        case VK_DOWN: MoveCaret(caret + 16, shift); break;
        case VK_HOME: MoveCaret(ctrl ? 0 : rowStart, shift); break;
        case VK_END: MoveCaret(ctrl ? MaxCaret() : rowStart + 15, shift); break;
        case VK_PRIOR:
        case VK_NEXT: {
            const int64_t rows = VisibleRows() * (key == VK_PRIOR ? -1 : 1);
            // The page is scrolled before the caret moves by the same number of rows, so the caret
            // keeps its place on the screen except near the ends.
            topRow += rows;
            UpdateScroll();
            MoveCaret(caret + 16 * rows, shift);
            break;
        }
        case VK_TAB:
            textColumn = !textColumn;
            lowNibble = false;
            Repaint();
            UpdateStatus();
            break;
        case VK_ESCAPE:
            SetFocus(hwnd);
            MoveCaret(caret, false);
            break;
        case VK_BACK: DeleteKey(true); break;
        case VK_DELETE: DeleteKey(false); break;
        default: return false;
    }
    return true;
}

LRESULT HexView::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: ApplyFont(); return 0;
        case WM_SIZE:
            UpdateScroll();
            Repaint();
            return 0;
        // Claims the background as erased. Paint covers the whole client area, and erasing first
        // would flicker.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            Paint(dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_SETFOCUS:
            if (frame) frame->FocusPane(pane);
            Repaint();
            return 0;
        case WM_KILLFOCUS: Repaint(); return 0;
        // Keeps dialog-style keyboard handling from taking Tab, the arrows and other keys that
        // this view uses itself.
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
        case WM_KEYDOWN:
            if (OnKeyDown(wParam)) return 0;
            break;
        case WM_CHAR:
            // Tab, Backspace and Escape also arrive as characters up to 31 but were dealt with as
            // keys. With Ctrl down nothing is typed, so shortcuts do not change bytes.
            if (wParam > 31 && GetKeyState(VK_CONTROL) >= 0) TypeChar(static_cast<wchar_t>(wParam));
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            SetFocus(hwnd);
            const Hit hit = HitTest(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            textColumn = hit.textColumn;
            MoveCaret(hit.offset, (wParam & MK_SHIFT) != 0);
            dragging = true;
            // Capture keeps the mouse messages coming when a drag leaves the window.
            SetCapture(hwnd);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (dragging) {
                const Hit hit = HitTest(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
                // Moves within the same cell are ignored, which saves repaints. The anchor stays
                // where the button went down.
                if (hit.offset != caret) MoveCaret(hit.offset, true);
            }
            return 0;
        case WM_LBUTTONUP:
            if (dragging) {
                dragging = false;
                ReleaseCapture();
            }
            return 0;
        // If another window takes the capture, no button-up may arrive, and later mouse moves
        // would go on extending the selection.
        case WM_CAPTURECHANGED: dragging = false; return 0;
        case WM_CONTEXTMENU: ContextMenu(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
        case WM_MOUSEWHEEL: Wheel(GET_WHEEL_DELTA_WPARAM(wParam)); return 0;
        case WM_VSCROLL: OnVScroll(LOWORD(wParam)); return 0;
        case WM_TIMER:
            // A hidden view does no work. Show or the first poll after it reappears brings it up
            // to date.
            if (wParam != kTimerPoll || !Visible()) return 0;
            // A pane that no longer shows the document (its tab closed) is placed afresh first.
            if (frame && frame->View(pane).doc != doc) Place(frame);
            else Reload();
            return 0;
        case WM_DPICHANGED_AFTERPARENT:
            ApplyFont();
            UpdateScroll();
            Repaint();
            return 0;
        case WM_GETOBJECT:
            // A result of 0 means the request was not answered here, so it goes on to the default
            // procedure.
            if (LRESULT r = access::OnGetObject(hwnd, wParam, lParam, &element)) return r;
            break;
        default: break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK HexView::StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The first point at which the view pointer is at hand. The handle is stored here so that
    // WM_CREATE, handled before CreateWindowExW returns, can already measure the font with it.
    if (message == WM_NCCREATE) {
        auto* view = static_cast<HexView*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        view->hwnd = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    }
    auto* view = reinterpret_cast<HexView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages that come before the pointer is stored or after it is cleared get the default
    // handling.
    if (!view) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // Destroyed with its parent, before its part let it go: the part drops it at the next look.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        access::Detach(window);
        // A null handle tells For to drop the view and its destructor not to destroy the window a
        // second time.
        view->hwnd = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return view->WndProc(message, wParam, lParam);
}
