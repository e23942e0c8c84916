// A search flag of the program's own for the editing control, given with SCFIND_REGEXP: the text is
// found as it stands, by the regular-expression hook (src/document/RegexSearch.cpp) across lines, so
// that ignoring case and whole words mean in the editor what they mean in every other search.
#pragma once

constexpr int kFindLiteralText = 0x01000000;
