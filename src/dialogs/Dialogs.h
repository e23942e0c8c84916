// The program's common dialogs: questions and message boxes as task dialogs, the open and save
// dialogs with their encoding choice and the shared remembered folder, the folder picker, the font
// dialog and the Windows default-apps page (the prompt and the text viewer are in TextDialogs.h, the
// About box in About.h). Tests replace the dialogs through SetHooksForTests so that nothing is shown.
#pragma once
#include <windows.h>
#include <commdlg.h>
#include <shobjidl.h>
// The system's name for its font dialog would otherwise rename ours.
#undef ChooseFont

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/Encoding.h"

class Document;

namespace dialogs {

class Form;
struct Progress;

// The wait cursor for the life of the scope.
class WaitCursor {
public:
    WaitCursor() : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(previous_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR previous_;
};

// ---- Message boxes (task dialogs titled "Orvane") ----

// The control id of the first custom button of Ask; button i has id kFirstAskButton + i.
constexpr int kFirstAskButton = 100;

// The default of Ask that makes Cancel the button Enter presses.
constexpr int kAskCancelDefault = -1;

// A modal question with one push button per caption and Cancel. The texts are shown as given: callers
// translate them. The default button is the caption at `defaultButton` (the first unless told
// otherwise), or Cancel for kAskCancelDefault or an index out of range. Returns the index of the chosen
// caption; -1 for Cancel, Esc, the close box and when the dialog cannot be shown. An empty list leaves
// only Cancel (so -1).
int Ask(HWND owner, const std::wstring& instruction, const std::wstring& content,
        std::vector<std::wstring> buttons, int defaultButton = 0);

// An error box (error icon, OK) owned by the window; the content line is left out when empty.
// Returns the task dialog's result code.
HRESULT ShowError(HWND owner, const std::wstring& instruction, const std::wstring& content);
// The same with the information icon.
HRESULT ShowInfo(HWND owner, const std::wstring& instruction, const std::wstring& content);

// ---- File dialogs ----

// The remembered start folder of the file dialogs ("Dialogs"/"LastDir" in the settings file), or
// empty.
std::wstring LastFolder();
// Remembers the folder of the path: everything before its last "\" or "/", a drive root keeping its
// backslash ("C:\a.txt" gives "C:\"); a path without a separator stores an empty value.
void RememberFolder(const std::wstring& path);
// Points the dialog at the folder when it names an existing folder; otherwise the dialog keeps its
// own choice.
void SetStartFolder(IFileDialog* dialog, const std::wstring& folder);
// The file-system path of a shell item, or empty when it has none.
std::wstring ItemPath(IShellItem* item);
// The indexes into EncodingList() of the encodings the file dialogs offer: the rows without a script
// group (the Unicode forms, the ANSI and the OEM code page), in list order.
std::vector<int> EncodingChoices();
// The texts of the open dialog's encoding box, in order: "Auto-detect", then the label of each
// offered encoding.
std::vector<std::wstring> EncodingBoxChoices();
// The encoding that item `item` of the open dialog's encoding box stands for: none for
// "Auto-detect" (item 0) and for an item out of range.
std::optional<Encoding> OpenBoxEncoding(int item);

// The open-file dialog. Every chosen file must exist; several may be chosen with `multiple`. An empty
// start folder starts at LastFolder(). With `encoding` the dialog has an "Encoding:" box whose first
// choice "Auto-detect" leaves the optional as it was; another choice puts that encoding in it. An extra
// filter (name and pattern) comes first when given; an empty title keeps the dialog's own. Returns the
// chosen paths (empty when cancelled) and remembers the folder of the first one.
std::vector<std::wstring> OpenFiles(HWND owner, const std::wstring& startFolder, bool multiple,
                                    std::optional<Encoding>* encoding, const std::wstring& title = {},
                                    const std::wstring& filterName = {}, const std::wstring& filterPattern = {});

// One file-type filter of a file dialog: its name and its pattern ("*.c;*.h").
using FileFilter = std::pair<std::wstring, std::wstring>;

// What the Save As dialog of a document shows, worked out before the dialog is made.
struct SaveAsSetup {
    std::wstring fileName;               // suggested name
    std::wstring folder;                 // start folder (used when it exists)
    std::vector<FileFilter> filters;     // the first is selected
    std::wstring defaultExtension;
    std::vector<std::wstring> encodings; // items of the encoding box
    int selected = 0;                    // the item selected at start
    // The offered encodings (EncodingChoices() order); an extra last item of `encodings` beyond them
    // stands for the document's own encoding when it is not offered.
    std::vector<Encoding> offered;
};
// The language filter of a document's language: "*.ext" for each extension, joined by ";", named
// after the language; none for a language without a lexer or without extensions.
std::optional<FileFilter> LanguageFilter(const Document& doc);
// The untitled document's suggested name: the display name with characters below 32 and
// \ / : * ? " < > | made "_".
std::wstring SafeFileName(const std::wstring& name);
SaveAsSetup SaveAsSetupFor(const Document& doc);
// The encoding the document takes when `item` of the encoding box is chosen: none when the item is the
// extra one, out of range, or the document's own encoding.
std::optional<Encoding> SaveAsBoxEncoding(const SaveAsSetup& setup, const Document& doc, int item);

// The save dialog for a document, with its language's filter and an "Encoding:" box set to its
// encoding. When the user picks another offered encoding, the document takes it and loses its binary
// flag before this returns (the caller puts both back when the save that follows fails). Remembers
// the chosen folder. Empty when cancelled.
std::wstring SaveDocumentAs(HWND owner, Document* doc, const std::wstring& title);

// The save dialog for other files (it asks before overwriting): the caller's filter, then "All
// files"; the default extension is added to a name typed without one; an empty start folder starts at
// LastFolder(). Empty when cancelled.
std::wstring SaveFile(HWND owner, const std::wstring& suggestedName, const std::wstring& title,
                      const std::wstring& filterName, const std::wstring& filterPattern,
                      const std::wstring& defaultExtension, const std::wstring& startFolder);

// The folder picker; an empty start folder means LastFolder(). Empty when cancelled.
std::wstring PickFolder(HWND owner, const std::wstring& startFolder, const std::wstring& title);

// ---- Font dialog and default apps ----

// The start value of the font dialog: height -MulDiv(size, dpiY, 720), the face cut to 31
// characters, every other field zero.
LOGFONTW FontDialogStart(const std::wstring& face, int sizeTenths, int dpiY);
// The system font dialog for screen fonts, starting from the face and the size (tenths of a point).
// True on OK, with both updated; unchanged otherwise.
bool ChooseFont(HWND owner, std::wstring& face, int& sizeTenths);

// What the address of the default-apps page depends on; tests put their own in.
struct DefaultAppsEnv {
    std::function<std::wstring()> currentBuild;     // "CurrentBuild" of the system, empty when missing
    std::function<std::wstring()> appUserModelId;   // empty when not running as a package
    std::function<bool()> portable;
    // The "Orvane" value of Software\RegisteredApplications under HKEY_CURRENT_USER (false) or
    // HKEY_LOCAL_MACHINE (true), empty when missing.
    std::function<std::wstring(bool machine)> registeredApp;
};
DefaultAppsEnv SystemDefaultAppsEnv();
// "ms-settings:defaultapps", pointed at the program's own entry on builds from 22000 on.
std::wstring DefaultAppsAddress(const DefaultAppsEnv& env);
// Opens the Windows Settings page of default applications.
void OpenDefaultApps();

// ---- Task dialogs ----

// TaskDialogIndirect of the common controls (version 6), looked up at run time: E_NOTIMPL without it.
HRESULT ShowTaskDialog(const TASKDIALOGCONFIG& config, int* button = nullptr);

// ---- Test hooks ----

// Replacements of the dialogs for tests; a null member leaves that dialog as it is.
enum class MessageKind { Error, Info };
struct Hooks {
    int (*ask)(HWND owner, const std::wstring& instruction, const std::wstring& content,
               const std::vector<std::wstring>& buttons) = nullptr;
    void (*message)(MessageKind kind, HWND owner, const std::wstring& instruction,
                    const std::wstring& content) = nullptr;
    std::vector<std::wstring> (*openFiles)(HWND owner, const std::wstring& startFolder, bool multiple,
                                           std::optional<Encoding>* encoding) = nullptr;
    // The save dialog of a document: what it would show, and in and out the chosen encoding item.
    std::wstring (*saveDocumentAs)(HWND owner, const std::wstring& title, const SaveAsSetup& setup,
                                   int& encodingItem) = nullptr;
    std::wstring (*saveFile)(HWND owner, const std::wstring& suggestedName, const std::wstring& title,
                             const std::wstring& filterName, const std::wstring& filterPattern,
                             const std::wstring& defaultExtension, const std::wstring& startFolder) = nullptr;
    std::wstring (*pickFolder)(HWND owner, const std::wstring& startFolder, const std::wstring& title) = nullptr;
    bool (*chooseFont)(HWND owner, std::wstring& face, int& sizeTenths) = nullptr;
    bool (*prompt)(HWND owner, const std::wstring& title, const std::wstring& text, std::wstring& value) = nullptr;
    void (*showText)(HWND owner, const std::wstring& title, const std::wstring& text) = nullptr;
    void (*about)(HWND owner) = nullptr;
    // The page setup and print dialogs: they fill in what the system's would (a print dialog's hook
    // hands back a DC of its own making, which the caller deletes).
    BOOL (*pageSetup)(PAGESETUPDLGW* setup) = nullptr;
    HRESULT (*printDialog)(PRINTDLGEXW* print) = nullptr;
    // Stands in for every Form::Run: it may change the bound variables (as the user and OK would) and
    // answers whether the form ended with OK.
    bool (*form)(HWND owner, Form& form) = nullptr;
    // Stands in for the progress dialog of RunWithProgress while the work runs on its thread, always
    // (also for work that ends at once); it returns once progress.finished is set, after setting
    // progress.cancelled when it plays Cancel.
    void (*progress)(HWND owner, Progress& progress) = nullptr;
    // The same question told which button is the default (kAskCancelDefault: Cancel); used in place
    // of `ask` when set.
    int (*askWithDefault)(HWND owner, const std::wstring& instruction, const std::wstring& content,
                          const std::vector<std::wstring>& buttons, int defaultButton) = nullptr;
};
// The hooks in force, or null.
const Hooks* CurrentHooks();
// The hooks stay in force until replaced; null restores the real dialogs.
void SetHooksForTests(const Hooks* hooks);

}  // namespace dialogs
