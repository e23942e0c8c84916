// A top-level editor window: two panes (each a tab bar, an editor view and its tabs), the tool bar,
// the status bar, the menu bar and the panel host, and the parts the features keep in it. Features see
// it only as a WindowHost (shell/Host.h).
#pragma once
#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/Settings.h"
#include "document/EditorView.h"
#include "document/Encoding.h"
#include "shell/Features.h"
#include "shell/Host.h"
#include "shell/StatusBar.h"
#include "shell/TabBar.h"
#include "shell/ToolBar.h"

class Document;
class Panel;
class PanelHost;
struct Language;
enum PanelKind : int;
struct SCNotification;

// The window's own dynamic submenus (filled each time they open); the features' are known by the first
// id of the range that fills them.
enum class DynamicMenu : int {
    RecentFiles = 1,
    Themes = 2,
    Windows = 3,
};

// The parts of a window's status bar, by the kind number reported to Frame::OnStatusClick.
enum StatusPart : int {
    kStatusMessage = 1,
    kStatusPosition = 2,
    kStatusSelection = 3,
    kStatusLength = 4,
    kStatusLanguage = 5,
    kStatusEncoding = 6,
    kStatusLineEnding = 7,
    kStatusOvertype = 8,
    kStatusZoom = 9,
    kStatusMode = 10,
};

// The error box of a path that could not be opened ("Could not open {0}" with the reader's reason).
void ShowOpenError(HWND owner, const std::wstring& path, const std::wstring& error);

// The window's own messages.
constexpr UINT kMsgCheckDisk = WM_APP + 1;     // wParam 1: the active document only, else all
// WM_APP + 2 carries Find in Files results to the window.
constexpr UINT kMsgPanelsChanged = WM_APP + 3;

// The window's timers.
constexpr UINT_PTR kTimerNotice = 1;
constexpr UINT_PTR kTimerHighlight = 2;
constexpr UINT_PTR kTimerTick = 3;
constexpr UINT_PTR kTimerSaveSettings = 4;

class Frame final : public WindowHost, public TabBar::Listener, public StatusBar::Listener {
public:
    // One tab: a document (the tab holds one count of its viewCount) and its saved view.
    struct Tab {
        Document* doc = nullptr;
        ViewState state;
    };

    // One pane: its tab bar, its editor view and its tabs, in the bar's order.
    struct Pane {
        Pane();
        ~Pane();
        Pane(const Pane&) = delete;
        Pane& operator=(const Pane&) = delete;

        TabBar tabBar;
        EditorView view;
        std::vector<Tab> tabs;
        int activeTab = -1;
        RECT tabRect{};     // as the last layout gave it
        RECT editorRect{};  // below the tab bar and the filter bar
        bool tabBarShown = true;

        // The active tab, or null when the active index is negative or out of range.
        Tab* CurrentTab();
    };

    HWND hwnd = nullptr;
    UiMode mode = UiMode::Simple;
    Pane panes[2];
    int activePane = 0;
    bool split = false;
    bool splitHorizontal = false;
    int splitRatio = 500;  // per mille of the panes' area given to the first pane
    bool fullScreen = false;
    bool distractionFree = false;
    ULONGLONG lastActivation = 0;
    bool closing = false;
    bool closeApproved = false;
    std::unique_ptr<PanelHost> panelHost;
    ToolBar toolBar;
    StatusBar statusBar;
    HMENU menu = nullptr;
    std::unordered_map<HMENU, int> menuKinds;  // a DynamicMenu, or the first id of a feature's range
    std::wstring noticeText;
    ULONGLONG noticeExpiry = 0;
    int dragKind = 0;  // SplitterKind of the splitter being dragged
    POINT dragPoint{};
    int dragValue = 0;
    RECT paneSplitter{};
    RECT leftSplitter{};
    RECT rightSplitter{};
    RECT bottomSplitter{};
    WINDOWPLACEMENT normalPlacement{sizeof(WINDOWPLACEMENT)};
    LONG_PTR savedStyle = 0;
    int dpi = 96;
    bool inLayout = false;
    bool checkingDisk = false;
    // A check of the disk came while a question was open or the window was closing; it runs once that is
    // over.
    bool diskCheckWaiting = false;

