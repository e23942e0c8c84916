#include "ai/Ai.h"

#include "markdown/Preview.h"

namespace {
ext::AiAnswerStandIn* g_answerStandIn = nullptr;
}  // namespace

namespace ext {
bool AiCommand(Frame*, int) { return false; }
std::optional<bool> AiCommandState(Frame*, int) { return std::nullopt; }
void AiFrameClosed(Frame*) {}
bool AiPreTranslate(const MSG&) { return false; }
bool AiReviewing(Frame*) { return false; }
AiState* AiStateOf(Frame*) { return nullptr; }
void AiCancel(Frame*) {}
bool AiBusy(Frame*) { return g_answerStandIn && g_answerStandIn->state.busy; }
AiAnswerState AiAnswerInfo(Frame*) { return g_answerStandIn ? g_answerStandIn->state : AiAnswerState{}; }
void AiAnswerAction(Frame* frame, int action) {
    if (g_answerStandIn) g_answerStandIn->actions += static_cast<wchar_t>(L'0' + action);
    if (action == 1 || action == 4) {
        if (g_answerStandIn) g_answerStandIn->state.busy = false;
    }
    if (action == 4) preview::CloseAnswer(frame);
}
void AiUseAnswer(Frame*, AiState*) {
    if (g_answerStandIn) g_answerStandIn->actions += L'u';
}
void AiReport(Frame*) {
    if (g_answerStandIn) g_answerStandIn->actions += L'r';
}
void SetAiAnswerStandInForTests(AiAnswerStandIn* standIn) { g_answerStandIn = standIn; }
}  // namespace ext

namespace ReviewBar {
int Layout(int, int, RECT controls[5]) {
    for (int i = 0; i < 5; ++i) controls[i] = RECT{};
    return 0;
}
}  // namespace ReviewBar
