// The Terminal panel (bottom region): a read-only editing control that mirrors a term::Screen, the
// shell session that feeds it, and what the main window and the main loop ask of it. The shell starts
// the first time the control gets the keyboard focus, never merely because the panel is shown.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/EditorView.h"
#include "panels/Panel.h"
#include "terminal/Screen.h"
#include "terminal/Session.h"

class WindowHost;
struct Theme;

// The screen's colour word as a colour of the theme: 0 is the default, indexed 0-15 the theme's
// basic table (light or dark), other indexed and direct colours as they are.
COLORREF TerminalColour(uint32_t word, COLORREF fallback, const Theme& theme);
// Relative luminance (0 to 1) of a colour.
double Luminance(COLORREF colour);
// Palette index bytes as style bytes: indices of 32 and more skip Scintilla's predefined 32-39.
void MapStyleBytes(const std::string& indices, std::string& out);
// A steady clock in microseconds.
uint64_t MonotonicMicros();

// The keyboard and input-method calls the terminal's key handling makes; tests put their own answers
// in, since the test display has one US layout without AltGr, dead keys or an input method.
struct TerminalKeyboard {
    SHORT(WINAPI* keyState)(int key) = GetKeyState;
    BOOL(WINAPI* keyboardState)(PBYTE state) = GetKeyboardState;
    int(WINAPI* toUnicode)(UINT key, UINT scan, const BYTE* state, LPWSTR buffer, int size, UINT flags,
                           HKL layout) = ToUnicodeEx;
    HKL(WINAPI* layout)(DWORD thread) = GetKeyboardLayout;
    BOOL(WINAPI* translate)(const MSG* msg) = TranslateMessage;
    // The input method's result string of the control; false when the control has no input context.
    bool (*imeResult)(HWND control, std::wstring& text) = nullptr;
};
TerminalKeyboard& TheTerminalKeyboard();

// One entry of the terminal's context menu: a command id (0 for a separator) and whether it can be chosen.
struct TerminalMenuEntry {
    int id;
    bool enabled;
};

class TerminalPanel final : public Panel {
public:
    enum class ShellState { None = 0, Started = 1, Ended = 2 };
    // Timer ids on the panel window.
    enum Timer : UINT_PTR { kTimerRefresh = 1, kTimerRetry = 2, kTimerFit = 3, kTimerStart = 4 };

    EditorView view;  // the control that shows the screen
    std::shared_ptr<term::Screen> screen;
    std::shared_ptr<term::Session> session;
    ShellState shell = ShellState::None;
    std::string pendingInput;  // typed before any session existed
    // The mirror: absolute screen lines [top, end) are the document's lines.
    uint64_t top = 0;
    uint64_t end = 0;
    uint32_t epochSeen = 0;
    std::vector<term::Style> palette;
    std::string styleScratch;
    uint64_t cursorLine = 0;
    uint64_t cursorByte = 0;
    int cursorBeyond = 0;
    bool cursorVisible = true;
    bool caretShown = true;
    bool cursorKnown = false;
    int columns = 0;
    int rows = 0;
    // Keyboard input.
    wchar_t pendingSurrogate = 0;  // a high surrogate waiting for its low half
    bool altMark = false;          // the next key-up of Alt belongs to a key sent with Alt
    bool holdsFocus = false;       // the control held the keyboard focus last in its window
    int wheelRemainder = 0;

    // Drawing in slices: what one line costs to take from the screen and put into the control
    // (microseconds, learnt as lines are drawn; 0 before the first pass), whether the control's
    // drawing is held while a slice edits the document, and its scroll bars, which follow the
    // document behind the text (moving them costs far more than the text under Wine).
    double lineCost = 0;
    bool drawingHeld = false;
    bool scrollBarsStale = false;
    uint64_t scrollBarsAt = 0;    // when the scroll bars last followed the document
    uint64_t scrollBarsCost = 0;  // what that took
    uint64_t restUntil = 0;       // wake-ups before this wait for the retry timer

