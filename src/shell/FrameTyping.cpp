/*
 * Reacts to typed characters and to view updates in a pane. A line break takes over the
 * indentation above it; other characters may get a closing bracket, quote or end tag behind the
 * caret, and those that none of this handles go to the window's parts. Simple mode gets the plain
 * indentation only. The position of the last automatic closer is carried from one character to the
 * next, so that typing the same closer steps over it. View updates drive the brace highlight, a
 * delayed highlight timer and the visible panels.
 */
#include "shell/FrameTyping.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include <scintilla/Scintilla.h>

#include "base/Settings.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "document/LongLines.h"
#include "panels/PanelHost.h"
#include "shell/App.h"
#include "shell/Features.h"
#include "shell/Frame.h"

namespace {

// A character read back from the text comes as a signed byte: a byte of 0x80 or more is negative
// there and never a word character, unlike a typed code point above 127.
bool IsWordByte(int c) { return c >= 0 && IsWordChar(static_cast<unsigned>(c)); }

bool IsBrace(int c) { return c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}'; }

// Empty without a document or language, which then matches no lexer name in the comparisons below.
std::string_view LexerOf(const Document* doc) {
    return doc && doc->language ? std::string_view(doc->language->lexer) : std::string_view();
}

std::string_view Trimmed(std::string_view s) {
    const char* blanks = " \t\r\n";
    const size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// Whether a new line after a line ending in this character starts one indentation step deeper.
bool OpensBlock(char last, std::string_view lexer) {
    switch (last) {
        case '[':
        case '{': return true;
        // In Lisp a line ending in "(" does not indent the next one, and a colon opens a block
        // only in the languages named here.
        case '(': return lexer != "lisp";
        case ':': return lexer == "python" || lexer == "gdscript" || lexer == "yaml";
        default: return false;
    }
}

// Takes the name by value to lower its ASCII letters, so "BR" is found as "br".
bool IsVoidElement(std::string name) {
    static const char* const kVoid[] = {"area", "base", "br",   "col",   "embed",  "hr",    "img",
                                        "input", "link", "meta", "param", "source", "track", "wbr"};
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return std::any_of(std::begin(kVoid), std::end(kVoid), [&](const char* v) { return name == v; });
}

// Bytes from 0x80 up are accepted, so names with UTF-8 letters are read whole.
bool IsTagNameByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
           c == '-' || c == '.' || c >= 0x80;
}

// The end tag for an opening tag just finished with ">" at the caret; empty when none is due.
std::string EndTagFor(const EditorView& view, int64_t caret, bool html) {
    const int64_t lineStart = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(caret))));
    // Looks back on the caret's own line and at most 512 bytes, which bounds the work on very long
    // lines; a tag opened before that gets no end tag.
    const std::string text = view.TextRange(std::max(lineStart, caret - 512), caret);
    if (text.size() < 2) return {};
    const size_t open = text.rfind('<', text.size() - 2);
    if (open == std::string::npos) return {};
    const std::string_view tag = std::string_view(text).substr(open + 1);
    // End tags, comments, declarations and processing instructions need no end tag, nor does a tag
    // closed by "/>".
    if (tag.empty() || tag[0] == '/' || tag[0] == '!' || tag[0] == '?') return {};
    if (tag.size() >= 2 && tag.back() == '>' && tag[tag.size() - 2] == '/') return {};
    size_t n = 0;
    while (n < tag.size() && IsTagNameByte(static_cast<unsigned char>(tag[n]))) ++n;
    const std::string name(tag.substr(0, n));
    // The void elements count in HTML only: "<link>" gets nothing there but "</link>" in XML,
    // while "<div class=x>" gives "</div>" in both.
    if (name.empty() || (html && IsVoidElement(name))) return {};
    return "</" + name + ">";
}

}  // namespace

int64_t& LastAutoClosePosition() {
    static int64_t position = -1;
    return position;
}

