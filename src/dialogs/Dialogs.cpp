/*
 * Shows the program's message boxes, file and folder dialogs and font dialog, and opens the
 * system's default-apps settings. Most entry points first look at g_hooks, and a hook that is set
 * answers in place of the window. Message boxes go through a TaskDialogIndirect looked up at run
 * time, with long words broken beforehand; file dialogs are COM objects held in scopes that
 * release them before COM is uninitialised. For a document, Save As is prepared as plain data,
 * shown, and then turned back into an encoding, so the steps around the window are the same with
 * or without a hook. The open and document save paths store the last folder, which later dialogs
 * start from when given none.
 */
#include "dialogs/Dialogs.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cwctype>

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "document/Document.h"
#include "document/Languages.h"

namespace dialogs {

namespace {

// Borrowed, not owned: the object must outlive its use here. Each member is tested separately, so
// a partly filled Hooks replaces just those dialogs.
const Hooks* g_hooks = nullptr;
// The product's name: the title of every message box, never translated.
const wchar_t kCaption[] = L"Orvane";

using TaskDialogIndirectFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// TaskDialogIndirect of the common controls, version 6 (ordinal 345); earlier versions lack it.
TaskDialogIndirectFn TaskDialogEntry() {
    // The lookup runs once and its result is kept, even when it is null. The module is not freed,
    // because the returned address points into it.
    static const TaskDialogIndirectFn entry = [] {
        HMODULE module = LoadLibraryW(L"comctl32.dll");
        if (!module) return TaskDialogIndirectFn{};
        FARPROC found = GetProcAddress(module, MAKEINTRESOURCEA(345));
        if (!found) found = GetProcAddress(module, "TaskDialogIndirect");
        return reinterpret_cast<TaskDialogIndirectFn>(reinterpret_cast<void*>(found));
    }();
    return entry;
}

// The widest a word of a message box may be, at 96 dpi: the text area of the narrowest task dialog.
constexpr int kWidestWord = 320;

// The text with every run of non-blank characters wider than kWidestWord in the font broken into lines
// of about equal length. A task dialog breaks lines only at blanks and cuts off a longer word: a digest
// or a long path would lose its end.
std::wstring BreakLongWords(const std::wstring& text, HFONT font) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    // The limit follows the screen's DPI, as the measured widths do: at 144 dpi it is 320 * 144 /
    // 96 = 480 pixels.
    const int limit = MulDiv(kWidestWord, GetDeviceCaps(dc, LOGPIXELSX), 96);
    std::wstring out;
    for (size_t i = 0; i < text.size();) {
        // Blanks are copied as they are, so line breaks already in the text survive.
        if (iswspace(text[i])) {
            out += text[i++];
            continue;
        }
        size_t end = i;
        while (end < text.size() && !iswspace(text[end])) ++end;
        const std::wstring_view word(text.data() + i, end - i);
        SIZE size{};
        GetTextExtentPoint32W(dc, word.data(), static_cast<int>(word.size()), &size);
        // Division rounded up: a word 700 wide against a limit of 320 needs (700 + 319) / 320 = 3
        // pieces.
        const size_t pieces = size.cx > limit ? static_cast<size_t>((size.cx + limit - 1) / limit) : 1;
        size_t from = 0;
        for (size_t k = 1; k <= pieces; ++k) {
            // Cutting at multiples of the whole length spreads the remainder: 10 characters in 3
            // pieces end at 3, 6 and 10. The last cut is exactly the word's end, so nothing is
            // lost.
            size_t to = word.size() * k / pieces;
            if (to < word.size() && to > from && IS_HIGH_SURROGATE(word[to - 1])) ++to;  // keep a pair whole
            if (from > 0) out += L'\n';
            out += word.substr(from, to - from);
            from = to;
        }
        i = end;
    }
    // The font must be out of the DC before the caller deletes it, since GDI does not delete a
    // selected font.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return out;
}

// A message box's two texts with their long words broken, measured in the fonts a task dialog draws
// them in (the instruction larger and bold); they must live as long as the configuration that points at
// them.
struct MessageTexts {
    // The large font is made for this measurement and deleted here, whereas the one from UiFont is
    // only used and not deleted.
    MessageTexts(const std::wstring& instructionText, const std::wstring& contentText) {
        const UINT dpi = GetDpiForSystem();
        HFONT large = CreateUiFont(dpi, 3, true);
        instruction = BreakLongWords(instructionText, large);
        DeleteObject(large);
        content = BreakLongWords(contentText, UiFont(dpi));
    }
    std::wstring instruction, content;
};

// The fields every message box shares; the caller adds buttons and icon.
TASKDIALOGCONFIG MessageConfig(HWND owner, const std::wstring& instruction, const std::wstring& content) {
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = owner;
    // The cancellation flag lets Esc and the close button work even where there is no Cancel
    // button. Positioning relative to a window is asked for only when there is an owner.
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | (owner ? TDF_POSITION_RELATIVE_TO_WINDOW : 0);
    config.pszWindowTitle = kCaption;
    config.pszMainInstruction = instruction.c_str();
    // A null pointer leaves the content area out when there is no text for it.
    config.pszContent = content.empty() ? nullptr : content.c_str();
    return config;
}

// Returns S_OK once a hook has taken the message, E_NOTIMPL when the system has no task dialog,
// and otherwise the task dialog's own result.
HRESULT ShowMessage(MessageKind kind, HWND owner, const std::wstring& instruction, const std::wstring& content) {
    if (g_hooks && g_hooks->message) {
        g_hooks->message(kind, owner, instruction, content);
        return S_OK;
    }
    TaskDialogIndirectFn taskDialog = TaskDialogEntry();
    if (!taskDialog) return E_NOTIMPL;
    const MessageTexts texts(instruction, content);
    TASKDIALOGCONFIG config = MessageConfig(owner, texts.instruction, texts.content);
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszMainIcon = kind == MessageKind::Error ? TD_ERROR_ICON : TD_INFORMATION_ICON;
    return taskDialog(&config, nullptr, nullptr, nullptr);
}

// Keeps COM initialised on this thread for the scope (the program initialises it at start; tests
// may not).
class ComScope {
public:
    ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComScope() {
        // S_FALSE, for a thread already initialised, counts as success and needs its matching
        // CoUninitialize. A failure, such as a thread in another apartment mode, must not be
        // balanced, or it would undo someone else's initialisation.
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT result_;
};

// Holds one reference to a COM object and releases it at the end of the scope.
template <class T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() {
        if (p_) p_->Release();
    }
    // A copy would release the same reference twice.
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Hands out the address of the pointer for a COM call to fill. A reference already held is not
    // released first, so fill each ComRef once.
    void** Out() { return reinterpret_cast<void**>(&p_); }
    T** OutTyped() { return &p_; }

private:
    T* p_ = nullptr;
};

// The encoding box: visual group 101 "Encoding:" around combo box 100.
constexpr DWORD kEncodingGroup = 101;
// The same id is used to add the box, fill it and read the choice back, so these calls must agree
// on it.
constexpr DWORD kEncodingBox = 100;

template <class T>
bool CreateDialogObject(REFCLSID cls, REFIID iid, ComRef<T>& out) {
    return SUCCEEDED(CoCreateInstance(cls, nullptr, CLSCTX_INPROC_SERVER, iid, out.Out()));
}

// Reads the current options first, so the dialog's defaults stay in force beside the added flags.
void AddOptions(IFileDialog* dialog, FILEOPENDIALOGOPTIONS added) {
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | added);
}

