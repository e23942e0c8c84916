// Search flags of the program's own for the editing control. The control passes flags it does not
// know through to the regular-expression hook (src/document/RegexSearch.cpp), which reads these.
#pragma once

// Given with SCFIND_REGEXP: the text is found as it stands, by the hook across lines, so that ignoring
// case and whole words mean in the editor what they mean in every other search.
constexpr int kFindLiteralText = 0x01000000;

// Set with SCI_SETSEARCHFLAGS beside the control's flags: a forward search must not find an empty
// match at the start of the target. Loops over every match set it for the search after an empty
// match, so that a longer match at the same place is found next ("x*|a" on "a": the empty match, "a",
// then the empty match after it).
constexpr int kSearchNotEmptyAtStart = 0x10000000;
