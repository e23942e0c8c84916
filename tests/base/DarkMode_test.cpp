/*
 * Checks how windows, controls and menu bars take the dark and the light theme. Most tests put a
 * table of fake system calls in place, run one function and compare the calls it made, which the
 * fakes append as short texts to one shared list. Taking the list empties it, so a test takes it
 * once after its set-up and again after each step it checks. The paint tests instead draw real
 * controls or hand-made menu records onto a canvas and look at pixels. The fixture begins each
 * test in the light theme with an empty list, and afterwards puts the light mode and the default
 * call table back.
 */
#include "shell/BarTestSupport.h"

#include "base/DarkMode.h"

#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/Text.h"

using bartest::Canvas;
using bartest::Pump;
using bartest::ThemeScope;

namespace {

// What the fake system calls were asked, in order.
std::vector<std::wstring> g_calls;
// What the fake DWM call answers for attribute 20. The fixture does not reset it, so a test that
// sets an error here has to put S_OK back itself.
HRESULT g_dwmResult20 = S_OK;

// The text logged here is spelled out in the expected lists below, so the two change together.
void WINAPI FakeRefresh() { g_calls.push_back(L"104"); }
// Logs the flag as well, so that a call with the wrong value fails the comparison just as a
// missing call does.
bool WINAPI FakeAllow(HWND, BOOL allow) {
    g_calls.push_back(allow ? L"133:1" : L"133:0");
    return true;
}
int WINAPI FakeAppMode(int mode) {
    g_calls.push_back(L"135:" + std::to_wstring(mode));
    return 0;
}
void WINAPI FakeFlush() { g_calls.push_back(L"136"); }
// A null name is logged as "(null)", since a string cannot be built from a null pointer. "+ids" is
// added when the second list is given, so an expected "theme:Explorer" also proves that it was
// null.
HRESULT WINAPI FakeSetTheme(HWND, LPCWSTR app, LPCWSTR ids) {
    g_calls.push_back(std::wstring(L"theme:") + (app ? app : L"(null)") + (ids ? L"+ids" : L""));
    return S_OK;
}
HRESULT WINAPI FakeDwm(HWND, DWORD attribute, LPCVOID value, DWORD size) {
    // The value is read only if its size is that of a BOOL; any other size logs -1, which matches
    // no expected entry.
    g_calls.push_back(L"dwm:" + std::to_wstring(attribute) + L"=" +
                      std::to_wstring(size == 4 ? *static_cast<const BOOL*>(value) : -1));
    // Attribute 20 alone can be made to fail; the attempt with 19 that follows it succeeds.
    return attribute == 20 ? g_dwmResult20 : S_OK;
}

// Builds a call table for one kind of system. Without entry points those four members keep their
// defaults, and with104 leaves out the refresh call alone. The theme and DWM calls are always the
// fakes, so their use shows in the list whatever the build number.
DarkModeApi FakeApi(bool withEntryPoints, DWORD build = 19045, bool with104 = true) {
    DarkModeApi api;
    if (withEntryPoints) {
        api.refreshPolicy = with104 ? FakeRefresh : nullptr;
        api.allowDarkModeForWindow = FakeAllow;
        api.setPreferredAppMode = FakeAppMode;
        api.flushMenuThemes = FakeFlush;
    }
    api.buildNumber = build;
    api.setWindowTheme = FakeSetTheme;
    api.dwmSetWindowAttribute = FakeDwm;
    return api;
}

// Hands over the calls since the last take and leaves the list empty. Tests also call it and drop
// the result, to forget what creating windows or setting up caused.
std::vector<std::wstring> TakeCalls() {
    std::vector<std::wstring> out;
    out.swap(g_calls);
    return out;
}

COLORREF BrushColor(HBRUSH brush) {
    // Zeroed first, so a brush that cannot be read gives black rather than a random colour.
    LOGBRUSH lb{};
    GetObjectW(brush, sizeof(lb), &lb);
    return lb.lbColor;
}

// Whether DarkButtonProc is installed on the window (GetWindowSubclass is exported by ordinal only).
bool HasDarkSubclass(HWND window) {
    using Fn = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR*);
    // Looked up once and kept. The library has to be loaded already, which its use by this program
    // sees to; if the lookup fails, the function answers false.
    static Fn fn = reinterpret_cast<Fn>(GetProcAddress(GetModuleHandleW(L"comctl32.dll"), MAKEINTRESOURCEA(411)));
    DWORD_PTR data = 0;
    // A subclass is found by procedure and id together, so the 1 here has to be the id the
    // procedure is installed with.
    return fn && fn(window, DarkButtonProc, 1, &data);
}

