#include "dialogs/Dialogs.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shobjidl.h>

#include "base/Translate.h"

namespace dialogs {

namespace {

const Hooks* g_hooks = nullptr;
const wchar_t kCaption[] = L"Orvane";

using TaskDialogIndirectFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// TaskDialogIndirect lives in the common controls library (ordinal 345); older copies lack it.
TaskDialogIndirectFn TaskDialogEntry() {
    static TaskDialogIndirectFn entry = [] {
        HMODULE module = LoadLibraryW(L"comctl32.dll");
        if (!module) return TaskDialogIndirectFn{};
        auto found = reinterpret_cast<TaskDialogIndirectFn>(
            reinterpret_cast<void*>(GetProcAddress(module, "TaskDialogIndirect")));
        if (!found)
            found = reinterpret_cast<TaskDialogIndirectFn>(
                reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(345))));
        return found;
    }();
    return entry;
}

std::wstring JoinForMessageBox(const std::wstring& instruction, const std::wstring& content) {
    return content.empty() ? instruction : instruction + L"\n\n" + content;
}

void ShowMessage(MessageKind kind, HWND owner, const std::wstring& instruction, const std::wstring& content) {
    if (g_hooks && g_hooks->message) {
        g_hooks->message(kind, owner, instruction, content);
        return;
    }
    if (TaskDialogIndirectFn taskDialog = TaskDialogEntry()) {
        TASKDIALOGCONFIG config{};
        config.cbSize = sizeof(config);
        config.hwndParent = owner;
        config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | (owner ? TDF_POSITION_RELATIVE_TO_WINDOW : 0);
        config.dwCommonButtons = TDCBF_OK_BUTTON;
        config.pszWindowTitle = kCaption;
        config.pszMainIcon = kind == MessageKind::Error ? TD_ERROR_ICON : TD_INFORMATION_ICON;
        config.pszMainInstruction = instruction.c_str();
        config.pszContent = content.empty() ? nullptr : content.c_str();
        int button = 0;
        if (SUCCEEDED(taskDialog(&config, &button, nullptr, nullptr))) return;
    }
    MessageBoxW(owner, JoinForMessageBox(instruction, content).c_str(), kCaption,
                MB_OK | (kind == MessageKind::Error ? MB_ICONERROR : MB_ICONINFORMATION));
}

// Keeps COM initialised on this thread for the scope when it was not already.
class ComScope {
public:
    ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComScope() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }

private:
    HRESULT result_;
};

constexpr DWORD kEncodingGroup = 1;
constexpr DWORD kEncodingBox = 2;

// The file-type filters: the extra one (when given) first, then all files.
std::vector<COMDLG_FILTERSPEC> Filters(const std::wstring& name, const std::wstring& pattern,
                                       const std::wstring& allName) {
    std::vector<COMDLG_FILTERSPEC> specs;
    if (!name.empty() && !pattern.empty()) specs.push_back({name.c_str(), pattern.c_str()});
    specs.push_back({allName.c_str(), L"*.*"});
    return specs;
}

// The common item dialog; false when it could not be made (the caller falls back to the old dialog).
bool OpenWithItemDialog(HWND owner, const std::wstring& startFolder, bool multiple, std::optional<Encoding>* encoding,
                        const std::wstring& title, const std::wstring& filterName, const std::wstring& filterPattern,
                        std::vector<std::wstring>& paths) {
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                reinterpret_cast<void**>(&dialog))))
        return false;
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    options |= FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST | FOS_FORCEFILESYSTEM;
    if (multiple) options |= FOS_ALLOWMULTISELECT;
    dialog->SetOptions(options);
    if (!title.empty()) dialog->SetTitle(title.c_str());
    const std::wstring allName = Tr(L"All files");
    const auto specs = Filters(filterName, filterPattern, allName);
    dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
    if (!startFolder.empty()) {
        IShellItem* folder = nullptr;
        if (SUCCEEDED(SHCreateItemFromParsingName(startFolder.c_str(), nullptr, IID_IShellItem,
                                                  reinterpret_cast<void**>(&folder)))) {
            dialog->SetFolder(folder);
            folder->Release();
        }
    }
    IFileDialogCustomize* customize = nullptr;
    if (encoding && SUCCEEDED(dialog->QueryInterface(IID_IFileDialogCustomize, reinterpret_cast<void**>(&customize)))) {
        customize->StartVisualGroup(kEncodingGroup, Tr(L"Encoding:"));
        customize->AddComboBox(kEncodingBox);
        const std::vector<std::wstring> choices = EncodingBoxChoices();
        for (size_t i = 0; i < choices.size(); ++i)
            customize->AddControlItem(kEncodingBox, static_cast<DWORD>(i), choices[i].c_str());
        customize->SetSelectedControlItem(kEncodingBox, 0);
        customize->EndVisualGroup();
    }
    if (SUCCEEDED(dialog->Show(owner))) {
        IShellItemArray* items = nullptr;
        if (SUCCEEDED(dialog->GetResults(&items))) {
            DWORD count = 0;
            items->GetCount(&count);
            for (DWORD i = 0; i < count; ++i) {
                IShellItem* item = nullptr;
                if (FAILED(items->GetItemAt(i, &item))) continue;
                PWSTR name = nullptr;
                if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &name))) {
                    paths.emplace_back(name);
                    CoTaskMemFree(name);
                }
                item->Release();
            }
            items->Release();
        }
        if (encoding) {
            encoding->reset();
            DWORD chosen = 0;
            if (customize && SUCCEEDED(customize->GetSelectedControlItem(kEncodingBox, &chosen)) && chosen > 0 &&
                chosen <= EncodingList().size())
                *encoding = EncodingList()[chosen - 1].encoding;
        }
    }
    if (customize) customize->Release();
    dialog->Release();
    return true;
}