    Frame();
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // ---- WindowHost: what the features see ----
    HWND Window() const override { return hwnd; }
    int ActivePane() const override { return activePane; }
    EditorView& View(int pane) override { return panes[pane == 1 ? 1 : 0].view; }
    const std::wstring& NoticeText() const override { return noticeText; }
    void PaintStatusNow() override;
    UiMode Mode() const override { return mode; }
    bool Split() const override { return split; }
    bool SplitHorizontal() const override { return splitHorizontal; }
    bool FullScreen() const override { return fullScreen; }
    bool DistractionFree() const override { return distractionFree; }
    bool Closing() const override { return closing; }
    bool CloseApproved() const override { return closeApproved; }
    int Dpi() const override { return dpi; }
    ULONGLONG LastActivation() const override { return lastActivation; }
    int TabCount(int pane) const override;
    Document* TabDoc(int pane, int index) const override;
    int ActiveTab(int pane) const override;
    ViewState* TabState(int pane, int index) override;
    RECT EditorRect(int pane) const override;
    RECT TabRect(int pane) const override;
    bool TabBarShown(int pane) const override;
    void ReplayTyped(int pane, int ch) override { OnCharAdded(pane, ch, true); }
    void NoteContextChanged() override;
    PanelHost* Panels() override { return panelHost.get(); }
    Panel* BottomPanel(int kind, bool show) override;
    void ShowPanel(int kind, bool show) override;
    WindowPart* Part(FeatureId feature) override;

    // ---- The features' parts in this window ----
    // Makes every registered feature's part (Frame::OnCreate).
    void AttachParts();
    // Calls the hook on every part, in registration order (each part at most once, even when a hook
    // makes or drops parts). For hooks that may ask, use AskParts.
    template <class F>
    void EachPart(F&& call) {
        for (size_t i = 0; i < parts_.size(); ++i)
            if (WindowPart* part = parts_[i].get()) call(*part);
    }
    // The same over the parts that take a hot hook.
    template <class F>
    void EachTaker(HotHook hook, F&& call) {
        for (WindowPart* part : takers_[static_cast<int>(hook)]) call(*part);
    }
    // The parts of the features of an ordered hook, in its order.
    std::vector<WindowPart*> PartsIn(Hook hook);
    // Asks every part in turn while the answers are true and the window lives: the answer, false when
    // the window went meanwhile.
    template <class F>
    bool AskParts(F&& ask) {
        for (size_t i = 0; i < parts_.size(); ++i) {
            WindowPart* part = parts_[i].get();
            if (!part) continue;
            if (!ask(*part)) return false;
            if (!host::Alive(this)) return false;
        }
        return true;
    }
    // The features' parts go (after the window's tabs were released).
    void DropParts();

    // ---- The window and its layout ----
    // Makes and shows a window of the mode; null when the window cannot be made. The caller lists it.
    static Frame* Create(UiMode mode);
    static LRESULT CALLBACK StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void OnCreate();

    Document* ActiveDoc() override;
    int TabIndexOf(int pane, const Document* doc) override;
    bool HasDoc(const Document* doc) override;
    std::vector<Document*> OpenDocs() override;
    int TabCount() const;

    void SetMode(UiMode newMode) override;
    void ApplyModeLayout();
    void ApplyTheme();
    void UpdateTabBars();
    void Layout() override;
    void LayoutPane(int pane, const RECT& area);
    void SavePlacement();

    // ---- Tabs, panes and split view ----
    TabBar::Item MakeTabItem(Document* doc);
    void ShowDoc(Document* doc, bool activate, int pane, bool focus) override;
    void ActivateTab(int pane, int index, bool focus) override;
    void ActivateDoc(Document* doc) override;
    bool CloseTab(int pane, int index, bool ask) override;
    bool CloseDoc(Document* doc, bool ask) override;
    bool CloseAllBut(Document* keep);
    void RefreshDoc(Document* doc);
    void SetSplit(bool on) override;
    void MoveToOtherView(bool clone);
    void OnTabSelected(TabBar* bar, int index);
    bool OnTabClose(TabBar* bar, int index);
    void OnTabMoved(TabBar* bar, int from, int to);
    void OnTabMenu(TabBar* bar, int index, POINT screen);
    void OnNewTab(TabBar* bar);
    void OnTabDraggedOut(TabBar* bar, int index, POINT screen);

