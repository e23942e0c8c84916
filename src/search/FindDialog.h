// The Find dialog: one modeless window for the whole process with the tabs Find, Replace, Find in
// Files and Mark, owned by the window that showed it last and hidden, not destroyed, when closed. Its
// buttons run RunFindCommand on that window (FindDialogCommands.cpp). ShowFindDialog, ReadFindDialog
// and SetFindDialogText, which the window's commands call, are declared in search/Find.h.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

class EditorView;
class WindowHost;
struct ReplaceTotals;

// The tabs, in the order of their buttons.
enum FindTab : int { kFindTabFind = 0, kFindTabReplace = 1, kFindTabFiles = 2, kFindTabMark = 3 };

// The dialog's controls, created in this order (which is also the tab order).
enum FindControl : int {
    kFindTabFirst = 2001,  // the tab buttons 2001-2004
    kFindWhatLabel = 2010,
    kFindWhat = 2011,
    kFindWithLabel = 2012,
    kFindWith = 2013,
    kFindFolderLabel = 2014,
    kFindFolder = 2015,
    kFindBrowse = 2016,
    kFindFilterLabel = 2017,
    kFindFilter = 2018,
    kFindMatchCase = 2030,
    kFindWholeWord = 2031,
    kFindWrap = 2032,
    kFindInSelection = 2033,
    kFindBookmark = 2034,
    kFindClearMarks = 2035,
    kFindSubfolders = 2036,
    kFindHidden = 2037,
    kFindModeLabel = 2050,
    kFindNormal = 2051,
    kFindExtended = 2052,
    kFindRegex = 2053,
    kFindNext = 2060,
    kFindPrevious = 2061,
    kFindCount = 2062,
    kFindAllCurrent = 2063,
    kFindAllOpen = 2064,
    kFindReplace = 2065,
    kFindReplaceAll = 2066,
    kFindReplaceAllOpen = 2067,
    kFindInFilesAll = 2068,
    kFindReplaceInFiles = 2069,
    kFindMarkAll = 2070,
    kFindClearAll = 2071,
    kFindClose = 2072,
    kFindStopInFiles = 2073,  // stops a running Find in Files or Replace in Files
    kFindStatus = 2090,
};

// The dialog window, null while it does not exist.
HWND FindDialogWindow();
// The tab shown (or shown next).
int FindDialogTab();
// The window the dialog's commands act on: the window that showed it while that window is still
// open, else the window activated last that is not closing; null when there is none.
WindowHost* FindDialogOwner();
// Puts the text in the status line when the dialog exists.
void SetFindStatus(const std::wstring& text);
// Enables the Stop button of the Find in Files tab while a search runs that can be stopped.
void UpdateFindStopButton();

// Carries out one of the buttons 2060-2071 on the active view of FindDialogOwner, after reading the
// dialog, and writes the outcome into the status line.
void RunFindCommand(unsigned id);

// The status line after Count, Replace All or Mark All (the button's id) with its result n (-1: an
// invalid expression) and stop line; after Replace All in All Open Documents with its totals.
std::wstring ResultStatus(unsigned id, int64_t n, int64_t stopLine);
std::wstring ReplaceAllInOpenDocsStatus(const ReplaceTotals& totals);

// Places every control for the current tab, the owner's mode and the dialog's DPI, shows and hides
// them, sets the default button and the title; returns the client size the layout needs.
SIZE LayoutFindDialog(HWND dialog);
// LayoutFindDialog, then the window sized for it (not moved, not activated).
void ResizeFindDialog(HWND dialog);

// What showing the dialog takes from a view: the find text (empty: the find box keeps its text) and
// whether In selection gets checked (a selection over more than one line).
struct FindPrefill {
    std::string text;
    bool inSelection = false;
};
// The word around the caret for an empty selection, the selected text for a selection on one line,
// nothing for a text of 1000 bytes or more.
FindPrefill PrefillFromView(EditorView& view);
