// The Keyboard Shortcuts dialog, driven under a real dialog loop: a thread timer runs the steps of a
// test one per tick while the modal dialog is up, so that posted key presses pass the dialog manager
// as they would when typed.
// GoogleTest includes io.h, whose POSIX name `access` clashes with the accessibility namespace that the
// window's bars use: io.h's declaration gets another name here, before anything else is included.
#define access orvane_io_access
#include <gtest/gtest.h>
#include <io.h>
#undef access

#include "shell/ShortcutsDialog.h"

#include <scintilla/Scintilla.h>

#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/DarkMode.h"
#include "base/IniFile.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "base/Theme.h"
#include "base/Translate.h"
#include "dialogs/DialogTestSupport.h"
#include "dialogs/Dialogs.h"
#include "document/Document.h"
#include "document/Languages.h"
#include "shell/App.h"
#include "shell/CommandTable.h"
#include "shell/CommonControls6.h"
#include "shell/Frame.h"
#include "support/TestSupport.h"

namespace {

// Before any window is made: the dialog runs with the controls the program's manifest asks for.
const bool kCommonControls6 = testsupport::UseCommonControls6();

using namespace shortcuts_ids;
// Short forms for the key lists below, joined with |: {'K', C | S} is Ctrl+Shift+K, and plain 0 is
// a key without modifiers.
constexpr uint8_t C = kShortcutCtrl;
constexpr uint8_t A = kShortcutAlt;
constexpr uint8_t S = kShortcutShift;

using testsupport::WindowText;

// Sets the three modifier keys of this thread's keyboard state, which GetKeyState reports.
void SetModifiers(uint8_t mods) {
    // SetKeyboardState writes all 256 entries, so the present state is read first and only the six
    // modifier entries are replaced.
    BYTE keys[256];
    GetKeyboardState(keys);
    // The high bit, 0x80, marks a key as down. The general and the left-hand code of each modifier
    // are set alike, so a handler sees the same answer whichever of the two it asks GetKeyState
    // for.
    auto set = [&](int vk, bool down) { keys[vk] = down ? 0x80 : 0; };
    set(VK_CONTROL, mods & C);
    set(VK_LCONTROL, mods & C);
    set(VK_SHIFT, mods & S);
    set(VK_LSHIFT, mods & S);
    set(VK_MENU, mods & A);
    set(VK_LMENU, mods & A);
    // The state belongs to the calling thread, which is also the thread the dialog runs on. It
    // stays in force after this returns, so each caller that sets modifiers goes back to
    // SetModifiers(0) when the key has been handled.
    SetKeyboardState(keys);
}

using dialogtest::ListText;

// One run of the dialog with a script of steps. A step returns false to be tried again on the next
// tick (for windows that take a moment to appear).
class Driver {
public:
    using Step = std::function<bool()>;

    // Null opens the dialog without a window to open over.
    Frame* owner = nullptr;
    // Null until a tick has found the dialog. Steps run only after that, so they may use it and
    // `state` without a check.
    HWND dialog = nullptr;
    // Taken from the dialog's own window data and not owned here. It is for use inside steps;
    // after Run the dialog is gone, and results must have been checked or copied by then.
    ShortcutsDialog* state = nullptr;

    explicit Driver(Frame* frame = nullptr) : owner(frame) {}

    // The wrapper returns true whatever the step did, so such a step runs once. A failed ASSERT_
    // inside it leaves only that step; the driver still goes on to the next one and closes the
    // dialog.
    void Then(std::function<void()> step) {
        steps_.push_back([step] {
            step();
            return true;
        });
    }
    void ThenTry(Step step) { steps_.push_back(std::move(step)); }

    // Blocks until the dialog is closed. The timer has to be set before ShowShortcutsDialog, since
    // it is the modal loop inside that call which dispatches the ticks and so runs the steps.
    void Run() {
        // A timer procedure gets no pointer of the caller's, so Tick finds its driver here. That
        // allows one running Driver at a time.
        current_ = this;
        started_ = GetTickCount();
        // Without a window Windows chooses the timer's id and ignores the one passed in, so the
        // returned value is the one to kill.
        UINT_PTR timer = SetTimer(nullptr, 0, 10, Tick);
        ShowShortcutsDialog(owner);
        KillTimer(nullptr, timer);
        current_ = nullptr;
        // A step that ended while modifiers were down must not leave them down for the next test.
        SetModifiers(0);
        // `next_` counts the finished steps, so a smaller number means that checks were skipped,
        // which would otherwise pass unnoticed.
        EXPECT_EQ(next_, steps_.size()) << "the dialog closed before every step ran";
        EXPECT_FALSE(timedOut_);
    }

    // True when the dialog was still up after the last step and Tick had to close it. False after
    // Run means that a step closed it, or that the time ran out, which Run reports as a failure of
    // its own.
    bool ClosedByDriver() const { return closing_; }

