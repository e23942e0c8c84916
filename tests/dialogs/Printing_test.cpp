// Page setup and printing: the margin conversions, the page setup with its Print Options form, and the
// page loop of File > Print run on a memory DC that stands in for a letter-sized page at 96 dpi.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "dialogs/Printing.h"

#include <scintilla/Scintilla.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "dialogs/DialogTestSupport.h"
#include "dialogs/Dialogs.h"
#include "document/Document.h"
#include "document/Styling.h"
#include "shell/App.h"
#include "shell/CommandLine.h"
#include "shell/CommonControls6.h"
#include "shell/Frame.h"
#include "support/WindowTest.h"

namespace {

// A namespace-scope constant, so the call is made during static initialization, before the tests
// create a window.
const bool kCommonControls6 = testsupport::UseCommonControls6();

using testsupport::Pump;

// ---- Margins ----

TEST(PrintMargins, ConvertBetweenStoredInchesAndTheDialog) {
    // Both conversions are given the same `value` independently; a row is not a round trip. 1500
    // thousandths of an inch show as 1500 * 2.54 = 3810 hundredths of a mm, while 1500 hundredths
    // of a mm store as 1500 / 2.54 = 590.55, rounded to 591.
    struct Case {
        const char* name;
        int value;
        bool metric;
        // Metric results are rounded to a tenth of a mm, which is ten units: 3810 * 2.54 = 9677.4
        // becomes 9680, and 1 * 2.54 = 2.54 becomes 0.
        int forDialog;  // the stored value as the dialog shows it
        int stored;     // the value returned by the dialog as stored
    };
    const Case cases[] = {
        {"inches keep their thousandths", 1500, false, 1500, 1500},
        {"1.5 inches are 38.1 mm", 1500, true, 3810, 591},
        {"a returned 1000 in inches stays", 1000, false, 1000, 1000},
        {"20 mm store as 787", 2000, true, 5080, 787},
        {"3810 hundredths of a mm are 1500", 3810, true, 9680, 1500},
        {"zero", 0, true, 0, 0},
        {"a tenth of a mm is kept whole", 1, true, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MarginForDialog(c.value, c.metric), c.forDialog) << c.name;
        EXPECT_EQ(MarginFromDialog(c.value, c.metric), c.stored) << c.name;
    }
}

// ---- Page setup ----

class PageSetupTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The app is given a pointer to the fixture's `hooks`, so a test can still fill in or
        // replace a hook afterwards. TearDown has to take the pointer back before the fixture
        // goes.
        dialogs::SetHooksForTests(&hooks);
    }
    void TearDown() override {
        dialogs::SetHooksForTests(nullptr);
        SetMetricForTests(-1);
        // Drops the made-up device mode handle a test leaves behind. CancelledPageSetupShowsNoForm
        // expects a null one and would otherwise depend on the order of the tests.
        ThePrinterSetup() = {};
        DestroyWindows();
        ForgetDocuments();
    }

    // Static because the hook lambdas capture nothing: the test sets the answer here beforehand
    // and reads what the dialog was given afterwards.
    static inline PAGESETUPDLGW seen{};
    static inline BOOL answer = TRUE;
    static inline RECT returned{};
    static inline DWORD returnedFlags = 0;
    dialogs::Hooks hooks{};
};

