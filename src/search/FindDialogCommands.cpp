// The Find dialog's buttons: each reads the dialog, works on the active view of the dialog's window
// (or hands the work to large-file search, Find All or Find in Files) and says what happened in the
// dialog's status line.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "large/LargeFile.h"
#include "search/Find.h"
#include "search/FindDialog.h"
#include "search/Search.h"
#include "shell/Host.h"

namespace {

// Both texts are kept untranslated and go through Tr at each use. kInvalid answers a bad
// expression in both status functions below.
constexpr const wchar_t* kInvalid = L"Invalid regular expression.";
constexpr const wchar_t* kCapNote = L"That is as many as Replace All makes at once: run it again for the rest.";

// A "%d" count: beyond what an int holds it shows the largest int.
int CountArg(int64_t n) { return static_cast<int>(std::min<int64_t>(n, INT_MAX)); }

// The singular form for exactly one, the plural form otherwise (zero included).
std::wstring Counted(const wchar_t* one, const wchar_t* many, int64_t n) {
    // The form is chosen before Tr, so each translated form needs its own %d. With n = 1 the text
    // reads "Marked 1 match.", with n = 0 "Marked 0 matches."
    return Sprintf(Tr(n == 1 ? one : many), CountArg(n));
}

bool DialogChecked(int id) { return IsDlgButtonChecked(FindDialogWindow(), id) == BST_CHECKED; }

// The status of a find or replace step that found nothing: the reason when there is one, else the
// fallback.
std::wstring NotFoundStatus(bool found, const std::wstring& message, const std::wstring& fallback) {
    // A hit gives an empty text, which replaces whatever message an earlier step left in the
    // status line.
    if (found) return {};
    return message.empty() ? fallback : message;
}

// Find in Files or Replace in Files over the folder of the dialog.
void FilesCommand(WindowHost* window, bool replace) {
    // An empty folder is treated like a path that cannot be read. INVALID_FILE_ATTRIBUTES has all
    // bits set, the directory bit included, so it must be ruled out before that bit is tested.
    const DWORD attributes = FindFolder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(FindFolder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        SetFindStatus(Tr(L"Choose an existing folder to search."));
        return;
    }
    // Only a replace asks. Result 0 stands for the single button passed in; any other result
    // leaves without starting and without touching the status line.
    if (replace && dialogs::Ask(FindDialogWindow(), Tr(L"Replace in all matching files?"),
                                Tr(L"Files are changed on disk and this cannot be undone from Orvane."),
                                {Tr(L"&Replace in Files")}) != 0)
        return;
    // Said first: whatever the start reports at once stays in the status line.
    SetFindStatus(Tr(L"Searching..."));
    // The options come from globals, so this relies on RunFindCommand having called ReadFindDialog
    // first.
    StartFindInFiles(window, {FindFolder}, FindFilters, TheSearchOptions, TheSettings.Recursive, TheSettings.Hidden,
                     replace, {});
}

}  // namespace

// A negative n is handled before any counting text is built. Count has no branch of its own: every
// id other than Replace All and Mark All gets the plain "%d matches." wording.
std::wstring ResultStatus(unsigned id, int64_t n, int64_t stopLine) {
    if (n < 0) return Tr(kInvalid);
    std::wstring base;
    if (id == kFindReplaceAll) base = Counted(L"Replaced %d occurrence.", L"Replaced %d occurrences.", n);
    else if (id == kFindMarkAll) base = Counted(L"Marked %d match.", L"Marked %d matches.", n);
    else base = Counted(L"%d match.", L"%d matches.", n);
    std::wstring status = StopNote(base, stopLine, {}, 1);
    // The test is >= because a run that ends exactly at the cap cannot tell from n whether more
    // matches remain.
    if (id == kFindReplaceAll && n >= kReplaceCap) status += std::wstring(L" ") + Tr(kCapNote);
    return status;
}

