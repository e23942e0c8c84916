/*
 * Prints the text of an editor view and runs the page setup and print dialogs. Print shows the
 * system dialog, checks that the window, pane and document outlived it, and hands the device
 * context and the choices to PrintDocument. That works out the page, opens the job, gives the view
 * its paper look for the life of a PrintViewState and walks the text with PagePrinter, each page
 * starting where the one before it ended. Both dialogs share the printer kept by ThePrinterSetup,
 * while margins and options live in TheSettings. The outcome comes back as notice text.
 */
#include "dialogs/Printing.h"

#include <commdlg.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Form.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Styling.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/Host.h"

namespace {

// -1 asks the user's locale, 1 forces metric, and another value from 0 up forces inches.
int g_metricOverride = -1;
// Borrowed, not owned. A null table, or a null entry in it, falls through to the GDI function.
const PrintCalls* g_calls = nullptr;

// ---- The print calls, through the test seam ----

int CallStartDoc(HDC dc, const DOCINFOW* info) {
    return g_calls && g_calls->startDoc ? g_calls->startDoc(dc, info) : StartDocW(dc, info);
}
int CallStartPage(HDC dc) { return g_calls && g_calls->startPage ? g_calls->startPage(dc) : StartPage(dc); }
int CallEndPage(HDC dc) { return g_calls && g_calls->endPage ? g_calls->endPage(dc) : EndPage(dc); }
int CallEndDoc(HDC dc) { return g_calls && g_calls->endDoc ? g_calls->endDoc(dc) : EndDoc(dc); }
int CallAbortDoc(HDC dc) { return g_calls && g_calls->abortDoc ? g_calls->abortDoc(dc) : AbortDoc(dc); }
int Caps(HDC dc, int index) {
    return g_calls && g_calls->deviceCaps ? g_calls->deviceCaps(dc, index) : GetDeviceCaps(dc, index);
}

// ---- Marks hidden on paper ----

struct HiddenMark {
    // Markers and indicators are numbered separately, so the number means nothing without the flag
    // beside it.
    int number;
    bool isIndicator;
};
// Every colour mode: bookmarks, the compare margin symbols, the tinted line, word highlights, spelling
// and the box and find-result indicators.
constexpr HiddenMark kHiddenAlways[] = {
    {kMarkerBookmark, false},          {kMarkerCompareAdded, false},     {kMarkerCompareRemoved, false},
    {kMarkerCompareChanged, false},    {kMarkerTintedLine, false},       {kIndicatorSmartHighlight, true},
    {kIndicatorSpelling, true},        {kIndicatorBraceBox, true},       {kIndicatorAccentBox, true},
    {kIndicatorFindResult, true},
};
// "Black on white" also drops the compare line backgrounds, the five mark styles, find marks and the
// compare text marks.
constexpr HiddenMark kHiddenBlackOnWhite[] = {
    {kMarkerCompareAddedLine, false}, {kMarkerCompareRemovedLine, false}, {kMarkerCompareChangedLine, false},
    {kIndicatorMark1, true},          {kIndicatorMark1 + 1, true},        {kIndicatorMark1 + 2, true},
    {kIndicatorMark1 + 3, true},      {kIndicatorMark1 + 4, true},        {kIndicatorFindMark, true},
    {kIndicatorCompareText, true},
};

// The light theme used in place of a dark one: the loaded "Light" theme, else the built-in one (made
// once and kept).
const Theme& PrintTheme() {
    // A loaded theme of that name that is itself dark is passed over.
    if (const Theme* light = FindLoadedTheme(L"Light"); light && !light->dark) return *light;
    static const std::unique_ptr<Theme> builtIn = std::make_unique<Theme>(MakeBuiltInTheme(BuiltInTheme::Light));
    return *builtIn;
}

std::wstring NoticeOf(DWORD error) { return Format(L"Couldn't print: {0}", ErrorText(error)); }

}  // namespace

