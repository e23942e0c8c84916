// The hex view: its glyph tables, status text, geometry and wheel arithmetic on their own; then, on
// windows of the program, placement, byte editing through the pane's editing control with undo, the
// clipboard (the suite holds the desktop's Clipboard alone), Go to Offset, the notices and following
// the other pane. The first rows and Copy as hex are checked against xxd's dump of a binary fixture
// (tests/large/make_hexview_fixtures.sh).
#include "support/RecordingPropServices.h"

#include "large/LargeTestSupport.h"

#include <scintilla/Scintilla.h>

#include <cstring>
#include <sstream>
#include <thread>
#include <vector>

#include "base/Theme.h"
#include "dialogs/Dialogs.h"
#include "large/HexView.h"
#include "shell/CommandTable.h"

namespace {

using testsupport::Pump;

// ---- Without a window ----

TEST(HexEncoding, SingleByteEncodingsAndTheirGlyphs) {
    struct Case {
        const char* name;
        Encoding encoding;
        bool single;
        std::vector<std::pair<int, wchar_t>> glyphs;  // byte value, expected glyph
    };
    const Case cases[] = {
        {"Latin-1", {28591, false}, true, {{0x00, L'.'}, {0x2E, L'.'}, {0x41, L'A'}, {0x7F, L'.'}, {0x80, L'.'},
                                           {0x9F, L'.'}, {0xA0, 0xA0}, {0xE9, 0xE9}, {0xFF, 0xFF}}},
        {"Windows-1252", {1252, false}, true, {{0x1F, L'.'}, {0x7E, L'~'}, {0x80, L'.'}, {0xA4, 0xA4},
                                               {0xE9, 0xE9}, {0xFF, 0xFF}}},
        {"Shift-JIS", {932, false}, false, {{0x41, L'A'}, {0xA0, L'.'}, {0xB1, L'.'}, {0xFF, L'.'}}},
        {"UTF-8", {65001, false}, false, {{0x20, L' '}, {0xA9, L'.'}, {0xC3, L'.'}}},
        {"1252 with a mark", {1252, true}, false, {{0xE9, L'.'}}},
        {"UTF-16", {1200, false}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsSingleByteEncoding(c.encoding), c.single);
        const HexGlyphs glyphs = BuildHexGlyphs(c.encoding);
        for (const auto& [byte, glyph] : c.glyphs) EXPECT_EQ(glyphs[byte], glyph) << "byte " << byte;
    }
}

// A view without a window, holding the bytes in Windows-1252.
struct Detached {
    HexView view{nullptr, 0};
    explicit Detached(std::string bytes, bool editable = false) {
        view.bytes = std::move(bytes);
        view.editable = editable;
        view.glyphs = BuildHexGlyphs(Encoding{1252, false});
    }
};

TEST(HexStatus, ThreeFormsQuotingOnlyRealGlyphs) {
    struct Case {
        const char* name;
        int64_t caret, anchor;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"letter", 0, 0, L"Offset 0x0 (0)    Byte 0x41 = 65 'A'"},
        {"dot itself", 1, 1, L"Offset 0x1 (1)    Byte 0x2E = 46 '.'"},
        {"NUL unquoted", 2, 2, L"Offset 0x2 (2)    Byte 0x00 = 0"},
        {"unmapped unquoted", 3, 3, L"Offset 0x3 (3)    Byte 0x81 = 129"},
        {"code page character", 4, 4, L"Offset 0x4 (4)    Byte 0xE9 = 233 '\u00e9'"},
        {"end of data", 18, 18, L"Offset 0x12 (18)    end of data"},
        {"selection", 17, 2, L"Offset 0x11 (17)    Byte 0x5A = 90 'Z'    16 bytes selected"},
        {"selection to the end", 18, 16, L"Offset 0x12 (18)    end of data    3 bytes selected"},
    };
    Detached d(std::string("A.\x00\x81\xE9", 5) + std::string(12, 'x') + "Z", true);
    for (const Case& c : cases) {
        d.view.caret = c.caret;
        d.view.anchor = c.anchor;
        EXPECT_EQ(d.view.StatusText(), c.expected) << c.name;
    }
}

TEST(HexGeometry, CellsAndHitTests) {
    Detached d(std::string(100, 'a'));  // rows 0 to 6, the last offset 99
    HexView& v = d.view;
    v.charWidth = 10;
    v.lineHeight = 20;
    v.topRow = 2;
    // Left margin 8; header band 4 + 20 = 24 high.
    EXPECT_EQ(v.HexCellX(0), 8 + 100);
    EXPECT_EQ(v.HexCellX(7), 8 + 310);
    EXPECT_EQ(v.HexCellX(8), 8 + 340 + 10);  // the gap after column 7
    EXPECT_EQ(v.HexCellX(15), 8 + 550 + 10);
    struct Case {
        const char* name;
        int x, y;
        int64_t offset;
        bool text;
    };
    const Case cases[] = {
        {"header band counts as the first row", 108, 0, 32, false},
        {"offset column is hex column 0", 2, 30, 32, false},
        {"first cell", 103, 24, 32, false},
        {"second row", 140, 44, 49, false},
        {"just before column 7", 312, 30, 38, false},
        {"column 7", 313, 30, 39, false},
        {"the gap belongs to column 7", 345, 30, 39, false},
        {"column 8 from half a cell before it", 353, 30, 40, false},
        {"column 15 up to the text column", 612, 30, 47, false},
        {"text column 0", 625, 30, 32, true},
        {"text column 15", 770, 30, 47, true},
        {"past the text column clamps to 15", 2000, 30, 47, true},
        {"status band continues the rows, clamped", 300, 5000, 99, false},
    };
    for (const Case& c : cases) {
        const HexView::Hit hit = v.HitTest(c.x, c.y);
        EXPECT_EQ(hit.offset, c.offset) << c.name;
        EXPECT_EQ(hit.textColumn, c.text) << c.name;
    }
}

