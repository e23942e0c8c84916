// The "Character Map" panel (kind 5): one of 27 Unicode blocks listed character by character, each
// insertable into the active editor as itself, as an HTML entity or as a "\u" escape.
#pragma once
#include <cstdint>
#include <string>

#include "panels/Panel.h"

struct CharMapBlock {
    const wchar_t* name;
    uint32_t first;
    uint32_t last;
};
constexpr int kCharMapBlockCount = 27;
extern const CharMapBlock kCharMapBlocks[kCharMapBlockCount];

// The named entity of a code point ("&amp;" ...), else "&#<decimal>;".
std::wstring HtmlEntity(uint32_t code);
// One UTF-16 unit below U+10000, else the surrogate pair.
std::wstring Utf16FromCodePoint(uint32_t code);
// "\u00E9" below U+10000, "\U0001F600" above.
std::wstring CharEscape(uint32_t code);
// The list's texts of a code point for its four columns: "U+00E9", the character (empty for the
// control characters U+007F to U+009F), the decimal number and the HTML entity.
std::wstring CharMapCellText(uint32_t code, int column);
// The type-ahead of the list: the first item from start on (wrapping) whose "U+" code begins with the
// typed text, ignoring case; -1 when none.
int CharMapFindItem(uint32_t first, int count, int start, const std::wstring& typed);

class CharMapPanel final : public Panel {
public:
    static constexpr int kComboId = 1, kListId = 2;
    enum MenuId : int { kMenuInsert = 1, kMenuInsertEntity = 2, kMenuInsertEscape = 3, kMenuCopy = 4 };

    HWND combo = nullptr;
    HWND list = nullptr;
    bool redrawOn = false;

    ~CharMapPanel() override;
    int Kind() const override { return kPanelCharMap; }
    const wchar_t* Title() const override { return PanelTitle(kPanelCharMap); }
    bool Create(HWND parent) override;
    void ThemeChanged() override;
    void DpiChanged(int dpi) override;
    void Focus() override;
    void Layout(int width, int height) override;
    LRESULT OnNotify(NMHDR* header) override;
    void OnCommand(int id, int code, HWND control) override;
    // The list's Enter (insert).
    bool OwnsKey(const MSG& msg) const override { return PlainKeyIn(msg, list, {VK_RETURN}); }

    // The current block (the combo's selection, block 0 when none).
    const CharMapBlock& Block() const;
    uint32_t CodeAt(int item) const;
    void SetItemCount();
    void SizeColumns(int dpi);
    // The selected item; -1 when none.
    int Selected() const;
    void InsertSelected(bool asEntity);
    void InsertEscape();
    void RunMenuCommand(int id);
};
