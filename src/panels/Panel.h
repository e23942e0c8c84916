// The base of every docked panel of a window: one "OrvanePanel" child window of the window with the
// panel's own controls inside it, the operations through which the PanelHost hands the window's
// events to it, and the makers that the features owning each kind of panel give.
#pragma once
#include <windows.h>

#include <initializer_list>
#include <memory>

#include "base/Settings.h"

class Document;
class WindowHost;

// The kinds of docked panel; bit n of ModeLayout::Panels shows the panel of kind n.
enum PanelKind : int {
    kPanelFileBrowser = 0,
    kPanelProject = 1,
    kPanelFunctionList = 2,
    kPanelClips = 3,
    kPanelClipboard = 4,
    kPanelCharMap = 5,
    kPanelDocumentMap = 6,
    kPanelFindResults = 7,
    kPanelOutput = 8,
    kPanelLuaConsole = 9,
    kPanelTerminal = 10,
    kPanelServerFiles = 11,
};
constexpr int kPanelKindCount = 12;

// The region a kind docks in: 0 left (kinds 0-5 and 11), 1 right (6), 2 bottom (7-10).
int PanelRegionOf(int kind);
// The lowest mode in which a kind may be shown: Expert for the project, clips, clipboard history,
// character map and Lua console panels, Advanced for the others.
UiMode PanelLowestMode(int kind);
// The translated tab label of a kind ("Folder", "Functions" ...); empty for a number outside 0-11.
const wchar_t* PanelTabLabel(int kind);
// The translated title of a kind ("Folder Workspace", "Function List" ...); empty outside 0-11.
const wchar_t* PanelTitle(int kind);

class Panel {
public:
    HWND hwnd = nullptr;     // the "OrvanePanel" window, null until made and again once destroyed
    WindowHost* frame = nullptr;  // set by PanelHost::Get before Create

    // A panel that goes while its window still stands takes the window along, so that no message
    // reaches the object once it is gone.
    virtual ~Panel();
    virtual int Kind() const = 0;
    // The translated title; also the text of the panel window.
    virtual const wchar_t* Title() const = 0;
    // Makes the panel window (MakeWindow first) and the controls; false: the host deletes the panel.
    virtual bool Create(HWND parent) = 0;
    // The panel's tab became the visible one.
    virtual void Shown() {}
    // The window's active document changed (null: none). Only while the panel window is visible.
    virtual void ActiveDocumentChanged(Document*) {}
    // The text of the active pane's document changed. Only while visible.
    virtual void DocumentModified(Document*) {}
    // The document is going away: every pointer to it must be dropped. Every panel gets it.
    virtual void DocumentClosed(Document*) {}
    // A language server delivered new symbols for the document. Only while visible.
    virtual void SymbolsChanged(Document*) {}
    // The caret, selection, text or vertical scroll of the active editor changed. Only while visible.
    virtual void ViewUpdated() {}
    // Colours again after a theme change. Every panel gets it.
    virtual void ThemeChanged() = 0;
    // The panel window's DPI changed: the user-interface font of the DPI for every direct child that
    // has a font, then Layout.
    virtual void DpiChanged(int dpi);
    // Gives the keyboard focus to the panel's main control.
    virtual void Focus() {}
    // The window's one-second timer. Only while visible.
    virtual void Tick() {}
    // Every message of the panel window; see Panel.cpp for what the base answers.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Places the controls in a client area of that size.
    virtual void Layout(int width, int height) = 0;
    virtual LRESULT OnNotify(NMHDR*) { return 0; }
    virtual void OnCommand(int /*id*/, int /*code*/, HWND /*control*/) {}
    // Whether a key message of a window inside the panel is one of the keys the panel acts on itself
    // (F2 and F5 in a tree, Enter in a list): those reach its control before the window's shortcuts,
    // which would otherwise take them first.
    virtual bool OwnsKey(const MSG& /*msg*/) const { return false; }

    // Registers "OrvanePanel" once per process and makes the hidden panel window under the parent.
    bool MakeWindow(HWND parent);
    // The panel window's DPI (the system's while there is no window); never 0.
    int Dpi() const;
    // Layout with the current client size.
    void Relayout();
};

// Whether the message is the key-down of one of the keys, pressed without Shift, Ctrl or Alt, in the
// window given (a panel's control).
bool PlainKeyIn(const MSG& msg, HWND control, std::initializer_list<UINT> keys);

// What makes a new panel of one kind, constructed only (no window, no frame).
using PanelMaker = std::unique_ptr<Panel> (*)();
template <class P>
std::unique_ptr<Panel> NewPanel() {
    return std::make_unique<P>();
}
// The feature that owns a kind of panel gives its maker once, at start-up (Feature::Start); null takes
// it back. Numbers outside 0-11 are ignored.
void SetPanelMaker(int kind, PanelMaker maker);
// A new panel of the kind by its maker, constructed only (no window, no frame); null for a kind
// without a maker and for numbers outside 0-11.
std::unique_ptr<Panel> CreatePanel(int kind);
// Tests put their own panels in: while a factory is set, CreatePanel asks it instead (numbers outside
// 0-11 still give null). Null restores the program's own.
using PanelFactory = std::unique_ptr<Panel> (*)(int kind);
void SetPanelFactoryForTests(PanelFactory factory);

// Registers a window class of the panels once per process (found registered: left alone): the
// procedure, the program's module, the arrow cursor, no background brush and no class style.
void RegisterPanelClass(const wchar_t* name, WNDPROC procedure);

// One entry of a panel's context menu: a command id and its English label (translated when shown);
// id 0 is a separator.
struct PanelMenuItem {
    int id;
    const wchar_t* label;
};
// Shows a context menu of the entries at the screen point, owned by the window; the chosen id, 0 for none.
int TrackPanelMenu(HWND owner, POINT screen, std::initializer_list<PanelMenuItem> items);

// The brush of the panels' control-colour answers: one process-wide solid brush, made again (the old
// one deleted) whenever a different colour is asked for.
HBRUSH PanelControlBrush(COLORREF color);
