// Shows an Advanced window with a long C++ file, the Function List on the left (its badges and the
// nesting of a namespace, a type and their functions) and the Document Map on the right, scrolled part
// way down so that the marked range shows (scripts/screenshot.sh THEME symbols). Arguments: a file to
// write the window's screen rectangle to once it is painted, a file whose appearance ends the program,
// and optionally "dark" for the dark theme.
#include <windows.h>

#include <string>

#include "../support/Showcase.h"
#include "document/Languages.h"
#include "panels/PanelHost.h"
#include "shell/App.h"
#include "shell/Frame.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    testsupport::PrepareShowcase(argc > 3 && std::wstring(argv[3]) == L"dark");
    TheSettings.RestoreSession = false;
    Frame* frame = TheApp.NewFrame(UiMode::Advanced);
    if (!frame) return 1;
    SetWindowPos(frame->hwnd, nullptr, 10, 10, 1200, 760, SWP_NOZORDER);
    Document* doc = TheApp.NewUntitled();
    frame->ShowDoc(doc, true, 0, true);
    frame->SetLanguage(doc, Languages::Find("cpp"));
    std::string text =
        "// Shapes and their areas.\n"
        "#include <cmath>\n\n"
        "namespace geometry {\n\n"
        "struct Circle {\n"
        "    double radius = 0;\n"
        "};\n\n"
        "double Area(const Circle& c)\n{\n    return 3.14159 * c.radius * c.radius;\n}\n\n"
        "class Polygon {\n"
        "public:\n"
        "    int Sides() const\n    {\n        return sides;\n    }\n"
        "    double Perimeter(double side) const\n    {\n        return sides * side;\n    }\n\n"
        "private:\n"
        "    int sides = 3;\n"
        "};\n\n"
        "}  // namespace geometry\n\n";
    for (int i = 0; i < 60; ++i)
        text += "static int Step" + std::to_string(i) + "(int value)\n{\n    // step " + std::to_string(i) +
                " of the pipeline\n    return value * " + std::to_string(i + 2) + " + 1;\n}\n\n";
    text += "int main(void)\n{\n    return Step0(1);\n}\n";
    EditorView& editor = frame->panes[0].view;
    editor.Call(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text.c_str()));
    editor.Call(SCI_GOTOLINE, 90);
    editor.Call(SCI_SETFIRSTVISIBLELINE, 70);

    frame->ShowPanel(kPanelFunctionList, true);
    frame->ShowPanel(kPanelDocumentMap, true);
    frame->Layout();
    for (Panel* panel : {frame->panelHost->Get(kPanelFunctionList, false), frame->panelHost->Get(kPanelDocumentMap, false)})
        if (panel) {
            panel->ActiveDocumentChanged(doc);
            panel->ViewUpdated();
        }
    testsupport::RunShowcase(frame->hwnd, argv[1], argv[2]);
    return 0;
}
