/*
 * Drives one Scintilla control per view: Create makes and configures it, Attach puts a document
 * into it, and the other methods send it messages to lay out margins, wrap, measure, select, fold
 * and edit. A window subclass stands before the control, so that postponed layout work is done
 * ahead of a paint and the clipboard and undo keys go through a replaceable set of actions, with
 * the control's own commands as fallback. Settings kept by the control's document must be sent
 * again when another document comes in, which Attach does. The edit actions and the view showing
 * the call tip are shared by the views of the process.
 */
#include "document/EditorView.h"

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/LongLines.h"
#include "document/Styling.h"
#include "document/WindowText.h"

namespace {

// The view that shows the call tip, one at a time in the process.
EditorView* g_callTipView = nullptr;

// Turns a size meant for 96 dpi into pixels at `dpi`, rounded to the nearest: at 120 dpi, 4 gives
// 5 and 14 gives 18 (17.5 rounded up).
int Scaled(int value, int dpi) { return MulDiv(value, dpi, 96); }

// One message and its two arguments, as Create sends it from the table below.
struct Setup {
    unsigned int message;
    uptr_t wParam;
    sptr_t lParam;
};

// Sent once to every new control, in this order (after the margins and markers).
constexpr Setup kBehaviour[] = {
    {SCI_SETMULTIPLESELECTION, 1, 0},
    {SCI_SETADDITIONALSELECTIONTYPING, 1, 0},
    {SCI_SETMOUSESELECTIONRECTANGULARSWITCH, 1, 0},
    {SCI_SETSCROLLWIDTHTRACKING, 1, 0},
    {SCI_SETSCROLLWIDTH, 1, 0},
    {SCI_SETLAYOUTCACHE, SC_CACHE_PAGE, 0},
    {SCI_SETIDLESTYLING, SC_IDLESTYLING_TOVISIBLE, 0},
    {SCI_SETPASTECONVERTENDINGS, 1, 0},
    {SCI_SETCARETLINEVISIBLEALWAYS, 1, 0},
    {SCI_SETCHARACTERCATEGORYOPTIMIZATION, 0x10000, 0},
    {SCI_SETWRAPINDENTMODE, SC_WRAPINDENT_SAME, 0},
    {SCI_SETFONTQUALITY, SC_EFF_QUALITY_LCD_OPTIMIZED, 0},
    {SCI_SETSELECTIONLAYER, SC_LAYER_UNDER_TEXT, 0},
    {SCI_AUTOCSETIGNORECASE, 1, 0},
    {SCI_AUTOCSETORDER, SC_ORDER_CUSTOM, 0},
    {SCI_AUTOCSETMAXHEIGHT, 12, 0},
    {SCI_AUTOCSETOPTIONS, SC_AUTOCOMPLETE_FIXED_SIZE, 0},
    {SCI_CALLTIPUSESTYLE, 0, 0},
};

// Packs a key as the control's key commands take it, the modifiers above the low 16 bits: 'Z'
// (0x5A) with SCMOD_CTRL (2) gives 0x2005A.
sptr_t KeyCombo(int key, int modifiers) { return key | (modifiers << 16); }

// Accepts null: a view without a document counts as not large.
bool IsLarge(const Document* doc) { return doc && doc->Paged(); }

// The subclass is known by its procedure and this number together, so setting and removing it must
// use the same one.
constexpr UINT_PTR kPaintSubclass = 3;

// Its members stay unset until SetEditActions is called, so code that uses one tests it first and
// otherwise falls back on the control's command.
EditActions g_editActions;

// The editor's keys of Undo, Redo, Copy, Cut and Paste: the control takes them (its command for them does
// nothing) and the view carries them out. Delete and Backspace are the control's but for a selection of
// much text, which the view deletes.
enum class KeyAction { None, Undo, Redo, Copy, Cut, Paste, Delete, Back };
// Alt+Backspace comes as WM_SYSKEYDOWN and is the one system key taken here; the other keys must
// come as WM_KEYDOWN. The set must match the keys that Create assigns to SCI_NULL: one missing
// here would do nothing at all, and one missing there would act twice.
KeyAction KeyActionOf(UINT msg, WPARAM key) {
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0, alt = GetKeyState(VK_MENU) < 0;
    if (msg == WM_SYSKEYDOWN) return key == VK_BACK && alt && !ctrl && !shift ? KeyAction::Undo : KeyAction::None;
    // AltGr reaches a program as Ctrl+Alt, so a character typed with it must not be taken for a
    // Ctrl shortcut.
    if (msg != WM_KEYDOWN || alt) return KeyAction::None;
    if (!ctrl && !shift) return key == VK_DELETE ? KeyAction::Delete : key == VK_BACK ? KeyAction::Back : KeyAction::None;
    // Shift alone gives the older keys: Shift+Delete cuts and Shift+Insert pastes.
    if (!ctrl) return key == VK_DELETE ? KeyAction::Cut : key == VK_INSERT ? KeyAction::Paste : KeyAction::None;
    // Ctrl+Shift combinations are left to the control, so Ctrl+Shift+Z is not an undo here.
    if (shift) return KeyAction::None;
    switch (key) {
        case 'Z': return KeyAction::Undo;
        case 'Y': return KeyAction::Redo;
        case 'C':
        case VK_INSERT: return KeyAction::Copy;
        case 'X': return KeyAction::Cut;
        case 'V': return KeyAction::Paste;
        default: return KeyAction::None;
    }
}

// Brings what the control draws from up to date before each of its paints (EditorView::BeforePaint),
// and carries out the keys of Undo, Redo, Copy, Cut and Paste, and Delete and Backspace of much text.
LRESULT CALLBACK PaintProc(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    auto* view = reinterpret_cast<EditorView*>(ref);
    // This must come before DefSubclassProc, in which the control draws.
    if (msg == WM_PAINT) view->BeforePaint();
    if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) {
        const KeyAction action = KeyActionOf(msg, wp);
        // With nothing selected, or no replace action set, the key runs on to the plain
        // DefSubclassProc at the end and the control deletes as usual.
        if ((action == KeyAction::Delete || action == KeyAction::Back) && g_editActions.replace &&
            !view->SelectionEmpty()) {
            // A selection of much text the view deletes; then the control takes the key as its own and
            // does nothing, so that the character Backspace makes is not typed.
            const unsigned message = action == KeyAction::Delete ? SCI_CLEAR : SCI_DELETEBACK;
            // Empty text means a deletion. False means the action did not take the job, and the
            // control then deletes the selection itself.
            if (g_editActions.replace(*view, {}, message)) {
                const uptr_t key = action == KeyAction::Delete ? SCK_DELETE : SCK_BACK;
                // The key loses its command for this one message and gets it back right after;
                // without the second assignment, Delete or Backspace would do nothing from then
                // on.
                view->Call(SCI_ASSIGNCMDKEY, key, SCI_NULL);
                const LRESULT result = DefSubclassProc(w, msg, wp, lp);
                view->Call(SCI_ASSIGNCMDKEY, key, message);
                return result;
            }
        } else if (action != KeyAction::None && action != KeyAction::Delete && action != KeyAction::Back) {
            // The control takes the key first, so the action below starts when the control is done
            // with the message; its result is kept to be returned afterwards.
            const LRESULT result = DefSubclassProc(w, msg, wp, lp);
            switch (action) {
                case KeyAction::Copy: view->CopySelection(TheSettings.CopyLineWhenNoSelection); break;
                case KeyAction::Cut: view->CutSelection(TheSettings.CopyLineWhenNoSelection); break;
                case KeyAction::Paste: view->PasteClipboard(); break;
                // Undo and Redo are what is left here, since the condition above has shut out
                // None, Delete and Back.
                default: view->UndoStep(action == KeyAction::Redo); break;
            }
            return result;
        }
    }
    // The subclass comes off with the last message a window gets, which is still passed on below.
    if (msg == WM_NCDESTROY) RemoveWindowSubclass(w, PaintProc, kPaintSubclass);
    return DefSubclassProc(w, msg, wp, lp);
}

}  // namespace