void SetFilters(IFileDialog* dialog, const std::vector<FileFilter>& filters) {
    std::vector<COMDLG_FILTERSPEC> specs;
    // The specs only point at the strings in `filters`, which must therefore stay unchanged until
    // SetFileTypes has returned.
    for (const FileFilter& filter : filters) specs.push_back({filter.first.c_str(), filter.second.c_str()});
    if (specs.empty()) return;
    dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
    // The index counts from 1, so this chooses the first filter; callers put the preferred one at
    // the front.
    dialog->SetFileTypeIndex(1);
}

FileFilter AllFilesFilter() { return {Tr(L"All files (*.*)"), L"*.*"}; }

// Adds the encoding box with the items, `selected` chosen. The customisation interface comes back in
// `customize` for reading the choice; without one the dialog simply has no box.
void AddEncodingBox(IFileDialog* dialog, const std::vector<std::wstring>& items, int selected,
                    ComRef<IFileDialogCustomize>& customize) {
    // On failure `customize` stays null, which ChosenEncodingItem later reads as no box.
    if (FAILED(dialog->QueryInterface(IID_IFileDialogCustomize, customize.Out()))) return;
    customize->StartVisualGroup(kEncodingGroup, Tr(L"Encoding:"));
    customize->AddComboBox(kEncodingBox);
    // An item's id is its position in `items`, so the id read back after the dialog closes can be
    // used directly as an index.
    for (size_t i = 0; i < items.size(); ++i)
        customize->AddControlItem(kEncodingBox, static_cast<DWORD>(i), items[i].c_str());
    if (selected >= 0) customize->SetSelectedControlItem(kEncodingBox, static_cast<DWORD>(selected));
    customize->EndVisualGroup();
}

