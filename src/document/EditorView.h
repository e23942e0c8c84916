// One Scintilla editing control and the document it shows.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <scintilla/Scintilla.h>

class Document;
struct Language;
struct ModeLayout;
struct Theme;

// The saved view of one tab: scroll position, selections and folds.
struct ViewState {
    bool valid = false;
    int64_t firstLine = 0;
    int xOffset = 0;
    std::vector<std::pair<int64_t, int64_t>> selections;  // (anchor, caret)
    int mainSelection = 0;
    bool rectangular = false;
    std::vector<int64_t> foldedLines;
    bool operator==(const ViewState&) const = default;
};

class EditorView {
public:
    // Margins, fixed at creation.
    enum Margin { kMarginLineNumbers = 0, kMarginSymbols, kMarginHistory, kMarginGit, kMarginFold, kMarginDiagnostics };
    // Requesters of mouse-dwell notifications and end-of-line notes.
    enum Feature { kFeatureGit = 1, kFeatureLsp = 2 };

    HWND hwnd = nullptr;
    Document* doc = nullptr;
    int dpi = 96;
    bool isMap = false;
    const Language* languageOverride = nullptr;
    int noteMask = 0;
    int dwellMask = 0;
    SciFnDirect directFunction = nullptr;
    sptr_t directPointer = 0;
    const Language* styledLanguage = nullptr;
    int styledThemeGen = -1;
    int styledDpi = 0;
    bool styledPlain = false;  // the styles were applied for a document shown without colours
    bool lineNumberWidthPending = false;  // UpdateLineNumberWidth waits for the control's next paint
    bool wrap = false;      // lines are to be wrapped (the mode's Word Wrap; always in a map)
    bool wrapHeld = false;  // lines were to be wrapped but the document had a long line: they are not
    int changesSincePaint = 0;  // changes to a long line seen since the control's last paint
    bool lineNumbers = true;
    bool bookmarkMargin = false;
    bool gitMarks = false;
    bool diagnosticMarks = false;
    int changeHistory = 1;

    // Creation and documents
    bool Create(HWND parent, int controlId, bool visible);
    void Attach(Document* document);
    void SaveViewState(ViewState& state);
    // With chooseCaretX the caret's column is taken as the one Up and Down keep to, which lays out the
    // caret's line; a view put back where it stood keeps the one it had.
    void RestoreViewState(const ViewState& state, bool chooseCaretX = true);
    void ApplyMarginSettings(const ModeLayout& layout);
    void ApplyEditorSettings();
    // Wraps lines or not as asked, but never a document with a long line (document/LongLines.h): the
    // control lays such a line out whole and cuts it into rows at a cost that grows with the square of
    // their number (tens of seconds for a line of tens of MB). Applied again whenever the document gains
    // or loses its long lines.
    void SetWrap(bool on);
    void ApplyWrap();
    // The line numbers' margin as wide as the line count needs (while the control does not draw, at its
    // next paint).
    void UpdateLineNumberWidth();
    // Before each paint of the control: its document's long lines met (document/LongLines.h), and the
    // line numbers' width brought up to date.
    void BeforePaint();

    // Styling
    void ApplyLanguage();
    void Restyle(bool force);
    void ApplyTheme(const Theme& theme);
    void DefineGitMarkers();
    void DefineDiagnosticMarks();

    // Feature operations
    void WantDwell(int requesterBit, bool on);
    // Shows the text as the call tip, fitted to the view (FitCallTip).
    void ShowCallTip(int64_t position, std::wstring_view text);
    // The text broken into lines no wider than the view's text area, at a space where one is near, and
    // cut with "..." after as many lines as the view is high: a tip never runs off the window.
    std::string FitCallTip(std::string_view utf8);
    void CancelCallTip();
    int TextAreaWidth();
    std::string FitAfterLine(int64_t line, std::string_view text);
    int64_t SingleCaretLine();