// False when the window cannot be made, for one when the Scintilla window class is not registered
// yet. `isMap` must have its final value before the call, since the accessible name is chosen by
// it. The window starts with no size, so its owner has to place it.
bool EditorView::Create(HWND parent, int controlId, bool visible) {
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | (visible ? WS_VISIBLE : 0);
    hwnd = CreateWindowExW(0, L"Scintilla", L"", style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)), GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) return false;
    AnswerForTheEditor(hwnd, isMap ? Tr(L"Document map") : Tr(L"Editor"));
    // The window keeps this pointer until it is destroyed, so the view must stay at the same
    // address and outlive the window.
    SetWindowSubclass(hwnd, PaintProc, kPaintSubclass, reinterpret_cast<DWORD_PTR>(this));
    // The function and pointer by which Scintilla can be called without a window message each
    // time; they are fetched before the first Call.
    directFunction = reinterpret_cast<SciFnDirect>(SendMessageW(hwnd, SCI_GETDIRECTFUNCTION, 0, 0));
    directPointer = static_cast<sptr_t>(SendMessageW(hwnd, SCI_GETDIRECTPOINTER, 0, 0));
    UINT windowDpi = GetDpiForWindow(hwnd);
    // A dpi of 0, the answer on failure, would make Scaled turn every size into 0.
    dpi = windowDpi ? static_cast<int>(windowDpi) : 96;

    // The control shows no context menu of its own.
    Call(SCI_USEPOPUP, 0);
    // The modification notice is limited to text going in or out, so styling, markers and folding
    // do not set it off.
    Call(SCI_SETMODEVENTMASK, SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT);
    Call(SCI_SETCOMMANDEVENTS, 0);
    Call(SCI_SETMARGINS, 6);
    Call(SCI_SETMARGINTYPEN, kMarginLineNumbers, SC_MARGIN_NUMBER);
    for (int m = 1; m <= 5; ++m) Call(SCI_SETMARGINTYPEN, m, SC_MARGIN_SYMBOL);
    Call(SCI_SETMARGINMASKN, kMarginLineNumbers, 0);
    // A bit in these masks is a marker number. Symbols take 0 to 6 and 13 to 20, diagnostics 7 to
    // 9, git 10 to 12, history 21 to 24 and folding 25 to 31. No bit is in two masks, so a marker
    // shows in one margin; a new marker must fit this split.
    Call(SCI_SETMARGINMASKN, kMarginSymbols, 0x1FE07F);
    Call(SCI_SETMARGINMASKN, kMarginHistory, 0x1E00000);
    Call(SCI_SETMARGINMASKN, kMarginGit, 0x1C00);
    Call(SCI_SETMARGINMASKN, kMarginFold, static_cast<sptr_t>(SC_MASK_FOLDERS));
    Call(SCI_SETMARGINMASKN, kMarginDiagnostics, 0x380);
    Call(SCI_SETMARGINSENSITIVEN, kMarginSymbols, 1);
    // Needed for folding by mouse: the control's automatic fold on a click works only in a margin
    // that is sensitive.
    Call(SCI_SETMARGINSENSITIVEN, kMarginFold, 1);
    Call(SCI_SETMARGINCURSORN, kMarginSymbols, SC_CURSORARROW);
    Call(SCI_SETAUTOMATICFOLD, SC_AUTOMATICFOLD_SHOW | SC_AUTOMATICFOLD_CLICK | SC_AUTOMATICFOLD_CHANGE);
    Call(SCI_SETFOLDFLAGS, SC_FOLDFLAG_LINEAFTER_CONTRACTED);
    Call(SCI_MARKERENABLEHIGHLIGHT, 1);
    Call(SCI_MARKERDEFINE, SC_MARKNUM_FOLDEROPEN, SC_MARK_BOXMINUS);
    Call(SCI_MARKERDEFINE, SC_MARKNUM_FOLDER, SC_MARK_BOXPLUS);
    Call(SCI_MARKERDEFINE, SC_MARKNUM_FOLDERSUB, SC_MARK_VLINE);
    Call(SCI_MARKERDEFINE, SC_MARKNUM_FOLDERTAIL, SC_MARK_LCORNER);
    Call(SCI_MARKERDEFINE, SC_MARKNUM_FOLDEREND, SC_MARK_BOXPLUSCONNECTED);
    Call(SCI_MARKERDEFINE, SC_MARKNUM_FOLDEROPENMID, SC_MARK_BOXMINUSCONNECTED);
    Call(SCI_MARKERDEFINE, SC_MARKNUM_FOLDERMIDTAIL, SC_MARK_TCORNER);
    // Markers 21 to 24 are the ones Scintilla itself sets for change history; here they become
    // bars for the history margin.
    for (int m = 21; m <= 24; ++m) Call(SCI_MARKERDEFINE, m, SC_MARK_BAR);
    Call(SCI_MARKERDEFINE, 19, SC_MARK_PLUS);
    Call(SCI_MARKERDEFINE, 18, SC_MARK_MINUS);
    Call(SCI_MARKERDEFINE, 17, SC_MARK_CHARACTER + '~');
    // These four colour the whole line. The loop after it makes them see-through (alpha 96 of 255,
    // about 38 %) and puts them under the text, so that the text stays readable.
    for (int m = 16; m >= 13; --m) Call(SCI_MARKERDEFINE, m, SC_MARK_BACKGROUND);
    for (int m = 16; m >= 13; --m) {
        Call(SCI_MARKERSETALPHA, m, 96);
        Call(SCI_MARKERSETLAYER, m, SC_LAYER_UNDER_TEXT);
    }
    DefineGitMarkers();
    DefineDiagnosticMarks();
    // Entry i is the style of indicator 8 + i, as Scintilla leaves the numbers below 8 to lexers.
    // Entry 7, the squiggle, is thus indicator 15, the one that the second loop below does not put
    // under the text. An entry added here needs both loops widened.
    const int indicatorStyles[] = {INDIC_ROUNDBOX, INDIC_ROUNDBOX, INDIC_FULLBOX,         INDIC_FULLBOX,
                                   INDIC_FULLBOX,  INDIC_FULLBOX,  INDIC_FULLBOX,         INDIC_SQUIGGLEPIXMAP,
                                   INDIC_FULLBOX,  INDIC_ROUNDBOX, INDIC_DOTBOX,          INDIC_ROUNDBOX};
    for (int i = 0; i < 12; ++i) Call(SCI_INDICSETSTYLE, 8 + i, indicatorStyles[i]);
    for (int i = 8; i <= 19; ++i)
        if (i != 15) Call(SCI_INDICSETUNDER, i, 1);
    for (const Setup& s : kBehaviour) Call(s.message, s.wParam, s.lParam);
    // The keys of Undo, Redo, Copy, Cut and Paste are the view's (PaintProc): the control takes them and
    // does nothing.
    for (const sptr_t key : {KeyCombo('Z', SCMOD_CTRL), KeyCombo(SCK_BACK, SCMOD_ALT), KeyCombo('Y', SCMOD_CTRL),
                             KeyCombo('C', SCMOD_CTRL), KeyCombo(SCK_INSERT, SCMOD_CTRL), KeyCombo('X', SCMOD_CTRL),
                             KeyCombo(SCK_DELETE, SCMOD_SHIFT), KeyCombo('V', SCMOD_CTRL),
                             KeyCombo(SCK_INSERT, SCMOD_SHIFT)})
        Call(SCI_ASSIGNCMDKEY, static_cast<uptr_t>(key), SCI_NULL);
    ApplyEditorSettings();
    return true;
}

