// The task-dialog question with buttons of the caller's own. The common dialogs module
// (dialogs/Dialogs.h) declares it too; while that module is not in the tree, this file gives it.
#pragma once
#include <windows.h>

#if __has_include("dialogs/Dialogs.h")
#include "dialogs/Dialogs.h"
#else
#include <string>
#include <vector>

namespace dialogs {

// Shows a modal task dialog captioned with the product name: the instruction, the content (left out
// when empty), one push button per text (ids 100, 101, ... in order; the first is the default) and the
// common Cancel button. Placed over the owner when one is given; Esc closes it. Returns the index of
// the chosen text button, or -1 for Cancel, for closing the dialog and when it cannot be shown.
int Ask(HWND owner, const std::wstring& instruction, const std::wstring& content,
        const std::vector<std::wstring>& buttons);

}  // namespace dialogs
#endif
