/*
 * Shows a block of text in a modal, resizable window built in memory, unless a hook is set that
 * takes the text instead. ShowText keeps a TextViewerState on its stack and passes it as the
 * creation parameter; TextViewerProc stores the pointer in DWLP_USER, and later messages find the
 * text, fonts and DPI through it. The controls start as small placeholders, and it is WM_SIZE that
 * places them, so the DPI has to be in the state before the window is first sized. The fonts are
 * made at creation, replaced on a DPI change and deleted in WM_DESTROY.
 */
#include "dialogs/TextDialogs.h"

#include <algorithm>

#include "base/DarkMode.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "dialogs/DialogTemplate.h"
#include "dialogs/Dialogs.h"

namespace dialogs {

namespace {

// MulDiv rounds to the nearest pixel: a button height of 28 becomes 42 at 144 DPI.
int Scale(int value, UINT dpi) { return MulDiv(value, static_cast<int>(dpi), 96); }

// The 10 x 10 size is a placeholder until LayOutTextViewer runs. A child window takes its id
// through the menu parameter, hence the cast.
HWND MakeControl(HWND dialog, const wchar_t* cls, const wchar_t* text, DWORD style, int id, HFONT font,
                 DWORD exStyle = 0) {
    HWND control = CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, dialog,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (control && font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

// ---- The text viewer ----

// The layout at 96 DPI: margin, button width and height.
constexpr int kViewerMargin = 10, kViewerButtonWidth = 90, kViewerButtonHeight = 28;
constexpr int kViewerWidth = 760, kViewerHeight = 560;

// The text box fills the client area above the buttons; Close sits at the bottom right, Copy beside it.
void LayOutTextViewer(HWND dialog, UINT dpi, int cw, int ch) {
    const int m = Scale(kViewerMargin, dpi), w = Scale(kViewerButtonWidth, dpi), h = Scale(kViewerButtonHeight, dpi);
    // With a 740 x 520 client at 96 DPI the box is 720 x 462 and ends at 472, one margin above the
    // buttons at 482. The clamp keeps a tiny window from giving a negative size.
    MoveWindow(GetDlgItem(dialog, kTextViewerText), m, m, std::max(0, cw - 2 * m), std::max(0, ch - 3 * m - h), TRUE);
    MoveWindow(GetDlgItem(dialog, IDOK), cw - w - m, ch - h - m, w, h, TRUE);
    MoveWindow(GetDlgItem(dialog, kTextViewerCopy), cw - 2 * m - 2 * w, ch - h - m, w, h, TRUE);
}

// Centres the window, at its full size for the DPI, on the owner's window rectangle or the desktop's.
void CentreTextViewer(HWND dialog, UINT dpi) {
    const int width = Scale(kViewerWidth, dpi), height = Scale(kViewerHeight, dpi);
    RECT around{};
    HWND owner = GetWindow(dialog, GW_OWNER);
    // The desktop serves both when there is no owner and when its rectangle can't be read.
    if (!owner || !GetWindowRect(owner, &around)) GetWindowRect(GetDesktopWindow(), &around);
    const int x = around.left + (around.right - around.left - width) / 2;
    const int y = around.top + (around.bottom - around.top - height) / 2;
    // A change of size here sends WM_SIZE, which gives the controls their places.
    SetWindowPos(dialog, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

std::wstring WithCrLf(const std::wstring& text) {
    // CR LF is first reduced to LF so that the second pass can't double a CR: "a\r\nb\nc" becomes
    // "a\nb\nc", then "a\r\nb\r\nc". An edit control breaks lines at CR LF.
    return ReplaceAll(ReplaceAll(text, L"\r\n", L"\n"), L"\n", L"\r\n");
}

void TextViewerFonts(TextViewerState& state, HWND dialog, UINT dpi) {
    if (!dpi) dpi = 96;
    LOGFONTW mono{};
    // A negative height asks for the character height without internal leading: 10 pt gives -13 at
    // 96 DPI and -20 at 144.
    mono.lfHeight = -MulDiv(10, static_cast<int>(dpi), 72);
    // Both faces are fixed pitch; the hint keeps columns aligned where neither is installed.
    mono.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    wcscpy_s(mono.lfFaceName, LF_FACESIZE, MonospaceFace(L"Cascadia Mono").c_str());
    HFONT fresh = CreateFontIndirectW(&mono);
    // The box gets the new font before the old one is deleted, so it doesn't hold a deleted handle
    // in between.
    SendMessageW(GetDlgItem(dialog, kTextViewerText), WM_SETFONT, reinterpret_cast<WPARAM>(fresh), TRUE);
    if (state.monoFont) DeleteObject(state.monoFont);
    state.monoFont = fresh;
    // The text box has its own font by now, so only the buttons take the user-interface font.
    RefreshFont(dialog, state.uiFont, dpi);
}

INT_PTR CALLBACK TextViewerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // A dialog procedure answers colour messages with the brush itself as its return value, so
    // this comes before the switch and needs no state.
    if (INT_PTR brush = 0; DialogCtlColor(message, wParam, &brush)) return brush;
    auto* state = reinterpret_cast<TextViewerState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG: {
            state = reinterpret_cast<TextViewerState*>(lParam);
            // Messages that arrive before this find a null state, which is why the other cases
            // test it.
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            SetWindowTextW(dialog, state->title.c_str());
            // Windows' own rescaling of the dialog is turned off, leaving fonts and layout to the
            // WM_DPICHANGED case alone.
            SetDialogDpiChangeBehaviorIfPresent(dialog, DDC_DISABLE_ALL, DDC_DISABLE_ALL);
            // ES_AUTOHSCROLL keeps long lines unwrapped. The box has no WS_TABSTOP, so Tab moves
            // between the two buttons only.
            HWND text = MakeControl(dialog, L"Edit", state->text.c_str(),
                                    WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
                                        ES_AUTOHSCROLL,
                                    kTextViewerText, nullptr);
            // Zero means the largest limit the control supports, not an empty one.
            SendMessageW(text, EM_SETLIMITTEXT, 0, 0);
            MakeControl(dialog, L"Button", Tr(L"Close"), WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, nullptr);
            MakeControl(dialog, L"Button", Tr(L"Copy"), WS_TABSTOP | BS_PUSHBUTTON, kTextViewerCopy, nullptr);
            UINT dpi = GetDpiForWindow(dialog);
            if (!dpi) dpi = GetDpiForSystem();
            // Set before CentreTextViewer, whose resizing runs the WM_SIZE case and scales the
            // layout by this value.
            state->dpi = dpi ? dpi : 96;
            TextViewerFonts(*state, dialog, state->dpi);
            CentreTextViewer(dialog, state->dpi);
            const bool dark = IsDarkTheme();
            SetDarkTitleBar(dialog, dark);
            EnumChildWindows(dialog, ThemeChildProc, dark ? 1 : 0);
            SetFocus(GetDlgItem(dialog, IDOK));
            return FALSE;  // the focus is set
        }
        case WM_SIZE:
            if (state) LayOutTextViewer(dialog, state->dpi, LOWORD(lParam), HIWORD(lParam));
            return FALSE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                // IDCANCEL has no button here; it comes from Esc and from the title bar's close
                // button.
                case IDCANCEL: EndDialog(dialog, LOWORD(wParam)); return TRUE;
                case kTextViewerCopy:
                    // Copies the stored text whole, whatever is selected in the box, with its CR
                    // LF line ends.
                    if (state) SetClipboardText(dialog, state->text);
                    return TRUE;
                default: return FALSE;
            }
        case WM_DPICHANGED: {
            if (!state) return FALSE;
            // The new DPI goes into the state first, because applying the rectangle below can send
            // WM_SIZE, and that lays out by state->dpi.
            state->dpi = HIWORD(wParam) ? HIWORD(wParam) : 96;
            TextViewerFonts(*state, dialog, state->dpi);
            // The user chose the size: the suggested rectangle is taken as it is.
            const BOOL handled = ApplyDpiRect(dialog, *reinterpret_cast<const RECT*>(lParam), SIZE{0, 0});
            RECT client{};
            GetClientRect(dialog, &client);
            // Sent by hand because Windows sends no WM_SIZE when the new rectangle keeps the old
            // size, yet margins and buttons must still follow the new DPI.
            SendMessageW(dialog, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
            return handled;
        }
        case WM_DESTROY:
            if (state) {
                if (state->monoFont) DeleteObject(state->monoFont);
                if (state->uiFont) DeleteObject(state->uiFont);
                // The state outlives the window, so the handles are cleared to keep them from
                // being used or deleted again.
                state->monoFont = state->uiFont = nullptr;
            }
            return FALSE;
        default: return FALSE;
    }
}

void ShowText(HWND owner, const std::wstring& title, const std::wstring& text) {
    if (const Hooks* hooks = CurrentHooks(); hooks && hooks->showText) {
        hooks->showText(owner, title, text);
        return;
    }
    // The state and the template below are locals; that is enough because the dialog call returns
    // only after the window has closed.
    TextViewerState state{title, WithCrLf(text)};
    std::vector<WORD> dialogTemplate =
        MakeTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | DS_SETFONT);
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()), owner,
                            TextViewerProc, reinterpret_cast<LPARAM>(&state));
}

}  // namespace dialogs