// Runs the page setup twice, first metric and then in inches, so the second run shows both the
// conversion back and what was remembered from the first.
TEST_F(PageSetupTest, MetricMarginsAndTheForm) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    SetMetricForTests(1);
    hooks.pageSetup = [](PAGESETUPDLGW* setup) -> BOOL {
        // Copied before the answer is written into the same structure, so `seen` holds what the
        // app passed in.
        seen = *setup;
        setup->rtMargin = returned;
        setup->Flags = returnedFlags;
        // The handle is just a number to recognise; the test compares it and never locks or frees
        // it.
        setup->hDevMode = reinterpret_cast<HGLOBAL>(0x10);
        return answer;
    };
    answer = TRUE;
    // A RECT is left, top, right, bottom, here in hundredths of a mm. Stored they become 2000 /
    // 2.54 = 787, 3810 / 2.54 = 1500, 1000 / 2.54 = 394 and 0. Four different values reveal
    // swapped sides.
    returned = RECT{2000, 3810, 1000, 0};
    returnedFlags = PSD_MARGINS | PSD_INHUNDREDTHSOFMILLIMETERS;

    // OK in the page setup, then Cancel in the form: the margins and printer stay, the form's values not.
    std::vector<std::wstring> texts;
    EXPECT_TRUE(dialogtest::RunActed([&] { PrintOptions(frame); },
                                     [&](HWND form) {
                                         texts = dialogtest::ChildTexts(form);
                                         HWND header = dialogtest::FindChild(form, L"Button", [](HWND b) {
                                             return dialogtest::WindowText(b) == L"Print a header (file name and date)";
                                         });
                                         // The click is sent, so the box has changed before the
                                         // next line. The closing command is posted, so the form
                                         // handles it in its own message loop once this callback
                                         // has returned.
                                         SendMessageW(header, BM_CLICK, 0, 0);
                                         PostMessageW(form, WM_COMMAND, IDCANCEL, 0);
                                     }));
    EXPECT_EQ(seen.hwndOwner, frame->hwnd);
    EXPECT_TRUE(seen.Flags & PSD_INHUNDREDTHSOFMILLIMETERS);
    // The stored 1500 thousandths of an inch, converted for the metric dialog.
    EXPECT_EQ(seen.rtMargin.left, 3810);
    EXPECT_EQ(seen.rtMargin.bottom, 3810);
    EXPECT_EQ(TheSettings.MarginLeft, 787);
    EXPECT_EQ(TheSettings.MarginTop, 1500);
    EXPECT_EQ(TheSettings.MarginRight, 394);
    EXPECT_EQ(TheSettings.MarginBottom, 0);
    EXPECT_EQ(ThePrinterSetup().devMode, reinterpret_cast<HGLOBAL>(0x10));
    // The click cleared the box in the form, but Cancel discards that, so the setting is still on.
    EXPECT_TRUE(TheSettings.Header);
    for (const wchar_t* text : {L"Print a footer (page numbers)", L"Print line numbers", L"Colours:"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << ToUtf8(text);

    // The next page setup starts from the printer chosen; OK in the form keeps its values.
    SetMetricForTests(0);
    returnedFlags = PSD_MARGINS | PSD_INTHOUSANDTHSOFINCHES;
    returned = RECT{1000, 1000, 1000, 1000};
    EXPECT_TRUE(dialogtest::RunActed([&] { PrintOptions(frame); },
                                     [&](HWND form) {
                                         HWND header = dialogtest::FindChild(form, L"Button", [](HWND b) {
                                             return dialogtest::WindowText(b) == L"Print a header (file name and date)";
                                         });
                                         SendMessageW(header, BM_CLICK, 0, 0);
                                         PostMessageW(form, WM_COMMAND, IDOK, 0);
                                     }));
    EXPECT_EQ(seen.hDevMode, reinterpret_cast<HGLOBAL>(0x10));
    EXPECT_TRUE(seen.Flags & PSD_INTHOUSANDTHSOFINCHES);
    // The left margin stored by the first run, now passed on without conversion since the dialog
    // works in thousandths of an inch.
    EXPECT_EQ(seen.rtMargin.left, 787);
    EXPECT_EQ(TheSettings.MarginLeft, 1000);
    EXPECT_FALSE(TheSettings.Header);
}

TEST_F(PageSetupTest, CancelledPageSetupShowsNoForm) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    SetMetricForTests(0);
    hooks.pageSetup = [](PAGESETUPDLGW* setup) -> BOOL {
        // The margins are changed although the answer is FALSE, so code that took them over
        // without looking at the answer would fail the check for 1500 below.
        setup->rtMargin = RECT{1, 2, 3, 4};
        return FALSE;
    };
    // RunActed returns whether a form came up for the callback to act on. The posted Cancel would
    // close one if it did appear.
    const bool formShown = dialogtest::RunActed([&] { PrintOptions(frame); },
                                                [](HWND form) { PostMessageW(form, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_FALSE(formShown);
    EXPECT_EQ(TheSettings.MarginLeft, 1500);
    EXPECT_EQ(ThePrinterSetup().devMode, nullptr);
}

// ---- The page loop on a memory DC ----

constexpr int kPageWidth = 816, kPageHeight = 1056;  // US letter at 96 dpi

// What one print run did, together with the failures it is told to meet. Assigning `{}` starts a
// new run and also clears the failures and `onPage`, so these have to be set after the reset.
struct Recorder {
    std::vector<std::string> calls;
    std::vector<int> pages;
    // For each page sent, the text position it starts at and the position where the next one would
    // start.
    std::vector<std::pair<int64_t, int64_t>> spans;
    int failStartDoc = 0;  // the error StartDoc fails with, 0: it works
    // Counts the pages sent in this run from 1, not the document's page numbers: when pages 2 to 3
    // are printed, 1 means page 2. 0 matches no page.
    int failStartPage = 0;  // the page whose StartPage fails
    // Counted like `failStartPage`.
    int failEndPage = 0;
    bool failEndDoc = false;
    std::function<void(HDC)> onPage;
    std::wstring jobName;
};
// The print calls capture nothing and find the current test's recorder here. It is null outside a
// PrintTest, so the calls must not run then.
Recorder* g_recorder = nullptr;

// Describes a page whose printable area is the whole sheet, with no offset, so margins turn
// directly into pixels: 1.5 inches are 144. Other indexes are answered by the memory DC itself.
int FakeCaps(HDC dc, int index) {
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case PHYSICALWIDTH:
    case HORZRES: return kPageWidth;
    case PHYSICALHEIGHT:
    case VERTRES: return kPageHeight;
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY: return 0;
    default: return GetDeviceCaps(dc, index);
    }
}

// Replaces the spooler. The entries are matched to the members of PrintCalls by position, so their
// order matters. A call told to fail sets the last error and returns 0, as the real functions do,
// and that error is what the notice is expected to explain.
const PrintCalls kMemoryCalls{
    [](HDC, const DOCINFOW* info) -> int {
        g_recorder->calls.push_back("StartDoc");
        g_recorder->jobName = info && info->lpszDocName ? info->lpszDocName : L"";
        if (g_recorder->failStartDoc) {
            SetLastError(static_cast<DWORD>(g_recorder->failStartDoc));
            return 0;
        }
        return 1;
    },
    [](HDC) -> int {
        g_recorder->calls.push_back("StartPage");
        // The page is recorded after its StartPage, so the one being started is the count so far
        // plus one: with `failStartPage` 2, the second call finds one page recorded and fails.
        if (g_recorder->failStartPage == static_cast<int>(g_recorder->pages.size()) + 1) {
            SetLastError(ERROR_OUT_OF_PAPER);
            return 0;
        }
        return 1;
    },
    [](HDC) -> int {
        g_recorder->calls.push_back("EndPage");
        // By now the page being ended has been recorded, so the count is compared without adding
        // one.
        if (g_recorder->failEndPage == static_cast<int>(g_recorder->pages.size())) {
            SetLastError(ERROR_PRINTQ_FULL);
            return 0;
        }
        return 1;
    },
    [](HDC) -> int {
        g_recorder->calls.push_back("EndDoc");
        if (g_recorder->failEndDoc) {
            SetLastError(ERROR_DISK_FULL);
            return 0;
        }
        return 1;
    },
    [](HDC) -> int {
        g_recorder->calls.push_back("AbortDoc");
        return 1;
    },
    FakeCaps,
    [](HDC dc, int page, int64_t start, int64_t next) {
        // Called between StartPage and EndPage with the page already drawn, so `onPage` can read
        // its pixels and see the view as it is set up for printing.
        g_recorder->pages.push_back(page);
        g_recorder->spans.emplace_back(start, next);
        if (g_recorder->onPage) g_recorder->onPage(dc);
    },
};

// Prints through the real Print function with two ends replaced: the hook answers the print dialog
// from `g_flags` and `g_ranges`, and `kMemoryCalls` logs the job in `recorder`. A test sets the
// answer, calls Print, then checks the log and the window's notice.
class PrintTest : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        g_recorder = &recorder;
        SetPrintCallsForTests(&kMemoryCalls);
        hooks.printDialog = [](PRINTDLGEXW* print) -> HRESULT {
            // Saved first, because the next line overwrites the offered flags with the answer.
            g_offered = print->Flags;
            print->Flags = g_flags;
            print->nPageRanges = static_cast<DWORD>(g_ranges.size());
            // The array belongs to the caller and has room for `nMaxPageRanges` entries, so the
            // copy stops there.
            for (size_t i = 0; i < g_ranges.size() && i < print->nMaxPageRanges; ++i) print->lpPageRanges[i] = g_ranges[i];
            return PrintOnThePage(print);
        };
        dialogs::SetHooksForTests(&hooks);
        HDC screen = GetDC(nullptr);
        // Made from the screen DC: a new memory DC holds a monochrome bitmap, and a bitmap
        // compatible with that would lose the colours the theme test reads.
        g_page = CreateCompatibleBitmap(screen, kPageWidth, kPageHeight);
        ReleaseDC(nullptr, screen);
        // Statics outlive the fixture, so the last test's answer is cleared here.
        g_flags = 0;
        g_ranges.clear();
    }
    // The hooks and the recorder are members of the fixture, so the pointers to them are withdrawn
    // before it is destroyed. The theme is put back for the tests that follow the dark one.
    void TearDown() override {
        dialogs::SetHooksForTests(nullptr);
        SetPrintCallsForTests(nullptr);
        ThePrinterSetup() = {};
        g_recorder = nullptr;
        DestroyWindows();
        ForgetDocuments();
        DeleteObject(g_page);
        SetThemeName(L"Light");
    }

    // The print dialog's answer: print, on a memory DC holding the page.
    static HRESULT PrintOnThePage(PRINTDLGEXW* print) {
        // S_OK alone does not mean print, since a cancelled dialog returns it too; the result
        // action tells them apart.
        print->dwResultAction = PD_RESULT_PRINT;
        HDC screen = GetDC(nullptr);
        // A new DC for each print, handed to the caller as PD_RETURNDC asks. The bitmap selected
        // into it is shared by all prints of a test.
        print->hDC = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        SelectObject(print->hDC, g_page);
        return S_OK;
    }

    // A new window whose untitled document holds the text.
    static Frame* WindowWithText(const std::string& text) {
        Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
        if (frame) frame->panes[0].view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str()));
        return frame;
    }

    // A window showing a document of numbered lines, cut to end in the middle of its fifth page.
    Frame* FivePages() {
        Frame* frame = WindowWithText(testsupport::NumberedLines("line ", 0, 1000));
        if (!frame) return nullptr;
        EditorView& view = frame->panes[0].view;
        Print(frame);
        // A sixth page proves that the fifth was full. EXPECT with a return is used because ASSERT
        // cannot be used in a function that returns a value.
        EXPECT_GE(recorder.spans.size(), 6u);
        if (recorder.spans.size() < 6) return frame;
        const int64_t fifth = recorder.spans[4].first;
        const int64_t line = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(fifth));
        const std::string text = testsupport::NumberedLines("line ", 0, static_cast<int>(line) + 5);
        view.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str()));
        // Forgets the measuring run, so the tests see just their own prints.
        recorder = {};
        frame->noticeText.clear();
        return frame;
    }

    static inline DWORD g_offered = 0, g_flags = 0;
    static inline std::vector<PRINTPAGERANGE> g_ranges;
    static inline HBITMAP g_page = nullptr;
    dialogs::Hooks hooks{};
    Recorder recorder;
};

