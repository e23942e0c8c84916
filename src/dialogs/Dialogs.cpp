#include "dialogs/Dialogs.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>

#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"

namespace dialogs {

namespace {

const Hooks* g_hooks = nullptr;
const wchar_t kCaption[] = L"Orvane";
// The version of the program, as its version resource gives it.
const wchar_t kProductVersion[] = L"0.1.0";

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

// The set-up that the open and the save dialog share: options, title, file types and start folder.
void PrepareItemDialog(IFileDialog* dialog, FILEOPENDIALOGOPTIONS extraOptions, const std::wstring& title,
                       const std::wstring& filterName, const std::wstring& filterPattern,
                       const std::wstring& startFolder) {
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | extraOptions | FOS_PATHMUSTEXIST | FOS_FORCEFILESYSTEM);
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
}

// Adds the "Encoding:" box with the choices, the one at `selected` chosen (none when negative). Returns
// the dialog's customisation interface for reading the choice back, or null when there is none.
IFileDialogCustomize* AddEncodingBox(IFileDialog* dialog, const std::vector<std::wstring>& choices, int selected) {
    IFileDialogCustomize* customize = nullptr;
    if (FAILED(dialog->QueryInterface(IID_IFileDialogCustomize, reinterpret_cast<void**>(&customize)))) return nullptr;
    customize->StartVisualGroup(kEncodingGroup, Tr(L"Encoding:"));
    customize->AddComboBox(kEncodingBox);
    for (size_t i = 0; i < choices.size(); ++i)
        customize->AddControlItem(kEncodingBox, static_cast<DWORD>(i), choices[i].c_str());
    if (selected >= 0) customize->SetSelectedControlItem(kEncodingBox, static_cast<DWORD>(selected));
    customize->EndVisualGroup();
    return customize;
}

// The common item dialog; false when it could not be made (the caller falls back to the old dialog).
bool OpenWithItemDialog(HWND owner, const std::wstring& startFolder, bool multiple, std::optional<Encoding>* encoding,
                        const std::wstring& title, const std::wstring& filterName, const std::wstring& filterPattern,
                        std::vector<std::wstring>& paths) {
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                reinterpret_cast<void**>(&dialog))))
        return false;
    FILEOPENDIALOGOPTIONS options = FOS_FILEMUSTEXIST;
    if (multiple) options |= FOS_ALLOWMULTISELECT;
    PrepareItemDialog(dialog, options, title, filterName, filterPattern, startFolder);
    IFileDialogCustomize* customize = encoding ? AddEncodingBox(dialog, EncodingBoxChoices(), 0) : nullptr;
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

// The file types of the old dialogs, each name and pattern ended by a NUL: the extra one (when
// given) first, then all files.
std::wstring OldFilters(const std::wstring& name, const std::wstring& pattern) {
    std::wstring filter;
    if (!name.empty() && !pattern.empty()) filter += name + L'\0' + pattern + L'\0';
    filter += std::wstring(Tr(L"All files")) + L'\0' + L"*.*" + L'\0' + L'\0';
    return filter;
}

// The set-up that the old open and the old save dialog share; the filter, the buffer, the start
// folder and the title must outlive the dialog.
OPENFILENAMEW OldDialog(HWND owner, const std::wstring& filter, std::vector<wchar_t>& buffer,
                        const std::wstring& startFolder, const std::wstring& title) {
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrInitialDir = startFolder.empty() ? nullptr : startFolder.c_str();
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    return ofn;
}

// The old open dialog, without the encoding box (the encoding stays on "Auto-detect").
std::vector<std::wstring> OpenWithOldDialog(HWND owner, const std::wstring& startFolder, bool multiple,
                                            std::optional<Encoding>* encoding, const std::wstring& title,
                                            const std::wstring& filterName, const std::wstring& filterPattern) {
    const std::wstring filter = OldFilters(filterName, filterPattern);
    std::vector<wchar_t> buffer(65536, L'\0');
    OPENFILENAMEW ofn = OldDialog(owner, filter, buffer, startFolder, title);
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


// The save dialog: the common item dialog with an optional encoding box (the index into
// EncodingList() in and out), or the old dialog without it when the item dialog cannot be made.
std::wstring SaveWithDialog(HWND owner, const std::wstring& suggestedName, const std::wstring& title,
                            const std::wstring& filterName, const std::wstring& filterPattern,
                            const std::wstring& defaultExtension, const std::wstring& startFolder,
                            int* encodingIndex) {
    ComScope com;
    IFileSaveDialog* dialog = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                                   reinterpret_cast<void**>(&dialog)))) {
        PrepareItemDialog(dialog, FOS_OVERWRITEPROMPT, title, filterName, filterPattern, startFolder);
        if (!defaultExtension.empty()) dialog->SetDefaultExtension(defaultExtension.c_str());
        if (!suggestedName.empty()) dialog->SetFileName(suggestedName.c_str());
        IFileDialogCustomize* customize = nullptr;
        if (encodingIndex) {
            std::vector<std::wstring> labels;
            for (const auto& row : EncodingList()) labels.push_back(Tr(row.label.c_str()));
            customize = AddEncodingBox(dialog, labels, *encodingIndex);
        }
        std::wstring path;
        if (SUCCEEDED(dialog->Show(owner))) {
            IShellItem* item = nullptr;
            if (SUCCEEDED(dialog->GetResult(&item))) {
                PWSTR name = nullptr;
                if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &name))) {
                    path = name;
                    CoTaskMemFree(name);
                }
                item->Release();
            }
            DWORD chosen = 0;
            if (!path.empty() && customize && SUCCEEDED(customize->GetSelectedControlItem(kEncodingBox, &chosen)) &&
                chosen < EncodingList().size())
                *encodingIndex = static_cast<int>(chosen);
        }
        if (customize) customize->Release();
        dialog->Release();
        return path;
    }
    // The old dialog has no encoding box: the encoding stays as it was.
    const std::wstring filter = OldFilters(filterName, filterPattern);
    std::vector<wchar_t> buffer(32768, L'\0');
    suggestedName.copy(buffer.data(), std::min(suggestedName.size(), buffer.size() - 1));
    OPENFILENAMEW ofn = OldDialog(owner, filter, buffer, startFolder, title);
    ofn.lpstrDefExt = defaultExtension.empty() ? nullptr : defaultExtension.c_str();
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameW(&ofn)) return {};
    return buffer.data();
}