    // ---- What the steps use ----
    HWND Item(int id) const { return GetDlgItem(dialog, id); }
    std::wstring Status() const { return WindowText(state->status); }
    std::wstring KeyBoxText() const { return WindowText(state->keyBox); }
    // Sent, not posted: the button's command has been handled in full when this returns, so a step
    // can check the result on its next line.
    void Click(int id) const { SendMessageW(Item(id), BM_CLICK, 0, 0); }
    // A single-line edit control tells its parent of the new text before SetWindowTextW returns,
    // so the list is already filtered when the step goes on.
    void Search(const wchar_t* text) const { SetWindowTextW(state->search, text); }
    // Selects the list item of the command as a click would; false when it is not in the list.
    bool Select(int32_t id) const {
        // The index in `shown` is used as the list's row number, so this relies on the rows
        // standing in the order of `shown`.
        for (size_t i = 0; i < state->shown.size(); ++i) {
            if (state->shown[i]->id != id) continue;
            LVITEMW lv{};
            // The mask names the bits to change and `state` gives their values; without the mask
            // the list would change nothing.
            lv.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            lv.state = LVIS_SELECTED | LVIS_FOCUSED;
            SendMessageW(state->list, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&lv));
            return true;
        }
        // The command is filtered out or has no label. The selection stays as it was, so callers
        // assert the result before they press keys or buttons.
        return false;
    }
    // 0 stands for no selection, as in an empty list.
    int32_t SelectedId() const {
        const Command* c = state->Selected();
        return c ? c->id : 0;
    }
    // A key press straight to the key box, with the modifiers down while it is handled.
    void Press(UINT vk, uint8_t mods) const {
        // SendMessageW returns once the key is handled, so the modifiers are down for just that
        // time. The dialog manager is passed by, which makes this fit for keys such as K but not
        // for testing Tab, Enter or Escape; PressThroughDialog is for those. Keys with Alt arrive
        // as WM_SYSKEYDOWN, as Windows sends them.
        SetModifiers(mods);
        SendMessageW(state->keyBox, (mods & A) ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, 1);
        SetModifiers(0);
    }
    // The focused window of the dialog. Other test programs on the same display may take the
    // activation away; the dialog then gets it back first, and restores the focus it had.
    HWND FocusNow() const {
        // GetFocus answers for this thread's windows and gives null while another program is
        // active, so the activation has to come back before the focus is read.
        if (GetActiveWindow() != dialog) {
            SetForegroundWindow(dialog);
            SetActiveWindow(dialog);
        }
        return GetFocus();
    }
    // Runs the messages waiting now as the dialog's own loop would.
    void Pump() const {
        MSG msg;
        // This may also take the driver's own timer message and so call Tick from within a step;
        // `busy_` makes that call return at once.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Asked first, as in a modal loop: Tab, Enter, Escape and access keys are used up here
            // unless the focused control claims them. Only what is left is translated and
            // dispatched.
            if (!IsDialogMessageW(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }
    // A key press posted to the focused key box and handled at once, so that the dialog manager sees it
    // first, as it sees typed keys. Returns whether the dialog kept the activation all the while.
    bool PressThroughDialog(UINT vk, uint8_t mods) const {
        // Called for its side effect: it brings the activation back, without which the dialog
        // would not get the focus set on the next line.
        FocusNow();
        SetFocus(state->keyBox);
        SetModifiers(mods);
        // The low bits are the repeat count 1. Bit 29 tells that Alt is down, as it is for typed
        // keys: Alt+D gives 0x20000001, a key without Alt gives 1.
        LPARAM lParam = 1 | ((mods & A) ? (1 << 29) : 0);
        PostMessageW(state->keyBox, (mods & A) ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, lParam);
        // The key was only posted, so it is handled here. Clearing the modifiers before this line
        // would turn Ctrl+Tab into a plain Tab.
        Pump();
        SetModifiers(0);
        // A dialog that the key has closed is hidden and no longer active. That counts as success
        // too, so that Escape is not taken for a lost activation.
        return GetActiveWindow() == dialog || !IsWindowVisible(dialog);
    }
    std::vector<int32_t> ShownIds() const {
        std::vector<int32_t> ids;
        for (const Command* c : state->shown) ids.push_back(c->id);
        return ids;
    }
    bool Shows(int32_t id) const {
        auto ids = ShownIds();
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
private:
    // Each tick does one thing at most: find the dialog, wait until it is shown, run one step, or
    // close the dialog after the last one. The order matters, as each stage relies on what the one
    // before it has set.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        Driver* d = current_;
        // A step that pumps messages or opens a nested loop can bring a tick while it runs.
        // `next_` still names that step then, so without this check it would start a second time
        // inside itself.
        if (!d || d->busy_) return;
        // Unsigned subtraction stays right when the tick count wraps to 0. After 20 seconds the
        // dialog is cancelled, so that a step which never succeeds ends in a failed test and not
        // in a hang. A step that does not return is not interrupted.
        if (GetTickCount() - d->started_ > 20000) {
            d->timedOut_ = true;
            if (d->dialog) PostMessageW(d->dialog, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        if (!d->dialog) {
            d->dialog = FindDialog();
            if (!d->dialog) return;
            // The dialog keeps the pointer to its state in DWLP_USER; through it the steps reach
            // its controls and captured keys.
            d->state = reinterpret_cast<ShortcutsDialog*>(GetWindowLongPtrW(d->dialog, DWLP_USER));
        }
        // The dialog loop shows the dialog once its queue is first empty, which a tick that takes
        // longer than the timer's period would never let happen.
        if (!d->shown_) {
            // The tick that first sees the dialog visible also returns, so the first step runs one
            // tick later.
            d->shown_ = IsWindowVisible(d->dialog);
            return;
        }
        if (d->next_ < d->steps_.size()) {
            d->busy_ = true;
            // Moved on only when the step is done. A step that returned false stays at `next_` and
            // runs again on the next tick.
            if (d->steps_[d->next_]()) ++d->next_;
            d->busy_ = false;
        } else if (!d->closing_) {
            // Set before the message is posted, so that further ticks, which may come before the
            // dialog has handled it, do not post a second one.
            d->closing_ = true;
            PostMessageW(d->dialog, WM_COMMAND, IDCANCEL, 0);
        }
    }

    // Looks only at windows of this thread, so the same dialog of a test program running beside
    // this one is not taken for ours. #32770 is the class Windows gives to dialogs; the title
    // tells this one from others and is translated first, so it is found in the German test too.
    static HWND FindDialog() {
        HWND found = nullptr;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND w, LPARAM p) -> BOOL {
                wchar_t cls[64] = {};
                GetClassNameW(w, cls, 64);
                if (std::wstring(cls) == L"#32770" && WindowText(w) == Tr(L"Keyboard Shortcuts")) {
                    *reinterpret_cast<HWND*>(p) = w;
                    // Ends the enumeration at the first match. EnumThreadWindows then returns
                    // FALSE as well, so the result is read from `found`.
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }

    static inline Driver* current_ = nullptr;
    std::vector<Step> steps_;
    // Index of the step to run next, and so the number of steps finished.
    size_t next_ = 0;
    bool busy_ = false;
    bool closing_ = false;
    // Set once the dialog has been seen visible; no step runs before.
    bool shown_ = false;
    bool timedOut_ = false;
    DWORD started_ = 0;
};

class ShortcutsDialogTest : public testing::Test {
protected:
    void SetUp() override {
        // The parse comes first because LoadShortcuts reads SettingsFile. With an empty file every
        // command starts with its default shortcuts, whatever an earlier test left behind.
        SettingsFile.Parse("");
        LoadShortcuts();
    }
    static ShortcutList List(std::initializer_list<Shortcut> items) { return ShortcutList(items); }
    // The lines held in memory, in file order. Only what differs from the defaults has a line, so
    // an empty result means that every command has its default shortcuts.
    static std::vector<IniFile::Entry> Section() { return SettingsFile.Entries(L"Shortcuts"); }
};

}  // namespace

TEST(ShortcutsText, JoinsEveryShortcutTranslated) {
    EXPECT_TRUE(kCommonControls6);
    // Three cases in one file: | parts several shortcuts of one command, an empty value means no
    // shortcut at all, and File.Save, which has no line, keeps its default.
    SettingsFile.Parse("[Shortcuts]\nFile.Close=Ctrl+W|Ctrl+Shift+Del\nFile.New=\n");
    LoadShortcuts();
    EXPECT_EQ(ShortcutsTextOf(cmd::FileClose), L"Ctrl+W  /  Ctrl+Shift+Del");
    EXPECT_EQ(ShortcutsTextOf(cmd::FileNew), L"");
    EXPECT_EQ(ShortcutsTextOf(cmd::FileSave), L"Ctrl+S");
    // Holds until the end of the test. The shortcuts are not loaded again, so the last check shows
    // that key names are translated when the text is made, not when the file is read.
    const testsupport::TranslationScope german(testsupport::FixturePath(L"shell\\shortcuts-de.po"));
    ASSERT_TRUE(german.Loaded());
    EXPECT_EQ(ShortcutsTextOf(cmd::FileClose), L"Strg+W  /  Strg+Umschalt+Entf");
}

TEST_F(ShortcutsDialogTest, ControlsColumnsAndLayoutAt96Dpi) {
    Driver d;
    d.Then([&] {
        // Tab order is creation order.
        const int ids[] = {-1, kSearch, kList, -1, kKeyBox, kAssign, kAdd, kClear, kReset, kStatus, kResetAll, IDCANCEL};
        const wchar_t* classes[] = {L"Static", L"Edit",   L"SysListView32", L"Static", L"Edit",   L"Button",
                                    L"Button", L"Button", L"Button",        L"Static", L"Button", L"Button"};
        // The null text belongs to the status line, which is checked on its own further down.
        const wchar_t* texts[] = {L"&Search:", L"", L"", L"&New shortcut:", L"", L"&Assign", L"A&dd", L"&Clear",
                                  L"&Reset", nullptr, L"Reset A&ll...", L"Close"};
        // Children come in Z order, which for controls nobody has moved is the order of their
        // creation.
        HWND child = GetWindow(d.dialog, GW_CHILD);
        for (size_t i = 0; i < std::size(ids); ++i, child = GetWindow(child, GW_HWNDNEXT)) {
            ASSERT_NE(child, nullptr) << i;
            wchar_t cls[64] = {};
            GetClassNameW(child, cls, 64);
            EXPECT_EQ(_wcsicmp(cls, classes[i]), 0) << i << " " << cls;
            // A control id in a dialog template has 16 bits, so a label's -1 can come back as
            // 65535. The cast turns 0xFFFF into -1 again.
            EXPECT_EQ(static_cast<int16_t>(GetDlgCtrlID(child)), ids[i]) << i;
            if (texts[i]) { EXPECT_EQ(WindowText(child), texts[i]) << i; }
            EXPECT_EQ(SendMessageW(child, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(d.state->font)) << i;
        }
        EXPECT_EQ(WindowText(d.dialog), L"Keyboard Shortcuts");
        EXPECT_TRUE(GetWindowLongPtrW(d.Item(IDCANCEL), GWL_STYLE) & BS_DEFPUSHBUTTON);
        wchar_t cue[64] = {};
        // Cue banners exist only in version 6 of the common controls, so these two checks also
        // depend on kCommonControls6 having taken effect.
        SendMessageW(d.state->search, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(cue), 64);
        EXPECT_STREQ(cue, L"command name or shortcut");
        SendMessageW(d.state->keyBox, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(cue), 64);
        EXPECT_STREQ(cue, L"press keys here");
        EXPECT_EQ(d.FocusNow(), d.state->search);

        // Columns.
        HWND list = d.state->list;
        const wchar_t* titles[] = {L"Command", L"Shortcut", L"Command Id", L"Mode"};
        int columnSum = 0;
        // The widths are added up as well, for the check below that all four columns fit into the
        // list.
        for (int i = 0; i < 4; ++i) {
            wchar_t title[64] = {};
            LVCOLUMNW column{};
            column.mask = LVCF_TEXT;
            column.pszText = title;
            column.cchTextMax = 64;
            ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&column)));
            EXPECT_STREQ(title, titles[i]);
            columnSum += static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, i, 0));
        }
        EXPECT_GE(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), 270);
        EXPECT_GE(SendMessageW(list, LVM_GETCOLUMNWIDTH, 3, 0), 80);
        DWORD ex = static_cast<DWORD>(SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
        EXPECT_EQ(ex & (LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER), DWORD(LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER));

        // Every command with a label is listed in table order, the first selected.
        size_t labelled = 0;
        // Counted from the table, with a null and an empty label both left out, so a new command
        // does not break the test. The check of the first selected row does rely on the table's
        // first command having a label.
        for (const Command& c : CommandTable) labelled += (c.label && *c.label) ? 1 : 0;
        ASSERT_EQ(d.state->shown.size(), labelled);
        ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), static_cast<LRESULT>(labelled));
        EXPECT_EQ(d.SelectedId(), CommandTable[0].id);
        // -1 means not found. The row is searched for, since its number depends on which commands
        // come before it in the table.
        int saveAs = -1;
        for (size_t i = 0; i < d.state->shown.size(); ++i)
            if (d.state->shown[i]->id == cmd::FileSaveAs) saveAs = static_cast<int>(i);
        ASSERT_GE(saveAs, 0);
        EXPECT_EQ(ListText(list, saveAs, 0), L"Save As");
        EXPECT_EQ(ListText(list, saveAs, 1), L"Ctrl+Shift+S");
        EXPECT_EQ(ListText(list, saveAs, 2), L"File.SaveAs");
        EXPECT_EQ(ListText(list, saveAs, 3), L"Simple");
        EXPECT_EQ(d.Status(), L"Click the box and press the keys you want, then choose Assign or Add.");