// Ranges are printed in document order whatever order they are given in: {5,5},{1,1} sends 1, then
// 5. When no page matches, the job has already been started and is therefore aborted instead of
// ended.
TEST_F(PrintTest, PagesAskedForAreSent) {
    struct Case {
        const char* name;
        DWORD flags;
        std::vector<PRINTPAGERANGE> ranges;
        int caretLine;  // -1: at the start
        std::vector<int> pages;
        std::wstring notice;
        const char* last;
    };
    const Case cases[] = {
        {"all pages", 0, {}, -1, {1, 2, 3, 4, 5}, L"Sent 5 pages to the printer.", "EndDoc"},
        {"pages 2 to 3", PD_PAGENUMS, {{2, 3}}, -1, {2, 3}, L"Sent 2 pages to the printer.", "EndDoc"},
        {"two ranges", PD_PAGENUMS, {{5, 5}, {1, 1}}, -1, {1, 5}, L"Sent 2 pages to the printer.", "EndDoc"},
        {"pages beyond the end", PD_PAGENUMS, {{7, 9}}, -1, {}, L"The document has 5 pages; nothing was printed.",
         "AbortDoc"},
        {"current page", PD_CURRENTPAGE, {}, 1000, {4}, L"Sent 1 page to the printer.", "EndDoc"},
        {"current page at the end", PD_CURRENTPAGE, {}, 100000, {5}, L"Sent 1 page to the printer.", "EndDoc"},
    };
    Frame* frame = FivePages();
    ASSERT_NE(frame, nullptr);
    EditorView& view = frame->panes[0].view;
    // The caret line of the "current page" case: the middle of the fourth page, found by printing all.
    Print(frame);
    ASSERT_EQ(recorder.pages.size(), 5u);
    // If the fourth page ran from position 1500 to 2000, the caret would go to 1750, well away
    // from both page breaks.
    const int64_t fourthMiddle = (recorder.spans[3].first + recorder.spans[3].second) / 2;
    for (const Case& c : cases) {
        recorder = {};
        g_flags = c.flags;
        g_ranges = c.ranges;
        int64_t caret = 0;
        // 1000 and 100000 are markers in the table, not line numbers: the first puts the caret in
        // the middle of page four, the second at the end of the text.
        if (c.caretLine == 1000) caret = fourthMiddle;
        if (c.caretLine == 100000) caret = view.Call(SCI_GETLENGTH);
        view.SetSel(caret, caret);
        Print(frame);
        EXPECT_EQ(recorder.pages, c.pages) << c.name;
        EXPECT_EQ(frame->noticeText, c.notice) << c.name;
        ASSERT_FALSE(recorder.calls.empty()) << c.name;
        EXPECT_EQ(recorder.calls.front(), "StartDoc") << c.name;
        EXPECT_EQ(recorder.calls.back(), c.last) << c.name;
        // Printing must leave the caret where it was.
        EXPECT_EQ(view.Call(SCI_GETCURRENTPOS), caret) << c.name;
    }
    // With no selection the dialog offers none.
    EXPECT_TRUE(g_offered & PD_NOSELECTION);
    EXPECT_TRUE(g_offered & PD_RETURNDC);
}

