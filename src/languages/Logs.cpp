#include "languages/Logs.h"

#include "languages/GoToTime.h"
#include "shell/CommandTable.h"

namespace logs {

std::optional<bool> CommandEnabled(Frame* frame, int id) {
    if (id == cmd::SearchGoToTime) return HasTimes(frame);
    if (id == cmd::ViewLogHighlights) return true;
    return std::nullopt;
}

std::optional<bool> CommandChecked(Frame*, int) { return std::nullopt; }

}  // namespace logs
