/*
 * Puts a bar with a text and two buttons at the top of a window while an update is pending. The
 * window's layout calls TakeRoom, which reads the shared PendingUpdate and UpdateBarDismissed,
 * creates the bar when first needed, places it by UpdateBarGeometry and shortens the area left for
 * the rest. UpdateBarProc finds its part through the window's user data, paints the bar and turns
 * clicks into the update dialog or a dismissal. UpdateBarKeys handles Tab, Enter and Escape on the
 * buttons.
 */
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
#include "shell/CommandTable.h"
#include "shell/Features.h"

namespace update {

namespace {

constexpr int kLabelId = 100, kActionId = 101, kNotNowId = 102;

// Brushes are kept by colour for the whole run and shared by all bars, so callers must not delete
// them. A brush that could not be made stays null in the map and is tried again at the next call.
HBRUSH BrushOf(COLORREF colour) {
    static std::map<COLORREF, HBRUSH> brushes;
    HBRUSH& brush = brushes[colour];
    if (!brush) brush = CreateSolidBrush(colour);
    return brush;
}

// The updates in one window: the update bar at its top while a newer version is pending, and Help > Check
// for Updates run from it.
class UpdatesPart final : public WindowPart {
public:
    explicit UpdatesPart(WindowHost& window) : window_(window) {}
    ~UpdatesPart() override { DropBar(); }

    HWND hwnd = nullptr;
    HWND label = nullptr;
    HWND action = nullptr;
    HWND notNow = nullptr;

    WindowHost& Window() { return window_; }

    void SetFonts() const {
        const UINT dpi = hwnd ? GetDpiForWindow(hwnd) : 0;
        HFONT font = UiFont(dpi ? dpi : 96);
        for (HWND child : {label, action, notNow})
            if (child) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }

    // A closing window drops its bar, and its last layouts (taking its menu away resizes it) make none.
    void WindowClosing() override { DropBar(); }

    bool Run(int id) override {
        if (id != cmd::HelpCheckForUpdates) return false;
        ext::CheckForUpdates(&window_);
        return true;
    }

    // Shows, hides or places the bar, taking its part off the top of the area.
    void TakeRoom(Band band, int pane, RECT& area) override {
        // Other bands and panes leave `area` as it is, so the bar takes its room only once.
        if (band != Band::kAboveRegions || pane != -1) return;
        if (!PendingUpdate || UpdateBarDismissed || window_.DistractionFree()) {
            // The bar is hidden but kept for later, and as `area` is unchanged its room goes back
            // to the rest of the window.
            if (hwnd) ShowWindow(hwnd, SW_HIDE);
            return;
        }
        if (window_.Closing() && !hwnd) return;
        if (!MakeBar()) return;
        SetWindowTextW(label, UpdateBarText(PendingUpdate->version).c_str());
        UINT dpi = GetDpiForWindow(hwnd);
        if (!dpi) dpi = GetDpiForSystem();
        if (!dpi) dpi = 96;
        FontDc dc(hwnd, UiFont(dpi));
        RECT measure{0, 0, 100, 0};
        // Only the height is used: measuring one letter gives the height of a text line in the
        // bar's font.
        DrawTextW(dc.Dc(), L"X", 1, &measure, DT_CALCRECT | DT_WORDBREAK);
        const int width = area.right - area.left;
        const UpdateBarPlaces places = UpdateBarGeometry(width, static_cast<int>(dpi), measure.bottom - measure.top,
                                                         dc.TextWidth(action), dc.TextWidth(notNow));
        auto place = [](HWND child, const RECT& r) {
            MoveWindow(child, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
        };
        // The moves pass FALSE for repainting; the one RedrawWindow below covers the bar and its
        // children together.
        MoveWindow(hwnd, area.left, area.top, width, places.height, FALSE);
        place(label, places.label);
        place(action, places.action);
        place(notNow, places.notNow);
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        // Shows the bar without activating it, so the user's typing is not interrupted.
        ShowWindow(hwnd, SW_SHOWNA);
        // What is laid out after this starts below the bar.
        area.top += places.height;
    }

    void ThemeChanged() override {
        if (!hwnd) return;
        EnumChildWindows(hwnd, ThemeChildProc, CurrentTheme().dark ? 1 : 0);
        RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
    }

private:
    bool MakeBar();
    // The user data is cleared first, so that messages arriving during DestroyWindow go to
    // DefWindowProcW and not to a part that may be in its destructor. IsWindow covers a bar that
    // was already destroyed along with its parent. The children go with the bar, so all four
    // handles are cleared; calling this again does nothing.
    void DropBar() {
        if (!hwnd) return;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
        hwnd = label = action = notNow = nullptr;
    }

    WindowHost& window_;
};

constexpr char kFeature[] = "updates";

UpdatesPart* PartOf(WindowHost* window) { return PartNamed<UpdatesPart>(window, kFeature); }

LRESULT CALLBACK UpdateBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Stores the part that MakeBar passed as the creation parameter. Messages that come before
    // this or after DropBar find null and get the default handling.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(window, message, wParam, lParam);
    }
    auto* part = reinterpret_cast<UpdatesPart*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!part) return DefWindowProcW(window, message, wParam, lParam);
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
            // The border is the lowest pixel row, the one that UpdateBarGeometry adds to the
            // height. The rest was filled by WM_ERASEBKGND.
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
            // The control paints with this brush after the return, so it has to outlive the
            // message; the cache in BrushOf sees to that.
            return reinterpret_cast<LRESULT>(BrushOf(theme.WindowBack));
        }
        case WM_COMMAND:
            // Code 0 is a button click, and also what UpdateBarKeys sends for Enter.
            if (HIWORD(wParam) != 0) break;
            if (LOWORD(wParam) == kActionId && PendingUpdate) {
                // A copy, so the dialog's manifest survives a change of PendingUpdate during the
                // call.
                const Manifest pending = *PendingUpdate;
                ShowUpdateDialog(&part->Window(), pending);
                return 0;
            }
            if (LOWORD(wParam) == kNotNowId) {
                // The focus moves to the view first, because the dismissal can hide the button
                // that holds it.
                if (HWND view = part->Window().ActiveView().hwnd) SetFocus(view);
                DismissUpdateBar();
                return 0;
            }
            break;
        case WM_DPICHANGED_BEFOREPARENT:
        // Only the fonts change here; positions and sizes for the new DPI are worked out in
        // TakeRoom.
        case WM_DPICHANGED_AFTERPARENT: part->SetFonts(); return 0;
        default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool UpdatesPart::MakeBar() {
    if (hwnd) return true;
    // The static makes the registration run once for all windows. A failure shows up as a null
    // handle from CreateWindowExW below.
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
    // Created without WS_VISIBLE and with no size; TakeRoom places it before showing it.
    hwnd = CreateWindowExW(WS_EX_CONTROLPARENT, L"OrvaneUpdateBar", Tr(L"Update available"),
                           WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, window_.Window(), nullptr, module,
                           this);
    if (!hwnd) return false;
    label = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE | SS_ENDELLIPSIS | SS_NOPREFIX, 0, 0, 0, 0, hwnd,
                            reinterpret_cast<HMENU>(kLabelId), module, nullptr);
    // Chosen when the bar is made and not changed afterwards.
    const wchar_t* actionText = InstallKind() == kBySetup ? L"Update..." : L"Details...";
    action = CreateWindowExW(0, L"Button", Tr(actionText), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0,
                             0, hwnd, reinterpret_cast<HMENU>(kActionId), module, nullptr);
    notNow = CreateWindowExW(0, L"Button", Tr(L"Not Now"), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0,
                             0, hwnd, reinterpret_cast<HMENU>(kNotNowId), module, nullptr);
    SetFonts();
    EnumChildWindows(hwnd, ThemeChildProc, CurrentTheme().dark ? 1 : 0);
    return true;
}

}  // namespace

