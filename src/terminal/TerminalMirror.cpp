// The Terminal panel's mirror of its screen: the changed lines copied into the read-only document,
// palette entries as styles, the caret on the terminal cursor, and copying across wrapped lines.
#include <scintilla/Scintilla.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/Settings.h"
#include "base/Theme.h"
#include "terminal/Terminal.h"

namespace {

// The basic colours 0-15 as 0xRRGGBB, for light and dark themes.
constexpr uint32_t kLightBasic[16] = {0x000000, 0xCD3131, 0x107C10, 0x949800, 0x0451A5, 0xBC05BC, 0x0598BC, 0x555555,
                                      0x666666, 0xCD3131, 0x14A014, 0xB5BA00, 0x0451A5, 0xBC05BC, 0x0598BC, 0x3A3A3A};
constexpr uint32_t kDarkBasic[16] = {0x0C0C0C, 0xC50F1F, 0x13A10E, 0xC19C00, 0x0037DA, 0x881798, 0x3A96DD, 0xCCCCCC,
                                     0x767676, 0xE74856, 0x16C60C, 0xF9F1A5, 0x3B78FF, 0xB4009E, 0x61D6D6, 0xF2F2F2};

// COLORREF keeps red in its lowest byte, so the order is turned round: 0x0451A5 becomes 0xA55104.
COLORREF FromRgb(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Scintilla reserves styles 32 to 39 for itself, so palette entry 31 keeps its number and entry 32
// becomes style 40. A style is one byte, which makes 247 the highest index that fits.
// MapStyleBytes must shift in the same way.
int StyleNumber(size_t index) { return static_cast<int>(index < 32 ? index : index + 8); }

}  // namespace

// A word of 0 means the default colour. If the top byte marks an indexed colour, the low byte is
// the index: 0 to 15 follow the theme, the rest come from a fixed table. Otherwise the low 24 bits
// are the colour itself.
COLORREF TerminalColour(uint32_t word, COLORREF fallback, const Theme& theme) {
    if (word == 0) return fallback;
    if ((word >> 24) == (term::kIndexedColour >> 24)) {
        const uint8_t index = static_cast<uint8_t>(word);
        if (index < 16) return FromRgb(theme.dark ? kDarkBasic[index] : kLightBasic[index]);
        return FromRgb(term::Screen::IndexedRgb(index));
    }
    return FromRgb(word & 0xFFFFFF);
}

// Relative luminance from 0 for black to 1 for white. Each component is made linear before
// weighting, as the contrast test in DefineStyle needs.
double Luminance(COLORREF colour) {
    auto linear = [](int component) {
        const double v = component / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(GetRValue(colour)) + 0.7152 * linear(GetGValue(colour)) + 0.0722 * linear(GetBValue(colour));
}

void MapStyleBytes(const std::string& indices, std::string& out) {
    out.resize(indices.size());
    for (size_t i = 0; i < indices.size(); ++i) {
        // Char may be signed, and an index above 127 would then compare as negative and miss the
        // shift.
        const auto b = static_cast<uint8_t>(indices[i]);
        out[i] = static_cast<char>(b > 31 ? b + 8 : b);
    }
}

// The general restyle comes first, so the terminal's own settings and each palette entry are laid
// over it. Text already in the document keeps its style numbers and takes the new colours from
// them.
void TerminalPanel::Restyle() {
    if (!view.hwnd) return;
    view.Restyle(true);
    view.Call(SCI_RESETELEMENTCOLOUR, SC_ELEMENT_CARET_LINE_BACK);
    view.Call(SCI_SETCARETLINEVISIBLE, 0);
    for (size_t i = 0; i < palette.size(); ++i) DefineStyle(i, palette[i]);
}

void TerminalPanel::DefineStyle(size_t index, const term::Style& style) {
    const Theme& theme = CurrentTheme();
    COLORREF fg = TerminalColour(style.fg, theme.EditorFore, theme);
    COLORREF bg = TerminalColour(style.bg, theme.EditorBack, theme);
    // Only the 16 basic colours on the default background are adjusted for contrast. A program
    // that sets its own background or an exact colour gets what it asked for.
    const bool basicOnDefault = (style.fg >> 24) == (term::kIndexedColour >> 24) && (style.fg & 0xFF) < 16 &&
                                (style.fg & 0x00FFFF00) == 0 && style.bg == 0;
    if (basicOnDefault) {
        const double b = Luminance(bg);
        const COLORREF target = b < 0.5 ? RGB(255, 255, 255) : RGB(0, 0, 0);
        COLORREF chosen = target;
        // Mixes in white on a dark background, or black on a light one, in steps of 10 percent
        // until the contrast reaches 3. On pure black, 0x0037DA starts at about 2.56; with 10
        // percent white it becomes 0x194BDD at about 3.09 and is taken. A colour with enough
        // contrast stays unchanged at step 0.
        for (int p = 0; p <= 100; p += 10) {
            auto mix = [p](int t, int f) { return static_cast<BYTE>((t * p + f * (100 - p)) / 100); };
            const COLORREF candidate = RGB(mix(GetRValue(target), GetRValue(fg)), mix(GetGValue(target), GetGValue(fg)),
                                           mix(GetBValue(target), GetBValue(fg)));
            const double l = Luminance(candidate);
            if ((std::max(b, l) + 0.05) / (std::min(b, l) + 0.05) >= 3) {
                chosen = candidate;
                break;
            }
        }
        fg = chosen;
    }
    // The order matters: faint blends towards the background that holds after the swap, and
    // invisible comes last so that it hides the text whatever the other flags did.
    if (style.flags & term::kInverse) std::swap(fg, bg);
    if (style.flags & term::kFaint) fg = BlendColor(fg, bg, 40);
    if (style.flags & term::kInvisible) fg = bg;
    const auto number = static_cast<uptr_t>(StyleNumber(index));
    view.Call(SCI_STYLESETFORE, number, static_cast<sptr_t>(fg));
    view.Call(SCI_STYLESETBACK, number, static_cast<sptr_t>(bg));
    view.Call(SCI_STYLESETBOLD, number, (style.flags & term::kBold) ? 1 : 0);
    view.Call(SCI_STYLESETITALIC, number, (style.flags & term::kItalic) ? 1 : 0);
    view.Call(SCI_STYLESETUNDERLINE, number, (style.flags & term::kUnderline) ? 1 : 0);
}

// A steady clock is not moved by changes to the system time, so differences between two readings
// can be trusted as durations.
uint64_t MonotonicMicros() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// Turns the microseconds left into a number of lines by the measured cost of a line: 4000 left at
// 20 each give 200, within the two limits. Before the first measurement the minimum is used. The
// upper limit is tested as a double because converting a value too large for size_t is undefined.
size_t TerminalPanel::PassLines(uint64_t left) const {
    if (lineCost <= 0) return kMinPassLines;
    const double lines = static_cast<double>(left) / lineCost;
    return lines >= static_cast<double>(term::Screen::kMaxUpdateLines)
               ? term::Screen::kMaxUpdateLines
               : std::max(kMinPassLines, static_cast<size_t>(lines));
}

// Called before each kind of edit; only the first call in a slice does anything. Refresh ends the
// hold after its last pass, so all edits of a slice share one repaint.
void TerminalPanel::HoldDrawing() {
    if (drawingHeld) return;
    // Scintilla leaves its scroll bars alone while its window does not draw; every edit of a slice
    // would otherwise move them, and under Wine each move costs milliseconds.
    SendMessageW(view.hwnd, WM_SETREDRAW, FALSE, 0);
    drawingHeld = true;
}

void TerminalPanel::ResumeDrawing() {
    if (!drawingHeld) return;
    drawingHeld = false;
    // The window's own handling only: Scintilla's would bring the scroll bars up at once.
    DefWindowProcW(view.hwnd, WM_SETREDRAW, TRUE, 0);
    // Turning drawing back on does not repaint what changed meanwhile, so the whole control is
    // invalidated.
    RedrawWindow(view.hwnd, nullptr, nullptr, RDW_INVALIDATE);
    scrollBarsStale = true;
}

void TerminalPanel::UpdateScrollBars() {
    const uint64_t before = clock();
    SendMessageW(view.hwnd, WM_SETREDRAW, TRUE, 0);  // Scintilla sets its scroll bars on it
    scrollBarsAt = clock();
    // The measured cost lets Refresh judge whether the next update still fits in its slice.
    scrollBarsCost = scrollBarsAt - before;
    scrollBarsStale = false;
}

// Sets the retry timer and opens the rest period in which Refresh ignores wake-ups.
void TerminalPanel::DrawLater() {
    SetTimer(hwnd, kTimerRetry, 1, nullptr);
    restUntil = clock() + kRestMicros;
}

// Brings the document up to date in passes, each taking as many lines as the remaining time should
// allow, until the mirror is complete or the time is used up. A hidden panel is skipped.
void TerminalPanel::Refresh(bool wake) {
    if (!hwnd || !view.hwnd || !screen || !(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VISIBLE)) return;
    // Between the slices of a flood the window rests until the retry timer: its input and painting
    // get their turn, and the wake-ups meanwhile bring nothing the timer does not.
    if (wake && clock() < restUntil) return;
    restUntil = 0;
    const uint64_t start = clock();
    const uint64_t passesEnd = start + kPassMicros;
    // While output keeps coming the scroll bars still follow now and then, first in a slice.
    if (scrollBarsStale && start - scrollBarsAt >= kScrollBarsEvery) UpdateScrollBars();
    term::Update update;
    bool complete = false;
    for (;;) {
        // Cleared before the changes are read, so that output arriving during the read can post a
        // new wake-up. Clearing it afterwards could wipe out the notice for lines this pass
        // missed.
        if (session) session->postPending.exchange(false);
        const uint64_t passStart = clock();
        if (!screen->Changes(update, PassLines(passesEnd > passStart ? passesEnd - passStart : 0))) {
            DrawLater();
            break;
        }
        Apply(update);
        const uint64_t now = clock();
        // Small passes are not measured, as their fixed overhead would make a line look too dear.
        // With a cost of 20, a pass at 30 sets it to 30, and one at 12 lowers it only to 18.
        if (update.lines.size() >= kMinPassLines) {
            const double cost = static_cast<double>(now - passStart) / static_cast<double>(update.lines.size());
            // A dearer pass counts at once, a cheaper one a quarter: slices overrun once at most.
            lineCost = cost > lineCost ? cost : (3 * lineCost + cost) / 4;
        }
        if (update.complete) {
            // Tested only after a complete update, so the shell's last output is in the document
            // before ShellEnded runs. The loop then goes round again to pick up anything that
            // changed on the screen.
            if (session && session->ended.load()) {
                ShellEnded();
                continue;
            }
            complete = true;
            break;
        }
        // Stops when not even the smallest pass would fit. The first test also keeps the unsigned
        // subtraction from wrapping.
        if (now >= passesEnd || static_cast<double>(passesEnd - now) < lineCost * kMinPassLines) {
            DrawLater();
            break;
        }
    }
    // Read before ResumeDrawing clears the flag; it tells whether this slice changed the document.
    const bool edited = drawingHeld;
    ResumeDrawing();
    // Once the output has been drawn, the scroll bars follow in this slice when they fit in it, else
    // in the next one, which has nothing else to do.
    if (scrollBarsStale && (complete || clock() - scrollBarsAt >= kScrollBarsEvery)) {
        if (!edited || clock() - start + scrollBarsCost <= kSliceMicros) UpdateScrollBars();
        else if (complete) DrawLater();
    }
}

// The document holds screen lines from top up to, but not including, end, so line n of the screen
// is document line n - top. Styles come first, then the cuts at both ends, then the new text,
// because ApplyLines relies on top and end being settled.
void TerminalPanel::Apply(const term::Update& update) {
    // The palette keeps each definition for Restyle. The styles must exist before text that uses
    // them is added.
    for (size_t i = 0; i < update.newStyles.size(); ++i) {
        palette.push_back(update.newStyles[i]);
        DefineStyle(update.firstNewStyle + i, update.newStyles[i]);
    }
    const int64_t firstVisible = view.Call(SCI_GETFIRSTVISIBLELINE);
    const int64_t onScreen = view.Call(SCI_LINESONSCREEN);
    const int64_t lineCount = view.Call(SCI_GETLINECOUNT);
    // Taken before any edit, and used at the end to follow new output only if the view was already
    // at the bottom. A user who has scrolled up to read is not pulled down.
    const bool atBottom = firstVisible + onScreen >= lineCount;
    // Scintilla's read-only flag blocks edits by the program as well, so it is lifted for the time
    // of the update.
    view.Call(SCI_SETREADONLY, 0);

    // Nothing the document holds is part of the screen any more, so it starts empty again at the
    // new first line.
    if (update.first >= end) {
        // Not SCI_CLEARALL: that also makes the control measure every style again.
        if (const sptr_t length = view.Call(SCI_GETLENGTH); length > 0) {
            HoldDrawing();
            view.Call(SCI_DELETERANGE, 0, length);
        }
        top = end = update.first;
    } else if (top < update.first) {
        // Cutting at the front for each line that scrolls out would be costly, so old lines stay
        // until an eighth of the history has piled up: 1250 for 10000 lines, and at least 256. A
        // changed history epoch forces the cut at once.
        const uint64_t threshold =
            std::max<uint64_t>(256, static_cast<uint64_t>(HistoryLines(TheSettings.History)) / 8);
        if (update.historyEpoch != epochSeen || update.first - top >= threshold) {
            HoldDrawing();
            const sptr_t cut = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(update.first - top));
            view.Call(SCI_DELETERANGE, 0, cut);
            top = update.first;
        }
    }
    epochSeen = update.historyEpoch;

    if (update.end < end) {
        HoldDrawing();
        if (update.end <= top) {
            view.Call(SCI_DELETERANGE, 0, view.Call(SCI_GETLENGTH));
        } else {
            const sptr_t from = view.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(update.end - top - 1));
            view.Call(SCI_DELETERANGE, static_cast<uptr_t>(from), view.Call(SCI_GETLENGTH) - from);
        }
        end = std::max(top, update.end);
    }