    // ---- Title, status texts, notices and tool-bar state ----
    void UpdateTitle() override;
    void BuildStatusParts();
    void UpdateStatus() override;
    void Notify(const std::wstring& text, int milliseconds) override;
    void UpdateToolBar() override;
    void RebuildMenu();
    void SetFullScreen(bool on);
    void SetDistractionFree(bool on);
    void OnStatusClick(int kind, POINT screen);

    // ---- Window procedure, focus and timers ----
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
    void FocusPane(int pane) override;
    HWND FocusTarget() override;
    void OnTimer(UINT_PTR id);
    // The settings changed by the window's commands or its splitters are saved a moment after the last
    // change (SettingsWatch): a run of changes is one write, and a crash loses none of them. A save that
    // fails is told once in the window, until one succeeds again.
    void SettingsChanged();
    void SaveChangedSettings();

    // ---- Commands, menus, saving and editor notifications ----
    void RunCommand(int id) override;
    // The window's own File, Edit, View, Window, Tools and Help commands (the runner's last step).
    void RunOwnCommand(int id);
    void RenameDoc(Document* doc);
    // Moves the document's file to the recycle bin (asking, and asking about unsaved changes) and
    // closes its tabs.
    void RecycleDoc(Document* doc);
    void OpenFileAtCursor();
    void SortTabs(bool byPath);
    void MoveTabToNewWindow();
    void MergeAllWindows();
    // Open Folder as Workspace: asks for a folder (starting at the document's) and opens it.
    void OpenFolderDialog();
    // View > Font: the editor font and size from the font dialog, applied to every window.
    void ChooseEditorFont();
    bool IsChecked(int id) override;
    bool IsEnabled(int id) override;
    void OnInitMenuPopup(HMENU popup);
    void ShowModeMenu(POINT screen);
    void ShowEncodingMenu(POINT screen);
    // IDYES, IDNO or IDCANCEL.
    int AskSave(Document* doc);
    // Saves the document (Save; with saveAs Save As; with copy Save a Copy As), asking on the way;
    // background lets a remote save run on. False when it was not saved.
    bool SaveDoc(Document* doc, bool saveAs = false, bool copy = false, bool background = false) override;
    // Saves every modified document of the window, each tried whatever became of the others, and names
    // those that could not be saved; false when one was not saved.
    bool SaveAll() override;
    // Whether the window may close (asks about modified documents); exiting: the whole program ends.
    bool QueryClose(bool exiting) override;
    // Whether another window asks about the document, or keeps it open, when this one closes.
    bool ShownElsewhere(Document* doc, bool exiting);
    int PaneOfView(HWND view);
    void OnEditorNotify(int pane, SCNotification* notification);
    // Editing help for a character typed into the pane's view (indentation, closing brackets,
    // quotes and tags, completion). What the help changes is not recorded in a macro: the typed
    // character, played back, calls it again (replayed: without completion lists).
    void OnCharAdded(int pane, int ch, bool replayed = false);
    // After the pane's caret, text or scroll changed (updated: SC_UPDATE_* flags).
    void OnCaretOrScroll(int pane, int updated);
    void OnViewUpdated(int pane, int updated);
    void OnTextModified(int pane, const SCNotification& notification);
    void CheckDisk(Document* only);
    // Reads the document's file again (with the encoding when given), keeping every view in place;
    // with ask, unsaved changes are asked about first.
    bool ReloadDoc(Document* doc, std::optional<Encoding> forced, bool ask) override;
    // Runs the change (a reload of the document's text); when it reports success, every view of
    // every window that shows the document gets its caret, selection, scroll position and folds back.
    bool KeepViews(Document* doc, const std::function<bool()>& change);
    // Puts a file read elsewhere (a server) into the document, keeping every view in place.
    void ApplyReloaded(Document* doc, DecodedFile& decoded) override;
    void OnDropFiles(HDROP drop);
    void ShowEditorMenu(HWND window, POINT screen);

