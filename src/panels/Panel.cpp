/*
 * Ties a Panel object to its child window and answers the messages that panels have in common.
 * MakeWindow passes the object to the window procedure, which keeps it in the window's user data
 * and hands later messages to HandleMessage; sizes, notifications and commands go on from there to
 * the panel's Layout, OnNotify and OnCommand. The kind number indexes both the name table and the
 * maker table, so one range check guards both. These tables, the test factory and the control
 * brush are process-wide and have no lock.
 */
#include "panels/Panel.h"

#include <scintilla/Scintilla.h>

#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"

namespace {

constexpr wchar_t kPanelClass[] = L"OrvanePanel";

struct KindRow {
    const wchar_t* title;
    const wchar_t* label;
};
// Indexed directly by PanelKind, so the rows must keep the order of the enum's values: kind 8
// reads the ninth row, Output. The strings are English keys, translated by Tr at each call.
constexpr KindRow kKinds[kPanelKindCount] = {
    {L"Folder Workspace", L"Folder"},     {L"Project", L"Project"},
    {L"Function List", L"Functions"},     {L"Text Clips", L"Clips"},
    {L"Clipboard History", L"Clipboard"}, {L"Character Map", L"Characters"},
    {L"Document Map", L"Map"},            {L"Find Results", L"Find Results"},
    {L"Output", L"Output"},               {L"Lua Console", L"Lua Console"},
    {L"Terminal", L"Terminal"},           {L"Server Files", L"Servers"},
};

bool ValidKind(int kind) { return kind >= 0 && kind < kPanelKindCount; }

LRESULT CALLBACK PanelWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The object is linked here, not after CreateWindowExW returns, because HandleMessage needs
    // hwnd for messages sent during creation. A message that comes before this one finds no
    // pointer and takes the default path.
    if (message == WM_NCCREATE) {
        auto* panel = static_cast<Panel*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        if (panel) {
            panel->hwnd = window;
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(panel));
        }
    }
    auto* panel = reinterpret_cast<Panel*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!panel) return DefWindowProcW(window, message, wParam, lParam);
    const LRESULT result = panel->HandleMessage(message, wParam, lParam);
    // This is the last message a window gets. The link is cut after HandleMessage, which still
    // passes hwnd to the default procedure.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        panel->hwnd = nullptr;
    }
    return result;
}

// The answer of a control-colour message: text and background colours set, the shared brush.
LRESULT ControlColours(WPARAM dcParam, COLORREF text, COLORREF back) {
    HDC dc = reinterpret_cast<HDC>(dcParam);
    SetTextColor(dc, text);
    SetBkColor(dc, back);
    return reinterpret_cast<LRESULT>(PanelControlBrush(back));
}

}  // namespace

Panel::~Panel() {
    if (hwnd && IsWindow(hwnd)) {
        // The derived part of the object is already gone here. Clearing the pointer first sends
        // the messages of DestroyWindow to the default procedure instead of into a half-destroyed
        // object.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        DestroyWindow(hwnd);
    }
}

int PanelRegionOf(int kind) {
    if (kind == kPanelDocumentMap) return 1;
    // Relies on Find Results to Terminal being consecutive, 7 to 10. Server Files, 11, lies past
    // them and falls through to the left region.
    if (kind >= kPanelFindResults && kind <= kPanelTerminal) return 2;
    return 0;
}

UiMode PanelLowestMode(int kind) {
    switch (kind) {
        case kPanelProject:
        case kPanelClips:
        case kPanelClipboard:
        case kPanelCharMap:
        case kPanelLuaConsole: return UiMode::Expert;
        default: return UiMode::Advanced;
    }
}

const wchar_t* PanelTabLabel(int kind) { return ValidKind(kind) ? Tr(kKinds[kind].label) : L""; }
const wchar_t* PanelTitle(int kind) { return ValidKind(kind) ? Tr(kKinds[kind].title) : L""; }

namespace {
PanelFactory g_factory = nullptr;
PanelMaker g_makers[kPanelKindCount] = {};
}  // namespace

void SetPanelMaker(int kind, PanelMaker maker) {
    if (ValidKind(kind)) g_makers[kind] = maker;
}

std::unique_ptr<Panel> CreatePanel(int kind) {
    if (!ValidKind(kind)) return nullptr;
    if (g_factory) return g_factory(kind);
    return g_makers[kind] ? g_makers[kind]() : nullptr;
}

void SetPanelFactoryForTests(PanelFactory factory) { g_factory = factory; }

