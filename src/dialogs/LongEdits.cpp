#include "dialogs/LongEdits.h"

#include <commctrl.h>

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "base/AnswerOutside.h"
#include "base/HeldInput.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/CopyEdit.h"
#include "dialogs/Dialogs.h"
#include "dialogs/LongCopy.h"
#include "dialogs/Progress.h"
#include "document/ControlDocument.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "shell/Host.h"

namespace dialogs {
namespace {

constexpr UINT_PTR kRecordSubclass = 0x5EC0;

uptr_t U(int64_t value) { return static_cast<uptr_t>(value); }

// Whether the selection is one stretch of more than a MiB, without virtual space at its ends.
bool LongSelection(const EditorView& view) {
    return LongStretchSelected(view) && !view.Call(SCI_GETSELECTIONNANCHORVIRTUALSPACE, 0) &&
           !view.Call(SCI_GETSELECTIONNCARETVIRTUALSPACE, 0);
}

HWND OwnerOf(const EditorView& view) {
    WindowHost* frame = host::Of(view.hwnd);
    return frame ? frame->Window() : GetAncestor(view.hwnd, GA_ROOT);
}

// What a macro being recorded takes for the step: the message the control would have recorded had it
// done the edit. The control is asked to copy with nothing selected (the caret at caret), which it
// records and does nothing for, and its note of that to the window says message instead. Nothing is
// noted while the control does not record.
struct Recorded {
    HWND from;
    unsigned message;
    uptr_t wParam;
    sptr_t lParam;
};

LRESULT CALLBACK RecordProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    const auto* recorded = reinterpret_cast<const Recorded*>(data);
    if (msg == WM_NOTIFY && lParam) {
        const auto* note = reinterpret_cast<const SCNotification*>(lParam);
        if (note->nmhdr.hwndFrom == recorded->from && note->nmhdr.code == SCN_MACRORECORD && note->message == SCI_COPY) {
            SCNotification as = *note;
            as.message = static_cast<int>(recorded->message);
            as.wParam = recorded->wParam;
            as.lParam = recorded->lParam;
            return DefSubclassProc(window, msg, wParam, reinterpret_cast<LPARAM>(&as));
        }
    }
    return DefSubclassProc(window, msg, wParam, lParam);
}

void RecordAs(EditorView& view, int64_t caret, unsigned message, uptr_t wParam = 0, sptr_t lParam = 0) {
    const HWND parent = GetParent(view.hwnd);
    Recorded recorded{view.hwnd, message, wParam, lParam};
    const bool watching = parent && SetWindowSubclass(parent, RecordProc, kRecordSubclass, reinterpret_cast<DWORD_PTR>(&recorded));
    view.Call(SCI_SETEMPTYSELECTION, U(caret));
    if (watching) {
        view.Call(SCI_COPY);
        RemoveWindowSubclass(parent, RecordProc, kRecordSubclass);
    }
}

// The caret at caret with nothing selected after an edit, as the control leaves it: its column the one
// Up and Down keep to, and scrolled into view unless the control's edit does not (Cut).
void CaretAfter(EditorView& view, int64_t caret, bool scroll) {
    view.Call(SCI_SETEMPTYSELECTION, U(caret));
    view.Call(SCI_CHOOSECARETX);
    if (scroll) view.Call(SCI_SCROLLCARET);
}

// The clipboard's formats the control's Paste looks at, by the names it registers them with.
struct PasteFormats {
    UINT column = RegisterClipboardFormatW(L"MSDEVColumnSelect");
    UINT borland = RegisterClipboardFormatW(L"Borland IDE Block Type");
    UINT line = RegisterClipboardFormatW(L"MSDEVLineSelect");
    UINT lineTag = RegisterClipboardFormatW(L"VisualStudioEditorOperationsLineCutCopyClipboardTag");
};

// The clipboard as a worker read it.
struct ClipboardRead {
    bool opened = false;
    bool column = false;  // a rectangle's rows
    bool line = false;    // a whole line
    size_t units = 0;     // of its text, up to the first NUL
};

// Opens the clipboard on this thread (a worker: it waits for a program that holds it) and reads its
// text's units, given to take when it has a text; for Paste (shapes) first what it looks at, the shape,
// and the text only for a stream's (with wantLine, a whole line counts as a shape). False when it could
// not be opened.
bool ReadClipboard(ClipboardRead& read, bool shapes, bool wantLine, const std::function<void(std::wstring_view)>& take) {
    if (!OpenClipboardRetrying(nullptr)) return false;
    read.opened = true;
    static const PasteFormats formats;
    read.line = shapes && wantLine && (IsClipboardFormatAvailable(formats.line) || IsClipboardFormatAvailable(formats.lineTag));
    read.column = shapes && IsClipboardFormatAvailable(formats.column);
    if (shapes && !read.column) {
        if (HANDLE block = GetClipboardData(formats.borland)) {
            if (const auto* bytes = static_cast<const BYTE*>(GlobalLock(block))) {
                read.column = GlobalSize(block) == 1 && bytes[0] == 0x02;
                GlobalUnlock(block);
            }
        }
    }
    if (!read.column && !read.line) {
        if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* units = static_cast<const wchar_t*>(GlobalLock(block))) {
                const size_t most = GlobalSize(block) / sizeof(wchar_t);
                const std::wstring_view all(units, most);
                const size_t nul = all.find(L'\0');
                read.units = nul == std::wstring_view::npos ? most : nul;
                take(all.substr(0, read.units));
                GlobalUnlock(block);
            }
        }
    }
    CloseClipboard();
    return true;
}

