// Dark mode of windows and controls: Windows' own dark rendering where the system offers it, and the
// theme's colours for what the program paints itself (check boxes, radio buttons, group boxes, the
// menu bar, dialog colours).
#pragma once
#include <windows.h>

// True when uxtheme.dll's undocumented dark-mode entry points (ordinals 133, 135, 136) were found on
// Windows 10 build 18362 or later. Every call of an entry point is guarded by it.
bool DarkModeSupported();
// The dark flag of the theme applied last.
bool DarkModeOn();
// Brushes of the current theme's WindowBack and InputBack, owned here: callers return them from colour
// messages but never delete them. Null before the first RefreshThemeBrushes.
HBRUSH WindowBrush();
HBRUSH InputBrush();

// Start-up: loads uxtheme.dll, looks up the entry points and reads the Windows build number.
void InitDarkMode();
// Sets DarkModeOn, renews the brushes and switches the process's app mode (forced dark or light).
void ApplyAppDarkMode(bool dark);
// Makes WindowBrush and InputBrush again from the current theme.
void RefreshThemeBrushes();

// Title bar of a top-level window or dialog (DWM attribute 20, else 19).
void SetDarkTitleBar(HWND window, bool dark);
// Scroll bars and frame of a window that follows the system theme ("DarkMode_Explorer" or "Explorer").
void SetExplorerTheme(HWND window, bool dark);
// Themes one standard control by its window class. Returns TRUE.
BOOL ThemeControl(HWND control, bool dark);
// EnumChildWindows callback: ThemeControl with dark = (lParam != 0).
BOOL CALLBACK ThemeChildProc(HWND window, LPARAM lParam);
// The control-colour messages of dialogs: when it returns true, the caller returns *brush.
bool DarkCtlColor(UINT message, HDC dc, HBRUSH* brush);
// For a dialog procedure: true when the message is one of the five control-colour messages of dialogs
// (edit, list box, button, dialog, static); *result is then what the procedure returns: the theme's
// brush from DarkCtlColor, or 0 for the default colours.
bool DialogCtlColor(UINT message, WPARAM wParam, INT_PTR* result);
// Subclass procedure that paints check boxes, radio buttons and group boxes in the theme's colours.
LRESULT CALLBACK DarkButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                DWORD_PTR data);
// The menu font of the non-client metrics at a DPI; the caller deletes it.
HFONT MenuBarFont(int dpi);
// Called first for every message of the main window; when it returns true the window procedure
// returns *result at once.
bool DarkMenuBarMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// The system calls behind the functions above. Tests replace them to watch what is asked of the system
// and to stand in for entry points that the system does not have.
struct DarkModeApi {
    void (WINAPI* refreshPolicy)() = nullptr;               // ordinal 104, optional
    bool (WINAPI* allowDarkModeForWindow)(HWND, BOOL) = nullptr;  // ordinal 133
    int (WINAPI* setPreferredAppMode)(int) = nullptr;      // ordinal 135
    void (WINAPI* flushMenuThemes)() = nullptr;             // ordinal 136
    DWORD buildNumber = 0;
    HRESULT (WINAPI* setWindowTheme)(HWND, LPCWSTR, LPCWSTR) = nullptr;
    HRESULT (WINAPI* dwmSetWindowAttribute)(HWND, DWORD, LPCVOID, DWORD) = nullptr;
};
// The calls in use (filled by InitDarkMode; SetWindowTheme and DwmSetWindowAttribute always set).
const DarkModeApi& CurrentDarkModeApi();
// Replaces the calls and recomputes DarkModeSupported from them; null members of the system calls
// fall back to the real ones.
void SetDarkModeApi(const DarkModeApi& api);
