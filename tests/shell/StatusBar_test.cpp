/*
 * Drives a real status bar window through direct calls and window messages, then compares its
 * public state, its accessible items, its tooltips and its painted pixels with values worked out
 * in the tests. The fixture builds the same five parts for each test, and the tests change them
 * through SetText, SetParts, resizing and DPI changes and read the resulting rectangles back. Two
 * channels are observed from outside: clicks arrive at a recording listener, and accessibility
 * events arrive through a hook once messages are pumped. SetText takes a part's kind, while
 * rectangles, accessible items, hot state and tooltip ids use its zero-based index, so kind 2 is
 * index 1.
 */
#include "shell/BarTestSupport.h"

#include "shell/StatusBar.h"

#include <oleacc.h>

#include <string>
#include <vector>

#include "base/Text.h"

using bartest::At;
using bartest::Canvas;
using bartest::Host;
using bartest::Pump;
using bartest::ThemeScope;

namespace {

// Keeps the reports in arrival order, so a test can check both how many came and what they held.
// The point is in screen coordinates.
struct Clicks : StatusBar::Listener {
    std::vector<std::pair<int, POINT>> calls;
    void Clicked(int kind, POINT screen) override { calls.push_back({kind, screen}); }
};

// Win events raised for a window, collected while the scope lives.
class EventLog {
public:
    // The hook callback gets no user pointer, so the target window and the collected events are
    // static and shared by all instances. Two logs alive at once would therefore mix: the second
    // takes over the target and clears the list.
    explicit EventLog(HWND window) {
        target_ = window;
        events_.clear();
        // The hook takes a range of event ids, and state changes lie between reorder and name
        // change; other ids in the range are logged as "other". Out of context means that the
        // events are queued to this thread and delivered while it handles messages.
        hook_ = SetWinEventHook(EVENT_OBJECT_REORDER, EVENT_OBJECT_NAMECHANGE, nullptr, Proc, GetCurrentProcessId(),
                                GetCurrentThreadId(), WINEVENT_OUTOFCONTEXT);
    }
    ~EventLog() { UnhookWinEvent(hook_); }
    // The events so far as "event:child" texts.
    std::vector<std::wstring> Take() {
        // Pumping has to come before the swap: events already raised are still queued, and would
        // otherwise turn up in a later Take. The swap also empties the list, so each call returns
        // what came since the previous one.
        Pump();
        std::vector<std::wstring> out;
        out.swap(events_);
        return out;
    }
    // Tests assert this first, because with a failed hook an expectation of "no event" would pass
    // without proving anything.
    bool Hooked() const { return hook_ != nullptr; }

private:
    // Events for other windows, or for objects other than the client area, are dropped. In the
    // fixture a part's kind equals its index plus one, so "name:2" concerns parts[1].
    static void CALLBACK Proc(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
        if (window != target_ || object != OBJID_CLIENT) return;
        const wchar_t* name = event == EVENT_OBJECT_NAMECHANGE    ? L"name"
                              : event == EVENT_OBJECT_STATECHANGE ? L"state"
                              : event == EVENT_OBJECT_REORDER     ? L"reorder"
                                                                  : L"other";
        events_.push_back(std::wstring(name) + L":" + std::to_wstring(child));
    }
    HWINEVENTHOOK hook_ = nullptr;
    static inline HWND target_ = nullptr;
    static inline std::vector<std::wstring> events_;
};

StatusBar::Part MakePart(int kind, const wchar_t* text, int minWidth, bool clickable = false, bool badge = false,
                         const wchar_t* tip = L"") {
    StatusBar::Part p;
    p.kind = kind;
    p.text = text;
    p.minWidth = minWidth;
    p.clickable = clickable;
    p.badge = badge;
    p.tooltip = tip;
    return p;
}

class StatusBarTest : public ::testing::Test {
protected:
    // The listener is set before the window exists, and the width before the parts, so the first
    // layout of the parts already happens at 600 pixels. A failed Create ends the test here,
    // before its body runs.
    void SetUp() override {
        bar.listener = &clicks;
        ASSERT_TRUE(bar.Create(host.hwnd));
        Resize(600);
        // The mix covers the different cases: index 1 is clickable and has a tip, 2 is clickable,
        // 4 is a badge without the clickable flag, and 0 and 3 are plain text. Index 3 has no
        // minimum width.
        bar.SetParts({MakePart(1, L"Ready", 0), MakePart(2, L"Ln 1, Col 1", 110, true, false, L"Go to line"),
                      MakePart(3, L"UTF-8", 60, true), MakePart(4, L"x", 0), MakePart(5, L"Simple", 70, false, true)});
    }
    // MoveWindow sends the size message before it returns, so tests can read the new rectangles
    // straight afterwards.
    void Resize(int width) { MoveWindow(bar.hwnd, 0, 100, width, bar.Height(), TRUE); }
    int TextWidth(const std::wstring& text) { return bartest::TextWidth(bar.hwnd, bar.font, text); }
    // Passing FALSE leaves the background alone, and asking does not validate the region, so the
    // check can be repeated without changing its answer.
    bool NeedsPaint() {
        RECT r;
        return GetUpdateRect(bar.hwnd, &r, FALSE) != FALSE;
    }

