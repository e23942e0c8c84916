/*
 * Keeps or removes the lines that contain a text or match a regular expression. FilterDialog
 * collects the choices, MakeLineTest turns them into a LineTest with a UTF-16 and a UTF-8 form,
 * and FilterLineList puts each line to a LineMatching and thins out the list. The result goes back
 * into the view through TransformLineSpans or into a new document. If the expression gives up on a
 * line, the run ends with nothing changed and the line's number is reported.
 */
#include "text/FilterDialog.h"

#include <windows.h>

#include <cstdint>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Progress.h"
#include "dialogs/Form.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "search/LineMatcher.h"
#include "search/Search.h"
#include "shell/App.h"
#include "shell/Host.h"
#include "text/LineLists.h"
#include "text/TextLines.h"
#include "text/Transform.h"

namespace ted {
namespace {

constexpr int kNoticeMilliseconds = 5000;

// The dialog's values; the last ones accepted are kept for the rest of the run.
struct FilterChoices {
    std::wstring text;
    int action = 0;  // 0 keep matching lines, 1 remove them
    bool regex = false;
    bool matchCase = false;
    bool newDocument = false;
};
FilterChoices g_last;

}  // namespace

// Returns false only for an expression that does not compile; a literal text is accepted as typed.
// The test is reset first, so nothing of an earlier use remains in it.
bool MakeLineTest(const std::wstring& typed, bool isRegex, bool matchCase, LineTest& test) {
    test = LineTest{};
    test.matchCase = matchCase;
    if (isRegex) {
        const regex::Options options{.ignoreCase = !matchCase};
        test.pattern = regex::Pattern::Compile(std::wstring_view(typed), options);
        if (test.pattern) test.pattern8 = regex::Pattern::Compile(std::string_view(ToUtf8(typed)), options);
        return test.pattern != nullptr && test.pattern8 != nullptr;
    }
    test.needle = typed;
    // The needle is lowered once here and Match lowers the line the same way, so "Foo" finds "FOO
    // bar". The UTF-8 form is made from the lowered needle to keep both forms in step.
    if (!matchCase) test.needle = Lower(std::move(test.needle));
    test.needle8 = ToUtf8(test.needle);
    return true;
}

namespace {

// One run's matching of lines: on the UTF-8 bytes where they say the same as their UTF-16 form
// (well-formed text; ignoring case, ASCII), else on that form.
class LineMatching {
public:
    // Keeps a reference to the test, which must outlive this object. The matchers are made once
    // for the run and used again for each line.
    explicit LineMatching(const LineTest& test)
        : test_(test), literal8_(test.needle8, !test.matchCase), asciiNeedle_(text::IsAscii(test.needle8)) {
        if (test.pattern) matcher_ = std::make_unique<regex::Matcher>(test.pattern);
        if (test.pattern8) matcher8_ = std::make_unique<regex::Matcher>(test.pattern8);
    }
    regex::Result Match(std::string_view line) {
        if (matcher_) {
            if (matcher8_ && text::WellFormedUtf8(line)) return matcher8_->Find(line);
            wide_ = ToWide(line);
            return matcher_->Find(std::wstring_view(wide_));
        }
        // The byte search is used only where it agrees with the UTF-16 one. Ignoring case, that
        // means an ASCII line, which can't contain a non-ASCII needle, so "é" against "cafe" is
        // answered without a search. An empty needle goes on to the wide search, where find
        // returns 0 and the line matches.
        if (!test_.needle8.empty() && (test_.matchCase ? text::WellFormedUtf8(line) : text::IsAscii(line)))
            return Verdict((test_.matchCase || asciiNeedle_) && literal8_.Find(line.data(), line.data() + line.size()));
        wide_ = ToWide(line);
        if (!test_.matchCase) wide_ = Lower(std::move(wide_));
        return Verdict(wide_.find(test_.needle) != std::wstring::npos);
    }

private:
    static regex::Result Verdict(bool found) { return found ? regex::Result::Match : regex::Result::NoMatch; }

