// A filtered view stays editable: the results follow inserted and removed lines, the lines an edit
// creates are tested at once, the line the caret moves to shows (pinned), and lines that the editing
// control shows on its own are hidden again.
#include <algorithm>

#include "document/Document.h"
#include "document/EditorView.h"
#include "languages/CsvFormat.h"
#include "search/Filter.h"

namespace filter {
namespace {

// The bar of the window whose pane's view sent the notification.
FilterBar* BarOfSender(WindowHost* window, HWND sender) {
    for (FilterBar* bar : FilterBars()) {
        if (bar->window != window) continue;
        EditorView* view = bar->View();
        if (view && view->hwnd == sender) return bar;
    }
    return nullptr;
}

// Inserted text that starts a new line holding something: its first line is re-tested even when the
// insertion began inside it.
bool MultiLine(const char* text, int64_t length) {
    // Without text there is nothing to classify, so the answer is false and the edit counts as one
    // that starts no new content.
    if (!text) return false;
    bool lineEnd = false, content = false;
    for (int64_t i = 0; i < length; ++i) {
        const char ch = text[i];
        if (ch == '\r' || ch == '\n') lineEnd = true;
        else if (ch != ' ' && ch != '\t') content = true;
    }
    // Both are needed: "\n" alone and "abc" alone give false, "a\n" and "\nb" give true.
    return lineEnd && content;
}

}  // namespace

// Keeps the results, one byte of flags per line, in step with the document after an insertion or
// deletion. The order matters: entries are erased or inserted first, so that the line numbers used
// afterwards to clear levels and re-test lines point at the right entries.
void OnModified(WindowHost* window, Document* doc, const SCNotification& n) {
    if (!doc || !doc->filter || doc->largeFile) return;
    const bool insertion = (n.modificationType & SC_MOD_INSERTTEXT) != 0;
    if (!insertion && !(n.modificationType & SC_MOD_DELETETEXT)) return;
    FilterBar* bar = BarOfSender(window, static_cast<HWND>(n.nmhdr.hwndFrom));
    if (!bar || !bar->hwnd || bar->PaneDoc() != doc || !bar->IsCurrent()) return;
    EditorView& view = *bar->View();
    if (bar->applied) {
        std::vector<uint8_t>& results = bar->results;
        const int64_t position = n.position;
        if (n.linesAdded != 0) {
            int64_t first = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(position));
            if (view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(first)) < position) ++first;
            first = std::min<int64_t>(first, static_cast<int64_t>(results.size()));
            if (n.linesAdded < 0) {
                // The count is negative here, so subtracting it moves forward: first 4 with -2
                // lines added gives end 6, and entries 4 and 5 go.
                const int64_t end = std::min<int64_t>(first - n.linesAdded, static_cast<int64_t>(results.size()));
                // Both counts are reduced before the erase, because they are read from the flags
                // of the entries about to go.
                bar->shownCount -= std::count_if(results.begin() + first, results.begin() + end,
                                                 [](uint8_t e) { return (e & kLineShown) != 0; });
                auto tooComplex = [](uint8_t e) { return (e & kLineTooComplex) != 0; };
                bar->tooComplexCount -= std::count_if(results.begin() + first, results.begin() + end, tooComplex);
                results.erase(results.begin() + first, results.begin() + end);
                if (bar->firstTooComplex >= end) {
                    bar->firstTooComplex -= end - first;
                } else if (bar->firstTooComplex >= first) {
                    // The first too-complex line went with the erased ones: the next one follows them.
                    const auto next = std::find_if(results.begin() + first, results.end(), tooComplex);
                    bar->firstTooComplex = next != results.end() ? next - results.begin() : -1;
                }
            } else {
                // New lines enter as shown, and shownCount grows by the same number to stay equal
                // to the entries carrying that flag; OnEdit may hide them afterwards.
                results.insert(results.begin() + first, static_cast<size_t>(n.linesAdded), uint8_t{kLineShown});
                bar->shownCount += n.linesAdded;
                if (bar->firstTooComplex >= first) bar->firstTooComplex += n.linesAdded;
            }
        }
        const int64_t lines = view.Call(SCI_GETLINECOUNT);
        // The entries can be indexed by line number only while there is exactly one per line;
        // otherwise the branch below rebuilds them.
        if (static_cast<int64_t>(results.size()) == lines) {
            constexpr uint8_t kKeep = kLineShown | kLinePinned | kLineTooComplex;
            const int64_t line = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(position));
            // The text of this line changed, so its stored level is dropped and LevelStateBefore
            // can't start from it. The line where inserted text ends gets the same treatment,
            // which may be the same line.
            results[static_cast<size_t>(line)] &= kKeep;
            if (insertion) results[static_cast<size_t>(view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(position + n.length)))] &= kKeep;
            if (bar->job) {
                // An edit before the job's nextLine starts the scan over. From nextLine on, the
                // edit is left to the running job and OnEdit is not called.
                if (line < bar->job->nextLine) bar->Restart();
            } else if (insertion) {
                bar->OnEdit(position, n.length, MultiLine(n.text, n.length));
            }
        } else {
            // The entries no longer match the lines, so all lines are shown and marked so before
            // the filter runs again from a consistent state.
            view.Call(SCI_SHOWLINES, 0, lines - 1);
            results.assign(static_cast<size_t>(lines), kLineShown);
            bar->shownCount = lines;
            bar->ForgetTooComplex();
            bar->Restart();
        }
    }
    bar->UpdateStatus();
}

