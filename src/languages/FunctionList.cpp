/*
 * Shows the active document's symbols as a filterable tree and moves the editor to the one the
 * user picks. Reparse refills the symbol list, from a language server's answer or from a text
 * scan. Fill turns the list into tree items through Placement, and SelectAtCaret then marks the
 * item at the caret. Each symbol item carries its index into symbols, which jumping and drawing
 * use to find the symbol again, so a changed list must be followed by Fill. Edits only mark the
 * list dirty, and Tick rescans once typing has paused.
 */
#include "languages/FunctionList.h"

#include <algorithm>

#include "base/DarkMode.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "lsp/Lsp.h"
#include "panels/Access.h"
#include "shell/Frame.h"

namespace functionlist {

namespace {
TickSource g_ticks = nullptr;
uint64_t Now() { return g_ticks ? g_ticks() : GetTickCount64(); }
}  // namespace

// Replaces the clock behind the edit debounce; passing null goes back to GetTickCount64.
void SetTickSourceForTests(TickSource source) { g_ticks = source; }

// Gives each symbol the index of its parent, kAtRoot or kHidden. Without a filter, depths 0, 1, 2,
// 1 yield root, 0, 1, 0: the fourth symbol pops the entries of depth 2 and 1 and lands under the
// first. A parent's index is always smaller than its child's, which lets Fill insert in one pass.
// With a filter, matches form a flat list at the root, since their ancestors may be hidden. The
// filter must already be lower case, because only the names are lowered here.
std::vector<int> Placement(const std::vector<Symbol>& symbols, std::wstring_view lowerFilter) {
    std::vector<int> parents(symbols.size(), kHidden);
    std::vector<std::pair<int32_t, int>> stack;  // (depth, symbol index) of the open ancestors
    for (size_t i = 0; i < symbols.size(); ++i) {
        const Symbol& symbol = symbols[i];
        if (!lowerFilter.empty() && Lower(symbol.name).find(lowerFilter) == std::wstring::npos) continue;
        while (!stack.empty() && stack.back().first >= symbol.depth) stack.pop_back();
        parents[i] = !lowerFilter.empty() || stack.empty() ? kAtRoot : stack.back().second;
        stack.emplace_back(symbol.depth, static_cast<int>(i));
    }
    return parents;
}

int BadgeOf(wchar_t kind) {
    switch (kind) {
        case L'c': return kBadgeType;
        case L'h': return kBadgeHeading;
        case L's': return kBadgeSection;
        case L'l': return kBadgeLabel;
        default: return kBadgeFunction;
    }
}

namespace {
// Falls back to the editor's text colour when the theme sets none for the role, so kNoColor never
// reaches the drawing code.
COLORREF RoleColor(const Theme& theme, StyleRole role) {
    const COLORREF fore = theme.StyleOf(role).fore;
    return fore != kNoColor ? fore : theme.EditorFore;
}
}  // namespace

COLORREF KindColor(const Theme& theme, wchar_t kind) {
    if (kind == L'c') return RoleColor(theme, StyleRole::Type);
    if (kind == L'h' || kind == L's') return RoleColor(theme, StyleRole::Heading);
    return RoleColor(theme, StyleRole::Function);
}

// The position in this vector is the image index that BadgeOf returns and Fill stores in the item,
// so the order has to agree with the kBadge constants. The colours follow KindColor, which keeps a
// badge and its text alike.
std::vector<GlyphBadge> Badges(const Theme& theme) {
    const COLORREF function = RoleColor(theme, StyleRole::Function);
    const COLORREF heading = RoleColor(theme, StyleRole::Heading);
    return {{L'\u0192', function}, {L'\u25C6', RoleColor(theme, StyleRole::Type)},
            {L'#', heading},       {L'\u00A7', heading},
            {L':', function},      {0, 0}};
}

}  // namespace functionlist

using namespace functionlist;

namespace {
// The editor of the window's active pane; null without a window.
EditorView* ActiveEditor(WindowHost* frame) {
    if (!frame) return nullptr;
    EditorView& view = frame->ActiveView();
    return view.hwnd ? &view : nullptr;
}
}  // namespace

FunctionListPanel::~FunctionListPanel() {
    // The window goes first, taking the child tree with it, so that nothing still draws from the
    // image list when it is destroyed. The tree view does not free that list itself.
    if (hwnd) DestroyWindow(hwnd);
    if (icons) ImageList_Destroy(icons);
}

