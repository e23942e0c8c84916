#include "shell/Startup.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>

#include "base/HeldInput.h"
#include "base/KeptFile.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/Encoding.h"
#include "document/Languages.h"
#include "panels/PanelHost.h"
#include "shell/App.h"
#include "shell/CommandLine.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/Frame.h"
#include "shell/FrameTyping.h"
#include "shell/SaveDialogs.h"

// ---- Names ----

std::wstring WithPackageSuffix(std::wstring_view name, std::wstring_view familyName) {
    std::wstring out(name);
    if (!familyName.empty()) {
        out += L'.';
        out += familyName;
    }
    return out;
}

std::wstring WithPackageSuffix(std::wstring_view name) { return WithPackageSuffix(name, PackageFamilyName()); }

const std::wstring& IpcWindowClass() {
    static const std::wstring name = WithPackageSuffix(L"OrvaneIpcWindow");
    return name;
}

std::wstring InstanceMutexName() { return WithPackageSuffix(L"Local\\Orvane.Instance"); }

StartSwitches ScanSwitches(const std::vector<std::wstring>& args) {
    StartSwitches s;
    for (const std::wstring& arg : args) {
        if (EqualsNoCase(arg, L"-multi") || EqualsNoCase(arg, L"/multi") || EqualsNoCase(arg, L"-multiInst"))
            s.multiInstance = true;
    }
    return s;
}

// ---- The hand-over payload ----

std::wstring BuildHandOverPayload(std::wstring_view folder, const std::vector<std::wstring>& args) {
    std::wstring payload(folder);
    payload += L'\0';
    for (const std::wstring& arg : args) {
        payload += arg;
        payload += L'\0';
    }
    return payload;
}

std::vector<std::wstring> SplitHandOverPayload(const wchar_t* units, size_t count) {
    std::vector<std::wstring> items;
    if (!units) return items;
    size_t start = 0;
    for (size_t i = 0; i < count; ++i) {
        if (units[i] != L'\0') continue;
        items.emplace_back(units + start, i - start);
        start = i + 1;
    }
    if (start < count) items.emplace_back(units + start, count - start);
    return items;
}

namespace {

// Offers the payload to one running instance; true when it took it.
bool OfferHandOver(HWND target, std::wstring& payload) {
    DWORD process = 0;
    GetWindowThreadProcessId(target, &process);
    AllowSetForegroundWindow(process);

    // The receiver checks who is asking by this window: it must belong to the same program and user.
    HWND sender = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    COPYDATASTRUCT data{};
    data.dwData = kHandOverMagic;
    data.cbData = static_cast<DWORD>(payload.size() * sizeof(wchar_t));
    data.lpData = payload.data();
    DWORD_PTR answer = 0;
    const LRESULT sent = SendMessageTimeoutW(target, WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                                             reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 10000, &answer);
    if (sender) DestroyWindow(sender);
    return sent != 0 && answer != 0;
}

}  // namespace

bool HandOverToRunningInstance(const std::vector<std::wstring>& args) {
    std::wstring payload = BuildHandOverPayload(CurrentFolder(), args);
    const wchar_t* cls = IpcWindowClass().c_str();
    for (int attempt = 0; attempt < 40; ++attempt) {
        // Every running instance is asked in turn: one that refuses (another copy of the program,
        // another user) leaves the hand-over to the next.
        bool found = false;
        for (HWND target = FindWindowExW(HWND_MESSAGE, nullptr, cls, nullptr); target;
             target = FindWindowExW(HWND_MESSAGE, target, cls, nullptr)) {
            found = true;
            if (OfferHandOver(target, payload)) return true;
        }
        if (found) return false;
        Sleep(50);
    }
    return false;
}

// ---- Who may hand over ----