// One setup for the process, so the printer picked in the page setup dialog is the one Print
// offers next, and the other way round.
PrinterSetup& ThePrinterSetup() {
    static PrinterSetup setup;
    return setup;
}

// ---- Page setup ----

bool MetricMeasure() {
    if (g_metricOverride >= 0) return g_metricOverride == 1;
    DWORD value = 1;
    // With LOCALE_RETURN_NUMBER the call writes a DWORD, but the buffer size is still counted in
    // wchar_t units, here 2.
    const int got = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_IMEASURE | LOCALE_RETURN_NUMBER,
                                    reinterpret_cast<LPWSTR>(&value), sizeof(value) / sizeof(wchar_t));
    // The locale value is 0 for metric and 1 for US measure. A failed call counts as inches.
    return got > 0 && value == 0;
}

void SetMetricForTests(int metric) { g_metricOverride = metric; }

// Settings hold thousandths of an inch, while the metric dialog takes hundredths of a millimetre.
// Rounding to whole tenths of a millimetre gives round figures: 787 becomes 199.9, then 200, then
// 2000, shown as 20 mm.
int MarginForDialog(int thousandthsOfInch, bool metric) {
    if (!metric) return thousandthsOfInch;
    return static_cast<int>(std::lround(thousandthsOfInch * 2.54 / 10.0)) * 10;
}

// The way back from the dialog's unit: 2000 / 2.54 = 787.4 gives 787, and 2540 gives 1000.
int MarginFromDialog(int value, bool metric) {
    if (!metric) return value;
    return static_cast<int>(std::lround(value / 2.54));
}

void PrintOptions(WindowHost* frame) {
    if (!frame) return;
    const bool metric = MetricMeasure();
    PrinterSetup& printer = ThePrinterSetup();
    Settings& s = TheSettings;

    PAGESETUPDLGW setup{};
    setup.lStructSize = sizeof(setup);
    setup.hwndOwner = frame->Window();
    setup.Flags = PSD_MARGINS | (metric ? PSD_INHUNDREDTHSOFMILLIMETERS : PSD_INTHOUSANDTHSOFINCHES);
    setup.hDevMode = printer.devMode;
    setup.hDevNames = printer.devNames;
    setup.rtMargin = RECT{MarginForDialog(s.MarginLeft, metric), MarginForDialog(s.MarginTop, metric),
                          MarginForDialog(s.MarginRight, metric), MarginForDialog(s.MarginBottom, metric)};
    const dialogs::Hooks* hooks = dialogs::CurrentHooks();
    const BOOL ok = hooks && hooks->pageSetup ? hooks->pageSetup(&setup) : PageSetupDlgW(&setup);
    if (!ok) return;

    // The dialog may replace the memory handles it was given, so the ones it returns are kept for
    // the next dialog.
    printer.devMode = setup.hDevMode;
    printer.devNames = setup.hDevNames;
    // The unit is read from the flags as they come back, so the margins are converted by what the
    // dialog reports and not by what was asked for.
    const bool returnedMetric = (setup.Flags & PSD_INHUNDREDTHSOFMILLIMETERS) != 0;
    s.MarginLeft = MarginFromDialog(setup.rtMargin.left, returnedMetric);
    s.MarginTop = MarginFromDialog(setup.rtMargin.top, returnedMetric);
    s.MarginRight = MarginFromDialog(setup.rtMargin.right, returnedMetric);
    s.MarginBottom = MarginFromDialog(setup.rtMargin.bottom, returnedMetric);

    // Cancel here keeps the margins and the printer just chosen: only the form's own values stay.
    dialogs::Form form(Tr(L"Print Options"), 420);
    form.AddCheck(Tr(L"Print a header (file name and date)"), &s.Header);
    form.AddCheck(Tr(L"Print a footer (page numbers)"), &s.Footer);
    form.AddCheck(Tr(L"Print line numbers"), &s.LineNumbers);
    // The position in this list is the stored ColorMode. PrintDocument tests it for 2 and 3, and
    // PrintViewState casts it to PrintColorMode, so the order must stay in step with both.
    form.AddChoice(Tr(L"Colours"), {Tr(L"Automatic"), Tr(L"As on screen"), Tr(L"Black on white"), Tr(L"Colour on white")},
                   &s.ColorMode);
    form.Run(frame->Window());
}

