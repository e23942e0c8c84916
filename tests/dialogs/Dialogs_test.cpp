// The task dialogs shown for real under Wine: a watcher thread finds the box, reads its texts and
// presses a button; the value each function gives back is checked. The test hooks are checked too.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/Dialogs.h"

namespace {

struct Shown {
    HWND dialog = nullptr;
    std::wstring caption;
    std::vector<std::wstring> texts;  // of every child window
};

// Runs `show` on this thread while a watcher waits for its box, notes it and answers with `answer`
// (a WM_COMMAND id posted to the box). False when no box appeared.
bool RunAnswered(const std::function<void()>& show, WPARAM answer, Shown& shown) {
    const DWORD thread = GetCurrentThreadId();
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        while (!done) {
            Sleep(50);
            HWND found = nullptr;
            EnumThreadWindows(
                thread,
                [](HWND window, LPARAM data) -> BOOL {
                    wchar_t cls[64] = {};
                    GetClassNameW(window, cls, 64);
                    if (!IsWindowVisible(window) || wcscmp(cls, L"#32770") != 0) return TRUE;
                    *reinterpret_cast<HWND*>(data) = window;
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&found));
            if (!found) continue;
            if (!shown.dialog) {
                shown.dialog = found;
                wchar_t caption[256] = {};
                GetWindowTextW(found, caption, 256);
                shown.caption = caption;
                EnumChildWindows(
                    found,
                    [](HWND child, LPARAM data) -> BOOL {
                        wchar_t text[512] = {};
                        GetWindowTextW(child, text, 512);
                        if (*text) reinterpret_cast<Shown*>(data)->texts.push_back(text);
                        return TRUE;
                    },
                    reinterpret_cast<LPARAM>(&shown));
            }
            PostMessageW(found, WM_COMMAND, answer, 0);
            Sleep(200);
        }
    });
    show();
    done = true;
    watcher.join();
    return shown.dialog != nullptr;
}

bool HasText(const Shown& shown, const std::wstring& text) {
    for (const std::wstring& t : shown.texts)
        if (t.find(text) != std::wstring::npos) return true;
    return false;
}

TEST(DialogsTest, AskAnswersWithTheIndexOfTheChosenButton) {
    struct Case {
        WPARAM pressed;
        int expected;
    } cases[] = {{100, 0}, {101, 1}, {102, 2}, {IDCANCEL, -1}};
    for (const Case& c : cases) {
        int answer = -99;
        Shown shown;
        ASSERT_TRUE(RunAnswered(
            [&] { answer = dialogs::Ask(nullptr, L"Keep the file?", L"It changed.", {L"Keep", L"Drop", L"Later"}); },
            c.pressed, shown));
        EXPECT_EQ(answer, c.expected) << "button " << c.pressed;
        EXPECT_EQ(shown.caption, L"Orvane");
        EXPECT_TRUE(HasText(shown, L"Keep the file?"));
        // A push button of its own per text: a task dialog, not the message-box stand-in.
        EXPECT_NE(std::find(shown.texts.begin(), shown.texts.end(), L"Drop"), shown.texts.end());
    }
}

TEST(DialogsTest, MessageBoxesShowTheirTextsAndReturnWhenClosed) {
    Shown shown;
    ASSERT_TRUE(RunAnswered([] { dialogs::ShowError(nullptr, L"Could not open a.txt", L"Access is denied."); },
                            IDOK, shown));
    EXPECT_EQ(shown.caption, L"Orvane");
    EXPECT_TRUE(HasText(shown, L"Could not open a.txt"));
    EXPECT_TRUE(HasText(shown, L"Access is denied."));

    Shown info;
    ASSERT_TRUE(RunAnswered([] { dialogs::ShowInfo(nullptr, L"All done", L""); }, IDOK, info));
    EXPECT_TRUE(HasText(info, L"All done"));
}

TEST(DialogsTest, HooksAnswerInPlaceOfTheDialogs) {
    static std::vector<std::wstring> seen;
    seen.clear();
    const dialogs::Hooks hooks = {
        [](HWND, const std::wstring& instruction, const std::wstring&, const std::vector<std::wstring>& buttons) {
            seen.push_back(instruction);
            return static_cast<int>(buttons.size()) - 1;
        },
        [](dialogs::MessageKind kind, HWND, const std::wstring& instruction, const std::wstring& content) {
            seen.push_back((kind == dialogs::MessageKind::Error ? L"error:" : L"info:") + instruction + L"|" + content);
        },
        [](HWND, const std::wstring& folder, bool, std::optional<Encoding>* encoding) {
            if (encoding) *encoding = Encoding{1252, false};
            return std::vector<std::wstring>{folder + L"\\x.txt"};
        },
    };
    dialogs::SetHooksForTests(&hooks);
    EXPECT_EQ(dialogs::Ask(nullptr, L"Q", L"", {L"a", L"b"}), 1);
    dialogs::ShowError(nullptr, L"E", L"why");
    dialogs::ShowInfo(nullptr, L"I", L"");
    std::optional<Encoding> encoding;
    EXPECT_EQ(dialogs::OpenFiles(nullptr, L"C:\\d", true, &encoding), (std::vector<std::wstring>{L"C:\\d\\x.txt"}));
    EXPECT_EQ(encoding, (Encoding{1252, false}));
    dialogs::SetHooksForTests(nullptr);
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"Q", L"error:E|why", L"info:I|"}));
}

}  // namespace
