// The text viewer: shown modally under Wine and answered by a watcher thread, and also made modeless
// on this thread to check its layout, its fonts and its change of DPI.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "base/Text.h"
#include "dialogs/DialogTemplate.h"
#include "dialogs/DialogTestSupport.h"
#include "dialogs/TextDialogs.h"

namespace {

using dialogtest::RunActed;
using dialogtest::WindowText;

// A lone LF gains a CR, a CRLF pair is kept, and a CR with no LF after it is passed through. The
// fourth case mixes all three: the leading LF becomes CRLF, the pair after it stays as it is, and
// the last CR stays bare.
TEST(TextViewer, LineEndsBecomeCrLfButALoneCrStays) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"a\nb", L"a\r\nb"},
        {L"a\r\nb", L"a\r\nb"},
        {L"a\rb\n", L"a\rb\r\n"},
        {L"\n\r\n\r", L"\r\n\r\n\r"},
        {L"\r\r\n", L"\r\r\n"},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(dialogs::WithCrLf(c.in), c.out) << ToUtf8(c.in);
}

// Gives a control's rectangle in the dialog's client coordinates, the same space as the width and
// height carried by WM_SIZE, so that the layout checks can compare the two directly.
RECT ChildRect(HWND dialog, int id) {
    RECT r{};
    HWND child = GetDlgItem(dialog, id);
    GetWindowRect(child, &r);
    // The RECT is passed as two POINTs, its top left and bottom right corners; a null source
    // window means screen coordinates.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::wstring FaceOf(HFONT font) {
    LOGFONTW lf{};
    GetObjectW(font, sizeof(lf), &lf);
    return lf.lfFaceName;
}

// A negative height is the character height in pixels, without the internal leading; a positive
// one would be the cell height.
LONG HeightOf(HFONT font) {
    LOGFONTW lf{};
    GetObjectW(font, sizeof(lf), &lf);
    return lf.lfHeight;
}

TEST(TextViewer, ShowsTheTextReadOnlyCentredOnItsOwnerAndCopiesIt) {
    HWND owner = CreateWindowExW(0, L"Static", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 120, 600, 400, nullptr,
                                 nullptr, nullptr, nullptr);
    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    struct Case {
        HWND owner;
        RECT around;
    } cases[] = {{owner, RECT{100, 120, 700, 520}}, {nullptr, desktop}};
    for (const Case& c : cases) {
        // Reset in each round, so that the text copied in the first round cannot satisfy the
        // clipboard check of the second.
        SetClipboardText(nullptr, L"before");
        std::wstring caption, shown;
        LONG_PTR style = 0, exStyle = 0;
        LRESULT lines = 0;
        RECT window{};
        HWND focus = nullptr, close = nullptr;
        HFONT textFont = nullptr;
        ASSERT_TRUE(RunActed(
            [&] { dialogs::ShowText(c.owner, L"Statistics", L"first line\nsecond\r\nthird\rstill third"); },
            [&](HWND dialog) {
                // The dialog gives Close the focus once it is shown: wait for that, however slow the machine.
                for (int i = 0; i < 250 && dialogtest::FocusOf(dialog) != GetDlgItem(dialog, IDOK); ++i) Sleep(20);
                // Everything is read into locals while the dialog exists and compared after it has
                // ended, when its windows can no longer be asked.
                caption = WindowText(dialog);
                HWND text = GetDlgItem(dialog, dialogs::kTextViewerText);
                shown = WindowText(text);
                style = GetWindowLongPtrW(text, GWL_STYLE);
                exStyle = GetWindowLongPtrW(text, GWL_EXSTYLE);
                lines = SendMessageW(text, EM_GETLINECOUNT, 0, 0);
                textFont = reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0));
                GetWindowRect(dialog, &window);
                focus = dialogtest::FocusOf(dialog);
                close = GetDlgItem(dialog, IDOK);
                // Posted ahead of the key that ends the dialog, so that the copy is made while the
                // viewer still has its text.
                PostMessageW(dialog, WM_COMMAND, dialogs::kTextViewerCopy, 0);
                dialogtest::PressKey(dialog, VK_RETURN);  // Close is the default button
            }));
        EXPECT_EQ(caption, L"Statistics");
        EXPECT_EQ(shown, L"first line\r\nsecond\r\nthird\rstill third");
        // The bare CR does not break a line, so "third" and "still third" count as one.
        EXPECT_EQ(lines, 3);
        EXPECT_TRUE(style & ES_READONLY);
        EXPECT_FALSE(style & (WS_BORDER | WS_TABSTOP));
        EXPECT_FALSE(exStyle & WS_EX_CLIENTEDGE);
        EXPECT_EQ(focus, close);
        EXPECT_EQ(GetObjectType(textFont), 0u);  // deleted with the dialog
        EXPECT_EQ(window.right - window.left, 760);
        EXPECT_EQ(window.bottom - window.top, 560);
        // The viewer is larger than the owner here and sticks out evenly on both sides: left is
        // 100 + (600 - 760) / 2 = 20, and top is 120 + (400 - 560) / 2 = 40.
        EXPECT_EQ(window.left, c.around.left + (c.around.right - c.around.left - 760) / 2);
        EXPECT_EQ(window.top, c.around.top + (c.around.bottom - c.around.top - 560) / 2);
        EXPECT_EQ(GetClipboardText(nullptr), L"first line\r\nsecond\r\nthird\rstill third");
    }
    DestroyWindow(owner);
}

