#include "text/SplitAtEdge.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/AnswerOutside.h"
#include "base/Settings.h"
#include "base/Translate.h"
#include "dialogs/CopyEdit.h"
#include "dialogs/Progress.h"
#include "document/ControlDocument.h"
#include "document/EditorView.h"
#include "shell/Host.h"
#include "text/TextLines.h"

namespace text {
namespace {

constexpr int kMinSplitColumns = 10;
// Spans of more text than this are split on a copy off the window's thread; fewer the control splits
// itself.
constexpr int64_t kLongSpan = int64_t{1} << 20;
// The narrowest the control lays a line out at.
constexpr int kNarrowest = 20;

uptr_t U(int64_t value) { return static_cast<uptr_t>(value); }

bool TrailByte(unsigned char c) { return (c & 0xC0) == 0x80; }

// The bytes a lead byte says its character takes (1 for a byte that leads none).
int BytesOfLead(unsigned char c) { return c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? (c < 0xF0 ? 3 : 1) : c >= 0xC2 ? 2 : 1; }

// As the control takes a byte when it looks for a place to break: a C0 control character or a blank.
bool BreakSpace(char c) { return c >= 0 && c <= ' '; }

// The widths of characters, asked once for each character in each style.
class Widths {
public:
    explicit Widths(const CharacterWidth& measure) : measure_(measure) { std::fill(std::begin(ascii_), std::end(ascii_), -1.0); }
    double Of(unsigned char style, std::string_view character) {
        if (character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80) {
            double& known = ascii_[style * 128 + static_cast<unsigned char>(character[0])];
            if (known < 0) known = measure_(style, character);
            return known;
        }
        uint64_t key = style;
        for (const char c : character) key = (key << 8) | static_cast<unsigned char>(c);
        key |= uint64_t{character.size()} << 60;
        const auto at = others_.find(key);
        if (at != others_.end()) return at->second;
        const double width = measure_(style, character);
        others_.emplace(key, width);
        return width;
    }

private:
    const CharacterWidth& measure_;
    double ascii_[256 * 128];
    std::unordered_map<uint64_t, double> others_;
};

// One line as the control lays it out, the x of each byte (the control's positions: a character's
// start at its first byte, its end at each later byte and at the next character's start) worked out as
// far as they are asked, and let go of behind the row being broken.
class Line {
public:
    Line(std::string_view chars, const unsigned char* styles, const EdgeLayout& layout, Widths& widths)
        : chars_(chars), styles_(styles), layout_(layout), widths_(widths) {
        x_.push_back(0);
    }

    size_t Size() const { return chars_.size(); }
    unsigned char Style(size_t at) const { return styles_ ? styles_[at] : 0; }

    // The bytes of the character that begins at `at`.
    size_t CharacterLength(size_t at) const {
        if (!layout_.utf8) return 1;
        const int kind = control::Utf8Classify(reinterpret_cast<const unsigned char*>(chars_.data() + at), chars_.size() - at);
        return (kind & control::kUtf8Invalid) ? 1 : static_cast<size_t>(kind & 7);
    }

    // The position moved out of a character, to its start (back) or its end, as the control moves it;
    // between CR and LF to the one side or the other.
    size_t Boundary(size_t at, bool back) const {
        if (at == 0 || at >= chars_.size()) return std::min(at, chars_.size());
        if (chars_[at - 1] == '\r' && chars_[at] == '\n') return back ? at - 1 : at + 1;
        if (!layout_.utf8 || !TrailByte(static_cast<unsigned char>(chars_[at]))) return at;
        size_t trail = at;
        while (trail > 0 && at - trail < 4 && TrailByte(static_cast<unsigned char>(chars_[trail - 1]))) --trail;
        const size_t start = trail > 0 ? trail - 1 : trail;
        const auto lead = static_cast<unsigned char>(chars_[start]);
        const int bytes = BytesOfLead(lead);
        if (bytes == 1 || static_cast<int>(at - start) > bytes - 1) return at;
        unsigned char character[4] = {lead, 0, 0, 0};
        for (int b = 1; b < bytes && start + static_cast<size_t>(b) < chars_.size(); ++b)
            character[b] = static_cast<unsigned char>(chars_[start + static_cast<size_t>(b)]);
        if (control::Utf8Classify(character, static_cast<size_t>(bytes)) & control::kUtf8Invalid) return at;
        return back ? start : start + static_cast<size_t>(bytes);
    }

    // The x of the position `at` (0 to Size()).
    double X(size_t at) {
        while (base_ + x_.size() - 1 < at) More();
        return x_[at - base_];
    }

