// Workspace edits over real documents in a window: all or nothing, one undo step per document, files
// that were not open shown as changed tabs and released again on a refusal.
#include <gtest/gtest.h>

#include <scintilla/Scintilla.h>

#include <atomic>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "base/HeldInput.h"
#include "lsp/Edits.h"
#include "lsp/FeatureSupport.h"
#include "lsp/Lsp.h"
#include "shell/App.h"
#include "shell/Frame.h"
#include "shell/SaveDialogs.h"

using lsptest::Notices;

namespace {

lsp::TextEdit Edit(int line, int from, int toLine, int to, const char* text) {
    return lsp::TextEdit{lsp::Range{{line, from}, {toLine, to}}, text};
}

class LspEdits : public lsptest::FeatureTest {
public:
    lsp::FileEdits For(const std::wstring& relative, std::vector<lsp::TextEdit> edits) const {
        return lsp::FileEdits{Uri(relative), std::nullopt, std::move(edits)};
    }
    lsp::FileEdits ForUri(const std::string& uri, std::vector<lsp::TextEdit> edits) const {
        return lsp::FileEdits{uri, std::nullopt, std::move(edits)};
    }
    std::string FolderUri(const std::wstring& relative) const { return Uri(relative) + "/"; }
    // Files 0 to count - 1 named by `name`, each holding "old\n", and an edit of each to "new\n".
    lsp::WorkspaceEdit ManyFiles(int count, const std::function<std::wstring(int)>& name) const {
        lsp::WorkspaceEdit edit;
        for (int i = 0; i < count; ++i) {
            File(name(i), "old\n");
            edit.files.push_back(For(name(i), {Edit(0, 0, 0, 3, "new")}));
        }
        return edit;
    }
protected:
    static std::string TextOf(Document* doc) { return doc->Utf8Text(); }
    // Applies the edit as the client does and waits for its outcome: whether it was applied, and why not.
    std::pair<bool, std::string> Apply(Frame* frame, lsp::WorkspaceEdit edit, lsp::Units units, bool ask = false) {
        std::optional<std::pair<bool, std::string>> outcome;
        lsp::ApplyWorkspaceEdit(frame, std::move(edit), units, nullptr, ask,
                                [&](bool applied, const std::wstring& error) { outcome.emplace(applied, ToUtf8(error)); });
        EXPECT_FALSE(outcome) << "the edit waits for the next turn";
        EXPECT_TRUE(time_.Until([&] { return outcome.has_value(); }));
        return outcome.value_or(std::pair<bool, std::string>{false, "(no outcome)"});
    }
};

}  // namespace