    // How long one drawing slice may take, and how much of it the passes over the screen may use:
    // the rest is left for handing the control back its drawing and for the system's own delays,
    // which grow with the length of the slice on a busy machine. In microseconds.
    static constexpr uint64_t kSliceMicros = 8000;
    static constexpr uint64_t kPassMicros = 3000;
    // The longest a slice that left work waits for the retry timer before wake-ups count again.
    static constexpr uint64_t kRestMicros = 50000;
    // The fewest lines a pass takes; also what the first one takes, before any cost is known.
    static constexpr size_t kMinPassLines = 8;
    // While output keeps coming, the scroll bars follow at most this often (microseconds).
    static constexpr uint64_t kScrollBarsEvery = 1000000;
    // The clock of the drawing slices, in microseconds; tests put their own in.
    static inline uint64_t (*clock)() = MonotonicMicros;

    TerminalPanel() = default;
    ~TerminalPanel() override;

    // The window the panel is docked in, or null (a panel made on its own, or a window going).
    WindowHost* Host() const;

    int Kind() const override { return kPanelTerminal; }
    const wchar_t* Title() const override;
    bool Create(HWND parent) override;
    void Shown() override;
    void ThemeChanged() override;
    void DpiChanged(int dpi) override;
    void Focus() override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Layout(int width, int height) override;
    LRESULT OnNotify(NMHDR* header) override;

    // The shell.
    void StartShell();
    // Asks first when programs still run in the shell; Enter after the end comes without a session.
    void RestartShell();
    void FitToWindow();
    std::vector<std::wstring> StartFolders();
    void ShellEnded();
    // Feeds the panel's own text into the screen (generation 0, replies dropped).
    void FeedOwn(std::string_view bytes);

    // The mirror.
    // Brings the control up to the screen in one slice; `wake` for the shell's wake-up message.
    void Refresh(bool wake = false);
    // Leaves the rest to the next slice, on the retry timer.
    void DrawLater();
    // Applies one snapshot; Refresh gives the control its drawing back afterwards.
    void Apply(const term::Update& update);
    void ApplyLines(const std::vector<term::LineUpdate>& lines);
    // How many lines the next pass takes, given the microseconds left for passes.
    size_t PassLines(uint64_t left) const;
    // The control stops drawing while a slice edits its document, and draws the result at once after.
    void HoldDrawing();
    void ResumeDrawing();
    // Brings the control's scroll bars up to the document and the view.
    void UpdateScrollBars();
    void Restyle();
    void DefineStyle(size_t index, const term::Style& style);
    void UpdateCaret();
    void ScrollToBottom();
    void AfterInput();
    std::string TextBetween(int64_t start, int64_t end);

    // Input.
    // WM_KEYDOWN and WM_SYSKEYDOWN for the terminal; true when the key was used.
    bool KeyDown(const MSG& msg);
    // Writes UTF-8 bytes to the shell (kept until it starts); nothing once it ended.
    void Send(const std::string& bytes);
    void Copy();
    void Paste();
    // The control's messages beyond the editing control's own: focus, input method, menu, mouse.
    LRESULT ControlMessage(HWND control, UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

    // Commands and questions.
    // The other programs in the shell's job, sorted, each once, joined with ", "; empty when none.
    std::wstring RunningNames();
    // Asks before closing while programs still run; false keeps the window open.
    bool MayClose();
    void EndShell();
    void OpenHistory();
    std::vector<TerminalMenuEntry> ContextMenuEntries();
    void ContextMenu(POINT screen);

    // The history the panel keeps: the setting clamped to 1,000..100,000 lines.
    static int HistoryLines(int setting);
};

// The terminal panels of the process, in order of creation.
std::vector<TerminalPanel*>& TerminalPanels();

namespace ext {
// A shell the terminal offers: its id in the setting Terminal/Shell and its display name.
struct ShellChoice {
    std::wstring id;
    std::wstring name;
};
// The shells offered in Preferences: first Automatic (the empty id), then each installed shell of
// the table.
std::vector<ShellChoice> TerminalShellChoices();
bool TerminalCommand(WindowHost* window, int id);
std::optional<bool> TerminalCommandState(WindowHost* window, int id);
// True when the window's terminal may close (asking when a shell runs); true without a terminal.
bool TerminalMayClose(WindowHost* window);
// The window's terminal panel, or null.
TerminalPanel* TerminalOf(WindowHost* window);
}  // namespace ext