// A document of one page has a notice of its own, not "has 1 pages".
TEST_F(PrintTest, OnePageDocumentBeyondItsRange) {
    Frame* frame = WindowWithText("short\n");
    ASSERT_NE(frame, nullptr);
    g_flags = PD_PAGENUMS;
    g_ranges = {{2, 2}};
    Print(frame);
    EXPECT_TRUE(recorder.pages.empty());
    EXPECT_EQ(frame->noticeText, L"The document has only one page; nothing was printed.");
}

TEST_F(PrintTest, SelectionOfWholeLinesLeavesTheNextLineOut) {
    Frame* frame = WindowWithText(testsupport::NumberedLines("row ", 0, 10));
    ASSERT_NE(frame, nullptr);
    EditorView& view = frame->panes[0].view;
    const int64_t from = view.Call(SCI_POSITIONFROMLINE, 2), to = view.Call(SCI_POSITIONFROMLINE, 5);
    view.SetSel(from, to);
    g_flags = PD_SELECTION;
    Print(frame);
    EXPECT_FALSE(g_offered & PD_NOSELECTION);
    // The control prints whole lines and reports where the line after the last printed one starts.
    ASSERT_EQ(recorder.spans.size(), 1u);
    EXPECT_EQ(recorder.spans[0].first, from);
    EXPECT_EQ(recorder.spans[0].second, to);

    // A selection ending inside a line prints that line.
    recorder = {};
    view.SetSel(from, to + 2);
    Print(frame);
    ASSERT_EQ(recorder.spans.size(), 1u);
    EXPECT_EQ(recorder.spans[0].second, view.Call(SCI_POSITIONFROMLINE, 6));
}

