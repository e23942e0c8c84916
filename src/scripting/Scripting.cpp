#include "scripting/Scripting.h"

#include <scintilla/Scintilla.h>

extern "C" {
#include <lua.h>
}

#include "base/Settings.h"
#include "base/Text.h"
#include "base/Translate.h"
#include "dialogs/Dialogs.h"
#include "document/EditorView.h"
#include "shell/App.h"
#include "shell/Frame.h"

bool MacroRecording = false;
std::vector<MacroStep> RecordedMacro;
std::vector<SavedMacro> SavedMacros;

void LoadMacros() {}
std::vector<std::wstring> MacroNames() {
    std::vector<std::wstring> names;
    for (const SavedMacro& m : SavedMacros) names.push_back(m.name);
    return names;
}
void RecordMacroCommand(int id) {
    MacroStep step;
    step.command = id;
    RecordedMacro.push_back(step);
}
void RecordMacroMessage(unsigned, WPARAM, LPARAM) {}
void ToggleMacroRecording(Frame*) {}
void PlayMacro(Frame*, const std::vector<MacroStep>&, int, bool) {}

std::vector<std::wstring> ToolMenuItems(Document*) { return {}; }
void RunTool(Frame*, int) {}

namespace {

void NotAvailable(Frame* frame, const wchar_t* what) {
    if (frame) frame->Notify(Format(L"{0} is not available yet.", Tr(what)), 5000);
}

}  // namespace

void RunCommandDialog(Frame* frame) { NotAvailable(frame, L"The Run Command dialog"); }
void ExternalToolsDialog(Frame* frame) { NotAvailable(frame, L"The External Tools dialog"); }
void SaveMacroDialog(Frame* frame) { NotAvailable(frame, L"Saving macros"); }
void RunMacroMultipleDialog(Frame* frame) { NotAvailable(frame, L"Running a macro several times"); }
void DeleteMacroDialog(Frame* frame) { NotAvailable(frame, L"Managing macros"); }

std::vector<PluginCommand> PluginCommands;