// On a worker: more appended to out a few MiB at a time, stopping when the work is asked to.
void AppendStopping(std::string& out, std::string_view more) {
    constexpr size_t kPiece = size_t{4} << 20;
    if (out.capacity() < out.size() + more.size()) out.reserve(out.size() + more.size());
    for (size_t at = 0; at < more.size(); at += kPiece) {
        if (StopAsked()) throw WorkStopped{};
        out.append(more.substr(at, kPiece));
    }
}

// Runs work on a worker while the window answers; false when Esc or a close stopped it.
bool OnWorker(EditorView& view, const std::wstring& instruction, const std::function<void()>& work) {
    Progress progress;
    progress.instruction = instruction;
    return RunWithProgress(OwnerOf(view), progress, [&](Progress&) { work(); });
}

// The window that shows the document (the latest one when none does), to own the progress dialog.
HWND OwnerOfDocument(const Document& doc) {
    for (WindowHost* window : host::Windows())
        for (int pane = 0; pane < 2; ++pane)
            if (window->View(pane).hwnd && window->View(pane).doc == &doc) return window->Window();
    WindowHost* latest = host::Latest();
    return latest ? latest->Window() : nullptr;
}

bool ReloadWork(const Document& doc, const std::wstring& instruction,
                const std::function<void(const std::function<bool(uint64_t, uint64_t)>&)>& work) {
    Progress progress;
    progress.instruction = instruction;
    return RunWithProgress(OwnerOfDocument(doc), progress, [&](Progress& p) {
        work([&p](uint64_t done, uint64_t total) {
            p.total = total;
            p.done = done;
            return !StopAsked();
        });
    });
}

bool ReloadLand(Document& doc, std::string& text) {
    // In the view that shows the document, so that it is not drawn piece by piece; else in the hidden
    // host's view.
    EditorView* view = nullptr;
    for (WindowHost* window : host::Windows())
        for (int pane = 0; pane < 2 && !view; ++pane)
            if (window->View(pane).hwnd && window->View(pane).doc == &doc) view = &window->View(pane);
    std::optional<HostLease> lease;
    if (!view) view = &lease.emplace(doc).View();
    WaitCursor wait;
    // A read-only document takes its new text too; the history records it, so that a stop can take it
    // back, and is emptied once it stands.
    const sptr_t readOnly = view->Call(SCI_GETREADONLY);
    const sptr_t collecting = view->Call(SCI_GETUNDOCOLLECTION);
    view->Call(SCI_SETREADONLY, 0);
    view->Call(SCI_SETUNDOCOLLECTION, 1);
    bool landed = false;
    {
        Landing landing(*view);
        landed = landing.Put(0, view->Call(SCI_GETLENGTH), text, true);
    }
    if (landed) view->Call(SCI_EMPTYUNDOBUFFER);
    view->Call(SCI_SETUNDOCOLLECTION, collecting);
    view->Call(SCI_SETREADONLY, readOnly);
    return landed;
}

}  // namespace

ReloadSteps LongReloadSteps() {
    ReloadSteps steps;
    steps.work = ReloadWork;
    steps.land = ReloadLand;
    return steps;
}