// ---- The view while it prints ----

PrintViewState::PrintViewState(EditorView& view, int colorMode, bool lineNumbers) : view_(&view) {
    // The theme is swapped before anything is read or hidden, and the destructor deals with it
    // last. In the other two modes a dark theme stays in place.
    const auto mode = static_cast<PrintColorMode>(colorMode);
    if ((mode == PrintColorMode::Automatic || mode == PrintColorMode::ColourOnWhite) && CurrentTheme().dark) {
        view.ApplyTheme(PrintTheme());
        themeSwapped_ = true;
    }
    // The old values are all read before the first one is changed, for the destructor to put back.
    viewWhitespace_ = view.Call(SCI_GETVIEWWS);
    viewEol_ = view.Call(SCI_GETVIEWEOL);
    edgeMode_ = view.Call(SCI_GETEDGEMODE);
    eolAnnotations_ = view.Call(SCI_EOLANNOTATIONGETVISIBLE);
    lineNumberWidth_ = view.Call(SCI_GETMARGINWIDTHN, EditorView::kMarginLineNumbers);
    gitMarks_ = view.gitMarks;
    diagnosticMarks_ = view.diagnosticMarks;

    view.Call(SCI_SETVIEWWS, 0);
    view.Call(SCI_SETVIEWEOL, 0);
    view.Call(SCI_SETEDGEMODE, 0);
    view.Call(SCI_EOLANNOTATIONSETVISIBLE, 0);
    // The flag changes only if it was set, so the destructor can compare it with the saved value
    // to see whether there is anything to undo.
    if (view.gitMarks) {
        view.gitMarks = false;
        view.Call(SCI_SETMARGINWIDTHN, EditorView::kMarginGit, 0);
        view.DefineGitMarkers();
    }
    if (view.diagnosticMarks) {
        view.diagnosticMarks = false;
        view.Call(SCI_SETMARGINWIDTHN, EditorView::kMarginDiagnostics, 0);
        view.DefineDiagnosticMarks();
    }
    // The view's own margin does not decide this, the setting does: a shown margin is closed when
    // numbers are not wanted, and a closed one is given a width when they are, since a margin of
    // width 0 prints no numbers.
    if (!lineNumbers) {
        view.Call(SCI_SETMARGINWIDTHN, EditorView::kMarginLineNumbers, 0);
    } else if (lineNumberWidth_ == 0) {
        view.Call(SCI_SETMARGINWIDTHN, EditorView::kMarginLineNumbers, 40);
    }

    // Notes the present look of a mark, then makes it invisible. The marks stay in the document,
    // only their drawing changes.
    auto hide = [&](const HiddenMark& mark) {
        if (mark.isIndicator) {
            saved_.push_back({mark.number, true, view.Call(SCI_INDICGETSTYLE, mark.number)});
            view.Call(SCI_INDICSETSTYLE, mark.number, INDIC_HIDDEN);
        } else {
            saved_.push_back({mark.number, false, view.Call(SCI_MARKERSYMBOLDEFINED, mark.number)});
            view.Call(SCI_MARKERDEFINE, mark.number, SC_MARK_EMPTY);
        }
    };
    for (const HiddenMark& mark : kHiddenAlways) hide(mark);
    if (mode == PrintColorMode::BlackOnWhite)
        for (const HiddenMark& mark : kHiddenBlackOnWhite) hide(mark);
}