TEST_F(LspEdits, AllOrNothing) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    struct Case {
        const char* name;
        std::function<lsp::WorkspaceEdit(LspEdits&, Document* open)> edit;
        std::string error;        // empty: accepted
        std::string openText;     // a.txt afterwards
        bool bShown = false;      // b.txt, not open before, is a tab afterwards
    };
    using W = lsp::WorkspaceEdit;
    const Case cases[] = {
        {"two insertions at one offset keep the server's order",
         [](LspEdits& t, Document*) { return W{{t.For(L"p\\a.txt", {Edit(0, 0, 0, 0, "x"), Edit(0, 0, 0, 0, "y")})}}; },
         "", "xyalpha\nbeta\n"},
        {"touching edits are accepted",
         [](LspEdits& t, Document*) { return W{{t.For(L"p\\a.txt", {Edit(0, 0, 0, 2, "AL"), Edit(0, 2, 0, 5, "PHA")})}}; },
         "", "ALPHA\nbeta\n"},
        {"edits overlapping by one byte don't fit",
         [](LspEdits& t, Document*) { return W{{t.For(L"p\\a.txt", {Edit(0, 0, 0, 3, "A"), Edit(0, 2, 0, 5, "B")})}}; },
         "The changes don't fit a.txt, so nothing was changed.", "alpha\nbeta\n"},
        {"a place past the text doesn't fit",
         [](LspEdits& t, Document*) { return W{{t.For(L"p\\a.txt", {Edit(9, 0, 9, 0, "z")})}}; },
         "The changes don't fit a.txt, so nothing was changed.", "alpha\nbeta\n"},
        {"an unopened file becomes a changed tab",
         [](LspEdits& t, Document*) {
             return W{{t.For(L"p\\a.txt", {Edit(1, 0, 1, 4, "BETA")}), t.For(L"p\\b.txt", {Edit(0, 0, 0, 3, "ONE")})}};
         },
         "", "alpha\nBETA\n", true},
        {"a later refusal releases the file opened for the edit",
         [](LspEdits& t, Document*) {
             return W{{t.For(L"p\\b.txt", {Edit(0, 0, 0, 3, "ONE")}), t.For(L"p\\ro.txt", {Edit(0, 0, 0, 0, "z")})}};
         },
         "ro.txt can't be changed, so nothing was.", "alpha\nbeta\n"},
        {"creating a file is refused before anything opens",
         [](LspEdits& t, Document*) {
             W w{{t.For(L"p\\b.txt", {Edit(0, 0, 0, 3, "ONE")})}};
             w.skipped = true;
             return w;
         },
         "The language server wanted to create, rename or delete a file, so nothing was changed.", "alpha\nbeta\n"},
        {"a file that isn't there",
         [](LspEdits& t, Document*) {
             return W{{t.For(L"p\\a.txt", {Edit(0, 0, 0, 0, "x")}), t.For(L"p\\gone.txt", {Edit(0, 0, 0, 0, "x")})}};
         },
         "Could not open gone.txt, so nothing was changed.", "alpha\nbeta\n"},
        {"the folder itself is named",
         [](LspEdits& t, Document*) { return W{{t.ForUri(t.FolderUri(L"p"), {Edit(0, 0, 0, 0, "x")})}}; },
         "Could not open p, so nothing was changed.", "alpha\nbeta\n"},
        {"a URI that names no local file",
         [](LspEdits&, Document*) { return W{{lsp::FileEdits{"https://example.com/a.txt", std::nullopt, {}}}}; },
         "The language server named a file Orvane can't open, so nothing was changed.", "alpha\nbeta\n"},
        {"an open modified document the server never saw",
         [](LspEdits& t, Document* open) {
             open->modified = true;
             return W{{t.For(L"p\\a.txt", {Edit(0, 0, 0, 0, "x")})}};
         },
         "a.txt has changed since the language server looked at it, so nothing was changed.", "alpha\nbeta\n"},
        {"a version the document no longer has",
         [](LspEdits& t, Document* open) {
             open->lsp = std::make_shared<LspDoc>();
             open->lsp->version = 4;
             lsp::FileEdits f = t.For(L"p\\a.txt", {Edit(0, 0, 0, 0, "x")});
             f.version = 3;
             return W{{f}};
         },
         "a.txt has changed since the language server looked at it, so nothing was changed.", "alpha\nbeta\n"},
        {"an empty edit changes nothing and succeeds", [](LspEdits&, Document*) { return W{}; }, "", "alpha\nbeta\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        File(L"p\\b.txt", "one\ntwo\n");
        File(L"p\\ro.txt", "fixed\n");
        Document* ro = WriteAndShow(frame, Path(L"p\\ro.txt"), "fixed\n");
        ro->readOnly = true;
        Document* a = WriteAndShow(frame, Path(L"p\\a.txt"), "alpha\nbeta\n");
        EditorView& view = frame->panes[0].view;
        view.Call(SCI_EMPTYUNDOBUFFER);
        const auto [applied, error] = Apply(frame, c.edit(*this, a), lsp::Units::Utf16);
        EXPECT_EQ(applied, c.error.empty());
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(TextOf(a), c.openText);
        EXPECT_EQ(frame->panes[0].CurrentTab()->doc, a) << "the current tab stays";
        Document* b = TheApp.FindDoc(Path(L"p\\b.txt"));
        EXPECT_EQ(b != nullptr, c.bShown);
        if (b) {
            EXPECT_TRUE(frame->HasDoc(b));
            EXPECT_TRUE(b->modified);
            EXPECT_EQ(TextOf(b), "ONE\ntwo\n");
        }
        EXPECT_EQ(Disk(L"p\\b.txt"), "one\ntwo\n") << "nothing is saved";
        EXPECT_EQ(Disk(L"p\\a.txt"), "alpha\nbeta\n");
        if (applied && c.openText != "alpha\nbeta\n") {
            // One Undo takes the whole change back.
            view.Call(SCI_UNDO);
            EXPECT_EQ(TextOf(a), "alpha\nbeta\n");
            EXPECT_FALSE(view.Call(SCI_CANUNDO));
        }
        a->modified = false;
        a->lsp.reset();
        for (Document* doc : {a, ro, b})
            if (doc) frame->CloseDoc(doc, false);
    }
}