bool FunctionListPanel::Create(HWND parent) {
    if (!MakeWindow(parent)) return false;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    filterEdit = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 0,
                                 0, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFilterId)), instance, nullptr);
    tree = CreateWindowExW(0, WC_TREEVIEWW, L"",
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_FULLROWSELECT | TVS_TRACKSELECT | TVS_SHOWSELALWAYS |
                               TVS_LINESATROOT | TVS_HASBUTTONS,
                           0, 0, 0, 0, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTreeId)), instance, nullptr);
    if (filterEdit) {
        // The 1 keeps the cue text visible while the empty box has the focus.
        SendMessageW(filterEdit, EM_SETCUEBANNER, 1, reinterpret_cast<LPARAM>(Tr(L"Filter symbols")));
        access::SetAccessibleName(filterEdit, Tr(L"Filter symbols"));
    }
    if (tree) {
        SendMessageW(tree, TVM_SETEXTENDEDSTYLE, TVS_EX_DOUBLEBUFFER, TVS_EX_DOUBLEBUFFER);
        access::SetAccessibleName(tree, Tr(L"Symbols"));
    }
    HFONT font = UiFont(static_cast<UINT>(Dpi()));
    for (HWND control : {filterEdit, tree})
        if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // Runs after both controls exist, because it colours the children it finds and gives the tree
    // its image list. Fill then puts in the placeholder row, as there are no symbols yet.
    ThemeChanged();
    Fill();
    return true;
}

// ---- Events ----

void FunctionListPanel::ActiveDocumentChanged(Document* doc) {
    document = doc;
    dirty = true;
    Reparse();
}

void FunctionListPanel::DocumentModified(Document* doc) {
    if (!doc || doc != document) return;
    dirty = true;
    // Each edit restarts the wait, so continuous typing keeps putting the rescan off.
    lastChange = Now();
}

void FunctionListPanel::DocumentClosed(Document* doc) {
    if (!doc || doc != document) return;
    // Cleared before Fill, which reads the document's language to choose the placeholder text. A
    // Tick still pending later finds null and leaves the list empty.
    document = nullptr;
    symbols.clear();
    Fill();
}

void FunctionListPanel::SymbolsChanged(Document* doc) {
    // Skips the debounce and rebuilds at once; news about other documents is ignored.
    if (doc && doc == document) Reparse();
}

void FunctionListPanel::Tick() {
    if (dirty && Now() - lastChange > kDebounceMs) Reparse();
}

void FunctionListPanel::ThemeChanged() {
    if (!hwnd) return;
    const Theme& theme = CurrentTheme();
    EnumChildWindows(hwnd, ThemeChildProc, theme.dark ? 1 : 0);
    if (tree) {
        SendMessageW(tree, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(theme.PanelBack));
        SendMessageW(tree, TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(theme.PanelText));
    }
    UpdateIcons(Dpi());
    InvalidateRect(hwnd, nullptr, TRUE);
}

void FunctionListPanel::DpiChanged(int dpi) {
    Panel::DpiChanged(dpi);
    UpdateIcons(dpi);
}

void FunctionListPanel::Focus() {
    if (filterEdit) SetFocus(filterEdit);
}

void FunctionListPanel::Layout(int width, int height) {
    const int dpi = Dpi();
    // Sizes are given for 96 dpi and scaled. At 144 dpi the box is 39 high with a margin of 6, so
    // the tree starts at 51. The max calls stop a very small panel from producing negative sizes.
    const int h = MulDiv(26, dpi, 96), m = MulDiv(4, dpi, 96);
    if (filterEdit) MoveWindow(filterEdit, m, m, std::max(0, width - 2 * m), h, TRUE);
    if (tree) MoveWindow(tree, 0, h + 2 * m, width, std::max(0, height - 2 * m - h), TRUE);
}

void FunctionListPanel::UpdateIcons(int dpi) {
    if (!tree) return;
    HIMAGELIST list = MakeGlyphImageList(dpi, Badges(CurrentTheme()));
    // The tree gets the new list before the old one is destroyed, so it never holds a dead handle.
    SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(list));
    if (icons) ImageList_Destroy(icons);
    icons = list;
}

// ---- The list ----

void FunctionListPanel::Reparse() {
    dirty = false;
    symbols.clear();
    if (document && !document->noStyling) {
        // Served symbols win and are taken even for a large file; only the local scan is subject
        // to the size limits. A document without styling gets neither and ends up with an empty
        // list.
        if (const std::vector<Symbol>* served = lsp::AskSymbols(document)) {
            symbols = *served;
        } else if (!document->largeFile) {
            // The length first: a document too big to scan is never copied, however often it is edited.
            int64_t length = 0;
            {
                HostLease lease(*document);
                length = lease.View().Call(SCI_GETLENGTH);
            }
            if (length < kSymbolScanLimit) symbols = ScanSymbols(document->Utf8Text(), document->language);
        }
    }
    // Fill has to come before SelectAtCaret, which looks up the handles that Fill stores in items.
    Fill();
    SelectAtCaret();
}

