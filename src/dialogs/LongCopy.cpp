#include "dialogs/LongCopy.h"

#include <windows.h>

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "base/AnswerOutside.h"
#include "base/HeldInput.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Progress.h"
#include "document/ControlDocument.h"
#include "document/EditorView.h"
#include "shell/Host.h"

namespace dialogs {
namespace {

// The keeper's window is sent this to take a copied text (lParam: the std::string, moved from).
constexpr UINT kMsgTake = WM_APP + 1;
constexpr UINT kMsgEnd = WM_APP + 2;

// The clipboard's text of a copied text, as the control makes it: NULs made spaces, then UTF-16 units.
HGLOBAL Render(std::string& text) {
    std::replace(text.begin(), text.end(), '\0', ' ');
    HGLOBAL block = nullptr;
    wchar_t* units = nullptr;
    const bool made = control::ClipboardUnits(
        text,
        [&](size_t count) -> wchar_t* {
            block = GlobalAlloc(GMEM_MOVEABLE, count * sizeof(wchar_t));
            units = block ? static_cast<wchar_t*>(GlobalLock(block)) : nullptr;
            return units;
        },
        nullptr);
    if (units) GlobalUnlock(block);
    if (!made && block) block = GlobalFree(block);
    return block;
}

// The clipboard's owner of the long copies: a hidden window on a thread of its own that keeps the last
// long copy's text and makes the clipboard's text of it only when a program asks for it, the system's
// delayed rendering. Put on the clipboard whole when copied, a text of 100 MiB had the system move
// hundreds of MiB at once, which held the window: so nothing of its size moves until it is pasted, and
// then on this thread. It is made whole when the program ends (or the window goes), so the clipboard
// keeps it after the program; forgotten when another copy takes the clipboard.
struct Keeper {
    HWND window = nullptr;
    std::string text;  // the copy whose clipboard text is still to be made
    std::mutex lock;   // over text: the program's own Paste reads it on a worker

    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* keeper = reinterpret_cast<Keeper*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        switch (message) {
            case kMsgTake: {
                if (!keeper || !OpenClipboardRetrying(window)) return 0;
                // The clipboard's earlier text of ours is let go (WM_DESTROYCLIPBOARD) as it empties.
                EmptyClipboard();
                {
                    std::lock_guard<std::mutex> held(keeper->lock);
                    keeper->text = std::move(*reinterpret_cast<std::string*>(lParam));
                }
                SetClipboardData(CF_UNICODETEXT, nullptr);
                // The program's own readers of copies (the clipboard history) leave it unread.
                if (HGLOBAL mark = GlobalAlloc(GMEM_MOVEABLE, 1); mark && !SetClipboardData(LongClipboardTextFormat(), mark))
                    GlobalFree(mark);
                CloseClipboard();
                const bool placed = IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE;
                if (!placed) keeper->LetGo();
                return placed ? 1 : 0;
            }
            case WM_RENDERFORMAT:
                // A program asks for the text: made now (the clipboard is open for it already).
                if (keeper && wParam == CF_UNICODETEXT) {
                    std::lock_guard<std::mutex> held(keeper->lock);
                    if (!keeper->text.empty()) {
                        if (HGLOBAL block = Render(keeper->text); block && !SetClipboardData(CF_UNICODETEXT, block))
                            GlobalFree(block);
                        std::string().swap(keeper->text);
                    }
                }
                return 0;
            case WM_RENDERALLFORMATS:
                // The window goes while the clipboard is still its own: the text is made for those after it.
                if (keeper && OpenClipboard(window)) {
                    std::lock_guard<std::mutex> held(keeper->lock);
                    if (GetClipboardOwner() == window && !keeper->text.empty()) {
                        if (HGLOBAL block = Render(keeper->text); block && !SetClipboardData(CF_UNICODETEXT, block))
                            GlobalFree(block);
                    }
                    CloseClipboard();
                    std::string().swap(keeper->text);
                }
                return 0;
            case WM_DESTROYCLIPBOARD:
                if (keeper) keeper->LetGo();
                return 0;
            case kMsgEnd:
                DestroyWindow(window);
                return 0;
            case WM_DESTROY:
                if (keeper) keeper->window = nullptr;
                PostQuitMessage(0);
                return 0;
            default: return DefWindowProcW(window, message, wParam, lParam);
        }
    }