PrintViewState::~PrintViewState() {
    EditorView& view = *view_;
    view.Call(SCI_FORMATRANGEFULL, 0, 0);  // frees the control's cached print layout
    // Undone from last to first, so if a number were ever listed twice, the look saved first would
    // be the one that stays.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->isIndicator) {
            view.Call(SCI_INDICSETSTYLE, it->number, it->value);
        } else {
            view.Call(SCI_MARKERDEFINE, it->number, it->value);
        }
    }
    view.Call(SCI_SETMARGINWIDTHN, EditorView::kMarginLineNumbers, lineNumberWidth_);
    if (gitMarks_ != view.gitMarks) {
        view.gitMarks = gitMarks_;
        // The width is worked out from the view's DPI and not from a saved value: 4 pixels at 96
        // dpi, 6 at 144.
        view.Call(SCI_SETMARGINWIDTHN, EditorView::kMarginGit, gitMarks_ ? MulDiv(4, view.dpi, 96) : 0);
        view.DefineGitMarkers();
    }
    if (diagnosticMarks_ != view.diagnosticMarks) {
        view.diagnosticMarks = diagnosticMarks_;
        view.Call(SCI_SETMARGINWIDTHN, EditorView::kMarginDiagnostics, diagnosticMarks_ ? MulDiv(12, view.dpi, 96) : 0);
        view.DefineDiagnosticMarks();
    }
    view.Call(SCI_EOLANNOTATIONSETVISIBLE, eolAnnotations_);
    view.Call(SCI_SETEDGEMODE, edgeMode_);
    view.Call(SCI_SETVIEWEOL, viewEol_);
    view.Call(SCI_SETVIEWWS, viewWhitespace_);
    // Comes after the other values are back, and only when the constructor swapped the theme.
    if (themeSwapped_) view.Restyle(true);
}

// ---- Pages ----

int64_t PagePrinter::LayOut(int64_t position) {
    // Measures a page without drawing it: FALSE makes the control only lay the text out and return
    // the position where the next page begins. The rectangles and the end of the range must
    // already be in format, as PrintDocument sets them.
    format.chrg.cpMin = position;
    return view->Call(SCI_FORMATRANGEFULL, FALSE, reinterpret_cast<sptr_t>(&format));
}

// Prints one page and returns where the next begins. When an earlier call or StartPage failed it
// returns the position it was given, and the caller's loop stops on the failed flag.
int64_t PagePrinter::PrintPage(int pageNumber, int64_t position) {
    if (failed) return position;
    if (CallStartPage(dc) <= 0) {
        failed = true;
        // Read at once, because later calls may overwrite the thread's last error. The same goes
        // for EndPage below.
        error = GetLastError();
        return position;
    }
    HGDIOBJ oldFont = SelectObject(dc, headerFont);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    const int lineHeight = metrics.tmHeight;
    if (header) {
        // The file name ends two average character widths before the date, which is drawn against
        // the right edge of the same line.
        RECT file{page.left, page.top, page.right - 2 * metrics.tmAveCharWidth - dateWidth, page.top + lineHeight};
        // On a very narrow page the date takes up more than the width, which would put the right
        // edge left of the left one. The name then gets an empty rectangle.
        file.right = std::max(file.right, file.left);
        std::wstring text = fileText;  // DT_PATH_ELLIPSIS may write into the text it draws
        DrawTextW(dc, text.data(), static_cast<int>(text.size()), &file,
                  DT_PATH_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE);
        RECT date{page.left, page.top, page.right, page.top + lineHeight};
        DrawTextW(dc, dateText.c_str(), static_cast<int>(dateText.size()), &date, DT_NOPREFIX | DT_SINGLELINE | DT_RIGHT);
    }
    if (footer) {
        const std::wstring text = Sprintf(Tr(L"Page %d"), pageNumber);
        RECT foot{page.left, page.bottom - lineHeight, page.right, page.bottom};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &foot, DT_NOPREFIX | DT_SINGLELINE | DT_CENTER);
    }
    // The header font must be out of the device context before its owner in PrintDocument deletes
    // it.
    SelectObject(dc, oldFont);

    format.chrg.cpMin = position;
    // TRUE draws the text into format.rc, which PrintDocument has already shortened by the header
    // and footer bands.
    const int64_t next = view->Call(SCI_FORMATRANGEFULL, TRUE, reinterpret_cast<sptr_t>(&format));
    if (g_calls && g_calls->pagePrinted) g_calls->pagePrinted(dc, pageNumber, position, next);
    // The page still counts as sent after a failure here, which does no harm: PrintDocument looks
    // at failed before it looks at the count.
    if (CallEndPage(dc) < 1) {
        failed = true;
        error = GetLastError();
    }
    ++sent;
    return next;
}