std::string PastedText(std::wstring_view units, std::string_view eol) {
    std::string out;
    out.reserve(units.size() + units.size() / 2);
    for (size_t i = 0; i < units.size() && units[i];) {
        const unsigned u = units[i];
        if (u == '\r' || u == '\n') {
            if (eol.empty()) {
                out += static_cast<char>(u);
            } else {
                out += eol;
                if (u == '\r' && i + 1 < units.size() && units[i + 1] == '\n') ++i;
            }
        } else if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // Any unit of the surrogates' range begins a pair, whatever follows it.
            ++i;
            const unsigned next = i < units.size() ? units[i] : 0;
            const unsigned c = 0x10000 + ((u & 0x3FF) << 10) + (next & 0x3FF);
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
        ++i;
        if ((i & 0xFFFF) == 0 && StopAsked()) throw WorkStopped{};
    }
    return out;
}

bool PastedOwnCopy(std::string_view copy, std::string_view eol, std::string& out) {
    out.clear();
    const size_t room = copy.size() + (eol.size() > 1 ? copy.size() / 16 : 0);
    if (out.capacity() < room) out.reserve(room);
    constexpr size_t kRun = size_t{1} << 20;  // the stop is looked at each time this much more went
    size_t look = 0;
    for (size_t i = 0; i < copy.size();) {
        if (i >= look) {
            if (StopAsked()) throw WorkStopped{};
            look = i + kRun;
        }
        // Bytes that stay as they are go over a run at a time.
        const size_t reach = std::min(copy.size(), look);
        size_t j = i;
        while (j < reach) {
            const auto b = static_cast<unsigned char>(copy[j]);
            if (b == '\r' || b == '\n' || b == 0 || b >= 0x80) break;
            ++j;
        }
        out.append(copy.data() + i, j - i);
        i = j;
        if (i == reach) continue;
        const char c = copy[i];
        if (c == '\r' || c == '\n') {
            if (eol.empty()) {
                out += c;
            } else {
                out += eol;
                if (c == '\r' && i + 1 < copy.size() && copy[i + 1] == '\n') ++i;
            }
            ++i;
        } else if (c == '\0') {
            out += ' ';
            ++i;
        } else {
            const size_t n = Utf8SequenceLength(copy.substr(i, 4));
            if (n == 0) {
                std::string().swap(out);
                return false;
            }
            out.append(copy.data() + i, n);
            i += n;
        }
    }
    return true;
}

bool ReplaceLongSelection(EditorView& view, std::string_view text, unsigned message) {
    if (view.ReadOnly() || !LongSelection(view)) return false;
    const int64_t start = view.Call(SCI_GETSELECTIONSTART), end = view.Call(SCI_GETSELECTIONEND);
    WaitCursor wait;
    {
        Landing landing(view);
        if (!landing.Put(start, end, text)) return true;
    }
    const int64_t caret = start + static_cast<int64_t>(text.size());
    const std::string recordedText(message == SCI_REPLACESEL ? text : std::string_view());
    RecordAs(view, caret, message, 0, message == SCI_REPLACESEL ? reinterpret_cast<sptr_t>(recordedText.c_str()) : 0);
    CaretAfter(view, caret, true);
    return true;
}

void CutOfView(EditorView& view, bool allowLine) {
    if (view.ReadOnly() || !LongSelection(view)) {
        if (allowLine) view.CutAllowLine();
        else view.Call(SCI_CUT);
        return;
    }
    const int64_t start = view.Call(SCI_GETSELECTIONSTART), end = view.Call(SCI_GETSELECTIONEND);
    WaitCursor wait;
    std::string text;
    {
        held::Work work;
        if (!control::CopyOut(view, start, end, text, [&] {
                AnswerOutside();
                held::TakeWaiting();
                return !work.StopAsked();
            }))
            return;
    }
    // Deleted first, then put on the clipboard: stopped while it is deleted, the clipboard is as it was;
    // a clipboard another program keeps has the deletion taken back, so no text is lost.
    bool placed = false, undo = false;
    {
        Landing landing(view);
        if (!landing.Put(start, end, {})) return;
        placed = PutLongText(view, text);
        if (!placed) undo = !landing.Abandon();
    }
    if (!placed) {
        if (undo) UndoOrRedo(view, false);
        Warn(Tr(L"The clipboard is in use by another program: nothing was cut."));
        return;
    }
    RecordAs(view, start, SCI_CUT);
    CaretAfter(view, start, false);
}

