// The preview pane's header bar, context menu, keys, commands and screen-reader items, its HTML
// export and the assistant's answers shown in it: a real window with recording engines.
#include <gtest/gtest.h>

#include <oleacc.h>
#include <scintilla/Scintilla.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ai/Ai.h"
#include "base/SafeWrite.h"
#include "base/Settings.h"
#include "base/Theme.h"
#include "dialogs/Dialogs.h"
#include "document/Languages.h"
#include "markdown/PageStyle.h"
#include "markdown/Preview.h"
#include "markdown/PreviewPaths.h"
#include "markdown/PreviewTestSupport.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "support/FakeBrowser.h"
#include "support/WindowTest.h"

namespace {

namespace kind = preview::ButtonKind;

// The clock the preview reads during these tests, in milliseconds. It stands still until a test
// adds to it, so a render lasts exactly as long as the test decides: adding 30 before FireRendered
// makes a 30 ms render.
uint64_t g_now = 1000000;
uint64_t Ticks() {
    return g_now;
}

// Every fake engine gets a pointer to this list, so a test can still read it after the engines
// themselves are gone. It has to outlive them all, which is why it is not a member of the fixture.
std::vector<std::string> g_destroyed;
// Counts engines of both kinds together, so names never repeat within a test: a modern engine made
// first is "edge1", an old one made after it is "ie2".
int g_made = 0;
// What a modern engine reports when it is started. The old kind reports success whatever this
// says.
bool g_modernStarts = true;

// Installed as the engine maker in SetUp. The caller owns the engine it gets back; the tests reach
// it only by way of the pane. The window handle is not needed, as a fake draws nothing.
std::unique_ptr<preview::Browser> MakeFake(bool modern, preview::Events& events, HWND) {
    auto fake = std::make_unique<preview::Fake>(events, &g_destroyed);
    fake->modern = modern;
    fake->startResult = modern ? g_modernStarts : true;
    fake->name = (modern ? "edge" : "ie") + std::to_string(++g_made);
    return fake;
}

// The unchecked cast holds only because MakeFake is the installed maker, so every engine in a pane
// is a Fake. A null engine gives a null pointer, which callers test for.
preview::Fake* AsFake(const std::unique_ptr<preview::Browser>& engine) {
    return static_cast<preview::Fake*>(engine.get());
}

// Every text is ten pixels a character wide.
int TenPerCharacter(const std::wstring& text) {
    return static_cast<int>(text.size()) * 10;
}

// The dialogs: the save dialog answers g_savePath, messages are recorded.
std::wstring g_savePath;
// What the last save dialog was offered. SetUp does not reset these two, so a test that wants to
// prove that no dialog opened has to clear g_saveSuggested itself first.
std::wstring g_saveSuggested, g_saveFolder;
std::vector<std::wstring> g_messages;
// Stands in for the save dialog and returns at once. An empty g_savePath plays the part of a
// cancelled dialog.
std::wstring SaveFile(HWND, const std::wstring& suggested, const std::wstring&, const std::wstring&,
                      const std::wstring&, const std::wstring&, const std::wstring& folder) {
    g_saveSuggested = suggested;
    g_saveFolder = folder;
    return g_savePath;
}
// Joins both parts into one string so that a test can compare a whole message at once, as in
// "Could not save old.html | " followed by the reason.
void Message(dialogs::MessageKind, HWND, const std::wstring& instruction, const std::wstring& content) {
    g_messages.push_back(instruction + L" | " + content);
}
// Lives as long as the program because SetHooksForTests is given its address, not a copy. Only the
// two dialogs used here are replaced.
const dialogs::Hooks kHooks = [] {
    dialogs::Hooks hooks;
    hooks.saveFile = SaveFile;
    hooks.message = Message;
    return hooks;
}();

// The context menu: what it held, and the id to answer.
struct MenuItemSeen {
    UINT id;
    // The raw menu text: an ampersand marks the access key, and a tab separates the caption from
    // the shortcut.
    std::wstring text;
    bool grayed, checked;
};
std::vector<MenuItemSeen> g_menu;
// Zero is the id of no item in these menus, so the reset value stands for a menu closed without a
// choice.
int g_menuAnswer = 0;
// Takes the place of showing the menu, which would otherwise wait for a user. It copies the live
// menu into g_menu, replacing what the previous menu left there, and then answers with the id the
// test has set.
int PickFromMenu(HMENU menu) {
    g_menu.clear();
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[200] = {};
        // Filled in anew for each item because GetMenuItemInfoW writes the text length back into
        // cch; reusing the structure would shorten the room for the next text.
        MENUITEMINFOW info{sizeof info};
        info.fMask = MIIM_ID | MIIM_STATE | MIIM_STRING | MIIM_FTYPE;
        info.dwTypeData = text;
        info.cch = 200;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        // Separators are left out, so an index into g_menu counts real items and does not match
        // the position in the menu.
        if (info.fType & MFT_SEPARATOR) continue;
        g_menu.push_back({info.wID, text, (info.fState & MFS_GRAYED) != 0, (info.fState & MFS_CHECKED) != 0});
    }
    return g_menuAnswer;
}

// Sums up the header as one string, in the order of the buttons: the number of the kind, an "i"
// for an icon, then a space. "3i 1 " is an icon of kind 3 followed by a text button of kind 1; the
// last space is part of the result.
std::string Kinds(const Preview* pane) {
    std::string out;
    for (const preview::HeaderButton& b : pane->buttons)
        out += std::to_string(b.kind) + (b.icon ? "i" : "") + " ";
    return out;
}