// Shows `document` in this view, or nothing for null. A document already in place is only
// restyled, because setting the pointer anew would lose the selection, folds and scroll position.
void EditorView::Attach(Document* document) {
    // The control's own pointer is compared too: the same Document may have been given another
    // `sciDoc`, which then has to be put in.
    if (document && document == doc && reinterpret_cast<sptr_t>(document->sciDoc) == Call(SCI_GETDOCPOINTER)) {
        Restyle(false);
        return;
    }
    // Set ahead of the rest, because UpdateLineNumberWidth below reads it.
    doc = document;
    bool large = IsLarge(document);
    if (!isMap) {
        // A paged document holds just a stretch of its file, so the control's own numbers would
        // count from the stretch's start and its scroll bar would span the stretch alone. The
        // numbers become margin text and the bar is hidden.
        Call(SCI_SETMARGINTYPEN, kMarginLineNumbers, large ? SC_MARGIN_RTEXT : SC_MARGIN_NUMBER);
        Call(SCI_SETVSCROLLBAR, large ? 0 : 1);
    }
    if (!document) {
        // Given a null pointer, the control makes itself a new empty document.
        Call(SCI_SETDOCPOINTER, 0, 0);
        return;
    }
    Call(SCI_SETDOCPOINTER, 0, reinterpret_cast<sptr_t>(document->sciDoc));
    if (!isMap) Call(SCI_SETCHANGEHISTORY, large ? 0 : changeHistory);
    // The values from here to SCI_SETREADONLY are kept by the control's document and not by the
    // window. They must follow SCI_SETDOCPOINTER, or they would change the document shown before.
    Call(SCI_SETCODEPAGE, SC_CP_UTF8);
    Call(SCI_SETEOLMODE, document->eolMode);
    Call(SCI_SETTABWIDTH, TheSettings.TabWidth);
    // An indent of 0 makes the control use the tab width.
    Call(SCI_SETINDENT, 0);
    Call(SCI_SETUSETABS, TheSettings.UseTabs ? 1 : 0);
    Call(SCI_SETTABINDENTS, 1);
    Call(SCI_SETBACKSPACEUNINDENTS, 1);
    Call(SCI_SETREADONLY, document->readOnly ? 1 : 0);
    // The lexer belongs to the control's document, so one already lexed for its language, perhaps
    // through another view, skips this step.
    if (document->language != document->lexedLanguage) ApplyLanguage();
    Restyle(false);
    UpdateLineNumberWidth();
    longline::Attached(*this);
}

// Puts a mode's layout on the control; does nothing before Create. The map shows no line numbers,
// bookmarks margin, folds, whitespace, edge or caret line whatever the layout says, and it wraps
// even where the layout does not.
void EditorView::ApplyMarginSettings(const ModeLayout& layout) {
    if (!hwnd) return;
    lineNumbers = layout.LineNumbers && !isMap;
    UpdateLineNumberWidth();
    const Theme& theme = CurrentTheme();
    if (layout.BookmarkMargin && !isMap) {
        bookmarkMargin = true;
        Call(SCI_SETMARGINWIDTHN, kMarginSymbols, Scaled(16, dpi));
        Call(SCI_MARKERDEFINE, 20, SC_MARK_BOOKMARK);
        Call(SCI_MARKERSETBACK, 20, theme.Bookmark);
        Call(SCI_MARKERSETLAYER, 20, SC_LAYER_BASE);
    } else {
        // Without the margin, marker 20 changes from a sign into a tint of the whole line, so
        // bookmarks can still be seen. A strip of 4 pixels at 96 dpi stays, or none in the map.
        bookmarkMargin = false;
        Call(SCI_SETMARGINWIDTHN, kMarginSymbols, isMap ? 0 : Scaled(4, dpi));
        Call(SCI_MARKERDEFINE, 20, SC_MARK_BACKGROUND);
        Call(SCI_MARKERSETBACK, 20, ColourForAlpha(BlendColor(theme.EditorBack, theme.Bookmark, 22), theme.EditorBack));
        Call(SCI_MARKERSETALPHA, 20, 96);
        Call(SCI_MARKERSETLAYER, 20, SC_LAYER_UNDER_TEXT);
    }
    bool large = IsLarge(doc);
    // Changes are recorded even when their markers are not shown, so turning the markers on later
    // can show earlier edits. The value is kept in the field because Attach sends it again for the
    // next document.
    changeHistory = (layout.ChangeHistory && !isMap) ? (SC_CHANGE_HISTORY_ENABLED | SC_CHANGE_HISTORY_MARKERS)
                                                     : SC_CHANGE_HISTORY_ENABLED;
    // A paged document records no history, and the margin below then gets no width either.
    Call(SCI_SETCHANGEHISTORY, large ? 0 : changeHistory);
    Call(SCI_SETMARGINWIDTHN, kMarginHistory, (layout.ChangeHistory && !isMap && !large) ? Scaled(4, dpi) : 0);
    Call(SCI_SETMARGINWIDTHN, kMarginGit, gitMarks ? Scaled(4, dpi) : 0);
    Call(SCI_SETMARGINWIDTHN, kMarginFold, (layout.FoldMargin && !isMap) ? Scaled(14, dpi) : 0);
    Call(SCI_SETMARGINWIDTHN, kMarginDiagnostics, diagnosticMarks ? Scaled(12, dpi) : 0);
    SetWrap(layout.WordWrap || isMap);
    Call(SCI_SETWRAPVISUALFLAGS, layout.WrapSymbols ? (SC_WRAPVISUALFLAG_END | SC_WRAPVISUALFLAG_START) : 0);
    Call(SCI_SETVIEWWS, (layout.ShowWhitespace && !isMap) ? SCWS_VISIBLEALWAYS : SCWS_INVISIBLE);
    Call(SCI_SETWHITESPACESIZE, Scaled(2, dpi));
    Call(SCI_SETVIEWEOL, (layout.ShowEol && !isMap) ? 1 : 0);
    Call(SCI_SETINDENTATIONGUIDES, (layout.IndentGuides && !isMap) ? SC_IV_LOOKBOTH : SC_IV_NONE);
    Call(SCI_SETCARETLINEVISIBLE, (layout.CurrentLine && !isMap) ? 1 : 0);
    Call(SCI_SETEDGEMODE, (layout.EdgeLine && !isMap) ? EDGE_LINE : EDGE_NONE);
    Call(SCI_SETEDGECOLUMN, layout.EdgeColumn);
}

