// The Function List panel (left region): a filter box above a tree of the active document's symbols,
// the language server's when it delivered any and the scanner's otherwise. The tree nests by depth
// (flat while a filter is typed), follows the caret, and a click or Enter moves the editor to the
// symbol's line. Edits re-parse once typing has paused for 800 ms.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "languages/Symbols.h"
#include "panels/Panel.h"
#include "panels/ShellIcons.h"

struct Theme;

namespace functionlist {

// Where Fill puts each symbol: the index of its parent symbol, or one of these.
constexpr int kAtRoot = -1;
constexpr int kHidden = -2;
// The placement of every symbol: without a filter nested by depth (a parent is the last earlier
// shown symbol of a smaller depth, so a missing level is skipped), with a filter (already lower-cased)
// only the names containing it, all at the root.
std::vector<int> Placement(const std::vector<Symbol>& symbols, std::wstring_view lowerFilter);

// The badge images by index: function, type, heading, section, label, blank.
enum Badge : int { kBadgeFunction = 0, kBadgeType, kBadgeHeading, kBadgeSection, kBadgeLabel, kBadgeBlank };
int BadgeOf(wchar_t kind);
std::vector<GlyphBadge> Badges(const Theme& theme);
// The text colour of a symbol of that kind: its style's foreground, else the editor's.
COLORREF KindColor(const Theme& theme, wchar_t kind);

// Re-parsing waits this long after the last edit.
constexpr uint64_t kDebounceMs = 800;
// The millisecond tick count the panel reads (GetTickCount64); tests put their own in, null restores it.
using TickSource = uint64_t (*)();
void SetTickSourceForTests(TickSource source);

}  // namespace functionlist

class FunctionListPanel final : public Panel {
public:
    static constexpr int kFilterId = 1;
    static constexpr int kTreeId = 2;

    HWND filterEdit = nullptr;
    HWND tree = nullptr;
    HIMAGELIST icons = nullptr;
    Document* document = nullptr;
    std::vector<Symbol> symbols;
    std::vector<HTREEITEM> items;  // one per symbol; null for those the filter hides
    bool dirty = false;
    bool selecting = false;
    uint64_t lastChange = 0;

    ~FunctionListPanel() override;
    int Kind() const override { return kPanelFunctionList; }
    const wchar_t* Title() const override { return PanelTitle(kPanelFunctionList); }
    bool Create(HWND parent) override;
    void ActiveDocumentChanged(Document* doc) override;
    void DocumentModified(Document* doc) override;
    void DocumentClosed(Document* doc) override;
    void SymbolsChanged(Document* doc) override;
    void ViewUpdated() override { SelectAtCaret(); }
    void ThemeChanged() override;
    void DpiChanged(int dpi) override;
    void Focus() override;
    void Tick() override;
    void Layout(int width, int height) override;
    LRESULT OnNotify(NMHDR* header) override;
    void OnCommand(int id, int code, HWND control) override;
    // The tree's Enter (go to the function).
    bool OwnsKey(const MSG& msg) const override { return PlainKeyIn(msg, tree, {VK_RETURN}); }

    // The symbols again (language server, else scanner), then Fill and SelectAtCaret.
    void Reparse();
    // The tree again from `symbols` and the filter text.
    void Fill();
    // Selects the symbol the active editor's caret is in, unless the tree has the focus.
    void SelectAtCaret();
    // The kind badges for the DPI in the current theme's colours.
    void UpdateIcons(int dpi);

private:
    void JumpTo(HTREEITEM item, bool focusEditor);
};