namespace {

struct HandleCloser {
    void operator()(HANDLE h) const {
        if (h) CloseHandle(h);
    }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

std::wstring ImagePath(HANDLE process) {
    wchar_t buffer[MAX_PATH * 4];
    DWORD size = MAX_PATH * 4;
    if (!QueryFullProcessImageNameW(process, 0, buffer, &size)) return {};
    return std::wstring(buffer, size);
}

std::vector<BYTE> TokenUser(HANDLE process) {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &raw)) return {};
    UniqueHandle token(raw);
    DWORD size = 0;
    GetTokenInformation(raw, ::TokenUser, nullptr, 0, &size);
    if (size == 0) return {};
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(raw, ::TokenUser, buffer.data(), size, &size)) return {};
    return buffer;
}

bool SameUser(HANDLE a, HANDLE b) {
    std::vector<BYTE> ua = TokenUser(a), ub = TokenUser(b);
    if (ua.empty() || ub.empty()) return false;
    PSID sa = reinterpret_cast<TOKEN_USER*>(ua.data())->User.Sid;
    PSID sb = reinterpret_cast<TOKEN_USER*>(ub.data())->User.Sid;
    return IsValidSid(sa) && IsValidSid(sb) && EqualSid(sa, sb);
}

}  // namespace

bool IsTrustedSender(HWND sender) {
    if (!sender || !IsWindow(sender)) return false;
    DWORD process = 0;
    if (!GetWindowThreadProcessId(sender, &process) || process == 0) return false;
    if (process == GetCurrentProcessId()) return true;
    UniqueHandle other(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process));
    if (!other) return false;
    const std::wstring ours = ImagePath(GetCurrentProcess());
    const std::wstring theirs = ImagePath(other.get());
    if (ours.empty() || theirs.empty() || !EqualsNoCase(FullPath(ours), FullPath(theirs))) return false;
    return SameUser(GetCurrentProcess(), other.get());
}

// ---- The IPC window ----

namespace {

// Hand-overs accepted but not carried out yet: the sender is answered first, the files are opened
// (and any error shown) once its message has returned, and not before a modal dialog of a window has
// ended (see RunPendingHandOver).
std::deque<std::vector<std::wstring>>& PendingHandOvers() {
    static std::deque<std::vector<std::wstring>> pending;
    return pending;
}
// The IPC window that took them, which carries them out.
HWND g_handOverWindow = nullptr;

// Whether a window is disabled under a modal dialog (or a question) of its own.
bool ModalDialogOpen() {
    for (const Frame* frame : TheApp.frames)
        if (!frame->closing && frame->hwnd && !IsWindowEnabled(frame->hwnd)) return true;
    return false;
}

LRESULT OnCopyData(HWND window, HWND sender, const COPYDATASTRUCT* data) {
    if (!data || data->dwData != kHandOverMagic || !data->lpData) return FALSE;
    if (!IsTrustedSender(sender)) return FALSE;
    std::vector<std::wstring> items =
        SplitHandOverPayload(static_cast<const wchar_t*>(data->lpData), data->cbData / sizeof(wchar_t));
    if (items.empty()) return FALSE;
    PendingHandOvers().push_back(std::move(items));
    g_handOverWindow = window;
    PostMessageW(window, kMsgRunHandOver, 0, 0);
    return TRUE;
}

// Carries out the hand-overs in the order they came. While a modal dialog is open they wait: carried
// out inside the dialog's own message loop they would open windows and documents behind it, and the
// dialog may hold the window's views and documents. The window's WM_ENABLE at the dialog's end brings
// them back here (HandOversMayRun).
void RunPendingHandOver() {
    auto& pending = PendingHandOvers();
    while (!pending.empty() && !ModalDialogOpen()) {
        std::vector<std::wstring> items = std::move(pending.front());
        pending.pop_front();
        std::wstring folder = items.front();
        std::vector<std::wstring> args(items.begin() + 1, items.end());
        LaunchArgs launch = ParseCommandLine(args, folder);
        TheApp.Open(launch, nullptr);
    }
}

void OnClipboardUpdate(HWND window) {
    fprintf(stderr, "DBG update %llu\n", (unsigned long long)GetTickCount64());
    struct Q { ~Q() { fprintf(stderr, "DBG update end %llu\n", (unsigned long long)GetTickCount64()); } } q;
    DWORD owner = 0;
    if (HWND ownerWindow = GetClipboardOwner()) GetWindowThreadProcessId(ownerWindow, &owner);
    if (owner != GetCurrentProcessId() && !TheSettings.CaptureAll) return;
    static const UINT exclude = RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing");
    static const UINT history = RegisterClipboardFormatW(L"CanIncludeInClipboardHistory");
    if ((exclude && IsClipboardFormatAvailable(exclude)) || (history && IsClipboardFormatAvailable(history))) return;
    // A text this program copied that is too long for the history is not read back.
    if (const UINT format = LongClipboardTextFormat(); format && IsClipboardFormatAvailable(format)) return;
    std::wstring text = GetClipboardText(window);
    if (!text.empty() && text.size() <= 1048576) {
        for (Feature* feature : Features().All()) feature->ClipboardCopied(text);
    }
}

}  // namespace

