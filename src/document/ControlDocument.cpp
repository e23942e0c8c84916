#include "document/ControlDocument.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <string>
#include <set>
#include <forward_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <scintilla/Scintilla.h>

#include "base/AnswerOutside.h"
#include "base/WarmMemory.h"
#include "document/ControlInsides.h"
#include "document/EditorView.h"
#include "document/WindowText.h"

namespace control {
namespace {

using namespace insides;

// The editing control of a view and the document it holds, when the code here may reach into them: the
// view's window is an editing control of this thread, and the view's messages reach the document that
// control holds. A view's messages may go through a stand-in that answers for itself (its direct pointer
// then is the stand-in, not the control), the window may be gone, and the control's insides are the
// window thread's alone: then nothing is reached into, and each function here falls back on messages or
// does nothing.
struct Control {
    Scintilla::Internal::Editor* editor = nullptr;
    SciDocument* doc = nullptr;
};

Control ControlOf(const EditorView& view) {
    if (!view.directFunction || !view.hwnd) return {};
    if (GetWindowThreadProcessId(view.hwnd, nullptr) != GetCurrentThreadId()) return {};
    wchar_t name[16] = L"";
    if (GetClassNameW(view.hwnd, name, 16) <= 0 || std::wcscmp(name, L"Scintilla") != 0) return {};
    // Asked of the window, past whatever answers for the view: the control's own pointer, which is its
    // editor, and its document.
    auto* editor = reinterpret_cast<Scintilla::Internal::Editor*>(SendMessageW(view.hwnd, SCI_GETDIRECTPOINTER, 0, 0));
    auto* doc = reinterpret_cast<SciDocument*>(SendMessageW(view.hwnd, SCI_GETDOCPOINTER, 0, 0));
    if (!editor || !doc || editor->pdoc != doc || view.Call(SCI_GETDOCPOINTER) != reinterpret_cast<sptr_t>(doc)) return {};
    return {editor, doc};
}

SciDocument* DocumentOf(const EditorView& view) { return ControlOf(view).doc; }

Editor* EditorOf(const EditorView& view) { return ControlOf(view).editor; }

// Whether the control lays the lines of the view out as LayOutPlainLine does (as one row of characters
// placed by arithmetic, where they are plain).
bool LaysOutPlainly(const Scintilla::Internal::EditModel& model, const Scintilla::Internal::ViewStyle& vs) {
    using Scintilla::Internal::LineLayout;
    if (vs.viewEOL || vs.someStylesForceCase || model.wrapWidth != LineLayout::wrapWidthInfinite ||
        model.BidirectionalEnabled() || vs.edgeState == Scintilla::EdgeVisualStyle::Background ||
        model.pdoc->dbcsCodePage != SC_CP_UTF8)
        return false;
    for (int c = 0x20; c < 0x7F; ++c)
        if (model.reprs.MayContain(static_cast<unsigned char>(c))) return false;
    return true;
}

// The width of a character of the view's plain styles (visible, of one width for all ASCII, not italic,
// a space as wide as the rest), marking them in plain; -1 when none is.
double PlainWidth(const Scintilla::Internal::ViewStyle& vs, bool (&plain)[256]) {
    double width = -1;
    for (size_t i = 0; i < vs.styles.size() && i < 256; ++i) {
        const Scintilla::Internal::Style& style = vs.styles[i];
        plain[i] = false;
        if (!style.visible || !style.monospaceASCII || style.italic || style.spaceWidth != style.monospaceCharacterWidth)
            continue;
        if (width < 0) width = style.monospaceCharacterWidth;
        plain[i] = style.monospaceCharacterWidth == width;
    }
    return width;
}

// The length of the run of ASCII bytes at the start of [p, end), eight at a time.
size_t AsciiRun(const unsigned char* p, const unsigned char* end) {
    const unsigned char* at = p;
    while (end - at >= 8) {
        uint64_t word = 0;
        std::memcpy(&word, at, 8);
        if (word & 0x8080808080808080ull) break;
        at += 8;
    }
    while (at < end && *at < 0x80) ++at;
    return static_cast<size_t>(at - p);
}

}  // namespace

namespace {

// The text of the control's document where it lies: the bytes before its gap and those after it, each
// read in place (a read across the gap would have the control move it).
struct InPlace {
    const unsigned char* before = nullptr;
    const unsigned char* after = nullptr;
    int64_t gap = 0;
    int64_t length = 0;
    explicit InPlace(SciDocument& doc) : length(doc.Length()) {
        gap = std::clamp<int64_t>(doc.GapPosition(), 0, length);
        before = reinterpret_cast<const unsigned char*>(doc.RangePointer(0, gap));
        after = reinterpret_cast<const unsigned char*>(doc.RangePointer(gap, length - gap));
    }
    // The bytes from pos on as far as they lie together, at most to end.
    const unsigned char* At(int64_t pos) const { return pos < gap ? before + pos : after + (pos - gap); }
    int64_t RunEnd(int64_t pos, int64_t end) const { return std::min(end, pos < gap ? gap : length); }
};

// Steps over the character at pos as the control steps (a byte of no valid character alone).
int64_t StepOver(const SciDocument& doc, const InPlace& text, int64_t pos) {
    const unsigned char lead = *text.At(pos);
    const int width = Scintilla::Internal::UTF8BytesOfLead[lead];
    unsigned char bytes[Scintilla::Internal::UTF8MaxBytes] = {lead, 0, 0, 0};
    for (int b = 1; b < width; ++b) bytes[b] = static_cast<unsigned char>(doc.CharAt(pos + b));
    const int status = Scintilla::Internal::UTF8Classify(bytes, static_cast<size_t>(width));
    return pos + ((status & Scintilla::Internal::UTF8MaskInvalid) ? 1 : (status & Scintilla::Internal::UTF8MaskWidth));
}

// Whether any of the eight bytes of word is a tab.
bool HasTab(uint64_t word) {
    const uint64_t x = word ^ 0x0909090909090909ull;
    return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
}

}  // namespace

int64_t CountCharacters(const EditorView& view, int64_t start, int64_t end) {
    SciDocument* doc = DocumentOf(view);
    if (!doc || doc->dbcsCodePage != SC_CP_UTF8) return view.Call(SCI_COUNTCHARACTERS, static_cast<uptr_t>(start), end);
    start = doc->MovePositionOutsideChar(start, 1, false);
    end = doc->MovePositionOutsideChar(end, -1, false);
    const InPlace text(*doc);
    int64_t count = 0;
    for (int64_t pos = start; pos < end;) {
        const unsigned char* part = text.At(pos);
        const auto run = static_cast<int64_t>(AsciiRun(part, part + (text.RunEnd(pos, end) - pos)));
        if (run > 0) {
            count += run;
            pos += run;
            continue;
        }
        // A character of more bytes, or a byte of none, stepped over as the control steps.
        ++count;
        pos = StepOver(*doc, text, pos);
    }
    return count;
}

int64_t ColumnAfter(const EditorView& view, int64_t from, int64_t to, int64_t column) {
    SciDocument* doc = DocumentOf(view);
    const int64_t tab = std::max<int64_t>(1, view.Call(SCI_GETTABWIDTH));
    if (!doc || doc->dbcsCodePage != SC_CP_UTF8) {
        // Counted by the control, a character at a time, from the line's start.
        return view.Call(SCI_GETCOLUMN, static_cast<uptr_t>(to));
    }
    const InPlace text(*doc);
    to = std::clamp<int64_t>(to, 0, text.length);
    for (int64_t pos = std::clamp<int64_t>(from, 0, to); pos < to;) {
        const unsigned char* part = text.At(pos);
        const int64_t runEnd = text.RunEnd(pos, to);
        // Eight bytes at a time while they are ASCII and no tab.
        int64_t at = pos;
        while (runEnd - at >= 8) {
            uint64_t word = 0;
            std::memcpy(&word, part + (at - pos), 8);
            if ((word & 0x8080808080808080ull) || HasTab(word)) break;
            at += 8;
        }
        column += at - pos;
        pos = at;
        if (pos >= runEnd) continue;
        const unsigned char c = *text.At(pos);
        if (c == '\t') {
            column = (column / tab + 1) * tab;
            ++pos;
        } else if (c == '\r' || c == '\n') {
            return column;
        } else if (c < 0x80) {
            ++column;
            ++pos;
        } else {
            ++column;
            pos = StepOver(*doc, text, pos);
        }
    }
    return column;
}

int64_t TextRoom(const EditorView& view) {
    SciDocument* doc = DocumentOf(view);
    if (!doc) return 0;
    return (doc->*Member(BufferOf{}).*Member(BytesOf{})).*Member(GapOf{});
}

void StylesOf(const EditorView& view, int64_t from, int64_t to, unsigned char* styles) {
    if (to <= from) return;
    if (SciDocument* doc = DocumentOf(view)) {
        doc->GetStyleRange(styles, from, to - from);
        return;
    }
    // Asked of the control as character and style pairs.
    std::string pairs(static_cast<size_t>(2 * (to - from) + 2), '\0');
    Sci_TextRangeFull range{{static_cast<Sci_Position>(from), static_cast<Sci_Position>(to)}, pairs.data()};
    view.Call(SCI_GETSTYLEDTEXTFULL, 0, reinterpret_cast<sptr_t>(&range));
    for (int64_t i = 0; i < to - from; ++i) styles[i] = static_cast<unsigned char>(pairs[static_cast<size_t>(2 * i + 1)]);
}

int64_t ReserveLineLayout(const EditorView& view, int64_t line, int64_t room) {
    Editor* editor = EditorOf(view);
    if (!editor || line < 0 || line >= editor->pdoc->LinesTotal() || room < 0 || room > INT32_MAX - 2) return -1;
    Scintilla::Internal::EditModel& model = *editor;
    SciDocument& doc = *model.pdoc;
    const auto caretLine = doc.SciLineFromPosition(model.sel.MainCaret());
    // Asked as the control asks when it lays the line out, but for more room: the entry the cache holds
    // for the line is kept when it has that room already, else made anew with it.
    auto layout = (editor->*Member(ViewOf{})).llc.Retrieve(line, caretLine, static_cast<int>(room), doc.GetStyleClock(),
                                                         model.LinesOnScreen() + 1, doc.LinesTotal());
    return layout ? layout->maxLineLength : -1;
}

void SetSelections(const EditorView& view, const std::vector<std::pair<int64_t, int64_t>>& selections) {
    Editor* editor = EditorOf(view);
    if (selections.empty()) return;
    if (!editor) {
        view.Call(SCI_SETSELECTION, static_cast<uptr_t>(selections[0].second), selections[0].first);
        for (size_t i = 1; i < selections.size(); ++i)
            view.Call(SCI_ADDSELECTION, static_cast<uptr_t>(selections[i].second), selections[i].first);
        return;
    }
    Scintilla::Internal::EditModel& model = *editor;
    const int64_t length = model.pdoc->Length();
    const auto range = [&](const std::pair<int64_t, int64_t>& s) {
        return Scintilla::Internal::SelectionRange(std::clamp<int64_t>(s.second, 0, length), std::clamp<int64_t>(s.first, 0, length));
    };
    model.sel.SetSelection(range(selections[0]));
    for (size_t i = 1; i < selections.size(); ++i) model.sel.AddSelectionWithoutTrim(range(selections[i]));
    // Told as the control tells a change of the main selection: the window notified, the view redrawn.
    view.Call(SCI_SETMAINSELECTION, selections.size() - 1);
}

int Utf8Classify(const unsigned char* text, size_t n) {
    return n == 0 ? 0 : Scintilla::Internal::UTF8Classify(text, n);
}

bool WordCharacterBeyondAscii(int character) {
    using namespace Scintilla::Internal;
    switch (CategoriseCharacter(character)) {
        case ccLu: case ccLl: case ccLt: case ccLm: case ccLo:
        case ccNd: case ccNl: case ccNo:
        case ccMn: case ccMc: case ccMe:
            return true;
        default:
            return false;
    }
}

LayoutFacts LayoutFactsOf(const EditorView& view) {
    LayoutFacts facts;
    Editor* editor = EditorOf(view);
    if (!editor) return facts;
    const Scintilla::Internal::ViewStyle& style = editor->*Member(StyleOf{});
    facts.aveCharWidth = style.aveCharWidth;
    facts.controlCharWidth = style.controlCharWidth;
    facts.ctrlCharPadding = style.ctrlCharPadding;
    facts.italicOffset = style.lastSegItalicsOffset;
    facts.unusualStyles = style.someStylesForceCase;
    for (size_t i = 0; i < style.styles.size() && i < 256; ++i) {
        facts.italic[i] = style.styles[i].italic;
        facts.unusualStyles = facts.unusualStyles || !style.styles[i].visible;
    }
    return facts;
}

int64_t LineLayoutRoom(const EditorView& view, int64_t line) {
    // Asked for no room: the entry held for the line as it is, or a new one that holds nothing yet.
    return ReserveLineLayout(view, line, 0);
}

void CheckLineLayout(const EditorView& view, int64_t line) {
    using Scintilla::Internal::LineLayout;
    Editor* editor = EditorOf(view);
    if (!editor || line < 0 || line >= editor->pdoc->LinesTotal()) return;
    Scintilla::Internal::EditModel& model = *editor;
    SciDocument& doc = *model.pdoc;
    const Scintilla::Internal::ViewStyle& style = editor->*Member(StyleOf{});
    if (style.someStylesForceCase) return;
    const int64_t start = doc.LineStart(line);
    const int64_t next = doc.LineStart(line + 1);
    if (next - start > INT32_MAX - 2) return;
    const auto caretLine = doc.SciLineFromPosition(model.sel.MainCaret());
    // The entry the control holds for the line (none, one that holds nothing, when it has none), marked as
    // it marks it when it retrieves it.
    auto layout = (editor->*Member(ViewOf{})).llc.Retrieve(line, caretLine, 0, doc.GetStyleClock(), model.LinesOnScreen() + 1,
                                                         doc.LinesTotal());
    if (!layout || layout->maxLineLength < next - start || layout->validity != LineLayout::ValidLevel::checkTextAndStyle)
        return;
    // What the control's own look over compares, a block at a time.
    const int64_t end = std::min<int64_t>(next, start + layout->maxLineLength);
    const int64_t length = style.viewEOL ? end - start : doc.LineEnd(line) - start;
    bool same = length == layout->numCharsInLine;
    const InPlace text(doc);
    for (int64_t at = start; same && at < start + length;) {
        const int64_t runEnd = text.RunEnd(at, start + length);
        same = std::memcmp(layout->chars.get() + (at - start), text.At(at), static_cast<size_t>(runEnd - at)) == 0;
        at = runEnd;
    }
    constexpr int64_t kBlock = int64_t{1} << 20;
    std::vector<unsigned char> styles;
    for (int64_t at = start; same && at < start + length; at += kBlock) {
        const int64_t n = std::min(kBlock, start + length - at);
        styles.resize(static_cast<size_t>(n));
        doc.GetStyleRange(styles.data(), at, n);
        same = std::memcmp(layout->styles.get() + (at - start), styles.data(), static_cast<size_t>(n)) == 0;
    }
    const int lastStyle = end > start ? doc.StyleIndexAt(end - 1) : 0;
    same = same && layout->styles[length] == lastStyle;
    const int width = std::max(model.wrapWidth, 20);
    if (!same) layout->validity = LineLayout::ValidLevel::invalid;
    else layout->validity = layout->widthLine != width ? LineLayout::ValidLevel::positions : LineLayout::ValidLevel::lines;
}

bool LayOutPlainLine(const EditorView& view, int64_t line) {
    using Scintilla::Internal::LineLayout;
    Editor* editor = EditorOf(view);
    if (!editor || line < 0 || line >= editor->pdoc->LinesTotal()) return false;
    // The measures of the styles as they are now.
    view.Call(SCI_TEXTHEIGHT, 0);
    Scintilla::Internal::EditModel& model = *editor;
    SciDocument& doc = *model.pdoc;
    const Scintilla::Internal::ViewStyle& vs = editor->*Member(StyleOf{});
    // Only what the control lays out as one row of characters of one width, placed by arithmetic.
    if (!LaysOutPlainly(model, vs)) return false;
    const int64_t start = doc.LineStart(line);
    const int64_t length = doc.LineStart(line + 1) - start;
    const int64_t beforeEol = doc.LineEnd(line) - start;
    if (length > INT32_MAX - 2 || length == 0) return false;
    const auto caretLine = doc.SciLineFromPosition(model.sel.MainCaret());
    auto& cache = (editor->*Member(ViewOf{})).llc;
    auto layout = cache.Retrieve(line, caretLine, static_cast<int>(length), doc.GetStyleClock(), model.LinesOnScreen() + 1,
                                 doc.LinesTotal());
    if (!layout || layout->maxLineLength < length) return false;
    // The styles of one width, as wide as a space: the control measures a lone space as a space.
    bool plain[256] = {};
    const double width = PlainWidth(vs, plain);
    if (layout->validity == LineLayout::ValidLevel::lines && layout->widthLine == LineLayout::wrapWidthInfinite) {
        // Laid out already, to this view's measures: the first character of a plain layout placed one
        // width on. A layout shared with a view of other measures (another zoom) is left to that view,
        // this one given its own.
        const auto first = static_cast<unsigned char>(layout->chars[0]);
        if (layout->numCharsInLine < 1 || width <= 0 || first < 0x20 || first >= 0x7F || !plain[layout->styles[0]] ||
            layout->positions[1] == width)
            return true;
        if (layout.use_count() > 2) {
            auto& entries = cache.*Member(CacheOf{});
            for (auto& entry : entries)
                if (entry == layout) entry = std::make_shared<LineLayout>(line, static_cast<int>(length));
            layout = cache.Retrieve(line, caretLine, static_cast<int>(length), doc.GetStyleClock(), model.LinesOnScreen() + 1,
                                    doc.LinesTotal());
            if (!layout || layout->maxLineLength < length) return false;
        }
    }
    if (width <= 0) return false;
    LineLayout& ll = *layout;
    // The line's bytes and styles into the layout, as the control reads them; from here on a layout left
    // half made is marked to be made anew (the control would take the bytes for its own).
    doc.GetCharRange(ll.chars.get(), start, length);
    doc.GetStyleRange(ll.styles.get(), start, length);
    bool fits = true;
    const auto* chars = reinterpret_cast<const unsigned char*>(ll.chars.get());
    for (int64_t i = 0; fits && i < beforeEol; ++i) fits = chars[i] >= 0x20 && chars[i] < 0x7F && plain[ll.styles[i]];
    if (!fits) {
        ll.validity = LineLayout::ValidLevel::invalid;
        return false;
    }
    const unsigned char lastStyle = ll.styles[length - 1];
    const int inLine = static_cast<int>(beforeEol);
    ll.widthLine = LineLayout::wrapWidthInfinite;
    ll.lines = 1;
    ll.edgeColumn = -1;
    ll.xHighlightGuide = 0;
    ll.chars[inLine] = 0;
    ll.styles[inLine] = lastStyle;
    double* positions = ll.positions.get();
    for (int i = 0; i <= inLine; ++i) positions[i] = width * i;
    std::fill(positions + inLine + 1, positions + ll.maxLineLength + 2, 0.0);
    ll.numCharsInLine = inLine;
    ll.numCharsBeforeEOL = inLine;
    ll.validity = LineLayout::ValidLevel::lines;
    return true;
}

HeldLayout LineLayoutOf(const EditorView& view, int64_t line) {
    using Scintilla::Internal::LineLayout;
    Editor* editor = EditorOf(view);
    if (!editor || line < 0 || line >= editor->pdoc->LinesTotal()) return nullptr;
    const SciDocument& doc = *editor->pdoc;
    const int64_t inLine = doc.LineEnd(line) - doc.LineStart(line);
    // Looked for among the entries, as they are: a retrieval would make one for the line.
    for (const auto& entry : (editor->*Member(ViewOf{})).llc.*Member(CacheOf{})) {
        if (entry && entry->LineNumber() == line && entry->validity == LineLayout::ValidLevel::lines &&
            entry->widthLine == LineLayout::wrapWidthInfinite && entry->lines == 1 && entry->numCharsInLine == inLine)
            return entry;
    }
    return nullptr;
}

bool AdoptLineLayout(const EditorView& view, int64_t line, const HeldLayout& held) {
    using Scintilla::Internal::LineLayout;
    Editor* editor = EditorOf(view);
    if (!editor || !held || line < 0 || line >= editor->pdoc->LinesTotal()) return false;
    auto layout = std::static_pointer_cast<LineLayout>(held);
    Scintilla::Internal::EditModel& model = *editor;
    SciDocument& doc = *model.pdoc;
    view.Call(SCI_TEXTHEIGHT, 0);
    const Scintilla::Internal::ViewStyle& vs = editor->*Member(StyleOf{});
    const int64_t length = doc.LineStart(line + 1) - doc.LineStart(line);
    if (!LaysOutPlainly(model, vs) || layout->LineNumber() != line || layout->maxLineLength < length || length > INT32_MAX - 2)
        return false;
    // Placed by this view's measures: its first character, when plain, one plain width on.
    bool plain[256] = {};
    const double width = PlainWidth(vs, plain);
    if (width <= 0 || layout->numCharsInLine < 1) return false;
    const auto first = static_cast<unsigned char>(layout->chars[0]);
    if (first < 0x20 || first >= 0x7F || !plain[layout->styles[0]] || layout->positions[1] != width) return false;
    // The entry the control would use for the line, made by asking for it as the control asks, then the
    // layout put in its place.
    const auto caretLine = doc.SciLineFromPosition(model.sel.MainCaret());
    auto& cache = (editor->*Member(ViewOf{})).llc;
    const auto entry = cache.Retrieve(line, caretLine, 0, doc.GetStyleClock(), model.LinesOnScreen() + 1, doc.LinesTotal());
    if (!entry) return false;
    if (entry != layout) {
        bool placed = false;
        for (auto& slot : cache.*Member(CacheOf{}))
            if (slot == entry) {
                slot = layout;
                placed = true;
            }
        if (!placed) return false;
    }
    if (layout->validity > LineLayout::ValidLevel::checkTextAndStyle) layout->validity = LineLayout::ValidLevel::checkTextAndStyle;
    return true;
}

void FillIndicator(const EditorView& view, int indicator, const std::vector<std::pair<int64_t, int64_t>>& ranges) {
    SciDocument* doc = DocumentOf(view);
    if (!doc || ranges.empty()) return;
    view.Call(SCI_SETINDICATORCURRENT, static_cast<uptr_t>(indicator));
    const int value = doc->decorations->GetCurrentValue();
    const int64_t length = doc->Length();
    int64_t low = length, high = 0;  // what changed
    for (auto [start, end] : ranges) {
        start = std::clamp<int64_t>(start, 0, length);
        end = std::clamp<int64_t>(end, start, length);
        const auto filled = doc->decorations->FillRange(start, value, end - start);
        if (!filled.changed) continue;
        low = std::min<int64_t>(low, filled.position);
        high = std::max<int64_t>(high, filled.position + filled.fillLength);
    }
    if (low < high)
        (doc->*Member(NotifyOf{}))(DocModification(ModificationFlags::ChangeIndicator | ModificationFlags::User, low, high - low));
}

bool ReserveCopy(std::string& text, size_t size, const std::function<bool()>& between) {
    // The copy's memory is made ready on a worker: its first touch here, piece by piece, would cost the
    // window as long as the copying itself many times over.
    bool stopped = false;
    const bool warmed = warm::WarmBlocksAnswering({{size + 1, 1}}, between, &stopped);
    if (stopped) return false;
    text.reserve(size);
    if (warmed) warm::DropWarmBlocks();
    return true;
}

int64_t CopyPiece(const EditorView& view, int64_t at, int64_t end, std::string& text) {
    const int64_t gap = view.Call(SCI_GETGAPPOSITION);
    int64_t n = std::min(kCopyPieceBytes, end - at);
    if (at < gap && at + n > gap) n = gap - at;
    const char* bytes = reinterpret_cast<const char*>(view.Call(SCI_GETRANGEPOINTER, static_cast<uptr_t>(at), n));
    if (!bytes) return 0;
    text.append(bytes, static_cast<size_t>(n));
    return n;
}

bool CopyOut(const EditorView& view, int64_t start, int64_t end, std::string& text,
             const std::function<bool()>& between) {
    if (!ReserveCopy(text, static_cast<size_t>(end - start), between)) return false;
    for (int64_t at = start; at < end;) {
        const int64_t n = CopyPiece(view, at, end, text);
        if (n <= 0) break;
        at += n;
        if (at >= end) break;
        if (!between) AnswerOutside();
        else if (!between()) return false;
    }
    return true;
}

bool ClipboardUnits(std::string_view text, const std::function<wchar_t*(size_t units)>& room,
                    const std::function<bool()>& goOn) {
    using Scintilla::Internal::UTF16FromUTF8;
    using Scintilla::Internal::UTF8BytesOfLead;
    // The control reads a character's bytes by its first byte alone: the text is cut where that reading
    // puts a character's start, so each piece converts as it does within the whole.
    constexpr size_t kPiece = size_t{8} << 20;
    std::vector<size_t> cuts{0};
    size_t units = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t reach = std::min(text.size(), at + kPiece);
        while (at < reach) {
            const unsigned count = UTF8BytesOfLead[static_cast<unsigned char>(text[at])];
            at += count;
            units += at > text.size() ? 1 : (count == 4 ? 2 : 1);
        }
        cuts.push_back(std::min(at, text.size()));
        if (at < text.size() && goOn && !goOn()) return false;
    }
    wchar_t* out = room(units + 1);
    if (!out) return false;
    size_t written = 0;
    for (size_t i = 1; i < cuts.size(); ++i) {
        const size_t from = cuts[i - 1];
        written += UTF16FromUTF8(text.substr(from, cuts[i] - from), out + written, units - written);
        if (i + 1 < cuts.size() && goOn && !goOn()) return false;
    }
    out[written] = L'\0';
    return true;
}