TEST_F(LspEdits, SavedDocumentIsAcceptedAgain) {
    File(L"p\\a.txt", "");
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* a = WriteAndShow(frame, Path(L"p\\a.txt"), "alpha\n");
    EditorView& view = frame->panes[0].view;
    view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("alpha2\n"));
    ASSERT_TRUE(a->modified);
    const lsp::WorkspaceEdit edit{{For(L"p\\a.txt", {Edit(0, 0, 0, 5, "omega")})}};
    EXPECT_EQ(Apply(frame, edit, lsp::Units::Utf8),
              std::make_pair(false, std::string("a.txt has changed since the language server looked at it, so nothing was changed.")));
    ASSERT_TRUE(frame->SaveDoc(a, false, false, false));
    EXPECT_EQ(Apply(frame, edit, lsp::Units::Utf8), std::make_pair(true, std::string()));
    EXPECT_EQ(TextOf(a), "omega2\n");
}

namespace {

struct Question {
    std::wstring instruction;
    std::wstring content;
    int asks = 0;
    int answer = -1;  // the button chosen; -1 cancels
};
Question g_question;
const dialogs::Hooks kQuestionHooks = [] {
    dialogs::Hooks hooks;
    hooks.ask = [](HWND, const std::wstring& instruction, const std::wstring& content, const std::vector<std::wstring>&) {
        ++g_question.asks;
        g_question.instruction = instruction;
        g_question.content = content;
        return g_question.answer;
    };
    return hooks;
}();
Frame* g_escFrame = nullptr;

}  // namespace

TEST_F(LspEdits, AnEditThatOpensManyFilesAsksAndNeverHoldsTheWindowLong) {
    constexpr int kFiles = 500;
    auto name = [](int i) {
        const std::wstring n = std::to_wstring(i);
        return L"p\\sub\\f" + std::wstring(3 - n.size(), L'0') + n + L".txt";
    };
    const lsp::WorkspaceEdit edit = ManyFiles(kFiles, name);
    g_question = Question{};
    dialogs::SetHooksForTests(&kQuestionHooks);
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    File(L"p\\current.txt", "");
    Document* current = WriteAndShow(frame, Path(L"p\\current.txt"), "here\n");

    // Declined: nothing opens. The question names the first files with their folders.
    EXPECT_EQ(Apply(frame, edit, lsp::Units::Utf8, true), std::make_pair(false, std::string()));
    EXPECT_EQ(g_question.instruction, L"The server wants to change 500 files. Apply?");
    std::wstring named;
    for (int i = 0; i < 8; ++i) named += Path(name(i)) + L"\n";
    EXPECT_EQ(g_question.content, named + L"and 492 more\n\nFiles that aren't open open as changed tabs. Nothing is saved "
                                          L"until you save them.");
    EXPECT_EQ(TheApp.FindDoc(Path(name(0))), nullptr);

    // A few files that aren't open are changed without a question; so is an edit whose caller asked.
    const lsp::WorkspaceEdit few{{edit.files[0], edit.files[1], edit.files[2]}};
    EXPECT_EQ(Apply(frame, few, lsp::Units::Utf8, true), std::make_pair(true, std::string()));
    EXPECT_EQ(g_question.asks, 1);
    for (int i = 0; i < 3; ++i) {
        Document* doc = TheApp.FindDoc(Path(name(i)));
        ASSERT_TRUE(doc);
        EXPECT_EQ(TextOf(doc), "new\n");
        doc->modified = false;
        frame->CloseDoc(doc, false);
    }

    // Esc while the files are opened stops the edit: those opened so far are let go.
    g_escFrame = frame;
    lsp::SetNoticeSinkForTests([](const std::wstring& text, unsigned ms) {
        Notices::Shown().push_back({text, ms});
        MSG esc{};
        esc.hwnd = g_escFrame->panes[0].view.hwnd;
        esc.message = WM_KEYDOWN;
        esc.wParam = VK_ESCAPE;
        if (text.starts_with(L"Opening")) { EXPECT_TRUE(ext::LspPreTranslate(esc)); }
    });
    g_question.answer = 0;
    size_t shown = Notices::Shown().size();
    EXPECT_EQ(Apply(frame, edit, lsp::Units::Utf8, true), std::make_pair(false, std::string("Stopped, so nothing was changed.")));
    ASSERT_GT(Notices::Shown().size(), shown);
    for (int i = 0; i < kFiles; ++i) ASSERT_EQ(TheApp.FindDoc(Path(name(i))), nullptr) << i;
    lsp::SetNoticeSinkForTests([](const std::wstring& text, unsigned ms) { Notices::Shown().push_back({text, ms}); });

    // Applied: the files are opened and checked a slice at a time, the progress on the status bar,
    // and every one changes as a tab behind the current one.
    shown = Notices::Shown().size();
    EXPECT_EQ(Apply(frame, edit, lsp::Units::Utf8, true), std::make_pair(true, std::string()));
    std::vector<std::wstring> progress;
    for (size_t i = shown; i < Notices::Shown().size(); ++i) progress.push_back(Notices::Shown()[i].text);
    ASSERT_FALSE(progress.empty()) << "all in one step";
    for (const std::wstring& text : progress) {
        EXPECT_TRUE(text.starts_with(L"Opening the files of the language server's change: ") ||
                    text.starts_with(L"Showing the changed files: "))
            << ToUtf8(text);
        EXPECT_TRUE(text.ends_with(L" of 500 (Esc stops)") || text.ends_with(L" of 500")) << ToUtf8(text);
    }
    EXPECT_EQ(frame->panes[0].CurrentTab()->doc, current);
    for (int i = 0; i < kFiles; ++i) {
        Document* doc = TheApp.FindDoc(Path(name(i)));
        ASSERT_TRUE(doc) << i;
        EXPECT_TRUE(frame->HasDoc(doc));
        EXPECT_EQ(TextOf(doc), "new\n");
    }
    EXPECT_EQ(Disk(name(0)), "old\n");
    dialogs::SetHooksForTests(nullptr);
}

