// The fixture that tests with real windows share: the editing control's window classes and the
// languages once per program, the default settings in the light theme before each test, and every
// window and document gone after it.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <scintilla/Scintilla.h>

#include <string>
#include <vector>

#include "base/HeldInput.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "shell/App.h"
#include "shell/CommandLine.h"
#include "shell/Frame.h"
#include "shell/Startup.h"
#include "support/TestSupport.h"

namespace testsupport {

// Test programs share one display, and any of them may take the activation at any moment. The editing
// control closes its autocompletion list and its call tip when it loses the keyboard focus, so a test
// that waits for one of them to show, or looks at one shown, would fail now and then. While an object
// of this class lives, the editing controls this thread creates do not hear of the focus leaving for
// another thread or program; the focus moving between this thread's own windows still reaches them.
class EditorsKeepTheirFocus {
public:
    EditorsKeepTheirFocus() : hook_(SetWindowsHookExW(WH_CBT, Created, nullptr, GetCurrentThreadId())) {}
    ~EditorsKeepTheirFocus() {
        if (hook_) UnhookWindowsHookEx(hook_);
    }
    EditorsKeepTheirFocus(const EditorsKeepTheirFocus&) = delete;
    EditorsKeepTheirFocus& operator=(const EditorsKeepTheirFocus&) = delete;
    bool Hooked() const { return hook_ != nullptr; }

private:
    static constexpr UINT_PTR kSubclass = 0x4F46;
    static LRESULT CALLBACK Created(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND) {
            const HWND window = reinterpret_cast<HWND>(wParam);
            wchar_t name[16] = {};
            if (GetClassNameW(window, name, 16) && std::wstring_view(name) == L"Scintilla")
                SetWindowSubclass(window, Proc, kSubclass, 0);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
        if (message == WM_KILLFOCUS) {
            const HWND next = reinterpret_cast<HWND>(wParam);
            if (!next || GetWindowThreadProcessId(next, nullptr) != GetCurrentThreadId()) return 0;
        }
        if (message == WM_NCDESTROY) RemoveWindowSubclass(window, Proc, kSubclass);
        return DefSubclassProc(window, message, wParam, lParam);
    }
    HHOOK hook_;
};

// Counts the changes of text an editing control reports to its parent (its SCN_MODIFIED notices of an
// insertion or a deletion) while it lives: how many replacements a command, an undo or a redo made.
class TextChangeCount {
public:
    explicit TextChangeCount(HWND view) : view_(view), parent_(GetParent(view)) {
        SetWindowSubclass(parent_, Proc, kSubclass, reinterpret_cast<DWORD_PTR>(this));
    }
    ~TextChangeCount() { RemoveWindowSubclass(parent_, Proc, kSubclass); }
    TextChangeCount(const TextChangeCount&) = delete;
    TextChangeCount& operator=(const TextChangeCount&) = delete;
    int changes = 0;

private:
    static constexpr UINT_PTR kSubclass = 0x5443;
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
        if (message == WM_NOTIFY) {
            const auto* n = reinterpret_cast<const SCNotification*>(lParam);
            auto* self = reinterpret_cast<TextChangeCount*>(data);
            if (n->nmhdr.hwndFrom == self->view_ && n->nmhdr.code == SCN_MODIFIED &&
                (n->modificationType & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)))
                ++self->changes;
        }
        return DefSubclassProc(window, message, wParam, lParam);
    }
    HWND view_;
    HWND parent_;
};

// Runs what the program's main loop runs, until nothing waits: what the user gave while long work held
// the window (kept, and carried out as given), then each message in the queue through the program's own
// handling (its pre-translation, the shortcuts among it, then translation and dispatch).
inline void RunLikeTheMainLoop() {
    // Kept input goes back into the system's input and reaches the queue a moment later; what was kept
    // after it follows once it was taken.
    for (int idle = 0; idle < 200;) {
        CarryOutHeldInput();
        MSG msg;
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!held::Any()) break;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            ++idle;
            continue;
        }
        if (msg.message == WM_QUIT) break;
        HandleMessage(msg);
    }
}

// A key pressed and let go in the window, as the keyboard puts it there (posted to it, with its scan
// code and repeat count), then the program's main loop run: its pre-translation and the window's shortcuts
// see the key as they see a typed one.
inline void PressThroughTheLoop(HWND window, WORD key) {
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
    PostMessageW(window, WM_KEYDOWN, key, scan | 1);
    PostMessageW(window, WM_KEYUP, key, scan | 1 | (LPARAM{1} << 30) | (LPARAM{1} << 31));
    RunLikeTheMainLoop();
}