// Keeps what was asked for in `wrap`, apart from what the control does, which ApplyWrap decides.
void EditorView::SetWrap(bool on) {
    wrap = on;
    ApplyWrap();
}

// Wraps as `wrap` asks, except while the document has a long line. `wrap` stays set meanwhile, so
// a later call, once the long line is gone, turns wrapping on again.
void EditorView::ApplyWrap() {
    if (!hwnd) return;
    const bool held = wrap && doc && doc->longLines;
    // Worked out before `wrapHeld` is overwritten: true just at the step from not held to held, so
    // repeated calls do not tell the user again. The map stays silent.
    const bool tell = held && !wrapHeld && !isMap;
    wrapHeld = held;
    const int mode = wrap && !held ? SC_WRAP_WORD : SC_WRAP_NONE;
    if (Call(SCI_GETWRAPMODE) != mode) {
        Call(SCI_SETWRAPMODE, mode);
        // The control forgets the width it wrapped to only when it next wraps, at a paint: a view not
        // shown meanwhile would lay a line out in rows for that width, at the cost above.
        if (mode == SC_WRAP_NONE) Call(SCI_ENSUREVISIBLE, 0);
    }
    if (tell) longline::TellWrapHeld(*this);
}

// Sends the user's settings to the control; does nothing before Create. Tab settings go out only
// with a document attached, as Attach sends them for the one that comes in.
void EditorView::ApplyEditorSettings() {
    if (!hwnd) return;
    const Settings& s = TheSettings;
    // If DirectWrite cannot be loaded the control keeps the technology it has, so the thread count
    // below goes by the control's answer and not by the setting.
    Call(SCI_SETTECHNOLOGY, s.Render == 1 ? SC_TECHNOLOGY_DIRECTWRITE : SC_TECHNOLOGY_DEFAULT);
    // The control measures a line on several threads only when drawing with DirectWrite; with GDI (the
    // default, and under Wine the faster: a line of 20 MB of accented words is laid out in about a second
    // with it, against 15 to 20 with DirectWrite; ASCII text, placed by arithmetic, takes as long with
    // either) it measures on one.
    Call(SCI_SETLAYOUTTHREADS, Call(SCI_GETTECHNOLOGY) == SC_TECHNOLOGY_DEFAULT ? 1 : 4);
    // A width of 0 would make the caret invisible, so it is raised to 1.
    Call(SCI_SETCARETWIDTH, std::clamp(s.CaretWidth, 1, 3));
    // Windows answers INFINITE when the user has turned blinking off; the control's word for a
    // steady caret is a period of 0.
    UINT blink = GetCaretBlinkTime();
    Call(SCI_SETCARETPERIOD, s.CaretBlink ? (blink == INFINITE ? 0 : blink) : 0);
    Call(SCI_SETVIRTUALSPACEOPTIONS,
         s.VirtualSpace ? (SCVS_RECTANGULARSELECTION | SCVS_USERACCESSIBLE) : SCVS_RECTANGULARSELECTION);
    Call(SCI_SETMULTIPASTE, s.MultiPaste ? SC_MULTIPASTE_EACH : SC_MULTIPASTE_ONCE);
    // The control's flag is the setting turned round: 1 stops the scroll at the last line.
    Call(SCI_SETENDATLASTLINE, s.ScrollPastEnd ? 0 : 1);
    // Ctrl+C and Ctrl+Insert copy the caret's line with the option on, and Ctrl+X and Shift+Delete cut it
    // (CopySelection and CutSelection, from PaintProc).
    Call(SCI_CLEARCMDKEY, KeyCombo('L', SCMOD_CTRL | SCMOD_SHIFT));
    // By default the control copies the line, duplicates the selection and changes to lower or
    // upper case on these four keys; clearing them keeps such edits from happening through the
    // control.
    Call(SCI_CLEARCMDKEY, KeyCombo('T', SCMOD_CTRL | SCMOD_SHIFT));
    Call(SCI_CLEARCMDKEY, KeyCombo('D', SCMOD_CTRL));
    Call(SCI_CLEARCMDKEY, KeyCombo('U', SCMOD_CTRL));
    Call(SCI_CLEARCMDKEY, KeyCombo('U', SCMOD_CTRL | SCMOD_SHIFT));
    if (doc) {
        Call(SCI_SETTABWIDTH, s.TabWidth);
        Call(SCI_SETUSETABS, s.UseTabs ? 1 : 0);
    }
}

// Cuts the selection, or the caret's whole line when nothing is selected. CutSelection uses it
// when no cut action is set.
void EditorView::CutAllowLine() const {
    // Without this check the line would still be copied over the clipboard although it cannot be
    // deleted.
    if (ReadOnly()) return;
    if (!SelectionEmpty()) {
        Call(SCI_CUT);
        return;
    }
    // Copy the caret's line as a whole line (so that pasting inserts it above the caret's line),
    // then delete it, as one undo step.
    Call(SCI_COPYALLOWLINE);
    Call(SCI_BEGINUNDOACTION);
    Call(SCI_LINEDELETE);
    Call(SCI_ENDUNDOACTION);
}