TEST_F(LspEdits, ADocumentEditedWhileTheFilesOpenRefusesTheEdit) {
    // The window runs between the slices: what was checked then must still hold when the changes are made.
    File(L"p\\a.txt", "");
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    Document* a = WriteAndShow(frame, Path(L"p\\a.txt"), "alpha\n");
    lsp::WorkspaceEdit edit{{For(L"p\\a.txt", {Edit(0, 0, 0, 5, "omega")})}};
    for (int i = 0; i < 200; ++i) {
        const std::wstring name = L"p\\g" + std::to_wstring(i) + L".txt";
        File(name, "x\n");
        edit.files.push_back(For(name, {Edit(0, 0, 0, 1, "y")}));
    }
    g_escFrame = frame;
    g_question = Question{};
    lsp::SetNoticeSinkForTests([](const std::wstring& text, unsigned ms) {
        Notices::Shown().push_back({text, ms});
        if (g_question.asks++ == 0) g_escFrame->panes[0].view.Call(SCI_INSERTTEXT, 0, reinterpret_cast<sptr_t>("#"));
    });
    EXPECT_EQ(Apply(frame, edit, lsp::Units::Utf8),
              std::make_pair(false, std::string("a.txt has changed since the language server looked at it, so nothing was changed.")));
    lsp::SetNoticeSinkForTests([](const std::wstring& text, unsigned ms) { Notices::Shown().push_back({text, ms}); });
    EXPECT_GT(g_question.asks, 0) << "all in one step";
    EXPECT_EQ(TextOf(a), "#alpha\n");
    EXPECT_EQ(TheApp.FindDoc(Path(L"p\\g0.txt")), nullptr);
}

namespace {

// The window of the test's thread that a reader on another thread asks again and again, and what the
// window saw each time it answered while the changes of a workspace edit went in (the program at
// long work, the first file changed and the last not yet).
struct Asker {
    std::atomic<int> answeredBetween{0};
    std::function<bool()> between;

    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_APP && g_asker && g_asker->between && g_asker->between()) ++g_asker->answeredBetween;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    static Asker* g_asker;
};
Asker* Asker::g_asker = nullptr;

