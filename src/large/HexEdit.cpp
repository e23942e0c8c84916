// Editing in the hex view: bytes are written and deleted as characters through the pane's editing
// control (one character per byte, single-byte encodings only), typing, the clipboard, Go to Offset,
// the context menu and the view's share of the main window's commands.
#include <windowsx.h>

#include <scintilla/Scintilla.h>

#include <algorithm>
#include <cwctype>

#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Form.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "large/HexView.h"
#include "search/Find.h"
#include "shell/CommandTable.h"
#include "shell/Host.h"

namespace {

constexpr int kNoticeMs = 5000;

// Gives 0 to 15 for a hex digit in either case and -1 for anything else, so callers test the sign:
// 'c' is 99 - 97 + 10 = 12.
int HexDigit(wchar_t ch) {
    if (ch >= L'0' && ch <= L'9') return ch - L'0';
    if (ch >= L'a' && ch <= L'f') return ch - L'a' + 10;
    if (ch >= L'A' && ch <= L'F') return ch - L'A' + 10;
    return -1;
}

// The one byte of the code page for a character, or -1 when it has none (the default character
// would stand in for it).
int ByteOfUnit(uint32_t codePage, wchar_t ch) {
    // Latin-1 bytes equal the first 256 code points, so U+00E9 is byte 0xE9 and U+20AC has none.
    if (codePage == kCpLatin1) return ch < 256 ? ch : -1;
    char out[8]{};
    if (IsNoFlagsCodePage(codePage)) {
        // These code pages take no flags and no default-character question: check the way back instead.
        if (WideCharToMultiByte(codePage, 0, &ch, 1, out, sizeof(out), nullptr, nullptr) != 1) return -1;
        wchar_t back = 0;
        if (MultiByteToWideChar(codePage, 0, out, 1, &back, 1) != 1 || back != ch) return -1;
        return static_cast<uint8_t>(out[0]);
    }
    BOOL usedDefault = FALSE;
    // Without WC_NO_BEST_FIT_CHARS a look-alike letter could be stored silently. A result other
    // than 1 also turns down characters that take more than one byte.
    if (WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, &ch, 1, out, sizeof(out), nullptr, &usedDefault) != 1 ||
        usedDefault)
        return -1;
    return static_cast<uint8_t>(out[0]);
}

}  // namespace

// Pairs up digits whatever separators lie between them: "41,42" and "4 14 2" both give 0x41 0x42.
// An odd number of digits or a foreign character fails, and out may then hold the bytes read so
// far. Text without digits succeeds with an empty out.
bool ParseHexBytes(std::wstring_view text, std::string& out) {
    out.clear();
    int high = -1;
    for (const wchar_t ch : text) {
        const int digit = HexDigit(ch);
        if (digit >= 0) {
            if (high < 0) {
                high = digit;
            } else {
                out.push_back(static_cast<char>(high * 16 + digit));
                high = -1;
            }
        } else if (!(std::iswspace(ch) || ch == L',' || ch == L'-')) {
            return false;
        }
    }
    return high < 0;
}

// ---- Commands ----

bool HexView::Command(WindowHost* frame, int id) {
    // Only a view that holds the keyboard focus takes a command, and looking for it creates none.
    // False tells the caller that no hex view handled the command.
    const HWND focus = GetFocus();
    for (int pane = 0; pane < 2; ++pane) {
        HexView* view = For(frame, pane, false);
        if (view && view->hwnd && view->hwnd == focus && IsWindowVisible(view->hwnd))
            return view->Command(static_cast<unsigned>(id));
    }
    return false;
}

bool HexView::Command(unsigned id) {
    EditorView& view = frame->View(pane);
    switch (id) {
        case cmd::EditUndo:
        case cmd::EditRedo:
            // The undo history belongs to the editing control, so the step is made there. Reload
            // then fetches the changed bytes at once instead of at the next timer poll.
            if (view.hwnd) view.Call(id == cmd::EditUndo ? SCI_UNDO : SCI_REDO);
            Reload();
            return true;
        case cmd::EditCut:
        case cmd::EditCopy: Copy(textColumn); return true;
        case cmd::EditPaste: Paste(); return true;
        case cmd::EditDelete: DeleteKey(false); return true;
        case cmd::EditSelectAll: SelectAll(); return true;
        case cmd::SearchGoTo:
        case cmd::SearchGoToOffset: GoToOffset(); return true;
        default: return false;
    }
}

