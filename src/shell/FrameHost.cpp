// The list of windows as features see it, and the window's side of WindowHost (Frame implements it here,
// apart from Host.h, so the contract itself includes nothing of the shell).
#include "shell/Host.h"

#include "base/Settings.h"
#include "panels/PanelHost.h"
#include "shell/App.h"
#include "shell/Features.h"
#include "shell/Frame.h"

namespace {

// Compares addresses only and never reads through `window`, so a pointer kept after its window has
// gone can still be looked up; it just finds nothing.
Frame* FrameOf(const WindowHost* window) {
    for (Frame* frame : TheApp.frames)
        if (static_cast<const WindowHost*>(frame) == window) return frame;
    return nullptr;
}

}  // namespace

namespace host {

std::vector<WindowHost*> Windows() { return {TheApp.frames.begin(), TheApp.frames.end()}; }

bool Alive(const WindowHost* window) { return window && FrameOf(window) != nullptr; }

WindowHost* Latest(bool takingDocuments) { return TheApp.LatestFrame(takingDocuments); }

// GA_ROOT climbs the parent chain, so any child control leads to its window. It doesn't follow
// owners: an owned top-level dialog is its own root and gives null.
WindowHost* Of(HWND window) {
    HWND root = window ? GetAncestor(window, GA_ROOT) : nullptr;
    if (!root) return nullptr;
    for (Frame* frame : TheApp.frames)
        if (frame->hwnd == root) return frame;
    return nullptr;
}

WindowHost* NewWindow(UiMode mode) { return TheApp.NewFrame(mode); }

// Stops at the first refusal, leaving later windows unasked. The session is saved before any
// question.
bool AgreeToCloseAll() {
    TheApp.closingAll = true;
    if (TheSettings.RestoreSession) TheApp.SaveSession();
    // Loops over a copy, because answering a question may add or remove windows. HasFrame is
    // checked before each pointer is used.
    for (Frame* each : std::vector<Frame*>(TheApp.frames)) {
        if (!TheApp.HasFrame(each) || each->closing) continue;
        const bool agreed =
            each->AskParts([](WindowPart& part) { return part.MayClose(false); }) && each->QueryClose(true);
        if (!agreed) {
            TheApp.CancelClose();
            return false;
        }
        // The questions may have removed this window, so it's looked up again before the write.
        if (TheApp.HasFrame(each)) each->closeApproved = true;
    }
    return true;
}

// `window` must be a live window: its mode is read before FrameOf looks it up.
void OpenInWindow(WindowHost* window, const std::wstring& path) {
    LaunchArgs args;
    OpenRequest request;
    request.path = path;
    args.requests.push_back(request);
    args.mode = static_cast<int>(window->Mode());
    args.modeGiven = true;
    TheApp.Open(args, FrameOf(window));
}

}  // namespace host

// ---- A window's side ----

int Frame::TabCount(int pane) const {
    return pane == 0 || pane == 1 ? static_cast<int>(panes[pane].tabs.size()) : 0;
}

// Out-of-range indexes give null, so the -1 of ActiveTab can be passed straight in.
Document* Frame::TabDoc(int pane, int index) const {
    if (pane != 0 && pane != 1) return nullptr;
    const auto& tabs = panes[pane].tabs;
    return index >= 0 && index < static_cast<int>(tabs.size()) ? tabs[index].doc : nullptr;
}

int Frame::ActiveTab(int pane) const { return pane == 0 || pane == 1 ? panes[pane].activeTab : -1; }

// The pointer leads into the tab list itself; don't keep it while tabs are added or removed.
ViewState* Frame::TabState(int pane, int index) {
    if (pane != 0 && pane != 1) return nullptr;
    auto& tabs = panes[pane].tabs;
    return index >= 0 && index < static_cast<int>(tabs.size()) ? &tabs[index].state : nullptr;
}

RECT Frame::EditorRect(int pane) const { return pane == 0 || pane == 1 ? panes[pane].editorRect : RECT{}; }

RECT Frame::TabRect(int pane) const { return pane == 0 || pane == 1 ? panes[pane].tabRect : RECT{}; }

bool Frame::TabBarShown(int pane) const { return (pane == 0 || pane == 1) && panes[pane].tabBarShown; }

Panel* Frame::BottomPanel(int kind, bool show) { return GetBottomPanel(static_cast<PanelKind>(kind), show); }

// The cast selects the PanelKind overload; with a plain int this would call itself without end.
void Frame::ShowPanel(int kind, bool show) { ShowPanel(static_cast<PanelKind>(kind), show); }

void Frame::NoteContextChanged() {
    EachPart([](WindowPart& part) { part.ContextChanged(); });
}

// UpdateWindow paints pending changes at once, without waiting for the message loop.
void Frame::PaintStatusNow() {
    if (statusBar.hwnd) UpdateWindow(statusBar.hwnd);
}

WindowPart* Frame::Part(FeatureId feature) {
    return feature >= 0 && feature < static_cast<FeatureId>(parts_.size()) ? parts_[feature].get() : nullptr;
}

// The slots are sized before attaching, so a part that looks up a later one during Attach gets
// null. Takes is asked only here; a later change of answer has no effect. Takers are listed by
// feature id, which decides who sees an editor notification first, and so who can end it for the
// rest.
void Frame::AttachParts() {
    FeatureRegistry& registry = Features();
    parts_.clear();
    parts_.resize(registry.Size());
    for (Feature* feature : registry.All()) parts_[feature->id] = feature->Attach(*this);
    for (auto& list : takers_) list.clear();
    for (auto& part : parts_) {
        if (!part) continue;
        for (int hook = 0; hook < static_cast<int>(HotHook::kCount); ++hook)
            if (part->Takes(static_cast<HotHook>(hook))) takers_[hook].push_back(part.get());
    }
}

// Keeps the registry's order for the hook and leaves out features that have no part here.
std::vector<WindowPart*> Frame::PartsIn(Hook hook) {
    std::vector<WindowPart*> parts;
    for (Feature* feature : Features().In(hook))
        if (WindowPart* part = Part(feature->id)) parts.push_back(part);
    return parts;
}

void Frame::DropParts() {
    // These lists hold bare pointers to the parts, so they're emptied before the parts are
    // destroyed.
    for (auto& list : takers_) list.clear();
    // Each part goes in reverse order, so a part may still find those registered before it.
    while (!parts_.empty()) parts_.pop_back();
}
