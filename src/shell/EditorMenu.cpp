// The editor's context menu, built anew each time it opens.
#include "shell/EditorMenu.h"

#include <initializer_list>

#include "base/Settings.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/EditorView.h"
#include "shell/CommandTable.h"
#include "shell/Commands.h"
#include "shell/Frame.h"
#include "shell/FrameMenu.h"

namespace {

EditorMenuTracker& Tracker() {
    static EditorMenuTracker tracker;
    return tracker;
}

void AppendAll(Frame* frame, HMENU menu, std::initializer_list<int> ids) {
    for (int id : ids) {
        if (id == 0)
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        else
            AppendContextItem(frame, menu, id);
    }
}

// A submenu is kept even when the mode leaves all its entries out.
HMENU AppendSubmenu(HMENU menu, const wchar_t* title) {
    HMENU popup = CreatePopupMenu();
    AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), Tr(title));
    return popup;
}

void Separator(HMENU menu) { AppendMenuW(menu, MF_SEPARATOR, 0, nullptr); }

// The item of a command row as the window shows it: label and shortcut, greyed and checked as the
// window says; false when the window's mode does not offer it.
bool ContextItem(Frame* frame, int id, UINT& flags, std::wstring& label) {
    if (!frame || !CommandAllowed(id, frame->mode) || !FindCommand(id)) return false;
    flags = MF_STRING;
    if (!frame->IsEnabled(id)) flags |= MF_GRAYED;
    if (frame->IsChecked(id)) flags |= MF_CHECKED;
    label = MenuItemLabel(id);
    return true;
}

// The context menu as the features add to it: their submenus are kept even when empty, as the shell's
// are, and a separator goes before each feature's first item; items a feature puts on top go above the
// shell's, with one separator under all of them.
class ContextMenuSink final : public MenuSink {
public:
    ContextMenuSink(Frame* frame, HMENU menu) : frame_(frame) { stack_.push_back(menu); }
    UiMode Mode() const override { return frame_->mode; }
    void Push(const std::wstring& title) override {
        Begin();
        HMENU popup = CreatePopupMenu();
        Put(MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), title.c_str());
        stack_.push_back(popup);
    }
    void Pop() override {
        if (stack_.size() > 1) stack_.pop_back();
    }
    void Add(int id) override {
        Begin();
        UINT flags = 0;
        std::wstring label;
        if (ContextItem(frame_, id, flags, label)) Put(flags, static_cast<UINT_PTR>(id), label.c_str());
    }
    void Separator() override { Put(MF_SEPARATOR, 0, nullptr); }
    void AddDynamic(const std::wstring& title, int) override { Push(title); Pop(); }
    void AddText(int id, const std::wstring& text) override {
        Begin();
        Put(id ? MF_STRING : MF_STRING | MF_GRAYED, static_cast<UINT_PTR>(id), text.c_str());
    }
    void Top() override { top_ = true; }
    // The next feature's items start with a separator, at the bottom.
    void NextFeature() {
        started_ = false;
        top_ = false;
    }
    // The separator under the items on top.
    void Finish() {
        if (onTop_ > 0) InsertMenuW(stack_.front(), onTop_, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    }

private:
    void Begin() {
        if (top_ || started_ || stack_.size() > 1) return;
        started_ = true;
        AppendMenuW(stack_.front(), MF_SEPARATOR, 0, nullptr);
    }
    void Put(UINT flags, UINT_PTR id, const wchar_t* text) {
        if (top_ && stack_.size() == 1)
            InsertMenuW(stack_.front(), onTop_++, MF_BYPOSITION | flags, id, text);
        else
            AppendMenuW(stack_.back(), flags, id, text);
    }
    Frame* frame_;
    std::vector<HMENU> stack_;
    bool started_ = false;
    bool top_ = false;
    UINT onTop_ = 0;  // items put on top so far
};

}  // namespace

void SetEditorMenuTrackerForTests(EditorMenuTracker tracker) { Tracker() = std::move(tracker); }

void AppendContextItem(Frame* frame, HMENU menu, int id) {
    UINT flags = 0;
    std::wstring label;
    if (menu && ContextItem(frame, id, flags, label)) AppendMenuW(menu, flags, static_cast<UINT_PTR>(id), label.c_str());
}

HMENU BuildEditorMenu(Frame* frame, EditorView& view) {
    using namespace cmd;
    HMENU menu = CreatePopupMenu();
    if (!menu) return nullptr;
    AppendAll(frame, menu, {EditUndo, EditRedo, 0, EditCut, EditCopy, EditPaste, EditDelete, 0, EditSelectAll});

    if (frame->mode != UiMode::Simple) {
        Separator(menu);
        AppendAll(frame, menu, {EditToggleComment, BookmarkToggle});
        HMENU style = AppendSubmenu(menu, L"Style &Token");
        AppendAll(frame, style, {MarkStyle1, MarkStyle2, MarkStyle3, MarkStyle4, MarkStyle5, 0, MarkClearAll});
        AppendContextItem(frame, menu, EditOpenFileAtCursor);
    }
    if (frame->mode == UiMode::Expert) {
        Separator(menu);
        HMENU caseMenu = AppendSubmenu(menu, L"Convert &Case");
        AppendAll(frame, caseMenu, {CaseUpper, CaseLower, CaseTitle, CaseSentence, CaseInvert});
        HMENU code = AppendSubmenu(menu, L"&Encode/Decode");
        AppendAll(frame, code,
                  {CodeBase64Encode, CodeBase64Decode, CodeUrlEncode, CodeUrlDecode, CodeHtmlEncode, CodeHtmlDecode});
        AppendContextItem(frame, menu, TextEvaluate);
    }
    ContextMenuSink sink(frame, menu);
    for (WindowPart* part : frame->PartsIn(Hook::kEditorMenu)) {
        sink.NextFeature();
        part->EditorMenu(view, sink);
    }
    sink.Finish();
    return menu;
}

POINT EditorMenuPoint(EditorView& view, POINT screen) {
    if (screen.x == -1 && screen.y == -1) {
        const auto caret = static_cast<uptr_t>(view.Call(SCI_GETCURRENTPOS));
        POINT at{static_cast<LONG>(view.Call(SCI_POINTXFROMPOSITION, 0, static_cast<sptr_t>(caret))),
                 static_cast<LONG>(view.Call(SCI_POINTYFROMPOSITION, 0, static_cast<sptr_t>(caret)))};
        ClientToScreen(view.hwnd, &at);
        return at;
    }
    if (view.SelectionEmpty()) {
        POINT client = screen;
        ScreenToClient(view.hwnd, &client);
        const sptr_t position = view.Call(SCI_POSITIONFROMPOINT, static_cast<uptr_t>(client.x), client.y);
        if (position >= 0) view.SetSel(position, position);
    }
    return screen;
}

void Frame::ShowEditorMenu(HWND window, POINT screen) {
    const int pane = PaneOfView(window);
    if (pane < 0) return;
    EditorView& view = panes[pane].view;
    const POINT at = EditorMenuPoint(view, screen);
    HMENU menu = BuildEditorMenu(this, view);
    if (!menu) return;
    const HWND owner = hwnd;
    int chosen = 0;
    if (Tracker())
        chosen = Tracker()(menu, at, owner);
    else
        chosen = static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr));
    DestroyMenu(menu);
    // The window may have closed while the menu was open.
    if (!IsWindow(owner)) return;
    RunCommand(chosen);
}