std::wstring ReplaceAllInOpenDocsStatus(const ReplaceTotals& totals) {
    // The two counts vary independently, so there are four whole sentences to translate: 5
    // replacements in 1 document picks "Replaced %d occurrences in %d document."
    const bool oneReplacement = totals.replacements == 1, oneDoc = totals.changedDocs == 1;
    const wchar_t* form = oneReplacement ? (oneDoc ? L"Replaced %d occurrence in %d document."
                                                   : L"Replaced %d occurrence in %d documents.")
                                         : (oneDoc ? L"Replaced %d occurrences in %d document."
                                                   : L"Replaced %d occurrences in %d documents.");
    if (totals.invalid) return Tr(kInvalid);
    std::wstring status = StopNote(Sprintf(Tr(form), CountArg(totals.replacements), totals.changedDocs),
                                   totals.firstStopLine, totals.firstStopName, totals.stoppedDocs);
    // kStoppedWithEsc takes the place of a line number here. The notes add up: a run can report a
    // stop line, the Esc stop and the cap in one status, in that order.
    if (totals.stopped) status = StopNote(status, kStoppedWithEsc, {}, 1);
    if (totals.hitCap) status += std::wstring(L" ") + Tr(kCapNote);
    return status;
}

void RunFindCommand(unsigned id) {
    WindowHost* window = FindDialogOwner();
    if (!window) return;
    ReadFindDialog();
    const SearchOptions& options = TheSearchOptions;
    // Clear All is let through because it removes marks without searching for anything.
    if (options.what.empty() && id != kFindClearAll) {
        SetFindStatus(Tr(L"Type something to find."));
        return;
    }
    EditorView& pane = window->ActiveView();
    // Null when the pane has no window or no document. The commands over all open documents or
    // files still work then, so this does not return yet.
    EditorView* view = pane.hwnd && pane.doc ? &pane : nullptr;

    if (view && view->doc->largeFile) {
        switch (id) {
            case kFindNext:
            case kFindPrevious:
            case kFindCount:
                SetFindStatus(Tr(L"Searching..."));
                LargeFile::Find(window, options, id == kFindPrevious, id == kFindCount);
                return;
            case kFindAllOpen:
            // The break leaves only this inner switch; these four ids go on to the next switch,
            // which handles them without the active view.
            case kFindReplaceAllOpen:
            case kFindInFilesAll:
            case kFindReplaceInFiles: break;  // other documents, or files
            default:
                SetFindStatus(Tr(L"Not available in large-file mode (the file is read-only and read a part at a time)."));
                return;
        }
    }

    // Stays -1 unless one of the calls below sets a stop line.
    int64_t stopLine = -1;
    // These commands do not need the active view and must return here, ahead of the null check
    // that follows.
    switch (id) {
        case kFindAllOpen: FindAll(window, window->OpenDocs()); return;
        case kFindReplaceAllOpen: SetFindStatus(ReplaceAllInOpenDocsStatus(ReplaceAllInOpenDocs(window))); return;
        case kFindInFilesAll:
        case kFindReplaceInFiles: FilesCommand(window, id == kFindReplaceInFiles); return;
        default: break;
    }
    if (!view) return;
    switch (id) {
        case kFindNext:
        case kFindPrevious: {
            std::wstring message;
            const bool found = FindNextInView(*view, options, id == kFindPrevious, options.wrap, false, &message);
            SetFindStatus(NotFoundStatus(found, message, Format(L"Can't find \"{0}\"", ToWide(options.what))));
            break;
        }
        case kFindCount: {
            // The count first: it sets the stop line the status reads.
            const int64_t n = CountInView(*view, options.inSelection, stopLine);
            SetFindStatus(ResultStatus(id, n, stopLine));
            break;
        }
        case kFindAllCurrent: FindAll(window, {view->doc}); break;
        case kFindReplace: {
            std::wstring message;
            const bool found = ReplaceInView(*view, &message);
            SetFindStatus(NotFoundStatus(found, message, Tr(L"No more matches.")));
            break;
        }
        case kFindReplaceAll: {
            // Kept as its own statement: as an argument of ResultStatus, the call might run after
            // stopLine had already been read, since argument order is not fixed.
            const int64_t n = ReplaceAllInView(*view, options.inSelection, stopLine);
            SetFindStatus(ResultStatus(id, n, stopLine));
            break;
        }
        case kFindMarkAll: {
            // Clearing has to come before marking, or the new marks would go too. With the box
            // unchecked, earlier marks stay and the new ones are added to them.
            if (DialogChecked(kFindClearMarks)) ClearFindMarks(*view);
            const int64_t n = MarkAllInView(*view, DialogChecked(kFindBookmark), options.inSelection, stopLine);
            SetFindStatus(ResultStatus(id, n, stopLine));
            break;
        }
        case kFindClearAll:
            ClearFindMarks(*view);
            SetFindStatus(Tr(L"Marks cleared."));
            break;
        default: break;
    }
}
