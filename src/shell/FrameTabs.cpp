// How a window shows documents in tabs: showing and activating, closing, refreshing, the second
// pane, moving and cloning between the panes, and the tab bars' reports.
#include <scintilla/Scintilla.h>

#include <algorithm>

#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "panels/PanelHost.h"
#include "shell/App.h"
#include "shell/Commands.h"
#include "shell/Frame.h"

// A title set on the document wins over its path, and a document with neither gets a text such as
// "Untitled 3" from its number. A document's source then gets its turn at both texts. The deletion
// note is added after that, so it ends the tooltip whatever the source did there.
TabBar::Item Frame::MakeTabItem(Document* doc) {
    TabBar::Item item;
    if (!doc->title.empty()) {
        item.text = doc->title;
        item.tooltip = doc->path.empty() ? doc->title : doc->path;
    } else if (!doc->path.empty()) {
        item.text = FileName(doc->path);
        item.tooltip = doc->path;
    } else {
        item.text = Format(L"Untitled {0}", doc->untitledNumber);
        item.tooltip = item.text;
    }
    if (const DocumentSource* source = doc->Source()) source->DescribeTab(*doc, item.text, item.tooltip);
    if (doc->goneNoticed) item.tooltip += Tr(L"\n(deleted from disk)");
    item.modified = doc->modified;
    item.readOnly = doc->readOnly;
    return item;
}

void Frame::SetActivePaneFlags() {
    for (int i = 0; i < 2; ++i) panes[i].tabBar.SetActivePane(i == activePane);
}

// A pane out of range, such as the -1 of a tab dragged to another window, means the active pane,
// and pane 1 without a split means pane 0. The document then takes the place of an untouched
// untitled tab, or its existing tab is used, or a tab is appended. Each tab made here adds one to
// viewCount, which CloseTab reads to tell whether a document's last tab is closing.
void Frame::ShowDoc(Document* doc, bool activate, int pane, bool focus) {
    if (!doc) return;
    if (pane < 0 || pane > 1) pane = activePane;
    if (pane == 1 && !split) pane = 0;
    Pane& p = panes[pane];

    // An untouched untitled tab alone in the window gives its place to the document.
    if ((!doc->path.empty() || doc->Source()) && p.tabs.size() == 1 && pane == 0 && !split) {
        Document* old = p.tabs[0].doc;
        if (old != doc && old->IsPristine() && old->viewCount == 1) {
            p.tabs[0] = Tab{doc, ViewState{}};
            ++doc->viewCount;
            p.tabBar.SetItem(0, MakeTabItem(doc));
            // The slot holds another document than the view, so no tab counts as active until
            // ActivateTab has attached it.
            p.activeTab = -1;
            // Scripts hear of the switch, and one of them may close the document.
            const KeptDoc kept(doc);
            ActivateTab(0, 0, true);
            // The view has switched to the new document by now, so the old one can lose its only
            // tab and be released.
            --old->viewCount;
            TheApp.ReleaseDoc(old);
            // The document arrives in this window as a new one, so scripts hear of its opening here too.
            if (kept.Get() && doc->viewCount == 1) {
                EachPart([doc](WindowPart& part) { part.DocumentEvent(DocEvent::kOpened, doc); });
            }
            return;
        }
    }

    const int existing = TabIndexOf(pane, doc);
    if (existing >= 0) {
        if (activate) ActivateTab(pane, existing, focus);
        return;
    }
    p.tabs.push_back(Tab{doc, ViewState{}});
    ++doc->viewCount;
    const int last = static_cast<int>(p.tabs.size()) - 1;
    p.tabBar.Insert(last, MakeTabItem(doc));
    UpdateTabBars();
    const KeptDoc kept(doc);
    // A pane without an active tab shows nothing, so its new tab is activated even when the caller
    // did not ask for it.
    if (activate || p.activeTab < 0) {
        ActivateTab(pane, last, focus);
    } else {
        // A tab opened in the background leaves the bar's selection on the tab whose document the
        // view shows.
        p.tabBar.Select(p.activeTab);
    }
    // A count of 1 means this is the document's first tab in any window. A document without a path
    // is not announced here. The activation above ran the parts' code, hence the check that the
    // document still exists.
    if (kept.Get() && doc->viewCount == 1 && !doc->path.empty()) {
        EachPart([doc](WindowPart& part) { part.DocumentEvent(DocEvent::kOpened, doc); });
    }
}

