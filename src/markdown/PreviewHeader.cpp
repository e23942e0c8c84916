// The preview pane's header bar (title, document name and buttons), its context menu, the commands and
// keys it takes while the page has the focus, and what it tells screen readers.
#include <windowsx.h>

#include <algorithm>

#include "ai/Ai.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "markdown/Preview.h"
#include "shell/BarDrawing.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/Host.h"

namespace preview {
// Lays out, draws and operates the bar above the page. UpdateHeader builds the buttons list from
// answerShown, placedMode and previousMode, and painting, hit testing and the screen reader
// methods all read that list, so it has to be rebuilt when those values change. A button press
// ends in HeaderAction by its kind, a menu choice in MenuAction by its id. Mode 0 is closed, 1
// side by side and 2 the reading view. Keys come in through PreTranslate or BrowserKey, commands
// through Command.
extern TextMeasure g_measure;
// When set, it replaces TrackPopupMenu in ShowMenu and returns the chosen id; g_measure replaces
// GDI text measuring in the same way.
extern MenuPicker g_picker;
}  // namespace preview

namespace {

// Sizes at 96 dpi.
constexpr int kHeaderHeight = 28;
constexpr int kTextMargin = 10;
constexpr int kGap = 4;
constexpr int kTitleIndent = 10;
constexpr int kTitleGap = 6;
constexpr int kNameGap = 8;
constexpr int kHoverRadius = 4;
// Width kept free for the answer's title when UpdateHeader decides whether captions still fit.
constexpr int kAnswerTitleReserve = 70;
constexpr int kMessageMargin = 16;

// Private Use Area code points, which only make sense in the icon font; a button showing one needs
// its spoken name from elsewhere.
constexpr wchar_t kGlyphClose = 0xE8BB;
constexpr wchar_t kGlyphStop = 0xE71A;
constexpr wchar_t kGlyphCopy = 0xE8C8;
constexpr wchar_t kGlyphReplace = 0xE70F;
constexpr wchar_t kGlyphReport = 0xE7C1;

// GetKeyState sets the high bit while a key is held, which makes the SHORT negative.
bool CtrlDown() {
    return GetKeyState(VK_CONTROL) < 0;
}

// The tab puts the shortcut in the menu's right-hand column; a command without a shortcut gets no
// tab either.
std::wstring ShortcutSuffix(int id) {
    const std::wstring text = CommandShortcutText(id);
    return text.empty() ? text : L"\t" + text;
}

std::wstring EscapeKeyText() {
    return ShortcutText(Shortcut{VK_ESCAPE, 0}, true);
}

}  // namespace

// ---- Layout ----

void Preview::EnsureFonts() {
    // Both fonts are kept until the pane's dpi changes, for example on another monitor. Measuring
    // and painting need them, so UpdateHeader and PaintTo call this first.
    const int dpi = DpiOf(paneWindow);
    if (textFont && fontDpi == dpi) return;
    if (textFont) DeleteObject(textFont);
    if (iconFont) DeleteObject(iconFont);
    textFont = CreateUiFont(static_cast<UINT>(dpi), 0, false);
    iconFont = CreateIconFont(dpi, MulDiv(10, 96, 72));
    fontDpi = dpi;
}

