// Services that the program's hand-built dialogs share: an empty in-memory dialog template, and the
// font and placement work of a change of DPI.
#pragma once
#include <windows.h>

#include <vector>

namespace dialogs {

// An extended dialog template without controls: the given window style, 100 by 60 dialog units, and
// (when the style asks for a font with DS_SETFONT or DS_SHELLFONT) "Segoe UI" 9 pt, weight 400. Pass
// the first word to DialogBoxIndirectParamW or CreateDialogIndirectParamW and keep the list alive while
// the dialog runs; the dialog procedure creates, sizes and places every control itself.
std::vector<WORD> MakeTemplate(DWORD style);

// Makes the user-interface font for the DPI, gives it to every direct child of the dialog that used
// the old font, deletes the old font and leaves the new one in `font`.
void RefreshFont(HWND dialog, HFONT& font, UINT dpi);

// For WM_DPICHANGED: moves the window to the suggested rectangle's top-left corner, sized for the
// client size at the window's new DPI (the suggested size when the client size is not positive),
// without activating it or changing its z-order, then redraws it with all its children. Returns TRUE.
BOOL ApplyDpiRect(HWND window, const RECT& suggested, SIZE client);

// SetDialogDpiChangeBehavior, looked up at run time (older systems and Wine lack it). Returns whether
// the call was made and succeeded.
bool SetDialogDpiChangeBehaviorIfPresent(HWND dialog, int mask, int values);

}  // namespace dialogs
