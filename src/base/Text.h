// Common text, path, file, clipboard and font helpers.
#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ---- Text conversion and editing ----
std::wstring ToWide(std::string_view utf8);
std::string ToUtf8(std::wstring_view wide);
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
std::wstring Trim(std::wstring_view text);
// The text in lower case, by the system's rules for the user's language.
std::wstring Lower(std::wstring text);
// Appends the UTF-8 bytes of one code point.
void AppendUtf8(std::string& out, uint32_t codePoint);
// The length of the valid UTF-8 sequence at the start of the bytes (1 to 4), or 0 when none starts there
// (an unfinished one included); then `maximal` receives the length of the longest start that could still
// have begun one (at least 1).
size_t Utf8SequenceLength(std::string_view bytes, size_t* maximal = nullptr);
std::string Trim(std::string_view text);
std::vector<std::wstring> Split(std::wstring_view text, wchar_t separator, bool skipEmpty = false);
std::vector<std::string> Split(std::string_view text, char separator, bool skipEmpty = false);
std::wstring Join(const std::vector<std::wstring>& items, std::wstring_view separator);
std::wstring ReplaceAll(std::wstring text, std::wstring_view find, std::wstring_view replacement);
std::string ReplaceAll(std::string text, std::string_view find, std::string_view replacement);
// printf-style formatting with the Windows meaning of "%s" (a wide string).
std::wstring Sprintf(const wchar_t* format, ...);
std::wstring VSprintf(const wchar_t* format, va_list args);
std::wstring PlainMenuLabel(std::wstring_view label);
// Display form of text that comes from outside the program.
std::wstring SafeText(std::string_view utf8, size_t maxLength);

// ---- Numbers and other values as text ----
std::wstring FormatSize(uint64_t bytes);
std::wstring FormatNumber(int64_t number);
std::wstring ErrorText(DWORD code);
std::wstring NewGuidText();
std::wstring DateTimeText(bool longForm);

// ---- Matching ----
bool WildcardMatch(std::wstring_view pattern, std::wstring_view text);

// ---- Paths ----
std::wstring ExePath();
std::wstring ExeFolder();
std::optional<size_t> LastSeparator(std::wstring_view path);
std::wstring FileName(std::wstring_view path);
std::wstring FileStem(std::wstring_view path);
std::wstring FileExtension(std::wstring_view path);
std::wstring ParentFolder(std::wstring_view path);
std::wstring JoinPath(std::wstring_view folder, std::wstring_view name);
std::wstring FullPath(std::wstring_view path);
std::wstring CurrentFolder();
std::wstring RelativePath(std::wstring_view fromFolder, std::wstring_view target);

// ---- Files, folders and the system ----
bool FileExists(std::wstring_view path);
bool FolderExists(std::wstring_view path);
bool EnsureFolder(std::wstring_view path);
constexpr uint64_t kNoSizeLimit = UINT64_MAX;
bool ReadWholeFile(std::wstring_view path, std::string& bytes, DWORD* error = nullptr, uint64_t limit = kNoSizeLimit);
// The same a few MiB at a time, goOn asked after each piece with the bytes read so far and the size: when
// it answers false the read stops there, false with the error ERROR_CANCELLED and bytes empty. The
// memory is taken up as the pieces come, so nothing takes long between two asks.
bool ReadWholeFile(std::wstring_view path, std::string& bytes, DWORD* error,
                   const std::function<bool(uint64_t done, uint64_t total)>& goOn);
bool WriteWholeFile(std::wstring_view path, std::string_view bytes, DWORD* error = nullptr);
// Tests: a call made before a file's bytes are read (by ReadWholeFile, and before each piece of a file
// read in pieces), on the reading thread; null: none. PauseFileReadForTests makes it.
void SetFileReadPauseForTests(void (*pause)());
void PauseFileReadForTests();
using StringQuery = LONG (*)(UINT32* length, PWSTR buffer);
std::wstring CallForString(StringQuery query);
// The package family name when the program runs as a packaged app (installed from the Store), else
// empty; worked out once. Tests give their own through SetPackageFamilyNameForTests (null: the real one).
const std::wstring& PackageFamilyName();
void SetPackageFamilyNameForTests(const wchar_t* name);
std::wstring RegistryString(HKEY key, const wchar_t* subKey, const wchar_t* valueName);
// Opens a file or folder through the shell. With selectInFolder its folder is opened with the item
// selected; when the shell cannot do that, the folder alone is opened: the item itself is never run.
void ShellOpen(std::wstring_view path, bool selectInFolder);
void ShellRun(std::wstring_view path);
// ShellExecuteW of the file (a program by its full path, a document or a folder) with the verb (empty:
// the default one), the parameters and the working folder (both may be empty); true when the shell
// took it. With quiet the shell shows no error box of its own when it cannot (the caller explains).
// Tests watch and answer the calls through SetShellStarterForTests.
bool ShellStart(HWND owner, std::wstring_view verb, std::wstring_view file, std::wstring_view parameters,
                std::wstring_view folder, bool quiet = false);
// Windows Terminal by its full path: "wt.exe" in the user's app-alias folder (Microsoft\WindowsApps in
// the local application-data folder).
std::wstring WindowsTerminalPath();
// The Command Prompt by its full path in the system folder.
std::wstring CommandPromptPath();
using ShellStarter = bool (*)(std::wstring_view verb, std::wstring_view file, std::wstring_view parameters,
                              std::wstring_view folder);
void SetShellStarterForTests(ShellStarter starter);

// ---- Clipboard (user-interface thread) ----
// Opens the clipboard, asking again for up to about half a second while another program holds it open
// (clipboard managers and history tools open it after every change).
bool OpenClipboardRetrying(HWND owner);
bool SetClipboardText(HWND owner, std::wstring_view text);
std::wstring GetClipboardText(HWND owner);
// The clipboard format the program puts beside a text it copied that is longer than any of its readers of
// copies takes (the clipboard history keeps a MiB at most): they leave that text unread, as reading it
// back takes about as long as putting it there did.
UINT LongClipboardTextFormat();

// ---- Fonts ----
LOGFONTW MessageFont(UINT dpi);
HFONT CreateUiFont(UINT dpi, int pointDelta, bool bold);
HFONT UiFont(UINT dpi);
bool FontInstalled(std::wstring_view face);
// Whether the face is installed and drawn as itself: not a name the system quietly maps to another face.
bool FontDrawnAsItself(std::wstring_view face);
// Whether the face is drawn as itself with every character one width.
bool FontIsFixedPitch(std::wstring_view face);
// The face to draw text meant for a fixed-pitch font in, for a configured face: the face itself when it
// is drawn as itself; otherwise the first fixed-pitch face present of "Cascadia Mono", "Consolas",
// "Lucida Console" and "Courier New", then of the others the system lists (by name); the configured
// face when there is none. Decided once per face.
std::wstring MonospaceFace(std::wstring_view wanted);

// Holds a window's device context with a font selected, to measure control texts.
class FontDc {
public:
    FontDc(HWND window, HFONT font);
    ~FontDc();
    FontDc(const FontDc&) = delete;
    FontDc& operator=(const FontDc&) = delete;
    HDC Dc() const { return dc_; }
    int TextWidth(HWND control) const;

private:
    HWND window_;
    HDC dc_;
    HGDIOBJ previous_;
};