// Returns the notice to show, for success and failure alike, or an empty string when the user
// cancelled the start of the job. The device context stays the caller's to delete.
std::wstring PrintDocument(EditorView& view, const Document& doc, HDC dc, const PrintChoice& choice) {
    const Settings& s = TheSettings;
    const int dpiX = Caps(dc, LOGPIXELSX), dpiY = Caps(dc, LOGPIXELSY);
    const int physicalWidth = Caps(dc, PHYSICALWIDTH), physicalHeight = Caps(dc, PHYSICALHEIGHT);
    const int offsetX = Caps(dc, PHYSICALOFFSETX), offsetY = Caps(dc, PHYSICALOFFSETY);
    const int horzRes = Caps(dc, HORZRES), vertRes = Caps(dc, VERTRES);

    PagePrinter printer;
    printer.dc = dc;
    printer.view = &view;
    printer.header = s.Header;
    printer.footer = s.Footer;
    RECT& page = printer.page;
    // Margins are measured from the edge of the paper, but device coordinates start at the
    // printable area, so the unprintable offset is taken off. At 600 dpi a margin of 787 is 472
    // dots, and with an offset of 100 the page starts at 372. A margin inside the unprintable
    // strip becomes 0.
    page.left = MulDiv(s.MarginLeft, dpiX, 1000) - offsetX;
    if (page.left < 1) page.left = 0;
    page.top = MulDiv(s.MarginTop, dpiY, 1000) - offsetY;
    if (page.top < 1) page.top = 0;
    // The far edges are counted from the full paper size and capped at the printable area: with
    // 5100 dots of paper, an offset of 100 and a margin of 472, the right edge is 4528.
    page.right = std::min(physicalWidth - offsetX - MulDiv(s.MarginRight, dpiX, 1000), horzRes);
    page.bottom = std::min(physicalHeight - offsetY - MulDiv(s.MarginBottom, dpiY, 1000), vertRes);

    LOGFONTW face{};
    // Nine points in device dots, 75 at 600 dpi. The minus sign asks for character height rather
    // than cell height.
    face.lfHeight = -MulDiv(9, dpiY, 72);
    wcscpy(face.lfFaceName, L"Segoe UI");
    printer.headerFont = CreateFontIndirectW(&face);
    // Deletes the font on each way out of the function, the early returns included.
    struct FontOwner {
        HFONT font;
        ~FontOwner() { DeleteObject(font); }
    } fontOwner{printer.headerFont};
    HGDIOBJ oldFont = SelectObject(dc, printer.headerFont);
    GetTextMetricsW(dc, &printer.metrics);
    printer.fileText = doc.path.empty() ? doc.DisplayName() : doc.path;
    printer.dateText = DateTimeText(false);
    SIZE dateSize{};
    GetTextExtentPoint32W(dc, printer.dateText.c_str(), static_cast<int>(printer.dateText.size()), &dateSize);
    printer.dateWidth = dateSize.cx;
    SelectObject(dc, oldFont);

    RECT text = page;
    // A band is one and a half lines high, so half a line of space separates the header or footer
    // from the text.
    const int band = printer.metrics.tmHeight + printer.metrics.tmHeight / 2;
    if (s.Header) text.top += band;
    if (s.Footer) text.bottom -= band;
    // Checked before the job is opened, so there is nothing to abort.
    if (page.left >= page.right || text.top >= text.bottom)
        return Tr(L"The margins leave no room on the page to print on.");

    int64_t end = view.Call(SCI_GETLENGTH);
    int64_t start = 0;
    if (choice.selectionOnly) {
        start = view.Call(SCI_GETSELECTIONSTART);
        end = view.Call(SCI_GETSELECTIONEND);
        const int64_t startLine = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(start));
        const int64_t endLine = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(end));
        // A selection of whole lines ends at the start of the next line, which is not printed.
        if (start < end && endLine > startLine && view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(endLine)) == end)
            end = view.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(endLine - 1));
    }
    const int64_t caret = view.Call(SCI_GETCURRENTPOS);

    // DOCINFOW holds only a pointer to the name, so the string needs a variable that outlives the
    // StartDoc call.
    const std::wstring name = doc.DisplayName();
    DOCINFOW info{};
    info.cbSize = sizeof(info);
    info.lpszDocName = name.c_str();
    if (CallStartDoc(dc, &info) <= 0) {
        const DWORD error = GetLastError();
        // Cancelling, for example in the file prompt of a printer that writes to a file, is the
        // user's own choice and gives no notice.
        return error == ERROR_CANCELLED ? std::wstring() : NoticeOf(error);
    }

    int page_number = 1;
    {
        // The block limits the paper look to the page loop: the view has its own look back before
        // the job is ended or aborted.
        PrintViewState state(view, s.ColorMode, s.LineNumbers);
        // Automatic and "As on screen" both print normally. They differ in the theme, which
        // PrintViewState has swapped for Automatic if it was dark.
        const int mode = s.ColorMode == 2 ? SC_PRINT_BLACKONWHITE : s.ColorMode == 3 ? SC_PRINT_COLOURONWHITE : SC_PRINT_NORMAL;
        view.Call(SCI_SETPRINTCOLOURMODE, mode);
        view.Call(SCI_SETPRINTMAGNIFICATION, 0);
        // Long lines wrap at words to the width of the paper, whatever the view's own wrapping is.
        view.Call(SCI_SETPRINTWRAPMODE, SC_WRAP_WORD);

        printer.format.hdc = dc;
        printer.format.hdcTarget = dc;
        printer.format.rc = {text.left, text.top, text.right, text.bottom};
        printer.format.rcPage = {0, 0, horzRes, vertRes};
        printer.format.chrg.cpMax = end;

        // Nothing beyond the highest page asked for needs laying out: ranges 2-3 and 7-7 end the
        // loop after page 7. Without ranges there is no limit.
        int lastPage = INT_MAX;
        if (choice.pageRanges) {
            lastPage = 0;
            for (const PRINTPAGERANGE& range : choice.ranges) lastPage = std::max(lastPage, static_cast<int>(range.nToPage));
        }
        auto inRanges = [&](int number) {
            for (const PRINTPAGERANGE& range : choice.ranges)
                if (static_cast<int>(range.nFromPage) <= number && number <= static_cast<int>(range.nToPage)) return true;
            return false;
        };

        int64_t position = start;
        // Each round handles one page. It ends on a failure, when the position stops advancing, at
        // the end of the text or at the last wanted page. An empty document still prints one page,
        // since the tests come after it.
        for (;;) {
            int64_t next;
            if (choice.currentPage) {
                next = printer.LayOut(position);
                // Lays pages out until one reaches past the caret, then prints it under its real
                // number. With pages starting at 0, 3000 and 6000 and the caret at 4500, the
                // second is printed. The other two tests settle for the last page when the caret
                // is at the very end of the text.
                if (caret < next || next <= position || next >= end) {
                    printer.PrintPage(page_number, position);
                    break;
                }
            } else if (choice.pageRanges) {
                // Pages outside the ranges are laid out all the same, because only that tells
                // where the next page starts.
                next = inRanges(page_number) ? printer.PrintPage(page_number, position) : printer.LayOut(position);
            } else {
                next = printer.PrintPage(page_number, position);
            }
            if (printer.failed || next <= position || next >= end || page_number >= lastPage) break;
            position = next;
            ++page_number;
        }
    }

    // The message uses the error kept by PrintPage, as AbortDoc may change the thread's last
    // error.
    if (printer.failed) {
        CallAbortDoc(dc);
        return NoticeOf(printer.error);
    }
    // No requested page exists, so the open job is dropped instead of being ended empty. The loop
    // ran through the text, so page_number is the page count: pages 5-9 of a 3-page document stop
    // at 3.
    if (printer.sent == 0) {
        CallAbortDoc(dc);
        if (page_number == 1) return Tr(L"The document has only one page; nothing was printed.");
        return Sprintf(Tr(L"The document has %d pages; nothing was printed."), page_number);
    }
    // The spooler may still refuse the whole document at its end.
    if (CallEndDoc(dc) <= 0) return NoticeOf(GetLastError());
    return Sprintf(printer.sent == 1 ? Tr(L"Sent %d page to the printer.") : Tr(L"Sent %d pages to the printer."),
                   printer.sent);
}