// The viewer made modeless on this thread, so that its messages can be sent to it directly.
struct ModelessViewer {
    // Declared before the dialog because members are initialised in order and the dialog procedure
    // receives this address on creation. The destructor destroys the window before the members go,
    // so the state outlives it.
    dialogs::TextViewerState state{L"Report", L"one\r\ntwo"};
    std::vector<WORD> words =
        dialogs::MakeTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | DS_SETFONT);
    HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(words.data()),
                                             nullptr, dialogs::TextViewerProc, reinterpret_cast<LPARAM>(&state));
    ~ModelessViewer() {
        // A test that destroys the dialog itself must set the handle to null, or it would be
        // destroyed a second time here.
        if (dialog) DestroyWindow(dialog);
    }
};

TEST(TextViewer, TheTextGrowsWithTheWindowAndTheButtonsStayBottomRight) {
    ModelessViewer viewer;
    ASSERT_NE(viewer.dialog, nullptr);
    ASSERT_EQ(viewer.state.dpi, 96u);
    struct Case {
        int cw, ch;
    } cases[] = {{744, 521}, {400, 300}, {1000, 700}};
    for (const Case& c : cases) {
        // Only the message is sent and the window keeps its real size, so the layout has to follow
        // the client size in the message.
        SendMessageW(viewer.dialog, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.cw, c.ch));
        const RECT text = ChildRect(viewer.dialog, dialogs::kTextViewerText);
        const RECT close = ChildRect(viewer.dialog, IDOK);
        const RECT copy = ChildRect(viewer.dialog, dialogs::kTextViewerCopy);
        EXPECT_EQ(text.left, 10);
        EXPECT_EQ(text.top, 10);
        EXPECT_EQ(text.right, c.cw - 10) << c.cw;
        // The 48 is the bottom margin of 10, the button height of 28 and a gap of 10. With a
        // height of 300 the buttons span 262 to 290 and the text ends at 252.
        EXPECT_EQ(text.bottom, c.ch - 48) << c.ch;  // a margin above the buttons
        EXPECT_EQ(close.right, c.cw - 10);
        EXPECT_EQ(close.bottom, c.ch - 10);
        EXPECT_EQ(close.right - close.left, 90);
        EXPECT_EQ(close.bottom - close.top, 28);
        // With a width of 400, Close spans 300 to 390 and Copy 200 to 290.
        EXPECT_EQ(copy.right, close.left - 10);
        EXPECT_EQ(copy.top, close.top);
        EXPECT_EQ(copy.right - copy.left, 90);
    }
}

TEST(TextViewer, FontsFollowTheDpiAndAreDeletedOnce) {
    ModelessViewer viewer;
    ASSERT_NE(viewer.dialog, nullptr);
    // A reference, so the checks after the DPI change see the handles the dialog procedure has put
    // in since.
    dialogs::TextViewerState& state = viewer.state;
    HWND text = GetDlgItem(viewer.dialog, dialogs::kTextViewerText);
    HWND close = GetDlgItem(viewer.dialog, IDOK);
    HWND copy = GetDlgItem(viewer.dialog, dialogs::kTextViewerCopy);
    // The expected face is what MonospaceFace returns for the wanted name, not the name itself.
    const std::wstring face = MonospaceFace(L"Cascadia Mono");
    EXPECT_EQ(FaceOf(state.monoFont), face);
    // Agrees with 10 points at 96 DPI: 10 * 96 / 72 is 13.3. At 144 DPI the same size gives the 20
    // checked below.
    EXPECT_EQ(HeightOf(state.monoFont), -13);
    EXPECT_EQ(SendMessageW(text, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(state.monoFont));
    for (HWND button : {close, copy}) EXPECT_EQ(SendMessageW(button, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(state.uiFont));

    // Moved to a monitor at 144 DPI: the window takes the suggested rectangle as it is.
    HFONT oldMono = state.monoFont, oldUi = state.uiFont;
    // One and a half times 760 by 560, the ratio of 144 to 96 DPI.
    RECT suggested{40, 50, 40 + 1140, 50 + 840};
    SendMessageW(viewer.dialog, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT window{};
    GetWindowRect(viewer.dialog, &window);
    EXPECT_EQ(window.left, 40);
    EXPECT_EQ(window.top, 50);
    EXPECT_EQ(window.right, 40 + 1140);
    EXPECT_EQ(window.bottom, 50 + 840);
    // The handles saved before the message no longer name GDI objects, so the change of DPI has
    // deleted the fonts it replaced.
    EXPECT_EQ(GetObjectType(oldMono), 0u);
    EXPECT_EQ(GetObjectType(oldUi), 0u);
    EXPECT_EQ(HeightOf(state.monoFont), -20);
    EXPECT_EQ(HeightOf(state.uiFont), MessageFont(144).lfHeight);
    // The controls must be given the new fonts too, or they would go on drawing with deleted ones.
    EXPECT_EQ(SendMessageW(text, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(state.monoFont));
    EXPECT_EQ(SendMessageW(close, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(state.uiFont));
    // Laid out again for 144 DPI.
    const RECT closeRect = ChildRect(viewer.dialog, IDOK);
    // 90 and 28 scaled by 144 / 96 give 135 and 42.
    EXPECT_EQ(closeRect.right - closeRect.left, 135);
    EXPECT_EQ(closeRect.bottom - closeRect.top, 42);

    // Copied first, because destroying the dialog sets the handles in the state to null.
    HFONT lastMono = state.monoFont, lastUi = state.uiFont;
    DestroyWindow(viewer.dialog);
    viewer.dialog = nullptr;
    // The state belongs to the fixture and can still be read after its window is gone.
    EXPECT_EQ(state.monoFont, nullptr);
    EXPECT_EQ(state.uiFont, nullptr);
    EXPECT_EQ(GetObjectType(lastMono), 0u);
    EXPECT_EQ(GetObjectType(lastUi), 0u);
}

}  // namespace