TEST(HexWheel, PartialDeltasAddUpToNotches) {
    struct Case {
        const char* name;
        std::vector<int> deltas;
        std::vector<int> notches;
        int rest;
    };
    const Case cases[] = {
        {"three of 40", {40, 40, 40}, {0, 0, 1}, 0},
        {"downwards", {-40, -40, -40, -200}, {0, 0, -1, -1}, -80},
        {"a turn back keeps the sign of the total", {100, -140}, {0, 0}, -40},
        {"two notches at once", {250}, {2}, 10},
    };
    for (const Case& c : cases) {
        int rest = 0;
        for (size_t i = 0; i < c.deltas.size(); ++i) EXPECT_EQ(WheelNotches(rest, c.deltas[i]), c.notches[i]) << c.name;
        EXPECT_EQ(rest, c.rest) << c.name;
    }
}

TEST(HexParsing, HexBytesOfClipboardText) {
    struct HexCase {
        const wchar_t* text;
        bool ok;
        std::string bytes;
    };
    const HexCase hex[] = {
        {L"0A 0b,0C-1f", true, "\x0A\x0B\x0C\x1F"},
        {L"de ad-be,ef", true, "\xDE\xAD\xBE\xEF"},
        {L" 4142\r\n43\t", true, "ABC"},
        {L"0x41", false, ""},
        {L"abc", false, ""},
        {L"12;34", false, ""},
    };
    for (const HexCase& c : hex) {
        std::string out;
        EXPECT_EQ(ParseHexBytes(c.text, out), c.ok) << ToUtf8(c.text);
        if (c.ok) { EXPECT_EQ(out, c.bytes) << ToUtf8(c.text); }
    }
}

// ---- On windows of the program ----

struct PromptAnswer {
    bool ok = true;
    std::wstring answer;
    std::wstring asked;
};
PromptAnswer* g_prompt = nullptr;

const dialogs::Hooks& PromptHooks() {
    static dialogs::Hooks hooks = [] {
        dialogs::Hooks h;
        h.prompt = [](HWND, const std::wstring& title, const std::wstring& text, std::wstring& value) {
            g_prompt->asked = title + L"|" + text + L"|" + value;
            if (g_prompt->ok) value = g_prompt->answer;
            return g_prompt->ok;
        };
        return h;
    }();
    return hooks;
}

class HexViewTest : public largetest::LargeWindowTest {
protected:
    Frame* frame = nullptr;
    PromptAnswer prompt;

    void SetUp() override {
        LargeWindowTest::SetUp();
        TheSettings.LargeModeMB = 512;
        g_prompt = &prompt;
        dialogs::SetHooksForTests(&PromptHooks());
        frame = NewFrameWithUntitled(UiMode::Expert);
        ASSERT_TRUE(frame);
    }
    void TearDown() override {
        dialogs::SetHooksForTests(nullptr);
        HexView::ForgetFlagsForTests();
        g_prompt = nullptr;
        LargeWindowTest::TearDown();
    }

    // Opens the bytes in the encoding (detected when none is given) in the active pane.
    Document* Show(const std::string& bytes, std::optional<Encoding> encoding = {}, const wchar_t* name = L"f.bin") {
        WriteWholeFile(dir / name, bytes);
        OpenRequest request;
        request.path = dir / name;
        request.encoding = encoding.value_or(Encoding{});
        request.encodingGiven = encoding.has_value();
        std::wstring error;
        Document* doc = TheApp.OpenPath(request, error);
        EXPECT_NE(doc, nullptr) << ToUtf8(error);
        if (doc) frame->ShowDoc(doc, true, -1, false);
        Pump();
        return doc;
    }
    // Shows the document as hex (turning its flag on when it is off) and answers the active pane's view.
    HexView* Hex() {
        if (!HexView::Shown(frame)) HexView::Toggle(frame);
        HexView* hex = HexView::For(frame, frame->activePane, false);
        EXPECT_TRUE(hex && hex->Visible());
        return hex;
    }
    static std::string Bytes(const Document* doc) {
        std::string bytes;
        EXPECT_TRUE(doc->EncodedText(bytes));
        return bytes;
    }
    void Type(HexView* hex, const std::wstring& keys) {
        for (wchar_t ch : keys) SendMessageW(hex->hwnd, WM_CHAR, ch, 0);
    }
    void Key(HexView* hex, WPARAM key) { SendMessageW(hex->hwnd, WM_KEYDOWN, key, 0); }
    const std::wstring& Notice() const { return frame->noticeText; }
};