namespace {

bool Continuation(const SciDocument& doc, Sci::Position at) {
    return (static_cast<unsigned char>(doc.CharAt(at)) & 0xC0) == 0x80;
}

// The UTF-16 code units of the bytes [from, to) as the window text gives them, from a position where its
// conversion steps on to one where it steps on again.
size_t UnitsOf(const SciDocument& doc, Sci::Position from, Sci::Position to) {
    constexpr Sci::Position kPiece = Sci::Position{1} << 20;
    Utf16Writer writer(nullptr, 0);
    std::string piece;
    for (Sci::Position at = from; at < to;) {
        const Sci::Position n = std::min(kPiece, to - at);
        piece.resize(static_cast<size_t>(n));
        doc.GetCharRange(piece.data(), at, n);
        at += n;
        writer.Feed(piece, at == to);
    }
    return writer.Units();
}

// The conversion steps on at a byte that continues no sequence, and after three that do (no sequence
// reaches back further). The last such position before pos (a change's start) that the bytes before pos
// make one.
Sci::Position StepBefore(const SciDocument& doc, Sci::Position pos) {
    for (Sci::Position s = pos - 1; s >= 0 && s >= pos - 4; --s)
        if (!Continuation(doc, s)) return s;
    return pos >= 4 ? pos - 1 : 0;
}

// The first such position from end (a change's end) on that the bytes from end on make one.
Sci::Position StepFrom(const SciDocument& doc, Sci::Position end) {
    const Sci::Position length = doc.Length();
    Sci::Position e = end;
    for (; e < length && e < end + 3; ++e)
        if (!Continuation(doc, e)) return e;
    return std::min(e, length);
}

// The window text's length of one document, counted whole once and then kept as the document changes:
// before each change the code units of the changed bytes, with those up to a step of the conversion on
// either side, and after it those of the same span as the change left it.
class WindowTextUnits final : public Scintilla::Internal::DocWatcher {
public:
    explicit WindowTextUnits(SciDocument& doc) : units_(UnitsOf(doc, 0, doc.Length())) {}
    size_t Units(const SciDocument& doc) {
        if (stale_) {
            units_ = UnitsOf(doc, 0, doc.Length());
            stale_ = false;
        }
        return units_;
    }