int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM, LPARAM data) {
    if (message == BFFM_INITIALIZED && data) SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

}  // namespace

void SetHooksForTests(const Hooks* hooks) { g_hooks = hooks; }

const Hooks* CurrentHooks() { return g_hooks; }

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

std::wstring SaveDocumentAs(HWND owner, Document* doc, const std::wstring& title) {
    const std::wstring suggested = doc && !doc->path.empty() ? FileName(doc->path) : std::wstring();
    const Encoding before = doc ? doc->encoding : Encoding{};
    Encoding chosen = before;
    std::wstring path;
    if (g_hooks && g_hooks->saveDocumentAs) {
        path = g_hooks->saveDocumentAs(owner, title, suggested, chosen);
    } else {
        const int start = EncodingIndex(before);
        int index = start;
        path = SaveWithDialog(owner, suggested, title, {}, {}, {}, doc && !doc->path.empty() ? ParentFolder(doc->path) : L"",
                              &index);
        if (index != start && index >= 0 && static_cast<size_t>(index) < EncodingList().size())
            chosen = EncodingList()[static_cast<size_t>(index)].encoding;
    }
    if (!path.empty() && doc && !(chosen == before)) {
        doc->encoding = chosen;
        doc->binary = false;
    }
    return path;
}

std::wstring SaveFile(HWND owner, const std::wstring& suggestedName, const std::wstring& title,
                      const std::wstring& filterName, const std::wstring& filterPattern,
                      const std::wstring& defaultExtension, const std::wstring& startFolder) {
    if (g_hooks && g_hooks->saveFile)
        return g_hooks->saveFile(owner, suggestedName, title, filterName, filterPattern, defaultExtension, startFolder);
    return SaveWithDialog(owner, suggestedName, title, filterName, filterPattern, defaultExtension, startFolder,
                          nullptr);
}

std::wstring PickFolder(HWND owner, const std::wstring& startFolder, const std::wstring& title) {
    if (g_hooks && g_hooks->pickFolder) return g_hooks->pickFolder(owner, startFolder, title);
    ComScope com;
    IFileOpenDialog* dialog = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                   reinterpret_cast<void**>(&dialog)))) {
        FILEOPENDIALOGOPTIONS options = 0;
        dialog->GetOptions(&options);
        dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_PATHMUSTEXIST | FOS_FORCEFILESYSTEM);
        if (!title.empty()) dialog->SetTitle(title.c_str());
        if (!startFolder.empty()) {
            IShellItem* folder = nullptr;
            if (SUCCEEDED(SHCreateItemFromParsingName(startFolder.c_str(), nullptr, IID_IShellItem,
                                                      reinterpret_cast<void**>(&folder)))) {
                dialog->SetFolder(folder);
                folder->Release();
            }
        }
        std::wstring path;
        IShellItem* item = nullptr;
        if (SUCCEEDED(dialog->Show(owner)) && SUCCEEDED(dialog->GetResult(&item))) {
            PWSTR name = nullptr;
            if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &name))) {
                path = name;
                CoTaskMemFree(name);
            }
            item->Release();
        }
        dialog->Release();
        return path;
    }
    // The old folder browser.
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.lpszTitle = title.empty() ? nullptr : title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = BrowseCallback;
    info.lParam = startFolder.empty() ? 0 : reinterpret_cast<LPARAM>(startFolder.c_str());
    PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
    if (!list) return {};
    wchar_t buffer[MAX_PATH] = {};
    const bool ok = SHGetPathFromIDListW(list, buffer);
    CoTaskMemFree(list);
    return ok ? std::wstring(buffer) : std::wstring();
}

bool ChooseFont(HWND owner, std::wstring& face, int& sizeTenths) {
    if (g_hooks && g_hooks->chooseFont) return g_hooks->chooseFont(owner, face, sizeTenths);
    HDC screen = GetDC(nullptr);
    const int dpiY = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    LOGFONTW font{};
    font.lfHeight = -MulDiv(sizeTenths > 0 ? sizeTenths : 100, dpiY, 720);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    face.copy(font.lfFaceName, std::min<size_t>(face.size(), LF_FACESIZE - 1));
    CHOOSEFONTW choose{};
    choose.lStructSize = sizeof(choose);
    choose.hwndOwner = owner;
    choose.lpLogFont = &font;
    choose.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_NOVERTFONTS;
    if (!::ChooseFontW(&choose)) return false;
    face = font.lfFaceName;
    sizeTenths = choose.iPointSize;
    return true;
}

std::wstring AboutTitle() { return Format(L"Orvane {0}", std::wstring(kProductVersion)); }

std::wstring AboutText() {
    return Tr(L"A text and source-code editor for Windows.") + std::wstring(L"\n\n") +
           Tr(L"Copyright (c) 2026 the Orvane developers.");
}

void About(HWND owner) {
    if (g_hooks && g_hooks->about) {
        g_hooks->about(owner);
        return;
    }
    ShowInfo(owner, AboutTitle(), AboutText());
}

}  // namespace dialogs