        // Rows and sizes in pixels at 96 dpi.
        auto rectOf = [&](HWND w) {
            RECT r;
            GetWindowRect(w, &r);
            // From screen to client coordinates of the dialog; the RECT is passed as its two
            // corner points.
            MapWindowPoints(nullptr, d.dialog, reinterpret_cast<POINT*>(&r), 2);
            return r;
        };
        RECT client;
        GetClientRect(d.dialog, &client);
        // The width between the left and right margins of 12 pixels each. All rows below are
        // measured against it.
        int W = client.right - 24;
        EXPECT_GE(W, 720);
        // The columns, 2 pixels more and a vertical scroll bar fit side by side, so no horizontal
        // scroll bar is needed.
        EXPECT_GE(W, columnSum + 2 + GetSystemMetrics(SM_CXVSCROLL));
        // The last row starts at 482, is 28 high and has a margin of 12 below it, which makes 522.
        EXPECT_EQ(client.bottom, 482 + 28 + 12);
        RECT r = rectOf(d.state->searchLabel);
        EXPECT_EQ(r.left, 12);
        EXPECT_EQ(r.top, 12);
        EXPECT_EQ(r.bottom - r.top, 28);
        EXPECT_GE(r.right - r.left, 60);
        RECT s = rectOf(d.state->search);
        EXPECT_EQ(s.left, r.right + 4);
        EXPECT_EQ(s.right, 12 + W);
        RECT l = rectOf(list);
        EXPECT_EQ(l.left, 12);
        // The rows add up from the top: 12 + 28 for the search row and a gap of 8 make 48, the
        // list's 360 and a gap of 10 make 418 for the key row, 28 and 6 more make 452 for the
        // status line, and its 22 with a gap of 8 make 482.
        EXPECT_EQ(l.top, 48);
        EXPECT_EQ(l.right - l.left, W);
        EXPECT_EQ(l.bottom - l.top, 360);
        RECT kl = rectOf(d.state->keyLabel);
        EXPECT_EQ(kl.top, 418);
        EXPECT_GE(kl.right - kl.left, 96);
        RECT kb = rectOf(d.state->keyBox);
        EXPECT_EQ(kb.left, kl.right + 4);
        EXPECT_EQ(kb.right - kb.left, 200);
        // `x` is where the next button has to start: 12 after the key box, then 6 after each
        // button. `b` takes the first button's width, which the other three must share.
        int x = kb.right + 12;
        int b = 0;
        for (int id : {kAssign, kAdd, kClear, kReset}) {
            RECT br = rectOf(d.Item(id));
            EXPECT_EQ(br.left, x) << id;
            EXPECT_EQ(br.top, 418) << id;
            EXPECT_GE(br.right - br.left, 80) << id;
            if (!b) b = br.right - br.left;
            EXPECT_EQ(br.right - br.left, b) << id;
            x = br.right + 6;
        }
        // The loop added a gap after the last button too; without it this is that button's right
        // edge, which must stay within the margin.
        EXPECT_LE(x - 6, 12 + W);
        RECT st = rectOf(d.state->status);
        EXPECT_EQ(st.top, 452);
        EXPECT_EQ(st.bottom - st.top, 22);
        EXPECT_EQ(st.right - st.left, W);
        RECT ra = rectOf(d.Item(kResetAll));
        EXPECT_EQ(ra.left, 12);
        EXPECT_EQ(ra.top, 482);
        EXPECT_GE(ra.right - ra.left, 110);
        RECT cl = rectOf(d.Item(IDCANCEL));
        EXPECT_EQ(cl.right, 12 + W);
        EXPECT_EQ(cl.top, 482);
        EXPECT_GE(cl.right - cl.left, 100);