// Makes a tab the shown one of its pane and that pane the active one. The order matters: the old
// tab's view state is saved while its document is still attached, and the new state is restored
// only once its own document is, since it describes a place in that text.
void Frame::ActivateTab(int p, int i, bool focus) {
    if (p < 0 || p > 1) return;
    Pane& pane = panes[p];
    if (i < 0 || i >= static_cast<int>(pane.tabs.size())) return;
    Document* doc = pane.tabs[i].doc;

    // The view already shows this tab, as when the user goes to the other pane. Its saved state is
    // not restored, because it is older than the live caret and scroll position; parts hear
    // ContextChanged instead of ActiveDocumentChanged.
    if (i == pane.activeTab && pane.view.doc == doc) {
        activePane = p;
        if (focus) SetFocus(pane.view.hwnd);
        SetActivePaneFlags();
        UpdateTitle();
        UpdateStatus();
        EachPart([](WindowPart& part) { part.ContextChanged(); });
        return;
    }

    // After a tab was replaced or closed, the view can still hold a document that is not the
    // current tab's; its position must not be stored with the wrong tab.
    if (Tab* current = pane.CurrentTab(); current && current->doc == pane.view.doc)
        pane.view.SaveViewState(current->state);
    pane.activeTab = i;
    pane.tabBar.Select(i);
    pane.view.Attach(doc);
    pane.view.RestoreViewState(pane.tabs[i].state);
    // Parts hear this before activePane changes, so on a switch between panes ActivePane() still
    // names the pane being left.
    EachPart([p, doc](WindowPart& part) { part.DocumentAttached(p, doc); });
    activePane = p;
    SetActivePaneFlags();
    if (focus) SetFocus(pane.view.hwnd);
    UpdateTitle();
    UpdateStatus();
    UpdateToolBar();
    if (panelHost) panelHost->ActiveDocumentChanged(doc);
    // Posted, not called, so that the check runs from the message loop after this switch is
    // complete.
    if (TheSettings.DetectChanges && !doc->path.empty()) PostMessageW(hwnd, kMsgCheckDisk, 1, 0);
    EachPart([doc](WindowPart& part) { part.ActiveDocumentChanged(doc); });
}

void Frame::ActivateDoc(Document* doc) {
    // The active pane is searched first: a document shown in both panes is activated where the
    // user already is.
    const int order[2] = {activePane, 1 - activePane};
    for (int p : order) {
        const int i = TabIndexOf(p, doc);
        if (i >= 0) {
            ActivateTab(p, i, true);
            return;
        }
    }
}