// Adds nothing of its own, so the test windows never call the dark mode handlers themselves; the
// tests call them directly.
LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

// A top-level window for the controls, without caption and shown without activation: Wine then does
// not wait for a window manager (there is none) when it goes away.
class Window {
public:
    explicit Window(HMENU menu = nullptr, int width = 400, int height = 300) {
        // The second flag is needed for ComboBoxEx32; the first covers the list view, tree view
        // and progress bar.
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_USEREX_CLASSES};
        InitCommonControlsEx(&icc);
        WNDCLASSW wc{};
        wc.lpfnWndProc = PlainProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"OrvaneDarkTestWindow";
        // Fails for each window after the first, as the class exists by then. The result is
        // ignored and the existing class serves.
        RegisterClassW(&wc);
        hwnd = CreateWindowExW(0, L"OrvaneDarkTestWindow", L"Dark", WS_POPUP | WS_BORDER | WS_CLIPCHILDREN, 30, 30,
                               width, height, nullptr, menu, GetModuleHandleW(nullptr), nullptr);
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        font = CreateUiFont(96, 0, false);
        Pump();
    }
    // The children go with their parent, and only then is the font deleted that they were given,
    // so no control is left with a dead font.
    ~Window() {
        DestroyWindow(hwnd);
        DeleteObject(font);
        Pump();
    }
    // Puts each control 30 below the one before: tops at 10, 40, 70 and so on. The count never
    // goes down, so a test that makes and destroys many controls soon places them below the
    // window's edge, which matters only if it looks at what is visible.
    HWND Child(const wchar_t* cls, DWORD style, const wchar_t* text = L"", int w = 160, int h = 24) {
        HWND c = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10 + 30 * count_++, w, h, hwnd,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return c;
    }
    HWND hwnd;
    HFONT font;

private:
    int count_ = 0;
};

class DarkModeTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
    void TearDown() override {
        // Runs before the table is replaced, so a test's fakes, if still in place, take these
        // calls instead of the system.
        ApplyAppDarkMode(false);
        SetDarkModeApi(DarkModeApi{});
    }
    // Being a member, it outlives TearDown: the light mode is applied while this scope still holds
    // the theme.
    ThemeScope theme{L"Light"};
};

}  // namespace

TEST_F(DarkModeTest, SupportNeedsTheThreeEntryPointsAndBuild18362) {
    // The cases sit on both sides of the limit: 18362 is enough, 18361 is not, and neither is 0.
    // Leaving out the refresh call does not matter, while a new build without the entry points
    // does.
    struct Case {
        DarkModeApi api;
        bool supported;
    } cases[] = {
        {FakeApi(true, 19045), true},  {FakeApi(true, 18362), true},        {FakeApi(true, 18361), false},
        {FakeApi(true, 0), false},     {FakeApi(true, 19045, false), true}, {FakeApi(false, 22631), false},
    };
    for (Case& c : cases) {
        SetDarkModeApi(c.api);
        EXPECT_EQ(DarkModeSupported(), c.supported) << c.api.buildNumber;
    }
    // One missing entry point of the three is enough to lose support, even with a good build
    // number.
    DarkModeApi missing = FakeApi(true);
    missing.flushMenuThemes = nullptr;
    SetDarkModeApi(missing);
    EXPECT_FALSE(DarkModeSupported());
}

// On this system: whatever the theme library offers, start-up makes the brushes of the theme.
TEST_F(DarkModeTest, InitDarkModeLooksUpTheEntryPointsAndMakesTheBrushes) {
    InitDarkMode();
    const DarkModeApi& api = CurrentDarkModeApi();
    // States the rule again from the table that was found, so the test holds both on systems that
    // have the entry points and on those that do not.
    EXPECT_EQ(DarkModeSupported(),
              api.allowDarkModeForWindow && api.setPreferredAppMode && api.flushMenuThemes && api.buildNumber > 18361);
    EXPECT_NE(api.setWindowTheme, nullptr);
    EXPECT_NE(api.dwmSetWindowAttribute, nullptr);
    ASSERT_NE(WindowBrush(), nullptr);
    ASSERT_NE(InputBrush(), nullptr);
    EXPECT_EQ(BrushColor(WindowBrush()), CurrentTheme().WindowBack);
    EXPECT_EQ(BrushColor(InputBrush()), CurrentTheme().InputBack);
    // Without the entry points the dark flag and brushes still follow the theme.
    theme.Use(L"Dark");
    ApplyAppDarkMode(true);
    EXPECT_TRUE(DarkModeOn());
    // Written as a number, which pins the dark window colour itself and not just that brush and
    // theme agree.
    EXPECT_EQ(BrushColor(WindowBrush()), RGB(0x20, 0x20, 0x20));
    EXPECT_EQ(BrushColor(InputBrush()), CurrentTheme().InputBack);
}