// Goes through the program's undo action when one is set; PaintProc sends the keys here too, so
// keys and other callers act alike.
void EditorView::UndoStep(bool redo) {
    if (g_editActions.undo) g_editActions.undo(*this, redo);
    else Call(redo ? SCI_REDO : SCI_UNDO);
}

// With `allowLine` an empty selection copies the caret's line as a whole line; without it, the
// fallback leaves the clipboard as it is.
void EditorView::CopySelection(bool allowLine) {
    if (g_editActions.copy) g_editActions.copy(*this, allowLine);
    else Call(allowLine ? SCI_COPYALLOWLINE : SCI_COPY);
}

// The read-only check and the choice of the whole line lie in CutAllowLine and so apply to the
// fallback; a cut action gets `allowLine` and decides for itself.
void EditorView::CutSelection(bool allowLine) {
    if (g_editActions.cut) g_editActions.cut(*this, allowLine);
    else if (allowLine) CutAllowLine();
    else Call(SCI_CUT);
}

void EditorView::PasteClipboard() {
    if (g_editActions.paste) g_editActions.paste(*this);
    else Call(SCI_PASTE);
}

// The replace action is tried with empty text, and the control's command follows if there is none
// or it answers false. With nothing selected that command still deletes one character, before the
// caret for `back` and after it otherwise.
void EditorView::DeleteSelection(bool back) {
    const unsigned message = back ? SCI_DELETEBACK : SCI_CLEAR;
    if (!g_editActions.replace || !g_editActions.replace(*this, {}, message)) Call(message);
}

// Tries the replace action first, as DeleteSelection does, then ReplaceSel.
void EditorView::ReplaceSelection(std::string_view text) {
    if (!g_editActions.replace || !g_editActions.replace(*this, text, SCI_REPLACESEL)) ReplaceSel(text);
}

// Adds the selection, or the word at the caret, to the clipboard's text. `whole` receives the
// joined text on success; in the fallback it stays empty when there is nothing to add or the
// clipboard cannot be set.
bool EditorView::AppendToClipboard(HWND owner, std::wstring& whole) {
    whole.clear();
    if (g_editActions.append) return g_editActions.append(*this, owner, whole);
    const std::wstring added = ToWide(SelectionOrWord());
    if (added.empty()) return false;
    std::wstring old = GetClipboardText(owner);
    // Puts the addition on a line of its own: "one" and "two" give "one", a line break and "two",
    // while an old text ending in a line feed gets no second break.
    if (!old.empty() && old.back() != L'\n') old += L"\r\n";
    if (!SetClipboardText(owner, old + added)) return false;
    whole = old + added;
    return true;
}

// Replaces the whole set, so a member left empty in `actions` hands that command back to the
// control.
void SetEditActions(const EditActions& actions) { g_editActions = actions; }

// Called by PaintProc ahead of the control's drawing; it also makes up for a width change that
// UpdateLineNumberWidth put off.
void EditorView::BeforePaint() {
    longline::BeforePaint(*this);
    if (lineNumberWidthPending) UpdateLineNumberWidth();
}

// Makes the margin wide enough for the highest line number, with room for at least three digits so
// that short texts share one width.
void EditorView::UpdateLineNumberWidth() {
    if (!hwnd) return;
    // While the control does not draw (turned off for a change put in or taken back in pieces, or a pane
    // hidden), the width waits for its next paint: each change of it has the control lay out every line
    // again, a line of tens of MB for seconds, and a change taken back leaves the width as it was.
    if (!IsWindowVisible(hwnd) && IsWindowVisible(GetParent(hwnd))) {
        // Turning redraw off with WM_SETREDRAW also clears the window's visible style, so the test
        // above catches that as well as a hidden pane. With the parent hidden too, the width is
        // set at once.
        lineNumberWidthPending = true;
        return;
    }
    lineNumberWidthPending = false;
    if (!lineNumbers) {
        Call(SCI_SETMARGINWIDTHN, kMarginLineNumbers, 0);
        return;
    }
    // A paged source answers below 0 while it does not know its line count; the floor of 1000 then
    // gives room for four digits.
    int64_t count = IsLarge(doc) ? std::max<int64_t>(1000, doc->Source()->KnownLineCount())
                                 : static_cast<int64_t>(Call(SCI_GETLINECOUNT));
    int digits = 3;
    // One digit more for each division that leaves 1000 or more to start from: 12345 goes to 1234
    // and then 123, so 3 becomes 5.
    for (int64_t c = count; c >= 1000; c /= 10) ++digits;
    std::string sample = "_" + std::string(static_cast<size_t>(digits), '9');
    int width = static_cast<int>(Call(SCI_TEXTWIDTH, STYLE_LINENUMBER, reinterpret_cast<sptr_t>(sample.c_str())));
    Call(SCI_SETMARGINWIDTHN, kMarginLineNumbers, width + Scaled(4, dpi));
}

// Several requesters share the control's one dwell time, each with its own bit. The control is
// told when the first bit comes (500 ms) or the last one goes: with bit 1 set, adding bit 2 sends
// nothing.
void EditorView::WantDwell(int requesterBit, bool on) {
    int before = dwellMask;
    dwellMask = on ? (dwellMask | requesterBit) : (dwellMask & ~requesterBit);
    if ((before != 0) != (dwellMask != 0) && hwnd) Call(SCI_SETMOUSEDWELLTIME, dwellMask ? 500 : SC_TIME_FOREVER);
}