    static DWORD WINAPI Run(void* context) {
        auto* keeper = static_cast<Keeper*>(context);
        WNDCLASSW type{};
        type.lpfnWndProc = Proc;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = L"OrvaneClipboardKeeper";
        RegisterClassW(&type);
        HWND window = CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance,
                                      nullptr);
        if (window) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(keeper));
        keeper->window = window;
        SetEvent(keeper->ready);
        if (!window) return 0;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
        return 0;
    }

    void LetGo() {
        std::lock_guard<std::mutex> held(lock);
        std::string().swap(text);
    }

    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = nullptr;
};

// Made on the window's thread, read by the program's own Paste on a worker.
std::atomic<Keeper*> g_keeper = nullptr;

// The keeper, made on first use; its window, or null when it could not be made.
HWND KeeperWindow() {
    if (!g_keeper) {
        auto* keeper = new Keeper();  // lives until the program ends (KeepCopiedText)
        if (keeper->ready) keeper->thread = CreateThread(nullptr, 0, Keeper::Run, keeper, 0, nullptr);
        if (keeper->thread) WaitForSingleObject(keeper->ready, INFINITE);
        g_keeper = keeper;
    }
    return g_keeper.load()->window;
}

}  // namespace

bool LongStretchSelected(const EditorView& view) {
    const int64_t start = view.Call(SCI_GETSELECTIONSTART), end = view.Call(SCI_GETSELECTIONEND);
    return view.hwnd && view.Call(SCI_GETSELECTIONS) == 1 && !view.Call(SCI_SELECTIONISRECTANGLE) &&
           view.Call(SCI_GETSELECTIONMODE) == SC_SEL_STREAM && end - start > kLongCopyBytes;
}

bool PutLongText(EditorView& view, std::string& text) {
    const HWND keeper = KeeperWindow();
    if (!keeper) return false;
    // Handed to the keeper, which takes the clipboard (waiting for the program that had it to let go of
    // it) while the window answers.
    Progress progress;
    progress.instruction = Tr(L"Copying...");
    bool placed = false;
    WindowHost* frame = host::Of(view.hwnd);
    RunWithProgress(frame ? frame->Window() : GetAncestor(view.hwnd, GA_ROOT), progress, [&](Progress&) {
        placed = SendMessageW(keeper, kMsgTake, 0, reinterpret_cast<LPARAM>(&text)) != 0;
    });
    return placed;
}

void CopyOfView(EditorView& view, bool allowLine) {
    const int64_t start = view.Call(SCI_GETSELECTIONSTART), end = view.Call(SCI_GETSELECTIONEND);
    if (!LongStretchSelected(view) || !KeeperWindow()) {
        view.Call(allowLine ? SCI_COPYALLOWLINE : SCI_COPY);
        return;
    }
    held::Work work;
    WaitCursor wait;
    std::string text;
    if (!control::CopyOut(view, start, end, text, [&] {
            AnswerOutside();
            held::TakeWaiting();
            return !work.StopAsked();
        }))
        return;
    if (!PutLongText(view, text)) return;
    // A macro being recorded takes the copy as a step, as it takes the control's own: the control is
    // asked to copy with nothing selected, which it records and does nothing for.
    ViewState place;
    view.SaveViewState(place);
    place.foldedLines.clear();
    view.Call(SCI_SETEMPTYSELECTION, static_cast<uptr_t>(view.Call(SCI_GETCURRENTPOS)));
    view.Call(SCI_COPY);
    view.RestoreViewState(place, false);
}

bool CopiedTextOwed() {
    Keeper* keeper = g_keeper;
    if (!keeper) return false;
    std::lock_guard<std::mutex> held(keeper->lock);
    return !keeper->text.empty() && keeper->window && GetClipboardOwner() == keeper->window;
}

bool ReadOwnCopy(const std::function<bool(std::string_view text)>& take) {
    Keeper* keeper = g_keeper;
    if (!keeper) return false;
    std::lock_guard<std::mutex> held(keeper->lock);
    return !keeper->text.empty() && keeper->window && GetClipboardOwner() == keeper->window && take(keeper->text);
}

void KeepCopiedText() {
    Keeper* keeper = g_keeper.exchange(nullptr);
    if (!keeper) return;
    // Its window goes: the system has it make the text it still owes the clipboard.
    if (keeper->window) SendMessageW(keeper->window, kMsgEnd, 0, 0);
    if (keeper->thread) {
        WaitForSingleObject(keeper->thread, INFINITE);
        CloseHandle(keeper->thread);
    }
    if (keeper->ready) CloseHandle(keeper->ready);
    delete keeper;
}

}  // namespace dialogs