    // Direct calls and text access. A view whose editing control could not be made answers 0 to
    // every message.
    sptr_t Call(unsigned int message, uptr_t wParam = 0, sptr_t lParam = 0) const {
        return directFunction ? directFunction(directPointer, message, wParam, lParam) : 0;
    }
    bool SelectionEmpty() const { return Call(SCI_GETSELECTIONEMPTY) != 0; }
    // The selection from anchor to caret, the caret scrolled into view; on a long line, the line laid out
    // first as a paint lays it out (longline::LayOutForScroll).
    void SetSel(int64_t anchor, int64_t caret) const;
    bool ReadOnly() const { return Call(SCI_GETREADONLY) != 0; }
    std::string Text() const;
    std::string SelText() const;
    // The selections with text in them, in document order (a rectangle's rows, each a selection).
    std::vector<std::pair<int64_t, int64_t>> SelectedSpans() const;
    std::string TextRange(int64_t start, int64_t end) const;
    std::string LineText(int64_t line) const;
    std::string SelectionOrWord() const;
    const char* EolText() const;
    void GoToLine(int64_t line) const;
    void ReplaceSel(std::string_view text) const;
    void ReplaceRange(int64_t start, int64_t end, std::string_view text) const;
    void InsertText(int64_t position, std::string_view text) const;
    void ScrollCaret() const;

    // Ctrl+X with the "copy line when nothing is selected" behaviour: cuts the caret's line as a
    // whole line when the selection is empty.
    void CutAllowLine() const;
    // Undo (redo) and Copy (allowLine: the caret's line when nothing is selected), of the editor's keys
    // (Ctrl+Z and Alt+Backspace, Ctrl+Y, Ctrl+C and Ctrl+Insert) and of the Edit menu: through the
    // program's edit actions (SetEditActions), else the control's own.
    void UndoStep(bool redo);
    void CopySelection(bool allowLine);
    // Cut (allowLine as for Copy), Paste, Delete (Edit > Delete and the Delete key; Backspace with
    // back) and the selection replaced by a text (Edit > Time/Date and the other inserts) of the
    // editor's keys and of the Edit menu, as the control's own: through the program's edit actions,
    // which keep the window answering whatever the size of the selection or of the clipboard's text.
    void CutSelection(bool allowLine);
    void PasteClipboard();
    void DeleteSelection(bool back = false);
    void ReplaceSelection(std::string_view text);
    // Append to Clipboard: the selection (or the word at the caret) added to the clipboard's text on a
    // line of its own, owner taking the clipboard. False when there was nothing to add or the clipboard
    // could not be had; whole is then the clipboard's new text when it was put there whole (a text
    // too long for the clipboard history leaves it empty).
    bool AppendToClipboard(HWND owner, std::wstring& whole);

    // Spelling (src/languages/Spelling.cpp): acting on an entry chosen in the context menu's spelling
    // entries (a suggestion's id - 6400, or -1 to add the word to the dictionary and -2 to ignore it),
    // giving what to tell the user of a word that could not be added for good; and marking the
    // misspellings of the visible lines (false clears the marks).
    std::wstring ApplySpellingChoice(int choice);
    // How long a window shows what ApplySpellingChoice had to tell.
    static constexpr int kSpellingNoticeMs = 10000;
    void CheckSpelling(bool on);

    // CSV (src/languages/CsvFormat.cpp): the 0-based field column of the caret in a CSV document with
    // that delimiter, following quoted fields across lines by the CSV lexer's line states.
    size_t CsvColumnAtCaret(char delimiter) const;
};

// What Undo, Redo and Copy of a view do: the program's forms, which keep the window answering whatever
// the size (dialogs/CopyEdit.h, dialogs/LongCopy.h), set once at its start; null: the control's own.
struct EditActions {
    void (*undo)(EditorView& view, bool redo) = nullptr;
    void (*copy)(EditorView& view, bool allowLine) = nullptr;
    void (*cut)(EditorView& view, bool allowLine) = nullptr;
    void (*paste)(EditorView& view) = nullptr;
    // The selection replaced by text as the control's message (SCI_CLEAR, SCI_DELETEBACK or
    // SCI_REPLACESEL) replaces it; false leaves it to the control's own.
    bool (*replace)(EditorView& view, std::string_view text, unsigned message) = nullptr;
    bool (*append)(EditorView& view, HWND owner, std::wstring& whole) = nullptr;
};
void SetEditActions(const EditActions& actions);

// The view that shows the process's call tip, or null.
EditorView* CallTipView();
// Forgets the call tip's view when it is this one (a window that goes away).
void ForgetCallTipView(const EditorView* view);
