// The features as the shell knows them. Each joins the registry once, at start-up, in RegisterFeatures
// (src/app/Features.cpp): a Feature says what it adds to every window and to the program, and attaches a
// WindowPart, its state and hooks in one window, to each window as the window is made.
#pragma once
#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "shell/Host.h"

struct SCNotification;

// A menu being built, as a feature adds to it: the menu bar's builder or the editor's context menu.
class MenuSink {
public:
    virtual UiMode Mode() const = 0;
    // A submenu that the items up to the matching Pop go into; an empty one is dropped.
    virtual void Push(const std::wstring& title) = 0;
    virtual void Pop() = 0;
    // The item of a command row, when the mode offers it (with its checked and enabled state where the
    // menu shows them).
    virtual void Add(int id) = 0;
    // A separator, put in only when an item follows.
    virtual void Separator() = 0;
    // A submenu filled each time it opens, by the id range whose first id this is (Contributions::ranges).
    virtual void AddDynamic(const std::wstring& title, int rangeFirst) = 0;
    // An item with a text of its own, not a command row's label; id 0 is a greyed line that runs nothing.
    virtual void AddText(int id, const std::wstring& text) = 0;
    // The items that follow go on top of the menu, above the window's own, with a separator under them.
    virtual void Top() = 0;

protected:
    ~MenuSink() = default;
};

// The bands a window's layout offers, in the order it lays them out.
enum class Band {
    kAboveRegions,  // the whole width, above the panel regions (the update bar)
    kAbovePanes,    // the panes' area, above both panes (the review bar, the preview beside the panes)
    kPaneTop,       // one pane, under its tab bar (the filter bar)
    kPaneRight,     // one pane, at the right of its editor (the large-file scroll bar)
};

// Something that happened to a document of the window: it arrived in the window, was saved, was read
// again, got another language, or its name, path or modified or read-only state changed.
// kSaving: a view of the window shows it and it is about to be written to its file (not a copy).
enum class DocEvent { kOpened, kSaved, kReloaded, kLanguageSet, kRefreshed, kSaving };

// The hooks called on every editor event; a window loops only over the parts that take them.
enum class HotHook : int { kViewUpdated, kActiveViewUpdated, kDocumentModified, kEditorNotified, kMessage, kCount };

// A feature's state and hooks in one window, made in the window's creation in registration order and
// destroyed after the window's tabs are released. Every hook's default does nothing and answers "not
// mine": false, nullopt, null, an empty text (MayClose and MayCloseDocument: true).
class WindowPart {
public:
    virtual ~WindowPart() = default;

    // ---- The window's life ----
    // The window is being destroyed; its tabs are still there (Hook::kClosing order).
    virtual void WindowClosing() {}
    // Whether the window may close (merging: its documents move to another window). May ask: the shell
    // looks whether the window is still alive after each part.
    virtual bool MayClose(bool merging) { return true; }
    // Whether the document's last tab in this window may close, before the save question. May ask.
    virtual bool MayCloseDocument(Document* doc) { return true; }
    // A tab of the document is closing, after the save question; lastTabHere: no other pane shows it.
    virtual void DocumentClosed(Document* doc, bool lastTabHere) {}
    // Simple mode keeps the split view while this is true (a review shows both sides).
    virtual bool KeepsSplit() { return false; }

