#include "base/HeldInput.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <deque>
#include <iterator>
#include <utility>

namespace held {
namespace {

// Past this many kept presses (keys, clicks, wheel turns and commands: minutes of steady typing) further
// ones are dropped, each with its release, and the user is told. Releases do not count: the release of a
// kept press is always kept, so that no key comes back held down.
constexpr size_t kKeptPressesMost = 4096;
// What is kept in all at most (releases of keys held before the work, closes among it): memory stays
// bounded whatever comes.
constexpr size_t kKeptMost = 4 * kKeptPressesMost;

// The keys whose state gives a key or click its meaning: the modifiers, down or up, left and right
// apart (Right Alt is AltGr on many layouts), and the locks, on or off. The whole Shift, Ctrl and Alt
// follow their two sides.
constexpr BYTE kModifiers[] = {VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL, VK_LMENU, VK_RMENU, VK_LWIN, VK_RWIN};
constexpr BYTE kLocks[] = {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL};

// The keyboard a key or click was given in.
struct Keyboard {
    std::bitset<std::size(kModifiers)> down;
    std::bitset<std::size(kLocks)> on;
};

// Every event put back into the input carries this in its extra information, with its number in the
// low half: its messages are known again when they are taken.
constexpr ULONG_PTR kTagMask = 0xFFFFFFFF00000000ull;
constexpr ULONG_PTR kTag = 0x4F48454C00000000ull;

// The window that hears that the input put back was taken, so that what was kept after it follows.
constexpr wchar_t kSinkClass[] = L"OrvaneHeldInput";
constexpr UINT kMsgCarryOn = WM_APP + 0x4E1;
// Input put back that never shows up (it went to another program that came in front meanwhile) counts
// as taken after this long, looked at every kLandLookMs.
constexpr UINT_PTR kTimerLand = 1;
constexpr UINT kLandLookMs = 250;
constexpr uint64_t kLandMostMs = 1000;

struct KeptMessage {
    MSG msg;
    bool sessionEnd = false;
    bool press = false;  // counts against kKeptPressesMost
    Keyboard given;      // for input that goes back into the system's input
};

std::deque<KeptMessage> g_kept;
size_t g_keptPresses = 0;
// Keys and buttons whose press was dropped (or taken as the progress dialog's): their release goes too.
std::bitset<256> g_droppedDown;
// Input put back and taken again by work it started: it goes before what was kept after it, in order.
size_t g_front = 0;
// A put-back ended at a button's press: the next one makes the keys and buttons the user's own.
bool g_endPending = false;
// The user's own keyboard and pointer when the put-back began (the keys and buttons held, the locks
// on, where the pointer was), to be left as they were; and whether the put-back moved the pointer since.
std::array<bool, 256> g_userDown{}, g_userOn{};
POINT g_pointer{};
bool g_pointerKnown = false;
bool g_pointerMoved = false;
// Input put back into the system's input and not yet taken.
struct Flight {
    bool on = false;
    uint32_t first = 0;  // the numbers of its events
    uint32_t last = 0;   // the event whose taking ends it
    uint64_t began = 0;
} g_flight;
uint32_t g_nextEvent = 1;
HHOOK g_hook = nullptr;
HWND g_sink = nullptr;
void (*g_run)(MSG&) = nullptr;

// The work ended with input kept: the first of it to go back is typed where it was typed, whatever took
// the focus meanwhile (the progress dialog's owner, once it closed, or a window the work showed).
bool g_backToTyped = false;

int g_works = 0;
// Per thread: a thread that waits for its own worker (a kept file read off the window's thread) answers
// for itself, and the window's thread goes on running what it is given as given.
thread_local int t_answering = 0;
uint64_t g_stops = 0;
uint64_t g_closes = 0;
bool g_carrying = false;
void (*g_tellDropped)() = nullptr;
// Something the user gave was dropped and not told yet; told already in this round of work.
bool g_dropped = false;
bool g_droppedTold = false;
void (*g_beepForTests)(unsigned) = nullptr;

void Beep() {
    if (g_beepForTests) {
        g_beepForTests(MB_ICONWARNING);
    } else {
        MessageBeep(MB_ICONWARNING);
    }
}

bool IsKey(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

// The key messages a keyboard makes: the ones that can go back into the input.
bool IsTyped(UINT message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

bool IsMouse(UINT message) {
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK) || message == WM_NCMOUSEHOVER ||
           message == WM_NCMOUSELEAVE || message == WM_MOUSEHOVER || message == WM_MOUSELEAVE;
}

bool IsWheel(UINT message) { return message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL; }

// A press or release of a mouse button in a window (its point in the window's client coordinates).
bool IsClientClick(UINT message) {
    switch (message) {
        case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK:
        case WM_XBUTTONDOWN: case WM_XBUTTONUP: case WM_XBUTTONDBLCLK: return true;
        default: return false;
    }
}

// The same on a window's frame: its caption, menu bar, borders, scroll bars (a point on the screen).
bool IsFrameClick(UINT message) { return message >= WM_NCLBUTTONDOWN && message <= WM_NCXBUTTONDBLCLK; }

// A key with no repeat count came from a program that posted it, not from a keyboard: it is handed to
// the window with the focus rather than put back into the system's input.
bool PostedKey(const MSG& msg) { return IsTyped(msg.message) && (msg.lParam & 0xFFFF) == 0; }

// The key or mouse button that a key or click presses (down) or releases; 0 for any other message.
BYTE KeyOf(const MSG& msg, bool& down) {
    down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    if (IsTyped(msg.message)) return static_cast<BYTE>(msg.wParam);
    const UINT client = IsFrameClick(msg.message) ? msg.message - WM_NCLBUTTONDOWN + WM_LBUTTONDOWN : msg.message;
    switch (client) {
        case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: down = true; return VK_LBUTTON;
        case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: down = true; return VK_RBUTTON;
        case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: down = true; return VK_MBUTTON;
        case WM_XBUTTONDOWN: case WM_XBUTTONDBLCLK: down = true; [[fallthrough]];
        case WM_XBUTTONUP: return HIWORD(msg.wParam) == XBUTTON2 ? VK_XBUTTON2 : VK_XBUTTON1;
        case WM_LBUTTONUP: return VK_LBUTTON;
        case WM_RBUTTONUP: return VK_RBUTTON;
        case WM_MBUTTONUP: return VK_MBUTTON;
        default: return 0;
    }
}

// The key of a typed message as the keyboard has it: a modifier as its own side (the message names it
// whole, its scan code and extended bit tell the side), any other key as it is.
BYTE SideOf(const MSG& msg, bool& down) {
    const BYTE key = KeyOf(msg, down);
    if (!IsTyped(msg.message) || PostedKey(msg)) return key;
    const bool extended = (msg.lParam & (1 << 24)) != 0;
    switch (key) {
        case VK_SHIFT: return ((msg.lParam >> 16) & 0xFF) == 0x36 ? VK_RSHIFT : VK_LSHIFT;
        case VK_CONTROL: return extended ? VK_RCONTROL : VK_LCONTROL;
        case VK_MENU: return extended ? VK_RMENU : VK_LMENU;
        default: return key;
    }
}

// The whole modifier that a side's key makes up (0 for any other key).
BYTE WholeOf(BYTE key) {
    switch (key) {
        case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
        case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
        case VK_LMENU: case VK_RMENU: return VK_MENU;
        default: return 0;
    }
}

// A key held down, typed again by the keyboard's repeat.
bool Repeat(const MSG& msg) {
    return (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && (msg.lParam & (1 << 30)) != 0;
}

bool IsButton(BYTE key) {
    return key == VK_LBUTTON || key == VK_RBUTTON || key == VK_MBUTTON || key == VK_XBUTTON1 || key == VK_XBUTTON2;
}

bool IsModifier(BYTE key) {
    return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU ||
           std::find(std::begin(kModifiers), std::end(kModifiers), key) != std::end(kModifiers);
}

bool IsLock(BYTE key) { return std::find(std::begin(kLocks), std::end(kLocks), key) != std::end(kLocks); }

// The program's main window, whose close stops the work: a top-level window that no other window owns
// and that is not a tool window (a key typed with no window focused counts as typed there). A dialog or
// tool window closes after the work instead, as on a program that is idle.
bool InMainWindow(HWND window) {
    const HWND root = window ? GetAncestor(window, GA_ROOT) : nullptr;
    return !root || (!GetWindow(root, GW_OWNER) && !(GetWindowLongPtrW(root, GWL_EXSTYLE) & WS_EX_TOOLWINDOW));
}

bool GoesBackIntoInput(const MSG& msg) {
    if (IsTyped(msg.message)) return !PostedKey(msg);
    return IsClientClick(msg.message) || IsFrameClick(msg.message) || IsWheel(msg.message);
}

bool Inside(HWND own, HWND window) { return own && window && (window == own || IsChild(own, window)); }

uint64_t Now() { return GetTickCount64(); }

// The number of the event put back that the message being handled came from; 0 for any other.
uint32_t PutBackEvent(const MSG& msg) {
    if (!IsKey(msg.message) && !IsMouse(msg.message)) return 0;
    const auto extra = static_cast<ULONG_PTR>(GetMessageExtraInfo());
    return (extra & kTagMask) == kTag ? static_cast<uint32_t>(extra) : 0;
}

void Landed() {
    g_flight.on = false;
    if (g_sink) {
        KillTimer(g_sink, kTimerLand);
        if (!g_kept.empty() || g_endPending) PostMessageW(g_sink, kMsgCarryOn, 0, 0);
    }
}

// Sees each message as a loop takes it (the program's, a dialog's, a menu's): the last event put back
// being taken lets what was kept after it follow.
LRESULT CALLBACK SeeTaken(int code, WPARAM removed, LPARAM lParam) {
    if (code == HC_ACTION && removed == PM_REMOVE && g_flight.on &&
        PutBackEvent(*reinterpret_cast<const MSG*>(lParam)) == g_flight.last)
        Landed();
    return CallNextHookEx(nullptr, code, removed, lParam);
}

LRESULT CALLBACK SinkProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kMsgCarryOn) {
        if (g_run) CarryOut(g_run, g_tellDropped);
        return 0;
    }
    if (message == WM_TIMER && wParam == kTimerLand) {
        if (!g_flight.on) {
            KillTimer(window, kTimerLand);
        } else if (!Busy() && Now() - g_flight.began >= kLandMostMs) {
            Landed();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool MakeSink() {
    if (g_sink && IsWindow(g_sink)) return true;
    WNDCLASSW wc{};
    wc.lpfnWndProc = SinkProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kSinkClass;
    RegisterClassW(&wc);
    g_sink = CreateWindowExW(0, kSinkClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    if (!g_hook) g_hook = SetWindowsHookExW(WH_GETMESSAGE, SeeTaken, nullptr, GetCurrentThreadId());
    return g_sink && g_hook;
}

// A window of this thread is in front: what the system's input gets now comes here.
bool OursInFront() {
    const HWND front = GetForegroundWindow();
    return front && GetWindowThreadProcessId(front, nullptr) == GetCurrentThreadId();
}

constexpr DWORD kMoveFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;

// A move of the pointer to the point on the screen, at the time given (0: now).
INPUT MoveTo(POINT at, DWORD time = 0) {
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = std::max(2, GetSystemMetrics(SM_CXVIRTUALSCREEN));
    const int height = std::max(2, GetSystemMetrics(SM_CYVIRTUALSCREEN));
    // Rounded up, so that mapping it back to pixels (which rounds down) gives the point again.
    auto scale = [](int offset, int size) {
        return static_cast<LONG>((static_cast<int64_t>(std::clamp(offset, 0, size - 1)) * 65535 + size - 2) / (size - 1));
    };
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = scale(at.x - left, width);
    input.mi.dy = scale(at.y - top, height);
    input.mi.dwFlags = kMoveFlags;
    input.mi.time = time;
    return input;
}

// A press or release of the key as a keyboard gives it: a modifier as its own side, with the scan code
// and the extended flag of that side (by which the system tells right Ctrl and Alt from left).
INPUT KeyEvent(BYTE key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    switch (key) {
        case VK_LSHIFT: input.ki.wScan = 0x2A; break;
        case VK_RSHIFT: input.ki.wScan = 0x36; break;
        case VK_LCONTROL: case VK_RCONTROL: input.ki.wScan = 0x1D; break;
        case VK_LMENU: case VK_RMENU: input.ki.wScan = 0x38; break;
        case VK_LWIN: input.ki.wScan = 0x5B; break;
        case VK_RWIN: input.ki.wScan = 0x5C; break;
        default: input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)); break;
    }
    if (key == VK_RCONTROL || key == VK_RMENU || key == VK_LWIN || key == VK_RWIN)
        input.ki.dwFlags = KEYEVENTF_EXTENDEDKEY;
    if (up) input.ki.dwFlags |= KEYEVENTF_KEYUP;
    return input;
}

INPUT ButtonUp(BYTE button) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    switch (button) {
        case VK_LBUTTON: input.mi.dwFlags = MOUSEEVENTF_LEFTUP; break;
        case VK_RBUTTON: input.mi.dwFlags = MOUSEEVENTF_RIGHTUP; break;
        case VK_MBUTTON: input.mi.dwFlags = MOUSEEVENTF_MIDDLEUP; break;
        default:
            input.mi.dwFlags = MOUSEEVENTF_XUP;
            input.mi.mouseData = button == VK_XBUTTON2 ? XBUTTON2 : XBUTTON1;
            break;
    }
    return input;
}

// The events that give the kept message again; false when it cannot be given (its window is gone). A
// click keeps the time it was given at, so that the system and the window see the same gestures:
// clicks further apart than the double-click time stay single, a double-click stays one.
bool EventsOf(const MSG& msg, std::vector<INPUT>& events) {
    const UINT message = msg.message;
    if (IsTyped(message)) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        const bool up = message == WM_KEYUP || message == WM_SYSKEYUP;
        if (msg.wParam == VK_PACKET) {
            // A character given as such: it is in the high word.
            input.ki.wScan = HIWORD(msg.lParam);
            input.ki.dwFlags = KEYEVENTF_UNICODE;
        } else {
            // A modifier as its own side, as the keyboard gave it.
            bool down = false;
            input.ki.wVk = SideOf(msg, down);
            input.ki.wScan = static_cast<WORD>((msg.lParam >> 16) & 0xFF);
            if (msg.lParam & (1 << 24)) input.ki.dwFlags = KEYEVENTF_EXTENDEDKEY;
        }
        if (up) input.ki.dwFlags |= KEYEVENTF_KEYUP;
        events.push_back(input);
        return true;
    }
    if (!msg.hwnd || !IsWindow(msg.hwnd) || !IsWindowVisible(msg.hwnd)) return false;
    // The point on the screen: a click in a window keeps its place in the window.
    POINT at{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
    if (IsClientClick(message) && !ClientToScreen(msg.hwnd, &at)) return false;
    events.push_back(MoveTo(at, msg.time));
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.time = msg.time;
    const UINT client = IsFrameClick(message) ? message - WM_NCLBUTTONDOWN + WM_LBUTTONDOWN : message;
    switch (client) {
        case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: input.mi.dwFlags = MOUSEEVENTF_LEFTDOWN; break;
        case WM_LBUTTONUP: input.mi.dwFlags = MOUSEEVENTF_LEFTUP; break;
        case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: input.mi.dwFlags = MOUSEEVENTF_RIGHTDOWN; break;
        case WM_RBUTTONUP: input.mi.dwFlags = MOUSEEVENTF_RIGHTUP; break;
        case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: input.mi.dwFlags = MOUSEEVENTF_MIDDLEDOWN; break;
        case WM_MBUTTONUP: input.mi.dwFlags = MOUSEEVENTF_MIDDLEUP; break;
        case WM_XBUTTONDOWN: case WM_XBUTTONDBLCLK:
        case WM_XBUTTONUP:
            input.mi.dwFlags = client == WM_XBUTTONUP ? MOUSEEVENTF_XUP : MOUSEEVENTF_XDOWN;
            input.mi.mouseData = HIWORD(msg.wParam);
            break;
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
            input.mi.dwFlags = client == WM_MOUSEWHEEL ? MOUSEEVENTF_WHEEL : MOUSEEVENTF_HWHEEL;
            input.mi.mouseData = static_cast<DWORD>(static_cast<short>(HIWORD(msg.wParam)));
            break;
        default: return false;
    }
    events.push_back(input);
    return true;
}

// The keys and buttons as the events put back so far leave them, from the thread's own state (what its
// windows were told so far) when the piece begins.
class Replay {
public:
    explicit Replay(std::vector<INPUT>& events) : events_(events) {
        BYTE state[256] = {};
        GetKeyboardState(state);
        for (int key = 1; key < 256; ++key) {
            down_[key] = (state[key] & 0x80) != 0;
            on_[key] = (state[key] & 0x01) != 0;
        }
    }

    // Notes the user's own keyboard and pointer, before anything is put back: the keys and buttons
    // held as the system's input has them, the locks as the thread has them (it took every press of
    // them meanwhile).
    void NoteTheUsers() {
        for (int key = 1; key < 256; ++key) g_userDown[key] = (GetAsyncKeyState(key) & 0x8000) != 0;
        g_userOn = on_;
        g_pointerKnown = GetCursorPos(&g_pointer) != 0;
        g_pointerMoved = false;
    }

    // Brings the modifiers and locks to those the kept key or click was given in, then gives it.
    bool Give(const KeptMessage& kept) {
        bool down = false;
        const BYTE key = IsTyped(kept.msg.message) ? SideOf(kept.msg, down) : 0;
        // A modifier's own press or release sets it itself (Alt put down just before its release would
        // open the menu bar).
        for (size_t i = 0; i < std::size(kModifiers); ++i)
            if (kModifiers[i] != key && down_[kModifiers[i]] != kept.given.down[i])
                Press(kModifiers[i], !kept.given.down[i]);
        for (size_t i = 0; i < std::size(kLocks); ++i)
            if (on_[kLocks[i]] != kept.given.on[i]) {
                Press(kLocks[i], false);
                Press(kLocks[i], true);
            }
        if (!EventsOf(kept.msg, events_)) return false;
        if (const BYTE given = SideOf(kept.msg, down); given && given != VK_PACKET) Apply(given, down);
        if (!IsTyped(kept.msg.message)) g_pointerMoved = true;
        return true;
    }

    // Leaves the keyboard and the buttons as the user's own: a button or key still down that the user
    // let go is released (a button where the pointer is: its release went to another window, or was
    // not taken), a modifier the user holds is down, and each lock is as the user left it.
    void End() {
        for (int key = 1; key < 256; ++key) {
            if (!IsButton(static_cast<BYTE>(key)) || !down_[key] || g_userDown[key] || !g_pointerKnown) continue;
            events_.push_back(MoveTo(g_pointer));
            events_.push_back(ButtonUp(static_cast<BYTE>(key)));
            down_[key] = false;
        }
        for (int key = 1; key < 256; ++key) {
            // The whole Shift, Ctrl and Alt follow their sides.
            if (IsButton(static_cast<BYTE>(key)) || key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU ||
                key == VK_PACKET)
                continue;
            if (down_[key] && !g_userDown[key]) Press(static_cast<BYTE>(key), true);
        }
        for (const BYTE key : kModifiers)
            if (!down_[key] && g_userDown[key]) Press(key, false);
        for (const BYTE key : kLocks)
            if (on_[key] != g_userOn[key] && !down_[key]) {
                Press(key, false);
                Press(key, true);
            }
        // The pointer goes back where the user left it.
        if (std::exchange(g_pointerMoved, false) && g_pointerKnown) events_.push_back(MoveTo(g_pointer));
    }

private:
    void Press(BYTE key, bool up) {
        events_.push_back(KeyEvent(key, up));
        Apply(key, !up);
    }
    void Apply(BYTE key, bool down) {
        if (down && !down_[key] && IsLock(key)) on_[key] = !on_[key];
        down_[key] = down;
        if (const BYTE whole = WholeOf(key)) {
            const BYTE left = whole == VK_SHIFT ? VK_LSHIFT : whole == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
            down_[whole] = down_[left] || down_[left + 1];
        }
    }

    std::vector<INPUT>& events_;
    std::array<bool, 256> down_{}, on_{};
};

// The modifiers and locks as the message was given: the thread's key state, which the message itself
// already changed as it was taken, with its own change taken back.
Keyboard GivenIn(const MSG& msg) {
    Keyboard given;
    bool down = false;
    const BYTE key = IsTyped(msg.message) && !PostedKey(msg) ? SideOf(msg, down) : 0;
    for (size_t i = 0; i < std::size(kModifiers); ++i)
        given.down[i] = kModifiers[i] == key ? !down || Repeat(msg) : (GetKeyState(kModifiers[i]) & 0x8000) != 0;
    for (size_t i = 0; i < std::size(kLocks); ++i) {
        const bool on = (GetKeyState(kLocks[i]) & 0x01) != 0;
        given.on[i] = kLocks[i] == key && down && !Repeat(msg) ? !on : on;
    }
    return given;
}

bool IsClose(const MSG& msg) {
    return msg.message == WM_QUIT || msg.message == WM_CLOSE ||
           (msg.message == WM_SYSCOMMAND && (msg.wParam & 0xFFF0) == SC_CLOSE);
}

void Recount() {
    g_keptPresses = static_cast<size_t>(
        std::count_if(g_kept.begin(), g_kept.end(), [](const KeptMessage& kept) { return kept.press; }));
    g_front = std::min(g_front, g_kept.size());
}

void PopFront() {
    if (g_kept.front().press) --g_keptPresses;
    g_kept.pop_front();
    if (g_front > 0) --g_front;
}

MSG CommandMessage(HWND window, int id) {
    MSG msg{};
    msg.hwnd = window;
    msg.message = WM_COMMAND;
    msg.wParam = static_cast<WPARAM>(id);
    return msg;
}

// Keeps a message, or drops it past the limits: a press past kKeptPressesMost goes with its release
// (and its repeats), and the release of a press kept is kept. A session's end is a close: it is never
// dropped for the presses before it.
void KeepAs(const MSG& msg, bool sessionEnd) {
    bool down = false;
    const BYTE key = KeyOf(msg, down);
    const bool release = key && !down;
    if (release && g_droppedDown.test(key)) {
        g_droppedDown.reset(key);
        return;
    }
    KeptMessage kept;
    kept.msg = msg;
    kept.sessionEnd = sessionEnd;
    kept.press = !release && !sessionEnd && !IsClose(msg);
    if ((kept.press && g_keptPresses >= kKeptPressesMost) || g_kept.size() >= kKeptMost) {
        if (key && down && !Repeat(msg)) g_droppedDown.set(key);
        g_dropped = true;
        return;
    }
    if (key && down && !Repeat(msg)) g_droppedDown.reset(key);
    if (GoesBackIntoInput(msg)) kept.given = GivenIn(msg);
    if (kept.press) ++g_keptPresses;
    // Put back and taken again by work it started: still before what was kept after it.
    const uint32_t event = PutBackEvent(msg);
    if (event != 0 && event >= g_flight.first && event <= g_flight.last) {
        const size_t at = std::min(g_front++, g_kept.size());
        g_kept.insert(g_kept.begin() + static_cast<std::ptrdiff_t>(at), kept);
    } else {
        g_kept.push_back(kept);
    }
}

// Forgets what is kept of a key held down now (its presses since its last release) and drops its
// release to come: a gesture taken as something else.
void DropPressOf(BYTE key) {
    for (size_t at = g_kept.size(); at-- > 0;) {
        bool down = false;
        if (KeyOf(g_kept[at].msg, down) != key) continue;
        if (!down) break;
        g_kept.erase(g_kept.begin() + static_cast<std::ptrdiff_t>(at));
        if (at < g_front) --g_front;
    }
    Recount();
    if (GetKeyState(key) & 0x8000) g_droppedDown.set(key);
}

uint32_t NumberOf(const INPUT& event) {
    return static_cast<uint32_t>(event.type == INPUT_KEYBOARD ? event.ki.dwExtraInfo : event.mi.dwExtraInfo);
}

// Numbers the events, to know their messages again.
INPUT* Tagged(std::vector<INPUT>& events) {
    for (INPUT& event : events) {
        const uint32_t number = g_nextEvent++;
        if (g_nextEvent == 0) g_nextEvent = 1;
        if (event.type == INPUT_KEYBOARD) event.ki.dwExtraInfo = kTag | number;
        else event.mi.dwExtraInfo = kTag | number;
    }
    return events.data();
}

// Gives the focus back to the window a key was typed in, when something else took it since and the
// window still takes keys.
void BackToTyped(const MSG& msg) {
    if (!IsTyped(msg.message) || PostedKey(msg) || !msg.hwnd || !IsWindow(msg.hwnd) || GetFocus() == msg.hwnd) return;
    if (GetWindowThreadProcessId(msg.hwnd, nullptr) != GetCurrentThreadId()) return;
    const HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    if (!root || !IsWindowVisible(msg.hwnd) || !IsWindowEnabled(root) || !IsWindowEnabled(msg.hwnd)) return;
    if (GetForegroundWindow() != root) SetForegroundWindow(root);
    SetFocus(msg.hwnd);
}

// Whether input that can lead the keys after it elsewhere is kept: a shortcut (a key given with Ctrl,
// Alt or a Windows key, a function key, the menu key), a click, a command. Plain typing cannot.
bool KeptLeadsElsewhere() {
    return std::any_of(g_kept.begin(), g_kept.end(), [](const KeptMessage& kept) {
        const MSG& msg = kept.msg;
        if (!IsKey(msg.message) && !IsMouse(msg.message)) return true;
        bool down = false;
        const BYTE key = KeyOf(msg, down);
        if (!key || !down || IsModifier(key)) return false;
        if (IsButton(key) || (key >= VK_F1 && key <= VK_F24) || key == VK_APPS || msg.message == WM_SYSKEYDOWN)
            return true;
        for (size_t i = 0; i < std::size(kModifiers); ++i)
            if (kept.given.down[i] && WholeOf(kModifiers[i]) != VK_SHIFT) return true;
        return false;
    });
}

// Puts the kept input at the front back into the system's input, as one piece that nothing the user
// does comes between, each key and click in the keyboard it was given in; false when some of it could
// not be given (dropped). A piece ends at a button's press: the window that takes the press follows the
// button (it takes the mouse), and only then are the moves and the release after it given, which would
// otherwise go to whatever window is under the pointer. Afterwards the keys and buttons are made the
// user's own, once the window took the press.
bool PutBack() {
    const bool ending = std::exchange(g_endPending, false);
    std::vector<KeptMessage> run;
    bool pressed = false;
    while (!pressed && !g_kept.empty() && GoesBackIntoInput(g_kept.front().msg)) {
        run.push_back(g_kept.front());
        PopFront();
        bool down = false;
        pressed = IsButton(KeyOf(run.back().msg, down)) && down;
    }
    bool dropped = false;
    // Typed here, into whatever is in front, the keys would reach another program.
    if (!run.empty() && !OursInFront()) {
        run.clear();
        dropped = true;
        pressed = false;
    }
    if (run.empty() && !ending) return !dropped;
    if (std::exchange(g_backToTyped, false) && !run.empty()) BackToTyped(run.front().msg);
    if (!MakeSink()) return false;
    std::vector<INPUT> events;
    Replay replay(events);
    if (!ending) replay.NoteTheUsers();
    for (const KeptMessage& kept : run)
        if (!replay.Give(kept)) dropped = true;
    if (pressed) g_endPending = true;
    else replay.End();
    if (events.empty()) return !dropped;
    g_front = 0;
    g_flight.first = g_nextEvent;
    const UINT sent = SendInput(static_cast<UINT>(events.size()), Tagged(events), sizeof(INPUT));
    if (sent == 0) return false;
    if (sent < events.size()) dropped = true;
    // The put-back has landed once the last event that makes a message was taken (a move to where the
    // pointer already is makes none).
    g_flight.last = NumberOf(events[sent - 1]);
    for (UINT at = sent; at-- > 0;)
        if (events[at].type == INPUT_KEYBOARD || events[at].mi.dwFlags != kMoveFlags) {
            g_flight.last = NumberOf(events[at]);
            break;
        }
    g_flight.on = true;
    g_flight.began = Now();
    SetTimer(g_sink, kTimerLand, kLandLookMs, nullptr);
    return !dropped;
}

// Input that still waits in the queue once the work has ended was given after what was kept: it goes
// behind it. (Mouse moves are made again by the clicks put back.)
void KeepLaterInput() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT))
        if (IsTyped(msg.message) || IsClientClick(msg.message) || IsFrameClick(msg.message) || IsWheel(msg.message))
            Keep(msg);
}