    // Members are destroyed in reverse order: the bar goes first, while its listener, its parent
    // window and the theme still exist. Keep the bar last.
    ThemeScope theme{L"Light"};
    Host host;
    Clicks clicks;
    StatusBar bar;
};

}  // namespace

TEST_F(StatusBarTest, CreatedWithItsClass) {
    wchar_t name[64];
    GetClassNameW(bar.hwnd, name, 64);
    EXPECT_STREQ(name, L"OrvaneStatusBar");
    // The mask picks out the double-click bit, so other class styles may change freely. With that
    // style, the second press of a quick pair arrives as a double-click message instead of another
    // button down.
    EXPECT_EQ(GetClassLongW(bar.hwnd, GCL_STYLE) & CS_DBLCLKS, static_cast<DWORD>(CS_DBLCLKS));
    EXPECT_NE(bar.tooltip, nullptr);
    EXPECT_EQ(bar.Height(), 24);
}

// Parts are laid out from the right: margin 6, each max(text + 20, minimum); the first takes the rest.
TEST_F(StatusBarTest, LayoutAtTwoDpis) {
    for (int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        // Scales a 96 DPI length: at 144, 6 becomes 9, 24 becomes 36 and 110 becomes 165.
        auto S = [dpi](int v) { return MulDiv(v, dpi, 96); };
        bar.ApplyDpi(dpi);
        Resize(S(600));
        int right = S(600) - S(6);
        // Measured after ApplyDpi, since TextWidth uses the font the bar holds at that moment.
        // Index 0 is a placeholder that the loop below skips.
        const int expectedWidths[] = {0, std::max(TextWidth(L"Ln 1, Col 1") + S(20), S(110)),
                                      std::max(TextWidth(L"UTF-8") + S(20), S(60)), TextWidth(L"x") + S(20),
                                      std::max(TextWidth(L"Simple") + S(20), S(70))};
        // Walks leftwards from the margin: each part must end exactly where its right neighbour
        // begins, so a gap or an overlap fails. At 96 DPI the last part ends at 600 - 6 = 594.
        for (int i = 4; i >= 1; --i) {
            EXPECT_EQ(bar.partRects[i].right, right) << i;
            EXPECT_EQ(bar.partRects[i].right - bar.partRects[i].left, expectedWidths[i]) << i;
            EXPECT_EQ(bar.partRects[i].top, 0);
            EXPECT_EQ(bar.partRects[i].bottom, S(24));
            right = bar.partRects[i].left;
        }
        EXPECT_EQ(bar.partRects[0].left, S(4));
        EXPECT_EQ(bar.partRects[0].right, right);
        EXPECT_EQ(bar.partRects[3].right - bar.partRects[3].left, TextWidth(L"x") + S(20)) << "no minimum";
    }
    // Narrower than the fixed parts while the first part is empty: its width is negative; the others keep
    // theirs.
    bar.ApplyDpi(96);
    bar.SetText(1, L"");
    int fixed = bar.partRects[4].right - bar.partRects[1].left;
    // With fixed at 300 the bar becomes 150 wide: the first part runs from 4 to 150 - 6 - 300 =
    // -156, a width of -160. An empty text needs no room, so no part gives way here.
    Resize(fixed / 2);
    EXPECT_LT(bar.partRects[0].right - bar.partRects[0].left, 0);
    EXPECT_EQ(bar.partRects[4].right - bar.partRects[1].left, fixed);
}