// The item chosen in the encoding box, or -1 when there is no box.
int ChosenEncodingItem(const ComRef<IFileDialogCustomize>& customize) {
    DWORD chosen = 0;
    if (!customize || FAILED(customize->GetSelectedControlItem(kEncodingBox, &chosen))) return -1;
    return static_cast<int>(chosen);
}

// The path of the dialog's one result, or empty.
std::wstring ResultPath(IFileDialog* dialog) {
    ComRef<IShellItem> item;
    // Checked because the item is needed below; the empty path returned here is treated by callers
    // like a cancelled dialog.
    if (FAILED(dialog->GetResult(item.OutTyped()))) return {};
    return ItemPath(item.get());
}

// The Save As dialog window of a document: the path chosen, and the encoding item chosen in `item`.
std::wstring ShowSaveAs(HWND owner, const std::wstring& title, const SaveAsSetup& setup, int& item) {
    // Declared before the COM references so that it is destroyed after them: the objects must be
    // released before COM is uninitialised. The other file dialogs keep the same order.
    ComScope com;
    ComRef<IFileSaveDialog> dialog;
    if (!CreateDialogObject(CLSID_FileSaveDialog, IID_IFileSaveDialog, dialog)) return {};
    AddOptions(dialog.get(), FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM);
    if (!title.empty()) dialog->SetTitle(title.c_str());
    SetFilters(dialog.get(), setup.filters);
    dialog->SetDefaultExtension(setup.defaultExtension.c_str());
    SetStartFolder(dialog.get(), setup.folder);
    dialog->SetFileName(setup.fileName.c_str());
    ComRef<IFileDialogCustomize> customize;
    AddEncodingBox(dialog.get(), setup.encodings, setup.selected, customize);
    // Show also reports a cancelled dialog as a failure, so cancelling and a real error both end
    // in an empty path.
    if (FAILED(dialog->Show(owner))) return {};
    const std::wstring path = ResultPath(dialog.get());
    if (path.empty()) return {};
    // Without a box `item` keeps the value the caller put in it, which stands for no change.
    if (const int chosen = ChosenEncodingItem(customize); chosen >= 0) item = chosen;
    return path;
}

}  // namespace

// Passing null brings the real dialogs back.
void SetHooksForTests(const Hooks* hooks) { g_hooks = hooks; }

