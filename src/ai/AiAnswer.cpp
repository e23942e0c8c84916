// What the answer beside the editor offers: copying it, putting a translation in place of the text it
// was made from, stopping and closing it, and what the preview's header shows of it.
#include <scintilla/Scintilla.h>

#include "ai/Ai.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "markdown/Preview.h"
#include "shell/Host.h"

bool AnswerFits(WindowHost* window, const AiAnswer& answer) {
    if (!answer.present || !answer.complete || !answer.translation) return false;
    const Document* doc = answer.doc;
    if (!doc || !doc->StillOpen(answer.docId) || !window->HasDoc(doc)) return false;
    return doc->changeCount == answer.changeCount && !doc->readOnly;
}

namespace ext {

void AiUseAnswer(WindowHost* window, AiState* state) {
    if (!state) return;
    const AiAnswer& answer = state->answer;
    if (!AnswerFits(window, answer)) {
        window->Notify(Tr(L"The answer can't replace the text now."), 5000);
        preview::AnswerChanged(window);
        return;
    }
    Document* doc = answer.doc;
    window->ActivateDoc(doc);
    EditorView& view = window->ActiveView();
    if (window->ActiveDoc() != doc || view.doc != doc) return;
    // The line ends of the control, which are those a typed Enter would give.
    const std::string replacement = ToEol(MatchFinalBreak(answer.text, answer.endedWithBreak),
                                          static_cast<int>(view.Call(SCI_GETEOLMODE)));
    const intptr_t start = answer.rangeStart;
    view.Call(SCI_BEGINUNDOACTION);
    view.Call(SCI_SETTARGETRANGE, static_cast<uptr_t>(start), answer.rangeEnd);
    view.Call(SCI_REPLACETARGET, replacement.size(), reinterpret_cast<sptr_t>(replacement.data()));
    view.Call(SCI_ENDUNDOACTION);
    view.Call(SCI_SETSEL, static_cast<uptr_t>(start), start + static_cast<intptr_t>(replacement.size()));
    view.Call(SCI_SCROLLCARET);
    SetFocus(view.hwnd);
    preview::AnswerChanged(window);
}

AiAnswerState AiAnswerInfo(WindowHost* window) {
    AiAnswerState info;
    const AiState* state = AiStateOf(window);
    if (!state || !state->answer.present) return info;
    info.busy = state->job != nullptr;
    if (AnswerFits(window, state->answer))
        info.replaceLabel = Tr(state->answer.hadSelection ? L"Replace Selection" : L"Replace Document");
    return info;
}

void AiAnswerAction(WindowHost* window, int action) {
    AiState* state = AiStateOf(window);
    if (!state) {
        // The pane's own Close always closes the answer it shows.
        if (action == 4) preview::CloseAnswer(window);
        return;
    }
    switch (action) {
        case 1: StopJob(window, *state); break;
        case 2: {
            if (state->answer.text.empty()) break;
            const std::wstring text = ToWide(ToEol(state->answer.text, 0));
            // The notice says what happened: another program may be holding the clipboard open.
            if (SetClipboardText(window->Window(), text))
                window->Notify(Tr(L"Copied the answer."), 5000);
            else
                window->Notify(Tr(L"Could not open the clipboard to copy the answer."), 5000);
            break;
        }
        case 3: AiUseAnswer(window, state); break;
        case 4:
            StopJob(window, *state);
            state->answer.Clear();
            preview::CloseAnswer(window);
            break;
        case 5: AiReport(window); break;
        default: break;
    }
}

}  // namespace ext
