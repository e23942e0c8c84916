/*
 * Keeps a second, tiny view of the active document in step with the editor and turns mouse presses
 * in it into scrolling of that editor. Notifications about documents, themes and layout lead to
 * SyncRange, which selects the editor's visible lines in the map and scrolls the map to match. In
 * the other direction, a window subclass hands the map's messages to ViewMessage, and ScrollTo
 * moves the editor and then calls SyncRange. SyncRange acts only while both views hold the same
 * document, so attaching has to come first.
 */
#include "panels/DocMap.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "base/Settings.h"
#include "base/Theme.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "shell/Host.h"

namespace docmap {

int64_t MapFirstLine(int64_t first, int64_t onScreen, int64_t editorTotal, int64_t mapOnScreen, int64_t mapTotal) {
    // When either view shows its whole text there is nothing to scroll. The check also keeps both
    // differences below at 1 or more, so the division can't be by zero.
    if (mapOnScreen >= mapTotal || onScreen >= editorTotal) return 0;
    // With first 450, 50 of 950 lines in the editor and 200 of 950 in the map, this is 450 / 900 *
    // 750 = 375. At the editor's last top line, 900, it reaches 750, the map's last.
    const double mapFirst = static_cast<double>(first) / static_cast<double>(editorTotal - onScreen) *
                            static_cast<double>(mapTotal - mapOnScreen);
    return std::max<int64_t>(0, static_cast<int64_t>(mapFirst));
}

MarkColour MarkColourFor(bool dark, COLORREF accent) {
    return dark ? MarkColour{RGB(255, 255, 255), 0x28} : MarkColour{accent, 0x30};
}

}  // namespace docmap

namespace {

constexpr UINT_PTR kMapSubclass = 1;

LRESULT CALLBACK MapViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    if (message == WM_NCDESTROY) {
        // The subclass must be removed before the window is gone. This branch doesn't touch the
        // panel pointer.
        RemoveWindowSubclass(window, MapViewProc, kMapSubclass);
        return DefSubclassProc(window, message, wParam, lParam);
    }
    bool handled = false;
    const LRESULT result = reinterpret_cast<DocMapPanel*>(data)->ViewMessage(message, wParam, lParam, handled);
    return handled ? result : DefSubclassProc(window, message, wParam, lParam);
}

// A Scintilla colour with its alpha in the high byte.
sptr_t ColourAlpha(COLORREF color, int alpha) { return static_cast<sptr_t>(color | (static_cast<uint32_t>(alpha) << 24)); }

}  // namespace

DocMapPanel::~DocMapPanel() {
    // Done in the destructor's body, while the view member still exists, because messages sent
    // during destruction still reach ViewMessage.
    if (hwnd) DestroyWindow(hwnd);
}

bool DocMapPanel::Create(HWND parent) {
    if (!MakeWindow(parent)) return false;
    view.isMap = true;
    if (!view.Create(hwnd, 1, true)) return false;
    // Zoom is added to each font's point size, and Scintilla draws nothing below 2 points.
    view.Call(SCI_SETZOOM, static_cast<uptr_t>(-10));
    view.Call(SCI_SETVSCROLLBAR, 0);
    view.Call(SCI_SETHSCROLLBAR, 0);
    view.Call(SCI_SETCARETSTYLE, CARETSTYLE_INVISIBLE);
    view.Call(SCI_SETCARETLINEVISIBLE, 0);
    view.Call(SCI_SETMOUSEDOWNCAPTURES, 0);
    SetWindowSubclass(view.hwnd, MapViewProc, kMapSubclass, reinterpret_cast<DWORD_PTR>(this));
    return true;
}

EditorView* DocMapPanel::Editor() const {
    if (!frame) return nullptr;
    EditorView& editor = frame->ActiveView();
    return editor.hwnd ? &editor : nullptr;
}

void DocMapPanel::Drop() {
    view.Attach(nullptr);
    // A null pointer makes Scintilla release the shared text and switch to a new empty document of
    // its own.
    view.Call(SCI_SETDOCPOINTER, 0, 0);
}

void DocMapPanel::ActiveDocumentChanged(Document* doc) {
    if (!view.hwnd) return;
    if (!doc) {
        Drop();
        return;
    }
    // The same document may arrive again; then only the attaching is skipped, while margins,
    // wrapping and styles are still brought up to date.
    if (doc != view.doc) view.Attach(doc);
    if (frame) view.ApplyMarginSettings(TheSettings.Layouts[frame->Mode()]);
    if (EditorView* editor = Editor()) view.SetWrap(editor->wrap);
    // A document without a language is styled as the view's own language, else as the first one known.
    if (!doc->language && !view.languageOverride && !Languages::all.empty())
        view.languageOverride = Languages::all.front().get();
    view.Restyle(false);
    ThemeChanged();
}

void DocMapPanel::ViewUpdated() {
    EditorView* editor = Editor();
    Document* active = editor ? editor->doc : nullptr;
    // If the map already holds the active document, moving the mark is enough. Otherwise it is
    // attached, or dropped when there is none.
    if (active && active == view.doc) SyncRange();
    else ActiveDocumentChanged(active);
}

void DocMapPanel::DocumentClosed(Document* doc) {
    if (doc && doc == view.doc) Drop();
}