// Returns true when the tab or its document is gone, also if something else closed it meanwhile,
// and false for a bad index or when the closing was stopped. The steps are the questions, the
// notice to the parts, the removal of the tab, the care for an emptied pane, and last the drop of
// viewCount.
bool Frame::CloseTab(int p, int i, bool ask) {
    if (p < 0 || p > 1 || i < 0 || i >= static_cast<int>(panes[p].tabs.size())) return false;
    Document* d = panes[p].tabs[i].doc;
    // The questions run message loops in which the document may be closed: it is found again after each.
    const KeptDoc kept(d);
    // Parts are asked even when ask is false, but only for the document's last tab in any window.
    // If one refuses, the result is still true when the document has gone during the question.
    if (d->viewCount == 1 && !AskParts([d](WindowPart& part) { return part.MayCloseDocument(d); }))
        return !kept.Get() || !host::Alive(this);
    if (!(d = kept.Get())) return true;
    // With another tab left, the changes live on in that tab, so nothing needs asking.
    if (ask && d->modified && d->viewCount == 1) {
        const int answer = AskSave(d);
        if (answer == IDCANCEL) return false;
        if (!(d = kept.Get())) return true;
        // A save that failed or was cancelled keeps the tab, unless the document vanished on the
        // way.
        if (answer == IDYES && !SaveDoc(d)) return !kept.Get();
        if (!(d = kept.Get())) return true;
    }
    {
        // A part may close tabs itself (a review's comparison): the document is found again for each.
        const bool lastTabHere = (TabIndexOf(0, d) >= 0 ? 1 : 0) + (TabIndexOf(1, d) >= 0 ? 1 : 0) == 1;
        EachPart([&kept, lastTabHere](WindowPart& part) {
            if (Document* still = kept.Get()) part.DocumentClosed(still, lastTabHere);
        });
        if (!(d = kept.Get())) return true;
    }
    // The questions ran message loops of their own: find the tab again.
    i = TabIndexOf(p, d);
    if (i < 0) return true;
    if (!d->path.empty()) RememberClosedFile(TheApp.ClosedFiles, d->path);

    Pane& pane = panes[p];
    const bool wasActive = pane.activeTab == i;
    pane.tabs.erase(pane.tabs.begin() + i);
    pane.tabBar.Remove(i);
    // Keeps the index on the same tab: with tab 3 active, closing tab 1 makes it 2. If the active
    // tab itself closes, the index stays -1 until a neighbour is activated below.
    if (pane.activeTab > i) {
        --pane.activeTab;
    } else if (pane.activeTab == i) {
        pane.activeTab = -1;
    }

    // An emptied second pane ends the split. An emptied first pane takes over the second's tabs,
    // so pane 0 is the one that remains. A lone pane gets a new untitled document, except while
    // the window is closing.
    if (pane.tabs.empty()) {
        pane.view.Attach(nullptr);
        pane.activeTab = -1;
        if (p == 1) {
            SetSplit(false);
        } else if (split && !panes[1].tabs.empty()) {
            Pane& second = panes[1];
            if (Tab* current = second.CurrentTab(); current && current->doc == second.view.doc)
                second.view.SaveViewState(current->state);
            // The tabs change panes with their saved states, so no viewCount changes. The second
            // pane is emptied before SetSplit(false), which would otherwise move the same tabs
            // again.
            for (Tab& tab : second.tabs) {
                panes[0].tabs.push_back(tab);
                panes[0].tabBar.Insert(static_cast<int>(panes[0].tabs.size()) - 1, MakeTabItem(tab.doc));
            }
            second.tabs.clear();
            while (!second.tabBar.items.empty()) second.tabBar.Remove(0);
            second.view.Attach(nullptr);
            second.activeTab = -1;
            SetSplit(false);
            ActivateTab(0, 0, true);
        } else if (!closing) {
            ShowDoc(TheApp.NewUntitled(), true, 0, true);
        }
    } else if (wasActive) {
        // The tab that slid into the gap is activated, or the new last one: closing index 2 of
        // three tabs gives min(2, 1) = 1.
        ActivateTab(p, std::min(i, static_cast<int>(pane.tabs.size()) - 1), true);
    }

    // The count drops only after the view has let go of the document. ReleaseDoc comes after the
    // panels' notice, and nothing below uses d.
    --d->viewCount;
    if (panelHost) panelHost->DocumentClosed(d);
    TheApp.ReleaseDoc(d);
    UpdateTabBars();
    UpdateTitle();
    return true;
}

bool Frame::CloseDoc(Document* doc, bool ask) {
    // Decided before closing anything: once its last tab has closed the document is gone.
    const KeptDoc kept(doc);
    const bool inSecond = TabIndexOf(1, doc) >= 0;
    const bool inFirst = TabIndexOf(0, doc) >= 0;
    // The save question belongs to the last tab: with a tab in each pane viewCount is 2, so the
    // second pane's tab closes unasked, and the first pane's, now at 1, asks.
    if (inSecond && !CloseTab(1, TabIndexOf(1, doc), ask && doc->viewCount == 1)) return false;
    if (!(doc = kept.Get())) return true;
    if (inFirst && !CloseTab(0, TabIndexOf(0, doc), ask && doc->viewCount == 1)) return false;
    return true;
}

