// Editing help while typing: indentation of a new line, closing brackets, quotes and markup tags,
// and clip expansion with the Tab key. The window's side is Frame::OnCharAdded.
#pragma once
#include <windows.h>

#include <cstdint>

// The subclass procedure (id 1) that every window installs on its two editor windows; reference
// data is the Frame. Tab expands a clip's name before the caret in Expert mode.
LRESULT CALLBACK EditorKeyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                               DWORD_PTR frame);

// Where the last closing character was inserted automatically, for all views of the process;
// -1 when none. Typing that very character right after it types over it.
int64_t& LastAutoClosePosition();
