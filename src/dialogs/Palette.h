// The command palette: a popup over the top of a window with an edit box and a list. What is typed
// picks a mode by its first character (":" a line, "@" a symbol of the document, "#" an open tab,
// anything else a command, language, theme or recent file) and filters that mode's items; Enter or a
// double-click runs the selected one. One palette serves the whole process; the window that showed it
// last owns it, and its commands run there.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class WindowHost;
class Document;
struct Command;

// Shows the palette over the window with the text typed in: "@" starts it in symbol mode, an empty
// text in command mode.
void ShowPalette(WindowHost* frame, const std::wstring& initialText);

// Tells the palette that a window is going away: it forgets the window as its owner and every item
// that points at it.
void PaletteFrameClosed(WindowHost* frame);

// The category word shown before a command: the translated word of its group ("File", "Encode" for
// Code ...), or the group itself when it has no word.
std::wstring CommandCategory(const Command& command);

class Palette {
public:
    // What an item is, stored as a character code.
    enum ItemKind : int32_t {
        kCommand = 'c',
        kLine = 'l',
        kSymbol = 's',
        kTab = 't',
        kLanguage = 'L',
        kTheme = 'T',
        kRecentFile = 'r',
    };

    struct Item {
        std::wstring label;   // matched by the filter
        std::wstring detail;  // drawn on the right: shortcut, folder or line
        int32_t kind = 0;
        int32_t commandId = 0;
        int64_t line = 0;     // 0-based, Line and Symbol items
        Document* document = nullptr;  // Tab items
        WindowHost* frame = nullptr;        // Tab items: the window holding the tab
        int32_t index = 0;    // language, theme or recent-file index
        int32_t score = 0;
        bool checked = false;
        std::vector<int32_t> matches;  // label positions the filter matched, ascending
    };

    // Sizes at 96 dpi.
    static constexpr int kRowHeight = 30;
    static constexpr int kTopBand = 36;
    static constexpr int kEditLeft = 10, kEditTop = 8, kEditHeightLoss = 14;
    static constexpr int kMaxRows = 12;
    static constexpr int kPopupRowsGap = 6, kListRowsGap = 4;
    static constexpr int kMaxWidth = 640, kWidthLoss = 40, kTop = 8, kFirstHeight = 60;
    static constexpr int kRowMargin = 14, kSelectionInsetX = 4, kSelectionInsetY = 1, kSelectionCorner = 6;
    // At most this many rows are listed.
    static constexpr size_t kMaxVisible = 300;
    // The recent commands: section "Palette", keys "Recent0" to "Recent7".
    static constexpr size_t kMaxRecent = 8;
    // Control ids of the edit box and the list.
    static constexpr int kEditId = 1, kListId = 2;

    static Palette& Instance();

    // Rebuilds the items for the text as typed (mode character included).
    void Collect(const std::wstring& text);
    // Reads the edit box, collects, keeps and ranks the matching items and refills the list.
    void Filter();
    // The same for a given text, without the window (tests, and the window's own Filter).
    void FilterText(const std::wstring& text);
    // Runs the visible item at the index; an index out of range does nothing.
    void Execute(int index);
    // The list-box string of an item (what screen readers read).
    static std::wstring ItemText(const Item& item);

    void Create();
    void SetDpi(int newDpi);
    void Layout();
    void DrawItem(const DRAWITEMSTRUCT& d);
    void FrameClosed(WindowHost* closed);
    void Show(WindowHost* owner, const std::wstring& text);
    void Hide();

    HWND window = nullptr;
    HWND edit = nullptr;
    HWND list = nullptr;
    HFONT font = nullptr;
    WindowHost* frame = nullptr;
    int dpi = 96;
    int width = 0;
    std::vector<Item> items;
    std::vector<Item*> visible;

private:
    Palette() = default;
    ~Palette();
    int Scale(int value) const { return MulDiv(value, dpi, 96); }
};

// Matches a query against a label the palette's way: greedy, left to right, case ignored. Returns
// whether every query character was found; the score favours word starts and adjacent matches.
bool PaletteMatch(std::wstring_view query, std::wstring_view label, int32_t& score, std::vector<int32_t>& matches);