    const LineTest& test_;
    const filter::Literal literal8_;  // the needle's bytes, ASCII letters folded when case does not matter
    const bool asciiNeedle_;
    std::unique_ptr<regex::Matcher> matcher_;
    std::unique_ptr<regex::Matcher> matcher8_;
    std::wstring wide_;
};

template <typename Line>
FilterCount FilterLines(std::vector<Line>& lines, const LineTest& test, bool keepMatching) {
    FilterCount count;
    count.lines = lines.size();
    LineMatching matching(test);
    // Lines are only marked in the loop and removed after it, so a run that gives up halfway
    // leaves the list as it was.
    std::vector<bool> keep(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const regex::Result result = matching.Match(lines[i]);
        if (result == regex::Result::GaveUp) {
            count.gaveUp = static_cast<ptrdiff_t>(i);
            count.kept = 0;
            return count;
        }
        // Equal truth values mean keep: when matching lines are to be removed, a match gives false
        // and the line goes, while a line without a match stays.
        keep[i] = (result == regex::Result::Match) == keepMatching;
        if (keep[i]) ++count.kept;
        dialogs::StopPoint();
    }
    text::KeepMarkedLines(lines, keep);
    return count;
}

}  // namespace

FilterCount FilterLineList(std::vector<std::string>& lines, const LineTest& test, bool keepMatching) {
    return FilterLines(lines, test, keepMatching);
}

FilterCount FilterLineList(std::vector<std::string_view>& lines, const LineTest& test, bool keepMatching) {
    return FilterLines(lines, test, keepMatching);
}

void FilterDialog(WindowHost* frame, EditorView& view) {
    // The form works on a copy, so a cancelled dialog leaves the kept values alone.
    FilterChoices c = g_last;
    dialogs::Form form(Tr(L"Filter Lines"), 460);
    form.AddCombo(Tr(L"Lines containing"), TheSettings.FindHistory, &c.text);
    form.AddRadio(Tr(L"Action"), {Tr(L"Keep matching lines"), Tr(L"Remove matching lines")}, &c.action);
    form.AddCheck(Tr(L"Regular expression"), &c.regex);
    form.AddCheck(Tr(L"Match case"), &c.matchCase);
    form.AddCheck(Tr(L"Put the result in a new document"), &c.newDocument);
    if (!form.Run(frame ? frame->Window() : nullptr)) return;
    // Stored before the check for an empty text, so the options chosen are remembered even when
    // there is nothing to search for.
    g_last = c;
    if (c.text.empty()) return;
    PushHistory(TheSettings.FindHistory, c.text);

    LineTest test;
    if (!MakeLineTest(c.text, c.regex, c.matchCase, test)) {
        Notify(Tr(L"Invalid regular expression."));
        return;
    }
    const bool keepMatching = c.action == 0;
    const bool whole = view.SelectionEmpty();
    int64_t start = 0;
    int64_t end = 0;
    text::LineRange(view, start, end, whole);
    // Line numbers in the filtered list count from the start of the range; this zero-based
    // document line is what the message about a failed line adds to them.
    const int64_t firstLine = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(start));

    FilterCount count;
    if (!c.newDocument) {
        // Only the change in place needs a writable view; a read-only document can still be
        // filtered into a new one.
        if (view.ReadOnly()) return;
        const bool written = TransformLineSpans(view, [&](std::vector<std::string_view>& lines) {
            count = FilterLineList(lines, test, keepMatching);
            return count.gaveUp < 0;
        });
        // Stopped, or the document changed meanwhile: nothing was kept or removed.
        if (!written && count.gaveUp < 0) return;
    } else {
        // Filtered on a thread of its own, the window answering, as the commands that change the text.
        const std::string text = view.TextRange(start, end);
        // The text and its line ending are copied out of the view before the work starts. The line
        // spans point into that copy, so it has to live until they are joined.
        const std::string eol = view.EolText();
        std::string joined;
        dialogs::Progress progress;
        progress.instruction = Tr(L"Filtering lines...");
        if (!dialogs::RunWithProgress(frame ? frame->Window() : nullptr, progress, [&](dialogs::Progress&) {
                std::vector<std::string_view> lines = text::SplitLineSpans(text);
                count = FilterLineList(lines, test, keepMatching);
                if (count.gaveUp < 0) joined = text::JoinSpans(lines, eol, true);
            }))
            return;
        if (count.gaveUp < 0) {
            std::unique_ptr<Document> made = Document::NewUntitled(TheApp.NextUntitledNumber());
            made->SetTextNoUndo(joined);
            Document* doc = TheApp.AddDoc(std::move(made));
            if (!joined.empty()) TheApp.NoteEdit(doc);
            // The window answers while the filter runs and may have been closed by now, so it is
            // checked before use. The new document already belongs to the application either way.
            if (frame && host::Alive(frame)) frame->ShowDoc(doc, true, frame->ActivePane(), true);
        }
    }
    if (count.gaveUp >= 0) {
        Notify(Format(L"Stopped at line {0}: the regular expression is too complex for it.",
                      firstLine + count.gaveUp + 1));
        return;
    }
    // The count is of the lines left, whichever action was chosen: removing 3 matches out of 10
    // lines reports 7 of 10 kept.
    if (frame) frame->Notify(Sprintf(Tr(L"%zu of %zu lines kept."), count.kept, count.lines), kNoticeMilliseconds);
}

}  // namespace ted
