#include "base/HeldInput.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace held {
namespace {

// Past this many kept messages (about a minute of steady typing) the rest is dropped, with the beep.
constexpr size_t kKeptMost = 4096;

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
};

std::deque<KeptMessage> g_kept;
// Input put back and taken again by work it started: it goes before what was kept after it, in order.
size_t g_front = 0;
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
        if (!g_kept.empty()) PostMessageW(g_sink, kMsgCarryOn, 0, 0);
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
        if (g_run) CarryOut(g_run);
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

INPUT MoveTo(POINT at) {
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
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
    return input;
}

// The events that give the kept message again; false when it cannot be given (its window is gone).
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
            input.ki.wVk = static_cast<WORD>(msg.wParam);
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
    events.push_back(MoveTo(at));
    INPUT input{};
    input.type = INPUT_MOUSE;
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

// Puts the kept input at the front back into the system's input, as one piece that nothing the user
// does comes between; false when some of it could not be given (dropped).
bool PutBack() {
    std::vector<INPUT> events;
    bool dropped = false;
    bool mouse = false;
    while (!g_kept.empty() && GoesBackIntoInput(g_kept.front().msg)) {
        const MSG msg = g_kept.front().msg;
        g_kept.pop_front();
        if (!EventsOf(msg, events)) dropped = true;
        mouse = mouse || !IsTyped(msg.message);
    }
    if (events.empty()) return !dropped;
    // Typed here, into whatever is in front, the keys would reach another program.
    if (!OursInFront() || !MakeSink()) return false;
    g_front = 0;
    g_flight.first = g_nextEvent;
    for (INPUT& event : events) {
        const uint32_t number = g_nextEvent++;
        if (g_nextEvent == 0) g_nextEvent = 1;
        if (event.type == INPUT_KEYBOARD) event.ki.dwExtraInfo = kTag | number;
        else event.mi.dwExtraInfo = kTag | number;
        g_flight.last = number;
    }
    // The pointer goes back where the user left it.
    POINT cursor;
    if (mouse && GetCursorPos(&cursor)) events.push_back(MoveTo(cursor));
    const UINT sent = SendInput(static_cast<UINT>(events.size()), events.data(), sizeof(INPUT));
    if (sent == 0) return false;
    if (sent < events.size()) {
        dropped = true;
        const INPUT& lastSent = events[std::min<size_t>(sent, events.size()) - 1];
        const ULONG_PTR extra = lastSent.type == INPUT_KEYBOARD ? lastSent.ki.dwExtraInfo : lastSent.mi.dwExtraInfo;
        if ((extra & kTagMask) == kTag) g_flight.last = static_cast<uint32_t>(extra);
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
    KeptMessage kept;
    kept.msg = msg;
    // Put back and taken again by work it started: still before what was kept after it.
    const uint32_t event = PutBackEvent(msg);
    if (event != 0 && event >= g_flight.first && event <= g_flight.last) {
        const size_t at = std::min(g_front++, g_kept.size());
        g_kept.insert(g_kept.begin() + static_cast<std::ptrdiff_t>(at), kept);
    } else {
        g_kept.push_back(kept);
    }
}

void KeepCommand(HWND window, int id) {
    MSG msg{};
    msg.hwnd = window;
    msg.message = WM_COMMAND;
    msg.wParam = static_cast<WPARAM>(id);
    Keep(msg);
}

void KeepSessionEnd(HWND window, int id) {
    for (const KeptMessage& kept : g_kept)
        if (kept.sessionEnd) return;
    KeepCommand(window, id);
    if (!g_kept.empty()) g_kept.back().sessionEnd = true;
}

void DropSessionEnd() {
    std::erase_if(g_kept, [](const KeptMessage& kept) { return kept.sessionEnd; });
    g_front = std::min(g_front, g_kept.size());
}

bool Any() { return !g_kept.empty() || g_flight.on; }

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
        if (message == WM_SYSKEYDOWN && msg.wParam == VK_F4) AskStop(true);
        Keep(msg);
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
        if (message == WM_NCLBUTTONUP && msg.wParam == HTCLOSE) return Taken::Gone;
        if (!IsClientClick(message) && !IsFrameClick(message) && !IsWheel(message)) return Taken::Gone;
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

void CarryOut(void (*run)(MSG& msg)) {
    g_run = run;
    if (g_carrying || Busy() || g_flight.on || g_kept.empty()) return;
    g_carrying = true;
    KeepLaterInput();
    bool dropped = false;
    while (!g_kept.empty() && !Busy() && !g_flight.on) {
        if (GoesBackIntoInput(g_kept.front().msg)) {
            if (!PutBack()) dropped = true;
            continue;
        }
        MSG msg = g_kept.front().msg;
        g_kept.pop_front();
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            continue;
        }
        // A key a program posted goes to the window that has the focus now, as a typed one would (where it
        // was posted while no window of the thread has the focus).
        if (PostedKey(msg))
            if (const HWND focus = GetFocus()) msg.hwnd = focus;
        if (!msg.hwnd || !IsWindow(msg.hwnd)) {
            dropped = true;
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
    if (dropped) Beep();
}

void SetBeepForTests(void (*beep)(unsigned type)) { g_beepForTests = beep; }

std::vector<MSG> TakeKeptKeysForTests() {
    std::vector<MSG> keys;
    std::erase_if(g_kept, [&](const KeptMessage& kept) {
        if (kept.msg.message != WM_KEYDOWN) return false;
        keys.push_back(kept.msg);
        return true;
    });
    g_front = std::min(g_front, g_kept.size());
    return keys;
}

}  // namespace held