TEST_F(HexViewTest, PlacementFollowsModeFlagAndBinaryFlag) {
    Document* bin = Show(std::string("\x00\x01\x02 binary\x00", 10));
    ASSERT_TRUE(bin);
    ASSERT_TRUE(bin->binary);
    EditorView& editor = frame->panes[0].view;
    // A binary document opens as hex in an Expert window, laid over the editor, which is hidden.
    ASSERT_TRUE(HexView::Shown(frame));
    HWND window = HexView::WindowOf(frame, 0);
    ASSERT_TRUE(window);
    EXPECT_FALSE(GetWindowLongPtrW(editor.hwnd, GWL_STYLE) & WS_VISIBLE);
    // The window gives the focus to the hex view instead of the hidden editor.
    EXPECT_EQ(frame->FocusTarget(), window);
    RECT hexRect{}, editorRect{};
    GetWindowRect(window, &hexRect);
    GetWindowRect(editor.hwnd, &editorRect);
    EXPECT_TRUE(EqualRect(&hexRect, &editorRect));
    EXPECT_EQ(HexView::For(frame, 0, false)->bytes, std::string("\x00\x01\x02 binary\x00", 10));

    // Other modes show the editor again; Expert shows the bytes again.
    for (UiMode mode : {UiMode::Advanced, UiMode::Simple}) {
        frame->SetMode(mode);
        Pump();
        EXPECT_FALSE(HexView::Shown(frame)) << mode;
        EXPECT_TRUE(GetWindowLongPtrW(editor.hwnd, GWL_STYLE) & WS_VISIBLE) << mode;
    }
    frame->SetMode(UiMode::Expert);
    Pump();
    EXPECT_TRUE(HexView::Shown(frame));

    // View.Hex turns the flag off, and a text document becomes hex only after View.Hex.
    frame->RunCommand(cmd::ViewHex);
    EXPECT_FALSE(HexView::Shown(frame));
    EXPECT_EQ(HexView::HexFlagOf(bin->id), 0);
    EXPECT_FALSE(frame->IsChecked(cmd::ViewHex));
    EXPECT_EQ(frame->FocusTarget(), editor.hwnd);
    Document* text = Show("plain text\n", {}, L"t.txt");
    ASSERT_TRUE(text);
    EXPECT_FALSE(HexView::Shown(frame));
    frame->RunCommand(cmd::ViewHex);
    EXPECT_TRUE(HexView::Shown(frame));
    EXPECT_TRUE(frame->IsChecked(cmd::ViewHex));
    EXPECT_EQ(HexView::For(frame, 0, false)->bytes, "plain text\n");
    // Going back to the binary tab hides it (its flag is off now); the text tab shows it again.
    frame->ActivateDoc(bin);
    Pump();
    EXPECT_FALSE(HexView::Shown(frame));
    frame->ActivateDoc(text);
    Pump();
    EXPECT_TRUE(HexView::Shown(frame));

    // Pane 1 of a window that is not split stays hidden and does not bring its editor back.
    frame->SetSplit(true);
    frame->ShowDoc(text, true, 1, false);
    Pump();
    ASSERT_TRUE(HexView::WindowOf(frame, 1));
    frame->SetSplit(false);
    Pump();
    EXPECT_EQ(HexView::WindowOf(frame, 1), nullptr);
    EXPECT_FALSE(GetWindowLongPtrW(frame->panes[1].view.hwnd, GWL_STYLE) & WS_VISIBLE);
}

TEST_F(HexViewTest, DocumentInLargeFileModeIsNeverHex) {
    TheSettings.LargeModeMB = 1;
    std::string bytes(largetest::kMiB + 100, 'x');
    bytes[10] = '\0';
    Document* doc = Show(bytes);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->largeFile);
    // The window's command is refused with large-file mode's words, before the hex view takes it: the
    // document keeps no choice to be shown as hex.
    EXPECT_FALSE(frame->IsEnabled(cmd::ViewHex));
    frame->RunCommand(cmd::ViewHex);
    EXPECT_EQ(Notice(), L"Large-file mode is read-only. File > Edit Whole File loads the file for editing.");
    EXPECT_EQ(HexView::HexFlagOf(doc->id), -1);
    EXPECT_FALSE(frame->IsChecked(cmd::ViewHex));
    HexView::Toggle(frame);
    EXPECT_FALSE(HexView::Shown(frame));
    EXPECT_EQ(HexView::WindowOf(frame, 0), nullptr);
}

