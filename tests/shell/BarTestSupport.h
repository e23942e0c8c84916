// Shared by the tests of the window bars: a parent window, a bitmap to paint into, message pumping.
#pragma once
// GoogleTest includes io.h, whose old POSIX name `access` (a global function) clashes with the namespace
// `access` of the accessibility interface: io.h's declaration gets another name here. Include this
// header before anything else.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Theme.h"
#include "support/TestSupport.h"

namespace bartest {

// Runs the messages waiting for this thread.
using testsupport::Pump;

inline LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y))); }

// The width in pixels of the text in the font, measured on the window's DC.
inline int TextWidth(HWND window, HFONT font, const std::wstring& text) {
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return size.cx;
}

// The text of the tool with the id that a bar (the owner) gave its tooltip window; empty when it has none.
inline std::wstring ToolText(HWND tip, HWND owner, UINT_PTR id) {
    wchar_t text[256] = {};
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.hwnd = owner;
    info.uId = id;
    info.lpszText = text;
    SendMessageW(tip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&info));
    return text;
}

// A visible top-level window that holds the bar under test and records the commands posted to it.
class Host {
public:
    explicit Host(int width = 640, int height = 240) {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
        InitCommonControlsEx(&icc);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        if (!GetClassInfoExW(GetModuleHandleW(nullptr), L"OrvaneBarTestHost", &wc)) {
            wc = WNDCLASSEXW{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            wc.lpszClassName = L"OrvaneBarTestHost";
            RegisterClassExW(&wc);
        }
        hwnd = CreateWindowExW(0, L"OrvaneBarTestHost", L"Bars", WS_POPUP | WS_CLIPCHILDREN, 40, 40, width, height,
                               nullptr, nullptr, GetModuleHandleW(nullptr), this);
        // Shown without activation: Wine then leaves the window to the X server alone and does not wait for
        // a window manager (there is none) when it goes away.
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        Pump();
    }
    ~Host() {
        if (hwnd) DestroyWindow(hwnd);
        Pump();
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    HWND hwnd = nullptr;
    std::vector<int> commands;  // WM_COMMAND ids received

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE)
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        auto* self = reinterpret_cast<Host*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && message == WM_COMMAND) {
            self->commands.push_back(LOWORD(wParam));
            return 0;
        }
        if (message == WM_ERASEBKGND) return 1;
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

// A 32-bit bitmap selected into a memory DC.
class Canvas {
public:
    Canvas(int w, int h) : width(w), height(h) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        old = SelectObject(dc, bitmap);
        for (int i = 0; i < w * h; ++i) bits[i] = 0x00FF00FF;  // magenta: not painted
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    RECT Rect() const { return RECT{0, 0, width, height}; }
    COLORREF Pixel(int x, int y) const {
        GdiFlush();
        uint32_t v = bits[y * width + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    // Pixels of a rectangle within `tolerance` of a colour on every channel.
    int Count(COLORREF color, RECT r, int tolerance = 0) const {
        GdiFlush();
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                if (x < 0 || y < 0 || x >= width || y >= height) continue;
                COLORREF p = Pixel(x, y);
                if (std::abs(GetRValue(p) - GetRValue(color)) <= tolerance &&
                    std::abs(GetGValue(p) - GetGValue(color)) <= tolerance &&
                    std::abs(GetBValue(p) - GetBValue(color)) <= tolerance)
                    ++n;
            }
        return n;
    }
    // Writes the picture as a 24-bit BMP (for looking at it).
    bool SaveBmp(const std::wstring& path) const {
        GdiFlush();
        int stride = (width * 3 + 3) & ~3;
        BITMAPFILEHEADER file{};
        BITMAPINFOHEADER head{};
        head.biSize = sizeof(head);
        head.biWidth = width;
        head.biHeight = height;
        head.biPlanes = 1;
        head.biBitCount = 24;
        head.biSizeImage = static_cast<DWORD>(stride * height);
        file.bfType = 0x4D42;
        file.bfOffBits = sizeof(file) + sizeof(head);
        file.bfSize = file.bfOffBits + head.biSizeImage;
        std::vector<unsigned char> data(head.biSizeImage);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint32_t v = bits[(height - 1 - y) * width + x];
                unsigned char* q = &data[static_cast<size_t>(y) * stride + x * 3];
                q[0] = v & 0xFF;
                q[1] = (v >> 8) & 0xFF;
                q[2] = (v >> 16) & 0xFF;
            }
        FILE* f = _wfopen(path.c_str(), L"wb");
        if (!f) return false;
        fwrite(&file, sizeof(file), 1, f);
        fwrite(&head, sizeof(head), 1, f);
        fwrite(data.data(), 1, data.size(), f);
        fclose(f);
        return true;
    }

    int width, height;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
};

// Uses a built-in theme by name, with no user themes.
class ThemeScope {
public:
    explicit ThemeScope(const wchar_t* name) {
        SetUserThemesFolder(themes.Path());
        SetThemeName(name);
    }
    ~ThemeScope() {
        SetThemeName(L"Light");
        SetUserThemesFolder(std::wstring());
    }
    void Use(const wchar_t* name) { SetThemeName(name); }

private:
    testsupport::TempDir themes;
};

}  // namespace bartest