TEST_F(StatusBarTest, SetTextChangesOnlyWhatDiffers) {
    EventLog events(bar.hwnd);
    ASSERT_TRUE(events.Hooked());
    // Painting now empties the update region, and the Take after it discards events raised so far.
    // Both make a clean start for the checks that equal text causes neither a repaint nor an
    // event.
    UpdateWindow(bar.hwnd);
    events.Take();
    RECT before[5];
    // A copy is needed because the bar rewrites its own rectangles when it lays out again. The
    // array has room for exactly the fixture's five parts.
    std::copy(bar.partRects.begin(), bar.partRects.end(), before);

    bar.SetText(2, L"Ln 1, Col 1");
    EXPECT_FALSE(NeedsPaint()) << "equal text: no repaint";
    EXPECT_TRUE(events.Take().empty()) << "equal text: no event";

    // Both texts have 11 characters, which is what lets the part keep its rectangle while it is
    // still repainted and announced.
    bar.SetText(2, L"Ln 1, Col 9");
    EXPECT_TRUE(NeedsPaint());
    EXPECT_EQ(events.Take(), (std::vector<std::wstring>{L"name:2", L"state:2"}));
    EXPECT_TRUE(EqualRect(&bar.partRects[1], &before[1])) << "same length: not measured again";
    UpdateWindow(bar.hwnd);

    // The visible text stays the same and just the spoken form is new. That still has to raise
    // events, since a screen reader would otherwise keep the old name.
    bar.SetText(2, L"Ln 1, Col 9", L"Line 1, column 9");
    EXPECT_EQ(bar.parts[1].spoken, L"Line 1, column 9");
    EXPECT_EQ(events.Take(), (std::vector<std::wstring>{L"name:2", L"state:2"}));

    bar.SetText(2, L"Ln 10000, Col 10000, Sel 12345");
    EXPECT_LT(bar.partRects[1].left, before[1].left) << "a longer text widens its part";

    // A first text that fits its part moves no other part.
    RECT others = bar.partRects[1];
    bar.SetText(1, L"Saved.");
    EXPECT_TRUE(EqualRect(&bar.partRects[1], &others));
    EXPECT_EQ(bar.parts[0].text, L"Saved.");

    // Kinds that no part has are ignored.
    events.Take();
    bar.SetText(42, L"nowhere");
    EXPECT_TRUE(events.Take().empty());
}

