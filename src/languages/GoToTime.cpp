/*
 * Turns a typed time into a caret move in a log and answers whether the active document has times
 * at all. GoToTime finds the first and last usable stamps, asks for a time in a form whose check
 * runs ParseUserTime, and then halves over the lines with FindTimeLine; a document with a
 * largeFile leaves the search to that object. The first stamp is the common reference: the typed
 * time and the later stamps are both placed against it, which makes them comparable. The document
 * can change while the prompt is open, so both paths check it again before they move the caret.
 */
#include "languages/GoToTime.h"

#include <scintilla/Scintilla.h>

#include <algorithm>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Form.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "large/LargeFile.h"
#include "shell/App.h"
#include "shell/Host.h"

namespace logs {

namespace {

constexpr int kNoticeMs = 5000;

std::string_view TrimBlanks(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Milliseconds since midnight. A parse without a date already holds that; from one with a date the
// whole days are taken off, so one day plus 3,600,000 ms leaves 3,600,000, which is 01:00.
int64_t TimeOfDay(const StampParse& parsed) {
    return parsed.hasDate ? parsed.ms - DayOf(parsed.ms) * kMsPerDay : parsed.ms;
}

// The active pane's view when it shows the window's active document.
EditorView* ActiveView(WindowHost* window, Document*& doc) {
    // The out parameter is written before the checks, so it holds the active document, or null,
    // even when no view is returned.
    doc = window ? window->ActiveDoc() : nullptr;
    if (!doc) return nullptr;
    EditorView& view = window->ActiveView();
    return view.doc == doc && view.hwnd ? &view : nullptr;
}

// The returned function keeps a reference to the view, so it must not outlive it.
LineHeads HeadsOf(EditorView& view) {
    return [&view](int64_t line) { return LineHead(view, line); };
}

// The Go to Time prompt; the target on Go, none on Cancel.
std::optional<Stamp> AskTime(WindowHost* window, const Stamp& first, const Stamp& last, std::wstring text) {
    std::optional<Stamp> target;
    dialogs::Form form(Tr(L"Go to Time"), 440);
    form.AddText(Format(L"First time: {0}", FormatStamp(first)));
    form.AddText(Format(L"Last time: {0}", FormatStamp(last)));
    form.AddEdit(Tr(L"Time"), &text);
    form.AddNote(Tr(L"For example 14:30, 14:30:05.250, 2026-10-29 14:30 or Oct 29 14:30. A time without a date "
                    L"is on the day of the first time."));
    form.okCaption = Tr(L"Go");
    // The check keeps pointers to text and target, which both live in this call until Run has
    // returned.
    form.check = CheckGoToTimeInput(&text, first, &target);
    if (!form.Run(window->Window())) return std::nullopt;
    return target;
}

// The first stamped line with its time, and the last line whose stamp rolls forward against it with
// that time; false when no line has a stamp.
struct StampBounds {
    int64_t firstLine = -1, lastLine = -1;
    Stamp first, last;
};
bool FindStampBounds(EditorView& view, StampBounds& bounds) {
    const int64_t lineCount = view.Call(SCI_GETLINECOUNT);
    bounds = {};
    // Without a stamp this reads the whole document. GoToTime asks HasTimes first, which spares
    // most such documents the walk.
    for (int64_t line = 0; line < lineCount && bounds.firstLine < 0; ++line) {
        if (const std::optional<Stamp> stamp = StampOf(LineHead(view, line))) {
            bounds.first = *stamp;
            bounds.firstLine = line;
        }
    }
    if (bounds.firstLine < 0) return false;
    // With a single usable stamp the loop below finds nothing, and the range stays that one line.
    bounds.last = bounds.first;
    bounds.lastLine = bounds.firstLine;
    for (int64_t line = lineCount - 1; line > bounds.firstLine; --line) {
        const std::optional<Stamp> stamp = StampOf(LineHead(view, line));
        if (const std::optional<Stamp> rolled = stamp ? RollForward(*stamp, bounds.first) : std::nullopt) {
            bounds.last = *rolled;
            bounds.lastLine = line;
            break;
        }
    }
    return true;
}

void GoToTimeLarge(WindowHost* window, Document* doc) {
    Stamp first, last;
    if (!doc->largeFile->StampRange(first, last)) {
        window->Notify(Tr(L"This file has no times that Go to Time understands."), kNoticeMs);
        return;
    }
    const std::optional<Stamp> target = AskTime(window, first, last, FormatStamp(first));
    // The prompt may have outlasted the document, so HasDoc is asked before doc is read.
    if (!target || !window->HasDoc(doc) || !doc->largeFile) return;
    EditorView* view = &window->ActiveView();
    // The active pane may show something else by now. Another view of the document will do, and
    // without one there is nowhere to move the caret.
    if (view->doc != doc || !view->hwnd) {
        const std::vector<LargeFile::View> places = LargeFile::ViewsOf(doc);
        if (places.empty()) return;
        view = places.back().view;
    }
    const bool found = doc->largeFile->GoToStamp(window, *view, *target);
    SetFocus(view->hwnd);
    if (!found) window->Notify(Format(L"No line is at or after {0}.", FormatStamp(*target)), kNoticeMs);
}

}  // namespace

bool HasTimes(WindowHost* window) {
    // One entry serves all windows, so a different document replaces it. The id tells apart two
    // documents that had the same address one after the other, and the change count and length
    // notice new text.
    struct Cache {
        const Document* doc = nullptr;
        int id = 0;
        int64_t changeCount = 0;
        int64_t length = 0;
        bool answer = false;
    };
    static Cache cache;
    Document* doc = nullptr;
    EditorView* view = ActiveView(window, doc);
    if (!view) return false;
    const int64_t length = view->Call(SCI_GETLENGTH);
    if (cache.doc == doc && cache.id == doc->id && cache.changeCount == doc->changeCount && cache.length == length)
        return cache.answer;
    const int64_t lines = std::min<int64_t>(view->Call(SCI_GETLINECOUNT), kTimesProbeLines);
    bool answer = false;
    LineFields fields;
    for (int64_t line = 0; line < lines && !answer; ++line) {
        ParseLine(LineHead(*view, line), fields);
        answer = fields.hasStamp;
    }
    cache = {doc, doc->id, doc->changeCount, length, answer};
    return answer;
}

std::optional<Stamp> ParseUserTime(std::wstring_view wide, const Stamp& first) {
    const std::string utf8 = ToUtf8(wide);
    std::string_view text = TrimBlanks(utf8);
    // A time copied with its brackets, such as [14:30], is read like 14:30. The size test also
    // keeps front and back off an empty text.
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
        text = TrimBlanks(text.substr(1, text.size() - 2));
    StampParse parsed;
    if (text.empty() || !ParseStamp(text, 0, true, parsed)) return std::nullopt;
    // Text left over after the stamp refuses the whole input, so "14:30 abc" is not taken as
    // 14:30.
    if (!TrimBlanks(text.substr(parsed.end)).empty()) return std::nullopt;

    const int64_t t = TimeOfDay(parsed);
    // The first time is a bare time of day here, so a typed date is dropped. A time before the
    // first one counts as past midnight: with a first time of 23:50 (85,800,000), 00:10 is 600,000
    // and becomes 87,000,000.
    if (StampKind(first) == 0) {
        Stamp result{t, false};
        if (t < first.ms) result.ms += kMsPerDay;
        return result;
    }
    // A bare time against a dated log takes the first stamp's day, or the next day if that would
    // be too early: after a first time of Oct 29 22:00, 01:00 means Oct 30 01:00.
    if (!parsed.hasDate) {
        Stamp result{DayOf(first.ms) * kMsPerDay + t, true};
        if (result < first) result.ms += kMsPerDay;
        return result;
    }
    // A full date needs no placing and may lie before the first time; the search then ends on the
    // first stamped line.
    if (parsed.hasYear && StampKind(first) == 2) return Stamp{parsed.ms, true};
    // Either side lacks a year, so the first stamp's year is used, or the one after it when the
    // result would be too early: with a first time in late December, Jan 2 falls in the next year.
    const CivilDate typed = CivilFromDays(DayOf(parsed.ms));
    const int64_t year = CivilFromDays(DayOf(first.ms)).year;
    Stamp result{DaysFromCivil(year, typed.month, typed.day) * kMsPerDay + t, true};
    if (result < first) result.ms = DaysFromCivil(year + 1, typed.month, typed.day) * kMsPerDay + t;
    return result;
}

std::function<bool(HWND dialog)> CheckGoToTimeInput(const std::wstring* text, Stamp first,
                                                    std::optional<Stamp>* result) {
    // The text is held by pointer, so each check reads what the field holds then. The result is
    // written only on success.
    return [text, first, result](HWND dialog) {
        if (std::optional<Stamp> parsed = ParseUserTime(*text, first)) {
            *result = parsed;
            return true;
        }
        dialogs::ShowError(dialog, Format(L"\u201C{0}\u201D is not a time Go to Time understands.", Trim(*text)),
                           Tr(L"Type a time such as 14:30 or 14:30:05.250, with a date in front if you like: "
                              L"2026-10-29 14:30 or Oct 29 14:30."));
        return false;
    };
}

std::string LineHead(EditorView& view, int64_t line) {
    const int64_t start = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
    const int64_t end = view.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(line));
    // The smaller end keeps a short line from running into the next one. A long line may be cut
    // inside a multi-byte character.
    return view.TextRange(start, std::min<int64_t>(end, start + static_cast<int64_t>(kLineHead)));
}

// When -1 is returned, out is left as it was, so callers must test the line first.
int64_t FindStampedLine(const LineHeads& heads, int64_t from, int64_t to, const Stamp& reference, Stamp& out) {
    for (int64_t line = from; line < to; ++line) {
        const std::optional<Stamp> stamp = StampOf(heads(line));
        if (!stamp) continue;
        if (const std::optional<Stamp> rolled = RollForward(*stamp, reference)) {
            out = *rolled;
            return line;
        }
    }
    return -1;
}

int64_t FindStampedLine(EditorView& view, int64_t from, int64_t to, const Stamp& reference, Stamp& out) {
    return FindStampedLine(HeadsOf(view), from, to, reference, out);
}

int64_t FindTimeLine(const LineHeads& heads, int64_t firstLine, int64_t lastLine, const Stamp& first,
                     const Stamp& target, Stamp& found) {
    int64_t lo = firstLine, hi = lastLine + 1;
    Stamp s;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        const int64_t p = FindStampedLine(heads, mid, hi, first, s);
        // Nothing usable lies between mid and hi, so that half is dropped although its lines have
        // no time to compare.
        if (p == -1) hi = mid;
        else if (s < target) lo = p + 1;
        else hi = mid;
    }
    // When all stamps are earlier, lo has reached lastLine + 1, the range is empty and the result
    // is -1.
    return FindStampedLine(heads, lo, lastLine + 1, first, found);
}