    // ---- Documents and views ----
    // A pane's view shows the document now: before the title and the status bar are updated.
    virtual void DocumentAttached(int pane, Document* doc) {}
    // The window's active document changed (a tab was activated, or the other pane took the focus):
    // after the title, the status bar and the panels.
    virtual void ActiveDocumentChanged(Document* doc) {}
    virtual void DocumentEvent(DocEvent event, Document* doc) {}
    // What the window works on may have changed: its mode, the split, the hex view, a rename, a save,
    // its activation.
    virtual void ContextChanged() {}
    // Text was inserted into or deleted from the pane's document.
    virtual void DocumentModified(int pane, Document* doc, const SCNotification& notification) {}
    // A pane's caret, selection, text or scrolling changed (SC_UPDATE_* flags): each pane, before the
    // status bar.
    virtual void ViewUpdated(int pane, int updated) {}
    // The same for the active pane, after the status bar.
    virtual void ActiveViewUpdated(int updated) {}
    // The active view rested after a change (the short highlight timer).
    virtual void ViewSettled() {}
    // The views moved or were zoomed: after a layout, and after a zoom of the active view.
    virtual void ViewsMoved() {}
    // A character typed into the view; true: the character is taken care of, no word completion.
    virtual bool CharAdded(EditorView& view, unsigned ch) { return false; }
    // Any notification of a pane's editor, after the window's own handling; true: nothing further.
    virtual bool EditorNotified(int pane, const SCNotification& notification) { return false; }
    // A followed document's file grew; true: the part appended the new text, no reload.
    virtual bool FollowedFileGrew(Document* doc) { return false; }
    // The views took the mode's editor and margin settings again (a mode, a view switch, preferences).
    virtual void ViewSettingsApplied() {}

    // ---- Commands ----
    virtual bool Run(int id) { return false; }
    virtual std::optional<bool> Enabled(int id) { return std::nullopt; }
    virtual std::optional<bool> Checked(int id) { return std::nullopt; }
    // Asked before Enabled: true refuses the command whatever else would say (large-file mode).
    virtual bool Blocks(int id) { return false; }

    // ---- Layout ----
    // Takes the room of its bars out of the area of a band (pane -1 for the window's bands).
    virtual void TakeRoom(Band band, int pane, RECT& area) {}
    // After the panes were placed: windows of its own over or beside them.
    virtual void Placed() {}

    // ---- Status bar, menus, focus, theme, time, messages ----
    // Replaces or extends the position and length texts of the status bar.
    virtual void StatusTexts(std::wstring& position, std::wstring& length) {}
    // The text of a status part of its own (StatusPartRow::kind).
    virtual std::wstring StatusText(int kind) { return {}; }
    // A click on a status part of its own; true when it took it.
    virtual bool StatusClicked(int kind, POINT screen) { return false; }
    // Items of its own in the editor's context menu.
    virtual void EditorMenu(EditorView& view, MenuSink& menu) {}
    // The window that should have the focus instead of the editor, or null (Hook::kFocus order).
    virtual HWND FocusTarget() { return nullptr; }
    virtual void ThemeChanged() {}
    virtual void SettingsChanged() {}
    // The window's one-second timer.
    virtual void Tick() {}
    // A message of the window before its own handling; true: result is the answer.
    virtual bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) { return false; }

    // Whether the part's class overrides a hot hook (set by MakePart).
    bool Takes(HotHook hook) const { return (hotHooks_ >> static_cast<int>(hook)) & 1u; }

private:
    template <class P, class... Args>
    friend std::unique_ptr<WindowPart> MakePart(Args&&... args);
    uint32_t hotHooks_ = 0;
};

// Makes a window part and records which of the hot hooks its class overrides.
template <class P, class... Args>
std::unique_ptr<WindowPart> MakePart(Args&&... args) {
    static_assert(std::is_base_of_v<WindowPart, P>);
    auto part = std::make_unique<P>(std::forward<Args>(args)...);
    uint32_t hooks = 0;
    auto mark = [&hooks](bool overridden, HotHook hook) {
        if (overridden) hooks |= 1u << static_cast<int>(hook);
    };
    mark(!std::is_same_v<decltype(&P::ViewUpdated), decltype(&WindowPart::ViewUpdated)>, HotHook::kViewUpdated);
    mark(!std::is_same_v<decltype(&P::ActiveViewUpdated), decltype(&WindowPart::ActiveViewUpdated)>,
         HotHook::kActiveViewUpdated);
    mark(!std::is_same_v<decltype(&P::DocumentModified), decltype(&WindowPart::DocumentModified)>,
         HotHook::kDocumentModified);
    mark(!std::is_same_v<decltype(&P::EditorNotified), decltype(&WindowPart::EditorNotified)>,
         HotHook::kEditorNotified);
    mark(!std::is_same_v<decltype(&P::Message), decltype(&WindowPart::Message)>, HotHook::kMessage);
    part->hotHooks_ = hooks;
    return part;
}