TEST_F(DarkModeTest, ApplyAppDarkModeSetsTheAppModeWhenSupported) {
    SetDarkModeApi(FakeApi(true));
    ApplyAppDarkMode(true);
    // The order counts: the mode is set first, then the policy is refreshed, and the menu themes
    // are flushed last. Dark asks for mode 2, light for mode 3.
    EXPECT_EQ(TakeCalls(), (std::vector<std::wstring>{L"135:2", L"104", L"136"}));
    ApplyAppDarkMode(false);
    EXPECT_EQ(TakeCalls(), (std::vector<std::wstring>{L"135:3", L"104", L"136"}));
    // Without the refresh call that step is left out and the other two still run.
    SetDarkModeApi(FakeApi(true, 19045, false));
    ApplyAppDarkMode(true);
    EXPECT_EQ(TakeCalls(), (std::vector<std::wstring>{L"135:2", L"136"}));
    // The entry points are there but the build is too old, so none is called; the program's own
    // dark flag is set all the same.
    SetDarkModeApi(FakeApi(true, 17763));
    ApplyAppDarkMode(true);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_TRUE(DarkModeOn());
}

TEST_F(DarkModeTest, TitleBarAndExplorerTheme) {
    Window w;
    // No entry points here, so the title bar is set through DWM alone and no "133" entry comes
    // first.
    SetDarkModeApi(FakeApi(false));
    SetDarkTitleBar(w.hwnd, true);
    EXPECT_EQ(TakeCalls(), std::vector<std::wstring>{L"dwm:20=1"});
    // When attribute 20 is refused, the same value is tried again with 19, so the list shows both
    // attempts in that order.
    g_dwmResult20 = E_INVALIDARG;
    SetDarkTitleBar(w.hwnd, false);
    EXPECT_EQ(TakeCalls(), (std::vector<std::wstring>{L"dwm:20=0", L"dwm:19=0"}));
    g_dwmResult20 = S_OK;
    SetDarkModeApi(FakeApi(true));
    SetDarkTitleBar(w.hwnd, true);
    EXPECT_EQ(TakeCalls(), (std::vector<std::wstring>{L"133:1", L"dwm:20=1"}));
    SetExplorerTheme(w.hwnd, true);
    EXPECT_EQ(TakeCalls(), (std::vector<std::wstring>{L"133:1", L"theme:DarkMode_Explorer"}));
    SetExplorerTheme(w.hwnd, false);
    EXPECT_EQ(TakeCalls(), (std::vector<std::wstring>{L"133:0", L"theme:Explorer"}));
    // The real calls of this system: failures are ignored.
    SetDarkModeApi(DarkModeApi{});
    SetDarkTitleBar(w.hwnd, true);
    SetExplorerTheme(w.hwnd, true);
}