    // The positions before `at` are asked no more.
    void Forget(size_t at) {
        const size_t drop = at - base_;
        if (drop < 4096 || drop < x_.size() / 2) return;
        x_.erase(x_.begin(), x_.begin() + static_cast<std::ptrdiff_t>(drop));
        base_ = at;
    }

private:
    // Lays out the next character.
    void More() {
        const size_t start = base_ + x_.size() - 1;
        const double x = x_.back();
        const size_t length = CharacterLength(start);
        double end = 0;
        const unsigned char style = Style(start);
        if (chars_[start] == '\t') {
            end = (std::floor((x + layout_.tabMinimum) / layout_.tabWidth) + 1) * layout_.tabWidth;
        } else {
            end = x + widths_.Of(style, chars_.substr(start, length));
        }
        if (start + length == chars_.size() && layout_.italic && layout_.italic[style] && chars_[start] != ' ' &&
            !Represented(start, length))
            end += layout_.italicOffset;
        for (size_t i = 0; i < length; ++i) x_.push_back(end);
    }

    // Whether the character is drawn as a blob or a tab: a control character, a shown line break, DEL,
    // or a byte that is no UTF-8.
    bool Represented(size_t start, size_t length) const {
        const auto c = static_cast<unsigned char>(chars_[start]);
        return c < 0x20 || c == 0x7F || (layout_.utf8 && length == 1 && c >= 0x80);
    }