// Measures with whatever font is selected in dc, so callers select textFont beforehand. Without a
// hook or a dc the width is 0.
int Preview::TextWidth(HDC dc, const std::wstring& text) {
    if (preview::g_measure) return preview::g_measure(text);
    SIZE size{};
    if (dc) GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// Buttons are placed from right to left: x is the new button's right edge and moves left past it.
// At 96 dpi an icon button is 28 - 2 * 4 = 20 wide, so x = 396 gives a button from 376 to 396 and
// leaves x at 372.
void Preview::AddButton(int& x, int kind, const std::wstring& text, bool icon, const std::wstring& label) {
    const int dpi = DpiOf(paneWindow);
    const int height = ScaleLength(kHeaderHeight, dpi), gap = ScaleLength(kGap, dpi);
    int width = 0;
    if (icon) {
        width = height - 2 * gap;
    } else {
        HDC dc = paneWindow ? GetDC(paneWindow) : nullptr;
        HGDIOBJ old = dc && textFont ? SelectObject(dc, textFont) : nullptr;
        width = TextWidth(dc, text) + 2 * ScaleLength(kTextMargin, dpi);
        if (old) SelectObject(dc, old);
        if (dc) ReleaseDC(paneWindow, dc);
    }
    preview::HeaderButton button;
    button.location = RECT{x - width, gap, x, height - gap};
    button.kind = kind;
    button.text = text;
    button.icon = icon;
    button.label = label;
    buttons.push_back(std::move(button));
    x -= width + gap;
}

void Preview::UpdateHeader() {
    // The old kinds are remembered so that the event at the end is sent only when buttons appear,
    // vanish or change order, not on every resize.
    std::vector<int> kept;
    for (const preview::HeaderButton& b : buttons) kept.push_back(b.kind);
    buttons.clear();
    if (!paneWindow) return;
    EnsureFonts();
    RECT client{};
    GetClientRect(paneWindow, &client);
    const int dpi = DpiOf(paneWindow);
    const int margin = ScaleLength(kTextMargin, dpi), gap = ScaleLength(kGap, dpi);
    int x = client.right - gap;
    using namespace preview::ButtonKind;
    if (answerShown) {
        const ext::AiAnswerState info = ext::AiAnswerInfo(window);
        HDC dc = GetDC(paneWindow);
        HGDIOBJ old = SelectObject(dc, textFont);
        const std::wstring report = Tr(L"Report"), copy = Tr(L"Copy"), stop = Tr(L"Stop");
        // Width of the captioned layout: each button takes its text, two margins and a gap. Texts
        // of 40 and 30 at 96 dpi need 70 + 4 * 10 + 2 * 4 = 118.
        int needed = TextWidth(dc, report) + TextWidth(dc, copy) + 4 * margin + 2 * gap;
        if (!info.replaceLabel.empty()) needed += TextWidth(dc, info.replaceLabel) + 2 * margin + gap;
        if (info.busy) needed += TextWidth(dc, stop) + 2 * margin + gap;
        SelectObject(dc, old);
        ReleaseDC(paneWindow, dc);
        // What remains after the title's reserve and the close button is compared with the need.
        // For 118 at 96 dpi, a pane of 216 keeps the captions (216 - 70 - 28 = 118) and one of 215
        // changes to glyphs.
        const bool narrow =
            client.right - ScaleLength(kAnswerTitleReserve, dpi) - ScaleLength(kHeaderHeight, dpi) < needed;
        // All the optional buttons change together. In the narrow form the caption becomes the
        // label, so screen readers still get a name.
        auto add = [&](int kind, wchar_t glyph, const std::wstring& caption) {
            if (narrow) AddButton(x, kind, std::wstring(1, glyph), true, caption);
            else AddButton(x, kind, caption, false, std::wstring());
        };
        // Added first, so it stands rightmost; the others follow to its left.
        AddButton(x, preview::ButtonKind::CloseAnswer, std::wstring(1, kGlyphClose), true, Tr(L"Close answer"));
        if (!info.replaceLabel.empty()) add(Replace, kGlyphReplace, info.replaceLabel);
        add(Copy, kGlyphCopy, copy);
        if (info.busy) add(Stop, kGlyphStop, stop);
        add(Report, kGlyphReport, report);
    } else if (placedMode == 2) {
        AddButton(x, Edit, Tr(L"Edit"), false, std::wstring());
        // When the reading view was entered from side by side, Edit already leads back there and a
        // second button would do the same.
        if (previousMode != 1) AddButton(x, SideBySide, Tr(L"Side by side"), false, std::wstring());
    } else {
        // The label stays empty here; Item takes this button's name from the menu text.
        AddButton(x, ClosePreview, std::wstring(1, kGlyphClose), true, std::wstring());
        AddButton(x, ReadingView, Tr(L"Reading view"), false, std::wstring());
    }
    std::vector<int> now;
    for (const preview::HeaderButton& b : buttons) now.push_back(b.kind);
    if (now != kept) NotifyWinEvent(EVENT_OBJECT_REORDER, paneWindow, OBJID_CLIENT, CHILDID_SELF);
}

// Returns the kind, not an index, so the result still fits after a rebuild. 0 means no button, so
// no kind may have that value.
int Preview::HitTest(POINT point) const {
    for (const preview::HeaderButton& b : buttons)
        if (PtInRect(&b.location, point)) return b.kind;
    return 0;
}

// ---- Drawing ----

void Preview::Paint() {
    BufferedPaint paint(paneWindow);
    PaintTo(paint.Dc(), paint.Client());
}

void Preview::PaintTo(HDC dc, const RECT& client) {
    EnsureFonts();
    const Theme& theme = CurrentTheme();
    const int dpi = DpiOf(paneWindow);
    const int width = client.right - client.left;
    // A pane lower than the header gets a header cut to its own height.
    const int h = std::min<int>(ScaleLength(kHeaderHeight, dpi), client.bottom);
    FillSolid(dc, RECT{0, 0, width, h}, theme.WindowBack);
    FillSolid(dc, RECT{0, h - 1, width, h}, theme.Border);
    // The area below the header is filled only while no ready page covers it.
    if (!shown || !shown->Ready() || noBrowser) FillSolid(dc, RECT{0, h, width, client.bottom}, theme.EditorBack);

    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, textFont);
    const UINT centred = DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX;
    for (const preview::HeaderButton& b : buttons) {
        if (b.kind == hoveredKind)
            FillRoundRect(dc, b.location, ScaleLength(kHoverRadius, dpi), theme.HoverBack, theme.HoverBack);
        RECT r = b.location;
        if (b.icon) {
            DrawGlyph(dc, iconFont, b.text.empty() ? L' ' : b.text[0], r, theme.WindowText);
            // Selected again so that later captions and the title use the text font, whatever the
            // glyph drawing left in the dc.
            SelectObject(dc, textFont);
        } else {
            SetTextColor(dc, theme.WindowText);
            DrawTextW(dc, b.text.c_str(), static_cast<int>(b.text.size()), &r, centred);
        }
    }

    // The last button in the list is the leftmost one, so its left edge limits the title.
    const LONG right = buttons.empty() ? width : buttons.back().location.left - ScaleLength(kTitleGap, dpi);
    RECT titleBox{ScaleLength(kTitleIndent, dpi), 0, right, h};
    const std::wstring title = answerShown ? answerTitle : placedMode == 2 ? Tr(L"Reading view") : Tr(L"Preview");
    const UINT line = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    SetTextColor(dc, theme.WindowText);
    DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &titleBox, line);
    if (!answerShown && doc && placedMode != 0) {
        SIZE size{};
        GetTextExtentPoint32W(dc, title.c_str(), static_cast<int>(title.size()), &size);
        RECT nameBox = titleBox;
        nameBox.left += size.cx + ScaleLength(kNameGap, dpi);
        // The name gets only the room behind the full title. If the title itself had to be
        // shortened, the box is empty and the name is left out.
        if (nameBox.left < nameBox.right) {
            const std::wstring name = doc->DisplayName();
            SetTextColor(dc, theme.DimText);
            DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &nameBox, line);
        }
    }
    if (noBrowser) {
        const std::wstring text = Tr(
            L"The preview needs a web browser component, either Internet Explorer's (MSHTML) or the Microsoft Edge "
            L"WebView2 Runtime, and neither is available on this PC.");
        const int margin = ScaleLength(kMessageMargin, dpi);
        RECT box{margin, h + margin, width - margin, client.bottom};
        SetTextColor(dc, theme.DimText);
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_WORDBREAK | DT_NOPREFIX);
    }
    SelectObject(dc, oldFont);
}