void Print(WindowHost* frame) {
    if (!frame) return;
    const int paneIndex = frame->ActivePane();
    EditorView& view = frame->View(paneIndex);
    Document* doc = view.doc;
    if (!doc) return;
    const KeptDoc kept(doc);
    if (frame->IsChecked(cmd::ViewHex)) {
        frame->Notify(Tr(L"Printing isn't available in the hex view."), 5000);
        return;
    }

    PrinterSetup& printer = ThePrinterSetup();
    PRINTPAGERANGE ranges[32]{};
    PRINTDLGEXW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = frame->Window();
    dialog.hDevMode = printer.devMode;
    dialog.hDevNames = printer.devNames;
    // The device context asked for here belongs to this function, so each exit below deletes it.
    // Copies are left to the printer driver, since PrintDocument sends the pages once.
    dialog.Flags = PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE | (view.SelectionEmpty() ? PD_NOSELECTION : 0);
    dialog.nMaxPageRanges = 32;
    dialog.lpPageRanges = ranges;
    dialog.nMinPage = 1;
    dialog.nMaxPage = 99999;
    dialog.nCopies = 1;
    dialog.nStartPage = START_PAGE_GENERAL;
    const dialogs::Hooks* hooks = dialogs::CurrentHooks();
    const HRESULT result = hooks && hooks->printDialog ? hooks->printDialog(&dialog) : PrintDlgExW(&dialog);
    if (FAILED(result)) {
        if (dialog.hDC) DeleteDC(dialog.hDC);
        return;
    }
    // Kept before the result is looked at, so a printer applied in the dialog is remembered even
    // when nothing is printed.
    printer.devMode = dialog.hDevMode;
    printer.devNames = dialog.hDevNames;
    if (dialog.dwResultAction != PD_RESULT_PRINT) {
        if (dialog.hDC) DeleteDC(dialog.hDC);
        return;
    }
    if (!dialog.hDC) return;
    // The dialog ran a message loop of its own: the window must still be there and its pane must still
    // show the document, found again by its id.
    if (!host::Alive(frame) || kept.Get() != doc || view.doc != doc) {
        DeleteDC(dialog.hDC);
        if (host::Alive(frame)) frame->Notify(Tr(L"Nothing was printed: the document was closed or replaced while the print dialog was open."),
                          5000);
        return;
    }

    PrintChoice choice;
    // With none of the three flags set the whole document is printed.
    choice.selectionOnly = (dialog.Flags & PD_SELECTION) != 0;
    choice.currentPage = (dialog.Flags & PD_CURRENTPAGE) != 0;
    choice.pageRanges = (dialog.Flags & PD_PAGENUMS) != 0;
    if (choice.pageRanges)
        choice.ranges.assign(ranges, ranges + std::min<DWORD>(dialog.nPageRanges, 32));
    const std::wstring notice = PrintDocument(view, *doc, dialog.hDC, choice);
    DeleteDC(dialog.hDC);
    if (!notice.empty()) frame->Notify(notice, 5000);
}

// Only the pointer is stored, so the table must live until another one or null is set. Null brings
// the GDI calls back.
void SetPrintCallsForTests(const PrintCalls* calls) { g_calls = calls; }
