#include "dialogs/LongCopy.h"

#include <windows.h>

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/AnswerOutside.h"
#include "base/HeldInput.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "dialogs/Progress.h"
#include "document/ControlDocument.h"
#include "document/EditorView.h"
#include "shell/Host.h"

namespace dialogs {
namespace {

// A selection longer than this is copied on a worker.
constexpr int64_t kLongCopyBytes = int64_t{1} << 20;
// The copied text is looked over this much at a time between looks at the stop.
constexpr size_t kPiece = size_t{8} << 20;

// Opens the clipboard for the window, trying again for a moment while another program has it open, as
// the control does.
bool OpenClipboardFor(HWND window) {
    for (int tries = 0; tries < 10; ++tries) {
        if (OpenClipboard(window)) return true;
        Sleep(10);
    }
    return false;
}

}  // namespace

void CopyOfView(EditorView& view, bool allowLine) {
    const int64_t start = view.Call(SCI_GETSELECTIONSTART), end = view.Call(SCI_GETSELECTIONEND);
    const bool stretch = view.Call(SCI_GETSELECTIONS) == 1 && !view.Call(SCI_SELECTIONISRECTANGLE) &&
                         view.Call(SCI_GETSELECTIONMODE) == SC_SEL_STREAM;
    if (!view.hwnd || !stretch || end - start <= kLongCopyBytes) {
        view.Call(allowLine ? SCI_COPYALLOWLINE : SCI_COPY);
        return;
    }
    held::Work work;
    WaitCursor wait;
    std::string text;
    if (!control::CopyOut(view, start, end, text, [&] {
            AnswerOutside();
            held::TakeWaiting();
            return !work.StopAsked();
        }))
        return;
    Progress progress;
    progress.instruction = Tr(L"Copying...");
    progress.total = text.size() * 2;
    const HWND owner = view.hwnd;
    bool placed = false;
    WindowHost* frame = host::Of(view.hwnd);
    RunWithProgress(frame ? frame->Window() : GetAncestor(view.hwnd, GA_ROOT), progress, [&](Progress& p) {
        // The copy is let go of here, on the worker, whatever comes of it.
        std::string copied = std::move(text);
        std::string& text = copied;
        // As the control copies: a NUL would end the text where it is pasted, a space stands for it.
        for (size_t at = 0; at < text.size(); at += kPiece) {
            const auto from = text.begin() + static_cast<std::ptrdiff_t>(at);
            std::replace(from, from + static_cast<std::ptrdiff_t>(std::min(kPiece, text.size() - at)), '\0', ' ');
            p.done += std::min(kPiece, text.size() - at);
            if (StopAsked()) return;
        }
        HGLOBAL block = nullptr;
        wchar_t* units = nullptr;
        const bool made = control::ClipboardUnits(
            text,
            [&](size_t count) -> wchar_t* {
                block = GlobalAlloc(GMEM_MOVEABLE, count * sizeof(wchar_t));
                units = block ? static_cast<wchar_t*>(GlobalLock(block)) : nullptr;
                return units;
            },
            [&] {
                p.done += kPiece / 2;
                return !StopAsked();
            });
        if (units) GlobalUnlock(block);
        if (!made || StopAsked()) {
            if (block) GlobalFree(block);
            return;
        }
        // The copy goes now, before the clipboard takes its own of the text.
        std::string().swap(text);
        if (!OpenClipboardFor(owner)) {
            GlobalFree(block);
            return;
        }
        EmptyClipboard();
        placed = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
        if (!placed) GlobalFree(block);
        CloseClipboard();
    });
    if (!placed) return;
    // A macro being recorded takes the copy as a step, as it takes the control's own: the control is
    // asked to copy with nothing selected, which it records and does nothing for.
    ViewState place;
    view.SaveViewState(place);
    place.foldedLines.clear();
    view.Call(SCI_SETEMPTYSELECTION, static_cast<uptr_t>(view.Call(SCI_GETCURRENTPOS)));
    view.Call(SCI_COPY);
    view.RestoreViewState(place, false);
}

}  // namespace dialogs