// Both ends of a selection are inclusive, so the caret goes on the last byte, not after it: 10
// bytes select 0 to 9. topRow stays as it is, so the view does not jump to the end.
void HexView::SelectAll() {
    anchor = 0;
    caret = std::max<int64_t>(0, static_cast<int64_t>(bytes.size()) - 1);
    Repaint();
    UpdateStatus();
}

// ---- Writing bytes through the editing control ----

bool HexView::CanEdit() {
    EditorView& view = frame->View(pane);
    // Edits are written through the pane's control, so it must be holding this very document.
    // Otherwise the bytes would land in whatever document the pane shows now.
    const bool shown = doc && view.hwnd && view.doc == doc;
    if (editable && shown && !view.ReadOnly()) return true;
    const bool readOnly = doc && (doc->readOnly || (shown && view.ReadOnly()));
    frame->Notify(readOnly ? Tr(L"The document is read-only.")
                           : Tr(L"Bytes can be edited for single-byte encodings only. Reopen the file as ANSI or "
                                L"Western (ISO 8859-1) to edit it here."),
                  kNoticeMs);
    return false;
}

// Turns a byte offset into a position in the control by stepping characters from the last place
// looked up, which works because an editable document has one character per byte. Positions count
// the control's own bytes: after one two-byte character, offset 1 is position 2. Keeping the last
// pair makes neighbouring edits cheap.
int64_t HexView::DocPosOfByte(int64_t offset) {
    // After a change made elsewhere the remembered pair may be wrong. Offset 0 at position 0 holds
    // for any text, so counting starts again there.
    if (cacheChange != doc->changeCount) {
        cacheByte = cachePos = 0;
        cacheChange = doc->changeCount;
    }
    const int64_t p = frame->View(pane).Call(SCI_POSITIONRELATIVE, static_cast<uptr_t>(cachePos), offset - cacheByte);
    // The control answers 0 when the step leaves the document, so 0 is a real position only for
    // offset 0.
    if (p < 0 || (p == 0 && offset > 0)) return -1;
    cacheByte = offset;
    cachePos = p;
    return p;
}

// Overwrites the byte at offset, or appends when offset equals the size; a larger offset is
// refused. The control and the bytes member are changed together, so the document need not be
// encoded again. False means that nothing was written.
bool HexView::SetByte(int64_t offset, uint8_t value) {
    if (!CanEdit()) return false;
    wchar_t unit = value;
    // Values below 0x80 are used as the character of the same number. Higher ones depend on the
    // code page, and a value it leaves undefined makes the edit fail.
    if (value >= 0x80 && encoding.codePage != kCpLatin1) {
        const char byte = static_cast<char>(value);
        wchar_t out[4]{};
        const DWORD flags = IsNoFlagsCodePage(encoding.codePage) ? 0 : MB_ERR_INVALID_CHARS;
        if (MultiByteToWideChar(encoding.codePage, flags, &byte, 1, out, 4) != 1) return false;
        unit = out[0];
    }
    const std::string text = Utf8OfUnit(unit);
    const int64_t d = DocPosOfByte(offset);
    if (d < 0) return false;
    EditorView& view = frame->View(pane);
    const int64_t size = static_cast<int64_t>(bytes.size());
    if (offset < size) {
        // One character can take several bytes in the control, so its end is asked for, not
        // assumed to be d + 1.
        const int64_t e = view.Call(SCI_POSITIONRELATIVE, static_cast<uptr_t>(d), 1);
        if (e <= d) return false;
        view.Call(SCI_SETTARGETRANGE, static_cast<uptr_t>(d), e);
        // The length is passed explicitly, so a character of value 0 is not taken for the end of
        // the text.
        view.Call(SCI_REPLACETARGET, text.size(), reinterpret_cast<sptr_t>(text.data()));
        bytes[static_cast<size_t>(offset)] = static_cast<char>(value);
    } else if (offset == size) {
        view.InsertText(d, text);
        bytes.push_back(static_cast<char>(value));
    } else {
        return false;
    }
    AfterEdit(offset, d);
    return true;
}

// Removes first to last, both included. last is cut to the final byte because a selection may end
// on the place after the data: with 10 bytes, 8 to 10 removes bytes 8 and 9. A range that starts
// at the end of the data is empty and gives false.
bool HexView::DeleteBytes(int64_t first, int64_t last) {
    if (!CanEdit() || first < 0) return false;
    last = std::min(last, static_cast<int64_t>(bytes.size()) - 1);
    if (last < first) return false;
    const int64_t d = DocPosOfByte(first);
    if (d < 0) return false;
    EditorView& view = frame->View(pane);
    const int64_t e = view.Call(SCI_POSITIONRELATIVE, static_cast<uptr_t>(d), last - first + 1);
    if (e <= d) return false;
    view.Call(SCI_SETTARGETRANGE, static_cast<uptr_t>(d), e);
    view.Call(SCI_REPLACETARGET, 0, reinterpret_cast<sptr_t>(""));
    bytes.erase(static_cast<size_t>(first), static_cast<size_t>(last - first + 1));
    AfterEdit(first, d);
    return true;
}