// Gives the level state that holds just before the line. LevelOf needs the state of the preceding
// line, so this walks back to the nearest entry with a known level and evaluates forward from
// there, storing what it finds on the way.
logs::LineLevel LevelStateBefore(FilterBar& bar, EditorView& view, int64_t line) {
    std::vector<uint8_t>& results = bar.results;
    logs::LineLevel state;
    int64_t from = std::max<int64_t>(0, line - kLevelLookBack);
    for (int64_t i = line - 1; i >= 0 && i >= line - kLevelLookBack - 1; --i) {
        const uint8_t entry = results[static_cast<size_t>(i)];
        if (entry & kLineLevelKnown) {
            state.level = static_cast<uint8_t>((entry >> kLineLevelShift) & 7);
            state.stamped = (entry & kLineStamped) != 0;
            from = i + 1;
            break;
        }
    }
    logs::LineFields scratch;
    for (int64_t j = from; j < line; ++j) {
        const int64_t start = view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(j));
        const int64_t end = view.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(j));
        // This points into the control's own buffer, so it is used at once, before another call
        // could move the text. A null pointer counts as an empty line.
        const char* text = reinterpret_cast<const char*>(view.Call(SCI_GETRANGEPOINTER, static_cast<uptr_t>(start), end - start));
        state = logs::LevelOf(text ? std::string_view(text, static_cast<size_t>(end - start)) : std::string_view(), state, scratch);
        uint8_t& entry = results[static_cast<size_t>(j)];
        // Only the level part is replaced; losing the shown flag here would put shownCount out of
        // step.
        entry = static_cast<uint8_t>(LevelBits(state) | (entry & (kLineShown | kLineLevelKnown | kLinePinned | kLineTooComplex)));
    }
    return state;
}

}  // namespace filter

using namespace filter;

void FilterBar::OnEdit(int64_t position, int64_t length, bool multiLine) {
    EditorView* v = View();
    Document* d = PaneDoc();
    if (!v || !d || !d->filter || !d->filter->matcher) return;
    int64_t c = v->Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(position));
    if (v->Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(c)) < position && !multiLine) ++c;
    const int64_t e = v->Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(position + length));
    if (c >= e) return;
    const Matcher& matcher = *d->filter->matcher;
    const int64_t start = v->Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(c));
    const int64_t end = v->Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(e));
    // The re-test runs directly within the edit's notification, so its size is limited; anything
    // larger goes to a new run of the filter.
    if (e - c > kMaxRetestLines || (matcher.kind() == Kind::Regex && end - start > kMaxRegexRetestBytes)) {
        Restart();
        return;
    }
    std::vector<uint8_t> bytes;
    if (const char* text = reinterpret_cast<const char*>(v->Call(SCI_GETRANGEPOINTER, static_cast<uptr_t>(start), end - start)))
        RunScan(matcher, {text, static_cast<size_t>(end - start)}, bytes);
    // Makes exactly one byte per line for ApplyLines. Lines the scan gave no byte for, all of them
    // when the text pointer was null, count as passing.
    bytes.resize(static_cast<size_t>(e - c), kClassPasses);
    logs::LineLevel state = matcher.minLevel() != 0 ? LevelStateBefore(*this, *v, c) : logs::LineLevel{};
    const bool keepFirstLine = c == 0 && LanguageIs(*d, "csv") && csv::FormatFor(d, v).header;
    LineRun run{matcher, keepFirstLine, state, false, -1};
    ApplyLines(run, bytes.data(), c, 0, static_cast<uint64_t>(e - c));
    if (run.tooComplex) tooComplexSeen = true;
}

void FilterBar::Rehide(bool caretMovedToLine) {
    EditorView* v = View();
    if (!applied || !v || !IsCurrent()) return;
    const int64_t lines = v->Call(SCI_GETLINECOUNT);
    // With a different number of entries, the caret line could index past the end of the results.
    if (static_cast<int64_t>(results.size()) != lines) return;
    const int64_t caretLine = v->Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(v->Call(SCI_GETCURRENTPOS)));
    uint8_t& caretEntry = results[static_cast<size_t>(caretLine)];
    if (caretMovedToLine && !(caretEntry & kLineShown)) {
        // The control may already have revealed the line by itself; then only the entry and the
        // count need to catch up.
        if (!v->Call(SCI_GETLINEVISIBLE, static_cast<uptr_t>(caretLine))) v->Call(SCI_SHOWLINES, static_cast<uptr_t>(caretLine), caretLine);
        caretEntry |= kLineShown | kLinePinned;
        ++shownCount;
        v->Call(SCI_SCROLLCARET);
        UpdateStatus();
    }
    // Hiding a line pulls later ones up, both into the row just handled and onto the bottom of the
    // screen, so the rows are checked again until a pass hides nothing. Four passes bound the
    // work.
    for (int pass = 0; pass < 4; ++pass) {
        const int64_t first = v->Call(SCI_GETFIRSTVISIBLELINE);
        // Asking for the line one past the last gives the total number of display rows, so the
        // last valid row is one less.
        const int64_t visibleRows = v->Call(SCI_VISIBLEFROMDOCLINE, static_cast<uptr_t>(lines));
        const int64_t last = std::min(first + v->Call(SCI_LINESONSCREEN), visibleRows - 1);
        bool hid = false;
        int64_t previous = -1;
        for (int64_t row = first; row <= last; ++row) {
            const int64_t line = v->Call(SCI_DOCLINEFROMVISIBLE, static_cast<uptr_t>(row));
            // A wrapped line takes several rows that all map to the same document line; it is
            // handled once.
            if (line == previous) continue;
            previous = line;
            // The caret's line is left visible even when its entry is not marked as shown.
            if (line == caretLine || line < 0 || line >= lines) continue;
            if (!(results[static_cast<size_t>(line)] & kLineShown)) {
                v->Call(SCI_HIDELINES, static_cast<uptr_t>(line), line);
                hid = true;
            }
        }
        if (!hid) break;
    }
}