    // ---- Opening files, drops and encodings ----
    void OpenDialog();
    // Opens files (an open document is activated or shown here), shows dropped folders in the folder
    // workspace and opens project files. Each failure gets its own error box, unless a list for the
    // failures is given: then they are put there for the caller to report.
    void OpenPaths(const std::vector<std::wstring>& paths, bool activate, std::vector<OpenFailure>* failures = nullptr) override;
    void SetLanguage(Document* doc, const Language* language) override;
    // reopen: reads the file again in the encoding; else converts (the encoding applies at the next save).
    void ReopenWithEncoding(Document* doc, Encoding encoding, bool reopen);
    // Line-ending mode 0 CR LF, 1 CR, 2 LF.
    void SetEol(Document* doc, int eolMode);
    // Shows or hides a panel; showing raises the mode to the kind's lowest first. Lays the window out.
    void ShowPanel(PanelKind kind, bool show);
    // A panel of the bottom region; with show it is shown first when it is not (a Simple window
    // becomes Advanced). Without show only an existing panel is returned, never a new one.
    Panel* GetBottomPanel(PanelKind kind, bool show);

private:
    // TabBar::Listener
    void Selected(TabBar* bar, int index) override { OnTabSelected(bar, index); }
    bool CloseRequested(TabBar* bar, int index) override { return OnTabClose(bar, index); }
    void Moved(TabBar* bar, int from, int to) override { OnTabMoved(bar, from, to); }
    void ContextMenu(TabBar* bar, int index, POINT screen) override { OnTabMenu(bar, index, screen); }
    void NewTab(TabBar* bar) override { OnNewTab(bar); }
    void DraggedOut(TabBar* bar, int index, POINT screen) override { OnTabDraggedOut(bar, index, screen); }
    // StatusBar::Listener
    void Clicked(int kind, POINT screen) override { OnStatusClick(kind, screen); }

    std::vector<std::unique_ptr<WindowPart>> parts_;  // by FeatureId
    std::vector<WindowPart*> takers_[static_cast<int>(HotHook::kCount)];

    // The first part's answer to whether the command is enabled; none when no part knows it.
    std::optional<bool> PartsEnabled(int id);

    void SetActivePaneFlags();
    void TurnSplitOn();
    void OnDestroy();
    void OnClose();
    void OnPaint();

public:
    // The window's own background and splitters, drawn into a DC the size of the client area.
    void PaintBackground(HDC dc, const RECT& client);
    void OnSplitterMouse(UINT message, LPARAM lParam);
};

// The settings that the window's commands change: each mode's view switches and panel sizes, the theme,
// the editor font, always on top, the opacity and the mode used last. When the scope ends with one of
// them changed, the window (or, when it went meanwhile, the latest one) saves the settings a moment
// later (Frame::SettingsChanged).
class SettingsWatch {
public:
    explicit SettingsWatch(Frame* frame);
    ~SettingsWatch();
    SettingsWatch(const SettingsWatch&) = delete;
    SettingsWatch& operator=(const SettingsWatch&) = delete;

    struct Marks {
        std::array<ModeLayout, kModeCount> layouts;
        std::wstring theme;
        std::wstring fontFace;
        int fontSize = 0;
        bool alwaysOnTop = false;
        int opacity = 0;
        int lastMode = 0;
        bool operator==(const Marks&) const = default;
    };

private:
    Frame* frame_;
    Marks before_;
};

// Tests: how long after the last change the settings are saved; 0 restores a second.
void SetSettingsSaveDelayForTests(UINT milliseconds);

// True for "0"-"9", "A"-"Z", "_", "a"-"z" and every code of 128 or more.
bool IsWordChar(unsigned ch);

// The folder the open dialog starts in for the active document's path: the drive root keeps its
// backslash, any other folder has none; empty for an empty path or a path without a folder.
std::wstring OpenDialogFolder(std::wstring_view docPath);

// Asks before bytes that could not be decoded are written back; true: go on and save.
bool ConfirmInvalidBytes(HWND owner, Document* doc);
// Whether encoding the text would replace some character (checked in pieces of the given size,
// stopping at the first loss). Always false for the Unicode encodings.
bool TextLosesCharacters(std::string_view utf8, Encoding encoding, size_t piece = size_t{1} << 24);

// A test seam for the save question of closing: when set, it answers in place of the message box.
using SaveQuestion = int (*)(Frame* frame, Document* doc);
void SetSaveQuestionForTests(SaveQuestion question);

// A test seam for the window a tab is dropped on: when set, it answers in place of WindowFromPoint,
// so a test does not race other programs' windows on a shared display. Null restores the system's.
using WindowUnderPoint = HWND (*)(POINT screen);
void SetWindowUnderPointForTests(WindowUnderPoint under);