const Hooks* CurrentHooks() { return g_hooks; }

// ---- Message boxes ----

int Ask(HWND owner, const std::wstring& instruction, const std::wstring& content, std::vector<std::wstring> buttons,
        int defaultButton) {
    // The hook that also receives the default button takes precedence over the plain one. Returns
    // the index of the button pressed, or -1 for Cancel, for closing the box and for failure.
    if (g_hooks && g_hooks->askWithDefault)
        return g_hooks->askWithDefault(owner, instruction, content, buttons, defaultButton);
    if (g_hooks && g_hooks->ask) return g_hooks->ask(owner, instruction, content, buttons);
    TaskDialogIndirectFn taskDialog = TaskDialogEntry();
    if (!taskDialog) return -1;
    std::vector<TASKDIALOG_BUTTON> taskButtons;
    // Ids run upwards from kFirstAskButton in the order of `buttons`. Each entry points at its
    // label there, so the vector must not change while the box is open.
    for (size_t i = 0; i < buttons.size(); ++i)
        taskButtons.push_back({kFirstAskButton + static_cast<int>(i), buttons[i].c_str()});
    const MessageTexts texts(instruction, content);
    TASKDIALOGCONFIG config = MessageConfig(owner, texts.instruction, texts.content);
    config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    config.cButtons = static_cast<UINT>(taskButtons.size());
    config.pButtons = taskButtons.empty() ? nullptr : taskButtons.data();
    // With three buttons, a default of 1 selects the second; -1 or 3 is out of range and makes
    // Cancel the default.
    const bool customDefault = defaultButton >= 0 && defaultButton < static_cast<int>(buttons.size());
    config.nDefaultButton = customDefault ? kFirstAskButton + defaultButton : IDCANCEL;
    int pressed = IDCANCEL;
    if (FAILED(taskDialog(&config, &pressed, nullptr, nullptr))) return -1;
    // Cancel's id lies outside the range of the custom buttons and becomes -1; the second button,
    // kFirstAskButton + 1, becomes 1 below.
    if (pressed < kFirstAskButton || pressed >= kFirstAskButton + static_cast<int>(buttons.size())) return -1;
    return pressed - kFirstAskButton;
}

HRESULT ShowError(HWND owner, const std::wstring& instruction, const std::wstring& content) {
    return ShowMessage(MessageKind::Error, owner, instruction, content);
}

HRESULT ShowInfo(HWND owner, const std::wstring& instruction, const std::wstring& content) {
    return ShowMessage(MessageKind::Info, owner, instruction, content);
}

// ---- The shared pieces of the file dialogs ----

std::wstring LastFolder() { return SettingsFile.GetString(L"Dialogs", L"LastDir", L""); }

// Stores the folder that contains `path`, not the path itself, so pass a file's path.
void RememberFolder(const std::wstring& path) { SettingsFile.SetString(L"Dialogs", L"LastDir", ParentFolder(path)); }

void SetStartFolder(IFileDialog* dialog, const std::wstring& folder) {
    if (!dialog || folder.empty()) return;
    // A remembered folder may have been deleted or be on a drive that is gone. Then nothing is set
    // and the dialog picks its own starting place.
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    ComRef<IShellItem> item;
    if (SUCCEEDED(SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_IShellItem, item.Out())))
        dialog->SetFolder(item.get());
}

// Items without a file system path, a null item and any failure give an empty string. The shell
// allocates the name, so it is copied and then freed with CoTaskMemFree.
std::wstring ItemPath(IShellItem* item) {
    PWSTR name = nullptr;
    if (!item || FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name)) || !name) return {};
    std::wstring path = name;
    CoTaskMemFree(name);
    return path;
}

// Gives positions in EncodingList, not encodings, for the entries without a group. Both the open
// box and the Save As box are built from this order, and choices are translated back through it.
std::vector<int> EncodingChoices() {
    std::vector<int> offered;
    const auto& list = EncodingList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].group.empty()) offered.push_back(static_cast<int>(i));
    return offered;
}