// Tells once that something the user gave was dropped: the warning beep, and a word in the window.
void TellDropped() {
    if (g_dropped && !g_droppedTold) {
        g_droppedTold = true;
        Beep();
        if (g_tellDropped) g_tellDropped();
    }
    g_dropped = false;
}

}  // namespace

Work::Work() : stopsAtStart_(g_stops), closesAtStart_(g_closes) {
    if (g_works++ == 0) g_droppedTold = false;
}
Work::~Work() {
    if (--g_works == 0 && !g_kept.empty()) g_backToTyped = true;
}
bool Work::StopAsked() const { return g_stops != stopsAtStart_; }
bool Work::CloseAsked() const { return g_closes != closesAtStart_; }

bool Busy() { return g_works > 0; }

bool FromOutside() { return t_answering > 0; }
Answering::Answering() { ++t_answering; }
Answering::~Answering() { --t_answering; }

void AskStop(bool closing) {
    ++g_stops;
    if (closing) ++g_closes;
}

uint64_t Stops() { return g_stops; }
uint64_t Closes() { return g_closes; }

void Keep(const MSG& msg) { KeepAs(msg, false); }

void KeepCommand(HWND window, int id) { KeepAs(CommandMessage(window, id), false); }

void KeepSessionEnd(HWND window, int id) {
    for (const KeptMessage& kept : g_kept)
        if (kept.sessionEnd) return;
    KeepAs(CommandMessage(window, id), true);
}