// ---- Actions ----

void Preview::HeaderAction(int kind) {
    using namespace preview::ButtonKind;
    switch (kind) {
        case ReadingView: SetMode(2); break;
        case SideBySide: SetMode(1); break;
        case ClosePreview: SetMode(0); break;
        // Leaves the reading view for side by side if that was the mode before it, otherwise for
        // the editor alone.
        case Edit: SetMode(previousMode == 1 ? 1 : 0); break;
        case Stop: ext::AiAnswerAction(window, 1); break;
        case Copy: ext::AiAnswerAction(window, 2); break;
        case Replace:
            // Using the answer needs the window's AI state; without one the press does nothing.
            if (AiState* state = ext::AiStateOf(window))
                ext::AiUseAnswer(window, state);
            break;
        case preview::ButtonKind::CloseAnswer: ext::AiAnswerAction(window, 4); break;
        case Report:
            if (ext::AiStateOf(window)) ext::AiReport(window);
            break;
        default: break;
    }
}

// The ids 1 to 10 are private to this menu and must agree with the cases in MenuAction; they don't
// follow the order on screen.
void Preview::ShowMenu(POINT screen) {
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    // Copy is grayed when no page is shown or the page reports nothing to copy.
    const UINT copyState = shown && shown->CanCopy() ? MF_ENABLED : MF_GRAYED;
    AppendMenuW(menu, MF_STRING | copyState, 1, Tr(L"&Copy\tCtrl+C"));
    AppendMenuW(menu, MF_STRING, 2, Tr(L"Select &All\tCtrl+A"));
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    auto checked = [](bool on) { return MF_STRING | (on ? MF_CHECKED : MF_UNCHECKED); };
    if (answerShown) {
        AppendMenuW(menu, MF_STRING, 7, Tr(L"&Print..."));
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, 10, Tr(L"C&lose Answer"));
    } else {
        // The automatic preview setting is kept per window mode, so the check mark reflects the
        // current mode's layout.
        const bool autoPreview = TheSettings.Layouts[static_cast<int>(window->Mode())].MarkdownAutoPreview;
        AppendMenuW(menu, checked(placedMode == 1), 3,
                    (Tr(L"&Side by Side") + ShortcutSuffix(cmd::ViewMarkdownPreview)).c_str());
        AppendMenuW(menu, checked(placedMode == 2), 4,
                    (Tr(L"&Reading View") + ShortcutSuffix(cmd::ViewMarkdownReadingView)).c_str());
        AppendMenuW(menu, checked(TheSettings.SyncScroll), 5, Tr(L"S&ynchronize Scrolling"));
        AppendMenuW(menu, checked(autoPreview), 9, Tr(L"Open Markdown Files with Pre&view"));
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, 6, Tr(L"&Export as HTML..."));
        AppendMenuW(menu, MF_STRING, 7, Tr(L"&Print..."));
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, 8, Tr(L"C&lose Preview"));
    }
    // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND. A dismissed
    // menu gives 0, which MenuAction ignores.
    const int id = preview::g_picker
                       ? preview::g_picker(menu)
                       : static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0,
                                                         paneWindow ? paneWindow : window->Window(), nullptr));
    DestroyMenu(menu);
    MenuAction(id);
}

