// What the program's regular-expression engine of the editing control (RegexSearch.cpp) takes beyond
// the control's own search flags.
#pragma once

// A search flag of the program's own, set with SCI_SETSEARCHFLAGS beside the control's flags, which
// passes it through to the engine: a forward search must not find an empty match at the start of the
// target. Loops over every match set it for the search after an empty match, so that a longer match
// at the same place is found next ("x*|a" on "a": the empty match, "a", then the empty match after it).
constexpr int kSearchNotEmptyAtStart = 0x10000000;