        // Without a window to open over: centred across the work area, a third of the free height down.
        RECT o, w;
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &o, 0);
        GetWindowRect(d.dialog, &w);
        // With a work area 1920 wide and a dialog 800 wide, the left edge is 560 from the area's
        // left. With 480 pixels of height free, the top is 160 down and 320 remain below.
        EXPECT_EQ(w.left, o.left + ((o.right - o.left) - (w.right - w.left)) / 2);
        EXPECT_EQ(w.top, o.top + ((o.bottom - o.top) - (w.bottom - w.top)) / 3);
    });
    d.Run();
}

TEST_F(ShortcutsDialogTest, FilterByLabelShortcutOrName) {
    Driver d;
    d.Then([&] {
        // Lower case on purpose: the shortcuts are shown as F3, so this finds them only if case is
        // ignored.
        d.Search(L"f3");
        for (int32_t id : {cmd::SearchFindNext, cmd::SearchFindPrevious, cmd::SearchFindSelectedNext,
                           cmd::SearchFindSelectedPrevious, cmd::SelectAllOccurrences})
            EXPECT_TRUE(d.Shows(id)) << id;
        // The other direction: nothing is listed without a reason. Labels are not part of the
        // searched text here, so a command listed for its label alone would fail this check.
        for (int32_t id : d.ShownIds()) {
            std::wstring hay = ShortcutsTextOf(id) + L" " + ToWide(FindCommand(id)->name);
            CharLowerBuffW(hay.data(), static_cast<DWORD>(hay.size()));
            EXPECT_NE(hay.find(L"f3"), std::wstring::npos) << FindCommand(id)->name;
        }
        EXPECT_FALSE(d.Shows(cmd::FileNew));
        EXPECT_EQ(SendMessageW(d.state->list, LVM_GETITEMCOUNT, 0, 0), static_cast<LRESULT>(d.state->shown.size()));

        // Spaces around the text and its case must not matter. Only the presence of the File
        // commands is checked, as other commands may match the text too.
        d.Search(L"  FILE. ");
        for (const Command& c : CommandTable)
            if (std::string(c.name).rfind("File.", 0) == 0) { EXPECT_TRUE(d.Shows(c.id)) << c.name; }

        // The label as the menu shows it without its access key, and the list keeps the selected command.
        ASSERT_TRUE(d.Select(cmd::FileSaveAs));
        d.Search(L"save as");
        EXPECT_EQ(d.ShownIds(), std::vector<int32_t>{cmd::FileSaveAs});
        EXPECT_EQ(d.SelectedId(), cmd::FileSaveAs);
        // Found by its shortcut now, not its label. The command stays selected although the list
        // was filled anew.
        d.Search(L"ctrl+shift+s");
        EXPECT_TRUE(d.Shows(cmd::FileSaveAs));
        EXPECT_EQ(d.SelectedId(), cmd::FileSaveAs);

        // Nothing matches: an empty list, and the buttons do nothing.
        d.Search(L"no command is called this");
        EXPECT_TRUE(d.state->shown.empty());
        EXPECT_EQ(SendMessageW(d.state->list, LVM_GETITEMCOUNT, 0, 0), 0);
        EXPECT_EQ(d.Status(), L"Select a command.");
        // Without a selected command there is nothing to compare the keys with, so the status
        // still asks for a selection.
        d.Press('K', C | S);
        EXPECT_EQ(d.Status(), L"Select a command.");
        for (int id : {kAssign, kAdd, kClear, kReset}) d.Click(id);
        EXPECT_TRUE(Section().empty());
        // The empty list had no selection to keep, so the full list starts again at its first
        // command.
        d.Search(L"");
        EXPECT_EQ(d.SelectedId(), CommandTable[0].id);
    });
    d.Run();
}

