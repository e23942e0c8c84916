/*
 * Shows a block of Unicode characters as a table and puts the chosen one into the active editor
 * view as text, an HTML entity or an escape. The combo box selection is the only record of the
 * current block: rows hold no data, and their code points and cell texts are worked out from that
 * block whenever the list asks. Free functions do the conversions without touching a window, while
 * the panel's methods handle messages, selection and sizes. Create must succeed before the panel
 * is of use, and the list starts painting once Layout gives it a height.
 */
#include "panels/CharMap.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>

#include "base/DarkMode.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "dialogs/DialogTemplate.h"
#include "document/EditorView.h"
#include "panels/Access.h"
#include "shell/Host.h"

// Both ends of a range belong to the block, and every code between them gets a row, assigned or
// not. The position here is also the combo box index, so Create adds the names in this order and
// Block() looks them up by it. The array size is declared separately: with too few entries the
// rest would be zeroed, with a null name.
const CharMapBlock kCharMapBlocks[kCharMapBlockCount] = {
    {L"ASCII and Latin-1", 0x0020, 0x00FF},
    {L"Latin Extended-A", 0x0100, 0x017F},
    {L"Latin Extended-B", 0x0180, 0x024F},
    {L"IPA Extensions", 0x0250, 0x02AF},
    {L"Greek and Coptic", 0x0370, 0x03FF},
    {L"Cyrillic", 0x0400, 0x04FF},
    {L"Hebrew", 0x0590, 0x05FF},
    {L"Arabic", 0x0600, 0x06FF},
    {L"General Punctuation", 0x2000, 0x206F},
    {L"Superscripts and Subscripts", 0x2070, 0x209F},
    {L"Currency Symbols", 0x20A0, 0x20CF},
    {L"Letterlike Symbols", 0x2100, 0x214F},
    {L"Number Forms", 0x2150, 0x218F},
    {L"Arrows", 0x2190, 0x21FF},
    {L"Mathematical Operators", 0x2200, 0x22FF},
    {L"Miscellaneous Technical", 0x2300, 0x23FF},
    {L"Box Drawing", 0x2500, 0x257F},
    {L"Block Elements", 0x2580, 0x259F},
    {L"Geometric Shapes", 0x25A0, 0x25FF},
    {L"Miscellaneous Symbols", 0x2600, 0x26FF},
    {L"Dingbats", 0x2700, 0x27BF},
    {L"CJK Symbols and Punctuation", 0x3000, 0x303F},
    {L"Hiragana", 0x3040, 0x309F},
    {L"Katakana", 0x30A0, 0x30FF},
    {L"Emoji: Symbols and Pictographs", 0x1F300, 0x1F5FF},
    {L"Emoji: Emoticons", 0x1F600, 0x1F64F},
    {L"Emoji: Transport and Map", 0x1F680, 0x1F6FF},
};

namespace {

// Puts the text in place of the selection of the window's active view.
void InsertIntoActiveView(WindowHost* frame, std::wstring_view text) {
    // Without a frame, or with a view that has no window, the insertion is silently dropped.
    if (!frame) return;
    const EditorView& view = frame->ActiveView();
    if (view.hwnd) view.ReplaceSel(ToUtf8(text));
}

struct NamedEntity {
    uint32_t code;
    const wchar_t* entity;
};
// Codes missing here are still valid input, because HtmlEntity falls back to a numeric reference.
constexpr NamedEntity kHtmlEntities[] = {
    {0x0026, L"&amp;"},   {0x003C, L"&lt;"},     {0x003E, L"&gt;"},    {0x0022, L"&quot;"},  {0x00A0, L"&nbsp;"},
    {0x00A9, L"&copy;"},  {0x00AE, L"&reg;"},    {0x00B0, L"&deg;"},   {0x00B1, L"&plusmn;"}, {0x00D7, L"&times;"},
    {0x00F7, L"&divide;"}, {0x20AC, L"&euro;"},  {0x00A3, L"&pound;"}, {0x2014, L"&mdash;"}, {0x2013, L"&ndash;"},
    {0x2026, L"&hellip;"}, {0x2122, L"&trade;"}, {0x2022, L"&bull;"},
};

struct ColumnRow {
    const wchar_t* title;
    int base;  // width at 96 dpi
};
// The index here is the column number that CharMapCellText switches on, so a reordering must be
// made in both places.
constexpr ColumnRow kColumns[4] = {{L"Code", 66}, {L"Char", 40}, {L"Dec", 46}, {L"HTML", 78}};

// Pads to at least four digits and grows beyond that: 0x20 gives U+0020 and 0x1F600 gives U+1F600.
// CharMapFindItem matches typed text against this same form.
std::wstring CodeText(uint32_t code) { return Sprintf(L"U+%04X", code); }

}  // namespace

// Prefers the named form, so 0x20AC gives &euro;, while 0x41 has no entry and becomes the decimal
// &#65;.
std::wstring HtmlEntity(uint32_t code) {
    for (const NamedEntity& e : kHtmlEntities)
        if (e.code == code) return e.entity;
    return Sprintf(L"&#%u;", code);
}

