// What becomes of a finished request: the answer completed in the pane, a proposal opened for review
// beside its document, or one notice saying what went wrong.
#include <scintilla/Scintilla.h>

#include "ai/Ai.h"
#include "base/Json.h"
#include "base/Product.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "document/Document.h"
#include "markdown/Preview.h"
#include "shell/App.h"
#include "shell/Host.h"
#include "text/Compare.h"

namespace {

bool IsOpen(const Document* doc, int id) { return doc && doc->StillOpen(id); }

// The commands whose answer replaces text: FinishJob takes them to a review instead of the pane,
// and OutcomeMessage adds for them that nothing was changed.
bool IsProposalCommand(int command) { return command == 1326 || command == 1327; }

// Compares the target with the proposed document beside it, keeping what the window showed before so
// that the end of the review brings it back.
void CompareForReview(WindowHost* window, Document* target, Document* proposed, bool takeFocus) {
    // Captured before the comparison rearranges the window; afterwards there would be only the
    // review's own view to bring back.
    std::shared_ptr<Before> before = CaptureBefore(window, target);
    CompareProposal(window, target, proposed, proposed, proposed, takeFocus);
    // The entry for this window exists only once the comparison has started, so the captured state
    // is handed over last. If there is no entry, it is simply dropped.
    if (auto found = Comparisons().find(window); found != Comparisons().end()) found->second.before = std::move(before);
}

}  // namespace

std::wstring UsageText(const claude::Outcome& outcome) {
    return Format(L"Done: {0} tokens in, {1} out.", FormatNumber(outcome.inputTokens),
                  FormatNumber(outcome.outputTokens));
}

// The state decides first, and only Failed goes on to the error kinds. Where the detail adds
// something the user can act on, it is built into the sentence; kinds with a plain cause, such as
// Authentication or RateLimited, leave it out.
std::wstring OutcomeMessage(const claude::Outcome& outcome, int command, const std::string& model) {
    using claude::ErrorKind;
    using claude::State;
    const std::wstring detail = NoticeText(outcome.detail, 300);
    const bool with = !detail.empty();
    switch (outcome.state) {
        case State::Done: return UsageText(outcome);
        case State::Stopped: return Tr(L"Stopped.");
        case State::CutOff:
            // Cut off by the program's own limit, which the detail names.
            if (with) return IsProposalCommand(command) ? Format(L"{0} Nothing was changed.", detail) : detail;
            return IsProposalCommand(command)
                       ? Tr(L"The answer was cut off at its length limit, so nothing was changed.")
                       : Tr(L"The answer was cut off at its length limit.");
        case State::Declined:
            return with ? Format(L"Claude declined this request: {0}", detail) : Tr(L"Claude declined this request.");
        case State::Failed: break;
    }
    // Reached only for Failed. None and Other have no sentence of their own and share the general
    // one at the end.
    switch (outcome.kind) {
        case ErrorKind::Unreachable:
            return with ? Format(L"Could not reach Claude: {0}", detail) : Tr(L"Could not reach Claude.");
        case ErrorKind::Authentication: return Tr(L"Claude did not accept the API key.");
        case ErrorKind::Billing:
            return with ? Format(L"The Anthropic account can't pay for this: {0}", detail)
                        : Tr(L"The Anthropic account can't pay for this: check its credit at ") +
                              std::wstring(product::kClaudeConsoleHost) + L".";
        case ErrorKind::Permission: return Tr(L"This API key isn't allowed to do that.");
        case ErrorKind::NotFound:
            return Format(L"This key has no model called {0}. Preferences > AI chooses another.", ToWide(model));
        case ErrorKind::TooLarge: return Tr(L"The text is too large for the API.");
        case ErrorKind::RateLimited: return Tr(L"Too many requests for now. Try again shortly.");
        case ErrorKind::Overloaded: return Tr(L"Claude is overloaded just now. Try again shortly.");
        case ErrorKind::Unreadable:
            return with ? Format(L"Claude's answer could not be read: {0}", detail)
                        : Tr(L"Claude's answer could not be read.");
        case ErrorKind::Incomplete:
            return with ? Format(L"Claude's answer broke off before its end: {0}", detail)
                        : Tr(L"Claude's answer broke off before its end.");
        case ErrorKind::None:
        case ErrorKind::Other: break;
    }
    return with ? Format(L"Claude reported an error: {0}", detail) : Tr(L"Claude reported an error.");
}

