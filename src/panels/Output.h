// The Output panel (bottom region): a read-only editor view into which the external tools write
// what they print, coloured by Lexilla's "errorlist" lexer so that compiler messages, warnings and
// stack traces stand out. Double-clicking a line that names a file and a line number opens that file
// there; a relative path is taken relative to the folder the tool ran in.
#pragma once
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "document/EditorView.h"
#include "panels/Panel.h"

struct Language;
class WindowHost;

// The language of the output view, made on first use and kept for the whole run: the "errorlist"
// lexer with its style roles, every other field empty.
const Language* OutputLanguage();

namespace output {

// A place named by a line of tool output.
struct Location {
    std::wstring path;  // an existing file (taken relative to the base folder when it was relative)
    int line = 0;       // 1-based as printed; 0 when the digits could not be read
    int column = 0;     // 1-based; 0 when the message names none
    int shape = 0;      // which of the message shapes matched, 1 to 4
};

// The first of the message shapes, in this order, whose path names an existing file (not a folder):
//   1. path(line) or path(line,column) followed by a colon (MSVC and its kin)
//   2. File "path", line N (Python tracebacks)
//   3. at [function (]path:line:column (JavaScript stack frames; a drive letter belongs to the path)
//   4. path:line or path:line:column at the start of the line (gcc, grep)
// A shape whose path is missing or a folder gives way to the next one. The patterns run on the
// program's regular-expression engine, so a line of any length ends in an answer.
std::optional<Location> FindLocation(std::wstring_view line, const std::wstring& baseFolder);

}  // namespace output

class OutputPanel final : public Panel {
public:
    EditorView view;
    // Relative paths of the output are taken relative to this folder (the folder the tool ran in).
    std::wstring baseFolder;

    int Kind() const override { return kPanelOutput; }
    const wchar_t* Title() const override { return PanelTitle(kPanelOutput); }
    bool Create(HWND parent) override;
    void ThemeChanged() override;
    void Focus() override;
    void Layout(int width, int height) override;
    LRESULT OnNotify(NMHDR* header) override;

    // Adds UTF-8 text at the end. The caret follows the end only when it was on one of the last two
    // lines, so a user reading earlier output stays where they are.
    void Append(std::string_view text);
    // Opens the file and line that the view's line names (nothing when it names none).
    void OpenLocation(int64_t line);

private:
    int64_t room = 0;  // the length the view's buffers were last asked to hold
};

// The window's Output panel; with show it is shown first (a Simple window becomes Advanced), without
// show only one that exists. Null when there is none.
OutputPanel* OutputPanelOf(WindowHost* window, bool show);