// The expected calls show how far a job gets. A StartDoc that fails leaves no job to abort; a
// failing StartPage or EndPage is followed by AbortDoc; after a failing EndDoc no AbortDoc
// follows. A cancelled StartDoc is the user's choice and gives no notice.
TEST_F(PrintTest, FailuresAreReported) {
    struct Case {
        const char* name;
        int startDoc, startPage, endPage;
        bool endDoc;
        std::wstring notice;
        std::vector<std::string> calls;
    };
    const std::wstring paper = L"Couldn't print: " + ErrorText(ERROR_OUT_OF_PAPER);
    const std::wstring full = L"Couldn't print: " + ErrorText(ERROR_PRINTQ_FULL);
    const Case cases[] = {
        {"StartDoc fails", ERROR_ACCESS_DENIED, 0, 0, false, L"Couldn't print: " + ErrorText(ERROR_ACCESS_DENIED),
         {"StartDoc"}},
        {"StartDoc cancelled", ERROR_CANCELLED, 0, 0, false, L"", {"StartDoc"}},
        {"first StartPage fails", 0, 1, 0, false, paper, {"StartDoc", "StartPage", "AbortDoc"}},
        {"second StartPage fails", 0, 2, 0, false, paper,
         {"StartDoc", "StartPage", "EndPage", "StartPage", "AbortDoc"}},
        {"EndPage fails", 0, 0, 1, false, full, {"StartDoc", "StartPage", "EndPage", "AbortDoc"}},
        // The spooler refusing the document at its end is a failure, not "Sent ... pages".
        {"EndDoc fails", 0, 0, 0, true, L"Couldn't print: " + ErrorText(ERROR_DISK_FULL),
         {"StartDoc", "StartPage", "EndPage", "StartPage", "EndPage", "EndDoc"}},
    };
    // The second StartPage case and the calls listed for EndDoc depend on this text filling
    // exactly two pages.
    Frame* frame = WindowWithText(testsupport::NumberedLines("line ", 0, 60));  // two pages
    ASSERT_NE(frame, nullptr);
    for (const Case& c : cases) {
        recorder = {};
        recorder.failStartDoc = c.startDoc;
        recorder.failStartPage = c.startPage;
        recorder.failEndPage = c.endPage;
        recorder.failEndDoc = c.endDoc;
        frame->noticeText.clear();
        Print(frame);
        EXPECT_EQ(frame->noticeText, c.notice) << c.name;
        EXPECT_EQ(recorder.calls, c.calls) << c.name;
    }
}