// Runs with the character already in the text and the caret behind it. The first step that handles
// the character returns, so the order of the steps decides which one wins.
void Frame::OnCharAdded(int pane, int ch, bool replayed) {
    // The features hear that the edits below are the window's help, not the user's typing.
    struct TypingHelp {
        TypingHelp() {
            for (Feature* feature : Features().All()) feature->TypingHelp(true);
        }
        // As a destructor it runs on each of the early returns below, so the features always hear
        // the end of the help.
        ~TypingHelp() {
            for (Feature* feature : Features().All()) feature->TypingHelp(false);
        }
    } const help;
    EditorView& view = panes[pane].view;
    Document* doc = view.doc;
    if (!doc || !view.hwnd || view.Call(SCI_GETSELECTIONS) > 1) return;
    const int64_t caret = view.Call(SCI_GETCURRENTPOS);
    const auto eolMode = view.Call(SCI_GETEOLMODE);
    const std::string_view lexer = LexerOf(doc);

    // A new line takes the indentation of the line before it, one step more after an opening bracket.
    const bool lineBreak = (ch == '\n' && eolMode != SC_EOL_CR) || (ch == '\r' && eolMode == SC_EOL_CR);
    // With CRLF the work waits for the "\n", when the whole line ending is in the text; a "\r"
    // counts only in CR mode.
    if (lineBreak) {
        const int64_t line = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(caret));
        if (!TheSettings.AutoIndent || line <= 0) return;
        const std::string previous = view.LineText(line - 1);
        const std::string_view trimmed = Trimmed(previous);
        const int indent = static_cast<int>(view.Call(SCI_GETLINEINDENTATION, static_cast<uptr_t>(line - 1)));
        const bool deeper = mode != UiMode::Simple && !trimmed.empty() && OpensBlock(trimmed.back(), lexer);
        int step = static_cast<int>(view.Call(SCI_GETINDENT));
        // Scintilla reports an indent of 0 when the tab width is to be used for it.
        if (step == 0) step = static_cast<int>(view.Call(SCI_GETTABWIDTH));
        // After "if (x) {" indented by 4, with a step of 4, the new line gets 8.
        const int newIndent = indent + (deeper ? step : 0);
        if (newIndent <= 0) return;
        view.Call(SCI_SETLINEINDENTATION, static_cast<uptr_t>(line), newIndent);
        const int64_t at = view.Call(SCI_GETLINEINDENTPOSITION, static_cast<uptr_t>(line));
        view.SetSel(at, at);
        if (deeper) {
            // Enter between "{" and "}" thus gives three lines: the opener, an indented line with
            // the caret, and the closer at the opener's indentation.
            const int next = static_cast<int>(view.Call(SCI_GETCHARAT, static_cast<uptr_t>(at)));
            if (next == ')' || next == ']' || next == '}') {
                // The closing bracket goes to a line of its own under the line that opened it.
                view.InsertText(at, view.EolText());
                view.Call(SCI_SETLINEINDENTATION, static_cast<uptr_t>(line + 1), indent);
            }
        }
        return;
    }

    if (mode == UiMode::Simple) return;
    const ModeLayout& layout = TheSettings.Layouts[mode];
    const int64_t length = view.Call(SCI_GETLENGTH);
    const bool atEnd = caret >= length;
    const int next = atEnd ? 0 : static_cast<int>(view.Call(SCI_GETCHARAT, static_cast<uptr_t>(caret)));
    // The typed character is at caret - 1, so the one before it is at caret - 2.
    const int before = caret < 2 ? 0 : static_cast<int>(view.Call(SCI_GETCHARAT, static_cast<uptr_t>(caret - 2)));
    int64_t& lastAutoClose = LastAutoClosePosition();

    if (layout.AutoCloseBrackets) {
        // Typing the closing character that was just inserted for us steps over it.
        const bool closer = ch == '"' || ch == '\'' || ch == ')' || ch == ']' || ch == '`' || ch == '}';
        // "(" typed at 10 puts ")" at 11 and records 11. A ")" typed next lands at 11 with the
        // caret at 12, so the one now at 12 is removed. After other typing the positions differ
        // and the character stays.
        if (closer && next == ch && caret - 1 == lastAutoClose) {
            view.Call(SCI_DELETERANGE, static_cast<uptr_t>(caret), 1);
            lastAutoClose = -1;
            return;
        }

        char close = 0;
        switch (ch) {
            case '(': close = ')'; break;
            case '[': close = ']'; break;
            case '{': close = '}'; break;
            case '"':
            case '\'':
            case '`': close = static_cast<char>(ch); break;
            default: break;
        }
        if (close == '"' || close == '\'' || close == '`') {
            // A quote after a word character is taken as an apostrophe or an end, as in "don't",
            // and one after a backslash as escaped; neither gets a partner.
            if (IsWordByte(before) || before == '\\' || IsWordByte(next)) close = 0;
        }
        if (close == '`') {
            const std::string id = doc->language ? doc->language->id : std::string();
            if (id != "javascript" && id != "typescript" && id != "markdown" && id != "go") close = 0;
        }
        if (close == '\'' && doc->language && (lexer.empty() || lexer == "markdown")) close = 0;
        // A closer is added only before a blank, a line end, another closer or a separator, so "("
        // typed before "foo" stays alone. The test for next > 0 is needed because strchr also
        // finds the terminating null.
        const bool roomToClose = atEnd || (next > 0 && std::strchr("\t\n\r ),;]}", next) != nullptr);
        if (!roomToClose) close = 0;
        if (close) {
            view.InsertText(caret, std::string(1, close));
            lastAutoClose = caret;
            return;
        }
    }

    if (layout.AutoCloseTags && ch == '>' && (lexer == "hypertext" || lexer == "xml")) {
        const std::string endTag = EndTagFor(view, caret, lexer == "hypertext");
        if (!endTag.empty()) view.InsertText(caret, endTag);
        // Returns even when no end tag was due, so the parts do not hear of this ">".
        return;
    }

    if (replayed) return;
    // The first part that takes the character ends the round (a language server's completion before the
    // words of the document).
    for (size_t i = 0; i < parts_.size(); ++i)
        if (parts_[i] && parts_[i]->CharAdded(view, static_cast<unsigned>(ch))) break;
}

