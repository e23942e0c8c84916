#include "languages/Logs.h"

#include "languages/GoToTime.h"
#include "shell/CommandTable.h"

namespace logs {

std::optional<bool> CommandEnabled(WindowHost* window, int id) {
    if (id == cmd::SearchGoToTime) return HasTimes(window);
    if (id == cmd::ViewLogHighlights) return true;
    return std::nullopt;
}

std::optional<bool> CommandChecked(WindowHost*, int) { return std::nullopt; }

}  // namespace logs