TEST_F(HexViewTest, NibbleAndTextTypingOverwriteAndAppendWithUndo) {
    Document* doc = Show("\xFF\x10\x20", Encoding{1252, false}, L"w.txt");
    ASSERT_TRUE(doc);
    HexView* hex = Hex();
    ASSERT_TRUE(hex);
    ASSERT_TRUE(hex->editable);
    HMENU menu = hex->BuildContextMenu();
    EXPECT_FALSE(GetMenuState(menu, HexView::kMenuPaste, MF_BYCOMMAND) & MF_GRAYED);
    DestroyMenu(menu);
    // The first digit changes the high nibble at once and keeps the caret; the second steps on.
    Type(hex, L"4");
    EXPECT_EQ(Bytes(doc), "\x4F\x10\x20");
    EXPECT_TRUE(hex->lowNibble);
    EXPECT_EQ(hex->caret, 0);
    Type(hex, L"1");
    EXPECT_EQ(Bytes(doc), "\x41\x10\x20");
    EXPECT_EQ(hex->caret, 1);
    EXPECT_FALSE(hex->lowNibble);
    // One digit and an arrow key: only the high nibble changed.
    Type(hex, L"9g");
    Key(hex, VK_RIGHT);
    EXPECT_EQ(Bytes(doc), "\x41\x90\x20");
    EXPECT_FALSE(hex->lowNibble);
    // Ctrl+End in an editable view is one past the last byte: typing there appends.
    hex->MoveCaret(hex->MaxCaret(), false);
    EXPECT_EQ(hex->caret, 3);
    EXPECT_EQ(hex->StatusText(), L"Offset 0x3 (3)    end of data");
    Type(hex, L"7");
    EXPECT_EQ(Bytes(doc), std::string("\x41\x90\x20\x70"));
    Type(hex, L"A");
    EXPECT_EQ(Bytes(doc), std::string("\x41\x90\x20\x7A"));
    EXPECT_EQ(hex->caret, 4);
    // Tab: the text column types characters of the code page, overwriting; others are ignored.
    Key(hex, VK_TAB);
    EXPECT_TRUE(hex->textColumn);
    hex->MoveCaret(1, false);
    Type(hex, L"\u20ac\u2603\u00e9");
    EXPECT_EQ(Bytes(doc), std::string("\x41\x80\xE9\x7A"));
    EXPECT_EQ(hex->caret, 3);
    EXPECT_TRUE(doc->modified);
    // The view's own edits change its bytes in place; the next poll finds nothing to reload.
    EXPECT_EQ(hex->loadedChange, doc->changeCount);
    EXPECT_EQ(hex->bytes, Bytes(doc));
    // Each keystroke is its own undo step, taken back through the editing control.
    ASSERT_TRUE(hex->Command(cmd::EditUndo));
    EXPECT_EQ(Bytes(doc), std::string("\x41\x80\x20\x7A"));
    EXPECT_EQ(hex->bytes, Bytes(doc));
    ASSERT_TRUE(hex->Command(cmd::EditRedo));
    EXPECT_EQ(hex->bytes, std::string("\x41\x80\xE9\x7A"));
}