int TrackPanelMenu(HWND owner, POINT screen, std::initializer_list<PanelMenuItem> items) {
    HMENU menu = CreatePopupMenu();
    for (const PanelMenuItem& item : items) {
        if (item.id == 0) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        else AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(item.id), Tr(item.label));
    }
    // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND to the
    // owner. A dismissed menu gives 0, which is why 0 can serve as the separator's id.
    const int id =
        static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, owner, nullptr));
    DestroyMenu(menu);
    return id;
}

HBRUSH PanelControlBrush(COLORREF color) {
    static HBRUSH brush = nullptr;
    static COLORREF brushColor = kNoColor;
    // A colour other than the last one replaces the brush, so a caller must neither delete the
    // handle nor keep it past its own answer.
    if (!brush || color != brushColor) {
        HBRUSH old = brush;
        brush = CreateSolidBrush(color);
        brushColor = color;
        if (old) DeleteObject(old);
    }
    return brush;
}

bool Panel::MakeWindow(HWND parent) {
    RegisterPanelClass(kPanelClass, PanelWindowProc);
    // Made without WS_VISIBLE and at zero size; showing and placing it is left to the host.
    // WS_EX_CONTROLPARENT lets dialog-style Tab navigation reach the controls inside.
    hwnd = CreateWindowExW(WS_EX_CONTROLPARENT, kPanelClass, Title(), WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                           0, 0, 0, 0, parent, nullptr, GetModuleHandleW(nullptr), this);
    return hwnd != nullptr;
}

void RegisterPanelClass(const wchar_t* name, WNDPROC procedure) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW existing{sizeof(existing)};
    if (GetClassInfoExW(instance, name, &existing)) return;
    WNDCLASSEXW wc{sizeof(wc)};
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
}

int Panel::Dpi() const {
    const UINT dpi = hwnd ? GetDpiForWindow(hwnd) : GetDpiForSystem();
    return dpi ? static_cast<int>(dpi) : 96;
}

void Panel::Relayout() {
    if (!hwnd) return;
    RECT client{};
    GetClientRect(hwnd, &client);
    Layout(client.right, client.bottom);
}

void Panel::DpiChanged(int dpi) {
    if (!hwnd) return;
    HFONT font = UiFont(static_cast<UINT>(dpi));
    // A child that answers WM_GETFONT with 0 was never given a font, so it is passed over and
    // keeps its own look.
    for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (SendMessageW(child, WM_GETFONT, 0, 0)) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    Relayout();
}

LRESULT Panel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE: Layout(LOWORD(lParam), HIWORD(lParam)); return 0;
        case WM_ERASEBKGND: {
            RECT client{};
            GetClientRect(hwnd, &client);
            // The stock DC brush takes its colour from the DC, so nothing is created or deleted
            // per erase and a new theme shows at the next one.
            SetDCBrushColor(reinterpret_cast<HDC>(wParam), CurrentTheme().PanelBack);
            FillRect(reinterpret_cast<HDC>(wParam), &client, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
            return 1;
        }
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            // Caught before OnNotify, so a panel that overrides only OnNotify does not see this
            // code.
            if (header->code == SCN_STYLENEEDED) {
                // A panel styles the lines of its views as it writes them: what a view asks to have
                // styled (lines below new ones put above them) keeps the styles it has. Left unanswered,
                // the control would ask again in its idle time for ever.
                SendMessageW(header->hwndFrom, SCI_STARTSTYLING,
                             static_cast<WPARAM>(reinterpret_cast<SCNotification*>(lParam)->position), 0);
                return 0;
            }
            return OnNotify(header);
        }
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return 0;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX: {
            const Theme& theme = CurrentTheme();
            return ControlColours(wParam, theme.InputText, theme.InputBack);
        }
        // Read-only and disabled edit controls send this message too, so they appear in panel
        // colours rather than input colours.
        case WM_CTLCOLORSTATIC: {
            const Theme& theme = CurrentTheme();
            return ControlColours(wParam, theme.PanelText, theme.PanelBack);
        }
        case WM_CTLCOLORBTN: {
            const Theme& theme = CurrentTheme();
            return ControlColours(wParam, theme.InputText, theme.PanelBack);
        }
        // The message carries no DPI, so the window is asked for the one it now has.
        case WM_DPICHANGED_AFTERPARENT: DpiChanged(Dpi()); return 0;
        default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

bool PlainKeyIn(const MSG& msg, HWND control, std::initializer_list<UINT> keys) {
    if (!control || msg.hwnd != control || msg.message != WM_KEYDOWN) return false;
    // GetKeyState is negative while a key is held down.
    if (GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
    for (UINT key : keys)
        if (msg.wParam == key) return true;
    return false;
}
