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

UINT DpiOf(HWND window) {
    const UINT dpi = window ? GetDpiForWindow(window) : 0;
    return dpi ? dpi : 96;
}

int Scale(int value, UINT dpi) { return MulDiv(value, static_cast<int>(dpi), 96); }

// Puts the dialog's window over the owner's centre (or the screen's when there is none), sized for
// the client size.
void PlaceOverOwner(HWND dialog, HWND owner, SIZE client) {
    const SIZE outer = WindowSizeForClient(dialog, client);
    const int width = outer.cx, height = outer.cy;
    RECT around{};
    if (!owner || !GetWindowRect(owner, &around)) {
        MONITORINFO info{sizeof(info)};
        GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTOPRIMARY), &info);
        around = info.rcWork;
    }
    const int x = around.left + (around.right - around.left - width) / 2;
    const int y = around.top + (around.bottom - around.top - height) / 2;
    SetWindowPos(dialog, nullptr, std::max(x, 0), std::max(y, 0), width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND MakeControl(HWND dialog, const wchar_t* cls, const wchar_t* text, DWORD style, int id, HFONT font,
                 DWORD exStyle = 0) {
    HWND control = CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, dialog,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (control && font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

// ---- The prompt ----

struct PromptState {
    const std::wstring* title;
    const std::wstring* text;
    std::wstring* value;
    HWND owner;
    HFONT font = nullptr;
};

// Client width 360 at 96 DPI: the text, the field, then OK and Cancel at the bottom right. A longer
// text widens the prompt up to 640, and beyond that wraps onto more lines, which make it taller.
constexpr int kPromptWidth = 360, kPromptMaxWidth = 640, kPromptHeight = 118, kPromptTextHeight = 20;

// Places two buttons side by side at the height y, the second one a margin from the right edge.
void PlaceButtons(HWND dialog, int first, int second, int right, int y, UINT dpi) {
    const int m = Scale(11, dpi), bw = Scale(80, dpi), bh = Scale(26, dpi);
    MoveWindow(GetDlgItem(dialog, first), right - m - 2 * bw - Scale(8, dpi), y, bw, bh, TRUE);
    MoveWindow(GetDlgItem(dialog, second), right - m - bw, y, bw, bh, TRUE);
}

// Lays the prompt out for its text in its font; returns the client size it needs.
SIZE LayoutPrompt(HWND dialog, UINT dpi, const std::wstring& text) {
    const int m = Scale(11, dpi), bh = Scale(26, dpi);
    HWND label = GetDlgItem(dialog, kPromptText);
    FontDc dc(label, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    RECT line{0, 0, 0, 0};
    DrawTextW(dc.Dc(), text.c_str(), -1, &line, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    const int w = std::clamp(static_cast<int>(line.right) + 2 * m + Scale(4, dpi), Scale(kPromptWidth, dpi),
                             Scale(kPromptMaxWidth, dpi));
    RECT wrapped{0, 0, w - 2 * m, 0};
    DrawTextW(dc.Dc(), text.c_str(), -1, &wrapped, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    const int textHeight = std::max(Scale(kPromptTextHeight, dpi), static_cast<int>(wrapped.bottom));
    const int h = Scale(kPromptHeight, dpi) + textHeight - Scale(kPromptTextHeight, dpi);
    MoveWindow(label, m, m, w - 2 * m, textHeight, TRUE);
    MoveWindow(GetDlgItem(dialog, kPromptEdit), m, m + textHeight + Scale(4, dpi), w - 2 * m, Scale(24, dpi), TRUE);
    PlaceButtons(dialog, IDOK, IDCANCEL, w, h - m - bh, dpi);
    return {w, h};
}

INT_PTR CALLBACK PromptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<PromptState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG: {
            state = reinterpret_cast<PromptState*>(lParam);
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            const UINT dpi = DpiOf(dialog);
            state->font = CreateUiFont(dpi, 0, false);
            SetWindowTextW(dialog, state->title->c_str());
            MakeControl(dialog, L"STATIC", state->text->c_str(), SS_LEFT | SS_NOPREFIX, kPromptText, state->font);
            HWND edit = MakeControl(dialog, L"EDIT", state->value->c_str(), WS_TABSTOP | ES_AUTOHSCROLL, kPromptEdit,
                                    state->font, WS_EX_CLIENTEDGE);
            MakeControl(dialog, L"BUTTON", Tr(L"OK"), WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, state->font);
            MakeControl(dialog, L"BUTTON", Tr(L"Cancel"), WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, state->font);
            PlaceOverOwner(dialog, state->owner, LayoutPrompt(dialog, dpi, *state->text));
            SendMessageW(edit, EM_SETSEL, 0, -1);
            SetFocus(edit);
            return FALSE;  // the focus is set
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                HWND edit = GetDlgItem(dialog, kPromptEdit);
                std::wstring typed(static_cast<size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
                typed.resize(static_cast<size_t>(GetWindowTextW(edit, typed.data(), static_cast<int>(typed.size()))));
                *state->value = typed;
                EndDialog(dialog, IDOK);
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            return FALSE;
        case WM_DPICHANGED:
            if (state) {
                const UINT dpi = HIWORD(wParam);
                RefreshFont(dialog, state->font, dpi);
                const SIZE size = LayoutPrompt(dialog, dpi, *state->text);
                SetWindowLongPtrW(dialog, DWLP_MSGRESULT, ApplyDpiRect(dialog, *reinterpret_cast<RECT*>(lParam), size));
            }
            return TRUE;
        case WM_DESTROY:
            if (state && state->font) {
                DeleteObject(state->font);
                state->font = nullptr;
            }
            return FALSE;
        default: return FALSE;
    }
}

// ---- The text viewer ----

// The layout at 96 DPI: margin, button width and height.
constexpr int kViewerMargin = 10, kViewerButtonWidth = 90, kViewerButtonHeight = 28;
constexpr int kViewerWidth = 760, kViewerHeight = 560;

// The text box fills the client area above the buttons; Close sits at the bottom right, Copy beside it.
void LayOutTextViewer(HWND dialog, UINT dpi, int cw, int ch) {
    const int m = Scale(kViewerMargin, dpi), w = Scale(kViewerButtonWidth, dpi), h = Scale(kViewerButtonHeight, dpi);
    MoveWindow(GetDlgItem(dialog, kTextViewerText), m, m, std::max(0, cw - 2 * m), std::max(0, ch - 3 * m - h), TRUE);
    MoveWindow(GetDlgItem(dialog, IDOK), cw - w - m, ch - h - m, w, h, TRUE);
    MoveWindow(GetDlgItem(dialog, kTextViewerCopy), cw - 2 * m - 2 * w, ch - h - m, w, h, TRUE);
}

// Centres the window, at its full size for the DPI, on the owner's window rectangle or the desktop's.
void CentreTextViewer(HWND dialog, UINT dpi) {
    const int width = Scale(kViewerWidth, dpi), height = Scale(kViewerHeight, dpi);
    RECT around{};
    HWND owner = GetWindow(dialog, GW_OWNER);
    if (!owner || !GetWindowRect(owner, &around)) GetWindowRect(GetDesktopWindow(), &around);
    const int x = around.left + (around.right - around.left - width) / 2;
    const int y = around.top + (around.bottom - around.top - height) / 2;
    SetWindowPos(dialog, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

std::wstring WithCrLf(const std::wstring& text) {
    return ReplaceAll(ReplaceAll(text, L"\r\n", L"\n"), L"\n", L"\r\n");
}

void TextViewerFonts(TextViewerState& state, HWND dialog, UINT dpi) {
    if (!dpi) dpi = 96;
    LOGFONTW mono{};
    mono.lfHeight = -MulDiv(10, static_cast<int>(dpi), 72);
    // Both faces are fixed pitch; the hint keeps columns aligned where neither is installed.
    mono.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    wcscpy_s(mono.lfFaceName, LF_FACESIZE, FontInstalled(L"Cascadia Mono") ? L"Cascadia Mono" : L"Consolas");
    HFONT fresh = CreateFontIndirectW(&mono);
    SendMessageW(GetDlgItem(dialog, kTextViewerText), WM_SETFONT, reinterpret_cast<WPARAM>(fresh), TRUE);
    if (state.monoFont) DeleteObject(state.monoFont);
    state.monoFont = fresh;
    // The text box has its own font by now, so only the buttons take the user-interface font.
    RefreshFont(dialog, state.uiFont, dpi);
}

INT_PTR CALLBACK TextViewerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<TextViewerState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG: {
            state = reinterpret_cast<TextViewerState*>(lParam);
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            SetWindowTextW(dialog, state->title.c_str());
            SetDialogDpiChangeBehaviorIfPresent(dialog, DDC_DISABLE_ALL, DDC_DISABLE_ALL);
            HWND text = MakeControl(dialog, L"Edit", state->text.c_str(),
                                    WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
                                        ES_AUTOHSCROLL,
                                    kTextViewerText, nullptr);
            SendMessageW(text, EM_SETLIMITTEXT, 0, 0);
            MakeControl(dialog, L"Button", Tr(L"Close"), WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, nullptr);
            MakeControl(dialog, L"Button", Tr(L"Copy"), WS_TABSTOP | BS_PUSHBUTTON, kTextViewerCopy, nullptr);
            UINT dpi = GetDpiForWindow(dialog);
            if (!dpi) dpi = GetDpiForSystem();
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
                case IDCANCEL: EndDialog(dialog, LOWORD(wParam)); return TRUE;
                case kTextViewerCopy:
                    if (state) SetClipboardText(dialog, state->text);
                    return TRUE;
                default: return FALSE;
            }
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC: {
            HBRUSH brush = nullptr;
            return DarkCtlColor(message, reinterpret_cast<HDC>(wParam), &brush) ? reinterpret_cast<INT_PTR>(brush) : 0;
        }
        case WM_DPICHANGED: {
            if (!state) return FALSE;
            state->dpi = HIWORD(wParam) ? HIWORD(wParam) : 96;
            TextViewerFonts(*state, dialog, state->dpi);
            // The user chose the size: the suggested rectangle is taken as it is.
            const BOOL handled = ApplyDpiRect(dialog, *reinterpret_cast<const RECT*>(lParam), SIZE{0, 0});
            RECT client{};
            GetClientRect(dialog, &client);
            SendMessageW(dialog, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
            return handled;
        }
        case WM_DESTROY:
            if (state) {
                if (state->monoFont) DeleteObject(state->monoFont);
                if (state->uiFont) DeleteObject(state->uiFont);
                state->monoFont = state->uiFont = nullptr;
            }
            return FALSE;
        default: return FALSE;
    }
}

bool Prompt(HWND owner, const std::wstring& title, const std::wstring& text, std::wstring& value) {
    if (const Hooks* hooks = CurrentHooks(); hooks && hooks->prompt) return hooks->prompt(owner, title, text, value);
    std::wstring edited = value;
    PromptState state{&title, &text, &edited, owner};
    std::vector<WORD> dialogTemplate = MakeTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                                                   reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()), owner,
                                                   PromptProc, reinterpret_cast<LPARAM>(&state));
    if (result != IDOK) return false;
    value = edited;
    return true;
}

void ShowText(HWND owner, const std::wstring& title, const std::wstring& text) {
    if (const Hooks* hooks = CurrentHooks(); hooks && hooks->showText) {
        hooks->showText(owner, title, text);
        return;
    }
    TextViewerState state{title, WithCrLf(text)};
    std::vector<WORD> dialogTemplate =
        MakeTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | DS_SETFONT);
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()), owner,
                            TextViewerProc, reinterpret_cast<LPARAM>(&state));
}

}  // namespace dialogs
