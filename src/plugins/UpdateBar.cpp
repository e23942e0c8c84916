#include "plugins/UpdateBar.h"

#include <algorithm>
#include <map>

#include "base/DarkMode.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "plugins/UpdateDialogs.h"
#include "plugins/UpdateInstall.h"
#include "plugins/Workers.h"
#include "shell/Frame.h"

namespace update {

namespace {

constexpr int kLabelId = 100, kActionId = 101, kNotNowId = 102;

struct UpdateBar {
    HWND hwnd = nullptr;
    HWND label = nullptr;
    HWND action = nullptr;
    HWND notNow = nullptr;

    void SetFonts() const {
        const UINT dpi = hwnd ? GetDpiForWindow(hwnd) : 0;
        HFONT font = UiFont(dpi ? dpi : 96);
        for (HWND child : {label, action, notNow})
            if (child) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
};

std::map<Frame*, UpdateBar> g_bars;

HBRUSH BrushOf(COLORREF colour) {
    static std::map<COLORREF, HBRUSH> brushes;
    HBRUSH& brush = brushes[colour];
    if (!brush) brush = CreateSolidBrush(colour);
    return brush;
}

LRESULT CALLBACK UpdateBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(window, message, wParam, lParam);
    }
    auto* frame = reinterpret_cast<Frame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!frame) return DefWindowProcW(window, message, wParam, lParam);
    const Theme& theme = CurrentTheme();
    switch (message) {
        case WM_ERASEBKGND: {
            RECT client;
            GetClientRect(window, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, BrushOf(theme.WindowBack));
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            RECT client;
            GetClientRect(window, &client);
            RECT line{client.left, client.bottom - 1, client.right, client.bottom};
            FillRect(dc, &line, BrushOf(theme.Border));
            EndPaint(window, &paint);
            return 0;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, theme.WindowText);
            SetBkColor(dc, theme.WindowBack);
            return reinterpret_cast<LRESULT>(BrushOf(theme.WindowBack));
        }
        case WM_COMMAND:
            if (HIWORD(wParam) != 0) break;
            if (LOWORD(wParam) == kActionId && PendingUpdate) {
                const Manifest pending = *PendingUpdate;
                ShowUpdateDialog(frame, pending);
                return 0;
            }
            if (LOWORD(wParam) == kNotNowId) {
                Frame::Pane& pane = frame->panes[frame->activePane];
                if (pane.view.hwnd) SetFocus(pane.view.hwnd);
                DismissUpdateBar();
                return 0;
            }
            break;
        case WM_DPICHANGED_BEFOREPARENT:
        case WM_DPICHANGED_AFTERPARENT: {
            auto found = g_bars.find(frame);
            if (found != g_bars.end()) found->second.SetFonts();
            return 0;
        }
        default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

UpdateBar& UpdateBarFor(Frame* frame) {
    UpdateBar& bar = g_bars[frame];
    if (bar.hwnd) return bar;
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = UpdateBarProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = L"OrvaneUpdateBar";
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    HINSTANCE module = GetModuleHandleW(nullptr);
    bar.hwnd = CreateWindowExW(WS_EX_CONTROLPARENT, L"OrvaneUpdateBar", Tr(L"Update available"),
                               WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, frame->hwnd, nullptr, module,
                               frame);
    bar.label = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE | SS_ENDELLIPSIS | SS_NOPREFIX, 0, 0, 0, 0,
                                bar.hwnd, reinterpret_cast<HMENU>(kLabelId), module, nullptr);
    const wchar_t* action = InstallKind() == kBySetup ? L"Update..." : L"Details...";
    bar.action = CreateWindowExW(0, L"Button", Tr(action), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0,
                                 0, bar.hwnd, reinterpret_cast<HMENU>(kActionId), module, nullptr);
    bar.notNow = CreateWindowExW(0, L"Button", Tr(L"Not Now"), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0,
                                 0, 0, 0, bar.hwnd, reinterpret_cast<HMENU>(kNotNowId), module, nullptr);
    bar.SetFonts();
    EnumChildWindows(bar.hwnd, ThemeChildProc, CurrentTheme().dark ? 1 : 0);
    return bar;
}

}  // namespace

