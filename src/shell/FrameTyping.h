// Editing help while typing: indentation of a new line, closing brackets, quotes and markup tags,
// and clip expansion with the Tab key. The window's side is Frame::OnCharAdded.
#pragma once
#include <windows.h>

#include <cstdint>

// Tab in an editor window expands a clip's name before the caret in Expert mode (without Shift or
// Ctrl, the setting on, no autocompletion list and one selection). Called by the main loop before the
// key is translated: true when a clip was inserted and the key is used up, so that no tab character
// follows the expansion.
bool ClipTabKey(const MSG& msg);

// Where the last closing character was inserted automatically, for all views of the process;
// -1 when none. Typing that very character right after it types over it.
int64_t& LastAutoClosePosition();