// The edit's clock while its changes go in: a second on at each reading, so that each document is a
// slice of its own, read once the asker's question waits, for the window to answer it between the
// slices; the first reading then presses Esc when the case asks for it.
bool g_escWhileChanging = false;
uint64_t EditClock() {
    static uint64_t now = 0;
    if (held::Busy()) {
        if (std::exchange(g_escWhileChanging, false))
            PostMessageW(g_escFrame->panes[0].view.hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
        for (int i = 0; i < 10000 && !(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE); ++i) Sleep(1);
    }
    return now += 1000;
}

}  // namespace

// The changes of an edit of 500 files go in a document at a time, the window answering a reader
// between them (in one step they held it for 2.5 s), and Esc meanwhile takes back every document
// changed so far: the edit is then refused whole, the files opened for it let go, and the one the
// window showed has its caret where it stood (it was left where the change began).
TEST_F(LspEdits, ManyFilesChangeInSlicesAndEscTakesThemBack) {
    constexpr int kFiles = 500;
    auto name = [](int i) { return L"p\\many\\f" + std::to_wstring(i) + L".txt"; };
    const lsp::WorkspaceEdit edit = ManyFiles(kFiles, name);
    g_question = Question{};
    g_question.answer = 0;
    dialogs::SetHooksForTests(&kQuestionHooks);
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    g_escFrame = frame;
    Document* shown = WriteAndShow(frame, Path(name(0)), "old\n");
    ASSERT_NE(shown, nullptr);
    frame->panes[0].view.Call(SCI_SETEMPTYSELECTION, 2);

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Asker::Proc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"OrvaneTestAsker";
    RegisterClassW(&windowClass);
    const HWND asked = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      windowClass.hInstance, nullptr);
    ASSERT_NE(asked, nullptr);
    Asker asker;
    asker.between = [&] {
        Document* first = TheApp.FindDoc(Path(name(0)));
        Document* last = TheApp.FindDoc(Path(name(kFiles - 1)));
        return held::Busy() && first && last && TextOf(first) == "new\n" && TextOf(last) == "old\n";
    };
    Asker::g_asker = &asker;
    testsupport::AskAgainAndAgain asking(asked, WM_APP, [](LRESULT) {});
    ASSERT_TRUE(asking.Started());
    asking.Begin();
    lsp::SetEditClockForTests(EditClock);

    struct Case {
        const char* name;
        bool esc;
    } cases[] = {{"Esc while the files change", true}, {"applied", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asker.answeredBetween = 0;
        g_escWhileChanging = c.esc;
        const auto outcome = Apply(frame, edit, lsp::Units::Utf8, true);
        EXPECT_GT(asker.answeredBetween, 0) << "the window did not answer while the files changed";
        if (c.esc) {
            EXPECT_EQ(outcome, std::make_pair(false, std::string("Stopped, so nothing was changed.")));
            EXPECT_EQ(TextOf(shown), "old\n");
            EXPECT_EQ(frame->panes[0].view.Call(SCI_GETCURRENTPOS), 2);
            EXPECT_EQ(frame->panes[0].view.Call(SCI_GETANCHOR), 2);
            for (int i = 1; i < kFiles; ++i) ASSERT_EQ(TheApp.FindDoc(Path(name(i))), nullptr) << i;
        } else {
            EXPECT_EQ(outcome, std::make_pair(true, std::string()));
            for (int i = 0; i < kFiles; ++i) {
                Document* doc = TheApp.FindDoc(Path(name(i)));
                ASSERT_TRUE(doc) << i;
                EXPECT_EQ(TextOf(doc), "new\n");
            }
        }
        EXPECT_FALSE(held::Any());
    }

    lsp::SetEditClockForTests(nullptr);
    asking.Stop();
    Asker::g_asker = nullptr;
    DestroyWindow(asked);
    dialogs::SetHooksForTests(nullptr);
}

