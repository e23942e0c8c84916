#include "base/HeldInput.h"

#include <cstring>
#include <deque>
#include <utility>

namespace held {
namespace {

// Past this many kept messages (about a minute of steady typing) the rest is dropped, with the beep.
constexpr size_t kKeptMost = 4096;

struct KeptMessage {
    MSG msg;
    BYTE keys[256];
};

std::deque<KeptMessage> g_kept;
int g_works = 0;
int g_answering = 0;
uint64_t g_stops = 0;
uint64_t g_closes = 0;
bool g_carrying = false;
bool g_overflowTold = false;
void (*g_beepForTests)(unsigned) = nullptr;

void Beep() {
    if (g_beepForTests) {
        g_beepForTests(MB_ICONWARNING);
    } else {
        MessageBeep(MB_ICONWARNING);
    }
}

bool IsKey(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

bool IsMouse(UINT message) {
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK) || message == WM_NCMOUSEHOVER ||
           message == WM_NCMOUSELEAVE || message == WM_MOUSEHOVER || message == WM_MOUSELEAVE;
}

// A press or release of a mouse button inside a window: a click, carried out after the work where it
// was made. Moves, the wheel and the frame's own parts (caption, borders, menu bar) are not.
bool IsClick(UINT message) {
    switch (message) {
        case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK:
        case WM_XBUTTONDOWN: case WM_XBUTTONUP: case WM_XBUTTONDBLCLK: return true;
        default: return false;
    }
}

bool Inside(HWND own, HWND window) { return own && window && (window == own || IsChild(own, window)); }

}  // namespace

Work::Work() : stopsAtStart_(g_stops), closesAtStart_(g_closes) { ++g_works; }
Work::~Work() {
    if (--g_works == 0) g_overflowTold = false;
}
bool Work::StopAsked() const { return g_stops != stopsAtStart_; }
bool Work::CloseAsked() const { return g_closes != closesAtStart_; }

bool Busy() { return g_works > 0; }

bool FromOutside() { return g_answering > 0; }
Answering::Answering() { ++g_answering; }
Answering::~Answering() { --g_answering; }

void AskStop(bool closing) {
    ++g_stops;
    if (closing) ++g_closes;
}

uint64_t Stops() { return g_stops; }
uint64_t Closes() { return g_closes; }

void Keep(const MSG& msg) {
    if (g_kept.size() >= kKeptMost) {
        if (!g_overflowTold) Beep();
        g_overflowTold = true;
        return;
    }
    KeptMessage& kept = g_kept.emplace_back();
    kept.msg = msg;
    if (!GetKeyboardState(kept.keys)) std::memset(kept.keys, 0, sizeof(kept.keys));
}

void KeepCommand(HWND window, int id) {
    MSG msg{};
    msg.hwnd = window;
    msg.message = WM_COMMAND;
    msg.wParam = static_cast<WPARAM>(id);
    Keep(msg);
}

bool Any() { return !g_kept.empty(); }

Taken Take(const MSG& msg, HWND own, HWND focusBefore) {
    const UINT message = msg.message;
    const bool mine = Inside(own, msg.hwnd);
    if (message == WM_QUIT) {
        AskStop(true);
        Keep(msg);
        return Taken::Kept;
    }
    if (IsKey(message)) {
        if (msg.wParam == VK_ESCAPE && (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR)) {
            if (message == WM_KEYDOWN) AskStop(false);
            return Taken::Gone;
        }
        if (message == WM_SYSKEYDOWN && msg.wParam == VK_F4) AskStop(true);
        MSG kept = msg;
        // Typed while the progress dialog had the focus: meant for the window that had it before.
        if (mine) kept.hwnd = focusBefore;
        Keep(kept);
        return Taken::Kept;
    }
    if (IsMouse(message)) {
        if (mine) return Taken::Pass;
        if (message == WM_NCLBUTTONDOWN && msg.wParam == HTCLOSE && msg.hwnd) {
            // The close box: carried out as the close it is.
            AskStop(true);
            MSG close{};
            close.hwnd = GetAncestor(msg.hwnd, GA_ROOT);
            close.message = WM_SYSCOMMAND;
            close.wParam = SC_CLOSE;
            Keep(close);
            return Taken::Kept;
        }
        if (!IsClick(message)) return Taken::Gone;
        Keep(msg);
        return Taken::Kept;
    }
    if (mine || !msg.hwnd) return Taken::Pass;
    switch (message) {
        case WM_CLOSE: AskStop(true); break;
        case WM_SYSCOMMAND:
            if ((msg.wParam & 0xFFF0) == SC_CLOSE) AskStop(true);
            break;
        case WM_COMMAND:
        case WM_DROPFILES: break;
        default: return Taken::Pass;
    }
    Keep(msg);
    return Taken::Kept;
}

void TakeKeys() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE | PM_QS_INPUT | PM_QS_POSTMESSAGE)) Take(msg);
}

void CarryOut(void (*run)(MSG& msg)) {
    if (g_carrying || Busy()) return;
    g_carrying = true;
    bool dropped = false;
    while (!g_kept.empty() && !Busy()) {
        KeptMessage kept = std::move(g_kept.front());
        g_kept.pop_front();
        MSG msg = kept.msg;
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            continue;
        }
        if (!msg.hwnd || !IsWindow(msg.hwnd)) {
            dropped = true;
            continue;
        }
        BYTE before[256];
        const bool hadState = GetKeyboardState(before) != FALSE;
        SetKeyboardState(kept.keys);
        run(msg);
        // The characters the key became (posted by its translation) come before the next message.
        MSG typed;
        for (UINT first : {UINT{WM_CHAR}, UINT{WM_SYSCHAR}})
            while (IsWindow(msg.hwnd) && PeekMessageW(&typed, msg.hwnd, first, first + 1, PM_REMOVE)) run(typed);
        // Put back unless something since (a dialog's loop reading the keyboard) moved it on.
        BYTE after[256];
        if (hadState && GetKeyboardState(after) && std::memcmp(after, kept.keys, sizeof(after)) == 0)
            SetKeyboardState(before);
    }
    g_carrying = false;
    if (dropped) Beep();
}

void SetBeepForTests(void (*beep)(unsigned type)) { g_beepForTests = beep; }

}  // namespace held
