/*
 * Connects the CSV column commands and the status text to the active window. OnCommand runs a
 * command, while CommandEnabled and CommandChecked give its menu state; ids outside their range
 * get false or nullopt, which leaves them to other handlers. The range tests rely on the order of
 * the command ids, from ColumnsAlign through ColumnsDelimiterAuto to ColumnsDelimiterPipe.
 * ColumnStatus names the caret's column and also hands the current format to the lexer.
 */
#include "languages/Csv.h"

#include <windows.h>

#include <scintilla/Scintilla.h>

#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "document/Languages.h"
#include "large/LargeFile.h"
#include "languages/CsvColumns.h"
#include "languages/CsvFormat.h"
#include "scripting/Scripting.h"
#include "shell/CommandTable.h"
#include "shell/Host.h"

namespace csv {

namespace {

bool InRange(int id, int first, int last) { return id >= first && id <= last; }

bool IsCsv(const Document* doc) { return doc && doc->language && doc->language->id == "csv"; }

// The active pane's view when it shows the window's active document and that document is CSV.
EditorView* CsvView(WindowHost* window, Document*& doc) {
    // The out parameter is set even when the result is null, so callers must test the returned
    // view and not doc.
    doc = window ? window->ActiveDoc() : nullptr;
    if (!IsCsv(doc)) return nullptr;
    EditorView& view = window->ActiveView();
    return view.doc == doc && view.hwnd ? &view : nullptr;
}

// The editing commands change the text: not of a read-only document or view, nor in large-file mode.
bool CanEdit(const EditorView& view, const Document& doc) {
    return !doc.readOnly && !doc.largeFile && !view.ReadOnly();
}

char DelimiterOf(int id) {
    switch (id) {
        case cmd::ColumnsDelimiterComma: return ',';
        case cmd::ColumnsDelimiterSemicolon: return ';';
        case cmd::ColumnsDelimiterTab: return '\t';
        case cmd::ColumnsDelimiterPipe: return '|';
        // Zero stands for automatic detection, the same value that csvDelimiter holds when no
        // delimiter is chosen.
        default: return 0;
    }
}

}  // namespace

bool OnCommand(WindowHost* window, int id) {
    if (!InRange(id, cmd::ColumnsAlign, cmd::ColumnsDelimiterPipe)) return false;
    Document* doc = nullptr;
    EditorView* view = CsvView(window, doc);
    // The id belongs to this module, so it counts as handled even when there is no CSV view to act
    // on.
    if (!view) return true;
    switch (id) {
        case cmd::ColumnsAlign:
        case cmd::ColumnsUnalign: {
            if (view->ReadOnly() || doc->largeFile) return true;
            // A macro replays the command, not the edits it makes.
            const bool recording = MacroRecording;
            // The flag was copied beforehand so that stopping and restarting stay paired.
            // Recording resumes only after the edits are done, or they would be replayed on top of
            // the command.
            if (recording) {
                view->Call(SCI_STOPRECORD);
                RecordMacroCommand(id);
            }
            {
                dialogs::WaitCursor wait;
                AlignColumns(*view, doc, id == cmd::ColumnsAlign);
            }
            if (recording) view->Call(SCI_STARTRECORD);
            return true;
        }
        case cmd::ColumnsSort:
            if (view->ReadOnly() || doc->largeFile) return true;
            SortDialog(window, *view, doc);
            return true;
        default:
            SetDelimiter(doc, DelimiterOf(id));
            return true;
    }
}

std::optional<bool> CommandEnabled(WindowHost* window, int id) {
    if (!InRange(id, cmd::ColumnsAlign, cmd::ColumnsDelimiterPipe)) return std::nullopt;
    Document* doc = window ? window->ActiveDoc() : nullptr;
    if (!IsCsv(doc)) return false;
    // Choosing a delimiter leaves the text alone, so it stays available for read-only and large
    // documents.
    if (id >= cmd::ColumnsDelimiterAuto) return true;
    const EditorView& view = window->ActiveView();
    return view.hwnd && CanEdit(view, *doc);
}

std::optional<bool> CommandChecked(WindowHost* window, int id) {
    if (!InRange(id, cmd::ColumnsDelimiterAuto, cmd::ColumnsDelimiterPipe)) return std::nullopt;
    const Document* doc = window ? window->ActiveDoc() : nullptr;
    const char delimiter = doc ? doc->csvDelimiter : 0;
    // With ';' chosen, only the semicolon command is checked. With 0, or without a document, it is
    // the automatic one, for which DelimiterOf also gives 0.
    return delimiter == DelimiterOf(id);
}

std::wstring ColumnStatus(WindowHost* window) {
    Document* doc = nullptr;
    EditorView* view = CsvView(window, doc);
    if (!view) return {};
    const Format& format = FormatFor(doc, view);
    // The properties are passed on only once the document has been lexed as its present language.
    // When the call returns true, each view of the document is repainted, not just the active one.
    if (doc->lexedLanguage == doc->language && SetLexerProperties(*view, *doc, format))
        for (const auto& [other, otherView] : ViewsShowing(doc)) InvalidateRect(otherView->hwnd, nullptr, FALSE);
    const size_t c = view->CsvColumnAtCaret(format.delimiter);
    // The index is 0-based and the label 1-based: index 2 with only two known names gives "Column
    // 3". The leading :: is needed because Format alone means the csv type here.
    const std::wstring name = c < format.columnNames.size() ? format.columnNames[c] : ::Format(L"Column {0}", c + 1);
    return L" \u00B7 " + name;
}

}  // namespace csv