// The menu kit of features that fill menus themselves.
// Appends the command's item when the mode allows it; with radio the item has the radio-check style.
void AppendCommandItem(HMENU menu, int id, UiMode mode, bool radio);
// Appends a list of items with ids first, first + 1 ... (none past last), "&" doubled when escape is
// set, or the greyed text none when the list is empty.
void AppendMenuList(HMENU menu, const std::vector<std::wstring>& items, int first, int last, bool escape,
                    const wchar_t* none);

// Generated command ids without a row of the command table, with the lowest mode that offers them.
struct IdRange {
    int first = 0, last = 0;  // inclusive
    UiMode lowest = UiMode::Simple;
    void (*run)(WindowHost& window, int index) = nullptr;  // index: id - first
    void (*fill)(WindowHost& window, HMENU menu) = nullptr;  // the dynamic submenu, each time it opens
};

// Part of the menu bar, built at a named place of the shell's skeleton; builders of one anchor run in
// order of their order numbers.
struct MenuPlace {
    const char* anchor = "";
    int order = 0;
    void (*build)(MenuSink& menu) = nullptr;
};

// A part of the status bar of its own, placed among the shell's by its order number.
struct StatusPartRow {
    int kind = 0;
    int order = 0;
    int minWidth = 0;  // at 96 dpi
    bool allModes = false;
    bool clickable = false;
    const wchar_t* tooltip = nullptr;
};

// A kind of path that a feature opens itself instead of as a document (a folder, a project file).
struct PathOpenerRow {
    bool (*takes)(const std::wstring& path) = nullptr;
    UiMode lowest = UiMode::Simple;  // a window below this mode leaves such a path alone
    UiMode window = UiMode::Simple;  // the lowest mode of the window that a start's command line opens it in
    void (*open)(WindowHost& window, const std::wstring& path) = nullptr;  // may ask
};

// A key of each window's section in the session file that a feature writes and reads back.
struct SessionFieldRow {
    const wchar_t* key = L"";
    std::wstring (*save)(WindowHost& window) = nullptr;  // the value; empty: the key is not written
    // Brings the value back, after the window's tabs; false when the file it names is gone. May ask.
    bool (*restore)(WindowHost& window, const std::wstring& value) = nullptr;
};

// What a feature adds to the program's tables once, at registration.
struct Contributions {
    std::vector<IdRange> ranges;
    std::vector<MenuPlace> menus;
    std::vector<StatusPartRow> statusParts;
    // Asked in registration order before a path is opened as a document.
    std::vector<PathOpenerRow> openers;
    // Per-window session keys, written and restored in registration order.
    std::vector<SessionFieldRow> sessionFields;
};

class Feature {
public:
    virtual ~Feature() = default;
    // Its name, as the command order names it ("terminal", "lsp" ...).
    virtual const char* Name() const = 0;
    virtual void Contribute(Contributions& contributions) {}
    // Its part in a new window, or null when it keeps nothing per window.
    virtual std::unique_ptr<WindowPart> Attach(WindowHost& window) { return nullptr; }

    // ---- The program's life ----
    // Once, at start-up, before the languages are loaded and the first window is made.
    virtual void Start() {}
    // The first window in Expert mode (scripts, the clipboard listener).
    virtual void ExpertStarted() {}
    // The program ends, after the message loop (Hook::kShutdown order).
    virtual void Shutdown() {}
    // The last window closes (after its parts heard WindowClosing).
    virtual void LastWindowClosed() {}
    // The editor's first window is up and its message loop starts next (the editor only: programs that
    // test windows make them without it).
    virtual void LoopStarting() {}