// Takes the document's new change count as already loaded, so the next Reload does not encode the
// whole text again. It must run after both the control and the bytes member were changed. The
// start of the edit stays a valid pair for DocPosOfByte, because the text before it did not move.
void HexView::AfterEdit(int64_t offset, int64_t position) {
    loadedChange = cacheChange = doc->changeCount;
    cacheByte = offset;
    cachePos = position;
    UpdateScroll();
    Repaint();
    UpdateStatus();
}

void HexView::DeleteKey(bool backward) {
    const int64_t lo = std::min(anchor, caret), hi = std::max(anchor, caret);
    // Equal ends mean that there is no selection. Otherwise both keys remove the selected range,
    // whichever end the caret is on.
    if (lo != hi) {
        if (DeleteBytes(lo, hi)) MoveCaret(lo, false);
    } else if (backward) {
        // Backspace at caret 5 removes byte 4 and moves to 4. MoveCaret follows each deletion, as
        // it brings the caret back into the shortened data.
        if (caret > 0 && DeleteBytes(caret - 1, caret - 1)) MoveCaret(caret - 1, false);
    } else if (caret < static_cast<int64_t>(bytes.size())) {
        if (DeleteBytes(caret, caret)) MoveCaret(caret, false);
    }
}

void HexView::TypeChar(wchar_t ch) {
    if (textColumn) {
        const int byte = ByteOfUnit(encoding.codePage, ch);
        if (byte < 0) {
            // A character the code page cannot hold is ignored; a refused edit still gets its notice.
            if (!editable) CanEdit();
            return;
        }
        if (SetByte(caret, static_cast<uint8_t>(byte))) MoveCaret(caret + 1, false);
        return;
    }
    const int digit = HexDigit(ch);
    if (digit < 0) return;
    // At the end of the data there is no old byte, so 0 is used: typing 4 there appends 0x40.
    const int old = caret < static_cast<int64_t>(bytes.size()) ? static_cast<uint8_t>(bytes[static_cast<size_t>(caret)]) : 0;
    // Each digit replaces half of the byte and keeps the other half. Over 0x41, typing 7 gives
    // 0x71 and then A gives 0x7A.
    const int value = lowNibble ? (old & 0xF0) | digit : (digit << 4) | (old & 0x0F);
    if (!SetByte(caret, static_cast<uint8_t>(value))) return;
    if (lowNibble) {
        MoveCaret(caret + 1, false);
    } else {
        // The caret stays on the byte to wait for its second digit. MoveCaret would clear this
        // flag, so the selection is collapsed and the view refreshed by hand.
        lowNibble = true;
        anchor = caret;
        Repaint();
        UpdateStatus();
    }
}

// ---- The clipboard ----

void HexView::Copy(bool asText) {
    if (bytes.empty()) return;
    const int64_t lo = std::min(anchor, caret);
    // The caret of an editable view may stand after the last byte, where there is nothing to read.
    // With both ends there, hi falls below lo and the loop does not run.
    const int64_t hi = std::min(std::max(anchor, caret), static_cast<int64_t>(bytes.size()) - 1);
    if (hi - lo > kCopyLimit) {
        frame->Notify(Tr(L"The selection is too large to copy."), kNoticeMs);
        return;
    }
    std::wstring text;
    // Hex takes up to three units per byte, two digits and a space, so the text grows without
    // reallocating.
    if (hi >= lo) text.reserve(static_cast<size_t>(hi - lo + 1) * (asText ? 1 : 3));
    for (int64_t j = lo; j <= hi; ++j) {
        const uint8_t v = static_cast<uint8_t>(bytes[static_cast<size_t>(j)]);
        if (asText) {
            // The copied text is what the column shows, so a byte displayed as a dot is copied as
            // a dot.
            text.push_back(glyphs[v]);
        } else {
            static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
            if (j > lo) text.push_back(L' ');
            text.push_back(kDigits[v >> 4]);
            text.push_back(kDigits[v & 15]);
        }
    }
    if (!SetClipboardText(hwnd, text)) {
        // Another program may be holding the clipboard open.
        frame->Notify(Tr(L"Could not open the clipboard to copy the bytes."), kNoticeMs);
        return;
    }
    const int64_t n = std::max<int64_t>(0, hi - lo + 1);
    const wchar_t* format = asText ? (n == 1 && lo == hi ? L"Copied %lld byte as text." : L"Copied %lld bytes as text.")
                                   : (n == 1 && lo == hi ? L"Copied %lld byte as hex." : L"Copied %lld bytes as hex.");
    frame->Notify(Sprintf(Tr(format), n), kNoticeMs);
}