void HandOversMayRun() {
    if (!PendingHandOvers().empty() && g_handOverWindow && IsWindow(g_handOverWindow))
        PostMessageW(g_handOverWindow, kMsgRunHandOver, 0, 0);
}

LRESULT CALLBACK IpcWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COPYDATA:
            return OnCopyData(window, reinterpret_cast<HWND>(wParam), reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        case kMsgRunHandOver:
            // Files handed over while long work holds the window open after it, as what the user gives
            // meanwhile does.
            if (held::Busy()) held::Keep(MSG{window, kMsgRunHandOver, 0, 0, 0, {}});
            else RunPendingHandOver();
            return 0;
        case WM_TIMER:
            if (wParam == kTimerBackup) TheApp.BackupTick();
            if (wParam == kTimerKeptFiles && KeptFilesWaited()) RetryHeldKeptFiles();
            return 0;
        case WM_CLIPBOARDUPDATE:
            OnClipboardUpdate(window);
            return 0;
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

HWND CreateIpcWindow(App& app, HINSTANCE instance) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = IpcWndProc;
    wc.hInstance = instance;
    wc.lpszClassName = IpcWindowClass().c_str();
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, IpcWindowClass().c_str(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                                  nullptr);
    app.ipcWindow = window;
    if (window) {
        SetTimer(window, kTimerBackup, static_cast<UINT>(TheSettings.BackupInterval) * 1000u, nullptr);
        SetTimer(window, kTimerKeptFiles, kKeptFilesRetryMs, nullptr);
    }
    return window;
}

void BoundEncodingSetting() {
    BoundLoadedSetting(L"Files", L"NewEncoding", &Settings::NewEncoding, 0, static_cast<int>(EncodingList().size()) - 1);
}

// Long enough to be read among what else a window shows.
constexpr int kKeptNoticeMs = 30000;

void ReadSettingsOnceLetGo() {
    if (!SettingsWaitForFile()) return;
    ReadKeptFileWhenLetGo(SettingsPath(), [] {
        // The shortcuts changed so far go into the settings first, and stay on top of the file's.
        SaveShortcuts();
        if (!ReadSettingsAgain()) {
            ReadSettingsOnceLetGo();
            return;
        }
        LoadShortcuts();
        BoundEncodingSetting();
        TheApp.ApplyTheme();
        TheApp.ApplySettings();
        const bool saved = SaveSettings();
        if (WindowHost* window = host::Latest())
            window->Notify(saved ? Tr(L"Orvane.ini could be read now: your settings apply, with what you changed "
                                      L"meanwhile, and are saved.")
                                 : SaveSettingsProblem(),
                           kKeptNoticeMs);
    });
}

bool SaveSettingsAtExit() {
    SaveShortcuts();
    const std::optional<SettingsSaveFailure> failure = TrySaveSettings();
    if (!failure) return true;
    // A change that is lost is told. By now no window may be left: the box has no owner. A file that
    // could not be read at start was named then, with the word that changes are not saved.
    if (!failure->toldAtStart)
        savedlg::ShowError(nullptr, Format(L"Could not save {0}", failure->path),
                           Format(L"{0} The settings changed in this run are not saved.", failure->reason));
    return false;
}

