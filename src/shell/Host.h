// What a feature sees of one editor window (Frame implements it) and of the list of windows. Features
// reach a window only through this; it includes nothing above base/ and document/.
#pragma once
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "document/EditorView.h"
#include "document/Encoding.h"

class Document;
class Panel;
class PanelHost;
class WindowPart;
struct DecodedFile;
struct Language;

// A feature's place in the registry (shell/Features.h); also the index of its part in each window.
using FeatureId = int;

// A file that WindowHost::OpenPaths could not open, and the reader's reason.
struct OpenFailure {
    std::wstring path;
    std::wstring reason;
};

class WindowHost {
public:
    // ---- The window, what it shows now, and notices ----
    virtual HWND Window() const = 0;
    virtual Document* ActiveDoc() = 0;
    virtual int ActivePane() const = 0;
    // The editor view of a pane (0 or 1); the second exists while the split is off too.
    virtual EditorView& View(int pane) = 0;
    EditorView& ActiveView() { return View(ActivePane()); }
    // A notice in the status bar's first part for that long.
    virtual void Notify(const std::wstring& text, int milliseconds) = 0;
    // The notice shown now (empty once it expired).
    virtual const std::wstring& NoticeText() const = 0;
    // Paints the status bar now (a long run on the window's thread shows its notice so).
    virtual void PaintStatusNow() = 0;

    // ---- Window state, read only ----
    virtual UiMode Mode() const = 0;
    virtual bool Split() const = 0;
    virtual bool SplitHorizontal() const = 0;
    virtual bool FullScreen() const = 0;
    virtual bool DistractionFree() const = 0;
    // The window is being closed or torn down.
    virtual bool Closing() const = 0;
    // Its close questions were all answered: it goes without asking again.
    virtual bool CloseApproved() const = 0;
    virtual int Dpi() const = 0;
    // GetTickCount64 when the window was last activated.
    virtual ULONGLONG LastActivation() const = 0;

    // ---- Panes and tabs ----
    virtual int TabCount(int pane) const = 0;
    // The document of a tab, null for an index out of range.
    virtual Document* TabDoc(int pane, int index) const = 0;
    // The active tab's index, -1 for none.
    virtual int ActiveTab(int pane) const = 0;
    // The saved view state of a tab (the active tab's is saved when the tab is left), null out of range.
    virtual ViewState* TabState(int pane, int index) = 0;
    // Where the last layout put the pane's editor and its tab bar, in client coordinates.
    virtual RECT EditorRect(int pane) const = 0;
    virtual RECT TabRect(int pane) const = 0;
    virtual bool TabBarShown(int pane) const = 0;

    // ---- The window's documents ----
    virtual bool HasDoc(const Document* doc) = 0;
    virtual int TabIndexOf(int pane, const Document* doc) = 0;
    virtual std::vector<Document*> OpenDocs() = 0;
    virtual void ShowDoc(Document* doc, bool activate, int pane, bool focus) = 0;
    virtual void ActivateDoc(Document* doc) = 0;
    virtual void ActivateTab(int pane, int index, bool focus) = 0;
    virtual bool CloseTab(int pane, int index, bool ask) = 0;
    virtual bool CloseDoc(Document* doc, bool ask) = 0;
    // Save (saveAs: Save As; copy: Save a Copy As), asking on the way; false when not saved.
    virtual bool SaveDoc(Document* doc, bool saveAs = false, bool copy = false, bool background = false) = 0;
    virtual bool SaveAll() = 0;
    virtual bool ReloadDoc(Document* doc, std::optional<Encoding> forced, bool ask) = 0;
    // Puts a file read elsewhere (a server) into the document, keeping every view in place.
    virtual void ApplyReloaded(Document* doc, DecodedFile& decoded) = 0;
    // Opens files, folders and project files; failures get error boxes unless a list takes them.
    virtual void OpenPaths(const std::vector<std::wstring>& paths, bool activate,
                           std::vector<OpenFailure>* failures = nullptr) = 0;
    virtual void SetLanguage(Document* doc, const Language* language) = 0;
    virtual void SetSplit(bool on) = 0;

    // ---- Requests ----
    virtual void Layout() = 0;
    virtual void UpdateTitle() = 0;
    virtual void UpdateStatus() = 0;
    virtual void UpdateToolBar() = 0;
    virtual void RunCommand(int id) = 0;
    virtual bool IsEnabled(int id) = 0;
    virtual bool IsChecked(int id) = 0;
    virtual void SetMode(UiMode mode) = 0;
    virtual void FocusPane(int pane) = 0;
    // The window that should have the keyboard focus when the window itself is given it.
    virtual HWND FocusTarget() = 0;
    // Whether the window may close (asks about modified documents); exiting: the whole program ends.
    virtual bool QueryClose(bool exiting) = 0;
    // A character typed into the pane's view as a macro plays it back: the typing help runs again,
    // without completion lists.
    virtual void ReplayTyped(int pane, int ch) = 0;
    // What the window works on changed by a feature's doing (the hex view shown or hidden): every part
    // hears ContextChanged.
    virtual void NoteContextChanged() = 0;

    // ---- Panels ----
    virtual PanelHost* Panels() = 0;
    // A panel of the bottom region; with show it is shown first (a Simple window becomes Advanced).
    // Without show only an existing panel, never a new one.
    virtual Panel* BottomPanel(int kind, bool show) = 0;
    // Shows or hides a panel (showing raises the mode to the kind's lowest first) and lays out.
    virtual void ShowPanel(int kind, bool show) = 0;

    // ---- Features ----
    // The feature's part in this window, or null (a feature without parts, or the window going).
    virtual WindowPart* Part(FeatureId feature) = 0;

protected:
    ~WindowHost() = default;
};

namespace host {
// Every window, in the order the windows were made.
std::vector<WindowHost*> Windows();
// Whether the window is still one of the list: asked after every modal wait, in which it may close.
bool Alive(const WindowHost* window);
// The window activated last among those not closing; with takingDocuments, among those that may take
// documents now (not disabled under a modal dialog of their own). Null when there is none.
WindowHost* Latest(bool takingDocuments = false);
// The window whose root holds this window, or null.
WindowHost* Of(HWND window);
// A new window of the mode, listed; null when it could not be made.
WindowHost* NewWindow(UiMode mode);
// Asks every window's close questions once, as closing the program does; true when all agreed.
bool AgreeToCloseAll();
// The feature's part in the window, as its own type.
template <class P>
P* PartOf(WindowHost* window, FeatureId feature) {
    return window ? static_cast<P*>(window->Part(feature)) : nullptr;
}
// Opens a file as a start of the program naming it would, preferring the window and its mode.
void OpenInWindow(WindowHost* window, const std::wstring& path);
}  // namespace host