    if (!update.lines.empty()) HoldDrawing();
    ApplyLines(update.lines);
    // Marks the whole document as styled. Rewriting a line in the middle leaves Scintilla's styled
    // position there, and it would ask for styling of all the text after it.
    view.Call(SCI_STARTSTYLING, static_cast<uptr_t>(view.Call(SCI_GETLENGTH)));
    view.Call(SCI_SETREADONLY, 1);
    if (atBottom) ScrollToBottom();
    // Only a complete update moves the cursor, since an earlier one may name a line that has not
    // been copied yet.
    if (update.complete) {
        cursorLine = update.cursorLine;
        cursorByte = update.cursorByte;
        cursorBeyond = static_cast<int>(update.cursorBeyond);
        cursorVisible = update.cursorVisible;
        cursorKnown = true;
        UpdateCaret();
    }
}

// Lines already in the document are replaced one by one, while new ones are gathered and appended
// in a single edit. New lines must come in ascending order without gaps, because their place
// follows from the order of appending.
void TerminalPanel::ApplyLines(const std::vector<term::LineUpdate>& lines) {
    std::string batchText, batchStyles;
    // A new line can take the state of the line it was split from: each gets its own.
    std::vector<std::pair<int64_t, int>> newStates;
    for (const term::LineUpdate& line : lines) {
        if (line.number < end) {
            const auto d = static_cast<uptr_t>(line.number - top);
            const sptr_t start = view.Call(SCI_POSITIONFROMLINE, d);
            const sptr_t stop = view.Call(SCI_GETLINEENDPOSITION, d);
            // The target stops before the line break, so a replacement never changes the number of
            // lines and the numbers of the other lines hold.
            view.Call(SCI_SETTARGETRANGE, static_cast<uptr_t>(start), stop);
            view.Call(SCI_REPLACETARGET, line.text.size(), reinterpret_cast<sptr_t>(line.text.data()));
            MapStyleBytes(line.styles, styleScratch);
            view.Call(SCI_STARTSTYLING, static_cast<uptr_t>(start));
            view.Call(SCI_SETSTYLINGEX, styleScratch.size(), reinterpret_cast<sptr_t>(styleScratch.data()));
            view.Call(SCI_SETLINESTATE, d, line.wrapped ? 1 : 0);
            continue;
        }
        // The break goes before a line, not after it, so the document never ends in one. The first
        // line of an empty document gets none: "a" and "b" become "a\nb". The style string gets a
        // byte for the break as well, to stay as long as the text.
        if (top < end || !batchText.empty()) {
            batchText += '\n';
            batchStyles += '\0';
        }
        batchText += line.text;
        MapStyleBytes(line.styles, styleScratch);
        batchStyles += styleScratch;
        newStates.emplace_back(static_cast<int64_t>(line.number - top), line.wrapped ? 1 : 0);
        end = line.number + 1;
    }
    // Happens with new lines only when a single empty line opens an empty document: there is
    // nothing to append, but its state must still be set.
    if (batchText.empty()) {
        for (const auto& [d, state] : newStates) view.Call(SCI_SETLINESTATE, static_cast<uptr_t>(d), state);
        return;
    }
    const sptr_t p = view.Call(SCI_GETLENGTH);
    view.Call(SCI_APPENDTEXT, batchText.size(), reinterpret_cast<sptr_t>(batchText.data()));
    view.Call(SCI_STARTSTYLING, static_cast<uptr_t>(p));
    view.Call(SCI_SETSTYLINGEX, batchStyles.size(), reinterpret_cast<sptr_t>(batchStyles.data()));
    // The states can be set only now that the lines exist. A line that should have 0 and already
    // reads 0 needs no call.
    for (const auto& [d, state] : newStates)
        if (state || view.Call(SCI_GETLINESTATE, static_cast<uptr_t>(d))) view.Call(SCI_SETLINESTATE, static_cast<uptr_t>(d), state);
}