// Breaks a text into lines that fit the text area and stops at the number of lines the window can
// take, with "..." for what is left out. ShowCallTip passes its text through here.
std::string EditorView::FitCallTip(std::string_view utf8) {
    // The piece is copied because the control measures up to a NUL, which a string_view need not
    // have.
    const auto width = [this](std::string_view text) {
        const std::string z(text);
        return static_cast<int>(Call(SCI_TEXTWIDTH, STYLE_CALLTIP, reinterpret_cast<sptr_t>(z.c_str())));
    };
    // In UTF-8 the bytes 10xxxxxx continue a character, so a line must not be split in front of
    // one.
    const auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    // At least 1, which keeps `room` at 12 or more even if the measurement gives 0.
    const int em = std::max(1, width("m"));
    // The tip's own border and insets take a little of the room.
    const int room = std::max(TextAreaWidth() - 2 * em, 12 * em);
    RECT client{};
    if (hwnd) GetClientRect(hwnd, &client);
    const int lineHeight = std::max(1, static_cast<int>(Call(SCI_TEXTHEIGHT, 0)));
    const int high = static_cast<int>(client.bottom - client.top);
    // Two lines fewer than the window holds, but at least two: 600 pixels at 20 a line give 28. A
    // window with no height yet sets no limit.
    const size_t maxLines = high > 0 ? static_cast<size_t>(std::max(2, high / lineHeight - 2)) : SIZE_MAX;
    std::string fitted;
    size_t lines = 0;
    bool cut = false;
    auto add = [&](std::string_view line) {
        // Tested before adding, so a text that fills the limit exactly is not marked as cut.
        if (lines == maxLines) {
            cut = true;
            return false;
        }
        // The line feed goes before every line but the first, so the result does not end in an
        // extra one.
        if (lines++) fitted += '\n';
        fitted += line;
        return true;
    };
    // `at` goes one past the end after the last line, which ends the loop. Empty text therefore
    // still gives one empty line, and a text ending in a line feed gives an empty last one.
    for (size_t at = 0; at <= utf8.size() && !cut;) {
        const size_t feed = utf8.find('\n', at);
        std::string_view rest = utf8.substr(at, feed == std::string_view::npos ? std::string_view::npos : feed - at);
        at = feed == std::string_view::npos ? utf8.size() + 1 : feed + 1;
        // Past this many bytes a text is taken as too wide without measuring all of it.
        const size_t most = 4 * static_cast<size_t>(room) + 4;
        bool split = false;
        while (rest.size() > most || width(rest) > room) {
            // The longest start that fits, found by halves at character boundaries; at least one
            // character; moved back to a space when there is one in its second half.
            size_t fits = 0, over = std::min(rest.size(), most);
            // `fits` is a length known to fit and `over` the upper bound. With 10 ASCII letters of
            // which 4 fit, the halves tried are 5 (too wide), 2, 3 and 4; the next middle falls
            // back on `fits` and ends the search.
            for (;;) {
                size_t mid = fits + (over - fits) / 2;
                while (mid > fits && continuation(rest[mid])) --mid;
                if (mid <= fits) break;
                if (width(rest.substr(0, mid)) <= room) fits = mid;
                else over = mid;
            }
            // When no tried length fits, one whole character is taken anyway, since the outer loop
            // would otherwise make no progress.
            if (fits == 0)
                for (fits = 1; fits < rest.size() && continuation(rest[fits]);) ++fits;
            // One byte past the fit is looked at, so a space right behind a word that just fits
            // counts: in "hello world" with 5 fitting, the break is at 5. With 10 fitting and the
            // last space at 2, the word is split at 10 instead of leaving a very short line.
            const size_t space = rest.substr(0, fits + 1).rfind(' ');
            const size_t take = space != std::string_view::npos && space > fits / 2 ? space : fits;
            if (!add(rest.substr(0, take))) break;
            rest.remove_prefix(take);
            while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
            split = true;
        }
        // An empty line of the text is kept, but a line whose splitting used up all its bytes must
        // not add an empty one.
        if (!cut && (!rest.empty() || !split)) add(rest);
    }
    // The dots go on a line beyond the limit, for which the two lines held back above leave room.
    if (cut) fitted += fitted.empty() ? "..." : "\n...";
    return fitted;
}

// Shows a tip at a position after fitting it to the window, and makes this view the one
// CancelCallTip acts for.
void EditorView::ShowCallTip(int64_t position, std::wstring_view text) {
    std::string utf8 = FitCallTip(ToUtf8(text));
    // The tip goes where the position is and never moves sideways: one that would run past the right
    // edge is shown from further left on the position's line.
    RECT client{};
    if (hwnd && GetClientRect(hwnd, &client)) {
        int widest = 0;
        // Finds the widest line as the tip will show it, the lines having been broken already.
        for (size_t at = 0; at <= utf8.size();) {
            const size_t feed = std::min(utf8.find('\n', at), utf8.size());
            const std::string line = utf8.substr(at, feed - at);
            widest = std::max(
                widest, static_cast<int>(Call(SCI_TEXTWIDTH, STYLE_CALLTIP, reinterpret_cast<sptr_t>(line.c_str()))));
            at = feed + 1;
        }
        const int em = static_cast<int>(Call(SCI_TEXTWIDTH, STYLE_CALLTIP, reinterpret_cast<sptr_t>("m")));
        // Allows the same two widths of "m" for border and insets that FitCallTip takes off the
        // room.
        const int needed = widest + 2 * em;
        const int x = static_cast<int>(Call(SCI_POINTXFROMPOSITION, 0, position));
        if (x + needed > client.right) {
            const int64_t line = Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(position));
            const int64_t start = Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
            // With a right edge of 800, a tip needing 300 and a position at 600, the tip would end
            // at 900, so it starts from 500. A tip wider than the window starts from 0.
            const int leftX = std::max(0, static_cast<int>(client.right) - needed);
            const int64_t left =
                Call(SCI_POSITIONFROMPOINT, static_cast<uptr_t>(leftX), Call(SCI_POINTYFROMPOSITION, 0, position));
            // The point may lie in the margin or past other text; the clamp keeps the tip on its
            // line and no further right than asked.
            position = std::clamp<int64_t>(left, start, position);
        }
    }
    Call(SCI_CALLTIPSHOW, static_cast<uptr_t>(position), reinterpret_cast<sptr_t>(utf8.c_str()));
    g_callTipView = this;
}

// Does nothing unless this view was the last to show a tip, so one view cannot close another's.
void EditorView::CancelCallTip() {
    if (g_callTipView != this) return;
    Call(SCI_CALLTIPCANCEL);
    g_callTipView = nullptr;
}

// The view that last called ShowCallTip and has not been cancelled or forgotten since; null when
// there is none.
EditorView* CallTipView() { return g_callTipView; }

// Clears the pointer without sending the control anything, so it also works for a view whose
// window is gone. Other views' tips are left alone.
void ForgetCallTipView(const EditorView* view) {
    if (view && g_callTipView == view) g_callTipView = nullptr;
}

// The client width less all margins. It can be 0 or negative in a very narrow window, so callers
// must bound it, as FitCallTip and FitAfterLine do.
int EditorView::TextAreaWidth() {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    int margins = 0;
    int n = static_cast<int>(Call(SCI_GETMARGINS));
    for (int m = 0; m < n; ++m) margins += static_cast<int>(Call(SCI_GETMARGINWIDTHN, m));
    return (rc.right - rc.left) - margins;
}