    std::string_view chars_;
    const unsigned char* styles_;
    const EdgeLayout& layout_;
    Widths& widths_;
    std::vector<double> x_;  // the x of the positions from base_ on
    size_t base_ = 0;
};

// Where the control breaks one line: the starts of its second and later rows.
std::vector<size_t> Breaks(std::string_view chars, const unsigned char* styles, const EdgeLayout& layout, Widths& widths) {
    Line line(chars, styles, layout, widths);
    std::vector<size_t> breaks;
    const size_t n = line.Size();
    const int widthLine = std::max(layout.width, kNarrowest);
    // The indentation of the rows after the first.
    int width = widthLine;
    if (layout.wrapVisualFlags & SC_WRAPVISUALFLAG_END) width -= static_cast<int>(layout.aveCharWidth);
    double added = 0;
    if (layout.wrapIndentMode == SC_WRAPINDENT_FIXED) added = layout.wrapStartIndent * layout.aveCharWidth;
    else if (layout.wrapIndentMode == SC_WRAPINDENT_INDENT) added = layout.indentSize * layout.spaceWidth;
    else if (layout.wrapIndentMode == SC_WRAPINDENT_DEEPINDENT) added = layout.indentSize * 2 * layout.spaceWidth;
    double indent = added;
    if (layout.wrapIndentMode != SC_WRAPINDENT_FIXED) {
        // The x of the first character that is not a blank, read over the blanks only.
        double x = 0;
        for (size_t i = 0; i < n; ++i) {
            if (chars[i] == '\t') {
                x = (std::floor((x + layout.tabMinimum) / layout.tabWidth) + 1) * layout.tabWidth;
            } else if (chars[i] == ' ') {
                x += widths.Of(line.Style(i), " ");
            } else {
                indent += x;
                break;
            }
        }
    }
    if (indent > width - static_cast<int>(layout.aveCharWidth) * 15) indent = added;
    if ((layout.wrapVisualFlags & SC_WRAPVISUALFLAG_START) && indent < layout.aveCharWidth) indent = layout.aveCharWidth;

    // The rows, as the control finds them.
    size_t rowStart = 0;
    double startOffset = widthLine;
    size_t p = 0;
    while (p < n) {
        while (p < n && line.X(p + 1) < startOffset) ++p;
        if (p >= n) break;
        size_t good = p > 0 ? line.Boundary(p, true) : p;
        if (layout.wrapMode != SC_WRAP_CHAR) {
            size_t pos = good;
            while (pos > rowStart) {
                if (layout.wrapMode != SC_WRAP_WHITESPACE && line.Style(pos - 1) != line.Style(pos)) break;
                if (BreakSpace(chars[pos - 1]) && !BreakSpace(chars[pos])) break;
                pos = line.Boundary(pos - 1, true);
            }
            if (pos > rowStart) good = pos;
        }
        if (good == rowStart) {
            if (p > 0) good = line.Boundary(p, true);
            if (good == rowStart) good = line.Boundary(good + 1, false);
        }
        rowStart = good;
        breaks.push_back(rowStart);
        startOffset = line.X(rowStart) + widthLine - indent;
        line.Forget(rowStart);
        p = rowStart + 1;
        dialogs::StopPoint();
    }
    return breaks;
}

// The length of the line break at `at` (CR LF, CR or LF), 0 when there is none.
size_t BreakLength(std::string_view text, size_t at) {
    if (at >= text.size()) return 0;
    if (text[at] == '\r') return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    return text[at] == '\n' ? 1 : 0;
}

}  // namespace

std::string SplitAtEdge(std::string_view text, const unsigned char* styles, const EdgeLayout& layout,
                        const CharacterWidth& width) {
    Widths widths(width);
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    dialogs::Progress* progress = dialogs::WorkerProgress();
    // A line (its text and the break after it) to lay out, and the lines its split made, each laid out
    // again in turn as the control goes on to them.
    struct Piece {
        size_t start, end;      // in text
        std::string_view eol;   // the break after it: its own, or one put in
    };
    std::vector<Piece> pending;
    std::string shown;  // a line with its break, when breaks are laid out with it
    std::vector<unsigned char> shownStyles;
    for (size_t at = 0; at < text.size() || (at == 0 && text.empty());) {
        size_t end = at;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        const size_t breakLength = BreakLength(text, end);
        pending.push_back({at, end, text.substr(end, breakLength)});
        while (!pending.empty()) {
            const Piece piece = pending.back();
            pending.pop_back();
            std::string_view chars = text.substr(piece.start, piece.end - piece.start);
            const unsigned char* pieceStyles = styles ? styles + piece.start : nullptr;
            if (layout.viewEol && !piece.eol.empty()) {
                shown.assign(chars);
                shown += piece.eol;
                if (styles) {
                    shownStyles.assign(pieceStyles, pieceStyles + chars.size());
                    // A break of the line's own keeps its style; one put in has the first.
                    const bool own = piece.eol.data() >= text.data() && piece.eol.data() < text.data() + text.size();
                    for (size_t i = 0; i < piece.eol.size(); ++i)
                        shownStyles.push_back(own ? styles[piece.end + i] : 0);
                    pieceStyles = shownStyles.data();
                }
                chars = shown;
            }
            std::vector<size_t> breaks = Breaks(chars, pieceStyles, layout, widths);
            const size_t length = piece.end - piece.start;
            for (size_t& b : breaks) b = std::min(b, length);
            if (breaks.empty()) {
                out.append(text, piece.start, length);
                out += piece.eol;
                continue;
            }
            out.append(text, piece.start, breaks[0]);
            out += layout.eol;
            for (size_t i = breaks.size(); i-- > 0;) {
                const size_t from = piece.start + breaks[i];
                if (i + 1 == breaks.size()) pending.push_back({from, piece.end, piece.eol});
                else pending.push_back({from, piece.start + breaks[i + 1], layout.eol});
            }
        }
        if (progress) progress->done += end + breakLength - at;
        dialogs::StopPoint();
        at = end + breakLength;
        if (breakLength == 0) break;
    }
    return out;
}

namespace {

// The width the selection's lines are split at: the mode's edge column in zeros of the default style.
int EdgeWidth(WindowHost* frame, const EditorView& view) {
    const int edge = TheSettings.Layouts[frame ? frame->Mode() : UiMode::Simple].EdgeColumn;
    const int columns = edge > kMinSplitColumns ? edge : kMinSplitColumns;
    const sptr_t zero = view.Call(SCI_TEXTWIDTH, STYLE_DEFAULT, reinterpret_cast<sptr_t>("0"));
    return static_cast<int>(zero * columns);
}

}  // namespace

void SplitSelectedLines(WindowHost* frame, EditorView& view) {
    if (view.ReadOnly()) return;
    int64_t start = 0;
    int64_t end = 0;
    LineRange(view, start, end, false);
    const int width = EdgeWidth(frame, view);
    const control::LayoutFacts facts = control::LayoutFactsOf(view);
    const int codePage = static_cast<int>(view.Call(SCI_GETCODEPAGE));
    // A little text, text the widths of its characters do not place (a style that hides its text or
    // changes its case), or text of a double-byte code page the control splits itself.
    if (end - start <= kLongSpan || facts.unusualStyles || (codePage != 0 && codePage != SC_CP_UTF8) ||
        facts.aveCharWidth <= 0) {
        view.Call(SCI_SETTARGETRANGE, U(start), end);
        view.Call(SCI_LINESSPLIT, U(width));
        return;
    }
    EdgeLayout layout;
    layout.width = width;
    layout.aveCharWidth = facts.aveCharWidth;
    layout.spaceWidth = static_cast<double>(view.Call(SCI_TEXTWIDTH, STYLE_DEFAULT, reinterpret_cast<sptr_t>(" ")));
    layout.tabWidth = layout.spaceWidth * static_cast<double>(std::max<sptr_t>(1, view.Call(SCI_GETTABWIDTH)));
    layout.tabMinimum = static_cast<int>(view.Call(SCI_GETTABMINIMUMWIDTH));
    layout.wrapMode = static_cast<int>(view.Call(SCI_GETWRAPMODE));
    layout.wrapIndentMode = static_cast<int>(view.Call(SCI_GETWRAPINDENTMODE));
    layout.wrapVisualFlags = static_cast<int>(view.Call(SCI_GETWRAPVISUALFLAGS));
    layout.wrapStartIndent = static_cast<int>(view.Call(SCI_GETWRAPSTARTINDENT));
    const sptr_t indentSize = view.Call(SCI_GETINDENT);
    layout.indentSize = static_cast<int>(indentSize > 0 ? indentSize : view.Call(SCI_GETTABWIDTH));
    layout.viewEol = view.Call(SCI_GETVIEWEOL) != 0;
    layout.utf8 = codePage == SC_CP_UTF8;
    layout.italicOffset = facts.italicOffset;
    layout.italic = facts.italic;
    layout.eol = view.EolText();
    // The lines whole, with the break after the last: shown line breaks are laid out with their lines.
    const int64_t lastLine = view.Call(SCI_LINEFROMPOSITION, U(end));
    const int64_t spanEnd = lastLine + 1 < view.Call(SCI_GETLINECOUNT) ? view.Call(SCI_POSITIONFROMLINE, U(lastLine + 1))
                                                                       : view.Call(SCI_GETLENGTH);
    // The styles, which the control breaks lines at and measures each character in, copied a piece at a
    // time while the window answers.
    // Their memory is made ready on a worker first: touched here for the first time, it would hold the
    // window for as long as the copying itself many times over.
    std::string styles;
    const auto between = [] {
        AnswerOutside();
        return true;
    };
    control::ReserveCopy(styles, static_cast<size_t>(spanEnd - start), between);
    for (int64_t at = start; at < spanEnd; at += control::kCopyPieceBytes) {
        const int64_t to = std::min(spanEnd, at + control::kCopyPieceBytes);
        const size_t had = styles.size();
        styles.resize(had + static_cast<size_t>(to - at));
        control::StylesOf(view, at, to, reinterpret_cast<unsigned char*>(styles.data() + had));
        AnswerOutside();
    }
    // The widths are measured by the control on the window's thread, which answers the worker's asks
    // while it waits for it.
    const HWND editor = view.hwnd;
    const CharacterWidth measure = [editor, &facts](int style, std::string_view character) -> double {
        const std::string bytes(character);
        DWORD_PTR answer = 0;
        const auto ask = [&](UINT message, WPARAM w, LPARAM l) {
            answer = 0;
            if (!SendMessageTimeoutW(editor, message, w, l, SMTO_NORMAL, 10000, &answer)) throw dialogs::WorkStopped{};
            return static_cast<sptr_t>(answer);
        };
        const sptr_t representation = ask(SCI_GETREPRESENTATION, reinterpret_cast<WPARAM>(bytes.c_str()), 0);
        if (representation > 0) {
            if (facts.controlCharWidth > 0) return facts.controlCharWidth;
            std::string shown(static_cast<size_t>(representation) + 1, '\0');
            ask(SCI_GETREPRESENTATION, reinterpret_cast<WPARAM>(bytes.c_str()), reinterpret_cast<LPARAM>(shown.data()));
            shown.resize(static_cast<size_t>(representation));
            const sptr_t appearance = ask(SCI_GETREPRESENTATIONAPPEARANCE, reinterpret_cast<WPARAM>(bytes.c_str()), 0);
            const double textWidth = static_cast<double>(ask(SCI_TEXTWIDTH, STYLE_CONTROLCHAR, reinterpret_cast<LPARAM>(shown.c_str())));
            return textWidth + ((appearance & SC_REPRESENTATION_BLOB) ? facts.ctrlCharPadding : 0);
        }
        return static_cast<double>(ask(SCI_TEXTWIDTH, static_cast<WPARAM>(style), reinterpret_cast<LPARAM>(bytes.c_str())));
    };
    dialogs::CopyEdit edit;
    edit.instruction = Tr(L"Splitting lines...");
    edit.spans = {{start, spanEnd}};
    edit.wholeLines = true;
    edit.work = [&](const std::vector<std::string>& in, std::vector<std::string>& out, dialogs::Progress& progress) {
        progress.total = in[0].size();
        out[0] = SplitAtEdge(in[0], reinterpret_cast<const unsigned char*>(styles.data()), layout, measure);
        return true;
    };
    dialogs::RunCopyEdit(view, edit);
}

}  // namespace text