void PasteIntoView(EditorView& view) {
    const bool one = view.Call(SCI_GETSELECTIONS) == 1 && !view.Call(SCI_SELECTIONISRECTANGLE) &&
                     view.Call(SCI_GETSELECTIONMODE) == SC_SEL_STREAM &&
                     !view.Call(SCI_GETSELECTIONNANCHORVIRTUALSPACE, 0) && !view.Call(SCI_GETSELECTIONNCARETVIRTUALSPACE, 0);
    if (view.ReadOnly() || !one || view.Call(SCI_GETCODEPAGE) != SC_CP_UTF8) {
        view.Call(SCI_PASTE);
        return;
    }
    const int64_t start = view.Call(SCI_GETSELECTIONSTART), end = view.Call(SCI_GETSELECTIONEND);
    const bool longSelection = LongSelection(view);
    std::string eol;
    if (view.Call(SCI_GETPASTECONVERTENDINGS)) eol = view.EolText();
    ClipboardRead read;
    std::string text;
    WaitCursor wait;
    // Read by a worker: another program's text may take long to come. A long copy of this program's that
    // the clipboard is still owed is read as it was copied, its clipboard text not made.
    if (!OnWorker(view, Tr(L"Pasting..."), [&] {
            if (ReadOwnCopy([&](std::string_view copy) { return PastedOwnCopy(copy, eol, text); })) {
                read.opened = true;
                read.units = text.size();
                return;
            }
            ReadClipboard(read, true, start == end, [&](std::wstring_view units) {
                if (longSelection || units.size() > static_cast<size_t>(kLongCopyBytes)) text = PastedText(units, eol);
            });
        }))
        return;
    if (!read.opened) return;
    if (read.column || read.line || (!longSelection && read.units <= static_cast<size_t>(kLongCopyBytes))) {
        view.Call(SCI_PASTE);
        return;
    }
    {
        Landing landing(view);
        if (!landing.Put(start, end, text, true)) return;
    }
    const int64_t caret = start + static_cast<int64_t>(text.size());
    std::string().swap(text);
    RecordAs(view, caret, SCI_PASTE);
    CaretAfter(view, caret, true);
}

bool AppendOfView(EditorView& view, HWND owner, std::wstring& whole) {
    whole.clear();
    std::string added;
    const bool longSelection = LongStretchSelected(view);
    WaitCursor wait;
    if (longSelection) {
        held::Work work;
        if (!control::CopyOut(view, view.Call(SCI_GETSELECTIONSTART), view.Call(SCI_GETSELECTIONEND), added, [&] {
                AnswerOutside();
                held::TakeWaiting();
                return !work.StopAsked();
            }))
            return false;
    } else {
        added = view.SelectionOrWord();
    }
    if (added.empty()) return false;
    // The clipboard's text is read by a worker, as for Paste; a result too long for the clipboard
    // whole is made there too.
    bool opened = false, longResult = false;
    std::wstring old;
    std::string result;
    if (!OnWorker(view, Tr(L"Appending to the clipboard..."), [&] {
            ClipboardRead read;
            bool taken = false;
            // A long copy of this program's still owed to the clipboard is read as it was copied.
            if (ReadOwnCopy([&](std::string_view copy) {
                    // Room for all of it at once: grown on the way, its memory would be copied and
                    // touched again.
                    result.reserve(copy.size() + 2 + added.size());
                    if (!PastedOwnCopy(copy, {}, result)) return false;
                    if (!result.empty() && result.back() != '\n') result += "\r\n";
                    AppendStopping(result, added);
                    return true;
                })) {
                opened = longResult = true;
                return;
            }
            opened = ReadClipboard(read, false, false, [&](std::wstring_view units) {
                taken = true;
                longResult = units.size() + added.size() > static_cast<size_t>(kLongCopyBytes);
                if (!longResult) {
                    old.assign(units);
                    return;
                }
                result = PastedText(units, {});
                if (!result.empty() && result.back() != '\n') result += "\r\n";
                AppendStopping(result, added);
            });
            if (opened && !taken && added.size() > static_cast<size_t>(kLongCopyBytes)) {
                longResult = true;
                result = std::move(added);
            }
        }))
        return false;
    if (!opened) return false;
    if (longResult) return PutLongText(view, result);
    if (!old.empty() && old.back() != L'\n') old += L"\r\n";
    whole = old + ToWide(added);
    if (SetClipboardText(owner, whole)) return true;
    whole.clear();
    return false;
}

}  // namespace dialogs
