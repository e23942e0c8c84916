// What the tests of the Claude client share: readable names of states and kinds.
#pragma once
#include "ai/ClaudeEvents.h"

namespace claudetest {

inline const char* StateName(claude::State s) {
    static const char* names[] = {"Done", "CutOff", "Declined", "Failed", "Stopped"};
    return names[static_cast<int>(s)];
}

inline const char* KindName(claude::ErrorKind k) {
    static const char* names[] = {"None",     "Unreachable", "Authentication", "Billing",    "Permission",
                                  "NotFound", "TooLarge",    "RateLimited",    "Overloaded", "Other",
                                  "Unreadable", "Incomplete"};
    return names[static_cast<int>(k)];
}

}  // namespace claudetest