// The outcome of the read is not passed on, so a file that could not be read has to show in the
// bytes the caller compares.
std::string ReadBytes(const std::wstring& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

// Gives each test a real window with a fake engine, clock, menu and dialogs behind it. The fakes
// are globals because the hooks are plain functions, so SetUp has to put them back to their
// starting values before every test.
class PreviewHeader : public testsupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        g_now = 1000000;
        g_destroyed.clear();
        g_made = 0;
        g_modernStarts = true;
        g_messages.clear();
        g_savePath.clear();
        g_menu.clear();
        g_menuAnswer = 0;
        // The hooks go in before the window is made, so that whatever the window creates already
        // gets the fakes.
        preview::SetEngineMakerForTests(MakeFake);
        preview::SetTickSourceForTests(Ticks);
        preview::SetMenuPickerForTests(PickFromMenu);
        preview::ResetModernNoticeForTests();
        dialogs::SetHooksForTests(&kHooks);
        // Marks all 256 keys as up, so a modifier held on the machine or left over from an earlier
        // test cannot change how a key is read. The call copies the table, so a temporary vector
        // is enough.
        SetKeyboardState(std::vector<BYTE>(256).data());
        LoadShortcuts();
        frame_ = NewFrameWithUntitled(UiMode::Advanced, 1000, 600);
        ASSERT_NE(frame_, nullptr);
    }
    void TearDown() override {
        // The windows go first, while the hooks are still in place: closing a pane tears down its
        // engines and may still read the clock.
        DestroyWindows();
        ForgetDocuments();
        preview::SetEngineMakerForTests(nullptr);
        preview::SetTickSourceForTests(nullptr);
        preview::SetMenuPickerForTests(nullptr);
        // Not set in SetUp, since only the test of the narrow bar uses it; it is cleared here so
        // that test cannot affect the next.
        preview::SetTextMeasureForTests(nullptr);
        dialogs::SetHooksForTests(nullptr);
        SetKeyboardState(std::vector<BYTE>(256).data());
    }

    // Looks the pane up on each call instead of keeping a pointer, because a test may destroy the
    // window and put a new one in frame_.
    Preview* Pane() { return preview::For(frame_, true); }
    // Each call writes a new file, doc1.md, doc2.md and so on, so a test can open several
    // documents without one replacing another on disk.
    Document* Markdown(const std::string& text = "# Title\n\nSome text.\n") {
        return WriteAndShow(frame_, dir_ / (L"doc" + std::to_wstring(++files_) + L".md"), text);
    }
    // Brings the preview up side by side and takes its engine through the start. The order counts:
    // the pump lets the pane create the engine, FireReady tells the pane it may send content, and
    // Landed waits until that content has arrived. Returns null after a recorded failure when
    // there is no engine, so callers assert on the result.
    preview::Fake* ShownAndReady() {
        Pane()->SetMode(1);
        testsupport::Pump();
        preview::Fake* engine = AsFake(Pane()->shown);
        EXPECT_NE(engine, nullptr);
        if (engine) engine->FireReady(false);
        Landed();
        return engine;
    }
    // The renders on their way have reached the engine.
    void Landed() { EXPECT_TRUE(testsupport::RendersLanded(Pane())) << "a render never came back"; }
    std::string Notice() const { return ToUtf8(frame_->noticeText); }
    // Replaces the whole key table, so the keys listed are the only ones down and Keys({}) lets go
    // of everything. The high bit, 0x80, is the one that means "down" in a keyboard state.
    static void Keys(const std::vector<int>& down) {
        std::vector<BYTE> keys(256);
        for (int key : down) keys[static_cast<size_t>(key)] = 0x80;
        SetKeyboardState(keys.data());
    }
    // The centre of a header button, or (-1, -1) without one.
    static POINT CentreOf(const Preview* pane, int k) {
        for (const preview::HeaderButton& b : pane->buttons)
            if (b.kind == k) return POINT{(b.location.left + b.location.right) / 2, (b.location.top + b.location.bottom) / 2};
        return POINT{-1, -1};
    }

    // A request of the window runs (a job without a thread) for the answer shown, or none.
    void SetBusy(bool busy) {
        AiState& state = AiStateFor(frame_);
        // Set in both cases: an answer exists whether or not its request still runs. A job already
        // there is kept, along with its cancel flag, so a test that needs a fresh one calls this
        // with false first.
        state.answer.present = true;
        if (!busy)
            state.job.reset();
        else if (!state.job)
            state.job = std::make_unique<Job>();
    }
    // A finished translation of a selection of the active document, which it may still replace.
    void SetReplaceableAnswer() {
        Document* doc = frame_->ActiveDoc();
        ASSERT_NE(doc, nullptr);
        AiAnswer& answer = AiStateFor(frame_).answer;
        answer.present = answer.complete = answer.translation = answer.hadSelection = true;
        answer.command = 1328;
        answer.doc = doc;
        // The id and the change count are copied as they stand now, so the answer matches the
        // document only until the document is next edited.
        answer.docId = doc->id;
        answer.changeCount = doc->changeCount;
    }
    // "1" when the running request was told to stop.
    std::string Stopped() {
        // Looks at the state without assuming there is one. An empty string therefore covers three
        // cases: no state, no running job, and a job that was not cancelled.
        const AiState* state = ext::AiStateOf(frame_);
        return state && state->job && state->job->cancel.Cancelled() ? "1" : "";
    }

    // Null while a test has destroyed its window and not yet made the next one.
    Frame* frame_ = nullptr;
    testsupport::TempDir dir_;
    int files_ = 0;
};

}  // namespace

// ---- Header bar ----

TEST_F(PreviewHeader, ButtonsOfEachModeFromTheRight) {
    Markdown();
    ASSERT_NE(ShownAndReady(), nullptr);
    Preview* pane = Pane();
    RECT client{};
    GetClientRect(pane->paneWindow, &client);

    // The cases run in order on one pane and each starts from the mode the one before it left.
    // That is why reading view shows one button when it was reached from side by side, but two
    // when the preview was off before. The last case adds kinds 7 and 5 to the answer's bar: the
    // replace button and the one for a running request.
    struct Case {
        const char* name;
        std::function<void()> step;
        std::string kinds;
    } cases[] = {
        {"side by side", [] {}, "3i 1 "},
        {"reading view from side by side", [&] { pane->SetMode(2); }, "4 "},
        {"side by side again", [&] { pane->HeaderAction(kind::Edit); }, "3i 1 "},
        {"reading view with the preview off", [&] { pane->SetMode(0); pane->SetMode(2); }, "4 2 "},
        {"answer, not busy, no replace", [&] { pane->SetMode(1); pane->ShowAnswer(L"Answer"); }, "8i 6 9 "},
        {"answer, busy, with a replace label",
         [&] {
             SetBusy(true);
             SetReplaceableAnswer();
             preview::AnswerChanged(frame_);
         },
         "8i 7 6 5 9 "},
    };
    for (const Case& c : cases) {
        c.step();
        testsupport::Pump();
        // Measured again for every case, since changing the mode changes the width of the pane.
        EXPECT_EQ(Kinds(pane), c.kinds) << c.name;
        // Side by side from the right edge leftwards, within the 28 pixels of the bar.
        GetClientRect(pane->paneWindow, &client);
        // Buttons are 20 pixels high with 4 above and below, which makes up the 28 of the bar. In
        // a pane 500 wide the close icon spans 476 to 496, and the button after it must end at
        // 472.
        LONG right = client.right - 4;
        for (const preview::HeaderButton& b : pane->buttons) {
            EXPECT_EQ(b.location.right, right) << c.name << " " << b.kind;
            EXPECT_EQ(b.location.top, 4);
            EXPECT_EQ(b.location.bottom, 24);
            if (b.icon) { EXPECT_EQ(b.location.right - b.location.left, 20) << c.name; }
            right = b.location.left - 4;
        }
    }
    // The captions of the answer's buttons are texts while the bar is wide.
    ASSERT_EQ(pane->buttons.size(), 5u);
    EXPECT_EQ(pane->buttons[1].text, L"Replace Selection");
    EXPECT_EQ(pane->buttons[0].label, L"Close answer");
}