// The old open dialog, without the encoding box (the encoding stays on "Auto-detect").
std::vector<std::wstring> OpenWithOldDialog(HWND owner, const std::wstring& startFolder, bool multiple,
                                            std::optional<Encoding>* encoding, const std::wstring& title,
                                            const std::wstring& filterName, const std::wstring& filterPattern) {
    std::wstring filter;
    if (!filterName.empty() && !filterPattern.empty()) filter += filterName + L'\0' + filterPattern + L'\0';
    filter += std::wstring(Tr(L"All files")) + L'\0' + L"*.*" + L'\0' + L'\0';
    std::vector<wchar_t> buffer(65536, L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrInitialDir = startFolder.empty() ? nullptr : startFolder.c_str();
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_NOCHANGEDIR |
                (multiple ? OFN_ALLOWMULTISELECT : 0);
    if (encoding) encoding->reset();
    std::vector<std::wstring> paths;
    if (!GetOpenFileNameW(&ofn)) return paths;
    // One path, or the folder followed by the names, each ended by a NUL.
    std::wstring first = buffer.data();
    const wchar_t* next = buffer.data() + first.size() + 1;
    if (!*next) {
        paths.push_back(first);
        return paths;
    }
    while (*next) {
        std::wstring name = next;
        paths.push_back(first + (first.back() == L'\\' ? L"" : L"\\") + name);
        next += name.size() + 1;
    }
    return paths;
}

}  // namespace

void SetHooksForTests(const Hooks* hooks) { g_hooks = hooks; }

std::vector<std::wstring> EncodingBoxChoices() {
    std::vector<std::wstring> choices{Tr(L"Auto-detect")};
    for (const EncodingChoice& choice : EncodingList()) choices.push_back(Tr(choice.label.c_str()));
    return choices;
}

int Ask(HWND owner, const std::wstring& instruction, const std::wstring& content,
        const std::vector<std::wstring>& buttons) {
    if (g_hooks && g_hooks->ask) return g_hooks->ask(owner, instruction, content, buttons);
    TaskDialogIndirectFn taskDialog = TaskDialogEntry();
    if (!taskDialog || buttons.empty()) {
        // Without task dialogs: a yes/no/cancel box stands for the first two buttons.
        if (buttons.empty()) return -1;
        std::wstring text = JoinForMessageBox(instruction, content);
        const bool two = buttons.size() >= 2;
        text += L"\n\n" + std::wstring(Tr(L"Yes")) + L": " + buttons[0];
        if (two) text += L"\n" + std::wstring(Tr(L"No")) + L": " + buttons[1];
        const int answer =
            MessageBoxW(owner, text.c_str(), kCaption, (two ? MB_YESNOCANCEL : MB_OKCANCEL) | MB_ICONQUESTION);
        if (answer == IDYES || answer == IDOK) return 0;
        if (answer == IDNO) return 1;
        return -1;
    }
    std::vector<TASKDIALOG_BUTTON> taskButtons;
    for (size_t i = 0; i < buttons.size(); ++i)
        taskButtons.push_back({static_cast<int>(100 + i), buttons[i].c_str()});
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = owner;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | (owner ? TDF_POSITION_RELATIVE_TO_WINDOW : 0);
    config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    config.pszWindowTitle = kCaption;
    config.pszMainInstruction = instruction.c_str();
    config.pszContent = content.empty() ? nullptr : content.c_str();
    config.cButtons = static_cast<UINT>(taskButtons.size());
    config.pButtons = taskButtons.data();
    config.nDefaultButton = 100;
    int button = 0;
    if (FAILED(taskDialog(&config, &button, nullptr, nullptr))) return -1;
    if (button >= 100 && button < 100 + static_cast<int>(buttons.size())) return button - 100;
    return -1;
}

void ShowError(HWND owner, const std::wstring& instruction, const std::wstring& content) {
    ShowMessage(MessageKind::Error, owner, instruction, content);
}

void ShowInfo(HWND owner, const std::wstring& instruction, const std::wstring& content) {
    ShowMessage(MessageKind::Info, owner, instruction, content);
}

std::vector<std::wstring> OpenFiles(HWND owner, const std::wstring& startFolder, bool multiple,
                                    std::optional<Encoding>* encoding, const std::wstring& title,
                                    const std::wstring& filterName, const std::wstring& filterPattern) {
    if (g_hooks && g_hooks->openFiles) return g_hooks->openFiles(owner, startFolder, multiple, encoding);
    ComScope com;
    std::vector<std::wstring> paths;
    if (OpenWithItemDialog(owner, startFolder, multiple, encoding, title, filterName, filterPattern, paths))
        return paths;
    return OpenWithOldDialog(owner, startFolder, multiple, encoding, title, filterName, filterPattern);
}

}  // namespace dialogs