// Puts the caret on the terminal's cursor. A selection is left alone, as moving the caret would
// destroy it, and a cursor outside the mirrored lines is ignored.
void TerminalPanel::UpdateCaret() {
    if (!cursorKnown || !view.SelectionEmpty() || cursorLine < top || cursorLine >= end) return;
    const auto d = static_cast<uptr_t>(cursorLine - top);
    const sptr_t start = view.Call(SCI_POSITIONFROMLINE, d);
    const sptr_t lineEnd = view.Call(SCI_GETLINEENDPOSITION, d);
    // Kept within the line, in case its text is shorter than the cursor's byte offset.
    const sptr_t caret = std::min<sptr_t>(start + static_cast<sptr_t>(cursorByte), lineEnd);
    view.Call(SCI_SETEMPTYSELECTION, static_cast<uptr_t>(caret));
    // A cursor to the right of the text has no character to stand on, so the distance becomes
    // virtual space. Caret and anchor get the same amount, which keeps the selection empty.
    if (cursorBeyond > 0) {
        view.Call(SCI_SETSELECTIONNCARETVIRTUALSPACE, 0, cursorBeyond);
        view.Call(SCI_SETSELECTIONNANCHORVIRTUALSPACE, 0, cursorBeyond);
    }
    if (cursorVisible != caretShown) {
        caretShown = cursorVisible;
        view.Call(SCI_SETCARETSTYLE, caretShown ? CARETSTYLE_BLOCK : CARETSTYLE_INVISIBLE);
    }
}