void FunctionListPanel::Fill() {
    if (!tree) return;
    // Redrawing is off while the tree is rebuilt, to avoid flicker and repeated painting. It must
    // be turned on again on the way out, or the tree stays frozen.
    SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
    SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    // Runs parallel to symbols; an entry stays null when the filter hides its symbol.
    items.assign(symbols.size(), nullptr);

    wchar_t typed[256] = {};
    if (filterEdit) GetWindowTextW(filterEdit, typed, 256);
    const std::wstring filter = Lower(typed);
    const std::vector<int> parents = Placement(symbols, filter);

    auto insert = [&](HTREEITEM parent, const std::wstring& text, int image, LPARAM data) {
        TVINSERTSTRUCTW insertion{};
        insertion.hParent = parent;
        insertion.hInsertAfter = TVI_LAST;
        insertion.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
        insertion.item.pszText = const_cast<wchar_t*>(text.c_str());
        insertion.item.iImage = image;
        insertion.item.iSelectedImage = image;
        insertion.item.lParam = data;
        return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insertion)));
    };
    for (size_t i = 0; i < symbols.size(); ++i) {
        if (parents[i] == kHidden) continue;
        HTREEITEM parent = parents[i] == kAtRoot ? TVI_ROOT : items[static_cast<size_t>(parents[i])];
        items[i] = insert(parent, symbols[i].name, BadgeOf(symbols[i].kind), static_cast<LPARAM>(i));
        // Done after the insertion because a node without children cannot be expanded.
        if (parent != TVI_ROOT) SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
    }
    if (symbols.empty()) {
        const bool supported = document && SymbolPatterns(document->language).Supported();
        // The data value of -1 marks a row without a symbol; JumpTo and the custom drawing both
        // reject negative indexes.
        insert(TVI_ROOT, Tr(supported ? L"(no symbols found)" : L"(not available for this language)"), kBadgeBlank, -1);
    }
    SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(tree, nullptr, TRUE);
}

void FunctionListPanel::SelectAtCaret() {
    // While the tree has the focus the user is moving through it, so the selection is left alone.
    if (!document || symbols.empty() || !tree || GetFocus() == tree) return;
    EditorView* editor = ActiveEditor(frame);
    if (!editor) return;
    const int64_t caretLine = editor->Call(SCI_LINEFROMPOSITION, static_cast<uptr_t>(editor->Call(SCI_GETCURRENTPOS)));
    HTREEITEM chosen = nullptr;
    for (size_t i = 0; i < symbols.size() && i < items.size(); ++i)
        if (symbols[i].line <= caretLine && items[i]) chosen = items[i];
    if (!chosen || chosen == reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0))) return;
    // Selecting an item sends TVN_SELCHANGED back to this panel during the call. The flag makes
    // JumpTo ignore it, otherwise following the caret would move the caret.
    selecting = true;
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(chosen));
    selecting = false;
}

// ---- Jumping and drawing ----

void FunctionListPanel::JumpTo(HTREEITEM item, bool focusEditor) {
    if (selecting || !item) return;
    TVITEMW data{};
    data.mask = TVIF_PARAM | TVIF_HANDLE;
    data.hItem = item;
    if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data))) return;
    // The sign is tested before the cast, which would turn -1 into a huge index. The upper bound
    // covers items that outlive a shortened list.
    if (data.lParam < 0 || static_cast<size_t>(data.lParam) >= symbols.size()) return;
    EditorView* editor = ActiveEditor(frame);
    if (!editor) return;
    editor->GoToLine(symbols[static_cast<size_t>(data.lParam)].line);
    if (focusEditor) SetFocus(editor->hwnd);
}

LRESULT FunctionListPanel::OnNotify(NMHDR* header) {
    if (!header || !tree || header->hwndFrom != tree) return 0;
    switch (header->code) {
        case TVN_SELCHANGEDW: {
            const auto* change = reinterpret_cast<NMTREEVIEWW*>(header);
            // TVC_UNKNOWN means the change came from code rather than mouse or keyboard. The focus
            // stays in the tree so that the arrow keys can go on stepping through symbols.
            if (change->action != TVC_UNKNOWN) JumpTo(change->itemNew.hItem, false);
            return 0;
        }
        case NM_RETURN:
            JumpTo(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)), true);
            return 0;
        case NM_CLICK: {
            // The item under the pointer is looked up because clicking the already selected one
            // changes no selection, yet should still jump. A click on empty space gives a null
            // item, which JumpTo ignores.
            TVHITTESTINFO hit{};
            GetCursorPos(&hit.pt);
            ScreenToClient(tree, &hit.pt);
            JumpTo(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))), true);
            return 0;
        }
        case NM_CUSTOMDRAW: {
            auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(header);
            // Without this answer the tree would not ask about single items, and the branch below
            // would not run.
            if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
            if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
                const LPARAM index = draw->nmcd.lItemlParam;
                if (index < 0 || static_cast<size_t>(index) >= symbols.size()) return CDRF_DODEFAULT;
                const Theme& theme = CurrentTheme();
                draw->clrText = KindColor(theme, symbols[static_cast<size_t>(index)].kind);
                draw->clrTextBk = (draw->nmcd.uItemState & CDIS_SELECTED) ? theme.Selection : theme.PanelBack;
            }
            return CDRF_DODEFAULT;
        }
        default: return 0;
    }
}

void FunctionListPanel::OnCommand(int id, int code, HWND) {
    // Typing in the filter only rebuilds the tree from the symbols already held; the document is
    // not scanned again.
    if (id == kFilterId && code == EN_CHANGE) Fill();
}