// The flags tell what changed. Setting a running timer again restarts it, so the highlight timer
// fires 120 ms after the last change, not during fast typing or scrolling.
void Frame::OnViewUpdated(int pane, int updated) {
    EditorView& view = panes[pane].view;
    if (!view.doc || !view.hwnd) return;
    const ModeLayout& layout = TheSettings.Layouts[mode];
    const bool caretTextOrScroll = (updated & (SC_UPDATE_CONTENT | SC_UPDATE_SELECTION | SC_UPDATE_V_SCROLL)) != 0;

    if (layout.BraceMatch && (updated & (SC_UPDATE_CONTENT | SC_UPDATE_SELECTION))) {
        const int64_t caret = view.Call(SCI_GETCURRENTPOS);
        int64_t brace = -1;
        // The character after the caret goes before the one in front of it: with the caret inside
        // "()" the ")" is taken.
        if (IsBrace(static_cast<int>(view.Call(SCI_GETCHARAT, static_cast<uptr_t>(caret)))))
            brace = caret;
        else if (caret > 0 && IsBrace(static_cast<int>(view.Call(SCI_GETCHARAT, static_cast<uptr_t>(caret - 1)))))
            brace = caret - 1;
        if (brace < 0) {
            // Position -1 clears both highlighted braces, and column 0 the highlighted indentation
            // guide.
            view.Call(SCI_BRACEHIGHLIGHT, static_cast<uptr_t>(-1), -1);
            view.Call(SCI_SETHIGHLIGHTGUIDE, 0);
        } else {
            longline::HighlightBrace(view, brace);
        }
    }

    if (mode != UiMode::Simple && (layout.SmartHighlight || layout.SpellCheck) && caretTextOrScroll)
        SetTimer(hwnd, kTimerHighlight, 120, nullptr);

    if (pane == activePane && caretTextOrScroll && panelHost)
        panelHost->ForEachPanel([](Panel& panel) {
            if (panel.hwnd && IsWindowVisible(panel.hwnd)) panel.ViewUpdated();
        });

}