// Shortens a text to be shown behind a line's end so that it fits the room left there, ending in
// "..."; empty when too little would remain.
std::string EditorView::FitAfterLine(int64_t line, std::string_view text) {
    std::string full(text);
    int space = static_cast<int>(Call(SCI_TEXTWIDTH, STYLE_DEFAULT, reinterpret_cast<sptr_t>(" ")));
    int x = static_cast<int>(Call(SCI_POINTXFROMPOSITION, 0, Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(line))));
    int room = TextAreaWidth() - 2 * space - x;
    int width = static_cast<int>(Call(SCI_TEXTWIDTH, 253, reinterpret_cast<sptr_t>(full.c_str())));
    if (room >= width) return full;
    if (room <= 0 || width <= 0) return {};
    // A first guess by proportion: 60 bytes taking 300 pixels, with room for 200, give 40. The
    // product is taken in 64 bits so that a long text does not overflow it.
    size_t n = static_cast<size_t>(static_cast<int64_t>(room) * static_cast<int64_t>(full.size()) / width);
    for (;;) {
        while (n > 0 && n < full.size() && (static_cast<unsigned char>(full[n]) & 0xC0) == 0x80) --n;
        // Fewer than 16 bytes are not shown at all; this also ends the loop when nothing fits.
        if (n < 16) return {};
        std::string candidate = full.substr(0, n) + "...";
        // The guess does not count the dots and takes letters as equally wide, so it is shortened
        // byte by byte, back to a character boundary each time, until the measured text fits.
        if (Call(SCI_TEXTWIDTH, 253, reinterpret_cast<sptr_t>(candidate.c_str())) > room) {
            --n;
            continue;
        }
        return candidate;
    }
}

// The line of the one selection when it starts and ends there; -1 with several selections or one
// that spans lines.
int64_t EditorView::SingleCaretLine() {
    if (Call(SCI_GETSELECTIONS) != 1) return -1;
    int64_t anchorLine = Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(Call(SCI_GETANCHOR)));
    int64_t caretLine = Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(Call(SCI_GETCURRENTPOS)));
    return anchorLine == caretLine ? caretLine : -1;
}

void EditorView::SaveViewState(ViewState& state) {
    state.valid = true;
    // Kept as a line of the document and not as a row on screen, because rows shift with folding
    // and wrapping.
    state.firstLine = Call(SCI_DOCLINEFROMVISIBLE, static_cast<uptr_t>(Call(SCI_GETFIRSTVISIBLELINE)));
    state.xOffset = static_cast<int>(Call(SCI_GETXOFFSET));
    state.selections.clear();
    // A rectangle is kept by its two corners; its parts on each line, restored one by one, would
    // come back as separate selections.
    if (Call(SCI_GETSELECTIONMODE) == SC_SEL_RECTANGLE || Call(SCI_SELECTIONISRECTANGLE)) {
        state.rectangular = true;
        state.selections.emplace_back(Call(SCI_GETRECTANGULARSELECTIONANCHOR), Call(SCI_GETRECTANGULARSELECTIONCARET));
    } else {
        state.rectangular = false;
        int n = static_cast<int>(Call(SCI_GETSELECTIONS));
        for (int i = 0; i < n; ++i)
            state.selections.emplace_back(Call(SCI_GETSELECTIONNANCHOR, i), Call(SCI_GETSELECTIONNCARET, i));
    }
    state.mainSelection = static_cast<int>(Call(SCI_GETMAINSELECTION));
    state.foldedLines.clear();
    for (int64_t line = 0;;) {
        int64_t found = Call(SCI_CONTRACTEDFOLDNEXT, static_cast<uptr_t>(line));
        if (found < 0) break;
        state.foldedLines.push_back(found);
        // The search includes the line it starts from, so without the step past `found` it would
        // find the same fold forever. The lines end up in rising order, which RestoreViewState
        // relies on.
        line = found + 1;
    }
}

// Puts back what SaveViewState kept: folds first, then selections, then the scroll position, which
// depends on the folds. A state that was not filled in sends the caret to the start.
void EditorView::RestoreViewState(const ViewState& state, bool chooseCaretX) {
    if (!state.valid) {
        Call(SCI_GOTOPOS, 0);
        return;
    }
    int64_t length = Call(SCI_GETLENGTH);
    // The text may have become shorter since the state was saved, so positions are brought into
    // its present range.
    auto clamp = [&](int64_t p) { return std::clamp<int64_t>(p, 0, length); };
    int64_t lineCount = Call(SCI_GETLINECOUNT);
    if (!state.foldedLines.empty()) {
        int64_t last = std::min(lineCount - 1, state.foldedLines.back() + 1);
        // Fold levels come from styling, so the text is styled to one line past the last saved
        // fold before any level is asked for.
        Call(SCI_COLOURISE, 0, Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(last)));
        for (int64_t line : state.foldedLines) {
            if (line < 0 || line >= lineCount) continue;
            // After an edit the line may no longer start a fold, and then it is left open.
            if (Call(SCI_GETFOLDLEVEL, static_cast<uptr_t>(line)) & SC_FOLDLEVELHEADERFLAG)
                Call(SCI_FOLDLINE, static_cast<uptr_t>(line), SC_FOLDACTION_CONTRACT);
        }
    }
    if (state.rectangular && !state.selections.empty()) {
        // From the anchor alone: set beside a caret far away, the anchor makes a rectangle of every line
        // between them for a moment, which over a large document takes seconds.
        Call(SCI_SETEMPTYSELECTION, static_cast<uptr_t>(clamp(state.selections[0].first)));
        Call(SCI_SETRECTANGULARSELECTIONANCHOR, static_cast<uptr_t>(clamp(state.selections[0].first)));
        Call(SCI_SETRECTANGULARSELECTIONCARET, static_cast<uptr_t>(clamp(state.selections[0].second)));
    } else if (!state.selections.empty()) {
        // The control takes the caret first and the anchor second, the reverse of the saved pairs.
        // This call drops earlier selections; the loop adds the others.
        Call(SCI_SETSELECTION, static_cast<uptr_t>(clamp(state.selections[0].second)), clamp(state.selections[0].first));
        for (size_t i = 1; i < state.selections.size(); ++i)
            Call(SCI_ADDSELECTION, static_cast<uptr_t>(clamp(state.selections[i].second)), clamp(state.selections[i].first));
        if (state.mainSelection >= 0 && static_cast<size_t>(state.mainSelection) < state.selections.size())
            Call(SCI_SETMAINSELECTION, static_cast<uptr_t>(state.mainSelection));
    }
    Call(SCI_SETFIRSTVISIBLELINE,
         static_cast<uptr_t>(Call(SCI_VISIBLEFROMDOCLINE, static_cast<uptr_t>(std::min(lineCount, state.firstLine)))));
    Call(SCI_SETXOFFSET, static_cast<uptr_t>(state.xOffset));
    // Makes the caret's present place the column that moving up and down aims for.
    if (chooseCaretX) Call(SCI_CHOOSECARETX);
}

// The buffer has one byte more than the text, for the NUL the control writes; resize takes it off
// again.
std::string EditorView::Text() const {
    size_t length = static_cast<size_t>(Call(SCI_GETLENGTH));
    std::string text(length + 1, '\0');
    Call(SCI_GETTEXT, length + 1, reinterpret_cast<sptr_t>(text.data()));
    text.resize(length);
    return text;
}