// Works in two passes, so that a Cancel comes before any tab has been closed. Documents answered
// with No stay modified and are closed by the second pass without another question.
bool Frame::CloseAllBut(Document* keep) {
    // Every question runs a message loop in which documents may close: each is found again after it.
    std::vector<KeptDoc> docs;
    for (Document* d : OpenDocs())
        if (d != keep) docs.emplace_back(d);
    for (const KeptDoc& kept : docs) {
        Document* d = kept.Get();
        if (!d || !HasDoc(d) || !d->modified) continue;
        const int panesShowing = (TabIndexOf(0, d) >= 0 ? 1 : 0) + (TabIndexOf(1, d) >= 0 ? 1 : 0);
        // A document that also has a tab in another window is not asked about, since it stays open
        // there: viewCount 2 against 1 pane here.
        if (d->viewCount != panesShowing) continue;
        ActivateDoc(d);
        const int answer = AskSave(d);
        if (answer == IDCANCEL) return false;
        if (!(d = kept.Get())) continue;
        if (answer == IDYES && !SaveDoc(d) && kept.Get()) return false;
    }
    for (const KeptDoc& kept : docs) {
        Document* d = kept.Get();
        if (!d) continue;
        const bool inSecond = TabIndexOf(1, d) >= 0;
        const bool inFirst = TabIndexOf(0, d) >= 0;
        if (inSecond && !CloseTab(1, TabIndexOf(1, d), false)) continue;
        // Closing the second pane's tab may have moved its tabs into the first pane.
        if (!(d = kept.Get())) continue;
        if (inFirst || (inSecond && TabIndexOf(0, d) >= 0)) CloseTab(0, TabIndexOf(0, d), false);
    }
    return true;
}

void Frame::RefreshDoc(Document* doc) {
    for (Pane& pane : panes)
        for (size_t i = 0; i < pane.tabs.size(); ++i)
            if (pane.tabs[i].doc == doc) pane.tabBar.SetItem(static_cast<int>(i), MakeTabItem(doc));
    if (doc == ActiveDoc()) {
        UpdateTitle();
        UpdateStatus();
        UpdateToolBar();
    }
    EachPart([doc](WindowPart& part) { part.DocumentEvent(DocEvent::kRefreshed, doc); });
}

// Only switches the flag and the second view on; the caller has to call Layout. The margins are
// applied again because turning the split off changes margin 0 of this view.
void Frame::TurnSplitOn() {
    split = true;
    ShowWindow(panes[1].view.hwnd, SW_SHOW);
    panes[1].view.ApplyMarginSettings(TheSettings.Layouts[mode]);
}

void Frame::SetSplit(bool on) {
    if (on == split) return;
    if (on) {
        TurnSplitOn();
    } else {
        split = false;
        Pane& first = panes[0];
        Pane& second = panes[1];
        if (Tab* current = second.CurrentTab(); current && current->doc == second.view.doc)
            second.view.SaveViewState(current->state);
        // A document in both panes keeps its first tab and loses a view; the other tabs move over
        // with their counts unchanged. Panes [a, b] and [b, c] become [a, b, c], and the viewCount
        // of b falls from 2 to 1.
        for (Tab& tab : second.tabs) {
            if (TabIndexOf(0, tab.doc) >= 0) {
                --tab.doc->viewCount;
            } else {
                first.tabs.push_back(tab);
                first.tabBar.Insert(static_cast<int>(first.tabs.size()) - 1, MakeTabItem(tab.doc));
            }
        }
        second.tabs.clear();
        while (!second.tabBar.items.empty()) second.tabBar.Remove(0);
        if (second.view.hwnd) {
            // The document let go first: the control marks every layout it holds to be made anew at a
            // change of its margins, and the layout of a long line it holds is the first view's too.
            second.view.Call(SCI_SETDOCPOINTER, 0, 0);
            if (!second.view.isMap) {
                second.view.Call(SCI_SETMARGINTYPEN, 0, SC_MARGIN_NUMBER);
                second.view.Call(SCI_SETVSCROLLBAR, 1);
            }
        }
        // The document pointer was cleared by a direct call, not by Attach, so this field must
        // follow; ActivateTab and the saving of view states compare it with the tab's document.
        second.view.doc = nullptr;
        second.activeTab = -1;
        ShowWindow(second.tabBar.hwnd, SW_HIDE);
        ShowWindow(second.view.hwnd, SW_HIDE);
        if (activePane == 1) {
            activePane = 0;
            if (first.activeTab < 0 && !first.tabs.empty()) {
                ActivateTab(0, 0, true);
            } else {
                // The first pane's document is the active one again: say so everywhere.
                UpdateTitle();
                UpdateStatus();
                if (first.view.hwnd && GetFocus() != first.view.hwnd && IsWindowVisible(hwnd)) SetFocus(first.view.hwnd);
            }
        }
        UpdateTabBars();
    }
    panes[0].tabBar.SetActivePane(activePane == 0);
    Layout();
    UpdateToolBar();
}

