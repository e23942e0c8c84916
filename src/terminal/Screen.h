// The terminal's emulator: a screen and its scrollback as lines of cells, fed with the bytes a shell
// writes and read back by the Terminal panel as changed lines of UTF-8 text with one style byte per
// text byte. Pure C++: no window and no process. The shell's output thread feeds it and the
// user-interface thread reads it, both under `mutex`.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace term {

// A cell is one word: the code point in bits 0-20 (0 is an empty cell, shown as a space), bit 21 for
// the right half of a wide character (a cell without a code point of its own), the style index in
// bits 24-31.
constexpr uint32_t kCodeMask = 0x1FFFFF;
constexpr uint32_t kRightHalf = 1u << 21;
constexpr int kStyleShift = 24;
constexpr uint32_t kStyleMask = 0xFFu << kStyleShift;

// Colour words: 0 is the theme's default colour; kind 1 in the high byte is an indexed colour (xterm's
// 256, index in the low byte); kind 2 is a direct colour 0xRRGGBB in the low three bytes.
constexpr uint32_t kIndexedColour = 0x01000000;
constexpr uint32_t kDirectColour = 0x02000000;
constexpr uint32_t IndexedColour(uint8_t index) { return kIndexedColour | index; }
constexpr uint32_t DirectColour(uint32_t rgb) { return kDirectColour | (rgb & 0xFFFFFF); }

// The attribute flags of a style.
enum StyleFlag : uint8_t {
    kBold = 0x01,
    kItalic = 0x02,
    kUnderline = 0x04,
    kInverse = 0x08,
    kFaint = 0x10,
    kInvisible = 0x20,
};

// One entry of a screen's style palette.
struct Style {
    uint32_t fg = 0;
    uint32_t bg = 0;
    uint8_t flags = 0;
    bool operator==(const Style&) const = default;
};

// A combining character on the cell at `column` (the left cell of a wide character).
struct Mark {
    uint16_t column = 0;
    uint32_t codePoint = 0;
};

// One line of the terminal. Its cells may stop short of the screen width (the rest is empty, style 0);
// a scrollback line keeps its cells when the width later shrinks.
struct Line {
    std::vector<uint32_t> cells;
    std::vector<Mark> marks;  // in order of arrival; at most twice the screen width
    bool wrapped = false;     // printing wrapped at the right margin: the text goes on below
    bool dirty = true;        // changed since the panel last took it
};

// What saving the cursor keeps, one for each screen.
struct SavedCursor {
    int32_t column = 0;
    int32_t row = 0;
    uint32_t fg = 0;
    uint32_t bg = 0;
    uint8_t flags = 0;
    bool pendingWrap = false;
    bool originMode = false;
    bool g0Graphics = false;
    bool g1Graphics = false;
    int32_t activeSet = 0;
};

// The input modes the panel encodes keys and pastes by, published for other threads.
enum Mode : uint32_t {
    AppCursorKeys = 1,
    BracketedPaste = 2,
    FocusEvents = 4,
    Win32Input = 8,
    AltScreen = 16,
};

// A key the panel passes on to the shell, as its key message gave it.
struct KeyEvent {
    uint32_t vk = 0;       // virtual-key code
    uint32_t scan = 0;     // scan code (bits 16-23 of the key message)
    uint16_t ch = 0;       // the UTF-16 unit the layout makes of it; 0 for none or a pair
    bool ctrl = false;
    bool leftAlt = false;  // Alt, not the right one
    bool rightAlt = false;
    bool shift = false;
    bool enhanced = false;  // the extended-key flag (bit 24)
    int32_t repeat = 1;
};

// One changed line: its absolute number, its text and one palette index per byte of the text.
struct LineUpdate {
    uint64_t number = 0;
    std::string text;
    std::string styles;
    bool wrapped = false;
};

// What the panel takes from the screen at one look.
struct Update {
    uint64_t first = 0;  // the absolute number of the oldest stored line
    uint64_t end = 0;    // one past the last line
    uint32_t historyEpoch = 0;
    uint32_t rows = 0;
    std::vector<LineUpdate> lines;  // ascending numbers, at most kMaxUpdateLines
    bool complete = false;          // every dirty line up to `end` is in `lines`
    uint32_t firstNewStyle = 0;
    std::vector<Style> newStyles;   // palette entries added since the last look
    uint64_t cursorLine = 0;
    uint64_t cursorByte = 0;        // within the text of the cursor's line
    uint32_t cursorBeyond = 0;      // columns right of the end of that text
    bool cursorVisible = true;
    bool altActive = false;
};

class Screen {
public:
    static constexpr int kMaxSize = 65535;
    static constexpr size_t kPieceBytes = 4096;     // Feed parses this much per lock
    static constexpr size_t kMaxUpdateLines = 512;  // Changes hands out this many lines per look
    static constexpr size_t kMaxStyles = 248;

    Screen(int columns, int rows, int historyLimit);
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // ---- Used by the panel and the shell's output thread ----

    // Parses shell output in pieces of kPieceBytes, each under `mutex`, advancing `bytes` past what it
    // took; returns the replies to write back to the shell. Output tagged with a generation other
    // than 0 and the screen's own is dropped, with everything after it.
    std::string Feed(std::string_view& bytes, int generation);
    // Fits the screen to a new size without reflowing text.
    void Resize(int columns, int rows);
    // Drops the oldest lines beyond `historyLimit` above the screen; the caller holds `mutex`.
    void TrimScrollback();
    // Drops every line above the screen; the caller holds `mutex`.
    void ClearHistory();
    // Readies the screen for the next shell: the screen's text goes into the scrollback.
    void Restart();
    // The changed lines since the last call, at most `maxLines` of them (1 to kMaxUpdateLines). Never
    // waits: false when the output thread holds the lock.
    bool Changes(Update& out, size_t maxLines = kMaxUpdateLines);
    // A line's text, trimmed of default blanks unless wrapped, with its style bytes.
    static void LineText(const Line& line, LineUpdate& out);
    static std::string LineString(const Line& line);