// Each class gets its theme name; class names are compared ignoring case.
TEST_F(DarkModeTest, ThemeControlByClass) {
    Window w;
    WNDCLASSW upper{};
    upper.lpfnWndProc = PlainProc;
    upper.hInstance = GetModuleHandleW(nullptr);
    upper.lpszClassName = L"BUTTON";
    RegisterClassW(&upper);
    WNDCLASSW lower = upper;
    lower.lpszClassName = L"edit";
    RegisterClassW(&lower);

    struct Case {
        const wchar_t* cls;
        DWORD style;
        const wchar_t* dark;   // theme name when dark, null: no theme change
        const wchar_t* light;
        bool subclassed;
    } cases[] = {
        {L"Button", BS_PUSHBUTTON, L"DarkMode_Explorer", L"Explorer", false},
        {L"Button", BS_DEFPUSHBUTTON, L"DarkMode_Explorer", L"Explorer", false},
        {L"Button", BS_OWNERDRAW, L"DarkMode_Explorer", L"Explorer", false},
        {L"Button", BS_CHECKBOX, nullptr, nullptr, true},
        {L"Button", BS_AUTOCHECKBOX, nullptr, nullptr, true},
        {L"Button", BS_RADIOBUTTON, nullptr, nullptr, true},
        {L"Button", BS_3STATE, nullptr, nullptr, true},
        {L"Button", BS_AUTO3STATE, nullptr, nullptr, true},
        {L"Button", BS_GROUPBOX, nullptr, nullptr, true},
        {L"Button", BS_AUTORADIOBUTTON, nullptr, nullptr, true},
        {L"BUTTON", BS_CHECKBOX, nullptr, nullptr, true},
        {L"Edit", 0, L"DarkMode_CFD", L"Explorer", false},
        {L"Edit", ES_MULTILINE | WS_VSCROLL, L"DarkMode_Explorer", L"Explorer", false},
        {L"edit", ES_MULTILINE, L"DarkMode_Explorer", L"Explorer", false},
        {L"ComboBox", CBS_DROPDOWNLIST, L"DarkMode_CFD", L"Explorer", false},
        {L"ComboBoxEx32", CBS_DROPDOWN, L"DarkMode_CFD", L"Explorer", false},
        {L"ListBox", 0, L"DarkMode_Explorer", L"Explorer", false},
        {L"ScrollBar", SBS_VERT, L"DarkMode_Explorer", L"Explorer", false},
        {L"SysTreeView32", 0, L"DarkMode_Explorer", L"Explorer", false},
        {L"Static", SS_LEFT, nullptr, nullptr, false},
        {L"msctls_progress32", 0, nullptr, nullptr, false},
    };
    SetDarkModeApi(FakeApi(true));
    for (const Case& c : cases) {
        for (bool dark : {true, false}) {
            SCOPED_TRACE(testing::Message() << ToUtf8(c.cls) << " style " << c.style << (dark ? " dark" : " light"));
            // A new control for each pass, so a subclass found below was put there by this pass
            // and not by the one before.
            HWND control = w.Child(c.cls, c.style);
            ASSERT_NE(control, nullptr);
            TakeCalls();
            EXPECT_EQ(ThemeControl(control, dark), TRUE);
            // Every class gets the window flag, even those with no theme name; for these it is the
            // only call expected.
            std::vector<std::wstring> expected{dark ? L"133:1" : L"133:0"};
            const wchar_t* name = dark ? c.dark : c.light;
            if (name) expected.push_back(std::wstring(L"theme:") + name);
            EXPECT_EQ(TakeCalls(), expected);
            // Checked in both passes: the subclass is installed in the light theme too, and
            // decides when painting whether to act.
            EXPECT_EQ(HasDarkSubclass(control), c.subclassed);
            if (c.subclassed) {
                // Installing again changes nothing.
                ThemeControl(control, dark);
                EXPECT_TRUE(HasDarkSubclass(control));
            }
            DestroyWindow(control);
        }
    }
}