void HexView::Paste() {
    const std::wstring clip = GetClipboardText(hwnd);
    if (clip.empty() || !CanEdit()) return;
    std::string data;
    // In the hex column the clipboard counts as hex only if all of it parses: "cafe" becomes 0xCA
    // 0xFE, while "cafe!" is pasted as five characters. The text column takes characters in every
    // case, and those without a byte in the code page are dropped.
    if (textColumn || !ParseHexBytes(clip, data)) {
        data.clear();
        for (const wchar_t ch : clip) {
            const int byte = ByteOfUnit(encoding.codePage, ch);
            if (byte >= 0) data.push_back(static_cast<char>(byte));
        }
    }
    EditorView& view = frame->View(pane);
    int64_t at = std::min(anchor, caret);
    // Groups the single-byte edits, so that one undo takes back the whole paste.
    view.Call(SCI_BEGINUNDOACTION);
    // Pasting overwrites from the lower end of the selection and appends past the data: with 10
    // bytes, four bytes pasted at 8 replace 8 and 9 and add 10 and 11. at advances only after a
    // successful write, so a refused byte leaves no gap.
    for (const char byte : data)
        if (SetByte(at, static_cast<uint8_t>(byte))) ++at;
    view.Call(SCI_ENDUNDOACTION);
    MoveCaret(at, false);
}

// ---- Go to Offset and the context menu ----

void HexView::GoToOffset() {
    std::wstring value = Sprintf(L"0x%llX", caret);
    if (!dialogs::Prompt(frame->Window(), Tr(L"Go to Offset"), Tr(L"Offset (decimal, or hexadecimal with a 0x prefix):"),
                         value))
        return;
    // MoveCaret limits the offset to the data, so a number that is too large goes to the last
    // allowed place.
    MoveCaret(ParseOffset(Trim(value)), false);
    SetFocus(hwnd);
}

// The caller owns the returned menu and has to destroy it, as ContextMenu does.
HMENU HexView::BuildContextMenu() const {
    HMENU menu = CreatePopupMenu();
    const UINT hasBytes = bytes.empty() ? MF_GRAYED : MF_ENABLED;
    AppendMenuW(menu, MF_STRING | hasBytes, kMenuCopyHex, Tr(L"&Copy as Hex\tCtrl+C"));
    AppendMenuW(menu, MF_STRING | hasBytes, kMenuCopyText, Tr(L"Copy as &Text"));
    AppendMenuW(menu, MF_STRING | (editable ? MF_ENABLED : MF_GRAYED), kMenuPaste, Tr(L"&Paste\tCtrl+V"));
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kMenuSelectAll, Tr(L"Select &All\tCtrl+A"));
    AppendMenuW(menu, MF_STRING, kMenuGoTo, Tr(L"&Go to Offset...\tCtrl+G"));
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kMenuHide, Tr(L"&Hide Hex View\tCtrl+Shift+H"));
    return menu;
}

void HexView::ContextMenu(POINT screen) {
    // Windows sends -1, -1 when the menu is opened from the keyboard, so it is placed at the
    // caret. The 2 covers the header and the caret's own line: for row 5 with topRow 3 the menu
    // opens 4 line heights down.
    if (screen.x == -1 && screen.y == -1) {
        screen.x = HexCellX(static_cast<int>(caret % 16));
        screen.y = Scaled(4) + static_cast<int>(caret / 16 - topRow + 2) * lineHeight;
        ClientToScreen(hwnd, &screen);
    }
    HMENU menu = BuildContextMenu();
    // TPM_RETURNCMD hands back the chosen id instead of sending WM_COMMAND. It is 0 when the menu
    // is dismissed, which falls to the default case.
    const UINT chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, hwnd, nullptr);
    DestroyMenu(menu);
    switch (chosen) {
        case kMenuCopyHex: Copy(false); break;
        case kMenuCopyText: Copy(true); break;
        case kMenuPaste: Paste(); break;
        case kMenuSelectAll: SelectAll(); break;
        case kMenuGoTo: GoToOffset(); break;
        case kMenuHide: Toggle(frame); break;
        default: break;
    }
}
