// Test helper that runs the Markdown editing commands on texts, for checks by native tools
// (tests/markdown/check_mdedit_reference.sh):
//   md_edit_tool IN OUT
// IN holds cases, each a line "@@ " with the commands to run in turn (bold, italic, indent, outdent,
// enter, table for Format Table, tab and backtab for Tab and Shift+Tab in a table), then its text with the selections written in (support/MarkedText.h) up to the next "@@ "
// line. OUT gets, for every command run, a line "@@ " with its name and the marked text after it.
// Exits with 1 when a command does not undo in one step to the text before it.
#include <windows.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "../support/MarkedText.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "document/EditorView.h"
#include "markdown/EmphasisToggle.h"
#include "markdown/ListEditing.h"
#include "markdown/TableFormat.h"

extern "C" int Scintilla_RegisterClasses(void* hInstance);

namespace {

bool RunCommand(const EditorView& view, const std::string& name) {
    if (name == "bold") mdedit::ToggleEmphasis(view, 2);
    else if (name == "italic") mdedit::ToggleEmphasis(view, 1);
    else if (name == "indent") mdedit::IndentItems(nullptr, view, false);
    else if (name == "outdent") mdedit::IndentItems(nullptr, view, true);
    else if (name == "enter") mdedit::ListEnter(view);
    else if (name == "table") mdedit::FormatTable(nullptr, view);
    else if (name == "tab" || name == "backtab") {
        mdedit::MdTable table;
        if (mdedit::FindTable(view, mdedit::LineOf(view, view.Call(SCI_GETSELECTIONSTART)), table))
            mdedit::TableTab(view, table, name == "backtab");
    } else return false;
    return true;
}

std::string Text(const EditorView& view) { return view.TextRange(0, view.Call(SCI_GETLENGTH)); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 99;
    std::string input;
    if (!ReadWholeFile(argv[1], input)) return 2;
    Scintilla_RegisterClasses(GetModuleHandleW(nullptr));
    ResetSettings();
    HWND parent = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, nullptr,
                                  nullptr, nullptr);
    EditorView view;
    if (!parent || !view.Create(parent, 1, false)) return 4;

    // The cases: commands and the lines of the text.
    std::vector<std::pair<std::string, std::string>> cases;
    std::istringstream lines(input);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("@@ ", 0) == 0) {
            cases.emplace_back(line.substr(3), std::string());
            continue;
        }
        if (cases.empty()) return 99;
        std::string& text = cases.back().second;
        text += line + "\n";
    }
    std::string out;
    for (auto& [commands, text] : cases) {
        if (!text.empty()) text.pop_back();  // the line break before the next case is no part of it
        testsupport::SetMarked(view, text);
        std::istringstream names(commands);
        for (std::string name; names >> name;) {
            const std::string before = Text(view);
            view.Call(SCI_EMPTYUNDOBUFFER);
            if (!RunCommand(view, name)) return 99;
            const std::string marked = testsupport::ReadMarked(view);
            view.Call(SCI_UNDO);
            if (Text(view) != before || view.Call(SCI_CANUNDO)) {
                std::fprintf(stderr, "%s on\n%s\ndoes not undo in one step\n", name.c_str(), text.c_str());
                return 1;
            }
            // The next command acts on the text and selections this one left.
            testsupport::SetMarked(view, marked);
            out += "@@ " + name + "\n" + marked + "\n";
        }
    }
    DestroyWindow(parent);
    return WriteWholeFile(argv[2], out) ? 0 : 3;
}