// A move is a clone followed by closing the original tab. The document has two tabs in between, so
// CloseTab neither asks about changes nor lets the last view go.
void Frame::MoveToOtherView(bool clone) {
    const int p = activePane, q = 1 - p;
    Tab* current = panes[p].CurrentTab();
    if (!current) return;
    Document* d = current->doc;
    // Moving the only tab of the first pane would turn into a clone below, so it is refused here
    // as well.
    if (d->Paged() && (clone || (p == 0 && panes[0].tabs.size() == 1))) {
        Notify(Tr(L"A file in large-file mode is shown in one view only."), 5000);
        return;
    }
    if (!split) {
        TurnSplitOn();
        panes[0].tabBar.SetActivePane(activePane == 0);
        Layout();
        UpdateToolBar();
    }
    const int existing = TabIndexOf(q, d);
    if (existing >= 0) {
        ActivateTab(q, existing, true);
        return;
    }
    // Moving the first pane's only tab would empty that pane, and CloseTab would then undo the
    // split at once.
    if (!clone && p == 0 && panes[0].tabs.size() == 1) clone = true;
    ViewState state;
    // Taken from the live view, because the state kept in the tab is only written when the tab is
    // left.
    panes[p].view.SaveViewState(state);
    panes[q].tabs.push_back(Tab{d, state});
    ++d->viewCount;
    panes[q].tabBar.Insert(static_cast<int>(panes[q].tabs.size()) - 1, MakeTabItem(d));
    UpdateTabBars();
    if (!clone) CloseTab(p, TabIndexOf(p, d), false);
    // Closing the second pane's last tab turns the split off and brings the tab into the first pane.
    const int target = split ? q : 0;
    const int index = TabIndexOf(target, d);
    ActivateTab(target, index >= 0 ? index : static_cast<int>(panes[target].tabs.size()) - 1, true);
    Layout();
}

void Frame::OnTabSelected(TabBar* bar, int index) { ActivateTab(bar->paneIndex, index, true); }

bool Frame::OnTabClose(TabBar* bar, int index) { return CloseTab(bar->paneIndex, index, true); }

// The target index counts after the removal: moving 0 to 2 in [a, b, c] gives [b, c, a]. The shown
// document does not change, so the active index is taken from the bar without ActivateTab.
void Frame::OnTabMoved(TabBar* bar, int from, int to) {
    auto& tabs = panes[bar->paneIndex].tabs;
    const int count = static_cast<int>(tabs.size());
    if (from < 0 || to < 0 || from >= count || to >= count) return;
    Tab tab = std::move(tabs[from]);
    tabs.erase(tabs.begin() + from);
    tabs.insert(tabs.begin() + to, std::move(tab));
    panes[bar->paneIndex].activeTab = bar->selected;
}

