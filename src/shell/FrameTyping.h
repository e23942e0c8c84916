// Editing help while typing: indentation of a new line, closing brackets, quotes and markup tags,
// and the like. The window's side is Frame::OnCharAdded.
#pragma once
#include <windows.h>

#include <cstdint>

// Where the last closing character was inserted automatically, for all views of the process;
// -1 when none. Typing that very character right after it types over it.
int64_t& LastAutoClosePosition();
