// Printing: the page setup with the Print Options form (File > Page Setup...), and printing the active
// document of a window (File > Print...) through the system print dialog, with the editing control's
// own page formatting, a header line (file and date) and a footer line (page number).
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include <scintilla/Scintilla.h>

class Document;
class EditorView;
class WindowHost;

// The choice "Colours" of Print Options, stored as "Print"/"ColorMode".
enum class PrintColorMode : int { Automatic = 0, AsOnScreen = 1, BlackOnWhite = 2, ColourOnWhite = 3 };

// The printer chosen in this run (page setup and print dialog start from it and store what they
// return). Never saved: every run starts with the default printer.
struct PrinterSetup {
    HGLOBAL devMode = nullptr;
    HGLOBAL devNames = nullptr;
};
PrinterSetup& ThePrinterSetup();

// ---- Page setup ----

// Whether the user's measurement system is metric (LOCALE_IMEASURE of the user's locale is 0); tests
// may decide it with SetMetricForTests.
bool MetricMeasure();
// 1 metric, 0 inches, -1 back to the user's locale.
void SetMetricForTests(int metric);
// A stored margin (thousandths of an inch) as the page setup dialog shows it: unchanged for inches;
// for metric, hundredths of a millimetre rounded to a whole tenth of a millimetre.
int MarginForDialog(int thousandthsOfInch, bool metric);
// A margin the page setup dialog returned, in thousandths of an inch (hundredths of a millimetre when
// metric is set).
int MarginFromDialog(int value, bool metric);

// File > Page Setup...: the page setup dialog (printer, paper, margins), then the Print Options form.
void PrintOptions(WindowHost* frame);

// ---- Printing ----

// What the print dialog asked for.
struct PrintChoice {
    bool selectionOnly = false;
    bool currentPage = false;
    bool pageRanges = false;
    std::vector<PRINTPAGERANGE> ranges;
};

// While it lives, the view shows what goes on paper: no white-space and end-of-line marks, no edge
// line, no end-of-line annotations, no Git and diagnostic margins, the line-number margin as asked, no
// bookmarks, compare, spelling and word-highlight marks (and for "Black on white" no mark styles either),
// and for "Automatic" and "Colour on white" a light theme in place of a dark one. Everything is put back
// when it goes.
class PrintViewState {
public:
    struct SavedMark {
        int number = 0;
        bool isIndicator = false;
        int64_t value = 0;
    };

    PrintViewState(EditorView& view, int colorMode, bool lineNumbers);
    ~PrintViewState();
    PrintViewState(const PrintViewState&) = delete;
    PrintViewState& operator=(const PrintViewState&) = delete;

private:
    EditorView* view_;
    bool themeSwapped_ = false;
    bool gitMarks_ = false;
    bool diagnosticMarks_ = false;
    int64_t viewWhitespace_ = 0;
    int64_t viewEol_ = 0;
    int64_t edgeMode_ = 0;
    int64_t eolAnnotations_ = 0;
    int64_t lineNumberWidth_ = 0;
    std::vector<SavedMark> saved_;
};

// The state of one print job that the page loop and each page share.
struct PagePrinter {
    bool failed = false;
    HDC dc = nullptr;
    DWORD error = 0;
    HFONT headerFont = nullptr;
    RECT page{};  // inside the margins, in device units of the printable area
    TEXTMETRICW metrics{};
    int dateWidth = 0;
    std::wstring fileText;
    std::wstring dateText;
    Sci_RangeToFormatFull format{};
    int sent = 0;
    EditorView* view = nullptr;
    bool header = true;
    bool footer = true;

    // Prints one page from the position; returns where the next page starts (the position itself
    // when printing has failed).
    int64_t PrintPage(int pageNumber, int64_t position);
    // Lays a page out without drawing it; returns where the next one starts.
    int64_t LayOut(int64_t position);
};

// Prints the view's document on the printer DC as chosen (the DC stays the caller's) and returns the
// notice that tells the outcome; empty when the print was cancelled at its start.
std::wstring PrintDocument(EditorView& view, const Document& doc, HDC dc, const PrintChoice& choice);

// File > Print...: the print dialog, then PrintDocument on the active pane's document.
void Print(WindowHost* frame);

// The print calls and device capabilities the page loop uses. Tests put their own in, to run the loop
// on a memory DC and to make any call fail; a null member keeps the system's call. `pagePrinted`, when
// set, is told of every page drawn while the view still shows the print-time state.
struct PrintCalls {
    int (*startDoc)(HDC dc, const DOCINFOW* info) = nullptr;
    int (*startPage)(HDC dc) = nullptr;
    int (*endPage)(HDC dc) = nullptr;
    int (*endDoc)(HDC dc) = nullptr;
    int (*abortDoc)(HDC dc) = nullptr;
    int (*deviceCaps)(HDC dc, int index) = nullptr;
    void (*pagePrinted)(HDC dc, int page, int64_t start, int64_t next) = nullptr;
};
// Null restores the system's calls.
void SetPrintCallsForTests(const PrintCalls* calls);