TEST_F(HexViewTest, EveryLatin1ByteCanBeTypedInHex) {
    Document* doc = Show(std::string(256, 'x'), Encoding{28591, false}, L"l.txt");
    ASSERT_TRUE(doc);
    HexView* hex = Hex();
    ASSERT_TRUE(hex);
    std::string expected;
    for (int b = 0; b < 256; ++b) {
        Type(hex, Sprintf(L"%02x", b));
        expected.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(Bytes(doc), expected);
    // The document holds the character of the same number.
    std::string utf8;
    for (int b = 0; b < 256; ++b) AppendUtf8(utf8, static_cast<uint32_t>(b));
    EXPECT_EQ(doc->Utf8Text(), utf8);
}

TEST_F(HexViewTest, DeleteAndBackspaceWithAndWithoutSelection) {
    Document* doc = Show("0123456789", Encoding{1252, false}, L"d.txt");
    ASSERT_TRUE(doc);
    HexView* hex = Hex();
    ASSERT_TRUE(hex);
    struct Step {
        const char* name;
        int64_t anchor, caret;
        WPARAM key;
        const char* bytes;
        int64_t caretAfter;
    };
    const Step steps[] = {
        {"Backspace at 0 does nothing", 0, 0, VK_BACK, "0123456789", 0},
        {"Backspace deletes the byte before", 3, 3, VK_BACK, "013456789", 2},
        {"Delete deletes the byte at the caret", 2, 2, VK_DELETE, "01456789", 2},
        {"Delete at the end does nothing", 8, 8, VK_DELETE, "01456789", 8},
        {"a selection goes whole with Delete", 5, 1, VK_DELETE, "089", 1},
        {"a selection past the end is clipped, with Backspace", 3, 1, VK_BACK, "0", 1},
    };
    for (const Step& s : steps) {
        hex->anchor = s.anchor;
        hex->caret = s.caret;
        Key(hex, s.key);
        EXPECT_EQ(Bytes(doc), s.bytes) << s.name;
        EXPECT_EQ(hex->caret, s.caretAfter) << s.name;
        EXPECT_EQ(hex->anchor, hex->caret) << s.name;
    }
    ASSERT_TRUE(hex->Command(cmd::EditUndo));
    EXPECT_EQ(hex->bytes, "089");
}

TEST_F(HexViewTest, ClipboardPasteCopyAndCommands) {
    Document* doc = Show("ABCDEFGHIJKLMN", Encoding{1252, false}, L"p.txt");
    ASSERT_TRUE(doc);
    HexView* hex = Hex();
    ASSERT_TRUE(hex);
    struct Case {
        const char* name;
        bool textColumn;
        int64_t anchor, caret;
        const wchar_t* clip;
        const char* bytes;
        int64_t caretAfter;
    };
    const Case cases[] = {
        {"hex with separators", false, 0, 0, L"0A 0b,0C-1f", "\x0A\x0B\x0C\x1F" "EFGHIJKLMN", 4},
        {"a 0x prefix falls back to characters", false, 4, 4, L"0x41", "\x0A\x0B\x0C\x1F" "0x41IJKLMN", 8},
        {"an odd count of digits too", false, 8, 8, L"abc", "\x0A\x0B\x0C\x1F" "0x41abcLMN", 11},
        {"text column takes characters; unmappable ones are skipped", true, 0, 0, L"\u20ac\u2603z",
         "\x80z\x0C\x1F" "0x41abcLMN", 2},
        {"four bytes over a selection of ten overwrite four", false, 11, 2, L"01020304",
         "\x80z\x01\x02\x03\x04" "41abcLMN", 6},
        {"past the end grows the data", false, 12, 12, L"41 42 43 44", "\x80z\x01\x02\x03\x04" "41abcLABCD", 16},
    };
    for (const Case& c : cases) {
        hex->textColumn = c.textColumn;
        hex->anchor = c.anchor;
        hex->caret = c.caret;
        ASSERT_TRUE(SetClipboardText(hex->hwnd, c.clip)) << c.name;
        ASSERT_TRUE(hex->Command(cmd::EditPaste)) << c.name;
        EXPECT_EQ(Bytes(doc), c.bytes) << c.name;
        EXPECT_EQ(hex->caret, c.caretAfter) << c.name;
    }
    // A whole paste is one undo step, and the view reloads at once.
    ASSERT_TRUE(hex->Command(cmd::EditUndo));
    EXPECT_EQ(hex->bytes, "\x80z\x01\x02\x03\x04" "41abcLMN");

    // Copy: hex in the hex column, text in the text column (substitutes as "."); Cut removes nothing.
    hex->textColumn = false;
    hex->anchor = 0;
    hex->caret = 3;
    ASSERT_TRUE(hex->Command(cmd::EditCut));
    EXPECT_EQ(GetClipboardText(hex->hwnd), L"80 7A 01 02");
    EXPECT_EQ(Notice(), L"Copied 4 bytes as hex.");
    EXPECT_EQ(hex->bytes.size(), 14u);
    hex->textColumn = true;
    hex->anchor = hex->caret = 1;
    ASSERT_TRUE(hex->Command(cmd::EditCopy));
    EXPECT_EQ(GetClipboardText(hex->hwnd), L"z");
    EXPECT_EQ(Notice(), L"Copied 1 byte as text.");
    hex->anchor = 3;
    hex->caret = 0;
    hex->Copy(true);
    // 0x80 is the euro sign in this code page, but the control range shows as ".".
    EXPECT_EQ(GetClipboardText(hex->hwnd), L".z..");
    // One past the last byte without a selection copies nothing and says so.
    hex->anchor = hex->caret = 14;
    hex->Copy(false);
    EXPECT_EQ(GetClipboardText(hex->hwnd), L"");
    EXPECT_EQ(Notice(), L"Copied 0 bytes as hex.");

    // Select all stops on the last byte even in an editable view.
    ASSERT_TRUE(hex->Command(cmd::EditSelectAll));
    EXPECT_EQ(hex->anchor, 0);
    EXPECT_EQ(hex->caret, 13);
    // Other commands go on to the window.
    EXPECT_FALSE(hex->Command(cmd::FileNew));
}

TEST_F(HexViewTest, CopyStopsAboveTheLimit) {
    Document* doc = Show("ab", Encoding{1252, false}, L"c.txt");
    ASSERT_TRUE(doc);
    HexView* hex = Hex();
    ASSERT_TRUE(hex);
    // The view's copy alone is enough for copying; the poll would put the document back.
    KillTimer(hex->hwnd, HexView::kTimerPoll);
    hex->bytes.assign(HexView::kCopyLimit + 2, 'q');
    SetClipboardText(hex->hwnd, L"before");
    hex->anchor = 0;
    hex->caret = HexView::kCopyLimit + 1;
    hex->Copy(true);
    EXPECT_EQ(Notice(), L"The selection is too large to copy.");
    EXPECT_EQ(GetClipboardText(hex->hwnd), L"before");
    hex->caret = HexView::kCopyLimit;
    hex->Copy(true);
    EXPECT_EQ(Notice(), L"Copied 16777217 bytes as text.");
    EXPECT_EQ(GetClipboardText(hex->hwnd).size(), static_cast<size_t>(HexView::kCopyLimit + 1));

    // While another thread holds the clipboard open, the copy says it could not copy and leaves the
    // clipboard as it was.
    SetClipboardText(hex->hwnd, L"kept");
    HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread holder([&] {
        const bool open = OpenClipboard(nullptr) != FALSE;
        SetEvent(opened);
        WaitForSingleObject(release, 30000);
        if (open) CloseClipboard();
    });
    WaitForSingleObject(opened, 30000);
    hex->anchor = 0;
    hex->caret = 1;
    hex->Copy(false);
    EXPECT_EQ(Notice(), L"Could not open the clipboard to copy the bytes.");
    SetEvent(release);
    holder.join();
    CloseHandle(opened);
    CloseHandle(release);
    EXPECT_EQ(GetClipboardText(hex->hwnd), L"kept");
}

TEST_F(HexViewTest, CommandsReachOnlyTheFocusedViewThroughTheWindow) {
    Document* doc = Show("0123456789abcdefXYZ", Encoding{1252, false}, L"g.txt");
    ASSERT_TRUE(doc);
    HexView* hex = Hex();
    ASSERT_TRUE(hex);
    ASSERT_EQ(testsupport::GiveFocus(frame->hwnd, hex->hwnd), hex->hwnd);
    struct Case {
        const wchar_t* answer;
        int64_t caret;
    };
    const Case cases[] = {{L"0x11", 17}, {L"  16 ", 16}, {L"0755", 19}, {L"-5", 0}, {L"12ab", 12}, {L"9999", 19}};
    for (const Case& c : cases) {
        prompt.answer = c.answer;
        frame->RunCommand(cmd::SearchGoTo);
        EXPECT_EQ(hex->caret, c.caret) << ToUtf8(c.answer);
    }
    EXPECT_EQ(prompt.asked, L"Go to Offset|Offset (decimal, or hexadecimal with a 0x prefix):|0xC");
    prompt.ok = false;
    frame->RunCommand(cmd::SearchGoToOffset);
    EXPECT_EQ(hex->caret, 19);
    frame->RunCommand(cmd::EditSelectAll);
    EXPECT_EQ(hex->anchor, 0);
    EXPECT_EQ(hex->caret, 18);
    // The editor's own select-all did not run.
    EXPECT_TRUE(frame->panes[0].view.SelectionEmpty());
    frame->RunCommand(cmd::EditDelete);
    EXPECT_EQ(Bytes(doc), "");
    frame->RunCommand(cmd::EditUndo);
    EXPECT_EQ(hex->bytes, "0123456789abcdefXYZ");
}

TEST_F(HexViewTest, RefusedEditsShowTheirNotice) {
    const std::wstring multiByte =
        L"Bytes can be edited for single-byte encodings only. Reopen the file as ANSI or Western (ISO 8859-1) to "
        L"edit it here.";
    struct Case {
        const char* name;
        std::optional<Encoding> encoding;
        bool readOnly;
        bool textColumn;
        const wchar_t* keys;
        std::wstring notice;
        const char* typedFirst;  // UTF-8 text typed into the editor at the start first
        const wchar_t* mode;
    };
    const Case cases[] = {
        {"UTF-8 hex digit", Encoding{65001, false}, false, false, L"4", multiByte, "", L"read-only for UTF-8 text"},
        {"UTF-8 character", Encoding{65001, false}, false, true, L"q", multiByte, "", L"read-only for UTF-8 text"},
        {"UTF-8 character outside ASCII", Encoding{65001, false}, false, true, L"\u00e9", multiByte, "",
         L"read-only for UTF-8 text"},
        {"read-only", Encoding{1252, false}, true, false, L"4", L"The document is read-only.", "", L"read-only"},
        // Saved as two "?" bytes: offsets after it would land one character too far.
        {"a character the code page cannot hold", Encoding{1252, false}, false, false, L"50", multiByte,
         "A\xF0\x9F\x98\x80", L"read-only for ANSI text"},
    };
    int n = 0;
    for (const Case& c : cases) {
        Document* doc = Show("text \xC3\xA9", c.encoding, (L"n" + std::to_wstring(n++) + L".txt").c_str());
        ASSERT_TRUE(doc) << c.name;
        if (c.readOnly) {
            doc->readOnly = true;
            doc->SetSciReadOnly(true);
        }
        frame->panes[frame->activePane].view.InsertText(0, c.typedFirst);
        HexView* hex = Hex();
        ASSERT_TRUE(hex) << c.name;
        hex->Reload();
        EXPECT_FALSE(hex->editable) << c.name;
        hex->textColumn = c.textColumn;
        frame->noticeText.clear();
        const std::string before = Bytes(doc);
        Type(hex, c.keys);
        EXPECT_EQ(Notice(), c.notice) << c.name;
        EXPECT_EQ(Bytes(doc), before) << c.name;
        EXPECT_EQ(hex->ModeText(), c.mode) << c.name;
        // The context menu offers Paste only in an editable view; copying needs bytes only.
        HMENU menu = hex->BuildContextMenu();
        EXPECT_TRUE(GetMenuState(menu, HexView::kMenuPaste, MF_BYCOMMAND) & MF_GRAYED) << c.name;
        EXPECT_FALSE(GetMenuState(menu, HexView::kMenuCopyHex, MF_BYCOMMAND) & MF_GRAYED) << c.name;
        DestroyMenu(menu);
        HexView::Toggle(frame);
    }
}

TEST_F(HexViewTest, FollowsTheOtherPaneWithinOnePoll) {
    Document* doc = Show(std::string(40, 'a') + std::string("\x00", 1), {}, L"o.bin");
    ASSERT_TRUE(doc);
    HexView* hex = Hex();
    ASSERT_TRUE(hex);
    frame->SetSplit(true);
    frame->ShowDoc(doc, true, 1, false);
    frame->FocusPane(0);
    Pump();
    ASSERT_TRUE(HexView::WindowOf(frame, 0));
    hex->anchor = 35;
    hex->caret = 38;
    const int64_t polled = hex->loadedChange;
    // Text typed in the other pane shortens the document.
    EditorView& other = frame->panes[1].view;
    other.Call(SCI_DELETERANGE, 0, 30);
    EXPECT_EQ(hex->loadedChange, polled);
    SendMessageW(hex->hwnd, WM_TIMER, HexView::kTimerPoll, 0);
    EXPECT_EQ(hex->bytes, std::string(10, 'a') + std::string("\x00", 1));
    EXPECT_EQ(hex->caret, hex->MaxCaret());
    EXPECT_EQ(hex->anchor, hex->MaxCaret());
    EXPECT_LE(hex->caret, 11);
    // A poll with nothing new reloads nothing.
    hex->bytes = "kept";
    SendMessageW(hex->hwnd, WM_TIMER, HexView::kTimerPoll, 0);
    EXPECT_EQ(hex->bytes, "kept");
}

TEST_F(HexViewTest, StatusIsTheAccessibleValueAndTheWheelScrolls) {
    std::string bytes;
    for (int i = 0; i < 16 * 200; ++i) bytes.push_back(static_cast<char>(i % 251 == 0 ? 0 : 'a' + i % 26));
    Document* doc = Show(bytes, Encoding{28591, false}, L"s.txt");
    ASSERT_TRUE(doc);
    doc->readOnly = true;
    HexView* hex = Hex();
    ASSERT_TRUE(hex);
    hex->Reload();
    ASSERT_FALSE(hex->editable);
    testsupport::RecordingPropServices services;
    testsupport::PropServicesScope scope(&services);
    hex->MoveCaret(INT64_MAX, false);
    // A read-only view stops on the last byte.
    EXPECT_EQ(hex->caret, 16 * 200 - 1);
    EXPECT_EQ(hex->lastStatus, hex->StatusText());
    EXPECT_EQ(hex->lastStatus, L"Offset 0xC7F (3199)    Byte 0x62 = 98 'b'");
    ASSERT_NE(services.Text(hex->hwnd, PROPID_ACC_VALUE), nullptr);
    EXPECT_EQ(*services.Text(hex->hwnd, PROPID_ACC_VALUE), hex->lastStatus);
    // An unchanged status is not published again.
    const size_t published = services.sets.size();
    hex->MoveCaret(INT64_MAX, false);
    EXPECT_EQ(services.sets.size(), published);
    const int64_t top = hex->topRow;
    EXPECT_EQ(top, 199 - hex->VisibleRows() + 1);
    for (int i = 0; i < 3; ++i) SendMessageW(hex->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 40), 0);
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    EXPECT_EQ(hex->topRow, top - static_cast<int64_t>(lines));
    EXPECT_EQ(hex->caret, 16 * 200 - 1);
    // A change of DPI measures the font again (Wine sends no WM_DPICHANGED_AFTERPARENT itself).
    const int width = hex->charWidth, height = hex->lineHeight;
    hex->charWidth = hex->lineHeight = 1;
    SendMessageW(hex->hwnd, WM_DPICHANGED_AFTERPARENT, 0, 0);
    EXPECT_EQ(hex->charWidth, width);
    EXPECT_EQ(hex->lineHeight, height);
    EXPECT_GT(height, width);
    // So does applying the theme, after another font size was chosen.
    const int fontSize = TheSettings.FontSize;
    TheSettings.FontSize = fontSize * 2;
    frame->ApplyTheme();
    EXPECT_GT(hex->lineHeight, height);
    TheSettings.FontSize = fontSize;
    frame->ApplyTheme();
    EXPECT_EQ(hex->lineHeight, height);
    // Its font is fixed-pitch even where the configured face is missing (Consolas under Wine): every
    // character takes the width of "0" that the cells are measured by, so none overlaps the next.
    {
        HDC dc = GetDC(hex->hwnd);
        HGDIOBJ old = SelectObject(dc, hex->font);
        for (wchar_t c : std::wstring(L"0WiM.|")) {
            SIZE size{};
            GetTextExtentPoint32W(dc, &c, 1, &size);
            EXPECT_EQ(size.cx, width) << static_cast<char>(c);
        }
        SelectObject(dc, old);
        ReleaseDC(hex->hwnd, dc);
    }
    // The rows seen are those of the document.
    const HexView::Row row = hex->RowAt(0);
    EXPECT_EQ(row.offset, L"00000000");
    EXPECT_EQ(row.hex.front(), L"00");
    EXPECT_EQ(row.text, L".bcdefghijklmnop");
}