std::wstring StartNotice() {
    std::vector<std::wstring> notices = TakeUntoldKeptNotices();
    if (std::wstring settings = SettingsStartNotice(); !settings.empty())
        notices.insert(notices.begin(), std::move(settings));
    return Join(notices, L" ");
}

void TellKeptFilesInWindows() {
    SetKeptTeller([](const std::wstring& notice) {
        WindowHost* window = host::Latest();
        if (!window) return false;
        window->Notify(notice, kKeptNoticeMs);
        return true;
    });
}

// ---- Pre-translation ----

namespace {

bool IsKeyboardMessage(UINT message) { return message >= WM_KEYDOWN && message <= WM_UNICHAR; }
bool KeyDown(int key) { return GetKeyState(key) < 0; }

Frame* RootFrame(App& app, HWND window) {
    HWND root = window ? GetAncestor(window, GA_ROOT) : nullptr;
    if (!root) return nullptr;
    for (Frame* frame : app.frames)
        if (frame->hwnd == root) return frame;
    return nullptr;
}

// -1: not decided here; 0 or 1: the answer.
int ModelessDialogs(App& app, MSG& msg) {
    for (HWND dialog : std::vector<HWND>(app.modelessDialogs)) {
        if (!dialog || !IsWindow(dialog) || !IsWindowVisible(dialog)) continue;
        if (dialog != msg.hwnd && !IsChild(dialog, msg.hwnd)) continue;
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_F3) {
            if (Frame* frame = app.LatestFrame()) {
                frame->RunCommand(KeyDown(VK_SHIFT) ? cmd::SearchFindPrevious : cmd::SearchFindNext);
                return 1;
            }
        }
        return IsDialogMessageW(dialog, &msg) ? 1 : 0;
    }
    return -1;
}

// True when the key belongs to an edit field and must skip the accelerators.
bool LeftToEditField(MSG& msg) {
    if ((msg.message != WM_KEYDOWN && msg.message != WM_CHAR) || KeyDown(VK_MENU)) return false;
    wchar_t cls[16] = {};
    GetClassNameW(msg.hwnd, cls, 16);
    if (!EqualsNoCase(cls, L"Edit")) return false;
    const WPARAM k = msg.wParam;
    if (KeyDown(VK_CONTROL)) {
        switch (k) {
            case 8: case 35: case 36: case 37: case 39: case 45: case 46:
            case 65: case 67: case 86: case 88: case 89: case 90: return true;
            default: return false;
        }
    }
    return !(k == 27 || (k >= 112 && k <= 135));
}

}  // namespace

bool PreTranslateMessage(App& app, MSG& msg) {
    for (Feature* feature : Features().In(Hook::kKeys))
        if (feature->PreTranslate(msg)) return true;

    if (!IsKeyboardMessage(msg.message)) return false;

    const int dialog = ModelessDialogs(app, msg);
    if (dialog >= 0) return dialog != 0;

    if (LeftToEditField(msg)) return false;

    Frame* frame = RootFrame(app, msg.hwnd);
    if (!frame) return false;
    // A panel's own keys (F2 and F5 in the project tree) reach it before the window's shortcuts.
    if (frame->panelHost && frame->panelHost->OwnsKey(msg)) return false;
    HACCEL table = GetAccelerators();
    return table && TranslateAcceleratorW(frame->hwnd, table, &msg) != 0;
}

void HandleMessage(MSG& msg) {
    if (PreTranslateMessage(TheApp, msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

namespace {

// What the user gave while long work held the window and was dropped is told in the window in front.
constexpr int kDroppedNoticeMs = 5000;
void TellDroppedInput() {
    if (Frame* frame = TheApp.LatestFrame()) frame->Notify(Tr(L"Input dropped"), kDroppedNoticeMs);
}

}  // namespace

void CarryOutHeldInput() { held::CarryOut(HandleMessage, TellDroppedInput); }
