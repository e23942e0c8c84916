#include "text/FilterDialog.h"

#include <windows.h>

#include <cstdint>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Form.h"
#include "document/Document.h"
#include "document/EditorView.h"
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

bool MakeLineTest(const std::wstring& typed, bool isRegex, bool matchCase, LineTest& test) {
    test = LineTest{};
    test.matchCase = matchCase;
    if (isRegex) {
        test.pattern = regex::Pattern::Compile(std::wstring_view(typed), regex::Options{.ignoreCase = !matchCase});
        return test.pattern != nullptr;
    }
    test.needle = typed;
    if (!matchCase) test.needle = Lower(std::move(test.needle));
    return true;
}

FilterCount FilterLineList(std::vector<std::string>& lines, const LineTest& test, bool keepMatching) {
    FilterCount count;
    count.lines = lines.size();
    std::unique_ptr<regex::Matcher> matcher;
    if (test.pattern) matcher = std::make_unique<regex::Matcher>(test.pattern);
    std::vector<bool> keep(lines.size());
    std::wstring wide;
    for (size_t i = 0; i < lines.size(); ++i) {
        wide = ToWide(lines[i]);
        bool matches = false;
        if (matcher) {
            const regex::Result result = matcher->Find(std::wstring_view(wide));
            if (result == regex::Result::GaveUp) {
                count.gaveUp = static_cast<ptrdiff_t>(i);
                count.kept = 0;
                return count;
            }
            matches = result == regex::Result::Match;
        } else {
            if (!test.matchCase) wide = Lower(std::move(wide));
            matches = wide.find(test.needle) != std::wstring::npos;
        }
        keep[i] = matches == keepMatching;
        if (keep[i]) ++count.kept;
    }
    text::KeepMarkedLines(lines, keep);
    return count;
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
    const int64_t firstLine = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(start));

    FilterCount count;
    if (!c.newDocument) {
        if (view.ReadOnly()) return;
        TransformLinesIf(view, [&](std::vector<std::string>& lines) {
            count = FilterLineList(lines, test, keepMatching);
            return count.gaveUp < 0;
        });
    } else {
        std::vector<std::string> lines = text::SplitLines(view.TextRange(start, end));
        count = FilterLineList(lines, test, keepMatching);
        if (count.gaveUp < 0) {
            std::unique_ptr<Document> made = Document::NewUntitled(TheApp.NextUntitledNumber());
            const std::string joined = text::JoinLines(lines, view.EolText(), true);
            made->SetTextNoUndo(joined);
            Document* doc = TheApp.AddDoc(std::move(made));
            if (!joined.empty()) TheApp.NoteEdit(doc);
            if (frame) frame->ShowDoc(doc, true, frame->ActivePane(), true);
        }
    }
    if (count.gaveUp >= 0) {
        Notify(Format(L"Stopped at line {0}: the regular expression is too complex for it.",
                      firstLine + count.gaveUp + 1));
        return;
    }
    if (frame) frame->Notify(Sprintf(Tr(L"%zu of %zu lines kept."), count.kept, count.lines), kNoticeMilliseconds);
}

}  // namespace ted