std::wstring Utf16FromCodePoint(uint32_t code) {
    if (code < 0x10000) return std::wstring(1, static_cast<wchar_t>(code));
    const uint32_t v = code - 0x10000;
    // The low half can be taken from code rather than v, since subtracting 0x10000 leaves the
    // lowest ten bits unchanged. For 0x1F600, v is 0xF600, which gives 0xD83D and then 0xDE00.
    return {static_cast<wchar_t>(0xD800 + (v >> 10)), static_cast<wchar_t>(0xDC00 + (code & 0x3FF))};
}

std::wstring CharEscape(uint32_t code) {
    // The short escape holds exactly four digits, so codes from 0x10000 up need the eight-digit
    // one: 0x1F600 becomes \U0001F600.
    return code < 0x10000 ? Sprintf(L"\\u%04X", code) : Sprintf(L"\\U%08X", code);
}

std::wstring CharMapCellText(uint32_t code, int column) {
    switch (column) {
        case 0: return CodeText(code);
        // DEL and the C1 control codes, 0x7F to 0x9F, have no glyph to show, so their cell stays
        // blank.
        case 1: return code >= 0x7F && code <= 0x9F ? std::wstring() : Utf16FromCodePoint(code);
        case 2: return std::to_wstring(code);
        case 3: return HtmlEntity(code);
        default: return {};
    }
}

// Finds the first row whose code text begins with the typed text, ignoring case, and returns -1 if
// none does. The search begins at start and wraps around: with 224 rows from 0x20 and start 220,
// "u+0020" is tried on rows 220 to 223 and then found at row 0. Empty text matches the starting
// row at once.
int CharMapFindItem(uint32_t first, int count, int start, const std::wstring& typed) {
    if (count <= 0) return -1;
    const int s = std::max(start, 0);
    for (int i = 0; i < count; ++i) {
        const int item = (s + i) % count;
        const std::wstring code = CodeText(first + static_cast<uint32_t>(item));
        if (_wcsnicmp(typed.c_str(), code.c_str(), typed.size()) == 0) return item;
    }
    return -1;
}

CharMapPanel::~CharMapPanel() {
    // Destroying the panel window also destroys its children, the combo box and the list.
    if (hwnd) DestroyWindow(hwnd);
}

bool CharMapPanel::Create(HWND parent) {
    if (!MakeWindow(parent)) return false;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    combo = CreateWindowExW(0, L"ComboBox", L"",
                            WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_NOINTEGRALHEIGHT,
                            0, 0, 0, 0, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kComboId)), instance, nullptr);
    list = CreateWindowExW(0, WC_LISTVIEWW, L"",
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                               LVS_OWNERDATA,
                           0, 0, 0, 0, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), instance, nullptr);
    if (!combo || !list) return false;
    SendMessageW(combo, WM_SETREDRAW, FALSE, 0);
    for (const CharMapBlock& block : kCharMapBlocks)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Tr(block.name)));
    SendMessageW(combo, WM_SETREDRAW, TRUE, 0);
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    // Painting of the list stays off from here until Layout first gives the panel a height and
    // turns it on.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER,
                 LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    HFONT font = UiFont(static_cast<UINT>(Dpi()));
    SendMessageW(combo, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    access::SetAccessibleName(combo, Tr(L"Unicode block"));
    access::SetAccessibleName(list, Tr(L"Characters"));
    for (int c = 0; c < 4; ++c) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<wchar_t*>(Tr(kColumns[c].title));
        column.cx = kColumns[c].base;
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
    }
    // The font has to be set before this, because the title widths are measured with the list's
    // current font.
    SizeColumns(Dpi());
    // The character itself is what the eye looks for first.
    int order[4] = {1, 0, 2, 3};
    // Only the display order changes, to Char, Code, Dec, HTML. Subitem numbers stay as inserted,
    // so cell requests still use the indexes of kColumns.
    SendMessageW(list, LVM_SETCOLUMNORDERARRAY, 4, reinterpret_cast<LPARAM>(order));
    ThemeChanged();
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the first block's row count must be set here.
    SetItemCount();
    return true;
}

void CharMapPanel::ThemeChanged() {
    if (hwnd) EnumChildWindows(hwnd, ThemeChildProc, CurrentTheme().dark ? 1 : 0);
}

void CharMapPanel::DpiChanged(int dpi) {
    Panel::DpiChanged(dpi);
    SizeColumns(dpi);
}

void CharMapPanel::Focus() {
    if (list) SetFocus(list);
}

void CharMapPanel::SizeColumns(int dpi) {
    if (!list) return;
    for (int c = 0; c < 4; ++c) {
        // The titles are read back from the columns: they may be translated.
        wchar_t title[64] = {};
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT;
        column.pszText = title;
        column.cchTextMax = 64;
        SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
        const int text = static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(title)));
        // The wider of the scaled base and the title plus padding wins. At 144 dpi the Code column
        // has a base of 99, so a title 80 pixels wide, with 21 of padding, makes it 101.
        const int width = std::max(MulDiv(kColumns[c].base, dpi, 96), MulDiv(14, dpi, 96) + text);
        SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(c), width);
    }
}