TEST_F(PrintTest, MarginsLeavingNoRoomStartNoDocument) {
    Frame* frame = WindowWithText("text\n");
    ASSERT_NE(frame, nullptr);
    // Margins are in thousandths of an inch: 4500 + 4000 = 8500 uses up the whole width of 816
    // pixels at 96 dpi. The check comes before StartDoc, so no empty job reaches the printer.
    TheSettings.MarginLeft = 4500;
    TheSettings.MarginRight = 4000;  // 8.5 inches in all
    Print(frame);
    EXPECT_EQ(frame->noticeText, L"The margins leave no room on the page to print on.");
    EXPECT_TRUE(recorder.calls.empty());

    // Top and bottom leave less than the header and footer lines.
    TheSettings.MarginLeft = TheSettings.MarginRight = 1000;
    // 11000 - 2 * 5400 = 200 thousandths, about 19 pixels: enough for a line of text, but not with
    // a header and footer as well.
    TheSettings.MarginTop = TheSettings.MarginBottom = 5400;  // 11 inches less 0.2
    frame->noticeText.clear();
    Print(frame);
    EXPECT_EQ(frame->noticeText, L"The margins leave no room on the page to print on.");
    EXPECT_TRUE(recorder.calls.empty());
    // Without them the same margins leave a line of room.
    TheSettings.Header = TheSettings.Footer = false;
    frame->noticeText.clear();
    Print(frame);
    EXPECT_EQ(frame->noticeText, L"Sent 1 page to the printer.");
}

TEST_F(PrintTest, CancelledOrFailedDialogPrintsNothing) {
    Frame* frame = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(frame, nullptr);
    // Static, so that the hook can write to it without a capture.
    static HGLOBAL given;
    // A cancelled dialog prints nothing and says nothing, but the printer chosen in it is kept for the
    // next print dialog and page setup, in any window.
    hooks.printDialog = [](PRINTDLGEXW* print) -> HRESULT {
        given = print->hDevMode;
        print->hDevMode = reinterpret_cast<HGLOBAL>(0x20);
        print->dwResultAction = PD_RESULT_CANCEL;
        return S_OK;
    };
    Print(frame);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(frame->noticeText, L"");
    EXPECT_EQ(ThePrinterSetup().devMode, reinterpret_cast<HGLOBAL>(0x20));
    Frame* other = NewFrameWithUntitled(UiMode::Advanced);
    ASSERT_NE(other, nullptr);
    Print(other);
    // The second window's dialog was offered the handle chosen in the first one, so the choice
    // belongs to the app and not to a window.
    EXPECT_EQ(given, reinterpret_cast<HGLOBAL>(0x20));

    // A failed dialog keeps the printer as it was.
    hooks.printDialog = [](PRINTDLGEXW* print) -> HRESULT {
        // Changed before failing, to show that a device mode from a failed dialog is not taken
        // over.
        print->hDevMode = reinterpret_cast<HGLOBAL>(0x30);
        return E_OUTOFMEMORY;
    };
    Print(frame);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(ThePrinterSetup().devMode, reinterpret_cast<HGLOBAL>(0x20));
}

