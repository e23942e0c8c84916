#include "dialogs/TextDialogs.h"

#include <algorithm>

#include "base/Text.h"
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
    RECT frame{0, 0, client.cx, client.cy};
    AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)), DpiOf(dialog));
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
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
    if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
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

// ---- The text window ----

struct TextState {
    const std::wstring* title;
    std::wstring text;  // CR LF line breaks
    HWND owner;
    HFONT font = nullptr;
    HFONT fixed = nullptr;
};

constexpr int kTextWidth = 680, kTextHeight = 480;

HFONT FixedFont(UINT dpi) {
    return CreateFontW(-Scale(13, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, FIXED_PITCH | FF_MODERN, L"Consolas");
}

void LayoutText(HWND dialog) {
    const UINT dpi = DpiOf(dialog);
    RECT client{};
    GetClientRect(dialog, &client);
    const int m = Scale(11, dpi), bh = Scale(26, dpi);
    const int y = client.bottom - m - bh;
    MoveWindow(GetDlgItem(dialog, kShowTextEdit), m, m, std::max(0, static_cast<int>(client.right) - 2 * m),
               std::max(0, y - 2 * m), TRUE);
    PlaceButtons(dialog, kShowTextCopy, IDCANCEL, client.right, y, dpi);
}

INT_PTR CALLBACK TextProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<TextState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG: {
            state = reinterpret_cast<TextState*>(lParam);
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            const UINT dpi = DpiOf(dialog);
            state->font = CreateUiFont(dpi, 0, false);
            state->fixed = FixedFont(dpi);
            SetWindowTextW(dialog, state->title->c_str());
            HWND edit = MakeControl(dialog, L"EDIT", L"",
                                    WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
                                        ES_AUTOHSCROLL,
                                    kShowTextEdit, state->fixed, WS_EX_CLIENTEDGE);
            SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
            SetWindowTextW(edit, state->text.c_str());
            MakeControl(dialog, L"BUTTON", Tr(L"&Copy"), WS_TABSTOP | BS_PUSHBUTTON, kShowTextCopy, state->font);
            MakeControl(dialog, L"BUTTON", Tr(L"Close"), WS_TABSTOP | BS_DEFPUSHBUTTON, IDCANCEL, state->font);
            PlaceOverOwner(dialog, state->owner, SIZE{Scale(kTextWidth, dpi), Scale(kTextHeight, dpi)});
            LayoutText(dialog);
            SetFocus(GetDlgItem(dialog, IDCANCEL));
            return FALSE;
        }
        case WM_SIZE:
            if (state) LayoutText(dialog);
            return FALSE;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize = POINT{Scale(300, DpiOf(dialog)), Scale(200, DpiOf(dialog))};
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == kShowTextCopy && state) {
                SetClipboardText(dialog, state->text);
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) {
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            return FALSE;
        case WM_DPICHANGED:
            if (state) {
                const UINT dpi = HIWORD(wParam);
                RefreshFont(dialog, state->font, dpi);
                HFONT fixed = FixedFont(dpi);
                if (fixed) {
                    SendMessageW(GetDlgItem(dialog, kShowTextEdit), WM_SETFONT, reinterpret_cast<WPARAM>(fixed), TRUE);
                    if (state->fixed) DeleteObject(state->fixed);
                    state->fixed = fixed;
                }
                SetWindowLongPtrW(dialog, DWLP_MSGRESULT,
                                  ApplyDpiRect(dialog, *reinterpret_cast<RECT*>(lParam), SIZE{0, 0}));
            }
            return TRUE;
        case WM_DESTROY:
            if (state) {
                if (state->font) DeleteObject(state->font);
                if (state->fixed) DeleteObject(state->fixed);
                state->font = state->fixed = nullptr;
            }
            return FALSE;
        default: return FALSE;
    }
}

}  // namespace

std::wstring WithCrLf(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r') {
            out += L"\r\n";
            if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        } else if (c == L'\n') {
            out += L"\r\n";
        } else {
            out += c;
        }
    }
    return out;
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
    TextState state{&title, WithCrLf(text), owner};
    std::vector<WORD> dialogTemplate =
        MakeTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | DS_MODALFRAME | DS_SETFONT);
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()), owner,
                            TextProc, reinterpret_cast<LPARAM>(&state));
}

}  // namespace dialogs
