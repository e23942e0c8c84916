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

std::vector<std::wstring> ToolMenuItems(Document*) { return {}; }
void RunTool(Frame*, int) {}

namespace {

void NotAvailable(Frame* frame, const wchar_t* what) {
    if (frame) frame->Notify(Format(L"{0} is not available yet.", Tr(what)), 5000);
}

}  // namespace

void RunCommandDialog(Frame* frame) { NotAvailable(frame, L"The Run Command dialog"); }
void ExternalToolsDialog(Frame* frame) { NotAvailable(frame, L"The External Tools dialog"); }

std::vector<PluginCommand> PluginCommands;