std::vector<std::wstring> EncodingBoxChoices() {
    // Auto-detect takes item 0 and so shifts the offered encodings up by one; OpenBoxEncoding
    // takes the one off again.
    std::vector<std::wstring> items{Tr(L"Auto-detect")};
    for (int index : EncodingChoices()) items.push_back(Tr(EncodingList()[static_cast<size_t>(index)].label.c_str()));
    return items;
}

std::optional<Encoding> OpenBoxEncoding(int item) {
    const std::vector<int> offered = EncodingChoices();
    // Item 3 means offered[2]. Item 0 (Auto-detect), -1 (no box) and anything past the end give no
    // encoding.
    if (item < 1 || item > static_cast<int>(offered.size())) return std::nullopt;
    return EncodingList()[static_cast<size_t>(offered[static_cast<size_t>(item - 1)])].encoding;
}

// ---- Open ----

std::vector<std::wstring> OpenFiles(HWND owner, const std::wstring& startFolder, bool multiple,
                                    std::optional<Encoding>* encoding, const std::wstring& title,
                                    const std::wstring& filterName, const std::wstring& filterPattern) {
    // The hook gets neither the title nor the filter.
    if (g_hooks && g_hooks->openFiles) return g_hooks->openFiles(owner, startFolder, multiple, encoding);
    ComScope com;
    ComRef<IFileOpenDialog> dialog;
    if (!CreateDialogObject(CLSID_FileOpenDialog, IID_IFileOpenDialog, dialog)) return {};
    AddOptions(dialog.get(), FOS_FILEMUSTEXIST | FOS_FORCEFILESYSTEM | (multiple ? FILEOPENDIALOGOPTIONS{FOS_ALLOWMULTISELECT} : 0));
    if (!title.empty()) dialog->SetTitle(title.c_str());
    std::vector<FileFilter> filters;
    // A filter from the caller goes first and so becomes the one selected when the dialog opens;
    // otherwise that is all files.
    if (!filterName.empty()) filters.emplace_back(filterName, filterPattern);
    filters.push_back(AllFilesFilter());
    filters.emplace_back(Tr(L"Text files (*.txt;*.log;*.md)"), L"*.txt;*.log;*.md");
    SetFilters(dialog.get(), filters);
    SetStartFolder(dialog.get(), startFolder.empty() ? LastFolder() : startFolder);
    ComRef<IFileDialogCustomize> customize;
    // The box appears only when the caller supplies somewhere to store the choice.
    if (encoding) AddEncodingBox(dialog.get(), EncodingBoxChoices(), 0, customize);
    if (FAILED(dialog->Show(owner))) return {};

    std::vector<std::wstring> paths;
    if (multiple) {
        ComRef<IShellItemArray> items;
        DWORD count = 0;
        if (SUCCEEDED(dialog->GetResults(items.OutTyped())) && SUCCEEDED(items->GetCount(&count))) {
            for (DWORD i = 0; i < count; ++i) {
                ComRef<IShellItem> item;
                // An item whose path cannot be read still adds an empty string, so the list has
                // one entry per chosen file and callers must expect empty ones.
                paths.push_back(SUCCEEDED(items->GetItemAt(i, item.OutTyped())) ? ItemPath(item.get()) : std::wstring());
            }
        }
    } else {
        ComRef<IShellItem> item;
        if (SUCCEEDED(dialog->GetResult(item.OutTyped()))) paths.push_back(ItemPath(item.get()));
    }
    // Auto-detect and a missing box leave *encoding as the caller set it, so it should hold the
    // wanted default beforehand.
    if (encoding)
        if (std::optional<Encoding> chosen = OpenBoxEncoding(ChosenEncodingItem(customize))) *encoding = chosen;
    if (!paths.empty()) RememberFolder(paths.front());
    return paths;
}