void GoToTime(WindowHost* window) {
    Document* doc = window ? window->ActiveDoc() : nullptr;
    if (!doc) return;
    if (doc->largeFile) {
        GoToTimeLarge(window, doc);
        return;
    }
    EditorView& view = window->ActiveView();
    if (view.doc != doc || !view.hwnd) return;
    const std::wstring noTimes = Tr(L"This document has no times that Go to Time understands.");
    // The first time is every later stamp's reference; the last is the last stamp that rolls against it.
    StampBounds bounds;
    if (!HasTimes(window) || !FindStampBounds(view, bounds)) {
        window->Notify(noTimes, kNoticeMs);
        return;
    }

    // The prompt offers the time nearest above the caret, when there is one close by.
    std::wstring text = FormatStamp(bounds.first);
    const int64_t caretLine = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(view.Call(SCI_GETCURRENTPOS)));
    // A caret above the first stamped line gives no round at all, and the first time stays on
    // offer.
    for (int64_t line = caretLine; line >= std::max(bounds.firstLine, caretLine - kDefaultTimeLookBack); --line) {
        if (const std::optional<Stamp> stamp = StampOf(LineHead(view, line))) {
            if (const std::optional<Stamp> rolled = RollForward(*stamp, bounds.first)) text = FormatStamp(*rolled);
            // The nearest stamp ends the search even if it does not roll forward; the first time
            // is then offered.
            break;
        }
    }

    const KeptDoc kept(doc);
    const std::optional<Stamp> target = AskTime(window, bounds.first, bounds.last, text);
    // If the document was closed or the pane shows another one, the command ends without moving
    // anything.
    if (!target || kept.Get() != doc || !window->HasDoc(doc) || view.doc != doc) return;
    // While the prompt was open a followed log may have grown or been reloaded: the lines are found
    // again in the text as it is now.
    if (!FindStampBounds(view, bounds)) {
        window->Notify(noTimes, kNoticeMs);
        return;
    }
    Stamp found;
    int64_t line = FindTimeLine(HeadsOf(view), bounds.firstLine, bounds.lastLine, bounds.first, *target, found);
    if (line < 0) {
        window->Notify(Format(L"No line is at or after {0}: the last time is {1}.", FormatStamp(*target),
                             FormatStamp(bounds.last)),
                      kNoticeMs);
        // With every time earlier than the target, the caret goes to the end of the document.
        line = view.Call(SCI_GETLINECOUNT) - 1;
    }
    // Lines folded away or hidden by the line filter are passed over.
    const int64_t count = view.Call(SCI_GETLINECOUNT);
    // If no line from here down is visible, line keeps its value.
    for (int64_t next = line; next < count; ++next) {
        if (view.Call(SCI_GETLINEVISIBLE, static_cast<uptr_t>(next))) {
            line = next;
            break;
        }
    }
    view.GoToLine(line);
    SetFocus(view.hwnd);
}

}  // namespace logs