void DropSessionEnd() {
    std::erase_if(g_kept, [](const KeptMessage& kept) { return kept.sessionEnd; });
    Recount();
}

bool Any() { return !g_kept.empty() || g_flight.on || g_endPending; }

Taken Take(const MSG& msg, HWND own) {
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
        // Alt+F4 after input that can lead it elsewhere (Ctrl+H opens the Replace window, where it closes
        // that) is a key as they are, carried out after the work where they lead.
        if (message == WM_SYSKEYDOWN && msg.wParam == VK_F4 && !KeptLeadsElsewhere()) {
            if (mine) {
                // Alt+F4 on the progress dialog is its Cancel, as Esc is: nothing of it is carried out
                // after the work (Alt pressed and let go alone would open the menu bar).
                AskStop(false);
                DropPressOf(VK_F4);
                DropPressOf(VK_MENU);
                return Taken::Gone;
            }
            if (InMainWindow(msg.hwnd)) AskStop(true);
        }
        Keep(msg);
        return Taken::Kept;
    }
    if (IsMouse(message)) {
        if (mine) return Taken::Pass;
        if (message == WM_NCLBUTTONDOWN && msg.wParam == HTCLOSE && msg.hwnd) {
            // The close box: carried out as the close it is.
            const HWND root = GetAncestor(msg.hwnd, GA_ROOT);
            if (InMainWindow(root)) AskStop(true);
            KeepAs(MSG{root, WM_SYSCOMMAND, SC_CLOSE, 0, msg.time, msg.pt}, false);
            DropPressOf(VK_LBUTTON);
            return Taken::Kept;
        }
        if (message == WM_NCLBUTTONUP && msg.wParam == HTCLOSE) return Taken::Gone;
        if (!IsClientClick(message) && !IsFrameClick(message) && !IsWheel(message)) return Taken::Gone;
        Keep(msg);
        return Taken::Kept;
    }
    if (mine || !msg.hwnd) return Taken::Pass;
    switch (message) {
        case WM_CLOSE:
            if (InMainWindow(msg.hwnd)) AskStop(true);
            break;
        case WM_SYSCOMMAND:
            if ((msg.wParam & 0xFFF0) == SC_CLOSE && InMainWindow(msg.hwnd)) AskStop(true);
            break;
        case WM_COMMAND:
        case WM_DROPFILES: break;
        default: return Taken::Pass;
    }
    Keep(msg);
    return Taken::Kept;
}