void TerminalPanel::ScrollToBottom() {
    const int64_t first = std::max<int64_t>(0, view.Call(SCI_GETLINECOUNT) - view.Call(SCI_LINESONSCREEN));
    view.Call(SCI_SETFIRSTVISIBLELINE, static_cast<uptr_t>(first));
}

// The selection goes first, because UpdateCaret does nothing while one exists.
void TerminalPanel::AfterInput() {
    if (!view.hwnd) return;
    if (!view.SelectionEmpty()) view.Call(SCI_SETEMPTYSELECTION, static_cast<uptr_t>(view.Call(SCI_GETCURRENTPOS)));
    ScrollToBottom();
    UpdateCaret();
}

// Copies the text between two positions as the shell wrote it, not as it was wrapped. Bit 0 of a
// line's state, set by ApplyLines, says that the line continues in the next, so no break is added
// there: "abc" wrapped before "def" gives "abcdef". Other lines get CR LF, except the last, and
// the first and last lines are cut to the range.
std::string TerminalPanel::TextBetween(int64_t start, int64_t stop) {
    std::string text;
    const int64_t firstLine = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(start));
    const int64_t lastLine = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(stop));
    for (int64_t line = firstLine; line <= lastLine; ++line) {
        const int64_t from = std::max<int64_t>(start, view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line)));
        const int64_t to = std::min<int64_t>(stop, view.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(line)));
        if (to > from) text += view.TextRange(from, to);
        if (line < lastLine && !(view.Call(SCI_GETLINESTATE, static_cast<uptr_t>(line)) & 1)) text += "\r\n";
    }
    return text;
}
