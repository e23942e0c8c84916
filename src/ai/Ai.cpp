#include "ai/Ai.h"

namespace ext {
bool AiCommand(Frame*, int) { return false; }
std::optional<bool> AiCommandState(Frame*, int) { return std::nullopt; }
void AiFrameClosed(Frame*) {}
bool AiPreTranslate(const MSG&) { return false; }
bool AiReviewing(Frame*) { return false; }
AiState* AiStateOf(Frame*) { return nullptr; }
void AiCancel(Frame*) {}
bool AiBusy(Frame*) { return false; }
AiAnswerState AiAnswerInfo(Frame*) { return {}; }
void AiAnswerAction(Frame*, int) {}
void AiUseAnswer(Frame*, AiState*) {}
void AiReport(Frame*) {}
}  // namespace ext

namespace ReviewBar {
int Layout(int, int, RECT controls[5]) {
    for (int i = 0; i < 5; ++i) controls[i] = RECT{};
    return 0;
}
}  // namespace ReviewBar