void DocMapPanel::ThemeChanged() {
    if (!view.hwnd) return;
    view.Restyle(true);
    const Theme& theme = CurrentTheme();
    const docmap::MarkColour mark = docmap::MarkColourFor(theme.dark, theme.Accent);
    view.Call(SCI_SETELEMENTCOLOUR, SC_ELEMENT_SELECTION_BACK, ColourAlpha(mark.color, mark.alpha));
    // The map passes the focus to the editor, so its selection is normally drawn as an inactive
    // one; both states need the same tint.
    view.Call(SCI_SETELEMENTCOLOUR, SC_ELEMENT_SELECTION_INACTIVE_BACK, ColourAlpha(mark.color, mark.alpha));
    view.Call(SCI_SETSELECTIONLAYER, SC_LAYER_UNDER_TEXT);
    view.Call(SCI_SETCARETLINEVISIBLE, 0);
    SyncRange();
}

void DocMapPanel::Layout(int width, int height) {
    if (view.hwnd) MoveWindow(view.hwnd, 0, 0, width, height, TRUE);
    SyncRange();
}

void DocMapPanel::SyncRange() {
    EditorView* editor = Editor();
    if (!view.hwnd || !view.doc || !editor || editor->doc != view.doc) return;
    const int64_t first = editor->Call(SCI_GETFIRSTVISIBLELINE);
    const int64_t onScreen = editor->Call(SCI_LINESONSCREEN);
    const int64_t top = editor->Call(SCI_DOCLINEFROMVISIBLE, static_cast<uptr_t>(first));
    // Display lines differ from document lines under wrapping or folding, hence the conversion.
    // With first 100 and 40 lines on screen, the last display line is 139.
    const int64_t bottom = editor->Call(SCI_DOCLINEFROMVISIBLE, static_cast<uptr_t>(first + onScreen - 1));
    const int64_t lines = editor->Call(SCI_GETLINECOUNT);
    // A short document leaves empty space on screen, so bottom can lie past the end and is limited
    // to the last line. The caret goes to the end and the anchor to the start; this call doesn't
    // scroll, so the position set below stands.
    view.Call(SCI_SETSELECTION, static_cast<uptr_t>(view.Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(std::min(bottom, lines - 1)))),
              view.Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(top)));
    const int64_t mapOnScreen = view.Call(SCI_LINESONSCREEN);
    // The line count is one past the last line index, so the conversion yields the total of
    // display lines. Each view is asked for its own.
    const int64_t mapTotal = view.Call(SCI_VISIBLEFROMDOCLINE, static_cast<uptr_t>(view.Call(SCI_GETLINECOUNT)));
    const int64_t editorTotal = editor->Call(SCI_VISIBLEFROMDOCLINE, static_cast<uptr_t>(lines));
    view.Call(SCI_SETFIRSTVISIBLELINE,
              static_cast<uptr_t>(docmap::MapFirstLine(first, onScreen, editorTotal, mapOnScreen, mapTotal)));
}

void DocMapPanel::ScrollTo(int y) {
    EditorView* editor = Editor();
    if (!view.hwnd || !editor) return;
    // Without a "close" variant this finds the nearest position, so a drag beyond the window's
    // edge still gives a line.
    const int64_t pos = view.Call(SCI_POSITIONFROMPOINT, 1, y);
    const int64_t line = view.Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(pos));
    const int64_t target = editor->Call(SCI_VISIBLEFROMDOCLINE, static_cast<uptr_t>(line)) - editor->Call(SCI_LINESONSCREEN) / 2;
    editor->Call(SCI_SETFIRSTVISIBLELINE, static_cast<uptr_t>(std::max<int64_t>(0, target)));
    SyncRange();
}

LRESULT DocMapPanel::ViewMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    EditorView* editor = Editor();
    switch (message) {
        case WM_SETFOCUS:
            if (editor) SetFocus(editor->hwnd);
            return 0;
        case WM_SETCURSOR: SetCursor(LoadCursorW(nullptr, IDC_HAND)); return TRUE;
        case WM_LBUTTONDOWN:
            // Capture keeps the moves and the release coming when the pointer leaves the map.
            SetCapture(view.hwnd);
            dragging = true;
            ScrollTo(GET_Y_LPARAM(lParam));
            return 0;
        case WM_MOUSEMOVE:
            if (dragging) ScrollTo(GET_Y_LPARAM(lParam));
            return 0;
        case WM_LBUTTONUP:
            if (dragging) {
                // This sends WM_CAPTURECHANGED at once, which already clears the flag, so the test
                // of dragging has to come before it.
                ReleaseCapture();
                dragging = false;
                if (editor) SetFocus(editor->hwnd);
            }
            return 0;
        case WM_CAPTURECHANGED:
            // Capture taken away mid-drag (another window, a menu): the drag ends without a release.
            dragging = false;
            handled = false;
            return 0;
        case WM_MOUSEWHEEL: return editor ? SendMessageW(editor->hwnd, message, wParam, lParam) : 0;
        // These count as handled, so Scintilla neither edits, moves the selection nor opens its
        // own menu in the map.
        case WM_CONTEXTMENU:
        case WM_KEYDOWN:
        case WM_CHAR:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN: return 0;
        default: handled = false; return 0;
    }
}