TEST_F(DarkModeTest, ListAndTreeViewsTakeTheInputColours) {
    Window w;
    SetDarkModeApi(FakeApi(false));
    HWND list = w.Child(WC_LISTVIEWW, LVS_REPORT, L"", 200, 100);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 100;
    column.pszText = const_cast<wchar_t*>(L"Name");
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    HWND tree = w.Child(WC_TREEVIEWW, 0, L"", 200, 100);

    theme.Use(L"Dark");
    // A copy, so the dark colours stay at hand however the current theme changes.
    const Theme dark = CurrentTheme();
    TakeCalls();
    ThemeControl(list, true);
    // A report list makes two theme calls where the other classes make one. The fake does not log
    // the window, so only their order and names are checked here.
    EXPECT_EQ(TakeCalls(), (std::vector<std::wstring>{L"theme:DarkMode_Explorer", L"theme:DarkMode_ItemsView"}));
    EXPECT_EQ(static_cast<COLORREF>(SendMessageW(list, LVM_GETBKCOLOR, 0, 0)), dark.InputBack);
    EXPECT_EQ(static_cast<COLORREF>(SendMessageW(list, LVM_GETTEXTBKCOLOR, 0, 0)), dark.InputBack);
    EXPECT_EQ(static_cast<COLORREF>(SendMessageW(list, LVM_GETTEXTCOLOR, 0, 0)), dark.InputText);
    ThemeControl(tree, true);
    EXPECT_EQ(static_cast<COLORREF>(SendMessageW(tree, TVM_GETBKCOLOR, 0, 0)), dark.InputBack);
    EXPECT_EQ(static_cast<COLORREF>(SendMessageW(tree, TVM_GETTEXTCOLOR, 0, 0)), dark.InputText);

    theme.Use(L"Light");
    TakeCalls();
    ThemeControl(list, false);
    EXPECT_EQ(TakeCalls(), (std::vector<std::wstring>{L"theme:Explorer", L"theme:ItemsView"}));
    // In the light theme the list goes back to the system's colours and not to the theme's input
    // colours.
    EXPECT_EQ(static_cast<COLORREF>(SendMessageW(list, LVM_GETBKCOLOR, 0, 0)), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(static_cast<COLORREF>(SendMessageW(list, LVM_GETTEXTCOLOR, 0, 0)), GetSysColor(COLOR_WINDOWTEXT));
    ThemeControl(tree, false);
    EXPECT_EQ(static_cast<COLORREF>(SendMessageW(tree, TVM_GETBKCOLOR, 0, 0)), kNoColor) << "the system colour";
    EXPECT_EQ(static_cast<COLORREF>(SendMessageW(tree, TVM_GETTEXTCOLOR, 0, 0)), kNoColor);
}

TEST_F(DarkModeTest, ThemeChildProcThemesEveryChild) {
    Window w;
    SetDarkModeApi(FakeApi(false));
    HWND check = w.Child(L"Button", BS_AUTOCHECKBOX, L"Check");
    w.Child(L"Edit", 0);
    w.Child(L"ListBox", 0);
    TakeCalls();
    // The last argument reaches the callback as its dark flag: 1 for dark, 0 for light.
    EnumChildWindows(w.hwnd, ThemeChildProc, 1);
    // Three children but two entries: the check box gets a subclass instead of a theme name.
    EXPECT_EQ(TakeCalls(), (std::vector<std::wstring>{L"theme:DarkMode_CFD", L"theme:DarkMode_Explorer"}));
    EXPECT_TRUE(HasDarkSubclass(check));
    EnumChildWindows(w.hwnd, ThemeChildProc, 0);
    EXPECT_EQ(TakeCalls(), (std::vector<std::wstring>{L"theme:Explorer", L"theme:Explorer"}));
}

TEST_F(DarkModeTest, DarkCtlColorAnswersOnlyInTheDarkTheme) {
    HDC dc = CreateCompatibleDC(nullptr);
    const UINT messages[] = {WM_CTLCOLOREDIT, WM_CTLCOLORLISTBOX, WM_CTLCOLORBTN, WM_CTLCOLORDLG,
                             WM_CTLCOLORSTATIC, WM_CTLCOLORSCROLLBAR, WM_CTLCOLORMSGBOX};
    // While light, no message is answered and the brush pointer is left untouched, so the caller
    // can go on with the default handling.
    ApplyAppDarkMode(false);
    for (UINT m : messages) {
        HBRUSH brush = nullptr;
        EXPECT_FALSE(DarkCtlColor(m, dc, &brush)) << m;
        EXPECT_EQ(brush, nullptr);
    }
    theme.Use(L"Dark");
    ApplyAppDarkMode(true);
    const Theme& t = CurrentTheme();
    // Filled in after the dark mode was applied, because the brushes compared are the ones made
    // for that theme. Edits and lists take the input colours, the other handled messages those of
    // the window.
    struct Case {
        UINT message;
        bool handled;
        COLORREF text, back;
        HBRUSH brush;
    } cases[] = {
        {WM_CTLCOLOREDIT, true, t.InputText, t.InputBack, InputBrush()},
        {WM_CTLCOLORLISTBOX, true, t.InputText, t.InputBack, InputBrush()},
        {WM_CTLCOLORBTN, true, t.WindowText, t.WindowBack, WindowBrush()},
        {WM_CTLCOLORDLG, true, t.WindowText, t.WindowBack, WindowBrush()},
        {WM_CTLCOLORSTATIC, true, t.WindowText, t.WindowBack, WindowBrush()},
        {WM_CTLCOLORSCROLLBAR, false, 0, 0, nullptr},
        {WM_CTLCOLORMSGBOX, false, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        // Colours that differ from the theme's, so a match afterwards can only come from the call.
        SetTextColor(dc, RGB(1, 2, 3));
        SetBkColor(dc, RGB(4, 5, 6));
        HBRUSH brush = nullptr;
        EXPECT_EQ(DarkCtlColor(c.message, dc, &brush), c.handled) << c.message;
        EXPECT_EQ(brush, c.brush) << c.message;
        if (c.handled) {
            EXPECT_EQ(GetTextColor(dc), c.text) << c.message;
            EXPECT_EQ(GetBkColor(dc), c.back) << c.message;
            EXPECT_EQ(BrushColor(brush), c.back) << c.message;
        }
    }
    DeleteDC(dc);
}

// Check boxes, radio buttons and group boxes are painted in the theme's colours while dark.
TEST_F(DarkModeTest, DarkButtonsPaintTheThemeColours) {
    Window w;
    theme.Use(L"Dark");
    ApplyAppDarkMode(true);
    const Theme& t = CurrentTheme();
    HWND check = w.Child(L"Button", BS_AUTOCHECKBOX, L"Check me", 160, 24);
    HWND radio = w.Child(L"Button", BS_AUTORADIOBUTTON, L"Radio", 160, 24);
    HWND group = w.Child(L"Button", BS_GROUPBOX, L"Group", 200, 80);
    for (HWND b : {check, radio, group}) ThemeControl(b, true);
    // Checked, so that the mark is drawn in the box as well.
    SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);

    Canvas canvas(200, 80);
    // Blackens the canvas before each control, so nothing painted for the control before can
    // satisfy a check.
    auto render = [&](HWND b) {
        RECT all{0, 0, 200, 80};
        FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ASSERT_TRUE(PrintWindow(b, canvas.dc, PW_CLIENTONLY));
    };
    render(check);
    if (const char* dir = getenv("ORVANE_SHOT_DIR")) canvas.SaveBmp(ToWide(dir) + L"\\dark-checkbox.bmp");
    EXPECT_EQ(canvas.Pixel(150, 2), t.WindowBack);
    EXPECT_GT(canvas.Count(t.WindowText, RECT{18, 0, 160, 24}, 40), 5) << "text right of the box";
    // The box is 13 high and centred in 24: (24 - 13) / 2 = 5. The area inside it runs from 1 to
    // 12 across and 6 to 17 down, 121 pixels, of which fewer than 60 may be plain background.
    int boxTop = (24 - 13) / 2;
    EXPECT_LT(canvas.Count(t.WindowBack, RECT{1, boxTop + 1, 12, boxTop + 12}), 60) << "the box is drawn";

    render(radio);
    EXPECT_EQ(canvas.Pixel(150, 2), t.WindowBack);
    EXPECT_GT(canvas.Count(t.WindowText, RECT{18, 0, 160, 24}, 40), 5);

    render(group);
    if (const char* dir = getenv("ORVANE_SHOT_DIR")) canvas.SaveBmp(ToWide(dir) + L"\\dark-groupbox.bmp");
    // The group is 200 by 80, so x 0, x 199 and y 79 are its outermost left, right and bottom
    // pixels.
    EXPECT_EQ(canvas.Pixel(0, 50), t.Border) << "frame";
    EXPECT_EQ(canvas.Pixel(199, 50), t.Border);
    EXPECT_EQ(canvas.Pixel(100, 79), t.Border);
    EXPECT_EQ(canvas.Pixel(100, 40), t.WindowBack) << "inside";
    EXPECT_GT(canvas.Count(t.WindowText, RECT{10, 0, 60, 16}, 40), 5) << "caption";

    EnableWindow(check, FALSE);
    render(check);
    EXPECT_GT(canvas.Count(t.DimText, RECT{18, 0, 160, 24}, 40), 5) << "disabled text is dim";
    // Dim text has to replace the normal text, not be drawn over it.
    EXPECT_EQ(canvas.Count(t.WindowText, RECT{18, 0, 160, 24}, 20), 0);

    // The real paint message goes through the same drawing.
    InvalidateRect(group, nullptr, TRUE);
    // Sends the paint message at once, so the pixel read next is already drawn.
    UpdateWindow(group);
    HDC dc = GetDC(group);
    EXPECT_EQ(GetPixel(dc, 0, 50), t.Border);
    ReleaseDC(group, dc);

    // Back to light: the subclass stays but leaves the painting to the control.
    theme.Use(L"Light");
    ApplyAppDarkMode(false);
    for (HWND b : {check, radio, group}) ThemeControl(b, false);
    render(group);
    // The dark colours are written as numbers because the light theme is the current one by now.
    EXPECT_NE(canvas.Pixel(0, 50), RGB(0x38, 0x38, 0x38));
    EXPECT_NE(canvas.Pixel(100, 40), RGB(0x20, 0x20, 0x20));
    EXPECT_TRUE(HasDarkSubclass(group));
    // Destroying the control removes the subclass without trouble.
    DestroyWindow(check);
}

// The menu-bar records as the system lays them out on 64-bit Windows.
struct MenuBarRecords {
    // Aligned for the handles inside. The furthest value put in is the int at 88, which ends at 92
    // and so fits the 96 bytes.
    alignas(8) unsigned char bytes[96] = {};
    template <typename T>
    void Put(size_t offset, T value) {
        // Copied as bytes, which is allowed at any offset and for any plain type.
        memcpy(bytes + offset, &value, sizeof(value));
    }
    template <typename T>
    T Get(size_t offset) const {
        T value;
        memcpy(&value, bytes + offset, sizeof(value));
        return value;
    }
    // Points into this record, which has to live through the call; the measuring message also
    // writes its new width back through it.
    LPARAM Param() { return reinterpret_cast<LPARAM>(bytes); }
};

TEST_F(DarkModeTest, MenuBarMessagesPaintTheThemeColours) {
    // One item for each way of drawing: plain, greyed, and right-justified, which makes the third
    // the mode item.
    HMENU menu = CreateMenu();
    AppendMenuW(menu, MF_STRING, 1, L"&File");
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 2, L"&Edit");
    AppendMenuW(menu, MF_STRING | MFT_RIGHTJUSTIFY, 3, L"Simple");
    // The window owns the menu from here on and destroys it with itself.
    Window w(menu);
    Canvas canvas(120, 30);
    auto draw = [&](int position, UINT state) {
        RECT all{0, 0, 120, 30};
        FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        MenuBarRecords r;
        // State at 16 and rectangle at 40 are the places these have in a 64-bit DRAWITEMSTRUCT;
        // the menu, the device context and the item's position come after that structure.
        r.Put<UINT>(16, state);
        r.Put<RECT>(40, RECT{10, 2, 110, 28});
        r.Put<HMENU>(64, menu);
        r.Put<HDC>(72, canvas.dc);
        r.Put<int>(88, position);
        LRESULT result = 0;
        EXPECT_TRUE(DarkMenuBarMessage(w.hwnd, 0x92, 0, r.Param(), &result));
        EXPECT_EQ(result, 1);
    };
    for (const wchar_t* name : {L"Light", L"Dark"}) {
        SCOPED_TRACE(testing::Message() << ToUtf8(name));
        theme.Use(name);
        const Theme& t = CurrentTheme();
        // A hot mode item is blended towards white in the dark theme and towards black in the
        // light one, so it stands out in both.
        COLORREF towards = t.dark ? RGB(255, 255, 255) : RGB(0, 0, 0);
        draw(0, 0);
        // The item begins at (10, 2), so (11, 3) is just inside it and (9, 3) just outside.
        EXPECT_EQ(canvas.Pixel(11, 3), t.MenuBarBack);
        EXPECT_EQ(canvas.Pixel(9, 3), RGB(0, 0, 0)) << "only the item is painted";
        EXPECT_GT(canvas.Count(t.MenuBarText, RECT{10, 2, 110, 28}, 40), 5);
        draw(0, ODS_HOTLIGHT);
        EXPECT_EQ(canvas.Pixel(11, 3), t.MenuBarHot);
        draw(0, ODS_SELECTED);
        EXPECT_EQ(canvas.Pixel(11, 3), t.MenuBarHot);
        draw(1, ODS_GRAYED);
        EXPECT_GT(canvas.Count(t.DimText, RECT{10, 2, 110, 28}, 40), 5);
        EXPECT_EQ(canvas.Count(t.MenuBarText, RECT{10, 2, 110, 28}, 10), 0);

        // The mode item: an accent pill 3 in from the item, with " ▾" after its text.
        draw(2, 0);
        // The item spans 10 to 110 and 2 to 28; 3 in from each side leaves 13 to 107 and 5 to 25
        // for the pill. So (11, 3) lies in the margin and keeps the bar's colour, while (24, 15)
        // is on the pill.
        EXPECT_EQ(canvas.Pixel(11, 3), t.MenuBarBack);
        EXPECT_EQ(canvas.Pixel(13 + 11, 15), t.Accent);
        EXPECT_GT(canvas.Count(t.AccentText, RECT{13, 5, 107, 25}, 40), 5);
        draw(2, ODS_HOTLIGHT);
        EXPECT_EQ(canvas.Pixel(13 + 11, 15), BlendColor(t.Accent, towards, 15));
    }
    if (const char* dir = getenv("ORVANE_SHOT_DIR")) canvas.SaveBmp(ToWide(dir) + L"\\menubar-item.bmp");

    // Measuring: only the mode item grows, by the width of " ▾" in the menu font.
    HFONT font = MenuBarFont(96);
    HDC dc = GetDC(w.hwnd);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE suffix{};
    GetTextExtentPoint32W(dc, L" \x25BE", 2, &suffix);
    // The font is taken out of the device context before it is deleted, as a selected font must
    // not be.
    SelectObject(dc, old);
    ReleaseDC(w.hwnd, dc);
    DeleteObject(font);
    ASSERT_GT(suffix.cx, 0);
    for (int position : {0, 2}) {
        MenuBarRecords r;
        // The width at 12 is where a 64-bit MEASUREITEMSTRUCT has it. It starts at 40; were the
        // suffix 13 wide, the mode item would end at 53 and the first item stay at 40.
        r.Put<UINT>(12, 40);
        r.Put<HMENU>(32, menu);
        r.Put<int>(56, position);
        // A value the handler has to overwrite, so a result it forgot to set would show.
        LRESULT result = -5;
        EXPECT_TRUE(DarkMenuBarMessage(w.hwnd, 0x94, 0, r.Param(), &result));
        EXPECT_EQ(result, DefWindowProcW(w.hwnd, 0x94, 0, r.Param()));
        EXPECT_EQ(r.Get<UINT>(12), position == 2 ? 40u + suffix.cx : 40u) << position;
    }

    // The bar's background, in window coordinates on the record's device context.
    MENUBARINFO bar{};
    bar.cbSize = sizeof(bar);
    // The bar's rectangle comes in screen coordinates; taking off the window's left and top turns
    // it into the window coordinates the handler paints in.
    ASSERT_TRUE(GetMenuBarInfo(w.hwnd, OBJID_MENU, 0, &bar));
    RECT frame;
    GetWindowRect(w.hwnd, &frame);
    Canvas whole(frame.right - frame.left, frame.bottom - frame.top);
    MenuBarRecords paint;
    paint.Put<HMENU>(0, menu);
    paint.Put<HDC>(8, whole.dc);
    LRESULT result = 0;
    EXPECT_TRUE(DarkMenuBarMessage(w.hwnd, 0x91, 0, paint.Param(), &result));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(whole.Pixel(bar.rcBar.left - frame.left + 2, bar.rcBar.top - frame.top + 2), CurrentTheme().MenuBarBack);
    // Two pixels below the bar the canvas still has its magenta, a colour no theme part painted
    // there.
    EXPECT_EQ(whole.Pixel(bar.rcBar.left - frame.left + 2, bar.rcBar.bottom - frame.top + 2), RGB(0xFF, 0x00, 0xFF))
        << "nothing below the bar";

    // Non-client painting: left alone in a light theme, handled with the default result in a dark one.
    theme.Use(L"Light");
    EXPECT_FALSE(DarkMenuBarMessage(w.hwnd, WM_NCACTIVATE, TRUE, 0, &result));
    EXPECT_FALSE(DarkMenuBarMessage(w.hwnd, WM_NCPAINT, 1, 0, &result));
    theme.Use(L"Dark");
    EXPECT_TRUE(DarkMenuBarMessage(w.hwnd, WM_NCPAINT, 1, 0, &result));
    // A window without a menu: the message is still handled in the dark theme, and the TRUE is
    // what default handling answers.
    Window plain;
    result = -5;
    EXPECT_TRUE(DarkMenuBarMessage(plain.hwnd, WM_NCACTIVATE, TRUE, 0, &result));
    EXPECT_EQ(result, TRUE);
    // Any other message is not the menu bar's.
    EXPECT_FALSE(DarkMenuBarMessage(w.hwnd, WM_PAINT, 0, 0, &result));
    // Lies between the handled messages 0x92 and 0x94 but is not taken, so the handler picks
    // single messages and not a range.
    EXPECT_FALSE(DarkMenuBarMessage(w.hwnd, 0x93, 0, 0, &result));
}

TEST_F(DarkModeTest, MenuBarFontFollowsTheDpi) {
    HFONT small = MenuBarFont(96), large = MenuBarFont(144);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    LOGFONTW a{}, b{};
    GetObjectW(small, sizeof(a), &a);
    GetObjectW(large, sizeof(b), &b);
    // Heights are compared without their sign, as a LOGFONT height is negative when it means the
    // character height.
    EXPECT_GT(std::abs(b.lfHeight), std::abs(a.lfHeight));
    // The caller owns each font it is given and deletes it.
    DeleteObject(small);
    DeleteObject(large);
}