// ---- Save As of a document ----

std::optional<FileFilter> LanguageFilter(const Document& doc) {
    const Language* language = doc.language;
    // A language without a lexer or without extensions has nothing useful to filter by.
    if (!language || language->lexer.empty() || language->extensions.empty()) return std::nullopt;
    // The extensions are stored without a dot: cpp and h give *.cpp;*.h, which serves both as the
    // pattern and in the visible name.
    std::wstring pattern;
    for (const std::wstring& extension : language->extensions) {
        if (!pattern.empty()) pattern += L';';
        pattern += L"*." + extension;
    }
    return FileFilter{language->displayName + L" (" + pattern + L")", pattern};
}

std::wstring SafeFileName(const std::wstring& name) {
    std::wstring safe = name;
    for (wchar_t& c : safe)
        if (c < 32 || wcschr(L"\\/:*?\"<>|", c)) c = L'_';
    return safe;
}

SaveAsSetup SaveAsSetupFor(const Document& doc) {
    SaveAsSetup setup;
    const std::optional<FileFilter> language = LanguageFilter(doc);
    if (language) setup.filters.push_back(*language);
    setup.filters.emplace_back(Tr(L"Text files (*.txt)"), L"*.txt");
    setup.filters.push_back(AllFilesFilter());
    // Matches the first filter added above: the language's first extension when it has a filter,
    // otherwise txt.
    setup.defaultExtension = language ? doc.language->extensions.front() : L"txt";
    if (!doc.path.empty()) {
        setup.folder = ParentFolder(doc.path);
        setup.fileName = FileName(doc.path);
    } else {
        setup.folder = LastFolder();
        // A document without a path has only a display name, which may hold characters a file name
        // cannot.
        setup.fileName = SafeFileName(doc.DisplayName());
    }
    setup.selected = -1;
    for (int index : EncodingChoices()) {
        const EncodingChoice& choice = EncodingList()[static_cast<size_t>(index)];
        // The size before the push is the index this choice is about to get, so the comparison
        // must come before the push_back.
        if (choice.encoding == doc.encoding) setup.selected = static_cast<int>(setup.offered.size());
        setup.offered.push_back(choice.encoding);
        setup.encodings.push_back(Tr(choice.label.c_str()));
    }
    if (setup.selected < 0) {
        // The document's own encoding, not offered: one more item after the offered ones, chosen.
        const int index = EncodingIndex(doc.encoding);
        setup.encodings.push_back(index >= 0 ? std::wstring(Tr(EncodingList()[static_cast<size_t>(index)].label.c_str()))
                                             : CodePageName(doc.encoding.codePage));
        // This makes `encodings` one item longer than `offered`. The extra item's index equals
        // offered.size(), which SaveAsBoxEncoding rejects as out of range and so reads as keeping
        // the document's encoding.
        setup.selected = static_cast<int>(setup.offered.size());
    }
    return setup;
}

// Returns a value only for a real change: an item out of range and the encoding the document
// already has both give nullopt.
std::optional<Encoding> SaveAsBoxEncoding(const SaveAsSetup& setup, const Document& doc, int item) {
    if (item < 0 || item >= static_cast<int>(setup.offered.size())) return std::nullopt;
    const Encoding& chosen = setup.offered[static_cast<size_t>(item)];
    if (chosen == doc.encoding) return std::nullopt;
    return chosen;
}