void Preview::MenuAction(int id) {
    switch (id) {
        case 1:
            if (shown) shown->Copy();
            break;
        case 2:
            if (shown) shown->SelectAll();
            break;
        // The checked entries work as switches: choosing the mode that is already active leaves
        // it.
        case 3: SetMode(placedMode == 1 ? 0 : 1); break;
        case 4:
            if (placedMode == 2) SetMode(previousMode == 1 ? 1 : 0);
            else SetMode(2);
            break;
        case 5:
            TheSettings.SyncScroll = !TheSettings.SyncScroll;
            // Turning the setting on aligns the two sides at once instead of waiting for the next
            // scroll.
            if (TheSettings.SyncScroll) SyncScroll();
            break;
        case 6: ExportHtml(); break;
        case 7:
            if (shown) shown->Print();
            break;
        case 8: SetMode(0); break;
        case 9: window->RunCommand(cmd::ViewMarkdownOpenWithPreview); break;
        case 10: ext::AiAnswerAction(window, 4); break;
        default: break;
    }
}

// ---- Commands and keys ----

bool Preview::Command(int id) {
    // Without the focus just one command is taken: printing in the reading view, which then prints
    // the page. True means the command was dealt with here.
    if (!HasFocus()) {
        if (id == cmd::FilePrint && placedMode == 2) {
            if (shown) shown->Print();
            return true;
        }
        return false;
    }
    switch (id) {
        case cmd::FilePrint:
            if (shown) shown->Print();
            return true;
        case cmd::EditCopy:
            if (shown) shown->Copy();
            return true;
        case cmd::EditSelectAll:
            if (shown) shown->SelectAll();
            return true;
        case cmd::EditUndo:
        case cmd::EditRedo:
        case cmd::EditCut:
        case cmd::EditPaste:
        // Claimed without any action: returning false would offer an edit of the document while
        // the focus is in the page.
        case cmd::EditDelete: return true;
        case cmd::SearchFind:
            // Side by side declines the search and leaves it to the caller. In the reading view it
            // counts as handled even when the engine can't search, and a notice says so.
            if (placedMode != 2) return false;
            if (shown && !shown->Find()) Notice(L"Finding in the preview needs a newer WebView2 Runtime.", 5000);
            return true;
        default: return false;
    }
}