// A first text wider than the room the others leave it is shown whole: the parts to its right give way,
// nearest first, as far as needed, and come back when it goes. When even that is not enough it ends in
// an ellipsis and its tooltip and screen-reader name give it whole.
TEST_F(StatusBarTest, TheOthersGiveWayToALongFirstText) {
    const std::wstring notice = L"Advanced mode: tabs, split view, find in files, macros, panels and more.";
    bar.SetText(1, L"");
    // Saved at 600 pixels with an empty first text, the state that each case returns to at its
    // end. The widths taken from it are what parts that stay must keep.
    std::vector<RECT> resting(bar.partRects);
    std::vector<int> widths;
    for (const RECT& r : resting) widths.push_back(r.right - r.left);
    // The first part needs its text width plus 10. Together with the left inset of 4 and the right
    // margin of 6, this gives the bar widths in the cases below.
    const int need = TextWidth(notice) + 10;
    const int fixed = widths[1] + widths[2] + widths[3] + widths[4];
    // Suppose need is 400 and the others are 110, 60, 30 and 70 wide, so fixed is 270. The second
    // case is 4 + 400 + 160 + 6 + 2 = 572 wide: with all parts shown the first would get 292, but
    // without its neighbour it gets 402, which fits with 2 to spare. The last case is 200 wide,
    // too narrow even alone.
    struct Case {
        const char* name;
        int width;
        size_t firstShown;  // parts 1 .. firstShown - 1 give way
        bool cut;
    } cases[] = {
        {"room for all", 4 + need + fixed + 6 + 20, 1, false},
        {"the neighbour gives way", 4 + need + fixed - widths[1] + 6 + 2, 2, false},
        {"two give way", 4 + need + fixed - widths[1] - widths[2] + 6 + 2, 3, false},
        {"all give way", 4 + need + 6 + 2, 5, false},
        {"not even alone", need / 2, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Resize(c.width);
        bar.SetText(1, notice);
        const RECT& first = bar.partRects[0];
        for (size_t i = 1; i < bar.parts.size(); ++i) {
            const RECT& r = bar.partRects[i];
            if (i < c.firstShown) {
                EXPECT_EQ(r.right, r.left) << i << " gave way";
                // A part that gave way keeps its index among the accessible items and is marked
                // invisible there, so the numbering of the others does not shift.
                EXPECT_NE(bar.Item(static_cast<int>(i)).state & STATE_SYSTEM_INVISIBLE, 0) << i;
            } else {
                EXPECT_EQ(r.right - r.left, widths[i]) << i << " keeps its width";
                EXPECT_GE(r.left, first.right) << i << " lies right of the first part";
                EXPECT_LE(r.right, c.width) << i;
                EXPECT_EQ(bar.Item(static_cast<int>(i)).state, 0) << i;
            }
        }
        // Ties the measured room to the cut flag: the first part has its full need exactly when
        // the text is not cut.
        EXPECT_EQ(first.right - first.left >= need, !c.cut);
        EXPECT_EQ(bar.messageCut, c.cut);
        EXPECT_EQ(bar.Item(0).name, notice);
        // The first part's tooltip gives the whole text only while it is cut; no part that gave way has one.
        EXPECT_EQ(bartest::ToolText(bar.tooltip, bar.hwnd, 0), c.cut ? notice : L"");
        // Tooltip tools are identified by part index. Part 1 is the fixture's one part with a tip,
        // so its text must vanish while the part has no width.
        EXPECT_EQ(bartest::ToolText(bar.tooltip, bar.hwnd, 1), c.firstShown > 1 ? L"" : L"Go to line");
        // No point of the bar reaches a part that gave way.
        for (int x = 0; x < c.width; x += 2) {
            const int hit = bar.HitTest(POINT{x, 10});
            // A negative result means that no part was hit. As firstShown is at least 1, index 0
            // would fail too: the first part is not clickable and must not be reported as a hit.
            EXPECT_TRUE(hit < 0 || static_cast<size_t>(hit) >= c.firstShown) << x;
        }

        // When the text goes, every part comes back to its place.
        bar.SetText(1, L"");
        Resize(600);
        for (size_t i = 1; i < bar.parts.size(); ++i) EXPECT_TRUE(EqualRect(&bar.partRects[i], &resting[i])) << i;
    }
}

TEST_F(StatusBarTest, ClicksOnClickablePartsAndBadgesReportTheirCorner) {
    auto middle = [this](int i) {
        const RECT& r = bar.partRects[i];
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    // The expected point is the part's top left corner in screen coordinates, not the place where
    // the mouse was. The point is a copy, as ClientToScreen changes it in place.
    auto corner = [this](int i) {
        POINT p{bar.partRects[i].left, bar.partRects[i].top};
        ClientToScreen(bar.hwnd, &p);
        return p;
    };
    struct Case {
        int part;
        UINT up;
        bool reported;
    } cases[] = {
        {1, WM_LBUTTONUP, true}, {2, WM_RBUTTONUP, true}, {4, WM_LBUTTONUP, true},
        {0, WM_LBUTTONUP, false}, {3, WM_LBUTTONUP, false},
    };
    for (const Case& c : cases) {
        clicks.calls.clear();
        POINT m = middle(c.part);
        SendMessageW(bar.hwnd, WM_MOUSEMOVE, 0, At(m.x, m.y));
        // The hot index follows the mouse and falls back to -1 over a part that does not react.
        // The case for part 0 comes right after the badge, so it also checks that the old
        // highlight is dropped.
        EXPECT_EQ(bar.hot, c.reported ? c.part : -1);
        SendMessageW(bar.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(m.x, m.y));
        EXPECT_TRUE(clicks.calls.empty()) << "nothing happens on button down";
        // The right-button case also began with a left press, so the report depends on the release
        // message.
        SendMessageW(bar.hwnd, c.up, 0, At(m.x, m.y));
        if (c.reported) {
            // This has to be an ASSERT: it stops the test before calls[0] is read from an empty
            // list.
            ASSERT_EQ(clicks.calls.size(), 1u) << c.part;
            EXPECT_EQ(clicks.calls[0].first, bar.parts[c.part].kind);
            POINT p = corner(c.part);
            EXPECT_EQ(clicks.calls[0].second.x, p.x);
            EXPECT_EQ(clicks.calls[0].second.y, p.y);
        } else {
            EXPECT_TRUE(clicks.calls.empty()) << c.part;
        }
    }
    SendMessageW(bar.hwnd, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(bar.hot, -1);
    // Windows ends its leave tracking once it has sent WM_MOUSELEAVE, so a flag that stayed set
    // would no longer match the system's state.
    EXPECT_FALSE(bar.tracking);
}

TEST_F(StatusBarTest, ScreenReadersSeeTextsAndButtons) {
    // Gives part 1 a spoken form that differs from its visible text, so the name expected below
    // shows which of the two is exposed.
    bar.SetText(2, L"Ln 1, Col 1", L"Line 1, column 1");
    access::Items& items = bar;
    EXPECT_EQ(items.Role(), ROLE_SYSTEM_STATUSBAR);
    EXPECT_EQ(items.Name(), L"");
    EXPECT_EQ(items.Count(), 5);
    struct Expected {
        const wchar_t* name;
        int role;
        bool action;
    } expected[] = {
        {L"Ready", ROLE_SYSTEM_STATICTEXT, false},
        {L"Line 1, column 1", ROLE_SYSTEM_PUSHBUTTON, true},
        {L"UTF-8", ROLE_SYSTEM_PUSHBUTTON, true},
        {L"x", ROLE_SYSTEM_STATICTEXT, false},
        {L"Simple", ROLE_SYSTEM_PUSHBUTTON, true},
    };
    for (int i = 0; i < 5; ++i) {
        access::Item item = items.Item(i);
        EXPECT_EQ(item.name, expected[i].name);
        EXPECT_EQ(item.role, expected[i].role) << i;
        // The action is null for plain text, so the action's presence and the push button role go
        // together. The badge counts as a button too.
        EXPECT_EQ(item.action != nullptr, expected[i].action) << i;
        EXPECT_EQ(item.state, 0);
        EXPECT_TRUE(EqualRect(&item.location, &bar.partRects[i]));
    }
    EXPECT_EQ(items.Item(1).description, L"Go to line");
    EXPECT_STREQ(items.Item(1).action, L"Press");
    // A clickable part without a name is plain text.
    bar.SetText(3, L"");
    EXPECT_EQ(items.Item(2).role, ROLE_SYSTEM_STATICTEXT);

    // DoDefault takes the zero-based index, so 4 reaches the part of kind 5. After pumping, the
    // count of one also proves that the other two calls posted nothing that led to a click.
    items.DoDefault(4);
    items.DoDefault(0);  // not clickable
    items.DoDefault(7);  // no such part
    EXPECT_TRUE(clicks.calls.empty()) << "default actions are posted";
    Pump();
    ASSERT_EQ(clicks.calls.size(), 1u);
    EXPECT_EQ(clicks.calls[0].first, 5);
}

TEST_F(StatusBarTest, TooltipsOnlyForPartsWithTips) {
    EXPECT_EQ(SendMessageW(bar.tooltip, TTM_GETTOOLCOUNT, 0, 0), 1);
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    wchar_t text[80] = {};
    // The enumeration fills in the owner window and the tool id, which the text request below
    // needs to find the tool, so the order matters. The structure size must be set before either
    // call.
    ASSERT_TRUE(SendMessageW(bar.tooltip, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_EQ(info.uId, 1u);
    EXPECT_TRUE(EqualRect(&info.rect, &bar.partRects[1]));
    // The control writes the text into this buffer, and the 80 in the next call is its capacity in
    // characters.
    info.lpszText = text;
    SendMessageW(bar.tooltip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ(text, L"Go to line");
    // Laid out again: still one tool.
    Resize(500);
    EXPECT_EQ(SendMessageW(bar.tooltip, TTM_GETTOOLCOUNT, 0, 0), 1);
}

TEST_F(StatusBarTest, PaintsWithTheThemeColours) {
    for (const wchar_t* name : {L"Light", L"Dark"}) {
        SCOPED_TRACE(testing::Message() << ToUtf8(name));
        theme.Use(name);
        const Theme& t = CurrentTheme();
        Canvas canvas(600, bar.Height());
        // Set directly instead of through mouse messages, so that painting is tested for a known
        // highlight.
        bar.hot = -1;
        bar.Paint(canvas.dc, canvas.Rect());
        const RECT& first = bar.partRects[0];
        const RECT& pos = bar.partRects[1];
        const RECT& badge = bar.partRects[4];
        int h = bar.Height();
        // Just inside the right end of the first part, beyond its short text, so plain background
        // shows there.
        EXPECT_EQ(canvas.Pixel(first.right - 3, h / 2), t.StatusBack);
        EXPECT_EQ(canvas.Pixel(first.right - 3, 0), t.Border) << "line along the top";
        EXPECT_EQ(canvas.Pixel(599, h / 2), t.StatusBack) << "right margin";
        EXPECT_GT(canvas.Count(t.DimText, first, 24), 3) << "first part in the dim colour";
        EXPECT_GT(canvas.Count(t.StatusText, pos, 24), 3);
        // The badge is a pill of the accent colour, 3 in from its part, with its text in AccentText.
        int mid = (badge.top + badge.bottom) / 2;
        EXPECT_EQ(canvas.Pixel(badge.left + 2, mid), t.StatusBack);
        // With a height of 24 the pill is 18 high and its left cap has a radius of 9, so this
        // point, 12 from the part's edge, is in the middle of the cap. The point 2 from the edge
        // and the one 2 from the top both lie just outside the 3 pixel inset.
        EXPECT_EQ(canvas.Pixel(badge.left + 3 + (h - 6) / 2, mid), t.Accent);
        EXPECT_EQ(canvas.Pixel(badge.left + 3 + (h - 6) / 2, badge.top + 2), t.StatusBack);
        EXPECT_GT(canvas.Count(t.AccentText, badge, 24), 3);

        // Hot: the clickable part gets the hover colour below the top line; the badge darkens or lightens.
        bar.hot = 1;
        bar.Paint(canvas.dc, canvas.Rect());
        EXPECT_EQ(canvas.Pixel(pos.left + 1, 1), t.HoverBack);
        EXPECT_EQ(canvas.Pixel(pos.left + 1, 0), t.Border);
        // Painting goes onto the same canvas again, so the part that was hot before must be
        // covered with the normal background, as checked below.
        bar.hot = 4;
        bar.Paint(canvas.dc, canvas.Rect());
        EXPECT_EQ(canvas.Pixel(badge.left + 3 + (h - 6) / 2, mid),
                  BlendColor(t.Accent, t.dark ? RGB(255, 255, 255) : RGB(0, 0, 0), 15));
        EXPECT_EQ(canvas.Pixel(pos.left + 1, 1), t.StatusBack);
        // Pictures are written just when the variable is set. They show the last state painted,
        // with the badge highlighted.
        if (const char* dir = getenv("ORVANE_SHOT_DIR")) canvas.SaveBmp(ToWide(dir) + L"\\statusbar-" + name + L".bmp");
    }
}

// A text face installed here that lacks the chevron after the mode's name (U+25BE), as Wine's own
// fonts do; empty when every face has it.
std::wstring FaceWithoutChevron(HDC dc) {
    // The callback is a lambda without captures, as it must convert to a plain function pointer,
    // so the device context and the result travel through the LPARAM.
    struct Search {
        HDC dc;
        std::wstring found;
    } search{dc, {}};
    LOGFONTW all{};
    // The default character set with an empty face name asks for every installed face.
    all.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(
        dc, &all,
        [](const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) -> int {
            auto* s = reinterpret_cast<Search*>(data);
            // Skips fonts that are not TrueType and the "@" variants meant for vertical writing.
            // Returning 1 goes on to the next font, 0 ends the search.
            if (!(type & TRUETYPE_FONTTYPE) || font->lfFaceName[0] == L'@') return 1;
            HFONT probe = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, font->lfFaceName);
            HGDIOBJ old = SelectObject(s->dc, probe);
            wchar_t face[LF_FACESIZE] = {};
            // Windows may pick another face than the one asked for. Comparing the real name below
            // keeps a substitute's glyphs from being credited to this font.
            GetTextFaceW(s->dc, LF_FACESIZE, face);
            WORD index[2] = {};
            // With this flag a character without a glyph gets index 0xFFFF. The letter A must be
            // present, which rules out pure symbol fonts, and the chevron must be absent.
            const bool ok = GetGlyphIndicesW(s->dc, L"A\x25BE", 2, index, GGI_MARK_NONEXISTING_GLYPHS) != GDI_ERROR;
            // The probe has to leave the device context before it is deleted.
            SelectObject(s->dc, old);
            DeleteObject(probe);
            if (ok && index[0] != 0xFFFF && index[1] == 0xFFFF && lstrcmpiW(face, font->lfFaceName) == 0) {
                s->found = font->lfFaceName;
                return 0;
            }
            return 1;
        },
        reinterpret_cast<LPARAM>(&search), 0);
    return search.found;
}

// The chevron after the mode's name is a symbol that the bar's text font may lack (Wine's own fonts
// do): the bar then draws and measures the stand-in the tool bar draws for the chevron glyph, never a
// missing-glyph box.
TEST_F(StatusBarTest, ASymbolTheFontLacksIsDrawnAsItsStandIn) {
    const std::wstring mode = L"Advanced \x25BE";
    HDC dc = GetDC(bar.hwnd);
    const std::wstring face = FaceWithoutChevron(dc);
    ASSERT_FALSE(face.empty()) << "no font without U+25BE is installed (scripts/setup.sh installs one)";
    DeleteObject(bar.font);
    bar.font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face.c_str());
    HGDIOBJ old = SelectObject(dc, bar.font);
    const std::wstring expected = L"Advanced " + GlyphStandIn(dc, 0xE70D, L"");
    // If both strings were equal, the comparison below would set the same text against itself and
    // prove nothing.
    EXPECT_NE(expected, mode);
    SelectObject(dc, old);
    ReleaseDC(bar.hwnd, dc);

    // Painted and laid out like a part that holds the stand-in itself.
    auto paint = [&](const std::wstring& text, Canvas& canvas) {
        // SetParts lays the bar out again with the font just put in. The first part is empty, so
        // it takes no room from the part under test.
        bar.SetParts({MakePart(1, L"", 0), MakePart(10, text.c_str(), 0, true)});
        bar.hot = -1;
        bar.Paint(canvas.dc, canvas.Rect());
        // Returned by value, because the next call replaces the parts and their rectangles.
        return bar.partRects[1];
    };
    Canvas shown(600, bar.Height()), wanted(600, bar.Height());
    const RECT shownRect = paint(mode, shown);
    const RECT wantedRect = paint(expected, wanted);
    // Equal edges show that the substituted text is what gets measured, and the pixel count below
    // shows that it is also what gets drawn.
    EXPECT_EQ(shownRect.left, wantedRect.left) << ToUtf8(face);
    EXPECT_EQ(shownRect.right, wantedRect.right);
    int differing = 0;
    for (int y = 0; y < bar.Height(); ++y)
        for (int x = 0; x < 600; ++x)
            if (shown.Pixel(x, y) != wanted.Pixel(x, y)) ++differing;
    EXPECT_EQ(differing, 0) << ToUtf8(face) << ", stand-in " << ToUtf8(expected);

    // Screen readers still get the text itself; texts without such symbols are drawn as they are.
    paint(mode, shown);
    EXPECT_EQ(bar.parts[1].text, mode);
    HGDIOBJ before = SelectObject(shown.dc, bar.font);
    // The accented letter and the euro sign show that being outside ASCII is not enough to have a
    // character replaced.
    EXPECT_EQ(DrawableText(shown.dc, L"Ln 1, Col 1 \x00E9\x20AC"), L"Ln 1, Col 1 \x00E9\x20AC");
    SelectObject(shown.dc, before);
}