// While the print dialog is open its window is disabled, and a message loop runs: a file handed over by
// a second start goes to another window, and a document closed meanwhile is not printed.
TEST_F(PrintTest, WhatHappensWhileTheDialogIsOpenChangesNothingPrinted) {
    static std::function<void(HWND owner)> meanwhile;
    hooks.printDialog = [](PRINTDLGEXW* print) -> HRESULT {
        // A real modal dialog disables its owner, and the app can tell from this that the window
        // is busy. `meanwhile` runs in that state, before the dialog answers.
        EnableWindow(print->hwndOwner, FALSE);
        meanwhile(print->hwndOwner);
        EnableWindow(print->hwndOwner, TRUE);
        return PrintOnThePage(print);
    };
    testsupport::TempDir dir;
    const std::wstring handed = dir / L"handed.txt";
    ASSERT_TRUE(WriteWholeFile(handed, "the text of another file\n"));

    // A Simple window with its untouched "Untitled 1": the file gets a window of its own.
    Frame* frame = NewFrameWithUntitled(UiMode::Simple);
    ASSERT_NE(frame, nullptr);
    // Kept to check that the window still shows this same document, not the handed-over file in
    // its place.
    Document* untitled = frame->ActiveDoc();
    meanwhile = [&](HWND) { TheApp.Open(ParseCommandLine({handed}, dir.Path()), nullptr); };
    Print(frame);
    ASSERT_EQ(TheApp.frames.size(), 2u);
    EXPECT_EQ(frame->ActiveDoc(), untitled);
    EXPECT_EQ(TheApp.frames[1]->ActiveDoc()->DisplayName(), L"handed.txt");
    EXPECT_EQ(recorder.jobName, L"Untitled 1");
    ASSERT_EQ(recorder.spans.size(), 1u);
    // An empty document still prints one page, whose span ends where it starts.
    EXPECT_EQ(recorder.spans[0].second, 0);  // the empty untitled text
    EXPECT_EQ(frame->noticeText, L"Sent 1 page to the printer.");

    // The document closed while the dialog was open: nothing is sent, and that is said.
    recorder = {};
    Frame* other = WindowWithText("to be closed\n");
    ASSERT_NE(other, nullptr);
    // The second tab leaves the window with a document to show once the first is closed. Print
    // therefore has to notice that it is no longer the document it was asked for.
    ASSERT_NE(WriteAndShow(other, dir / L"stays.txt", "stays\n"), nullptr);
    // Opening the file made it the active one; the document to be closed must be active when Print
    // is called.
    other->ActivateDoc(other->panes[0].tabs[0].doc);
    meanwhile = [&](HWND) { other->CloseTab(0, 0, false); };
    Print(other);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(other->noticeText, L"Nothing was printed: the document was closed or replaced while the print dialog was open.");
    // The static outlives the locals its lambda refers to.
    meanwhile = nullptr;
}

// The colour of the page's pixel in the first text line (below the 1.5-inch margin and the header),
// right of its text.
COLORREF TextAreaPixel(HDC dc) { return GetPixel(dc, kPageWidth - 200, 144 + 34); }