// The notice comes for every outcome passed here. A rejected key also opens a question, since the
// user can mend that at once; choice 0 is its one button, which leads to the key dialog.
void ShowOutcome(WindowHost* window, const Job& job) {
    const std::wstring message = OutcomeMessage(job.outcome, job.command, job.model);
    window->Notify(message, 15000);
    if (job.outcome.state == claude::State::Failed && job.outcome.kind == claude::ErrorKind::Authentication) {
        const int choice = dialogs::Ask(window->Window(), message,
                                        Tr(L"The key may be mistyped, or it may have been revoked."),
                                        {Tr(L"&Enter a Key...")});
        if (choice == 0) ext::AiKeyDialog(window->Window());
    }
}

// The reply counts as a proposal only if it parses as an object whose "text" is a string. The
// summary is optional: {"text":"a","summary":5} gives the text "a" with the stock summary.
// Anything else becomes the proposed text as a whole, so the user still sees in the review what
// came back.
void ParseProposal(std::string_view reply, std::string& text, std::wstring& summary) {
    std::optional<json::Value> value = json::Parse(reply);
    if (value && value->kind == json::Kind::Object && value->Get("text").kind == json::Kind::String) {
        text = value->Get("text").text;
        const json::Value& said = value->Get("summary");
        summary = said.kind == json::Kind::String ? NoticeText(said.text, 500) : std::wstring();
        if (summary.empty()) summary = Tr(L"Claude's proposed changes.");
        return;
    }
    text.assign(reply);
    summary = Tr(L"Claude's reply wasn't in the expected form, so this is the whole reply as it came.");
}

// Puts the proposed text into a copy of the whole target, opens that copy as a document of its
// own, locks the target and compares the two. The target's text isn't touched here. The caller has
// checked that the target is open, unchanged and not read-only.
void ShowProposal(WindowHost* window, AiState& state, const Job& job, Document* target, const std::string& proposed,
                  const std::wstring& summary) {
    std::string full = target->Utf8Text();
    // The range is clamped to the text and can't run backwards, because replace throws when its
    // start lies past the end. In a text of 10 bytes, 4 to 20 becomes 4 to 10, and 8 to 3 becomes
    // 8 to 8, a plain insertion.
    const size_t start = std::min(full.size(), static_cast<size_t>(std::max<intptr_t>(0, job.rangeStart)));
    const size_t end = std::min(full.size(), std::max(start, static_cast<size_t>(std::max<intptr_t>(0, job.rangeEnd))));
    // Only the proposed part is converted, to the line ends of the document it goes into.
    full.replace(start, end - start, ToEol(proposed, target->eolMode));

    // Tested before the review is marked pending and the target locked, so giving up here leaves
    // both as they were.
    std::unique_ptr<Document> made = Document::FromBytes(full, target->language);
    if (!made || !made->sciDoc) {
        window->Notify(Tr(L"There is not enough memory to show the result."), 5000);
        return;
    }
    made->encoding = target->encoding;
    made->eolMode = target->eolMode;
    made->title = Format(L"{0} (proposed)", target->DisplayName());
    made->isVirtual = true;
    // The application owns the document from here on; the review keeps a plain pointer and the id.
    Document* doc = TheApp.AddDoc(std::move(made));

    ReviewBar& review = state.review;
    review.pending = true;
    review.target = target;
    review.targetId = target->id;
    review.proposed = doc;
    review.proposedId = doc->id;
    review.summary = summary;
    review.command = job.command;
    review.model = job.model;
    // The text as Claude gave it, without the surrounding document or the user's later edits.
    // ReportAnswer quotes this copy.
    review.proposedText = proposed;
    review.hint = window->SplitHorizontal()
                      ? Tr(L"Above: your text, read-only until you accept or reject. Below: Claude's version, "
                           L"which you can edit.")
                      : Tr(L"Left: your text, read-only until you accept or reject. Right: Claude's version, "
                           L"which you can edit.");
    if (HoldsHiddenCharacters(proposed))
        review.hint = Tr(L"Claude's version holds characters that are invisible or turn the text around them; "
                         L"each is shown as a boxed name, such as RLO or ZWSP.") +
                      std::wstring(L" ") + review.hint;

    // The flags on the document and the editor's own read-only mode are set together, and
    // UnlockReviewTarget has to undo them when the review ends. While readOnly is set, FinishJob
    // refuses another proposal for this document.
    target->locked = true;
    target->readOnly = true;
    target->SetSciReadOnly(true);
    TheApp.RefreshDoc(target);

    // A bar left from an earlier review is used again, so its texts are set each time and not only
    // when it is made.
    if (!review.bar) ReviewBar::Create(window, review);
    if (review.summaryLine) SetWindowTextW(review.summaryLine, review.summary.c_str());
    if (review.hintLine) SetWindowTextW(review.hintLine, review.hint.c_str());

    // GetActiveWindow is null when no window of this thread is active, and the review takes the
    // focus then too. It doesn't when another window of the thread, such as a dialog, is active.
    HWND active = GetActiveWindow();
    const bool focus = !active || active == window->Window();

    CloseComparison(window, 0);
    CompareForReview(window, target, doc, focus);
    // Both sides of the review show what would otherwise hide, until the review ends (EndAiReview).
    for (int pane = 0; pane < 2; ++pane) ShowHiddenCharacters(window->View(pane).hwnd, true);

    preview::Refresh(window);
    window->Layout();
    // Set even when the focus stays elsewhere, so that AiPart::FocusTarget has a button to offer
    // later. The focus moves only after the layout, since AiPart::TakeRoom is what shows the bar.
    review.remembered = review.nextButton;
    if (focus && review.nextButton) SetFocus(review.nextButton);
}

