#include "text/Bookmarks.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/AnswerOutside.h"
#include "base/HeldInput.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/CopyEdit.h"
#include "dialogs/Progress.h"
#include "document/EditorView.h"
#include "document/Styling.h"
#include "shell/CommandTable.h"
#include "shell/Host.h"

namespace text {
namespace {

constexpr int kBookmarkMask = 1 << kMarkerBookmark;
constexpr int kNoticeMilliseconds = 5000;
// Bookmarks are set for about this long before the window answers again.
constexpr int kSliceMs = 40;

uptr_t U(int64_t value) { return static_cast<uptr_t>(value); }

bool Bookmarked(const EditorView& view, int64_t line) {
    return (view.Call(SCI_MARKERGET, U(line)) & kBookmarkMask) != 0;
}

void ToggleLine(const EditorView& view, int64_t line) {
    view.Call(Bookmarked(view, line) ? SCI_MARKERDELETE : SCI_MARKERADD, U(line), kMarkerBookmark);
}

// The lines with a bookmark, found from one to the next.
std::vector<int64_t> MarkedLines(const EditorView& view) {
    std::vector<int64_t> lines;
    for (int64_t line = view.Call(SCI_MARKERNEXT, 0, kBookmarkMask); line >= 0;
         line = view.Call(SCI_MARKERNEXT, U(line + 1), kBookmarkMask))
        lines.push_back(line);
    return lines;
}

// Bookmarks the lines a slice at a time, the window answering between the slices (held, when given,
// sees Esc there: false, with the lines from done on left alone). The view does not draw meanwhile:
// each marker added had it ask the system to redraw its margin, which under Wine took a tenth of a
// millisecond a line.
bool BookmarkLines(EditorView& view, size_t count, const std::function<int64_t(size_t)>& lineAt, held::Work* held,
                   size_t& done) {
    const bool shown = IsWindowVisible(view.hwnd) != FALSE;
    if (shown) SendMessageW(view.hwnd, WM_SETREDRAW, FALSE, 0);
    bool stopped = false;
    auto began = std::chrono::steady_clock::now();
    for (done = 0; done < count; ++done) {
        view.Call(SCI_MARKERADD, U(lineAt(done)), kMarkerBookmark);
        if ((done & 0x3FF) == 0x3FF &&
            std::chrono::steady_clock::now() - began > std::chrono::milliseconds(kSliceMs)) {
            AnswerOutside();
            held::TakeWaiting();
            if (held && held->StopAsked()) {
                stopped = true;
                ++done;
                break;
            }
            began = std::chrono::steady_clock::now();
        }
    }
    if (shown) {
        SendMessageW(view.hwnd, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(view.hwnd, nullptr, FALSE);
    }
    return !stopped;
}

// Every line bookmarked that was not, and the other way round: the bookmarks all go at once, and the
// lines without one get theirs in slices. Esc puts back the bookmarks as they were.
void InvertBookmarks(EditorView& view) {
    const std::vector<int64_t> marked = MarkedLines(view);
    const int64_t count = view.Call(SCI_GETLINECOUNT);
    std::vector<int64_t> unmarked;
    unmarked.reserve(static_cast<size_t>(count) - marked.size());
    for (int64_t line = 0, next = 0; line < count; ++line) {
        if (static_cast<size_t>(next) < marked.size() && marked[static_cast<size_t>(next)] == line) ++next;
        else unmarked.push_back(line);
    }
    held::Work work;
    view.Call(SCI_MARKERDELETEALL, kMarkerBookmark);
    size_t done = 0;
    if (BookmarkLines(view, unmarked.size(), [&](size_t i) { return unmarked[i]; }, &work, done)) return;
    view.Call(SCI_MARKERDELETEALL, kMarkerBookmark);
    BookmarkLines(view, marked.size(), [&](size_t i) { return marked[i]; }, nullptr, done);
}

// The next bookmark after the caret's line, or the previous one before it, wrapping around the
// document; the caret's own line is found last.
void Step(WindowHost* frame, EditorView& view, bool forward) {
    const int64_t line = view.Call(SCI_LINEFROMPOSITION, U(view.Call(SCI_GETCURRENTPOS)));
    const unsigned message = forward ? SCI_MARKERNEXT : SCI_MARKERPREVIOUS;
    int64_t found = view.Call(message, U(forward ? line + 1 : line - 1), kBookmarkMask);
    if (found < 0) found = view.Call(message, U(forward ? 0 : view.Call(SCI_GETLINECOUNT)), kBookmarkMask);
    if (found >= 0) {
        view.GoToLine(found);
    } else if (frame) {
        frame->Notify(Tr(L"No bookmarks. Press Ctrl+F2 to bookmark a line."), kNoticeMilliseconds);
    }
}

// The lines with a bookmark, or without one, in increasing order. An empty last line after a final
// line break is no line of the text and is never taken.
std::vector<int64_t> LinesToActOn(const EditorView& view, bool marked) {
    int64_t count = view.Call(SCI_GETLINECOUNT);
    if (count > 1 && view.Call(SCI_POSITIONFROMLINE, U(count - 1)) == view.Call(SCI_GETLENGTH)) --count;
    std::vector<int64_t> lines;
    for (int64_t line = 0; line < count; ++line)
        if (Bookmarked(view, line) == marked) lines.push_back(line);
    return lines;
}

// Each line followed by the document's line break, on the clipboard (empty without lines).
void CopyLines(WindowHost* frame, const EditorView& view, const std::vector<int64_t>& lines) {
    const std::string eol = view.EolText();
    std::string text;
    for (const int64_t line : lines) {
        text += view.TextRange(view.Call(SCI_POSITIONFROMLINE, U(line)), view.Call(SCI_GETLINEENDPOSITION, U(line)));
        text += eol;
    }
    SetClipboardText(frame ? frame->Window() : view.hwnd, ToWide(text));
}

// Where a position of the text goes when the lines are removed: to the same place of its line when the
// line stays, else to where the line stood.
struct Moved {
    int64_t was = 0;
    int64_t now = 0;
};

// The text without the lines (increasing line numbers), each with its break; when the document's last
// line goes, the break before what is left goes with it. The positions move as the removals move them.
std::string WithoutLines(std::string_view text, const std::vector<int64_t>& lines, std::vector<Moved>& places) {
    std::string out;
    out.reserve(text.size());
    size_t next = 0;  // the next line to remove
    bool lastRemoved = false;
    for (size_t at = 0, line = 0; at <= text.size(); ++line) {
        size_t end = at;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        const size_t after = end < text.size() ? end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1) : end;
        const bool remove = next < lines.size() && lines[next] == static_cast<int64_t>(line);
        if (remove) ++next;
        for (Moved& place : places)
            if (place.was >= static_cast<int64_t>(at) && (place.was < static_cast<int64_t>(after) || after == text.size()))
                place.now = static_cast<int64_t>(out.size()) + (remove ? 0 : place.was - static_cast<int64_t>(at));
        if (!remove) out.append(text, at, after - at);
        lastRemoved = remove;
        dialogs::StopPoint();
        if (end >= text.size()) break;  // the last line: one with no break
        at = after;
    }
    if (lastRemoved) {
        // The break that ended what is left goes too, and so does a place that stood after it.
        size_t cut = out.size();
        if (cut && out[cut - 1] == '\n') --cut;
        if (cut && out[cut - 1] == '\r') --cut;
        out.resize(cut);
        for (Moved& place : places) place.now = std::min<int64_t>(place.now, static_cast<int64_t>(cut));
    }
    return out;
}

// Removes the lines with their breaks as one undo step, on a copy off the window's thread; the
// document's last line takes the break before it. The caret and the selection move as the removals
// move them. True when the lines went.
bool RemoveLines(EditorView& view, const std::vector<int64_t>& lines) {
    if (view.ReadOnly() || lines.empty()) return false;
    std::vector<Moved> places = {{view.Call(SCI_GETANCHOR)}, {view.Call(SCI_GETCURRENTPOS)}};
    const bool single = view.Call(SCI_GETSELECTIONS) == 1 && !view.Call(SCI_SELECTIONISRECTANGLE);
    dialogs::CopyEdit edit;
    edit.instruction = Tr(L"Removing lines...");
    edit.spans = {{0, view.Call(SCI_GETLENGTH)}};
    edit.wholeLines = true;
    edit.work = [&](const std::vector<std::string>& in, std::vector<std::string>& out, dialogs::Progress&) {
        out[0] = WithoutLines(in[0], lines, places);
        return true;
    };
    if (dialogs::RunCopyEdit(view, edit).end != dialogs::EditEnd::Changed) return false;
    if (single) view.Call(SCI_SETSELECTION, U(places[1].now), places[0].now);
    return true;
}

}  // namespace

void BookmarkCommand(WindowHost* frame, EditorView& view, int id) {
    switch (id) {
        case cmd::BookmarkToggle:
            ToggleLine(view, view.Call(SCI_LINEFROMPOSITION, U(view.Call(SCI_GETCURRENTPOS))));
            break;
        case cmd::BookmarkNext:
        case cmd::BookmarkPrevious: Step(frame, view, id == cmd::BookmarkNext); break;
        case cmd::BookmarkClear: view.Call(SCI_MARKERDELETEALL, kMarkerBookmark); break;
        case cmd::BookmarkCutLines:
        case cmd::BookmarkCopyLines:
        case cmd::BookmarkDeleteLines: {
            const std::vector<int64_t> lines = LinesToActOn(view, true);
            if (id != cmd::BookmarkDeleteLines) CopyLines(frame, view, lines);
            if (id == cmd::BookmarkCopyLines || view.ReadOnly()) break;
            RemoveLines(view, lines);
            // The control hands the markers of a removed line to the line that takes its place:
            // no line that stays was bookmarked.
            view.Call(SCI_MARKERDELETEALL, kMarkerBookmark);
            break;
        }
        case cmd::BookmarkDeleteUnmarked: {
            // The lines that stay are the bookmarked ones, each bookmarked again: the removal put in
            // one step gathers the markers of the lines it replaced.
            const int64_t kept = static_cast<int64_t>(LinesToActOn(view, true).size());
            if (!RemoveLines(view, LinesToActOn(view, false))) break;
            view.Call(SCI_MARKERDELETEALL, kMarkerBookmark);
            size_t done = 0;
            BookmarkLines(view, static_cast<size_t>(kept), [](size_t i) { return static_cast<int64_t>(i); }, nullptr, done);
            break;
        }
        case cmd::BookmarkInvert: InvertBookmarks(view); break;
        default: break;
    }
}

}  // namespace text