    // ---- Keys and pastes, by the modes the screen published ----

    // The bytes a key sends to the shell; empty when it sends nothing.
    static std::string EncodeKey(const KeyEvent& key, uint32_t modes);
    // Pasted text made safe for the shell: line ends as CR, controls dropped, bracketed when asked.
    static std::string FilterPaste(std::string_view text, uint32_t modes);
    // Cursor keys and Home/End: CSI or SS3 with the final, or CSI 1;m final with modifiers.
    static std::string CursorKey(char final, int modifiers, uint32_t modes);
    // Editing and function keys: CSI k ~, or CSI k;m ~ with modifiers.
    static std::string TildeKey(int number, int modifiers);

    // ---- Colours, the palette and character widths ----

    // The palette index of a style; a full palette gives the nearest entry.
    int Intern(const Style& style);
    // The palette index erased cells take: the pen's background, or 0.
    int EraseStyle();
    static int ColourDistance(uint32_t a, uint32_t b);
    static uint32_t IndexedRgb(uint8_t index);
    static int CellWidth(uint32_t codePoint);
    // The DEC special graphics character for 0x5F to 0x7E; other code points unchanged.
    static uint32_t GraphicsChar(uint32_t codePoint);

    // ---- Operations on the cells (all with `mutex` held) ----

    // The byte parser: one byte of shell output.
    void Put(uint8_t byte);
    void ExecuteControl(uint8_t byte);
    void EscDispatch(uint8_t final);
    void CsiDispatch(uint8_t final);
    void SetModes(bool set);       // DEC private modes, CSI ? Pm h / l
    void RequestMode();            // DECRQM, CSI ? Ps $ p
    void SelectRendition();        // SGR
    // Reads the colour after the 38, 48 or 58 at parameter `p` into `colour` (left alone when the
    // form is not understood); returns how many parameters after `p` it used.
    int ParseColour(int p, uint32_t& colour);

    Line& LineAt(int row);
    uint64_t RowNumber(int row) const;
    void MarkDirty(int row);
    void MarkRowsDirty(int first, int last);
    void Print(uint32_t codePoint);
    void LineFeed();
    void ScrollUp(int top, int bottom, int count);
    void ScrollRegion(int top, int bottom, int count, bool up);
    void EraseCells(Line& line, int from, int to);
    void EraseInLine(int mode);
    void EraseInDisplay(int mode);
    void InsertChars(int count);
    void DeleteChars(int count);
    void MoveTo(int column, int row);
    void ResetTabStops();
    void Tab();                       // HT
    void ForwardTabs(int count);      // CHT
    void BackwardTabs(int count);     // CBT
    void SetTabStop();                // HTS
    void ClearTabStops(int mode);     // TBC: -1 (missing or empty) or 0 the cursor's stop, 3 all
    void SwitchScreen(bool alternate);
    void SaveCursor();
    void RestoreCursor();
    void SoftReset();
    void FullReset();

    // ---- State ----

    std::mutex mutex;
    int32_t columns;
    int32_t rows;
    int32_t historyLimit;
    std::deque<Line> lines;  // the scrollback, then the main screen's `rows` lines
    std::vector<Line> altLines;
    bool altActive = false;
    uint64_t dropped = 0;     // lines ever dropped from the front: the number of `lines.front()`
    uint64_t firstDirty = 0;  // where Changes starts looking
    uint32_t historyEpoch = 0;
    int32_t generation = 1;
    int32_t column = 0;
    int32_t row = 0;
    bool pendingWrap = false;
    int32_t top = 0;
    int32_t bottom;
    bool autowrap = true;
    bool originMode = false;
    bool insertMode = false;
    bool cursorVisible = true;
    Style pen;
    int32_t penStyle = 0;
    bool penChanged = false;
    bool g0Graphics = false;
    bool g1Graphics = false;
    int32_t activeSet = 0;
    uint32_t lastPrinted = 0;
    SavedCursor saved[2];  // main screen, alternate screen
    std::vector<bool> tabStops;
    std::vector<Style> styles;
    int32_t stylesSent = 0;
    std::string replies;
    // The parser's state.
    int32_t state = 0;
    bool privateMarker = false;
    bool greaterMarker = false;
    bool otherIntermediate = false;
    bool spaceIntermediate = false;
    bool dollar = false;
    bool bang = false;
    int32_t params[32] = {};
    bool subParam[32] = {};
    int32_t paramCount = 0;
    bool paramOpen = false;
    bool paramPending = false;
    bool nextIsSub = false;
    int32_t charsetTarget = -1;
    uint32_t utf8Value = 0;
    int32_t utf8Remaining = 0;
    uint32_t utf8Minimum = 0;
    uint32_t modes = 0;
    std::atomic<uint32_t> publishedModes{0};

    // Test seam: called under `mutex` after each piece Feed parsed, with its size.
    void (*pieceParsed)(Screen& screen, size_t size) = nullptr;

private:
    void LowerFirstDirty(uint64_t number);
    void AppendLine();  // a new dirty line at the end of `lines`, then TrimScrollback
    void ResetParser();
    int Param(int index) const;  // -1 when missing or empty
    int ParamCount() const;      // parameters kept, at most 32
    void AddParam(int32_t value);
    void SetMode(uint32_t bit, bool set);
    static void SplitWide(Line& line, int at);
    static void RemoveMarks(Line& line, int from, int to);
};

}  // namespace term