void CharMapPanel::Layout(int width, int height) {
    if (!combo) return;
    const int dpi = Dpi();
    const int m = MulDiv(4, dpi, 96), top = MulDiv(26, dpi, 96);
    // The height given to a drop-down combo box includes its opened list, not just the visible
    // field.
    MoveWindow(combo, m, m, width - 2 * m, dialogs::ComboDropHeight(combo, static_cast<UINT>(dpi)), TRUE);
    // At 96 dpi and a height of 300, the list starts at 34 and is 266 high, ending exactly at the
    // bottom edge.
    const int listHeight = height - 2 * m - top;
    MoveWindow(list, 0, top + 2 * m, width, listHeight < 1 ? 0 : listHeight, TRUE);
    if (height >= 1 && !redrawOn) {
        SendMessageW(list, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(list, nullptr, TRUE);
        redrawOn = true;
    }
}

const CharMapBlock& CharMapPanel::Block() const {
    const int i = combo ? static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)) : 0;
    // CB_GETCURSEL answers -1 when nothing is selected, and the first block then stands in, so
    // callers always get a valid block.
    return kCharMapBlocks[i >= 0 && i < kCharMapBlockCount ? i : 0];
}

// Does no range check. Callers must first rule out the -1 that Selected() returns for no
// selection, or the result would be the code just before the block.
uint32_t CharMapPanel::CodeAt(int item) const { return Block().first + static_cast<uint32_t>(item); }

void CharMapPanel::SetItemCount() {
    // The +1 counts the inclusive last code: 0x20 to 0xFF makes 224 rows.
    if (list) SendMessageW(list, LVM_SETITEMCOUNT, Block().last - Block().first + 1, 0);
}

int CharMapPanel::Selected() const {
    return list ? static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)) : -1;
}

void CharMapPanel::InsertSelected(bool asEntity) {
    const int item = Selected();
    if (item < 0) return;
    const uint32_t code = CodeAt(item);
    InsertIntoActiveView(frame, asEntity ? HtmlEntity(code) : Utf16FromCodePoint(code));
}

void CharMapPanel::InsertEscape() {
    const int item = Selected();
    if (item >= 0) InsertIntoActiveView(frame, CharEscape(CodeAt(item)));
}

void CharMapPanel::RunMenuCommand(int id) {
    switch (id) {
        case kMenuInsert: InsertSelected(false); break;
        case kMenuInsertEntity: InsertSelected(true); break;
        case kMenuInsertEscape: InsertEscape(); break;
        case kMenuCopy:
            if (Selected() >= 0) SetClipboardText(hwnd, Utf16FromCodePoint(CodeAt(Selected())));
            break;
        default: break;
    }
}

LRESULT CharMapPanel::OnNotify(NMHDR* header) {
    if (!header || header->hwndFrom != list) return 0;
    switch (header->code) {
        case LVN_GETDISPINFOW: {
            LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(header)->item;
            if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return 0;
            const std::wstring text = CharMapCellText(CodeAt(item.iItem), item.iSubItem);
            // The buffer belongs to the list and has a fixed size, so text that is too long is cut
            // to fit.
            wcsncpy_s(item.pszText, static_cast<size_t>(item.cchTextMax), text.c_str(), _TRUNCATE);
            return 0;
        }
        // A list without stored items cannot search itself, so it asks here when the user types;
        // -1 means no match.
        case LVN_ODFINDITEMW: {
            const auto* find = reinterpret_cast<NMLVFINDITEMW*>(header);
            if (!(find->lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) || !find->lvfi.psz) return -1;
            const CharMapBlock& block = Block();
            return CharMapFindItem(block.first, static_cast<int>(block.last - block.first + 1), find->iStart,
                                   find->lvfi.psz);
        }
        case NM_DBLCLK:
        case NM_RETURN: InsertSelected(false); return 0;
        case NM_RCLICK: {
            POINT at{};
            GetCursorPos(&at);
            RunMenuCommand(TrackPanelMenu(hwnd, at,
                                          {{kMenuInsert, L"Insert &Character"},
                                           {kMenuInsertEntity, L"Insert as &HTML Entity"},
                                           {kMenuInsertEscape, L"Insert as \\&u Escape"},
                                           {kMenuCopy, L"&Copy Character"}}));
            // A nonzero answer tells the list to skip its own default handling of the right click.
            return 1;
        }
        default: return 0;
    }
}

void CharMapPanel::OnCommand(int id, int code, HWND) {
    if (id != kComboId || code != CBN_SELCHANGE || !list) return;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    // Emptying the list first drops the old selection, so a row number chosen in one block is not
    // carried over to another. Painting is off meanwhile, so the empty state does not flash.
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    SetItemCount();
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}