// Ends the window's job: waits for the worker, collects its last text, then settles the answer in
// the pane or opens the proposal. Without a job it does nothing, so a second call is harmless.
void FinishJob(WindowHost* window, AiState& state) {
    if (!state.job) return;
    // Once joined, the worker can't write to the job any more, so its outcome and texts can be
    // read below without a lock.
    if (state.job->worker.joinable()) state.job->worker.join();
    // Text whose message could not be posted is still waiting.
    TakePending(state);
    // Taken out of the state before any notice or dialog, so that whatever runs meanwhile finds no
    // job there. The local pointer keeps it alive to the end, which the outcome reference needs.
    std::unique_ptr<Job> job = std::move(state.job);
    const claude::Outcome& outcome = job->outcome;
    const bool done = outcome.state == claude::State::Done;

    if (!IsProposalCommand(job->command)) {
        if (state.answer.present) {
            state.answer.complete = done;
            preview::AnswerStreamed(window);
            // A declined answer goes even if some text had arrived. One that was stopped, cut off
            // or failed stays with the text it has, marked incomplete, and goes only if it is
            // empty.
            if (outcome.state == claude::State::Declined || (state.answer.text.empty() && !done)) {
                state.answer.Clear();
                preview::CloseAnswer(window);
            } else {
                preview::AnswerChanged(window);
            }
        }
        if (done)
            window->Notify(UsageText(outcome), 10000);
        else
            ShowOutcome(window, *job);
        return;
    }

    // A partial proposal is never shown: accepting it could lose the rest of the text.
    if (!done) {
        ShowOutcome(window, *job);
        return;
    }
    Document* target = job->doc;
    if (!IsOpen(target, job->docId) || !window->HasDoc(target)) {
        window->Notify(Tr(L"The document was closed, so the result isn't used."), 10000);
        return;
    }
    // The job's range holds offsets into the text as it was when the request was made. After an
    // edit they could point at other text, and the replacement would land in the wrong place.
    if (target->changeCount != job->changeCount || target->readOnly) {
        window->Notify(Tr(L"The document changed while Claude was working, so the result isn't used. Run the "
                         L"command again."),
                      15000);
        return;
    }
    // Read by the worker (ReadProposalOnWorker).
    const std::string proposed = std::move(job->proposedText);
    const std::wstring summary = std::move(job->summary);
    // Text that came back exactly as it was sent would give a review with nothing to decide.
    if (proposed != job->sent) {
        ShowProposal(window, state, *job, target, proposed, summary);
        window->Notify(UsageText(outcome), 10000);
    } else {
        window->Notify(Format(L"Claude has no changes to make. {0}", UsageText(outcome)), 10000);
    }
}