std::wstring SaveDocumentAs(HWND owner, Document* doc, const std::wstring& title) {
    if (!doc) return {};
    const SaveAsSetup setup = SaveAsSetupFor(*doc);
    // Starting from the preselected item means that a dialog without an encoding box changes
    // nothing.
    int item = setup.selected;
    // The hook stands in for the window alone; preparing the setup before it and applying the
    // choice after it run either way.
    const std::wstring path = g_hooks && g_hooks->saveDocumentAs ? g_hooks->saveDocumentAs(owner, title, setup, item)
                                                                 : ShowSaveAs(owner, title, setup, item);
    if (path.empty()) return {};
    // The document is touched only after a path has been chosen, so cancelling leaves its encoding
    // as it was. Writing the file is left to the caller.
    if (const std::optional<Encoding> chosen = SaveAsBoxEncoding(setup, *doc, item)) {
        doc->encoding = *chosen;
        doc->binary = false;
    }
    RememberFolder(path);
    return path;
}

// ---- Other files and folders ----

std::wstring SaveFile(HWND owner, const std::wstring& suggestedName, const std::wstring& title,
                      const std::wstring& filterName, const std::wstring& filterPattern,
                      const std::wstring& defaultExtension, const std::wstring& startFolder) {
    // Unlike the open hook, this one receives all the arguments.
    if (g_hooks && g_hooks->saveFile)
        return g_hooks->saveFile(owner, suggestedName, title, filterName, filterPattern, defaultExtension, startFolder);
    ComScope com;
    ComRef<IFileSaveDialog> dialog;
    if (!CreateDialogObject(CLSID_FileSaveDialog, IID_IFileSaveDialog, dialog)) return {};
    AddOptions(dialog.get(), FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM);
    if (!title.empty()) dialog->SetTitle(title.c_str());
    std::vector<FileFilter> filters;
    // Both the name and the pattern are needed here; with either one empty only the all-files
    // filter is offered.
    if (!filterName.empty() && !filterPattern.empty()) filters.emplace_back(filterName, filterPattern);
    filters.push_back(AllFilesFilter());
    SetFilters(dialog.get(), filters);
    if (!defaultExtension.empty()) dialog->SetDefaultExtension(defaultExtension.c_str());
    dialog->SetFileName(suggestedName.c_str());
    SetStartFolder(dialog.get(), startFolder.empty() ? LastFolder() : startFolder);
    if (FAILED(dialog->Show(owner))) return {};
    // The chosen folder is not stored as the last folder here, nor in PickFolder.
    return ResultPath(dialog.get());
}

