/*
 * Routes two command ids to GoToTime and LogHighlights and answers whether they are enabled or
 * checked; false or an empty optional tells the caller that nothing here decides about that id.
 */
#include "languages/Logs.h"

#include "languages/GoToTime.h"
#include "languages/LogHighlights.h"
#include "shell/CommandTable.h"

namespace logs {

bool Command(WindowHost* window, int id) {
    if (id == cmd::SearchGoToTime) {
        GoToTime(window);
        return true;
    }
    if (id == cmd::ViewLogHighlights) {
        LogHighlights(window);
        return true;
    }
    return false;
}

std::optional<bool> CommandEnabled(WindowHost* window, int id) {
    if (id == cmd::SearchGoToTime) return HasTimes(window);
    if (id == cmd::ViewLogHighlights) return true;
    return std::nullopt;
}

std::optional<bool> CommandChecked(WindowHost*, int) { return std::nullopt; }

}  // namespace logs