void Frame::OnTabMenu(TabBar* bar, int index, POINT screen) {
    // Comes before the menu is built, because IsEnabled and IsChecked take only a command id and
    // so answer for the window's current state.
    ActivateTab(bar->paneIndex, index, true);
    // Rows are groups between separators; 0 fills up the shorter rows and is skipped.
    static const int kGroups[][5] = {
        {cmd::FileClose, cmd::FileCloseOthers, cmd::FileCloseLeft, cmd::FileCloseRight, cmd::FileCloseUnchanged},
        {cmd::FileSave, cmd::FileSaveAs, cmd::FileRename, cmd::FileReload, 0},
        {cmd::EditCopyPath, cmd::EditCopyName, cmd::EditCopyDir, cmd::FileExplorer, cmd::FileTerminal},
        {cmd::ViewMoveToOther, cmd::ViewCloneToOther, cmd::WindowMoveToNewWindow, 0, 0},
        {cmd::EditReadOnly, 0, 0, 0, 0},
    };
    HMENU popup = CreatePopupMenu();
    const int groupCount = static_cast<int>(std::size(kGroups));
    for (int g = 0; g < groupCount; ++g) {
        for (int id : kGroups[g]) {
            if (id == 0 || !CommandAllowed(id, mode)) continue;
            const Command* command = FindCommand(id);
            if (!command) continue;
            UINT flags = MF_STRING;
            if (!IsEnabled(id)) flags |= MF_GRAYED;
            if (IsChecked(id)) flags |= MF_CHECKED;
            AppendMenuW(popup, flags, id, command->label);
        }
        if (g + 1 == groupCount) break;
        const int count = GetMenuItemCount(popup);
        if (count > 0) {
            // The last entry is looked at first, so a group whose commands were all left out does
            // not add a second separator in a row.
            MENUITEMINFOW info{sizeof(info)};
            info.fMask = MIIM_FTYPE;
            GetMenuItemInfoW(popup, count - 1, TRUE, &info);
            if (!(info.fType & MFT_SEPARATOR)) AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
        }
    }
    // With TPM_RETURNCMD the chosen id is returned instead of being sent as a message; 0 means the
    // menu was dismissed.
    const int chosen = TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, hwnd, nullptr);
    DestroyMenu(popup);
    if (chosen) RunCommand(chosen);
}

void Frame::OnNewTab(TabBar* bar) {
    // Set first, so that the command finds the clicked bar's pane active.
    activePane = bar->paneIndex;
    RunCommand(cmd::FileNew);
}

namespace {
WindowUnderPoint windowUnderPoint = nullptr;
}  // namespace

// Replaces the window lookup of OnTabDraggedOut; null brings WindowFromPoint back.
void SetWindowUnderPointForTests(WindowUnderPoint under) { windowUnderPoint = under; }

// Over the other pane the tab moves there, over another window of the program it goes to that one,
// and elsewhere on the screen it gets a new window of the same mode. A drop on the rest of its own
// window only leaves it activated.
void Frame::OnTabDraggedOut(TabBar* bar, int index, POINT screen) {
    const int p = bar->paneIndex;
    if (index < 0 || index >= static_cast<int>(panes[p].tabs.size())) return;
    ActivateTab(p, index, true);
    Document* d = panes[p].tabs[index].doc;
    if (split) {
        POINT client = screen;
        ScreenToClient(hwnd, &client);
        RECT other{};
        UnionRect(&other, &panes[1 - p].tabRect, &panes[1 - p].editorRect);
        if (PtInRect(&other, client)) {
            MoveToOtherView(false);
            return;
        }
    }
    HWND under = windowUnderPoint ? windowUnderPoint(screen) : WindowFromPoint(screen);
    // The window under the point may be a child such as an editor, so its top-level window is
    // compared with the frames.
    HWND root = under ? GetAncestor(under, GA_ROOT) : nullptr;
    Frame* target = nullptr;
    for (Frame* frame : TheApp.frames)
        if (frame->hwnd == root) target = frame;
    if (target == this) return;
    if (!target) {
        target = TheApp.NewFrame(mode);
        if (!target) return;
        SetWindowPos(target->hwnd, nullptr, screen.x - 60, screen.y - 20, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    }
    // The extra count keeps the document alive between leaving this window and arriving in the other.
    ++d->viewCount;
    target->ShowDoc(d, true, -1, true);
    // A document with a single tab stands at 3 here, from its tab, the extra count and the new
    // tab, so CloseTab asks nothing; the count then falls to 2 and, below, to 1.
    CloseTab(p, TabIndexOf(p, d), false);
    --d->viewCount;
    SetForegroundWindow(target->hwnd);
}