std::string EditorView::SelText() const {
    // Called without a buffer, the control just answers how long the selected text is.
    size_t length = static_cast<size_t>(Call(SCI_GETSELTEXT, 0, 0));
    std::string text(length + 1, '\0');
    Call(SCI_GETSELTEXT, 0, reinterpret_cast<sptr_t>(text.data()));
    text.resize(length);
    return text;
}

// The non-empty selections as start and end pairs in text order. The control lists them in its own
// order, hence the sort; a selection made backwards still has its start first.
std::vector<std::pair<int64_t, int64_t>> EditorView::SelectedSpans() const {
    std::vector<std::pair<int64_t, int64_t>> spans;
    const sptr_t count = Call(SCI_GETSELECTIONS);
    for (sptr_t i = 0; i < count; ++i) {
        const int64_t start = Call(SCI_GETSELECTIONNSTART, static_cast<uptr_t>(i));
        const int64_t end = Call(SCI_GETSELECTIONNEND, static_cast<uptr_t>(i));
        if (end > start) spans.emplace_back(start, end);
    }
    std::sort(spans.begin(), spans.end());
    return spans;
}

// Empty unless `end` is past `start`, so an `end` of -1 does not mean the end of the text here.
std::string EditorView::TextRange(int64_t start, int64_t end) const {
    if (start >= end) return {};
    std::string text(static_cast<size_t>(end - start) + 1, '\0');
    Sci_TextRangeFull range{{static_cast<Sci_Position>(start), static_cast<Sci_Position>(end)}, text.data()};
    sptr_t got = Call(SCI_GETTEXTRANGEFULL, 0, reinterpret_cast<sptr_t>(&range));
    // Cut to what the control reports as copied, which also removes the byte kept for the NUL.
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return text;
}

// The line's text without its line end.
std::string EditorView::LineText(int64_t line) const {
    return TextRange(Call(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line)),
                     Call(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(line)));
}

// Without a selection, the word around the caret counting word characters alone; empty when the
// caret touches none.
std::string EditorView::SelectionOrWord() const {
    if (!SelectionEmpty()) return SelText();
    sptr_t caret = Call(SCI_GETCURRENTPOS);
    return TextRange(Call(SCI_WORDSTARTPOSITION, static_cast<uptr_t>(caret), 1),
                     Call(SCI_WORDENDPOSITION, static_cast<uptr_t>(caret), 1));
}

// The line end for new text, from the document's mode; existing lines may end differently.
const char* EditorView::EolText() const {
    switch (Call(SCI_GETEOLMODE)) {
        case SC_EOL_CR: return "\r";
        case SC_EOL_LF: return "\n";
        default: return "\r\n";
    }
}

// `line` counts from 0, and one out of range goes to the nearest end. A folded line is opened
// before the caret goes there, and centring comes last because it works from the caret's new
// place.
void EditorView::GoToLine(int64_t line) const {
    int64_t count = Call(SCI_GETLINECOUNT);
    line = std::clamp<int64_t>(line, 0, count > 0 ? count - 1 : 0);
    Call(SCI_ENSUREVISIBLEENFORCEPOLICY, static_cast<uptr_t>(line));
    Call(SCI_GOTOLINE, static_cast<uptr_t>(line));
    Call(SCI_VERTICALCENTRECARET);
}

// Copied for the closing NUL, at which the control stops: text after a NUL inside `text` is not
// inserted.
void EditorView::ReplaceSel(std::string_view text) const {
    std::string s(text);
    Call(SCI_REPLACESEL, 0, reinterpret_cast<sptr_t>(s.c_str()));
}

// Selects and scrolls the caret into view. A negative `caret` means the end of the text, and a
// negative `anchor` an empty selection at the caret.
void EditorView::SetSel(int64_t anchor, int64_t caret) const {
    if (doc && doc->longLines) {
        // The caret put first without a scroll, so that its line is laid out as the caret's line (the
        // control keeps the caret's line's layout apart from the others').
        const int64_t length = Call(SCI_GETLENGTH);
        // Follows the control's rules for negative values, as SCI_SETSELECTION is given resolved
        // positions: with 100 bytes, anchor 0 and caret -1 select from 0 to 100.
        const int64_t to = caret < 0 ? length : std::min(caret, length);
        const int64_t from = anchor < 0 ? to : std::min(anchor, length);
        Call(SCI_SETSELECTION, static_cast<uptr_t>(to), from);
        // The views the program keeps are its own to lay out: const only as a value the callers hold.
        longline::LayOutForScroll(const_cast<EditorView&>(*this), to);
    }
    // Sent after the long-line preparation too, since this message is the one that scrolls.
    Call(SCI_SETSEL, static_cast<uptr_t>(anchor), caret);
}

// The layout must come before the scroll, which needs to know where the caret stands in its line.
void EditorView::ScrollCaret() const {
    longline::LayOutForScroll(const_cast<EditorView&>(*this), Call(SCI_GETCURRENTPOS));
    Call(SCI_SCROLLCARET);
}

// Works through the target with an explicit length, so the text may hold NULs and no selection is
// needed. The target is left on the new text, which callers using the target themselves must allow
// for.
void EditorView::ReplaceRange(int64_t start, int64_t end, std::string_view text) const {
    Call(SCI_SETTARGETRANGE, static_cast<uptr_t>(start), end);
    Call(SCI_REPLACETARGET, text.size(), reinterpret_cast<sptr_t>(text.data()));
}

// A `position` of -1 inserts at the caret. Both ways leave the control's target where a plain
// insertion would.
void EditorView::InsertText(int64_t position, std::string_view text) const {
    if (text.find('\0') == std::string_view::npos) {
        std::string s(text);
        Call(SCI_INSERTTEXT, static_cast<uptr_t>(position), reinterpret_cast<sptr_t>(s.c_str()));
        return;
    }
    // The control's insertion ends at a NUL: a text that holds one goes in through the target with its
    // length, and the target is put back where the insertion would have moved it.
    const int64_t targetStart = Call(SCI_GETTARGETSTART), targetEnd = Call(SCI_GETTARGETEND);
    const int64_t at = position < 0 ? Call(SCI_GETCURRENTPOS) : position;
    Call(SCI_SETTARGETRANGE, static_cast<uptr_t>(at), at);
    Call(SCI_REPLACETARGET, text.size(), reinterpret_cast<sptr_t>(text.data()));
    // Edges behind the insertion move by its length: 3 bytes put in at 10 turn a target of 5 to 20
    // into 5 to 23, while an edge exactly at 10 stays.
    const auto moved = [&](int64_t p) { return p > at ? p + static_cast<int64_t>(text.size()) : p; };
    Call(SCI_SETTARGETRANGE, static_cast<uptr_t>(moved(targetStart)), moved(targetEnd));
}