TEST_F(PreviewHeader, ANarrowAnswerBarShowsIconsNamedByTheirCaptions) {
    // A fixed width per character makes the limits below exact and independent of the fonts on the
    // machine. It has to be set before the header is laid out.
    preview::SetTextMeasureForTests(TenPerCharacter);
    Markdown();
    ASSERT_NE(ShownAndReady(), nullptr);
    Preview* pane = Pane();
    pane->ShowAnswer(L"Answer");
    // Report 60 + Copy 40 + 4 margins 40 + 2 gaps 8 = 148; busy adds Stop 40 + 20 + 4.
    struct Case {
        // The limit is tested from both sides. With two captions 246 pixels are just enough and
        // 245 are not; the Stop button needs 64 more, so 246 is too narrow while busy and 310 fits
        // again.
        int width;
        bool busy;
        bool narrow;
    } cases[] = {
        {70 + 28 + 148, false, false}, {70 + 28 + 147, false, true}, {70 + 28 + 148, true, true},
        {70 + 28 + 148 + 64, true, false}, {2000, true, false},
    };
    for (const Case& c : cases) {
        SetBusy(c.busy);
        SetWindowPos(pane->paneWindow, nullptr, 0, 0, c.width, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Called directly so that the layout takes in both the new width and the new busy state
        // before the buttons are checked.
        pane->UpdateHeader();
        ASSERT_EQ(pane->buttons.size(), c.busy ? 4u : 3u) << c.width;
        // Starts at 1 because the button at index 0 closes the answer and is an icon at any width.
        for (size_t i = 1; i < pane->buttons.size(); ++i) {
            const preview::HeaderButton& b = pane->buttons[i];
            EXPECT_EQ(b.icon, c.narrow) << c.width << " " << b.kind;
            // The name for screen readers must stay the caption even where the button shows only
            // an icon; otherwise a narrow bar would have buttons without names.
            access::Item item = pane->Item(static_cast<int>(i));
            EXPECT_TRUE(item.name == L"Copy" || item.name == L"Report" || item.name == L"Stop") << ToUtf8(item.name);
            if (!c.narrow) { EXPECT_EQ(b.location.right - b.location.left, TenPerCharacter(b.text) + 20); }
        }
    }
}

TEST_F(PreviewHeader, HoverAndClicksActOnTheButtonUnderTheMouse) {
    Markdown();
    ASSERT_NE(ShownAndReady(), nullptr);
    Preview* pane = Pane();
    const POINT reading = CentreOf(pane, kind::ReadingView);
    ASSERT_GE(reading.x, 0);
    EXPECT_EQ(pane->HitTest(reading), kind::ReadingView);
    // This point lies inside the bar but far to the left of the buttons, while the next one is
    // level with a button but below the 28 pixels of the bar. Both must miss.
    EXPECT_EQ(pane->HitTest(POINT{2, 2}), 0);
    EXPECT_EQ(pane->HitTest(POINT{reading.x, 40}), 0);

    SendMessageW(pane->paneWindow, WM_MOUSEMOVE, 0, MAKELPARAM(reading.x, reading.y));
    EXPECT_EQ(pane->hoveredKind, kind::ReadingView);
    // Windows drops a request for the leave message once it has been sent, so the flag must fall
    // with WM_MOUSELEAVE. If it stayed set, the next move would not ask again and the button would
    // stay hovered.
    EXPECT_TRUE(pane->tracking);
    SendMessageW(pane->paneWindow, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(pane->hoveredKind, 0);
    EXPECT_FALSE(pane->tracking);
    // Painting with a button hovered draws into the buffer without trouble.
    SendMessageW(pane->paneWindow, WM_MOUSEMOVE, 0, MAKELPARAM(reading.x, reading.y));
    UpdateWindow(pane->paneWindow);

    // A click outside the buttons does nothing; on "Reading view" it switches.
    SendMessageW(pane->paneWindow, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(pane->placedMode, 1);
    SendMessageW(pane->paneWindow, WM_LBUTTONUP, 0, MAKELPARAM(reading.x, reading.y));
    testsupport::Pump();
    EXPECT_EQ(pane->placedMode, 2);
    // The centres are looked up again after each switch, because another mode has other buttons in
    // other places.
    const POINT edit = CentreOf(pane, kind::Edit);
    SendMessageW(pane->paneWindow, WM_LBUTTONUP, 0, MAKELPARAM(edit.x, edit.y));
    testsupport::Pump();
    EXPECT_EQ(pane->placedMode, 1);
    const POINT close = CentreOf(pane, kind::ClosePreview);
    SendMessageW(pane->paneWindow, WM_LBUTTONUP, 0, MAKELPARAM(close.x, close.y));
    testsupport::Pump();
    EXPECT_EQ(pane->placedMode, 0);
    EXPECT_EQ(pane->shown, nullptr);
}

TEST_F(PreviewHeader, ScreenReadersSeeThePaneItsButtonsAndPressThem) {
    Document* doc = Markdown();
    ASSERT_NE(ShownAndReady(), nullptr);
    Preview* pane = Pane();
    // The pane is queried through the same interface a screen reader uses, from outside the class.
    // The reference obtained here belongs to the test and is released further down.
    IAccessible* acc = nullptr;
    ASSERT_EQ(AccessibleObjectFromWindow(pane->paneWindow, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                         reinterpret_cast<void**>(&acc)),
              S_OK);
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    ASSERT_EQ(acc->get_accName(self, &name), S_OK);
    EXPECT_EQ(std::wstring(name), L"Preview - " + doc->DisplayName());
    SysFreeString(name);
    VARIANT role{};
    ASSERT_EQ(acc->get_accRole(self, &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_PANE);
    long count = 0;
    ASSERT_EQ(acc->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 2);

    // Child ids count from 1 because 0 is the pane itself, so child 1 is the button at index 0,
    // the rightmost one, and matches Item(0) on the pane.
    struct Child {
        long id;
        std::wstring name, description;
    } children[] = {
        {1, L"Close Preview", CommandShortcutText(cmd::ViewMarkdownPreview)},
        {2, L"Reading view", CommandShortcutText(cmd::ViewMarkdownReadingView)},
    };
    for (const Child& c : children) {
        VARIANT child{};
        child.vt = VT_I4;
        child.lVal = c.id;
        BSTR text = nullptr;
        ASSERT_EQ(acc->get_accName(child, &text), S_OK);
        EXPECT_EQ(std::wstring(text ? text : L""), c.name);
        SysFreeString(text);
        // Emptied before the next call, which may return without setting it. Without this a
        // missing description would be compared, and freed, through a string already released.
        text = nullptr;
        acc->get_accDescription(child, &text);
        EXPECT_EQ(std::wstring(text ? text : L""), c.description) << c.id;
        SysFreeString(text);
        VARIANT childRole{};
        acc->get_accRole(child, &childRole);
        EXPECT_EQ(childRole.lVal, ROLE_SYSTEM_PUSHBUTTON);
    }
    // Keeps the comparison above from passing on two empty strings: at least this command must
    // have a shortcut to describe.
    EXPECT_FALSE(CommandShortcutText(cmd::ViewMarkdownPreview).empty());

    // Reading view: "Edit" is described by the Esc key; the name says the mode.
    pane->SetMode(2);
    testsupport::Pump();
    EXPECT_EQ(pane->Name(), L"Reading view - " + doc->DisplayName());
    EXPECT_EQ(pane->Item(0).name, L"Edit");
    EXPECT_EQ(pane->Item(0).description, ShortcutText(Shortcut{VK_ESCAPE, 0}, true));
    // An index past the last button gives an empty item instead of reading beyond the list.
    EXPECT_EQ(pane->Item(5).name, L"");
    pane->HeaderAction(kind::Edit);
    testsupport::Pump();

    // Pressing the close button through the interface closes the preview (posted, not inside the call).
    VARIANT first{};
    first.vt = VT_I4;
    first.lVal = 1;
    EXPECT_EQ(acc->accDoDefaultAction(first), S_OK);
    // Still the old mode: the press is only posted, so the interface call returns before the
    // buttons it was made on are rebuilt. The pump then carries it out.
    EXPECT_EQ(pane->placedMode, 1);
    testsupport::Pump();
    EXPECT_EQ(pane->placedMode, 0);
    acc->Release();

    pane->ShowAnswer(L"Why the sky is blue");
    EXPECT_EQ(pane->Name(), L"Why the sky is blue");
}

// ---- Keys and commands ----

TEST_F(PreviewHeader, PreTranslateLeavesShortcutsToTheWindowAndPageKeysToTheEngine) {
    Markdown();
    preview::Fake* engine = ShownAndReady();
    ASSERT_NE(engine, nullptr);
    Preview* pane = Pane();
    // Stands for the window an engine puts inside the pane. PreTranslate has to recognise keys
    // aimed at any child of the pane, not just at the pane itself.
    HWND inner = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, pane->paneWindow, nullptr, nullptr, nullptr);
    engine->translateKey = 1;

    struct Case {
        const char* name;
        int mode;       // the pane's mode first
        bool busy;
        std::vector<int> down;
        HWND window;
        UINT message;
        WPARAM key;
        // The cases show three answers. 0 leaves the key to the window and its shortcuts, 1 means
        // it has been dealt with, by the engine or by Esc leaving reading view, and 2 lets it go
        // on to the page in the usual way.
        int answer;
        int modeAfter;  // -1: unchanged
        bool toEngine;
    } cases[] = {
        {"a key outside the pane", 1, false, {}, frame_->panes[0].view.hwnd, WM_KEYDOWN, VK_DOWN, 0, -1, false},
        {"a character goes to the page", 1, false, {}, inner, WM_CHAR, 'a', 2, -1, false},
        {"Down in the page", 1, false, {}, inner, WM_KEYDOWN, VK_DOWN, 1, -1, true},
        {"Space going up", 1, false, {}, inner, WM_KEYUP, VK_SPACE, 1, -1, true},
        {"Ctrl+End", 1, false, {VK_CONTROL}, inner, WM_KEYDOWN, VK_END, 1, -1, true},
        {"Ctrl+Down is a shortcut", 1, false, {VK_CONTROL}, inner, WM_KEYDOWN, VK_DOWN, 0, -1, false},
        {"Ctrl+S is a shortcut", 1, false, {VK_CONTROL}, inner, WM_KEYDOWN, 'S', 0, -1, false},
        {"F5 is a shortcut", 1, false, {}, inner, WM_KEYDOWN, VK_F5, 0, -1, false},
        {"Alt+Down", 1, false, {VK_MENU}, inner, WM_KEYDOWN, VK_DOWN, 0, -1, false},
        {"Esc side by side", 1, false, {}, inner, WM_KEYDOWN, VK_ESCAPE, 0, -1, false},
        {"Esc while the assistant is busy", 2, true, {}, inner, WM_KEYDOWN, VK_ESCAPE, 0, -1, false},
        {"Ctrl+Esc in reading view", 2, false, {VK_CONTROL}, inner, WM_KEYDOWN, VK_ESCAPE, 0, -1, false},
        {"Esc in reading view", 2, false, {}, inner, WM_KEYDOWN, VK_ESCAPE, 1, 1, false},
    };
    for (const Case& c : cases) {
        if (pane->placedMode != c.mode) {
            pane->SetMode(c.mode);
            testsupport::Pump();
        }
        SetBusy(c.busy);
        Keys(c.down);
        // Fetched again for each case, since a change of mode may have replaced the engine. Its
        // log is then emptied so that only the calls caused by this one message are judged.
        preview::Fake* now = AsFake(pane->shown);
        ASSERT_NE(now, nullptr) << c.name;
        now->translateKey = 1;
        now->TakeCalls();
        MSG msg{c.window, c.message, c.key, 0};
        EXPECT_EQ(pane->PreTranslate(msg), c.answer) << c.name;
        // The keys are released before the pump, so that messages still in the queue are not
        // handled as if Ctrl or Alt were down.
        Keys({});
        testsupport::Pump();
        if (c.modeAfter >= 0) { EXPECT_EQ(pane->placedMode, c.modeAfter) << c.name; }
        // The pointer is only compared here, and the engine is used only if the pane still shows
        // it; after a mode change it may no longer exist.
        const std::string calls = AsFake(pane->shown) == now ? now->TakeCalls() : "";
        EXPECT_EQ(calls.find("TranslateKey") != std::string::npos, c.toEngine) << c.name << ": " << calls;
    }
    // Without an engine the page's keys are still the page's.
    pane->CloseBrowsers();
    MSG down{inner, WM_KEYDOWN, VK_DOWN, 0};
    EXPECT_EQ(pane->PreTranslate(down), 2);
}

TEST_F(PreviewHeader, BrowserKeysStayInThePageOrRunTheirCommand) {
    Markdown();
    preview::Fake* engine = ShownAndReady();
    ASSERT_NE(engine, nullptr);
    Preview* pane = Pane();
    ASSERT_NE(GetAccelerators(), nullptr);
    // Read from the shortcut table instead of being written down as Ctrl+S, so the test follows
    // whatever is assigned. The two lookups after it work the same way: 0 means that no command
    // has the shortcut, and the case then expects the key not to be handled.
    const Shortcut save = ShortcutsOf(cmd::FileSave).at(0);
    const int ctrlShiftC = CommandOfShortcut(Shortcut{'C', kShortcutCtrl | kShortcutShift});
    const int escape = CommandOfShortcut(Shortcut{VK_ESCAPE, 0});

    struct Case {
        const char* name;
        int mode;
        bool busy;
        std::vector<int> down;
        unsigned key;
        bool system;
        bool handled;
        int command;    // the command posted to the window, 0 for none
        std::string ai; // "1" when the running request was told to stop
        int modeAfter;
    } cases[] = {
        {"Down stays in the page", 1, false, {}, VK_DOWN, false, false, 0, "", 1},
        {"Tab stays in the page", 1, false, {}, VK_TAB, false, false, 0, "", 1},
        {"Ctrl+C stays in the page", 1, false, {VK_CONTROL}, 'C', false, false, 0, "", 1},
        {"Ctrl+A stays in the page", 1, false, {VK_CONTROL}, 'A', false, false, 0, "", 1},
        {"Ctrl+Home stays in the page", 1, false, {VK_CONTROL}, VK_HOME, false, false, 0, "", 1},
        {"Ctrl+Shift+C is not the page's", 1, false, {VK_CONTROL, VK_SHIFT}, 'C', false, ctrlShiftC != 0, ctrlShiftC,
         "", 1},
        {"the save shortcut runs Save", 1, false,
         (save.modifiers & kShortcutCtrl) ? std::vector<int>{VK_CONTROL} : std::vector<int>{}, save.key, false, true,
         cmd::FileSave, "", 1},
        {"Esc side by side is only a shortcut", 1, false, {}, VK_ESCAPE, false, escape != 0, escape, "", 1},
        {"Esc while busy stops the request", 1, true, {}, VK_ESCAPE, false, true, 0, "1", 1},
        {"Esc in reading view goes back", 2, false, {}, VK_ESCAPE, false, true, 0, "", 1},
    };
    for (const Case& c : cases) {
        if (pane->placedMode != c.mode) {
            pane->SetMode(c.mode);
            testsupport::Pump();
        }
        // Drops the job of the case before, which may already be cancelled, so that a stop seen
        // afterwards was caused by this key.
        SetBusy(false);
        SetBusy(c.busy);
        Keys(c.down);
        preview::Fake* now = AsFake(pane->shown);
        EXPECT_EQ(now->FireKey(c.key, 1, c.system), c.handled) << c.name;
        Keys({});
        MSG posted{};
        // Taken out of the queue before the pump. Left there, the command would really run, and
        // the save shortcut would save the document.
        const bool command = PeekMessageW(&posted, frame_->hwnd, WM_COMMAND, WM_COMMAND, PM_REMOVE) != FALSE;
        EXPECT_EQ(command ? static_cast<int>(LOWORD(posted.wParam)) : 0, c.command) << c.name;
        testsupport::Pump();
        EXPECT_EQ(Stopped(), c.ai) << c.name;
        EXPECT_EQ(pane->placedMode, c.modeAfter) << c.name;
    }
}

TEST_F(PreviewHeader, CommandsTakenWithAndWithoutTheFocus) {
    Markdown();
    preview::Fake* engine = ShownAndReady();
    ASSERT_NE(engine, nullptr);
    Preview* pane = Pane();

    // The cases with taken set and no call are the editing commands: with the focus in the preview
    // they are claimed, yet nothing is asked of the engine. Print and Find depend on the mode too:
    // Print needs no focus in reading view, and Find is taken there but not side by side.
    struct Case {
        int id;
        bool focus;
        int mode;
        bool taken;
        std::string call;
    } cases[] = {
        {cmd::FilePrint, true, 1, true, "Print"},      {cmd::EditCopy, true, 1, true, "Copy"},
        {cmd::EditSelectAll, true, 1, true, "SelectAll"}, {cmd::EditUndo, true, 1, true, ""},
        {cmd::EditRedo, true, 1, true, ""},            {cmd::EditCut, true, 1, true, ""},
        {cmd::EditPaste, true, 1, true, ""},           {cmd::EditDelete, true, 1, true, ""},
        {cmd::SearchFind, true, 1, false, ""},         {cmd::SearchFind, true, 2, true, "Find"},
        {cmd::FileSave, true, 1, false, ""},           {cmd::EditCopy, false, 1, false, ""},
        {cmd::FilePrint, false, 1, false, ""},         {cmd::FilePrint, false, 2, true, "Print"},
    };
    for (const Case& c : cases) {
        if (pane->placedMode != c.mode) {
            pane->SetMode(c.mode);
            testsupport::Pump();
        }
        // Passing null takes the focus away from every window of the thread, which is the state
        // wanted for the cases without it.
        SetFocus(c.focus ? pane->paneWindow : nullptr);
        ASSERT_EQ(pane->HasFocus(), c.focus) << c.id;
        preview::Fake* now = AsFake(pane->shown);
        now->TakeCalls();
        EXPECT_EQ(pane->Command(c.id), c.taken) << c.id << " focus " << c.focus << " mode " << c.mode;
        std::string calls = now->TakeCalls();
        // A command may first hand the focus to the engine. That line, six characters with its
        // line break, is removed only at the start of the log; what remains is compared whole, so
        // an extra call fails the case.
        if (calls.rfind("Focus\n", 0) == 0) calls.erase(0, 6);
        EXPECT_EQ(calls, c.call.empty() ? "" : c.call + "\n") << c.id;
    }

    // An engine without a find of its own: the notice.
    SetFocus(pane->paneWindow);
    // The last case left the pane in reading view, where Find is taken. The command must still
    // count as taken when the engine cannot do it, with the notice as the only result.
    AsFake(pane->shown)->findResult = false;
    EXPECT_TRUE(pane->Command(cmd::SearchFind));
    EXPECT_EQ(Notice(), "Finding in the preview needs a newer WebView2 Runtime.");
}

// ---- Context menu ----

TEST_F(PreviewHeader, ContextMenuItemsTheirStatesAndActions) {
    Markdown();
    preview::Fake* engine = ShownAndReady();
    ASSERT_NE(engine, nullptr);
    Preview* pane = Pane();
    TheSettings.SyncScroll = true;

    // The page's right click posts the menu; Copy is grayed while nothing is selected.
    engine->FireContextMenu(POINT{10, 10});
    // Nothing yet: the menu must not open inside the engine's own callback, so it is posted and
    // appears with the pump.
    EXPECT_TRUE(g_menu.empty());
    testsupport::Pump();
    ASSERT_EQ(g_menu.size(), 9u);
    std::vector<UINT> ids;
    for (const MenuItemSeen& item : g_menu) ids.push_back(item.id);
    // The ids are not in order: 9 comes between 5 and 6. An index into g_menu is therefore not the
    // id less one; g_menu[5] is item 9 and g_menu[6] is item 6.
    EXPECT_EQ(ids, (std::vector<UINT>{1, 2, 3, 4, 5, 9, 6, 7, 8}));
    EXPECT_TRUE(g_menu[0].grayed);
    EXPECT_TRUE(g_menu[2].checked);   // side by side
    EXPECT_FALSE(g_menu[3].checked);  // reading view
    EXPECT_TRUE(g_menu[4].checked);   // synchronised scrolling
    EXPECT_EQ(g_menu[2].text, L"&Side by Side\t" + CommandShortcutText(cmd::ViewMarkdownPreview));
    EXPECT_EQ(g_menu[6].text, L"&Export as HTML...");
    // Whether Copy is available is asked each time the menu opens, so the change shows in the next
    // menu.
    engine->canCopy = true;
    pane->ShowMenu(POINT{0, 0});
    EXPECT_FALSE(g_menu[0].grayed);

    // Each case continues from the mode the last one left. Item 4 toggles reading view, so picking
    // it twice goes from 1 to 2 and back to 1; item 3 then turns the side-by-side preview off.
    struct Case {
        int id;
        std::string call;
        int modeAfter;
    } cases[] = {{1, "Copy", 1}, {2, "SelectAll", 1}, {7, "Print", 1}, {4, "", 2},
                 {4, "", 1},     {3, "", 0}};
    for (const Case& c : cases) {
        preview::Fake* now = AsFake(pane->shown);
        ASSERT_NE(now, nullptr);
        now->TakeCalls();
        g_menuAnswer = c.id;
        pane->ShowMenu(POINT{0, 0});
        testsupport::Pump();
        if (!c.call.empty()) { EXPECT_NE(now->TakeCalls().find(c.call), std::string::npos) << c.id; }
        EXPECT_EQ(pane->placedMode, c.modeAfter) << c.id;
    }
    // Without an engine the engine's items do nothing; 3 shows the preview again.
    g_menuAnswer = 1;
    pane->ShowMenu(POINT{0, 0});
    g_menuAnswer = 3;
    pane->ShowMenu(POINT{0, 0});
    testsupport::Pump();
    EXPECT_EQ(pane->placedMode, 1);

    g_menuAnswer = 5;
    pane->ShowMenu(POINT{0, 0});
    // Checked without a pump, because this setting changes before ShowMenu returns. The second
    // pick puts it back.
    EXPECT_FALSE(TheSettings.SyncScroll);
    pane->ShowMenu(POINT{0, 0});
    EXPECT_TRUE(TheSettings.SyncScroll);
    const bool autoPreview = TheSettings.Layouts[static_cast<int>(frame_->mode)].MarkdownAutoPreview;
    g_menuAnswer = 9;
    pane->ShowMenu(POINT{0, 0});
    EXPECT_NE(TheSettings.Layouts[static_cast<int>(frame_->mode)].MarkdownAutoPreview, autoPreview);
    // The menu was recorded when it opened, before the choice took effect, so its check mark shows
    // the old value.
    EXPECT_EQ(g_menu[5].checked, autoPreview);
    g_menuAnswer = 8;
    pane->ShowMenu(POINT{0, 0});
    testsupport::Pump();
    EXPECT_EQ(pane->placedMode, 0);

    // In answer mode: copy, select all, print and closing the answer.
    pane->ShowAnswer(L"Answer");
    // Fills in the answer record first; otherwise the check that closing clears it would pass on a
    // record that had never been set.
    SetReplaceableAnswer();
    g_menuAnswer = 10;
    pane->ShowMenu(POINT{0, 0});
    ids.clear();
    for (const MenuItemSeen& item : g_menu) ids.push_back(item.id);
    EXPECT_EQ(ids, (std::vector<UINT>{1, 2, 7, 10}));
    EXPECT_FALSE(AiStateFor(frame_).answer.present) << "the answer record is cleared";
    EXPECT_FALSE(pane->answerShown);
}

// ---- HTML export ----

TEST(PreviewExportText, TheFileAroundItsBody) {
    // Only the title is escaped. The style sheet and the body are markup already and go in
    // unchanged, which is why the paragraph tags survive while the tag and ampersand in the title
    // become entities.
    EXPECT_EQ(preview::HtmlExportText("A <b> & c", "p { x: y; }\n", "<p>hi</p>\n"),
              "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<meta name=\"viewport\" "
              "content=\"width=device-width, initial-scale=1\">\n<title>A &lt;b&gt; &amp; c</title>\n<style>\np { x: "
              "y; }\n</style>\n</head>\n<body>\n<div id=\"ov-content\">\n<p>hi</p>\n</div>\n</body>\n</html>\n");
    // The values fit twice the length of the last render, kept between 100 and 2000 ms: 30 doubles
    // to 60 and is raised to 100, 400 gives 800, and 1500 doubles to 3000 and is cut to 2000.
    EXPECT_EQ(preview::AnswerDelay(0), 100u);
    EXPECT_EQ(preview::AnswerDelay(30), 100u);
    EXPECT_EQ(preview::AnswerDelay(400), 800u);
    EXPECT_EQ(preview::AnswerDelay(1500), 2000u);
}

TEST_F(PreviewHeader, ExportWritesTheRenderedPageWithTheThemeSheet) {
    // The exported files below are expected to hold this sheet word for word, so what is shown
    // here about its contents is true of the export as well.
    const std::string css = PageCss(CurrentTheme(), true);
    EXPECT_EQ(css.find(":root"), std::string::npos);
    EXPECT_EQ(css.find("color-scheme"), std::string::npos);

    struct Case {
        const char* name;
        bool saved;
        std::string text;
        // In the form it has inside the file, already escaped. Empty means that the document has
        // no heading and the title falls back to the suggested file name without its extension.
        std::string title;
        // Compared with the end of the body only. For the heading it starts after the opening tag,
        // so the attributes of that tag do not matter here.
        std::string body;
    } cases[] = {
        {"a saved file with a heading", true, "# Fish <&> chips\n\nText.\n", "Fish &lt;&amp;&gt; chips",
         "Fish &lt;&amp;&gt; chips</h1>\n<p>Text.</p>\n"},
        {"an untitled document", false, "Just *text*.\n", "", "<p>Just <em>text</em>.</p>\n"},
    };
    for (const Case& c : cases) {
        Document* doc = c.saved ? Markdown(c.text) : nullptr;
        // A document that was never saved has no extension to tell its language, so Markdown is
        // set by hand before the text goes in.
        if (!c.saved) {
            doc = TheApp.NewUntitled();
            frame_->ShowDoc(doc, true, -1, false);
            frame_->SetLanguage(doc, Languages::Find("markdown"));
            ActiveView(frame_).Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(c.text.c_str()));
            testsupport::Pump();
        }
        g_savePath = dir_ / (std::wstring(L"out") + (c.saved ? L"1" : L"2") + L".html");
        preview::For(frame_, true)->ExportHtml();
        const std::wstring stem = c.saved ? FileStem(doc->path) : doc->DisplayName();
        EXPECT_EQ(g_saveSuggested, stem + L".html") << c.name;
        // A saved document offers its own folder; an untitled one has none to offer.
        EXPECT_EQ(g_saveFolder, c.saved ? ParentFolder(doc->path) : L"") << c.name;
        const std::string title = c.title.empty() ? ToUtf8(stem) : c.title;
        const std::string bytes = ReadBytes(g_savePath);
        const std::string expected =
            "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<meta name=\"viewport\" "
            "content=\"width=device-width, initial-scale=1\">\n<title>" +
            title + "</title>\n<style>\n" + css + "</style>\n</head>\n<body>\n<div id=\"ov-content\">\n";
        EXPECT_EQ(bytes.substr(0, expected.size()), expected) << c.name;
        const std::string tail = c.body + "</div>\n</body>\n</html>\n";
        // Has to stop the test on failure: with fewer bytes than the tail, the subtraction in the
        // next line would wrap around and substr would throw.
        ASSERT_GE(bytes.size(), expected.size() + tail.size()) << c.name;
        EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail) << c.name;
        // The body has no source-line marks: it is the renderer's page without the preview's extras.
        EXPECT_EQ(bytes.find("data-l="), std::string::npos) << c.name;
        EXPECT_EQ(Notice(), "Exported " + ToUtf8(FileName(g_savePath)) + ".") << c.name;
    }
    EXPECT_TRUE(g_messages.empty());

    // Cancelled: nothing written. Not Markdown: no dialog at all.
    g_savePath.clear();
    preview::For(frame_, true)->ExportHtml();
    // Emptied after the cancelled export, whose dialog filled it, so that it can only have text
    // again if the plain text file opens a dialog too.
    g_saveSuggested.clear();
    Document* plain = WriteAndShow(frame_, dir_ / L"plain.txt", "text\n");
    ASSERT_NE(plain, nullptr);
    preview::For(frame_, true)->ExportHtml();
    EXPECT_TRUE(g_saveSuggested.empty());
}

// An export that cannot be written (a read-only file, a disk that fills part-way) leaves the old page
// whole, says why, and leaves nothing beside it.
TEST_F(PreviewHeader, AFailedExportKeepsTheOldFileWhole) {
    Markdown("# New\n");
    g_savePath = dir_ / L"old.html";
    struct Case {
        const char* name;
        bool readOnly;
        std::wstring why;  // empty: any reason
    };
    const Case cases[] = {{"read-only", true, L""}, {"the disk fills", false, ErrorText(ERROR_DISK_FULL)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_messages.clear();
        ASSERT_TRUE(WriteWholeFile(g_savePath, "old page"));
        // The limiter accepts half of the piece at offset 0 and nothing after that. A piece of
        // 1000 bytes gets 500 through and then stops, so the failure comes when part of the new
        // page is already written.
        if (c.readOnly) ASSERT_TRUE(SetFileAttributesW(g_savePath.c_str(), FILE_ATTRIBUTE_READONLY));
        else SetSaveWriteLimiterForTests([](uint64_t at, size_t piece) -> size_t { return at ? 0 : piece / 2; });
        Pane()->ExportHtml();
        SetSaveWriteLimiterForTests(nullptr);
        // The read-only mark has to go before the next round, which writes the old page again, and
        // before the folder is cleaned up.
        SetFileAttributesW(g_savePath.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(ReadBytes(g_savePath), "old page");
        ASSERT_EQ(g_messages.size(), 1u);
        const std::wstring start = L"Could not save old.html | ";
        EXPECT_EQ(g_messages[0].rfind(start, 0), 0u) << ToUtf8(g_messages[0]);
        if (c.why.empty()) EXPECT_GT(g_messages[0].size(), start.size());
        else EXPECT_EQ(g_messages[0], start + c.why);
        // No temporary file stays behind.
        WIN32_FIND_DATAW found;
        int entries = 0;
        HANDLE find = FindFirstFileW((dir_ / L"*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                // Skips the "." and ".." entries that a search of a folder returns along with its
                // files.
                if (found.cFileName[0] != L'.') ++entries;
            } while (FindNextFileW(find, &found));
            FindClose(find);
        }
        EXPECT_EQ(entries, 2);  // the document and the old page
    }
}

TEST_F(PreviewHeader, ExportOfADrawnPageWaitsForThePage) {
    // A diagram is drawn by the page itself, so the export has to ask the engine for the result.
    // The plain pages of the earlier test are written without that, straight from the renderer.
    const std::string diagram = "# D\n\n```mermaid\ngraph TD; A-->B\n```\n";
    struct Case {
        const char* name;
        preview::Fake::ExportAnswer answer;
        bool destroyPane;  // the window goes before the page answers or before the posted write
        const char* body;  // the drawn page, or the renderer's own when the page never drew it
    } cases[] = {
        {"at once", preview::Fake::ExportAnswer::AtOnce, false, "<svg>drawn</svg>"},
        {"later", preview::Fake::ExportAnswer::Later, false, "<svg>drawn</svg>"},
        {"only at teardown", preview::Fake::ExportAnswer::AtTeardown, true, "<pre class=\"mermaid\""},
        {"at once, the pane gone before the write", preview::Fake::ExportAnswer::AtOnce, true, "<svg>drawn</svg>"},
        {"refused", preview::Fake::ExportAnswer::Refuse, false, "<pre class=\"mermaid\""},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A case that destroyed its window left frame_ null, so the next one starts with a new
        // window.
        if (!frame_) frame_ = NewFrameWithUntitled(UiMode::Advanced, 1000, 600);
        Markdown(diagram);
        preview::Fake* engine = ShownAndReady();
        ASSERT_NE(engine, nullptr) << c.name;
        engine->exportAnswer = c.answer;
        engine->exportReply = "<svg>drawn</svg>\n";
        g_savePath = dir_ / (L"drawn" + std::to_wstring(++n) + L".html");
        Pane()->ExportHtml();
        EXPECT_NE(engine->TakeCalls().find("Export"), std::string::npos) << c.name;
        if (c.answer == preview::Fake::ExportAnswer::Later) {
            EXPECT_FALSE(FileExists(g_savePath)) << c.name;
            // The engine answers only now, and even this answer leads to a posted write: the file
            // must still be missing until the pump below.
            engine->FinishExports();
        }
        if (c.destroyPane) {
            // The pump after the window is gone proves that the export does not depend on the
            // pane: the write still has to happen, with the drawn page if the engine had answered
            // and with the renderer's page if it had not.
            DestroyWindow(frame_->hwnd);
            testsupport::Pump();
            frame_ = nullptr;
        } else {
            // Refused, the renderer's page is written at once; otherwise never inside the engine's call.
            EXPECT_EQ(FileExists(g_savePath), c.answer == preview::Fake::ExportAnswer::Refuse) << c.name;
            testsupport::Pump();
        }
        const std::string bytes = ReadBytes(g_savePath);
        EXPECT_NE(bytes.find(c.body), std::string::npos) << c.name << ": " << bytes.size() << " bytes";
    }
    EXPECT_TRUE(g_messages.empty());
}

// ---- Assistant answers ----

TEST_F(PreviewHeader, AnswersStreamThrottledAndFollowTheEnd) {
    // With a plain text file no preview is wanted, so the pane is up for the answer alone and has
    // to vanish when the answer is closed.
    Document* plain = WriteAndShow(frame_, dir_ / L"plain.txt", "text\n");
    ASSERT_NE(plain, nullptr);
    Preview* pane = Pane();
    EXPECT_EQ(pane->WantedMode(), 0);
    pane->ShowAnswer(L"Answer");
    testsupport::Pump();
    EXPECT_EQ(pane->placedMode, 1);
    preview::Fake* engine = AsFake(pane->shown);
    ASSERT_NE(engine, nullptr);
    engine->FireReady(false);
    Landed();
    EXPECT_NE(engine->TakeCalls().find("SetContent 1 1 new follow"), std::string::npos);
    EXPECT_EQ(engine->base, PreviewTempFolder());

    // The last render took 30 ms: new text waits 100 ms; more text meanwhile does not push it back.
    g_now += 30;
    engine->FireRendered();
    EXPECT_NE(engine->TakeCalls().find("ScrollTo 1 1"), std::string::npos);
    preview::AnswerText(frame_, "One");
    EXPECT_TRUE(pane->answerPending);
    EXPECT_EQ(pane->renderDelayMs, 100u);
    // A marker: starting the timer again would write a new delay here. It is still 0 after the
    // second text, so the wait already running was left alone.
    pane->renderDelayMs = 0;
    preview::AnswerText(frame_, "One two");
    EXPECT_EQ(pane->renderDelayMs, 0u);
    // The timer message is sent by hand, so the test does not have to wait for the real delay.
    SendMessageW(pane->paneWindow, WM_TIMER, Preview::kRenderTimer, 0);
    EXPECT_FALSE(pane->answerPending);
    Landed();
    std::string calls = engine->TakeCalls();
    EXPECT_NE(calls.find("Poll 1\n"), std::string::npos) << calls;
    EXPECT_NE(calls.find("SetContent 1 1 follow"), std::string::npos) << calls;
    // Only the newest text is rendered. AnswerText is given the whole answer so far and not the
    // next piece, so "One two" replaces "One".
    EXPECT_EQ(engine->content.html, "<p>One two</p>\n");
    // 1,500 ms gives the longest wait, 2000 ms.
    g_now += 1500;
    engine->FireRendered();
    preview::AnswerText(frame_, "Three");
    EXPECT_EQ(pane->renderDelayMs, 2000u);
    SendMessageW(pane->paneWindow, WM_TIMER, Preview::kRenderTimer, 0);
    Landed();

    // Scrolling up stops the following, back at the end it follows again; the editor never moves.
    const sptr_t first = frame_->panes[0].view.Call(SCI_GETFIRSTVISIBLELINE);
    engine->FireScrolled(0.4);
    EXPECT_FALSE(pane->follow);
    // Empties the log, so that a ScrollTo found after the next render could only come from that
    // render.
    engine->TakeCalls();
    engine->FireRendered();
    EXPECT_EQ(engine->TakeCalls().find("ScrollTo"), std::string::npos);
    engine->FireScrolled(1);
    EXPECT_TRUE(pane->follow);
    EXPECT_EQ(frame_->panes[0].view.Call(SCI_GETFIRSTVISIBLELINE), first);

    // Answers are shown, not trusted: HTML as text, images as links, maths drawn; no file links.
    struct Shown {
        std::string markdown, has, hasNot;
    } shownCases[] = {
        {"<b onclick=\"x()\">bold</b>", "&lt;b onclick", "<b "},
        {"![cat](cat.png)", "<a href=\"cat.png\"", "<img"},
        {"$x^2$", "<span class=\"math\">x^2", "$x"},
    };
    for (const Shown& s : shownCases) {
        preview::AnswerText(frame_, s.markdown);
        SendMessageW(pane->paneWindow, WM_TIMER, Preview::kRenderTimer, 0);
        Landed();
        EXPECT_NE(engine->content.html.find(s.has), std::string::npos) << engine->content.html;
        EXPECT_EQ(engine->content.html.find(s.hasNot), std::string::npos) << engine->content.html;
    }
    engine->FireLink(L"file:///C:/secret.txt");
    testsupport::Pump();
    EXPECT_EQ(Notice(), "Links to files don't open from an answer.");

    // Closing: the window's mode is off, so the pane goes and its engines with it.
    g_destroyed.clear();
    preview::CloseAnswer(frame_);
    testsupport::Pump();
    EXPECT_FALSE(pane->answerShown);
    EXPECT_EQ(pane->placedMode, 0);
    EXPECT_EQ(pane->shown, nullptr);
    EXPECT_EQ(pane->incoming, nullptr);
    EXPECT_FALSE(g_destroyed.empty());
    // The request may still deliver text after its answer was closed. That text must not start a
    // render or bring the pane back.
    preview::AnswerText(frame_, "late");
    EXPECT_FALSE(pane->answerPending);
}

TEST_F(PreviewHeader, ClosingAnAnswerReturnsToTheDocumentPreview) {
    Markdown();
    preview::Fake* engine = ShownAndReady();
    ASSERT_NE(engine, nullptr);
    Preview* pane = Pane();
    // The answer takes over a pane that already shows the document, and the same engine serves
    // both, as the comparison further down confirms.
    pane->ShowAnswer(L"First");
    preview::AnswerText(frame_, "text");
    const uint64_t first = pane->answerVersion;
    // A second answer starts over.
    pane->ShowAnswer(L"Second");
    // The version must grow and the text be empty even though the first answer was never closed;
    // otherwise its text would show under the second title.
    EXPECT_GT(pane->answerVersion, first);
    EXPECT_TRUE(pane->answerText.empty());
    engine->TakeCalls();
    pane->HeaderAction(kind::CloseAnswer);
    Landed();
    EXPECT_FALSE(pane->answerShown);
    EXPECT_EQ(pane->placedMode, 1);
    EXPECT_EQ(AsFake(pane->shown), engine);
    // The document is sent again in full.
    EXPECT_NE(engine->TakeCalls().find("SetContent 0 4 new"), std::string::npos);
    // The header has to be that of the document again, the same two buttons as when the preview
    // was first shown.
    EXPECT_EQ(Kinds(pane), "3i 1 ");
}