// The view's state is read from inside the page loop and again after Print, since the changes made
// for paper exist just in between.
TEST_F(PrintTest, ViewIsStrippedForPaperAndRestored) {
    Frame* frame = WindowWithText(testsupport::NumberedLines("line ", 0, 20));
    ASSERT_NE(frame, nullptr);
    EditorView& view = frame->panes[0].view;
    view.Call(SCI_MARKERADD, 3, kMarkerBookmark);
    view.Call(SCI_SETVIEWWS, SCWS_VISIBLEALWAYS);
    view.Call(SCI_SETEDGEMODE, EDGE_LINE);
    // Hidden on screen, so a width found while printing must come from the LineNumbers setting.
    view.Call(SCI_SETMARGINWIDTHN, 0, 0);
    const sptr_t bookmark = view.Call(SCI_MARKERSYMBOLDEFINED, kMarkerBookmark);
    const sptr_t spelling = view.Call(SCI_INDICGETSTYLE, kIndicatorSpelling);
    const sptr_t markStyle = view.Call(SCI_INDICGETSTYLE, kIndicatorMark1);
    // If these were already hidden on screen, the checks during printing would pass without
    // anything having been stripped.
    ASSERT_NE(bookmark, SC_MARK_EMPTY);
    ASSERT_NE(spelling, INDIC_HIDDEN);

    struct During {
        sptr_t bookmark, spelling, markStyle, whitespace, edge, lineNumbers;
    };
    static std::vector<During> during;
    static EditorView* printed;
    during.clear();
    printed = &view;
    // Stays set for the second print below, so the recorder is not reset between the two.
    recorder.onPage = [](HDC) {
        during.push_back({printed->Call(SCI_MARKERSYMBOLDEFINED, kMarkerBookmark), printed->Call(SCI_INDICGETSTYLE, kIndicatorSpelling),
                          printed->Call(SCI_INDICGETSTYLE, kIndicatorMark1), printed->Call(SCI_GETVIEWWS),
                          printed->Call(SCI_GETEDGEMODE), printed->Call(SCI_GETMARGINWIDTHN, 0)});
    };
    TheSettings.LineNumbers = true;
    TheSettings.ColorMode = static_cast<int>(PrintColorMode::BlackOnWhite);
    Print(frame);
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during[0].bookmark, SC_MARK_EMPTY);
    EXPECT_EQ(during[0].spelling, INDIC_HIDDEN);
    EXPECT_EQ(during[0].markStyle, INDIC_HIDDEN);
    EXPECT_EQ(during[0].whitespace, SCWS_INVISIBLE);
    EXPECT_EQ(during[0].edge, EDGE_NONE);
    EXPECT_EQ(during[0].lineNumbers, 40);
    // Everything is back on screen.
    EXPECT_EQ(view.Call(SCI_MARKERSYMBOLDEFINED, kMarkerBookmark), bookmark);
    EXPECT_EQ(view.Call(SCI_INDICGETSTYLE, kIndicatorSpelling), spelling);
    EXPECT_EQ(view.Call(SCI_INDICGETSTYLE, kIndicatorMark1), markStyle);
    EXPECT_EQ(view.Call(SCI_GETVIEWWS), SCWS_VISIBLEALWAYS);
    EXPECT_EQ(view.Call(SCI_GETEDGEMODE), EDGE_LINE);
    EXPECT_EQ(view.Call(SCI_GETMARGINWIDTHN, 0), 0);

    // The other modes keep the mark styles; line numbers off hide a shown margin while printing.
    during.clear();
    // Neither 0 nor the 40 used in print, so the check after printing shows that the earlier width
    // was put back.
    view.Call(SCI_SETMARGINWIDTHN, 0, 33);
    TheSettings.LineNumbers = false;
    TheSettings.ColorMode = static_cast<int>(PrintColorMode::AsOnScreen);
    Print(frame);
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during[0].markStyle, markStyle);
    EXPECT_EQ(during[0].lineNumbers, 0);
    EXPECT_EQ(view.Call(SCI_GETMARGINWIDTHN, 0), 33);
}

TEST_F(PrintTest, DarkThemePrintsLightUnlessAsOnScreen) {
    SetThemeName(L"Dark");
    Frame* frame = WindowWithText("a\nb\nc\n");
    ASSERT_NE(frame, nullptr);
    EditorView& view = frame->panes[0].view;
    const sptr_t screenBack = view.Call(SCI_STYLEGETBACK, STYLE_DEFAULT);
    // The three channels add up to 765 for white; under 300 confirms that the dark theme is in
    // effect, without which the white pages would prove nothing.
    ASSERT_LT(GetRValue(screenBack) + GetGValue(screenBack) + GetBValue(screenBack), 300);

    struct Case {
        const char* name;
        PrintColorMode mode;
        bool whitePage;
    };
    const Case cases[] = {
        {"Automatic", PrintColorMode::Automatic, true},
        {"As on screen", PrintColorMode::AsOnScreen, false},
        {"Colour on white", PrintColorMode::ColourOnWhite, true},
        {"Black on white", PrintColorMode::BlackOnWhite, true},
        {"out of range", static_cast<PrintColorMode>(7), false},
    };
    static COLORREF pixel;
    // Set once for all cases, so the loop does not reset the recorder, which would drop it.
    recorder.onPage = [](HDC dc) { pixel = TextAreaPixel(dc); };
    for (const Case& c : cases) {
        TheSettings.ColorMode = static_cast<int>(c.mode);
        // Without this, a print that drew no page would be judged by the pixel of the case before.
        pixel = CLR_INVALID;
        Print(frame);
        EXPECT_EQ(pixel == RGB(255, 255, 255), c.whitePage) << c.name << " " << std::hex << pixel;
        if (!c.whitePage) {
            EXPECT_EQ(pixel, static_cast<COLORREF>(screenBack)) << c.name;
        }
        // The screen is dark again.
        EXPECT_EQ(view.Call(SCI_STYLEGETBACK, STYLE_DEFAULT), screenBack) << c.name;
    }
}

}  // namespace