    void NotifyModified(SciDocument* doc, DocModification mh, void*) override {
        using Scintilla::FlagSet;
        const ModificationFlags flags = mh.modificationType;
        const bool beforeDelete = FlagSet(flags, ModificationFlags::BeforeDelete);
        if (beforeDelete || FlagSet(flags, ModificationFlags::BeforeInsert)) {
            from_ = StepBefore(*doc, mh.position);
            const Sci::Position to = StepFrom(*doc, mh.position + (beforeDelete ? mh.length : 0));
            tail_ = doc->Length() - to;
            before_ = UnitsOf(*doc, from_, to);
            pending_ = true;
        } else if (FlagSet(flags, ModificationFlags::InsertText) || FlagSet(flags, ModificationFlags::DeleteText)) {
            // A change not announced (none is known) is counted anew at the next ask.
            if (!pending_) {
                stale_ = true;
                return;
            }
            pending_ = false;
            units_ = units_ - before_ + UnitsOf(*doc, from_, doc->Length() - tail_);
        }
    }
    void NotifyDeleted(SciDocument* doc, void*) noexcept override;
    void NotifyModifyAttempt(SciDocument*, void*) override {}
    void NotifySavePoint(SciDocument*, void*, bool) override {}
    void NotifyStyleNeeded(SciDocument*, void*, Sci::Position) override {}
    void NotifyErrorOccurred(SciDocument*, void*, Scintilla::Status) override {}

private:
    size_t units_ = 0;
    bool stale_ = false;
    bool pending_ = false;
    Sci::Position from_ = 0;  // the announced change's span: from here
    Sci::Position tail_ = 0;  // to this many bytes before the end
    size_t before_ = 0;       // its code units before the change
};

std::mutex g_unitsMutex;
std::map<SciDocument*, WindowTextUnits*> g_units;

void WindowTextUnits::NotifyDeleted(SciDocument* doc, void*) noexcept {
    {
        std::lock_guard lock(g_unitsMutex);
        g_units.erase(doc);
    }
    delete this;
}

}  // namespace

size_t WindowTextLength(void* documentPointer) {
    auto* doc = static_cast<SciDocument*>(documentPointer);
    if (!doc) return 0;
    std::lock_guard lock(g_unitsMutex);
    WindowTextUnits*& units = g_units[doc];
    if (!units) {
        units = new WindowTextUnits(*doc);
        doc->AddWatcher(units, nullptr);
    }
    return units->Units(*doc);
}

}  // namespace control
