// The hex view of a pane: the bytes of the pane's document as rows of sixteen (offset, hexadecimal
// cells, characters), laid over the pane's editor view in an Expert window. It holds a copy of the
// document's text in the document's encoding, follows the document by polling its change count, and
// changes single-byte documents only through the pane's editing control, so undo, the modified state
// and saving see ordinary edits. Its window part (LargeParts.h) places it, toggles it and offers it the
// window's commands.
#pragma once
#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/Encoding.h"
#include "panels/Access.h"

class Document;
class WindowHost;

// The character shown for each byte value of an encoding.
using HexGlyphs = std::array<wchar_t, 256>;

// False for the Unicode code pages and any encoding with a byte-order mark; true for 28591; otherwise
// whether the system reports at most one byte per character for the code page.
bool IsSingleByteEncoding(const Encoding& encoding);
// The glyph table: 32-126 themselves, the control ranges ".", 160-255 the code page's own character
// (for single-byte encodings, when it maps to one character of 160 or above), else ".".
HexGlyphs BuildHexGlyphs(const Encoding& encoding);
// The 1 to 3 UTF-8 bytes of one UTF-16 code unit.
std::string Utf8OfUnit(wchar_t unit);
// Adds a wheel delta to the carried remainder and answers the whole notches (120 each) it makes; the
// remainder keeps the sign of the total.
int WheelNotches(int& rest, int delta);
// Clipboard text as hexadecimal bytes: digits in pairs, white space, "," and "-" skipped. False for any
// other character or an odd count of digits.
bool ParseHexBytes(std::wstring_view text, std::string& out);

class HexView {
public:
    static constexpr UINT_PTR kTimerPoll = 1;
    static constexpr UINT kPollMs = 300;
    // The code page of no document: forces a fresh glyph table at the next reload.
    static constexpr uint32_t kNoCodePage = 0xFFFFFFFFu;
    // Copy takes at most this many bytes past the first.
    static constexpr int64_t kCopyLimit = 0x1000000;

    WindowHost* frame = nullptr;
    int32_t pane = 0;
    HWND hwnd = nullptr;
    Document* doc = nullptr;
    std::string bytes;
    int64_t loadedChange = -1;
    Encoding encoding{kCpUtf8, false};
    int64_t topRow = 0;
    int64_t caret = 0;
    int64_t anchor = 0;
    bool textColumn = false;
    bool lowNibble = false;
    bool editable = false;
    bool encodingEditable = false;  // the document's encoding and read-only flag allowed editing at the last reload
    bool dragging = false;
    HFONT font = nullptr;
    int32_t charWidth = 8;
    int32_t lineHeight = 16;
    UINT dpi = 96;
    int32_t wheelRest = 0;
    HexGlyphs glyphs = BuildHexGlyphs(Encoding{kCpUtf8, false});
    int64_t cacheByte = 0;
    int64_t cachePos = 0;
    int64_t cacheChange = -1;
    access::Element element;
    std::wstring lastStatus;

    HexView(WindowHost* owner, int paneIndex);
    // Destroys its window, if it still has one.
    ~HexView();
    HexView(const HexView&) = delete;
    HexView& operator=(const HexView&) = delete;

    // ---- What the window's part calls ----
    // The pane's hex view, kept by the window's part; with create, made (window and all) when there is
    // none yet. Null when absent, when the window has no part, or when its window could not be made.
    static HexView* For(WindowHost* frame, int pane, bool create);
    // Decides for both panes whether the hex view is shown over the editor, and places it.
    static void Place(WindowHost* frame);
    // The active pane's hex view exists and is visible.
    static bool Shown(WindowHost* frame);
    // Turns the active document's hex flag over and places again.
    static void Toggle(WindowHost* frame);
    // The pane's hex view window while it is shown, else null.
    static HWND WindowOf(WindowHost* frame, int pane);
    // Runs a command in the shown hex view that has the keyboard focus; false when none has it or the
    // view left the command to the window.
    static bool Command(WindowHost* frame, int id);
    // The user's choice to show a document as hex, when there is one: 1 on, 0 off, -1 none.
    static int HexFlagOf(int docId);
    // Forgets every choice (document ids start again in tests).
    static void ForgetFlagsForTests();

    void ApplyFont();
    void UpdateScroll();

    // ---- Inside the view ----
    void Reload();
    // Whether every character of the document is one of the view's bytes.
    bool OneBytePerCharacter() const;
    // The last offset the caret may take: one past the last byte when editable.
    int64_t MaxCaret() const;
    int VisibleRows() const;
    int HexCellX(int column) const;
    struct Hit {
        int64_t offset = 0;
        bool textColumn = false;
    };
    Hit HitTest(int x, int y) const;
    // What a row shows: its offset and, for each byte it holds, the hex cell and the character.
    struct Row {
        std::wstring offset;
        std::vector<std::wstring> hex;
        std::wstring text;
    };
    Row RowAt(int64_t row) const;
    void MoveCaret(int64_t offset, bool keepAnchor);
    std::wstring StatusText() const;
    std::wstring ModeText() const;
    void UpdateStatus();
    // Scrolls by the wheel delta, carrying what falls short of a notch.
    void Wheel(int delta);
    void Paint(HDC dc);
    bool Visible() const;

    // ---- Editing and commands ----
    // A command of the main window (Edit, Go To); false lets the window run it.
    bool Command(unsigned id);
    // The items of the view's context menu, by their command numbers.
    enum MenuItem : UINT { kMenuCopyHex = 1, kMenuCopyText, kMenuPaste, kMenuSelectAll, kMenuGoTo, kMenuHide };
    // The context menu with its items enabled for the view's state; the caller destroys it.
    HMENU BuildContextMenu() const;
    void ContextMenu(POINT screen);
    void TypeChar(wchar_t ch);
    void DeleteKey(bool backward);
    bool CanEdit();
    int64_t DocPosOfByte(int64_t offset);
    bool SetByte(int64_t offset, uint8_t value);
    bool DeleteBytes(int64_t first, int64_t last);
    void AfterEdit(int64_t offset, int64_t position);
    void Copy(bool asText);
    void Paste();
    void GoToOffset();
    void SelectAll();

    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    // The id of `doc` when it was placed: a new document at the same address is another document.
    int docId = 0;

    bool Substitute(uint8_t value) const { return glyphs[value] == L'.' && value != 0x2E; }
    int Scaled(int n) const { return MulDiv(n, static_cast<int>(dpi), 96); }
    int HeaderHeight() const { return Scaled(4) + lineHeight; }
    int StatusHeight() const { return Scaled(8) + lineHeight; }
    // Resets position, column and nibble state for another document and reloads.
    void Show(Document* document);
    // False for a key the view leaves to default processing.
    bool OnKeyDown(WPARAM key);
    void OnVScroll(int code);
    void Repaint();
};
