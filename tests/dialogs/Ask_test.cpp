/*
 * Checks which number dialogs::Ask returns for each way of answering it, and which texts it shows.
 * Ask blocks until it is answered, so AskAnswered starts a thread timer first, and the dialog's
 * own message loop runs AnswerTick. That tick finds the dialog by its owner, records its texts in
 * the Answer that g_answer points to, then clicks or closes it.
 */
#include "dialogs/Ask.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "shell/CommonControls6.h"

namespace {

const bool kCommonControls6 = testsupport::UseCommonControls6();

// Text beyond 511 characters is cut off.
std::wstring WindowText(HWND window) {
    wchar_t buffer[512] = {};
    GetWindowTextW(window, buffer, 512);
    return buffer;
}

struct Answer {
    HWND owner = nullptr;
    int button = 0;  // the id to click, or 0 to close the window
    std::wstring caption;
    std::vector<std::wstring> texts;  // every child window's text
    HWND found = nullptr;
};
// Set only while AskAnswered runs; the callbacks reach the answer through it, as captureless
// functions.
Answer* g_answer = nullptr;

BOOL CALLBACK CollectText(HWND w, LPARAM) {
    g_answer->texts.push_back(WindowText(w));
    return TRUE;
}

void CALLBACK AnswerTick(HWND, UINT, UINT_PTR timer, DWORD) {
    Answer* a = g_answer;
    // The timer repeats every 20 ms, so once a dialog is found later ticks must not answer again.
    if (!a || a->found) return;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM) -> BOOL {
            // The owner is made afresh for each question, so no other window of the thread
            // matches.
            if (!IsWindowVisible(w) || GetWindow(w, GW_OWNER) != g_answer->owner) return TRUE;
            g_answer->found = w;
            return FALSE;
        },
        0);
    if (!a->found) return;
    // Read before answering, since the answer ends the dialog and its windows.
    a->caption = WindowText(a->found);
    EnumChildWindows(a->found, CollectText, 0);
    if (a->button) SendMessageW(a->found, TDM_CLICK_BUTTON, a->button, 0);
    else PostMessageW(a->found, WM_CLOSE, 0, 0);
}

int AskAnswered(Answer& answer, const std::wstring& content) {
    answer.owner = CreateWindowExW(0, L"Static", L"", WS_POPUP | WS_VISIBLE, 100, 100, 600, 400, nullptr, nullptr,
                                   nullptr, nullptr);
    g_answer = &answer;
    UINT_PTR timer = SetTimer(nullptr, 0, 20, AnswerTick);
    int result = dialogs::Ask(answer.owner, L"Reset everything?", content, {L"Reset", L"Keep"});
    KillTimer(nullptr, timer);
    g_answer = nullptr;
    DestroyWindow(answer.owner);
    return result;
}

bool Has(const std::vector<std::wstring>& texts, const std::wstring& text) {
    for (const auto& t : texts)
        if (t == text) return true;
    return false;
}

}  // namespace

TEST(Ask, TheFirstButtonAnswersZero) {
    ASSERT_TRUE(kCommonControls6);
    Answer a;
    // Button ids count from 100 in the order given: 100 is Reset, answer 0; 101 is Keep, answer 1.
    a.button = 100;
    EXPECT_EQ(AskAnswered(a, L"Nothing can be undone."), 0);
    EXPECT_EQ(a.caption, L"Orvane");
    EXPECT_TRUE(Has(a.texts, L"Reset")) << a.texts.size();
    EXPECT_TRUE(Has(a.texts, L"Keep"));
    EXPECT_TRUE(Has(a.texts, L"Reset everything?"));
    EXPECT_TRUE(Has(a.texts, L"Nothing can be undone."));
}

TEST(Ask, TheSecondButtonAnswersOne) {
    Answer a;
    a.button = 101;
    EXPECT_EQ(AskAnswered(a, L""), 1);
    EXPECT_TRUE(Has(a.texts, L"Reset everything?"));
}

TEST(Ask, CancelAndClosingAnswerMinusOne) {
    Answer cancel;
    cancel.button = IDCANCEL;
    EXPECT_EQ(AskAnswered(cancel, L""), -1);
    Answer closed;
    closed.button = 0;
    EXPECT_EQ(AskAnswered(closed, L""), -1);
}
