#include "panels/ClipboardHistory.h"

#include <algorithm>

#include <windows.h>

#include <scintilla/Scintilla.h>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "shell/Frame.h"

namespace ext {

std::vector<std::wstring>& ClipboardHistory() {
    static std::vector<std::wstring> history;
    return history;
}

void AddToClipboardHistory(const std::wstring& text) {
    if (text.empty() || text.size() > 1048576) return;
    auto& history = ClipboardHistory();
    history.erase(std::remove(history.begin(), history.end(), text), history.end());
    history.insert(history.begin(), text);
    const size_t max = static_cast<size_t>(std::max(TheSettings.ClipboardMax, 0));
    if (history.size() > max) history.resize(max);
    // The Clipboard History panel does not exist yet: there is nothing to refresh.
}

std::wstring ClipboardMenuText(const std::wstring& entry) {
    std::wstring line = entry.substr(0, entry.find_first_of(L"\r\n"));
    if (line.size() > 60) line = line.substr(0, 60) + L"...";
    if (line.empty() && !entry.empty()) line = L"...";
    return ReplaceAll(line, L"&", L"&&");
}

void ShowClipboardHistoryMenu(Frame* frame) {
    if (!frame) return;
    const std::vector<std::wstring> history = ClipboardHistory();
    if (history.empty()) {
        frame->Notify(Tr(L"The clipboard history is empty."), 5000);
        return;
    }
    EditorView& view = frame->panes[frame->activePane].view;
    if (!view.hwnd) return;
    HMENU menu = CreatePopupMenu();
    for (size_t i = 0; i < history.size() && i < 50; ++i)
        AppendMenuW(menu, MF_STRING, i + 1, ClipboardMenuText(history[i]).c_str());
    const sptr_t caret = view.Call(SCI_GETCURRENTPOS);
    POINT at{static_cast<LONG>(view.Call(SCI_POINTXFROMPOSITION, 0, caret)),
             static_cast<LONG>(view.Call(SCI_POINTYFROMPOSITION, 0, caret) + view.Call(SCI_TEXTHEIGHT, 0))};
    ClientToScreen(view.hwnd, &at);
    const int chosen = static_cast<int>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, 0, frame->hwnd, nullptr));
    DestroyMenu(menu);
    if (chosen >= 1 && static_cast<size_t>(chosen) <= history.size() && !view.ReadOnly())
        view.ReplaceSel(ToUtf8(history[static_cast<size_t>(chosen) - 1]));
}

}  // namespace ext