void TakeWaiting() {
    MSG msg;
    // Keys a program posted to a window come before the keyboard's, as the queue hands them out.
    while (PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE | PM_QS_POSTMESSAGE)) Take(msg);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT)) Take(msg);
    // Commands and close requests posted to the windows; anything else posted stays where it is.
    for (const UINT message : {UINT{WM_COMMAND}, UINT{WM_SYSCOMMAND}, UINT{WM_CLOSE}, UINT{WM_DROPFILES}}) {
        while (PeekMessageW(&msg, nullptr, message, message, PM_NOREMOVE | PM_QS_POSTMESSAGE) && msg.hwnd &&
               (message != WM_SYSCOMMAND || (msg.wParam & 0xFFF0) == SC_CLOSE) &&
               PeekMessageW(&msg, nullptr, message, message, PM_REMOVE | PM_QS_POSTMESSAGE))
            Take(msg);
    }
    if (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE | PM_QS_POSTMESSAGE)) Take(msg);
}

void CarryOut(void (*run)(MSG& msg), void (*tellDropped)()) {
    g_run = run;
    g_tellDropped = tellDropped;
    if (g_carrying || Busy() || g_flight.on) return;
    if (g_kept.empty() && !g_endPending) {
        TellDropped();
        return;
    }
    g_carrying = true;
    KeepLaterInput();
    while ((!g_kept.empty() || g_endPending) && !Busy() && !g_flight.on) {
        if (g_endPending || GoesBackIntoInput(g_kept.front().msg)) {
            if (!PutBack()) g_dropped = true;
            continue;
        }
        MSG msg = g_kept.front().msg;
        PopFront();
        g_backToTyped = false;
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            continue;
        }
        // A key a program posted goes to the window that has the focus now, as a typed one would (where it
        // was posted while no window of the thread has the focus).
        if (PostedKey(msg))
            if (const HWND focus = GetFocus()) msg.hwnd = focus;
        if (!msg.hwnd || !IsWindow(msg.hwnd)) {
            g_dropped = true;
            continue;
        }
        run(msg);
        if (!PostedKey(msg)) continue;
        // The characters the key became (posted by its translation) come before the next message.
        MSG typed;
        for (UINT first : {UINT{WM_CHAR}, UINT{WM_SYSCHAR}})
            while (IsWindow(msg.hwnd) && PeekMessageW(&typed, msg.hwnd, first, first + 1, PM_REMOVE)) run(typed);
    }
    g_carrying = false;
    // Told once all of it was carried out, where the user then looks.
    if (!Any()) TellDropped();
}

void SetBeepForTests(void (*beep)(unsigned type)) { g_beepForTests = beep; }

std::vector<MSG> TakeKeptKeysForTests() {
    std::vector<MSG> keys;
    std::erase_if(g_kept, [&](const KeptMessage& kept) {
        if (kept.msg.message != WM_KEYDOWN) return false;
        keys.push_back(kept.msg);
        return true;
    });
    Recount();
    return keys;
}

}  // namespace held
