/*
 * Checks whether the active Markdown document can take a command or key press, then passes it to
 * the editing functions in mdedit. MarkdownKey does Enter, a table's Tab and the pastes directly.
 * For the other keys it runs a command id through the window, which comes back to MarkdownCommand,
 * so a shortcut and a command run by its id share one path. MarkdownCommand pauses macro recording
 * around the edit and records the id instead.
 */
#include "markdown/MarkdownCommands.h"

#include <algorithm>

#include "base/Settings.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Languages.h"
#include "markdown/EmphasisToggle.h"
#include "markdown/LineStructure.h"
#include "markdown/ListEditing.h"
#include "markdown/TableFormat.h"
#include "scripting/Scripting.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/Host.h"

namespace {

// Relies on the ids being consecutive, Bold first and Format Table last; the switch in
// MarkdownCommand sends whatever it does not name to FormatTable.
bool IsCommand(int id) { return id >= cmd::MarkdownBold && id <= cmd::MarkdownFormatTable; }

// GetKeyState sets the high bit for a key that is down, which makes the result negative.
bool Down(int key) { return GetKeyState(key) < 0; }

// The command among Bold to Outdent List Item whose shortcut is the key with exactly these modifiers.
int ShortcutCommand(WPARAM key, uint8_t modifiers) {
    // 0 stands for no command, which MarkdownKey tests for; if two commands shared a shortcut, the
    // later id would win.
    int found = 0;
    for (int id = cmd::MarkdownBold; id <= cmd::MarkdownOutdentItem; ++id)
        for (const Shortcut& s : ShortcutsOf(id))
            if (s.key == key && s.modifiers == modifiers) found = id;
    return found;
}

// A list marker inside code is plain text, so MarkdownTab leaves such a line to the ordinary tab.
bool CodeLine(const EditorView& view, int64_t line, const mdedit::LinePrefix& prefix) {
    return mdedit::IsIndentedCode(view, line, prefix) || mdedit::InFencedCode(view, line);
}

}  // namespace

bool IsMarkdownDocument(const Document* doc) {
    return doc && doc->language && doc->language->id == "markdown" && !doc->largeFile;
}

bool MarkdownCommand(WindowHost* window, int id) {
    if (!IsCommand(id)) return false;
    Document* doc = window ? window->ActiveDoc() : nullptr;
    if (!IsMarkdownDocument(doc)) return true;
    EditorView& view = window->ActiveView();
    // A view that shows another document would take the edit into the wrong text.
    if (!view.hwnd || view.doc != doc || view.ReadOnly()) return true;
    // Bold and Italic come before this id and still run with several selections; the list and
    // table commands do nothing then.
    if (id >= cmd::MarkdownIndentItem && view.Call(SCI_GETSELECTIONS) > 1) return true;

    // A macro replays the command, not the editing messages it sends.
    const bool recording = MacroRecording;
    if (recording) {
        view.Call(SCI_STOPRECORD);
        RecordMacroCommand(id);
    }
    switch (id) {
        case cmd::MarkdownBold: mdedit::ToggleEmphasis(view, 2); break;
        case cmd::MarkdownItalic: mdedit::ToggleEmphasis(view, 1); break;
        case cmd::MarkdownIndentItem: mdedit::IndentItems(window, view, false); break;
        case cmd::MarkdownOutdentItem: mdedit::IndentItems(window, view, true); break;
        default: mdedit::FormatTable(window, view); break;
    }
    // Recording resumes only if it was on before the edit and the view still has a window.
    if (recording && view.hwnd) view.Call(SCI_STARTRECORD);
    return true;
}

std::optional<bool> MarkdownCommandState(WindowHost* window, int id) {
    if (!IsCommand(id)) return std::nullopt;
    if (!window || !IsMarkdownDocument(window->ActiveDoc())) return false;
    const EditorView& view = window->ActiveView();
    // An enabled command may still do nothing, since MarkdownCommand also looks at the view's
    // document and the number of selections.
    return view.hwnd && !view.ReadOnly();
}

bool MarkdownKey(const MSG& msg) {
    // AltGr reads as Ctrl+Alt on Windows, so refusing Alt keeps the characters typed with it from
    // being taken for Ctrl shortcuts.
    if (msg.message != WM_KEYDOWN || Down(VK_MENU)) return false;
    const bool ctrl = Down(VK_CONTROL), shift = Down(VK_SHIFT);
    const WPARAM key = msg.wParam;
    const bool enter = key == VK_RETURN, tab = key == VK_TAB;
    const bool paste = (key == 'V' && ctrl && !shift) || (key == VK_INSERT && shift && !ctrl);
    const int command =
        enter || tab || paste ? 0 : ShortcutCommand(key, static_cast<uint8_t>((shift ? kShortcutShift : 0) | (ctrl ? kShortcutCtrl : 0)));
    if (!enter && !tab && !paste && !command) return false;

    WindowHost* window = host::Of(msg.hwnd);
    if (!window) return false;
    EditorView& view = window->ActiveView();
    Document* doc = window->ActiveDoc();
    if (!view.hwnd || msg.hwnd != view.hwnd || !IsMarkdownDocument(doc) || view.doc != doc) return false;
    // While a completion list is open, the keys belong to it.
    if (view.ReadOnly() || view.Call(SCI_AUTOCACTIVE)) return false;

    if (enter) {
        if (ctrl || shift || !TheSettings.EditHelp || MacroRecording) return false;
        return mdedit::ListEnter(view);
    }
    if (tab) {
        if (ctrl || !TheSettings.EditHelp) return false;
        return MarkdownTab(window, view, shift);
    }
    if (paste) return MarkdownPaste(window);
    window->RunCommand(command);
    // True even when the command finds nothing to do, so the editing control does not handle the
    // key as well.
    return true;
}

bool MarkdownTab(WindowHost* window, const EditorView& view, bool backwards) {
    if (view.Call(SCI_GETSELECTIONS) > 1) return false;
    const int64_t start = view.Call(SCI_GETSELECTIONSTART), end = view.Call(SCI_GETSELECTIONEND);
    const int64_t first = mdedit::LineOf(view, start);
    int64_t last = mdedit::LineOf(view, end);
    if (last > first && end == mdedit::LineStart(view, last)) --last;
    const int listCommand = backwards ? cmd::MarkdownOutdentItem : cmd::MarkdownIndentItem;

    if (last > first) {
        int items = 0;
        int64_t firstItem = -1;
        mdedit::LinePrefix firstPrefix;
        for (int64_t line = first; line <= last && items < 2; ++line) {
            const mdedit::LinePrefix p = mdedit::LinePrefixOf(view, line);
            if (!p.Item()) continue;
            if (items++ == 0) firstItem = line, firstPrefix = p;
        }
        // With fewer than two items the selection gets an ordinary tab; the code test looks at the
        // first item alone.
        if (items < 2 || CodeLine(view, firstItem, firstPrefix)) return false;
        window->RunCommand(listCommand);
        return true;
    }

    mdedit::MdTable table;
    if (!MacroRecording && mdedit::FindTable(view, first, table)) {
        mdedit::TableTab(view, table, backwards);
        return true;
    }
    const mdedit::LinePrefix p = mdedit::LinePrefixOf(view, first);
    // The selection must start no later than the item's text: with a textStart of 2, offsets 0 to
    // 2 indent the item and 3 gives an ordinary tab.
    if (!p.Item() || start > mdedit::LineStart(view, first) + p.textStart || CodeLine(view, first, p)) return false;
    window->RunCommand(listCommand);
    return true;
}