std::wstring PickFolder(HWND owner, const std::wstring& startFolder, const std::wstring& title) {
    if (g_hooks && g_hooks->pickFolder) return g_hooks->pickFolder(owner, startFolder, title);
    ComScope com;
    ComRef<IFileOpenDialog> dialog;
    if (!CreateDialogObject(CLSID_FileOpenDialog, IID_IFileOpenDialog, dialog)) return {};
    // This option turns the open dialog into a folder picker, so no file filters are set.
    AddOptions(dialog.get(), FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
    if (!title.empty()) dialog->SetTitle(title.c_str());
    SetStartFolder(dialog.get(), startFolder.empty() ? LastFolder() : startFolder);
    if (FAILED(dialog->Show(owner))) return {};
    return ResultPath(dialog.get());
}

// ---- Font dialog ----

LOGFONTW FontDialogStart(const std::wstring& face, int sizeTenths, int dpiY) {
    LOGFONTW font{};
    // An inch has 72 points, hence 720 tenths: 100 tenths at 96 dpi is 13.3, rounded to 13. The
    // negative sign asks for character height rather than the height of the whole cell.
    font.lfHeight = -MulDiv(sizeTenths, dpiY, 720);
    // Copies at most LF_FACESIZE - 1 characters; the structure was zeroed, so the name stays
    // terminated even when cut.
    face.copy(font.lfFaceName, std::min<size_t>(face.size(), LF_FACESIZE - 1));
    return font;
}

bool ChooseFont(HWND owner, std::wstring& face, int& sizeTenths) {
    if (g_hooks && g_hooks->chooseFont) return g_hooks->chooseFont(owner, face, sizeTenths);
    HDC dc = GetDC(owner);
    const int dpiY = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(owner, dc);
    LOGFONTW font = FontDialogStart(face, sizeTenths, dpiY);
    CHOOSEFONTW choose{};
    choose.lStructSize = sizeof(choose);
    choose.hwndOwner = owner;
    choose.lpLogFont = &font;
    // CF_INITTOLOGFONTSTRUCT is what makes the dialog start from the face and size filled in
    // above.
    choose.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_FORCEFONTEXIST | CF_NOSCRIPTSEL | CF_NOVERTFONTS;
    // Cancelling returns before the assignments, so the caller's face and size stay as they were.
    if (!::ChooseFontW(&choose)) return false;
    face = font.lfFaceName;
    // iPointSize is in tenths of a point as well, so no conversion is needed.
    sizeTenths = choose.iPointSize;
    return true;
}

// ---- Default apps ----

DefaultAppsEnv SystemDefaultAppsEnv() {
    // Fills the environment with functions rather than values, so each query runs only if
    // DefaultAppsAddress gets as far as needing it.
    DefaultAppsEnv env;
    env.currentBuild = [] {
        return RegistryString(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows NT\\CurrentVersion", L"CurrentBuild");
    };
    env.appUserModelId = [] {
        // Looked up at run time: older systems (and Wine) do not export it.
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        auto query = kernel ? reinterpret_cast<StringQuery>(reinterpret_cast<void*>(
                                  GetProcAddress(kernel, "GetCurrentApplicationUserModelId")))
                            : nullptr;
        return query ? CallForString(query) : std::wstring();
    };
    env.portable = [] { return IsPortable(); };
    env.registeredApp = [](bool machine) {
        return RegistryString(machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, L"Software\\RegisteredApplications",
                              L"Orvane");
    };
    return env;
}

// Picks the most specific settings address it can, in a fixed order: app model id, then
// registration for the user, then for the machine. A function missing from `env` counts as having
// no answer, and the plain page is the fallback.
std::wstring DefaultAppsAddress(const DefaultAppsEnv& env) {
    std::wstring address = L"ms-settings:defaultapps";
    const std::wstring buildText = env.currentBuild ? env.currentBuild() : std::wstring();
    const unsigned long build = wcstoul(buildText.c_str(), nullptr, 10);
    // Text that is empty or not a number parses as 0 and so also ends here with the plain address.
    if (build < 22000) return address;
    const std::wstring aumid = env.appUserModelId ? env.appUserModelId() : std::wstring();
    if (!aumid.empty()) {
        address += L"?registeredAUMID=";
        for (wchar_t c : aumid) {
            // Keeps letters, digits and four marks and writes other characters as a percent sign
            // and hex: an id ending in !App ends in %21App.
            if (iswalnum(c) || c == L'-' || c == L'.' || c == L'_' || c == L'~')
                address += c;
            else
                address += Sprintf(L"%%%02X", static_cast<unsigned>(c));
        }
        return address;
    }
    // Tested before the registrations, so a portable copy gets the plain page even if an entry
    // exists under the name.
    if (env.portable && env.portable()) return address;
    if (env.registeredApp && !env.registeredApp(false).empty()) return address + L"?registeredAppUser=Orvane";
    if (env.registeredApp && !env.registeredApp(true).empty()) return address + L"?registeredAppMachine=Orvane";
    return address;
}

void OpenDefaultApps() {
    const std::wstring address = DefaultAppsAddress(SystemDefaultAppsEnv());
    ShellExecuteW(nullptr, nullptr, address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// ---- Task dialogs ----

HRESULT ShowTaskDialog(const TASKDIALOGCONFIG& config, int* button) {
    // Passes the caller's configuration on unchanged: no hook is asked and long words are not
    // broken. `button` is left untouched when there is no task dialog.
    TaskDialogIndirectFn taskDialog = TaskDialogEntry();
    return taskDialog ? taskDialog(&config, button, nullptr, nullptr) : E_NOTIMPL;
}

}  // namespace dialogs