TEST_F(ShortcutsDialogTest, CaptureKeysAndReadTheStatusLine) {
    // The test needs a combination that no command has by default; 0 is the answer for none. If a
    // default ever takes Ctrl+Shift+K, this stops the test before the dialog opens.
    ASSERT_EQ(CommandOfShortcut({'K', C | S}), 0);
    Driver d;
    d.Then([&] {
        ASSERT_TRUE(d.Select(cmd::FileNew));
        d.Press('K', C | S);
        EXPECT_EQ(d.KeyBoxText(), L"Ctrl+Shift+K");
        EXPECT_EQ(d.state->captured, (Shortcut{'K', C | S}));
        EXPECT_EQ(d.Status(), L"Ctrl+Shift+K is free.");
        // A lone modifier or Windows key changes nothing.
        for (UINT vk : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN, VK_RWIN}) d.Press(vk, S);
        EXPECT_EQ(d.KeyBoxText(), L"Ctrl+Shift+K");
        EXPECT_EQ(d.state->captured, (Shortcut{'K', C | S}));
        // Typed characters never reach the box.
        SendMessageW(d.state->keyBox, WM_CHAR, 'x', 1);
        EXPECT_EQ(d.KeyBoxText(), L"Ctrl+Shift+K");

        ASSERT_TRUE(d.Select(cmd::FileSave));
        EXPECT_EQ(d.KeyBoxText(), L"");  // a new selection forgets the keys
        // Key 0 means that nothing is captured, which is what Assign and Add go by.
        EXPECT_EQ(d.state->captured.key, 0);
        d.Press('S', C);
        EXPECT_EQ(d.Status(), L"Ctrl+S already runs this command.");
        ASSERT_TRUE(d.Select(cmd::FileSaveAs));
        d.Press('S', C);
        EXPECT_EQ(d.Status(), L"Ctrl+S is used by \u201CSave\u201D. Assigning it here removes it there.");
        d.Press(VK_F5, A | S);
        EXPECT_EQ(d.KeyBoxText(), L"Alt+Shift+F5");
        // A key without a name is shown as VK and its code in hexadecimal, so 0xA0 reads VKA0.
        d.Press(0xA0, 0);
        EXPECT_EQ(d.KeyBoxText(), L"VKA0");
    });
    d.Run();
}

TEST_F(ShortcutsDialogTest, DialogKeysInTheKeyBox) {
    Driver d;
    d.Then([&] {
        // Plain Tab moves on to Assign (tried again when another program took the activation meanwhile).
        for (int attempt = 0; attempt < 10; ++attempt)
            if (d.PressThroughDialog(VK_TAB, 0) && GetFocus() == d.Item(kAssign)) break;
        // Tab on its own is left to the dialog manager, so the focus moved on and nothing was
        // captured.
        EXPECT_EQ(d.FocusNow(), d.Item(kAssign));
        EXPECT_EQ(d.state->captured.key, 0);

        // The press sets the focus back to the key box first. With Ctrl, Tab is a shortcut to be
        // captured and no longer a way out of the box.
        d.PressThroughDialog(VK_TAB, C);
        EXPECT_EQ(d.KeyBoxText(), L"Ctrl+Tab");
        EXPECT_EQ(d.Status(), L"Ctrl+Tab is used by \u201CNext Tab\u201D. Assigning it here removes it there.");

        // In any other edit control of the dialog Enter would press the default button, which is
        // Close.
        d.PressThroughDialog(VK_RETURN, 0);
        EXPECT_EQ(d.KeyBoxText(), L"Enter");  // Enter is captured, the dialog stays open
        EXPECT_TRUE(IsWindowVisible(d.dialog));

        // Alt with the access key of Add is captured and does not press Add.
        d.PressThroughDialog('D', A);
        EXPECT_EQ(d.KeyBoxText(), L"Alt+D");
        EXPECT_TRUE(Section().empty());
        EXPECT_EQ(ShortcutsOf(CommandTable[0].id), DefaultShortcuts(CommandTable[0].id));
    });
    d.Run();
}

TEST_F(ShortcutsDialogTest, EscapeInTheKeyBoxClosesTheDialog) {
    Driver d;
    d.Then([&] { d.PressThroughDialog(VK_ESCAPE, 0); });
    d.Run();
    // The step after which the dialog went away was the last one, so only this tells a dialog
    // closed by Escape from one that Tick closed.
    EXPECT_FALSE(d.ClosedByDriver());
}