    // ---- Program-wide events ----
    // A document that may not be on screen was changed.
    virtual void DocumentEdited(Document* doc) {}
    // Text went to the clipboard (Orvane's own copy, or another program's when it is captured).
    virtual void ClipboardCopied(const std::wstring& text) {}
    // A message of the message loop before the accelerators (Hook::kKeys order); true: used up.
    virtual bool PreTranslate(MSG& message) { return false; }
    // A command at the macro-step boundary, on the window's active view; true: CommandStepEnded follows.
    virtual bool CommandStep(WindowHost& window, int id, EditorView& view) { return false; }
    // The command of the latest CommandStep that answered true has run (its window may be gone).
    virtual void CommandStepEnded() {}
    // Text after the document's name in every window's title (the macro recorder's " [Recording]").
    virtual std::wstring TitleSuffix() { return {}; }
    // Around the window's own help for a typed character (starts: true, then false): no typing of the user's.
    virtual void TypingHelp(bool starts) {}

    // Its place in the registry, set by FeatureRegistry::Add.
    FeatureId id = -1;
};

// The hooks whose order differs from the registration order; each is written out whole by one
// FeatureRegistry::Order call.
enum class Hook : int { kKeys, kFocus, kAbovePanes, kEditorMenu, kClosing, kShutdown, kCount };

class FeatureRegistry {
public:
    FeatureRegistry();
    ~FeatureRegistry();
    FeatureRegistry(const FeatureRegistry&) = delete;
    FeatureRegistry& operator=(const FeatureRegistry&) = delete;

    // Adds a feature (its Contribute runs now) and returns its id. Commands are offered to the features
    // in the order they were added.
    FeatureId Add(std::unique_ptr<Feature> feature);
    // The features added after this point run their commands after the shell records a macro step.
    void MacroStepBoundary();
    // Whether the feature's commands run after the macro step (it was added after the boundary).
    bool BelowBoundary(FeatureId feature) const;
    // The whole order of a hook; a feature left out does not take part in that hook.
    void Order(Hook hook, std::initializer_list<FeatureId> order);

    // Every feature, in registration order.
    std::span<Feature* const> All() const { return features_; }
    // The features of an ordered hook in its order (registration order when none was given).
    std::span<Feature* const> In(Hook hook) const;
    Feature* At(FeatureId feature) const;
    Feature* Find(std::string_view name) const;
    size_t Size() const { return features_.size(); }
    bool Empty() const { return features_.empty(); }
    const Contributions& Contributed() const { return contributions_; }

private:
    std::vector<std::unique_ptr<Feature>> owned_;
    std::vector<Feature*> features_;
    std::vector<Feature*> orders_[static_cast<int>(Hook::kCount)];
    bool ordered_[static_cast<int>(Hook::kCount)] = {};
    FeatureId boundary_ = -1;
    Contributions contributions_;
};

// The program's registry.
FeatureRegistry& Features();
// Puts another registry in place of the program's (a test's own), returning the one it replaced; null
// puts the program's back.
FeatureRegistry* SwapFeaturesForTests(FeatureRegistry* registry);

// Registers every feature, in their order (src/app/Features.cpp). Called once by every program that
// makes windows, before the first window; then StartFeatures, before the languages are loaded.
void RegisterFeatures(FeatureRegistry& registry);
// Every registered feature's Start, in registration order, once.
void StartFeatures();
// Every feature's Shutdown, in Hook::kShutdown order, once, after the message loop.
void ShutDownFeatures();
// Every feature's LoopStarting, in registration order, once: the editor's entry, before its message loop.
void BeforeMessageLoop();
// The first contributed opener that takes the path, in registration order; null: it is a document's.
const PathOpenerRow* PathOpenerFor(const std::wstring& path);

// The part of the named feature in a window that is still listed, as its own type; null when the window
// went (or is not listed yet), the feature is not in the registry (a test's own), or its part is not a P.
template <class P>
P* PartNamed(WindowHost* window, std::string_view feature) {
    if (!host::Alive(window)) return nullptr;
    const Feature* found = Features().Find(feature);
    return found ? dynamic_cast<P*>(window->Part(found->id)) : nullptr;
}