// The keys kept while long work held the window, in their order (their key-down messages, taken
// rather than carried out); everything else kept is carried out as the program would.
inline std::vector<WPARAM> KeysKeptForAfter() {
    std::vector<WPARAM> keys;
    for (const MSG& msg : held::TakeKeptKeysForTests()) keys.push_back(msg.wParam);
    held::CarryOut(HandleMessage);
    return keys;
}

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(RegisterEditingControl());
        Languages::Load();
    }

    // The editing controls keep the focus whatever other test programs do (see EditorsKeepTheirFocus),
    // default settings, the light theme, no checks of the disk in the background, and no language
    // servers: a document of C or Python would otherwise look for its server in the background and
    // put up a notice at a moment the test does not choose (the language-server tests turn them on).
    void SetUp() override {
        ASSERT_TRUE(keepFocus_.Hooked());
        ResetSettings();
        SetThemeName(L"Light");
        TheSettings.DetectChanges = false;
        TheSettings.LspEnabled = false;
    }

    // Destroys every window (no question is asked) and runs the messages that follow.
    static void DestroyWindows() {
        for (Frame* frame : std::vector<Frame*>(TheApp.frames)) DestroyWindow(frame->hwnd);
        Pump();
    }

    // Forgets every document and starts the numbering of documents again.
    static void ForgetDocuments() {
        OpenDocuments().clear();
        TheApp.nextDocId = 1;
    }

    // A new window of the mode at the size, showing a new untitled document.
    static Frame* NewFrameWithUntitled(UiMode mode, int width = 900, int height = 600) {
        Frame* frame = TheApp.NewFrame(mode);
        EXPECT_NE(frame, nullptr);
        if (!frame) return nullptr;
        SetWindowPos(frame->hwnd, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE);
        frame->ShowDoc(TheApp.NewUntitled(), true, -1, false);
        Pump();
        return frame;
    }

    // Opens the file as a document of the application; a failure is reported with the error it gave.
    static Document* OpenAsDocument(const std::wstring& path, bool encodingGiven = false) {
        OpenRequest request;
        request.path = path;
        request.encodingGiven = encodingGiven;
        std::wstring error;
        Document* doc = TheApp.OpenPath(request, error);
        EXPECT_NE(doc, nullptr) << std::string(ToUtf8(error));
        return doc;
    }

    // Writes the bytes to the file first.
    static Document* WriteAndOpen(const std::wstring& path, const std::string& bytes, bool encodingGiven = false) {
        WriteWholeFile(path, bytes);
        return OpenAsDocument(path, encodingGiven);
    }

    static EditorView& ActiveView(Frame* frame) { return frame->panes[frame->activePane].view; }

    // A new untitled document in the window with the language (by id) and end-of-line mode, holding
    // the text; "|" in it marks the caret.
    static Document* ShowMarked(Frame* frame, const char* language, const std::string& marked,
                                int eolMode = SC_EOL_LF) {
        Document* doc = TheApp.NewUntitled();
        frame->ShowDoc(doc, true, -1, false);
        frame->SetLanguage(doc, Languages::Find(language));
        EditorView& view = ActiveView(frame);
        view.Call(SCI_SETEOLMODE, eolMode);
        std::string text = marked;
        const size_t caret = text.find('|');
        if (caret != std::string::npos) text.erase(caret, 1);
        view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str()));
        view.Call(SCI_GOTOPOS, caret == std::string::npos ? text.size() : caret);
        Pump();
        return doc;
    }

    // The active view's text with "|" at the caret.
    static std::string MarkedText(Frame* frame) {
        const EditorView& view = ActiveView(frame);
        const std::string text = view.Text();
        const auto caret = static_cast<size_t>(view.Call(SCI_GETCURRENTPOS));
        return text.substr(0, caret) + '|' + text.substr(caret);
    }

    // Writes and opens the file, shows it in the window (when one is given) and runs the messages.
    static Document* WriteAndShow(Frame* frame, const std::wstring& path, const std::string& bytes,
                                  bool encodingGiven = false) {
        Document* doc = WriteAndOpen(path, bytes, encodingGiven);
        if (doc && frame) frame->ShowDoc(doc, true, -1, false);
        Pump();
        return doc;
    }

    EditorsKeepTheirFocus keepFocus_;
};

}  // namespace testsupport
