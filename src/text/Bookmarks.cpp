#include "text/Bookmarks.h"

#include <cstdint>
#include <string>
#include <vector>

#include "base/Text.h"
#include "base/Translate.h"
#include "document/EditorView.h"
#include "document/Styling.h"
#include "shell/CommandTable.h"
#include "shell/Host.h"

namespace text {
namespace {

constexpr int kBookmarkMask = 1 << kMarkerBookmark;
constexpr int kNoticeMilliseconds = 5000;

uptr_t U(int64_t value) { return static_cast<uptr_t>(value); }

bool Bookmarked(const EditorView& view, int64_t line) {
    return (view.Call(SCI_MARKERGET, U(line)) & kBookmarkMask) != 0;
}

void ToggleLine(const EditorView& view, int64_t line) {
    view.Call(Bookmarked(view, line) ? SCI_MARKERDELETE : SCI_MARKERADD, U(line), kMarkerBookmark);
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

// Removes the lines with their breaks as one undo step, from the last one up so the earlier line
// numbers stay valid; the document's last line takes the break before it.
void RemoveLines(const EditorView& view, const std::vector<int64_t>& lines) {
    if (view.ReadOnly() || lines.empty()) return;
    view.Call(SCI_BEGINUNDOACTION);
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        const int64_t lineCount = view.Call(SCI_GETLINECOUNT);
        int64_t start = view.Call(SCI_POSITIONFROMLINE, U(*line));
        int64_t end = 0;
        if (*line + 1 < lineCount) {
            end = view.Call(SCI_POSITIONFROMLINE, U(*line + 1));
        } else {
            if (*line > 0) start = view.Call(SCI_GETLINEENDPOSITION, U(*line - 1));
            end = view.Call(SCI_GETLENGTH);
        }
        view.Call(SCI_DELETERANGE, U(start), end - start);
    }
    view.Call(SCI_ENDUNDOACTION);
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
        case cmd::BookmarkDeleteUnmarked: RemoveLines(view, LinesToActOn(view, false)); break;
        case cmd::BookmarkInvert:
            for (int64_t line = 0, count = view.Call(SCI_GETLINECOUNT); line < count; ++line) ToggleLine(view, line);
            break;
        default: break;
    }
}

}  // namespace text
