// Services that the program's hand-built dialogs share: the empty in-memory dialog template they start
// from, their controls and their placement over the owner, and the font, size and placement work of
// their DPI handling. Every length of a dialog's layout
// is given at 96 DPI and scaled as MulDiv(length, dpi, 96).
//
// A dialog that handles WM_DPICHANGED calls RefreshFont with HIWORD(wParam), lays itself out again for
// the new DPI and returns ApplyDpiRect with the suggested rectangle of lParam and the client size its
// layout needs (0 x 0 when the user chooses its size).
#pragma once
#include <windows.h>

#include <vector>

namespace dialogs {

// An extended dialog template (DLGTEMPLATEEX) without controls: the given window style, 100 by 60
// dialog units, no title, and "Segoe UI" 9 pt, weight 400, which DS_SETFONT makes the dialog's font.
// Pass the first word to DialogBoxIndirectParamW or CreateDialogIndirectParamW and keep the vector
// alive while the dialog is created; the dialog procedure creates, sizes and places every control.
// Usual style: WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT (plus WS_THICKFRAME for a
// resizable dialog); the extended style is the dialog window's own (a tool window, a layered one).
std::vector<WORD> MakeTemplate(DWORD style, DWORD exStyle = 0);

// Makes the user-interface font for the DPI (CreateUiFont, no size change, not bold), gives it to
// every direct child of the dialog that carries the old font (children with a font of their own keep
// it), deletes the old font when there was one and leaves the new one in `font`.
void RefreshFont(HWND dialog, HFONT& font, UINT dpi);

// The window height to give a drop-down combo box so that its list shows n rows: n is the smaller of
// its minimum-visible count and its item count, at least 1; two borders, n item heights and the
// combo box's closed height.
int ComboDropHeight(HWND combo, UINT dpi);
// Gives the combo box ComboDropHeight at its own DPI, keeping its width and position; a combo box of
// zero width (not laid out yet) is left alone.
void FitComboDrop(HWND combo);

// The outer size of the window for the client size, with its current style and extended style, no
// menu, at its DPI.
SIZE WindowSizeForClient(HWND window, SIZE client);

// For WM_DPICHANGED: moves the window to the suggested rectangle's top-left corner, sized by
// WindowSizeForClient for the client size, or to the suggested size when a side of the client size is
// not positive; no activation or z-order change; then redraws it with all its children. Returns TRUE,
// which the dialog procedure returns for the message.
BOOL ApplyDpiRect(HWND window, const RECT& suggested, SIZE client);

// SetDialogDpiChangeBehavior, looked up at run time (older systems and Wine lack it). Returns whether
// the call was made and succeeded.
bool SetDialogDpiChangeBehaviorIfPresent(HWND dialog, int mask, int values);

}  // namespace dialogs

// Creates a child control (visible) at 0,0 with size 0 and gives it the font.
HWND CreateControl(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, int id, HFONT font,
                   DWORD exStyle = 0);

// Sizes the dialog for the client size at the DPI, centres it across the owner and puts it a third of
// the free height down (at the owner's top when the dialog is taller), and gives it and its controls
// the theme's dark or light look.
void PlaceDialog(HWND dialog, HWND owner, int clientWidth, int clientHeight, UINT dpi);