// Works from the right edge: Not Now, then the action button, and the label gets what is left. At
// 96 DPI with width 800, text height 16 and text widths 60 and 50, the buttons are 84 and 76 wide,
// the latter by the minimum. Not Now starts at 718, the action at 626, the label runs from 6 to
// 618 with its top at 11, and the height is 39. In a narrow window the label shrinks to nothing
// while the buttons keep their widths.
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

HWND UpdateBarLabel(WindowHost* window) {
    const UpdatesPart* part = PartOf(window);
    // Null also while the bar is hidden, whereas UpdateBarOf returns a hidden bar too.
    return part && part->hwnd && IsWindowVisible(part->hwnd) ? part->label : nullptr;
}

std::wstring UpdateBarText(const std::wstring& version) {
    return Format(L"Orvane {0} is available. You have {1}.", version, ThisVersion());
}

std::unique_ptr<WindowPart> MakeUpdatesPart(WindowHost& window) { return MakePart<UpdatesPart>(window); }

// True means that the key was used up here. Keys for windows other than the bar's two buttons, and
// other keys on them, give false.
bool UpdateBarKeys(const MSG& msg) {
    if (msg.message != WM_KEYDOWN) return false;
    for (WindowHost* window : host::Windows()) {
        HWND bar = ext::UpdateBarOf(window);
        if (!bar || GetParent(msg.hwnd) != bar) continue;
        HWND buttons[2] = {};
        int count = 0;
        // Collects the buttons by class, which skips the label. Should one be missing its entry
        // stays null, and that can't equal msg.hwnd, which has a parent here.
        for (HWND child = GetWindow(bar, GW_CHILD); child && count < 2; child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t cls[16] = {};
            GetClassNameW(child, cls, 16);
            if (EqualsNoCase(cls, L"Button")) buttons[count++] = child;
        }
        if (msg.hwnd != buttons[0] && msg.hwnd != buttons[1]) continue;
        switch (msg.wParam) {
            case VK_TAB:
                SendMessageW(bar, WM_CHANGEUISTATE, 0x10002, 0);
                // With two buttons, Tab and Shift+Tab both lead to the other one, so the focus
                // stays in the bar until Escape.
                if (HWND other = msg.hwnd == buttons[0] ? buttons[1] : buttons[0]) SetFocus(other);
                return true;
            case VK_RETURN:
                // Takes the same path as a click. The command may open the dialog or dismiss the
                // bar, so nothing here uses the bar afterwards.
                SendMessageW(bar, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(msg.hwnd)),
                             reinterpret_cast<LPARAM>(msg.hwnd));
                return true;
            // Escape only gives the focus back to the view; the bar is not dismissed.
            case VK_ESCAPE: SetFocus(window->ActiveView().hwnd); return true;
            default: return false;
        }
    }
    return false;
}

}  // namespace update

namespace ext {

HWND UpdateBarOf(WindowHost* window) {
    const update::UpdatesPart* part = update::PartOf(window);
    return part ? part->hwnd : nullptr;
}

}  // namespace ext