UpdateBarPlaces UpdateBarGeometry(int width, int dpi, int textHeight, int actionTextWidth, int notNowTextWidth) {
    auto scale = [dpi](int length) { return MulDiv(length, dpi, 96); };
    const int margin = scale(6), gap = scale(8), buttonHeight = scale(26), room = scale(24), least = scale(76);
    const int actionWidth = std::max(least, actionTextWidth + room);
    const int notNowWidth = std::max(least, notNowTextWidth + room);
    UpdateBarPlaces places;
    places.height = 2 * margin + std::max(textHeight, buttonHeight) + 1;
    const int notNowX = width - notNowWidth - margin;
    const int actionX = width - notNowWidth - margin - actionWidth - gap;
    places.notNow = {notNowX, margin, notNowX + notNowWidth, margin + buttonHeight};
    places.action = {actionX, margin, actionX + actionWidth, margin + buttonHeight};
    const int labelY = margin + (buttonHeight - textHeight) / 2;
    places.label = {margin, labelY, margin + std::max(0, actionX - gap - margin), labelY + textHeight};
    return places;
}

HWND UpdateBarLabel(Frame* frame) {
    auto found = g_bars.find(frame);
    return found != g_bars.end() && found->second.hwnd && IsWindowVisible(found->second.hwnd) ? found->second.label
                                                                                                : nullptr;
}

std::wstring UpdateBarText(const std::wstring& version) {
    return Format(L"Orvane {0} is available. You have {1}.", version, ThisVersion());
}

}  // namespace update

namespace ext {

void LayoutUpdateBar(Frame* frame, RECT& area) {
    using namespace update;
    if (!PendingUpdate || UpdateBarDismissed || frame->distractionFree) {
        auto found = g_bars.find(frame);
        if (found != g_bars.end() && found->second.hwnd) ShowWindow(found->second.hwnd, SW_HIDE);
        return;
    }
    // A closing window gets no new bar. Its last layout (taking its menu away resizes it) comes after
    // UpdateBarFrameClosed, and a bar made then would be kept for the next window made at its address,
    // though it went with this one.
    if (frame->closing && !g_bars.contains(frame)) return;
    UpdateBar& bar = UpdateBarFor(frame);
    if (!bar.hwnd) return;
    SetWindowTextW(bar.label, UpdateBarText(PendingUpdate->version).c_str());
    UINT dpi = GetDpiForWindow(bar.hwnd);
    if (!dpi) dpi = GetDpiForSystem();
    if (!dpi) dpi = 96;
    FontDc dc(bar.hwnd, UiFont(dpi));
    RECT measure{0, 0, 100, 0};
    DrawTextW(dc.Dc(), L"X", 1, &measure, DT_CALCRECT | DT_WORDBREAK);
    const int width = area.right - area.left;
    const UpdateBarPlaces places = UpdateBarGeometry(width, static_cast<int>(dpi), measure.bottom - measure.top,
                                                     dc.TextWidth(bar.action), dc.TextWidth(bar.notNow));
    auto place = [](HWND child, const RECT& r) {
        MoveWindow(child, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    };
    MoveWindow(bar.hwnd, area.left, area.top, width, places.height, FALSE);
    place(bar.label, places.label);
    place(bar.action, places.action);
    place(bar.notNow, places.notNow);
    RedrawWindow(bar.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    ShowWindow(bar.hwnd, SW_SHOWNA);
    area.top += places.height;
}

HWND UpdateBarOf(Frame* frame) {
    auto found = update::g_bars.find(frame);
    return found != update::g_bars.end() ? found->second.hwnd : nullptr;
}

void UpdateBarFrameClosed(Frame* frame) {
    auto found = update::g_bars.find(frame);
    if (found == update::g_bars.end()) return;
    if (found->second.hwnd && IsWindow(found->second.hwnd)) DestroyWindow(found->second.hwnd);
    update::g_bars.erase(found);
}

}  // namespace ext