// Gives 0 for messages it leaves alone, 1 after acting on Escape itself and 2 for characters; for
// the engine's keys the page's own result is passed on, or 2 when no page is shown.
int Preview::PreTranslate(const MSG& msg) {
    if (!paneWindow || !msg.hwnd || (msg.hwnd != paneWindow && !IsChild(paneWindow, msg.hwnd))) return 0;
    switch (msg.message) {
        case WM_KEYDOWN:
            lastKey = static_cast<int>(msg.wParam);
            // Enter can follow a focused link, so it is noted as user input like the clicks below.
            if (msg.wParam == VK_RETURN) lastInputTick = preview::Now();
            break;
        case WM_KEYUP: lastKey = static_cast<int>(msg.wParam); break;
        case WM_CHAR: return 2;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_MBUTTONUP:
            // The engine's window takes the clicks, not the pane: they are noted on their way, so that a
            // link the page follows right after counts as the user's (BrowserRecentInput).
            lastInputTick = preview::Now();
            return 0;
        default: return 0;
    }
    if (GetKeyState(VK_MENU) < 0) return 0;
    const unsigned key = static_cast<unsigned>(msg.wParam);
    const bool ctrl = CtrlDown();
    // Acts on the key going down only, so that its release doesn't change the mode again. While
    // the AI is busy Escape doesn't leave the reading view.
    if (msg.message == WM_KEYDOWN && key == VK_ESCAPE && !ctrl && placedMode == 2 &&
        !ext::AiBusy(window)) {
        SetMode(previousMode == 1 ? 1 : 0);
        return 1;
    }
    bool engineKey = false;
    if (!ctrl) {
        switch (key) {
            case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_UP: case VK_DOWN:
            case VK_TAB: case VK_RETURN: case VK_SPACE: case VK_LEFT: case VK_RIGHT: engineKey = true; break;
            default: break;
        }
    } else {
        // With Ctrl held only Home and End go to the engine; other combinations return 0, so
        // shortcuts stay available to the program.
        engineKey = key == VK_END || key == VK_HOME;
    }
    if (!engineKey) return 0;
    return shown ? shown->TranslateKey(msg) : 2;
}

