// The read-only text viewer that reports and help texts open, replaced by the hooks of Dialogs.h in
// tests. (The one-line prompt, a form, is declared in Form.h, included here for its callers.)
#pragma once
#include <windows.h>

#include <string>

#include "dialogs/Form.h"

namespace dialogs {

// ---- The text viewer ----

// Shows the text read-only in a modal, resizable window (760 x 560 at 96 DPI, centred on the owner or
// the desktop) in a monospace font, with Copy (the whole text to the clipboard) and Close; returns
// when it is closed. The owner may be null.
void ShowText(HWND owner, const std::wstring& title, const std::wstring& text);

// The controls of the text viewer; Close is IDOK, so Enter closes it as Esc does.
constexpr int kTextViewerText = 100;
constexpr int kTextViewerCopy = 101;

// What the text viewer shows and the fonts it owns; lives on the caller's stack while the dialog runs
// and is the dialog's creation parameter.
struct TextViewerState {
    std::wstring title;
    std::wstring text;         // line ends as WithCrLf makes them
    HFONT monoFont = nullptr;  // of the text box
    HFONT uiFont = nullptr;    // of the buttons
    UINT dpi = 96;             // the dialog's DPI, which the layout scales to
};

// The text with every CR LF and every LF made CR LF; a lone CR stays as it is.
std::wstring WithCrLf(const std::wstring& text);
// The dialog procedure of the text viewer (DialogBoxIndirectParamW or CreateDialogIndirectParamW with
// MakeTemplate and a TextViewerState).
INT_PTR CALLBACK TextViewerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Makes both fonts again for the DPI: 10 pt "Cascadia Mono" (when installed, else the first fixed-pitch
// face present, MonospaceFace) for the text box and the user-interface font for the buttons; the previous fonts are deleted.
void TextViewerFonts(TextViewerState& state, HWND dialog, UINT dpi);

}  // namespace dialogs
