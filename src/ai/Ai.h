// The AI assistant, as the main window and the main loop see it. Until the assistant exists no
// window has AI state.
#pragma once
#include <windows.h>

#include <optional>
#include <string>

class Frame;
class Document;

// The AI state of one window.
struct AiState {
    int requestCommand = 0;          // the running request's command id, 0 when none runs
    Document* requestTarget = nullptr;
    bool reviewPending = false;
    Document* reviewDocs[2] = {nullptr, nullptr};
    HWND reviewBar = nullptr;
    HWND reviewControls[5] = {};     // title, message, Accept, Reject, Next Difference
};

namespace ext {
bool AiCommand(Frame* frame, int id);
std::optional<bool> AiCommandState(Frame* frame, int id);
// Ends a destroyed window's AI state (cancels its request, unlocks its document, drops the review bar).
void AiFrameClosed(Frame* frame);
bool AiPreTranslate(const MSG& msg);
bool AiReviewing(Frame* frame);
AiState* AiStateOf(Frame* frame);
// Cancels the window's running request.
void AiCancel(Frame* frame);
// The modal dialog that saves, replaces or removes the Claude API key in the credential store.
void AiKeyDialog(HWND owner);

// What the preview pane asks of the assistant about the answer it shows. Until the assistant exists:
// never busy, no answer that can replace anything, and no action does anything.
struct AiAnswerState {
    bool busy = false;
    std::wstring replaceLabel;  // "Replace Selection" or "Replace Document"; empty when it can't replace
};
bool AiBusy(Frame* frame);
AiAnswerState AiAnswerInfo(Frame* frame);
// 1 stops the request, 2 copies the answer, 4 stops and closes the answer.
void AiAnswerAction(Frame* frame, int action);
void AiUseAnswer(Frame* frame, AiState* state);
void AiReport(Frame* frame);

// Until the assistant exists tests give the answer's state here and read the actions asked for
// (null restores the plain stand-in). Action 4 also closes the answer shown in the window's preview.
struct AiAnswerStandIn {
    AiAnswerState state;
    std::wstring actions;  // one digit per AiAnswerAction, "u" per AiUseAnswer, "r" per AiReport
};
void SetAiAnswerStandInForTests(AiAnswerStandIn* standIn);
}  // namespace ext

namespace ReviewBar {
// The bar's height and its five controls' rectangles for a width at a DPI.
int Layout(int width, int dpi, RECT controls[5]);
}  // namespace ReviewBar