TEST_F(ShortcutsDialogTest, AssignAddClearAndReset) {
    Driver d;
    d.Then([&] {
        // Assign of the command's own shortcut keeps it alone; Add leaves the list as it is.
        SetShortcuts(cmd::FileSave, List({{'S', C}, {VK_F2, S}}));
        // The shortcuts were changed behind the dialog's back, so the list is filled again, with
        // this command selected.
        d.state->Fill(cmd::FileSave);
        d.Press('S', C);
        d.Click(kAdd);
        EXPECT_EQ(ShortcutsOf(cmd::FileSave), List({{'S', C}, {VK_F2, S}}));
        d.Press('S', C);
        d.Click(kAssign);
        // Assign makes the pressed shortcut the whole list, so Shift+F2 is gone. What is left
        // equals the default, and so the section has no line for it.
        EXPECT_EQ(ShortcutsOf(cmd::FileSave), List({{'S', C}}));
        EXPECT_TRUE(Section().empty());
        EXPECT_EQ(d.KeyBoxText(), L"");  // the refill selected the command again and forgot the keys
        EXPECT_EQ(d.state->captured.key, 0);

        // Add of a shortcut that another command holds moves it to the front.
        ASSERT_TRUE(d.Select(cmd::FileSaveAs));
        d.Press('S', C);
        d.Click(kAdd);
        // Save As had Ctrl+Shift+S by default; the added Ctrl+S goes before it and leaves Save
        // with none.
        EXPECT_EQ(ShortcutsOf(cmd::FileSaveAs), List({{'S', C}, {'S', C | S}}));
        EXPECT_TRUE(ShortcutsOf(cmd::FileSave).empty());
        // Gives only the first shortcut of a command, which is why the place at the front matters.
        EXPECT_EQ(CommandShortcutText(cmd::FileSaveAs), L"Ctrl+S");
        EXPECT_EQ(CommandShortcutText(cmd::FileSave), L"");
        // Save gets a line with an empty value. Without that line it would have its default Ctrl+S
        // again at the next load, and two commands would claim the same keys.
        EXPECT_EQ(Section(), (std::vector<IniFile::Entry>{{L"File.Save", L""}, {L"File.SaveAs", L"Ctrl+S|Ctrl+Shift+S"}}));
        EXPECT_EQ(d.SelectedId(), cmd::FileSaveAs);
        // Starting from -1 makes the search begin at the first row.
        int row = static_cast<int>(SendMessageW(d.state->list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        EXPECT_EQ(ListText(d.state->list, row, 1), L"Ctrl+S  /  Ctrl+Shift+S");

        // Reset takes the defaults back from whoever holds them.
        ASSERT_TRUE(d.Select(cmd::FileSave));
        d.Click(kReset);
        EXPECT_EQ(ShortcutsOf(cmd::FileSave), List({{'S', C}}));
        // Losing Ctrl+S leaves Save As with exactly its default, so its line goes as well, though
        // only Save was reset.
        EXPECT_EQ(ShortcutsOf(cmd::FileSaveAs), List({{'S', C | S}}));
        EXPECT_TRUE(Section().empty());

        // Assign replaces the command's list and takes the shortcut from its holder.
        ASSERT_TRUE(d.Select(cmd::FileOpen));
        d.Press('N', C);
        d.Click(kAssign);
        EXPECT_EQ(ShortcutsOf(cmd::FileOpen), List({{'N', C}}));
        EXPECT_TRUE(ShortcutsOf(cmd::FileNew).empty());
        EXPECT_EQ(Section(), (std::vector<IniFile::Entry>{{L"File.New", L""}, {L"File.Open", L"Ctrl+N"}}));

        // Assign with nothing captured only moves the focus to the key box.
        ASSERT_TRUE(d.Select(cmd::FileClose));
        d.Click(kAssign);
        EXPECT_EQ(d.FocusNow(), d.state->keyBox);
        // Still the two lines from the Assign before: a button pressed with nothing captured must
        // not write one.
        EXPECT_EQ(Section().size(), 2u);
        EXPECT_EQ(d.Status(), L"Click the box and press the keys you want, then choose Assign or Add.");

        // Clear.
        d.Click(kClear);
        EXPECT_TRUE(ShortcutsOf(cmd::FileClose).empty());
        EXPECT_EQ(d.SelectedId(), cmd::FileClose);
        EXPECT_EQ(Section(),
                  (std::vector<IniFile::Entry>{{L"File.New", L""}, {L"File.Open", L"Ctrl+N"}, {L"File.Close", L""}}));
    });
    d.Run();
    // Changes stay when the dialog closes, and reach the file with the settings.
    testsupport::TempDir dir;
    // A full round trip: written to disk, read into a separate IniFile and compared there, so that
    // what is checked comes from the file and not from memory.
    ASSERT_TRUE(SettingsFile.Save(dir / L"Orvane.ini"));
    IniFile saved;
    ASSERT_TRUE(saved.Load(dir / L"Orvane.ini"));
    EXPECT_EQ(saved.Entries(L"Shortcuts"),
              (std::vector<IniFile::Entry>{{L"File.New", L""}, {L"File.Open", L"Ctrl+N"}, {L"File.Close", L""}}));
    // Loading from the file's copy shows that the shortcuts can be rebuilt from it alone, the
    // cleared one included.
    SettingsFile = saved;
    LoadShortcuts();
    EXPECT_EQ(ShortcutsOf(cmd::FileOpen), List({{'N', C}}));
    EXPECT_TRUE(ShortcutsOf(cmd::FileClose).empty());
}

namespace {
// What the question of Reset All was asked, and the answer it gets.
struct Question {
    HWND owner = nullptr;
    std::wstring instruction, content;
    std::vector<std::wstring> buttons;
    // The index of the chosen button in `buttons`, or -1 for none of them.
    int answer = -1;
    int asked = 0;
};
// Shared by the hook, which fills it and reads the answer, and the test, which sets the answer
// before each click. `asked` counts on from one question to the next.
Question g_question;
int AnswerQuestion(HWND owner, const std::wstring& instruction, const std::wstring& content,
                   const std::vector<std::wstring>& buttons) {
    g_question.owner = owner;
    g_question.instruction = instruction;
    g_question.content = content;
    g_question.buttons = buttons;
    ++g_question.asked;
    return g_question.answer;
}
}  // namespace

TEST_F(ShortcutsDialogTest, ResetAllAsksFirst) {
    // One line of each kind: a changed shortcut, a cleared one and one for a command that is not
    // in the table.
    SettingsFile.Parse("[Shortcuts]\nFile.New=Ctrl+M\nLine.Duplicate=\nNo.Such.Command=Ctrl+Q\n");
    LoadShortcuts();
    dialogs::Hooks hooks;
    hooks.ask = AnswerQuestion;
    dialogs::SetHooksForTests(&hooks);
    Driver d;
    d.Then([&] {
        ASSERT_TRUE(d.Select(cmd::FileOpen));
        // Index 1 is Cancel and -1 is no button at all; both must leave all three lines as they
        // are.
        for (int answer : {1, -1}) {
            g_question.answer = answer;
            d.Click(kResetAll);
            EXPECT_EQ(ShortcutsOf(cmd::FileNew), List({{'M', C}})) << answer;
            EXPECT_EQ(Section().size(), 3u) << answer;
        }
        EXPECT_EQ(g_question.asked, 2);
        EXPECT_EQ(g_question.owner, d.dialog);
        EXPECT_EQ(g_question.instruction, L"Reset every keyboard shortcut to Orvane's defaults?");
        EXPECT_EQ(g_question.content, L"");
        EXPECT_EQ(g_question.buttons, (std::vector<std::wstring>{L"Reset All", L"Cancel"}));

        // Index 0 is the Reset All button, the only answer that changes anything.
        g_question.answer = 0;
        d.Click(kResetAll);
        // A line for a command this version does not know is not its to reset.
        EXPECT_EQ(Section(), (std::vector<IniFile::Entry>{{L"No.Such.Command", L"Ctrl+Q"}}));
        EXPECT_EQ(ShortcutsOf(cmd::FileNew), List({{'N', C}}));
        EXPECT_EQ(ShortcutsOf(cmd::LineDuplicate), DefaultShortcuts(cmd::LineDuplicate));
        EXPECT_EQ(d.SelectedId(), cmd::FileOpen);
        int row = static_cast<int>(SendMessageW(d.state->list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        EXPECT_EQ(ListText(d.state->list, row, 2), L"File.Open");
        row = 0;
        for (size_t i = 0; i < d.state->shown.size(); ++i)
            if (d.state->shown[i]->id == cmd::FileNew) row = static_cast<int>(i);
        EXPECT_EQ(ListText(d.state->list, row, 1), L"Ctrl+N");
    });
    d.Run();
    // `hooks` is a local of this test, so it is taken out again before the test ends and later
    // tests ask their questions without it.
    dialogs::SetHooksForTests(nullptr);
    // The text was parsed with LF line ends; written out it has CR LF and an empty line after the
    // section.
    EXPECT_EQ(SettingsFile.Text(), "[Shortcuts]\r\nNo.Such.Command=Ctrl+Q\r\n\r\n");
}

TEST_F(ShortcutsDialogTest, DoubleClickMovesToTheKeyBox) {
    Driver d;
    d.Then([&] {
        // The notification is built by hand and sent straight to the dialog, as the list does on a
        // double click, so that no real mouse position is needed.
        NMITEMACTIVATE click{};
        click.hdr.hwndFrom = d.state->list;
        click.hdr.idFrom = kList;
        click.hdr.code = NM_DBLCLK;
        click.iItem = 0;
        SendMessageW(d.dialog, WM_NOTIFY, kList, reinterpret_cast<LPARAM>(&click));
        EXPECT_EQ(d.FocusNow(), d.state->keyBox);
    });
    d.Run();
}

TEST_F(ShortcutsDialogTest, NewDpiLaysTheDialogOutAgain) {
    Driver d;
    d.Then([&] {
        HFONT oldFont = d.state->font;
        RECT suggested{40, 30, 40 + 1200, 30 + 900};
        // 144 dpi is one and a half times 96, so each measure of the layout test grows by half:
        // the client height of 522 becomes 783, the list's top 48 becomes 72 and the least width
        // 720 becomes 1080. The position comes from the rectangle passed along.
        SendMessageW(d.dialog, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
        EXPECT_NE(d.state->font, oldFont);
        EXPECT_EQ(SendMessageW(d.state->search, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(d.state->font));
        RECT w, c, l;
        GetWindowRect(d.dialog, &w);
        EXPECT_EQ(w.left, 40);
        EXPECT_EQ(w.top, 30);
        GetClientRect(d.dialog, &c);
        // 18 + 42 + 12 + 540 + 15 + 42 + 9 + 45 + 42 + 18 at 144 dpi.
        EXPECT_EQ(c.bottom, 783);
        GetWindowRect(d.state->list, &l);
        MapWindowPoints(nullptr, d.dialog, reinterpret_cast<POINT*>(&l), 2);
        EXPECT_EQ(l.left, 18);
        EXPECT_EQ(l.top, 72);
        EXPECT_EQ(l.bottom - l.top, 540);
        EXPECT_GE(l.right - l.left, 1080);
    });
    d.Run();
}

TEST_F(ShortcutsDialogTest, TranslatedTexts) {
    const testsupport::TranslationScope german(testsupport::FixturePath(L"shell\\shortcuts-de.po"));
    ASSERT_TRUE(german.Loaded());
    Driver d;
    d.Then([&] {
        EXPECT_EQ(WindowText(d.dialog), L"Tastenkombinationen");
        ASSERT_TRUE(d.Select(cmd::FileNew));
        d.Press('K', C | S);
        EXPECT_EQ(d.KeyBoxText(), L"Strg+Umschalt+K");
        EXPECT_EQ(d.Status(), L"Strg+Umschalt+K ist frei.");
        // The filter looks at shortcuts as they are shown, so a German user finds Ctrl+N by typing
        // Strg.
        d.Search(L"strg+n");
        EXPECT_TRUE(d.Shows(cmd::FileNew));
    });
    d.Run();
}

namespace {
// Each window and attribute switched on while RecordDwm stands in for the real function.
std::vector<std::pair<HWND, DWORD>> g_dwmCalls;
HRESULT WINAPI RecordDwm(HWND window, DWORD attribute, LPCVOID value, DWORD size) {
    // Only values of BOOL size that are not zero are kept: switching an attribute off, or setting
    // one of another size, leaves no entry. The size is checked first, so nothing shorter is read
    // as a BOOL.
    if (size == sizeof(BOOL) && *static_cast<const BOOL*>(value)) g_dwmCalls.emplace_back(window, attribute);
    return S_OK;
}
}  // namespace

TEST_F(ShortcutsDialogTest, DarkThemeReachesTheDialogAndItsControls) {
    // The functions in use are copied and one is replaced, so that the rest of dark mode works as
    // usual. This and the theme have to be in place before the dialog opens, because its colours
    // are checked as it comes up.
    DarkModeApi api = CurrentDarkModeApi();
    api.dwmSetWindowAttribute = RecordDwm;
    SetDarkModeApi(api);
    SetThemeName(L"Dark");
    ApplyAppDarkMode(true);
    const Theme& theme = CurrentTheme();
    ASSERT_TRUE(theme.dark);
    Driver d;
    d.Then([&] {
        bool titleBar = false;
        for (const auto& call : g_dwmCalls) titleBar |= call.first == d.dialog && call.second == 20;
        EXPECT_TRUE(titleBar);
        EXPECT_EQ(static_cast<COLORREF>(SendMessageW(d.state->list, LVM_GETBKCOLOR, 0, 0)), theme.InputBack);
        EXPECT_EQ(static_cast<COLORREF>(SendMessageW(d.state->list, LVM_GETTEXTCOLOR, 0, 0)), theme.InputText);
        // The colour messages need a device context: the handler sets the text colour in it and
        // returns the background brush.
        HDC dc = GetDC(d.dialog);
        EXPECT_EQ(reinterpret_cast<HBRUSH>(SendMessageW(d.dialog, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc),
                                                        reinterpret_cast<LPARAM>(d.dialog))),
                  WindowBrush());
        EXPECT_EQ(reinterpret_cast<HBRUSH>(SendMessageW(d.dialog, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                                        reinterpret_cast<LPARAM>(d.state->search))),
                  InputBrush());
        // Reads what the WM_CTLCOLOREDIT just before has set in the context, so it has to follow
        // that message and come before ReleaseDC.
        EXPECT_EQ(GetTextColor(dc), theme.InputText);
        ReleaseDC(d.dialog, dc);
    });
    d.Run();
    ApplyAppDarkMode(false);
    SetDarkModeApi(DarkModeApi{});
}

namespace {
std::wstring MenuText(Frame* frame, int id) {
    wchar_t buffer[256] = {};
    // MF_BYCOMMAND searches the submenus too. When the id is not in the menu the buffer stays
    // empty.
    GetMenuStringW(frame->menu, id, buffer, 256, MF_BYCOMMAND);
    return buffer;
}
std::wstring ToolTip(Frame* frame, int id) {
    for (const ToolBar::Button& b : frame->toolBar.buttons)
        if (b.id == id) return b.tooltip;
    // No real tooltip reads like this, so a missing button fails the comparison and shows why.
    return L"<none>";
}
}  // namespace

TEST_F(ShortcutsDialogTest, ChangesReachTheMenusAndToolBarsOfEveryWindow) {
    // The frames contain the editing control, so its window class has to exist before the first
    // one is made.
    ASSERT_TRUE(testsupport::RegisterEditingControl());
    Languages::Load();
    ResetSettings();
    SetThemeName(L"Light");
    TheSettings.DetectChanges = false;
    // One window of each mode, so that a change is seen to reach both and not only the one the
    // dialog was opened from.
    Frame* frames[] = {TheApp.NewFrame(UiMode::Simple), TheApp.NewFrame(UiMode::Advanced)};
    for (Frame* f : frames) ASSERT_NE(f, nullptr);
    // A known place and size for the window that the dialog is centred over.
    SetWindowPos(frames[0]->hwnd, nullptr, 30, 20, 1100, 820, SWP_NOZORDER | SWP_NOACTIVATE);
    for (Frame* f : frames) {
        // In a menu text the tab parts the label from the shortcut at the right edge. A command
        // without a shortcut has no tab either, as the checks below show for Save.
        EXPECT_EQ(MenuText(f, cmd::FileSave), L"&Save\tCtrl+S");
        EXPECT_EQ(ToolTip(f, cmd::FileSave), L"Save (Ctrl+S)");
    }
    Driver d(frames[0]);
    d.Then([&] {
        // Over the window that opened it.
        RECT o, w;
        GetWindowRect(frames[0]->hwnd, &o);
        GetWindowRect(d.dialog, &w);
        EXPECT_EQ(GetWindow(d.dialog, GW_OWNER), frames[0]->hwnd);
        EXPECT_EQ(w.left, o.left + ((o.right - o.left) - (w.right - w.left)) / 2);
        EXPECT_EQ(w.top, o.top + ((o.bottom - o.top) - (w.bottom - w.top)) / 3);

        ASSERT_TRUE(d.Select(cmd::FileNew));
        d.Press('S', C);
        // New now has Ctrl+S before its own Ctrl+N, and menus and tooltips show the first. Save is
        // left with none.
        d.Click(kAdd);
        for (Frame* f : frames) {
            EXPECT_EQ(MenuText(f, cmd::FileNew), L"&New\tCtrl+S");
            EXPECT_EQ(MenuText(f, cmd::FileSave), L"&Save");
            EXPECT_EQ(ToolTip(f, cmd::FileNew), L"New document (Ctrl+S)");
            EXPECT_EQ(ToolTip(f, cmd::FileSave), L"Save");
        }
        EXPECT_EQ(CommandOfShortcut({'S', C}), cmd::FileNew);

        ASSERT_TRUE(d.Select(cmd::FileSave));
        // Save takes Ctrl+S back. New's list shrinks from Ctrl+S and Ctrl+N to Ctrl+N, so its
        // texts are the default ones again without a reset of its own.
        d.Click(kReset);
        for (Frame* f : frames) {
            EXPECT_EQ(MenuText(f, cmd::FileNew), L"&New\tCtrl+N");
            EXPECT_EQ(MenuText(f, cmd::FileSave), L"&Save\tCtrl+S");
            EXPECT_EQ(ToolTip(f, cmd::FileNew), L"New document (Ctrl+N)");
            EXPECT_EQ(ToolTip(f, cmd::FileSave), L"Save (Ctrl+S)");
        }
    });
    d.Run();
    // Goes through a copy, because a destroyed window leaves TheApp.frames while the loop is still
    // running.
    for (Frame* f : std::vector<Frame*>(TheApp.frames)) DestroyWindow(f->hwnd);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_TRUE(TheApp.frames.empty());
}
