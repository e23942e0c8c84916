#include "dialogs/Ask.h"

// The common dialogs module has its own Ask when it is in the tree.
#if !__has_include("dialogs/Dialogs.h")
#include <commctrl.h>

namespace dialogs {

namespace {

using TaskDialogIndirectFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// Looked up at run time: version 5 of the common controls, which a program without the version-6
// manifest gets, has no task dialogs, and a static import would stop such a program from loading.
TaskDialogIndirectFn TaskDialogEntry() {
    static const TaskDialogIndirectFn fn = [] {
        HMODULE comctl = LoadLibraryW(L"comctl32.dll");
        if (!comctl) return TaskDialogIndirectFn{};
        auto f = reinterpret_cast<TaskDialogIndirectFn>(GetProcAddress(comctl, "TaskDialogIndirect"));
        if (!f) f = reinterpret_cast<TaskDialogIndirectFn>(GetProcAddress(comctl, MAKEINTRESOURCEA(345)));
        return f;
    }();
    return fn;
}

constexpr int kFirstButtonId = 100;

}  // namespace

int Ask(HWND owner, const std::wstring& instruction, const std::wstring& content,
        const std::vector<std::wstring>& buttons) {
    TaskDialogIndirectFn taskDialog = TaskDialogEntry();
    if (!taskDialog) return -1;
    std::vector<TASKDIALOG_BUTTON> items;
    items.reserve(buttons.size());
    for (size_t i = 0; i < buttons.size(); ++i)
        items.push_back(TASKDIALOG_BUTTON{kFirstButtonId + static_cast<int>(i), buttons[i].c_str()});

    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = owner;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | (owner ? TDF_POSITION_RELATIVE_TO_WINDOW : 0);
    config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    config.pszWindowTitle = L"Orvane";
    config.pszMainInstruction = instruction.c_str();
    config.pszContent = content.empty() ? nullptr : content.c_str();
    config.cButtons = static_cast<UINT>(items.size());
    config.pButtons = items.empty() ? nullptr : items.data();
    config.nDefaultButton = items.empty() ? IDCANCEL : kFirstButtonId;

    int chosen = 0;
    if (FAILED(taskDialog(&config, &chosen, nullptr, nullptr))) return -1;
    int index = chosen - kFirstButtonId;
    return index >= 0 && index < static_cast<int>(buttons.size()) ? index : -1;
}

}  // namespace dialogs
#endif