namespace {

// The window that a notice of the edit's progress closes (WM_CLOSE, posted as the system or another
// program posts it), once, at the first notice that begins with `closeAt`.
Frame* g_closedFrame = nullptr;
const wchar_t* g_closeAt = nullptr;

uint64_t SliceClock() {
    static uint64_t now = 0;
    return now += 1000;  // a slice at each reading: a file a step
}

// The program's loop as the system runs it until done: the messages waiting in the queue first, and only
// then a timer that is due (the next step of the edit); false after the real limit.
bool RunUntil(lsptest::FakeTime& time, const std::function<bool()>& done) {
    const ULONGLONG end = GetTickCount64() + 60000;
    while (!done()) {
        if (GetTickCount64() >= end) return false;
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            continue;
        }
        uint64_t due = 0;
        for (const auto& [id, timer] : time.Timers())
            if (id != lsp::kTimerTick && timer.delay <= 1) {
                due = id;
                break;
            }
        if (due) time.Fire(due);
        else MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

}  // namespace

// A close of the window while the files of a language server's edit open stops the edit as Esc does:
// nothing is changed, the edit is refused, and the close asks its questions. A close once the changes
// are made, while the changed files are still becoming tabs, asks about every one of them. The files
// used to open and change while the close's question was up, and the window went with them unsaved
// and unasked about.
TEST_F(LspEdits, ACloseStopsTheEditOrAsksAboutEveryChangedFile) {
    constexpr int kFiles = 40;
    auto name = [](int i) { return L"p\\closing\\f" + std::to_wstring(i) + L".txt"; };
    const lsp::WorkspaceEdit edit = ManyFiles(kFiles, name);
    g_question = Question{};
    g_question.answer = 0;
    dialogs::SetHooksForTests(&kQuestionHooks);
    lsp::SetEditClockForTests(SliceClock);
    Frame* other = NewFrameWithUntitled(UiMode::Advanced);  // the program goes on with it
    ASSERT_NE(other, nullptr);
    File(L"p\\typed.txt", "");

    struct Case {
        const char* name;
        const wchar_t* closeAt;
        std::pair<bool, std::string> outcome;
        int filesAsked;  // of the edit's files, in the close's questions
    } cases[] = {
        {"closed while the files open", L"Opening", {false, "Stopped, so nothing was changed."}, 0},
        {"closed while the changed files become tabs", L"Showing", {true, ""}, kFiles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
        ASSERT_NE(frame, nullptr);
        Document* typed = WriteAndShow(frame, Path(L"p\\typed.txt"), "here\n");
        ASSERT_NE(typed, nullptr);
        frame->panes[0].view.Call(SCI_INSERTTEXT, 0, reinterpret_cast<sptr_t>("typed "));
        ASSERT_TRUE(typed->modified);
        g_closedFrame = frame;
        g_closeAt = c.closeAt;
        lsp::SetNoticeSinkForTests([](const std::wstring& text, unsigned ms) {
            Notices::Shown().push_back({text, ms});
            if (g_closeAt && text.starts_with(g_closeAt)) {
                g_closeAt = nullptr;
                PostMessageW(g_closedFrame->hwnd, WM_CLOSE, 0, 0);
            }
        });
        // Each save question waits for the user as the real one does: the window's turns go on meanwhile.
        std::optional<std::pair<bool, std::string>> outcome;
        std::vector<std::wstring> asked;
        savedlg::CurrentHooks().askSave = [&](Frame*, Document* doc) {
            asked.push_back(doc->path);
            RunUntil(time_, [&] { return outcome.has_value(); });
            return IDNO;
        };
        const HWND window = frame->hwnd;
        lsp::ApplyWorkspaceEdit(frame, edit, lsp::Units::Utf8, nullptr, true,
                                [&](bool applied, const std::wstring& error) { outcome.emplace(applied, ToUtf8(error)); });
        EXPECT_TRUE(RunUntil(time_, [&] { return outcome.has_value() && !IsWindow(window); }));
        savedlg::ResetHooks();
        lsp::SetNoticeSinkForTests([](const std::wstring& text, unsigned ms) { Notices::Shown().push_back({text, ms}); });
        EXPECT_EQ(outcome, c.outcome);
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked[0], Path(L"p\\typed.txt"));
        EXPECT_EQ(static_cast<int>(asked.size()) - 1, c.filesAsked);
        // Every file as it was on disk, and none left open unasked about (the answers threw the changes
        // away).
        for (int i = 0; i < kFiles; ++i) {
            EXPECT_EQ(Disk(name(i)), "old\n") << i;
            EXPECT_EQ(TheApp.FindDoc(Path(name(i))), nullptr) << i;
        }
    }
    lsp::SetEditClockForTests(nullptr);
    dialogs::SetHooksForTests(nullptr);
}