// Holds Shift and Ctrl down, as GetKeyState sees them, for the life of the scope.
class KeysDown {
public:
    KeysDown(bool shift, bool ctrl) {
        GetKeyboardState(saved_);
        BYTE state[256];
        memcpy(state, saved_, sizeof(state));
        state[VK_SHIFT] = shift ? 0x80 : 0;
        state[VK_CONTROL] = ctrl ? 0x80 : 0;
        SetKeyboardState(state);
    }
    ~KeysDown() { SetKeyboardState(saved_); }
    KeysDown(const KeysDown&) = delete;
    KeysDown& operator=(const KeysDown&) = delete;

private:
    BYTE saved_[256]{};
};

TEST_F(HexViewTest, KeyboardAndMouseMoveTheCaret) {
    Document* doc = Show(std::string(100, 'k'), Encoding{1252, false}, L"k.txt");
    ASSERT_TRUE(doc);
    HexView* hex = Hex();
    ASSERT_TRUE(hex);
    const int64_t rows = hex->VisibleRows();
    struct Step {
        const char* name;
        WPARAM key;
        bool shift, ctrl;
        int64_t caret, anchor;
    };
    // Starting from offset 20 (row 1, column 4); editable, so the caret may reach 100.
    const Step steps[] = {
        {"Right", VK_RIGHT, false, false, 21, 21},
        {"Shift+Down extends", VK_DOWN, true, false, 37, 21},
        {"Shift+End to the row's last column", VK_END, true, false, 47, 21},
        {"Esc collapses without moving", VK_ESCAPE, false, false, 47, 47},
        {"Home to the row's start", VK_HOME, false, false, 32, 32},
        {"Up", VK_UP, false, false, 16, 16},
        {"Left at the row start", VK_LEFT, false, false, 15, 15},
        {"Ctrl+End one past the last byte", VK_END, false, true, 100, 100},
        {"Ctrl+Home", VK_HOME, false, true, 0, 0},
        {"Up at the top stays", VK_UP, false, false, 0, 0},
        {"Page Down", VK_NEXT, false, false, std::min<int64_t>(16 * rows, 100), std::min<int64_t>(16 * rows, 100)},
    };
    hex->MoveCaret(20, false);
    for (const Step& s : steps) {
        {
            KeysDown keys(s.shift, s.ctrl);
            Key(hex, s.key);
        }
        EXPECT_EQ(hex->caret, s.caret) << s.name;
        EXPECT_EQ(hex->anchor, s.anchor) << s.name;
    }
    // Tab switches the column and forgets a half-typed byte.
    hex->lowNibble = true;
    Key(hex, VK_TAB);
    EXPECT_TRUE(hex->textColumn);
    EXPECT_FALSE(hex->lowNibble);

    // A click picks the column and the byte; Shift+click and a drag extend the selection.
    hex->topRow = 0;
    // The middle of row 1, below the header band.
    const int rowY = MulDiv(4, static_cast<int>(hex->dpi), 96) + hex->lineHeight * 2 + hex->lineHeight / 2;
    SendMessageW(hex->hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(hex->HexCellX(3) + 1, rowY));
    SendMessageW(hex->hwnd, WM_LBUTTONUP, 0, 0);
    EXPECT_FALSE(hex->textColumn);
    EXPECT_EQ(hex->caret, 19);
    EXPECT_EQ(hex->anchor, 19);
    const int textX = MulDiv(8, static_cast<int>(hex->dpi), 96) + (61 + 9) * hex->charWidth + 1;
    SendMessageW(hex->hwnd, WM_LBUTTONDOWN, MK_SHIFT, MAKELPARAM(textX, rowY));
    EXPECT_TRUE(hex->textColumn);
    EXPECT_EQ(hex->caret, 25);
    EXPECT_EQ(hex->anchor, 19);
    SendMessageW(hex->hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(hex->HexCellX(1), rowY + hex->lineHeight));
    SendMessageW(hex->hwnd, WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(hex->caret, 33);
    EXPECT_EQ(hex->anchor, 19);
    EXPECT_TRUE(hex->textColumn);
    EXPECT_FALSE(hex->dragging);
    EXPECT_EQ(hex->StatusText(), L"Offset 0x21 (33)    Byte 0x6B = 107 'k'    15 bytes selected");
}

// The first rows against xxd -u -g1, and Copy as hex against xxd -p -u -c1 joined by spaces.
TEST_F(HexViewTest, RowsAndCopyAgreeWithXxd) {
    const std::string sample = testsupport::ReadBuiltFixture(L"hexview", L"sample.bin");
    const std::string dump = testsupport::ReadBuiltFixture(L"hexview", L"sample.xxd");
    std::string plain = testsupport::ReadBuiltFixture(L"hexview", L"sample.hex");
    ASSERT_FALSE(sample.empty());
    Document* doc = Show(sample, {}, L"sample.bin");
    ASSERT_TRUE(doc);
    HexView* hex = Hex();
    ASSERT_TRUE(hex);
    ASSERT_EQ(hex->bytes, sample);

    std::istringstream lines(dump);
    std::string line;
    int64_t row = 0;
    for (; row < 20 && std::getline(lines, line); ++row) {
        SCOPED_TRACE(line);
        // "00000010: 10 11 ... 1F  ................"
        const HexView::Row shown = hex->RowAt(row);
        // This xxd writes the offsets in lower case even with -u.
        std::string offset = line.substr(0, 8);
        for (char& ch : offset) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(ToUtf8(shown.offset), offset);
        std::istringstream fields(line.substr(10));
        std::vector<std::string> cells;
        for (size_t i = 0; i < shown.hex.size(); ++i) {
            std::string cell;
            fields >> cell;
            cells.push_back(cell);
            EXPECT_EQ(ToUtf8(shown.hex[i]), cell) << "column " << i;
        }
        const std::string text = line.substr(line.size() - shown.hex.size());
        for (size_t i = 0; i < text.size(); ++i) {
            // xxd prints ASCII only; where it prints a character, the view prints the same one.
            if (text[i] != '.' || shown.text[i] == L'.')
                { EXPECT_EQ(shown.text[i], static_cast<wchar_t>(text[i])) << "column " << i; }
        }
    }
    EXPECT_GE(row, 19);

    while (!plain.empty() && (plain.back() == '\n' || plain.back() == '\r')) plain.pop_back();
    hex->SelectAll();
    hex->Copy(false);
    EXPECT_EQ(ToUtf8(GetClipboardText(hex->hwnd)), plain);
}

}  // namespace