bool Preview::BrowserKey(unsigned vk, int64_t lParam, bool systemKey) {
    if (!systemKey) {
        const bool ctrl = CtrlDown();
        if (vk == VK_ESCAPE && !ctrl) {
            if (ext::AiBusy(window)) {
                // Posted so that the action runs after this method has given its answer, not
                // inside the key call. A running answer goes first: one Escape stops it, and
                // another then leaves the reading view.
                Post([this] { ext::AiAnswerAction(window, 1); });
                return true;
            }
            if (placedMode == 2) {
                Post([this] { SetMode(previousMode == 1 ? 1 : 0); });
                return true;
            }
        }
        // VK_SPACE to VK_DOWN is one run of codes: Space, Page Up, Page Down, End, Home and the
        // four arrows. They stay with the page for scrolling and moving.
        if (!ctrl && (vk == VK_TAB || vk == VK_RETURN || (vk >= VK_SPACE && vk <= VK_DOWN))) return false;
        // Only without Shift are Ctrl+A and Ctrl+C left to the page; with Shift they go on to the
        // accelerator table.
        if (ctrl && ((vk == 'A' || vk == 'C') && GetKeyState(VK_SHIFT) >= 0)) return false;
        if (ctrl && (vk == VK_END || vk == VK_HOME)) return false;
    }
    HACCEL accelerators = GetAccelerators();
    if (!accelerators || !paneWindow) return false;
    // TranslateAcceleratorW accepts only key-down messages, so one is made up from the key. On a
    // match it sends the command to the pane window and returns nonzero, which makes this method
    // claim the key.
    MSG msg{};
    msg.hwnd = paneWindow;
    msg.message = systemKey ? WM_SYSKEYDOWN : WM_KEYDOWN;
    msg.wParam = vk;
    msg.lParam = static_cast<LPARAM>(lParam);
    return TranslateAcceleratorW(paneWindow, accelerators, &msg) != 0;
}

// ---- Screen readers ----

int Preview::Role() {
    return ROLE_SYSTEM_PANE;
}

// Follows the same choice of title as PaintTo, so that what is read out matches what is drawn.
std::wstring Preview::Name() {
    if (answerShown) return answerTitle;
    std::wstring name = placedMode == 2 ? Tr(L"Reading view") : Tr(L"Preview");
    if (placedMode != 0 && doc) name += L" - " + doc->DisplayName();
    return name;
}

int Preview::Count() {
    return static_cast<int>(buttons.size());
}

// The index follows the buttons list, so 0 is the rightmost button. An index out of range gives a
// default item.
access::Item Preview::Item(int index) {
    access::Item item;
    if (index < 0 || index >= Count()) return item;
    const preview::HeaderButton& b = buttons[static_cast<size_t>(index)];
    using namespace preview::ButtonKind;
    // This button has neither a label nor readable text, only a glyph, so its name comes from the
    // menu entry.
    if (b.kind == ClosePreview) item.name = PlainMenuLabel(Tr(L"C&lose Preview"));
    else item.name = b.label.empty() ? b.text : b.label;
    switch (b.kind) {
        case ReadingView: item.description = CommandShortcutText(cmd::ViewMarkdownReadingView); break;
        // Both share one shortcut because the command behind it switches side by side on and off.
        case SideBySide:
        case ClosePreview: item.description = CommandShortcutText(cmd::ViewMarkdownPreview); break;
        case Edit:
        case Stop: item.description = EscapeKeyText(); break;
        default: break;
    }
    item.role = ROLE_SYSTEM_PUSHBUTTON;
    item.state = 0;
    item.location = b.location;
    item.action = L"Press";
    return item;
}

void Preview::DoDefault(int index) {
    if (index < 0 || index >= Count() || !paneWindow) return;
    // Posted, so the screen reader's call returns before the action runs. The index is turned into
    // a kind now, since a rebuild in between could move the buttons.
    PostMessageW(paneWindow, kMsgHeaderButton, static_cast<WPARAM>(buttons[static_cast<size_t>(index)].kind), 0);
}
